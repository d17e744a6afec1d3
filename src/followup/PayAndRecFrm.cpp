/*
 * Builds the 收支登记 voucher, a header in TPayAndRec with lines in TPayAndRecs linked by PrCode, and
 * its search. The window adds a 结案/反结 command that sets or clears PrClosedDate and vetoes audit
 * while a voucher is closed. A button caption follows the current row and the window state. A bank
 * picker copies every picked value into the header, and a 摘要 pick list is sized by how many
 * summaries exist. The search lists one row per line, can delete rows from the list only, and
 * narrows results to the operator's department or own vouchers unless the operator holds the
 * lifting codes.
 */
#include "FollowupFrm.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Lookup.h"
#include "core/Session.h"
#include "masterdata/ChooseFrm.h"
#include "widgets/ToolButton.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QPushButton>
#include <QShowEvent>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::followup {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

// The two captions of btnLook: closing is offered on an open voucher, 反结 on a closed one.
const QString kCloseCaption = QStringLiteral("结案 &O");
const QString kReopenCaption = QStringLiteral("反结 &O");

ui::RecordSpec payAndRecSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmPayAndRec");
    r.caption = s(u"收支登记");
    // Prefix "Pr" gives PrDate, PrMaker, PrAuditor and PrAuditDate and the list query limited to
    // PrMaker = current operator, newest code first; PrCode is numbered by rule 8.
    OwnRecords(r, QStringLiteral("TPayAndRec"), QStringLiteral("Pr"), QStringLiteral("PrCode"), 8, QStringLiteral("PrCode desc"));
    r.gridId = 23;
    r.printId = 11;
    r.reportDataset = s(u"收支登记列表");
    r.exportName = s(u"收支登记明细表");
    r.codes = {QStringLiteral("O03Y03A2B01"), QStringLiteral("O03Y03A2B01"), QStringLiteral("O03Y03A2B02"), QStringLiteral("O03Y03A2B03"),
               QStringLiteral("O03Y03A2B04"), QStringLiteral("O03Y03A2B06"), QStringLiteral("O03Y03A2B05"), QStringLiteral("O03Y03A2B04B")};
    // Company, type and department must be filled before saving; requiredMessage names the same
    // three.
    r.required = {QStringLiteral("PrComp"), QStringLiteral("PrType"), QStringLiteral("PrResponsiDept")};
    r.requiredMessage = s(u"登记类型、往来单位、所属部门为必填项目！");
    // The fields 复制 carries over: parties, people, bank and currency. The code, dates, closing
    // date and lines are not in the list.
    for (const char *f : {"PrComp", "PrType", "PrReason", "PrRemark", "PrResponsible", "PrTransportation", "PrResponsiDept", "PrProject",
                          "PrCoin", "PrCoinSign", "PrBankName", "PrBankAccount", "PrBankNo", "PrApproveLeader", "PrDeptHead", "PrCEO",
                          "PrBookkeeper", "PrCashier"})
        r.copyFields << QLatin1String(f);
    r.formColumns = 5;
    const QString staff = s(u"雇员资料");
    r.fields = {
        {QStringLiteral("PrCode"), s(u"登记编码：")},
        {QStringLiteral("POrR"), s(u"收　　付："), K::Radio, s(u"付:付款|收:收款")},
        {QStringLiteral("PrType"), s(u"登记类别⊕"), K::PickList, s(u"收支类型")},
        {QStringLiteral("PrComp"), s(u"往来单位⊕"), K::Partner, {}, {}, {}, 2},
        {QStringLiteral("PrResponsiDept"), s(u"所属部门⊕"), K::PickList, s(u"部门资料")},
        {QStringLiteral("PrReason"), s(u"事　　由："), K::PickList, s(u"收支事由")},
        {QStringLiteral("PrProject"), s(u"项目名称："), K::PickList, s(u"收支项目")},
        {QStringLiteral("PrTransportation"), s(u"交通工具："), K::PickList, s(u"交通工具")},
        {QStringLiteral("PrCoin"), s(u"交易货币："), K::PickList, s(u"交易货币")},
        {QStringLiteral("PrCoinSign"), s(u"货币符号："), K::PickList, s(u"货币符号")},
        {QStringLiteral("PrSubmitDate"), s(u"递交日期："), K::Date},
        {QStringLiteral("PrSubmitMan"), s(u"递交人员："), K::PickList, staff},
        {QStringLiteral("PrResponsible"), s(u"经办人员："), K::PickList, staff},
        {QStringLiteral("PrAnnexAmount"), s(u"附件份数："), K::Number, {}, QStringLiteral(",0;(,0)")},
        {QStringLiteral("PrBankName"), s(u"银行："), K::Edit},
        {QStringLiteral("PrBankAccount"), s(u"账户：")},
        {QStringLiteral("PrBankNo"), s(u"账号：")},
        {QStringLiteral("PrApproveLeader"), s(u"批准领导："), K::PickList, staff},
        {QStringLiteral("PrDeptHead"), s(u"部门主管："), K::PickList, staff},
        {QStringLiteral("PrCEO"), s(u"财务主管："), K::PickList, staff},
        {QStringLiteral("PrBookkeeper"), s(u"会计员："), K::PickList, staff},
        {QStringLiteral("PrCashier"), s(u"出纳员："), K::PickList, staff},
        {QStringLiteral("PrDate"), s(u"制单日期："), K::Date},
        {QStringLiteral("PrMaker"), s(u"制单人：")},
        {QStringLiteral("PrAuditor"), s(u"审核人：")},
        {QStringLiteral("PrAuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("PrClosedDate"), s(u"结案日期："), K::DateTime, {}, {}, {}, 1, true},
        {QStringLiteral("PrRemark"), s(u"备　　注："), K::Memo, {}, {}, s(u"备注"), 5},
    };
    auto entry = [](const char *name, const char16_t *caption, const char *code, const char16_t *list, const char16_t *form) {
        return PickListEntry(name, s(caption), code, s(list), s(u"%1 - [%2]").arg(s(form), s(list)));
    };
    r.side = {entry("nviPrType", u"登记类别", "O03Y03A2B07", u"收支类型", u"收支登记管理"),
              entry("nviPrTransportation", u"交通工具", "O03Y03A2B08", u"交通工具", u"收支登记管理"),
              entry("nviPrProject", u"收支项目", "O03Y03A2B09", u"收支项目", u"收支登记管理"),
              entry("nviPrReason", u"收支事由", "O03Y03A2B10", u"收支事由", u"收支登记管理"),
              entry("nviPrsSummary", u"收支摘要", "O03Y03A2B11", u"收支摘要", u"收支登记管理"),
              entry("nviPrCoin", u"交易货币", "S02M01A03", u"交易货币", u"报价资料管理"),
              entry("nviPrCoinSign", u"货币符号", "Y01Y01A2B08", u"货币符号", u"报价资料管理")};
    return r;
}

ui::LinesSpec payAndRecLines()
{
    ui::LinesSpec l;
    l.table = QStringLiteral("TPayAndRecs");
    l.linkField = QStringLiteral("PrCode");
    // Lines load by the header's PrCode, in the order they were added (PrsID).
    l.sql = QStringLiteral("select * from TPayAndRecs where PrCode = ? order by PrsID");
    l.gridId = 24;
    l.gridName = QStringLiteral("dbgrdhTPayAndRecs");
    l.pageCaption = s(u"收支明细");
    l.reportDataset = s(u"收支登记明细表");
    l.cascade = false; // the lines outlive a deleted voucher
    l.moveCommands = false;
    l.addName = QStringLiteral("btnAddRow");
    l.deleteName = QStringLiteral("btnDelRow");
    return l;
}

} // namespace

