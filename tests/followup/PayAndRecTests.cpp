// 收支登记 and 查询收支: lines carry the final number, copy, audit and
// close with their own codes, the closed voucher's veto, deletes leave the
// lines, the summary drop-down, the bank picker, the search's scope.
#include "FollowupFixture.h"

#include "masterdata/ChooseFrm.h"
#include "support/Mouse.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>

using namespace qx;
using namespace qx::followup;
using namespace ftest;

namespace {
// Writes a voucher header straight into TPayAndRec without going through the form, so a test can
// set up rows the form must load, renumber around or search. The date is parsed from ISO text such
// as "2026-12-01". Partner and kind are always filled, so such rows pass the required-field check.
// With closed true, PrClosedDate gets a fixed stamp; otherwise it stays null, which is what marks
// the voucher as open.
void insertVoucher(const QString &code, const QString &maker, const QString &date, const QString &dept = QStringLiteral("总经理办公室"),
                   const QString &porr = QStringLiteral("付款"), bool closed = false)
{
    InsertRow(QStringLiteral("TPayAndRec"), {{"PrCode", code}, {"PrMaker", maker}, {"PrDate", QDate::fromString(date, Qt::ISODate)},
                                              {"PrComp", "华东机电设备有限公司"}, {"PrType", "差旅费"}, {"PrResponsiDept", dept}, {"POrR", porr},
                                              {"PrClosedDate", closed ? QVariant(QDateTime(QDate(2026, 12, 1), QTime(10, 0))) : QVariant()}});
}
// Fills exactly the three header fields the save insists on, on the current record of d. The
// department differs from the default department used by insertVoucher, so a saved voucher can be
// told apart from one inserted directly.
void fillVoucher(DataSet *d)
{
    d->setField(QStringLiteral("PrComp"), QStringLiteral("华东机电设备有限公司"));
    d->setField(QStringLiteral("PrType"), QStringLiteral("差旅费"));
    d->setField(QStringLiteral("PrResponsiDept"), QStringLiteral("销售部"));
}
// Returns one string per row in d's current order. Tests compare against it with QCOMPARE, so
// order and repeats both count: a voucher with two lines appears twice.
QStringList codesOf(DataSet *d, const char *field)
{
    QStringList got;
    for (int r = 0; r < d->rowCount(); ++r)
        got << d->value(r, d->fieldIndex(QLatin1String(field))).toString();
    return got;
}
} // namespace

