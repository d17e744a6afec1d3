// Two administrators on one operator or role: the window's administrator
// edits while another, at another machine, saves first. A field, the
// password or one command's grant changed by both is refused with who and
// when (刷新 or 继续修改 as chosen) and nothing is written; different
// fields and different commands are both kept; a record deleted meanwhile
// refuses the save.
#include "AdminFixture.h"
#include "support/Modal.h"
#include "support/Mouse.h"

#include "admin/AuthorityTree.h"
#include "admin/OperatorMngFrm.h"
#include "core/Conflict.h"
#include "core/DataSet.h"
#include "core/Password.h"
#include "widgets/DataGrid.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using qx::admin::OperatorPage;
using qx::admin::TfrmOperatorMng;

namespace {

const QString kWho = QStringLiteral("李四");

// The other administrator's statements, journalled as his program on his
// machine journals them.
void theyWrite(QSqlDatabase db, const QList<std::pair<QString, QVariantList>> &statements, const QString &table, const QString &kind,
               const QString &code)
{
    QSqlQuery q(db);
    QVERIFY(db.transaction());
    for (const auto &[sql, params] : statements) {
        QVERIFY2(q.prepare(sql), qPrintable(sql));
        for (const QVariant &v : params)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(q.prepare(QStringLiteral("insert into SysChange (ChangeTable, ChangeKey, ChangeKind, ChangeOName, ChangeSource, ChangeDate) "
                                     "values (?,?,?,?,?,?)")));
    for (const QVariant &v : QVariantList{table, qx::journal::keyText({code}), kind, kWho, QStringLiteral("pc-lisi:1"),
                                          qx::dialect::bindValue(qxtest::currentBackend(), QDateTime::currentDateTime())})
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(db.commit());
}

// "tel", "mail", "password", "delete", or "grant:CODE=STATE,CODE=STATE".
void theirChange(QSqlDatabase db, const QString &what, const QString &code)
{
    const QString op = QStringLiteral("DicOperator");
    if (what == QLatin1String("tel") || what == QLatin1String("mail")) {
        const QString column = what == QLatin1String("tel") ? QStringLiteral("OperatorTel") : QStringLiteral("OperatorMail");
        theyWrite(db, {{QStringLiteral("update DicOperator set %1 = '222' where OperatorCode = ?").arg(column), {code}}}, op,
                  QStringLiteral("修改"), code);
    } else if (what == QLatin1String("password")) {
        theyWrite(db, {{QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorCode = ?"),
                        {qx::HashPassword(QStringLiteral("theirs")), code}}},
                  op, QStringLiteral("修改"), code);
    } else if (what == QLatin1String("delete")) {
        theyWrite(db, {{QStringLiteral("delete from DicAuthoritys where UserCode = ?"), {code}},
                       {QStringLiteral("delete from DicOperator where OperatorCode = ?"), {code}}},
                  op, QStringLiteral("删除"), code);
    } else {
        QList<std::pair<QString, QVariantList>> writes;
        for (const QString &g : what.mid(6).split(QLatin1Char(',')))
            writes.append({QStringLiteral("update DicAuthoritys set Authoritied = ? where UserCode = ? and AuthorityCode = ?"),
                           {g.section(QLatin1Char('='), 1).toInt(), code, g.section(QLatin1Char('='), 0, 0)}});
        theyWrite(db, writes, QStringLiteral("DicAuthoritys"), QStringLiteral("修改"), code);
    }
}

QTreeWidgetItem *node(QTreeWidget *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, qx::admin::kAuthorityCodeRole).toString() == code)
            return *it;
    return nullptr;
}

// A click on the command's line, then the space bar on it.
void toggleNode(QTreeWidget *tree, const QString &code)
{
    QTreeWidgetItem *item = node(tree, code);
    QVERIFY2(item, qPrintable(code));
    const int before = qx::admin::NodeState(item);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    QCOMPARE(tree->currentItem(), item);
    QTest::keyClick(tree->viewport(), Qt::Key_Space);
    QVERIFY(qx::admin::NodeState(item) != before);
}

void typeInto(QWidget *page, const char *name, const QString &text)
{
    auto *e = page->findChild<QLineEdit *>(QLatin1String(name));
    QVERIFY2(e && !e->isReadOnly(), name);
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, text);
}

