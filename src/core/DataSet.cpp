/*
 * Keeps a query's rows in memory, read a page at a time through Reader on pooled reader
 * connections, with a view of source-row indexes that applies filters and sorting. Edits go
 * through a buffer for the current row, and each row records whether it is unchanged, modified or
 * inserted, while deleted rows wait in a separate list. A detail set follows its master's current
 * row, reads each parent's children once, and removes them with their parent in memory and, when
 * cascading, in the database. applyAll posts every set, writes masters before details inside one
 * transaction on the working connection, and checks each update or delete against the values as
 * read, so another operator's change goes to journal::refuse rather than being overwritten. The
 * transaction's end callbacks either take the written values in (acceptWritten) or put deletes
 * back as pending (forgetWritten). DataSetModel turns the set's signals into Qt model
 * notifications.
 */
#include "DataSet.h"
#include "Connection.h"
#include "Conflict.h"
#include "Error.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <limits>
#include <QScopeGuard>
#include <unordered_map>
#include <QPointer>

namespace qx {

namespace {

// Canonical spelling and type of every column the system knows, so rows
// read from PostgreSQL (which folds names to lower case) and SQLite (which
// stores dates as text) look the same.
struct FieldInfo {
    QString name;
    ColType type;
};

// Built once, on first use, from the working schema. It is keyed by lower-case name, the first
// table to define a name sets its spelling and type, and Auto columns are read as Int.
const QHash<QString, FieldInfo> &knownFields()
{
    static const QHash<QString, FieldInfo> map = [] {
        QHash<QString, FieldInfo> m;
        for (const TableDef &t : SchemaRegistry::working().tables())
            for (const ColumnDef &c : t.columns)
                if (!m.contains(c.name.toLower()))
                    m.insert(c.name.toLower(), {c.name, c.type == ColType::Auto ? ColType::Int : c.type});
        return m;
    }();
    return map;
}

// Gives a column type from the driver's value type, for columns the schema does not know. Any
// other type, strings included, counts as Text.
ColType typeFromMeta(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return ColType::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColType::Float;
    case QMetaType::Bool: return ColType::Bool;
    case QMetaType::QDate: return ColType::Date;
    case QMetaType::QDateTime: return ColType::DateTime;
    case QMetaType::QByteArray: return ColType::Blob;
    default: return ColType::Text;
    }
}

// '%' becomes ".*", '_' becomes '.', and every other character is escaped. The pattern is anchored
// and case-insensitive, so "a%" matches "ABC" but not "bA", and DotMatchesEverything lets '%' span
// line breaks.
QRegularExpression likeToRegex(const QString &pattern)
{
    QString re;
    for (QChar c : pattern) {
        if (c == QLatin1Char('%'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// Nulls sort first: null against 5 gives -1. Two strings use the collator. Other pairs use
// QVariant::compare, and pairs it cannot order, such as mixed types, are compared as text.
int compareValues(const QVariant &a, const QVariant &b, const QCollator &collator)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return collator.compare(a.toString(), b.toString());
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    return collator.compare(a.toString(), b.toString());
}

// Two nulls are equal whatever their types, and a null never equals a value. All other pairs use
// QVariant's equality.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Who-and-when stamps (修改人, 修改日期): every save rewrites them, so two
// saves differing there is no conflict.
bool isStamp(const QString &column)
{
    // Example: a column named "OrderUpDateDate" ends in one of these suffixes, case ignored, so it
    // is left out of conflict checks.
    return column.endsWith(QLatin1String("UpDateMen"), Qt::CaseInsensitive)
        || column.endsWith(QLatin1String("UpDateDate"), Qt::CaseInsensitive)
        || column.endsWith(QLatin1String("UpDate"), Qt::CaseInsensitive);
}

// Null-safe "still holds the value read" for a column and a bound value.
QString stillHolds(Backend b, const QString &column)
{
    // Both forms treat null as equal to null, so a column read as null still matches when it is
    // still null. A plain "= ?" would match nothing there.
    return column + (b == Backend::Postgres ? QStringLiteral(" is not distinct from ?") : QStringLiteral(" is ?"));
}

// The columns whose stored value is no longer the one read (by the data
// set's own reading, so a date kept in another spelling is no change);
// `gone` when the row is no longer there. Locks the row on PostgreSQL.
QStringList storedChanges(QSqlDatabase db, const QString &table, const QStringList &keys, const QVariantList &keyValues,
                          const QStringList &names, const std::vector<ColType> &types, const QVariantList &read, bool *gone)
{
    // A null key value becomes "is null" and is not bound, since "= null" matches no row. Only
    // non-null key values take a parameter, in key order.
    QStringList where;
    QVariantList params;
    for (int i = 0; i < keys.size(); ++i) {
        if (keyValues.value(i).isNull()) {
            where << keys.at(i) + QStringLiteral(" is null");
        } else {
            where << keys.at(i) + QStringLiteral(" = ?");
            params << keyValues.at(i);
        }
    }
    // With no columns to compare, the statement selects the constant 1 and only tests whether the
    // row exists.
    QString sql = QStringLiteral("select %1 from %2 where %3")
                      .arg(names.isEmpty() ? QStringLiteral("1") : names.join(QLatin1Char(',')), table, where.join(QStringLiteral(" and ")));
    // On PostgreSQL, "for update" holds the row lock until the surrounding transaction ends, so
    // nobody can change the row between this check and the write that follows.
    if (Db::backend(db) == Backend::Postgres)
        sql += QStringLiteral(" for update");
    QSqlQuery q = Query(sql, params, db);
    *gone = !NextRow(q);
    QStringList changed;
    if (*gone)
        return changed;
    // Each stored value is normalised by its column type first. A date SQLite keeps as text then
    // compares equal to the QDate that was read.
    for (int i = 0; i < names.size(); ++i)
        if (!sameValue(DataSet::normalise(types[static_cast<size_t>(i)], q.value(i)), read.value(i)))
            changed << names.at(i);
    return changed;
}

// How a refused row is named to the operator: its document number, else its key.
QString recordLabel(const QString &table, const QStringList &fields, const QVariantList &values, const QString &key)
{
    // Uses the first document-number column of the table that has a value. Failing that, it joins
    // the first non-blank field ending in Code and the first ending in Name, and failing both it
    // uses the key text.
    if (const TableDef *t = SchemaRegistry::working().table(table))
        for (const QString &d : t->docno)
            for (int i = 0; i < fields.size(); ++i)
                if (fields.at(i).compare(d, Qt::CaseInsensitive) == 0 && !values.value(i).toString().isEmpty())
                    return values.value(i).toString();
    // Else its code and name, as lists show them (a client: "C001 华星").
    QStringList shown;
    for (const QString &end : {QStringLiteral("Code"), QStringLiteral("Name")})
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).endsWith(end, Qt::CaseInsensitive) && !values.value(i).toString().trimmed().isEmpty()) {
                shown << values.value(i).toString().trimmed();
                break;
            }
    return shown.isEmpty() ? key : shown.join(QLatin1Char(' '));
}

// Shared by every data set. The first id handed out is 1, so 0 can mean "no row", as
// m_activeParent does.
std::atomic<quint64> g_rowIds{0};
quint64 nextRowId() { return ++g_rowIds; }

} // namespace

// A statement read in pages. Each page is a statement of its own on a
// reader connection taken from the pool for that statement only: between
// pages no transaction, cursor or connection is held, so a list left open
// never keeps the server from vacuuming or a restore from taking its locks,
// nor SQLite's log from being emptied. A page also asks for one row more
// than it hands out, to know whether more follow, and repeats the last row
// of the page before, to notice rows that moved meanwhile (another
// operator's insert or delete before it) and carry on after the row the
// list really ended with.
class DataSet::Reader {
public:
    // Trailing semicolons are stripped because paging appends limit and offset. The first page
    // asks for one row more than needed: with firstRows 512 it asks for 513, and fewer than 513
    // back means the statement is done.
    Reader(const QString &sql, const QVariantList &params, int firstRows = 0)
        : m_sql(sql.trimmed()), m_params(params)
    {
        while (m_sql.endsWith(QLatin1Char(';')))
            m_sql.chop(1);
        m_paged = firstRows > 0 && pageable(m_sql);
        if (m_paged) {
            m_want = firstRows;
            load(firstRows + 1, 0);
        } else {
            load(-1, 0); // read whole, the statement ended at once
        }
    }
    QSqlRecord record() const { return m_record; }
    // Rows the next page asks for; 0 reads all that remain.
    void want(int n) { m_want = std::max(0, n); }
    // When the page is used up and more remain, the next page is read. An empty new page ends the
    // rows.
    bool next()
    {
        if (m_pos >= m_page.size()) {
            if (m_done)
                return false;
            nextPage();
            if (m_pos >= m_page.size())
                return false;
        }
        ++m_pos;
        return true;
    }
    // m_pos was already advanced by next(), so the current row sits at m_pos - 1.
    QVariant value(int col) const { return m_page[m_pos - 1].value(col); }
    bool atEnd() const { return m_done && m_pos >= m_page.size(); }

private:
    // Only select and with statements are paged, and only when they do not already end in limit,
    // offset, fetch first or a row lock.
    static bool pageable(const QString &sql)
    {
        static const QRegularExpression head(QStringLiteral("^\\s*(select|with)\\b"), QRegularExpression::CaseInsensitiveOption);
        // A statement that already limits itself or locks rows is read whole.
        static const QRegularExpression tail(
            QStringLiteral("\\b(limit\\s+\\S+(\\s+offset\\s+\\S+)?|offset\\s+\\S+(\\s+rows?)?|for\\s+(update|share)[^)]*|fetch\\s+first[^)]*)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        return head.match(sql).hasMatch() && !tail.match(sql).hasMatch();
    }
    // Reads `limit` rows (-1: all) from `offset` into a list of rows.
    std::vector<QVariantList> read(qint64 limit, qint64 offset)
    {
        QSqlDatabase db = Db::acquireReader();
        const QString name = db.connectionName();
        auto release = qScopeGuard([&] {
            db = QSqlDatabase();
            Db::releaseReader(name);
        });
        const Backend b = Db::backend(db);
        QString sql = m_sql;
        QVariantList params = m_params;
        // SQLite needs a limit before an offset, so "limit -1" means no limit there. PostgreSQL
        // takes an offset alone.
        if (m_paged) {
            if (limit >= 0) {
                sql += QStringLiteral(" limit ? offset ?");
                params << limit << offset;
            } else if (b == Backend::Postgres) {
                sql += QStringLiteral(" offset ?");
                params << offset;
            } else {
                sql += QStringLiteral(" limit -1 offset ?");
                params << offset;
            }
        }
        // 刷新 after the server went away reopens the connection; one that
        // does not answer ends within the statement limit.
        if (!Transaction::isOpen(db))
            HealConnection(db);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bool ok;
        // With parameters, the statement is prepared, and each value is converted by
        // dialect::bindValue for this back end.
        if (params.isEmpty()) {
            ok = ExecLimited(q, db, sql);
        } else {
            ok = q.prepare(sql);
            for (const QVariant &v : std::as_const(params))
                q.addBindValue(dialect::bindValue(b, v));
            ok = ok && ExecLimited(q, db);
        }
        if (!ok)
            ThrowStatementError(q.lastError());
        // Columns are described from the first statement only, and later pages are taken to return
        // the same columns.
        if (m_record.isEmpty())
            m_record = q.record();
        const int cols = m_record.count();
        std::vector<QVariantList> rows;
        if (limit > 0)
            rows.reserve(static_cast<size_t>(std::min<qint64>(limit, 8192)));
        while (NextRow(q)) {
            QVariantList r;
            r.reserve(cols);
            for (int c = 0; c < cols; ++c)
                r << q.value(c);
            rows.push_back(std::move(r));
        }
        // Frees the result before the guard returns the connection to the pool.
        q.finish();
        return rows;
    }
    // Done when the whole statement was read or the page came back shorter than asked. m_fetched
    // counts rows from the start of the statement, and m_last keeps the final row for the next
    // overlap check.
    void load(qint64 limit, qint64 offset)
    {
        m_page = read(limit, offset);
        m_pos = 0;
        m_done = limit < 0 || static_cast<qint64>(m_page.size()) < limit;
        m_fetched = offset + static_cast<qint64>(m_page.size());
        if (!m_page.empty())
            m_last = m_page.back();
    }
    // Example with m_want 512 after a first page of 513 rows: the next read asks 514 rows from
    // offset 512. That is the repeated last row, 512 new rows and one more to tell whether further
    // rows follow.
    void nextPage()
    {
        // The last row handed out is asked for again ahead of the page.
        const qint64 limit = m_want > 0 ? m_want + 2 : -1;
        const qint64 from = m_fetched - 1;
        std::vector<QVariantList> page = read(limit, from);
        const bool done = limit < 0 || static_cast<qint64>(page.size()) < limit;
        // Rows are compared whole. When the first row matches the last one handed out, it is
        // skipped and the rest follow.
        if (!page.empty() && page.front() == m_last) {
            take(std::move(page), 1, from, done);
            return;
        }
        // Rows moved: look for the last row a little further back and on.
        const qint64 back = 64;
        // Rereads from up to 64 rows earlier, with the limit grown by the same distance so the end
        // is unchanged. From 512 that is offset 448 and limit 578, and the last row is looked for
        // whether it moved back or forward.
        const qint64 wideFrom = std::max<qint64>(0, from - back);
        const qint64 wideLimit = limit < 0 ? -1 : limit + (from - wideFrom);
        std::vector<QVariantList> wide = read(wideLimit, wideFrom);
        const bool wideDone = wideLimit < 0 || static_cast<qint64>(wide.size()) < wideLimit;
        for (size_t i = 0; i < wide.size(); ++i)
            if (wide[i] == m_last) {
                take(std::move(wide), i + 1, wideFrom, wideDone);
                return;
            }
        // The row itself is gone or changed: carry on from where it was.
        const size_t skip = page.empty() ? 0 : 1;
        take(std::move(page), skip, from, done);
    }
    // m_fetched advances by every row read, including the skipped ones, and m_last becomes the
    // final row read even when it is the skipped one.
    void take(std::vector<QVariantList> rows, size_t skip, qint64 from, bool done)
    {
        m_fetched = from + static_cast<qint64>(rows.size());
        if (!rows.empty())
            m_last = rows.back();
        m_page.clear();
        for (size_t i = skip; i < rows.size(); ++i)
            m_page.push_back(std::move(rows[i]));
        m_pos = 0;
        m_done = done;
    }
    QString m_sql;
    QVariantList m_params;
    QSqlRecord m_record;
    bool m_paged = false;
    bool m_done = false;
    std::vector<QVariantList> m_page;
    size_t m_pos = 0;
    qint64 m_fetched = 0; // rows of the statement read so far
    QVariantList m_last;  // the last of them
    // Changed by want() before each batch. want(0) makes the next page read all remaining rows.
    int m_want = 512;
};

DataSet::DataSet(QObject *parent) : QObject(parent) {}
DataSet::~DataSet() = default;

// Only stores the statement. It runs at the next open or refresh.
void DataSet::setQuery(const QString &sql, const QVariantList &params)
{
    m_sql = sql;
    m_params = params;
}

void DataSet::setParams(const QVariantList &params) { m_params = params; }

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_table = table;
    m_keys = keyFields;
}

// Converts a driver value to the column type's form, reading Auto as Int, so values from either
// back end compare and display alike.
QVariant DataSet::normalise(ColType type, const QVariant &v)
{
    return schema::toColumnValue(type == ColType::Auto ? ColType::Int : type, v);
}

// A detail set does not read on its own: it clears its partitions and follows its master. For a
// top-level set the Reader runs before any state changes, so a failing statement leaves the
// current rows in place.
void DataSet::open()
{
    if (m_sql.isEmpty())
        throw Error(QStringLiteral("数据集没有查询语句。"));
    if (m_master) {
        resetPartitions();
        followMaster();
        return;
    }
    auto reader = std::make_unique<Reader>(m_sql, m_params, m_batch);
    const QSqlRecord rec = reader->record();
    QStringList fields;
    std::vector<ColType> types;
    describe(rec, fields, types);
    // An edit that was not posted is discarded, not saved.
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    resetRows();
    m_fields = fields;
    m_types = std::move(types);
    m_reader = std::move(reader);
    readBatch(m_batch);
    rebuildView(false);
    m_current = m_view.empty() ? -1 : 0;
    setState(State::Browse);
    emit opened();
    emit currentChanged(m_current);
}

void DataSet::close()
{
    if (m_state == State::Inactive)
        return;
    m_current = -1;
    resetRows();
    m_fields.clear();
    m_types.clear();
    setState(State::Inactive);
    emit closed();
}

// The clearing sits between aboutToReset and rowsReset so an attached model resets around it.
// Pending deletes and any edit are dropped.
void DataSet::resetRows()
{
    emit aboutToReset();
    m_reader.reset();
    m_rows.clear();
    m_deleted.clear();
    m_view.clear();
    m_buffer.clear();
    m_editing.reset();
    emit rowsReset();
}

// Remembers the current row's key from its original values and reopens. It then finds that row
// again, possibly reading more pages, or keeps the old row number clamped: row 7 with 5 rows now
// left becomes row 4.
void DataSet::refresh()
{
    if (m_master) {
        resetPartitions();
        followMaster();
        return;
    }
    QVariantList key;
    const bool hadCurrent = m_current >= 0 && !m_table.isEmpty() && !keyFields().isEmpty();
    if (hadCurrent)
        key = keyOf(*m_rows[m_view[m_current]]);
    const int oldRow = m_current;
    open();
    if (hadCurrent) {
        QVariantMap values;
        const QStringList keys = keyFields();
        for (int i = 0; i < keys.size(); ++i)
            values.insert(keys.at(i), key.value(i));
        if (findRow(values) >= 0) {
            locate(values);
            return;
        }
    }
    if (oldRow >= 0 && rowCount() > 0)
        makeCurrent(std::min(oldRow, rowCount() - 1), true);
}

// Case-insensitive, and the first match wins.
int DataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ColType DataSet::fieldType(int col) const
{
    return col >= 0 && col < static_cast<int>(m_types.size()) ? m_types[col] : ColType::Text;
}

void DataSet::readBatch(int n)
{
    if (!m_reader)
        return;
    Reader &q = *m_reader;
    // INT_MAX makes the reader fetch all remaining rows in one statement rather than page by page.
    q.want(n == std::numeric_limits<int>::max() ? 0 : n);
    const int cols = fieldCount();
    const int firstView = rowCount();
    int read = 0;
    std::vector<RowPtr> fresh;
    // Memory reserved up front is capped at 4096 rows.
    fresh.reserve(static_cast<size_t>(std::min(n, 4096)));
    bool more = true;
    while (read < n) {
        if (!q.next()) {
            more = false;
            break;
        }
        auto r = std::make_shared<Row>();
        r->id = nextRowId();
        r->values.reserve(cols);
        for (int c = 0; c < cols; ++c)
            r->values << normalise(m_types[c], q.value(c));
        // original keeps the values as read, for change detection and for the checks made when
        // saving.
        r->original = r->values;
        fresh.push_back(std::move(r));
        ++read;
    }
    // The reader is dropped once no rows remain, which frees its page.
    if (!more || q.atEnd())
        m_reader.reset();
    if (fresh.empty())
        return;
    std::vector<int> added;
    for (RowPtr &r : fresh) {
        m_rows.push_back(std::move(r));
        // Only rows that pass the filter join the view. The model gets one insert notification for
        // the whole appended range.
        if (passes(static_cast<int>(m_rows.size()) - 1))
            added.push_back(static_cast<int>(m_rows.size()) - 1);
    }
    if (added.empty())
        return;
    const int last = firstView + static_cast<int>(added.size()) - 1;
    emit aboutToFetch(firstView, last);
    m_view.insert(m_view.end(), added.begin(), added.end());
    emit rowsFetched(firstView, last);
}

void DataSet::fetchMore() { readBatch(m_batch); }

void DataSet::fetchAll()
{
    // The rest in one statement, not page by page.
    while (m_reader)
        readBatch(std::numeric_limits<int>::max());
}

// A row must belong to the active parent (in a detail set), match the like filter on its field's
// text (an unknown field lets it pass), and satisfy the row predicate.
bool DataSet::passes(int sourceRow) const
{
    if (m_master && m_rows[sourceRow]->parent != m_activeParent)
        return false;
    if (!m_filterField.isEmpty()) {
        const int col = fieldIndex(m_filterField);
        if (col >= 0 && !m_filterRe.match(m_rows[sourceRow]->values.at(col).toString()).hasMatch())
            return false;
    }
    return !m_rowFilter || m_rowFilter(*this, sourceRow);
}

void DataSet::rebuildView(bool keepCurrent)
{
    // The current row is remembered by its Row object, not its index, and found again after the
    // view is rebuilt, falling back to the first row.
    RowPtr current = keepCurrent && m_current >= 0 ? m_rows[m_view[m_current]] : nullptr;
    emit aboutToReset();
    m_view.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (passes(static_cast<int>(i)))
            m_view.push_back(static_cast<int>(i));
    if (!m_sort.isEmpty()) {
        // Sorting is stable and uses a Chinese-locale collator in numeric mode, so "A2" comes
        // before "A10", and rows equal on every key keep their source order.
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setNumericMode(true);
        std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
            for (const SortKey &k : m_sort) {
                const int c = compareValues(m_rows[a]->values.value(k.col), m_rows[b]->values.value(k.col), collator);
                if (c != 0)
                    return k.ascending ? c < 0 : c > 0;
            }
            return false;
        });
    }
    emit rowsReset();
    if (keepCurrent) {
        int row = -1;
        if (current)
            for (size_t i = 0; i < m_view.size(); ++i)
                if (m_rows[m_view[i]] == current)
                    row = static_cast<int>(i);
        if (row < 0 && !m_view.empty())
            row = 0;
        m_current = row;
        emit currentChanged(m_current);
    }
}

