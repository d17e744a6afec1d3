/*
 * Turns a cell value into grid text according to a column type and a display format. The
 * constructor reads the format once and stores it in m_fixedDecimals: -1 for an empty format, a
 * count of fixed decimals for formats made only of zeros, and -2 for any other format. text() then
 * picks a numeric path from that code. Dates are spelled out by hand, memo text is reduced to one
 * line, and blobs get a fixed label. CellText is a one-shot wrapper for callers that keep no
 * CellFormat.
 */
#include "DataGrid.h"

#include "core/Database.h"

#include <cmath>
#include <cstdio>

namespace qx::ui {

// ------------------------------------------------------------ formatting

CellFormat::CellFormat(qx::ColType type, const QString &displayFormat, bool drawMemoText)
    : m_type(type == qx::ColType::Auto ? qx::ColType::Int : type), m_format(displayFormat), m_drawMemoText(drawMemoText)
{
    // A format counts as fixed only when it is "0" or "0." followed by zeros. For example, "0.00"
    // passes this test and the loop below, giving 4 - 2 = 2 decimals, and "#,##0.00" fails at
    // once.
    bool fixed = displayFormat.startsWith(QLatin1Char('0'))
                 && (displayFormat.size() == 1 || (displayFormat.size() > 2 && displayFormat.at(1) == QLatin1Char('.')));
    for (int i = 2; fixed && i < displayFormat.size(); ++i)
        fixed = displayFormat.at(i) == QLatin1Char('0');
    // The empty check comes first, because an empty format also fails the fixed test and would
    // otherwise fall through to -2.
    if (displayFormat.isEmpty())
        m_fixedDecimals = -1;
    else if (fixed)
        m_fixedDecimals = displayFormat.size() > 1 ? int(displayFormat.size()) - 2 : 0;
    else
        m_fixedDecimals = -2; // anything else goes through the kernel's formatter
}

static QString isoDate(const QDate &d)
{
    if (!d.isValid())
        return QString();
    char buf[16];
    // Fields are zero-padded, so the result always has the fixed YYYY-MM-DD layout, and dates sort
    // correctly as plain text.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buf);
}

QString CellFormat::text(const QVariant &value) const
{
    // Null and invalid values show as empty text for every column type, before the type is looked
    // at.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (m_type) {
    case qx::ColType::Int:
    case qx::ColType::Auto:
    case qx::ColType::Float:
        // Fixed decimals apply to integer columns too, so an Int column with format "0.0" shows 5
        // as a number with one decimal.
        if (m_fixedDecimals >= 0)
            return qx::FixedNumber(value.toDouble(), m_fixedDecimals);
        if (m_fixedDecimals == -1)
            return m_type == qx::ColType::Float ? qx::NumberText(value.toDouble()) : QString::number(value.toLongLong());
        return qx::FormatNumber(value.toDouble(), m_format);
    case qx::ColType::Bool: return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case qx::ColType::Date:
        // Non-QDate values go through qx::toDate, and an invalid result gives empty text through
        // isoDate.
        return isoDate(value.typeId() == QMetaType::QDate ? value.toDate() : qx::toDate(value));
    case qx::ColType::DateTime: {
        const QDateTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime() : qx::toDateTime(value);
        if (!t.isValid())
            return QString();
        char buf[24];
        // The time part starts with a space, so it can be appended straight after the ISO date.
        std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.time().hour(), t.time().minute(), t.time().second());
        return isoDate(t.date()) + QString::fromLatin1(buf);
    }
    case qx::ColType::Memo: {
        const QString s = value.toString();
        // With memo drawing off, only a placeholder label shows, and only when there is text.
        if (!m_drawMemoText)
            return s.isEmpty() ? QString() : QStringLiteral("(备注)");
        if (!s.contains(QLatin1Char('\n')))
            return s;
        QString one = s;
        // "\r\n" is replaced before a lone '\n', so a Windows line break becomes one space rather
        // than two.
        one.replace(QLatin1String("\r\n"), QLatin1String(" "));
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return one;
    }
    case qx::ColType::Blob: return QStringLiteral("(二进制数据)");
    case qx::ColType::Text: break;
    }
    // Text columns that hold a double still honour the display format. Other values are shown with
    // QVariant's own conversion.
    if (value.typeId() == QMetaType::Double)
        return m_format.isEmpty() ? qx::NumberText(value.toDouble()) : qx::FormatNumber(value.toDouble(), m_format);
    return value.toString();
}

QString CellText(const QVariant &value, qx::ColType type, const QString &displayFormat, bool drawMemoText)
{
    return CellFormat(type, displayFormat, drawMemoText).text(value);
}

} // namespace qx::ui
