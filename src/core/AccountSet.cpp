#include "AccountSet.h"
#include "Error.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QUuid>
#include <sqlite3.h>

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

int userTableCount(QSqlDatabase db)
{
    if (Db::backend(db) == Backend::Postgres)
        return QueryValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = 'public'"), {}, db).toInt();
    return QueryValue(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name not like 'sqlite_%'"), {}, db).toInt();
}

// SQLite online backup from one file to another, page by page, while other
// connections keep working.
void sqliteCopy(const QString &from, const QString &to)
{
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    auto fail = [&](const QString &what) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(dst ? dst : src));
        if (src) sqlite3_close(src);
        if (dst) sqlite3_close(dst);
        throw Error(QStringLiteral("%1：%2").arg(what, msg));
    };
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(QStringLiteral("无法打开 %1").arg(from));
    sqlite3_busy_timeout(src, 10000);
    if (sqlite3_open_v2(QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail(QStringLiteral("无法写入 %1").arg(to));
    sqlite3_busy_timeout(dst, 10000);
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b)
        fail(QStringLiteral("无法复制数据库"));
    int rc;
    do {
        rc = sqlite3_backup_step(b, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("复制数据库失败"));
    sqlite3_close(src);
    sqlite3_close(dst);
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
    QStringList all{QStringLiteral("-h"), p.host, QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"), p.user};
    all << args;
    proc.start(pgTool(tool), all);
    if (!proc.waitForStarted(10000))
        throw Error(QStringLiteral("无法启动 %1，请确认已安装 PostgreSQL 客户端程序。").arg(tool));
    proc.waitForFinished(-1);
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        throw Error(QStringLiteral("%1 失败：%2").arg(tool, QString::fromLocal8Bit(proc.readAllStandardError()).trimmed()));
}

} // namespace

void create(const ConnectionParams &params)
{
    if (params.backend == Backend::Postgres) {
        bool made = false;
        {
            ScopedConnection admin(maintenanceParams(params));
            const bool exists = QueryValue(QStringLiteral("select 1 from pg_database where datname = ?"), {params.database}, admin.db).isValid();
            if (!exists) {
                Query(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(quotedDbName(params.database)), {}, admin.db);
                made = true;
            }
        }
        try {
            ScopedConnection c(params);
            if (userTableCount(c.db) > 0)
                throw Error(QStringLiteral("数据库 %1 中已有数据表，不能在其中新建账套。").arg(params.database));
            schema::create(c.db);
        } catch (...) {
            if (made) {
                ScopedConnection admin(maintenanceParams(params));
                ExecSql(QStringLiteral("drop database if exists %1").arg(quotedDbName(params.database)), {}, admin.db);
            }
            throw;
        }
        return;
    }
    if (QFileInfo::exists(params.file))
        throw Error(QStringLiteral("文件 %1 已经存在，不能覆盖。").arg(params.file));
    if (!QDir().mkpath(QFileInfo(params.file).absolutePath()))
        throw Error(QStringLiteral("无法创建文件夹 %1。").arg(QFileInfo(params.file).absolutePath()));
    // Built under a temporary name: a failure never leaves a half-made file.
    ConnectionParams tmp = params;
    tmp.file = params.file + QStringLiteral(".new");
    QFile::remove(tmp.file);
    try {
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
        if (v == 0)
            throw Error(QStringLiteral("%1 不是本程序的账套数据库。").arg(params.describe()));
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
    ScopedConnection c(params);
    r.version = schema::version(c.db);
    if (r.version == 0) {
        r.problems << QStringLiteral("没有版本记录：不是本程序的账套数据库。");
        return r;
    }
    if (r.version > schema::currentVersion())
        r.problems << QStringLiteral("版本 %1 比本程序支持的版本 %2 新。").arg(r.version).arg(schema::currentVersion());
    else if (r.version < schema::currentVersion())
        r.problems << QStringLiteral("版本 %1 较旧，打开时将升级到 %2。").arg(r.version).arg(schema::currentVersion());
    for (const TableDef &t : SchemaRegistry::working().tables()) {
        if (!Db::hasTable(t.name, c.db)) {
            r.problems << QStringLiteral("缺少表 %1。").arg(t.name);
            continue;
        }
        for (const ColumnDef &col : t.columns)
            if (!Db::hasColumn(t.name, col.name, c.db))
                r.problems << QStringLiteral("表 %1 缺少字段 %2。").arg(t.name, col.name);
    }
    if (params.backend == Backend::Sqlite) {
        QSqlQuery q = Query(QStringLiteral("pragma integrity_check"), {}, c.db);
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line != QLatin1String("ok"))
                r.problems << QStringLiteral("完整性检查：%1").arg(line);
        }
    }
    return r;
}

void backup(const ConnectionParams &params, const QString &destFile)
{
    if (QFileInfo::exists(destFile))
        throw Error(QStringLiteral("备份文件 %1 已经存在，不能覆盖。").arg(destFile));
    if (!QDir().mkpath(QFileInfo(destFile).absolutePath()))
        throw Error(QStringLiteral("无法创建文件夹 %1。").arg(QFileInfo(destFile).absolutePath()));
    const QString tmp = destFile + QStringLiteral(".part");
    QFile::remove(tmp);
    try {
        if (params.backend == Backend::Postgres) {
            runPgTool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("-f"), tmp,
                                                  QStringLiteral("-d"), params.database},
                      params);
        } else {
            if (!QFileInfo::exists(params.file))
                throw Error(QStringLiteral("账套数据库文件 %1 不存在。").arg(params.file));
            sqliteCopy(params.file, tmp);
        }
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    if (!QFile::rename(tmp, destFile)) {
        QFile::remove(tmp);
        throw Error(QStringLiteral("无法写入备份文件 %1。").arg(destFile));
    }
}

void restore(const QString &sourceFile, const ConnectionParams &params)
{
    if (!QFileInfo::exists(sourceFile))
        throw Error(QStringLiteral("备份文件 %1 不存在。").arg(sourceFile));
    if (params.backend == Backend::Postgres) {
        QFile f(sourceFile);
        if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("PGDMP"))
            throw Error(QStringLiteral("%1 不是 PostgreSQL 账套的备份文件。").arg(sourceFile));
        f.close();
        // pg_restore runs as one transaction: a failure leaves the database as it was.
        runPgTool(QStringLiteral("pg_restore"), {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                                                 QStringLiteral("--single-transaction"), QStringLiteral("-d"), params.database, sourceFile},
                  params);
        return;
    }
    // Check the backup before anything is overwritten.
    ConnectionParams src;
    src.backend = Backend::Sqlite;
    src.file = sourceFile;
    {
        QFile f(sourceFile);
        if (!f.open(QIODevice::ReadOnly) || !f.read(16).startsWith("SQLite format 3"))
            throw Error(QStringLiteral("%1 不是有效的账套备份文件。").arg(sourceFile));
    }
    {
        ScopedConnection c(src);
        const int v = schema::version(c.db);
        if (v == 0)
            throw Error(QStringLiteral("%1 不是本程序的账套备份。").arg(sourceFile));
        if (v > schema::currentVersion())
            throw Error(QStringLiteral("备份的版本（%1）比本程序支持的版本（%2）新。").arg(v).arg(schema::currentVersion()));
    }
    sqliteCopy(sourceFile, params.file);
}

} // namespace qx::accountset
