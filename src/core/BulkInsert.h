#pragma once
#include "Database.h"
#include "Error.h"
#include "Schema.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace qx {

// A refused row, or rows: indexes into the rows handed over.
class BulkError : public Error {
public:
    BulkError(const QString &message, int first, int last) : Error(message), m_first(first), m_last(last) {}
    int first() const { return m_first; }
    int last() const { return m_last; }

private:
    int m_first, m_last;
};

// Many rows into one table inside the caller's transaction, by the fastest
// way each database offers: SQLite's own prepared statement, reused; on
// PostgreSQL one statement per few thousand rows with a bound array per
// column. Values are always bound. The goods' search index is kept up once
// for all the rows (see schema::insertInBulk). `progress` gets the rows written so far
// and stops the work by returning false (the function then returns false;
// the caller rolls back). Throws BulkError.
bool BulkInsert(const QString &table, const QStringList &columns, const QList<ColType> &types, const QList<QVariantList> &rows,
                const std::function<bool(int)> &progress = {}, QSqlDatabase db = Db::working());

} // namespace qx
