#pragma once
#include "quotations/FilterQuoteFrm.h"

namespace qx::contracts {

class TfrmPact;

// 定位合同: the quote's locate dialog with the contract's kind.
class TfrmFilterPact : public quotations::TfrmFilterQuote {
    Q_OBJECT
public:
    explicit TfrmFilterPact(TfrmPact *pact, QWidget *parent = nullptr);
};

} // namespace qx::contracts
