// The quote window on a large quote — 1,000 item lines with 10 component
// lines each — beside 1,000,000 goods: opening, moving between items, the
// two saves with their formulas, 汇算; the same writes by plain statements
// for comparison; and the goods selector of quote lines. SQLite, and
// PostgreSQL when QUOVIX_BENCH_PG names a server.
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/Config.h"
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Session.h"
#include "contracts/PactFrm.h"
#include "quotations/ChooseGoodsByFrom.h"
#include "quotations/QuoteFrm.h"
#include "quotations/Revisions.h"
#include "quotations/Register.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSqlError>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

using namespace qx;
using namespace qx::quotations;

namespace {

constexpr int kItems = 1000;
constexpr int kParts = 10;
// 1,000 items with 10 components each give the 10,000 component lines the save_component_10000
// figures are named after.
const QString kNumber = QStringLiteral("BJ-BENCH-0001");

// Texts of every message the window showed, filled by the hook in main; never cleared, so once any
// message appears every later check fails.
QStringList g_said;

// A benchmark that silently measured a refused command would lie.
void checkQuiet(const char *what)
{
    if (!g_said.isEmpty())
        qFatal("%s: %s", what, qPrintable(g_said.join(QStringLiteral(" | "))));
}

// Clicks the enabled button with this object name and stops the run if it is missing, disabled or
// leads to a message.
void click(QWidget *w, const char *name)
{
    auto *b = w->findChild<QAbstractButton *>(QLatin1String(name));
    if (!b || !b->isEnabled())
        qFatal("button %s missing or disabled", name);
    b->click();
    checkQuiet(name);
}

// Code of goods number i: "0", then i % 5 + 1, then i padded to seven digits; i = 7 gives
// "030000007", i = 500011 gives "020500011".
QString goodsCode(int i) { return QStringLiteral("0%1%2").arg(i % 5 + 1).arg(i, 7, 10, QLatin1Char('0')); }

// The quote written by plain statements: items on bench goods, components
// on other goods, priced so that the formulas have work to do.
void insertBenchQuote()
{
    QSqlDatabase db = Db::working();
    // On PostgreSQL the item insert returns its key; insertedKey then reads it from that
    // statement.
    const bool pg = Db::backend(db) == Backend::Postgres;
    Transaction tx(db);
    Query(QStringLiteral("insert into TClient (ClientCode, ClientName, ClientFlag) values ('C001', '华东机电设备有限公司', '客户')"));
    Query(QStringLiteral("insert into TQuo (QuoFlag, QuoACode, QuoType, BillClientCode, QuoDate, QuoMaker, QuoDiscount) "
                         "values ('报价单', ?, '常规', 'C001', ?, 'Admin', 1)"),
          {kNumber, QDate(2026, 12, 1)});
    QSqlQuery item(db), part(db);
    // Item lines have ItemID 0, show IDs 1 to 1,000, prices 100 to 149 and quantities 1 to 4.
    item.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosPrice, QuosNumber, QuosDiscount) "
                                "values (?, 0, ?, ?, ?, ?, 1)")
                 + (pg ? QStringLiteral(" returning QuosItemID") : QString()));
    // Component lines carry their item's key in ItemID; that link is what the component save and
    // 汇算 read back.
    part.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosInPrice, QuosPrice, QuosNumber, QuosDiscount) "
                                "values (?, ?, ?, ?, ?, ?, ?, 1)"));
    for (int i = 1; i <= kItems; ++i) {
        item.addBindValue(kNumber);
        item.addBindValue(i);
        item.addBindValue(goodsCode(i));
        item.addBindValue(100.0 + i % 50);
        item.addBindValue(double(1 + i % 4));
        if (!item.exec())
            qFatal("item insert: %s", qPrintable(item.lastError().text()));
        const QVariant key = insertedKey(item, pg);
        for (int k = 1; k <= kParts; ++k) {
            part.addBindValue(kNumber);
            part.addBindValue(key);
            part.addBindValue(k);
            // Component goods start past 500,000 (i = 1, k = 1 gives number 500011), so they never
            // reuse the items' goods 1 to 1,000.
            part.addBindValue(goodsCode(500000 + i * kParts + k));
            // Purchase price 2.5 + k, price 4 + k and quantity k make money, cost and gain all
            // nonzero and different.
            part.addBindValue(2.5 + k);
            part.addBindValue(4.0 + k);
            part.addBindValue(double(k));
            if (!part.exec())
                qFatal("part insert: %s", qPrintable(part.lastError().text()));
        }
    }
    tx.commit();
}

