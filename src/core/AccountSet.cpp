#include "AccountSet.h"
#include "Error.h"
#include "PgSetup.h"
#include "Schema.h"
#include "Conflict.h"
#include "Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDateTime>
#include <QThread>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qx::accountset {

namespace {

QString tempName() { return QStringLiteral("quovixTmp_") + QUuid::createUuid().toString(QUuid::Id128); }

struct ScopedConnection {
    QString name = tempName();
    QSqlDatabase db;
    explicit ScopedConnection(const ConnectionParams &p) { db = Db::open(p, name); }
    ~ScopedConnection()
    {
        db = QSqlDatabase();
        Db::close(name);
    }
};

ConnectionParams maintenanceParams(const ConnectionParams &p)
{
    ConnectionParams m = p;
    m.database = QStringLiteral("postgres");
    return m;
}

QString quotedDbName(const QString &name)
{
    return QLatin1Char('"') + dialect::identifier(name) + QLatin1Char('"');
}

QStringList tablesOf(QSqlDatabase db)
{
    QSqlQuery q = Db::backend(db) == Backend::Postgres
                    ? Query(QStringLiteral("select table_name from information_schema.tables where table_schema = 'public' "
                                           "and table_type = 'BASE TABLE'"),
                            {}, db)
                    : Query(QStringLiteral("select name from sqlite_master where type = 'table'"), {}, db);
    QStringList out;
    while (NextRow(q))
        out << q.value(0).toString();
    return out;
}

QStringList columnsOf(QSqlDatabase db, const QString &table)
{
    QSqlQuery q = Db::backend(db) == Backend::Postgres
                    ? Query(QStringLiteral("select column_name from information_schema.columns where table_schema = 'public' "
                                           "and table_name = ?"),
                            {table.toLower()}, db)
                    : Query(QStringLiteral("select name from pragma_table_info(?)"), {table}, db);
    QStringList out;
    while (NextRow(q))
        out << q.value(0).toString();
    return out;
}

// The layout of an open database against this program's.
QStringList layoutProblemsOf(QSqlDatabase db, int version)
{
    return schema::layoutProblems(version, tablesOf(db), [&](const QString &t) { return columnsOf(db, t); });
}

// The temporary file the running backup or restore is writing, kept where a
// signal handler can reach it without allocating.
char g_pendingFile[4096];

void setPending(const QString &file)
{
    const QByteArray b = QFile::encodeName(file);
    const size_t n = std::min(sizeof(g_pendingFile) - 1, size_t(b.size()));
    g_pendingFile[0] = 0;
    std::memcpy(g_pendingFile, b.constData(), n);
    g_pendingFile[n] = 0;
}

void removeWithJournal(const QString &file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

// A file nobody else can read, created before SQLite writes into it (its
// journal files take the same mode).
void createPrivateFile(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("无法创建文件 %1：%2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

// "NAME.PID.part": the owner is known, so a later run can tell a file left
// by a killed process from one still being written.
QString partName(const QString &dest)
{
    return dest + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".part");
}

bool processAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Copies of a set kept by restores that were killed before they could
// remove them ("FILE.before-restore-PID"): the restore either replaced the
// set whole or not at all, so the copy is never the only one.
void sweepStaleRestoreCopies(const QString &target)
{
    const QFileInfo t(target);
    static const QRegularExpression re(QStringLiteral("\\.before-restore-(\\d+)(-journal|-wal|-shm)?$"));
    const QFileInfoList files = t.absoluteDir().entryInfoList({t.fileName() + QStringLiteral(".before-restore-*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files) {
        const auto m = re.match(f.fileName());
        if (m.hasMatch() && !processAlive(pid_t(m.captured(1).toLongLong())))
            QFile::remove(f.filePath());
    }
}

void sweepStaleParts(const QString &dir)
{
    static const QRegularExpression re(QStringLiteral("\\.(\\d+)\\.part(-journal|-wal|-shm)?$"));
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.part"), QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files) {
        const auto m = re.match(f.fileName());
        if (!m.hasMatch())
            continue;
        const pid_t pid = pid_t(m.captured(1).toLongLong());
        if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM))
            continue; // still at work
        QFile::remove(f.filePath());
    }
}

// SQLite's words for a failure on `file`, or the plain ones for a full disk
// (an I/O error counts as one when the file's disk has no room left).
QString sqliteFailure(int rc, const QString &msg, const QString &file)
{
    if ((rc & 0xff) == SQLITE_FULL || SaysDiskFull(msg))
        return QString::fromUtf16(kDiskFullMessage);
    if ((rc & 0xff) == SQLITE_IOERR) {
        const QStorageInfo disk(QFileInfo(file).absolutePath());
        if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
            return QString::fromUtf16(kDiskFullMessage);
    }
    return msg;
}

struct RawDb {
    sqlite3 *db = nullptr;
    // `immutable`: a backup file nobody writes, read without lock or side
    // files (a read-only open of a WAL file would leave -wal and -shm).
    RawDb(const QString &file, int flags, bool immutable = false)
    {
        QByteArray name = QFile::encodeName(file);
        if (immutable) {
            name = "file:" + QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/") + "?immutable=1";
            flags |= SQLITE_OPEN_URI;
        }
        if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
            const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
            sqlite3_close(db);
            db = nullptr;
            throw Error(QStringLiteral("无法打开 %1：%2").arg(file, msg));
        }
    }
    ~RawDb() { sqlite3_close(db); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
    // Every row's first column as text; throws on an error part-way.
    QStringList column(const char *sql, const QString &bound = QString()) const
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw Error(error());
        const QByteArray value = bound.toUtf8();
        if (!bound.isNull())
            sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw Error(error());
        return out;
    }
};

// The integrity check's complaints about a SQLite file, read without
// changing it; empty when the file is sound.
QStringList sqliteProblems(const QString &file, bool immutable = false)
{
    try {
        RawDb d(file, SQLITE_OPEN_READONLY, immutable);
        sqlite3_busy_timeout(d.db, 10000);
        QStringList lines = d.column("pragma integrity_check");
        lines.removeAll(QStringLiteral("ok"));
        return lines;
    } catch (const Error &e) {
        return {e.message()};
    }
}

// SQLite online backup from one file to another. The whole copy is one step
// under one read transaction: other connections keep writing (WAL), and no
// write of theirs can restart the copy. A destination held by another writer
// is waited for at most `lockWaitMs`.
// A scratch destination (a new file nobody uses yet) is written without a
// journal: it is thrown away whole when the copy fails.
void sqliteCopy(const QString &from, const QString &to, int lockWaitMs = 30000, bool scratch = false, bool fromBackup = false)
{
    RawDb src(from, SQLITE_OPEN_READONLY, fromBackup);
    sqlite3_busy_timeout(src.db, 10000);
    RawDb dst(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_busy_timeout(dst.db, 100);
    if (scratch)
        sqlite3_exec(dst.db, "pragma journal_mode=off", nullptr, nullptr, nullptr);
    sqlite3_backup *b = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!b)
        throw Error(QStringLiteral("无法复制数据库：%1").arg(dst.error()));
    QElapsedTimer waited;
    waited.start();
    int rc;
    for (;;) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        if (waited.elapsed() > lockWaitMs)
            break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(b);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw Error(QStringLiteral("%1 正被其他程序使用（等待 %2 秒后放弃），请让其他操作员退出后再试。").arg(to).arg(lockWaitMs / 1000));
    if (rc != SQLITE_DONE)
        throw Error(QStringLiteral("复制数据库失败：%1").arg(sqliteFailure(rc, QString::fromUtf8(sqlite3_errstr(rc)), to)));
    // A copy is one self-contained file, whatever the journal mode of the original.
    if (scratch && (rc = sqlite3_exec(dst.db, "pragma journal_mode=delete", nullptr, nullptr, nullptr)) != SQLITE_OK)
        throw Error(QStringLiteral("复制数据库失败：%1").arg(sqliteFailure(rc, dst.error(), to)));
}

QString pgTool(const QString &name)
{
    // Prefer the tools of the newest installed server version.
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        const QString p = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return name;
}

void runPgTool(const QString &tool, const QStringList &args, const ConnectionParams &p)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, never the command line.
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    proc.setProcessEnvironment(env);
    // The tool ends with us: a killed command must not leave it working on.
    proc.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList all{QStringLiteral("-h"), p.host, QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"), p.user};
    all << args;
    proc.start(pgTool(tool), all);
    if (!proc.waitForStarted(10000))
        throw Error(QStringLiteral("无法启动 %1，请确认已安装 PostgreSQL 客户端程序。").arg(tool));
    proc.waitForFinished(-1);
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
        throw Error(QStringLiteral("%1 失败：%2").arg(tool, SaysDiskFull(said) ? QString::fromUtf16(kDiskFullMessage) : said));
    }
}

} // namespace

