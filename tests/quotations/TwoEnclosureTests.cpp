// Two operators on one enclosure of 壳体资料管理: the window's operator
// edits or deletes while another, at another machine, saves first. The
// same field, or a row gone, refuses the save with who and when (刷新 or
// 继续修改 as chosen) and writes nothing; other fields are both kept.
#include "QuoteFixture.h"
#include "support/Modal.h"
#include "support/Mouse.h"

#include "core/Conflict.h"
#include "core/DataSet.h"
#include "quotations/KetiFrm.h"
#include "widgets/DataGrid.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

using namespace qx;
using namespace qx::quotations;

namespace {

// Drives the enclosure window TfrmKeTi the way a person would, with clicks, typed keys and picks
// from a tree, while a second connection from qxtest::OtherOperator writes to TKeTi and journals
// each write in SysChange under kWho. init seeds KT-01 and KT-02 and grants three rights. Each
// test opens the window, selects or starts a record and edits it, lets the other connection write,
// then saves. It then checks what the recorder m_said caught and what stored() reads back. kWho is
// the name the refusals are expected to quote, as in 已被李四于.
const QString kWho = QStringLiteral("李四");

// The other operator's statement, journalled as his program on his
// machine journals it.
void theyWrite(QSqlDatabase db, const QString &sql, const QVariantList &params, const QString &kind, const QString &code)
{
    // The data statement and its SysChange row commit in one transaction, so the window never sees
    // his change without the journal entry naming who made it. A failing QVERIFY here returns from
    // this helper, not from the calling test.
    QSqlQuery q(db);
    QVERIFY(db.transaction());
    QVERIFY2(q.prepare(sql), qPrintable(sql));
    for (const QVariant &v : params)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // The journal row carries the table TKeTi, the key text built from the code, the kind (删除, 修改
    // or 新增), kWho, a source tag, and the current time in the format the backend binds.
    QVERIFY(q.prepare(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                     "values (?,?,?,?,?,?)")));
    for (const QVariant &v : QVariantList{QStringLiteral("TKeTi"), journal::keyText({code}), kind, kWho, QStringLiteral("pc-lisi:1"),
                                          dialect::bindValue(qxtest::currentBackend(), QDateTime::currentDateTime())})
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(db.commit());
}

// "name", "spec", "price" (his value: 他的 / 220) or "delete" on KT-01.
void theirChange(QSqlDatabase db, const QString &what)
{
    // Only KT-01 is ever changed this way. KT-02 stays as seeded, and editsMeeting checks that
    // after every row.
    const QString code = QStringLiteral("KT-01");
    if (what == QLatin1String("delete")) {
        theyWrite(db, QStringLiteral("delete from TKeTi where KtCode = ?"), {code}, QStringLiteral("删除"), code);
        return;
    }
    // "name" maps to KtName, "spec" to KtSpec, and any other word to KtPrice. For example, "price"
    // writes 220.0, while "name" and "spec" both write the text 他的.
    const QString column = what == QLatin1String("name") ? QStringLiteral("KtName")
                         : what == QLatin1String("spec") ? QStringLiteral("KtSpec")
                                                         : QStringLiteral("KtPrice");
    const QVariant value = what == QLatin1String("price") ? QVariant(220.0) : QVariant(QStringLiteral("他的"));
    theyWrite(db, QStringLiteral("update TKeTi set %1 = ? where KtCode = ?").arg(column), {value, code}, QStringLiteral("修改"), code);
}

// Finds a line edit by object name, or null if there is none; typeInto checks for null before
// using it.
QLineEdit *box(TfrmKeTi &w, const char *name) { return w.findChild<QLineEdit *>(QLatin1String(name)); }

