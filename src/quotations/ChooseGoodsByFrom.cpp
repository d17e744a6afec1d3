/*
 * Runs a modal goods selector that searches and pages through TGoods and appends one line per pick
 * to the opener through GoodsTarget::append. The constructor builds the search boxes, the category
 * tree, the paged grid and the pager bar, and it reads the config switches once. search() builds a
 * where clause from the boxes and the category. pick() turns the current row into line values
 * through lineValues(), hands them to the target and hides that goods code through
 * Private::applyFilter(). done() resets the picked list, the boxes and the filter, because
 * instance() keeps one window that every opener reuses.
 */
#include "ChooseGoodsByFrom.h"

#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/GoodsSearch.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/Pager.h"
#include "masterdata/TypeFrm.h"
#include "widgets/CategoryTree.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/ToolButton.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::quotations {

namespace {

// The grid id is used both to build the grid layout and to read the saved page size, so the
// selector keeps its own settings apart from the goods list.
constexpr int kGridId = 81;
const QString kGroup = QStringLiteral("商品");

// Pairs an edit box object name and its caption with the TGoods column that the box's text is
// matched against.
struct SearchBox {
    const char *name;
    const char *caption;
    const char *column;
};
// In the order the conditions are joined.
constexpr SearchBox kBoxes[] = {
    {"edtGoodsCode", "存货编号：", "GoodsCode"},     {"edtGoodsName", "存货名称：", "GoodsName"},
    {"edtGoodsSpec", "存货规格：", "GoodsSpec"},     {"edtGoodsModel", "存货型号：", "GoodsModel"},
    {"edtGoodsBarcode", "条形码：", "GoodsBarcode"}, {"edtGoodsSupplier", "供应商：", "GoodsSupplier"},
    {"edtGoodsProduct", "生产厂家：", "GoodsProduct"}, {"edtGoodsClientCode", "客方编号：", "GoodsClientCode"},
    {"edtGoodsMemo", "商品备注：", "GoodsMemo"},     {"edtGRichView", "详细说明：", "GRichView"},
};

// Starts from the goods list pager spec and changes only the grid id.
masterdata::PagerSpec selectorPagerSpec()
{
    masterdata::PagerSpec s = masterdata::GoodsPagerSpec();
    s.gridId = kGridId;
    return s;
}

// Pads to two digits, for example 3 gives "03", to build names such as QuosText03 and GoodsText03.
QString twoDigits(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

} // namespace

struct TfrmChooseGoodsByFrom::Private {
    GoodsTarget target;
    // Goods codes appended since the window was last closed; applyFilter hides these rows.
    QStringList picked;
    // Switches, read once when the window is made.
    bool itemDiscountOne = false, copyTexts = false, copyNumbers = false, fillExchange = false;
    double exchange = 0.0;

    DataSet *data = nullptr;
    masterdata::Pager *pager = nullptr;
    masterdata::PagerBar *bar = nullptr;
    ui::DataGrid *grid = nullptr;
    ui::TDicGrid settings;
    ui::TvnTV *tv = nullptr;
    QTreeWidget *tree = nullptr;
    // Index i matches kBoxes[i], and search() depends on that to find each box's column.
    QList<QLineEdit *> boxes; // as kBoxes
    masterdata::CategoryBox *category = nullptr;
    // Set only by the type picker's code callback; search() filters on this code, not on the text
    // shown in the box.
    QString categoryCode; // picked in 存货类别⊕
    QCheckBox *parentOnly = nullptr;
    QLabel *time = nullptr;
    // The goods editor needs a goods list beside it (for the category of new
    // items); a hidden one serves, the rows edited are the selector's.
    QPointer<masterdata::TfrmGoods> host;
    QPointer<masterdata::TfrmGoodsEdit> editor;

    // Every mode not ending in "Items" is an item line: "UsedForPactTQuoItem" is an item, and
    // "UsedForQuoteTQuoItems" is a component line.
    bool isItem() const { return !target.mode.endsWith(QLatin1String("Items")); }
    bool isQuote() const { return target.mode.startsWith(QLatin1String("UsedForQuote")); }

