/*
 * Gives ReportDataset its default helpers, built only on the virtual accessors, and keeps the
 * process-wide registry of offered datasets. Entries stay in offer order. find searches the newest
 * first, taking the run owner's own datasets before any other.
 */
#include "ReportSource.h"

namespace qx {

int ReportDataset::fieldIndex(const QString &field) const
{
    const QStringList f = fieldNames();
    for (int i = 0; i < f.size(); ++i)
        if (f.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportDataset::currentValue(const QString &field) const
{
    const int r = currentRow();
    const int f = fieldIndex(field);
    // The row bound guards against a current row left past the end after the rows shrank.
    return r >= 0 && f >= 0 && r < rowCount() ? value(r, f) : QVariant();
}

QList<int> ReportDataset::selectedRows() const
{
    const int r = currentRow();
    return r >= 0 && r < rowCount() ? QList<int>{r} : QList<int>();
}

ReportSources &ReportSources::global()
{
    static ReportSources r;
    return r;
}

void ReportSources::add(ReportDataset *dataset, QObject *owner)
{
    // Offering the same pointer again drops its old entry, so it moves to the end and counts as
    // offered last.
    remove(dataset);
    m_sets.append({dataset, owner, owner != nullptr});
}

void ReportSources::remove(ReportDataset *dataset)
{
    // Only forgets the pointer and never deletes the dataset.
    m_sets.removeIf([dataset](const Entry &e) { return e.dataset == dataset; });
}

ReportDataset *ReportSources::find(const QString &name) const
{
    // Walks up the parent chain. A null owner, whether none was given or it has been destroyed,
    // never matches, so such entries are found only by the second pass.
    const auto within = [](const QObject *o, const QObject *window) {
        for (; o; o = o->parent())
            if (o == window)
                return true;
        return false;
    };
    if (const QObject *run = m_runOwner.data())
        for (auto it = m_sets.crbegin(); it != m_sets.crend(); ++it)
            if (it->dataset->name() == name && within(it->owner.data(), run))
                return it->dataset;
    for (auto it = m_sets.crbegin(); it != m_sets.crend(); ++it)
        if (it->dataset->name() == name)
            return it->dataset;
    return nullptr;
}

QStringList ReportSources::names() const
{
    QStringList n;
    for (const Entry &e : m_sets)
        if (!n.contains(e.dataset->name()))
            n << e.dataset->name();
    return n;
}

} // namespace qx
