#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qx::admin {

// "修改登录密码": the logged-in operator changes his own password.
class TfrmPassWord : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassWord(QWidget *parent = nullptr);

private:
    void ok();

    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
    QPushButton *m_ok;
};

} // namespace qx::admin
