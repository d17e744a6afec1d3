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

QuoteWindowOpener &opener()
{
    static QuoteWindowOpener o;
    return o;
}

// Columns both result pages share; the maker's department comes along for
// the department scope.
const char *const kHeaderColumns = "TQuo.QuoFlag,TClient.ClientName,TClient.ClientCode,TQuo.QuoDate,TQuo.QuoACode,TQuo.QuoOperation,"
                                   "TQuo.QuoDeliverMode,TQuo.QuoDeliverPlace,TQuo.QuoPayMode,TQuo.QuoPayPlace,TQuo.Quoter,TQuo.QuoTitle,"
                                   "TQuo.QuoSCode,TQuo.QuoType,TQuo.QuoEstate,TQuo.QuoMaker,DicOperator.OperatorDept";

ui::SearchFilter box(const QString &field, const QString &caption, ui::SearchFilter::Kind kind = ui::SearchFilter::Kind::Like,
                     const QString &list = QString(), int page = -1)
{
    ui::SearchFilter f;
    f.field = field;
    f.caption = caption;
    f.kind = kind;
    f.list = list;
    f.page = page;
    return f;
}

ui::SearchSpec searchSpec()
{
    using K = ui::SearchFilter::Kind;
    ui::SearchSpec sp;
    sp.objectName = QStringLiteral("TfrmSeachQuote");
    sp.caption = s(u"报价查询");
    // Operator names are unique, so the join adds no rows.
    sp.baseSql = QStringLiteral("select %1 from TQuo left join TClient on TQuo.BillClientCode = TClient.ClientCode "
                                "left join DicOperator on DicOperator.OperatorName = TQuo.QuoMaker where 1=1")
                     .arg(QLatin1String(kHeaderColumns));
    sp.orderBy = QStringLiteral(" order by TQuo.QuoID");
    sp.pageCaption = s(u"表头");
    sp.pageName = QStringLiteral("tsHeader");
    sp.gridId = 39;
    sp.gridName = QStringLiteral("dbgrdhTQuo");
    sp.reportDataset = s(u"合同查询结果");
    ui::SearchPage lines;
    lines.caption = s(u"明细");
    lines.name = QStringLiteral("tsLines");
    // Every line of a quote, item and component lines alike; a quote
    // without lines still gives one row.
    lines.baseSql = QStringLiteral("select TQuo.*,TClient.ClientName,TClient.ClientCode,TQuos.*,TGoods.*,DicOperator.OperatorDept "
                                   "from TQuo left join TClient on TQuo.BillClientCode = TClient.ClientCode "
                                   "left join TQuos on TQuo.QuoACode = TQuos.QuosACode "
                                   "left join TGoods on TQuos.BillGoodsCode = TGoods.GoodsCode "
                                   "left join DicOperator on DicOperator.OperatorName = TQuo.QuoMaker where 1=1");
    lines.orderBy = QStringLiteral(" order by TQuos.QuosItemID");
    lines.gridId = 12;
    lines.gridName = QStringLiteral("dbgrdhTQuos");
    lines.reportDataset = s(u"报价查询结果");
    sp.pages = {lines};
    sp.exportPage = 1;
    sp.exportName = s(u"报价查询结果");
    sp.countPrefix = s(u"符合条件的记录数为：");
    sp.periodButton = true;
    sp.rowCommands = false;
    sp.dateField = QStringLiteral("QuoDate");
    sp.makerField = QStringLiteral("QuoMaker");
    sp.codes.view = QStringLiteral("Y02Y01A4B01");
    sp.codes.exportGrid = QStringLiteral("Y02Y01A4B02");
    sp.codes.print = QStringLiteral("Y02Y01A4B03");
    sp.codes.ownDept = QStringLiteral("Y02Y01A4B04");
    sp.codes.all = QStringLiteral("Y02Y01A4B05");
    sp.printId = 7;
    sp.formColumns = 5;
    sp.conditions = {{QStringLiteral("QuoFlag"), ui::SearchCondition::Test::Equal, s(u"报价单")}};
    const int goods = 1;
    sp.filters = {
        box(QStringLiteral("QuoTitle"), s(u"报价主题：")),
        box(QStringLiteral("ClientName"), s(u"对方单位："), K::Partner),
        box(QStringLiteral("QuoSCode"), s(u"原始编号：")),
        box(QStringLiteral("QuoType"), s(u"报价类别："), K::PickList, s(u"报价类别")),
        box(QStringLiteral("QuoEstate"), s(u"业务状态："), K::PickList, s(u"报价状态")),
        box(QStringLiteral("QuoOperation"), s(u"业务员："), K::PickList, s(u"雇员资料")),
        box(QStringLiteral("Quoter"), s(u"报价员："), K::PickList, s(u"雇员资料")),
        box(QStringLiteral("QuoACode"), s(u"系统编号：")),
        box(QStringLiteral("GoodsCode"), s(u"商品编号："), K::Like, {}, goods),
        box(QStringLiteral("GoodsSpec"), s(u"商品规格："), K::Like, {}, goods),
        box(QStringLiteral("GoodsName"), s(u"商品名称："), K::Like, {}, goods),
        box(QStringLiteral("GoodsModel"), s(u"商品型号："), K::Like, {}, goods),
        box(QStringLiteral("QuoPayMode"), s(u"付款方式："), K::PickList, s(u"付款方式")),
        box(QStringLiteral("QuoPayPlace"), s(u"付款地点："), K::PickList, s(u"付款地点")),
        box(QStringLiteral("QuoDeliverMode"), s(u"交货方式："), K::PickList, s(u"交货方式")),
        box(QStringLiteral("QuoDeliverPlace"), s(u"交货地点："), K::PickList, s(u"交货地点")),
        box(QStringLiteral("GoodsSupplier"), s(u"供应商："), K::Like, {}, goods),
        box(QStringLiteral("GoodsProduct"), s(u"生产厂家："), K::Like, {}, goods),
        box(QStringLiteral("QuoMaker"), s(u"制单员：")),
    };
    sp.show = [](const QVariantMap &row) {
        // A line row without lines still names its quote.
        const QString code = row.value(QStringLiteral("QuoACode")).toString();
        if (TfrmQuote *q = OpenQuoteWindow(nullptr))
            ShowQuoteInWindow(q, code);
    };
    return sp;
}

} // namespace

