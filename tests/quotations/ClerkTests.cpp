// The quote and contract windows as a sales clerk works them on a laptop:
// mouse and keys on the real widgets, the real dialogs closed every way
// they can be, no freezes, nothing lost without a question.
#include "QuoteFixture.h"
#include "support/Fit.h"
#include "support/Modal.h"
#include "support/Mouse.h"

#include "contracts/PactFrm.h"
#include "core/DataSet.h"
#include "quotations/BillKind.h"
#include "quotations/Revisions.h"
#include "quotations/RevisionsFrm.h"
#include "reports/ReportRender.h"
#include "widgets/FieldBinding.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

using namespace qx;
using namespace qx::quotations;

namespace {

// Several buttons can share an object name, so a visible one is preferred. Otherwise the first
// match is returned even if hidden, or null, so the caller's checks can say which it was.
QAbstractButton *buttonOf(QWidget *root, const QString &name)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>(name))
        if (b->isVisible())
            return b;
    return root->findChild<QAbstractButton *>(name);
}

// A click with the mouse on a visible, enabled button.
void press(QWidget *root, const char *name)
{
    QAbstractButton *b = buttonOf(root, QLatin1String(name));
    QVERIFY2(b, name);
    QVERIFY2(b->isVisible(), name);
    QVERIFY2(b->isEnabled(), name);
    // The click lands at the button's centre through the mouse, so a covered or zero-sized button
    // does not get pressed the way a direct call would press it.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Returns null when no grid of that name exists.
ui::DataGrid *gridOf(QWidget *root, const char *name) { return root->findChild<ui::DataGrid *>(QLatin1String(name)); }

// The result is in viewport coordinates, which is what a mouse click on the grid's viewport needs.
QPoint cellCenter(ui::DataGrid *g, int row, const QString &field)
{
    return g->visualRect(g->model()->index(row, g->columnOf(field))).center();
}

void clickCell(ui::DataGrid *g, int row, const QString &field)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, row, field));
}

// A click on the number of a row (the grid's row header).
void clickRowNumber(ui::DataGrid *g, int row)
{
    QHeaderView *h = g->verticalHeader();
    // Halfway across the header and halfway down the row's section. For example, a section at 60
    // with height 30 is clicked at y = 75.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->width() / 2, h->sectionViewportPosition(row) + h->sectionSize(row) / 2));
}

// The ellipsis button at the right end of a cell.
void clickCellButton(ui::DataGrid *g, int row, const QString &field)
{
    const QRect r = g->visualRect(g->model()->index(row, g->columnOf(field)));
    // The click lands 6 pixels in from the cell's right edge, where the ellipsis button sits. A
    // cell ending at x = 300 is clicked at x = 294.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 6, r.center().y()));
}

void clickTab(QTabWidget *tabs, const QString &caption)
{
    // The caption must match exactly. If no tab matches, the test fails with the caption in the
    // message.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no tab %1").arg(caption)));
}

// The contact picker's button inside the 对方联系人 box.
QToolButton *contactButton(QWidget *root)
{
    // The button is found through the object name of its default action, not its own name.
    for (QToolButton *b : root->findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("btnQuoClientContact"))
            return b;
    return nullptr;
}

// Real boxes for the length of a test (the fixture records them otherwise).
struct RealBoxes {
    qtest::Scratch &s;
    explicit RealBoxes(qtest::Scratch &scratch) : s(scratch) { s.said.reset(); }
    ~RealBoxes() { s.said = std::make_unique<mdtest::Messages>(); }
};

