// Fragment search over the goods text columns: the same rows as the plain
// case-insensitive LIKE, the index kept in step with TGoods, and added to
// account sets made before it.
#include "Fixture.h"
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/GoodsSearch.h"
#include "core/Schema.h"
#include "masterdata/ChooseFrm.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/MasterList.h"

#include <QLineEdit>

using namespace qx;
using namespace qx::masterdata;
using namespace mdtest;

namespace {

// Three text columns without GoodsCode, narrower than schema::goodsSearchColumns(). Both
// conditions must give the same rows for this list as well as for the full one.
const QStringList kPickerColumns{QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel")};

// Codes of the goods the condition selects, in the windows' order.
QStringList codes(const SqlCondition &c)
{
    // The condition's SQL goes after "where" and its params are bound. Ordering by GoodsID gives
    // insertion order, so the codes come out as G1..G7 in the order addCatalogue wrote them, which
    // is how the expected strings in fragments_data are written.
    QSqlQuery q = Query(QStringLiteral("select GoodsCode from TGoods where %1 order by TGoods.GoodsID").arg(c.sql), c.params);
    QStringList out;
    while (NextRow(q))
        out << q.value(0).toString();
    return out;
}

// Rows chosen by GoodsFragmentCondition, the form the windows use, which may go through the index.
QStringList found(const QString &fragment, const QStringList &columns = schema::goodsSearchColumns())
{
    return codes(GoodsFragmentCondition(fragment, columns));
}

// Rows chosen by GoodsFragmentScanCondition, the reference every found() result is compared
// against.
QStringList scanned(const QString &fragment, const QStringList &columns = schema::goodsSearchColumns())
{
    return codes(GoodsFragmentScanCondition(fragment, columns));
}

// SQLite: every index entry agrees with TGoods (throws otherwise).
void checkFtsIntegrity()
{
    // Only the SQLite branch addresses TGoodsFts; on PostgreSQL this check does nothing.
    if (!qxtest::isPostgres())
        Query(QStringLiteral("insert into TGoodsFts (TGoodsFts, rank) values ('integrity-check', 1)"));
}

void addGoods(const QString &code, const QVariant &name, const QVariant &spec, const QVariant &model)
{
    // GoodsType is fixed to '0101'. Name, spec and model are QVariants, so a null QVariant (G4)
    // stores SQL NULL rather than an empty string.
    Query(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel) values (?, ?, '0101', ?, ?)"),
          {code, name, spec, model});
}

void addCatalogue()
{
    // The seven rows are written in one transaction, committed at the end.
    Transaction t;
    // Each row carries a hard case. G1 has a literal % and _, G2 mixed case and a backslash, G3
    // and G4 Chinese text for two-, three- and four-character fragments, G4 null spec and model,
    // G5 non-ASCII letters and an empty model, G6 double quotes and %, G7 backslashes and repeated
    // digits.
    addGoods("G1", "Widget Alpha", "Spec%50", "m_1");
    addGoods("G2", "WIDGET beta", "spec_x", "M\\2");
    addGoods("G3", "不锈钢阀门", "DN50", "型号甲");
    addGoods("G4", "阀门配件", QVariant(), QVariant());
    addGoods("G5", "Ärger Öl", "größe", "");
    addGoods("G6", "a\"quote\"b", "100%", "x_y");
    addGoods("G7", "50x50", "Spec5050", "a\\b\\c");
    t.commit();
}

} // namespace

