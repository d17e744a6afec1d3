/*
 * Builds the shared master-data list window and its record editor. MasterList owns one DataSet
 * that the grid shows and the Pager loads; the refresh button, the 全部 command, the category tree
 * and the first show all load through PagerBar::cmdFirst, while the find command puts the
 * subclass's own statement straight on the dataset. Subclasses supply editor(), searchSql() and
 * the click hooks. MasterEditor is a dialog over the same DataSet, or one lent to it, whose
 * commands go through an EditController that calls the editor's virtual hooks around new, edit,
 * save and delete; syncState copies the controller's state into the mode and window title after
 * every change.
 */
#include "MasterList.h"
#include "Common.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/CategoryTree.h"
#include "widgets/DataGrid.h"
#include "widgets/EditController.h"
#include "widgets/DialogHooks.h"
#include "widgets/Export.h"
#include "widgets/FormBuilder.h"
#include "widgets/MessageBox.h"
#include "widgets/PublishedDataset.h"
#include "widgets/RecordCount.h"
#include "widgets/RecordWindow.h"
#include "widgets/TipTicker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::masterdata {

// Order matters below: the dataset and its pager exist before any widget that uses them, and the
// tree, print menu and print button exist before the last Guard block fills and enables them.
MasterList::MasterList(MasterListSpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);
    m_data = new DataSet(this);
    // The dataset is tied to the same table the pager counts and pages through.
    m_data->setUpdateTable(m_spec.pager.table);
    m_pager = new Pager(m_spec.pager, m_data, this);
    // A report dataset is published only when the spec names one; otherwise m_published stays
    // empty.
    if (!m_spec.reportDataset.isEmpty())
        m_published = std::make_unique<ui::PublishedDataset>(m_spec.reportDataset, m_data);
    m_tv = new ui::TvnTV(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("rztlbr1"));
    lay->addWidget(m_toolBar);
    // The mode numbers here are the ones openEditor and MasterEditor::start act on: 1 new, 2 edit,
    // 0 view.
    ToolButton(m_toolBar, QStringLiteral("btnNew"), QStringLiteral("新建 &N"), m_spec.codeNew, [this] { openEditor(1); });
    ToolButton(m_toolBar, QStringLiteral("btnEdit"), QStringLiteral("编辑 &E"), m_spec.codeEdit, [this] { openEditor(2); });
    ToolButton(m_toolBar, QStringLiteral("btnView"), QStringLiteral("查看 &V"), m_spec.codeView, [this] { openEditor(0); });
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(m_spec.searchCaption, m_toolBar));
    m_search = new QLineEdit(m_toolBar);
    m_search->setObjectName(m_spec.searchName);
    m_search->setMinimumWidth(120);
    m_search->setMaximumWidth(180);
    m_toolBar->addWidget(m_search);
    QPushButton *find = ToolButton(m_toolBar, QStringLiteral("btnFind"), QStringLiteral("查找 &F"), m_spec.codeFind, [this] { cmdFind(); });
    // Enter in the search box clicks the find button, so typing and clicking reach cmdFind by the
    // same route.
    connect(m_search, &QLineEdit::returnPressed, find, &QPushButton::click);
    // Refresh recounts and reloads page 1 under the current category and page size; unlike 全部 it
    // keeps the category.
    ToolButton(m_toolBar, QStringLiteral("btnRefresh"), QStringLiteral("刷新 &R"), QString(), [this] { firstPage(); });
    ToolButton(m_toolBar, QStringLiteral("btnAll"), QStringLiteral("全部 &A"), QString(), [this] { cmdAll(); });
    m_toolBar->addSeparator();
    // The print button has no action of its own; it only opens m_printMenu, which is filled at the
    // end of the constructor.
    QPushButton *print = ToolButton(m_toolBar, QStringLiteral("btnPrint"), QStringLiteral("打印 &P"), QString(), nullptr);
    m_printMenu = new QMenu(print);
    m_printMenu->setObjectName(QStringLiteral("pmPrint"));
    print->setMenu(m_printMenu);
    ToolButton(m_toolBar, QStringLiteral("btnExport"), QStringLiteral("导出 &E"), m_spec.codeExport,
               [this] { ui::ExportGrid(m_grid, m_spec.exportTitle, true); });
    m_toolBar->addSeparator();
    // These move the dataset's current row within the loaded page, not between pages.
    ToolButton(m_toolBar, QStringLiteral("btnFirst"), QStringLiteral("首项 &F"), QString(), [this] { m_data->first(); });
    ToolButton(m_toolBar, QStringLiteral("btnPrior"), QStringLiteral("前项 &P"), QString(), [this] { m_data->prior(); });
    ToolButton(m_toolBar, QStringLiteral("btnNext"), QStringLiteral("后项 &X"), QString(), [this] { m_data->next(); });
    ToolButton(m_toolBar, QStringLiteral("btnLast"), QStringLiteral("末项 &L"), QString(), [this] { m_data->last(); });
    m_toolBar->addSeparator();
    ToolButton(m_toolBar, QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), QString(), [this] { CloseModule(this); });

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    // Side: the dictionaries of the list, then the category tree.
    auto *side = new QWidget(split);
    auto *sideLay = new QVBoxLayout(side);
    sideLay->setContentsMargins(0, 0, 0, 0);
    sideLay->setSpacing(2);
    m_side = new ui::SideGroupBar(m_spec.side, QStringLiteral("基础资料"), 2, side);
    sideLay->addWidget(m_side);
    m_tree = new QTreeWidget(side);
    m_tree->setObjectName(m_spec.treeName);
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *refreshTv = new QAction(QStringLiteral("刷新类别"), m_tree);
    refreshTv->setObjectName(QStringLiteral("mniRefreshTv"));
    // Refreshing from the context menu rebuilds the tree with its caption node, whatever
    // rootOnOpen says.
    connect(refreshTv, &QAction::triggered, this, [this] { ui::Guard(this, [this] { refreshTree(true); }); });
    m_tree->addAction(refreshTv);
    sideLay->addWidget(m_tree, 1);
    // A click on the caption node clears the category, so every row is listed; any other node
    // narrows the list to codes beginning with that node's code (for example '01' also takes
    // '0102') and tells the subclass first through treeNodeClicked. Both cases reload page 1.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        ui::Guard(this, [&] {
            const bool root = item->data(0, ui::TvnTV::RootRole).toBool();
            const QString code = root ? QString() : ui::TvnTV::SelectedCategoryCode(m_tree);
            if (!root)
                treeNodeClicked(code, ui::TvnTV::SelectedCategoryName(m_tree));
            m_pager->setCategory(code);
            firstPage();
        });
    });

    auto *main = new QWidget(split);
    auto *mainLay = new QVBoxLayout(main);
    mainLay->setContentsMargins(0, 0, 0, 0);
    mainLay->setSpacing(2);
    auto *heading = new QLabel(m_spec.heading, main);
    heading->setObjectName(QStringLiteral("lblHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight:bold;color:#2F5597"));
    mainLay->addWidget(heading);
    m_grid = new ui::DataGrid(main);
    m_grid->setObjectName(m_spec.gridName);
    m_grid->setDataSet(m_data);
    // The column layout comes from the stored settings of the list's grid id and is kept in
    // m_gridSettings.
    ui::Guard(this, [this] { ui::BuildGrid(m_gridSettings, m_grid, m_spec.pager.gridId); });
    // Whole rows are selected and cells are not editable, so the double-click check below lets
    // every double-click open the editor in view mode.
    ui::GridOptions o = m_grid->options();
    o.rowSelect = true;
    m_grid->setOptions(o);
    m_grid->setEditable(false);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_gridMenu = new QMenu(m_grid);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_grid->isEditable()) // in a grid being edited the double-click edits the cell
            openEditor(0);
    });
    connect(m_grid, &QAbstractItemView::clicked, this, [this] { gridRowClicked(); });
    mainLay->addWidget(m_grid, 1);
    // 60 stands unless the stored page size of the layout replaces it; setRowsPerPage lifts
    // anything under 30 to 30.
    m_pager->setRowsPerPage(60);
    ui::Guard(this, [this] { m_pager->setRowsPerPage(ui::GetPacketRecords(m_spec.pager.gridId)); });
    m_bar = new PagerBar(m_pager, main);
    // The spin box shows the pager's size after that clamp, so a stored 10 appears as 30.
    m_bar->rowsBox()->setValue(m_pager->rowsPerPage());
    mainLay->addWidget(m_bar);
    // The side panel keeps its width when the window grows; only the grid side stretches.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    lay->addWidget(split, 1);
    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_tips->setStyleSheet(QStringLiteral("color:#2F5597"));
    lay->addWidget(m_tips);
    // The ticker is created here but only started on the first show.
    m_ticker = new ui::TipTicker(m_tips, m_spec.tipsType, this);

    // The print button is enabled when the spec has no print code or when that code is not
    // lacking.
    ui::Guard(this, [this, print] {
        refreshTree(m_spec.rootOnOpen);
        ui::FillPrintMenu(m_printMenu, m_spec.printId, this);
        print->setEnabled(m_spec.codePrint.isEmpty() || !LacksAuthority(m_spec.codePrint, false));
    });
}

