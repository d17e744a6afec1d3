/*
 * Builds the contract locate dialog by passing PactKind and the owning contract window to
 * TfrmFilterQuote.
 */
#include "FilterPactFrm.h"
#include "PactFrm.h"

namespace qx::contracts {

TfrmFilterPact::TfrmFilterPact(TfrmPact *pact, QWidget *parent) : quotations::TfrmFilterQuote(quotations::PactKind(), pact, parent) {}

} // namespace qx::contracts
