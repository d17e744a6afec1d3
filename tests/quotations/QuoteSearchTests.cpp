// 报价查询, 定位报价单 and 壳体资料管理.
// 报价查询: periods, header and line conditions, the maker scope, 显示 on
// the quote window, the header pop-up and the count line.
#include "QuoteFixture.h"

#include "core/DataSet.h"
#include "core/Session.h"
#include "quotations/FilterQuoteFrm.h"
#include "quotations/KetiFrm.h"
#include "quotations/QuoteFrm.h"
#include "quotations/SeachQuoteFrm.h"
#include "shell/ModuleRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"

#include "support/Mouse.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QMenu>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;

namespace {

// Returns today moved by offset days as an ISO date text, e.g. day(-5) is five days ago. Quotes
// are dated with it, so the period checks follow the clock rather than fixed dates.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(Qt::ISODate); }

// Gathers the distinct QuoACode values of a result set and sorts them. A quote with several line
// rows then counts once, and expected lists can be written in sorted order. Sorting is by
// character code: "Q-30" < "Q-40" < "Q-5" < "Q0", because '-' sorts below the digits.
QStringList codes(DataSet *d)
{
    QStringList out;
    for (int r = 0; r < d->rowCount(); ++r) {
        const QString c = d->value(r, QStringLiteral("QuoACode")).toString();
        if (!out.contains(c))
            out << c;
    }
    out.sort();
    return out;
}

// Fills a filter box whether it is a line edit or an editable combo box. Any other widget type is
// left as it is, so the search then runs without that condition.
void setBox(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setEditText(text);
}

// Deleting by name first leaves exactly one DicOperator row per name, whatever the table held
// before.
void addOperator(const QString &code, const QString &name, const QString &dept)
{
    Query(QStringLiteral("delete from DicOperator where OperatorName = ?"), {name});
    InsertRow(QStringLiteral("DicOperator"), {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorDept", dept}});
}

} // namespace

// Each test starts from a fresh scratch database, a message recorder and an admin login, all set
// up in init. Quote windows opened by 显示 are caught by an opener installed there.
class QuoteSearchTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<mdtest::Messages> m_said;
    std::unique_ptr<TfrmQuote> m_quote; // what 显示 opened
    // Number of opener calls in the current test; init sets it back to 0.
    int m_opened = 0;

    // Owns one search window sized like the 1366×640 tab used by the render check. Its accessors
    // read the header and line result sets and the text of the count label.
    struct Window {
        TfrmSeachQuote w;
        Window()
        {
            w.resize(1366, 640);
            w.show();
        }
        DataSet *heads() const { return w.results(TfrmSeachQuote::HeaderPage); }
        DataSet *lines() const { return w.results(TfrmSeachQuote::LinePage); }
        QString countLine() const { return w.findChild<QLabel *>(QStringLiteral("lblCount"))->text(); }
    };

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        // The admin works in 销售部, the department that the visibility rows compare against.
        session().CurrentOperatorDept = QStringLiteral("销售部");
        qtest::seedFirm();
        // Two operators share 销售部 and one is in 工程部, so "own", "department" and "everyone" each
        // give a different list.
        addOperator(QStringLiteral("0001"), QStringLiteral("Admin"), QStringLiteral("销售部"));
        addOperator(QStringLiteral("0002"), QStringLiteral("张三"), QStringLiteral("销售部"));
        addOperator(QStringLiteral("0003"), QStringLiteral("李四"), QStringLiteral("工程部"));
        // Grants the quote-search rights these tests rely on. Single tests switch one off, or
        // switch B04 on, after init.
        for (const char *code : {"Y02Y01A4B01", "Y02Y01A4B02", "Y02Y01A4B03", "Y02Y01A4B05"})
            qtest::setRight(QLatin1String(code), true);
        m_opened = 0;
        // Stands in for the real quote window. It counts each call, creates one TfrmQuote on the
        // first call and hands the same window back afterwards, so what 显示 did can be read from
        // m_quote.
        SetQuoteWindowOpener([this](QWidget *) {
            ++m_opened;
            if (!m_quote) {
                m_quote = std::make_unique<TfrmQuote>();
                m_quote->show();
            }
            return m_quote.get();
        });
    }
    void cleanup()
    {
        // The opener is cleared before the objects it reaches are destroyed, so nothing calls back
        // into this test object once the test has ended.
        SetQuoteWindowOpener(nullptr);
        m_quote.reset();
        m_said.reset();
        m_db.reset();
    }

