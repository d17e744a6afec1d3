// Two operators on one quote: the window's operator edits while another
// operator, at another machine, saves first. What is stored, and what the
// window's operator is told, for each pair of changes.
#include "QuoteFixture.h"

#include "core/Conflict.h"
#include "core/DataSet.h"
#include "core/Schema.h"
#include "quotations/QuoteFrm.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;
using mdtest::count;

// Drives the quote window TfrmQuote on a quote with item lines, while qxtest::OtherOperator writes
// TQuo and TQuos from a second connection and journals each write in SysChange as 李四.
// editsMeetingOnOneQuote is table-driven over what each side changes: the title, a line's price, a
// new line, Auditer, a deleted line or the whole quote. After each save it compares a joined
// title|price|price|lines snapshot of storage. componentMeetsADeletedLine saves a component under
// a line removed meanwhile, and othersSavesShowWithoutRefresh checks that the window notices his
// saves on its own within two seconds. m_s starts in init and stops in cleanup, so each test gets
// its own scratch data.
class TwoOperatorTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

    // The other operator's write, journalled as his program on his machine
    // journals it.
    static void theyWrite(QSqlDatabase db, const QString &sql, const QString &table, const QString &kind, const QVariant &key)
    {
        // There is no transaction here. His data statement and its journal row are two separate
        // executions on his connection, and the statement runs with no bound values.
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
        QVERIFY(q.prepare(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                         "values (?,?,?,?,?,?)")));
        // The key goes in as a QVariant, so both quote ids and line ids can be journalled.
        for (const QVariant &v : QVariantList{table, journal::keyText({key}), kind, QStringLiteral("李四"), QStringLiteral("pc-lisi:1"),
                                              dialect::bindValue(qxtest::currentBackend(), QDateTime::currentDateTime())})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Gives the first value as text. The expected snapshots read an empty field where the row is
    // gone, as in "||12|1".
    static QString stored(const QString &sql) { return QueryValue(sql).toString(); }

