/*
 * Inserts many rows into one table by the quickest route the back end offers, all of it run inside
 * the callback handed to schema::insertInBulk. With a raw SQLite handle, rows go in many at a time
 * through statements bound with the sqlite3 API. On PostgreSQL, each chunk of 1000 rows is sent as
 * one array literal per column and unnested by the server, while a second thread builds the next
 * chunk. Otherwise rows go one by one through Qt. Progress is reported as a count of rows stored,
 * and a false answer stops the insert; a failure throws BulkError naming the first and last row of
 * the failing statement.
 */
#include "BulkInsert.h"
#include "GoodsSearch.h"
#include "RowStream.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>

#include <future>

#include <sqlite3.h>

namespace qx {

namespace {

// The trailing space lets callers append either "values" or "select".
QString insertHead(const QString &table, const QStringList &columns)
{
    return QStringLiteral("insert into %1 (%2) ").arg(table, columns.join(QLatin1Char(',')));
}

// Builds n placeholder groups after one head; for 3 columns and n = 2 the tail is "values
// (?,?,?),(?,?,?)". A failed prepare is reported against rows first to last.
sqlite3_stmt *prepareRows(sqlite3 *h, const QString &table, const QStringList &columns, int n, int first, int last)
{
    const QString one = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QByteArray sql = (insertHead(table, columns) + QStringLiteral("values ") + QStringList(n, one).join(QLatin1Char(','))).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw BulkError(QString::fromUtf8(sqlite3_errmsg(h)), first, last);
    return stmt;
}

// Several rows per statement: the goods table's search index is kept up
// by triggers whose pending work is cheaper per statement than per row.
bool sqliteInsert(sqlite3 *h, const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                  const std::function<bool(int)> &progress)
{
    using Stmt = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;
    const int perRow = int(columns.size());
    // Rows per statement are capped at 200 and kept to about 30000 placeholders: 40 columns gives
    // 750, so 200; 300 columns gives 100. The outer max keeps the batch at least 1.
    const int batch = std::max(1, std::min(200, 30000 / std::max(1, perRow)));
    // The full-size statement is prepared once and reused for every full batch; only a shorter
    // last batch gets its own statement, finalized when part leaves scope.
    Stmt full(nullptr, sqlite3_finalize);
    // SQLITE_STATIC does not copy, so converted text must stay alive until the step; reserving
    // n*perRow keeps push_back from reallocating during binding.
    std::vector<QByteArray> texts;
    for (int start = 0; start < rows.size(); start += batch) {
        const int n = std::min(batch, int(rows.size()) - start);
        Stmt part(nullptr, sqlite3_finalize);
        sqlite3_stmt *stmt;
        if (n == batch) {
            if (!full)
                full.reset(prepareRows(h, table, columns, n, start, start + n - 1));
            stmt = full.get();
        } else {
            part.reset(prepareRows(h, table, columns, n, start, start + n - 1));
            stmt = part.get();
        }
        texts.clear();
        texts.reserve(size_t(n * perRow));
        // Parameter numbers run 1-based across the whole statement: row k of the batch, column c,
        // is k*perRow + c + 1.
        int at = 0;
        for (int r = start; r < start + n; ++r) {
            const QVariantList &row = rows.at(r);
            // Every row must hold at least as many values as there are columns.
            for (int c = 0; c < perRow; ++c) {
                const QVariant &v = row.at(c);
                ++at;
                int rc = SQLITE_OK;
                // As the Qt driver and the dialect would store them.
                if (!v.isValid() || v.isNull()) {
                    rc = sqlite3_bind_null(stmt, at);
                } else {
                    switch (v.typeId()) {
                    case QMetaType::Double: rc = sqlite3_bind_double(stmt, at, v.toDouble()); break;
                    case QMetaType::Int:
                    case QMetaType::LongLong:
                    case QMetaType::UInt:
                    case QMetaType::ULongLong: rc = sqlite3_bind_int64(stmt, at, v.toLongLong()); break;
                    case QMetaType::Bool: rc = sqlite3_bind_int(stmt, at, v.toBool() ? 1 : 0); break;
                    case QMetaType::QByteArray: {
                        // Pictures stay bytes; the row outlives the statement's step.
                        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
                        rc = sqlite3_bind_blob(stmt, at, b.constData(), int(b.size()), SQLITE_STATIC);
                        break;
                    }
                    default:
                        // Any other type is turned into the text the dialect would bind for
                        // SQLite.
                        texts.push_back(dialect::bindValue(Backend::Sqlite, v).toString().toUtf8());
                        rc = sqlite3_bind_text(stmt, at, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
                    }
                }
                if (rc != SQLITE_OK)
                    throw BulkError(QString::fromUtf8(sqlite3_errmsg(h)), r, r);
            }
        }
        // One step stores all n rows. The message is taken before reset so it describes this
        // failure.
        const int rc = sqlite3_step(stmt);
        const QString why = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(h));
        // Reset and cleared bindings let the reused statement start clean and drop the pointers
        // into texts before it is cleared.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE)
            throw BulkError(why, start, start + n - 1);
        // For 450 rows and a batch of 200, progress hears 200, 400, then 450.
        if (progress && !progress(start + n))
            return false;
    }
    return true;
}

// One element of an array literal.
void putElement(QString &out, const QVariant &v, ColType type)
{
    if (!v.isValid() || v.isNull()) {
        out += QLatin1String("NULL");
        return;
    }
    switch (type) {
    case ColType::Int:
    case ColType::Auto: out += QString::number(v.toLongLong()); return;
    // Seventeen significant digits let a double come back unchanged.
    case ColType::Float: out += QString::number(v.toDouble(), 'g', 17); return;
    case ColType::Bool: out += v.toBool() ? QLatin1Char('t') : QLatin1Char('f'); return;
    case ColType::Date: out += v.toDate().toString(Qt::ISODate); return;
    case ColType::DateTime: out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); return;
    case ColType::Blob:
        // bytea's hex form, its backslash escaped for the array literal.
        out += QLatin1String("\"\\\\x") + QLatin1String(v.toByteArray().toHex()) + QLatin1Char('"');
        return;
    default: break;
    }
    const QString s = v.toString();
    out += QLatin1Char('"');
    for (const QChar ch : s) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += ch;
    }
    out += QLatin1Char('"');
}

