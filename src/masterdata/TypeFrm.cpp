/*
 * Manages one group's category tree stored in DicType, and provides the shared drop-down picker
 * behind every category box. Codes are digit strings with two digits per level, so a node's parent
 * code is its code minus its last two digits. SameLevelCode and LowerLevelCode derive the next
 * free code from the group's sorted codes. TfrmType switches between a browsing state (setDefault)
 * and an editing state (setEdit), and ADicType's flags tell cmdSave whether to insert or rename.
 * TfrmChooseType is one popup reused by each CategoryBox: its owner sets the group, fill mode and
 * target callbacks before popup(), and choose() splits the clicked "code-name" caption into those
 * callbacks.
 */
#include "TypeFrm.h"
#include "Common.h"
#include "MasterList.h"

#include "core/Database.h"
#include "core/Numbering.h"
#include "widgets/CategoryTree.h"
#include "widgets/MessageBox.h"
#include "widgets/PopupPlace.h"
#include "widgets/TipTicker.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::masterdata {

namespace {

// Shown by cmdSave when a new code fails the digit or even-length check, or has no existing
// parent.
const QString kCodeRule = QStringLiteral("类别编号必须由偶数位数字组成，且上级类别必须存在。");

// The next code after `highest` at the same width.
QString nextCode(const QString &highest, QString *refusal)
{
    // Leading zeros drop out in the conversion, so "0105" becomes 105. The result is then padded
    // back to the original width.
    const qint64 n = highest.toLongLong();
    // The last two digits are the counter within a level, so a highest code ending in 99 means the
    // level is full; "0199" is refused here.
    if (n % 100 == 99) {
        *refusal = QString::fromUtf16(kTooManyCategories);
        return {};
    }
    // For example, "0105" gives 106, which becomes "106" and is padded to "0106". A top-level "09"
    // gives "10" and needs no padding.
    QString t = QString::number(n + 1);
    if (t.size() < highest.size())
        t = t.rightJustified(highest.size(), QLatin1Char('0'));
    return t;
}

// A code is accepted only if it is non-empty, has even length and consists of ASCII digits only.
bool plausibleCode(const QString &code)
{
    if (code.isEmpty() || code.size() % 2 != 0)
        return false;
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// With no selection the level is the top one: length 2 and an empty prefix. Otherwise the siblings
// share the selected code minus its last two digits. Codes arrive in ascending order, so the last
// match is the highest. Example: selected "0102" with codes {"01","0101","0102","0105"} gives
// prefix "01" and highest "0105", so the result is "0106". With no match the result is prefix +
// "01", which is "01" for an empty tree.
QString SameLevelCode(const QStringList &codes, const QString &selected, QString *refusal)
{
    refusal->clear();
    const int len = selected.isEmpty() ? 2 : selected.size();
    const QString prefix = selected.left(len - 2);
    QString highest;
    for (const QString &c : codes)
        if (c.size() == len && c.startsWith(prefix))
            highest = c;
    if (highest.isEmpty())
        return prefix + QStringLiteral("01");
    return nextCode(highest, refusal);
}

// Children are exactly two digits longer than the selected code and start with it. For selected
// "01" with children "0101" and "0103" the result is "0104"; with no children it is "0101". An
// empty selection matches the length-2 codes, which acts like the top level.
QString LowerLevelCode(const QStringList &codes, const QString &selected, QString *refusal)
{
    refusal->clear();
    QString highest;
    for (const QString &c : codes)
        if (c.size() == selected.size() + 2 && c.startsWith(selected))
            highest = c;
    if (highest.isEmpty())
        return selected + QStringLiteral("01");
    return nextCode(highest, refusal);
}

// Maps the four known group names to their authority codes. Any other group gives an empty string.
QString CategoryAuthority(const QString &group)
{
    if (group == QStringLiteral("商品"))
        return QStringLiteral("S02M01A01");
    if (group == QStringLiteral("客户"))
        return QStringLiteral("S02M02A01");
    if (group == QStringLiteral("供应商"))
        return QStringLiteral("S02M03A01");
    if (group == QStringLiteral("壳体"))
        return QStringLiteral("Y01Y01A3B01");
    return {};
}

// ---------------------------------------------------------------- manager

TfrmType::TfrmType(const QString &group, bool showSelect, QWidget *parent) : QDialog(parent)
{
    // The group is fixed for the dialog's lifetime, and every query below filters on it.
    ADicType.TypeGroup = group;
    ADicType.ShowSelect = showSelect;
    setObjectName(QStringLiteral("TfrmType"));
    // QDialog::exec deletes a dialog carrying this attribute once it closes, so the pointer must
    // not be used after exec returns.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(group + QStringLiteral("类别管理"));
    m_tv = new ui::TvnTV(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    auto *body = new QHBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvType"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumWidth(230);
    body->addWidget(m_tree, 1);

    auto *side = new QVBoxLayout;
    auto *form = new QGridLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtTypeCode"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtTypeName"));
    auto *lc = new QLabel(QStringLiteral("类别编号："), this);
    auto *ln = new QLabel(QStringLiteral("类别名称："), this);
    lc->setBuddy(m_code);
    ln->setBuddy(m_name);
    form->addWidget(lc, 0, 0);
    form->addWidget(m_code, 0, 1);
    form->addWidget(ln, 1, 0);
    form->addWidget(m_name, 1, 1);
    side->addLayout(form);

    m_new = new QToolButton(this);
    m_new->setObjectName(QStringLiteral("btnNew"));
    m_new->setText(QStringLiteral("新建 &N"));
    // A click on the main part adds a sibling. The arrow opens the menu, which offers a sibling or
    // a child.
    m_new->setPopupMode(QToolButton::MenuButtonPopup);
    m_new->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_new->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *menu = new QMenu(m_new);
    menu->setObjectName(QStringLiteral("pmNew"));
    QAction *same = menu->addAction(QStringLiteral("新增同级节点"));
    same->setObjectName(QStringLiteral("mniAddSame"));
    QAction *lower = menu->addAction(QStringLiteral("新增下级节点"));
    lower->setObjectName(QStringLiteral("mniLower"));
    m_new->setMenu(menu);
    connect(m_new, &QToolButton::clicked, this, [this] { ui::Guard(this, [this] { cmdNewSameLevel(); }); });
    connect(same, &QAction::triggered, this, [this] { ui::Guard(this, [this] { cmdNewSameLevel(); }); });
    connect(lower, &QAction::triggered, this, [this] { ui::Guard(this, [this] { cmdNewLowerLevel(); }); });
    side->addWidget(m_new);
    // A null action, as for Help, leaves the button unconnected. Auto-default is off so a button
    // does not become the default merely by taking focus.
    auto button = [&](const char *name, const QString &caption, std::function<void()> action) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        if (action)
            connect(b, &QPushButton::clicked, this, [this, action] { ui::Guard(this, action); });
        side->addWidget(b);
        return b;
    };
    m_edit = button("btnEdit", QStringLiteral("编辑 &E"), [this] { cmdEdit(); });
    m_del = button("btnDel", QStringLiteral("删除 &D"), [this] { cmdDelete(); });
    m_save = button("btnSave", QStringLiteral("保存 &S"), [this] { cmdSave(); });
    m_select = button("btnSelect", QStringLiteral("选择 &L"), [this] { accept(); });
    side->addStretch(1);
    m_help = button("btnHelp", QStringLiteral("帮助 &H"), nullptr);
    m_close = button("btnClose", QStringLiteral("关闭 &C"), [this] { close(); });
    body->addLayout(side);
    lay->addLayout(body, 1);
    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_tips->setStyleSheet(QStringLiteral("color:#2F5597"));
    m_tips->setWordWrap(true);
    lay->addWidget(m_tips);
    m_ticker = new ui::TipTicker(m_tips, QStringLiteral("Type"), this);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { nodeClicked(); });
    // While Save is enabled the boxes hold unsaved input. Selection changes made by code at that
    // time, such as selectCaption in cmdSave before setDefault runs, therefore leave the boxes
    // alone.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_save->isEnabled())
            nodeClicked();
    });
    resize(480, 400);
    setDefault();
}

