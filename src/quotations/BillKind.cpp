/*
 * Builds the two BillKind value sets, one for quotes and one for contracts. Each field is filled
 * with captions, pick-list names, authority codes, grid and print ids, report dataset names and
 * configuration keys, and the shared editing window reads these to tell the two kinds apart. The
 * helper s wraps UTF-16 literals. The helper entry builds a side-bar entry whose title places its
 * caption into the kind's side title format.
 */
#include "BillKind.h"

namespace qx::quotations {

namespace {
QString s(const char16_t *text) { return QString::fromUtf16(text); }
// The title is formatted once, at call time. For example, caption "收付类别" with format "合同资料管理 -
// [%1]" gives "合同资料管理 - [收付类别]".
ui::SideEntry entry(const char *name, const QString &caption, const char *code, const QString &list, const QString &titleFormat)
{
    ui::SideEntry e;
    e.name = QLatin1String(name);
    e.caption = caption;
    e.authority = QLatin1String(code);
    e.pickList = list;
    e.title = titleFormat.arg(caption);
    return e;
}
} // namespace

BillKind QuoteKind()
{
    BillKind k;
    k.formName = QStringLiteral("TfrmQuote");
    k.caption = s(u"报价管理");
    k.flag = s(u"报价单");
    k.numberRule = 2;
    k.typeCaption = s(u"报价类别：");
    k.typeList = s(u"报价类别");
    k.estateList = s(u"报价状态");
    k.titleCaption = s(u"报价主题：");
    k.quoterCaption = s(u"报价员：");
    k.clauseCaption = s(u"报价条款%1");
    k.requiredMessage = s(u"对方单位、报价类别为必填项目！");
    k.captionGrid = 12;
    k.sideTitleFormat = s(u"报价资料管理 - [%1]");
    // The quote's state editor is titled with the fixed word 业务状态, giving "报价资料管理 - [业务状态]",
    // rather than with its list name as a contract does.
    k.estateTitle = k.sideTitleFormat.arg(s(u"业务状态"));
    k.newCode = QStringLiteral("Y01Y01A1B01");
    k.editCode = QStringLiteral("Y01Y01A1B02");
    k.deleteCode = QStringLiteral("Y01Y01A1B04");
    k.auditCode = QStringLiteral("Y01Y01A1B07");
    k.printCode = QStringLiteral("Y01Y01A1B11");
    k.mailCode = QStringLiteral("Y01Y01A1B12");
    k.filterCode = QStringLiteral("Y01Y01A1B08");
    k.seeAllCode = QStringLiteral("Y02Y01A4B05");
    k.upCode = QStringLiteral("Y01Y01A1B05");
    k.downCode = QStringLiteral("Y01Y01A1B06");
    k.exportCode = QStringLiteral("Y01Y01A1B09");
    k.refreshCode = QStringLiteral("Y01Y01A1B10");
    // Quote component lines have authority codes of their own, separate from the quote's codes.
    k.partNewCode = QStringLiteral("Y02Y01A5B02");
    k.partEditCode = QStringLiteral("Y02Y01A5B03");
    k.partDeleteCode = QStringLiteral("Y02Y01A5B04");
    k.partPrintCode = QStringLiteral("Y02Y02A1B11");
    // The eight codes fill sideCodes in the order the struct documents: type, state, deliver mode
    // and place, pay mode and place, currency, sign.
    const char *codes[8] = {"Y01Y01A2B01", "Y01Y01A2B02", "Y01Y01A2B03", "Y01Y01A2B04", "Y01Y01A2B05", "Y01Y01A2B06", "Y01Y01A2B07", "Y01Y01A2B08"};
    for (int i = 0; i < 8; ++i)
        k.sideCodes[i] = QLatin1String(codes[i]);
    k.itemGrid = 15;
    k.partGrid = 16;
    k.printId = 5;
    k.partPrintId = 6;
    k.listDataset = s(u"报价列表");
    k.itemDataset = s(u"报价项目");
    k.partDataset = s(u"报价项目构件");
    k.itemExport = s(u"报价项目明细表");
    k.partExport = s(u"报价项目构件明细表");
    k.paramsConfig = QStringLiteral("Y01QP001");
    k.partsConfig = QStringLiteral("Y01QP002");
    k.itemFormulaEmpty = s(u"注意：报价单表头计算公式为空！可能导致保存报价失败。");
    k.partFormulaEmpty = s(u"注意：报价单表体计算公式为空！可能导致保存报价失败。");
    k.filterCommand = QStringLiteral("TfrmFilterQuote");
    k.filterCaption = s(u"定位报价单");
    k.filterGrid = 11;
    k.itemMode = QStringLiteral("UsedForQuoteTQuoItem");
    k.partMode = QStringLiteral("UsedForQuoteTQuoItems");
    return k;
}

BillKind PactKind()
{
    BillKind k;
    // Only the contract kind sets this; quotes keep the default false.
    k.contract = true;
    k.formName = QStringLiteral("TfrmPact");
    k.caption = s(u"合同管理");
    k.flag = s(u"合同");
    k.numberRule = 3;
    k.typeCaption = s(u"合同类别：");
    k.typeList = s(u"合同类别");
    k.estateList = s(u"合同状态");
    k.titleCaption = s(u"合同主题：");
    k.quoterCaption = s(u"经办人：");
    k.clauseCaption = s(u"合同条款%1");
    k.requiredMessage = s(u"对方单位、合同类别为必填项目！");
    k.captionGrid = 14;
    k.sideTitleFormat = s(u"合同资料管理 - [%1]");
    k.estateTitle = k.sideTitleFormat.arg(k.estateList); // a contract's editor names the list
    // These three entries are appended after the common side-bar entries. They must be built after
    // sideTitleFormat is set, because entry formats their titles immediately.
    k.extraSide = {entry("nviPAndRType", s(u"收付类别"), "S01M05E01", s(u"收付类别"), k.sideTitleFormat),
                   entry("nviWarningType", s(u"预警类别"), "Y02Y02A5B04", s(u"预警类别"), k.sideTitleFormat),
                   entry("nviProcess", s(u"处理进程"), "Y02Y02A5B05", s(u"处理进程"), k.sideTitleFormat)};
    k.newCode = QStringLiteral("Y02Y02A1B01");
    k.editCode = QStringLiteral("Y02Y02A1B02");
    k.deleteCode = QStringLiteral("Y02Y02A1B04");
    k.auditCode = QStringLiteral("Y02Y02A1B07");
    k.printCode = QStringLiteral("Y02Y02A1B11");
    k.mailCode = QStringLiteral("Y02Y02A1B12");
    k.filterCode = QStringLiteral("Y02Y02A1B08");
    k.seeAllCode = QStringLiteral("Y02Y02A4B05");
    k.upCode = QStringLiteral("Y02Y02A1B05");
    k.downCode = QStringLiteral("Y02Y02A1B06");
    k.exportCode = QStringLiteral("Y02Y02A1B09");
    k.refreshCode = QStringLiteral("Y02Y02A1B10");
    // Contract component lines reuse the contract's own new, edit, delete and print codes, so one
    // grant covers both levels.
    k.partNewCode = QStringLiteral("Y02Y02A1B01");
    k.partEditCode = QStringLiteral("Y02Y02A1B02");
    k.partDeleteCode = QStringLiteral("Y02Y02A1B04");
    k.partPrintCode = QStringLiteral("Y02Y02A1B11");
    const char *codes[8] = {"Y02Y02A2B01", "Y02Y02A2B02", "Y02Y02A2B03", "Y02Y02A2B04", "Y02Y02A2B05", "Y02Y02A2B06", "Y02Y02A2B07", "Y02Y02A2B08"};
    for (int i = 0; i < 8; ++i)
        k.sideCodes[i] = QLatin1String(codes[i]);
    k.itemGrid = 17;
    k.partGrid = 18;
    k.printId = 17;
    k.partPrintId = 18;
    k.listDataset = s(u"合同列表");
    k.itemDataset = s(u"合同项目");
    k.partDataset = s(u"合同项目构件");
    k.itemExport = s(u"合同项目明细表");
    k.partExport = s(u"合同项目构件明细表");
    k.paramsConfig = QStringLiteral("Y02QP001");
    k.partsConfig = QStringLiteral("Y02QP002");
    k.itemFormulaEmpty = s(u"注意：合同表头计算公式为空！可能导致保存合同失败。");
    k.partFormulaEmpty = s(u"注意：合同表体计算公式为空！可能导致保存合同失败。");
    k.filterCommand = QStringLiteral("TfrmFilterPact");
    k.filterCaption = s(u"定位合同");
    k.filterGrid = 13;
    k.itemMode = QStringLiteral("UsedForPactTQuoItem");
    k.partMode = QStringLiteral("UsedForPactTQuoItems");
    // The contract list shows only the 20 most recent documents, while quotes keep 0, which shows
    // all.
    k.listLimit = 20;
    return k;
}

} // namespace qx::quotations