QVariant DataSet::value(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= fieldCount())
        return {};
    const RowPtr &r = m_rows[m_view[row]];
    // The row being edited shows its buffer, so typed values appear before post.
    if (m_editing && r == m_editing)
        return m_buffer.value(col);
    return r->values.value(col);
}

QVariant DataSet::value(int row, const QString &field) const { return value(row, fieldIndex(field)); }

// Indexes the source rows, not the view, for row predicates that run while the view is being
// built.
QVariant DataSet::sourceValue(int sourceRow, int col) const
{
    if (sourceRow < 0 || sourceRow >= static_cast<int>(m_rows.size()))
        return {};
    return m_rows[sourceRow]->values.value(col);
}

DataSet::RowStatus DataSet::rowStatus(int row) const
{
    if (row < 0 || row >= rowCount())
        return RowStatus::Unchanged;
    return m_rows[m_view[row]]->status;
}

QVariant DataSet::originalValue(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= fieldCount())
        return {};
    return m_rows[m_view[row]]->original.value(col);
}

quint64 DataSet::rowId(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return m_rows[m_view[row]]->id;
}

void DataSet::makeCurrent(int row, bool force)
{
    if (row == m_current && !force)
        return;
    m_current = row;
    emit currentChanged(m_current);
}

void DataSet::setCurrentRow(int row)
{
    if (m_state == State::Inactive)
        return;
    // Reads more pages until the row exists or none remain, then clamps the row into range.
    while (row >= rowCount() && canFetchMore())
        fetchMore();
    if (row >= rowCount())
        row = rowCount() - 1;
    if (row < 0 && rowCount() > 0)
        row = 0;
    if (row == m_current)
        return;
    // An edit in progress is posted before moving. If the post check throws, the current row does
    // not change.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    makeCurrent(row);
}