private slots:
    void init() { m_s.start(); }
    void cleanup() { m_s.stop(); }

    void editsMeetingOnOneQuote_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<bool>("refresh");  // the answer to the refusal
        QTest::addColumn<QString>("told");  // part of what the window says; empty: saved
        QTest::addColumn<QString>("after"); // what is stored: title|price of line 1|price of line 2|lines
        // Both answers to the same-title refusal leave his title stored, because a refused save
        // writes nothing.
        QTest::newRow("same title, 刷新") << "title" << "title" << true << "已被李四于" << "他的标题|120|12|2";
        QTest::newRow("same title, 继续修改") << "title" << "title" << false << "已被李四于" << "他的标题|120|12|2";
        // His change to Auditer also refuses my title edit, and the stored title stays empty.
        QTest::newRow("title, audited meanwhile") << "title" << "audit" << true << "已被李四于" << "|120|12|2";
        QTest::newRow("title and another line's price") << "title" << "price2" << true << "" << "我的标题|120|99|2";
        QTest::newRow("two lines' prices") << "price1" << "price2" << true << "" << "|130|99|2";
        QTest::newRow("one line's price by both") << "price1" << "price1" << true << "已被李四于" << "|140|12|2";
        QTest::newRow("line priced, deleted meanwhile") << "price1" << "deleteLine" << true << "删除" << "||12|1";
        // With the quote gone, every field is empty and there are no lines left.
        QTest::newRow("line added, quote deleted meanwhile") << "addLine" << "deleteQuote" << true << "删除" << "|||0";
    }
    void editsMeetingOnOneQuote()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(bool, refresh);
        QFETCH(QString, told);
        QFETCH(QString, after);
        mdtest::Messages m;
        // Returns the new lines' ids in order. Their prices, 120 and 12, are the snapshot's
        // starting values.
        const QList<qint64> lines = qtest::insertQuote(QStringLiteral("BJ-C"), {{QStringLiteral("G01"), 120, 1}, {QStringLiteral("G02"), 12, 3}});
        const QVariant quoId = QueryValue(QStringLiteral("select QuoID from TQuo where QuoACode = 'BJ-C'"));
        qtest::QuoteWindow win;
        TfrmQuote &w = win.w;
        QCOMPARE(w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-C"));
        click(&w, "btnEdit");
        QVERIFY(w.isEditing());

        // This window's operator changes the quote on screen ...
        if (mine == QLatin1String("title")) {
            w.data()->setField(QStringLiteral("QuoTitle"), QStringLiteral("我的标题"));
        } else if (mine == QLatin1String("price1")) {
            w.lines()->setCurrentRow(0);
            w.lines()->edit();
            w.lines()->setField(QStringLiteral("QuosPrice"), 130.0);
            w.lines()->post();
        } else {
            // A new line, G03, is added in the window and posted, but not yet saved.
            click(&w, "btnNewQuoItem");
            w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G03"));
            w.lines()->setField(QStringLiteral("QuosPrice"), 6.0);
            w.lines()->setField(QStringLiteral("QuosNumber"), 2.0);
            w.lines()->post();
        }
        // ... while the other operator saves first.
        qxtest::OtherOperator other(*m_s.db);
        if (theirs == QLatin1String("title"))
            theyWrite(other.db(), QStringLiteral("update TQuo set QuoTitle = '他的标题' where QuoACode = 'BJ-C'"), QStringLiteral("TQuo"), QStringLiteral("修改"), quoId);
        else if (theirs == QLatin1String("audit"))
            theyWrite(other.db(), QStringLiteral("update TQuo set Auditer = '李四' where QuoACode = 'BJ-C'"), QStringLiteral("TQuo"), QStringLiteral("修改"), quoId);
        else if (theirs == QLatin1String("price1"))
            theyWrite(other.db(), QStringLiteral("update TQuos set QuosPrice = 140 where QuosItemID = %1").arg(lines.at(0)), QStringLiteral("TQuos"), QStringLiteral("修改"), lines.at(0));
        else if (theirs == QLatin1String("price2"))
            theyWrite(other.db(), QStringLiteral("update TQuos set QuosPrice = 99 where QuosItemID = %1").arg(lines.at(1)), QStringLiteral("TQuos"), QStringLiteral("修改"), lines.at(1));
        else if (theirs == QLatin1String("deleteLine"))
            theyWrite(other.db(), QStringLiteral("delete from TQuos where QuosItemID = %1").arg(lines.at(0)), QStringLiteral("TQuos"), QStringLiteral("删除"), lines.at(0));
        else {
            theyWrite(other.db(), QStringLiteral("delete from TQuos where QuosACode = 'BJ-C'"), QStringLiteral("TQuos"), QStringLiteral("删除"), lines.at(0));
            theyWrite(other.db(), QStringLiteral("delete from TQuo where QuoACode = 'BJ-C'"), QStringLiteral("TQuo"), QStringLiteral("删除"), quoId);
        }

        m.clear();
        m.answer = refresh;
        click(&w, "btnSave");
        // An empty told means the save went through and edit mode ended.
        if (told.isEmpty()) {
            QVERIFY2(!w.isEditing(), qPrintable(m.texts.join(QLatin1Char('|'))));
        } else {
            QVERIFY2(m.texts.join(QLatin1Char('|')).contains(told), qPrintable(m.texts.join(QLatin1Char('|'))));
            QVERIFY(m.last().contains(QStringLiteral("本次没有保存任何内容")));
            // 刷新 shows what is stored; 继续修改 keeps the edit on screen.
            QCOMPARE(w.isEditing(), !refresh);
            // With 继续修改 my title stays on screen; with 刷新 his title shows.
            if (!refresh && mine == QLatin1String("title"))
                QCOMPARE(w.data()->field(QStringLiteral("QuoTitle")).toString(), QStringLiteral("我的标题"));
            if (refresh && theirs == QLatin1String("title"))
                QCOMPARE(w.data()->field(QStringLiteral("QuoTitle")).toString(), QStringLiteral("他的标题"));
        }
        // The last field counts BJ-C lines with ItemID 0, the same lines the snapshot's "2"
        // counts.
        const QString now = QStringList{stored(QStringLiteral("select QuoTitle from TQuo where QuoACode = 'BJ-C'")),
                                        stored(QStringLiteral("select QuosPrice from TQuos where QuosItemID = %1").arg(lines.at(0))),
                                        stored(QStringLiteral("select QuosPrice from TQuos where QuosItemID = %1").arg(lines.at(1))),
                                        QString::number(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-C' and ItemID = 0")))}
                                .join(QLatin1Char('|'));
        QCOMPARE(now, after);
        // Deleting the quote must leave no TQuos rows anywhere.
        if (theirs == QLatin1String("deleteQuote"))
            QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), 0); // nothing left without its quote
    }

    // A component typed under an item line the other operator deletes
    // meanwhile: the save is refused and says so, and nothing is left
    // hanging under a line that is gone.
    void componentMeetsADeletedLine()
    {
        mdtest::Messages m;
        const QList<qint64> lines = qtest::insertQuote(QStringLiteral("BJ-K"), {{QStringLiteral("G01"), 120, 1}, {QStringLiteral("G02"), 12, 3}});
        qtest::QuoteWindow win;
        TfrmQuote &w = win.w;
        QCOMPARE(w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-K"));
        click(&w, "btnNewQuoItems");
        w.components()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G03"));
        w.components()->setField(QStringLiteral("QuosNumber"), 2.0);
        qxtest::OtherOperator other(*m_s.db);
        theyWrite(other.db(), QStringLiteral("delete from TQuos where QuosItemID = %1").arg(lines.at(0)), QStringLiteral("TQuos"),
                  QStringLiteral("删除"), lines.at(0));
        m.clear();
        click(&w, "btnSaveQuoItems");
        const QString said = m.texts.join(QLatin1Char('|'));
        // Either wording, 删除 or 已不存在, is accepted as saying the line is gone.
        QVERIFY2(said.contains(QStringLiteral("删除")) || said.contains(QStringLiteral("已不存在")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("没有保存")), qPrintable(said));
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where ItemID <> 0")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-K'")), 1);
        QVERIFY(schema::orphans(Db::working()).isEmpty());
    }

    // The other operator's save shows without 刷新 within two seconds: the
    // quote being read reloads; the one being edited keeps the edit and
    // says so.
    void othersSavesShowWithoutRefresh()
    {
        mdtest::Messages m;
        qtest::insertQuote(QStringLiteral("BJ-W"), {{QStringLiteral("G01"), 120, 1}});
        const QVariant quoId = QueryValue(QStringLiteral("select QuoID from TQuo where QuoACode = 'BJ-W'"));
        qtest::QuoteWindow win;
        TfrmQuote &w = win.w;
        qxtest::OtherOperator other(*m_s.db);
        QTest::qWait(1100); // the watcher has seen the journal as it was
        theyWrite(other.db(), QStringLiteral("update TQuo set QuoTitle = '他的标题' where QuoACode = 'BJ-W'"), QStringLiteral("TQuo"), QStringLiteral("修改"), quoId);
        // With no click at all, the window reading the quote must show his title within 2000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(w.data()->field(QStringLiteral("QuoTitle")).toString(), QStringLiteral("他的标题"), 2000);
        QCOMPARE(w.data()->field(QStringLiteral("QuoACode")).toString(), QStringLiteral("BJ-W"));

        click(&w, "btnEdit");
        w.data()->setField(QStringLiteral("QuoMemo"), QStringLiteral("我的备注"));
        theyWrite(other.db(), QStringLiteral("update TQuo set QuoTitle = '又改了' where QuoACode = 'BJ-W'"), QStringLiteral("TQuo"), QStringLiteral("修改"), quoId);
        auto *notice = w.findChild<QLabel *>(QStringLiteral("lblChangedByOther"));
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 2000);
        QVERIFY(notice->text().contains(QStringLiteral("李四")));
        QVERIFY(w.isEditing());
        QCOMPARE(w.data()->field(QStringLiteral("QuoMemo")).toString(), QStringLiteral("我的备注"));
        // Different fields: the save goes through and the notice goes.
        click(&w, "btnSave");
        // After the save, my memo and his title 又改了 are both stored, and the notice is hidden.
        QVERIFY2(!w.isEditing(), qPrintable(m.texts.join(QLatin1Char('|'))));
        QVERIFY(!notice->isVisible());
        QCOMPARE(QueryValue(QStringLiteral("select QuoMemo from TQuo where QuoACode = 'BJ-W'")).toString(), QStringLiteral("我的备注"));
        QCOMPARE(QueryValue(QStringLiteral("select QuoTitle from TQuo where QuoACode = 'BJ-W'")).toString(), QStringLiteral("又改了"));
    }
};

QXTEST_REGISTER(TwoOperatorTests, true);

#include "TwoOperatorTests.moc"
