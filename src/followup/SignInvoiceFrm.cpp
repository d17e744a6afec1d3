/*
 * Handles invoice sign-off registrations: a header in TSignInvoice with invoice lines in
 * TSignInvoices, linked by SiCode. The document window adds a find command, a check that at least
 * one invoice is recorded, a partner picker for the customer and a context-menu action that
 * duplicates the current line. That action is enabled only while editing. New records take their
 * delivery date from SiDate, and new lines take the session's business date. The search window
 * lists registrations and shows the lines of the selected result in a read-only grid beneath, fed
 * by the same lines query.
 */
#include "FollowupFrm.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "widgets/ToolButton.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::followup {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

// Used both as the required-field message and by validate, so either failure shows the same text.
const QString kRequired = QStringLiteral("登记类型、客户名称、发票数量(不能小于1)为必填项目！");
// Shared by the document's lines and the search window's detail grid, so both list a
// registration's invoices in SisID order.
const QString kLinesSql = QStringLiteral("select * from TSignInvoices where SiCode = ? order by SisID");

ui::RecordSpec signInvoiceSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmSignInvoice");
    r.caption = s(u"发票签收");
    // The listing shows the newest registrations first: by SiDate, then SiID, both descending.
    OwnRecords(r, QStringLiteral("TSignInvoice"), QStringLiteral("Si"), QStringLiteral("SiCode"), 7, QStringLiteral("SiDate desc, SiID desc"));
    r.gridId = 21;
    r.printId = 10;
    r.reportDataset = s(u"发票签收列表");
    r.exportName = s(u"发票签收明细表");
    r.codes = {QStringLiteral("O03Y03A3B01"), QStringLiteral("O03Y03A3B01"), QStringLiteral("O03Y03A3B02"), QStringLiteral("O03Y03A3B03"),
               QStringLiteral("O03Y03A3B04"), QStringLiteral("O03Y03A3B06"), QStringLiteral("O03Y03A3B05")};
    // SiInvoiceAmount is left out here because its rule, at least 1, is checked by validate in the
    // constructor.
    r.required = {QStringLiteral("SiComp"), QStringLiteral("SiType")};
    r.requiredMessage = kRequired;
    r.copyFields = {QStringLiteral("SiComp"),   QStringLiteral("SiType"),   QStringLiteral("SiCouriers"), QStringLiteral("SiRecipient"),
                    QStringLiteral("SiSalesman"), QStringLiteral("SiPeriod"), QStringLiteral("SiRemark"),   QStringLiteral("SiResult")};
    r.formColumns = 5;
    const QString staff = s(u"雇员资料");
    r.fields = {
        {QStringLiteral("SiCode"), s(u"登记编码：")},
        {QStringLiteral("SiComp"), s(u"客户名称："), K::Partner, {}, {}, {}, 2},
        {QStringLiteral("SiType"), s(u"登记类别："), K::PickList, s(u"发票登记类别")},
        {QStringLiteral("SiInvoiceAmount"), s(u"发票份数："), K::Number, {}, QStringLiteral(",0;(,0)")},
        {QStringLiteral("SiDeliveryDate"), s(u"寄送日期："), K::Date},
        {QStringLiteral("SiFeedbackDate"), s(u"回传日期："), K::Date},
        {QStringLiteral("SiCouriers"), s(u"递送人："), K::PickList, staff},
        {QStringLiteral("SiRecipient"), s(u"签收人：")},
        {QStringLiteral("SiSalesman"), s(u"责任业务："), K::PickList, staff},
        {QStringLiteral("SiPeriod"), s(u"会计期间："), K::PickList, s(u"会计期间")},
        {QStringLiteral("SiResult"), s(u"递送结果："), K::PickList, s(u"递送结果")},
        {QStringLiteral("SiRemark"), s(u"备　　注："), K::Edit, {}, {}, {}, 3},
        {QStringLiteral("SiDate"), s(u"制单日期："), K::Date},
        {QStringLiteral("SiMaker"), s(u"制单人：")},
        {QStringLiteral("SiAuditor"), s(u"审核人：")},
        {QStringLiteral("SiAuditDate"), s(u"审核日期："), K::Date},
    };
    // Titles each side entry after its list: 会计期间 gives 发票登记管理 - [会计期间].
    auto entry = [](const char *name, const char16_t *caption, const char *code, const char16_t *list) {
        return PickListEntry(name, s(caption), code, s(list), s(u"发票登记管理 - [%1]").arg(s(list)));
    };
    r.side = {entry("nviSiType", u"登记类别", "O03Y03A3B07", u"发票登记类别"), entry("nviSiPeriod", u"会计期间", "O03Y03A3B08", u"会计期间"),
              entry("nviSiResult", u"递送结果", "O03Y03A3B09", u"递送结果")};
    return r;
}