// Raw statements doing what the two saves write: the one changed row, the
// header's stamp, the delivered line formula over the quote's lines (rows
// already holding their values left alone, as the layer does), and for
// the component save the item's 汇算.
const char *kMoney = "COALESCE(QuosPrice,0)*COALESCE(QuosNumber,0)*COALESCE(QuosDiscount,1)";
const char *kCost = "COALESCE(QuosInPrice,0)*COALESCE(QuosNumber,0)";

// Stops the run unless grid formula 16 is exactly the text rebuilt from kMoney and kCost, so the
// raw statements repeat what the window computes.
void checkDeliveredFormula()
{
    const QString delivered = QStringLiteral("QuosMoney=%1, QuosCost=%2, QuosGain=%1-%2").arg(QLatin1String(kMoney), QLatin1String(kCost));
    if (ui::GetGridFormula(16) != delivered)
        qFatal("the line formula is not the delivered one the raw statements repeat");
}

// Sets money, cost and gain on the quote's lines matched by `lines`, only where at least one
// stored value differs from its expression.
void rawFormula(const QString &lines)
{
    const bool pg = Db::backend() == Backend::Postgres;
    const QString m = QLatin1String(kMoney), c = QLatin1String(kCost), g = m + QLatin1Char('-') + c;
    // Both forms count NULL against a value as a difference; PostgreSQL also casts the expression
    // to double so equal values compare equal.
    auto differs = [pg](const QString &col, const QString &e) {
        return pg ? QStringLiteral("%1 is distinct from cast((%2) as double precision)").arg(col, e) : QStringLiteral("%1 is not (%2)").arg(col, e);
    };
    Query(QStringLiteral("update TQuos set QuosMoney=%1, QuosCost=%2, QuosGain=%3 where (QuosACode = ? and %4) and (%5 or %6 or %7)")
              .arg(m, c, g, lines, differs(QStringLiteral("QuosMoney"), m), differs(QStringLiteral("QuosCost"), c),
                   differs(QStringLiteral("QuosGain"), g)),
          {kNumber});
}

// One line's price, the header's change stamp, then the formula over the item lines (ItemID = 0),
// all in one transaction.
void rawLineSave(qint64 itemId, double price)
{
    Transaction tx;
    Query(QStringLiteral("update TQuos set QuosPrice = ? where QuosItemID = ?"), {price, itemId});
    Query(QStringLiteral("update TQuo set QuoUpDateMen = ?, QuoUpDateDate = ? where QuoACode = ?"), {QStringLiteral("Admin"), QDate(2026, 12, 13), kNumber});
    rawFormula(QStringLiteral("ItemID = 0"));
    tx.commit();
}

// The select list of 汇算 comes from configuration Y01QP003; its first column becomes the item's
// price and money, its second the item's cost and purchase price.
void rawComponentSave(qint64 itemId, qint64 partId, double price)
{
    const QString recalc = GetConfigText(QStringLiteral("Y01QP003"));
    Transaction tx;
    Query(QStringLiteral("update TQuos set QuosPrice = ? where QuosItemID = ?"), {price, partId});
    rawFormula(QStringLiteral("ItemID > 0"));
    QSqlQuery q = Query(QStringLiteral("select %1 from TQuos where QuosACode = ? and ItemID = ?").arg(recalc), {kNumber, itemId});
    NextRow(q);
    const double p = q.value(0).toDouble(), cost = q.value(1).toDouble();
    // The read statement is finished before the update that follows on the same connection.
    q.finish();
    Query(QStringLiteral("update TQuos set QuosPrice = ?, QuosCost = ?, QuosInPrice = ?, QuosMoney = ? where QuosItemID = ?"),
          {p, cost, cost, p, itemId});
    tx.commit();
}