QAbstractButton *boxButton(QWidget *box, const QString &text)
{
    // Buttons are matched by exact text. On no match the result is null and the caller clicks
    // nothing.
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class ClerkTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

    // Finds the named widget and, for a combo box, uses its line edit. The click gives it focus,
    // and selectAll makes the committed string replace the old text instead of being inserted at
    // the cursor.
    static void typeInto(QWidget *root, const char *name, const QString &text)
    {
        auto *w = root->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(w, name);
        QLineEdit *e = qobject_cast<QLineEdit *>(w);
        if (auto *c = qobject_cast<QComboBox *>(w))
            e = c->lineEdit();
        QVERIFY2(e, name);
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        QInputMethodEvent typing; // as an input method types Chinese
        typing.setCommitString(text);
        QApplication::sendEvent(e, &typing);
    }

private slots:
    // A fresh scratch state is started before each test function and data row, and stopped after
    // it.
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    // 选择往来联系人 closed each way a person closes it: the quote being
    // typed survives, and only 选择 (button, F4, double-click) fills it.
    void contactPickerClosedEveryWay_data()
    {
        // way picks the branch in the driver. chosen says whether the contact must be filled or
        // keep its old value.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("title bar") << "titlebar" << false;
        QTest::newRow("关闭") << "close" << false;
        QTest::newRow("选择") << "select" << true;
        QTest::newRow("F4") << "f4" << true;
        QTest::newRow("double-click") << "dclick" << true;
    }
    void contactPickerClosedEveryWay()
    {
        QFETCH(QString, way);
        QFETCH(bool, chosen);
        // The contact belongs to client C001. Its ContCorpTel is the number expected in
        // QuoClientTel, not the mobile one.
        InsertRow(QStringLiteral("TContact"), {{"ContClientCode", "C001"}, {"ContShowAsName", "王建国"}, {"ContMobileTel", "13812345678"},
                                               {"ContCorpTel", "021-5555 0102"}, {"ContCorpFax", "021-5555 0103"}});
        qtest::QuoteWindow win;
        press(&win.w, "btnNew");
        win.w.data()->setField(QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司"));
        win.w.data()->setField(QStringLiteral("BillClientCode"), QStringLiteral("C001"));
        // A contact is set beforehand so a picker closed without choosing can be told apart from
        // one that filled the field.
        win.w.data()->setField(QStringLiteral("QuoClientContact"), QStringLiteral("原联系人"));
        QToolButton *open = contactButton(&win.w);
        QVERIFY(open && open->isVisible() && open->isEnabled());
        // The driver acts on the dialog that opens. The last branch double-clicks the first
        // contact's name, and does nothing if the grid is missing, so the result check fails
        // instead.
        qxtest::ModalDriver driver([way](QWidget *d) {
            auto *grid = d->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTContact"));
            if (way == QLatin1String("esc"))
                qxtest::pressEscape(d);
            else if (way == QLatin1String("titlebar"))
                qxtest::closeByTitleBar(d);
            else if (way == QLatin1String("close"))
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
            else if (way == QLatin1String("select"))
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnSelect")), Qt::LeftButton);
            else if (way == QLatin1String("f4"))
                QTest::keyClick(d, Qt::Key_F4);
            else if (grid)
                qxtest::doubleClick(grid->viewport(), cellCenter(grid, 0, QStringLiteral("ContShowAsName")));
        });
        QTest::mouseClick(open, Qt::LeftButton);
        // The picker must have appeared within 3 seconds.
        QVERIFY(QTest::qWaitFor([&] { return driver.seen(); }, 3000));
        QCOMPARE(driver.name(), QStringLiteral("TfrmChooseClientForForm"));
        QVERIFY2(!driver.leftOpen(), "the dialog stayed open");
        // Closing the picker, however it is done, must not end the quote's edit.
        QVERIFY(win.w.isEditing());
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientContact")).toString(), chosen ? QStringLiteral("王建国") : QStringLiteral("原联系人"));
        if (chosen)
            QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientTel")).toString(), QStringLiteral("021-5555 0102"));
    }

    // Every dialog the quote window opens, closed each way a person closes
    // it: the dialog goes, the window carries on (a double free or a
    // dangling pointer here lost the clerk's quote).
    void quoteDialogsClosedEveryWay_data()
    {
        // Four dialogs times three ways give 12 rows, named like "定位, Esc", plus two picking rows
        // for 选择存货 only.
        QTest::addColumn<QString>("open");   // how the clerk opens it
        QTest::addColumn<QString>("dialog"); // its object name
        QTest::addColumn<QString>("way");
        const QList<std::pair<const char *, const char *>> dialogs = {
            {"定位", "TfrmFilterQuote"}, {"选择存货", "TfrmChooseGoodsByFrom"}, {"附加费率", "TfrmFjCalc"}, {"壳体资料", "TfrmKeTi"}};
        for (const auto &[open, dialog] : dialogs)
            for (const char *way : {"Esc", "title bar", "close button"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(open), QLatin1String(way))))
                    << QString::fromUtf8(open) << QString::fromLatin1(dialog) << QString::fromLatin1(way);
        for (const char *way : {"选择", "F4"})
            QTest::newRow(qPrintable(QStringLiteral("选择存货, %1").arg(QString::fromUtf8(way))))
                << QStringLiteral("选择存货") << QStringLiteral("TfrmChooseGoodsByFrom") << QString::fromUtf8(way);
    }
    void quoteDialogsClosedEveryWay()
    {
        QFETCH(QString, open);
        QFETCH(QString, dialog);
        QFETCH(QString, way);
        qtest::insertQuote(QStringLiteral("BJ-DLG"), {{QStringLiteral("G01"), 120, 1}});
        qtest::QuoteWindow win;
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        // Both picking ways wait up to 2 seconds for goods to load, pick row 0 and then press
        // Escape, since the selector stays open after a pick. The last branch uses btnCancel when
        // btnClose is missing or hidden.
        qxtest::ModalDriver driver([way](QWidget *d) {
            if (way == QLatin1String("Esc")) {
                qxtest::pressEscape(d);
            } else if (way == QLatin1String("title bar")) {
                qxtest::closeByTitleBar(d);
            } else if (way == QLatin1String("F4")) {
                auto *grid = d->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhChooseGoodsByFrom"));
                QVERIFY(QTest::qWaitFor([grid] { return grid->model()->rowCount() > 0; }, 2000));
                clickCell(grid, 0, QStringLiteral("GoodsName"));
                QTest::keyClick(d, Qt::Key_F4);
                qxtest::pressEscape(d); // the selector stays open for more picks
            } else if (way == QString::fromUtf8("选择")) {
                auto *grid = d->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhChooseGoodsByFrom"));
                QVERIFY(QTest::qWaitFor([grid] { return grid->model()->rowCount() > 0; }, 2000));
                clickCell(grid, 0, QStringLiteral("GoodsName"));
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnSelect")), Qt::LeftButton);
                qxtest::pressEscape(d);
            } else {
                QPushButton *close = d->findChild<QPushButton *>(QStringLiteral("btnClose"));
                if (!close || !close->isVisible())
                    close = d->findChild<QPushButton *>(QStringLiteral("btnCancel"));
                QVERIFY(close && close->isVisible());
                QTest::mouseClick(close, Qt::LeftButton);
            }
        });
        // 定位 is opened from btnFilter. 选择存货 needs edit mode and a new line, which is row 1 after
        // saved row 0, then that line's cell button. The other two are opened from their
        // navigation tool buttons.
        if (open == QStringLiteral("定位")) {
            press(&win.w, "btnFilter");
        } else if (open == QString::fromUtf8("选择存货")) {
            press(&win.w, "btnEdit");
            press(&win.w, "btnNewQuoItem");
            clickCellButton(win.w.linesGrid(), 1, QStringLiteral("BillGoodsCode"));
        } else {
            QToolButton *entry = win.w.findChild<QToolButton *>(open == QString::fromUtf8("附加费率") ? QStringLiteral("nviFjCalc") : QStringLiteral("nviKeTi"));
            QVERIFY(entry && entry->isVisible());
            QTest::mouseClick(entry, Qt::LeftButton);
        }
        QVERIFY(QTest::qWaitFor([&] { return driver.seen(); }, 3000));
        QCOMPARE(driver.name(), dialog);
        QVERIFY2(!driver.leftOpen(), "the dialog stayed open");
        // No modal widget may be left behind once the dialog is gone.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(win.w.isVisible());
        // Only the two picking ways must have filled row 1's goods code.
        if (way == QLatin1String("F4") || way == QString::fromUtf8("选择"))
            QCOMPARE(win.w.lines()->value(1, QStringLiteral("BillGoodsCode")).toString().isEmpty(), false);
    }

    // An item line with exactly one component, or 增行 in a new contract,
    // leaves the window at rest (no scroll bar shown and hidden for good).
    void windowsAtRest_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::newRow("quote, line with one component") << false;
        QTest::newRow("contract, 增行 in a new one") << true;
    }
    void windowsAtRest()
    {
        QFETCH(bool, contract);
        // Row 0 (G01) has exactly one component. Row 1 (G03) has two.
        const QList<qtest::Item> items = {{QStringLiteral("G01"), 120, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}},
                                          {QStringLiteral("G03"), 6, 10, {{QStringLiteral("G02"), 7.5, 12, 1}, {QStringLiteral("G04"), 0.2, 0.5, 8}}}};
        std::unique_ptr<TfrmQuote> w;
        if (contract) {
            // TfrmPact is held as a TfrmQuote, so both cases use the same accessors below.
            w = std::make_unique<contracts::TfrmPact>();
        } else {
            qtest::insertQuote(QStringLiteral("BJ-ONE"), items);
            w = std::make_unique<TfrmQuote>();
        }
        w->resize(1366, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (contract) {
            press(w.get(), "btnNew");
            w->data()->setField(QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司"));
            press(w.get(), "btnNewQuoItem");
        } else {
            // Moving to row 1 and back to row 0 makes row 0 the current line, so its single
            // component is loaded.
            clickCell(w->linesGrid(), 1, QStringLiteral("BillGoodsCode"));
            clickCell(w->linesGrid(), 0, QStringLiteral("BillGoodsCode"));
            QCOMPARE(w->components()->rowCount(), 1);
        }
        // At the laptop's size and squeezed to the window's minimum.
        for (const QSize size : {qxtest::workArea(), w->minimumSizeHint().expandedTo(w->minimumSize())}) {
            w->resize(size);
            QString busiest;
            // idlePasses watches for a second and returns the count of layout passes, naming the
            // busiest place in busiest. 200 or more means the layout keeps changing and does not
            // settle.
            const int passes = qxtest::idlePasses(1000, &busiest);
            QVERIFY2(passes < 200, qPrintable(QStringLiteral("%1×%2: %3 layout passes in a second, most in %4")
                                                  .arg(size.width()).arg(size.height()).arg(passes).arg(busiest)));
        }
    }

    // A click on a row's number makes it the current line; 删行 of a saved
    // line brings the item list into view, names the line and asks; only
    // that line goes.
    void deleteLineAsksAndTakesTheLineShown()
    {
        // The keys come back in line order, so keys.at(2) is the third line's key.
        const QList<qint64> keys = qtest::insertQuote(QStringLiteral("BJ-DEL"), {{QStringLiteral("G01"), 120, 1}, {QStringLiteral("G02"), 12, 2},
                                                                                 {QStringLiteral("G03"), 6, 3}});
        qtest::QuoteWindow win;
        press(&win.w, "btnEdit");
        QVERIFY(win.w.isEditing());
        // Row 2 is the third line, which the question below calls 第 3 行 (it counts from 1).
        clickRowNumber(win.w.linesGrid(), 2);
        QCOMPARE(win.w.lines()->currentRow(), 2);
        // The clerk looks at the item's parameters, then deletes.
        clickTab(win.w.linesTabs(), QStringLiteral("项目参数"));
        // The parameters tab hides the lines grid, so the delete must bring it back.
        QVERIFY(!win.w.linesGrid()->isVisible());
        // The recorder answers no, so the line must survive and the count stays 3.
        m_s.said->answer = false;
        press(&win.w, "btnDelQuoItem");
        QCOMPARE(m_s.last(), QStringLiteral("删除操作不可恢复，您确定要删除第 3 行“铜排 30×4”吗？"));
        QVERIFY(win.w.linesGrid()->isVisible());
        QCOMPARE(qtest::num(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-DEL'")), 3.0);
        m_s.said->answer = true;
        press(&win.w, "btnDelQuoItem");
        QCOMPARE(qtest::num(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-DEL'")), 2.0);
        // Only the current line's key is gone from TQuos.
        QCOMPARE(qtest::num(QStringLiteral("select count(*) from TQuos where QuosItemID = ?"), {keys.at(2)}), 0.0);
    }

    // 增行 then the goods selector from the new line's button: the first
    // goods picked (double-click) fill that line; a line left blank is not
    // saved.
    void blankLineTakesTheFirstPick()
    {
        qtest::insertQuote(QStringLiteral("BJ-ADD"), {{QStringLiteral("G01"), 120, 1}});
        qtest::QuoteWindow win;
        press(&win.w, "btnEdit");
        press(&win.w, "btnNewQuoItem");
        // One saved line plus the blank one.
        QCOMPARE(win.w.lines()->rowCount(), 2);
        qxtest::ModalDriver driver([](QWidget *d) {
            auto *grid = d->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhChooseGoodsByFrom"));
            QVERIFY(grid);
            QVERIFY(QTest::qWaitFor([grid] { return grid->model()->rowCount() > 0; }, 2000));
            // Every row is scanned, so the last row whose code is G03 is the one picked.
            int row = -1;
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->displayText(r, QStringLiteral("GoodsCode")) == QLatin1String("G03"))
                    row = r;
            QVERIFY(row >= 0);
            qxtest::doubleClick(grid->viewport(), cellCenter(grid, row, QStringLiteral("GoodsCode")));
            qxtest::pressEscape(d);
        });
        clickCellButton(win.w.linesGrid(), 1, QStringLiteral("BillGoodsCode"));
        QVERIFY(QTest::qWaitFor([&] { return driver.seen(); }, 3000));
        QVERIFY(!driver.leftOpen());
        // The pick filled the blank line rather than adding a row.
        QCOMPARE(win.w.lines()->rowCount(), 2);
        QCOMPARE(win.w.lines()->value(1, QStringLiteral("BillGoodsCode")).toString(), QStringLiteral("G03"));
        // A second blank line, never filled, is dropped by 保存.
        press(&win.w, "btnNewQuoItem");
        QCOMPARE(win.w.lines()->rowCount(), 3);
        press(&win.w, "btnSave");
        QVERIFY(!win.w.isEditing());
        // Two lines with ItemID 0 are saved, the first line and the picked one, and not the blank.
        QCOMPARE(qtest::num(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-ADD' and ItemID = 0")), 2.0);
        QCOMPARE(qtest::num(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-ADD' and BillGoodsCode is null")), 0.0);
    }

    // Closing a quote with unsaved edits asks "是否保存修改？": 保存 keeps
    // them, 不保存 drops them, 取消 (also Esc and the box's close button)
    // keeps the window open with what was typed.
    void closingAsksAboutUnsavedEdits_data()
    {
        // answer is matched against the text of the box's buttons, except esc and titlebar. stored
        // is the title expected in TQuo afterwards.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("保存") << "保存" << true << "新的主题";
        QTest::newRow("不保存") << "不保存" << true << "原主题";
        QTest::newRow("取消") << "取消" << false << "原主题";
        QTest::newRow("Esc") << "esc" << false << "原主题";
        QTest::newRow("title bar") << "titlebar" << false << "原主题";
    }
    void closingAsksAboutUnsavedEdits()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        qtest::insertQuote(QStringLiteral("BJ-CLOSE"), {{QStringLiteral("G01"), 120, 1}});
        // The stored title is set before the window opens, so 原主题 is what a dropped edit leaves.
        Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = 'BJ-CLOSE'"), {QStringLiteral("原主题")});
        qtest::QuoteWindow win;
        // One closeRequested signal is how the test tells that the window closed.
        QSignalSpy closing(&win.w, &ui::RecordWindow::closeRequested);
        press(&win.w, "btnEdit");
        typeInto(&win.w, "edtQuoTitle", QStringLiteral("新的主题"));
        // Created after typing, so the question is a real QMessageBox for the driver. The recorder
        // is restored when the scope ends.
        RealBoxes real(m_s);
        QString asked;
        qxtest::ModalDriver driver([&](QWidget *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d))
                asked = box->text();
            if (answer == QLatin1String("esc"))
                qxtest::pressEscape(d);
            else if (answer == QLatin1String("titlebar"))
                qxtest::closeByTitleBar(d);
            else if (QAbstractButton *b = boxButton(d, answer))
                QTest::mouseClick(b, Qt::LeftButton);
        });
        press(&win.w, "btnClose");
        // No wait is needed here: the question is asked while the click is handled, so the driver
        // has answered by the time press returns.
        QVERIFY(driver.seen());
        QVERIFY(!driver.leftOpen());
        QCOMPARE(asked, QStringLiteral("是否保存修改？"));
        QCOMPARE(closing.count() == 1, closed);
        // Editing goes on exactly when the window stays open.
        QCOMPARE(win.w.isEditing(), !closed);
        QCOMPARE(QueryValue(QStringLiteral("select QuoTitle from TQuo where QuoACode = 'BJ-CLOSE'")).toString(), stored);
        // A window kept open still holds the typed title, unsaved.
        if (!closed)
            QCOMPARE(win.w.data()->field(QStringLiteral("QuoTitle")).toString(), QStringLiteral("新的主题"));
    }

    // The wheel over a drop-down or date the clerk is not in scrolls the
    // form and leaves the value alone.
    void wheelLeavesBoxesAlone()
    {
        // A quote with no lines is enough; only the header boxes are used.
        qtest::insertQuote(QStringLiteral("BJ-WHEEL"), {});
        Query(QStringLiteral("insert into DicOther (OtherType, OtherName) values ('报价类别', '常规'), ('报价类别', '加急')"));
        qtest::QuoteWindow win;
        press(&win.w, "btnEdit");
        typeInto(&win.w, "edtQuoTitle", QStringLiteral("主题"));
        for (const char *name : {"edtQuoType", "edtQuoVDate"}) {
            auto *box = win.w.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(box, name);
            if (auto *combo = qobject_cast<QComboBox *>(box)) {
                // The items are added directly, so the combo has two values to move between
                // whatever it loaded.
                combo->addItems({QStringLiteral("常规"), QStringLiteral("加急")});
                combo->setCurrentIndex(0);
            }
            // The combo is compared by currentText and the date editor by its date property.
            const QVariant before = box->property(qobject_cast<QComboBox *>(box) ? "currentText" : "date");
            const QPoint at = box->rect().center();
            // A delta of -120 is one notch down, sent to a box that does not have focus.
            QWheelEvent e(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &e);
            QCOMPARE(box->property(qobject_cast<QComboBox *>(box) ? "currentText" : "date"), before);
            // The wheel must not move focus into the box either.
            QVERIFY(!box->hasFocus());
        }
    }

    // The party picked from the 对方单位 list brings its contact, as the
    // ⊕ picker does.
    void partnerListBringsContact()
    {
        qtest::QuoteWindow win;
        // The window is activated first, so the drop-down list can be opened and clicked with the
        // mouse.
        QVERIFY(qxtest::activate(&win.w));
        press(&win.w, "btnNew");
        auto *box = win.w.findChild<QComboBox *>(QStringLiteral("edtClientName"));
        QVERIFY(box);
        QVERIFY(qxtest::pickWithMouse(box, QStringLiteral("华东机电设备有限公司")));
        // Picking the party fills its code, contact and telephone.
        QCOMPARE(win.w.data()->field(QStringLiteral("BillClientCode")).toString(), QStringLiteral("C001"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientContact")).toString(), QStringLiteral("王经理"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientTel")).toString(), QStringLiteral("021-5555 0101"));
    }

    // A discount of 0 (a factor: the amount becomes 0) is asked about.
    void zeroDiscountIsAsked()
    {
        qtest::insertQuote(QStringLiteral("BJ-ZERO"), {{QStringLiteral("G01"), 120, 2}});
        qtest::QuoteWindow win;
        press(&win.w, "btnEdit");
        win.w.lines()->setValue(0, win.w.lines()->fieldIndex(QStringLiteral("QuosDiscount")), 0.0);
        m_s.said->answer = false;
        press(&win.w, "btnSave");
        // The question counts rows from 1.
        QCOMPARE(m_s.last(), QStringLiteral("第 1 行项目折扣为 0，金额将为 0（折扣 1 表示不打折）。确定要保存吗？"));
        QVERIFY(win.w.isEditing());
        // After a no, the stored discount stays at the 1 it was saved with.
        QCOMPARE(qtest::num(QStringLiteral("select QuosDiscount from TQuos where QuosACode = 'BJ-ZERO'")), 1.0);
        m_s.said->answer = true;
        press(&win.w, "btnSave");
        QVERIFY(!win.w.isEditing());
        QCOMPARE(qtest::num(QStringLiteral("select QuosDiscount from TQuos where QuosACode = 'BJ-ZERO'")), 0.0);
    }

    // The first save of a quote is the first change listed, and what it
    // keeps is no document at all.
    void firstSaveIsListed()
    {
        qtest::QuoteWindow win;
        press(&win.w, "btnNew");
        win.w.data()->setField(QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司"));
        win.w.data()->setField(QStringLiteral("QuoType"), QStringLiteral("常规"));
        press(&win.w, "btnNewQuoItem");
        win.w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G01"));
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 120.0);
        win.w.lines()->setField(QStringLiteral("QuosNumber"), 2.0);
        press(&win.w, "btnSave");
        QVERIFY(!win.w.isEditing());
        const QString code = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        // The first save must give exactly one revision, of kind 新建, whose stored state is empty.
        QList<RevisionInfo> revs = ListRevisions(code);
        QCOMPARE(revs.size(), 1);
        QCOMPARE(revs.first().kind, QStringLiteral("新建"));
        QVERIFY(RevisionState(code, 1).isEmpty());
        press(&win.w, "btnEdit");
        typeInto(&win.w, "edtQuoTitle", QStringLiteral("改过的主题"));
        press(&win.w, "btnSave");
        revs = ListRevisions(code);
        QCOMPARE(revs.size(), 2);
        // The second revision's state holds the quote's one line.
        QCOMPARE(RevisionState(code, 2).lines.rows.size(), 1);
    }

    // The delivered quote and contract print each line's name with its
    // specification and a discount other than 1.
    void documentPrintsSpecificationAndDiscount_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::newRow("quote") << false;
        QTest::newRow("contract") << true;
    }
    void documentPrintsSpecificationAndDiscount()
    {
        QFETCH(bool, contract);
        Query(QStringLiteral("update TGoods set GoodsSpec = 'XL-21 户外型' where GoodsCode = 'G01'"));
        const QString code = QStringLiteral("BJ-PRT");
        if (contract)
            qtest::insertPact(code, {{QStringLiteral("G01"), 120, 2}, {QStringLiteral("G02"), 12, 3}});
        else
            qtest::insertQuote(code, {{QStringLiteral("G01"), 120, 2}, {QStringLiteral("G02"), 12, 3}});
        // Only G01's lines get a discount of 0.95 and a name of their own. G02 keeps neither.
        Query(QStringLiteral("update TQuos set QuosDiscount = 0.95, QuosGoodsName = '户外配电箱' where BillGoodsCode = 'G01'"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("d.pdf"));
        WritePdf(PrepareDocumentReport(contract ? PactKind() : QuoteKind(), code, 1), file);
        QProcess p;
        // pdftotext must be on PATH. -layout keeps each row's columns on one line, and "-" writes
        // the text to standard output as UTF-8.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The name and specification may be separated by ASCII white space or an ideographic
        // space.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("户外配电箱[\\s　]+XL-21 户外型"))), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("0.95")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("断路器 63A")), qPrintable(text)); // no name of its own: the goods' name
    }

    // A splitter the clerk drags stays where he left it the next time he
    // opens the window; another operator keeps his own.
    void splittersKeptPerOperator()
    {
        qtest::insertQuote(QStringLiteral("BJ-SPL"), {{QStringLiteral("G01"), 120, 1}});
        QList<int> moved, first;
        {
            qtest::QuoteWindow win;
            QVERIFY(QTest::qWaitForWindowExposed(&win.w));
            auto *split = win.w.findChild<QSplitter *>(QStringLiteral("splLines"));
            QVERIFY(split);
            // QTRY_VERIFY waits until qxRemembered is set, so the sizes are read after any saved
            // layout has been applied.
            QTRY_VERIFY(split->property("qxRemembered").toBool());
            first = split->sizes();
            QSplitterHandle *h = split->handle(1);
            // A drag of 150 pixels left. The check below asks for a shrink of only more than 100,
            // leaving room for the splitter's limits.
            const QPoint from = h->rect().center(), to = from - QPoint(150, 0);
            QTest::mousePress(h, Qt::LeftButton, {}, from);
            QTest::mouseMove(h, to);
            QTest::mouseRelease(h, Qt::LeftButton, {}, to);
            moved = split->sizes();
            QVERIFY2(moved.first() < first.first() - 100, qPrintable(QStringLiteral("%1 → %2").arg(first.first()).arg(moved.first())));
        }
        {
            qtest::QuoteWindow again;
            auto *split = again.w.findChild<QSplitter *>(QStringLiteral("splLines"));
            QTRY_VERIFY(split->property("qxRemembered").toBool());
            QCOMPARE(split->sizes(), moved);
        }
        // Switching the operator code makes the next window read another operator's layout, which
        // must still be the first sizes.
        session().CurrentOperatorCode = QStringLiteral("0002");
        qtest::QuoteWindow other;
        auto *split = other.w.findChild<QSplitter *>(QStringLiteral("splLines"));
        QTRY_VERIFY(split->property("qxRemembered").toBool());
        QCOMPARE(split->sizes(), first);
    }

    // The windows fit a laptop's work area: every control inside, grids
    // showing their rows, no text cut, no command behind "»".
    void fitsTheLaptop_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::newRow("quote") << false;
        QTest::newRow("contract") << true;
    }
    void fitsTheLaptop()
    {
        QFETCH(bool, contract);
        qtest::insertQuote(QStringLiteral("BJ-FIT"), {{QStringLiteral("G01"), 120, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}});
        std::unique_ptr<TfrmQuote> w(contract ? new contracts::TfrmPact : new TfrmQuote);
        // A module tab of the maximised main window on the work area.
        w->resize(qxtest::workArea().width() - 8, qxtest::workArea().height() - 150);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The clerk had scrolled the header down to its last fields.
        auto *head = qobject_cast<QScrollArea *>(w->pages()->widget(0));
        QVERIFY(head);
        // The short wait lets the layout settle, so the scroll bar's maximum is real before it is
        // used.
        QTest::qWait(50);
        head->verticalScrollBar()->setValue(head->verticalScrollBar()->maximum());
        // A maximum of 0 would mean there was nothing to scroll, and the case under test would not
        // arise.
        QVERIFY(head->verticalScrollBar()->value() > 0);
        press(w.get(), "btnNew");
        QTest::qWait(50);
        // fitProblems returns one message per problem, and they are joined into the failure text.
        QStringList problems = qxtest::fitProblems(w.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(w->linesGrid()->rowsShown() >= 8);
        if (!contract)
            QVERIFY(gridOf(w.get(), "dbgrdhTQuoItems")->rowsShown() >= 5);
        // What starting a quote needs is in view without scrolling.
        for (const char *name : {"QuoACode", "ClientName", "QuoType", "QuoTitle"}) {
            QWidget *e = w->editor(QLatin1String(name));
            QVERIFY2(e && e->isVisible(), name);
            QVERIFY2(!e->visibleRegion().isEmpty(), name);
            // The visible region must cover the whole editor, so a field half cut off by the
            // scroll area fails.
            QVERIFY2(e->visibleRegion().boundingRect().size() == e->size(), name);
        }
    }
};

// Registers the class with the runner that main calls.
QXTEST_REGISTER(ClerkTests, true);

#include "ClerkTests.moc"
