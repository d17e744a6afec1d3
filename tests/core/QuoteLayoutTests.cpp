// The grid layouts a new account set brings for quotes and contracts (item
// and component grids, search and locate lists, goods selector) and the
// contacts grid: their columns point at real fields, and the line formulas
// compute the lines.
#include "support/TestBackends.h"

#include "core/Config.h"
#include "core/Error.h"
#include "core/Formula.h"

#include <QSqlQuery>
#include <cmath>
#include <optional>

using namespace qx;

namespace {

// Tables whose columns each grid's rows carry: its own table first, then
// the tables its window joins in.
const QList<QPair<int, QStringList>> &layoutTables()
{
    // Grid IDs paired with the tables their columns may come from; the first table must match
    // DicGrid.TableName, and every column of the grid must exist in at least one of the listed
    // tables. The list is built once and returned by reference.
    static const QList<QPair<int, QStringList>> t{
        {11, {QStringLiteral("TQuo"), QStringLiteral("TClient")}},
        {12, {QStringLiteral("TQuos"), QStringLiteral("TQuo"), QStringLiteral("TClient"), QStringLiteral("TGoods"), QStringLiteral("DicOperator")}},
        {13, {QStringLiteral("TQuo"), QStringLiteral("TClient")}},
        {14, {QStringLiteral("TQuos"), QStringLiteral("TQuo"), QStringLiteral("TClient"), QStringLiteral("TGoods"), QStringLiteral("DicOperator")}},
        {15, {QStringLiteral("TQuos"), QStringLiteral("TGoods"), QStringLiteral("DicType")}},
        {16, {QStringLiteral("TQuos"), QStringLiteral("TGoods")}},
        {17, {QStringLiteral("TQuos"), QStringLiteral("TGoods"), QStringLiteral("DicType")}},
        {18, {QStringLiteral("TQuos"), QStringLiteral("TGoods")}},
        {32, {QStringLiteral("TPactPAndRs")}},
        {33, {QStringLiteral("TPactWarning")}},
        {34, {QStringLiteral("TKeTi"), QStringLiteral("DicType")}},
        {35, {QStringLiteral("DicCalc")}},
        {39, {QStringLiteral("TQuo"), QStringLiteral("TClient"), QStringLiteral("DicOperator")}},
        {40, {QStringLiteral("TQuo"), QStringLiteral("TClient"), QStringLiteral("DicOperator")}},
        {41, {QStringLiteral("TContact")}},
        {81, {QStringLiteral("TGoods"), QStringLiteral("DicType")}},
    };
    return t;
}

// Each test slot runs on its own ScratchDb, made in init and dropped in cleanup, so rows inserted
// by one slot are gone before the next; Query and QueryValue use that database.
class QuoteLayoutTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

    // Reads the Formula text that DicGrid keeps for one grid ID; the line-formula test uses it for
    // grids 15 and 16.
    static QString formulaOf(int grid)
    {
        return QueryValue(QStringLiteral("select Formula from DicGrid where GridID = ?"), {grid}).toString();
    }

private slots:
    // A new ScratchDb is made before every test slot.
    void init() { m_db = std::make_unique<qxtest::ScratchDb>(); }
    void cleanup() { m_db.reset(); }

    // For every grid in layoutTables, checks that its own table matches, that no field name
    // (ignoring case) or ShowID repeats, that every row belongs to 系统默认, that every field is a
    // real column, that TrueField matches the own table, and that more than three columns are
    // shown.
    void layoutsPointAtRealFields()
    {
        for (const auto &[grid, tables] : layoutTables()) {
            const QString id = QString::number(grid);
            QSqlQuery g = Query(QStringLiteral("select TableName from DicGrid where GridID = ?"), {grid});
            QVERIFY2(g.next(), qPrintable(id));
            QCOMPARE(g.value(0).toString(), tables.first());

            // Read first: the column look-ups below query the same connection.
            QList<QVariantList> rows;
            // Columns are kept in the order FieldName, ShowID, TrueField, Show, GridUser, so the
            // loop below reads them at indices 0 to 4.
            for (QSqlQuery q = Query(QStringLiteral("select FieldName, ShowID, TrueField, Show, GridUser from DicGrids where GridID = ? order by ShowID"), {grid});
                 q.next();)
                rows << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
            QSet<QString> fields;
            QSet<int> positions;
            int shown = 0;
            for (const QVariantList &q : rows) {
                const QString f = q.at(0).toString();
                const QString where = id + QLatin1Char('.') + f;
                // Lowercasing makes QuosMoney and quosmoney count as one field, so a layout cannot
                // list the same column twice under different case.
                QVERIFY2(!fields.contains(f.toLower()), qPrintable(where + QStringLiteral(" twice")));
                fields.insert(f.toLower());
                QVERIFY2(!positions.contains(q.at(1).toInt()), qPrintable(where + QStringLiteral(" position twice")));
                positions.insert(q.at(1).toInt());
                QCOMPARE(q.at(4).toString(), QStringLiteral("系统默认"));
                bool found = false;
                for (const QString &t : tables)
                    found = found || Db::hasColumn(t, f);
                QVERIFY2(found, qPrintable(where + QStringLiteral(" is no column")));
                // Stored exactly when the grid's own table has it.
                QVERIFY2((q.at(2).toInt() == 1) == Db::hasColumn(tables.first(), f), qPrintable(where + QStringLiteral(" TrueField")));
                // Adds 1 for each row whose Show flag is 1.
                shown += q.at(3).toInt() == 1;
            }
            // A grid must show at least four columns.
            QVERIFY2(shown > 3, qPrintable(id));
        }
    }