QStringList layoutProblems(QSqlDatabase db, int version) { return layoutProblemsOf(db, version); }

void create(const ConnectionParams &params)
{
    if (params.backend == Backend::Postgres) {
        pgsetup::createSet(params);
        return;
    }
    if (QFileInfo::exists(params.file))
        throw Error(QStringLiteral("文件 %1 已经存在，不能覆盖。").arg(params.file));
    if (!QDir().mkpath(QFileInfo(params.file).absolutePath()))
        throw Error(QStringLiteral("无法创建文件夹 %1。").arg(QFileInfo(params.file).absolutePath()));
    // Built under a temporary name: a failure never leaves a half-made file.
    ConnectionParams tmp = params;
    tmp.file = params.file + QStringLiteral(".new");
    removeWithJournal(tmp.file);
    try {
        createPrivateFile(tmp.file);
        ScopedConnection c(tmp);
        schema::create(c.db);
        // A single file again, so it can be renamed and copied safely.
        Query(QStringLiteral("pragma journal_mode=delete"), {}, c.db);
    } catch (...) {
        QFile::remove(tmp.file);
        QFile::remove(tmp.file + QStringLiteral("-wal"));
        QFile::remove(tmp.file + QStringLiteral("-shm"));
        throw;
    }
    if (!QFile::rename(tmp.file, params.file)) {
        QFile::remove(tmp.file);
        throw Error(QStringLiteral("无法创建文件 %1。").arg(params.file));
    }
}

