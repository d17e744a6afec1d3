// Saving a large document: a header with 1,000 item lines and 10 component
// lines under each, through the data sets (one transaction, generated item
// keys carried into the components) and, for comparison, the same rows by
// raw prepared inserts in one transaction. SQLite always; PostgreSQL when
// QUOVIX_BENCH_PG names a server ("host=… port=… user=…").
#include "BenchDb.h"
#include "BenchUtil.h"

#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/DocumentSave.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

using namespace qx;

namespace {

constexpr int kItems = 1000;
constexpr int kParts = 10;
// Each kind of save runs kRuns times and measure reports the middle time, index 2 after sorting.
constexpr int kRuns = 5;

// Through the layer: header, items and components as master/detail sets,
// filled in memory first; only the save is timed.
double layerSave(int run)
{
    // Three sets chained master to detail: items follow the header by quote number, and parts
    // follow the current item by its key QuosItemID together with the quote number.
    DataSet head, items, parts;
    // QuoID = -1 matches no row, so head opens empty and holds only the header appended below.
    head.setQuery(QStringLiteral("select * from TQuo where QuoID = -1"));
    head.setUpdateTable(QStringLiteral("TQuo"));
    items.setQuery(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID = 0 order by QuosShowID"));
    items.setUpdateTable(QStringLiteral("TQuos"));
    items.setMaster(&head, {{QStringLiteral("QuosACode"), QStringLiteral("QuoACode")}});
    parts.setQuery(QStringLiteral("select * from TQuos where ItemID = ? and QuosACode = ? order by QuosShowID"));
    parts.setUpdateTable(QStringLiteral("TQuos"));
    // The parts' ItemID comes from the item's QuosItemID, which exists only once the item row is
    // inserted, so the save has to carry each generated key into that item's parts.
    parts.setMaster(&items, {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}, {QStringLiteral("QuosACode"), QStringLiteral("QuosACode")}});
    // Only head is opened; items and parts get no open call of their own and are filled through
    // their master links.
    head.open();
    head.append();
    head.setField(QStringLiteral("QuoACode"), QStringLiteral("L-%1").arg(run));
    head.setField(QStringLiteral("QuoFlag"), QStringLiteral("报价单"));
    head.post();
    // Every item is followed by its 10 parts, so each part is appended while its item is still the
    // current row of items, which is what links the part to the item.
    for (int i = 1; i <= kItems; ++i) {
        items.append();
        items.setField(QStringLiteral("ItemID"), 0);
        items.setField(QStringLiteral("QuosShowID"), i);
        items.setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G%1").arg(i));
        items.setField(QStringLiteral("QuosPrice"), 10.5);
        items.setField(QStringLiteral("QuosNumber"), 2.0);
        items.post();
        for (int k = 1; k <= kParts; ++k) {
            parts.append();
            parts.setField(QStringLiteral("QuosShowID"), k);
            parts.setField(QStringLiteral("BillGoodsCode"), QStringLiteral("P%1-%2").arg(i).arg(k));
            parts.setField(QStringLiteral("QuosPrice"), 1.25);
            parts.setField(QStringLiteral("QuosNumber"), 1.0);
            parts.post();
        }
    }
    // The timer starts only after all 11,001 rows are in memory, so the figure covers SaveDocument
    // alone.
    QElapsedTimer t;
    t.start();
    SaveDocument(&head, {&head, &items, &parts}, nullptr, nullptr);
    return t.nsecsElapsed() / 1e6;
}

// The same rows by hand: prepared once, keys read back for the components.
double rawSave(int run)
{
    QSqlDatabase db = Db::working();
    QElapsedTimer t;
    t.start();
    // Unlike the layer figure, this timing covers the whole transaction, from its start and the
    // header insert through to the commit.
    Transaction tx(db);
    const QString number = QStringLiteral("R-%1").arg(run);
    QSqlQuery h(db);
    h.prepare(QStringLiteral("insert into TQuo (QuoACode, QuoFlag) values (?, ?)"));
    h.addBindValue(number);
    h.addBindValue(QStringLiteral("报价单"));
    h.exec();
    // On PostgreSQL the item insert returns its key with "returning"; on SQLite insertedKey reads
    // lastInsertId from the query.
    const bool pg = Db::backend(db) == Backend::Postgres;
    QSqlQuery item(db), part(db);
    item.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosPrice, QuosNumber) values (?, 0, ?, ?, ?, ?)")
                 + (pg ? QStringLiteral(" returning QuosItemID") : QString()));
    part.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosPrice, QuosNumber) values (?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kItems; ++i) {
        item.bindValue(0, number);
        item.bindValue(1, i);
        item.bindValue(2, QStringLiteral("G%1").arg(i));
        item.bindValue(3, 10.5);
        item.bindValue(4, 2.0);
        if (!item.exec())
            qFatal("raw item insert: %s", qPrintable(item.lastError().text()));
        // The key has to be read right after each item insert, before the item's ten parts are
        // written with it as their ItemID.
        const QVariant key = insertedKey(item, pg);
        for (int k = 1; k <= kParts; ++k) {
            part.bindValue(0, number);
            part.bindValue(1, key);
            part.bindValue(2, k);
            part.bindValue(3, QStringLiteral("P%1-%2").arg(i).arg(k));
            part.bindValue(4, 1.25);
            part.bindValue(5, 1.0);
            if (!part.exec())
                qFatal("raw part insert: %s", qPrintable(part.lastError().text()));
        }
    }
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

