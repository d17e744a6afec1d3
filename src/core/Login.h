#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

namespace qx {

enum class LoginStatus { Ok, EmptyUser, WrongPassword, TooManyTries };

struct LoginResult {
    LoginStatus status = LoginStatus::WrongPassword;
    QString message; // the one text the operator sees on failure
    int waitSeconds = 0; // TooManyTries: how long until the next try is taken
};

inline constexpr const char16_t *kEmptyUserMessage = u"请选择登录用户！";
inline constexpr const char16_t *kWrongPasswordMessage = u"用户密码错误，请重新输入！";

// SysLog codes of login attempts; the operation log shows them by name.
inline constexpr const char16_t *kLogLogin = u"LOGIN";
inline constexpr const char16_t *kLogLoginFailed = u"LOGIN-FAIL";
inline constexpr const char16_t *kLogLoginName = u"登录系统";
inline constexpr const char16_t *kLogLoginFailedName = u"登录失败";

// Wrong passwords one operator name may give in a row before each further
// try has to wait, and the longest wait.
inline constexpr int kFreeLoginTries = 5;
inline constexpr int kLongestLoginWait = 30;
// Seconds the next try waits after `failures` wrong passwords in a row.
int LoginWaitSeconds(int failures);

// The clock throttling reads (not the business date the operator picks);
// tests move it.
void SetLoginClock(std::function<QDateTime()> clock);

// Code of the role an operator row names (its OperatorRole holds the
// role's name); empty when the name is empty or no role has it.
QString RoleCodeOf(const QString &roleName);

// Logs an operator into an account set: writes LastUser before checking,
// opens the working connection, checks the password against enabled
// operators of type "操作员" and fills SessionState. Every kind of refusal
// gives the same message. Wrong passwords are logged in SysLog (and the
// right one that ends them); after
// kFreeLoginTries wrong passwords in a row for one name, a try before the
// wait is over is refused unchecked (TooManyTries). A database that cannot
// be opened throws qx::Error.
LoginResult Login(const QString &linksCode, const QString &user, const QString &password,
                  const QDateTime &loginDate = QDateTime::currentDateTime());

} // namespace qx
