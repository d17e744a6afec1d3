// Setting up, attaching and restoring a set on a server as its
// administrator does, with roles that are not superusers: what the
// connection test says, where a set can be made, what a restore does to
// the others connected. The SQLite pass covers the command line's attach
// and the data folder's key.
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/PgSetup.h"
#include "core/Session.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qx;
using namespace qx::pgsetup;

Q_DECLARE_METATYPE(qx::pgsetup::Outcome)

namespace {

struct AdminRun {
    int code = -1;
    QString out;
};

AdminRun admin(const QString &dataDir, const QStringList &args, const QByteArray &input = {})
{
    AdminRun r;
    QProcess proc;
    proc.start(qEnvironmentVariable("QUOVIX_ADMIN"), QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    proc.write(input);
    proc.closeWriteChannel();
    proc.waitForFinished(120000);
    r.code = proc.exitCode();
    r.out = QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError());
    return r;
}

QStringList pgArgs(const ConnectionParams &p)
{
    return {QStringLiteral("--pg"), QStringLiteral("--server"), p.server(), QStringLiteral("--database"), p.database,
            QStringLiteral("--user"), p.user, QStringLiteral("--password-stdin")};
}

} // namespace

class PgSetupTests : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<qxtest::ServerSetup> m_server;

    // Why a case cannot run here; empty when it can.
    QString serverMissing()
    {
        if (!qxtest::isPostgres())
            return QStringLiteral("needs the PostgreSQL test server");
        m_server = std::make_unique<qxtest::ServerSetup>();
        QString why;
        return m_server->usable(&why) ? QString() : why;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        DataFolder::setPath(m_dir->path());
        session() = SessionState();
    }
    void cleanup()
    {
        Db::close();
        DataFolder::closeListDb();
        m_server.reset();
        DataFolder::setPath(QString());
        m_dir.reset();
    }

    // Each way a connection fails, told by its code and said so an
    // administrator knows what to do; nothing is created by asking.
    void connectionTestSaysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("port"); // 0: the test server's
        QTest::addColumn<qx::pgsetup::Outcome>("outcome");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("canCreate");
        const QString pw = QLatin1String(qxtest::ServerSetup::kRolePassword);
        QTest::newRow("wrong password") << "creator" << "premade" << "nope" << 0 << Outcome::WrongPassword << "密码" << false;
        QTest::newRow("no password") << "creator" << "premade" << "" << 0 << Outcome::WrongPassword << "请填写“数据库用户密码”" << false;
        QTest::newRow("port closed") << "creator" << "premade" << pw << 1 << Outcome::NoServer << "listen_addresses" << false;
        QTest::newRow("pg_hba refuses") << "refused" << "premade" << pw << 0 << Outcome::HbaRefused << "pg_hba.conf" << false;
        QTest::newRow("no connect privilege") << "plain" << "locked" << pw << 0 << Outcome::NoConnectPrivilege << "GRANT CONNECT" << false;
        QTest::newRow("missing, may create") << "creator" << "missing" << pw << 0 << Outcome::DatabaseMissing << "新建账套数据库" << true;
        QTest::newRow("missing, may not create") << "plain" << "missing" << pw << 0 << Outcome::DatabaseMissing << "CREATEDB" << false;
        QTest::newRow("empty, premade") << "plain" << "premade" << pw << 0 << Outcome::EmptyDatabase << "还没有数据表" << false;
        QTest::newRow("empty, no create right") << "creator" << "locked-open" << pw << 0 << Outcome::EmptyDatabase << "不能在其中建表" << false;
        QTest::newRow("not an account set") << "plain" << "foreign" << pw << 0 << Outcome::ForeignDatabase << "不是本程序的账套" << false;
    }
    void connectionTestSaysWhatIsWrong()
    {
        if (const QString why = serverMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QFETCH(QString, role);
        QFETCH(QString, database);
        QFETCH(QString, password);
        QFETCH(int, port);
        QFETCH(qx::pgsetup::Outcome, outcome);
        QFETCH(QString, says);
        QFETCH(bool, canCreate);
        const qxtest::ServerSetup &s = *m_server;
        const QString who = role == QLatin1String("creator") ? s.creator : role == QLatin1String("plain") ? s.plain : s.refused;
        QString db = database == QLatin1String("premade") ? s.premade : database == QLatin1String("locked") ? s.locked
                   : database.startsWith(QLatin1String("locked")) ? s.locked : s.premade + QStringLiteral("_") + database;
        if (database == QLatin1String("locked-open")) {
            // Reachable, but its schema is not the role's to build in.
            s.exec(QStringLiteral("grant connect on database %1 to %2").arg(s.locked, s.creator));
            s.exec(QStringLiteral("revoke create on schema public from public"), s.locked);
        }
        if (database == QLatin1String("foreign")) {
            s.exec(QStringLiteral("create database %1 owner %2 encoding 'UTF8' template template0").arg(db, s.plain));
            s.exec(QStringLiteral("create table their_orders (id int primary key, amount numeric)"), db);
        }
        ConnectionParams p = s.as(who, db, password);
        if (port)
            p.port = port;
        const Diagnosis d = diagnose(p);
        QVERIFY2(d.outcome == outcome, qPrintable(QStringLiteral("%1 [%2]").arg(d.message, d.sqlState)));
        QVERIFY2(d.message.contains(says), qPrintable(d.message));
        QCOMPARE(d.canCreate, canCreate);
        if (outcome == Outcome::DatabaseMissing || outcome == Outcome::NoConnectPrivilege || outcome == Outcome::HbaRefused)
            QVERIFY2(d.message.contains(db), qPrintable(d.message)); // the database typed, never "postgres"
        QVERIFY(!d.message.contains(QLatin1String("Data:postgres")));
        // Asking made nothing.
        if (outcome == Outcome::DatabaseMissing)
            QCOMPARE(diagnose(s.as(s.creator, db)).outcome, Outcome::DatabaseMissing);
    }

    // A role that may not connect to postgres sets up the database its
    // administrator made; a role that may create databases gets a new one;
    // neither is let in where a set or foreign tables are.
    void setsMadeWhereTheRoleMay()
    {
        if (const QString why = serverMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const qxtest::ServerSetup &s = *m_server;
        const ConnectionParams pre = s.as(s.plain, s.premade);
        createSet(pre);
        Diagnosis d = diagnose(pre);
        QVERIFY2(d.ok(), qPrintable(d.message));
        QVERIFY(d.version > 0);
        QVERIFY(d.message.contains(QString::number(d.version)));
        QVERIFY(verifySet(pre).ok());
        // A second create on it is refused with the way to use it.
        try {
            createSet(pre);
            QFAIL("created twice");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(s.premade) && e.message().contains(QLatin1String("attach")), qPrintable(e.message()));
        }
        // The role cannot create: the message names the database typed.
        const ConnectionParams missing = s.as(s.plain, s.premade + QStringLiteral("_new"));
        try {
            createSet(missing);
            QFAIL("created without CREATEDB");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(missing.database) && e.message().contains(QLatin1String("CREATE DATABASE")), qPrintable(e.message()));
        }
        QCOMPARE(diagnose(missing).outcome, Outcome::DatabaseMissing);
        // The creator makes it, and it opens as a set.
        const ConnectionParams made = s.as(s.creator, s.premade + QStringLiteral("_made"));
        createSet(made);
        QVERIFY(accountset::open(made).isOpen());
        Db::close();
        // An empty database is no set to attach.
        s.exec(QStringLiteral("create database %1 owner %2 encoding 'UTF8' template template0").arg(s.premade + QStringLiteral("_empty"), s.plain));
        QVERIFY_THROWS_EXCEPTION(Error, verifySet(s.as(s.plain, s.premade + QStringLiteral("_empty"))));
    }

    // The command line: init on the pre-made database without postgres,
    // attach (verified, listed) from another data folder, and both
    // refusals with their hint.
    void commandLineInitAndAttach()
    {
        if (qEnvironmentVariableIsEmpty("QUOVIX_ADMIN"))
            QSKIP("QUOVIX_ADMIN not set");
        if (!qxtest::isPostgres()) {
            // SQLite: attach a file that is a set, refuse one that is not.
            QVERIFY(admin(m_dir->path(), {QStringLiteral("init"), QStringLiteral("001"), QStringLiteral("总部")}).code == 0);
            QFile::copy(m_dir->filePath(QStringLiteral("Database/001.db")), m_dir->filePath(QStringLiteral("Database/copy.db")));
            AdminRun r = admin(m_dir->path(), {QStringLiteral("attach"), QStringLiteral("002"), QStringLiteral("副本"), QStringLiteral("--file"), QStringLiteral("copy.db")});
            QVERIFY2(r.code == 0 && r.out.contains(QLatin1String("attached 002")), qPrintable(r.out));
            QFile junk(m_dir->filePath(QStringLiteral("Database/junk.db")));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a database at all, just words");
            junk.close();
            r = admin(m_dir->path(), {QStringLiteral("attach"), QStringLiteral("003"), QStringLiteral("坏"), QStringLiteral("--file"), QStringLiteral("junk.db")});
            QVERIFY2(r.code != 0 && r.out.startsWith(QLatin1String("quovix-admin: ")), qPrintable(r.out));
            QCOMPARE(links::all().size(), 2);
            return;
        }
        if (const QString why = serverMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const qxtest::ServerSetup &s = *m_server;
        const ConnectionParams pre = s.as(s.plain, s.premade);
        const QByteArray pw = QByteArray(qxtest::ServerSetup::kRolePassword) + '\n';
        AdminRun r = admin(m_dir->path(), QStringList{QStringLiteral("init"), QStringLiteral("002"), QStringLiteral("服务器账套")} + pgArgs(pre), pw);
        QVERIFY2(r.code == 0, qPrintable(r.out));
        // Again on the same database: refused, pointing at attach.
        QTemporaryDir other;
        r = admin(other.path(), QStringList{QStringLiteral("init"), QStringLiteral("005"), QStringLiteral("再建")} + pgArgs(pre), pw);
        QVERIFY2(r.code != 0 && r.out.contains(QLatin1String("attach")) && r.out.contains(s.premade), qPrintable(r.out));
        r = admin(other.path(), QStringList{QStringLiteral("attach"), QStringLiteral("005"), QStringLiteral("另一台电脑")} + pgArgs(pre), pw);
        QVERIFY2(r.code == 0 && r.out.contains(QLatin1String("attached 005")), qPrintable(r.out));
        r = admin(other.path(), {QStringLiteral("list")});
        QVERIFY2(r.out.contains(QStringLiteral("005\t另一台电脑")), qPrintable(r.out));
        r = admin(other.path(), {QStringLiteral("check"), QStringLiteral("005")});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        // Wrong password and a missing database: said in words, nothing listed.
        r = admin(other.path(), QStringList{QStringLiteral("attach"), QStringLiteral("006"), QStringLiteral("x")} + pgArgs(pre), "wrong\n");
        QVERIFY2(r.code != 0 && r.out.contains(QStringLiteral("密码")), qPrintable(r.out));
        ConnectionParams gone = pre;
        gone.database = s.premade + QStringLiteral("_gone");
        r = admin(other.path(), QStringList{QStringLiteral("init"), QStringLiteral("007"), QStringLiteral("x")} + pgArgs(gone), pw);
        QVERIFY2(r.code != 0 && r.out.contains(gone.database) && !r.out.contains(QLatin1String("Data:postgres")), qPrintable(r.out));
        r = admin(other.path(), {QStringLiteral("list")});
        QVERIFY(!r.out.contains(QLatin1String("006")) && !r.out.contains(QLatin1String("007")));
    }

    // A list whose key file went missing is read without making a new one.
    void listWithoutKeyMakesNone()
    {
        if (qEnvironmentVariableIsEmpty("QUOVIX_ADMIN"))
            QSKIP("QUOVIX_ADMIN not set");
        DataFolder::ensure();
        LinkRow row = *links::find(QStringLiteral("001"));
        row.LinksCode = QStringLiteral("009");
        row.LinksMode = QLatin1String(kLinksModePostgres);
        row.LinksServer = QStringLiteral("db.example.com");
        row.LinksDB = QStringLiteral("firm");
        row.LinksUser = QStringLiteral("quovix");
        links::save(row, QStringLiteral("secret"));
        DataFolder::closeListDb();
        QVERIFY(QFile::remove(DataFolder::keyFile()));
        const AdminRun r = admin(m_dir->path(), {QStringLiteral("list")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("secret.key 不存在")), qPrintable(r.out));
        QVERIFY(!QFile::exists(DataFolder::keyFile()));
    }

    // A dump of another database is refused and the set stays; with
    // others connected the restore refuses, ends them, or waits for them,
    // and the restored set says it was replaced.
    void restoreOnSharedSet()
    {
        if (const QString why = serverMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const qxtest::ServerSetup &s = *m_server;
        const ConnectionParams set = s.as(s.creator, s.premade + QStringLiteral("_set"));
        createSet(set);
        accountset::open(set);
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-KEEP')"));
        Db::close();
        const QString good = m_dir->filePath(QStringLiteral("set.dump"));
        accountset::backup(set, good);
        {
            accountset::open(set);
            Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-LATER')"));
            Db::close();
        }

        // Someone else's database, dumped the same way.
        const QString foreignDb = s.premade + QStringLiteral("_foreign");
        s.exec(QStringLiteral("create database %1 owner %2 encoding 'UTF8' template template0").arg(foreignDb, s.creator));
        s.exec(QStringLiteral("create table invoices (id int primary key, total numeric)"), foreignDb);
        s.exec(QStringLiteral("alter table invoices owner to %1").arg(s.creator), foreignDb);
        const QString foreignDump = m_dir->filePath(QStringLiteral("foreign.dump"));
        accountset::backup(s.as(s.creator, foreignDb), foreignDump);
        try {
            accountset::restore(foreignDump, set, accountset::SharedRestore{accountset::OthersConnected::End, 1000});
            QFAIL("a foreign dump was restored");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("不是完整的账套备份")), qPrintable(e.message()));
        }
        auto codes = [&] {
            accountset::open(set);
            QStringList out;
            QSqlQuery q = Query(QStringLiteral("select QuoACode from TQuo order by QuoACode"));
            while (NextRow(q))
                out << q.value(0).toString();
            Db::close();
            return out.join(QLatin1Char(','));
        };
        QCOMPARE(codes(), QStringLiteral("BJ-KEEP,BJ-LATER"));

        // Another operator stays connected: refused, naming the connection.
        QSqlDatabase peer = Db::open(set, QStringLiteral("peer"));
        try {
            accountset::restore(good, set, accountset::SharedRestore{});
            QFAIL("restored under another operator");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("1 个连接")), qPrintable(e.message()));
        }
        QCOMPARE(codes(), QStringLiteral("BJ-KEEP,BJ-LATER"));

        // Waited for: the peer leaves while the restore waits.
        QTimer::singleShot(800, [&] {
            peer = QSqlDatabase();
            Db::close(QStringLiteral("peer"));
        });
        accountset::restore(good, set, accountset::SharedRestore{accountset::OthersConnected::Wait, 20000});
        QCOMPARE(codes(), QStringLiteral("BJ-KEEP"));
        // The pending notice went to the old set, the replaced one to the new.
        accountset::open(set);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from SysChange where ChangeTable = ? and ChangeKind = 'restored'"),
                            {QLatin1String(accountset::kRestoreJournalTable)})
                     .toInt(),
                 1);
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-AGAIN')"));
        Db::close();

        // Ended: the peer's connection is gone after the restore.
        peer = Db::open(set, QStringLiteral("peer"));
        QVERIFY(Query(QStringLiteral("select 1"), {}, peer).isActive());
        accountset::restore(good, set, accountset::SharedRestore{accountset::OthersConnected::End, 1000});
        QCOMPARE(codes(), QStringLiteral("BJ-KEEP"));
        QSqlQuery dead(peer);
        QVERIFY(!dead.exec(QStringLiteral("select 1")));
        peer = QSqlDatabase();
        Db::close(QStringLiteral("peer"));

        // A role that may not end another role's session says so; the set stays.
        accountset::open(set);
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-THIRD')"));
        Db::close();
        qxtest::ServerSetup &ms = *m_server;
        ms.exec(QStringLiteral("grant connect on database %1 to %2").arg(set.database, ms.plain));
        peer = Db::open(ms.as(ms.plain, set.database), QStringLiteral("peer"));
        try {
            accountset::restore(good, set, accountset::SharedRestore{accountset::OthersConnected::End, 1000});
            QFAIL("ended a session of another role");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QLatin1String("pg_signal_backend")), qPrintable(e.message()));
        }
        peer = QSqlDatabase();
        Db::close(QStringLiteral("peer"));
        QCOMPARE(codes(), QStringLiteral("BJ-KEEP,BJ-THIRD"));
    }
};

QObject *makePgSetupTests() { return new PgSetupTests; }

#include "PgSetupTests.moc"
