// Shell figures: program start to a usable login window (without the
// splash wait), and login to the main window shown.
//
// The start is measured in fresh child processes of this program, from the
// first line of main() until the login dialog is shown and painted.
#include "BenchUtil.h"

#include "core/DataFolder.h"
#include "core/Database.h"
#include "shell/Application.h"
#include "shell/LoginFrm.h"
#include "shell/MainFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

using namespace qx;
using namespace qx::shell;

namespace {

// Child: the program's start-up steps, then the elapsed time on stdout.
int childStart(int argc, char **argv, const QString &dataDir)
{
    QElapsedTimer t;
    t.start();
    QApplication app(argc, argv);
    SetUpApplication();
    DataFolder::setPath(dataDir);
    DataFolder::ensure();
    Shell shell;
    shell.start();
    shell.loginDialog()->repaint();
    QApplication::processEvents();
    std::printf("%.3f\n", t.nsecsElapsed() / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--child-start")
        return childStart(argc, argv, QString::fromLocal8Bit(argv[2]));

    QApplication app(argc, argv);
    SetUpApplication();
    QTemporaryDir dir;
    DataFolder::setPath(dir.path());
    DataFolder::ensure(); // the first start's set-up is not part of the figure

    std::vector<double> starts;
    for (int i = 0; i < 7; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-start"), dir.path()});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up child failed: %s\n", child.readAllStandardError().constData());
            return 1;
        }
        starts.push_back(child.readAllStandardOutput().trimmed().toDouble());
    }
    std::sort(starts.begin(), starts.end());
    figure("shell.start_to_login_ready", starts[starts.size() / 2], "ms");

    Shell shell;
    shell.start();
    TfrmLogin *login = shell.loginDialog();
    TfrmMain *main = shell.mainWindow();
    auto *user = login->findChild<QComboBox *>(QStringLiteral("cbbUser"));
    auto *ok = login->findChild<QAbstractButton *>(QStringLiteral("btnLogin"));
    std::vector<double> logins;
    for (int i = 0; i < 9; ++i) {
        login->showLogin();
        Db::close(); // each login opens the account set anew, as at a real start
        user->setEditText(QStringLiteral("Admin"));
        QElapsedTimer t;
        t.start();
        ok->click();
        main->repaint();
        QApplication::processEvents();
        logins.push_back(t.nsecsElapsed() / 1e6);
        if (!main->isVisible()) {
            std::fprintf(stderr, "login failed\n");
            return 1;
        }
        main->hide();
    }
    std::sort(logins.begin(), logins.end());
    const double toMain = logins[logins.size() / 2];
    figure("shell.login_to_main_window_shown", toMain, "ms");
    return 0;
}
