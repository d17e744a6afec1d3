#pragma once
#include "Database.h"

#include <QStringList>

namespace qx::accountset {

// Creates a working database holding every table and the delivered rows.
// SQLite: the file must not exist yet. PostgreSQL: an existing database
// must hold no tables (set up without touching `postgres`); a missing one
// is created when the role may. Nothing is left behind on failure.
void create(const ConnectionParams &params);

// Opens the connection under `name`, checks the schema version, upgrades an
// older database and refuses (qx::Error, untouched) a newer or foreign one.
QSqlDatabase open(const ConnectionParams &params, const QString &name = QLatin1String(Db::kWorking));

// Opens the connection as a test and closes it again; the error text when
// it fails, empty on success.
QString test(const ConnectionParams &params);

// What keeps an open database of `version` from being a whole set of
// this program; empty when it is one.
QStringList layoutProblems(QSqlDatabase db, int version);

struct CheckReport {
    int version = 0;
    QStringList problems; // empty when all is well
};
// Schema version, missing tables and columns, and the back end's own
// integrity check.
CheckReport check(const ConnectionParams &params);

// A consistent copy while others keep working (SQLite online backup in one
// step, so steady writers cannot keep it from finishing; pg_dump for
// PostgreSQL). Written as "FILE.PID.part" and renamed when complete; the
// part file goes on any failure, and parts left by a killed run are removed
// at the next backup into the same folder. Created readable only by us.
void backup(const ConnectionParams &params, const QString &destFile);

// Replaces the working database by a backup made with backup(). The backup
// must pass the integrity check first; the replaced set is kept beside the
// working file until the restored one opens, and put back when it does not.
// Another process holding the write lock is waited for at most lockWaitMs.
void restore(const QString &sourceFile, const ConnectionParams &params, int lockWaitMs = 30000);

// A PostgreSQL set others are connected to: refused (the list named),
// their sessions ended, or waited for until they are gone.
enum class OthersConnected { Refuse, End, Wait };
struct SharedRestore {
    OthersConnected others = OthersConnected::Refuse;
    int waitMs = 30000;
};
// restore() for a set on a server that others may use: before the set is
// replaced a "restore pending" entry goes into its change journal, and the
// restored set carries a "set replaced" entry, so running copies learn of it.
void restore(const QString &sourceFile, const ConnectionParams &params, const SharedRestore &how);

// The journal's table name for those entries; kinds "pending" and "restored".
inline constexpr const char *kRestoreJournalTable = "SysRestore";

// For a signal handler: removes the part file being written (async-signal-safe).
void removePendingFile();
// Removes part files left by killed backups in a folder.
void sweepTemporaryFiles(const QString &dir);

} // namespace qx::accountset
