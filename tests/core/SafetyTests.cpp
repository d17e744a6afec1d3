// Data safety: read errors are never fewer rows, restores are verified and
// undoable, backups finish under writers, private files, admin commands that
// fail write nothing.
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Error.h"
#include "core/Password.h"
#include "core/Session.h"

#include <QDirIterator>
#include <QProcess>
#include <QSqlQuery>
#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

using namespace qx;

namespace {

// Returns the permission bits of `path` (the low nine bits, owner, group and others) or -1 when
// `stat` fails, so a missing file never equals an expected mode such as 0600 or 0700.
int mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every file below a folder with its size and contents' time: "nothing
// written" means this does not change.
QStringList snapshot(const QString &dir)
{
    QStringList out;
    // Hidden entries and all subfolders are walked, and "." and ".." are skipped, so any file a
    // command adds anywhere under the folder shows up.
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Folders go in by name only, with a trailing slash: a folder that appears or goes changes
        // the list, but a folder's own time does not.
        if (f.isDir())
            out << f.filePath() + QLatin1Char('/');
        else
            out << QStringLiteral("%1 %2 %3").arg(f.filePath()).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
    }
    // Sorting makes two snapshots comparable entry by entry whatever order the iterator returned
    // them in.
    out.sort();
    return out;
}

// Inserts `n` goods rows in one transaction on `db`, by default the working connection. Codes are
// zero-padded to six digits, so i = 42 gives "G000042"; codes are unique and sort in insert order.
// The 40-character spec gives each row some bulk, so thousands of rows fill many pages. The result
// of each `exec` is not checked.
void fillGoods(int n, QSqlDatabase db = Db::working())
{
    Transaction tx(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsSpec) values (?, ?, ?)"));
    for (int i = 0; i < n; ++i) {
        q.addBindValue(QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("商品%1").arg(i));
        q.addBindValue(QString(40, QLatin1Char('x')));
        q.exec();
    }
    tx.commit();
}

} // namespace

// Each test function runs on a fresh scratch account set: `init` creates it before every test and
// `cleanup` drops it after.
class SafetyTests : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::ScratchDb> m_db;

    // Returns a skip reason when the backend is PostgreSQL and an empty string otherwise; callers
    // test `isEmpty()` and pass the same text to `QSKIP`.
    QString sqliteOnly()
    {
        return qxtest::isPostgres() ? QStringLiteral("damaged pages and files are a SQLite matter") : QString();
    }