// An edit of every line and component of a stored document: each update
// writes only where the row still holds what was read (the check against
// another operator's save meanwhile).
double layerEditSave(const QString &number, double price)
{
    // Unlike layerSave, parts are linked to the header by quote number only and read all at once
    // (ItemID <> 0), ordered by item and then by position.
    DataSet head, items, parts;
    head.setQuery(QStringLiteral("select * from TQuo where QuoACode = ?"), {number});
    head.setUpdateTable(QStringLiteral("TQuo"));
    items.setQuery(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID = 0 order by QuosShowID"));
    items.setUpdateTable(QStringLiteral("TQuos"));
    items.setMaster(&head, {{QStringLiteral("QuosACode"), QStringLiteral("QuoACode")}});
    parts.setQuery(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID <> 0 order by ItemID, QuosShowID"));
    parts.setUpdateTable(QStringLiteral("TQuos"));
    parts.setMaster(&head, {{QStringLiteral("QuosACode"), QStringLiteral("QuoACode")}});
    // Opening the header loads both detail sets, and every row is then edited in memory before the
    // timing starts.
    head.open();
    for (int r = 0; r < items.rowCount(); ++r) {
        items.setCurrentRow(r);
        items.edit();
        items.setField(QStringLiteral("QuosPrice"), price);
        items.post();
    }
    for (int r = 0; r < parts.rowCount(); ++r) {
        parts.setCurrentRow(r);
        parts.edit();
        parts.setField(QStringLiteral("QuosPrice"), price / 10);
        parts.post();
    }
    // Only the save is timed; every update it runs carries the check on the values that were read.
    QElapsedTimer t;
    t.start();
    SaveDocument(&head, {&head, &items, &parts}, nullptr, nullptr);
    return t.nsecsElapsed() / 1e6;
}

double rawEditSave(const QString &number, double price)
{
    QSqlDatabase db = Db::working();
    QList<qint64> items, parts;
    // The keys are read before the timing: a row with ItemID 0 is an item line, any other value
    // marks a part, so each QuosItemID goes into one of the two lists.
    QSqlQuery k = Query(QStringLiteral("select QuosItemID, ItemID from TQuos where QuosACode = ?"), {number});
    while (NextRow(k))
        (k.value(1).toLongLong() == 0 ? items : parts) << k.value(0).toLongLong();
    // Assigning an empty query lets go of the read result before the timed transaction starts.
    k = QSqlQuery();
    QElapsedTimer t;
    t.start();
    Transaction tx(db);
    QSqlQuery u(db);
    u.prepare(QStringLiteral("update TQuos set QuosPrice = ? where QuosItemID = ?"));
    for (const QList<qint64> *keys : {&items, &parts})
        for (qint64 key : *keys) {
            // Items get price and parts price / 10, the same values layerEditSave writes, so both
            // sides do the same work.
            u.bindValue(0, keys == &items ? price : price / 10);
            u.bindValue(1, key);
            if (!u.exec())
                qFatal("raw update: %s", qPrintable(u.lastError().text()));
        }
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

void measure(const char *backend, const ConnectionParams &params)
{
    accountset::create(params);
    accountset::open(params);
    std::vector<double> layer, raw;
    // Layer and raw saves alternate, so documents L-0…L-4 and R-0…R-4 all exist afterwards; L-1
    // and R-1 are the ones edited below.
    for (int r = 0; r < kRuns; ++r) {
        layer.push_back(layerSave(r));
        raw.push_back(rawSave(r));
    }
    // L-0 must hold all 10,000 part rows with a nonzero ItemID, which shows the generated item
    // keys reached the parts.
    if (QueryValue(QStringLiteral("select count(*) from TQuos where QuosACode = 'L-0' and ItemID > 0")).toInt() != kItems * kParts)
        qFatal("the layer did not store every component line");
    std::sort(layer.begin(), layer.end());
    std::sort(raw.begin(), raw.end());
    const double l = layer[layer.size() / 2], w = raw[raw.size() / 2];
    figure(qPrintable(QStringLiteral("document_save_1000_items_10000_parts_layer_%1").arg(QLatin1String(backend))), l, "ms");
    figure(qPrintable(QStringLiteral("document_save_1000_items_10000_parts_raw_%1").arg(QLatin1String(backend))), w, "ms");
    // A ratio of 2.0 would mean the layer takes twice as long as the raw inserts.
    figure(qPrintable(QStringLiteral("document_save_layer_to_raw_ratio_%1").arg(QLatin1String(backend))), l / w, "x");
    std::vector<double> edits, rawEdits;
    for (int r = 0; r < kRuns; ++r) {
        edits.push_back(layerEditSave(QStringLiteral("L-1"), 20.0 + r));
        rawEdits.push_back(rawEditSave(QStringLiteral("R-1"), 20.0 + r));
    }
    // After five edits, every item of L-1 must carry the last price written, 20.0 + 4 = 24.0.
    if (QueryValue(QStringLiteral("select count(*) from TQuos where QuosACode = 'L-1' and ItemID = 0 and QuosPrice = ?"), {20.0 + kRuns - 1}).toInt() != kItems)
        qFatal("the edit did not reach every line");
    std::sort(edits.begin(), edits.end());
    std::sort(rawEdits.begin(), rawEdits.end());
    const double e = edits[edits.size() / 2], re = rawEdits[rawEdits.size() / 2];
    figure(qPrintable(QStringLiteral("document_edit_save_1000_items_10000_parts_checked_%1").arg(QLatin1String(backend))), e, "ms");
    figure(qPrintable(QStringLiteral("document_edit_save_1000_items_10000_parts_raw_%1").arg(QLatin1String(backend))), re, "ms");
    figure(qPrintable(QStringLiteral("document_edit_save_checked_to_raw_ratio_%1").arg(QLatin1String(backend))), e / re, "x");
    // Closed so that the next back end starts on a connection of its own.
    Db::close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    onBenchBackends(measure);
    return 0;
}
