// Shell tests: login, account sets, main window and module tabs, run
// offscreen on SQLite and PostgreSQL. Message boxes, web pages and
// programs are recorded instead of shown or started.
#include "support/Mouse.h"
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/Config.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Password.h"
#include "core/PgSetup.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "shell/AboutUsFrm.h"
#include "shell/AppImages.h"
#include "shell/Application.h"
#include "shell/LinksFrm.h"
#include "shell/LoginFrm.h"
#include "shell/MainFrm.h"
#include "shell/ModuleRegistry.h"
#include "shell/Outside.h"
#include "shell/Skins.h"
#include "shell/WebMsg.h"
#include "widgets/ChangeWatcher.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QToolButton>
#include <QTcpSocket>

using namespace qx;
using namespace qx::shell;

namespace {

// Every message record the hook received since the last recordEverything, with title and text.
QList<ui::MessageRecord> g_messages;
// The hook's reply to every message; tests set it to false to answer a question with no or Cancel.
bool g_answer = true;
// Addresses the shell asked to open outside the program, in order; nothing is really opened.
QList<QUrl> g_urls;
// Program paths the shell asked to start; nothing is really started.
QStringList g_programs;

// Empties the three records and resets the answer to true, then installs the hooks. Both outside
// hooks return true, so the shell treats each open or start as having worked. init calls it before
// every shell test, and programLookup calls it itself.
void recordEverything()
{
    g_messages.clear();
    g_urls.clear();
    g_programs.clear();
    g_answer = true;
    ui::SetMessageHook([](const ui::MessageRecord &m) {
        g_messages << m;
        return g_answer;
    });
    SetOutsideHooks([](const QUrl &u) { g_urls << u; return true; },
                    [](const QString &p) { g_programs << p; return true; });
}

// Message texts alone, in order, so a test can compare them with a QStringList.
QStringList texts()
{
    QStringList out;
    for (const auto &m : std::as_const(g_messages))
        out << m.text;
    return out;
}

// Typed findChild by object name. When nothing matches it logs the name and returns null, so the
// log shows which widget a failing test looked for.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// Takes any QAbstractButton, so tool buttons work as well as push buttons. A missing button fails
// the test through QVERIFY2, which returns only from this helper.
void click(QObject *parent, const char *name)
{
    auto *b = child<QAbstractButton>(parent, name);
    QVERIFY2(b, name);
    b->click();
}

// A stand-in module window for the tab tests.
QWidget *placeholderModule(QWidget *page)
{
    // The label is parented to the tab page, so it goes when the page goes. Its object name lets
    // tests find it inside a module's tab.
    auto *w = new QLabel(QStringLiteral("模块内容"), page);
    w->setObjectName(QStringLiteral("placeholderModule"));
    w->setAlignment(Qt::AlignCenter);
    return w;
}

} // namespace

// ====================================================================
class ShellTests : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::ScratchDb> m_db;
    // A new Shell is built and started for each test in init. Some tests replace it to simulate a
    // fresh program start.
    std::unique_ptr<Shell> m_shell;

    TfrmLogin *login() const { return m_shell->loginDialog(); }
    TfrmMain *mainWin() const { return m_shell->mainWindow(); }

    // Types into the editable user box rather than picking an item, so names that are not in the
    // list can be tried. Then it presses the login button.
    void typeLogin(const QString &user, const QString &password)
    {
        child<QComboBox>(login(), "cbbUser")->setEditText(user);
        child<QLineEdit>(login(), "edtPassWord")->setText(password);
        click(login(), "btnLogin");
    }
    // Selects account set 001 first, then logs in as Admin with an empty password. The QVERIFY
    // returns only from here, so callers check the main window again when it matters.
    void loginAsAdmin()
    {
        login()->selectCode(QStringLiteral("001"));
        typeLogin(QStringLiteral("Admin"), QString());
        QVERIFY(mainWin()->isVisible());
    }
    // The last user as written in the program's stored record, read fresh each time.
    QString lastUser() { return apps::read().LastUser; }
    // Opens set 001's database before inserting. The operator is enabled, has type 操作员, and is
    // stored with HashPassword's form of the password rather than the plain text.
    void addOperator(const QString &code, const QString &name, const QString &password, const QString &role)
    {
        QVERIFY(accountset::open(links::find(QStringLiteral("001"))->connection()).isOpen());
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorRole, OperatorPassWord, "
                             "OperatorEnabled) values (?, ?, ?, ?, ?, ?)"),
              {code, name, QStringLiteral("操作员"), role, HashPassword(password), true});
    }
    // Opens set 001 and writes the setting there. The tests that use it close the database with
    // Db::close before logging in.
    void setConfig(const char *code, bool value)
    {
        QVERIFY(accountset::open(links::find(QStringLiteral("001"))->connection()).isOpen());
        QVERIFY(SetConfigValue(QLatin1String(code), value));
    }