void DataSet::first() { setCurrentRow(0); }
// prior stops at the first row. next past the end is clamped to the last row by setCurrentRow.
void DataSet::prior() { setCurrentRow(std::max(0, m_current - 1)); }
void DataSet::next() { setCurrentRow(m_current + 1); }
void DataSet::last()
{
    // Reads every row first, so "last" is the statement's last row rather than the last loaded
    // one.
    fetchAll();
    setCurrentRow(rowCount() - 1);
}

QVariant DataSet::field(int col) const
{
    if (m_current < 0)
        return {};
    return value(m_current, col);
}

QVariant DataSet::field(const QString &name) const { return field(fieldIndex(name)); }

void DataSet::setField(int col, const QVariant &v)
{
    if (col < 0 || col >= fieldCount())
        throw Error(QStringLiteral("数据集中没有该字段。"));
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("当前记录不在编辑状态。"));
    // An empty string for a column that is not Text or Memo is stored as null: "" into a Float
    // column becomes null, not 0.
    const QVariant value = normalise(m_types[col], v.typeId() == QMetaType::QString && v.toString().isEmpty() && m_types[col] != ColType::Text && m_types[col] != ColType::Memo ? QVariant() : v);
    // The type is compared too, so a value whose type changed still counts as a change even when
    // QVariant's equality says the values are equal.
    if (sameValue(m_buffer.value(col), value) && m_buffer.value(col).typeId() == value.typeId())
        return;
    m_buffer[col] = value;
    emit valueChanged(m_current, col);
    // The flag stops fields set from inside the hook from running the hook again. It is cleared on
    // the error path as well.
    if (m_fieldHook && !m_inFieldHook) {
        m_inFieldHook = true;
        try {
            m_fieldHook(*this, m_fields.at(col));
        } catch (...) {
            m_inFieldHook = false;
            throw;
        }
        m_inFieldHook = false;
    }
}

void DataSet::setField(const QString &name, const QVariant &v)
{
    const int col = fieldIndex(name);
    if (col < 0)
        throw Error(QStringLiteral("数据集中没有字段“%1”。").arg(name));
    setField(col, v);
}

void DataSet::setValue(int row, int col, const QVariant &v)
{
    // Moving to another row may post the previous edit first.
    if (row != m_current)
        setCurrentRow(row);
    if (m_state == State::Browse)
        edit();
    setField(col, v);
}

void DataSet::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged(s);
}

