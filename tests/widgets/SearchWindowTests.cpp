// Search windows: choice filters, fixed conditions and commands that must
// not run when their authority check fails.
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "widgets/MessageBox.h"
#include "widgets/SearchWindow.h"

#include <QDate>
#include <QPushButton>
#include <QRadioButton>

using namespace qx;
using namespace qx::ui;

using Conditions = QList<SearchCondition>;
// Registering the list type lets QTest data columns and QFETCH carry a whole list of fixed
// conditions per data row.
Q_DECLARE_METATYPE(Conditions)

namespace {

using T = SearchCondition::Test;

// The value defaults to an invalid QVariant, which the IsNull and IsNotNull rows rely on;
// choicesAndConditions also skips invalid values when it checks that no value appears in the SQL
// text.
SearchCondition cond(const QString &field, T test, const QVariant &value = QVariant())
{
    SearchCondition c;
    c.field = field;
    c.test = test;
    c.value = value;
    return c;
}

// The defaults (test None, no value) describe a choice that restricts nothing; the "全部" options
// use them, and the "defaults find everything" row shows they return every row.
SearchChoice option(const QString &caption, T test = T::None, const QVariant &value = QVariant())
{
    SearchChoice c;
    c.caption = caption;
    c.test = test;
    c.value = value;
    return c;
}

// Kind defaults to Like, so only the two choice filters need an explicit kind.
SearchFilter filter(const QString &field, const QString &caption, SearchFilter::Kind kind = SearchFilter::Kind::Like)
{
    SearchFilter f;
    f.field = field;
    f.caption = caption;
    f.kind = kind;
    return f;
}

// The payments search: direction and closed state as choices.
SearchSpec paymentSearch(const Conditions &extra)
{
    SearchSpec s;
    // The three codes below are the authority codes that commandsFailClosed grants, repeated there
    // as literal strings, so the two must change together.
    s.objectName = QStringLiteral("TfrmSeachPayAndRec");
    s.caption = QStringLiteral("查询收支");
    s.baseSql = QStringLiteral("select * from TPayAndRec where 1=1");
    s.orderBy = QStringLiteral(" order by PrID");
    s.codes.view = QStringLiteral("O03Y03A2B13B1");
    s.codes.exportGrid = QStringLiteral("O03Y03A2B13B2");
    s.codes.print = QStringLiteral("O03Y03A2B13B3");
    // The choice index is the position in this list: 0 付款, 1 收款, 2 全部. The test finds the radio
    // buttons as "rg" plus the field plus that index, e.g. rgPOrR2.
    SearchFilter dir = filter(QStringLiteral("POrR"), QStringLiteral("收付方向："), SearchFilter::Kind::Choice);
    dir.choices = {option(QStringLiteral("付款"), T::Equal, QStringLiteral("付款")), option(QStringLiteral("收款"), T::Equal, QStringLiteral("收款")),
                   option(QStringLiteral("全部"))};
    // Index 2 is "全部", so a freshly opened window filters on neither choice.
    dir.defaultChoice = 2;
    SearchFilter closed = filter(QStringLiteral("PrClosedDate"), QStringLiteral("结案状态："), SearchFilter::Kind::Choice);
    // "未结" means no closed date (IsNull) and "已结" means one is set (IsNotNull). Neither compares
    // against a value.
    closed.choices = {option(QStringLiteral("未结"), T::IsNull), option(QStringLiteral("已结"), T::IsNotNull), option(QStringLiteral("全部"))};
    closed.defaultChoice = 2;
    // The PrComp text filter is never filled in, so it adds nothing in these tests.
    s.filters = {filter(QStringLiteral("PrComp"), QStringLiteral("往来单位：")), dir, closed};
    s.conditions = extra;
    return s;
}

} // namespace

// Each test function gets a fresh scratch database from init, and every message raised during a
// test is kept in m_messages.
class SearchWindowTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Tests assert on the count, title and text of these records. They are cleared in init and,
    // where only a command's own messages matter, again mid-test.
    QList<MessageRecord> m_messages;

    // Grants the given code to operator '0500', which init makes the current operator. The code is
    // bound rather than spliced into the statement.
    static void grant(const QString &code)
    {
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityCode, AuthorityName, Authoritied) values ('0500', ?, '查询', 2)"),
              {code});
    }
    // Result codes are returned in row order, so the expected lists in the data tables must follow
    // the order the search returns.
    static QStringList found(SearchWindow &w)
    {
        QStringList codes;
        for (int r = 0; r < w.results()->rowCount(); ++r)
            codes << w.results()->value(r, QStringLiteral("PrCode")).toString();
        return codes;
    }

