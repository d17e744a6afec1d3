#include "Format.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace qx {

bool ParsePlainNumber(QByteArrayView s, double &value)
{
    qsizetype i = 0;
    if (!s.isEmpty() && s.front() == '+') { // refused by from_chars
        i = 1;
        if (s.size() > 1 && (s[1] == '+' || s[1] == '-'))
            return false;
    }
    if (i >= s.size())
        return false;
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

QString NumberText(double d)
{
    if (!std::isfinite(d))
        return QString();
    if (std::fabs(d) < 1e15 && d == std::trunc(d))
        return QString::number(qint64(d));
    QString s = QString::number(d, 'f', 10);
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
    if (suffix.contains(QLatin1Char('%')))
        v *= 100;
    const int dot = int(core.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString fracPart = dot < 0 ? QString() : core.mid(dot + 1);
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool thousands = intPart.contains(QLatin1Char(','));

    QString digits = QString::number(std::fabs(v), 'f', maxFrac);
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
        for (int k = int(ip.size()) - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char(','));
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    const bool negative = v < 0 && !negSection && std::any_of(out.cbegin(), out.cend(), [](QChar ch) { return ch >= u'1' && ch <= u'9'; });
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

} // namespace qx
