#include "Register.h"
#include "PactFrm.h"

#include "shell/ModuleRegistry.h"

namespace qx::contracts {

void RegisterContracts()
{
    shell::RegisterModule(QStringLiteral("TsPact"), [](QWidget *page) -> QWidget * { return new TfrmPact(page); });
}

} // namespace qx::contracts
