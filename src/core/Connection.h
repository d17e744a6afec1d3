#pragma once
// How the connections to a PostgreSQL server live with the server: limits
// on a statement's time, the name the server shows for them, and a lost
// connection reopened at the next action.
#include "Database.h"

namespace qx {

// The everyday limit of one statement of the working connection and its
// readers on PostgreSQL, for running and for waiting on a lock: 30 s
// unless the account set says otherwise (SysConfig S01QP010, seconds). A
// server that does not answer at all is given up a little later, and the
// connection reopened at the next action. SetLockTimeout(db, ms) lifts the
// statement limit for maintenance work; SetLockTimeout(db, 0) restores it.
int QueryLimitMs();
void SetQueryLimitMs(int ms); // also to the connections open now
inline constexpr const char *kQueryLimitConfig = "S01QP010";

// What the server's activity view shows for our connections:
// "Quovix <machine> <operator>". Set on every PostgreSQL connection as it
// opens; RefreshApplicationName() after a login gives the working
// connection the operator's name.
QString ApplicationName();
void RefreshApplicationName();

// True when the connection to the server is gone (the server restarted or
// went away, or a statement that got no answer was given up).
bool ConnectionLost(QSqlDatabase db);
inline constexpr const char16_t *kConnectionLostMessage =
    u"与数据库服务器的连接已断开（服务器重启或网络中断），本次操作没有完成，没有保存任何数据；窗口中的内容仍然保留。请稍后再试。";

// Reopens a connection that was lost, unless a transaction is open on it
// (its work went with the server's session and must fail whole). True
// when it reopened; throws qx::Error when the server cannot be reached.
bool HealConnection(QSqlDatabase db);

// q.exec() (q.exec(sql) when sql is given) under the statement limit of
// its connection. A statement given up or a lost connection throws
// qx::DbError saying nothing was saved; false on any other error.
bool ExecLimited(QSqlQuery &q, QSqlDatabase db, const QString &sql = QString());

} // namespace qx
