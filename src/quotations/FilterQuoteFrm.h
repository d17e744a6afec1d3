#pragma once
#include "BillKind.h"
#include "widgets/GridLayout.h"

#include <QDialog>

class QComboBox;
class QLabel;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
class DateBox;
} // namespace qx::ui

namespace qx::quotations {

class TfrmQuote;

// 定位报价单 (定位合同 with the contract's kind): lists the documents
// matching the boxes (every maker's) and moves the window to the one chosen.
class TfrmFilterQuote : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFilterQuote(TfrmQuote *quote, QWidget *parent = nullptr);
    TfrmFilterQuote(const BillKind &kind, TfrmQuote *quote, QWidget *parent);

    DataSet *results() const { return m_data; }
    ui::DataGrid *grid() const { return m_grid; }
    QWidget *box(const QString &field) const { return m_boxes.value(field); }
    ui::DateBox *dateFrom() const { return m_from; }
    ui::DateBox *dateTo() const { return m_to; }

    void cmdFilter();
    void cmdOk();
    // The client-name look-up done while typing.
    void findClient(const QString &typed);

private:
    QString text(const QString &field) const;
    void updateCount();

    BillKind m_kind;
    TfrmQuote *m_quote;
    DataSet *m_data;
    ui::DataGrid *m_grid;
    ui::TDicGrid m_settings;
    ui::DateBox *m_from, *m_to;
    QComboBox *m_client;
    QLabel *m_count;
    QHash<QString, QWidget *> m_boxes;
};

} // namespace qx::quotations
