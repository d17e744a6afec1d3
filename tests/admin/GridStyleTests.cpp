// The grid style editor: choosing a layout, editing and saving it in one
// transaction, the footer rule, the formula check, conflicts, the colour
// batches, the two-list dialogs, the administration view and the skins.
#include "AdminFixture.h"
#include "support/Fit.h"
#include "support/Mouse.h"

#include "admin/FormStyleFrm.h"
#include "admin/GridStyle.h"
#include "admin/GridStyleFrm.h"
#include "admin/SetGridFieldFrm.h"
#include "core/DataSet.h"
#include "shell/ModuleRegistry.h"
#include "shell/Skins.h"
#include "widgets/DataGrid.h"
#include "widgets/EditController.h"
#include "widgets/TipTicker.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>

using qx::admin::ColorBatch;
using qx::admin::FieldListsDialog;
using qx::admin::TfrmGridStyle;

namespace {

// The suffix the editor's title carries while a layout is being edited; tests check that the title
// ends with it.
const QString kEditingMark = QStringLiteral("[编辑中...]");
// The suffix expected right after the plain title once a save has hit an edit conflict.
const QString kProtectedMark = QStringLiteral("[数据被保护，请关闭本窗体并重新加载后再试！]");

// Layout 7 (the operator list) has ten columns, ShowID 1…10.
constexpr int kGrid = 7;

// Reads one stored value with positional parameters; tests use it to check what a save wrote.
QVariant stored(const char *sql, const QVariantList &params = {}) { return qx::QueryValue(QLatin1String(sql), params); }

QVariant gridValue(const char *field, int grid = kGrid)
{
    // The field name is spliced into the SQL text, so callers pass only constant column names.
    return qx::QueryValue(QStringLiteral("select %1 from DicGrid where GridID = ?").arg(QLatin1String(field)), {grid});
}

// Lists the layout's field names by ShowID and adds <gap> after any field whose ShowID is not the
// next of 1, 2, 3…. For ShowIDs 1, 2, 4 the result is a, b, c, <gap>, so comparing with a plain
// list also proves the numbering has no holes.
QStringList fieldsByPosition(int grid = kGrid)
{
    QStringList out;
    QSqlQuery q = qx::Query(QStringLiteral("select FieldName, ShowID from DicGrids where GridID = ? order by ShowID"), {grid});
    int expected = 1;
    while (q.next()) {
        out << q.value(0).toString();
        // expected advances on every row, so after one hole every later row is marked too: ShowIDs
        // 1, 3, 4 put <gap> after both 3 and 4.
        if (q.value(1).toInt() != expected++)
            out << QStringLiteral("<gap>");
    }
    return out;
}

// Finds a named child of any type and only warns when it is missing, returning null; callers that
// need it wrap the call in QVERIFY.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// setText does not emit textEdited, so it is emitted by hand, and anything listening for typed
// changes sees this one.
void typeInto(QWidget *w, const char *name, const QString &text)
{
    auto *e = child<QLineEdit>(w, name);
    QVERIFY2(e, name);
    e->setText(text);
    emit e->textEdited(text); // as typing does
}

// Moves the data set to the field's row, then writes one column of that row; a field that cannot
// be located fails the test before anything is written.
void setCell(qx::DataSet *d, const QString &field, const QString &column, const QVariant &value)
{
    QVERIFY(d->locate({{QStringLiteral("FieldName"), field}}));
    d->setValue(d->currentRow(), d->fieldIndex(column), value);
}

} // namespace

// init and cleanup call Base's start and stop, so each test gets its own scratch database with
// Admin logged in, and changes never reach the next test.
class GridStyleTests : public QObject, atest::Base {
    Q_OBJECT
private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    // In the browse state only 编辑 is usable, the edit-only menu items are hidden, and the grid
    // list holds exactly the grids whose ShowFlag is 1.
    void opensInBrowseStateWithTheEditableGrids()
    {
        TfrmGridStyle w;
        QCOMPARE(w.gridList()->rowCount(), atest::count(QStringLiteral("select count(*) from DicGrid where ShowFlag = 1")));
        QVERIFY(atest::enabled(&w, "btnEdit"));
        for (const char *b : {"btnSave", "btnField", "btnSum", "btnUnify", "chkSumList"})
            QVERIFY2(!atest::enabled(&w, b), b);
        QVERIFY(!child<QPushButton>(&w, "btnAdmin")->isVisibleTo(&w));
        for (const char *a : {"mniSaveWidth", "mniShowField", "mniSumField"})
            QVERIFY2(!child<QAction>(&w, a)->isVisible(), a);
        // The column list is laid out by layout 1.
        QCOMPARE(w.columnGrid()->columnCaption(QStringLiteral("FieldName")), QStringLiteral("字段名"));
        QCOMPARE(w.windowTitle(), QStringLiteral("网格风格"));
    }

