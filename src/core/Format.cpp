#include "Format.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qx {

bool ParsePlainNumber(QByteArrayView s, double &value)
{
    qsizetype i = 0;
    // One leading '+' is skipped but not a second sign after it: "+1.5e3" gives 1500, "+-2" is
    // refused.
    if (!s.isEmpty() && s.front() == '+') { // refused by from_chars
        i = 1;
        if (s.size() > 1 && (s[1] == '+' || s[1] == '-'))
            return false;
    }
    if (i >= s.size())
        return false;
    // Only digits, point, signs and exponent letters pass, which keeps out spaces, "inf" and
    // "nan"; the whole text must then be read and in range, so "1e400" fails.
    for (qsizetype k = i; k < s.size(); ++k) {
        const char c = s[k];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    const char *b = s.data() + i, *e = s.data() + s.size();
    const auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

double ParseNumber(QStringView s, bool *ok)
{
    char buf[48];
    const qsizetype n = s.size();
    if (n > 0 && n < qsizetype(sizeof buf)) {
        bool latin = true;
        for (qsizetype k = 0; k < n && latin; ++k) {
            const char16_t c = s[k].unicode();
            latin = c < 0x80;
            buf[k] = char(c);
        }
        double d = 0;
        if (latin && ParsePlainNumber(QByteArrayView(buf, n), d)) {
            if (ok)
                *ok = true;
            return d;
        }
    }
    return s.toDouble(ok);
}

void AppendFixedNumber(QByteArray &out, double d, int decimals)
{
    if (!std::isfinite(d))
        return;
    decimals = std::clamp(decimals, 0, 30);
    // The 15 significant digits a spreadsheet keeps, then rounded in
    // decimal, so a tie of the shown value always goes up in size.
    char sci[40];
    // Precision 14 gives one digit, a point and 14 more, so digits holds 15; the exponent's '+' is
    // skipped because from_chars for integers refuses it.
    const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(d), std::chars_format::scientific, 14);
    char digits[16];
    int nd = 0;
    const char *e = sci;
    for (; e < r.ptr && *e != 'e'; ++e)
        if (*e != '.')
            digits[nd++] = *e;
    int exp = 0;
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exp);
    // digits[0] stands for 10^exp; keep those down to 10^-decimals.
    const int keep = exp + 1 + decimals;
    // 0.006 at 2 decimals has exp -3 and keep 0, so '6' rounds up to 0.01; 0.004 gives 0.00, and
    // any negative keep gives zero.
    if (keep <= 0) {
        // Below the last decimal: 0, or one unit of it when it rounds up.
        const bool up = keep == 0 && digits[0] >= '5';
        digits[0] = up ? '1' : '0';
        nd = 1;
        exp = -decimals;
    } else if (keep < nd) {
        const bool up = digits[keep] >= '5';
        nd = keep;
        // A carry through nines adds a digit: 9.995 at 2 decimals keeps "999", which becomes
        // "1000" with exp 1 and prints 10.00.
        if (up) {
            int i = nd - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                std::memmove(digits + 1, digits, size_t(nd));
                digits[0] = '1';
                ++nd;
                ++exp;
            }
        }
    }
    // Laid on the decimal point: the integer digits, then exactly
    // `decimals` of them.
    char text[400];
    int n = 0;
    bool nonZero = false;
    const auto digitAt = [&](int power) {
        const int i = exp - power;
        const char c = i >= 0 && i < nd ? digits[i] : '0';
        nonZero = nonZero || c != '0';
        return c;
    };
    for (int power = std::max(exp, 0); power >= 0; --power)
        text[n++] = digitAt(power);
    if (decimals > 0) {
        text[n++] = '.';
        for (int power = -1; power >= -decimals; --power)
            text[n++] = digitAt(power);
    }
    // No sign unless a non-zero digit is shown, so -0.001 at 2 decimals gives 0.00.
    if (d < 0 && nonZero)
        out.append('-');
    out.append(text, n);
}

QString FixedNumber(double value, int decimals)
{
    QByteArray b;
    AppendFixedNumber(b, value, decimals);
    return QString::fromLatin1(b);
}

bool ParseShownNumber(QStringView text, double &value)
{
    QString s;
    s.reserve(text.size());
    for (QChar ch : text) {
        char16_t c = ch.unicode();
        // U+FF01..U+FF5E mirror ASCII at an offset of 0xFEE0, so full-width digits, signs, commas
        // and percent become ASCII before matching.
        if (c >= 0xFF01 && c <= 0xFF5E && c != 0xFFE5)
            c = char16_t(c - 0xFEE0); // full-width forms
        else if (c == 0x3000 || c == 0x00A0)
            c = u' ';
        else if (c == 0x2212)
            c = u'-';
        else if (c == 0xFFE5)
            c = 0x00A5; // full-width yen
        s += QChar(c);
    }
    s = s.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    // Groups: 1 and 3 signs around a leading currency, 2 and 5 currency before or after, 4 the
    // number, 6 percent; comma groups need exactly three digits and take no exponent, so "1,23"
    // fails.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?)\\s*([¥$€]?)\\s*([+-]?)\\s*(\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?|\\d+(?:\\.\\d*)?(?:[eE][+-]?\\d+)?|\\.\\d+)"
        "\\s*([¥$€]?)\\s*(%?)$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return false;
    const QString sign = m.captured(1) + m.captured(3);
    // Two signs, a sign inside parentheses or currency on both sides are refused; "(¥1,234.50)"
    // gives -1234.5 and "-5%" gives -0.05. On any refusal value is left unchanged.
    if (sign.size() > 1 || (negative && !sign.isEmpty()) || (!m.captured(2).isEmpty() && !m.captured(5).isEmpty()))
        return false;
    bool ok = false;
    double d = QString(m.captured(4)).remove(QLatin1Char(',')).toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    if (!m.captured(6).isEmpty())
        d /= 100;
    value = negative || sign == u"-" ? -d : d;
    return true;
}