// New rows start all-null and Inserted with a fresh id. In a detail set they take the master's
// current link values, normalised to this set's column types.
DataSet::RowPtr DataSet::newRow() const
{
    auto r = std::make_shared<Row>();
    for (int c = 0; c < fieldCount(); ++c)
        r->values << QVariant();
    r->status = RowStatus::Inserted;
    r->id = nextRowId();
    if (m_master) {
        // A child of the master's current row, carrying its link values.
        r->parent = m_activeParent;
        const int mrow = m_master->currentRow();
        for (const Link &l : m_links) {
            const int c = fieldIndex(l.field);
            if (c >= 0 && mrow >= 0)
                r->values[c] = normalise(m_types[c], m_master->field(l.masterField));
        }
    }
    return r;
}

void DataSet::append()
{
    if (m_state == State::Inactive)
        throw Error(QStringLiteral("数据集尚未打开。"));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // A detail set needs an active parent row before it can add rows.
    if (m_master && m_activeParent == 0)
        throw Error(QStringLiteral("请先选择或新建上级记录。"));
    RowPtr r = newRow();
    m_rows.push_back(r);
    const int row = rowCount();
    emit aboutToInsertRow(row);
    m_view.push_back(static_cast<int>(m_rows.size()) - 1);
    emit rowInserted(row);
    m_editing = r;
    m_buffer = r->values;
    makeCurrent(row);
    setState(State::Insert);
}

// Example: with view [0,2,5] and current row 1 (source 2), the new row takes source 2 and the view
// becomes [0,3,6] and then [0,2,3,6].
void DataSet::insert()
{
    if (m_current < 0 || m_current >= rowCount()) {
        append();
        return;
    }
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    RowPtr r = newRow();
    const int row = m_current;
    const int source = m_view[row];
    m_rows.insert(m_rows.begin() + source, r);
    for (int &v : m_view)
        if (v >= source)
            ++v;
    emit aboutToInsertRow(row);
    m_view.insert(m_view.begin() + row, source);
    emit rowInserted(row);
    m_editing = r;
    m_buffer = r->values;
    makeCurrent(row, true);
    setState(State::Insert);
}

void DataSet::edit()
{
    // Calling it while already editing or inserting changes nothing.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw Error(QStringLiteral("没有可以编辑的记录。"));
    m_editing = m_rows[m_view[m_current]];
    m_buffer = m_editing->values;
    setState(State::Edit);
}

void DataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (!m_editing) {
        setState(State::Browse);
        return;
    }
    if (m_postCheck) {
        // The row stays in edit when the check refuses it.
        const QString refusal = m_postCheck(*this);
        if (!refusal.isEmpty())
            throw Error(refusal);
    }
    Row &r = *m_editing;
    bool changed = false;
    for (int c = 0; c < m_buffer.size(); ++c)
        if (!sameValue(r.values.value(c), m_buffer.at(c)) || r.values.value(c).typeId() != m_buffer.at(c).typeId())
            changed = true;
    r.values = m_buffer;
    // A new row stays Inserted. Only an unchanged row becomes Modified.
    if (changed && r.status == RowStatus::Unchanged)
        r.status = RowStatus::Modified;
    m_editing.reset();
    m_buffer.clear();
    setState(State::Browse);
}

void DataSet::cancel()
{
    // The cancelled new row is removed from the rows and the view, and its children are dropped
    // from every detail set.
    if (m_state == State::Insert && m_editing) {
        RowPtr r = m_editing;
        m_editing.reset();
        m_buffer.clear();
        for (DataSet *d : std::as_const(m_details))
            d->dropParent(r->id);
        // Browse before the row goes: views react to the removal by moving
        // the current row, which must not try to post this one.
        setState(State::Browse);
        const int source = sourceIndexOf(r);
        const auto vit = std::find(m_view.begin(), m_view.end(), source);
        const int row = static_cast<int>(vit - m_view.begin());
        if (vit != m_view.end()) {
            emit aboutToRemoveRow(row);
            m_view.erase(vit);
            for (int &v : m_view)
                if (v > source)
                    --v;
            m_rows.erase(m_rows.begin() + source);
            emit rowRemoved(row);
        }
        // The current row then clamps: removing the last row selects the one before it, and an
        // empty view gives -1.
        makeCurrent(std::min(row, rowCount() - 1), true);
        return;
    }
    if (m_state == State::Edit) {
        const int row = m_current;
        m_editing.reset();
        m_buffer.clear();
        setState(State::Browse);
        // Every cell of the row is signalled so views redraw the stored values in place of the
        // discarded buffer.
        for (int c = 0; c < fieldCount(); ++c)
            emit valueChanged(row, c);
    }
}

int DataSet::sourceIndexOf(const RowPtr &r) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == r)
            return static_cast<int>(i);
    return -1;
}

// Works in memory only. A new row vanishes entirely, while a stored row waits in m_deleted for
// writePending.
void DataSet::deleteRow()
{
    if (m_current < 0)
        return;
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) {
        m_editing.reset();
        m_buffer.clear();
        setState(State::Browse);
    }
    const int row = m_current;
    const int source = m_view[row];
    RowPtr r = m_rows[source];
    emit aboutToRemoveRow(row);
    m_view.erase(m_view.begin() + row);
    for (int &v : m_view)
        if (v > source)
            --v;
    m_rows.erase(m_rows.begin() + source);
    // The row and all its children in detail sets leave the view now. The database rows go only
    // when the changes are saved.
    if (r->status != RowStatus::Inserted)
        m_deleted.push_back(r);
    // The children go with it: in the database by the cascade when saved.
    for (DataSet *d : std::as_const(m_details))
        d->dropParent(r->id);
    emit rowRemoved(row);
    makeCurrent(std::min(row, rowCount() - 1), true);
}

// Swaps the Row objects at their source positions, with status and values unchanged. The new order
// is stored only when numberRows writes it.
void DataSet::swapRows(int a, int b)
{
    if (a < 0 || a >= rowCount() || b < 0 || b >= rowCount() || a == b)
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    std::swap(m_rows[m_view[a]], m_rows[m_view[b]]);
    for (int c = 0; c < fieldCount(); ++c) {
        emit valueChanged(a, c);
        emit valueChanged(b, c);
    }
    if (m_current == a)
        makeCurrent(b);
    else if (m_current == b)
        makeCurrent(a);
}

// Writes 1..n in view order into orderField. Rows holding 1,3,2 get rows 2 and 3 rewritten and
// marked Modified, and the result tells whether any row changed.
bool DataSet::numberRows(const QString &orderField)
{
    const int col = fieldIndex(orderField);
    if (col < 0)
        throw Error(QStringLiteral("数据集中没有字段“%1”。").arg(orderField));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    bool changed = false;
    for (int r = 0; r < rowCount(); ++r) {
        Row &row = *m_rows[m_view[r]];
        const QVariant pos = normalise(m_types[col], r + 1);
        if (sameValue(row.values.value(col), pos))
            continue;
        row.values[col] = pos;
        if (row.status == RowStatus::Unchanged)
            row.status = RowStatus::Modified;
        changed = true;
        emit valueChanged(r, col);
    }
    return changed;
}

// Only new or modified rows are touched, and their null Float columns become 0.0.
void DataSet::zeroEmptyNumbers(bool currentOnly)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const int first = currentOnly ? m_current : 0;
    const int last = currentOnly ? m_current : rowCount() - 1;
    if (first < 0)
        return;
    for (int r = first; r <= last; ++r) {
        Row &row = *m_rows[m_view[r]];
        if (row.status == RowStatus::Unchanged)
            continue;
        for (int c = 0; c < fieldCount(); ++c) {
            if (m_types[c] != ColType::Float || !row.values.value(c).isNull())
                continue;
            row.values[c] = 0.0;
            emit valueChanged(r, c);
        }
    }
}

bool DataSet::hasPendingChanges() const
{
    if (!m_deleted.empty() || m_state == State::Edit || m_state == State::Insert)
        return true;
    for (const RowPtr &r : m_rows)
        if (r->status != RowStatus::Unchanged)
            return true;
    return false;
}

// Uses explicit keys, else the table's Auto column from the schema, else none.
QStringList DataSet::keyFields() const
{
    if (!m_keys.isEmpty())
        return m_keys;
    if (const TableDef *t = SchemaRegistry::working().table(m_table))
        if (!t->autoColumn().isEmpty())
            return {t->autoColumn()};
    return {};
}

// Read from the original values, so a key edited but not saved still finds the stored row.
QVariantList DataSet::keyOf(const Row &r) const
{
    QVariantList out;
    for (const QString &k : keyFields())
        out << r.original.value(fieldIndex(k));
    return out;
}

// ---------------------------------------------------------------- master and detail

