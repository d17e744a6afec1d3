// The follow-up registers over 200,000 records each (1,000,000 payment
// lines): opening each register, and the payment search by a date range
// and a partner name up to its first screen. SQLite always; PostgreSQL when
// QUOVIX_BENCH_PG names a server. Goals: opening < 200 ms, search < 100 ms.
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Session.h"
#include "followup/FollowupFrm.h"
#include "widgets/FieldBinding.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace qx;
using namespace qx::followup;

namespace {

constexpr int kRecords = 200000;
// 200,000 vouchers with 5 lines each give the 1,000,000 payment lines.
constexpr int kLinesPerVoucher = 5;

// `n` rows of a register by one statement: number, date over ~5 years, one
// maker in 20 is Admin, 5,000 partners.
void fill(Backend b, const QString &table, const QString &code, const QString &date, const QString &maker, const QString &comp, int n,
          const QString &more = QString(), const QString &moreValues = QString())
{
    // The same number series as benchSeries: generate_series on PostgreSQL, a recursive common
    // table expression counting 1…n on SQLite.
    const QString rows = b == Backend::Postgres
                             ? QStringLiteral("select i from generate_series(1, %1) as s(i)").arg(n)
                             : QStringLiteral("with recursive s(i) as (select 1 union all select i + 1 from s where i < %1) select i from s").arg(n);
    // The date steps one day per row and wraps every 1,800 rows, about five years, so i = 1800
    // falls back on the first day.
    const QString day = b == Backend::Postgres ? QStringLiteral("date '2022-01-01' + (i % 1800)")
                                               : QStringLiteral("date('2022-01-01', '+' || (i % 1800) || ' days')");
    // The code is "B-" followed by i padded to seven digits, so i = 42 gives B-0000042.
    const QString num = b == Backend::Postgres ? QStringLiteral("lpad(i::text, 7, '0')") : QStringLiteral("printf('%07d', i)");
    Transaction t;
    // more and moreValues add extra columns and their constant values and begin with a comma when
    // not empty; i divisible by 20 gives maker Admin, the rest Op1…Op19, and partner names repeat
    // every 5,000 rows.
    Query(QStringLiteral("insert into %1 (%2, %3, %4, %5%6) select 'B-' || %7, %8, "
                         "case when i % 20 = 0 then 'Admin' else 'Op' || (i % 20) end, '客户' || (i % 5000) || '有限公司'%9 from (%10) r")
              .arg(table, code, date, maker, comp, more, num, day, moreValues, rows));
    t.commit();
}

void measure(const char *backend, const ConnectionParams &params)
{
    accountset::create(params);
    accountset::open(params);
    // Works as Admin with the same operator, name and role that openBenchAccountSet would set,
    // since create and open are called directly here.
    session().CurrentOperatorCode = QStringLiteral("0001");
    session().CurrentOperatorName = QStringLiteral("Admin");
    session().CurrentRoleCode = QStringLiteral("R001");
    const Backend b = params.backend;
    fill(b, QStringLiteral("TPayAndRec"), QStringLiteral("PrCode"), QStringLiteral("PrDate"), QStringLiteral("PrMaker"), QStringLiteral("PrComp"),
         kRecords, QStringLiteral(", PrType, PrResponsiDept, POrR"), QStringLiteral(", '差旅费', '销售部', '付款'"));
    {
        // Cross-joining every voucher with k = 1…5 writes five lines per voucher, with money k ×
        // 100.
        const QString rows = b == Backend::Postgres ? QStringLiteral("generate_series(1, %1) as s(k)").arg(kLinesPerVoucher)
                                                    : QStringLiteral("(with recursive s(k) as (select 1 union all select k + 1 from s where k < %1) select k from s) s")
                                                          .arg(kLinesPerVoucher);
        Transaction t;
        Query(QStringLiteral("insert into TPayAndRecs (PrCode, PrsSummary, PrsMoney) select h.PrCode, '摘要' || s.k, s.k * 100 from TPayAndRec h, %1")
                  .arg(rows));
        t.commit();
    }
    fill(b, QStringLiteral("TSend"), QStringLiteral("SendCode"), QStringLiteral("SendDate"), QStringLiteral("SendMaker"), QStringLiteral("SendSjComp"), kRecords);
    fill(b, QStringLiteral("TCheck"), QStringLiteral("PjACode"), QStringLiteral("PjDate"), QStringLiteral("PjMaker"), QStringLiteral("PjSkComp"), kRecords);
    fill(b, QStringLiteral("TSignInvoice"), QStringLiteral("SiCode"), QStringLiteral("SiDate"), QStringLiteral("SiMaker"), QStringLiteral("SiComp"), kRecords);
    fill(b, QStringLiteral("TWriteOffsBill"), QStringLiteral("WobACode"), QStringLiteral("WobDate"), QStringLiteral("WobMaker"), QStringLiteral("WobComp"),
         kRecords, QStringLiteral(", WobSCode"), QStringLiteral(", 'SH' || i"));
    fill(b, QStringLiteral("TContactLetter"), QStringLiteral("CLCode"), QStringLiteral("CLDate"), QStringLiteral("CLMaker"), QStringLiteral("CLTheme"),
         kRecords);
    // Updates planner statistics after loading about 2.2 million rows, before any window queries
    // them.
    Query(QStringLiteral("analyze"));
    auto name = [backend](const char *what) { return QStringLiteral("%1_%2").arg(QLatin1String(what), QLatin1String(backend)); };
    // Each register window is built, sized to 1366×640, shown and given one pass of the event
    // loop; the median of three runs covers construction through that pass, and unique_ptr deletes
    // the window after each run.
    auto open = [&](const char *what, auto make) {
        figure(qPrintable(name(what)), medianMs(3, [&] {
                   std::unique_ptr<QWidget> w(make());
                   w->resize(1366, 640);
                   w->show();
                   QApplication::processEvents();
               }),
               "ms");
    };
    open("open_payandrec", [] { return new TfrmPayAndRec; });
    open("open_send", [] { return new TfrmSend; });
    open("open_check", [] { return new TfrmCheck; });
    open("open_signinvoice", [] { return new TfrmSignInvoice; });
    open("open_writeoffsbill", [] { return new TfrmWriteOffsBill; });
    open("open_contactletter", [] { return new TfrmContactLetter; });

    // The search window is built and shown once, outside the timing, so the figure covers only the
    // searches.
    TfrmSeachPayAndRec search;
    search.resize(1366, 640);
    search.show();
    QApplication::processEvents();
    search.dateFrom()->setValue(QDate(2024, 1, 1));
    search.dateTo()->setValue(QDate(2024, 12, 31));
    // The partner fragment 客户42 is combined with the date range set above.
    qobject_cast<QLineEdit *>(search.filterBox(QStringLiteral("PrComp")))->setText(QStringLiteral("客户42"));
    figure(qPrintable(name("search_payandrec_first_screen")), medianMs(5, [&] {
               search.cmdSearch();
               QApplication::processEvents();
           }),
           "ms");
    // Reports how many rows the result grid holds after the last search, so an empty result shows
    // up next to the time.
    figure(qPrintable(name("search_payandrec_rows_shown")), search.results()->rowCount(), "rows");
    search.close();
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the widgets use Qt's offscreen platform; a platform already set in the
    // environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The register windows are widgets, so this benchmark needs a QApplication rather than a
    // QCoreApplication.
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    ConnectionParams lite;
    lite.backend = Backend::Sqlite;
    lite.file = dir.filePath(QStringLiteral("bench.db"));
    measure("sqlite", lite);
    // The PostgreSQL round runs only when QUOVIX_BENCH_PG names a server.
    onBenchPostgres([](const ConnectionParams &pg) { measure("postgres", pg); });
    DataFolder::closeListDb();
    return 0;
}
