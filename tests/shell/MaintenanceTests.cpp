// Backup and restore from the maintenance dialog, compaction, and data
// initialisation: success said only for a checked copy, a bad backup
// replaces nothing, the ticked clearing statements run all or none.
#include "support/Modal.h"
#include "support/Mouse.h"
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/CopySet.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Session.h"
#include "shell/MaintenanceFrm.h"
#include "shell/SqlMngFrm.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qx;
using namespace qx::shell;

namespace {
int count(const QString &sql) { return QueryValue(sql).toInt(); }
// Two-column rows as "a=b c=d": what a table holds, in one comparable text.
// A second account set in the list, "002", in a database not made yet:
// a file of the Database folder, or a new database on the test server.
ConnectionParams addTargetSet()
{
    // Makes the parameters for a database that does not exist yet. A server target is saved with
    // server, database and user in the row and the password passed apart; a SQLite target keeps
    // only its file name.
    ConnectionParams p = qxtest::newDatabaseParams(DataFolder::databaseDir());
    LinkRow row;
    row.LinksCode = QStringLiteral("002");
    row.LinksName = QStringLiteral("分公司");
    if (p.backend == Backend::Postgres) {
        row.LinksMode = QLatin1String(kLinksModePostgres);
        row.LinksServer = p.server();
        row.LinksDB = p.database;
        row.LinksUser = p.user;
        links::save(row, p.password);
    } else {
        row.LinksMode = QLatin1String(kLinksModeSqlite);
        row.LinksDB = QFileInfo(p.file).fileName();
        links::save(row);
    }
    // The parameters are read back from the saved list entry rather than taken from p, so the test
    // uses what the list stores for "002".
    return links::find(QStringLiteral("002"))->connection();
}

// One line per table, "table rows digest", joined by newlines. Two sets with equal text have the
// same tables, row counts and digests in the same order, which is how copies are compared.
QString text(const QList<accountset::TableSum> &sums)
{
    QStringList out;
    for (const accountset::TableSum &s : sums)
        out << QStringLiteral("%1 %2 %3").arg(s.table).arg(s.rows).arg(QString::fromLatin1(s.digest));
    return out.join(QLatin1Char('\n'));
}

// The opened handle lives in its own block, so no copy of it is held when Db::close removes the
// "qxtSums" connection afterwards.
QString sumsOf(const ConnectionParams &p)
{
    QList<accountset::TableSum> out;
    {
        QSqlDatabase db = accountset::open(p, QStringLiteral("qxtSums"));
        out = accountset::tableSums(db);
    }
    Db::close(QStringLiteral("qxtSums"));
    return text(out);
}

// Rows are read on db, which defaults to the working connection. Rows (C001, 甲) and (C003, 丙) with
// inside "=" and between " " give "C001=甲 C003=丙".
QString pairs(const QString &sql, QStringView inside, QStringView between, QSqlDatabase db = Db::working())
{
    QStringList out;
    QSqlQuery q = Query(sql, {}, db);
    while (NextRow(q))
        out << q.value(0).toString() + inside + q.value(1).toString();
    return out.join(between);
}

} // namespace

class MaintenanceTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Each message text the hook receives, in the order said; tests read its last entry or filter
    // it.
    QStringList m_said;
    // What the message hook answers: true accepts the question, false declines it (the tests'
    // cancel).
    bool m_answer = true;
    // Counts calls to the program-exit hook, which stands in for ending the process after a
    // restore.
    int m_exits = 0;

