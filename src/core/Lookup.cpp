/*
 * Fills the forms' boxes and searches. One helper turns a query's first column into a string list
 * for the pick-list, operator and distinct-value lookups. The partner search builds its SQL clause
 * by clause and adds each bound value in placeholder order. The quick date ranges are keyed by
 * menu item name, so DateRangeItems and SetDateRange must keep the same names. Pinyin initials
 * come from mapping each character to its GB2312 code and then to a letter.
 */
#include "Lookup.h"
#include "Authority.h"
#include "Database.h"
#include "Numbering.h"
#include "Session.h"

#include <QSqlQuery>
#include <algorithm>

namespace qx {

// Reads the query row by row and keeps column 0 as text. With emptyFirst the list starts with one
// empty string, so a query with no rows still gives one item.
static QStringList firstColumn(QSqlQuery q, bool emptyFirst)
{
    QStringList out;
    if (emptyFirst)
        out << QString();
    while (NextRow(q))
        out << q.value(0).toString();
    return out;
}

QStringList PickListItems(const QString &otherType)
{
    return firstColumn(Query(QStringLiteral("select OtherName from DicOther where OtherType = ? order by OtherID"), {otherType}), true);
}

QStringList OperatorItems()
{
    return firstColumn(Query(QStringLiteral("select OperatorName from DicOperator where OperatorType = ? and OperatorEnabled = ? order by OperatorCode"),
                             {QStringLiteral("操作员"), true}),
                       true);
}

QStringList DistinctValues(const QString &table, const QString &field)
{
    // Names cannot be bound as parameters, so table and column pass through Db::checkedTable and
    // Db::checkedColumn before they are spliced into the statement.
    const QString t = Db::checkedTable(table);
    const QString f = Db::checkedColumn(table, field);
    return firstColumn(Query(QStringLiteral("select distinct %1 from %2").arg(f, t)), false);
}

QSqlQuery QueryPartners(const QString &fragment, const QString &columns, int limit)
{
    // The fragment is text to find, never a pattern of its own.
    const QString pattern = QStringLiteral("%") + EscapeLike(fragment) + QStringLiteral("%");
    const QString like = QStringLiteral("ClientName") + dialect::like(Db::backend()) + QStringLiteral("? escape '\\'");
    const QString &me = session().CurrentOperatorName;
    // The statement takes the shape (name matches and flag is client [and salesman]) or (name
    // matches and flag is supplier [and salesman]). Each optional clause appends its own value
    // right away, so params stays in placeholder order, and the pattern is bound once per side.
    QString sql = QStringLiteral("select %1 from TClient where (%2 and ClientFlag = ?").arg(columns, like);
    QVariantList params{pattern, QStringLiteral("客户")};
    if (!LacksAuthority(QStringLiteral("S03B02B08"), false)) {
        sql += QStringLiteral(" and ClientSalesman = ?");
        params << me;
    }
    sql += QStringLiteral(") or (%1 and ClientFlag = ?").arg(like);
    params << pattern << QStringLiteral("供应商");
    if (!LacksAuthority(QStringLiteral("S03B03B08"), false)) {
        sql += QStringLiteral(" and ClientSalesman = ?");
        params << me;
    }
    sql += QStringLiteral(")");
    // Appended after the closing parenthesis, the limit caps the rows of both sides together.
    if (limit > 0)
        sql += dialect::limit(limit);
    return Query(sql, params);
}

QStringList FindClientNames(const QString &fragment) { return firstColumn(QueryPartners(fragment, QStringLiteral("ClientName"), 0), false); }

QList<std::pair<QString, QString>> DateRangeItems()
{
    return {{QStringLiteral("mniToday"), QStringLiteral("今天")},
            {QStringLiteral("mniYesterday"), QStringLiteral("昨天")},
            {QStringLiteral("mniQiant"), QStringLiteral("前天")},
            {QStringLiteral("mniRecently3Days"), QStringLiteral("最近3天")},
            {QStringLiteral("mniRecently7Days"), QStringLiteral("最近7天")},
            {QStringLiteral("mniLastWeek"), QStringLiteral("上一周")},
            {QStringLiteral("mniLastMonth"), QStringLiteral("上一月")},
            {QStringLiteral("mniThisMonth"), QStringLiteral("本月")},
            {QStringLiteral("mniYear"), QStringLiteral("本年")}};
}

std::pair<QDateTime, QDateTime> SetDateRange(const QString &name, const QDateTime &now)
{
    const QDate today = now.date();
    auto day = [](const QDate &d) { return d.startOfDay(); };
    // Single days and rolling ranges keep now's time of day at both ends. Only the month and year
    // ranges use start-of-day values, and this month still ends at now.
    if (name == QLatin1String("mniToday"))
        return {now, now};
    if (name == QLatin1String("mniYesterday"))
        return {now.addDays(-1), now.addDays(-1)};
    if (name == QLatin1String("mniQiant"))
        return {now.addDays(-2), now.addDays(-2)};
    // Rolling ranges include today: three days start two days back and seven days start six days
    // back.
    if (name == QLatin1String("mniRecently3Days"))
        return {now.addDays(-2), now};
    if (name == QLatin1String("mniRecently7Days"))
        return {now.addDays(-6), now};
    if (name == QLatin1String("mniLastWeek")) {
        // Day of week counted Sunday = 1 … Saturday = 7: d is the Saturday
        // before this week, so the range is the previous Sunday-to-Saturday week.
        const int dow = today.dayOfWeek() % 7 + 1;
        // Example: on a Wednesday Qt's dayOfWeek is 3, so dow is 4 and d is the Saturday four days
        // back. The range then starts six days earlier, on a Sunday.
        const QDateTime d = now.addDays(-dow);
        return {d.addDays(-6), d};
    }
    if (name == QLatin1String("mniLastMonth")) {
        // addMonths crosses the year, so month 1 gives month 12 of the year before. The end is
        // that month's last day at 00:00, daysInMonth - 1 days after the first.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {day(first), day(first.addDays(first.daysInMonth() - 1))};
    }
    if (name == QLatin1String("mniThisMonth"))
        return {day(QDate(today.year(), today.month(), 1)), now};
    if (name == QLatin1String("mniYear"))
        return {day(QDate(today.year(), 1, 1)), day(QDate(today.year(), 12, 31))};
    return {};
}

// ---------------------------------------------------------------- pinyin

namespace {

// One row of the Unicode-to-GB2312 table. PinyinInitials binary-searches it by unicode, so the
// included rows must be sorted by that field.
struct GbPair {
    char16_t unicode;
    unsigned short gb;
};

const GbPair kGb2312[] = {
#include "gb2312_unicode.inc"
};

// Level-2 characters: 32 rows by lead byte 0xD8…0xF7, 94 letters by trail
// byte 0xA1…0xFE; a blank means no letter.
const char *const kLevel2[32] = {
#include "pinyin_gb2312_level2.inc"
};

// First GB2312 code of each initial among the level-1 characters, which
// are ordered by pinyin.
struct Boundary {
    unsigned short code;
    char letter;
};
const Boundary kLevel1[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};

} // namespace

char PinyinInitial(unsigned char lead, unsigned char trail)
{
    // Trail bytes outside 0xA1…0xFE are not GB2312 characters and give no initial.
    if (trail < 0xA1 || trail > 0xFE)
        return 0;
    const unsigned short code = static_cast<unsigned short>((lead << 8) | trail);
    if (lead >= 0xB0 && lead <= 0xD7) {
        if (code == 0xB2CE) // 参 is read "shen" as well as "can"
            return 'S';
        char letter = 0;
        // kLevel1 is ascending, so the last boundary not above the code wins. With lead ≥ 0xB0 and
        // trail ≥ 0xA1, the code is never below the first boundary.
        for (const Boundary &b : kLevel1)
            if (code >= b.code)
                letter = b.letter;
        return letter;
    }
    if (lead >= 0xD8 && lead <= 0xF7) {
        // Row by lead byte, column by trail byte, both shifted to start at zero.
        const char c = kLevel2[lead - 0xD8][trail - 0xA1];
        return c == ' ' ? 0 : c;
    }
    return 0;
}

QString PinyinInitials(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out += ch;
            continue;
        }
        const GbPair *end = std::end(kGb2312);
        const GbPair *it = std::lower_bound(std::begin(kGb2312), end, u,
                                            [](const GbPair &p, char16_t v) { return p.unicode < v; });
        // Characters missing from the table are dropped, and so are GB2312 characters whose
        // initial is 0.
        if (it == end || it->unicode != u)
            continue;
        if (const char c = PinyinInitial(static_cast<unsigned char>(it->gb >> 8), static_cast<unsigned char>(it->gb & 0xFF)))
            out += QLatin1Char(c);
    }
    return out;
}

int CategoryLevel(const QString &code)
{
    const int n = static_cast<int>(code.size());
    // Examples: length 3 gives 1.5, which becomes 2; length 5 gives 2.5, which stays 2; length 1
    // gives 0.
    int level = n / 2;
    if (n % 2 == 1 && level % 2 == 1) // .5 rounds to the even neighbour
        level += 1;
    return std::min(level, 1024);
}

} // namespace qx
