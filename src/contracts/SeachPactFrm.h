#pragma once
#include "quotations/SeachQuoteFrm.h"

namespace qx::contracts {

// 合同查询: the quote search with the contract's description.
class TfrmSeachPact : public quotations::TfrmSeachQuote {
    Q_OBJECT
public:
    explicit TfrmSeachPact(QWidget *parent = nullptr);
};

quotations::BillSearch PactSearch();

} // namespace qx::contracts
