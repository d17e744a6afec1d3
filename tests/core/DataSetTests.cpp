// The in-memory data set: reading in batches, edit states, pending changes
// written in one transaction, filters, sorting, the item model.
#include "support/TestBackends.h"

#include "core/BulkInsert.h"
#include "core/DataSet.h"
#include "core/Schema.h"
#include "core/Error.h"
#include "core/Conflict.h"
#include "core/Session.h"

#include <QSignalSpy>

using namespace qx;

namespace {

class DataSetTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

    // Inserts n rows through one prepared statement inside one Transaction, committed only after
    // every insert. Codes are zero-padded to five digits (i = 7 gives "C00007"), so text order
    // matches numeric order. Every third row (i = 3, 6, …) is flagged "供应商" and the rest "客户"; odd
    // rows get salesman "小王" and even rows "小李". For 300 rows that is 100 suppliers and 150 rows
    // for each salesman.
    void addClients(int n)
    {
        Transaction tx;
        QSqlQuery q(Db::working());
        q.prepare(QStringLiteral("insert into TClient (ClientCode, ClientName, ClientFlag, ClientSalesman) values (?,?,?,?)"));
        for (int i = 1; i <= n; ++i) {
            q.addBindValue(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("客户%1").arg(i));
            q.addBindValue(i % 3 ? QStringLiteral("客户") : QStringLiteral("供应商"));
            q.addBindValue(i % 2 ? QStringLiteral("小王") : QStringLiteral("小李"));
            QVERIFY(q.exec());
        }
        tx.commit();
    }
    // Runs a single-value query and reads the result as an int, for counting rows.
    int count(const QString &sql) { return QueryValue(sql).toInt(); }

    // The where text goes between the table and the order clause, so it must start with a space.
    // Ordering by ClientCode puts C00001 at row 0. Setting the update table is what lets edits on
    // the returned set be written back.
    std::unique_ptr<DataSet> clients(const QString &where = QString())
    {
        auto d = std::make_unique<DataSet>();
        d->setQuery(QStringLiteral("select * from TClient") + where + QStringLiteral(" order by ClientCode"));
        d->setUpdateTable(QStringLiteral("TClient"));
        return d;
    }

private slots:
    // Qt Test calls init before each test slot and cleanup after it, so each test starts on a new
    // scratch database.
    void init() { m_db = std::make_unique<qxtest::ScratchDb>(); }
    void cleanup() { m_db.reset(); }

