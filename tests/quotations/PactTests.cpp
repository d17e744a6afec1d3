// The contract window: the quote's window with the contract's description.
#include "QuoteFixture.h"

#include "contracts/PactFrm.h"
#include "core/DataSet.h"
#include "core/Numbering.h"
#include "widgets/MessageBox.h"

#include <QAction>

using namespace qx;
using namespace qx::contracts;
using mdtest::click;
using mdtest::count;
using qtest::insertPact;
using qtest::num;

namespace {
struct PactWindow {
    TfrmPact w;
    PactWindow()
    {
        w.resize(1366, 640);
        w.show();
    }
};
} // namespace

class PactTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

private slots:
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    // A new contract takes the contract flag and rule 3's number, needs a
    // contract category, and its lines are priced by layout 18's formula.
    void newContract()
    {
        PactWindow win;
        QCOMPARE(win.w.objectName(), QStringLiteral("TfrmPact"));
        QCOMPARE(win.w.windowTitle(), QStringLiteral("合同管理"));
        click(&win.w, "btnNew");
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoFlag")).toString(), QStringLiteral("合同"));
        const QString number = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        TvnRecNo rec;
        rec.BillDate = QDateTime(QDate(2026, 12, 13), QTime());
        QCOMPARE(number.left(2), MakeBillNoById(rec, 3).left(2));
        win.w.data()->setField(QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司"));
        click(&win.w, "btnSave");
        QCOMPARE(m_s.last(), QStringLiteral("对方单位、合同类别为必填项目！"));
        win.w.data()->setField(QStringLiteral("QuoType"), QStringLiteral("购销"));
        click(&win.w, "btnNewQuoItem");
        win.w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G01"));
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 120.0);
        win.w.lines()->setField(QStringLiteral("QuosNumber"), 3.0);
        click(&win.w, "btnSave");
        QVERIFY2(!win.w.isEditing(), qPrintable(m_s.last()));
        QCOMPARE(QueryValue(QStringLiteral("select QuoFlag from TQuo where QuoACode = ?"), {number}).toString(), QStringLiteral("合同"));
        QCOMPARE(num(QStringLiteral("select QuosMoney from TQuos where QuosACode = ?"), {number}), 360.0);
    }

    // The list holds the 20 most recent contracts and no quotes.
    void listHoldsRecentContracts()
    {
        qtest::insertQuote(QStringLiteral("BJ-Q"), {}, QStringLiteral("Admin"), QStringLiteral("2026-12-12"));
        for (int i = 1; i <= 22; ++i)
            insertPact(QStringLiteral("HT-%1").arg(i, 2, 10, QLatin1Char('0')), {}, QStringLiteral("Admin"), QDate(2026, 11, i).toString(Qt::ISODate));
        PactWindow win;
        QCOMPARE(win.w.data()->rowCount(), 20);
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("HT-22"));
        QVERIFY(win.w.data()->findRow({{QStringLiteral("QuoACode"), QStringLiteral("BJ-Q")}}) < 0);
    }

    // Copies: as a contract (current afterwards) or as a quote (said, the
    // window stays); components are not copied.
    void copies()
    {
        insertPact(QStringLiteral("HT-1"), {{QStringLiteral("G01"), 120, 1, {{QStringLiteral("G02"), 7.5, 12, 2}}}});
        PactWindow win;
        qtest::trigger(&win.w, "mniN2");
        QCOMPARE(m_s.last(), QStringLiteral("当前单据已经复制为报价单，请转到报价模块查看！"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("HT-1"));
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo where QuoFlag = '报价单'")), 1);
        qtest::trigger(&win.w, "mniN3");
        const QString copied = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        QVERIFY(copied != QStringLiteral("HT-1"));
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ?"), {copied}), 1);
        QVERIFY(!win.w.findChild<QAction *>(QStringLiteral("mniCopySelective")));
    }

    // Saving components prices them by the formula but leaves the item
    // line as it was; an audited contract's component may still be deleted.
    void components()
    {
        const qint64 item = insertPact(QStringLiteral("HT-C"), {{QStringLiteral("G01"), 99, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}}).first();
        PactWindow win;
        click(&win.w, "btnEditQuoItems");
        win.w.components()->setField(QStringLiteral("QuosNumber"), 5.0);
        click(&win.w, "btnSaveQuoItems");
        QCOMPARE(num(QStringLiteral("select QuosMoney from TQuos where ItemID = ?"), {item}), 60.0);
        QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosItemID = ?"), {item}), 99.0);
        Query(QStringLiteral("update TQuo set Auditer = 'Admin'"));
        click(&win.w, "btnRefresh");
        click(&win.w, "btnDelQuoItems");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = ?"), {item}), 0);
        QVERIFY(win.w.partController(QStringLiteral("QuoItems"))->isEditing());
        click(&win.w, "btnSaveQuoItems");
        click(&win.w, "btnNewQuoItems");
        QCOMPARE(m_s.last(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    }

    // Deleting a saved item line takes its components and any surcharge
    // row at once.
    void deleteItemLine()
    {
        const qint64 item = insertPact(QStringLiteral("HT-D"), {{QStringLiteral("G01"), 99, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}}).first();
        InsertRow(QStringLiteral("TPlusCharge"), {{"ItemID", item}, {"QuosACode", "HT-D"}});
        PactWindow win;
        click(&win.w, "btnEdit");
        click(&win.w, "btnDelQuoItem");
        click(&win.w, "btnCancel");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'HT-D'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 0);
    }
};

QXTEST_REGISTER(PactTests, true);

#include "PactTests.moc"