private slots:
    // One scratch database serves the whole class, so a test that changes shared rows (operators,
    // settings, account sets) puts them back before it ends.
    void initTestCase()
    {
        m_db = std::make_unique<qxtest::ScratchDb>(qxtest::isPostgres());
        qxtest::prepareDataFolderForStart(*m_db);
    }
    void cleanupTestCase()
    {
        ui::SetMessageHook({});
        SetOutsideHooks({}, {});
        m_db.reset();
    }
    // Every module except TsGoods gets the label page, so unbuiltEntriesStayVisibleButDisabled
    // finds TsGoods unregistered. The session is emptied, and the last user is set to Admin so the
    // user box opens on Admin. A new shell must start with the login shown and the main window
    // hidden.
    void init()
    {
        recordEverything();
        ResetRegistry();
        for (const ModuleInfo &m : Modules())
            if (m.tabName != QLatin1String("TsGoods"))
                RegisterModule(m.tabName, placeholderModule);
        session() = SessionState();
        apps::setLastUser(QStringLiteral("Admin"));
        m_shell = std::make_unique<Shell>();
        m_shell->start();
        QVERIFY(login()->isVisible());
        QVERIFY(!mainWin()->isVisible());
    }
    // The shell and its windows go before the database is closed.
    void cleanup()
    {
        m_shell.reset();
        Db::close();
    }

    // ---------------------------------------------------------- login

    void loginRefused_data()
    {
        // Each row gives the typed user and password and the one message expected. The last row
        // types a role's name to show that a role cannot log in as an operator.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty user box") << "" << "" << "请选择登录用户！";
        QTest::newRow("wrong password") << "Admin" << "x" << "用户密码错误，请重新输入！";
        QTest::newRow("unknown operator") << "Nobody" << "" << "用户密码错误，请重新输入！";
        QTest::newRow("a role is not an operator") << "系统管理员" << "" << "用户密码错误，请重新输入！";
    }
    void loginRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // A known value is written first, so the check at the end shows whether the login attempt
        // wrote the last user.
        apps::setLastUser(QStringLiteral("before"));
        typeLogin(user, password);
        // Exactly one message, with the title 提示.
        QCOMPARE(texts(), QStringList{message});
        QCOMPARE(g_messages.first().title, QStringLiteral("提示"));
        QVERIFY(login()->isVisible());
        QVERIFY(!mainWin()->isVisible());
        // The password box is emptied after every refusal.
        QVERIFY(child<QLineEdit>(login(), "edtPassWord")->text().isEmpty());
        // Remembered before the check: an empty box writes nothing.
        QCOMPARE(lastUser(), user.isEmpty() ? QStringLiteral("before") : user);
    }

    void adminWithEmptyPasswordLogsIn()
    {
        QVERIFY(login()->isVisible());
        // The user box already shows Admin because init stored Admin as the last user.
        QCOMPARE(child<QComboBox>(login(), "cbbUser")->currentText(), QStringLiteral("Admin"));
        // A fixed business day, set on the login window before logging in.
        const QDate day(2026, 3, 9);
        child<QDateEdit>(login(), "dtpLogin")->setDate(day);
        loginAsAdmin();
        // A successful login shows no message at all.
        QVERIFY(g_messages.isEmpty());
        QVERIFY(!login()->isVisible());
        QCOMPARE(session().CurrentOperatorName, QStringLiteral("Admin"));
        // BusinessDate carries a time too, so only its date part is compared with the picker.
        QCOMPARE(session().BusinessDate.date(), day);
        QCOMPARE(child<QDateEdit>(mainWin(), "dtpYeWu")->date(), day);
        QCOMPARE(child<QLabel>(mainWin(), "fslOperator")->text(), QStringLiteral("操作员：Admin"));
        QVERIFY(child<QLabel>(mainWin(), "fslDataPach")->text().startsWith(QStringLiteral("数据库路径：")));
        // A server set is shared by several machines: its edition word says so.
        QString title = apps::read().appTitle();
        if (qxtest::isPostgres())
            title.replace(QStringLiteral("(单机版)"), QStringLiteral("(网络版)"));
        QCOMPARE(mainWin()->windowTitle(), title);
        // After Admin's login the quote group is shown and the pact group is not.
        QVERIFY(child<QWidget>(mainWin(), "grpQuote")->isVisible());
        QVERIFY(!child<QWidget>(mainWin(), "grpPact")->isVisible());
        // The business date picker moves the session's date.
        child<QDateEdit>(mainWin(), "dtpYeWu")->setDate(day.addDays(5));
        QCOMPARE(session().BusinessDate.date(), day.addDays(5));
    }

    // Once per start, to Admin alone, while Admin's password is empty; it
    // can be put off and asks nothing that blocks the window.
    void adminAskedForPasswordOncePerStart()
    {
        loginAsAdmin();
        // The password request is a child widget of the main window, not a message box, so nothing
        // is recorded in g_messages.
        auto *ask = child<QWidget>(mainWin(), "frmAdminPassWord");
        QVERIFY(ask->isVisible());
        QVERIFY(g_messages.isEmpty());
        // It gives way to the modules and is back over the picture after.
        mainWin()->openModule(QStringLiteral("TsQuote"));
        // Opening a module tab hides it. Closing that only tab brings back the picture, and the
        // request with it.
        QVERIFY(!ask->isVisible());
        mainWin()->closeTab(0);
        QVERIFY(ask->isVisible());
        // A real mouse click on the later button puts the request off.
        QTest::mouseClick(child<QPushButton>(mainWin(), "btnAdminPassWordLater"), Qt::LeftButton);
        QVERIFY(!ask->isVisible());
        // Logging in again as Admin in the same start does not bring the request back: it comes
        // once per start.
        mainWin()->findChild<QAction *>(QStringLiteral("mniChangeOperator"))->trigger();
        typeLogin(QStringLiteral("Admin"), QString());
        QVERIFY(mainWin()->isVisible());
        QVERIFY(!ask->isVisible());

        // The next start asks again; another operator is not asked.
        m_shell = std::make_unique<Shell>();
        m_shell->start();
        // An operator with an empty password and no role, added to set 001.
        addOperator(QStringLiteral("0400"), QStringLiteral("赵六"), QString(), QString());
        // A new shell starts again, so the set has to be selected again before logging in.
        login()->selectCode(QStringLiteral("001"));
        typeLogin(QStringLiteral("赵六"), QString());
        QVERIFY(mainWin()->isVisible());
        // Another operator with an empty password is not asked.
        QVERIFY(!child<QWidget>(mainWin(), "frmAdminPassWord")->isVisible());
        mainWin()->findChild<QAction *>(QStringLiteral("mniChangeOperator"))->trigger();
        typeLogin(QStringLiteral("Admin"), QString());
        // Admin is still asked in this start, even after another operator logged in first.
        QVERIFY(child<QWidget>(mainWin(), "frmAdminPassWord")->isVisible());

        // Once Admin has a password, nobody is asked.
        Query(QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorName = 'Admin'"), {HashPassword(QStringLiteral("k"))});
        // A fresh start after Admin got a password, to show nobody is asked now.
        m_shell = std::make_unique<Shell>();
        m_shell->start();
        login()->selectCode(QStringLiteral("001"));
        typeLogin(QStringLiteral("Admin"), QStringLiteral("k"));
        QVERIFY(mainWin()->isVisible());
        QVERIFY(!child<QWidget>(mainWin(), "frmAdminPassWord")->isVisible());
        // The database is shared by the whole class, so Admin's empty password comes back and the
        // extra operator is deleted.
        Query(QStringLiteral("update DicOperator set OperatorPassWord = '' where OperatorName = 'Admin'"));
        Query(QStringLiteral("delete from DicOperator where OperatorCode = '0400'"));
    }

    void userBoxListsCachedOperators()
    {
        // The cached list ends with an empty name.
        links::setOperatorNames(QStringLiteral("001"), {QStringLiteral("Admin"), QStringLiteral("张三"), QString()});
        auto *box = child<QComboBox>(login(), "cbbUser");
        box->setEditText(QStringLiteral("typed"));
        // Filling the list keeps the text already typed in the editable box, and the empty name
        // still adds an item.
        login()->fillUserList();
        QCOMPARE(box->count(), 3); // the empty last piece too
        QCOMPARE(box->itemText(1), QStringLiteral("张三"));
        QCOMPARE(box->currentText(), QStringLiteral("typed"));
    }

    void userBoxPicksWithTheMouse()
    {
        links::setOperatorNames(QStringLiteral("001"), {QStringLiteral("Admin"), QStringLiteral("张三")});
        login()->selectCode(QStringLiteral("001"));
        // pickWithMouse uses real mouse events, so the login window is activated first.
        QVERIFY(qxtest::activate(login()));
        auto *box = child<QComboBox>(login(), "cbbUser");
        // The box starts on a typed name that is also in the list. Picking Admin and then picking
        // back shows each choice replaces the box text.
        box->setEditText(QStringLiteral("张三")); // chosen before
        QVERIFY(qxtest::pickWithMouse(box, QStringLiteral("Admin")));
        QCOMPARE(box->currentText(), QStringLiteral("Admin"));
        QVERIFY(qxtest::pickWithMouse(box, QStringLiteral("张三")));
        QCOMPARE(box->currentText(), QStringLiteral("张三"));
    }

    void cancelEndsProgramEvenAfterChangeOfOperator()
    {
        // Counts quitRequested over the whole test, including the change of operator.
        QSignalSpy quit(m_shell.get(), &Shell::quitRequested);
        loginAsAdmin();
        mainWin()->changeOperator();
        QVERIFY(login()->isVisible());
        // Pressing btn5 on the login window that a change of operator brought back still asks the
        // program to quit, exactly once.
        click(login(), "btn5");
        QCOMPARE(quit.count(), 1);
    }

    // ---------------------------------------------------------- account sets

    void deleteAccountSet_data()
    {
        // Each row gives the link password (empty for none), the text typed into the check dialog,
        // whether the set is gone afterwards, and the messages expected. The wrong password
        // differs from the right one only in letter case.
        QTest::addColumn<QString>("linkPassword");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("unprotected: at once, no question") << "" << "" << true << QStringList{};
        QTest::newRow("protected, wrong password") << "s3cret" << "S3CRET" << false << QStringList{"密码错误！"};
        QTest::newRow("protected, right password") << "s3cret" << "s3cret" << true << QStringList{};
    }
    void deleteAccountSet()
    {
        QFETCH(QString, linkPassword);
        QFETCH(QString, typed);
        QFETCH(bool, deleted);
        QFETCH(QStringList, messages);
        LinkRow row;
        row.LinksCode = QStringLiteral("009");
        row.LinksName = QStringLiteral("待删除");
        row.LinksMode = QLatin1String(kLinksModeSqlite);
        row.LinksDB = QStringLiteral("gone.db");
        // An empty test value is passed as a null QString, so the set has no link password.
        links::save(row, QString(), linkPassword.isEmpty() ? QString() : linkPassword);
        // Reloads the login grid so that the new set 009 can be selected.
        login()->fillGrid();
        QVERIFY(login()->selectCode(QStringLiteral("009")));
        click(login(), "btnDelLinks");
        // The password dialog only appears for a protected set.
        if (!linkPassword.isEmpty()) {
            auto *dlg = login()->linkPasswordDialog();
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("验证链接密码"));
            child<QLineEdit>(dlg, "edtLinksSetPassWord")->setText(typed);
            click(dlg, "btnOk");
            // A right password closes the dialog and deletes the set; a wrong one says so and
            // leaves the dialog open.
            QCOMPARE(dlg->isVisible(), !deleted);
            // A dialog left open by the wrong-password row is closed so it does not linger into
            // the next row.
            if (dlg->isVisible())
                dlg->close();
        }
        QCOMPARE(texts(), messages);
        QCOMPARE(links::find(QStringLiteral("009")).has_value(), !deleted);
        // selectCode returns whether the code is still in the login grid, so it must agree with
        // links::find.
        QCOMPARE(login()->selectCode(QStringLiteral("009")), !deleted);
        // Run in every row, so the set list is left as it was for later tests.
        links::remove(QStringLiteral("009"));
    }

    void editProtectedAccountSetNeedsPassword()
    {
        // A copy of set 001's row, saved back with a link password.
        LinkRow row = *links::find(QStringLiteral("001"));
        links::save(row, QString(), QStringLiteral("pw"));
        login()->selectCode(QStringLiteral("001"));
        click(login(), "btnLinks");
        // Until the password is checked, pressing btnLinks opens no editor.
        QVERIFY(!login()->linksEditor());
        auto *dlg = login()->linkPasswordDialog();
        QVERIFY(dlg);
        child<QLineEdit>(dlg, "edtLinksSetPassWord")->setText(QStringLiteral("pw"));
        click(dlg, "btnOk");
        QVERIFY(login()->linksEditor());
        QCOMPARE(child<QLineEdit>(login()->linksEditor(), "edtLinksCode")->text(), QStringLiteral("001"));
        // The stored hash is never shown; an empty box keeps it.
        QVERIFY(child<QLineEdit>(login()->linksEditor(), "edtLinksSetPassWord")->text().isEmpty());
        login()->linksEditor()->close();
        // Saved again with the password field cleared, so later tests see set 001 unprotected.
        row.LinksSetPassWord.clear();
        links::save(row);
    }

    void editorFailureWritesNothing_data()
    {
        // Mode 1 is the file form and mode 2 the server form. In the server row, port 1 on the
        // local host is used so the server cannot be reached. "ask" stands for the question about
        // creating a new file, answered with no. A code of a single space counts as empty. junk.db
        // is a file with text in it. Every other row expects one error message.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("db");
        QTest::addColumn<bool>("createAnswer");
        QTest::addColumn<QStringList>("messages");
        const QString wrong = QStringLiteral("您的设置有误！请重新配置。");
        QTest::newRow("server unreachable") << 2 << "010" << "nosuchdb" << true << QStringList{wrong};
        QTest::newRow("new file refused") << 1 << "010" << "new.db" << false << QStringList{"ask"};
        QTest::newRow("file name with a folder") << 1 << "010" << "../x.db" << true << QStringList{wrong};
        QTest::newRow("code already used") << 1 << "001" << "Quovix.db" << true << QStringList{wrong};
        QTest::newRow("empty code") << 1 << " " << "Quovix.db" << true << QStringList{wrong};
        QTest::newRow("not a database file") << 1 << "010" << "junk.db" << true << QStringList{wrong};
    }
    void editorFailureWritesNothing()
    {
        QFETCH(int, mode);
        QFETCH(QString, code);
        QFETCH(QString, db);
        QFETCH(bool, createAnswer);
        QFETCH(QStringList, messages);
        // junk.db is written before the snapshots below, so it is part of the folder's file list
        // on both sides of the comparison. It is removed at the end of every row.
        QFile junk(DataFolder::databaseDir() + QStringLiteral("/junk.db"));
        if (db == QLatin1String("junk.db")) {
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("this is no database");
            junk.close();
        }
        // Snapshots of the set list and of the database folder, to show that a refused OK adds no
        // entry and no file.
        const QList<LinkRow> before = links::all();
        const QStringList files = QDir(DataFolder::databaseDir()).entryList(QDir::Files);
        // Answer to the question about creating a new database file; only the new.db row says no.
        g_answer = createAnswer;
        click(login(), "btnNewLinks");
        TfrmLinks *ed = login()->linksEditor();
        QVERIFY(ed);
        QCOMPARE(ed->windowTitle(), QStringLiteral("连接属性"));
        ed->setMode(mode);
        child<QLineEdit>(ed, "edtLinksCode")->setText(code);
        child<QLineEdit>(ed, "edtLinksName")->setText(QStringLiteral("新账套"));
        child<QLineEdit>(ed, "edtLinksDB")->setText(db);
        if (mode == 2) {
            child<QLineEdit>(ed, "edtLinksServer")->setText(QStringLiteral("127.0.0.1"));
            child<QSpinBox>(ed, "edtLinksPort")->setValue(1);
            child<QLineEdit>(ed, "edtLinksUser")->setText(QStringLiteral("nobody"));
            child<QLineEdit>(ed, "edtLinksPassWord")->setText(QStringLiteral("pw"));
        }
        click(ed, "btnOk");
        // After a failure the editor stays open for another try.
        QVERIFY(ed->isVisible());
        QCOMPARE(texts().size(), messages.size());
        // For the refused-file row the single message is the question titled 询问. Otherwise title
        // and text are joined, so one comparison checks both the title 错误 and the reason.
        if (messages.first() == QLatin1String("ask"))
            QCOMPARE(g_messages.first().title, QStringLiteral("询问"));
        else
            QCOMPARE(g_messages.first().title + g_messages.first().text, QStringLiteral("错误") + messages.first());
        QCOMPARE(links::all().size(), before.size());
        // The row reusing code 001 must not overwrite set 001's database name.
        QCOMPARE(links::find(QStringLiteral("001"))->LinksDB, before.first().LinksDB);
        QCOMPARE(QDir(DataFolder::databaseDir()).entryList(QDir::Files), files);
        // The red reason goes once the user corrects a field.
        auto *reason = child<QLabel>(ed, "lblLinksError");
        // The red reason is shown only after an error, never after the question was answered with
        // no.
        QCOMPARE(reason->isVisibleTo(ed), messages.first() != QLatin1String("ask"));
        // Typing a single character into the database box hides the reason again.
        QTest::keyClicks(child<QLineEdit>(ed, "edtLinksDB"), QStringLiteral("x"));
        QVERIFY(!reason->isVisibleTo(ed));
        ed->close();
        junk.remove();
    }

    void editorCreatesNewSqliteSet()
    {
        g_answer = true;
        click(login(), "btnNewLinks");
        TfrmLinks *ed = login()->linksEditor();
        QVERIFY(ed);
        // A new entry starts in file mode: no server box, but a browse button.
        QVERIFY(!child<QLineEdit>(ed, "edtLinksServer")->isVisibleTo(ed));
        QVERIFY(child<QPushButton>(ed, "btnBrowseDB")->isVisibleTo(ed));
        child<QLineEdit>(ed, "edtLinksCode")->setText(QStringLiteral("020"));
        child<QLineEdit>(ed, "edtLinksName")->setText(QStringLiteral("分公司"));
        // The name is typed with spaces on both sides. The file is created as branch.db without
        // them, while the entry keeps the text as typed.
        child<QLineEdit>(ed, "edtLinksDB")->setText(QStringLiteral(" branch.db "));
        click(ed, "btnOk");
        // The question about creating the file is the only message, answered yes by g_answer.
        QCOMPARE(texts().size(), 1); // only the question
        // The editor goes away after the event loop runs, so its absence is polled with
        // QTRY_VERIFY.
        QTRY_VERIFY(!login()->linksEditor());
        QVERIFY(QFileInfo::exists(DataFolder::databaseDir() + QStringLiteral("/branch.db")));
        const std::optional<LinkRow> row = links::find(QStringLiteral("020"));
        QVERIFY(row);
        QCOMPARE(row->LinksDB, QStringLiteral(" branch.db ")); // stored as typed
        // The new set becomes the selected one in the login grid.
        QCOMPARE(login()->selectedCode(), QStringLiteral("020"));
        // No operator names until they are refreshed.
        QCOMPARE(links::operatorNames(QStringLiteral("020")), QStringList{QString()});
        // Refreshing reads the operators from the new database: it holds only Admin.
        click(login(), "btnRefreshLinks");
        QCOMPARE(texts().last(), QStringLiteral("刷新用户成功！"));
        QCOMPARE(links::operatorNames(QStringLiteral("020")), QStringList{QStringLiteral("Admin")});
        // The set and its file are removed so later tests see the usual folder.
        links::remove(QStringLiteral("020"));
        QFile::remove(DataFolder::databaseDir() + QStringLiteral("/branch.db"));
    }

    void refreshUsersOfMissingDatabase()
    {
        // A set whose database file does not exist, with an old cached operator list.
        LinkRow row;
        row.LinksCode = QStringLiteral("030");
        row.LinksMode = QLatin1String(kLinksModeSqlite);
        row.LinksDB = QStringLiteral("missing.db");
        row.LinksOperator = QStringLiteral("old");
        links::save(row);
        login()->fillGrid();
        login()->selectCode(QStringLiteral("030"));
        click(login(), "btnRefreshLinks");
        QCOMPARE(texts(), QStringList{"连接参数错误，或者目标数据库丢失或损坏，无法刷新用户！"});
        // A failed refresh keeps the cached operator text.
        QCOMPARE(links::find(QStringLiteral("030"))->LinksOperator, QStringLiteral("old"));
        links::remove(QStringLiteral("030"));
    }

    void serverPasswordIsSealedAndNeverShown()
    {
        // Only on PostgreSQL, where a server entry can really connect.
        if (!qxtest::isPostgres())
            QSKIP("needs the PostgreSQL test server");
        const ConnectionParams p = m_db->params();
        click(login(), "btnNewLinks");
        TfrmLinks *ed = login()->linksEditor();
        ed->setMode(2);
        QVERIFY(!child<QPushButton>(ed, "btnBrowseDB")->isVisibleTo(ed));
        child<QLineEdit>(ed, "edtLinksCode")->setText(QStringLiteral("040"));
        child<QLineEdit>(ed, "edtLinksServer")->setText(p.host);
        child<QSpinBox>(ed, "edtLinksPort")->setValue(p.port);
        child<QLineEdit>(ed, "edtLinksDB")->setText(p.database);
        child<QLineEdit>(ed, "edtLinksUser")->setText(p.user);
        // Even when the test server needs no password, a non-empty one is typed, so there is a
        // stored password to check.
        child<QLineEdit>(ed, "edtLinksPassWord")->setText(p.password.isEmpty() ? QStringLiteral("unused") : p.password);
        click(ed, "btnOk");
        // On failure the messages are joined with | into the report.
        QVERIFY2(g_messages.isEmpty(), qPrintable(texts().join('|')));
        const std::optional<LinkRow> row = links::find(QStringLiteral("040"));
        QVERIFY(row);
        // The stored password starts with enc1: and so is not the typed text.
        QVERIFY(row->LinksPassWord.startsWith(QLatin1String("enc1:")));
        QCOMPARE(row->connection().port, p.port);
        login()->selectCode(QStringLiteral("040"));
        click(login(), "btnLinks");
        // Opening the editor on the saved set shows an empty password box.
        QVERIFY(child<QLineEdit>(login()->linksEditor(), "edtLinksPassWord")->text().isEmpty());
        login()->linksEditor()->close();
        links::remove(QStringLiteral("040"));
    }

    // What the upgrade of an older set found is told at the first login
    // that gets in (also after a refused password, which already upgraded
    // the set), and only then.
    void upgradeFindingsToldOnceAtLogin()
    {
        // Makes set 001 look older: the unique index on quotation code and revision number is
        // dropped so that two equal revision rows can be inserted, and the schema version is set
        // back to 6.
        QVERIFY(accountset::open(links::find(QStringLiteral("001"))->connection()).isOpen());
        Query(QStringLiteral("drop index ux_tquorevision_quoacode_revno"));
        for (int i = 0; i < 2; ++i)
            Query(QStringLiteral("insert into TQuoRevision (QuoACode, RevNo, RevKind) values ('BJ-OLD', 4, '保存')"));
        Query(QStringLiteral("update SysSchema set SchemaVersion = 6"));
        // Closing the database makes the next login open it again, which runs the upgrade.
        Db::close();
        // Drops any notes left over from earlier tests, so only this upgrade's notes count.
        schema::takeUpgradeNotes();

        login()->selectCode(QStringLiteral("001"));
        typeLogin(QStringLiteral("Admin"), QStringLiteral("wrong"));
        // The refused login says only that the password is wrong; the findings are held back.
        QCOMPARE(texts(), QStringList{QStringLiteral("用户密码错误，请重新输入！")});
        g_messages.clear();
        typeLogin(QStringLiteral("Admin"), QString());
        QVERIFY(mainWin()->isVisible());
        // The one message after the successful login carries the findings. It names the quotation
        // with duplicate revision numbers and says the rows were not deleted.
        QCOMPARE(g_messages.size(), 1);
        QVERIFY2(texts().first().contains(QStringLiteral("单据 BJ-OLD 的修订记录编号有重复")), qPrintable(texts().first()));
        QVERIFY(texts().first().contains(QStringLiteral("没有删除")));
        // The set is at the current schema version after the upgrade.
        QCOMPARE(schema::version(Db::working()), schema::currentVersion());
        // Both rows still exist but now carry two different revision numbers.
        QCOMPARE(QueryValue(QStringLiteral("select count(distinct RevNo) from TQuoRevision where QuoACode = 'BJ-OLD'")).toInt(), 2);
        // The notes were used up by that login; a second take is empty.
        QVERIFY(schema::takeUpgradeNotes().isEmpty());
    }

    // The login window offers the set of the last login, not the first.
    void loginOffersTheLastSet()
    {
        loginAsAdmin();
        // The successful login stored 001 as the last set.
        QCOMPARE(apps::read().LastLinks, QStringLiteral("001"));
        // Set 070 is a copy of 001's entry under another code and name, made the last set by hand.
        LinkRow row = *links::find(QStringLiteral("001"));
        row.LinksCode = QStringLiteral("070");
        row.LinksName = QStringLiteral("分部");
        links::save(row);
        apps::setLastLinks(QStringLiteral("070"));
        m_shell = std::make_unique<Shell>();
        m_shell->start();
        // A fresh start selects the last set, 070.
        QCOMPARE(login()->selectedCode(), QStringLiteral("070"));
        // A set no longer listed: the first is offered.
        links::remove(QStringLiteral("070"));
        m_shell = std::make_unique<Shell>();
        m_shell->start();
        QCOMPARE(login()->selectedCode(), QStringLiteral("001"));
    }

    // The editor as a server administrator uses it, with roles that are
    // not superusers: 测试连接 says what is wrong, 新建账套数据库 sets up
    // the pre-made database (the role may not connect to postgres), OK
    // attaches it; a second entry attaches the same set.
    void serverSetUpFromTheEditor()
    {
        if (!qxtest::isPostgres())
            QSKIP("needs the PostgreSQL test server");
        // Provides the server roles and databases for this test. usable() fills why when they
        // cannot be used, and the test is skipped with that reason.
        qxtest::ServerSetup server;
        QString why;
        if (!server.usable(&why))
            QSKIP(qPrintable(why));
        // Connection details for the role server.plain on the database server.premade.
        const ConnectionParams p = server.as(server.plain, server.premade);
        // Fills the editor for a server entry. When the mode box is still on its first item
        // (file), one Down key moves it to the server mode, whose caption is then checked.
        auto fill = [&](TfrmLinks *ed, const QString &code, const QString &db, const QString &password) {
            auto *mode = child<QComboBox>(ed, "cbbLinksMode");
            if (mode->currentIndex() == 0)
                QTest::keyClick(mode, Qt::Key_Down);
            QCOMPARE(mode->currentText(), QString::fromUtf16(kLinksModePostgresCaption));
            child<QLineEdit>(ed, "edtLinksCode")->setText(code);
            child<QLineEdit>(ed, "edtLinksName")->setText(QStringLiteral("服务器账套"));
            child<QLineEdit>(ed, "edtLinksServer")->setText(p.host);
            child<QSpinBox>(ed, "edtLinksPort")->setValue(p.port);
            child<QLineEdit>(ed, "edtLinksDB")->setText(db);
            child<QLineEdit>(ed, "edtLinksUser")->setText(p.user);
            child<QLineEdit>(ed, "edtLinksPassWord")->setText(password);
        };
        // Clears the records, clicks the button with the mouse, and returns the text of the last
        // message, or an empty string when nothing was said.
        auto press = [&](TfrmLinks *ed, const char *name) {
            g_messages.clear();
            QTest::mouseClick(child<QPushButton>(ed, name), Qt::LeftButton);
            return g_messages.isEmpty() ? QString() : g_messages.last().text;
        };
        click(login(), "btnNewLinks");
        TfrmLinks *ed = login()->linksEditor();
        // The editor is shown so that the mouse clicks in press reach its buttons.
        ed->show();
        QVERIFY(!child<QPushButton>(ed, "btnTestLinks")->isVisibleTo(ed)); // SQLite: a file, nothing to test
        // Starts with a wrong password, so both test and create report the password.
        fill(ed, QStringLiteral("050"), p.database, QStringLiteral("wrong"));
        QVERIFY(child<QPushButton>(ed, "btnTestLinks")->isVisibleTo(ed));
        QString said = press(ed, "btnTestLinks");
        QVERIFY2(said.contains(QStringLiteral("密码")) && g_messages.last().title == QStringLiteral("测试连接"), qPrintable(said));
        said = press(ed, "btnCreateLinksDB");
        QVERIFY2(said.contains(QStringLiteral("密码")), qPrintable(said));
        // Neither a failed test nor a failed create saves an entry.
        QVERIFY(!links::find(QStringLiteral("050")));

        child<QLineEdit>(ed, "edtLinksPassWord")->setText(p.password);
        said = press(ed, "btnTestLinks");
        // With the right password the test succeeds but says the database has no tables yet.
        QVERIFY2(said.contains(QStringLiteral("还没有数据表")), qPrintable(said));
        // OK on an empty database: refused with the reason, nothing saved.
        said = press(ed, "btnOk");
        QVERIFY(ed->isVisible());
        // The reason label names the database that was refused.
        QVERIFY2(child<QLabel>(ed, "lblLinksError")->text().contains(p.database), qPrintable(child<QLabel>(ed, "lblLinksError")->text()));
        QVERIFY(!links::find(QStringLiteral("050")));

        g_answer = false; // asked first: 取消 makes nothing
        said = press(ed, "btnCreateLinksDB");
        // Only the question is recorded. It names the database, and the database is still empty
        // afterwards.
        QCOMPARE(g_messages.size(), 1);
        QVERIFY(said.contains(p.database));
        QCOMPARE(pgsetup::diagnose(p).outcome, pgsetup::Outcome::EmptyDatabase);
        g_answer = true;
        // With yes there are two messages, the question and the result, and the result says the
        // set has been set up.
        press(ed, "btnCreateLinksDB");
        QCOMPARE(g_messages.size(), 2);
        QVERIFY2(g_messages.last().text.contains(QStringLiteral("已经建立")), qPrintable(texts().join('|')));
        said = press(ed, "btnTestLinks");
        // The test now reports a successful connection together with the data version.
        QVERIFY2(said.startsWith(QStringLiteral("连接成功")) && said.contains(QStringLiteral("数据版本")), qPrintable(said));
        said = press(ed, "btnOk");
        // OK saves entry 050 without any message, and the editor goes away later, hence the
        // polling.
        QVERIFY2(g_messages.isEmpty(), qPrintable(texts().join('|')));
        QTRY_VERIFY(!login()->linksEditor());
        QVERIFY(links::find(QStringLiteral("050")));

        // Another machine's entry for the same set: attached by OK alone.
        click(login(), "btnNewLinks");
        ed = login()->linksEditor();
        ed->show();
        // A second entry, 051, for the same database with the right password.
        fill(ed, QStringLiteral("051"), p.database, p.password);
        said = press(ed, "btnCreateLinksDB");
        // Create reports that the database already is an account set, and OK then attaches it
        // without a message.
        QVERIFY2(said.contains(QStringLiteral("已经是账套")), qPrintable(said));
        press(ed, "btnOk");
        QVERIFY2(g_messages.isEmpty(), qPrintable(texts().join('|')));
        QTRY_VERIFY(!login()->linksEditor());
        QCOMPARE(links::find(QStringLiteral("051"))->connection().database, p.database);

        // A database that is missing, and a role that may not create one.
        click(login(), "btnNewLinks");
        ed = login()->linksEditor();
        ed->show();
        // A database name that does not exist on the server.
        const QString missing = server.premade + QStringLiteral("_x");
        fill(ed, QStringLiteral("052"), missing, p.password);
        said = press(ed, "btnCreateLinksDB");
        // The role may not create the database, so the message names CREATE DATABASE and the
        // missing name.
        QVERIFY2(said.contains(QStringLiteral("CREATE DATABASE")) && said.contains(missing), qPrintable(said));
        said = press(ed, "btnOk");
        // OK then refuses with the usual settings-wrong text, the reason label names the missing
        // database, and no entry 052 is saved.
        QCOMPARE(said, QString::fromUtf16(kLinksSettingsWrong));
        QVERIFY(child<QLabel>(ed, "lblLinksError")->text().contains(missing));
        QVERIFY(!links::find(QStringLiteral("052")));
        ed->close();
        links::remove(QStringLiteral("050"));
        links::remove(QStringLiteral("051"));
    }

    // Another copy restores the set on the server and ends this one's
    // session: the window says so and asks to log in again.
    void otherWindowToldOfRestore()
    {
        if (!qxtest::isPostgres())
            QSKIP("needs the PostgreSQL test server");
        // Path of the administration program; the test is skipped when it is not given.
        const QString exe = qEnvironmentVariable("QUOVIX_ADMIN");
        if (exe.isEmpty())
            QSKIP("QUOVIX_ADMIN not set");
        loginAsAdmin();
        // On a server set the main window title does not carry the single-machine word.
        QVERIFY2(!mainWin()->windowTitle().contains(QStringLiteral("(单机版)")), qPrintable(mainWin()->windowTitle()));
        const QString file = m_db->dataDir() + QStringLiteral("/Backup/shared.dump");
        // A dump of the shared database, kept in the data folder's Backup folder, for the other
        // program to restore.
        accountset::backup(m_db->params(), file);
        ui::ChangeWatcher::instance()->poll(); // seen before the restore
        g_messages.clear();
        // The administration program runs as a separate process. It restores set 001 from the dump
        // with --end-sessions, so this copy's session is ended from outside.
        QProcess proc;
        proc.start(exe, {QStringLiteral("--data-dir"), m_db->dataDir(), QStringLiteral("restore"), QStringLiteral("001"), file,
                         QStringLiteral("--end-sessions")});
        // Waits up to 120 seconds; on a non-zero exit the process's error output goes into the
        // report.
        QVERIFY(proc.waitForFinished(120000));
        QVERIFY2(proc.exitCode() == 0, proc.readAllStandardError().constData());
        // Polls at most twelve times and stops as soon as a message arrives.
        for (int i = 0; i < 12 && g_messages.isEmpty(); ++i)
            ui::ChangeWatcher::instance()->poll();
        // Exactly one message, titled 账套已恢复. The main window is hidden and the login window shown.
        QCOMPARE(texts().size(), 1);
        QCOMPARE(g_messages.first().title, QStringLiteral("账套已恢复"));
        QVERIFY(!mainWin()->isVisible());
        QVERIFY(login()->isVisible());
        // Back in on the restored set.
        loginAsAdmin();
        QVERIFY(mainWin()->isVisible());
    }

    // ---------------------------------------------------------- main window

    void oneTabPerModuleAndLastTabShowsPicture()
    {
        loginAsAdmin();
        // Before any module is opened there is no tab widget at all, and the picture panel is
        // shown.
        QVERIFY(!mainWin()->pgcMain());
        QVERIFY(child<QWidget>(mainWin(), "rzpnlMain")->isVisible());
        // The quote group's button reveals its navigation item, and that item opens the module.
        click(mainWin(), "btnQuote");
        click(mainWin(), "nviQuoteButton");
        QTabWidget *pgc = mainWin()->pgcMain();
        QVERIFY(pgc);
        QCOMPARE(pgc->objectName(), QStringLiteral("pgcMain"));
        QCOMPARE(pgc->count(), 1);
        QCOMPARE(pgc->tabText(0), QStringLiteral("报价管理"));
        // Each page is named after its module's tab name, and the module's widget sits inside it.
        QCOMPARE(pgc->widget(0)->objectName(), QStringLiteral("TsQuote"));
        QVERIFY(pgc->widget(0)->findChild<QWidget *>(QStringLiteral("placeholderModule")));
        QVERIFY(!child<QWidget>(mainWin(), "rzpnlMain")->isVisible());
        mainWin()->openModule(QStringLiteral("TsPact"));
        QCOMPARE(pgc->count(), 2);
        QCOMPARE(pgc->currentWidget()->objectName(), QStringLiteral("TsPact"));
        mainWin()->openModule(QStringLiteral("TsQuote")); // only activates
        QCOMPARE(pgc->count(), 2);
        QCOMPARE(pgc->currentWidget()->objectName(), QStringLiteral("TsQuote"));
        // QPointer turns null when the page is deleted, which shows that closing a tab destroys
        // its page.
        QPointer<QWidget> quotePage = pgc->currentWidget();
        mainWin()->closeTab(0);
        QVERIFY(!quotePage);
        QCOMPARE(pgc->count(), 1);
        // Closing the last tab removes the tab widget itself, not just its pages, and the picture
        // returns.
        mainWin()->closeTab(0);
        QVERIFY(!mainWin()->pgcMain());
        QVERIFY(!mainWin()->findChild<QTabWidget *>(QStringLiteral("pgcMain")));
        QVERIFY(child<QWidget>(mainWin(), "rzpnlMain")->isVisible());
        // A closed module opens anew.
        mainWin()->openModule(QStringLiteral("TsQuote"));
        QCOMPARE(mainWin()->pgcMain()->count(), 1);

        // A module's own close command closes its tab.
        ResetRegistry();
        RegisterModule(QStringLiteral("TsSend"), [](QWidget *page) -> QWidget * {
            ui::RecordSpec spec;
            spec.objectName = QStringLiteral("TfrmSend");
            spec.table = QStringLiteral("TSend");
            spec.listSql = QStringLiteral("select * from TSend");
            return new ui::RecordWindow(spec, page);
        });
        mainWin()->openModule(QStringLiteral("TsSend"));
        QCOMPARE(mainWin()->pgcMain()->count(), 2);
        QPointer<QWidget> sendPage = mainWin()->pgcMain()->currentWidget();
        click(sendPage, "btnClose");
        // The page is deleted after the click returns, so the test polls until the pointer turns
        // null.
        QTRY_VERIFY(!sendPage);
        QCOMPARE(mainWin()->pgcMain()->count(), 1);
    }

    void failingModuleLeavesEmptyTab()
    {
        loginAsAdmin();
        // The module factory throws instead of returning a widget.
        RegisterModule(QStringLiteral("TsLeave"), [](QWidget *) -> QWidget * { throw Error(QStringLiteral("模块出错")); });
        mainWin()->openModule(QStringLiteral("TsLeave"));
        // The error's text is shown titled 错误. The tab is still added with the module's caption
        // and stays empty, and it closes like any other.
        QCOMPARE(texts(), QStringList{"模块出错"});
        QCOMPARE(g_messages.first().title, QStringLiteral("错误"));
        QVERIFY(mainWin()->pgcMain());
        QCOMPARE(mainWin()->pgcMain()->count(), 1);
        QCOMPARE(mainWin()->pgcMain()->tabText(0), QStringLiteral("请假登记"));
        mainWin()->closeTab(0);
        QVERIFY(!mainWin()->pgcMain());
    }

    void changeOfOperatorClosesTabsAndTogglesNavigation()
    {
        // With S01QP002 on, the navigation panel starts hidden. The database is closed so that the
        // login opens it with the new value.
        setConfig("S01QP002", true);
        Db::close();
        loginAsAdmin();
        auto *nav = child<QWidget>(mainWin(), "rzgrpbrMain");
        auto *navButton = child<QAbstractButton>(mainWin(), "btnNavigation");
        QVERIFY(!nav->isVisible());
        QCOMPARE(navButton->text(), QStringLiteral("显示导航"));
        mainWin()->openModule(QStringLiteral("TsQuote"));
        mainWin()->openModule(QStringLiteral("TsClient"));
        QPointer<QWidget> page = mainWin()->modulePage(QStringLiteral("TsClient"));
        QVERIFY(page);
        // Changing operator hides the main window, shows the login, closes every tab and destroys
        // the module pages.
        mainWin()->findChild<QAction *>(QStringLiteral("mniChangeOperator"))->trigger();
        QVERIFY(!mainWin()->isVisible());
        QVERIFY(login()->isVisible());
        QVERIFY(!mainWin()->pgcMain());
        QVERIFY(!page);
        typeLogin(QStringLiteral("Admin"), QString());
        QVERIFY(mainWin()->isVisible());
        QVERIFY(nav->isVisible()); // each showing toggles it
        QCOMPARE(navButton->text(), QStringLiteral("隐藏导航"));
        // The button toggles the panel and its caption each time.
        navButton->click();
        QVERIFY(!nav->isVisible());
        QCOMPARE(navButton->text(), QStringLiteral("显示导航"));
        // Turned off again for the tests that follow, since the database is shared.
        setConfig("S01QP002", false);
    }

    void refusedAuthorityOpensNothing()
    {
        // An operator without a role, added to set 001 after the database is closed.
        Db::close();
        addOperator(QStringLiteral("0100"), QStringLiteral("Clerk"), QStringLiteral("pw"), QString());
        login()->selectCode(QStringLiteral("001"));
        typeLogin(QStringLiteral("Clerk"), QStringLiteral("pw"));
        QVERIFY(mainWin()->isVisible());
        bool ran = false;
        // Both commands only record that they ran.
        RegisterCommand(QStringLiteral("TfrmCompany"), [&](QWidget *, const QStringList &) { ran = true; });
        RegisterCommand(QStringLiteral("TfrmPactWarning"), [&](QWidget *, const QStringList &) { ran = true; });
        // Entries are enabled again after the commands are registered, so any refusal comes from
        // authority alone.
        mainWin()->refreshEnabled();
        g_messages.clear();
        // The module and the command are both refused with the same message, and no tab is made.
        mainWin()->openModule(QStringLiteral("TsQuote"));
        mainWin()->findChild<QAction *>(QStringLiteral("mniCompany"))->trigger();
        QVERIFY(!ran);
        QVERIFY(!mainWin()->pgcMain());
        QCOMPARE(texts(), (QStringList{"您没有该操作权限，请联系管理员！", "您没有该操作权限，请联系管理员！"}));
        // Entries without an authority code open for every operator.
        mainWin()->openModule(QStringLiteral("TsSeachSimple"));
        QVERIFY(mainWin()->pgcMain());
        // The pact warning command has no authority code and runs for this operator.
        click(mainWin(), "nviPactWarningButton");
        QVERIFY(ran);
        // Changing operator needs its own grant too.
        g_messages.clear();
        mainWin()->changeOperator();
        QCOMPARE(texts(), QStringList{"您没有该操作权限，请联系管理员！"});
        // A refused change of operator leaves the main window shown.
        QVERIFY(mainWin()->isVisible());
        // The operator is deleted so later tests see the usual list.
        Query(QStringLiteral("delete from DicOperator where OperatorCode = '0100'"));
    }

    void unbuiltEntriesStayVisibleButDisabled()
    {
        loginAsAdmin();
        auto *goods = child<QAction>(mainWin(), "actGoods");
        QVERIFY(goods->isVisible());
        QVERIFY(!goods->isEnabled()); // TsGoods is not registered here
        QVERIFY(!child<QAction>(mainWin(), "mniGoodsUnit")->isEnabled());
        QVERIFY(child<QAction>(mainWin(), "actQuote")->isEnabled());
        // Opening an unregistered module does nothing, not even an empty tab.
        mainWin()->openModule(QStringLiteral("TsGoods"));
        QVERIFY(!mainWin()->pgcMain());
        QStringList args;
        // Records the arguments the goods unit entry passes: the list name and the window title.
        RegisterCommand(QStringLiteral("ShowPickListEditor"), [&](QWidget *, const QStringList &a) { args = a; });
        RegisterModule(QStringLiteral("TsGoods"), placeholderModule);
        // Once TsGoods is registered and entries are refreshed, its action is enabled.
        mainWin()->refreshEnabled();
        QVERIFY(goods->isEnabled());
        child<QAction>(mainWin(), "mniGoodsUnit")->trigger();
        QCOMPARE(args, (QStringList{"商品单位", "商品资料管理 - [商品单位]"}));
        // Pickers named by a module are created once, before it.
        int created = 0;
        // The factory counts how often the picker is created; opening the client and supplier
        // modules runs it once.
        RegisterPicker(QStringLiteral("TfrmChooseType"), [&] { ++created; });
        mainWin()->openModule(QStringLiteral("TsClient"));
        mainWin()->openModule(QStringLiteral("TsSupplier"));
        QCOMPARE(created, 1);
        // A tab name the shell does not know cannot be registered, and the list of known modules
        // stays at 25.
        QVERIFY(!RegisterModule(QStringLiteral("TsNoSuchTab"), placeholderModule));
        QCOMPARE(Modules().size(), 25);
    }

    void windowShowsSettings_data()
    {
        // Each row sets whether the database path is hidden and whether the encouragement picture
        // is shown.
        QTest::addColumn<bool>("hidePath");
        QTest::addColumn<bool>("excitation");
        QTest::newRow("path and picture") << false << true;
        QTest::newRow("path hidden, no picture") << true << false;
    }
    void windowShowsSettings()
    {
        QFETCH(bool, hidePath);
        QFETCH(bool, excitation);
        setConfig("S01QP003", hidePath);
        setConfig("S02Hl001", excitation);
        // Closed so the login reads the two settings just written.
        Db::close();
        loginAsAdmin();
        const QString path = child<QLabel>(mainWin(), "fslDataPach")->text();
        // A hidden path shows a fixed notice in place of the path.
        QCOMPARE(path == QStringLiteral("管理员已选择隐藏数据库路径参数。"), hidePath);
        QCOMPARE(child<QLabel>(mainWin(), "imgExcitation")->isVisible(), excitation);
        QCOMPARE(child<QLabel>(mainWin(), "lblExcitation")->isVisible(), excitation);
        // The text under the picture comes from setting S02Hl003 in both rows.
        QCOMPARE(child<QLabel>(mainWin(), "lblExcitation")->text(), GetConfigText(QStringLiteral("S02Hl003")));
        // Written back to the values the other tests expect.
        SetConfigValue(QStringLiteral("S01QP003"), false);
        SetConfigValue(QStringLiteral("S02Hl001"), true);
    }

    void pictureSitsBottomRight_data()
    {
        // The panel size and where the picture must end up. The picture is 670x528. For a 1200x700
        // panel it sits at x = 1200 - 670 = 530 and y = 700 - 528 - 2 = 170. For a 600x500 panel,
        // smaller than the picture both ways, it stays at 0,0.
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QPoint>("picture");
        QTest::newRow("large") << QSize(1200, 700) << QPoint(1200 - 670, 700 - 528 - 2);
        QTest::newRow("narrow and low") << QSize(600, 500) << QPoint(0, 0);
    }
    void pictureSitsBottomRight()
    {
        QFETCH(QSize, panel);
        QFETCH(QPoint, picture);
        loginAsAdmin();
        auto *p = child<QWidget>(mainWin(), "rzpnlMain");
        p->resize(panel);
        // Delivers the posted resize and layout events before the positions are read.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(child<QLabel>(mainWin(), "imgExcitation")->pos(), picture);
        // The label sits 80 pixels below the picture's top left.
        QCOMPARE(child<QLabel>(mainWin(), "lblExcitation")->pos(), picture + QPoint(0, 80));
    }

    void accessCheckRevealsProgramSettings()
    {
        loginAsAdmin();
        auto *appSet = child<QAction>(mainWin(), "mniAppSet");
        auto *importType = child<QAction>(mainWin(), "mniImportType");
        QVERIFY(!appSet->isVisible());
        // Shift+F12 shows the program-settings entry but not the type import entry.
        QTest::keyClick(mainWin(), Qt::Key_F12, Qt::ShiftModifier);
        QVERIFY(appSet->isVisible());
        QVERIFY(!importType->isVisible());
        // Hidden again, so the access-code path starts from a hidden entry.
        mainWin()->setAppSetVisible(false);

        child<QAction>(mainWin(), "mniAboutUs")->trigger();
        auto *about = mainWin()->findChild<TfrmAboutUs *>();
        QVERIFY(about);
        // The about window shows the session's title as its version.
        QCOMPARE(child<QLabel>(about, "lblVersion")->text(), session().AppTitle);
        // F12 in the about window opens the access-code check.
        QTest::keyClick(about, Qt::Key_F12);
        auto *check = about->findChild<TfrmCheckSuper *>();
        QVERIFY(check);
        QCOMPARE(check->windowTitle(), QStringLiteral("权限检验"));
        child<QLineEdit>(check, "edtCheckSuper")->setText(QStringLiteral("wrong"));
        click(check, "btnOk");
        // A wrong code gives a warning titled 警告, the box is emptied, and the entry stays hidden.
        QCOMPARE(g_messages.last().title + g_messages.last().text, QStringLiteral("警告授权无效！"));
        QVERIFY(child<QLineEdit>(check, "edtCheckSuper")->text().isEmpty());
        QVERIFY(!appSet->isVisible());
        // Stores the access code that the next try types.
        QVERIFY(SetAccessCode(QStringLiteral("letmein")));
        child<QLineEdit>(check, "edtCheckSuper")->setText(QStringLiteral("letmein"));
        click(check, "btnOk");
        QCOMPARE(g_messages.last().title + g_messages.last().text, QStringLiteral("警告程序设置已经开启！"));
        // The right code reveals both the program-settings and the type import entries.
        QVERIFY(appSet->isVisible());
        QVERIFY(importType->isVisible());
        about->close();
    }

    void outsideLinks()
    {
        loginAsAdmin();
        // With no address set, both entries only say so and open nothing.
        child<QAction>(mainWin(), "mniVideo")->trigger();
        child<QAction>(mainWin(), "mniFeedback")->trigger();
        QCOMPARE(texts(), (QStringList{"没有设置视频教程的网址。", "没有设置意见反馈的邮箱地址。"}));
        QVERIFY(g_urls.isEmpty());
        QVERIFY(SetConfigText(QLatin1String(kCfgVideoUrl), QStringLiteral("https://example.com/video")));
        QVERIFY(SetConfigText(QLatin1String(kCfgFeedbackMail), QStringLiteral("service@example.com")));
        // The novel address is a local file, not a web page.
        QVERIFY(SetConfigText(QLatin1String(kCfgNovelUrl), QStringLiteral("file:///etc/passwd")));
        click(mainWin(), "btnVideo");
        child<QAction>(mainWin(), "mniFeedback")->trigger();
        click(mainWin(), "btnNovel"); // only web addresses leave the program
        // Only the video page and the mail link were opened. The mail address becomes a mailto URL
        // with the address as its path.
        QCOMPARE(g_urls.size(), 2);
        QCOMPARE(g_urls[0], QUrl(QStringLiteral("https://example.com/video")));
        QCOMPARE(g_urls[1].scheme(), QStringLiteral("mailto"));
        QCOMPARE(g_urls[1].path(), QStringLiteral("service@example.com"));
        // Help opens a local file, and that file holds the help heading.
        child<QAction>(mainWin(), "mniHelp")->trigger();
        QCOMPARE(g_urls.size(), 3);
        QVERIFY(g_urls[2].isLocalFile());
        QFile help(g_urls[2].toLocalFile());
        QVERIFY(help.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(help.readAll()).contains(QStringLiteral("Quovix 使用帮助")));
        // The three settings are emptied for the tests that follow.
        for (const char *code : {kCfgVideoUrl, kCfgFeedbackMail, kCfgNovelUrl})
            SetConfigText(QLatin1String(code), QString());
    }

    void helpWithoutBrowserNamesTheFile()
    {
        loginAsAdmin();
        // Both hooks report failure, as when no browser or program can be started.
        SetOutsideHooks([](const QUrl &) { return false; }, [](const QString &) { return false; });
        child<QAction>(mainWin(), "mniHelp")->trigger();
        QCOMPARE(g_messages.size(), 1);
        // The message names the help file with the platform's separators.
        const QString file = QDir::toNativeSeparators(HelpDocumentFile());
        QVERIFY(!file.isEmpty());
        QVERIFY2(g_messages.first().text.contains(file), qPrintable(g_messages.first().text));
    }

    // Every navigation group open: the window's minimum stays within the
    // usable part of the screen (a 40 px panel taken off), so a maximised
    // window stays maximised and the status bar on screen.
    void mainWindowFitsScreen_data()
    {
        // Two screen sizes times six navigation groups gives twelve rows.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("group");
        for (const QSize screen : {QSize(1366, 768), QSize(1600, 1000)})
            for (const char *g : {"grpQuote", "grpPact", "grpSample", "grpOffice", "grpFinance", "grpPurchase"})
                QTest::addRow("%dx%d %s", screen.width(), screen.height(), g) << screen << QString::fromLatin1(g);
    }
    void mainWindowFitsScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, group);
        // A 40-pixel panel is taken off the height, so 1366x768 gives 1366x728.
        const QSize usable(screen.width(), screen.height() - 40);
        loginAsAdmin();
        // Leaves any maximised state first so that resize() takes effect.
        mainWin()->setWindowState(Qt::WindowNoState);
        mainWin()->resize(usable);
        click(mainWin(), "grpFinanceHeader");
        click(mainWin(), qPrintable(group + QStringLiteral("Header")));
        // Lets the opened group lay out before sizes are read.
        QCoreApplication::processEvents();
        auto *page = child<QWidget>(mainWin(), qPrintable(group));
        QVERIFY(page->isVisible());
        // The window's minimum must fit the usable area, and the status bar must lie inside the
        // window.
        const QSize least = mainWin()->minimumSizeHint();
        QVERIFY2(least.height() <= usable.height() && least.width() <= usable.width(),
                 qPrintable(QStringLiteral("minimum %1x%2").arg(least.width()).arg(least.height())));
        QVERIFY(mainWin()->statusBar()->geometry().bottom() < mainWin()->height());
        // Items below the fold are reached by scrolling the group.
        auto *scroll = child<QScrollArea>(mainWin(), qPrintable(group + QStringLiteral("Scroll")));
        // Every tool button visible in the group must fit inside the scroll viewport once scrolled
        // to.
        for (QToolButton *b : page->findChildren<QToolButton *>()) {
            if (!b->isVisibleTo(page))
                continue;
            scroll->ensureWidgetVisible(b);
            QCoreApplication::processEvents();
            const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            QVERIFY2(scroll->viewport()->rect().contains(r), qPrintable(b->objectName()));
        }
    }

    void picturesFromFileThenImgsThenBuiltIn()
    {
        // The list database starts with a single Imgs row.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from Imgs"), {}, DataFolder::listDb()).toInt(), 1);
        // At the start the login picture is 600x120, the same size as after the row is deleted
        // below, so it is the built-in picture.
        QCOMPARE(LoadPicture(AppPicture::Login).size(), QSize(600, 120));
        // The Imgs row stands in for a missing file ...
        QImage small(40, 20, QImage::Format_RGB32);
        small.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        small.save(&buf, "PNG");
        // A 40x20 PNG stored in the row's ImgsLogin column is used when there is no file.
        Query(QStringLiteral("update Imgs set ImgsLogin = ?"), {png}, DataFolder::listDb());
        QCOMPARE(LoadPicture(AppPicture::Login).size(), QSize(40, 20));
        // ... and a file in Images/ comes first.
        const QString file = DataFolder::imagesDir() + QStringLiteral("/Login.png");
        // A 64x16 file in the images folder wins over the row.
        QVERIFY(QImage(64, 16, QImage::Format_RGB32).save(file));
        QCOMPARE(LoadPicture(AppPicture::Login).size(), QSize(64, 16));
        // With neither file nor row the built-in 600x120 picture returns.
        QFile::remove(file);
        Query(QStringLiteral("delete from Imgs"), {}, DataFolder::listDb());
        QCOMPARE(LoadPicture(AppPicture::Login).size(), QSize(600, 120));
        // The row is made again for later tests. The built-in logo is 488x300 and the
        // encouragement picture 670x528.
        EnsureImgsRow();
        QCOMPARE(LoadPicture(AppPicture::Logo).size(), QSize(488, 300));
        QCOMPARE(LoadPicture(AppPicture::Excitation).size(), QSize(670, 528));
    }

    void skinChoiceIsAppliedAndRemembered()
    {
        auto *menu = child<QMenu>(login(), "pmSkins");
        // The menu is filled when it is about to show, so that signal is invoked by hand; it lists
        // three skins.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QCOMPARE(menu->actions().size(), 3);
        QAction *dark = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("Fusion 暗黑风格"))
                dark = a;
        QVERIFY(dark);
        dark->trigger();
        // Choosing the dark skin stores it, applies it, uses the Fusion style and gives a dark
        // window colour.
        QCOMPARE(skins::GetSelectedSkin(), QStringLiteral("fusion-dark"));
        QCOMPARE(CurrentSkin(), QStringLiteral("fusion-dark"));
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 100);
        // An unknown skin is refused and the current skin stays.
        QVERIFY(!ApplySkin(QStringLiteral("no-such-style")));
        QCOMPARE(CurrentSkin(), QStringLiteral("fusion-dark"));
        // The default skin is selected by caption and applied, so later tests run with it.
        skins::select(QStringLiteral("系统默认风格"));
        QVERIFY(ApplySkin(skins::GetSelectedSkin()));
    }

    // Pictures of the windows for a person to look at; only when asked for.
    void renderScreens()
    {
        // Only runs when the environment variable names a folder, and never on PostgreSQL.
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        QDir().mkpath(dir);
        // Lets pending events run so the window is painted, then saves its grab as name.png in the
        // folder.
        auto save = [&](QWidget *w, const QString &name) {
            QCoreApplication::processEvents();
            QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        };
        links::setOperatorNames(QStringLiteral("001"), {QStringLiteral("Admin"), QStringLiteral("张三")});
        // A second, server-mode set, so the login grid shows both modes; it is removed at the end.
        LinkRow second;
        second.LinksCode = QStringLiteral("002");
        second.LinksName = QStringLiteral("上海分公司账套");
        second.LinksMode = QLatin1String(kLinksModePostgres);
        second.LinksServer = QStringLiteral("db.example.com");
        second.LinksDB = QStringLiteral("shanghai");
        links::save(second);
        login()->fillGrid();
        login()->selectCode(QStringLiteral("001"));
        save(login(), QStringLiteral("login"));
        click(login(), "btnNewLinks");
        save(login()->linksEditor(), QStringLiteral("links-sqlite"));
        login()->linksEditor()->setMode(2);
        save(login()->linksEditor(), QStringLiteral("links-postgres"));
        login()->linksEditor()->close();
        loginAsAdmin();
        mainWin()->openModule(QStringLiteral("TsQuote"));
        mainWin()->openModule(QStringLiteral("TsClient"));
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            mainWin()->setWindowState(Qt::WindowNoState);
            mainWin()->resize(size);
            save(mainWin(), QStringLiteral("main-tabs-%1").arg(size.width()));
        }
        for (const char *menu : {"mnuSystem", "mnuSysSet", "mnuBase", "mnuHelp"}) {
            auto *m = child<QMenu>(mainWin(), menu);
            // A menu is grabbed while popped up, then hidden again.
            m->popup(QPoint(0, 0));
            save(m, QLatin1String(menu));
            m->hide();
        }
        // With every module closed the picture panel shows again.
        mainWin()->closeAllModules();
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            mainWin()->resize(size);
            save(mainWin(), QStringLiteral("main-%1").arg(size.width()));
        }
        // 1366x728 is 1366x768 less the 40-pixel panel, as in mainWindowFitsScreen.
        mainWin()->resize(1366, 728);
        for (const char *g : {"grpQuote", "grpPact", "grpSample", "grpOffice", "grpFinance", "grpPurchase"}) {
            click(mainWin(), qPrintable(QLatin1String(g) + QStringLiteral("Header")));
            save(mainWin(), QStringLiteral("main-1366-%1").arg(QLatin1String(g)));
        }
        // Back to the quote group before the dialogs are grabbed.
        click(mainWin(), "grpQuoteHeader");
        child<QAction>(mainWin(), "mniAboutUs")->trigger();
        save(mainWin()->findChild<TfrmAboutUs *>(), QStringLiteral("about"));
        // The QR code window needs a home page address; it is emptied again afterwards.
        SetConfigText(QLatin1String(kCfgHomePageUrl), QStringLiteral("https://quovix.example.com"));
        child<QAction>(mainWin(), "mniQRcode")->trigger();
        save(mainWin()->findChild<TfrmQRcode *>(), QStringLiteral("qrcode"));
        SetConfigText(QLatin1String(kCfgHomePageUrl), QString());
        ApplySkin(QStringLiteral("fusion-dark"));
        save(mainWin(), QStringLiteral("main-dark"));
        // Under the dark skin the text under the picture is light.
        QVERIFY(child<QLabel>(mainWin(), "lblExcitation")->palette().color(QPalette::WindowText).lightness() > 128);
        mainWin()->changeOperator();
        save(login(), QStringLiteral("login-dark"));
        // The system skin is applied again and set 002 removed.
        ApplySkin(QStringLiteral("system"));
        links::remove(QStringLiteral("002"));
    }
};
QXTEST_REGISTER(ShellTests, true);

