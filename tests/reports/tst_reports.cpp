// Report subsystem tests: the Chinese upper-case functions, expressions,
// templates and the layout engine on in-memory datasets first; then print
// menus, datasets on the working database, the delivered templates and the
// command line on SQLite and PostgreSQL. The report configuration window is
// in Fr3MngTests.cpp.
#include "support/Modal.h"
#include "support/Mouse.h"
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
#include "reports/ui/PrintMenuUi.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/RPDesignerFrm.h"
#include "widgets/MessageBox.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QMenu>
#include <QGraphicsScene>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>

#include <QApplication>
#include <QPointer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qx;
using qxtest::ScratchDb;

#include <sys/stat.h>

namespace {

// Text of a PDF as a reader extracts it; empty when pdftotext is missing.
QString pdfText(const QByteArray &pdf, bool *available = nullptr)
{
    // Looks the tool up on the search path on each call. available, when given, tells the caller
    // whether the tool was found, so a test can skip instead of comparing against an empty result.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (available)
        *available = !tool.isEmpty();
    if (tool.isEmpty())
        return {};
    // The PDF goes to a temporary file because pdftotext reads a path. "-" sends the text to
    // standard output, -layout keeps the line arrangement, and -enc UTF-8 matches the decoding
    // below. The wait is capped at 30 s.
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
    // Two quote heads. Their current row decides which item lines Items shows.
    TableDataset head{QStringLiteral("报价列表"), {QStringLiteral("QuoACode"), QStringLiteral("QuoDate"), QStringLiteral("ClientName")}};
    // Item lines of both quotes together, with the quote code in column 0 for Items to match on.
    TableDataset allItems{QStringLiteral("all"), {QStringLiteral("QuosACode"), QStringLiteral("QuosGoodsName"), QStringLiteral("QuosType"),
                                                  QStringLiteral("QuosNumber"), QStringLiteral("QuosPrice"), QStringLiteral("QuosMoney")}};

    // Item lines of the current quote: a view that follows the head.
    struct Items : ReportDataset {
        QuoteData *d;
        int cur = 0;
        explicit Items(QuoteData *d) : d(d) {}
        // Recomputed on every call by scanning allItems for the head's current QuoACode, with
        // nothing cached. Moving the head's current row therefore changes the items at once.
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
        // cur is stored as given and clamped only when read: the last row when cur is past it, and
        // -1 for an empty view.
        int currentRow() const override { return rowCount() ? std::min(cur, rowCount() - 1) : -1; }
        void setCurrentRow(int row) override { cur = row; }
    } items{this};

    // For each quote, item i of n gets name 商品i, quantity i, price 10i and money 10i². Its type is
    // 甲类 for i up to (n+1)/2, else 乙类. With n = 3, items 1 and 2 are 甲类 and item 3 乙类, with moneys
    // 10, 40 and 90. With n = 60 the split is 30 and 30.
    QuoteData(int itemsPerQuote = 3)
    {
        head.setRows({{QStringLiteral("BJ-001"), QDate(2024, 5, 1), QStringLiteral("甲公司")},
                      {QStringLiteral("BJ-002"), QDate(2024, 10, 10), QStringLiteral("乙公司")}});
        for (const char *code : {"BJ-001", "BJ-002"})
            for (int i = 1; i <= itemsPerQuote; ++i)
                allItems.appendRow({QLatin1String(code), QStringLiteral("商品%1").arg(i), i <= (itemsPerQuote + 1) / 2 ? QStringLiteral("甲类") : QStringLiteral("乙类"),
                                    double(i), 10.0 * i, 10.0 * i * i});
    }
    // Gives the engine the two in-memory datasets by name. Any other name gives nullptr, which the
    // engine reports as a missing dataset.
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

// Collects only text objects, in page order, so lines, rectangles and pictures never shift the
// expected lists.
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
    // The rows pin the upper-case money rules: one 零 for a run of zeros, 整 only when there are no
    // 角 and 分, and the （负） prefix for negatives. Rounding to 分 works on the double as stored.
    // 0.125 is exact, a true tie that goes to the even 12 分. 2.675 is stored just below itself and
    // gives 267 分, and 0.135 just above, giving 14 分.
    void floatToCnMoney_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << "整";
        QTest::newRow("0.01") << 0.01 << "壹分";
        QTest::newRow("0.1") << 0.1 << "壹角";
        QTest::newRow("0.125 tie to even") << 0.125 << "壹角贰分";
        QTest::newRow("2.675") << 2.675 << "贰元陆角柒分";
        // 9.999 is 999.9 分, which rounds to 1000 分, so the carry reaches the yuan: 壹拾元整.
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
        // The unit table ends at 拾亿, so the highest digit of 12345678901 comes out as a bare 壹
        // before 贰拾叁亿.
        QTest::newRow("beyond 拾亿: no unit") << 12345678901.0 << "壹贰拾叁亿肆仟伍佰陆拾柒万捌仟玖佰零壹元整";
    }
    void floatToCnMoney()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(FloatToCnMoney(amount), expected);
    }

    // Year digits are read one by one, with 零 for 0. Months and days below 10 get a leading 零.
    // Month 10 is 零壹拾 while day 10 is 壹拾; days 20 and 30 are 贰拾 and 叁拾.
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

    // Function names match in any case, and a number stands for a day count where a date is
    // expected. An unknown name makes CallReportFunction return false. The function table must
    // hold exactly four entries.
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
// Classes that need no database register with false; DatabaseTests, which builds a scratch
// database, passes true.
QXTEST_REGISTER(FunctionTests, false);

// ====================================================================
class ExpressionTests : public QObject {
    Q_OBJECT

    struct Env : ExprEnvironment {
        // One row whose Empty field is null, to test how null prints and how it counts.
        TableDataset set{QStringLiteral("报价项目"),
                         {QStringLiteral("QuosPrice"), QStringLiteral("QuosNumber"), QStringLiteral("QuosGoodsName"), QStringLiteral("QuoDate"),
                          QStringLiteral("Empty")},
                         {{1234.5, 3.0, QStringLiteral("螺栓"), QDate(2024, 10, 10), QVariant()}}};
        // Only the name 报价项目 resolves. Anything else yields nullptr and the 没有名为… error in
        // errors().
        ReportDataset *dataset(const QString &n) override { return n == set.name() ? &set : nullptr; }
        // Only the upper-case spellings PAGE and PAGE# are matched here, yet the "page variable"
        // row writes Page# and still expects 2.
        bool variable(const QString &n, QVariant *v) override
        {
            if (n == QLatin1String("PAGE") || n == QLatin1String("PAGE#")) {
                *v = 2.0;
                return true;
            }
            return false;
        }
    };

    // Parses the text into literal and bracketed parts and evaluates each against a fresh Env. The
    // pieces are joined as ValueText renders them.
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
        // 1 + 2 * 3 - (4 - 1) / 3 is 1 + 6 - 1 = 6, so multiplication binds tighter and
        // parentheses are honoured.
        QTest::newRow("arithmetic and precedence") << "[1 + 2 * 3 - (4 - 1) / 3]" << "6";
        // div is whole-number division and mod the remainder: 7 div 2 is 3 and 7 mod 4 is 3.
        QTest::newRow("div mod") << "[7 div 2]-[7 mod 4]" << "3-3";
        QTest::newRow("unary minus") << "[-报价项目.\"QuosNumber\" * 2]" << "-6";
        QTest::newRow("plus joins text") << "['第' + 2 + '页']" << "第2页";
        QTest::newRow("ampersand joins") << "[报价项目.\"QuosGoodsName\" & '×' & 报价项目.\"QuosNumber\"]" << "螺栓×3";
        // Comparisons print 是 for true and 否 for false, in the order written.
        QTest::newRow("comparisons") << "[1 < 2][2 <= 2][3 > 4][3 >= 4][1 = 1][1 <> 1]" << "是是否否是否";
        QTest::newRow("text comparison") << "['abc' = 'abc']" << "是";
        QTest::newRow("and or not") << "[(1 < 2) and not (2 < 1) or false]" << "是";
        QTest::newRow("IIF") << "[IIF(报价项目.\"QuosPrice\" > 1000, '大额', '小额')]" << "大额";
        QTest::newRow("iif lower case") << "[iif(0, 'a', 'b')]" << "b";
        QTest::newRow("FormatFloat") << "[FormatFloat('#,##0.00', 报价项目.\"QuosPrice\")]" << "1,234.50";
        QTest::newRow("FormatDateTime") << "[FormatDateTime('yyyy年M月d日', 报价项目.\"QuoDate\")]" << "2024年10月10日";
        // Adding a number to a date adds that many days.
        QTest::newRow("date plus days") << "[FormatDateTime('yyyy-MM-dd', 报价项目.\"QuoDate\" + 30)]" << "2024-11-09";
        QTest::newRow("upper-case money any case") << "[floattocnmoney(报价项目.\"QuosPrice\")]" << "壹仟贰佰叁拾肆元伍角";
        QTest::newRow("upper-case date parts") << "[DATETOCNYEAR(报价项目.\"QuoDate\")]年[DateToCnMonth(报价项目.\"QuoDate\")]月[datetocndate(报价项目.\"QuoDate\")]日"
                                               << "贰零贰肆年零壹拾月壹拾日";
        // A null field prints as nothing but counts as 0 in arithmetic, as the next row shows.
        QTest::newRow("null field is empty") << "<[报价项目.\"Empty\"]>" << "<>";
        QTest::newRow("null field counts as 0") << "[报价项目.\"Empty\" + 1]" << "1";
        QTest::newRow("page variable") << "第[Page#]页" << "第2页";
        QTest::newRow("string functions") << "[UpperCase('ab')][Length('报价单')][Copy('abcdef', 2, 3)][Trim('  x ')]" << "AB3bcdx";
        QTest::newRow("round") << "[Round(2.345, 2)]" << "2.35";
        // [[ is an escaped bracket, so this text holds no expression at all.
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

