// Report subsystem tests: the Chinese upper-case functions, expressions,
// templates and the layout engine on in-memory datasets first; then print
// menus, datasets on the working database, the delivered templates and the
// command line on SQLite and PostgreSQL; then the windows.
#include "support/TestBackends.h"

#include "core/Authority.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Session.h"
#include "reports/CnFunctions.h"
#include "reports/DocumentDatasets.h"
#include "reports/Expression.h"
#include "reports/PrintMenu.h"
#include "reports/ReportDataset.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRender.h"
#include "reports/ReportTemplate.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qx;
using qxtest::ScratchDb;

namespace {

// Text of a PDF as a reader extracts it; empty when pdftotext is missing.
QString pdfText(const QByteArray &pdf, bool *available = nullptr)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (available)
        *available = !tool.isEmpty();
    if (tool.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("r.pdf"));
    QFile out(f);
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    out.close();
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), f, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray wrap(const QString &bands, const QString &page = QStringLiteral("<page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>"))
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"t\">\n") + page + QStringLiteral("\n") + bands +
            QStringLiteral("\n</report>\n"))
        .toUtf8();
}

// Quotes with item lines in memory: 2 quotes, items following the current quote.
struct QuoteData {
    TableDataset head{QStringLiteral("报价列表"), {QStringLiteral("QuoACode"), QStringLiteral("QuoDate"), QStringLiteral("ClientName")}};
    TableDataset allItems{QStringLiteral("all"), {QStringLiteral("QuosACode"), QStringLiteral("QuosGoodsName"), QStringLiteral("QuosType"),
                                                  QStringLiteral("QuosNumber"), QStringLiteral("QuosPrice"), QStringLiteral("QuosMoney")}};

    // Item lines of the current quote: a view that follows the head.
    struct Items : ReportDataset {
        QuoteData *d;
        int cur = 0;
        explicit Items(QuoteData *d) : d(d) {}
        QList<int> rows() const
        {
            QList<int> r;
            const QVariant code = d->head.currentValue(QStringLiteral("QuoACode"));
            for (int i = 0; i < d->allItems.rowCount(); ++i)
                if (d->allItems.value(i, 0) == code)
                    r << i;
            return r;
        }
        QString name() const override { return QStringLiteral("报价项目"); }
        QStringList fieldNames() const override { return d->allItems.fieldNames(); }
        int rowCount() const override { return int(rows().size()); }
        QVariant value(int row, int field) const override { return d->allItems.value(rows().value(row, -1), field); }
        int currentRow() const override { return rowCount() ? std::min(cur, rowCount() - 1) : -1; }
        void setCurrentRow(int row) override { cur = row; }
    } items{this};

    QuoteData(int itemsPerQuote = 3)
    {
        head.setRows({{QStringLiteral("BJ-001"), QDate(2024, 5, 1), QStringLiteral("甲公司")},
                      {QStringLiteral("BJ-002"), QDate(2024, 10, 10), QStringLiteral("乙公司")}});
        for (const char *code : {"BJ-001", "BJ-002"})
            for (int i = 1; i <= itemsPerQuote; ++i)
                allItems.appendRow({QLatin1String(code), QStringLiteral("商品%1").arg(i), i <= (itemsPerQuote + 1) / 2 ? QStringLiteral("甲类") : QStringLiteral("乙类"),
                                    double(i), 10.0 * i, 10.0 * i * i});
    }
    DatasetLookup lookup()
    {
        return [this](const QString &n) -> ReportDataset * {
            if (n == head.name())
                return &head;
            if (n == items.name())
                return &items;
            return nullptr;
        };
    }
};

QStringList texts(const PreparedPage &p)
{
    QStringList l;
    for (const PreparedObject &o : p.objects)
        if (o.kind == ReportObject::Text)
            l << o.text;
    return l;
}

} // namespace

