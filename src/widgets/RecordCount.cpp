/*
 * Keeps a label showing the record count of one DataSet, reconnecting to that set's row-changing
 * signals whenever the set is replaced and rebuilding the text on each signal.
 */
#include "RecordCount.h"

#include "core/DataSet.h"

namespace qx::ui {

QString RecordCountText(int n) { return QStringLiteral("记录总数：%1 条").arg(n); }

RecordCountLabel::RecordCountLabel(QWidget *parent) : RecordCountLabel(nullptr, parent) {}

RecordCountLabel::RecordCountLabel(DataSet *data, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblRecNo"));
    setDataSet(data);
}

void RecordCountLabel::setDataSet(DataSet *data)
{
    // Drops every connection from the previous set, so its later signals no longer refresh this
    // label.
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
    m_data = data;
    if (data) {
        for (auto signal : {&DataSet::opened, &DataSet::closed, &DataSet::rowsReset, &DataSet::filterChanged})
            connect(data, signal, this, &RecordCountLabel::refresh);
        connect(data, &DataSet::rowInserted, this, &RecordCountLabel::refresh);
        connect(data, &DataSet::rowRemoved, this, &RecordCountLabel::refresh);
        connect(data, &DataSet::rowsFetched, this, &RecordCountLabel::refresh);
    }
    // Refreshes at once so the text matches the new set, or is cleared when it is null.
    refresh();
}

void RecordCountLabel::refresh()
{
    if (!m_data) {
        clear();
        return;
    }
    // A closed set counts 0; an open one with 12 rows reads "记录总数：12 条".
    setText(RecordCountText(m_data->isOpen() ? m_data->rowCount() : 0));
}

} // namespace qx::ui
