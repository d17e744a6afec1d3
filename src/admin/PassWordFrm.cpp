/*
 * A dialog where the logged-in operator types the old password, the new one and a confirmation. OK
 * passes all three to ChangeOwnPassword, which returns an empty text to close the dialog or a
 * refusal to show.
 */
#include "PassWordFrm.h"
#include "Admin.h"

#include "widgets/MessageBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::admin {

namespace {
QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}
} // namespace

TfrmPassWord::TfrmPassWord(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPassWord"));
    setWindowTitle(QStringLiteral("修改登录密码"));
    // The dialog is made on the stack by its command, so it must not delete itself when closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_old = passwordBox(this, "edtOldPassWord");
    m_new = passwordBox(this, "edtNewPassWord");
    m_confirm = passwordBox(this, "edtConfirmPassWord");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原始密码："), m_old);
    form->addRow(QStringLiteral("新设密码："), m_new);
    form->addRow(QStringLiteral("验证密码："), m_confirm);

    m_ok = new QPushButton(QStringLiteral("确定 &O"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消 &C"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter walks through the fields; only the last one presses OK.
    for (QPushButton *b : {m_ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_old, &QLineEdit::returnPressed, m_new, [this] { m_new->setFocus(); });
    connect(m_new, &QLineEdit::returnPressed, m_confirm, [this] { m_confirm->setFocus(); });
    // Only Enter in the confirmation box presses OK. Enter in the first two boxes just moves the
    // focus on.
    connect(m_confirm, &QLineEdit::returnPressed, m_ok, &QPushButton::click);
    connect(m_ok, &QPushButton::clicked, this, &TfrmPassWord::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
}

void TfrmPassWord::ok()
{
    QString refusal;
    // If the call fails inside ui::Guard, the dialog stays open with every field as it was.
    if (!ui::Guard(this, [&] { refusal = ChangeOwnPassword(m_old->text(), m_new->text(), m_confirm->text()); }))
        return;
    if (refusal.isEmpty()) {
        accept();
        return;
    }
    // After a refusal, the new and confirmation boxes are emptied and the focus returns to the old
    // password, which keeps its text.
    ui::Info(this, refusal);
    m_new->clear();
    m_confirm->clear();
    m_old->setFocus();
}

} // namespace qx::admin