void measureQuote(const char *backend)
{
    // E.g. "open_1000_items" on sqlite becomes quote_open_1000_items_sqlite.
    auto name = [backend](const char *what) { return QStringLiteral("quote_%1_%2").arg(QLatin1String(what), QLatin1String(backend)); };

    // Opening: construct, show, the quote and its 1,000 lines read.
    std::vector<double> opens;
    // Timed by hand instead of medianMs so each window can be checked before it is deleted; the
    // checks come after the time is taken and so are not counted.
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        auto *w = new TfrmQuote;
        w->resize(1366, 700);
        w->show();
        QApplication::processEvents();
        opens.push_back(t.nsecsElapsed() / 1e6);
        // The window must show the bench quote, all 1,000 items and the 10 components of its
        // current item.
        if (w->data()->field(QStringLiteral("QuoACode")).toString() != kNumber || w->lines()->rowCount() != kItems
            || w->components()->rowCount() != kParts)
            qFatal("the window did not open on the bench quote with its lines");
        checkQuiet("open");
        delete w;
    }
    // Median of five: the third value after sorting.
    std::sort(opens.begin(), opens.end());
    figure(qPrintable(name("open_1000_items")), opens[opens.size() / 2], "ms");

    // The contract window: built, shown and its first contract read.
    figure(qPrintable(QStringLiteral("pact_%1_open").arg(QLatin1String(backend))), medianMs(5, [] {
               auto *w = new contracts::TfrmPact;
               w->resize(1366, 700);
               w->show();
               QApplication::processEvents();
               checkQuiet("contract open");
               delete w;
           }),
           "ms");

    TfrmQuote w;
    w.resize(1366, 700);
    w.show();
    QApplication::processEvents();
    DataSet *lines = w.lines();

    int row = 0;
    // Steps 37 rows each run; 37 and 1,000 share no factor, so the 21 runs land on 21 different
    // items (37, 74, … 777).
    figure(qPrintable(name("move_item")), medianMs(21, [&] {
               row = (row + 37) % kItems;
               lines->setCurrentRow(row);
               QApplication::processEvents();
           }),
           "ms");
    if (w.components()->rowCount() != kParts || w.sheet() == nullptr)
        qFatal("moving did not load the item's components");
    checkQuiet("move");

    // Row 500 is the item edited by both saves and by 汇算 below.
    lines->setCurrentRow(500);
    double price = 200;
    // Each run raises the price by one (201 to 205), so every save writes a real change.
    figure(qPrintable(name("save_edited_line")), medianMs(5, [&] {
               click(&w, "btnEdit");
               w.lines()->edit();
               w.lines()->setField(QStringLiteral("QuosPrice"), price += 1);
               click(&w, "btnSave");
               QApplication::processEvents();
           }),
           "ms");
    if (w.isEditing())
        qFatal("line save left the window editing");
    const qint64 itemId = w.lines()->field(QStringLiteral("QuosItemID")).toLongLong();
    // With discount 1 the stored money must equal the last price times the quantity, proving the
    // formula ran on save.
    if (QueryValue(QStringLiteral("select QuosMoney from TQuos where QuosItemID = ?"), {itemId}).toDouble()
        != price * w.lines()->field(QStringLiteral("QuosNumber")).toDouble())
        qFatal("line formula did not price the edited line");

    figure(qPrintable(name("recalc_item")), medianMs(5, [&] {
               click(&w, "btnCalcQuoItem");
               QApplication::processEvents();
           }), "ms");

    // 汇算 must have set the item's price to the sum of its components' price times quantity, within
    // half a cent.
    const double summed = QueryValue(QStringLiteral("select sum(QuosPrice * QuosNumber) from TQuos where ItemID = ?"), {itemId}).toDouble();
    if (std::abs(w.lines()->field(QStringLiteral("QuosPrice")).toDouble() - summed) > 0.005)
        qFatal("汇算 did not price the item from its components");

    DataSet *parts = w.components();
    parts->setCurrentRow(3);
    double partPrice = 50;
    // Component row 3 of item 500; prices 51 to 55, one per run.
    figure(qPrintable(name("save_component_10000")), medianMs(5, [&] {
               click(&w, "btnEditQuoItems");
               w.components()->edit();
               w.components()->setField(QStringLiteral("QuosPrice"), partPrice += 1);
               click(&w, "btnSaveQuoItems");
               QApplication::processEvents();
           }),
           "ms");
    if (w.partEditing())
        qFatal("component save left the part editing");
    // The edited component's key, used by the raw component save below.
    const qint64 partId = parts->field(QStringLiteral("QuosItemID")).toLongLong();
    if (QueryValue(QStringLiteral("select QuosMoney from TQuos where QuosItemID = ?"), {partId}).toDouble()
        != partPrice * parts->field(QStringLiteral("QuosNumber")).toDouble())
        qFatal("component formula did not price the edited component");
    w.close();

    // The same writes by plain statements on the same connection.
    checkDeliveredFormula();
    // Prices keep rising from where the window left them, so the one row always differs and the
    // formula update has a row to write.
    const double rawLine = medianMs(5, [&] { rawLineSave(itemId, price += 1); });
    const double rawPart = medianMs(5, [&] { rawComponentSave(itemId, partId, partPrice += 1); });
    figure(qPrintable(name("save_edited_line_raw")), rawLine, "ms");
    figure(qPrintable(name("save_component_10000_raw")), rawPart, "ms");

    // Keeping a revision: the document read before and after one price
    // change, the changed rows stored; against the bare update.
    auto change = [&] { Query(QStringLiteral("update TQuos set QuosPrice = ? where QuosItemID = ?"), {price += 1, itemId}); };
    // Emptied first so the count and byte sum below only cover the revisions made by this figure.
    Query(QStringLiteral("delete from TQuoRevision"));
    figure(qPrintable(name("revision_store_1000_items_10000_parts")), medianMs(5, [&] { WithRevision(kNumber, QStringLiteral("bench"), change); }),
           "ms");
    figure(qPrintable(name("revision_bare_update")), medianMs(5, [&] {
               Transaction tx;
               change();
               tx.commit();
           }),
           "ms");
    // Number of stored revisions and their total bytes, for the average growth per price change.
    QSqlQuery q = Query(QStringLiteral("select count(*), sum(RevBytes) from TQuoRevision where QuoACode = ?"), {kNumber});
    NextRow(q);
    const qint64 revisions = q.value(0).toLongLong(), stored = q.value(1).toLongLong();
    q.finish();
    // Total bytes of every row of every table of the document as read now, the size a full copy
    // would take.
    const DocState doc = ReadDocument(kNumber);
    qint64 whole = 0;
    for (const DocTable *t : doc.tables())
        for (const QByteArray &r : t->rows)
            whole += r.size();
    // Average bytes stored per revision; zero when none were stored.
    figure(qPrintable(name("revision_growth_per_price_change")), revisions ? stored / revisions : 0, "bytes");
    figure(qPrintable(name("revision_document_size_uncompressed")), whole, "bytes");
}

