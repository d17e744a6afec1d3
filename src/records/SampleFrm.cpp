// 样品管理: a partner's request for a sample of an item, and its search.
#include "RecordsFrm.h"

#include "core/DataSet.h"
#include "core/Session.h"
#include "masterdata/ChooseFrm.h"
#include "widgets/PublishedDataset.h"

#include <QPointer>

namespace qx::records {

namespace {

// Builds the sample register's description: table TSample keyed on SpCode, the current operator's
// own rows, the required and copied columns, the form fields, and one side pick list.
ui::RecordSpec sampleSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmSample");
    r.caption = s(u"样品管理");
    r.table = QStringLiteral("TSample");
    r.keyFields = {QStringLiteral("SpCode")};
    // Only the current operator's requests are listed, latest SpDate first; within one date, the
    // highest SpCode comes first.
    r.listSql = QStringLiteral("select * from TSample where SpMaker = ? order by SpDate desc, SpCode desc");
    r.listParams = [] { return QVariantList{session().CurrentOperatorName}; };
    r.numberField = QStringLiteral("SpCode");
    r.numberTable = QStringLiteral("TSample");
    r.dateField = QStringLiteral("SpDate");
    r.makerField = QStringLiteral("SpMaker");
    r.auditorField = QStringLiteral("SpAuditor");
    r.auditDateField = QStringLiteral("SpAuditDate");
    r.gridId = 31;
    r.gridName = QStringLiteral("dbgrdhTSample");
    r.printId = 20;
    r.reportDataset = s(u"样品需求列表");
    r.exportName = s(u"样品需求列表");
    r.codes = {QStringLiteral("O01Y01A1B01"), QStringLiteral("O01Y01A1B02"), QStringLiteral("O01Y01A1B02"), QStringLiteral("O01Y01A1B03"),
               QStringLiteral("O01Y01A1B04"), QStringLiteral("O01Y01A1B06"), QStringLiteral("O01Y01A1B05")};
    // requiredMessage names these same four columns, so the two lists must change together.
    r.required = {QStringLiteral("SpComp"), QStringLiteral("SpGoodsName"), QStringLiteral("SpRequiredDate"), QStringLiteral("SpType")};
    r.requiredMessage = s(u"需求类别、对方公司、商品名称、需求日期为必填项目！");
    // 复制 starts another request of the same partner for the same item.
    for (const char *f : {"SpType", "SpComp", "SpGoodsCode", "SpGoodsName", "SpGoodsSpec", "SpGoodsModel", "SpGoodsUnits",
                          "SpApplicantDept", "SpApplicant", "SpProductionDept", "SpProducer", "FollowUpMan"})
        r.copyFields << QLatin1String(f);
    r.countLine = true;
    r.formColumns = 4;
    // These three list names are shared by several fields below, so every employee field picks
    // from one list and every department field picks from another.
    const QString staff = s(u"雇员资料"), depts = s(u"部门资料"), params = s(u"参数信息");
    r.fields = {
        {QStringLiteral("SpCode"), s(u"需求编号：")},
        {QStringLiteral("SpDate"), s(u"制单日期："), K::Date},
        {QStringLiteral("SpMaker"), s(u"制单人：")},
        {QStringLiteral("SpAuditor"), s(u"审核人：")},
        {QStringLiteral("SpType"), s(u"需求类别："), K::PickList, s(u"需求类别")},
        {QStringLiteral("SpComp"), s(u"对方公司："), K::Partner, {}, {}, {}, 2},
        {QStringLiteral("SpAuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("SpGoodsCode"), s(u"商品编号：")},
        {QStringLiteral("SpGoodsName"), s(u"商品名称：")},
        {QStringLiteral("SpGoodsSpec"), s(u"商品规格：")},
        {QStringLiteral("SpGoodsModel"), s(u"商品型号：")},
        {QStringLiteral("SpGoodsUnits"), s(u"单位：")},
        {QStringLiteral("SpAmount"), s(u"需求数量："), K::Number, {}, QStringLiteral("#,##0.##")},
        {QStringLiteral("SpPrice"), s(u"产品单价："), K::Number, {}, QStringLiteral("#,##0.00")},
        {QStringLiteral("SpMoney"), s(u"合计金额："), K::Number, {}, QStringLiteral("#,##0.00")},
        {QStringLiteral("SpRequiredDate"), s(u"需求日期："), K::Date},
        {QStringLiteral("SpCreationDate"), s(u"制作日期："), K::Date},
        {QStringLiteral("SpApplicantDept"), s(u"申请部门："), K::PickList, depts},
        {QStringLiteral("SpApplicant"), s(u"申请人员："), K::PickList, staff},
        {QStringLiteral("SpProductionDept"), s(u"制作部门："), K::PickList, depts},
        {QStringLiteral("SpProducer"), s(u"制作人员："), K::PickList, staff},
        {QStringLiteral("FollowUpMan"), s(u"跟进人员："), K::PickList, staff},
        {QStringLiteral("SpDirections"), QString(), K::Memo, {}, {}, s(u"详细说明"), 4},
        {QStringLiteral("SpDemand"), QString(), K::Memo, {}, {}, s(u"详细需求"), 4},
    };
    // The literal 0 in the name gives SpText01 to SpText09, so the pattern holds only while i
    // stays below 10. All nine fields are Distinct fields and share 参数信息 in the sixth slot, the
    // slot where the memo fields carry their box titles.
    for (int i = 1; i <= 9; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("SpText0%1").arg(i), s(u"文本参数%1：").arg(i), K::Distinct, {}, {}, params};
    // The labels are not the column numbers: 1, 3 and 4 stand beside the three boxes.
    const int numberLabels[] = {1, 3, 4};
    // Example: i = 2 reads numberLabels[1], which gives column SpNumber02 with the label 数字参数3.
    for (int i = 1; i <= 3; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("SpNumber0%1").arg(i), s(u"数字参数%1：").arg(numberLabels[i - 1]), K::Number, {},
                                  QStringLiteral("0.##"), params};
    // The only side entry edits 需求类别, the list that SpType picks from.
    r.side = {ui::PickListEntry("nviSpType", s(u"需求类别"), "O01Y01A1B07", s(u"需求类别"), s(u"样品需求管理 - [需求类别]"))};
    return r;
}

// Builds the sample search: TSample joined to its maker's operator row and sorted like the
// register, with filters for the partner, the request kind, the maker and four goods columns.
ui::SearchSpec searchSampleSpec()
{
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSeachSample");
    r.caption = s(u"查询样品需求");
    // "where 1=1" lets each filter be appended as an "and" condition.
    r.baseSql = QStringLiteral("select * from TSample as b left join DicOperator on DicOperator.OperatorName=b.SpMaker where 1=1");
    // The leading space lets this be appended directly after the last condition.
    r.orderBy = QStringLiteral(" order by SpDate desc, SpCode desc");
    r.dateField = QStringLiteral("SpDate");
    r.makerField = QStringLiteral("SpMaker");
    r.codes = {QStringLiteral("O01Y02A1B01"), QStringLiteral("O01Y02A1B02"), QStringLiteral("O01Y02A1B03"), QStringLiteral("O01Y02A1B04"),
               QStringLiteral("O01Y02A1B05")};
    r.rowCommands = false;
    F maker{QStringLiteral("SpMaker"), s(u"制单人："), F::Kind::Operators};
    maker.fragment = true;
    r.filters = {{QStringLiteral("SpComp"), s(u"对方单位："), F::Kind::Partner},
                 {QStringLiteral("SpType"), s(u"需求类别："), F::Kind::PickList, s(u"需求类别")},
                 maker,
                 {QStringLiteral("SpGoodsCode"), s(u"商品编号：")},
                 {QStringLiteral("SpGoodsName"), s(u"商品名称：")},
                 {QStringLiteral("SpGoodsSpec"), s(u"商品规格：")},
                 {QStringLiteral("SpGoodsModel"), s(u"商品型号：")}};
    r.gridId = 31;
    r.gridName = QStringLiteral("dbgrdhSearchTSample");
    r.printId = 20;
    r.reportDataset = s(u"样品需求查询结果");
    r.exportName = s(u"样品需求查询结果");
    return r;
}

} // namespace

TfrmSample::TfrmSample(QWidget *parent) : RecordWindow(sampleSpec(), parent)
{
    // Remembers the 样品管理 tab and adds 查找, which opens 样品查询.
    LinkSearch<TfrmSeachSample>(this, kSampleTab, kSearchSampleTab);
    // The goods-code box picks an item from the catalogue into the five goods columns.
    auto picker = std::make_shared<QPointer<masterdata::TfrmChooseGoodsForCbb>>();
    masterdata::AttachPicker(
        this, QStringLiteral("SpGoodsCode"),
        [this, picker]() -> masterdata::PickerPanel * {
            // The chooser is created on the first request, parented to this window, and created
            // again if the previous one is gone.
            if (!*picker)
                *picker = new masterdata::TfrmChooseGoodsForCbb(this);
            return picker->data();
        },
        [this](const QVariantMap &v) {
            // A pick that arrives while the record is not being edited is dropped, so browsing
            // leaves the stored row unchanged.
            if (!isEditing())
                return;
            // Each key of the picked map is written as a column of the current row, so the
            // chooser's keys must be column names of TSample.
            for (auto it = v.cbegin(); it != v.cend(); ++it)
                data()->setField(it.key(), it.value());
        });
}

TfrmSeachSample::TfrmSeachSample(QWidget *parent) : SearchWindow(searchSampleSpec(), parent)
{
    // Choosing a result opens 样品管理 on the row whose SpCode matches.
    LinkShow<TfrmSample>(this, kSampleTab, QStringLiteral("TSample"), QStringLiteral("SpCode"));
    // The delivered sample templates read the list's name.
    m_forList = std::make_unique<ui::PublishedDataset>(s(u"样品需求列表"), results());
}

// Defined here, where PublishedDataset is a complete type. The header only forward-declares it,
// and unique_ptr needs the full type to delete it.
TfrmSeachSample::~TfrmSeachSample() = default;

} // namespace qx::records
