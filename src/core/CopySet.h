#pragma once
#include "Database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace qx::accountset {

// Rows and content digest of one table, from values as the program reads
// them (dates, numbers, yes/no and pictures the same whichever back end
// stored them), independent of row order.
struct TableSum {
    QString table;
    qint64 rows = 0;
    QByteArray digest;
    bool operator==(const TableSum &o) const { return table == o.table && rows == o.rows && digest == o.digest; }
};

// Every table of the program's layout, in the registry's order.
QList<TableSum> tableSums(QSqlDatabase db);

struct CopyProgress {
    QString table;
    int tableIndex = 0;
    int tableCount = 0;
    qint64 rowsDone = 0; // of this table
};
// Returns false to stop the copy (nothing is then left in the target).
using CopyProgressFn = std::function<bool(const CopyProgress &)>;

struct CopyReport {
    QList<TableSum> tables; // equal on both sides
    qint64 rows = 0;
    bool cancelled = false;
};

// Copies every table, row, key position and picture of the account set at
// `from` into `to` (either back end), in one transaction on the target, and
// checks row counts and content digests of every table before committing.
// The target must be an empty database, a missing SQLite file (made here),
// or an account set holding no more than its delivered rows; anything else
// is refused untouched. On any failure the target keeps nothing copied.
// Throws qx::Error.
CopyReport copySet(const ConnectionParams &from, const ConnectionParams &to, const CopyProgressFn &progress = {});

} // namespace qx::accountset