private slots:
    void init() { m_db = std::make_unique<qxtest::ScratchDb>(); }
    void cleanup() { m_db.reset(); }

    // ------------------------------------------------------------ reads
    void readErrorIsNotTheEnd_data()
    {
        // `rowsBefore` is how many rows the statement delivers before it fails; `fails` says
        // whether it fails at all.
        QTest::addColumn<int>("rowsBefore");
        QTest::addColumn<bool>("fails");
        QTest::newRow("a whole result ends") << 0 << false;
        QTest::newRow("error on the first row") << 0 << true;
        QTest::newRow("error after 600 rows") << 600 << true;
    }
    void readErrorIsNotTheEnd()
    {
        QFETCH(int, rowsBefore);
        QFETCH(bool, fails);
        // The passing case is a two-row union, which is why a clean run must count exactly 2 rows.
        const QString sql = fails ? qxtest::failingPartWaySql(rowsBefore) : QStringLiteral("select 1 union all select 2");
        int rows = 0;
        bool threw = false;
        try {
            // `Query` and `NextRow` must throw `Error` on a read failure; returning false would
            // look like a normal end of the result, with fewer rows.
            QSqlQuery q = Query(sql);
            while (NextRow(q))
                ++rows;
        } catch (const Error &e) {
            threw = true;
            if (rowsBefore > 0) // the first row fails already when the statement runs
                QVERIFY2(e.message().contains(QStringLiteral("结果不完整")), qPrintable(e.message()));
        }
        // `threw` must equal `fails` in both directions: a whole result throws nothing, and a
        // failing one throws instead of ending early.
        QCOMPARE(threw, fails);
        if (!fails)
            QCOMPARE(rows, 2);

        // The batched data set says so too, rather than showing fewer rows.
        DataSet ds;
        // With batches of 100, the "600 rows" case completes six full batches before the failing
        // read, so the batched path is tested past its first fetch as well as on it.
        ds.setBatchSize(100);
        ds.setQuery(sql);
        threw = false;
        try {
            ds.open();
            ds.fetchAll();
        } catch (const Error &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
    }

    void damagedPageIsAnErrorNotFewerRows()
    {
        if (!sqliteOnly().isEmpty())
            QSKIP(qPrintable(sqliteOnly()));
        fillGoods(20000);
        // The connection is closed before the file is damaged, so no open handle keeps reading
        // pages it already has.
        Db::close();
        qxtest::damageTablePage(m_db->params().file, QStringLiteral("TGoods"));
        accountset::open(m_db->params());
        QSqlQuery q = Query(QStringLiteral("select GoodsCode from TGoods order by GoodsID"));
        int rows = 0;
        // The lambda is called at once; `rows` keeps the count reached before the throw.
        QVERIFY_THROWS_EXCEPTION(Error, [&] { while (NextRow(q)) ++rows; }());
        // A count strictly between 0 and 20000 shows that the rows before the damage were read and
        // the read then stopped with an error, instead of quietly skipping the rest.
        QVERIFY(rows > 0 && rows < 20000);
        // The set check must also report the damage, with the integrity-check finding listed
        // first.
        const auto report = accountset::check(m_db->params());
        QVERIFY(!report.problems.isEmpty());
        QVERIFY(report.problems.first().startsWith(QStringLiteral("完整性检查")));
    }

    void damagedSchemaIsCalledDamaged()
    {
        if (!sqliteOnly().isEmpty())
            QSKIP(qPrintable(sqliteOnly()));
        Db::close();
        {
            ConnectionParams p = m_db->params();
            // A separate named connection runs a truncating WAL checkpoint, so every page is in
            // the main file and the log is empty; otherwise SQLite would read page 1 from the log
            // and hide the bytes overwritten below.
            QSqlDatabase db = Db::open(p, QStringLiteral("flush"));
            Query(QStringLiteral("pragma wal_checkpoint(truncate)"), {}, db);
        }
        Db::close(QStringLiteral("flush"));
        QFile f(m_db->params().file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(100); // the table list, after the file header
        // 400 bytes overwrite the start of page 1 after the header, where the schema table's page
        // content begins.
        f.write(QByteArray(400, char(0x5A)));
        f.close();
        try {
            // Opening must fail with the "damaged" wording and not with the "not this program's"
            // wording, so damage is never reported as a foreign database.
            accountset::open(m_db->params());
            QFAIL("opened a damaged set");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("已经损坏")), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("不是本程序")), qPrintable(e.message()));
        }
    }

    // ------------------------------------------------------------ restore
    void restoreRefusesBadBackups_data()
    {
        // `kind` says how the backup is spoiled; `message` is text the error must contain. Kinds
        // that contain a space are SQL, or "only T", applied through `oddBackup`.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("one damaged table page") << "damaged" << "已经损坏";
        QTest::newRow("cut short") << "truncated" << "损坏";
        QTest::newRow("its own working file") << "self" << "不能用它恢复自己";
        QTest::newRow("not a database") << "junk" << "不是有效的账套备份";
        // An empty expected message makes `contains` always true, so this row only requires the
        // restore to throw.
        QTest::newRow("empty file") << "empty" << "";
        // Whole databases that are not a whole set of this program.
        QTest::newRow("a table missing") << "drop table TSend" << "缺少表 TSend";
        QTest::newRow("a column missing") << "alter table TQuos drop column QuosMemo" << "缺少字段 QuosMemo";
        QTest::newRow("only the version table") << "only SysSchema" << "缺少表";
        QTest::newRow("a newer version") << "update SysSchema set SchemaVersion = 99" << "新";
        QTest::newRow("a table of another program") << "create table Stranger (x integer)" << "不属于本程序的表";
        QTest::newRow("another program's database") << "only Stranger" << "不是本程序";
    }

    // A backup of a set changed by `change` (SQL, or "only T": every other
    // table dropped): made on a set of its own, which is dropped after.
    QString oddBackup(const QString &change)
    {
        const ConnectionParams p = qxtest::newDatabaseParams(m_db->dataDir() + QStringLiteral("/odd"));
        accountset::create(p);
        const QString bak = m_db->dataDir() + QStringLiteral("/odd.bak");
        {
            const QString name = QStringLiteral("odd");
            QSqlDatabase db = Db::open(p, name);
            // For "only T", `mid(5)` strips the five characters of "only ", e.g. "only SysSchema"
            // gives "SysSchema".
            if (change.startsWith(QLatin1String("only "))) {
                const QString keep = change.mid(5);
                // The stranger table is created before the listing, so it is listed too and
                // survives as the only table.
                if (keep == QLatin1String("Stranger"))
                    Query(QStringLiteral("create table Stranger (x integer)"), {}, db);
                QStringList tables;
                // Internal `sqlite%` tables and tables named like `TGoodsFts%` are left out of the
                // list, so they are not dropped by name here.
                QSqlQuery q = Query(qxtest::isPostgres()
                                        ? QStringLiteral("select table_name from information_schema.tables where table_schema = 'public'")
                                        : QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                                                         "and name not like 'TGoodsFts%'"),
                                    {}, db);
                while (q.next())
                    tables << q.value(0).toString();
                // `finish` ends the read on this connection before the tables are dropped through
                // it.
                q.finish();
                // The comparison ignores case because PostgreSQL lists unquoted names in lower
                // case, so "sysschema" must still match "SysSchema".
                for (const QString &t : tables)
                    if (t.compare(keep, Qt::CaseInsensitive) != 0)
                        Query(QStringLiteral("drop table %1 cascade").arg(t).replace(qxtest::isPostgres() ? QString() : QStringLiteral(" cascade"), QString()), {}, db);
            } else {
                Query(change, {}, db);
            }
            // The handle is released before the named connection is closed, the same order as
            // above.
            db = QSqlDatabase();
            Db::close(name);
        }
        accountset::backup(p, bak);
        qxtest::dropDatabase(p);
        return bak;
    }
    void restoreRefusesBadBackups()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const bool pg = qxtest::isPostgres();
        // A damaged page and restoring from its own working file are about a SQLite file, so these
        // two rows are skipped on PostgreSQL.
        if (pg && (kind == QLatin1String("damaged") || kind == QLatin1String("self")))
            QSKIP(qPrintable(sqliteOnly()));
        const ConnectionParams p = m_db->params();
        // 3000 goods and a marked quote make the set recognisable; after a refused restore it must
        // still hold exactly 3000 goods.
        fillGoods(3000);
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-KEEP')"));
        QString bak = m_db->dataDir() + QStringLiteral("/b.db");
        accountset::backup(p, bak);
        // Every kind with a space, including "only SysSchema" and "only Stranger", goes through
        // `oddBackup`; the good backup is removed first.
        if (kind.contains(QLatin1Char(' '))) {
            QFile::remove(bak);
            bak = oddBackup(kind);
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(QFile(bak).resize(0));
        } else if (kind == QLatin1String("damaged")) {
            qxtest::damageTablePage(bak, QStringLiteral("TGoods"));
        } else if (kind == QLatin1String("truncated")) {
            QFile f(bak);
            // Halving the file's size cuts the backup short, e.g. a 2 MB file becomes 1 MB.
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == QLatin1String("self")) {
            // The restore is pointed at the working file itself.
            bak = p.file;
        } else {
            QFile f(bak);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The remaining kind, "junk", replaces the backup with a short line of text that is no
            // database.
            f.write("SQLite format 2, not really");
        }
        // The working connection is closed before the restore, as a restore would need.
        Db::close();
        const QString folder = pg ? m_db->dataDir() : QFileInfo(p.file).absolutePath();
        // The files in the set's folder are listed before the attempt; the same list afterwards
        // shows a refused restore left no copy, part or journal behind.
        const QStringList before = QDir(folder).entryList(QDir::Files);
        try {
            accountset::restore(bak, p);
            QFAIL("restored a bad backup");
        } catch (const Error &e) {
            // Damage inside a dump is pg_restore's to word; any other file
            // is no dump at all.
            if (pg && kind == QLatin1String("junk"))
                message = QStringLiteral("不是 PostgreSQL 账套的备份文件");
            // On PostgreSQL a truncated dump only has to be refused, since its wording comes from
            // pg_restore.
            QVERIFY2((pg && kind == QLatin1String("truncated")) || e.message().contains(message), qPrintable(e.message()));
        }
        const QStringList after = QDir(folder).entryList(QDir::Files);
        QVERIFY2(after == before, qPrintable(after.join(QLatin1Char(' ')) + QStringLiteral(" | ") + before.join(QLatin1Char(' '))));
        // After the refusal the working set must pass the check with no problems.
        QVERIFY(accountset::check(p).problems.isEmpty());
        if (pg) { // nothing left on the server either
            ConnectionParams server = p;
            server.database = QStringLiteral("postgres");
            QSqlDatabase db = Db::open(server, QStringLiteral("server"));
            // Counts server databases whose names start with the set's name and contain
            // "_restoring_"; a refused restore must leave none.
            const int left = QueryValue(QStringLiteral("select count(*) from pg_database where datname like ?"),
                                        {QString(p.database + QStringLiteral("%_restoring_%"))}, db)
                                 .toInt();
            db = QSqlDatabase();
            Db::close(QStringLiteral("server"));
            QCOMPARE(left, 0);
        }
        // Reopening the set and counting 3000 goods shows the data is the data from before the
        // attempt.
        accountset::open(p);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TGoods")).toInt(), 3000);
    }

    // What killed restores left (a kept copy of the set, a half-restored or
    // replaced database) goes with the next restore; another operator
    // still connected to a server set keeps it from being replaced.
    void killedRestoreLeftoversGo()
    {
        const ConnectionParams p = m_db->params();
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-KEEP')"));
        const QString bak = m_db->dataDir() + QStringLiteral("/b.db");
        // The backup holds only the "BJ-KEEP" quote; "BJ-LATER" is added after it, so the live set
        // has 2 quotes and a successful restore brings it back to 1.
        accountset::backup(p, bak);
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-LATER')"));
        // `dead` ends every leftover name, in the place a killed run's own marker would be.
        const QString dead = QStringLiteral("999999999");
        QStringList leftovers;
        ConnectionParams server = p;
        server.database = QStringLiteral("postgres");
        // Runs one query on the server's "postgres" database through a short-lived connection; an
        // invalid result is read as "no such database".
        auto serverValue = [&](const QString &sql, const QVariantList &args) {
            QSqlDatabase db = Db::open(server, QStringLiteral("server"));
            const QVariant v = QueryValue(sql, args, db);
            db = QSqlDatabase();
            Db::close(QStringLiteral("server"));
            return v;
        };
        if (qxtest::isPostgres()) {
            // Creates one leftover database of each kind, named `<set>_restoring_<dead>` and
            // `<set>_replaced_<dead>`.
            for (const char *what : {"_restoring_", "_replaced_"}) {
                const QString name = p.database + QLatin1String(what) + dead;
                QSqlDatabase db = Db::open(server, QStringLiteral("server"));
                // The name is quoted so the server keeps its case and characters as given.
                Query(QStringLiteral("create database \"%1\"").arg(name), {}, db);
                db = QSqlDatabase();
                Db::close(QStringLiteral("server"));
                leftovers << name;
            }
            // Another operator at work: refused, the set as it was.
            QSqlDatabase other = Db::open(p, QStringLiteral("other"));
            Db::close();
            try {
                accountset::restore(bak, p);
                QFAIL("replaced a set in use");
            } catch (const Error &e) {
                QVERIFY2(e.message().contains(QStringLiteral("其他操作员正在使用")), qPrintable(e.message()));
            }
            QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo"), {}, other).toInt(), 2);
            other = QSqlDatabase();
            Db::close(QStringLiteral("other"));
        } else {
            for (const char *suffix : {"", "-journal"}) {
                const QString f = p.file + QStringLiteral(".before-restore-") + dead + QLatin1String(suffix);
                QFile file(f);
                QVERIFY(file.open(QIODevice::WriteOnly));
                leftovers << f;
            }
            Db::close();
        }
        // This restore must succeed and remove every leftover collected above.
        accountset::restore(bak, p);
        for (const QString &l : std::as_const(leftovers)) {
            if (qxtest::isPostgres())
                QVERIFY2(!serverValue(QStringLiteral("select 1 from pg_database where datname = ?"), {l}).isValid(), qPrintable(l));
            else
                QVERIFY2(!QFileInfo::exists(l), qPrintable(l));
        }
        accountset::open(p);
        // One quote left means the set is the backup's, without the later "BJ-LATER".
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo")).toInt(), 1);
    }

    void restoreGivesUpOnAHeldLock()
    {
        if (!sqliteOnly().isEmpty())
            QSKIP(qPrintable(sqliteOnly()));
        const ConnectionParams p = m_db->params();
        const QString bak = m_db->dataDir() + QStringLiteral("/b.db");
        accountset::backup(p, bak);
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-LATER')"));
        // An open transaction on the working connection holds the set while the restore runs.
        Transaction holding; // another operator in the middle of a save
        QElapsedTimer t;
        t.start();
        try {
            // The restore gets 300 as its wait limit and must give up with the "in use by another
            // program" wording; the elapsed check below shows it did not wait on indefinitely.
            accountset::restore(bak, p, 300);
            QFAIL("restored under a held lock");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("正被其他程序使用")), qPrintable(e.message()));
        }
        QVERIFY(t.elapsed() < 20000);
        // The held transaction commits after the refusal; the "BJ-LATER" row still being there
        // shows the set was not replaced.
        holding.commit();
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo where QuoACode = 'BJ-LATER'")).toInt(), 1);
        // A restore that gave up must also remove its "before-restore" copy from the set's folder.
        const QStringList left = QDir(QFileInfo(p.file).absolutePath()).entryList({QStringLiteral("*before-restore*")});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    // ------------------------------------------------------------ backup
    void backupFinishesUnderAWriter()
    {
        if (!sqliteOnly().isEmpty())
            QSKIP(qPrintable(sqliteOnly()));
        const ConnectionParams p = m_db->params();
        // 30000 goods give the backup enough to copy that the writer thread gets inserts in while
        // it runs.
        fillGoods(30000);
        const QString dir = m_db->dataDir() + QStringLiteral("/Backup");
        QDir().mkpath(dir);
        // Parts left by killed runs: a dead process's go, a live one's stay.
        const QString dead = dir + QStringLiteral("/old.db.999999999.part");
        const QString live = dir + QStringLiteral("/busy.db.%1.part").arg(QCoreApplication::applicationPid());
        // Creates empty files for the dead part, its journal and the live part, whose name carries
        // this process's own id.
        for (const QString &f : QStringList{dead, dead + QStringLiteral("-journal"), live}) {
            QFile x(f);
            QVERIFY(x.open(QIODevice::WriteOnly));
        }
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
        // The writer uses its own raw SQLite connection, not the Qt one, and inserts a "W" quote
        // about every millisecond until `stop`. The 5000 ms busy timeout makes it wait on locks
        // rather than fail at once; failed inserts are simply not counted.
        std::thread writer([&] {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(p.file).constData(), &db);
            sqlite3_busy_timeout(db, 5000);
            while (!stop) {
                if (sqlite3_exec(db, "insert into TQuo (QuoACode) values ('W')", nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++writes;
                sqlite3_sleep(1);
            }
            sqlite3_close(db);
        });
        const QString bak = dir + QStringLiteral("/under-load.db");
        QString failure;
        // The backup's error is caught into `failure`, so `stop` and `join` always run; a
        // still-joinable `std::thread` being destroyed would call `std::terminate`.
        try {
            accountset::backup(p, bak);
        } catch (const Error &e) {
            failure = e.message();
        }
        stop = true;
        writer.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // At least one insert proves the writer really ran alongside the backup.
        QVERIFY(writes > 0);
        // Parameters with only the backup file set let the check treat the backup as a set of its
        // own.
        ConnectionParams b;
        b.file = bak;
        QVERIFY(accountset::check(b).problems.isEmpty());
        // Besides being whole, the backup must be private to its owner.
        QCOMPARE(mode(bak), 0600);
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(!QFileInfo::exists(dead + QStringLiteral("-journal")));
        QVERIFY(QFileInfo::exists(live));
        QFile::remove(live);
        // Once the live part is removed, no "*.part*" file may remain, so the backup's own part
        // file is gone too.
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.part*")}), QStringList());
    }

    // A save that finds the disk full is refused in plain words and leaves
    // the database as it was (SQLite's page limit stands in for the disk).
    void fullDiskOnSave()
    {
        if (qxtest::isPostgres())
            QSKIP("the page limit is SQLite's; the server's disk_full code is read by the same words");
        fillGoods(10);
        // Capping `max_page_count` at the current page count keeps the file from growing, so the
        // 5000 inserts with 200-character specs run out of room inside the transaction.
        const int pages = QueryValue(QStringLiteral("pragma page_count")).toInt();
        Query(QStringLiteral("pragma max_page_count = %1").arg(pages));
        QString said;
        try {
            Transaction tx;
            for (int i = 0; i < 5000; ++i)
                Query(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsSpec) values (?, ?, ?)"),
                      {QStringLiteral("N%1").arg(i), QStringLiteral("新%1").arg(i), QString(200, QLatin1Char('y'))});
            tx.commit();
        } catch (const Error &e) {
            said = e.message();
        }
        // The error must carry the program's disk-full text and not SQLite's own English "database
        // or disk is full".
        QVERIFY2(said.contains(QString::fromUtf16(kDiskFullMessage)), qPrintable(said));
        QVERIFY(!said.contains(QLatin1String("full")));
        // Still 10 goods: the failed transaction left none of its inserts behind.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TGoods")).toInt(), 10);
        // The server's wording is recognised by its disk_full code, 53100, and pg_dump's "No space
        // left on device" text with no code.
        QVERIFY(SaysDiskFull(QStringLiteral("could not extend file \"base/16384/2619\""), QStringLiteral("53100")));
        QVERIFY(SaysDiskFull(QStringLiteral("pg_dump: error: could not write to output file: No space left on device")));
    }

    void killedBackupPartsGoAtStart()
    {
        // The first `ensure` creates the folders; the second must remove the part file whose name
        // carries `999999999` where a process id goes.
        DataFolder::ensure();
        const QString dead = DataFolder::backupDir() + QStringLiteral("/001-20250101-120000.db.999999999.part");
        QFile f(dead);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DataFolder::ensure();
        QVERIFY(!QFileInfo::exists(dead));
    }

    // ------------------------------------------------------------ files
    void filesAreCreatedPrivate()
    {
        // Under umask 022 new folders would default to 0755 and files to 0644, so the 0700 and
        // 0600 checks show the code sets private modes itself. The old umask is put back
        // afterwards.
        const mode_t old = ::umask(022);
        QTemporaryDir dir;
        DataFolder::setPath(dir.path() + QStringLiteral("/data"));
        DataFolder::ensure();
        SealSecret(QStringLiteral("pw"), DataFolder::keyFile());
        ::umask(old);
        QCOMPARE(mode(DataFolder::path()), 0700);
        QCOMPARE(mode(DataFolder::keyFile()), 0600);
        QCOMPARE(mode(DataFolder::listDbFile()), 0600);
        QCOMPARE(mode(DataFolder::databaseDir() + QStringLiteral("/Quovix.db")), 0600);
        // The list database is closed and the data folder set back to the scratch one before the
        // temporary folder is removed at the end of the scope.
        DataFolder::closeListDb();
        DataFolder::setPath(m_db->dataDir());
    }

    void codesAndNamesAreText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "B-01" << "分公司" << true;
        QTest::newRow("newline in code") << "B\n01" << "x" << false;
        QTest::newRow("tab in code") << "B\t01" << "x" << false;
        QTest::newRow("bytes that were not text") << QStringLiteral("B\uFFFD") << "x" << false;
        QTest::newRow("control character in name") << "B-02" << "分\x01公司" << false;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << "x" << false;
        // A code that is only a space counts as empty and must be refused.
        QTest::newRow("empty code") << " " << "x" << false;
    }
    void codesAndNamesAreText()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, ok);
        DataFolder::ensure();
        LinkRow row;
        row.LinksCode = code;
        row.LinksName = name;
        row.LinksMode = QLatin1String(kLinksModeSqlite);
        row.LinksDB = QStringLiteral("b.db");
        // A save must add exactly one link on success and none when it throws, so a refused row
        // leaves nothing written.
        const int before = links::all().size();
        bool threw = false;
        try {
            links::save(row);
        } catch (const Error &) {
            threw = true;
        }
        // A row marked ok must save without throwing, and every other row must throw.
        QCOMPARE(!threw, ok);
        QCOMPARE(links::all().size(), before + (ok ? 1 : 0));
    }
};

