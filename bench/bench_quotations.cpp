// The goods selector of quote lines over 1,000,000 goods: opening, page
// changes, a category node and the searches, on SQLite and (when
// QUOVIX_BENCH_PG names a server) PostgreSQL.
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Session.h"
#include "quotations/ChooseGoodsByFrom.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace qx;
using namespace qx::quotations;

namespace {

void measure(const char *backend, const ConnectionParams &params)
{
    accountset::create(params);
    accountset::open(params);
    session().CurrentOperatorCode = QStringLiteral("0001");
    insertBenchGoods(params.backend, 1000000);
    Query(QStringLiteral("analyze"));
    auto name = [backend](const char *what) { return QStringLiteral("selector_%1_%2").arg(QLatin1String(what), QLatin1String(backend)); };

    figure(qPrintable(name("open")), medianMs(3, [] {
               TfrmChooseGoodsByFrom w;
               w.show();
               QApplication::processEvents();
           }),
           "ms");
    TfrmChooseGoodsByFrom w;
    w.show();
    QApplication::processEvents();
    auto press = [&w](const char *button) { w.findChild<QToolButton *>(QLatin1String(button))->click(); };
    figure(qPrintable(name("page_next")), medianMs(5, [&] { press("imgNext"); }), "ms");
    figure(qPrintable(name("page_last")), medianMs(5, [&] { press("imgLast"); }), "ms");
    auto *tree = w.findChild<QTreeWidget *>(QStringLiteral("tvGoods"));
    QTreeWidgetItem *node = tree->findItems(QStringLiteral("01-"), Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
    figure(qPrintable(name("tree_node")), medianMs(5, [&] {
               tree->setCurrentItem(node);
               emit tree->itemClicked(node, 0);
           }),
           "ms");
    DataSet *rows = w.findChild<ui::DataGrid *>()->dataSet();
    auto *goodsName = w.findChild<QLineEdit *>(QStringLiteral("edtGoodsName"));
    auto *spec = w.findChild<QLineEdit *>(QStringLiteral("edtGoodsSpec"));
    goodsName->setText(QStringLiteral("品99999"));
    figure(qPrintable(name("name_search")), medianMs(5, [&] {
               w.search();
               rows->fetchAll();
           }),
           "ms");
    figure(qPrintable(name("name_search_rows")), rows->rowCount(), "rows");
    goodsName->setText(QStringLiteral("品4242"));
    spec->setText(QStringLiteral("DN2"));
    figure(qPrintable(name("name_spec_search")), medianMs(5, [&] {
               w.search();
               rows->fetchAll();
           }),
           "ms");
    figure(qPrintable(name("name_spec_search_rows")), rows->rowCount(), "rows");
    w.close();
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    ConnectionParams lite;
    lite.backend = Backend::Sqlite;
    lite.file = dir.filePath(QStringLiteral("bench.db"));
    measure("sqlite", lite);
    onBenchPostgres([](const ConnectionParams &pg) { measure("postgres", pg); });
    DataFolder::closeListDb();
    return 0;
}