class GoodsSearchTests : public QObject {
    Q_OBJECT
private:
    // A fresh scratch database for each test function, made in init() and dropped in cleanup().
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
    }
    void cleanup() { m_db.reset(); }

    void fragments_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("expected"); // codes over all four columns; "=" where only the scan decides
        QTest::newRow("ascii mixed case") << "wIdGeT" << "G1,G2";
        QTest::newRow("with a space") << "WiDgEt b" << "G2";
        // "g1" occurs in no text column, so G1 is found only through its code, case-insensitively.
        QTest::newRow("code only") << "g1" << "G1";
        QTest::newRow("three ascii") << "PHA" << "G1";
        QTest::newRow("chinese three") << "锈钢阀" << "G3";
        QTest::newRow("chinese four") << "阀门配件" << "G4";
        QTest::newRow("chinese two") << "阀门" << "G3,G4";
        // "A" matches G1 "Alpha", G2 "beta", G6 "a\"quote\"b" and G7 "a\b\c", but not G5, whose
        // "Ä" is a different letter.
        QTest::newRow("one letter") << "A" << "G1,G2,G6,G7";
        QTest::newRow("percent alone") << "%" << "G1,G6";
        // As a wildcard, "c%5" would also match G7 "Spec5050". Only G1's literal "c%5" in
        // "Spec%50" counts.
        QTest::newRow("percent is literal") << "c%5" << "G1";
        QTest::newRow("underscore alone") << "_" << "G1,G2,G6";
        // As a wildcard, "c_0" would match "c50" in G7 "Spec5050". The empty result shows the
        // underscore is taken literally.
        QTest::newRow("underscore is literal") << "c_0" << "";
        QTest::newRow("backslash alone") << "\\" << "G2,G7";
        QTest::newRow("backslash inside") << "A\\B" << "G7";
        QTest::newRow("double quotes") << "\"quote\"" << "G6";
        // "=" leaves these rows to the scan: only found() against scanned() is compared, not a
        // fixed list.
        QTest::newRow("non-ascii case") << "ärg" << "=";
        QTest::newRow("non-ascii upper") << "GRÖ" << "=";
        QTest::newRow("nothing") << "zzz" << "";
        // An empty fragment selects every goods row.
        QTest::newRow("empty") << "" << "G1,G2,G3,G4,G5,G6,G7";
    }
    void fragments()
    {
        QFETCH(QString, fragment);
        QFETCH(QString, expected);
        addCatalogue();
        const QStringList all = found(fragment);
        QCOMPARE(all, scanned(fragment));
        if (expected != QLatin1String("="))
            QCOMPARE(all.join(QLatin1Char(',')), expected);
        QCOMPARE(found(fragment, kPickerColumns), scanned(fragment, kPickerColumns));
        // The index is really asked whenever it can answer.
        const bool indexed = GoodsFragmentCondition(fragment, kPickerColumns).sql.contains(QLatin1String(" match "));
        // The index answers only on SQLite and only for fragments of three or more UTF-16 units.
        // "PHA" and "锈钢阀" go through " match ", while "阀门", "A" and "" fall back to the scan.
        QCOMPARE(indexed, !qxtest::isPostgres() && fragment.size() >= 3);
    }

    void windowsSearchThroughIt()
    {
        addCatalogue();
        TfrmGoods list;
        list.show();
        // The list window's find button goes through the same search, so "c%5" must yield only G1
        // there too.
        list.searchBox()->setText(QStringLiteral("c%5"));
        click(&list, "btnFind");
        QCOMPARE(list.data()->rowCount(), 1);
        QCOMPARE(list.data()->value(0, "GoodsCode").toString(), QStringLiteral("G1"));

        TfrmChooseGoodsForBill picker;
        picker.show();
        picker.search(QStringLiteral("g1")); // codes are not searched in the picker
        QCOMPARE(picker.data()->rowCount(), 0);
        // "WIDGET" matches the names of G1 and G2.
        picker.search(QStringLiteral("WIDGET"));
        QCOMPARE(picker.data()->rowCount(), 2);
    }

    void followsChanges()
    {
        addCatalogue();
        addGoods("Z1", "Zebra Crossing", "s", "m");
        // "bra cr" spans the space inside "Zebra Crossing".
        QCOMPARE(found("bra cr"), QStringList{"Z1"});
        // Renaming moves the row's entries: the old name stops matching, and "Lion" and the new
        // spec "zebra" start matching.
        Query("update TGoods set GoodsName = 'Lion', GoodsSpec = 'zebra' where GoodsCode = 'Z1'");
        QCOMPARE(found("bra cr"), QStringList());
        QCOMPARE(found("lio"), QStringList{"Z1"});
        QCOMPARE(found("ZEBRA", kPickerColumns), QStringList{"Z1"});
        // An update of a column outside the search columns must leave the row findable.
        Query("update TGoods set GoodsQDPrice = 5 where GoodsCode = 'Z1'");
        QCOMPARE(found("lio"), QStringList{"Z1"});
        // A changed code must replace the old code's entry, not add to it.
        Query("update TGoods set GoodsCode = 'Z9' where GoodsCode = 'Z1'");
        QCOMPARE(found("z9"), QStringList{"Z9"});
        QCOMPARE(found("z1"), QStringList());
        checkFtsIntegrity();
        Query("delete from TGoods where GoodsCode = 'Z9'");
        QCOMPARE(found("lio"), QStringList());
        QCOMPARE(found("widget"), (QStringList{"G1", "G2"}));
        checkFtsIntegrity();
        // A direct match on the index table shows that no entry for the deleted row remains.
        if (!qxtest::isPostgres())
            QCOMPARE(QueryValue("select count(*) from TGoodsFts where TGoodsFts match '\"lio\"'").toInt(), 0);
        // A change rolled back leaves the index as it was.
        {
            // t leaves scope without commit(), so this insert and whatever it added to the index
            // are undone.
            Transaction t;
            addGoods("R1", "Rollback Row", "", "");
        }
        QCOMPARE(found("rollback"), QStringList());
        checkFtsIntegrity();
    }

    void olderAccountSetGetsIndexOnUpgrade()
    {
        // An older account set is imitated: the search index is dropped and the version set back
        // to 1 before goods are added, so the index never saw them. Closing and reopening through
        // accountset::open must then run the upgrade.
        schema::dropGoodsSearchIndex(Db::working());
        Query("update SysSchema set SchemaVersion = 1");
        addCatalogue();
        Db::close();
        accountset::open(m_db->params());
        QCOMPARE(schema::version(Db::working()), schema::currentVersion());
        if (qxtest::isPostgres()) {
            // PostgreSQL keeps the search as four ordinary indexes on tgoods named tx_tgoods_*.
            QCOMPARE(QueryValue("select count(*) from pg_indexes where tablename = 'tgoods' and indexname like 'tx_tgoods_%'").toInt(), 4);
        } else {
            QVERIFY(Db::hasTable("TGoodsFts"));
            // Filled once with the goods already there.
            QCOMPARE(QueryValue("select count(*) from TGoodsFts where TGoodsFts match '\"idget\"'").toInt(), 2);
            checkFtsIntegrity();
        }
        QCOMPARE(found("锈钢阀"), QStringList{"G3"});
        QCOMPARE(found("widget"), scanned("widget"));
        addGoods("N1", "New Widget", "", "");
        // N1, added after the upgrade, is found too, so the index also follows new rows.
        QCOMPARE(found("widget"), (QStringList{"G1", "G2", "N1"}));
    }
};
QXTEST_REGISTER(GoodsSearchTests, true);

#include "GoodsSearchTests.moc"
