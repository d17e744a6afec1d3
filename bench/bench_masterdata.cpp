// Master-data lists over 1,000,000 goods and 100,000 clients: opening the
// goods window, page changes, the category filter and the name search.
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "masterdata/ClientFrm.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/Pager.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace qx;
using namespace qx::masterdata;

namespace {

// Writes 1,000,000 goods and 100,000 clients through one reused prepared statement per table
// inside a single transaction, commits, then runs analyze so the database has statistics for the
// filled tables before any window is timed.
void fill()
{
    // Eleven category codes picked by i % 11: i = 1 gives "0102" and code "01020000001", i = 11
    // gives "0101". Codes 0101 to 0103 sit under the top level "01" used later, so about three
    // goods in eleven fall under it.
    const QStringList types{QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103"), QStringLiteral("0201"),
                            QStringLiteral("0202"), QStringLiteral("0203"), QStringLiteral("0301"), QStringLiteral("0302"),
                            QStringLiteral("0401"), QStringLiteral("0402"), QStringLiteral("05")};
    // All 1,100,000 inserts share this transaction; it is committed only once both loops are done.
    Transaction t;
    QSqlQuery q(Db::working());
    q.prepare(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits, GoodsQDPrice, GoodsInPrice) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?)"));
    // addBindValue is positional, so the binds must follow the placeholder order of the prepare
    // above; each exec consumes them for the next row.
    for (int i = 1; i <= 1000000; ++i) {
        const QString type = types.at(i % types.size());
        q.addBindValue(QString(type + QString::number(i).rightJustified(7, QLatin1Char('0'))));
        q.addBindValue(QStringLiteral("商品%1号").arg(i));
        q.addBindValue(type);
        q.addBindValue(QStringLiteral("DN%1").arg(i % 300));
        q.addBindValue(QStringLiteral("M-%1").arg(i % 977));
        q.addBindValue(QStringLiteral("件"));
        // Quoted prices cycle 0.5 to 999.5 and purchase prices 0 to 799, so neither column is
        // constant.
        q.addBindValue(double(i % 1000) + 0.5);
        q.addBindValue(double(i % 800));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType, ClientTel) values (?, ?, ?, ?, ?)"));
    for (int i = 1; i <= 100000; ++i) {
        // Every fourth client is a supplier: 75,000 rows flagged 客户 and 25,000 flagged 供应商.
        q.addBindValue(i % 4 ? QStringLiteral("客户") : QStringLiteral("供应商"));
        // Codes run K000001 to K100000, six digits padded with zeros.
        q.addBindValue(QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("往来单位%1有限公司").arg(i));
        q.addBindValue(QStringLiteral("0%1").arg(1 + i % 3));
        q.addBindValue(QStringLiteral("0755-%1").arg(i));
        q.exec();
    }
    t.commit();
    Query(QStringLiteral("analyze"));
}

} // namespace

// Runs offscreen unless a platform is already chosen; the temporary directory holds both the data
// folder and the SQLite file.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    ConnectionParams params;
    params.backend = Backend::Sqlite;
    params.file = dir.filePath(QStringLiteral("bench.db"));
    accountset::create(params);
    accountset::open(params);
    // The session's operator is set before any window is built.
    session().CurrentOperatorCode = QStringLiteral("0001");
    session().CurrentOperatorName = QStringLiteral("Admin");
    fill();

    // Opening: window built, tree filled, first page read and shown.
    figure("goods_window_open", medianMs(5, [] {
               // Each of the five runs builds, shows and destroys a fresh window; processEvents
               // lets the work queued by showing finish inside the timed span.
               TfrmGoods w;
               w.resize(1200, 760);
               w.show();
               QApplication::processEvents();
           }),
           "ms");

    // A second window stays open for the paging figures; each figure starts from the page the
    // previous one left the pager on.
    TfrmGoods w;
    w.resize(1200, 760);
    w.show();
    QApplication::processEvents();
    PagerBar *bar = w.pagerBar();
    figure("goods_page_next", medianMs(9, [&] { bar->cmdNext(); }), "ms");
    figure("goods_page_prior", medianMs(9, [&] { bar->cmdPrior(); }), "ms");
    figure("goods_page_last", medianMs(9, [&] { bar->cmdLast(); }), "ms");
    figure("goods_page_first", medianMs(9, [&] { bar->cmdFirst(); }), "ms");
    figure("goods_page_middle", medianMs(5, [&] {
               // Jumps to the middle page, e.g. page 50 of 100; the same page on every run.
               bar->pageBox()->setValue(w.pager()->pageCount() / 2);
               bar->cmdGo();
           }),
           "ms");
    figure("goods_rows_per_page", w.data()->rowCount(), "rows");

    // Each run sets category 0102 and rereads from page one; the filter stays on for the category
    // last-page figure below.
    figure("goods_category_filter", medianMs(9, [&] {
               w.pager()->setCategory(QStringLiteral("0102"));
               w.firstPage();
           }),
           "ms");
    figure("goods_category_last_page", medianMs(5, [&] { bar->cmdLast(); }), "ms");
    figure("goods_category_top_level", medianMs(5, [&] {
               w.pager()->setCategory(QStringLiteral("01"));
               w.firstPage();
           }),
           "ms");
    // An empty category clears the filter so the name search covers all goods.
    w.pager()->setCategory(QString());

    // fetchAll is inside the timed span, so the figure includes reading every matching row, not
    // just the first screen.
    figure("goods_name_search", medianMs(5, [&] {
               w.searchBox()->setText(QStringLiteral("商品99999"));
               w.cmdFind();
               w.data()->fetchAll();
           }),
           "ms");
    figure("goods_name_search_rows", w.data()->rowCount(), "rows");

    // The client window is built outside the timing; only one show is timed because a second show
    // would not open it again.
    TfrmClient c(PartnerKind::Client);
    c.resize(1200, 760);
    figure("client_window_open", medianMs(1, [&] {
               c.show();
               QApplication::processEvents();
           }),
           "ms");
    figure("client_page_last", medianMs(9, [&] { c.pagerBar()->cmdLast(); }), "ms");
    // Each run goes back to the first page and then forward, so every run makes the same move from
    // page one to page two.
    figure("client_page_next", medianMs(9, [&] { c.pagerBar()->cmdFirst(); c.pagerBar()->cmdNext(); }), "ms");
    figure("client_name_search", medianMs(5, [&] {
               c.searchBox()->setText(QStringLiteral("单位4242"));
               c.cmdFind();
               c.data()->fetchAll();
           }),
           "ms");
    return 0;
}
