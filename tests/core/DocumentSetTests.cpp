// Documents made of several data sets: a header, item lines, component
// lines under each item and a one-row sheet per item, saved in one
// transaction; formulas kept as data; numbering inside the save.
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/DocumentSave.h"
#include "core/Error.h"
#include "core/Formula.h"

#include <QProcess>

using namespace qx;

namespace {

// Goods code that installFailingLine's trigger refuses on insert into TQuos, so a test can make
// one chosen item or component line fail.
const QString kBad = QStringLiteral("BAD");

// A quote-shaped document: header, items, components per item, sheet per item.
struct Quote {
    // Header rows of TQuo in QuoID order; it is the master of items, and through items of parts
    // and sheet.
    std::unique_ptr<DataSet> head = std::make_unique<DataSet>();
    // Top-level lines of the current header: TQuos rows whose QuosACode equals the header's
    // QuoACode and whose ItemID is 0.
    std::unique_ptr<DataSet> items = std::make_unique<DataSet>();
    // Components share the TQuos table with items and differ only by ItemID, which holds the
    // owning item's QuosItemID; both keys must match, so a component never appears under another
    // header.
    std::unique_ptr<DataSet> parts = std::make_unique<DataSet>();
    // One-row sheet per item in TPlusCharge, found by the item's QuosItemID.
    std::unique_ptr<DataSet> sheet = std::make_unique<DataSet>();

    // In each setMaster map the first name is the detail field and the second the master field,
    // listed in the same order as the query's placeholders. Only items receive the cascade flag;
    // parts and sheet keep setMaster's default. Only head is opened here, and the tests read the
    // detail sets right afterwards, so they rely on details following their master.
    explicit Quote(bool cascade = true)
    {
        head->setQuery(QStringLiteral("select * from TQuo order by QuoID"));
        head->setUpdateTable(QStringLiteral("TQuo"));
        items->setQuery(QStringLiteral("select * from TQuos where QuosACode = ? and ItemID = 0 order by QuosShowID, QuosItemID"));
        items->setUpdateTable(QStringLiteral("TQuos"));
        items->setMaster(head.get(), {{QStringLiteral("QuosACode"), QStringLiteral("QuoACode")}}, cascade);
        parts->setQuery(QStringLiteral("select * from TQuos where ItemID = ? and QuosACode = ? order by QuosShowID, QuosItemID"));
        parts->setUpdateTable(QStringLiteral("TQuos"));
        parts->setMaster(items.get(), {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")},
                                       {QStringLiteral("QuosACode"), QStringLiteral("QuosACode")}});
        sheet->setQuery(QStringLiteral("select * from TPlusCharge where ItemID = ?"));
        sheet->setUpdateTable(QStringLiteral("TPlusCharge"));
        sheet->setMaster(items.get(), {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}});
        head->open();
    }
    // The deepest detail comes first and the header last; every save in these tests passes this
    // list as a whole.
    QList<DataSet *> all() const { return {sheet.get(), parts.get(), items.get(), head.get()}; }
    // Appends and posts one header; the items added next are filed under it.
    void newHeader(const QString &number)
    {
        head->append();
        head->setField(QStringLiteral("QuoACode"), number);
        head->setField(QStringLiteral("QuoFlag"), QStringLiteral("报价单"));
        head->post();
    }
    // Posts one item (price 10, number 2) plus its components and one sheet row with cost 100.
    // Components are named goods-P1, goods-P2 and so on, priced 1, 2 and so on. A non-empty
    // lastPart replaces only the last name, so addItem("G2", 2, kBad) gives G2-P1 and BAD. Each
    // call therefore adds 1 + parts_ TQuos rows and one TPlusCharge row; with parts_ 0 it adds
    // only the item and its sheet.
    void addItem(const QString &goods, int parts_, const QString &lastPart = QString())
    {
        items->append();
        // ItemID 0 is what the items query filters on; without it the line would not be read back
        // as an item.
        items->setField(QStringLiteral("ItemID"), 0);
        items->setField(QStringLiteral("BillGoodsCode"), goods);
        items->setField(QStringLiteral("QuosPrice"), 10);
        items->setField(QStringLiteral("QuosNumber"), 2);
        items->post();
        for (int i = 1; i <= parts_; ++i) {
            // Neither ItemID nor QuosACode is set on components or sheet rows; the tests expect
            // the master links to supply them, even while the item has no key yet.
            parts->append();
            parts->setField(QStringLiteral("BillGoodsCode"),
                            i == parts_ && !lastPart.isEmpty() ? lastPart : QStringLiteral("%1-P%2").arg(goods).arg(i));
            parts->setField(QStringLiteral("QuosPrice"), i);
            parts->setField(QStringLiteral("QuosNumber"), 1);
            parts->post();
        }
        sheet->append();
        sheet->setField(QStringLiteral("QuosCost"), 100);
        sheet->post();
    }
    // Returns true as soon as any of the four sets still holds unsaved changes.
    bool anyPending() const
    {
        for (DataSet *d : all())
            if (d->hasPendingChanges())
                return true;
        return false;
    }
};

