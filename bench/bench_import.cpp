// Importing 100,000 goods from a workbook and from a csv file; the
// workbook reader alone against xlsx2csv on the same file. Peak memory of
// reading and importing sparse and wide sheets, each in a process of its
// own (this program started again with --peak).
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/Error.h"
#include "core/Import.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <xlsxwriter.h>

using namespace qx;

namespace {

constexpr int kGoods = 100000;
const char *kHeaders[] = {"商品编号", "商品名称", "商品规格", "商品型号", "单位", "最低报价", "默认报价", "最高报价", "条形码", "商品备注"};

void writeXlsx(const QString &path)
{
    lxw_workbook_options opt{};
    opt.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "商品");
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeaders[c], nullptr);
    for (int i = 1; i <= kGoods; ++i) {
        const lxw_row_t r = lxw_row_t(i);
        worksheet_write_string(ws, r, 0, QByteArray("G" + QByteArray::number(1000000 + i)).constData(), nullptr);
        worksheet_write_string(ws, r, 1, QByteArray("商品" + QByteArray::number(i) + "号").constData(), nullptr);
        worksheet_write_string(ws, r, 2, QByteArray("DN" + QByteArray::number(i % 300)).constData(), nullptr);
        worksheet_write_string(ws, r, 3, QByteArray("M-" + QByteArray::number(i % 977)).constData(), nullptr);
        worksheet_write_string(ws, r, 4, "件", nullptr);
        worksheet_write_number(ws, r, 5, i * 0.5, nullptr);
        worksheet_write_number(ws, r, 6, i * 0.6, nullptr);
        worksheet_write_number(ws, r, 7, i * 0.7, nullptr);
        worksheet_write_number(ws, r, 8, 6900000000000.0 + i, nullptr);
        worksheet_write_string(ws, r, 9, "出厂检验合格", nullptr);
    }
    workbook_close(wb);
}

void writeCsv(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray out;
    for (int c = 0; c < 10; ++c)
        out += QByteArray(kHeaders[c]) + (c < 9 ? "," : "\n");
    for (int i = 1; i <= kGoods; ++i)
        out += "G" + QByteArray::number(1000000 + i) + ",商品" + QByteArray::number(i) + "号,DN" + QByteArray::number(i % 300) + ",M-" +
               QByteArray::number(i % 977) + ",件," + QByteArray::number(i * 0.5) + "," + QByteArray::number(i * 0.6) + "," +
               QByteArray::number(i * 0.7) + "," + QByteArray::number(6900000000000ll + i) + ",出厂检验合格\n";
    f.write(out);
}

// Reads the first sheet and imports it into an empty goods table.
double importMs(const QString &file)
{
    // Every figure starts from the same empty table: rows deleted by the
    // figure before would otherwise leave work for the search index.
    Query(QStringLiteral("delete from TGoods"));
    if (Db::backend() == Backend::Sqlite)
        Query(QStringLiteral("insert into TGoodsFts (TGoodsFts) values ('rebuild')"));
    else
        Query(QStringLiteral("vacuum TGoods"));
    QElapsedTimer t;
    t.start();
    const sheet::Sheet s = sheet::OpenWorkbook(file)->read(0);
    const import::Target target = import::TargetForGrid(4);
    const import::Result r = import::ImportRows(s, target, import::BuildMap(import::LoadMapping(4, target.table), s.headers()));
    const double ms = t.nsecsElapsed() / 1e6;
    if (r.inserted != kGoods)
        throw Error(QStringLiteral("imported %1 rows").arg(r.inserted));
    return ms;
}

constexpr int kSparseRows = 200000;

// Goods in columns A and XFD, nothing between: each row spans the whole
// width of a worksheet.
void writeSparseXlsx(const QString &path)
{
    lxw_workbook_options opt{};
    opt.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "商品");
    const lxw_col_t last = 16383;
    worksheet_write_string(ws, 0, 0, "商品编号", nullptr);
    worksheet_write_string(ws, 0, last, "商品名称", nullptr);
    for (int i = 1; i <= kSparseRows; ++i) {
        worksheet_write_string(ws, lxw_row_t(i), 0, QByteArray("S" + QByteArray::number(1000000 + i)).constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(i), last, QByteArray("稀疏" + QByteArray::number(i) + "号").constData(), nullptr);
    }
    workbook_close(wb);
}

// 2,000 rows of 16,384 fields, one of them filled.
void writeWideCsv(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int r = 0; r < 2000; ++r)
        f.write(QByteArray(16383, ',') + "v" + QByteArray::number(r) + "\n");
}