TfrmPayAndRec::TfrmPayAndRec(QWidget *parent) : DocumentWindow(payAndRecSpec(), payAndRecLines(), parent)
{
    RememberTab(QLatin1String(kPayTab.tab), this);
    // 结案/反结 is offered only while browsing; updateCloseCaption switches its text.
    addCommand(QStringLiteral("btnLook"), kCloseCaption, QString(), When::Browse, [this] { cmdClose(); }, QStringLiteral("btnRefresh"));
    addCommand(QStringLiteral("btnFind"), s(u"查找 &F"), QString(), When::Always,
               [this] { OpenTab<TfrmSeachPayAndRec>(this, kSearchPayTab); }, QStringLiteral("btnRefresh"));
    controller()->policy().auditVetoFirst = true;
    // An audit or unaudit of a closed voucher is refused with this message; an empty string lets
    // it go on.
    controller()->policy().auditVeto = [this] {
        return isClosed() ? s(u"已经结案的单据不允许审核或反审核的操作！") : QString();
    };
    // The caption is refreshed when the current row moves and when the window changes state, so it
    // always reflects the voucher shown.
    connect(data(), &DataSet::currentChanged, this, [this] { updateCloseCaption(); });
    connect(this, &RecordWindow::stateChanged, this, [this] { updateCloseCaption(); });
    AttachPartnerPicker(this, QStringLiteral("PrComp"));
    // Each opening builds a new bank list deleted on close. Every key of the picked map is written
    // as a field of the header, so the keys must be TPayAndRec column names. Picks made while
    // browsing are ignored.
    AttachPicker(this, QStringLiteral("PrBankName"),
                 [this] {
                     // A new list each time, gone when it closes.
                     auto *p = new masterdata::TfrmChooseBankForPayAndRec(this);
                     p->setAttribute(Qt::WA_DeleteOnClose);
                     return p;
                 },
                 [this](const QVariantMap &v) {
                     if (!isEditing())
                         return;
                     for (auto it = v.cbegin(); it != v.cend(); ++it)
                         data()->setField(it.key(), it.value());
                 });
    ui::CompactToolBar(toolBar()); // the whole bar fits a 1366-pixel screen
}

