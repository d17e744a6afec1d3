#pragma once
#include <QDateTime>
#include <QString>

namespace qx {

// Process-wide values of the logged-in operator and the account set in use.
struct SessionState {
    QString CurrentOperatorName;
    QString CurrentOperatorCode;
    QString CurrentOperatorDept;
    QString CurrentRoleCode;
    QDateTime BusinessDate;
    int DbMode = 0; // 1 SQLite, 2 PostgreSQL, 0 before the first login
    QString DatabasePathText;
    QString AppTitle;
    QString LastLoginUser;

    // The chosen account set (its Links row).
    QString LinksCode;
    QString LinksName;
    QString LinksDB;
    QString LinksServer;
    QString LinksUser;
    QString LinksSetPassWord;
};

SessionState &session();

} // namespace qx
