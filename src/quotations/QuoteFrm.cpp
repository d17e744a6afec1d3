/*
 * Implements the quote and contract document window, one class whose behaviour is chosen by a
 * BillKind. billSpec, itemSpec, componentSpec and sheetSpec describe the header, the item lines,
 * their components and, for quotes only, the per-item surcharge sheet to DocumentWindow; item
 * lines and components share table TQuos, told apart by ItemID 0 for items and the owning item's
 * QuosItemID for components. The constructor wraps every write in a revision and runs the line
 * formula inside the header and component saves. A component save passes state through Private in
 * a fixed order: beforeWrite records the row position and whether to recalculate, writeInside
 * stores the line formula and the item's 汇算, and afterSave refreshes, relocates and shows what was
 * stored.
 */
#include "QuoteFrm.h"
#include "ChooseClientForForm.h"
#include "ChooseGoodsByFrom.h"
#include "CopyQuote.h"
#include "Mail.h"
#include "reports/PrintMenu.h"
#include "Revisions.h"
#include "RevisionsFrm.h"
#include "Surcharge.h"

#include "core/Authority.h"
#include "masterdata/ChooseFrm.h"
#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/ReportDefinitions.h"
#include "core/Formula.h"
#include "core/Session.h"
#include "shell/ModuleRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/FieldBinding.h"
#include "widgets/FormBuilder.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/SideGroupBar.h"
#include "widgets/Splitters.h"
#include "widgets/ToolButton.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// Descriptions name only what they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::quotations {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

// Key of the components part in every part(), partController(), partGrid() and partBar() lookup.
const QString kComponents = QStringLiteral("QuoItems");
// Key of the surcharge sheet part, which only quotes add; for a contract, lookups by this key may
// find nothing, hence the null checks on partController and sheet().
const QString kSheet = QStringLiteral("PlusCharge");
const QString kAudited = QStringLiteral("单据已经被审核，不能进行编辑！");
const QString kNotEditingParts = QStringLiteral("非编辑项目构件状态下不允许处理！");
// Authority checked before every 汇算 of an item: on component save, from the 汇算 button and when
// filling a discount.
const QString kRecalcCode = QStringLiteral("Y02Y01A5B01");

QString s(const char16_t *text) { return QString::fromUtf16(text); }

// Written as the fields show them.
double rounded(double v, int decimals) { return QString::number(v, 'f', decimals).toDouble(); }

// Captions the firm renames in a list layout; "" when absent.
QHash<QString, QString> layoutCaptions(int gridId)
{
    // Any Error reading the layout yields an empty map, so every caption falls back to its
    // default.
    try {
        return ui::GetGridCaptions(gridId);
    } catch (const Error &) {
        return {};
    }
}

