// 发票签收, 单据核销 and 联络函件: invoice lines and 增号复制, the write-off
// life cycle, letters' required fields and numbering, their searches.
#include "FollowupFixture.h"
#include "support/Mouse.h"

#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

using namespace qx;
using namespace qx::followup;
using namespace ftest;

namespace {
// Returns one string per row in d's current order, so QCOMPARE checks both order and repeats.
QStringList column(DataSet *d, const char *field)
{
    QStringList got;
    for (int r = 0; r < d->rowCount(); ++r)
        got << d->value(r, d->fieldIndex(QLatin1String(field))).toString();
    return got;
}
// Besides the registration date, it sets the document date three days earlier and the delivery
// date one day earlier. For 2026-12-05 that gives a document date of 12-02 and a delivery date of
// 12-04. The maker is fixed and is not the logged-in operator.
void insertWriteOff(const QString &code, const QString &doc, const QString &date, const QString &estate = QStringLiteral("单据未回"))
{
    const QDate d = QDate::fromString(date, Qt::ISODate);
    InsertRow(QStringLiteral("TWriteOffsBill"), {{"WobACode", code}, {"WobSCode", doc}, {"WobType", "送货单"}, {"WobComp", "华东机电设备有限公司"},
                                                  {"WobDate", d}, {"WobBillDate", d.addDays(-3)}, {"WobBillDeliveryDate", d.addDays(-1)},
                                                  {"WobMaker", "张三"}, {"WobBillEstate", estate}});
}
} // namespace

