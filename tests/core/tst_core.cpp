// Kernel tests: pure routines first, then everything that touches a
// database, run on SQLite and on PostgreSQL.
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/Authority.h"
#include "core/Config.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Login.h"
#include "core/Lookup.h"
#include "core/Numbering.h"
#include "core/Password.h"
#include "core/Schema.h"
#include "core/Session.h"

#include <QBuffer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace qx;
using qxtest::ScratchDb;

// ====================================================================
class PureTests : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a set of delimiter characters, the text and the expected tail after the last
    // occurrence of any one of them. With no delimiter the whole text comes back, and a trailing
    // delimiter gives empty text. For "a-b/c" with "-/" the last hit is the slash, so the result
    // is "c".
    void textAfterLastDelimiter_data()
    {
        QTest::addColumn<QString>("delims");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("document number") << "-" << "Q-2024-0007" << "0007";
        QTest::newRow("no delimiter") << "-" << "Q20240007" << "Q20240007";
        QTest::newRow("trailing delimiter") << "-" << "BJ-" << "";
        QTest::newRow("any of several") << "-/" << "a-b/c" << "c";
        QTest::newRow("empty") << "-" << "" << "";
    }
    // The delimiter set is the first argument and the text the second, in the same order as the
    // data columns.
    void textAfterLastDelimiter()
    {
        QFETCH(QString, delims);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TextAfterLastDelimiter(delims, text), expected);
    }

    // As the expectations show, ASCII letters and digits pass through with their case kept, and
    // each Chinese character found in the lookup becomes one uppercase initial. Full-width
    // punctuation and characters outside GB2312 are dropped, so "a1北京b" becomes "a1BJb" and "龘x"
    // becomes "x".
    void pinyinInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mixed") << "上海ABC公司" << "SHABCGS";
        // A character whose initial does not follow from its table position, as the row name says;
        // it must still give S.
        QTest::newRow("exception 参") << "参数" << "SS";
        QTest::newRow("digits and case kept") << "a1北京b" << "a1BJb";
        // Characters from the second level, which the initial lookup must cover as well as the
        // first.
        QTest::newRow("level-2 characters") << "亍丌鼾" << "CJH";
        QTest::newRow("first and last level-1") << "啊座" << "AZ";
        // The two characters at the edge between the B and C runs, one on each side.
        QTest::newRow("boundary: 簿 last B, 擦 first C") << "簿擦" << "BC";
        QTest::newRow("full-width punctuation dropped") << "公司，有限" << "GSYX";
        QTest::newRow("outside GB2312 dropped") << "龘x" << "x";
        QTest::newRow("empty") << "" << "";
    }
    void pinyinInitials()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(PinyinInitials(text), expected);
    }

    // Checks the byte-pair lookup directly, without any text conversion. The 0xB0C4 and 0xB0C5
    // rows sit on either side of the A to B edge, as their names say. A symbol-row lead, a trail
    // byte below the character range and a lead beyond the second level all give no letter.
    void pinyinInitialBytes_data()
    {
        // Held as int columns and narrowed to unsigned char only when the lookup is called.
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("trail");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0xB0A1 A") << 0xB0 << 0xA1 << "A";
        QTest::newRow("0xB0C4 still A") << 0xB0 << 0xC4 << "A";
        QTest::newRow("0xB0C5 B") << 0xB0 << 0xC5 << "B";
        QTest::newRow("0xB2CE exception S") << 0xB2 << 0xCE << "S";
        QTest::newRow("0xD4D1 Z") << 0xD4 << 0xD1 << "Z";
        QTest::newRow("symbol row") << 0xA1 << 0xA1 << "";
        QTest::newRow("trail out of range") << 0xB0 << 0x40 << "";
        QTest::newRow("lead beyond level 2") << 0xF8 << 0xA1 << "";
    }
    void pinyinInitialBytes()
    {
        QFETCH(int, lead);
        QFETCH(int, trail);
        QFETCH(QString, expected);
        // The casts keep byte values above 0x7F as they are. A zero result means no initial and is
        // compared as an empty string, so the "no letter" rows expect "".
        const char c = PinyinInitial(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
        QCOMPARE(c ? QString(QLatin1Char(c)) : QString(), expected);
    }

    // By these rows the level is half the code length, with halves rounded to the even neighbour.
    // Three characters give 1.5 and round to 2, five give 2.5 and round to 2, one gives 0.5 and
    // rounds to 0, and seven give 3.5 and round to 4.
    void categoryLevel_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("level");
        QTest::newRow("01") << "01" << 1;
        QTest::newRow("0102") << "0102" << 2;
        QTest::newRow("010 rounds 1.5 up") << "010" << 2;
        QTest::newRow("01234 rounds 2.5 down") << "01234" << 2;
        QTest::newRow("0 rounds 0.5 down") << "0" << 0;
        QTest::newRow("7 chars 3.5 up") << "0102030" << 4;
        // Three thousand characters would give level 1500; the result is held at 1024 instead.
        QTest::newRow("capped") << QString(3000, QLatin1Char('1')) << 1024;
    }
    void categoryLevel()
    {
        QFETCH(QString, code);
        QFETCH(int, level);
        QCOMPARE(CategoryLevel(code), level);
    }

    // Each row maps a menu item name and a fixed "now" to the expected from/to pair. Spans that
    // end today keep now's time of day on both ends. Whole-month and whole-year spans run from the
    // start of the first day to the start of the last day. An unknown item gives two null
    // date-times.
    void dateRanges_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // Two fixed anchors, a Wednesday and a Sunday, so the week rows do not depend on the real
        // clock.
        const QDateTime wed(QDate(2026, 12, 16), QTime(15, 30)); // a Wednesday
        const QDateTime sun(QDate(2026, 12, 13), QTime(9, 0));   // a Sunday
        // Builds a date-time at the start of the given day, the form the month and year rows
        // expect.
        auto d = [](int y, int m, int dd) { return QDate(y, m, dd).startOfDay(); };
        QTest::newRow("today") << "mniToday" << wed << wed << wed;
        QTest::newRow("yesterday") << "mniYesterday" << wed << wed.addDays(-1) << wed.addDays(-1);
        QTest::newRow("day before") << "mniQiant" << wed << wed.addDays(-2) << wed.addDays(-2);
        // Three days means today plus the two before it, so "from" is two days back, not three.
        QTest::newRow("3 days") << "mniRecently3Days" << wed << wed.addDays(-2) << wed;
        QTest::newRow("7 days") << "mniRecently7Days" << wed << wed.addDays(-6) << wed;
        // The span runs from the Sunday to the Saturday of the week before the one holding now,
        // with now's time of day on both ends. The Sunday row below shows that on a Sunday, the
        // first day of a new week, it gives that same span of seven days just ended.
        QTest::newRow("last week from Wednesday") << "mniLastWeek" << wed << QDateTime(QDate(2026, 12, 6), QTime(15, 30))
                                                  << QDateTime(QDate(2026, 12, 12), QTime(15, 30));
        QTest::newRow("last week on a Sunday") << "mniLastWeek" << sun << QDateTime(QDate(2026, 12, 6), QTime(9, 0))
                                               << QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        QTest::newRow("last month") << "mniLastMonth" << wed << d(2026, 11, 1) << d(2026, 11, 30);
        // In January the previous month is December of the year before, so the year must roll back
        // as well.
        QTest::newRow("last month in January") << "mniLastMonth" << QDateTime(QDate(2027, 1, 5), QTime(8, 0)) << d(2026, 12, 1)
                                               << d(2026, 12, 31);
        // In a leap year the previous month of March ends on the 29th of February.
        QTest::newRow("last month leap February") << "mniLastMonth" << QDateTime(QDate(2028, 3, 10), QTime(8, 0)) << d(2028, 2, 1)
                                                  << d(2028, 2, 29);
        // This month starts at the first day's midnight but ends at now itself, not at the month's
        // end.
        QTest::newRow("this month") << "mniThisMonth" << wed << d(2026, 12, 1) << wed;
        QTest::newRow("year") << "mniYear" << wed << d(2026, 1, 1) << d(2026, 12, 31);
        // An item name the function does not know gives two invalid date-times rather than an
        // error.
        QTest::newRow("unknown") << "mniNothing" << wed << QDateTime() << QDateTime();
    }
    void dateRanges()
    {
        QFETCH(QString, item);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        const auto r = SetDateRange(item, now);
        QCOMPARE(r.first, from);
        QCOMPARE(r.second, to);
    }

    // Dates as clerks type them; anything else, or a day that does not
    // exist, is not read at all (never a guess).
    void typedDates_data()
    {
        // Only the forms listed in these rows are read. Every other input gives an invalid
        // date-time, which the "read" column marks.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("read"); // invalid: not readable
        QTest::addColumn<bool>("hasTime");
        // Expected result for every date-only form of the same day; the time part is midnight.
        const QDateTime xmas(QDate(2026, 12, 25), QTime(0, 0));
        QTest::newRow("iso") << "2026-12-25" << xmas << false;
        QTest::newRow("digits") << "20261225" << xmas << false;
        QTest::newRow("slashes") << "2026/12/25" << xmas << false;
        QTest::newRow("one-digit month and day") << "2027/1/5" << QDateTime(QDate(2027, 1, 5), QTime(0, 0)) << false;
        QTest::newRow("dots, spaces around") << " 2026.12.25 " << xmas << false;
        // A month and day alone take their year from the reference date that the test passes to
        // the parser.
        QTest::newRow("month-day is this year") << "12-25" << xmas << false;
        QTest::newRow("month/day") << "3/7" << QDateTime(QDate(2026, 3, 7), QTime(0, 0)) << false;
        QTest::newRow("with time") << "2026-12-25 14:30" << QDateTime(QDate(2026, 12, 25), QTime(14, 30)) << true;
        QTest::newRow("with seconds") << "20261225 14:30:05" << QDateTime(QDate(2026, 12, 25), QTime(14, 30, 5)) << true;
        // Four digits after the date are read as hours and minutes, so "0905" is 09:05.
        QTest::newRow("time without colon") << "12-25 0905" << QDateTime(QDate(2026, 12, 25), QTime(9, 5)) << true;
        // A day that does not exist in that month is refused outright, not moved to the next valid
        // day.
        QTest::newRow("no such day") << "2026-02-30" << QDateTime() << false;
        QTest::newRow("month 13") << "20261325" << QDateTime() << false;
        QTest::newRow("hour 25") << "2026-12-25 25:00" << QDateTime() << false;
        // Four digits alone are not taken as a year: no month and day, no result.
        QTest::newRow("year only") << "2026" << QDateTime() << false;
        QTest::newRow("words") << "明天" << QDateTime() << false;
        // Seven digits fit neither the eight-digit form nor any split, so nothing is read.
        QTest::newRow("seven digits") << "2026125" << QDateTime() << false;
        QTest::newRow("empty") << "" << QDateTime() << false;
    }
    // The reference date passed here gives month-day rows their year. The time flag comes back
    // through a pointer.
    void typedDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDateTime, read);
        QFETCH(bool, hasTime);
        // The flag starts as the opposite of the expected value, so the check passes only if the
        // parser writes it. It is compared only for valid reads, because unreadable rows carry a
        // meaningless false.
        bool timeGiven = !hasTime;
        QCOMPARE(ParseTypedDate(typed, QDate(2026, 12, 14), &timeGiven), read);
        if (read.isValid())
            QCOMPARE(timeGiven, hasTime);
    }

    // Parts are joined by hyphens: prefix 1, prefix 2 (each left out when empty), the bill date in
    // the chosen form, then highest + 1 padded with zeros to the width. With BJ, form 2, width 4
    // and highest 12 the result is "BJ-<yyyymmdd>-0013".
    void billNumber_data()
    {
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<int>("dateForm");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("BJ, yyyymmdd, first") << "BJ" << "" << 2 << 4 << qint64(0) << "BJ-20261216-0001";
        QTest::newRow("continues across days") << "BJ" << "" << 2 << 4 << qint64(12) << "BJ-20261216-0013";
        // The width is a minimum only. 99 + 1 gives 100, which fits three digits, while in the
        // next row 999 + 1 gives 1000, which is kept whole and not cut back to three.
        QTest::newRow("both prefixes") << "HT" << "A" << 0 << 3 << qint64(99) << "HT-A-100";
        QTest::newRow("longer serial kept whole") << "HT" << "A" << 0 << 3 << qint64(999) << "HT-A-1000";
        QTest::newRow("only second prefix") << "" << "BJ" << 0 << 4 << qint64(5) << "BJ-0006";
        // With both prefixes empty the serial still gets its leading hyphen, so the number starts
        // with "-".
        QTest::newRow("no prefixes starts with hyphen") << "" << "" << 0 << 2 << qint64(0) << "-01";
        // The date forms read from these rows: 1 is yyyy-mm-dd, 2 yyyymmdd, 3 yy-mm-dd, 4 yymmdd,
        // 5 yyyy-mm, 6 yyyymm, 7 yy-mm and 8 yymm. Forms 0 and 9 add no date part at all.
        QTest::newRow("yyyy-mm-dd") << "P" << "" << 1 << 1 << qint64(0) << "P-2026-12-16-1";
        QTest::newRow("yy-mm-dd") << "P" << "" << 3 << 1 << qint64(0) << "P-26-12-16-1";
        QTest::newRow("yymmdd") << "P" << "" << 4 << 1 << qint64(0) << "P-261216-1";
        QTest::newRow("yyyy-mm") << "P" << "" << 5 << 1 << qint64(0) << "P-2026-12-1";
        QTest::newRow("yyyymm") << "P" << "" << 6 << 1 << qint64(0) << "P-202612-1";
        QTest::newRow("yy-mm") << "P" << "" << 7 << 1 << qint64(0) << "P-26-12-1";
        QTest::newRow("yymm") << "P" << "" << 8 << 1 << qint64(0) << "P-2612-1";
        QTest::newRow("unknown form: no date") << "P" << "" << 9 << 1 << qint64(0) << "P-1";
    }
    void billNumber()
    {
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(int, dateForm);
        QFETCH(int, width);
        QFETCH(qint64, highest);
        QFETCH(QString, expected);
        // The record carries the rule settings and the bill date. Only the date of BillDate shows
        // in any expected number; its time of day appears nowhere.
        TvnRecNo rec;
        rec.BillPrefix1 = p1;
        rec.BillPrefix2 = p2;
        rec.BillDateLenght = dateForm;
        rec.BillNumLenght = width;
        rec.BillDate = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
        QCOMPARE(BillNumber(rec, highest), expected);
    }

    // An empty password hashes to empty text, and an empty stored hash accepts only an empty
    // password. A real hash starts with the argon2id marker and must not contain the plain text.
    void passwords()
    {
        QVERIFY(HashPassword(QString()).isEmpty());
        QVERIFY(CheckPassword(QString(), QString()));
        QVERIFY(!CheckPassword(QStringLiteral("x"), QString()));
        const QString h = HashPassword(QStringLiteral("秘密pass'1"));
        QVERIFY(h.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!h.contains(QLatin1String("秘密")));
        QVERIFY(CheckPassword(QStringLiteral("秘密pass'1"), h));
        QVERIFY(!CheckPassword(QStringLiteral("秘密pass'2"), h));
        // An empty password against a real stored hash is refused; it does not match by default.
        QVERIFY(!CheckPassword(QString(), h));
        // Salted: the same password never gives the same stored text.
        QVERIFY(HashPassword(QStringLiteral("abc")) != HashPassword(QStringLiteral("abc")));
        // Characters sharing a low byte are different passwords now.
        const QString h2 = HashPassword(QString(QChar(0x4E2D)));
        // U+4E2D and U+592D share the low byte 0x2D. The hash must be taken over the whole
        // character, so one must not open the other's hash.
        QVERIFY(!CheckPassword(QString(QChar(0x592D)), h2));
        // Stored text that is not a hash at all gives false; no exception reaches the caller.
        QVERIFY(!CheckPassword(QStringLiteral("x"), QStringLiteral("garbage")));
    }

    // The key path lies in a subfolder that does not exist yet. The permission checks below show
    // that sealing creates the key file there.
    void sealedSecrets()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("k/secret.key"));
        const QString sealed = SealSecret(QStringLiteral("pg'pass"), key);
        // Sealed text is marked with the "enc1:" prefix and must not hold the plain secret,
        // including its quote character.
        QVERIFY(sealed.startsWith(QLatin1String("enc1:")));
        QVERIFY(!sealed.contains(QLatin1String("pg'pass")));
        QCOMPARE(OpenSecret(sealed, key), QStringLiteral("pg'pass"));
        // The key file must be readable by its owner and not by others.
        QVERIFY(QFile(key).permissions() & QFileDevice::ReadOwner);
        QVERIFY(!(QFile(key).permissions() & QFileDevice::ReadOther));
        // Text without the sealed prefix is refused with an Error instead of being returned as
        // plain text.
        QVERIFY_THROWS_EXCEPTION(Error, OpenSecret(QStringLiteral("plain"), key));
        QString tampered = sealed;
        // Swaps one character near the end between A and B, so the text keeps its shape but no
        // longer matches what was sealed; opening it must fail.
        tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QVERIFY_THROWS_EXCEPTION(Error, OpenSecret(tampered, key));
        // A different key path, with no key there yet, must not open the sealed text either.
        QVERIFY_THROWS_EXCEPTION(Error, OpenSecret(sealed, dir.filePath(QStringLiteral("other.key"))));
    }

    // By these rows a name is accepted only if it starts with a letter or underscore and holds
    // only letters, digits and underscores. Spaces, quotes, a semicolon with more words, empty
    // text and a leading digit are all refused.
    void identifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "QuoACode" << true;
        QTest::newRow("underscore") << "_a1" << true;
        QTest::newRow("space") << "Quo ACode" << false;
        QTest::newRow("injection") << "x; drop table TQuo" << false;
        QTest::newRow("quote") << "a'b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading digit") << "1abc" << false;
    }
    void identifiers()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        // A refused name surfaces as an Error. The comparison turns "did not throw" into the
        // expected ok flag.
        bool threw = false;
        try {
            dialect::identifier(name);
        } catch (const Error &) {
            threw = true;
        }
        QCOMPARE(!threw, ok);
    }

    // Checks the working schema registry: more than 40 tables, and each of the listed tables
    // present by name.
    void registryIsConsistent()
    {
        const SchemaRegistry &r = SchemaRegistry::working();
        QVERIFY(r.tables().size() > 40);
        for (const char *t : {"SysConfig", "DicOperator", "DicAuthority", "DicAuthoritys", "SysLog", "DicBill", "DicOther",
                              "DicType", "TGoods", "TClient", "TQuo", "TQuos", "DicPrint", "DicPrints", "SysSchema"})
            QVERIFY2(r.table(QLatin1String(t)), t);
        // Every numbering rule points at a real number column.
        for (const DefaultRows &rows : r.rows()) {
            // Only the DicBill default rows are numbering rules; other tables' default rows are
            // skipped.
            if (rows.table != QLatin1String("DicBill"))
                continue;
            // Column positions are looked up by name, so the rule check holds whatever order the
            // data file lists its columns in.
            const int ti = rows.columns.indexOf(QStringLiteral("BillTableName"));
            const int fi = rows.columns.indexOf(QStringLiteral("BillRecNoField"));
            for (const QVariantList &row : rows.rows) {
                // For each rule the named table must be in the registry, the named field must be
                // one of its columns, and that field must be listed in the table's docno set.
                const TableDef *t = r.table(row.at(ti).toString());
                QVERIFY2(t, qPrintable(row.at(ti).toString()));
                QVERIFY2(t->column(row.at(fi).toString()), qPrintable(row.at(fi).toString()));
                QVERIFY2(t->docno.contains(row.at(fi).toString()), qPrintable(t->name + QStringLiteral(" docno")));
            }
        }
        // Links is defined only in the list-database registry, never in the working one, so the
        // two schemas stay apart.
        QVERIFY(SchemaRegistry::listDb().table(QStringLiteral("Links")));
        QVERIFY(!r.table(QStringLiteral("Links")));
    }

    // Each case must raise an Error: a truncated JSON file, a column type the loader does not
    // know, the same valid file given twice (so T1 is defined twice), and default rows naming
    // column B, which T1 lacks.
    void brokenDataFilesAreReported()
    {
        QTemporaryDir dir;
        // QVERIFY inside this lambda returns only from the lambda, so a failed open lets the test
        // go on and fail later at load.
        auto write = [&](const QString &name, const QByteArray &text) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(QStringLiteral("bad.json"), "{ \"tables\": [ ");
        write(QStringLiteral("type.json"), R"({"tables":[{"name":"T1","columns":[["A","strange"]]}]})");
        write(QStringLiteral("ok.json"), R"({"tables":[{"name":"T1","columns":[["A","int"]]}]})");
        write(QStringLiteral("rows.json"), R"({"table":"T1","columns":["B"],"rows":[[1]]})");
        QVERIFY_THROWS_EXCEPTION(Error, SchemaRegistry::load({dir.filePath(QStringLiteral("bad.json"))}, {}));
        QVERIFY_THROWS_EXCEPTION(Error, SchemaRegistry::load({dir.filePath(QStringLiteral("type.json"))}, {}));
        QVERIFY_THROWS_EXCEPTION(Error, SchemaRegistry::load({dir.filePath(QStringLiteral("ok.json")), dir.filePath(QStringLiteral("ok.json"))}, {}));
        QVERIFY_THROWS_EXCEPTION(Error, SchemaRegistry::load({dir.filePath(QStringLiteral("ok.json"))}, {dir.filePath(QStringLiteral("rows.json"))}));
    }
};

