// 合同查询 and 定位合同: the quote's search and locate dialog over contracts.
// Periods, header and line conditions, the maker scope, 显示 on the contract
// window, export of the headers, the locate dialog's conditions and 确定.
#include "QuoteFixture.h"

#include "contracts/FilterPactFrm.h"
#include "contracts/PactFrm.h"
#include "contracts/SeachPactFrm.h"
#include "core/DataSet.h"
#include "core/Session.h"
#include "shell/ModuleRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace qx;
using namespace qx::contracts;
using mdtest::click;
using qtest::insertPact;

namespace {

// Returns today shifted by offset days as an ISO date string, so every fixture date is relative to
// the run date. For example, day(-5) is five days before today and day(0) is today.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(Qt::ISODate); }

// Reduces a result set to its distinct QuoACode values, sorted, so a page with several rows per
// contract compares as a set of contract numbers. For example, H1's three line rows plus H2's one
// give {"H1", "H2"}. An empty dataset gives an empty list.
QStringList codes(DataSet *d)
{
    QStringList out;
    for (int r = 0; r < d->rowCount(); ++r) {
        const QString c = d->value(r, QStringLiteral("QuoACode")).toString();
        // The linear duplicate check keeps one entry per contract however many line rows it has.
        if (!out.contains(c))
            out << c;
    }
    // Sorting is plain string order, so the comparison does not depend on the order the window
    // returns rows. It is also why "H-30" sorts before "H-40", "H-5" and "H0" in the expected
    // lists.
    out.sort();
    return out;
}

// Fills a filter box whether it is a line edit or an editable combo. Any other widget type, or a
// null pointer, fails both qobject_cast calls and is left untouched.
void setBox(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setEditText(text);
}

// Finds the caption by searching the whole top-level window for a label whose buddy is the box. It
// returns an empty string when no label points at it, so a missing caption fails the comparison
// instead of crashing.
QString captionOf(QWidget *box)
{
    for (QLabel *l : box->window()->findChildren<QLabel *>())
        if (l->buddy() == box)
            return l->text();
    return {};
}

// Deleting by name first means re-adding an operator replaces any existing row with that name
// instead of adding a second one.
void addOperator(const QString &code, const QString &name, const QString &dept)
{
    Query(QStringLiteral("delete from DicOperator where OperatorName = ?"), {name});
    InsertRow(QStringLiteral("DicOperator"), {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorDept", dept}});
}

void set(const QString &code, const char *column, const QVariant &value)
{
    // The column name is spliced into the SQL text because a column cannot be a bound parameter.
    // Only the value and the contract number are bound.
    Query(QStringLiteral("update TQuo set %1 = ? where QuoACode = ?").arg(QLatin1String(column)), {value, code});
}

} // namespace

// Each test function, and each data row, runs between init and cleanup, so every case starts on a
// fresh scratch database with the same operators, rights and openers.
class PactSearchTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Collects the messages the windows show. Tests read its texts and last() to check what was
    // said, or that nothing was said.
    std::unique_ptr<mdtest::Messages> m_said;
    // Created lazily by the opener and reused on later calls, so m_opened can count opens while
    // only one contract window exists. It is destroyed in cleanup.
    std::unique_ptr<TfrmPact> m_pact; // what 显示 opened
    // Number of times the contract opener was called in the current case. It is reset in init.
    int m_opened = 0;

    // Wraps a search window sized to a 1366×640 tab and shown, so layout, visibility and label
    // widths are real when tests inspect them.
    struct Window {
        TfrmSeachPact w;
        Window()
        {
            w.resize(1366, 640);
            w.show();
        }
        // heads() and lines() are the datasets behind the header page and the line page.
        DataSet *heads() const { return w.results(TfrmSeachPact::HeaderPage); }
        DataSet *lines() const { return w.results(TfrmSeachPact::LinePage); }
        // Reads the count label text directly. The label is assumed to exist, so a missing label
        // would crash rather than fail.
        QString countLine() const { return w.findChild<QLabel *>(QStringLiteral("lblCount"))->text(); }
    };

private slots:
    // Builds the common fixture: the admin login, three operators in two departments, the four
    // rights below, one same-day quote, and both window openers.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        // The department scope compares makers against this department. Admin and 张三 are in 销售部
        // and 李四 is not, which drives the visibility rows.
        session().CurrentOperatorDept = QStringLiteral("销售部");
        qtest::seedFirm();
        addOperator(QStringLiteral("0001"), QStringLiteral("Admin"), QStringLiteral("销售部"));
        addOperator(QStringLiteral("0002"), QStringLiteral("张三"), QStringLiteral("销售部"));
        addOperator(QStringLiteral("0003"), QStringLiteral("李四"), QStringLiteral("工程部"));
        // Grants all four listed codes. Individual tests revoke one to check that a button, a
        // command or a scope depends on it.
        for (const char *code : {"Y02Y02A4B01", "Y02Y02A4B02", "Y02Y02A4B03", "Y02Y02A4B05"})
            qtest::setRight(QLatin1String(code), true);
        // A quote of the same day never shows among contracts.
        qtest::insertQuote(QStringLiteral("BJ-0"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        // Reset before the opener is installed, so counts from an earlier case never leak into
        // this one.
        m_opened = 0;
        // Replaces the contract window opener with one that counts calls and always returns the
        // same shown TfrmPact. This lets show() inspect what 显示 loaded without a real shell.
        quotations::SetBillWindowOpener(QStringLiteral("TsPact"), [this](QWidget *) -> quotations::TfrmQuote * {
            ++m_opened;
            if (!m_pact) {
                m_pact = std::make_unique<TfrmPact>();
                m_pact->show();
            }
            return m_pact.get();
        });
        // 显示 never goes to the quote window.
        quotations::SetQuoteWindowOpener([](QWidget *) -> quotations::TfrmQuote * {
            // qFatal aborts the whole test run, so any path that reaches the quote window fails
            // loudly instead of opening it.
            qFatal("the quote window was opened");
            return nullptr;
        });
    }
    // The openers are removed before m_pact is freed, so no registered callback can hand out a
    // destroyed window. Then the messages collector and the database are dropped.
    void cleanup()
    {
        quotations::SetBillWindowOpener(QStringLiteral("TsPact"), nullptr);
        quotations::SetQuoteWindowOpener(nullptr);
        m_pact.reset();
        m_said.reset();
        m_db.reset();
    }

    // The tab is registered; boxes, commands, pages, datasets and the
    // pop-up carry their captions.
    void layout()
    {
        // The tab must be registered under TsSeachPact with a factory before the window's own
        // layout is checked.
        const shell::ModuleInfo *m = shell::FindModule(QStringLiteral("TsSeachPact"));
        QVERIFY(m && m->factory);
        Window win;
        QCOMPARE(win.w.objectName(), QStringLiteral("TfrmSeachPact"));
        QCOMPARE(win.w.windowTitle(), QStringLiteral("合同查询"));
        // Captions include the & mnemonic, so each button's text must match exactly, shortcut
        // letter included.
        const QList<QPair<const char *, const char *>> buttons = {{"btnSearch", "查询 &F"}, {"btnShow", "显示 &V"}, {"btnExport", "导出 &E"},
                                                                  {"btnPrint", "打印 &P"}, {"btnClose", "关闭 &C"}, {"btnPeriod", "期间 &D"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = win.w.findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString::fromUtf8(caption));
        }
        // Print is enabled here because init granted Y02Y02A4B03.
        QVERIFY(win.w.button(QStringLiteral("btnPrint"))->isEnabled());
        auto *tabs = win.w.findChild<QTabWidget *>(QStringLiteral("pgcResults"));
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QStringLiteral("表头"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("明细"));
        QCOMPARE(win.w.grid(0)->objectName(), QStringLiteral("dbgrdhTQuo"));
        QCOMPARE(win.w.grid(1)->objectName(), QStringLiteral("dbgrdhTQuos"));
        auto *pop = win.w.grid(0)->findChild<QAction *>(QStringLiteral("mniSearchCurrent"));
        QVERIFY(pop);
        QCOMPARE(pop->text(), QStringLiteral("查询当前合同"));
        // Before any search the count line already reads zero.
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：0"));
        QCOMPARE(captionOf(win.w.dateFrom()), QStringLiteral("日期始于："));
        // These are the print id, grid id and report dataset names the window's spec carries. The
        // first page has its own grid id, 14, beside the window's 40.
        QCOMPARE(win.w.spec().printId, 19);
        QCOMPARE(win.w.spec().reportDataset, QStringLiteral("合同查询结果"));
        QCOMPARE(win.w.spec().pages.value(0).reportDataset, QStringLiteral("合同查询结果"));
        QCOMPARE(win.w.spec().gridId, 40);
        QCOMPARE(win.w.spec().pages.value(0).gridId, 14);
        // Without the print code the button stays off.
        qtest::setRight(QStringLiteral("Y02Y02A4B03"), false);
        // A second window is built after the code is revoked, so the check concerns a window
        // created without that code.
        Window other;
        QVERIFY(!other.w.button(QStringLiteral("btnPrint"))->isEnabled());
    }

    // Every filter box with its caption.
    void boxes_data()
    {
        // One row per filter box, giving its field name and the caption its buddy label must show.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        const char *rows[][2] = {{"ClientName", "对方单位："},   {"QuoTitle", "合同主题："},      {"QuoOperation", "业务员："},
                                 {"Quoter", "经办人："},         {"QuoMaker", "制单员："},        {"QuoType", "合同类别："},
                                 {"QuoEstate", "业务状态："},    {"QuoACode", "系统编号："},      {"QuoSCode", "原始编号："},
                                 {"QuoDeliverMode", "交货方式："}, {"QuoDeliverPlace", "交货地点："}, {"QuoPayMode", "付款方式："},
                                 {"QuoPayPlace", "付款地点："},  {"GoodsCode", "商品编号："},     {"GoodsName", "商品名称："},
                                 {"GoodsSpec", "商品规格："},    {"GoodsModel", "商品型号："},    {"GoodsSupplier", "供应商："},
                                 {"GoodsProduct", "生产厂家："}};
        // Each row is named by its field, so a failure report points at the box.
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
    }
    // Looks each box up by field and checks its caption through the buddy label.
    void boxes()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        Window win;
        QWidget *box = win.w.filterBox(field);
        QVERIFY(box);
        QCOMPARE(captionOf(box), caption);
    }

