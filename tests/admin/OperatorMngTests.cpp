// The operator and role editor: saving with grants, refusals, deleting,
// the authority tree and the rules that keep the administrator in.
#include "AdminFixture.h"
#include "support/Mouse.h"

#include "admin/Admin.h"
#include "admin/AuthorityTree.h"
#include "admin/OperatorMngFrm.h"
#include "core/DataSet.h"
#include "core/Password.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using qx::admin::OperatorPage;
using qx::admin::TfrmOperatorMng;

namespace {
// Type values passed to atest::addOperator to mark a new DicOperator row as an operator (kOp) or a
// role (kRole); operators and roles share that one table and one code space.
const QString kOp = QStringLiteral("操作员");
const QString kRole = QStringLiteral("角色");

// Walks the whole tree depth first and returns the first item whose column-0 data under
// kAuthorityCodeRole equals code. It returns nullptr when no item matches, so callers that
// dereference the result rely on the code being in the catalogue.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, qx::admin::kAuthorityCodeRole).toString() == code)
            return *it;
    return nullptr;
}

// Reads the stored Authoritied value for one user and one authority code. The tests below read 1
// as not granted, 2 as granted and 3 as a partly checked branch. toInt gives 0 for a result that
// is not a number.
int grants(const QString &user, const QString &code)
{
    return qx::QueryValue(QStringLiteral("select Authoritied from DicAuthoritys where UserCode = ? and AuthorityCode = ?"), {user, code})
        .toInt();
}

// Moves the page's data set to the row with this OperatorCode. The page then shows that record's
// fields and its grants in the tree.
void selectCode(OperatorPage *page, const QString &code)
{
    QVERIFY(page->dataSet()->locate({{QStringLiteral("OperatorCode"), code}}));
}

// New is clicked first so the fields are editable before the code and name are typed. Nothing is
// saved here; callers add any other fields and click Save themselves.
void newRecord(OperatorPage *page, const QString &code, const QString &name)
{
    atest::click(page, "btnNew");
    atest::setText(page, "edtOperatorCode", code);
    atest::setText(page, "edtOperatorName", name);
}
} // namespace

// init and cleanup call start and stop around every test function and every data row. Each case
// therefore begins from the fixture's data: logged-in operator 0001, his role R001, one operator
// row and two role rows.
class OperatorMngTests : public QObject, atest::Base {
    Q_OBJECT
private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    void opensWithBothLists()
    {
        TfrmOperatorMng w;
        // One operator and two roles are the fixture's rows; any extra row would come from a
        // test's own addOperator call.
        QCOMPARE(w.operators()->dataSet()->rowCount(), 1);
        QCOMPARE(w.roles()->dataSet()->rowCount(), 2);
        // The list never carries the password hash.
        QVERIFY(!w.operators()->dataSet()->hasField(QStringLiteral("OperatorPassWord")));
        auto *grid = w.findChild<qx::ui::DataGrid *>(QStringLiteral("dbgrdhOperator"));
        QVERIFY(grid);
        QCOMPARE(grid->columnCaption(QStringLiteral("OperatorCode")), QStringLiteral("操作员编号"));
        // In browse state only New, Edit, Delete and Close are enabled. Select, Save and Cancel
        // wait for an edit.
        for (const char *b : {"btnNew", "btnEdit", "btnDelete", "btnClose"})
            QVERIFY2(atest::enabled(w.operators(), b), b);
        for (const char *b : {"btnSelect", "btnSave", "btnCancel"})
            QVERIFY2(!atest::enabled(w.operators(), b), b);
        // "关闭" of either page closes the module's tab.
        QSignalSpy closing(&w, &TfrmOperatorMng::closeRequested);
        // Each page's Close emits closeRequested on the module window, so two clicks give a count
        // of 2.
        atest::click(w.operators(), "btnClose");
        atest::click(w.roles(), "btnClose");
        QCOMPARE(closing.count(), 2);
    }

