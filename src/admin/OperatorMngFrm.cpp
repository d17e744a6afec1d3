/*
 * Edits operators and roles, both kept as rows of DicOperator and told apart by OperatorType,
 * together with their authority grants, on two tabs of one window. Each OperatorPage joins a
 * DataSet over its type's rows, a field panel, a read-only grid and an authority tree; an
 * EditController runs browse and edit states and calls the page's hooks in turn. In those hooks,
 * validate copies the typed values into the row, beforeWrite hashes a password, writeInside
 * rechecks and writes inside the save, and afterSave or afterCancel redisplays the current row.
 * m_shownGrants, filled whenever a record is shown, is the baseline that grant changes are merged
 * against.
 */
#include "OperatorMngFrm.h"
#include "Admin.h"
#include "AuthorityTree.h"

#include "core/Conflict.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Password.h"
#include "widgets/DataGrid.h"
#include "widgets/EditController.h"
#include "widgets/FieldBinding.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordCount.h"
#include "widgets/ToolButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace qx::admin {

namespace {
// Codes of the page's commands: new, edit, delete.
struct PageCodes {
    const char *add, *edit, *remove;
};
// The constructor picks one of these by page type and hands its three codes to the EditController
// policy.
constexpr PageCodes kOperatorCodes{"S01M03A01", "S01M03A02", "S01M03A03"};
constexpr PageCodes kRoleCodes{"S01M03B01", "S01M03B02", "S01M03B03"};

// Returns the names of enabled rows of the role type, in code order. It is given to the role combo
// as an item-source function rather than as a fixed list.
QStringList enabledRoleNames()
{
    QStringList out;
    QSqlQuery q = Query(QStringLiteral("select OperatorName from DicOperator where OperatorType = ? and OperatorEnabled = ? "
                                       "order by OperatorCode"),
                        {kRoleType, true});
    while (NextRow(q))
        out << q.value(0).toString();
    return out;
}

// A refusal found inside the save's transaction (a code taken or the
// administrator's own way in lost meanwhile): said as the checks before
// the save say theirs, not as an error.
class Refusal : public Error {
public:
    using Error::Error;
};

// Table names passed both to journal::lastChangeOf and journal::record and to ConflictError: one
// for the operator rows, one for their grants.
const QString kOperatorTable = QStringLiteral("DicOperator");
const QString kGrantTable = QStringLiteral("DicAuthoritys");

// The refusal of a save whose `what` (quoted names) another operator
// changed since it was shown, worded as every other window words it.
[[noreturn]] void refuseChanged(const QString &table, const QString &record, const QString &key, const QString &what,
                                const QStringList &fields)
{
    // Whoever made the journal's last change of this key is named in the message; the function
    // never returns normally, so the caller's following steps are skipped.
    const QString who = journal::lastChangeOf(Db::working(), table, key);
    throw ConflictError(QStringLiteral("保存失败：在您修改期间，%1的%2已被%3修改。\n本次没有保存任何内容；请刷新后再改。").arg(record, what, who),
                        table, fields, false);
}

// Wraps each name in Chinese quotation marks and joins them with "、": {"A", "B"} gives “A”、“B”,
// and an empty list gives an empty string.
QString quoted(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << QStringLiteral("“%1”").arg(n);
    return out.join(QStringLiteral("、"));
}
} // namespace

