/*
 * Registers the administration windows with the shell by name. The operator editor and the grid
 * style editor become modules built on a page widget, the grid picker is registered with an empty
 * setup, and the form style, password and log dialogs become commands.
 */
#include "Register.h"
#include "FormStyleFrm.h"
#include "GridStyleFrm.h"
#include "LogFrm.h"
#include "OperatorMngFrm.h"
#include "PassWordFrm.h"

#include "shell/ModuleRegistry.h"
#include "widgets/DialogHooks.h"

namespace qx::admin {

void RegisterAdmin()
{
    shell::RegisterModule(QStringLiteral("TsOperatorMng"), [](QWidget *page) -> QWidget * { return new TfrmOperatorMng(page); });
    shell::RegisterModule(QStringLiteral("TsGridStyle"), [](QWidget *page) -> QWidget * { return new TfrmGridStyle(page); });
    // The grid picker belongs to the editor's window: nothing to share.
    shell::RegisterPicker(QStringLiteral("TfrmChooseGridID"), [] {});
    shell::RegisterCommand(QStringLiteral("TfrmFormStyle"), [](QWidget *parent, const QStringList &) {
        // Each command builds its dialog on the stack, parented to the caller, and the dialog is
        // destroyed when the lambda returns after ui::RunDialog.
        TfrmFormStyle dialog(parent);
        ui::RunDialog(&dialog);
    });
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