QSqlDatabase open(const ConnectionParams &params, const QString &name)
{
    if (params.backend == Backend::Sqlite) {
        if (!QFileInfo::exists(params.file))
            throw Error(QStringLiteral("账套数据库文件 %1 不存在。").arg(params.file));
        // A file that is not a database would otherwise be opened happily.
        QFile f(params.file);
        if (!f.open(QIODevice::ReadOnly) || (f.size() > 0 && !f.read(16).startsWith("SQLite format 3")))
            throw Error(QStringLiteral("文件 %1 不是有效的账套数据库，或者已经损坏。").arg(params.file));
    }
    QSqlDatabase db = Db::open(params, name);
    try {
        const int v = schema::version(db);
        if (v == 0) {
            // No version record: a damaged file says so rather than "foreign".
            if (params.backend == Backend::Sqlite) {
                const QStringList problems = sqliteProblems(params.file);
                if (!problems.isEmpty())
                    throw Error(QStringLiteral("账套数据库 %1 已经损坏（完整性检查：%2）。").arg(params.file, problems.first()));
            }
            throw Error(QStringLiteral("%1 不是本程序的账套数据库。").arg(params.describe()));
        }
        if (v != schema::currentVersion())
            schema::upgrade(db);
    } catch (...) {
        db = QSqlDatabase();
        Db::close(name);
        throw;
    }
    return db;
}

QString test(const ConnectionParams &params)
{
    const QString name = tempName();
    try {
        open(params, name);
        Db::close(name);
        return {};
    } catch (const Error &e) {
        Db::close(name);
        return e.message();
    }
}

