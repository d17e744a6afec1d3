#include "Login.h"
#include "AccountSet.h"
#include "DataFolder.h"
#include "Database.h"
#include "Error.h"
#include "Password.h"
#include "Session.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qx {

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

    QSqlQuery q = Query(QStringLiteral("select OperatorCode, OperatorDept, OperatorRole, OperatorPassWord from DicOperator "
                                       "where OperatorName = ? and OperatorType = ? and OperatorEnabled = ?"),
                        {user, QStringLiteral("操作员"), true});
    bool ok = false;
    QString code, dept, role;
    while (!ok && NextRow(q)) {
        if (CheckPassword(password, q.value(3).toString())) {
            ok = true;
            code = q.value(0).toString();
            dept = q.value(1).toString();
            role = q.value(2).toString();
        }
    }
    if (!ok)
        return {LoginStatus::WrongPassword, QString::fromUtf16(kWrongPasswordMessage)};

    s.CurrentOperatorName = user;
    s.CurrentOperatorCode = code;
    s.CurrentOperatorDept = dept;
    s.CurrentRoleCode = role.isEmpty() ? QString()
                                       : QueryValue(QStringLiteral("select OperatorCode from DicOperator where OperatorName = ?"), {role}).toString();
    s.BusinessDate = loginDate;
    return {LoginStatus::Ok, QString()};
}

} // namespace qx
