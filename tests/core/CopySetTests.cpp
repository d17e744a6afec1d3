// Moving an account set between back ends: every table, row, key position
// and picture arrives, counted and checked table by table; a target with
// data of its own, or a copy that fails or is stopped, leaves the target
// as it was.
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/CopySet.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Schema.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>

using namespace qx;
using namespace qx::accountset;

namespace {

QByteArray picture()
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    b.append('\0');
    for (int i = 0; i < 600; ++i)
        b.append(char(i * 7));
    return b;
}

// Two rows in every table of the layout: one with a value in each column
// (Chinese text, dates, yes/no, numbers, a picture), one with nothing but
// its key. One generated key is handed out and deleted again, so the key
// position lies above the highest kept key.
void fillEveryTable(QSqlDatabase db)
{
    Transaction tx(db);
    for (const TableDef &t : SchemaRegistry::working().tables()) {
        if (t.name == QLatin1String("SysSchema"))
            continue; // the version the set was made with, there already
        for (int row = 1; row <= 2; ++row) {
            QVariantMap values;
            int col = 0;
            for (const ColumnDef &c : t.columns) {
                ++col;
                if (row == 2)
                    continue;
                switch (c.type) {
                case ColType::Auto: break;
                case ColType::Int: values.insert(c.name, 9000 + col); break;
                case ColType::Float: values.insert(c.name, 1234.5678 + col); break;
                case ColType::Bool: values.insert(c.name, true); break;
                case ColType::Text: values.insert(c.name, QStringLiteral("华东“机电”'%1-%2").arg(col).arg(t.name)); break;
                case ColType::Memo: values.insert(c.name, QStringLiteral("第一行\n第二行 %1").arg(t.name)); break;
                case ColType::Date: values.insert(c.name, QDate(2026, 12, 14)); break;
                case ColType::DateTime: values.insert(c.name, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))); break;
                case ColType::Blob: values.insert(c.name, picture()); break;
                }
            }
            // A child row points at the first row of its parent.
            for (const Reference &r : t.references) {
                if (row == 2)
                    break;
                const TableDef *parent = SchemaRegistry::working().table(r.parent);
                for (int i = 0; i < r.columns.size(); ++i) {
                    const ColumnDef *key = parent->column(r.parentColumns.at(i));
                    if (r.zeroIsNone)
                        values.insert(r.columns.at(i), 0);
                    else if (key->type == ColType::Auto)
                        values.insert(r.columns.at(i), QueryValue(QStringLiteral("select min(%1) from %2").arg(key->name, parent->name), {}, db));
                    else
                        values.insert(r.columns.at(i),
                                      QStringLiteral("华东“机电”'%1-%2").arg(int(key - parent->columns.constData()) + 1).arg(parent->name));
                }
            }
            InsertRow(t.name, values, db);
        }
    }
    tx.commit();
    const qint64 gone = InsertRow(QStringLiteral("TClient"), {{"ClientCode", "GONE"}}, db);
    Query(QStringLiteral("delete from TClient where ClientID = ?"), {gone}, db);
}

qint64 lastClientKey(QSqlDatabase db) { return QueryValue(QStringLiteral("select max(ClientID) from TClient"), {}, db).toLongLong(); }

ConnectionParams sqliteFile(const QString &dir, const QString &name)
{
    ConnectionParams p;
    p.backend = Backend::Sqlite;
    p.file = dir + QLatin1Char('/') + name;
    return p;
}

// "table rows digest" per table, one line each: comparable, and a
// difference shows which table.
QString text(const QList<TableSum> &sums)
{
    QStringList out;
    for (const TableSum &s : sums)
        out << QStringLiteral("%1 %2 %3").arg(s.table).arg(s.rows).arg(QString::fromLatin1(s.digest));
    return out.join(QLatin1Char('\n'));
}

QString sumsOf(const ConnectionParams &p)
{
    const QString name = QStringLiteral("qxtSums");
    QList<TableSum> out;
    {
        QSqlDatabase db = accountset::open(p, name);
        out = tableSums(db);
    }
    Db::close(name);
    return text(out);
}

template <typename F>
void withSet(const ConnectionParams &p, F &&f)
{
    const QString name = QStringLiteral("qxtSet");
    {
        QSqlDatabase db = accountset::open(p, name);
        f(db);
    }
    Db::close(name);
}

// Databases made by a test on the server, dropped at its end.
struct Dropper {
    QList<ConnectionParams> made;
    ~Dropper()
    {
        for (const ConnectionParams &p : made) {
            try {
                qxtest::dropDatabase(p);
            } catch (const Error &) {
            }
        }
    }
};

} // namespace

class CopySetTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init() { m_db = std::make_unique<qxtest::ScratchDb>(); }
    void cleanup() { m_db.reset(); }

    // Source → SQLite → this back end → SQLite: the same counts and
    // checksums at every step, pictures byte for byte, and new keys above
    // every key the source handed out.
    void roundTripKeepsEveryTable()
    {
        fillEveryTable(Db::working());
        const QList<TableSum> sums = tableSums(Db::working());
        const QString source = text(sums);
        for (const TableSum &s : sums)
            QVERIFY2(s.rows >= 1 || s.table == QLatin1String("SysSchema"), qPrintable(s.table));
        const qint64 handedOut = lastClientKey(Db::working()) + 1;

        Dropper drop;
        const ConnectionParams a = sqliteFile(m_db->dataDir(), QStringLiteral("a.db"));
        const ConnectionParams b = qxtest::newDatabaseParams(m_db->dataDir());
        drop.made << b;
        const ConnectionParams c = sqliteFile(m_db->dataDir(), QStringLiteral("c.db"));
        CopyReport r = copySet(m_db->params(), a);
        QCOMPARE(text(r.tables), source);
        r = copySet(a, b);
        QCOMPARE(text(r.tables), source);
        r = copySet(b, c);
        QCOMPARE(text(r.tables), source);
        for (const ConnectionParams &p : {a, b, c})
            QCOMPARE(sumsOf(p), source);

        for (const ConnectionParams &p : {b, c}) {
            withSet(p, [&](QSqlDatabase db) {
                QCOMPARE(QueryValue(QStringLiteral("select GImage01 from TGoods where GImage01 is not null"), {}, db).toByteArray(), picture());
                QCOMPARE(QueryValue(QStringLiteral("select count(*) from TGoods where GImage02 is null"), {}, db).toInt(), 1);
                const qint64 next = InsertRow(QStringLiteral("TClient"), {{"ClientCode", "NEW"}}, db);
                QVERIFY2(next > handedOut, qPrintable(QStringLiteral("%1 <= %2").arg(next).arg(handedOut)));
            });
        }
    }

    // Targets that are not empty or not an account set are refused with a
    // message that says why, and keep what they hold.
    void refusesTargetThatIsNotEmpty_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("says");
        QTest::newRow("set with data") << "data" << QStringLiteral("已有数据");
        QTest::newRow("not an account set") << "foreign" << QStringLiteral("不是本程序的账套数据库");
        QTest::newRow("the source itself") << "self" << QStringLiteral("同一个数据库");
    }
    void refusesTargetThatIsNotEmpty()
    {
        QFETCH(QString, target);
        QFETCH(QString, says);
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "源账套客户"}});
        Dropper drop;
        ConnectionParams to = qxtest::newDatabaseParams(m_db->dataDir());
        if (target == QLatin1String("self")) {
            to = m_db->params();
        } else {
            drop.made << to;
            if (target == QLatin1String("data")) {
                accountset::create(to);
                withSet(to, [](QSqlDatabase db) { InsertRow(QStringLiteral("TQuo"), {{"QuoACode", "Q-2026-0001"}}, db); });
            } else {
                if (to.backend == Backend::Postgres)
                    accountset::create(to); // made, then turned into something else
                const QString name = QStringLiteral("qxtForeign");
                {
                    QSqlDatabase db = Db::open(to, name);
                    if (to.backend == Backend::Postgres)
                        Query(QStringLiteral("drop table SysSchema"), {}, db);
                    else
                        Query(QStringLiteral("create table Notes (n text)"), {}, db);
                    Query(QStringLiteral("create table Other (n text)"), {}, db);
                    Query(QStringLiteral("insert into Other values ('keep')"), {}, db);
                }
                Db::close(name);
            }
        }
        auto contents = [&] {
            const QString name = QStringLiteral("qxtLook");
            QStringList out;
            {
                QSqlDatabase db = Db::open(to, name);
                for (const QString &t : db.tables(QSql::Tables))
                    if (!schema::isInternalTable(t))
                        out << t.toLower() + QLatin1Char('=') + QueryValue(QStringLiteral("select count(*) from ") + dialect::identifier(t), {}, db).toString();
            }
            Db::close(name);
            out.sort();
            return out;
        };
        const QStringList before = contents();
        try {
            copySet(m_db->params(), to);
            QFAIL("copied into a target that is not empty");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QCOMPARE(contents(), before);
    }

    // A copy stopped by the operator or failing part-way (a table refuses
    // its rows after earlier tables were written) leaves the new set with
    // only its delivered rows.
    void stoppedOrFailedCopyLeavesNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("stopped") << true;
        QTest::newRow("failed") << false;
    }
    void stoppedOrFailedCopyLeavesNothing()
    {
        QFETCH(bool, cancel);
        fillEveryTable(Db::working());
        Dropper drop;
        const ConnectionParams to = qxtest::newDatabaseParams(m_db->dataDir());
        drop.made << to;
        accountset::create(to);
        const QString fresh = sumsOf(to);
        if (!cancel) {
            withSet(to, [&](QSqlDatabase db) {
                if (to.backend == Backend::Postgres) {
                    Query(QStringLiteral("create function qxt_refuse() returns trigger language plpgsql as $$ begin raise exception 'refused'; end $$"), {}, db);
                    Query(QStringLiteral("create trigger qxt_refuse before insert on TQuos for each row execute function qxt_refuse()"), {}, db);
                } else {
                    Query(QStringLiteral("create trigger qxt_refuse before insert on TQuos begin select raise(abort, 'refused'); end"), {}, db);
                }
            });
        }
        int tablesSeen = 0;
        bool thrown = false;
        try {
            const CopyReport r = copySet(m_db->params(), to, [&](const CopyProgress &p) {
                tablesSeen = p.tableIndex;
                return !(cancel && p.table == QLatin1String("TQuos"));
            });
            QVERIFY(r.cancelled);
        } catch (const Error &e) {
            thrown = true;
            QVERIFY2(e.message().contains(QStringLiteral("没有留下")), qPrintable(e.message()));
        }
        QCOMPARE(thrown, !cancel);
        QVERIFY2(tablesSeen > 1, "earlier tables were written first");
        QCOMPARE(sumsOf(to), fresh);
    }

    // A second operator cannot write into the target while it is filled
    // (the write waits and gives up); after the copy the set is the
    // source's and takes the write.
    void otherOperatorWaitsForTheCopy()
    {
        fillEveryTable(Db::working());
        const QString source = text(tableSums(Db::working()));
        Dropper drop;
        const ConnectionParams to = qxtest::newDatabaseParams(m_db->dataDir());
        drop.made << to;
        accountset::create(to);
        const QString other = QStringLiteral("qxtOtherOperator");
        QSqlDatabase odb = Db::open(to, other);
        const auto closeOther = qScopeGuard([&] {
            odb = QSqlDatabase();
            Db::close(other);
        });
        if (to.backend == Backend::Postgres)
            SetLockTimeout(odb, 300);
        else
            Query(QStringLiteral("pragma busy_timeout = 300"), {}, odb);
        bool tried = false, refused = false;
        copySet(m_db->params(), to, [&](const CopyProgress &p) {
            if (!tried && p.tableIndex > 3) {
                tried = true;
                refused = !ExecSql(QStringLiteral("insert into TClient (ClientCode) values ('OTHER')"), {}, odb);
            }
            return true;
        });
        QVERIFY(tried);
        QVERIFY(refused);
        QCOMPARE(sumsOf(to), source);
        QVERIFY(ExecSql(QStringLiteral("insert into TClient (ClientCode) values ('OTHER')"), {}, odb));
    }

    // quovix-admin copy-set between two sets of the list; a second copy
    // into the now filled set is refused.
    void adminCopySet()
    {
        const QString exe = qEnvironmentVariable("QUOVIX_ADMIN");
        if (exe.isEmpty())
            QSKIP("QUOVIX_ADMIN not set");
        qxtest::prepareDataFolderForStart(*m_db);
        withSet(links::find(QStringLiteral("001"))->connection(),
                [](QSqlDatabase db) { InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电"}}, db); });
        auto run = [&](const QStringList &args, int *code) {
            QProcess proc;
            proc.start(exe, QStringList{QStringLiteral("--data-dir"), DataFolder::path()} + args);
            proc.waitForFinished(120000);
            *code = proc.exitCode();
            return QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError());
        };
        int code = 0;
        QString out = run({QStringLiteral("init"), QStringLiteral("002"), QStringLiteral("分公司"), QStringLiteral("--file"), QStringLiteral("moved.db")}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        out = run({QStringLiteral("copy-set"), QStringLiteral("001"), QStringLiteral("002")}, &code);
        QVERIFY2(code == 0 && out.contains(QLatin1String("counts and checksums agree")), qPrintable(out));
        QCOMPARE(sumsOf(links::find(QStringLiteral("002"))->connection()), sumsOf(links::find(QStringLiteral("001"))->connection()));
        out = run({QStringLiteral("copy-set"), QStringLiteral("001"), QStringLiteral("002")}, &code);
        QVERIFY2(code == 1 && out.contains(QStringLiteral("已有数据")), qPrintable(out));
        out = run({QStringLiteral("copy-set"), QStringLiteral("001")}, &code);
        QCOMPARE(code, 2);
    }
};

QObject *makeCopySetTests() { return new CopySetTests; }

#include "CopySetTests.moc"
