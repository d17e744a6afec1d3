/*
 * Provides the window for registering write-offs of bills in TWriteOffsBill, and a search window
 * over the same table. writeOffSpec describes the record to RecordWindow: numbering, list query,
 * layout, required fields, side pick lists, and the write-off fields that serve as its audit. The
 * constructor adds a close/reopen command, refuses edits and deletes once a record is written off
 * or closed, and refuses write-off changes once it is closed. cmdClose sets or clears the two
 * closing fields, and updateCloseCaption keeps the button text in step with the current row. The
 * search window adds bill-date and delivery-date ranges through moreConditions, and opens a chosen
 * row in the record window.
 */
#include "FollowupFrm.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "widgets/ToolButton.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"

#include <QPushButton>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::followup {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

const QString kCloseCaption = QStringLiteral("结案 &O");
const QString kReopenCaption = QStringLiteral("反结 &O");
const QString kNotBack = QStringLiteral("单据未回");

// Builds the description that the TfrmWriteOffsBill constructor hands to RecordWindow.
ui::RecordSpec writeOffSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmWriteOffsBill");
    r.caption = s(u"单据核销");
    r.table = QStringLiteral("TWriteOffsBill");
    // Newest bill numbers come first, because the list sorts on WobSCode descending.
    r.listSql = QStringLiteral("select * from TWriteOffsBill order by WobSCode desc");
    r.numberField = QStringLiteral("WobACode");
    r.numberRule = 15;
    r.dateField = QStringLiteral("WobDate");
    r.makerField = QStringLiteral("WobMaker");
    // The write-off is this register's audit.
    r.auditorField = QStringLiteral("WobWriteOffs");
    r.auditDateField = QStringLiteral("WobWriteOffsDate");
    r.auditCaption = s(u"核销 &A");
    r.unauditCaption = s(u"反销 &A");
    r.gridId = 38;
    r.gridName = QStringLiteral("dbgrdhTWriteOffsBill");
    r.printId = -1; // its print button has no entries
    r.reportDataset = s(u"单据核销列表");
    r.exportName = s(u"单据核销明细表");
    r.codes = {QStringLiteral("O03Y03A4B01"), QStringLiteral("O03Y03A4B01"), QStringLiteral("O03Y03A4B02"), QStringLiteral("O03Y03A4B03"),
               QStringLiteral("O03Y03A4B04"), QStringLiteral("O03Y03A4B13B3"), QStringLiteral("O03Y03A4B05"), QStringLiteral("O03Y03A4B04B")};
    // The three required fields are the ones whose captions below end in ⊕.
    r.required = {QStringLiteral("WobSCode"), QStringLiteral("WobType"), QStringLiteral("WobComp")};
    r.requiredMessage = s(u"单据号码、登记类别、往来单位为必填项目！");
    for (const char *f : {"WobType", "WobComp", "WobBillType", "WobBillPayMode", "WobBillDepot", "WobBillOperation", "WobBillMerchandiser",
                          "WobBillMaker"})
        r.copyFields << QLatin1String(f);
    r.formColumns = 5;
    const QString staff = s(u"雇员资料");
    // Each entry is a positional FieldSpec: field, caption, kind, pick-list name, then further
    // slots. The closing fields alone set the trailing flag to true.
    r.fields = {
        {QStringLiteral("WobACode"), s(u"登记编码：")},
        {QStringLiteral("WobSCode"), s(u"单据号码⊕")},
        {QStringLiteral("WobType"), s(u"登记类别⊕"), K::PickList, s(u"单据核销登记类别")},
        {QStringLiteral("WobComp"), s(u"往来单位⊕"), K::Partner, {}, {}, {}, 2},
        {QStringLiteral("WobBillDate"), s(u"单据日期："), K::Date},
        {QStringLiteral("WobBillType"), s(u"单据类别："), K::PickList, s(u"单据核销单据类别")},
        {QStringLiteral("WobBillMaker"), s(u"制单制作："), K::PickList, staff},
        {QStringLiteral("WobBillOperation"), s(u"业  务  员："), K::PickList, staff},
        {QStringLiteral("WobBillMerchandiser"), s(u"跟  单  员："), K::PickList, staff},
        {QStringLiteral("WobBillDeliveryDate"), s(u"送货日期："), K::Date},
        {QStringLiteral("WobBillAWB"), s(u"货运单号：")},
        {QStringLiteral("WobBillDepot"), s(u"单据仓库："), K::PickList, s(u"仓库资料")},
        {QStringLiteral("WobBillPayMode"), s(u"付款方式："), K::PickList, s(u"付款方式")},
        {QStringLiteral("WobBillEstate"), s(u"单据状态："), K::PickList, s(u"单据核销单据状态")},
        {QStringLiteral("WobDate"), s(u"登记日期："), K::Date},
        {QStringLiteral("WobMaker"), s(u"登记人员：")},
        {QStringLiteral("WobWriteOffs"), s(u"核销人员：")},
        {QStringLiteral("WobWriteOffsDate"), s(u"核销日期："), K::Date},
        {QStringLiteral("WobCloseMen"), s(u"结案人员："), K::Edit, {}, {}, {}, 1, true},
        {QStringLiteral("WobCloseDate"), s(u"结案日期："), K::DateTime, {}, {}, {}, 1, true},
        {QStringLiteral("WobMemo"), s(u"登记备注："), K::Memo, {}, {}, {}, 4},
    };
    // Every follow-up field passes the same notes string in the sixth slot, so all five share that
    // value apart from the main fields.
    const QString notes = s(u"跟进说明");
    r.fields << FieldSpec{QStringLiteral("WobTrack"), s(u"是否需要跟进，说明："), K::Check, {}, {}, notes}
             << FieldSpec{QStringLiteral("WobTrackNote"), s(u"跟进说明："), K::Memo, {}, {}, notes, 2}
             << FieldSpec{QStringLiteral("WobProgress"), s(u"是否具有进展，说明："), K::Check, {}, {}, notes}
             << FieldSpec{QStringLiteral("WobProgressNote"), s(u"进展说明："), K::Memo, {}, {}, notes, 2}
             << FieldSpec{QStringLiteral("WobBillMerchandiserNote"), s(u"跟单解释："), K::Memo, {}, {}, notes, 5};
    // Builds one side entry whose window title puts the caption into the pattern. For example, the
    // caption 登记类别 gives "单据核销管理 - [登记类别]".
    auto entry = [](const char *name, const char16_t *caption, const char *code, const char16_t *list) {
        return PickListEntry(name, s(caption), code, s(list), s(u"单据核销管理 - [%1]").arg(s(caption)));
    };
    r.side = {entry("nviWobType", u"登记类别", "O03Y03A4B07", u"单据核销登记类别"),
              entry("nviWobBillType", u"单据类别", "O03Y03A4B08", u"单据核销单据类别"),
              entry("nviWobBillEstate", u"单据状态", "O03Y03A4B09", u"单据核销单据状态")};
    return r;
}

} // namespace

