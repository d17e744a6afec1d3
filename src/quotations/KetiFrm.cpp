/*
 * Holds two widgets. The first is a pop-up tree of the 壳体 categories that hands back the clicked
 * category. The second is the enclosure catalogue dialog, which browses TKeTi filtered by that
 * tree and edits it through an EditController. The controller drives the state, and its hooks here
 * copy the boxes into the row, recheck the code inside the save's transaction, reread and relocate
 * after a save, and delete through the data set. While editing, the boxes are writable, the tree
 * is locked and the category comes only from the pop-up. While browsing, each row change refreshes
 * the boxes. In select mode a menu turns the current row into sheet text and a price.
 */
#include "KetiFrm.h"

#include "core/Conflict.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "widgets/CategoryTree.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/EditController.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/PopupPlace.h"
#include "widgets/ToolButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::quotations {

namespace {

QString s(const char16_t *t) { return QString::fromUtf16(t); }

// Category group shared by the pop-up tree, the catalogue tree and the left join in reload.
const QString kGroup = QString::fromUtf16(u"壳体");

// A save refused inside its transaction (the code taken meanwhile): said
// as the checks before the save say theirs.
class Refusal : public Error {
public:
    using Error::Error;
};

} // namespace

// ---- TfrmKeTiType

TfrmKeTiType::TfrmKeTiType(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    // A Qt::Popup window closes when the user clicks outside it. Cancel only hides it, so the same
    // instance is reused on each popup.
    setObjectName(QStringLiteral("TfrmKeTiType"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvKeTiType"));
    m_tree->setHeaderHidden(true);
    m_tv = new ui::TvnTV(this);
    l->addWidget(m_tree, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(s(u"确定 &O"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(s(u"取消 &C"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    l->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &TfrmKeTiType::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    // One click on a category picks it (a click on a branch's arrow only opens the branch).
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { accept(); });
    resize(260, 300);
}

void TfrmKeTiType::reload()
{
    ui::Guard(this, [this] { m_tv->FillCategoryTree(m_tree, kGroup); });
}

void TfrmKeTiType::accept()
{
    // The caption node and an empty selection give an empty code, so the pop-up stays open and no
    // signal is sent.
    const QString code = ui::TvnTV::SelectedCategoryCode(m_tree);
    if (code.isEmpty())
        return;
    hide();
    emit picked(ui::TvnTV::SelectedCategoryName(m_tree), code);
}

void TfrmKeTiType::popup(QWidget *below)
{
    // The categories are read again on every popup, so categories added elsewhere show up.
    reload();
    ui::ShowPopup(this, below);
    m_tree->setFocus();
}

// ---- TfrmKeTi

QList<QPair<QString, QString>> TfrmKeTi::PickItems()
{
    return {{QStringLiteral("mniSpec"), s(u"只选择规格")},         {QStringLiteral("mniCode"), s(u"只选择编号")},
            {QStringLiteral("mniName"), s(u"只选择名称")},         {QStringLiteral("mniModel"), s(u"只选择型号")},
            {QStringLiteral("mniNameSpec"), s(u"名称及规格")},     {QStringLiteral("mniNameCode"), s(u"名称及编号")},
            {QStringLiteral("mniNameModel"), s(u"名称及型号")},    {QStringLiteral("mniAll"), s(u"全部都填写")}};
}

// Builds the text for a menu item from the enclosure's fields, joined by "/". With name "A", spec
// "B" and model "C", mniNameSpec gives "A/B" and mniAll gives "A/B/C"; mniAll leaves out the code.
// An unknown item gives an empty string.
QString TfrmKeTi::PickText(const QString &item, const QVariantMap &e)
{
    const QString code = e.value(QStringLiteral("KtCode")).toString();
    const QString name = e.value(QStringLiteral("KtName")).toString();
    const QString spec = e.value(QStringLiteral("KtSpec")).toString();
    const QString model = e.value(QStringLiteral("KtModel")).toString();
    const QString sl = QStringLiteral("/");
    if (item == QLatin1String("mniSpec"))
        return spec;
    if (item == QLatin1String("mniCode"))
        return code;
    if (item == QLatin1String("mniName"))
        return name;
    if (item == QLatin1String("mniModel"))
        return model;
    if (item == QLatin1String("mniNameSpec"))
        return name + sl + spec;
    if (item == QLatin1String("mniNameCode"))
        return name + sl + code;
    if (item == QLatin1String("mniNameModel"))
        return name + sl + model;
    if (item == QLatin1String("mniAll"))
        return name + sl + spec + sl + model;
    return {};
}

bool TfrmKeTi::PickEnclosure(QWidget *parent, QString *keTiText, double *price)
{
    TfrmKeTi w(parent, true);
    // A cancelled or closed dialog leaves both outputs untouched. Either output may be null to
    // skip it.
    if (ui::RunDialog(&w) != QDialog::Accepted && w.result() != QDialog::Accepted)
        return false;
    if (keTiText)
        *keTiText = w.pickedText();
    if (price)
        *price = w.pickedPrice();
    return true;
}

TfrmKeTi::~TfrmKeTi() = default;

TfrmKeTi::TfrmKeTi(QWidget *parent, bool selectMode) : QDialog(parent), m_select(selectMode)
{
    setObjectName(QStringLiteral("TfrmKeTi"));
    setWindowTitle(s(u"壳体资料管理"));
    m_data = new DataSet(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tlbKeTi"));
    layout->addWidget(bar);
    // An enclosure is known by its code; one without a code is nothing to delete.
    m_data->setUpdateTable(QStringLiteral("TKeTi"), {QStringLiteral("KtCode")});
    ui::EditPolicy policy;
    policy.deleteNeeds = QStringLiteral("KtCode");
    m_edit = new ui::EditController(m_data, this, policy);
    using ui::When;
    // The buttons ask their authority before anything else, as they always did.
    auto add = [&](const QString &name, const QString &caption, const QString &code, When when, std::function<void()> action) {
        return m_edit->addCommand(bar, name, caption, code, when, std::move(action));
    };
    add(QStringLiteral("btnNew"), s(u"新建 &N"), QStringLiteral("Y01Y02A3B02B1"), When::Browse, [this] { cmdNew(); });
    add(QStringLiteral("btnEdit"), s(u"编辑 &E"), QStringLiteral("Y01Y02A3B02B2"), When::Browse, [this] { cmdEdit(); });
    add(QStringLiteral("btnDelete"), s(u"删除 &D"), QStringLiteral("Y01Y02A3B02B3"), When::Browse, [this] { cmdDelete(); });
    add(QStringLiteral("btnSave"), s(u"保存 &S"), QString(), When::Edit, [this] { cmdSave(); });
    // Only the check: the grid exports through its own menu.
    add(QStringLiteral("btnExport"), s(u"导出 &E"), QStringLiteral("Y01Y02A3B02B1"), When::Browse, [] {});
    // Added without an action, because its menu items do the work, each calling pick with its
    // objectName.
    QPushButton *select = add(QStringLiteral("btnSelect"), s(u"选择 &C"), QString(), When::Browse, nullptr);
    auto *menu = new QMenu(select);
    menu->setObjectName(QStringLiteral("pmSelect"));
    for (const auto &[name, caption] : PickItems()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, n = name] { pick(n); });
    }
    select->setMenu(menu);
    // The bar's last action is the one just added for 选择, so that button is shown only in select
    // mode.
    bar->actions().constLast()->setVisible(m_select);
    add(QStringLiteral("btnClose"), s(u"关闭 &C"), QString(), When::Always, [this] { reject(); });

    auto *split = new QSplitter(this);
    m_tree = new QTreeWidget(split);
    m_tree->setObjectName(QStringLiteral("tvKeTi"));
    m_tree->setHeaderHidden(true);
    m_tv = new ui::TvnTV(this);
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    m_grid = new ui::DataGrid(right);
    m_grid->setObjectName(QStringLiteral("dbgrdhTKeti"));
    m_grid->setDataSet(m_data);
    rl->addWidget(m_grid, 1);
    auto *form = new QWidget(right);
    auto *g = new QGridLayout(form);
    g->setContentsMargins(0, 4, 0, 0);
    // Creates and places only the label, in column col*2. The caller places the box in column
    // col*2+1, so the type row can put a box and a button in the same cell.
    auto edit = [&](const QString &field, const QString &caption, int row, int col, QLineEdit *box) {
        box->setObjectName(QStringLiteral("edt") + field);
        auto *l = new QLabel(caption, form);
        l->setBuddy(box);
        g->addWidget(l, row, col * 2);
        return box;
    };
    m_code = edit(QStringLiteral("KtCode"), s(u"壳体编号："), 0, 0, new QLineEdit(form));
    g->addWidget(m_code, 0, 1);
    m_name = edit(QStringLiteral("KtName"), s(u"壳体名称："), 0, 1, new QLineEdit(form));
    g->addWidget(m_name, 0, 3);
    m_spec = edit(QStringLiteral("KtSpec"), s(u"壳体规格："), 1, 0, new QLineEdit(form));
    g->addWidget(m_spec, 1, 1);
    m_model = edit(QStringLiteral("KtModel"), s(u"壳体型号："), 1, 1, new QLineEdit(form));
    g->addWidget(m_model, 1, 3);
    m_price = new ui::NumberBox(form);
    m_price->setFormat(QStringLiteral("0.00"));
    edit(QStringLiteral("KtPrice"), s(u"壳体单价："), 2, 0, m_price);
    g->addWidget(m_price, 2, 1);
    // Renamed after the helper so the category box keeps its combo-style object name.
    m_typeName = edit(QStringLiteral("TypeName"), s(u"壳体类别："), 2, 1, new QLineEdit(form));
    m_typeName->setObjectName(QStringLiteral("cbbTypeName"));
    m_typeName->setReadOnly(true); // set through the category drop-down only
    m_typeButton = new QToolButton(form);
    m_typeButton->setObjectName(QStringLiteral("btnKtType"));
    m_typeButton->setText(QStringLiteral("…"));
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(m_typeName, 1);
    typeRow->addWidget(m_typeButton);
    g->addLayout(typeRow, 2, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    rl->addWidget(form);
    split->addWidget(m_tree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 620});
    layout->addWidget(split, 1);
    resize(820, 480);

    m_typePicker = new TfrmKeTiType(this);
    connect(m_typePicker, &TfrmKeTiType::picked, this, &TfrmKeTi::typePicked);
    connect(m_typeButton, &QToolButton::clicked, this, [this] { m_typePicker->popup(m_typeName); });
    for (auto signal : {&DataSet::opened, &DataSet::rowsReset})
        connect(m_data, signal, this, [this] { if (!m_edit->isEditing()) showRow(); });
    connect(m_data, &DataSet::currentChanged, this, [this] { if (!m_edit->isEditing()) showRow(); });
    m_edit->addBrowseGrid(m_grid);
    m_edit->afterStateChange = [this](bool editing) { afterState(editing); };
    m_edit->onNew = [this] {
        showRow();
        m_code->setFocus();
    };
    // A non-empty message from takeTyped stops the save. The empty string lets it go on.
    m_edit->validate = [this] { return takeTyped(); };
    m_edit->writeInside = [this] {
        // Another operator may have saved the same code meanwhile.
        const QString code = m_data->field(QStringLiteral("KtCode")).toString();
        // Runs after the row is written, so the saved row counts itself once. More than one row
        // means another row already holds this code.
        if (QueryValue(QStringLiteral("select count(*) from TKeTi where KtCode = ?"), {code}).toInt() > 1)
            throw Refusal(s(u"壳体编号“%1”已经存在，请重新输入！").arg(code));
    };
    m_edit->saveFailed = [this](const Error &e) {
        if (!dynamic_cast<const Refusal *>(&e))
            return false;
        ui::Info(this, e.message());
        return true;
    };
    m_edit->afterSave = [this] {
        // The code is kept before refresh so the same enclosure can be found again, because
        // rereading may move the current row.
        const QString code = m_data->field(QStringLiteral("KtCode")).toString();
        // The category's name and the others' changes come with the rows read again.
        ui::Guard(this, [&] {
            m_data->refresh();
            m_data->locate({{QStringLiteral("KtCode"), code}});
        });
        showRow();
    };
    m_edit->afterCancel = [this] { showRow(); };
    m_edit->deleteRecord = [this] {
        try {
            // Only as shown: one changed meanwhile is refused, one gone is done.
            m_data->deleteRow();
            m_data->applyUpdates();
        } catch (const ConflictError &) {
            // The flag tells cmdDelete that the failure was a conflict. The rethrow lets the
            // controller treat the delete as failed.
            m_deleteConflict = true;
            throw;
        }
    };
    // Picking a tree node filters the grid to that category's KtType.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this] { ui::TvnTV::FilterGridByCategory(m_tree, m_grid, true, QStringLiteral("KtType")); });

    ui::Guard(this, [this] {
        ui::BuildGrid(m_settings, m_grid, 34);
        m_tv->FillCategoryTree(m_tree, kGroup, s(u"壳体类别(全部)"));
        m_tree->expandToDepth(0);
    });
    reload();
    afterState(false);
}

QPushButton *TfrmKeTi::button(const QString &name) const { return m_edit->button(name); }

bool TfrmKeTi::isEditing() const { return m_edit->isEditing(); }

void TfrmKeTi::reload()
{
    ui::Guard(this, [this] {
        m_data->setQuery(QStringLiteral("select * from TKeTi left join (select * from DicType where DicType.TypeGroup = ?) b "
                                        "on TKeTi.KtType = b.TypeCode order by TKeTi.KtCode"),
                         {kGroup});
        m_data->open();
        m_data->fetchAll();
    });
    // The tree's current filter is applied again after rereading, so a reload keeps the category
    // view.
    ui::TvnTV::FilterGridByCategory(m_tree, m_grid, true, QStringLiteral("KtType"));
    showRow();
}

void TfrmKeTi::showRow()
{
    // With no open data set or no current row, every box is cleared.
    const bool has = m_data->isOpen() && m_data->currentRow() >= 0;
    auto text = [&](const char *f) { return has ? m_data->field(QLatin1String(f)).toString() : QString(); };
    m_code->setText(text("KtCode"));
    m_name->setText(text("KtName"));
    m_spec->setText(text("KtSpec"));
    m_model->setText(text("KtModel"));
    m_price->setValue(has ? m_data->field(QStringLiteral("KtPrice")) : QVariant());
    m_typeName->setText(text("TypeName"));
    // The category code is kept apart from the shown name, because takeTyped writes this code and
    // the name box is read-only.
    m_typeCode = text("KtType");
}

void TfrmKeTi::afterState(bool editing)
{
    // NumberBox is a QLineEdit here, so the price box is locked and unlocked together with the
    // text boxes.
    for (QLineEdit *e : {m_code, m_name, m_spec, m_model, static_cast<QLineEdit *>(m_price)})
        e->setReadOnly(!editing);
    m_typeButton->setVisible(editing);
    // The tree is locked while editing, so the grid's filter cannot change under the row being
    // edited.
    m_tree->setEnabled(!editing);
}

// The boxes into the row. An edited row gets only what differs from it,
// so a save writes (and checks against the other operators) just those
// fields; a new one gets every box.
QString TfrmKeTi::takeTyped()
{
    const QString code = m_code->text().trimmed();
    // Both the category and the code are required, checked before anything is written to the row.
    if (m_typeCode.isEmpty() || code.isEmpty())
        return s(u"“壳体类别”及“壳体编号”不能为空！");
    const bool isNew = m_edit->isNew();
    auto put = [this, isNew](const char *field, const QVariant &typed) {
        const QString name = QLatin1String(field);
        if (isNew) {
            m_data->setField(name, typed);
            return;
        }
        const QVariant now = m_data->field(name);
        const bool number = typed.typeId() == QMetaType::Double;
        // Numbers compare by null state and then by value, so a stored 12.5 and a typed 12.50
        // count as equal and are not written. Everything else compares as text.
        const bool same = number ? now.isNull() == typed.isNull() && (typed.isNull() || now.toDouble() == typed.toDouble())
                                 : now.toString() == typed.toString();
        if (!same)
            m_data->setField(name, typed);
    };
    put("KtCode", code);
    put("KtName", m_name->text());
    put("KtSpec", m_spec->text());
    put("KtModel", m_model->text());
    const QVariant price = m_price->value();
    // An empty price becomes a null double, so the comparison above takes the numeric path rather
    // than comparing "" with the stored number.
    put("KtPrice", price.isNull() ? QVariant(QMetaType(QMetaType::Double)) : price);
    put("KtType", m_typeCode);
    put("TypeName", m_typeName->text());
    return {};
}

void TfrmKeTi::cmdNew() { m_edit->cmdNew(); }

void TfrmKeTi::cmdEdit() { m_edit->cmdEdit(); }

void TfrmKeTi::cmdDelete()
{
    // Reset before each delete, so only a conflict from this attempt triggers the reread.
    m_deleteConflict = false;
    if (!m_edit->cmdDelete() && m_deleteConflict) {
        // Changed by another operator: show what is stored now.
        ui::Guard(this, [this] { m_data->refresh(); });
    }
    showRow();
}

void TfrmKeTi::cmdSave() { m_edit->cmdSave(); }

void TfrmKeTi::typePicked(const QString &name, const QString &code)
{
    // A late pick from the pop-up while browsing is ignored.
    if (!m_edit->isEditing())
        return;
    m_typeName->setText(name);
    m_typeCode = code;
}

void TfrmKeTi::pick(const QString &item)
{
    // Does nothing without a current row, so the dialog stays open.
    if (!m_data->isOpen() || m_data->currentRow() < 0)
        return;
    QVariantMap e;
    for (const char *f : {"KtCode", "KtName", "KtSpec", "KtModel"})
        e.insert(QLatin1String(f), m_data->field(QLatin1String(f)));
    m_pickedText = PickText(item, e);
    // A null price becomes 0.
    m_pickedPrice = m_data->field(QStringLiteral("KtPrice")).toDouble();
    accept();
}

} // namespace qx::quotations
