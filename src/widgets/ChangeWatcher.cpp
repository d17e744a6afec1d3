/*
 * Polls the working connection's SysChange journal on a timer and turns new entries into signals.
 * Each tick, poll reads max(ChangeID) and compares it with m_last, the highest ID already handled.
 * It then reports the tables written by other sources in between. checkRestore tracks the newest
 * "restored" and "pending" entries of the restore journal table to detect a backup replacing the
 * set. When the server ends the session, checkRestoreAside reads the journal on a separate
 * PostgreSQL connection every fifth tick. m_restoreKnown, m_endedByServer and m_set decide which
 * of these paths a tick takes.
 */
#include "ChangeWatcher.h"

#include "core/AccountSet.h"
#include "core/Conflict.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/PgSetup.h"

#include <QSqlQuery>

namespace qx::ui {

ChangeWatcher *ChangeWatcher::instance()
{
    // Created on the first call, with no parent, and never deleted, so it lives until the program
    // exits.
    static ChangeWatcher *w = new ChangeWatcher;
    return w;
}

ChangeWatcher::ChangeWatcher()
{
    // The timer starts in the constructor, so polling begins once an event loop runs.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ChangeWatcher::poll);
    m_timer.start();
}

namespace {
// Returns the ChangeKey of the newest entry of this kind and sets *who to its operator. It returns
// an empty string, leaving *who as it was, when no entry exists.
QString newestRestoreEntry(QSqlDatabase db, const char *kind, QString *who)
{
    QSqlQuery q = Query(QStringLiteral("select ChangeKey, ChangeOName, ChangeSource from SysChange where ChangeTable = ? and ChangeKind = ? "
                                       "order by ChangeID desc") + dialect::limit(1),
                        {QLatin1String(accountset::kRestoreJournalTable), QLatin1String(kind)}, db);
    if (!NextRow(q))
        return {};
    *who = q.value(1).toString();
    // Our own restore needs no notice.
    return q.value(2).toString() == journal::source() ? QStringLiteral("own:") + q.value(0).toString() : q.value(0).toString();
}
} // namespace

void ChangeWatcher::checkRestore(QSqlDatabase db)
{
    QString whoRestored, whoPending;
    const QString restored = newestRestoreEntry(db, "restored", &whoRestored);
    const QString pending = newestRestoreEntry(db, "pending", &whoPending);
    // The first look after startup or a switch of set only records a baseline. Restores that
    // already happened are never announced.
    if (!m_restoreKnown) {
        m_restoreKnown = true;
        m_restoredSeen = restored;
        m_pendingSeen = pending;
        return;
    }
    // A new restore wins over a pending one and also adopts the current pending key, so the
    // pending notice that came before it is not sent afterwards.
    if (!restored.isEmpty() && restored != m_restoredSeen) {
        m_restoredSeen = restored;
        m_pendingSeen = pending;
        // Once a restore has been seen the session-ended state is dropped, so poll can try the
        // working connection again.
        m_endedByServer = false;
        if (!restored.startsWith(QLatin1String("own:")))
            emit setReplaced(whoRestored);
        return;
    }
    if (!pending.isEmpty() && pending != m_pendingSeen) {
        m_pendingSeen = pending;
        if (!pending.startsWith(QLatin1String("own:")))
            emit restorePending(whoPending);
    }
}

void ChangeWatcher::checkRestoreAside()
{
    // Once every few ticks: a server that is down costs a connect timeout.
    if (m_asideTicks++ % 5 != 0)
        return;
    const ConnectionParams p = Db::params();
    if (p.backend != Backend::Postgres)
        return;
    const QString name = QStringLiteral("quovixWatchAside");
    // Any Error from opening or reading is ignored. The separate connection is closed in every
    // case.
    try {
        QSqlDatabase db = Db::open(p, name);
        if (Db::hasTable(QStringLiteral("SysChange"), db))
            checkRestore(db);
    } catch (const Error &) {
    }
    Db::close(name);
}

void ChangeWatcher::poll()
{
    QSqlDatabase w = Db::working();
    // A server set whose session was ended (the driver then counts it as
    // closed): until it is opened again (a new login, a reconnect), only a
    // connection of its own can read the journal.
    const bool dropped = w.isValid() && Db::backend(w) == Backend::Postgres && m_restoreKnown && (m_endedByServer || !w.isOpen());
    if (dropped) {
        bool alive = false;
        if (w.isOpen()) {
            try {
                // An open connection still counts as dead unless a trivial query succeeds on it.
                alive = QueryValue(QStringLiteral("select 1"), {}, w).isValid();
            } catch (const Error &) {
            }
        }
        if (!alive) {
            m_endedByServer = true;
            checkRestoreAside();
            return;
        }
        m_endedByServer = false;
    }
    if (!w.isOpen()) {
        // Losing the connection resets every baseline, so the next open starts fresh without
        // reporting old entries.
        m_last = -1;
        m_restoreKnown = false;
        m_endedByServer = false;
        return;
    }
    try {
        QSqlDatabase db = Db::working();
        // The set is identified by connection name, host and database. Any change resets both
        // baselines.
        const QString set = db.connectionName() + QLatin1Char('/') + db.hostName() + QLatin1Char('/') + db.databaseName();
        if (set != m_set) {
            m_set = set;
            m_last = -1;
            m_restoreKnown = false;
        }
        if (!Db::hasTable(QStringLiteral("SysChange"), db))
            return;
        const qint64 newest = QueryValue(QStringLiteral("select max(ChangeID) from SysChange"), {}, db).toLongLong();
        if (!m_restoreKnown || newest != m_last) {
            const bool before = m_restoreKnown;
            const QString seen = m_restoredSeen;
            checkRestore(db);
            // When a restore replaced the set, its IDs are taken as the new baseline without
            // reporting them, because they belong to the other set's journal.
            if (before && m_restoredSeen != seen) {
                m_last = newest; // a new set: its numbers start elsewhere
                return;
            }
        }
        // The first successful read only records the baseline. Example: newest 120 sets m_last to
        // 120, and a later newest of 123 reads IDs 121 to 123. std::max keeps m_last from moving
        // backwards if the numbers drop.
        if (m_last < 0 || newest <= m_last) {
            m_last = std::max(m_last, newest);
            return;
        }
        // Entries with no source count as others' changes. The restore journal's own entries are
        // left to checkRestore.
        QSqlQuery q = Query(QStringLiteral("select ChangeTable, ChangeOName from SysChange where ChangeID > ? and ChangeID <= ? "
                                           "and (ChangeSource is null or ChangeSource <> ?) and ChangeTable <> ? order by ChangeID"),
                            {m_last, newest, journal::source(), QLatin1String(accountset::kRestoreJournalTable)}, db);
        QSet<QString> tables;
        QString who;
        while (NextRow(q)) {
            // Names are lower-cased into a set, so repeated writes to one table are reported once.
            // Rows come in ID order, so `who` ends as the operator of the newest entry.
            tables << q.value(0).toString().toLower();
            who = q.value(1).toString();
        }
        // m_last advances even when every row was our own, so those rows are not read again.
        m_last = newest;
        if (!tables.isEmpty())
            emit changed(tables, who);
    } catch (const Error &e) {
        // Ended by the server (a restore ends the others' sessions): the
        // replaced set is looked for on a connection of its own. Other
        // errors (a busy set) are tried again at the next tick.
        const auto *db = dynamic_cast<const DbError *>(&e);
        // Either the driver's native code or pgsetup::connectionLost marks the session as ended.
        // Any other error changes no state, so the next tick tries again.
        if ((db && db->nativeCode() == QLatin1String("57P01")) || pgsetup::connectionLost(Db::working())) {
            m_endedByServer = true;
            m_asideTicks = 0;
        }
    }
}

} // namespace qx::ui