    // The tab is registered; boxes, commands, pages and the pop-up carry
    // their captions.
    void layout()
    {
        // The search tab has to be registered under TsSeachQuote with a factory for the shell to
        // build it.
        const shell::ModuleInfo *m = shell::FindModule(QStringLiteral("TsSeachQuote"));
        QVERIFY(m && m->factory);
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("报价查询"));
        const QList<QPair<const char *, const char *>> buttons = {{"btnSearch", "查询 &F"}, {"btnShow", "显示 &V"}, {"btnExport", "导出 &E"},
                                                                  {"btnPrint", "打印 &P"}, {"btnClose", "关闭 &C"}, {"btnPeriod", "期间 &D"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = win.w.findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString::fromUtf8(caption));
        }
        QVERIFY(win.w.button(QStringLiteral("btnPrint"))->isEnabled());
        auto *tabs = win.w.findChild<QTabWidget *>(QStringLiteral("pgcResults"));
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QStringLiteral("表头"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("明细"));
        QVERIFY(win.w.findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTQuo")));
        QVERIFY(win.w.findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTQuos")));
        auto *pop = win.w.grid(0)->findChild<QAction *>(QStringLiteral("mniSearchCurrent"));
        QVERIFY(pop);
        QCOMPARE(pop->text(), QStringLiteral("查询当前报价单"));
        // Before any search the count label already reads zero.
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：0"));
        // Each filter box is found by its database field name. A missing one fails the check, with
        // the field name as the message.
        const QStringList fields = {"QuoTitle", "ClientName", "QuoSCode", "QuoType", "QuoEstate", "QuoOperation", "Quoter", "QuoACode", "GoodsCode",
                                    "GoodsSpec", "GoodsName", "GoodsModel", "QuoPayMode", "QuoPayPlace", "QuoDeliverMode", "QuoDeliverPlace",
                                    "GoodsSupplier", "GoodsProduct", "QuoMaker"};
        for (const QString &f : fields)
            QVERIFY2(win.w.filterBox(f), qPrintable(f));
        // Without the print code the button stays off.
        qtest::setRight(QStringLiteral("Y02Y01A4B03"), false);
        // The right changes only after the first window exists, so the disabled button is checked
        // on a window built afterwards.
        Window other;
        QVERIFY(!other.w.button(QStringLiteral("btnPrint"))->isEnabled());
    }

    // The window opens on the last 30 days; cleared boxes find every date.
    void period_data()
    {
        // Each date column holds "default" to keep the opening value, an empty text to clear the
        // box, a day offset such as "-5", or a quick-range action name starting with "mni".
        QTest::addColumn<QString>("from"); // "default", "" (cleared) or a day offset
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found");
        // The default range is the last 30 days including both ends. Q-30, exactly 30 days back,
        // is found; Q-40 is not.
        QTest::newRow("default 30 days") << "default" << "default" << QStringList{"Q-30", "Q-5", "Q0"};
        // With both boxes empty there is no date condition, and all four quotes come back in
        // character-code order.
        QTest::newRow("both cleared") << "" << "" << QStringList{"Q-30", "Q-40", "Q-5", "Q0"};
        QTest::newRow("same day") << "-5" << "-5" << QStringList{"Q-5"};
        // From 6 days ago with no end: Q-5 and Q0.
        QTest::newRow("start only") << "-6" << "" << QStringList{"Q-5", "Q0"};
        // Only an end of 31 days ago: just Q-40, since Q-30 lies one day later.
        QTest::newRow("end only") << "" << "-31" << QStringList{"Q-40"};
        QTest::newRow("quick range 今天") << "mniToday" << "mniToday" << QStringList{"Q0"};
    }
    void period()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        // Four quotes with one line each, dated 0, 5, 30 and 40 days back, and named after their
        // offset so the expected lists read as dates.
        for (int d : {0, -5, -30, -40})
            qtest::insertQuote(QStringLiteral("Q%1").arg(d), {{QStringLiteral("G01"), 100, 1}}, QStringLiteral("Admin"), day(d));
        Window win;
        // The opening values are checked before any row changes them.
        QCOMPARE(win.w.dateFrom()->value().toDate(), QDate::currentDate().addDays(-30));
        QCOMPARE(win.w.dateTo()->value().toDate(), QDate::currentDate());
        // Applies one data value to a box. Empty clears it and a number is a day offset. "default"
        // and "mni…" leave the box untouched; a quick range has already been applied just above.
        auto set = [](ui::DateBox *box, const QString &v) {
            if (v.isEmpty())
                box->setValue(QVariant());
            else if (v != QLatin1String("default") && !v.startsWith(QLatin1String("mni")))
                box->setValue(QDate::currentDate().addDays(v.toInt()));
        };
        if (from.startsWith(QLatin1String("mni")))
            win.w.setQuickRange(from);
        set(win.w.dateFrom(), from);
        set(win.w.dateTo(), to);
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), found);
        // Lines obey the same period as headers, so both pages list the same codes.
        QCOMPARE(codes(win.lines()), found);
        // On the header page the label counts header rows, one per quote found.
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(found.size()));
    }

    // Header conditions narrow both pages; goods conditions only the lines.
    // Typed "%" is a plain character.
    void conditions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<int>("lines");
        const QStringList all = {"Q1", "Q2", "Q3"};
        // With no condition there are 5 line rows. Q1 gives three (G01, its component G02, and
        // G03) and Q2 gives one. Q3 has no goods but still yields one line row.
        QTest::newRow("nothing") << QString() << QString() << all << 5;
        // G02 is a component in Q1 and an item in Q2, so there are two lines. Goods conditions
        // never remove a header.
        QTest::newRow("goods code") << "GoodsCode" << "G02" << all << 2;
        QTest::newRow("goods name") << "GoodsName" << "铜排" << all << 1;
        QTest::newRow("goods nowhere") << "GoodsCode" << "G99" << all << 0;
        QTest::newRow("client name") << "ClientName" << "华南" << QStringList{"Q2"} << 1;
        // "100%" finds only Q3's "100%完工". Read as a wildcard, % would also let Q2's "1000台"
        // match.
        QTest::newRow("title with %") << "QuoTitle" << "100%" << QStringList{"Q3"} << 1;
        // "_" finds only Q1's "配电_柜". As a one-character wildcard it would match every title.
        QTest::newRow("title with _") << "QuoTitle" << "_" << QStringList{"Q1"} << 3;
        QTest::newRow("number") << "QuoACode" << "Q2" << QStringList{"Q2"} << 1;
    }
    void conditions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, heads);
        QFETCH(int, lines);
        // Q1 has item G01 with component G02, plus item G03. Q2 has one item and Q3 none. All are
        // dated yesterday, so the default period keeps them.
        qtest::insertQuote(QStringLiteral("Q1"), {{QStringLiteral("G01"), 100, 1, {{QStringLiteral("G02"), 7, 10, 2}}}, {QStringLiteral("G03"), 6, 4}},
                           QStringLiteral("Admin"), day(-1));
        qtest::insertQuote(QStringLiteral("Q2"), {{QStringLiteral("G02"), 12, 3}}, QStringLiteral("Admin"), day(-1));
        qtest::insertQuote(QStringLiteral("Q3"), {}, QStringLiteral("Admin"), day(-1));
        // Q2 alone gets client C002, the one the client-name row finds.
        Query(QStringLiteral("update TQuo set BillClientCode = ? where QuoACode = ?"), {QStringLiteral("C002"), QStringLiteral("Q2")});
        Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = ?"), {QStringLiteral("配电_柜"), QStringLiteral("Q1")});
        Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = ?"), {QStringLiteral("100%完工"), QStringLiteral("Q3")});
        Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = ?"), {QStringLiteral("1000台"), QStringLiteral("Q2")});
        Window win;
        if (!field.isEmpty())
            setBox(win.w.filterBox(field), text);
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), heads);
        QCOMPARE(win.lines()->rowCount(), lines);
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(heads.size()));
        // On the line page the same label counts line rows instead, e.g. 3 for the "_" row against
        // 1 header.
        win.w.setCurrentPage(TfrmSeachQuote::LinePage);
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(lines));
    }

    // Own quotes, the department's, or everyone's — on both pages.
    void visibility_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("dept");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("own") << false << false << QStringList{"A1"};
        // The department right adds Z1, made by the other 销售部 operator. L1, from 工程部, stays
        // hidden.
        QTest::newRow("department") << false << true << QStringList{"A1", "Z1"};
        QTest::newRow("everyone") << true << false << QStringList{"A1", "L1", "Z1"};
        // With the everyone right on, the department right adds nothing further.
        QTest::newRow("everyone and department") << true << true << QStringList{"A1", "L1", "Z1"};
    }
    void visibility()
    {
        QFETCH(bool, all);
        QFETCH(bool, dept);
        QFETCH(QStringList, found);
        qtest::insertQuote(QStringLiteral("A1"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        // Z1 has two lines, so its code appears twice on the line page. codes() collapses it to
        // one.
        qtest::insertQuote(QStringLiteral("Z1"), {{QStringLiteral("G01"), 1, 1}, {QStringLiteral("G02"), 1, 1}}, QStringLiteral("张三"), day(0));
        // L1 has no goods yet still shows on the line page, as Q3 does in the conditions test.
        qtest::insertQuote(QStringLiteral("L1"), {}, QStringLiteral("李四"), day(0));
        // B05 opens everyone's quotes and B04 the department's, as the expected lists show.
        qtest::setRight(QStringLiteral("Y02Y01A4B05"), all);
        qtest::setRight(QStringLiteral("Y02Y01A4B04"), dept);
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), found);
        QCOMPARE(codes(win.lines()), found);
        QVERIFY(m_said->texts.isEmpty()); // both codes are asked silently
    }

    // 显示 opens the quote of the chosen row — from a line, the quote the
    // line belongs to — and lists only that quote.
    void show_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("opened");
        // Line rows run quote by quote: BJ-1's item (0) and its component (1), then BJ-2's two
        // items (2, 3).
        QTest::newRow("first header") << 0 << 0 << "BJ-1";
        QTest::newRow("second header") << 0 << 1 << "BJ-2";
        QTest::newRow("item line of BJ-1") << 1 << 0 << "BJ-1";
        QTest::newRow("component line of BJ-1") << 1 << 1 << "BJ-1";
        QTest::newRow("last line, of BJ-2") << 1 << 3 << "BJ-2";
    }
    void show()
    {
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(QString, opened);
        qtest::insertQuote(QStringLiteral("BJ-1"), {{QStringLiteral("G01"), 100, 1, {{QStringLiteral("G02"), 7, 10, 2}}}}, QStringLiteral("Admin"), day(0));
        qtest::insertQuote(QStringLiteral("BJ-2"), {{QStringLiteral("G03"), 6, 4}, {QStringLiteral("G04"), 1, 9}}, QStringLiteral("张三"), day(0));
        Window win;
        click(&win.w, "btnSearch");
        // The page index given in the data doubles as the argument to results.
        win.w.setCurrentPage(page);
        win.w.results(page)->setCurrentRow(row);
        click(&win.w, "btnShow");
        // One 显示 makes exactly one opener call.
        QCOMPARE(m_opened, 1);
        QVERIFY(m_quote);
        // The opened window is narrowed to a single quote, the chosen one, rather than listing
        // all.
        QCOMPARE(m_quote->data()->rowCount(), 1);
        QCOMPARE(m_quote->data()->field(QStringLiteral("QuoACode")).toString(), opened);
        // The opened quote carries its client's name as well as its number.
        QCOMPARE(m_quote->data()->field(QStringLiteral("ClientName")).toString(), QStringLiteral("华东机电设备有限公司"));
    }

    // 显示 needs rows on the page shown and the view code.
    void showRefused_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("said");
        // With no search there are no rows. 显示 then does nothing and shows no message, so the last
        // recorded text is empty.
        QTest::newRow("nothing searched") << false << true << QString();
        QTest::newRow("without B01") << true << false << "您没有该操作权限，请联系管理员！";
    }
    void showRefused()
    {
        QFETCH(bool, searched);
        QFETCH(bool, right);
        QFETCH(QString, said);
        qtest::insertQuote(QStringLiteral("BJ-1"), {}, QStringLiteral("Admin"), day(0));
        qtest::setRight(QStringLiteral("Y02Y01A4B01"), right);
        Window win;
        if (searched)
            click(&win.w, "btnSearch");
        // cmdShow is called directly, so the command's own guards decide, whatever state the
        // button is in.
        win.w.cmdShow();
        QCOMPARE(m_opened, 0);
        QCOMPARE(m_said->last(), said);
    }

    // The header pop-up searches the current quote by its number.
    void searchCurrent()
    {
        // BJ-70 begins with BJ-7, while BJ-8 does not contain it; a fragment match therefore finds
        // two of the three.
        for (const char *c : {"BJ-7", "BJ-70", "BJ-8"})
            qtest::insertQuote(QLatin1String(c), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(win.heads()->rowCount(), 3);
        // Makes BJ-7 the current header row before the pop-up runs.
        win.heads()->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-7")}});
        // The action copies the current number into the QuoACode box and searches again.
        win.w.grid(0)->findChild<QAction *>(QStringLiteral("mniSearchCurrent"))->trigger();
        QCOMPARE(qobject_cast<QLineEdit *>(win.w.filterBox(QStringLiteral("QuoACode")))->text(), QStringLiteral("BJ-7"));
        // The number is matched as a fragment, as every text box is.
        QCOMPARE(codes(win.heads()), (QStringList{"BJ-7", "BJ-70"}));
    }

    // A picture of the window on a 1366×640 tab for review
    // (QUOVIX_RENDER_DIR); the check is that the boxes and pages fit.
    void render()
    {
        const char *firms[] = {"华东机电设备有限公司", "华南电气工程公司"};
        const char *titles[] = {"厂区配电改造项目报价", "变电所低压柜更换", "生产线照明工程", "消防泵房控制柜"};
        // Four quotes three days apart, with maker and client alternating between two. Each has an
        // item with a component and a second item, so both pages have rows to draw.
        for (int i = 0; i < 4; ++i) {
            const QString code = QStringLiteral("BJ-2026-%1").arg(i + 101);
            // Odd i gives the second operator and client C002; even i gives Admin and C001.
            qtest::insertQuote(code, {{QStringLiteral("G01"), 1280, 2, {{QStringLiteral("G02"), 7.5, 12, 4}}}, {QStringLiteral("G03"), 6, 40}},
                               i % 2 ? QStringLiteral("张三") : QStringLiteral("Admin"), day(-i * 3));
            Query(QStringLiteral("update TQuo set QuoTitle = ?, BillClientCode = ?, QuoOperation = ?, Quoter = ?, QuoEstate = ?, QuoPayMode = ? "
                                 "where QuoACode = ?"),
                  {QString::fromUtf8(titles[i]), i % 2 ? QStringLiteral("C002") : QStringLiteral("C001"), QStringLiteral("王强"),
                   QStringLiteral("李娜"), QStringLiteral("跟进中"), QStringLiteral("月结30天"), code});
        }
        Q_UNUSED(firms);
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(win.heads()->rowCount(), 4);
        // Every box keeps its caption readable and the grids keep room.
        for (QLabel *l : win.w.findChildren<QLabel *>())
            if (l->isVisible() && !l->text().isEmpty())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        QVERIFY(win.w.grid(0)->height() >= 200);
        // Pictures are written only when the directory variable is set; the size checks above run
        // either way.
        const QByteArray dir = qgetenv("QUOVIX_RENDER_DIR");
        if (!dir.isEmpty()) {
            win.w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/seachquote-head.png"));
            win.w.setCurrentPage(TfrmSeachQuote::LinePage);
            // Lets the line page lay out before it is grabbed, so the second picture shows that
            // page and not a half-switched one.
            QCoreApplication::processEvents();
            win.w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/seachquote-lines.png"));
        }
    }
};

