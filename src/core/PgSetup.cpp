/*
 * Checks and prepares a PostgreSQL database for use as an account set. probeConnection first
 * connects through libpq directly, non-blocking and within five seconds, to read the SQLSTATE of a
 * refused start-up and turn it into an outcome and an instruction. When the server gives no code,
 * a plain TCP probe tells a refused port, an unknown host and silence apart. diagnose then opens a
 * read-only Qt connection and sorts the database as empty, foreign, or an account set with version
 * and company. verifySet and createSet act on that result, and createSet drops a database it made
 * itself when building the tables fails.
 */
#include "PgSetup.h"
#include "AccountSet.h"
#include "Error.h"
#include "Schema.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::pgsetup {

namespace {

// One budget in milliseconds covers the libpq start-up and each TCP connect; the timeout message
// shows it in seconds.
constexpr int kTimeoutMs = 5000;

// Quoted identifier for statements such as CREATE DATABASE, where the name cannot be a bound
// parameter.
QString quoted(const QString &name) { return QLatin1Char('"') + dialect::identifier(name) + QLatin1Char('"'); }

// Waits on libpq's socket for what PQconnectPoll asked for.
bool waitSocket(PGconn *c, bool forWrite, int ms)
{
    pollfd p{PQsocket(c), short(forWrite ? POLLOUT : POLLIN), 0};
    // poll returns 0 on timeout and -1 on error, and both count as not ready.
    return ::poll(&p, 1, ms) > 0;
}

// Owns a libpq connection, open or failed, and finishes it when the scope ends, on every return
// path.
struct Raw {
    PGconn *conn = nullptr;
    ~Raw() { PQfinish(conn); }
};

// Open: a listener accepted. Refused: no listener. Unknown: the name did not resolve. Timeout: no
// answer or no route.
enum class Tcp { Open, Refused, Unknown, Timeout, Other };

// A plain TCP connection to the server's port: refused and unanswered are
// told apart by the system's codes, not by libpq's words.
Tcp tcpProbe(const QString &host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &res);
    // Resolution failures mean an unknown host; other resolver errors are left as Other.
    if (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_FAIL)
        return Tcp::Unknown;
    if (rc != 0)
        return Tcp::Other;
    Tcp seen = Tcp::Other;
    for (addrinfo *a = res; a; a = a->ai_next) {
        // Non-blocking, so connect returns at once with EINPROGRESS and poll can bound the wait.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        Tcp r = Tcp::Other;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            r = Tcp::Open;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, kTimeoutMs) <= 0) {
                r = Tcp::Timeout;
            } else {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                // SO_ERROR holds the result of the pending connect once the socket turns writable.
                r = err == 0 ? Tcp::Open : err == ECONNREFUSED ? Tcp::Refused : err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH ? Tcp::Timeout : Tcp::Other;
            }
        } else {
            r = errno == ECONNREFUSED ? Tcp::Refused : errno == EHOSTUNREACH || errno == ENETUNREACH ? Tcp::Timeout : Tcp::Other;
        }
        ::close(fd);
        // Addresses are tried in resolver order, and the first open one wins. Otherwise the first
        // result that is not Other decides: refused on the first address and timeout on the second
        // give Refused.
        if (r == Tcp::Open) {
            seen = r;
            break;
        }
        if (seen == Tcp::Other)
            seen = r;
    }
    ::freeaddrinfo(res);
    return seen;
}

