#include "Register.h"
#include "QuoteFrm.h"
#include "Surcharge.h"

#include "widgets/DialogHooks.h"

#include "shell/ModuleRegistry.h"

namespace qx::quotations {

void RegisterQuotations()
{
    using namespace qx::shell;
    RegisterModule(QStringLiteral("TsQuote"), [](QWidget *page) -> QWidget * { return new TfrmQuote(page); });
    RegisterCommand(QStringLiteral("TfrmFjCalc"), [](QWidget *parent, const QStringList &) {
        TfrmFjCalc rates(parent);
        ui::RunDialog(&rates);
    });
}

} // namespace qx::quotations