// ====================================================================
// Pieces that need no database.
class ShellPureTests : public QObject {
    Q_OBJECT
private slots:
    // Qt's own context menu for a line edit has Chinese captions and no English Copy.
    void qtTextsAreChinese()
    {
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList captions;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator())
                captions << a->text();
        // Accepts the exact caption with its accelerator, or any caption containing 复制.
        QVERIFY2(captions.contains(QStringLiteral("复制(&C)")) || captions.join(QString()).contains(QStringLiteral("复制")),
                 qPrintable(captions.join(QLatin1Char('|'))));
        QVERIFY(!captions.join(QString()).contains(QStringLiteral("Copy")));
    }

    void webMessage_data()
    {
        // Each row encodes plain with key k1 and decodes it with readKey. It gives whether
        // decoding succeeds and the caption and link expected. A link that is not a web page is
        // dropped, and another key fails with both fields empty.
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("readKey");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("link");
        QTest::newRow("caption and link") << "新版本发布|https://example.com/news" << "k1" << true << "新版本发布" << "https://example.com/news";
        QTest::newRow("caption only") << "欢迎使用" << "k1" << true << "欢迎使用" << "";
        QTest::newRow("link not a web page") << "点我|file:///etc/passwd" << "k1" << true << "点我" << "";
        QTest::newRow("another key") << "x|https://example.com" << "k2" << false << "" << "";
    }
    void webMessage()
    {
        QFETCH(QString, plain);
        QFETCH(QString, readKey);
        QFETCH(bool, ok);
        QFETCH(QString, caption);
        QFETCH(QString, link);
        WebMessage m;
        QCOMPARE(DecodeWebMsg(EncodeWebMsg(plain, QStringLiteral("k1")), readKey, &m), ok);
        QCOMPARE(m.caption, caption);
        QCOMPARE(m.link.toString(), link);
        // Text that is not hex, and empty input, both fail to decode.
        QVERIFY(!DecodeWebMsg("not hex at all", QStringLiteral("k1"), &m));
        QVERIFY(!DecodeWebMsg(QByteArray(), QStringLiteral("k1"), &m));
    }

    // The request runs in the background against a local server.
    void webMessageFetchedInBackground()
    {
        // Listens on the local host at any free port.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QByteArray body = EncodeWebMsg(QStringLiteral("今日消息|https://example.com/m"), QStringLiteral("key"));
        QByteArray agent;
        // For each connection the request is read and the User-Agent value is cut out. The value
        // starts 12 characters after the header name, the length of "User-Agent: ", and ends at
        // the next CRLF. The reply is a 200 with the encoded body, and then the socket is closed.
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&, s] {
                const QByteArray req = s->readAll();
                const int at = req.indexOf("User-Agent: ");
                agent = req.mid(at + 12, req.indexOf("\r\n", at) - at - 12);
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
        WebMsgFetcher fetcher;
        QSignalSpy got(&fetcher, &WebMsgFetcher::received);
        // Five seconds for the fetch, the same time the spy waits below.
        fetcher.fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/WebMsg/news.htm").arg(server.serverPort())), QStringLiteral("key"), 5000);
        QVERIFY(got.isEmpty()); // fetch() itself never waits
        QVERIFY(got.wait(5000));
        // received carries the decoded WebMessage, and the request sent Mozilla/5.0 as its agent.
        QCOMPARE(got.first().first().value<WebMessage>().caption, QStringLiteral("今日消息"));
        QCOMPARE(agent, QByteArray("Mozilla/5.0"));
    }

    void programLookup()
    {
        QTemporaryDir bin;
        // A fake executable, mousepad, in a temporary folder that becomes the whole PATH, so the
        // calculator cannot be found.
        QFile tool(bin.path() + QStringLiteral("/mousepad"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        // These tests have no init, so the hooks are installed here and removed at the end.
        recordEverything();
        StartTextEditor(nullptr);
        StartCalculator(nullptr);
        // PATH is restored before any check, so a failed check cannot leave it changed.
        qputenv("PATH", oldPath);
        // Only the text editor was started, and the missing calculator gave one message.
        QCOMPARE(g_programs, QStringList{bin.path() + QStringLiteral("/mousepad")});
        QCOMPARE(g_messages.size(), 1);
        QVERIFY(g_messages.first().text.startsWith(QStringLiteral("没有找到计算器程序")));
        ui::SetMessageHook({});
        SetOutsideHooks({}, {});
    }

    void qrCodeOfContact()
    {
        // Scale 3: every module is three pixels wide.
        const QImage img = QrImage(QStringLiteral("https://example.com"), 3);
        QVERIFY(!img.isNull());
        QCOMPARE(img.width(), img.height());
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::white)); // quiet zone
        // A quiet zone of four modules at three pixels each puts the first finder module at 12,12.
        QCOMPARE(img.pixelColor(4 * 3, 4 * 3), QColor(Qt::black)); // finder pattern corner
    }
};
QXTEST_REGISTER(ShellPureTests, false);

int main(int argc, char **argv)
{
    // The QApplication must exist before SetUpApplication. runRegistered then runs every class
    // registered with QXTEST_REGISTER.
    QApplication app(argc, argv);
    SetUpApplication();
    return qxtest::runRegistered(argc, argv);
}

#include "tst_shell.moc"