private slots:
    // Each test gets a fresh scratch database, default answers and an empty message record. The
    // hooks catch every message and exit request, so no real box appears unless a test removes the
    // hook.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        DataFolder::ensure();
        m_said.clear();
        m_answer = true;
        m_exits = 0;
        ui::SetMessageHook([this](const ui::MessageRecord &r) {
            m_said << r.text;
            return m_answer;
        });
        SetProgramExit([this] { ++m_exits; });
    }
    // Hooks are removed first so later code shows real boxes. A restore leaves the working
    // database closed, so it is reopened before the scratch database is released.
    void cleanup()
    {
        ui::SetMessageHook({});
        SetProgramExit(nullptr);
        if (!Db::isOpen())
            Db::open(m_db->params());
        m_db.reset();
    }

    // A backup named by the set and the moment, listed; restoring it after
    // a change brings the set back and ends the program.
    void backupAndRestore()
    {
        QTemporaryDir dir;
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电设备有限公司"}, {"ClientFlag", "客户"}});
        TfrmBackupDataBase w;
        w.setFolder(dir.path());
        // cmdBackup returns the new file's path, or an empty string when the backup fails; the
        // failure text is then in m_said.
        const QString file = w.cmdBackup();
        QVERIFY2(!file.isEmpty(), qPrintable(m_said.join('\n')));
        QVERIFY(QFile::exists(file));
        QCOMPARE(m_said.last(), QStringLiteral("备份成功！文件备份在") + file);
        QCOMPARE(w.files()->count(), 1);
        // The list shows only the file name, so the full path must end with it.
        QVERIFY(file.endsWith(w.files()->item(0)->text()));

        // Clearing the table makes the restore visible: only the backup's copy can bring the row
        // back.
        Query(QStringLiteral("delete from TClient"));
        // Nothing chosen, or Cancel: nothing replaced, the program goes on.
        w.files()->setCurrentRow(-1);
        // No row chosen: the dialog refuses and asks for a choice before any question.
        QVERIFY(!w.cmdRestore());
        QCOMPARE(m_said.last(), QStringLiteral("请先在列表中选择要恢复的备份文件。"));
        w.files()->setCurrentRow(0);
        // Declining the confirmation must leave the emptied table as it is and not call the exit
        // hook.
        m_answer = false;
        QVERIFY(!w.cmdRestore());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 0);
        QCOMPARE(m_exits, 0);

        m_answer = true;
        QVERIFY(w.cmdRestore());
        QCOMPARE(m_said.last(), QStringLiteral("数据库已经成功恢复，请自行重启程序。"));
        QCOMPARE(m_exits, 1);
        // After a successful restore the working database is closed and the program is expected to
        // restart, so the test reopens it itself.
        Db::open(m_db->params());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1);
    }

    // Two backups from one dialog are two files; those quovix-admin makes
    // (named by the set's code) are listed beside them, newest first.
    void backupsListed()
    {
        QTemporaryDir dir;
        // The current set's code must match the prefix of the admin-made file name for it to be
        // listed.
        session().LinksCode = QStringLiteral("002");
        QFile admin(dir.filePath(QStringLiteral("002-20261213-214212.dump")));
        QVERIFY(admin.open(QIODevice::WriteOnly));
        admin.write("PGDMP");
        // Dating the file a day back puts it after the two new backups when the list is ordered
        // newest first.
        admin.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
        admin.close();
        TfrmBackupDataBase w;
        w.setFolder(dir.path());
        w.show();
        // Before any click, only the pre-made file is listed.
        QCOMPARE(w.files()->count(), 1);
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(w.findChild<QAbstractButton *>(QStringLiteral("btnBackup")), Qt::LeftButton);
        QCOMPARE(m_said.filter(QStringLiteral("备份成功！")).size(), 2);
        QCOMPARE(w.files()->count(), 3);
        QCOMPARE(w.files()->item(2)->text(), QFileInfo(admin).fileName());
        // Two backups made in quick succession must still get different names.
        QVERIFY(w.files()->item(0)->text() != w.files()->item(1)->text());
    }

    // On a server set the others connected are named; cancelled, nothing
    // changes; waited for (chosen in the real box) or ended, the set is
    // replaced once they are gone.
    void restoreAsksAboutOthers()
    {
        // Only a server can report other sessions on the same database.
        if (!qxtest::isPostgres())
            QSKIP("a SQLite set cannot tell who else uses it");
        QTemporaryDir dir;
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电设备有限公司"}, {"ClientFlag", "客户"}});
        TfrmBackupDataBase w;
        w.setFolder(dir.path());
        w.show();
        auto *backup = w.findChild<QAbstractButton *>(QStringLiteral("btnBackup"));
        auto *restore = w.findChild<QAbstractButton *>(QStringLiteral("btnRestore"));
        QTest::mouseClick(backup, Qt::LeftButton);
        QCOMPARE(w.files()->count(), 1);
        w.files()->setCurrentRow(0);
        Query(QStringLiteral("delete from TClient"));
        // A second connection named "peer" stands for another operator still connected.
        auto peer = std::make_unique<qxtest::OtherOperator>(*m_db, QStringLiteral("peer"));

        m_answer = false; // the cautious answer: 取消
        QTest::mouseClick(restore, Qt::LeftButton);
        // The question names how many other connections there are; here exactly the one peer.
        QVERIFY2(m_said.last().contains(QStringLiteral("以下 1 个连接")), qPrintable(m_said.last()));
        QCOMPARE(m_exits, 0);
        // Declining leaves the working connection open and the emptied table unchanged.
        QVERIFY(Db::isOpen());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 0);

        // 等他们退出后恢复, in the real box; the peer leaves a moment later.
        ui::SetMessageHook({});
        // The wait limit is set well above the 1.5 s after which the timer drops the peer, so the
        // wait ends because the peer leaves, not because of the limit.
        SetWaitForOthersMs(20000);
        QTimer::singleShot(1500, [&] { peer.reset(); });
        std::unique_ptr<qxtest::ModalDriver> done;
        // The first driver chooses to wait in the real box. It arms a second driver, up to 30 s,
        // for the box that follows, which it closes with Return.
        qxtest::ModalDriver choose([&](QWidget *box) {
            done = std::make_unique<qxtest::ModalDriver>([](QWidget *info) { QTest::keyClick(info, Qt::Key_Return); }, 30000);
            auto *wait = box->findChild<QAbstractButton *>(QStringLiteral("btnWaitSessions"));
            QVERIFY(wait);
            wait->click();
        });
        QTest::mouseClick(restore, Qt::LeftButton);
        QVERIFY(choose.seen());
        // The follow-up box was shown and closed, not left hanging open.
        QVERIFY(done && done->seen() && !done->leftOpen());
        QCOMPARE(m_exits, 1);
        // The timer has already dropped the peer by the time the restore finishes.
        QVERIFY(!peer);
        // The recording hook is installed again for the rest of the test.
        ui::SetMessageHook([this](const ui::MessageRecord &r) {
            m_said << r.text;
            return m_answer;
        });
        Db::open(m_db->params());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1);

        // 结束他们的连接并恢复: the peer's connection is ended.
        Query(QStringLiteral("delete from TClient"));
        // A fresh peer connects; with the hook answering true, the other choice ends its
        // connection and restores.
        peer = std::make_unique<qxtest::OtherOperator>(*m_db, QStringLiteral("peer"));
        m_answer = true;
        w.files()->setCurrentRow(0);
        QTest::mouseClick(restore, Qt::LeftButton);
        QCOMPARE(m_said.last(), QStringLiteral("数据库已经成功恢复，请自行重启程序。"));
        QCOMPARE(m_exits, 2);
        // The peer's connection was ended by the server, so any statement on it fails.
        QSqlQuery dead(peer->db());
        QVERIFY(!dead.exec(QStringLiteral("select 1")));
        peer.reset();
        Db::open(m_db->params());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1);
    }

    // A file that is no backup of ours replaces nothing.
    void damagedBackupRefused()
    {
        QTemporaryDir dir;
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电设备有限公司"}, {"ClientFlag", "客户"}});
        TfrmBackupDataBase w;
        w.setFolder(dir.path());
        // The file gets the name the dialog itself would give a backup at that moment, so it is
        // listed like a real one; 4096 bytes of 'x' cannot be a valid backup.
        QFile bad(w.backupPath(QDateTime(QDate(2026, 12, 1), QTime(8, 0))));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
        bad.close();
        // The folder is set again so the list is read afresh and includes the file just written.
        w.setFolder(dir.path());
        w.files()->setCurrentRow(0);
        QVERIFY(!w.cmdRestore());
        // The refusal says the current database did not change; the row count and open connection
        // below confirm it.
        QVERIFY(m_said.last().startsWith(QStringLiteral("恢复失败，当前数据库没有改变：")));
        QCOMPARE(m_exits, 0);
        QVERIFY(Db::isOpen());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1);
    }

    // Only ticked statements run, all in one transaction.
    void clearData()
    {
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "甲"}, {"ClientFlag", "客户"}});
        InsertRow(QStringLiteral("TQuo"), {{"QuoACode", "BJ-1"}, {"QuoFlag", "报价单"}});
        // A clearing action that is never ticked here; its statement would empty TClient.
        InsertRow(QStringLiteral("DicClearData"), {{"CdAction", "清除客户"}, {"CdF_Flag", false}, {"CdSQL", "delete from TClient"}});
        {
            TfrmClearData w;
            QListWidget *l = w.actions();
            for (int i = 0; i < l->count(); ++i)
                l->item(i)->setCheckState(l->item(i)->text() == QStringLiteral("清除报价单及合同") ? Qt::Checked : Qt::Unchecked);
            QVERIFY(w.cmdClear());
            // value() yields an empty string if fewer than two messages were said. The message
            // before the final notice reports the one action run.
            QCOMPARE(m_said.value(m_said.size() - 2), QStringLiteral("已经清除报价单及合同"));
            QCOMPARE(m_said.last(), QStringLiteral("您选择的数据已经被清除，请重新启动系统。"));
            QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 0);
            // TClient keeps its row because its action was not ticked.
            QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1);
        }
        // A failing statement after a good one: nothing cleared.
        InsertRow(QStringLiteral("TQuo"), {{"QuoACode", "BJ-2"}, {"QuoFlag", "报价单"}});
        // A ticked action whose statement fails, ticked together with the working "清除客户".
        InsertRow(QStringLiteral("DicClearData"), {{"CdAction", "坏语句"}, {"CdF_Flag", true}, {"CdSQL", "delete from NoSuchTable"}});
        TfrmClearData w;
        QListWidget *l = w.actions();
        for (int i = 0; i < l->count(); ++i) {
            const QString t = l->item(i)->text();
            l->item(i)->setCheckState(t == QStringLiteral("清除客户") || t == QStringLiteral("坏语句") ? Qt::Checked : Qt::Unchecked);
        }
        // Cleared so the check below sees only this run's messages.
        m_said.clear();
        QVERIFY(!w.cmdClear());
        // The TClient row survives, so the delete that ran before the failing statement was undone
        // with it.
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1);
        QVERIFY(!m_said.contains(QStringLiteral("您选择的数据已经被清除，请重新启动系统。")));
    }

    // Data initialisation while another operator's save holds the rows:
    // it waits at most the maintenance limit, clears nothing and says so
    // (on a server, with who is connected); the other save goes through.
    void clearDataWaitsForOthers()
    {
        InsertRow(QStringLiteral("TQuo"), {{"QuoACode", "BJ-1"}, {"QuoFlag", "报价单"}});
        qxtest::OtherOperator other(*m_db);
        QSqlQuery q(other.db());
        // On SQLite "begin immediate" takes the write lock at once; on a server the update below
        // locks the rows. Either way the other operator holds them until commit.
        QVERIFY(q.exec(qxtest::isPostgres() ? QStringLiteral("begin") : QStringLiteral("begin immediate")));
        QVERIFY(q.exec(QStringLiteral("update TQuo set QuoTitle = '他人修改'")));
        // A 300 ms limit keeps the test short; the guard puts the 30000 ms value back even if a
        // check fails.
        SetMaintenanceLockWaitMs(300);
        auto back = qScopeGuard([] { SetMaintenanceLockWaitMs(30000); });
        TfrmClearData w;
        QListWidget *l = w.actions();
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(l->item(i)->text() == QStringLiteral("清除报价单及合同") ? Qt::Checked : Qt::Unchecked);
        w.show();
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnClear")), Qt::LeftButton);
        QVERIFY(!m_said.contains(QStringLiteral("您选择的数据已经被清除，请重新启动系统。")));
        // The refusal explains that the data is in use; on a server it also lists the other
        // connections.
        QVERIFY2(m_said.last().contains(QStringLiteral("占用")), qPrintable(m_said.last()));
        if (qxtest::isPostgres())
            QVERIFY2(m_said.last().contains(QStringLiteral("正在使用账套的其他连接：")), qPrintable(m_said.last()));
        QVERIFY(q.exec(QStringLiteral("commit")));
        // The other operator's change went through untouched by the refused clearing.
        QCOMPARE(QueryValue(QStringLiteral("select QuoTitle from TQuo")).toString(), QStringLiteral("他人修改"));
        // Once the other save is done, the same click clears.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnClear")), Qt::LeftButton);
        QCOMPARE(m_said.last(), QStringLiteral("您选择的数据已经被清除，请重新启动系统。"));
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 0);
    }

    // 复制账套到其他数据库: the target picked from the list, the question
    // answered No (nothing made) and Yes (the set copied, equal table by
    // table); a second copy into the now filled set is refused and changes
    // nothing.
    void copySetWindow()
    {
        // Prepares the data folder's set list with the scratch set as "001", the set in use.
        qxtest::prepareDataFolderForStart(*m_db);
        session().LinksCode = QStringLiteral("001");
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电设备有限公司"}, {"ClientFlag", "客户"}});
        InsertRow(QStringLiteral("TQuo"), {{"QuoACode", "BJ-1"}, {"QuoFlag", "报价单"}, {"QuoDate", QDate(2026, 12, 14)}});
        const ConnectionParams target = addTargetSet();
        // Drops the target database at scope exit even on failure. Error is swallowed because the
        // database may never have been made, as when the question is declined.
        struct Drop {
            ConnectionParams p;
            ~Drop()
            {
                try {
                    qxtest::dropDatabase(p);
                } catch (const Error &) {
                }
            }
        } drop{target};
        TfrmCopySet w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *box = w.findChild<QComboBox *>(QStringLiteral("cboTarget"));
        QCOMPARE(box->count(), 1); // the set in use is not offered
        QVERIFY(qxtest::pickWithMouse(box, box->itemText(0)));
        auto *copy = w.findChild<QPushButton *>(QStringLiteral("btnCopy"));

        m_answer = false;
        QTest::mouseClick(copy, Qt::LeftButton);
        // Declining produces the question alone, with no further message.
        QCOMPARE(m_said.size(), 1);
        QVERIFY(m_said.last().contains(QStringLiteral("您确定要复制吗？")));
        // On SQLite, declining must not even create the target file.
        if (target.backend == Backend::Sqlite)
            QVERIFY(!QFile::exists(target.file));

        m_answer = true;
        QTest::mouseClick(copy, Qt::LeftButton);
        QVERIFY2(m_said.last().startsWith(QStringLiteral("复制完成")), qPrintable(m_said.last()));
        // The source is summed on the working connection and compared with the target table by
        // table.
        const QString source = text(accountset::tableSums(Db::working()));
        QCOMPARE(sumsOf(target), source);

        // A third click targets a set that now holds data; it is refused, sums stay equal, and the
        // window remains open.
        QTest::mouseClick(copy, Qt::LeftButton);
        QVERIFY2(m_said.last().startsWith(QStringLiteral("复制没有完成")) && m_said.last().contains(QStringLiteral("已有数据")),
                 qPrintable(m_said.last()));
        QCOMPARE(sumsOf(target), source);
        QVERIFY(w.isVisible());
    }

    // Closing the window while it copies (Esc, the title bar, 退出/取消)
    // stops the copy instead: nothing copied, the window stays; closed the
    // same way afterwards, it goes.
    void copySetWindowClosedWhileCopying_data()
    {
        // way selects how the window is closed: 0 Esc, 1 the title bar, 2 the btnQuit button.
        QTest::addColumn<int>("way");
        QTest::newRow("Esc") << 0;
        QTest::newRow("title bar") << 1;
        QTest::newRow("取消 button") << 2;
    }
    void copySetWindowClosedWhileCopying()
    {
        QFETCH(int, way);
        qxtest::prepareDataFolderForStart(*m_db);
        session().LinksCode = QStringLiteral("001");
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电设备有限公司"}, {"ClientFlag", "客户"}});
        const ConnectionParams target = addTargetSet();
        struct Drop {
            ConnectionParams p;
            ~Drop()
            {
                try {
                    qxtest::dropDatabase(p);
                } catch (const Error &) {
                }
            }
        } drop{target};
        // The target is made empty first; its sums are the baseline a cancelled copy must return
        // to.
        accountset::create(target);
        const auto fresh = sumsOf(target);
        auto *w = new TfrmCopySet;
        // With WA_DeleteOnClose a real close deletes the window; the QPointer turns null when that
        // happens.
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmCopySet> alive(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto close = [&] {
            if (way == 0)
                qxtest::pressEscape(w);
            else if (way == 1)
                qxtest::closeByTitleBar(w);
            else
                QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnQuit")), Qt::LeftButton);
        };
        bool closedWhileBusy = false;
        // A zero timer with w as context runs from the event loop while the copy is in progress.
        // It records whether the window was busy and then tries to close it.
        QTimer::singleShot(0, w, [&] {
            closedWhileBusy = w->busy();
            close();
        });
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnCopy")), Qt::LeftButton);
        // Proves the close attempt happened during the copy, not after it.
        QVERIFY(closedWhileBusy);
        QVERIFY(alive && w->isVisible());
        QCOMPARE(m_said.last(), QStringLiteral("复制已取消，目标账套中没有留下任何复制的数据。"));
        QCOMPARE(sumsOf(target), fresh);
        // Closed the same way once idle, the window now goes; QTRY waits for the deferred deletion
        // or hiding.
        close();
        QTRY_VERIFY(!alive || !w->isVisible());
        // Deleting a null QPointer's data is a no-op, so this only removes a window that was
        // hidden but not deleted.
        delete alive.data();
    }

    void compact()
    {
        // Declined, compaction shows only its question; accepted, it reports success.
        m_answer = false;
        CompactCurrentDatabase(nullptr);
        QCOMPARE(m_said.size(), 1);
        m_answer = true;
        CompactCurrentDatabase(nullptr);
        QCOMPARE(m_said.last(), QStringLiteral("数据库压缩成功！"));
    }

    // The console: reading holds nothing open; a change waits for 提交 or
    // 回滚; a failing statement says the database's error and loses no
    // earlier change.
    void sqlConsole()
    {
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "甲"}, {"ClientFlag", "客户"}});
        TfrmSqlMng w;
        auto enabled = [&](const char *b) { return w.findChild<QPushButton *>(QLatin1String(b))->isEnabled(); };
        w.editor()->setPlainText(QStringLiteral("select ClientCode, ClientName from TClient"));
        // A select fills the results and leaves no change pending, so commit stays disabled.
        w.cmdRun();
        QCOMPARE(w.results()->rowCount(), 1);
        QCOMPARE(w.results()->item(0, 1)->text(), QStringLiteral("甲"));
        QVERIFY(!w.pending() && !enabled("btnCommit"));

        // Rolled back first, then committed. The second pass therefore starts from "甲" again, and
        // only the commit leaves "乙" visible to the working connection.
        for (bool keep : {false, true}) {
            w.editor()->setPlainText(QStringLiteral("update TClient set ClientName = '乙'"));
            w.cmdRun();
            QVERIFY(w.pending() && enabled("btnCommit") && enabled("btnRollback"));
            w.editor()->setPlainText(QStringLiteral("update NoSuchTable set x = 1"));
            // A failing statement after the update must keep the console's pending change.
            w.cmdRun();
            QVERIFY(m_said.last().startsWith(QStringLiteral("当前语句(Update/Inser into)无需返回结果或语句执行有误，请自行核实。\n\n")));
            QVERIFY(m_said.last().size() > 40); // the database's own words follow
            QVERIFY(w.pending());
            // Read on the console's own connection, the change is still there after the failure.
            QCOMPARE(QueryValue(QStringLiteral("select ClientName from TClient"), {}, w.connection()).toString(), QStringLiteral("乙"));
            keep ? w.cmdCommit() : w.cmdRollback();
            QVERIFY(!w.pending());
            // Read on the working connection, the value shows whether rollback or commit took
            // effect.
            QCOMPARE(QueryValue(QStringLiteral("select ClientName from TClient")).toString(), keep ? QStringLiteral("乙") : QStringLiteral("甲"));
        }

        // Showing fields of a real table lists its columns; an unknown name empties the list and
        // explains why.
        w.showFields(QStringLiteral("TClient"));
        QVERIFY(w.fields()->count() > 10);
        w.showFields(QStringLiteral("NoSuchTable"));
        QCOMPARE(w.fields()->count(), 0);
        QCOMPARE(m_said.last(), QStringLiteral("当前表为虚拟表名，并不存在，所以无法加载字段名。"));
    }

    // The console works on a connection of its own: its pending change is
    // not what other windows see, it neither holds nor takes in their
    // saves, and it ends when the administrator says or after the idle
    // limit.
    void sqlConsoleHasItsOwnConnection()
    {
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "甲"}, {"ClientFlag", "客户"}});
        TfrmSqlMng w;
        w.resize(1366, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto press = [&](const char *b) { QTest::mouseClick(w.findChild<QPushButton *>(QLatin1String(b)), Qt::LeftButton); };
        auto *pending = w.findChild<QLabel *>(QStringLiteral("lblPending"));
        auto name = [] { return QueryValue(QStringLiteral("select ClientName from TClient where ClientCode = 'C001'")).toString(); };
        auto type = [&](const QString &sql) {
            w.editor()->clear();
            qxtest::typeText(w.editor(), sql);
        };
        type(QStringLiteral("update TClient set ClientName = '乙' where ClientCode = 'C001'"));
        press("btnRun");
        QVERIFY(pending->isVisible() && pending->text() == QStringLiteral("● 有未提交的修改"));
        // The working connection still reads "甲" while the console holds "乙", and no application
        // transaction is open.
        QCOMPARE(name(), QStringLiteral("甲")); // the other windows' connection
        QVERIFY(!Transaction::isOpen());

        // Another window saves meanwhile. On PostgreSQL it goes through and
        // stays through the console's 回滚; SQLite has one writer at a time,
        // so the save waits for its limit and says why, leaving nothing half
        // done.
        const bool sqlite = !qxtest::isPostgres();
        // On SQLite the working connection gives up after 300 ms on the console's write lock
        // instead of waiting long; 10000 ms is set back afterwards.
        if (sqlite)
            Query(QStringLiteral("pragma busy_timeout = 300"));
        QString refused;
        // A save from another window, run in its own Transaction; a refusal's message is kept for
        // the checks below.
        try {
            Transaction tx;
            InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C002"}, {"ClientName", "丙"}, {"ClientFlag", "客户"}});
            tx.commit();
        } catch (const Error &e) {
            refused = e.message();
        }
        if (sqlite) {
            Query(QStringLiteral("pragma busy_timeout = 10000"));
            QVERIFY2(refused.contains(QStringLiteral("数据库正被另一项修改占用")), qPrintable(refused));
        } else {
            QVERIFY2(refused.isEmpty(), qPrintable(refused));
        }
        press("btnRollback");
        QVERIFY(!pending->isVisible());
        QCOMPARE(name(), QStringLiteral("甲"));
        // On a server the other save stays after the console's rollback; on SQLite it never
        // happened.
        QCOMPARE(count(QStringLiteral("select count(*) from TClient where ClientCode = 'C002'")), sqlite ? 0 : 1);

        // Left pending, it is rolled back after the idle limit, and said.
        TfrmSqlMng::setIdleLimit(300);
        type(QStringLiteral("update TClient set ClientName = '丁' where ClientCode = 'C001'"));
        press("btnRun");
        // Cleared after the run so the only message counted is the automatic-rollback notice.
        m_said.clear();
        QTRY_VERIFY(!pending->isVisible());
        TfrmSqlMng::setIdleLimit(TfrmSqlMng::kIdleLimitMs);
        QCOMPARE(m_said.size(), 1);
        QVERIFY(m_said.first().contains(QStringLiteral("已自动回滚")));
        QCOMPARE(name(), QStringLiteral("甲"));
        QVERIFY(!w.pending());
    }

    // Closing the console with a change pending asks 提交 / 回滚 / 取消;
    // Esc and the title bar of the question keep the console open.
    void sqlConsoleClosingAsks_data()
    {
        // answer names the button to press, or "esc"/"titlebar" for closing the question itself;
        // closed and stored give the expected outcome.
        QTest::addColumn<QString>("answer"); // a button's name, "esc" or "titlebar"
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("commit") << "btnCommitPending" << true << "乙";
        QTest::newRow("roll back") << "btnRollbackPending" << true << "甲";
        QTest::newRow("cancel") << "btnKeepPending" << false << "甲";
        QTest::newRow("esc") << "esc" << false << "甲";
        QTest::newRow("title bar") << "titlebar" << false << "甲";
    }
    void sqlConsoleClosingAsks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "甲"}, {"ClientFlag", "客户"}});
        // The hook is removed so the real question box appears and the driver can act on it.
        ui::SetMessageHook(nullptr); // the real question
        auto *w = new TfrmSqlMng;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmSqlMng> alive(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        qxtest::typeText(w->editor(), QStringLiteral("update TClient set ClientName = '乙'"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnRun")), Qt::LeftButton);
        QVERIFY(w->pending());
        qxtest::ModalDriver driver([answer](QWidget *box) {
            if (answer == QLatin1String("esc"))
                qxtest::pressEscape(box);
            else if (answer == QLatin1String("titlebar"))
                qxtest::closeByTitleBar(box);
            else
                QTest::mouseClick(box->findChild<QPushButton *>(answer), Qt::LeftButton);
        });
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        // The question box was seen, closed by the driver's action and not left open; its object
        // name is checked next.
        QVERIFY(driver.seen() && !driver.leftOpen());
        QCOMPARE(driver.name(), QStringLiteral("msgAskChoice"));
        // QTRY because deletion on close is deferred to the event loop.
        QTRY_COMPARE(alive.isNull(), closed);
        QCOMPARE(QueryValue(QStringLiteral("select ClientName from TClient")).toString(), stored);
        if (!closed) {
            QVERIFY(alive->pending());
            // The console still holds the change; deleting it rolls the change back, as the next
            // check shows.
            delete alive.data(); // rolls back
            QCOMPARE(QueryValue(QStringLiteral("select ClientName from TClient")).toString(), QStringLiteral("甲"));
        }
    }

    // Results of one table with its key are edited in place and written by
    // key inside the console's transaction; other results say why not.
    void sqlConsoleEditsResults()
    {
        // a is the new row's key, used later to read a column the edits never touched.
        const qint64 a = InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "甲"}, {"ClientFlag", "客户"}});
        InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C002"}, {"ClientName", "乙"}, {"ClientFlag", "客户"}});
        TfrmSqlMng w;
        // Each query with the refusal text expected when editing it; an empty why means the result
        // is editable.
        const struct {
            const char *sql;
            const char *why; // empty: editable
        } cases[] = {
            {"select ClientID, ClientCode, ClientName from TClient order by ClientCode", ""},
            {"SELECT * FROM TClient WHERE ClientFlag = '客户'", ""},
            {"select ClientCode, ClientName from TClient", "结果中没有主键列 ClientID，结果不能编辑。"},
            {"select c.ClientID from TClient c join TContact t on t.ContClientCode = c.ClientCode", "只有从一个数据表直接查询的结果才能编辑。"},
            {"select ClientID, count(*) as n from TClient group by ClientID", "只有从一个数据表直接查询的结果才能编辑。"},
        };
        for (const auto &c : cases) {
            w.editor()->setPlainText(QString::fromUtf8(c.sql));
            w.cmdRun();
            const QString why = QString::fromUtf8(c.why);
            // resultTable() is empty exactly when the result cannot be edited.
            QCOMPARE(w.resultTable().isEmpty(), !why.isEmpty());
            if (!why.isEmpty()) {
                w.cmdResultEdit();
                QCOMPARE(m_said.last(), why);
                QVERIFY(!w.resultEditing());
            }
        }
        w.editor()->setPlainText(QStringLiteral("select ClientID, ClientCode, ClientName from TClient order by ClientCode"));
        w.cmdRun();
        w.cmdResultEdit();
        QVERIFY(w.resultEditing());
        // The key column is not editable in the table.
        QVERIFY(!(w.results()->item(0, 0)->flags() & Qt::ItemIsEditable)); // the key is the database's
        // The quote in the new name checks that values are written as values, not pasted into SQL.
        w.results()->item(0, 2)->setText(QStringLiteral("甲'改"));
        // The new row is appended at index 2 after the two read rows.
        w.cmdResultNew();
        w.results()->item(2, 1)->setText(QStringLiteral("C003"));
        w.results()->item(2, 2)->setText(QStringLiteral("丙"));
        // Row 1 (C002) is current. Declining the delete keeps three rows; accepting it removes the
        // row and says the removal is not yet saved.
        w.results()->setCurrentCell(1, 1);
        m_answer = false;
        w.cmdResultDelete();
        QCOMPARE(w.results()->rowCount(), 3);
        m_answer = true;
        w.cmdResultDelete();
        QCOMPARE(m_said.last(), QStringLiteral("您已经删除了一条记录，但还没保存。"));
        w.cmdResultSave();
        QVERIFY(!w.resultEditing());
        QVERIFY(w.pending());
        // What the console's own transaction holds.
        auto names = [&] { return pairs(QStringLiteral("select ClientCode, ClientName from TClient order by ClientCode"), u"=", u" ", w.connection()); };
        // Read on the console's connection: C002 is gone, C001 renamed and C003 added.
        QCOMPARE(names(), QStringLiteral("C001=甲'改 C003=丙"));
        // ClientFlag, outside the result, is still as inserted for row a.
        QCOMPARE(QueryValue(QStringLiteral("select ClientFlag from TClient where ClientID = ?"), {a}).toString(), QStringLiteral("客户"));
        // After saving, the result is read again, so the new row shows the key the database gave
        // it.
        QCOMPARE(w.results()->rowCount(), 2); // read again, with the new key
        QVERIFY(!w.results()->item(1, 0)->text().isEmpty());
        // 取消 puts the row back as read.
        w.cmdResultEdit();
        w.results()->setCurrentCell(0, 2);
        w.results()->item(0, 2)->setText(QStringLiteral("不要"));
        // Cancelling edit mode puts back the values as last read.
        w.cmdResultCancel();
        QCOMPARE(w.results()->item(0, 2)->text(), QStringLiteral("甲'改"));
        // Rolling back the console's transaction undoes every saved edit.
        w.cmdRollback();
        QCOMPARE(names(), QStringLiteral("C001=甲 C002=乙"));
    }

    // A typed value its column cannot keep stops the save with the row and
    // column named; nothing is written and the typing stays.
    void sqlConsoleRefusesBadValues_data()
    {
        // column indexes the select below: 1 ConfigInt, 2 ConfigValue, 3 ConfigFloat, 4
        // ConfigDate. stored is the value read back, formatted as in the test.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("stored");
        QTest::newRow("integer") << 1 << "12" << "" << "12";
        QTest::newRow("not an integer") << 1 << "1.5" << "第 1 行“ConfigInt”的值“1.5”不是整数，没有保存。" << "7";
        // Surrounding spaces are accepted and trimmed; an emptied number is saved as null, which
        // reads back as an empty string.
        QTest::newRow("number") << 3 << " 2.25 " << "" << "2.25";
        QTest::newRow("not a number") << 3 << "abc" << "第 1 行“ConfigFloat”的值“abc”不是数字，没有保存。" << "1.5";
        QTest::newRow("emptied number") << 3 << "" << "" << "";
        QTest::newRow("flag") << 2 << "false" << "" << "false";
        QTest::newRow("not a flag") << 2 << "也许" << "第 1 行“ConfigValue”的值“也许”不是1、0、true 或 false，没有保存。" << "true";
        QTest::newRow("date") << 4 << "2026-12-31" << "" << "2026-12-31";
        QTest::newRow("not a date") << 4 << "2026-13-40" << "第 1 行“ConfigDate”的值“2026-13-40”不是日期（yyyy-MM-dd），没有保存。" << "2026-01-02";
    }
    void sqlConsoleRefusesBadValues()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // One SysConfig row with known values; "7", "true", "1.5" and "2026-01-02" are what a
        // refused save leaves stored.
        const qint64 id = InsertRow(QStringLiteral("SysConfig"), {{"ConfigCode", "QXTEST"}, {"ConfigInt", 7}, {"ConfigValue", true},
                                                                 {"ConfigFloat", 1.5}, {"ConfigDate", QDate(2026, 1, 2)}});
        TfrmSqlMng w;
        w.editor()->setPlainText(QStringLiteral("select ConfigID, ConfigInt, ConfigValue, ConfigFloat, ConfigDate from SysConfig where ConfigID = %1").arg(id));
        w.cmdRun();
        QVERIFY(!w.resultTable().isEmpty());
        w.cmdResultEdit();
        w.results()->item(0, column)->setText(typed);
        m_said.clear();
        w.cmdResultSave();
        QCOMPARE(m_said.value(0), message);
        // A refused save keeps edit mode and the typed text; an accepted one ends edit mode.
        QCOMPARE(w.resultEditing(), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(w.results()->item(0, column)->text(), typed);
        // The column is named from the result header and read on the console's connection, where
        // the saved value lives. Example: ConfigValue true gives "true".
        const QVariant v = QueryValue(QStringLiteral("select %1 from SysConfig where ConfigID = ?").arg(w.results()->horizontalHeaderItem(column)->text()), {id},
                                      w.connection());
        QString now;
        if (!v.isNull())
            now = column == 2 ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                  : column == 4 ? toDate(v).toString(QStringLiteral("yyyy-MM-dd"))
                  : column == 3 ? QString::number(v.toDouble())
                                : QString::number(v.toLongLong());
        QCOMPARE(now, stored);
        // Rolled back so no edit outlives the row.
        w.cmdRollback();
    }

    // Example statements: new, copy, edit and delete, kept in TStatement.
    void sqlConsoleExamples()
    {
        // Starting with no examples makes their SmID order, and so stored(), predictable.
        Query(QStringLiteral("delete from TStatement"));
        TfrmSqlMng w;
        auto title = [&] { return w.findChild<QLineEdit *>(QStringLiteral("edtSmTitle")); };
        auto content = [&] { return w.findChild<QPlainTextEdit *>(QStringLiteral("memoExample")); };
        auto stored = [] { return pairs(QStringLiteral("select SmTitle, SmContent from TStatement order by SmID"), u":", u"|"); };
        w.cmdExampleNew();
        // While a new example is being written, New is disabled until it is saved.
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btnExampleNew"))->isEnabled());
        title()->setText(QStringLiteral("客户清单"));
        content()->setPlainText(QStringLiteral("select * from TClient"));
        w.cmdExampleSave();
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btnExampleNew"))->isEnabled());
        QCOMPARE(w.examples()->count(), 1);
        // Copy starts a new example from the current one; only its title is changed before saving.
        w.cmdExampleCopy();
        title()->setText(QStringLiteral("供应商清单"));
        w.cmdExampleSave();
        QCOMPARE(stored(), QStringLiteral("客户清单:select * from TClient|供应商清单:select * from TClient"));
        w.cmdExampleEdit();
        content()->setPlainText(QStringLiteral("select * from TClient where ClientFlag = '供应商'"));
        w.cmdExampleSave();
        QCOMPARE(stored(), QStringLiteral("客户清单:select * from TClient|供应商清单:select * from TClient where ClientFlag = '供应商'"));
        // Row 0 is "客户清单". Declining the delete keeps both examples; accepting removes only it.
        w.examples()->setCurrentRow(0);
        w.cmdExampleEdit();
        m_answer = false;
        w.cmdExampleDelete();
        QCOMPARE(w.examples()->count(), 2);
        m_answer = true;
        w.cmdExampleDelete();
        QCOMPARE(m_said.last(), QStringLiteral("您确定要删除当前的查询语句示例吗？"));
        QCOMPARE(stored(), QStringLiteral("供应商清单:select * from TClient where ClientFlag = '供应商'"));
        // A double click puts the example into the editor.
        emit w.examples()->itemDoubleClicked(w.examples()->item(0));
        QCOMPARE(w.editor()->toPlainText(), QStringLiteral("select * from TClient where ClientFlag = '供应商'"));
    }

    // Pictures to look at: QUOVIX_RENDER_DIR=dir.
    void renderForReview()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Skipped unless a folder is given, and on a server.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        TfrmSqlMng w;
        w.resize(1366, 640);
        w.editor()->setPlainText(QStringLiteral("select BillID, BillCaption, BillTableName, BillPrefix2 from DicBill"));
        w.cmdRun();
        w.show();
        // A short wait gives the shown window time to lay out and paint before it is grabbed.
        QTest::qWait(50);
        QVERIFY(w.grab().save(dir + QStringLiteral("/sqlmng.png")));
        TfrmBackupDataBase b;
        b.show();
        QTest::qWait(50);
        QVERIFY(b.grab().save(dir + QStringLiteral("/backup.png")));
        TfrmClearData c;
        c.show();
        QTest::qWait(50);
        QVERIFY(c.grab().save(dir + QStringLiteral("/cleardata.png")));
    }
};

QXTEST_REGISTER(MaintenanceTests, true);

#include "MaintenanceTests.moc"