    // A new record saved without touching the tree gets a full copy of the
    // catalogue, nothing granted; the password is stored as a hash.
    void newRecordGetsFullCatalogue_data()
    {
        // The bool picks the operator page or the role page; message is the one success text
        // expected after Save.
        QTest::addColumn<bool>("operatorPage");
        QTest::addColumn<QString>("message");
        QTest::newRow("operator") << true << "恭喜您，系统成功保存操作员及其权限！";
        QTest::newRow("role") << false << "恭喜您，系统成功保存角色及其权限！";
    }
    void newRecordGetsFullCatalogue()
    {
        QFETCH(bool, operatorPage);
        QFETCH(QString, message);
        TfrmOperatorMng w;
        OperatorPage *page = operatorPage ? w.operators() : w.roles();
        // The apostrophe in the name checks that the text reaches DicOperator unchanged through
        // the insert.
        newRecord(page, QStringLiteral("0100"), QStringLiteral("张三's"));
        // Only operators have a password box, so the role page skips it.
        if (operatorPage)
            atest::setText(page, "edtPassWord", QStringLiteral("pw1"));
        atest::click(page, "btnSave");
        QCOMPARE(msgs->texts, QStringList{message});
        QVERIFY(!page->editing());
        // Every DicAuthority catalogue entry must yield one DicAuthoritys row for 0100, and none
        // may be above 1, meaning nothing granted.
        const int catalogue = atest::count(QStringLiteral("select count(*) from DicAuthority"));
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicAuthoritys where UserCode = '0100'")), catalogue);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicAuthoritys where UserCode = '0100' and Authoritied > 1")), 0);
        QCOMPARE(qx::QueryValue(QStringLiteral("select OperatorName from DicOperator where OperatorCode = '0100'")).toString(),
                 QStringLiteral("张三's"));
        if (operatorPage) {
            const QString stored = qx::QueryValue(QStringLiteral("select OperatorPassWord from DicOperator where OperatorCode = '0100'")).toString();
            // The stored value is an argon2id hash string, not the typed text, and CheckPassword
            // must accept "pw1" against it.
            QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
            QVERIFY(qx::CheckPassword(QStringLiteral("pw1"), stored));
        }
    }

    void saveRefusals_data()
    {
        QTest::addColumn<bool>("operatorPage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The name " " is refused like an empty one, so a blank-only name counts as missing. The
        // last two rows use a code held by the other kind of record (R001 is a role, 0001 an
        // operator), and both are refused with the same shared-code message.
        QTest::newRow("operator without code") << true << "" << "李四" << "操作员编号不能为空！";
        QTest::newRow("operator without name") << true << "0100" << " " << "操作员名称不能为空！";
        QTest::newRow("role without code") << false << "" << "仓管" << "角色编号不能为空！";
        QTest::newRow("role without name") << false << "R100" << "" << "角色名称不能为空！";
        QTest::newRow("operator code of a role") << true << "R001" << "李四" << "该编号已经被其他操作员或角色使用，请重新输入！";
        QTest::newRow("role code of an operator") << false << "0001" << "仓管" << "该编号已经被其他操作员或角色使用，请重新输入！";
    }
    void saveRefusals()
    {
        QFETCH(bool, operatorPage);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TfrmOperatorMng w;
        OperatorPage *page = operatorPage ? w.operators() : w.roles();
        // Row counts are taken before the attempt so the check after Save can prove nothing was
        // written to either table.
        const int rows = atest::count(QStringLiteral("select count(*) from DicOperator"));
        const int grantRows = atest::count(QStringLiteral("select count(*) from DicAuthoritys"));
        newRecord(page, code, name);
        atest::click(page, "btnSave");
        QCOMPARE(msgs->texts, QStringList{message});
        // Nothing lost: still editing with the typed values, nothing written.
        QVERIFY(page->editing());
        // The refused save keeps the typed name, including the lone space, so the user can correct
        // it in place.
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName"))->text(), name);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicOperator")), rows);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicAuthoritys")), grantRows);
    }

    void refusedWithoutAuthority()
    {
        // With no authority logged in, New is refused on both pages before any editing starts.
        mdtest::loginNobody();
        TfrmOperatorMng w;
        for (OperatorPage *page : {w.operators(), w.roles()}) {
            // Messages are cleared on each pass so each page is checked against exactly one
            // refusal.
            msgs->clear();
            atest::click(page, "btnNew");
            QCOMPARE(msgs->texts, QStringList{atest::kNoRight});
            QVERIFY(!page->editing());
        }
    }

    // Checking a node checks its branch; a partly checked branch is saved
    // as 3 and counts as granted.
    void treeBranchesAndPartialStates()
    {
        TfrmOperatorMng w;
        OperatorPage *page = w.roles();
        newRecord(page, QStringLiteral("R100"), QStringLiteral("仓管"));
        QTreeWidget *tree = page->tree();
        // Checking S01M03 checks its children, so A02 becomes 2, and leaves S01 at 3 because its
        // other branches stay unchecked.
        node(tree, QStringLiteral("S01M03"))->setCheckState(0, Qt::Checked);
        QCOMPARE(qx::admin::NodeState(node(tree, QStringLiteral("S01M03A02"))), 2);
        QCOMPARE(qx::admin::NodeState(node(tree, QStringLiteral("S01"))), 3);
        // Unchecking one child of a fully checked node turns that node into a partial 3.
        node(tree, QStringLiteral("S01M03A03"))->setCheckState(0, Qt::Unchecked);
        QCOMPARE(qx::admin::NodeState(node(tree, QStringLiteral("S01M03"))), 3);
        atest::click(page, "btnSave");
        // The saved values follow the tree: S01M03 partly checked is 3, A02 is 2, A03 unchecked is
        // 1, and the untouched S01M02 is 1.
        QCOMPARE(grants(QStringLiteral("R100"), QStringLiteral("S01M03")), 3);
        QCOMPARE(grants(QStringLiteral("R100"), QStringLiteral("S01M03A02")), 2);
        QCOMPARE(grants(QStringLiteral("R100"), QStringLiteral("S01M03A03")), 1);
        QCOMPARE(grants(QStringLiteral("R100"), QStringLiteral("S01M02")), 1);
    }

    // Moving to another record shows its own grants only, never what the
    // previous record left; browsing the tree cannot be changed by a click.
    void movingShowsEachRecordsGrants()
    {
        atest::addOperator(QStringLiteral("0002"), QStringLiteral("李四"), kOp);
        // 0002 is given S01M02 only, so its tree differs from 0001's.
        atest::setRight(QStringLiteral("0002"), QStringLiteral("S01M02"), 2);
        TfrmOperatorMng w;
        OperatorPage *page = w.operators();
        QTreeWidget *tree = page->tree();
        selectCode(page, QStringLiteral("0001"));
        // 0001 holds S01M03A01 in the fixture. After moving to 0002 the same node must read 1,
        // which shows no state carries over from the previous record.
        QCOMPARE(qx::admin::NodeState(node(tree, QStringLiteral("S01M03A01"))), 2);
        selectCode(page, QStringLiteral("0002"));
        QCOMPARE(qx::admin::NodeState(node(tree, QStringLiteral("S01M03A01"))), 1);
        QCOMPARE(qx::admin::NodeState(node(tree, QStringLiteral("S01M02"))), 2);
        // While browsing, nodes lose Qt::ItemIsUserCheckable, so a click cannot change a grant
        // without Edit.
        QVERIFY(!(node(tree, QStringLiteral("S01M02"))->flags() & Qt::ItemIsUserCheckable));
    }

    void selectAllAndNone()
    {
        TfrmOperatorMng w;
        OperatorPage *page = w.roles();
        newRecord(page, QStringLiteral("R100"), QStringLiteral("仓管"));
        auto *select = page->findChild<QPushButton *>(QStringLiteral("btnSelect"));
        // Select is enabled only while editing, and its menu carries the Select All and Select
        // None actions.
        QVERIFY(select->isEnabled() && select->menu());
        select->menu()->findChild<QAction *>(QStringLiteral("mniSelectAll"))->trigger();
        // TreeStates returns the state of every node: all 2 after Select All and all 1 after
        // Select None.
        for (int s : qx::admin::TreeStates(page->tree()))
            QCOMPARE(s, 2);
        select->menu()->findChild<QAction *>(QStringLiteral("mniSelectNone"))->trigger();
        for (int s : qx::admin::TreeStates(page->tree()))
            QCOMPARE(s, 1);
    }

    // Editing keeps the code and name; an untouched password box keeps the
    // stored hash, a typed one replaces it.
    void editKeepsOrReplacesPassword_data()
    {
        // typed is what goes into the password box (empty for the untouched row); works is the
        // plain text that must verify against the stored hash after Save.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("works");
        QTest::newRow("untouched") << "" << "old";
        QTest::newRow("typed") << "new" << "new";
    }
    void editKeepsOrReplacesPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, works);
        // 0002 starts with the hash of "old", so the untouched row can prove the hash survived the
        // save.
        atest::addOperator(QStringLiteral("0002"), QStringLiteral("李四"), kOp, QString(), qx::HashPassword(QStringLiteral("old")));
        TfrmOperatorMng w;
        OperatorPage *page = w.operators();
        selectCode(page, QStringLiteral("0002"));
        // The password box stays empty while browsing; the stored hash is never shown in it.
        QVERIFY(page->findChild<QLineEdit *>(QStringLiteral("edtPassWord"))->text().isEmpty());
        atest::click(page, "btnEdit");
        // Edit locks the code and name but leaves other fields such as the telephone editable.
        QVERIFY(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorCode"))->isReadOnly());
        QVERIFY(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName"))->isReadOnly());
        QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("edtOperatorTel"))->isReadOnly());
        atest::setText(page, "edtOperatorTel", QStringLiteral("0571-1234"));
        atest::setText(page, "edtPassWord", typed);
        atest::click(page, "btnSave");
        const QString stored = qx::QueryValue(QStringLiteral("select OperatorPassWord from DicOperator where OperatorCode = '0002'")).toString();
        QVERIFY(qx::CheckPassword(works, stored));
        QCOMPARE(qx::QueryValue(QStringLiteral("select OperatorTel from DicOperator where OperatorCode = '0002'")).toString(),
                 QStringLiteral("0571-1234"));
    }

    void newLeavesNoRowMarked_data()
    {
        QTest::addColumn<bool>("operatorPage");
        QTest::addColumn<bool>("save");
        QTest::newRow("role, saved") << false << true;
        QTest::newRow("role, cancelled") << false << false;
        QTest::newRow("operator, saved") << true << true;
        QTest::newRow("operator, cancelled") << true << false;
    }
    // While a new record is typed the list marks no row (the fields are not
    // that row's); afterwards it marks the row the fields show again.
    void newLeavesNoRowMarked()
    {
        QFETCH(bool, operatorPage);
        QFETCH(bool, save);
        atest::addOperator(QStringLiteral("0002"), QStringLiteral("李四"), kOp);
        TfrmOperatorMng w;
        // The window is sized and activated so that the real mouse clicks below land on visible
        // widgets.
        w.resize(1200, 700);
        QVERIFY(qxtest::activate(&w));
        OperatorPage *page = operatorPage ? w.operators() : w.roles();
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("pgcOperator"));
        // The tab is switched by clicking the centre of its rectangle in the tab bar, not by
        // setting the current index, so the user path is followed.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(page)).center());
        QCOMPARE(tabs->currentWidget(), page);
        auto *grid = page->findChild<qx::ui::DataGrid *>();
        QVERIFY(grid && grid->isVisible());
        // Row 1 is the second row: 0002 on the operator page, the second fixture role on the role
        // page. It is clicked so a non-default row is the one marked.
        const QRect second = grid->visualRect(grid->model()->index(1, grid->columnOf(QStringLiteral("OperatorCode"))));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(grid->currentIndex().row(), 1);
        const QString shown = page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName"))->text();
        QVERIFY(!shown.isEmpty());
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("btnNew")), Qt::LeftButton);
        // After New the grid has no current index and no selection, because the fields no longer
        // show that row.
        QVERIFY(!grid->currentIndex().isValid());
        QVERIFY(grid->selectionModel()->selectedIndexes().isEmpty());
        if (!save) {
            QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
            // Cancel returns to row 1 and restores its name. Either a whole-row selection or a
            // selected current cell passes.
            QCOMPARE(grid->currentIndex().row(), 1);
            QVERIFY(grid->selectionModel()->isRowSelected(1, {}) || grid->selectionModel()->isSelected(grid->currentIndex()));
            QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName"))->text(), shown);
            return;
        }
        // The code and password are typed with real key clicks into focused boxes; the Chinese
        // name goes through qxtest::typeText.
        QTest::mouseClick(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorCode")), Qt::LeftButton);
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorCode")), QStringLiteral("0100"));
        QTest::mouseClick(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName")), Qt::LeftButton);
        qxtest::typeText(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName")), QStringLiteral("新来的"));
        if (operatorPage)
            QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("edtPassWord")), QStringLiteral("pw"));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY(!page->editing());
        QVERIFY(grid->currentIndex().isValid());
        // After the save the current row is the new 0100 record, whatever position it takes in the
        // list, and the fields show its name.
        QCOMPARE(page->dataSet()->value(grid->currentIndex().row(), QStringLiteral("OperatorCode")).toString(), QStringLiteral("0100"));
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorName"))->text(), QStringLiteral("新来的"));
    }

    void cancelDropsChanges()
    {
        TfrmOperatorMng w;
        OperatorPage *page = w.operators();
        // Edit acts on 0001, the only operator and the current row. His telephone is empty in the
        // fixture, so after Cancel the box must be empty again and "999" must be nowhere in
        // DicOperator.
        atest::click(page, "btnEdit");
        atest::setText(page, "edtOperatorTel", QStringLiteral("999"));
        atest::click(page, "btnCancel");
        QVERIFY(!page->editing());
        QVERIFY(page->findChild<QLineEdit *>(QStringLiteral("edtOperatorTel"))->text().isEmpty());
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicOperator where OperatorTel = '999'")), 0);
    }

    // The logged-in operator cannot save himself (or his role) out of the
    // operator window.
    void adminCannotLockHimselfOut_data()
    {
        QTest::addColumn<bool>("operatorPage");
        QTest::addColumn<bool>("roleGrants"); // his role holds the window's codes
        QTest::addColumn<bool>("disable");
        QTest::addColumn<bool>("refused");
        // Withdrawing his own grants passes only if his role R001 still holds the window's codes.
        // Disabling himself is refused even then. Withdrawing the role's grants passes because
        // 0001's own grants in the fixture still hold them.
        QTest::newRow("own grants withdrawn, role keeps them") << true << true << false << false;
        QTest::newRow("own grants withdrawn, no role grant") << true << false << false << true;
        QTest::newRow("himself disabled") << true << true << true << true;
        QTest::newRow("own role withdrawn, own grants keep them") << false << false << false << false;
    }
    void adminCannotLockHimselfOut()
    {
        QFETCH(bool, operatorPage);
        QFETCH(bool, roleGrants);
        QFETCH(bool, disable);
        QFETCH(bool, refused);
        // Sets each of the window's kKeepCodes on role R001 to 2 or 1, which decides whether the
        // role alone keeps the administrator in.
        for (const QString &c : qx::admin::kKeepCodes)
            atest::setRight(QStringLiteral("R001"), c, roleGrants ? 2 : 1);
        TfrmOperatorMng w;
        OperatorPage *page = operatorPage ? w.operators() : w.roles();
        // The operator rows edit 0001, the logged-in operator; the role row edits R001, his role.
        selectCode(page, operatorPage ? QStringLiteral("0001") : QStringLiteral("R001"));
        atest::click(page, "btnEdit");
        // Select None withdraws every grant of the edited record in one step.
        page->findChild<QPushButton *>(QStringLiteral("btnSelect"))->menu()->findChild<QAction *>(QStringLiteral("mniSelectNone"))->trigger();
        if (disable)
            page->findChild<QCheckBox *>(QStringLiteral("chkOperatorEnabled"))->setChecked(false);
        const QString before = operatorPage ? QStringLiteral("0001") : QStringLiteral("R001");
        // The count of granted rows is taken before Save so a refused save can be shown to leave
        // them untouched.
        const int grantedBefore = atest::count(QStringLiteral("select count(*) from DicAuthoritys where UserCode = ? and Authoritied > 1"), {before});
        atest::click(page, "btnSave");
        if (refused) {
            // kLockOut is a UTF-16 constant and is converted before comparing. The page stays in
            // edit mode so the user can restore a grant.
            QCOMPARE(msgs->texts, QStringList{QString::fromUtf16(qx::admin::kLockOut)});
            QVERIFY(page->editing());
            QCOMPARE(atest::count(QStringLiteral("select count(*) from DicAuthoritys where UserCode = ? and Authoritied > 1"), {before}),
                     grantedBefore);
        } else {
            // An accepted save shows exactly one message, the success notice.
            QCOMPARE(msgs->texts.size(), 1);
            QVERIFY(!page->editing());
        }
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<bool>("operatorPage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // R001 is still named as an operator's role. 0002 is the salesman on the two clients
        // inserted below, hence the count 2 in the message. 0001 is the logged-in operator.
        QTest::newRow("role still named by an operator") << false << "R001" << "该角色已经被使用，不能删除！";
        QTest::newRow("operator named as a client's salesman")
            << true << "0002" << "该操作员在【往来单位资料】中作为专管操作员已有 2 条记录，不能删除！可改为停用该操作员。";
        QTest::newRow("the logged-in operator") << true << "0001" << "不能删除当前登录的操作员！";
    }
    void deleteRefusals()
    {
        QFETCH(bool, operatorPage);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // 0002 is given a role, and two clients name him, by operator name rather than code, as
        // their salesman.
        atest::addOperator(QStringLiteral("0002"), QStringLiteral("李四"), kOp, QStringLiteral("业务员"));
        for (const char *c : {"C001", "C002"})
            qx::InsertRow(QStringLiteral("TClient"), {{"ClientCode", QLatin1String(c)}, {"ClientName", QLatin1String(c)},
                                                      {"ClientFlag", QStringLiteral("客户")}, {"ClientSalesman", QStringLiteral("李四")}});
        TfrmOperatorMng w;
        OperatorPage *page = operatorPage ? w.operators() : w.roles();
        selectCode(page, code);
        const int rows = atest::count(QStringLiteral("select count(*) from DicOperator"));
        atest::click(page, "btnDelete");
        // The confirmation question comes first and the refusal second, so each refusal is checked
        // after the question was answered.
        QCOMPARE(msgs->texts.size(), 2);
        QCOMPARE(msgs->titles.first(), QStringLiteral("询问"));
        QCOMPARE(msgs->texts.first(), operatorPage ? QStringLiteral("删除操作不可恢复，您确定要删除当前操作员吗？")
                                                   : QStringLiteral("删除操作不可恢复，您确定要删除当前角色吗？"));
        QCOMPARE(msgs->texts.last(), message);
        // Whatever the refusal, the DicOperator row count is unchanged.
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicOperator")), rows);
    }

    void deleteRemovesRowAndGrants_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("failWrite"); // the row's delete fails in the database
        QTest::addColumn<bool>("gone");
        QTest::newRow("confirmed") << true << false << true;
        QTest::newRow("cancelled") << false << false << false;
        // When the database refuses to delete the DicOperator row, the grant rows must stay too.
        // The operator row and its grants are therefore removed together or not at all.
        QTest::newRow("failing delete keeps the grants") << true << true << false;
    }
    void deleteRemovesRowAndGrants()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, failWrite);
        QFETCH(bool, gone);
        atest::addOperator(QStringLiteral("0002"), QStringLiteral("李四"), kOp);
        atest::setRight(QStringLiteral("0002"), QStringLiteral("S01M02"), 2);
        if (failWrite)
            mdtest::refuse(QStringLiteral("DicOperator"), QStringLiteral("delete"), QStringLiteral("OperatorCode"), QStringLiteral("0002"));
        TfrmOperatorMng w;
        OperatorPage *page = w.operators();
        selectCode(page, QStringLiteral("0002"));
        // The fixture answers the confirmation question with this value, so false means the user
        // declined.
        msgs->answer = confirm;
        atest::click(page, "btnDelete");
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicOperator where OperatorCode = '0002'")), gone ? 0 : 1);
        // 0002 holds the one S01M02 grant row set above, so "kept" means exactly 1 row and "gone"
        // means 0.
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicAuthoritys where UserCode = '0002'")), gone ? 0 : 1);
        // The list drops to the fixture's single operator only when the delete went through.
        QCOMPARE(page->dataSet()->rowCount(), gone ? 1 : 2);
        if (failWrite) {
            QCOMPARE(msgs->titles.last(), QStringLiteral("错误"));
            // Deleting that row is allowed again once the failure has been checked.
            mdtest::allow(QStringLiteral("DicOperator"), QStringLiteral("delete"));
        }
    }

    // A save whose row write fails leaves the old grants in place.
    void failingSaveKeepsGrants()
    {
        atest::addOperator(QStringLiteral("0002"), QStringLiteral("李四"), kOp);
        atest::setRight(QStringLiteral("0002"), QStringLiteral("S01M02"), 2);
        // Only the insert of the S01M03 grant row is refused, so the save fails partway through
        // rewriting the grants.
        mdtest::refuse(QStringLiteral("DicAuthoritys"), QStringLiteral("insert"), QStringLiteral("AuthorityCode"), QStringLiteral("S01M03"));
        TfrmOperatorMng w;
        OperatorPage *page = w.operators();
        selectCode(page, QStringLiteral("0002"));
        atest::click(page, "btnEdit");
        atest::setText(page, "edtOperatorTel", QStringLiteral("888"));
        atest::click(page, "btnSave");
        // The failure is reported with the error title and the page stays in edit mode.
        QCOMPARE(msgs->titles.last(), QStringLiteral("错误"));
        QVERIFY(page->editing());
        // The old single grant row with its value 2 is still there, and the telephone never
        // reached DicOperator. The whole save is undone, not just the failed insert.
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicAuthoritys where UserCode = '0002'")), 1);
        QCOMPARE(grants(QStringLiteral("0002"), QStringLiteral("S01M02")), 2);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from DicOperator where OperatorTel = '888'")), 0);
        mdtest::allow(QStringLiteral("DicAuthoritys"), QStringLiteral("insert"));
    }

    void roleBoxOffersEnabledRoles()
    {
        // R009 is added as a disabled role, the last argument being false, so it must be left out
        // of the role box.
        atest::addOperator(QStringLiteral("R009"), QStringLiteral("停用角色"), kRole, QString(), QString(), false);
        TfrmOperatorMng w;
        OperatorPage *page = w.operators();
        atest::click(page, "btnNew");
        auto *box = page->findChild<qx::ui::LookupCombo *>(QStringLiteral("cbbOperatorRole"));
        QVERIFY(box);
        // refill reloads the box's items; the two names compared below are the enabled fixture
        // roles, in that order.
        box->refill();
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("系统管理员"), QStringLiteral("业务员")}));
    }
    // Parents follow the AuthorityID: two characters a level, odd lengths
    // rounded half to even, a skipped level hangs under the nearest above.
    void treeFollowsAuthorityIds_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("parents");
        // Odd-length ids show the rounding. "010" is 1.5 levels, rounded to 2, and "01010" is 2.5,
        // also rounded to 2. So "010101", at level 3, hangs under "01010", the last earlier id of
        // level 2, rather than under its prefix "0101". In the skipped-level row, "010101" at
        // level 3 follows "01" at level 1 and hangs under it.
        QTest::newRow("two characters a level") << QStringList{"01", "0101", "010101", "0102", "02"}
                                                << QStringList{"", "01", "0101", "01", ""};
        QTest::newRow("odd lengths") << QStringList{"01", "010", "0101", "01010", "010101"}
                                     << QStringList{"", "01", "01", "01", "01010"};
        QTest::newRow("skipped level") << QStringList{"01", "010101", "02", "020101"} << QStringList{"", "01", "", "02"};
    }
    void treeFollowsAuthorityIds()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, parents);
        // The catalogue is emptied and rebuilt from the row's ids. Each code is "C" plus the id,
        // so codes are unique and mid(1) recovers the id.
        qx::Query(QStringLiteral("delete from DicAuthority"));
        for (const QString &id : ids)
            qx::Query(QStringLiteral("insert into DicAuthority (AuthorityID, Authoritied, AuthorityCode, AuthorityName) values (?, 1, ?, 'N')"),
                      {id, QString(QStringLiteral("C") + id)});
        QTreeWidget tree;
        qx::admin::FillAuthorityTree(&tree, true);
        for (int i = 0; i < ids.size(); ++i) {
            QTreeWidgetItem *n = node(&tree, QStringLiteral("C") + ids[i]);
            QVERIFY(n);
            // Parents are compared by id with the "C" stripped; a top-level node gives an empty
            // string.
            const QString parent = n->parent() ? n->parent()->data(0, qx::admin::kAuthorityCodeRole).toString().mid(1) : QString();
            QCOMPARE(parent, parents[i]);
        }
    }

    void nodeText_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("text");
        QTest::newRow("no remark") << "0101" << "查询" << "" << "0101-查询";
        // "0101-查询" is 7 characters and gets 14 U+3000 ideographic spaces before the remark, 21 in
        // all. A 16-character name makes "0101-" plus name 21 characters already, so no padding is
        // added.
        QTest::newRow("padded to twenty") << "0101" << "查询" << "说明" << QStringLiteral("0101-查询") + QString(14, QChar(0x3000)) + "|注释：说明";
        QTest::newRow("too long for padding") << "0101" << QString(16, QChar(u'长')) << "说明"
                                              << QStringLiteral("0101-") + QString(16, QChar(u'长')) + "|注释：说明";
    }
    void nodeText()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, remark);
        QFETCH(QString, text);
        // With true the remark is appended; with false only id, a hyphen and the name appear, even
        // when a remark is present.
        QCOMPARE(qx::admin::AuthorityNodeText({id, QStringLiteral("X"), name, remark}, true), text);
        QCOMPARE(qx::admin::AuthorityNodeText({id, QStringLiteral("X"), name, remark}, false), id + QLatin1Char('-') + name);
    }
};
QXTEST_REGISTER(OperatorMngTests, true);
#include "OperatorMngTests.moc"
