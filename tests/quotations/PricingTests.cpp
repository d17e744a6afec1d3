// Quote pricing and component lines: 汇算, price protection, the discount
// commands, refreshed cost prices, the component save and its commands,
// goods picked from the grids.
#include "QuoteFixture.h"

#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Session.h"
#include "quotations/ChooseGoodsByFrom.h"
#include "quotations/QuoteFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QToolBar>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;
using mdtest::count;
using qtest::num;

namespace {
// Name under which the window addresses its component list; partController, partNew and partGrid
// all take it.
const QString kParts = QStringLiteral("QuoItems");
}

// Each private slot is one Qt Test function, and init and cleanup wrap every one, so each starts
// on a freshly seeded scratch account set.
class PricingTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

    using Window = qtest::QuoteWindow;
    // Two items with components; the first item is current.
    QList<qint64> twoItems()
    {
        // Quote BJ-P: item G01 at price 0 for 2 units, with components G02 (cost 7.5, price 12, 2
        // off) and G03 (4.25, 6, 3 off), then item G04 for 1 unit with one G03 (4, 5, 1 off). Per
        // unit, G01's components price to 12×2 + 6×3 = 42 and cost 7.5×2 + 4.25×3 = 27.75. Keys
        // come back in item order.
        return qtest::insertQuote(QStringLiteral("BJ-P"), {{QStringLiteral("G01"), 0, 2, {{QStringLiteral("G02"), 7.5, 12, 2}, {QStringLiteral("G03"), 4.25, 6, 3}}},
                                                          {QStringLiteral("G04"), 0, 1, {{QStringLiteral("G03"), 4, 5, 1}}}});
    }
    // Latest text the recorded message boxes showed; the refusal checks compare it exactly.
    QString said() const { return m_s.said->last(); }

