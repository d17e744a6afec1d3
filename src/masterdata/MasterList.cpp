#include "MasterList.h"
#include "Common.h"
#include "DicDialog.h"
#include "TypeFrm.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/CategoryTree.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/Export.h"
#include "widgets/MessageBox.h"
#include "widgets/PublishedDataset.h"
#include "widgets/RecordWindow.h"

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

MasterList::MasterList(MasterListSpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);
    m_data = new DataSet(this);
    m_data->setUpdateTable(m_spec.pager.table);
    m_pager = new Pager(m_spec.pager, m_data, this);
    if (!m_spec.reportDataset.isEmpty())
        m_published = std::make_unique<ui::PublishedDataset>(m_spec.reportDataset, m_data);
    m_tv = new ui::TvnTV(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("rztlbr1"));
    lay->addWidget(m_toolBar);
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
    connect(m_search, &QLineEdit::returnPressed, find, &QPushButton::click);
    ToolButton(m_toolBar, QStringLiteral("btnRefresh"), QStringLiteral("刷新 &R"), QString(), [this] { firstPage(); });
    ToolButton(m_toolBar, QStringLiteral("btnAll"), QStringLiteral("全部 &A"), QString(), [this] { cmdAll(); });
    m_toolBar->addSeparator();
    QPushButton *print = ToolButton(m_toolBar, QStringLiteral("btnPrint"), QStringLiteral("打印 &P"), QString(), nullptr);
    m_printMenu = new QMenu(print);
    m_printMenu->setObjectName(QStringLiteral("pmPrint"));
    print->setMenu(m_printMenu);
    ToolButton(m_toolBar, QStringLiteral("btnExport"), QStringLiteral("导出 &E"), m_spec.codeExport,
               [this] { ui::ExportGrid(m_grid, m_spec.exportTitle, true); });
    m_toolBar->addSeparator();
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
    auto *groupTitle = new QLabel(QStringLiteral("基础资料"), side);
    groupTitle->setObjectName(QStringLiteral("lblGroupBar"));
    groupTitle->setStyleSheet(QStringLiteral("background:#2F5597;color:white;padding:4px;font-weight:bold"));
    sideLay->addWidget(groupTitle);
    auto *items = new QGridLayout;
    items->setSpacing(2);
    int i = 0;
    for (const SideItem &it : std::as_const(m_spec.side)) {
        auto *b = new QToolButton(side);
        b->setObjectName(it.name);
        b->setText(it.caption);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, [this, it] {
            ui::Guard(this, [&] {
                if (!it.authority.isEmpty() && LacksAuthority(it.authority, true))
                    return;
                if (!it.category.isEmpty())
                    ShowCategoryEditor(this, it.category, false);
                else
                    ShowPickListEditor(this, it.pickList, it.title);
            });
        });
        items->addWidget(b, i / 2, i % 2);
        ++i;
    }
    sideLay->addLayout(items);
    m_tree = new QTreeWidget(side);
    m_tree->setObjectName(m_spec.treeName);
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *refreshTv = new QAction(QStringLiteral("刷新类别"), m_tree);
    refreshTv->setObjectName(QStringLiteral("mniRefreshTv"));
    connect(refreshTv, &QAction::triggered, this, [this] { ui::Guard(this, [this] { refreshTree(true); }); });
    m_tree->addAction(refreshTv);
    sideLay->addWidget(m_tree, 1);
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
    ui::Guard(this, [this] { ui::BuildGrid(m_gridSettings, m_grid, m_spec.pager.gridId); });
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
    m_pager->setRowsPerPage(60);
    ui::Guard(this, [this] { m_pager->setRowsPerPage(ui::GetPacketRecords(m_spec.pager.gridId)); });
    m_bar = new PagerBar(m_pager, main);
    m_bar->rowsBox()->setValue(m_pager->rowsPerPage());
    mainLay->addWidget(m_bar);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    lay->addWidget(split, 1);
    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_tips->setStyleSheet(QStringLiteral("color:#2F5597"));
    lay->addWidget(m_tips);
    m_ticker = new TipTicker(m_tips, m_spec.tipsType, this);

    ui::Guard(this, [this, print] {
        refreshTree(m_spec.rootOnOpen);
        ui::FillPrintMenu(m_printMenu, m_spec.printId, this);
        print->setEnabled(m_spec.codePrint.isEmpty() || !LacksAuthority(m_spec.codePrint, false));
    });
}

MasterList::~MasterList() = default;

QPushButton *MasterList::button(const QString &name) const { return findChild<QPushButton *>(name); }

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
    m_opened = true;
    m_bar->cmdFirst();
}

void MasterList::cmdAll()
{
    m_tree->clearSelection();
    m_tree->setCurrentItem(nullptr);
    m_tree->collapseAll();
    m_pager->setCategory(QString());
    firstPage();
}