// Connects with libpq, the server's messages carrying their SQLSTATE.
// Returns the connection (open or failed); `code` gets the SQLSTATE of a
// refused start-up.
PGconn *connectRaw(const ConnectionParams &p, const QString &database, QString *code)
{
    const QByteArray host = p.host.toUtf8(), port = QByteArray::number(p.port), db = database.toUtf8(),
                     user = p.user.toUtf8(), pw = p.password.toUtf8();
    // The call below passes expand_dbname as 0, so the database name is used as given and never
    // read as a connection string.
    const char *keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "application_name", nullptr};
    const char *vals[] = {host.constData(), port.constData(), db.constData(), user.constData(), pw.constData(), "UTF8",
                          "Quovix setup", nullptr};
    PGconn *c = PQconnectStartParams(keys, vals, 0);
    if (!c)
        return nullptr;
    // Verbose errors put the SQLSTATE into the message text, which is where `code` is read from
    // below.
    PQsetErrorVerbosity(c, PQERRORS_VERBOSE);
    QElapsedTimer t;
    t.start();
    // libpq's non-blocking start: begin as if writing is wanted, then let each PQconnectPoll say
    // whether to wait for reading or writing next.
    PostgresPollingStatusType st = PGRES_POLLING_WRITING;
    if (PQstatus(c) == CONNECTION_BAD)
        st = PGRES_POLLING_FAILED;
    while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
        // The five seconds bound the whole handshake, not each single wait.
        const int left = kTimeoutMs - int(t.elapsed());
        if (left <= 0 || !waitSocket(c, st == PGRES_POLLING_WRITING, left)) {
            if (code)
                *code = QStringLiteral("timeout");
            // The unfinished connection is still returned, so Raw can free it.
            return c;
        }
        st = PQconnectPoll(c);
    }
    if (st == PGRES_POLLING_FAILED && code) {
        // "SEVERITY:  CODE: text"; the severity word may be translated, and
        // every SQLSTATE holds a digit.
        static const QRegularExpression re(QStringLiteral(":\\s+((?=[A-Z]*[0-9])[0-9A-Z]{5}):\\s"));
        // Keeps the last match. Example: "FATAL:  28P01: password authentication failed" gives
        // 28P01; the digit lookahead keeps an all-letter word from being taken.
        QRegularExpressionMatchIterator it = re.globalMatch(QString::fromUtf8(PQerrorMessage(c)));
        while (it.hasNext())
            *code = it.next().captured(1);
    }
    return c;
}

QString firstValue(PGconn *c, const char *sql)
{
    // An error or empty result gives empty text, and the result is cleared either way.
    PGresult *r = PQexec(c, sql);
    QString v;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return v;
}

QString serverText(PGconn *c)
{
    // The primary message alone: the line after "FATAL:  CODE: ".
    const QString all = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    static const QRegularExpression re(QStringLiteral(":\\s+(?=[A-Z]*[0-9])[0-9A-Z]{5}:\\s+([^\\n]*)"));
    const auto m = re.match(all);
    // Without the coded line, the first line of the whole message is used.
    return m.hasMatch() ? m.captured(1).trimmed() : all.section(QLatin1Char('\n'), 0, 0);
}

QString where(const ConnectionParams &p) { return QStringLiteral("%1:%2").arg(p.host).arg(p.port); }

} // namespace