ui::LinesSpec signInvoiceLines()
{
    ui::LinesSpec l;
    l.table = QStringLiteral("TSignInvoices");
    l.linkField = QStringLiteral("SiCode");
    l.sql = kLinesSql;
    l.gridId = 22;
    l.gridName = QStringLiteral("dbgrdhTSignInvoices");
    l.pageCaption = s(u"发票明细");
    l.reportDataset = s(u"发票签收明细表");
    l.cascade = false; // the lines outlive a deleted registration
    l.moveCommands = false;
    l.addName = QStringLiteral("btnAddRow");
    l.deleteName = QStringLiteral("btnDelRow");
    return l;
}

// The thirteen line columns that 增号复制 carries from the current line into the new one, values
// copied unchanged.
const char *const kCopiedLine[] = {"SisInvNo",    "SisInvCode",  "SisInvComp", "SisGoodsName", "SisGoodsCode",  "SisGoodsSpec", "SisMemo",
                                   "SisInvDate", "SisInvMoney", "SisInvTax",  "SisInvTotal",  "SisGoodsPrice", "SisGoodsAmount"};

} // namespace

TfrmSignInvoice::TfrmSignInvoice(QWidget *parent) : DocumentWindow(signInvoiceSpec(), signInvoiceLines(), parent)
{
    RememberTab(QLatin1String(kInvoiceTab.tab), this);
    addCommand(QStringLiteral("btnFind"), s(u"查找 &F"), QString(), When::Always,
               [this] { OpenTab<TfrmSearchSignInvoice>(this, kSearchInvoiceTab); }, QStringLiteral("btnRefresh"));
    // A null count or anything below 1 returns the message, and an empty string lets the save go
    // on. For example, 0 or 0.5 fails and 1 passes.
    controller()->validate = [this] {
        const QVariant n = data()->field(QStringLiteral("SiInvoiceAmount"));
        return n.isNull() || n.toDouble() < 1 ? kRequired : QString();
    };
    AttachPartnerPicker(this, QStringLiteral("SiComp"));
    auto *copyLine = new QAction(s(u"增号复制"), linesGrid());
    copyLine->setObjectName(QStringLiteral("mniN1"));
    connect(copyLine, &QAction::triggered, this, [this] { cmdCopyLine(); });
    // Like 增行, it adds to lines being edited; greyed while browsing.
    copyLine->setEnabled(isEditing());
    // stateChanged keeps the action's enabled state in step with editing after the initial setting
    // above.
    connect(this, &RecordWindow::stateChanged, copyLine, &QAction::setEnabled);
    linesGrid()->addAction(copyLine);
    // Right-clicking the lines grid then shows the actions added to it, here the copy action.
    linesGrid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui::CompactToolBar(toolBar()); // the whole bar fits a 1366-pixel screen
}

// Copies whatever SiDate holds when the hook runs.
void TfrmSignInvoice::onNewRecord() { data()->setField(QStringLiteral("SiDeliveryDate"), data()->field(QStringLiteral("SiDate"))); }

void TfrmSignInvoice::onNewLine()
{
    // Falls back to the current date and time when the session has no valid business date.
    const QDateTime business = session().BusinessDate.isValid() ? session().BusinessDate : QDateTime::currentDateTime();
    lines()->setField(QStringLiteral("SisInvDate"), business.date());
}

