#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace qx {

enum class Backend { None = 0, Sqlite = 1, Postgres = 2 };

// Where an account set's working database lives.
struct ConnectionParams {
    Backend backend = Backend::Sqlite;
    QString file;      // SQLite: absolute path of the working file
    QString host;      // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // Maintenance reads (check) must not change the file, not even its
    // journal mode.
    bool readOnly = false;

    // "host" or "host:port" as kept in LinksServer.
    void setServer(const QString &hostPort);
    QString server() const;
    // Text for the status bar and messages; never holds the password.
    QString describe() const;
};

// The dialect layer: everything that differs between SQLite and PostgreSQL
// is decided here, once.
namespace dialect {
// Value as it must be bound for the back end (dates as ISO text on SQLite,
// yes/no as 0/1 there, native types on PostgreSQL).
QVariant bindValue(Backend backend, const QVariant &value);
// Literal for yes/no inside fixed statement text (no user data involved).
QString boolLiteral(Backend backend, bool value);
// " limit n" clause for the first n rows.
QString limit(int n);
// Case-insensitive LIKE operator (Access and SQLite compare letters
// without case; PostgreSQL's LIKE does not).
QString like(Backend backend);
// SQL expression giving the integer value of the text after the last "-"
// of a column; 0 when that text is not a whole number.
QString serialOf(Backend backend, const QString &column);
// SQL condition true when the text after the last "-" is not a whole number.
QString serialIsNotInteger(Backend backend, const QString &column);
// Checks that a name taken from data is a plain identifier; throws otherwise.
QString identifier(const QString &name);
} // namespace dialect

// The one process-wide working connection ("conQuovix") and helpers bound
// to it. Statements always take their values as bound parameters.
class Db {
public:
    static constexpr const char *kWorking = "conQuovix";

    // Opens a connection under the given name (replacing one of that name).
    // SQLite files open in WAL mode with a busy timeout. Throws qx::Error.
    static QSqlDatabase open(const ConnectionParams &params, const QString &name = kWorking);
    static void close(const QString &name = kWorking);
    static QSqlDatabase working();
    static bool isOpen();
    static Backend backend(const QSqlDatabase &db);
    static Backend backend() { return backend(working()); }
    static const ConnectionParams &params();

    // Names from data are checked against the real schema of the database.
    static bool hasTable(const QString &table, QSqlDatabase db = working());
    static bool hasColumn(const QString &table, const QString &column, QSqlDatabase db = working());
    // Returns the checked name or throws a clear qx::Error.
    static QString checkedTable(const QString &table, QSqlDatabase db = working());
    static QString checkedColumn(const QString &table, const QString &column, QSqlDatabase db = working());
    static void forgetSchemaCache(QSqlDatabase db = working());

    // Extra connections to the same database for reading large results in
    // batches (a PostgreSQL connection can stream only one result at a
    // time). Closing the connection closes its readers.
    static QSqlDatabase acquireReader(const QString &name = kWorking);
    static void releaseReader(const QString &readerName);
};

// Runs a statement with bound values on the given connection; throws
// qx::Error with the database's message on failure.
QSqlQuery Query(const QString &sql, const QVariantList &params = {}, QSqlDatabase db = Db::working());
// True when the error is a duplicate in a unique index.
bool isUniqueViolation(const QSqlError &e);
// The database's own words for an error, else the driver's; a full disk
// is said in plain words whichever back end and however it shows.
QString SqlErrorText(const QSqlError &e);
inline constexpr const char16_t *kDiskFullMessage = u"磁盘空间已满，数据无法写入，本次操作没有完成。请清理磁盘（或换到有空间的磁盘）后再试。";
// True when a database's or tool's message says the disk is full.
bool SaysDiskFull(const QString &text, const QString &code = QString());
// Throws the qx::DbError that Query throws for a refused statement.
[[noreturn]] void ThrowStatementError(const QSqlError &e);
// Who else is connected to the account set (PostgreSQL: name, machine),
// for messages that say who holds it. Empty on SQLite, which cannot tell.
QStringList OtherSessions(QSqlDatabase db, const QString &database = QString());
// How long a PostgreSQL statement of `db` waits for a lock before it fails
// (lock_not_available); SQLite's own busy limit stays as it is.
void SetLockTimeout(QSqlDatabase db, int ms);
// The wait of maintenance (restore, data initialisation, compaction) for
// other operators' locks: 30 s, as SQLite's.
int MaintenanceLockWaitMs();
void SetMaintenanceLockWaitMs(int ms);
// Steps to the next row: true for a row, false at the end. A query that
// stopped on an error (a damaged page, a lost server) throws qx::Error, so a
// read error never passes for a shorter result.
bool NextRow(QSqlQuery &q);
// First column of the first row, or an invalid QVariant when no row.
QVariant QueryValue(const QString &sql, const QVariantList &params = {}, QSqlDatabase db = Db::working());

// True when the statement ran; false on any error (the error is swallowed).
bool ExecSql(const QString &sql, const QVariantList &params = {}, QSqlDatabase db = Db::working());
// True when at least one row of table has field equal to value.
bool RecordExists(const QString &table, const QString &field, const QVariant &value);
// The part of text after the last occurrence of any delimiter character.
QString TextAfterLastDelimiter(const QString &delimiters, const QString &text);

// Inserts one row and returns its generated key (0 when the table has none).
qint64 InsertRow(const QString &table, const QVariantMap &values, QSqlDatabase db = Db::working());

// Reads values the way they were written, whatever the back end stored.
QDate toDate(const QVariant &v);
QDateTime toDateTime(const QVariant &v);

// Write transaction on a connection; rolls back unless committed. Nested
// transactions become savepoints of the outer one.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db = Db::working());
    ~Transaction();
    void commit();

    // What happens to in-memory state when the work of the innermost open
    // transaction of the connection really ends: `committed` runs once the
    // outermost transaction commits, `rolledBack` once this work is rolled
    // back (with its savepoint or with an outer transaction). Without an
    // open transaction `committed` runs at once.
    static void onEnd(QSqlDatabase db, std::function<void()> committed, std::function<void()> rolledBack = {});
    static bool isOpen(QSqlDatabase db = Db::working());
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_savepoint;
};

} // namespace qx
