/*
 * Starts the desktop program. RunApplication parses the options, calls SetUpApplication for
 * locale, translators, the file-dialog column filter and the font, shows the splash, makes sure
 * the data folder exists and builds a Shell. The Shell constructor seeds and reads the list
 * database, creates the main window and the login dialog, and wires their signals. After
 * Shell::start shows the login, the program ends only through quitRequested, which is connected to
 * the application's quit.
 */
#include "Application.h"
#include "AppImages.h"
#include "LoginFrm.h"
#include "LogoFrm.h"
#include "MainFrm.h"
#include "Skins.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Session.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <cstdio>

namespace qx::shell {

namespace {

// The few texts of Qt's file dialogs that its own Chinese translation
// (qtbase_zh_CN) leaves in English: the type column's words.
class FileDialogTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Loads no file, and a QTranslator with nothing loaded counts as empty, so this one reports
    // content for itself.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Qt asks the most recently installed translator first; this one is installed before
        // qtbase, so it answers only where qtbase returns nothing, and an empty result here leaves
        // the English source text.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> texts = {{"Folder", QStringLiteral("文件夹")},
                                                         {"File Folder", QStringLiteral("文件夹")},
                                                         {"Drive", QStringLiteral("驱动器")},
                                                         {"Shortcut", QStringLiteral("快捷方式")},
                                                         {"Unknown", QStringLiteral("未知")}};
        return texts.value(QByteArray(source));
    }
};

// Qt's file dialog sizes its date column for a short American date; the
// system's own date format and the Chinese titles need more, so the name
// column gives way (it keeps what is left as the dialog widens).
class FileDialogColumns : public QObject {
public:
    using QObject::QObject;
    // Installed on the whole application, it sees every object's Show event; only file dialogs are
    // touched, and the event always goes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                fit(dialog);
        return QObject::eventFilter(watched, event);
    }

private:
    static void fit(QFileDialog *dialog)
    {
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        // Without the detail view and its four sections there is nothing to size.
        if (!tree || !tree->header() || tree->header()->count() < 4)
            return;
        QHeaderView *header = tree->header();
        const QFontMetrics cells(tree->font()), titles(header->font());
        const int margin = 2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 20; // the sort mark
        auto title = [&](int section) { return titles.horizontalAdvance(header->model()->headerData(section, Qt::Horizontal).toString()) + margin; };
        // A fixed late date-time in the system's short format stands for the widest date the
        // column must show.
        const QString lateDate = QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
        // Section 0, the name, stretches and needs no width; sections 1 to 3 get the larger of
        // their title plus margin and a wide sample cell plus 12 pixels. A column that is already
        // wider keeps its size.
        const int widths[] = {0, std::max(title(1), cells.horizontalAdvance(QStringLiteral("1023.99 KiB")) + 12),
                              std::max(title(2), cells.horizontalAdvance(QStringLiteral("文件夹")) + 12),
                              std::max(title(3), cells.horizontalAdvance(lateDate) + 12)};
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int section = 1; section <= 3; ++section)
            if (header->sectionSize(section) < widths[section])
                header->resizeSection(section, widths[section]);
    }
};

} // namespace

Shell::Shell(QObject *parent)
    : QObject(parent)
{
    ui::InstallAuthorityMessages();
    // Each start-up step runs in its own Guard, so a failing one does not keep the others from
    // running.
    ui::Guard(nullptr, [] { EnsureImgsRow(); });
    ui::Guard(nullptr, [] {
        // The title is read before the main window is built so it can take it; LastLoginUser is
        // the fallback showLogin uses when the Apps row cannot be read.
        const AppsRow apps = apps::read();
        session().AppTitle = apps.appTitle();
        session().LastLoginUser = apps.LastUser;
    });
    m_main = new TfrmMain;
    m_main->setWindowTitle(session().AppTitle);
    m_login = new TfrmLogin;
    ui::Guard(nullptr, [] { ApplySkin(skins::GetSelectedSkin()); });

    // A login shows the main window, changing operator brings the login back, and cancelling the
    // login or leaving the main window ends the program.
    connect(m_login, &TfrmLogin::loggedIn, m_main, &TfrmMain::showAfterLogin);
    connect(m_login, &TfrmLogin::cancelled, this, &Shell::quitRequested);
    connect(m_main, &TfrmMain::changeOperatorRequested, m_login, &TfrmLogin::showLogin);
    connect(m_main, &TfrmMain::exitRequested, this, &Shell::quitRequested);
}

