/*
 * Describes the contract search as one BillSearch value and hands it to TfrmSeachQuote, which runs
 * the search. That value holds the captions, the grid and print numbers, the export settings and
 * the filter boxes. PactSearch builds a fresh value on each call.
 */
#include "SeachPactFrm.h"

namespace qx::contracts {

namespace {
QString s(const char16_t *t) { return QString::fromUtf16(t); }
} // namespace

// Each box is a SearchBox over one column; the kind picks the editor, and PickList boxes name the
// list they draw from.
quotations::BillSearch PactSearch()
{
    using K = ui::SearchFilter::Kind;
    using quotations::SearchBox;
    quotations::BillSearch b;
    b.objectName = QStringLiteral("TfrmSeachPact");
    b.caption = s(u"合同查询");
    b.flag = s(u"合同");
    // The same name that RegisterContracts gives the TfrmPact page factory.
    b.windowModule = QStringLiteral("TsPact");
    b.currentCaption = s(u"查询当前合同");
    b.headerGrid = 40;
    b.lineGrid = 14;
    b.printId = 19;
    b.codePrefix = QStringLiteral("Y02Y02A4");
    // Templates find both pages under the one name.
    b.headerDataset = s(u"合同查询结果");
    b.lineDataset = s(u"合同查询结果");
    // Export takes the header page's grid and saves it under exportName.
    b.exportPage = TfrmSeachPact::HeaderPage;
    b.exportName = s(u"报价明细查询结果");
    // Boxes given this page filter the goods lines rather than the contract header; here that is
    // the last six boxes.
    const int goods = TfrmSeachPact::LinePage;
    // Built separately so its fragment flag can be set before it goes into the list.
    ui::SearchFilter maker = SearchBox(QStringLiteral("QuoMaker"), s(u"制单员："), K::Operators);
    maker.fragment = true; // a like-filter like every other box
    b.filters = {
        SearchBox(QStringLiteral("ClientName"), s(u"对方单位："), K::Partner),
        SearchBox(QStringLiteral("QuoTitle"), s(u"合同主题：")),
        SearchBox(QStringLiteral("QuoOperation"), s(u"业务员："), K::PickList, s(u"雇员资料")),
        SearchBox(QStringLiteral("Quoter"), s(u"经办人："), K::PickList, s(u"雇员资料")),
        maker,
        SearchBox(QStringLiteral("QuoType"), s(u"合同类别："), K::PickList, s(u"合同类别")),
        SearchBox(QStringLiteral("QuoEstate"), s(u"业务状态："), K::PickList, s(u"合同状态")),
        SearchBox(QStringLiteral("QuoACode"), s(u"系统编号：")),
        SearchBox(QStringLiteral("QuoSCode"), s(u"原始编号：")),
        SearchBox(QStringLiteral("QuoDeliverMode"), s(u"交货方式："), K::PickList, s(u"交货方式")),
        SearchBox(QStringLiteral("QuoDeliverPlace"), s(u"交货地点："), K::PickList, s(u"交货地点")),
        SearchBox(QStringLiteral("QuoPayMode"), s(u"付款方式："), K::PickList, s(u"付款方式")),
        SearchBox(QStringLiteral("QuoPayPlace"), s(u"付款地点："), K::PickList, s(u"付款地点")),
        SearchBox(QStringLiteral("GoodsCode"), s(u"商品编号："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsName"), s(u"商品名称："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsSpec"), s(u"商品规格："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsModel"), s(u"商品型号："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsSupplier"), s(u"供应商："), K::Like, {}, goods),
        SearchBox(QStringLiteral("GoodsProduct"), s(u"生产厂家："), K::Like, {}, goods),
    };
    return b;
}

// Each search window gets its own description from PactSearch().
TfrmSeachPact::TfrmSeachPact(QWidget *parent) : quotations::TfrmSeachQuote(PactSearch(), parent) {}

} // namespace qx::contracts