private slots:
    // Qt Test runs init before every test function and data row, so rows and grants inserted by
    // one case never reach another.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_messages.clear();
        // Every message is captured so that assertions can inspect what a dialog would have shown.
        SetMessageHook([this](const MessageRecord &m) {
            m_messages << m;
            return true;
        });
        InstallAuthorityMessages();
        // The operator row matches the code set on the session below. Its enabled flag is bound as
        // a parameter.
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorDept, OperatorEnabled) "
                             "values ('0500', '出纳', '操作员', '财务部', ?)"),
              {true});
        session().CurrentOperatorCode = QStringLiteral("0500");
        session().CurrentOperatorName = QStringLiteral("出纳");
        session().CurrentOperatorDept = QStringLiteral("财务部");
        const QDateTime closedAt(QDate(2026, 11, 30), QTime(17, 5));
        // Five rows cover each direction and closed state: P1 open 付款, P2 closed 付款, R1 open 收款
        // with an apostrophe in its company, R2 closed 收款, and N1 with no direction at all.
        const QList<std::tuple<QString, QVariant, QVariant, QString, QString>> rows{
            {QStringLiteral("P1"), QStringLiteral("付款"), QVariant(), QStringLiteral("差旅"), QStringLiteral("甲公司")},
            {QStringLiteral("P2"), QStringLiteral("付款"), closedAt, QStringLiteral("货款"), QStringLiteral("乙公司")},
            {QStringLiteral("R1"), QStringLiteral("收款"), QVariant(), QStringLiteral("货款"), QStringLiteral("O'Neil")},
            {QStringLiteral("R2"), QStringLiteral("收款"), closedAt, QStringLiteral("差旅"), QStringLiteral("甲公司")},
            {QStringLiteral("N1"), QVariant(), QVariant(), QStringLiteral("货款"), QStringLiteral("丙公司")},
        };
        // Rows are inserted in the order P1, P2, R1, R2, N1, and every expected list in
        // choicesAndConditions_data follows this order.
        for (const auto &[code, dir, closed, type, comp] : rows)
            Query(QStringLiteral("insert into TPayAndRec (PrCode, POrR, PrClosedDate, PrType, PrComp) values (?, ?, ?, ?, ?)"),
                  {code, dir, closed, type, comp});
    }
    // Unhooking first keeps messages raised after this test from being collected; dropping the
    // database then leaves nothing for the next init.
    void cleanup()
    {
        SetMessageHook({});
        m_db.reset();
    }

    // Direction and closed are choice indexes. Extra holds fixed conditions that are always
    // applied, and expected is the result codes in order.
    void choicesAndConditions_data()
    {
        QTest::addColumn<int>("direction"); // 0 付款, 1 收款, 2 全部
        QTest::addColumn<int>("closed");    // 0 未结, 1 已结, 2 全部
        QTest::addColumn<Conditions>("extra");
        QTest::addColumn<QStringList>("expected");
        const Conditions none;
        const QStringList all{"P1", "P2", "R1", "R2", "N1"};
        QTest::newRow("defaults find everything") << 2 << 2 << none << all;
        QTest::newRow("付款") << 0 << 2 << none << QStringList{"P1", "P2"};
        QTest::newRow("收款") << 1 << 2 << none << QStringList{"R1", "R2"};
        // N1 is found here because "全部" direction adds no condition, so its null direction does
        // not exclude it.
        QTest::newRow("未结") << 2 << 0 << none << QStringList{"P1", "R1", "N1"};
        QTest::newRow("已结") << 2 << 1 << none << QStringList{"P2", "R2"};
        // Worked example: 付款 keeps P1 and P2, 已结 keeps P2 and R2, and both together leave only P2.
        QTest::newRow("付款 and 已结") << 0 << 1 << none << QStringList{"P2"};
        QTest::newRow("收款 and 未结") << 1 << 0 << none << QStringList{"R1"};
        QTest::newRow("fixed equal") << 2 << 2 << Conditions{cond(QStringLiteral("PrType"), T::Equal, QStringLiteral("差旅"))}
                                     << QStringList{"P1", "R2"};
        QTest::newRow("fixed and choice") << 0 << 2 << Conditions{cond(QStringLiteral("PrType"), T::Equal, QStringLiteral("差旅"))}
                                          << QStringList{"P1"};
        QTest::newRow("fixed is null") << 2 << 2 << Conditions{cond(QStringLiteral("POrR"), T::IsNull)} << QStringList{"N1"};
        // POrR IsNotNull drops N1, and 未结 then keeps the open rows P1 and R1.
        QTest::newRow("fixed is not null") << 2 << 0 << Conditions{cond(QStringLiteral("POrR"), T::IsNotNull)}
                                           << QStringList{"P1", "R1"};
        // The value contains a single quote, so it only matches R1 if it is bound as a parameter
        // rather than quoted into the text.
        QTest::newRow("quote in a fixed value") << 2 << 2 << Conditions{cond(QStringLiteral("PrComp"), T::Equal, QStringLiteral("O'Neil"))}
                                                << QStringList{"R1"};
        // A condition with test None adds nothing even though it carries a value, so all five rows
        // come back.
        QTest::newRow("no test adds nothing") << 2 << 2 << Conditions{cond(QStringLiteral("PrType"), T::None, QStringLiteral("差旅"))} << all;
        // Fixed conditions combine with AND: 货款 gives P2, R1 and N1, no closed date gives P1, R1
        // and N1, and together they leave R1 and N1.
        QTest::newRow("several fixed") << 2 << 2
                                       << Conditions{cond(QStringLiteral("PrType"), T::Equal, QStringLiteral("货款")),
                                                     cond(QStringLiteral("PrClosedDate"), T::IsNull)}
                                       << QStringList{"R1", "N1"};
    }
    void choicesAndConditions()
    {
        QFETCH(int, direction);
        QFETCH(int, closed);
        QFETCH(Conditions, extra);
        QFETCH(QStringList, expected);
        SearchWindow w(paymentSearch(extra));
        w.show();
        // Defaults: "全部" chosen in both.
        QCOMPARE(w.choice(QStringLiteral("POrR")), 2);
        QCOMPARE(w.choice(QStringLiteral("PrClosedDate")), 2);
        // The default must be visible on the radio button as well as in choice(), since the clicks
        // below change it through the widgets.
        QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("rgPOrR2"))->isChecked());
        // Chosen with the mouse, as a user does.
        for (const auto &[name, index] : {std::pair{"rgPOrR", direction}, std::pair{"rgPrClosedDate", closed}}) {
            auto *b = w.findChild<QRadioButton *>(QLatin1String(name) + QString::number(index));
            // A missing button fails here, named, instead of crashing on the click.
            QVERIFY2(b, name);
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
            QVERIFY2(b->isChecked(), name);
        }
        QCOMPARE(w.choice(QStringLiteral("POrR")), direction);
        QCOMPARE(w.choice(QStringLiteral("PrClosedDate")), closed);

        // Values are bound, never part of the statement.
        QVariantList params;
        // The statement is built with the values collected into params. The checks below prove
        // that neither the fixed values nor the choice values appear in the SQL text.
        const QString sql = w.buildSql(&params);
        for (const SearchCondition &c : extra)
            if (c.value.isValid())
                QVERIFY2(!sql.contains(c.value.toString()), qPrintable(sql));
        QVERIFY2(!sql.contains(QStringLiteral("付款")) && !sql.contains(QStringLiteral("收款")), qPrintable(sql));

        // A successful search raises no message. If one appears, its text is reported so the cause
        // shows in the failure.
        w.button(QStringLiteral("btnSearch"))->click();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QCOMPARE(found(w), expected);
    }

    // A field name that is not a plain column name is refused, nothing searched.
    void badFieldNamesAreRefused_data()
    {
        QTest::addColumn<bool>("asChoice");
        QTest::newRow("fixed condition") << false;
        QTest::newRow("choice") << true;
    }
    void badFieldNamesAreRefused()
    {
        QFETCH(bool, asChoice);
        // Pasted into a statement, this field text would turn the condition into an expression
        // over the table instead of a test on one column.
        const QString bad = QStringLiteral("PrType = PrType or 1");
        // The same bad name is tried once as a fixed condition and once as a choice filter.
        SearchSpec s = paymentSearch(asChoice ? Conditions{} : Conditions{cond(bad, T::IsNull)});
        if (asChoice) {
            SearchFilter f = filter(bad, QStringLiteral("类型："), SearchFilter::Kind::Choice);
            f.name = QStringLiteral("rgBad");
            f.choices = {option(QStringLiteral("空"), T::IsNull)};
            s.filters << f;
        }
        SearchWindow w(s);
        w.show();
        w.button(QStringLiteral("btnSearch"))->click();
        // A single 错误 message and a results set that was never opened show that the search was
        // refused before anything ran.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("错误"));
        QVERIFY(!w.results()->isOpen());
    }

    // 显示, 导出 and 打印 run only when the check says yes; a check that
    // fails with a database error refuses like a missing grant.
    void commandsFailClosed_data()
    {
        // Each of the three commands is tried granted, not granted and with a failing check, nine
        // rows in all. Only the granted rows expect the command to run.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("check"); // 0 granted, 1 not granted, 2 the check fails
        QTest::addColumn<bool>("runs");
        for (const auto &[command, code] : {std::pair{"btnShow", "O03Y03A2B13B1"}, std::pair{"btnExport", "O03Y03A2B13B2"},
                                            std::pair{"btnPrint", "O03Y03A2B13B3"}}) {
            QTest::addRow("%s granted", command) << QString::fromLatin1(command) << QString::fromLatin1(code) << 0 << true;
            QTest::addRow("%s not granted", command) << QString::fromLatin1(command) << QString::fromLatin1(code) << 1 << false;
            QTest::addRow("%s check fails", command) << QString::fromLatin1(command) << QString::fromLatin1(code) << 2 << false;
        }
    }
    void commandsFailClosed()
    {
        QFETCH(QString, command);
        QFETCH(QString, code);
        QFETCH(int, check);
        QFETCH(bool, runs);
        // Only the granted case inserts a row. In case 2 there is also no row, but the table
        // itself is renamed below.
        if (check == 0)
            grant(code);
        QVariantMap shown;
        SearchSpec s = paymentSearch({});
        // 显示 hands the current row to this callback, so a non-empty map afterwards proves that 显示
        // ran.
        s.show = [&](const QVariantMap &row) { shown = row; };
        SearchWindow w(s);
        // 打印 is checked when the window is shown; 显示 needs a result row;
        // 导出 runs on closed results and then only says "请先查询资料！",
        // which shows that it ran.
        if (command != QLatin1String("btnPrint"))
            w.show();
        // 显示 needs a result row, so a search runs first. It must find all five rows before the
        // authority check is tested.
        if (command == QLatin1String("btnShow")) {
            w.button(QStringLiteral("btnSearch"))->click();
            QCOMPARE(w.results()->rowCount(), 5);
        }
        // The count is taken after the search, so the search's own logging does not count against
        // the command.
        const int logBefore = QueryValue(QStringLiteral("select count(*) from SysLog")).toInt();
        if (check == 2) // the authority table is gone: every check fails with a database error
            Query(QStringLiteral("alter table DicAuthoritys rename to DicAuthoritysGone"));
        // Messages from the setup steps are dropped so the counts below reflect only the command.
        m_messages.clear();
        // For 打印 this is the first show, so its check runs now, after the table was renamed. For
        // the others the window is already visible.
        w.show();

        if (command == QLatin1String("btnPrint")) {
            // The print button is enabled only when the check passes. A refused check shows no
            // message, while a failed check raises one error.
            QCOMPARE(w.button(command)->isEnabled(), runs);
            QCOMPARE(m_messages.size(), check == 2 ? 1 : 0);
        } else {
            w.button(command)->click();
            // 显示 proves it ran by filling the map; 导出 proves it by saying "请先查询资料！", its message
            // for unopened results.
            const bool ran = command == QLatin1String("btnShow")
                                 ? !shown.isEmpty()
                                 : !m_messages.isEmpty() && m_messages.last().text == QStringLiteral("请先查询资料！");
            QCOMPARE(ran, runs);
            // Only a 显示 that runs stays silent. 导出 always shows one message, either its own or the
            // refusal or error.
            QCOMPARE(m_messages.size(), command == QLatin1String("btnShow") && runs ? 0 : 1);
            if (check == 1)
                QCOMPARE(m_messages.first().text, QStringLiteral("您没有该操作权限，请联系管理员！"));
        }
        // A failed check is reported under the 错误 title, and the table is put back under its own
        // name afterwards.
        if (check == 2) {
            QCOMPARE(m_messages.first().title, QStringLiteral("错误"));
            Query(QStringLiteral("alter table DicAuthoritysGone rename to DicAuthoritys"));
        }
        // Only a granted interactive check is logged.
        const int logged = QueryValue(QStringLiteral("select count(*) from SysLog")).toInt() - logBefore;
        // A granted 显示 or 导出 adds one log row; 打印, even when granted, adds none, and a refusal
        // never logs.
        QCOMPARE(logged, runs && command != QLatin1String("btnPrint") ? 1 : 0);
    }

    void reversedDatesRunNothing_data()
    {
        // An empty expected list means the search must be refused.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        QTest::newRow("end a day before the start") << QDate(2026, 12, 10) << QDate(2026, 12, 9) << QStringList{};
        QTest::newRow("end a year before the start") << QDate(2026, 12, 1) << QDate(2025, 12, 31) << QStringList{};
        // Equal start and end are accepted, and the bounds are inclusive: the range returns the
        // one row dated that day.
        QTest::newRow("one day") << QDate(2026, 12, 10) << QDate(2026, 12, 10) << QStringList{"R1"};
        // With only one bound set, rows without a date (N1) are still left out, and P3, stored
        // mid-test, is found.
        QTest::newRow("no start") << QDate() << QDate(2026, 12, 9) << QStringList{"P1", "P2", "P3"};
        QTest::newRow("no end") << QDate(2026, 12, 10) << QDate() << QStringList{"R1", "R2"};
    }
    // An end before the start is said plainly and nothing is searched: the
    // results stay those of the search before, even though a matching row
    // was stored since.
    void reversedDatesRunNothing()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        // N1 keeps a null PrDate. P1 falls on the start and P2 on the end of the first range
        // searched below.
        const QList<std::pair<const char *, QDate>> dates{{"P1", QDate(2026, 12, 1)}, {"P2", QDate(2026, 12, 9)}, {"R1", QDate(2026, 12, 10)},
                                                          {"R2", QDate(2026, 12, 20)}};
        for (const auto &[code, date] : dates)
            Query(QStringLiteral("update TPayAndRec set PrDate = ? where PrCode = ?"), {date, QLatin1String(code)});
        SearchSpec s = paymentSearch({});
        s.dateField = QStringLiteral("PrDate");
        SearchWindow w(s);
        w.show();
        QPushButton *search = w.button(QStringLiteral("btnSearch"));
        w.dateFrom()->setValue(QDate(2026, 12, 1));
        w.dateTo()->setValue(QDate(2026, 12, 9));
        QTest::mouseClick(search, Qt::LeftButton);
        // Finding both P1 and P2 shows that both ends of the range are inclusive. This result is
        // the baseline the refused cases must leave untouched.
        QCOMPARE(found(w), (QStringList{"P1", "P2"}));
        // P3 is dated inside the first range but stored after that search, so it shows up only in
        // results from a search that actually runs again.
        Query(QStringLiteral("insert into TPayAndRec (PrCode, PrDate) values ('P3', ?)"), {QDate(2026, 12, 5)});
        // An invalid date is passed as an empty QVariant, which leaves that bound open.
        w.dateFrom()->setValue(from.isValid() ? QVariant(from) : QVariant());
        w.dateTo()->setValue(to.isValid() ? QVariant(to) : QVariant());
        QTest::mouseClick(search, Qt::LeftButton);
        if (!expected.isEmpty()) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
            QCOMPARE(found(w), expected);
            return;
        }
        // A reversed range raises exactly one 提示 message, and the results still lack P3, so no
        // query ran.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("提示"));
        QCOMPARE(m_messages.first().text, QStringLiteral("“日期止于”早于“日期始于”，这样查不到任何记录。\n请改正日期范围后再查询。"));
        QCOMPARE(found(w), (QStringList{"P1", "P2"}));
        // Put right, the search runs and finds what was stored meanwhile.
        w.dateFrom()->setValue(QDate(2026, 12, 1));
        w.dateTo()->setValue(QDate(2026, 12, 9));
        QTest::mouseClick(search, Qt::LeftButton);
        // The count is still one: the corrected search adds no message of its own and now finds
        // P3.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(found(w), (QStringList{"P1", "P2", "P3"}));
    }
};
QXTEST_REGISTER(SearchWindowTests, true);

#include "SearchWindowTests.moc"
