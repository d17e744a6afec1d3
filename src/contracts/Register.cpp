/*
 * Registers the contract window and the contract search as page factories named TsPact and
 * TsSeachPact, and the locate and warning dialogs as commands that build each dialog on the stack
 * and run it with ui::RunDialog.
 */
#include "Register.h"
#include "FilterPactFrm.h"
#include "PactFrm.h"
#include "SeachPactFrm.h"

#include "shell/ModuleRegistry.h"
#include "widgets/DialogHooks.h"

namespace qx::contracts {

void RegisterContracts()
{
    shell::RegisterModule(QStringLiteral("TsPact"), [](QWidget *page) -> QWidget * { return new TfrmPact(page); });
    shell::RegisterModule(QStringLiteral("TsSeachPact"), [](QWidget *page) -> QWidget * { return new TfrmSeachPact(page); });
    shell::RegisterCommand(QStringLiteral("TfrmFilterPact"), [](QWidget *parent, const QStringList &) {
        TfrmFilterPact w(qobject_cast<TfrmPact *>(parent), parent);
        ui::RunDialog(&w);
    });
    shell::RegisterCommand(QStringLiteral("TfrmPactWarning"), [](QWidget *parent, const QStringList &) {
        TfrmPactWarning w(parent);
        ui::RunDialog(&w);
    });
}

} // namespace qx::contracts
