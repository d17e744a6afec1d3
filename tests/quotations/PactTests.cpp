// The contract window: the quote's window with the contract's description.
#include "QuoteFixture.h"
#include "support/Modal.h"
#include "support/Mouse.h"

#include "contracts/PactFrm.h"
#include "core/DataSet.h"
#include "core/Numbering.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>

using namespace qx;
using namespace qx::contracts;
using mdtest::click;
using mdtest::count;
using qtest::insertPact;
using qtest::num;

namespace {
// Owns a contract window shown at a fixed size for one test; the window is destroyed when the
// holder goes out of scope at the end of the test.
struct PactWindow {
    TfrmPact w;
    PactWindow()
    {
        // Every test that uses this holder gets the same geometry, so the layout is identical from
        // test to test.
        w.resize(1366, 640);
        w.show();
    }
};
} // namespace

// Each slot builds its own rows in the scratch state that init starts and cleanup stops;
// m_s.last() is the most recent text shown to the operator, and m_s.said->answer sets how
// confirmations are answered.
class PactTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

private slots:
    // Starting a fresh scratch before each test keeps rows and messages from leaking between
    // tests.
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    // A new contract takes the contract flag and rule 3's number, needs a
    // contract category, and its lines are priced by layout 18's formula.
    void newContract()
    {
        PactWindow win;
        QCOMPARE(win.w.objectName(), QStringLiteral("TfrmPact"));
        QCOMPARE(win.w.windowTitle(), QStringLiteral("合同管理"));
        // 新建 fills the new record's flag and number before anything is typed, so both can be read
        // straight away.
        click(&win.w, "btnNew");
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoFlag")).toString(), QStringLiteral("合同"));
        const QString number = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        TvnRecNo rec;
        rec.BillDate = QDateTime(QDate(2026, 12, 13), QTime());
        // Only the first two characters are compared with what numbering rule 3 builds for a
        // record on a fixed bill date; the rest of the number is not checked.
        QCOMPARE(number.left(2), MakeBillNoById(rec, 3).left(2));
        win.w.data()->setField(QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司"));
        click(&win.w, "btnSave");
        // A client name alone is not enough: saving is refused until the contract category is set
        // as well.
        QCOMPARE(m_s.last(), QStringLiteral("对方单位、合同类别为必填项目！"));
        win.w.data()->setField(QStringLiteral("QuoType"), QStringLiteral("购销"));
        click(&win.w, "btnNewQuoItem");
        win.w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G01"));
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 120.0);
        win.w.lines()->setField(QStringLiteral("QuosNumber"), 3.0);
        click(&win.w, "btnSave");
        // On failure the last message shown is printed, which usually says why the save stayed in
        // editing.
        QVERIFY2(!win.w.isEditing(), qPrintable(m_s.last()));
        QCOMPARE(QueryValue(QStringLiteral("select QuoFlag from TQuo where QuoACode = ?"), {number}).toString(), QStringLiteral("合同"));
        // The line's money comes from the formula: price 120 × number 3 = 360.
        QCOMPARE(num(QStringLiteral("select QuosMoney from TQuos where QuosACode = ?"), {number}), 360.0);
    }

    // The list holds the 20 most recent contracts and no quotes.
    void listHoldsRecentContracts()
    {
        qtest::insertQuote(QStringLiteral("BJ-Q"), {}, QStringLiteral("Admin"), QStringLiteral("2026-12-12"));
        // Padding to two digits gives HT-01 … HT-22, one per day of the month, so the newest is
        // HT-22.
        for (int i = 1; i <= 22; ++i)
            insertPact(QStringLiteral("HT-%1").arg(i, 2, 10, QLatin1Char('0')), {}, QStringLiteral("Admin"), QDate(2026, 11, i).toString(Qt::ISODate));
        PactWindow win;
        // 22 contracts exist but only 20 are loaded, so the list is capped and the two oldest are
        // left out.
        QCOMPARE(win.w.data()->rowCount(), 20);
        // The first row, which is current on opening, is the newest contract.
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("HT-22"));
        // The quote BJ-Q is filtered out by its flag even though it was inserted with the same
        // operator.
        QVERIFY(win.w.data()->findRow({{QStringLiteral("QuoACode"), QStringLiteral("BJ-Q")}}) < 0);
    }

    // Copies: as a contract (current afterwards) or as a quote (said, the
    // window stays); components are not copied.
    void copies()
    {
        insertPact(QStringLiteral("HT-1"), {{QStringLiteral("G01"), 120, 1, {{QStringLiteral("G02"), 7.5, 12, 2}}}});
        PactWindow win;
        // Copying as a quote leaves the window on HT-1 and only reports where the copy went.
        qtest::trigger(&win.w, "mniN2");
        QCOMPARE(m_s.last(), QStringLiteral("当前单据已经复制为报价单，请转到报价模块查看！"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("HT-1"));
        // Exactly one row carries the quote flag, so the copy happened once and the original
        // contract kept its own flag.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo where QuoFlag = '报价单'")), 1);
        // Copying as a contract moves the window onto the new record, whose number differs from
        // HT-1.
        qtest::trigger(&win.w, "mniN3");
        const QString copied = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        QVERIFY(copied != QStringLiteral("HT-1"));
        // HT-1 had an item line and a component, but the copy has one line: components are not
        // carried over.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ?"), {copied}), 1);
        // The selective copy command does not exist in this window.
        QVERIFY(!win.w.findChild<QAction *>(QStringLiteral("mniCopySelective")));
    }

    // Saving components prices them by the formula but leaves the item
    // line as it was; an audited contract's component may still be deleted.
    void components()
    {
        // insertPact returns the ids of the inserted item lines; the first is the only item here.
        const qint64 item = insertPact(QStringLiteral("HT-C"), {{QStringLiteral("G01"), 99, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}}).first();
        PactWindow win;
        click(&win.w, "btnEditQuoItems");
        win.w.components()->setField(QStringLiteral("QuosNumber"), 5.0);
        click(&win.w, "btnSaveQuoItems");
        // With the component's number changed to 5, the saved component money is 60 as the formula
        // gives it.
        QCOMPARE(num(QStringLiteral("select QuosMoney from TQuos where ItemID = ?"), {item}), 60.0);
        // The item line keeps price 99; saving components does not reprice it.
        QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosItemID = ?"), {item}), 99.0);
        // The contract becomes audited, and 刷新 re-reads it so the window knows.
        Query(QStringLiteral("update TQuo set Auditer = 'Admin'"));
        click(&win.w, "btnRefresh");
        // Deleting a component is still allowed on an audited contract and removes the row at
        // once.
        click(&win.w, "btnDelQuoItems");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = ?"), {item}), 0);
        // After the delete the component part stays in editing, so it must be saved before other
        // component commands run.
        QVERIFY(win.w.partController(QStringLiteral("QuoItems"))->isEditing());
        click(&win.w, "btnSaveQuoItems");
        // Adding a component, unlike deleting one, is refused on an audited contract with the
        // audit message.
        click(&win.w, "btnNewQuoItems");
        QCOMPARE(m_s.last(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    }

    // Deleting a saved item line takes its components and any surcharge
    // row at once.
    void deleteItemLine()
    {
        const qint64 item = insertPact(QStringLiteral("HT-D"), {{QStringLiteral("G01"), 99, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}}).first();
        // A surcharge row tied to the item id, which the item's delete must also remove.
        InsertRow(QStringLiteral("TPlusCharge"), {{"ItemID", item}, {"QuosACode", "HT-D"}});
        PactWindow win;
        click(&win.w, "btnEdit");
        // The delete is written at once, not held until the record is saved.
        click(&win.w, "btnDelQuoItem");
        // Cancelling the edit afterwards does not bring the line back.
        click(&win.w, "btnCancel");
        // Zero rows for HT-D means the item line and its component both went.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'HT-D'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 0);
    }

    // Payment records and warnings: numbered by their rules at 新建 (also
    // on an audited contract), 编辑 refused without a record, 删除 asks,
    // deleting the contract takes them; the contract's amounts stay.
    void contractRecords_data()
    {
        // Two rows run the same steps against payment records and warnings; name is both the
        // button suffix and the part name, table is where its rows are stored, prefix must appear
        // in a new number, and nothing is the refusal when there is no record.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("nothing");
        QTest::newRow("payment records") << "Ppr" << "TPactPAndRs" << "SF" << "当前合同没有收付记录，不能进行编辑操作。";
        QTest::newRow("warnings") << "Pw" << "TPactWarning" << "YJ" << "当前合同没有预警记录，不能进行编辑操作。";
    }
    void contractRecords()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, prefix);
        QFETCH(QString, nothing);
        insertPact(QStringLiteral("HT-R"), {});
        // The contract is audited and both amounts are 5000, so the test can show 新建 still works
        // and that the amounts' sum of 10000 is untouched.
        Query(QStringLiteral("update TQuo set Auditer = 'Admin', QuoMoney = 5000, QuoBalance = 5000"));
        PactWindow win;
        const QString b = name;
        // 编辑 with no record yet is refused with the row's own message.
        click(&win.w, ("btnEdit" + b).toLatin1().constData());
        QCOMPARE(m_s.last(), nothing);
        click(&win.w, ("btnNew" + b).toLatin1().constData());
        DataSet *d = win.w.part(name);
        // The number field is PprACode for payment records and PwACode for warnings.
        const QString number = d->field(name == QLatin1String("Ppr") ? QStringLiteral("PprACode") : QStringLiteral("PwACode")).toString();
        // The number must contain the record's prefix, SF or YJ; on failure the whole number is
        // printed.
        QVERIFY2(number.contains(prefix), qPrintable(number));
        if (name == QLatin1String("Ppr"))
            d->setField(QStringLiteral("PprSJMoney"), 1200.0);
        else
            d->setField(QStringLiteral("PwTitle"), QStringLiteral("质保金到期"));
        click(&win.w, ("btnSave" + b).toLatin1().constData());
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where QuoACode = 'HT-R'").arg(table)), 1);
        // Saving a payment of 1200 leaves QuoMoney + QuoBalance at 5000 + 5000 = 10000.
        QCOMPARE(num(QStringLiteral("select QuoMoney + QuoBalance from TQuo where QuoACode = 'HT-R'")), 10000.0);

        // Answering no to the confirmation keeps the record; the question is still recorded as the
        // last message.
        m_s.said->answer = false;
        click(&win.w, ("btnDel" + b).toLatin1().constData());
        QCOMPARE(m_s.last(), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), 1);
        m_s.said->answer = true;
        // This is the contract's own 删除, answered yes: it removes the contract and its rows in the
        // record table.
        click(&win.w, "btnDel");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), 0);
    }

    // Deleting a contract is one transaction: a refused warning delete
    // keeps the contract, its lines and its records.
    void deleteIsOneTransaction()
    {
        insertPact(QStringLiteral("HT-X"), {{QStringLiteral("G01"), 99, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}});
        InsertRow(QStringLiteral("TPactPAndRs"), {{"QuoACode", "HT-X"}, {"PprACode", "SF-1"}});
        InsertRow(QStringLiteral("TPactWarning"), {{"QuoACode", "HT-X"}, {"PwACode", "YJ-1"}});
        // Deletes from TPactWarning for HT-X now fail with a message containing "refused by test".
        mdtest::refuse(QStringLiteral("TPactWarning"), QStringLiteral("delete"), QStringLiteral("QuoACode"), QStringLiteral("HT-X"));
        PactWindow win;
        // The contract delete reaches the warnings and fails there.
        click(&win.w, "btnDel");
        QVERIFY(m_s.last().contains(QStringLiteral("refused by test")));
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 1);
        // Two TQuos rows, the item line and its component, show the lines' delete was undone
        // together with the rest.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from TPactPAndRs")), 1);
        // The window also stays on the contract that could not be deleted.
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("HT-X"));
    }

    // Auditing a payment record twice leaves both audit fields empty; the
    // caption follows the record; an audited record can still be edited.
    // Editing a warning stamps who and when even without a change.
    void auditAndStamps()
    {
        insertPact(QStringLiteral("HT-A"), {});
        for (const char *code : {"SF-1", "SF-2"})
            InsertRow(QStringLiteral("TPactPAndRs"), {{"QuoACode", "HT-A"}, {"PprACode", code}});
        InsertRow(QStringLiteral("TPactWarning"), {{"QuoACode", "HT-A"}, {"PwACode", "YJ-1"}});
        PactWindow win;
        DataSet *p = win.w.payments();
        QCOMPARE(p->rowCount(), 2);
        // The first record, SF-1, is current, so it is the one audited with the operator and the
        // scratch's date.
        click(&win.w, "btnAuditPpr");
        QCOMPARE(QueryValue(QStringLiteral("select PprAuditor from TPactPAndRs where PprACode = 'SF-1'")).toString(), QStringLiteral("Admin"));
        QCOMPARE(toDate(QueryValue(QStringLiteral("select PprAuditDate from TPactPAndRs where PprACode = 'SF-1'"))), QDate(2026, 12, 13));
        auto *audit = win.w.findChild<QPushButton *>(QStringLiteral("btnAuditPpr"));
        // The caption reads 反审 on an audited record and 审核 on one that is not, and changes as the
        // current row moves.
        QCOMPARE(audit->text(), QStringLiteral("反审 &A"));
        p->next();
        QCOMPARE(audit->text(), QStringLiteral("审核 &A"));
        p->first();
        // Editing and saving an audited record is allowed and does not clear its audit.
        click(&win.w, "btnEditPpr");
        click(&win.w, "btnSavePpr");
        // A second audit of the same record reverses the first: the auditor becomes empty and the
        // date null.
        click(&win.w, "btnAuditPpr");
        QVERIFY(QueryValue(QStringLiteral("select PprAuditor from TPactPAndRs where PprACode = 'SF-1'")).toString().isEmpty());
        QVERIFY(QueryValue(QStringLiteral("select PprAuditDate from TPactPAndRs where PprACode = 'SF-1'")).isNull());

        // Saving a warning with no field changed still stamps the operator and the date.
        click(&win.w, "btnEditPw");
        click(&win.w, "btnSavePw");
        QCOMPARE(QueryValue(QStringLiteral("select PwUpDateMen from TPactWarning")).toString(), QStringLiteral("Admin"));
        QCOMPARE(toDate(QueryValue(QStringLiteral("select PwUpDate from TPactWarning"))), QDate(2026, 12, 13));
    }

    // The warning window lists every unfinished warning: the begun ones
    // first, by their end; one still to come is listed too, after them.
    void warningWindow()
    {
        insertPact(QStringLiteral("HT-W"), {});
        // Adds one warning to HT-W with its begin and end dates and whether it is finished.
        auto warn = [](const char *code, QDate begin, QDate end, bool finished) {
            InsertRow(QStringLiteral("TPactWarning"), {{"QuoACode", "HT-W"}, {"PwACode", code}, {"PwBDate", begin}, {"PwEDate", end}, {"PwFinish", finished}});
        };
        warn("YJ-LATE", QDate(2026, 11, 1), QDate(2026, 12, 1), false);
        warn("YJ-SOON", QDate(2026, 12, 1), QDate(2026, 12, 20), false);
        warn("YJ-DONE", QDate(2026, 11, 1), QDate(2026, 12, 5), true);
        warn("YJ-LATER", QDate(2027, 1, 1), QDate(2027, 2, 1), false);
        TfrmPactWarning w;
        QStringList due;
        // Reads the due list's numbers in display order.
        for (int r = 0; r < w.due()->rowCount(); ++r)
            due << w.due()->value(r, QStringLiteral("PwACode")).toString();
        // YJ-DONE is finished and left out; YJ-LATE ends before YJ-SOON, so it comes first, and
        // YJ-LATER, not yet begun, comes after both.
        QCOMPARE(due, (QStringList{"YJ-LATE", "YJ-SOON", "YJ-LATER"}));
        // 查询 finds any warning by a fragment of its contract's number, "%" literally.
        auto *text = w.findChild<QLineEdit *>(QStringLiteral("edtFindPw"));
        // The fragment matches HT-W, so all four warnings are found, the finished one included.
        text->setText(QStringLiteral("T-W"));
        mdtest::click(&w, "btnFindPw");
        QCOMPARE(w.found()->rowCount(), 4);
        // A literal "%" matches no contract number, so it is not treated as a wildcard.
        text->setText(QStringLiteral("%"));
        mdtest::click(&w, "btnFindPw");
        QCOMPARE(w.found()->rowCount(), 0);
    }

    // Four rows: a quote or a contract, each with the right granted or not.
    void refreshNeedsItsRight_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::addColumn<bool>("held");
        for (bool contract : {false, true})
            for (bool held : {true, false})
                QTest::addRow("%s, %s", contract ? "合同" : "报价", held ? "granted" : "not granted") << contract << held;
    }
    // 刷新 of a quote or contract asks for its own code: without it the
    // operator is told and nothing is read again; with it the grant is
    // logged like every other command's and the rows are read again.
    void refreshNeedsItsRight()
    {
        QFETCH(bool, contract);
        QFETCH(bool, held);
        // The right is looked up by the window's own code, one for contracts and one for quotes.
        const QString code = contract ? QStringLiteral("Y02Y02A1B10") : QStringLiteral("Y01Y01A1B10");
        qtest::setRight(code, held);
        if (contract)
            insertPact(QStringLiteral("D-1"), {{QStringLiteral("G01"), 120, 1}});
        else
            qtest::insertQuote(QStringLiteral("D-1"), {{QStringLiteral("G01"), 120, 1}});
        // TfrmPact is held through the quote window's type, so both rows drive the same calls.
        std::unique_ptr<quotations::TfrmQuote> w(contract ? new TfrmPact : new quotations::TfrmQuote);
        w->resize(1366, 640);
        QVERIFY(qxtest::activate(w.get()));
        QCOMPARE(w->data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("D-1"));
        // Another operator retitles it meanwhile.
        {
            // The other operator's change is made on its own connection inside this block, so it
            // ends before refresh.
            qxtest::OtherOperator other(*m_s.db);
            Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = 'D-1'"), {QStringLiteral("二期配电改造")}, other.db());
        }
        // Clearing what was said leaves only refresh's messages to check.
        m_s.said->clear();
        QTest::mouseClick(w->button(QStringLiteral("btnRefresh")), Qt::LeftButton);
        const int logged = count(QStringLiteral("select count(*) from SysLog where LogACode = ?"), {code});
        // Without the right: one refusal, no log row for the code, and the title stays empty
        // because nothing was read again.
        if (!held) {
            QCOMPARE(m_s.said->texts, QStringList{QStringLiteral("您没有该操作权限，请联系管理员！")});
            QCOMPARE(logged, 0);
            QCOMPARE(w->data()->field(QStringLiteral("QuoTitle")).toString(), QString());
            return;
        }
        QVERIFY2(m_s.said->texts.isEmpty(), qPrintable(m_s.last()));
        // With the right: nothing is said, one log row names Admin, and the title changed by the
        // other operator is now read.
        QCOMPARE(logged, 1);
        QCOMPARE(QueryValue(QStringLiteral("select LogOName from SysLog where LogACode = ?"), {code}).toString(), QStringLiteral("Admin"));
        QCOMPARE(w->data()->field(QStringLiteral("QuoTitle")).toString(), QStringLiteral("二期配电改造"));
    }

    // The status entry is titled 业务状态 for quotes but 合同状态 for contracts; the currency entry is
    // titled alike in both windows.
    void editorTitles_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("报价 业务状态") << false << "nviQuoEstate" << "报价资料管理 - [业务状态]";
        QTest::newRow("报价 交易货币") << false << "nviCoin" << "报价资料管理 - [交易货币]";
        QTest::newRow("合同 业务状态") << true << "nviQuoEstate" << "合同资料管理 - [合同状态]";
        QTest::newRow("合同 交易货币") << true << "nviCoin" << "合同资料管理 - [交易货币]";
    }
    // The side bar's pick-list editors open under their own window titles.
    void editorTitles()
    {
        QFETCH(bool, contract);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        std::unique_ptr<quotations::TfrmQuote> w(contract ? new TfrmPact : new quotations::TfrmQuote);
        w->resize(1366, 640);
        QVERIFY(qxtest::activate(w.get()));
        auto *b = w->findChild<QToolButton *>(entry);
        QVERIFY(b && b->isVisible());
        QString seen;
        // The driver records the dialog's title and closes it with Escape, so the modal loop
        // returns.
        qxtest::ModalDriver driver([&](QWidget *d) {
            seen = d->windowTitle();
            qxtest::pressEscape(d);
        });
        QTest::mouseClick(b, Qt::LeftButton);
        // The dialog must have opened and must not be left open after the click returns.
        QVERIFY(driver.seen() && !driver.leftOpen());
        QCOMPARE(seen, title);
    }

    // A contract's component commands word their refusal its own way; 删除
    // with no component says nothing.
    void contractComponentRefusals()
    {
        // An item line with no components.
        insertPact(QStringLiteral("HT-E"), {{QStringLiteral("G01"), 99, 2}});
        PactWindow win;
        QVERIFY(qxtest::activate(&win.w));
        QTest::mouseClick(win.w.findChild<QPushButton *>(QStringLiteral("btnEditQuoItems")), Qt::LeftButton);
        // The edit refusal is this window's own wording for no components.
        QCOMPARE(m_s.said->texts, QStringList{QStringLiteral("当前单据没项目构件，不能进行编辑操作。")});
        m_s.said->clear();
        QTest::mouseClick(win.w.findChild<QPushButton *>(QStringLiteral("btnDelQuoItems")), Qt::LeftButton);
        // Deleting when there is nothing to delete says nothing and does not put the part into
        // editing.
        QVERIFY2(m_s.said->texts.isEmpty(), qPrintable(m_s.last()));
        QVERIFY(!win.w.partController(QStringLiteral("QuoItems"))->isEditing());
    }

    // A contract with payment records, for review: set QUOVIX_RENDER_DIR.
    void render()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Also skipped on PostgreSQL, though the skip message names only the variable.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        insertPact(QStringLiteral("HT202612130001"), {{QStringLiteral("G01"), 1200, 3, {{QStringLiteral("G02"), 7.5, 12, 2}}}, {QStringLiteral("G02"), 12, 40}});
        Query(QStringLiteral("update TQuo set QuoTitle = '华东机电二期配电工程购销合同', QuoMoney = 186500, QuoBalance = 86500"));
        // Three payments of 30000, 60000 and 90000, numbered with the run's index.
        for (int i = 1; i <= 3; ++i)
            InsertRow(QStringLiteral("TPactPAndRs"), {{"QuoACode", "HT202612130001"}, {"PprACode", QStringLiteral("SF26120%1").arg(i)}, {"PprType", "预付款"},
                                                       {"PprPayMode", "电汇"}, {"PprSJMoney", 30000.0 * i}, {"PprBankName", "中国工商银行上海分行"}});
        PactWindow win;
        // The second page is shown and events are processed before grabbing, so the image holds it
        // fully laid out.
        win.w.pages()->setCurrentIndex(1);
        QApplication::processEvents();
        QVERIFY(win.w.grab().save(dir + QStringLiteral("/pact.png")));
    }
};

QXTEST_REGISTER(PactTests, true);

#include "PactTests.moc"
