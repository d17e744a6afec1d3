#include "OperatorMngFrm.h"
#include "Admin.h"
#include "AuthorityTree.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/DataGrid.h"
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
#include <QVBoxLayout>

namespace qx::admin {

namespace {
// Codes of the page's commands: new, edit, delete.
struct PageCodes {
    const char *add, *edit, *remove;
};
constexpr PageCodes kOperatorCodes{"S01M03A01", "S01M03A02", "S01M03A03"};
constexpr PageCodes kRoleCodes{"S01M03B01", "S01M03B02", "S01M03B03"};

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
} // namespace

OperatorPage::OperatorPage(const QString &type, QWidget *parent) : QWidget(parent), m_type(type)
{
    const bool op = isOperators();
    const PageCodes codes = op ? kOperatorCodes : kRoleCodes;
    setObjectName(op ? QStringLiteral("tsOperator") : QStringLiteral("tsRole"));
    m_data = new DataSet(this);
    // The password hash stays out of the list: it is never shown.
    m_data->setQuery(QStringLiteral("select OperatorCode, OperatorName, OperatorRole, OperatorDept, OperatorTel, OperatorFax, "
                                    "OperatorMail, OperatorIM, OperatorMP, OperatorRemark, OperatorEnabled, OperatorType "
                                    "from DicOperator where OperatorType = ? order by OperatorCode"),
                     {m_type});

    auto *bar = new QToolBar(this);
    auto S = [](const char *a) { return QLatin1String(a); };
    m_new = ui::ToolButton(bar, S("btnNew"), QStringLiteral("新建 &N"), S(codes.add), [this] { cmdNew(); });
    m_edit = ui::ToolButton(bar, S("btnEdit"), QStringLiteral("编辑 &E"), S(codes.edit), [this] { cmdEdit(); });
    m_delete = ui::ToolButton(bar, S("btnDelete"), QStringLiteral("删除 &D"), S(codes.remove), [this] { cmdDelete(); });
    m_select = ui::ToolButton(bar, S("btnSelect"), QStringLiteral("选择 &K"), QString(), {});
    auto *menu = new QMenu(m_select);
    QAction *all = menu->addAction(QStringLiteral("全选"), this, [this] { SetAllNodes(m_tree, true); });
    all->setObjectName(QStringLiteral("mniSelectAll"));
    QAction *none = menu->addAction(QStringLiteral("全否"), this, [this] { SetAllNodes(m_tree, false); });
    none->setObjectName(QStringLiteral("mniSelectNone"));
    m_select->setMenu(menu);
    m_save = ui::ToolButton(bar, S("btnSave"), QStringLiteral("保存 &S"), QString(), [this] { cmdSave(); });
    m_cancel = ui::ToolButton(bar, S("btnCancel"), QStringLiteral("取消 &U"), QString(), [this] { cmdCancel(); });
    m_close = ui::ToolButton(bar, S("btnClose"), QStringLiteral("关闭 &C"), QString(), [this] { emit closeRequested(); });
    ui::CompactToolBar(bar);

    auto *panel = new QWidget(this);
    // Two columns of fields: the grid under them keeps its rows on a laptop.
    auto *form = new QGridLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    int slot = 0;
    auto addRow = [form, &slot](const QString &caption, QWidget *w) {
        const int row = slot / 2, col = (slot % 2) * 2;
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
    addRow(QString(), m_enabled);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(op ? QStringLiteral("dbgrdhOperator") : QStringLiteral("dbgrdhRole"));
    m_grid->setDataSet(m_data);
    ui::TDicGrid settings;
    ui::BuildGrid(settings, m_grid, op ? 7 : 8);
    m_grid->setEditable(false);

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

    connect(m_data, &DataSet::currentChanged, this, [this] {
        if (!m_editing)
            showCurrent();
    });
    setEditing(false);
}

bool OperatorPage::isOperators() const { return m_type == kOperatorType; }

QLineEdit *OperatorPage::lineEdit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
}

void OperatorPage::load()
{
    m_data->open();
    if (!m_data->isEmpty())
        m_data->setCurrentRow(0);
    showCurrent();
}

void OperatorPage::setEditing(bool editing)
{
    m_editing = editing;
    for (QPushButton *b : {m_new, m_edit, m_delete, m_close})
        b->setEnabled(!editing);
    for (QPushButton *b : {m_select, m_save, m_cancel})
        b->setEnabled(editing);
    for (QLineEdit *e : {m_code, m_name, m_remark, m_password, m_tel, m_mail, m_im, m_mp})
        if (e)
            e->setReadOnly(!editing);
    // After "编辑" the code and name stay as they are: grants and
    // references follow them.
    if (editing && !m_isNew) {
        m_code->setReadOnly(true);
        m_name->setReadOnly(true);
    }
    for (ui::LookupCombo *c : {m_role, m_dept})
        if (c)
            c->setReadOnly(!editing);
    m_enabled->setEnabled(editing);
    m_grid->setEnabled(!editing);
    SetTreeEditable(m_tree, editing);
}

void OperatorPage::showCurrent()
{
    const bool has = m_data->isOpen() && m_data->currentRow() >= 0;
    auto val = [&](const char *f) { return has ? m_data->field(QLatin1String(f)).toString() : QString(); };
    m_code->setText(val("OperatorCode"));
    m_name->setText(val("OperatorName"));
    m_remark->setText(val("OperatorRemark"));
    m_enabled->setChecked(has && m_data->field(QStringLiteral("OperatorEnabled")).toBool());
    if (isOperators()) {
        m_role->setText(val("OperatorRole"));
        m_dept->setText(val("OperatorDept"));
        m_password->clear();
        m_tel->setText(val("OperatorTel"));
        m_mail->setText(val("OperatorMail"));
        m_im->setText(val("OperatorIM"));
        m_mp->setText(val("OperatorMP"));
    }
    // Every node without a saved grant shows "not granted", whatever the
    // previous record had.
    SetTreeStates(m_tree, has ? SavedGrants(val("OperatorCode")) : QHash<QString, int>());
}

void OperatorPage::cmdNew()
{
    m_isNew = true;
    for (QLineEdit *e : {m_code, m_name, m_remark, m_password, m_tel, m_mail, m_im, m_mp})
        if (e)
            e->clear();
    for (ui::LookupCombo *c : {m_role, m_dept})
        if (c)
            c->setText(QString());
    m_enabled->setChecked(true);
    SetTreeStates(m_tree, {});
    setEditing(true);
    // The fields are a new record's now: no row of the list stays marked.
    m_grid->selectionModel()->clear();
    m_code->setFocus();
}

void OperatorPage::cmdEdit()
{
    if (!m_data->isOpen() || m_data->currentRow() < 0)
        return;
    m_isNew = false;
    setEditing(true);
}

void OperatorPage::cmdCancel()
{
    m_isNew = false;
    setEditing(false);
    showCurrent();
    markGridRow();
}

void OperatorPage::markGridRow()
{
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

void OperatorPage::cmdSave()
{
    OperatorRow row;
    row.type = m_type;
    row.code = m_code->text().trimmed();
    row.name = m_name->text().trimmed();
    row.remark = m_remark->text();
    row.enabled = m_enabled->isChecked();
    bool setPassword = false;
    QString password;
    if (isOperators()) {
        row.role = m_role->text();
        row.dept = m_dept->text();
        row.tel = m_tel->text();
        row.mail = m_mail->text();
        row.im = m_im->text();
        row.mp = m_mp->text();
        password = m_password->text();
        setPassword = m_isNew || !password.isEmpty();
    }
    const QString refusal = SaveOperator(row, m_isNew, TreeStates(m_tree), setPassword, password);
    if (!refusal.isEmpty()) {
        ui::Info(this, refusal);
        return;
    }
    m_isNew = false;
    setEditing(false);
    m_data->refresh();
    m_data->locate({{QStringLiteral("OperatorCode"), row.code}});
    showCurrent();
    markGridRow();
    ui::Info(this, QString::fromUtf16(isOperators() ? kOperatorSaved : kRoleSaved));
}

void OperatorPage::cmdDelete()
{
    if (!m_data->isOpen() || m_data->currentRow() < 0)
        return;
    const bool op = isOperators();
    if (!ui::Ask(this, QString::fromUtf16(op ? kAskDeleteOperator : kAskDeleteRole)))
        return;
    const QString code = m_data->field(QStringLiteral("OperatorCode")).toString();
    const QString name = m_data->field(QStringLiteral("OperatorName")).toString();
    const QString refusal = op ? OperatorDeleteRefusal(code, name) : RoleDeleteRefusal(name);
    if (!refusal.isEmpty()) {
        ui::Info(this, refusal);
        return;
    }
    DeleteOperatorRow(m_type, code);
    m_data->refresh();
    showCurrent();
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
    for (OperatorPage *p : {m_operators, m_roles}) {
        connect(p, &OperatorPage::closeRequested, this, &TfrmOperatorMng::closeRequested);
        p->load();
    }
}

} // namespace qx::admin