void TfrmSignInvoice::cmdCopyLine()
{
    if (!isEditing())
        return;
    ui::Guard(this, [this] {
        QVariantMap values;
        // Values are read before cmdAddLine, because the setField calls that follow write to the
        // line it adds. With no current row (currentRow below 0), nothing is read and the new line
        // stays blank.
        if (lines()->currentRow() >= 0)
            for (const char *f : kCopiedLine)
                values.insert(QLatin1String(f), lines()->field(QLatin1String(f)));
        cmdAddLine();
        // An empty list gives an empty line.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            lines()->setField(it.key(), it.value());
    });
}

// ---------------------------------------------------------------- search

namespace {

ui::SearchSpec searchInvoiceSpec()
{
    using F = ui::SearchFilter;
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSearchSignInvoice");
    r.caption = s(u"查询发票签收记录");
    r.baseSql = QStringLiteral("select * from TSignInvoice as b left join DicOperator on DicOperator.OperatorName=b.SiMaker where 1=1");
    r.orderBy = QStringLiteral(" order by SiID");
    r.dateField = QStringLiteral("SiDate");
    r.makerField = QStringLiteral("SiMaker");
    r.codes = {QStringLiteral("O03Y03A3B10B1"), QStringLiteral("O03Y03A3B10B2"), QStringLiteral("O03Y03A3B10B3"),
               QStringLiteral("O03Y03A3B10B4"), QStringLiteral("O03Y03A3B10B5")};
    r.formColumns = 5;
    const QString staff = s(u"雇员资料");
    r.filters = {{QStringLiteral("SiCode"), s(u"登记编码：")},
                 {QStringLiteral("SiMaker"), s(u"制单人："), F::Kind::Operators},
                 {QStringLiteral("SiComp"), s(u"客户名称："), F::Kind::Partner},
                 {QStringLiteral("SiCouriers"), s(u"递送人："), F::Kind::PickList, staff},
                 {QStringLiteral("SiSalesman"), s(u"责任业务："), F::Kind::PickList, staff},
                 {QStringLiteral("SiPeriod"), s(u"会计期间："), F::Kind::PickList, s(u"会计期间")},
                 {QStringLiteral("SiType"), s(u"登记类别："), F::Kind::PickList, s(u"发票登记类别")},
                 {QStringLiteral("SiRecipient"), s(u"签收人：")},
                 {QStringLiteral("SiInvoiceAmount"), s(u"发票份数："), F::Kind::Number},
                 {QStringLiteral("SiResult"), s(u"递送结果："), F::Kind::PickList, s(u"递送结果")}};
    r.gridId = 21;
    // The results grid; the detail grid below is dbgrdhTSignInvoices.
    r.gridName = QStringLiteral("dbgrdhTSignInvoice");
    r.printId = 10;
    r.reportDataset = s(u"发票签收列表");
    r.exportName = s(u"票据打印记录查询结果");
    return r;
}

} // namespace

TfrmSearchSignInvoice::TfrmSearchSignInvoice(QWidget *parent) : SearchWindow(searchInvoiceSpec(), parent)
{
    setShow([this](const QVariantMap &row) {
        if (auto *w = OpenTab<TfrmSignInvoice>(this, kInvoiceTab))
            w->showRows(QStringLiteral("select * from TSignInvoice where SiCode = ?"), {row.value(QStringLiteral("SiCode"))});
    });
    // The invoices of the chosen result under the results.
    m_lines = new DataSet(this);
    // The same query as the document's lines; its SiCode parameter comes from the master link
    // below.
    m_lines->setQuery(kLinesSql);
    // Links the lines to the search results on SiCode, so moving through the results reloads the
    // invoices of the selected registration.
    m_lines->setMaster(results(), {{QStringLiteral("SiCode"), QStringLiteral("SiCode")}}, false);
    auto *grid = new ui::DataGrid(this);
    grid->setObjectName(QStringLiteral("dbgrdhTSignInvoices"));
    grid->setDataSet(m_lines);
    grid->setEditable(false);
    ui::TDicGrid settings;
    // Grid settings 22 are the same ones the document window's lines grid uses, so both show the
    // same columns.
    ui::Guard(this, [&] { ui::BuildGrid(settings, grid, 22); });
    // The grid is added, with stretch 1, only when the window's layout is a QVBoxLayout.
    if (auto *lay = qobject_cast<QVBoxLayout *>(layout()))
        lay->addWidget(grid, 1);
}

} // namespace qx::followup
