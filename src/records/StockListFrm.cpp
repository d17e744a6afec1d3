// 物料申购: a department's requisition with its material lines, and its search.
#include "RecordsFrm.h"

#include "core/Session.h"

namespace qx::records {

namespace {

// The record window's line grid and the search's detail grid share this query, so both list a
// requisition's lines in SlsID order.
const QString kLinesSql = QStringLiteral("select * from TStockLists where SlCode = ? order by SlsID");

// Builds the requisition header description. The document window receives it together with the
// line description from stockLines.
ui::RecordSpec stockSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmStockList");
    r.caption = s(u"物料申购");
    r.table = QStringLiteral("TStockList");
    // Lists only the operator's own requisitions, latest SlDate first and by descending SlID
    // within a date.
    r.listSql = QStringLiteral("select * from TStockList where SlMaker = ? order by SlDate desc, SlID desc");
    r.listParams = [] { return QVariantList{session().CurrentOperatorName}; };
    r.numberField = QStringLiteral("SlCode");
    // Numbers come from rule 11 here; no numberTable is set.
    r.numberRule = 11;
    r.dateField = QStringLiteral("SlDate");
    r.makerField = QStringLiteral("SlMaker");
    r.auditorField = QStringLiteral("SlAuditor");
    r.auditDateField = QStringLiteral("SlAuditDate");
    r.gridId = 29;
    r.gridName = QStringLiteral("dbgrdhTStockList");
    r.printId = 16;
    r.reportDataset = s(u"物料申购列表");
    r.exportName = s(u"物料申购明细表");
    // The codes are set by name, six in all; any slot not named keeps its default.
    r.codes.newRecord = QStringLiteral("O04Y04A1B01");
    r.codes.edit = QStringLiteral("O04Y04A1B02");
    r.codes.remove = QStringLiteral("O04Y04A1B03");
    r.codes.audit = QStringLiteral("O04Y04A1B04");
    r.codes.exportGrid = QStringLiteral("O04Y04A1B05");
    r.codes.print = QStringLiteral("O04Y04A1B06");
    // requiredMessage names the same three columns, so the two must change together.
    r.required = {QStringLiteral("SlDept"), QStringLiteral("SlRequiredDate"), QStringLiteral("SlType")};
    r.requiredMessage = s(u"申购类别、申购部门、需求日期为必填项目！");
    r.countLine = true;
    // The form is five columns wide, one more than the other registers.
    r.formColumns = 5;
    const QString staff = s(u"雇员资料");
    r.fields = {
        {QStringLiteral("SlCode"), s(u"申购编码：")},
        {QStringLiteral("SlDate"), s(u"制单日期："), K::Date},
        {QStringLiteral("SlMaker"), s(u"制单人：")},
        {QStringLiteral("SlAuditor"), s(u"审核人：")},
        {QStringLiteral("SlAuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("SlType"), s(u"申购类别："), K::PickList, s(u"申购类别")},
        {QStringLiteral("SlDept"), s(u"申购部门："), K::PickList, s(u"部门资料")},
        {QStringLiteral("SlPurchaseDate"), s(u"申购日期："), K::Date},
        {QStringLiteral("SlRequiredDate"), s(u"需求日期："), K::Date},
        {QStringLiteral("SlResult"), s(u"申购结果："), K::PickList, s(u"申购结果")},
        {QStringLiteral("SlDeptHead"), s(u"部门主管："), K::PickList, staff},
        {QStringLiteral("SlDeptManager"), s(u"部门经理："), K::PickList, staff},
        {QStringLiteral("SlHRManager"), s(u"人事经理："), K::PickList, staff},
        {QStringLiteral("SlGeneralManager"), s(u"总  经  理："), K::PickList, staff},
        {QStringLiteral("SlPeriod"), s(u"会计期间："), K::PickList, s(u"会计期间")},
        {QStringLiteral("SlRemark"), s(u"备　　注："), K::Memo, {}, {}, {}, 5},
    };
    // For example, entry("nviSlType", u"申购类别", "O04Y04A1B07") gives the list 申购类别, edited in a
    // window titled "物料申购管理 - [申购类别]".
    auto entry = [](const char *name, const char16_t *list, const char *code) {
        return ui::PickListEntry(name, s(list), code, s(list), s(u"物料申购管理 - [%1]").arg(s(list)));
    };
    r.side = {entry("nviSlType", u"申购类别", "O04Y04A1B07"), entry("nviSlPeriod", u"会计期间", "O04Y04A1B08"),
              entry("nviSlResult", u"申购结果", "O04Y04A1B09")};
    return r;
}

// Describes the line table: TStockLists rows tied to their requisition through SlCode, shown in
// grid 30 on the 申购明细 page.
ui::LinesSpec stockLines()
{
    ui::LinesSpec l;
    l.table = QStringLiteral("TStockLists");
    l.linkField = QStringLiteral("SlCode");
    l.sql = kLinesSql;
    l.gridId = 30;
    l.gridName = QStringLiteral("dbgrdhTStockLists");
    l.pageCaption = s(u"申购明细");
    l.reportDataset = s(u"物料申购明细表");
    l.cascade = false; // deleting a requisition leaves its lines
    l.moveCommands = false;
    // Object names of the add-row and delete-row commands.
    l.addName = QStringLiteral("btnAddRow");
    l.deleteName = QStringLiteral("btnDelRow");
    return l;
}

// Builds the requisition search: the header query and ten filter boxes, with a detail grid of
// lines under the results.
ui::SearchSpec searchStockSpec()
{
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSearchStockList");
    r.caption = s(u"查询物料申购记录");
    r.baseSql = QStringLiteral("select * from TStockList as b left join DicOperator on DicOperator.OperatorName=b.SlMaker where 1=1");
    // Results are sorted by SlID ascending rather than by date.
    r.orderBy = QStringLiteral(" order by SlID");
    r.dateField = QStringLiteral("SlDate");
    r.makerField = QStringLiteral("SlMaker");
    r.codes = {QStringLiteral("O03Y04A1B10B1"), QStringLiteral("O03Y04A1B10B2"), QStringLiteral("O03Y04A1B10B3"),
               QStringLiteral("O03Y04A1B10B4"), QStringLiteral("O03Y04A1B10B5")};
    r.rowCommands = false;
    r.formColumns = 5;
    const QString staff = s(u"雇员资料");
    r.filters = {{QStringLiteral("SlCode"), s(u"申购编码：")},
                 {QStringLiteral("SlMaker"), s(u"制单人："), F::Kind::Operators},
                 {QStringLiteral("SlDept"), s(u"申购部门："), F::Kind::PickList, s(u"部门资料")},
                 {QStringLiteral("SlDeptHead"), s(u"部门主管："), F::Kind::PickList, staff},
                 {QStringLiteral("SlDeptManager"), s(u"部门经理："), F::Kind::PickList, staff},
                 {QStringLiteral("SlHRManager"), s(u"人事经理："), F::Kind::PickList, staff},
                 {QStringLiteral("SlGeneralManager"), s(u"总  经  理："), F::Kind::PickList, staff},
                 {QStringLiteral("SlPeriod"), s(u"会计期间："), F::Kind::PickList, s(u"会计期间")},
                 {QStringLiteral("SlType"), s(u"申购类别："), F::Kind::PickList, s(u"申购类别")},
                 {QStringLiteral("SlResult"), s(u"申购结果："), F::Kind::PickList, s(u"申购结果")}};
    r.gridId = 29;
    r.gridName = QStringLiteral("dbgrdhSearchTStockList");
    // The selected result's lines appear in a detail grid. It uses the same query and SlCode link
    // as the record window, with layout 30 and its own grid name.
    r.lines = {kLinesSql, QStringLiteral("SlCode"), 30, QStringLiteral("dbgrdhSearchTStockLists"), s(u"物料申购明细表")};
    r.printId = 16;
    r.reportDataset = s(u"物料申购列表");
    r.exportName = s(u"物料申购记录查询结果");
    return r;
}

} // namespace

// Hands the header and line specs to DocumentWindow together, then adds 查找, which opens the search
// tab.
TfrmStockList::TfrmStockList(QWidget *parent) : DocumentWindow(stockSpec(), stockLines(), parent)
{
    LinkSearch<TfrmSearchStockList>(this, kStockTab, kSearchStockTab);
}

TfrmSearchStockList::TfrmSearchStockList(QWidget *parent) : SearchWindow(searchStockSpec(), parent)
{
    // Choosing a result opens 物料申购 on the requisition with that SlCode.
    LinkShow<TfrmStockList>(this, kStockTab, QStringLiteral("TStockList"), QStringLiteral("SlCode"));
}

} // namespace qx::records
