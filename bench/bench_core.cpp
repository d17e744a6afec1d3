// Kernel figures: document numbering over a large table, opening an
// account set and logging in, backup of a large set with and without a
// writer, and what a killed backup leaves behind.
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Login.h"
#include "core/Numbering.h"
#include "core/Password.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstring>
#include <sqlite3.h>

using namespace qx;

namespace {

// About 1 GB: 1,000,000 goods with a note of some 700 bytes each, built
// once and kept in /tmp for later runs.
QString bigSet()
{
    // The path is a cache: once the file exists it is reused as it is, including any memo values a
    // previous writer child changed.
    const QString file = QDir::tempPath() + QStringLiteral("/quovix-bench-1gb-set.db");
    if (QFileInfo::exists(file))
        return file;
    ConnectionParams p;
    // The set is built under a ".building" name and renamed only after the commit, so an
    // interrupted build never leaves a file at the path the check above accepts.
    p.file = file + QStringLiteral(".building");
    QFile::remove(p.file);
    accountset::create(p);
    {
        QSqlDatabase db = Db::open(p, QStringLiteral("benchBuild"));
        Transaction tx(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsSpec, GoodsModel, GoodsMemo, GoodsType) values (?, ?, ?, ?, ?, '0101')"));
        // The seven-fold note makes up most of every row; each row also gets its own batch number
        // appended.
        const QString note = QStringLiteral("出厂检验合格，包装完好；按合同约定的规格和数量交货，质保期十二个月。").repeated(7);
        // All million rows go through one prepared statement inside one transaction.
        for (int i = 0; i < 1000000; ++i) {
            q.bindValue(0, QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0')));
            q.bindValue(1, QStringLiteral("商品名称%1").arg(i));
            q.bindValue(2, QStringLiteral("规格 %1×%2 毫米").arg(i % 977).arg(i % 83));
            q.bindValue(3, QStringLiteral("型号-%1").arg(i % 5000));
            q.bindValue(4, QStringLiteral("%1 批次 %2").arg(note).arg(i));
            q.exec();
        }
        tx.commit();
    }
    Db::close(QStringLiteral("benchBuild"));
    QFile::rename(p.file, file);
    return file;
}

// Child mode: 50 small write transactions a second until killed.
int writer(const QString &file)
{
    sqlite3 *db = nullptr;
    // The child opens the set file through SQLite directly, on its own connection, separate from
    // the application's database layer.
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    // Busy timeout of 5 s: an update that meets a lock held by the backup waits for up to that
    // long instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // In WAL mode SQLite readers and a writer do not block each other, so these updates can commit
    // while a backup reads.
    sqlite3_exec(db, "pragma journal_mode=wal", nullptr, nullptr, nullptr);
    for (int i = 0;; ++i) {
        // Row ids step by 7919 modulo 1,000,000 so successive updates land far apart: i = 1
        // updates GoodsID 7920, i = 2 updates 15839.
        const QByteArray sql = "update TGoods set GoodsMemo = '" + QByteArray::number(i) + "' where GoodsID = " + QByteArray::number(1 + (i * 7919) % 1000000);
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        // The 20 ms pause gives about 50 updates a second; the loop has no end and runs until the
        // parent kills the process.
        QThread::msleep(20);
    }
}

// Counts the files in the backup folder whose names contain ".part", which is what an unfinished
// backup leaves there.
int partFiles(const QString &dir) { return int(QDir(dir).entryList({QStringLiteral("*.part*")}, QDir::Files).size()); }

void backupFigures(const QString &self)
{
    const QString set = bigSet();
    ConnectionParams p;
    p.file = set;
    QTemporaryDir out;
    int n = 0;
    // n numbers every target file, so each run writes a new file rather than overwriting the
    // previous one.
    const double plain = medianMs(3, [&] { accountset::backup(p, out.filePath(QStringLiteral("plain-%1.db").arg(++n))); });
    figure("core.backup_set_size", double(QFileInfo(set).size()) / (1 << 20), "MB");
    figure("core.backup_1gb_set", plain, "ms");

    QProcess w;
    // The writer is this same program started in --writer mode on the large set; the 300 ms pause
    // lets it start updating before the timing begins.
    w.start(self, {QStringLiteral("--writer"), set});
    w.waitForStarted();
    QThread::msleep(300);
    const double loaded = medianMs(3, [&] { accountset::backup(p, out.filePath(QStringLiteral("loaded-%1.db").arg(++n))); });
    w.kill();
    w.waitForFinished();
    figure("core.backup_1gb_set_with_writer_50tps", loaded, "ms");

    // Killed half way: the part file stays until the next backup into that folder.
    QProcess b;
    // One backup runs in a child process of its own so that it can be killed with SIGKILL in the
    // middle of the copy.
    b.start(self, {QStringLiteral("--backup"), set, out.filePath(QStringLiteral("killed.db"))});
    b.waitForStarted();
    QElapsedTimer t;
    t.start();
    // Polls every 5 ms until a part file appears, for at most 10 s, then waits another 100 ms so
    // that the kill lands while the copy is under way.
    while (partFiles(out.path()) == 0 && t.elapsed() < 10000)
        QThread::msleep(5);
    QThread::msleep(100);
    ::kill(pid_t(b.processId()), SIGKILL);
    b.waitForFinished();
    // The first count shows what the kill left behind; the second, taken after one more backup
    // into the same folder, shows what is left after that backup.
    figure("core.backup_part_files_after_kill9", partFiles(out.path()), "files");
    accountset::backup(p, out.filePath(QStringLiteral("next.db")));
    figure("core.backup_part_files_after_next_backup", partFiles(out.path()), "files");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child modes are checked first, because backupFigures starts this program again with
    // --writer or --backup.
    if (argc == 3 && std::strcmp(argv[1], "--writer") == 0)
        return writer(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--backup") == 0) {
        ConnectionParams p;
        p.file = QString::fromLocal8Bit(argv[2]);
        accountset::backup(p, QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    // With QUOVIX_BENCH_BACKUP_ONLY set, the login and numbering figures are skipped and only the
    // backup figures run.
    if (qEnvironmentVariableIsSet("QUOVIX_BENCH_BACKUP_ONLY")) {
        backupFigures(QCoreApplication::applicationFilePath());
        return 0;
    }
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    DataFolder::ensure();

    // Opening the delivered account set and logging in as Admin.
    const double login = medianMs(7, [] {
        // Closing first makes each of the seven runs pay for opening the set, not only the first.
        Db::close();
        Login(QStringLiteral("001"), QStringLiteral("Admin"), QString());
    });
    figure("core.open_account_set_and_login", login, "ms");
    // The same with a real password: the argon2id check is part of the cost.
    Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorPassWord, OperatorEnabled) "
                         "values ('0002', 'Bench', '操作员', ?, ?)"),
          {HashPassword(QStringLiteral("secret-1")), true});
    // Bench was stored above with a HashPassword hash, so each login checks that hash; compare
    // this figure with the one above to see what the check costs.
    const double loginPw = medianMs(7, [] {
        Db::close();
        Login(QStringLiteral("001"), QStringLiteral("Bench"), QStringLiteral("secret-1"));
    });
    figure("core.open_account_set_and_login_with_password", loginPw, "ms");

    // 1,000,000 stored quote numbers over ten years of dates.
    const int n = 1000000;
    {
        // The million headers are written in one transaction through a single prepared insert.
        Transaction tx;
        QSqlQuery q(Db::working());
        q.prepare(QStringLiteral("insert into TQuo (QuoACode, QuoFlag) values (?, ?)"));
        const QDate start(2016, 1, 1);
        for (int i = 1; i <= n; ++i) {
            // The date part moves one day every 300 rows (i = 299 gives day 0, i = 300 day 1), and
            // the serial is i padded to six digits, which grows to seven at i = 1,000,000.
            q.bindValue(0, QStringLiteral("BJ-%1-%2").arg(start.addDays(i / 300).toString(QStringLiteral("yyyyMMdd"))).arg(i, 6, 10, QLatin1Char('0')));
            q.bindValue(1, QStringLiteral("报价单"));
            q.exec();
        }
        tx.commit();
    }
    // Refreshes planner statistics after the bulk load, so the numbering lookup is planned against
    // the filled table.
    Query(QStringLiteral("analyze"));
    TvnRecNo rec;
    rec.BillDate = QDateTime::currentDateTime();
    QString number;
    const double fast = medianMs(21, [&] { number = MakeBillNoById(rec, 2); });
    figure("core.next_document_number_1m", fast, "ms");
    // The baseline figure calls HighestSerial on the same table and column with the prefix that
    // MakeBillNoById left in rec.BillPrefix2; it gets three runs against the 21 above.
    const double naive = medianMs(3, [&] { HighestSerial(QStringLiteral("TQuo"), QStringLiteral("QuoACode"), rec.BillPrefix2, false); });
    figure("core.next_document_number_1m_naive_scan", naive, "ms");
    Db::close();

    // The working set is closed before this; backupFigures works only on the separate large file.
    backupFigures(QCoreApplication::applicationFilePath());
    return 0;
}
