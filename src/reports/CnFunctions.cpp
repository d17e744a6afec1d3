/*
 * Turns amounts and dates into Chinese upper-case characters and hands them to report templates by
 * name. FloatToCnMoney rounds the amount to whole fen and walks those digits from the lowest place
 * upward, putting each digit and its unit in front of the result. DateToCnMonth and DateToCnDate
 * share twoDigits and differ only in how ten is written. CallReportFunction matches the name in
 * any letter case, turns its argument into a number or a date, and calls one of the four
 * converters. DateFromSerial turns a day count into a date.
 */
#include "CnFunctions.h"

#include <QDateTime>
#include <cmath>

namespace qx {

namespace {

// Indexed by digit value 0–9, usually through QChar::digitValue.
const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

// A value below ten gets a leading 零, e.g. 7 gives 零柒. With tenHasZero, ten becomes 零壹拾. Other
// values always get 拾 after the tens digit, even a tens digit of one (15 gives 壹拾伍), and a zero
// units digit is dropped (20 gives 贰拾). Callers pass a month or a day, so n stays within 1–31.
QString twoDigits(int n, bool tenHasZero)
{
    if (n < 10)
        return QString(kDigits[0]) + kDigits[n];
    if (n == 10 && tenHasZero)
        return QStringLiteral("零壹拾");
    QString s = QString(kDigits[n / 10]) + QChar(u'拾');
    if (n % 10)
        s += kDigits[n % 10];
    return s;
}

} // namespace

QString FloatToCnMoney(double amount)
{
    QString prefix;
    long double x = amount;
    // The test is written as !(x >= 0) so that NaN also gets the prefix. Negating NaN leaves NaN,
    // rintl keeps it, and the isfinite check below then returns "（负）整".
    if (!(x >= 0)) { // NaN takes this branch too, like the original rule
        prefix = QStringLiteral("（负）");
        x = -x;
    }
    // Extended precision keeps 2.675 below 267.5; rint rounds ties to even.
    const long double scaled = std::rintl(x * 100.0L);
    // The limit is 1e19 fen, which is below the quint64 maximum of about 1.8e19, so the cast below
    // stays in range. Larger or infinite amounts give only the prefix and 整.
    if (!std::isfinite(static_cast<double>(scaled)) || scaled >= 1e19L)
        return prefix + QStringLiteral("整");
    // n is the total in fen, s holds its decimal digits, y is whole yuan and w is whole 万 yuan.
    // For 1234.56: n=123456, s="123456", y=1234, w=0.
    const quint64 n = static_cast<quint64>(scaled);
    const QString s = QString::number(n);
    const quint64 y = n / 100;
    const quint64 w = n / 1000000;
    // d(p) is the digit at place p, counted from the fen (p=0). Places above the most significant
    // digit read as 0.
    auto d = [&](int p) { return p < s.size() ? s.at(s.size() - 1 - p).digitValue() : 0; };

    QString r;
    // zero is true while the place just below holds a zero. Starting it from the fen digit means
    // trailing zeros emit no 零, and a run of zeros collapses to a single 零.
    bool zero = d(0) == 0;
    auto front = [&](const QString &t) { r.prepend(t); };
    // The loop prepends, so the lowest place is written first and r reads from high to low. For
    // 20.05 (s="2005"): 伍分, then 零, then the 贰拾 case adds 元 because y%10==0, giving 贰拾元零伍分.
    for (int p = 0; p < s.size(); ++p) {
        const int digit = d(p);
        if (digit != 0) {
            switch (p) {
            case 0: front(QStringLiteral("分")); break;
            case 1: front(QStringLiteral("角")); break;
            case 2: front(QStringLiteral("元")); break;
            // Places 3–6 are the 拾, 佰, 仟 and 万 of the yuan. If every lower yuan digit is zero, the
            // 元 case never ran, so 元 is added here. For 1200.00, place 4 sees 1200%100==0, and the
            // result is 壹仟贰佰元整.
            case 3:
            case 4:
            case 5:
            case 6: {
                static const quint64 div[] = {10, 100, 1000, 10000};
                static const char16_t *unit[] = {u"拾", u"佰", u"仟", u"万"};
                if (y % div[p - 3] == 0)
                    front(QStringLiteral("元"));
                front(QString::fromUtf16(unit[p - 3]));
                break;
            }
            // The 拾万 place writes only 拾 when place 6 already wrote 万; otherwise it writes the
            // combined 拾万.
            case 7:
                if (d(6) != 0) {
                    front(QStringLiteral("拾"));
                } else {
                    if (y % 100000 == 0)
                        front(QStringLiteral("元"));
                    front(QStringLiteral("拾万"));
                }
                break;
            // 万 is added only when w%100 is zero, that is, when neither lower 万 place wrote it.
            // This keeps 万 to a single occurrence.
            case 8:
                if (d(7) != 0 && d(6) != 0) {
                    front(QStringLiteral("佰"));
                } else {
                    if (y % 1000000 == 0)
                        front(QStringLiteral("元"));
                    if (w % 100 == 0)
                        front(QStringLiteral("万"));
                    front(QStringLiteral("佰"));
                }
                break;
            // Same rule as place 8, one place higher: 万 is added only when all three lower 万
            // places are zero.
            case 9:
                if (d(8) != 0 && d(7) != 0 && d(6) != 0) {
                    front(QStringLiteral("仟"));
                } else {
                    if (y % 10000000 == 0)
                        front(QStringLiteral("元"));
                    if (w % 1000 == 0)
                        front(QStringLiteral("万"));
                    front(QStringLiteral("仟"));
                }
                break;
            // 亿 place. 元 is added only when y is a whole multiple of 100000000.
            case 10:
                if (y % 100000000 == 0)
                    front(QStringLiteral("元"));
                front(QStringLiteral("亿"));
                break;
            case 11:
                if (d(10) != 0) {
                    front(QStringLiteral("拾"));
                } else {
                    if (y % 1000000000 == 0)
                        front(QStringLiteral("元"));
                    front(QStringLiteral("拾亿"));
                }
                break;
            default: break; // beyond 拾亿 there is no unit character
            }
            // The digit is prepended after its unit, so it ends up in front of the unit.
            front(QString(kDigits[digit]));
            zero = false;
        } else {
            // A zero place emits 零 only directly above a nonzero place.
            if (!zero)
                front(QString(kDigits[0]));
            zero = true;
        }
    }
    // 整 marks amounts with no jiao or fen. Zero gives an empty r and so just "整". 5.50 gives 伍元伍角,
    // with no 整.
    if (!r.contains(QChar(u'角')) && !r.contains(QChar(u'分')))
        r += QChar(u'整');
    return prefix + r;
}

QString DateToCnYear(const QDate &date)
{
    // The year is zero-padded to four places. Each digit is mapped to its character, and any
    // non-digit character is copied through unchanged.
    const QString digits = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    QString r;
    for (QChar c : digits)
        r += c.isDigit() ? kDigits[c.digitValue()] : c;
    return r;
}

// tenHasZero set, so October is 零壹拾 while day 10 is 壹拾.
QString DateToCnMonth(const QDate &date) { return twoDigits(date.month(), true); }

QString DateToCnDate(const QDate &date) { return twoDigits(date.day(), false); }

QDate DateFromSerial(double days)
{
    // floor drops the time-of-day fraction and moves negative fractions to the earlier day, e.g.
    // -0.5 gives 1899-12-29.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
}

bool CallReportFunction(const QString &name, const QVariant &argument, QString *result)
{
    const QString n = name.toUpper();
    auto asDate = [&]() -> QDate {
        switch (argument.typeId()) {
        case QMetaType::QDate: return argument.toDate();
        case QMetaType::QDateTime: return argument.toDateTime().toLocalTime().date();
        case QMetaType::QString: {
            const QDate d = QDate::fromString(argument.toString().left(10), Qt::ISODate);
            if (d.isValid())
                return d;
            break;
        }
        default: break;
        }
        return DateFromSerial(argument.toDouble());
    };
    if (n == QLatin1String("FLOATTOCNMONEY"))
        *result = FloatToCnMoney(argument.toDouble());
    else if (n == QLatin1String("DATETOCNYEAR"))
        *result = DateToCnYear(asDate());
    else if (n == QLatin1String("DATETOCNMONTH"))
        *result = DateToCnMonth(asDate());
    else if (n == QLatin1String("DATETOCNDATE"))
        *result = DateToCnDate(asDate());
    else
        return false;
    // *result is written only when the name matched; on false it is left untouched.
    return true;
}

} // namespace qx