    // The window opens on the last 30 days; cleared boxes find every date;
    // equal dates find that day only.
    void period_data()
    {
        QTest::addColumn<QString>("from"); // "default", "" (cleared) or a day offset
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found");
        // The default range is today minus 30 to today with both ends included. So H-30 is found
        // and H-40 is not.
        QTest::newRow("default 30 days") << "default" << "default" << QStringList{"H-30", "H-5", "H0"};
        // With both dates cleared there is no date condition, and all four contracts are found.
        QTest::newRow("both cleared") << "" << "" << QStringList{"H-30", "H-40", "H-5", "H0"};
        // Equal start and end dates find only the contracts of that one day.
        QTest::newRow("same day") << "-5" << "-5" << QStringList{"H-5"};
        // Only a start date at -6 keeps the contracts at -5 and 0.
        QTest::newRow("start only") << "-6" << "" << QStringList{"H-5", "H0"};
        // Only an end date at -31 keeps the contract at -40.
        QTest::newRow("end only") << "" << "-31" << QStringList{"H-40"};
        // The mni value is passed to setQuickRange. put() skips it, so the range the quick menu
        // set is what gets searched.
        QTest::newRow("quick range 今天") << "mniToday" << "mniToday" << QStringList{"H0"};
    }
    void period()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        // Contracts at 0, −5, −30 and −40 days, each with one line, so the header page and the
        // line page list the same codes.
        for (int d : {0, -5, -30, -40})
            insertPact(QStringLiteral("H%1").arg(d), {{QStringLiteral("G01"), 100, 1}}, QStringLiteral("Admin"), day(d));
        Window win;
        // The defaults are checked on the fresh window before any row changes them.
        QCOMPARE(win.w.dateFrom()->value().toDate(), QDate::currentDate().addDays(-30));
        QCOMPARE(win.w.dateTo()->value().toDate(), QDate::currentDate());
        // An empty value clears the box. "default" and quick-range names leave it as the window
        // set it. Anything else is a day offset from today.
        auto put = [](ui::DateBox *box, const QString &v) {
            if (v.isEmpty())
                box->setValue(QVariant());
            else if (v != QLatin1String("default") && !v.startsWith(QLatin1String("mni")))
                box->setValue(QDate::currentDate().addDays(v.toInt()));
        };
        // The quick range is applied before put(), and put() does not overwrite it.
        if (from.startsWith(QLatin1String("mni")))
            win.w.setQuickRange(from);
        put(win.w.dateFrom(), from);
        put(win.w.dateTo(), to);
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), found);
        QCOMPARE(codes(win.lines()), found);
        // On the header page the count line reports the number of contracts found.
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(found.size()));
    }

    // Header conditions narrow both pages; goods conditions only the lines,
    // and then a contract without lines drops out of them. Typed "%" and
    // "_" are plain characters; the maker matches a part of the name.
    void conditions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<QStringList>("lineCodes");
        // The number of raw rows on the line page. Unlike lineCodes, it counts every line,
        // components included.
        QTest::addColumn<int>("lines");
        const QStringList all = {"H1", "H2", "H3"};
        // Five line rows: H1's G01, its component G02 and G03 make three, H2's G02 makes one, and
        // H3 still gives one row without any lines when no goods condition is set.
        QTest::newRow("nothing") << QString() << QString() << all << all << 5;
        // G02 matches H1's component line and H2's line, so two rows. The header page keeps all
        // three contracts.
        QTest::newRow("goods code") << "GoodsCode" << "G02" << all << QStringList{"H1", "H2"} << 2;
        QTest::newRow("goods name") << "GoodsName" << "铜排" << all << QStringList{"H1"} << 1;
        // No goods spec matches, so the line page is empty, including H3's empty row. The header
        // page is unaffected.
        QTest::newRow("goods spec nowhere") << "GoodsSpec" << "X" << all << QStringList{} << 0;
        // 华南 matches H2 through the client code C002 set on it below.
        QTest::newRow("client name") << "ClientName" << "华南" << QStringList{"H2"} << QStringList{"H2"} << 1;
        // "100%" must match H3's "100%完工" and not H2's "1000台". Treated as a wildcard, % would
        // match H2 as well.
        QTest::newRow("title with %") << "QuoTitle" << "100%" << QStringList{"H3"} << QStringList{"H3"} << 1;
        // "_" matches only H1's "配电_柜". As a single-character wildcard it would match every
        // non-empty title.
        QTest::newRow("title with _") << "QuoTitle" << "_" << QStringList{"H1"} << QStringList{"H1"} << 3;
        QTest::newRow("经办人") << "Quoter" << "李" << QStringList{"H2"} << QStringList{"H2"} << 1;
        QTest::newRow("maker, part of the name") << "QuoMaker" << "张" << QStringList{"H3"} << QStringList{"H3"} << 1;
        QTest::newRow("合同类别") << "QuoType" << "工程" << QStringList{"H1"} << QStringList{"H1"} << 3;
        // 执行 is part of both 执行中 and 执行完毕. That gives H1's three line rows plus H3's one empty
        // row, four in all.
        QTest::newRow("业务状态") << "QuoEstate" << "执行" << QStringList{"H1", "H3"} << QStringList{"H1", "H3"} << 4;
        QTest::newRow("number") << "QuoACode" << "H2" << QStringList{"H2"} << QStringList{"H2"} << 1;
        QTest::newRow("original number") << "QuoSCode" << "SC-9" << QStringList{"H3"} << QStringList{"H3"} << 1;
        // 月结 matches H2's "月结30天" as a part of the text.
        QTest::newRow("pay mode") << "QuoPayMode" << "月结" << QStringList{"H2"} << QStringList{"H2"} << 1;
    }
    void conditions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, heads);
        QFETCH(QStringList, lineCodes);
        QFETCH(int, lines);
        // H1 holds item G01 with a component G02 nested in its braces, plus a second item G03, so
        // it has three line rows.
        insertPact(QStringLiteral("H1"), {{QStringLiteral("G01"), 100, 1, {{QStringLiteral("G02"), 7, 10, 2}}}, {QStringLiteral("G03"), 6, 4}},
                   QStringLiteral("Admin"), day(-1));
        insertPact(QStringLiteral("H2"), {{QStringLiteral("G02"), 12, 3}}, QStringLiteral("Admin"), day(-1));
        // H3 has no lines and is made by 张三, so it tests both the empty line row and the maker
        // scope.
        insertPact(QStringLiteral("H3"), {}, QStringLiteral("张三"), day(-1));
        set(QStringLiteral("H2"), "BillClientCode", QStringLiteral("C002"));
        set(QStringLiteral("H1"), "QuoTitle", QStringLiteral("配电_柜"));
        set(QStringLiteral("H3"), "QuoTitle", QStringLiteral("100%完工"));
        set(QStringLiteral("H2"), "QuoTitle", QStringLiteral("1000台"));
        set(QStringLiteral("H2"), "Quoter", QStringLiteral("李娜"));
        set(QStringLiteral("H1"), "QuoType", QStringLiteral("工程"));
        set(QStringLiteral("H1"), "QuoEstate", QStringLiteral("执行中"));
        set(QStringLiteral("H3"), "QuoEstate", QStringLiteral("执行完毕"));
        set(QStringLiteral("H3"), "QuoSCode", QStringLiteral("SC-9"));
        set(QStringLiteral("H2"), "QuoPayMode", QStringLiteral("月结30天"));
        // With the everyone right, 张三's H3 is listed alongside Admin's contracts.
        qtest::setRight(QStringLiteral("Y02Y02A4B05"), true);
        Window win;
        if (!field.isEmpty())
            setBox(win.w.filterBox(field), text);
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), heads);
        QCOMPARE(codes(win.lines()), lineCodes);
        QCOMPARE(win.lines()->rowCount(), lines);
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(heads.size()));
        // After switching to the line page, the same label reports the line row count instead of
        // the contract count.
        win.w.setCurrentPage(TfrmSeachPact::LinePage);
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(lines));
    }

    // Headers by QuoID, lines by QuosItemID, whatever the numbers say.
    void order()
    {
        // HT-B is inserted first, so its QuoID is lower even though its number sorts later. The
        // header order must follow the insert order.
        insertPact(QStringLiteral("HT-B"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        insertPact(QStringLiteral("HT-A"), {{QStringLiteral("G02"), 1, 1}, {QStringLiteral("G03"), 1, 1}}, QStringLiteral("Admin"), day(0));
        Window win;
        // Dates are cleared so the order check does not depend on the default period.
        win.w.dateFrom()->setValue(QVariant());
        win.w.dateTo()->setValue(QVariant());
        click(&win.w, "btnSearch");
        QCOMPARE(win.heads()->rowCount(), 2);
        QCOMPARE(win.heads()->value(0, QStringLiteral("QuoACode")).toString(), QStringLiteral("HT-B"));
        QCOMPARE(win.heads()->value(1, QStringLiteral("QuoACode")).toString(), QStringLiteral("HT-A"));
        QStringList goods;
        for (int r = 0; r < win.lines()->rowCount(); ++r)
            goods << win.lines()->value(r, QStringLiteral("BillGoodsCode")).toString();
        // Lines come back in item order, G01 then G02 and G03, following the insert sequence.
        QCOMPARE(goods, (QStringList{"G01", "G02", "G03"}));
    }

    // Own contracts, the department's, or everyone's — on both pages.
    void visibility_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("dept");
        QTest::addColumn<QStringList>("found");
        // With neither scope right, only Admin's own A1 is listed.
        QTest::newRow("own") << false << false << QStringList{"A1"};
        // With the department right, 张三's Z1 joins A1 because both makers are in 销售部. 李四's L1 is
        // in 工程部.
        QTest::newRow("department") << false << true << QStringList{"A1", "Z1"};
        // The everyone right lists L1 as well, even though it has no lines. The department right
        // adds nothing further.
        QTest::newRow("everyone") << true << false << QStringList{"A1", "L1", "Z1"};
        QTest::newRow("everyone and department") << true << true << QStringList{"A1", "L1", "Z1"};
    }
    void visibility()
    {
        QFETCH(bool, all);
        QFETCH(bool, dept);
        QFETCH(QStringList, found);
        insertPact(QStringLiteral("A1"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        insertPact(QStringLiteral("Z1"), {{QStringLiteral("G01"), 1, 1}, {QStringLiteral("G02"), 1, 1}}, QStringLiteral("张三"), day(0));
        insertPact(QStringLiteral("L1"), {}, QStringLiteral("李四"), day(0));
        qtest::setRight(QStringLiteral("Y02Y02A4B05"), all);
        qtest::setRight(QStringLiteral("Y02Y02A4B04"), dept);
        // The quote search's codes do not count here.
        qtest::setRight(QStringLiteral("Y02Y01A4B05"), !all);
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), found);
        QCOMPARE(codes(win.lines()), found);
        QVERIFY(m_said->texts.isEmpty()); // both codes are asked silently
    }

    // 显示 opens the contract of the chosen row — from a line, the contract
    // the line belongs to — in the contract window, which lists only it.
    void show_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("opened");
        // Header rows follow the insert order, so row 0 is HT-1 and row 1 is HT-2.
        QTest::newRow("first header") << 0 << 0 << "HT-1";
        QTest::newRow("second header") << 0 << 1 << "HT-2";
        // The line page rows are HT-1's G01 (0), its component G02 (1), then HT-2's G03 (2) and
        // G04 (3).
        QTest::newRow("item line of HT-1") << 1 << 0 << "HT-1";
        QTest::newRow("component line of HT-1") << 1 << 1 << "HT-1";
        QTest::newRow("last line, of HT-2") << 1 << 3 << "HT-2";
    }
    void show()
    {
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(QString, opened);
        insertPact(QStringLiteral("HT-1"), {{QStringLiteral("G01"), 100, 1, {{QStringLiteral("G02"), 7, 10, 2}}}}, QStringLiteral("Admin"), day(0));
        insertPact(QStringLiteral("HT-2"), {{QStringLiteral("G03"), 6, 4}, {QStringLiteral("G04"), 1, 9}}, QStringLiteral("张三"), day(0));
        Window win;
        click(&win.w, "btnSearch");
        // Both the page and its current row are set before acting, because 显示 uses the shown
        // page's current row.
        win.w.setCurrentPage(page);
        win.w.results(page)->setCurrentRow(row);
        if (page == 0) { // a double click on the row
            ui::DataGrid *g = win.w.grid(0);
            // Takes a cell of the chosen row. The index must be valid before the signal is emitted
            // by hand.
            const QModelIndex at = g->model()->index(row, g->columnAt(5));
            QVERIFY(at.isValid());
            emit g->doubleClicked(at);
        } else
            click(&win.w, "btnShow");
        // Exactly one call of the contract opener, whichever page or trigger was used.
        QCOMPARE(m_opened, 1);
        QVERIFY(m_pact);
        // The contract window must hold only the opened contract, identified by its number, with
        // its contract flag and the seeded client's name.
        QCOMPARE(m_pact->data()->rowCount(), 1);
        QCOMPARE(m_pact->data()->field(QStringLiteral("QuoACode")).toString(), opened);
        QCOMPARE(m_pact->data()->field(QStringLiteral("QuoFlag")).toString(), QStringLiteral("合同"));
        QCOMPARE(m_pact->data()->field(QStringLiteral("ClientName")).toString(), QStringLiteral("华东机电设备有限公司"));
    }

    // 显示 needs rows on the page shown and the view code.
    void showRefused_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("said");
        // Without a search both pages are empty, so 显示 does nothing and says nothing.
        QTest::newRow("nothing searched") << false << true << 0 << QString();
        // The goods filter G01 keeps HT-1 on the header page but drops it from the lines, so the
        // line page is empty.
        QTest::newRow("no lines found") << true << true << 1 << QString();
        // With rows to show but without the view code, 显示 refuses with this message and opens
        // nothing.
        QTest::newRow("without B01") << true << false << 0 << "您没有该操作权限，请联系管理员！";
    }
    void showRefused()
    {
        QFETCH(bool, searched);
        QFETCH(bool, right);
        QFETCH(int, page);
        QFETCH(QString, said);
        insertPact(QStringLiteral("HT-1"), {}, QStringLiteral("Admin"), day(0));
        qtest::setRight(QStringLiteral("Y02Y02A4B01"), right);
        Window win;
        // The goods filter is set in every row. It only changes the line page.
        setBox(win.w.filterBox(QStringLiteral("GoodsCode")), QStringLiteral("G01"));
        if (searched)
            click(&win.w, "btnSearch");
        win.w.setCurrentPage(page);
        // The command is called directly, so the refusal comes from cmdShow itself and not from a
        // button's enabled state.
        win.w.cmdShow();
        QCOMPARE(m_opened, 0);
        QCOMPARE(m_said->last(), said);
    }

    // The header pop-up searches the current contract by its number.
    void searchCurrent()
    {
        // HT-70 shares the prefix HT-7, so searching by HT-7 shows that the number condition
        // matches a part of the number.
        for (const char *c : {"HT-7", "HT-70", "HT-8"})
            insertPact(QLatin1String(c), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(win.heads()->rowCount(), 3);
        win.heads()->locate({{QStringLiteral("QuoACode"), QStringLiteral("HT-7")}});
        // The pop-up copies the current contract's number into the number box and searches again.
        win.w.grid(0)->findChild<QAction *>(QStringLiteral("mniSearchCurrent"))->trigger();
        QCOMPARE(qobject_cast<QLineEdit *>(win.w.filterBox(QStringLiteral("QuoACode")))->text(), QStringLiteral("HT-7"));
        QCOMPARE(codes(win.heads()), (QStringList{"HT-7", "HT-70"}));
    }

    // 导出 writes the header list, under its default name, whichever tab is
    // shown.
    void exportHeaders_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("表头 shown") << 0;
        QTest::newRow("明细 shown") << 1;
    }
    void exportHeaders()
    {
        QFETCH(int, page);
        insertPact(QStringLiteral("HT-1"), {{QStringLiteral("G01"), 1, 1}, {QStringLiteral("G02"), 1, 1}}, QStringLiteral("Admin"), day(0));
        insertPact(QStringLiteral("HT-2"), {}, QStringLiteral("Admin"), day(0));
        Window win;
        click(&win.w, "btnSearch");
        win.w.setCurrentPage(page);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        QString proposed;
        // The zero-delay timer fires inside the file dialog's modal loop, which the export click
        // enters. It reads the proposed name, picks the second name filter, sets the target file
        // and accepts.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // The proposed base name is captured before selectFile replaces it.
            proposed = QFileInfo(dlg->selectedFiles().value(0)).completeBaseName();
            dlg->selectNameFilter(dlg->nameFilters().at(1));
            dlg->selectFile(out);
            static_cast<QDialog *>(dlg)->accept();
        });
        click(&win.w, "btnExport");
        // The same default name is expected whichever tab is shown.
        QCOMPARE(proposed, QStringLiteral("报价明细查询结果"));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3); // title line and the two headers
        QVERIFY(rows.at(0).contains(QStringLiteral("合同主题")));
        // The title line has header columns such as 合同主题 and no goods columns such as 商品名称.
        QVERIFY(!rows.at(0).contains(QStringLiteral("商品名称")));
    }

    // A picture of the window on a 1366×640 tab for review
    // (QUOVIX_RENDER_DIR); the check is that the boxes and pages fit.
    void render()
    {
        const char *titles[] = {"厂区配电改造工程合同", "变电所低压柜更换合同", "生产线照明工程合同", "消防泵房控制柜供货合同"};
        for (int i = 0; i < 4; ++i) {
            const QString code = QStringLiteral("HT-2026-%1").arg(i + 101);
            // Makers alternate between Admin and 张三, and dates are 0, −3, −6 and −9 days, all
            // inside the default period. With the everyone right from init, all four are found.
            insertPact(code, {{QStringLiteral("G01"), 1280, 2, {{QStringLiteral("G02"), 7.5, 12, 4}}}, {QStringLiteral("G03"), 6, 40}},
                       i % 2 ? QStringLiteral("张三") : QStringLiteral("Admin"), day(-i * 3));
            Query(QStringLiteral("update TQuo set QuoTitle = ?, BillClientCode = ?, QuoOperation = ?, Quoter = ?, QuoEstate = ?, QuoPayMode = ?, "
                                 "QuoSCode = ?, QuoDeliverMode = ? where QuoACode = ?"),
                  {QString::fromUtf8(titles[i]), i % 2 ? QStringLiteral("C002") : QStringLiteral("C001"), QStringLiteral("王强"),
                   QStringLiteral("李娜"), QStringLiteral("执行中"), QStringLiteral("月结30天"), QStringLiteral("SH-HT-%1").arg(880 + i),
                   QStringLiteral("送货上门"), code});
        }
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(win.heads()->rowCount(), 4);
        // Each visible, non-empty label must be at least as wide as its size hint, so no caption
        // is cut off at this window size.
        for (QLabel *l : win.w.findChildren<QLabel *>())
            if (l->isVisible() && !l->text().isEmpty())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        QVERIFY(win.w.grid(0)->height() >= 200);
        // Pictures are saved only when the variable is set. The fit checks run either way.
        const QByteArray dir = qgetenv("QUOVIX_RENDER_DIR");
        if (!dir.isEmpty()) {
            win.w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/seachpact-head.png"));
            win.w.setCurrentPage(TfrmSeachPact::LinePage);
            // Processing events lets the line page lay out before it is grabbed.
            QCoreApplication::processEvents();
            win.w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/seachpact-lines.png"));
        }
    }
};

