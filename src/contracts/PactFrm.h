#pragma once
#include "quotations/QuoteFrm.h"

#include <QDialog>

namespace qx::ui {
class DataGrid;
}

namespace qx::contracts {

struct SubRecord;

// 合同管理: a contract is edited by the quote's window with the contract's
// description (captions, codes, numbering rule 3, layouts 17 and 18), plus
// its payment records and warnings on tabs of their own.
class TfrmPact : public quotations::TfrmQuote {
    Q_OBJECT
public:
    explicit TfrmPact(QWidget *parent = nullptr);
    ~TfrmPact() override;
    DataSet *payments() const; // 收付记录
    DataSet *warnings() const; // 预警
    void cmdAuditPayment();

private:
    void addSubRecord(const SubRecord &record, int tabIndex);
};

// 合同预警: the warnings due — unfinished, their period begun — most urgent first.
class TfrmPactWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPactWarning(QWidget *parent = nullptr);
    DataSet *due() const { return m_due; }
    DataSet *found() const { return m_found; }

private:
    DataSet *m_due = nullptr;
    DataSet *m_found = nullptr;
    ui::DataGrid *m_grid = nullptr;
};

} // namespace qx::contracts
