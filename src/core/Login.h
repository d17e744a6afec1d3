#pragma once
#include <QDateTime>
#include <QString>

namespace qx {

enum class LoginStatus { Ok, EmptyUser, WrongPassword };

struct LoginResult {
    LoginStatus status = LoginStatus::WrongPassword;
    QString message; // the one text the operator sees on failure
};

inline constexpr const char16_t *kEmptyUserMessage = u"请选择登录用户！";
inline constexpr const char16_t *kWrongPasswordMessage = u"用户密码错误，请重新输入！";

// Logs an operator into an account set: writes LastUser before checking,
// opens the working connection, checks the password against enabled
// operators of type "操作员" and fills SessionState. Every kind of refusal
// gives the same message. A database that cannot be opened throws qx::Error.
LoginResult Login(const QString &linksCode, const QString &user, const QString &password,
                  const QDateTime &loginDate = QDateTime::currentDateTime());

} // namespace qx