    void quoteGridsAsTheWindowsUseThem()
    {
        // Returns Caption, Show, SumField, DotSize, ButtonStyle and ReadOnly at indices 0 to 5, or
        // nullopt when the grid has no row for that field, so a plain truth test checks whether
        // the column exists.
        auto column = [](int grid, const char *field) {
            QSqlQuery q = Query(QStringLiteral("select Caption, Show, SumField, DotSize, ButtonStyle, ReadOnly from DicGrids "
                                               "where GridID = ? and FieldName = ?"),
                                {grid, QLatin1String(field)});
            return q.next() ? std::optional<QVariantList>({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)})
                            : std::nullopt;
        };
        // The quote window labels its header fields with layout 12's captions.
        for (const char *f : {"QuoDeliverMode", "QuoDeliverPlace", "QuoPayMode", "QuoPayPlace"})
            QVERIFY2(column(12, f) && !column(12, f)->at(0).toString().isEmpty(), f);
        // The arg call pads n to two digits, so n = 3 looks up QuoText03 and expects the caption
        // 文本03.
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(column(12, qPrintable(QStringLiteral("QuoText%1").arg(n, 2, 10, QLatin1Char('0'))))->at(0).toString(),
                     QStringLiteral("文本%1").arg(n, 2, 10, QLatin1Char('0')));
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(column(12, qPrintable(QStringLiteral("QuoNumber%1").arg(n, 2, 10, QLatin1Char('0'))))->at(0).toString(),
                     QStringLiteral("数量%1").arg(n, 2, 10, QLatin1Char('0')));