CheckReport check(const ConnectionParams &params)
{
    CheckReport r;
    if (params.backend == Backend::Sqlite) {
        // A check reads only: a missing file is not created.
        if (!QFileInfo::exists(params.file))
            throw Error(QStringLiteral("账套数据库文件 %1 不存在。").arg(params.file));
        for (const QString &line : sqliteProblems(params.file))
            r.problems << QStringLiteral("完整性检查：%1").arg(line);
    }
    ConnectionParams ro = params;
    ro.readOnly = true;
    try {
        ScopedConnection c(ro);
        r.version = schema::version(c.db);
        if (r.version == 0) {
            if (r.problems.isEmpty())
                r.problems << QStringLiteral("没有版本记录：不是本程序的账套数据库。");
            return r;
        }
        if (r.version < schema::currentVersion())
            r.problems << QStringLiteral("版本 %1 较旧，打开时将升级到 %2。").arg(r.version).arg(schema::currentVersion());
        const QStringList layout = layoutProblemsOf(c.db, r.version);
        r.problems << layout;
        // Rows whose parent is gone: left by older versions, or by a set
        // whose links could not be checked.
        if (layout.isEmpty())
            r.problems << schema::describeOrphans(schema::orphans(c.db));
    } catch (const Error &e) {
        if (r.problems.isEmpty())
            throw;
        r.problems << e.message(); // already known to be damaged
    }
    return r;
}

void backup(const ConnectionParams &params, const QString &destFile)
{
    if (QFileInfo::exists(destFile))
        throw Error(QStringLiteral("备份文件 %1 已经存在，不能覆盖。").arg(destFile));
    if (params.backend == Backend::Sqlite && !QFileInfo::exists(params.file))
        throw Error(QStringLiteral("账套数据库文件 %1 不存在。").arg(params.file));
    const QString dir = QFileInfo(destFile).absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("无法创建文件夹 %1。").arg(dir));
    sweepStaleParts(dir);
    const QString tmp = partName(destFile);
    removeWithJournal(tmp);
    setPending(tmp);
    try {
        createPrivateFile(tmp);
        if (params.backend == Backend::Postgres) {
            runPgTool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-f"), tmp,
                                                  QStringLiteral("-d"), params.database},
                      params);
        } else {
            sqliteCopy(params.file, tmp, 30000, true);
        }
        if (!QFile::rename(tmp, destFile))
            throw Error(QStringLiteral("无法写入备份文件 %1。").arg(destFile));
    } catch (...) {
        removeWithJournal(tmp);
        setPending({});
        throw;
    }
    setPending({});
}

namespace {

// Databases a restore of `database` makes beside it: the backup restored
// under a name of its own, and the replaced set until it is dropped.
QString restoreName(const QString &database, const char *what, qint64 pid)
{
    // PostgreSQL keeps 63 bytes of a name: the set's name is cut, the tail kept.
    const QString tail = QStringLiteral("_%1_%2").arg(QLatin1String(what)).arg(pid);
    QString head = database;
    while (head.toUtf8().size() + tail.size() > 63)
        head.chop(1);
    return head + tail;
}

// Leftovers of killed restores of this set nobody is connected to: a
// restored copy that never passed, or a replaced set that was not dropped.
void sweepStaleRestoreDatabases(const ConnectionParams &params, QSqlDatabase admin)
{
    QSqlQuery q = Query(QStringLiteral("select datname from pg_database d "
                                       "where not exists (select 1 from pg_stat_activity a where a.datname = d.datname)"),
                        {}, admin);
    static const QRegularExpression tail(QStringLiteral("_(restoring|replaced)_(\\d+)$"));
    QStringList stale;
    while (NextRow(q)) {
        const QString name = q.value(0).toString();
        const auto m = tail.match(name);
        if (m.hasMatch() && name == restoreName(params.database, m.captured(1) == QLatin1String("restoring") ? "restoring" : "replaced",
                                                m.captured(2).toLongLong()))
            stale << name;
    }
    for (const QString &name : stale)
        ExecSql(QStringLiteral("drop database if exists %1").arg(quotedDbName(name)), {}, admin);
}

// A journal entry about the whole set; sets without a journal get none.
void noteRestore(QSqlDatabase db, const char *kind, const QString &id)
{
    if (!Db::hasTable(QStringLiteral("SysChange"), db))
        return;
    Query(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                         "values (?,?,?,?,?,?)"),
          {QLatin1String(kRestoreJournalTable), id, QLatin1String(kind), session().CurrentOperatorName, journal::source(),
           dialect::bindValue(Db::backend(db), QDateTime::currentDateTime())},
          db);
}

