#pragma once
#include <QObject>
#include <QPointer>

namespace qx::shell {

class TfrmLogin;
class TfrmMain;

// The objects that live for the whole run: the hidden main window and the
// login dialog, wired together.
class Shell : public QObject {
    Q_OBJECT
public:
    // Reads the Apps row, builds both windows and applies the chosen style.
    // The data folder must be set and exist.
    explicit Shell(QObject *parent = nullptr);
    ~Shell() override;

    // Shows the login dialog.
    void start();
    TfrmMain *mainWindow() const;
    TfrmLogin *loginDialog() const;

signals:
    // The login was cancelled or the main window closed: the program ends.
    void quitRequested();

private:
    QPointer<TfrmMain> m_main;
    QPointer<TfrmLogin> m_login;
};

// Font, locale and message boxes the whole program shares.
void SetUpApplication();

// The desktop program: options --data-dir DIR and --no-splash.
int RunApplication(int argc, char **argv);

} // namespace qx::shell
