/*
 * Copies quote documents. A TQuo header owns TQuos lines; item lines have ItemID 0, and each
 * component line's ItemID holds the QuosItemID of its item. CopyDocument reads a source document
 * into DocumentRows, and CopyRows writes those rows as a new document of the given kind through
 * linked data sets. TfrmCopyQuote lets the user search quotes and double-click item lines to
 * append them, one goods code at a time, to a TfrmQuote being edited.
 */
#include "CopyQuote.h"
#include "QuoteFrm.h"

#include "core/Authority.h"
#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/DocumentSave.h"
#include "core/Error.h"
#include "core/Session.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/SearchWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::quotations {

namespace {
// Builds a QString from a UTF-16 literal, so the Chinese texts need no source encoding.
QString s(const char16_t *text) { return QString::fromUtf16(text); }

// Copies every column of `from` the target set has, but its generated key.
void copyRow(DataSet &to, const QVariantMap &from, const QString &key)
{
    // The key comparison ignores case, and columns the target set lacks are dropped silently.
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) != 0 && to.hasField(it.key()))
            to.setField(it.key(), it.value());
}

// Maps each column name to its value; if two columns share a name, the later one wins.
QVariantMap rowOf(const QSqlRecord &r)
{
    QVariantMap m;
    for (int i = 0; i < r.count(); ++i)
        m.insert(r.fieldName(i), r.value(i));
    return m;
}
} // namespace

QString CopyRows(const QString &kind, const DocumentRows &source, bool withComponents)
{
    DataSet header, items, parts;
    header.setUpdateTable(QStringLiteral("TQuo"));
    // The condition matches no rows, so the set opens with TQuo's columns only and serves to
    // append the new header.
    header.setQuery(QStringLiteral("select * from TQuo where 1 = 0"));
    items.setUpdateTable(QStringLiteral("TQuos"));
    items.setQuery(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID = 0"));
    // Item lines take their QuosACode from the header, and parts take ItemID and QuosACode from
    // the current item row.
    items.setMaster(&header, {{QStringLiteral("QuosACode"), QStringLiteral("QuoACode")}});
    // Components follow the new key of the very item line they were under.
    parts.setUpdateTable(QStringLiteral("TQuos"));
    parts.setQuery(QStringLiteral("select * from TQuos where ItemID = ? and QuosACode = ?"));
    parts.setMaster(&items, {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}, {QStringLiteral("QuosACode"), QStringLiteral("QuosACode")}});
    header.open();

    header.append();
    copyRow(header, source.header, QStringLiteral("QuoID"));
    // Uses the session's business date when one is set; otherwise it uses today's date.
    const QDate today = session().BusinessDate.isValid() ? session().BusinessDate.date() : QDate::currentDate();
    header.setField(QStringLiteral("QuoFlag"), kind);
    header.setField(QStringLiteral("QuoACode"), source.code); // replaced by the new number inside the save
    header.setField(QStringLiteral("QuoSCode"), QString());
    header.setField(QStringLiteral("QuoDate"), today);
    // Validity, audit and update dates are emptied so the copy starts unaudited and unchanged.
    for (const char *f : {"QuoVDate", "QuoBDate", "QuoEDate", "AuditDate", "QuoUpDateDate"})
        header.setField(QLatin1String(f), QVariant());
    header.setField(QStringLiteral("QuoMaker"), session().CurrentOperatorName);
    header.setField(QStringLiteral("Auditer"), QString());
    header.setField(QStringLiteral("QuoUpDateMen"), QString());
    header.post();

    // Stores each source item key with the row of its copy, so components can later be put under
    // the right new row.
    QList<std::pair<qint64, int>> sourceItems; // source key, row in `items`
    for (const auto &[key, row] : source.items) {
        items.append();
        // QuosItemID is skipped so the copy gets its own key. ItemID 0 marks the row as an item
        // line, whatever the source held.
        copyRow(items, row, QStringLiteral("QuosItemID"));
        items.setField(QStringLiteral("ItemID"), 0);
        items.post();
        sourceItems.append({key, items.currentRow()});
    }
    if (withComponents) {
        for (const auto &[key, row] : sourceItems) {
            // Making the copied item current lets the master link fill in the parts' ItemID and
            // QuosACode.
            items.setCurrentRow(row);
            // value() gives an empty list for an item without components, so such items add
            // nothing.
            for (const QVariantMap &c : source.components.value(key)) {
                parts.append();
                copyRow(parts, c, QStringLiteral("QuosItemID"));
                parts.post();
            }
        }
    }
    const NumberRule rule{QStringLiteral("QuoACode"), kind == s(u"合同") ? 3 : 2, QString(), QStringLiteral("QuoDate")};
    return SaveDocument(&header, {&header, &items, &parts}, &rule);
}

