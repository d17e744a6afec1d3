// Goods and partner editors on their lists, the pickers, company data and
// account-set properties.
#include "Fixture.h"
#include "support/Mouse.h"
#include "support/TestBackends.h"

#include "core/Config.h"
#include "core/DataSet.h"
#include "masterdata/ChooseFrm.h"
#include "masterdata/ClientFrm.h"
#include "masterdata/CompanyFrm.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/TypeFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/FieldBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

using namespace qx;
using namespace qx::masterdata;
using namespace mdtest;

// Opens the goods list over a fresh database and reaches the goods editor through it. Dialogs are
// shown without a modal loop, so each slot keeps control after opening one.
class GoodsTests : public QObject {
    Q_OBJECT
private:
    // Released after m_list in cleanup, so the list window is gone before the database it reads
    // from.
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<TfrmGoods> m_list;
    // Opens the list's editor in the given mode and returns that same editor. Mode 1 gives the 新建
    // title and mode 0 views an existing row, as the tests below show.
    TfrmGoodsEdit *open(int mode)
    {
        m_list->openEditor(mode);
        return m_list->goodsEditor();
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
        qx::ui::SetDialogRunner([](QDialog *d) { d->show(); return 0; }); // editors without a modal loop
        // G01QP004 sets the length of the serial part of generated goods codes. With 5, category
        // 0102 yields 0102 + 00001 = 010200001.
        SetConfigInt(QStringLiteral("G01QP004"), 5);
        m_list = std::make_unique<TfrmGoods>();
        m_list->show();
    }
    void cleanup()
    {
        m_list.reset();
        m_db.reset();
    }

    // The remembered category 0102 seeds new items. Two saves in a row take consecutive serials
    // 00001 and 00002, and the generated code box stays read-only.
    void newItemsTakeGeneratedCodes()
    {
        Messages msg;
        m_list->rememberedCode = QStringLiteral("0102");
        m_list->rememberedName = QStringLiteral("不锈钢管");
        for (const char *want : {"010200001", "010200002"}) {
            TfrmGoodsEdit *e = open(1);
            QCOMPARE(e->windowTitle(), QStringLiteral("新建商品资料"));
            QCOMPARE(e->data()->field("GoodsCode").toString(), QLatin1String(want));
            QVERIFY(qobject_cast<QLineEdit *>(e->editor("GoodsCode"))->isReadOnly());
            e->data()->setField("GoodsName", QStringLiteral("不锈钢管A"));
            click(e, "btnSave");
            QVERIFY2(msg.texts.isEmpty(), qPrintable(msg.last()));
            // After a successful save the editor switches from the 新建 title to the 查看 title.
            QCOMPARE(e->windowTitle(), QStringLiteral("查看商品资料"));
        }
        QCOMPARE(count("select count(*) from TGoods where GoodsType = '0102' and GoodsQDPrice = 0"), 2); // empty prices save 0
        // The list's pager bar is refreshed by the save and counts both new goods.
        QCOMPARE(m_list->pagerBar()->status()->text(), QStringLiteral("记录总数：2 条"));
    }