MasterList::~MasterList() = default;

QPushButton *MasterList::button(const QString &name) const { return findChild<QPushButton *>(name); }

// Only the first show loads data and starts the tip ticker; later shows keep whatever page is
// loaded.
void MasterList::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        ui::Guard(this, [this] { firstPage(); });
        m_ticker->start();
    }
}

void MasterList::refreshTree(bool withRoot)
{
    m_tv->FillCategoryTree(m_tree, m_spec.pager.group, withRoot ? m_spec.rootCaption : QString());
    if (withRoot && m_tree->topLevelItemCount() > 0)
        m_tree->topLevelItem(0)->setExpanded(true);
}

void MasterList::firstPage()
{
    // Marking the list opened here means a page loaded before the first show is not loaded again
    // when the window appears.
    m_opened = true;
    // Loading goes through the bar, not the pager, so the page size typed in 每页： is taken first.
    m_bar->cmdFirst();
}

void MasterList::cmdAll()
{
    // Clearing the selection and current item leaves no category node highlighted while every
    // category is listed.
    m_tree->clearSelection();
    m_tree->setCurrentItem(nullptr);
    m_tree->collapseAll();
    m_pager->setCategory(QString());
    firstPage();
}

void MasterList::cmdFind()
{
    // The find statement replaces the dataset's paged query outright; the pager's page and total
    // and the bar's status stay as they were until the next page command.
    QVariantList params;
    const QString sql = searchSql(m_search->text(), &params);
    m_data->setBatchSize(512);
    m_data->setQuery(sql, params);
    m_data->open();
}