// Into an editable box as a person types: click, select all, the keys.
void typeInto(TfrmKeTi &w, const char *name, const QString &text)
{
    // A missing or read-only box fails here. That way, typing while the window is not in edit mode
    // shows up as a failure instead of doing nothing.
    QLineEdit *e = box(w, name);
    QVERIFY2(e && !e->isReadOnly(), name);
    QTest::mouseClick(e, Qt::LeftButton);
    // Ctrl+A selects the old text so the typed text replaces it instead of being added to it.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    qxtest::typeText(e, text);
}

void clickButton(TfrmKeTi &w, const char *name)
{
    // A disabled button fails the test here instead of taking a click that does nothing.
    QPushButton *b = w.button(QLatin1String(name));
    QVERIFY2(b && b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void clickRow(TfrmKeTi &w, const QString &code)
{
    // Finds the data set's row for the code, scrolls the KtCode cell into view and clicks its
    // centre. The last check confirms that the click really moved the current record; a row that
    // is not found fails at once.
    qx::ui::DataGrid *grid = w.grid();
    const int row = w.data()->findRow({{QStringLiteral("KtCode"), code}});
    QVERIFY(row >= 0);
    const QModelIndex at = grid->model()->index(row, grid->columnOf(QStringLiteral("KtCode")));
    static_cast<QAbstractItemView *>(grid)->scrollTo(at);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    QCOMPARE(w.data()->field(QStringLiteral("KtCode")).toString(), code);
}

// A category picked through the drop-down's tree, with one click.
void pickCategory(TfrmKeTi &w, const QString &node)
{
    // Opens the picker with its button and waits until it shows. It then clicks the one item that
    // matches exactly at any depth, and waits for the picker to close. Zero matches, or more than
    // one, fail the test.
    QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("btnKtType")), Qt::LeftButton);
    TfrmKeTiType *picker = w.typePicker();
    QTRY_VERIFY(picker->isVisible());
    const auto found = picker->tree()->findItems(node, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(picker->tree()->viewport(), Qt::LeftButton, {}, picker->tree()->visualItemRect(found.first()).center());
    QTRY_VERIFY(!picker->isVisible());
}

// What is stored of KT-01 (and KT-02): name, spec, price, code (which of
// the two codes holds the row), rows.
QString stored(const QString &what)
{
    auto value = [](const char *sql) { return qx::QueryValue(QLatin1String(sql)).toString(); };
    if (what == QLatin1String("name"))
        return value("select KtName from TKeTi where KtCode in ('KT-01', 'KT-05')");
    if (what == QLatin1String("spec"))
        return value("select KtSpec from TKeTi where KtCode in ('KT-01', 'KT-05')");
    if (what == QLatin1String("price"))
        return QString::number(qx::QueryValue(QStringLiteral("select KtPrice from TKeTi where KtCode in ('KT-01', 'KT-05')")).toDouble());
    if (what == QLatin1String("code"))
        return value("select KtCode from TKeTi where KtCode in ('KT-01', 'KT-05')");
    // Any other word, "rows" in the tables, falls through to the count, which is 0 once the row is
    // deleted.
    return value("select count(*) from TKeTi where KtCode in ('KT-01', 'KT-05')");
}

} // namespace

// Each test function gets a fresh scratch database and message recorder from init, and cleanup
// releases both.
class TwoEnclosureTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Records the texts and titles of messages instead of showing boxes. Its answer is set before
    // a save to the reply the refusal gets. conflictBoxAnswers resets it so that real boxes
    // appear.
    std::unique_ptr<mdtest::Messages> m_said;