void MasterList::cmdFind()
{
    QVariantList params;
    const QString sql = searchSql(QLatin1Char('%') + m_search->text() + QLatin1Char('%'), &params);
    m_data->setBatchSize(512);
    m_data->setQuery(sql, params);
    m_data->open();
}

void MasterList::updateCountLabel() { m_bar->status()->setText(CountText(m_data->rowCount())); }

void MasterList::openEditor(int mode)
{
    MasterEditor *e = editor();
    if (!e)
        return;
    e->start(mode);
    ui::RunDialog(e);
}

// ---------------------------------------------------------------- editor

void BuildForm(QTabWidget *pages, ui::FieldBinder *binder, const QList<ui::FieldSpec> &fields, int columns, int gridId,
               const QString &mainPage)
{
    QHash<QString, QGridLayout *> grids;
    QHash<QString, int> nextSlot;
    auto layoutOf = [&](const QString &page) {
        if (QGridLayout *g = grids.value(page))
            return g;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *g = new QGridLayout(inner);
        g->setContentsMargins(8, 8, 8, 8);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(5);
        scroll->setWidget(inner);
        pages->addTab(scroll, page);
        grids.insert(page, g);
        return g;
    };
    using K = ui::FieldSpec::Kind;
    for (const ui::FieldSpec &f : fields) {
        const QString page = f.page.isEmpty() ? mainPage : f.page;
        QGridLayout *g = layoutOf(page);
        int &slot = nextSlot[page];
        const int span = std::clamp(f.span, 1, columns);
        if (slot % columns + span > columns)
            slot += columns - slot % columns;
        const int row = slot / columns, col = (slot % columns) * 2;
        QWidget *w = nullptr;
        QString name = QStringLiteral("edt") + f.field;
        switch (f.kind) {
        case K::Number: {
            auto *n = new ui::NumberBox;
            n->setFormat(f.format.isEmpty() ? QStringLiteral("0.##") : f.format);
            w = n;
            break;
        }
        case K::Memo: {
            auto *m = new QPlainTextEdit;
            m->setTabChangesFocus(true);
            m->setMinimumHeight(f.span == columns ? 60 : 44);
            w = m;
            break;
        }
        case K::Check: w = new QCheckBox; name = QStringLiteral("chk") + f.field; break;
        case K::PickList:
            w = new ui::LookupCombo(ui::LookupCombo::Source::PickList, f.list);
            name = QStringLiteral("cbb") + f.field;
            break;
        case K::Operators:
            w = new ui::LookupCombo(ui::LookupCombo::Source::Operators);
            name = QStringLiteral("cbb") + f.field;
            break;
        default: w = new QLineEdit; break;
        }
        w->setObjectName(name);
        QString caption = f.caption;
        if (caption.isEmpty()) {
            ui::Guard(nullptr, [&] { caption = ui::GetGridCaption(gridId, f.field); });
            caption = (caption.isEmpty() ? f.field : caption) + QStringLiteral("：");
        }
        auto *label = new QLabel(caption);
        label->setObjectName(QStringLiteral("lbl") + f.field);
        label->setAlignment(Qt::AlignRight | (f.kind == K::Memo ? Qt::AlignTop : Qt::AlignVCenter));
        label->setBuddy(w);
        g->addWidget(label, row, col);
        g->addWidget(w, row, col + 1, 1, span * 2 - 1);
        slot += span;
        binder->bind(w, f.field);
        if (f.locked)
            binder->lock(f.field);
    }
    for (QGridLayout *g : std::as_const(grids)) {
        for (int c = 0; c < columns; ++c)
            g->setColumnStretch(c * 2 + 1, 1);
        g->setRowStretch(g->rowCount(), 1);
    }
}