    // 1000 rows read 100 at a time: open reads only the first batch and leaves row 0 current.
    void readsInBatches()
    {
        addClients(1000);
        auto d = clients();
        d->setBatchSize(100);
        d->open();
        QCOMPARE(d->rowCount(), 100);
        QVERIFY(d->canFetchMore());
        QCOMPARE(d->currentRow(), 0);
        // Other statements on the working connection meanwhile must not
        // disturb the rows still to come.
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1000);
        // One more batch gives 200 rows.
        d->fetchMore();
        QCOMPARE(d->rowCount(), 200);
        // C00750 sits at row 749, past the 200 rows read so far, so a successful locate has to
        // read further.
        QVERIFY(d->locate({{QStringLiteral("ClientCode"), QStringLiteral("C00750")}}));
        QCOMPARE(d->currentRow(), 749);
        // Moving to the last row reads the rest, after which nothing remains to fetch.
        d->last();
        QCOMPARE(d->rowCount(), 1000);
        QVERIFY(!d->canFetchMore());
        QCOMPARE(d->field(QStringLiteral("ClientName")).toString(), QStringLiteral("客户1000"));
        // A locate that finds nothing leaves the current row where it was (999).
        QVERIFY(!d->locate({{QStringLiteral("ClientCode"), QStringLiteral("nope")}}));
        QCOMPARE(d->currentRow(), 999);
        QCOMPARE(d->fieldNames().first(), QStringLiteral("ClientID")); // canonical spelling on every back end
    }

    // Lists read in batches with bound values: the values keep their
    // meaning (quotes, a "?" in a literal, NULL), a result that ends exactly
    // on a batch boundary ends cleanly, and a list given up part-way or a
    // failing statement leaves the reader connections fit for the next list.
    void batchedReadsWithValues()
    {
        // 300 rows with a batch size of 100, so the last batch is exactly full.
        addClients(300);
        // Gives C00007 a name holding both a quote and a "?", which the "quote in a value" case
        // must find exactly once.
        ExecSql(QStringLiteral("update TClient set ClientName = ? where ClientCode = ?"),
                {QStringLiteral("O'Brien ? 公司"), QStringLiteral("C00007")});
        // (Before any reader is made: the setting holds for new sessions.)
        if (qxtest::isPostgres()) {
            // A server that ends idle transactions must not end a list left
            // part-read while its window stays open.
            Query(QStringLiteral("alter database %1 set idle_in_transaction_session_timeout = '100ms'")
                      .arg(QueryValue(QStringLiteral("select current_database()")).toString()));
            // Reads 10 rows, then waits 400 ms, four times the 100 ms timeout set above. All 300
            // rows must still arrive afterwards.
            auto resting = clients();
            resting->setBatchSize(10);
            resting->open();
            QTest::qWait(400);
            resting->fetchAll();
            QCOMPARE(resting->rowCount(), 300);
        }
        // One read per case: a label shown on failure, a where fragment, the values bound to its
        // placeholders, and the expected row count.
        struct Case {
            const char *name;
            QString where;
            QVariantList params;
            int rows;
        };
        // Expected counts for 300 rows: "小王" is on the odd rows, so 150. The quoted '?' is text,
        // not a placeholder, and no code equals it. "ClientName = NULL" is never true, so the null
        // case keeps only the 100 supplier rows. The injection text matches no name.
        const Case cases[] = {
            {"every row, last batch exactly full", QString(), {}, 300},
            {"text and literal ?", QStringLiteral(" where ClientSalesman = ? and ClientCode <> '?'"), {QStringLiteral("小王")}, 150},
            {"quote in a value", QStringLiteral(" where ClientName = ?"), {QStringLiteral("O'Brien ? 公司")}, 1},
            {"injection stays a value", QStringLiteral(" where ClientName = ?"), {QStringLiteral("x' or '1'='1")}, 0},
            {"null value", QStringLiteral(" where ClientName = ? or ClientFlag = ?"), {QVariant(), QStringLiteral("供应商")}, 100},
        };
        for (const Case &c : cases) {
            // clients() has already set the query text without values, so setQuery is called again
            // with the same text plus the case's bound values.
            auto d = clients(c.where);
            d->setQuery(QStringLiteral("select * from TClient") + c.where + QStringLiteral(" order by ClientCode"), c.params);
            d->setBatchSize(100);
            d->open();
            d->fetchAll();
            QVERIFY2(d->rowCount() == c.rows, c.name);
        }
        // Three lists are each closed after reading only 10 of 300 rows. The bad statement must
        // then throw Error, and a full read afterwards must still return all 300 rows from C00001.
        for (int round = 0; round < 3; ++round) {
            auto d = clients();
            d->setBatchSize(10);
            d->open();
            QCOMPARE(d->rowCount(), 10);
            d->close(); // given up part-way
        }
        auto bad = clients(QStringLiteral(" where NoSuchColumn = 1"));
        // NoSuchColumn does not exist, so opening must throw.
        QVERIFY_THROWS_EXCEPTION(Error, bad->open());
        auto d = clients();
        d->setBatchSize(50);
        d->open();
        d->fetchAll();
        QCOMPARE(d->rowCount(), 300);
        QCOMPARE(d->field(QStringLiteral("ClientCode")).toString(), QStringLiteral("C00001"));
    }

    // A list left part-read holds no transaction: the other operator can
    // empty SQLite's log, the server sees no session idle in a transaction,
    // and rows the other operator adds or removes meanwhile before the
    // part already shown neither come twice nor push a row out.
    void partReadListHoldsNothing()
    {
        // 1000 rows with 200 already read. The checks run on a second connection while this list
        // stays part-read.
        addClients(1000);
        qxtest::OtherOperator other(*m_db);
        auto d = clients();
        d->setBatchSize(100);
        d->open();
        d->fetchMore();
        QCOMPARE(d->rowCount(), 200);
        if (qxtest::isPostgres()) {
            QSqlQuery q(other.db());
            // Counts sessions on this database whose state begins "idle in transaction"; any such
            // session would be the open list holding a transaction.
            QVERIFY(q.exec(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                          "and state like 'idle in transaction%'")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        } else {
            QSqlQuery q(other.db());
            // A write from the other connection, followed by a truncating checkpoint. The first
            // column of the checkpoint's result is SQLite's busy flag, and it stays 0 only if no
            // reader blocks the checkpoint.
            QVERIFY(q.exec(QStringLiteral("insert into TClient (ClientCode, ClientName) values ('Z1', 'z')")));
            QVERIFY(q.exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0); // not busy
            // Removes Z1 again so the row checks below only see the original codes and the steps'
            // changes.
            QVERIFY(q.exec(QStringLiteral("delete from TClient where ClientCode = 'Z1'")));
        }
        struct Step {
            const char *name;
            QString sql;
        };
        // 'C00000a' and 'C00000b' sort before C00001, and 'C00010a' sorts between C00010 and
        // C00011, so all three land inside the 200 rows already shown. C00005 and C00150 are both
        // among those shown rows.
        const Step steps[] = {
            {"three rows added before the shown part", QStringLiteral("insert into TClient (ClientCode, ClientName) values ('C00000a','a'),('C00000b','b'),('C00010a','c')")},
            {"two shown rows deleted", QStringLiteral("delete from TClient where ClientCode in ('C00005', 'C00150')")},
        };
        // Each change is made on the other connection, then one more batch is read.
        for (const Step &s : steps) {
            QSqlQuery q(other.db());
            QVERIFY2(q.exec(s.sql), s.name);
            d->fetchMore();
        }
        // Reads to the end, then checks each code appears at most once and each of C00001…C00999
        // plus C01000 appears.
        d->fetchAll();
        QSet<QString> seen;
        for (int r = 0; r < d->rowCount(); ++r) {
            const QString code = d->value(r, QStringLiteral("ClientCode")).toString();
            QVERIFY2(!seen.contains(code), qPrintable(code + QStringLiteral(" twice")));
            seen << code;
        }
        // This includes C00005 and C00150: rows already shown stay even after they are deleted in
        // the database.
        for (int i = 1; i <= 1000; ++i)
            QVERIFY2(seen.contains(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'))), qPrintable(QString::number(i)));
        QCOMPARE(d->rowCount(), 1000); // the shown rows stay; the new ones came before them
    }

    // Two operators on one client row, each through a list read before the
    // other saved. A save only writes where the stored value is still the
    // one read: changes of other fields both stay; the same field, a row
    // deleted meanwhile or a row changed before a delete are refused with
    // who did it and when, and nothing of the refused save is written.
    void concurrentEditsOfOneRow_data()
    {
        // The six columns fed to concurrentEditsOfOneRow: my change, their change saved first, the
        // expected refusal text, and the stored tel and fax afterwards.
        QTest::addColumn<QString>("mine");   // "field=value" or "delete"
        QTest::addColumn<QString>("theirs"); // the same, saved first
        QTest::addColumn<QString>("refusal"); // part of the message; empty: both saved
        QTest::addColumn<QString>("tel");    // what is stored after ("gone": no row)
        QTest::addColumn<QString>("fax");
        // In the same-value row below, both sides store 222 and mine is still refused, because the
        // stored value is no longer the T0 that mine read.
        QTest::newRow("same field") << "ClientTel=111" << "ClientTel=222" << "“企业电话”已被李四于" << "222" << "F0";
        QTest::newRow("other fields") << "ClientTel=111" << "ClientFax=333" << "" << "111" << "333";
        QTest::newRow("edited, deleted meanwhile") << "ClientTel=111" << "delete" << "已被李四于" << "gone" << "";
        // My delete is refused because their save changed the fax after my read. The row keeps tel
        // T0 and their fax 333.
        QTest::newRow("deleted, edited meanwhile") << "delete" << "ClientFax=333" << "“传真号码”已被李四于" << "T0" << "333";
        // Both deletes go through with no refusal; the row ends up gone.
        QTest::newRow("deleted by both") << "delete" << "delete" << "" << "gone" << "";
        QTest::newRow("same value by both") << "ClientTel=222" << "ClientTel=222" << "“企业电话”已被李四于" << "222" << "F0";
    }
    // C1 sorts before C2, so row 0 is C1 in both lists and row 1 is C2. Both lists are read before
    // either side saves.
    void concurrentEditsOfOneRow()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, refusal);
        QFETCH(QString, tel);
        QFETCH(QString, fax);
        ExecSql(QStringLiteral("insert into TClient (ClientCode, ClientName, ClientTel, ClientFax) values ('C1', '甲', 'T0', 'F0')"));
        ExecSql(QStringLiteral("insert into TClient (ClientCode, ClientName) values ('C2', '乙')"));
        auto me = clients(), other = clients();
        me->open();
        other->open();
        // Applies "delete" or a "field=value" edit to row 0. section splits at the first "=", so
        // "ClientTel=111" sets ClientTel to "111".
        auto change = [](DataSet &d, const QString &what) {
            d.setCurrentRow(0);
            if (what == QLatin1String("delete")) {
                d.deleteRow();
                return;
            }
            d.edit();
            d.setField(what.section(QLatin1Char('='), 0, 0), what.section(QLatin1Char('='), 1));
            d.post();
        };
        // Clears the operator name when the test ends, even after a failed check returns early.
        auto back = qScopeGuard([] { session().CurrentOperatorName.clear(); });
        // Their save is made under this name, so a refusal of mine can say who changed the row.
        session().CurrentOperatorName = QStringLiteral("李四");
        change(*other, theirs);
        other->applyUpdates();
        session().CurrentOperatorName = QStringLiteral("张三");
        change(*me, mine);
        // Another pending change of the same save must not be written either.
        me->setCurrentRow(1);
        me->edit();
        me->setField(QStringLiteral("ClientName"), QStringLiteral("乙改"));
        me->post();
        QString said;
        // Only ConflictError is caught; any other Error escapes and fails the test.
        try {
            me->applyUpdates();
        } catch (const ConflictError &e) {
            said = e.message();
        }
        if (refusal.isEmpty()) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            QCOMPARE(QueryValue(QStringLiteral("select ClientName from TClient where ClientCode = 'C2'")).toString(), QStringLiteral("乙改"));
        } else {
            // The refusal must name the field or row conflict, the row C1, and state that nothing
            // was saved. C2's rename must be absent from the database while still pending in the
            // list.
            QVERIFY2(said.contains(refusal) && said.contains(QStringLiteral("C1")) && said.contains(QStringLiteral("本次没有保存任何内容")),
                     qPrintable(said));
            QCOMPARE(QueryValue(QStringLiteral("select ClientName from TClient where ClientCode = 'C2'")).toString(), QStringLiteral("乙"));
            QVERIFY(me->hasPendingChanges()); // kept on screen
        }
        QSqlQuery q = Query(QStringLiteral("select ClientTel, ClientFax from TClient where ClientCode = 'C1'"));
        if (tel == QLatin1String("gone")) {
            QVERIFY(!q.next());
        } else {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), tel);
            QCOMPARE(q.value(1).toString(), fax);
        }
    }

    // A row deleted at once is checked the same way, on another connection.
    void deleteNowOfAChangedRow()
    {
        // Deleting at once must check that the row is unchanged since it was read, just as a
        // pending delete is checked at save.
        ExecSql(QStringLiteral("insert into TClient (ClientCode, ClientName, ClientTel) values ('C1', '甲', 'T0')"));
        auto me = clients();
        me->open();
        qxtest::OtherOperator other(*m_db);
        QSqlQuery q(other.db());
        QVERIFY(q.exec(QStringLiteral("update TClient set ClientTel = 'T9'")));
        // The other connection changed ClientTel from T0 to T9 after the read, so the delete is
        // refused and the row stays.
        QVERIFY_THROWS_EXCEPTION(ConflictError, me->deleteNow());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 1);
        // After refresh the list holds T9, so the same delete now succeeds. It is logged once in
        // SysChange as a TClient deletion.
        me->refresh();
        me->deleteNow();
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from SysChange where ChangeTable = 'TClient' and ChangeKind = '删除'")), 1);
    }

    // Rows written in bulk read back exactly as plain statements would
    // have stored them, across the statement and chunk boundaries; a row
    // the database refuses is named and the caller's transaction keeps
    // nothing.
    void bulkInsertKeepsValues()
    {
        // Builds a scratch table whose column types come from schema::columnType for the current
        // back end. types and cols are matched by position.
        const Backend b = Db::backend();
        const QList<ColType> types{ColType::Text, ColType::Memo, ColType::Float, ColType::Int, ColType::Bool, ColType::Date, ColType::DateTime};
        const QStringList cols{QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("f"), QStringLiteral("i"), QStringLiteral("b"),
                               QStringLiteral("d"), QStringLiteral("dt")};
        QStringList defs{QStringLiteral("id ") + schema::columnType(ColType::Auto, b)};
        for (int c = 0; c < cols.size(); ++c)
            defs << cols.at(c) + QLatin1Char(' ') + schema::columnType(types.at(c), b);
        Query(QStringLiteral("create table qx_bulk (%1)").arg(defs.join(QLatin1Char(','))));
        // Three edge-case rows. Row 1 has quotes, a backslash, commas, braces and the word NULL as
        // text, plus the largest 32-bit int. Row 2 is all nulls except a false bool. Row 3 has an
        // empty string (not null), the text "NULL", and negative numbers.
        const QList<QVariantList> special{
            {QStringLiteral("引号\"与\\反斜杠, 逗号 {花括号} 'x' NULL"), QStringLiteral("多行\n文字"), 1234.5678901234, qint64(2147483647), true,
             QDate(2026, 12, 13), QDateTime(QDate(2026, 12, 13), QTime(9, 30, 15))},
            {QString(), QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant()},
            {QStringLiteral(""), QStringLiteral("NULL"), -0.1, qint64(-7), QVariant(), QDate(1999, 1, 1), QVariant()},
        };
        // 3 special rows plus 5200 generated rows give 5203 in total. Generated row i stores i/4
        // in f, so i = 5199 gives 1299.75.
        QList<QVariantList> rows = special;
        for (int i = 0; i < 5200; ++i)
            rows << QVariantList{QStringLiteral("行%1").arg(i), QVariant(), double(i) / 4, qint64(i), i % 2 == 0, QDate(2026, 1, 1).addDays(i % 365), QVariant()};
        // The progress callback records the latest count it was given; after the insert it must
        // equal the full row count.
        int lastReport = 0;
        {
            Transaction tx;
            QVERIFY(BulkInsert(QStringLiteral("qx_bulk"), cols, types, rows, [&](int n) { lastReport = n; return true; }));
            tx.commit();
        }
        QCOMPARE(lastReport, int(rows.size()));
        QCOMPARE(count(QStringLiteral("select count(*) from qx_bulk")), int(rows.size()));
        QCOMPARE(count(QStringLiteral("select count(*) from qx_bulk where i = 5199 and t = '行5199' and f = 1299.75")), 1);
        // The auto ids of the fresh table are taken to be 1, 2 and 3 for the three special rows,
        // in insert order.
        for (int r = 0; r < special.size(); ++r) {
            QSqlQuery q = Query(QStringLiteral("select t, m, f, i, b, d, dt from qx_bulk where id = ?"), {r + 1});
            QVERIFY(NextRow(q));
            const QVariantList &want = special.at(r);
            QCOMPARE(q.value(0).toString(), want.at(0).toString());
            // Distinguishes row 2's null text from row 3's empty text, which both read back as an
            // empty string.
            QCOMPARE(q.value(0).isNull(), want.at(0).isNull());
            QCOMPARE(q.value(1).isNull(), !want.at(1).isValid());
            QCOMPARE(q.value(1).toString(), want.at(1).toString());
            QCOMPARE(q.value(2).toDouble(), want.at(2).toDouble());
            QCOMPARE(q.value(3).toLongLong(), want.at(3).toLongLong());
            QCOMPARE(q.value(4).isNull(), !want.at(4).isValid());
            QCOMPARE(q.value(4).toBool(), want.at(4).toBool());
            // Converts the stored date and date-time back through schema::toColumnValue, since
            // back ends store them differently.
            QCOMPARE(schema::toColumnValue(ColType::Date, q.value(5)), want.at(5).isValid() ? want.at(5) : QVariant());
            QCOMPARE(schema::toColumnValue(ColType::DateTime, q.value(6)).toDateTime(), want.at(6).toDateTime());
        }
        // The database refuses a row in the second statement or chunk.
        Query(QStringLiteral("delete from qx_bulk"));
        // A unique index on i makes one later row collide.
        Query(QStringLiteral("create unique index qx_bulk_i on qx_bulk (i)"));
        // rows[5100] is generated row i = 5097; setting its i to 0 duplicates rows[3], the first
        // generated row.
        rows[5100][3] = qint64(0); // the same as row 3's
        // The throw leaves tx uncommitted, and the final count of 0 shows even rows before the
        // failing chunk are not kept.
        try {
            Transaction tx;
            BulkInsert(QStringLiteral("qx_bulk"), cols, types, rows);
            tx.commit();
            QFAIL("a duplicate was written");
        } catch (const BulkError &e) {
            // The reported range must cover index 5100 and start after index 3, so the error
            // points at the later, refused row.
            QVERIFY2(e.first() <= 5100 && e.last() >= 5100 && e.first() > 3, qPrintable(QStringLiteral("%1-%2").arg(e.first()).arg(e.last())));
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(count(QStringLiteral("select count(*) from qx_bulk")), 0);
        Query(QStringLiteral("drop table qx_bulk"));
    }

    void valuesKeepTheirTypes()
    {
        // Date and bool columns must come back as QDate and bool values, not as strings or
        // numbers.
        Query(QStringLiteral("insert into TPactWarning (PwACode, PwDate, PwFinish) values ('W1', ?, ?)"), {QDate(2026, 5, 4), true});
        DataSet d;
        d.setQuery(QStringLiteral("select PwACode, PwDate, PwFinish from TPactWarning"));
        d.open();
        QCOMPARE(d.field(QStringLiteral("PwDate")).typeId(), int(QMetaType::QDate));
        QCOMPARE(d.field(QStringLiteral("PwDate")).toDate(), QDate(2026, 5, 4));
        QCOMPARE(d.field(QStringLiteral("PwFinish")).typeId(), int(QMetaType::Bool));
        QCOMPARE(d.field(QStringLiteral("PwFinish")).toBool(), true);
    }

    // 3 client rows; a spy on stateChanged counts state changes from here on.
    void editStates()
    {
        addClients(3);
        auto d = clients();
        d->open();
        QSignalSpy states(d.get(), &DataSet::stateChanged);
        // Setting a field while browsing, without edit or append, throws Error.
        QVERIFY_THROWS_EXCEPTION(Error, d->setField(QStringLiteral("ClientName"), QStringLiteral("x")));
        d->edit();
        QCOMPARE(d->state(), DataSet::State::Edit);
        d->setField(QStringLiteral("ClientName"), QStringLiteral("改名"));
        QCOMPARE(d->field(QStringLiteral("ClientName")).toString(), QStringLiteral("改名"));
        // Cancel restores the read value and leaves nothing pending.
        d->cancel();
        QCOMPARE(d->field(QStringLiteral("ClientName")).toString(), QStringLiteral("客户1"));
        QVERIFY(!d->hasPendingChanges());

        // Append adds a row at once (3 to 4), and cancel removes it again.
        d->append();
        QCOMPARE(d->state(), DataSet::State::Insert);
        QCOMPARE(d->rowCount(), 4);
        d->cancel();
        QCOMPARE(d->rowCount(), 3);
        QVERIFY(!d->hasPendingChanges());

        // Moving to another row posts the edit.
        d->setValue(1, d->fieldIndex(QStringLiteral("ClientName")), QStringLiteral("新名"));
        d->setCurrentRow(2);
        QCOMPARE(d->state(), DataSet::State::Browse);
        QCOMPARE(d->rowStatus(1), DataSet::RowStatus::Modified);
        // At least edit, cancel, append and cancel have each emitted stateChanged.
        QVERIFY(states.count() >= 4);

        // A check before posting can refuse and keep the row in edit.
        d->setPostCheck([](const DataSet &ds) {
            return ds.field(QStringLiteral("ClientName")).toString().isEmpty() ? QStringLiteral("名称不能为空！") : QString();
        });
        d->edit();
        d->setField(QStringLiteral("ClientName"), QString());
        QVERIFY_THROWS_EXCEPTION(Error, d->post());
        QCOMPARE(d->state(), DataSet::State::Edit);
    }

    // Three rows, plus one insert, one edit of row 0 (C00001) and one delete of row 1 (C00002),
    // all written by a single applyUpdates. 3 + 1 − 1 leaves 3 rows.
    void applyUpdatesWritesEverything()
    {
        addClients(3);
        auto d = clients();
        d->open();
        d->append();
        d->setField(QStringLiteral("ClientCode"), QStringLiteral("C9"));
        d->setField(QStringLiteral("ClientName"), QStringLiteral("O'Brien 新"));
        d->post();
        d->setCurrentRow(0);
        d->edit();
        d->setField(QStringLiteral("ClientTel"), QStringLiteral("021-1234"));
        d->post();
        d->setCurrentRow(1);
        d->deleteRow();
        QVERIFY(d->hasPendingChanges());
        d->applyUpdates();
        QVERIFY(!d->hasPendingChanges());
        QCOMPARE(count(QStringLiteral("select count(*) from TClient")), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from TClient where ClientCode = 'C00002'")), 0);
        QCOMPARE(QueryValue(QStringLiteral("select ClientTel from TClient where ClientCode = 'C00001'")).toString(), QStringLiteral("021-1234"));
        // The new row got its generated key.
        QVERIFY(d->locate({{QStringLiteral("ClientCode"), QStringLiteral("C9")}}));
        // The inserted row's ClientID is filled in from the database once it is saved.
        const QVariant id = d->field(QStringLiteral("ClientID"));
        QVERIFY(!id.isNull());
        QCOMPARE(QueryValue(QStringLiteral("select ClientName from TClient where ClientID = ?"), {id}).toString(), QStringLiteral("O'Brien 新"));
        // Refresh keeps the current row by its key.
        d->refresh();
        QCOMPARE(d->field(QStringLiteral("ClientCode")).toString(), QStringLiteral("C9"));
    }

    // Three pending changes: an edit of row 0, an insert of BJ-0002, and an insert reusing
    // BJ-0001.
    void failedApplyWritesNothingAndKeepsChanges()
    {
        Query(QStringLiteral("insert into TQuo (QuoACode) values ('BJ-0001')"));
        DataSet d;
        d.setQuery(QStringLiteral("select QuoID, QuoACode, QuoMemo from TQuo"));
        d.setUpdateTable(QStringLiteral("TQuo"));
        d.open();
        d.edit();
        d.setField(QStringLiteral("QuoMemo"), QStringLiteral("changed"));
        d.post();
        d.append();
        d.setField(QStringLiteral("QuoACode"), QStringLiteral("BJ-0002"));
        d.post();
        d.append();
        d.setField(QStringLiteral("QuoACode"), QStringLiteral("BJ-0001")); // taken: the unique index refuses it
        d.post();
        // The third change fails, and neither the earlier insert nor the earlier edit is stored:
        // one row remains and its memo is still empty.
        QVERIFY_THROWS_EXCEPTION(Error, d.applyUpdates());
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 1);
        QVERIFY(QueryValue(QStringLiteral("select QuoMemo from TQuo")).toString().isEmpty());
        QVERIFY(d.hasPendingChanges());
        QCOMPARE(d.rowStatus(0), DataSet::RowStatus::Modified);
        QCOMPARE(d.rowStatus(2), DataSet::RowStatus::Inserted);
        // Row 1 is BJ-0002.
        QVERIFY(d.value(1, QStringLiteral("QuoID")).isNull()); // no key handed out for a row that is not stored
        // Mend the bad row and save again: everything lands once.
        d.setCurrentRow(2);
        d.edit();
        d.setField(QStringLiteral("QuoACode"), QStringLiteral("BJ-0003"));
        d.applyUpdates();
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 3);
        QCOMPARE(QueryValue(QStringLiteral("select QuoMemo from TQuo where QuoACode = 'BJ-0001'")).toString(), QStringLiteral("changed"));
    }

    void headerAndLinesInOneTransaction()
    {
        // "where 1 = 0" returns no rows but still gives the field list, so rows can be appended.
        auto openEmpty = [](DataSet &d, const QString &table) {
            d.setQuery(QStringLiteral("select * from %1 where 1 = 0").arg(table));
            d.setUpdateTable(table);
            d.open();
        };
        // Fills one header row and lineCount line rows carrying the same number, all left pending.
        auto document = [&](const QString &number, int lineCount, DataSet &head, DataSet &lines) {
            openEmpty(head, QStringLiteral("TQuo"));
            openEmpty(lines, QStringLiteral("TQuos"));
            head.append();
            head.setField(QStringLiteral("QuoACode"), number);
            for (int i = 0; i < lineCount; ++i) {
                lines.append();
                lines.setField(QStringLiteral("QuosACode"), number);
                lines.setField(QStringLiteral("QuosGoodsName"), QStringLiteral("不锈钢管"));
            }
        };
        DataSet h1, l1;
        document(QStringLiteral("BJ-9"), 3, h1, l1);
        // applyAll writes the pending changes of every listed data set in one transaction.
        DataSet::applyAll({&h1, &l1});
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos where QuosACode = 'BJ-9'")), 3);

        // The second document's header is refused: its lines stay unwritten too.
        DataSet l2, h2;
        // BJ-9 is already stored, so this header is refused. The lines are listed first, and their
        // count staying at 3 shows those writes were undone too.
        document(QStringLiteral("BJ-9"), 2, h2, l2);
        QVERIFY_THROWS_EXCEPTION(Error, DataSet::applyAll({&l2, &h2}));
        QCOMPARE(count(QStringLiteral("select count(*) from TQuos")), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from TQuo")), 1);
        QVERIFY(l2.hasPendingChanges());
        QVERIFY(h2.hasPendingChanges());
    }

    // The row edited here is deleted in the database before the save.
    void writeConflicts()
    {
        addClients(2);
        auto d = clients();
        d->open();
        d->edit();
        d->setField(QStringLiteral("ClientTel"), QStringLiteral("1"));
        d->post();
        // Another operator deletes the row meanwhile.
        Query(QStringLiteral("delete from TClient where ClientCode = 'C00001'"));
        try {
            d->applyUpdates();
            QFAIL("expected a conflict");
        } catch (const Error &e) {
            // The message must say another operator changed the row; the edit stays pending.
            QVERIFY(e.message().contains(QStringLiteral("其他操作员")));
        }
        QVERIFY(d->hasPendingChanges());
        // Without an update table there is nothing to write to, so applyUpdates throws.
        DataSet noTable;
        noTable.setQuery(QStringLiteral("select ClientName from TClient"));
        noTable.open();
        noTable.edit();
        noTable.setField(0, QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(Error, noTable.applyUpdates());
        DataSet bad;
        bad.setQuery(QStringLiteral("select * from TNoSuchTable"));
        // A failed open leaves the set closed.
        QVERIFY_THROWS_EXCEPTION(Error, bad.open());
        QVERIFY(!bad.isOpen());
    }

    void filterSortLocate()
    {
        // Codes "01"…"05". Indices 1 and 3 (ABC Ltd, abc 贸易) are suppliers, and the other three
        // are customers.
        const QStringList names{QStringLiteral("北京分公司"), QStringLiteral("ABC Ltd"), QStringLiteral("上海总部"), QStringLiteral("abc 贸易"),
                                QStringLiteral("安徽工厂")};
        for (int i = 0; i < names.size(); ++i)
            Query(QStringLiteral("insert into TClient (ClientCode, ClientName, ClientFlag) values (?,?,?)"),
                  {QStringLiteral("0%1").arg(i + 1), names.at(i), i % 2 ? QStringLiteral("供应商") : QStringLiteral("客户")});
        auto d = clients();
        // With a batch size of 2, only 北京分公司 and ABC Ltd are read at first.
        d->setBatchSize(2);
        d->open();
        // The pattern uses % and _ like SQL LIKE. "abc%" matches both ABC Ltd and abc 贸易, so the
        // match ignores case.
        d->setFilter(QStringLiteral("ClientName"), QStringLiteral("abc%"));
        QCOMPARE(d->rowCount(), 1); // of the two rows read so far
        d->fetchAll();
        QCOMPARE(d->rowCount(), 2); // the filter also applies to rows read later
        // Five matches show that this filter replaces the name filter rather than adding to it.
        d->setFilter(QStringLiteral("ClientCode"), QStringLiteral("0_"));
        QCOMPARE(d->rowCount(), 5);
        // Only 北京分公司 contains 公.
        d->setFilter(QStringLiteral("ClientName"), QStringLiteral("%公%"));
        QCOMPARE(d->rowCount(), 1);
        d->clearFilter();
        // A row filter is a predicate over the unfiltered rows, read through sourceValue. It keeps
        // the three customers.
        d->setRowFilter([](const DataSet &ds, int row) { return ds.sourceValue(row, ds.fieldIndex(QStringLiteral("ClientFlag"))) == QStringLiteral("客户"); });
        QCOMPARE(d->rowCount(), 3);
        d->clearFilter();
        // Chinese names sort by their pinyin.
        d->sortBy({{d->fieldIndex(QStringLiteral("ClientName")), true}});
        QStringList sorted;
        for (int r = 0; r < d->rowCount(); ++r)
            sorted << d->value(r, QStringLiteral("ClientName")).toString();
        // By pinyin: 安 (an) < 北 (bei) < 上 (shang).
        QCOMPARE(sorted.indexOf(QStringLiteral("安徽工厂")) < sorted.indexOf(QStringLiteral("北京分公司")), true);
        QCOMPARE(sorted.indexOf(QStringLiteral("北京分公司")) < sorted.indexOf(QStringLiteral("上海总部")), true);
        d->sortBy({{d->fieldIndex(QStringLiteral("ClientCode")), false}});
        QCOMPARE(d->value(0, QStringLiteral("ClientCode")).toString(), QStringLiteral("05"));
        // Sorting keeps the current row.
        QVERIFY(d->locate({{QStringLiteral("ClientCode"), QStringLiteral("03")}}));
        // An empty list removes the sort and still keeps the located row current.
        d->sortBy({});
        QCOMPARE(d->field(QStringLiteral("ClientCode")).toString(), QStringLiteral("03"));
    }

    void sums()
    {
        // 50 rows of i × 1.5. The total is 1.5 × 1275 = 1912.5.
        for (int i = 1; i <= 50; ++i)
            Query(QStringLiteral("insert into TQuos (QuosMoney) values (?)"), {i * 1.5});
        DataSet d;
        d.setQuery(QStringLiteral("select QuosItemID, QuosMoney from TQuos"));
        d.setUpdateTable(QStringLiteral("TQuos"));
        d.setBatchSize(10);
        d.open();
        QVERIFY(d.canFetchMore());
        // Only 10 rows are read, yet the full total comes back, so it is counted by the database.
        QCOMPARE(d.sum(QStringLiteral("QuosMoney")), 1912.5); // counted by the database
        QCOMPARE(d.rowCount(), 10);
        d.edit();
        // Row 0 holds 1.5; changing it to 100 raises the sum to 2011.
        d.setField(QStringLiteral("QuosMoney"), 100.0);
        d.post();
        QCOMPARE(d.sum(QStringLiteral("QuosMoney")), 1912.5 - 1.5 + 100.0); // pending edits count
        // An unknown field sums to 0.
        QCOMPARE(d.sum(QStringLiteral("nope")), 0.0);
    }

    void swapRowsAndModel()
    {
        addClients(3);
        auto d = clients();
        d->setBatchSize(2);
        d->open();
        // The model shows the rows the data set has read, 2 of 3 so far, and fetchMore through the
        // model reads the rest.
        DataSetModel m(d.get());
        QCOMPARE(m.rowCount(), 2);
        QVERIFY(m.canFetchMore({}));
        m.fetchMore({});
        QCOMPARE(m.rowCount(), 3);
        const int nameCol = d->fieldIndex(QStringLiteral("ClientName"));
        // FieldNameRole on a horizontal header gives the field name rather than a display title.
        QCOMPARE(m.headerData(nameCol, Qt::Horizontal, DataSetModel::FieldNameRole).toString(), QStringLiteral("ClientName"));
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // Editing through the model makes row 2 current and puts the set into Edit.
        QVERIFY(m.setData(m.index(2, nameCol), QStringLiteral("改")));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(d->currentRow(), 2);
        QCOMPARE(d->state(), DataSet::State::Edit);
        // The edited value moves with its row, and the current row follows it to 1.
        d->swapRows(1, 2);
        QCOMPARE(m.data(m.index(1, nameCol)).toString(), QStringLiteral("改"));
        QCOMPARE(d->currentRow(), 1);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        // Append and cancel each show up in the model as one inserted or removed row; close
        // empties the model.
        d->append();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(m.rowCount(), 4);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        d->cancel();
        QCOMPARE(removed.count(), 1);
        d->close();
        QCOMPARE(m.rowCount(), 0);
    }
};

} // namespace

// Returns a new object created with new; whoever calls this owns it.
QObject *makeDataSetTests() { return new DataSetTests; }

#include "DataSetTests.moc"
