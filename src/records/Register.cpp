#include "Register.h"
#include "RecordsFrm.h"

#include "shell/ModuleRegistry.h"

namespace qx::records {

namespace {
template <class T>
void module(const Tab &t)
{
    shell::RegisterModule(QLatin1String(t.name), [](QWidget *page) -> QWidget * { return new T(page); });
}
} // namespace

void RegisterRecords()
{
    module<TfrmSample>(kSampleTab);
    module<TfrmSeachSample>(kSearchSampleTab);
    module<TfrmStockList>(kStockTab);
    module<TfrmLabel>(kLabelTab);
    module<TfrmEAD>(kEadTab);
    module<TfrmLeave>(kLeaveTab);
    module<TfrmTravel>(kTravelTab);
    module<TfrmPrivateCar>(kCarTab);
    // 导入 of a register runs the main window's spreadsheet import, when there is one.
    ui::SetImportProvider([](QWidget *window, int gridId) {
        return shell::HasCommand(QStringLiteral("ImportIntoGrid"))
            && shell::RunCommand(QStringLiteral("ImportIntoGrid"), window, {QString::number(gridId)});
    });
}

} // namespace qx::records