QString NumberText(double d)
{
    if (!std::isfinite(d))
        return QString();
    if (std::fabs(d) < 1e15 && d == std::trunc(d))
        return QString::number(qint64(d));
    // Ten decimals always give a point, so trimming zeros stops there: 0.1 gives "0.1" and 1e20
    // keeps all its integer zeros.
    QString s = FixedNumber(d, 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString FormatNumber(double value, const QString &pattern)
{
    if (pattern.isEmpty())
        return NumberText(value);
    // Sections are positive;negative;zero; an empty or absent one falls back to the first, and the
    // negative section prints the absolute value with its own text, so -5 with "0;(0)" gives (5).
    const QStringList sections = pattern.split(QLatin1Char(';'));
    QString pat = sections.at(0);
    bool negSection = false;
    if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        pat = sections.at(2);
    else if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        pat = sections.at(1);
        negSection = true;
    }
    int first = -1, last = -1;
    for (int i = 0; i < pat.size(); ++i) {
        const QChar c = pat.at(i);
        // A comma just before the digits groups thousands too (",0.00").
        const bool leadingComma = c == u',' && i + 1 < pat.size() && (pat.at(i + 1) == u'0' || pat.at(i + 1) == u'#');
        // The digit span runs from the first 0, # or comma before one to the last placeholder;
        // text around it is literal prefix and suffix.
        if (c == u'0' || c == u'#' || leadingComma || ((c == u'.' || c == u',') && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pat; // no digit placeholders: the text itself
    const QString prefix = pat.left(first), suffix = pat.mid(last + 1), core = pat.mid(first, last - first + 1);
    double v = negSection ? std::fabs(value) : value;
    // Only a percent sign after the digits scales: 0.125 with "0.0%" gives 12.5%.
    if (suffix.contains(QLatin1Char('%')))
        v *= 100;
    const int dot = int(core.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString fracPart = dot < 0 ? QString() : core.mid(dot + 1);
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool thousands = intPart.contains(QLatin1Char(','));

    // Rounded at the count of 0s and #s, then trimmed down to the count of 0s; 0.5 with "#.##"
    // gives "0.50", then ".5" as the lone integer 0 is dropped.
    QString digits = FixedNumber(std::fabs(v), maxFrac);
    QString ip = digits, fp;
    if (const int d = int(digits.indexOf(QLatin1Char('.'))); d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands) {
        // Commas go in from the right, so earlier inserts never shift later positions: 1234567
        // becomes 1,234,567.
        for (int k = int(ip.size()) - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char(','));
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    // The minus goes before the prefix, and only when a shown digit is non-zero.
    const bool negative = v < 0 && !negSection && std::any_of(out.cbegin(), out.cend(), [](QChar ch) { return ch >= u'1' && ch <= u'9'; });
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QDateTime ParseTypedDate(const QString &text, const QDate &today, bool *hasTime)
{
    if (hasTime)
        *hasTime = false;
    // A time follows after spaces or T, with or without colons; "930" reads as 9:30 because
    // minutes need two digits.
    static const QRegularExpression whole(QStringLiteral(R"(^\s*(\d{8}|\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[-/.]\d{1,2})(?:[\sT]+(\d{1,2}):?(\d{2})(?::?(\d{2}))?)?\s*$)"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return {};
    const QString d = m.captured(1);
    QDate date;
    // A year-month-day with separators and one-digit month and day also has eight characters, so
    // only an all-digit text is split 4/2/2.
    if (d.size() == 8 && !d.contains(QRegularExpression(QStringLiteral("\\D")))) {
        date = QDate(d.left(4).toInt(), d.mid(4, 2).toInt(), d.right(2).toInt());
    } else {
        const QStringList parts = d.split(QRegularExpression(QStringLiteral("[-/.]")));
        if (parts.size() == 3)
            date = QDate(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
        else if (parts.size() == 2)
            date = QDate(today.year(), parts.at(0).toInt(), parts.at(1).toInt());
    }
    // Impossible dates or times give a null QDateTime; with no time the date is at midnight and
    // hasTime stays false.
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (m.hasCaptured(2)) {
        time = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.hasCaptured(4) ? m.captured(4).toInt() : 0);
        if (!time.isValid())
            return {};
        if (hasTime)
            *hasTime = true;
    }
    return QDateTime(date, time);
}

} // namespace qx
