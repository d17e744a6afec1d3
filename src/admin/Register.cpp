#include "Register.h"
#include "LogFrm.h"
#include "OperatorMngFrm.h"
#include "PassWordFrm.h"

#include "shell/ModuleRegistry.h"
#include "widgets/DialogHooks.h"

namespace qx::admin {

void RegisterAdmin()
{
    shell::RegisterModule(QStringLiteral("TsOperatorMng"), [](QWidget *page) -> QWidget * { return new TfrmOperatorMng(page); });
    shell::RegisterCommand(QStringLiteral("TfrmPassWord"), [](QWidget *parent, const QStringList &) {
        TfrmPassWord dialog(parent);
        ui::RunDialog(&dialog);
    });
    shell::RegisterCommand(QStringLiteral("TfrmLog"), [](QWidget *parent, const QStringList &) {
        TfrmLog dialog(parent);
        ui::RunDialog(&dialog);
    });
}

} // namespace qx::admin