ui::RecordSpec billSpec(const BillKind &k)
{
    const QHash<QString, QString> captions = layoutCaptions(k.captionGrid);
    // Layout 12 names the custom fields; when the kind's own caption layout is 12 its captions are
    // reused instead of read twice.
    const QHash<QString, QString> custom12 = k.captionGrid == 12 ? captions : layoutCaptions(12);
    ui::RecordSpec r;
    r.objectName = k.formName;
    r.caption = k.caption;
    r.table = QStringLiteral("TQuo");
    // Only the operator's own documents unless he may see everyone's.
    r.listParams = [k] {
        return QVariantList{k.flag, LacksAuthority(k.seeAllCode, false) ? 0 : 1, session().CurrentOperatorName};
    };
    // The row limit is appended, in the database's dialect, only for a positive listLimit.
    r.listSql = QStringLiteral("select * from TQuo left join TClient on TClient.ClientCode = TQuo.BillClientCode "
                               "where QuoFlag = ? and (? = 1 or TQuo.QuoMaker = ?) order by QuoDate desc, QuoID desc")
                + (k.listLimit > 0 ? dialect::limit(k.listLimit) : QString());
    r.numberField = QStringLiteral("QuoACode");
    r.dateField = QStringLiteral("QuoDate");
    r.makerField = QStringLiteral("QuoMaker");
    r.auditorField = QStringLiteral("Auditer");
    r.auditDateField = QStringLiteral("AuditDate");
    r.numberRule = k.numberRule;
    r.gridName = QStringLiteral("dbgrdhTQuo");
    r.showList = false;
    r.listExport = false;
    r.printId = k.printId;
    r.reportDataset = k.listDataset;
    r.codes.newRecord = k.newCode;
    r.codes.edit = k.editCode;
    r.codes.remove = k.deleteCode;
    r.codes.audit = k.auditCode;
    r.codes.print = k.printCode;
    r.codes.refresh = k.refreshCode;
    r.required = {QStringLiteral("ClientName"), QStringLiteral("QuoType")};
    r.requiredMessage = k.requiredMessage;
    r.formColumns = 4;

    auto plain = [&](const QString &field, const QString &fallback) {
        // Tries the lower-case field name, then the exact one; with {"quodelivermode": "运输方式"}
        // plain gives "运输方式" and renamed "运输方式：", while a missing or empty caption gives the
        // fallback.
        const QString c = captions.value(field.toLower(), captions.value(field));
        return c.isEmpty() ? fallback : c;
    };
    auto renamed = [&](const QString &field, const QString &fallback) -> QString { return plain(field, fallback) + s(u"："); };
    auto custom = [&](const QString &field, const QString &fallback) -> QString {
        const QString c = custom12.value(field.toLower(), custom12.value(field));
        return (c.isEmpty() ? fallback : c) + s(u"：");
    };
    const QString clauses = k.clauseCaption;
    // Entries fill FieldSpec members in order, and members left out keep their defaults, which is
    // why the missing-initializer warning is silenced above.
    r.fields = {
        {QStringLiteral("QuoACode"), s(u"系统编号："), K::Edit},
        {QStringLiteral("QuoSCode"), s(u"原始编号："), K::Edit},
        {QStringLiteral("QuoType"), k.typeCaption, K::PickList, k.typeList},
        {QStringLiteral("QuoEstate"), s(u"业务状态："), K::PickList, k.estateList},
        {QStringLiteral("ClientName"), s(u"对方单位："), K::Partner, {}, {}, {}, 2},
        {QStringLiteral("QuoTitle"), k.titleCaption, K::Edit, {}, {}, {}, 2},
        {QStringLiteral("QuoClientContact"), s(u"对方联系人："), K::Edit},
        {QStringLiteral("QuoClientContactMP"), s(u"联系电话："), K::Edit},
        {QStringLiteral("QuoClientTel"), s(u"企业电话："), K::Edit},
        {QStringLiteral("QuoClientFax"), s(u"企业传真："), K::Edit},
        {QStringLiteral("QuoDate"), s(u"制单日期："), K::Date},
        {QStringLiteral("QuoVDate"), s(u"有效日期："), K::Date},
        {QStringLiteral("QuoBDate"), s(u"开始日期："), K::Date},
        {QStringLiteral("QuoEDate"), s(u"截止日期："), K::Date},
        {QStringLiteral("QuoDeliverMode"), renamed(QStringLiteral("QuoDeliverMode"), s(u"交货方式")), K::PickList, s(u"交货方式")},
        {QStringLiteral("QuoDeliverPlace"), renamed(QStringLiteral("QuoDeliverPlace"), s(u"交货地点")), K::PickList, s(u"交货地点")},
        {QStringLiteral("QuoPayMode"), renamed(QStringLiteral("QuoPayMode"), s(u"付款方式")), K::PickList, s(u"付款方式")},
        {QStringLiteral("QuoPayPlace"), renamed(QStringLiteral("QuoPayPlace"), s(u"付款地点")), K::PickList, s(u"付款地点")},
        {QStringLiteral("QuoCoin"), s(u"交易货币："), K::PickList, s(u"交易货币")},
        {QStringLiteral("QuoCoinSign"), s(u"货币符号："), K::PickList, s(u"货币符号")},
        {QStringLiteral("QuoMoney"), s(u"总金额："), K::Number, {}, QStringLiteral("0.##")},
        {QStringLiteral("QuoBalance"), s(u"总余额："), K::Number, {}, QStringLiteral(",0;(,0)")},
        {QStringLiteral("QuoTaxRate"), s(u"业务税率："), K::Number, {}, QStringLiteral("0.00")},
        {QStringLiteral("QuoDiscount"), s(u"业务折扣："), K::Number, {}, QStringLiteral("0.000")},
        {QStringLiteral("QuoOperation"), s(u"业务员："), K::PickList, s(u"雇员资料")},
        {QStringLiteral("Quoter"), k.quoterCaption, K::PickList, s(u"雇员资料")},
        {QStringLiteral("QuoMaker"), s(u"制单员："), K::Edit},
        {QStringLiteral("Auditer"), s(u"审核员："), K::Edit},
        {QStringLiteral("AuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("QuoUpDateMen"), s(u"修改人："), K::Edit, {}, {}, {}, 1, true},
        {QStringLiteral("QuoUpDateDate"), s(u"修改日期："), K::Date, {}, {}, {}, 1, true},
        {QStringLiteral("QuoOwner"), s(u"阅览者："), K::Edit},
        {QStringLiteral("QuoEditer"), s(u"编辑者："), K::Edit},
        {QStringLiteral("QuoBriefNote"), s(u"简要说明："), K::Memo, {}, {}, {}, 3, false, QStringLiteral("mmoQuoBriefNote")},
        {QStringLiteral("QuoMemo"), s(u"备注："), K::Memo, {}, {}, s(u"备注"), 4, false, QStringLiteral("mmoQuoMemo")},
        {QStringLiteral("QuoFileName01"), s(u"数据附件1："), K::Edit, {}, {}, s(u"附件"), 2},
        {QStringLiteral("QuoFileName02"), s(u"数据附件2："), K::Edit, {}, {}, s(u"附件"), 2},
    };
    // Fields QuoParagraph01 to 03; clauseCaption must hold a %1, so for i = 1 the caption is
    // clauseCaption with 1 in place and a colon appended.
    for (int i = 1; i <= 3; ++i)
        r.fields << FieldSpec{QStringLiteral("QuoParagraph%1").arg(i, 2, 10, QLatin1Char('0')), clauses.arg(i) + s(u"："), K::Memo,
                              {}, {}, clauses.arg(i), 4, false, QStringLiteral("mmoQuoParagraph%1").arg(i, 2, 10, QLatin1Char('0'))};
    const QString customPage = s(u"自定义字段");
    // QuoText01 to QuoText12 take their captions from layout 12, falling back to "文本01" and so on.
    for (int i = 1; i <= 12; ++i) {
        const QString f = QStringLiteral("QuoText%1").arg(i, 2, 10, QLatin1Char('0'));
        r.fields << FieldSpec{f, custom(f, s(u"文本%1").arg(i, 2, 10, QLatin1Char('0'))), K::Edit, {}, {}, customPage};
    }
    for (int i = 1; i <= 6; ++i) {
        const QString f = QStringLiteral("QuoNumber%1").arg(i, 2, 10, QLatin1Char('0'));
        r.fields << FieldSpec{f, custom(f, s(u"数量%1").arg(i, 2, 10, QLatin1Char('0'))), K::Number, {}, {}, customPage};
    }
    const QString terms = s(u"结算分期");
    r.fields << FieldSpec{QStringLiteral("QuoPrepayMents"), s(u"预付款项："), K::Number, {}, {}, terms}
             << FieldSpec{QStringLiteral("QuoPrepayMentsPC"), s(u"预付比例："), K::Number, {}, {}, terms};
    // Each installment pairs an amount InstallMent0n with a ratio InstallMenttPC0n, both on the
    // 结算分期 page.
    for (int i = 1; i <= 4; ++i) {
        r.fields << FieldSpec{QStringLiteral("InstallMent%1").arg(i, 2, 10, QLatin1Char('0')), s(u"分期金额%1：").arg(i), K::Number, {}, {}, terms}
                 << FieldSpec{QStringLiteral("InstallMenttPC%1").arg(i, 2, 10, QLatin1Char('0')), s(u"分期比例%1：").arg(i), K::Number, {}, {}, terms};
    }

    // The title is sideTitleFormat with the caption in place; the authority given here is
    // overwritten for the first eight entries below.
    auto side = [&](const char *name, const QString &caption, const char *code, const QString &list) {
        ui::SideEntry e;
        e.name = QLatin1String(name);
        e.caption = caption;
        e.authority = QLatin1String(code);
        e.pickList = list;
        e.title = k.sideTitleFormat.arg(caption);
        return e;
    };
    // sideCodes must point to at least eight codes, taken in the order of the eight entries built
    // next.
    const QString *c = k.sideCodes;
    r.side = {side("nviQuoType", k.typeList, "", k.typeList),
              side("nviQuoEstate", s(u"业务状态"), "", k.estateList),
              side("nviDeliverMode", plain(QStringLiteral("QuoDeliverMode"), s(u"交货方式")), "", s(u"交货方式")),
              side("nviDeliverPlace", plain(QStringLiteral("QuoDeliverPlace"), s(u"交货地点")), "", s(u"交货地点")),
              side("nviPayMode", plain(QStringLiteral("QuoPayMode"), s(u"付款方式")), "", s(u"付款方式")),
              side("nviPayPlace", plain(QStringLiteral("QuoPayPlace"), s(u"付款地点")), "", s(u"付款地点")),
              side("nviCoin", s(u"交易货币"), "", s(u"交易货币")),
              side("nviCoinSign", s(u"货币符号"), "", s(u"货币符号"))};
    for (int i = 0; i < 8; ++i)
        r.side[i].authority = c[i];
    // The status entry takes its own title instead of the formatted one.
    r.side[1].title = k.estateTitle;
    // extraSide and the employee entry are appended after the loop, so they keep their own
    // authorities.
    r.side << k.extraSide << side("nviEmployee", s(u"雇员资料"), "S02M05A02", s(u"雇员资料"));
    return r;
}

ui::LinesSpec itemSpec(const BillKind &k)
{
    ui::LinesSpec l;
    l.table = QStringLiteral("TQuos");
    l.linkField = QStringLiteral("QuosACode");
    l.orderField = QStringLiteral("QuosShowID");
    // Same table as the components (LinesSql(false)); item lines are the rows with ItemID 0.
    l.sql = LinesSql(true);
    l.gridId = k.itemGrid;
    l.gridName = QStringLiteral("dbgrdhTQuoItem");
    l.emptyText = s(u"当前单据暂无明细项目，编辑状态下，按“↓”可新建明细项目。");
    l.pageCaption = s(u"项目清单");
    l.reportDataset = k.itemDataset;
    l.deleteAtOnce = true;
    l.nameField = QStringLiteral("GoodsName");
    l.contentFields = {QStringLiteral("BillGoodsCode"), QStringLiteral("QuosGoodsName"), QStringLiteral("QuosPrice"),
                       QStringLiteral("QuosNumber"), QStringLiteral("QuosMemo")};
    l.firstLineMessage = s(u"当前选择的行已经显示在首行！");
    l.lastLineMessage = s(u"当前选择的行已经显示在最后行！");
    l.commandSuffix = QStringLiteral("QuoItem");
    l.tabsName = QStringLiteral("pcTQuoItem");
    l.upCode = k.upCode;
    l.downCode = k.downCode;
    l.moveWhileEditing = false;
    l.exportTitle = k.itemExport;
    l.exportCode = k.exportCode;
    return l;
}

ui::PartSpec componentSpec(const BillKind &k)
{
    ui::PartSpec p;
    p.name = kComponents;
    p.table = QStringLiteral("TQuos");
    p.sql = LinesSql(false);
    // Components follow the current item line: ItemID equals its QuosItemID and QuosACode its
    // document number.
    p.links = {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}, {QStringLiteral("QuosACode"), QStringLiteral("QuosACode")}};
    p.orderField = QStringLiteral("QuosShowID");
    p.pageCaption = s(u"项目构件");
    p.reportDataset = k.partDataset;
    p.placed = true;
    p.gridId = k.partGrid;
    p.gridName = QStringLiteral("dbgrdhTQuoItems");
    p.ownEditState = true;
    p.policy.newCode = k.partNewCode;
    p.policy.editCode = k.partEditCode;
    p.policy.deleteCode = k.partDeleteCode;
    // A contract's components may be deleted after its audit.
    p.deleteWhenAudited = k.contract;
    p.noMasterMessage = s(u"当前单据没有项目明细，不能添加项目构件。");
    // The two documents word these differently, and a contract's delete
    // with no component says nothing.
    p.nothingToEditMessage = k.contract ? s(u"当前单据没项目构件，不能进行编辑操作。") : s(u"当前单据没有项目构件，不能进行编辑操作。");
    // An empty message here makes a contract's delete with no component silent.
    p.nothingToDeleteMessage = k.contract ? QString() : s(u"当前单据没项目构件，不能进行编辑操作。");
    p.moveCommands = true;
    p.upCode = k.upCode;
    p.downCode = k.downCode;
    p.firstLineMessage = s(u"当前选择的行已经显示在首行！");
    p.lastLineMessage = s(u"当前选择的行已经显示在最后行！");
    p.exportTitle = k.partExport;
    return p;
}

ui::PartSpec sheetSpec()
{
    ui::PartSpec p;
    p.name = kSheet;
    p.table = QStringLiteral("TPlusCharge");
    p.sql = QStringLiteral("select * from TPlusCharge where ItemID = ? order by PcID");
    // The sheet follows the current item line through ItemID alone.
    p.links = {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}};
    p.pageCaption = s(u"附加费用");
    p.reportDataset = s(u"项目参数");
    p.placed = true;
    p.rowWithEachLine = false;
    p.ownEditState = true;
    // Fixed authorities, not taken from the kind: only quotes have this part.
    p.policy.newCode = QStringLiteral("Y02Y01A5B02");
    p.policy.editCode = QStringLiteral("Y02Y01A5B03");
    p.policy.deleteCode = QStringLiteral("Y02Y01A5B04");
    return p;
}

QList<FieldSpec> itemFields()
{
    return {
        {QStringLiteral("BillGoodsCode"), s(u"项目编号："), K::Edit},
        {QStringLiteral("GoodsName"), s(u"项目名称："), K::Edit},
        {QStringLiteral("QuosGoodsName"), s(u"项目别名："), K::Edit, {}, {}, {}, 2},
        {QStringLiteral("GoodsSpec"), s(u"项目规格："), K::Edit},
        {QStringLiteral("GoodsModel"), s(u"项目型号："), K::Edit},
        {QStringLiteral("GoodsUnits"), s(u"项目单位："), K::Edit},
        {QStringLiteral("QuosExchange"), s(u"项目汇率："), K::Number, {}, QStringLiteral("0.000")},
        {QStringLiteral("QuosPrice"), s(u"项目单价："), K::Number, {}, QStringLiteral("0.00")},
        {QStringLiteral("QuosNumber"), s(u"项目数量："), K::Number},
        {QStringLiteral("QuosDiscount"), s(u"项目折扣："), K::Number, {}, QStringLiteral("0.000")},
        {QStringLiteral("QuosMoney"), s(u"项目金额："), K::Number, {}, QStringLiteral("0.00")},
        {QStringLiteral("QuosCost"), s(u"项目成本："), K::Number, {}, QStringLiteral("0.00")},
        {QStringLiteral("QuosTax"), s(u"项目税金："), K::Number, {}, QStringLiteral("0.00")},
        {QStringLiteral("QuosGain"), s(u"项目利润："), K::Number, {}, QStringLiteral("0.00")},
        {QStringLiteral("ProjPicNo"), s(u"项目图号："), K::Edit},
        {QStringLiteral("ProjPinNo"), s(u"项目屏号："), K::Edit},
        {QStringLiteral("ProjMaker"), s(u"编  制  人："), K::PickList, s(u"雇员资料")},
        {QStringLiteral("ProjMakerDate"), s(u"编制日期："), K::Date},
        {QStringLiteral("ProjAuditer"), s(u"复  核  人："), K::PickList, s(u"雇员资料")},
        {QStringLiteral("ProjAuditerDate"), s(u"复核日期："), K::Date},
        {QStringLiteral("QuosMemo"), s(u"项目备注："), K::Edit, {}, {}, {}, 2},
        {QStringLiteral("QuosFileName01"), s(u"项目附件1："), K::Edit},
        {QStringLiteral("QuosFileName02"), s(u"项目附件2："), K::Edit},
    };
}

