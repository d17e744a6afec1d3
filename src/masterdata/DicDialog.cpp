/*
 * Builds a generic dictionary dialog from a DicDialogSpec: toolbar commands registered on an
 * EditController, a two-column form of labelled boxes bound through a FieldBinder, a read-only
 * DataGrid over the same DataSet, and a footer with the record count and an optional tip ticker.
 * Rows are queried on first show. After that the controller drives new, edit and save, calling the
 * virtual hooks initNewRow, afterEditStart and checkSave, and its editing state is mirrored into
 * m_editing. TfrmOther, TfrmBankAccount and TfrmPostalArea each supply a spec and override hooks
 * for defaults, validation and focus.
 */
#include "DicDialog.h"
#include "Common.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/EditController.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordCount.h"
#include "widgets/TipTicker.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::masterdata {

// The spec is moved into m_spec, and every later read of SQL, boxes or codes uses that member.
DicDialog::DicDialog(DicDialogSpec spec, QWidget *parent) : QDialog(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);
    // The dialog deletes itself when closed, so callers that create it with new, such as
    // ShowPickListEditor, never delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_data = new DataSet(this);
    // Writes go to spec.table, while the rows shown come from spec.sql set in load().
    m_data->setUpdateTable(m_spec.table);
    m_binder = new ui::FieldBinder(m_data, this);
    ui::EditPolicy policy;
    m_edit = new ui::EditController(m_data, this, policy);
    m_edit->addBinder(m_binder);
    // initNewRow runs before afterEditStart, so a subclass's defaults (for example TfrmOther's
    // OtherType) are already in the row when focus is set.
    m_edit->onNew = [this] {
        initNewRow();
        afterEditStart(true);
    };
    m_edit->onEdit = [this] { afterEditStart(false); };
    m_edit->validate = [this] { return checkSave(); };
    // Mirrors the controller's state so that isEditing() can answer without asking it.
    m_edit->afterStateChange = [this](bool editing) { m_editing = editing; };

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->setSpacing(6);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("rztlbr1"));
    lay->addWidget(m_bar);
    using ui::When;
    // 删除 belongs to the edit state here: it removes the row being edited.
    m_edit->addCommand(m_bar, QStringLiteral("btnNew"), QStringLiteral("新建 &N"), m_spec.newCode, When::Browse, [this] { cmdNew(); });
    m_edit->addCommand(m_bar, QStringLiteral("btnEdit"), QStringLiteral("编辑 &E"), m_spec.editCode, When::Browse, [this] { cmdEdit(); });
    m_edit->addCommand(m_bar, QStringLiteral("btnDel"), QStringLiteral("删除 &D"), m_spec.delCode, When::Edit, [this] { cmdDel(); });
    m_edit->addCommand(m_bar, QStringLiteral("btnSave"), QStringLiteral("保存 &S"), QString(), When::Edit, [this] { cmdSave(); });
    m_bar->addSeparator();
    m_edit->addCommand(m_bar, QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), QString(), When::Always, [this] { close(); });
    // The close command was the last item added to the bar, so this action is its own.
    // TfrmBankAccount hands it to ToolButton when adding its extra button.
    m_closeAction = m_bar->actions().constLast();

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    int i = 0;
    for (const DicBox &b : std::as_const(m_spec.boxes)) {
        QWidget *w;
        // A box with a pick-list name becomes a LookupCombo filled from that list; any other box
        // becomes a plain line edit.
        if (!b.pickList.isEmpty())
            w = new ui::LookupCombo(ui::LookupCombo::Source::PickList, b.pickList, this);
        else
            w = new QLineEdit(this);
        w->setObjectName(b.name);
        auto *l = new QLabel(b.caption, this);
        // Label names are built from the field, for example "lblOtherName".
        l->setObjectName(QStringLiteral("lbl") + b.field);
        l->setBuddy(w);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Two label/box pairs per row. i=0 gives row 0 with the label in column 0 and the box in
        // column 1. i=1 gives row 0, columns 2 and 3. i=2 starts row 1. The five postal boxes fill
        // three rows, the last holding one pair.
        const int row = i / 2, col = (i % 2) * 2;
        form->addWidget(l, row, col);
        form->addWidget(w, row, col + 1);
        // Only the box columns (1 and 3) stretch, so labels keep their natural width.
        form->setColumnStretch(col + 1, 1);
        m_binder->bind(w, b.field);
        ++i;
    }
    lay->addLayout(form);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(m_spec.gridName);
    m_grid->setDataSet(m_data);
    ui::TDicGrid settings;
    ui::BuildGrid(settings, m_grid, -1);
    QList<ui::GridColumn> cols;
    for (int c = 0; c < m_spec.gridFields.size(); ++c) {
        ui::GridColumn col;
        col.field = m_spec.gridFields.at(c);
        // When gridTitles is shorter than gridFields, the column is titled with its field name.
        col.caption = m_spec.gridTitles.value(c, col.field);
        col.width = 140;
        cols << col;
    }
    m_grid->setColumns(cols);
    ui::GridOptions o = m_grid->options();
    o.rowSelect = true;
    o.autoFit = true;
    o.showRecNo = true;
    m_grid->setOptions(o);
    m_grid->setEditable(false);
    // Read-only; while editing the row must not change under the boxes.
    m_edit->addBrowseGrid(m_grid);
    lay->addWidget(m_grid, 1);

    auto *foot = new QHBoxLayout;
    m_lblRecNo = new ui::RecordCountLabel(m_data, this);
    m_lblTips = new QLabel(this);
    m_lblTips->setObjectName(QStringLiteral("lblTips"));
    m_lblTips->setStyleSheet(QStringLiteral("color:#2F5597"));
    foot->addWidget(m_lblRecNo);
    foot->addSpacing(20);
    foot->addWidget(m_lblTips, 1);
    lay->addLayout(foot);
    if (!m_spec.tipsType.isEmpty())
        m_tips = new ui::TipTicker(m_lblTips, m_spec.tipsType, this);
    resize(560, 420);
    // Commands are set for browse state, and the bound boxes start read-only until a new or edit
    // begins.
    m_edit->applyStates();
    m_binder->setEditable(false);
}