OperatorPage::OperatorPage(const QString &type, QWidget *parent) : QWidget(parent), m_type(type)
{
    // Everything that differs between the two pages follows from this flag: command codes, object
    // names, which fields exist, labels and the grid setting.
    const bool op = isOperators();
    const PageCodes codes = op ? kOperatorCodes : kRoleCodes;
    setObjectName(op ? QStringLiteral("tsOperator") : QStringLiteral("tsRole"));
    m_data = new DataSet(this);
    // The password hash stays out of the list: it is never shown.
    m_data->setQuery(QStringLiteral("select OperatorCode, OperatorName, OperatorRole, OperatorDept, OperatorTel, OperatorFax, "
                                    "OperatorMail, OperatorIM, OperatorMP, OperatorRemark, OperatorEnabled, OperatorType "
                                    "from DicOperator where OperatorType = ? order by OperatorCode"),
                     {m_type});
    // Codes are unique over operators and roles: grants hang on them.
    m_data->setUpdateTable(kOperatorTable, {QStringLiteral("OperatorCode")});

    ui::EditPolicy policy;
    policy.newCode = QLatin1String(codes.add);
    policy.editCode = QLatin1String(codes.edit);
    policy.deleteCode = QLatin1String(codes.remove);
    // The delete question likewise depends on whether the page holds operators or roles.
    policy.deleteQuestion = QString::fromUtf16(op ? kAskDeleteOperator : kAskDeleteRole);
    m_edit = new ui::EditController(m_data, this, policy);

    auto *bar = new QToolBar(this);
    using ui::When;
    // Each command is tagged with the state it belongs to, Browse or Edit, so the toolbar mixes
    // both sets.
    m_edit->addCommand(bar, QStringLiteral("btnNew"), QStringLiteral("新建 &N"), QString(), When::Browse, [this] { m_edit->cmdNew(); });
    m_edit->addCommand(bar, QStringLiteral("btnEdit"), QStringLiteral("编辑 &E"), QString(), When::Browse, [this] { m_edit->cmdEdit(); });
    // Delete goes through the page's own cmdDelete rather than straight to the controller, so that
    // a conflict can be followed by a refresh.
    m_edit->addCommand(bar, QStringLiteral("btnDelete"), QStringLiteral("删除 &D"), QString(), When::Browse, [this] { cmdDelete(); });
    // This button has no action of its own; its menu marks every tree node granted or not granted.
    QPushButton *select = m_edit->addCommand(bar, QStringLiteral("btnSelect"), QStringLiteral("选择 &K"), QString(), When::Edit, {});
    auto *menu = new QMenu(select);
    QAction *all = menu->addAction(QStringLiteral("全选"), this, [this] { SetAllNodes(m_tree, true); });
    all->setObjectName(QStringLiteral("mniSelectAll"));
    QAction *none = menu->addAction(QStringLiteral("全否"), this, [this] { SetAllNodes(m_tree, false); });
    none->setObjectName(QStringLiteral("mniSelectNone"));
    select->setMenu(menu);
    m_edit->addCommand(bar, QStringLiteral("btnSave"), QStringLiteral("保存 &S"), QString(), When::Edit, [this] { m_edit->cmdSave(); });
    m_edit->addCommand(bar, QStringLiteral("btnCancel"), QStringLiteral("取消 &U"), QString(), When::Edit, [this] { m_edit->cmdCancel(); });
    m_edit->addCommand(bar, QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), QString(), When::Browse, [this] { emit closeRequested(); });
    ui::CompactToolBar(bar);

    auto *panel = new QWidget(this);
    // Two columns of fields: the grid under them keeps its rows on a laptop.
    auto *form = new QGridLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    int slot = 0;
    // slot counts the fields already placed, two per grid row. Each field takes a label column and
    // a field column, so slot 3 lands in row 1 with its label in column 2 and its widget in column
    // 3.
    auto addRow = [form, &slot](const QString &caption, QWidget *w) {
        const int row = slot / 2, col = (slot % 2) * 2;
        // A field without a caption, the enabled checkbox, leaves its label cell empty.
        if (!caption.isEmpty()) {
            auto *label = new QLabel(caption);
            label->setBuddy(w);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            form->addWidget(label, row, col);
        }
        form->addWidget(w, row, col + 1);
        ++slot;
    };
    m_code = lineEdit("edtOperatorCode");
    m_name = lineEdit("edtOperatorName");
    m_remark = lineEdit("edtOperatorRemark");
    m_enabled = new QCheckBox(op ? QStringLiteral("启用当前用户") : QStringLiteral("启用当前角色"), panel);
    m_enabled->setObjectName(QStringLiteral("chkOperatorEnabled"));
    // Only operators get role, department, password and contact fields. On the role page these
    // pointers stay nullptr, which is why the loops over fields below skip null entries.
    if (op) {
        m_role = new ui::LookupCombo(ui::LookupCombo::Source::Custom, QString(), panel);
        m_role->setObjectName(QStringLiteral("cbbOperatorRole"));
        m_role->setItemsSource(enabledRoleNames);
        m_dept = new ui::LookupCombo(ui::LookupCombo::Source::PickList, QStringLiteral("部门资料"), panel);
        m_dept->setObjectName(QStringLiteral("cbbOperatorDept"));
        m_password = lineEdit("edtPassWord");
        m_password->setEchoMode(QLineEdit::Password);
        // Stored passwords are hashes: the box starts empty and only a
        // typed password replaces the stored one.
        m_password->setPlaceholderText(QStringLiteral("不修改请留空"));
        m_tel = lineEdit("edtOperatorTel");
        m_mail = lineEdit("edtOperatorMail");
        m_im = lineEdit("edtOperatorIM");
        m_mp = lineEdit("edtOperatorMP");
        addRow(QStringLiteral("操作员编号："), m_code);
        addRow(QStringLiteral("操作员名称："), m_name);
        addRow(QStringLiteral("操作员角色："), m_role);
        addRow(QStringLiteral("操作员部门："), m_dept);
        addRow(QStringLiteral("操作员密码："), m_password);
        addRow(QStringLiteral("操作员电话："), m_tel);
        addRow(QStringLiteral("操作员邮箱："), m_mail);
        addRow(QStringLiteral("操作员ＩＭ："), m_im);
        addRow(QStringLiteral("操作员手机："), m_mp);
        addRow(QStringLiteral("注　　　释："), m_remark);
    } else {
        addRow(QStringLiteral("角色编号："), m_code);
        addRow(QStringLiteral("角色名称："), m_name);
        addRow(QStringLiteral("注　　释："), m_remark);
    }
    // The checkbox takes the next free slot: slot 10, row 5, column 1 on the operator page, and
    // slot 3, row 1, column 3 on the role page.
    addRow(QString(), m_enabled);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(op ? QStringLiteral("dbgrdhOperator") : QStringLiteral("dbgrdhRole"));
    m_grid->setDataSet(m_data);
    ui::TDicGrid settings;
    ui::BuildGrid(settings, m_grid, op ? 7 : 8);
    // The grid is only for browsing and choosing a row; all changes go through the panel fields.
    m_grid->setEditable(false);
    m_edit->addBrowseGrid(m_grid);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(op ? QStringLiteral("ctvUser") : QStringLiteral("ctvRole"));
    FillAuthorityTree(m_tree, true);

    auto *count = new ui::RecordCountLabel(m_data, this);
    count->setObjectName(QStringLiteral("lblRecNo"));

    auto *left = new QWidget(this);
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(panel);
    lv->addWidget(m_grid, 1);
    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(m_tree);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *v = new QVBoxLayout(this);
    v->addWidget(bar);
    v->addWidget(split, 1);
    v->addWidget(count);

    // The row is remembered so that cancelling a new record can return to it.
    m_edit->beforeNew = [this] { m_rowBeforeNew = m_data->currentRow(); };
    // A new row starts with this page's type and enabled. Every field and the whole tree show
    // empty or not granted, so nothing carries over from the previously shown record.
    m_edit->onNew = [this] {
        m_data->setField(QStringLiteral("OperatorType"), m_type);
        m_data->setField(QStringLiteral("OperatorEnabled"), true);
        // The null entries on the role page are skipped.
        for (QLineEdit *e : {m_code, m_name, m_remark, m_password, m_tel, m_mail, m_im, m_mp})
            if (e)
                e->clear();
        for (ui::LookupCombo *c : {m_role, m_dept})
            if (c)
                c->setText(QString());
        m_enabled->setChecked(true);
        m_shownGrants.clear();
        SetTreeStates(m_tree, {});
        // The fields are a new record's now: no row of the list stays marked.
        m_grid->selectionModel()->clear();
        m_code->setFocus();
    };
    // Operators only: the stored hash is captured when the edit begins, for the conditional update
    // in writeInside. Roles leave it null.
    m_edit->onEdit = [this] {
        m_hashAtEdit = isOperators() ? StoredPasswordHash(m_data->field(QStringLiteral("OperatorCode")).toString()) : QString();
    };
    m_edit->afterStateChange = [this](bool editing) { afterState(editing); };
    m_edit->validate = [this] { return validate(); };
    // A new operator always gets a hash, even of an empty box. An edited one gets a hash only when
    // something was typed; with the box left empty, m_setPassword is false and writeInside leaves
    // the stored hash alone.
    m_edit->beforeWrite = [this] {
        // Hashing is slow: done before the transaction takes its locks.
        const bool setPassword = isOperators() && (m_edit->isNew() || !m_password->text().isEmpty());
        m_newHash = setPassword ? HashPassword(m_password->text()) : QString();
        m_setPassword = setPassword;
    };
    m_edit->writeInside = [this] { writeInside(); };
    // A Refusal is shown as information and reported as handled (true). Any other error returns
    // false and stays with the controller.
    m_edit->saveFailed = [this](const Error &e) {
        if (!dynamic_cast<const Refusal *>(&e))
            return false;
        ui::Info(this, e.message());
        return true;
    };
    m_edit->afterSave = [this] { afterSave(); };
    // The remembered row is used only if it still exists. showCurrent then puts the row's stored
    // values back over whatever was typed.
    m_edit->afterCancel = [this] {
        if (m_rowBeforeNew >= 0 && m_rowBeforeNew < m_data->rowCount())
            m_data->setCurrentRow(m_rowBeforeNew);
        m_rowBeforeNew = -1;
        showCurrent();
        markGridRow();
    };
    // Operators are checked by code and name, roles by name alone.
    m_edit->checkDelete = [this] {
        const QString code = m_data->field(QStringLiteral("OperatorCode")).toString();
        const QString name = m_data->field(QStringLiteral("OperatorName")).toString();
        return isOperators() ? OperatorDeleteRefusal(code, name) : RoleDeleteRefusal(name);
    };
    m_edit->deleteRecord = [this] { deleteRecord(); };

    // Another row shown, or the rows read again: its fields and grants.
    connect(m_data, &DataSet::currentChanged, this, [this] {
        // While editing, a change of row or a re-read must not overwrite the typed values and tree
        // states.
        if (!m_edit->isEditing())
            showCurrent();
    });
    connect(m_data, &DataSet::rowsReset, this, [this] {
        if (!m_edit->isEditing())
            showCurrent();
    });
    // The page starts in browse state, with every field read-only.
    afterState(false);
}