void clickRow(OperatorPage *page, const QString &code)
{
    auto *grid = page->findChild<qx::ui::DataGrid *>();
    const int row = page->dataSet()->findRow({{QStringLiteral("OperatorCode"), code}});
    QVERIFY(row >= 0);
    const QModelIndex at = grid->model()->index(row, grid->columnOf(QStringLiteral("OperatorCode")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    QCOMPARE(page->dataSet()->field(QStringLiteral("OperatorCode")).toString(), code);
}

// What is stored of the record: tel, mail, pw (which password opens it),
// rows, grants (rows of grants), grant:CODE.
QString stored(const QString &code, const QString &what)
{
    auto value = [&](const char *sql) { return qx::QueryValue(QLatin1String(sql), {code}).toString(); };
    if (what == QLatin1String("tel"))
        return value("select OperatorTel from DicOperator where OperatorCode = ?");
    if (what == QLatin1String("mail"))
        return value("select OperatorMail from DicOperator where OperatorCode = ?");
    if (what == QLatin1String("rows"))
        return value("select count(*) from DicOperator where OperatorCode = ?");
    if (what == QLatin1String("grants"))
        return value("select count(*) from DicAuthoritys where UserCode = ?");
    if (what == QLatin1String("pw")) {
        const QString hash = value("select OperatorPassWord from DicOperator where OperatorCode = ?");
        for (const char *pw : {"old", "mine", "theirs"})
            if (qx::CheckPassword(QLatin1String(pw), hash))
                return QLatin1String(pw);
        return QStringLiteral("?");
    }
    return qx::QueryValue(QStringLiteral("select Authoritied from DicAuthoritys where UserCode = ? and AuthorityCode = ?"),
                          {code, what.mid(6)})
        .toString();
}

} // namespace

class TwoAdminTests : public QObject, atest::Base {
    Q_OBJECT
private slots:
    void init()
    {
        start();
        // An operator and a role with a full copy of the catalogue, nothing granted.
        atest::addOperator(QStringLiteral("0002"), kWho, QStringLiteral("操作员"), QString(), qx::HashPassword(QStringLiteral("old")));
        qx::Query(QStringLiteral("update DicOperator set OperatorTel = '000', OperatorMail = '000' where OperatorCode = '0002'"));
        atest::addOperator(QStringLiteral("R100"), QStringLiteral("仓管"), QStringLiteral("角色"));
        for (const char *code : {"0002", "R100"})
            qx::Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, AuthorityName) "
                                     "select ?, AuthorityID, 1, AuthorityCode, AuthorityName from DicAuthority"),
                      {QLatin1String(code)});
    }
    void cleanup() { stop(); }

    void editsMeeting_data()
    {
        QTest::addColumn<bool>("role");
        QTest::addColumn<QString>("mine");   // tel, password, delete, grant:CODE
        QTest::addColumn<QString>("theirs"); // see theirChange
        QTest::addColumn<bool>("refresh");   // the answer to the refusal
        QTest::addColumn<QString>("told");   // part of the refusal; empty: done
        QTest::addColumn<QStringList>("after");
        const QString e1 = QStringLiteral("grant:S01M05E01"), e5 = QStringLiteral("grant:S01M05E05");
        QTest::newRow("phone by both, 刷新") << false << "tel" << "tel" << true << "的“电话”已被李四于" << QStringList{"tel=222", "mail=000"};
        QTest::newRow("phone by both, 继续修改") << false << "tel" << "tel" << false << "已被李四于" << QStringList{"tel=222"};
        QTest::newRow("phone and mail") << false << "tel" << "mail" << true << "" << QStringList{"tel=111", "mail=222"};
        QTest::newRow("phone, operator deleted") << false << "tel" << "delete" << true << "删除" << QStringList{"rows=0", "grants=0"};
        QTest::newRow("grant, operator deleted") << false << e1 << "delete" << true << "删除" << QStringList{"rows=0", "grants=0"};
        QTest::newRow("grant and phone") << false << e1 << "tel" << true << "" << QStringList{"tel=222", e1 + "=2"};
        QTest::newRow("phone and a grant") << false << "tel" << "grant:S01M05E02=2" << true << ""
                                           << QStringList{"tel=111", "grant:S01M05E02=2", e1 + "=1"};
        QTest::newRow("password by both") << false << "password" << "password" << true << "的“密码”已被李四于" << QStringList{"pw=theirs"};
        QTest::newRow("password and phone") << false << "password" << "tel" << true << "" << QStringList{"pw=mine", "tel=222"};
        QTest::newRow("one command by both, 刷新") << true << e1 << "grant:S01M05E01=2,S01M05E=3" << true << "的权限“01050401-查询”已被李四于"
                                                 << QStringList{e1 + "=2", e5 + "=1"};
        QTest::newRow("one command by both, 继续修改") << true << e1 << "grant:S01M05E01=2,S01M05E=3" << false << "已被李四于"
                                                   << QStringList{e1 + "=2", e5 + "=1"};
        // Both kept; the branch follows its leaves as they end up.
        QTest::newRow("different commands") << true << e5 << "grant:S01M05E01=2,S01M05E02=2,S01M05E03=2,S01M05E04=2,S01M05E=3" << true << ""
                                            << QStringList{e1 + "=2", e5 + "=2", "grant:S01M05E=2"};
        QTest::newRow("role deleted") << true << e5 << "delete" << true << "删除" << QStringList{"rows=0", "grants=0"};
        QTest::newRow("delete, changed meanwhile") << false << "delete" << "tel" << true << "已被李四于" << QStringList{"rows=1", "tel=222"};
        QTest::newRow("delete, deleted meanwhile") << false << "delete" << "delete" << true << "" << QStringList{"rows=0"};
    }
    void editsMeeting()
    {
        QFETCH(bool, role);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(bool, refresh);
        QFETCH(QString, told);
        QFETCH(QStringList, after);
        const QString code = role ? QStringLiteral("R100") : QStringLiteral("0002");
        const QString e1 = QStringLiteral("S01M05E01");
        TfrmOperatorMng w;
        w.resize(1200, 700);
        QVERIFY(qxtest::activate(&w));
        OperatorPage *page = role ? w.roles() : w.operators();
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("pgcOperator"));
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(page)).center());
        clickRow(page, code);
        const int catalogue = atest::count(QStringLiteral("select count(*) from DicAuthority"));
        qxtest::OtherOperator other(*db);

        if (mine == QLatin1String("delete")) {
            theirChange(other.db(), theirs, code);
            msgs->clear();
            atest::click(page, "btnDelete");
        } else {
            atest::click(page, "btnEdit");
            QVERIFY(page->editing());
            if (mine == QLatin1String("tel"))
                typeInto(page, "edtOperatorTel", QStringLiteral("111"));
            else if (mine == QLatin1String("password"))
                typeInto(page, "edtPassWord", QStringLiteral("mine"));
            else
                toggleNode(page->tree(), mine.mid(6));
            theirChange(other.db(), theirs, code);
            msgs->clear();
            msgs->answer = refresh;
            atest::click(page, "btnSave");
        }
        const QString said = msgs->texts.join(QLatin1Char('|'));
        for (const QString &a : after)
            QCOMPARE(a.section(QLatin1Char('='), 0, -2) + QLatin1Char('=') + stored(code, a.section(QLatin1Char('='), 0, -2)), a);

        if (mine == QLatin1String("delete")) {
            QVERIFY2(msgs->texts.value(0).contains(QStringLiteral("您确定要删除当前操作员吗")), qPrintable(said));
            if (told.isEmpty()) {
                QCOMPARE(msgs->texts.size(), 1);
                QCOMPARE(page->dataSet()->findRow({{QStringLiteral("OperatorCode"), code}}), -1);
            } else {
                QVERIFY2(msgs->last().contains(told) && msgs->last().contains(code), qPrintable(said));
                // The list shows what is stored now; the grants are still there.
                QCOMPARE(page->dataSet()->field(QStringLiteral("OperatorCode")).toString(), code);
                QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorTel"))->text(), QStringLiteral("222"));
                QCOMPARE(stored(code, QStringLiteral("grants")).toInt(), catalogue);
            }
            return;
        }
        if (told.isEmpty()) {
            QVERIFY2(!page->editing(), qPrintable(said));
            QCOMPARE(msgs->last(), role ? QStringLiteral("恭喜您，系统成功保存角色及其权限！") : QStringLiteral("恭喜您，系统成功保存操作员及其权限！"));
            QCOMPARE(stored(code, QStringLiteral("grants")).toInt(), catalogue);
            return;
        }
        // Who changed which record and field, and that nothing was saved.
        QVERIFY2(said.contains(told) && said.contains(code) && said.contains(QStringLiteral("本次没有保存任何内容")), qPrintable(said));
        QCOMPARE(msgs->titles.last(), QStringLiteral("询问"));
        QCOMPARE(page->editing(), !refresh);
        if (theirs == QLatin1String("delete"))
            return;
        if (mine == QLatin1String("tel"))
            QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorTel"))->text(),
                     refresh ? QStringLiteral("222") : QStringLiteral("111"));
        if (mine.startsWith(QLatin1String("grant:")))
            QCOMPARE(qx::admin::NodeState(node(page->tree(), e1)), 2); // theirs after 刷新, mine kept otherwise
        if (refresh)
            return;
        // Kept edits are refused again until shown afresh.
        msgs->clear();
        msgs->answer = true;
        atest::click(page, "btnSave");
        QVERIFY2(msgs->last().contains(QStringLiteral("已被李四于")), qPrintable(msgs->texts.join(QLatin1Char('|'))));
        QVERIFY(!page->editing());
        for (const QString &a : after)
            QCOMPARE(a.section(QLatin1Char('='), 0, -2) + QLatin1Char('=') + stored(code, a.section(QLatin1Char('='), 0, -2)), a);
    }

    // The refusal as a real box, closed every way a person closes it: only
    // 刷新 drops the edit for what is stored.
    void conflictBoxAnswers_data() { qxtest::addConflictAnswerRows(); }
    void conflictBoxAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, refreshed);
        const QString code = QStringLiteral("0002");
        TfrmOperatorMng w;
        w.resize(1200, 700);
        QVERIFY(qxtest::activate(&w));
        OperatorPage *page = w.operators();
        clickRow(page, code);
        atest::click(page, "btnEdit");
        typeInto(page, "edtOperatorTel", QStringLiteral("111"));
        qxtest::OtherOperator other(*db);
        theirChange(other.db(), QStringLiteral("tel"), code);
        msgs.reset(); // real boxes from here on
        QString text;
        const auto driver = qxtest::answerBox(answer, &text);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY(driver->seen() && !driver->leftOpen());
        QCOMPARE(driver->name(), QStringLiteral("msgAskChoice"));
        QVERIFY2(text.contains(QStringLiteral("“0002 李四”的“电话”已被李四于")) && text.contains(QStringLiteral("本次没有保存任何内容")),
                 qPrintable(text));
        QCOMPARE(page->editing(), !refreshed);
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorTel"))->text(), refreshed ? QStringLiteral("222") : QStringLiteral("111"));
        QCOMPARE(stored(code, QStringLiteral("tel")), QStringLiteral("222"));
    }

    // The same new code saved first by the other administrator: refused as
    // taken, the typed record kept on screen, his row left alone.
    void sameNewCodeByBoth_data()
    {
        QTest::addColumn<bool>("role");
        QTest::newRow("operator") << false;
        QTest::newRow("role") << true;
    }
    void sameNewCodeByBoth()
    {
        QFETCH(bool, role);
        TfrmOperatorMng w;
        w.resize(1200, 700);
        QVERIFY(qxtest::activate(&w));
        OperatorPage *page = role ? w.roles() : w.operators();
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("pgcOperator"));
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(page)).center());
        atest::click(page, "btnNew");
        typeInto(page, "edtOperatorCode", QStringLiteral("0100"));
        typeInto(page, "edtOperatorName", QStringLiteral("mine"));
        qxtest::OtherOperator other(*db);
        theyWrite(other.db(), {{QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType) values ('0100', 'theirs', ?)"),
                                {role ? QStringLiteral("角色") : QStringLiteral("操作员")}}},
                  QStringLiteral("DicOperator"), QStringLiteral("新增"), QString());
        msgs->clear();
        atest::click(page, "btnSave");
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("该编号已经被其他操作员或角色使用，请重新输入！")});
        QVERIFY(page->editing());
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName"))->text(), QStringLiteral("mine"));
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicOperator where OperatorCode = '0100'")), 1);
        QCOMPARE(qx::QueryValue(QStringLiteral("select OperatorName from DicOperator where OperatorCode = '0100'")).toString(),
                 QStringLiteral("theirs"));
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicAuthoritys where UserCode = '0100'")), 0);
    }
};
QXTEST_REGISTER(TwoAdminTests, true);
#include "TwoAdminTests.moc"
