#include "Register.h"
#include "QuoteFrm.h"

#include "shell/ModuleRegistry.h"

namespace qx::quotations {

void RegisterQuotations()
{
    using namespace qx::shell;
    RegisterModule(QStringLiteral("TsQuote"), [](QWidget *page) -> QWidget * { return new TfrmQuote(page); });
}

} // namespace qx::quotations
