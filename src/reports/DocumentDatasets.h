#pragma once
#include "ReportDataset.h"
#include "core/ReportDefinitions.h"

#include <memory>
#include <vector>

namespace qx {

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
