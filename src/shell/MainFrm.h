#pragma once
#include "WebMsg.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QDateEdit;
class QLabel;
class QTabWidget;
class QTimer;
class QToolButton;

class QFrame;

namespace qx::shell {

class ExcitationPanel;
class NavGroupBar;

// The main window: menu, tool bar, navigation groups, status bar and the
// module tabs. Created hidden at start, shown by each login.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);

    void showAfterLogin(const QDateTime &loginDate);

    // Opens (or activates) the module tab of the tab table; nothing opens
    // when the authority is refused or the module is not built.
    void openModule(const QString &tabName);
    // A dialog-type entry: authority (empty: none), then the command.
    void runCommand(const QString &authority, const QString &command, const QStringList &args = {});

    QTabWidget *pgcMain() const { return m_pgc; }
    QWidget *modulePage(const QString &tabName) const { return m_pages.value(tabName); }
    // OnTabClose: frees the page with its module; the last one frees pgcMain.
    void closeTab(int index);

private slots:
    void closeModulePage();

public:
    void closeAllModules();
    // Asks about unsaved edits of every open module; false: stay.
    bool settleAllModules();

    void toggleNavigation();
    void changeOperator();
    // Shift+F12 shows "程序设置"; the access check also shows "导入类别资料"
    // and the separators beside both.
    void revealAppSet(bool withImport);
    void setAppSetVisible(bool visible);

    // Enables exactly the entries whose module or command is registered.
    void refreshEnabled();

signals:
    void changeOperatorRequested();
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Kind { Module, Command, Always };
    struct Entry {
        QAction *action;
        Kind kind;
        QString key;
    };

    QAction *moduleAction(const char *name, const QString &caption, const QString &tabName);
    QAction *commandAction(const char *name, const QString &caption, const QString &authority, const QString &command,
                           const QStringList &args = {});
    QAction *plainAction(const char *name, const QString &caption, std::function<void()> handler);
    void buildMenu();
    void buildNavigation();
    void buildToolBar();
    void buildStatusBar();
    QTabWidget *findMainPgc();
    void updateClock();
    void startWebMsg();
    void showAboutUs();

    QList<Entry> m_entries;
    QHash<QString, QPointer<QWidget>> m_pages;
    QTabWidget *m_pgc = nullptr;
    QWidget *m_client = nullptr;
    ExcitationPanel *m_panel = nullptr;
    NavGroupBar *m_nav = nullptr;
    QAction *m_navAction = nullptr;
    QAction *m_appSet = nullptr;
    QAction *m_importType = nullptr;
    QList<QAction *> m_revealSeparators;
    QLabel *m_operator = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_clock = nullptr;
    QDateEdit *m_businessDate = nullptr;
    QLabel *m_webMsg = nullptr;
    QUrl m_webMsgLink;
    QTimer *m_webMsgTimer = nullptr;
    WebMsgFetcher *m_fetcher = nullptr;
    bool m_webMsgStarted = false;
    QFrame *m_adminPassword = nullptr;
    bool m_adminPasswordAsked = false;
    bool m_adminPasswordPending = false;
    void askForAdminPassword();
    void showAdminPasswordAsk();
};

} // namespace qx::shell