void DataSet::setMaster(DataSet *master, const QList<Link> &links, bool cascade)
{
    // A set takes one master only. It follows that master's current row, resets when the master
    // opens or closes, and forgets the master when it is destroyed.
    if (m_master)
        throw Error(QStringLiteral("数据集已经有上级数据集。"));
    m_master = master;
    m_links = links;
    m_cascade = cascade;
    master->m_details << this;
    connect(master, &DataSet::currentChanged, this, [this] { followMaster(); });
    connect(master, &DataSet::opened, this, [this] {
        resetPartitions();
        followMaster();
    });
    connect(master, &DataSet::closed, this, [this] {
        resetPartitions();
        emit currentChanged(m_current);
    });
    connect(master, &QObject::destroyed, this, [this] { m_master = nullptr; });
}

// Names and types come from the update table's schema first, then from any known column, else from
// the driver's name and value type. A lower-case name returned by PostgreSQL thus gets the
// schema's spelling.
void DataSet::describe(const QSqlRecord &rec, QStringList &fields, std::vector<ColType> &types) const
{
    const TableDef *table = m_table.isEmpty() ? nullptr : SchemaRegistry::working().table(m_table);
    for (int i = 0; i < rec.count(); ++i) {
        QString name = rec.fieldName(i);
        ColType type = typeFromMeta(rec.field(i).metaType().id());
        if (const ColumnDef *c = table ? table->column(name) : nullptr) {
            name = c->name;
            type = c->type == ColType::Auto ? ColType::Int : c->type;
        } else {
            auto it = knownFields().constFind(name.toLower());
            if (it != knownFields().constEnd()) {
                name = it->name;
                type = it->type;
            }
        }
        fields << name;
        types.push_back(type);
    }
}

bool DataSet::masterHasRow(quint64 id) const
{
    if (!m_master)
        return false;
    for (const RowPtr &r : m_master->m_rows)
        if (r->id == id)
            return true;
    return false;
}

void DataSet::followMaster()
{
    if (!m_master || m_sql.isEmpty())
        return;
    // With the master closed or without a current row, the parent id is 0 and no child rows pass
    // the filter.
    const int mrow = m_master->isOpen() ? m_master->currentRow() : -1;
    const quint64 pid = mrow >= 0 ? m_master->rowId(mrow) : 0;
    if (m_state != State::Inactive && pid == m_activeParent)
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // Each parent's children are read once and kept, so going back to a parent shows its unsaved
    // edits rather than rereading them.
    const bool needRows = pid != 0 && !m_loadedParents.contains(pid);
    const bool needFields = m_fields.isEmpty();
    if (needRows || needFields) {
        QVariantList params;
        // Link values are bound first, in link order, followed by the set's own parameters.
        for (const Link &l : std::as_const(m_links))
            params << (mrow >= 0 ? m_master->field(l.masterField) : QVariant());
        params << m_params;
        // A parent not saved yet has no rows to read; the statement still
        // tells the fields.
        const bool saved = mrow >= 0 && m_master->rowStatus(mrow) != RowStatus::Inserted;
        // Built without a page size, so the children are read in one statement.
        Reader q(m_sql, params);
        if (needFields) {
            QStringList fields;
            std::vector<ColType> types;
            describe(q.record(), fields, types);
            m_fields = fields;
            m_types = std::move(types);
        }
        std::vector<RowPtr> fresh;
        // The statement also runs for an unsaved parent, but only to learn the fields. Its rows
        // are not kept.
        if (needRows && saved) {
            const int cols = fieldCount();
            while (q.next()) {
                auto r = std::make_shared<Row>();
                r->id = nextRowId();
                r->parent = pid;
                r->values.reserve(cols);
                for (int c = 0; c < cols; ++c)
                    r->values << normalise(m_types[c], q.value(c));
                r->original = r->values;
                fresh.push_back(std::move(r));
            }
        }
        for (RowPtr &r : fresh)
            m_rows.push_back(std::move(r));
        if (pid != 0)
            m_loadedParents.insert(pid);
    }
    // opened is emitted on the first load, so grids build their columns then.
    const bool opening = m_state == State::Inactive || needFields;
    m_activeParent = pid;
    rebuildView(false);
    m_current = m_view.empty() ? -1 : 0;
    setState(State::Browse);
    if (opening)
        emit opened(); // grids take their columns from here
    emit currentChanged(m_current);
}

// Clears rows, pending and in-flight deletes and the loaded-parent record, and does the same in
// every detail set below.
void DataSet::resetPartitions()
{
    m_editing.reset();
    m_buffer.clear();
    emit aboutToReset();
    m_reader.reset();
    m_rows.clear();
    m_deleted.clear();
    m_deletedInFlight.clear();
    m_view.clear();
    m_loadedParents.clear();
    m_activeParent = 0;
    m_current = -1;
    emit rowsReset();
    if (m_state == State::Edit || m_state == State::Insert)
        setState(State::Browse);
    for (DataSet *d : std::as_const(m_details))
        d->resetPartitions();
}

// Removes every row of that parent, loaded or new, and forgets that it was loaded, so choosing the
// parent again rereads it.
void DataSet::dropParent(quint64 parentId)
{
    if (m_editing && m_editing->parent == parentId) {
        m_editing.reset();
        m_buffer.clear();
        setState(State::Browse);
    }
    std::vector<RowPtr> kept;
    std::vector<quint64> gone;
    kept.reserve(m_rows.size());
    for (const RowPtr &r : m_rows) {
        if (r->parent == parentId)
            gone.push_back(r->id);
        else
            kept.push_back(r);
    }
    const bool wasLoaded = m_loadedParents.remove(parentId);
    if (gone.empty() && !wasLoaded)
        return;
    // With cascade on, the pending deletes of that parent's rows are dropped, since the database
    // cascade removes those rows with the parent.
    if (m_cascade)
        std::erase_if(m_deleted, [&](const RowPtr &r) { return r->parent == parentId; });
    // The view indexes the old rows: find the current row again by itself.
    const RowPtr current = m_current >= 0 && m_current < rowCount() ? m_rows[m_view[m_current]] : nullptr;
    m_rows = std::move(kept);
    m_current = -1;
    rebuildView(false);
    // The current row is kept only when a parent other than the active one was dropped. Dropping
    // the active parent empties the view and leaves -1.
    if (parentId != m_activeParent && current) {
        for (size_t i = 0; i < m_view.size(); ++i)
            if (m_rows[m_view[i]] == current)
                m_current = static_cast<int>(i);
        if (m_current < 0 && !m_view.empty())
            m_current = 0;
    }
    emit currentChanged(m_current);
    // Rows removed here are parents in turn, so the detail sets below drop their children too.
    for (DataSet *d : std::as_const(m_details))
        for (quint64 id : gone)
            d->dropParent(id);
}

DataSet::RowPtr DataSet::rowById(quint64 id) const
{
    for (const RowPtr &r : m_rows)
        if (r->id == id)
            return r;
    return nullptr;
}

// ---------------------------------------------------------------- writing

QStringList DataSet::keyFieldsChecked() const
{
    // Throws when a key field is missing from the selected columns. Without that check, the writes
    // would take null key values from a missing field.
    const QStringList keys = keyFields();
    for (const QString &k : keys)
        if (fieldIndex(k) < 0)
            throw Error(QStringLiteral("数据集中没有主键字段“%1”。").arg(k));
    return keys;
}

// Deletes this table's rows matching the condition after deleting their own children. The children
// are found through nested subselects on rows that still exist at that point.
void DataSet::cascadeDelete(QSqlDatabase db, const QString &condition, const QVariantList &params)
{
    if (m_table.isEmpty())
        return;
    const QString table = Db::checkedTable(m_table, db);
    // Grandchildren first: they are found through the rows about to go.
    for (DataSet *g : std::as_const(m_details)) {
        if (!g->m_cascade || g->m_table.isEmpty() || g->m_links.isEmpty())
            continue;
        const QString gt = Db::checkedTable(g->m_table, db);
        QStringList parts;
        QVariantList gp;
        for (const Link &l : std::as_const(g->m_links)) {
            // Each link adds "field in (select masterField from table where condition)". Every
            // subselect repeats the condition, so its parameters are appended once per link.
            parts << QStringLiteral("%1 in (select %2 from %3 where %4)")
                         .arg(Db::checkedColumn(gt, l.field, db), Db::checkedColumn(table, l.masterField, db), table, condition);
            gp << params;
        }
        g->cascadeDelete(db, parts.join(QStringLiteral(" and ")), gp);
    }
    Query(QStringLiteral("delete from %1 where %2").arg(table, condition), params, db);
}

void DataSet::cascadeFrom(QSqlDatabase db, const Row &r)
{
    for (DataSet *d : std::as_const(m_details)) {
        if (!d->m_cascade || d->m_links.isEmpty() || d->m_table.isEmpty())
            continue;
        QStringList parts;
        QVariantList params;
        const QString dt = Db::checkedTable(d->m_table, db);
        for (const Link &l : std::as_const(d->m_links)) {
            parts << Db::checkedColumn(dt, l.field, db) + QStringLiteral(" = ?");
            // The condition uses the master's original link values, the ones stored in the
            // database.
            params << r.original.value(fieldIndex(l.masterField));
        }
        d->cascadeDelete(db, parts.join(QStringLiteral(" and ")), params);
    }
}