// Counts the rows now held in the dataset, which after a find, save or delete can differ from the
// pager's count, and overwrites the pager's status text.
void MasterList::updateCountLabel() { m_bar->status()->setText(ui::RecordCountText(m_data->rowCount())); }

void MasterList::openEditor(int mode)
{
    // editor() belongs to the subclass; when it returns null the command does nothing.
    MasterEditor *e = editor();
    if (!e)
        return;
    // start runs before the dialog is shown, so it opens already in new or edit state.
    e->start(mode);
    ui::RunDialog(e);
}

// ---------------------------------------------------------------- editor

MasterEditor::MasterEditor(MasterEditorSpec spec, MasterList *list, DataSet *rows)
    : QDialog(list), m_spec(std::move(spec)), m_list(list), m_data(rows ? rows : list->data())
{
    // The editor is a child dialog of the list and works on `rows` when given, else on the list's
    // own dataset, so its current row is then the list's current row.
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.viewCaption);
    m_binder = new ui::FieldBinder(m_data, this);
    // The authority codes sit on the buttons: the list asked already when
    // it opens the editor in new or edit.
    ui::EditPolicy policy;
    // A delete with nothing to delete and a failed delete show the same text.
    policy.nothingToDelete = QStringLiteral("删除失败或者已经没有记录可删除！");
    policy.deleteFailedMessage = policy.nothingToDelete;
    m_edit = new ui::EditController(m_data, this, policy);
    m_edit->addBinder(m_binder);
    // The controller calls these hooks inside its commands: beforeNew then onNew on new (the
    // binder is refreshed after onNew so values set there appear in the form), a non-empty
    // validate text refuses a save, writeInside runs inside the save's transaction, and a
    // non-empty checkDelete text refuses a delete.
    m_edit->beforeNew = [this] { beforeAppend(); };
    m_edit->onNew = [this] {
        onNew();
        m_binder->refresh();
    };
    m_edit->onEdit = [this] { onEdit(); };
    m_edit->validate = [this] { return checkSave(); };
    m_edit->beforeWrite = [this] { beforeWrite(); };
    m_edit->writeInside = [this] { writeInside(); };
    m_edit->checkDelete = [this] { return checkDelete(); };
    // Every state change of the controller runs syncState, keeping m_mode, m_editing and the title
    // in step.
    m_edit->afterStateChange = [this](bool) { syncState(); };

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("rztlbr1"));
    lay->addWidget(m_bar);
    using ui::When;
    auto add = [this](const char *name, const QString &caption, const QString &code, When when, std::function<void()> action) {
        return m_edit->addCommand(m_bar, QLatin1String(name), caption, code, when, std::move(action));
    };
    add("btnNew", QStringLiteral("新建 &N"), m_spec.codeNew, When::Browse, [this] { cmdNew(); });
    // The copy button exists only when the spec has a copy code, and it is added with neither an
    // authority code nor an action.
    if (!m_spec.codeCopy.isEmpty())
        add("btnCopy", QStringLiteral("复制 &C"), QString(), When::Browse, nullptr);
    add("btnEdit", QStringLiteral("编辑 &E"), m_spec.codeEdit, When::Browse, [this] { cmdEdit(); });
    add("btnDel", QStringLiteral("删除 &D"), m_spec.codeDel, When::Browse, [this] { cmdDelete(); });
    add("btnSave", QStringLiteral("保存 &S"), QString(), When::Edit, [this] { cmdSave(); });
    add("btnCancel", QStringLiteral("取消 &C"), QString(), When::Edit, [this] { cmdCancel(); });
    m_bar->addSeparator();
    add("btnFirst", QStringLiteral("首项 &F"), QString(), When::Browse, [this] { m_data->first(); });
    add("btnPrior", QStringLiteral("前项 &P"), QString(), When::Browse, [this] { m_data->prior(); });
    add("btnNext", QStringLiteral("后项 &X"), QString(), When::Browse, [this] { m_data->next(); });
    add("btnLast", QStringLiteral("末项 &L"), QString(), When::Browse, [this] { m_data->last(); });
    m_bar->addSeparator();
    QPushButton *print = add("btnPrint", QStringLiteral("打印 &P"), QString(), When::Browse, nullptr);
    m_printMenu = new QMenu(print);
    print->setMenu(m_printMenu);
    // Print is also gated by m_canPrint, which is still false here; the Guard block below sets it
    // before applyStates evaluates the condition.
    m_edit->setCondition(QStringLiteral("btnPrint"), [this] { return m_canPrint; });
    add("btnClose", QStringLiteral("关闭 &Q"), QString(), When::Always, [this] { close(); });

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcEdit"));
    lay->addWidget(m_pages, 1);
    // The form is built on the list's table with the label captions of the editor's grid id;
    // numbers use the '0.##' pattern, so 12.5 shows as 12.5 and 3.000 as 3.
    ui::FormOptions form;
    form.columns = m_spec.formColumns;
    form.gridId = m_spec.gridId;
    form.table = list->spec().pager.table;
    form.namesByKind = true;
    form.numberFormat = QStringLiteral("0.##");
    ui::BuildForm(m_pages, m_binder, m_spec.fields, form);
    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_tips->setStyleSheet(QStringLiteral("color:#2F5597"));
    lay->addWidget(m_tips);
    m_ticker = new ui::TipTicker(m_tips, m_spec.tipsType, this);
    ui::Guard(this, [this] {
        m_canPrint = m_spec.codePrint.isEmpty() || !LacksAuthority(m_spec.codePrint, false);
        ui::FillPrintMenu(m_printMenu, m_spec.printId, this);
    });
    // Button states are applied once every command and the print condition are registered.
    m_edit->applyStates();
    resize(1000, 580);
}