    // Each row gives a code and name to type and the refusal message expected. Only DUP collides
    // with the row the slot inserts.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "N1" << "" << "编号、名称、类别为必填项目！";
        QTest::newRow("no code") << "" << "x" << "编号、名称、类别为必填项目！";
        QTest::newRow("code taken") << "DUP" << "other" << "商品编号不能重复！";
    }
    // Auto coding is turned off on the editor before it opens for a new item. With it on, as in
    // newItemsTakeGeneratedCodes, the code would be generated and read-only instead of the typed
    // one.
    void saveRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('DUP', '已有', '0101')");
        m_list->firstPage();
        Messages msg;
        TfrmGoodsEdit *e = m_list->goodsEditor();
        e->autoCode()->setChecked(false);
        open(1);
        e->data()->setField("GoodsCode", code);
        e->data()->setField("GoodsName", name);
        e->data()->setField("TypeName", QStringLiteral("碳钢管材"));
        e->data()->setField("GoodsType", QStringLiteral("0101"));
        click(e, "btnSave");
        QCOMPARE(msg.last(), message);
        // A refused save leaves the editor in editing mode, and the single DUP row shows nothing
        // was written.
        QVERIFY(e->isEditing());
        QCOMPARE(count("select count(*) from TGoods"), 1);
    }

    // The copy keeps spec and price but clears barcode and GoodsText13, and it takes a generated
    // code from category 0101.
    void copyEditAndDelete()
    {
        Messages msg;
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsQDPrice, GoodsBarcode, GoodsText13) "
              "values ('0101A', '钢管', '0101', 'DN50', 12.5, '690', 't13')");
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('USED', '已引用', '0101')");
        // A TQuos line pointing at USED is what makes its delete refused below.
        Query("insert into TQuos (BillGoodsCode) values ('USED')");
        m_list->firstPage();
        TfrmGoodsEdit *e = m_list->goodsEditor();
        // Starts the editor directly in view mode (0) on the list's loaded rows.
        e->start(0);
        e->data()->first();
        click(e, "btnCopy");
        QCOMPARE(e->data()->field("GoodsSpec").toString(), QStringLiteral("DN50"));
        QCOMPARE(e->data()->field("GoodsQDPrice").toDouble(), 12.5);
        QVERIFY(e->data()->field("GoodsBarcode").toString().isEmpty());
        QVERIFY(e->data()->field("GoodsText13").toString().isEmpty());
        // The copied item gets a new generated code, 0101 + 00001, rather than the source's 0101A.
        QCOMPARE(e->data()->field("GoodsCode").toString(), QStringLiteral("010100001"));
        click(e, "btnSave");
        QCOMPARE(count("select count(*) from TGoods where GoodsSpec = 'DN50'"), 2);
        // Editing keeps code and (without G01QP001) name.
        e->data()->first();
        click(e, "btnEdit");
        QVERIFY(qobject_cast<QLineEdit *>(e->editor("GoodsCode"))->isReadOnly());
        QVERIFY(qobject_cast<QLineEdit *>(e->editor("GoodsName"))->isReadOnly());
        click(e, "btnCancel");
        SetConfigValue(QStringLiteral("G01QP001"), true);
        click(e, "btnEdit");
        QVERIFY(!qobject_cast<QLineEdit *>(e->editor("GoodsName"))->isReadOnly());
        click(e, "btnCancel");
        // Delete: refused when a line uses the item, asked first otherwise.
        QVERIFY(e->data()->locate({{"GoodsCode", "USED"}}));
        click(e, "btnDel");
        QCOMPARE(msg.last(), QStringLiteral("该商品在报价项目或项目构件中已经被引用，不允许删除。"));
        QVERIFY(e->data()->locate({{"GoodsCode", "0101A"}}));
        // Messages answers the 询问 box with msg.answer. False keeps the row, true lets the delete
        // go ahead and removes the row from the editor's data set too.
        msg.answer = false;
        click(e, "btnDel");
        QCOMPARE(msg.titles.last(), QStringLiteral("询问"));
        QCOMPARE(count("select count(*) from TGoods where GoodsCode = '0101A'"), 1);
        msg.answer = true;
        click(e, "btnDel");
        QCOMPARE(count("select count(*) from TGoods where GoodsCode = '0101A'"), 0);
        QVERIFY(!e->data()->locate({{"GoodsCode", "0101A"}}));
    }

    // Only A1 is in category 0101. Searching "fa" then finds B1 through its model FAM, in category
    // 0201 and ignoring letter case, so the search runs over all goods regardless of the category
    // or page shown.
    void searchIgnoresCategoryAndPages()
    {
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsModel) values ('A1', '阀门', '0101', 'x'), ('B1', '开关', '0201', 'FAM'), "
              "('C1', '电缆', '0202', '')");
        m_list->pager()->setCategory(QStringLiteral("0101"));
        m_list->firstPage();
        QCOMPARE(m_list->data()->rowCount(), 1);
        m_list->searchBox()->setText(QStringLiteral("fa"));
        click(m_list.get(), "btnFind");
        QCOMPARE(m_list->data()->rowCount(), 1);
        QCOMPARE(m_list->data()->value(0, "GoodsCode").toString(), QStringLiteral("B1"));
        QCOMPARE(m_list->pagerBar()->status()->text(), QStringLiteral("此类记录数：1条(1页)"));
    }

    // mniN1 enters price editing on the list grid, and mniN2 saves and leaves it. While the mode
    // is on, New is disabled and only the price columns can be edited.
    void priceEditing()
    {
        Messages msg;
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsQDPrice) values ('P1', 'a', '0101', 1), ('P2', 'b', '0101', 2)");
        m_list->firstPage();
        m_list->gridMenu()->findChild<QAction *>("mniN1")->trigger();
        QVERIFY(m_list->isPriceEditing());
        QVERIFY(!enabled(m_list.get(), "btnNew"));
        QVERIFY(m_list->grid()->isColumnReadOnly("GoodsName"));
        QVERIFY(!m_list->grid()->isColumnReadOnly("GoodsQDPrice"));
        DataSet *d = m_list->data();
        // Row 0 is P1, the first by key order.
        d->setValue(0, d->fieldIndex("GoodsQDPrice"), 9.5);
        m_list->gridMenu()->findChild<QAction *>("mniN2")->trigger();
        QCOMPARE(msg.last(), QStringLiteral("数据已经保存！"));
        QCOMPARE(QueryValue("select GoodsQDPrice from TGoods where GoodsCode = 'P1'").toDouble(), 9.5);
        QVERIFY(!m_list->isPriceEditing());
        // Only changed rows are written, all of them or none: an unchanged
        // row without prices is no obstacle; a changed row left without any
        // price fails the save and nothing of the page is written.
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('P3', 'c', '0101'), ('P4', 'd', '0101')");
        // P3 and P4 have every price and limit field nulled, and P3 is then given only a QD price
        // of 3.
        Query("update TGoods set GoodsQLPrice = null, GoodsQDPrice = null, GoodsQHPrice = null, GoodsInPrice = null, GoodsOutPrice = null, "
              "GoodsAvePrice = null, GoodsUpLimit = null, GoodsLowLimit = null, GoodsTax = null where GoodsCode in ('P3', 'P4')");
        Query("update TGoods set GoodsQDPrice = 3 where GoodsCode = 'P3'");
        m_list->firstPage();
        m_list->gridMenu()->findChild<QAction *>("mniN1")->trigger();
        // This save changes only P1. P4, which has no prices at all, is not touched and does not
        // block the save.
        d->setValue(0, d->fieldIndex("GoodsQDPrice"), 8.0);
        m_list->gridMenu()->findChild<QAction *>("mniN2")->trigger();
        QCOMPARE(msg.last(), QStringLiteral("数据已经保存！"));
        QCOMPARE(QueryValue("select GoodsQDPrice from TGoods where GoodsCode = 'P1'").toDouble(), 8.0);
        m_list->gridMenu()->findChild<QAction *>("mniN1")->trigger();
        d->setValue(0, d->fieldIndex("GoodsQDPrice"), 7.0);
        QVERIFY(d->locate({{"GoodsCode", "P3"}}));
        // P3 now has no price left in any field. Saving fails, names P3, and writes nothing: P1
        // stays 8.0 despite its edit to 7.0, and the list stays in price editing.
        d->setValue(d->currentRow(), d->fieldIndex("GoodsQDPrice"), QVariant());
        m_list->gridMenu()->findChild<QAction *>("mniN2")->trigger();
        QCOMPARE(msg.last(), QStringLiteral("保存商品【编码：P3】时出现异常!"));
        QCOMPARE(QueryValue("select GoodsQDPrice from TGoods where GoodsCode = 'P1'").toDouble(), 8.0);
        QCOMPARE(QueryValue("select GoodsQDPrice from TGoods where GoodsCode = 'P3'").toDouble(), 3.0);
        QVERIFY(m_list->isPriceEditing());
    }

    // In price editing a double-click edits the price cell in place, while outside that mode it
    // opens the goods viewer.
    void priceCellDoubleClickEdits()
    {
        Messages msg;
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsQDPrice) values ('P1', 'a', '0101', 1)");
        m_list->firstPage();
        // The window is made active so mouse events and focus reach the grid.
        QVERIFY(qxtest::activate(m_list.get()));
        m_list->gridMenu()->findChild<QAction *>("mniN1")->trigger();
        ui::DataGrid *grid = m_list->grid();
        const QModelIndex cell = grid->model()->index(0, grid->columnOf("GoodsQDPrice"));
        QVERIFY(cell.isValid());
        // Any warning mentioning commitData during this slot fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData")));
        auto viewerShown = [this] { return m_list->findChild<TfrmGoodsEdit *>() && m_list->findChild<TfrmGoodsEdit *>()->isVisible(); };
        auto doubleClick = [grid](const QModelIndex &at) {
            // Waiting longer than the double-click interval keeps this click from pairing with the
            // previous helper call's clicks.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            QCoreApplication::processEvents();
        };
        // A read-only cell of the mode opens nothing either.
        doubleClick(grid->model()->index(0, grid->columnOf("GoodsName")));
        QVERIFY(!viewerShown());
        doubleClick(cell);
        // The double-click opens an inline editor inside the grid's viewport rather than the
        // viewer, as the focus check shows.
        QVERIFY(!viewerShown());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && grid->viewport()->isAncestorOf(focus));
        // Outside price editing a double-click still opens the viewer.
        QTest::keyClick(focus, Qt::Key_Escape);
        m_list->gridMenu()->findChild<QAction *>("mniN2")->trigger();
        QVERIFY(!m_list->isPriceEditing());
        doubleClick(grid->model()->index(0, grid->columnOf("GoodsName")));
        QVERIFY(viewerShown());
        m_list->goodsEditor()->close();
    }

    // The field names the combo box and the item is picked in it with the mouse.
    void pickListsTakeTheMouse_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("item");
        QTest::newRow("unit 个") << "GoodsUnits" << "个";
        QTest::newRow("unit 米") << "GoodsUnits" << "米";
        QTest::newRow("safety") << "GoodsSafety" << "CE";
    }
    // A different item (CCC or 台) is picked first, so the second pick changes the value. Both the
    // box text and the bound field must follow it.
    void pickListsTakeTheMouse()
    {
        QFETCH(QString, field);
        QFETCH(QString, item);
        Messages msg;
        TfrmGoodsEdit *e = open(1);
        QVERIFY(qxtest::activate(e));
        auto *box = qobject_cast<QComboBox *>(e->editor(field));
        QVERIFY(box);
        QVERIFY(qxtest::pickWithMouse(box, item == QLatin1String("CE") ? QStringLiteral("CCC") : QStringLiteral("台")));
        QVERIFY(qxtest::pickWithMouse(box, item));
        QCOMPARE(box->currentText(), item);
        QCOMPARE(e->data()->field(field).toString(), item);
        click(e, "btnCancel");
        e->close();
    }

    // At its default size on a 1366×768 screen the editor shows every
    // command of its bar and fits the screen.
    void editorShowsEveryCommand()
    {
        // Checks the editor's layout in view mode over one existing item.
        Messages msg;
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('P1', 'a', '0101')");
        m_list->firstPage();
        TfrmGoodsEdit *e = open(0);
        QCoreApplication::processEvents();
        auto *bar = e->findChild<QToolBar *>("rztlbr1");
        // Each visible action must have a visible button. A hidden one would have been pushed out
        // of the toolbar for lack of width.
        for (QAction *a : bar->actions()) {
            QWidget *b = bar->widgetForAction(a);
            if (a->isVisible() && b)
                QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
        }
        QVERIFY(e->findChild<QPushButton *>("btnClose")->isVisible());
        QVERIFY(e->width() <= 1366);
        // The editor's minimum height must stay below the 768-pixel screen height by at least 40.
        QVERIFY(e->minimumSizeHint().height() <= 728);
        e->close();
    }

    void categoryTreeFollowsManager()
    {
        Messages msg;
        // Joins the texts of every item in the list's category tree with '|', for a readable
        // failure message.
        auto names = [this] {
            QStringList out;
            for (QTreeWidgetItemIterator it(m_list->tree()); *it; ++it)
                out << (*it)->text(0);
            return out.join(QLatin1Char('|'));
        };
        QVERIFY(!names().contains(QStringLiteral("铜管")));
        // The zero-delay timer runs once events are processed after the click opens the type
        // manager. It adds category 77 铜管 to DicType and closes the active modal window. The tree
        // must then contain 铜管, so the list reloads it after the manager closes.
        QTimer::singleShot(0, this, [] {
            Query("insert into DicType (TypeGroup, TypeCode, TypeName) values ('商品', '77', '铜管')");
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
        });
        click(m_list.get(), "nviGoodsType");
        QVERIFY2(names().contains(QStringLiteral("铜管")), qPrintable(names()));
    }

    // G01QP002 switches the goods pictures between images stored in the database and file paths
    // stored as text.
    void pictures_data()
    {
        QTest::addColumn<bool>("database");
        QTest::newRow("database mode") << true;
        QTest::newRow("path mode") << false;
    }
    void pictures()
    {
        QFETCH(bool, database);
        Messages msg;
        SetConfigValue(QStringLiteral("G01QP002"), database);
        // The list is rebuilt after the setting changes, so it and its editor are created under
        // the new picture mode.
        m_list.reset(new TfrmGoods);
        m_list->show();
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('I1', '图', '0101')");
        m_list->firstPage();
        QTemporaryDir dir;
        const QString file = dir.filePath("p.jpg");
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(file, "JPG"));
        // The file chooser is replaced to return the temporary JPEG without a dialog, and it is
        // reset at the end of the slot.
        qx::ui::SetFileChooser([&](QWidget *, const QString &) { return file; });
        TfrmGoodsEdit *e = m_list->goodsEditor();
        e->start(0);
        QCOMPARE(e->findChild<QLabel *>("lblPicture1")->text(),
                 database ? QStringLiteral("数据库图片1，单击添加，右键菜单进入清空！") : QStringLiteral("本地图片1，通过“...”选择图片路径后方可预览！"));
        // In view mode picking or clearing a picture is refused with a message. Only after btnEdit
        // does a pick set the picture's hasPicture property, and btnSave stores it.
        if (database) {
            e->pickPicture(1);
            QCOMPARE(msg.last(), QStringLiteral("进入编辑状态后方可上传图片！"));
            e->clearPicture(1);
            QCOMPARE(msg.last(), QStringLiteral("进入编辑状态后方可清空图片！"));
            click(e, "btnEdit");
            e->pickPicture(1);
            QVERIFY(e->picture(1)->property("hasPicture").toBool());
            click(e, "btnSave");
            QVERIFY(!QueryValue("select GImage01 from TGoods where GoodsCode = 'I1'").toByteArray().isEmpty());
            e->pickPicturePath(2);
            // In database mode picking a path still warns that the frame below will not update.
            // That warning is the next-to-last message, not the last.
            QCOMPARE(msg.texts.at(msg.texts.size() - 2), QStringLiteral("当前为数据库图片模式，修改本地图片路径下方方框不会更新显示。"));
        } else {
            e->pickPicturePath(1);
            QCOMPARE(msg.last(), QStringLiteral("进入编辑状态后方可添加图片路径！"));
            e->clearPicturePath(1);
            QCOMPARE(msg.last(), QStringLiteral("进入编辑状态后方可清空图片路径！"));
            click(e, "btnEdit");
            e->pickPicturePath(1);
            QVERIFY(e->picture(1)->property("hasPicture").toBool());
            click(e, "btnSave");
            // The temporary directory lies outside the application directory, so the stored path
            // is the full file path unchanged.
            QCOMPARE(QueryValue("select GImagePath01 from TGoods where GoodsCode = 'I1'").toString(), file);
        }
        qx::ui::SetFileChooser(nullptr);
    }

    // With false, a path under the application directory is stored relative to it (base/pics/a.jpg
    // becomes pics/a.jpg). With true it stays absolute. A path elsewhere is kept as given.
    void relativePaths()
    {
        const QString base = QCoreApplication::applicationDirPath();
        QCOMPARE(TfrmGoodsEdit::storedPath(base + "/pics/a.jpg", false), QStringLiteral("pics/a.jpg"));
        QCOMPARE(TfrmGoodsEdit::storedPath(base + "/pics/a.jpg", true), base + "/pics/a.jpg");
        QCOMPARE(TfrmGoodsEdit::storedPath("/elsewhere/a.jpg", false), QStringLiteral("/elsewhere/a.jpg"));
    }

    // Q1 has a price of 10 and Q2 none. The quantity starts at 1, and moving to Q2 keeps the 10
    // from Q1.
    void billPicker()
    {
        Messages msg;
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsQDPrice) values ('Q1', '有价', '0101', 10)");
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('Q2', '无价', '0101')");
        Query("update TGoods set GoodsQDPrice = null where GoodsCode = 'Q2'");
        TfrmChooseGoodsForBill p;
        p.show();
        QCOMPARE(p.number()->value().toDouble(), 1.0);
        p.data()->first();
        QCOMPARE(p.price()->value().toDouble(), 10.0);
        p.data()->next();
        QCOMPARE(p.price()->value().toDouble(), 10.0); // kept from the item before
        p.price()->setValue(12.5);
        // textChanged is emitted by hand after each setValue so the amount is recomputed: 12.5 × 4
        // = 50.
        emit p.price()->textChanged(p.price()->text());
        p.number()->setValue(4);
        emit p.number()->textChanged(p.number()->text());
        QCOMPARE(p.money()->value().toDouble(), 50.0);
        QVERIFY(p.acceptCurrent());
        QCOMPARE(p.lastValues().value("QuosPrice").toDouble(), 12.5);
        QCOMPARE(p.lastValues().value("QuosNumber").toDouble(), 4.0);
        QCOMPARE(p.lastValues().value("BillGoodsCode").toString(), QStringLiteral("Q2"));
        // With both boxes emptied the pick still succeeds: the price is returned as 0 and
        // QuosNumber is left out of the values.
        p.price()->setValue(QVariant());
        p.number()->setValue(QVariant());
        QVERIFY(p.acceptCurrent());
        QCOMPARE(p.lastValues().value("QuosPrice").toDouble(), 0.0);
        QVERIFY(!p.lastValues().contains("QuosNumber"));
        // A search with no hits leaves nothing to accept, so acceptCurrent returns false and the
        // clerk is told to search or create goods.
        p.search(QStringLiteral("没有这个"));
        QVERIFY(!p.acceptCurrent());
        QCOMPARE(msg.last(), QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
    }