DataSet *DataSet::root()
{
    DataSet *d = this;
    while (d->m_master)
        d = d->m_master;
    return d;
}

// Checks that the current stored row still holds the read values in the given fields, or in all of
// them. On PostgreSQL the row stays locked until the transaction ends. New rows, blob columns and
// columns the table lacks are skipped.
void DataSet::lockCurrent(const QStringList &fields, bool everyField)
{
    if (m_current < 0 || m_table.isEmpty())
        return;
    const Row &r = *m_rows[m_view[m_current]];
    if (r.status == RowStatus::Inserted)
        return;
    QSqlDatabase db = Db::working();
    const QString table = Db::checkedTable(m_table, db);
    const QStringList keys = keyFieldsChecked();
    if (keys.isEmpty())
        return;
    QVariantList key;
    for (const QString &k : keys)
        key << r.original.value(fieldIndex(k));
    QStringList names;
    std::vector<ColType> types;
    QVariantList read;
    for (int c = 0; c < fieldCount(); ++c) {
        if (m_types[c] == ColType::Blob || !Db::hasColumn(table, m_fields.at(c), db))
            continue;
        if (!everyField && !fields.contains(m_fields.at(c), Qt::CaseInsensitive))
            continue;
        names << Db::checkedColumn(table, m_fields.at(c), db);
        types.push_back(m_types[c]);
        read << r.original.at(c);
    }
    bool gone = false;
    const QStringList changed = storedChanges(db, table, keys, key, names, types, read, &gone);
    // A row that is gone or changed goes to journal::refuse with its label and the changed column
    // names.
    if (gone || !changed.isEmpty()) {
        const QString k = journal::keyText(key);
        journal::refuse(db, m_table, recordLabel(m_table, m_fields, r.original, k), k, changed, gone);
    }
}

