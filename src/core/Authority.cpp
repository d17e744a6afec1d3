#include "Authority.h"
#include "Database.h"
#include "Session.h"

#include <QDateTime>
#include <QSqlQuery>

namespace qx {

static RefusalHandler &refusalHandler()
{
    static RefusalHandler h;
    return h;
}

void SetRefusalHandler(RefusalHandler handler) { refusalHandler() = std::move(handler); }

bool LacksAuthority(const QString &code, bool interactive)
{
    const SessionState &s = session();
    // A role grant counts like the operator's own; a partly granted node
    // (state 3) counts as granted.
    // Read to the end before the log write: on SQLite a statement left
    // open pins an old snapshot, and a write from it fails at once with
    // "database is locked" once another operator has written.
    const QString name = QueryValue(QStringLiteral("select AuthorityName from DicAuthoritys where AuthorityCode = ? "
                                                   "and Authoritied > 1 and (UserCode = ? or UserCode = ?)")
                                        + dialect::limit(1),
                                    {code, s.CurrentOperatorCode, s.CurrentRoleCode})
                             .toString();
    if (name.isEmpty()) {
        if (interactive && refusalHandler())
            refusalHandler()(QString::fromUtf16(kNoAuthorityMessage));
        return true;
    }
    if (interactive) {
        Query(QStringLiteral("insert into SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) values (?, ?, ?, ?, ?)"),
              {QDateTime::currentDateTime(), s.CurrentOperatorCode, s.CurrentOperatorName, s.CurrentOperatorDept, code});
    }
    return false;
}

} // namespace qx