private:
};
QXTEST_REGISTER(GoodsTests, true);

// Drives the client list, its editor and the partner pickers over a fresh database that already
// holds supplier S1, 华东钢材.
class PartnerTests : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<TfrmClient> m_list;
    // Opens the editor for a new client and fills code, name and category 01 (国内客户). The caller
    // then saves or checks fields.
    TfrmClientEdit *newPartner(const QString &code, const QString &name)
    {
        m_list->openEditor(1);
        TfrmClientEdit *e = m_list->clientEditor();
        e->data()->setField("ClientCode", code);
        e->data()->setField("ClientName", name);
        e->data()->setField("TypeName", QStringLiteral("国内客户"));
        e->data()->setField("ClientType", QStringLiteral("01"));
        return e;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
        qx::ui::SetDialogRunner([](QDialog *d) { d->show(); return 0; }); // editors without a modal loop
        // A supplier is present from the start, so client saves can be checked against supplier
        // codes and names.
        Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType) values ('供应商', 'S1', '华东钢材', '01')");
        m_list = std::make_unique<TfrmClient>(PartnerKind::Client);
        m_list->show();
    }
    void cleanup()
    {
        m_list.reset();
        m_db.reset();
    }

    // A client may not reuse S1's code or name even though S1 is a supplier. C01QP002 adds the
    // rule that a salesman must be assigned.
    void saveRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("salesmanRule");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << "C1" << "新客户" << false << "";
        QTest::newRow("code of a supplier") << "S1" << "新客户" << false
                                            << "客户编号或供应商编号不能重复：\r\n\r\n　1、请重新编辑客户编号或供应商编号，并重试；\r\n　2、建议客户编号及供应商编号前分别增加不同的前缀。";
        QTest::newRow("name of a supplier") << "C1" << "华东钢材" << false << "客户名称或供应商名称不能重复！";
        QTest::newRow("missing name") << "C1" << "" << false << "编号、名称、类别为必填项目！";
        QTest::newRow("salesman required") << "C1" << "新客户" << true << "系统已经启动专管检测，请为当前往来分配专管操作员！";
    }
    void saveRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, salesmanRule);
        QFETCH(QString, message);
        SetConfigValue(QStringLiteral("C01QP002"), salesmanRule);
        Messages msg;
        TfrmClientEdit *e = newPartner(code, name);
        QCOMPARE(e->windowTitle(), QStringLiteral("新建客户资料"));
        click(e, "btnSave");
        if (message.isEmpty()) {
            QVERIFY2(msg.texts.isEmpty(), qPrintable(msg.last()));
            // A successful save from the client list stores the new row with ClientFlag 客户.
            QCOMPARE(QueryValue("select ClientFlag from TClient where ClientCode = 'C1'").toString(), QStringLiteral("客户"));
        } else {
            QCOMPARE(msg.last(), message);
            QVERIFY(e->isEditing());
        }
    }

    // The salesman box lists operators, including the logged-in Admin. A mouse pick must reach
    // both the box and the client's ClientSalesman field.
    void salesmanTakesTheMouse()
    {
        Messages msg;
        TfrmClientEdit *e = newPartner(QStringLiteral("C1"), QStringLiteral("新客户"));
        QVERIFY(qxtest::activate(e));
        auto *box = qobject_cast<QComboBox *>(e->editor(QStringLiteral("ClientSalesman")));
        QVERIFY(box);
        QVERIFY(qxtest::pickWithMouse(box, QStringLiteral("Admin")));
        QCOMPARE(box->currentText(), QStringLiteral("Admin"));
        QCOMPARE(e->data()->field("ClientSalesman").toString(), QStringLiteral("Admin"));
        click(e, "btnCancel");
        e->close();
    }

    void categoryPickedWithOneClick_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // Tree nodes read "code-name". A node that has branches below it can be picked as well as
        // a leaf.
        QTest::newRow("a leaf") << "0101-华东区" << "华东区" << "0101";
        QTest::newRow("a node with branches") << "01-国内客户" << "国内客户" << "01";
    }
    // The 客户类别 tree opens on the screen under its box; one click on a
    // category picks it and closes the tree, and what the clerk typed before
    // and types after stays in the client, who is saved so.
    void categoryPickedWithOneClick()
    {
        QFETCH(QString, node);
        QFETCH(QString, name);
        QFETCH(QString, code);
        // Under the delivered 01-国内客户, 02-海外客户, 03-经销代理.
        InsertRow(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", "0101"}, {"TypeName", "华东区"}});
        Messages msg;
        m_list->openEditor(1);
        TfrmClientEdit *e = m_list->clientEditor();
        QVERIFY(qxtest::activate(e));
        auto typeInto = [&](const char *field, const QString &text) {
            auto *box = qobject_cast<QLineEdit *>(e->editor(QLatin1String(field)));
            QVERIFY(box);
            QTest::mouseClick(box, Qt::LeftButton);
            QInputMethodEvent typing; // as an input method types Chinese
            typing.setCommitString(text);
            QApplication::sendEvent(box, &typing);
        };
        typeInto("ClientCode", QStringLiteral("C9"));
        typeInto("ClientName", QStringLiteral("新华星客户"));
        auto *box = e->findChild<QComboBox *>(QStringLiteral("cbbTypeName"));
        QVERIFY(box);
        // The arrow's rectangle is found through the style for an editable combo box, and the
        // click lands at its centre.
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = true;
        QTest::mouseClick(box, Qt::LeftButton, {},
                          box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box).center());
        // The category tree is a single shared picker window. It must lie entirely within the
        // available area of the screen showing the box.
        TfrmChooseType *picker = TfrmChooseType::instance();
        QTRY_VERIFY(picker->isVisible());
        QVERIFY(box->screen()->availableGeometry().contains(picker->frameGeometry()));
        QTreeWidget *tree = picker->tree();
        // Exact and recursive matching finds the node whatever its depth. It is scrolled into view
        // before the click so its rectangle is on screen.
        const auto found = tree->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        tree->scrollToItem(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
        // One click both picks the category and hides the picker. The box shows the name,
        // ClientType holds the code, and the name typed earlier is unchanged.
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(box->currentText(), name);
        QCOMPARE(e->data()->field(QStringLiteral("ClientType")).toString(), code);
        QCOMPARE(e->data()->field(QStringLiteral("ClientName")).toString(), QStringLiteral("新华星客户"));
        // Typing goes on in the editor, not into a tree left open (the test
        // platform, unlike a desktop, leaves the window inactive after a popup).
        QVERIFY(qxtest::activate(e));
        QTest::mouseClick(e->editor(QStringLiteral("ClientAbbr")), Qt::LeftButton);
        // Keys sent to a null widget go to whichever widget has focus, so this checks that focus
        // returned to ClientAbbr and not to the tree.
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("XHX"));
        QCOMPARE(e->data()->field(QStringLiteral("ClientAbbr")).toString(), QStringLiteral("XHX"));
        click(e, "btnSave");
        QVERIFY2(msg.texts.isEmpty(), qPrintable(msg.last()));
        QCOMPARE(QueryValue("select ClientName from TClient where ClientCode = 'C9'").toString(), QStringLiteral("新华星客户"));
        QCOMPARE(QueryValue("select ClientType from TClient where ClientCode = 'C9'").toString(), code);
        QCOMPARE(QueryValue("select ClientAbbr from TClient where ClientCode = 'C9'").toString(), QStringLiteral("XHX"));
        e->close();
    }

    // btnNew brings the page control back to its first tab even when the contacts tab (联系人) was
    // showing.
    void newStartsOnFirstPage()
    {
        Messages msg;
        m_list->openEditor(0);
        TfrmClientEdit *e = m_list->clientEditor();
        QTabWidget *pages = e->findChild<QTabWidget *>("pgcEdit");
        pages->setCurrentIndex(pages->count() - 1);
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("联系人"));
        click(e, "btnNew");
        QCOMPARE(pages->currentIndex(), 0);
        click(e, "btnCancel");
        e->close();
    }

    // A client save that cannot carry its rename into the records writes
    // nothing; a refused contact save names the database's reason and keeps
    // the contacts pending.
    void failedWritesKeepEverything()
    {
        // C01QP001 lets the name be changed while editing. The refuse helper makes the database
        // reject the record update for name A and a contact insert named 坏, each with a message
        // containing "refused by test".
        Messages msg;
        SetConfigValue(QStringLiteral("C01QP001"), true);
        Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType) values ('客户', 'C9', 'A', '01')");
        Query("insert into TRecord (RecClientName) values ('A')");
        refuse(QStringLiteral("TRecord"), QStringLiteral("update"), QStringLiteral("RecClientName"), QStringLiteral("A"));
        refuse(QStringLiteral("TContact"), QStringLiteral("insert"), QStringLiteral("ContShowAsName"), QStringLiteral("坏"));
        m_list->firstPage();
        TfrmClientEdit *e = m_list->clientEditor();
        e->start(0);
        QVERIFY(e->data()->locate({{"ClientCode", "C9"}}));
        click(e, "btnEdit");
        e->data()->setField("ClientName", QStringLiteral("新名"));
        // The rename must carry over to TRecord. Because that update is refused, the whole save
        // fails: the client keeps name A, its record keeps A, and the editor stays in editing
        // mode.
        click(e, "btnSave");
        QVERIFY2(msg.last().contains(QStringLiteral("refused by test")), qPrintable(msg.last()));
        QVERIFY(e->isEditing());
        QCOMPARE(QueryValue("select ClientName from TClient where ClientCode = 'C9'").toString(), QStringLiteral("A"));
        QCOMPARE(count("select count(*) from TRecord where RecClientName = 'A'"), 1);

        click(e, "btnContNew");
        m_list->contacts()->setField("ContShowAsName", QStringLiteral("坏"));
        // The refused contact insert is reported with the database's reason and nothing is
        // inserted. The save button stays enabled, so correcting the name to 好 and saving again
        // stores it under C9.
        click(e, "btnContSave");
        QVERIFY2(msg.last().startsWith(QStringLiteral("保存失败！")) && msg.last().contains(QStringLiteral("refused by test")),
                 qPrintable(msg.last()));
        QCOMPARE(count("select count(*) from TContact"), 0);
        QVERIFY(enabled(e, "btnContSave"));
        m_list->contacts()->setField("ContShowAsName", QStringLiteral("好"));
        click(e, "btnContSave");
        QCOMPARE(count("select count(*) from TContact where ContShowAsName = '好' and ContClientCode = 'C9'"), 1);
        QVERIFY(!enabled(e, "btnContSave"));
        click(e, "btnCancel");
    }

    // With C01QP001 on, btnEdit warns about renaming and unlocks the name. Saving a new name
    // rewrites every TRecord row that used the old name (both A rows but not B0).
    void renameFollowsRecords()
    {
        Messages msg;
        SetConfigValue(QStringLiteral("C01QP001"), true);
        Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType) values ('客户', 'C9', 'A', '01')");
        Query("insert into TRecord (RecClientName) values ('A'), ('A'), ('B0')");
        m_list->firstPage();
        TfrmClientEdit *e = m_list->clientEditor();
        e->start(0);
        QVERIFY(e->data()->locate({{"ClientCode", "C9"}}));
        click(e, "btnEdit");
        QCOMPARE(msg.last(), TfrmClientEdit::renameWarning());
        QVERIFY(!qobject_cast<QLineEdit *>(e->editor("ClientName"))->isReadOnly());
        e->data()->setField("ClientName", QStringLiteral("华东钢材")); // no check on edit
        click(e, "btnSave");
        QCOMPARE(msg.last(), QStringLiteral("由于管理员启用了允许随时修改往来名称，且您已修改了当前的往来名称，系统即将更新相关资料。"));
        QCOMPARE(count("select count(*) from TRecord where RecClientName = '华东钢材'"), 2);
        // With the setting off again, the name field is read-only in edit mode.
        SetConfigValue(QStringLiteral("C01QP001"), false);
        click(e, "btnEdit");
        QVERIFY(qobject_cast<QLineEdit *>(e->editor("ClientName"))->isReadOnly());
    }

    // Two operators rename one client at once: the second rename is
    // refused with who did the first, and the records stay under the name
    // a client really has.
    void twoRenamesOfOneClient()
    {
        // Our editor holds the old name A while another connection commits its own rename to 华东钢铁.
        // That connection updates TClient and TRecord and logs a SysChange row keyed by ClientID
        // under operator 李四.
        Messages msg;
        SetConfigValue(QStringLiteral("C01QP001"), true);
        Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType) values ('客户', 'C9', 'A', '01')");
        Query("insert into TRecord (RecClientName) values ('A'), ('A')");
        const qint64 id = QueryValue("select ClientID from TClient where ClientCode = 'C9'").toLongLong();
        m_list->firstPage();
        TfrmClientEdit *e = m_list->clientEditor();
        e->start(0);
        QVERIFY(e->data()->locate({{"ClientCode", "C9"}}));
        click(e, "btnEdit");
        e->data()->setField("ClientName", QStringLiteral("华东钢材"));
        {
            // The other operator's rename, as his program saves it.
            qxtest::OtherOperator other(*m_db);
            QSqlDatabase db = other.db();
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("update TClient set ClientName = '华东钢铁' where ClientCode = 'C9'")));
            QVERIFY(q.exec(QStringLiteral("update TRecord set RecClientName = '华东钢铁' where RecClientName = 'A'")));
            QVERIFY(q.prepare(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                             "values ('TClient', ?, '修改', '李四', 'pc-lisi:1', ?)")));
            q.addBindValue(QString::number(id));
            // The timestamp is converted for the backend under test before binding.
            q.addBindValue(dialect::bindValue(qxtest::currentBackend(), QDateTime::currentDateTime()));
            QVERIFY(q.exec());
            QVERIFY(db.commit());
        }
        // Messages are cleared so the joined text holds only what the save says.
        msg.texts.clear();
        click(e, "btnSave");
        const QString said = msg.texts.join(QLatin1Char('|'));
        // The refused save names the other operator and states that nothing was saved. The stored
        // name and its two records stay as 李四 left them, and no record names a client that does
        // not exist.
        QVERIFY2(said.contains(QStringLiteral("已被李四于")) && said.contains(QStringLiteral("本次没有保存任何内容")), qPrintable(said));
        QCOMPARE(QueryValue("select ClientName from TClient where ClientCode = 'C9'").toString(), QStringLiteral("华东钢铁"));
        QCOMPARE(count("select count(*) from TRecord where RecClientName = '华东钢铁'"), 2);
        QCOMPARE(count("select count(*) from TRecord where RecClientName not in (select ClientName from TClient)"), 0);
        // 刷新 (the box's first answer) shows the name stored.
        QVERIFY(!e->isEditing());
        QCOMPARE(e->data()->field("ClientName").toString(), QStringLiteral("华东钢铁"));
    }

    // C2 is referenced by a TQuo row and cannot be deleted. C1 gets one contact through the
    // editor, and deleting C1 removes that contact with it.
    void deleteAndContacts()
    {
        Messages msg;
        Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType) values ('客户', 'C1', '甲', '01'), ('客户', 'C2', '乙', '01')");
        Query("insert into TQuo (BillClientCode) values ('C2')");
        m_list->firstPage();
        TfrmClientEdit *e = m_list->clientEditor();
        e->start(0);
        // In view mode a contact cannot be added. Only after btnEdit do the contact buttons
        // respond, refusing edit and delete while the client has no contacts.
        QVERIFY(!enabled(e, "btnContNew"));
        QVERIFY(e->data()->locate({{"ClientCode", "C1"}}));
        click(e, "btnEdit");
        click(e, "btnContEdit");
        QCOMPARE(msg.last(), QStringLiteral("当前没有联系人，不能进行编辑操作。"));
        click(e, "btnContDel");
        QCOMPARE(msg.last(), QStringLiteral("当前没有联系人，不能进行删除操作。"));
        click(e, "btnContNew");
        m_list->contacts()->setField("ContShowAsName", QStringLiteral("王经理"));
        click(e, "btnContSave");
        QCOMPARE(count("select count(*) from TContact where ContClientCode = 'C1'"), 1);
        // After a contact save, New Contact is disabled again.
        QVERIFY(!enabled(e, "btnContNew"));
        click(e, "btnCancel");
        QVERIFY(e->data()->locate({{"ClientCode", "C2"}}));
        QCOMPARE(m_list->contacts()->rowCount(), 0);
        click(e, "btnDel");
        QCOMPARE(msg.last(), QStringLiteral("该记录在报价单或合同中已经被引用，不允许删除。"));
        QVERIFY(e->data()->locate({{"ClientCode", "C1"}}));
        QCOMPARE(m_list->contacts()->rowCount(), 1);
        click(e, "btnDel");
        QCOMPARE(count("select count(*) from TClient where ClientCode = 'C1'"), 0);
        // Its contacts go with it: left behind, a new client given the code
        // would show a stranger's contacts.
        QCOMPARE(count("select count(*) from TContact where ContClientCode = 'C1'"), 0);
    }

    // Making a short name is refused outside edit mode. The list's mniN1 asks a warning box first,
    // then fills ClientAbbr from the pinyin initials, giving 上海电气 → SHDQ for clients only.
    // Supplier S1 stays empty.
    void shortNames()
    {
        Messages msg;
        Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType) values ('客户', 'C1', '上海电气', '01')");
        m_list->firstPage();
        TfrmClientEdit *e = m_list->clientEditor();
        e->start(0);
        e->makeShortName();
        QCOMPARE(msg.last(), QStringLiteral("非编辑状态下禁止生成首拼。"));
        m_list->gridMenu()->findChild<QAction *>("mniN1")->trigger();
        QCOMPARE(msg.texts.last(), QStringLiteral("该操作不可逆转，是否要继续进行？"));
        QCOMPARE(msg.titles.last(), QStringLiteral("提示"));
        QCOMPARE(msg.icons.last(), ui::BoxIcon::Warning);
        QCOMPARE(QueryValue("select ClientAbbr from TClient where ClientCode = 'C1'").toString(), QStringLiteral("SHDQ"));
        QVERIFY(QueryValue("select ClientAbbr from TClient where ClientCode = 'S1'").toString().isEmpty());
    }

    // The supplier list shows only S1. Its editor is named TfrmSupplierEdit, labels the grade 供应等级
    // and has no contacts grid, while the client list keeps 客户等级 and sees no supplier.
    void supplierList()
    {
        Messages msg;
        TfrmSupplier s;
        s.show();
        QCOMPARE(s.data()->rowCount(), 1);
        QCOMPARE(s.findChild<QLabel *>("lblHeading")->text(), QStringLiteral("【供应商明细】"));
        s.openEditor(1);
        TfrmClientEdit *e = s.clientEditor();
        QCOMPARE(e->objectName(), QStringLiteral("TfrmSupplierEdit"));
        QCOMPARE(e->windowTitle(), QStringLiteral("新建供应商资料"));
        QCOMPARE(e->findChild<QLabel *>("lblClientGrade")->text(), QStringLiteral("供应等级："));
        QVERIFY(!e->findChild<QWidget *>("dbgrdhTContact"));
        QCOMPARE(m_list->findChild<QLabel *>("lblClientGrade") ? 1 : 0, 0);
        QCOMPARE(m_list->clientEditor()->findChild<QLabel *>("lblClientGrade")->text(), QStringLiteral("客户等级："));
        QCOMPARE(m_list->data()->rowCount(), 0); // the supplier is not a client
    }

    // S1's legal person is 张三, so searching 张三 finds S1 by that field and C1 by its name. The last
    // row, C1, returns its code and phone as bill values.
    void partnerPicker()
    {
        Messages msg;
        Query("update TClient set ClientLegal = '张三' where ClientCode = 'S1'");
        Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType, ClientTel) values ('客户', 'C1', '张三商行', '01', '123')");
        TfrmChooseClientOrSupplier p;
        p.show();
        QCOMPARE(p.data()->rowCount(), 2);
        p.search(QStringLiteral("张三"));
        QCOMPARE(p.data()->rowCount(), 2);
        p.data()->last();
        QVERIFY(p.acceptCurrent());
        QCOMPARE(p.lastValues().value("BillClientCode").toString(), QStringLiteral("C1"));
        QCOMPARE(p.lastValues().value("QuoClientTel").toString(), QStringLiteral("123"));
        p.search(QStringLiteral("无此"));
        QVERIFY(!p.acceptCurrent());
        QCOMPARE(msg.last(), QStringLiteral("候选内容为空，请通过查询或新建往来单位后再试。"));
        p.search(QStringLiteral("华东"));
        p.data()->first();
        // Merging starts from the current partner: the merge window's search box gets S1's name.
        // It first searches among clients and finds nothing; after setKind(true) the same search
        // finds the supplier.
        p.mergeByCurrent();
        TfrmMergeClientOrSupplier *f = TfrmMergeClientOrSupplier::instance();
        QCOMPARE(f->findBox()->text(), QStringLiteral("华东钢材"));
        QCOMPARE(f->data()->rowCount(), 0); // searched among clients
        f->setKind(true);
        f->search();
        QCOMPARE(f->data()->rowCount(), 1);
        // The merge window is obtained through instance(), so the slot deletes it itself.
        delete f;
    }
};
QXTEST_REGISTER(PartnerTests, true);

