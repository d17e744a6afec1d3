#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace qx {

// The report datasets each window offers, by print menu, as statements on
// the working database. Batch printing reads them; windows offer their
// rows under the same names (WindowDatasetName).
struct DatasetDefinition {
    QString name;
    QString sql;          // select …; a "?" per master field
    QString master;       // dataset whose current row drives this one
    QStringList masterFields;
    QString numberColumn; // header sets: column a document is selected by
};

QList<DatasetDefinition> DatasetDefinitions(int PrintID);
// Lines of a quote or contract with the goods columns shown beside them
// (item lines also the category): items take the document's number,
// components their item line's key, then the number.
QString DocumentLinesSql(bool items);
// Every dataset name some window offers (for the designer's field list).
QStringList AllDatasetNames();
// Name of the dataset a window with print menu PrintID offers its list
// under (the menu's first dataset); empty when the menu has none.
QString WindowDatasetName(int PrintID);

} // namespace qx
