#include "PactFrm.h"

namespace qx::contracts {

TfrmPact::TfrmPact(QWidget *parent) : TfrmQuote(quotations::PactKind(), parent) {}

} // namespace qx::contracts
