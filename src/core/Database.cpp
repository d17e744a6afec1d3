/*
 * Opens and runs SQL against either PostgreSQL or SQLite through named Qt connections, and turns
 * their failures into operator messages. `ConnectionParams` and the `dialect` helpers build
 * connection settings and backend-specific SQL text. `Db::open` registers a connection, applies
 * session settings and records its state in file-wide hashes keyed by connection name: statement
 * limit, lost flag, parameters, schema cache, reader pool and transaction depth. `Query`,
 * `ExecSql`, `ExecLimited` and `Transaction` all run statements through `guarded`, which arms a
 * watchdog thread, and they reopen a lost PostgreSQL connection through `HealConnection`.
 * `Db::open` must come before any statement on a name, and `Db::close` drops every piece of that
 * state again.
 */
#include "Database.h"
#include "Connection.h"
#include "Schema.h"
#include "Error.h"
#include "Session.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QSysInfo>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <libpq-fe.h>
#include <cerrno>
#include <sys/socket.h>

namespace qx {

// ---------------------------------------------------------------- params

void ConnectionParams::setServer(const QString &hostPort)
{
    // Splits at the last colon, so "srv:6543" gives host "srv" and port 6543. "srv:abc", ":6543"
    // (colon at index 0) or a port outside 1–65535 keep the whole text as host with the default
    // port 5432.
    const QString t = hostPort.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int p = colon > 0 ? t.mid(colon + 1).toInt(&ok) : 0;
    if (colon > 0 && ok && p > 0 && p < 65536) {
        host = t.left(colon);
        port = p;
    } else {
        host = t;
        port = 5432;
    }
}

QString ConnectionParams::server() const
{
    // The default port is left out, so feeding this back to setServer gives the same host and
    // port.
    return port == 5432 ? host : host + QLatin1Char(':') + QString::number(port);
}

QString ConnectionParams::describe() const
{
    if (backend == Backend::Postgres)
        return QStringLiteral("PostgreSQL \"%1\" (Data:%2)").arg(server(), database);
    return file;
}

// ---------------------------------------------------------------- dialect

namespace dialect {

QVariant bindValue(Backend backend, const QVariant &value)
{
    // PostgreSQL values and nulls pass unchanged. For SQLite, dates and times become fixed-format
    // text and bools become 1/0, so they compare equal to the text and integers stored there.
    if (backend != Backend::Sqlite || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

// For inlining a boolean into SQL text rather than binding it.
QString boolLiteral(Backend backend, bool value)
{
    if (backend == Backend::Postgres)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The leading space lets the result be appended straight after a where clause.
QString limit(int n) { return QStringLiteral(" limit ") + QString::number(n); }

QString like(Backend backend)
{
    return backend == Backend::Postgres ? QStringLiteral(" ilike ") : QStringLiteral(" like ");
}

// Yields the text after the last hyphen, or the whole value when there is none. In the SQLite
// form, for "AB-12-34" replace gives "AB1234" and rtrim strips trailing characters of that set,
// leaving "AB-12-" (length 6). substr from 7 then gives "34". With no hyphen, rtrim leaves "", so
// substr from 1 returns everything.
static QString serialText(Backend backend, const QString &c)
{
    if (backend == Backend::Postgres)
        return QStringLiteral("substring(%1 from '[^-]*$')").arg(c);
    return QStringLiteral("substr(%1,length(rtrim(%1,replace(%1,'-','')))+1)").arg(c);
}

// At most 18 digits, so the later cast to bigint cannot overflow. The SQLite glob matches any
// value holding a non-digit.
static QString serialIsInteger(Backend backend, const QString &s)
{
    if (backend == Backend::Postgres)
        return QStringLiteral("%1 ~ '^[0-9]{1,18}$'").arg(s);
    return QStringLiteral("(length(%1) between 1 and 18 and %1 not glob '*[^0-9]*')").arg(s);
}

// Numeric suffix of a serial column, or 0 when the suffix is not all digits or the value is null
// (a null test falls to the else branch). For example, "INV-0042" gives 42 and "INV-A1" gives 0.
QString serialOf(Backend backend, const QString &column)
{
    const QString c = identifier(column);
    const QString s = serialText(backend, c);
    return QStringLiteral("(case when %1 then cast(%2 as bigint) else 0 end)")
        .arg(serialIsInteger(backend, s), s);
}

// True only for non-null values whose suffix is not 1–18 digits, so nulls are never reported.
QString serialIsNotInteger(Backend backend, const QString &column)
{
    const QString c = identifier(column);
    return QStringLiteral("(%1 is not null and not %2)")
        .arg(c, serialIsInteger(backend, serialText(backend, c)));
}

// Accepts 1–63 characters: a letter or underscore, then letters, digits or underscores. The name
// is returned unquoted and unchanged, and this check is what stands between caller text and names
// spliced into SQL.
QString identifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw Error(QStringLiteral("“%1”不是有效的表名或字段名。").arg(name));
    return name;
}

} // namespace dialect

// ---------------------------------------------------------------- Db

namespace {

// Tables are listed once. Each table's column set stays empty until hasColumn first reads it, so
// an empty set means "not read yet".
struct SchemaCache {
    QHash<QString, QSet<QString>> columns; // lower table -> lower columns
    bool loaded = false;
};

// Keyed by connection name; removed by open, close and forgetSchemaCache so the next lookup
// reloads.
QHash<QString, SchemaCache> &caches()
{
    static QHash<QString, SchemaCache> c;
    return c;
}

// Parameters each connection was opened with, read back by Db::params and by HealConnection's
// failure message.
QHash<QString, ConnectionParams> &paramsByName()
{
    static QHash<QString, ConnectionParams> p;
    return p;
}

// Only the first call after a reset asks the database for its tables. Tables created later are
// unknown until the cache for that connection is forgotten.
SchemaCache &cacheFor(QSqlDatabase db)
{
    SchemaCache &c = caches()[db.connectionName()];
    if (!c.loaded) {
        c.columns.clear();
        const QStringList tables = db.tables(QSql::Tables);
        for (const QString &t : tables)
            c.columns.insert(t.toLower(), {});
        c.loaded = true;
    }
    return c;
}

} // namespace

namespace {

// Everyday statement limit in ms for the working connection and its readers.
int g_queryLimitMs = 30000;

// Connections with the everyday statement limit (the working one and its
// readers), by name: their limit in ms, 0 while maintenance lifted it.
QHash<QString, int> &limitedConnections()
{
    static QHash<QString, int> l;
    return l;
}

// Connections found lost, reopened at their next use.
QSet<QString> &lostConnections()
{
    static QSet<QString> l;
    return l;
}

// Null for an invalid connection, a driver without a handle, or any handle that is not libpq's,
// such as SQLite's.
PGconn *pgHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // Qt names the handle by the struct behind libpq's typedef.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant stores the PGconn pointer itself; this reads that pointer out.
    return *static_cast<PGconn *const *>(v.constData());
}

// Server-side limits and the name the activity view shows. A statement
// of its own: values are bound, set cannot take them.
void applySession(QSqlDatabase db, int limitMs)
{
    // A negative limit sets only the application name. Otherwise the statement and lock timeouts
    // both get the same value, and 0 lifts both on the server. The false argument makes the
    // settings last for the session, and failures of this statement are not checked.
    QSqlQuery q(db);
    if (limitMs < 0) {
        q.prepare(QStringLiteral("select set_config('application_name', ?, false)"));
        q.addBindValue(ApplicationName());
    } else {
        q.prepare(QStringLiteral("select set_config('statement_timeout', ?, false), set_config('lock_timeout', ?, false), "
                                 "set_config('application_name', ?, false)"));
        q.addBindValue(QString::number(limitMs));
        q.addBindValue(QString::number(limitMs));
        q.addBindValue(ApplicationName());
    }
    q.exec();
}

// A server that gives no answer at all (stopped, or its machine gone
// without closing the link) cannot enforce its own statement limit: the
// statement is given up from here, a little after the limit, by closing
// the link under it; the connection is reopened at the next action.
class Watchdog {
public:
    // One process-wide watchdog thread watches one statement at a time; a second arm replaces the
    // first socket and deadline.
    static Watchdog &instance()
    {
        static Watchdog w;
        return w;
    }
    // Clears the fired flag and wakes the loop so it starts waiting on the new deadline.
    void arm(int fd, int ms)
    {
        std::lock_guard lock(m_mutex);
        m_fd = fd;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        m_armed = true;
        m_fired = false;
        m_cv.notify_all();
    }
    // True when the statement was given up.
    bool disarm()
    {
        // Reports whether the socket was shut since the last arm, and stops the loop from firing
        // afterwards.
        std::lock_guard lock(m_mutex);
        m_armed = false;
        m_cv.notify_all();
        return m_fired;
    }
    ~Watchdog()
    {
        {
            // The quit flag is set under the lock so the loop cannot miss it between its check and
            // its wait.
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_cv.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // m_thread is declared last, so the mutex, condition variable and flags are already built when
    // loop starts.
    Watchdog()
        : m_thread([this] { loop(); })
    {
    }
    void loop()
    {
        // Every wakeup (arm, disarm, quit or spurious) goes back round the loop and re-checks the
        // flags under the lock.
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_armed) {
                m_cv.wait(lock);
                continue;
            }
            // Fires only if the deadline passed and no disarm or new arm came in meanwhile.
            if (m_cv.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed && !m_fired) {
                ::shutdown(m_fd, SHUT_RDWR);
                m_fired = true;
                m_armed = false;
            }
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false, m_fired = false, m_quit = false;
    std::thread m_thread;
};

// Extra time the server has to answer with its own timeout first.
constexpr int kGiveUpGraceMs = 2000;

// Runs `exec` under the watchdog when the connection has a limit; true
// when the watchdog gave the statement up.
template <typename F>
bool guarded(QSqlDatabase db, F &&exec)
{
    // A limit of 0 (not limited, or lifted for maintenance) and SQLite connections run unguarded.
    const int limit = limitedConnections().value(db.connectionName(), 0);
    PGconn *conn = limit > 0 ? pgHandle(db) : nullptr;
    const int fd = conn ? PQsocket(conn) : -1;
    if (fd < 0) {
        exec();
        return false;
    }
    Watchdog::instance().arm(fd, limit + kGiveUpGraceMs);
    exec();
    const bool fired = Watchdog::instance().disarm();
    // Marked lost so the next Query, ExecSql or outermost Transaction reopens it.
    if (fired)
        lostConnections().insert(db.connectionName());
    return fired;
}

QString givenUpMessage(int limitMs)
{
    // Rounds up to whole seconds: 30000 ms shows 30 and 30500 ms shows 31.
    return QStringLiteral("数据库服务器在 %1 秒内没有完成本次操作（服务器忙或没有响应），操作已取消，没有保存任何数据；窗口中的内容仍然保留。"
                          "请稍后再试。")
        .arg((limitMs + 999) / 1000);
}

} // namespace

int QueryLimitMs() { return g_queryLimitMs; }

void SetQueryLimitMs(int ms)
{
    // Zero or negative input restores 30000.
    g_queryLimitMs = ms > 0 ? ms : 30000;
    for (auto it = limitedConnections().begin(); it != limitedConnections().end(); ++it) {
        // Connections parked at 0 by SetLockTimeout keep no limit until that maintenance ends and
        // restores it.
        if (it.value() == 0)
            continue; // maintenance keeps its own until it ends
        it.value() = g_queryLimitMs;
        QSqlDatabase db = QSqlDatabase::database(it.key(), false);
        // Only open, reachable PostgreSQL connections get the new value now; the others keep the
        // new figure in the map.
        if (db.isOpen() && Db::backend(db) == Backend::Postgres && !ConnectionLost(db))
            applySession(db, g_queryLimitMs);
    }
}

QString ApplicationName()
{
    // Host name, plus the operator's name once one is set.
    QString name = QStringLiteral("Quovix ") + QSysInfo::machineHostName();
    if (!session().CurrentOperatorName.isEmpty())
        name += QLatin1Char(' ') + session().CurrentOperatorName;
    return name;
}

void RefreshApplicationName()
{
    // Only the working connection is renamed here; readers get the name when they are created or
    // reopened.
    QSqlDatabase db = Db::working();
    if (db.isOpen() && Db::backend(db) == Backend::Postgres && !ConnectionLost(db)) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select set_config('application_name', ?, false)"));
        q.addBindValue(ApplicationName());
        q.exec();
    }
}

namespace {
// The server ended the session while we were not asking anything (it was
// restarted or shut down): it said so ("FATAL") or closed the link. Looked
// at without taking anything from the link, and only between statements.
bool serverHungUp(PGconn *c)
{
    // A connection libpq already marks bad counts as lost without touching the socket.
    if (PQstatus(c) == CONNECTION_BAD)
        return true;
    // While a command is in progress, data on the socket is its answer, not a farewell, so nothing
    // is read.
    if (PQtransactionStatus(c) == PQTRANS_ACTIVE)
        return false;
    const int fd = PQsocket(c);
    if (fd < 0)
        return true;
    char buf[512];
    // MSG_PEEK leaves any bytes for libpq, and MSG_DONTWAIT makes an idle healthy link return
    // EAGAIN at once.
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
    // Zero bytes means the server closed the link in order.
    if (n == 0)
        return true;
    if (n < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    // Unasked-for data that starts with an error message tagged FATAL is the server ending the
    // session; any other waiting data is treated as alive.
    return buf[0] == 'E' && QByteArray::fromRawData(buf, n).contains("FATAL");
}
} // namespace

bool ConnectionLost(QSqlDatabase db)
{
    // A flag set by the watchdog or by a failed statement wins without probing.
    if (lostConnections().contains(db.connectionName()))
        return true;
    // SQLite connections have no libpq handle, so only the flag can mark them lost.
    PGconn *conn = pgHandle(db);
    return conn && serverHungUp(conn);
}

bool HealConnection(QSqlDatabase db)
{
    // Never reopens inside a transaction: a new session would silently lose the work done so far,
    // so the caller's statement fails instead.
    if (Db::backend(db) != Backend::Postgres || !ConnectionLost(db) || Transaction::isOpen(db))
        return false;
    const QString name = db.connectionName();
    // Reopened in place: every holder of this connection keeps working.
    db.close();
    // On failure the lost flag is kept, so the next action tries again, and a DbError with class
    // 08 state is thrown.
    if (!db.open()) {
        lostConnections().insert(name);
        const ConnectionParams p = paramsByName().value(name);
        throw DbError(QStringLiteral("无法连接数据库服务器 %1：%2\n本次操作没有完成，没有保存任何数据；窗口中的内容仍然保留。"
                                     "请确认服务器已启动、网络畅通后再试。")
                          .arg(p.describe(), SqlErrorText(db.lastError())),
                      QStringLiteral("08006"), false);
    }
    lostConnections().remove(name);
    // Limited connections get their stored limit back, which is 0 during maintenance; others get
    // only the application name.
    applySession(db, limitedConnections().contains(name) ? limitedConnections().value(name) : -1);
    return true;
}

QSqlDatabase Db::open(const ConnectionParams &p, const QString &name)
{
    // Any earlier connection under this name, with its readers and state, is dropped first.
    close(name);
    QSqlDatabase db;
    if (p.backend == Backend::Postgres) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(p.host);
        db.setPort(p.port);
        db.setDatabaseName(p.database);
        db.setUserName(p.user);
        db.setPassword(p.password);
        // Keep-alives: a server whose machine went away is noticed.
        db.setConnectOptions(QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=5;"
                                            "keepalives_count=3;tcp_user_timeout=20000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(p.file);
        // SQLite waits up to 10 s for a lock held by another process before reporting it as
        // locked.
        db.setConnectOptions(p.readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY")
                                        : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        const QString msg = SqlErrorText(db.lastError());
        // The handle is dropped before removeDatabase so Qt sees no connection still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw Error(QStringLiteral("无法打开数据库 %1：%2").arg(p.describe(), msg));
    }
    // Children need their parent on every connection (SQLite leaves the
    // check off unless each connection asks).
    if (p.backend == Backend::Sqlite)
        QSqlQuery(db).exec(QStringLiteral("pragma foreign_keys = on"));
    if (p.readOnly) {
        if (p.backend == Backend::Postgres)
            QSqlQuery(db).exec(QStringLiteral("set default_transaction_read_only = on"));
    } else if (p.backend == Backend::Sqlite) {
        QSqlQuery q(db);
        // Several operator processes on one machine: readers never block the writer.
        q.exec(QStringLiteral("pragma journal_mode=wal"));
        q.exec(QStringLiteral("pragma synchronous=normal"));
    } else {
        QSqlQuery q(db);
        q.exec(QStringLiteral("set client_min_messages to warning"));
    }
    // Only the working connection, when writable, gets the everyday limit; readers inherit it in
    // acquireReader.
    if (name == QLatin1String(kWorking) && !p.readOnly)
        limitedConnections().insert(name, g_queryLimitMs);
    else
        limitedConnections().remove(name);
    lostConnections().remove(name);
    if (p.backend == Backend::Postgres)
        applySession(db, limitedConnections().value(name, -1));
    // Stored after the open succeeds, for readers, messages and Db::params.
    paramsByName().insert(name, p);
    caches().remove(name);
    return db;
}

namespace {
// Idle and busy reader connection names for one parent connection. serial only grows, so each
// clone gets a fresh name.
struct ReaderPool {
    QStringList idle;
    QStringList busy;
    int serial = 0;
};
QHash<QString, ReaderPool> &readerPools()
{
    static QHash<QString, ReaderPool> p;
    return p;
}
} // namespace

// Callers must hand the reader back with releaseReader using its connection name, or it stays busy
// until Db::close.
QSqlDatabase Db::acquireReader(const QString &name)
{
    ReaderPool &pool = readerPools()[name];
    // The most recently released reader is tried first. Closed or lost ones are dropped and the
    // next one is tried.
    while (!pool.idle.isEmpty()) {
        const QString r = pool.idle.takeLast();
        QSqlDatabase db = QSqlDatabase::database(r, false);
        if (db.isOpen() && !ConnectionLost(db)) {
            pool.busy << r;
            return db;
        }
        QSqlDatabase::removeDatabase(r);
    }
    const QString r = QStringLiteral("%1_reader_%2").arg(name).arg(++pool.serial);
    // The clone copies the parent's driver and settings under a name like "working_reader_3".
    QSqlDatabase db = QSqlDatabase::cloneDatabase(name, r);
    if (!db.open()) {
        const QString msg = SqlErrorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(r);
        throw Error(QStringLiteral("无法打开数据库读取连接：%1").arg(msg));
    }
    if (Db::backend(db) == Backend::Postgres) {
        // A reader is limited only when its parent is; an unlimited reader still gets the
        // application name (-1).
        if (limitedConnections().contains(name))
            limitedConnections().insert(r, g_queryLimitMs);
        applySession(db, limitedConnections().value(r, -1));
    }
    pool.busy << r;
    return db;
}

void Db::releaseReader(const QString &readerName)
{
    // Searches every pool. A name that is not busy anywhere is ignored, so a double release does
    // nothing.
    for (auto it = readerPools().begin(); it != readerPools().end(); ++it) {
        if (it->busy.removeAll(readerName) > 0) {
            it->idle << readerName;
            return;
        }
    }
}

void Db::close(const QString &name)
{
    if (readerPools().contains(name)) {
        const ReaderPool pool = readerPools().take(name);
        // Readers are closed whether idle or busy; any still in use by a caller become invalid.
        for (const QString &r : pool.idle + pool.busy) {
            {
                // The inner scope destroys this copy before removeDatabase, so Qt sees no handle
                // in use.
                QSqlDatabase db = QSqlDatabase::database(r, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(r);
            limitedConnections().remove(r);
            lostConnections().remove(r);
        }
    }
    caches().remove(name);
    paramsByName().remove(name);
    limitedConnections().remove(name);
    lostConnections().remove(name);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase Db::working() { return QSqlDatabase::database(QLatin1String(kWorking), false); }

bool Db::isOpen() { return working().isOpen(); }

Backend Db::backend(const QSqlDatabase &db)
{
    // Any valid driver other than QPSQL counts as SQLite.
    if (!db.isValid())
        return Backend::None;
    return db.driverName() == QLatin1String("QPSQL") ? Backend::Postgres : Backend::Sqlite;
}

const ConnectionParams &Db::params()
{
    // A default-constructed value when no working connection has been opened.
    static const ConnectionParams none;
    auto it = paramsByName().constFind(QLatin1String(kWorking));
    return it == paramsByName().constEnd() ? none : *it;
}

bool Db::hasTable(const QString &table, QSqlDatabase db)
{
    // Case-insensitive, against the tables listed when the cache was loaded.
    return cacheFor(db).columns.contains(table.toLower());
}

bool Db::hasColumn(const QString &table, const QString &column, QSqlDatabase db)
{
    SchemaCache &c = cacheFor(db);
    auto it = c.columns.find(table.toLower());
    if (it == c.columns.end())
        return false;
    // The first lookup of a table reads its fields, trying the name as given and then lower case.
    // An empty record leaves the set empty, so it is read again next time.
    if (it->isEmpty()) {
        QSqlRecord rec = db.record(table);
        if (rec.isEmpty())
            rec = db.record(table.toLower());
        for (int i = 0; i < rec.count(); ++i)
            it->insert(rec.fieldName(i).toLower());
    }
    return it->contains(column.toLower());
}

QString Db::checkedTable(const QString &table, QSqlDatabase db)
{
    // Syntax first, then existence. The name is returned as given, ready to splice into SQL.
    dialect::identifier(table);
    if (!hasTable(table, db))
        throw Error(QStringLiteral("数据库中没有表“%1”。").arg(table));
    return table;
}

QString Db::checkedColumn(const QString &table, const QString &column, QSqlDatabase db)
{
    checkedTable(table, db);
    dialect::identifier(column);
    if (!hasColumn(table, column, db))
        throw Error(QStringLiteral("表“%1”中没有字段“%2”。").arg(table, column));
    return column;
}

// Needed after creating or altering tables, since the cache never notices them itself.
void Db::forgetSchemaCache(QSqlDatabase db) { caches().remove(db.connectionName()); }

// ---------------------------------------------------------------- statements

static bool run(QSqlQuery &q, const QString &sql, const QVariantList &params, Backend b)
{
    // Without parameters the text runs directly; with them it is prepared and bound in order after
    // dialect conversion.
    if (params.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : params)
        q.addBindValue(dialect::bindValue(b, v));
    return q.exec();
}

namespace {
// Statements that only read may run again on a reopened connection.
bool onlyReads(const QString &sql)
{
    // Only the first seven characters are looked at, after trimming and lower-casing.
    const QString head = sql.trimmed().left(7).toLower();
    return head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with"));
}
} // namespace

QSqlQuery Query(const QString &sql, const QVariantList &params, QSqlDatabase db)
{
    // A connection known or found lost is reopened before the statement, unless a transaction is
    // open.
    HealConnection(db);
    if (!db.isOpen())
        throw Error(QStringLiteral("数据库尚未连接。"));
    const Backend b = Db::backend(db);
    // Loops at most twice: attempt 0, then one retry that continues only after a successful
    // reopen.
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(db);
        // Rows can be read only forward, once, through NextRow.
        q.setForwardOnly(true);
        bool ok = false;
        const bool givenUp = guarded(db, [&] { ok = run(q, sql, params, b); });
        if (ok)
            return q;
        if (givenUp)
            throw DbError(givenUpMessage(limitedConnections().value(db.connectionName(), g_queryLimitMs)), QStringLiteral("57014"), false);
        const QString code = q.lastError().nativeErrorCode();
        // The server ended the session (57P01-57P03) or the link broke (08…).
        const bool ended = code.startsWith(QLatin1String("57P")) || code.startsWith(QLatin1String("08"));
        // Any failure on a connection that then proves lost is reported as a lost connection, not
        // as the statement's own error.
        if (b == Backend::Postgres && (ended || ConnectionLost(db))) {
            lostConnections().insert(db.connectionName());
            // A read outside a transaction is tried once more on a new
            // connection; anything else fails whole and says so.
            if (attempt == 0 && onlyReads(sql) && !Transaction::isOpen(db) && HealConnection(db))
                continue;
            throw DbError(QString::fromUtf16(kConnectionLostMessage), QStringLiteral("08006"), false);
        }
        // Always throws, so the loop never ends by falling through.
        ThrowStatementError(q.lastError());
    }
}

bool NextRow(QSqlQuery &q)
{
    // Separates the end of the rows from a fetch that failed midway; the latter throws instead of
    // looking like fewer rows.
    if (q.next())
        return true;
    const QSqlError e = q.lastError();
    if (e.isValid() && e.type() != QSqlError::NoError)
        throw Error(QStringLiteral("读取数据时出错，结果不完整：%1").arg(SqlErrorText(e)));
    return false;
}

QVariant QueryValue(const QString &sql, const QVariantList &params, QSqlDatabase db)
{
    QSqlQuery q = Query(sql, params, db);
    // Null when the result has no rows.
    return NextRow(q) ? q.value(0) : QVariant();
}

// For a query the caller prepared. A null sql runs that prepared statement, and an ordinary
// failure returns false with the error left in q. Nothing is reopened or retried.
bool ExecLimited(QSqlQuery &q, QSqlDatabase db, const QString &sql)
{
    bool ok = false;
    // Give-up and lost connections throw; only plain statement errors reach the false return.
    const bool givenUp = guarded(db, [&] { ok = sql.isNull() ? q.exec() : q.exec(sql); });
    if (ok)
        return true;
    if (givenUp)
        throw DbError(givenUpMessage(limitedConnections().value(db.connectionName(), g_queryLimitMs)), QStringLiteral("57014"), false);
    if (Db::backend(db) == Backend::Postgres && ConnectionLost(db)) {
        lostConnections().insert(db.connectionName());
        throw DbError(QString::fromUtf16(kConnectionLostMessage), QStringLiteral("08006"), false);
    }
    return false;
}

bool ExecSql(const QString &sql, const QVariantList &params, QSqlDatabase db)
{
    // A failed reopen is swallowed and reported as false, like every other failure here.
    try {
        HealConnection(db);
    } catch (const Error &) {
        return false;
    }
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    bool ok = false;
    // The give-up result is not looked at; a fired watchdog already marked the connection lost,
    // and ok stays false.
    guarded(db, [&] { ok = run(q, sql, params, Db::backend(db)); });
    if (!ok && Db::backend(db) == Backend::Postgres) {
        const QString code = q.lastError().nativeErrorCode();
        if (code.startsWith(QLatin1String("57P")) || code.startsWith(QLatin1String("08")) || ConnectionLost(db)) {
            lostConnections().insert(db.connectionName());
            // A lone write is not repeated: whether it arrived is not known.
        }
    }
    return ok;
}

bool RecordExists(const QString &table, const QString &field, const QVariant &value)
{
    const QString t = Db::checkedTable(table);
    const QString f = Db::checkedColumn(table, field);
    // Stops at the first match.
    QSqlQuery q = Query(QStringLiteral("select 1 from %1 where %2 = ?").arg(t, f) + dialect::limit(1), {value});
    return NextRow(q);
}

QString TextAfterLastDelimiter(const QString &delimiters, const QString &text)
{
    // Scans from the end for any one character of delimiters. With "/\\" and "a/b\\c" it returns
    // "c". Text ending in a delimiter gives "", and text with none is returned whole.
    for (int i = text.size() - 1; i >= 0; --i)
        if (delimiters.contains(text.at(i)))
            return text.mid(i + 1);
    return text;
}

qint64 InsertRow(const QString &table, const QVariantMap &values, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    QStringList cols, marks;
    QVariantList params;
    // QVariantMap iterates in key order, so columns and bound values stay paired.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << Db::checkedColumn(table, it.key(), db);
        marks << QStringLiteral("?");
        params << it.value();
    }
    QString sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(t, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // No values means every column takes its default.
    if (cols.isEmpty())
        sql = QStringLiteral("insert into %1 default values").arg(t);
    const Backend b = Db::backend(db);
    if (b == Backend::Postgres) {
        // The generated key, when the table has one: known from the schema;
        // the catalogue is asked only for a table the schema does not hold.
        QString keyCol;
        if (const TableDef *def = SchemaRegistry::working().table(table)) {
            keyCol = def->autoColumn();
        } else {
            // The table name is lower-cased because the catalogue holds unquoted names folded to
            // lower case.
            QSqlQuery k = Query(QStringLiteral("select column_name from information_schema.columns where table_name = ? and is_identity = 'YES'"),
                                {t.toLower()}, db);
            if (NextRow(k))
                keyCol = k.value(0).toString();
        }
        if (!keyCol.isEmpty()) {
            QSqlQuery q = Query(sql + QStringLiteral(" returning ") + keyCol, params, db);
            // Returns the generated key, or 0 when the table has no generated key column.
            return NextRow(q) ? q.value(0).toLongLong() : 0;
        }
        Query(sql, params, db);
        return 0;
    }
    QSqlQuery q = Query(sql, params, db);
    // For SQLite, the id of the inserted row as the driver reports it.
    return q.lastInsertId().toLongLong();
}

QDate toDate(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Text is read as its first ten characters in year-month-day form; anything else gives an
    // invalid date.
    const QString s = v.toString();
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString();
    // Tried in turn: fixed "yyyy-MM-dd HH:mm:ss" on the first 19 characters, then full ISO, then a
    // bare date at the start of its day. An invalid value means none matched.
    QDateTime t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            t = d.startOfDay();
    }
    return t;
}

// ---------------------------------------------------------------- transaction

bool SaysDiskFull(const QString &text, const QString &code)
{
    // SQLite SQLITE_FULL (13), PostgreSQL disk_full (53100), ENOSPC from a tool.
    return code == QLatin1String("13") || code == QLatin1String("53100")
        || text.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive);
}

namespace {
// SQLite calls a write it cannot make on a full disk (the -wal or -shm file)
// an I/O error: it is a full disk when a database's folder has no room.
bool ioErrorOnFullDisk(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    // Gives up at once unless the code's low byte or the text points to an I/O error.
    if (!(ok && (code & 0xff) == 10) && !e.databaseText().contains(QLatin1String("disk I/O error"), Qt::CaseInsensitive))
        return false;
    // Every SQLite connection's folder is checked, not only the one that failed; one with under 1
    // MiB free is enough.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driverName() != QLatin1String("QSQLITE"))
            continue;
        const QStorageInfo disk(QFileInfo(db.databaseName()).absolutePath());
        if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
            return true;
    }
    return false;
}
} // namespace

namespace {
// What a PostgreSQL SQLSTATE means for the operator; empty when the
// server's own words are all there is.
QString serverErrorMeaning(const QString &code)
{
    // Exact states come first, then the 08 and 53 classes; other codes return an empty string.
    static const QHash<QString, const char16_t *> exact{
        {QStringLiteral("23502"), u"必填的数据项没有填写"},
        {QStringLiteral("23503"), u"所属的上级记录已不存在（可能刚被其他操作员删除），本次没有保存任何内容"},
        {QStringLiteral("23505"), u"数据重复"},
        {QStringLiteral("23514"), u"数据不符合规定的范围"},
        {QStringLiteral("22001"), u"文字太长，超出了数据项的长度"},
        {QStringLiteral("22003"), u"数值超出范围"},
        {QStringLiteral("22007"), u"日期或时间的写法不对"},
        {QStringLiteral("22008"), u"日期或时间超出范围"},
        {QStringLiteral("22012"), u"除数为零"},
        {QStringLiteral("22P02"), u"数据的写法与数据项的类型不符"},
        {QStringLiteral("25006"), u"连接是只读的，不能修改数据"},
        {QStringLiteral("40001"), u"与其他操作员的修改冲突，请重试"},
        {QStringLiteral("40P01"), u"与其他操作员的修改互相等待（死锁），本次操作已撤销，请重试"},
        {QStringLiteral("42501"), u"数据库用户没有这项操作的权限，请服务器管理员授权"},
        {QStringLiteral("42P01"), u"数据表不存在"},
        {QStringLiteral("42703"), u"数据项不存在"},
        {QStringLiteral("53300"), u"服务器的连接数已满，请稍后再试"},
        {QStringLiteral("57014"), u"操作被取消或超过了时限"},
        {QStringLiteral("57P01"), u"连接已被服务器管理员结束，请重新登录"},
        {QStringLiteral("57P02"), u"服务器正在关闭"},
        {QStringLiteral("57P03"), u"服务器正在启动或关闭，请稍后再试"},
    };
    if (const auto it = exact.constFind(code); it != exact.constEnd())
        return QString::fromUtf16(*it);
    if (code.startsWith(QLatin1String("08")))
        return QStringLiteral("与数据库服务器的连接中断");
    if (code.startsWith(QLatin1String("53")))
        return QStringLiteral("服务器资源不足（内存或磁盘）");
    return {};
}
} // namespace

QString SqlErrorText(const QSqlError &e)
{
    // Disk-full is checked before anything else, so its fixed message replaces the database's own
    // text.
    if (SaysDiskFull(e.databaseText() + QLatin1Char(' ') + e.driverText(), e.nativeErrorCode()) || ioErrorOnFullDisk(e))
        return QString::fromUtf16(kDiskFullMessage);
    // The database's text is preferred; the combined Qt text is used when it is empty.
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    // SQLite's busy and locked codes (extended ones keep the base in the low byte).
    // PostgreSQL's codes are five characters, SQLite's at most four digits.
    const int code = e.nativeErrorCode().size() < 5 ? e.nativeErrorCode().toInt() : 0;
    if ((code & 0xff) == 5 || (code & 0xff) == 6 || t.contains(QLatin1String("database is locked"), Qt::CaseInsensitive))
        return QStringLiteral("数据库正被另一项修改占用（其他操作员正在保存，或后台管理中有未提交的修改），请稍后再试。（%1）").arg(t);
    // SQLite's foreign key codes (commit-time and immediate) and our triggers' text.
    if (code == 787 || t.contains(QLatin1String("FOREIGN KEY constraint failed"), Qt::CaseInsensitive))
        return QStringLiteral("所属的上级记录已不存在（可能刚被其他操作员删除），本次没有保存任何内容。（%1）").arg(t);
    // PostgreSQL's query_canceled: the statement limit ran out.
    if (e.nativeErrorCode() == QLatin1String("57014"))
        return givenUpMessage(g_queryLimitMs) + QStringLiteral("（%1）").arg(t);
    // PostgreSQL's lock_not_available: the lock timeout ran out.
    if (e.nativeErrorCode() == QLatin1String("55P03"))
        return QStringLiteral("数据正被其他操作员占用，等待超过时限，本次操作没有完成，请稍后再试。（%1）").arg(t);
    // Mapped meanings are tried only for five-character states, and the server's own text follows
    // in parentheses.
    if (const QString meaning = e.nativeErrorCode().size() == 5 ? serverErrorMeaning(e.nativeErrorCode()) : QString(); !meaning.isEmpty())
        return QStringLiteral("%1。（%2）").arg(meaning, t);
    return t;
}

QStringList OtherSessions(QSqlDatabase db, const QString &database)
{
    if (Db::backend(db) != Backend::Postgres)
        return {};
    // A null parameter makes coalesce pick the current database; the own session is left out, and
    // the oldest sessions come first.
    QSqlQuery q = Query(QStringLiteral("select usename, coalesce(application_name, ''), coalesce(host(client_addr), ''), state "
                                       "from pg_stat_activity where datname = coalesce(?, current_database()) "
                                       "and pid <> pg_backend_pid() order by backend_start"),
                        {database.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(database)}, db);
    QStringList out;
    while (NextRow(q)) {
        // Labelled by application name, or by user name when that is blank; an empty client
        // address is shown as this machine.
        QString who = q.value(1).toString().trimmed();
        if (who.isEmpty())
            who = q.value(0).toString();
        const QString where = q.value(2).toString().isEmpty() ? QStringLiteral("本机") : q.value(2).toString();
        out << QStringLiteral("%1（%2）").arg(who, where);
    }
    return out;
}

namespace {
int g_maintenanceLockWait = 30000;
}
int MaintenanceLockWaitMs() { return g_maintenanceLockWait; }
// Negative values become 0.
void SetMaintenanceLockWaitMs(int ms) { g_maintenanceLockWait = std::max(0, ms); }

void SetLockTimeout(QSqlDatabase db, int ms)
{
    if (Db::backend(db) != Backend::Postgres)
        return;
    const QString name = db.connectionName();
    const bool limited = limitedConnections().contains(name);
    // A positive ms starts maintenance. The map entry goes to 0 first, so the watchdog and
    // SetQueryLimitMs leave this connection alone. The lock wait then becomes ms, and statements
    // have no limit.
    if (ms > 0) {
        if (limited)
            limitedConnections().insert(name, 0);
        // The number is spliced in because set takes no bound values.
        Query(QStringLiteral("set lock_timeout = %1").arg(ms), {}, db);
        Query(QStringLiteral("set statement_timeout = 0"), {}, db);
        return;
    }
    // Zero or less ends maintenance: limited connections get the everyday limit back, and others
    // have both limits lifted.
    if (limited)
        limitedConnections().insert(name, g_queryLimitMs);
    const int back = limited ? g_queryLimitMs : 0;
    Query(QStringLiteral("set lock_timeout = %1").arg(back), {}, db);
    Query(QStringLiteral("set statement_timeout = %1").arg(back), {}, db);
}

void ThrowStatementError(const QSqlError &e)
{
    // Carries the native code and the unique-violation flag so callers can react to a duplicate.
    throw DbError(QStringLiteral("数据库操作失败：%1").arg(SqlErrorText(e)), e.nativeErrorCode(), isUniqueViolation(e));
}

bool isUniqueViolation(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    // PostgreSQL unique_violation; SQLite SQLITE_CONSTRAINT_UNIQUE and
    // SQLITE_CONSTRAINT_PRIMARYKEY (older drivers give only the base code).
    if (code == QLatin1String("23505") || code == QLatin1String("2067") || code == QLatin1String("1555"))
        return true;
    // The text check covers drivers that report no code.
    const QString t = e.databaseText();
    return t.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
        || t.contains(QLatin1String("duplicate key value"), Qt::CaseInsensitive);
}

namespace {
struct EndHooks {
    // Callbacks waiting for one transaction level to end.
    std::vector<std::function<void()>> committed, rolledBack;
};
struct TxState {
    // depth and levels grow and shrink together, once per open Transaction on the connection.
    int depth = 0;
    std::vector<EndHooks> levels; // one per open level, outermost first
};
QHash<QString, TxState> &transactionStates()
{
    static QHash<QString, TxState> d;
    return d;
}
void runAll(std::vector<std::function<void()>> &fns)
{
    // The list is moved out before running, so a hook that registers more hooks or ends another
    // level does not change the list being walked.
    auto copy = std::move(fns);
    fns.clear();
    for (auto &f : copy)
        if (f)
            f();
}
} // namespace

bool Transaction::isOpen(QSqlDatabase db) { return transactionStates().value(db.connectionName()).depth > 0; }

void Transaction::onEnd(QSqlDatabase db, std::function<void()> committed, std::function<void()> rolledBack)
{
    TxState &st = transactionStates()[db.connectionName()];
    // Outside a transaction, committed runs at once and rolledBack is dropped.
    if (st.depth == 0 || st.levels.empty()) {
        if (committed)
            committed();
        return;
    }
    // Hooks attach to the innermost level and move outward as savepoints are released.
    st.levels.back().committed.push_back(std::move(committed));
    st.levels.back().rolledBack.push_back(std::move(rolledBack));
}

Transaction::Transaction(QSqlDatabase db) : m_db(db)
{
    TxState &st = transactionStates()[m_db.connectionName()];
    // Only the outermost level may reopen a lost connection; inner levels must stay on the open
    // session.
    if (st.depth == 0)
        HealConnection(m_db);
    QString begin;
    if (st.depth > 0) {
        // Named by depth: the first nested level uses qx_sp1 and the next qx_sp2.
        m_savepoint = QStringLiteral("qx_sp%1").arg(st.depth);
        begin = QStringLiteral("savepoint ") + m_savepoint;
    } else {
        // SQLite: take the write lock up front so two writers wait for each
        // other instead of failing half way.
        begin = Db::backend(db) == Backend::Sqlite ? QStringLiteral("begin immediate") : QStringLiteral("begin");
    }
    auto q = std::make_unique<QSqlQuery>(m_db);
    bool ok = false;
    bool givenUp = guarded(m_db, [&] { ok = q->exec(begin); });
    // Nothing was written yet: a connection found lost here is reopened
    // and the work begins again on it.
    auto ended = [&] {
        const QString code = q ? q->lastError().nativeErrorCode() : QString();
        return Db::backend(m_db) == Backend::Postgres
            && (code.startsWith(QLatin1String("57P")) || code.startsWith(QLatin1String("08")) || ConnectionLost(m_db));
    };
    // Only an outermost begin that failed on a lost connection is retried, once; a given-up begin
    // is not.
    if (!ok && !givenUp && st.depth == 0 && ended()) {
        lostConnections().insert(m_db.connectionName());
        // The query on the old session is dropped before the reopen, and a new one is made
        // afterwards.
        q.reset();
        if (HealConnection(m_db)) {
            q = std::make_unique<QSqlQuery>(m_db);
            givenUp = guarded(m_db, [&] { ok = q->exec(begin); });
        }
    }
    if (!ok) {
        if (givenUp)
            throw DbError(givenUpMessage(g_queryLimitMs), QStringLiteral("57014"), false);
        if (ended()) {
            lostConnections().insert(m_db.connectionName());
            throw DbError(QString::fromUtf16(kConnectionLostMessage), QStringLiteral("08006"), false);
        }
        // q is null here only when the reopen returned false, so the connection's own error is
        // shown.
        throw Error(QStringLiteral("无法开始事务：%1").arg(SqlErrorText(q ? q->lastError() : m_db.lastError())));
    }
    // State is pushed only after a successful begin. A throwing constructor leaves depth unchanged
    // and never reaches the destructor.
    ++st.depth;
    st.levels.emplace_back();
    m_open = true;
}

Transaction::~Transaction()
{
    // Nothing to undo after a successful commit.
    if (!m_open)
        return;
    QSqlQuery q(m_db);
    // A lost session has already dropped the transaction on the server, so no rollback is sent.
    if (!ConnectionLost(m_db)) {
        guarded(m_db, [&] {
            if (m_savepoint.isEmpty()) {
                q.exec(QStringLiteral("rollback"));
            } else {
                // Rolling back to the savepoint then releasing it keeps the outer transaction
                // usable.
                q.exec(QStringLiteral("rollback to savepoint ") + m_savepoint);
                q.exec(QStringLiteral("release savepoint ") + m_savepoint);
            }
        });
    }
    TxState &st = transactionStates()[m_db.connectionName()];
    --st.depth;
    EndHooks hooks = std::move(st.levels.back());
    st.levels.pop_back();
    // Hooks run last and never throw out of a destructor.
    try {
        // Runs this level's rolled-back hooks, including those merged in from inner levels that
        // committed into it. Their exceptions are swallowed.
        runAll(hooks.rolledBack);
    } catch (...) {
    }
}

void Transaction::commit()
{
    QSqlQuery q(m_db);
    const QString sql = m_savepoint.isEmpty() ? QStringLiteral("commit") : QStringLiteral("release savepoint ") + m_savepoint;
    bool ok = false;
    const bool givenUp = guarded(m_db, [&] { ok = q.exec(sql); });
    // On failure m_open stays true, so the destructor still rolls back.
    if (!ok) {
        if (givenUp)
            throw DbError(givenUpMessage(g_queryLimitMs), QStringLiteral("57014"), false);
        if (ConnectionLost(m_db))
            throw DbError(QString::fromUtf16(kConnectionLostMessage), QStringLiteral("08006"), false);
        throw Error(QStringLiteral("无法提交事务：%1").arg(SqlErrorText(q.lastError())));
    }
    m_open = false;
    TxState &st = transactionStates()[m_db.connectionName()];
    --st.depth;
    EndHooks hooks = std::move(st.levels.back());
    st.levels.pop_back();
    // For a savepoint, the hooks move to the enclosing level and run only when that level ends.
    if (!st.levels.empty()) {
        // Released into the outer transaction: its fate decides.
        EndHooks &outer = st.levels.back();
        for (auto &f : hooks.committed)
            outer.committed.push_back(std::move(f));
        for (auto &f : hooks.rolledBack)
            outer.rolledBack.push_back(std::move(f));
        return;
    }
    // Outermost commit: committed hooks run and rolled-back hooks are dropped. A throwing hook
    // escapes from commit after the state is already updated.
    runAll(hooks.committed);
}

} // namespace qx
