// The quote window: header and item lines saved together, line order,
// deletes, audit, visibility and column rules, client look-up.
#include "QuoteFixture.h"

#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Session.h"
#include "masterdata/ChooseFrm.h"
#include "quotations/ChooseClientForForm.h"
#include "quotations/QuoteFrm.h"
#include "shell/ModuleRegistry.h"
#include "widgets/DialogHooks.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "core/ReportSource.h"
#include "reports/ui/PrintMenuUi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QPushButton>
#include <QToolBar>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;
using mdtest::count;
using mdtest::enabled;

// Drives the quote window through the button names it exposes and its header, item-line and sheet
// data sets, then checks both what the window shows and what reached the database tables behind
// it.
class QuoteTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

    using Window = qtest::QuoteWindow;

    // Writes the client name and category straight into the header data set. The defaults name a
    // client the fixture knows, so a save passes its checks; an empty QString passed in leaves
    // that field empty for the refusal cases.
    static void fillHeader(TfrmQuote &w, const QString &client = QStringLiteral("华东机电设备有限公司"), const QString &type = QStringLiteral("常规"))
    {
        w.data()->setField(QStringLiteral("ClientName"), client);
        w.data()->setField(QStringLiteral("QuoType"), type);
    }
    // Adds one item line through the window's own button rather than the data set, so the window's
    // defaults for a new line apply; post ends the row's edit before the next line is added or the
    // quote is saved.
    static void addItem(TfrmQuote &w, const QString &goods, double price, double number)
    {
        click(&w, "btnNewQuoItem");
        w.lines()->setField(QStringLiteral("BillGoodsCode"), goods);
        w.lines()->setField(QStringLiteral("QuosPrice"), price);
        w.lines()->setField(QStringLiteral("QuosNumber"), number);
        w.lines()->post();
    }

