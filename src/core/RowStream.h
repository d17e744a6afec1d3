#pragma once
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;
class QSqlDatabase;

namespace qx {

// SQLite's own handle of a connection; null on other databases.
sqlite3 *SqliteHandle(const QSqlDatabase &db);

// Rows of a statement on the working connection, read once from first to
// last without keeping them: for writing large results out. A read error
// part-way throws, so a damaged database never passes for a shorter result.
class RowStream {
public:
    enum class Access {
        Values, // value() only
        Raw,    // SQLite's own cells (kind(), integer(), real(), bytes()) when the connection is SQLite
    };
    // Runs the statement; throws qx::Error.
    RowStream(const QString &sql, const QVariantList &params, Access access = Access::Values);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    // Whether Access::Raw can be had on the working connection.
    static bool rawAvailable();
    bool isRaw() const;

    int columnCount() const;
    int columnIndex(const QString &name) const; // without case; -1 when absent
    bool next();                                // false after the last row

    QVariant value(int col) const;

    // Raw cells, as the database stores them.
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind(int col) const;
    qint64 integer(int col) const;
    double real(int col) const;
    QByteArrayView bytes(int col) const; // UTF-8 for text; valid until next()

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qx
