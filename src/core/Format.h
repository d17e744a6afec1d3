#pragma once
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace qx {

// A number as plain text: no exponent, no trailing zeros.
QString NumberText(double value);

// A number with exactly `decimals` decimals, rounded half away from zero
// on its decimal value as spreadsheets show it (15 significant digits):
// 0.125 → "0.13", 1.005 → "1.01". No minus sign when every digit is 0.
QString FixedNumber(double value, int decimals);
// The same into ASCII bytes (delimited export writes them directly).
void AppendFixedNumber(QByteArray &out, double value, int decimals);

// The value QString::toDouble gives, reached quickly for the plain digits
// that make up nearly every number cell of an imported sheet.
double ParseNumber(QStringView text, bool *ok = nullptr);
// The quick path alone, on ASCII bytes: false where QString::toDouble has to
// decide (the caller then asks it).
bool ParsePlainNumber(QByteArrayView text, double &value);

// A number written as a spreadsheet shows it: a percentage ("13%" is
// 0.13), a currency sign (¥ ￥ $ €) before or after, thousands separators
// in groups of three, full-width digits and signs, a negative in
// parentheses. False for anything else.
bool ParseShownNumber(QStringView text, double &value);

// A number by a display format as grids, boxes and reports use them:
// "0" digits always shown, "#" digits only when needed, "," groups
// thousands, "%" multiplies by 100; up to three sections for positive,
// negative and zero values ("#,##0.00;(#,##0.00);-"); literal text around
// the digits is kept. An empty format gives NumberText.
QString FormatNumber(double value, const QString &format);

// A date as a clerk types it: 2026-12-25, 20261225, 2026/12/25 (one-digit
// month and day too, "." as well), 12-25 or 12/25 in `today`'s year, each
// optionally followed by a time (14:30, 14:30:05, 1430). Invalid when it
// cannot be read or names no real day; *hasTime says whether a time was
// given.
QDateTime ParseTypedDate(const QString &text, const QDate &today, bool *hasTime = nullptr);

} // namespace qx
