// Revisions of quotes and contracts: one per changing save, audit or line
// command and none for a save that changed nothing; a revision rebuilds
// the earlier state, compares cell by cell, prints and copies as that
// state; deleting the document takes them. 发送邮件 hands the printed PDF
// to the mail program.
#include "QuoteFixture.h"

#include "core/DataSet.h"
#include "core/Error.h"
#include "quotations/Mail.h"
#include "quotations/Revisions.h"
#include "quotations/RevisionsFrm.h"
#include "reports/ReportRender.h"
#include "widgets/DialogHooks.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;
using mdtest::count;
using qtest::num;

namespace {
const QString kCode = QStringLiteral("BJ-20261201-0001");

// A stored quote as the window leaves it after a save (amounts priced,
// empty numbers 0), without revisions.
QList<qint64> storeQuote()
{
    // Holds two item lines, G01 at 120 × 2 with one component G02 and G03 at 6 × 50; the returned
    // keys put G01 first and G03 second, as later checks of price 120 for items.at(0) and a copied
    // price sum of 126 show.
    const QList<qint64> keys = qtest::insertQuote(kCode, {{QStringLiteral("G01"), 120, 2, {{QStringLiteral("G02"), 7.5, 12, 4}}},
                                                          {QStringLiteral("G03"), 6, 50}});
    {
        // Edit then save in a window that is destroyed at the end of this block, so the stored
        // rows are rewritten the way the window writes them before any test compares against them.
        qtest::QuoteWindow win;
        click(&win.w, "btnEdit");
        click(&win.w, "btnSave");
    }
    // That save may itself keep a revision; clearing the table lets every test start with none and
    // expect revision number 1 first.
    Query(QStringLiteral("delete from TQuoRevision"));
    return keys;
}

// Writes the report to a PDF in a temporary directory and returns what pdftotext prints for it as
// UTF-8 on stdout ("-"), waiting at most 30 s; the directory and the PDF are removed when the
// function returns, after the text has been read.
QString pdfText(const PreparedReport &r)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    WritePdf(r, file);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class RevisionTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;
    using Window = qtest::QuoteWindow;

private slots:
    // QTest runs init before and cleanup after each test function and each data row, so every case
    // starts with m_s started anew.
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    void revisionPerChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("summary"); // a part of it; empty: no revision
        QTest::newRow("price") << "price" << "保存" << "改价 1 行";
        QTest::newRow("quantity") << "quantity" << "保存" << "改数量 1 行";
        QTest::newRow("line added") << "add" << "保存" << "增加 1 行";
        QTest::newRow("header only") << "header" << "保存" << "表头改动 1 项";
        // Falls to the last branch: Edit, a line put into edit mode, Save, with no field set, and
        // must keep no revision at all.
        QTest::newRow("nothing changed") << "nothing" << "保存" << "";
        QTest::newRow("audit") << "audit" << "审核" << "审核";
        QTest::newRow("component save") << "component" << "元件保存" << "元件变动 1 行";
        // Deletes written at once keep the state before them too.
        QTest::newRow("line deleted at once") << "deleteLine" << "删除明细" << "删除 1 行";
        // Deleting a component goes through its own button without entering edit mode on the
        // document first.
        QTest::newRow("component deleted at once") << "deleteComponent" << "元件删除" << "元件变动 1 行";
    }
    // Each changing write keeps the state before it; the revision rebuilds
    // that state exactly, while the document keeps the new one.
    void revisionPerChange()
    {
        QFETCH(QString, change);
        QFETCH(QString, kind);
        QFETCH(QString, summary);
        const QList<qint64> items = storeQuote();
        const DocState before = ReadDocument(kCode);
        Window win;
        // Audit is issued on the stored quote without Edit or Save.
        if (change == QLatin1String("audit")) {
            click(&win.w, "btnAudit");
        } else if (change == QLatin1String("deleteLine")) {
            click(&win.w, "btnEdit");
            win.w.lines()->setCurrentRow(0);
            click(&win.w, "btnDelQuoItem");
            // Cancel after the delete shows the revision comes from the delete itself and is not
            // undone with the edit.
            click(&win.w, "btnCancel");
        } else if (change == QLatin1String("deleteComponent")) {
            win.w.components()->setCurrentRow(0);
            click(&win.w, "btnDelQuoItems");
        } else if (change == QLatin1String("component")) {
            click(&win.w, "btnEditQuoItems");
            // The current component is put into edit mode before its field is set; btnSaveQuoItems
            // then writes it as the 元件保存 command.
            win.w.components()->edit();
            win.w.components()->setField(QStringLiteral("QuosNumber"), 5.0);
            click(&win.w, "btnSaveQuoItems");
        } else {
            click(&win.w, "btnEdit");
            // Every row of this branch, header and add included, puts the current line into edit
            // mode, so the only difference between rows is what is set afterwards.
            win.w.lines()->edit();
            if (change == QLatin1String("price"))
                win.w.lines()->setField(QStringLiteral("QuosPrice"), 118.0);
            else if (change == QLatin1String("quantity"))
                win.w.lines()->setField(QStringLiteral("QuosNumber"), 3.0);
            else if (change == QLatin1String("header"))
                win.w.data()->setField(QStringLiteral("QuoTitle"), QStringLiteral("防爆配电箱项目"));
            else if (change == QLatin1String("add")) {
                // New line G04 at 0.5 × 100, giving money 50 if the window prices it.
                click(&win.w, "btnNewQuoItem");
                win.w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G04"));
                win.w.lines()->setField(QStringLiteral("QuosPrice"), 0.5);
                win.w.lines()->setField(QStringLiteral("QuosNumber"), 100.0);
            }
            click(&win.w, "btnSave");
            // A save that fails leaves the window editing; the last message the scratch set
            // recorded explains why.
            QVERIFY2(!win.w.isEditing(), qPrintable(m_s.last()));
        }
        const QList<RevisionInfo> revs = ListRevisions(kCode);
        if (summary.isEmpty()) {
            QVERIFY(revs.isEmpty());
            return;
        }
        // One write gives exactly one revision, numbered from 1, made by the logged-in Admin and
        // with stored bytes.
        QCOMPARE(revs.size(), 1);
        QCOMPARE(revs.first().no, 1);
        QCOMPARE(revs.first().kind, kind);
        QCOMPARE(revs.first().maker, QStringLiteral("Admin"));
        QVERIFY2(revs.first().summary.contains(summary), qPrintable(revs.first().summary));
        QVERIFY(revs.first().bytes > 0);
        // The revision is the state before, but for the stamps of the last editor.
        const DocState kept = RevisionState(kCode, 1);
        // Compares each of the first three tables of the state before with the rebuilt one;
        // ChangedCells maps a row key to the columns that differ.
        for (int t = 0; t < 3; ++t) {
            QHash<qint64, QStringList> diff = ChangedCells(*before.tables().at(t), *kept.tables().at(t));
            for (QStringList &cols : diff)
                cols.removeIf([](const QString &c) { return c.startsWith(QLatin1String("QuoUpDate"), Qt::CaseInsensitive); });
            // Keys left with no column after the stamps are removed count as equal.
            diff.removeIf([](const auto &it) { return it.value().isEmpty(); });
            // The failure text names the table index and the differing columns of the first
            // remaining key.
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("table %1 differs: %2").arg(t).arg(QStringList(diff.value(diff.keys().value(0))).join(','))));
        }
        // The current lines must differ from the kept ones, so the revision did not just copy the
        // new state; audit and header changes touch no line and are exempt.
        QVERIFY(!ChangedCells(ReadDocument(kCode).lines, kept.lines).isEmpty() || change == QLatin1String("audit")
                || change == QLatin1String("header"));
        Q_UNUSED(items);
    }

    // Writes made straight to the tables: what the revision keeps follows
    // what the write did, however it went about it, and nothing of another
    // document or of a write outside a revision is taken for a change.
    void writesSeenByTheRevision_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("summary"); // a part of it; empty: no revision
        // Removing an item line also removes the rows whose ItemID points to it.
        QTest::newRow("line removed") << "remove" << "删除 1 行";
        // Price set to 99 and back to 120 inside one revision: no net change, so no revision is
        // kept.
        QTest::newRow("changed and changed back") << "back" << "";
        QTest::newRow("added, then edited") << "add-edit" << "增加 1 行";
        // A line inserted and deleted again inside the revision leaves nothing to keep.
        QTest::newRow("added, then removed") << "add-remove" << "";
        // Only the second quote changes; the revision on kCode must not count it.
        QTest::newRow("other document only") << "other" << "";
        // Two price writes to one line still count as one changed line.
        QTest::newRow("price twice") << "twice" << "改价 1 行";
    }
    void writesSeenByTheRevision()
    {
        QFETCH(QString, write);
        QFETCH(QString, summary);
        const QList<qint64> items = storeQuote();
        const QString other = QStringLiteral("BJ-20261201-0002");
        // A second quote so the "other" row has another document to write.
        qtest::insertQuote(other, {{QStringLiteral("G01"), 50, 1}});
        // A write outside any revision must not leave anything behind that
        // the next revision would count.
        Query(QStringLiteral("update TQuos set QuosMemo = ? where QuosACode = ?"), {QStringLiteral("备注"), kCode});
        const DocState before = ReadDocument(kCode);
        // Sums QuosMoney over item lines only (ItemID = 0), leaving components out; the revision
        // must record this as totalBefore.
        const double totalBefore = num(QStringLiteral("select sum(QuosMoney) from TQuos where QuosACode = ? and ItemID = 0"), {kCode});
        // Sets price and money together, money as price × QuosNumber, so both binds get the same
        // value; for the added line of 10 pieces price 2 gives money 20.
        const QString setPrice = QStringLiteral("update TQuos set QuosPrice = ?, QuosMoney = ? * QuosNumber where QuosItemID = ?");
        // Inserts item line G04 (show position 9, 1 × 10 = 10) and takes the highest QuosItemID as
        // its key, which holds when the new row gets the largest key.
        auto addLine = [] {
            Query(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosPrice, QuosNumber, QuosMoney) "
                                 "values (?, 0, 9, 'G04', 1, 10, 10)"),
                  {kCode});
            return QueryValue(QStringLiteral("select max(QuosItemID) from TQuos")).toLongLong();
        };
        // WithRevision runs the writes and returns the number of the revision kept, 0 when the
        // writes changed nothing.
        const int no = WithRevision(kCode, QStringLiteral("保存"), [&] {
            if (write == QLatin1String("remove")) {
                Query(QStringLiteral("delete from TQuos where QuosItemID = ? or ItemID = ?"), {items.at(1), items.at(1)});
            } else if (write == QLatin1String("back")) {
                Query(QStringLiteral("update TQuos set QuosPrice = 99 where QuosItemID = ?"), {items.at(0)});
                Query(QStringLiteral("update TQuos set QuosPrice = ? where QuosItemID = ?"), {120.0, items.at(0)});
            } else if (write == QLatin1String("add-edit")) {
                // addLine runs first, while the argument list is built, so the price update
                // targets the freshly added row.
                Query(setPrice, {2.0, 2.0, addLine()});
            } else if (write == QLatin1String("add-remove")) {
                Query(QStringLiteral("delete from TQuos where QuosItemID = ?"), {addLine()});
            } else if (write == QLatin1String("other")) {
                Query(QStringLiteral("update TQuos set QuosPrice = 1 where QuosACode = ?"), {other});
            } else if (write == QLatin1String("twice")) {
                Query(setPrice, {99.0, 99.0, items.at(0)});
                Query(setPrice, {98.0, 98.0, items.at(0)});
            }
        });
        if (summary.isEmpty()) {
            // No number and not a single row in TQuoRevision, not even an empty one.
            QCOMPARE(no, 0);
            QCOMPARE(count(QStringLiteral("select count(*) from TQuoRevision")), 0);
            return;
        }
        QCOMPARE(no, 1);
        const RevisionInfo rev = ListRevisions(kCode).value(0);
        QVERIFY2(rev.summary.contains(summary), qPrintable(rev.summary));
        // Totals are taken before and after the writes; after is read back from the tables once
        // the revision is done.
        QCOMPARE(rev.totalBefore, totalBefore);
        QCOMPARE(rev.totalAfter, num(QStringLiteral("select sum(QuosMoney) from TQuos where QuosACode = ? and ItemID = 0"), {kCode}));
        const DocState kept = RevisionState(kCode, 1);
        // Here the rebuilt state must match the state before with no column excluded.
        for (int t = 0; t < 3; ++t)
            QVERIFY2(ChangedCells(*before.tables().at(t), *kept.tables().at(t)).isEmpty(), qPrintable(QString::number(t)));
        // A failing write keeps nothing and leaves the next revision sound.
        QVERIFY_THROWS_EXCEPTION(Error, WithRevision(kCode, QStringLiteral("保存"), [&] {
            // The write happens before the throw, so the revision must drop it and the Error must
            // reach the caller.
            Query(setPrice, {1.0, 1.0, items.at(0)});
            throw Error(QStringLiteral("中止"));
        }));
        // A write outside any revision, made after the failed one, must not be charged to the next
        // revision.
        Query(setPrice, {5.0, 5.0, items.at(0)}); // outside any revision
        QCOMPARE(ListRevisions(kCode).size(), 1);
        const DocState current = ReadDocument(kCode);
        // The next revision is numbered 2, the failed one having kept no number, and it must
        // rebuild the state as it stood when it began, price 5 included.
        QCOMPARE(WithRevision(kCode, QStringLiteral("保存"), [&] { Query(setPrice, {6.0, 6.0, items.at(0)}); }), 2);
        QVERIFY(ChangedCells(current.lines, RevisionState(kCode, 2).lines).isEmpty());
    }

    // Three revisions rebuild backwards to each state in turn; the
    // comparison marks exactly the cells that changed.
    void chainAndComparison()
    {
        const QList<qint64> items = storeQuote();
        Window win;
        // Three saves each changing the first line's price: 120 → 118 → 115 → 110.
        for (double price : {118.0, 115.0, 110.0}) {
            click(&win.w, "btnEdit");
            win.w.lines()->setCurrentRow(0);
            win.w.lines()->edit();
            win.w.lines()->setField(QStringLiteral("QuosPrice"), price);
            click(&win.w, "btnSave");
        }
        QCOMPARE(ListRevisions(kCode).size(), 3);
        // Revision n holds the state before the n-th save: 1 gives 120, 2 gives 118, 3 gives 115,
        // and the document itself has 110.
        QCOMPARE(RevisionState(kCode, 1).lines.value(items.at(0), QStringLiteral("QuosPrice")).toDouble(), 120.0);
        QCOMPARE(RevisionState(kCode, 2).lines.value(items.at(0), QStringLiteral("QuosPrice")).toDouble(), 118.0);
        QCOMPARE(RevisionState(kCode, 3).lines.value(items.at(0), QStringLiteral("QuosPrice")).toDouble(), 115.0);
        QCOMPARE(ReadDocument(kCode).lines.value(items.at(0), QStringLiteral("QuosPrice")).toDouble(), 110.0);

        // Compares revision 1 (price 120) with revision 3 (price 115); only the first line's price
        // differs.
        TfrmCompareRevisions cmp(RevisionState(kCode, 1), QStringLiteral("1"), RevisionState(kCode, 3), QStringLiteral("3"));
        QSet<QString> lineMarks;
        // Marks have the form table/key/column; only marks on TQuos are gathered.
        for (const QString &m : cmp.marked())
            if (m.startsWith(QLatin1String("TQuos/")))
                lineMarks.insert(m);
        const QString k = QString::number(items.at(0));
        QVERIFY2(lineMarks.contains(QStringLiteral("TQuos/%1/QuosPrice").arg(k)), qPrintable(QStringList(lineMarks.values()).join(' ')));
        // Every line mark must belong to the changed line's key, so no other line is marked.
        for (const QString &m : std::as_const(lineMarks))
            QVERIFY2(m.startsWith(QStringLiteral("TQuos/%1/").arg(k)), qPrintable(m)); // no other line marked
        // The window lists the three, newest first.
        TfrmQuoteRevisions list(QuoteKind(), kCode);
        QCOMPARE(list.list()->rowCount(), 3);
        // Newest first: the top row's first column holds revision number 3.
        QCOMPARE(list.list()->item(0, 0)->text(), QStringLiteral("3"));
    }

    // A revision prints through the document's own template as it was, and
    // the stored document is untouched by the print.
    void printRevision()
    {
        // Both the print and the text check need pdftotext; without it the test is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        storeQuote();
        Window win;
        click(&win.w, "btnEdit");
        win.w.lines()->setCurrentRow(0);
        win.w.lines()->edit();
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 99.0);
        click(&win.w, "btnSave");
        // Revision 1 is the state before the price became 99, so its print must show 120.00 and
        // not 99.00.
        const QString old = pdfText(PrepareStateReport(QuoteKind(), RevisionState(kCode, 1), 1));
        const QString now = pdfText(PrepareDocumentReport(QuoteKind(), kCode, 1));
        QVERIFY2(old.contains(QStringLiteral("120.00")) && !old.contains(QStringLiteral("99.00")), qPrintable(old));
        QVERIFY2(now.contains(QStringLiteral("99.00")), qPrintable(now));
        QVERIFY(old.contains(kCode) && old.contains(QStringLiteral("华东机电设备有限公司")));
        // The stored first item line (show position 1) still holds 99 after both prints.
        QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosACode = ? and QuosShowID = 1 and ItemID = 0"), {kCode}), 99.0);
    }

    // Copying a revision makes a new quote of that state, components and all.
    void copyRevision()
    {
        storeQuote();
        Window win;
        click(&win.w, "btnEdit");
        // Row 1 is the second item line (G03); after saving, only G01 is left as an item line.
        win.w.lines()->setCurrentRow(1);
        win.w.lines()->deleteRow();
        click(&win.w, "btnSave");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ? and ItemID = 0"), {kCode}), 1);
        // Copies revision 1 as a new 报价单 and returns the new code, which must be set and differ
        // from kCode.
        const QString made = CopyRevision(QStringLiteral("报价单"), kCode, 1);
        QVERIFY(!made.isEmpty() && made != kCode);
        // Revision 1 still had both item lines, so the copy has two.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ? and ItemID = 0"), {made}), 2);
        // Joins each row of the copy to the row its ItemID names; exactly one match means the
        // component was re-pointed to the copied G01 line inside the copy.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos c join TQuos i on i.QuosItemID = c.ItemID where c.QuosACode = ? and i.QuosACode = ?"),
                       {made, made}),
                 1);
        // Item line prices of the copy: 120 + 6 = 126.
        QCOMPARE(num(QStringLiteral("select sum(QuosPrice) from TQuos where QuosACode = ? and ItemID = 0"), {made}), 126.0);
    }

    // Deleting the document deletes its revisions; a save whose revision
    // fails writes nothing.
    void deleteAndFailure()
    {
        storeQuote();
        Window win;
        click(&win.w, "btnEdit");
        win.w.lines()->edit();
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 100.0);
        // The revision cannot be stored: the save writes nothing either.
        mdtest::refuse(QStringLiteral("TQuoRevision"), QStringLiteral("insert"), QStringLiteral("QuoACode"), kCode);
        click(&win.w, "btnSave");
        // The failed save leaves the window editing, the price at 120 and no revision row.
        QVERIFY(win.w.isEditing());
        QCOMPARE(num(QStringLiteral("select QuosPrice from TQuos where QuosACode = ? and QuosShowID = 1 and ItemID = 0"), {kCode}), 120.0);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuoRevision")), 0);
        // Once inserts are allowed again, the same still-editing window saves a new price of 101
        // and keeps one revision.
        mdtest::allow(QStringLiteral("TQuoRevision"), QStringLiteral("insert"));
        win.w.lines()->edit();
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 101.0);
        click(&win.w, "btnSave");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuoRevision where QuoACode = ?"), {kCode}), 1);
        // Deleting the quote must also remove its revisions.
        click(&win.w, "btnDel");
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo where QuoACode = ?"), {kCode}), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuoRevision where QuoACode = ?"), {kCode}), 0);
    }

    // 发送邮件: the PDF named by number and client, the subject of firm, kind
    // and number, the contact's address; the mail program gets them as
    // separate arguments. Without one, the PDF is offered for saving.
    void mail()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        storeQuote();
        Query(QStringLiteral("delete from DicComp"));
        // Firm name and contact: the subject takes the firm from DicComp, the address from the
        // contact that QuoClientContact names.
        InsertRow(QStringLiteral("DicComp"), {{"CompID", 1}, {"CoCnName", "杭州启明电气有限公司"}});
        InsertRow(QStringLiteral("TContact"), {{"ContClientCode", "C001"}, {"ContShowAsName", "王经理"}, {"ContEmail", "wang@huadong.example"}});
        Query(QStringLiteral("update TQuo set QuoClientContact = ? where QuoACode = ?"), {QStringLiteral("王经理"), kCode});
        const DocumentMail mail = MailFor(QuoteKind(), kCode);
        QCOMPARE(mail.to, QStringLiteral("wang@huadong.example"));
        // Subject is firm, " 报价单 " and the code; the file name is the code, a space, the client
        // and ".pdf".
        QCOMPARE(mail.subject, QStringLiteral("杭州启明电气有限公司 报价单 ") + kCode);
        QCOMPARE(mail.fileName, kCode + QStringLiteral(" 华东机电设备有限公司.pdf"));
        // A value that is not an address never reaches the command line.
        DocumentMail odd = mail;
        odd.to = QStringLiteral("--attach=/etc/passwd");
        // A value that is not an address is left off the argument list entirely.
        QVERIFY(!MailArguments(odd, QStringLiteral("/tmp/x.pdf")).contains(odd.to));

        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("args.txt"));
        QFile script(bin.filePath(QStringLiteral("xdg-email")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\ncp \"$5\" '%1.pdf'\nexit 0\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // Put first on PATH so this script is found before any other xdg-email; PATH is restored
        // right after the call.
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
        Window win;
        SendDocumentMail(&win.w, QuoteKind(), kCode, 1);
        qputenv("PATH", path);
        QFile got(record);
        QVERIFY2(got.open(QIODevice::ReadOnly), qPrintable(m_s.last()));
        // The command is logged once in SysLog under its authority code.
        QCOMPARE(count(QStringLiteral("select count(*) from SysLog where LogACode = 'Y01Y01A1B12'")), 1); // logged like every command
        // Empty lines are skipped in the split, so an empty argument would shift the positions
        // checked below.
        const QStringList args = QString::fromUtf8(got.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Six arguments: the third is the subject, the fifth the PDF path ending in the mail file
        // name, the sixth the address.
        QCOMPARE(args.size(), 6);
        QCOMPARE(args.at(2), mail.subject);
        QVERIFY(args.at(4).endsWith(QLatin1Char('/') + mail.fileName));
        QCOMPARE(args.at(5), mail.to);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), record + QStringLiteral(".pdf"), QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(kCode) && text.contains(QStringLiteral("华东机电设备有限公司")) && text.contains(QStringLiteral("120.00")), qPrintable(text));

        // No mail program: said, then saved where the user chooses.
        QTemporaryDir none;
        // PATH holds only an empty directory, so no mail program can be found.
        qputenv("PATH", none.path().toUtf8());
        QString offered;
        const QString target = none.filePath(QStringLiteral("saved.pdf"));
        // The save chooser records the suggested name and answers with target, where the PDF must
        // then be written.
        ui::SetSaveChooser([&](QWidget *, const QString &suggested) {
            offered = suggested;
            return target;
        });
        SendDocumentMail(&win.w, QuoteKind(), kCode, 1);
        ui::SetSaveChooser(nullptr);
        qputenv("PATH", path);
        // The user is told first; the suggested name ends in the mail file name.
        QVERIFY(m_s.last().startsWith(QStringLiteral("没有找到可用的邮件程序")));
        QVERIFY(offered.endsWith(mail.fileName));
        QVERIFY(QFile::exists(target));

        // Without the right nothing is printed or sent.
        qtest::setRight(QStringLiteral("Y01Y01A1B12"), false);
        mdtest::loginNobody();
        QFile::remove(target);
        ui::SetSaveChooser([&](QWidget *, const QString &) { return target; });
        SendDocumentMail(&win.w, QuoteKind(), kCode, 1);
        ui::SetSaveChooser(nullptr);
        QCOMPARE(m_s.last(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        QVERIFY(!QFile::exists(target));
    }

    // Pictures of the revision list and a comparison, to look at:
    // QUOVIX_RENDER_DIR=dir.
    void renderForReview()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Skipped when the variable is empty, and also under Postgres.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        const QList<qint64> items = storeQuote();
        Window win;
        click(&win.w, "btnEdit");
        win.w.lines()->setCurrentRow(0);
        win.w.lines()->edit();
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 115.0);
        click(&win.w, "btnNewQuoItem");
        win.w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G04"));
        win.w.lines()->setField(QStringLiteral("QuosPrice"), 0.5);
        win.w.lines()->setField(QStringLiteral("QuosNumber"), 100.0);
        click(&win.w, "btnSave");
        // After a changing save and an audit, the list shows two revisions.
        click(&win.w, "btnAudit");
        TfrmQuoteRevisions list(QuoteKind(), kCode);
        list.show();
        // Waiting 50 ms lets the shown window lay itself out before it is grabbed.
        QTest::qWait(50);
        QVERIFY(list.grab().save(dir + QStringLiteral("/revisions.png")));
        // Revision 1 against the current document, which has a changed price and an added line.
        TfrmCompareRevisions cmp(RevisionState(kCode, 1), QStringLiteral("第 1 版"), ReadDocument(kCode), QStringLiteral("当前"));
        cmp.resize(1366, 700);
        cmp.show();
        QTest::qWait(50);
        QVERIFY(cmp.grab().save(dir + QStringLiteral("/revision-compare.png")));
        Q_UNUSED(items);
    }
};

QXTEST_REGISTER(RevisionTests, true);

#include "RevisionTests.moc"
