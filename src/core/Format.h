#pragma once
#include <QByteArrayView>
#include <QString>

namespace qx {

// A number as plain text: no exponent, no trailing zeros.
QString NumberText(double value);

// The value QString::toDouble gives, reached quickly for the plain digits
// that make up nearly every number cell of an imported sheet.
double ParseNumber(QStringView text, bool *ok = nullptr);
// The quick path alone, on ASCII bytes: false where QString::toDouble has to
// decide (the caller then asks it).
bool ParsePlainNumber(QByteArrayView text, double &value);

// A number by a display format as grids, boxes and reports use them:
// "0" digits always shown, "#" digits only when needed, "," groups
// thousands, "%" multiplies by 100; up to three sections for positive,
// negative and zero values ("#,##0.00;(#,##0.00);-"); literal text around
// the digits is kept. An empty format gives NumberText.
QString FormatNumber(double value, const QString &format);

} // namespace qx