QString CopyDocument(const QString &kind, const QString &source, bool withComponents)
{
    QSqlQuery head = Query(QStringLiteral("select * from TQuo where QuoACode = ?"), {source});
    // A missing source throws before anything is written.
    if (!head.next())
        throw Error(s(u"单据“%1”不存在，可能已被删除。").arg(source));
    DocumentRows rows;
    rows.code = source;
    rows.header = rowOf(head.record());
    // Items are read in key order, so the copies are appended in that order.
    QSqlQuery lines = Query(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID = 0 order by QuosItemID"), {source});
    while (lines.next())
        rows.items.append({lines.value(QStringLiteral("QuosItemID")).toLongLong(), rowOf(lines.record())});
    if (withComponents) {
        QSqlQuery comps = Query(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID > 0 order by QuosItemID"), {source});
        while (comps.next())
            rows.components[comps.value(QStringLiteral("ItemID")).toLongLong()].append(rowOf(comps.record()));
    }
    // When withComponents is false, components are neither read nor copied.
    return CopyRows(kind, rows, withComponents);
}

// ---------------------------------------------------------------- selective copy

struct TfrmCopyQuote::Private {
    QString mode;
    QPointer<TfrmQuote> target;
    ui::SearchWindow *list = nullptr;
    DataSet *items = nullptr, *parts = nullptr;
    ui::DataGrid *itemGrid = nullptr, *partGrid = nullptr;
    QTabWidget *pages = nullptr;
    // Cleared by search(); select() hides every item line whose goods code is in this list.
    QStringList copied; // goods codes already copied while this window is open
};

TfrmCopyQuote::TfrmCopyQuote(const QString &mode, TfrmQuote *target)
    : QDialog(target), d(std::make_unique<Private>())
{
    d->mode = mode;
    d->target = target;
    setObjectName(QStringLiteral("TfrmCopyQuote"));
    // Read once for the title, the size and the parts pane. select() reads the switch again on
    // each copy.
    const bool withParts = GetConfigValue(QStringLiteral("Y01QP002"));
    setWindowTitle(withParts ? s(u"选择性复制报价【提醒：含项目构件的复制过程需要消耗较长时间，请耐心等待。】") : s(u"选择性复制报价"));
    resize(withParts ? 1200 : 960, 620);
    auto *lay = new QVBoxLayout(this);

    ui::SearchSpec spec;
    spec.objectName = QStringLiteral("frmCopyQuoteList");
    spec.caption = s(u"报价单列表");
    spec.baseSql = QStringLiteral("select TQuo.QuoID, QuoFlag, ClientName, ClientCode, QuoDate, QuoACode, QuoOperation, QuoDeliverMode, "
                                  "QuoDeliverPlace, QuoPayMode, QuoPayPlace, Quoter, QuoTitle, QuoSCode, QuoType, QuoEstate, QuoMaker, "
                                  "DicOperator.OperatorDept from TQuo left join TClient on TQuo.BillClientCode = TClient.ClientCode "
                                  "left join DicOperator on DicOperator.OperatorName = TQuo.QuoMaker where 1=1");
    spec.orderBy = QStringLiteral(" order by TQuo.QuoID");
    spec.dateField = QStringLiteral("QuoDate");
    spec.makerField = QStringLiteral("QuoMaker");
    spec.codes.all = QStringLiteral("Y02Y01A4B05");
    spec.codes.ownDept = QStringLiteral("Y02Y01A4B04");
    // Only documents whose QuoFlag is 报价单 are listed.
    spec.conditions = {{QStringLiteral("QuoFlag"), ui::SearchCondition::Test::Equal, s(u"报价单")}};
    using F = ui::SearchFilter;
    spec.filters = {{QStringLiteral("ClientName"), s(u"对方单位："), F::Kind::Partner},
                    {QStringLiteral("QuoTitle"), s(u"报价主题：")},
                    {QStringLiteral("QuoACode"), s(u"系统编号：")},
                    {QStringLiteral("QuoType"), s(u"报价类别："), F::Kind::PickList, s(u"报价类别")},
                    {QStringLiteral("QuoSCode"), s(u"原始编号：")},
                    {QStringLiteral("QuoEstate"), s(u"业务状态："), F::Kind::PickList, s(u"报价状态")},
                    {QStringLiteral("Quoter"), s(u"报价员："), F::Kind::PickList, s(u"雇员资料")},
                    {QStringLiteral("QuoOperation"), s(u"业务员："), F::Kind::PickList, s(u"雇员资料")},
                    {QStringLiteral("QuoMaker"), s(u"制单员："), F::Kind::Operators}};
    spec.gridId = 39;
    spec.gridName = QStringLiteral("dbgrdhTQuo");

    auto *hint = new QLabel(QChar(0x3000) + s(u"1.查询报价单→2.查看报价单内容→3.双击您要复制的报价项目"), this);
    hint->setStyleSheet(QStringLiteral("color:#2F5597"));
    lay->addWidget(hint);
    d->pages = new QTabWidget(this);
    d->pages->setObjectName(QStringLiteral("pgcCopyQuote"));
    lay->addWidget(d->pages, 1);
    d->list = new ui::SearchWindow(spec);
    d->pages->addTab(d->list, s(u"报价单列表"));

    auto *content = new QWidget;
    auto *cv = new QVBoxLayout(content);
    cv->addWidget(new QLabel(s(u"以下是当前报价单的项目清单，双击可复制至新的报价单上。"), content));
    auto *split = new QSplitter(Qt::Vertical, content);
    cv->addWidget(split, 1);
    d->items = new DataSet(this);
    d->items->setQuery(QStringLiteral("select TQuos.*, g.GoodsCode, g.GoodsName, g.GoodsType, g.GoodsSpec, g.GoodsModel, g.GoodsUnits, "
                                      "g.GoodsBarcode, g.GoodsClientCode, g.GoodsSupplier, g.GoodsProduct, g.GoodsMemo, g.GRichView, "
                                      "t.TypeName from TQuos left join TGoods g on g.GoodsCode = TQuos.BillGoodsCode left join DicType t "
                                      "on t.TypeCode = g.GoodsType and t.TypeGroup = '商品' where TQuos.QuosACode = ? and TQuos.ItemID = 0 "
                                      "order by TQuos.QuosShowID, TQuos.QuosItemID"));
    // Item lines follow the quote selected in the search results.
    d->items->setMaster(d->list->results(), {{QStringLiteral("QuosACode"), QStringLiteral("QuoACode")}}, false);
    d->itemGrid = new ui::DataGrid(split);
    d->itemGrid->setObjectName(QStringLiteral("dbgrdhTQuoItem"));
    d->itemGrid->setDataSet(d->items);
    d->itemGrid->setEditable(false);
    ui::TDicGrid settings;
    ui::Guard(this, [&] { ui::BuildGrid(settings, d->itemGrid, 15); });
    connect(d->itemGrid, &QAbstractItemView::doubleClicked, this, [this] { select(); });
    if (withParts) {
        auto *partsBox = new QWidget(split);
        auto *pv = new QVBoxLayout(partsBox);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->addWidget(new QLabel(s(u"以下是当前报价项目的构件明细，暂时不能选择性复制。"), partsBox));
        d->parts = new DataSet(this);
        d->parts->setQuery(QStringLiteral("select TQuos.*, g.GoodsName, g.GoodsSpec, g.GoodsModel, g.GoodsUnits from TQuos left join TGoods g "
                                          "on g.GoodsCode = TQuos.BillGoodsCode where TQuos.ItemID = ? order by TQuos.QuosShowID, TQuos.QuosItemID"));
        // Components follow the current item line by its QuosItemID; the pane is shown for viewing
        // only.
        d->parts->setMaster(d->items, {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}}, false);
        d->partGrid = new ui::DataGrid(partsBox);
        d->partGrid->setObjectName(QStringLiteral("dbgrdhTQuoItems"));
        d->partGrid->setDataSet(d->parts);
        d->partGrid->setEditable(false);
        ui::TDicGrid partSettings;
        ui::Guard(this, [&] { ui::BuildGrid(partSettings, d->partGrid, 16); });
        pv->addWidget(d->partGrid, 1);
    }
    d->pages->addTab(content, s(u"报价单内容"));

    auto *select = new QPushButton(s(u"选择 F4"), this);
    select->setObjectName(QStringLiteral("btnSelect"));
    connect(select, &QPushButton::clicked, this, [this] { this->select(); });
    lay->addWidget(select, 0, Qt::AlignRight);
    // Closing from the list closes the whole dialog as rejected.
    connect(d->list, &ui::SearchWindow::closeRequested, this, &QDialog::reject);
}

TfrmCopyQuote::~TfrmCopyQuote() = default;

void TfrmCopyQuote::search()
{
    // A new search brings back the lines hidden for codes already copied.
    d->copied.clear();
    d->items->clearFilter();
    d->list->cmdSearch();
}

void TfrmCopyQuote::select()
{
    DataSet *list = d->list->results();
    if (!list->isOpen() || list->currentRow() < 0) {
        ui::Info(this, s(u"当前没有单据，不能进行复制操作。"));
        return;
    }
    if (!d->items->isOpen() || d->items->currentRow() < 0) {
        ui::Info(this, s(u"当前没有项目，不能进行复制操作。"));
        return;
    }
    // Returns silently when the quote form has gone or is not in edit mode.
    if (!d->target || !d->target->isEditing())
        return;
    QVariantMap values;
    const QStringList fields{QStringLiteral("BillGoodsCode"), QStringLiteral("QuosGoodsName"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                             QStringLiteral("GoodsType"), QStringLiteral("TypeName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel"),
                             QStringLiteral("GoodsUnits"), QStringLiteral("GoodsBarcode"), QStringLiteral("GoodsClientCode"),
                             QStringLiteral("GoodsSupplier"), QStringLiteral("GoodsProduct"), QStringLiteral("GoodsMemo"), QStringLiteral("GRichView"),
                             QStringLiteral("QuosPrice"), QStringLiteral("QuosInPrice"), QStringLiteral("QuosDiscount"), QStringLiteral("QuosTax"),
                             QStringLiteral("QuosNumber"), QStringLiteral("QuosExchange"), QStringLiteral("QuosCost"), QStringLiteral("QuosMoney"),
                             QStringLiteral("QuosGain")};
    for (const QString &f : fields)
        values.insert(f, d->items->field(f));
    // Copies QuosText01 to QuosText40 and QuosNumber01 to QuosNumber20. For example, i = 7 gives
    // "QuosText07".
    for (int i = 1; i <= 40; ++i)
        values.insert(QStringLiteral("QuosText%1").arg(i, 2, 10, QLatin1Char('0')), d->items->field(QStringLiteral("QuosText%1").arg(i, 2, 10, QLatin1Char('0'))));
    for (int i = 1; i <= 20; ++i)
        values.insert(QStringLiteral("QuosNumber%1").arg(i, 2, 10, QLatin1Char('0')), d->items->field(QStringLiteral("QuosNumber%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QString code = d->items->field(QStringLiteral("BillGoodsCode")).toString();
    // Guard reports the error and returns false, and then the line is not marked as copied.
    if (!ui::Guard(this, [&] { d->target->appendLine(values); }))
        return;
    // With components on, the line is saved at once so it has its key.
    if (GetConfigValue(QStringLiteral("Y01QP002")) && d->target->saveAndEdit() == false)
        return;
    // Each goods code is offered once while this window is open.
    const int row = d->items->currentRow();
    d->copied << code;
    const QStringList copied = d->copied;
    const int codeCol = d->items->fieldIndex(QStringLiteral("BillGoodsCode"));
    // The filter hides every line with a copied goods code, including other lines of this quote
    // that share that code.
    d->items->setRowFilter([copied, codeCol](const DataSet &ds, int source) { return !copied.contains(ds.sourceValue(source, codeCol).toString()); });
    // Example: copying row 2 of 3 leaves 2 rows, so the cursor moves to row 1.
    if (d->items->rowCount() > 0)
        d->items->setCurrentRow(std::min(row, d->items->rowCount() - 1));
}

} // namespace qx::quotations