// Client columns the header shows beside its own (display and reports).
const QStringList kClientColumns = [] {
    QStringList c{QStringLiteral("ClientType"), QStringLiteral("ClientGrade"), QStringLiteral("ClientAbbr"), QStringLiteral("ClientLegal"),
                  QStringLiteral("ClientContact"), QStringLiteral("ClientContactMP"), QStringLiteral("ClientTel"), QStringLiteral("ClientFax"),
                  QStringLiteral("ClientEmail"), QStringLiteral("ClientCFO"), QStringLiteral("ClientCFOTel"), QStringLiteral("ClientCFOMP"),
                  QStringLiteral("ClientAddress"), QStringLiteral("ClientZip"), QStringLiteral("ClientBank"), QStringLiteral("ClientZh"),
                  QStringLiteral("ClientTax"), QStringLiteral("ClientAdminDept"), QStringLiteral("ClientSalesman"),
                  QStringLiteral("ClientCurrency"), QStringLiteral("ClientMemo")};
    for (int i = 1; i <= 12; ++i)
        c << QStringLiteral("ClientText%1").arg(i, 2, 10, QLatin1Char('0'));
    return c;
}();

} // namespace

// Item lines when items is true, components when false.
QString LinesSql(bool items) { return DocumentLinesSql(items); }


// Per-window state; the component-save fields are written and read by the hooks set in
// buildComponentPane.
struct TfrmQuote::Private {
    BillKind kind;
    QString lineFormula;           // layout 16, applied to item and component lines
    // Binds the 项目细节 form to the current item line; null for contracts, which get no such form.
    ui::FieldBinder *itemBinder = nullptr;
    // Null for contracts, whose 项目参数 page stays empty.
    QTabWidget *itemParams = nullptr;
    QTabWidget *componentTabs = nullptr;
    QToolBar *itemBar = nullptr;
    // Filled from the kind's part print id on first show.
    QMenu *componentPrint = nullptr;
    QAction *contactButton = nullptr;
    // Set once on first show; gates the component print button.
    bool canPrintComponents = false;
    // Null for contracts; shown only while the header edits.
    QAction *selectiveCopy = nullptr;
    bool recalcAfterSave = false;  // the operator may 汇算 (asked before the component save)
    int formerPosition = 0;        // of the current component before its save
    QVariantMap recalculated;      // what the component save's 汇算 wrote
    // Filled by buildSheetForm and written by showSheetTexts, one label per sheet row.
    QList<QLabel *> sheetNames, sheetSources; // rows (1)…(11)
    // Stays null unless row (4)'s editor is a QLineEdit; enabled only while the sheet edits.
    QAction *enclosureButton = nullptr;
};

// Without a kind the window is a quote.
TfrmQuote::TfrmQuote(QWidget *parent) : TfrmQuote(QuoteKind(), parent) {}

// The base is built from the header and item specs before d exists, so all setup that needs d
// follows in the body.
TfrmQuote::TfrmQuote(const BillKind &kind, QWidget *parent)
    : DocumentWindow(billSpec(kind), itemSpec(kind), parent), d(std::make_unique<Private>())
{
    d->kind = kind;
    // Parts are added before buildItemPages and buildComponentPane, which fetch their pages by
    // part key.
    addPart(componentSpec(kind));
    if (!kind.contract) {
        ui::PartSpec sheetPart = sheetSpec();
        // The sheet's new, edit and delete run this class's handlers, which create and delete
        // stored sheet rows directly.
        sheetPart.newCommand = [this] { cmdNewSheet(); };
        sheetPart.editCommand = [this] { cmdEditSheet(); };
        sheetPart.deleteCommand = [this] { cmdDeleteSheet(); };
        sheetPart.buildForm = [this](QWidget *page, ui::FieldBinder *binder) { buildSheetForm(page, binder); };
        addPart(sheetPart);
        buildSheetBar();
    } else {
        // Contracts keep no sheets, but an item line deleted takes any it had.
        auto *charges = new DataSet(this);
        charges->setUpdateTable(QStringLiteral("TPlusCharge"));
        charges->setQuery(QStringLiteral("select PcID, ItemID from TPlusCharge where ItemID = ?"));
        charges->setMaster(lines(), {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}});
    }
    buildItemPages();
    buildComponentPane();

    // 定位 opens the filter once it is there.
    const QString filter = kind.filterCommand;
    // Placed before btnRefresh; the condition keeps it usable only while the filter command is
    // registered.
    addCommand(QStringLiteral("btnFilter"), s(u"定位 &F"), kind.filterCode, When::Browse,
               [this, filter] { shell::RunCommand(filter, this); }, QStringLiteral("btnRefresh"));
    controller()->setCondition(QStringLiteral("btnFilter"), [filter] { return shell::HasCommand(filter); });

    // Ours: the revisions, and the printed document by mail.
    addCommand(QStringLiteral("btnRevisions"), s(u"版本 &V"), QString(), When::Browse, [this] { cmdRevisions(); }, QStringLiteral("btnRefresh"));
    // The button runs nothing itself: its menu offers one entry per print-menu entry of the kind.
    if (QPushButton *mail = addCommand(QStringLiteral("btnMail"), s(u"发送邮件"), QString(), When::Browse, [] {}, QStringLiteral("btnRefresh"))) {
        auto *menu = new QMenu(mail);
        menu->setObjectName(QStringLiteral("pmMail"));
        // If reading the print entries fails, the guard reports it and the menu keeps the entries
        // added so far.
        Guard(this, [&] {
            for (const PrintMenuEntry &e : PrintMenuEntries(kind.printId)) {
                QAction *a = menu->addAction(e.mniCaption);
                a->setObjectName(QStringLiteral("mniMail%1").arg(e.mniID));
                const int id = e.mniID;
                // The number is read when the entry is triggered, so the mail is for the document
                // shown at that moment.
                connect(a, &QAction::triggered, this, [this, id] { SendDocumentMail(this, d->kind, currentNumber(), id); });
            }
        });
        mail->setMenu(menu);
    }

    buildCopyMenu();
    if (!kind.contract)
        buildItemDataGroup();

    // Every write to a stored document keeps the state before it as a
    // revision; deleting the document deletes its revisions.
    controller()->aroundWrite = [this](const QString &kind, const std::function<void()> &write) {
        const QString code = currentNumber();
        if (kind == s(u"新建")) {
            // The number is final once written: the creation is kept under it.
            Transaction tx;
            write();
            KeepCreation(currentNumber(), kind);
            tx.commit();
        } else if (kind == s(u"删除")) {
            Transaction tx;
            write();
            DeleteRevisions(code);
            tx.commit();
        } else {
            // Any other kind of write is kept as a revision under the current number, labelled
            // with that kind.
            WithRevision(code, kind, write);
        }
    };
    // Part writes are kept too, labelled with the part: a component write of kind K is recorded as
    // "元件K"; a part that was not added gets no hook.
    for (const QString &part : {kComponents, kSheet})
        if (ui::EditController *pc = partController(part))
            pc->aroundWrite = [this, part](const QString &kind, const std::function<void()> &write) {
                WithRevision(currentNumber(), (part == kComponents ? s(u"元件") : s(u"附加费表")) + kind, write);
            };

    // Header save: the line formula over the item lines, in the same transaction.
    controller()->policy().renumberOnlyWhenTaken = true;
    controller()->policy().auditDateOwnToggle = true;
    // An empty string lets the audit go on; a document not yet stored is refused.
    controller()->policy().auditVeto = [this] {
        return RecordExists(QStringLiteral("TQuo"), QStringLiteral("QuoACode"), currentNumber()) ? QString() : s(u"单据未保存，不能审核或反审核。");
    };
    controller()->writeInside = [this] {
        // Runs inside the header save's transaction and touches only this document's item lines
        // (ItemID = 0); components get the same formula in the component save.
        formula::update(QStringLiteral("TQuos"), d->lineFormula, QStringLiteral("QuosACode = ? and ItemID = 0"),
                        {data()->field(QStringLiteral("QuoACode"))}, lineFormulaSource());
    };
    controller()->afterSave = [this] {
        // The formula changed the stored lines: show them as stored.
        Guard(this, [this] {
            // Keeps the current row, clamped: row 5 with 3 rows left after the refresh becomes row
            // 2.
            const int row = lines()->currentRow();
            lines()->refresh();
            if (row >= 0 && lines()->rowCount() > 0)
                lines()->setCurrentRow(std::min(row, lines()->rowCount() - 1));
        });
    };

    // Opening: the line formulas (an empty one is said at once), the
    // column rules, the optional panes.
    Guard(this, [this] {
        // Only the part grid's formula is kept in lineFormula; the item grid's is read just to
        // warn when it is empty.
        if (ui::GetGridFormula(d->kind.itemGrid).trimmed().isEmpty())
            ui::Info(this, d->kind.itemFormulaEmpty);
        d->lineFormula = ui::GetGridFormula(d->kind.partGrid);
        if (d->lineFormula.trimmed().isEmpty())
            ui::Info(this, d->kind.partFormulaEmpty);
        // Tab 1 is the 项目参数 page; componentTabs exists because buildComponentPane ran above.
        linesTabs()->setTabVisible(1, GetConfigValue(d->kind.paramsConfig));
        d->componentTabs->setVisible(GetConfigValue(d->kind.partsConfig));
    });
    applyColumnRules();

    // A name typed and found brings the client without its contact; a name picked from the list
    // brings both.
    if (auto *partner = qobject_cast<ui::LookupCombo *>(editor(QStringLiteral("ClientName")))) {
        connect(partner, &ui::LookupCombo::partnerFound, this, [this](const QString &name) { partnerFound(name); });
        connect(partner, &QComboBox::activated, this, [this, partner](int i) {
            showClient(QStringLiteral("ClientName"), partner->itemText(i), true);
        });
    }
    // The party's drop-down picker: the party and its contact fields.
    masterdata::AttachPicker(this, QStringLiteral("ClientName"), [] { return masterdata::TfrmChooseClientOrSupplier::instance(); },
                             [this](const QVariantMap &v) {
                                 // Picks while browsing are ignored; BillClientCode from the
                                 // picker is looked up as a ClientCode.
                                 if (!isEditing())
                                     return;
                                 showClient(QStringLiteral("ClientCode"), v.value(QStringLiteral("BillClientCode")));
                                 // Each field is set in its own guard, so one field that fails
                                 // does not stop the rest.
                                 for (const char *f : {"QuoClientContact", "QuoClientContactMP", "QuoClientTel", "QuoClientFax"})
                                     Guard(this, [&] { data()->setField(QLatin1String(f), v.value(QLatin1String(f))); });
                             });
    if (auto *contact = qobject_cast<QLineEdit *>(editor(QStringLiteral("QuoClientContact")))) {
        // Enabled only while the header edits, through afterStateChange.
        d->contactButton = contact->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        d->contactButton->setObjectName(QStringLiteral("btnQuoClientContact"));
        d->contactButton->setToolTip(s(u"选择往来联系人"));
        connect(d->contactButton, &QAction::triggered, this, [this] { cmdChooseContact(); });
    }
    // Only quotes get the discount menu, since only their components take the header discount.
    QWidget *discount = kind.contract ? nullptr : editor(QStringLiteral("QuoDiscount"));
    if (discount) {
        auto *menu = new QMenu(discount);
        menu->setObjectName(QStringLiteral("pmDiscount"));
        menu->addAction(s(u"填充当前折扣至当前项目构件"), this, [this] { cmdFillDiscount(false); })->setObjectName(QStringLiteral("mniFillDiscount"));
        menu->addAction(s(u"恢复当前项目构件的折扣额１"), this, [this] { cmdFillDiscount(true); })->setObjectName(QStringLiteral("mniResetDiscount"));
        discount->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(discount, &QWidget::customContextMenuRequested, menu, [menu, discount](const QPoint &p) { menu->popup(discount->mapToGlobal(p)); });
    }
    // Called qualified, so this class's own version runs.
    TfrmQuote::finishOpening();
}