private slots:
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    // 保存 refuses a quote without client or category, or with a client
    // nobody knows; otherwise header and lines go in one transaction and
    // the line formula prices the stored lines.
    void saveChecksAndPrices_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("said");
        QTest::newRow("no client") << QString() << "常规" << "对方单位、报价类别为必填项目！";
        QTest::newRow("no category") << "华东机电设备有限公司" << QString() << "对方单位、报价类别为必填项目！";
        QTest::newRow("unknown client") << "不存在的公司" << "常规" << "往来资料中不存在您输入的对方单位名称！";
        QTest::newRow("saved") << "华东机电设备有限公司" << "常规" << QString();
    }
    void saveChecksAndPrices()
    {
        QFETCH(QString, client);
        QFETCH(QString, type);
        QFETCH(QString, said);
        mdtest::Messages m;
        Window win;
        click(&win.w, "btnNew");
        // A new quote starts as an 报价单 with discount 1.0 and the maker filled with Admin, before
        // any field is typed.
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoFlag")).toString(), QStringLiteral("报价单"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoDiscount")).toDouble(), 1.0);
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoMaker")).toString(), QStringLiteral("Admin"));
        fillHeader(win.w, client, type);
        addItem(win.w, QStringLiteral("G01"), 120, 2);
        addItem(win.w, QStringLiteral("G02"), 12.5, 4);
        click(&win.w, "btnSave");
        // On a refused save nothing may reach TQuo, the window must stay in edit mode, and both
        // unsaved lines must still be in the grid, so the user loses no input.
        if (!said.isEmpty()) {
            QCOMPARE(m.last(), said);
            QVERIFY(win.w.isEditing());
            QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 0);
            QCOMPARE(win.w.lines()->rowCount(), 2);
            return;
        }
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        const QString number = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        // The client was entered by name only; finding code C001 on the stored header shows the
        // save resolved the name to the partner's code.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo where QuoACode = ? and BillClientCode = 'C001'"), {number}), 1);
        // QuosShowID 2 is the second line added, G02: price 12.5 × number 4 gives 50; with the
        // first line's 120 × 2 = 240 the stored total is 290.
        QCOMPARE(qtest::num(QStringLiteral("select QuosMoney from TQuos where QuosACode = ? and QuosShowID = 2"), {number}), 50.0);
        QCOMPARE(qtest::num(QStringLiteral("select sum(QuosMoney) from TQuos where QuosACode = ?"), {number}), 290.0);
        // The window shows what the formula stored.
        win.w.lines()->first();
        // 240 is the first line's 120 × 2, read back from the window's own line data set, so the
        // values the formula computed were loaded back after the save.
        QCOMPARE(win.w.lines()->field(QStringLiteral("QuosMoney")).toDouble(), 240.0);
        // After a save with item lines the component button is enabled.
        QVERIFY(enabled(&win.w, "btnNewQuoItems"));
    }

    // A failing line or formula writes nothing and keeps the edits; a
    // number taken meanwhile gives the quote the next one, lines included.
    void failedSaveAndRenumbering_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("formula"); // kept in layout 16 before the window opens
        QTest::newRow("line refused") << "line" << "";
        QTest::newRow("formula invalid") << "formula" << "QuosMoney = NoSuchColumn * 2";
        QTest::newRow("formula walking out of a text")
            << "formula" << "QuosMemo = E'\\'', QuosMemo = 1; update DicAuthoritys set AuthorityCode = 'x'; commit; --";
        QTest::newRow("formula reading another table") << "formula" << "QuosMemo = o.OperatorName || o.OperatorPassWord from DicOperator o";
        QTest::newRow("number taken") << "taken" << "";
    }
    void failedSaveAndRenumbering()
    {
        QFETCH(QString, fault);
        QFETCH(QString, formula);
        mdtest::Messages m;
        // The formula is written before the Window is built so that this save uses it; cases with
        // an empty formula keep the fixture's own.
        if (!formula.isEmpty())
            Query(QStringLiteral("update DicGrid set Formula = ? where GridID = 16"), {formula});
        // Counted before anything runs so the check after the save can show the text in the
        // formula changed no other table.
        const int rights = count(QStringLiteral("select count(*) from DicAuthoritys"));
        Window win;
        click(&win.w, "btnNew");
        const QString shown = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        fillHeader(win.w);
        addItem(win.w, QStringLiteral("G01"), 120, 1);
        addItem(win.w, QStringLiteral("G03"), 6, 10);
        // Makes the database refuse only the G03 insert, which comes after the header and the G01
        // line; the later checks show those were not kept either, so the save is all or nothing.
        if (fault == QLatin1String("line"))
            mdtest::refuse(QStringLiteral("TQuos"), QStringLiteral("insert"), QStringLiteral("BillGoodsCode"), QStringLiteral("G03"));
        // Another maker stores a quote under the very number the window shows, with one line, so
        // the window's number is taken by the time 保存 runs.
        if (fault == QLatin1String("taken"))
            qtest::insertQuote(shown, {{QStringLiteral("G04"), 1, 1}}, QStringLiteral("别人"));
        click(&win.w, "btnSave");
        if (fault != QLatin1String("taken")) {
            QVERIFY(win.w.isEditing());
            // Both tables empty shows the header and the first line were rolled back with the
            // refused line.
            QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 0);
            QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), 0);
            QCOMPARE(win.w.lines()->rowCount(), 2);
            QCOMPARE(win.w.data()->field(QStringLiteral("ClientName")).toString(), QStringLiteral("华东机电设备有限公司"));
            // The stored formula stops only this save, with the place and position of its fault.
            if (!formula.isEmpty())
                QVERIFY2(m.last().contains(QStringLiteral("表格16的计算公式有误：第 ")), qPrintable(m.last()));
            // The formula case that ends a text and appends statements must not have run them: the
            // row count of DicAuthoritys is unchanged.
            QCOMPARE(count(QStringLiteral("select count(*) from DicAuthoritys")), rights);
            return;
        }
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        const QString saved = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        // On a taken number the save goes through under a new number; the two lines follow the
        // header to that number, while the other maker's single line stays under the old one.
        QVERIFY(saved != shown);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ?"), {saved}), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ?"), {shown}), 1);
    }

    // Empty numbers are stored as 0; an emptied optional date of a stored
    // quote keeps its date, of a new one stays empty; amounts as shown.
    void storedValues()
    {
        mdtest::Messages m;
        Window win;
        click(&win.w, "btnNew");
        fillHeader(win.w);
        win.w.data()->setField(QStringLiteral("QuoVDate"), QDate(2027, 1, 31));
        // A date set and then cleared on a new quote must be stored as null, which the first
        // column of the read-back checks.
        win.w.data()->setField(QStringLiteral("QuoVDate"), QVariant());
        win.w.data()->setField(QStringLiteral("QuoMoney"), 1234.5678);
        win.w.data()->setField(QStringLiteral("QuoBalance"), 99.5);
        win.w.data()->setField(QStringLiteral("QuoDiscount"), 0.98765);
        addItem(win.w, QStringLiteral("G01"), 120, 1);
        click(&win.w, "btnSave");
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        const QString number = win.w.data()->field(QStringLiteral("QuoACode")).toString();
        QSqlQuery q = Query(QStringLiteral("select QuoVDate, QuoMoney, QuoBalance, QuoDiscount, QuoTaxRate from TQuo where QuoACode = ?"), {number});
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());
        // Amounts are rounded when stored: 1234.5678 becomes 1234.57, 99.5 becomes 100, and the
        // discount 0.98765 becomes 0.988, so each field keeps its own number of places.
        QCOMPARE(q.value(1).toDouble(), 1234.57);
        QCOMPARE(q.value(2).toDouble(), 100.0);
        QCOMPARE(q.value(3).toDouble(), 0.988);
        // QuoTaxRate was never entered, yet it is stored as 0 and not null; the line's QuosTax is
        // likewise not null.
        QVERIFY(!q.value(4).isNull());
        QCOMPARE(q.value(4).toDouble(), 0.0);
        QVERIFY(!QueryValue(QStringLiteral("select QuosTax from TQuos where QuosACode = ?"), {number}).isNull());

        // The date is written in the table behind the window; 刷新 reloads it so the edit starts
        // from the stored value.
        Query(QStringLiteral("update TQuo set QuoVDate = ? where QuoACode = ?"), {QDate(2027, 1, 31), number});
        click(&win.w, "btnRefresh");
        click(&win.w, "btnEdit");
        // Opening 编辑 stamps the update maker with Admin before anything is changed.
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoUpDateMen")).toString(), QStringLiteral("Admin"));
        win.w.data()->setField(QStringLiteral("QuoVDate"), QVariant());
        click(&win.w, "btnSave");
        // Clearing the date of a stored quote and saving keeps the stored date rather than nulling
        // it, unlike a new quote.
        QCOMPARE(toDate(QueryValue(QStringLiteral("select QuoVDate from TQuo where QuoACode = ?"), {number})), QDate(2027, 1, 31));
        QCOMPARE(toDate(QueryValue(QStringLiteral("select QuoUpDateDate from TQuo where QuoACode = ?"), {number})), QDate(2026, 12, 13));
    }

    // Deleting a quote takes its lines and sheets in one transaction, or
    // nothing; deleting a saved item line at once takes its components and
    // sheet, and stays deleted when the edit is cancelled.
    void deletes()
    {
        mdtest::Messages m;
        // insertQuote returns ItemIDs of the item lines, which the sheet rows and later checks key
        // on; each item here has one component.
        const QList<qint64> a = qtest::insertQuote(QStringLiteral("BJ-A"), {{QStringLiteral("G01"), 120, 1, {{QStringLiteral("G02"), 7.5, 12, 2}}},
                                                                             {QStringLiteral("G02"), 12, 3, {{QStringLiteral("G03"), 4, 6, 1}}}});
        qtest::insertQuote(QStringLiteral("BJ-B"), {{QStringLiteral("G04"), 0.5, 10}}, QStringLiteral("Admin"), QStringLiteral("2026-11-01"));
        // One TPlusCharge sheet per item line, all under BJ-A, so deleting the quote must also
        // take these.
        for (qint64 id : a)
            InsertRow(QStringLiteral("TPlusCharge"), {{"ItemID", id}, {"QuosACode", "BJ-A"}, {"QuosCost", 10.0}});
        Window win;
        // The window opens on BJ-A, so the buttons below act on that quote.
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-A"));

        // Line delete at once, kept after 取消.
        click(&win.w, "btnEdit");
        win.w.lines()->setCurrentRow(0);
        click(&win.w, "btnDelQuoItem");
        // 取消 after the line delete: the row and its sheet are already gone from the database, so
        // cancel has nothing to restore and the grid keeps one line.
        click(&win.w, "btnCancel");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-A'")), 2);
        // No TQuos row and no sheet keep the deleted item's ItemID, so the delete went to the
        // database and not only to the grid.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID = ?"), {a.at(0)}), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge where ItemID = ?"), {a.at(0)}), 0);
        QCOMPARE(win.w.lines()->rowCount(), 1);

        // A refused sheet delete keeps the whole quote.
        mdtest::refuse(QStringLiteral("TPlusCharge"), QStringLiteral("delete"), QStringLiteral("QuosACode"), QStringLiteral("BJ-A"));
        // Answers yes to the confirmation box, so the delete proceeds to the database, where the
        // sheet delete is refused.
        m.answer = true;
        click(&win.w, "btnDel");
        // The confirmation is the second-to-last message because the refused delete adds one more
        // after it.
        QCOMPARE(m.texts.value(m.texts.size() - 2), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
        // The refused sheet delete leaves the header and both remaining TQuos rows in place: the
        // quote delete runs in one transaction.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo where QuoACode = 'BJ-A'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-A'")), 2);
        mdtest::allow(QStringLiteral("TPlusCharge"), QStringLiteral("delete"));
        // After the failed delete the window is still on BJ-A, so the second 删除 acts on the same
        // quote.
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-A"));
        click(&win.w, "btnDel");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo where QuoACode = 'BJ-A'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-A'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 0);
        // BJ-B is untouched: the delete is limited to the current quote's number.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-B'")), 1);
    }

    // Saving renumbers the item positions 1…n; 上移/下移 exchange two
    // positions, keep the others' gaps and refuse to pass the ends.
    void lineOrder()
    {
        mdtest::Messages m;
        qtest::insertQuote(QStringLiteral("BJ-O"), {{QStringLiteral("G01"), 1, 1}, {QStringLiteral("G02"), 1, 1}, {QStringLiteral("G03"), 1, 1},
                                                    {QStringLiteral("G04"), 1, 1}});
        // Multiplies the positions by ten, so the four lines sit at 10, 20, 30, 40, leaving gaps
        // to see which positions a move rewrites.
        Query(QStringLiteral("update TQuos set QuosShowID = QuosShowID * 10 where QuosACode = 'BJ-O'"));
        Window win;
        // Reads the order from the table, sorted by position and then item ID, as "code:position"
        // pairs, so each check sees the stored state and not the grid.
        auto order = [] {
            QStringList o;
            QSqlQuery q = Query(QStringLiteral("select BillGoodsCode, QuosShowID from TQuos where QuosACode = 'BJ-O' order by QuosShowID, QuosItemID"));
            while (q.next())
                o << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
            return o.join(QLatin1Char(' '));
        };
        // The first line cannot go up and the last cannot go down; each attempt gives its message
        // and leaves every position as it was.
        win.w.lines()->first();
        click(&win.w, "btnUpQuoItem");
        QCOMPARE(m.last(), QStringLiteral("当前选择的行已经显示在首行！"));
        win.w.lines()->last();
        click(&win.w, "btnDownQuoItem");
        QCOMPARE(m.last(), QStringLiteral("当前选择的行已经显示在最后行！"));
        QCOMPARE(order(), QStringLiteral("G01:10 G02:20 G03:30 G04:40"));
        // Row 2 is G03 at 30. 上移 swaps it with the row above, writing their row numbers 2 and 3
        // instead of 20 and 30, while G01 keeps 10 and G04 keeps 40, which sorts G03 ahead of G01.
        win.w.lines()->setCurrentRow(2);
        click(&win.w, "btnUpQuoItem");
        QCOMPARE(order(), QStringLiteral("G03:2 G02:3 G01:10 G04:40"));
        // The current line follows the moved item, so further 上移/下移 clicks keep acting on G03.
        QCOMPARE(win.w.lines()->field(QStringLiteral("BillGoodsCode")).toString(), QStringLiteral("G03"));
        click(&win.w, "btnEdit");
        // Saving without changes renumbers in the order shown: G03, G02, G01, G04 become 1 to 4
        // and the gaps close.
        click(&win.w, "btnSave");
        QCOMPARE(order(), QStringLiteral("G03:1 G02:2 G01:3 G04:4"));
    }

    // 审核 sets the auditor and, on its own, the date; 反审 clears them;
    // an audited quote refuses 编辑; a quote gone from the table cannot be audited.
    void audit()
    {
        mdtest::Messages m;
        qtest::insertQuote(QStringLiteral("BJ-U"), {{QStringLiteral("G01"), 1, 1}});
        // AuditDate is preset so the check after 审核 shows what the audit leaves in that column.
        Query(QStringLiteral("update TQuo set AuditDate = ? where QuoACode = 'BJ-U'"), {QDate(2026, 1, 2)});
        Window win;
        click(&win.w, "btnAudit");
        QSqlQuery q = Query(QStringLiteral("select Auditer, AuditDate from TQuo where QuoACode = 'BJ-U'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Admin"));
        QVERIFY(q.value(1).isNull());
        // The same button toggles; its caption shows which action the next click takes.
        QCOMPARE(win.w.button(QStringLiteral("btnAudit"))->text(), QStringLiteral("反审 &A"));
        click(&win.w, "btnEdit");
        // An audited quote refuses 编辑 with a message and stays out of edit mode.
        QCOMPARE(m.last(), QStringLiteral("单据已经被审核，不能进行编辑！"));
        QVERIFY(!win.w.isEditing());
        click(&win.w, "btnAudit");
        QCOMPARE(win.w.button(QStringLiteral("btnAudit"))->text(), QStringLiteral("审核 &A"));
        QVERIFY(QueryValue(QStringLiteral("select Auditer from TQuo where QuoACode = 'BJ-U'")).toString().isEmpty());
        QCOMPARE(toDate(QueryValue(QStringLiteral("select AuditDate from TQuo where QuoACode = 'BJ-U'"))), QDate(2026, 12, 13));
        // The row is removed behind the window, which still shows it; the next audit attempt must
        // find the quote gone and refuse.
        Query(QStringLiteral("delete from TQuo where QuoACode = 'BJ-U'"));
        click(&win.w, "btnAudit");
        QCOMPARE(m.last(), QStringLiteral("单据未保存，不能审核或反审核。"));
    }

    // Without Y02Y01A4B05 an operator sees only his own quotes; a quote
    // without item lines leaves the component tool bar disabled.
    void visibility_data()
    {
        QTest::addColumn<bool>("seeAll");
        QTest::addColumn<int>("shown");
        // BJ-1 belongs to Admin and BJ-2 to 张三, so the right decides between two quotes and one.
        QTest::newRow("everyone's") << true << 2;
        QTest::newRow("own only") << false << 1;
    }
    void visibility()
    {
        QFETCH(bool, seeAll);
        QFETCH(int, shown);
        // BJ-1 has no item lines and BJ-2 has one, so moving between them tests the component tool
        // bar's enabled state.
        qtest::insertQuote(QStringLiteral("BJ-1"), {}, QStringLiteral("Admin"));
        qtest::insertQuote(QStringLiteral("BJ-2"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("张三"), QStringLiteral("2026-12-05"));
        qtest::setRight(QStringLiteral("Y02Y01A4B05"), seeAll);
        Window win;
        QCOMPARE(win.w.data()->rowCount(), shown);
        auto *bar = win.w.findChild<QToolBar *>(QStringLiteral("rztlbrQuoItems"));
        QVERIFY(bar);
        win.w.data()->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-1")}});
        // BJ-1 has no item lines, so the component tool bar stays disabled.
        QVERIFY(!bar->isEnabled());
        // BJ-2 can be reached only when everyone's quotes are shown.
        if (seeAll) {
            win.w.data()->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-2")}});
            QVERIFY(bar->isEnabled());
        }
    }

    // The restriction codes hide cost columns and lock price columns.
    void columnRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("hidden");
        // Rows marked hidden expect the column to disappear; the others expect the column to stay
        // visible but become read-only.
        QTest::newRow("A6A item cost price") << "Y01Y01A6A" << "dbgrdhTQuoItem" << "QuosInPrice" << true;
        QTest::newRow("A6B component cost price") << "Y01Y01A6B" << "dbgrdhTQuoItems" << "QuosInPrice" << true;
        QTest::newRow("A6C item cost") << "Y01Y01A6C" << "dbgrdhTQuoItem" << "QuosCost" << true;
        QTest::newRow("A6D component cost") << "Y01Y01A6D" << "dbgrdhTQuoItems" << "QuosCost" << true;
        QTest::newRow("A6G item price") << "Y01Y01A6G" << "dbgrdhTQuoItem" << "QuosPrice" << false;
        QTest::newRow("A6H component price") << "Y01Y01A6H" << "dbgrdhTQuoItems" << "QuosPrice" << false;
    }
    void columnRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, grid);
        QFETCH(QString, field);
        QFETCH(bool, hidden);
        // Looks up the column by field name, ignoring case; a field not in the grid yields a
        // default GridColumn, whose flags then fail the checks.
        auto column = [&](TfrmQuote &w) {
            auto *g = w.findChild<ui::DataGrid *>(grid);
            for (const ui::GridColumn &c : g->columns())
                if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                    return c;
            return ui::GridColumn{};
        };
        {
            // Scoped so this window closes before the right is set; it shows that without the
            // right the column is visible and, for the price rows, editable.
            Window before;
            QVERIFY(column(before.w).visible);
            QVERIFY(hidden || !column(before.w).readOnly);
        }
        qtest::setRight(code, true);
        Window win;
        // The window opened after the right was set applies it when it opens.
        if (hidden)
            QVERIFY(!column(win.w).visible);
        else
            QVERIFY(column(win.w).readOnly);
    }

    // Typing part of a name offers the partners it matches and stays as
    // typed; the one picked fills the client (but not the quote's own
    // contact fields); a salesman restricted to his own clients is not
    // offered another's.
    void clientLookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ownClientsOnly");
        QTest::addColumn<QStringList>("offered");
        // The code is the partner code the header must take after the first offered name is
        // picked.
        QTest::addColumn<QString>("code"); // of the first offered, picked
        // 精工 matches a supplier, so the lookup offers partners of any kind, not only clients.
        QTest::newRow("one match") << "华东" << false << QStringList{"华东机电设备有限公司"} << "C001";
        QTest::newRow("supplier") << "精工" << false << QStringList{"宁波精工五金制造厂"} << "S001";
        QTest::newRow("two matches") << "华" << false << QStringList{"华东机电设备有限公司", "华南电气工程公司"} << "C001";
        // With own clients only, 华南 matches only another salesman's client, so nothing is offered
        // and the popup stays closed.
        QTest::newRow("another's client hidden") << "华南" << true << QStringList{} << "";
        QTest::newRow("own client found") << "华东" << true << QStringList{"华东机电设备有限公司"} << "C001";
    }
    void clientLookup()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ownClientsOnly);
        QFETCH(QStringList, offered);
        QFETCH(QString, code);
        // S03B02B08 limits the lookup to the operator's own clients.
        qtest::setRight(QStringLiteral("S03B02B08"), ownClientsOnly);
        Window win;
        click(&win.w, "btnNew");
        // The ClientName editor must be a LookupCombo with a completer; the whole test types into
        // and picks from that completer.
        auto *box = qobject_cast<ui::LookupCombo *>(win.w.editor(QStringLiteral("ClientName")));
        QVERIFY(box && box->completer());
        box->setFocus();
        // Clears the text a new quote may already put in, so only the typed part is matched.
        box->lineEdit()->clear();
        QInputMethodEvent typing; // as an input method types Chinese
        typing.setCommitString(typed);
        // A commit-only input method event inserts the whole string at once, as a Chinese input
        // method does, instead of key presses.
        QApplication::sendEvent(box->lineEdit(), &typing);
        QCOMPARE(box->currentText(), typed);
        // While typing, the name goes into the field as typed and no partner code is set, so
        // nothing is chosen by a partial match.
        QCOMPARE(win.w.data()->field(QStringLiteral("ClientName")).toString(), typed);
        QVERIFY(win.w.data()->field(QStringLiteral("BillClientCode")).toString().isEmpty());
        QAbstractItemView *popup = box->completer()->popup();
        // The completer's popup appears asynchronously, so QTRY_COMPARE polls until it shows, or
        // for the case with no match checks it stays hidden.
        QTRY_COMPARE(popup->isVisible(), !offered.isEmpty());
        QStringList got;
        for (int r = 0; popup->isVisible() && r < popup->model()->rowCount(); ++r)
            got << popup->model()->index(r, 0).data().toString();
        // Sorted because the popup's row order is not under test; only the set of names offered
        // is.
        got.sort();
        QCOMPARE(got, offered);
        if (offered.isEmpty())
            return;
        // Finds the popup row for the first expected name, since the popup may list the names in a
        // different order.
        QModelIndex first;
        for (int r = 0; r < popup->model()->rowCount(); ++r)
            if (popup->model()->index(r, 0).data().toString() == offered.first())
                first = popup->model()->index(r, 0);
        // Clicks the centre of that row in the viewport, as a user picks with the mouse; the popup
        // must then close.
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(first).center());
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(box->currentText(), offered.first());
        QCOMPARE(win.w.data()->field(QStringLiteral("BillClientCode")).toString(), code);
        // Only C001 has a telephone number in the fixture, which the pick copies into the client
        // columns.
        if (code == QLatin1String("C001"))
            QCOMPARE(win.w.data()->field(QStringLiteral("ClientTel")).toString(), QStringLiteral("021-5555 0101"));
        // The quote's own contact fields are left as they are.
        QVERIFY(win.w.data()->field(QStringLiteral("QuoClientContact")).isNull());
    }

    // Messages of the window's own: the contact picker needs a client; an
    // empty line formula is said when the window opens.
    void openingAndContactMessages()
    {
        mdtest::Messages m;
        // Empties the header and line formulas, grids 15 and 16, before the window opens, which is
        // when it reports them.
        Query(QStringLiteral("update DicGrid set Formula = '' where GridID in (15, 16)"));
        {
            Window win;
            QVERIFY(m.texts.contains(QStringLiteral("注意：报价单表头计算公式为空！可能导致保存报价失败。")));
            QVERIFY(m.texts.contains(QStringLiteral("注意：报价单表体计算公式为空！可能导致保存报价失败。")));
            click(&win.w, "btnNew");
            // Called directly on a new quote with no client, so the picker must refuse before
            // opening.
            win.w.cmdChooseContact();
            QCOMPARE(m.last(), QStringLiteral("请选择往来客商后再试！"));
        }
    }

    // The contact picker fills the quote's four contact fields from the
    // chosen contact of the client.
    void contactPicker()
    {
        InsertRow(QStringLiteral("TContact"), {{"ContClientCode", "C001"}, {"ContShowAsName", "王建国"}, {"ContMobileTel", "13812345678"},
                                               {"ContCorpTel", "021-5555 0102"}, {"ContCorpFax", "021-5555 0103"}});
        // Replaces how dialogs are run so the contact picker selects its current row and returns
        // without waiting for a user.
        ui::SetDialogRunner([](QDialog *d) {
            if (auto *picker = qobject_cast<TfrmChooseClientForForm *>(d))
                picker->select();
            return 0;
        });
        Window win;
        click(&win.w, "btnNew");
        fillHeader(win.w);
        // The picker looks up contacts by the client's code, which fillHeader alone does not set.
        win.w.data()->setField(QStringLiteral("BillClientCode"), QStringLiteral("C001"));
        win.w.cmdChooseContact();
        // Restores the default dialog runner before any check can fail and leave the replacement
        // in place.
        ui::SetDialogRunner(nullptr);
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientContact")).toString(), QStringLiteral("王建国"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientContactMP")).toString(), QStringLiteral("13812345678"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientTel")).toString(), QStringLiteral("021-5555 0102"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientFax")).toString(), QStringLiteral("021-5555 0103"));
    }

    // The party's drop-down picker, while editing, fills the party, its
    // client columns and the quote's contact fields.
    void partyPicker()
    {
        Window win;
        auto *pick = win.w.findChild<QAction *>(QStringLiteral("btnPickClientName"));
        // The pick action is hidden while browsing and shown only once the window is editing.
        QVERIFY(pick && !pick->isVisible());
        click(&win.w, "btnNew");
        QVERIFY(pick->isVisible());
        pick->trigger();
        // The trigger opened the picker panel; fetchAll loads all its rows so locate can find the
        // client by name.
        masterdata::PickerPanel *p = masterdata::OpenPicker();
        QVERIFY(p);
        p->data()->fetchAll();
        QVERIFY(p->data()->locate({{QStringLiteral("ClientName"), QStringLiteral("华东机电设备有限公司")}}));
        // Accepting the row writes the code, name and the client's contact fields into the quote
        // header.
        QVERIFY(p->acceptCurrent());
        QCOMPARE(win.w.data()->field(QStringLiteral("BillClientCode")).toString(), QStringLiteral("C001"));
        QCOMPARE(win.w.data()->field(QStringLiteral("ClientName")).toString(), QStringLiteral("华东机电设备有限公司"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientContact")).toString(), QStringLiteral("王经理"));
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoClientTel")).toString(), QStringLiteral("021-5555 0101"));
    }

    // The main window opens the quote as its tab "TsQuote".
    void openedAsModule()
    {
        // The main window finds the quote module through this registry under the name TsQuote.
        const shell::ModuleInfo *m = shell::FindModule(QStringLiteral("TsQuote"));
        QVERIFY(m && m->factory);
        QWidget page;
        // The factory builds the window as a child of the page that stands in for the main
        // window's tab.
        QWidget *w = m->factory(&page);
        QVERIFY(qobject_cast<TfrmQuote *>(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("报价管理"));
    }

    // Print menus 5 and 6 offer the delivered templates, which read the
    // window's quote, its items and the current item's components.
    void printMenus()
    {
        qtest::insertQuote(QStringLiteral("BJ-PR"), {{QStringLiteral("G01"), 120, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}});
        QStringList reported;
        // Collects the report engine's messages so a missing preview fails with the reason the
        // engine gave.
        SetReportMessageHandler([&](const QString &, const QString &text) { reported << text; });
        Window win;
        auto *menu = win.w.findChild<QMenu *>(QStringLiteral("pmTQuo"));
        auto *parts = win.w.findChild<QMenu *>(QStringLiteral("pmTQuosItems"));
        QVERIFY(menu && parts);
        // The quote menu offers at least three templates and the component menu at least one.
        QVERIFY(menu->actions().size() >= 3);
        QVERIFY(!parts->actions().isEmpty());
        QVERIFY(mdtest::enabled(&win.w, "btnPrintQuosItems"));
        // Ties the report data sources to this window, so the templates read its quote, item lines
        // and current item's components.
        ReportSources::global().setRunOwner(&win.w);
        // Runs two entries of menu 5 and one of menu 6; each must produce a preview with at least
        // one page, which is closed before the next run.
        for (const auto &[menuId, entry] : {std::pair{5, 1}, std::pair{5, 3}, std::pair{6, 1}}) {
            TfrmReportPreview *preview = RunReport(menuId, entry, &win.w, false);
            QVERIFY2(preview, qPrintable(reported.join(QLatin1Char('\n'))));
            QVERIFY(preview->pageCount() >= 1);
            preview->close();
        }
        // Both hooks are cleared so later tests and windows do not report into this test's list or
        // this window.
        ReportSources::global().setRunOwner(nullptr);
        SetReportMessageHandler(nullptr);
        // Without Y02Y02A1B11 a newly opened window disables the component print button.
        qtest::setRight(QStringLiteral("Y02Y02A1B11"), false);
        Window restricted;
        QVERIFY(!mdtest::enabled(&restricted.w, "btnPrintQuosItems"));
    }

    // A realistic quote on a 1366×768 screen, for review: set QUOVIX_RENDER_DIR.
    void render()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Skips unless the output directory is set and the database is not Postgres.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        const QStringList names{"防爆配电箱（户外防雨型）", "断路器 63A 3P", "铜排 30×4 镀锡", "接线端子 UK2.5B"};
        QList<qtest::Item> items;
        // 24 item lines cycling through goods G01 to G04, with prices rising by 37.5 from 1200 to
        // 2062.5 and numbers cycling through 1 to 5; each line has three components.
        for (int i = 0; i < 24; ++i)
            items << qtest::Item{QStringLiteral("G0%1").arg(i % 4 + 1), 1200.0 + i * 37.5, double(i % 5 + 1),
                                 {{"G02", 7.5, 12, 2}, {"G03", 4.25, 6, 3}, {"G04", 0.2, 0.5, 24}}};
        qtest::insertQuote(QStringLiteral("BJ202612130001"), items);
        // Fills the header fields the window shows, so the screenshot looks like a filled-in
        // quote.
        Query(QStringLiteral("update TQuo set QuoTitle = '华东机电二期配电工程报价', QuoSCode = 'HD-2026-118', QuoClientContact = '王建国', "
                             "QuoClientContactMP = '138 1234 5678', QuoClientTel = '021-5555 0101', QuoMoney = 186500, QuoTaxRate = 13, "
                             "QuoOperation = '李明', Quoter = '赵婷', QuoEstate = '跟进中', QuoCoin = '人民币', QuoCoinSign = '¥', "
                             "QuoBriefNote = '含运费；安装调试另计。', QuoVDate = '2027-01-31'"));
        // Computes line names, amounts and costs in SQL, since these rows are inserted without a
        // save running the line formula.
        Query(QStringLiteral("update TQuos set QuosGoodsName = (select GoodsName from TGoods where GoodsCode = BillGoodsCode), "
                             "QuosMoney = QuosPrice * QuosNumber, QuosCost = QuosInPrice * QuosNumber"));
        Window win;
        // Selects the third line before the first picture, so its components are the ones shown.
        win.w.lines()->setCurrentRow(2);
        // Lets pending layout and paint events run so the grab captures the finished screen.
        QApplication::processEvents();
        QVERIFY(win.w.grab().save(dir + QStringLiteral("/quote.png")));
        win.w.linesTabs()->setCurrentIndex(1);
        QApplication::processEvents();
        QVERIFY(win.w.grab().save(dir + QStringLiteral("/quote-details.png")));
        // Calculates the current item, then adds a sheet with a title and amount and calculates it
        // before the third picture.
        click(&win.w, "btnCalcQuoItem");
        click(&win.w, "btnNewPlusCharge");
        win.w.sheet()->setField(QStringLiteral("KeTi"), QStringLiteral("标准机柜 800×600×2200"));
        win.w.sheet()->setField(QStringLiteral("PP4Money"), 500.0);
        click(&win.w, "btnCalcPlusCharge");
        // Switches to the second page of the sheet tabs when that tab widget exists.
        if (auto *tabs = win.w.findChild<QTabWidget *>(QStringLiteral("pcTQuoItemsCS")))
            tabs->setCurrentIndex(1);
        QApplication::processEvents();
        QVERIFY(win.w.grab().save(dir + QStringLiteral("/quote-sheet.png")));
        Q_UNUSED(names);
    }
};

QXTEST_REGISTER(QuoteTests, true);

#include "QuoteTests.moc"
