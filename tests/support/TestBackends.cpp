/*
 * Shared test support that lets each database test run against SQLite and, when QUOVIX_TEST_PG is
 * set, also against a PostgreSQL server. runAll sets the file-wide g_backend before each pass.
 * Helpers such as newDatabaseParams, failingPartWaySql and ScratchDb read it, so they give
 * back-end-specific results only while a pass is running. ScratchDb gives each test a temporary
 * data folder and a fresh database, and tears both down in reverse order. ServerSetup makes and
 * removes throwaway roles and databases through a superuser connection, and registered test
 * objects are split by runRegistered into database and plain tests.
 */
#include "TestBackends.h"
#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cstdio>

namespace qxtest {

namespace {

// Starts as SQLite, so helpers called outside runAll use the file back end; runAll overwrites it
// for each pass and leaves it at the last back end run.
qx::Backend g_backend = qx::Backend::Sqlite;

qx::ConnectionParams pgServer()
{
    qx::ConnectionParams p;
    p.backend = qx::Backend::Postgres;
    p.host = QStringLiteral("127.0.0.1");
    p.user = QStringLiteral("postgres");
    const QString spec = qEnvironmentVariable("QUOVIX_TEST_PG");
    for (const QString &part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString k = part.section(QLatin1Char('='), 0, 0);
        const QString v = part.section(QLatin1Char('='), 1);
        if (k == QLatin1String("host")) p.host = v;
        else if (k == QLatin1String("port")) p.port = v.toInt();
        else if (k == QLatin1String("user")) p.user = v;
        else if (k == QLatin1String("password")) p.password = v;
    }
    return p;
}

} // namespace

qx::Backend currentBackend() { return g_backend; }
QString backendName() { return g_backend == qx::Backend::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"); }
bool isPostgres() { return g_backend == qx::Backend::Postgres; }

// Id128 renders the UUID as 32 hex digits without braces or dashes. The new name is therefore qxt_
// plus 16 of them, or 12 of them plus .db inside folder. Only parameters are made here; the caller
// creates the database or file.
qx::ConnectionParams newDatabaseParams(const QString &folder)
{
    if (g_backend == qx::Backend::Postgres) {
        qx::ConnectionParams p = pgServer();
        p.database = QStringLiteral("qxt_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        return p;
    }
    qx::ConnectionParams p;
    p.backend = qx::Backend::Sqlite;
    p.file = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".db");
    return p;
}

void dropDatabase(const qx::ConnectionParams &params)
{
    // A SQLite database needs no drop here; only PostgreSQL databases are removed.
    if (params.backend != qx::Backend::Postgres)
        return;
    // The drop runs from the postgres database because a database cannot be dropped over a
    // connection to itself; with (force) also ends any other session still attached to it.
    qx::ConnectionParams admin = params;
    admin.database = QStringLiteral("postgres");
    const QString name = QStringLiteral("qxtDrop");
    {
        // The inner block ends this handle's life before the named connection is closed, so no
        // copy of it is alive at that point.
        QSqlDatabase db = qx::Db::open(admin, name);
        qx::ExecSql(QStringLiteral("drop database if exists \"%1\" with (force)").arg(params.database), {}, db);
    }
    qx::Db::close(name);
}

void damageTablePage(const QString &file, const QString &table)
{
    int root = 0;
    {
        qx::ConnectionParams p;
        p.file = file;
        const QString name = QStringLiteral("qxtDamage");
        {
            QSqlDatabase db = qx::Db::open(p, name);
            // The truncating checkpoint moves everything from the write-ahead log into the main
            // file, so the bytes read from the file below are current.
            qx::Query(QStringLiteral("pragma wal_checkpoint(truncate)"), {}, db);
            root = qx::QueryValue(QStringLiteral("select rootpage from sqlite_master where type = 'table' and name = ?"), {table}, db).toInt();
        }
        qx::Db::close(name);
    }
    QFile f(file);
    // A missing table gives a root of 0. Page 1 is the schema page, whose contents start after the
    // 100-byte file header, and the offsets used below assume a page without that header.
    if (root <= 1 || !f.open(QIODevice::ReadWrite))
        qFatal("damageTablePage: no table %s in %s", qPrintable(table), qPrintable(file));
    // The page size is the big-endian 16-bit value at offset 16 of the file header, where 1 stands
    // for 65536.
    f.seek(16);
    const QByteArray ps = f.read(2);
    int pageSize = (uchar(ps[0]) << 8) | uchar(ps[1]);
    if (pageSize == 1)
        pageSize = 65536;
    // Down the middle child of each interior page to a leaf.
    int page = root;
    for (;;) {
        // Page n starts at (n - 1) × pageSize. On an interior table page (type 0x05) the cell
        // count sits at bytes 3–4 and the 2-byte cell pointers start at byte 12. Each cell begins
        // with its left child's 4-byte page number.
        f.seek(qint64(page - 1) * pageSize);
        const QByteArray d = f.read(pageSize);
        if (uchar(d[0]) != 0x05)
            break; // 0x0d: a leaf
        const int cells = (uchar(d[3]) << 8) | uchar(d[4]);
        // Picks the middle cell pointer: with 7 cells, at = 12 + 2 × 3 = 18, the fourth pointer,
        // whose cell's left child becomes the next page.
        const int at = 12 + 2 * (cells / 2);
        const int cell = (uchar(d[at]) << 8) | uchar(d[at + 1]);
        page = int((uchar(d[cell]) << 24) | (uchar(d[cell + 1]) << 16) | (uchar(d[cell + 2]) << 8) | uchar(d[cell + 3]));
    }
    // A root that is already a leaf holds the whole table, so damaging it would leave no good rows
    // before the damage.
    if (page == root)
        qFatal("damageTablePage: %s is too small to have a page of its own", qPrintable(table));
    f.seek(qint64(page - 1) * pageSize);
    // Every byte of the leaf is overwritten, so its page type and cell pointers no longer mean
    // anything.
    f.write(QByteArray(pageSize, char(0xA5)));
    f.close();
}

QString failingPartWaySql(int rowsBefore)
{
    // Integer overflow in SQLite, division by zero in PostgreSQL: both found
    // only when that row is computed.
    if (g_backend == qx::Backend::Postgres)
        return QStringLiteral("select n, 1 / (n - %1) from generate_series(1, %2) n").arg(rowsBefore + 1).arg(rowsBefore + 1000);
    // Example for rowsBefore = 3: either statement counts n from 1 to 1003 and fails on n = 4,
    // after rows 1 to 3. In SQLite the failing value is abs of the smallest 64-bit integer; in
    // PostgreSQL the divisor n - 4 becomes zero.
    return QStringLiteral("with recursive c(n) as (select 1 union all select n + 1 from c where n < %2) "
                          "select n, case when n = %1 then abs(-9223372036854775807 - 1) else n end from c")
        .arg(rowsBefore + 1)
        .arg(rowsBefore + 1000);
}

ServerSetup::ServerSetup()
{
    // The random tag gives each object its own role and database names. creator may log in and
    // create databases, plain may only log in and owns premade, and locked keeps no CONNECT for
    // public. quovix_refused is made only when absent and the destructor does not remove it, so it
    // stays on the server.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    creator = QStringLiteral("qxt_creator_") + tag;
    plain = QStringLiteral("qxt_plain_") + tag;
    premade = QStringLiteral("qxt_premade_") + tag;
    locked = QStringLiteral("qxt_locked_") + tag;
    const QString pw = QLatin1String(kRolePassword);
    exec(QStringLiteral("create role %1 login createdb password '%2'").arg(creator, pw));
    exec(QStringLiteral("create role %1 login password '%2'").arg(plain, pw));
    exec(QStringLiteral("create database %1 owner %2 encoding 'UTF8' template template0").arg(premade, plain));
    exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(locked));
    exec(QStringLiteral("revoke connect on database %1 from public").arg(locked));
    exec(QStringLiteral("revoke connect on database postgres from public"));
    exec(QStringLiteral("grant connect on database postgres to %1").arg(creator));
    exec(QStringLiteral("do $$ begin if not exists (select 1 from pg_roles where rolname = 'quovix_refused') then "
                        "create role quovix_refused login password '%1'; end if; end $$").arg(pw));
}

ServerSetup::~ServerSetup()
{
    // Collects premade, locked and every database owned by creator or plain, such as one a test
    // created as creator. It drops them, gives public CONNECT on postgres back, and then drops the
    // roles. Databases go first because drop owned does not remove databases and a role that still
    // owns one cannot be dropped.
    const QString name = QStringLiteral("qxtSetupAdmin");
    {
        qx::ConnectionParams admin = pgServer();
        admin.database = QStringLiteral("postgres");
        QSqlDatabase db = qx::Db::open(admin, name);
        QStringList dbs{premade, locked};
        QSqlQuery q = qx::Query(QStringLiteral("select datname from pg_database d join pg_roles r on r.oid = d.datdba where r.rolname in (?, ?)"),
                                {creator, plain}, db);
        while (qx::NextRow(q))
            dbs << q.value(0).toString();
        // Ends the result set before the same connection runs the drops.
        q.finish();
        for (const QString &d : std::as_const(dbs))
            qx::ExecSql(QStringLiteral("drop database if exists \"%1\" with (force)").arg(d), {}, db);
        qx::ExecSql(QStringLiteral("grant connect on database postgres to public"), {}, db);
        qx::ExecSql(QStringLiteral("drop owned by %1, %2").arg(creator, plain), {}, db);
        qx::ExecSql(QStringLiteral("drop role if exists %1").arg(creator), {}, db);
        qx::ExecSql(QStringLiteral("drop role if exists %1").arg(plain), {}, db);
    }
    qx::Db::close(name);
}

bool ServerSetup::usable(QString *why) const
{
    const QString name = QStringLiteral("qxtSetupAdmin");
    bool scram = false;
    {
        qx::ConnectionParams admin = pgServer();
        admin.database = QStringLiteral("postgres");
        QSqlDatabase db = qx::Db::open(admin, name);
        // Counts pg_hba rules that ask for scram-sha-256 or md5; zero such rules makes usable()
        // return false and, when why is given, set the reason.
        scram = qx::QueryValue(QStringLiteral("select count(*) from pg_hba_file_rules where auth_method in ('scram-sha-256', 'md5')"), {}, db).toInt() > 0;
    }
    qx::Db::close(name);
    if (!scram && why)
        *why = QStringLiteral("the test server trusts every role (start it with scripts/pg-cluster.sh)");
    return scram;
}

qx::ConnectionParams ServerSetup::as(const QString &role, const QString &database, const QString &password) const
{
    // Keeps the host and port from QUOVIX_TEST_PG and swaps in the given role, password and
    // database.
    qx::ConnectionParams p = pgServer();
    p.user = role;
    p.password = password;
    p.database = database;
    return p;
}

void ServerSetup::exec(const QString &sql, const QString &database) const
{
    // Each call opens and closes its own superuser connection under the name also used by the
    // destructor and usable(), so these calls must not overlap.
    const QString name = QStringLiteral("qxtSetupAdmin");
    {
        qx::ConnectionParams admin = pgServer();
        admin.database = database.isEmpty() ? QStringLiteral("postgres") : database;
        QSqlDatabase db = qx::Db::open(admin, name);
        qx::Query(sql, {}, db);
    }
    qx::Db::close(name);
}

ScratchDb::ScratchDb(bool withSchema)
{
    // The data folder points at the temporary directory before anything else, so the account set
    // and the list database land there. With withSchema false the database exists only as
    // parameters: nothing is created or opened.
    qx::DataFolder::setPath(m_dir.path());
    m_params = newDatabaseParams(m_dir.path());
    if (withSchema) {
        qx::accountset::create(m_params);
        qx::accountset::open(m_params);
    }
    qx::session() = qx::SessionState();
    // The session is reset and its DbMode set to 2 for PostgreSQL and 1 for SQLite.
    qx::session().DbMode = g_backend == qx::Backend::Postgres ? 2 : 1;
}

ScratchDb::~ScratchDb()
{
    // Connections close before the database is dropped. A SQLite file goes with m_dir, which
    // QTemporaryDir deletes when the members are destroyed after this body.
    qx::Db::close();
    qx::DataFolder::closeListDb();
    qx::DataFolder::setPath(QString());
    dropDatabase(m_params);
}

int runOnBackends(QObject *test, int argc, char **argv) { return runAll({test}, {}, argc, argv); }

int runAll(const QList<QObject *> &dbTests, const QList<QObject *> &plainTests, int argc, char **argv)
{
    // Plain tests run once. Database tests run once per back end, with PostgreSQL added only when
    // QUOVIX_TEST_PG is non-empty. The result sums qExec's return values, so 0 means every pass
    // succeeded.
    int failures = 0;
    for (QObject *t : plainTests)
        failures += QTest::qExec(t, argc, argv);
    QList<qx::Backend> backends{qx::Backend::Sqlite};
    if (!qEnvironmentVariableIsEmpty("QUOVIX_TEST_PG"))
        backends << qx::Backend::Postgres;
    else
        std::fprintf(stderr, "QUOVIX_TEST_PG not set: database tests run on SQLite only\n");
    for (qx::Backend b : backends) {
        // Set before the pass so every helper called by the tests sees the back end being run.
        g_backend = b;
        for (QObject *t : dbTests) {
            // The banner tells the passes apart in the log; flushing puts it ahead of the test's
            // own output.
            std::fprintf(stdout, "=== back end: %s\n", qPrintable(backendName()));
            std::fflush(stdout);
            failures += QTest::qExec(t, argc, argv);
        }
    }
    return failures;
}

} // namespace qxtest

