/*
 * Defines the quote search window, registers how quote and contract windows are opened, and shows
 * a chosen document in such a window. QuoteSearch describes the search as a BillSearch. searchSpec
 * turns it into a ui::SearchSpec with a header page and a lines page, and TfrmSeachQuote runs that
 * spec. Opening a result row goes through OpenBillWindow, which prefers a registered opener and
 * otherwise finds the main window and its module page, and then ShowQuoteInWindow loads the one
 * document.
 */
#include "SeachQuoteFrm.h"
#include "QuoteFrm.h"

#include "core/DataSet.h"
#include "shell/MainFrm.h"
#include "widgets/DataGrid.h"

#include <QLineEdit>
#include <QMenu>

namespace qx::quotations {

namespace {

QString s(const char16_t *t) { return QString::fromUtf16(t); }

// Module name to window opener, empty until SetBillWindowOpener registers one. OpenBillWindow
// consults it before looking for the main window.
QHash<QString, QuoteWindowOpener> &openers()
{
    static QHash<QString, QuoteWindowOpener> o;
    return o;
}

// Columns both result pages share; the maker's department comes along for
// the department scope.
const char *const kHeaderColumns = "TQuo.QuoFlag,TClient.ClientName,TClient.ClientCode,TQuo.QuoDate,TQuo.QuoACode,TQuo.QuoOperation,"
                                   "TQuo.QuoDeliverMode,TQuo.QuoDeliverPlace,TQuo.QuoPayMode,TQuo.QuoPayPlace,TQuo.Quoter,TQuo.QuoTitle,"
                                   "TQuo.QuoSCode,TQuo.QuoType,TQuo.QuoEstate,TQuo.QuoMaker,DicOperator.OperatorDept";

} // namespace

// Copies the given field, caption, kind, pick list and page into one filter description.
ui::SearchFilter SearchBox(const QString &field, const QString &caption, ui::SearchFilter::Kind kind, const QString &list, int page)
{
    ui::SearchFilter f;
    f.field = field;
    f.caption = caption;
    f.kind = kind;
    f.list = list;
    f.page = page;
    return f;
}

BillSearch QuoteSearch()
{
    using K = ui::SearchFilter::Kind;
    BillSearch b;
    b.objectName = QStringLiteral("TfrmSeachQuote");
    b.caption = s(u"报价查询");
    b.flag = s(u"报价单");
    b.windowModule = QStringLiteral("TsQuote");
    b.currentCaption = s(u"查询当前报价单");
    b.headerGrid = 39;
    b.lineGrid = 12;
    b.printId = 7;
    // The authority codes are built from this prefix in searchSpec, for example view as
    // Y02Y01A4B01 and export as Y02Y01A4B02.
    b.codePrefix = QStringLiteral("Y02Y01A4");
    b.headerDataset = s(u"合同查询结果");
    b.lineDataset = s(u"报价查询结果");
    b.exportPage = 1;
    b.exportName = s(u"报价查询结果");
    const int goods = TfrmSeachQuote::LinePage;
    // The goods filters name the lines page, because the TGoods and TQuos columns are joined only
    // into the lines query.
    b.filters = {
        SearchBox(QStringLiteral("QuoTitle"), s(u"报价主题：")),
        SearchBox(QStringLiteral("ClientName"), s(u"对方单位："), K::Partner),
        SearchBox(QStringLiteral("QuoSCode"), s(u"原始编号：")),
        SearchBox(QStringLiteral("QuoType"), s(u"报价类别："), K::PickList, s(u"报价类别")),
        SearchBox(QStringLiteral("QuoEstate"), s(u"业务状态："), K::PickList, s(u"报价状态")),
        SearchBox(QStringLiteral("QuoOperation"), s(u"业务员："), K::PickList, s(u"雇员资料")),
        SearchBox(QStringLiteral("Quoter"), s(u"报价员："), K::PickList, s(u"雇员资料")),
        SearchBox(QStringLiteral("QuoACode"), s(u"系统编号：")),
        SearchBox(QStringLiteral("GoodsCode"), s(u"商品编号："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsSpec"), s(u"商品规格："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsName"), s(u"商品名称："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsModel"), s(u"商品型号："), K::Like, {}, goods),
        SearchBox(QStringLiteral("QuoPayMode"), s(u"付款方式："), K::PickList, s(u"付款方式")),
        SearchBox(QStringLiteral("QuoPayPlace"), s(u"付款地点："), K::PickList, s(u"付款地点")),
        SearchBox(QStringLiteral("QuoDeliverMode"), s(u"交货方式："), K::PickList, s(u"交货方式")),
        SearchBox(QStringLiteral("QuoDeliverPlace"), s(u"交货地点："), K::PickList, s(u"交货地点")),
        SearchBox(QStringLiteral("GoodsSupplier"), s(u"供应商："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsProduct"), s(u"生产厂家："), K::Like, {}, goods),
        SearchBox(QStringLiteral("QuoMaker"), s(u"制单员：")),
    };
    return b;
}

namespace {

ui::SearchSpec searchSpec(const BillSearch &b)
{
    ui::SearchSpec sp;
    sp.objectName = b.objectName;
    sp.caption = b.caption;
    // Operator names are unique, so the join adds no rows.
    sp.baseSql = QStringLiteral("select %1 from TQuo left join TClient on TQuo.BillClientCode = TClient.ClientCode "
                                "left join DicOperator on DicOperator.OperatorName = TQuo.QuoMaker where 1=1")
                     .arg(QLatin1String(kHeaderColumns));
    sp.orderBy = QStringLiteral(" order by TQuo.QuoID");
    sp.pageCaption = s(u"表头");
    sp.pageName = QStringLiteral("tsHeader");
    sp.gridId = b.headerGrid;
    sp.gridName = QStringLiteral("dbgrdhTQuo");
    sp.reportDataset = b.headerDataset;
    ui::SearchPage lines;
    lines.caption = s(u"明细");
    lines.name = QStringLiteral("tsLines");
    // Every line of a document, item and component lines alike; a document
    // without lines still gives one row.
    lines.baseSql = QStringLiteral("select TQuo.*,TClient.ClientName,TClient.ClientCode,TQuos.*,TGoods.*,DicOperator.OperatorDept "
                                   "from TQuo left join TClient on TQuo.BillClientCode = TClient.ClientCode "
                                   "left join TQuos on TQuo.QuoACode = TQuos.QuosACode "
                                   "left join TGoods on TQuos.BillGoodsCode = TGoods.GoodsCode "
                                   "left join DicOperator on DicOperator.OperatorName = TQuo.QuoMaker where 1=1");
    lines.orderBy = QStringLiteral(" order by TQuos.QuosItemID");
    lines.gridId = b.lineGrid;
    lines.gridName = QStringLiteral("dbgrdhTQuos");
    lines.reportDataset = b.lineDataset;
    sp.pages = {lines};
    sp.exportPage = b.exportPage;
    sp.exportName = b.exportName;
    sp.countPrefix = s(u"符合条件的记录数为：");
    sp.periodButton = true;
    sp.rowCommands = false;
    sp.dateField = QStringLiteral("QuoDate");
    sp.makerField = QStringLiteral("QuoMaker");
    // Five authority codes (view, export, print, own department, all) share the bill's prefix and
    // differ in their last three characters.
    sp.codes.view = b.codePrefix + QStringLiteral("B01");
    sp.codes.exportGrid = b.codePrefix + QStringLiteral("B02");
    sp.codes.print = b.codePrefix + QStringLiteral("B03");
    sp.codes.ownDept = b.codePrefix + QStringLiteral("B04");
    sp.codes.all = b.codePrefix + QStringLiteral("B05");
    sp.printId = b.printId;
    sp.formColumns = 5;
    // Both pages are limited to documents whose QuoFlag equals the bill's flag, so quotes and
    // contracts never mix in one search.
    sp.conditions = {{QStringLiteral("QuoFlag"), ui::SearchCondition::Test::Equal, b.flag}};
    sp.filters = b.filters;
    // The module name is captured by value, so the callback does not depend on the BillSearch
    // outliving the spec.
    sp.show = [module = b.windowModule](const QVariantMap &row) {
        // A line row without lines still names its document.
        const QString code = row.value(QStringLiteral("QuoACode")).toString();
        if (TfrmQuote *q = OpenBillWindow(module, nullptr))
            ShowQuoteInWindow(q, code);
    };
    return sp;
}

} // namespace

void SetBillWindowOpener(const QString &module, QuoteWindowOpener o)
{
    // Passing an empty opener removes the registration, and OpenBillWindow goes back to looking
    // for the main window.
    if (o)
        openers().insert(module, std::move(o));
    else
        openers().remove(module);
}

TfrmQuote *OpenBillWindow(const QString &module, QWidget *from)
{
    // A registered opener decides alone, even when it returns null.
    if (const QuoteWindowOpener o = openers().value(module))
        return o(from);
    shell::TfrmMain *main = nullptr;
    // The main window is searched first up the parent chain of from, then among top-level widgets.
    // With from null, only the top-level search runs.
    for (QWidget *w = from; w && !main; w = w->parentWidget())
        main = qobject_cast<shell::TfrmMain *>(w);
    if (!main)
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((main = qobject_cast<shell::TfrmMain *>(w)))
                break;
    if (!main)
        return nullptr;
    main->openModule(module);
    QWidget *page = main->modulePage(module);
    // Returns null when the module has no page or its page holds no TfrmQuote.
    return page ? page->findChild<TfrmQuote *>() : nullptr;
}

void SetQuoteWindowOpener(QuoteWindowOpener o) { SetBillWindowOpener(QStringLiteral("TsQuote"), std::move(o)); }

TfrmQuote *OpenQuoteWindow(QWidget *from) { return OpenBillWindow(QStringLiteral("TsQuote"), from); }

void ShowQuoteInWindow(TfrmQuote *quote, const QString &quoACode)
{
    // The window's own restriction is not applied to this list.
    quote->showRows(QStringLiteral("select * from TQuo left join TClient on TClient.ClientCode = TQuo.BillClientCode "
                                   "where QuoFlag = ? and TQuo.QuoACode = ?"),
                    {quote->kind().flag, quoACode});
}

TfrmSeachQuote::TfrmSeachQuote(QWidget *parent) : TfrmSeachQuote(QuoteSearch(), parent) {}

TfrmSeachQuote::TfrmSeachQuote(const BillSearch &bill, QWidget *parent) : ui::SearchWindow(searchSpec(bill), parent)
{
    ui::DataGrid *headers = grid(HeaderPage);
    // The action is offered only on the header grid, through its context menu.
    headers->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *a = new QAction(bill.currentCaption, headers);
    a->setObjectName(QStringLiteral("mniSearchCurrent"));
    connect(a, &QAction::triggered, this, [this] { searchCurrentQuote(); });
    headers->addAction(a);
}

void TfrmSeachQuote::searchCurrentQuote()
{
    DataSet *d = results(HeaderPage);
    // Does nothing when there are no results or no current row.
    if (!d->isOpen() || d->currentRow() < 0)
        return;
    // The current row's code is copied into the code filter only when that filter is a line edit.
    // The other filters keep their values, so the new search combines them.
    if (auto *e = qobject_cast<QLineEdit *>(filterBox(QStringLiteral("QuoACode"))))
        e->setText(d->field(QStringLiteral("QuoACode")).toString());
    cmdSearch();
}

} // namespace qx::quotations