// Ends every other session of `database`; says so when the role may not.
void endSessions(QSqlDatabase admin, const QString &database, const QString &user)
{
    QSqlQuery q = Query(QStringLiteral("select pid from pg_stat_activity where datname = ? and pid <> pg_backend_pid()"), {database}, admin);
    QList<qint64> pids;
    while (NextRow(q))
        pids << q.value(0).toLongLong();
    q.finish();
    int refused = 0;
    for (qint64 pid : pids) {
        try {
            Query(QStringLiteral("select pg_terminate_backend(?)"), {pid}, admin);
        } catch (const DbError &e) {
            if (e.nativeCode() != QLatin1String("42501"))
                throw;
            ++refused;
        }
    }
    if (refused > 0)
        throw Error(QStringLiteral("用户 %1 没有结束其他操作员连接的权限（%2 个连接属于其他用户；需要服务器管理员把 pg_signal_backend 角色授予它）。"
                                   "请让他们退出，或选择等待他们退出。")
                        .arg(user)
                        .arg(refused));
}

// Waits until nobody else is connected; the list of those left on timeout.
QStringList waitForOthers(QSqlDatabase admin, const QString &database, int ms)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QStringList others = OtherSessions(admin, database);
        if (others.isEmpty() || t.elapsed() >= ms)
            return others;
        QThread::msleep(200);
        QCoreApplication::processEvents();
    }
}

} // namespace