namespace qxtest {

namespace {
// One registered test: its factory, and whether it runs on each back end.
struct Entry {
    QObject *(*make)();
    bool db;
};
// A function-local static is built on first use, so a Registration object in another file can
// append to it during its own static initialisation, whatever the order.
QList<Entry> &registry()
{
    static QList<Entry> r;
    return r;
}
} // namespace

Registration::Registration(QObject *(*make)(), bool needsDatabase) { registry().append({make, needsDatabase}); }

int runRegistered(int argc, char **argv)
{
    // QXTEST_ONLY=ClassName runs one test object (handy while working on it).
    const QString only = qEnvironmentVariable("QXTEST_ONLY");
    QList<QObject *> db, plain;
    for (const Entry &e : registry()) {
        QObject *o = e.make();
        // The filter is a case-sensitive substring of the class name, so QXTEST_ONLY=Tree would
        // also pick CategoryTreeTests. An object that is not picked is deleted at once.
        if (!only.isEmpty() && QLatin1String(o->metaObject()->className()).indexOf(only) < 0) {
            delete o;
            continue;
        }
        (e.db ? db : plain) << o;
    }
    const int failures = runAll(db, plain, argc, argv);
    // Every object made above is deleted only after all passes have run.
    qDeleteAll(db);
    qDeleteAll(plain);
    return failures;
}

void prepareDataFolderForStart(const ScratchDb &db)
{
    // On SQLite only the folder is ensured. On PostgreSQL the link row 001 is read, pointed at
    // db's server, database and user, and saved with db's password.
    qx::DataFolder::ensure();
    if (!isPostgres())
        return;
    qx::LinkRow row = *qx::links::find(QStringLiteral("001"));
    row.LinksMode = QLatin1String(qx::kLinksModePostgres);
    row.LinksServer = db.params().server();
    row.LinksDB = db.params().database;
    row.LinksUser = db.params().user;
    qx::links::save(row, db.params().password);
}

void useSmallScreen(QTemporaryDir &folder, QSize size)
{
    useScreens(folder, {{QStringLiteral("s"), size, 1}});
}

void useScreens(QTemporaryDir &folder, const QList<ScreenSpec> &screens)
{
    // Does nothing unless QT_QPA_PLATFORM is exactly offscreen and the folder exists, so a run on
    // a real display keeps its screens. It must run before the application object reads the
    // platform variable.
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || !folder.isValid())
        return;
    // The scale is the screen's dots per inch over Qt's base 96, as an X11
    // or Windows desktop reports it; Qt turns it into the screen's factor.
    QJsonArray list;
    int x = 0;
    for (const ScreenSpec &s : screens) {
        // Device pixels are logical × scale, rounded: 1366×768 at 1.25 gives 1708×960, with
        // logicalDpi 120.
        const QSize pixels = (QSizeF(s.logical) * s.scale).toSize();
        list.append(QJsonObject{{QStringLiteral("name"), s.name},
                                {QStringLiteral("x"), x},
                                {QStringLiteral("y"), 0},
                                {QStringLiteral("width"), pixels.width()},
                                {QStringLiteral("height"), pixels.height()},
                                {QStringLiteral("logicalDpi"), qRound(96 * s.scale)},
                                {QStringLiteral("logicalBaseDpi"), 96},
                                {QStringLiteral("dpr"), 1}});
        // Each screen starts where the previous one ends, so the screens sit in one row from x =
        // 0.
        x += pixels.width();
    }
    QFile cfg(folder.filePath(QStringLiteral("screen.json")));
    // The platform variable changes only after the file was written, so a failed write leaves the
    // plain offscreen platform.
    if (cfg.open(QIODevice::WriteOnly) && cfg.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), list}}).toJson()) > 0) {
        cfg.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + cfg.fileName().toLocal8Bit());
    }
}

} // namespace qxtest
