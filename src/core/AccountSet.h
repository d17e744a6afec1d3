#pragma once
#include "Database.h"

#include <QStringList>

namespace qx::accountset {

// Creates a working database holding every table and the delivered rows.
// SQLite: the file must not exist yet. PostgreSQL: the database is created
// when missing and must hold no tables. Nothing is left behind on failure.
void create(const ConnectionParams &params);

// Opens the connection under `name`, checks the schema version, upgrades an
// older database and refuses (qx::Error, untouched) a newer or foreign one.
QSqlDatabase open(const ConnectionParams &params, const QString &name = QLatin1String(Db::kWorking));

// Opens the connection as a test and closes it again; the error text when
// it fails, empty on success.
QString test(const ConnectionParams &params);

struct CheckReport {
    int version = 0;
    QStringList problems; // empty when all is well
};
// Schema version, missing tables and columns, and the back end's own
// integrity check.
CheckReport check(const ConnectionParams &params);

// A consistent copy while others keep working (SQLite online backup;
// pg_dump for PostgreSQL).
void backup(const ConnectionParams &params, const QString &destFile);
// Replaces the working database by a backup made with backup().
void restore(const QString &sourceFile, const ConnectionParams &params);

} // namespace qx::accountset
