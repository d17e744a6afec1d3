/*
 * Reads a statement's rows one at a time, either through SQLite's C API or through a forward-only
 * QSqlQuery. The constructor picks the SQLite path only when Raw access is asked for, the backend
 * is SQLite and the driver hands out its handle. Every accessor branches on whether `stmt` is set.
 * Impl owns the statement and finalizes it when the stream is destroyed.
 */
#include "RowStream.h"
#include "Database.h"
#include "Error.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace qx {

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    // The driver handle comes as a QVariant holding a typed pointer. Checking the type name makes
    // sure the cast below reads a sqlite3 pointer; any other driver gives null.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

namespace {

[[noreturn]] void fail(sqlite3 *h)
{
    // sqlite3_errmsg reports the connection's latest error, so this must be called right after the
    // failing call.
    throw Error(QStringLiteral("数据库操作失败：%1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

} // namespace

struct RowStream::Impl {
    // SQLite's own statement …
    sqlite3 *handle = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // … or Qt's query.
    std::unique_ptr<QSqlQuery> query;
    QSqlRecord record;

    ~Impl()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

// The same conditions the constructor checks before choosing the raw path.
bool RowStream::rawAvailable() { return Db::backend() == Backend::Sqlite && SqliteHandle(Db::working()); }

RowStream::RowStream(const QString &sql, const QVariantList &params, Access access) : d(std::make_unique<Impl>())
{
    QSqlDatabase db = Db::working();
    if (access == Access::Raw && Db::backend() == Backend::Sqlite)
        d->handle = SqliteHandle(db);
    if (!d->handle) {
        d->query = std::make_unique<QSqlQuery>(db);
        // Forward-only keeps the query from holding rows already read, so memory stays flat on
        // large results.
        d->query->setForwardOnly(true);
        // A failed prepare is not thrown at once. exec is skipped through `ok &&`, and a single
        // error comes from lastError.
        bool ok = d->query->prepare(sql);
        const Backend b = Db::backend();
        for (const QVariant &v : params)
            d->query->addBindValue(dialect::bindValue(b, v));
        ok = ok && d->query->exec();
        if (!ok)
            ThrowStatementError(d->query->lastError());
        d->record = d->query->record();
        return;
    }
    const QByteArray text = sql.toUtf8();
    // Unlike the Qt path, the statement is only prepared here. It first runs in next(), so errors
    // found while executing surface there.
    if (sqlite3_prepare_v2(d->handle, text.constData(), int(text.size()), &d->stmt, nullptr) != SQLITE_OK)
        fail(d->handle);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant v = dialect::bindValue(Backend::Sqlite, params.at(i));
        int rc;
        // SQLite numbers its parameters from 1, hence i + 1. A Bool is stored as the integer 0 or
        // 1.
        if (v.isNull())
            rc = sqlite3_bind_null(d->stmt, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt
                 || v.typeId() == QMetaType::Bool)
            rc = sqlite3_bind_int64(d->stmt, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(d->stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because `b` is destroyed at the end of
            // this branch, before the statement runs.
            rc = sqlite3_bind_blob(d->stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray b = v.toString().toUtf8();
            rc = sqlite3_bind_text(d->stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail(d->handle);
    }
}

RowStream::~RowStream() = default;

bool RowStream::isRaw() const { return d->stmt != nullptr; }

int RowStream::columnCount() const { return d->stmt ? sqlite3_column_count(d->stmt) : d->record.count(); }

int RowStream::columnIndex(const QString &name) const
{
    if (!d->stmt)
        return d->record.indexOf(name);
    const int n = sqlite3_column_count(d->stmt);
    for (int k = 0; k < n; ++k)
        if (QString::fromUtf8(sqlite3_column_name(d->stmt, k)).compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

bool RowStream::next()
{
    if (!d->stmt)
        return NextRow(*d->query);
    const int rc = sqlite3_step(d->stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any code other than a row or the end throws, so a failure part-way is never taken for the
    // last row.
    fail(d->handle);
}

QVariant RowStream::value(int col) const
{
    if (!d->stmt)
        return d->query->value(col);
    // On the raw path the value is built from the stored kind. Text is decoded from its UTF-8
    // bytes.
    switch (kind(col)) {
    case Kind::Null: return QVariant();
    case Kind::Integer: return qlonglong(integer(col));
    case Kind::Real: return real(col);
    case Kind::Blob: return bytes(col).toByteArray();
    case Kind::Text: break;
    }
    return QString::fromUtf8(bytes(col));
}

RowStream::Kind RowStream::kind(int col) const
{
    // The Qt path infers the kind from the QVariant type; any other type, such as Bool or a date,
    // counts as Text.
    if (!d->stmt) {
        const QVariant v = d->query->value(col);
        if (v.isNull())
            return Kind::Null;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return Kind::Integer;
        case QMetaType::Double: return Kind::Real;
        case QMetaType::QByteArray: return Kind::Blob;
        default: return Kind::Text;
        }
    }
    switch (sqlite3_column_type(d->stmt, col)) {
    case SQLITE_NULL: return Kind::Null;
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Text;
    }
}

qint64 RowStream::integer(int col) const
{
    return d->stmt ? sqlite3_column_int64(d->stmt, col) : d->query->value(col).toLongLong();
}

double RowStream::real(int col) const { return d->stmt ? sqlite3_column_double(d->stmt, col) : d->query->value(col).toDouble(); }

QByteArrayView RowStream::bytes(int col) const
{
    if (!d->stmt)
        return {}; // Qt's values have no stable bytes to hand out; use value()
    // Non-blob cells are read as text. Asking for the length after sqlite3_column_text gives the
    // UTF-8 byte count. A NULL cell gives a null pointer and length 0, so an empty view.
    if (sqlite3_column_type(d->stmt, col) == SQLITE_BLOB)
        return QByteArrayView(static_cast<const char *>(sqlite3_column_blob(d->stmt, col)), sqlite3_column_bytes(d->stmt, col));
    const char *s = reinterpret_cast<const char *>(sqlite3_column_text(d->stmt, col));
    return QByteArrayView(s, sqlite3_column_bytes(d->stmt, col));
}

} // namespace qx