MasterEditor::MasterEditor(MasterEditorSpec spec, MasterList *list)
    : QDialog(list), m_spec(std::move(spec)), m_list(list), m_data(list->data())
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.viewCaption);
    m_binder = new ui::FieldBinder(m_data, this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("rztlbr1"));
    lay->addWidget(m_bar);
    ToolButton(m_bar, QStringLiteral("btnNew"), QStringLiteral("新建 &N"), m_spec.codeNew, [this] { cmdNew(); });
    if (!m_spec.codeCopy.isEmpty())
        ToolButton(m_bar, QStringLiteral("btnCopy"), QStringLiteral("复制 &C"), QString(), nullptr);
    ToolButton(m_bar, QStringLiteral("btnEdit"), QStringLiteral("编辑 &E"), m_spec.codeEdit, [this] { cmdEdit(); });
    ToolButton(m_bar, QStringLiteral("btnDel"), QStringLiteral("删除 &D"), m_spec.codeDel, [this] { cmdDelete(); });
    ToolButton(m_bar, QStringLiteral("btnSave"), QStringLiteral("保存 &S"), QString(), [this] { cmdSave(); });
    ToolButton(m_bar, QStringLiteral("btnCancel"), QStringLiteral("取消 &C"), QString(), [this] { cmdCancel(); });
    m_bar->addSeparator();
    ToolButton(m_bar, QStringLiteral("btnFirst"), QStringLiteral("首项 &F"), QString(), [this] { m_data->first(); });
    ToolButton(m_bar, QStringLiteral("btnPrior"), QStringLiteral("前项 &P"), QString(), [this] { m_data->prior(); });
    ToolButton(m_bar, QStringLiteral("btnNext"), QStringLiteral("后项 &X"), QString(), [this] { m_data->next(); });
    ToolButton(m_bar, QStringLiteral("btnLast"), QStringLiteral("末项 &L"), QString(), [this] { m_data->last(); });
    m_bar->addSeparator();
    QPushButton *print = ToolButton(m_bar, QStringLiteral("btnPrint"), QStringLiteral("打印 &P"), QString(), nullptr);
    m_printMenu = new QMenu(print);
    print->setMenu(m_printMenu);
    ToolButton(m_bar, QStringLiteral("btnClose"), QStringLiteral("关闭 &Q"), QString(), [this] { close(); });

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcEdit"));
    lay->addWidget(m_pages, 1);
    BuildForm(m_pages, m_binder, m_spec.fields, m_spec.formColumns, m_spec.gridId, QStringLiteral("基本信息"));
    m_tips = new QLabel(this);
    m_tips->setObjectName(QStringLiteral("lblTips"));
    m_tips->setStyleSheet(QStringLiteral("color:#2F5597"));
    lay->addWidget(m_tips);
    m_ticker = new TipTicker(m_tips, m_spec.tipsType, this);
    ui::Guard(this, [this] {
        m_canPrint = m_spec.codePrint.isEmpty() || !LacksAuthority(m_spec.codePrint, false);
        ui::FillPrintMenu(m_printMenu, m_spec.printId, this);
    });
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
    m_ticker->start();
    m_mode = 0;
    setEditState(false);
    if (mode == 1)
        cmdNew();
    else if (mode == 2)
        cmdEdit();
}

void MasterEditor::setEditState(bool editing)
{
    m_editing = editing;
    for (const char *n : {"btnNew", "btnCopy", "btnEdit", "btnDel", "btnFirst", "btnPrior", "btnNext", "btnLast"})
        if (QPushButton *b = button(QLatin1String(n)))
            b->setEnabled(!editing);
    button(QStringLiteral("btnPrint"))->setEnabled(!editing && m_canPrint);
    button(QStringLiteral("btnSave"))->setEnabled(editing);
    button(QStringLiteral("btnCancel"))->setEnabled(editing);
    m_binder->setEditable(editing);
    if (!editing)
        setWindowTitle(m_spec.viewCaption);
    afterStateChange();
}

void MasterEditor::cmdNew()
{
    if (m_editing)
        return;
    beforeAppend();
    m_mode = 1;
    setEditState(true);
    setWindowTitle(m_spec.newCaption);
    m_data->append();
    onNew();
    m_binder->refresh();
}

void MasterEditor::cmdEdit()
{
    if (m_editing || m_data->currentRow() < 0)
        return;
    m_mode = 2;
    setEditState(true);
    setWindowTitle(m_spec.editCaption);
    m_data->edit();
    onEdit();
}

void MasterEditor::cmdSave()
{
    if (!m_editing)
        return;
    const QString refusal = checkSave();
    if (!refusal.isEmpty()) {
        ui::Info(this, refusal);
        return;
    }
    const bool ok = ui::Guard(this, [this] {
        beforeWrite();
        m_data->post();
        m_data->applyUpdates();
    });
    if (!ok) {
        if (m_data->state() == DataSet::State::Browse && m_data->hasPendingChanges())
            ui::Guard(this, [this] { m_data->edit(); });
        return;
    }
    m_list->updateCountLabel();
    m_mode = 0;
    setEditState(false);
    afterSave();
}

void MasterEditor::cmdCancel()
{
    if (!m_editing)
        return;
    ui::Guard(this, [this] {
        m_data->cancel();
        m_data->cancelUpdates();
    });
    m_mode = 0;
    setEditState(false);
    m_binder->refresh();
}

void MasterEditor::cmdDelete()
{
    if (m_editing)
        return;
    if (!ui::Ask(this, QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？")))
        return;
    if (m_data->currentRow() < 0) {
        ui::Info(this, QStringLiteral("删除失败或者已经没有记录可删除！"));
        return;
    }
    const QString refusal = checkDelete();
    if (!refusal.isEmpty()) {
        ui::Info(this, refusal);
        return;
    }
    const bool ok = ui::Guard(this, [this] {
        m_data->deleteRow();
        m_data->applyUpdates();
    });
    if (!ok) {
        ui::Guard(this, [this] { m_data->cancelUpdates(); });
        ui::Info(this, QStringLiteral("删除失败或者已经没有记录可删除！"));
    }
    m_list->updateCountLabel();
    m_mode = 0;
}

void MasterEditor::keyPressEvent(QKeyEvent *e)
{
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