QPushButton *MasterEditor::button(const QString &name) const { return findChild<QPushButton *>(name); }

QWidget *MasterEditor::addPage(const QString &title)
{
    auto *w = new QWidget;
    m_pages->addTab(w, title);
    return w;
}

void MasterEditor::start(int mode)
{
    // An edit still open from an earlier run of the dialog is cancelled before the requested mode
    // starts.
    m_ticker->start();
    if (m_edit->isEditing())
        m_edit->cmdCancel();
    m_edit->applyStates();
    // syncState sets the browse mode and title first; cmdNew or cmdEdit then change them again
    // through afterStateChange.
    syncState();
    if (mode == 1)
        cmdNew();
    else if (mode == 2)
        cmdEdit();
}

void MasterEditor::syncState()
{
    m_editing = m_edit->isEditing();
    // Example: a new record being entered reports isNew, giving mode 1 and newCaption; an existing
    // record in edit gives 2 and editCaption; browsing gives 0 and viewCaption.
    m_mode = m_edit->isNew() ? 1 : m_editing ? 2 : 0;
    setWindowTitle(m_mode == 1 ? m_spec.newCaption : m_mode == 2 ? m_spec.editCaption : m_spec.viewCaption);
    afterStateChange();
}

void MasterEditor::cmdNew() { m_edit->cmdNew(); }

void MasterEditor::cmdEdit() { m_edit->cmdEdit(); }

void MasterEditor::cmdSave()
{
    // Only a save the controller reports as done refreshes the list's count label and calls
    // afterSave; a refused save leaves both alone.
    if (m_edit->cmdSave()) {
        m_list->updateCountLabel();
        afterSave();
    }
}

void MasterEditor::cmdCancel() { m_edit->cmdCancel(); }

void MasterEditor::cmdDelete()
{
    // Delete is ignored while a record is being edited; after a delete attempt the count label is
    // refreshed whatever the outcome.
    if (m_edit->isEditing())
        return;
    m_edit->cmdDelete();
    m_list->updateCountLabel();
}

void MasterEditor::keyPressEvent(QKeyEvent *e)
{
    // Escape goes through close() rather than QDialog's reject path, so closeEvent runs and what
    // was not saved is cancelled.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void MasterEditor::closeEvent(QCloseEvent *e)
{
    // Closing discards what was not saved.
    cmdCancel();
    QDialog::closeEvent(e);
}

} // namespace qx::masterdata
