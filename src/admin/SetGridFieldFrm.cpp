/*
 * Edits one grid layout's DicGrids rows as two lists split by a 0/1 column whose name is passed in
 * as flag: `Show` for the column-visibility dialog, `SumField` for the footer-sum dialog. Two
 * DataSets read the same rows, one with the flag at 0 and one with it at 1, and each feeds a
 * DataGrid showing ShowID, FieldName and Caption. Buttons and double-clicks rewrite the flag of
 * the current row, or of all rows, and apply the change to the database at once. Both lists are
 * then refreshed and the cursor is placed back on the moved field. With ordering on, up and down
 * swap the ShowID of the current shown row with its neighbour's, and m_changed records that
 * anything was written.
 */
#include "SetGridFieldFrm.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::admin {

namespace {

// Creates a named button parented to the dialog and appends it to the given layout; the caller
// connects its clicked signal.
QPushButton *button(QWidget *parent, QBoxLayout *into, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
}

// Binds a new grid to one of the two DataSets and limits it to three columns, 45, 125 and 120
// pixels wide.
ui::DataGrid *listGrid(QWidget *parent, const char *name, DataSet *data)
{
    auto *g = new ui::DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setDataSet(data);
    ui::MakePickList(g, {{"ShowID", u"序号", 45}, {"FieldName", u"字段名", 125}, {"Caption", u"标题", 120}});
    return g;
}

} // namespace

FieldListsDialog::FieldListsDialog(int gridId, const QString &flag, bool ordering, QWidget *parent)
    : QDialog(parent), m_gridId(gridId), m_flag(flag), m_off(new DataSet(this)), m_on(new DataSet(this))
{
    // Only `Show` gets the shown/hidden object names and labels; any other flag gets the
    // summed/not-summed ones.
    const bool show = flag == QLatin1String("Show");
    for (auto [set, value] : {std::pair{m_off, 0}, {m_on, 1}}) {
        // The flag is spliced into the SQL as a column name, both selected and filtered on, so it
        // must be a real DicGrids column; only the grid id and the 0 or 1 are bound as parameters.
        set->setQuery(QStringLiteral("select GridID, ShowID, FieldName, Caption, %1 from DicGrids where GridID = ? and %1 = ? order by ShowID")
                          .arg(flag),
                      {gridId, value});
        // Writes go back to DicGrids located by GridID and FieldName, so one update reaches the
        // rows of that field in this grid only.
        set->setUpdateTable(QStringLiteral("DicGrids"), {QStringLiteral("GridID"), QStringLiteral("FieldName")});
    }
    m_offGrid = listGrid(this, show ? "dbgrdhHidden" : "dbgrdhNoSum", m_off);
    m_onGrid = listGrid(this, show ? "dbgrdhShown" : "dbgrdhSum", m_on);

    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(show ? QStringLiteral("隐藏的字段：") : QStringLiteral("不合计的字段："), this));
    left->addWidget(m_offGrid, 1);
    lists->addLayout(left, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    connect(button(this, middle, "btnAdd", QStringLiteral(">")), &QPushButton::clicked, this, &FieldListsDialog::moveOn);
    connect(button(this, middle, "btnAddAll", QStringLiteral(">>")), &QPushButton::clicked, this, &FieldListsDialog::moveAllOn);
    connect(button(this, middle, "btnRemove", QStringLiteral("<")), &QPushButton::clicked, this, &FieldListsDialog::moveOff);
    connect(button(this, middle, "btnRemoveAll", QStringLiteral("<<")), &QPushButton::clicked, this, &FieldListsDialog::moveAllOff);
    middle->addStretch(1);
    lists->addLayout(middle);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(show ? QStringLiteral("显示的字段：") : QStringLiteral("合计的字段："), this));
    right->addWidget(m_onGrid, 1);
    lists->addLayout(right, 1);
    if (ordering) {
        auto *order = new QVBoxLayout;
        order->addStretch(1);
        connect(button(this, order, "btnUp", QStringLiteral("上移")), &QPushButton::clicked, this, &FieldListsDialog::moveUp);
        connect(button(this, order, "btnDown", QStringLiteral("下移")), &QPushButton::clicked, this, &FieldListsDialog::moveDown);
        order->addStretch(1);
        lists->addLayout(order);
    }
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    connect(button(this, bar, "btnOK", QStringLiteral("确定 (&O)")), &QPushButton::clicked, this, &QDialog::accept);
    connect(button(this, bar, "btnCancel", QStringLiteral("取消 (&C)")), &QPushButton::clicked, this, &QDialog::reject);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(lists, 1);
    lay->addLayout(bar);

    // A double-click does the same as the single-arrow buttons: from the left list on, from the
    // right list off.
    connect(m_offGrid, &QAbstractItemView::doubleClicked, this, &FieldListsDialog::moveOn);
    connect(m_onGrid, &QAbstractItemView::doubleClicked, this, &FieldListsDialog::moveOff);
    ui::Guard(this, [this] {
        m_off->open();
        m_on->open();
    });
    // The layout with up and down buttons has one more column of buttons, so it opens wider.
    resize(ordering ? 860 : 780, 480);
}

