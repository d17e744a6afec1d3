#include "ChangeWatcher.h"

#include "core/Conflict.h"
#include "core/Database.h"
#include "core/Error.h"

#include <QSqlQuery>

namespace qx::ui {

ChangeWatcher *ChangeWatcher::instance()
{
    static ChangeWatcher *w = new ChangeWatcher;
    return w;
}

ChangeWatcher::ChangeWatcher()
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ChangeWatcher::poll);
    m_timer.start();
}

void ChangeWatcher::poll()
{
    if (!Db::isOpen()) {
        m_last = -1;
        return;
    }
    try {
        QSqlDatabase db = Db::working();
        const QString set = db.connectionName() + QLatin1Char('/') + db.hostName() + QLatin1Char('/') + db.databaseName();
        if (set != m_set) {
            m_set = set;
            m_last = -1;
        }
        if (!Db::hasTable(QStringLiteral("SysChange"), db))
            return;
        const qint64 newest = QueryValue(QStringLiteral("select max(ChangeID) from SysChange"), {}, db).toLongLong();
        if (m_last < 0 || newest <= m_last) {
            m_last = std::max(m_last, newest);
            return;
        }
        QSqlQuery q = Query(QStringLiteral("select ChangeTable, ChangeOName from SysChange where ChangeID > ? and ChangeID <= ? "
                                           "and (ChangeSource is null or ChangeSource <> ?) order by ChangeID"),
                            {m_last, newest, journal::source()}, db);
        QSet<QString> tables;
        QString who;
        while (NextRow(q)) {
            tables << q.value(0).toString().toLower();
            who = q.value(1).toString();
        }
        m_last = newest;
        if (!tables.isEmpty())
            emit changed(tables, who);
    } catch (const Error &) {
        // A lost or busy connection: the next tick tries again.
    }
}

} // namespace qx::ui
