// Two operators on one register record: the window's operator edits while
// another operator, at another machine, saves first. Same field refused
// with who and when, the edit kept or dropped as chosen; other fields both
// kept; a record deleted meanwhile refused.
#include "FollowupFixture.h"

#include "followup/FollowupFrm.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

using namespace qx;
using namespace qx::followup;
using namespace ftest;

namespace {

// Runs each of three record windows through a save that meets another operator's earlier write to
// the same row. The Register entries give each window its table, code column, key column, seed row
// and two distinct fields, and editsMeeting_data crosses every register with four cases.
// editsMeeting seeds the row, opens the window, locates the row by code, enters edit mode and
// changes one field in the window only. A second connection then changes that field or the other
// one, or deletes the row, and journals the change in SysChange. The save's joined messages, the
// window's edit state and the stored values show whether the edit was refused, kept or dropped.
struct Register {
    const char *name;
    std::function<ui::RecordWindow *()> open;
    QString table, code, keyField;
    QVariantMap row;
    QString field, other; // two fields the operators change
};

// Builds the list anew on every call, so each open lambda returns a fresh window that the caller
// owns; editsMeeting holds it in a unique_ptr. field and other are always different columns, so
// the "other field" case writes a column the window's operator never touched.
QList<Register> registers()
{
    return {
        {"票据", [] { return new TfrmCheck; }, QStringLiteral("TCheck"), QStringLiteral("PjACode"), QStringLiteral("PjID"),
         {{"PjACode", "PJ-1"}, {"PjMaker", "Admin"}, {"PjDate", QDate(2026, 12, 8)}, {"PjSCode", "XII 04581207"}, {"PjType", "转账支票"},
          {"PjMoney", 100.0}, {"PjFkComp", "杭州启明电气有限公司"}, {"PjSkComp", "华东机电设备有限公司"}},
         QStringLiteral("PjUse"), QStringLiteral("PjRemark")},
        {"货物寄送", [] { return new TfrmSend; }, QStringLiteral("TSend"), QStringLiteral("SendCode"), QStringLiteral("SendID"),
         {{"SendCode", "JS-1"}, {"SendMaker", "Admin"}, {"SendDate", QDate(2026, 12, 8)}, {"SendSjComp", "华东机电设备有限公司"},
          {"SendGoods", "样品"}, {"SendComp", "顺丰速运"}, {"SendNo", "SF1"}, {"SendType", "快递"}},
         QStringLiteral("SendGoods"), QStringLiteral("SendNo")},
        {"收支", [] { return new TfrmPayAndRec; }, QStringLiteral("TPayAndRec"), QStringLiteral("PrCode"), QStringLiteral("PrID"),
         {{"PrCode", "SZ-1"}, {"PrMaker", "Admin"}, {"PrDate", QDate(2026, 12, 8)}, {"PrComp", "华东机电设备有限公司"}, {"PrType", "差旅费"},
          {"PrResponsiDept", "总经理办公室"}, {"POrR", "付款"}},
         QStringLiteral("PrReason"), QStringLiteral("PrResponsible")},
    };
}

} // namespace

class TwoOperatorRegisterTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

    // The other operator's write, journalled as his program on his machine
    // journals it.
    static void theyWrite(QSqlDatabase db, const QString &sql, const QVariantList &params, const QString &table, const QString &kind,
                          const QVariant &key)
    {
        // Runs the given statement on the other connection, then adds a SysChange row naming the
        // table, the key as text, the change kind, a fixed operator and source, and the current
        // time. A failed QVERIFY returns only from this helper, so editsMeeting goes on after the
        // failure is recorded.
        QSqlQuery q(db);
        QVERIFY(q.prepare(sql));
        for (const QVariant &v : params)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.prepare(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                         "values (?,?,?,?,?,?)")));
        // The time goes through dialect::bindValue for the current backend, so each database
        // receives it in its own date form; the key from InsertRow is journalled as its decimal
        // string.
        for (const QVariant &v : QVariantList{table, key.toString(), kind, QStringLiteral("李四"), QStringLiteral("pc-lisi:1"),
                                              dialect::bindValue(qxtest::currentBackend(), QDateTime::currentDateTime())})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

