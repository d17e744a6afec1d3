#pragma once
#include "ReportDataset.h"

#include <memory>
#include <vector>

namespace qx {

// The report datasets each window offers, by print menu, as statements on
// the working database: the command line fills them for a run, and they
// are the reference for what a window publishes under each name.
struct DatasetDefinition {
    QString name;
    QString sql;          // select …; a "?" per master field
    QString master;       // dataset whose current row drives this one
    QStringList masterFields;
    QString numberColumn; // header sets: column a document is selected by
};

QList<DatasetDefinition> DatasetDefinitions(int PrintID);
// Every dataset name some window offers (for the designer's field list).
QStringList AllDatasetNames();

// Opened datasets; with a document number the header sets hold only that
// document. Throws qx::Error when the number selects nothing.
class DocumentDatasets {
public:
    DocumentDatasets(int PrintID, const QString &number = QString());
    DocumentDatasets(const QList<DatasetDefinition> &defs, const QString &number = QString());
    ReportDataset *find(const QString &name) const;
    QList<ReportDataset *> all() const;

private:
    void open(const QList<DatasetDefinition> &defs, const QString &number);
    std::vector<std::unique_ptr<SqlDataset>> m_sets;
};

} // namespace qx
