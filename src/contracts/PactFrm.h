#pragma once
#include "quotations/QuoteFrm.h"

namespace qx::contracts {

// 合同管理: a contract is edited by the quote's window with the contract's
// description (captions, codes, numbering rule 3, layouts 17 and 18).
class TfrmPact : public quotations::TfrmQuote {
    Q_OBJECT
public:
    explicit TfrmPact(QWidget *parent = nullptr);
};

} // namespace qx::contracts