bool TfrmPayAndRec::isClosed() const
{
    // False when the dataset is closed or has no current row; otherwise closed exactly when
    // PrClosedDate holds a value.
    return data()->isOpen() && data()->currentRow() >= 0 && !data()->field(QStringLiteral("PrClosedDate")).isNull();
}

int TfrmPayAndRec::summaryRows() const { return m_summaryRows; }

void TfrmPayAndRec::showEvent(QShowEvent *e)
{
    DocumentWindow::showEvent(e);
    // Only shows the program asks for refill the 摘要 list, so edits to 收支摘要 appear on the next
    // visit; shows the system sends on its own, such as restoring a window, skip the query.
    if (!e->spontaneous())
        ui::Guard(this, [this] { fillSummaries(); });
    updateCloseCaption();
}

void TfrmPayAndRec::fillSummaries()
{
    QStringList names;
    QSqlQuery q = Query(QStringLiteral("select OtherName from DicOther where OtherType = ?"), {s(u"收支摘要")});
    while (NextRow(q))
        names << q.value(0).toString();
    const int n = names.size();
    // The drop-down height follows the count: 25 names give 20 rows, 13 give 12, 3 give 6.
    m_summaryRows = n >= 20 ? 20 : n >= 15 ? 15 : n >= 12 ? 12 : n >= 10 ? 10 : 6;
    linesGrid()->setColumnPickList(QStringLiteral("PrsSummary"), names, m_summaryRows);
}

// A new voucher starts as a payment.
void TfrmPayAndRec::onNewRecord() { data()->setField(QStringLiteral("POrR"), s(u"付款")); }

void TfrmPayAndRec::updateCloseCaption()
{
    if (QPushButton *b = button(QStringLiteral("btnLook")))
        b->setText(isClosed() ? kReopenCaption : kCloseCaption);
}

void TfrmPayAndRec::cmdClose()
{
    // Ignored while editing, so closing never saves pending edits along with it.
    if (isEditing())
        return;
    const bool closed = isClosed();
    // Reopening checks code O03Y03A2B12B and closing checks O03Y03A2B12, so the two rights can be
    // granted apart.
    if (controller()->refused(closed ? QStringLiteral("O03Y03A2B12B") : QStringLiteral("O03Y03A2B12")))
        return;
    // Nothing to close without a numbered voucher.
    if (currentNumber().isEmpty())
        return;
    ui::Guard(this, [&] {
        data()->edit();
        // Closing stamps the current time and reopening clears it, which is what isClosed reads.
        data()->setField(QStringLiteral("PrClosedDate"), closed ? QVariant() : QVariant(ClockNow()));
        try {
            data()->applyUpdates();
        } catch (...) {
            // A failed save is cancelled so the dataset leaves the half-made change, then the
            // error is rethrown to the caller.
            data()->cancelUpdates();
            throw;
        }
    });
    updateCloseCaption();
}

// ---------------------------------------------------------------- search

