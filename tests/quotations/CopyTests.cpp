// Copying quotes: the four whole-document copies and the selective copy
// of item lines into the quote being edited.
#include "QuoteFixture.h"

#include "core/DataSet.h"
#include "core/Session.h"
#include "quotations/CopyQuote.h"
#include "quotations/QuoteFrm.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"
#include "widgets/SearchWindow.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;
using mdtest::count;
using qtest::num;

class CopyTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

    using Window = qtest::QuoteWindow;

private slots:
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    // A copy is an unaudited document of today by the copying operator,
    // without the external number or the optional dates; its components
    // hang under the new item lines (even when two items share a
    // position); sheets stay behind. A quote copy becomes current; a
    // contract copy leaves the window where it was.
    void copyDocument_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("components");
        // Each row names the menu action to trigger, the QuoFlag value the copy must carry, and
        // whether component lines are copied; the "All" actions are the ones expected to bring
        // components.
        QTest::newRow("quote") << "mniCopyQuote" << "报价单" << false;
        QTest::newRow("quote with components") << "mniCopyQuoteAll" << "报价单" << true;
        QTest::newRow("contract") << "mniCopyPact" << "合同" << false;
        QTest::newRow("contract with components") << "mniCopyPactAll" << "合同" << true;
    }
    void copyDocument()
    {
        QFETCH(QString, item);
        QFETCH(QString, flag);
        QFETCH(bool, components);
        // Two item lines: G01 with two components (G02, G03) and G04 with one (G03), so a copy
        // with components must hold 2 item lines and 3 component lines.
        const QList<qint64> items = qtest::insertQuote(QStringLiteral("BJ-C"), {{QStringLiteral("G01"), 120, 2, {{QStringLiteral("G02"), 7.5, 12, 2}, {QStringLiteral("G03"), 4, 6, 3}}},
                                                                             {QStringLiteral("G04"), 0.5, 10, {{QStringLiteral("G03"), 4, 5, 1}}}});
        // Gives both item lines the same QuosShowID, which is the shared position the header
        // comment says must not confuse which item a component belongs to.
        Query(QStringLiteral("update TQuos set QuosShowID = 1 where ItemID = 0"));
        // Fills the auditor, audit date, external number, title and validity date, so the checks
        // below can show that the copy drops all of them but keeps the title.
        Query(QStringLiteral("update TQuo set Auditer = 'Admin', AuditDate = ?, QuoSCode = 'EXT-9', QuoTitle = '二期', QuoVDate = ?"),
              {QDate(2026, 12, 2), QDate(2027, 1, 1)});
        // A TPlusCharge row on the first id insertQuote returns; the copy must end up with none.
        InsertRow(QStringLiteral("TPlusCharge"), {{"ItemID", items.at(0)}, {"QuosACode", "BJ-C"}});
        Window win;
        qtest::trigger(&win.w, item.toLatin1().constData());
        // On failure, prints every message shown so far, joined with '|'.
        QVERIFY2(m_s.said->texts.contains(QStringLiteral("单据已复制并保存。")), qPrintable(m_s.said->texts.join(QLatin1Char('|'))));
        // The source is the only quote with code BJ-C, so any other TQuo row is the copy.
        QSqlQuery q = Query(QStringLiteral("select QuoACode, QuoSCode, QuoDate, QuoVDate, QuoMaker, Auditer, AuditDate, QuoTitle from TQuo where QuoACode <> 'BJ-C'"));
        QVERIFY(q.next());
        const QString copied = q.value(0).toString();
        QVERIFY(q.value(1).toString().isEmpty());
        // The copy is dated 2026-12-13, not the source's date; the header comment calls this
        // today.
        QCOMPARE(toDate(q.value(2)), QDate(2026, 12, 13));
        QVERIFY(q.value(3).isNull());
        QCOMPARE(q.value(4).toString(), QStringLiteral("Admin"));
        QVERIFY(q.value(5).toString().isEmpty());
        QVERIFY(q.value(6).isNull());
        QCOMPARE(q.value(7).toString(), QStringLiteral("二期"));
        QCOMPARE(QueryValue(QStringLiteral("select QuoFlag from TQuo where QuoACode = ?"), {copied}).toString(), flag);
        // Item lines are the TQuos rows with ItemID 0; components carry a nonzero ItemID.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ? and ItemID = 0"), {copied}), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = ? and ItemID > 0"), {copied}), components ? 3 : 0);
        if (components) {
            // Each copied component is under the copy of its own item.
            QCOMPARE(count(QStringLiteral("select count(*) from TQuos c join TQuos i on i.QuosItemID = c.ItemID "
                                          "where c.QuosACode = ? and i.QuosACode = ? and i.BillGoodsCode = 'G01'"),
                           {copied, copied}),
                     2);
            QCOMPARE(count(QStringLiteral("select count(*) from TQuos c join TQuos i on i.QuosItemID = c.ItemID "
                                          "where c.QuosACode = ? and i.QuosACode = ? and i.BillGoodsCode = 'G04'"),
                           {copied, copied}),
                     1);
        }
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge where QuosACode = ?"), {copied}), 0);
        // For a contract copy the window must still show the source quote with one header row; for
        // a quote copy it moves to the new document.
        if (flag == QStringLiteral("合同")) {
            QCOMPARE(m_s.said->last(), QStringLiteral("当前单据已经复制为合同，请转到合同模块查看！"));
            QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-C"));
            QCOMPARE(win.w.data()->rowCount(), 1);
        } else {
            QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), copied);
        }
    }

    // Without the right the copy is refused with the usual message.
    void copyRefused()
    {
        qtest::insertQuote(QStringLiteral("BJ-C"), {{QStringLiteral("G01"), 120, 2}});
        // Withdraws the operator's right for the contract copy, so the action must stop before
        // writing anything.
        qtest::setRight(QStringLiteral("Y02Y02A1B01"), false);
        Window win;
        qtest::trigger(&win.w, "mniCopyPact");
        QCOMPARE(m_s.said->last(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        // Only the source header exists, so nothing was copied.
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 1);
    }

    // The selective copy lists earlier quotes, copies the chosen item line
    // into the quote being edited and offers each goods code once.
    void selectiveCopy()
    {
        // BJ-OLD has two G01 lines at different prices and one G02 line, which is what the
        // once-per-goods-code offer is checked against.
        qtest::insertQuote(QStringLiteral("BJ-OLD"), {{QStringLiteral("G01"), 120, 2}, {QStringLiteral("G01"), 130, 1}, {QStringLiteral("G02"), 12, 5}},
                           QStringLiteral("Admin"), QStringLiteral("2026-12-05"));
        qtest::insertQuote(QStringLiteral("BJ-EMPTY"), {}, QStringLiteral("Admin"), QStringLiteral("2026-12-06"));
        qtest::insertQuote(QStringLiteral("BJ-NOW"), {{QStringLiteral("G04"), 1, 1}}, QStringLiteral("Admin"), QStringLiteral("2026-12-12"));
        Window win;
        // BJ-NOW has the latest date, and the window opens on it.
        QCOMPARE(win.w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-NOW"));
        auto *selective = win.w.findChild<QAction *>(QStringLiteral("mniCopySelective"));
        // The selective copy is offered only while the quote is being edited.
        QVERIFY(!selective->isVisible());
        click(&win.w, "btnEdit");
        QVERIFY(selective->isVisible());
        QStringList offered;
        // Replaces the modal run of every dialog; dialogs other than the copy dialog return 0 at
        // once, and the copy dialog is driven step by step here instead of waiting for the
        // operator.
        ui::SetDialogRunner([&](QDialog *d) {
            auto *copy = qobject_cast<TfrmCopyQuote *>(d);
            if (!copy)
                return 0;
            auto *list = copy->findChild<ui::SearchWindow *>();
            DataSet *quotes = list->results();
            // Selecting before any search finds no document, which gives the "no document"
            // message.
            copy->select();
            copy->search();
            // BJ-EMPTY has no item lines, so the next select gives the "no items" message.
            quotes->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-EMPTY")}});
            copy->select();
            quotes->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-OLD")}});
            auto *items = copy->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTQuoItem"))->dataSet();
            // BJ-OLD offers 3 lines; after the first G01 line (price 120) is copied, both G01
            // lines leave the list and only G02 remains, so the counts are "3" then "1".
            offered << QString::number(items->rowCount());
            copy->select();
            offered << QString::number(items->rowCount());
            return 0;
        });
        qtest::trigger(&win.w, "mniCopySelective");
        QVERIFY(m_s.said->texts.contains(QStringLiteral("当前没有单据，不能进行复制操作。")));
        QVERIFY(m_s.said->texts.contains(QStringLiteral("当前没有项目，不能进行复制操作。")));
        QCOMPARE(offered, (QStringList{"3", "1"}));
        // Components on: the copied line was saved at once and editing goes on.
        QVERIFY(win.w.isEditing());
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-NOW' and BillGoodsCode = 'G01' and QuosPrice = 120")), 1);
        // BJ-NOW's G04 line plus the copied G01 line.
        QCOMPARE(win.w.lines()->rowCount(), 2);
    }
};

QXTEST_REGISTER(CopyTests, true);

#include "CopyTests.moc"
