/*
 * Builds the 联络函 register and its search entirely from specs, with no rules of their own beyond
 * opening each other. letterSpec lists the current operator's TContactLetter records: five single
 * fields per row, then the theme, subject and measures memos each across the whole form. The
 * search joins the maker to DicOperator, filters by departments, type and result, and shows a
 * chosen row by loading the register's record with the same CLCode.
 */
#include "FollowupFrm.h"

#include "core/Authority.h"
#include "widgets/ToolButton.h"
#include "core/DataSet.h"
#include "core/Session.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::followup {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

// With prefix "CL", OwnRecords gives the query "select * from TContactLetter where CLMaker = ?
// order by CLDate desc, CLID desc", the CLDate/CLMaker/CLAuditor/CLAuditDate fields and grid
// "dbgrdhTContactLetter"; CLCode is numbered by rule 5.
ui::RecordSpec letterSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmContactLetter");
    r.caption = s(u"联络函");
    OwnRecords(r, QStringLiteral("TContactLetter"), QStringLiteral("CL"), QStringLiteral("CLCode"), 5, QStringLiteral("CLDate desc, CLID desc"));
    r.gridId = 19;
    r.printId = 8;
    r.reportDataset = s(u"联络函");
    r.exportName = s(u"联络函明细表");
    r.codes.newRecord = QStringLiteral("O02Y02A5B01");
    r.codes.edit = QStringLiteral("O02Y02A5B02");
    r.codes.remove = QStringLiteral("O02Y02A5B03");
    r.codes.audit = QStringLiteral("O02Y02A5B04");
    r.codes.exportGrid = QStringLiteral("O02Y02A5B05");
    r.codes.print = QStringLiteral("O02Y02A5B06");
    // Type, theme and subject must be filled before saving; requiredMessage names the same three.
    r.required = {QStringLiteral("CLTheme"), QStringLiteral("CLSubject"), QStringLiteral("CLType")};
    r.requiredMessage = s(u"联络类型、主题、事由为必填项目！");
    // On five columns, the first five fields fill row one, the four pick lists row two, and each
    // memo of span 5 takes a row to itself.
    r.formColumns = 5;
    // Sending and receiving departments pick from the same department list.
    const QString depts = s(u"部门资料");
    r.fields = {
        {QStringLiteral("CLCode"), s(u"单据编码：")},
        {QStringLiteral("CLDate"), s(u"单据日期："), K::Date},
        {QStringLiteral("CLMaker"), s(u"制单人：")},
        {QStringLiteral("CLAuditor"), s(u"审核人：")},
        {QStringLiteral("CLAuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("CLfhDepart"), s(u"发涵部门："), K::PickList, depts},
        {QStringLiteral("CLshDepart"), s(u"受涵部门："), K::PickList, depts},
        {QStringLiteral("CLType"), s(u"联络类别："), K::PickList, s(u"联络类别")},
        {QStringLiteral("CLResult"), s(u"处理结果："), K::PickList, s(u"处理结果")},
        {QStringLiteral("CLTheme"), s(u"主　　题："), K::Memo, {}, {}, {}, 5},
        {QStringLiteral("CLSubject"), s(u"事　　由："), K::Memo, {}, {}, {}, 5},
        {QStringLiteral("CLMeasure"), s(u"措　　施："), K::Memo, {}, {}, {}, 5},
    };
    // Side-bar editors for the type and result lists only; the department list has no entry here.
    r.side = {PickListEntry("nviCLType", s(u"联络类别"), "O02Y02A5B07", s(u"联络类别"), s(u"联络涵资料管理 - [联络类别]")),
              PickListEntry("nviCLResult", s(u"处理结果"), "O02Y02A5B08", s(u"处理结果"), s(u"联络涵资料管理 - [处理结果]"))};
    return r;
}

} // namespace

TfrmContactLetter::TfrmContactLetter(QWidget *parent) : RecordWindow(letterSpec(), parent)
{
    // Records this window under kLetterTab.tab, the name the search's OpenTab<TfrmContactLetter>
    // looks for.
    RememberTab(QLatin1String(kLetterTab.tab), this);
    // 查找 works in every state and opens or raises the search tab.
    addCommand(QStringLiteral("btnFind"), s(u"查找 &F"), QString(), When::Always,
               [this] { OpenTab<TfrmSearchContactLetter>(this, kSearchLetterTab); }, QStringLiteral("btnRefresh"));
    ui::CompactToolBar(toolBar()); // the whole bar fits a 1366-pixel screen
}

// ---------------------------------------------------------------- search

namespace {

ui::SearchSpec searchLetterSpec()
{
    using F = ui::SearchFilter;
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSearchContactLetter");
    r.caption = s(u"查询联络函件");
    // "where 1=1" lets each filled filter append " and …". The order clause begins with a space
    // because it follows those conditions.
    r.baseSql = QStringLiteral("select * from TContactLetter as b left join DicOperator on DicOperator.OperatorName=b.CLMaker where 1=1");
    r.orderBy = QStringLiteral(" order by CLID");
    r.dateField = QStringLiteral("CLDate");
    r.makerField = QStringLiteral("CLMaker");
    r.codes = {QStringLiteral("O02Y02A5B09B1"), QStringLiteral("O02Y02A5B09B2"), QStringLiteral("O02Y02A5B09B3"),
               QStringLiteral("O02Y02A5B09B4"), QStringLiteral("O02Y02A5B09B5")};
    // Seven filters laid out over four columns.
    r.formColumns = 4;
    const QString depts = s(u"部门资料");
    r.filters = {{QStringLiteral("CLCode"), s(u"单据编码：")},
                 {QStringLiteral("CLMaker"), s(u"制单人："), F::Kind::Operators},
                 {QStringLiteral("CLfhDepart"), s(u"发涵部门："), F::Kind::PickList, depts},
                 {QStringLiteral("CLshDepart"), s(u"受涵部门："), F::Kind::PickList, depts},
                 {QStringLiteral("CLTheme"), s(u"主　　题：")},
                 {QStringLiteral("CLType"), s(u"联络类别："), F::Kind::PickList, s(u"联络类别")},
                 {QStringLiteral("CLResult"), s(u"处理结果："), F::Kind::PickList, s(u"处理结果")}};
    r.gridId = 19;
    r.gridName = QStringLiteral("dbgrdhTContactLetter");
    r.printId = 8;
    r.reportDataset = s(u"联络函");
    r.exportName = s(u"联络函件记录查询结果");
    return r;
}

} // namespace

TfrmSearchContactLetter::TfrmSearchContactLetter(QWidget *parent) : SearchWindow(searchLetterSpec(), parent)
{
    // Showing a result opens or raises the register and loads the letter with that row's CLCode.
    setShow([this](const QVariantMap &row) {
        if (auto *w = OpenTab<TfrmContactLetter>(this, kLetterTab))
            w->showRows(QStringLiteral("select * from TContactLetter where CLCode = ?"), {row.value(QStringLiteral("CLCode"))});
    });
}

} // namespace qx::followup
