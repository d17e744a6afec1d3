// The pager's row sets: page boundaries by position in key order, counts,
// categories and the partner kinds.
#include "Fixture.h"
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/DataSet.h"
#include "core/Error.h"
#include "masterdata/Pager.h"

using namespace qx;
using namespace qx::masterdata;
using namespace mdtest;

// Each slot seeds a scratch database, drives a Pager that fills a DataSet, and checks the current
// page, the GoodsCode values on it and the status text the pager builds.
class PagerTests : public QObject {
    Q_OBJECT
private:
    // Created in init and dropped in cleanup, so each slot starts from a new database. The counts
    // below, such as 45 goods giving "45条", depend on TGoods holding only the rows the slot
    // inserts.
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Goods G001… in category `type`; `gapEvery` > 0 deletes every n-th row afterwards.
    void makeGoods(int n, const QString &type = QStringLiteral("0101"))
    {
        // All n inserts run inside one Transaction and are committed together at the end.
        Transaction t;
        // Codes are zero-padded to four digits (i = 7 gives G0007), so text order equals numeric
        // order up to 9999 and pages cut by key order match expected().
        for (int i = 1; i <= n; ++i)
            Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values (?, ?, ?)",
                  {QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), type});
        t.commit();
    }
    // Reads GoodsCode from every row of the data set in row order, which is the shape expected()
    // builds for comparison.
    static QStringList codes(DataSet *d)
    {
        QStringList out;
        for (int r = 0; r < d->rowCount(); ++r)
            out << d->value(r, QStringLiteral("GoodsCode")).toString();
        return out;
    }
    // Builds the codes from..to inclusive, padded as makeGoods does. When from > to, as in (1, 0)
    // for the empty table, the list is empty.
    static QStringList expected(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
        return out;
    }

