/*
 * Provides pop-up pickers that let an editor choose a goods item, a client or supplier, or a bank
 * account from a grid and hand back a map of field values. It also provides a duplicate finder for
 * clients and suppliers, and helpers that hang a picker on an edit box. PickerPanel owns the
 * dataset and grid and loads rows through load. On accept it builds the map with the subclass's
 * valuesOf, emits accepted and closes; any hide without an accept emits cancelled. AttachBoxPicker
 * shows a panel under an editor and connects apply for that one use. The partner picker and the
 * merge window are each kept as a single instance held in a QPointer.
 */
#include "ChooseFrm.h"
#include "Common.h"
#include "MasterList.h"
#include "Pager.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/GoodsSearch.h"
#include "widgets/RecordWindow.h"
#include "widgets/FormBuilder.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/PopupPlace.h"

#include <QAction>
#include <QComboBox>
#include <QStyle>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::masterdata {

// Subclasses pass the object name, the grid layout id and the message shown when nothing can be
// picked. The grid is read-only and selects whole rows.
PickerPanel::PickerPanel(const QString &objectName, const QString &gridName, int gridId, const QString &emptyMessage, QWidget *parent)
    : QWidget(parent), m_empty(emptyMessage)
{
    setObjectName(objectName);
    m_data = new DataSet(this);
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(gridName);
    m_grid->setDataSet(m_data);
    ui::Guard(this, [&] { ui::BuildGrid(m_settings, m_grid, gridId); });
    ui::GridOptions o = m_grid->options();
    o.rowSelect = true;
    o.showRecNo = true;
    o.autoSortMarking = true;
    m_grid->setOptions(o);
    m_grid->setEditable(false);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        // Double-click accepts when the panel has no OK button or its OK button is enabled, so a
        // disabled OK also blocks double-click.
        if (auto *ok = findChild<QPushButton *>(QStringLiteral("btnOK")); !ok || ok->isEnabled())
            acceptCurrent();
    });
    resize(640, 360);
}