TfrmWriteOffsBill::TfrmWriteOffsBill(QWidget *parent) : RecordWindow(writeOffSpec(), parent)
{
    // The tab key is the same one the search window passes to OpenTab when it opens this window.
    RememberTab(QLatin1String(kWriteOffTab.tab), this);
    // The btnLook slot becomes the close/reopen command, placed with btnRefresh and offered only
    // while browsing. It starts with the close caption, and updateCloseCaption switches it.
    addCommand(QStringLiteral("btnLook"), kCloseCaption, QString(), When::Browse, [this] { cmdClose(); }, QStringLiteral("btnRefresh"));
    addCommand(QStringLiteral("btnFind"), s(u"查找 &F"), QString(), When::Always,
               [this] { OpenTab<TfrmSearchWriteOffsBill>(this, kSearchWriteOffTab); }, QStringLiteral("btnRefresh"));
    ui::EditPolicy &p = controller()->policy();
    // Written off or closed: neither edited nor deleted (closing needs the write-off).
    p.auditedMessage = s(u"单据已经被核销或已结案，不能进行编辑！");
    // checkDelete returns the refusal text. An empty string lets the delete go ahead.
    p.checkDeleteFirst = true;
    controller()->checkDelete = [this] {
        const bool locked = !data()->field(QStringLiteral("WobWriteOffs")).toString().isEmpty()
            || !data()->field(QStringLiteral("WobCloseMen")).toString().isEmpty();
        return locked ? s(u"单据已经被核销或已结案，不能删除！") : QString();
    };
    // Once WobCloseDate is set, write-off and its reversal are both refused. cmdClose only closes
    // written-off records, so this keeps every closed record written off.
    p.auditVetoFirst = true;
    p.auditVeto = [this] {
        return data()->field(QStringLiteral("WobCloseDate")).isNull() ? QString() : s(u"已经结案的单据不允许核销或反核销的操作！");
    };
    // Either a row change or an edit-state change can alter whether the shown row is closed, so
    // both refresh the caption.
    connect(data(), &DataSet::currentChanged, this, [this] { updateCloseCaption(); });
    connect(this, &RecordWindow::stateChanged, this, [this] { updateCloseCaption(); });
    AttachPartnerPicker(this, QStringLiteral("WobComp"));
    ui::CompactToolBar(toolBar()); // the whole bar fits a 1366-pixel screen
}

