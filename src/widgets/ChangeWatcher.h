#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QSet>
#include <QString>
#include <QTimer>

namespace qx::ui {

// Tells open windows of other operators' saves. Every save writes the
// account set's change journal in its own transaction; this looks at the
// journal's newest entry once a second (one indexed read) and, when other
// programs wrote, says which tables changed and who changed them last.
class ChangeWatcher : public QObject {
    Q_OBJECT
public:
    static ChangeWatcher *instance();
    void setInterval(int ms) { m_timer.setInterval(ms); }
    // Looks now instead of at the next tick (tests, and after a reconnect).
    void poll();

signals:
    // Table names in lower case; `who` is the operator of the last change.
    void changed(const QSet<QString> &tables, const QString &who);
    // Another copy is about to replace the set by a backup (server sets).
    void restorePending(const QString &who);
    // The set was replaced by a backup: what windows show is gone.
    void setReplaced(const QString &who);

private:
    ChangeWatcher();
    // Looks for restore entries newer than those seen; `db` may be a
    // connection of its own when the working one was ended by the restore.
    void checkRestore(QSqlDatabase db);
    void checkRestoreAside();
    QString m_restoredSeen, m_pendingSeen;
    bool m_restoreKnown = false;
    bool m_endedByServer = false;
    int m_asideTicks = 0;
    QTimer m_timer;
    qint64 m_last = -1;
    QString m_set; // the account set the last entry belongs to
};

} // namespace qx::ui