// ====================================================================
class DatabaseTests : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDb> m_db;
    // Messages passed to the refusal handler while a test runs; cleared in init.
    QStringList m_refusals;

    // Writes one grant row. By the authority test, state 2 counts as granted, 3 (partly granted)
    // counts too, and 1 does not. The name defaults to "x" because a grant with an empty name
    // never counts.
    void grant(const QString &user, const QString &code, int state = 2, const QString &name = QStringLiteral("x"))
    {
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, AuthorityName) values (?,?,?,?,?)"),
              {user, QStringLiteral("99"), state, code, name});
    }
    // Counts SysLog rows; used to see whether a check or a login was logged.
    int logRows() { return QueryValue(QStringLiteral("select count(*) from SysLog")).toInt(); }
    // Deletes any rule with this id first, so one id can be set again within a test; BillDigital
    // is fixed at 2.
    void setRule(int id, const QString &table, const QString &field, const QString &p1, const QString &p2, int dateForm, int width)
    {
        Query(QStringLiteral("delete from DicBill where BillID = ?"), {id});
        Query(QStringLiteral("insert into DicBill (BillID, BillCaption, BillTableName, BillRecNoField, BillPrefix1, BillPrefix2, "
                             "BillDateLenght, BillNumLenght, BillDigital) values (?,?,?,?,?,?,?,?,2)"),
              {id, QStringLiteral("测试"), table, field, p1, p2, dateForm, width});
    }
    // A quote header with just its number; tables that reference it use that number as their key.
    void addQuote(const QString &number)
    {
        Query(QStringLiteral("insert into TQuo (QuoACode) values (?)"), {number});
    }

