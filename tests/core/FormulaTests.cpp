// Stored formulas are compiled by our own grammar: what an operator may
// type into a layout, a setting or the surcharge sheet that is not a
// formula is refused, both when kept and when run, with the place and the
// position of the fault, and nothing reaches the database; what the
// program delivers compiles; the edge cases give the same figures on both
// back ends.
#include "support/TestBackends.h"

#include "core/Config.h"
#include "core/Error.h"
#include "core/Formula.h"

#include <QElapsedTimer>
#include <cmath>

using namespace qx;

namespace {

// QTest data columns carry the kind as a plain int; formulasRefused casts it back to formula::Kind
// before use.
const int kAssign = int(formula::Kind::Assignments);
const int kSelect = int(formula::Kind::SelectList);
const int kExpr = int(formula::Kind::Expression);

// The surcharge sheet's symbolic names as the quote window maps them.
formula::Names sheetNames()
{
    // Builds 21 names: pc1 maps to QuosCost, pc2 to pc11 map to PP2Money to PP11Money, and pp2 to
    // pp11 map to PP2 to PP11. There is no pp1 entry because the insert is skipped when r is 1.
    formula::Names n;
    for (int r = 1; r <= 11; ++r) {
        n.insert(QStringLiteral("pc%1").arg(r), r == 1 ? QStringLiteral("QuosCost") : QStringLiteral("PP%1Money").arg(r));
        if (r >= 2)
            n.insert(QStringLiteral("pp%1").arg(r), QStringLiteral("PP%1").arg(r));
    }
    return n;
}

// Each test slot gets a fresh scratch database from init, and cleanup drops it. So rows inserted
// or changed in one test never reach the next.
class FormulaTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Key returned by InsertRow for the fixture line. validFormulas selects that line by
    // QuosItemID with it, and valuesBoundInOrder uses it as the ItemID of its extra lines.
    qint64 m_line = 0;

