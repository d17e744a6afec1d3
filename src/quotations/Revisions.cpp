/*
 * Keeps a revision history for quote documents: the header row in TQuo, the lines in TQuos and the
 * surcharge rows in TPlusCharge, all found by the document code. Rows are held as byte strings of
 * tagged cells, keyed by the table's key column, so they can be compared and stored without
 * decoding. WithRevision runs a write in one transaction while a Capture records the earlier rows,
 * then stores only the backward delta. RevisionState reads the current document and applies the
 * stored deltas newest first; ChangedCells and Summarize put a difference into words and totals.
 */
#include "Revisions.h"

#include "core/Database.h"
#include "core/Error.h"
#include "core/RowStream.h"
#include "core/Session.h"

#include <QDataStream>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <cstring>
#include <vector>

namespace qx::quotations {

namespace {

// Builds a QString from a UTF-16 literal; used for the Chinese message texts.
QString s(const char16_t *t) { return QString::fromUtf16(t); }

// Column names as the database gives them (PostgreSQL folds them to lower case).
int columnOf(const QStringList &columns, const QString &name)
{
    // Case-insensitive match where the first hit wins; -1 means the column is absent, which
    // callers treat as a missing or null cell.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- cells

void putLength(QByteArray &out, qsizetype n)
{
    const quint32 le = qToLittleEndian(quint32(n));
    out.append(reinterpret_cast<const char *>(&le), 4);
}

void putInteger(QByteArray &out, qint64 v)
{
    // Integer cell: tag 'I' then eight little-endian bytes; bools land here as 0 or 1.
    out.append('I');
    const qint64 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 8);
}

void putReal(QByteArray &out, double v)
{
    // Real cell: the double's eight bytes go in as the machine holds them, and readCell copies
    // them back the same way.
    out.append('R');
    out.append(reinterpret_cast<const char *>(&v), 8);
}

void putBytes(QByteArray &out, char tag, QByteArrayView b)
{
    out.append(tag);
    putLength(out, b.size());
    out.append(b.data(), b.size());
}

void putValue(QByteArray &out, const QVariant &v)
{
    // Null and invalid values both become the one-byte 'N' cell, so they compare equal.
    if (v.isNull() || !v.isValid()) {
        out.append('N');
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool: putInteger(out, v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: putReal(out, v.toDouble()); return;
    case QMetaType::QByteArray: putBytes(out, 'B', v.toByteArray()); return;
    // Dates and date-times are stored as text, date-times to whole seconds with no zone, so they
    // compare as strings.
    case QMetaType::QDate: putBytes(out, 'T', v.toDate().toString(Qt::ISODate).toUtf8()); return;
    case QMetaType::QDateTime: putBytes(out, 'T', v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8()); return;
    default: putBytes(out, 'T', v.toString().toUtf8()); return;
    }
}

// Walks the cells of an encoded row: `at` moves past the cell read.
QVariant readCell(const QByteArray &row, qsizetype &at)
{
    // Past the end nothing is read and `at` stays put.
    if (at >= row.size())
        return {};
    // `at` moves past the tag first; an 'N' or unknown tag returns an invalid value after this
    // single byte.
    const char tag = row.at(at++);
    auto length = [&] {
        quint32 n = 0;
        std::memcpy(&n, row.constData() + at, 4);
        at += 4;
        return qsizetype(qFromLittleEndian(n));
    };
    switch (tag) {
    case 'I': {
        qint64 v = 0;
        std::memcpy(&v, row.constData() + at, 8);
        at += 8;
        return qFromLittleEndian(v);
    }
    case 'R': {
        double v = 0;
        std::memcpy(&v, row.constData() + at, 8);
        at += 8;
        return v;
    }
    case 'T': {
        const qsizetype n = length();
        const QString t = QString::fromUtf8(row.constData() + at, n);
        at += n;
        return t;
    }
    case 'B': {
        const qsizetype n = length();
        const QByteArray b(row.constData() + at, n);
        at += n;
        return b;
    }
    default: return {};
    }
}

// Returns each cell's raw bytes, tag included, so cells can be compared or moved between column
// orders without decoding; e.g. an 'N' cell then an 'I' cell give two pieces of 1 and 9 bytes.
QList<QByteArray> splitCells(const QByteArray &row)
{
    QList<QByteArray> cells;
    qsizetype at = 0;
    while (at < row.size()) {
        const qsizetype start = at;
        readCell(row, at);
        cells << row.mid(start, at - start);
    }
    return cells;
}

// ---------------------------------------------------------------- reading

struct TableSpec {
    // Per table: its name, the key column that rows are matched by, and the column holding the
    // document code.
    const char *table, *key, *codeColumn;
};
constexpr TableSpec kHeader{"TQuo", "QuoID", "QuoACode"};
constexpr TableSpec kLines{"TQuos", "QuosItemID", "QuosACode"};
// TPlusCharge rows carry the document code in a column named QuosACode.
constexpr TableSpec kSheets{"TPlusCharge", "PcID", "QuosACode"};

QStringList columnsOf(const TableSpec &spec)
{
    // From an empty result: the driver's own table look-up is case-sensitive
    // on PostgreSQL, which folds unquoted names.
    QStringList columns;
    // Every encoded row follows this column order, and the same list forms the select list of
    // readTable.
    QSqlQuery q = Query(QStringLiteral("select * from %1 where 1 = 0").arg(QLatin1String(spec.table)));
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        columns << rec.fieldName(i);
    return columns;
}

// Rows of a table by a statement over its columns, in their order.
DocTable readRows(const TableSpec &spec, const QStringList &columns, const QString &sql, const QVariantList &params)
{
    DocTable t;
    t.name = QLatin1String(spec.table);
    t.columns = columns;
    // A table with no columns yields an empty table, not an error.
    if (t.columns.isEmpty())
        return t;
    const int key = columnOf(t.columns, QLatin1String(spec.key));
    // Rows are keyed by the key column, so a table without it cannot be stored.
    if (key < 0)
        throw Error(QStringLiteral("%1 没有 %2 列").arg(t.name, QLatin1String(spec.key)));
    // Raw access reads typed cells straight from the driver; otherwise each value comes as a
    // QVariant and goes through putValue.
    const bool raw = RowStream::rawAvailable();
    RowStream rs(sql, params, raw ? RowStream::Access::Raw : RowStream::Access::Values);
    const int n = rs.columnCount();
    t.rows.reserve(256);
    // Cells go into one reused buffer; each row is then copied out once.
    std::vector<char> buf;
    buf.reserve(4096);
    auto put = [&buf](const void *p, size_t n) {
        const size_t at = buf.size();
        buf.resize(at + n);
        std::memcpy(buf.data() + at, p, n);
    };
    auto tag = [&buf](char c) { buf.push_back(c); };
    auto bytes = [&](char c, QByteArrayView b) {
        tag(c);
        const quint32 le = qToLittleEndian(quint32(b.size()));
        put(&le, 4);
        put(b.data(), size_t(b.size()));
    };
    QByteArray cell;
    while (rs.next()) {
        buf.clear();
        for (int c = 0; c < n; ++c) {
            if (!raw) {
                cell.resize(0);
                putValue(cell, rs.value(c));
                put(cell.constData(), size_t(cell.size()));
                continue;
            }
            switch (rs.kind(c)) {
            case RowStream::Kind::Null: tag('N'); break;
            case RowStream::Kind::Integer: {
                tag('I');
                const qint64 le = qToLittleEndian(rs.integer(c));
                put(&le, 8);
                break;
            }
            case RowStream::Kind::Real: {
                tag('R');
                const double v = rs.real(c);
                put(&v, 8);
                break;
            }
            case RowStream::Kind::Text: bytes('T', rs.bytes(c)); break;
            case RowStream::Kind::Blob: bytes('B', rs.bytes(c)); break;
            }
        }
        // The row is stored under its key's value; a second row with the same key replaces the
        // first.
        const qint64 k = raw ? rs.integer(key) : rs.value(key).toLongLong();
        t.rows.insert(k, QByteArray(buf.data(), qsizetype(buf.size())));
    }
    return t;
}

DocTable readTable(const TableSpec &spec, const QString &code)
{
    const QStringList columns = columnsOf(spec);
    return readRows(spec, columns,
                    QStringLiteral("select %1 from %2 where %3 = ?").arg(columns.join(QLatin1Char(',')), QLatin1String(spec.table),
                                                                        QLatin1String(spec.codeColumn)),
                    {code});
}

// Rows of a table kept as they were before a write (`was`, same columns as
// the table) against the rows now: those kept that differ or are gone, and
// those now that differ or are new. `touched`, when given, is a statement
// listing every key the write may have touched; without it every row of the
// document is looked at.
std::pair<DocTable, DocTable> compareRows(const TableSpec &spec, const QString &code, const QString &was, const QString &touched)
{
    // Row against row by key, column by column: no sorting of the whole
    // document, the keys' indexes do the matching.
    const QStringList columns = columnsOf(spec);
    // Null-safe inequality on each backend: two nulls count as equal, and a null against a value
    // counts as different.
    const QString is = Db::backend() == Backend::Postgres ? QStringLiteral(" is distinct from ") : QStringLiteral(" is not ");
    QStringList differs;
    for (const QString &c : columns)
        differs << QStringLiteral("s.%1%2t.%1").arg(c, is);
    const QString table = QLatin1String(spec.table), key = QLatin1String(spec.key), codeColumn = QLatin1String(spec.codeColumn);
    auto prefixed = [&](const char *alias) {
        QStringList out;
        for (const QString &c : columns)
            out << QLatin1String(alias) + QLatin1Char('.') + c;
        return out.join(QLatin1Char(','));
    };
    const QString any = differs.join(QStringLiteral(" or "));
    // Kept rows that are gone from the document now, or differ in any column. A row counts as gone
    // when no row has that key with this code, which also covers a row moved to another document.
    // E.g. the row with key 7 at price 10 in `was` and 12 now comes back here with 10.
    const QString before = QStringLiteral("select %1 from %2 s left join %3 t on t.%4 = s.%4 and t.%5 = ? where t.%4 is null or %6")
                               .arg(prefixed("s"), was, table, key, codeColumn, any);
    // With `touched`, only the listed keys are joined to the table, so the cost follows the change
    // rather than the document.
    const QString from = touched.isEmpty() ? QStringLiteral("%1 t").arg(table)
                                           : QStringLiteral("(%1) x join %2 t on t.%3 = x.k").arg(touched, table, key);
    // Current rows of the document that have no earlier image (new, or moved in) or differ from
    // it. The row with key 7 comes back here with price 12; a new row with key 11 shows up only
    // here.
    const QString after = QStringLiteral("select %1 from %2 left join %3 s on s.%4 = t.%4 where t.%5 = ? and (s.%4 is null or %6)")
                              .arg(prefixed("t"), from, was, key, codeColumn, any);
    // Each statement takes the code once, as its only parameter.
    return {readRows(spec, columns, before, {code}), readRows(spec, columns, after, {code})};
}

// Whether the document is stored; on PostgreSQL its header row is locked
// for the rest of the transaction, so two saves of one document follow each
// other: the state kept as "before" is the one the other save committed,
// and revision numbers do not repeat. (SQLite's transaction holds the
// write lock from its start.)
bool documentExists(const QString &code)
{
    QString sql = QStringLiteral("select QuoID from TQuo where QuoACode = ?");
    if (Db::backend() == Backend::Postgres)
        sql += QStringLiteral(" for update");
    QSqlQuery q = Query(sql, {code});
    return NextRow(q);
}

// What a write did to a document, found without reading the whole of it.
class Capture {
public:
    virtual ~Capture() = default;
    virtual std::pair<DocTable, DocTable> differences(const TableSpec &spec) const = 0;
};

// PostgreSQL: the document's rows copied aside on the server before the
// write; afterwards only the rows that differ are read back.
class Snapshot : public Capture {
public:
    explicit Snapshot(const QString &code) : m_code(code)
    {
        // One copy per table, built inside the caller's transaction, so it holds the document as
        // it stands before the write.
        for (const TableSpec *spec : {&kHeader, &kLines, &kSheets}) {
            const QString snap = name(*spec);
            // Any earlier table of this name is dropped first, so the copy always has the table's
            // current columns.
            Query(QStringLiteral("drop table if exists %1").arg(snap));
            // `where 1 = 0` copies the column list but no rows.
            Query(QStringLiteral("create temp table %1 as select * from %2 where 1 = 0").arg(snap, QLatin1String(spec->table)));
            Query(QStringLiteral("insert into %1 select * from %2 where %3 = ?").arg(snap, QLatin1String(spec->table), QLatin1String(spec->codeColumn)),
                  {code});
            // Indexes the key, which both joins in compareRows match on.
            Query(QStringLiteral("create index %1_key on %1 (%2)").arg(snap, QLatin1String(spec->key)));
        }
    }
    ~Snapshot() override
    {
        // Errors are swallowed because a destructor must not throw.
        try {
            for (const TableSpec *spec : {&kHeader, &kLines, &kSheets})
                Query(QStringLiteral("drop table if exists %1").arg(name(*spec)));
        } catch (...) {
        }
    }
    std::pair<DocTable, DocTable> differences(const TableSpec &spec) const override
    {
        // No `touched` list: every current row of the document is compared with its copy.
        return compareRows(spec, m_code, name(spec), QString());
    }

private:
    static QString name(const TableSpec &spec) { return QStringLiteral("qx_rev_") + QLatin1String(spec.table); }
    QString m_code;
};

// SQLite: triggers of the connection keep the first image of each row the
// write updates or deletes, and the keys of rows it adds, while the
// document's number stands in temp.qx_rev_doc. The cost follows the size of
// the change, not of the document. The triggers stay for the connection and
// do nothing while no document is named.
class Triggers : public Capture {
public:
    explicit Triggers(const QString &code) : m_code(code)
    {
        // Holds the one document code the triggers react to; it is emptied and refilled below.
        Query(QStringLiteral("create temp table if not exists qx_rev_doc (code text)"));
        // Triggers and their tables are prepared before the code is set; prepare also empties the
        // kept rows and added keys.
        for (const TableSpec *spec : {&kHeader, &kLines, &kSheets})
            prepare(*spec);
        Query(QStringLiteral("delete from temp.qx_rev_doc"));
        Query(QStringLiteral("insert into temp.qx_rev_doc (code) values (?)"), {code});
    }
    ~Triggers() override
    {
        try {
            // With no code left, the code subquery yields null and every trigger condition fails,
            // so later writes on the connection are not recorded.
            Query(QStringLiteral("delete from temp.qx_rev_doc"));
        } catch (...) {
        }
    }
    std::pair<DocTable, DocTable> differences(const TableSpec &spec) const override
    {
        // Only keys with a kept image or added during the write are looked at; e.g. if the write
        // changed rows 3 and 5 and added row 8, `touched` lists 3, 5 and 8.
        return compareRows(spec, m_code, was(spec),
                           QStringLiteral("select %1 as k from %2 union select k from %3").arg(QLatin1String(spec.key), was(spec), added(spec)));
    }

private:
    static QString was(const TableSpec &spec) { return QStringLiteral("temp.qx_rev_was_") + QLatin1String(spec.table); }
    static QString added(const TableSpec &spec) { return QStringLiteral("temp.qx_rev_new_") + QLatin1String(spec.table); }

    static void prepare(const TableSpec &spec)
    {
        const QString table = QLatin1String(spec.table), key = QLatin1String(spec.key), codeColumn = QLatin1String(spec.codeColumn);
        const QString wasName = QStringLiteral("qx_rev_was_") + table, trigger = QStringLiteral("qx_rev_") + table;
        // The triggers and `was` tables are built on this column order.
        const QStringList columns = columnsOf(spec);
        // A table whose columns changed since the triggers were made gets
        // them made again.
        if (QueryValue(QStringLiteral("select count(*) from temp.sqlite_master where name = ?"), {wasName}).toInt() > 0) {
            QStringList kept;
            QSqlQuery q = Query(QStringLiteral("select * from temp.%1 where 1 = 0").arg(wasName));
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                kept << rec.fieldName(i);
            // Any difference in names or order drops the four triggers and the kept-rows table, so
            // the creates below make them anew for the current columns.
            if (kept != columns) {
                for (const char *t : {"upd", "del", "ins", "moved"})
                    Query(QStringLiteral("drop trigger if exists temp.%1_%2").arg(trigger, QLatin1String(t)));
                Query(QStringLiteral("drop table temp.%1").arg(wasName));
            }
        }
        QStringList olds;
        for (const QString &c : columns)
            olds << QStringLiteral("old.") + c;
        const QString doc = QStringLiteral("(select code from temp.qx_rev_doc)");
        // Trigger bodies take no schema names; these names are the temp tables'.
        const QString wasRows = QStringLiteral("qx_rev_was_") + table, addedKeys = QStringLiteral("qx_rev_new_") + table;
        // `insert or ignore` against the unique key index keeps only the first image: a row
        // updated twice in one write keeps its state from before the first update.
        const QString keep = QStringLiteral("insert or ignore into %1 (%2) values (%3)").arg(wasRows, columns.join(QLatin1Char(',')), olds.join(QLatin1Char(',')));
        // A row the write added is no earlier state of the document.
        const QString firstImage = QStringLiteral("old.%1 = %2 and old.%3 not in (select k from %4)").arg(codeColumn, doc, key, added(spec));
        Query(QStringLiteral("create temp table if not exists %1 as select * from main.%2 where 1 = 0").arg(wasName, table));
        Query(QStringLiteral("create unique index if not exists temp.%1_key on %1 (%2)").arg(wasName, key));
        Query(QStringLiteral("create temp table if not exists qx_rev_new_%1 (k integer primary key)").arg(table));
        // Before each update of a row of the document, its old image is kept unless the write
        // added that row.
        Query(QStringLiteral("create temp trigger if not exists %1_upd before update on main.%2 for each row when %3 begin %4; end")
                  .arg(trigger, table, firstImage, keep));
        // A deleted row of the document is kept the same way, so it can be put back.
        Query(QStringLiteral("create temp trigger if not exists %1_del before delete on main.%2 for each row when %3 begin %4; end")
                  .arg(trigger, table, firstImage, keep));
        // A row inserted with this code records only its key, as it has no earlier image.
        Query(QStringLiteral("create temp trigger if not exists %1_ins after insert on main.%2 for each row when new.%3 = %4 "
                             "begin insert or ignore into %5 (k) values (new.%6); end")
                  .arg(trigger, table, codeColumn, doc, addedKeys, key));
        // A row moved into the document counts as added.
        Query(QStringLiteral("create temp trigger if not exists %1_moved after update on main.%2 for each row "
                             "when new.%3 = %4 and old.%3 is not new.%3 begin insert or ignore into %5 (k) values (new.%6); end")
                  .arg(trigger, table, codeColumn, doc, addedKeys, key));
        // Starts each capture empty: the triggers last for the connection, but rows from an
        // earlier write must not leak in.
        Query(QStringLiteral("delete from %1").arg(was(spec)));
        Query(QStringLiteral("delete from %1").arg(added(spec)));
    }
    QString m_code;
};

// ---------------------------------------------------------------- deltas

// What turns the later state of a table back into the earlier one: rows to
// put back as they were, keys to drop.
struct TableDelta {
    QStringList columns;
    // Earlier rows by key, each encoded for `columns`.
    QHash<qint64, QByteArray> put;
    // Keys of rows that the later state has and the earlier one lacks.
    QList<qint64> drop;
    bool isEmpty() const { return put.isEmpty() && drop.isEmpty(); }
};

TableDelta backwards(const DocTable &before, const DocTable &after)
{
    TableDelta d;
    d.columns = before.columns;
    // If the columns changed, every earlier row is put back whole, since bytes of different
    // layouts cannot be compared.
    const bool sameColumns = before.columns == after.columns;
    for (auto it = before.rows.cbegin(); it != before.rows.cend(); ++it) {
        auto now = after.rows.constFind(it.key());
        // E.g. a deleted row and a row whose price changed both land in `put` with their earlier
        // bytes.
        if (now == after.rows.cend() || !sameColumns || *now != it.value())
            d.put.insert(it.key(), it.value());
    }
    // A row the write added, such as a new line, is dropped when going back.
    for (auto it = after.rows.cbegin(); it != after.rows.cend(); ++it)
        if (!before.rows.contains(it.key()))
            d.drop << it.key();
    return d;
}

// A row encoded for `from` columns, re-encoded for `to` columns.
QByteArray remap(const QByteArray &row, const QStringList &from, const QStringList &to)
{
    // E.g. from [A, B] to [B, C]: B's cell is copied and C gets 'N'.
    const QList<QByteArray> cells = splitCells(row);
    QByteArray out;
    for (const QString &c : to) {
        const int i = columnOf(from, c);
        out += i >= 0 && i < cells.size() ? cells.at(i) : QByteArray(1, 'N');
    }
    return out;
}

void apply(DocTable &t, const TableDelta &d)
{
    for (qint64 k : d.drop)
        t.rows.remove(k);
    // A table with no columns takes the delta's layout, so its rows need no remapping.
    const bool same = d.columns == t.columns || t.columns.isEmpty();
    if (t.columns.isEmpty())
        t.columns = d.columns;
    for (auto it = d.put.cbegin(); it != d.put.cend(); ++it)
        t.rows.insert(it.key(), same ? it.value() : remap(it.value(), d.columns, t.columns));
}

QByteArray pack(const QList<TableDelta> &deltas)
{
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    // The stream version is fixed so that stored revisions read back the same under later Qt
    // releases.
    out.setVersion(QDataStream::Qt_6_0);
    // Format 1: the delta count, then for each delta its columns, the put count with key/row
    // pairs, and the drop count with keys.
    out << qint32(1) << qint32(deltas.size());
    for (const TableDelta &d : deltas) {
        out << d.columns << qint32(d.put.size());
        for (auto it = d.put.cbegin(); it != d.put.cend(); ++it)
            out << it.key() << it.value();
        out << qint32(d.drop.size());
        for (qint64 k : d.drop)
            out << k;
    }
    // Level 6 compression; RevBytes later records this compressed size.
    return qCompress(raw, 6);
}

QList<TableDelta> unpack(const QByteArray &stored)
{
    const QByteArray raw = qUncompress(stored);
    QDataStream in(raw);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 version = 0, n = 0;
    in >> version >> n;
    // Anything but format 1, or a table count outside 0 to 16, is refused as damaged.
    if (version != 1 || n < 0 || n > 16)
        throw Error(s(u"版本记录已损坏，无法读取。"));
    QList<TableDelta> deltas;
    for (int i = 0; i < n; ++i) {
        TableDelta d;
        qint32 puts = 0, drops = 0;
        in >> d.columns >> puts;
        // The loops stop as soon as the stream fails, so a bad count cannot drive them over
        // garbage; the check after the loop reports the failure.
        for (int p = 0; p < puts && in.status() == QDataStream::Ok; ++p) {
            qint64 k = 0;
            QByteArray row;
            in >> k >> row;
            d.put.insert(k, row);
        }
        in >> drops;
        for (int p = 0; p < drops && in.status() == QDataStream::Ok; ++p) {
            qint64 k = 0;
            in >> k;
            d.drop << k;
        }
        deltas << d;
    }
    if (in.status() != QDataStream::Ok)
        throw Error(s(u"版本记录已损坏，无法读取。"));
    return deltas;
}

// Header, lines, sheets: the same order in which deltas are built, stored and applied.
QList<DocTable *> tablesOf(DocState &st) { return {&st.header, &st.lines, &st.sheets}; }

// Item lines have ItemID 0, and a null or missing ItemID also reads as 0 here; all other lines
// count as component lines.
bool isItemLine(const DocTable &lines, qint64 key) { return lines.value(key, QStringLiteral("ItemID")).toLongLong() == 0; }

// Two decimals in the C locale, e.g. 1234.5 gives 1234.50.
QString number(double v) { return QLocale::c().toString(v, 'f', 2); }

} // namespace

// ---------------------------------------------------------------- DocTable

QVariantList DocTable::decode(qint64 key) const
{
    // The whole row in column order; an unknown key gives an empty list.
    QVariantList out;
    const QByteArray row = rows.value(key);
    qsizetype at = 0;
    while (at < row.size())
        out << readCell(row, at);
    return out;
}

QVariant DocTable::value(qint64 key, const QString &column) const
{
    // Walks cells up to the wanted column; an unknown column or key gives an invalid value.
    const int col = columnOf(columns, column);
    if (col < 0)
        return {};
    const auto it = rows.constFind(key);
    if (it == rows.cend())
        return {};
    qsizetype at = 0;
    QVariant v;
    for (int c = 0; c <= col && at < it->size(); ++c)
        v = readCell(*it, at);
    return v;
}

QList<qint64> DocTable::keys() const
{
    // Sorted ascending, so first() is the lowest key.
    QList<qint64> k = rows.keys();
    std::sort(k.begin(), k.end());
    return k;
}

// ---------------------------------------------------------------- API

DocState ReadDocument(const QString &code)
{
    DocState st;
    st.header = readTable(kHeader, code);
    st.lines = readTable(kLines, code);
    st.sheets = readTable(kSheets, code);
    return st;
}

namespace {

int storeRevision(const QString &code, const QString &kind, const QString &summary, double totalBefore, double totalAfter,
                  const QList<TableDelta> &deltas)
{
    const QByteArray packed = pack(deltas);
    // The next number is the highest so far plus one; with none yet, max is null, reads as 0, and
    // numbering starts at 1.
    const int no = QueryValue(QStringLiteral("select max(RevNo) from TQuoRevision where QuoACode = ?"), {code}).toInt() + 1;
    const QDateTime now = QDateTime::currentDateTime();
    // The time is cut to whole seconds, and RevBytes holds the compressed size.
    Query(QStringLiteral("insert into TQuoRevision (QuoACode, RevNo, RevKind, RevMaker, RevTime, RevSummary, RevTotalBefore, "
                         "RevTotalAfter, RevBytes, RevDelta) values (?,?,?,?,?,?,?,?,?,?)"),
          {code, no, kind, session().CurrentOperatorName, now.addMSecs(-now.time().msec()), summary, totalBefore, totalAfter,
           packed.size(), packed});
    return no;
}

} // namespace

int WithRevision(const QString &code, const QString &kind, const std::function<void()> &write)
{
    // The capture, the write and the stored revision all run inside this one transaction, which is
    // committed at each return.
    Transaction tx;
    // A new document has nothing earlier to keep.
    std::unique_ptr<Capture> capture;
    if (!code.isEmpty() && documentExists(code)) {
        if (Db::backend() == Backend::Postgres)
            capture = std::make_unique<Snapshot>(code);
        else
            capture = std::make_unique<Triggers>(code);
    }
    // The caller's write runs while the snapshot or triggers are in place.
    write();
    // No capture (an empty code or a new document): commit and return 0, with no revision.
    if (!capture) {
        tx.commit();
        return 0;
    }
    // Only the rows that differ: before (changed or removed) and after
    // (changed or added).
    DocState before, after;
    QList<TableDelta> deltas;
    bool changed = false;
    int i = 0;
    for (const TableSpec *spec : {&kHeader, &kLines, &kSheets}) {
        // `was` and `is` hold only the differing rows, so `before` and `after` are partial states,
        // enough for comparing and summing.
        auto [was, is] = capture->differences(*spec);
        deltas << backwards(was, is);
        changed = changed || !deltas.last().isEmpty();
        *tablesOf(before).at(i) = std::move(was);
        *tablesOf(after).at(i) = std::move(is);
        ++i;
    }
    // Released before any more queries: on PostgreSQL the snapshot tables are dropped, and on
    // SQLite the triggers stop recording.
    capture.reset();
    // Re-stamping who last edited it is no change of the document.
    if (changed && deltas.at(1).isEmpty() && deltas.at(2).isEmpty()) {
        QStringList cols;
        const QHash<qint64, QStringList> head = ChangedCells(before.header, after.header);
        for (const QStringList &c : head)
            cols << c;
        changed = std::any_of(cols.cbegin(), cols.cend(), [](const QString &c) {
            return c.compare(QLatin1String("QuoUpDateMen"), Qt::CaseInsensitive) != 0
                   && c.compare(QLatin1String("QuoUpDateDate"), Qt::CaseInsensitive) != 0;
        });
    }
    // Returns 0 when nothing of substance changed; the write is still committed.
    if (!changed) {
        tx.commit();
        return 0;
    }
    // The total before is the total now less what the changed item lines
    // hold now plus what they held: the unchanged lines are the same.
    auto itemMoney = [](const DocTable &lines) {
        double sum = 0;
        for (auto it = lines.rows.cbegin(); it != lines.rows.cend(); ++it) {
            const QVariant item = lines.value(it.key(), QStringLiteral("ItemID"));
            if (!item.isNull() && item.toLongLong() == 0) // as the sum below counts them
                sum += lines.value(it.key(), QStringLiteral("QuosMoney")).toDouble();
        }
        return sum;
    };
    const double totalAfter =
        QueryValue(QStringLiteral("select sum(QuosMoney) from TQuos where QuosACode = ? and ItemID = 0"), {code}).toDouble();
    // E.g. the total now is 1000, and the changed item lines now hold 300 but held 250 before: the
    // total before is 1000 - 300 + 250 = 950.
    const double totalBefore = totalAfter - itemMoney(after.lines) + itemMoney(before.lines);
    // The summary is made from the partial states, which is all ChangedCells needs.
    const int no = storeRevision(code, kind, Summarize(before, after, totalBefore, totalAfter), totalBefore, totalAfter, deltas);
    tx.commit();
    return no;
}

int KeepCreation(const QString &code, const QString &kind)
{
    // Going back from the first state removes every row the document was
    // made with: the keys are all a revision needs.
    QList<TableDelta> deltas;
    for (const TableSpec *spec : {&kHeader, &kLines, &kSheets}) {
        TableDelta d;
        QSqlQuery q = Query(QStringLiteral("select %1 from %2 where %3 = ?")
                                .arg(QLatin1String(spec->key), QLatin1String(spec->table), QLatin1String(spec->codeColumn)),
                            {code});
        while (NextRow(q))
            d.drop << q.value(0).toLongLong();
        deltas << d;
    }
    // No header row means no stored document, so nothing is recorded and 0 is returned.
    if (deltas.first().drop.isEmpty())
        return 0;
    // Item-line count and total in one query; an empty sum reads as 0.
    QSqlQuery t = Query(QStringLiteral("select count(*), sum(QuosMoney) from TQuos where QuosACode = ? and ItemID = 0"), {code});
    NextRow(t);
    const int items = t.value(0).toInt();
    const double total = t.value(1).toDouble();
    return storeRevision(code, kind, s(u"新建单据，%1 行项目").arg(items), 0, total, deltas);
}

QList<RevisionInfo> ListRevisions(const QString &code)
{
    QList<RevisionInfo> out;
    QSqlQuery q = Query(QStringLiteral("select RevNo, RevKind, RevMaker, RevTime, RevSummary, RevTotalBefore, RevTotalAfter, RevBytes "
                                       "from TQuoRevision where QuoACode = ? order by RevNo desc"),
                        {code});
    while (NextRow(q))
        out << RevisionInfo{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toString(), q.value(3).toDateTime(),
                            q.value(4).toString(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toLongLong()};
    return out;
}

DocState RevisionState(const QString &code, int no)
{
    // Starts from the current document, then undoes revisions newest first, down to and including
    // `no`. E.g. with revisions 1 to 5 and no = 3, deltas 5, 4 and 3 are applied, giving the state
    // from before revision 3.
    DocState st = ReadDocument(code);
    QSqlQuery q = Query(QStringLiteral("select RevNo, RevDelta from TQuoRevision where QuoACode = ? and RevNo >= ? order by RevNo desc"),
                        {code, no});
    bool found = false;
    while (NextRow(q)) {
        const QList<TableDelta> deltas = unpack(q.value(1).toByteArray());
        QList<DocTable *> tables = tablesOf(st);
        // Deltas map onto header, lines and sheets by position; any beyond three are ignored.
        for (int i = 0; i < deltas.size() && i < tables.size(); ++i)
            apply(*tables[i], deltas.at(i));
        // Tracked while applying; a missing number throws only after the whole walk.
        found = found || q.value(0).toInt() == no;
    }
    if (!found)
        throw Error(s(u"单据“%1”没有第 %2 次改动。").arg(code).arg(no));
    return st;
}

void DeleteRevisions(const QString &code) { Query(QStringLiteral("delete from TQuoRevision where QuoACode = ?"), {code}); }

QHash<qint64, QStringList> ChangedCells(const DocTable &a, const DocTable &b)
{
    QHash<qint64, QStringList> out;
    // Keys come from both sides; a row found on one side only lists all of that side's columns.
    QSet<qint64> keys;
    for (auto it = a.rows.cbegin(); it != a.rows.cend(); ++it)
        keys.insert(it.key());
    for (auto it = b.rows.cbegin(); it != b.rows.cend(); ++it)
        keys.insert(it.key());
    for (qint64 k : std::as_const(keys)) {
        const auto ra = a.rows.constFind(k), rb = b.rows.constFind(k);
        if (ra == a.rows.cend() || rb == b.rows.cend()) {
            out.insert(k, ra == a.rows.cend() ? b.columns : a.columns);
            continue;
        }
        // The same bytes under the same columns mean no change, with no splitting needed.
        if (*ra == *rb && a.columns == b.columns)
            continue;
        const QList<QByteArray> ca = splitCells(*ra), cb = splitCells(*rb);
        QStringList changed;
        // Compared by a's column names: a column only b has is never listed, and a missing cell
        // counts as 'N'.
        for (int i = 0; i < a.columns.size(); ++i) {
            const int j = columnOf(b.columns, a.columns.at(i));
            const QByteArray x = ca.value(i, QByteArray(1, 'N')), y = j < 0 ? QByteArray(1, 'N') : cb.value(j, QByteArray(1, 'N'));
            if (x != y)
                changed << a.columns.at(i);
        }
        if (!changed.isEmpty())
            out.insert(k, changed);
    }
    return out;
}

QString Summarize(const DocState &before, const DocState &after, double totalBefore, double totalAfter)
{
    // Counts per changed line; a line that changed both price and quantity counts in both.
    int added = 0, removed = 0, priced = 0, counted = 0, otherLines = 0, parts = 0;
    const QHash<qint64, QStringList> lines = ChangedCells(before.lines, after.lines);
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        const bool inBefore = before.lines.rows.contains(it.key()), inAfter = after.lines.rows.contains(it.key());
        // Classified by the side that still has the row, so a removed line is judged by its
        // earlier ItemID.
        const bool item = isItemLine(inAfter ? after.lines : before.lines, it.key());
        if (!item) {
            ++parts;
            continue;
        }
        if (!inBefore)
            ++added;
        else if (!inAfter)
            ++removed;
        else {
            const bool price = it->contains(QStringLiteral("QuosPrice"), Qt::CaseInsensitive);
            const bool count = it->contains(QStringLiteral("QuosNumber"), Qt::CaseInsensitive);
            priced += price;
            counted += count;
            otherLines += !price && !count;
        }
    }
    QStringList parts_;
    if (added)
        parts_ << s(u"增加 %1 行").arg(added);
    if (removed)
        parts_ << s(u"删除 %1 行").arg(removed);
    if (priced)
        parts_ << s(u"改价 %1 行").arg(priced);
    if (counted)
        parts_ << s(u"改数量 %1 行").arg(counted);
    if (otherLines)
        parts_ << s(u"修改 %1 行").arg(otherLines);
    if (parts)
        parts_ << s(u"元件变动 %1 行").arg(parts);
    if (!ChangedCells(before.sheets, after.sheets).isEmpty())
        parts_ << s(u"附加费表变动");
    const QHash<qint64, QStringList> head = ChangedCells(before.header, after.header);
    if (!head.isEmpty()) {
        // Only the columns of the first changed header key are looked at.
        QStringList cols = head.cbegin().value();
        // A change of Auditer reads as 审核 when the new Auditer is set, and as 反审 when it is empty
        // or the header is gone.
        const bool audit = cols.contains(QStringLiteral("Auditer"), Qt::CaseInsensitive);
        // Audit fields and last-edit stamps are not counted as header edits.
        cols.removeIf([](const QString &c) {
            return c.compare(QLatin1String("Auditer"), Qt::CaseInsensitive) == 0 || c.compare(QLatin1String("AuditDate"), Qt::CaseInsensitive) == 0
                   || c.compare(QLatin1String("QuoUpDateMen"), Qt::CaseInsensitive) == 0
                   || c.compare(QLatin1String("QuoUpDateDate"), Qt::CaseInsensitive) == 0;
        });
        if (audit)
            parts_ << (after.header.rows.isEmpty() || after.header.value(after.header.keys().first(), QStringLiteral("Auditer")).toString().isEmpty()
                           ? s(u"反审")
                           : s(u"审核"));
        if (!cols.isEmpty())
            parts_ << s(u"表头改动 %1 项").arg(cols.size());
    }
    const double a = totalBefore, b = totalAfter;
    // E.g. "增加 1 行，改价 2 行；合计 950.00 → 1000.00"; with no listed change, the text reads 无实质改动 before
    // the totals.
    QString text = parts_.isEmpty() ? s(u"无实质改动") : parts_.join(s(u"，"));
    text += s(u"；合计 %1 → %2").arg(number(a), number(b));
    return text;
}

} // namespace qx::quotations