QPushButton *DicDialog::button(const QString &name) const { return findChild<QPushButton *>(name); }

QWidget *DicDialog::box(const QString &field) const { return m_binder->editor(field); }

void DicDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The query runs only on the first show; showing the dialog again keeps the rows already
    // loaded.
    if (!m_loaded)
        load();
}

void DicDialog::keyPressEvent(QKeyEvent *e)
{
    // Escape closes without writing anything pending.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void DicDialog::load()
{
    // The flag is set before the guarded query, so a query that fails is not retried by showing
    // the dialog again.
    m_loaded = true;
    ui::Guard(this, [this] {
        m_data->setQuery(m_spec.sql, m_spec.params);
        m_data->open();
        m_data->fetchAll();
    });
    if (m_tips)
        m_tips->start();
    // Command states are re-applied once the data set has been opened.
    m_edit->applyStates();
}

void DicDialog::cmdNew()
{
    // While the data set is not open, for example after a failed load, 新建 does nothing.
    if (m_data->isOpen())
        m_edit->cmdNew();
}

void DicDialog::cmdEdit()
{
    // Ignored while already editing or while no data is open.
    if (m_edit->isEditing() || !m_data->isOpen())
        return;
    // Nothing to edit yet: editing starts the first row instead.
    if (m_data->isEmpty()) {
        cmdNew();
        return;
    }
    m_edit->cmdEdit();
}

void DicDialog::cmdSave() { m_edit->cmdSave(); }

void DicDialog::cmdDel()
{
    if (!m_edit->isEditing())
        return;
    // Example: with an unsaved new row, cancel alone discards it and nothing is deleted. With an
    // existing row, cancel drops pending box edits, then that row is deleted and the delete is
    // written at once.
    const bool ok = ui::Guard(this, [this] {
        // The state is read before cancel, because cancel leaves insert state and the distinction
        // would be lost.
        const bool unsavedNew = m_data->state() == DataSet::State::Insert;
        m_data->cancel();
        if (!unsavedNew && m_data->currentRow() >= 0) {
            m_data->deleteRow();
            m_data->applyUpdates();
        }
    });
    // A delete that failed is not retried by the next 保存.
    if (!ok)
        ui::Guard(this, [this] { m_data->cancelUpdates(); });
    // The boxes are redrawn from whatever row is current after the cancel or delete.
    m_binder->refresh();
}

// ---------------------------------------------------------------- pick lists

namespace {
// One DicOther list filtered by OtherType. No authority codes are set, so its commands are not
// checked here.
DicDialogSpec otherSpec(const QString &type, const QString &caption)
{
    DicDialogSpec s;
    s.objectName = QStringLiteral("TfrmOther");
    s.caption = caption;
    s.table = QStringLiteral("DicOther");
    // The single ? is bound to s.params, the list type passed in.
    s.sql = QStringLiteral("select * from DicOther where OtherType = ? order by OtherID");
    s.params = {type};
    s.gridName = QStringLiteral("dbgrdhDicOther");
    s.boxes = {{QStringLiteral("OtherName"), QStringLiteral("名称："), QStringLiteral("edtOtherName"), QString()},
               {QStringLiteral("OtherMemo"), QStringLiteral("备注："), QStringLiteral("edtOtherMemo"), QString()}};
    s.gridFields = {QStringLiteral("OtherName"), QStringLiteral("OtherMemo")};
    s.gridTitles = {QStringLiteral("名称"), QStringLiteral("备注")};
    s.tipsType = QStringLiteral("Other");
    return s;
}
} // namespace

TfrmOther::TfrmOther(const QString &otherType, const QString &caption, QWidget *parent)
    : DicDialog(otherSpec(otherType, caption), parent), m_type(otherType)
{
    resize(520, 440);
}

// New rows take the list's type; without it a saved row would not match the OtherType filter of
// the query and would vanish from this list.
void TfrmOther::initNewRow() { m_data->setField(QStringLiteral("OtherType"), m_type); }

QString TfrmOther::checkSave()
{
    // Reads the typed text of the box rather than the row field, so an empty box is refused even
    // before its value reaches the row.
    auto *name = findChild<QLineEdit *>(QStringLiteral("edtOtherName"));
    if (!name || name->text().isEmpty())
        return QStringLiteral("名称不能为空！");
    return {};
}

// Only an existing row gets focus on its name box; new rows keep the focus the controller leaves.
void TfrmOther::afterEditStart(bool isNew)
{
    if (!isNew)
        if (QWidget *w = box(QStringLiteral("OtherName")))
            w->setFocus();
}

// Modal; the dialog frees itself on close through WA_DeleteOnClose.
void ShowPickListEditor(QWidget *parent, const QString &otherType, const QString &caption)
{
    auto *f = new TfrmOther(otherType, caption, parent);
    f->exec();
}

// ---------------------------------------------------------------- bank accounts

namespace {
// The BaType box is a drop-down fed by the 账户类别 pick list, the same list the 类别 button edits.
// There is no tip line because tipsType is left empty.
DicDialogSpec bankSpec()
{
    DicDialogSpec s;
    s.objectName = QStringLiteral("TfrmBankAccount");
    s.caption = QStringLiteral("银行账号管理");
    s.table = QStringLiteral("TBankAccount");
    s.sql = QStringLiteral("select * from TBankAccount order by BaID");
    s.gridName = QStringLiteral("dbgrdhTBankAccount");
    s.boxes = {{QStringLiteral("BaType"), QStringLiteral("类别："), QStringLiteral("cbbBaType"), QStringLiteral("账户类别")},
               {QStringLiteral("BaBankAccount"), QStringLiteral("账户："), QStringLiteral("edtBaBankAccount"), QString()},
               {QStringLiteral("BaBankName"), QStringLiteral("银行："), QStringLiteral("edtBaBankName"), QString()},
               {QStringLiteral("BaBankNo"), QStringLiteral("账号："), QStringLiteral("edtBaBankNo"), QString()}};
    s.gridFields = {QStringLiteral("BaType"), QStringLiteral("BaBankAccount"), QStringLiteral("BaBankName"), QStringLiteral("BaBankNo")};
    s.gridTitles = {QStringLiteral("类别"), QStringLiteral("账户"), QStringLiteral("银行"), QStringLiteral("账号")};
    s.newCode = QStringLiteral("S02M04B01");
    s.editCode = QStringLiteral("S02M04B02");
    s.delCode = QStringLiteral("S02M04B03");
    return s;
}

// Uses the same three authority codes as bankSpec and has no tip line.
DicDialogSpec postalSpec()
{
    DicDialogSpec s;
    s.objectName = QStringLiteral("TfrmPostalArea");
    s.caption = QStringLiteral("邮件区域管理");
    s.table = QStringLiteral("TPostalArea");
    s.sql = QStringLiteral("select * from TPostalArea order by PaID");
    s.gridName = QStringLiteral("dbgrdhTPostalArea");
    s.boxes = {{QStringLiteral("PaProvince"), QStringLiteral("省籍："), QStringLiteral("edtPaProvince"), QString()},
               {QStringLiteral("PaCity"), QStringLiteral("市籍："), QStringLiteral("edtPaCity"), QString()},
               {QStringLiteral("PaTown"), QStringLiteral("镇区："), QStringLiteral("edtPaTown"), QString()},
               {QStringLiteral("PaAreaCode"), QStringLiteral("邮编："), QStringLiteral("edtPaAreaCode"), QString()},
               {QStringLiteral("PaZip"), QStringLiteral("区号："), QStringLiteral("edtPaZip"), QString()}};
    s.gridFields = {QStringLiteral("PaProvince"), QStringLiteral("PaCity"), QStringLiteral("PaTown"), QStringLiteral("PaAreaCode"),
                    QStringLiteral("PaZip")};
    s.gridTitles = {QStringLiteral("省籍"), QStringLiteral("市籍"), QStringLiteral("镇区"), QStringLiteral("邮编"), QStringLiteral("区号")};
    s.newCode = QStringLiteral("S02M04B01");
    s.editCode = QStringLiteral("S02M04B02");
    s.delCode = QStringLiteral("S02M04B03");
    return s;
}
} // namespace

TfrmBankAccount::TfrmBankAccount(QWidget *parent) : DicDialog(bankSpec(), parent)
{
    // Opens the editor of the 账户类别 list that fills the BaType drop-down.
    ToolButton(m_bar, QStringLiteral("btnType"), QStringLiteral("类别 &T"), QStringLiteral("S02M04B04"), [this] {
        ShowPickListEditor(this, QStringLiteral("账户类别"), QStringLiteral("银行账户管理 - [账户类别]"));
    }, m_closeAction);
}

void TfrmBankAccount::afterEditStart(bool isNew)
{
    // New rows start at the account box, although the type drop-down comes first in the form.
    if (isNew)
        if (QWidget *w = box(QStringLiteral("BaBankAccount")))
            w->setFocus();
}

TfrmPostalArea::TfrmPostalArea(QWidget *parent) : DicDialog(postalSpec(), parent) { resize(640, 440); }

void TfrmPostalArea::afterEditStart(bool isNew)
{
    // New rows start at the province box; edited rows keep the controller's focus.
    if (isNew)
        if (QWidget *w = box(QStringLiteral("PaProvince")))
            w->setFocus();
}

} // namespace qx::masterdata