// Each slot runs against its own scratch database, created in init and dropped in cleanup. m_db
// owns it for the length of one test function or data row.
class PayAndRecTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    // The database must exist before anyone logs in or anything is seeded. The business date is
    // fixed at 2026-12-13 9:00, so dates that new records take from the session can be predicted.
    // The session department matches insertVoucher's default department.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
        session().CurrentOperatorDept = QStringLiteral("总经理办公室");
        session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
    }
    // Resetting the pointer destroys the scratch database, so rows from one data row never reach
    // the next.
    void cleanup() { m_db.reset(); }

    // Each row blanks one required header field. The row with an empty string blanks nothing and
    // expects the save to go through.
    void saveRequires_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::newRow("partner") << "PrComp";
        QTest::newRow("kind") << "PrType";
        QTest::newRow("department") << "PrResponsiDept";
        QTest::newRow("all there") << QString();
    }
    // A voucher needs partner, kind and department; saved after another
    // operator took its number, it and its lines get the next one.
    void saveRequires()
    {
        QFETCH(QString, empty);
        mdtest::Messages m;
        Window<TfrmPayAndRec> win;
        click(&win.w, "btnNew");
        // A new voucher starts as a payment before the user touches the direction.
        QCOMPARE(textOf(win.data(), "POrR"), QStringLiteral("付款"));
        // 付 / 收 are radio buttons standing for the stored words.
        auto *direction = qobject_cast<ui::ChoiceButtons *>(win.w.editor(QStringLiteral("POrR")));
        QVERIFY(direction && direction->buttons().size() == 2);
        QCOMPARE(direction->buttons().at(0)->text(), QStringLiteral("付"));
        QVERIFY(direction->buttons().at(0)->isChecked());
        // Clicking the second button must write the stored word 收款 into the record, not the
        // button's caption 收.
        direction->buttons().at(1)->click();
        QCOMPARE(textOf(win.data(), "POrR"), QStringLiteral("收款"));
        QCOMPARE(textOf(win.data(), "PrMaker"), QStringLiteral("Admin"));
        // This is the number shown before saving. A header with this very code is inserted below,
        // so the save has to draw a fresh one.
        const QString shown = textOf(win.data(), "PrCode");
        QVERIFY(shown.contains(QStringLiteral("SZ")));
        fillVoucher(win.data());
        if (!empty.isEmpty())
            win.data()->setField(empty, QString());
        click(&win.w, "btnAddRow");
        win.w.lines()->setField(QStringLiteral("PrsSummary"), QStringLiteral("住宿费"));
        win.w.lines()->setField(QStringLiteral("PrsMoney"), 680.0);
        click(&win.w, "btnAddRow");
        win.w.lines()->setField(QStringLiteral("PrsSummary"), QStringLiteral("交通费"));
        win.w.lines()->setField(QStringLiteral("PrsMoney"), 215.5);
        // Simulates another operator who already saved under the shown number. It happens in every
        // data row, so in the failing rows the header table is not empty; only the lines table is
        // checked there.
        insertVoucher(shown, QStringLiteral("张三"), QStringLiteral("2026-12-13"));
        click(&win.w, "btnSave");
        if (!empty.isEmpty()) {
            QCOMPARE(m.last(), QStringLiteral("登记类型、往来单位、所属部门为必填项目！"));
            QVERIFY(win.w.isEditing());
            // Only the lines table is counted, because the header table holds the row inserted
            // above.
            QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRecs")), 0);
            return;
        }
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        const QString saved = textOf(win.data(), "PrCode");
        // The save renumbered, since the shown code was taken.
        QVERIFY(saved != shown);
        QCOMPARE(QueryValue(QStringLiteral("select POrR from TPayAndRec where PrCode = ?"), {saved}).toString(), QStringLiteral("收款"));
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRecs where PrCode = ?"), {saved}), 2);
        // Both lines moved to the new number: 680 + 215.5 = 895.5.
        QCOMPARE(QueryValue(QStringLiteral("select sum(PrsMoney) from TPayAndRecs where PrCode = ?"), {saved}).toDouble(), 895.5);
    }

    // A failing line write leaves header and lines unwritten and on screen.
    void failedSaveWritesNothing()
    {
        mdtest::Messages m;
        Window<TfrmPayAndRec> win;
        click(&win.w, "btnNew");
        fillVoucher(win.data());
        click(&win.w, "btnAddRow");
        win.w.lines()->setField(QStringLiteral("PrsSummary"), QStringLiteral("拒绝"));
        // From here on, inserting a line whose summary is 拒绝 fails. It is armed after the line was
        // edited, so only the save runs into it.
        mdtest::refuse(QStringLiteral("TPayAndRecs"), QStringLiteral("insert"), QStringLiteral("PrsSummary"), QStringLiteral("拒绝"));
        click(&win.w, "btnSave");
        QVERIFY(win.w.isEditing());
        // The header insert is undone together with the refused line insert: not even the header
        // is stored.
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRec")), 0);
        // The unsaved line is still in the window, so the user can correct it and save again.
        QCOMPARE(win.w.lines()->rowCount(), 1);
        QCOMPARE(textOf(win.data(), "PrComp"), QStringLiteral("华东机电设备有限公司"));
    }

    // 复制 carries the header's parties and accounts, not the lines, the
    // direction, the submission or the attachments; it stays unsaved.
    void copyCarriesHeader()
    {
        // The source is a receipt, so the direction reset checked further on becomes visible.
        insertVoucher(QStringLiteral("SZ-1"), QStringLiteral("Admin"), QStringLiteral("2026-12-01"), QStringLiteral("销售部"), QStringLiteral("收款"));
        // There is no where clause, and the only row is SZ-1.
        Query(QStringLiteral("update TPayAndRec set PrBankName = '建设银行', PrSubmitMan = '张三', PrAnnexAmount = 3, PrCashier = '李四'"));
        InsertRow(QStringLiteral("TPayAndRecs"), {{"PrCode", "SZ-1"}, {"PrsSummary", "货款"}, {"PrsMoney", 1000.0}});
        mdtest::Messages m;
        Window<TfrmPayAndRec> win;
        click(&win.w, "btnCopy");
        QVERIFY(win.w.isEditing());
        DataSet *d = win.data();
        QCOMPARE(textOf(d, "PrComp"), QStringLiteral("华东机电设备有限公司"));
        QCOMPARE(textOf(d, "PrResponsiDept"), QStringLiteral("销售部"));
        QCOMPARE(textOf(d, "PrBankName"), QStringLiteral("建设银行"));
        QCOMPARE(textOf(d, "PrCashier"), QStringLiteral("李四"));
        // The direction is not copied: the copy starts as a payment like any new voucher.
        QCOMPARE(textOf(d, "POrR"), QStringLiteral("付款"));
        QCOMPARE(textOf(d, "PrSubmitMan"), QString());
        QVERIFY(d->field(QStringLiteral("PrAnnexAmount")).isNull());
        QCOMPARE(win.w.lines()->rowCount(), 0);
        // Still only the source voucher: copying opens an unsaved record.
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRec")), 1);
    }

    // Audit and close: each direction its own code; a closed voucher
    // refuses both audit directions (said before any code is asked);
    // closing stamps the clock; a closed, unaudited voucher can be edited.
    void auditAndClose()
    {
        insertVoucher(QStringLiteral("SZ-1"), QStringLiteral("路人"), QStringLiteral("2026-12-01"));
        // The codes granted here let audit and close go through, but not their reversals. Those
        // are added later with setRight, one at a time.
        loginWith({QStringLiteral("O03Y03A2B04"), QStringLiteral("O03Y03A2B12"), QStringLiteral("O03Y03A2B02")});
        mdtest::Messages m;
        Window<TfrmPayAndRec> win;
        // The button captions switch with the voucher's state; &A and &O mark the mnemonic keys.
        QCOMPARE(win.text("btnAudit"), QStringLiteral("审核 &A"));
        QCOMPARE(win.text("btnLook"), QStringLiteral("结案 &O"));
        click(&win.w, "btnAudit");
        QCOMPARE(win.text("btnAudit"), QStringLiteral("反审 &A"));
        // The refused reversal leaves the audit stamp in place, as the next count shows.
        click(&win.w, "btnAudit"); // 反审 needs its own code
        QCOMPARE(m.last(), kNoRight);
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRec where PrAuditor = '路人' and PrAuditDate is not null")), 1);
        setRight(QStringLiteral("O03Y03A2B04B"), true, QStringLiteral("9999"));
        click(&win.w, "btnAudit");
        QCOMPARE(win.text("btnAudit"), QStringLiteral("审核 &A"));
        // A two-second margin on each side lets the stamp, which the save writes from the clock,
        // fall inside the window despite timing.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        click(&win.w, "btnLook");
        QCOMPARE(win.text("btnLook"), QStringLiteral("反结 &O"));
        const QDateTime stamped = QueryValue(QStringLiteral("select PrClosedDate from TPayAndRec")).toDateTime();
        QVERIFY(stamped >= before && stamped <= QDateTime::currentDateTime().addSecs(2));
        // Messages are cleared so that the next check can count exactly one message. The
        // closed-voucher refusal comes before any rights check, so no no-right message follows it.
        m.clear();
        click(&win.w, "btnAudit");
        QCOMPARE(m.last(), QStringLiteral("已经结案的单据不允许审核或反审核的操作！"));
        QCOMPARE(m.texts.size(), 1);
        // The voucher was unaudited at this point, so being closed alone does not block editing.
        click(&win.w, "btnEdit");
        QVERIFY(win.w.isEditing());
        // Cancelling leaves edit state; btnLook is used in browse state here.
        click(&win.w, "btnCancel");
        click(&win.w, "btnLook"); // 反结 needs its own code
        QCOMPARE(m.last(), kNoRight);
        setRight(QStringLiteral("O03Y03A2B12B"), true, QStringLiteral("9999"));
        click(&win.w, "btnLook");
        QCOMPARE(win.text("btnLook"), QStringLiteral("结案 &O"));
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRec where PrClosedDate is null")), 1);
    }

    // Deleting a voucher takes its lines (left behind, the next voucher
    // drawing the number would show them); without a voucher nothing to delete.
    void deleteTakesLines()
    {
        insertVoucher(QStringLiteral("SZ-1"), QStringLiteral("Admin"), QStringLiteral("2026-12-01"));
        InsertRow(QStringLiteral("TPayAndRecs"), {{"PrCode", "SZ-1"}, {"PrsSummary", "货款"}, {"PrsMoney", 1000.0}});
        mdtest::Messages m;
        Window<TfrmPayAndRec> win;
        // The window loads the existing voucher along with its one line.
        QCOMPARE(win.w.lines()->rowCount(), 1);
        click(&win.w, "btnDel");
        // The confirmation question was asked, and both counts below show that the delete then
        // went ahead.
        QCOMPARE(m.last(), kDeleteQuestion);
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRec")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRecs where PrCode = 'SZ-1'")), 0);
        // The list is empty now; deleting again only says there is nothing to delete.
        click(&win.w, "btnDel");
        QCOMPARE(m.last(), kNothingToDelete);
    }

    // Pairs of name count and expected rows. Below 10 names gives 6 rows, 10 to 11 give 10, 12 to
    // 14 give 12, 15 to 19 give 15, and 20 or more give 20 (25 names still give 20).
    void summaryRows_data()
    {
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("rows");
        for (auto [n, r] : {std::pair{0, 6}, {9, 6}, {10, 10}, {11, 10}, {12, 12}, {14, 12}, {15, 15}, {19, 15}, {20, 20}, {25, 20}})
            QTest::addRow("%d names", n) << n << r;
    }
    // The 摘要 drop-down shows 6, 10, 12, 15 or 20 rows by the number of names.
    void summaryRows()
    {
        QFETCH(int, names);
        QFETCH(int, rows);
        // Seeded entries of this type are cleared so the list holds exactly the names added below.
        Query(QStringLiteral("delete from DicOther where OtherType = '收支摘要'"));
        for (int i = 0; i < names; ++i)
            InsertRow(QStringLiteral("DicOther"), {{"OtherType", "收支摘要"}, {"OtherName", QStringLiteral("摘要%1").arg(i)}});
        Window<TfrmPayAndRec> win;
        // The form's own figure and the grid column's pickRows must agree.
        QCOMPARE(win.w.summaryRows(), rows);
        const ui::GridColumn *c = nullptr;
        for (const ui::GridColumn &col : win.w.linesGrid()->columns())
            if (col.field == QLatin1String("PrsSummary"))
                c = &col;
        QVERIFY(c);
        // Every name is listed, even when there are more names than visible rows.
        QCOMPARE(c->pickList.size(), names);
        QCOMPARE(c->pickRows, rows);
    }

    // The 摘要 cell opens its list at the first click; the name clicked is
    // the line's and is saved with the voucher.
    void summaryPickedWithOneClick()
    {
        Query(QStringLiteral("delete from DicOther where OtherType = '收支摘要'"));
        for (const char *n : {"住宿费", "交通费", "餐费"})
            InsertRow(QStringLiteral("DicOther"), {{"OtherType", "收支摘要"}, {"OtherName", QString::fromUtf8(n)}});
        mdtest::Messages m;
        Window<TfrmPayAndRec> win;
        // The window must be active for real mouse events to reach the grid.
        QVERIFY(qxtest::activate(&win.w));
        QTest::mouseClick(win.w.button(QStringLiteral("btnNew")), Qt::LeftButton);
        fillVoucher(win.data());
        QTest::mouseClick(win.w.button(QStringLiteral("btnAddRow")), Qt::LeftButton);
        ui::DataGrid *g = win.w.linesGrid();
        const QRect cell = g->visualRect(g->model()->index(0, g->columnOf(QStringLiteral("PrsSummary"))));
        QVERIFY(cell.isValid());
        // The click goes 10 px inside the cell's left edge, so it lands on the cell and not on a
        // border.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
        QComboBox *list = nullptr;
        // One click must both open the cell's combo editor and drop down its list; QTRY polls
        // until the popup view is visible.
        QTRY_VERIFY((list = g->viewport()->findChild<QComboBox *>()) && list->view()->isVisible());
        // Waiting past the double-click interval keeps the next click from counting as a double
        // click on the list.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QModelIndex item = list->model()->index(list->findText(QStringLiteral("交通费")), 0);
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->visualRect(item).center());
        // The picked name reaches the line record once the editor commits, so this polls instead
        // of checking at once.
        QTRY_COMPARE(textOf(win.w.lines(), "PrsSummary"), QStringLiteral("交通费"));
        QTest::mouseClick(win.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(QueryValue(QStringLiteral("select PrsSummary from TPayAndRecs")).toString(), QStringLiteral("交通费"));
    }

    // The pickers show while editing: the bank account fills three fields,
    // the partner picker the partner's name.
    void pickers()
    {
        Window<TfrmPayAndRec> win;
        auto *bank = win.w.findChild<QAction *>(QStringLiteral("btnPickPrBankName"));
        auto *partner = win.w.findChild<QAction *>(QStringLiteral("btnPickPrComp"));
        QVERIFY(bank && partner);
        // Outside edit state, both picker actions are hidden.
        QVERIFY(!bank->isVisible());
        click(&win.w, "btnNew");
        QVERIFY(bank->isVisible());
        bank->trigger();
        // OpenPicker returns the picker panel the action opened, or null if none opened.
        masterdata::PickerPanel *p = OpenPicker();
        QVERIFY(p);
        QCOMPARE(p->objectName(), QStringLiteral("TfrmChooseBankForPayAndRec"));
        // The seeded firm has exactly one bank account, so accepting the current row is
        // deterministic.
        QVERIFY(p->data()->rowCount() == 1);
        QVERIFY(p->acceptCurrent());
        // One pick fills three header fields: bank name, account holder and account number.
        QCOMPARE(textOf(win.data(), "PrBankName"), QStringLiteral("建设银行滨江支行"));
        QCOMPARE(textOf(win.data(), "PrBankAccount"), QStringLiteral("杭州启明电气有限公司"));
        QCOMPARE(textOf(win.data(), "PrBankNo"), QStringLiteral("3305 0161 6200 0000 0001"));
        partner->trigger();
        p = OpenPicker();
        QVERIFY(p);
        // The partner is chosen by locating its name in the picker's data, not by row position.
        QVERIFY(p->data()->locate({{QStringLiteral("ClientName"), QStringLiteral("宁波精工五金制造厂")}}));
        QVERIFY(p->acceptCurrent());
        QCOMPARE(textOf(win.data(), "PrComp"), QStringLiteral("宁波精工五金制造厂"));
        click(&win.w, "btnCancel");
        // Leaving edit state hides the pickers again.
        QVERIFY(!bank->isVisible());
    }

    // Choice indexes come from the rows below. Direction: 0 gives payments, 1 receipts, 2 both.
    // Closed: 0 gives open vouchers, 1 closed ones, 2 both. Two is the default checked in search.
    // SZ-1 appears twice because it has two lines.
    void search_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"O03Y03A2B13B4", "O03Y03A2B13B5"};
        // With no codes, only SZ-1 is in scope. The department-row code adds SZ-2 and SZ-3, the
        // same maker's vouchers in another department. The maker-row code adds SZ-5, another
        // maker's voucher in the same department. Both codes together reach SZ-4 as well.
        QTest::newRow("own, own department") << QStringList{} << 2 << 2 << "" << QStringList{"SZ-1", "SZ-1"};
        QTest::newRow("department code") << QStringList{"O03Y03A2B13B4"} << 2 << 2 << "" << QStringList{"SZ-1", "SZ-1", "SZ-2", "SZ-3"};
        QTest::newRow("maker code") << QStringList{"O03Y03A2B13B5"} << 2 << 2 << "" << QStringList{"SZ-1", "SZ-1", "SZ-5"};
        QTest::newRow("everything") << all << 2 << 2 << "" << QStringList{"SZ-1", "SZ-1", "SZ-2", "SZ-3", "SZ-4", "SZ-5"};
        QTest::newRow("received") << all << 1 << 2 << "" << QStringList{"SZ-2"};
        QTest::newRow("paid, closed") << all << 0 << 1 << "" << QStringList{"SZ-3"};
        QTest::newRow("open") << all << 2 << 0 << "" << QStringList{"SZ-1", "SZ-1", "SZ-2", "SZ-4", "SZ-5"};
        // The partner text matches part of the name.
        QTest::newRow("partner") << all << 2 << 2 << "宁波" << QStringList{"SZ-4"};
        // A % typed as partner is matched as the character itself, not as a wildcard, so nothing
        // is found.
        QTest::newRow("partner literal") << all << 2 << 2 << "%" << QStringList{};
    }
    // One row per line; B4 and B5 each lift their own limit; the choices.
    void search()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, direction);
        QFETCH(int, closed);
        QFETCH(QString, partner);
        QFETCH(QStringList, found);
        // The fixture is built per data row: SZ-1 with two lines, SZ-2 a receipt, SZ-3 closed,
        // SZ-4 by another maker with another partner, SZ-5 by a third maker in SZ-1's department.
        insertVoucher(QStringLiteral("SZ-1"), QStringLiteral("路人"), QStringLiteral("2026-12-01"), QStringLiteral("销售部"));
        InsertRow(QStringLiteral("TPayAndRecs"), {{"PrCode", "SZ-1"}, {"PrsSummary", "住宿费"}});
        InsertRow(QStringLiteral("TPayAndRecs"), {{"PrCode", "SZ-1"}, {"PrsSummary", "交通费"}});
        insertVoucher(QStringLiteral("SZ-2"), QStringLiteral("路人"), QStringLiteral("2026-12-02"), QStringLiteral("财务部"), QStringLiteral("收款"));
        insertVoucher(QStringLiteral("SZ-3"), QStringLiteral("路人"), QStringLiteral("2026-12-03"), QStringLiteral("财务部"), QStringLiteral("付款"), true);
        insertVoucher(QStringLiteral("SZ-4"), QStringLiteral("王五"), QStringLiteral("2026-12-04"), QStringLiteral("财务部"));
        // Only SZ-4 gets this partner, so the partner row must find just SZ-4.
        Query(QStringLiteral("update TPayAndRec set PrComp = '宁波精工五金制造厂' where PrCode = 'SZ-4'"));
        insertVoucher(QStringLiteral("SZ-5"), QStringLiteral("张三"), QStringLiteral("2026-12-05"), QStringLiteral("销售部"));
        loginWith(codes);
        mdtest::Messages m;
        // The search form is built directly, not through Window.
        TfrmSeachPayAndRec w;
        w.show();
        noDates(&w);
        // Both choices start at 2, meaning all, before the data row sets them.
        QCOMPARE(w.choice(QStringLiteral("POrR")), 2);
        QCOMPARE(w.choice(QStringLiteral("PrClosedDate")), 2);
        w.setChoice(QStringLiteral("POrR"), direction);
        w.setChoice(QStringLiteral("PrClosedDate"), closed);
        box(&w, QStringLiteral("PrComp"))->setText(partner);
        click(&w, "btnSearch");
        QCOMPARE(codesOf(w.results(), "PrCode"), found);
        // A search that finds nothing still raises no message.
        QVERIFY2(m.texts.isEmpty(), qPrintable(m.last()));
    }

    // The same expectation holds for all three ways of taking a row off the list.
    void searchRowLeavesTheListOnly_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("context menu 删除当前行") << "menu";
        QTest::newRow("Delete key") << "key";
        QTest::newRow("删行 &I") << "button";
    }
    // Taking a result row away touches only the list: the voucher, its line
    // and what another operator changed in it meanwhile stay stored, and
    // the next search shows it again with that change. Nothing is asked.
    void searchRowLeavesTheListOnly()
    {
        // Only SZ-2 gets a line; SZ-1 and SZ-3 still come up as one row each in the results.
        QFETCH(QString, way);
        for (const char *code : {"SZ-1", "SZ-2", "SZ-3"})
            insertVoucher(QLatin1String(code), QStringLiteral("Admin"), QStringLiteral("2026-12-01"));
        InsertRow(QStringLiteral("TPayAndRecs"), {{"PrCode", "SZ-2"}, {"PrsSummary", "住宿费"}, {"PrsMoney", 680.0}});
        mdtest::Messages m;
        TfrmSeachPayAndRec w;
        w.resize(1366, 700);
        QVERIFY(qxtest::activate(&w));
        // Nothing searched yet: the entry has no row to take.
        if (way == QLatin1String("menu")) {
            // Before any search, the context menu must still open on the empty grid. Only its
            // showing is checked here, not whether the entry could be chosen.
            const qxtest::ContextMenuSeen none = qxtest::chooseFromContextMenu(w.grid(), 0, QStringLiteral("删除当前行"));
            QVERIFY(none.shown);
        }
        noDates(&w);
        click(&w, "btnSearch");
        QCOMPARE(codesOf(w.results(), "PrCode"), (QStringList{"SZ-1", "SZ-2", "SZ-3"}));
        // Another operator corrects SZ-2 at his machine meanwhile.
        qxtest::OtherOperator other(*m_db);
        Query(QStringLiteral("update TPayAndRec set PrComp = ? where PrCode = 'SZ-2'"), {QStringLiteral("宁波精工五金制造厂")}, other.db());
        if (way == QLatin1String("menu")) {
            const qxtest::ContextMenuSeen seen = qxtest::chooseFromContextMenu(w.grid(), 1, QStringLiteral("删除当前行"));
            QVERIFY2(seen.chosen, qPrintable(seen.entries.join(QLatin1Char('|'))));
        } else {
            // A click on row 1's code cell makes SZ-2 the current result before the key or the
            // button acts on it.
            const QRect cell = w.grid()->visualRect(w.grid()->model()->index(1, w.grid()->columnOf(QStringLiteral("PrCode"))));
            QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(textOf(w.results(), "PrCode"), QStringLiteral("SZ-2"));
            if (way == QLatin1String("key"))
                QTest::keyClick(w.grid(), Qt::Key_Delete);
            else
                QTest::mouseClick(w.button(QStringLiteral("btnDelRow")), Qt::LeftButton);
        }
        QCOMPARE(codesOf(w.results(), "PrCode"), (QStringList{"SZ-1", "SZ-3"}));
        QVERIFY2(m.texts.isEmpty(), qPrintable(m.last()));
        // The database is untouched: three headers, SZ-2's line, and the other operator's partner
        // change are all still there.
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRec")), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from TPayAndRecs where PrCode = 'SZ-2'")), 1);
        QCOMPARE(QueryValue(QStringLiteral("select PrComp from TPayAndRec where PrCode = 'SZ-2'")).toString(), QStringLiteral("宁波精工五金制造厂"));
        click(&w, "btnSearch");
        // A fresh search brings SZ-2 back, now showing the partner the other connection wrote.
        QCOMPARE(codesOf(w.results(), "PrCode"), (QStringList{"SZ-1", "SZ-2", "SZ-3"}));
        w.results()->setCurrentRow(1);
        QCOMPARE(textOf(w.results(), "PrComp"), QStringLiteral("宁波精工五金制造厂"));
    }

    // For review: the register with realistic data at 1366×640, written
    // where QUOVIX_RENDER_DIR says.
    void renderForReview()
    {
        // The whole slot is skipped unless QUOVIX_RENDER_DIR names a directory. In that case it
        // saves screenshots of several forms there as PNG files.
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        if (dir.isEmpty())
            QSKIP("QUOVIX_RENDER_DIR not set");
        insertVoucher(QStringLiteral("SZ2612-0001"), QStringLiteral("Admin"), QStringLiteral("2026-12-01"), QStringLiteral("销售部"));
        // There is no where clause; the voucher inserted just above is the only row.
        Query(QStringLiteral("update TPayAndRec set PrReason = '客户拜访', PrProject = '华东区域推广', PrCoin = '人民币', PrResponsible = '张三', "
                             "PrBankName = '建设银行滨江支行', PrBankNo = '3305 0161 6200 0000 0001', PrRemark = '含高铁往返与两晚住宿'"));
        InsertRow(QStringLiteral("TPayAndRecs"), {{"PrCode", "SZ2612-0001"}, {"PrsSummary", "高铁票 杭州—上海 往返"}, {"PrsMoney", 146.0}});
        InsertRow(QStringLiteral("TPayAndRecs"), {{"PrCode", "SZ2612-0001"}, {"PrsSummary", "住宿费 两晚"}, {"PrsMoney", 680.0}});
        Window<TfrmPayAndRec> win;
        // The short wait lets the window lay out and paint before grab takes its picture.
        QTest::qWait(50);
        QVERIFY(win.w.grab().save(dir + QStringLiteral("/payandrec.png")));
        Window<TfrmSend> send;
        QTest::qWait(50);
        QVERIFY(send.w.grab().save(dir + QStringLiteral("/send.png")));
        InsertRow(QStringLiteral("TCheck"), {{"PjACode", "PJ2612-0001"}, {"PjMaker", "Admin"}, {"PjDate", QDate(2026, 12, 8)},
                                              {"PjSCode", "XII 04581207"}, {"PjType", "转账支票"}, {"PjMoney", 12800.0},
                                              {"PjCnMoney", "壹万贰仟捌佰元整"}, {"PjFkComp", "杭州启明电气有限公司"},
                                              {"PjFkBank", "建设银行滨江支行"}, {"PjSkComp", "华东机电设备有限公司"}, {"PjUse", "货款"},
                                              {"PjMemo", "12 月第二批货款，对方已开票。\n支票交王经理签收。"}});
        Window<TfrmCheck> check;
        QTest::qWait(50);
        QVERIFY(check.w.grab().save(dir + QStringLiteral("/check.png")));
        InsertRow(QStringLiteral("TWriteOffsBill"), {{"WobACode", "HX2612-0001"}, {"WobSCode", "SH-20261201"}, {"WobType", "送货单"},
                                                      {"WobComp", "华东机电设备有限公司"}, {"WobDate", QDate(2026, 12, 2)}, {"WobMaker", "Admin"},
                                                      {"WobBillEstate", "单据未回"}, {"WobBillAWB", "SF 1402 5566 7788"},
                                                      {"WobBillOperation", "张三"}, {"WobMemo", "客户签收联待寄回"}});
        Window<TfrmWriteOffsBill> writeOff;
        QTest::qWait(50);
        QVERIFY(writeOff.w.grab().save(dir + QStringLiteral("/writeoff.png")));
        Window<TfrmSignInvoice> invoice;
        QTest::qWait(50);
        QVERIFY(invoice.w.grab().save(dir + QStringLiteral("/invoice.png")));
        InsertRow(QStringLiteral("TContactLetter"), {{"CLCode", "LL2612-0001"}, {"CLMaker", "Admin"}, {"CLDate", QDate(2026, 12, 10)},
                                                      {"CLType", "质量反馈"}, {"CLfhDepart", "销售部"}, {"CLshDepart", "生产部"},
                                                      {"CLTheme", "第二批配电箱外壳漆面划伤"},
                                                      {"CLSubject", "华东机电反映 12 月 8 日到货的 20 台配电箱中有 3 台外壳划伤。"},
                                                      {"CLMeasure", "生产部补漆后 12 月 15 日前重新发货，运费由我方承担。"}});
        Window<TfrmContactLetter> letter;
        QTest::qWait(50);
        QVERIFY(letter.w.grab().save(dir + QStringLiteral("/letter.png")));
        // Each search form is created, sized, shown, saved under its objectName and then deleted
        // before the next one is made.
        for (QWidget *search : std::initializer_list<QWidget *>{new TfrmSeachPayAndRec, new TfrmSearchCheck, new TfrmSearchWriteOffsBill}) {
            search->resize(1366, 700);
            search->show();
            QTest::qWait(50);
            QVERIFY(search->grab().save(dir + QStringLiteral("/") + search->objectName() + QStringLiteral(".png")));
            delete search;
        }
    }
};

QXTEST_REGISTER(PayAndRecTests, true);

#include "PayAndRecTests.moc"