bool OperatorPage::isOperators() const { return m_type == kOperatorType; }

bool OperatorPage::editing() const { return m_edit->isEditing(); }

QLineEdit *OperatorPage::lineEdit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
}

// With no rows, no row is made current, and showCurrent leaves every field empty and every tree
// node not granted.
void OperatorPage::load()
{
    m_data->open();
    if (!m_data->isEmpty())
        m_data->setCurrentRow(0);
    showCurrent();
}

// Called through afterStateChange on each state change and once from the constructor. Null fields
// of the role page are skipped.
void OperatorPage::afterState(bool editing)
{
    for (QLineEdit *e : {m_code, m_name, m_remark, m_password, m_tel, m_mail, m_im, m_mp})
        if (e)
            e->setReadOnly(!editing);
    // After "编辑" the code and name stay as they are: grants and
    // references follow them.
    if (editing && !m_edit->isNew()) {
        m_code->setReadOnly(true);
        m_name->setReadOnly(true);
    }
    for (ui::LookupCombo *c : {m_role, m_dept})
        if (c)
            c->setReadOnly(!editing);
    m_enabled->setEnabled(editing);
    SetTreeEditable(m_tree, editing);
}

void OperatorPage::showCurrent()
{
    // has is false when the data set is closed or has no current row. Every field then shows empty
    // and the checkbox unchecked.
    const bool has = m_data->isOpen() && m_data->currentRow() >= 0;
    auto val = [&](const char *f) { return has ? m_data->field(QLatin1String(f)).toString() : QString(); };
    m_code->setText(val("OperatorCode"));
    m_name->setText(val("OperatorName"));
    m_remark->setText(val("OperatorRemark"));
    m_enabled->setChecked(has && m_data->field(QStringLiteral("OperatorEnabled")).toBool());
    if (isOperators()) {
        m_role->setText(val("OperatorRole"));
        m_dept->setText(val("OperatorDept"));
        // Always emptied: the stored hash is never put into the box.
        m_password->clear();
        m_tel->setText(val("OperatorTel"));
        m_mail->setText(val("OperatorMail"));
        m_im->setText(val("OperatorIM"));
        m_mp->setText(val("OperatorMP"));
    }
    // Every node without a saved grant shows "not granted", whatever the
    // previous record had.
    const QString code = val("OperatorCode");
    m_shownGrants.clear();
    // Grants are read only for a shown record with a code. In every other case m_shownGrants stays
    // empty, so a later comparison treats every leaf as shown not granted.
    if (has && !code.isEmpty())
        ui::Guard(this, [&] { m_shownGrants = SavedGrants(code); });
    SetTreeStates(m_tree, m_shownGrants);
}