private slots:
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    // 汇算 rolls the components up into the item: price as shown (two
    // decimals), amount and cost for the whole quantity, the cost per unit
    // unrounded; no components give 0.
    void recalc_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("withComponents");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("inPrice");
        // One component at cost 10.125 and price 12.3456, quantity 2: the price shows as 12.35,
        // but money is 12.3456 × 2 = 24.6912 → 24.69, not 12.35 × 2 = 24.70; cost is 10.125 × 2 =
        // 20.25.
        QTest::newRow("rounded price") << 2.0 << true << 12.35 << 24.69 << 20.25 << 10.125;
        // Quantity 0 zeroes amount and cost while the per-unit price and cost stay.
        QTest::newRow("quantity 0") << 0.0 << true << 12.35 << 0.0 << 0.0 << 10.125;
        // The item's own price of 99 is overwritten with 0 when it has no components.
        QTest::newRow("no components") << 3.0 << false << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void recalc()
    {
        QFETCH(double, number);
        QFETCH(bool, withComponents);
        QFETCH(double, price);
        QFETCH(double, money);
        QFETCH(double, cost);
        QFETCH(double, inPrice);
        QList<qtest::Component> parts;
        if (withComponents)
            parts = {{QStringLiteral("G02"), 10.125, 12.3456, 1}};
        const qint64 item = qtest::insertQuote(QStringLiteral("BJ-R"), {{QStringLiteral("G01"), 99, number, parts}}).first();
        Window win;
        click(&win.w, "btnCalcQuoItem");
        // Read back by the item's key in QuosItemID, so the check sees what 汇算 stored and not only
        // the grid.
        QSqlQuery q = Query(QStringLiteral("select QuosPrice, QuosMoney, QuosCost, QuosInPrice from TQuos where QuosItemID = ?"), {item});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), price);
        QCOMPARE(q.value(1).toDouble(), money);
        QCOMPARE(q.value(2).toDouble(), cost);
        QCOMPARE(q.value(3).toDouble(), inPrice);
        QCOMPARE(win.w.lines()->field(QStringLiteral("QuosPrice")).toDouble(), price);
        // 汇算 posts its result; nothing is left pending in the lines' edit buffer.
        QVERIFY(!win.w.lines()->hasPendingChanges());
        // The surcharge sheet's component total: by default the cost per unit.
        QCOMPARE(win.w.componentCostTotal(), inPrice);
    }

    // With price protection a price exactly at a limit passes, a price
    // over a highest price of 0 fails, and only the first violation is said.
    void priceProtection_data()
    {
        QTest::addColumn<QStringList>("lines"); // goods:price
        QTest::addColumn<QString>("said");
        // G01's limits are 100 and 150 (seedFirm), and both bounds are inclusive.
        QTest::newRow("at the lowest") << QStringList{"G01:100"} << QString();
        QTest::newRow("at the highest") << QStringList{"G01:150"} << QString();
        QTest::newRow("below") << QStringList{"G01:99.5"} << "报价明细中商品“G01”报价低于最低价格100。";
        QTest::newRow("above") << QStringList{"G01:150.01"} << "报价明细中商品“G01”报价高于最高价格150。";
        // G02's highest price is stored as 0, so any positive price is over it.
        QTest::newRow("no highest price") << QStringList{"G02:12"} << "报价明细中商品“G02”报价高于最高价格0。";
        // G03 at 6 lies within 5–8 and passes, and G01 at 151 fails first, so G02's later
        // violation is never said.
        QTest::newRow("first of several") << QStringList{"G03:6", "G01:151", "G02:12"} << "报价明细中商品“G01”报价高于最高价格150。";
        // Goods missing from TGoods are checked against a highest price of 0 as well.
        QTest::newRow("unknown goods") << QStringList{"X9:0.5"} << "报价明细中商品“X9”报价高于最高价格0。";
    }
    void priceProtection()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, said);
        SetConfigValue(QStringLiteral("Y01QP006"), true);
        Window win;
        click(&win.w, "btnNew");
        win.w.data()->setField(QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司"));
        win.w.data()->setField(QStringLiteral("QuoType"), QStringLiteral("常规"));
        // Each entry becomes one new line: the text before ':' is the goods code, the text after
        // it the price, and the quantity is always 1.
        for (const QString &l : lines) {
            click(&win.w, "btnNewQuoItem");
            win.w.lines()->setField(QStringLiteral("BillGoodsCode"), l.section(QLatin1Char(':'), 0, 0));
            win.w.lines()->setField(QStringLiteral("QuosPrice"), l.section(QLatin1Char(':'), 1).toDouble());
            win.w.lines()->setField(QStringLiteral("QuosNumber"), 1);
        }
        // First line made current before saving; the failing cases check it stays current, so a
        // refusal does not move to the offending line (row 1 in the several-lines case).
        win.w.lines()->setCurrentRow(0);
        click(&win.w, "btnSave");
        if (said.isEmpty()) {
            // A passing save leaves edit mode; otherwise the last message is printed as the
            // reason.
            QVERIFY2(!win.w.isEditing(), qPrintable(this->said()));
            return;
        }
        QCOMPARE(this->said(), said);
        // A refused save keeps the quote in edit with its lines still editable, and writes no TQuo
        // row.
        QVERIFY(win.w.isEditing());
        QVERIFY(win.w.linesGrid()->isEnabled());
        QCOMPARE(win.w.lines()->currentRow(), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 0);
    }

    // The discount commands work on the current item's components only, in
    // component edit, and end with the item recalculated and edit resumed.
    void discountCommands()
    {
        const QList<qint64> items = twoItems();
        // Only the stored quote header carries 0.9; lines and components keep the 1.0 that
        // insertQuote wrote.
        Query(QStringLiteral("update TQuo set QuoDiscount = 0.9 where QuoACode = 'BJ-P'"));
        Window win;
        win.w.cmdFillDiscount(false);
        QCOMPARE(said(), QStringLiteral("非编辑项目构件状态下不允许处理！"));
        click(&win.w, "btnEditQuoItems");
        QVERIFY(win.w.partController(kParts)->isEditing());
        // Fills the quote's 0.9 into the current item's components only; item two's components
        // keep 1.0.
        win.w.cmdFillDiscount(false);
        QCOMPARE(said(), QStringLiteral("处理成功！请务必重新汇算结果，否则报价可能出现误差。"));
        QCOMPARE(num(QStringLiteral("select min(QuosDiscount) from TQuos where ItemID = ?"), {items.at(0)}), 0.9);
        QCOMPARE(num(QStringLiteral("select min(QuosDiscount) from TQuos where ItemID = ?"), {items.at(1)}), 1.0);
        // (12×2 + 6×3) × 0.9 per unit, cost (7.5×2 + 4.25×3) per unit, 2 units.
        QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosItemID = ?"), {items.at(0)}), 37.8);
        // The discounted unit price 37.8 for the item's 2 units.
        QCOMPARE(num(QStringLiteral("select QuosMoney from TQuos where QuosItemID = ?"), {items.at(0)}), 75.6);
        // Cost ignores the discount: 27.75 per unit × 2.
        QCOMPARE(num(QStringLiteral("select QuosCost from TQuos where QuosItemID = ?"), {items.at(0)}), 55.5);
        QCOMPARE(win.w.lines()->field(QStringLiteral("QuosPrice")).toDouble(), 37.8);
        // Component amounts carry the discount: 12×2×0.9 = 21.6 plus 6×3×0.9 = 16.2 gives 37.8,
        // the item's unit price.
        QCOMPARE(num(QStringLiteral("select sum(QuosMoney) from TQuos where ItemID = ?"), {items.at(0)}), 37.8);
        QVERIFY(win.w.partController(kParts)->isEditing());
        // true puts the components' discount back to 1, so the price returns to the undiscounted
        // 42.
        win.w.cmdFillDiscount(true);
        QCOMPARE(num(QStringLiteral("select max(QuosDiscount) from TQuos where ItemID = ?"), {items.at(0)}), 1.0);
        QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosItemID = ?"), {items.at(0)}), 42.0);

        click(&win.w, "btnCancelQuoItems");
        // Audit is set in the table under the open window; 刷新 reloads it, and component edit is
        // then refused.
        Query(QStringLiteral("update TQuo set Auditer = 'Admin' where QuoACode = 'BJ-P'"));
        click(&win.w, "btnRefresh");
        click(&win.w, "btnEditQuoItems");
        QCOMPARE(said(), QStringLiteral("单据已经被审核，不能进行编辑！"));
        QVERIFY(!win.w.partController(kParts)->isEditing());
    }

    // 刷新构件成本单价: refused to operators so restricted, only in component
    // edit; new cost prices stay pending until the component save.
    void refreshCostPrices()
    {
        const QList<qint64> items = twoItems();
        // G02's cost price rises to 8, and G03 disappears from the goods table.
        Query(QStringLiteral("update TGoods set GoodsInPrice = 8 where GoodsCode = 'G02'"));
        Query(QStringLiteral("delete from TGoods where GoodsCode = 'G03'"));
        Window win;
        win.w.cmdRefreshInPrices();
        QCOMPARE(said(), QStringLiteral("非编辑项目构件状态下不允许处理！"));
        qtest::setRight(QStringLiteral("Y01Y01A6F"), true);
        // A held right refuses even outside component edit, so the right is checked before the
        // edit state.
        win.w.cmdRefreshInPrices();
        QCOMPARE(said(), QStringLiteral("管理员已禁止您刷新构件成本单价！"));
        qtest::setRight(QStringLiteral("Y01Y01A6F"), false);
        click(&win.w, "btnEditQuoItems");
        // Row 1 is G03; the refresh must leave the current row where it was.
        win.w.components()->setCurrentRow(1);
        win.w.cmdRefreshInPrices();
        QCOMPARE(said(), QString::fromUtf16(u"处理成功！\n\n请认真阅读下面的重要说明：\n\u30001、不保存数据下点击其它的项目，本次操作作废。\n\u30002、请务必重新汇算结果，否则报价可能出现误差。"));
        QCOMPARE(win.w.components()->currentRow(), 1);
        QCOMPARE(win.w.components()->value(0, QStringLiteral("QuosInPrice")).toDouble(), 8.0);
        // G03 is gone from TGoods, so its cost price refreshes to 0.
        QCOMPARE(win.w.components()->value(1, QStringLiteral("QuosInPrice")).toDouble(), 0.0);
        // Refreshed prices live only in the component list; the table keeps 7.5 until the save.
        QCOMPARE(num(QStringLiteral("select max(QuosInPrice) from TQuos where ItemID = ?"), {items.at(0)}), 7.5);
        click(&win.w, "btnSaveQuoItems");
        QCOMPARE(num(QStringLiteral("select max(QuosInPrice) from TQuos where ItemID = ?"), {items.at(0)}), 8.0);
        // The component save recalculates the item: cost per unit 8×2 + 0×3 = 16, times 2 units =
        // 32.
        QCOMPARE(num(QStringLiteral("select QuosCost from TQuos where QuosItemID = ?"), {items.at(0)}), 32.0);
    }

    // The component save numbers the components as shown, applies the line
    // formula to every component of the quote and recalculates the item —
    // all in one transaction: a refused insert writes nothing.
    void componentSave_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("saved") << false;
        QTest::newRow("insert refused") << true;
    }
    void componentSave()
    {
        QFETCH(bool, refused);
        const QList<qint64> items = twoItems();
        // Stored components get display numbers 5 and 10 (item one) and 5 (item two), and amount
        // −1, so renumbering and the line formula both leave visible traces.
        Query(QStringLiteral("update TQuos set QuosShowID = QuosShowID * 5, QuosMoney = -1 where ItemID > 0"));
        if (refused)
            mdtest::refuse(QStringLiteral("TQuos"), QStringLiteral("insert"), QStringLiteral("BillGoodsCode"), QStringLiteral("G04"));
        Window win;
        // Appends a component to the current first item; while components are edited, new quote
        // and 汇算 are disabled.
        click(&win.w, "btnNewQuoItems");
        QVERIFY(!mdtest::enabled(&win.w, "btnNew"));
        QVERIFY(!mdtest::enabled(&win.w, "btnCalcQuoItem"));
        DataSet *c = win.w.components();
        // New component at price 1, quantity 4 and cost 0.25, so its amount should become 4.
        c->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G04"));
        c->setField(QStringLiteral("QuosPrice"), 1.0);
        c->setField(QStringLiteral("QuosNumber"), 4.0);
        c->setField(QStringLiteral("QuosInPrice"), 0.25);
        click(&win.w, "btnSaveQuoItems");
        if (refused) {
            // After the refusal the edit stays open with all 3 rows, and every earlier step is
            // undone: two stored components, display numbers up to 10, amounts still −1 and item
            // price still 0.
            QVERIFY(win.w.partController(kParts)->isEditing());
            QCOMPARE(c->rowCount(), 3);
            QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = ?"), {items.at(0)}), 2);
            QCOMPARE(num(QStringLiteral("select max(QuosShowID) from TQuos where ItemID = ?"), {items.at(0)}), 10.0);
            QCOMPARE(num(QStringLiteral("select max(QuosMoney) from TQuos where ItemID > 0")), -1.0);
            QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosItemID = ?"), {items.at(0)}), 0.0);
            return;
        }
        QVERIFY2(!win.w.partController(kParts)->isEditing(), qPrintable(said()));
        // Renumbered 1, 2, 3 in shown order.
        QCOMPARE(num(QStringLiteral("select max(QuosShowID) from TQuos where ItemID = ?"), {items.at(0)}), 3.0);
        QCOMPARE(num(QStringLiteral("select QuosMoney from TQuos where ItemID = ? and BillGoodsCode = 'G04'"), {items.at(0)}), 4.0);
        // The other item's components were priced by the formula too.
        QCOMPARE(num(QStringLiteral("select QuosMoney from TQuos where ItemID = ?"), {items.at(1)}), 5.0);
        // Item unit price 42 plus the new component's 1×4 gives 46; amount is 46 × 2 = 92.
        QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosItemID = ?"), {items.at(0)}), 46.0);
        QCOMPARE(win.w.lines()->field(QStringLiteral("QuosMoney")).toDouble(), 92.0);
        QCOMPARE(c->field(QStringLiteral("BillGoodsCode")).toString(), QStringLiteral("G04"));
        QVERIFY(mdtest::enabled(&win.w, "btnNew"));
    }

    // The component commands' refusals, and a component deleted at once
    // stays deleted: only 保存 ends that edit.
    void componentCommands()
    {
        // An empty quote; the window opens on it, as the next check shows.
        qtest::insertQuote(QStringLiteral("BJ-E"), {}, QStringLiteral("Admin"), QStringLiteral("2026-12-10"));
        const QList<qint64> items = twoItems();
        Window win;
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-E"));
        auto *bar = win.w.findChild<QToolBar *>(QStringLiteral("rztlbrQuoItems"));
        // Without items the component toolbar is disabled and partNew is refused.
        QVERIFY(!bar->isEnabled());
        win.w.partNew(kParts);
        QCOMPARE(said(), QStringLiteral("当前单据没有项目明细，不能添加项目构件。"));
        win.w.data()->next();
        QVERIFY(bar->isEnabled());
        // Item two's only component is deleted in the table, and refresh makes the component list
        // see it.
        Query(QStringLiteral("delete from TQuos where ItemID = ?"), {items.at(1)});
        win.w.lines()->setCurrentRow(1);
        win.w.components()->refresh();
        click(&win.w, "btnEditQuoItems");
        QCOMPARE(said(), QStringLiteral("当前单据没有项目构件，不能进行编辑操作。"));
        // Delete's refusal text differs from edit's by one character (没 for 没有), so each is
        // compared as it stands.
        click(&win.w, "btnDelQuoItems");
        QCOMPARE(said(), QStringLiteral("当前单据没项目构件，不能进行编辑操作。"));

        win.w.lines()->setCurrentRow(0);
        // Item one's last component is G03, so moving it down is refused.
        win.w.components()->last();
        click(&win.w, "btnDownQuoItems");
        QCOMPARE(said(), QStringLiteral("当前选择的行已经显示在最后行！"));
        click(&win.w, "btnUpQuoItems");
        QCOMPARE(win.w.components()->field(QStringLiteral("BillGoodsCode")).toString(), QStringLiteral("G03"));
        QCOMPARE(win.w.components()->currentRow(), 0);
        // Deleting G03 keeps component edit open with 取消 disabled, so the deletion cannot be
        // cancelled; only 保存 ends the edit, leaving G02 alone.
        click(&win.w, "btnDelQuoItems");
        QVERIFY(win.w.partController(kParts)->isEditing());
        QVERIFY(!mdtest::enabled(&win.w, "btnCancelQuoItems"));
        click(&win.w, "btnSaveQuoItems");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = ? and BillGoodsCode = 'G02'"), {items.at(0)}), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = ?"), {items.at(0)}), 1);
        QCOMPARE(win.w.components()->rowCount(), 1);
    }

    // The ellipsis of the goods column opens the selector in the list's
    // mode; a pick appends a line with quantity 1 and the discount the
    // switches give.
    void goodsPickedFromGrids_data()
    {
        QTest::addColumn<bool>("components");
        QTest::addColumn<double>("discount");
        // The quote's 0.9 reaches only component lines; an item line starts at 1.
        QTest::newRow("item line") << false << 1.0;
        QTest::newRow("component line") << true << 0.9;
    }
    void goodsPickedFromGrids()
    {
        QFETCH(bool, components);
        QFETCH(double, discount);
        SetConfigValue(QStringLiteral("Y01QP007"), true);
        twoItems();
        Query(QStringLiteral("update TQuo set QuoDiscount = 0.9"));
        Window win;
        QString picked;
        // Receives the dialogs the window runs and handles only the goods selector: it is shown
        // and events are processed so its list fills, the goods of its current line are recorded,
        // pick() applies it, and the dialog is rejected. Any other dialog returns 0 unshown.
        ui::SetDialogRunner([&](QDialog *d) {
            auto *sel = qobject_cast<TfrmChooseGoodsByFrom *>(d);
            if (!sel)
                return 0;
            d->show();
            QApplication::processEvents();
            picked = sel->lineValues().value(QStringLiteral("BillGoodsCode")).toString();
            sel->pick();
            d->reject();
            return 0;
        });
        DataSet *target = components ? win.w.components() : win.w.lines();
        // Counted before entering edit, so the pick must add exactly one row, at index before.
        const int before = target->rowCount();
        if (components)
            click(&win.w, "btnEditQuoItems");
        else
            click(&win.w, "btnEdit");
        ui::DataGrid *grid = components ? win.w.partGrid(kParts) : win.w.linesGrid();
        grid->pressCellButton(0, QStringLiteral("BillGoodsCode"));
        // Empty means the selector never ran; the last message is printed as the likely cause.
        QVERIFY2(!picked.isEmpty(), qPrintable(said()));
        QCOMPARE(target->rowCount(), before + 1);
        QCOMPARE(target->value(before, QStringLiteral("BillGoodsCode")).toString(), picked);
        QCOMPARE(target->value(before, QStringLiteral("QuosNumber")).toDouble(), 1.0);
        QCOMPARE(target->value(before, QStringLiteral("QuosDiscount")).toDouble(), discount);
        // Item lines sit at ItemID 0, as insertQuote stores them.
        if (!components)
            QCOMPARE(target->value(before, QStringLiteral("ItemID")).toInt(), 0);
    }
};

QXTEST_REGISTER(PricingTests, true);

#include "PricingTests.moc"