// Whatever WobDate holds at this point, null included, is copied into both bill dates. The bill
// state starts as kNotBack.
void TfrmWriteOffsBill::onNewRecord()
{
    const QVariant today = data()->field(QStringLiteral("WobDate"));
    data()->setField(QStringLiteral("WobBillDate"), today);
    data()->setField(QStringLiteral("WobBillDeliveryDate"), today);
    data()->setField(QStringLiteral("WobBillEstate"), kNotBack);
}

void TfrmWriteOffsBill::updateCloseCaption()
{
    // Without an open dataset or a current row the row counts as open, so the caption falls back
    // to the close text.
    const bool closed = data()->isOpen() && data()->currentRow() >= 0 && !data()->field(QStringLiteral("WobCloseDate")).isNull();
    if (QPushButton *b = button(QStringLiteral("btnLook")))
        b->setText(closed ? kReopenCaption : kCloseCaption);
}

// Toggles the current record between closed and open. The permission code checked depends on the
// direction. The write-off check applies both ways, but a closed record always carries a write-off
// (see auditVeto), so in practice it only blocks closing.
void TfrmWriteOffsBill::cmdClose()
{
    if (isEditing() || !data()->isOpen() || data()->currentRow() < 0)
        return;
    const bool closed = !data()->field(QStringLiteral("WobCloseDate")).isNull();
    if (controller()->refused(closed ? QStringLiteral("O03Y03A4B12B") : QStringLiteral("O03Y03A4B12")))
        return;
    if (currentNumber().isEmpty())
        return;
    if (data()->field(QStringLiteral("WobWriteOffs")).toString().isEmpty()) {
        ui::Info(this, s(u"单据还未核销，不能结案！"));
        return;
    }
    // On a failed apply, cancelUpdates drops the pending change, then the rethrow passes the error
    // on to ui::Guard.
    ui::Guard(this, [&] {
        data()->edit();
        // Reopening clears both closing fields to null. Closing stamps the operator's name and the
        // current time.
        data()->setField(QStringLiteral("WobCloseMen"), closed ? QVariant() : QVariant(session().CurrentOperatorName));
        data()->setField(QStringLiteral("WobCloseDate"), closed ? QVariant() : QVariant(ClockNow()));
        try {
            data()->applyUpdates();
        } catch (...) {
            data()->cancelUpdates();
            throw;
        }
    });
    // The fields were changed on the dataset directly, so the caption and the bound editors are
    // refreshed afterwards.
    updateCloseCaption();
    binder()->refresh();
}

// ---------------------------------------------------------------- search

