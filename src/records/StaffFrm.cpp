// Leave and travel records: one table layout with the column prefix "L" or
// "T", so both windows are one description that differs in its texts,
// codes and a few search boxes.
#include "RecordsFrm.h"

#include "core/Session.h"

namespace qx::records {

namespace {

// What tells leave and travel apart.
struct StaffKind {
    QString prefix;        // column prefix: "L", "T"
    QString table;         // "TLeave"
    QString code;          // authority root: "O02Y02A3"
    // The object names given to the record window and the search window.
    QString objectName, searchObjectName;
    QString caption, searchCaption;
    QString codeCaption, beginCaption, endCaption, typeCaption; // labels that differ
    // The pick lists behind the Type and Documents fields; typeList also captions the type side
    // entry.
    QString typeList, documentsList;
    QString requiredMessage;
    QString periodMessage;
    QString form;          // "请假登记管理": title of its pick-list editors
    // Layout ids for the grid and the print, used by both the register and its search.
    int gridId, printId;
    // Report datasets for the register and the search, then their export names.
    QString dataset, searchDataset, exportName, searchExportName;
    bool departmentScope;  // B4 sees the department and B5 all (else B4 sees all)
    bool positionAndApplicant; // search boxes for the position and the applicant
};

// Builds a column name from the kind's prefix: col(leave(), "Maker") gives "LMaker", and
// col(travel(), "Maker") gives "TMaker".
QString col(const StaffKind &k, const char *name) { return k.prefix + QLatin1String(name); }

// Turns a StaffKind into the register description. Every column comes from col, so TLeave and
// TTravel must have the same column suffixes.
ui::RecordSpec recordSpec(const StaffKind &k)
{
    ui::RecordSpec r;
    r.objectName = k.objectName;
    r.caption = k.caption;
    r.table = k.table;
    // For travel this reads "select * from TTravel where TMaker = ? order by TDate desc, TID
    // desc", which lists the operator's own rows, newest first.
    r.listSql = QStringLiteral("select * from %1 where %2 = ? order by %3 desc, %4 desc")
                    .arg(k.table, col(k, "Maker"), col(k, "Date"), col(k, "ID"));
    r.listParams = [] { return QVariantList{session().CurrentOperatorName}; };
    r.numberField = col(k, "Code");
    r.numberTable = k.table;
    r.dateField = col(k, "Date");
    r.makerField = col(k, "Maker");
    r.auditorField = col(k, "Auditor");
    r.auditDateField = col(k, "AuditDate");
    r.gridId = k.gridId;
    // For leave this gives "dbgrdhTLeave".
    r.gridName = QStringLiteral("dbgrdh") + k.table;
    r.printId = k.printId;
    r.reportDataset = k.dataset;
    r.exportName = k.exportName;
    auto code = [&k](const char *suffix) -> QString { return k.code + QLatin1String(suffix); };
    // For leave the first code is "O02Y02A3B01". The codes fill the slots in declared order, so
    // B03 sits second, as in the car register.
    r.codes = {code("B01"), code("B03"), code("B02"), code("B04"), code("B05"), code("B07"), code("B06")};
    r.required = {col(k, "CardID"), col(k, "Name"), col(k, "Subject"), col(k, "Type")};
    r.requiredMessage = k.requiredMessage;
    // 复制 starts a record for the same employee, approvers and kind.
    for (const char *f : {"CardID", "Name", "Dept", "JoinDate", "Position", "Age", "Applicant", "DeptHead", "DeptManager",
                          "HRManager", "GeneralManager", "Type", "Documents"})
        r.copyFields << col(k, f);
    // A single period: an EndTime earlier than BeginTime brings up periodMessage.
    r.periods = {{col(k, "BeginTime"), col(k, "EndTime"), k.periodMessage}};
    r.startFields = {col(k, "BeginTime")};
    r.countLine = true;
    r.formColumns = 4;
    const QString staff = s(u"雇员资料"), amount = QStringLiteral(",0;(,0)"), time = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    r.fields = {
        {col(k, "Code"), k.codeCaption},
        {col(k, "Date"), s(u"单据日期："), K::Date},
        {col(k, "Maker"), s(u"制单人：")},
        {col(k, "Auditor"), s(u"审  核  人：")},
        {col(k, "CardID"), s(u"职工编号：")},
        {col(k, "Name"), s(u"职工姓名：")},
        {col(k, "Dept"), s(u"所属部门："), K::PickList, s(u"部门资料")},
        {col(k, "AuditDate"), s(u"审核日期："), K::Date},
        {col(k, "JoinDate"), s(u"入职日期："), K::Date},
        {col(k, "Position"), s(u"职　　务："), K::PickList, s(u"职务资料")},
        {col(k, "Age"), s(u"年　　龄："), K::Number, {}, amount},
        {col(k, "Applicant"), s(u"申  请  人："), K::Distinct},
        {col(k, "DeptHead"), s(u"部门主管："), K::PickList, staff},
        {col(k, "DeptManager"), s(u"部门经理："), K::PickList, staff},
        {col(k, "HRManager"), s(u"人事经理："), K::PickList, staff},
        {col(k, "GeneralManager"), s(u"总  经  理："), K::PickList, staff},
        {col(k, "BeginTime"), k.beginCaption, K::DateTime, {}, time, {}, 1, false, {}, true},
        {col(k, "EndTime"), k.endCaption, K::DateTime, {}, time, {}, 1, false, {}, true},
        {col(k, "DayAmount"), s(u"天　数："), K::Number, {}, amount},
        {col(k, "HourAmount"), s(u"小时数："), K::Number, {}, amount},
        {col(k, "Type"), k.typeCaption, K::PickList, k.typeList},
        {col(k, "Documents"), s(u"证明文件："), K::PickList, k.documentsList},
        {col(k, "Subject"), s(u"事　　由："), K::Memo, {}, {}, {}, 2},
        {col(k, "Handover"), s(u"交　　接："), K::Memo, {}, {}, {}, 2},
    };
    // For leave, title(k.typeList) gives "请假登记管理 - [假期类别]".
    auto title = [&k](const QString &list) { return s(u"%1 - [%2]").arg(k.form, list); };
    // The type and documents lists are edited under this kind's B08 and B10 codes. The position
    // entry uses a fixed title, and the department entry uses a fixed code and title shared by
    // both kinds.
    r.side = {ui::PickListEntry("nviType", k.typeList, qPrintable(code("B08")), k.typeList, title(k.typeList)),
              ui::PickListEntry("nviPosition", s(u"职务资料"), qPrintable(code("B09")), s(u"职务资料"), s(u"工卡打印管理 - [职务资料]")),
              ui::PickListEntry("nviDocuments", s(u"证明文件"), qPrintable(code("B10")), k.documentsList, title(k.documentsList)),
              ui::PickListEntry("nviDept", s(u"部门资料"), "S02M05A01", s(u"部门资料"), s(u"企业资料管理 - [部门资料]"))};
    return r;
}

// Builds the search from the same StaffKind, so its table and columns always match the register.
ui::SearchSpec searchSpec(const StaffKind &k)
{
    ui::SearchSpec r;
    r.objectName = k.searchObjectName;
    r.caption = k.searchCaption;
    r.baseSql = QStringLiteral("select * from %1 as b left join DicOperator on DicOperator.OperatorName=b.%2 where 1=1")
                    .arg(k.table, col(k, "Maker"));
    // Results are sorted by the ID column alone, ascending, unlike the register's newest-first
    // order.
    r.orderBy = QStringLiteral(" order by ") + col(k, "ID");
    r.dateField = col(k, "Date");
    r.makerField = col(k, "Maker");
    // For travel the root is "O02Y02A4B11B", which gives codes ending in B11B1 through B11B5.
    const QString root = k.code + QStringLiteral("B11B");
    // Without department scope the fifth code is empty and deptMeansAll on the next line is true,
    // which matches the departmentScope field's note.
    r.codes = {root + u'1', root + u'2', root + u'3', root + u'4', k.departmentScope ? root + u'5' : QString()};
    r.deptMeansAll = !k.departmentScope;
    r.rowCommands = false;
    r.emptyText = s(u"当前明细项目中，暂无项目构件");
    r.filters = {{col(k, "Code"), k.codeCaption},
                 {col(k, "Maker"), s(u"制单人："), F::Kind::Operators},
                 {col(k, "CardID"), s(u"职工编号：")},
                 {col(k, "Name"), s(u"职工姓名：")},
                 {col(k, "Dept"), s(u"所属部门："), F::Kind::PickList, s(u"部门资料")}};
    // Only travel sets this flag. Its Applicant box offers the distinct values from the kind's own
    // table.
    if (k.positionAndApplicant)
        r.filters << F{col(k, "Position"), s(u"职　　务："), F::Kind::PickList, s(u"职务资料")}
                  << F{col(k, "Applicant"), s(u"申  请  人："), F::Kind::Distinct, k.table};
    // The type box comes last for both kinds.
    r.filters << F{col(k, "Type"), k.typeCaption, F::Kind::PickList, k.typeList};
    r.gridId = k.gridId;
    r.gridName = QStringLiteral("dbgrdhSearch") + k.table;
    r.printId = k.printId;
    r.reportDataset = k.searchDataset;
    r.exportName = k.searchExportName;
    return r;
}

// The leave description is built once, on the first call. The values fill StaffKind's members in
// declaration order, so 27 and 14 are gridId and printId, and the two final false values turn off
// department scope and the extra search boxes.
const StaffKind &leave()
{
    static const StaffKind k{QStringLiteral("L"), QStringLiteral("TLeave"), QStringLiteral("O02Y02A3"),
                             QStringLiteral("TfrmLeave"), QStringLiteral("TfrmSearchLeave"), s(u"请假登记"), s(u"查询请假记录"),
                             s(u"请假单号："), s(u"请假起于："), s(u"请假止于："), s(u"假期类别："),
                             s(u"假期类别"), s(u"证明文件"),
                             s(u"请假类型、职工编号、职工名称、事由为必填项目！"), s(u"请假止于不能早于请假起于！"),
                             s(u"请假登记管理"), 27, 14,
                             s(u"请假登记表"), s(u"请假登记表"), s(u"请假登记表"), s(u"请假记录查询结果"),
                             false, false};
    return k;
}

// Same member order as leave. Grid 28 and print 15 are used here, and both flags are on, so the
// travel search gets the fifth code and the position and applicant boxes.
const StaffKind &travel()
{
    static const StaffKind k{QStringLiteral("T"), QStringLiteral("TTravel"), QStringLiteral("O02Y02A4"),
                             QStringLiteral("TfrmTravel"), QStringLiteral("TfrmSearchTravel"), s(u"出差申请"), s(u"查询出差申请记录"),
                             s(u"出差单号："), s(u"出差起于："), s(u"出差止于："), s(u"出差类别："),
                             s(u"出差类别"), s(u"出差证明"),
                             s(u"出差类型、职工编号及姓名、事由为必填项目！"), s(u"出差止于不能早于出差起于！"),
                             s(u"出差申请管理"), 28, 15,
                             s(u"出差申请列表"), s(u"出差申请列表"), s(u"出差申请登记表"), s(u"出差申请记录查询结果"),
                             true, true};
    return k;
}

} // namespace

// Builds the register from leave() and adds 查找, which opens 查询请假记录.
TfrmLeave::TfrmLeave(QWidget *parent) : RecordWindow(recordSpec(leave()), parent)
{
    LinkSearch<TfrmSearchLeave>(this, kLeaveTab, kSearchLeaveTab);
}

TfrmSearchLeave::TfrmSearchLeave(QWidget *parent) : SearchWindow(searchSpec(leave()), parent)
{
    // "TLeave" and "LCode" are written out here and must stay equal to leave().table and
    // col(leave(), "Code").
    LinkShow<TfrmLeave>(this, kLeaveTab, QStringLiteral("TLeave"), QStringLiteral("LCode"));
}

TfrmTravel::TfrmTravel(QWidget *parent) : RecordWindow(recordSpec(travel()), parent)
{
    LinkSearch<TfrmSearchTravel>(this, kTravelTab, kSearchTravelTab);
}

TfrmSearchTravel::TfrmSearchTravel(QWidget *parent) : SearchWindow(searchSpec(travel()), parent)
{
    // "TTravel" and "TCode" must stay equal to travel().table and col(travel(), "Code").
    LinkShow<TfrmTravel>(this, kTravelTab, QStringLiteral("TTravel"), QStringLiteral("TCode"));
}

} // namespace qx::records