Shell::~Shell()
{
    // Both windows have no parent, so Shell deletes them; a QPointer is null for a window already
    // gone, which makes its delete a no-op.
    delete m_login;
    delete m_main;
}

TfrmMain *Shell::mainWindow() const { return m_main; }
TfrmLogin *Shell::loginDialog() const { return m_login; }

void Shell::start() { m_login->showLogin(); }

void SetUpApplication()
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(zh);
    // Qt's own dialogs and menus (file dialogs, text-box menus) in Chinese too.
    static QTranslator *qtTexts = nullptr;
    // The static pointer makes a repeated call skip installing the translators and the filter
    // again; it is set even when the qtbase file is missing, so that load is not retried.
    if (!qtTexts) {
        QCoreApplication::installTranslator(new FileDialogTexts(qApp));
        qApp->installEventFilter(new FileDialogColumns(qApp));
        qtTexts = new QTranslator(qApp);
        // Installed only when Qt's Chinese translation is found in Qt's translation folder.
        if (qtTexts->load(zh, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtTexts);
    }
    // One CJK face for Latin and Chinese alike, so mixed text looks even.
    const QString cjk = QStringLiteral("Noto Sans CJK SC");
    if (QFontDatabase::families().contains(cjk)) {
        QFont f = QApplication::font();
        f.setFamilies({cjk, f.family()});
        QApplication::setFont(f);
    }
    ui::InstallAuthorityMessages();
}

int RunApplication(int argc, char **argv)
{
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    // Windows are hidden and shown in turn (the login hides after a login), so the program ends
    // only through quitRequested.
    QApplication::setQuitOnLastWindowClosed(false);
    // The desktop entry's name ties the windows to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quovix"));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quovix/shell/images/icons/quovix-%1.png").arg(size));
    QApplication::setWindowIcon(icon);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quovix 报价 · 合同 · 往来管理系统"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("数据文件夹（默认 ~/.local/share/Quovix）。"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption noSplash(QStringLiteral("no-splash"), QStringLiteral("不显示启动画面。"));
    const QCommandLineOption checkStart(QStringLiteral("check-start"),
                                        QStringLiteral("显示登录窗口后输出其标题和随程序提供的文件夹，然后退出（检查安装）。"));
    parser.addOption(dataDir);
    parser.addOption(noSplash);
    parser.addOption(checkStart);
    parser.process(app);

    SetUpApplication();
    // Set before the folder is checked, so every later access uses the given path.
    if (parser.isSet(dataDir))
        DataFolder::setPath(parser.value(dataDir));

    QElapsedTimer splashShown;
    std::unique_ptr<TfrmLogo> logo;
    if (!parser.isSet(noSplash)) {
        logo = std::make_unique<TfrmLogo>();
        // Painted and its events run now, because the start-up work below blocks the event loop;
        // the two seconds count from this moment.
        logo->show();
        logo->repaint();
        QApplication::processEvents();
        splashShown.start();
    }

    // Without a usable data folder the program ends with exit code 1.
    if (!ui::Guard(nullptr, [] { DataFolder::ensure(); }))
        return 1;

    Shell shell;
    // Queued, so the quit runs from the event loop after the emitting handler has returned.
    QObject::connect(&shell, &Shell::quitRequested, &app, &QApplication::quit, Qt::QueuedConnection);

    // The splash stays at least two seconds; start-up work runs meanwhile.
    if (logo) {
        // E.g. start-up taking 1500 ms leaves 500 ms of wait, and 2000 ms or more leaves none; the
        // local event loop keeps the splash painted while waiting.
        const qint64 rest = 2000 - splashShown.elapsed();
        if (rest > 0) {
            QEventLoop wait;
            QTimer::singleShot(int(rest), &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
    // The login is shown before the splash goes, so the screen is not left empty between them.
    shell.start();
    logo.reset();
    // The zero-time shot runs once app.exec has started, with the login dialog up; exit code 0
    // when it is visible, 1 otherwise, and "-" stands for no delivered folder.
    if (parser.isSet(checkStart))
        // Proof that an installation starts: login window up, delivered files found.
        QTimer::singleShot(0, &app, [&] {
            TfrmLogin *login = shell.loginDialog();
            const QString delivered = DeliveredFolder();
            std::printf("login: %s\ndelivered: %s\n", qUtf8Printable(login->windowTitle()),
                        qUtf8Printable(delivered.isEmpty() ? QStringLiteral("-") : delivered));
            std::fflush(stdout);
            QApplication::exit(login->isVisible() ? 0 : 1);
        });
    return app.exec();
}

} // namespace qx::shell
