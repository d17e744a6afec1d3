/*
 * Offers a window's DataSet to report templates through the ReportDataset interface, forwarding
 * each read to the data set held in a QPointer. Reads answer empty or -1 once that data set has
 * been destroyed, and the row-based reads do the same while it is closed. The object registers
 * with the global report sources when built and unregisters when destroyed, so it is offered for
 * exactly its lifetime.
 */
#include "PublishedDataset.h"
#include "DataGrid.h"
#include "core/DataSet.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace qx::ui {

PublishedDataset::PublishedDataset(const QString &name, DataSet *data) : m_name(name), m_data(data)
{
    ReportSources::global().add(this, data);
}

PublishedDataset::~PublishedDataset() { ReportSources::global().remove(this); }

QStringList PublishedDataset::fieldNames() const { return m_data ? m_data->fieldNames() : QStringList(); }

int PublishedDataset::rowCount() const
{
    if (!m_data || !m_data->isOpen())
        return 0;
    // A report prints every row, not only those read so far.
    m_data->fetchAll();
    return m_data->rowCount();
}

QVariant PublishedDataset::value(int row, int field) const { return m_data ? m_data->value(row, field) : QVariant(); }

int PublishedDataset::currentRow() const { return m_data && m_data->isOpen() ? m_data->currentRow() : -1; }

void PublishedDataset::setCurrentRow(int row)
{
    // Moves the data set only when the row differs, so a report that sets the row it is already on
    // makes no call.
    if (m_data && m_data->isOpen() && row != m_data->currentRow())
        m_data->setCurrentRow(row);
}

QList<int> PublishedDataset::selectedRows() const
{
    QList<int> rows;
    // The grids are looked for among the children of the data set's parent, so a data set without
    // a parent never yields a multi-row selection.
    if (m_data && m_data->isOpen() && m_data->parent()) {
        for (const DataGrid *g : m_data->parent()->findChildren<DataGrid *>()) {
            if (g->dataSet() != m_data || !g->selectionModel())
                continue;
            // Selected indexes are cells, so a row with several selected cells is kept once: cells
            // in rows 5, 2 and 5 give {5, 2}.
            for (const QModelIndex &i : g->selectionModel()->selectedIndexes())
                if (!rows.contains(i.row()))
                    rows << i.row();
        }
    }
    // With fewer than two distinct rows the base class answers, and several rows are sorted: {5,
    // 2} becomes {2, 5}.
    if (rows.size() < 2)
        return ReportDataset::selectedRows();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace qx::ui
