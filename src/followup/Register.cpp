/*
 * Registers six follow-up window classes with the shell's module registry, each keyed by its
 * TabNames entry's tab name and built by a factory on the given page.
 */
#include "Register.h"
#include "FollowupFrm.h"

#include "shell/ModuleRegistry.h"

namespace qx::followup {

namespace {
template <class T>
void module(const TabNames &t)
{
    shell::RegisterModule(QLatin1String(t.tab), [](QWidget *page) -> QWidget * { return new T(page); });
}
} // namespace

void RegisterFollowup()
{
    module<TfrmSend>(kSendTab);
    module<TfrmPayAndRec>(kPayTab);
    module<TfrmCheck>(kCheckTab);
    module<TfrmSignInvoice>(kInvoiceTab);
    module<TfrmWriteOffsBill>(kWriteOffTab);
    module<TfrmContactLetter>(kLetterTab);
}

} // namespace qx::followup
