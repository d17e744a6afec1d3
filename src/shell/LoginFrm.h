#pragma once
#include <QDateTime>
#include <QDialog>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace qx::shell {

class TfrmLinks;
class TfrmLoginSetPassWord;

// The login dialog: account set, login date, operator and password. It
// lives for the whole run; closing it in any way ends the program.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    // Shown at start and by "变更操作员": refills the account sets, resets
    // date and password, offers the last user.
    void showLogin();
    void fillGrid();
    // The cached operator names of the selected account set into the user box.
    void fillUserList();
    QString selectedCode() const;
    bool selectCode(const QString &code);

    void login();
    void newLinks();
    void editLinks();
    void deleteLinks();
    void refreshUsers();

    TfrmLinks *linksEditor() const;
    TfrmLoginSetPassWord *linkPasswordDialog() const;

signals:
    // The operator is logged in; the dialog is hidden already.
    void loggedIn(const QDateTime &loginDate);
    // The dialog was closed without logging in: the program ends.
    void cancelled();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeLinkPasswordDialog();
    void openLinksEditor(const QString &code);
    void rebuildSkinMenu();

    QLabel *m_img = nullptr;
    QTableWidget *m_grid = nullptr;
    QDateEdit *m_date = nullptr;
    QComboBox *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QMenu *m_skins = nullptr;
    QPointer<TfrmLoginSetPassWord> m_setPassWord;
    QPointer<TfrmLinks> m_links;
};

// Guards a protected account set: the link password before editing or
// deleting it.
class TfrmLoginSetPassWord : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Delete, Edit };
    TfrmLoginSetPassWord(const QString &linksCode, Mode mode, QWidget *parent);
    void confirm();

signals:
    void deleted();
    void editGranted(const QString &linksCode);

private:
    QString m_code;
    Mode m_mode;
    QLineEdit *m_edit = nullptr;
};

} // namespace qx::shell
