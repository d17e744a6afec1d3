// 标签打印: free-form label rows whose meaning each firm gives them by
// renaming the captions of grid layout 25; printed by label templates.
#include "RecordsFrm.h"

namespace qx::records {

namespace {

ui::RecordSpec labelSpec()
{
    ui::RecordSpec r = PrintRegister(QStringLiteral("TfrmLabel"), s(u"标签打印"), QStringLiteral("TLabel"), QStringLiteral("LbID"), 25, 12,
                                     s(u"标签列表"), QStringLiteral("O02Y02A7"), QStringLiteral("LbText01"));
    r.codes.print = QStringLiteral("O02Y02A7B05");
    r.formColumns = 6; // three rows of boxes, the two memos side by side
    // Captions come from the layout of grid 25, so a renamed column shows here.
    for (int i = 1; i <= 9; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("LbText0%1").arg(i)};
    for (int i = 1; i <= 3; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("LbDate0%1").arg(i), {}, K::Date};
    for (int i = 1; i <= 6; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("LbNumber0%1").arg(i), {}, K::Number, {}, QStringLiteral("0.##")};
    r.fields << ui::FieldSpec{QStringLiteral("LbMemo01"), {}, K::Memo, {}, {}, {}, 3}
             << ui::FieldSpec{QStringLiteral("LbMemo02"), {}, K::Memo, {}, {}, {}, 3};
    return r;
}

} // namespace

ui::RecordSpec PrintRegister(const QString &objectName, const QString &caption, const QString &table, const QString &keyField,
                             int gridId, int printId, const QString &dataset, const QString &root, const QString &deleteNeeds)
{
    ui::RecordSpec r;
    r.objectName = objectName;
    r.caption = caption;
    r.table = table;
    r.listSql = QStringLiteral("select * from %1 order by %2").arg(table, keyField);
    r.gridId = gridId;
    r.gridName = QStringLiteral("dbgrdh") + table;
    r.printId = printId;
    r.reportDataset = dataset;
    r.codes.newRecord = root + QStringLiteral("B01");
    r.codes.edit = root + QStringLiteral("B02");
    r.codes.remove = root + QStringLiteral("B03");
    r.importCode = root + QStringLiteral("B04");
    r.listExport = false;
    r.deleteNeeds = deleteNeeds;
    r.countLine = true;
    r.formColumns = 4;
    return r;
}

TfrmLabel::TfrmLabel(QWidget *parent) : RecordWindow(labelSpec(), parent) {}

} // namespace qx::records