void DataSet::deleteNow()
{
    if (m_current < 0)
        return;
    // A row never saved is only removed in memory.
    if (m_state == State::Insert || m_rows[m_view[m_current]]->status == RowStatus::Inserted) {
        deleteRow();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    const RowPtr r = m_rows[m_view[m_current]];
    const QStringList keys = keyFieldsChecked();
    if (keys.isEmpty())
        throw Error(QStringLiteral("表“%1”没有主键，无法删除记录。").arg(m_table));
    QSqlDatabase db = Db::working();
    {
        Transaction tx(db);
        // A line goes only from a document still there and not audited meanwhile.
        if (DataSet *top = root(); top != this)
            top->lockCurrent(top->guardFields());
        const QString table = Db::checkedTable(m_table, db);
        QStringList where;
        QVariantList params;
        for (const QString &k : keys) {
            where << Db::checkedColumn(m_table, k, db) + QStringLiteral(" = ?");
            params << r->original.value(fieldIndex(k));
        }
        // Refused when another operator changed the row since it was read;
        // one already deleted is simply gone.
        QStringList names;
        std::vector<ColType> types;
        QVariantList read;
        for (int c = 0; c < fieldCount(); ++c)
            if (m_types[c] != ColType::Blob && Db::hasColumn(table, m_fields.at(c), db)) {
                names << Db::checkedColumn(table, m_fields.at(c), db);
                types.push_back(m_types[c]);
                read << r->original.at(c);
            }
        bool gone = false;
        const QStringList changed = storedChanges(db, table, keys, params, names, types, read, &gone);
        const QString k = journal::keyText(params);
        // A row already gone counts as deleted. A row changed meanwhile is refused.
        if (!gone && !changed.isEmpty())
            journal::refuse(db, m_table, recordLabel(m_table, m_fields, r->original, k), k, changed, false);
        // Child rows are deleted before the row itself.
        cascadeFrom(db, *r);
        Query(QStringLiteral("delete from %1 where %2").arg(table, where.join(QStringLiteral(" and "))), params, db);
        journal::record(db, m_table, QStringLiteral("删除"), {k});
        tx.commit();
    }
    // After commit the row goes from memory too. deleteRow queued it in m_deleted, so it is taken
    // out of there again.
    deleteRow();
    std::erase(m_deleted, r);
}

// Expects an open transaction on db, as applyAll provides. Nothing in memory changes until
// acceptWritten or forgetWritten runs at the end of that transaction.
void DataSet::writePending(QSqlDatabase db)
{
    if (m_table.isEmpty())
        throw Error(QStringLiteral("数据集没有指定保存的表。"));
    const QString table = Db::checkedTable(m_table, db);
    const QStringList keys = keyFieldsChecked();
    const TableDef *def = SchemaRegistry::working().table(m_table);
    const QString autoCol = def ? def->autoColumn() : QString();
    const int autoIdx = autoCol.isEmpty() ? -1 : fieldIndex(autoCol);
    const Backend backend = Db::backend(db);
    std::vector<int> keyIdx;
    for (const QString &k : keys)
        keyIdx.push_back(fieldIndex(k));

    // Columns of the data set that the table really has.
    std::vector<int> writable;
    for (int c = 0; c < fieldCount(); ++c)
        if (Db::hasColumn(table, m_fields.at(c), db))
            writable.push_back(c);

    // Statements are prepared once per shape and reused for every row. They
    // are let go when the transaction ends: a PostgreSQL statement cannot be
    // freed inside a transaction that failed.
    auto keep = std::make_shared<QHash<QString, QSqlQuery>>();
    // Both end callbacks capture the cache, so the prepared statements live until the transaction
    // ends.
    Transaction::onEnd(db, [keep] {}, [keep] {});
    QHash<QString, QSqlQuery> &prepared = *keep;
    // Prepares each SQL text once and rebinds its parameters by position on every call.
    auto run = [&](const QString &sql, const QVariantList &params) -> QSqlQuery & {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            QSqlQuery q(db);
            if (!q.prepare(sql))
                ThrowStatementError(q.lastError());
            it = prepared.insert(sql, q);
        }
        QSqlQuery &q = it.value();
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, dialect::bindValue(backend, params.at(i)));
        if (!ExecLimited(q, db))
            ThrowStatementError(q.lastError());
        return q;
    };
    // Built from the original key values. A null key becomes "is null" and is not bound.
    auto whereKey = [&](const Row &r, QVariantList &params) {
        QStringList parts;
        for (int i = 0; i < keys.size(); ++i) {
            const QVariant v = r.original.value(keyIdx[static_cast<size_t>(i)]);
            if (v.isNull()) {
                parts << keys.at(i) + QStringLiteral(" is null");
            } else {
                parts << keys.at(i) + QStringLiteral(" = ?");
                params << v;
            }
        }
        return parts.join(QStringLiteral(" and "));
    };

    // Link values come from the parent as it is being written (a new
    // parent's key, a renumbered header).
    std::unordered_map<quint64, const Row *> parents;
    // Pairs of link columns (this set's column, the master's column) used to carry the parent's
    // values into its children.
    std::vector<std::pair<int, int>> linkCols;
    if (m_master) {
        for (const RowPtr &r : m_master->m_rows)
            parents.emplace(r->id, r.get());
        for (const Link &l : std::as_const(m_links)) {
            const int mine = fieldIndex(l.field), theirs = m_master->fieldIndex(l.masterField);
            if (mine >= 0 && theirs >= 0)
                linkCols.emplace_back(mine, theirs);
        }
    }

    if (!m_deleted.empty() && keys.isEmpty())
        throw Error(QStringLiteral("表“%1”没有主键，无法删除记录。").arg(table));
    // What each row is checked against when it is written: the columns as
    // read, so another operator's change in between is refused, not lost.
    std::vector<int> comparable;
    // Stamp columns are rewritten by every save and blobs are not compared, so neither is checked
    // for conflicts.
    for (int c : writable)
        if (m_types[c] != ColType::Blob && !isStamp(m_fields.at(c)))
            comparable.push_back(c);
    auto keyValues = [&](const Row &r) {
        QVariantList k;
        for (int i : keyIdx)
            k << r.original.value(i);
        return k;
    };
    // A write that matched no row: refused when the row is gone (a delete
    // takes that as done) or holds something else in `cols` now; otherwise
    // written by its key alone.
    auto settle = [&](const Row &r, const std::vector<int> &cols, const QString &byKeySql, const QVariantList &byKeyParams,
                      bool goneIsDone = false) {
        // Called when a write matched no row. Example: an update whose check on a price column
        // fails because another operator changed the price is refused, while one that failed only
        // on a stamp is written by key.
        QStringList names;
        std::vector<ColType> types;
        QVariantList read;
        for (int c : cols) {
            names << m_fields.at(c);
            types.push_back(m_types[c]);
            read << r.original.at(c);
        }
        bool gone = false;
        const QVariantList key = keyValues(r);
        const QStringList changed = storedChanges(db, table, keys, key, names, types, read, &gone);
        if (gone && goneIsDone)
            return;
        if (gone || !changed.isEmpty()) {
            const QString k = journal::keyText(key);
            journal::refuse(db, m_table, recordLabel(m_table, m_fields, r.original, k), k, changed, gone);
        }
        run(byKeySql, byKeyParams);
    };
    QStringList changedKeys, deletedKeys;
    bool added = false;

    // Each delete first cascades to its children. It then removes the row only if every comparable
    // column still holds the value read.
    for (const RowPtr &r : m_deleted) {
        cascadeFrom(db, *r);
        QVariantList params;
        const QString where = whereKey(*r, params);
        QStringList checks;
        QVariantList checked = params;
        for (int c : comparable) {
            checks << stillHolds(backend, m_fields.at(c));
            checked << r->original.at(c);
        }
        const QString byKey = QStringLiteral("delete from %1 where %2").arg(table, where);
        QSqlQuery &q = run(checks.isEmpty() ? byKey : byKey + QStringLiteral(" and ") + checks.join(QStringLiteral(" and ")), checked);
        // Already gone (another operator's delete, or a cascade of this
        // save) is what was asked for; changed meanwhile is refused.
        if (q.numRowsAffected() == 0)
            settle(*r, comparable, byKey, params, true);
        deletedKeys << journal::keyText(keyValues(*r));
    }

    // Insert statements are cached by shape, one byte per writable column, so rows with values in
    // the same columns share one prepared statement.
    QHash<QByteArray, QString> insertSql;
    for (const RowPtr &r : m_rows) {
        if (r->written)
            continue; // written already in this transaction
        // What the write changes is kept beside the row, not in a copy of it.
        std::vector<std::pair<int, QVariant>> sets;
        auto valueAt = [&](int c) -> const QVariant & {
            for (const auto &s : sets)
                if (s.first == c)
                    return s.second;
            return r->values.at(c);
        };
        bool linkChanged = false;
        if (!linkCols.empty()) {
            auto p = parents.find(r->parent);
            if (p != parents.end()) {
                const Row &parent = *p->second;
                for (const auto &[mine, theirs] : linkCols) {
                    if (theirs >= parent.values.size())
                        continue;
                    // Takes the parent's value as written in this transaction, including a key the
                    // database just assigned. A null parent value is not carried over.
                    const QVariant v = normalise(m_types[mine], parent.written ? parent.writtenValue(theirs) : parent.values.at(theirs));
                    if (!v.isNull() && !sameValue(valueAt(mine), v)) {
                        sets.emplace_back(mine, v);
                        linkChanged = true;
                    }
                }
            }
        }
        if (r->status == RowStatus::Inserted) {
            // Only the columns that hold a value are named (the schema gives
            // no column a default, so the others are null either way); rows
            // of one shape share one statement.
            QByteArray shape(static_cast<qsizetype>(writable.size()), '\0');
            QVariantList params;
            for (size_t i = 0; i < writable.size(); ++i) {
                const QVariant &v = valueAt(writable[i]);
                if (v.isNull())
                    continue;
                shape[static_cast<qsizetype>(i)] = 1;
                params << v;
            }
            // A null Auto column asks the database for the key: PostgreSQL through "returning",
            // SQLite through lastInsertId.
            const bool wantKey = autoIdx >= 0 && valueAt(autoIdx).isNull();
            auto known = insertSql.constFind(shape);
            if (known == insertSql.constEnd()) {
                QStringList cols, marks;
                for (size_t i = 0; i < writable.size(); ++i) {
                    if (!shape[static_cast<qsizetype>(i)])
                        continue;
                    cols << m_fields.at(writable[i]);
                    marks << QStringLiteral("?");
                }
                QString sql = cols.isEmpty() ? QStringLiteral("insert into %1 default values").arg(table)
                                             : QStringLiteral("insert into %1 (%2) values (%3)")
                                                   .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
                if (wantKey && backend == Backend::Postgres)
                    sql += QStringLiteral(" returning ") + autoCol;
                known = insertSql.insert(shape, sql);
            }
            QSqlQuery &q = run(known.value(), params);
            if (wantKey) {
                const QVariant id = backend == Backend::Postgres ? (q.next() ? q.value(0) : QVariant()) : q.lastInsertId();
                sets.emplace_back(autoIdx, normalise(m_types[autoIdx], id));
            }
            // Finishes the "returning" result so the cached statement can run again for the next
            // row.
            if (backend == Backend::Postgres)
                q.finish();
            // The key and link values go into writtenSets beside the row. values and original
            // change only when the transaction commits.
            r->written = true;
            r->writtenSets = std::move(sets);
            added = true;
        } else if (r->status == RowStatus::Modified || linkChanged) {
            if (keys.isEmpty())
                throw Error(QStringLiteral("表“%1”没有主键，无法保存修改。").arg(table));
            // Assigns only the columns whose value or type differs from the original. The Auto
            // column is never set.
            QStringList assignments;
            QVariantList params;
            for (int c : writable) {
                if (c == autoIdx)
                    continue;
                const QVariant &v = valueAt(c);
                if (sameValue(v, r->original.at(c)) && v.typeId() == r->original.at(c).typeId())
                    continue;
                assignments << m_fields.at(c) + QStringLiteral(" = ?");
                params << v;
            }
            if (!assignments.isEmpty()) {
                const QString where = whereKey(*r, params);
                QStringList checks;
                QVariantList checked = params;
                std::vector<int> cols;
                // Checks only the changed columns that are not Auto, blob or stamp, so another
                // operator's change to an untouched column does not block the save.
                for (int c : writable) {
                    if (c == autoIdx || m_types[c] == ColType::Blob || isStamp(m_fields.at(c)))
                        continue;
                    const QVariant &v = valueAt(c);
                    if (sameValue(v, r->original.at(c)) && v.typeId() == r->original.at(c).typeId())
                        continue;
                    checks << stillHolds(backend, m_fields.at(c));
                    checked << r->original.at(c);
                    cols.push_back(c);
                }
                const QString byKey = QStringLiteral("update %1 set %2 where %3").arg(table, assignments.join(QStringLiteral(", ")), where);
                QSqlQuery &q = run(checks.isEmpty() ? byKey : byKey + QStringLiteral(" and ") + checks.join(QStringLiteral(" and ")), checked);
                if (q.numRowsAffected() == 0)
                    settle(*r, cols, byKey, params);
                // Each updated row's key is collected for the journal, which gets one entry per
                // action after the loop.
                changedKeys << journal::keyText(keyValues(*r));
            }
            r->written = true;
            r->writtenSets = std::move(sets);
        }
    }
    journal::record(db, m_table, QStringLiteral("删除"), deletedKeys);
    journal::record(db, m_table, QStringLiteral("修改"), changedKeys);
    if (added)
        journal::record(db, m_table, QStringLiteral("新增"), {QString()});
    // Deletes move to the in-flight list until the transaction ends. forgetWritten puts them back
    // as pending.
    for (RowPtr &r : m_deleted)
        m_deletedInFlight.push_back(std::move(r));
    m_deleted.clear();
}

// After commit, the written values (assigned keys, carried link values) go into the rows and the
// visible cells are signalled. Written rows then become unchanged with fresh originals, and
// in-flight deletes are dropped.
void DataSet::acceptWritten()
{
    std::vector<int> viewOf(m_rows.size(), -1);
    for (size_t v = 0; v < m_view.size(); ++v)
        viewOf[static_cast<size_t>(m_view[v])] = static_cast<int>(v);
    std::vector<std::pair<int, int>> changed;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &r = *m_rows[i];
        if (r.written) {
            for (const auto &[c, v] : r.writtenSets) {
                if (c >= r.values.size() || sameValue(r.values.at(c), v))
                    continue;
                r.values[c] = v;
                if (viewOf[i] >= 0)
                    changed.emplace_back(viewOf[i], c);
            }
            r.written = false;
            r.writtenSets.clear();
            r.original = r.values;
            r.status = RowStatus::Unchanged;
        } else if (r.status == RowStatus::Modified) {
            // Nothing to write after all (values set back as they were).
            r.original = r.values;
            r.status = RowStatus::Unchanged;
        }
    }
    m_deletedInFlight.clear();
    for (const auto &[row, col] : changed)
        emit valueChanged(row, col);
}

// After a rollback, the written marks are cleared and deletes return to pending. The edits stay in
// memory, so saving again writes all of them.
void DataSet::forgetWritten()
{
    for (const RowPtr &r : m_rows) {
        r->written = false;
        r->writtenSets.clear();
    }
    for (RowPtr &r : m_deletedInFlight)
        m_deleted.push_back(std::move(r));
    m_deletedInFlight.clear();
}

void DataSet::applyUpdates() { applyAll({this}); }