Diagnosis probeConnection(const ConnectionParams &p)
{
    Diagnosis d;
    // A blank host, database or user is answered before any network traffic.
    if (p.host.trimmed().isEmpty() || p.database.trimmed().isEmpty() || p.user.trimmed().isEmpty()) {
        d.message = QStringLiteral("请填写数据服务器名称、目标数据库名称和数据库用户名称。");
        return d;
    }
    QString code;
    Raw r{connectRaw(p, p.database, &code)};
    // A successful connection is only provisionally AccountSet; diagnose decides what the database
    // holds.
    if (r.conn && PQstatus(r.conn) == CONNECTION_OK) {
        d.outcome = Outcome::AccountSet;
        return d;
    }
    d.sqlState = code;
    const QString db = p.database, user = p.user, server = where(p);
    // Each known SQLSTATE maps to an outcome and an instruction with server, user and database
    // filled in. 53300 and 57P03 only set a message and leave the outcome as initialised.
    if (code == QLatin1String("28P01")) {
        d.outcome = Outcome::WrongPassword;
        d.message = QStringLiteral("服务器 %1 拒绝了用户 %2 的密码（或者没有这个用户）。请检查“数据库用户名称”和“数据库用户密码”；"
                                   "忘记密码时请服务器管理员重设：ALTER ROLE %2 PASSWORD '新密码';").arg(server, user);
    } else if (code == QLatin1String("28000")) {
        d.outcome = Outcome::HbaRefused;
        d.message = QStringLiteral("服务器 %1 不允许本机以用户 %2 连接数据库 %3（pg_hba.conf 中没有允许这台电脑的条目，或没有这个用户）。"
                                   "请服务器管理员在 pg_hba.conf 中加入一行，例如：host %3 %2 本机地址/32 scram-sha-256，"
                                   "再执行 SELECT pg_reload_conf();").arg(server, user, db);
    } else if (code == QLatin1String("3D000")) {
        d.outcome = Outcome::DatabaseMissing;
        // Whether the role may create it can only be asked elsewhere.
        QString ignored;
        // Whether the role may create databases is read from pg_roles through the postgres
        // database. If that connection fails, canCreate stays as initialised.
        Raw m{connectRaw(p, QStringLiteral("postgres"), &ignored)};
        if (m.conn && PQstatus(m.conn) == CONNECTION_OK)
            d.canCreate = firstValue(m.conn, "select rolcreatedb or rolsuper from pg_roles where rolname = current_user") == QLatin1String("t");
        if (d.canCreate)
            d.message = QStringLiteral("服务器 %1 上还没有数据库 %2。用户 %3 可以新建数据库：请按“新建账套数据库”建立它。").arg(server, db, user);
        else
            d.message = QStringLiteral("服务器 %1 上没有数据库 %2，用户 %3 也没有新建数据库的权限（CREATEDB）。请服务器管理员建立它："
                                       "CREATE DATABASE %2 OWNER %3 ENCODING 'UTF8' TEMPLATE template0; 然后按“新建账套数据库”在其中建立账套。")
                            .arg(server, db, user);
    } else if (code == QLatin1String("42501")) {
        d.outcome = Outcome::NoConnectPrivilege;
        d.message = QStringLiteral("用户 %1 没有连接数据库 %2 的权限。请服务器管理员执行：GRANT CONNECT ON DATABASE %2 TO %1;").arg(user, db);
    } else if (code == QLatin1String("53300")) {
        d.message = QStringLiteral("服务器 %1 的连接数已满，请稍后再试，或请服务器管理员调大 max_connections。").arg(server);
    } else if (code == QLatin1String("57P03")) {
        d.message = QStringLiteral("服务器 %1 正在启动或关闭，请稍后再试。").arg(server);
    } else if (r.conn && PQconnectionNeedsPassword(r.conn)) {
        d.outcome = Outcome::WrongPassword;
        d.message = QStringLiteral("服务器 %1 要求用户 %2 的密码，请填写“数据库用户密码”。").arg(server, user);
    } else if (!p.host.startsWith(QLatin1Char('/'))) {
        switch (tcpProbe(p.host, p.port)) {
        case Tcp::Refused:
            d.outcome = Outcome::NoServer;
            d.message = QStringLiteral("服务器 %1 上没有数据库服务在端口 %2 上等待连接：PostgreSQL 没有运行，或者端口不对，"
                                       "或者它只在本机监听（postgresql.conf 中的 listen_addresses）。请检查服务器名称和端口，"
                                       "或请服务器管理员启动数据库服务。").arg(p.host).arg(p.port);
            break;
        case Tcp::Unknown:
            d.outcome = Outcome::HostUnknown;
            d.message = QStringLiteral("找不到服务器“%1”：这个名称无法解析。请检查“数据服务器名称”，或改填服务器的 IP 地址。").arg(p.host);
            break;
        case Tcp::Timeout:
            d.outcome = Outcome::Unreachable;
            d.message = QStringLiteral("服务器 %1 在 %2 秒内没有应答：地址不对，或者防火墙挡住了端口 %3。请检查服务器地址，"
                                       "或请网络管理员打开端口 %3。").arg(p.host).arg(kTimeoutMs / 1000).arg(p.port);
            break;
        // Open and Other leave the message empty for the general text below.
        default:
            break;
        }
    }
    // The connection is null only when PQconnectStartParams could not allocate one, hence the
    // out-of-memory text.
    if (d.message.isEmpty())
        d.message = QStringLiteral("无法连接数据库 %1（服务器 %2）：%3").arg(db, server, r.conn ? serverText(r.conn) : QStringLiteral("内存不足"));
    return d;
}