// The backup is restored into a database of its own and checked there; only
// a whole set of this program takes the set's name, in one step, and the
// replaced set is dropped after. Anything refused leaves the set untouched.
static void restorePostgres(const QString &sourceFile, const ConnectionParams &params, const SharedRestore &how)
{
    const QString restoreId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 pid = QCoreApplication::applicationPid();
    const QString restoring = restoreName(params.database, "restoring", pid);
    const QString replaced = restoreName(params.database, "replaced", pid);
    ConnectionParams into = params;
    into.database = restoring;
    // The backup is checked in a database of its own: that needs the
    // right to create one, said plainly when it is missing.
    try {
        ScopedConnection admin(maintenanceParams(params));
        sweepStaleRestoreDatabases(params, admin.db);
        ExecSql(QStringLiteral("drop database if exists %1").arg(quotedDbName(restoring)), {}, admin.db);
        Query(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(quotedDbName(restoring)), {}, admin.db);
    } catch (const Error &e) {
        throw Error(QStringLiteral("恢复失败，账套 %1 保持原样：恢复时要先在服务器上新建一个数据库来检查备份，用户 %2 需要能连接 postgres 数据库"
                                   "并有新建数据库的权限（CREATEDB）。（%3）")
                        .arg(params.database, params.user, e.message()));
    }
    auto dropRestoring = [&] {
        try {
            ScopedConnection admin(maintenanceParams(params));
            ExecSql(QStringLiteral("drop database if exists %1").arg(quotedDbName(restoring)), {}, admin.db);
        } catch (const Error &) {
        }
    };
    try {
        runPgTool(QStringLiteral("pg_restore"), {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                                                 QStringLiteral("--single-transaction"), QStringLiteral("-d"), restoring, sourceFile},
                  params);
        {
            ScopedConnection c(into);
            const int version = schema::version(c.db);
            const QStringList problems = version > 0 ? layoutProblemsOf(c.db, version)
                                                     : QStringList{QStringLiteral("没有版本记录，不是本程序的账套。")};
            if (!problems.isEmpty())
                throw Error(QStringLiteral("%1 不是完整的账套备份，没有恢复：%2").arg(sourceFile, problems.mid(0, 3).join(QLatin1Char(' '))));
            // Running copies that find this entry know the set was replaced.
            noteRestore(c.db, "restored", restoreId);
        }
        ScopedConnection admin(maintenanceParams(params));
        SetLockTimeout(admin.db, MaintenanceLockWaitMs());
        auto refuse = [&](const QStringList &others, const QString &lead) {
            throw Error(QStringLiteral("%1账套数据库 %2 还有 %3 个连接（其他操作员正在使用：%4），请让他们退出后再恢复。")
                            .arg(lead, params.database)
                            .arg(others.size())
                            .arg(others.join(QStringLiteral("、"))));
        };
        QStringList others = OtherSessions(admin.db, params.database);
        if (!others.isEmpty()) {
            if (how.others == OthersConnected::Refuse)
                refuse(others, QString());
            // They are told first, so they can save and leave.
            try {
                ScopedConnection set(params);
                noteRestore(set.db, "pending", restoreId);
            } catch (const Error &) {
            }
            if (how.others == OthersConnected::Wait) {
                others = waitForOthers(admin.db, params.database, how.waitMs);
                if (!others.isEmpty())
                    refuse(others, QStringLiteral("等待 %1 秒后，").arg(how.waitMs / 1000));
            }
        }
        // Both names change in one transaction: the set is the old one or
        // the restored one, never missing. A session that came back in
        // between is ended again (or waited for) a few times.
        for (int attempt = 0;; ++attempt) {
            if (how.others == OthersConnected::End) {
                endSessions(admin.db, params.database, params.user);
                waitForOthers(admin.db, params.database, 5000);
            }
            try {
                Transaction tx(admin.db);
                Query(QStringLiteral("alter database %1 rename to %2").arg(quotedDbName(params.database), quotedDbName(replaced)), {}, admin.db);
                Query(QStringLiteral("alter database %1 rename to %2").arg(quotedDbName(restoring), quotedDbName(params.database)), {}, admin.db);
                tx.commit();
                break;
            } catch (const DbError &e) {
                // object_in_use: someone is connected again.
                if (e.nativeCode() != QLatin1String("55006") || how.others == OthersConnected::Refuse || attempt >= 4)
                    throw;
                if (how.others == OthersConnected::Wait) {
                    others = waitForOthers(admin.db, params.database, how.waitMs);
                    if (!others.isEmpty())
                        refuse(others, QStringLiteral("等待 %1 秒后，").arg(how.waitMs / 1000));
                }
            }
        }
        ExecSql(QStringLiteral("drop database if exists %1").arg(quotedDbName(replaced)), {}, admin.db);
    } catch (const Error &e) {
        dropRestoring();
        if (e.message().startsWith(sourceFile) || e.message().startsWith(QStringLiteral("账套数据库")))
            throw;
        throw Error(QStringLiteral("恢复失败，账套保持原样：%1").arg(e.message()));
    }
}

void restore(const QString &sourceFile, const ConnectionParams &params, const SharedRestore &how)
{
    if (params.backend != Backend::Postgres) {
        restore(sourceFile, params, how.waitMs);
        return;
    }
    if (!QFileInfo(sourceFile).isFile())
        throw Error(QStringLiteral("备份文件 %1 不存在。").arg(sourceFile));
    QFile f(sourceFile);
    if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("PGDMP"))
        throw Error(QStringLiteral("%1 不是 PostgreSQL 账套的备份文件。").arg(sourceFile));
    f.close();
    restorePostgres(sourceFile, params, how);
}

