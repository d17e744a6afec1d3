// Quovix desktop program: options --data-dir DIR, --no-splash and --check-start.
#include "admin/Register.h"
#include "contracts/Register.h"
#include "followup/Register.h"
#include "masterdata/Register.h"
#include "quotations/Register.h"
#include "records/Register.h"
#include "reports/ui/Register.h"
#include "shell/Application.h"
#include "shell/MaintenanceFrm.h"
#include "shell/SettingsFrm.h"
#include "shell/SqlMngFrm.h"

int main(int argc, char **argv)
{
    // Subsystems register their module tabs, pickers and menu commands here,
    // before the main window is built (qx::shell::RegisterModule,
    // RegisterPicker, RegisterCommand in shell/ModuleRegistry.h); entries
    // nobody registers stay in the menus, disabled.
    qx::shell::RegisterSettingsCommands();
    qx::shell::RegisterMaintenanceCommands();
    qx::shell::RegisterSqlMng();
    qx::admin::RegisterAdmin();
    qx::masterdata::RegisterMasterData();
    qx::quotations::RegisterQuotations();
    qx::contracts::RegisterContracts();
    qx::followup::RegisterFollowup();
    qx::records::RegisterRecords();
    qx::reports::RegisterReports();
    return qx::shell::RunApplication(argc, argv);
}