// Returns the first value of the query as an int, which is meant for count(*) statements.
int count(const QString &sql, const QVariantList &params = {}) { return QueryValue(sql, params).toInt(); }

// Refuses inserts of one goods code, so a save can fail at a chosen line.
void installFailingLine()
{
    // PostgreSQL needs a trigger function plus a trigger, while SQLite takes a WHEN clause and
    // raise(abort). Both abort the insert with the same message when BillGoodsCode equals kBad.
    // The trigger lives only in the current scratch database.
    if (qxtest::isPostgres()) {
        Query(QStringLiteral("create function qx_refuse() returns trigger as $$ begin if new.BillGoodsCode = 'BAD' then "
                             "raise exception 'refused line'; end if; return new; end $$ language plpgsql"));
        Query(QStringLiteral("create trigger qx_refuse before insert on TQuos for each row execute function qx_refuse()"));
    } else {
        Query(QStringLiteral("create trigger qx_refuse before insert on TQuos when new.BillGoodsCode = 'BAD' "
                             "begin select raise(abort, 'refused line'); end"));
    }
}

// Each test row runs against a new scratch database. The tests rely on rows already present in
// DicOperator and DicBill, and on BillID 2 existing.
class DocumentSetTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    // QtTest calls init before every test function and every data row, so no row sees another
    // row's triggers or documents.
    void init() { m_db = std::make_unique<qxtest::ScratchDb>(); }
    void cleanup() { m_db.reset(); }

    // New parents' keys and numbers reach their new children in one save;
    // each item keeps its own components while the items are walked.
    void newParentKeysReachChildren()
    {
        Quote q;
        q.newHeader(QStringLiteral("BJ-1"));
        q.addItem(QStringLiteral("G1"), 3);
        q.addItem(QStringLiteral("G2"), 1);
        // Changing the current item refreshes parts and sheet for it before anything is saved, so
        // unsaved items already keep their components apart: 3 for G1 and 1 for G2.
        q.items->setCurrentRow(0);
        QCOMPARE(q.parts->rowCount(), 3);
        QCOMPARE(q.sheet->rowCount(), 1);
        q.items->setCurrentRow(1);
        QCOMPARE(q.parts->rowCount(), 1);

        // A single applyAll inserts all four sets. Afterwards each item must hold a
        // database-assigned QuosItemID, and its components and sheet must carry that value in
        // ItemID.
        DataSet::applyAll(q.all());
        QVERIFY(!q.anyPending());
        // 2 items plus 3 and 1 components make 6 TQuos rows.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-1'")), 6);
        for (int i = 0; i < 2; ++i) {
            q.items->setCurrentRow(i);
            const QVariant key = q.items->field(QStringLiteral("QuosItemID"));
            QVERIFY(!key.isNull());
            QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = ? and QuosACode = 'BJ-1'"), {key}), i == 0 ? 3 : 1);
            QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge where ItemID = ?"), {key}), 1);
            // After setCurrentRow(i), parts holds only item i's components, and the current
            // component's ItemID must equal that item's new key.
            QCOMPARE(q.parts->field(QStringLiteral("ItemID")), key);
        }
        // A renumbered header carries its lines along.
        q.head->edit();
        q.head->setField(QStringLiteral("QuoACode"), QStringLiteral("BJ-2"));
        DataSet::applyAll(q.all());
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-2' and ItemID = 0")), 2);
        // Read back from the database, every part sits under its item.
        Quote back;
        QCOMPARE(back.items->rowCount(), 2);
        back.items->setCurrentRow(0);
        QCOMPARE(back.parts->rowCount(), 3);
        // Parts are ordered by QuosShowID and then QuosItemID, so row 2 is the third component
        // written, G1-P3.
        QCOMPARE(back.parts->value(2, QStringLiteral("BillGoodsCode")).toString(), QStringLiteral("G1-P3"));
    }

    // A save that fails anywhere leaves the database as it was and every
    // set pending, with no key that was never committed; the next save works.
    void failedSaveChangesNothing_data()
    {
        // Names the point where the save must fail; the matching rows below arrange that failure.
        QTest::addColumn<QString>("where");
        QTest::newRow("header number taken") << "header";
        QTest::newRow("last item insert") << "item";
        QTest::newRow("last component insert") << "part";
        QTest::newRow("step inside the transaction") << "inside";
    }
    void failedSaveChangesNothing()
    {
        QFETCH(QString, where);
        installFailingLine();
        // Pre-existing header whose number the "header" row reuses; the test expects that save to
        // throw.
        Query(QStringLiteral("insert into TQuo (QuoACode, QuoFlag) values ('BJ-TAKEN', '报价单')"));
        Quote q;
        q.newHeader(where == QLatin1String("header") ? QStringLiteral("BJ-TAKEN") : QStringLiteral("BJ-9"));
        q.addItem(QStringLiteral("G1"), 2);
        // The "item" row makes the second item BAD. The "part" row makes the second item's last
        // component BAD.
        q.addItem(where == QLatin1String("item") ? kBad : QStringLiteral("G2"), 2,
                  where == QLatin1String("part") ? kBad : QString());
        // Step handed to SaveDocument; it throws only in the "inside" row, after the sets
        // themselves pass.
        auto inside = [&] {
            if (where == QLatin1String("inside"))
                throw Error(QStringLiteral("formula failed"));
        };
        QVERIFY_THROWS_EXCEPTION(Error, SaveDocument(q.head.get(), q.all(), nullptr, inside));
        // Only the header inserted above remains: 1 TQuo row, and no lines or sheets.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 0);
        for (DataSet *d : q.all())
            QVERIFY2(d->hasPendingChanges(), qPrintable(d->updateTable()));
        // Keys assigned during the rolled-back save must not stay on the rows. Because the item is
        // still Inserted, the next save inserts it again instead of updating a row that does not
        // exist.
        QVERIFY(q.head->field(QStringLiteral("QuoID")).isNull());
        q.items->setCurrentRow(0);
        QVERIFY(q.items->field(QStringLiteral("QuosItemID")).isNull());
        QCOMPARE(q.items->rowStatus(0), DataSet::RowStatus::Inserted);

        // Mended, the same sets save once, completely.
        q.head->edit();
        q.head->setField(QStringLiteral("QuoACode"), QStringLiteral("BJ-10"));
        q.head->post();
        // Parts are refreshed per item, so every item's components are checked for kBad.
        for (int i = 0; i < q.items->rowCount(); ++i) {
            q.items->setCurrentRow(i);
            if (q.items->field(QStringLiteral("BillGoodsCode")) == kBad)
                q.items->setValue(i, q.items->fieldIndex(QStringLiteral("BillGoodsCode")), QStringLiteral("G3"));
            for (int p = 0; p < q.parts->rowCount(); ++p)
                if (q.parts->value(p, QStringLiteral("BillGoodsCode")) == kBad)
                    q.parts->setValue(p, q.parts->fieldIndex(QStringLiteral("BillGoodsCode")), QStringLiteral("P"));
        }
        SaveDocument(q.head.get(), q.all(), nullptr);
        QVERIFY(!q.anyPending());
        // 2 items plus 2 + 2 components make 6 lines, and each of the 2 items has one sheet row.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-10'")), 6);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 2);
    }

    // Sets written inside an outer transaction count as saved only when it
    // commits.
    void outerTransactionDecides_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("outer rolls back") << false;
        QTest::newRow("outer commits") << true;
    }
    void outerTransactionDecides()
    {
        QFETCH(bool, commit);
        Quote q;
        q.newHeader(QStringLiteral("BJ-1"));
        q.addItem(QStringLiteral("G1"), 2);
        {
            // The test expects leaving this scope without commit() to roll back everything
            // applyAll wrote.
            Transaction outer;
            DataSet::applyAll(q.all());
            // Inside an open outer transaction the writes are not yet final, so the sets stay
            // pending.
            QVERIFY(q.anyPending());
            if (commit)
                outer.commit();
        }
        QCOMPARE(q.anyPending(), !commit);
        QCOMPARE(q.head->field(QStringLiteral("QuoID")).isNull(), !commit);
        // 1 item plus 2 components make 3 TQuos rows when committed, and none after a rollback.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), commit ? 3 : 0);
        if (!commit) {
            // After the rollback the same pending rows save normally on their own.
            DataSet::applyAll(q.all());
            QVERIFY(!q.anyPending());
            QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), 3);
        }
    }

    // Deleting an item deletes its components and sheet, also those never
    // read; deleting the header takes everything.
    void cascadingDeletes()
    {
        {
            // BJ-1 gets 2 items with 3 + 2 components (7 lines), and BJ-2 gets 1 item with 1
            // component (2 lines). That gives 3 sheet rows in all.
            Quote q;
            q.newHeader(QStringLiteral("BJ-1"));
            q.addItem(QStringLiteral("G1"), 3);
            q.addItem(QStringLiteral("G2"), 2);
            DataSet::applyAll(q.all());
            q.newHeader(QStringLiteral("BJ-2"));
            q.addItem(QStringLiteral("G3"), 1);
            DataSet::applyAll(q.all());
        }
        Quote q;
        QVERIFY(q.head->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-1")}}));
        q.items->setCurrentRow(0);
        const QVariant first = q.items->field(QStringLiteral("QuosItemID"));
        // Only items was read; the deleted item's components and sheet row are removed without
        // parts ever showing them.
        q.items->deleteRow();
        QCOMPARE(q.items->rowCount(), 1);
        DataSet::applyAll(q.all());
        // Checks both the item row itself (QuosItemID) and anything filed under it (ItemID).
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosItemID = ? or ItemID = ?"), {first, first}), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge where ItemID = ?"), {first}), 0);
        // What remains is G2 and its 2 components.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-1'")), 3);

        q.head->deleteRow();
        DataSet::applyAll(q.all());
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-1'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-2'")), 2);
        // Only G3's sheet row is left.
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 1);

        // Lines belong to their header in the database too: a set that does
        // not cascade still leaves none behind.
        Quote keep(false);
        QVERIFY(keep.head->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-2")}}));
        keep.head->deleteRow();
        DataSet::applyAll(keep.all());
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-2'")), 0);
    }

    // Line moves are positions in the data; written, they survive a reload.
    void lineOrderPersists()
    {
        {
            Quote q;
            q.newHeader(QStringLiteral("BJ-1"));
            for (const char *g : {"A", "B", "C"})
                q.addItem(QString::fromLatin1(g), 0);
            // Writes each item's position into QuosShowID, the first key of the items query's
            // order.
            q.items->numberRows(QStringLiteral("QuosShowID"));
            DataSet::applyAll(q.all());
        }
        Quote q;
        // Swaps C and B in memory only; nothing is written until numberRows and applyUpdates.
        q.items->swapRows(2, 1);
        // After the swap the positions differ from the stored QuosShowID values, and the test
        // requires numberRows to report true.
        QVERIFY(q.items->numberRows(QStringLiteral("QuosShowID")));
        q.items->applyUpdates();
        Quote back;
        QStringList order;
        for (int r = 0; r < back.items->rowCount(); ++r)
            order << back.items->value(r, QStringLiteral("BillGoodsCode")).toString();
        // The reload orders by QuosShowID, so the swap must survive as A, C, B.
        QCOMPARE(order, (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
    }

    // Derived fields are computed while typing, without recursion, and the
    // original values stay at hand.
    void fieldHookDerivesValues()
    {
        Quote q;
        q.newHeader(QStringLiteral("BJ-1"));
        int calls = 0;
        // The hook runs on setField calls. It reacts only to price and number, so its own write of
        // QuosMoney does not start another computation.
        q.items->setFieldHook([&](DataSet &d, const QString &field) {
            ++calls;
            if (field == QLatin1String("QuosPrice") || field == QLatin1String("QuosNumber"))
                d.setField(QStringLiteral("QuosMoney"), d.field(QStringLiteral("QuosPrice")).toDouble() * d.field(QStringLiteral("QuosNumber")).toDouble());
        });
        q.addItem(QStringLiteral("G1"), 0);
        // addItem sets price 10 and number 2, giving 10 × 2 = 20.
        QCOMPARE(q.items->field(QStringLiteral("QuosMoney")).toDouble(), 20.0);
        DataSet::applyAll(q.all());
        q.items->edit();
        q.items->setField(QStringLiteral("QuosNumber"), 5);
        QCOMPARE(q.items->field(QStringLiteral("QuosMoney")).toDouble(), 50.0);
        // QuosNumber 5 gives 10 × 5 = 50, while the original value still holds the saved 20.
        QCOMPARE(q.items->originalValue(0, q.items->fieldIndex(QStringLiteral("QuosMoney"))).toDouble(), 20.0);
        const int before = calls;
        q.items->post();
        // Posting must not call the hook again.
        QCOMPARE(calls, before);
        // acceptChanges clears the pending state without writing, so the database keeps 20.
        q.items->acceptChanges();
        QVERIFY(!q.items->hasPendingChanges());
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosMoney = 20")), 1);
    }

    // Stored calculation texts: what may run, and what never reaches the database.
    // A formula over a document's lines writes only the lines whose values
    // change (an empty amount counts as a change); every line ends right.
    // Assigning a column that is not a number still writes every line.
    void formulaWritesChangedRowsOnly()
    {
        // Assigns two columns on every matching line; COALESCE turns a missing price or number
        // into 0.
        const QString f = QStringLiteral("QuosMoney = COALESCE(QuosPrice,0)*COALESCE(QuosNumber,0), QuosCost = QuosNumber * 2");
        const QString where = QStringLiteral("QuosACode = ? and ItemID = 0");
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-1')"));
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-2')"));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosPrice, QuosNumber, QuosMoney, QuosCost) values ('BJ-1', 0, 10, 3, 30, 6)"));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosPrice, QuosNumber, QuosMoney, QuosCost) values ('BJ-1', 0, 2.5, 4, 99, 8)"));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosPrice, QuosNumber, QuosMoney, QuosCost) values ('BJ-1', 0, 1, 1, null, 2)"));
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosPrice, QuosNumber, QuosMoney, QuosCost) values ('BJ-1', 0, 1, 5, 5, 0)"));
        // Line of the other document, outside the where filter.
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosPrice, QuosNumber, QuosMoney) values ('BJ-2', 0, 1, 1, 0)"));
        QCOMPARE(formula::update(QStringLiteral("TQuos"), f, where, {QStringLiteral("BJ-1")}, QStringLiteral("网格 16")), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-1' and QuosMoney = QuosPrice * QuosNumber "
                                      "and QuosCost = QuosNumber * 2")),
                 4);
        // Everything is already right, so a second run writes none.
        QCOMPARE(formula::update(QStringLiteral("TQuos"), f, where, {QStringLiteral("BJ-1")}, QStringLiteral("网格 16")), 0);
        // The other document is not touched.
        QCOMPARE(QueryValue(QStringLiteral("select QuosMoney from TQuos where QuosACode = 'BJ-2'")).toDouble(), 0.0);
        // QuosMemo is not a number, and both runs report all 4 lines, even when the memo already
        // holds 'x'.
        QCOMPARE(formula::update(QStringLiteral("TQuos"), QStringLiteral("QuosMemo = 'x'"), where, {QStringLiteral("BJ-1")}, QStringLiteral("网格 16")), 4);
        QCOMPARE(formula::update(QStringLiteral("TQuos"), QStringLiteral("QuosMemo = 'x'"), where, {QStringLiteral("BJ-1")}, QStringLiteral("网格 16")), 4);
    }

    void formulaTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The kinds are assignment lists for update, select lists for selectRow, and single
        // expressions for assign.
        const int a = int(formula::Kind::Assignments), s = int(formula::Kind::SelectList), e = int(formula::Kind::Expression);
        QTest::newRow("assignment list") << a << "QuosMoney=QuosPrice*QuosNumber*QuosDiscount, QuosGain = QuosMoney-QuosCost" << true;
        QTest::newRow("quoted text and functions") << a << "QuosMemo = 'a;b--c', QuosMoney = abs(coalesce(QuosPrice, 0))" << true;
        QTest::newRow("select list") << s << "sum(QuosPrice*QuosNumber) as QuosPrice, sum(QuosInPrice*QuosNumber) as QuosCost" << true;
        // pc1 and pp2 are mapped to real columns through the Names passed in formulaTexts.
        QTest::newRow("symbolic names") << e << "pc1*pp2" << true;
        // Each rejected row breaks one rule: a second statement, a comment, a subquery, unbalanced
        // brackets or quotes, more than one expression, an unknown column, a non-assignment, empty
        // text, a full-width operator, or a bind marker.
        QTest::newRow("second statement") << a << "QuosMoney = 1; drop table TQuos" << false;
        QTest::newRow("line comment") << a << "QuosMoney = 1 -- where 1=0" << false;
        QTest::newRow("block comment") << a << "QuosMoney = 1 /* */" << false;
        QTest::newRow("drop") << e << "drop" << false;
        QTest::newRow("subquery") << e << "(select max(OperatorPassWord) from DicOperator)" << false;
        QTest::newRow("unbalanced") << e << "(QuosPrice" << false;
        QTest::newRow("open quote") << e << "'abc" << false;
        QTest::newRow("two expressions") << e << "QuosPrice, QuosCost" << false;
        QTest::newRow("unknown column") << a << "NoSuchColumn = 1" << false;
        QTest::newRow("not an assignment") << a << "QuosMoney + 1" << false;
        QTest::newRow("empty") << s << "  " << false;
        QTest::newRow("full-width") << e << "pc1＊pp2" << false;
        QTest::newRow("bind marker") << a << "QuosMoney = ?" << false;
    }
    void formulaTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Maps each symbolic name to a TPlusCharge column for the Expression kind.
        const formula::Names names{{QStringLiteral("pc1"), QStringLiteral("QuosCost")}, {QStringLiteral("pp2"), QStringLiteral("PP2")}};
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-1')"));
        // One top-level line: price 10, number 3, discount 0.5, cost 4, in-price 1.
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosPrice, QuosNumber, QuosDiscount, QuosCost, QuosInPrice) values ('BJ-1', 0, 10, 3, 0.5, 4, 1)"));
        const QVariant line = QueryValue(QStringLiteral("select max(QuosItemID) from TQuos"));
        // Sheet row for that line with cost 1000 and PP2 0.1.
        Query(QStringLiteral("insert into TPlusCharge (ItemID, QuosCost, PP2) values (?, 1000, 0.1)"), {line});
        const QString where = QStringLiteral("ItemID = ?");
        // The label for each kind is passed as the source and must open any error message.
        const QString source = formula::Kind(kind) == formula::Kind::Assignments ? QStringLiteral("表格16的计算公式")
                               : formula::Kind(kind) == formula::Kind::SelectList ? QStringLiteral("汇算项目单价公式（Y01QP003）")
                                                                                  : QStringLiteral("附加费用第(2)行的公式");
        auto runIt = [&] {
            switch (formula::Kind(kind)) {
            case formula::Kind::Assignments:
                // ItemID = ? bound to 0 selects the top-level lines.
                formula::update(QStringLiteral("TQuos"), text, where, {0}, source);
                break;
            case formula::Kind::SelectList:
                formula::selectRow(QStringLiteral("TQuos"), text, where, {0}, source);
                break;
            case formula::Kind::Expression:
                // Writes PP2Money on the sheet row of the line inserted above.
                formula::assign(QStringLiteral("TPlusCharge"), QStringLiteral("PP2Money"), text, where, {line}, source, names);
                break;
            }
        };
        if (accepted) {
            runIt();
        } else {
            try {
                runIt();
                QFAIL("accepted");
            } catch (const Error &err) {
                // The message names where the text is kept.
                QVERIFY2(err.message().startsWith(source + QStringLiteral("有误：")), qPrintable(err.message()));
            }
        }
        // Whatever the text, the single line is still there, and the dictionary table still has
        // rows.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from DicOperator")) > 0, true);
        if (accepted && text == QLatin1String("pc1*pp2"))
            QCOMPARE(QueryValue(QStringLiteral("select PP2Money from TPlusCharge where ItemID = ?"), {line}).toDouble(), 100.0);
        if (accepted && kind == int(formula::Kind::Assignments) && text.startsWith(QLatin1String("QuosMoney=")))
            QCOMPARE(QueryValue(QStringLiteral("select QuosMoney from TQuos")).toDouble(), 15.0);
    }

    // A prefix with LIKE wildcards is matched literally.
    void numberPrefixIsLiteral()
    {
        // Bill kind 2 gets a prefix containing both LIKE wildcards, _ and %.
        Query(QStringLiteral("update DicBill set BillPrefix2 = 'B_%' where BillID = 2"));
        // Read as a LIKE pattern, the prefix would match this number and push the next one to
        // 0042.
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BXY-26-0041')"));
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('B_%-26-0007')"));
        // Draws the next QuoACode for bill kind 2 at a fixed time.
        NumberRule rule{QStringLiteral("QuoACode"), 2, QString(), QString()};
        const QString next = DrawNumber(rule, QDateTime(QDate(2026, 12, 13), QTime()));
        // Only the literal match ending in 0007 counts, so the result must end in 0008.
        QVERIFY2(next.startsWith(QLatin1String("B_%-")) && next.endsWith(QLatin1String("-0008")), qPrintable(next));
    }

    // Many processes saving new documents at once: every one stored, each
    // under its own number, no error.
    void concurrentNumberedSaves()
    {
        // The worker executable comes from the environment, and the test is skipped without it.
        const QString worker = QString::fromLocal8Bit(qgetenv("QUOVIX_SAVE_WORKER"));
        if (worker.isEmpty())
            QSKIP("QUOVIX_SAVE_WORKER not set");
        const int processes = 8, saves = 100;
        const ConnectionParams &p = m_db->params();
        // The save count comes first, followed by the backend name and its connection parameters.
        QStringList args{QString::number(saves)};
        if (p.backend == Backend::Postgres)
            args << QStringLiteral("pg") << p.host << QString::number(p.port) << p.database << p.user << p.password;
        else
            args << QStringLiteral("sqlite") << p.file;
        std::vector<std::unique_ptr<QProcess>> procs;
        // All workers are started before any is waited on, so their saves overlap.
        for (int i = 0; i < processes; ++i) {
            auto pr = std::make_unique<QProcess>();
            pr->setProcessChannelMode(QProcess::MergedChannels);
            pr->start(worker, args);
            procs.push_back(std::move(pr));
        }
        int failures = 0;
        for (auto &pr : procs) {
            // Each worker gets up to 240000 ms. If one fails, its merged output is printed before
            // the counts are checked.
            QVERIFY(pr->waitForFinished(240000));
            if (pr->exitCode() != 0) {
                ++failures;
                qWarning().noquote() << pr->readAll();
            }
        }
        QCOMPARE(failures, 0);
        // 8 × 100 = 800 headers, each with a distinct number, and 3 lines each: 2400 TQuos rows.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), processes * saves);
        QCOMPARE(count(QStringLiteral("select count(distinct QuoACode) from TQuo")), processes * saves);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), processes * saves * 3);
    }
};

} // namespace

// Returns a new test object that the caller owns.
QObject *makeDocumentSetTests() { return new DocumentSetTests; }
#include "DocumentSetTests.moc"