void restore(const QString &sourceFile, const ConnectionParams &params, int lockWaitMs)
{
    if (!QFileInfo(sourceFile).isFile())
        throw Error(QStringLiteral("备份文件 %1 不存在。").arg(sourceFile));
    if (params.backend == Backend::Postgres) {
        QFile f(sourceFile);
        if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("PGDMP"))
            throw Error(QStringLiteral("%1 不是 PostgreSQL 账套的备份文件。").arg(sourceFile));
        f.close();
        restorePostgres(sourceFile, params, SharedRestore{});
        return;
    }
    const QString target = QFileInfo(params.file).absoluteFilePath();
    sweepStaleRestoreCopies(target);
    const QString source = QFileInfo(sourceFile).canonicalFilePath();
    for (const QString &own : QStringList{target, target + QStringLiteral("-wal"), target + QStringLiteral("-shm")})
        if (QFileInfo(own).exists() && QFileInfo(own).canonicalFilePath() == source)
            throw Error(QStringLiteral("%1 是账套正在使用的数据库文件，不能用它恢复自己。").arg(sourceFile));
    // Check the backup through and through before anything is overwritten.
    {
        QFile f(sourceFile);
        if (!f.open(QIODevice::ReadOnly) || !f.read(16).startsWith("SQLite format 3"))
            throw Error(QStringLiteral("%1 不是有效的账套备份文件。").arg(sourceFile));
    }
    const QStringList problems = sqliteProblems(sourceFile, true);
    if (!problems.isEmpty())
        throw Error(QStringLiteral("备份文件 %1 已经损坏，没有恢复（完整性检查：%2）。").arg(sourceFile, problems.first()));
    {
        RawDb d(sourceFile, SQLITE_OPEN_READONLY, true);
        QStringList v;
        try {
            if (!d.column("select name from sqlite_master where type = 'table' and name = 'SysSchema'").isEmpty())
                v = d.column("select max(SchemaVersion) from SysSchema");
        } catch (const Error &) {
        }
        const int version = v.isEmpty() ? 0 : v.first().toInt();
        if (version == 0)
            throw Error(QStringLiteral("%1 不是本程序的账套备份。").arg(sourceFile));
        if (version > schema::currentVersion())
            throw Error(QStringLiteral("备份的版本（%1）比本程序支持的版本（%2）新。").arg(version).arg(schema::currentVersion()));
        const QStringList problems = schema::layoutProblems(
            version, d.column("select name from sqlite_master where type = 'table'"),
            [&](const QString &t) { return d.column("select name from pragma_table_info(?)", t); });
        if (!problems.isEmpty())
            throw Error(QStringLiteral("%1 不是完整的账套备份，没有恢复：%2").arg(sourceFile, problems.mid(0, 3).join(QLatin1Char(' '))));
    }
    // What is replaced stays beside it until the restored set opens.
    const QString kept = target + QStringLiteral(".before-restore-") + QString::number(QCoreApplication::applicationPid());
    const bool hadTarget = QFileInfo::exists(target);
    setPending({});
    if (hadTarget) {
        removeWithJournal(kept);
        createPrivateFile(kept);
        try {
            sqliteCopy(target, kept, lockWaitMs, true);
        } catch (...) {
            removeWithJournal(kept);
            throw;
        }
    } else {
        QDir().mkpath(QFileInfo(target).absolutePath());
        createPrivateFile(target);
    }
    // One step in one write transaction: a copy that fails leaves the
    // working file as it was.
    try {
        sqliteCopy(sourceFile, target, lockWaitMs, false, true);
    } catch (const Error &e) {
        if (hadTarget)
            removeWithJournal(kept);
        else
            removeWithJournal(target);
        throw Error(QStringLiteral("恢复失败，账套保持原样：%1").arg(e.message()));
    }
    try {
        const QString name = tempName();
        open(params, name);
        Db::close(name);
    } catch (const Error &e) {
        if (!hadTarget) {
            removeWithJournal(target);
            throw Error(QStringLiteral("恢复失败：%1").arg(e.message()));
        }
        try {
            sqliteCopy(kept, target, lockWaitMs);
        } catch (const Error &e2) {
            throw Error(QStringLiteral("恢复后的账套无法打开（%1），放回原来的账套也失败（%2）；原来的账套保存在 %3。")
                            .arg(e.message(), e2.message(), kept));
        }
        removeWithJournal(kept);
        throw Error(QStringLiteral("恢复后的账套无法打开，已放回原来的账套：%1").arg(e.message()));
    }
    removeWithJournal(kept);
}

void removePendingFile()
{
    if (g_pendingFile[0])
        ::unlink(g_pendingFile);
}

void sweepTemporaryFiles(const QString &dir) { sweepStaleParts(dir); }

} // namespace qx::accountset