void TfrmQuote::buildCopyMenu()
{
    // The button has no action of its own; it sits before btnNewQuoItem and only opens its menu.
    QPushButton *copy = addCommand(QStringLiteral("btnCopy"), s(u"复制 &K"), QString(), When::Always, nullptr, QStringLiteral("btnNewQuoItem"));
    auto *copies = new QMenu(copy);
    copies->setObjectName(QStringLiteral("pmCopy"));
    // Each entry checks its authority when triggered, not when built; the quote code guards copies
    // to quotes and the contract code copies to contracts.
    auto copyItem = [&](const char *name, const QString &caption, const char *code, std::function<void()> run) {
        QAction *a = copies->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, code, run] {
            if (!LacksAuthority(QLatin1String(code), true))
                run();
        });
        return a;
    };
    if (d->kind.contract) {
        // A contract is copied without its components.
        copyItem("mniN3", s(u"复制为合同"), "Y02Y02A1B01", [this] { cmdCopyAs(s(u"合同"), false); });
        copyItem("mniN2", s(u"复制为报价"), "Y01Y01A1B01", [this] { cmdCopyAs(s(u"报价单"), false); });
    } else {
        copyItem("mniCopyQuote", s(u"复制为报价"), "Y01Y01A1B01", [this] { cmdCopyAs(s(u"报价单"), false); });
        copyItem("mniCopyQuoteAll", s(u"复制为报价[含构件]"), "Y01Y01A1B01", [this] { cmdCopyAs(s(u"报价单"), true); });
        // Kept so afterStateChange can show it only while editing.
        d->selectiveCopy = copyItem("mniCopySelective", s(u"选择性复制项目及构件"), "Y01Y01A1B01", [this] { cmdSelectiveCopy(); });
        copyItem("mniCopyPact", s(u"复制为合同"), "Y02Y02A1B01", [this] { cmdCopyAs(s(u"合同"), false); });
        copyItem("mniCopyPactAll", s(u"复制为合同[含构件]"), "Y02Y02A1B01", [this] { cmdCopyAs(s(u"合同"), true); });
    }
    copy->setMenu(copies);
}

void TfrmQuote::buildItemDataGroup()
{
    // Second side group: the item parameters' dictionaries.
    if (ui::SideGroupBar *bar = sideBar()) {
        QList<ui::SideEntry> items = {
            {QStringLiteral("nviKeTiType"), s(u"壳体类别"), QStringLiteral("Y01Y01A3B01"), s(u"壳体")},
            {QStringLiteral("nviKeTi"), s(u"壳体资料"), QStringLiteral("Y01Y01A3B02")},
            {QStringLiteral("nviFjCalc"), s(u"附加费率"), QStringLiteral("Y01Y01A3B03")},
        };
        // 壳体类别 is always enabled; the other two only when the command they run is registered.
        for (ui::SideEntry &e : items)
            e.enabled = e.name == QLatin1String("nviKeTiType") || shell::HasCommand(e.name == QLatin1String("nviKeTi") ? QStringLiteral("TfrmKeTi")
                                                                                                                       : QStringLiteral("TfrmFjCalc"));
        items[1].action = [this](QWidget *) { shell::RunCommand(QStringLiteral("TfrmKeTi"), this); };
        items[2].action = [this](QWidget *) { shell::RunCommand(QStringLiteral("TfrmFjCalc"), this); };
        auto *group = new ui::SideGroupBar(items, s(u"项目资料"), 2, bar->parentWidget());
        group->setObjectName(QStringLiteral("grpItemData"));
        // Placed as the second widget of the side bar's column, and only when that column is a
        // QVBoxLayout.
        if (auto *lay = qobject_cast<QVBoxLayout *>(bar->parentWidget()->layout()))
            lay->insertWidget(1, group);
    }
}

void TfrmQuote::finishOpening()
{
    // Only cell button styles 1 and 23 open the goods picker, and only while the grid's owner is
    // editing.
    connect(linesGrid(), &ui::DataGrid::cellButtonClicked, this, [this](int, const QString &, int style) {
        if ((style == 1 || style == 23) && isEditing())
            openGoodsSelector(false);
    });
    connect(partGrid(kComponents), &ui::DataGrid::cellButtonClicked, this, [this](int, const QString &, int style) {
        if ((style == 1 || style == 23) && partController(kComponents)->isEditing())
            openGoodsSelector(true);
    });
    // A new component line starts undiscounted, as new item lines do.
    connect(components(), &DataSet::stateChanged, this, [this] {
        DataSet *c = components();
        // A discount already set, including 0, is kept; only a null one becomes 1.
        if (c->state() == DataSet::State::Insert && c->field(QStringLiteral("QuosDiscount")).isNull())
            c->setField(QStringLiteral("QuosDiscount"), 1.0);
    });
    // The component bar is enabled only while at least one item line exists, so it is re-checked
    // on every change of the lines.
    for (auto sig : {&DataSet::rowsReset, &DataSet::opened})
        connect(lines(), sig, this, [this] { updateComponentBar(); });
    connect(lines(), &DataSet::rowInserted, this, [this] { updateComponentBar(); });
    connect(lines(), &DataSet::rowRemoved, this, [this] { updateComponentBar(); });
    updateComponentBar();
    // The window opens browsing: contact button disabled, selective copy hidden.
    afterStateChange(false);
    // itemBar is null for contracts and is skipped.
    for (QToolBar *bar : {toolBar(), d->itemBar, partBar(kComponents)})
        if (bar)
            ui::CompactToolBar(bar);
}

TfrmQuote::~TfrmQuote() = default;

DataSet *TfrmQuote::components() const { return part(kComponents); }
DataSet *TfrmQuote::sheet() const { return part(kSheet); }

