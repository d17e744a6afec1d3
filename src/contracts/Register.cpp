#include "Register.h"
#include "PactFrm.h"

#include "shell/ModuleRegistry.h"
#include "widgets/DialogHooks.h"

namespace qx::contracts {

void RegisterContracts()
{
    shell::RegisterModule(QStringLiteral("TsPact"), [](QWidget *page) -> QWidget * { return new TfrmPact(page); });
    shell::RegisterCommand(QStringLiteral("TfrmPactWarning"), [](QWidget *parent, const QStringList &) {
        TfrmPactWarning w(parent);
        ui::RunDialog(&w);
    });
}

} // namespace qx::contracts