private slots:
    // Each test function gets a fresh scratch database. The refusal handler is installed after it
    // and feeds m_refusals, so tests can see refusal messages without any dialog.
    void init()
    {
        m_db = std::make_unique<ScratchDb>();
        m_refusals.clear();
        SetRefusalHandler([this](const QString &m) { m_refusals << m; });
    }
    // The handler captures this and is cleared before the database is released, so nothing calls
    // into the object after the test.
    void cleanup()
    {
        SetRefusalHandler({});
        m_db.reset();
    }

    // A new set must be at the current schema version and hold every table and column that the
    // working registry declares.
    void schemaIsComplete()
    {
        QCOMPARE(schema::version(Db::working()), schema::currentVersion());
        for (const TableDef &t : SchemaRegistry::working().tables()) {
            QVERIFY2(Db::hasTable(t.name), qPrintable(t.name));
            for (const ColumnDef &c : t.columns)
                QVERIFY2(Db::hasColumn(t.name, c.name), qPrintable(t.name + QLatin1Char('.') + c.name));
        }
        // Delivered data is there.
        QVERIFY(QueryValue(QStringLiteral("select count(*) from DicAuthority")).toInt() > 100);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from DicOperator where OperatorName = 'Admin'")).toInt(), 1);
        QVERIFY(QueryValue(QStringLiteral("select count(*) from DicOther")).toInt() > 50);
        // The delivered value of the setting that goodsCodes later changes to alter the serial
        // width of goods codes.
        QCOMPARE(GetConfigInt(QStringLiteral("G01QP004")), 5);
        // A fresh set must pass the full check with no problems listed.
        const auto report = accountset::check(m_db->params());
        QVERIFY2(report.problems.isEmpty(), qPrintable(report.problems.join(QLatin1Char('\n'))));
    }

    void deliveredFormulasRun()
    {
        // The quote pricing formulas are kept as data: they must be valid SQL
        // on this back end.
        for (const char *code : {"Y01QP003", "Y01QP005"}) {
            // Each formula must be delivered as text, not left empty.
            const QString f = GetConfigText(QLatin1String(code));
            QVERIFY2(!f.isEmpty(), code);
            // Wrapping the text as "select <formula> from TQuos where 1=0" makes the back end
            // parse the expression against TQuos's columns without returning any row.
            const QString sql = QStringLiteral("select ") + f + QStringLiteral(" from TQuos where 1=0");
            QVERIFY2(ExecSql(sql), qPrintable(sql));
        }
    }

    void upgradeStepByStep()
    {
        // The steps below are numbered above the current version, so upgrade runs only these and
        // not any delivered step.
        QSqlDatabase db = Db::working();
        // Steps after the version a new database has.
        const int v = schema::currentVersion();
        QList<schema::Step> steps{
            {v + 1, [](QSqlDatabase d) { Query(QStringLiteral("create table TUpg2 (A integer)"), {}, d); }},
            {v + 2, [](QSqlDatabase d) { Query(QStringLiteral("insert into TUpg2 (A) values (3)"), {}, d); }},
        };
        // Runs both steps in order up to v + 2; the second inserts into the table that the first
        // creates, so the order matters.
        schema::upgrade(db, steps, v + 2);
        QCOMPARE(schema::version(db), v + 2);
        QCOMPARE(QueryValue(QStringLiteral("select A from TUpg2")).toInt(), 3);

        // A failing step leaves its version and data untouched.
        QList<schema::Step> bad{{v + 3, [](QSqlDatabase d) {
                                     Query(QStringLiteral("insert into TUpg2 (A) values (4)"), {}, d);
                                     throw Error(QStringLiteral("boom"));
                                 }}};
        QVERIFY_THROWS_EXCEPTION(Error, schema::upgrade(db, bad, v + 3));
        QCOMPARE(schema::version(db), v + 2);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TUpg2")).toInt(), 1);
        // A missing step is refused before anything changes.
        QVERIFY_THROWS_EXCEPTION(Error, schema::upgrade(db, {}, v + 4));
        QCOMPARE(schema::version(db), v + 2);
    }

    // A set made before print entries said what they print: the delivered
    // forms of one record (found by template file) print that record, a
    // cheque the selected ones, and everything else, the firm's own
    // entries too, the list as before.
    void printScopesComeWithTheUpgrade()
    {
        // Dropping mniScope and setting the version to 5 gives the layout of an older set. Entry
        // 9/7 is a firm's own entry whose caption reads like a cheque but whose template file is
        // its own.
        QSqlDatabase db = Db::working();
        Query(QStringLiteral("alter table DicPrints drop column mniScope"));
        InsertRow(QStringLiteral("DicPrints"), {{"PrintID", 9}, {"mniID", 7}, {"mniCaption", "我的支票"}, {"mniFr3Name", "my-cheque.qxr"}});
        Query(QStringLiteral("update SysSchema set SchemaVersion = 5"));
        // Upgrades from version 5 to the current one; the scope column comes back and each row
        // gets a value.
        schema::upgrade(db);
        QCOMPARE(schema::version(db), schema::currentVersion());
        auto scope = [](int menu, int entry) {
            return QueryValue(QStringLiteral("select mniScope from DicPrints where PrintID = ? and mniID = ?"), {menu, entry}).toInt();
        };
        QCOMPARE(scope(9, 1), 2); // 转账支票
        QCOMPARE(scope(9, 3), 0); // 票据登记表
        QCOMPARE(scope(5, 1), 1); // 报价单
        QCOMPARE(scope(5, 2), 0); // 报价单列表
        // The firm's own entry gets list scope 0 even with a cheque-like caption, because the
        // scope is found by delivered template file.
        QCOMPARE(scope(9, 7), 0);
        // No row may be left without a scope after the upgrade.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from DicPrints where mniScope is null")).toInt(), 0);
    }

    // A set made by the previous program gets the layouts and styles
    // delivered since, and keeps what the firm changed in its own.
    void deliveredRowsComeWithTheUpgrade()
    {
        // Records how many delivered rows layout 1 and the styles have, then removes them to act
        // as an older set made without them.
        QSqlDatabase db = Db::working();
        auto n = [](const char *sql) { return QueryValue(QLatin1String(sql)).toInt(); };
        const int grids = n("select count(*) from DicGrids where GridID = 1"), styles = n("select count(*) from DicStyle");
        QVERIFY(grids > 0 && styles > 0);
        Query(QStringLiteral("delete from DicGrids where GridID = 1"));
        Query(QStringLiteral("delete from DicGrid where GridID = 1"));
        Query(QStringLiteral("delete from DicStyle"));
        // A layout the set has, changed by the firm: one caption renamed, one column removed.
        const int own = n("select min(GridID) from DicGrids where GridID <> 1");
        // The first field by ShowID is renamed and the second removed, both before the upgrade.
        QSqlQuery f = Query(QStringLiteral("select FieldName from DicGrids where GridID = ? order by ShowID"), {own});
        QVERIFY(NextRow(f));
        const QString renamed = f.value(0).toString();
        QVERIFY(NextRow(f));
        const QString removed = f.value(0).toString();
        // Releases the open result before the updates and deletes run on the same connection.
        f = QSqlQuery();
        Query(QStringLiteral("update DicGrids set Caption = '我的标题' where GridID = ? and FieldName = ?"), {own, renamed});
        Query(QStringLiteral("delete from DicGrids where GridID = ? and FieldName = ?"), {own, removed});
        // Version 3 makes upgrade run every step after it, including the ones that deliver layouts
        // and styles.
        Query(QStringLiteral("update SysSchema set SchemaVersion = 3"));
        schema::upgrade(db);
        QCOMPARE(schema::version(db), schema::currentVersion());
        // Layout 1 and the styles come back with their delivered counts.
        QCOMPARE(n("select count(*) from DicGrid where GridID = 1"), 1);
        QCOMPARE(n("select count(*) from DicGrids where GridID = 1"), grids);
        QCOMPARE(n("select count(*) from DicStyle"), styles);
        // The firm's renamed caption is kept, and its removed column is not brought back.
        QCOMPARE(QueryValue(QStringLiteral("select Caption from DicGrids where GridID = ? and FieldName = ?"), {own, renamed}).toString(),
                 QStringLiteral("我的标题"));
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from DicGrids where GridID = ? and FieldName = ?"), {own, removed}).toInt(), 0);
    }

    // Every declared parent/child link, held by the database itself: a
    // child under a parent that is not there is refused with the whole
    // transaction, one under its parent is kept, and deleting the parent
    // takes the child with it.
    void partsNeedTheirParent_data()
    {
        QTest::addColumn<QString>("setup");  // statements making the parent, ';' between
        QTest::addColumn<QString>("parent"); // gives the parent's key
        QTest::addColumn<QString>("child");  // inserts a child under ?
        QTest::addColumn<QVariant>("missing");
        QTest::addColumn<QString>("count");  // children stored
        QTest::addColumn<QString>("drop");   // deletes the parent
        // A quote alone; the "line" setup adds an item line to it with ItemID 0, which marks a
        // line rather than a component.
        const QString quote = QStringLiteral("insert into TQuo (QuoACode) values ('P1')");
        const QString line = quote + QStringLiteral(";insert into TQuos (QuosACode, ItemID) values ('P1', 0)");
        // After the line setup this gives the line's key; components point at it through ItemID.
        const QString maxLine = QStringLiteral("select max(QuosItemID) from TQuos");
        QTest::newRow("quote line") << quote << "select QuoACode from TQuo" << "insert into TQuos (QuosACode, ItemID) values (?, 0)"
                                    << QVariant("P9") << "select count(*) from TQuos" << "delete from TQuo";
        // A component is a TQuos row whose ItemID holds a line's key. The missing key 999999 names
        // no line, and deleting the ItemID 0 lines must take the component with them.
        QTest::newRow("component") << line << maxLine << "insert into TQuos (QuosACode, ItemID) values ('P1', ?)" << QVariant(999999)
                                   << "select count(*) from TQuos where ItemID <> 0" << "delete from TQuos where ItemID = 0";
        // Surcharge rows hang on a TQuos line through ItemID; deleting all TQuos must clear them.
        QTest::newRow("surcharge sheet") << line << maxLine << "insert into TPlusCharge (ItemID, QuosACode) values (?, 'P1')"
                                         << QVariant(999999) << "select count(*) from TPlusCharge" << "delete from TQuos";
        QTest::newRow("contract payment") << quote << "select QuoACode from TQuo" << "insert into TPactPAndRs (QuoACode) values (?)"
                                          << QVariant("P9") << "select count(*) from TPactPAndRs" << "delete from TQuo";
        QTest::newRow("contract warning") << quote << "select QuoACode from TQuo" << "insert into TPactWarning (QuoACode) values (?)"
                                          << QVariant("P9") << "select count(*) from TPactWarning" << "delete from TQuo";
        QTest::newRow("voucher line") << "insert into TPayAndRec (PrCode) values ('S1')" << "select PrCode from TPayAndRec"
                                      << "insert into TPayAndRecs (PrCode, PrsMoney) values (?, 5)" << QVariant("S9")
                                      << "select count(*) from TPayAndRecs" << "delete from TPayAndRec";
        QTest::newRow("invoice line") << "insert into TSignInvoice (SiCode) values ('S1')" << "select SiCode from TSignInvoice"
                                      << "insert into TSignInvoices (SiCode) values (?)" << QVariant("S9")
                                      << "select count(*) from TSignInvoices" << "delete from TSignInvoice";
        QTest::newRow("purchase line") << "insert into TStockList (SlCode) values ('S1')" << "select SlCode from TStockList"
                                       << "insert into TStockLists (SlCode) values (?)" << QVariant("S9")
                                       << "select count(*) from TStockLists" << "delete from TStockList";
        // Contacts hang on a client by ClientCode; only the client K1 is deleted at the end.
        QTest::newRow("contact") << "insert into TClient (ClientCode, ClientName, ClientFlag) values ('K1', '甲', '客户')"
                                 << "select ClientCode from TClient where ClientCode = 'K1'"
                                 << "insert into TContact (ContClientCode, ContShowAsName) values (?, '王')" << QVariant("K9")
                                 << "select count(*) from TContact" << "delete from TClient where ClientCode = 'K1'";
    }
    // Runs one parent/child link through the whole cycle: a write under a missing parent is
    // refused, a write under a real parent is kept, and the parent's delete cascades.
    void partsNeedTheirParent()
    {
        QFETCH(QString, setup);
        QFETCH(QString, parent);
        QFETCH(QString, child);
        QFETCH(QVariant, missing);
        QFETCH(QString, count);
        QFETCH(QString, drop);
        // The setup is split on ';', so no statement in it may contain a semicolon of its own.
        for (const QString &sql : setup.split(QLatin1Char(';')))
            Query(sql);
        // The parent's key must exist and be non-null, or the child written under it would prove
        // nothing.
        const QVariant key = QueryValue(parent);
        QVERIFY(key.isValid() && !key.isNull());
        const int before = QueryValue(count).toInt();

        // Under a parent that is not there: refused at the insert or at the
        // commit, the other write of the transaction undone with it.
        QString told;
        // The client insert comes first in the same transaction, so the test can see that the
        // refusal undoes that unrelated write too.
        try {
            Transaction tx;
            Query(QStringLiteral("insert into TClient (ClientCode, ClientName, ClientFlag) values ('WITH', '同事务', '客户')"));
            Query(child, {missing});
            tx.commit();
        } catch (const Error &e) {
            told = e.message();
        }
        // The message must say both that the parent is gone and that nothing of this save was
        // stored.
        QVERIFY2(told.contains(QStringLiteral("所属的上级记录已不存在")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("本次没有保存任何内容")), qPrintable(told));
        // Neither the child nor the TClient row written with it may remain.
        QCOMPARE(QueryValue(count).toInt(), before);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TClient where ClientCode = 'WITH'")).toInt(), 0);

        // Under its parent: kept; the parent's delete takes it along.
        Query(child, {key});
        QCOMPARE(QueryValue(count).toInt(), before + 1);
        // Deleting the parent must leave no child at all in the counted set, and no orphan
        // anywhere in the set.
        Query(drop);
        QCOMPARE(QueryValue(count).toInt(), 0);
        QVERIFY(schema::orphans(Db::working()).isEmpty());
    }

    // Two operators: one deletes a quote (or an item line) and commits while
    // the other is writing a line (a component) under it. The second commit
    // is refused and leaves nothing; on PostgreSQL also when the delete
    // commits between the second operator's insert and commit.
    void childMeetsParentDeletedMeanwhile_data()
    {
        // deleteBeforeInsert chooses whether the other operator's delete commits before the insert
        // or between the insert and the commit.
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("drop");
        QTest::addColumn<bool>("deleteBeforeInsert");
        QTest::newRow("line, quote deleted first") << "insert into TQuos (QuosACode, ItemID) values ('Q1', 0)"
                                                   << "delete from TQuo where QuoACode = 'Q1'" << true;
        QTest::newRow("component, line deleted first") << "insert into TQuos (QuosACode, ItemID) values ('Q1', %1)"
                                                       << "delete from TQuos where QuosItemID = %1" << true;
        QTest::newRow("line, quote deleted before commit") << "insert into TQuos (QuosACode, ItemID) values ('Q1', 0)"
                                                           << "delete from TQuo where QuoACode = 'Q1'" << false;
        QTest::newRow("component, line deleted before commit") << "insert into TQuos (QuosACode, ItemID) values ('Q1', %1)"
                                                               << "delete from TQuos where QuosItemID = %1" << false;
    }
    void childMeetsParentDeletedMeanwhile()
    {
        QFETCH(QString, child);
        QFETCH(QString, drop);
        QFETCH(bool, deleteBeforeInsert);
        // SQLite lets one writer in at a time: the delete cannot come
        // between another transaction's insert and commit.
        if (!deleteBeforeInsert && !qxtest::isPostgres())
            QSKIP("one writer at a time on SQLite");
        // Sets up quote Q1 with one item line, whose key fills %1 in the component rows.
        addQuote(QStringLiteral("Q1"));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('Q1', 0)"));
        const qint64 item = QueryValue(QStringLiteral("select max(QuosItemID) from TQuos")).toLongLong();
        child = child.arg(item);
        drop = drop.arg(item);
        // A second connection to the same database, standing for the other operator; its
        // statements commit on their own.
        qxtest::OtherOperator other(*m_db);
        QString told;
        // The parent is gone before this transaction starts.
        if (deleteBeforeInsert)
            Query(drop, {}, other.db());
        try {
            Transaction tx;
            Query(child);
            // The parent goes while this transaction holds its uncommitted insert, which must then
            // fail at or before the commit.
            if (!deleteBeforeInsert)
                Query(drop, {}, other.db());
            tx.commit();
        } catch (const Error &e) {
            told = e.message();
        }
        // Whatever the order, the refusal carries the parent-gone message, and no component may be
        // left.
        QVERIFY2(told.contains(QStringLiteral("所属的上级记录已不存在")), qPrintable(told));
        QVERIFY(schema::orphans(Db::working()).isEmpty());
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuos where ItemID <> 0")).toInt(), 0);
    }

    // A set made before the links were declared gets them, keeps the rows
    // already orphaned and says so once (and check says so every time); the
    // key counters go on where they were; revision numbers that two saves
    // once shared are numbered again in order and kept unique from now on.
    void upgradeAddsRelationsKeepingOrphans()
    {
        QSqlDatabase db = Db::working();
        // The two back ends need different ways to strip the links, chosen below.
        const bool pg = qxtest::isPostgres();
        // The layout of version 6: no links.
        if (!pg)
            Query(QStringLiteral("pragma foreign_keys = off"));
        // Only tables with declared references carry links to remove.
        for (const TableDef &t : SchemaRegistry::working().tables()) {
            if (t.references.isEmpty())
                continue;
            if (pg) {
                // Lists the foreign keys by name. The regclass cast uses the lower-case table name
                // because PostgreSQL folds unquoted identifiers to lower case.
                QSqlQuery q = Query(QStringLiteral("select conname from pg_constraint where contype = 'f' and conrelid = ?::regclass"),
                                    {t.name.toLower()});
                // The names are read in full before any constraint is dropped, so the listing is
                // not read while the table changes.
                QStringList names;
                while (NextRow(q))
                    names << q.value(0).toString();
                for (const QString &n : names)
                    Query(QStringLiteral("alter table %1 drop constraint %2").arg(t.name, n));
                // Link triggers are found by their fk_ prefix; internal triggers that PostgreSQL
                // keeps for its own constraints are left out.
                QSqlQuery tr = Query(QStringLiteral("select tgname, tgrelid::regclass::text from pg_trigger where tgname like 'fk_%' and not tgisinternal"));
                QList<QStringList> triggers;
                while (NextRow(tr))
                    triggers << QStringList{tr.value(0).toString(), tr.value(1).toString()};
                for (const QStringList &x : triggers)
                    Query(QStringLiteral("drop trigger %1 on %2").arg(x.at(0), x.at(1)));
            } else {
                // SQLite cannot drop a constraint, so the table is rebuilt. The regex strips each
                // clause shaped like ", foreign key (A) references T(B) on delete cascade" from
                // the create statement.
                QString create = schema::createStatements(t, Backend::Sqlite).first();
                create.replace(QRegularExpression(QStringLiteral(", foreign key \\([^)]*\\) references [^,)]*\\([^)]*\\)[a-z ]*")), QString());
                // The trailing space in both patterns keeps the rename to the exact table name, so
                // a name that merely starts the same is not matched.
                create.replace(QStringLiteral("create table %1 ").arg(t.name), QStringLiteral("create table %1_v6 ").arg(t.name));
                Query(create);
                // "select *" relies on the _v6 copy having the same columns in the same order,
                // which holds because only link clauses were removed.
                Query(QStringLiteral("insert into %1_v6 select * from %1").arg(t.name));
                Query(QStringLiteral("drop table %1").arg(t.name));
                Query(QStringLiteral("alter table %1_v6 rename to %1").arg(t.name));
                // On SQLite the link triggers are listed in sqlite_master and dropped by name
                // after the listing has been read.
                QSqlQuery tr = Query(QStringLiteral("select name from sqlite_master where type = 'trigger' and name like 'fk_%'"));
                QStringList triggers;
                while (NextRow(tr))
                    triggers << tr.value(0).toString();
                for (const QString &x : triggers)
                    Query(QStringLiteral("drop trigger %1").arg(x));
            }
        }
        if (!pg) {
            // With foreign keys back on, TQuos must report no links, which confirms the version-6
            // layout.
            Query(QStringLiteral("pragma foreign_keys = on"));
            QCOMPARE(QueryValue(QStringLiteral("select count(*) from pragma_foreign_key_list('TQuos')")).toInt(), 0);
        }
        // What such a set may hold: a line and a component left by deleted
        // parents, a contact of a client that is gone, a revision number twice.
        addQuote(QStringLiteral("Q1"));
        for (int i = 0; i < 2; ++i)
            Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('Q1', 0)"));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('GONE', 0)"));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('Q1', 999999)"));
        Query(QStringLiteral("insert into TContact (ContClientCode, ContShowAsName) values ('K-GONE', '王')"));
        // The key counter stands above the rows left.
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('Q1', 0)"));
        const qint64 counter = QueryValue(QStringLiteral("select max(QuosItemID) from TQuos")).toLongLong();
        Query(QStringLiteral("delete from TQuos where QuosItemID = ?"), {counter});
        // With the unique index gone, the same revision number can be stored twice, as in sets
        // made before it existed.
        Query(QStringLiteral("drop index ux_tquorevision_quoacode_revno"));
        for (int no : {1, 2, 2})
            Query(QStringLiteral("insert into TQuoRevision (QuoACode, RevNo, RevKind) values ('Q1', ?, '保存')"), {no});
        Query(QStringLiteral("update SysSchema set SchemaVersion = 6"));
        // Clears any notes left from before, so the notes read after the upgrade come from this
        // upgrade only.
        schema::takeUpgradeNotes();

        schema::upgrade(db);
        QCOMPARE(schema::version(db), schema::currentVersion());
        // All four rows are kept: the two Q1 lines, the GONE line and the orphan component. The
        // upgrade does not delete orphans.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuos")).toInt(), 4);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TContact")).toInt(), 1);
        const QStringList notes = schema::takeUpgradeNotes();
        const QString said = notes.join(QLatin1Char('\n'));
        // One note for the line whose quote is gone and one for the component whose line is gone,
        // each counting one row.
        QVERIFY2(said.contains(QStringLiteral("孤立记录：表 TQuos（报价与合同明细）中有 1 条记录，其上级记录在表 TQuo（")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("中有 1 条记录，其上级记录在表 TQuos（报价与合同明细）中已不存在")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("孤立记录：表 TContact")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Q1 的修订记录编号有重复")), qPrintable(said));
        // Notes are handed over once; a second take is empty.
        QVERIFY(schema::takeUpgradeNotes().isEmpty()); // told once
        // Unlike the notes, the check reports the orphans every time it runs.
        const QStringList problems = accountset::check(m_db->params()).problems;
        QVERIFY2(problems.join(QLatin1Char('\n')).contains(QStringLiteral("孤立记录：表 TQuos")), qPrintable(problems.join(QLatin1Char('\n'))));

        // Ordered by RevID, the numbers 1, 2, 2 become 1, 2, 3.
        QSqlQuery revs = Query(QStringLiteral("select RevNo from TQuoRevision where QuoACode = 'Q1' order by RevID"));
        QList<int> nos;
        while (NextRow(revs))
            nos << revs.value(0).toInt();
        QCOMPARE(nos, (QList<int>{1, 2, 3}));
        // The uniqueness of revision numbers holds again, so a second 3 for Q1 is refused.
        QVERIFY_THROWS_EXCEPTION(Error, Query(QStringLiteral("insert into TQuoRevision (QuoACode, RevNo) values ('Q1', 3)")));

        // From now on new writes are checked, and keys go on above the old ones.
        QString told;
        // After the upgrade a line under a missing quote is refused, like any new write.
        try {
            Transaction tx;
            Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('GONE2', 0)"));
            tx.commit();
        } catch (const Error &e) {
            told = e.message();
        }
        QVERIFY2(told.contains(QStringLiteral("所属的上级记录已不存在")), qPrintable(told));
        // A component under a line that does not exist is refused at once, outside any
        // transaction.
        QVERIFY_THROWS_EXCEPTION(Error, Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('Q1', 999997)")));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID) values ('Q1', 0)"));
        // The new key lands above the counter recorded before the upgrade; it does not reuse freed
        // keys.
        QVERIFY(QueryValue(QStringLiteral("select max(QuosItemID) from TQuos")).toLongLong() > counter);
        // The orphans stay until someone deals with them; the rest cascades.
        Query(QStringLiteral("delete from TQuo where QuoACode = 'Q1'"));
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuos")).toInt(), 1); // 'GONE' only
    }

    void newerDatabaseIsRefusedUntouched()
    {
        // A version one above the current one stands for a set written by a newer program.
        Query(QStringLiteral("update SysSchema set SchemaVersion = ?"), {schema::currentVersion() + 1});
        // The open connection is closed first, so accountset::open must open the set itself and
        // meet the newer version.
        Db::close();
        try {
            accountset::open(m_db->params());
            QFAIL("a newer database must be refused");
        } catch (const Error &e) {
            // The refusal message must mention that the set is newer.
            QVERIFY(e.message().contains(QStringLiteral("新")));
        }
        // After the refusal no working database may be left open.
        QVERIFY(!Db::isOpen());
        // A separately named connection reads the stored version and shows that open changed
        // nothing.
        QSqlDatabase d = Db::open(m_db->params(), QStringLiteral("peek"));
        QCOMPARE(schema::version(d), schema::currentVersion() + 1);
        // The handle is dropped before its named connection is closed, so the connection is no
        // longer in use when Qt removes it.
        d = QSqlDatabase();
        Db::close(QStringLiteral("peek"));
    }

    void statementHelpers()
    {
        // The values are bound as parameters, so the quote, ampersand and hash in the name reach
        // the table unchanged.
        Query(QStringLiteral("insert into TClient (ClientCode, ClientName, ClientFlag) values (?,?,?)"),
              {QStringLiteral("C1"), QStringLiteral("O'Brien & 张三 #1"), QStringLiteral("客户")});
        // RecordExists matches the whole value; a prefix of the name is not found.
        QVERIFY(RecordExists(QStringLiteral("TClient"), QStringLiteral("ClientName"), QStringLiteral("O'Brien & 张三 #1")));
        QVERIFY(!RecordExists(QStringLiteral("TClient"), QStringLiteral("ClientName"), QStringLiteral("O'Brien")));
        // An unknown table, a column text holding an expression, and an unknown column each raise
        // an Error rather than running.
        QVERIFY_THROWS_EXCEPTION(Error, RecordExists(QStringLiteral("TNoSuch"), QStringLiteral("A"), 1));
        QVERIFY_THROWS_EXCEPTION(Error, RecordExists(QStringLiteral("TClient"), QStringLiteral("ClientName=1 or 1"), 1));
        QVERIFY_THROWS_EXCEPTION(Error, RecordExists(QStringLiteral("TClient"), QStringLiteral("NoColumn"), 1));

        // A constraint violation: false, and nothing else changes.
        addQuote(QStringLiteral("BJ-1"));
        // ExecSql reports a duplicate key or text that is not SQL as false instead of throwing,
        // and the table is left as it was.
        QVERIFY(!ExecSql(QStringLiteral("insert into TQuo (QuoACode) values (?)"), {QStringLiteral("BJ-1")}));
        QVERIFY(!ExecSql(QStringLiteral("this is not sql")));
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo")).toInt(), 1);
        QVERIFY(ExecSql(QStringLiteral("update TQuo set QuoACode = ? where QuoACode = ?"), {QStringLiteral("BJ-2"), QStringLiteral("BJ-1")}));

        // A transaction that fails half way writes nothing.
        try {
            Transaction tx;
            addQuote(QStringLiteral("BJ-3"));
            addQuote(QStringLiteral("BJ-2"));
            tx.commit();
        } catch (const Error &) {
        }
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo")).toInt(), 1);

        // A nested transaction is part of the outer one: undone with it, and
        // its own failure leaves the outer one usable.
        try {
            // N1 and N2 are written in the outer transaction, N2 through an inner transaction that
            // commits into it.
            Transaction outer;
            addQuote(QStringLiteral("BJ-N1"));
            {
                Transaction inner;
                addQuote(QStringLiteral("BJ-N2"));
                inner.commit();
            }
            try {
                Transaction inner;
                addQuote(QStringLiteral("BJ-N3"));
                // The second inner transaction duplicates N1. It fails and takes its own N3 with
                // it, while the outer one stays usable.
                addQuote(QStringLiteral("BJ-N1"));
                inner.commit();
            } catch (const Error &) {
            }
            addQuote(QStringLiteral("BJ-N4"));
            // N1, N2 and N4 are present at this point; N3 is gone with its failed inner
            // transaction.
            QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo where QuoACode like 'BJ-N%'")).toInt(), 3);
            // Throwing out of the outer transaction's scope without commit undoes everything, N2
            // included, even though its inner transaction committed.
            throw Error(QStringLiteral("undo all"));
        } catch (const Error &) {
        }
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo where QuoACode like 'BJ-N%'")).toInt(), 0);

        // Dates and yes/no read back as they were written.
        const QDate d(2026, 2, 28);
        const QDateTime dt(QDate(2026, 3, 1), QTime(13, 45, 10));
        // InsertRow returns the new row's key, used below to read the row back.
        const qint64 id = InsertRow(QStringLiteral("SysLog"), {{QStringLiteral("LogDate"), dt}, {QStringLiteral("LogACode"), QStringLiteral("X")}});
        QVERIFY(id > 0);
        // The stored date-time comes back equal to the second, through toDateTime.
        QCOMPARE(toDateTime(QueryValue(QStringLiteral("select LogDate from SysLog where LogID = ?"), {id})), dt);
        // Writes a plain date into a config row and reads it back as a date.
        QVERIFY(ExecSql(QStringLiteral("update SysConfig set ConfigDate = ? where ConfigCode = 'G01QP004'"), {d}));
        QCOMPARE(GetConfigDate(QStringLiteral("G01QP004")), d);
    }

    void config()
    {
        // A code with no row gives empty text, zero, 0.0 and false rather than an error.
        QCOMPARE(GetConfigText(QStringLiteral("NOPE")), QString());
        QCOMPARE(GetConfigInt(QStringLiteral("NOPE")), 0);
        QCOMPARE(GetConfigFloat(QStringLiteral("NOPE")), 0.0);
        QCOMPARE(GetConfigValue(QStringLiteral("NOPE")), false);
        // Setting a missing code reports success but creates no row, so the read after it is still
        // empty.
        QVERIFY(SetConfigText(QStringLiteral("NOPE"), QStringLiteral("x"))); // missing row: no change, success
        QCOMPARE(GetConfigText(QStringLiteral("NOPE")), QString());

        // Text with a quote and Chinese characters comes back unchanged.
        QVERIFY(SetConfigText(QStringLiteral("S02Hl003"), QStringLiteral("it's 好")));
        QCOMPARE(GetConfigText(QStringLiteral("S02Hl003")), QStringLiteral("it's 好"));
        QVERIFY(SetConfigInt(QStringLiteral("G01QP004"), 7));
        QCOMPARE(GetConfigInt(QStringLiteral("G01QP004")), 7);
        QVERIFY(SetConfigFloat(QStringLiteral("S01QP004"), 6.5));
        QCOMPARE(GetConfigFloat(QStringLiteral("S01QP004")), 6.5);
        // Toggles the flag both ways to show that false is stored as well as true.
        for (bool v : {true, false, true}) {
            QVERIFY(SetConfigValue(QStringLiteral("S01QP003"), v));
            QCOMPARE(GetConfigValue(QStringLiteral("S01QP003")), v);
        }
        // Two rows with one code: setters update both.
        Query(QStringLiteral("insert into SysConfig (ConfigCode, ConfigInt) values ('DUP01', 1)"));
        Query(QStringLiteral("insert into SysConfig (ConfigCode, ConfigInt) values ('DUP01', 2)"));
        QVERIFY(SetConfigInt(QStringLiteral("DUP01"), 9));
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from SysConfig where ConfigCode = 'DUP01' and ConfigInt = 9")).toInt(), 2);

        QString msg;
        // A length below 5 is raised to 5, and the message says so.
        QCOMPARE(ClampGoodsCodeLength(3, &msg), 5);
        QCOMPARE(msg, QStringLiteral("商品编号的长度不能低于5，系统将自动设置长度为5。"));
        // A length of 5 or more comes back unchanged, and no message is needed.
        QCOMPARE(ClampGoodsCodeLength(8), 8);

        // The access code is a setting kept as a hash.
        QVERIFY(CheckAccessCode(QStringLiteral("quovix")));
        QVERIFY(!CheckAccessCode(QStringLiteral("quovi")));
        QVERIFY(!CheckAccessCode(QString()));
        QVERIFY(!GetConfigText(QStringLiteral("S01QP901")).contains(QLatin1String("quovix")));
        // After a new code is set, only that code passes and the delivered one no longer does.
        QVERIFY(SetAccessCode(QStringLiteral("abcdef")));
        QVERIFY(CheckAccessCode(QStringLiteral("abcdef")));
        QVERIFY(!CheckAccessCode(QStringLiteral("quovix")));
        // With the setting emptied, even an empty code is refused; emptiness does not match
        // emptiness here.
        QVERIFY(SetConfigText(QStringLiteral("S01QP901"), QString()));
        QVERIFY(!CheckAccessCode(QString()));

        // Tips come back in the order they were inserted; an unknown type gives an empty list.
        Query(QStringLiteral("insert into DicTips (TipsType, TipsMsg) values ('TT', '一'), ('TT', '二')"));
        QCOMPARE(GetTips(QStringLiteral("TT")), QStringList({QStringLiteral("一"), QStringLiteral("二")}));
        QVERIFY(GetTips(QStringLiteral("none")).isEmpty());
    }

    void authority()
    {
        // The session fields are set directly to stand for a logged-in operator whose role code is
        // R900.
        SessionState &s = session();
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorRole, OperatorDept, OperatorEnabled) "
                             "values ('9001', '小王', '操作员', '销售', '销售部', ?)"),
              {true});
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) values ('R900', '销售', '角色', ?)"),
              {true});
        s.CurrentOperatorCode = QStringLiteral("9001");
        s.CurrentOperatorName = QStringLiteral("小王");
        s.CurrentOperatorDept = QStringLiteral("销售部");
        s.CurrentRoleCode = QStringLiteral("R900");

        // Nothing granted: refused, message once, no log.
        QVERIFY(LacksAuthority(QStringLiteral("Y01Y01A1B01"), true));
        QCOMPARE(m_refusals, QStringList{QStringLiteral("您没有该操作权限，请联系管理员！")});
        QCOMPARE(logRows(), 0);
        // Silent refusal: no message.
        QVERIFY(LacksAuthority(QStringLiteral("Y01Y01A1B01"), false));
        QCOMPARE(m_refusals.size(), 1);

        // Granted to the role only: granted; the log names the operator.
        grant(QStringLiteral("R900"), QStringLiteral("Y01Y01A1B01"));
        QVERIFY(!LacksAuthority(QStringLiteral("Y01Y01A1B01"), false));
        QCOMPARE(logRows(), 0);
        QVERIFY(!LacksAuthority(QStringLiteral("Y01Y01A1B01"), true));
        QCOMPARE(logRows(), 1);
        QSqlQuery q = Query(QStringLiteral("select LogOCode, LogOName, LogODept, LogACode, LogDate from SysLog"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("9001"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("小王"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("销售部"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("Y01Y01A1B01"));
        // The log date must be within a minute of the current time.
        QVERIFY(qAbs(toDateTime(q.value(4)).secsTo(QDateTime::currentDateTime())) < 60);

        // Partly granted counts; not granted (1) does not; empty name never.
        grant(QStringLiteral("9001"), QStringLiteral("CODE3"), 3);
        grant(QStringLiteral("9001"), QStringLiteral("CODE1"), 1);
        grant(QStringLiteral("9001"), QStringLiteral("CODEE"), 2, QString());
        grant(QStringLiteral("other"), QStringLiteral("CODEO"), 2);
        QVERIFY(!LacksAuthority(QStringLiteral("CODE3"), false));
        QVERIFY(LacksAuthority(QStringLiteral("CODE1"), false));
        QVERIFY(LacksAuthority(QStringLiteral("CODEE"), false));
        QVERIFY(LacksAuthority(QStringLiteral("CODEO"), false));
        // Grants are read on every check: a change takes effect at once.
        Query(QStringLiteral("update DicAuthoritys set Authoritied = 1 where AuthorityCode = 'CODE3'"));
        QVERIFY(LacksAuthority(QStringLiteral("CODE3"), false));
    }

    void adminGrants()
    {
        // The delivered administrator, whose grants come with the set.
        session().CurrentOperatorCode = QStringLiteral("0001");
        session().CurrentOperatorName = QStringLiteral("Admin");
        QVERIFY(!LacksAuthority(QStringLiteral("Y01Y01A1"), false));
        QVERIFY(!LacksAuthority(QStringLiteral("Y01Y01A1B01"), false));
        // Restricting codes are not held by the delivered Admin.
        for (const char *c : {"S03B02B08", "S03B03B08", "Y01Y01A6A", "Y01Y01A6H"})
            QVERIFY2(LacksAuthority(QLatin1String(c), false), c);
    }

    // MakeBillNoById loads rule 90 into the record and fills BillTableName from it. The serial is
    // one above the highest stored serial with the same prefix, whatever date the stored number
    // carries.
    void numberingRules()
    {
        TvnRecNo rec;
        rec.BillDate = QDateTime(QDate(2026, 12, 16), QTime(9, 0));
        setRule(90, QStringLiteral("TQuo"), QStringLiteral("QuoACode"), QStringLiteral("BJ"), QString(), 2, 4);
        QCOMPARE(MakeBillNoById(rec, 90), QStringLiteral("BJ-20261216-0001"));
        QCOMPARE(rec.BillTableName, QStringLiteral("TQuo"));
        // The highest serial among these is 12, so the next is 13; "odd-number-x" does not take
        // part in the serial.
        addQuote(QStringLiteral("BJ-20261201-0007"));
        addQuote(QStringLiteral("BJ-20261202-0012"));
        addQuote(QStringLiteral("odd-number-x"));
        QCOMPARE(MakeBillNoById(rec, 90), QStringLiteral("BJ-20261216-0013"));
        // A new date does not restart the serial: it continues at 13 under the new date.
        rec.BillDate = QDateTime(QDate(2027, 1, 2), QTime(9, 0));
        QCOMPARE(MakeBillNoById(rec, 90), QStringLiteral("BJ-20270102-0013"));

        // The second prefix filters the serial sequence.
        setRule(91, QStringLiteral("TQuo"), QStringLiteral("QuoACode"), QStringLiteral("HT"), QStringLiteral("A"), 0, 3);
        QCOMPARE(MakeBillNoById(rec, 91), QStringLiteral("HT-A-001"));
        addQuote(QStringLiteral("HT-A-099"));
        QCOMPARE(MakeBillNoById(rec, 91), QStringLiteral("HT-A-100"));
        addQuote(QStringLiteral("HT-A-999"));
        QCOMPARE(MakeBillNoById(rec, 91), QStringLiteral("HT-A-1000"));

        // Unknown rule: a clear error, no number.
        QVERIFY_THROWS_EXCEPTION(Error, MakeBillNoById(rec, 4242));
        // A rule naming a table that does not exist.
        setRule(92, QStringLiteral("TNoSuch"), QStringLiteral("X"), QStringLiteral("N"), QString(), 0, 3);
        QVERIFY_THROWS_EXCEPTION(Error, MakeBillNoById(rec, 92));
        setRule(93, QStringLiteral("TQuo; delete from TQuo"), QStringLiteral("X"), QStringLiteral("N"), QString(), 0, 3);
        QVERIFY_THROWS_EXCEPTION(Error, MakeBillNoById(rec, 93));
        QVERIFY(QueryValue(QStringLiteral("select count(*) from TQuo")).toInt() > 0);
    }

    void numberingByTable()
    {
        // Removes the delivered TSend rules, so the lookup by table finds only rule 95.
        Query(QStringLiteral("delete from DicBill where BillTableName = 'TSend'"));
        setRule(95, QStringLiteral("TSend"), QStringLiteral("SendCode"), QStringLiteral("JS"), QString(), 0, 4);
        TvnRecNo rec;
        rec.BillDate = QDateTime::currentDateTime();
        QCOMPARE(MakeBillNo(rec, QStringLiteral("TSend")), QStringLiteral("JS-0001"));
        // Without a second prefix every stored number counts, whatever its prefix, so OTHER-0040
        // lifts the serial to 41.
        Query(QStringLiteral("insert into TSend (SendCode) values ('OTHER-0040')"));
        QCOMPARE(MakeBillNo(rec, QStringLiteral("TSend")), QStringLiteral("JS-0041"));
        // A stored number whose last group is not a whole number stops it.
        Query(QStringLiteral("insert into TSend (SendCode) values ('JS-补01')"));
        try {
            MakeBillNo(rec, QStringLiteral("TSend"));
            QFAIL("expected an error");
        } catch (const Error &e) {
            QVERIFY(e.message().contains(QStringLiteral("JS-补01")));
        }
        // A table with no rule raises an Error instead of giving a number.
        QVERIFY_THROWS_EXCEPTION(Error, MakeBillNo(rec, QStringLiteral("TNoRule")));
    }

    // Fills TQuo with random numbers of many shapes and checks that the fast and the
    // straightforward HighestSerial agree for each filter.
    void highestSerialFastEqualsNaive()
    {
        auto *rng = QRandomGenerator::global();
        QStringList shapes{QStringLiteral("BJ-%1"), QStringLiteral("BJ-20240101-%1"), QStringLiteral("HT-A-%1"),
                           QStringLiteral("X%1"), QStringLiteral("BJ-%1a"), QStringLiteral("BJ-+%1"), QStringLiteral("BJ--%1"),
                           QStringLiteral("Q-%1-"), QStringLiteral("bj-%1")};
        Transaction tx;
        for (int i = 0; i < 400; ++i) {
            // The serial is zero-padded to a random width of 1 to 7 digits. rightJustified does
            // not cut, so longer serials stay whole.
            const QString n = shapes.at(rng->bounded(shapes.size())).arg(QString::number(rng->bounded(100000)).rightJustified(rng->bounded(1, 8), QLatin1Char('0')));
            // A random number can repeat; that insert then fails and ExecSql returns false, which
            // is ignored here.
            ExecSql(QStringLiteral("insert into TQuo (QuoACode) values (?)"), {n});
        }
        // A 21-digit serial, longer than any qint64 can hold; both versions must handle it the
        // same way.
        ExecSql(QStringLiteral("insert into TQuo (QuoACode) values (?)"), {QStringLiteral("BJ-123456789012345678901")});
        tx.commit();
        // The filters cover none, a first prefix, a second prefix, a date part and text that
        // matches nothing.
        for (const QString &filter : {QString(), QStringLiteral("BJ"), QStringLiteral("A"), QStringLiteral("2024"), QStringLiteral("nothing")})
            QCOMPARE(HighestSerial(QStringLiteral("TQuo"), QStringLiteral("QuoACode"), filter, true),
                     HighestSerial(QStringLiteral("TQuo"), QStringLiteral("QuoACode"), filter, false));
    }

    void goodsCodes()
    {
        auto addGoods = [](const QString &code) {
            Query(QStringLiteral("insert into TGoods (GoodsCode, GoodsName) values (?, 'g')"), {code});
        };
        // The category code followed by a serial padded to the width setting, here 5: "0102" gives
        // "010200001".
        QCOMPARE(NextGoodsCode(QStringLiteral("0102"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010200001"));
        addGoods(QStringLiteral("010200041"));
        // The next code follows the serial of the row added last, 7, not the highest, 41.
        addGoods(QStringLiteral("010200007")); // added last: the serial follows it
        QCOMPARE(NextGoodsCode(QStringLiteral("0102"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010200008"));
        // This code is one character longer than category plus width, so it is outside the pattern
        // and ignored.
        addGoods(QStringLiteral("010200041x")); // other length: not in the category pattern
        QCOMPARE(NextGoodsCode(QStringLiteral("0102"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010200008"));
        // Added last, with a serial part that is not a number, it counts as 0, so the next serial
        // is 1.
        addGoods(QStringLiteral("0102000ab")); // not a number: counts 0
        QCOMPARE(NextGoodsCode(QStringLiteral("0102"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("010200001"));

        // Width 0 gives an unpadded serial, "03051". A negative width falls back to five digits.
        SetConfigInt(QStringLiteral("G01QP004"), 0);
        QCOMPARE(NextGoodsCode(QStringLiteral("0305"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("03051"));
        SetConfigInt(QStringLiteral("G01QP004"), -3);
        QCOMPARE(NextGoodsCode(QStringLiteral("0305"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("030500001"));
        SetConfigInt(QStringLiteral("G01QP004"), 3);
        // With width 3, a letter category gives "AB001", and an empty category leaves the padded
        // serial alone.
        QCOMPARE(NextGoodsCode(QStringLiteral("AB"), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("AB001"));
        QCOMPARE(NextGoodsCode(QString(), QStringLiteral("TGoods"), QStringLiteral("GoodsCode")), QStringLiteral("001"));
        // An unknown column raises an Error.
        QVERIFY_THROWS_EXCEPTION(Error, NextGoodsCode(QStringLiteral("01"), QStringLiteral("TGoods"), QStringLiteral("Nope")));
    }

    void pickListsAndOperators()
    {
        Query(QStringLiteral("insert into DicOther (OtherType, OtherName) values ('测试表', '乙'), ('测试表', '甲'), ('测试表', '乙')"));
        // The list starts with an empty entry and keeps duplicates in insertion order; an unknown
        // type gives just the empty entry.
        QCOMPARE(PickListItems(QStringLiteral("测试表")), QStringList({QString(), QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("乙")}));
        QCOMPARE(PickListItems(QStringLiteral("空表")), QStringList{QString()});

        // A disabled operator must not be offered.
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) values ('0100', '停用者', '操作员', ?)"), {false});
        const QStringList ops = OperatorItems();
        // The operator list starts with an empty entry, holds Admin, leaves out disabled operators
        // and holds no role.
        QCOMPARE(ops.first(), QString());
        QVERIFY(ops.contains(QStringLiteral("Admin")));
        QVERIFY(!ops.contains(QStringLiteral("停用者")));
        for (const QString &o : ops)
            QVERIFY(QueryValue(QStringLiteral("select count(*) from DicOperator where OperatorName = ? and OperatorType = '角色'"), {o}).toInt() == 0 || o.isEmpty());

        // Distinct values list each value once, even when several rows share it.
        QStringList d = DistinctValues(QStringLiteral("DicOther"), QStringLiteral("OtherType"));
        QVERIFY(d.contains(QStringLiteral("测试表")));
        QCOMPARE(d.count(QStringLiteral("测试表")), 1);
        // A column text holding further SQL is refused with an Error.
        QVERIFY_THROWS_EXCEPTION(Error, DistinctValues(QStringLiteral("DicOther"), QStringLiteral("OtherType from DicOther; --")));
    }

    void findClients()
    {
        // Each client is stored with a name, a flag (client or supplier) and a salesman name.
        auto add = [](const QString &name, const QString &flag, const QString &salesman) {
            Query(QStringLiteral("insert into TClient (ClientName, ClientFlag, ClientSalesman) values (?,?,?)"), {name, flag, salesman});
        };
        add(QStringLiteral("上海明光电器"), QStringLiteral("客户"), QStringLiteral("小王"));
        add(QStringLiteral("上海宏达"), QStringLiteral("客户"), QStringLiteral("小李"));
        add(QStringLiteral("上海钢材"), QStringLiteral("供应商"), QStringLiteral("小李"));
        add(QStringLiteral("O'Neil 50%"), QStringLiteral("客户"), QStringLiteral("小王"));
        // The current operator's name is what the client restriction compares with ClientSalesman.
        session().CurrentOperatorName = QStringLiteral("小王");
        session().CurrentOperatorCode = QStringLiteral("9001");

        auto sorted = [](QStringList l) { l.sort(); return l; };
        // A name is found by any part of it, and a quote in the search text needs no escaping.
        QCOMPARE(FindClientNames(QStringLiteral("明光")), QStringList{QStringLiteral("上海明光电器")});
        QCOMPARE(FindClientNames(QStringLiteral("上海")).size(), 3);
        QVERIFY(FindClientNames(QStringLiteral("北京")).isEmpty());
        QCOMPARE(FindClientNames(QStringLiteral("O'Neil")), QStringList{QStringLiteral("O'Neil 50%")});
        // Wildcards typed are text to find.
        QCOMPARE(FindClientNames(QStringLiteral("50%")), QStringList{QStringLiteral("O'Neil 50%")});
        QVERIFY(FindClientNames(QStringLiteral("%")).size() == 1);
        QVERIFY(FindClientNames(QStringLiteral("_")).isEmpty());
        // Holding the client restriction: only own clients; suppliers all.
        grant(QStringLiteral("9001"), QStringLiteral("S03B02B08"));
        QCOMPARE(sorted(FindClientNames(QStringLiteral("上海"))), sorted({QStringLiteral("上海明光电器"), QStringLiteral("上海钢材")}));
        // With S03B03B08 held as well, suppliers are limited the same way, so only the operator's
        // own client is left.
        grant(QStringLiteral("9001"), QStringLiteral("S03B03B08"));
        QCOMPARE(FindClientNames(QStringLiteral("上海")), QStringList{QStringLiteral("上海明光电器")});
        // These checks run silently and write no log rows.
        QCOMPARE(logRows(), 0); // silent checks
    }
};

// ====================================================================
class AccountSetTests : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // PostgreSQL databases a test made on the server; cleanup drops them.
    QList<ConnectionParams> m_created;

private slots:
    void init()
    {
        // A fresh temporary folder is the data folder for each test, and the session starts empty.
        m_dir = std::make_unique<QTemporaryDir>();
        DataFolder::setPath(m_dir->path());
        session() = SessionState();
    }
    void cleanup()
    {
        // Both connections are closed before the server databases are dropped and the folder is
        // removed.
        Db::close();
        DataFolder::closeListDb();
        for (const ConnectionParams &p : m_created)
            qxtest::dropDatabase(p);
        m_created.clear();
        DataFolder::setPath(QString());
        m_dir.reset();
    }

    void firstStart()
    {
        // The first start makes the three subfolders and one SQLite account set coded 001, whose
        // file exists.
        DataFolder::ensure();
        for (const char *d : {"Database", "Images", "Backup"})
            QVERIFY(QFileInfo(m_dir->filePath(QLatin1String(d))).isDir());
        const QList<LinkRow> all = links::all();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().LinksCode, QStringLiteral("001"));
        QCOMPARE(all.first().dbMode(), 1);
        QVERIFY(QFileInfo::exists(all.first().connection().file));
        // The application title and a selected skin come with the new data folder.
        QVERIFY(apps::read().appTitle().startsWith(QLatin1String("Quovix(")));
        QVERIFY(!skins::GetSelectedSkin().isEmpty());
        // Running it again changes nothing.
        DataFolder::ensure();
        QCOMPARE(links::all().size(), 1);
    }

    // The account set logins are tried on: 001, or on PostgreSQL a set 002
    // on the test server.
    QString loginSet()
    {
        // Set 001 is made here on both back ends; on PostgreSQL a set 002 on the test server is
        // added.
        DataFolder::ensure();
        if (qxtest::isPostgres()) {
            // The same rules on a PostgreSQL account set.
            LinkRow row;
            row.LinksCode = QStringLiteral("002");
            row.LinksName = QStringLiteral("服务器账套");
            row.LinksMode = QLatin1String(kLinksModePostgres);
            // A new database on the test server. Its password goes to links::save apart from the
            // row; the database is remembered for cleanup.
            const ConnectionParams p = qxtest::newDatabaseParams(m_dir->path());
            row.LinksServer = p.server();
            row.LinksDB = p.database;
            row.LinksUser = p.user;
            links::save(row, p.password);
            accountset::create(links::find(QStringLiteral("002"))->connection());
            m_created << p;
        }
        return qxtest::isPostgres() ? QStringLiteral("002") : QStringLiteral("001");
    }

    void loginRules()
    {
        const QString code = loginSet();

        // An empty user name is refused before any password check.
        LoginResult r = Login(code, QString(), QString());
        QCOMPARE(r.status, LoginStatus::EmptyUser);
        QCOMPARE(r.message, QStringLiteral("请选择登录用户！"));

        // Wrong password: the same message, LastUser written anyway.
        r = Login(code, QStringLiteral("Admin"), QStringLiteral("wrong"));
        QCOMPARE(r.status, LoginStatus::WrongPassword);
        QCOMPARE(r.message, QStringLiteral("用户密码错误，请重新输入！"));
        QCOMPARE(apps::read().LastUser, QStringLiteral("Admin"));
        QVERIFY(Db::isOpen());
        // An unknown name gets the same message as a wrong password.
        r = Login(code, QStringLiteral("Nobody"), QString());
        QCOMPARE(r.message, QStringLiteral("用户密码错误，请重新输入！"));
        QCOMPARE(apps::read().LastUser, QStringLiteral("Nobody"));

        const QDateTime loginDate(QDate(2026, 12, 20), QTime(8, 0));
        // The business date of the session is the date given at login, not the current time.
        r = Login(code, QStringLiteral("Admin"), QString(), loginDate);
        QCOMPARE(r.status, LoginStatus::Ok);
        QCOMPARE(session().CurrentOperatorName, QStringLiteral("Admin"));
        QCOMPARE(session().CurrentOperatorCode, QStringLiteral("0001"));
        QCOMPARE(session().BusinessDate, loginDate);
        QCOMPARE(session().DbMode, qxtest::isPostgres() ? 2 : 1);
        // The shown database path must not contain the word "password".
        QVERIFY(!session().DatabasePathText.isEmpty());
        QVERIFY(!session().DatabasePathText.contains(QStringLiteral("password")));

        // An operator with a password and a role; a disabled one; a role.
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorRole, OperatorDept, OperatorPassWord, OperatorEnabled) "
                             "values ('0200', '张''三', '操作员', '业务员', '销售部', ?, ?)"),
              {HashPassword(QStringLiteral("p@ss'w")), true});
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorPassWord, OperatorEnabled) values ('0201', '停用', '操作员', '', ?)"), {false});
        // The role code in the session is the code of the role named in OperatorRole.
        QCOMPARE(Login(code, QStringLiteral("张'三"), QStringLiteral("p@ss'w")).status, LoginStatus::Ok);
        QCOMPARE(session().CurrentOperatorDept, QStringLiteral("销售部"));
        QCOMPARE(session().CurrentRoleCode,
                 QueryValue(QStringLiteral("select OperatorCode from DicOperator where OperatorName = '业务员'")).toString());
        QVERIFY(!session().CurrentRoleCode.isEmpty());
        // A wrong password, a disabled operator and a role name all give WrongPassword.
        QCOMPARE(Login(code, QStringLiteral("张'三"), QString()).status, LoginStatus::WrongPassword);
        QCOMPARE(Login(code, QStringLiteral("停用"), QString()).status, LoginStatus::WrongPassword);
        QCOMPARE(Login(code, QStringLiteral("业务员"), QString()).status, LoginStatus::WrongPassword);
        // Wrong passwords are logged, and the right one after them; a plain
        // login is not.
        QStringList logged;
        // The log reads in order: failures with the operator code when the name is a usable
        // operator and empty otherwise (disabled operator and role included); the Admin login
        // after a failure logged as LOGIN; the plain logins not logged.
        QSqlQuery q = Query(QStringLiteral("select LogOName, LogACode, LogOCode from SysLog order by LogID"));
        while (NextRow(q))
            logged << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
        QCOMPARE(logged, (QStringList{QStringLiteral("Admin LOGIN-FAIL 0001"), QStringLiteral("Nobody LOGIN-FAIL "),
                                      QStringLiteral("Admin LOGIN 0001"), QStringLiteral("张'三 LOGIN-FAIL 0200"),
                                      QStringLiteral("停用 LOGIN-FAIL "), QStringLiteral("业务员 LOGIN-FAIL ")}));
    }

    // A guesser waits longer after each wrong password beyond five, up to
    // 30 s; a try during the wait is refused even with the right password;
    // another name is not affected; the right password after the wait
    // starts the count again.
    void loginThrottling()
    {
        const QString code = loginSet();
        QCOMPARE(Login(code, QStringLiteral("Admin"), QString()).status, LoginStatus::Ok);
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorPassWord, OperatorEnabled) "
                             "values ('0300', '李四', '操作员', ?, ?)"),
              {HashPassword(QStringLiteral("right")), true});
        const QDateTime start(QDate(2026, 12, 14), QTime(9, 0));
        double at = 0;
        // The clock reads the captured "at" on every call, so each step sets the time by assigning
        // to it.
        SetLoginClock([&] { return start.addMSecs(qint64(at * 1000)); });
        // Puts the real clock back however the test leaves, failed checks included.
        auto guard = qScopeGuard([] { SetLoginClock({}); });

        struct Step {
            double at;
            const char *user;
            const char *password;
            LoginStatus status;
            int wait;
        };
        const LoginStatus W = LoginStatus::WrongPassword, T = LoginStatus::TooManyTries, O = LoginStatus::Ok;
        // After the fifth failure the wait doubles: 1, 2, 4, 8, 16, then stays at 30. At 15 s a 16
        // s wait runs to 31 s, so a try at 20 s waits 11 more. At 31 and at 61 failures set 30 s
        // waits, so a try at 62 s is refused with 29 s left, and the right password at 91 s
        // passes.
        const Step steps[] = {
            {0, "李四", "x", W, 0}, {0, "李四", "x", W, 0}, {0, "李四", "x", W, 0}, {0, "李四", "x", W, 0},
            {0, "李四", "x", W, 1},       // the fifth: the next try waits 1 s
            {0.5, "李四", "right", T, 1}, // refused unchecked
            {0.5, "Admin", "", O, 0},     // another name logs in at once
            {1, "李四", "x", W, 2},       {3, "李四", "x", W, 4},   {7, "李四", "x", W, 8}, {15, "李四", "x", W, 16},
            {20, "李四", "x", T, 11},     {31, "李四", "x", W, 30}, {61, "李四", "x", W, 30},
            {62, "李四", "right", T, 29}, {91, "李四", "right", O, 0},
            {91, "李四", "x", W, 0},      // counted from the start again
        };
        int n = 0;
        for (const Step &st : steps) {
            ++n;
            at = st.at;
            // The names and passwords are UTF-8 literals, read with fromUtf8.
            const LoginResult r = Login(code, QString::fromUtf8(st.user), QString::fromUtf8(st.password));
            QVERIFY2(r.status == st.status, qPrintable(QStringLiteral("step %1: %2").arg(n).arg(r.message)));
            QVERIFY2(r.waitSeconds == st.wait, qPrintable(QStringLiteral("step %1: wait %2").arg(n).arg(r.waitSeconds)));
            if (st.status == T)
                QCOMPARE(r.message, QStringLiteral("密码错误次数过多，请 %1 秒后再试。").arg(st.wait));
        }
        const int fails = QueryValue(QStringLiteral("select count(*) from SysLog where LogOName = ? and LogACode = ?"),
                                     {QStringLiteral("李四"), QStringLiteral("LOGIN-FAIL")})
                              .toInt();
        // Twelve wrong-password steps were tried; the refused tries in between are not logged as
        // failures.
        QCOMPARE(fails, 12); // refused tries are not counted

        // A failure another machine logged with its clock an hour ahead
        // holds the name for the longest wait, not an hour.
        for (int i = 0; i < 10; ++i)
            Query(QStringLiteral("insert into SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) values (?, '', ?, '', ?)"),
                  {start.addSecs(3600), QStringLiteral("王五"), QStringLiteral("LOGIN-FAIL")});
        at = 100;
        QCOMPARE(Login(code, QStringLiteral("王五"), QString()).waitSeconds, 30);
    }

    void unknownModeKeepsDbMode()
    {
        // A mode the login does not know leaves DbMode as it was before the login, here 0.
        DataFolder::ensure();
        LinkRow row = *links::find(QStringLiteral("001"));
        row.LinksMode = QStringLiteral("Microsoft Access");
        links::save(row);
        session().DbMode = 0;
        QCOMPARE(Login(QStringLiteral("001"), QStringLiteral("Admin"), QString()).status, LoginStatus::Ok);
        QCOMPARE(session().DbMode, 0);
    }

    void badWorkingDatabases()
    {
        DataFolder::ensure();
        LinkRow row;
        row.LinksCode = QStringLiteral("009");
        row.LinksMode = QLatin1String(kLinksModeSqlite);
        row.LinksDB = QStringLiteral("missing.db");
        links::save(row);
        // A missing file is refused and not created.
        QVERIFY_THROWS_EXCEPTION(Error, Login(QStringLiteral("009"), QStringLiteral("Admin"), QString()));
        QVERIFY(!QFileInfo::exists(DataFolder::databaseDir() + QStringLiteral("/missing.db")));

        QFile junk(DataFolder::databaseDir() + QStringLiteral("/junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A file of plain text, 56 bytes long.
        junk.write("this is not a database at all, just some words in a file");
        junk.close();
        row.LinksDB = QStringLiteral("junk.db");
        links::save(row);
        try {
            Login(QStringLiteral("009"), QStringLiteral("Admin"), QString());
            QFAIL("junk must be refused");
        } catch (const Error &e) {
            // The refusal names the file as damaged, and the file is left at its size.
            QVERIFY(e.message().contains(QStringLiteral("损坏")));
        }
        QCOMPARE(QFileInfo(junk).size(), qint64(56));

        // A path leading out of the database folder is refused.
        row.LinksDB = QStringLiteral("../Links.db");
        links::save(row);
        QVERIFY_THROWS_EXCEPTION(Error, Login(QStringLiteral("009"), QStringLiteral("Admin"), QString()));

        if (qxtest::isPostgres()) {
            ConnectionParams p = qxtest::newDatabaseParams(m_dir->path());
            // A server port where nothing listens: the test call must return a message rather than
            // an empty result.
            p.port = 1; // nothing listens there
            QVERIFY(!accountset::test(p).isEmpty());
        }
    }

    void linkPasswordsAreHashedAndServerPasswordsSealed()
    {
        DataFolder::ensure();
        LinkRow row;
        row.LinksCode = QStringLiteral("005");
        row.LinksMode = QLatin1String(kLinksModePostgres);
        row.LinksServer = QStringLiteral("db.example:6543");
        row.LinksDB = QStringLiteral("firm");
        row.LinksUser = QStringLiteral("u");
        // One call takes the server password, which is sealed so it can be read back, and the link
        // password, which is only hashed.
        links::save(row, QStringLiteral("server-secret"), QStringLiteral("link-secret"));
        const LinkRow stored = *links::find(QStringLiteral("005"));
        QVERIFY(!stored.LinksPassWord.contains(QLatin1String("server-secret")));
        QVERIFY(!stored.LinksSetPassWord.contains(QLatin1String("link-secret")));
        // The link password is checked against its hash, case-sensitively.
        QVERIFY(links::checkLinkPassword(stored, QStringLiteral("link-secret")));
        QVERIFY(!links::checkLinkPassword(stored, QStringLiteral("link-secreT")));
        const ConnectionParams p = stored.connection();
        QCOMPARE(p.password, QStringLiteral("server-secret"));
        // The server text splits into host and port.
        QCOMPARE(p.host, QStringLiteral("db.example"));
        QCOMPARE(p.port, 6543);
        // The description shows the server and database name but no password.
        QCOMPARE(p.describe(), QStringLiteral("PostgreSQL \"db.example:6543\" (Data:firm)"));
        // Saving again without a new password keeps the stored one.
        links::save(stored);
        QCOMPARE(links::find(QStringLiteral("005"))->connection().password, QStringLiteral("server-secret"));
        links::setOperatorNames(QStringLiteral("005"), {QStringLiteral("Admin"), QStringLiteral("张三")});
        QCOMPARE(links::operatorNames(QStringLiteral("005")), QStringList({QStringLiteral("Admin"), QStringLiteral("张三")}));
        links::remove(QStringLiteral("005"));
        QVERIFY(!links::find(QStringLiteral("005")));
    }

    void skinsChoice()
    {
        DataFolder::ensure();
        const QList<SkinRow> all = skins::all();
        QVERIFY(all.size() >= 3);
        // Selecting a skin by its caption makes its name the selected skin.
        skins::select(all.last().SkinCaption);
        QCOMPARE(skins::GetSelectedSkin(), all.last().SkinName);
        int selected = 0;
        for (const SkinRow &s : skins::all())
            selected += s.SkinSelected == 0;
        QCOMPARE(selected, 1);
    }

    void appImageFallsBackToTable()
    {
        DataFolder::ensure();
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // The table copy of the image is a 4×3 PNG held in the list database.
        Query(QStringLiteral("delete from Imgs"), {}, DataFolder::listDb());
        Query(QStringLiteral("insert into Imgs (ImgsLogo) values (?)"), {png}, DataFolder::listDb());
        // With no file at the path, the image comes from the table.
        const QImage fromTable = LoadAppImage(QStringLiteral("ImgsLogo"), m_dir->filePath(QStringLiteral("Images/none.png")));
        QCOMPARE(fromTable.size(), QSize(4, 3));
        QImage file(7, 5, QImage::Format_RGB32);
        file.fill(Qt::blue);
        QVERIFY(file.save(m_dir->filePath(QStringLiteral("Images/Logo.png"))));
        // An existing file wins over the table copy.
        QCOMPARE(LoadAppImage(QStringLiteral("ImgsLogo"), m_dir->filePath(QStringLiteral("Images/Logo.png"))).size(), QSize(7, 5));
        // A column text holding further SQL is refused with an Error.
        QVERIFY_THROWS_EXCEPTION(Error, LoadAppImage(QStringLiteral("ImgsLogo from Imgs; --"), QString()));
    }

    void backupAndRestore()
    {
        DataFolder::ensure();
        ConnectionParams p = links::find(QStringLiteral("001"))->connection();
        if (qxtest::isPostgres()) {
            // On PostgreSQL the backup runs against a new server database, which is dropped in
            // cleanup.
            p = qxtest::newDatabaseParams(m_dir->path());
            accountset::create(p);
            m_created << p;
        }
        accountset::open(p);
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-KEEP')"));
        const QString file = m_dir->filePath(QStringLiteral("Backup/b1"));
        accountset::backup(p, file);
        QVERIFY(QFileInfo::exists(file));
        // Backing up onto an existing file is refused, so a backup never overwrites.
        QVERIFY_THROWS_EXCEPTION(Error, accountset::backup(p, file)); // never overwrites
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-LATER')"));
        // The set is closed before the restore, then opened again to read what it holds.
        Db::close();
        accountset::restore(file, p);
        accountset::open(p);
        // Only the row from before the backup is there; the later one is gone.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo")).toInt(), 1);
        QCOMPARE(QueryValue(QStringLiteral("select QuoACode from TQuo")).toString(), QStringLiteral("BJ-KEEP"));
        Db::close();

        // A file that is not a backup is refused before anything changes.
        QFile junk(m_dir->filePath(QStringLiteral("junk.bak")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("nothing");
        junk.close();
        // A non-backup file and a missing file are both refused, and the set still holds its one
        // row.
        QVERIFY_THROWS_EXCEPTION(Error, accountset::restore(junk.fileName(), p));
        QVERIFY_THROWS_EXCEPTION(Error, accountset::restore(m_dir->filePath(QStringLiteral("nope")), p));
        accountset::open(p);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo")).toInt(), 1);
    }

    void adminCommandLine()
    {
        // The admin program's path comes from the environment; without it this test is skipped.
        const QString exe = qEnvironmentVariable("QUOVIX_ADMIN");
        if (exe.isEmpty())
            QSKIP("QUOVIX_ADMIN not set");
        // Each run passes the temporary data folder and then the arguments. The input is written
        // and the channel closed, so a reader of stdin sees its end. Output and error text are
        // returned together.
        auto run = [&](const QStringList &args, int *code, const QByteArray &input = {}) {
            QProcess proc;
            proc.start(exe, QStringList{QStringLiteral("--data-dir"), m_dir->path()} + args);
            proc.write(input);
            proc.closeWriteChannel();
            proc.waitForFinished(60000);
            *code = proc.exitCode();
            return QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError());
        };
        int code = 0;
        DataFolder::ensure(); // as the program's first start: the set 001 is there
        // Each call is malformed or names something missing. Each must exit non-zero with one line
        // starting "quovix-admin: ".
        const QList<QStringList> bad{
            {QStringLiteral("frobnicate")},
            {QStringLiteral("check")},
            {QStringLiteral("check"), QStringLiteral("404")},
            {QStringLiteral("backup"), QStringLiteral("404")},
            {QStringLiteral("restore"), QStringLiteral("001"), m_dir->filePath(QStringLiteral("nope.db"))},
            {QStringLiteral("init"), QStringLiteral("001"), QStringLiteral("dup")},
            {QStringLiteral("init"), QStringLiteral("007"), QStringLiteral("x"), QStringLiteral("--pg")},
            {QStringLiteral("list"), QStringLiteral("extra")},
        };
        for (const QStringList &args : bad) {
            const QString out = run(args, &code);
            QVERIFY2(code != 0, qPrintable(args.join(QLatin1Char(' '))));
            QVERIFY2(out.startsWith(QLatin1String("quovix-admin: ")), qPrintable(out));
        }
        // None of the failed calls may have written a set.
        QCOMPARE(links::all().size(), 1); // nothing written by the failures

        // In a new data folder the administrator's set is the only one.
        {
            // A folder not made by ensure: init there creates the given set as the only one.
            const QString fresh = m_dir->filePath(QStringLiteral("fresh"));
            QProcess proc;
            proc.start(exe, {QStringLiteral("--data-dir"), fresh, QStringLiteral("init"), QStringLiteral("001"), QStringLiteral("总公司")});
            proc.waitForFinished(60000);
            QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
            proc.start(exe, {QStringLiteral("--data-dir"), fresh, QStringLiteral("list")});
            proc.waitForFinished(60000);
            // list prints one line per set, with tabs between the code, the name and further
            // fields.
            const QStringList sets = QString::fromUtf8(proc.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
            QCOMPARE(sets.size(), 1);
            QVERIFY2(sets.first().startsWith(QStringLiteral("001\t总公司\t")), qPrintable(sets.first()));
        }

        QString out = run({QStringLiteral("init"), QStringLiteral("002"), QStringLiteral("分公司"), QStringLiteral("--file"), QStringLiteral("branch.db")}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        out = run({QStringLiteral("list")}, &code);
        QVERIFY(out.contains(QStringLiteral("002\t分公司")));
        out = run({QStringLiteral("check"), QStringLiteral("002")}, &code);
        QVERIFY2(code == 0 && out.contains(QLatin1String("ok")), qPrintable(out));
        const QString bak = m_dir->filePath(QStringLiteral("b.db"));
        // The comma expression runs the command, then yields the exit code it stored.
        QCOMPARE((run({QStringLiteral("backup"), QStringLiteral("002"), bak}, &code), code), 0);
        QCOMPARE((run({QStringLiteral("restore"), QStringLiteral("002"), bak}, &code), code), 0);

        if (qxtest::isPostgres()) {
            ConnectionParams p = qxtest::newDatabaseParams(m_dir->path());
            m_created << p;
            // The server password is passed on stdin, not on the command line.
            out = run({QStringLiteral("init"), QStringLiteral("003"), QStringLiteral("联机"), QStringLiteral("--pg"), QStringLiteral("--server"),
                       p.server(), QStringLiteral("--database"), p.database, QStringLiteral("--user"), p.user, QStringLiteral("--password-stdin")},
                      &code, p.password.toUtf8() + '\n');
            QVERIFY2(code == 0, qPrintable(out));
            out = run({QStringLiteral("check"), QStringLiteral("003")}, &code);
            QVERIFY2(code == 0, qPrintable(out));
            const QString dump = m_dir->filePath(QStringLiteral("pg.dump"));
            out = run({QStringLiteral("backup"), QStringLiteral("003"), dump}, &code);
            QVERIFY2(code == 0, qPrintable(out));
            out = run({QStringLiteral("restore"), QStringLiteral("003"), dump}, &code);
            QVERIFY2(code == 0, qPrintable(out));
            // An unreachable server: one line, non-zero, no account set left.
            out = run({QStringLiteral("init"), QStringLiteral("004"), QStringLiteral("x"), QStringLiteral("--pg"), QStringLiteral("--server"),
                       QStringLiteral("127.0.0.1:1"), QStringLiteral("--database"), QStringLiteral("nowhere"), QStringLiteral("--user"), QStringLiteral("u")},
                      &code);
            QVERIFY(code != 0);
            QCOMPARE(out.trimmed().count(QLatin1Char('\n')), 0);
            QVERIFY(!links::find(QStringLiteral("004")));
        }
    }
};

// Each factory returns a test object from elsewhere in the program; main holds each in a
// unique_ptr.
QObject *makeDataSetTests();
QObject *makeDocumentSetTests();
QObject *makeSafetyTests();
QObject *makeAdminSafetyTests();
QObject *makeQuoteLayoutTests();
QObject *makeSpreadsheetTests();
QObject *makeImportRulesTests();
QObject *makeCopySetTests();
QObject *makeConnectionTests();
QObject *makeImportCommandTests();
QObject *makeFormulaTests();
QObject *makePgSetupTests();

// Tests that use a database are kept apart from plain ones; qxtest::runAll receives the two lists
// separately.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PureTests pure;
    DatabaseTests db;
    AccountSetTests sets;
    std::unique_ptr<QObject> dataSets(makeDataSetTests());
    std::unique_ptr<QObject> documents(makeDocumentSetTests());
    std::unique_ptr<QObject> safety(makeSafetyTests());
    std::unique_ptr<QObject> adminSafety(makeAdminSafetyTests());
    std::unique_ptr<QObject> quoteLayouts(makeQuoteLayoutTests());
    std::unique_ptr<QObject> spreadsheets(makeSpreadsheetTests());
    std::unique_ptr<QObject> importRules(makeImportRulesTests());
    std::unique_ptr<QObject> importCommand(makeImportCommandTests());
    std::unique_ptr<QObject> formulas(makeFormulaTests());
    std::unique_ptr<QObject> pgSetup(makePgSetupTests());
    std::unique_ptr<QObject> copySets(makeCopySetTests());
    std::unique_ptr<QObject> connections(makeConnectionTests());
    QList<QObject *> dbTests{&db, dataSets.get(), &sets, documents.get(), safety.get(), quoteLayouts.get(),
                             importRules.get(), importCommand.get(), formulas.get(), pgSetup.get(), copySets.get()};
    QList<QObject *> plainTests{&pure, adminSafety.get(), spreadsheets.get(), connections.get()};
    // QXTEST_ONLY=ClassName runs one test object (handy while working on it).
    const QString only = qEnvironmentVariable("QXTEST_ONLY");
    // QXTEST_ONLY matches any part of a class name, so one value can pick objects from both lists.
    if (!only.isEmpty()) {
        QList<QObject *> picked, pickedPlain;
        for (QObject *o : dbTests)
            if (QLatin1String(o->metaObject()->className()).indexOf(only) >= 0)
                picked << o;
        for (QObject *o : plainTests)
            if (QLatin1String(o->metaObject()->className()).indexOf(only) >= 0)
                pickedPlain << o;
        return qxtest::runAll(picked, pickedPlain, argc, argv);
    }
    return qxtest::runAll(dbTests, plainTests, argc, argv);
}

#include "tst_core.moc"
