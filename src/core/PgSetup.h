#pragma once
#include "Database.h"

#include <QStringList>

// Setting up and attaching an account set on a PostgreSQL server: what is
// wrong with a connection, said in words an administrator can act on.
namespace qx::pgsetup {

enum class Outcome {
    AccountSet,        // a set of this program (company and version known)
    EmptyDatabase,     // reachable, holds no tables: a set can be set up in it
    ForeignDatabase,   // holds tables that are not an account set of ours
    WrongPassword,     // 28P01, or a password the server asks for is missing
    NoServer,          // nothing listens on the host and port
    HostUnknown,       // the server name does not resolve
    Unreachable,       // no answer within the time (firewall, wrong address)
    HbaRefused,        // 28000: pg_hba.conf has no entry for this machine
    NoConnectPrivilege,// 42501: CONNECT on the database not granted
    DatabaseMissing,   // 3D000
    Other,
};

struct Diagnosis {
    Outcome outcome = Outcome::Other;
    QString message;       // Chinese: what is wrong and what to do
    QString sqlState;      // the server's code, when it gave one
    bool canCreate = false;// DatabaseMissing: the role may CREATE DATABASE
    bool canSetUp = false; // EmptyDatabase: the role may create tables in it
    QString company;       // AccountSet: 本企业名称
    int version = 0;       // AccountSet: schema version recorded
    bool ok() const { return outcome == Outcome::AccountSet; }
};

// Tries the connection and says what it found. Never changes anything;
// connects to the `postgres` database only to tell, for a missing
// database, whether the role may create it.
Diagnosis diagnose(const ConnectionParams &params);

// The connection outcome alone, from the codes libpq and the server give
// (SQLSTATE of a failed start-up, a missing password, a refused or
// unanswered TCP connection). Outcome::AccountSet stands for "connected".
Diagnosis probeConnection(const ConnectionParams &params);

// True when a PostgreSQL connection is known broken (ended by the server
// or the network), so that only a new connection can go on.
bool connectionLost(const QSqlDatabase &db);

// A new account set in `params.database`: set up in the empty database
// when it exists (never touching `postgres`), else the database is created
// first (the only use of `postgres`). Refuses a database with tables and
// names the database typed in every message. Nothing is left on failure.
void createSet(const ConnectionParams &params);

// Checks that the database is a whole account set of this program;
// throws a clear qx::Error otherwise. Returns what was found.
Diagnosis verifySet(const ConnectionParams &params);

} // namespace qx::pgsetup
