// Moving an account set of 100,000 quotes with 1,000,000 lines between the
// back ends (goal under 2 minutes each way, counts and checksums included):
// SQLite → PostgreSQL and back when QUOVIX_BENCH_PG names a server, else
// SQLite → SQLite.
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/CopySet.h"
#include "core/DataFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace qx;

namespace {

constexpr int kQuotes = 100000;
// With 10 lines per quote there are 1,000,000 line rows, and with the headers the copy must move
// at least 100,000 × 11 = 1,100,000 rows.
constexpr int kLines = 10; // per quote

// Fills the source with two insert…select statements over a generated number series in one
// transaction, always in SQLite syntax because the source is always the SQLite file.
void fillQuotes()
{
    const Backend b = Backend::Sqlite;
    // printf's own % signs stay out of the text QString::arg fills in.
    const QString number = QStringLiteral("printf('BJ-%07d', ");
    const QString goods = QStringLiteral("printf('01%07d', ");
    Transaction tx;
    Query(QStringLiteral("insert into TQuo (QuoFlag, QuoACode, QuoType, QuoTitle, BillClientCode, QuoDate, QuoMaker, QuoDiscount) "
                         "select '报价单', ") + number + QStringLiteral("i), '常规', '华东机电设备有限公司 项目' || i, 'C' || (i % 500), "
                         "date('2020-01-01', '+' || (i % 2000) || ' days'), 'Admin', 1 from (") + benchSeries(b, kQuotes) + QStringLiteral(") r"));
    Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, QuosNumber, QuosDiscount) "
                         "select ") + number + QStringLiteral("i / ") + QString::number(kLines) + QStringLiteral(" + 1), 0, i % ")
              + QString::number(kLines) + QStringLiteral(" + 1, ") + goods + QStringLiteral("i % 50000), "
              "'不锈钢球阀 DN' || (i % 300), 10.5 + (i % 977) * 0.25, i % 20 + 1, 1 from (") + benchSeries(b, kQuotes * kLines) + QStringLiteral(") r"));
    tx.commit();
}

double copySeconds(const ConnectionParams &from, const ConnectionParams &to)
{
    QElapsedTimer t;
    t.start();
    const accountset::CopyReport r = accountset::copySet(from, to);
    // If the report counts fewer than quotes plus lines, the run aborts instead of printing a time
    // for an incomplete copy.
    if (r.rows < qint64(kQuotes) * (kLines + 1))
        qFatal("copied only %lld rows", r.rows);
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    ConnectionParams lite;
    lite.backend = Backend::Sqlite;
    lite.file = dir.filePath(QStringLiteral("source.db"));
    openBenchAccountSet(lite);
    fillQuotes();
    Db::close();
    ConnectionParams back = lite;
    // The return copy goes to its own file, back.db, so the source file is never also a target.
    back.file = dir.filePath(QStringLiteral("back.db"));
    bool pg = false;
    // The callback runs only when a server is named, so pg records whether it ran; PostgreSQL is
    // the target of the first copy and the source of the second, before onBenchPostgres drops that
    // database.
    onBenchPostgres([&](const ConnectionParams &server) {
        pg = true;
        figure("copyset_100k_quotes_1m_lines_sqlite_to_postgres", copySeconds(lite, server), "s");
        figure("copyset_100k_quotes_1m_lines_postgres_to_sqlite", copySeconds(server, back), "s");
    });
    // Without a server the single figure is a direct copy from one SQLite file to another.
    if (!pg)
        figure("copyset_100k_quotes_1m_lines_sqlite_to_sqlite", copySeconds(lite, back), "s");
    DataFolder::closeListDb();
    return 0;
}
