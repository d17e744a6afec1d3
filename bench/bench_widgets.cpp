// Widget-layer figures: the first screen of a grid over 1,000,000 rows,
// footer sums over 100,000 rows, export of 100,000 rows x 20 columns to
// xlsx (against libxlsxwriter writing the same cells alone) and to csv
// (against the sqlite3 shell on the same query), and filling a category
// tree of 10,000 nodes.
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/CategoryTree.h"
#include "widgets/DataGrid.h"
#include "widgets/Export.h"
#include "widgets/GridLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <variant>

using namespace qx;
using namespace qx::ui;

namespace {

// Rows inserted into TSend by fill(); the grid benchmarks below read all of them.
const int kRows = 1000000;

// The 20 columns exported; SendID keeps the order.
const QStringList kExportFields = {
    "SendID", "SendCode", "SendDate", "SendGoods", "SendNumber", "SendPrice", "SendShipping", "SendPremiums",
    "SendSjComp", "SendSjPerson", "SendSjTel", "SendSjAddress", "SendSjCity", "SendJjComp", "SendJjPerson",
    "SendComp", "SendNo", "SendType", "SendNumber01", "SendText01"};

// Inserts kRows rows into TSend. SendID is not bound, so the database assigns it. exportSql
// depends on these ids to pick the first rows with SendID <= rows.
void fill()
{
    // A single transaction wraps all one million inserts; it is committed after the loop.
    Transaction tx;
    QSqlQuery q(Db::working());
    q.prepare(QStringLiteral(
        "insert into TSend (SendCode, SendDate, SendGoods, SendNumber, SendPrice, SendShipping, SendPremiums, SendSjComp, "
        "SendSjPerson, SendSjTel, SendSjAddress, SendSjCity, SendJjComp, SendJjPerson, SendComp, SendNo, SendType, "
        "SendNumber01, SendText01) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QStringList goods{QStringLiteral("螺丝"), QStringLiteral("电缆"), QStringLiteral("阀门"), QStringLiteral("钢管"), QStringLiteral("电机")};
    const QStringList couriers{QStringLiteral("顺丰"), QStringLiteral("圆通"), QStringLiteral("中通")};
    const QDate start(2020, 1, 1);
    // Every value is derived from i, so the table holds the same contents on every run.
    for (int i = 1; i <= kRows; ++i) {
        // Code padded to 7 digits, for example i = 42 gives "JS-0000042".
        q.bindValue(0, QStringLiteral("JS-%1").arg(i, 7, 10, QLatin1Char('0')));
        // Dates cycle through 2000 consecutive days from the start date.
        q.bindValue(1, start.addDays(i % 2000).toString(Qt::ISODate));
        q.bindValue(2, goods.at(i % 5));
        q.bindValue(3, double(i % 50 + 1));
        // Price is (i % 1000) / 4, for example i = 1234 gives 234 / 4 = 58.5.
        q.bindValue(4, (i % 1000) / 4.0);
        q.bindValue(5, (i % 37) * 1.5);
        q.bindValue(6, (i % 11) * 0.25);
        q.bindValue(7, QStringLiteral("上海某某贸易有限公司%1").arg(i % 300));
        q.bindValue(8, QStringLiteral("张先生"));
        // Four-digit suffix padded with zeros, for example i = 7 gives 0007.
        q.bindValue(9, QStringLiteral("021-5555%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        q.bindValue(10, QStringLiteral("上海市浦东新区某某路%1号").arg(i % 999));
        q.bindValue(11, QStringLiteral("上海"));
        q.bindValue(12, QStringLiteral("本公司"));
        q.bindValue(13, QStringLiteral("李小姐"));
        q.bindValue(14, couriers.at(i % 3));
        q.bindValue(15, QStringLiteral("SF%1").arg(i, 10, 10, QLatin1Char('0')));
        q.bindValue(16, QStringLiteral("快递"));
        q.bindValue(17, double(i % 7));
        q.bindValue(18, QStringLiteral("备用"));
        q.exec();
    }
    tx.commit();
    // Runs after the commit, so the statistics cover the full table.
    Query(QStringLiteral("analyze"));
}

// Defines grid 6: one row in DicGrid and one DicGrids row per exported field. Every BuildGrid call
// below passes this id.
void layout()
{
    // EhSumList 0 and the footer text apply to the grid as a whole; the per-column rows come next.
    InsertRow(QStringLiteral("DicGrid"), {{"GridID", 6}, {"EhSumList", 0}, {"EhFootText", QStringLiteral("合计")},
                                          {"Editing", 1}, {"EhShowRecNo", 1}, {"FrozenCols", 1}});
    int id = 0;
    for (const QString &f : kExportFields) {
        // Only the three money columns get SumField 1 and two decimals. These are the three sum
        // columns the footer figures measure.
        const bool money = f == QLatin1String("SendPrice") || f == QLatin1String("SendShipping") || f == QLatin1String("SendPremiums");
        // ShowID runs 1 to 20 in kExportFields order, so the grid's columns keep that order.
        InsertRow(QStringLiteral("DicGrids"), {{"GridID", 6}, {"ShowID", ++id}, {"FieldName", f}, {"Caption", f},
                                               {"Width", 90}, {"Show", 1}, {"TrueField", 1}, {"SumField", money ? 1 : 0},
                                               {"DotSize", money ? 2 : 0}, {"GridUser", QStringLiteral("系统默认")}});
    }
}

QString exportSql(int rows)
{
    // For example, exportSql(100000) gives "select SendID,SendCode,... from TSend where SendID <=
    // 100000 order by SendID".
    return QStringLiteral("select %1 from TSend where SendID <= %2 order by SendID").arg(kExportFields.join(QLatin1Char(',')), QString::number(rows));
}

// The same cells as the grid writes, held as plain values and written by
// libxlsxwriter alone with the same formats.
double rawXlsx(DataSet &data, const QList<ExportColumn> &cols, const QString &path)
{
    using Value = std::variant<std::monostate, double, std::string, lxw_datetime>;
    // Cells are converted once, outside the timed part, and stored row-major: cell k belongs to
    // row k / columns and column k % columns.
    std::vector<Value> cells;
    cells.reserve(size_t(data.rowCount()) * size_t(cols.size()));
    QList<int> dc;
    for (const ExportColumn &c : cols)
        dc << data.fieldIndex(c.field);
    for (int r = 0; r < data.rowCount(); ++r)
        for (int i = 0; i < cols.size(); ++i) {
            // dc maps each export column to its field index in the dataset.
            const QVariant v = data.value(r, dc.at(i));
            // A null becomes monostate, which the writer skips, so that cell stays blank.
            if (v.isNull())
                cells.emplace_back();
            else if (cols.at(i).type == ColType::Int || cols.at(i).type == ColType::Float)
                cells.emplace_back(v.toDouble());
            else if (cols.at(i).type == ColType::Date) {
                const QDate d = toDate(v);
                cells.emplace_back(lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0});
            } else
                cells.emplace_back(v.toString().toStdString());
        }
    std::vector<std::string> titles;
    for (const ExportColumn &c : cols)
        titles.push_back(c.title.toStdString());
    const QByteArray file = QFile::encodeName(path);
    // Only the workbook writing from the prepared cells is timed, three times, and the median is
    // returned.
    return medianMs(3, [&] {
        lxw_workbook_options opt{};
        // In libxlsxwriter's constant-memory mode, rows are flushed as they are written and must
        // come in ascending order. The loop below writes them in that order.
        opt.constant_memory = LXW_TRUE;
        lxw_workbook *wb = workbook_new_opt(file.constData(), &opt);
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        lxw_format *bold = workbook_add_format(wb);
        format_set_bold(bold);
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        lxw_format *money = workbook_add_format(wb);
        format_set_num_format(money, "0.00");
        // Row 0 holds the bold titles, so data rows start at row 1.
        for (size_t i = 0; i < titles.size(); ++i)
            worksheet_write_string(ws, 0, lxw_col_t(i), titles[i].c_str(), bold);
        size_t k = 0;
        const size_t n = titles.size();
        // The row advances after each n cells, and the loop stops once every stored cell has been
        // consumed.
        for (lxw_row_t r = 1; k < cells.size(); ++r)
            for (size_t i = 0; i < n; ++i, ++k) {
                const Value &v = cells[k];
                // Numbers get the two-decimal format only in columns whose export format is
                // non-empty; other numbers are written unformatted.
                if (const double *d = std::get_if<double>(&v))
                    worksheet_write_number(ws, r, lxw_col_t(i), *d, cols.at(int(i)).format.isEmpty() ? nullptr : money);
                else if (const std::string *s = std::get_if<std::string>(&v))
                    worksheet_write_string(ws, r, lxw_col_t(i), s->c_str(), nullptr);
                else if (const lxw_datetime *t = std::get_if<lxw_datetime>(&v)) {
                    // worksheet_write_datetime takes a non-const pointer, so a local copy is
                    // passed instead of the stored value.
                    lxw_datetime copy = *t;
                    worksheet_write_datetime(ws, r, lxw_col_t(i), &copy, date);
                }
            }
        workbook_close(wb);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Without a platform set in the environment, the offscreen one is used, so widgets can be
    // shown and painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    ConnectionParams params;
    params.backend = Backend::Sqlite;
    params.file = dir.filePath(QStringLiteral("bench.db"));
    // The account set is created and then opened from a file in the temporary directory. fill()
    // and layout() write into it, in that order.
    accountset::create(params);
    accountset::open(params);
    fill();
    layout();

    // First screen of a grid over 1,000,000 rows: open, build, show, paint.
    // The footer's sums come in the background; each run starts once the
    // previous run's have arrived.
    int rowsRead = 0;
    std::vector<double> firstScreen;
    // Five runs; the median is reported.
    for (int run = 0; run < 5; ++run) {
        // Footer sums from the previous run's grid run on the global pool. Waiting here, and then
        // processing their queued results, keeps that work out of this run's time.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        {
            DataSet data;
            data.setQuery(QStringLiteral("select * from TSend order by SendID"));
            DataGrid grid;
            grid.resize(1200, 700);
            grid.setDataSet(&data);
            TDicGrid s;
            BuildGrid(s, &grid, 6);
            data.open();
            grid.show();
            // grab() forces a paint, so the time includes drawing the first screen.
            grid.grab();
            // Rows the dataset had read when the first screen was shown, taken from the last run.
            rowsRead = data.rowCount();
            // The time is taken inside the block, so destroying the grid and dataset is not
            // counted.
            firstScreen.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::sort(firstScreen.begin(), firstScreen.end());
    figure("grid.first_screen_1m_rows", firstScreen[firstScreen.size() / 2], "ms");
    figure("grid.first_screen_1m_rows_read", rowsRead, "rows");
    {
        // The footer sum of all 1,000,000 rows, as it arrives.
        QThreadPool::globalInstance()->waitForDone();
        DataSet data;
        data.setQuery(QStringLiteral("select * from TSend order by SendID"));
        DataGrid grid;
        grid.setDataSet(&data);
        TDicGrid s;
        BuildGrid(s, &grid, 6);
        data.open();
        QElapsedTimer t;
        t.start();
        // The time runs from the request until footerPending() turns false. Each wait processes
        // events for at most 5 ms before checking again.
        grid.refreshFooter();
        while (grid.footerPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        figure("grid.footer_sums_1m_rows_background", t.nsecsElapsed() / 1e6, "ms");
    }

    // Footer sums over 100,000 rows: three sum columns.
    {
        DataSet data;
        data.setQuery(exportSql(100000));
        DataGrid grid;
        grid.setDataSet(&data);
        TDicGrid s;
        BuildGrid(s, &grid, 6);
        data.open();
        // Rows not read yet: the database's figures arrive in the background.
        const double unread = medianMs(5, [&] {
            grid.refreshFooter();
            while (grid.footerPending())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        figure("grid.footer_sums_100k_rows_unread_background", unread, "ms");
        // Once every row is in memory, the same refresh is timed again over seven runs.
        data.fetchAll();
        figure("grid.footer_sums_100k_rows_in_memory", medianMs(7, [&] { grid.refreshFooter(); }), "ms");
    }

    // Export of 100,000 rows x 20 columns.
    {
        DataSet data;
        data.setQuery(exportSql(100000));
        DataGrid grid;
        grid.setDataSet(&data);
        TDicGrid s;
        BuildGrid(s, &grid, 6);
        data.open();
        data.fetchAll();
        // Both writers use the same column list taken from the built grid, so they write the same
        // cells with the same formats.
        const QList<ExportColumn> cols = ExportColumns(&grid);
        const QString ours = dir.filePath(QStringLiteral("grid.xlsx"));
        const double xlsx = medianMs(3, [&] { WriteXlsx(cols, &data, ours); });
        const double raw = rawXlsx(data, cols, dir.filePath(QStringLiteral("raw.xlsx")));
        figure("export.xlsx_100k_x20", xlsx, "ms");
        figure("export.xlsx_100k_x20_libxlsxwriter_alone", raw, "ms");
        // A value above 1 means the grid's writer took longer than libxlsxwriter writing alone.
        figure("export.xlsx_ratio", xlsx / raw, "x");
    }
    {
        // From the query to the file, as the sqlite3 shell does it.
        const QString ours = dir.filePath(QStringLiteral("grid.csv"));
        // Everything is inside the timed part, from opening the query to writing the file, to
        // match the shell, which also runs the query.
        const double csv = medianMs(3, [&] {
            DataSet data;
            data.setQuery(exportSql(100000));
            DataGrid grid;
            grid.setDataSet(&data);
            TDicGrid s;
            BuildGrid(s, &grid, 6);
            data.open();
            ExportGridTo(&grid, ours, ExportFormat::Csv);
        });
        figure("export.csv_100k_x20_from_query", csv, "ms");
        // If no sqlite3 executable is on the path, only the comparison is skipped; the own figure
        // is already printed.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty()) {
            std::fprintf(stderr, "sqlite3 shell not found: csv comparison skipped\n");
        } else {
            // The shell's time also includes starting its process. Its output goes to a file, and
            // it gets up to 120 s to finish.
            const double cli = medianMs(3, [&] {
                QProcess p;
                p.setStandardOutputFile(dir.filePath(QStringLiteral("cli.csv")));
                p.start(shell, {QStringLiteral("-csv"), QStringLiteral("-header"), params.file, exportSql(100000)});
                p.waitForFinished(120000);
            });
            figure("export.csv_100k_x20_sqlite3_shell", cli, "ms");
            figure("export.csv_ratio", csv / cli, "x");
        }
    }

    // A category tree of 10,020 nodes on three levels.
    {
        // 20 top codes, 20 × 20 = 400 middle codes and 400 × 24 = 9600 leaf codes make 10,020
        // rows. Each code extends its parent by two digits, for example a = 3, b = 5, c = 12 gives
        // 03, 0305, 030512.
        Transaction tx;
        QSqlQuery q(Db::working());
        q.prepare(QStringLiteral("insert into DicType (TypeGroup, TypeCode, TypeName) values ('压测', ?, ?)"));
        for (int a = 1; a <= 20; ++a) {
            const QString ca = QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
            // Each exec inserts one row from the two values just added.
            q.addBindValue(ca);
            q.addBindValue(QStringLiteral("大类%1").arg(a));
            q.exec();
            for (int b = 1; b <= 20; ++b) {
                const QString cb = ca + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
                q.addBindValue(cb);
                q.addBindValue(QStringLiteral("中类%1").arg(b));
                q.exec();
                for (int c = 1; c <= 24; ++c) {
                    q.addBindValue(QString(cb + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'))));
                    q.addBindValue(QStringLiteral("小类%1").arg(c));
                    q.exec();
                }
            }
        }
        tx.commit();
        QTreeWidget tree;
        tree.resize(300, 600);
        // The tree is shown before timing, so grab() in each run paints real rows.
        tree.show();
        TvnTV tv;
        // Each of five runs fills the tree again from the 压测 rows and then paints it.
        const double fillMs = medianMs(5, [&] {
            tv.FillCategoryTree(&tree, QStringLiteral("压测"), QStringLiteral("全部类别"));
            tree.grab();
        });
        figure("tree.fill_10020_nodes", fillMs, "ms");
    }
    return 0;
}