private slots:
    // Each slot gets a fresh database and an admin login before it touches any table.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
    }
    void cleanup() { m_db.reset(); }

    // At 30 rows per page, page k holds goods 30k−29 through min(30k, rows). With 45 rows, page 2
    // is 31..45. goToPage(9) on 100 rows lands on page 4 (91..100), and goToPage(0) lands on page
    // 1. An empty table still reports page 1 and "(1页)".
    void turns_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("commands"); // f first, n next, p prior, l last, gN go to N
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("status");
        QTest::newRow("45 rows: first") << 45 << "f" << 1 << 1 << 30 << "总记录数：45条(2页)";
        QTest::newRow("45 rows: next") << 45 << "fn" << 2 << 31 << 45 << "总记录数：45条(2页)";
        QTest::newRow("45 rows: next on last") << 45 << "fnn" << 2 << 31 << 45 << "总记录数：45条(2页)";
        QTest::newRow("45 rows: prior") << 45 << "fnp" << 1 << 1 << 30 << "总记录数：45条(2页)";
        QTest::newRow("30 rows: last is first") << 30 << "fl" << 1 << 1 << 30 << "总记录数：30条(1页)";
        QTest::newRow("go beyond last") << 100 << "fg9" << 4 << 91 << 100 << "总记录数：100条(4页)";
        QTest::newRow("go to 3") << 100 << "fg3" << 3 << 61 << 90 << "总记录数：100条(4页)";
        // The two literals join into "flg0": going to page 0 after the last page lands on page 1.
        QTest::newRow("go to 0") << 100 << "fl" "g0" << 1 << 1 << 30 << "总记录数：100条(4页)";
        QTest::newRow("prior from 3") << 100 << "fg3p" << 2 << 31 << 60 << "总记录数：100条(4页)";
        QTest::newRow("empty") << 0 << "fnl" << 1 << 1 << 0 << "总记录数：0条(1页)";
    }
    void turns()
    {
        QFETCH(int, rows);
        QFETCH(QString, commands);
        QFETCH(int, page);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, status);
        makeGoods(rows);
        DataSet d;
        Pager p(GoodsPagerSpec(), &d);
        p.setRowsPerPage(30);
        for (int i = 0; i < commands.size(); ++i) {
            // Each character picks one pager call. For 'g', ++i consumes the following character
            // as a single digit, so only pages 0 to 9 can be written.
            switch (commands.at(i).toLatin1()) {
            case 'f': p.firstPage(); break;
            case 'n': p.nextPage(); break;
            case 'p': p.priorPage(); break;
            case 'l': p.lastPage(); break;
            case 'g': p.goToPage(commands.at(++i).digitValue()); break;
            }
        }
        QCOMPARE(p.currentPage(), page);
        QCOMPARE(codes(&d), expected(from, to));
        QCOMPARE(p.statusText(), status);
        // TypeName is the category name (碳钢管材 for 0101) carried on each row. With no rows,
        // value(0, …) is expected to give an empty string.
        QCOMPARE(d.value(0, QStringLiteral("TypeName")).toString(), rows ? QStringLiteral("碳钢管材") : QString());
    }

    // Deleting G0005, G0040 and G0041 leaves 87 rows. Pages are cut by position among the
    // remaining codes, not by code number. Page 2 is positions 30..59 (G0032…G0063 without
    // G0040/G0041), and the last page is G0064…G0090.
    void gapsDoNotShiftPages()
    {
        makeGoods(90);
        Query("delete from TGoods where GoodsCode in ('G0005', 'G0040', 'G0041')");
        DataSet d;
        Pager p(GoodsPagerSpec(), &d);
        p.setRowsPerPage(10); // raised to the minimum
        // Because the request for 10 is raised to 30, the positions checked below are in blocks of
        // 30.
        QCOMPARE(p.rowsPerPage(), 30);
        p.firstPage();
        p.nextPage();
        QStringList want = expected(1, 90);
        want.removeAll("G0005");
        want.removeAll("G0040");
        want.removeAll("G0041");
        QCOMPARE(codes(&d), want.mid(30, 30));
        p.lastPage();
        QCOMPARE(codes(&d), want.mid(60));
    }

    // Category "01" takes 0101 and 0102 but not 0201 or the empty type, giving 40 + 1 = 41 rows.
    // The status wording switches to 此类 while a category is set and back to 总记录数 once it is
    // cleared, where all 43 rows count.
    void categoryPages()
    {
        makeGoods(40, QStringLiteral("0101"));
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('S1', '不锈钢', '0102'), ('E1', '电气', '0201'), ('X1', '无类', '')");
        DataSet d;
        Pager p(GoodsPagerSpec(), &d);
        p.setRowsPerPage(30);
        p.setCategory(QStringLiteral("01"));
        p.firstPage();
        QCOMPARE(p.statusText(), QStringLiteral("此类记录数：41条(2页)"));
        p.lastPage();
        // S1 sorts after G0040 in key order, so it ends the second page after G0031…G0040.
        QCOMPARE(codes(&d), (expected(31, 40) << "S1"));
        p.setCategory(QStringLiteral("0102"));
        p.firstPage();
        QCOMPARE(codes(&d), QStringList{"S1"});
        p.setCategory(QString());
        p.firstPage();
        QCOMPARE(p.statusText(), QStringLiteral("总记录数：43条(2页)"));
    }

    // One damaged page in the goods table: each page shows its own rows or
    // an error, never fewer or other rows.
    void damagedPageIsAnErrorOnEveryPageItTouches()
    {
        // The test damages the database file directly, which only applies to the SQLite backend.
        if (qxtest::isPostgres())
            QSKIP("damaged pages are a SQLite matter");
        // 3000 rows make TGoods span many storage pages, so the damage lands inside rows that one
        // of the 30 pager pages reads.
        makeGoods(3000);
        // Connection parameters are kept before closing, so the same file can be reopened after it
        // is damaged on disk.
        const ConnectionParams params = Db::params();
        Db::close();
        qxtest::damageTablePage(params.file, QStringLiteral("TGoods"));
        accountset::open(params);
        DataSet d;
        Pager p(GoodsPagerSpec(), &d);
        // At 100 rows per page, pages 1..30 cover exactly G0001…G3000.
        p.setRowsPerPage(100);
        int failed = 0;
        // Each page either throws Error, which is counted, or must show exactly its own 100 codes.
        // A page that returned fewer or shifted rows fails the comparison.
        for (int page = 1; page <= 30; ++page) {
            try {
                p.goToPage(page);
            } catch (const Error &) {
                ++failed;
                continue;
            }
            QCOMPARE(codes(&d), expected((page - 1) * 100 + 1, page * 100));
        }
        // At least one page must have failed; otherwise the damage missed every row read.
        QVERIFY(failed > 0);
    }

    // Odd i gives 客户 and even i gives 供应商, so 70 rows split into 35 of each. Each spec must see
    // only its own flag: 35 rows in 2 pages of 30.
    void partnerKindsApart()
    {
        Transaction t;
        for (int i = 1; i <= 70; ++i)
            Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType) values (?, ?, ?, '01')",
                  {i % 2 ? QStringLiteral("客户") : QStringLiteral("供应商"), QStringLiteral("P%1").arg(i), QStringLiteral("往来%1").arg(i)});
        t.commit();
        for (PagerSpec spec : {ClientPagerSpec(), SupplierPagerSpec()}) {
            DataSet d;
            Pager p(spec, &d);
            p.setRowsPerPage(30);
            p.firstPage();
            QCOMPARE(p.totalRows(), 35);
            for (int page = 1; page <= p.pageCount(); ++page) {
                p.goToPage(page);
                for (int r = 0; r < d.rowCount(); ++r)
                    QCOMPARE(d.value(r, QStringLiteral("ClientFlag")).toString(), spec.flagValue);
            }
            // Both kinds use type code 01, yet the name differs by kind, so the type name is
            // looked up within the partner's own group. d still holds the last page here.
            QCOMPARE(d.value(0, QStringLiteral("TypeName")).toString(),
                     spec.flagValue == QStringLiteral("客户") ? QStringLiteral("国内客户") : QStringLiteral("原材料供应商"));
        }
    }
};
QXTEST_REGISTER(PagerTests, true);

#include "PagerTests.moc"