// ====================================================================
class FunctionTests : public QObject {
    Q_OBJECT
private slots:
    void floatToCnMoney_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << "整";
        QTest::newRow("0.01") << 0.01 << "壹分";
        QTest::newRow("0.1") << 0.1 << "壹角";
        QTest::newRow("0.125 tie to even") << 0.125 << "壹角贰分";
        QTest::newRow("2.675") << 2.675 << "贰元陆角柒分";
        QTest::newRow("9.999 carries into yuan") << 9.999 << "壹拾元整";
        QTest::newRow("10.5") << 10.5 << "壹拾元零伍角";
        QTest::newRow("20.07") << 20.07 << "贰拾元零柒分";
        QTest::newRow("101") << 101.0 << "壹佰零壹元整";
        QTest::newRow("1010") << 1010.0 << "壹仟零壹拾元整";
        QTest::newRow("1234.56") << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
        QTest::newRow("30000.3") << 30000.3 << "叁万元零叁角";
        QTest::newRow("100100") << 100100.0 << "壹拾万零壹佰元整";
        QTest::newRow("1010000") << 1010000.0 << "壹佰零壹万元整";
        QTest::newRow("10010000") << 10010000.0 << "壹仟零壹万元整";
        QTest::newRow("100000001") << 100000001.0 << "壹亿零壹元整";
        QTest::newRow("120000000") << 120000000.0 << "壹亿贰仟万元整";
        QTest::newRow("1234567890.12") << 1234567890.12 << "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元零壹角贰分";
        QTest::newRow("-5.2 negative prefix") << -5.2 << "（负）伍元贰角";
        QTest::newRow("0.5 jiao without 整") << 0.5 << "伍角";
        QTest::newRow("1") << 1.0 << "壹元整";
        QTest::newRow("10") << 10.0 << "壹拾元整";
        QTest::newRow("0.135 tie to even up") << 0.135 << "壹角肆分";
        QTest::newRow("beyond 拾亿: no unit") << 12345678901.0 << "壹贰拾叁亿肆仟伍佰陆拾柒万捌仟玖佰零壹元整";
    }
    void floatToCnMoney()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(FloatToCnMoney(amount), expected);
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::newRow("2024-01-01") << QDate(2024, 1, 1) << "贰零贰肆" << "零壹" << "零壹";
        QTest::newRow("2010-09-09") << QDate(2010, 9, 9) << "贰零壹零" << "零玖" << "零玖";
        QTest::newRow("month 10, day 10") << QDate(2010, 10, 10) << "贰零壹零" << "零壹拾" << "壹拾";
        QTest::newRow("11, 15") << QDate(1999, 11, 15) << "壹玖玖玖" << "壹拾壹" << "壹拾伍";
        QTest::newRow("12, 20") << QDate(2000, 12, 20) << "贰零零零" << "壹拾贰" << "贰拾";
        QTest::newRow("day 21") << QDate(2000, 12, 21) << "贰零零零" << "壹拾贰" << "贰拾壹";
        QTest::newRow("day 30") << QDate(2000, 12, 30) << "贰零零零" << "壹拾贰" << "叁拾";
        QTest::newRow("day 31") << QDate(2000, 12, 31) << "贰零零零" << "壹拾贰" << "叁拾壹";
    }
    void dates()
    {
        QFETCH(QDate, date);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QCOMPARE(DateToCnYear(date), year);
        QCOMPARE(DateToCnMonth(date), month);
        QCOMPARE(DateToCnDate(date), day);
    }

    void handlerTakesAnyCaseAndDaySerials()
    {
        QString r;
        QVERIFY(CallReportFunction(QStringLiteral("floattocnmoney"), 1234.56, &r));
        QCOMPARE(r, QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
        // 45292 is 2024-01-01 as a day count since 1899-12-30.
        QVERIFY(CallReportFunction(QStringLiteral("DATETOCNYEAR"), 45292.0, &r));
        QCOMPARE(r, QStringLiteral("贰零贰肆"));
        QVERIFY(CallReportFunction(QStringLiteral("DateToCnMonth"), QDate(2024, 10, 3), &r));
        QCOMPARE(r, QStringLiteral("零壹拾"));
        QVERIFY(!CallReportFunction(QStringLiteral("FloatToCn"), 1.0, &r));
        QCOMPARE(std::size(kReportFunctions), size_t(4));
        QCOMPARE(QString::fromUtf16(kReportFunctionCategory), QStringLiteral("Velunor函数"));
    }
};

// ====================================================================
class ExpressionTests : public QObject {
    Q_OBJECT