// Checks the company data window and the account-set properties window, each saved by direct call
// or by 确定, against a fresh database.
class CompanyTests : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<qxtest::ScratchDb> m_db;
private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
    }
    void cleanup() { m_db.reset(); }

    void companyData()
    {
        Messages msg;
        // CoHTZ gets some bytes first, so deleting the picture has something to clear.
        Query("update DicComp set CoHTZ = ?", {QByteArray("seal")});
        TfrmCompany f;
        // The window lives on the stack, so delete-on-close is turned off to keep Qt from deleting
        // it as well.
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        // The apostrophe in the name must reach DicComp intact.
        f.data()->setField("CoCnName", QStringLiteral("O'Neil 贸易"));
        // deletePicture asks first. The first call is answered no, the second yes, and the save
        // then writes the new name with CoHTZ emptied.
        msg.answer = false;
        f.deletePicture("CoHTZ");
        QCOMPARE(msg.last(), QStringLiteral("删除图片可能影响引用该图片的报表，您确定要删除吗？"));
        msg.answer = true;
        f.deletePicture("CoHTZ");
        f.save();
        QCOMPARE(QueryValue("select CoCnName from DicComp").toString(), QStringLiteral("O'Neil 贸易"));
        QVERIFY(QueryValue("select CoHTZ from DicComp").toByteArray().isEmpty());
    }

    // A code length of 3 is below the minimum, so saving reports it and stores 5 instead. The
    // other settings in the same save are still stored. A later length of 7 saves without any
    // message.
    void accountProperties()
    {
        Messages msg;
        TfrmAccount f;
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        auto *len = qobject_cast<ui::NumberBox *>(f.control("G01QP004"));
        len->setValue(3);
        auto *check = qobject_cast<QCheckBox *>(f.control("C01QP002"));
        // The check box is set to the opposite of the stored value, so the save must really change
        // C01QP002.
        check->setChecked(!GetConfigValue("C01QP002"));
        qobject_cast<QLineEdit *>(f.control("S02Hl003"))->setText(QStringLiteral("加油！"));
        const bool want = check->isChecked();
        f.save();
        QCOMPARE(msg.last(), QStringLiteral("商品编号的长度不能低于5，系统将自动设置长度为5。"));
        QCOMPARE(GetConfigInt("G01QP004"), 5);
        QCOMPARE(GetConfigValue("C01QP002"), want);
        QCOMPARE(GetConfigText("S02Hl003"), QStringLiteral("加油！"));
        msg.clear();
        len->setValue(7);
        f.save();
        QVERIFY(msg.texts.isEmpty());
        QCOMPARE(GetConfigInt("G01QP004"), 7);
    }

    // The recalculation formulas are compiled when 确定 keeps them: a
    // fault is said with its setting and position, its page is shown and
    // nothing of the window is written.
    void accountFormulasAreCompiled_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said"); // empty: kept
        // The semicolon is the 28th character of the third row's text (14 for "sum(QuosPrice)", 4
        // for " as ", 9 for "QuosPrice"). "select" starts at character 2 in the fourth row.
        QTest::newRow("select list") << "Y01QP003" << "sum(QuosPrice * QuosNumber) as QuosPrice, sum(QuosInPrice) as QuosCost" << "";
        QTest::newRow("expression") << "Y02QP005" << "round(coalesce(QuosInPrice, 0) * 1.1, 2)" << "";
        QTest::newRow("second statement") << "Y01QP003" << "sum(QuosPrice) as QuosPrice; update DicOperator set OperatorPassWord = ''"
                                          << "汇算项目单价公式（Y01QP003）有误：第 28 个字符处不能使用分号";
        QTest::newRow("another table") << "Y02QP005" << "(select OperatorPassWord from DicOperator)"
                                       << "合同的汇算元件合计金额公式（Y02QP005）有误：第 2 个字符处不能使用“select”";
    }
    // The cheer text S02Hl003 is typed along with the formula. When a formula is rejected, neither
    // is written and both keep the values read before the window opened.
    void accountFormulasAreCompiled()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, said);
        Messages msg;
        const QString before = GetConfigText(code);
        const QString cheer = GetConfigText("S02Hl003");
        TfrmAccount f;
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        auto *cheerEdit = qobject_cast<QLineEdit *>(f.control("S02Hl003"));
        cheerEdit->clear();
        QTest::keyClicks(cheerEdit, QStringLiteral("go"));
        auto *edit = qobject_cast<QPlainTextEdit *>(f.control(code));
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, text);
        click(&f, "btnOK");
        if (said.isEmpty()) {
            QCOMPARE(GetConfigText(code), text);
            QCOMPARE(GetConfigText("S02Hl003"), QStringLiteral("go"));
            return;
        }
        QVERIFY2(msg.last().contains(said), qPrintable(msg.last()));
        QVERIFY(f.isVisible());
        // The tab holding the rejected formula's editor is the one shown.
        QVERIFY(f.findChild<QTabWidget *>()->currentWidget()->isAncestorOf(edit));
        const QRegularExpressionMatch at = QRegularExpression(QStringLiteral("第 (\\d+) 个字符处")).match(said);
        QVERIFY(at.hasMatch());
        // The message counts characters from 1 and the cursor counts from 0. "第 28 个字符处" places
        // the cursor at 27, just before the semicolon.
        QCOMPARE(edit->textCursor().position(), at.captured(1).toInt() - 1);
        QCOMPARE(GetConfigText(code), before);
        QCOMPARE(GetConfigText("S02Hl003"), cheer);
    }
};
QXTEST_REGISTER(CompanyTests, true);

#include "RecordsTests.moc"