    // 编辑 of a grid leaves the editor at rest at the laptop's size and at
    // its own minimum (a preview a few pixels tall flapped its scroll bars).
    void editingGridAtRest()
    {
        TfrmGridStyle w;
        w.resize(qxtest::workArea());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.chooseGrid(5));
        QTest::mouseClick(child<QPushButton>(&w, "btnEdit"), Qt::LeftButton);
        QVERIFY(w.isEditing());
        // The second size is the larger of the minimum size hint and the set minimum, the smallest
        // size the window accepts.
        for (const QSize size : {qxtest::workArea(), w.minimumSizeHint().expandedTo(w.minimumSize())}) {
            w.resize(size);
            QString busiest;
            // Counts layout passes while idling for 1000 ms at each size; fewer than 200 counts as
            // at rest, and the failure message names the size, the count and the busiest widget.
            const int passes = qxtest::idlePasses(1000, &busiest);
            QVERIFY2(passes < 200, qPrintable(QStringLiteral("%1×%2: %3 layout passes, most in %4")
                                                  .arg(size.width()).arg(size.height()).arg(passes).arg(busiest)));
        }
    }

    // Without a chosen grid every command that needs one says so.
    void commandsNeedAChosenGrid_data()
    {
        // One row per command; the number selects the branch of the switch in the test.
        QTest::addColumn<int>("command");
        QTest::newRow("编辑") << 0;
        QTest::newRow("保存") << 1;
        QTest::newRow("显隐") << 2;
        QTest::newRow("合计") << 3;
    }
    void commandsNeedAChosenGrid()
    {
        QFETCH(int, command);
        TfrmGridStyle w;
        // 编辑 is reached through its button, the other three through the command methods directly.
        switch (command) {
        case 0: atest::click(&w, "btnEdit"); break;
        case 1: w.cmdSave(); break;
        case 2: w.cmdFields(); break;
        default: w.cmdSums(); break;
        }
        // Expects exactly one box with an empty title, and the window must not enter editing.
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("请先选择目标表。")});
        QCOMPARE(msgs->titles, QStringList{QString()});
        QVERIFY(!w.isEditing());
    }

    void pickerFiltersAndReturnsTheChoice()
    {
        TfrmGridStyle w;
        qx::admin::TfrmChooseGridID *pick = w.chooser();
        // The search narrows the list that w.gridList() returns, so the editor and its chooser
        // share one list.
        pick->setSearchText(QStringLiteral("操作员"));
        QCOMPARE(w.gridList()->rowCount(), 1);
        QCOMPARE(child<qx::ui::DataGrid>(pick, "dbgrdhGridList")->displayText(0, QStringLiteral("ShowText")), QStringLiteral("操作员列表"));
        atest::click(pick, "btnOK");
        QCOMPARE(w.gridId(), kGrid);
        QCOMPARE(child<QLineEdit>(&w, "edtTableName")->text(), QStringLiteral("DicOperator"));
        QVERIFY(child<QLineEdit>(&w, "edtGridID")->text().contains(QStringLiteral("操作员列表")));
        // A grid the search hides can still be chosen.
        QVERIFY(w.chooseGrid(9));
        QCOMPARE(w.gridList()->rowCount(), atest::count(QStringLiteral("select count(*) from DicGrid where ShowFlag = 1")));
        QCOMPARE(pick->search()->text(), QString());
        QVERIFY(!w.chooseGrid(999));
    }

    // Choosing renumbers 1…n in the stored order (ties by field name) and
    // writes it back.
    void choosingRenumbersPositions_data()
    {
        // One position per column, applied in the delivered order that fieldsByPosition() returns
        // before the update.
        QTest::addColumn<QList<int>>("positions"); // for the ten columns in delivered order
        QTest::addColumn<QStringList>("order");
        // The delivered order. In the duplicates row the ties are broken by field name: at 1
        // OperatorDept comes before OperatorRole, at 2 OperatorCode comes before OperatorName.
        const QStringList delivered{"OperatorCode", "OperatorName", "OperatorRole", "OperatorDept", "OperatorTel",
                                    "OperatorMail", "OperatorIM", "OperatorMP", "OperatorEnabled", "OperatorRemark"};
        // Gaps of ten keep the relative order, and choosing closes them to 1…10.
        QTest::newRow("gaps") << QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100} << delivered;
        // Ties only between names every collation orders alike.
        QTest::newRow("duplicates") << QList<int>{2, 2, 1, 1, 3, 4, 5, 6, 7, 8}
                                    << QStringList{"OperatorDept", "OperatorRole", "OperatorCode", "OperatorName", "OperatorTel",
                                                   "OperatorMail", "OperatorIM", "OperatorMP", "OperatorEnabled", "OperatorRemark"};
        // -5 and 0 sort before 1, so OperatorName comes first and OperatorCode second. The tail
        // 9…4 is reversed, putting OperatorRemark (4) fifth and OperatorTel (9) last.
        QTest::newRow("zero and negative") << QList<int>{0, -5, 1, 2, 9, 8, 7, 6, 5, 4}
                                           << QStringList{"OperatorName", "OperatorCode", "OperatorRole", "OperatorDept", "OperatorRemark",
                                                          "OperatorEnabled", "OperatorMP", "OperatorIM", "OperatorMail", "OperatorTel"};
    }
    void choosingRenumbersPositions()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QStringList, order);
        // Read before any position is overwritten, so positions.at(i) goes to the i-th delivered
        // field.
        const QStringList delivered = fieldsByPosition();
        for (int i = 0; i < delivered.size(); ++i)
            qx::Query(QStringLiteral("update DicGrids set ShowID = ? where GridID = ? and FieldName = ?"), {positions.at(i), kGrid, delivered.at(i)});
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        // Choosing alone must write the renumbered ShowIDs back, because fieldsByPosition reads
        // the table, not the window.
        QCOMPARE(fieldsByPosition(), order);
        // The window's column list starts with the same field.
        QCOMPARE(w.columnList()->value(0, QStringLiteral("FieldName")).toString(), order.first());
        QVERIFY(!w.isEditing());
    }

    void chosenLayoutIsShownAndPreviewed()
    {
        // EhSumList 0 still counts as a shown footer, since the box is checked for any value of 0
        // or above. The colour is stored in lower case and shown upper-cased.
        qx::Query(QStringLiteral("update DicGrid set EhSumList = 0, EhFootText = ?, EhSumListCol = ? where GridID = ?"),
                  {QStringLiteral("合计"), QStringLiteral("#ffcc00"), kGrid});
        qx::Query(QStringLiteral("update DicGrids set Show = 0 where GridID = ? and FieldName = 'OperatorIM'"), {kGrid});
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        QVERIFY(child<QCheckBox>(&w, "chkSumList")->isChecked());
        QCOMPARE(child<QLineEdit>(&w, "edtSumListCol")->text(), QStringLiteral("#FFCC00"));
        QCOMPARE(child<QLineEdit>(&w, "edtEhFootText")->text(), QStringLiteral("合计"));
        QVERIFY(child<QCheckBox>(&w, "chkRowSelect")->isChecked());
        QVERIFY(!child<QCheckBox>(&w, "chkFlatFlag")->isChecked());
        // Hidden columns are built too, invisible; the rows are the table's.
        qx::ui::DataGrid *p = w.previewGrid();
        QCOMPARE(p->columns().size(), 10);
        // OperatorIM is stored with Show 0, so its preview column exists but is invisible, and all
        // ten columns are counted.
        QVERIFY(!p->column(QStringLiteral("OperatorIM"))->visible);
        QCOMPARE(p->footerText(QStringLiteral("OperatorCode")), QStringLiteral("合计"));
        // Row 0 of the preview comes from DicOperator itself, whose first row the test expects to
        // be Admin.
        QCOMPARE(p->displayText(0, QStringLiteral("OperatorName")), QStringLiteral("Admin"));
        QVERIFY(!w.options()->isEmpty());
    }

    void editAndSaveWritesOptionsAndColumns()
    {
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        QVERIFY(w.isEditing());
        QVERIFY(w.windowTitle().endsWith(kEditingMark));
        QVERIFY(w.columnGrid()->isEditable());
        for (const char *a : {"mniSaveWidth", "mniShowField", "mniSumField"})
            QVERIFY2(child<QAction>(&w, a)->isVisible(), a);
        for (const char *b : {"btnSave", "btnField", "btnSum", "btnUnify"})
            QVERIFY2(atest::enabled(&w, b), b);
        // Changes two check boxes, two typed options and one column caption, then saves; each must
        // reach its stored column.
        child<QCheckBox>(&w, "chkFlatFlag")->setChecked(true);
        child<QCheckBox>(&w, "chkRowSelect")->setChecked(false);
        typeInto(&w, "edtEhFootText", QStringLiteral("共计"));
        typeInto(&w, "edtFrozenCols", QStringLiteral("2"));
        setCell(w.columnList(), QStringLiteral("OperatorTel"), QStringLiteral("Caption"), QStringLiteral("办公电话"));
        atest::click(&w, "btnSave");
        // An empty message list means the save raised no box.
        QCOMPARE(msgs->texts, QStringList{});
        QVERIFY(!w.isEditing());
        QVERIFY(!w.columnGrid()->isEditable());
        QCOMPARE(w.windowTitle(), QStringLiteral("网格风格"));
        QCOMPARE(gridValue("FlatFlag").toInt(), 1);
        QCOMPARE(gridValue("RowSelect").toInt(), 0);
        QCOMPARE(gridValue("EhFootText").toString(), QStringLiteral("共计"));
        QCOMPARE(gridValue("FrozenCols").toInt(), 2);
        // The literal 7 in the SQL is kGrid.
        QCOMPARE(stored("select Caption from DicGrids where GridID = 7 and FieldName = 'OperatorTel'").toString(), QStringLiteral("办公电话"));
        // The preview follows the saved layout.
        QCOMPARE(w.previewGrid()->columnCaption(QStringLiteral("OperatorTel")), QStringLiteral("办公电话"));
        // The preview is rebuilt from the saved options, flat flag included.
        QVERIFY(w.previewGrid()->options().flat);
    }

    // The option row and the columns are written together or not at all.
    void saveIsOneTransaction()
    {
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        child<QCheckBox>(&w, "chkFlatFlag")->setChecked(true);
        setCell(w.columnList(), QStringLiteral("OperatorTel"), QStringLiteral("Caption"), QStringLiteral("办公电话"));
        // Makes the scratch database refuse the update of the OperatorTel row of DicGrids, so the
        // column part of the save fails.
        mdtest::refuse(QStringLiteral("DicGrids"), QStringLiteral("update"), QStringLiteral("FieldName"), QStringLiteral("OperatorTel"));
        atest::click(&w, "btnSave");
        // Lifted straight after the click, so the second save at the end of the test can go
        // through.
        mdtest::allow(QStringLiteral("DicGrids"), QStringLiteral("update"));
        QCOMPARE(msgs->texts.size(), 1);
        QVERIFY(msgs->last().contains(QStringLiteral("refused by test")));
        // FlatFlag belongs to the option row, not the refused row, yet it is still 0: the whole
        // save was undone.
        QCOMPARE(gridValue("FlatFlag").toInt(), 0);
        // The delivered caption of OperatorTel is expected to be unchanged.
        QCOMPARE(stored("select Caption from DicGrids where GridID = 7 and FieldName = 'OperatorTel'").toString(), QStringLiteral("电话"));
        // Nothing typed is lost: still editing, the same values, and a
        // second save goes through.
        QVERIFY(w.isEditing());
        QVERIFY(child<QCheckBox>(&w, "chkFlatFlag")->isChecked());
        atest::click(&w, "btnSave");
        QCOMPARE(gridValue("FlatFlag").toInt(), 1);
        QCOMPARE(stored("select Caption from DicGrids where GridID = 7 and FieldName = 'OperatorTel'").toString(), QStringLiteral("办公电话"));
    }

    // EhSumList as stored from the footer box and the typed column.
    void footerRule_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("footerOn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // With the footer on, a negative column number is stored as 1, 0 and positive numbers as
        // typed, and an empty box as 1. With the footer off, -1 is stored whatever was typed.
        QTest::newRow("on with -1") << -1 << true << "-1" << 1;
        QTest::newRow("on with -5") << -1 << true << "-5" << 1;
        QTest::newRow("on with 0") << -1 << true << "0" << 0;
        QTest::newRow("on with 3") << -1 << true << "3" << 3;
        QTest::newRow("on with nothing") << -1 << true << "" << 1;
        QTest::newRow("off") << 2 << false << "2" << -1;
    }
    void footerRule()
    {
        QFETCH(int, before);
        QFETCH(bool, footerOn);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        qx::Query(QStringLiteral("update DicGrid set EhSumList = ? where GridID = ?"), {before, kGrid});
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        // The box reflects the stored value: checked for 0 and above, so the rows that start at -1
        // begin unchecked.
        QCOMPARE(child<QCheckBox>(&w, "chkSumList")->isChecked(), before >= 0);
        atest::click(&w, "btnEdit");
        child<QCheckBox>(&w, "chkSumList")->setChecked(footerOn);
        typeInto(&w, "edtEhSumList", typed);
        atest::click(&w, "btnSave");
        QCOMPARE(msgs->texts, QStringList{});
        QCOMPARE(gridValue("EhSumList").toInt(), stored);
        // After the save the box shows the stored value; for example, a typed -5 reads 1.
        QCOMPARE(child<QLineEdit>(&w, "edtEhSumList")->text(), QString::number(stored));
    }

    // Typed values that cannot be stored are refused with a message, and
    // nothing typed is lost.
    void badOptionsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Each row types one value the save must refuse, and gives the exact message expected.
        QTest::newRow("column number") << QByteArray("edtEhSumList") << "二" << "合计文本列号必须是整数。";
        QTest::newRow("frozen negative") << QByteArray("edtFrozenCols") << "-1" << "冻结列号必须是零或正整数。";
        QTest::newRow("colour") << QByteArray("edtSumListCol") << "#12345"
                                << "合计行的颜色代码“#12345”无效，应为“#”加六位十六进制数字，例如 #FFCC00。";
    }
    void badOptionsAreRefused()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        // A fingerprint of the stored layout, compared after the refused save to show that nothing
        // was written.
        const QString before = qx::admin::LayoutFingerprint(kGrid);
        atest::click(&w, "btnEdit");
        typeInto(&w, box.constData(), typed);
        atest::click(&w, "btnSave");
        QCOMPARE(msgs->texts, QStringList{message});
        QVERIFY(w.isEditing());
        // The refused text stays in its box.
        QCOMPARE(child<QLineEdit>(&w, box.constData())->text(), typed);
        QCOMPARE(qx::admin::LayoutFingerprint(kGrid), before);
    }

    // The formula of a layout the quote window runs is an assignment list
    // of its table's columns; a bad one is refused with the reason.
    void formulaIsChecked_data()
    {
        // Layout 16 carries a formula. An empty reason means the formula must be stored as typed;
        // otherwise the single message must contain the reason.
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason"); // empty: stored
        QTest::newRow("good") << "QuosMoney = COALESCE(QuosPrice,0) * 2" << "";
        // An empty formula is accepted and stored as empty.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no expression") << "QuosMoney =" << "后面缺少表达式";
        QTest::newRow("unknown target") << "QuosNoSuch = 1" << "中没有字段“QuosNoSuch”";
        QTest::newRow("unknown column in expression") << "QuosMoney = QuosNoSuch * 2" << "表格16的计算公式";
        QTest::newRow("second statement") << "QuosMoney = 1; delete from TQuo" << "分号";
        QTest::newRow("not an assignment") << "sum(QuosMoney)" << "字段=表达式";
        // Compiled, never run: what once walked past the keyword guard.
        QTest::newRow("E'' string") << "QuosMemo = E'\\'', QuosMemo = 1; update DicAuthoritys set AuthorityCode = 'x'; commit; --"
                                    << "第 12 个字符处";
        // A prefixed name reaches outside the layout's own columns and is refused with that
        // reason.
        QTest::newRow("another table") << "QuosMemo = o.OperatorName || o.OperatorPassWord from DicOperator o" << "带前缀的名称";
        QTest::newRow("server function") << "QuosMoney = QuosPrice + pg_sleep(5)" << "不能使用函数“pg_sleep”";
    }
    void formulaIsChecked()
    {
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        // The stored formula and the DicAuthoritys row count are taken first, so the test can show
        // that a refused formula changed neither.
        const QString before = gridValue("Formula", 16).toString();
        const QVariant rights = stored("select count(*) from DicAuthoritys");
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(16));
        atest::click(&w, "btnEdit");
        auto *memo = child<QPlainTextEdit>(&w, "mmoFormula");
        memo->setPlainText(formula);
        atest::click(&w, "btnSave");
        if (reason.isEmpty()) {
            QCOMPARE(msgs->texts, QStringList{});
            QCOMPARE(gridValue("Formula", 16).toString(), formula);
            return;
        }
        QCOMPARE(msgs->texts.size(), 1);
        // The message is printed when it lacks the expected reason.
        QVERIFY2(msgs->last().contains(reason), qPrintable(msgs->last()));
        QVERIFY(msgs->last().contains(QStringLiteral("计算公式有误")));
        QVERIFY(w.isEditing());
        QCOMPARE(memo->toPlainText(), formula);
        // The cursor waits where the message says the fault is.
        const QRegularExpressionMatch at = QRegularExpression(QStringLiteral("第 (\\d+) 个字符处")).match(msgs->last());
        if (at.hasMatch())
            QCOMPARE(memo->textCursor().position(), at.captured(1).toInt() - 1);
        QCOMPARE(gridValue("Formula", 16).toString(), before);
        // The unchanged count shows that no statement carried inside the formula touched
        // DicAuthoritys.
        QCOMPARE(stored("select count(*) from DicAuthoritys"), rights);
    }

    // Someone else changed the layout meanwhile: the save stops, nothing is
    // written, and the window says the data is protected.
    void conflictStopsTheSave()
    {
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        child<QCheckBox>(&w, "chkFlatFlag")->setChecked(true);
        // Changes a column behind the window's back after 编辑, so the save meets a stored layout
        // that differs from the one it loaded.
        qx::Query(QStringLiteral("update DicGrids set Caption = ? where GridID = 7 and FieldName = 'OperatorTel'"), {QStringLiteral("别人改的")});
        atest::click(&w, "btnSave");
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("编辑冲突，保存操作被终止！")});
        QCOMPARE(msgs->titles, QStringList{QStringLiteral("警告")});
        QCOMPARE(msgs->icons.value(0), qx::ui::BoxIcon::Warning);
        // The protected mark follows the plain title in place of the editing mark.
        QCOMPARE(w.windowTitle(), QStringLiteral("网格风格") + kProtectedMark);
        // The window stays in editing, so nothing typed is lost.
        QVERIFY(w.isEditing());
        QCOMPARE(gridValue("FlatFlag").toInt(), 0);
        QCOMPARE(stored("select Caption from DicGrids where GridID = 7 and FieldName = 'OperatorTel'").toString(), QStringLiteral("别人改的"));
    }

    // Leaving unsaved changes asks first; "取消" keeps them.
    void choosingAnotherGridAsksBeforeDroppingEdits()
    {
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        // Switching with no changes asks nothing and leaves editing, so 编辑 is pressed again for
        // grid 8.
        QVERIFY(w.chooseGrid(8)); // nothing changed: no question
        QCOMPARE(msgs->texts, QStringList{});
        atest::click(&w, "btnEdit");
        typeInto(&w, "edtEhFootText", QStringLiteral("小计"));
        // The next question is answered no: the switch returns false, grid 8 stays chosen, and its
        // typed text remains.
        msgs->answer = false;
        QVERIFY(!w.chooseGrid(kGrid));
        QCOMPARE(msgs->texts.size(), 1);
        QCOMPARE(w.gridId(), 8);
        QVERIFY(w.isEditing());
        QCOMPARE(child<QLineEdit>(&w, "edtEhFootText")->text(), QStringLiteral("小计"));
        // Answered yes, the switch goes through and the typed footer text is dropped unsaved, so
        // grid 8's stored EhFootText still reads as empty.
        msgs->answer = true;
        QVERIFY(w.chooseGrid(kGrid));
        QVERIFY(!w.isEditing());
        QCOMPARE(gridValue("EhFootText", 8).toString(), QString());
    }

    void saveColumnWidthsTakesThePreviewWidths()
    {
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        qx::ui::DataGrid *p = w.previewGrid();
        // Widens OperatorName in the preview to 175 pixels; mniSaveWidth copies the preview widths
        // into the column list, and 保存 writes them.
        p->setColumnWidth(p->columnOf(QStringLiteral("OperatorName")), 175);
        child<QAction>(&w, "mniSaveWidth")->trigger();
        atest::click(&w, "btnSave");
        QCOMPARE(msgs->texts, QStringList{});
        // Layout 7's titles are buttons: their 10 extra pixels are not stored.
        QCOMPARE(stored("select Width from DicGrids where GridID = 7 and FieldName = 'OperatorName'").toInt(), 165);
        QCOMPARE(stored("select Width from DicGrids where GridID = 7 and FieldName = 'OperatorCode'").toInt(), 80);
    }

    void unifyGivesEveryListedGridTheFooterColour()
    {
        // Grid 8 is taken off the list, so the batch must skip it and its colour stays empty.
        qx::Query(QStringLiteral("update DicGrid set ShowFlag = 0 where GridID = 8"));
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        // Typed in lower case; the count below expects it stored as #00AA00.
        child<QLineEdit>(&w, "edtSumListCol")->setText(QStringLiteral("#00aa00"));
        atest::click(&w, "btnUnify");
        atest::click(&w, "btnSave");
        QCOMPARE(msgs->texts, QStringList{});
        // Compares counts: every grid with ShowFlag 1 must carry the colour.
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicGrid where ShowFlag = 1 and EhSumListCol = '#00AA00'")),
                 atest::count(QStringLiteral("select count(*) from DicGrid where ShowFlag = 1")));
        QCOMPARE(gridValue("EhSumListCol", 8).toString(), QString());
    }

    void colourBatches_data()
    {
        // Each row gives the batch and the expected colours of ClientCode, ClientName and
        // ClientTel in layout 9.
        QTest::addColumn<int>("batch");
        QTest::addColumn<QString>("readOnly"); // colour of a read-only column of layout 9 afterwards
        QTest::addColumn<QString>("writable"); // of a writable one
        QTest::addColumn<QString>("marked");   // of the column that held colour 1
        // ReadOnlyColor1 paints read-only columns with colour 1 and leaves writable ones alone:
        // ClientCode and ClientTel become #AABBCC, while ClientName keeps #CCCCCC.
        QTest::newRow("read-only") << int(ColorBatch::ReadOnlyColor1) << "#AABBCC" << "#CCCCCC" << "#AABBCC";
        QTest::newRow("writable") << int(ColorBatch::WritableColor1) << "" << "#AABBCC" << "#AABBCC";
        // Replace matches ClientTel's #aabbcc against colour 1 typed as #AaBbCc, and stores colour
        // 2, typed without #, as #222222.
        QTest::newRow("replace") << int(ColorBatch::ReplaceColor1) << "" << "#CCCCCC" << "#222222";
        QTest::newRow("clear colour 1") << int(ColorBatch::ClearColor1) << "" << "#CCCCCC" << "";
        QTest::newRow("clear all") << int(ColorBatch::ClearAll) << "" << "" << "";
    }
    void colourBatches()
    {
        QFETCH(int, batch);
        QFETCH(QString, readOnly);
        QFETCH(QString, writable);
        QFETCH(QString, marked);
        // Layout 9: ClientCode read-only without colour, ClientName
        // writable grey, ClientTel writable holding colour 1 (lower case).
        qx::Query(QStringLiteral("update DicGrids set Color = '' where GridID = 9"));
        qx::Query(QStringLiteral("update DicGrids set ReadOnly = 1 where GridID = 9 and FieldName = 'ClientCode'"));
        qx::Query(QStringLiteral("update DicGrids set ReadOnly = 0, Color = '#CCCCCC' where GridID = 9 and FieldName = 'ClientName'"));
        qx::Query(QStringLiteral("update DicGrids set ReadOnly = 1, Color = '#aabbcc' where GridID = 9 and FieldName = 'ClientTel'"));
        // For ReadOnlyColor1, ClientTel starts uncoloured, so its expected #AABBCC can only come
        // from the batch.
        if (batch == int(ColorBatch::ReadOnlyColor1))
            qx::Query(QStringLiteral("update DicGrids set Color = '' where GridID = 9 and FieldName = 'ClientTel'"));
        // For WritableColor1, ClientTel becomes writable, so it is painted along with ClientName.
        if (batch == int(ColorBatch::WritableColor1))
            qx::Query(QStringLiteral("update DicGrids set ReadOnly = 0 where GridID = 9 and FieldName = 'ClientTel'"));
        TfrmGridStyle w;
        // The batch changes layout 9 although grid 7 is the one chosen.
        QVERIFY(w.chooseGrid(kGrid));
        child<QLineEdit>(&w, "edtColor1")->setText(QStringLiteral("#AaBbCc"));
        child<QLineEdit>(&w, "edtColor2")->setText(QStringLiteral("222222"));
        w.runColorBatch(ColorBatch(batch));
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("批处理完成！")});
        auto colour = [](const char *field) {
            return qx::QueryValue(QStringLiteral("select Color from DicGrids where GridID = 9 and FieldName = ?"), {QLatin1String(field)}).toString();
        };
        QCOMPARE(colour("ClientCode"), readOnly);
        QCOMPARE(colour("ClientName"), writable);
        QCOMPARE(colour("ClientTel"), marked);
    }

    // After restoring, quote-header grids are pink where read-only and green
    // where writable; every other grid has no column colours.
    void restoreDefaultColours()
    {
        // Gives every column of every layout a stray colour, so any column the restore misses
        // shows up in the counts.
        qx::Query(QStringLiteral("update DicGrids set Color = '#123456'"));
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        child<QAction>(&w, "mniRestoreColors")->trigger();
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("批处理完成！")});
        const QString quoteGrids = QStringLiteral(" GridID in (select GridID from DicGrid where TableName = 'TQuo')");
        // Without any quote-grid columns the zero counts below would pass trivially, so at least
        // one is required.
        QVERIFY(atest::count(QStringLiteral("select count(*) from DicGrids where") + quoteGrids) > 0);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicGrids where ReadOnly = 1 and Color <> '#FEF1ED' and") + quoteGrids), 0);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicGrids where ReadOnly = 0 and Color <> '#E1FFD7' and") + quoteGrids), 0);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicGrids where Color <> '' and not") + quoteGrids), 0);
        // The column list shows the new colours at once.
        QCOMPARE(w.columnList()->value(0, QStringLiteral("Color")).toString(), QString());
    }

    void colourBatchNeedsValidColours_data()
    {
        QTest::addColumn<int>("batch");
        QTest::addColumn<QString>("color1");
        QTest::addColumn<QString>("color2");
        QTest::addColumn<QString>("message");
        // Colour 1 with non-hex digits and an empty colour 2 are each refused with a message
        // naming which colour is wrong.
        QTest::newRow("colour 1") << int(ColorBatch::ReadOnlyColor1) << "#GG0000" << "#222222"
                                  << "一号颜色的颜色代码无效，应为“#”加六位十六进制数字，例如 #FEF1ED。";
        QTest::newRow("colour 2") << int(ColorBatch::ReplaceColor1) << "#111111" << ""
                                  << "二号颜色的颜色代码无效，应为“#”加六位十六进制数字，例如 #E1FFD7。";
    }
    void colourBatchNeedsValidColours()
    {
        QFETCH(int, batch);
        QFETCH(QString, color1);
        QFETCH(QString, color2);
        QFETCH(QString, message);
        // Layout 9, the one the batches change, must keep the same fingerprint.
        const QString before = qx::admin::LayoutFingerprint(9);
        TfrmGridStyle w;
        // No grid is chosen here, and the colour message is still the only box expected.
        child<QLineEdit>(&w, "edtColor1")->setText(color1);
        child<QLineEdit>(&w, "edtColor2")->setText(color2);
        w.runColorBatch(ColorBatch(batch));
        QCOMPARE(msgs->texts, QStringList{message});
        QCOMPARE(qx::admin::LayoutFingerprint(9), before);
    }

    void visibleColumnsDialogMovesAndOrders()
    {
        // Every move in this dialog is written to DicGrids at once, with no separate save.
        qx::admin::TfrmSetGridField d(kGrid);
        QCOMPARE(d.windowTitle(), QStringLiteral("设置字段显隐性"));
        QCOMPARE(d.offList()->rowCount(), 0);
        QCOMPARE(d.onList()->rowCount(), 10);
        // Shown → hidden, written at once.
        QVERIFY(d.onList()->locate({{QStringLiteral("FieldName"), QStringLiteral("OperatorIM")}}));
        atest::click(&d, "btnRemove");
        QCOMPARE(stored("select Show from DicGrids where GridID = 7 and FieldName = 'OperatorIM'").toInt(), 0);
        QCOMPARE(d.offList()->rowCount(), 1);
        QCOMPARE(d.onList()->rowCount(), 9);
        QVERIFY(d.changed());
        // A double click moves it back.
        emit d.offGrid()->doubleClicked(d.offGrid()->model()->index(0, 0));
        QCOMPARE(stored("select Show from DicGrids where GridID = 7 and FieldName = 'OperatorIM'").toInt(), 1);
        // All at once, both ways.
        atest::click(&d, "btnRemoveAll");
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicGrids where GridID = 7 and Show = 1")), 0);
        atest::click(&d, "btnAddAll");
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicGrids where GridID = 7 and Show = 0")), 0);
        // Up and down swap positions with the neighbour.
        QVERIFY(d.onList()->locate({{QStringLiteral("FieldName"), QStringLiteral("OperatorName")}}));
        // OperatorName is second, so up swaps it with OperatorCode, and the current row follows
        // the moved field.
        atest::click(&d, "btnUp");
        QCOMPARE(fieldsByPosition().mid(0, 2), (QStringList{"OperatorName", "OperatorCode"}));
        QCOMPARE(d.onList()->field(QStringLiteral("FieldName")).toString(), QStringLiteral("OperatorName"));
        // Two downs take OperatorName from first to third: Code, Name, Role, then Code, Role,
        // Name.
        atest::click(&d, "btnDown");
        atest::click(&d, "btnDown");
        QCOMPARE(fieldsByPosition().mid(0, 3), (QStringList{"OperatorCode", "OperatorRole", "OperatorName"}));
        // No move in the middle of the list raises a message.
        QCOMPARE(msgs->texts, QStringList{});
    }

    void orderingStopsAtTheEnds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("message");
        // At either end the move is refused with its own message.
        QTest::newRow("first up") << "OperatorCode" << QByteArray("btnUp") << "当前选择的字段已经显示在第一位！";
        QTest::newRow("last down") << "OperatorRemark" << QByteArray("btnDown") << "当前选择的字段已经显示在最后！";
    }
    void orderingStopsAtTheEnds()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, button);
        QFETCH(QString, message);
        // Captured before the dialog opens; the refused move must leave the order as it was.
        const QStringList before = fieldsByPosition();
        qx::admin::TfrmSetGridField d(kGrid);
        QVERIFY(d.onList()->locate({{QStringLiteral("FieldName"), field}}));
        atest::click(&d, button.constData());
        QCOMPARE(msgs->texts, QStringList{message});
        QCOMPARE(fieldsByPosition(), before);
    }

    void sumDialogMovesWithoutOrdering()
    {
        // The sum dialog has no up or down buttons. Moving a field on sets its SumField to 1, and
        // a double click on the on list sets it back to 0.
        qx::admin::TfrmSetSumField d(kGrid);
        QCOMPARE(d.windowTitle(), QStringLiteral("设置合计字段[数字类型]"));
        QVERIFY(!d.findChild<QPushButton *>(QStringLiteral("btnUp")));
        QVERIFY(d.offList()->locate({{QStringLiteral("FieldName"), QStringLiteral("OperatorCode")}}));
        atest::click(&d, "btnAdd");
        QCOMPARE(stored("select SumField from DicGrids where GridID = 7 and FieldName = 'OperatorCode'").toInt(), 1);
        QCOMPARE(d.onList()->rowCount(), 1);
        emit d.onGrid()->doubleClicked(d.onGrid()->model()->index(0, 0));
        QCOMPARE(stored("select SumField from DicGrids where GridID = 7 and FieldName = 'OperatorCode'").toInt(), 0);
    }

    // "显隐" from the editor: the dialog's moves show in the editor after it.
    void fieldDialogReloadsTheEditor()
    {
        TfrmGridStyle w;
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        QString title;
        // Replaces the fixture's runner for this test: it records the title, moves OperatorMail
        // off through the dialog, and accepts.
        qx::ui::SetDialogRunner([&](QDialog *dialog) {
            title = dialog->windowTitle();
            auto *d = qobject_cast<FieldListsDialog *>(dialog);
            if (d && d->onList()->locate({{QStringLiteral("FieldName"), QStringLiteral("OperatorMail")}}))
                d->moveOff();
            return int(QDialog::Accepted);
        });
        atest::click(&w, "btnField");
        QCOMPARE(title, QStringLiteral("设置字段显隐性"));
        // After the accepted dialog the editor has left editing and reloaded, so both the preview
        // and the column list show OperatorMail hidden.
        QVERIFY(!w.isEditing());
        QVERIFY(!w.previewGrid()->column(QStringLiteral("OperatorMail"))->visible);
        QVERIFY(w.columnList()->locate({{QStringLiteral("FieldName"), QStringLiteral("OperatorMail")}}));
        QCOMPARE(w.columnList()->field(QStringLiteral("Show")).toInt(), 0);
    }

    void f12TogglesTheAdministrationView()
    {
        // Hides grid 8 from the normal list, so the full list is at least one row longer.
        qx::Query(QStringLiteral("update DicGrid set ShowFlag = 0 where GridID = 8"));
        const int listed = atest::count(QStringLiteral("select count(*) from DicGrid where ShowFlag = 1"));
        const int all = atest::count(QStringLiteral("select count(*) from DicGrid"));
        TfrmGridStyle w;
        w.show();
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        // F12 enters the administration view and drops editing; btnAdmin becomes visible only
        // after the window updates, hence QTRY_VERIFY.
        QTest::keyClick(&w, Qt::Key_F12);
        QVERIFY(w.adminView());
        QVERIFY(!w.isEditing());
        QTRY_VERIFY(child<QPushButton>(&w, "btnAdmin")->isVisible());
        QCOMPARE(w.gridList()->rowCount(), listed);
        // btnAdmin lists every grid, ShowFlag 0 included, so grid 8 can then be chosen.
        atest::click(&w, "btnAdmin");
        QCOMPARE(w.gridList()->rowCount(), all);
        QVERIFY(w.chooseGrid(8));
        // A second F12 leaves the view and brings back the ShowFlag-1 list, even with hidden grid
        // 8 chosen.
        QTest::keyClick(&w, Qt::Key_F12);
        QVERIFY(!w.adminView());
        QTRY_VERIFY(!child<QPushButton>(&w, "btnAdmin")->isVisible());
        QCOMPARE(w.gridList()->rowCount(), listed);
    }

    void tipsRotateEveryEightSeconds()
    {
        TfrmGridStyle w;
        w.ticker()->start();
        const QStringList tips = w.ticker()->tips();
        // The scratch database is expected to hold four tips of the editor's type, and the editor
        // overrides TipTicker's 10000 ms default with 8000.
        QCOMPARE(tips.size(), 4);
        QCOMPARE(w.ticker()->interval(), 8000);
        auto *line = child<QLabel>(&w, "lblTips");
        QCOMPARE(line->text(), tips.at(0));
        // Four next() calls over four tips show 1, 2, 3, 0, so the first tip is back.
        for (int i = 1; i <= tips.size(); ++i)
            w.ticker()->next();
        QCOMPARE(line->text(), tips.at(0)); // wrapped around
    }

    void skinDialogAppliesAtOnce()
    {
        qx::admin::TfrmFormStyle d;
        QCOMPARE(d.windowTitle(), QStringLiteral("设置皮肤"));
        QCOMPARE(d.styles()->rowCount(), 3);
        QCOMPARE(d.grid()->columnCaption(QStringLiteral("StyleCaption")), QStringLiteral("皮肤列表"));
        // Clicking the fusion row applies it at once.
        const int fusion = d.styles()->findRow({{QStringLiteral("StyleName"), QStringLiteral("fusion")}});
        QVERIFY(d.applyRow(fusion));
        QCOMPARE(qx::shell::CurrentSkin(), QStringLiteral("fusion"));
        // Adds a style name the program has no skin for; applying it fails with a message naming
        // its caption, and fusion stays current.
        qx::Query(QStringLiteral("insert into DicStyle (StyleCaption, StyleName) values (?, ?)"), {QStringLiteral("旧皮肤"), QStringLiteral("Office2007")});
        d.styles()->refresh();
        QVERIFY(!d.applyRow(d.styles()->findRow({{QStringLiteral("StyleName"), QStringLiteral("Office2007")}})));
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("本程序没有“旧皮肤”这种皮肤。")});
        QCOMPARE(qx::shell::CurrentSkin(), QStringLiteral("fusion"));
        // Switches back to the system skin so later tests do not run under fusion. The three
        // delivered rows plus the inserted one give a count of 4, so applying stored nothing.
        QVERIFY(qx::shell::ApplySkin(QStringLiteral("system")));
        // Nothing is stored.
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicStyle")), 4);
    }

    void entriesAreRegistered()
    {
        // The module must have a factory and authority code S01M05C, and the skin dialog must
        // exist as a command.
        const qx::shell::ModuleInfo *m = qx::shell::FindModule(QStringLiteral("TsGridStyle"));
        QVERIFY(m && m->factory);
        QCOMPARE(m->authority, QStringLiteral("S01M05C"));
        QVERIFY(qx::shell::HasCommand(QStringLiteral("TfrmFormStyle")));
    }

    // The grid is chosen as a user does: a click on "选择…", a double
    // click on its row of the drop-down list. The skin list applies a
    // style on a click.
    void chosenWithTheMouse()
    {
        TfrmGridStyle w;
        w.resize(1366, 768);
        QVERIFY(qxtest::activate(&w));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnChooseGrid")), Qt::LeftButton);
        qx::admin::TfrmChooseGridID *c = w.chooser();
        QVERIFY(QTest::qWaitForWindowExposed(c));
        qx::ui::DataGrid *list = c->grid();
        int row = -1;
        // Finds the row whose first column holds grid id 7, assuming nothing about the list's
        // order.
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toInt() == kGrid)
                row = r;
        QVERIFY(row >= 0);
        // Clicks column 1 rather than the id column, scrolled into view first so its rectangle
        // lies on screen.
        const QModelIndex at = list->model()->index(row, 1);
        static_cast<QAbstractItemView *>(list)->scrollTo(at);
        const QPoint p = list->visualRect(at).center();
        // A click, then a double click, as a user does; the choice arrives asynchronously, hence
        // QTRY_COMPARE, after which the drop-down is closed.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
        QTRY_COMPARE(w.gridId(), kGrid);
        QVERIFY(!c->isVisible());

        const QString before = qx::shell::CurrentSkin();
        qx::admin::TfrmFormStyle skins;
        QVERIFY(qxtest::activate(&skins));
        QVERIFY(skins.styles()->rowCount() > 1);
        int other = -1;
        // Picks the first style other than the current one, so the click must change the skin.
        for (int r = 0; r < skins.styles()->rowCount() && other < 0; ++r)
            if (skins.styles()->value(r, QStringLiteral("StyleName")).toString() != before)
                other = r;
        QVERIFY(other >= 0);
        const QModelIndex cell = skins.grid()->model()->index(other, 0);
        // A single click on the row applies its style.
        QTest::mouseClick(skins.grid()->viewport(), Qt::LeftButton, {}, skins.grid()->visualRect(cell).center());
        QCOMPARE(qx::shell::CurrentSkin(), skins.styles()->value(other, QStringLiteral("StyleName")).toString());
        // Restores the skin the test started with.
        QVERIFY(qx::shell::ApplySkin(before));
    }

    // Pictures to look at: QUOVIX_RENDER_DIR=dir.
    void renderForReview()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Skipped unless the directory is set, and also skipped on PostgreSQL.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        // Twelve extra operators fill the pictured grid; their codes are 100+i padded to four
        // digits, 0101 to 0112.
        for (int i = 1; i <= 12; ++i)
            qx::InsertRow(QStringLiteral("DicOperator"),
                          {{"OperatorCode", QStringLiteral("%1").arg(100 + i, 4, 10, QLatin1Char('0'))},
                           {"OperatorName", QStringLiteral("业务员%1").arg(i)},
                           {"OperatorType", QStringLiteral("操作员")},
                           {"OperatorRole", QStringLiteral("业务员")},
                           {"OperatorDept", i % 2 ? QStringLiteral("销售部") : QStringLiteral("采购部")},
                           {"OperatorTel", QStringLiteral("0755-8888%1").arg(1000 + i)},
                           {"OperatorMail", QStringLiteral("sales%1@example.com").arg(i)},
                           {"OperatorEnabled", true}});
        TfrmGridStyle w;
        w.resize(1366, 768);
        w.show();
        QVERIFY(w.chooseGrid(kGrid));
        atest::click(&w, "btnEdit");
        // The short waits let pending layouts and paints run before each grab.
        QTest::qWait(50);
        QVERIFY(w.grab().save(dir + QStringLiteral("/gridstyle.png")));
        w.chooser()->resize(520, 360);
        QVERIFY(w.chooser()->grab().save(dir + QStringLiteral("/choosegrid.png")));
        qx::admin::TfrmSetGridField d(kGrid);
        d.show();
        QTest::qWait(50);
        QVERIFY(d.grab().save(dir + QStringLiteral("/setgridfield.png")));
        qx::admin::TfrmFormStyle skins;
        skins.show();
        QTest::qWait(50);
        QVERIFY(skins.grab().save(dir + QStringLiteral("/formstyle.png")));
    }
};
QXTEST_REGISTER(GridStyleTests, true);
#include "GridStyleTests.moc"
