// Two operators on one print menu of 报表配置: the window's operator edits,
// deletes or moves an entry while another, at another machine, saves
// first. The same entry's field, or an entry gone or moved, refuses with
// who and when and writes nothing; other fields and entries are both kept.
#include "support/Modal.h"
#include "support/Mouse.h"
#include "support/TestBackends.h"

#include "core/Conflict.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "reports/ui/Fr3MngFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

using namespace qx;

namespace {

// PrintID of the one print menu that init seeds and that every statement, journal key and stored()
// query addresses. Its entries are numbered 1 to 3.
constexpr int kMenu = 90;
// Operator name written as ChangeOName in each journal row. The refusal fragments the tests look
// for, changed() and "已被…于", quote this same name, so the two must change together.
const QString kWho = QStringLiteral("李四");

// The other operator's statements, journalled per entry as his program on
// his machine journals them.
void theyWrite(QSqlDatabase db, const QList<std::pair<QString, QVariantList>> &statements, const QString &kind, const QList<int> &ids)
{
    QSqlQuery q(db);
    // Statements and journal rows are committed in one transaction, so the window never sees a
    // change without its journal row. A failing prepare or exec ends the test with the SQL or the
    // driver's error text.
    QVERIFY(db.transaction());
    for (const auto &[sql, params] : statements) {
        QVERIFY2(q.prepare(sql), qPrintable(sql));
        for (const QVariant &v : params)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // One SysChange row per number in ids, keyed by journal::keyText of the PrintID and mniID
    // pair. An empty ids list, as in newEntriesMeeting, commits the statements with no journal at
    // all.
    for (int id : ids) {
        QVERIFY(q.prepare(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                         "values (?,?,?,?,?,?)")));
        // The change time is bound through dialect::bindValue for the backend under test, so the
        // same code writes it on SQLite and PostgreSQL.
        for (const QVariant &v : QVariantList{QStringLiteral("DicPrints"), journal::keyText({kMenu, id}), kind, kWho, QStringLiteral("pc-lisi:1"),
                                              dialect::bindValue(qxtest::currentBackend(), QDateTime::currentDateTime())})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(db.commit());
}

// "caption:N", "memo:N", "delete:N" (N: mniID) or "swap" (entries 1 and 2
// trade numbers).
void theirChange(QSqlDatabase db, const QString &what)
{
    // For "caption:1", kind is "caption" and id is 1. "swap" has no colon, so the second section
    // is empty and toInt gives 0; only the last branch, which ignores id, can run.
    const QString kind = what.section(QLatin1Char(':'), 0, 0);
    const int id = what.section(QLatin1Char(':'), 1).toInt();
    if (kind == QLatin1String("caption") || kind == QLatin1String("memo")) {
        // Both fields get the same text "他的", journalled as 修改 of that one entry. The tests tell
        // caption from memo only by which column they read back.
        const QString column = kind == QLatin1String("caption") ? QStringLiteral("mniCaption") : QStringLiteral("mniFr3Memo");
        theyWrite(db, {{QStringLiteral("update DicPrints set %1 = ? where PrintID = ? and mniID = ?").arg(column), {QStringLiteral("他的"), kMenu, id}}},
                  QStringLiteral("修改"), {id});
    } else if (kind == QLatin1String("delete")) {
        theyWrite(db, {{QStringLiteral("delete from DicPrints where PrintID = ? and mniID = ?"), {kMenu, id}}}, QStringLiteral("删除"), {id});
    } else {
        // One update trades numbers 1 and 2 through the case expression. Both numbers are
        // journalled, since both entries the window holds have changed.
        theyWrite(db, {{QStringLiteral("update DicPrints set mniID = case when mniID = 1 then 2 else 1 end where PrintID = ? and mniID in (1, 2)"), {kMenu}}},
                  QStringLiteral("修改"), {1, 2});
    }
}

// Captions as stored, in number order; memos likewise.
QStringList stored(const char *column = "mniCaption")
{
    QStringList l;
    // Read through the test's own connection and ordered by mniID. A swap therefore shows as two
    // captions trading places, and a delete as a shorter list.
    for (QSqlQuery q = Query(QStringLiteral("select %1 from DicPrints where PrintID = ? order by mniID").arg(QLatin1String(column)), {kMenu}); q.next();)
        l << q.value(0).toString();
    return l;
}

} // namespace

// Each test gets a fresh database from init, opens the window with open() and drives it by mouse
// and input method. m_said collects every message as "title|text". m_answer is what the hook
// answers, so a test sets it before the click that may ask.
class TwoOperatorFr3Tests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<TfrmFr3Mng> m_w;
    QStringList m_said;
    bool m_answer = true;

