// The goods selector of quote and contract lines and the contact picker.
#include "../masterdata/Fixture.h"
#include "support/TestBackends.h"

#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Error.h"
#include "core/GoodsSearch.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/TypeFrm.h"
#include "quotations/ChooseClientForForm.h"
#include "quotations/ChooseGoodsByFrom.h"
#include "widgets/CategoryTree.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTreeWidget>

using namespace qx;
using namespace qx::quotations;
using namespace mdtest;

namespace {

// Builds the TGoods row from code, name and category; keys in more are inserted on top and replace
// base keys of the same name.
void addGoods(const QString &code, const QString &name, const QString &type, const QVariantMap &more = {})
{
    QVariantMap v{{"GoodsCode", code}, {"GoodsName", name}, {"GoodsType", type}};
    v.insert(more);
    InsertRow(QStringLiteral("TGoods"), v);
}

// Goods of several categories, names with the characters LIKE treats specially.
void addCatalogue()
{
    // All six rows go in one committed transaction. G1 and G4 are parents, G6 sits in the top
    // category 01, and G3, G4 and G5 contain %, _ or a double quote.
    Transaction t;
    addGoods("G1", "不锈钢球阀", "0102", {{"GoodsSpec", "DN50"}, {"GoodsParent", true}});
    addGoods("G2", "碳钢闸阀", "0101", {{"GoodsSpec", "DN80"}, {"GoodsSupplier", "宁波五金"}});
    addGoods("G3", "100%纯铜接头", "0401", {{"GoodsSpec", "1/2\""}});
    addGoods("G4", "铜接头_弯头", "0401", {{"GoodsParent", true}});
    addGoods("G5", "低压断路器", "0201", {{"GoodsSupplier", "宁波五金"}, {"GoodsMemo", "含 10% 备件"}});
    addGoods("G6", "不锈钢管", "01", {{"GoodsSpec", "DN50"}});
    t.commit();
}

// Goods codes in the data set's row order, so comparisons also check ordering.
QStringList codes(const DataSet *d)
{
    QStringList out;
    for (int r = 0; r < d->rowCount(); ++r)
        out << d->value(r, QStringLiteral("GoodsCode")).toString();
    return out;
}

// The selector's result grid, found by object name.
DataSet *rows(QWidget *w) { return w->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhChooseGoodsByFrom"))->dataSet(); }
QString label(QWidget *w, const char *name) { return w->findChild<QLabel *>(QLatin1String(name))->text(); }
// The goods code at the grid's current row.
QString current(QWidget *w) { return rows(w)->field(QStringLiteral("GoodsCode")).toString(); }

// Writes both the on/off value and the number under one code; only S01QP004 uses the number, as
// the exchange rate.
void setSwitch(const char *code, bool on, double number = 0.0)
{
    SetConfigValue(QLatin1String(code), on);
    SetConfigFloat(QLatin1String(code), number);
}

// Chooses a category in the "存货类别⊕" box the way the operator does.
void chooseCategory(QWidget *w, const QString &code)
{
    // Opens the popup so the shared type chooser is filled, then picks the first tree entry whose
    // text starts with the code and a dash, searching nested levels.
    w->findChild<QComboBox *>(QStringLiteral("cbbTypeName"))->showPopup();
    QTreeWidget *tree = masterdata::TfrmChooseType::instance()->tree();
    const QList<QTreeWidgetItem *> hits = tree->findItems(code + QLatin1Char('-'), Qt::MatchStartsWith | Qt::MatchRecursive);
    QVERIFY(!hits.isEmpty());
    masterdata::TfrmChooseType::instance()->choose(hits.first());
}

void clickNode(QWidget *w, const QString &code)
{
    // Makes the node current and emits itemClicked by hand, as a mouse click on it would.
    auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("tvGoods"));
    const QList<QTreeWidgetItem *> hits = tree->findItems(code + QLatin1Char('-'), Qt::MatchStartsWith | Qt::MatchRecursive);
    QVERIFY(!hits.isEmpty());
    tree->setCurrentItem(hits.first());
    emit tree->itemClicked(hits.first(), 0);
}

} // namespace

class GoodsSelectorTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    QList<QVariantMap> m_lines; // what the target received

    // A selector shown on the catalogue, appending to m_lines.
    std::unique_ptr<TfrmChooseGoodsByFrom> open(const QString &mode = QStringLiteral("UsedForQuoteTQuoItem"), double discount = 0.9)
    {
        // The target's callback appends each picked line to m_lines, so tests read exactly what
        // would reach a quote or contract.
        auto w = std::make_unique<TfrmChooseGoodsByFrom>();
        w->setTarget({mode, discount, [this](const QVariantMap &v) { m_lines << v; }});
        w->show();
        return w;
    }

private slots:
    void init()
    {
        // Each test starts on an empty database with the administrator logged in and no picked
        // lines.
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
        m_lines.clear();
        // Dialogs are shown without a modal loop and return 0 at once, so the goods editor can be
        // inspected while the test continues.
        ui::SetDialogRunner([](QDialog *d) { d->show(); return 0; });
    }
    void cleanup()
    {
        // The runner is reset before the database goes, so no later test inherits it.
        ui::SetDialogRunner(nullptr);
        m_db.reset();
    }

    void opensOnFirstPageOfLayout81()
    {
        Transaction t;
        // 70 goods under 0401, coded P001 to P070.
        for (int i = 1; i <= 70; ++i)
            addGoods(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("配件%1").arg(i), "0401");
        t.commit();
        Messages msg;
        auto w = open();
        // The first page holds 60 rows, so 70 goods make 2 pages.
        QCOMPARE(rows(w.get())->rowCount(), 60);
        QCOMPARE(label(w.get(), "lblRecNo"), QStringLiteral("总记录数：70条(2页)"));
        QCOMPARE(w->focusWidget(), w->findChild<QLineEdit *>("edtGoodsCode"));
        w->findChild<QSpinBox *>("edtPacketRec")->setValue(45);
        click(w.get(), "imgSave");
        QCOMPARE(msg.last(), QStringLiteral("成功保存“每页记录数量”参数。"));
        // Saving the page size writes it to DicGrid under GridID 81.
        QCOMPARE(count("select PacketRec from DicGrid where GridID = 81"), 45);
        click(w.get(), "imgNext");
        // With 45 per page, page 2 starts at the 46th goods, P046.
        QCOMPARE(codes(rows(w.get())).first(), QStringLiteral("P046"));
    }

    // Picking takes the goods out of the list until the selector closes;
    // the cursor stays at the position, or goes to the new last row.
    void pickedGoodsLeaveTheList_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("after");
        // Catalogue order is G1 to G6. Picking row 0 (G1) leaves G2 at that position; row 2 (G3)
        // leaves G4; row 5 (G6) leaves G5 as the new last row.
        QTest::newRow("first row: the next one") << 0 << "G2";
        QTest::newRow("middle row: the next one") << 2 << "G4";
        QTest::newRow("last row: the new last") << 5 << "G5";
    }
    void pickedGoodsLeaveTheList()
    {
        QFETCH(int, row);
        QFETCH(QString, after);
        addCatalogue();
        auto w = open();
        DataSet *d = rows(w.get());
        d->setCurrentRow(row);
        const QString code = current(w.get());
        click(w.get(), "btnSelect");
        QCOMPARE(m_lines.size(), 1);
        QCOMPARE(m_lines.first().value("BillGoodsCode").toString(), code);
        QCOMPARE(w->picked(), QStringList{code});
        // The picked code is gone from the visible rows as well as being recorded.
        QVERIFY(!codes(d).contains(code));
        QCOMPARE(current(w.get()), after);
        // Other pages, a search and the parent filter keep it out as well.
        click(w.get(), "btnFind");
        QVERIFY(!codes(d).contains(code));
        w->findChild<QCheckBox *>("chkGoodsParentOnly")->setChecked(true);
        QVERIFY(!codes(d).contains(code));
        // With the parent filter only G1 and G4 qualify, less any of them that was picked.
        for (const QString &c : codes(d))
            QVERIFY2(c == "G1" || c == "G4", qPrintable(c));
        w->findChild<QCheckBox *>("chkGoodsParentOnly")->setChecked(false);
        // All six goods but the picked one.
        QCOMPARE(d->rowCount(), 5);

        w->close();
        // Closing forgets the picks, so on showing again the goods is listed and can be picked a
        // second time.
        QVERIFY(w->picked().isEmpty());
        w->show();
        QVERIFY(codes(d).contains(code));
        d->locate({{"GoodsCode", code}});
        click(w.get(), "btnSelect");
        QCOMPARE(m_lines.size(), 2);
    }

    void failedAppendPicksNothing()
    {
        addCatalogue();
        Messages msg;
        auto w = open();
        // A target whose append throws; the selector must show the error text and treat the goods
        // as not picked.
        w->setTarget({QStringLiteral("UsedForQuoteTQuoItems"), 1.0, [](const QVariantMap &) { throw Error(QStringLiteral("请先选择一个项目行！")); }});
        click(w.get(), "btnSelect");
        QCOMPARE(msg.last(), QStringLiteral("请先选择一个项目行！"));
        QVERIFY(w->picked().isEmpty());
        QCOMPARE(rows(w.get())->rowCount(), 6);
        // The list and the cursor stay exactly as before the failed pick.
        QCOMPARE(current(w.get()), QStringLiteral("G1"));
    }

    // The line values by mode and switches.
    void lineValues_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("discountOne");  // Y01QP007
        QTest::addColumn<bool>("copyCustom");   // Y01QP008 and Y01QP009
        QTest::addColumn<bool>("exchange");     // S01QP004, rate 6.85
        QTest::addColumn<double>("discount");
        QTest::addColumn<bool>("customCopied");
        QTest::addColumn<bool>("exchanged");
        QTest::addColumn<bool>("typeName");
        // qi and pi pick item lines of quotes and contracts; qc and pc pick component lines.
        const QString qi = "UsedForQuoteTQuoItem", qc = "UsedForQuoteTQuoItems", pi = "UsedForPactTQuoItem", pc = "UsedForPactTQuoItems";
        // Expected discount is 1.0 only for item lines with Y01QP007 on; every other row keeps the
        // header's 0.9. Only quote item lines carry TypeName.
        QTest::newRow("quote item, discount 1") << qi << true << false << false << 1.0 << false << false << true;
        QTest::newRow("quote component follows header") << qc << true << false << false << 0.9 << false << false << false;
        QTest::newRow("quote item follows header") << qi << false << false << false << 0.9 << false << false << true;
        QTest::newRow("contract item, discount 1") << pi << true << false << false << 1.0 << false << false << false;
        QTest::newRow("contract component follows header") << pc << true << false << false << 0.9 << false << false << false;
        // Custom fields are copied for every mode but quote components; the rate is only given to
        // item lines of either kind.
        QTest::newRow("quote item copies custom") << qi << false << true << false << 0.9 << true << false << true;
        QTest::newRow("quote component never copies") << qc << false << true << false << 0.9 << false << false << false;
        QTest::newRow("contract item copies") << pi << false << true << false << 0.9 << true << false << false;
        QTest::newRow("contract component copies") << pc << false << true << false << 0.9 << true << false << false;
        QTest::newRow("quote item rate") << qi << false << false << true << 0.9 << false << true << true;
        QTest::newRow("contract item rate") << pi << false << false << true << 0.9 << false << true << false;
        QTest::newRow("quote component no rate") << qc << false << false << true << 0.9 << false << false << false;
        QTest::newRow("contract component no rate") << pc << false << false << true << 0.9 << false << false << false;
    }
    void lineValues()
    {
        QFETCH(QString, mode);
        QFETCH(bool, discountOne);
        QFETCH(bool, copyCustom);
        QFETCH(bool, exchange);
        QFETCH(double, discount);
        QFETCH(bool, customCopied);
        QFETCH(bool, exchanged);
        QFETCH(bool, typeName);
        // Price, cost, tax, unit and model, plus GoodsText01–07 as 文本1–7 and GoodsNumber01–04 as
        // 1.5, 3, 4.5, 6.
        QVariantMap more{{"GoodsUnits", "只"}, {"GoodsQDPrice", 120.5}, {"GoodsInPrice", 80.0}, {"GoodsTax", 13.0}, {"GoodsModel", "Q41F"}};
        for (int i = 1; i <= 7; ++i)
            more.insert(QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("文本%1").arg(i));
        for (int i = 1; i <= 4; ++i)
            more.insert(QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0')), i * 1.5);
        // V1 is the only goods, so the first row is the one picked.
        addGoods("V1", "不锈钢球阀", "0102", more);
        setSwitch("Y01QP007", discountOne);
        setSwitch("Y01QP008", copyCustom);
        setSwitch("Y01QP009", copyCustom);
        // The rate 6.85 travels in the float part of the S01QP004 switch.
        setSwitch("S01QP004", exchange, 6.85);
        auto w = open(mode, 0.9);
        // Switches are read when the selector is made, not at each pick.
        setSwitch("Y01QP007", !discountOne);
        click(w.get(), "btnSelect");
        QCOMPARE(m_lines.size(), 1);
        const QVariantMap v = m_lines.first();
        QCOMPARE(v.value("BillGoodsCode").toString(), QStringLiteral("V1"));
        QCOMPARE(v.value("QuosGoodsName").toString(), QStringLiteral("不锈钢球阀"));
        QCOMPARE(v.value("GoodsModel").toString(), QStringLiteral("Q41F"));
        QCOMPARE(v.value("GoodsUnits").toString(), QStringLiteral("只"));
        QCOMPARE(v.value("GoodsType").toString(), QStringLiteral("0102"));
        QCOMPARE(v.value("QuosPrice").toDouble(), 120.5);
        QCOMPARE(v.value("QuosInPrice").toDouble(), 80.0);
        QCOMPARE(v.value("QuosTax").toDouble(), 13.0);
        // A new line starts with quantity 1.
        QCOMPARE(v.value("QuosNumber").toDouble(), 1.0);
        QCOMPARE(v.value("QuosDiscount").toDouble(), discount);
        QCOMPARE(v.contains("TypeName"), typeName);
        if (typeName)
            QCOMPARE(v.value("TypeName").toString(), QStringLiteral("不锈钢管"));
        QCOMPARE(v.contains("QuosText06"), customCopied);
        QCOMPARE(v.contains("QuosNumber03"), customCopied);
        // Only up to QuosText06 and QuosNumber03 are copied; the seventh text and fourth number
        // are not.
        QVERIFY(!v.contains("QuosText07") && !v.contains("QuosNumber04"));
        if (customCopied) {
            QCOMPARE(v.value("QuosText06").toString(), QStringLiteral("文本6"));
            // GoodsNumber03 is 3 × 1.5 = 4.5.
            QCOMPARE(v.value("QuosNumber03").toDouble(), 4.5);
        }
        QCOMPARE(v.contains("QuosExchange"), exchanged);
        if (exchanged)
            QCOMPARE(v.value("QuosExchange").toDouble(), 6.85);
    }

    // 查询: every filled box, as a literal fragment, joined with and; the
    // category box exactly; the tree is not asked.
    void search_data()
    {
        QTest::addColumn<QStringList>("boxes"); // name=text
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("expected");
        // Empty boxes list all six goods. "铜_头" finds nothing: as a wildcard, _ would have matched
        // G3 and G4. "阀" matches G1 and G2, "宁波" matches G2 and G5, so together only G2. "g4"
        // finds G4 whatever the case. Category 01 gives only G6: unlike a tree click, its
        // subcategories are left out.
        QTest::newRow("nothing: all") << QStringList{} << "" << "G1,G2,G3,G4,G5,G6";
        QTest::newRow("name fragment") << QStringList{"edtGoodsName=不锈钢"} << "" << "G1,G6";
        QTest::newRow("three characters") << QStringList{"edtGoodsName=钢球阀"} << "" << "G1";
        QTest::newRow("percent literal") << QStringList{"edtGoodsName=0%"} << "" << "G3";
        QTest::newRow("underscore literal") << QStringList{"edtGoodsName=头_"} << "" << "G4";
        QTest::newRow("underscore is no wildcard") << QStringList{"edtGoodsName=铜_头"} << "" << "";
        QTest::newRow("two boxes and") << QStringList{"edtGoodsName=阀", "edtGoodsSupplier=宁波"} << "" << "G2";
        QTest::newRow("memo percent") << QStringList{"edtGoodsMemo=10%"} << "" << "G5";
        QTest::newRow("spec with quote") << QStringList{"edtGoodsSpec=/2\""} << "" << "G3";
        QTest::newRow("code") << QStringList{"edtGoodsCode=g4"} << "" << "G4";
        QTest::newRow("category exact") << QStringList{} << "01" << "G6";
        QTest::newRow("category leaf") << QStringList{} << "0401" << "G3,G4";
        QTest::newRow("category and name") << QStringList{"edtGoodsName=接头"} << "0102" << "";
    }
    void search()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, category);
        QFETCH(QString, expected);
        addCatalogue();
        auto w = open();
        clickNode(w.get(), "02"); // the tree selection plays no part
        // The tree node 02 shows G5 from its subcategory 0201, which the search below must ignore.
        QCOMPARE(codes(rows(w.get())), QStringList{"G5"});
        for (const QString &b : boxes)
            w->findChild<QLineEdit *>(b.section('=', 0, 0))->setText(b.section('=', 1));
        if (!category.isEmpty())
            chooseCategory(w.get(), category);
        click(w.get(), "btnFind");
        const QStringList found = codes(rows(w.get()));
        QCOMPARE(found.join(','), expected);
        // The count label uses the search wording; the page box returns to 1.
        QCOMPARE(label(w.get(), "lblRecNo"), QStringLiteral("查询结果：%1条(1页)").arg(found.size()));
        QVERIFY(label(w.get(), "lblTime").startsWith(QStringLiteral("执行时间：")));
        QCOMPARE(w->findChild<QSpinBox *>("edtPage")->value(), 1);
        // 清空 empties every box and the category, then searches all.
        click(w.get(), "btnClear");
        QCOMPARE(rows(w.get())->rowCount(), 6);
        QVERIFY(w->findChild<QLineEdit *>("edtGoodsName")->text().isEmpty());
    }

    // The name box gives the rows of a plain LIKE scan, with or without the index.
    void nameSearchAgreesWithScan_data()
    {
        QTest::addColumn<QString>("fragment");
        for (const char *f : {"钢", "不锈钢", "碳钢闸", "%", "0%纯", "_", "ZZZ", "接头"})
            QTest::newRow(f) << QString::fromUtf8(f);
    }
    void nameSearchAgreesWithScan()
    {
        QFETCH(QString, fragment);
        addCatalogue();
        // The expected rows come from the plain LIKE condition run on TGoods in GoodsID order, so
        // the selector must match it in both membership and order.
        const SqlCondition scan = GoodsFragmentScanCondition(fragment, {QStringLiteral("GoodsName")});
        QSqlQuery q = Query(QStringLiteral("select GoodsCode from TGoods where %1 order by GoodsID").arg(scan.sql), scan.params);
        QStringList want;
        while (NextRow(q))
            want << q.value(0).toString();
        auto w = open();
        w->findChild<QLineEdit *>("edtGoodsName")->setText(fragment);
        // Calls search directly instead of clicking, so only the name box is involved.
        w->search();
        QCOMPARE(codes(rows(w.get())), want);
    }

    void treeClickTakesSubCategories()
    {
        addCatalogue();
        auto w = open();
        clickNode(w.get(), "01");
        // Node 01 takes in its subcategories 0101 and 0102 as well: G2, G1 and G6, listed in
        // catalogue order.
        QCOMPARE(codes(rows(w.get())), (QStringList{"G1", "G2", "G6"}));
        QCOMPARE(label(w.get(), "lblRecNo"), QStringLiteral("此类记录数：3条(1页)"));
        clickNode(w.get(), "0102");
        QCOMPARE(codes(rows(w.get())), QStringList{"G1"});
    }

    void keys_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect"); // found, picked, page2
        QTest::newRow("F5 searches") << "edtGoodsName" << int(Qt::Key_F5) << "found";
        QTest::newRow("Enter in a box searches") << "edtGoodsName" << int(Qt::Key_Return) << "found";
        QTest::newRow("F4 picks") << "dbgrdhChooseGoodsByFrom" << int(Qt::Key_F4) << "picked";
        QTest::newRow("Enter in the page box turns") << "edtPage" << int(Qt::Key_Return) << "page2";
    }
    void keys()
    {
        QFETCH(QString, widget);
        QFETCH(int, key);
        QFETCH(QString, effect);
        Transaction t;
        // Goods K01 to K40 named 阀门1 to 阀门40 under 0101.
        for (int i = 1; i <= 40; ++i)
            addGoods(QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("阀门%1").arg(i), "0101");
        t.commit();
        auto w = open();
        // Key clicks need the window to be active, or focus and shortcuts would not reach the
        // widgets.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->findChild<QSpinBox *>("edtPacketRec")->setValue(30);
        // "阀门4" matches 阀门4 and 阀门40, giving K04 and K40 when a search runs.
        w->findChild<QLineEdit *>("edtGoodsName")->setText(QStringLiteral("阀门4"));
        w->findChild<QSpinBox *>("edtPage")->setValue(2);
        auto *target = w->findChild<QWidget *>(widget);
        target->setFocus();
        // Turning the page does not apply the typed name, so page 2 at 30 per page starts at K31.
        // F4 picks the current row of the unsearched list, K01.
        QTest::keyClick(target, Qt::Key(key));
        // None of the keys closes the selector.
        QVERIFY(w->isVisible());
        if (effect == "found")
            QCOMPARE(codes(rows(w.get())), (QStringList{"K04", "K40"}));
        else if (effect == "picked")
            QCOMPARE(w->picked(), QStringList{"K01"});
        else
            QCOMPARE(codes(rows(w.get())).first(), QStringLiteral("K31"));
    }

    // 新建 and 编辑 ask for their authority; granted, the goods editor works
    // on the selector's rows.
    void goodsEditor_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("granted");
        QTest::newRow("new refused") << "btnNew" << false;
        QTest::newRow("edit refused") << "btnEdit" << false;
        QTest::newRow("new") << "btnNew" << true;
        QTest::newRow("edit") << "btnEdit" << true;
    }
    void goodsEditor()
    {
        QFETCH(QString, button);
        QFETCH(bool, granted);
        addCatalogue();
        // Logs in a user without the goods rights for the refused rows.
        if (!granted)
            loginNobody();
        Messages msg;
        auto w = open();
        // Row 1 is G2, category 0101.
        rows(w.get())->setCurrentRow(1);
        click(w.get(), button.toLatin1().constData());
        auto *editor = w->findChild<masterdata::TfrmGoodsEdit *>();
        if (!granted) {
            QCOMPARE(msg.last(), QStringLiteral("您没有该操作权限，请联系管理员！"));
            QVERIFY(!editor || !editor->isVisible());
            return;
        }
        QVERIFY(msg.texts.isEmpty());
        QVERIFY(editor && editor->isVisible());
        QVERIFY(editor->isEditing());
        // The editor works on the selector's own data set rather than a copy of its rows.
        QCOMPARE(editor->data(), rows(w.get()));
        if (button == "btnEdit") {
            // Edit opens in mode 2 and stays on G2; new opens in mode 1.
            QCOMPARE(editor->openMode(), 2);
            QCOMPARE(current(w.get()), QStringLiteral("G2"));
            return;
        }
        // A new item takes the category of the row it was started from.
        QCOMPARE(editor->openMode(), 1);
        QCOMPARE(rows(w.get())->field("GoodsType").toString(), QStringLiteral("0101"));
        rows(w.get())->setField("GoodsName", QStringLiteral("碳钢弯头"));
        // Saving writes the new goods to TGoods, and the list grows from 6 to 7.
        editor->cmdSave();
        QCOMPARE(count("select count(*) from TGoods where GoodsName = '碳钢弯头' and GoodsType = '0101'"), 1);
        QVERIFY(codes(rows(w.get())).size() == 7);
    }

    // The contact picker: the client's contacts, the chosen row handed over.
    void contactPicker_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no contacts") << "KH9" << "当前没有联系人！" << "";
        QTest::newRow("second contact") << "KH1" << "" << "王丽";
    }
    void contactPicker()
    {
        QFETCH(QString, client);
        QFETCH(QString, message);
        QFETCH(QString, chosen);
        // Each client row is inserted only when a query finds no row with that code.
        for (const char *code : {"KH1", "KH2", "KH9"})
            if (!QueryValue(QStringLiteral("select count(*) from TClient where ClientCode = ?"), {QLatin1String(code)}).toInt())
                InsertRow(QStringLiteral("TClient"), {{"ClientCode", code}, {"ClientName", QStringLiteral("客户%1").arg(QLatin1String(code))}, {"ClientFlag", "客户"}});
        // KH1 gets two contacts, KH2 one, KH9 none; 王丽 is KH1's second contact.
        for (const auto &[code, name, mobile] : {std::tuple{"KH1", "李明", "13800000001"}, {"KH1", "王丽", "13900000002"}, {"KH2", "赵强", "13700000003"}})
            InsertRow(QStringLiteral("TContact"), {{"ContClientCode", code}, {"ContShowAsName", name}, {"ContMobileTel", mobile},
                                                   {"ContCorpTel", "021-5566"}, {"ContCorpFax", "021-5567"}});
        Messages msg;
        QVariantMap got;
        // The QPointer turns null once the dialog deletes itself, which the last check waits for.
        QPointer<TfrmChooseClientForForm> w =
            new TfrmChooseClientForForm(QStringLiteral("UsedForQuote"), client, [&](const QVariantMap &row) { got = row; });
        w->show();
        auto *grid = w->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTContact"));
        QVERIFY(grid);
        if (!message.isEmpty()) {
            // With no contacts, choosing shows the message, hands nothing over and keeps the
            // dialog open, so it is deleted here.
            click(w, "btnSelect");
            QCOMPARE(msg.last(), message);
            QVERIFY(got.isEmpty());
            QVERIFY(w->isVisible());
            delete w;
            return;
        }
        QCOMPARE(grid->dataSet()->rowCount(), 2);
        // Row 1 is the second contact, 王丽.
        grid->dataSet()->setCurrentRow(1);
        click(w, "btnSelect");
        QCOMPARE(got.value("ContShowAsName").toString(), chosen);
        QCOMPARE(got.value("ContMobileTel").toString(), QStringLiteral("13900000002"));
        QCOMPARE(got.value("ContCorpTel").toString(), QStringLiteral("021-5566"));
        QCOMPARE(got.value("ContCorpFax").toString(), QStringLiteral("021-5567"));
        QTRY_VERIFY(w.isNull()); // freed when closed
    }

    // A picture for review on a 1366×768 screen: set QUOVIX_RENDER_DIR.
    void render()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Skipped without a picture directory, and also on PostgreSQL.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        const QStringList names{"不锈钢球阀", "碳钢闸阀", "铜截止阀", "低压断路器", "交流接触器", "热继电器", "镀锌钢管", "无缝钢管",
                                "铝合金型材", "电力电缆", "控制电缆", "数字电压表", "防爆配电箱", "户外控制箱", "六角螺栓", "平垫圈",
                                "O型密封圈", "石棉垫片"};
        const QStringList types{"0102", "0101", "0101", "0201", "0201", "0201", "0101", "0101", "0103", "0202", "0202", "0203", "0301",
                                "0302", "0401", "0401", "0402", "0402"};
        const QStringList units{"只", "台", "米", "套", "件"};
        Transaction t;
        // 52 goods cycle through the 18 names; from i = 18 the names get a suffix. Codes are the
        // category plus a five-digit number, e.g. i = 0 gives 010200001. The spec is DN(15 + 5k),
        // e.g. DN15 for k = 0, and prices rise linearly with i.
        for (int i = 0; i < 52; ++i) {
            const int k = i % names.size();
            addGoods(QStringLiteral("%1%2").arg(types.at(k)).arg(i + 1, 5, 10, QLatin1Char('0')),
                     names.at(k) + (i >= names.size() ? QStringLiteral("（加强型）") : QString()), types.at(k),
                     {{"GoodsSpec", QStringLiteral("DN%1 PN16").arg(15 + 5 * k)}, {"GoodsModel", QStringLiteral("Q%1F-16P").arg(40 + k)},
                      {"GoodsUnits", units.at(i % units.size())}, {"GoodsQDPrice", 85.5 + i * 12.75}, {"GoodsQLPrice", 80.0 + i * 12},
                      {"GoodsQHPrice", 99.0 + i * 14}, {"GoodsInPrice", 60.25 + i * 9}, {"GoodsTax", 13.0},
                      {"GoodsBarcode", QStringLiteral("69012345%1").arg(i, 5, 10, QLatin1Char('0'))},
                      {"GoodsClientCode", QStringLiteral("KF-%1").arg(i + 100)}, {"GoodsSupplier", "宁波精工五金制造有限公司"},
                      {"GoodsProduct", "浙江正泰电气股份有限公司"}, {"GoodsParent", i % 4 == 0}, {"GoodsMemo", "出厂前做耐压试验"}});
        }
        t.commit();
        auto w = open();
        // 1366×728 leaves room for the taskbar inside a 768 screen height.
        w->resize(1366, 728);
        QApplication::processEvents();
        QVERIFY(w->width() <= 1366 && w->height() <= 768);
        QVERIFY(w->grab().save(dir + QStringLiteral("/TfrmChooseGoodsByFrom.png")));
        w->findChild<QLineEdit *>("edtGoodsName")->setText(QStringLiteral("阀"));
        // The second picture shows a search for "阀" within category 0101.
        chooseCategory(w.get(), QStringLiteral("0101"));
        w->search();
        QApplication::processEvents();
        QVERIFY(w->grab().save(dir + QStringLiteral("/TfrmChooseGoodsByFrom-search.png")));
        for (const char *name : {"李明", "王丽", "赵强"})
            InsertRow(QStringLiteral("TContact"), {{"ContClientCode", "KH1"}, {"ContShowAsName", name}, {"ContMobileTel", "13800000001"},
                                                   {"ContCorpTel", "021-55667788"}, {"ContCorpFax", "021-55667789"}, {"ContPosition", "采购经理"},
                                                   {"ContEmail", "purchase@example.com.cn"}, {"ContMemo", "周一至周五 9:00-17:00"}});
        // No callback is given, since nothing is chosen here.
        TfrmChooseClientForForm contacts(QStringLiteral("UsedForQuote"), QStringLiteral("KH1"), nullptr);
        // The dialog lives on the stack, so deleting itself on close would delete a stack object.
        contacts.setAttribute(Qt::WA_DeleteOnClose, false);
        contacts.show();
        QApplication::processEvents();
        QVERIFY(contacts.grab().save(dir + QStringLiteral("/TfrmChooseClientForForm.png")));
    }
};
QXTEST_REGISTER(GoodsSelectorTests, true);

#include "GoodsSelectorTests.moc"