void measureSelector(const char *backend)
{
    auto name = [backend](const char *what) { return QStringLiteral("selector_%1_%2").arg(QLatin1String(what), QLatin1String(backend)); };

    // Three runs, each building, showing and destroying its own selector.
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
    // First tree node, at any depth, whose text starts with "01-".
    QTreeWidgetItem *node = tree->findItems(QStringLiteral("01-"), Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
    figure(qPrintable(name("tree_node")), medianMs(5, [&] {
               tree->setCurrentItem(node);
               // setCurrentItem does not emit itemClicked, so the signal is raised by hand to run
               // the window's click handling.
               emit tree->itemClicked(node, 0);
           }),
           "ms");
    DataSet *rows = w.findChild<ui::DataGrid *>()->dataSet();
    auto *goodsName = w.findChild<QLineEdit *>(QStringLiteral("edtGoodsName"));
    auto *spec = w.findChild<QLineEdit *>(QStringLiteral("edtGoodsSpec"));
    // The second search adds a spec text to a different name fragment.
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
}

// Builds the account set, sets the session, writes 1,000,000 goods and the bench quote, analyzes,
// measures, then closes the connection before the next backend.
void measure(const char *backend, const ConnectionParams &params)
{
    accountset::create(params);
    accountset::open(params);
    session().CurrentOperatorCode = QStringLiteral("0001");
    session().CurrentOperatorName = QStringLiteral("Admin");
    session().CurrentRoleCode = QStringLiteral("R001");
    session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
    insertBenchGoods(params.backend, 1000000);
    insertBenchQuote();
    Query(QStringLiteral("analyze"));
    measureQuote(backend);
    measureSelector(backend);
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Records each message's text and returns true; checkQuiet then stops the run at the first
    // one.
    ui::SetMessageHook([](const ui::MessageRecord &r) {
        g_said << r.text;
        return true;
    });
    RegisterQuotations();
    ui::InstallAuthorityMessages();
    // Runs measure once for each backend onBenchBackends provides.
    onBenchBackends(measure);
    return 0;
}