    void open()
    {
        m_w = std::make_unique<TfrmFr3Mng>();
        m_w->resize(1100, 650);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        // Moves the menus dataset to PrintID kMenu, so the entries grid shows the three seeded
        // entries. A failed locate stops the test before anything is clicked.
        QVERIFY(m_w->menus()->locate({{QStringLiteral("PrintID"), kMenu}}));
    }
    void click(const char *name)
    {
        QPushButton *b = m_w->button(QLatin1String(name));
        QVERIFY2(b && b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void clickEntry(int row)
    {
        ui::DataGrid *grid = m_w->entryGrid();
        // Clicks the centre of the caption cell so the selection goes through the grid as a user's
        // would. It then checks that the entries dataset followed to that row.
        const QModelIndex at = grid->model()->index(row, grid->columnOf(QStringLiteral("mniCaption")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        QCOMPARE(m_w->entries()->currentRow(), row);
    }
    QLineEdit *captionBox() const { return m_w->findChild<QLineEdit *>(QStringLiteral("edtmniCaption")); }
    // Chinese arrives through the input method.
    void typeCaption(const QString &text)
    {
        // The box is writable only in edit mode. selectAll before the commit makes the
        // input-method text replace the old caption rather than join it.
        QLineEdit *e = captionBox();
        QVERIFY(!e->isReadOnly());
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(e, &commit);
        QCOMPARE(e->text(), text);
    }
    QStringList listed()
    {
        // Reads the window's entries dataset, which can differ from stored() until the window
        // reads again.
        QStringList l;
        for (int r = 0; r < m_w->entries()->rowCount(); ++r)
            l << m_w->entries()->value(r, QStringLiteral("mniCaption")).toString();
        return l;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        session().CurrentOperatorCode = QStringLiteral("0001");
        session().CurrentOperatorName = QStringLiteral("Admin");
        m_said.clear();
        m_answer = true;
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            m_said << m.title + QLatin1Char('|') + m.text;
            return m_answer;
        });
        // Seeds one menu and three entries numbered 1 to 3, captioned 甲, 乙 and 丙, with memo 备注.
        // Every expected list in editsMeeting_data starts from this state.
        Query(QStringLiteral("insert into DicPrint (PrintID, PmName, PmShow, HotKey) values (?, '测试菜单', 1, 0)"), {kMenu});
        const QStringList captions{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        for (int i = 0; i < captions.size(); ++i)
            Query(QStringLiteral("insert into DicPrints (PrintID, mniID, mniCaption, mniFr3Name, mniFr3Memo, mniSecret) values (?,?,?,?,?,?)"),
                  {kMenu, i + 1, captions.at(i), QString(captions.at(i) + QStringLiteral(".qxr")), QStringLiteral("备注"), false});
    }
    void cleanup()
    {
        // Closes the window first, then the hook, then the database, so nothing the window does
        // while closing reaches a dropped hook or connection.
        m_w.reset();
        ui::SetMessageHook({});
        m_db.reset();
    }

    void editsMeeting_data()
    {
        QTest::addColumn<QString>("mine"); // caption, delete, up
        QTest::addColumn<int>("row");      // the entry it is done on
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<bool>("refresh"); // the answer to the refusal
        QTest::addColumn<QString>("told"); // part of the refusal; empty: done
        QTest::addColumn<QStringList>("after"); // captions stored, in number order
        const QString changed = QStringLiteral("的“菜单名称”已被李四于");
        QTest::newRow("caption by both, 刷新") << "caption" << 0 << "caption:1" << true << changed << QStringList{"他的", "乙", "丙"};
        QTest::newRow("caption by both, 继续修改") << "caption" << 0 << "caption:1" << false << changed << QStringList{"他的", "乙", "丙"};
        // Different fields of the same entry: my caption and their memo both survive. editsMeeting
        // checks the memo column as well.
        QTest::newRow("caption and memo") << "caption" << 0 << "memo:1" << true << "" << QStringList{"我的", "乙", "丙"};
        QTest::newRow("captions of two entries") << "caption" << 0 << "caption:2" << true << "" << QStringList{"我的", "他的", "丙"};
        QTest::newRow("caption, entry deleted meanwhile") << "caption" << 0 << "delete:1" << true << "删除" << QStringList{"乙", "丙"};
        QTest::newRow("delete, changed meanwhile") << "delete" << 0 << "caption:1" << true << changed << QStringList{"他的", "乙", "丙"};
        QTest::newRow("delete, deleted meanwhile") << "delete" << 0 << "delete:1" << true << "" << QStringList{"乙", "丙"};
        QTest::newRow("上移, neighbour changed meanwhile") << "up" << 1 << "caption:1" << true << changed << QStringList{"他的", "乙", "丙"};
        // After the swap, 甲 is number 2, so the stored captions read 乙, 甲, 丙. My move up of row 1
        // is refused rather than swapping them back.
        QTest::newRow("上移, entries moved meanwhile") << "up" << 1 << "swap" << true << "已被李四于" << QStringList{"乙", "甲", "丙"};
        QTest::newRow("上移, neighbour deleted meanwhile") << "up" << 1 << "delete:1" << true << "删除" << QStringList{"乙", "丙"};
        // Moving row 1 up trades numbers 1 and 2, and their caption on entry 3 is kept: 乙, 甲, 他的.
        QTest::newRow("上移, another entry changed") << "up" << 1 << "caption:3" << true << "" << QStringList{"乙", "甲", "他的"};
    }
    void editsMeeting()
    {
        QFETCH(QString, mine);
        QFETCH(int, row);
        QFETCH(QString, theirs);
        QFETCH(bool, refresh);
        QFETCH(QString, told);
        QFETCH(QStringList, after);
        open();
        click("btnEdit");
        QVERIFY(m_w->isEditing());
        clickEntry(row);
        if (mine == QLatin1String("caption"))
            typeCaption(QStringLiteral("我的"));
        // Their change is committed after the window read the menu and before my action, so my
        // action works on stale data.
        qxtest::OtherOperator other(*m_db);
        theirChange(other.db(), theirs);
        m_said.clear();
        m_answer = refresh;
        click(mine == QLatin1String("caption") ? "btnSave" : mine == QLatin1String("delete") ? "btnDel" : "btnUp");
        const QString said = m_said.join(QLatin1Char('\n'));
        QCOMPARE(stored(), after);
        // Entry 1's memo is theirs only in the memo row and the seeded 备注 in every other row. This
        // shows no action wrote the memo.
        QCOMPARE(stored("mniFr3Memo").value(0), theirs == QLatin1String("memo:1") ? QStringLiteral("他的") : QStringLiteral("备注"));
        if (told.isEmpty()) {
            QVERIFY2(m_said.isEmpty(), qPrintable(said));
            QCOMPARE(m_w->isEditing(), mine != QLatin1String("caption"));
            // The list is what is stored (the other's change comes with a later read).
            if (mine != QLatin1String("caption"))
                QCOMPARE(listed().size(), after.size());
            return;
        }
        QVERIFY2(said.contains(told) && said.contains(QStringLiteral("本次没有保存任何内容")), qPrintable(said));
        if (mine != QLatin1String("caption")) {
            // Deletes and moves at once: refused, and the list shows what is stored now.
            QVERIFY(m_w->isEditing());
            QCOMPARE(listed(), after);
            return;
        }
        // A refused save ends with a question titled 询问 and is answered with m_answer: true takes
        // 刷新, false keeps my edit.
        QVERIFY2(m_said.last().startsWith(QStringLiteral("询问|")), qPrintable(said));
        QCOMPARE(m_w->isEditing(), !refresh);
        if (theirs.startsWith(QLatin1String("delete"))) {
            if (refresh)
                QCOMPARE(listed(), after);
            return;
        }
        QCOMPARE(captionBox()->text(), refresh ? QStringLiteral("他的") : QStringLiteral("我的"));
        if (refresh)
            return;
        // A kept edit is refused again until shown afresh.
        m_said.clear();
        m_answer = true;
        // The kept edit is refused again with the same text. The answer is now true, so the window
        // leaves editing and shows what is stored.
        click("btnSave");
        QVERIFY2(m_said.join(QLatin1Char('\n')).contains(changed()), qPrintable(m_said.join(QLatin1Char('\n'))));
        QVERIFY(!m_w->isEditing());
        QCOMPARE(stored(), after);
        QCOMPARE(listed(), after);
    }

    // The refusal of a save as a real box, closed every way a person
    // closes it: only 刷新 drops the edit for what is stored.
    void conflictBoxAnswers_data() { qxtest::addConflictAnswerRows(); }
    void conflictBoxAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, refreshed);
        open();
        click("btnEdit");
        clickEntry(0);
        typeCaption(QStringLiteral("我的"));
        qxtest::OtherOperator other(*m_db);
        theirChange(other.db(), QStringLiteral("caption:1"));
        ui::SetMessageHook({}); // real boxes from here on
        QString text;
        const auto driver = qxtest::answerBox(answer, &text);
        click("btnSave");
        QVERIFY(driver->seen() && !driver->leftOpen());
        QCOMPARE(driver->name(), QStringLiteral("msgAskChoice"));
        QVERIFY2(text.contains(changed()) && text.contains(QStringLiteral("本次没有保存任何内容")), qPrintable(text));
        QCOMPARE(m_w->isEditing(), !refreshed);
        QCOMPARE(captionBox()->text(), refreshed ? QStringLiteral("他的") : QStringLiteral("我的"));
        // Whatever the answer, the stored captions stay theirs: 他的, 乙, 丙.
        QCOMPARE(stored(), (QStringList{"他的", "乙", "丙"}));
    }

    // Both add an entry to the menu: the other's is stored first under the
    // number this window showed; this one's is written under the next.
    void newEntriesMeeting()
    {
        open();
        click("btnNew");
        // The new entry is offered number 4, one above the highest stored number, 3.
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniID")).toInt(), 4);
        typeCaption(QStringLiteral("我的"));
        qxtest::OtherOperator other(*m_db);
        // They store their own number 4 first, with no journal rows, so my save finds the number
        // taken and must move on to 5.
        theyWrite(other.db(), {{QStringLiteral("insert into DicPrints (PrintID, mniID, mniCaption, mniFr3Name, mniSecret) values (?, 4, '他的', '他的.qxr', ?)"),
                                {kMenu, false}}},
                  QStringLiteral("新增"), {});
        // The file is written in its own block so QFile closes and flushes it before the import
        // dialog reads it.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("我的.qxr"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"我的\">\n"
                    "<page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>\n</report>\n");
        }
        // The file is picked in the import's own dialog.
        qxtest::ModalDriver driver([&](QWidget *d) {
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->selectAll();
            qxtest::typeText(name, file);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(m_w->findChild<QWidget *>(QStringLiteral("btnImport")), Qt::LeftButton);
        QVERIFY(driver.seen() && !driver.leftOpen());
        click("btnSave");
        QVERIFY2(m_said.isEmpty(), qPrintable(m_said.join(QLatin1Char('\n'))));
        QVERIFY(!m_w->isEditing());
        QCOMPARE(stored(), (QStringList{"甲", "乙", "丙", "他的", "我的"}));
        QCOMPARE(stored("mniID"), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(stored("mniFr3Name").last(), QStringLiteral("我的.qxr"));
    }

private:
    static QString changed() { return QStringLiteral("的“菜单名称”已被李四于"); }
};

QXTEST_REGISTER(TwoOperatorFr3Tests, true);
#include "TwoOperatorFr3Tests.moc"