void PickerPanel::addButtons(QBoxLayout *into)
{
    // The object name btnOK is what the double-click handler in the constructor looks up.
    auto *ok = new QPushButton(QStringLiteral("确定 &O"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancelButton = new QPushButton(QStringLiteral("取消 &C"), this);
    cancelButton->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { acceptCurrent(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    into->addWidget(ok);
    into->addWidget(cancelButton);
}

// Replaces the query and reopens, so each call discards the rows shown before.
void PickerPanel::load(const QString &sql, const QVariantList &params)
{
    ui::Guard(this, [&] {
        m_data->setQuery(sql, params);
        m_data->open();
    });
}

// Returns false, after telling the user, when no row is current. m_accepting stays true across the
// emit and close, so the hideEvent that close triggers does not also emit cancelled.
bool PickerPanel::acceptCurrent()
{
    if (!m_data->isOpen() || m_data->currentRow() < 0) {
        ui::Info(this, m_empty);
        return false;
    }
    // m_last is stored before the emit, so receivers of accepted can already read it.
    m_last = valuesOf();
    m_accepting = true;
    emit accepted(m_last);
    close();
    m_accepting = false;
    return true;
}

// Cancelling only closes. hideEvent then emits cancelled because no accept is in progress.
void PickerPanel::cancel() { close(); }

void PickerPanel::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Gone without a pick, however it went (Esc, a click outside, the
    // window system): whoever opened it stops waiting for one.
    if (!m_accepting)
        emit cancelled();
}

void PickerPanel::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    // Return accepts only while the grid has focus. In the search box, Return fires returnPressed,
    // which clicks the find button instead.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_grid->hasFocus()) {
        acceptCurrent();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Installs the panel's top-level layout: a find box and button over the grid, where the button
// passes the box text to run. It also sets m_find, which mergeByKeyword later reads.
QVBoxLayout *PickerPanel::searchLayout(const QString &findName, std::function<void(const QString &)> run)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(findName);
    auto *find = new QPushButton(QStringLiteral(" 查询 &S"), this);
    find->setObjectName(QStringLiteral("btnFind"));
    connect(find, &QPushButton::clicked, this, [this, run] { run(m_find->text()); });
    connect(m_find, &QLineEdit::returnPressed, find, &QPushButton::click);
    top->addWidget(m_find, 1);
    top->addWidget(find);
    lay->addLayout(top);
    lay->addWidget(m_grid, 1);
    return lay;
}

// ---------------------------------------------------------------- goods for lines

TfrmChooseGoodsForBill::TfrmChooseGoodsForBill(QWidget *parent)
    : PickerPanel(QStringLiteral("TfrmChooseGoodsForBill"), QStringLiteral("dbgrdhTGoods"), 4,
                  QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"), parent)
{
    // The goods search runs over name, spec and model. Below the grid sit price, quantity and a
    // read-only amount, followed by the buttons.
    QVBoxLayout *lay = searchLayout(QStringLiteral("edtGoodsName"), [this](const QString &t) { search(t); });
    auto *bottom = new QHBoxLayout;
    auto number = [&](const char *name, const QString &caption) {
        auto *n = new ui::NumberBox(this);
        n->setObjectName(QLatin1String(name));
        n->setFormat(QStringLiteral("0.##"));
        n->setMaximumWidth(90);
        bottom->addWidget(new QLabel(caption, this));
        bottom->addWidget(n);
        return n;
    };
    m_price = number("edtPrice", QStringLiteral("单价："));
    m_number = number("edtNumber", QStringLiteral("数量："));
    m_money = number("edtMoney", QStringLiteral("金额："));
    m_money->setReadOnly(true);
    bottom->addStretch(1);
    addButtons(bottom);
    lay->addLayout(bottom);
    connect(m_price, &QLineEdit::textChanged, this, [this] { updateMoney(); });
    connect(m_number, &QLineEdit::textChanged, this, [this] { updateMoney(); });
    // Moving to a row fills the price from its GoodsQDPrice. A null price leaves the previous
    // value in the box.
    connect(m_data, &DataSet::currentChanged, this, [this] {
        if (m_data->currentRow() < 0)
            return;
        const QVariant p = m_data->field(QStringLiteral("GoodsQDPrice"));
        if (!p.isNull())
            m_price->setValue(p);
    });
    // The single parameter fills the placeholder of the base goods list query.
    load(BaseListSql(GoodsPagerSpec()) + QStringLiteral(" order by TGoods.GoodsID"), {QStringLiteral("商品")});
}

void TfrmChooseGoodsForBill::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Each opening starts with quantity 1 and no column filters.
    m_number->setValue(1.0);
    m_grid->clearFilterTexts();
}

void TfrmChooseGoodsForBill::updateMoney()
{
    const QVariant p = m_price->value(), n = m_number->value();
    // The amount is null when either box is empty; otherwise it is their product. For example,
    // price 2.5 and quantity 4 give 10.
    m_money->setValue(p.isNull() || n.isNull() ? QVariant() : QVariant(p.toDouble() * n.toDouble()));
}

void TfrmChooseGoodsForBill::search(const QString &text)
{
    // The fragment's parameters are appended after the base parameter, matching the order of the
    // placeholders: the base list's placeholder comes before the where clause.
    const SqlCondition c = GoodsFragmentCondition(
        text, {QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel")});
    load(BaseListSql(GoodsPagerSpec()) + QStringLiteral(" where %1 order by TGoods.GoodsID").arg(c.sql),
         QVariantList{QStringLiteral("商品")} + c.params);
}

QVariantMap TfrmChooseGoodsForBill::valuesOf() const
{
    QVariantMap v;
    auto f = [this](const char *name) { return m_data->field(QLatin1String(name)); };
    // The goods code is returned both as BillGoodsCode and as GoodsCode.
    v.insert(QStringLiteral("BillGoodsCode"), f("GoodsCode"));
    for (const char *n : {"GoodsCode", "GoodsName", "GoodsSpec", "GoodsModel", "GoodsUnits", "GoodsBarcode", "GoodsSafety", "GoodsClientCode",
                          "GoodsSupplier", "GoodsProduct"})
        v.insert(QLatin1String(n), f(n));
    const QVariant price = m_price->value();
    // A typed price wins. Otherwise GoodsQDPrice passes through NumberOrZero.
    v.insert(QStringLiteral("QuosPrice"), !price.isNull() ? price : NumberOrZero(f("GoodsQDPrice")));
    // QuosNumber is left out when the quantity box is empty, so the grid hook then leaves that
    // cell untouched.
    if (!m_number->value().isNull())
        v.insert(QStringLiteral("QuosNumber"), m_number->value());
    return v;
}

void TfrmChooseGoodsForBill::installGridHook()
{
    // Sets one global factory; each drop-down gets a fresh picker. The connection's context is the
    // grid, and the QPointer check also catches a grid destroyed or one without a dataset.
    ui::DataGrid::setGoodsDropDownFactory([](ui::DataGrid *grid, const QStringList &, const QStringList &assignBack) -> QWidget * {
        auto *w = new TfrmChooseGoodsForBill;
        QPointer<ui::DataGrid> g(grid);
        QObject::connect(w, &PickerPanel::accepted, grid, [g, assignBack](const QVariantMap &values) {
            if (!g || !g->dataSet())
                return;
            DataSet *d = g->dataSet();
            // The row written is the one current when the pick is accepted, not the one current
            // when the drop-down opened.
            const int row = d->currentRow();
            ui::Guard(g, [&] {
                // Only the fields the layout names are written back, each from the value of that name.
                for (const QString &f : assignBack)
                    if (values.contains(f) && d->hasField(f))
                        d->setValue(row, d->fieldIndex(f), values.value(f));
            });
        });
        return w;
    });
}

// ---------------------------------------------------------------- goods for samples

TfrmChooseGoodsForCbb::TfrmChooseGoodsForCbb(QWidget *parent)
    : PickerPanel(QStringLiteral("TfrmChooseGoodsForCbb"), QStringLiteral("dbgrdhTGoods"), 4,
                  QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"), parent)
{
    // Grid and buttons only, with no search box.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    addButtons(bottom);
    lay->addLayout(bottom);
}

void TfrmChooseGoodsForCbb::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Reloading on every show brings in goods added since the last opening.
    load(BaseListSql(GoodsPagerSpec()) + QStringLiteral(" order by TGoods.GoodsID"), {QStringLiteral("商品")});
    m_grid->clearFilterTexts();
}

QVariantMap TfrmChooseGoodsForCbb::valuesOf() const
{
    QVariantMap v;
    for (const char *n : {"GoodsCode", "GoodsName", "GoodsSpec", "GoodsModel", "GoodsUnits"})
        v.insert(QStringLiteral("Sp") + QLatin1String(n), m_data->field(QLatin1String(n)));
    return v;
}

// ---------------------------------------------------------------- partners

namespace {
QPointer<TfrmChooseClientOrSupplier> &partnerPicker()
{
    // The QPointer resets to null when the panel is destroyed, and instance() then builds a new
    // one.
    static QPointer<TfrmChooseClientOrSupplier> p;
    return p;
}
QPointer<TfrmMergeClientOrSupplier> &finder()
{
    static QPointer<TfrmMergeClientOrSupplier> p;
    return p;
}
} // namespace

// Created lazily without a parent, and reused on later calls.
TfrmChooseClientOrSupplier *TfrmChooseClientOrSupplier::instance()
{
    if (!partnerPicker())
        partnerPicker() = new TfrmChooseClientOrSupplier;
    return partnerPicker();
}

TfrmChooseClientOrSupplier::TfrmChooseClientOrSupplier(QWidget *parent)
    : PickerPanel(QStringLiteral("TfrmChooseClientOrSupplier"), QStringLiteral("dbgrdhTClientAndSupplier"), -1,
                  QStringLiteral("候选内容为空，请通过查询或新建往来单位后再试。"), parent)
{
    searchLayout(QStringLiteral("edtClientName"), [this](const QString &t) { search(t); });
    // Titles as the client list gives them, the supplier list's where it has none.
    ui::Guard(this, [this] {
        m_captions = ui::GetGridCaptions(10);
        m_captions.insert(ui::GetGridCaptions(9));
    });
    // The two merge actions added to the grid form its right-click menu. Each runs inside
    // ui::Guard.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *byKey = new QAction(QStringLiteral("合并往来[关键字]"), m_grid);
    byKey->setObjectName(QStringLiteral("mniMergeKeyword"));
    auto *byRow = new QAction(QStringLiteral("合并往来[当前项]"), m_grid);
    byRow->setObjectName(QStringLiteral("mniMergeCurrent"));
    connect(byKey, &QAction::triggered, this, [this] { ui::Guard(this, [this] { mergeByKeyword(); }); });
    connect(byRow, &QAction::triggered, this, [this] { ui::Guard(this, [this] { mergeByCurrent(); }); });
    m_grid->addAction(byKey);
    m_grid->addAction(byRow);
}

void TfrmChooseClientOrSupplier::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    reload();
}

void TfrmChooseClientOrSupplier::reload()
{
    // The query result decides the columns, so they are retitled after every load.
    load(QStringLiteral("select * from TClient order by ClientID"), {});
    titleColumns();
    m_grid->clearFilterTexts();
}

void TfrmChooseClientOrSupplier::search(const QString &text)
{
    // Wraps the text in wildcards and matches it against four columns, with the comparison word
    // chosen for the backend. For example, "abc" is bound four times as "%abc%".
    const QString q = QLatin1Char('%') + text + QLatin1Char('%');
    load(QStringLiteral("select * from TClient where ClientName %1 ? or ClientLegal %1 ? or ClientAbbr %1 ? or ClientContact %1 ? order by ClientID")
             .arg(dialect::like(Db::backend())),
         {q, q, q, q});
    titleColumns();
}

void TfrmChooseClientOrSupplier::titleColumns()
{
    // The dataset must be open, since its field names drive the columns.
    if (!m_data->isOpen())
        return;
    // Every column the lists title; the row key and the category code mean
    // nothing to the clerk, and whether a row is a client or a supplier comes first.
    QList<ui::GridColumn> cols;
    for (const QString &f : m_data->fieldNames()) {
        // Captions are looked up by the lower-cased field name. ClientFlag always gets a fixed
        // title, and fields with no caption, along with ClientType, are skipped.
        const QString key = f.toLower();
        ui::GridColumn c;
        c.field = f;
        c.caption = key == QLatin1String("clientflag") ? QStringLiteral("客户/供应商") : m_captions.value(key);
        if (c.caption.isEmpty() || key == QLatin1String("clienttype"))
            continue;
        // Width 190 for the name, 80 for the flag and 100 for all other columns.
        c.width = key == QLatin1String("clientname") ? 190 : key == QLatin1String("clientflag") ? 80 : 100;
        c.titleButton = true;
        cols << c;
    }
    QStringList now, want;
    for (const ui::GridColumn &c : m_grid->columns())
        now << c.field;
    for (const ui::GridColumn &c : std::as_const(cols))
        want << c.field;
    // Columns are replaced only when the field list differs or the grid is still on automatic
    // columns, so an unchanged list does not reset the grid.
    if (now != want || m_grid->hasAutoColumns())
        m_grid->setColumns(cols);
}

QVariantMap TfrmChooseClientOrSupplier::valuesOf() const
{
    auto f = [this](const char *n) { return m_data->field(QLatin1String(n)); };
    // Keys are the target record's field names, each taken from the matching TClient column.
    return {{QStringLiteral("ClientName"), f("ClientName")},          {QStringLiteral("BillClientCode"), f("ClientCode")},
            {QStringLiteral("QuoClientContact"), f("ClientContact")}, {QStringLiteral("QuoClientTel"), f("ClientTel")},
            {QStringLiteral("QuoClientContactMP"), f("ClientContactMP")}, {QStringLiteral("QuoClientFax"), f("ClientFax")}};
}

// Passes the current search text to the merge window, switched to clients, runs its search and
// shows it. Closing this picker then emits cancelled, because no accept is in progress.
void TfrmChooseClientOrSupplier::mergeByKeyword()
{
    TfrmMergeClientOrSupplier *f = TfrmMergeClientOrSupplier::instance();
    f->findBox()->setText(m_find->text());
    f->setKind(false);
    f->search();
    f->show();
    f->raise();
    close();
}

void TfrmChooseClientOrSupplier::mergeByCurrent()
{
    TfrmMergeClientOrSupplier *f = TfrmMergeClientOrSupplier::instance();
    // With no current row the text is empty. The merge search then matches every client name.
    f->findBox()->setText(m_data->currentRow() >= 0 ? m_data->field(QStringLiteral("ClientName")).toString() : QString());
    f->setKind(false);
    f->search();
    f->show();
    f->raise();
    close();
}

// ---------------------------------------------------------------- bank accounts

TfrmChooseBankForPayAndRec::TfrmChooseBankForPayAndRec(QWidget *parent)
    : PickerPanel(QStringLiteral("TfrmChooseBankForPayAndRec"), QStringLiteral("dbgrdhTBankAccount"), -1,
                  QStringLiteral("候选内容为空，请通过查询或新建往来单位后再试。"), parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_grid, 1);
    ui::GridOptions o = m_grid->options();
    // Gives the bank list a filter row, since it has no search box.
    o.filterRow = true; // the search panel
    m_grid->setOptions(o);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    addButtons(bottom);
    lay->addLayout(bottom);
    resize(520, 300);
}

void TfrmChooseBankForPayAndRec::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    load(QStringLiteral("select * from TBankAccount order by BaID"), {});
    QList<ui::GridColumn> cols;
    // Columns are reset on every show to four fixed fields, each 120 wide.
    for (auto [field, title] : {std::pair{"BaType", "类别"}, {"BaBankAccount", "账户"}, {"BaBankName", "银行"}, {"BaBankNo", "账号"}}) {
        ui::GridColumn c;
        c.field = QLatin1String(field);
        c.caption = QString::fromUtf8(title);
        c.width = 120;
        cols << c;
    }
    m_grid->setColumns(cols);
}

QVariantMap TfrmChooseBankForPayAndRec::valuesOf() const
{
    // Returns the bank name, account and number under the payment record's Pr field names.
    return {{QStringLiteral("PrBankName"), m_data->field(QStringLiteral("BaBankName"))},
            {QStringLiteral("PrBankAccount"), m_data->field(QStringLiteral("BaBankAccount"))},
            {QStringLiteral("PrBankNo"), m_data->field(QStringLiteral("BaBankNo"))}};
}

// ---------------------------------------------------------------- duplicate finder

TfrmMergeClientOrSupplier *TfrmMergeClientOrSupplier::instance()
{
    if (!finder())
        finder() = new TfrmMergeClientOrSupplier;
    return finder();
}

TfrmMergeClientOrSupplier::TfrmMergeClientOrSupplier(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmMergeClientOrSupplier"));
    setWindowTitle(QStringLiteral("合并往来资料"));
    m_data = new DataSet(this);
    m_binder = new ui::FieldBinder(m_data, this);
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->addWidget(new QLabel(QStringLiteral("名称："), bar));
    m_find = new QLineEdit(bar);
    m_find->setObjectName(QStringLiteral("edtFind"));
    m_find->setMaximumWidth(200);
    bar->addWidget(m_find);
    QPushButton *find = ToolButton(bar, QStringLiteral("btnFind"), QStringLiteral("查询 &F"), QString(), [this] { search(); });
    connect(m_find, &QLineEdit::returnPressed, find, &QPushButton::click);
    // Commands kept for their places; merging itself is not offered.
    for (auto [n, c] : {std::pair{"btnEdit", "编辑 &E"}, {"btnDel", "删除 &D"}, {"btnSave", "保存 &S"}, {"btnCancel", "取消 &C"}})
        ToolButton(bar, QLatin1String(n), QString::fromUtf8(c), QString(), nullptr);
    ToolButton(bar, QStringLiteral("btnClose"), QStringLiteral("关闭 &Q"), QString(), [this] { CloseModule(this); });
    lay->addWidget(bar);
    auto *kind = new QGroupBox(QStringLiteral("合并对象"), this);
    auto *kl = new QHBoxLayout(kind);
    m_clients = new QRadioButton(QStringLiteral("对客户进行合并"), kind);
    m_clients->setObjectName(QStringLiteral("rbClient"));
    m_suppliers = new QRadioButton(QStringLiteral("对供应商进行合并"), kind);
    m_suppliers->setObjectName(QStringLiteral("rbSupplier"));
    m_clients->setChecked(true);
    kl->addWidget(m_clients);
    kl->addWidget(m_suppliers);
    kl->addStretch(1);
    lay->addWidget(kind);
    auto *body = new QHBoxLayout;
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhTClient"));
    m_grid->setDataSet(m_data);
    m_grid->setEditable(false);
    body->addWidget(m_grid, 3);
    auto *pages = new QTabWidget(this);
    QList<ui::FieldSpec> fields;
    const char *names[] = {"TypeName", "ClientCode", "ClientName", "ClientAbbr", "ClientGrade", "ClientLegal", "ClientContact", "ClientContactMP",
                           "ClientTel", "ClientFax", "ClientEmail", "ClientAddress", "ClientSalesman", "ClientAdminDept", "ClientCurrency"};
    const char *captions[] = {"往来类别⊕：", "往来编号⊕：", "往来名称⊕：", "往来简称：", "往来等级：", "企业法人：", "主要联系人：", "联系人电话：",
                              "企业电话：", "传真号码：", "电子邮箱：", "联系地址：", "专管操作员：", "分管部门：", "交易货币："};
    // names and captions are parallel arrays of equal length, read by the same index.
    for (size_t i = 0; i < std::size(names); ++i) {
        ui::FieldSpec f;
        f.field = QLatin1String(names[i]);
        f.caption = QString::fromUtf8(captions[i]);
        fields << f;
    }
    // Adds twelve custom text fields on their own page, with zero-padded numbers: 7 becomes
    // ClientText07 and 文本07：.
    for (int i = 1; i <= 12; ++i) {
        ui::FieldSpec f;
        f.field = QStringLiteral("ClientText%1").arg(i, 2, 10, QLatin1Char('0'));
        f.caption = QStringLiteral("文本%1：").arg(i, 2, 10, QLatin1Char('0'));
        f.page = QStringLiteral("自定义字段");
        fields << f;
    }
    {
        ui::FormOptions form;
        form.columns = 1;
        form.namesByKind = true;
        form.numberFormat = QStringLiteral("0.##");
        ui::BuildForm(pages, m_binder, fields, form);
    }
    body->addWidget(pages, 2);
    auto *strategy = new QGroupBox(QStringLiteral("合并策略"), this);
    strategy->setMinimumWidth(120);
    body->addWidget(strategy, 1);
    lay->addLayout(body, 1);
    // Only m_suppliers drives the kind; setKind blocks its signals while setting both buttons, so
    // the toggle does not call itself again.
    connect(m_suppliers, &QRadioButton::toggled, this, [this] { setKind(m_suppliers->isChecked()); });
    setKind(false);
    resize(1000, 560);
}

bool TfrmMergeClientOrSupplier::suppliers() const { return m_suppliers->isChecked(); }

void TfrmMergeClientOrSupplier::setKind(bool sup)
{
    {
        const QSignalBlocker b(m_suppliers);
        m_suppliers->setChecked(sup);
        m_clients->setChecked(!sup);
    }
    // A change of kind closes the current result.
    m_data->close();
    // The result is closed because it belongs to the other kind. The grid layout is then rebuilt:
    // 10 for suppliers, 9 for clients.
    ui::Guard(this, [&] { ui::BuildGrid(m_settings, m_grid, sup ? 10 : 9); });
}

void TfrmMergeClientOrSupplier::search()
{
    // The kind word is bound twice, as the DicType group and as ClientFlag, so the joined type
    // names come from that kind's group. Empty text matches every name.
    const QString k = suppliers() ? QStringLiteral("供应商") : QStringLiteral("客户");
    ui::Guard(this, [&] {
        m_data->setQuery(QStringLiteral("select * from TClient left join (select * from DicType where DicType.TypeGroup = ?) b on "
                                        "TClient.ClientType = b.TypeCode where ClientFlag = ? and ClientName %1 ? order by TClient.ClientID")
                             .arg(dialect::like(Db::backend())),
                         {k, k, QVariant(QStringLiteral("%") + m_find->text() + QStringLiteral("%"))});
        m_data->open();
    });
}


namespace {
QPointer<PickerPanel> &openPicker()
{
    // Holds the last panel shown through AttachBoxPicker. It reads null once that panel is
    // destroyed.
    static QPointer<PickerPanel> p;
    return p;
}
} // namespace

QAction *AttachBoxPicker(QWidget *owner, QWidget *editor, const QString &name, std::function<PickerPanel *()> picker,
                         std::function<void(const QVariantMap &)> apply, std::function<bool()> active)
{
    // Works on a line edit, or on a combo's own line edit. Any other editor, or a combo with no
    // line edit, gets no action and returns nullptr.
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        line = combo->lineEdit();
    if (!line)
        return nullptr;
    QAction *a = line->addAction(owner->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    a->setObjectName(QStringLiteral("btnPick") + name);
    QObject::connect(a, &QAction::triggered, owner, [owner, editor, picker, apply, active] {
        if (active && !active())
            return;
        // The factory may return null, and then nothing opens.
        PickerPanel *p = picker();
        if (!p)
            return;
        openPicker() = p;
        // The list is shared because both handlers hold copies of drop and it is filled after they
        // are made. The first accept or cancel disconnects both, so a reused panel, such as the
        // partner picker, never calls an earlier apply.
        auto done = std::make_shared<QList<QMetaObject::Connection>>();
        auto drop = [done] {
            for (const auto &c : *done)
                QObject::disconnect(c);
        };
        *done << QObject::connect(p, &PickerPanel::accepted, owner, [apply, drop](const QVariantMap &v) {
            drop();
            apply(v);
        });
        *done << QObject::connect(p, &PickerPanel::cancelled, owner, drop);
        // Shown as a popup under the editor, so a click outside hides it, and hideEvent then
        // reports a cancel.
        p->setWindowFlag(Qt::Popup, true);
        ui::ShowPopup(p, editor);
        p->raise();
    });
    return a;
}

QAction *AttachPicker(ui::RecordWindow *window, const QString &field, std::function<PickerPanel *()> picker,
                      std::function<void(const QVariantMap &)> apply)
{
    // The picker opens only while the window is editing, and the action is shown only then: hidden
    // at first, then following stateChanged.
    QAction *a = AttachBoxPicker(window, window->editor(field), field, std::move(picker), std::move(apply),
                                 [window] { return window->isEditing(); });
    if (!a)
        return nullptr;
    a->setVisible(false);
    QObject::connect(window, &ui::RecordWindow::stateChanged, a, [a](bool editing) { a->setVisible(editing); });
    return a;
}

// Returns the panel last opened by AttachBoxPicker, or null once it is gone.
PickerPanel *OpenPicker() { return openPicker().data(); }

} // namespace qx::masterdata