TfrmType::~TfrmType() = default;

void TfrmType::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The tree is filled and the first node selected only on the first show. Later shows keep the
    // current tree and selection.
    if (m_shown)
        return;
    m_shown = true;
    ui::Guard(this, [this] { fillTree(); });
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_ticker->start();
    setDefault();
    // The Select button is hidden unless the dialog was opened with showSelect, as
    // ShowCategoryEditor allows.
    m_select->setVisible(ADicType.ShowSelect);
}

void TfrmType::keyPressEvent(QKeyEvent *e)
{
    // Escape closes even while editing, so unsaved input is lost.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

QStringList TfrmType::codes() const
{
    QStringList out;
    // Codes are read fresh on each call. They are sorted as strings, which matches numeric order
    // among codes of one width; the same-level and lower-level code helpers rely on this.
    QSqlQuery q = Query(QStringLiteral("select TypeCode from DicType where TypeGroup = ? order by TypeCode"), {ADicType.TypeGroup});
    while (NextRow(q))
        out << q.value(0).toString();
    return out;
}

void TfrmType::fillTree() { m_tv->FillCategoryTree(m_tree, ADicType.TypeGroup); }

bool TfrmType::selectCaption(const QString &caption)
{
    // Walks every node depth first. When nothing matches it returns false and leaves the current
    // selection as it was.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->text(0) == caption) {
            m_tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

QString TfrmType::selectedCode() const { return ui::TvnTV::SelectedCategoryCode(m_tree); }

void TfrmType::nodeClicked()
{
    if (!m_tree->currentItem())
        return;
    m_code->setText(ui::TvnTV::SelectedCategoryCode(m_tree));
    m_name->setText(ui::TvnTV::SelectedCategoryName(m_tree));
}

void TfrmType::setDefault()
{
    m_new->setEnabled(true);
    m_edit->setEnabled(true);
    m_del->setEnabled(false);
    m_save->setEnabled(false);
    m_code->setReadOnly(true);
    m_name->setReadOnly(true);
    m_tree->setEnabled(true);
}

// Delete is enabled only in this state, so a node can be deleted only after Edit has been pressed.
void TfrmType::setEdit()
{
    m_new->setEnabled(false);
    m_edit->setEnabled(false);
    m_del->setEnabled(true);
    m_save->setEnabled(true);
    m_code->setReadOnly(false);
    m_name->setReadOnly(false);
    // The boxes belong to the node chosen when editing began.
    m_tree->setEnabled(false);
}

void TfrmType::cmdNewSameLevel()
{
    // The command does nothing while an edit is already in progress.
    if (m_save->isEnabled())
        return;
    QString refusal;
    const QString code = SameLevelCode(codes(), selectedCode(), &refusal);
    if (!refusal.isEmpty()) {
        ui::Info(this, refusal);
        return;
    }
    m_code->setText(code);
    m_name->clear();
    ADicType.NewFlag = true;
    setEdit();
    // A node not yet saved has nothing to delete. The code box stays editable, so the user may
    // overtype the proposed code, and cmdSave checks what was typed.
    m_del->setEnabled(false);
    m_name->setFocus();
}

void TfrmType::cmdNewLowerLevel()
{
    if (m_save->isEnabled())
        return;
    // An empty tree has no node to act as a parent.
    if (m_tree->topLevelItemCount() == 0) {
        ui::Info(this, QString::fromUtf16(kNoParentNode));
        return;
    }
    QString refusal;
    const QString code = LowerLevelCode(codes(), selectedCode(), &refusal);
    if (!refusal.isEmpty()) {
        ui::Info(this, refusal);
        return;
    }
    m_code->setText(code);
    m_name->clear();
    setEdit();
    // The child code stays read-only so the new node remains under its parent.
    m_code->setReadOnly(true);
    ADicType.NewFlag = true;
    m_name->setFocus();
}

void TfrmType::cmdEdit()
{
    // This only checks that the tree is not empty, not that a node is selected. The boxes keep
    // whatever nodeClicked last put in them.
    if (m_tree->topLevelItemCount() == 0) {
        ui::Info(this, QStringLiteral("没有任何节点可供编辑。"));
        return;
    }
    setEdit();
    ADicType.EditFlag = true;
}

void TfrmType::cmdSave()
{
    if (!m_save->isEnabled())
        return;
    const QString code = m_code->text();
    const QString name = m_name->text();
    // Names with '-' are refused because tree captions join the code and the name with a dash.
    if (name.contains(QLatin1Char('-'))) {
        ui::Info(this, QStringLiteral("类别名称不能包含“-”。"));
        return;
    }
    if (ADicType.NewFlag) {
        const QStringList all = codes();
        // The duplicate check runs against the codes in the database, not against the tree as it
        // is shown.
        if (all.contains(code)) {
            ui::Info(this, QStringLiteral("您期望新建的节点的编号或名称已经存在！"));
            return;
        }
        // A typed-over code must still fit the tree: digits, two per level, under an existing parent.
        if (!plausibleCode(code) || (code.size() > 2 && !all.contains(code.left(code.size() - 2)))) {
            ui::Info(this, kCodeRule);
            return;
        }
        InsertRow(QStringLiteral("DicType"),
                  {{QStringLiteral("TypeGroup"), ADicType.TypeGroup}, {QStringLiteral("TypeCode"), code}, {QStringLiteral("TypeName"), name}});
    } else if (ADicType.EditFlag) {
        // The code of an existing category never changes; a code that matches no row writes nothing.
        Query(QStringLiteral("update DicType set TypeName = ? where TypeGroup = ? and TypeCode = ?"), {name, ADicType.TypeGroup, code});
    }
    // The tree is rebuilt and the saved node reselected by its "code-name" caption before the
    // flags are cleared and the dialog returns to browsing.
    fillTree();
    selectCaption(code + QLatin1Char('-') + name);
    ADicType.NewFlag = ADicType.DeleteFlag = ADicType.EditFlag = false;
    setDefault();
}

void TfrmType::cmdDelete()
{
    if (!m_del->isEnabled())
        return;
    QTreeWidgetItem *item = m_tree->currentItem();
    // Only leaf nodes may be deleted; a node with child categories is refused first.
    if (item && item->childCount() > 0) {
        ui::Info(this, QStringLiteral("包含子类的节点不允许删除！"));
        return;
    }
    if (m_tree->topLevelItemCount() == 0 || !item) {
        ui::Info(this, QStringLiteral("没有任何节点可供删除。"));
        return;
    }
    // Depth-first index of the node, to select the one before it afterwards.
    int index = 0;
    // Example: in a tree 01, 0101, 02, deleting 02 gives index 2, so want is 1 and 0101 is
    // selected after the refill. Deleting the first node gives want 0.
    for (QTreeWidgetItemIterator it(m_tree); *it && *it != item; ++it)
        ++index;
    const QString code = ui::TvnTV::SelectedCategoryCode(m_tree);
    Query(QStringLiteral("delete from DicType where TypeGroup = ? and TypeCode = ?"), {ADicType.TypeGroup, code});
    fillTree();
    // After the first node the new first node is selected.
    const int want = std::max(0, index - 1);
    int i = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it, ++i)
        if (i == want) {
            m_tree->setCurrentItem(*it);
            break;
        }
    ADicType.NewFlag = ADicType.EditFlag = false;
    setDefault();
    // The boxes show the new selection, or are cleared when the tree is now empty.
    if (m_tree->currentItem())
        nodeClicked();
    else {
        m_code->clear();
        m_name->clear();
    }
}

void ShowCategoryEditor(QWidget *parent, const QString &group, bool showSelect)
{
    auto *f = new TfrmType(group, showSelect, parent);
    // Runs modally. The lists are refreshed only after the dialog has closed.
    f->exec();
    // Open lists of the group show the categories as they are now.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // A named list: the range of a for loop must not be a reference into a temporary.
        QList<MasterList *> lists = top->findChildren<MasterList *>();
        // The top-level widget may itself be a list. qobject_cast returns null otherwise, and the
        // loop skips nulls.
        lists << qobject_cast<MasterList *>(top);
        for (MasterList *list : std::as_const(lists))
            if (list && list->spec().pager.group == group)
                list->refreshTree(true);
    }
}