// This process's own high-water mark (getrusage would count the parent it
// was forked from).
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The child's side: one job, then its own peak.
int peakChild(const QStringList &args)
{
    const QString what = args.value(0), file = args.value(1);
    if (what == QLatin1String("read")) {
        const sheet::Sheet s = sheet::OpenWorkbook(file)->read(0);
        if (s.usedRows() < 2)
            return 1;
        figure(args.value(2).toUtf8().constData(), peakMb(), "MB");
        return 0;
    }
    const QString backend = args.value(2);
    int rc = 1;
    onBenchBackends([&](const char *b, const ConnectionParams &params) {
        if (backend != QLatin1String(b))
            return;
        accountset::create(params);
        accountset::open(params);
        const sheet::Sheet s = sheet::OpenWorkbook(file)->read(0);
        const import::Outcome o = import::ImportSheet(s, import::TargetForGrid(4), false);
        Db::close();
        if (o.result.inserted == kSparseRows) {
            figure(QByteArray("import_sparse_200k_goods_" + QByteArray(b) + "_peak").constData(), peakMb(), "MB");
            rc = 0;
        }
    });
    return rc;
}

void runPeak(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--peak")} + args);
    p.waitForFinished(-1);
}

// PostgreSQL alone writing the same 100,000 goods, made on the server with
// no client data at all: what any import there must at least take.
double serverOnlyMs()
{
    Query(QStringLiteral("delete from TGoods"));
    Query(QStringLiteral("vacuum TGoods"));
    Transaction tx;
    QElapsedTimer t;
    t.start();
    Query(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsSpec, GoodsModel, GoodsUnits, GoodsQLPrice, GoodsQDPrice, "
                         "GoodsQHPrice, GoodsBarcode, GoodsMemo) "
                         "select 'G' || (1000000 + i), '商品' || i || '号', 'DN' || (i % 300), 'M-' || (i % 977), '件', i * 0.5, i * 0.6, "
                         "i * 0.7, (6900000000000 + i)::text, '出厂检验合格' from generate_series(1, ?) i"),
          {kGoods});
    return t.nsecsElapsed() / 1e6; // rolled back
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--peak"))
        return peakChild(app.arguments().mid(2));
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("goods.xlsx"));
    const QString csv = dir.filePath(QStringLiteral("goods.csv"));
    writeXlsx(xlsx);
    writeCsv(csv);

    figure("import_xlsx_read_100k_rows", medianMs(3, [&] { sheet::OpenWorkbook(xlsx)->read(0); }), "ms");
    figure("import_csv_read_100k_rows", medianMs(3, [&] { sheet::OpenWorkbook(csv)->read(0); }), "ms");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xlsx2csv"));
    if (!tool.isEmpty())
        figure("xlsx2csv_100k_rows", medianMs(1, [&] {
                   QProcess p;
                   p.setStandardOutputFile(dir.filePath(QStringLiteral("out.csv")));
                   p.start(tool, {xlsx});
                   p.waitForFinished(-1);
               }),
               "ms");

    // Memory follows the cells present, not the width they span (goal:
    // under 200 MB for the 200,000-row sheet).
    const QString sparse = dir.filePath(QStringLiteral("sparse.xlsx")), wide = dir.filePath(QStringLiteral("wide.csv"));
    writeSparseXlsx(sparse);
    writeWideCsv(wide);
    runPeak({QStringLiteral("read"), sparse, QStringLiteral("read_sparse_200k_rows_xfd_peak")});
    runPeak({QStringLiteral("read"), wide, QStringLiteral("read_csv_2000x16384_fields_peak")});
    runPeak({QStringLiteral("import"), sparse, QStringLiteral("sqlite")});
    if (!qEnvironmentVariableIsEmpty("QUOVIX_BENCH_PG"))
        runPeak({QStringLiteral("import"), sparse, QStringLiteral("postgres")});

    onBenchBackends([&](const char *backend, const ConnectionParams &params) {
        accountset::create(params);
        accountset::open(params);
        const QByteArray b(backend);
        figure(QByteArray("import_xlsx_100k_goods_" + b).constData(), importMs(xlsx), "ms");
        figure(QByteArray("import_csv_100k_goods_" + b).constData(), importMs(csv), "ms");
        if (params.backend == Backend::Postgres)
            figure("insert_100k_goods_server_only_postgres", serverOnlyMs(), "ms");
        Db::close();
    });
    return 0;
}
