// 标签打印: free-form label rows whose meaning each firm gives them by
// renaming the captions of grid layout 25; printed by label templates.
#include "RecordsFrm.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::records {

using K = ui::FieldSpec::Kind;

namespace {

ui::RecordSpec labelSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmLabel");
    r.caption = s(u"标签打印");
    r.table = QStringLiteral("TLabel");
    r.listSql = QStringLiteral("select * from TLabel order by LbID");
    r.gridId = 25;
    r.gridName = QStringLiteral("dbgrdhTLabel");
    r.printId = 12;
    r.reportDataset = s(u"标签列表");
    r.codes.newRecord = QStringLiteral("O02Y02A7B01");
    r.codes.edit = QStringLiteral("O02Y02A7B02");
    r.codes.remove = QStringLiteral("O02Y02A7B03");
    r.codes.print = QStringLiteral("O02Y02A7B05");
    r.importCode = QStringLiteral("O02Y02A7B04");
    r.listExport = false;
    r.deleteNeeds = QStringLiteral("LbText01");
    r.countLine = true;
    r.formColumns = 4;
    // Captions come from the layout of grid 25, so a renamed column shows here.
    for (int i = 1; i <= 9; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("LbText0%1").arg(i)};
    for (int i = 1; i <= 3; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("LbDate0%1").arg(i), {}, K::Date};
    for (int i = 1; i <= 6; ++i)
        r.fields << ui::FieldSpec{QStringLiteral("LbNumber0%1").arg(i), {}, K::Number, {}, QStringLiteral("0.##")};
    r.fields << ui::FieldSpec{QStringLiteral("LbMemo01"), {}, K::Memo, {}, {}, {}, 2}
             << ui::FieldSpec{QStringLiteral("LbMemo02"), {}, K::Memo, {}, {}, {}, 2};
    return r;
}

} // namespace

TfrmLabel::TfrmLabel(QWidget *parent) : RecordWindow(labelSpec(), parent) {}

} // namespace qx::records
