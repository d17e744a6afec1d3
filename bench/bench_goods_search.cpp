// Fragment search over 1,000,000 goods: the window's statement with the
// fragment index and with the plain scan, on SQLite and (when
// QUOVIX_BENCH_PG names a server) PostgreSQL.
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/GoodsSearch.h"
#include "core/Schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>

using namespace qx;

namespace {

constexpr int kGoods = 1000000;

// The index is dropped before the million-row insert and added again in measure, where the rebuild
// is timed.
void fill(Backend b)
{
    // The index is built once after the rows are in, as an upgrade does.
    schema::dropGoodsSearchIndex(Db::working());
    insertBenchGoods(b, kGoods);
}

int run(const SqlCondition &c)
{
    // The statement joins each good to its type from DicType in group 商品 and filters with the
    // condition's SQL; its parameters follow the group value in that order.
    QSqlQuery q = Query(QStringLiteral("select * from TGoods left join (select * from DicType where DicType.TypeGroup = ?) b "
                                       "on TGoods.GoodsType = b.TypeCode where %1 order by TGoods.GoodsID")
                            .arg(c.sql),
                        QVariantList{QStringLiteral("商品")} + c.params);
    // Rows are counted so that the indexed and scanning conditions can be compared.
    int n = 0;
    while (NextRow(q))
        ++n;
    return n;
}

void measure(const char *backend, const ConnectionParams &params)
{
    accountset::create(params);
    accountset::open(params);
    fill(params.backend);
    QElapsedTimer timer;
    // The timer covers only adding the index, inside its own transaction.
    timer.start();
    {
        Transaction t;
        schema::addGoodsSearchIndex(Db::working());
        t.commit();
    }
    figure(qPrintable(QStringLiteral("goods_fragment_index_build_%1").arg(QLatin1String(backend))), timer.elapsed(), "ms");
    Query(QStringLiteral("analyze"));
    const QStringList cols = schema::goodsSearchColumns();
    const struct {
        const char *name;
        QString fragment;
    } cases[] = {{"name", QStringLiteral("品99999")}, {"model", QStringLiteral("m-97")}, {"short", QStringLiteral("号")}};
    for (const auto &k : cases) {
        int indexed = 0, scanned = 0;
        const double ti = medianMs(5, [&] { indexed = run(GoodsFragmentCondition(k.fragment, cols)); });
        // PostgreSQL would pick the trigram indexes for the scan statement too.
        const bool pg = params.backend == Backend::Postgres;
        // Bitmap scans are turned off only for the scan runs and reset afterwards, so the indexed
        // runs keep the planner's normal choices.
        if (pg)
            Query(QStringLiteral("set enable_bitmapscan = off"));
        const double ts = medianMs(3, [&] { scanned = run(GoodsFragmentScanCondition(k.fragment, cols)); });
        if (pg)
            Query(QStringLiteral("reset enable_bitmapscan"));
        // Both conditions must return the same number of rows; a mismatch stops the program with
        // status 1 before that case prints any figure.
        if (indexed != scanned) {
            std::fprintf(stderr, "%s %s: %d rows with the index, %d scanning\n", backend, k.name, indexed, scanned);
            std::exit(1);
        }
        const QString base = QStringLiteral("goods_fragment_%1_%2").arg(QLatin1String(k.name), QLatin1String(backend));
        figure(qPrintable(base + QStringLiteral("_indexed")), ti, "ms");
        figure(qPrintable(base + QStringLiteral("_scan")), ts, "ms");
        figure(qPrintable(base + QStringLiteral("_rows")), indexed, "rows");
    }
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    onBenchBackends(measure);
    return 0;
}