    struct Env : ExprEnvironment {
        TableDataset set{QStringLiteral("报价项目"),
                         {QStringLiteral("QuosPrice"), QStringLiteral("QuosNumber"), QStringLiteral("QuosGoodsName"), QStringLiteral("QuoDate"),
                          QStringLiteral("Empty")},
                         {{1234.5, 3.0, QStringLiteral("螺栓"), QDate(2024, 10, 10), QVariant()}}};
        ReportDataset *dataset(const QString &n) override { return n == set.name() ? &set : nullptr; }
        bool variable(const QString &n, QVariant *v) override
        {
            if (n == QLatin1String("PAGE") || n == QLatin1String("PAGE#")) {
                *v = 2.0;
                return true;
            }
            return false;
        }
    };

    static QString run(const QString &text)
    {
        Env env;
        QString out;
        const TextTemplate t = TextTemplate::parse(text);
        for (const auto &p : t.parts()) {
            try {
                out += p.expression ? ValueText(p.expression->evaluate(env)) : p.literal;
            } catch (ExprError &e) {
                e.position += p.offset; // as the engine reports it: within the whole text
                throw;
            }
        }
        return out;
    }

private slots:
    void evaluates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("literal only") << "报价单" << "报价单";
        QTest::newRow("field") << "单价：[报价项目.\"QuosPrice\"]" << "单价：1234.5";
        QTest::newRow("unquoted field, any case") << "[报价项目.quosgoodsname]" << "螺栓";
        QTest::newRow("fully quoted") << "[\"报价项目\".\"QuosNumber\"]" << "3";
        QTest::newRow("arithmetic and precedence") << "[1 + 2 * 3 - (4 - 1) / 3]" << "6";
        QTest::newRow("div mod") << "[7 div 2]-[7 mod 4]" << "3-3";
        QTest::newRow("unary minus") << "[-报价项目.\"QuosNumber\" * 2]" << "-6";
        QTest::newRow("plus joins text") << "['第' + 2 + '页']" << "第2页";
        QTest::newRow("ampersand joins") << "[报价项目.\"QuosGoodsName\" & '×' & 报价项目.\"QuosNumber\"]" << "螺栓×3";
        QTest::newRow("comparisons") << "[1 < 2][2 <= 2][3 > 4][3 >= 4][1 = 1][1 <> 1]" << "是是否否是否";
        QTest::newRow("text comparison") << "['abc' = 'abc']" << "是";
        QTest::newRow("and or not") << "[(1 < 2) and not (2 < 1) or false]" << "是";
        QTest::newRow("IIF") << "[IIF(报价项目.\"QuosPrice\" > 1000, '大额', '小额')]" << "大额";
        QTest::newRow("iif lower case") << "[iif(0, 'a', 'b')]" << "b";
        QTest::newRow("FormatFloat") << "[FormatFloat('#,##0.00', 报价项目.\"QuosPrice\")]" << "1,234.50";
        QTest::newRow("FormatDateTime") << "[FormatDateTime('yyyy年M月d日', 报价项目.\"QuoDate\")]" << "2024年10月10日";
        QTest::newRow("date plus days") << "[FormatDateTime('yyyy-MM-dd', 报价项目.\"QuoDate\" + 30)]" << "2024-11-09";
        QTest::newRow("upper-case money any case") << "[floattocnmoney(报价项目.\"QuosPrice\")]" << "壹仟贰佰叁拾肆元伍角";
        QTest::newRow("upper-case date parts") << "[DATETOCNYEAR(报价项目.\"QuoDate\")]年[DateToCnMonth(报价项目.\"QuoDate\")]月[datetocndate(报价项目.\"QuoDate\")]日"
                                               << "贰零贰肆年零壹拾月壹拾日";
        QTest::newRow("null field is empty") << "<[报价项目.\"Empty\"]>" << "<>";
        QTest::newRow("null field counts as 0") << "[报价项目.\"Empty\" + 1]" << "1";
        QTest::newRow("page variable") << "第[Page#]页" << "第2页";
        QTest::newRow("string functions") << "[UpperCase('ab')][Length('报价单')][Copy('abcdef', 2, 3)][Trim('  x ')]" << "AB3bcdx";
        QTest::newRow("round") << "[Round(2.345, 2)]" << "2.35";
        QTest::newRow("double bracket is literal") << "[[注]" << "[注]";
        QTest::newRow("quote inside string") << "['它''s']" << "它's";
        QTest::newRow("bracket inside string") << "['a]b']" << "a]b";
    }
    void evaluates()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(run(text), expected);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("position");
        QTest::newRow("unknown function") << "合计[Foo(1)]" << "未知的函数“FOO”" << 3;
        QTest::newRow("missing paren") << "[IIF(1, 2, 3]" << "缺少“)”" << 12;
        QTest::newRow("unclosed bracket") << "ab[1 + 2" << "没有对应的“]”" << 2;
        QTest::newRow("unclosed string") << "['abc]" << "没有对应的“]”" << 0;
        QTest::newRow("arity") << "[IIF(1, 2)]" << "参数个数不对" << 1;
        QTest::newRow("trailing garbage") << "[1 2]" << "多余的内容" << 3;
        QTest::newRow("incomplete") << "[1 +]" << "表达式不完整" << 4;
        QTest::newRow("unknown dataset") << "[无此数据.\"X\"]" << "没有名为“无此数据”的数据集" << 1;
        QTest::newRow("unknown field") << "[报价项目.\"Nope\"]" << "没有字段“Nope”" << 1;
        QTest::newRow("unknown name") << "[QuosPrice]" << "未知的名称" << 1;
        QTest::newRow("division by zero") << "[1 / (2 - 2)]" << "除数为零" << 3;
        QTest::newRow("text is not a number") << "[报价项目.\"QuosGoodsName\" * 2]" << "不是数值" << 1;
    }
    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, position);
        try {
            run(text);
            QFAIL("no error");
        } catch (const ExprError &e) {
            QVERIFY2(e.message.contains(message), qPrintable(e.message));
            QCOMPARE(e.position, position);
        }
    }

    void numberFormats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands") << 1234567.891 << "#,##0.00" << "1,234,567.89";
        QTest::newRow("negative") << -1234.5 << "#,##0.00" << "-1,234.50";
        QTest::newRow("optional decimals") << 2.5 << "0.##" << "2.5";
        QTest::newRow("no decimals rounds half up") << 2.5 << "0" << "3";
        QTest::newRow("prefix") << 99.0 << "¥#,##0.00" << "¥99.00";
        QTest::newRow("percent") << 0.125 << "0.0%" << "12.5%";
        QTest::newRow("negative section") << -5.0 << "0.00;(0.00)" << "(5.00)";
        QTest::newRow("zero section") << 0.0 << "0.00;-0.00;—" << "—";
        QTest::newRow("rounds to zero: no minus") << -0.001 << "0.00" << "0.00";
        QTest::newRow("leading zeros") << 7.0 << "000" << "007";
    }
    void numberFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(FormatNumber(value, pattern), expected);
    }
};

