#pragma once
#include "core/ReportSource.h"

#include <QPointer>

namespace qx {
class DataSet;
}

namespace qx::ui {

// A window's data set offered to report templates under a fixed name, as a
// live view: reports read the rows the window shows and move its current
// row, so linked lines follow. Offered while the object lives, as a
// dataset of the data set's window.
class PublishedDataset : public ReportDataset {
public:
    PublishedDataset(const QString &name, DataSet *data);
    ~PublishedDataset() override;

    QString name() const override { return m_name; }
    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    // The rows selected in the grid showing the data set; the current row
    // when the grid has no selection of several rows.
    QList<int> selectedRows() const override;

private:
    QString m_name;
    QPointer<DataSet> m_data;
};

} // namespace qx::ui