void FieldListsDialog::moveOn() { move(m_off, false, 1); }
void FieldListsDialog::moveOff() { move(m_on, false, 0); }
void FieldListsDialog::moveAllOn() { move(m_off, true, 1); }
void FieldListsDialog::moveAllOff() { move(m_on, true, 0); }
void FieldListsDialog::moveUp() { swapWithNeighbour(-1); }
void FieldListsDialog::moveDown() { swapWithNeighbour(1); }

// Does nothing without an open source or a current row, also for "all", so an empty list moves
// nothing. fetchAll comes first so "all" covers every row, not just those already fetched. The
// current FieldName is read before the write so reload can find the field in the other list. A
// failed apply discards the pending edits and rethrows, leaving the dataset as the database holds
// it. Example: moveOn on field X sets X's flag to 1, applies it, and reloads with the cursor on X
// in the right list.
void FieldListsDialog::move(DataSet *from, bool all, int value)
{
    if (!from->isOpen() || from->currentRow() < 0)
        return;
    ui::Guard(this, [&] {
        from->fetchAll();
        const int col = from->fieldIndex(m_flag);
        const QString moved = from->field(QStringLiteral("FieldName")).toString();
        try {
            if (all) {
                for (int r = 0; r < from->rowCount(); ++r)
                    from->setValue(r, col, value);
            } else {
                from->setValue(from->currentRow(), col, value);
            }
            from->applyUpdates();
        } catch (...) {
            from->cancelUpdates();
            throw;
        }
        m_changed = true;
        // The moved rows now belong to the other dataset, so that is the one searched.
        reload(from == m_off ? m_on : m_off, moved);
    });
}

// Works on the shown list only. fetchAll makes rowCount include every row, so the last-row check
// is exact. Example: rows ordered by ShowID with row 2 at 30 and row 3 at 40; moveDown on row 2
// gives it 40 and row 3 30, and after the refresh the field sits at index 3. Row 0 with step -1 or
// the last row with step +1 only shows a message.
void FieldListsDialog::swapWithNeighbour(int step)
{
    if (!m_on->isOpen() || m_on->currentRow() < 0)
        return;
    m_on->fetchAll();
    const int row = m_on->currentRow();
    const int other = row + step;
    if (other < 0) {
        ui::Info(this, QStringLiteral("当前选择的字段已经显示在第一位！"));
        return;
    }
    if (other >= m_on->rowCount()) {
        ui::Info(this, QStringLiteral("当前选择的字段已经显示在最后！"));
        return;
    }
    ui::Guard(this, [&] {
        const int col = m_on->fieldIndex(QStringLiteral("ShowID"));
        const QVariant mine = m_on->value(row, col);
        const QVariant theirs = m_on->value(other, col);
        const QString moved = m_on->value(row, QStringLiteral("FieldName")).toString();
        try {
            m_on->setValue(row, col, theirs);
            m_on->setValue(other, col, mine);
            // If the apply fails, both edits are cancelled together, so the two ShowIDs never end
            // up half swapped.
            m_on->applyUpdates(); // both in one transaction
        } catch (...) {
            m_on->cancelUpdates();
            throw;
        }
        m_changed = true;
        reload(m_on, moved);
    });
}

// Both lists are requeried because a flag change takes a row out of one query and into the other.
// The cursor and the focus then go back to the moved field.
void FieldListsDialog::reload(DataSet *current, const QString &fieldName)
{
    m_off->refresh();
    m_on->refresh();
    current->locate({{QStringLiteral("FieldName"), fieldName}});
    (current == m_on ? m_onGrid : m_offGrid)->setFocus();
}

// Uses the Show flag, with the up/down ordering buttons.
TfrmSetGridField::TfrmSetGridField(int gridId, QWidget *parent) : FieldListsDialog(gridId, QStringLiteral("Show"), true, parent)
{
    setObjectName(QStringLiteral("TfrmSetGridField"));
    setWindowTitle(QStringLiteral("设置字段显隐性"));
}

// Uses the SumField flag, without ordering, since only the shown list has an order.
TfrmSetSumField::TfrmSetSumField(int gridId, QWidget *parent) : FieldListsDialog(gridId, QStringLiteral("SumField"), false, parent)
{
    setObjectName(QStringLiteral("TfrmSetSumField"));
    setWindowTitle(QStringLiteral("设置合计字段[数字类型]"));
}

} // namespace qx::admin