void TfrmQuote::buildItemPages()
{
    // 项目参数: pictures, the surcharge sheet and the details of the current
    // item; a contract's page stays empty.
    auto *params = new QWidget;
    // The page is added last in both branches, so it always follows the base's tabs.
    params->setObjectName(QStringLiteral("tsTQuoItemsCS"));
    if (d->kind.contract) {
        linesTabs()->addTab(params, s(u"项目参数"));
        return;
    }
    auto *pv = new QVBoxLayout(params);
    pv->setContentsMargins(2, 2, 2, 2);
    d->itemParams = new QTabWidget(params);
    d->itemParams->setObjectName(QStringLiteral("pcTQuoItemsCS"));
    pv->addWidget(d->itemParams);

    auto *pictures = new QWidget;
    auto *pl = new QHBoxLayout(pictures);
    for (const QString &t : {s(u"数据库图片1，单击添加，右键菜单进入清空"), s(u"数据库图片2，单击添加，右键菜单进入清空")}) {
        auto *l = new QLabel(t, pictures);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
        pl->addWidget(l);
    }
    d->itemParams->addTab(pictures, s(u"项目图片"));
    // Eleven rows of charges: they scroll rather than make the window taller than a laptop's screen.
    auto *sheetArea = new QScrollArea;
    sheetArea->setObjectName(QStringLiteral("scrPlusCharge"));
    sheetArea->setWidgetResizable(true);
    sheetArea->setFrameShape(QFrame::NoFrame);
    // The page comes from the sheet part added in the constructor.
    sheetArea->setWidget(partPage(kSheet));
    d->itemParams->addTab(sheetArea, s(u"附加费用"));

    auto *details = new QWidget;
    auto *dv = new QVBoxLayout(details);
    dv->setContentsMargins(2, 2, 2, 2);
    d->itemBar = new QToolBar(details);
    d->itemBar->setObjectName(QStringLiteral("rztlbrQuoItem"));
    d->itemBar->setIconSize(QSize(16, 16));
    dv->addWidget(d->itemBar);
    auto *form = new QTabWidget(details);
    form->setObjectName(QStringLiteral("pgcQuoItemDetail"));
    // The form shows the current item line; it starts read-only, locked fields stay so, and the
    // header controller takes it among its binders.
    d->itemBinder = new ui::FieldBinder(lines(), this);
    ui::FormOptions o;
    o.columns = 4;
    o.table = QStringLiteral("TQuos");
    o.mainPage = s(u"项目细节");
    o.locked = {QStringLiteral("BillGoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel"),
                QStringLiteral("GoodsUnits"), QStringLiteral("QuosFileName01"), QStringLiteral("QuosFileName02")};
    ui::BuildForm(form, d->itemBinder, itemFields(), o);
    // Only the main page is used, so the tab bar is hidden.
    form->tabBar()->hide();
    dv->addWidget(form, 1);
    d->itemBinder->setEditable(false);
    controller()->addBinder(d->itemBinder);
    d->itemParams->addTab(details, s(u"项目细节"));
    d->itemParams->setCurrentWidget(details); // what the salesperson reads most

    ui::EditController *c = controller();
    // Turns a DataSet move into a guarded command: nav(&DataSet::next) moves to the next item line
    // and reports any error.
    auto nav = [this](void (DataSet::*move)()) { return [this, move] { Guard(this, [&] { (lines()->*move)(); }); }; };
    c->addCommand(d->itemBar, QStringLiteral("btnPriorQuoItem"), s(u"前项 &P"), QString(), When::Browse, nav(&DataSet::prior));
    c->addCommand(d->itemBar, QStringLiteral("btnNextQuoItem"), s(u"后项 &N"), QString(), When::Browse, nav(&DataSet::next));
    c->addCommand(d->itemBar, QStringLiteral("btnFirstQuoItem"), s(u"首项 &F"), QString(), When::Browse, nav(&DataSet::first));
    c->addCommand(d->itemBar, QStringLiteral("btnLastQuoItem"), s(u"末项 &L"), QString(), When::Browse, nav(&DataSet::last));
    c->addCommand(d->itemBar, QStringLiteral("btnCalcQuoItem"), s(u"汇算 &S"), QString(), When::Browse, [this] { cmdRecalcItem(); });
    c->addCommand(d->itemBar, QStringLiteral("btnQuoItemNew"), s(u"增项 &U"), QString(), When::Edit, [this] { cmdAddLine(); });
    c->addCommand(d->itemBar, QStringLiteral("btnQuoItemDel"), s(u"删项 &I"), QString(), When::Edit, [this] { cmdDeleteLine(); });

    linesTabs()->addTab(params, s(u"项目参数"));
}