void OperatorPage::markGridRow()
{
    // Moves the grid's current index to the first visible column of the data set's current row.
    // With columns 0 and 1 hidden and row 2 current, that is index (2, 2). Nothing happens when
    // there is no row, no model, or the row lies beyond the model's rows.
    const int row = m_data->isOpen() ? m_data->currentRow() : -1;
    QAbstractItemModel *model = m_grid->model();
    if (row < 0 || !model || row >= model->rowCount())
        return;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!m_grid->isColumnHidden(c)) {
            m_grid->setCurrentIndex(model->index(row, c));
            return;
        }
}

void OperatorPage::takeTyped()
{
    // Code and name are taken only for a new record, since after "编辑" they are read-only and must
    // keep their stored values.
    const bool isNew = m_edit->isNew();
    auto put = [this](const char *field, const QVariant &typed) {
        const QString name = QLatin1String(field);
        const QVariant now = m_data->field(name);
        // Booleans are compared as booleans and everything else as text. A NULL remark and an
        // empty box both give "", so the field is not set.
        const bool same = typed.typeId() == QMetaType::Bool ? now.toBool() == typed.toBool() : now.toString() == typed.toString();
        if (!same)
            m_data->setField(name, typed);
    };
    if (isNew) {
        // Code and name are trimmed; other texts go in as typed.
        put("OperatorCode", m_code->text().trimmed());
        put("OperatorName", m_name->text().trimmed());
    }
    put("OperatorRemark", m_remark->text());
    put("OperatorEnabled", m_enabled->isChecked());
    if (isOperators()) {
        put("OperatorRole", m_role->text());
        put("OperatorDept", m_dept->text());
        put("OperatorTel", m_tel->text());
        put("OperatorMail", m_mail->text());
        put("OperatorIM", m_im->text());
        put("OperatorMP", m_mp->text());
    }
}