// ====================================================================
class EngineTests : public QObject {
    Q_OBJECT
private slots:
    void templateErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("object");
        QTest::newRow("not xml") << QByteArray("<report><band") << "XML" << 1 << "";
        QTest::newRow("empty") << QByteArray("  ") << "模板是空的" << 0 << "";
        QTest::newRow("wrong root") << QByteArray("<x/>") << "<report>" << 1 << "";
        QTest::newRow("unknown band type") << wrap(QStringLiteral("<band type=\"nope\" name=\"B1\" height=\"5\"/>")) << "未知的数据区类型" << 4 << "B1";
        QTest::newRow("data band without dataset") << wrap(QStringLiteral("<band type=\"masterData\" name=\"M\" height=\"5\"/>")) << "dataset" << 4 << "M";
        QTest::newRow("bad number")
            << wrap(QStringLiteral("<band type=\"summary\" name=\"S\" height=\"5\">\n<text name=\"T\" left=\"x\"/></band>")) << "left" << 5 << "T";
        QTest::newRow("unknown attribute")
            << wrap(QStringLiteral("<band type=\"summary\" name=\"S\" height=\"5\">\n<text name=\"T\" colour=\"red\"/></band>")) << "colour" << 5 << "T";
        QTest::newRow("duplicate name")
            << wrap(QStringLiteral("<band type=\"summary\" name=\"S\" height=\"5\">\n<text name=\"S\"/></band>")) << "重复" << 5 << "S";
        QTest::newRow("margins too wide") << wrap(QString(), QStringLiteral("<page paper=\"A5\" left=\"100\" right=\"60\"/>")) << "页边距" << 3 << "";
        QTest::newRow("unknown paper") << wrap(QString(), QStringLiteral("<page paper=\"A9\"/>")) << "纸张" << 3 << "";
    }
    void templateErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(QString, object);
        try {
            ReportTemplate::fromXml(xml);
            QFAIL("no error");
        } catch (const ReportError &e) {
            QVERIFY2(e.what.contains(message), qPrintable(e.message()));
            QCOMPARE(e.line, line);
            QCOMPARE(e.object, object);
            QVERIFY(e.message().startsWith(QStringLiteral("报表模板错误")));
        }
    }

    void expressionErrorsSayWhere_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("object");
        const QString head = QStringLiteral("<band type=\"reportTitle\" name=\"Title\" height=\"10\">\n");
        QTest::newRow("syntax, on the second line of the text")
            << head + QStringLiteral("<text name=\"Memo1\">合计\n金额：[SUM(]</text></band>") << "表达式不完整" << 6 << 9 << "Memo1";
        QTest::newRow("unknown dataset at run time")
            << head + QStringLiteral("<text name=\"Memo2\">[无此.\"X\"]</text></band>") << "没有名为“无此”的数据集" << 5 << 21 << "Memo2";
        QTest::newRow("aggregate over a missing band")
            << head + QStringLiteral("<text name=\"Memo3\">[SUM(报价项目.\"QuosMoney\", Nope)]</text></band>") << "没有名为“Nope”的数据区" << 5 << 21 << "Memo3";
        QTest::newRow("data band on a dataset nobody offers")
            << QStringLiteral("<band type=\"masterData\" name=\"Data9\" dataset=\"无人提供\" height=\"5\"/>") << "没有名为“无人提供”的数据集" << 4 << 0 << "Data9";
        QTest::newRow("group footer without header")
            << QStringLiteral("<band type=\"masterData\" name=\"D\" dataset=\"报价项目\" height=\"5\"/>\n<band type=\"groupFooter\" name=\"GF\" height=\"5\"/>")
            << "分组页脚没有对应的分组页眉" << 5 << 0 << "GF";
    }
    void expressionErrorsSayWhere()
    {
        QFETCH(QString, bands);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, object);
        QuoteData data;
        data.head.setCurrentRow(1);
        try {
            PrepareReport(ReportTemplate::fromXml(wrap(bands)), data.lookup());
            QFAIL("no error");
        } catch (const ReportError &e) {
            QVERIFY2(e.what.contains(message), qPrintable(e.message()));
            QCOMPARE(e.line, line);
            if (column)
                QCOMPARE(e.column, column);
            QCOMPARE(e.object, object);
        }
        // A failed run leaves the datasets where the window had them.
        QCOMPARE(data.head.currentRow(), 1);
    }

    void masterDetailGroupsAndTotals()
    {
        QuoteData data;
        data.head.setCurrentRow(1);
        const QByteArray xml = wrap(QStringLiteral(R"(
<band type="reportTitle" name="Title" height="10"><text name="T" width="100" height="8">报价汇总</text></band>
<band type="pageHeader" name="PH" height="6"><text name="PHT" width="100" height="5">页眉</text></band>
<band type="columnHeader" name="CH" height="6"><text name="CHT" width="100" height="5">列标题</text></band>
<band type="masterData" name="Head" dataset="报价列表" height="8">
  <text name="HeadCode" width="100" height="6">单号 [报价列表."QuoACode"]</text></band>
<band type="groupHeader" name="GH" condition="[报价项目.&quot;QuosType&quot;]" height="6">
  <text name="GHT" width="100" height="5">类别 [报价项目."QuosType"]</text></band>
<band type="detailData" name="Items" dataset="报价项目" height="6">
  <text name="Line" width="100" height="5">[Line#]. [报价项目."QuosGoodsName"] [报价项目."QuosMoney"]</text></band>
<band type="masterFooter" name="MF" height="6">
  <text name="MFT" width="100" height="5">单数 [COUNT(Head)] 合计 [SUM(报价项目."QuosMoney", Items)]</text></band>
<band type="summary" name="Sum" height="6">
  <text name="SumT" width="100" height="5">总额 [FormatFloat('#,##0.00', SUM(报价项目."QuosMoney", Items))] 大写 [FloatToCnMoney(SUM(报价项目."QuosMoney", Items))]</text></band>
<band type="pageFooter" name="PF" height="6"><text name="PFT" width="100" height="5">第[Page#]页 共[TotalPages#]页</text></band>
)"));
        // Groups may only be on master bands.
        QVERIFY_THROWS_EXCEPTION(ReportError, PrepareReport(ReportTemplate::fromXml(xml), data.lookup()));

        const QByteArray ok = QByteArray(xml).replace("<band type=\"groupHeader\" name=\"GH\" condition=\"[报价项目.&quot;QuosType&quot;]\" height=\"6\">\n  <text name=\"GHT\" width=\"100\" height=\"5\">类别 [报价项目.\"QuosType\"]</text></band>", "");
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(ok), data.lookup());
        QCOMPARE(r.pages.size(), 1);
        const QStringList t = texts(r.pages.first());
        const QStringList expected{QStringLiteral("报价汇总"), QStringLiteral("页眉"), QStringLiteral("列标题"),
                                   QStringLiteral("单号 BJ-001"), QStringLiteral("1. 商品1 10"), QStringLiteral("2. 商品2 40"), QStringLiteral("3. 商品3 90"),
                                   QStringLiteral("单号 BJ-002"), QStringLiteral("1. 商品1 10"), QStringLiteral("2. 商品2 40"), QStringLiteral("3. 商品3 90"),
                                   QStringLiteral("单数 2 合计 280"), QStringLiteral("总额 280.00 大写 贰佰捌拾元整"), QStringLiteral("第1页 共1页")};
        QCOMPARE(t, expected);
        // Positions: the title sits at the top margin, bands follow each other.
        QCOMPARE(r.pages.first().objects.first().rect.top(), 10.0);
        QCOMPARE(r.pages.first().objects.at(1).rect.top(), 20.0);
        // The page footer sits at the bottom margin.
        QCOMPARE(r.pages.first().objects.last().rect.top(), 297.0 - 10 - 6);
        // The window's rows are where they were.
        QCOMPARE(data.head.currentRow(), 1);
    }

    void groupsWithFootersAndPaging()
    {
        // 60 item lines of one quote grouped by type; 10 mm rows on a small page.
        QuoteData data(60);
        const QByteArray xml = wrap(QStringLiteral(R"(
<band type="pageHeader" name="PH" height="10"><text name="PHT" width="100" height="5">第[Page]页/共[TotalPages]页</text></band>
<band type="columnHeader" name="CH" height="10" printOnEveryPage="true"><text name="CHT" width="100" height="5">名称</text></band>
<band type="groupHeader" name="GH" condition="报价项目.&quot;QuosType&quot;" height="10" keepTogether="false">
  <text name="GHT" width="100" height="5">[报价项目."QuosType"]</text></band>
<band type="masterData" name="Items" dataset="报价项目" height="10">
  <text name="L" width="100" height="5">[报价项目."QuosGoodsName"]</text></band>
<band type="groupFooter" name="GF" height="10"><text name="GFT" width="100" height="5">小计 [COUNT(Items)] [SUM(报价项目."QuosNumber")]</text></band>
<band type="pageFooter" name="PF" height="10"><text name="PFT" width="100" height="5">本页 [SUM(报价项目."QuosNumber")]</text></band>
)"),
                                    QStringLiteral("<page paper=\"custom\" width=\"100\" height=\"150\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>"));
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(xml), data.lookup());
        // Per page: header, column header, then up to 12 bands, footer.
        QStringList all;
        double pageSum = 0;
        for (const PreparedPage &p : r.pages) {
            const QStringList t = texts(p);
            QCOMPARE(t.at(0), QStringLiteral("第%1页/共%2页").arg(&p - r.pages.data() + 1).arg(r.pages.size()));
            QCOMPARE(t.at(1), QStringLiteral("名称"));
            QVERIFY(t.last().startsWith(QStringLiteral("本页 ")));
            pageSum += t.last().mid(3).toDouble();
            all << t.mid(2, t.size() - 3);
            QVERIFY(t.size() - 3 <= 12);
        }
        QCOMPARE(pageSum, 60.0 * 61 / 2); // every row counted on exactly one page
        QCOMPARE(all.count(QStringLiteral("甲类")), 1);
        QCOMPARE(all.count(QStringLiteral("乙类")), 1);
        QVERIFY(all.contains(QStringLiteral("小计 30 465")));  // 1..30
        QVERIFY(all.contains(QStringLiteral("小计 30 1365"))); // 31..60
        QCOMPARE(all.size(), 60 + 4);
        QCOMPARE(r.pages.size(), 6); // 64 bands, 12 a page
    }

    void keepTogetherAndPageBreaks()
    {
        QuoteData data(2);
        // Each quote: head 30 mm + 2 items 30 mm = 90 mm; page holds 100 mm.
        const QString bands = QStringLiteral(R"(
<band type="masterData" name="Head" dataset="报价列表" height="30" keepTogether="%1" pageBreakAfter="%2">
  <text name="H" width="50" height="5">[报价列表."QuoACode"]</text></band>
<band type="detailData" name="Items" dataset="报价项目" height="30"><text name="I" width="50" height="5">[报价项目."QuosGoodsName"]</text></band>
)");
        const QString page = QStringLiteral("<page paper=\"custom\" width=\"100\" height=\"100\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>");
        auto pageTexts = [&](bool keep, bool brk) {
            const PreparedReport r = PrepareReport(ReportTemplate::fromXml(wrap(bands.arg(keep).arg(brk), page)), data.lookup());
            QList<QStringList> l;
            for (const PreparedPage &p : r.pages)
                l << texts(p);
            return l;
        };
        const QList<QStringList> flowing = pageTexts(false, false);
        QCOMPARE(flowing.size(), 2);
        QCOMPARE(flowing.at(0), (QStringList{"BJ-001", "商品1", "商品2"}));
        QCOMPARE(flowing.at(1), (QStringList{"BJ-002", "商品1", "商品2"}));
        // Heads of 20 mm make a quote 80 mm on a 110-mm page: BJ-002's head
        // still fits after BJ-001, its items do not. Kept together, the
        // whole quote moves to the next page.
        const QString shorter = QString(bands).replace(QStringLiteral("height=\"30\" keepTogether"), QStringLiteral("height=\"20\" keepTogether"));
        const QString tightPage = QString(page).replace(QStringLiteral("height=\"100\""), QStringLiteral("height=\"110\""));
        auto runPage = [&](bool keep) {
            const PreparedReport r = PrepareReport(ReportTemplate::fromXml(wrap(shorter.arg(keep).arg(false), tightPage)), data.lookup());
            QList<QStringList> l;
            for (const PreparedPage &p : r.pages)
                l << texts(p);
            return l;
        };
        QCOMPARE(runPage(false).at(0), (QStringList{"BJ-001", "商品1", "商品2", "BJ-002"}));
        QCOMPARE(runPage(true).at(0), (QStringList{"BJ-001", "商品1", "商品2"}));
        QCOMPARE(runPage(true).at(1), (QStringList{"BJ-002", "商品1", "商品2"}));
        // Page break after each head: items start on a new page.
        const QList<QStringList> broken = pageTexts(false, true);
        QCOMPARE(broken.size(), 3);
        QCOMPARE(broken.at(0), QStringList{"BJ-001"});
        QCOMPARE(broken.at(1), (QStringList{"商品1", "商品2", "BJ-002"}));
        QCOMPARE(broken.at(2), (QStringList{"商品1", "商品2"}));
    }

    void stretchGrowsBandAndCells()
    {
        TableDataset set(QStringLiteral("条款"), {QStringLiteral("Text")},
                         {{QStringLiteral("短")}, {QString(200, QChar(u'长'))}, {QStringLiteral("短")}});
        const QByteArray xml = wrap(QStringLiteral(R"(
<band type="masterData" name="D" dataset="条款" height="8" stretch="true">
  <text name="No" width="10" height="8" border="all" growToBottom="true">[Line#]</text>
  <text name="T" left="10" width="60" height="8" stretch="true" border="all" size="10">[条款."Text"]</text>
  <line name="V" left="80" top="0" width="0" height="8"/>
</band>)"));
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(xml), [&](const QString &) { return &set; });
        const auto &o = r.pages.first().objects;
        QCOMPARE(o.size(), 9);
        QCOMPARE(o.at(1).rect.height(), 8.0); // short text keeps its height
        const double tall = o.at(4).rect.height();
        QVERIFY2(tall > 30, qPrintable(QString::number(tall))); // 200 characters in 60 mm at 10 pt
        QCOMPARE(o.at(3).rect.height(), tall);                 // the number cell follows the band
        QCOMPARE(o.at(5).line.y2() - o.at(5).line.y1(), tall);  // and the vertical line
        QCOMPARE(o.at(6).rect.top(), o.at(3).rect.top() + tall); // next row starts below
    }

    void pdfTextExtractsAsWritten()
    {
        const QString words = QStringLiteral("壹仟贰佰叁拾肆元伍角陆分 角 一人口日月金言 报价单 ABC 123");
        TableDataset none(QStringLiteral("x"), {});
        ReportTemplate t = ReportTemplate::fromXml(wrap(QStringLiteral(R"(
<band type="reportTitle" name="T" height="20">
  <text name="S" width="180" height="8" font="宋体">%1</text>
  <text name="H" top="10" width="180" height="8" font="黑体" bold="true">%1</text>
</band>)").arg(words)));
        const QByteArray pdf = PdfBytes(PrepareReport(t, [&](const QString &) { return &none; }));
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY(pdf.contains("/FontFile2")); // fonts embedded
        bool available = false;
        const QString text = pdfText(pdf, &available);
        if (!available)
            QSKIP("pdftotext (poppler-utils) is not installed");
        QCOMPARE(text.count(words), 2);
        QVERIFY(!text.contains(QChar(0x2EC6))); // never the radical ⻆
    }

    void pngPages()
    {
        QuoteData data;
        const QByteArray xml = wrap(QStringLiteral(R"(
<band type="masterData" name="D" dataset="报价列表" height="20" pageBreakAfter="true">
  <rect name="R" width="50" height="10" fill="#ff0000"/><text name="T" width="50" height="10">[报价列表."QuoACode"]</text></band>)"));
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(xml), data.lookup());
        QCOMPARE(r.pages.size(), 2);
        QTemporaryDir dir;
        const QStringList files = WritePngs(r, dir.filePath(QStringLiteral("p")), 100);
        QCOMPARE(files.size(), 2);
        QImage img(files.first());
        QCOMPARE(img.width(), qRound(210 / 25.4 * 100));
        // The red rectangle starts at the 10-mm margin.
        QCOMPARE(img.pixelColor(qRound(12 / 25.4 * 100), qRound(12 / 25.4 * 100)), QColor(Qt::red));
        QCOMPARE(img.pixelColor(qRound(8 / 25.4 * 100), qRound(8 / 25.4 * 100)), QColor(Qt::white));
    }

    void roundTripThroughXml()
    {
        ReportTemplate t;
        t.name = QStringLiteral("支票");
        t.page.paper = QStringLiteral("custom");
        t.page.width = 240;
        t.page.height = 80;
        t.page.landscape = true;
        Band b;
        b.type = BandType::ReportTitle;
        b.name = QStringLiteral("Title");
        b.height = 70;
        b.stretch = true;
        ReportObject o;
        o.name = QStringLiteral("Amount");
        o.geometry = QRectF(12.5, 30, 100, 8);
        o.text = QStringLiteral("[FloatToCnMoney(票据列表.\"PjMoney\")] & <x>");
        o.align = Qt::AlignRight | Qt::AlignBottom;
        o.borders = BorderLeft | BorderBottom;
        o.format = QStringLiteral("#,##0.00");
        o.fill = QColor(QStringLiteral("#eeeeee"));
        o.bold = true;
        b.objects << o;
        ReportObject pic;
        pic.kind = ReportObject::Picture;
        pic.name = QStringLiteral("Logo");
        pic.source = ReportObject::Logo;
        pic.geometry = QRectF(0, 0, 20, 20);
        b.objects << pic;
        t.bands << b;
        const ReportTemplate back = ReportTemplate::fromXml(t.toXml());
        QCOMPARE(back.toXml(), t.toXml());
        QCOMPARE(back.page.size(), QSizeF(80, 240));
        const ReportObject &r = back.bands.first().objects.first();
        QCOMPARE(r.text, o.text);
        QCOMPARE(r.align, o.align);
        QCOMPARE(r.borders, o.borders);
        QCOMPARE(r.geometry, o.geometry);
        QCOMPARE(back.bands.first().objects.at(1).source, ReportObject::Logo);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FunctionTests functions;
    ExpressionTests expressions;
    EngineTests engine;
    return qxtest::runAll({}, {&functions, &expressions, &engine}, argc, argv);
}

#include "tst_reports.moc"
