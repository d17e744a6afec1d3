// 公车私用 (用车登记): the car, its trip, mileage and costs; 复制 starts the
// next trip of the same car and people.
#include "RecordsFrm.h"

#include "core/Session.h"

namespace qx::records {

namespace {

const QString kTable = QStringLiteral("TPrivateCar");

ui::RecordSpec carSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmPrivateCar");
    r.caption = s(u"公车私用");
    r.table = kTable;
    r.keyFields = {QStringLiteral("PCarCode")};
    // The list holds only the rows made by the current operator, newest PCarDate first; rows on
    // the same date are ordered by PCarCode, descending.
    r.listSql = QStringLiteral("select * from TPrivateCar where PCarMaker = ? order by PCarDate desc, PCarCode desc");
    // Because this is a function, it reads the operator name each time it is called rather than
    // once when the spec is built. Its single value fills the one placeholder in listSql.
    r.listParams = [] { return QVariantList{session().CurrentOperatorName}; };
    r.numberField = QStringLiteral("PCarCode");
    r.numberTable = kTable;
    r.dateField = QStringLiteral("PCarDate");
    r.makerField = QStringLiteral("PCarMaker");
    r.auditorField = QStringLiteral("PCarAuditor");
    r.auditDateField = QStringLiteral("PCarAuditDate");
    r.gridId = 5;
    r.gridName = QStringLiteral("dbgrdhTPrivateCar");
    r.printId = 1;
    r.reportDataset = s(u"用车登记表");
    r.exportName = s(u"私车公用明细表");
    // The seven codes fill the spec's code slots in their declared order. It is the position here,
    // not the suffix, that decides which slot each code lands in, so B03 sits second and B07 comes
    // before B06.
    r.codes = {QStringLiteral("O02Y02A2B01"), QStringLiteral("O02Y02A2B03"), QStringLiteral("O02Y02A2B02"), QStringLiteral("O02Y02A2B04"),
               QStringLiteral("O02Y02A2B05"), QStringLiteral("O02Y02A2B07"), QStringLiteral("O02Y02A2B06")};
    r.required = {QStringLiteral("PCarType"), QStringLiteral("PCarPlate")};
    r.requiredMessage = s(u"用车类型、车牌号码为必填项目！");
    // Only these columns are carried into the new row by 复制. The four times, the two mileages and
    // the two costs are left for the next trip to fill.
    r.copyFields = {QStringLiteral("PCarType"), QStringLiteral("PCarDept"), QStringLiteral("PCarPlate"), QStringLiteral("PCarHrHead"),
                    QStringLiteral("PCarSecurityGuard"), QStringLiteral("PCarOtherPersonnel"), QStringLiteral("PCarSubject"),
                    QStringLiteral("PCarStroke"), QStringLiteral("PCarDestination"), QStringLiteral("PCarDeptManager")};
    // Each period pairs a start column with an end column and the message shown when the end is
    // earlier. The planned times and the actual times are each checked this way.
    r.periods = {{QStringLiteral("PCarBeginFTime"), QStringLiteral("PCarEndFTime"), s(u"预回程时不能早于预出车时！")},
                 {QStringLiteral("PCarBeginTime"), QStringLiteral("PCarEndTime"), s(u"回程时间不能早于出车时间！")}};
    r.startFields = {QStringLiteral("PCarBeginTime")};
    r.countLine = true;
    r.formColumns = 4;
    // The two lambdas below capture `time` and `figure` by reference. That works only because both
    // lambdas are called inside this function, while the two strings still exist.
    const QString time = QStringLiteral("yyyy/MM/dd HH:mm:ss"), figure = QStringLiteral("0.##");
    auto when = [&time](const char *field, const char16_t *caption) {
        // For example, when("PCarBeginFTime", u"预出车时：") yields a DateTime field shown as
        // yyyy/MM/dd HH:mm:ss. The remaining positional values are the same for all four time
        // fields.
        return ui::FieldSpec{QLatin1String(field), s(caption), K::DateTime, {}, time, {}, 1, false, {}, true};
    };
    auto number = [&figure](const char *field, const char16_t *caption) {
        return ui::FieldSpec{QLatin1String(field), s(caption), K::Number, {}, figure};
    };
    r.fields = {
        {QStringLiteral("PCarCode"), s(u"单据编码：")},
        {QStringLiteral("PCarDate"), s(u"单据日期："), K::Date},
        {QStringLiteral("PCarMaker"), s(u"制单人：")},
        {QStringLiteral("PCarAuditor"), s(u"审  核  人：")},
        {QStringLiteral("PCarType"), s(u"用车类型："), K::PickList, s(u"用车类型")},
        {QStringLiteral("PCarPlate"), s(u"车牌号码："), K::Distinct},
        {QStringLiteral("PCarDept"), s(u"用车部门："), K::PickList, s(u"部门资料")},
        {QStringLiteral("PCarAuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("PCarDeptManager"), s(u"部门经理："), K::Distinct},
        {QStringLiteral("PCarHrHead"), s(u"人事部："), K::Distinct},
        {QStringLiteral("PCarSecurityGuard"), s(u"保  安  员："), K::Distinct},
        {QStringLiteral("PCarOtherPersonnel"), s(u"其他人员："), K::Distinct},
        {QStringLiteral("PCarDestination"), s(u"目  的  地："), K::PickList, s(u"目的地")},
        when("PCarBeginFTime", u"预出车时："),
        when("PCarEndFTime", u"预回程时："),
        when("PCarBeginTime", u"出车时间："),
        when("PCarEndTime", u"回程时间："),
        number("PCarBeginMileage", u"开始里程："),
        number("PCarEndMileage", u"回程里程："),
        number("PCarFuelCosts", u"加油费："),
        number("PCarRoadToll", u"路桥费："),
        {QStringLiteral("PCarStroke"), s(u"行　　程："), K::Memo, {}, {}, {}, 2},
        {QStringLiteral("PCarSubject"), s(u"事　　由："), K::Memo, {}, {}, {}, 2},
    };
    // Each side entry gives a pick list's object name, caption, code, list name and the title of
    // its editor window. The two entries cover the lists that PCarType and PCarDestination pick
    // from.
    r.side = {ui::PickListEntry("nviPCarType", s(u"用车类型"), "O02Y02A2B08", s(u"用车类型"), s(u"用车登记管理 - [用车类型]")),
              ui::PickListEntry("nviPCarDestination", s(u"目的地"), "O02Y02A2B09", s(u"目的地"), s(u"用车登记管理 - [目的地]"))};
    return r;
}

// Builds the search description: the base query and its sort, the date and maker columns, the
// filter boxes, and the result grid, print and export settings.
ui::SearchSpec searchCarSpec()
{
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSearchPrivateCar");
    r.caption = s(u"查询用车登记记录");
    // The join adds the maker's DicOperator row to each result. "where 1=1" lets every filter be
    // appended as an "and" condition with no special first case.
    r.baseSql = QStringLiteral("select * from TPrivateCar as b left join DicOperator on DicOperator.OperatorName=b.PCarMaker where 1=1");
    // The leading space lets this be appended straight after the last filter condition.
    r.orderBy = QStringLiteral(" order by PCarDate desc, PCarCode desc");
    r.dateField = QStringLiteral("PCarDate");
    r.makerField = QStringLiteral("PCarMaker");
    r.codes = {QStringLiteral("O02Y02A2B10B1"), QStringLiteral("O02Y02A2B10B2"), QStringLiteral("O02Y02A2B10B3"),
               QStringLiteral("O02Y02A2B10B4"), QStringLiteral("O02Y02A2B10B5")};
    r.rowCommands = false;
    r.emptyText = s(u"当前明细项目中，暂无项目构件");
    r.editableResults = false;
    // Each such filter is of the Distinct kind and is given the table, so its choices come from
    // the values stored in TPrivateCar.
    auto earlier = [](const char *field, const char16_t *caption) { return F{QLatin1String(field), s(caption), F::Kind::Distinct, kTable}; };
    F maker{QStringLiteral("PCarMaker"), s(u"制单人："), F::Kind::Operators};
    maker.fragment = true; // the maker matches anywhere in the name here
    r.filters = {{QStringLiteral("PCarCode"), s(u"单据编码：")},
                 maker,
                 earlier("PCarOtherPersonnel", u"其他人员："),
                 earlier("PCarSecurityGuard", u"保  安  员："),
                 earlier("PCarHrHead", u"人事部："),
                 earlier("PCarPlate", u"车牌号码："),
                 earlier("PCarDeptManager", u"部门经理："),
                 {QStringLiteral("PCarDept"), s(u"用车部门："), F::Kind::PickList, s(u"部门资料")},
                 {QStringLiteral("PCarType"), s(u"用车类型："), F::Kind::PickList, s(u"用车类型")},
                 {QStringLiteral("PCarDestination"), s(u"目  的  地："), F::Kind::PickList, s(u"目的地")},
                 {QStringLiteral("PCarStroke"), s(u"行　　程：")}};
    r.gridId = 5;
    r.gridName = QStringLiteral("dbgrdhSearchTPrivateCar");
    r.printId = 1;
    r.reportDataset = s(u"用车登记表");
    r.exportName = s(u"用车登记查询结果");
    return r;
}

} // namespace

// Hands the built spec to the record layer, then remembers this window under its tab and adds 查找,
// which opens the search tab.
TfrmPrivateCar::TfrmPrivateCar(QWidget *parent) : RecordWindow(carSpec(), parent)
{
    LinkSearch<TfrmSearchPrivateCar>(this, kCarTab, kSearchCarTab);
}

bool TfrmPrivateCar::validate(QString *message)
{
    // A trip does not wind the odometer back: an end reading below the start
    // is a typing slip, refused before anything is written.
    const QVariant begin = data()->field(QStringLiteral("PCarBeginMileage")), end = data()->field(QStringLiteral("PCarEndMileage"));
    // If either reading is left empty, the record passes, and equal readings pass too. A start of
    // 1200 with an end of 1200 is kept, while a start of 1200 with an end of 1180 fails.
    if (begin.isNull() || end.isNull() || end.toDouble() >= begin.toDouble())
        return true;
    *message = s(u"回程里程不能小于开始里程！");
    // Returning false with the message filled in refuses the record. The pointer is written
    // without a check, so callers must pass a real string.
    return false;
}

TfrmSearchPrivateCar::TfrmSearchPrivateCar(QWidget *parent) : SearchWindow(searchCarSpec(), parent)
{
    // The chosen result's PCarCode value opens the car register on the rows with that code.
    LinkShow<TfrmPrivateCar>(this, kCarTab, kTable, QStringLiteral("PCarCode"));
}

} // namespace qx::records