    // Positions count characters from the start of the whole text, as run() adjusts them. In
    // 合计[Foo(1)] the name starts at 3, after two characters and the bracket. In ab[1 + 2 the
    // unclosed bracket itself is at 2. In [1 +] the missing operand is reported at the closing
    // bracket, position 4.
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
            // The message only has to contain the expected fragment, so the wording around it may
            // change.
            QVERIFY2(e.message.contains(message), qPrintable(e.message));
            QCOMPARE(e.position, position);
        }
    }

    // Templates may come from anyone: deep or long input is a clear error,
    // never a crash of the whole program.
    void hostileExpressionsAreRefused_data()
    {
        // The limits lie between these rows. 50 levels of nesting and a 900-term chain parse,
        // while 10,000 levels and 3,000 terms are refused, as is a literal over 100,000
        // characters. Each kind of deep input (parentheses, unary minus, not, nested calls) gets
        // the 嵌套 message.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: parses
        const int n = 10000;
        QTest::newRow("10,000 nested parentheses") << QString(n, u'(') + QStringLiteral("1") + QString(n, u')') << "嵌套";
        QTest::newRow("unbalanced opening parentheses") << QString(n, u'(') << "嵌套";
        QTest::newRow("10,000 unary minus") << QString(n, u'-') + QStringLiteral("1") << "嵌套";
        QTest::newRow("10,000 nots") << QStringLiteral("not ").repeated(n) + QStringLiteral("1") << "嵌套";
        QTest::newRow("nested calls") << QStringLiteral("ABS(").repeated(n) + QStringLiteral("1") + QString(n, u')') << "嵌套";
        QTest::newRow("flat chain of 3,000 terms") << QStringLiteral("1+").repeated(3000) + QStringLiteral("1") << "太长";
        QTest::newRow("flat chain of 30,000 terms") << QStringLiteral("1+").repeated(30000) + QStringLiteral("1") << "太长";
        QTest::newRow("over 100,000 characters") << QStringLiteral("'%1'").arg(QString(100000, u'x')) << "太长";
        QTest::newRow("50 nested parentheses parse") << QString(50, u'(') + QStringLiteral("1") + QString(50, u')') << "";
        QTest::newRow("a chain of 900 terms parses") << QStringLiteral("1+").repeated(899) + QStringLiteral("1") << "";
    }
    // Rows that parse are also evaluated. A row with an empty message must pass both steps without
    // an exception.
    void hostileExpressionsAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            const Expression e = Expression::parse(text);
            Env env;
            e.evaluate(env);
            QVERIFY2(message.isEmpty(), "no error");
        } catch (const ExprError &e) {
            QVERIFY2(!message.isEmpty() && e.message.contains(message), qPrintable(e.message));
        }
    }

    // A short pattern formats normally, while a pattern of 100,000 characters is refused with
    // ExprError.
    void longDatePatternIsRefused()
    {
        QCOMPARE(run(QStringLiteral("[FormatDateTime('yyyy', 报价项目.\"QuoDate\")]")), QStringLiteral("2024"));
        QVERIFY_THROWS_EXCEPTION(ExprError, run(QStringLiteral("[FormatDateTime('%1', 报价项目.\"QuoDate\")]").arg(QString(100000, u'y'))));
    }

    // A pattern may hold up to three sections split by ';': positive, negative and zero. A value
    // that rounds to zero, like -0.001 at two places, takes no minus.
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
        // Ties of the shown decimal value go away from zero, as in a spreadsheet.
        QTest::newRow("tie rounds up") << 0.125 << "0.00" << "0.13";
        QTest::newRow("negative tie rounds down") << -0.125 << "0.00" << "-0.13";
        // FloatToCnMoney gives 2.67 for 2.675, but here ties are judged on the decimal value. So
        // 1.005, stored just below the tie, still gives 1.01.
        QTest::newRow("tie just below in binary") << 1.005 << "0.00" << "1.01";
        QTest::newRow("tie in a grouped format") << 2.675 << "#,##0.00" << "2.68";
        QTest::newRow("carry adds a digit") << 9.995 << "0.00" << "10.00";
        QTest::newRow("large value") << 123456789012.345 << "#,##0.00" << "123,456,789,012.35";
        QTest::newRow("tiny value") << 0.004 << "0.00" << "0.00";
        QTest::newRow("tie below the first digit") << 0.005 << "0.00" << "0.01";
    }
    void numberFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(FormatNumber(value, pattern), expected);
    }
};
QXTEST_REGISTER(ExpressionTests, false);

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
        // A5 is 148 mm wide, and 100 + 60 mm of margins leave no room to print.
        QTest::newRow("margins too wide") << wrap(QString(), QStringLiteral("<page paper=\"A5\" left=\"100\" right=\"60\"/>")) << "页边距" << 3 << "";
        QTest::newRow("unknown paper") << wrap(QString(), QStringLiteral("<page paper=\"A9\"/>")) << "纸张" << 3 << "";
    }
    void templateErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(QString, object);
        // e.what holds the specific fault and e.message() the whole text, which must start with
        // 报表模板错误.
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

    void hostileTemplatesFinish_data()
    {
        // The FIFO placeholder is replaced by a real named pipe. Opening a pipe for reading waits
        // for a writer, and /dev/zero never ends. These rows therefore finish with one page only
        // if such paths are not read as picture files.
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QString>("message"); // empty: renders
        const QString head = QStringLiteral("<band type=\"reportTitle\" name=\"Title\" height=\"10\">\n");
        QTest::newRow("10,000 nested parentheses")
            << head + QStringLiteral("<text name=\"M\">[%1]</text></band>").arg(QString(10000, u'(') + QStringLiteral("1") + QString(10000, u')')) << "嵌套";
        QTest::newRow("dateFormat of 100,000 characters")
            << head + QStringLiteral("<text name=\"M\" dateFormat=\"%1\">[Date]</text></band>").arg(QString(100000, u'd')) << "日期格式太长";
        QTest::newRow("picture path is a FIFO")
            << head + QStringLiteral("<picture name=\"P\" width=\"10\" height=\"10\" source=\"file\" path=\"FIFO\"/></band>") << "";
        QTest::newRow("picture path is a device")
            << head + QStringLiteral("<picture name=\"P\" width=\"10\" height=\"10\" source=\"file\" path=\"/dev/zero\"/></band>") << "";
    }
    void hostileTemplatesFinish()
    {
        QFETCH(QString, bands);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
        // The pipe is made in every row, used or not, inside the temporary directory that removes
        // it at the end.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        bands.replace(QStringLiteral("FIFO"), fifo);
        QuoteData data;
        try {
            // Rows with an empty message must render exactly one page. Error rows must carry their
            // fragment in a template-error message.
            const PreparedReport r = PrepareReport(ReportTemplate::fromXml(wrap(bands)), data.lookup());
            QVERIFY2(message.isEmpty(), "no error");
            QCOMPARE(r.pages.size(), 1);
        } catch (const ReportError &e) {
            QVERIFY2(!message.isEmpty() && e.message().contains(message), qPrintable(e.message()));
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
        // The window's head row is 1 before the run. The check after the catch shows that a failed
        // run puts it back.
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
        // The report runs over every head from the first, whatever row the window shows. Line#
        // restarts at 1 for each quote's items.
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

        // The group band is cut out by exact text. This string must match the raw template above
        // character for character, indentation included; otherwise nothing is removed and the run
        // throws again.
        const QByteArray ok = QByteArray(xml).replace("<band type=\"groupHeader\" name=\"GH\" condition=\"[报价项目.&quot;QuosType&quot;]\" height=\"6\">\n  <text name=\"GHT\" width=\"100\" height=\"5\">类别 [报价项目.\"QuosType\"]</text></band>", "");
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(ok), data.lookup());
        QCOMPARE(r.pages.size(), 1);
        const QStringList t = texts(r.pages.first());
        // Each quote's items total 10 + 40 + 90 = 140, so two quotes give 280 and COUNT(Head)
        // gives 2.
        const QStringList expected{QStringLiteral("报价汇总"), QStringLiteral("页眉"), QStringLiteral("列标题"),
                                   QStringLiteral("单号 BJ-001"), QStringLiteral("1. 商品1 10"), QStringLiteral("2. 商品2 40"), QStringLiteral("3. 商品3 90"),
                                   QStringLiteral("单号 BJ-002"), QStringLiteral("1. 商品1 10"), QStringLiteral("2. 商品2 40"), QStringLiteral("3. 商品3 90"),
                                   QStringLiteral("单数 2 合计 280"), QStringLiteral("总额 280.00 大写 贰佰捌拾元整"), QStringLiteral("第1页 共1页")};
        QCOMPARE(t, expected);
        // Positions: the title sits at the top margin, bands follow each other.
        QCOMPARE(r.pages.first().objects.first().rect.top(), 10.0);
        // The title band is 10 mm high, so the next band's first object starts at 10 + 10 = 20.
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
        // No band shows the head, so Items lists only the 60 lines of the first quote. A page 150
        // mm high without margins holds fifteen 10-mm bands: the page header, the column header,
        // twelve others and the page footer.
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
            // The page number comes from the element's offset in r.pages, since a range loop gives
            // no index.
            QCOMPARE(t.at(0), QStringLiteral("第%1页/共%2页").arg(&p - r.pages.data() + 1).arg(r.pages.size()));
            QCOMPARE(t.at(1), QStringLiteral("名称"));
            QVERIFY(t.last().startsWith(QStringLiteral("本页 ")));
            // mid(3) skips "本页 " (three characters), leaving the page's own sum.
            pageSum += t.last().mid(3).toDouble();
            // Keeps what lies between the two headers and the footer.
            all << t.mid(2, t.size() - 3);
            QVERIFY(t.size() - 3 <= 12);
        }
        // 1 + 2 + … + 60 = 1830, so the page sums add up only if no row is counted twice or
        // missed.
        QCOMPARE(pageSum, 60.0 * 61 / 2); // every row counted on exactly one page
        QCOMPARE(all.count(QStringLiteral("甲类")), 1);
        QCOMPARE(all.count(QStringLiteral("乙类")), 1);
        // Items 1 to 30 sum to 465, and items 31 to 60 to 1830 - 465 = 1365.
        QVERIFY(all.contains(QStringLiteral("小计 30 465")));  // 1..30
        QVERIFY(all.contains(QStringLiteral("小计 30 1365"))); // 31..60
        // 60 item lines plus two group headers and two group footers make 64 bands. At 12 a page
        // they fill 6 pages, the last one partly.
        QCOMPARE(all.size(), 60 + 4);
        QCOMPARE(r.pages.size(), 6); // 64 bands, 12 a page
    }

    void keepTogetherAndPageBreaks()
    {
        // Two items per quote, so each quote is a head band and two item bands.
        QuoteData data(2);
        // Each quote: head 30 mm + 2 items 30 mm = 90 mm; page holds 100 mm.
        const QString bands = QStringLiteral(R"(
<band type="masterData" name="Head" dataset="报价列表" height="30" keepTogether="%1" pageBreakAfter="%2">
  <text name="H" width="50" height="5">[报价列表."QuoACode"]</text></band>
<band type="detailData" name="Items" dataset="报价项目" height="30"><text name="I" width="50" height="5">[报价项目."QuosGoodsName"]</text></band>
)");
        const QString page = QStringLiteral("<page paper=\"custom\" width=\"100\" height=\"100\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>");
        // bands.arg fills keepTogether, then pageBreakAfter, from the two flags. The same data
        // renders on each call.
        auto pageTexts = [&](bool keep, bool brk) {
            const PreparedReport r = PrepareReport(ReportTemplate::fromXml(wrap(bands.arg(keep).arg(brk), page)), data.lookup());
            QList<QStringList> l;
            for (const PreparedPage &p : r.pages)
                l << texts(p);
            return l;
        };
        // One 90-mm quote leaves 10 mm, too little for the next 30-mm head, so each quote takes a
        // page even without keepTogether.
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
        // Without keepTogether, BJ-002's head fits at 80 to 100 mm and stays on page 1. Its items
        // would end past 110 mm, so they move on.
        QCOMPARE(runPage(false).at(0), (QStringList{"BJ-001", "商品1", "商品2", "BJ-002"}));
        QCOMPARE(runPage(true).at(0), (QStringList{"BJ-001", "商品1", "商品2"}));
        QCOMPARE(runPage(true).at(1), (QStringList{"BJ-002", "商品1", "商品2"}));
        // Page break after each head: items start on a new page.
        const QList<QStringList> broken = pageTexts(false, true);
        // The break after BJ-001's head starts its items on page 2. BJ-002's head follows them
        // there, and its own break pushes its items to page 3.
        QCOMPARE(broken.size(), 3);
        QCOMPARE(broken.at(0), QStringList{"BJ-001"});
        QCOMPARE(broken.at(1), (QStringList{"商品1", "商品2", "BJ-002"}));
        QCOMPARE(broken.at(2), (QStringList{"商品1", "商品2"}));
    }

    void stretchGrowsBandAndCells()
    {
        // The middle row's 200 characters force its text to grow. The short rows on either side
        // show what keeps its height.
        TableDataset set(QStringLiteral("条款"), {QStringLiteral("Text")},
                         {{QStringLiteral("短")}, {QString(200, QChar(u'长'))}, {QStringLiteral("短")}});
        const QByteArray xml = wrap(QStringLiteral(R"(
<band type="masterData" name="D" dataset="条款" height="8" stretch="true">
  <text name="No" width="10" height="8" border="all" growToBottom="true">[Line#]</text>
  <text name="T" left="10" width="60" height="8" stretch="true" border="all" size="10">[条款."Text"]</text>
  <line name="V" left="80" top="0" width="0" height="8"/>
</band>)"));
        // One dataset is returned for any name asked.
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(xml), [&](const QString &) { return &set; });
        const auto &o = r.pages.first().objects;
        // Three rows of three objects (No, T, V): indexes 3 to 5 are the long row, and index 6
        // starts the last row.
        QCOMPARE(o.size(), 9);
        QCOMPARE(o.at(1).rect.height(), 8.0); // short text keeps its height
        // A 10-pt character is about 3.5 mm wide, so a 60-mm line takes about 17 of them. 200
        // characters need about 12 lines, well over 30 mm.
        const double tall = o.at(4).rect.height();
        QVERIFY2(tall > 30, qPrintable(QString::number(tall))); // 200 characters in 60 mm at 10 pt
        QCOMPARE(o.at(3).rect.height(), tall);                 // the number cell follows the band
        QCOMPARE(o.at(5).line.y2() - o.at(5).line.y1(), tall);  // and the vertical line
        QCOMPARE(o.at(6).rect.top(), o.at(3).rect.top() + tall); // next row starts below
    }

    void pdfTextExtractsAsWritten()
    {
        // The same words are written twice, in 宋体 and in bold 黑体, so the extracted text must show
        // them exactly twice.
        const QString words = QStringLiteral("壹仟贰佰叁拾肆元伍角陆分 角 一人口日月金言 报价单 ABC 123");
        TableDataset none(QStringLiteral("x"), {});
        ReportTemplate t = ReportTemplate::fromXml(wrap(QStringLiteral(R"(
<band type="reportTitle" name="T" height="20">
  <text name="S" width="180" height="8" font="宋体">%1</text>
  <text name="H" top="10" width="180" height="8" font="黑体" bold="true">%1</text>
</band>)").arg(words)));
        const QByteArray pdf = PdfBytes(PrepareReport(t, [&](const QString &) { return &none; }));
        QVERIFY(pdf.startsWith("%PDF"));
        // /FontFile2 is the PDF key under which an embedded TrueType font program is stored.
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
        // pageBreakAfter gives each quote head its own page.
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(xml), data.lookup());
        QCOMPARE(r.pages.size(), 2);
        QTemporaryDir dir;
        const QStringList files = WritePngs(r, dir.filePath(QStringLiteral("p")), 100);
        QCOMPARE(files.size(), 2);
        QImage img(files.first());
        // At 100 dpi an A4 page is 210 / 25.4 × 100 ≈ 826.8 px wide, rounded to 827.
        QCOMPARE(img.width(), qRound(210 / 25.4 * 100));
        // The red rectangle starts at the 10-mm margin.
        QCOMPARE(img.pixelColor(qRound(12 / 25.4 * 100), qRound(12 / 25.4 * 100)), QColor(Qt::red));
        // 12 mm is 47 px, inside the red rectangle. 8 mm is 31 px, which lies in the margin and
        // must stay white.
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
        // The & and <x> in the text must survive XML escaping unchanged.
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
        // Writing the read-back template must give the same bytes, so no attribute is lost or
        // added.
        QCOMPARE(back.toXml(), t.toXml());
        QCOMPARE(back.page.size(), QSizeF(80, 240));
        const ReportObject &r = back.bands.first().objects.first();
        QCOMPARE(r.text, o.text);
        QCOMPARE(r.align, o.align);
        QCOMPARE(r.borders, o.borders);
        QCOMPARE(r.geometry, o.geometry);
        QCOMPARE(back.bands.first().objects.at(1).source, ReportObject::Logo);
    }

    void designerEditsUndoesAndPreviews()
    {
        TfrmRPDesigner d;
        QCOMPARE(d.windowTitle().left(5), QStringLiteral("报表设计器"));
        const int bands = int(d.reportTemplate().bands.size());
        d.addBand(BandType::Summary);
        QCOMPARE(d.reportTemplate().bands.size(), bands + 1);
        const int summary = bands; // appended after the data band
        QCOMPARE(d.reportTemplate().bands.at(summary).type, BandType::Summary);
        // A field dropped into a band becomes a text object.
        const int o = d.addObject(ReportObject::Text, summary, QPointF(10, 2), QStringLiteral("[FloatToCnMoney(1234.56)]"));
        QCOMPARE(d.reportTemplate().bands.at(summary).objects.at(o).text, QStringLiteral("[FloatToCnMoney(1234.56)]"));
        // Moved and resized with the mouse: the geometry lands in the template.
        d.moveObject(summary, o, QRectF(20, 1, 80, 7));
        QCOMPARE(d.reportTemplate().bands.at(summary).objects.at(o).geometry, QRectF(20, 1, 80, 7));
        // The property panel: good values are taken, bad ones refused.
        d.select(summary, o);
        QVERIFY(d.setSelectedProperty(QStringLiteral("size"), QStringLiteral("14")));
        QCOMPARE(d.reportTemplate().bands.at(summary).objects.at(o).fontSize, 14.0);
        QVERIFY(!d.setSelectedProperty(QStringLiteral("size"), QStringLiteral("big")));
        QVERIFY(!d.setSelectedProperty(QStringLiteral("name"), QStringLiteral("ReportTitle"))); // names stay unique
        // Undo walks back step by step, redo forward.
        d.undo();
        // The first undo takes the font size back to 10.5 and the second takes the move back to
        // left 10. So the refused values and the select added no undo step.
        QCOMPARE(d.reportTemplate().bands.at(summary).objects.at(o).fontSize, 10.5);
        d.undo();
        QCOMPARE(d.reportTemplate().bands.at(summary).objects.at(o).geometry.left(), 10.0);
        d.redo();
        QCOMPARE(d.reportTemplate().bands.at(summary).objects.at(o).geometry.left(), 20.0);
        QVERIFY(d.isModified());
        // Saved and opened again, the same template.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.qxr"));
        // Saving clears the modified flag, and a second designer opening the file gets the same
        // XML.
        QVERIFY(d.saveFile(file));
        QVERIFY(!d.isModified());
        TfrmRPDesigner e;
        QVERIFY(e.openFile(file));
        QCOMPARE(e.reportTemplate().toXml(), d.reportTemplate().toXml());
        // The scene shows every band and object.
        QVERIFY(d.scene()->items().size() > 5);
        // The live preview page (the company band needs a database: shown as an error, not a crash).
        d.refreshPreview();
        QVERIFY(d.findChild<QTabWidget *>(QStringLiteral("pgcDesigner")));
        QCOMPARE(d.findChild<QTabWidget *>(QStringLiteral("pgcDesigner"))->tabText(1), QStringLiteral("报表预览"));
        // The text object is still selected, so deleting it leaves the summary band empty.
        d.deleteSelected();
        QCOMPARE(d.reportTemplate().bands.at(summary).objects.size(), 0);
    }

    // The property panel speaks Chinese; the file keeps the template's words.
    void designerPropertiesInChinese()
    {
        TfrmRPDesigner d;
        d.show();
        QTableWidget *t = d.findChild<QTableWidget *>(QStringLiteral("tblProps"));
        QVERIFY(t);
        auto row = [&](const QString &caption) {
            for (int r = 0; r < t->rowCount(); ++r)
                if (t->item(r, 0)->text() == caption)
                    return r;
            return -1;
        };
        auto shown = [&](const QString &caption) {
            const int r = row(caption);
            return r < 0 ? QStringLiteral("<none>") : t->item(r, 1)->text();
        };
        // Typed into the value cell as a user does.
        auto edit = [&](const QString &caption, const QString &value) {
            const int r = row(caption);
            QVERIFY2(r >= 0, qPrintable(caption));
            t->item(r, 1)->setText(value);
        };
        // Whatever is selected, no caption may contain a Latin letter.
        auto noLatinCaptions = [&] {
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
            QVERIFY(t->rowCount() > 0);
            for (int r = 0; r < t->rowCount(); ++r)
                QVERIFY2(!t->item(r, 0)->text().contains(latin), qPrintable(t->item(r, 0)->text()));
        };
        // Taken before addBand, since the new band is appended at this index.
        const int summary = int(d.reportTemplate().bands.size());
        d.addBand(BandType::Summary);
        const int text = d.addObject(ReportObject::Text, summary, QPointF(2, 1), QStringLiteral("合计"));
        const int line = d.addObject(ReportObject::Line, summary, QPointF(2, 5));
        const int pic = d.addObject(ReportObject::Picture, summary, QPointF(50, 1));
        auto obj = [&](int o) { return d.reportTemplate().bands.at(summary).objects.at(o); };

        // With nothing selected, the table shows the report's own properties, such as 报表名称.
        d.select(-1);
        noLatinCaptions();
        QCOMPARE(shown(QStringLiteral("报表名称")), d.reportTemplate().name);
        for (int o : {line, pic}) {
            d.select(summary, o);
            noLatinCaptions();
        }
        QCOMPARE(shown(QStringLiteral("图片文件")), QString());

        const int data = 1; // the new report's data band
        QCOMPARE(d.reportTemplate().bands.at(data).type, BandType::MasterData);
        d.select(data);
        noLatinCaptions();
        // 每页都打印 shows 否 for false, and entering 是 sets printOnEveryPage.
        QCOMPARE(shown(QStringLiteral("每页都打印")), QStringLiteral("否"));
        edit(QStringLiteral("每页都打印"), QStringLiteral("是"));
        QVERIFY(d.reportTemplate().bands.at(data).printOnEveryPage);
        edit(QStringLiteral("数据集"), QStringLiteral("商品明细表"));
        QCOMPARE(d.reportTemplate().bands.at(data).dataset, QStringLiteral("商品明细表"));

        d.select(summary, text);
        noLatinCaptions();
        QCOMPARE(shown(QStringLiteral("粗体")), QStringLiteral("否"));
        QCOMPARE(shown(QStringLiteral("水平对齐")), QStringLiteral("靠左"));
        QCOMPARE(shown(QStringLiteral("边框")), QStringLiteral("无"));
        edit(QStringLiteral("粗体"), QStringLiteral("是"));
        QVERIFY(obj(text).bold);
        edit(QStringLiteral("粗体"), QStringLiteral("false")); // the file's word is understood and shown in Chinese
        QVERIFY(!obj(text).bold);
        QCOMPARE(shown(QStringLiteral("粗体")), QStringLiteral("否"));
        edit(QStringLiteral("粗体"), QStringLiteral("是"));
        QCOMPARE(shown(QStringLiteral("粗体")), QStringLiteral("是"));
        edit(QStringLiteral("边框"), QStringLiteral("四周"));
        QCOMPARE(obj(text).borders, int(BorderAll));
        // A refused value puts the old one back.
        edit(QStringLiteral("字号（磅）"), QStringLiteral("大"));
        QCOMPARE(obj(text).fontSize, 10.5);
        QCOMPARE(shown(QStringLiteral("字号（磅）")), QStringLiteral("10.5"));
        // "true?" is not understood, so bold keeps its value.
        edit(QStringLiteral("粗体"), QStringLiteral("true?"));
        QVERIFY(obj(text).bold);

        // Choices come from a drop-down.
        const int r = row(QStringLiteral("水平对齐"));
        t->setCurrentCell(r, 1);
        t->editItem(t->item(r, 1));
        auto *combo = t->findChild<QComboBox *>(QStringLiteral("cbbProperty"));
        QVERIFY(combo);
        // The alignment editor offers four choices and opens at the current one.
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->currentText(), QStringLiteral("靠左"));
        // Picked with the mouse from the open list.
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        // The item's rectangle in the open list is clicked at its centre. QTRY waits for the
        // choice to reach the template.
        const QRect item = list->visualRect(list->model()->index(combo->findText(QStringLiteral("居中")), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_COMPARE(obj(text).align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(shown(QStringLiteral("水平对齐")), QStringLiteral("居中"));

        // The template's own names and words are still understood, and the file keeps them.
        QVERIFY(d.setSelectedProperty(QStringLiteral("size"), QStringLiteral("12")));
        QVERIFY(d.setSelectedProperty(QStringLiteral("水平对齐"), QStringLiteral("靠右")));
        // Whatever words were entered, the file holds the template's own attribute names and
        // values, and never 是.
        const QByteArray xml = d.reportTemplate().toXml();
        for (const char *attr : {"bold=\"true\"", "align=\"right\"", "size=\"12\"", "printOnEveryPage=\"true\"", "dataset=\"商品明细表\""})
            QVERIFY2(xml.contains(attr), attr);
        QVERIFY(!xml.contains("是"));
        QCOMPARE(ReportTemplate::fromXml(xml).toXml(), xml);
    }

    // The designer on a 1366×768 screen with a text object chosen, to look
    // at: QUOVIX_RENDER_DIR=dir.
    void renderDesigner()
    {
        // Skipped unless the variable names a directory. Two pictures are then written there: one
        // with the text selected and one with only the band selected (object -1).
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        if (dir.isEmpty())
            QSKIP("QUOVIX_RENDER_DIR not set");
        TfrmRPDesigner d;
        d.resize(1366, 728);
        d.show();
        const int o = d.addObject(ReportObject::Text, 1, QPointF(10, 1), QStringLiteral("[企业资料.\"CompName\"]"));
        for (const auto &[band, object, name] : {std::tuple{1, o, "designer-text"}, std::tuple{1, -1, "designer-band"}}) {
            d.select(band, object);
            QCoreApplication::processEvents();
            QVERIFY(d.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
        }
    }

    void previewNavigatesZoomsAndFinds()
    {
        // Forty items of the first quote. An A4 page with 10-mm margins has 277 mm, room for 13
        // rows of 20 mm, so the 40 rows fill pages of 13, 13, 13 and 1.
        QuoteData data(40);
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(wrap(QStringLiteral(
                                                   "<band type=\"masterData\" name=\"D\" dataset=\"报价项目\" height=\"20\">"
                                                   "<text name=\"T\" width=\"100\" height=\"8\">[报价项目.\"QuosGoodsName\"]</text></band>"))),
                                               data.lookup());
        TfrmReportPreview p;
        p.setReport(r);
        QCOMPARE(p.pageCount(), 4); // 13 rows of 20 mm a page
        p.findChild<QToolButton *>(QStringLiteral("btnLast"))->click();
        // Pages count from 0, so the last of 4 is 3.
        QCOMPARE(p.currentPage(), 3);
        p.findChild<QToolButton *>(QStringLiteral("btnFirst"))->click();
        QCOMPARE(p.currentPage(), 0);
        p.findChild<QToolButton *>(QStringLiteral("btnNext"))->click();
        QCOMPARE(p.currentPage(), 1);
        p.setZoom(2.0);
        QCOMPARE(p.zoom(), 2.0);
        p.setCurrentPage(0);
        // Searching from page 0, 商品35 is the 35th row. It falls on the third page (rows 27 to 39),
        // index 2.
        QVERIFY(p.findNext(QStringLiteral("商品35")));
        QCOMPARE(p.currentPage(), 2);
        QVERIFY(!p.findNext(QStringLiteral("没有这个")));
        QTemporaryDir dir;
        // savePdf writes straight to the path, with no dialog.
        p.savePdf(dir.filePath(QStringLiteral("p.pdf")));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("p.pdf"))).size() > 1000);
    }

    void previewSavesPdfAndCloses_data()
    {
        QTest::addColumn<QString>("way"); // how the file dialog is left
        QTest::newRow("file named, Enter") << "save";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("title bar") << "title bar";
    }
    // 保存为 PDF says where the file went (and nothing when the dialog is
    // left without a name); 关闭 closes the preview window.
    void previewSavesPdfAndCloses()
    {
        QFETCH(QString, way);
        QuoteData data(3);
        const PreparedReport r = PrepareReport(ReportTemplate::fromXml(wrap(QStringLiteral(
                                                   "<band type=\"masterData\" name=\"D\" dataset=\"报价项目\" height=\"20\">"
                                                   "<text name=\"T\" width=\"100\" height=\"8\">[报价项目.\"QuosGoodsName\"]</text></band>"))),
                                               data.lookup());
        QStringList said;
        ui::SetMessageHook([&](const ui::MessageRecord &m) {
            said << m.title + QLatin1Char('|') + m.text;
            return true;
        });
        // The guard removes the hook however the test ends, so a failed check cannot leave the
        // hook to later tests.
        auto unhook = qScopeGuard([] { ui::SetMessageHook(nullptr); });
        QPointer<TfrmReportPreview> p = new TfrmReportPreview;
        p->setWindowFlag(Qt::Window);
        // Deleted on close, at which point QPointer p turns null; the QTRY below waits for that.
        p->setAttribute(Qt::WA_DeleteOnClose);
        p->setReport(r);
        p->resize(1000, 700);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        auto *close = p->findChild<QToolButton *>(QStringLiteral("btnClose"));
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->text(), QStringLiteral("关闭 &C"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("报价单.pdf"));
        // Runs on the file dialog that 保存为 PDF opens. Esc and the title bar leave without a name;
        // otherwise the file name is typed and confirmed with Return.
        qxtest::ModalDriver driver([&](QWidget *d) {
            if (way == QLatin1String("esc"))
                return qxtest::pressEscape(d);
            if (way == QLatin1String("title bar"))
                return qxtest::closeByTitleBar(d);
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->selectAll();
            qxtest::typeText(name, file);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(p->findChild<QToolButton *>(QStringLiteral("btnSavePdf")), Qt::LeftButton);
        QVERIFY(driver.seen() && !driver.leftOpen());
        if (way == QLatin1String("save")) {
            QVERIFY(QFileInfo(file).size() > 1000);
            // Exactly one message, titled 提示, carrying the path in native separators.
            QCOMPARE(said, QStringList{QStringLiteral("提示|已保存为 PDF 文件：\n") + QDir::toNativeSeparators(file)});
        } else {
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
        }
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!p);
        // Inside another window (the designer's preview page) it has no 关闭.
        QWidget host;
        // With a parent it becomes part of another window, and then 关闭 is hidden.
        auto *inside = new TfrmReportPreview(&host);
        host.show();
        QVERIFY(!inside->findChild<QToolButton *>(QStringLiteral("btnClose"))->isVisible());
    }

    // Two windows offering the same name: the one whose print menu runs
    // the report is read, otherwise the one offered last.
    void windowDatasetsByRunOwner()
    {
        // a is owned through insideA, a child of windowA, so it counts as window A's; b belongs to
        // windowB. With no run owner, the set offered last, b, is found.
        QObject windowA, windowB;
        QObject *insideA = new QObject(&windowA); // a data set inside window A
        TableDataset a(QStringLiteral("客户明细表"), {QStringLiteral("ClientName")}, {{QStringLiteral("甲")}});
        TableDataset b(QStringLiteral("客户明细表"), {QStringLiteral("ClientName")}, {{QStringLiteral("乙")}});
        ReportSources &sources = ReportSources::global();
        sources.add(&a, insideA);
        sources.add(&b, &windowB);
        QCOMPARE(sources.find(QStringLiteral("客户明细表")), &b);
        sources.setRunOwner(&windowA);
        QCOMPARE(sources.find(QStringLiteral("客户明细表")), &a);
        // The global registry answers through the same sources, so it also returns A's set while A
        // runs the report.
        QCOMPARE(DatasetRegistry::global().find(QStringLiteral("客户明细表")), &a);
        sources.setRunOwner(nullptr);
        QCOMPARE(sources.find(QStringLiteral("客户明细表")), &b);
        // Removing b leaves a as the only set of that name, found even with no run owner.
        sources.remove(&b);
        QCOMPARE(sources.find(QStringLiteral("客户明细表")), &a);
        sources.remove(&a);
        QCOMPARE(sources.find(QStringLiteral("客户明细表")), nullptr);
    }
};
QXTEST_REGISTER(EngineTests, false);


// ====================================================================
// Rows in every table the delivered templates read, as a firm would have them.
void insertFixtures()
{
    // Used by sqlDatasetsFollowTheirMaster, deliveredTemplatesRenderEveryMenu, renderPreview and
    // commandLineRendersToPdf. Each row is written through InsertRow with the column values given.
    auto row = [](const char *table, const QVariantMap &v) { InsertRow(QLatin1String(table), v); };
    const QDate d(2024, 10, 10);
    row("TClient", {{"ClientFlag", "客户"}, {"ClientCode", "KH-001"}, {"ClientName", "上海明光电器有限公司"}, {"ClientContact", "王明"},
                    {"ClientTel", "021-5555 0101"}, {"ClientFax", "021-5555 0102"}, {"ClientAddress", "上海市闵行区光华路88号"},
                    {"ClientBank", "工商银行闵行支行"}, {"ClientZh", "1001 2345 6789 0123"}, {"ClientTax", "91310112MA1GB0001X"},
                    {"ClientSalesman", "张三"}});
    row("TClient", {{"ClientFlag", "供应商"}, {"ClientCode", "GYS-001"}, {"ClientName", "宁波精工五金厂"}, {"ClientContact", "李强"},
                    {"ClientTel", "0574-8888 1234"}, {"ClientAddress", "宁波市北仑区工业路1号"}});
    for (int i = 1; i <= 3; ++i)
        row("TGoods", {{"GoodsCode", QStringLiteral("SP-%1").arg(i, 3, 10, QLatin1Char('0'))}, {"GoodsName", QStringLiteral("不锈钢配电箱 %1 型").arg(i)},
                       {"GoodsSpec", "600×400×200"}, {"GoodsModel", QStringLiteral("PX-%1").arg(i)}, {"GoodsUnits", "台"},
                       {"GoodsQLPrice", 1280.0 * i}, {"GoodsQDPrice", 1100.0 * i}, {"GoodsQHPrice", 990.0 * i}, {"GoodsSupplier", "宁波精工五金厂"}});
    // The same quote content is written twice, once as a quote and once as a contract, under
    // different codes.
    for (const char *flag : {"报价单", "合同"}) {
        const bool contract = QLatin1String(flag) == QLatin1String("合同");
        const QString code = contract ? QStringLiteral("HT-20241010-0001") : QStringLiteral("BJ-20241010-0001");
        row("TQuo", {{"QuoFlag", flag}, {"QuoACode", code}, {"BillClientCode", "KH-001"}, {"QuoTitle", "配电箱采购"},
                     {"QuoClientContact", "王明"}, {"QuoClientTel", "021-5555 0101"}, {"QuoClientFax", "021-5555 0102"}, {"QuoDate", d},
                     {"QuoVDate", d.addDays(30)}, {"QuoCoin", "人民币"}, {"QuoMoney", 25360.0}, {"QuoPayMode", "合同签订后预付30%，发货前付清余款"},
                     {"QuoDeliverMode", "送货上门"}, {"QuoDeliverPlace", "上海市闵行区光华路88号"}, {"QuoPayPlace", "上海"},
                     {"QuoPrepayMents", 7608.0}, {"Quoter", "张三"}, {"QuoEstate", "执行中"},
                     {"QuoMemo", "以上价格含13%增值税，含运费；报价有效期30天。"},
                     {"QuoParagraph01", "按国家标准GB 7251.1验收，质保期一年。"}, {"QuoParagraph02", "逾期交货每日按合同金额的千分之一支付违约金。"},
                     {"QuoParagraph03", "本合同一式两份，双方各执一份，自双方签字盖章之日起生效。"}});
        // Item i gets quantity i + 2, so the moneys are 1280 × 2, 2560 × 3 and 3840 × 4: 2560,
        // 7680 and 15360, or 25600 in all. That is the total and upper-case amount the quote check
        // expects.
        const double prices[] = {1280, 2560, 3840};
        for (int i = 0; i < 3; ++i) {
            // Top-level items have ItemID 0. InsertRow returns the new row's id, which the
            // component rows and the extra charge use as their ItemID.
            const qint64 item = InsertRow(QStringLiteral("TQuos"), {{"QuosACode", code}, {"ItemID", 0}, {"QuosShowID", i + 1},
                                                                   {"BillGoodsCode", QStringLiteral("SP-00%1").arg(i + 1)},
                                                                   {"QuosGoodsName", QStringLiteral("不锈钢配电箱 %1 型（600×400×200）").arg(i + 1)},
                                                                   {"QuosNumber", double(i + 2)}, {"QuosPrice", prices[i]},
                                                                   {"QuosMoney", prices[i] * (i + 2)}, {"QuosCost", prices[i] * (i + 2) * 0.7},
                                                                   {"QuosGain", prices[i] * (i + 2) * 0.3}, {"QuosMemo", i == 1 ? "加急" : ""}});
            // Two components per item, 箱体 and 断路器, with moneys 100 and 400.
            for (int k = 1; k <= 2; ++k)
                row("TQuos", {{"QuosACode", code}, {"ItemID", item}, {"QuosShowID", k}, {"QuosGoodsName", k == 1 ? "箱体" : "断路器"},
                              {"QuosNumber", double(k)}, {"QuosPrice", 100.0 * k}, {"QuosMoney", 100.0 * k * k}});
            // One extra-charge row per item at 0.7 of its price. For the third item that is 3840 ×
            // 0.7, the 项目参数 value checked later.
            row("TPlusCharge", {{"QuosACode", code}, {"ItemID", item}, {"QuosCost", prices[i] * 0.7}});
        }
        // Receipts and warnings exist for the contract only.
        if (contract) {
            row("TPactPAndRs", {{"QuoACode", code}, {"PprACode", "SK-001"}, {"PprDate", d}, {"PprType", "预收款"}, {"PprPayMode", "电汇"},
                                {"PprSJMoney", 7608.0}, {"PprPJMoney", 7608.0}});
            row("TPactWarning", {{"QuoACode", code}, {"PwACode", "YJ-001"}, {"PwBDate", d}, {"PwTitle", "交货提醒"}});
        }
    }
    // The cheque amount 1234567.89 fills the digit boxes with 1 to 9 and reads 壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分.
    row("TCheck", {{"PjACode", "PJ-001"}, {"PjDate", d}, {"PjType", "转账支票"}, {"PjMoney", 1234567.89}, {"PjUse", "货款"},
                   {"PjPassword", "8731 2290 4417 5566"}, {"PjFkComp", "示例贸易有限公司"}, {"PjFkZh", "3100 1234 5678 9012"},
                   {"PjFkBank", "建设银行浦东支行"}, {"PjFkProvince", "上海"}, {"PjFkCity", "上海"}, {"PjSkComp", "宁波精工五金厂"},
                   {"PjSkZh", "3901 8888 1234 0001"}, {"PjSkBank", "宁波银行北仑支行"}, {"PjSkProvince", "浙江"}, {"PjSkCity", "宁波"},
                   {"PjRemark", "合同 HT-20241010-0001"}});
    row("TSend", {{"SendCode", "JS-001"}, {"SendDate", d}, {"SendGoods", "样品两件"}, {"SendNumber", 2.0}, {"SendSjComp", "上海明光电器有限公司"},
                  {"SendSjPerson", "王明"}, {"SendSjTel", "13800001111"}, {"SendComp", "顺丰速运"}, {"SendNo", "SF1234567890"}});
    row("TSignInvoice", {{"SiCode", "FP-001"}, {"SiDate", d}, {"SiComp", "上海明光电器有限公司"}, {"SiType", "增值税专用发票"}, {"SiRecipient", "王明"},
                         {"SiDeliveryDate", d}, {"SiMaker", "张三"}});
    row("TSignInvoices", {{"SiCode", "FP-001"}, {"SisInvNo", "04400001"}, {"SisInvComp", "示例贸易有限公司"}, {"SisInvDate", d},
                          {"SisInvMoney", 10000.0}, {"SisInvTax", 1300.0}, {"SisInvTotal", 11300.0}});
    row("TPayAndRec", {{"PrCode", "SZ-001"}, {"POrR", "支出"}, {"PrDate", d}, {"PrType", "差旅费"}, {"PrComp", "示例贸易有限公司"},
                       {"PrSubmitMan", "李四"}, {"PrReason", "出差上海"}, {"PrMaker", "张三"}});
    row("TPayAndRecs", {{"PrCode", "SZ-001"}, {"PrsSummary", "火车票"}, {"PrsMoney", 553.0}});
    row("TPayAndRecs", {{"PrCode", "SZ-001"}, {"PrsSummary", "住宿"}, {"PrsMoney", 880.5}});
    row("TStockList", {{"SlCode", "SG-001"}, {"SlDate", d}, {"SlDept", "生产部"}, {"SlType", "原材料"}, {"SlRequiredDate", d.addDays(7)}, {"SlMaker", "张三"}});
    row("TStockLists", {{"SlCode", "SG-001"}, {"SlsGoodsName", "冷轧钢板"}, {"SlsGoodsSpec", "1.2mm"}, {"SlsGoodsUnits", "张"}, {"SlsAmount", 50.0},
                        {"SlsPrice", 86.0}, {"SlsMoney", 4300.0}, {"SlsSupplier", "宁波精工五金厂"}});
    row("TSample", {{"SpCode", "YP-001"}, {"SpDate", d}, {"SpComp", "上海明光电器有限公司"}, {"SpGoodsName", "配电箱"}, {"SpGoodsSpec", "600×400"},
                    {"SpAmount", 1.0}, {"SpRequiredDate", d.addDays(5)}, {"SpApplicant", "张三"}});
    row("TLabel", {{"LbText01", "不锈钢配电箱"}, {"LbText02", "型号：PX-1"}, {"LbText03", "规格：600×400×200"}, {"LbText04", "示例贸易有限公司"},
                   {"LbNumber01", 20.0}, {"LbDate01", d}, {"LbMemo01", "小心轻放，防潮"}});
    row("TEAD", {{"EadCardID", "E0001"}, {"EadName", "李四"}, {"EadDept", "销售部"}, {"EadPosition", "销售经理"}, {"EadJoinDate", QDate(2020, 3, 1)}});
    row("TLeave", {{"LCode", "QJ-001"}, {"LDate", d}, {"LName", "李四"}, {"LDept", "销售部"}, {"LPosition", "销售经理"}, {"LType", "事假"},
                   {"LBeginTime", QDateTime(d, QTime(9, 0))}, {"LEndTime", QDateTime(d.addDays(1), QTime(18, 0))}, {"LDayAmount", 2.0},
                   {"LSubject", "家中有事"}, {"LHandover", "客户跟进交王五"}});
    row("TTravel", {{"TCode", "CC-001"}, {"TDate", d}, {"TName", "李四"}, {"TDept", "销售部"}, {"TType", "国内"},
                    {"TBeginTime", QDateTime(d, QTime(8, 0))}, {"TEndTime", QDateTime(d.addDays(2), QTime(20, 0))}, {"TDayAmount", 3.0},
                    {"TSubject", "拜访上海客户"}});
    row("TPrivateCar", {{"PCarCode", "YC-001"}, {"PCarDate", d}, {"PCarPlate", "沪A·12345"}, {"PCarDept", "销售部"}, {"PCarDestination", "浦东机场"},
                        {"PCarBeginTime", QDateTime(d, QTime(7, 30))}, {"PCarEndTime", QDateTime(d, QTime(11, 0))}, {"PCarBeginMileage", 12000.0},
                        {"PCarEndMileage", 12086.0}, {"PCarFuelCosts", 60.0}, {"PCarRoadToll", 25.0}});
    row("TContactLetter", {{"CLCode", "LL-001"}, {"CLDate", d}, {"CLfhDepart", "销售部"}, {"CLshDepart", "生产部"}, {"CLType", "生产安排"},
                           {"CLTheme", "HT-20241010-0001 合同排产"}, {"CLSubject", "客户要求10月25日前交货，请安排生产。"}, {"CLMeasure", "加班两天"}});
    row("TWriteOffsBill", {{"WobACode", "HX-001"}, {"WobDate", d}, {"WobType", "合同"}, {"WobComp", "上海明光电器有限公司"},
                           {"WobSCode", "HT-20241010-0001"}, {"WobWriteOffs", "是"}, {"WobWriteOffsDate", d.addDays(20)}});
}

class DatabaseTests : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDb> m_db;
    QStringList m_messages;

    // Each entry stores a one-band template in mniFr3file whose text is the caption followed by
    // FloatToCnMoney(1234.56), so a preview's text shows which entry ran. hotKey is stored as
    // given, and secret goes into mniSecret.
    void addEntry(int printId, int mniId, const QString &caption, const QString &hotKey, bool secret = false)
    {
        Query(QStringLiteral("insert into DicPrints (PrintID, mniID, mniCaption, mniHotKey, mniFr3Name, mniFr3file, mniSecret) values (?,?,?,?,?,?,?)"),
              {printId, mniId, caption, hotKey, QStringLiteral("t.qxr"), wrap(QStringLiteral("<band type=\"reportTitle\" name=\"T\" height=\"10\"><text name=\"C\" width=\"80\" height=\"8\">%1 [FloatToCnMoney(1234.56)]</text></band>").arg(caption)),
               secret});
    }

private slots:
    void init()
    {
        m_db = std::make_unique<ScratchDb>();
        session().CurrentOperatorCode = QStringLiteral("0001");
        session().CurrentOperatorName = QStringLiteral("Admin");
        m_messages.clear();
        // Report messages are collected as "title|text" instead of being shown.
        SetReportMessageHandler([this](const QString &title, const QString &text) { m_messages << title + QLatin1Char('|') + text; });
    }
    void cleanup()
    {
        // The handler is removed and the standard datasets refreshed before the scratch database
        // is dropped.
        SetReportMessageHandler({});
        DatasetRegistry::global().refreshStandard();
        m_db.reset();
    }

    void datasetReadErrorIsNotFewerRows()
    {
        // A two-row query reports two rows. A query built to fail part of the way through must
        // throw 结果不完整 rather than pass for a shorter result.
        SqlDataset whole(QStringLiteral("整"), QStringLiteral("select 1 union all select 2"));
        QCOMPARE(whole.rowCount(), 2);
        SqlDataset broken(QStringLiteral("坏"), qxtest::failingPartWaySql(600));
        try {
            broken.rowCount();
            QFAIL("a read error passed for the end of the rows");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("结果不完整")), qPrintable(e.message()));
        }
    }

    void menusListEntriesInOrderWithHotKeys()
    {
        // Menu 90 with automatic hot keys off (HotKey 0). Its entries are inserted out of order,
        // number 3 first.
        Query(QStringLiteral("insert into DicPrint (PrintID, PmName, PmShow, HotKey) values (90, '测试', 1, 0)"));
        addEntry(90, 3, QStringLiteral("第三"), QString());
        addEntry(90, 1, QStringLiteral("报价单"), QStringLiteral("A"));
        addEntry(90, 2, QStringLiteral("合同"), QStringLiteral("B"));
        QMenu menu;
        BuildPrintMenu(90, &menu);
        QStringList names, captions;
        for (QAction *a : menu.actions()) {
            names << a->objectName();
            captions << a->text();
        }
        // Actions come in mniID order and are named mni plus the number. A hot key shows as " &"
        // and the key; the entry without one shows only its caption.
        QCOMPARE(names, (QStringList{"mni1", "mni2", "mni3"}));
        QCOMPARE(captions, (QStringList{"报价单 &A", "合同 &B", "第三"}));
        // Built again, the menu holds the same entries once.
        BuildPrintMenu(90, &menu);
        QCOMPARE(menu.actions().size(), 3);
        // Automatic hot keys give the entry without one a free key.
        Query(QStringLiteral("update DicPrint set HotKey = 1 where PrintID = 90"));
        // With HotKey 1 on the menu, the entry without a key is given a free one, here 1.
        QCOMPARE(PrintMenuTexts(PrintMenuEntries(90)), (QStringList{"报价单 &A", "合同 &B", "第三 &1"}));
        // A gap left by a deleted entry keeps the order.
        Query(QStringLiteral("delete from DicPrints where PrintID = 90 and mniID = 2"));
        BuildPrintMenu(90, &menu);
        QCOMPARE(menu.actions().size(), 2);
        QCOMPARE(menu.actions().at(1)->objectName(), QStringLiteral("mni3"));
        // A menu without rows is empty.
        BuildPrintMenu(91, &menu);
        QVERIFY(menu.actions().isEmpty());
        // Choosing an entry runs it into a preview.
        BuildPrintMenu(90, &menu);
        // Triggering an action runs the report into a top-level preview, found here among the
        // application's windows.
        menu.actions().at(0)->trigger();
        auto previews = QApplication::topLevelWidgets();
        TfrmReportPreview *shown = nullptr;
        for (QWidget *w : previews)
            if (auto *p = qobject_cast<TfrmReportPreview *>(w))
                shown = p;
        QVERIFY(shown);
        QCOMPARE(shown->report().pages.first().text(), QStringLiteral("报价单 壹仟贰佰叁拾肆元伍角陆分"));
        // Opened over the whole screen, closed with Esc.
        QVERIFY(shown->isMaximized());
        QPointer<TfrmReportPreview> alive(shown);
        // Esc hides the preview at once. Deletion follows later, which QTRY_VERIFY waits for
        // through the QPointer.
        QTest::keyClick(shown, Qt::Key_Escape);
        QVERIFY(!shown->isVisible());
        QTRY_VERIFY(!alive);
        QVERIFY(m_messages.isEmpty());
    }

    void confidentialReportsNeedTheAuthority()
    {
        Query(QStringLiteral("insert into DicPrint (PrintID, PmName, PmShow, HotKey) values (90, '测试', 1, 0)"));
        addEntry(90, 1, QStringLiteral("成本"), QString(), true);
        // Operator 0099 has no authority rows, so the secret entry is refused with a 提示 message
        // and no preview.
        session().CurrentOperatorCode = QStringLiteral("0099");
        QVERIFY(!RunReport(90, 1));
        QCOMPARE(m_messages, QStringList{QStringLiteral("提示|此报表为加密报表，您暂时没有查看加密报表的权限！")});
        // The configuration window's test run skips the check.
        TfrmReportPreview *p = RunReport(90, 1, nullptr, false);
        QVERIFY(p);
        p->close();
        // An authority row for 0099 with code S01M06A03 lets the same run through.
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, AuthorityName) values ('0099','1',2,'S01M06A03','x')"));
        p = RunReport(90, 1);
        QVERIFY(p);
        QCOMPARE(p->pageCount(), 1);
        p->close();
        // The check writes nothing to SysLog, whether it refused or allowed.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from SysLog")).toInt(), 0); // a silent check
        // Missing entry, broken template: the engine's error, nothing shown.
        m_messages.clear();
        // Entry 7 does not exist and gives the first message. The broken template then gives the
        // second, a template error.
        QVERIFY(!RunReport(90, 7));
        Query(QStringLiteral("update DicPrints set mniFr3file = ? where PrintID = 90"), {QByteArray("<report><band")});
        QVERIFY(!RunReport(90, 1));
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_messages.at(1).startsWith(QStringLiteral("错误|报表模板错误")));
    }

    void sqlDatasetsFollowTheirMaster()
    {
        insertFixtures();
        // The datasets of print menu 5 with no number. The fixtures hold one quote, so the head
        // has one row and the items hold its three top-level lines.
        DocumentDatasets sets(5);
        ReportDataset *head = sets.find(QStringLiteral("报价列表"));
        ReportDataset *items = sets.find(QStringLiteral("报价项目"));
        ReportDataset *parts = sets.find(QStringLiteral("报价项目构件"));
        QVERIFY(head && items && parts && sets.find(QStringLiteral("项目参数")));
        QCOMPARE(head->rowCount(), 1);
        QCOMPARE(items->rowCount(), 3);
        QCOMPARE(parts->rowCount(), 2);
        // Names and types come back as the system spells and writes them.
        QVERIFY(head->fieldNames().contains(QStringLiteral("QuoACode")));
        QCOMPARE(head->currentValue(QStringLiteral("QuoDate")).typeId(), int(QMetaType::QDate));
        QCOMPARE(items->currentValue(QStringLiteral("QuosPrice")).toDouble(), 1280.0);
        // Moving to the third item still gives two components, led by 箱体, so the components follow
        // the current item.
        items->setCurrentRow(2);
        QCOMPARE(parts->rowCount(), 2);
        QCOMPARE(parts->currentValue(QStringLiteral("QuosGoodsName")).toString(), QStringLiteral("箱体"));
        QCOMPARE(sets.find(QStringLiteral("项目参数"))->currentValue(QStringLiteral("QuosCost")).toDouble(), 3840 * 0.7);
        // A number selects one document; an unknown number is an error.
        QCOMPARE(DocumentDatasets(17, QStringLiteral("HT-20241010-0001")).find(QStringLiteral("合同列表"))->rowCount(), 1);
        QVERIFY_THROWS_EXCEPTION(Error, DocumentDatasets(17, QStringLiteral("HT-404")));
        // The always-present datasets.
        QCOMPARE(DatasetRegistry::global().find(QStringLiteral("企业资料"))->currentValue(QStringLiteral("CoCnName")).toString(),
                 QStringLiteral("示例贸易有限公司"));
        QCOMPARE(DatasetRegistry::global().find(QStringLiteral("操作员资料"))->currentValue(QStringLiteral("OperatorName")).toString(),
                 QStringLiteral("Admin"));
        // A window's dataset registered under a standard name wins.
        TableDataset own(QStringLiteral("企业资料"), {QStringLiteral("CoCnName")}, {{QStringLiteral("别家")}});
        DatasetRegistry::global().add(&own);
        QCOMPARE(DatasetRegistry::global().find(QStringLiteral("企业资料")), &own);
        DatasetRegistry::global().remove(&own);
        QVERIFY(DatasetRegistry::global().find(QStringLiteral("企业资料")) != &own);
    }

    void deliveredTemplatesRenderEveryMenu()
    {
        insertFixtures();
        // Pictures go to a per-backend folder under the temporary directory, emptied first.
        const QString out = QDir::temp().filePath(QStringLiteral("quovix-reports-") + qxtest::backendName());
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        // Read the list first: PostgreSQL streams a query's rows, and the
        // loop runs other statements on the same connection.
        QList<std::tuple<int, int, QString>> list;
        for (QSqlQuery q = Query(QStringLiteral("select PrintID, mniID, mniCaption from DicPrints order by PrintID, mniID")); q.next();)
            list << std::make_tuple(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString());
        QSet<int> menus;
        int entries = 0;
        // Every entry of every menu is loaded and rendered with its menu's datasets, falling back
        // to the global registry for the standard ones. Any Error fails the test with menu, entry
        // and caption.
        for (const auto &[pid, mni, caption] : list) {
            menus.insert(pid);
            ++entries;
            PreparedReport r;
            PageSetup page;
            try {
                const auto t = LoadPrintTemplate(pid, mni, false);
                page = t->page;
                DocumentDatasets sets(pid);
                r = PrepareReport(*t, [&](const QString &n) { return sets.find(n) ? sets.find(n) : DatasetRegistry::global().find(n); });
            } catch (const Error &e) {
                QFAIL(qPrintable(QStringLiteral("%1/%2 %3: %4").arg(pid).arg(mni).arg(caption, e.message())));
            }
            QVERIFY2(!r.pages.isEmpty(), qPrintable(caption));
            if (!qxtest::isPostgres())
                WritePngs(r, QStringLiteral("%1/%2-%3").arg(out).arg(pid, 2, 10, QLatin1Char('0')).arg(mni), 110);
            const QString all = r.pages.first().text();
            // A '[' left in the text means an expression came out unevaluated.
            QVERIFY2(!all.contains(QLatin1Char('[')), qPrintable(all)); // every expression evaluated
            // Nothing runs into the margins (0.05 mm for rounding).
            const double right = page.size().width() - page.right + 0.05, bottom = page.size().height() - page.bottom + 0.05;
            for (const PreparedPage &p : std::as_const(r.pages))
                for (const PreparedObject &o : p.objects)
                    QVERIFY2(o.rect.left() >= page.left - 0.05 && o.rect.top() >= page.top - 0.05 && o.rect.right() <= right
                                 && o.rect.bottom() <= bottom,
                             qPrintable(QStringLiteral("%1 %2: %3 reaches %4, %5 mm (printable to %6, %7)")
                                            .arg(caption, o.name).arg(o.rect.left()).arg(o.rect.right()).arg(o.rect.bottom())
                                            .arg(right - 0.05).arg(bottom - 0.05)));
        }
        QCOMPARE(menus.size(), 24); // 0 … 24 without 23
        // At least one entry per menu.
        QVERIFY(entries >= 24);
        // The quote: lines, components, totals, the amount in upper case.
        DocumentDatasets sets(5, QStringLiteral("BJ-20241010-0001"));
        const PreparedReport quote = PrepareReport(*LoadPrintTemplate(5, 1, false), [&](const QString &n) {
            return sets.find(n) ? sets.find(n) : DatasetRegistry::global().find(n);
        });
        const QString text = quote.pages.first().text();
        for (const char *s : {"上海明光电器有限公司", "BJ-20241010-0001", "不锈钢配电箱 2 型（600×400×200）", "└ 断路器", "2,560.00",
                              "¥25,600.00", "合计人民币（大写）：贰万伍仟陆佰元整", "第 1 页 / 共 1 页"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // The cheque: date and amount in upper case, digits in their boxes.
        DocumentDatasets cheque(9);
        // The cheque of menu 9 is rendered with its own datasets only, without the global
        // registry.
        const PreparedReport c = PrepareReport(*LoadPrintTemplate(9, 1, false), [&](const QString &n) { return cheque.find(n); });
        QStringList boxes;
        for (const PreparedObject &o : c.pages.first().objects)
            if (o.name.startsWith(QLatin1String("Digit")))
                boxes << o.text;
        // Boxes in object order: the first empty, then ¥, then the nine digits of 1234567.89
        // without its point.
        QCOMPARE(boxes.join(QLatin1Char('|')), QStringLiteral("|¥|1|2|3|4|5|6|7|8|9"));
        const QString ct = c.pages.first().text();
        QVERIFY(ct.contains(QStringLiteral("贰零贰肆")) && ct.contains(QStringLiteral("零壹拾")) && ct.contains(QStringLiteral("壹拾")));
        QVERIFY(ct.contains(QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分")));
    }

    // Pictures of the preview as a 1366×768 screen shows it maximised, to
    // look at: QUOVIX_RENDER_DIR=dir.
    void renderPreview()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        insertFixtures();
        // 57 more goods, numbered 4 to 60, so the goods list runs over several pages.
        for (int i = 4; i <= 60; ++i)
            InsertRow(QStringLiteral("TGoods"), {{"GoodsCode", QStringLiteral("SP-%1").arg(i, 3, 10, QLatin1Char('0'))},
                                                 {"GoodsName", QStringLiteral("镀锌角钢支架 %1 号（户外型，含安装螺栓）").arg(i)},
                                                 {"GoodsSpec", "L50×50×5"}, {"GoodsModel", QStringLiteral("ZJ-%1").arg(i)}, {"GoodsUnits", "套"},
                                                 {"GoodsQLPrice", 35.5 * i}, {"GoodsQDPrice", 32.0 * i}, {"GoodsQHPrice", 29.9 * i},
                                                 {"GoodsSupplier", "宁波精工五金厂"}});
        // The quote of menu 5 and the goods list of menu 0 are each rendered with their datasets
        // and grabbed as a picture.
        for (const auto &[pid, mni, name] : {std::tuple{5, 1, "preview-quote"}, std::tuple{0, 1, "preview-goods-list"}}) {
            DocumentDatasets sets(pid, pid == 5 ? QStringLiteral("BJ-20241010-0001") : QString());
            const PreparedReport r = PrepareReport(*LoadPrintTemplate(pid, mni, false), [&](const QString &n) {
                return sets.find(n) ? sets.find(n) : DatasetRegistry::global().find(n);
            });
            TfrmReportPreview p;
            p.setReport(r);
            p.resize(1366, 728); // maximised under a 40 px task bar
            p.show();
            QCoreApplication::processEvents();
            QVERIFY(p.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
        }
    }

    void commandLineRendersToPdf()
    {
        // QUOVIX_ADMIN names the command-line program to run; without it the test is skipped.
        const QString exe = qEnvironmentVariable("QUOVIX_ADMIN");
        if (exe.isEmpty())
            QSKIP("QUOVIX_ADMIN not set");
        insertFixtures();
        // Make the scratch database an account set the command line can open.
        LinkRow link;
        // The scratch database is registered as account set 009, which every run below names.
        link.LinksCode = QStringLiteral("009");
        link.LinksName = QStringLiteral("报表");
        QString password;
        // On PostgreSQL the link points at the same server database. On SQLite the program gets a
        // backed-up copy named report.db in the data folder.
        if (qxtest::isPostgres()) {
            link.LinksMode = QLatin1String(kLinksModePostgres);
            link.LinksServer = m_db->params().server();
            link.LinksDB = m_db->params().database;
            link.LinksUser = m_db->params().user;
            password = m_db->params().password;
        } else {
            link.LinksMode = QLatin1String(kLinksModeSqlite);
            link.LinksDB = QStringLiteral("report.db");
            accountset::backup(m_db->params(), DataFolder::databaseDir() + QStringLiteral("/report.db"));
        }
        links::save(link, password);
        // Closes this process's handle on the list database before the program opens it.
        DataFolder::closeListDb();
        // run passes --data-dir, then "report" and the account-set code, then args. It returns
        // standard output and error joined, and sets code to the exit code after waiting up to 60
        // s.
        auto run = [&](const QStringList &args, int *code) {
            QProcess proc;
            proc.start(exe, QStringList{QStringLiteral("--data-dir"), m_db->dataDir(), QStringLiteral("report"), QStringLiteral("009")} + args);
            proc.waitForFinished(60000);
            *code = proc.exitCode();
            return QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError());
        };
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("quote.pdf"));
        int code = -1;
        // Menu 5, entry 1, for the fixture quote, whose total in upper case is 贰万伍仟陆佰元整.
        QString out = run({QStringLiteral("--print"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("1"), QStringLiteral("--number"),
                           QStringLiteral("BJ-20241010-0001"), QStringLiteral("--out"), pdf},
                          &code);
        QVERIFY2(code == 0, qPrintable(out));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bool available = false;
        const QString text = pdfText(f.readAll(), &available);
        if (available) {
            QVERIFY2(text.contains(QStringLiteral("贰万伍仟陆佰元整")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("报") ) && text.contains(QStringLiteral("BJ-20241010-0001")));
        }
        // A template file with the datasets of a print menu.
        QFile tf(dir.filePath(QStringLiteral("t.qxr")));
        tf.open(QIODevice::WriteOnly);
        tf.write(wrap(QStringLiteral("<band type=\"masterData\" name=\"D\" dataset=\"票据列表\" height=\"10\"><text name=\"A\" width=\"100\" height=\"8\">[FloatToCnMoney(票据列表.\"PjMoney\")]</text></band>")));
        tf.close();
        const QString pdf2 = dir.filePath(QStringLiteral("t.pdf"));
        // --datasets 9 gives the template file the datasets of print menu 9, which include 票据列表.
        out = run({QStringLiteral("--template"), tf.fileName(), QStringLiteral("--datasets"), QStringLiteral("9"), QStringLiteral("--out"), pdf2}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        // A secret report is rendered for an operator who holds the right
        // through the role, and refused once the role loses it.
        Query(QStringLiteral("update DicPrints set mniSecret = ? where PrintID = 5 and mniID = 1"), {true});
        // Operator 0500 is enabled, with role 业务员 and an empty password.
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorRole, OperatorPassWord, OperatorEnabled) "
                             "values ('0500', '业务甲', '操作员', '业务员', '', ?)"),
              {true});
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, AuthorityName) "
                             "values ('R002', 'x', 2, 'S01M06A03', '查看加密报表')"));
        if (!qxtest::isPostgres()) { // the command line reads its own copy of the set
            QVERIFY(QFile::remove(DataFolder::databaseDir() + QStringLiteral("/report.db")));
            accountset::backup(m_db->params(), DataFolder::databaseDir() + QStringLiteral("/report.db"));
        }
        const QStringList secret{QStringLiteral("--print"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("1"),
                                 QStringLiteral("--number"), QStringLiteral("BJ-20241010-0001"), QStringLiteral("--operator"),
                                 QStringLiteral("业务甲"), QStringLiteral("--out"), dir.filePath(QStringLiteral("secret.pdf"))};
        out = run(secret, &code);
        QVERIFY2(code == 0, qPrintable(out));
        Query(QStringLiteral("delete from DicAuthoritys where UserCode = 'R002' and AuthorityCode = 'S01M06A03'"));
        if (!qxtest::isPostgres()) {
            QVERIFY(QFile::remove(DataFolder::databaseDir() + QStringLiteral("/report.db")));
            accountset::backup(m_db->params(), DataFolder::databaseDir() + QStringLiteral("/report.db"));
        }
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("secret.pdf"))));
        out = run(secret, &code);
        // With the authority row deleted and the copy refreshed, the same run exits with 1 and the
        // secret-report message.
        QVERIFY2(code == 1 && out.contains(QString::fromUtf16(kSecretReportMessage)), qPrintable(out));
        // Restored, so the error rows below run against an ordinary entry.
        Query(QStringLiteral("update DicPrints set mniSecret = ? where PrintID = 5 and mniID = 1"), {false});
        Query(QStringLiteral("delete from DicOperator where OperatorCode = '0500'"));

        // Errors: one line, non-zero, nothing written.
        const QString none = dir.filePath(QStringLiteral("none.pdf"));
        // Each argument list must fail: unknown entry, unknown number, unknown operator, missing
        // template file, no --out, an existing --out without --force, and --print together with
        // --datasets.
        const QList<QStringList> bad{
            {QStringLiteral("--print"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("9"), QStringLiteral("--out"), none},
            {QStringLiteral("--print"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("1"), QStringLiteral("--number"), QStringLiteral("BJ-404"), QStringLiteral("--out"), none},
            {QStringLiteral("--print"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("3"), QStringLiteral("--operator"), QStringLiteral("无此人"), QStringLiteral("--out"), none},
            {QStringLiteral("--template"), dir.filePath(QStringLiteral("missing.qxr")), QStringLiteral("--datasets"), QStringLiteral("9"), QStringLiteral("--out"), none},
            {QStringLiteral("--print"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("1")},
            // An existing file is kept unless --force.
            {QStringLiteral("--template"), tf.fileName(), QStringLiteral("--datasets"), QStringLiteral("9"), QStringLiteral("--out"), pdf2},
            {QStringLiteral("--print"), QStringLiteral("5"), QStringLiteral("--entry"), QStringLiteral("1"), QStringLiteral("--datasets"), QStringLiteral("9"), QStringLiteral("--out"), none},
        };
        // The bytes of pdf2 before the failing runs, kept to show that the refused overwrite left
        // the file alone.
        const QByteArray kept = [&] { QFile k(pdf2); k.open(QIODevice::ReadOnly); return k.readAll(); }();
        for (const QStringList &args : bad) {
            out = run(args, &code);
            QVERIFY2(code != 0, qPrintable(args.join(QLatin1Char(' '))));
            // Each failure is a single line starting with the program's prefix, and none.pdf is
            // never created.
            QVERIFY2(out.trimmed().startsWith(QStringLiteral("quovix-admin: ")) && !out.trimmed().contains(QLatin1Char('\n')), qPrintable(out));
            QVERIFY(!QFile::exists(none));
        }
        QFile k(pdf2);
        QVERIFY(k.open(QIODevice::ReadOnly));
        QCOMPARE(k.readAll(), kept);
        // No *.part file may be left in the output folder.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.part")}), QStringList());
        // With --force, the existing pdf2 may be replaced.
        out = run({QStringLiteral("--template"), tf.fileName(), QStringLiteral("--datasets"), QStringLiteral("9"), QStringLiteral("--out"), pdf2,
                   QStringLiteral("--force")},
                  &code);
        QVERIFY2(code == 0, qPrintable(out));
    }
};
QXTEST_REGISTER(DatabaseTests, true);

int main(int argc, char **argv)
{
    // QApplication is created first because the widget tests need it. runRegistered then runs the
    // classes given to QXTEST_REGISTER.
    QApplication app(argc, argv);
    return qxtest::runRegistered(argc, argv);
}

#include "tst_reports.moc"