        // Index 1 is Show, index 2 SumField, index 3 DotSize and index 5 ReadOnly; each must be 1,
        // 1, 2 and 1 for the three amount columns.
        for (int grid : {12, 15, 16}) {
            // Amounts are summed in the footer with two decimals and not typed.
            for (const char *f : {"QuosMoney", "QuosCost", "QuosGain"}) {
                const auto c = column(grid, f);
                QVERIFY2(c, f);
                QCOMPARE(c->at(1).toInt(), 1);
                QCOMPARE(c->at(2).toInt(), 1);
                QCOMPARE(c->at(3).toInt(), 2);
                QCOMPARE(c->at(5).toInt(), 1);
            }
            // Discounts keep three decimals, so a rate such as 0.875 shows in full.
            QCOMPARE(column(grid, "QuosDiscount")->at(3).toInt(), 3);
            // The grids the authority rules hide or lock have these columns.
            for (const char *f : {"QuosInPrice", "GoodsInPrice", "QuosCost", "QuosPrice"})
                QVERIFY2(grid == 12 || column(grid, f), f);
        }
        // The goods column opens the goods selector; the option to switch
        // to the drop-down picker turns styles above 10 into 18.
        for (int grid : {15, 16}) {
            // ButtonStyle 23 is above 10, so the drop-down picker option would turn it into 18.
            const auto c = column(grid, "BillGoodsCode");
            QCOMPARE(c->at(4).toInt(), 23);
            QCOMPARE(c->at(1).toInt(), 1);
        }
        QCOMPARE(column(15, "TypeName")->at(0).toString(), QStringLiteral("项目类别"));
        QVERIFY(!column(16, "TypeName")); // component lines are not joined with categories
    }

    // First checks that grids 15 and 16 hold the same assignment formula over TQuos, then applies
    // grid 16's formula to the lines of one quote and compares QuosMoney, QuosCost and QuosGain
    // with worked values.
    void lineFormulasComputeTheLines()
    {
        for (int grid : {15, 16}) {
            const QString f = formulaOf(grid);
            QVERIFY2(!f.isEmpty(), qPrintable(QString::number(grid)));
            formula::check(f, formula::Kind::Assignments, QStringLiteral("layout"), QStringLiteral("TQuos"));
        }
        QCOMPARE(formulaOf(15), formulaOf(16));

        // item 0 inserts a top-level line with ItemID 0; item 1 inserts a component whose ItemID
        // is the QuosItemID of the first inserted line.
        struct Case {
            const char *name;
            int item; // 0 item line, 1 component line of the first item
            QVariant price, number, discount, inPrice;
            double money, cost, gain;
        };
        const QVariant null;
        // The expected values follow money = price × number × discount, cost = inPrice × number
        // and gain = money − cost. A null counts as 0, but a null discount counts as 1. For
        // example, discounted gives 10 × 3 × 0.9 = 27 and 5 × 3 = 15, so the gain is 12.
        const QList<Case> cases{
            {"plain", 0, 12.5, 4, 1, 8, 50, 32, 18},
            {"discounted", 0, 10, 3, 0.9, 5, 27, 15, 12},
            {"no discount counts 1", 0, 10, 2, null, 4, 20, 8, 12},
            {"no price", 0, null, 5, 1, 2, 0, 10, -10},
            {"no quantity", 0, 10, null, 1, 2, 0, 0, 0},
            {"no cost", 0, 7, 2, 1, null, 14, 0, 14},
            {"component", 1, 2.5, 4, 0.8, 1.5, 8, 6, 2},
            {"component sold at a loss", 1, 1, 10, 1, 1.2, 10, 12, -2},
        };
        // The parent quote BJ-T1 that all the case lines belong to.
        const QString number = QStringLiteral("BJ-T1");
        Query(QStringLiteral("insert into TQuo (QuoFlag, QuoACode) values (?, ?)"), {QStringLiteral("报价单"), number});
        QList<int> ids;
        int firstItem = 0;
        for (const Case &c : cases) {
            // Case 0 is an item line, so firstItem is already set before the first component case
            // reads it.
            const int owner = c.item ? firstItem : 0;
            Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosPrice, QuosNumber, QuosDiscount, QuosInPrice) "
                                 "values (?,?,?,?,?,?,?)"),
                  {number, owner, ids.size() + 1, c.price, c.number, c.discount, c.inPrice});
            // The highest QuosItemID is taken as the row just inserted; ids[i] then pairs each
            // case with its row.
            ids << QueryValue(QStringLiteral("select max(QuosItemID) from TQuos")).toInt();
            // Set only once, from the plain line, which the two component cases then hang under.
            if (!firstItem)
                firstItem = ids.last();
        }
        // A line of another quote stays as it is.
        Query(QStringLiteral("insert into TQuo (QuoFlag, QuoACode) values ('报价单', 'BJ-T2')"));
        // QuosMoney is 1 here even though 3 × 3 = 9; the check further down shows the update
        // leaves rows of other quotes alone.
        Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosPrice, QuosNumber, QuosMoney) values ('BJ-T2', 0, 3, 3, 1)"));

        // As the quote save and the component save apply it.
        const QString f = formulaOf(16);
        // The two passes match the quote save (ItemID = 0) and the component save (ItemID > 0);
        // together they cover every BJ-T1 line.
        formula::update(QStringLiteral("TQuos"), f, QStringLiteral("QuosACode = ? and ItemID = 0"), {number}, QStringLiteral("layout 16"));
        formula::update(QStringLiteral("TQuos"), f, QStringLiteral("QuosACode = ? and ItemID > 0"), {number}, QStringLiteral("layout 16"));

        for (int i = 0; i < cases.size(); ++i) {
            const Case &c = cases.at(i);
            QSqlQuery q = Query(QStringLiteral("select QuosMoney, QuosCost, QuosGain from TQuos where QuosItemID = ?"), {ids.at(i)});
            QVERIFY(q.next());
            // Results are compared within 1e-9 rather than exactly, because products such as 10 ×
            // 3 × 0.9 need not come out as an exact binary double.
            const double got[3] = {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
            const double want[3] = {c.money, c.cost, c.gain};
            for (int k = 0; k < 3; ++k)
                QVERIFY2(std::abs(got[k] - want[k]) < 1e-9,
                         qPrintable(QStringLiteral("%1: column %2 is %3, expected %4").arg(QLatin1String(c.name)).arg(k).arg(got[k]).arg(want[k])));
        }
        QCOMPARE(QueryValue(QStringLiteral("select QuosMoney from TQuos where QuosACode = 'BJ-T2'")).toDouble(), 1.0);

        // The item recalculation sums the same amounts the formula gives the components.
        const QVariantMap r = formula::selectRow(QStringLiteral("TQuos"), GetConfigText(QStringLiteral("Y01QP003")),
                                                 QStringLiteral("QuosACode = ? and ItemID = ?"), {number, firstItem},
                                                 QStringLiteral("Y01QP003"));
        // Sums QuosMoney for the two components of the first item: 8 + 10 = 18.
        const double componentMoney =
            QueryValue(QStringLiteral("select sum(QuosMoney) from TQuos where ItemID = ?"), {firstItem}).toDouble();
        // The selectRow result is read under the lowercase key quosprice; its value must equal the
        // component total of 18.
        QVERIFY(std::abs(r.value(QStringLiteral("quosprice")).toDouble() - componentMoney) < 1e-9);
    }
};

} // namespace

// The test class sits in an anonymous namespace, so this factory is how other files obtain a new
// instance on the heap.
QObject *makeQuoteLayoutTests() { return new QuoteLayoutTests; }

#include "QuoteLayoutTests.moc"