    // Picked goods leave the list; 只显示母件 keeps parents only.
    void applyFilter()
    {
        // Either index may be -1 if the list query lacks the column; the filter then skips the
        // code test, and with parents-only on it hides every row.
        const int code = data->fieldIndex(QStringLiteral("GoodsCode"));
        const int parent = data->fieldIndex(QStringLiteral("GoodsParent"));
        const bool parentsOnly = parentOnly->isChecked();
        // With nothing picked and parents-only off, the filter is removed entirely rather than
        // left as one that passes every row.
        if (picked.isEmpty() && !parentsOnly) {
            if (data->hasRowFilter())
                data->setRowFilter(nullptr);
            return;
        }
        // The picked codes are copied into a set, so the filter holds a snapshot, and each later
        // pick must call applyFilter again.
        const QSet<QString> hidden(picked.cbegin(), picked.cend());
        data->setRowFilter([=](const DataSet &ds, int row) {
            if (code >= 0 && hidden.contains(ds.sourceValue(row, code).toString()))
                return false;
            return !parentsOnly || (parent >= 0 && ds.sourceValue(row, parent).toBool());
        });
    }
};

// The QPointer becomes null if the window is deleted, and the next call then makes a new one;
// otherwise the same dialog is returned every time.
TfrmChooseGoodsByFrom *TfrmChooseGoodsByFrom::instance()
{
    static QPointer<TfrmChooseGoodsByFrom> w;
    if (!w)
        w = new TfrmChooseGoodsByFrom;
    return w;
}

TfrmChooseGoodsByFrom::TfrmChooseGoodsByFrom(QWidget *parent) : QDialog(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("TfrmChooseGoodsByFrom"));
    setWindowTitle(QStringLiteral("选择存货"));
    d->data = new DataSet(this);
    d->data->setUpdateTable(QStringLiteral("TGoods"));
    d->pager = new masterdata::Pager(selectorPagerSpec(), d->data, this);
    d->tv = new ui::TvnTV(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("rztlbr1"));
    lay->addWidget(bar);
    // Passes the authority code through to ToolButton; only 新建 and 编辑 supply one.
    auto add = [bar](const char *name, const QString &caption, const QString &code, std::function<void()> action) {
        return ui::ToolButton(bar, QLatin1String(name), caption, code, std::move(action));
    };
    add("btnClose", QStringLiteral("关闭 &Q"), {}, [this] { close(); });
    bar->addSeparator();
    QPushButton *select = add("btnSelect", QStringLiteral("选择 F4"), {}, [this] { pick(); });
    QPushButton *find = add("btnFind", QStringLiteral("查询 F5"), {}, [this] { search(); });
    bar->addSeparator();
    add("btnFirst", QStringLiteral("首项 &F"), {}, [this] { d->data->first(); });
    add("btnPrior", QStringLiteral("前项 &P"), {}, [this] { d->data->prior(); });
    add("btnNext", QStringLiteral("后项 &X"), {}, [this] { d->data->next(); });
    add("btnLast", QStringLiteral("末项 &L"), {}, [this] { d->data->last(); });
    bar->addSeparator();
    add("btnClear", QStringLiteral("清空 &C"), {}, [this] { clearSearch(); });
    QPushButton *create = add("btnNew", QStringLiteral("新建 F2"), QStringLiteral("S03B01B02"), [this] { openGoodsEditor(true); });
    QPushButton *edit = add("btnEdit", QStringLiteral("编辑 F3"), QStringLiteral("S03B01B03"), [this] { openGoodsEditor(false); });
    // Each shortcut clicks its button, so keys and buttons share one action.
    for (auto [key, button] : {std::pair{Qt::Key_F2, create}, {Qt::Key_F3, edit}, {Qt::Key_F4, select}, {Qt::Key_F5, find}})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, button, &QPushButton::click);

    // Search boxes, four pairs a row; the category picker takes the eighth place.
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(3);
    int slot = 0;
    // Slot n goes to row n/4, with its label in column 2*(n%4) and its editor in the column after.
    // For example, slot 7 is row 1, label column 6 and editor column 7.
    auto place = [&](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        form->addWidget(l, slot / 4, (slot % 4) * 2, Qt::AlignRight);
        form->addWidget(w, slot / 4, (slot % 4) * 2 + 1);
        ++slot;
    };
    for (const SearchBox &b : kBoxes) {
        // The category box takes slot 7, so the eighth box (客方编号) moves to slot 8, which is row 2,
        // column 0.
        if (slot == 7) {
            d->category = new masterdata::CategoryBox(this);
            // Runs before the shared type picker opens, so its settings and callbacks point at
            // this window each time, whichever form used the picker last.
            d->category->prepare = [this] {
                masterdata::TfrmChooseType *p = masterdata::TfrmChooseType::instance();
                p->PickTypeGroup = kGroup;
                p->FillMode = 3;
                p->PickReadOnly = false;
                p->GenerateGoodsCode = false;
                p->TargetNameBox = [this](const QString &v) { d->category->setEditText(v); };
                p->TargetCodeBox = [this](const QString &v) { d->categoryCode = v; };
                p->TargetGoodsCodeBox = nullptr;
            };
            place(QStringLiteral("存货类别⊕"), d->category);
        }
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(b.name));
        e->setClearButtonEnabled(true);
        connect(e, &QLineEdit::returnPressed, find, &QPushButton::click);
        d->boxes << e;
        place(QString::fromUtf8(b.caption), e);
    }
    d->parentOnly = new QCheckBox(QStringLiteral("只显示母件"), this);
    d->parentOnly->setObjectName(QStringLiteral("chkGoodsParentOnly"));
    // After the 11 slots, the checkbox sits at slot 11, which is row 2, column 6, and spans the
    // label and editor columns.
    form->addWidget(d->parentOnly, slot / 4, (slot % 4) * 2, 1, 2);
    // Only the editor columns (1, 3, 5, 7) stretch; the label columns keep their natural width.
    for (int c = 1; c < 8; c += 2)
        form->setColumnStretch(c, 1);
    lay->addLayout(form);
    connect(d->parentOnly, &QCheckBox::toggled, this, [this] { ui::Guard(this, [this] { d->applyFilter(); }); });

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    d->tree = new QTreeWidget(split);
    d->tree->setObjectName(QStringLiteral("tvGoods"));
    d->tree->setHeaderHidden(true);
    d->tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The root node clears the category, and any other node filters by its code. Either way, the
    // list restarts at the first page.
    connect(d->tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        ui::Guard(this, [&] {
            const bool root = item->data(0, ui::TvnTV::RootRole).toBool();
            d->pager->setCategory(root ? QString() : ui::TvnTV::SelectedCategoryCode(d->tree));
            d->bar->cmdFirst();
        });
    });
    auto *pages = new QTabWidget(split);
    pages->setObjectName(QStringLiteral("pgcGoods"));
    d->grid = new ui::DataGrid(pages);
    d->grid->setObjectName(QStringLiteral("dbgrdhChooseGoodsByFrom"));
    d->grid->setDataSet(d->data);
    ui::Guard(this, [this] { ui::BuildGrid(d->settings, d->grid, kGridId); });
    ui::GridOptions o = d->grid->options();
    o.rowSelect = true;
    d->grid->setOptions(o);
    d->grid->setEditable(false);
    connect(d->grid, &QAbstractItemView::doubleClicked, select, &QPushButton::click);
    pages->addTab(d->grid, QStringLiteral("存货列表"));
    // Stock is not kept by this program; the page only says so.
    auto *stock = new QLabel(QStringLiteral("本系统不登记库存数量，此处没有库存情况可显示。"), pages);
    stock->setObjectName(QStringLiteral("lblStock"));
    stock->setAlignment(Qt::AlignCenter);
    pages->addTab(stock, QStringLiteral("库存情况"));
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 1000});
    lay->addWidget(split, 1);

    d->pager->setRowsPerPage(ui::kDefaultPacketRecords);
    // Sets the default first, so if reading the saved page size fails inside Guard, the pager
    // still has a usable value.
    ui::Guard(this, [this] { d->pager->setRowsPerPage(ui::GetPacketRecords(kGridId)); });
    d->bar = new masterdata::PagerBar(d->pager, this);
    d->bar->rowsBox()->setValue(d->pager->rowsPerPage());
    d->time = new QLabel(this);
    d->time->setObjectName(QStringLiteral("lblTime"));
    // Assumes the pager bar's layout is a box layout; the spacing and the time label go right
    // after its first item.
    auto *barLay = static_cast<QBoxLayout *>(d->bar->layout());
    barLay->insertSpacing(1, 16);
    barLay->insertWidget(2, d->time);
    // The time belongs to a search; a page shows none.
    connect(d->pager, &masterdata::Pager::pageLoaded, this, [this] { d->time->clear(); });
    lay->addWidget(d->bar);

    ui::Guard(this, [this] {
        d->tv->FillCategoryTree(d->tree, kGroup, QStringLiteral("商品类别(全部)"));
        if (d->tree->topLevelItemCount() > 0)
            d->tree->topLevelItem(0)->setExpanded(true);
        // The switches are read only here, so a config change takes effect only in a new window.
        d->itemDiscountOne = GetConfigValue(QStringLiteral("Y01QP007"));
        d->copyTexts = GetConfigValue(QStringLiteral("Y01QP008"));
        d->copyNumbers = GetConfigValue(QStringLiteral("Y01QP009"));
        d->fillExchange = GetConfigValue(QStringLiteral("S01QP004"));
        d->exchange = GetConfigFloat(QStringLiteral("S01QP004"));
    });
    resize(1200, 680);
}