Diagnosis diagnose(const ConnectionParams &p)
{
    Diagnosis d = probeConnection(p);
    if (d.outcome != Outcome::AccountSet)
        return d;
    // A unique name keeps this short-lived Qt connection apart from every other registered
    // connection.
    const QString name = QStringLiteral("quovixSetup_") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        ConnectionParams ro = p;
        // The diagnosis connection asks for read-only access.
        ro.readOnly = true;
        QSqlDatabase db = Db::open(ro, name);
        // The catalogue sees tables the role has no rights on, too.
        const int tables = QueryValue(QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                                     "where n.nspname = 'public' and c.relkind in ('r', 'p', 'v', 'm', 'f')"),
                                      {}, db)
                               .toInt();
        // Nothing in public: EmptyDatabase. canSetUp then says whether the role may create tables
        // there.
        if (tables == 0) {
            d.outcome = Outcome::EmptyDatabase;
            d.canSetUp = QueryValue(QStringLiteral("select has_schema_privilege('public', 'CREATE')"), {}, db).toBool();
            d.message = d.canSetUp
                          ? QStringLiteral("数据库 %1 可以连接，其中还没有数据表：请按“新建账套数据库”在其中建立账套。").arg(p.database)
                          : QStringLiteral("数据库 %1 可以连接，但用户 %2 不能在其中建表。请服务器管理员执行：ALTER DATABASE %1 OWNER TO %2; "
                                           "（或在该数据库中执行 GRANT CREATE ON SCHEMA public TO %2;）").arg(p.database, p.user);
        } else {
            d.version = schema::version(db);
            const QStringList problems = d.version > 0 ? accountset::layoutProblems(db, d.version) : QStringList();
            // Version 0, or layout problems in a versioned database, means the tables belong to
            // something else. The message quotes at most two problems.
            if (d.version == 0 || !problems.isEmpty()) {
                d.outcome = Outcome::ForeignDatabase;
                d.message = QStringLiteral("数据库 %1 中已有 %2 个数据表，但它不是本程序的账套%3。请换一个数据库名称，"
                                           "或请服务器管理员新建一个空数据库。")
                                .arg(p.database)
                                .arg(tables)
                                .arg(problems.isEmpty() ? QString() : QStringLiteral("（%1）").arg(problems.mid(0, 2).join(QLatin1Char(' '))));
            } else {
                // The company name comes from the first DicComp row, and only if that table
                // exists.
                const QVariant company = Db::hasTable(QStringLiteral("DicComp"), db)
                                           ? QueryValue(QStringLiteral("select CoCnName from DicComp order by CompID") + dialect::limit(1), {}, db)
                                           : QVariant();
                d.company = company.toString();
                d.message = QStringLiteral("连接成功：数据库 %1 是本程序的账套（企业：%2，数据版本 %3%4）。")
                                .arg(p.database, d.company.isEmpty() ? QStringLiteral("未填写") : d.company)
                                .arg(d.version)
                                .arg(d.version < schema::currentVersion() ? QStringLiteral("，打开时将升级到 %1").arg(schema::currentVersion())
                                                                           : QString());
            }
        }
        // The handle is dropped before Db::close, so no QSqlDatabase copy still refers to the
        // connection being removed.
        db = QSqlDatabase();
        Db::close(name);
    } catch (const Error &e) {
        Db::close(name);
        d.outcome = Outcome::Other;
        d.message = QStringLiteral("数据库 %1：%2").arg(p.database, e.message());
    }
    return d;
}