namespace {

ui::SearchSpec searchWriteOffSpec()
{
    using F = ui::SearchFilter;
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSearchWriteOffsBill");
    r.caption = s(u"查询单据核销记录");
    // The always-true "1=1" lets added conditions be appended after a where clause that already
    // exists.
    r.baseSql = QStringLiteral("select * from TWriteOffsBill where 1=1");
    r.orderBy = QStringLiteral(" order by WobID");
    r.dateField = QStringLiteral("WobDate");
    r.fromCaption = s(u"登记日期始于：");
    r.toCaption = s(u"登记日期止于：");
    r.codes.view = QStringLiteral("O03Y03A4B13B1");
    r.codes.exportGrid = QStringLiteral("O03Y03A4B13B2");
    r.codes.print = QStringLiteral("O03Y03A4B13B3");
    r.formColumns = 4;
    r.filters = {{QStringLiteral("WobACode"), s(u"登记编码：")},
                 {QStringLiteral("WobSCode"), s(u"单据号码：")},
                 {QStringLiteral("WobMaker"), s(u"登记人："), F::Kind::Exact},
                 {QStringLiteral("WobComp"), s(u"客户名称：")},
                 {QStringLiteral("WobType"), s(u"登记类别："), F::Kind::PickList, s(u"单据核销登记类别")},
                 {QStringLiteral("WobBillEstate"), s(u"单据状态："), F::Kind::PickList, s(u"单据核销单据状态")},
                 // Boxes a user fills expecting them to narrow the search.
                 {QStringLiteral("WobBillMerchandiser"), s(u"跟单员："), F::Kind::PickList, s(u"雇员资料")},
                 {QStringLiteral("WobBillOperation"), s(u"责任业务员："), F::Kind::PickList, s(u"雇员资料")},
                 {QStringLiteral("WobCloseMen"), s(u"结案人："), F::Kind::PickList, s(u"雇员资料")},
                 {QStringLiteral("WobBillType"), s(u"单据类型："), F::Kind::PickList, s(u"单据核销单据类别")}};
    r.gridId = 38;
    r.gridName = QStringLiteral("dbgrdhTWriteOffsBill");
    // Unlike the record window's -1, the search window's print entry is set (24).
    r.printId = 24;
    r.reportDataset = s(u"单据核销列表");
    r.exportName = s(u"单据核销记录查询结果");
    return r;
}

} // namespace

TfrmSearchWriteOffsBill::TfrmSearchWriteOffsBill(QWidget *parent) : SearchWindow(searchWriteOffSpec(), parent)
{
    // A chosen row is reopened in the record window by its WobACode. If OpenTab returns null,
    // nothing happens.
    setShow([this](const QVariantMap &row) {
        if (auto *w = OpenTab<TfrmWriteOffsBill>(this, kWriteOffTab))
            w->showRows(QStringLiteral("select * from TWriteOffsBill where WobACode = ?"), {row.value(QStringLiteral("WobACode"))});
    });
    // Each box starts with a null value and adds its caption and box to the filter area.
    auto date = [this](const char *name, const char16_t *caption) {
        auto *d = new ui::DateBox(this);
        d->setObjectName(QLatin1String(name));
        d->setValue(QVariant());
        addFilterBox(s(caption), d);
        return d;
    };
    m_billFrom = date("edtBillDateFrom", u"单据日期始于：");
    m_billTo = date("edtBillDateTo", u"单据日期止于：");
    m_deliveryFrom = date("edtDeliveryDateFrom", u"送货日期始于：");
    m_deliveryTo = date("edtDeliveryDateTo", u"送货日期止于：");
    // Pairs each from/to box, so each range is handled as one.
    addDateRange(m_billFrom, m_billTo, s(u"单据日期始于："), s(u"单据日期止于："));
    addDateRange(m_deliveryFrom, m_deliveryTo, s(u"送货日期始于："), s(u"送货日期止于："));
}

// Adds the bill-date and delivery-date ranges to the query built from the spec. The boxes are
// created in the constructor, so they exist here.
void TfrmSearchWriteOffsBill::moreConditions(QString *sql, QVariantList *params) const
{
    dateConditions(sql, params, QStringLiteral("WobBillDate"), m_billFrom->value(), m_billTo->value());
    dateConditions(sql, params, QStringLiteral("WobBillDeliveryDate"), m_deliveryFrom->value(), m_deliveryTo->value());
}

} // namespace qx::followup