namespace {
// Copies the data set's current row into an OperatorRow, with every field as text except the
// enabled flag.
OperatorRow rowOf(const DataSet *d)
{
    auto val = [d](const char *f) { return d->field(QLatin1String(f)).toString(); };
    OperatorRow row;
    row.type = val("OperatorType");
    row.code = val("OperatorCode");
    row.name = val("OperatorName");
    row.role = val("OperatorRole");
    row.dept = val("OperatorDept");
    row.tel = val("OperatorTel");
    row.mail = val("OperatorMail");
    row.im = val("OperatorIM");
    row.mp = val("OperatorMP");
    row.remark = val("OperatorRemark");
    row.enabled = d->field(QStringLiteral("OperatorEnabled")).toBool();
    return row;
}
} // namespace

QString OperatorPage::validate()
{
    // The typed values must be in the row before it is read for the check. The type is forced to
    // this page's type, and the tree states are checked with it. A non-empty result is a refusal.
    takeTyped();
    OperatorRow row = rowOf(m_data);
    row.type = m_type;
    return OperatorSaveRefusal(row, m_edit->isNew(), TreeStates(m_tree));
}

void OperatorPage::writeInside()
{
    const QString code = m_data->field(QStringLiteral("OperatorCode")).toString();
    const QString key = journal::keyText({code});
    const bool isNew = m_edit->isNew();
    // Another administrator may have saved the same code since the check.
    if (isNew && OperatorCodeUses(code) > 1)
        throw Refusal(QString::fromUtf16(kCodeTaken));
    if (m_setPassword) {
        if (isNew) {
            // A new operator's hash is set unconditionally, since there is no earlier hash to
            // protect.
            Query(QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorCode = ?"), {m_newHash, code});
        } else {
            // Only over the hash there was when the edit began (an empty
            // password may be stored as NULL).
            QSqlQuery q = Query(QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorCode = ? "
                                               "and coalesce(OperatorPassWord, '') = ?"),
                                {m_newHash, code, m_hashAtEdit.isNull() ? QString(QLatin1String("")) : m_hashAtEdit});
            // No row updated means the stored hash is no longer the one seen at edit start, or the
            // row is gone. The save is refused before anything is journaled.
            if (q.numRowsAffected() == 0)
                refuseChanged(kOperatorTable,
                              QStringLiteral("操作员“%1 %2”").arg(code, m_data->field(QStringLiteral("OperatorName")).toString()),
                              key, QStringLiteral("“密码”"), {QStringLiteral("OperatorPassWord")});
            journal::record(Db::working(), kOperatorTable, QStringLiteral("修改"), {key});
        }
    }
    // Grants are written for new and edited records alike, after the password.
    writeGrants(code);
}