void TfrmQuote::buildComponentPane()
{
    d->componentTabs = new QTabWidget;
    d->componentTabs->setObjectName(QStringLiteral("pcTQuoItems"));
    d->componentTabs->addTab(partPage(kComponents), s(u"项目构件"));
    // Beside the item lines: a laptop screen has width to spare, not height.
    placeBesideLines(d->componentTabs);

    ui::EditController *pc = partController(kComponents);
    QToolBar *bar = partBar(kComponents);
    QPushButton *print = pc->addCommand(bar, QStringLiteral("btnPrintQuosItems"), s(u"打印 &P"), QString(), When::Browse, nullptr);
    d->componentPrint = new QMenu(print);
    d->componentPrint->setObjectName(QStringLiteral("pmTQuosItems"));
    print->setMenu(d->componentPrint);
    // Checked against the value set on first show.
    pc->setCondition(QStringLiteral("btnPrintQuosItems"), [this] { return d->canPrintComponents; });

    ui::DataGrid *grid = partGrid(kComponents);
    grid->setEmptyText(s(u"当前明细项目中，暂无项目构件"));
    if (!d->kind.contract) {
        auto *menu = new QMenu(grid);
        menu->setObjectName(QStringLiteral("pmTQuoItems"));
        menu->addAction(s(u"刷新构件成本单价"), this, [this] { cmdRefreshInPrices(); })->setObjectName(QStringLiteral("mniRefreshInPrice"));
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // Refreshing cost prices is offered only for quotes.
        connect(grid, &QWidget::customContextMenuRequested, menu, [menu, grid](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    }

    // Component save: the line formula over every component of the quote
    // and the item's 汇算, in the save's transaction.
    auto numberRows = pc->beforeWrite;
    pc->beforeWrite = [this, numberRows] {
        DataSet *c = components();
        // Stored 1-based to be found again by QuosShowID after the refresh: row index 2 becomes
        // QuosShowID 3.
        d->formerPosition = c->currentRow() + 1;
        if (numberRows)
            numberRows();
        // Empty numbers are stored as 0.
        c->zeroEmptyNumbers();
        // A contract's item line is not recalculated from its components.
        d->recalcAfterSave = !d->kind.contract && !LacksAuthority(kRecalcCode, true);
    };
    pc->writeInside = [this] {
        // Covers every component of the document, not only the current item's.
        formula::update(QStringLiteral("TQuos"), d->lineFormula, QStringLiteral("QuosACode = ? and ItemID > 0"),
                        {data()->field(QStringLiteral("QuoACode"))}, lineFormulaSource());
        // Cleared on each save, so afterSave never shows the result of an earlier one.
        d->recalculated.clear();
        if (d->recalcAfterSave) {
            // The item recalculated is the current item line, the one whose components were saved.
            d->recalculated = recalcValues(lines()->field(QStringLiteral("QuosItemID")).toLongLong());
            writeRecalc(d->recalculated);
        }
    };
    pc->afterSave = [this] {
        Guard(this, [this] {
            components()->refresh();
            // sheet() is null for contracts.
            if (sheet())
                sheet()->refresh();
            components()->locate({{QStringLiteral("QuosShowID"), d->formerPosition}});
            showRecalculated(d->recalculated);
        });
    };
}

const BillKind &TfrmQuote::kind() const { return d->kind; }

QString TfrmQuote::lineFormulaSource() const { return s(u"表格%1的计算公式").arg(d->kind.partGrid); }

void TfrmQuote::applyColumnRules()
{
    // The restrictions of cost columns are the quote's.
    if (d->kind.contract)
        return;
    Guard(this, [this] {
        ui::DataGrid *items = linesGrid();
        ui::DataGrid *parts = partGrid(kComponents);
        for (const char *f : {"QuosInPrice", "GoodsInPrice"}) {
            ui::HideColumnByAuthority(items, QLatin1String(f), QStringLiteral("Y01Y01A6A"));
            ui::HideColumnByAuthority(parts, QLatin1String(f), QStringLiteral("Y01Y01A6B"));
        }
        ui::HideColumnByAuthority(items, QStringLiteral("QuosCost"), QStringLiteral("Y01Y01A6C"));
        ui::HideColumnByAuthority(parts, QStringLiteral("QuosCost"), QStringLiteral("Y01Y01A6D"));
        ui::LockColumnByAuthority(items, QStringLiteral("QuosPrice"), QStringLiteral("Y01Y01A6G"));
        ui::LockColumnByAuthority(parts, QStringLiteral("QuosPrice"), QStringLiteral("Y01Y01A6H"));
    });
}

void TfrmQuote::showEvent(QShowEvent *e)
{
    // Taken before the base handler runs, so only the show that finds the data closed does the
    // setup below.
    const bool first = !data()->isOpen();
    DocumentWindow::showEvent(e);
    if (first) {
        // The header shows its first three rows (number, party, subject and
        // the contact); the lines and components beside them get the rest.
        // The operator's own sizes win once he has moved a splitter.
        // Once laid out, when the splitters have their real sizes.
        QTimer::singleShot(0, this, [this] {
            // With a row hint of 22 a row is 27; a tab bar of 25 gives head 25 + 81 + 24 = 130, so
            // a 600-pixel splitter is split 130, 470, 0.
            const int row = editor(QStringLiteral("QuoACode"))->sizeHint().height() + 5;
            const int head = pages()->tabBar()->sizeHint().height() + 3 * row + 24;
            ui::RememberSplitter(splitter(), {head, std::max(splitter()->height() - head, 1), 0});
            const int w = linesSplitter()->width();
            // A width of 1000 splits 520 to the item lines and 480 to the components; integer
            // division leaves any odd pixel on the right.
            ui::RememberSplitter(linesSplitter(), {w * 52 / 100, w - w * 52 / 100});
        });
        Guard(this, [this] {
            d->canPrintComponents = !LacksAuthority(d->kind.partPrintCode, false);
            ui::FillPrintMenu(d->componentPrint, d->kind.partPrintId, this);
        });
        // Component commands are re-evaluated now that the print authority is known.
        partController(kComponents)->applyStates();
        updateComponentBar();
    }
}

void TfrmQuote::keyPressEvent(QKeyEvent *e)
{
    // Down with the window itself focused adds a line, as on the grid's last row.
    if (e->key() == Qt::Key_Down && isEditing()) {
        // The key is consumed: the base handler does not see it.
        cmdAddLine();
        return;
    }
    DocumentWindow::keyPressEvent(e);
}

void TfrmQuote::updateComponentBar()
{
    // A toolbar that was not built is skipped.
    if (QToolBar *bar = partBar(kComponents))
        bar->setEnabled(lines()->isOpen() && !lines()->isEmpty());
}

void TfrmQuote::afterStateChange(bool editing)
{
    DocumentWindow::afterStateChange(editing);
    // Either button may be absent: contactButton exists only when the contact editor is a
    // QLineEdit, selectiveCopy only for quotes.
    if (d && d->contactButton)
        d->contactButton->setEnabled(editing);
    if (d && d->selectiveCopy)
        d->selectiveCopy->setVisible(editing);
}

// ---------------------------------------------------------------- header

void TfrmQuote::onNewRecord()
{
    // The bill's caption for the kind's number rule becomes the flag; an empty or missing caption
    // falls back to the kind's flag.
    const QVariant caption = QueryValue(QStringLiteral("select BillCaption from DicBill where BillID = ?"), {d->kind.numberRule});
    data()->setField(QStringLiteral("QuoFlag"), caption.toString().isEmpty() ? d->kind.flag : caption.toString());
    // A discount of 1 means no discount.
    data()->setField(QStringLiteral("QuoDiscount"), 1.0);
}

void TfrmQuote::onEditRecord()
{
    // Stamps the operator and business date on each edit.
    data()->setField(QStringLiteral("QuoUpDateMen"), session().CurrentOperatorName);
    data()->setField(QStringLiteral("QuoUpDateDate"), session().BusinessDate.date());
}

void TfrmQuote::onNewLine()
{
    // ItemID 0 marks the row as an item line, the rows the header save's formula updates.
    lines()->setField(QStringLiteral("ItemID"), 0);
    lines()->setField(QStringLiteral("QuosDiscount"), 1.0);
}

void TfrmQuote::partnerFound(const QString &name) { showClient(QStringLiteral("ClientName"), name); }

// Only while editing; the column name goes into the query as text, so it must name a TClient
// column.
void TfrmQuote::showClient(const QString &column, const QVariant &value, bool withContacts)
{
    if (!isEditing())
        return;
    Guard(this, [&] {
        QSqlQuery q = Query(QStringLiteral("select * from TClient where %1 = ?").arg(column), {value});
        // No matching client leaves the header unchanged; with several, the first row is used.
        if (!q.next())
            return;
        data()->setField(QStringLiteral("BillClientCode"), q.value(QStringLiteral("ClientCode")));
        // A party picked from a list brings its contact, as its picker does;
        // typing its name leaves the quote's own contact fields alone.
        if (withContacts)
            for (const auto &[own, client] : {std::pair{"QuoClientContact", "ClientContact"}, std::pair{"QuoClientContactMP", "ClientContactMP"},
                                              std::pair{"QuoClientTel", "ClientTel"}, std::pair{"QuoClientFax", "ClientFax"}})
                data()->setField(QLatin1String(own), q.value(QLatin1String(client)));
        // The stored name replaces what was typed or picked, so a lookup by code also sets the
        // name.
        data()->setField(QStringLiteral("ClientName"), q.value(QStringLiteral("ClientName")));
        // Shown and printed with the document; its own contact fields stay.
        for (const QString &c : kClientColumns)
            if (data()->hasField(c))
                data()->setField(c, q.value(c));
    });
}

// Returns false with *message set for a refusal, or with it untouched when the user declines the
// zero-discount question.
bool TfrmQuote::validate(QString *message)
{
    const QString name = data()->field(QStringLiteral("ClientName")).toString();
    QSqlQuery q = Query(QStringLiteral("select ClientCode from TClient where ClientName = ?"), {name});
    if (!q.next()) {
        *message = s(u"往来资料中不存在您输入的对方单位名称！");
        return false;
    }
    // A name chosen from the drop-down list names its client.
    const QString code = data()->field(QStringLiteral("BillClientCode")).toString();
    if (!RecordExists(QStringLiteral("TClient"), QStringLiteral("ClientCode"), code)
        || QueryValue(QStringLiteral("select ClientName from TClient where ClientCode = ?"), {code}).toString() != name)
        data()->setField(QStringLiteral("BillClientCode"), q.value(0));
    // Price limits are checked only for quotes, and only when config Y01QP006 is on.
    if (!d->kind.contract && GetConfigValue(QStringLiteral("Y01QP006"))) {
        *message = priceLimitViolation();
        if (!message->isEmpty())
            return false;
    }
    // A discount is a factor (1: none): 0 makes the amount 0, which a clerk
    // who meant "no discount" would not see until the quote is printed.
    QStringList zero;
    const QVariant head = data()->field(QStringLiteral("QuoDiscount"));
    // A null discount is not flagged; only an actual 0 is.
    if (!head.isNull() && head.toDouble() == 0)
        zero << s(u"业务折扣");
    // A line still being edited is posted first so the loop sees its discount.
    if (lines()->state() != DataSet::State::Browse)
        lines()->post();
    const int col = lines()->fieldIndex(QStringLiteral("QuosDiscount"));
    // Without a QuosDiscount column the loop is skipped.
    for (int r = 0; col >= 0 && r < lines()->rowCount(); ++r) {
        const QVariant v = lines()->value(r, col);
        if (!v.isNull() && v.toDouble() == 0)
            zero << s(u"第 %1 行项目折扣").arg(r + 1);
    }
    if (!zero.isEmpty()
        && !ui::Ask(this, s(u"%1为 0，金额将为 0（折扣 1 表示不打折）。确定要保存吗？").arg(zero.join(s(u"、")))))
        return false;
    return true;
}

void TfrmQuote::beforeWrite()
{
    // The base's work runs first; the rounding below acts on its result.
    DocumentWindow::beforeWrite();
    DataSet *h = data();

    // The amounts are stored as their boxes show them.
    const QList<std::pair<const char *, int>> shown{{"QuoMoney", 2}, {"QuoTaxRate", 2}, {"QuoDiscount", 3}, {"QuoBalance", 0}};
    // QuoDiscount 0.98765 is stored as 0.988 and QuoBalance 1234.6 as 1235.
    for (const auto &[f, decimals] : shown) {
        const QVariant v = h->field(QLatin1String(f));
        if (!v.isNull())
            h->setField(QLatin1String(f), rounded(v.toDouble(), decimals));
    }
    // Clearing an optional date of a stored quote keeps the stored date.
    if (!isNewRecord()) {
        // A stored quote whose QuoVDate was 2-Jan and is now blank keeps 2-Jan; a field missing
        // from the data set is skipped.
        for (const char *f : {"QuoVDate", "QuoBDate", "QuoEDate", "AuditDate", "QuoUpDateDate"}) {
            const int col = h->fieldIndex(QLatin1String(f));
            const QVariant stored = col >= 0 ? h->originalValue(h->currentRow(), col) : QVariant();
            if (col >= 0 && h->field(col).isNull() && !stored.isNull())
                h->setField(col, stored);
        }
    }
    // Readers of these tables take an empty amount for 0.
    h->zeroEmptyNumbers(true);
    // The item lines are filled the same way before they are written.
    lines()->zeroEmptyNumbers();
}

void TfrmQuote::cmdChooseContact()
{
    // Without open data or a current row there is no client, and the user is told.
    const QString client = data()->isOpen() && data()->currentRow() >= 0 ? data()->field(QStringLiteral("BillClientCode")).toString() : QString();
    if (client.isEmpty()) {
        ui::Info(this, s(u"请选择往来客商后再试！"));
        return;
    }
    // The picker frees itself when closed: it lives on the heap, never on the stack.
    auto *picker = new TfrmChooseClientForForm(QStringLiteral("UsedForQuote"), client, [this](const QVariantMap &c) {
        if (!isEditing())
            return;
        data()->setField(QStringLiteral("QuoClientContact"), c.value(QStringLiteral("ContShowAsName")));
        data()->setField(QStringLiteral("QuoClientContactMP"), c.value(QStringLiteral("ContMobileTel")));
        data()->setField(QStringLiteral("QuoClientTel"), c.value(QStringLiteral("ContCorpTel")));
        data()->setField(QStringLiteral("QuoClientFax"), c.value(QStringLiteral("ContCorpFax")));
    }, this);
    ui::RunDialog(picker);
}

// ---------------------------------------------------------------- goods

void TfrmQuote::openGoodsSelector(bool componentLines)
{
    GoodsTarget t;
    // Item and component picks may use different picker modes.
    t.mode = componentLines ? d->kind.partMode : d->kind.itemMode;
    const QVariant discount = data()->field(QStringLiteral("QuoDiscount"));
    // The header discount goes to the picker rounded to three places; a null one is passed as 1.
    t.headerDiscount = discount.isNull() ? 1.0 : rounded(discount.toDouble(), 3);
    t.append = [this, componentLines](const QVariantMap &values) { appendPicked(componentLines, values); };
    // One shared picker instance is given the new target each time.
    TfrmChooseGoodsByFrom *w = TfrmChooseGoodsByFrom::instance();
    w->setTarget(std::move(t));
    ui::RunDialog(w);
}

void TfrmQuote::appendPicked(bool componentLines, const QVariantMap &values)
{
    DataSet *target = componentLines ? components() : lines();
    // The blank line the picker was opened from takes the first pick.
    const int row = target->currentRow();
    // A blank line is the current row, inserted and not yet saved, with no goods code.
    const bool blank = row >= 0 && target->rowStatus(row) == DataSet::RowStatus::Inserted
                       && target->field(QStringLiteral("BillGoodsCode")).toString().isEmpty();
    if (blank) {
        if (target->state() == DataSet::State::Browse)
            target->edit();
    } else if (componentLines) {
        target->append();
    } else {
        // Item lines go through cmdAddLine rather than a plain append.
        cmdAddLine();
    }
    // If no line could be started, the pick is refused with an error.
    if (target->state() != DataSet::State::Insert)
        throw Error(s(u"当前不能添加明细行。"));
    // Only values with a matching field are copied; on any failure the new line is cancelled and
    // the error passed on.
    try {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (target->hasField(it.key()))
                target->setField(it.key(), it.value());
        target->post();
    } catch (...) {
        target->cancel();
        throw;
    }
}

// ---------------------------------------------------------------- pricing

QVariantMap TfrmQuote::recalcValues(qint64 itemId) const
{
    // Config Y01QP003 is evaluated over this document's rows with ItemID equal to the item; its
    // columns come back keyed in lower case.
    const QVariantMap row = formula::selectRow(QStringLiteral("TQuos"), GetConfigText(QStringLiteral("Y01QP003")),
                                               QStringLiteral("QuosACode = ? and ItemID = ?"), {currentNumber(), itemId},
                                               s(u"汇算项目单价公式（Y01QP003）"));
    // An empty result is allowed and gives price and cost 0; a result without both columns is an
    // error.
    if (!row.isEmpty() && (!row.contains(QStringLiteral("quosprice")) || !row.contains(QStringLiteral("quoscost"))))
        throw Error(s(u"汇算项目单价公式（Y01QP003）须给出 QuosPrice 与 QuosCost 两列。"));
    const double price = row.value(QStringLiteral("quosprice")).toDouble();
    const double unitCost = row.value(QStringLiteral("quoscost")).toDouble();
    // The quantity comes from the current item line in memory, so the caller must pass that line's
    // QuosItemID.
    const double number = lines()->field(QStringLiteral("QuosNumber")).toDouble();
    // Price 12.5, unit cost 8.333 and quantity 3 give QuosPrice 12.5, QuosCost 25, QuosInPrice
    // 8.333 and QuosMoney 37.5.
    return {{QStringLiteral("QuosItemID"), itemId},
            {QStringLiteral("QuosPrice"), rounded(price, 2)},
            {QStringLiteral("QuosCost"), rounded(unitCost * number, 2)},
            {QStringLiteral("QuosInPrice"), unitCost},
            {QStringLiteral("QuosMoney"), rounded(price * number, 2)}};
}

void TfrmQuote::writeRecalc(const QVariantMap &v)
{
    // Writes straight to the table, keyed by QuosItemID; the grid is brought up to date by
    // showRecalculated.
    Query(QStringLiteral("update TQuos set QuosPrice = ?, QuosCost = ?, QuosInPrice = ?, QuosMoney = ? where QuosItemID = ?"),
          {v.value(QStringLiteral("QuosPrice")), v.value(QStringLiteral("QuosCost")), v.value(QStringLiteral("QuosInPrice")),
           v.value(QStringLiteral("QuosMoney")), v.value(QStringLiteral("QuosItemID"))});
}

void TfrmQuote::cmdRecalcItem()
{
    // Only while neither the header nor a part edits, and with an item line chosen.
    if (isEditing() || partEditing() || lines()->currentRow() < 0)
        return;
    if (LacksAuthority(kRecalcCode, true))
        return;
    const QVariant id = lines()->field(QStringLiteral("QuosItemID"));
    if (id.isNull())
        return;
    Guard(this, [&] {
        QVariantMap v;
        // The read and the write are kept together as one 汇算 revision.
        WithRevision(currentNumber(), s(u"汇算"), [&] {
            v = recalcValues(id.toLongLong());
            writeRecalc(v);
        });
        showRecalculated(v);
    });
}

void TfrmQuote::showRecalculated(const QVariantMap &values)
{
    // The item line shows what 汇算 stored, without anything left to save.
    if (values.isEmpty() || lines()->currentRow() < 0)
        return;
    const int row = lines()->currentRow();
    // QuosItemID is only the key and is not written back.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key() != QLatin1String("QuosItemID"))
            lines()->setValue(row, lines()->fieldIndex(it.key()), it.value());
    lines()->post();
    // The line then matches the stored row, with no pending change to save.
    lines()->acceptChanges();
}

double TfrmQuote::componentCostTotal() const
{
    // Config Y01QP005 gives one number over TQuos rows whose QuosItemID is the current item
    // line's; used as the sheet's cost base.
    return formula::scalar(QStringLiteral("TQuos"), GetConfigText(QStringLiteral("Y01QP005")), QStringLiteral("QuosItemID = ?"),
                           {lines()->field(QStringLiteral("QuosItemID"))}, s(u"汇算元件合计金额公式（Y01QP005）"))
        .toDouble();
}

QString TfrmQuote::priceLimitViolation() const
{
    DataSet *l = lines();
    // A line still being edited is posted so its price is checked.
    if (l->state() != DataSet::State::Browse)
        l->post();
    const int priceCol = l->fieldIndex(QStringLiteral("QuosPrice"));
    const int codeCol = l->fieldIndex(QStringLiteral("BillGoodsCode"));
    QHash<QString, std::pair<double, double>> limits;
    for (int r = 0; r < l->rowCount(); ++r) {
        const QString code = l->value(r, codeCol).toString();
        // Each goods code is looked up once, however many lines use it.
        auto it = limits.find(code);
        if (it == limits.end()) {
            QSqlQuery q = Query(QStringLiteral("select GoodsQLPrice, GoodsQHPrice from TGoods where GoodsCode = ?"), {code});
            const bool found = q.next();
            it = limits.insert(code, {found ? q.value(0).toDouble() : 0.0, found ? q.value(1).toDouble() : 0.0});
        }
        const double price = l->value(r, priceCol).toDouble();
        // The first line out of range is reported and the rest are not checked; the lower limit is
        // tested first.
        if (it->first > price)
            return s(u"报价明细中商品“%1”报价低于最低价格%2。").arg(code, NumberText(it->first));
        if (price > it->second)
            return s(u"报价明细中商品“%1”报价高于最高价格%2。").arg(code, NumberText(it->second));
    }
    return {};
}

void TfrmQuote::cmdFillDiscount(bool reset)
{
    ui::EditController *pc = partController(kComponents);
    // Requires the components to be in edit and the document not audited.
    if (!pc->isEditing()) {
        ui::Info(this, kNotEditingParts);
        return;
    }
    if (isAudited()) {
        ui::Info(this, kAudited);
        return;
    }
    const QVariant discount = data()->field(QStringLiteral("QuoDiscount"));
    // Reset uses 1; otherwise the header discount rounded to three places, with a null one taken
    // as 0.
    const double value = reset ? 1.0 : (discount.isNull() ? 0.0 : rounded(discount.toDouble(), 3));
    const QVariant itemId = lines()->field(QStringLiteral("QuosItemID"));
    const bool recalc = !LacksAuthority(kRecalcCode, true);
    QVariantMap v;
    try {
        // The discount, the line formula and the item's 汇算 together.
        WithRevision(currentNumber(), s(u"折扣"), [&] {
            // Every component of the current item, the rows with ItemID equal to its QuosItemID,
            // gets the value.
            Query(QStringLiteral("update TQuos set QuosDiscount = ? where ItemID = ?"), {value, itemId});
            formula::update(QStringLiteral("TQuos"), d->lineFormula, QStringLiteral("QuosACode = ? and ItemID > 0"), {currentNumber()},
                            lineFormulaSource());
            // The authority is checked before the transaction, so the 汇算 runs only for operators
            // who hold it.
            if (recalc) {
                v = recalcValues(itemId.toLongLong());
                writeRecalc(v);
            }
        });
    } catch (const Error &e) {
        ui::Info(this, s(u"处理失败！请联系开发商查找原因。") + QStringLiteral("\n\n") + e.message());
        return;
    }
    ui::Info(this, s(u"处理成功！请务必重新汇算结果，否则报价可能出现误差。"));
    // The part's unsaved edits are cancelled before the refresh, since the stored rows now differ;
    // editing resumes afterwards.
    pc->cmdCancel();
    Guard(this, [&] {
        components()->refresh();
        showRecalculated(v);
    });
    partEdit(kComponents);
}

void TfrmQuote::cmdRefreshInPrices()
{
    // Y01Y01A6F works as a denial: an operator who holds it may not refresh.
    if (!LacksAuthority(QStringLiteral("Y01Y01A6F"), false)) {
        ui::Info(this, s(u"管理员已禁止您刷新构件成本单价！"));
        return;
    }
    if (!partController(kComponents)->isEditing()) {
        ui::Info(this, kNotEditingParts);
        return;
    }
    if (isAudited()) {
        ui::Info(this, kAudited);
        return;
    }
    DataSet *c = components();
    const int current = c->currentRow();
    const int codeCol = c->fieldIndex(QStringLiteral("BillGoodsCode"));
    const int priceCol = c->fieldIndex(QStringLiteral("QuosInPrice"));
    // A row still being edited is posted first; if that fails, nothing is refreshed.
    if (c->state() != DataSet::State::Browse && !Guard(this, [c] { c->post(); }))
        return;
    for (int r = 0; r < c->rowCount(); ++r) {
        const QString code = c->value(r, codeCol).toString();
        bool ok = true;
        try {
            const QVariant price = QueryValue(QStringLiteral("select GoodsInPrice from TGoods where GoodsCode = ?"), {code});
            // A goods code with no stored cost price is set to 0.
            c->setValue(r, priceCol, price.isNull() ? 0.0 : price.toDouble());
            c->post();
        } catch (const Error &) {
            // A failing row has its edit cancelled and its code reported, and the loop goes on
            // with the next row.
            ok = false;
            Guard(this, [c] {
                if (c->state() != DataSet::State::Browse)
                    c->cancel();
            });
        }
        if (!ok)
            ui::Info(this, s(u"编号为%1的商品刷新成本单价失败！").arg(code));
    }
    // The row selected before the refresh is selected again when it still exists.
    if (current >= 0 && current < c->rowCount())
        c->setCurrentRow(current);
    ui::Info(this, s(u"处理成功！\n\n请认真阅读下面的重要说明：\n\u30001、不保存数据下点击其它的项目，本次操作作废。\n\u30002、请务必重新汇算结果，否则报价可能出现误差。"));
}

// ---------------------------------------------------------------- surcharge sheet

void TfrmQuote::buildSheetForm(QWidget *page, ui::FieldBinder *binder)
{
    // Row 0 holds the headings and rows 1 to 11 the charges; columns are name, source, rate,
    // amount, computed flag and remark.
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    const QStringList heads{s(u"项目"), s(u"计算依据"), s(u"费率"), s(u"金额"), s(u"计算"), s(u"备注")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *h = new QLabel(heads.at(c), page);
        h->setStyleSheet(QStringLiteral("font-weight:bold"));
        grid->addWidget(h, 0, c);
    }
    ui::FormOptions o;
    o.table = QStringLiteral("TPlusCharge");
    // Builds an editor for a TPlusCharge field, binds it and places it in the grid.
    auto editor = [&](const QString &field, K kind, const QString &format, int row, int col) {
        FieldSpec f{field, QString(), kind, {}, format};
        QWidget *w = ui::MakeFieldEditor(f, o);
        binder->bind(w, field);
        grid->addWidget(w, row, col);
        return w;
    };
    for (int n = 1; n <= 11; ++n) {
        auto *name = new QLabel(page);
        name->setObjectName(QStringLiteral("lblFjXM%1").arg(n, 2, 10, QLatin1Char('0')));
        d->sheetNames << name;
        grid->addWidget(name, n, 0);
        auto *source = new QLabel(page);
        source->setObjectName(QStringLiteral("lblFjLY%1").arg(n, 2, 10, QLatin1Char('0')));
        d->sheetSources << source;
        // Row (4)'s source label is created but not placed; the KeTi editor takes its cell.
        if (n == 4) {
            // Row (4) is the enclosure: typed, or picked from the catalogue.
            auto *keTi = qobject_cast<QLineEdit *>(editor(QStringLiteral("KeTi"), K::Edit, {}, n, 1));
            if (keTi) {
                d->enclosureButton = keTi->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
                d->enclosureButton->setObjectName(QStringLiteral("btnKeTi"));
                d->enclosureButton->setToolTip(s(u"选择壳体"));
                connect(d->enclosureButton, &QAction::triggered, this, [this] { pickEnclosure(); });
            }
        } else {
            grid->addWidget(source, n, 1);
        }
        // Only rows 2, 3, 6, 7, 9 and 10 get a rate editor, and only when they have a rate column.
        if (!SheetRateColumn(n).isEmpty() && QList<int>{2, 3, 6, 7, 9, 10}.contains(n))
            editor(SheetRateColumn(n), K::Number, QStringLiteral("0.####"), n, 2);
        editor(SheetValueColumn(n), K::Number, QStringLiteral("0.00"), n, 3);
        if (n >= 2) {
            // Rows 2 to 11 carry a flag, named without padding ("IsCalc2"), unlike the padded
            // "Remark02"; it is locked, so applyRateSet sets it.
            QWidget *flag = editor(QStringLiteral("IsCalc%1").arg(n), K::Check, {}, n, 4);
            binder->lock(QStringLiteral("IsCalc%1").arg(n));
            flag->setToolTip(s(u"由公式计算"));
        }
        editor(QStringLiteral("Remark%1").arg(n, 2, 10, QLatin1Char('0')), K::Edit, {}, n, 5);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 2);
    showSheetTexts();
}

void TfrmQuote::showSheetTexts()
{
    SheetTexts t;
    try {
        // If the texts cannot be read, the labels stay blank.
        t = ReadSheetTexts();
    } catch (const Error &) {
        return;
    }
    // Bounded by both 11 and the labels built, so calling this before buildSheetForm is harmless.
    for (int n = 1; n <= 11 && n <= d->sheetNames.size(); ++n) {
        d->sheetNames.at(n - 1)->setText(t.names.value(n - 1));
        d->sheetSources.at(n - 1)->setText(n == 4 ? QString() : t.sources.value(n - 1));
    }
}

void TfrmQuote::buildSheetBar()
{
    ui::EditController *sc = partController(kSheet);
    QToolBar *bar = partBar(kSheet);
    sc->addCommand(bar, QStringLiteral("btnRate") + kSheet, s(u"费率 &Y"), QStringLiteral("Y02Y01A5B05"), When::Edit, [this] { cmdSheetRates(); });
    sc->addCommand(bar, QStringLiteral("btnCalc") + kSheet, s(u"汇算 &S"), QStringLiteral("Y02Y01A5B06"), When::Edit, [this] { cmdComputeSheet(); });
    // 新建 and 编辑 while browsing the sheet; 删除 while editing it; none while the header edits.
    sc->setCondition(QStringLiteral("btnNew") + kSheet, [this, sc] { return !isEditing() && !sc->isBlocked() && !sc->isEditing(); });
    sc->setCondition(QStringLiteral("btnDel") + kSheet, [this, sc] { return !isEditing() && !sc->isBlocked() && sc->isEditing(); });
    connect(sc, &ui::EditController::stateChanged, this, [this](bool editing) {
        if (d->enclosureButton)
            d->enclosureButton->setEnabled(editing);
    });
    // Starts disabled until the sheet reports editing.
    if (d->enclosureButton)
        d->enclosureButton->setEnabled(false);
}

void TfrmQuote::cmdNewSheet()
{
    ui::EditController *sc = partController(kSheet);
    // Only while the header browses and an item line is chosen; an audited document is refused.
    if (isEditing() || lines()->currentRow() < 0)
        return;
    if (isAudited()) {
        ui::Info(this, kAudited);
        return;
    }
    const QVariant item = lines()->field(QStringLiteral("QuosItemID"));
    if (item.isNull())
        return;
    Guard(this, [&] {
        // An open sheet edit is dropped before a new stored sheet row is created for the item.
        if (sc->isEditing())
            sc->cmdCancel();
        NewSheet(item.toLongLong(), currentNumber());
        sheet()->refresh();
        if (sheet()->currentRow() >= 0)
            sheet()->edit();
        // The part is marked editing even though the row already exists in storage.
        sc->markEditing();
    });
}

void TfrmQuote::cmdEditSheet()
{
    // An item without a sheet gets one instead of an edit.
    if (sheet()->isEmpty())
        cmdNewSheet();
    else
        partEdit(kSheet);
}

void TfrmQuote::cmdDeleteSheet()
{
    if (sheet()->currentRow() < 0) {
        ui::Info(this, s(u"没有可删除的数据！"));
        return;
    }
    if (!ui::Ask(this, s(u"删除操作不可恢复，您确定要删除当前记录吗？")))
        return;
    Guard(this, [this] {
        // A row not yet stored is just removed; a stored row is deleted at once.
        if (sheet()->rowStatus(sheet()->currentRow()) == DataSet::RowStatus::Inserted)
            sheet()->deleteRow();
        else
            sheet()->deleteNow();
    });
}

void TfrmQuote::cmdSheetRates()
{
    // Modal; each selection in the dialog goes to applyRateSet.
    TfrmFjCalc rates(this);
    rates.setSelectMode([this](const QVariantMap &set) { applyRateSet(set); });
    ui::RunDialog(&rates);
}

void TfrmQuote::applyRateSet(const QVariantMap &set)
{
    DataSet *r = sheet();
    if (r->currentRow() < 0)
        throw Error(s(u"当前项目没有附加费用。"));
    // Matches keys case-insensitively; a missing key gives a null value.
    auto value = [&](const QString &name) {
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };
    if (r->state() == DataSet::State::Browse)
        r->edit();
    // Rows 4, 5, 8 and 11 have no rate of their own.
    for (int n : {2, 3, 6, 7, 9, 10})
        r->setField(SheetRateColumn(n), value(QStringLiteral("pp%1").arg(n)));
    for (int n = 2; n <= 11; ++n)
        r->setField(QStringLiteral("IsCalc%1").arg(n), value(QStringLiteral("IsCalc%1").arg(n)).toBool());
    r->post();
    try {
        r->applyUpdates();
    } catch (...) {
        // The sheet re-enters edit after a failed write as well as after a successful one, so the
        // operator's edit goes on.
        r->edit();
        throw;
    }
    r->edit();
}

void TfrmQuote::cmdComputeSheet()
{
    DataSet *r = sheet();
    if (r->currentRow() < 0 || lines()->currentRow() < 0)
        return;
    const bool editing = partController(kSheet)->isEditing();
    Guard(this, [&] {
        // Typed values are posted before they are stored.
        if (r->state() != DataSet::State::Browse)
            r->post();
        {
            // The typed values and the computed rows together, or nothing.
            WithRevision(currentNumber(), s(u"计算附加费"), [&] {
                r->applyUpdates();
                // Computed for this sheet row, over the current item's component cost total.
                ComputeSheet(r->field(QStringLiteral("PcID")).toLongLong(), componentCostTotal());
            });
        }
        r->refresh();
    });
    // Editing resumes only if the sheet was editing before.
    if (editing && r->currentRow() >= 0 && r->state() == DataSet::State::Browse)
        Guard(this, [r] { r->edit(); });
}

void TfrmQuote::pickEnclosure()
{
    if (!partController(kSheet)->isEditing() || sheet()->currentRow() < 0)
        return;
    QString text;
    double price = 0;
    // Without an enclosure hook, or when it returns false, nothing changes.
    if (!PickEnclosureHook() || !PickEnclosureHook()(this, &text, &price))
        return;
    Guard(this, [&] {
        if (sheet()->state() == DataSet::State::Browse)
            sheet()->edit();
        sheet()->setField(QStringLiteral("KeTi"), text);
        // Row (4)'s amount is the picked enclosure's price.
        sheet()->setField(QStringLiteral("PP4Money"), price);
    });
}

// ---------------------------------------------------------------- copies

void TfrmQuote::cmdCopyAs(const QString &kind, bool withComponents)
{
    const QString number = currentNumber();
    // Only a stored document, and only while browsing.
    if (number.isEmpty() || isEditing())
        return;
    QString copied;
    // A failed copy stops here, with the guard's report.
    if (!Guard(this, [&] { copied = CopyDocument(kind, number, withComponents); }))
        return;
    Guard(this, [this] { data()->refresh(); });
    ui::Info(this, s(u"单据已复制并保存。"));
    // A copy to the other kind is not shown here; the user is told which module to open.
    if (kind != d->kind.flag) {
        ui::Info(this, d->kind.contract ? s(u"当前单据已经复制为报价单，请转到报价模块查看！") : s(u"当前单据已经复制为合同，请转到合同模块查看！"));
        return;
    }
    // A copy to the same kind is located by its new number.
    Guard(this, [&] { data()->locate({{QStringLiteral("QuoACode"), copied}}); });
}

void TfrmQuote::cmdSelectiveCopy()
{
    // Only while editing; the picker runs modally.
    if (!isEditing())
        return;
    TfrmCopyQuote picker(QStringLiteral("UsedForQuoteTQuoItem"), this);
    ui::RunDialog(&picker);
}

// Entry point for other windows: the line is appended as if picked from the goods list.
void TfrmQuote::appendLine(const QVariantMap &values) { appendPicked(false, values); }

void TfrmQuote::cmdRevisions()
{
    if (currentNumber().isEmpty())
        return;
    // Not modal; the window deletes itself when closed.
    auto *w = new TfrmQuoteRevisions(d->kind, currentNumber(), this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

// Edit is entered again only when the save succeeds.
bool TfrmQuote::saveAndEdit() { return controller()->cmdSave() && controller()->cmdEdit(); }

} // namespace qx::quotations
