#include "Register.h"
#include "FilterQuoteFrm.h"
#include "KetiFrm.h"
#include "QuoteFrm.h"
#include "SeachQuoteFrm.h"

#include "shell/ModuleRegistry.h"

namespace qx::quotations {

void RegisterQuotations()
{
    using namespace qx::shell;
    RegisterModule(QStringLiteral("TsQuote"), [](QWidget *page) -> QWidget * { return new TfrmQuote(page); });
    RegisterModule(QStringLiteral("TsSeachQuote"), [](QWidget *page) -> QWidget * { return new TfrmSeachQuote(page); });
    RegisterCommand(QStringLiteral("TfrmFilterQuote"), [](QWidget *parent, const QStringList &) {
        TfrmFilterQuote w(qobject_cast<TfrmQuote *>(parent), parent);
        w.exec();
    });
    RegisterCommand(QStringLiteral("TfrmKeTi"), [](QWidget *parent, const QStringList &) {
        TfrmKeTi w(parent);
        w.exec();
    });
}

} // namespace qx::quotations