// Grants are saved as leaves; a branch only shows its leaves. A leaf is
// written only where its stored state is still the one shown when the
// edit began: one changed by another administrator meanwhile refuses the
// save, leaves changed by him alone are kept, and the branches are figured
// again from the leaves as they end up.
void OperatorPage::writeGrants(const QString &code)
{
    // mine is the tree as edited now. row is used both in the refusal message and in the final
    // check.
    const QHash<QString, int> mine = TreeStates(m_tree);
    OperatorRow row = rowOf(m_data);
    row.type = m_type;
    // A new record has no earlier grants to protect, so its tree is written as it stands.
    if (m_edit->isNew()) {
        WriteGrants(code, mine);
        return;
    }
    // A state of 2 or more counts as granted. A code missing from a hash defaults to 1, not
    // granted.
    auto granted = [](const QHash<QString, int> &states, const QString &c) { return states.value(c, 1) >= 2; };
    const QHash<QString, int> stored = SavedGrants(code);
    QStringList changed, clashed, clashedCodes;
    // For example, leaf L shown as 1, checked now, and stored as 2 because another administrator
    // granted it, is a clash. Leaf K, which only the other administrator changed, is left out of
    // changed and keeps its stored state.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // Branches are skipped: only leaves are compared and written.
        if ((*it)->childCount() > 0)
            continue;
        const QString c = (*it)->data(0, kAuthorityCodeRole).toString();
        if (granted(mine, c) == granted(m_shownGrants, c))
            continue;
        changed << c;
        if (granted(stored, c) != granted(m_shownGrants, c)) {
            clashedCodes << c;
            // The display text up to the first '|' names the leaf in the message.
            clashed << (*it)->text(0).section(QLatin1Char('|'), 0, 0).trimmed();
        }
    }
    if (!clashed.isEmpty())
        refuseChanged(kGrantTable,
                      QStringLiteral("%1“%2 %3”").arg(isOperators() ? QStringLiteral("操作员") : QStringLiteral("角色"), code, row.name),
                      journal::keyText({code}), QStringLiteral("权限") + quoted(clashed), clashedCodes);
    // The result starts from the stored states, so other administrators' changes are kept, and
    // only this user's changes are laid over them.
    QHash<QString, int> leaves = stored;
    for (const QString &c : std::as_const(changed))
        leaves.insert(c, mine.value(c, 1));
    // A scratch tree, never shown, recomputes branch states from the merged leaves.
    QTreeWidget merged;
    FillAuthorityTree(&merged, true);
    SetTreeStates(&merged, leaves);
    const QHash<QString, int> states = TreeStates(&merged);
    // What another administrator granted meanwhile may still cost the
    // logged-in operator his way into this window.
    if (const QString refusal = OperatorSaveRefusal(row, false, states); !refusal.isEmpty())
        throw Refusal(refusal);
    WriteGrants(code, states);
    // The grant change is journaled only when this user changed at least one leaf.
    if (!changed.isEmpty())
        journal::record(Db::working(), kGrantTable, QStringLiteral("修改"), {journal::keyText({code})});
}