private slots:
    // Each data row gets its own scratch database, so the row seeded by one case never meets
    // another case; cleanup drops it. The session's department and business date are set before
    // seedFirm runs.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
        session().CurrentOperatorDept = QStringLiteral("总经理办公室");
        session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
    }
    void cleanup() { m_db.reset(); }

    // told is a substring the joined save messages must contain; empty means the save must
    // succeed. Only the same-field case runs with both answers to the refusal question; the
    // other-field and delete cases answer true.
    void editsMeeting_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("theirs"); // same / other / delete
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("told");   // part of the refusal; empty: saved
        // Row names join the register name and the case, e.g. "票据, same field, 刷新".
        for (int i = 0; i < registers().size(); ++i) {
            const QByteArray n = registers().at(i).name;
            QTest::newRow(QByteArray(n + ", same field, 刷新").constData()) << i << "same" << true << "已被李四于";
            QTest::newRow(QByteArray(n + ", same field, 继续修改").constData()) << i << "same" << false << "已被李四于";
            QTest::newRow(QByteArray(n + ", other field").constData()) << i << "other" << true << "";
            QTest::newRow(QByteArray(n + ", deleted meanwhile").constData()) << i << "delete" << true << "删除";
        }
    }
    void editsMeeting()
    {
        QFETCH(int, which);
        QFETCH(QString, theirs);
        QFETCH(bool, refresh);
        QFETCH(QString, told);
        const Register r = registers().at(which);
        // The returned key is used only as the SysChange key; the window and every query find the
        // row by its code column.
        const qint64 id = InsertRow(r.table, r.row);
        const QString code = r.row.value(r.code).toString();
        mdtest::Messages m;
        std::unique_ptr<ui::RecordWindow> w(r.open());
        // 1366 wide matches the offscreen screen that main configures, so the window is checked at
        // the smallest width it must fit.
        w->resize(1366, 640);
        w->show();
        QVERIFY(w->data()->locate({{r.code, code}}));
        click(w.get(), "btnEdit");
        // If edit mode was refused, the failure text shows whatever messages the window raised.
        QVERIFY2(w->isEditing(), qPrintable(m.texts.join(QLatin1Char('|'))));
        // The value exists only in the window's buffer until Save.
        w->data()->setField(r.field, QStringLiteral("我的"));

        qxtest::OtherOperator other(*m_db);
        // Every write and every storedOf read uses this filter, so each one touches only the
        // seeded row.
        const QString where = QStringLiteral(" where %1 = ?").arg(r.code);
        if (theirs == QLatin1String("same"))
            theyWrite(other.db(), QStringLiteral("update %1 set %2 = '他的'").arg(r.table, r.field) + where, {code}, r.table, QStringLiteral("修改"), id);
        else if (theirs == QLatin1String("other"))
            theyWrite(other.db(), QStringLiteral("update %1 set %2 = '他的'").arg(r.table, r.other) + where, {code}, r.table, QStringLiteral("修改"), id);
        else
            theyWrite(other.db(), QStringLiteral("delete from %1").arg(r.table) + where, {code}, r.table, QStringLiteral("删除"), id);

        // Clearing first leaves only the save's messages in said. The answer decides the refusal:
        // true leaves edit mode and shows the stored values, false stays in edit with the
        // operator's own value.
        m.clear();
        m.answer = refresh;
        click(w.get(), "btnSave");
        const QString said = m.texts.join(QLatin1Char('|'));
        auto storedOf = [&](const QString &f) { return QueryValue(QStringLiteral("select %1 from %2").arg(f, r.table) + where, {code}).toString(); };
        // Other-field case: the save succeeds, edit mode ends, and both writes survive, the
        // operator's in field and the other's in other.
        if (told.isEmpty()) {
            QVERIFY2(!w->isEditing(), qPrintable(said));
            QCOMPARE(storedOf(r.field), QStringLiteral("我的"));
            QCOMPARE(storedOf(r.other), QStringLiteral("他的"));
            return;
        }
        // Every refusal must name the record code and say that nothing was saved.
        QVERIFY2(said.contains(told) && said.contains(code) && said.contains(QStringLiteral("本次没有保存任何内容")), qPrintable(said));
        QCOMPARE(w->isEditing(), !refresh);
        // Delete rows always answer true, so the line above expects edit mode to end; the save
        // must not put the row back.
        if (theirs == QLatin1String("delete")) {
            QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(r.table) + where, {code}), 0);
            return;
        }
        // The other operator's value stays stored whatever the answer; only the window's buffer
        // differs.
        QCOMPARE(storedOf(r.field), QStringLiteral("他的"));
        QCOMPARE(w->data()->field(r.field).toString(), refresh ? QStringLiteral("他的") : QStringLiteral("我的"));
    }
};

QXTEST_REGISTER(TwoOperatorRegisterTests, true);

#include "TwoOperatorRegisterTests.moc"