namespace {

ui::SearchSpec searchPaySpec()
{
    using F = ui::SearchFilter;
    using T = ui::SearchCondition::Test;
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSeachPayAndRec");
    r.caption = s(u"查询收支");
    // One row per line, or per voucher without lines.
    r.baseSql = QStringLiteral("select * from (select h.*, l.PrsID, l.PrsSummary, l.PrsMoney, l.PrsMemo "
                               "from TPayAndRec h left join TPayAndRecs l on h.PrCode = l.PrCode) r where 1=1");
    r.orderBy = QStringLiteral(" order by PrID, PrsID");
    r.dateField = QStringLiteral("PrDate");
    r.formColumns = 5;
    const QString staff = s(u"雇员资料");
    r.filters = {{QStringLiteral("PrComp"), s(u"往来单位：")},
                 {QStringLiteral("PrType"), s(u"登记类别："), F::Kind::PickList, s(u"收支类型")},
                 {QStringLiteral("PrCode"), s(u"系统编号：")},
                 {QStringLiteral("PrReason"), s(u"事　　由："), F::Kind::PickList, s(u"收支事由")},
                 {QStringLiteral("PrResponsiDept"), s(u"所属部门："), F::Kind::PickList, s(u"部门资料")},
                 {QStringLiteral("PrMaker"), s(u"制单人员："), F::Kind::PickList, staff},
                 {QStringLiteral("PrResponsible"), s(u"经办人员："), F::Kind::PickList, staff},
                 {QStringLiteral("PrSubmitMan"), s(u"递交人员："), F::Kind::PickList, staff},
                 {QStringLiteral("PrCoin"), s(u"交易货币："), F::Kind::PickList, s(u"交易货币")}};
    // Index 1 is PrType in the list above, so reordering the filters moves this setting to another
    // field.
    r.filters[1].whole = true; // "登记类别：" without wildcards
    F pay{QStringLiteral("POrR"), s(u"收　　付："), F::Kind::Choice};
    // The third choice has no test and adds no condition; defaultChoice 2 starts both filters on
    // 全部.
    pay.choices = {{s(u"付款"), T::Equal, s(u"付款")}, {s(u"收款"), T::Equal, s(u"收款")}, {s(u"全部")}};
    pay.defaultChoice = 2;
    F closed{QStringLiteral("PrClosedDate"), s(u"结案状态："), F::Kind::Choice};
    // Open vouchers have no PrClosedDate and closed ones have one, matching isClosed.
    closed.choices = {{s(u"未结"), T::IsNull}, {s(u"已结"), T::IsNotNull}, {s(u"全部")}};
    closed.defaultChoice = 2;
    r.filters << pay << closed;
    r.gridId = 37;
    r.gridName = QStringLiteral("dbgrdhSeachPayAndRec");
    r.printId = 22;
    r.reportDataset = s(u"收支查询结果");
    r.exportName = s(u"收支查询结果");
    r.codes = {QStringLiteral("O03Y03A2B13B1"), QStringLiteral("O03Y03A2B13B2"), QStringLiteral("O03Y03A2B13B3"),
               QStringLiteral("O03Y03A2B13B4"), QStringLiteral("O03Y03A2B13B5")};
    return r;
}

} // namespace

TfrmSeachPayAndRec::TfrmSeachPayAndRec(QWidget *parent) : SearchWindow(searchPaySpec(), parent)
{
    setShow([this](const QVariantMap &row) {
        if (auto *w = OpenTab<TfrmPayAndRec>(this, kPayTab))
            w->showRows(QStringLiteral("select * from TPayAndRec where PrCode = ?"), {row.value(QStringLiteral("PrCode"))});
    });
    // Like 删行: the row leaves the list only, never the database. The
    // Delete key does the same while no cell is being edited.
    auto *deleteRow = new QAction(s(u"删除当前行"), grid());
    deleteRow->setObjectName(QStringLiteral("mniDeleteRow"));
    deleteRow->setShortcut(QKeySequence(Qt::Key_Delete));
    // Delete acts only while focus is in the grid or its children, so it does not fire from the
    // filter boxes.
    deleteRow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteRow, &QAction::triggered, this, [this] { cmdDeleteRow(); });
    grid()->addAction(deleteRow);
    // A right-click on the grid shows its actions as the context menu, here the delete-row action.
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TfrmSeachPayAndRec::moreConditions(QString *sql, QVariantList *params) const
{
    // Each code lifts its own limit: B4 the department's, B5 the maker's.
    if (LacksAuthority(QStringLiteral("O03Y03A2B13B4"), false)) {
        *sql += QStringLiteral(" and PrResponsiDept = ?");
        *params << session().CurrentOperatorDept;
    }
    if (LacksAuthority(QStringLiteral("O03Y03A2B13B5"), false)) {
        *sql += QStringLiteral(" and PrMaker = ?");
        *params << session().CurrentOperatorName;
    }
}

} // namespace qx::followup