// ====================================================================
// quovix-admin: failing and read-only commands leave the folder as it was.
class AdminSafetyTests : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the admin program, read from `QUOVIX_ADMIN`; without it, every test is skipped.
    QString m_exe;

    // Runs the admin program and returns stdout followed by stderr. Closing stdin at once lets a
    // command that reads input, such as `--password-stdin`, see the end of input instead of
    // waiting. `*code` is -1 when the process did not exit normally.
    QString run(const QStringList &args, int *code)
    {
        QProcess proc;
        proc.start(m_exe, args);
        proc.closeWriteChannel();
        proc.waitForFinished(60000);
        *code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
        return QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError());
    }
    QString data() const { return m_dir->filePath(QStringLiteral("data")); }

private slots:
    // Every test starts from a fresh temporary folder whose data folder already holds set 002,
    // made by the program's own `init`.
    void init()
    {
        m_exe = qEnvironmentVariable("QUOVIX_ADMIN");
        if (m_exe.isEmpty())
            QSKIP("QUOVIX_ADMIN not set");
        m_dir = std::make_unique<QTemporaryDir>();
        int code = 0;
        const QString out = run({QStringLiteral("--data-dir"), data(), QStringLiteral("init"), QStringLiteral("002"), QStringLiteral("分公司")}, &code);
        QVERIFY2(code == 0, qPrintable(out));
    }
    void cleanup() { m_dir.reset(); }

    void failuresWriteNothing_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // "DATA" and "TOP" are placeholders, replaced in each argument by the data folder and the
        // temporary folder's root.
        const QString d = QStringLiteral("DATA");
        QTest::newRow("check, working file missing") << "remove 002.db" << QStringList{"--data-dir", d, "check", "002"} << "不存在";
        QTest::newRow("empty --data-dir") << "" << QStringList{"--data-dir", "", "list"} << "--data-dir";
        QTest::newRow("list, no such folder") << "" << QStringList{"--data-dir", d + "/nowhere", "list"} << "Links.db";
        QTest::newRow("check, no such folder") << "" << QStringList{"--data-dir", d + "/nowhere", "check", "001"} << "Links.db";
        QTest::newRow("list, empty Links.db") << "empty Links.db" << QStringList{"--data-dir", d, "list"} << "Links.db";
        QTest::newRow("init over an existing file") << "" << QStringList{"--data-dir", d, "init", "003", "x", "--file", "002.db"} << "已经存在";
        QTest::newRow("init with a tab in the code") << "" << QStringList{"--data-dir", d, "init", "0\t3", "x"} << "控制字符";
        QTest::newRow("restore from its own file") << "" << QStringList{"--data-dir", d, "restore", "002", d + "/Database/002.db"} << "恢复自己";
        QTest::newRow("no command") << "" << QStringList{"--data-dir", d} << "missing COMMAND";
        // An output path on the list of sets must be refused even with `--force`; the error names
        // the data folder.
        QTest::newRow("report over the list of sets") << "" << QStringList{"--data-dir", d, "report", "002", "--print", "5", "--entry", "1", "--out", d + "/Links.db", "--force"} << "数据文件夹";
        // The ".." path resolves to the working file of set 002, and it must be refused the same
        // way.
        QTest::newRow("report over the set, by a path with ..") << "" << QStringList{"--data-dir", d, "report", "002", "--print", "5", "--entry", "1", "--out", d + "/Backup/../Database/002.db", "--force"} << "数据文件夹";
        // The prepare step puts a file at out.pdf first; without `--force` it must be kept and the
        // error must name `--force`.
        QTest::newRow("report over an existing file") << "existing out.pdf" << QStringList{"--data-dir", d, "report", "002", "--print", "5", "--entry", "1", "--out", "TOP/out.pdf"} << "--force";
        QTest::newRow("report, --datasets with --print") << "" << QStringList{"--data-dir", d, "report", "002", "--print", "5", "--entry", "1", "--datasets", "3", "--out", "TOP/x.pdf"} << "--datasets";
        QTest::newRow("init, --server without --pg") << "" << QStringList{"--data-dir", d, "init", "003", "x", "--server", "h:5432"} << "--pg";
        QTest::newRow("init, --file with --pg") << "" << QStringList{"--data-dir", d, "init", "003", "x", "--pg", "--file", "a.db", "--server", "h", "--database", "d", "--user", "u"} << "--file";
        QTest::newRow("init, port not a number") << "" << QStringList{"--data-dir", d, "init", "003", "x", "--pg", "--server", "h:54x", "--database", "d", "--user", "u"} << "--server";
        // 70000 is above the highest port, 65535.
        QTest::newRow("init, port out of range") << "" << QStringList{"--data-dir", d, "init", "003", "x", "--pg", "--server", "h:70000", "--database", "d", "--user", "u"} << "--server";
        QTest::newRow("backup into a folder") << "" << QStringList{"--data-dir", d, "backup", "002", "TOP"} << "是文件夹";
        QTest::newRow("backup to a device") << "" << QStringList{"--data-dir", d, "backup", "002", "/dev/null"} << "不是普通文件";
        QTest::newRow("restore from a folder") << "" << QStringList{"--data-dir", d, "restore", "002", "TOP"} << "是文件夹";
        // Nothing is expected to answer on port 1 of the local host; the empty message only
        // requires a failing one-line error, and the password read from the closed stdin is empty.
        QTest::newRow("init --pg, no server") << ""
                                              << QStringList{"--data-dir", d, "init", "004", "x", "--pg", "--server", "127.0.0.1:1",
                                                             "--database", "nowhere", "--user", "u", "--password-stdin"}
                                              << "";
    }
    void failuresWriteNothing()
    {
        QFETCH(QString, prepare);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // "remove " is seven characters, so `mid(7)` gives the file name, e.g. "002.db".
        if (prepare.startsWith(QLatin1String("remove ")))
            QVERIFY(QFile::remove(data() + QStringLiteral("/Database/") + prepare.mid(7)));
        if (prepare == QLatin1String("empty Links.db"))
            QVERIFY(QFile(data() + QStringLiteral("/Links.db")).resize(0));
        if (prepare.startsWith(QLatin1String("existing "))) {
            // "existing " is nine characters, so `mid(9)` gives "out.pdf", created at the
            // temporary folder's root with the text "kept".
            QFile f(m_dir->filePath(prepare.mid(9)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("kept") == 4);
        }
        for (QString &a : args) {
            a.replace(QStringLiteral("DATA"), data());
            a.replace(QStringLiteral("TOP"), m_dir->path());
        }
        // The snapshot covers the whole temporary folder, the data folder and the report targets
        // alike.
        const QStringList before = snapshot(m_dir->path());
        QTest::qWait(20); // a rewrite would show in the times
        int code = 0;
        const QString out = run(args, &code);
        // The command must fail with a positive exit code: 0 would be success, and -1 would be a
        // crash or an abnormal end.
        QVERIFY2(code > 0, qPrintable(out));
        QVERIFY2(out.startsWith(QLatin1String("quovix-admin: ")), qPrintable(out));
        QVERIFY2(!out.trimmed().contains(QLatin1Char('\n')), qPrintable(out)); // one line, no usage dump
        QVERIFY2(out.contains(message), qPrintable(out));
        QCOMPARE(snapshot(m_dir->path()), before);
    }

    // The data folder on a full disk: opening the set, a backup and a new
    // set say so plainly and leave no part files. The disk is a small
    // memory file system mounted in a namespace of the command's own.
    void fullDisk()
    {
        // Mount point for the small file system, inside the test's temporary folder.
        const QString mnt = m_dir->filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(mnt));
        // $1 is the mount point, $2 the data folder and $3 the admin program. The script copies
        // the folder onto a 4 MB tmpfs, removes WAL and shared-memory files, fills the disk
        // completely and runs check and backup. It then frees the filler and refills the disk to
        // about 200 KB short of full before a second backup and an init. Each command is followed
        // by its "== code" line, and the last line lists Backup and Database.
        const QString script = QStringLiteral(
            "set -e; mount -t tmpfs -o size=4m tmpfs \"$1\"; cp -a \"$2\"/. \"$1\"/; rm -f \"$1\"/Database/*-wal \"$1\"/Database/*-shm;"
            "dd if=/dev/zero of=\"$1\"/fill bs=4k 2>/dev/null || true; set +e;"
            "\"$3\" --data-dir \"$1\" check 002; echo \"== $?\";"
            "\"$3\" --data-dir \"$1\" backup 002; echo \"== $?\";"
            "rm \"$1\"/fill; dd if=/dev/zero of=\"$1\"/fill bs=1k count=$(( $(df -k --output=avail \"$1\" | tail -1) - 200 )) 2>/dev/null;"
            "\"$3\" --data-dir \"$1\" backup 002; echo \"== $?\";"
            "\"$3\" --data-dir \"$1\" init 005 x; echo \"== $?\";"
            "echo \"B:$(ls -A \"$1\"/Backup) D:$(ls -A \"$1\"/Database)\"");
        QProcess proc;
        proc.setProcessChannelMode(QProcess::MergedChannels);
        // `unshare -Urm` runs the script as root in a new user namespace with a mount namespace of
        // its own, so the mount needs no privileges and is seen by no other process; the "sh"
        // after the script becomes $0.
        proc.start(QStringLiteral("unshare"), {QStringLiteral("-Urm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                               QStringLiteral("sh"), mnt, data(), m_exe});
        QVERIFY(proc.waitForFinished(120000));
        const QString out = QString::fromUtf8(proc.readAllStandardOutput());
        // Where namespaces or mounts are not allowed, the tool's own error text shows up and the
        // test is skipped.
        if (out.contains(QLatin1String("mount:")) || out.contains(QLatin1String("unshare:")))
            QSKIP(qPrintable(QStringLiteral("no private mount here: ") + out.left(200)));
        // Four commands give five parts. Part 0 is check's output; each later part starts with the
        // previous command's exit code, so part 4 holds init's code and the listing.
        const QStringList parts = out.split(QStringLiteral("== "));
        QCOMPARE(parts.size(), 5);
        const QString full = QString::fromUtf16(kDiskFullMessage);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(parts[i].contains(full), qPrintable(out));
            QVERIFY2(!parts[i].contains(QLatin1String("error")) && !parts[i].contains(QLatin1String("full")), qPrintable(out));
            // Parts 1 to 3 start with the exit codes of check and the two backups, each of which
            // must be 1; init's code sits in part 4 and is not checked here.
            QVERIFY2(i == 0 || parts[i].startsWith(QLatin1Char('1')), qPrintable(out)); // the exit code before it
        }
        // Nothing left behind: no backup or part file, no file for set 005.
        QCOMPARE(parts[4].section(QLatin1Char('\n'), 1).trimmed(), QStringLiteral("B: D:002.db"));
    }

    void checkAndRestoreOfDamagedFiles()
    {
        // A damaged working set: check says what it found; a damaged backup
        // is refused and the set stays whole.
        int code = 0;
        const QString bak = m_dir->filePath(QStringLiteral("b.db"));
        ConnectionParams p;
        p.file = data() + QStringLiteral("/Database/002.db");
        // The set's file is opened directly in this process to fill it, then closed so the admin
        // program finds it free.
        accountset::open(p);
        fillGoods(5000);
        Db::close();
        QString out = run({QStringLiteral("--data-dir"), data(), QStringLiteral("backup"), QStringLiteral("002"), bak}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        qxtest::damageTablePage(bak, QStringLiteral("TGoods"));
        out = run({QStringLiteral("--data-dir"), data(), QStringLiteral("restore"), QStringLiteral("002"), bak}, &code);
        // Restoring from the damaged backup must exit with 1 and the "damaged" wording, and the
        // check that follows must still find the set whole.
        QVERIFY2(code == 1 && out.contains(QStringLiteral("已经损坏")), qPrintable(out));
        out = run({QStringLiteral("--data-dir"), data(), QStringLiteral("check"), QStringLiteral("002")}, &code);
        QVERIFY2(code == 0 && out.contains(QLatin1String("ok")), qPrintable(out));

        // Damaging the working file itself must make check exit with 1 and name the integrity
        // check, without calling it another program's database.
        qxtest::damageTablePage(data() + QStringLiteral("/Database/002.db"), QStringLiteral("TGoods"));
        out = run({QStringLiteral("--data-dir"), data(), QStringLiteral("check"), QStringLiteral("002")}, &code);
        QVERIFY2(code == 1 && out.contains(QStringLiteral("完整性检查")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("不是本程序")), qPrintable(out));
    }
};

// Factory functions that hand each test object to the caller, which owns and runs it.
QObject *makeSafetyTests() { return new SafetyTests; }
QObject *makeAdminSafetyTests() { return new AdminSafetyTests; }

#include "SafetyTests.moc"