void SetQuoteWindowOpener(QuoteWindowOpener o) { opener() = std::move(o); }

TfrmQuote *OpenQuoteWindow(QWidget *from)
{
    if (opener())
        return opener()(from);
    shell::TfrmMain *main = nullptr;
    for (QWidget *w = from; w && !main; w = w->parentWidget())
        main = qobject_cast<shell::TfrmMain *>(w);
    if (!main)
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((main = qobject_cast<shell::TfrmMain *>(w)))
                break;
    if (!main)
        return nullptr;
    main->openModule(QStringLiteral("TsQuote"));
    QWidget *page = main->modulePage(QStringLiteral("TsQuote"));
    return page ? page->findChild<TfrmQuote *>() : nullptr;
}

void ShowQuoteInWindow(TfrmQuote *quote, const QString &quoACode)
{
    // The quote window's own restriction is not applied to this list.
    quote->showRows(QStringLiteral("select * from TQuo left join TClient on TClient.ClientCode = TQuo.BillClientCode "
                                   "where QuoFlag = ? and TQuo.QuoACode = ?"),
                    {s(u"报价单"), quoACode});
}

TfrmSeachQuote::TfrmSeachQuote(QWidget *parent) : ui::SearchWindow(searchSpec(), parent)
{
    ui::DataGrid *headers = grid(HeaderPage);
    headers->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *a = new QAction(s(u"查询当前报价单"), headers);
    a->setObjectName(QStringLiteral("mniSearchCurrent"));
    connect(a, &QAction::triggered, this, [this] { searchCurrentQuote(); });
    headers->addAction(a);
}

void TfrmSeachQuote::searchCurrentQuote()
{
    DataSet *d = results(HeaderPage);
    if (!d->isOpen() || d->currentRow() < 0)
        return;
    if (auto *e = qobject_cast<QLineEdit *>(filterBox(QStringLiteral("QuoACode"))))
        e->setText(d->field(QStringLiteral("QuoACode")).toString());
    cmdSearch();
}

} // namespace qx::quotations
