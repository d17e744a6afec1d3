/*
 * Registers the quotation screens with the shell. The quote and quote-search tabs are registered
 * as modules. The surcharge-rate, quote-filter and enclosure dialogs are registered as commands,
 * each run through RunDialog. The enclosure picker is set as the hook that the surcharge sheet
 * calls.
 */
#include "Register.h"
#include "FilterQuoteFrm.h"
#include "KetiFrm.h"
#include "QuoteFrm.h"
#include "SeachQuoteFrm.h"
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
    RegisterModule(QStringLiteral("TsSeachQuote"), [](QWidget *page) -> QWidget * { return new TfrmSeachQuote(page); });
    RegisterCommand(QStringLiteral("TfrmFilterQuote"), [](QWidget *parent, const QStringList &) {
        // qobject_cast gives null when the calling window is not a quote window.
        TfrmFilterQuote w(qobject_cast<TfrmQuote *>(parent), parent);
        ui::RunDialog(&w);
    });
    RegisterCommand(QStringLiteral("TfrmKeTi"), [](QWidget *parent, const QStringList &) {
        TfrmKeTi w(parent);
        ui::RunDialog(&w);
    });
    // Row (4) of the surcharge sheet picks from the enclosure catalogue.
    PickEnclosureHook() = [](QWidget *parent, QString *keTi, double *price) { return TfrmKeTi::PickEnclosure(parent, keTi, price); };
}

} // namespace qx::quotations