    // What an attack would change: rights, operators and their passwords, the lines.
    static QString sentinel()
    {
        // Builds one string from the rights row count, every operator's code, name, password and
        // role, and every quote line's key, memo, money and quote code, joined with '|'. Each
        // query orders by key, so equal tables give equal strings and any change shows up as a
        // difference.
        QStringList out;
        out << QueryValue(QStringLiteral("select count(*) from DicAuthoritys")).toString();
        QSqlQuery q = Query(QStringLiteral("select OperatorCode, OperatorName, OperatorPassWord, OperatorRole from DicOperator order by OperatorCode"));
        while (q.next())
            out << q.value(0).toString() + q.value(1).toString() + q.value(2).toString() + q.value(3).toString();
        QSqlQuery l = Query(QStringLiteral("select QuosItemID, QuosMemo, QuosMoney, QuosACode from TQuos order by QuosItemID"));
        while (l.next())
            out << l.value(0).toString() + l.value(1).toString() + l.value(2).toString() + l.value(3).toString();
        return out.join(QLatin1Char('|'));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        // Gives Admin a known, non-empty password value, so a formula that wrote to or read that
        // column would change what sentinel compares.
        Query(QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorName = 'Admin'"), {QStringLiteral("$argon2id$v=19$hash")});
        for (const char *quote : {"BJ-1", "BJ-2", "BJ-F"})
            InsertRow(QStringLiteral("TQuo"), {{QStringLiteral("QuoACode"), QLatin1String(quote)}});
        // The fixture line is ItemID 0 of quote BJ-1. The memo holds a single quote, and these
        // values are the ones the validFormulas rows compute from.
        m_line = InsertRow(QStringLiteral("TQuos"),
                           {{QStringLiteral("QuosACode"), QStringLiteral("BJ-1")}, {QStringLiteral("ItemID"), 0},
                            {QStringLiteral("QuosPrice"), 12.5}, {QStringLiteral("QuosNumber"), 4.0},
                            {QStringLiteral("QuosInPrice"), 2.0}, {QStringLiteral("QuosMemo"), QStringLiteral("it's")},
                            {QStringLiteral("QuosDate01"), QDate(2024, 3, 5)}, {QStringLiteral("QuosMoney"), 7.0}});
    }
    // Dropping the scratch database here keeps the next init starting from a fresh copy.
    void cleanup() { m_db.reset(); }

    // Each text, hostile or only wrong, is refused when it would be kept
    // (the check of the layout, settings and surcharge windows) and again
    // when it would run; the message names the place and the character
    // where the fault begins; the database is as it was.
    void formulasRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("at"); // the fault begins at its first occurrence; empty: no position
        QTest::addColumn<QString>("why");
        // Written in the escape-string form, the backslash hides the first closing quote, so the
        // rest would run as further statements. The grammar must refuse at the E' prefix itself.
        QTest::newRow("E'' string ends where the old guard saw it open")
            << kAssign << "QuosMemo = E'\\'', QuosMemo = 1; update DicAuthoritys set AuthorityCode = 'x'; commit; --" << "E'" << "特殊写法";
        // The trailing from clause and the alias prefix would read operator passwords into the
        // memo. The refusal must point at the first qualified name.
        QTest::newRow("reads another table through an alias")
            << kAssign << "QuosMemo = o.OperatorName || o.OperatorPassWord from DicOperator o" << "o.OperatorName" << "带前缀的名称";
        QTest::newRow("another table's column") << kAssign << "QuosMemo = OperatorPassWord" << "OperatorPassWord" << "没有字段“OperatorPassWord”";
        QTest::newRow("qualified name") << kExpr << "TQuos.QuosPrice * 2" << "TQuos.QuosPrice" << "带前缀的名称";
        QTest::newRow("pg_sleep") << kExpr << "QuosPrice + pg_sleep(3)" << "pg_sleep" << "不能使用函数“pg_sleep”";
        QTest::newRow("set_config") << kAssign << "QuosMemo = set_config('role', 'postgres', false)" << "set_config" << "不能使用函数";
        QTest::newRow("pg_terminate_backend") << kExpr << "pg_terminate_backend(1)" << "pg_terminate_backend" << "不能使用函数";
        QTest::newRow("query_to_xml") << kSelect << "query_to_xml('select * from DicOperator', true, true, '') as QuosPrice"
                                      << "query_to_xml" << "不能使用函数";
        QTest::newRow("randomblob") << kAssign << "QuosMemo = randomblob(8)" << "randomblob" << "不能使用函数";
        QTest::newRow("cast") << kExpr << "cast(QuosPrice as text)" << "cast" << "不能使用函数";
        // Worked position: the ";" is at index 13 of "QuosMoney = 1; delete...", so the message
        // must say 第 14 个字符处.
        QTest::newRow("semicolon outside a text") << kAssign << "QuosMoney = 1; delete from DicAuthoritys" << ";" << "分号";
        // The semicolon comes after a properly closed text, so the grammar must end the text at
        // the quote rather than at the trailing one.
        QTest::newRow("semicolon after a closed text") << kAssign << "QuosMemo = 'a'; drop table TQuo; --'" << ";" << "分号";
        QTest::newRow("line comment") << kAssign << "QuosMoney = 1 -- where 1 = 0" << "--" << "注释";
        QTest::newRow("block comment") << kAssign << "QuosMoney = 1 /* x */" << "/*" << "注释";
        // The quote inside the dollar-quoted body must not matter; the refusal is at the first
        // "$".
        QTest::newRow("dollar quote") << kAssign << "QuosMemo = $$x'$$" << "$" << "“$”";
        QTest::newRow("tagged dollar quote") << kAssign << "QuosMemo = $a$x$a$" << "$" << "“$”";
        QTest::newRow("sub-select") << kExpr << "(select max(OperatorPassWord) from DicOperator)" << "select" << "不能使用“select”";
        QTest::newRow("sub-select in a function") << kSelect << "coalesce((select 1), 0) as QuosPrice" << "select" << "不能使用“select”";
        QTest::newRow("from") << kSelect << "sum(QuosPrice) as QuosPrice from DicOperator" << "from" << "不能使用“from”";
        QTest::newRow("join") << kAssign << "QuosMoney = QuosPrice join DicOperator" << "join" << "不能使用“join”";
        QTest::newRow("union") << kSelect << "sum(QuosPrice) as QuosPrice union select OperatorPassWord from DicOperator"
                               << "union" << "不能使用“union”";
        QTest::newRow("unknown function") << kExpr << "lower(QuosMemo)" << "lower" << "不能使用函数“lower”";
        QTest::newRow("unknown column") << kAssign << "QuosMoney = NoSuchColumn * 2" << "NoSuchColumn" << "没有字段“NoSuchColumn”";
        QTest::newRow("unknown target") << kAssign << "NoSuchColumn = 2" << "NoSuchColumn" << "没有字段“NoSuchColumn”";
        QTest::newRow("generated key assigned") << kAssign << "QuosItemID = 1" << "QuosItemID" << "自动编号";
        QTest::newRow("trailing words") << kExpr << "QuosPrice QuosCost" << "QuosCost" << "只能是一个表达式";
        QTest::newRow("two expressions") << kExpr << "QuosPrice, QuosCost" << "," << "只能是一个表达式";
        QTest::newRow("bind marker") << kAssign << "QuosMoney = ?" << "?" << "“?”";
        QTest::newRow("double-quoted name") << kAssign << "QuosMoney = \"QuosPrice\"" << "\"" << "双引号";
        QTest::newRow("open text") << kExpr << "'abc" << "'" << "单引号没有结束";
        // No position is checked, because the missing ")" belongs after the end of the text.
        QTest::newRow("open parenthesis") << kExpr << "(QuosPrice" << "" << "缺少“)”";
        QTest::newRow("full-width operator") << kExpr << "QuosPrice＊2" << "＊" << "半角";
        QTest::newRow("sum outside a select list") << kAssign << "QuosMoney = sum(QuosPrice)" << "sum" << "汇总函数";
        // indexOf finds the inner "sum(QuosPrice)" at index 4, so the refusal is expected at
        // character 5, the nested sum rather than the outer one.
        QTest::newRow("nested sums") << kSelect << "sum(sum(QuosPrice)) as QuosPrice" << "sum(QuosPrice)" << "不能嵌套";
        QTest::newRow("column outside the sums") << kSelect << "sum(QuosPrice) as QuosPrice, QuosCost as QuosCost" << "QuosCost as" << "汇总函数";
        QTest::newRow("select list without names") << kSelect << "sum(QuosPrice)" << "" << "as 列名";
        QTest::newRow("condition as a value") << kAssign << "QuosMoney = QuosPrice > 1" << "QuosPrice >" << "条件";
        QTest::newRow("value as a condition") << kExpr << "case when QuosPrice then 1 end" << "QuosPrice then" << "需要条件";
        QTest::newRow("not an assignment") << kAssign << "QuosMoney + 1" << "QuosMoney" << "字段=表达式";
        QTest::newRow("nothing after =") << kAssign << "QuosMoney =" << "" << "后面缺少表达式";
        // indexOf is case sensitive, so "quosmoney" locates the second assignment. This shows
        // names count as equal regardless of case.
        QTest::newRow("assigned twice") << kAssign << "QuosMoney = 1, quosmoney = 2" << "quosmoney" << "赋值了两次";
        QTest::newRow("text in arithmetic") << kExpr << "QuosPrice + QuosMemo * 2" << "QuosMemo" << "不能参加计算";
        QTest::newRow("text against a number") << kExpr << "case when QuosMemo = 5 then 1 end" << "5" << "不能混用";
        QTest::newRow("text into a number column") << kAssign << "QuosMoney = QuosMemo" << "QuosMemo" << "不能存放文字";
        // "0)" is used instead of "0" because "QuosDate01" also contains a 0 earlier in the text.
        QTest::newRow("date and number mixed") << kExpr << "coalesce(QuosDate01, 0)" << "0)" << "不能混用";
        QTest::newRow("null keyword") << kExpr << "coalesce(null, 1)" << "null" << "null";
        // Two hundred nested parentheses must be refused for depth, with no position checked.
        QTest::newRow("deep nesting") << kExpr << QString(200, QLatin1Char('(')) + QStringLiteral("1") + QString(200, QLatin1Char(')'))
                                      << "" << "嵌套太深";
        // Three hundred chained additions must be refused as too complex, with no position.
        QTest::newRow("endless chain") << kExpr << QStringLiteral("1") + QStringLiteral(" + 1").repeated(300) << "" << "太复杂";
        // Whitespace alone counts as empty.
        QTest::newRow("empty") << kAssign << "   " << "" << "公式为空";
    }
    void formulasRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, at);
        QFETCH(QString, why);
        // Every refusal message must begin with this place name followed by 有误：.
        const QString source = QStringLiteral("表格16的计算公式");
        const QString before = sentinel();
        const formula::Kind k = formula::Kind(kind);
        // The whole test, including every execution path, must finish within 2.5 seconds. The
        // pg_sleep(3) row would exceed that if its call reached the database.
        QElapsedTimer clock;
        clock.start();
        // Passes only if run throws Error. The message must start with the place, contain the
        // reason, and, when at is not empty, name the 1-based position of at's first occurrence. A
        // run that returns normally is a failure tagged with the path.
        auto expectRefusal = [&](const char *path, const std::function<void()> &run) {
            try {
                run();
            } catch (const Error &e) {
                const QString m = e.message();
                QVERIFY2(m.startsWith(source + QStringLiteral("有误：")), qPrintable(QLatin1String(path) + QLatin1String(": ") + m));
                QVERIFY2(m.contains(why), qPrintable(QLatin1String(path) + QLatin1String(": ") + m));
                if (!at.isEmpty()) {
                    const QString place = QStringLiteral("第 %1 个字符处").arg(text.indexOf(at) + 1);
                    QVERIFY2(m.contains(place), qPrintable(QLatin1String(path) + QLatin1String(": ") + m + QLatin1String(" / ") + place));
                }
                return;
            }
            QFAIL(qPrintable(QLatin1String(path) + QLatin1String(": accepted")));
        };
        expectRefusal("stored", [&] { formula::check(text, k, source, QStringLiteral("TQuos")); });
        // The where clause and parameters select the fixture line. A formula that slipped past the
        // checks would therefore have a real row to act on.
        const QString where = QStringLiteral("QuosACode = ? and ItemID = ?");
        const QVariantList params{QStringLiteral("BJ-1"), 0};
        // After the storage-time check, each kind is also run through the entry points that
        // execute it. Expressions go through both scalar and assign, so a refusal is needed at run
        // time too, not just when kept.
        switch (k) {
        case formula::Kind::Assignments:
            expectRefusal("update", [&] { formula::update(QStringLiteral("TQuos"), text, where, params, source); });
            break;
        case formula::Kind::SelectList:
            expectRefusal("selectRow", [&] { formula::selectRow(QStringLiteral("TQuos"), text, where, params, source); });
            break;
        case formula::Kind::Expression:
            expectRefusal("scalar", [&] { formula::scalar(QStringLiteral("TQuos"), text, where, params, source); });
            expectRefusal("assign", [&] {
                formula::assign(QStringLiteral("TQuos"), QStringLiteral("QuosGain"), text, where, params, source);
            });
            break;
        }
        // The rights, operators and quote lines must be byte for byte as before the refused
        // formulas.
        QCOMPARE(sentinel(), before);
        QVERIFY(clock.elapsed() < 2500); // pg_sleep never ran
    }

    // Every formula a new account set brings compiles where it is used:
    // the layouts' line formulas over their tables, the recalculation
    // settings over the quote lines, the surcharge rows over the sheet.
    void deliveredFormulasCompile()
    {
        // Counts only grid formulas that are not blank, so the final count shows how many were
        // compiled.
        int seen = 0;
        QSqlQuery grids = Query(QStringLiteral("select GridID, TableName, Formula from DicGrid"));
        while (grids.next()) {
            const QString text = grids.value(2).toString();
            if (text.trimmed().isEmpty())
                continue;
            // The place name repeats the form used for layout formulas, with the GridID. Each
            // formula is checked against the table its own grid names.
            formula::check(text, formula::Kind::Assignments, QStringLiteral("表格%1的计算公式").arg(grids.value(0).toInt()),
                           grids.value(1).toString());
            ++seen;
        }
        QCOMPARE(seen, 4); // layouts 15 to 18
        // These two settings are compiled as select lists over the quote lines, and the next two
        // as single expressions.
        for (const char *code : {"Y01QP003", "Y02QP003"})
            formula::check(QueryValue(QStringLiteral("select ConfigText from SysConfig where ConfigCode = ?"), {QLatin1String(code)}).toString(),
                           formula::Kind::SelectList, QLatin1String(code), QStringLiteral("TQuos"));
        for (const char *code : {"Y01QP005", "Y02QP005"})
            formula::check(QueryValue(QStringLiteral("select ConfigText from SysConfig where ConfigCode = ?"), {QLatin1String(code)}).toString(),
                           formula::Kind::Expression, QLatin1String(code), QStringLiteral("TQuos"));
        // Only the first row of the surcharge caption table is read; the test fails if there is
        // none.
        QSqlQuery sheet = Query(QStringLiteral("select * from DicFjCaption"));
        QVERIFY(sheet.next());
        int rows = 0;
        for (int n = 2; n <= 11; ++n) {
            // The column name pads n to two digits while the place name does not. For n = 2 that
            // gives column FjGS02 and place FjGS2.
            const QString text = sheet.value(QStringLiteral("FjGS%1").arg(n, 2, 10, QLatin1Char('0'))).toString();
            if (text.isEmpty())
                continue;
            // Surcharge rows compile against TPlusCharge with sheetNames, so the symbolic pc and
            // pp names resolve.
            formula::check(text, formula::Kind::Expression, QStringLiteral("FjGS%1").arg(n), QStringLiteral("TPlusCharge"), sheetNames());
            ++rows;
        }
        // Nine of the ten columns FjGS02 to FjGS11 hold a formula.
        QCOMPARE(rows, 9);
    }

    // The delivered line formula and recalculation settings give the
    // figures their text gave when it was put into the statement as
    // written, as the program did before (empty and odd values included).
    void deliveredFormulasKeepTheirFigures()
    {
        // A quote of its own keeps these lines apart from the fixture line on BJ-1.
        const QString code = QStringLiteral("BJ-F");
        // The parent line has ItemID 0, and the lines from parts hang under it through ItemID.
        const qint64 item = InsertRow(QStringLiteral("TQuos"), {{QStringLiteral("QuosACode"), code}, {QStringLiteral("ItemID"), 0},
                                                               {QStringLiteral("QuosNumber"), 3.0}, {QStringLiteral("QuosInPrice"), 1.5}});
        // An invalid QVariant stands for an empty value in the rows below.
        const QVariant e;
        // Each row gives price, quantity, discount and purchase price, in that order.
        const QList<QVariantList> parts{{12.5, 4, 0.9, 8}, {e, 3, 1, 2.25}, {7, e, e, e}, {0.1, 3, 0.3333, 0.7}, {-5, 2, 1, 10}, {e, e, e, e}};
        QList<qint64> ids{item};
        for (const QVariantList &p : parts)
            ids << InsertRow(QStringLiteral("TQuos"), {{QStringLiteral("QuosACode"), code}, {QStringLiteral("ItemID"), item},
                                                      {QStringLiteral("QuosPrice"), p.at(0)}, {QStringLiteral("QuosNumber"), p.at(1)},
                                                      {QStringLiteral("QuosDiscount"), p.at(2)}, {QStringLiteral("QuosInPrice"), p.at(3)}});
        auto lines = [&] {
            QList<QVariantList> out;
            QSqlQuery q = Query(QStringLiteral("select QuosMoney, QuosCost, QuosGain from TQuos where QuosACode = ? order by QuosItemID"), {code});
            while (q.next())
                out << QVariantList{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
            return out;
        };
        const QString line = QueryValue(QStringLiteral("select Formula from DicGrid where GridID = 16")).toString();
        QList<QVariantList> before;
        {
            Transaction tx; // rolled back
            // Splices the stored text into the statement as written and reads the resulting
            // figures inside the transaction. Once the scope ends, the lines go back to their old
            // values before formula::update runs on the same rows.
            Query(QStringLiteral("update TQuos set ") + line + QStringLiteral(" where QuosACode = ?"), {code});
            before = lines();
        }
        formula::update(QStringLiteral("TQuos"), line, QStringLiteral("QuosACode = ?"), {code}, QStringLiteral("表格16的计算公式"));
        QCOMPARE(lines(), before);

        const QString sums = GetConfigText(QStringLiteral("Y01QP003"));
        QSqlQuery raw = Query(QStringLiteral("select ") + sums + QStringLiteral(" from TQuos where QuosACode = ? and ItemID = ?"), {code, item});
        QVERIFY(raw.next());
        // The result map's keys are the aliases in lower case. They are compared with the raw
        // query's columns by position, first and second.
        const QVariantMap row = formula::selectRow(QStringLiteral("TQuos"), sums, QStringLiteral("QuosACode = ? and ItemID = ?"), {code, item},
                                                   QStringLiteral("Y01QP003"));
        QCOMPARE(row.value(QStringLiteral("quosprice")).toDouble(), raw.value(0).toDouble());
        QCOMPARE(row.value(QStringLiteral("quoscost")).toDouble(), raw.value(1).toDouble());

        const QString total = GetConfigText(QStringLiteral("Y01QP005"));
        // The total expression is evaluated on every line, parent included, both compiled and
        // spliced raw, and the two results must be equal.
        for (qint64 id : ids)
            QCOMPARE(formula::scalar(QStringLiteral("TQuos"), total, QStringLiteral("QuosItemID = ?"), {id}, QStringLiteral("Y01QP005")).toDouble(),
                     QueryValue(QStringLiteral("select ") + total + QStringLiteral(" from TQuos where QuosItemID = ?"), {id}).toDouble());
    }

    // Values the grammar allows, evaluated on the fixture line (price 12.5,
    // quantity 4, no discount, memo "it's", date 2024-03-05): the same
    // result on both back ends.
    void validFormulas_data()
    {
        QTest::addColumn<QString>("text");
        // The fixture line has QuosDiscount unset, which is the empty side used by several rows
        // below.
        QTest::addColumn<QVariant>("expected"); // invalid: empty result
        const QVariant none;
        QTest::newRow("text with a doubled quote") << "'it''s'" << QVariant(QStringLiteral("it's"));
        QTest::newRow("compared with a quote inside") << "case when QuosMemo = 'it''s' then 1 else 0 end" << QVariant(1.0);
        QTest::newRow("statement marks inside a text") << "'a;b--c/*$$' || QuosMemo" << QVariant(QStringLiteral("a;b--c/*$$it's"));
        QTest::newRow("Chinese text") << "'报价：' || QuosMemo" << QVariant(QStringLiteral("报价：it's"));
        // With quantity 4 on the fixture line, -5 + 4 gives -1.
        QTest::newRow("negative number") << "-5 + QuosNumber" << QVariant(-1.0);
        QTest::newRow("minus a negative number") << "QuosNumber - -2" << QVariant(6.0);
        QTest::newRow("negated column") << "-QuosPrice" << QVariant(-12.5);
        // The fixture price is 12.5, and 12.5 - 20 = -7.5; negating it gives 7.5.
        QTest::newRow("negated parenthesis") << "-(QuosPrice - 20)" << QVariant(7.5);
        QTest::newRow("* before +") << "2 + 3 * 4" << QVariant(14.0);
        QTest::newRow("parentheses first") << "(2 + 3) * 4" << QVariant(20.0);
        QTest::newRow("- from the left") << "10 - 4 - 3" << QVariant(3.0);
        // Division groups from the left: 12.5 / 5 = 2.5, then 2.5 / 2 = 1.25.
        QTest::newRow("/ from the left") << "QuosPrice / 5 / 2" << QVariant(1.25);
        // Both operands are whole numbers, so the quotient is truncated to 3 on both back ends.
        QTest::newRow("whole numbers divide whole") << "7 / 2" << QVariant(3.0);
        QTest::newRow("a decimal divides exactly") << "7 / 2.0" << QVariant(3.5);
        // Dividing by zero must give an empty result rather than an error.
        QTest::newRow("by zero is empty") << "QuosPrice / 0" << none;
        QTest::newRow("exponent and leading point") << "1.5e2 + .5" << QVariant(150.5);
        // + binds tighter than ||, so 1 + 2 becomes 3 first and then 'n' || 3 gives "n3".
        QTest::newRow("|| after +") << "'n' || 1 + 2" << QVariant(QStringLiteral("n3"));
        // and binds tighter than or, so this reads true or (false and false), which is true.
        QTest::newRow("and before or")
            << "case when QuosPrice > 1 or QuosPrice > 100 and QuosPrice < 0 then 1 else 0 end" << QVariant(1.0);
        QTest::newRow("not of a comparison") << "case when not QuosPrice > 20 then 1 else 0 end" << QVariant(1.0);
        QTest::newRow("is null") << "case when QuosDiscount is null and QuosPrice is not null then 1 else 0 end" << QVariant(1.0);
        QTest::newRow("<> and !=") << "case when QuosMemo <> 'x' and QuosNumber != 5 then 1 else 0 end" << QVariant(1.0);
        // The date column compares with date-shaped texts. 2024-03-05 lies within [2024-03-05,
        // 2024-03-06).
        QTest::newRow("date against a text") << "case when QuosDate01 >= '2024-03-05' and QuosDate01 < '2024-03-06' then 1 else 0 end"
                                             << QVariant(1.0);
        // Quantity 4 > 3 takes the outer branch; price 12.5 fails < 10 but passes < 20, giving 2.
        QTest::newRow("nested case")
            << "case when QuosNumber > 3 then case when QuosPrice < 10 then 1 when QuosPrice < 20 then 2 else 3 end else 4 end"
            << QVariant(2.0);
        QTest::newRow("case without else") << "case when QuosPrice < 0 then 1 end" << none;
        // 12.5 / 3 = 4.1666…, rounded to two places gives 4.17.
        QTest::newRow("round with places") << "round(QuosPrice / 3, 2)" << QVariant(4.17);
        // round(2.5) = 3 and round(-2.5) = -3, so 3 + (-3 × 10) = -27.
        QTest::newRow("round half away from zero") << "round(2.5) + round(-2.5) * 10" << QVariant(-27.0);
        // Negative places are treated as 0, so round(12.5) gives 13.
        QTest::newRow("round to negative places as 0") << "round(QuosPrice, -1)" << QVariant(13.0);
        // 12.5 × 0.13 = 1.625, which must round to 1.63 on both back ends.
        QTest::newRow("round of a money amount") << "round(QuosPrice * 0.13, 2)" << QVariant(1.63);
        QTest::newRow("min of two") << "min(QuosPrice, QuosNumber)" << QVariant(4.0);
        QTest::newRow("max with a number") << "max(QuosPrice, 20)" << QVariant(20.0);
        // Two-argument min with an empty side gives an empty result.
        QTest::newRow("min with an empty side") << "min(QuosPrice, QuosDiscount)" << none;
        // The discount is empty, so coalesce gives 0.5, and 0.5 × 12.5 = 6.25.
        QTest::newRow("coalesce") << "coalesce(QuosDiscount, 0.5) * QuosPrice" << QVariant(6.25);
        // The quantity equals 4, so nullif gives an empty result.
        QTest::newRow("nullif") << "nullif(QuosNumber, 4)" << none;
        QTest::newRow("abs") << "abs(QuosInPrice - QuosPrice)" << QVariant(10.5);
        // Names match regardless of case: 12.5 × 4 = 50.
        QTest::newRow("names in any case") << "QUOSPRICE * quosnumber" << QVariant(50.0);
    }
    void validFormulas()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The text is compiled as in storage first, then evaluated on the fixture line alone.
        formula::check(text, formula::Kind::Expression, QStringLiteral("test"), QStringLiteral("TQuos"));
        const QVariant got = formula::scalar(QStringLiteral("TQuos"), text, QStringLiteral("QuosItemID = ?"), {m_line}, QStringLiteral("test"));
        // An invalid expected value requires an empty result. Strings compare as text; anything
        // else must be non-empty and within 1e-9 of the expected number.
        if (!expected.isValid()) {
            QVERIFY2(got.isNull(), qPrintable(got.toString()));
        } else if (expected.typeId() == QMetaType::QString) {
            QCOMPARE(got.toString(), expected.toString());
        } else {
            QVERIFY2(!got.isNull() && std::abs(got.toDouble() - expected.toDouble()) < 1e-9,
                     qPrintable(QStringLiteral("%1, expected %2").arg(got.toString(), expected.toString())));
        }
    }

    // The formula's own values are bound around the caller's: before the
    // where clause in the set and select lists, after it in the changed-rows
    // test. A mix-up would choose other rows or none.
    void valuesBoundInOrder()
    {
        // The where clause below matches only this line: quote BJ-1 with ItemID m_line. The
        // fixture line has ItemID 0, and the next line belongs to BJ-2.
        InsertRow(QStringLiteral("TQuos"), {{QStringLiteral("QuosACode"), QStringLiteral("BJ-1")}, {QStringLiteral("ItemID"), m_line},
                                            {QStringLiteral("QuosPrice"), 3.0}, {QStringLiteral("QuosNumber"), 2.0}});
        InsertRow(QStringLiteral("TQuos"), {{QStringLiteral("QuosACode"), QStringLiteral("BJ-2")}, {QStringLiteral("ItemID"), m_line},
                                            {QStringLiteral("QuosPrice"), 100.0}, {QStringLiteral("QuosNumber"), 1.0}});
        const QString where = QStringLiteral("QuosACode = ? and ItemID = ?");
        // On the one matching line: 3 × 2 × 2 + 1 = 13 for Total; count 1; and 3 > 2 gives 'big'.
        // If the formula's own values were bound in the caller's places, another line or none
        // would be summed.
        const QVariantMap r = formula::selectRow(QStringLiteral("TQuos"),
                                                 QStringLiteral("sum(QuosPrice * QuosNumber * 2) + 1 as Total, count(*) as Lines, "
                                                                "max(case when QuosPrice > 2 then 'big' else 'small' end) as Size"),
                                                 where, {QStringLiteral("BJ-1"), m_line}, QStringLiteral("test"));
        QCOMPARE(r.value(QStringLiteral("total")).toDouble(), 13.0);
        QCOMPARE(r.value(QStringLiteral("lines")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("size")).toString(), QStringLiteral("big"));
        // The first update turns money into 3 × 10 + 0.5 = 30.5 and reports one row. Run again
        // with the same values, it reports 0, because nothing differs.
        const QString f = QStringLiteral("QuosMoney = QuosPrice * 10 + 0.5, QuosGain = -1");
        QCOMPARE(formula::update(QStringLiteral("TQuos"), f, where, {QStringLiteral("BJ-1"), m_line}, QStringLiteral("test")), 1);
        QCOMPARE(formula::update(QStringLiteral("TQuos"), f, where, {QStringLiteral("BJ-1"), m_line}, QStringLiteral("test")), 0);
        QCOMPARE(QueryValue(QStringLiteral("select QuosMoney from TQuos where QuosACode = 'BJ-1' and ItemID = ?"), {m_line}).toDouble(), 30.5);
        // The BJ-2 line kept its empty money, so the update reached no other quote.
        QCOMPARE(QueryValue(QStringLiteral("select QuosMoney from TQuos where QuosACode = 'BJ-2'")).isNull(), true);
        QCOMPARE(formula::assign(QStringLiteral("TQuos"), QStringLiteral("QuosMemo"), QStringLiteral("'n=' || QuosNumber * 1"),
                                 where, {QStringLiteral("BJ-2"), m_line}, QStringLiteral("test")),
                 1);
        // Only "n=1" is compared, so the text form of the number after it is not pinned.
        QCOMPARE(QueryValue(QStringLiteral("select QuosMemo from TQuos where QuosACode = 'BJ-2'")).toString().left(3), QStringLiteral("n=1"));
    }
};

} // namespace

// Returns a new test object for the caller to run.
QObject *makeFormulaTests() { return new FormulaTests; }

#include "FormulaTests.moc"
