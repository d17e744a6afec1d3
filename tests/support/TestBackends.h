#pragma once
#include "core/Database.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace qxtest {

// The back end the current pass of a test binary runs on.
qx::Backend currentBackend();
QString backendName();
bool isPostgres();

// A fresh, empty account-set database with the delivered rows, opened as
// the working connection; dropped again when the object goes away.
class ScratchDb {
public:
    explicit ScratchDb(bool withSchema = true);
    ~ScratchDb();
    const qx::ConnectionParams &params() const { return m_params; }
    QString dataDir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    qx::ConnectionParams m_params;
};

// A second operator at another machine: a connection of its own to the
// same account set, for writes made while the test's windows work.
class OtherOperator {
public:
    explicit OtherOperator(const ScratchDb &db, const QString &name = QStringLiteral("otherOperator")) : m_name(name)
    {
        m_db = qx::Db::open(db.params(), name);
    }
    ~OtherOperator()
    {
        m_db = QSqlDatabase();
        qx::Db::close(m_name);
    }
    QSqlDatabase db() const { return m_db; }
    OtherOperator(const OtherOperator &) = delete;
    OtherOperator &operator=(const OtherOperator &) = delete;

private:
    QString m_name;
    QSqlDatabase m_db;
};

// The data folder made ready for the program's own start-up: on
// PostgreSQL its default account set 001 points at `db` on the test server.
void prepareDataFolderForStart(const ScratchDb &db);

// Parameters of a new database on the test server (or a new file).
qx::ConnectionParams newDatabaseParams(const QString &folder);
void dropDatabase(const qx::ConnectionParams &params);

// A server set up as an administrator would (PostgreSQL only): `creator`
// may create databases, `plain` may not and owns the empty `premade`;
// `locked` refuses `plain` (CONNECT revoked); CONNECT on `postgres` is
// revoked from everyone but the superuser and `creator`. Both roles log in
// with kRolePassword. `refused` has no pg_hba entry. Everything made
// (and any database owned by the roles) goes when the object does.
class ServerSetup {
public:
    static constexpr const char *kRolePassword = "Qx-pw-1";
    ServerSetup();
    ~ServerSetup();
    // False (with the reason) when the server trusts every role, so that
    // passwords and pg_hba cannot be tried.
    bool usable(QString *why) const;
    qx::ConnectionParams as(const QString &role, const QString &database,
                            const QString &password = QLatin1String(kRolePassword)) const;
    // Runs a statement as the superuser on `database` (default: postgres).
    void exec(const QString &sql, const QString &database = QString()) const;
    QString creator, plain, premade, locked;
    QString refused = QStringLiteral("quovix_refused");
    ServerSetup(const ServerSetup &) = delete;
    ServerSetup &operator=(const ServerSetup &) = delete;
};

// A SQLite file with one damaged page: a leaf page of `table`'s tree from
// the middle of the table is overwritten with garbage (the file must be
// closed). Rows before it still read; reading past it fails.
void damageTablePage(const QString &file, const QString &table);
// A statement whose result fails part-way, after `rowsBefore` good rows,
// on the current back end.
QString failingPartWaySql(int rowsBefore);

// Runs the QtTest object once on SQLite and once on PostgreSQL when
// QUOVIX_TEST_PG names a server ("host=… port=… user=… password=…").
int runOnBackends(QObject *test, int argc, char **argv);
// Runs several test objects; the exit code counts every failure.
int runAll(const QList<QObject *> &dbTests, const QList<QObject *> &plainTests, int argc, char **argv);

} // namespace qxtest

namespace qxtest {

// Test objects register themselves, so a test binary's main needs no list.
struct Registration {
    Registration(QObject *(*make)(), bool needsDatabase);
};
// Runs every registered test object (database ones on each back end).
int runRegistered(int argc, char **argv);
// Before the application object: an offscreen run gets the smallest screen
// the windows must fit, 1366×768, instead of Qt's 800×800. The folder
// keeps the screen's description for the run.
void useSmallScreen(QTemporaryDir &folder, QSize size = QSize(1366, 768));
// A screen of an offscreen run: its size in the program's (logical)
// pixels and the desktop's scale (1.25 for 125 %). Qt scales it as a
// desktop at that scale does: the screen has logical × scale device pixels.
struct ScreenSpec {
    QString name;
    QSize logical;
    qreal scale = 1;
};
// Several screens side by side, the first the primary; a window moved to
// one lays itself out at that screen's scale.
void useScreens(QTemporaryDir &folder, const QList<ScreenSpec> &screens);

} // namespace qxtest

// QXTEST_REGISTER(MyTests, true) after the class: true when it needs a database.
#define QXTEST_REGISTER(Class, needsDatabase) \
    static qxtest::Registration qxtest_registration_##Class([]() -> QObject * { return new Class; }, needsDatabase)