bool connectionLost(const QSqlDatabase &db)
{
    // Only PostgreSQL connections with a driver are checked; all others count as not lost.
    if (Db::backend(db) != Backend::Postgres || !db.driver())
        return false;
    const QVariant h = db.driver()->handle();
    // Qt names the handle by the struct behind libpq's typedef.
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        return false;
    // The QVariant holds the PGconn pointer itself; a null pointer or a bad status counts as lost.
    PGconn *c = *static_cast<PGconn *const *>(h.data());
    return !c || PQstatus(c) == CONNECTION_BAD;
}

Diagnosis verifySet(const ConnectionParams &p)
{
    const Diagnosis d = diagnose(p);
    // Checked before ok(), so an empty database gets this message pointing to creation.
    if (d.outcome == Outcome::EmptyDatabase)
        throw Error(QStringLiteral("数据库 %1 中还没有账套（没有数据表），不能连接为已有账套；要在其中新建账套请用“新建账套数据库”（命令行 init --pg）。")
                        .arg(p.database));
    // A database newer than currentVersion is refused before anything else.
    if (d.version > schema::currentVersion())
        throw Error(QStringLiteral("数据库 %1 的数据版本（%2）比本程序支持的版本（%3）新，请先升级本程序。").arg(p.database).arg(d.version).arg(schema::currentVersion()));
    if (!d.ok())
        throw Error(d.message);
    return d;
}

void createSet(const ConnectionParams &p)
{
    const Diagnosis d = diagnose(p);
    // Set only after this call has created the database, so the failure path below drops nothing
    // it did not create.
    bool made = false;
    if (d.outcome == Outcome::AccountSet)
        throw Error(QStringLiteral("数据库 %1 中已有账套（企业：%2），不能在其中新建账套；要使用它请选“连接已有账套”（命令行 attach）。")
                        .arg(p.database, d.company.isEmpty() ? QStringLiteral("未填写") : d.company));
    if (d.outcome == Outcome::ForeignDatabase)
        throw Error(d.message);
    if (d.outcome == Outcome::EmptyDatabase && !d.canSetUp)
        throw Error(d.message);
    if (d.outcome == Outcome::DatabaseMissing) {
        if (!d.canCreate)
            throw Error(d.message);
        ConnectionParams admin = p;
        admin.database = QStringLiteral("postgres");
        const QString name = QStringLiteral("quovixSetup_") + QUuid::createUuid().toString(QUuid::Id128);
        try {
            QSqlDatabase a = Db::open(admin, name);
            // template0 allows a new database's encoding to differ from the default template's, so
            // UTF8 can always be chosen.
            Query(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(quoted(p.database)), {}, a);
            a = QSqlDatabase();
            Db::close(name);
        } catch (const Error &e) {
            Db::close(name);
            throw Error(QStringLiteral("无法在服务器上新建数据库 %1：%2").arg(p.database, e.message()));
        }
        made = true;
    } else if (d.outcome != Outcome::EmptyDatabase) {
        throw Error(d.message);
    }
    const QString name = QStringLiteral("quovixSetup_") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        QSqlDatabase c = Db::open(p, name);
        // Builds the account set on a connection to the target database.
        schema::create(c);
        c = QSqlDatabase();
        Db::close(name);
    } catch (const Error &e) {
        Db::close(name);
        if (made) {
            ConnectionParams admin = p;
            admin.database = QStringLiteral("postgres");
            try {
                // Reuses the name because the failed connection was closed just above. Errors
                // while dropping are swallowed, so the original cause is the one reported.
                QSqlDatabase a = Db::open(admin, name);
                ExecSql(QStringLiteral("drop database if exists %1").arg(quoted(p.database)), {}, a);
                a = QSqlDatabase();
            } catch (const Error &) {
            }
            Db::close(name);
        }
        throw Error(QStringLiteral("无法在数据库 %1 中建立账套：%2").arg(p.database, e.message()));
    }
}

} // namespace qx::pgsetup