// Each slot gets a fresh scratch database in init, which cleanup drops again.
class RegisterTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
        // New records and their lines take their default dates from this business date,
        // 2026-12-13.
        session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
    }
    void cleanup() { m_db.reset(); }

    // Empty and 0 are both refused; 1 is the smallest count that saves.
    void invoiceCount_data()
    {
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<bool>("saved");
        QTest::newRow("empty") << QVariant() << false;
        QTest::newRow("0") << QVariant(0.0) << false;
        QTest::newRow("1") << QVariant(1.0) << true;
    }
    // "发票份数：" must be at least 1; new lines carry the business date and,
    // after a renumbering save, the final number.
    void invoiceCount()
    {
        QFETCH(QVariant, amount);
        QFETCH(bool, saved);
        mdtest::Messages m;
        Window<TfrmSignInvoice> win;
        click(&win.w, "btnNew");
        // The delivery date of a new registration defaults to the business date.
        QCOMPARE(win.data()->field(QStringLiteral("SiDeliveryDate")).toDate(), QDate(2026, 12, 13));
        const QString shown = textOf(win.data(), "SiCode");
        win.data()->setField(QStringLiteral("SiComp"), QStringLiteral("华东机电设备有限公司"));
        win.data()->setField(QStringLiteral("SiType"), QStringLiteral("增值税发票"));
        win.data()->setField(QStringLiteral("SiInvoiceAmount"), amount);
        click(&win.w, "btnAddRow");
        // A new line's invoice date also comes from the business date.
        QCOMPARE(win.w.lines()->field(QStringLiteral("SisInvDate")).toDate(), QDate(2026, 12, 13));
        win.w.lines()->setField(QStringLiteral("SisInvNo"), QStringLiteral("04417730"));
        // A header under the shown code stands for another operator's save, so a successful save
        // must renumber.
        InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", shown}, {"SiMaker", "张三"}});
        click(&win.w, "btnSave");
        if (!saved) {
            QCOMPARE(m.last(), QStringLiteral("登记类型、客户名称、发票数量(不能小于1)为必填项目！"));
            QVERIFY(win.w.isEditing());
            return;
        }
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        const QString code = textOf(win.data(), "SiCode");
        QVERIFY(code != shown);
        // The line was written under the new number, not the one that was shown.
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SiCode = ? and SisInvNo = '04417730'"), {code}), 1);
    }

    // Typed at the keyboard, Tab leaves 发票号码 for 发票代码 and 开票单位:
    // each text lands in its own column.
    void invoiceLinesByKeyboard()
    {
        mdtest::Messages m;
        Window<TfrmSignInvoice> win;
        win.w.activateWindow();
        // Keyboard input only reaches the grid once the window is really active.
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        click(&win.w, "btnNew");
        win.data()->setField(QStringLiteral("SiComp"), QStringLiteral("华东机电设备有限公司"));
        win.data()->setField(QStringLiteral("SiType"), QStringLiteral("增值税发票"));
        win.data()->setField(QStringLiteral("SiInvoiceAmount"), 1.0);
        click(&win.w, "btnAddRow");
        ui::DataGrid *grid = win.w.linesGrid();
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        // Typing starts in column 0. Each Tab moves on, so the three texts must land in invoice
        // number, invoice code and issuing unit, in that order.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        for (const char *typed : {"04417730", "3300", "华东"}) {
            // The text goes to whatever widget holds focus at that moment, which is why focus is
            // checked first.
            qxtest::typeIntoFocus(QString::fromUtf8(typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(textOf(win.w.lines(), "SisInvNo"), QStringLiteral("04417730"));
        QCOMPARE(textOf(win.w.lines(), "SisInvCode"), QStringLiteral("3300"));
        QCOMPARE(textOf(win.w.lines(), "SisInvComp"), QStringLiteral("华东"));
        // The count of 1 set above lets this save pass the required-field check.
        click(&win.w, "btnSave");
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SisInvNo = '04417730' and SisInvCode = '3300'")), 1);
    }

    // 增号复制 appends a copy of the current line (an empty one on an empty
    // list); deleting the registration leaves its lines.
    void copyLineAndDelete()
    {
        InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", "FP-1"}, {"SiMaker", "Admin"}, {"SiDate", QDate(2026, 12, 1)},
                                                    {"SiComp", "华东机电设备有限公司"}, {"SiType", "增值税发票"}, {"SiInvoiceAmount", 2}});
        mdtest::Messages m;
        Window<TfrmSignInvoice> win;
        // The copy entry is a QAction on the line grid, found by its objectName.
        auto *copy = win.w.linesGrid()->findChild<QAction *>(QStringLiteral("mniN1"));
        QVERIFY(copy);
        QCOMPARE(copy->text(), QStringLiteral("增号复制"));
        click(&win.w, "btnEdit");
        // With no lines yet, copying appends one empty line.
        copy->trigger();
        QCOMPARE(win.w.lines()->rowCount(), 1);
        QCOMPARE(textOf(win.w.lines(), "SisInvNo"), QString());
        win.w.lines()->setField(QStringLiteral("SisInvNo"), QStringLiteral("04417730"));
        win.w.lines()->setField(QStringLiteral("SisInvTotal"), 1130.0);
        win.w.lines()->setField(QStringLiteral("SisInvDate"), QDate(2026, 11, 30));
        // The copy becomes the current line, so the checks below read the copy, not the source
        // line.
        copy->trigger();
        QCOMPARE(win.w.lines()->rowCount(), 2);
        QCOMPARE(textOf(win.w.lines(), "SisInvNo"), QStringLiteral("04417730"));
        QCOMPARE(win.w.lines()->field(QStringLiteral("SisInvDate")).toDate(), QDate(2026, 11, 30));
        QCOMPARE(win.w.lines()->field(QStringLiteral("SisInvTotal")).toDouble(), 1130.0);
        click(&win.w, "btnSave");
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SiCode = 'FP-1'")), 2);
        // After audit, editing is refused.
        click(&win.w, "btnAudit");
        click(&win.w, "btnEdit");
        QCOMPARE(m.last(), kAudited);
        // Deleting the audited registration goes through without an extra message being checked
        // here; the counts show header and lines are gone.
        click(&win.w, "btnDel");
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoice")), 0);
        // The lines go with their register.
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SiCode = 'FP-1'")), 0);
    }

    // 增号复制 from the line grid's context menu: greyed while browsing; in
    // edit state it copies the row clicked, invoice date included.
    void copyLineFromTheMenu()
    {
        InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", "FP-1"}, {"SiMaker", "Admin"}, {"SiDate", QDate(2026, 12, 1)},
                                                    {"SiComp", "华东机电设备有限公司"}, {"SiType", "增值税发票"}, {"SiInvoiceAmount", 2}});
        InsertRow(QStringLiteral("TSignInvoices"), {{"SiCode", "FP-1"}, {"SisInvNo", "04417730"}, {"SisInvCode", "3300204130"},
                                                     {"SisInvComp", "杭州启明电气有限公司"}, {"SisGoodsName", "配电箱"}, {"SisGoodsAmount", 20.0},
                                                     {"SisGoodsPrice", 56.5}, {"SisInvMoney", 1000.0}, {"SisInvTax", 130.0},
                                                     {"SisInvTotal", 1130.0}, {"SisInvDate", QDate(2026, 11, 30)}, {"SisMemo", "第一批"}});
        InsertRow(QStringLiteral("TSignInvoices"), {{"SiCode", "FP-1"}, {"SisInvNo", "04417731"}, {"SisInvTotal", 50.0}});
        mdtest::Messages m;
        Window<TfrmSignInvoice> win;
        QVERIFY(qxtest::activate(&win.w));
        const QString entry = QStringLiteral("增号复制");
        // The menu is opened on grid row 0. While browsing, the entry is listed but cannot be
        // chosen.
        qxtest::ContextMenuSeen seen = qxtest::chooseFromContextMenu(win.w.linesGrid(), 0, entry);
        QVERIFY(seen.shown);
        QVERIFY(seen.entries.contains(entry));
        QVERIFY(!seen.chosen); // greyed while browsing
        QCOMPARE(win.w.lines()->rowCount(), 2);
        click(&win.w, "btnEdit");
        // Row 1, the line with only a total of 50, is made current, but the menu is opened on row
        // 0. The copy must therefore follow the clicked row, not the current one.
        win.w.lines()->setCurrentRow(1);
        seen = qxtest::chooseFromContextMenu(win.w.linesGrid(), 0, entry);
        QVERIFY(seen.chosen);
        // The copy is appended as a third row and becomes current.
        QCOMPARE(win.w.lines()->rowCount(), 3);
        QCOMPARE(win.w.lines()->currentRow(), 2);
        for (const char *f : {"SisInvNo", "SisInvCode", "SisInvComp", "SisGoodsName", "SisMemo"})
            QCOMPARE(textOf(win.w.lines(), f), win.w.lines()->value(0, win.w.lines()->fieldIndex(QLatin1String(f))).toString());
        QCOMPARE(win.w.lines()->field(QStringLiteral("SisInvDate")).toDate(), QDate(2026, 11, 30));
        // The total of 1130 is row 0's, which confirms the clicked row was copied and not the
        // current row.
        QCOMPARE(win.w.lines()->field(QStringLiteral("SisInvTotal")).toDouble(), 1130.0);
        QCOMPARE(textOf(win.w.lines(), "SiCode"), QStringLiteral("FP-1"));
        // Giving the copy its own invoice number makes it the only row the final count can match.
        win.w.lines()->setField(QStringLiteral("SisInvNo"), QStringLiteral("04417732"));
        click(&win.w, "btnSave");
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SiCode = 'FP-1'")), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SisInvNo = '04417732' and SisInvTotal = 1130 "
                                      "and SisGoodsName = '配电箱'")),
                 1);
    }

    // Two operators register invoices at once and both are shown the same
    // number: the one saving second gets the next number, and the lines it
    // copied with 增号复制 go with it, none under the other's number.
    void copiedLinesKeepTheirOwnNumber()
    {
        mdtest::Messages m;
        Window<TfrmSignInvoice> win;
        QVERIFY(qxtest::activate(&win.w));
        click(&win.w, "btnNew");
        const QString shown = textOf(win.data(), "SiCode");
        win.data()->setField(QStringLiteral("SiComp"), QStringLiteral("华东机电设备有限公司"));
        win.data()->setField(QStringLiteral("SiType"), QStringLiteral("增值税发票"));
        win.data()->setField(QStringLiteral("SiInvoiceAmount"), 2.0);
        click(&win.w, "btnAddRow");
        win.w.lines()->setField(QStringLiteral("SisInvNo"), QStringLiteral("04417730"));
        win.w.lines()->setField(QStringLiteral("SisInvTotal"), 1130.0);
        // The second line is made with the menu's copy, so it inherits the total of 1130 before
        // its number is changed.
        QVERIFY(qxtest::chooseFromContextMenu(win.w.linesGrid(), 0, QStringLiteral("增号复制")).chosen);
        win.w.lines()->setField(QStringLiteral("SisInvNo"), QStringLiteral("04417731"));
        // The other operator saves his registration under that number first.
        {
            qxtest::OtherOperator other(*m_db);
            Transaction tx(other.db());
            InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", shown}, {"SiMaker", "张三"}, {"SiDate", QDate(2026, 12, 13)},
                                                        {"SiComp", "华南电气工程公司"}, {"SiType", "普通发票"}, {"SiInvoiceAmount", 1}},
                      other.db());
            InsertRow(QStringLiteral("TSignInvoices"), {{"SiCode", shown}, {"SisInvNo", "99990001"}}, other.db());
            tx.commit();
        }
        click(&win.w, "btnSave");
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        const QString mine = textOf(win.data(), "SiCode");
        QVERIFY(mine != shown);
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoice where SiCode = ?"), {mine}), 1);
        // Both lines still in the window carry the new number, not the one that was shown.
        QCOMPARE(column(win.w.lines(), "SiCode"), (QStringList{mine, mine}));
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SiCode = ? and SisInvTotal = 1130"), {mine}), 2);
        // The other operator's number keeps only its own single line, and its header below is
        // unchanged.
        QCOMPARE(count(QStringLiteral("select count(*) from TSignInvoices where SiCode = ?"), {shown}), 1);
        QCOMPARE(QueryValue(QStringLiteral("select SiComp from TSignInvoice where SiCode = ?"), {shown}).toString(), QStringLiteral("华南电气工程公司"));
    }

    // The search shows the chosen registration's invoices under the results.
    void invoiceSearchShowsLines()
    {
        InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", "FP-1"}, {"SiMaker", "Admin"}, {"SiDate", QDate(2026, 12, 1)}, {"SiComp", "华东机电设备有限公司"}});
        InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", "FP-2"}, {"SiMaker", "Admin"}, {"SiDate", QDate(2026, 12, 2)}, {"SiComp", "宁波精工五金制造厂"}});
        InsertRow(QStringLiteral("TSignInvoices"), {{"SiCode", "FP-2"}, {"SisInvNo", "A1"}});
        InsertRow(QStringLiteral("TSignInvoices"), {{"SiCode", "FP-2"}, {"SisInvNo", "A2"}});
        TfrmSearchSignInvoice w;
        w.show();
        noDates(&w);
        click(&w, "btnSearch");
        QCOMPARE(column(w.results(), "SiCode"), (QStringList{"FP-1", "FP-2"}));
        // FP-1 has no lines, so none show before another result is chosen.
        QCOMPARE(w.lines()->rowCount(), 0);
        w.results()->setCurrentRow(1);
        // Moving to FP-2 reloads the lower grid with that registration's two invoices.
        QCOMPARE(column(w.lines(), "SisInvNo"), (QStringList{"A1", "A2"}));
    }

    // Open → written off → closed, and back: each step its code and its
    // refusal; edits and deletes only while open.
    void writeOffLifeCycle()
    {
        insertWriteOff(QStringLiteral("HX-1"), QStringLiteral("SH-100"), QStringLiteral("2026-12-01"));
        mdtest::Messages m;
        Window<TfrmWriteOffsBill> win;
        // The row's maker is not the logged-in operator, yet it is listed.
        QCOMPARE(win.data()->rowCount(), 1); // every operator's registrations
        QCOMPARE(win.text("btnAudit"), QStringLiteral("核销 &A"));
        QCOMPARE(win.text("btnLook"), QStringLiteral("结案 &O"));
        click(&win.w, "btnLook");
        // Closing is refused until the document has been written off.
        QCOMPARE(m.last(), QStringLiteral("单据还未核销，不能结案！"));
        click(&win.w, "btnAudit");
        QCOMPARE(win.text("btnAudit"), QStringLiteral("反销 &A"));
        // The write-off stamps the operator's name and a date.
        QCOMPARE(count(QStringLiteral("select count(*) from TWriteOffsBill where WobWriteOffs = 'Admin' and WobWriteOffsDate is not null")), 1);
        click(&win.w, "btnEdit");
        QCOMPARE(m.last(), QStringLiteral("单据已经被核销或已结案，不能进行编辑！"));
        m.clear();
        click(&win.w, "btnDel");
        // The delete is refused with exactly one message; no confirmation is asked first.
        QCOMPARE(m.texts, QStringList{QStringLiteral("单据已经被核销或已结案，不能删除！")});
        click(&win.w, "btnLook");
        QCOMPARE(win.text("btnLook"), QStringLiteral("反结 &O"));
        QCOMPARE(count(QStringLiteral("select count(*) from TWriteOffsBill where WobCloseMen = 'Admin' and WobCloseDate is not null")), 1);
        // Logging in with no codes strips the right to reopen. Admin logs in again below to undo
        // both steps.
        loginWith({});
        m.clear();
        click(&win.w, "btnAudit");
        // On a closed document, the closed-state refusal is the only message. The missing right is
        // never mentioned.
        QCOMPARE(m.texts, QStringList{QStringLiteral("已经结案的单据不允许核销或反核销的操作！")});
        click(&win.w, "btnLook");
        QCOMPARE(m.last(), kNoRight);
        mdtest::loginAdmin();
        click(&win.w, "btnLook");
        // The steps are undone in reverse order, reopening first and then reversing the write-off,
        // each clearing its name and date. Only then may the document be deleted.
        QCOMPARE(count(QStringLiteral("select count(*) from TWriteOffsBill where WobCloseMen is null and WobCloseDate is null")), 1);
        click(&win.w, "btnAudit");
        QCOMPARE(count(QStringLiteral("select count(*) from TWriteOffsBill where WobWriteOffs is null and WobWriteOffsDate is null")), 1);
        click(&win.w, "btnDel");
        QCOMPARE(m.last(), kDeleteQuestion);
        QCOMPARE(count(QStringLiteral("select count(*) from TWriteOffsBill")), 0);
    }

    // New and copied registrations start "单据未回" with today's dates.
    void writeOffNewAndCopy()
    {
        // The source has the returned state, so the reset to 单据未回 shows.
        insertWriteOff(QStringLiteral("HX-1"), QStringLiteral("SH-100"), QStringLiteral("2026-12-01"), QStringLiteral("单据已回"));
        mdtest::Messages m;
        Window<TfrmWriteOffsBill> win;
        click(&win.w, "btnCopy");
        DataSet *d = win.data();
        QCOMPARE(textOf(d, "WobBillEstate"), QStringLiteral("单据未回"));
        QCOMPARE(textOf(d, "WobComp"), QStringLiteral("华东机电设备有限公司"));
        // The document number is not copied, so the first save below is refused for lacking it.
        QCOMPARE(textOf(d, "WobSCode"), QString());
        // The delivery date is today's business date, not the source's date.
        QCOMPARE(d->field(QStringLiteral("WobBillDeliveryDate")).toDate(), QDate(2026, 12, 13));
        click(&win.w, "btnSave");
        QCOMPARE(m.last(), QStringLiteral("单据号码、登记类别、往来单位为必填项目！"));
        d->setField(QStringLiteral("WobSCode"), QStringLiteral("SH-099"));
        click(&win.w, "btnSave");
        QVERIFY(!win.w.isEditing());
        // After reloading, the saved copy is listed after the original.
        win.w.cmdRefresh();
        QCOMPARE(column(d, "WobSCode"), (QStringList{"SH-100", "SH-099"}));
    }

    // From insertWriteOff's offsets: HX-1 has registration 12-02, document 11-29, delivery 12-01.
    // HX-2 has 12-03, 11-30, 12-02. HX-3 has 12-05, 12-02, 12-04. HX-4 has 12-09, 12-06, 12-08.
    // Both ends count, so a range from 12-04 to 12-04 finds HX-3. An empty end leaves that side
    // open.
    void writeOffSearch_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("told");
        QTest::newRow("registered between") << "reg" << "2026-12-02" << "2026-12-06" << QStringList{"HX-1", "HX-2", "HX-3"} << "";
        QTest::newRow("document from") << "bill" << "2026-12-02" << "" << QStringList{"HX-3", "HX-4"} << "";
        QTest::newRow("delivered to") << "delivery" << "" << "2026-12-01" << QStringList{"HX-1"} << "";
        QTest::newRow("delivered one day") << "delivery" << "2026-12-04" << "2026-12-04" << QStringList{"HX-3"} << "";
        // %1 takes the label of the range being checked, so each reversed range names its own
        // dates.
        const QString reversed = QStringLiteral("“%1止于”早于“%1始于”，这样查不到任何记录。\n请改正日期范围后再查询。");
        QTest::newRow("registered, end before start") << "reg" << "2026-12-06" << "2026-12-02" << QStringList{} << reversed.arg("登记日期");
        QTest::newRow("document, end before start") << "bill" << "2026-12-02" << "2026-12-01" << QStringList{} << reversed.arg("单据日期");
        QTest::newRow("delivered, end before start") << "delivery" << "2026-12-04" << "2026-11-04" << QStringList{} << reversed.arg("送货日期");
    }
    // Three date ranges; no scope by operator. A range ending before it
    // starts is said at once and nothing is searched.
    void writeOffSearch()
    {
        QFETCH(QString, which);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        QFETCH(QString, told);
        insertWriteOff(QStringLiteral("HX-1"), QStringLiteral("SH-1"), QStringLiteral("2026-12-02"));
        insertWriteOff(QStringLiteral("HX-2"), QStringLiteral("SH-2"), QStringLiteral("2026-12-03"));
        insertWriteOff(QStringLiteral("HX-3"), QStringLiteral("SH-3"), QStringLiteral("2026-12-05"));
        insertWriteOff(QStringLiteral("HX-4"), QStringLiteral("SH-4"), QStringLiteral("2026-12-09"));
        // With no codes the search still finds every maker's documents: no operator scope applies.
        loginWith({});
        TfrmSearchWriteOffsBill w;
        w.show();
        noDates(&w);
        // The prefix selects the From/To editor pair for registration, document or delivery date.
        const QString prefix = which == QLatin1String("reg") ? QStringLiteral("edtDate") : which == QLatin1String("bill") ? QStringLiteral("edtBillDate") : QStringLiteral("edtDeliveryDate");
        auto *f = w.findChild<ui::DateBox *>(prefix + QStringLiteral("From"));
        auto *t = w.findChild<ui::DateBox *>(prefix + QStringLiteral("To"));
        QVERIFY(f && t);
        // An empty text puts a null value in the box, leaving that end of the range open.
        f->setValue(from.isEmpty() ? QVariant() : QVariant(QDate::fromString(from, Qt::ISODate)));
        t->setValue(to.isEmpty() ? QVariant() : QVariant(QDate::fromString(to, Qt::ISODate)));
        mdtest::Messages m;
        QTest::mouseClick(w.button(QStringLiteral("btnSearch")), Qt::LeftButton);
        if (!told.isEmpty()) {
            QCOMPARE(m.texts, QStringList{told});
            QCOMPARE(m.titles, QStringList{QStringLiteral("提示")});
            // A reversed range never opens the results at all.
            QVERIFY(!w.results()->isOpen());
            return;
        }
        QVERIFY2(m.texts.isEmpty(), qPrintable(m.last()));
        QCOMPARE(column(w.results(), "WobACode"), found);
    }

    void writeOffSearchBoxes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // HX-1 gets merchandiser and document kind. HX-2 gets salesperson, closer and another
        // kind, so each box matches exactly one registration.
        QTest::newRow("merchandiser") << "WobBillMerchandiser" << "李四" << QStringList{"HX-1"};
        QTest::newRow("salesperson") << "WobBillOperation" << "王五" << QStringList{"HX-2"};
        QTest::newRow("closed by") << "WobCloseMen" << "Admin" << QStringList{"HX-2"};
        QTest::newRow("document kind") << "WobBillType" << "出库单" << QStringList{"HX-1"};
        // % is matched as the character itself, not as a wildcard, so nothing is found.
        QTest::newRow("percent taken literally") << "WobBillType" << "%" << QStringList{};
    }
    // The people, closer and kind boxes narrow the search too.
    void writeOffSearchBoxes()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        insertWriteOff(QStringLiteral("HX-1"), QStringLiteral("SH-1"), QStringLiteral("2026-12-02"));
        insertWriteOff(QStringLiteral("HX-2"), QStringLiteral("SH-2"), QStringLiteral("2026-12-03"));
        Query(QStringLiteral("update TWriteOffsBill set WobBillMerchandiser = ?, WobBillType = ? where WobACode = 'HX-1'"),
             {QStringLiteral("李四"), QStringLiteral("出库单")});
        Query(QStringLiteral("update TWriteOffsBill set WobBillOperation = ?, WobCloseMen = ?, WobBillType = ? where WobACode = 'HX-2'"),
             {QStringLiteral("王五"), QStringLiteral("Admin"), QStringLiteral("送货单")});
        loginWith({});
        TfrmSearchWriteOffsBill w;
        w.show();
        noDates(&w);
        // The filter box is an editable combo; the text is typed into it, not picked from its
        // list.
        auto *box = qobject_cast<QComboBox *>(w.filterBox(field));
        QVERIFY(box);
        box->setEditText(text);
        click(&w, "btnSearch");
        QCOMPARE(column(w.results(), "WobACode"), found);
    }

    // Each row names the window, the field and the dictionary type that feeds that field's
    // drop-down.
    void pickListsTakeTheMouse_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("list");
        QTest::newRow("letter type") << "letter" << "CLType" << "联络类别";
        QTest::newRow("letter result") << "letter" << "CLResult" << "处理结果";
        QTest::newRow("cheque kind") << "cheque" << "PjType" << "票据类别";
        QTest::newRow("cheque subject") << "cheque" << "PjWFSubjects" << "会计科目";
    }
    // Drop-downs of the registers picked with the mouse while editing: the
    // pick lands in the record and is saved with it.
    void pickListsTakeTheMouse()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, list);
        // Two names are added to the dictionary type that fills the field's list.
        for (const char *name : {"甲类", "乙类"})
            InsertRow(QStringLiteral("DicOther"), {{"OtherType", list}, {"OtherName", QString::fromUtf8(name)}});
        // The static_cast gives both branches of the conditional one type. The unique_ptr deletes
        // the window at the end of the slot.
        std::unique_ptr<ui::RecordWindow> w(window == QLatin1String("letter") ? static_cast<ui::RecordWindow *>(new TfrmContactLetter)
                                                                             : new TfrmCheck);
        w->resize(1366, 640);
        QVERIFY(qxtest::activate(w.get()));
        click(w.get(), "btnNew");
        auto *box = qobject_cast<QComboBox *>(w->editor(field));
        QVERIFY(box);
        // The second pick replaces the first, which shows that a later mouse pick also reaches the
        // record.
        QVERIFY(qxtest::pickWithMouse(box, QStringLiteral("甲类")));
        QVERIFY(qxtest::pickWithMouse(box, QStringLiteral("乙类")));
        QCOMPARE(w->data()->field(field).toString(), QStringLiteral("乙类"));
        // Cancelling leaves edit state before the window is destroyed.
        click(w.get(), "btnCancel");
    }

    // Letters: type, subject and reason required; numbered again on saving.
    void letters_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::newRow("type") << "CLType";
        QTest::newRow("subject") << "CLTheme";
        QTest::newRow("reason") << "CLSubject";
        QTest::newRow("all there") << QString();
    }
    void letters()
    {
        QFETCH(QString, empty);
        mdtest::Messages m;
        Window<TfrmContactLetter> win;
        click(&win.w, "btnNew");
        // The number shown before saving contains LL.
        const QString shown = textOf(win.data(), "CLCode");
        QVERIFY(shown.contains(QStringLiteral("LL")));
        win.data()->setField(QStringLiteral("CLType"), QStringLiteral("质量反馈"));
        win.data()->setField(QStringLiteral("CLTheme"), QStringLiteral("外壳漆面划伤"));
        win.data()->setField(QStringLiteral("CLSubject"), QStringLiteral("客户反映第二批配电箱外壳有划伤"));
        if (!empty.isEmpty())
            win.data()->setField(empty, QString());
        // Another letter already holds the shown number, so saving must draw a new one.
        InsertRow(QStringLiteral("TContactLetter"), {{"CLCode", shown}, {"CLMaker", "张三"}, {"CLDate", QDate(2026, 12, 13)}});
        click(&win.w, "btnSave");
        if (!empty.isEmpty()) {
            QCOMPARE(m.last(), QStringLiteral("联络类型、主题、事由为必填项目！"));
            QVERIFY(win.w.isEditing());
            return;
        }
        QVERIFY(!win.w.isEditing());
        QVERIFY(textOf(win.data(), "CLCode") != shown);
        // The pre-inserted letter plus the newly saved one.
        QCOMPARE(count(QStringLiteral("select count(*) from TContactLetter")), 2);
        click(&win.w, "btnAudit");
        QCOMPARE(win.text("btnAudit"), QStringLiteral("反审 &A"));
        click(&win.w, "btnEdit");
        // An audited letter refuses editing.
        QCOMPARE(m.last(), kAudited);
    }

    void letterSearch_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("found");
        // With no codes, only LL-1 shows. The department-row code adds LL-2, and the all-row code
        // shows every maker's letters.
        QTest::newRow("own") << QStringList{} << "" << QStringList{"LL-1"};
        QTest::newRow("department") << QStringList{"O02Y02A5B09B4"} << "" << QStringList{"LL-1", "LL-2"};
        QTest::newRow("all") << QStringList{"O02Y02A5B09B5"} << "" << QStringList{"LL-1", "LL-2", "LL-3"};
        // The theme text matches part of a theme, so 划伤 finds LL-3's 外壳划伤.
        QTest::newRow("theme") << QStringList{"O02Y02A5B09B5"} << "划伤" << QStringList{"LL-3"};
        // _ is matched as the character itself, not as a single-character wildcard, so nothing is
        // found.
        QTest::newRow("theme literal") << QStringList{"O02Y02A5B09B5"} << "_" << QStringList{};
    }
    void letterSearch()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, theme);
        QFETCH(QStringList, found);
        // The three letters share a date and differ only by number, maker and theme, so date
        // limits play no part.
        for (auto [code, maker, t] : {std::tuple{"LL-1", "路人", "交期"}, {"LL-2", "张三", "付款"}, {"LL-3", "王五", "外壳划伤"}})
            InsertRow(QStringLiteral("TContactLetter"), {{"CLCode", QString::fromUtf8(code)}, {"CLMaker", QString::fromUtf8(maker)},
                                                         {"CLDate", QDate(2026, 12, 1)}, {"CLTheme", QString::fromUtf8(t)}});
        loginWith(codes);
        TfrmSearchContactLetter w;
        w.show();
        // Dates are cleared before searching so that only scope and theme decide the rows.
        noDates(&w);
        box(&w, QStringLiteral("CLTheme"))->setText(theme);
        click(&w, "btnSearch");
        QCOMPARE(column(w.results(), "CLCode"), found);
    }
};

QXTEST_REGISTER(RegisterTests, true);

#include "RegisterTests.moc"