TfrmChooseGoodsByFrom::~TfrmChooseGoodsByFrom() = default;

void TfrmChooseGoodsByFrom::setTarget(GoodsTarget target) { d->target = std::move(target); }

QStringList TfrmChooseGoodsByFrom::picked() const { return d->picked; }

void TfrmChooseGoodsByFrom::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when the window is
    // restored, and they must not reload the list or move focus.
    if (e->spontaneous())
        return;
    // Each time the selector is shown by the program, it reloads the first page and focuses the
    // first search box.
    ui::Guard(this, [this] { d->bar->cmdFirst(); });
    d->boxes.first()->setFocus();
}

void TfrmChooseGoodsByFrom::keyPressEvent(QKeyEvent *e)
{
    // Enter never closes the selector: in the page box it turns the page,
    // the search boxes answer it themselves.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Every other Enter is swallowed, so QDialog never sees it and cannot trigger its default
        // button.
        if (d->bar->pageBox()->hasFocus())
            ui::Guard(this, [this] { d->bar->cmdGo(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmChooseGoodsByFrom::done(int r)
{
    // Clearing here means the reused window starts with no picks, empty boxes and no category the
    // next time any opener shows it.
    d->picked.clear();
    for (QLineEdit *e : std::as_const(d->boxes))
        e->clear();
    d->category->setEditText(QString());
    d->categoryCode.clear();
    ui::Guard(this, [this] { d->applyFilter(); });
    QDialog::done(r);
}

QVariantMap TfrmChooseGoodsByFrom::lineValues() const
{
    QVariantMap v;
    // An empty map means there is no current row; pick() checks the row before calling this.
    if (!d->data->isOpen() || d->data->currentRow() < 0)
        return v;
    auto g = [this](const QString &field) { return d->data->field(field); };
    v.insert(QStringLiteral("BillGoodsCode"), g(QStringLiteral("GoodsCode")));
    v.insert(QStringLiteral("QuosGoodsName"), g(QStringLiteral("GoodsName")));
    for (const char *f : {"GoodsName", "GoodsType", "GoodsSpec", "GoodsModel", "GoodsUnits", "GoodsBarcode", "GoodsClientCode", "GoodsSupplier",
                          "GoodsProduct", "GoodsMemo", "GRichView"})
        v.insert(QLatin1String(f), g(QLatin1String(f)));
    if (d->isQuote() && d->isItem())
        v.insert(QStringLiteral("TypeName"), g(QStringLiteral("TypeName")));
    v.insert(QStringLiteral("QuosPrice"), g(QStringLiteral("GoodsQDPrice")));
    v.insert(QStringLiteral("QuosInPrice"), g(QStringLiteral("GoodsInPrice")));
    v.insert(QStringLiteral("QuosTax"), g(QStringLiteral("GoodsTax")));
    v.insert(QStringLiteral("QuosNumber"), 1.0);
    // Example: in "UsedForQuoteTQuoItem" mode with the switch on, the discount is 1.0; in
    // "UsedForQuoteTQuoItems" mode, it is the header discount.
    v.insert(QStringLiteral("QuosDiscount"), d->isItem() && d->itemDiscountOne ? 1.0 : d->target.headerDiscount);
    // Component lines of a quote keep their own custom fields.
    const bool customFields = !(d->isQuote() && !d->isItem());
    if (customFields && d->copyTexts)
        for (int i = 1; i <= 6; ++i)
            v.insert(QStringLiteral("QuosText") + twoDigits(i), g(QStringLiteral("GoodsText") + twoDigits(i)));
    if (customFields && d->copyNumbers)
        for (int i = 1; i <= 3; ++i)
            v.insert(QStringLiteral("QuosNumber") + twoDigits(i), g(QStringLiteral("GoodsNumber") + twoDigits(i)));
    if (d->isItem() && d->fillExchange)
        v.insert(QStringLiteral("QuosExchange"), d->exchange);
    return v;
}

void TfrmChooseGoodsByFrom::pick()
{
    ui::Guard(this, [this] {
        const int row = d->data->currentRow();
        // With no append callback, nothing happens, and the row is not marked as picked.
        if (row < 0 || !d->target.append)
            return;
        const QVariantMap values = lineValues();
        d->target.append(values); // its error ends the pick here
        // The code is recorded only after append returns, so a failed append leaves the row
        // visible.
        d->picked << values.value(QStringLiteral("BillGoodsCode")).toString();
        d->applyFilter();
        // Keeps the cursor near where it was. Picking the last of 5 rows (row 4) leaves 4 rows, so
        // the cursor moves to row 3.
        if (d->data->rowCount() > 0)
            d->data->setCurrentRow(std::min(row, d->data->rowCount() - 1));
    });
}

void TfrmChooseGoodsByFrom::search()
{
    ui::Guard(this, [this] {
        QElapsedTimer clock;
        clock.start();
        QStringList conds;
        QVariantList params;
        for (int i = 0; i < d->boxes.size(); ++i) {
            const QString text = d->boxes.at(i)->text();
            if (text.isEmpty())
                continue;
            // Literal fragment; the fragment index answers where it covers the column.
            const SqlCondition c = GoodsFragmentCondition(text, {QLatin1String(kBoxes[i].column)});
            conds << c.sql;
            params << c.params;
        }
        if (!d->categoryCode.isEmpty()) {
            conds << QStringLiteral("TGoods.GoodsType = ?");
            params << d->categoryCode;
        }
        const QString where = conds.isEmpty() ? QString() : QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
        // The count uses the same where clause and parameters as the list, so the status matches
        // the query.
        const int n = QueryValue(QStringLiteral("select count(*) from TGoods") + where, params).toInt();
        d->data->setBatchSize(512);
        // The list query takes kGroup as its first parameter, ahead of the search parameters, in
        // the same order as the conditions.
        d->data->setQuery(masterdata::BaseListSql(d->pager->spec()) + where + QStringLiteral(" order by TGoods.GoodsID"),
                          QVariantList{kGroup} + params);
        d->data->open();
        {
            // Blocking signals lets the page box show 1 without its change handlers firing again.
            const QSignalBlocker block(d->bar->pageBox());
            d->bar->pageBox()->setValue(1);
        }
        d->bar->status()->setText(QStringLiteral("查询结果：%1条(1页)").arg(n));
        // elapsed() is in milliseconds, so 1234 ms shows as 1.234.
        d->time->setText(QStringLiteral("执行时间：%1秒").arg(QString::number(clock.elapsed() / 1000.0, 'g')));
    });
}

void TfrmChooseGoodsByFrom::clearSearch()
{
    for (QLineEdit *e : std::as_const(d->boxes))
        e->clear();
    d->category->setEditText(QString());
    d->categoryCode.clear();
    // Runs a search with no conditions, which lists all goods again.
    search();
}

void TfrmChooseGoodsByFrom::openGoodsEditor(bool isNew)
{
    // Editing needs a current row; a new item does not.
    if (!isNew && d->data->currentRow() < 0)
        return;
    // The hidden host and the editor are made once and reused. The editor works on this selector's
    // data set, so its changes land in these rows.
    if (!d->editor) {
        d->host = new masterdata::TfrmGoods(this);
        d->host->hide();
        d->editor = new masterdata::TfrmGoodsEdit(d->host, d->data);
    }
    if (isNew) {
        // A new item takes the category of the tree node, else of the current row.
        QTreeWidgetItem *node = d->tree->currentItem();
        // The root node means "all categories", so it gives no category, and the current row's
        // category is used instead.
        if (node && !node->data(0, ui::TvnTV::RootRole).toBool()) {
            d->host->rememberedCode = ui::TvnTV::SelectedCategoryCode(d->tree);
            d->host->rememberedName = ui::TvnTV::SelectedCategoryName(d->tree);
        } else if (d->data->currentRow() >= 0) {
            d->host->rememberedCode = d->data->field(QStringLiteral("GoodsType")).toString();
            d->host->rememberedName = d->data->field(QStringLiteral("TypeName")).toString();
        }
        // A new item opens modally, while editing opens modeless and is brought to the front.
        d->editor->start(1);
        ui::RunDialog(d->editor);
    } else {
        d->editor->start(2);
        d->editor->show();
        d->editor->raise();
    }
}

} // namespace qx::quotations