// The cast makes the server parse each element as the column's type; unlisted types travel as
// text[].
QString pgArrayType(ColType type)
{
    switch (type) {
    case ColType::Int:
    case ColType::Auto: return QStringLiteral("bigint[]");
    case ColType::Float: return QStringLiteral("double precision[]");
    case ColType::Bool: return QStringLiteral("boolean[]");
    case ColType::Date: return QStringLiteral("date[]");
    case ColType::DateTime: return QStringLiteral("timestamp[]");
    case ColType::Blob: return QStringLiteral("bytea[]");
    default: return QStringLiteral("text[]");
    }
}

bool arrayInsert(QSqlDatabase db, const QString &table, const QStringList &columns, const QList<ColType> &types,
                 const QList<QVariantList> &rows, const std::function<bool(int)> &progress)
{
    QStringList arrays;
    for (const ColType t : types)
        arrays << QStringLiteral("?::") + pgArrayType(t);
    QSqlQuery q(db);
    // unnest with several arrays yields rows pairing their elements, e.g. select * from
    // unnest(?::bigint[],?::text[]).
    if (!q.prepare(insertHead(table, columns) + QStringLiteral("select * from unnest(") + arrays.join(QLatin1Char(',')) + QLatin1Char(')')))
        throw BulkError(SqlErrorText(q.lastError()), 0, int(rows.size()) - 1);
    constexpr int kChunk = 1000; // also how often the caller hears of progress
    const int total = int(rows.size());
    // Builds one literal per column, such as {1,2,NULL}, for rows start up to start+kChunk-1.
    auto arraysOf = [&](int start) {
        const int end = std::min(start + kChunk, total);
        QStringList out;
        for (int c = 0; c < columns.size(); ++c) {
            QString a;
            a.reserve((end - start) * 12);
            a += QLatin1Char('{');
            for (int r = start; r < end; ++r) {
                if (r > start)
                    a += QLatin1Char(',');
                putElement(a, rows.at(r).at(c), types.at(c));
            }
            a += QLatin1Char('}');
            out << a;
        }
        return out;
    };
    // The next chunk's arrays are written while the server stores this one.
    std::future<QStringList> next = std::async(std::launch::async, arraysOf, 0);
    // On a throw or an early stop, waits for a chunk still being built, because that task reads
    // rows, columns and types by reference.
    const auto settled = qScopeGuard([&] {
        if (next.valid())
            next.wait();
    });
    for (int start = 0; start < total; start += kChunk) {
        const int end = std::min(start + kChunk, total);
        // Waits for this chunk and then starts the next before executing, so building and storing
        // overlap.
        const QStringList arrays = next.get();
        if (end < total)
            next = std::async(std::launch::async, arraysOf, end);
        for (int c = 0; c < columns.size(); ++c)
            q.bindValue(c, arrays.at(c));
        if (!q.exec()) {
            throw BulkError(SqlErrorText(q.lastError()), start, end - 1);
        }
        if (progress && !progress(end))
            return false;
    }
    return true;
}

// Fallback: one statement per row, so a failure names that single row.
bool rowsInsert(QSqlDatabase db, const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                const std::function<bool(int)> &progress)
{
    const Backend backend = Db::backend(db);
    QSqlQuery q(db);
    if (!q.prepare(insertHead(table, columns) + QStringLiteral("values (") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                   QLatin1Char(')')))
        throw BulkError(SqlErrorText(q.lastError()), 0, int(rows.size()) - 1);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c)
            q.bindValue(c, dialect::bindValue(backend, rows.at(r).at(c)));
        if (!q.exec())
            throw BulkError(SqlErrorText(q.lastError()), r, r);
        // Progress is reported every 1000 rows and at the end; 2500 rows report 1000, 2000 and
        // 2500.
        if (progress && ((r + 1) % 1000 == 0 || r + 1 == rows.size()) && !progress(r + 1))
            return false;
    }
    return true;
}

} // namespace

// Empty rows or columns return true without touching the database. types is read only on
// PostgreSQL, one entry per column.
bool BulkInsert(const QString &table, const QStringList &columns, const QList<ColType> &types, const QList<QVariantList> &rows,
                const std::function<bool(int)> &progress, QSqlDatabase db)
{
    if (rows.isEmpty() || columns.isEmpty())
        return true;
    const Backend backend = Db::backend(db);
    bool done = true;
    // done carries the chosen path's result out of the callback; false only when progress asked to
    // stop.
    schema::insertInBulk(db, table, [&] {
        if (backend == Backend::Sqlite) {
            // SQLite without a native handle falls through to the row-by-row path.
            if (sqlite3 *h = SqliteHandle(db)) {
                done = sqliteInsert(h, table, columns, rows, progress);
                return;
            }
        } else if (backend == Backend::Postgres) {
            done = arrayInsert(db, table, columns, types, rows, progress);
            return;
        }
        done = rowsInsert(db, table, columns, rows, progress);
    });
    return done;
}

} // namespace qx
