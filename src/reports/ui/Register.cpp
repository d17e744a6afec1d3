/*
 * Hooks the report module into the shell: a factory for the TsFr3Mng configuration tab, a command
 * that opens the report designer, and a print-menu provider that fills each window's print menu
 * from its print id.
 */
#include "Register.h"
#include "Fr3MngFrm.h"
#include "PrintMenuUi.h"

#include "shell/ModuleRegistry.h"
#include "widgets/RecordWindow.h"

namespace qx::reports {

void RegisterReports()
{
    using namespace qx::shell;
    RegisterModule(QStringLiteral("TsFr3Mng"), [](QWidget *page) -> QWidget * { return new TfrmFr3Mng(page); });
    RegisterCommand(QStringLiteral("TfrmRPDesigner"), [](QWidget *parent, const QStringList &) { OpenReportDesigner(parent); });
    ui::SetPrintMenuProvider([](QMenu *menu, int printId, QWidget *) { BuildPrintMenu(printId, menu); });
}

} // namespace qx::reports
