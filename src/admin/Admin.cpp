/*
 * Administration operations over operators, roles, authority grants and the system log, all issued
 * through the Query and QueryValue helpers. The save and delete checks return an empty string when
 * the action may go ahead, or a message otherwise, and they touch no rows themselves. WriteGrants
 * rebuilds one grant row per catalogue entry, and keepsOperatorWindow reads those saved grants
 * back to refuse saves that would lock the logged-in operator out. LogSearchSql only builds the
 * statement and fills params, in the order of its placeholders.
 */
#include "Admin.h"

#include "core/Database.h"
#include "core/Login.h"
#include "core/Password.h"
#include "core/Session.h"

#include <QDateTime>
#include <array>
#include <cmath>

namespace qx::admin {

QString ChangeOwnPassword(const QString &oldPassword, const QString &newPassword, const QString &confirm)
{
    // The new/confirm mismatch is checked first, then the same-as-old case; neither needs the
    // database.
    if (newPassword != confirm)
        return QString::fromUtf16(kPassMismatch);
    if (newPassword == oldPassword)
        return QString::fromUtf16(kPassSameAsOld);
    const QString name = session().CurrentOperatorName;
    // Hashes are salted, so the old password is checked row by row; only
    // rows it opens are changed, never another operator of the same name.
    QStringList matched;
    // Every enabled operator row carrying the session operator's name is read.
    QSqlQuery q = Query(QStringLiteral("select OperatorPassWord from DicOperator where OperatorName = ? and OperatorType = ? "
                                       "and OperatorEnabled = ?"),
                        {name, kOperatorType, true});
    while (NextRow(q)) {
        const QString stored = q.value(0).toString();
        // Each distinct stored hash is kept once, so the loop below runs one update per hash.
        if (CheckPassword(oldPassword, stored) && !matched.contains(stored))
            matched << stored;
    }
    if (matched.isEmpty())
        return QString::fromUtf16(kPassWrongOld);
    // One new hash is written to every matched row. The updates run inside the Transaction, which
    // is committed after the loop.
    const QString hash = HashPassword(newPassword);
    Transaction t;
    for (const QString &stored : matched) {
        // An empty stored password may be NULL on some rows.
        const QString cond = stored.isEmpty() ? QStringLiteral("(OperatorPassWord = ? or OperatorPassWord is null)")
                                              : QStringLiteral("OperatorPassWord = ?");
        // Matching on the stored value limits the update to rows that the old password opened.
        Query(QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorName = ? and OperatorType = ? "
                             "and OperatorEnabled = ? and ")
                  + cond,
              {hash, name, kOperatorType, true, stored});
    }
    t.commit();
    // An empty string means the password was changed.
    return {};
}

