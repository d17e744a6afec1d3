#include "Login.h"
#include "Config.h"
#include "Connection.h"
#include "AccountSet.h"
#include "DataFolder.h"
#include "Database.h"
#include "Error.h"
#include "Password.h"
#include "Session.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace qx {

static std::function<QDateTime()> &loginClock()
{
    static std::function<QDateTime()> c = [] { return QDateTime::currentDateTime(); };
    return c;
}

void SetLoginClock(std::function<QDateTime()> clock)
{
    loginClock() = clock ? std::move(clock) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); });
}

int LoginWaitSeconds(int failures)
{
    if (failures < kFreeLoginTries)
        return 0;
    const int doublings = std::min(failures - kFreeLoginTries, 5);
    return std::min(1 << doublings, kLongestLoginWait);
}

namespace {

struct Failures {
    int count = 0; // wrong passwords in a row, counted up to where the wait stops growing
    QDateTime last;
};

// Read from the log, so every program on the account set (and a restarted
// one) sees the same count.
Failures RecentFailures(const QString &user)
{
    const int enough = kFreeLoginTries + 6;
    QSqlQuery q = Query(QStringLiteral("select LogACode, LogDate from SysLog where LogOName = ? and LogACode in (?, ?) "
                                       "order by LogID desc")
                            + dialect::limit(enough),
                        {user, QString::fromUtf16(kLogLogin), QString::fromUtf16(kLogLoginFailed)});
    Failures f;
    while (NextRow(q)) {
        if (q.value(0).toString() != QString::fromUtf16(kLogLoginFailed))
            break;
        if (f.count++ == 0)
            f.last = q.value(1).toDateTime();
    }
    return f;
}

void LogAttempt(const QString &user, const QString &code, const QString &dept, bool ok, const QDateTime &when)
{
    Query(QStringLiteral("insert into SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) values (?, ?, ?, ?, ?)"),
          {when, code, user, dept, QString::fromUtf16(ok ? kLogLogin : kLogLoginFailed)});
}

} // namespace

QString RoleCodeOf(const QString &roleName)
{
    if (roleName.isEmpty())
        return {};
    return QueryValue(QStringLiteral("select OperatorCode from DicOperator where OperatorName = ?"), {roleName}).toString();
}

LoginResult Login(const QString &linksCode, const QString &user, const QString &password, const QDateTime &loginDate)
{
    if (user.isEmpty())
        return {LoginStatus::EmptyUser, QString::fromUtf16(kEmptyUserMessage)};

    const std::optional<LinkRow> link = links::find(linksCode);
    if (!link)
        throw Error(QStringLiteral("账套“%1”不存在。").arg(linksCode));
    SessionState &s = session();
    if (link->dbMode() != 0)
        s.DbMode = link->dbMode();

    // Remembered before the check, so the next start offers the name again.
    apps::setLastUser(user);

    const ConnectionParams params = link->connection();
    accountset::open(params);
    s.LinksCode = link->LinksCode;
    s.LinksName = link->LinksName;
    s.LinksDB = link->LinksDB;
    s.LinksServer = link->LinksServer;
    s.LinksUser = link->LinksUser;
    s.LinksSetPassWord = link->LinksSetPassWord;
    s.DatabasePathText = params.describe();

    // A guesser is slowed down before the password is even looked at; the
    // wait never exceeds the longest one, whatever another machine's clock
    // wrote in the log.
    const QDateTime now = loginClock()();
    const Failures failed = RecentFailures(user);
    if (const int wait = LoginWaitSeconds(failed.count); wait > 0 && failed.last.isValid()) {
        const qint64 left = std::clamp<qint64>((now.msecsTo(failed.last.addSecs(wait)) + 999) / 1000, 0, wait);
        if (left > 0)
            return {LoginStatus::TooManyTries, QStringLiteral("密码错误次数过多，请 %1 秒后再试。").arg(left), int(left)};
    }

    QSqlQuery q = Query(QStringLiteral("select OperatorCode, OperatorDept, OperatorRole, OperatorPassWord from DicOperator "
                                       "where OperatorName = ? and OperatorType = ? and OperatorEnabled = ?"),
                        {user, QStringLiteral("操作员"), true});
    bool ok = false;
    QString code, dept, role;
    while (!ok && NextRow(q)) {
        if (code.isEmpty()) {
            code = q.value(0).toString();
            dept = q.value(1).toString();
        }
        if (CheckPassword(password, q.value(3).toString())) {
            ok = true;
            code = q.value(0).toString();
            dept = q.value(1).toString();
            role = q.value(2).toString();
        }
    }
    q.finish();
    // Every wrong password is logged; a right one only when it ends a run
    // of wrong ones (the count starts again from there).
    if (!ok || failed.count > 0)
        LogAttempt(user, code, dept, ok, now);
    if (!ok) {
        const int wait = LoginWaitSeconds(failed.count + 1);
        if (wait > 0)
            return {LoginStatus::WrongPassword,
                    QString::fromUtf16(kWrongPasswordMessage) + QStringLiteral("\n下一次可在 %1 秒后再试。").arg(wait), wait};
        return {LoginStatus::WrongPassword, QString::fromUtf16(kWrongPasswordMessage)};
    }

    s.CurrentOperatorName = user;
    s.CurrentOperatorCode = code;
    s.CurrentOperatorDept = dept;
    s.CurrentRoleCode = RoleCodeOf(role);
    s.BusinessDate = loginDate;
    // The next start offers this set again.
    apps::setLastLinks(link->LinksCode);
    // The server shows who holds the connection; the set's own limit for
    // one statement applies from now on.
    RefreshApplicationName();
    const int limitSeconds = GetConfigInt(QLatin1String(kQueryLimitConfig));
    SetQueryLimitMs(limitSeconds > 0 ? limitSeconds * 1000 : 30000);
    return {LoginStatus::Ok, QString()};
}

} // namespace qx
