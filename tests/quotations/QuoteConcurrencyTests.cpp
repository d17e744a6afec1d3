// Eight operators entering quotes on one account set at once, each through
// his own quote window in his own process.
#include "QuoteFixture.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"

#include <QProcess>
#include <QSqlQuery>
#include <memory>
#include <vector>

using namespace qx;
using mdtest::count;

class QuoteConcurrencyTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init() { m_db = std::make_unique<qxtest::ScratchDb>(qxtest::isPostgres()); }
    void cleanup()
    {
        Db::close();
        m_db.reset();
    }

    // Every quote stored once under its own number with all its lines; no
    // operator ever sees a message.
    void eightOperatorsSaving()
    {
        // ctest names the worker; a run by hand finds it beside the test.
        QString worker = QString::fromLocal8Bit(qgetenv("QUOVIX_QUOTE_WORKER"));
        if (worker.isEmpty() && QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/quovix-quote-worker")))
            worker = QCoreApplication::applicationDirPath() + QStringLiteral("/quovix-quote-worker");
        if (worker.isEmpty())
            QSKIP("QUOVIX_QUOTE_WORKER not set");
        const int processes = 8, quotes = qEnvironmentVariableIntValue("QUOVIX_QUOTE_WORKER_QUOTES") > 0
                                               ? qEnvironmentVariableIntValue("QUOVIX_QUOTE_WORKER_QUOTES")
                                               : 100;
        const int lines = 10;

        // The account set as the operators log into it: a link in the
        // shared data folder.
        DataFolder::ensure();
        LinkRow link;
        link.LinksCode = QStringLiteral("QX8");
        link.LinksName = QStringLiteral("并发测试");
        ConnectionParams p = m_db->params();
        if (qxtest::isPostgres()) {
            link.LinksMode = QLatin1String(kLinksModePostgres);
            link.LinksServer = p.server();
            link.LinksDB = p.database;
            link.LinksUser = p.user;
            links::save(link, p.password);
        } else {
            link.LinksMode = QLatin1String(kLinksModeSqlite);
            link.LinksDB = QStringLiteral("quotes.db");
            links::save(link);
            p = links::find(link.LinksCode)->connection();
            accountset::create(p);
        }
        accountset::open(p);
        qtest::seedFirm();
        DataFolder::closeListDb();

        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < processes; ++i) {
            auto pr = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            pr->setProcessEnvironment(env);
            pr->setProcessChannelMode(QProcess::MergedChannels);
            pr->start(worker, {m_db->dataDir(), link.LinksCode, QStringLiteral("W%1").arg(i), QString::number(quotes), QString::number(lines)});
            procs.push_back(std::move(pr));
        }
        int failures = 0;
        for (auto &pr : procs) {
            QVERIFY(pr->waitForFinished(1200000));
            if (pr->exitStatus() != QProcess::NormalExit || pr->exitCode() != 0) {
                ++failures;
                qWarning().noquote() << pr->readAll();
            }
        }
        QCOMPARE(failures, 0);

        const int total = processes * quotes;
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), total);
        QCOMPARE(count(QStringLiteral("select count(distinct QuoACode) from TQuo")), total);
        QCOMPARE(count(QStringLiteral("select count(distinct QuoTitle) from TQuo")), total);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), total * lines);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = 0")), total * lines);
        // Each line under the number of the quote it was entered with.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos s join TQuo h on h.QuoACode = s.QuosACode and h.QuoTitle = s.QuosMemo")),
                 total * lines);
        QCOMPARE(count(QStringLiteral("select count(*) from (select QuosACode from TQuos group by QuosACode having count(*) = ?) c"), {lines}),
                 total);
        // The line formula ran in each quote's save.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosMoney <> QuosPrice * QuosNumber")), 0);
        // Each kept its creation as its one change, under the number it was
        // stored with, however the numbers were drawn again meanwhile.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuoRevision r join TQuo h on h.QuoACode = r.QuoACode "
                                      "where r.RevNo = 1 and r.RevKind = '新建'")),
                 total);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuoRevision")), total);
    }
};

QXTEST_REGISTER(QuoteConcurrencyTests, true);
#include "QuoteConcurrencyTests.moc"