private slots:
    void init()
    {
        // The database is created before the recorder, and cleanup releases them in the reverse
        // order.
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        // The three rights are granted by code before any window opens.
        for (const char *code : {"Y01Y02A3B02B1", "Y01Y02A3B02B2", "Y01Y02A3B02B3"})
            qtest::setRight(QLatin1String(code), true);
        // KT-01 is priced 100 in category 01 and KT-02 is priced 80 in category 02. The expected
        // price=100 and KT-02's 非标箱 both come from these rows.
        for (const QVariantList &row : {QVariantList{QStringLiteral("KT-01"), QStringLiteral("标准机柜"), QStringLiteral("600×800"), 100.0, QStringLiteral("01")},
                                        QVariantList{QStringLiteral("KT-02"), QStringLiteral("非标箱"), QStringLiteral("300×400"), 80.0, QStringLiteral("02")}})
            Query(QStringLiteral("insert into TKeTi (KtCode, KtName, KtSpec, KtModel, KtPrice, KtType) values (?, ?, ?, 'GGD', ?, ?)"), row);
    }
    void cleanup()
    {
        m_said.reset();
        m_db.reset();
    }

    void editsMeeting_data()
    {
        QTest::addColumn<QString>("mine");   // name, price, code (to KT-05), delete
        QTest::addColumn<QString>("theirs"); // see theirChange
        QTest::addColumn<bool>("refresh");   // the answer to the refusal
        // A non-empty told is a substring the refusal must contain. Each after entry is a
        // key=value pair checked through stored().
        QTest::addColumn<QString>("told");   // part of the refusal; empty: done
        QTest::addColumn<QStringList>("after");
        QTest::newRow("name by both, 刷新") << "name" << "name" << true << "“KT-01 标准机柜”的“壳体名称”已被李四于"
                                          << QStringList{"name=他的", "price=100"};
        QTest::newRow("name by both, 继续修改") << "name" << "name" << false << "的“壳体名称”已被李四于" << QStringList{"name=他的"};
        QTest::newRow("price by both") << "price" << "price" << true << "的“壳体单价”已被李四于" << QStringList{"price=220"};
        // Different fields give no refusal, and both changes are kept: name=我的 is mine and spec=他的
        // is his.
        QTest::newRow("name and spec") << "name" << "spec" << true << "" << QStringList{"name=我的", "spec=他的"};
        QTest::newRow("price and name") << "price" << "name" << true << "" << QStringList{"name=他的", "price=150"};
        // My new code and his new name both land on the one row, now KT-05, and exactly one row
        // remains.
        QTest::newRow("code and name") << "code" << "name" << true << "" << QStringList{"code=KT-05", "name=他的", "rows=1"};
        QTest::newRow("name, deleted meanwhile") << "name" << "delete" << true << "壳体资料“KT-01 标准机柜”已被李四于" << QStringList{"rows=0"};
        QTest::newRow("name, deleted meanwhile, 继续修改") << "name" << "delete" << false << "删除" << QStringList{"rows=0"};
        // My delete comes after his price change. It is refused, and the row stays with his price
        // of 220.
        QTest::newRow("delete, changed meanwhile") << "delete" << "price" << true << "的“壳体单价”已被李四于" << QStringList{"rows=1", "price=220"};
        // When both sides delete, the only message is the confirmation, and no row is left.
        QTest::newRow("delete, deleted meanwhile") << "delete" << "delete" << true << "" << QStringList{"rows=0"};
    }
    void editsMeeting()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(bool, refresh);
        QFETCH(QString, told);
        QFETCH(QStringList, after);
        TfrmKeTi w;
        QVERIFY(qxtest::activate(&w));
        // Clicking KT-02 first makes selecting KT-01 a real change of current row.
        clickRow(w, QStringLiteral("KT-02"));
        clickRow(w, QStringLiteral("KT-01"));
        // The other connection opens only after the window has loaded KT-01, so the window holds
        // the values from before his write.
        qxtest::OtherOperator other(*m_db);

        // For a delete, his change lands before the click. Clearing the recorder makes texts[0]
        // the delete confirmation.
        if (mine == QLatin1String("delete")) {
            theirChange(other.db(), theirs);
            m_said->clear();
            clickButton(w, "btnDelete");
        } else {
            clickButton(w, "btnEdit");
            QVERIFY(w.isEditing());
            if (mine == QLatin1String("name"))
                typeInto(w, "edtKtName", QStringLiteral("我的"));
            else if (mine == QLatin1String("price"))
                typeInto(w, "edtKtPrice", QStringLiteral("150"));
            else
                typeInto(w, "edtKtCode", QStringLiteral("KT-05"));
            // His write comes after my typing and before my save, so the save itself must notice
            // it.
            theirChange(other.db(), theirs);
            m_said->clear();
            // true stands for 刷新 and false for 继续修改.
            m_said->answer = refresh;
            clickButton(w, "btnSave");
        }
        const QString said = m_said->texts.join(QLatin1Char('|'));
        // An entry such as "price=220" is rebuilt from its key and stored(key), and the result
        // must equal the entry.
        for (const QString &a : after)
            QCOMPARE(a.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + stored(a.section(QLatin1Char('='), 0, 0)), a);
        QCOMPARE(qx::QueryValue(QStringLiteral("select KtName from TKeTi where KtCode = 'KT-02'")).toString(), QStringLiteral("非标箱"));

        if (mine == QLatin1String("delete")) {
            QCOMPARE(m_said->texts.value(0), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
            if (told.isEmpty()) {
                QCOMPARE(m_said->texts.size(), 1);
                QCOMPARE(w.data()->findRow({{QStringLiteral("KtCode"), QStringLiteral("KT-01")}}), -1);
                return;
            }
            // A refused delete names the field and KT-01, and the window reloads the stored row,
            // so the price box shows 220.00.
            QVERIFY2(m_said->last().contains(told) && m_said->last().contains(QStringLiteral("KT-01")), qPrintable(said));
            // The list shows what is stored now.
            QCOMPARE(w.data()->field(QStringLiteral("KtCode")).toString(), QStringLiteral("KT-01"));
            QCOMPARE(box(w, "edtKtPrice")->text(), QStringLiteral("220.00"));
            return;
        }
        // No refusal is expected, so edit mode ends and nothing is said.
        if (told.isEmpty()) {
            QVERIFY2(!w.isEditing(), qPrintable(said));
            QVERIFY2(m_said->texts.isEmpty(), qPrintable(said));
            // The saved row is shown as stored, the other's change included.
            QCOMPARE(box(w, "edtKtName")->text(), stored(QStringLiteral("name")));
            return;
        }
        // Which record and field, who, and that nothing was saved.
        QVERIFY2(said.contains(told) && said.contains(QStringLiteral("本次没有保存任何内容")), qPrintable(said));
        QCOMPARE(m_said->titles.last(), QStringLiteral("询问"));
        QCOMPARE(w.isEditing(), !refresh);
        // If his change was a delete, 刷新 drops KT-01 from the window's data, while 继续修改 keeps
        // editing with nothing further to check.
        if (theirs == QLatin1String("delete")) {
            if (refresh)
                QCOMPARE(w.data()->findRow({{QStringLiteral("KtCode"), QStringLiteral("KT-01")}}), -1);
            return;
        }
        if (mine == QLatin1String("name"))
            QCOMPARE(box(w, "edtKtName")->text(), refresh ? QStringLiteral("他的") : QStringLiteral("我的"));
        // 刷新 ends the case here. With 继续修改 the window is still editing the edit it kept.
        if (refresh)
            return;
        // A kept edit is refused again until shown afresh.
        m_said->clear();
        // The second save is answered 刷新. Afterwards editing must end and storage must still match
        // after.
        m_said->answer = true;
        clickButton(w, "btnSave");
        QVERIFY2(m_said->last().contains(QStringLiteral("已被李四于")), qPrintable(m_said->texts.join(QLatin1Char('|'))));
        QVERIFY(!w.isEditing());
        for (const QString &a : after)
            QCOMPARE(a.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + stored(a.section(QLatin1Char('='), 0, 0)), a);
    }

    // The refusal as a real box, closed every way a person closes it: only
    // 刷新 drops the edit for what is stored.
    void conflictBoxAnswers_data() { qxtest::addConflictAnswerRows(); }
    // The answer and refreshed columns come from qxtest::addConflictAnswerRows.
    void conflictBoxAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, refreshed);
        TfrmKeTi w;
        QVERIFY(qxtest::activate(&w));
        clickRow(w, QStringLiteral("KT-01"));
        clickButton(w, "btnEdit");
        typeInto(w, "edtKtName", QStringLiteral("我的"));
        qxtest::OtherOperator other(*m_db);
        theirChange(other.db(), QStringLiteral("name"));
        m_said.reset(); // real boxes from here on
        QString text;
        // answerBox closes whatever box opens with the given answer and copies the box's text into
        // text.
        const auto driver = qxtest::answerBox(answer, &text);
        clickButton(w, "btnSave");
        // The box must have been seen, closed, and named msgAskChoice.
        QVERIFY(driver->seen() && !driver->leftOpen());
        QCOMPARE(driver->name(), QStringLiteral("msgAskChoice"));
        QVERIFY2(text.contains(QStringLiteral("“KT-01 标准机柜”的“壳体名称”已被李四于")) && text.contains(QStringLiteral("本次没有保存任何内容")),
                 qPrintable(text));
        QVERIFY(w.isVisible()); // the box's Esc is not the window's
        QCOMPARE(w.isEditing(), !refreshed);
        QCOMPARE(box(w, "edtKtName")->text(), refreshed ? QStringLiteral("他的") : QStringLiteral("我的"));
        // Whatever the answer, storage keeps his name, because a refused save writes nothing.
        QCOMPARE(stored(QStringLiteral("name")), QStringLiteral("他的"));
    }

    // The same new code saved first by the other operator: refused as
    // taken, the typed enclosure kept on screen, his row left alone.
    void sameNewCodeByBoth()
    {
        TfrmKeTi w;
        QVERIFY(qxtest::activate(&w));
        clickButton(w, "btnNew");
        typeInto(w, "edtKtCode", QStringLiteral("KT-09"));
        typeInto(w, "edtKtName", QStringLiteral("我的"));
        // The category is picked through the tree. The final count checks that KtType became 02
        // this way.
        pickCategory(w, QStringLiteral("02-非标箱体"));
        qxtest::OtherOperator other(*m_db);
        // His insert of KT-09 is journalled as 新增, before my save.
        theyWrite(other.db(), QStringLiteral("insert into TKeTi (KtCode, KtName, KtType) values ('KT-09', '他的', '01')"), {},
                  QStringLiteral("新增"), QString());
        m_said->clear();
        clickButton(w, "btnSave");
        // Exactly one message is said: the code is taken. The window stays in edit mode with my
        // name, and his row stays as he stored it.
        QCOMPARE(m_said->texts, QStringList{QStringLiteral("壳体编号“KT-09”已经存在，请重新输入！")});
        QVERIFY(w.isEditing());
        QCOMPARE(box(w, "edtKtName")->text(), QStringLiteral("我的"));
        QCOMPARE(mdtest::count(QStringLiteral("select count(*) from TKeTi where KtCode = 'KT-09'")), 1);
        QCOMPARE(qx::QueryValue(QStringLiteral("select KtName from TKeTi where KtCode = 'KT-09'")).toString(), QStringLiteral("他的"));
        // Another code goes through.
        typeInto(w, "edtKtCode", QStringLiteral("KT-10"));
        m_said->clear();
        clickButton(w, "btnSave");
        QVERIFY2(m_said->texts.isEmpty(), qPrintable(m_said->last()));
        QCOMPARE(mdtest::count(QStringLiteral("select count(*) from TKeTi where KtCode = 'KT-10' and KtName = '我的' and KtType = '02'")), 1);
    }
};

QXTEST_REGISTER(TwoEnclosureTests, true);
#include "TwoEnclosureTests.moc"
