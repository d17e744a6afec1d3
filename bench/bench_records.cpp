// The office registers and administration records with 100,000 records
// each (300,000 requisition lines): opening each window, and a search by a
// text and a date range up to its first screen. SQLite always; PostgreSQL
// when QUOVIX_BENCH_PG names a server. Goals: opening < 200 ms, search
// < 100 ms.
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/DataSet.h"
#include "core/Session.h"
#include "records/RecordsFrm.h"
#include "widgets/ChangeWatcher.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>

using namespace qx;
using namespace qx::records;

namespace {

constexpr int kRecords = 100000;

// Inserts `n` rows into `table`; each column's value is an expression of
// the row number i (one maker in 20 is Admin, dates over ~5 years).
void generate(Backend b, const QString &table, const QList<QPair<QString, QString>> &columns, int n)
{
    // Names and expressions are split in the same order, so the nth column gets the nth
    // expression.
    QStringList names, values;
    for (const auto &[name, value] : columns) {
        names << name;
        values << value;
    }
    Transaction t;
    // One insert from a select over benchSeries, which supplies i; e.g. TLeave becomes "insert
    // into TLeave (LCode,LDate,…) select 'L-' || …, … from (…) r".
    Query(QStringLiteral("insert into %1 (%2) select %3 from (%4) r").arg(table, names.join(u','), values.join(u','), benchSeries(b, n)));
    t.commit();
}

void measure(const char *backend, const ConnectionParams &params)
{
    openBenchAccountSet(params);
    const bool pg = params.backend == Backend::Postgres;
    // Seven-digit zero-padded row number: i = 42 gives "0000042", and code("L") then gives
    // 'L-0000042'.
    const QString number = pg ? QStringLiteral("lpad(i::text, 7, '0')") : QStringLiteral("printf('%07d', i)");
    // 2022-01-01 plus i % 1800 days: dates run over 1,800 days, from 2022 into late 2026.
    const QString day = pg ? QStringLiteral("date '2022-01-01' + (i % 1800)") : QStringLiteral("date('2022-01-01', '+' || (i % 1800) || ' days')");
    // Admin for every twentieth row, Op1 to Op19 for the rest.
    const QString maker = QStringLiteral("case when i % 20 = 0 then 'Admin' else 'Op' || (i % 20) end");
    auto code = [&number](const char *prefix) { return QStringLiteral("'%1-' || %2").arg(QLatin1String(prefix), number); };
    // Leave and travel share the same columns under their own prefix, e.g. "L" gives LCode, LDate,
    // LMaker.
    auto staff = [&](const char *p, const char *kind) {
        const QString c = QLatin1String(p);
        return QList<QPair<QString, QString>>{{c + "Code", code(p)}, {c + "Date", day}, {c + "Maker", maker},
                                              {c + "CardID", "'E' || (i % 800)"}, {c + "Name", "'职工' || (i % 800)"},
                                              {c + "Dept", "'部门' || (i % 12)"}, {c + "Type", QStringLiteral("'%1'").arg(QString::fromUtf8(kind))},
                                              {c + "Subject", "'事由 ' || i"}};
    };
    const Backend b = params.backend;
    generate(b, QStringLiteral("TLeave"), staff("L", "事假"), kRecords);
    generate(b, QStringLiteral("TTravel"), staff("T", "国内出差"), kRecords);
    generate(b, QStringLiteral("TPrivateCar"),
             {{"PCarCode", code("CAR")}, {"PCarDate", day}, {"PCarMaker", maker}, {"PCarType", "'公务用车'"},
              {"PCarPlate", "'浙A·' || (i % 300)"}, {"PCarDestination", "'城市' || (i % 90)"}, {"PCarBeginMileage", "i * 1.5"}},
             kRecords);
    generate(b, QStringLiteral("TSample"),
             {{"SpCode", code("YP")}, {"SpDate", day}, {"SpMaker", maker}, {"SpType", "'新品打样'"}, {"SpComp", "'客户' || (i % 5000) || '有限公司'"},
              {"SpGoodsName", "'商品' || (i % 3000)"}, {"SpAmount", "i % 50"}},
             kRecords);
    generate(b, QStringLiteral("TStockList"),
             {{"SlCode", code("SG")}, {"SlDate", day}, {"SlMaker", maker}, {"SlDept", "'部门' || (i % 12)"}, {"SlType", "'原材料'"}}, kRecords);
    // Three passes with the same codes give each stock list three lines: 300,000 lines in all.
    for (int k = 1; k <= 3; ++k)
        generate(b, QStringLiteral("TStockLists"), {{"SlCode", code("SG")}, {"SlsGoodsName", QStringLiteral("'物料%1-' || i").arg(k)}, {"SlsAmount", "10"}},
                 kRecords);
    generate(b, QStringLiteral("TLabel"), {{"LbText01", "'品名' || i"}, {"LbText02", "'规格' || (i % 100)"}, {"LbNumber01", "i % 40"}}, kRecords);
    generate(b, QStringLiteral("TEAD"), {{"EadCardID", "'E' || i"}, {"EadName", "'职工' || i"}, {"EadDept", "'部门' || (i % 12)"}}, kRecords);
    // Statistics are gathered after all inserts and before any window is timed.
    Query(QStringLiteral("analyze"));

    auto name = [backend](const char *what) { return QStringLiteral("%1_%2").arg(QLatin1String(what), QLatin1String(backend)); };
    auto shown = [](QWidget *w) {
        w->resize(1366, 640);
        w->show();
        QApplication::processEvents();
    };
    // `make` returns a new window; the unique_ptr deletes it at the end of each run, so all three
    // runs build a window from nothing.
    auto open = [&](const char *what, auto make) {
        figure(qPrintable(name(what)), medianMs(3, [&] {
                   std::unique_ptr<QWidget> w(make());
                   shown(w.get());
               }),
               "ms");
    };
    open("open_leave", [] { return new TfrmLeave; });
    open("open_travel", [] { return new TfrmTravel; });
    open("open_privatecar", [] { return new TfrmPrivateCar; });
    open("open_sample", [] { return new TfrmSample; });
    open("open_stocklist", [] { return new TfrmStockList; });
    open("open_label", [] { return new TfrmLabel; });
    open("open_ead", [] { return new TfrmEAD; });

    // Each search as an operator who sees every record: a name fragment
    // over one year.
    auto search = [&](const char *what, ui::SearchWindow *w, const QString &field, const QString &text) {
        // Takes ownership of the window passed in, so each search window is deleted when the
        // figure is done.
        std::unique_ptr<ui::SearchWindow> s(w);
        shown(s.get());
        // A one-year range out of the roughly five years generated.
        s->dateFrom()->setValue(QDate(2024, 1, 1));
        s->dateTo()->setValue(QDate(2024, 12, 31));
        // The field's filter box is either a line edit or an editable combo box; any other kind is
        // left empty.
        if (auto *e = qobject_cast<QLineEdit *>(s->filterBox(field)))
            e->setText(text);
        else if (auto *c = qobject_cast<QComboBox *>(s->filterBox(field)))
            c->setEditText(text);
        figure(qPrintable(name(what)), medianMs(5, [&] {
                   s->cmdSearch();
                   QApplication::processEvents();
               }),
               "ms");
    };
    // Another operator's commit reaching an open list: from the commit to
    // the window's list read again (the watcher looks once a second). The
    // commits fall at different points of the watcher's second.
    {
        // The leave list stays open for all twelve commits.
        std::unique_ptr<QWidget> w(new TfrmLeave);
        shown(w.get());
        const QString otherName = QStringLiteral("benchOtherOperator");
        // A second, named connection stands in for the other operator's program.
        QSqlDatabase other = Db::open(params, otherName);
        // As in the running program, the watcher knows where the journal
        // stood before the other operator's first commit.
        ui::ChangeWatcher::instance()->poll();
        std::vector<double> waits;
        for (int i = 0; i < 12; ++i) {
            QElapsedTimer pause;
            pause.start();
            // Waits (i × 373) % 1000 ms first: 0, 373, 746, 119, … so the commits fall at
            // different points of the watcher's second.
            while (pause.elapsed() < (i * 373) % 1000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            bool seen = false;
            QElapsedTimer t;
            // Connected after the window: runs once its list is read again.
            const auto c = QObject::connect(ui::ChangeWatcher::instance(), &ui::ChangeWatcher::changed, [&] {
                if (!seen)
                    waits.push_back(t.nsecsElapsed() / 1e6);
                seen = true;
            });
            {
                // The leave row and its SysChange journal row are committed together on the other
                // connection.
                Transaction tx(other);
                Query(QStringLiteral("insert into TLeave (LCode, LDate, LMaker, LName) values (?, ?, '李四', '新职工')"),
                      {QStringLiteral("L-X%1").arg(i), QDate(2026, 12, 14)}, other);
                Query(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                     "values ('TLeave', ?, '新增', '李四', 'pc-lisi:1', ?)"),
                      {QStringLiteral("L-X%1").arg(i), dialect::bindValue(params.backend, QDateTime::currentDateTime())}, other);
                tx.commit();
            }
            // Timing starts right after the commit.
            t.start();
            // Waits at most ten seconds; the watcher signal ends the wait early.
            while (!seen && t.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QObject::disconnect(c);
            // A commit never seen is recorded at its wait of about ten seconds, so it shows in the
            // maximum.
            if (!seen)
                waits.push_back(t.nsecsElapsed() / 1e6);
        }
        // The handle is dropped before the connection is removed by name, since Qt warns when a
        // connection still in use is removed.
        other = QSqlDatabase();
        Db::close(otherName);
        // Median (seventh of twelve after sorting) and the longest wait.
        std::sort(waits.begin(), waits.end());
        figure(qPrintable(name("other_commit_to_open_list_median")), waits[waits.size() / 2], "ms");
        figure(qPrintable(name("other_commit_to_open_list_max")), waits.back(), "ms");
    }

    // Each search uses a fragment matching part of the generated values of its field.
    search("search_leave_first_screen", new TfrmSearchLeave, QStringLiteral("LName"), QStringLiteral("职工42"));
    search("search_travel_first_screen", new TfrmSearchTravel, QStringLiteral("TName"), QStringLiteral("职工42"));
    search("search_privatecar_first_screen", new TfrmSearchPrivateCar, QStringLiteral("PCarPlate"), QStringLiteral("浙A·42"));
    search("search_sample_first_screen", new TfrmSeachSample, QStringLiteral("SpComp"), QStringLiteral("客户42"));
    search("search_stocklist_first_screen", new TfrmSearchStockList, QStringLiteral("SlCode"), QStringLiteral("SG-00042"));
    // Closes the account set's connection before the next backend is measured.
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs measure once for each backend onBenchBackends provides.
    onBenchBackends(measure);
}