// ---------------------------------------------------------------- picker

namespace {
QPointer<TfrmChooseType> &pickerInstance()
{
    // A function-local QPointer becomes null when the picker is destroyed, so instance() then
    // builds a new one. The picker has no parent and is a top-level popup.
    static QPointer<TfrmChooseType> p;
    return p;
}
} // namespace

TfrmChooseType *TfrmChooseType::instance()
{
    if (!pickerInstance())
        pickerInstance() = new TfrmChooseType;
    return pickerInstance();
}

// Lets hidePopup hide the picker without creating one just to hide it.
bool TfrmChooseType::exists() { return !pickerInstance().isNull(); }

// As a Qt::Popup the panel closes when the user clicks outside it.
TfrmChooseType::TfrmChooseType(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("TfrmChooseType"));
    m_tv = new ui::TvnTV(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvType"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(m_tree);
    // One click picks (a click on a branch's arrow only opens the branch), as
    // does Enter on the current node.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { choose(item); });
    resize(260, 300);
}

void TfrmChooseType::keyPressEvent(QKeyEvent *e)
{
    // Enter picks the current node. Other keys, such as the arrows, keep their default tree
    // handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_tree->currentItem()) {
        choose(m_tree->currentItem());
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmChooseType::reload()
{
    // The tree is refilled on every popup because PickTypeGroup may have been changed by the box
    // that opened it. The first top-level node is expanded.
    ui::Guard(this, [this] { m_tv->FillCategoryTree(m_tree, PickTypeGroup); });
    if (m_tree->topLevelItemCount() > 0)
        m_tree->topLevelItem(0)->setExpanded(true);
}

void TfrmChooseType::choose(QTreeWidgetItem *item)
{
    // In read-only mode the picker just hides without filling anything.
    if (item && !PickReadOnly) {
        const QString caption = item->text(0);
        // The caption is split at the first dash: "0102-Bolts" gives code "0102" and name "Bolts".
        // A caption with no dash is taken whole as the code, with an empty name.
        const int dash = caption.indexOf(QLatin1Char('-'));
        const QString code = dash < 0 ? caption : caption.left(dash);
        const QString name = dash < 0 ? QString() : caption.mid(dash + 1);
        ui::Guard(this, [&] {
            if (FillMode == 1 && TargetNameBox)
                TargetNameBox(name);
            else if (FillMode == 2 && TargetNameBox)
                TargetNameBox(code);
            else if (FillMode == 3) {
                if (TargetNameBox)
                    TargetNameBox(name);
                if (TargetCodeBox)
                    TargetCodeBox(code);
            }
            // When asked, a new goods code is derived from the chosen category code via
            // NextGoodsCode, using the TGoods table and its GoodsCode column.
            if (GenerateGoodsCode && TargetGoodsCodeBox)
                TargetGoodsCodeBox(NextGoodsCode(code, QStringLiteral("TGoods"), QStringLiteral("GoodsCode")));
        });
    }
    hide();
}

void TfrmChooseType::popup(QWidget *box)
{
    reload();
    if (box) {
        // The panel is at least 260 pixels wide, or as wide as the box when the box is wider.
        resize(std::max(260, box->width()), 300);
        ui::ShowPopup(this, box);
    } else {
        show();
    }
    m_tree->setFocus();
}

CategoryBox::CategoryBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("cbbTypeName"));
    setEditable(true);
    // The box is editable only so it can display free text. Its line edit is read-only, so the
    // category is set only through the picker.
    lineEdit()->setReadOnly(true);
}

void CategoryBox::showPopup()
{
    if (!isEnabled())
        return;
    // prepare lets the owning form set the picker's group, mode and targets before popup() reloads
    // the tree. QComboBox's own list is never shown.
    if (prepare)
        prepare();
    TfrmChooseType::instance()->popup(this);
}

void CategoryBox::hidePopup()
{
    // The exists check avoids building a picker only to hide it.
    if (TfrmChooseType::exists())
        TfrmChooseType::instance()->hide();
    QComboBox::hidePopup();
}

} // namespace qx::masterdata