// Registers the test class with the runner.
QXTEST_REGISTER(PactSearchTests, true);

// 定位合同: its conditions over every maker's contracts, 确定 moving the
// contract window or leaving it, the contract window's 定位 opening it.
class FilterPactTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Collects the messages shown, checked by conditions() for the reversed-dates warning or for
    // silence.
    std::unique_ptr<mdtest::Messages> m_said;

private slots:
    // The fixture has four contracts: three by Admin, with F4 sixty days old, and one by 张三 (F3).
    // It also has one quote, Q1, that must never be listed.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        qtest::seedFirm();
        qtest::setRight(QStringLiteral("Y02Y02A4B05"), false); // the contract window lists the own contracts only
        // The contract window's 定位 button is expected enabled in opener() with this code granted.
        qtest::setRight(QStringLiteral("Y02Y02A1B08"), true);
        insertPact(QStringLiteral("F1"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(-2));
        insertPact(QStringLiteral("F2"), {}, QStringLiteral("Admin"), day(-1));
        insertPact(QStringLiteral("F3"), {}, QStringLiteral("张三"), day(0));
        insertPact(QStringLiteral("F4"), {}, QStringLiteral("Admin"), day(-60));
        qtest::insertQuote(QStringLiteral("Q1"), {}, QStringLiteral("Admin"), day(0));
        set(QStringLiteral("F2"), "BillClientCode", QStringLiteral("C002"));
        set(QStringLiteral("F2"), "QuoTitle", QStringLiteral("厂区_改造"));
        set(QStringLiteral("F3"), "QuoType", QStringLiteral("工程"));
        set(QStringLiteral("F3"), "Quoter", QStringLiteral("李娜"));
    }
    void cleanup()
    {
        // Restores the normal dialog runner, so later tests run dialogs for real.
        ui::SetDialogRunner(nullptr);
        m_said.reset();
        m_db.reset();
    }

    // The contract window's 定位 runs this dialog on itself.
    void opener()
    {
        QVERIFY(shell::HasCommand(QStringLiteral("TfrmFilterPact")));
        TfrmPact p;
        p.show();
        QVERIFY(mdtest::enabled(&p, "btnFilter"));
        QString title;
        QWidget *owner = nullptr;
        // Intercepts the dialog's run, records its title and parent, and rejects it, so clicking
        // 定位 returns at once.
        ui::SetDialogRunner([&](QDialog *d) {
            title = d->windowTitle();
            if (auto *f = qobject_cast<TfrmFilterPact *>(d))
                owner = f->parentWidget();
            return int(QDialog::Rejected);
        });
        click(&p, "btnFilter");
        QCOMPARE(title, QStringLiteral("定位合同"));
        QCOMPARE(owner, &p);
        // A dialog is built directly on the window to inspect its layout and its default dates.
        TfrmFilterPact f(&p);
        QCOMPARE(f.objectName(), QStringLiteral("TfrmFilterPact"));
        QVERIFY(f.isModal());
        QCOMPARE(f.grid()->objectName(), QStringLiteral("dbgrdhFilterPact"));
        const QList<QPair<const char *, const char *>> buttons = {{"btnFilter", "过滤 &F"}, {"btnOK", "确定 &O"}, {"btnCancel", "取消 &C"}};
        for (const auto &[name, caption] : buttons)
            QCOMPARE(f.findChild<QPushButton *>(QLatin1String(name))->text(), QString::fromUtf8(caption));
        const QList<QPair<const char *, const char *>> boxes = {{"QuoTitle", "合同主题："}, {"ClientName", "对方单位："}, {"QuoSCode", "原始编号："},
                                                                {"QuoType", "合同类别："}, {"QuoEstate", "业务状态："}, {"QuoOperation", "业务员："},
                                                                {"Quoter", "经办人："},   {"QuoACode", "系统编号："}};
        for (const auto &[field, caption] : boxes) {
            QVERIFY2(f.box(QLatin1String(field)), field);
            QCOMPARE(captionOf(f.box(QLatin1String(field))), QString::fromUtf8(caption));
        }
        QCOMPARE(captionOf(f.dateFrom()), QStringLiteral("日期始于："));
        QCOMPARE(captionOf(f.dateTo()), QStringLiteral("日期止于："));
        QCOMPARE(f.dateFrom()->value().toDate(), QDate::currentDate().addDays(-30));
        QCOMPARE(f.dateTo()->value().toDate(), QDate::currentDate());
    }

    // Every maker's contracts and no quotes; the default period, cleared
    // and equal dates, text boxes; the count line and the empty text.
    void conditions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dates"); // "default", "cleared", "same"
        QTest::addColumn<QStringList>("found");
        // F3 belongs to 张三 yet is listed although the everyone right is off. F4 is outside the 30
        // days, and Q1 is a quote.
        QTest::newRow("default period") << QString() << QString() << "default" << QStringList{"F1", "F2", "F3"};
        QTest::newRow("dates cleared") << QString() << QString() << "cleared" << QStringList{"F1", "F2", "F3", "F4"};
        // Both dates at yesterday find only F2.
        QTest::newRow("same day") << QString() << QString() << "same" << QStringList{"F2"};
        QTest::newRow("client") << "ClientName" << "华南" << "default" << QStringList{"F2"};
        // "_" matches only F2's "厂区_改造" as a plain character.
        QTest::newRow("title with _") << "QuoTitle" << "_" << "default" << QStringList{"F2"};
        QTest::newRow("合同类别") << "QuoType" << "工程" << "default" << QStringList{"F3"};
        QTest::newRow("经办人") << "Quoter" << "李娜" << "default" << QStringList{"F3"};
        QTest::newRow("number") << "QuoACode" << "F3" << "default" << QStringList{"F3"};
        // With dates cleared, "F%" matches nothing because % is a plain character and no number
        // contains it.
        QTest::newRow("nothing") << "QuoACode" << "F%" << "cleared" << QStringList{};
        // An end date before the start date gives a message and no search.
        QTest::newRow("end before start: said, nothing searched") << QString() << QString() << "reversed" << QStringList{};
    }
    void conditions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, dates);
        QFETCH(QStringList, found);
        TfrmPact p;
        TfrmFilterPact f(&p);
        f.show();
        if (!field.isEmpty())
            setBox(f.box(field), text);
        if (dates == QLatin1String("cleared")) {
            f.dateFrom()->setValue(QVariant());
            f.dateTo()->setValue(QVariant());
        } else if (dates == QLatin1String("same")) {
            f.dateFrom()->setValue(QDate::currentDate().addDays(-1));
            f.dateTo()->setValue(QDate::currentDate().addDays(-1));
        } else if (dates == QLatin1String("reversed")) {
            f.dateFrom()->setValue(QDate::currentDate());
            f.dateTo()->setValue(QDate::currentDate().addDays(-1));
        }
        // Clears messages left from building the windows, so only what the filter click says is
        // checked.
        m_said->clear();
        QTest::mouseClick(f.findChild<QPushButton *>(QStringLiteral("btnFilter")), Qt::LeftButton);
        if (dates == QLatin1String("reversed")) {
            QCOMPARE(m_said->texts, QStringList{QStringLiteral("“日期止于”早于“日期始于”，这样查不到任何记录。\n请改正日期范围后再查询。")});
            // After the reversed-dates warning the result set stays closed, and the count line
            // still reads zero.
            QVERIFY(!f.results()->isOpen());
        } else {
            QVERIFY2(m_said->texts.isEmpty(), qPrintable(m_said->last()));
        }
        QCOMPARE(codes(f.results()), found);
        QCOMPARE(f.findChild<QLabel *>(QStringLiteral("lblCount"))->text(), QStringLiteral("符合条件的记录数为：%1").arg(found.size()));
        // The grid shows this text when a search finds nothing.
        QCOMPARE(f.grid()->emptyText(), QStringLiteral("当前条件下没有查询到任何结果"));
    }

    // 确定 moves the contract window to the chosen contract when it lists
    // it; another maker's contract leaves it where it was. It closes either
    // way, also with nothing found.
    void ok_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: nothing found
        QTest::addColumn<QString>("after");
        QTest::newRow("listed") << "F2" << "F2";
        // F3 belongs to 张三, and the contract window lists only its own contracts. So the window
        // stays on F1.
        QTest::newRow("another maker's") << "F3" << "F1";
        // Filtering by the number "none" finds nothing, and the window stays on F1.
        QTest::newRow("nothing found") << QString() << "F1";
    }
    void ok()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, after);
        TfrmPact p;
        p.show();
        // The contract window starts on F1, so an unchanged position is recognisable afterwards.
        QVERIFY(p.data()->locate({{QStringLiteral("QuoACode"), QStringLiteral("F1")}}));
        TfrmFilterPact f(&p);
        f.show();
        if (chosen.isEmpty())
            setBox(f.box(QStringLiteral("QuoACode")), QStringLiteral("none"));
        click(&f, "btnFilter");
        if (!chosen.isEmpty())
            QVERIFY(f.results()->locate({{QStringLiteral("QuoACode"), chosen}}));
        click(&f, "btnOK");
        // 确定 accepts the dialog in every row, whether or not the contract window moved.
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(p.data()->field(QStringLiteral("QuoACode")).toString(), after);
    }
};

QXTEST_REGISTER(FilterPactTests, true);

#include "PactSearchTests.moc"