void OperatorPage::afterSave()
{
    // The code is captured before the refresh re-reads the rows, so locate can find the saved
    // record again.
    const QString code = m_data->field(QStringLiteral("OperatorCode")).toString();
    // Cleared so that no later cancel jumps back to the row from before the save.
    m_rowBeforeNew = -1;
    ui::Guard(this, [&] {
        m_data->refresh();
        m_data->locate({{QStringLiteral("OperatorCode"), code}});
    });
    showCurrent();
    markGridRow();
    ui::Info(this, QString::fromUtf16(isOperators() ? kOperatorSaved : kRoleSaved));
}

void OperatorPage::deleteRecord()
{
    // The code is read before deleteRow, since the grants are deleted by it afterwards.
    const QString code = m_data->field(QStringLiteral("OperatorCode")).toString();
    try {
        // The row only as shown (gone already counts as done), and its
        // grants with it.
        Transaction tx;
        m_data->deleteRow();
        DataSet::applyAll({m_data});
        DeleteGrants(code);
        tx.commit();
    } catch (const ConflictError &) {
        // The flag tells cmdDelete that the failure was a conflict. Rethrowing leaves the
        // reporting to the controller.
        m_deleteConflict = true;
        throw;
    }
}

void OperatorPage::cmdDelete()
{
    // Reset first so that a flag from an earlier delete cannot trigger a refresh.
    m_deleteConflict = false;
    if (!m_edit->cmdDelete() && m_deleteConflict) {
        // Changed by another administrator: show what is stored now.
        ui::Guard(this, [this] { m_data->refresh(); });
    }
    // Runs whether the delete succeeded, failed or was declined, so the fields always match the
    // current row.
    showCurrent();
    markGridRow();
}

TfrmOperatorMng::TfrmOperatorMng(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmOperatorMng"));
    setWindowTitle(QStringLiteral("管理操作员"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcOperator"));
    m_operators = new OperatorPage(kOperatorType, m_pages);
    m_roles = new OperatorPage(kRoleType, m_pages);
    m_pages->addTab(m_operators, QStringLiteral("操作员管理"));
    m_pages->addTab(m_roles, QStringLiteral("角色管理"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_pages);
    // Each page's close request is passed on as the window's own, and each page reads its rows as
    // soon as it is built.
    for (OperatorPage *p : {m_operators, m_roles}) {
        connect(p, &OperatorPage::closeRequested, this, &TfrmOperatorMng::closeRequested);
        p->load();
    }
}

} // namespace qx::admin