QXTEST_REGISTER(QuoteSearchTests, true);

// 壳体资料管理: the eight ways of picking, the save and delete messages,
// the category filter and the two modes.
class EnclosureTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<mdtest::Messages> m_said;

    // Writes a TKeTi row directly, outside the form, so each test starts from a known catalogue.
    static void addEnclosure(const QString &code, const QString &name, const QString &spec, const QString &model, double price, const QString &type)
    {
        Query(QStringLiteral("insert into TKeTi (KtCode, KtName, KtSpec, KtModel, KtPrice, KtType) values (?, ?, ?, ?, ?, ?)"),
              {code, name, spec, model, price, type});
    }
    // Reloads the category picker, selects the node whose caption matches exactly anywhere in its
    // tree, and accepts it, as choosing through the picker would.
    static void chooseType(TfrmKeTi &w, const QString &node)
    {
        w.typePicker()->reload();
        const auto found = w.typePicker()->tree()->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(node));
        w.typePicker()->tree()->setCurrentItem(found.first());
        w.typePicker()->accept();
    }
    // Types into a named line edit. The box must exist and not be read-only, which also proves the
    // form is in an editing state.
    static void type(TfrmKeTi &w, const char *box, const QString &text)
    {
        auto *e = w.findChild<QLineEdit *>(QLatin1String(box));
        QVERIFY2(e, box);
        QVERIFY2(!e->isReadOnly(), box);
        e->setText(text);
        emit e->textEdited(text); // as typing does

    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        // Grants the three enclosure rights. guarded switches B1 off to see 新增 refused.
        for (const char *code : {"Y01Y02A3B02B1", "Y01Y02A3B02B2", "Y01Y02A3B02B3"})
            qtest::setRight(QLatin1String(code), true);
    }
    void cleanup()
    {
        m_said.reset();
        m_db.reset();
    }

    // Each "选择 &C" item gives its text and the price, and closes.
    void pick_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("text");
        // m is KT-01's model. The last two rows leave it empty, to show that an empty part still
        // keeps its "/" separator.
        const QString m = QStringLiteral("GGD-1");
        QTest::newRow("spec") << "mniSpec" << "只选择规格" << m << "600×800×2000";
        QTest::newRow("code") << "mniCode" << "只选择编号" << m << "KT-01";
        QTest::newRow("name") << "mniName" << "只选择名称" << m << "标准机柜";
        QTest::newRow("model") << "mniModel" << "只选择型号" << m << "GGD-1";
        // Joined forms put "/" between parts, in the order name, spec, model.
        QTest::newRow("name and spec") << "mniNameSpec" << "名称及规格" << m << "标准机柜/600×800×2000";
        QTest::newRow("name and code") << "mniNameCode" << "名称及编号" << m << "标准机柜/KT-01";
        QTest::newRow("name and model") << "mniNameModel" << "名称及型号" << m << "标准机柜/GGD-1";
        QTest::newRow("all") << "mniAll" << "全部都填写" << m << "标准机柜/600×800×2000/GGD-1";
        QTest::newRow("name and empty model") << "mniNameModel" << "名称及型号" << QString() << "标准机柜/";
        QTest::newRow("all, empty model") << "mniAll" << "全部都填写" << QString() << "标准机柜/600×800×2000/";
    }
    void pick()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, model);
        QFETCH(QString, text);
        addEnclosure(QStringLiteral("KT-00"), QStringLiteral("小箱"), QStringLiteral("300×400"), QStringLiteral("X"), 80, QStringLiteral("02"));
        addEnclosure(QStringLiteral("KT-01"), QStringLiteral("标准机柜"), QStringLiteral("600×800×2000"), model, 3250.5, QStringLiteral("01"));
        // The second argument true opens the picking mode, which shows btnSelect. The default
        // mode, used in save, hides it.
        TfrmKeTi w(nullptr, true);
        w.show();
        QVERIFY(w.button(QStringLiteral("btnSelect"))->isVisible());
        // KT-01 is made current so the pick reads it and not KT-00, priced at 80.
        QVERIFY(w.data()->locate({{QStringLiteral("KtCode"), QStringLiteral("KT-01")}}));
        auto *a = w.button(QStringLiteral("btnSelect"))->menu()->findChild<QAction *>(item);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        a->trigger();
        // Every item accepts the dialog, which closes it.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.pickedText(), text);
        // In every row the price is KT-01's 3250.5, whichever text was picked.
        QCOMPARE(w.pickedPrice(), 3250.5);
    }

    // 保存 needs category and code; a complete enclosure is written and shown
    // with its category name.
    void save_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("category"); // tree node, empty: none chosen
        QTest::addColumn<QString>("said");
        QTest::newRow("code without category") << "KT-09" << QString() << "“壳体类别”及“壳体编号”不能为空！";
        // The category column holds the tree node's caption, code and name joined by "-".
        QTest::newRow("category without code") << QString() << "01-标准机柜" << "“壳体类别”及“壳体编号”不能为空！";
        QTest::newRow("neither") << QString() << QString() << "“壳体类别”及“壳体编号”不能为空！";
        QTest::newRow("both") << "KT-09" << "02-非标箱体" << QString();
    }
    void save()
    {
        QFETCH(QString, code);
        QFETCH(QString, category);
        QFETCH(QString, said);
        TfrmKeTi w;
        w.show();
        QVERIFY(!w.button(QStringLiteral("btnSelect"))->isVisible());
        // The category button appears only once 新增 puts the form into editing.
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("btnKtType"))->isVisible());
        click(&w, "btnNew");
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("btnKtType"))->isVisible());
        type(w, "edtKtCode", code);
        type(w, "edtKtName", QStringLiteral("防爆箱"));
        type(w, "edtKtPrice", QStringLiteral("1280"));
        if (!category.isEmpty())
            chooseType(w, category);
        click(&w, "btnSave");
        QCOMPARE(m_said->last(), said);
        // A refused save keeps the form editing, while a good one leaves edit mode. The count
        // below is 0 or 1 to match.
        QCOMPARE(w.isEditing(), !said.isEmpty());
        QCOMPARE(mdtest::count(QStringLiteral("select count(*) from TKeTi")), said.isEmpty() ? 1 : 0);
        if (said.isEmpty()) {
            // The price typed as the text "1280" is stored as the number 1280.
            QCOMPARE(qtest::num(QStringLiteral("select KtPrice from TKeTi where KtCode = ?"), {code}), 1280.0);
            // After saving, the row and the category box show the name part of the chosen node,
            // "非标箱体" from "02-非标箱体".
            QCOMPARE(w.data()->field(QStringLiteral("TypeName")).toString(), QStringLiteral("非标箱体"));
            QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("cbbTypeName"))->text(), QStringLiteral("非标箱体"));
            // A saved code becomes read-only.
            QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("edtKtCode"))->isReadOnly());
        }
    }

    // The 壳体类别 tree opens on the screen under its box and picks with one
    // click; what was typed stays and is saved with the category.
    void categoryPickedWithOneClick()
    {
        TfrmKeTi w;
        // The window must be active for the real mouse clicks below to reach it.
        QVERIFY(qxtest::activate(&w));
        click(&w, "btnNew");
        type(w, "edtKtCode", QStringLiteral("KT-09"));
        type(w, "edtKtName", QStringLiteral("防爆箱"));
        QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("btnKtType")), Qt::LeftButton);
        TfrmKeTiType *picker = w.typePicker();
        QTRY_VERIFY(picker->isVisible());
        // The picker's whole frame, border included, lies inside the usable area of the form's
        // screen.
        QVERIFY(w.screen()->availableGeometry().contains(picker->frameGeometry()));
        const auto found = picker->tree()->findItems(QStringLiteral("02-非标箱体"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        // One click at the item's centre, with no double click or accept, has to choose the
        // category and close the picker.
        QTest::mouseClick(picker->tree()->viewport(), Qt::LeftButton, {}, picker->tree()->visualItemRect(found.first()).center());
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("cbbTypeName"))->text(), QStringLiteral("非标箱体"));
        // Opening and closing the picker keeps what was typed before it.
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtKtCode"))->text(), QStringLiteral("KT-09"));
        click(&w, "btnSave");
        QVERIFY2(m_said->texts.isEmpty(), qPrintable(m_said->last()));
        // KtType holds "02", the code part of the node "02-非标箱体".
        QCOMPARE(mdtest::count(QStringLiteral("select count(*) from TKeTi where KtCode = 'KT-09' and KtName = '防爆箱' and KtType = '02'")), 1);
    }

    // 编辑 rewrites the row under its old code.
    void edit()
    {
        addEnclosure(QStringLiteral("KT-01"), QStringLiteral("标准机柜"), QStringLiteral("600×800"), QStringLiteral("GGD"), 100, QStringLiteral("01"));
        TfrmKeTi w;
        w.show();
        // 编辑 works on the current row, here the only one.
        click(&w, "btnEdit");
        type(w, "edtKtCode", QStringLiteral("KT-02"));
        type(w, "edtKtName", QStringLiteral("加高机柜"));
        click(&w, "btnSave");
        QVERIFY(m_said->texts.isEmpty());
        // The single row now has the new code and name and keeps category 01. The total count of 1
        // shows that no second row was added.
        QCOMPARE(mdtest::count(QStringLiteral("select count(*) from TKeTi where KtCode = ? and KtName = ? and KtType = ?"),
                               {QStringLiteral("KT-02"), QStringLiteral("加高机柜"), QStringLiteral("01")}),
                 1);
        QCOMPARE(mdtest::count(QStringLiteral("select count(*) from TKeTi")), 1);
    }

    // 删除: nothing to delete, the question refused, the question accepted.
    void remove_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("left");
        // With no rows, only a notice titled 提示 is shown and no question is asked.
        QTest::newRow("empty catalogue") << false << true << "没有可删除的数据！" << "提示" << 0;
        // Refusing the question keeps both rows; accepting deletes the current one.
        QTest::newRow("question refused") << true << false << "删除操作不可恢复，您确定要删除当前记录吗？" << "询问" << 2;
        QTest::newRow("question accepted") << true << true << "删除操作不可恢复，您确定要删除当前记录吗？" << "询问" << 1;
    }
    void remove()
    {
        QFETCH(bool, rows);
        QFETCH(bool, answer);
        QFETCH(QString, said);
        QFETCH(QString, title);
        QFETCH(int, left);
        if (rows) {
            addEnclosure(QStringLiteral("KT-01"), QStringLiteral("标准机柜"), {}, {}, 1, QStringLiteral("01"));
            addEnclosure(QStringLiteral("KT-02"), QStringLiteral("非标箱"), {}, {}, 2, QStringLiteral("02"));
        }
        // The recorder answers the delete question with this value.
        m_said->answer = answer;
        TfrmKeTi w;
        w.show();
        click(&w, "btnDelete");
        // Exactly one message appears in each case, with the expected title.
        QCOMPARE(m_said->texts, QStringList{said});
        QCOMPARE(m_said->titles, QStringList{title});
        QCOMPARE(mdtest::count(QStringLiteral("select count(*) from TKeTi")), left);
        // Grid and table agree after the delete.
        QCOMPARE(w.data()->rowCount(), left);
    }

    // A category node keeps the enclosures whose category begins with its code.
    void categoryFilter_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("shown");
        // The root node lists every enclosure.
        QTest::newRow("all") << "壳体类别(全部)" << 3;
        // "01" keeps KT-01 (01) and KT-02 (0101), since both begin with 01. "02" keeps only KT-03.
        QTest::newRow("01 and below") << "01-标准机柜" << 2;
        QTest::newRow("02") << "02-非标箱体" << 1;
    }
    void categoryFilter()
    {
        QFETCH(QString, node);
        QFETCH(int, shown);
        addEnclosure(QStringLiteral("KT-01"), QStringLiteral("标准机柜"), {}, {}, 1, QStringLiteral("01"));
        addEnclosure(QStringLiteral("KT-02"), QStringLiteral("机柜侧板"), {}, {}, 1, QStringLiteral("0101"));
        addEnclosure(QStringLiteral("KT-03"), QStringLiteral("非标箱"), {}, {}, 2, QStringLiteral("02"));
        TfrmKeTi w;
        w.show();
        const auto found = w.tree()->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        w.tree()->setCurrentItem(found.first());
        QCOMPARE(w.data()->rowCount(), shown);
    }

    // Commands are guarded; the command is registered for the quote window.
    void guarded()
    {
        QVERIFY(shell::HasCommand(QStringLiteral("TfrmKeTi")));
        // A temporary form gives the title, and the command lookup above shows the shell knows
        // TfrmKeTi.
        QCOMPARE(TfrmKeTi().windowTitle(), QStringLiteral("壳体资料管理"));
        // With B1 off, 新增 is refused with the rights message and the form stays out of editing.
        qtest::setRight(QStringLiteral("Y01Y02A3B02B1"), false);
        TfrmKeTi w;
        w.show();
        click(&w, "btnNew");
        QCOMPARE(m_said->last(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        QVERIFY(!w.isEditing());
    }
};

QXTEST_REGISTER(EnclosureTests, true);

// 定位报价单: its conditions over every maker's quotes, 确定 moving the
// quote window or leaving it, the client look-up while typing.
class FilterQuoteTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<mdtest::Messages> m_said;

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        qtest::seedFirm();
        qtest::setRight(QStringLiteral("Y02Y01A4B05"), false); // the quote window lists the own quotes only
        qtest::setRight(QStringLiteral("Y01Y01A1B08"), true);
        // F1–F3 fall inside the last 30 days and F4 lies 60 days back. F3 belongs to the other
        // operator, and F2 alone gets client C002.
        qtest::insertQuote(QStringLiteral("F1"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(-2));
        qtest::insertQuote(QStringLiteral("F2"), {}, QStringLiteral("Admin"), day(-1));
        qtest::insertQuote(QStringLiteral("F3"), {}, QStringLiteral("张三"), day(0));
        qtest::insertQuote(QStringLiteral("F4"), {}, QStringLiteral("Admin"), day(-60));
        Query(QStringLiteral("update TQuo set BillClientCode = ? where QuoACode = ?"), {QStringLiteral("C002"), QStringLiteral("F2")});
    }
    void cleanup()
    {
        m_said.reset();
        m_db.reset();
    }

    // The quote window's 定位 runs this window.
    void opener()
    {
        QVERIFY(shell::HasCommand(QStringLiteral("TfrmFilterQuote")));
        TfrmQuote q;
        q.show();
        QVERIFY(mdtest::enabled(&q, "btnFilter"));
        // The filter window is built with the quote window as its parent; 确定 acts on that window.
        TfrmFilterQuote f(&q);
        QCOMPARE(f.windowTitle(), QStringLiteral("定位报价单"));
        QVERIFY(f.isModal());
        const QList<QPair<const char *, const char *>> buttons = {{"btnFilter", "过滤 &F"}, {"btnOK", "确定 &O"}, {"btnCancel", "取消 &C"}};
        for (const auto &[name, caption] : buttons)
            QCOMPARE(f.findChild<QPushButton *>(QLatin1String(name))->text(), QString::fromUtf8(caption));
        // Same 30-day default as the search window.
        QCOMPARE(f.dateFrom()->value().toDate(), QDate::currentDate().addDays(-30));
        QCOMPARE(f.dateTo()->value().toDate(), QDate::currentDate());
    }

    // Every maker's quotes; the default period, cleared dates, text boxes;
    // the count line and the empty text.
    void conditions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QStringList>("found");
        // Default period: F4 is out, while F3 is listed although another operator made it.
        QTest::newRow("default period") << QString() << QString() << false << QStringList{"F1", "F2", "F3"};
        QTest::newRow("dates cleared") << QString() << QString() << true << QStringList{"F1", "F2", "F3", "F4"};
        QTest::newRow("client") << "ClientName" << "华南" << false << QStringList{"F2"};
        QTest::newRow("number") << "QuoACode" << "F3" << false << QStringList{"F3"};
        // "F%" with dates cleared matches nothing, so % is taken literally. The label then reads 0
        // and the grid offers its empty text.
        QTest::newRow("nothing") << "QuoACode" << "F%" << true << QStringList{};
    }
    void conditions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, cleared);
        QFETCH(QStringList, found);
        TfrmQuote q;
        TfrmFilterQuote f(&q);
        f.show();
        if (!field.isEmpty())
            setBox(f.box(field), text);
        if (cleared) {
            f.dateFrom()->setValue(QVariant());
            f.dateTo()->setValue(QVariant());
        }
        click(&f, "btnFilter");
        QCOMPARE(codes(f.results()), found);
        QCOMPARE(f.findChild<QLabel *>(QStringLiteral("lblCount"))->text(), QStringLiteral("符合条件的记录数为：%1").arg(found.size()));
        QCOMPARE(f.grid()->emptyText(), QStringLiteral("当前条件下没有查询到任何结果"));
    }

    // A fragment typed into 对方单位 stays as typed even when one firm
    // matches it (the match is only offered), and filters by it.
    void clientTypedStays()
    {
        TfrmQuote q;
        TfrmFilterQuote f(&q);
        f.show();
        // The window must be active so the key events below go to the combo box.
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *box = f.findChild<QComboBox *>(QStringLiteral("cbbClientName"));
        QVERIFY(box);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // Real key events, so the look-up runs as it does when typing. The fragment "华南" stays
        // even though one firm matches it.
        qxtest::typeIntoFocus(QStringLiteral("华南"));
        QCOMPARE(box->currentText(), QStringLiteral("华南"));
        click(&f, "btnFilter");
        QCOMPARE(codes(f.results()), QStringList{"F2"});
    }

    // 确定 moves the quote window to the chosen quote when it lists it;
    // otherwise it stays on its quote. The window closes either way.
    void ok_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("after");
        QTest::newRow("listed") << "F2" << "F2";
        // F3 is listed in the filter but not in the quote window, which holds the admin's own
        // quotes only. That window therefore stays on F1.
        QTest::newRow("not listed") << "F3" << "F1";
    }
    void ok()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, after);
        TfrmQuote q;
        q.show();
        // The quote window starts on F1, so any move is visible.
        QVERIFY(q.data()->locate({{QStringLiteral("QuoACode"), QStringLiteral("F1")}}));
        TfrmFilterQuote f(&q);
        f.show();
        click(&f, "btnFilter");
        // Chooses the row that 确定 should carry back.
        QVERIFY(f.results()->locate({{QStringLiteral("QuoACode"), chosen}}));
        click(&f, "btnOK");
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(q.data()->field(QStringLiteral("QuoACode")).toString(), after);
    }

    // Typing a client name: the text stays as typed, the matches fill the
    // list (one match too).
    void clientLookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("one match") << "华东" << "华东" << QStringList{"华东机电设备有限公司"};
        QTest::newRow("two matches") << "华" << "华" << QStringList{"华东机电设备有限公司", "华南电气工程公司"};
        // The look-up also finds a supplier, so it is not limited to clients.
        QTest::newRow("a supplier too") << "精工" << "精工" << QStringList{"宁波精工五金制造厂"};
        QTest::newRow("none") << "%" << "%" << QStringList{};
    }
    void clientLookup()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        TfrmQuote q;
        TfrmFilterQuote f(&q);
        auto *c = qobject_cast<QComboBox *>(f.box(QStringLiteral("ClientName")));
        QVERIFY(c);
        // setEditText does not emit textEdited. Emitting it runs the look-up as typing would.
        c->setEditText(typed);
        emit c->lineEdit()->textEdited(typed);
        QCOMPARE(c->currentText(), text);
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        items.sort();
        // An empty expected list is not compared, so the "none" row checks only that "%" stays as
        // typed.
        if (!list.isEmpty())
            QCOMPARE(items, list);
    }
};

QXTEST_REGISTER(FilterQuoteTests, true);

#include "QuoteSearchTests.moc"