QList<AuthorityNode> AuthorityCatalogue()
{
    QList<AuthorityNode> out;
    QSqlQuery q = Query(QStringLiteral("select AuthorityID, AuthorityCode, AuthorityName, AuthorityRemark from DicAuthority "
                                       "order by AuthorityID"));
    while (NextRow(q))
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

int AuthorityLevel(const QString &authorityId)
{
    // Half the id length, rounded to nearest with ties to even: "0102" gives 2, and a 5-character
    // id gives 2.5, which becomes 2.
    return static_cast<int>(std::nearbyint(authorityId.size() / 2.0));
}

QString AuthorityNodeText(const AuthorityNode &n, bool withRemark)
{
    QString t = n.id + QLatin1Char('-') + n.name;
    if (withRemark && !n.remark.isEmpty()) {
        // Pads with ideographic spaces (U+3000) until id plus name reaches 20 characters. For
        // example, a 4-character id and a 2-character name get 14. With no room left, nothing is
        // added.
        const int pad = 20 - static_cast<int>(n.id.size()) - static_cast<int>(n.name.size());
        if (pad > 0)
            t += QString(pad, QChar(0x3000));
        t += QStringLiteral("|注释：") + n.remark;
    }
    return t;
}

QHash<QString, int> SavedGrants(const QString &userCode)
{
    QHash<QString, int> out;
    // Maps each authority code to its stored Authoritied value; a code listed twice keeps the last
    // row read.
    QSqlQuery q = Query(QStringLiteral("select AuthorityCode, Authoritied from DicAuthoritys where UserCode = ?"), {userCode});
    while (NextRow(q))
        out.insert(q.value(0).toString(), q.value(1).toInt());
    return out;
}

namespace {

QString roleCodeOf(const QString &roleName)
{
    if (roleName.isEmpty())
        return {};
    // Code of the first role row with that name, or an empty string if none.
    return QueryValue(QStringLiteral("select OperatorCode from DicOperator where OperatorName = ? and OperatorType = ?")
                          + dialect::limit(1),
                      {roleName, kRoleType})
        .toString();
}

bool holdsAll(const QHash<QString, int> &a, const QHash<QString, int> &b)
{
    // Fails when any kKeepCodes code is at most 1 in both maps, with a missing code counting as 1.
    // So every kept code needs a value above 1 in at least one of the two maps.
    for (const QString &code : kKeepCodes)
        if (a.value(code, 1) <= 1 && b.value(code, 1) <= 1)
            return false;
    return true;
}

// Would the logged-in operator, after this save, still reach and use the
// operator window at the next login?
bool keepsOperatorWindow(const OperatorRow &row, const QHash<QString, int> &states)
{
    const SessionState &s = session();
    // An operator row affects only the logged-in operator's own row. Disabling it refuses the
    // save; otherwise the new states are checked together with the grants saved for its role.
    if (row.type == kOperatorType) {
        if (row.code != s.CurrentOperatorCode)
            return true;
        if (!row.enabled)
            return false;
        return holdsAll(states, SavedGrants(roleCodeOf(row.role)));
    }
    // For a role row, only the logged-in operator's own role matters. Disabling that role counts
    // its states as empty, leaving only the operator's own saved grants.
    const QString myRole = QueryValue(QStringLiteral("select OperatorRole from DicOperator where OperatorCode = ? and OperatorType = ?")
                                          + dialect::limit(1),
                                      {s.CurrentOperatorCode, kOperatorType})
                               .toString();
    if (myRole.isEmpty() || myRole != row.name)
        return true;
    return holdsAll(row.enabled ? states : QHash<QString, int>(), SavedGrants(s.CurrentOperatorCode));
}

} // namespace

QString OperatorSaveRefusal(const OperatorRow &row, bool isNew, const QHash<QString, int> &states)
{
    const bool op = row.type == kOperatorType;
    // Checks run in order: empty code, empty name, code already used (new rows only), then
    // lock-out. The first failure is returned.
    if (row.code.trimmed().isEmpty())
        return QString::fromUtf16(op ? kOperatorCodeEmpty : kRoleCodeEmpty);
    if (row.name.trimmed().isEmpty())
        return QString::fromUtf16(op ? kOperatorNameEmpty : kRoleNameEmpty);
    // Grants are keyed by the code alone, operators and roles alike.
    if (isNew && OperatorCodeUses(row.code) > 0)
        return QString::fromUtf16(kCodeTaken);
    // Runs for new and existing rows alike.
    if (!keepsOperatorWindow(row, states))
        return QString::fromUtf16(kLockOut);
    return {};
}

int OperatorCodeUses(const QString &code)
{
    // Counts operators and roles together, since both share this table.
    return QueryValue(QStringLiteral("select count(*) from DicOperator where OperatorCode = ?"), {code}).toInt();
}

void WriteGrants(const QString &userCode, const QHash<QString, int> &states)
{
    // The catalogue is read before the old grants are deleted. Codes missing from states are
    // written with 1.
    const QList<AuthorityNode> nodes = AuthorityCatalogue();
    DeleteGrants(userCode);
    for (const AuthorityNode &n : nodes)
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, AuthorityName, "
                             "AuthorityRemark) values (?, ?, ?, ?, ?, ?)"),
              {userCode, n.id, states.value(n.code, 1), n.code, n.name, n.remark});
}

QString StoredPasswordHash(const QString &code)
{
    return QueryValue(QStringLiteral("select OperatorPassWord from DicOperator where OperatorCode = ? and OperatorType = ?"),
                      {code, kOperatorType})
        .toString();
}