// Posts every set before the transaction starts. The QPointers let the end callbacks skip sets
// destroyed before the transaction ends.
void DataSet::applyAll(const QList<DataSet *> &sets)
{
    // Masters before their details, so children see their parents' keys.
    QList<DataSet *> order;
    std::function<void(DataSet *)> visit = [&](DataSet *d) {
        if (order.contains(d))
            return;
        if (d->m_master && sets.contains(d->m_master))
            visit(d->m_master);
        order << d;
    };
    for (DataSet *d : sets)
        visit(d);
    for (DataSet *d : std::as_const(order))
        d->post();
    QList<QPointer<DataSet>> guarded;
    for (DataSet *d : std::as_const(order))
        guarded << d;
    QSqlDatabase db = Db::working();
    Transaction tx(db);
    // Callbacks are registered before any write, so a write that throws rolls back and runs
    // forgetWritten.
    Transaction::onEnd(
        db,
        [guarded] {
            for (const QPointer<DataSet> &d : guarded)
                if (d)
                    d->acceptWritten();
        },
        [guarded] {
            for (const QPointer<DataSet> &d : guarded)
                if (d)
                    d->forgetWritten();
        });
    for (DataSet *d : std::as_const(order))
        d->writePending(db);
    tx.commit();
}

// Marks everything as saved without writing anything.
void DataSet::acceptChanges()
{
    post();
    for (const RowPtr &r : m_rows) {
        r->original = r->values;
        r->status = RowStatus::Unchanged;
    }
    m_deleted.clear();
}

// New rows go, and their children in detail sets with them. Other rows get their read values back,
// and deleted rows return.
void DataSet::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    std::vector<RowPtr> kept;
    std::vector<quint64> gone;
    for (const RowPtr &r : m_rows) {
        if (r->status == RowStatus::Inserted) {
            gone.push_back(r->id);
            continue;
        }
        r->values = r->original;
        r->status = RowStatus::Unchanged;
        kept.push_back(r);
    }
    // Rows deleted and brought back go where they were read; the last of
    // them is current again (a delete that failed changes nothing).
    const RowPtr lastDeleted = m_deleted.empty() ? nullptr : m_deleted.back();
    for (const RowPtr &r : m_deleted)
        kept.push_back(r);
    m_deleted.clear();
    // Row ids were handed out as rows were read, so sorting by id restores the read order. The
    // last deleted row becomes current again.
    std::stable_sort(kept.begin(), kept.end(), [](const RowPtr &a, const RowPtr &b) { return a->id < b->id; });
    // The view indexes the old rows: find the current row again by itself.
    const RowPtr current = lastDeleted ? lastDeleted : m_current >= 0 && m_current < rowCount() ? m_rows[m_view[m_current]] : nullptr;
    m_rows = std::move(kept);
    m_current = -1;
    rebuildView(false);
    for (size_t i = 0; current && i < m_view.size(); ++i)
        if (m_rows[m_view[i]] == current)
            m_current = static_cast<int>(i);
    if (m_current < 0 && !m_view.empty())
        m_current = 0;
    emit currentChanged(m_current);
    for (DataSet *d : std::as_const(m_details))
        for (quint64 id : gone)
            d->dropParent(id);
}

// Values are normalised to the column types and compared with the displayed values, buffer
// included. Pages are read until a match or the end. An unknown field gives -1.
int DataSet::findRow(const QVariantMap &values)
{
    std::vector<std::pair<int, QVariant>> cond;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int c = fieldIndex(it.key());
        if (c < 0)
            return -1;
        cond.emplace_back(c, normalise(m_types[c], it.value()));
    }
    int row = 0;
    for (;;) {
        for (; row < rowCount(); ++row) {
            bool all = true;
            for (const auto &[c, v] : cond)
                if (!sameValue(value(row, c), v)) {
                    all = false;
                    break;
                }
            if (all)
                return row;
        }
        if (!canFetchMore())
            return -1;
        fetchMore();
    }
}

bool DataSet::locate(const QVariantMap &values)
{
    const int row = findRow(values);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

// Any edit is posted first. The current row is kept when it still passes the filter.
void DataSet::setFilter(const QString &field, const QString &likePattern)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_filterField = field;
    m_filterPattern = likePattern;
    m_filterRe = likeToRegex(likePattern);
    rebuildView(true);
    emit filterChanged();
}

void DataSet::setRowFilter(RowPredicate predicate)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_rowFilter = std::move(predicate);
    rebuildView(true);
    emit filterChanged();
}

void DataSet::clearFilter()
{
    m_filterField.clear();
    m_filterPattern.clear();
    m_rowFilter = nullptr;
    rebuildView(true);
    emit filterChanged();
}

void DataSet::sortBy(const QList<SortKey> &keys)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // All rows are read first so the sort covers every row. An empty key list restores source
    // order.
    if (!keys.isEmpty())
        fetchAll();
    m_sort = keys;
    rebuildView(true);
}

bool DataSet::isFiltered() const
{
    // "%" keeps every row (the category tree's root).
    return (!m_filterField.isEmpty() && m_filterPattern != QLatin1String("%")) || m_rowFilter != nullptr;
}

// Returns a statement only when rows remain unread and the view shows the whole statement
// unchanged. An empty string tells sums() to add up locally, as does a field dialect::identifier
// rejects.
QString DataSet::sumStatement(const QStringList &fields) const
{
    if (!canFetchMore() || isFiltered() || m_master || hasPendingChanges() || fields.isEmpty())
        return QString();
    QStringList parts;
    for (const QString &f : fields) {
        const int col = fieldIndex(f);
        if (col < 0)
            return QString();
        try {
            parts << QStringLiteral("sum(%1)").arg(dialect::identifier(m_fields.at(col)));
        } catch (const Error &) {
            return QString();
        }
    }
    return QStringLiteral("select %1 from (%2) quovix_sum").arg(parts.join(QStringLiteral(", ")), m_sql);
}

QList<double> DataSet::sums(const QStringList &fields)
{
    QList<double> out;
    const QString sql = sumStatement(fields);
    if (!sql.isEmpty()) {
        // Not every row is read yet: let the database add them up.
        QSqlQuery q = Query(sql, m_params);
        const bool row = NextRow(q);
        for (int i = 0; i < fields.size(); ++i)
            out << (row ? q.value(i).toDouble() : 0.0);
        return out;
    }
    // Reads all rows and adds the view's values, including the edit buffer. An unknown field
    // totals 0.
    if (canFetchMore())
        fetchAll();
    std::vector<int> cols;
    for (const QString &f : fields)
        cols.push_back(fieldIndex(f));
    std::vector<double> totals(cols.size(), 0.0);
    for (int r = 0; r < rowCount(); ++r)
        for (size_t k = 0; k < cols.size(); ++k)
            if (cols[k] >= 0)
                totals[k] += value(r, cols[k]).toDouble();
    for (double t : totals)
        out << t;
    return out;
}

double DataSet::sum(const QString &fieldName)
{
    if (fieldIndex(fieldName) < 0)
        return 0;
    return sums({fieldName}).value(0);
}

int DataSet::totalRows()
{
    // Counts in the database under the same conditions as sumStatement, otherwise reads every row
    // and counts the view.
    if (canFetchMore() && !isFiltered() && !m_master && !hasPendingChanges())
        return QueryValue(QStringLiteral("select count(*) from (%1) quovix_count").arg(m_sql), m_params).toInt();
    if (canFetchMore())
        fetchAll();
    return rowCount();
}

// ---------------------------------------------------------------- model

DataSetModel::DataSetModel(DataSet *data, QObject *parent) : QAbstractTableModel(parent), m_data(data)
{
    // Each begin and end signal of the set becomes the matching model call. opened forces a full
    // reset so views read the columns again.
    connect(data, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(data, &DataSet::rowsReset, this, [this] { endResetModel(); });
    connect(data, &DataSet::aboutToFetch, this, [this](int f, int l) { beginInsertRows({}, f, l); });
    connect(data, &DataSet::rowsFetched, this, [this] { endInsertRows(); });
    connect(data, &DataSet::aboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(data, &DataSet::rowInserted, this, [this] { endInsertRows(); });
    connect(data, &DataSet::aboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(data, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(data, &DataSet::valueChanged, this, [this](int r, int c) { emit dataChanged(index(r, c), index(r, c)); });
    connect(data, &DataSet::opened, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_data->rowCount(); }
int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_data->fieldCount(); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // RawValueRole returns the same stored value as the display and edit roles.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == RawValueRole)
        return m_data->value(index.row(), index.column());
    return {};
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_readOnly)
        return false;
    // Goes through setValue, which may move the current row, post the previous edit, and start
    // editing.
    m_data->setValue(index.row(), index.column(), value);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == FieldNameRole))
        return m_data->fieldNames().value(section);
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

// Lets views read further pages as they scroll.
bool DataSetModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_data->canFetchMore(); }
void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        m_data->fetchMore();
}

} // namespace qx