QString OperatorDeleteRefusal(const QString &code, const QString &name)
{
    // Deleting the logged-in operator is refused before any reference table is checked.
    if (code == session().CurrentOperatorCode)
        return QString::fromUtf16(kDeleteSelf);
    QSqlQuery q = Query(QStringLiteral("select CTableName, COperatorField, CShowText from DicCOperator"));
    // All DicCOperator rows are buffered before the count queries start.
    QList<std::array<QString, 3>> places;
    while (NextRow(q))
        places.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    for (const auto &p : places) {
        // Names come from data: only real tables and columns are queried.
        if (!Db::hasTable(p[0]) || !Db::hasColumn(p[0], p[1]))
            continue;
        const QString table = Db::checkedTable(p[0]);
        const QString field = Db::checkedColumn(p[0], p[1]);
        // Counts rows referring to the operator by name. The first place with any rows refuses the
        // delete, with #RecordCount replaced by the count, for example 3.
        const int n = QueryValue(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, field), {name}).toInt();
        if (n > 0)
            return QString(p[2]).replace(QStringLiteral("#RecordCount"), QString::number(n));
    }
    return {};
}

QString RoleDeleteRefusal(const QString &name)
{
    // A role still named by any operator row cannot be deleted.
    const int n = QueryValue(QStringLiteral("select count(*) from DicOperator where OperatorRole = ? and OperatorType = ?"),
                             {name, kOperatorType})
                      .toInt();
    return n > 0 ? QString::fromUtf16(kRoleInUse) : QString();
}

void DeleteGrants(const QString &userCode)
{
    Query(QStringLiteral("delete from DicAuthoritys where UserCode = ?"), {userCode});
}

QString LogSearchSql(const LogFilter &f, QVariantList &params)
{
    // Logins have no authority row: their names come with the statement.
    QString sql = QStringLiteral("select SysLog.LogID, SysLog.LogDate, SysLog.LogOCode, SysLog.LogOName, SysLog.LogODept, "
                                 "SysLog.LogACode, coalesce(DicAuthority.AuthorityName, case SysLog.LogACode "
                                 "when ? then ? when ? then ? end) as AuthorityName from SysLog left join DicAuthority "
                                 "on SysLog.LogACode = DicAuthority.AuthorityCode where 1=1");
    // These four values fill the four placeholders in the CASE above. Filters append their values
    // after them, so param order follows placeholder order.
    params = {QString::fromUtf16(kLogLogin), QString::fromUtf16(kLogLoginName), QString::fromUtf16(kLogLoginFailed),
              QString::fromUtf16(kLogLoginFailedName)};
    // An empty filter value adds no condition.
    auto eq = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        sql += QStringLiteral(" and SysLog.%1 = ?").arg(QLatin1String(column));
        params << value;
    };
    eq("LogOCode", f.userCode);
    eq("LogOName", f.userName);
    eq("LogODept", f.dept);
    eq("LogACode", f.authorityCode);
    // Whole days: from midnight of the first day to before midnight after
    // the last, so the same day twice lists that day.
    if (f.from.isValid()) {
        sql += QStringLiteral(" and SysLog.LogDate >= ?");
        // With from and to on the same day D, the range is from D at 00:00 up to, but not
        // including, the next day at 00:00.
        params << QDateTime(f.from, QTime(0, 0));
    }
    if (f.to.isValid()) {
        sql += QStringLiteral(" and SysLog.LogDate < ?");
        params << QDateTime(f.to.addDays(1), QTime(0, 0));
    }
    return sql + QStringLiteral(" order by SysLog.LogID");
}

void DeleteLogRow(qint64 logId)
{
    // The single-row delete runs in its own transaction and is committed at once.
    Transaction t;
    Query(QStringLiteral("delete from SysLog where LogID = ?"), {logId});
    t.commit();
}

void ClearLog()
{
    Transaction t;
    // Every log row is removed in one transaction.
    Query(QStringLiteral("delete from SysLog"));
    t.commit();
}

} // namespace qx::admin
