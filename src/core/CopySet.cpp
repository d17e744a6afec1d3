#include "CopySet.h"
#include "AccountSet.h"
#include "BulkInsert.h"
#include "Error.h"
#include "Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace qx::accountset {

namespace {

constexpr int kBatch = 20000; // rows held in memory at a time

QString uniqueName(const char *what)
{
    static int serial = 0;
    return QStringLiteral("qxCopy%1_%2").arg(QLatin1String(what)).arg(++serial);
}

// A connection of its own, closed on every way out.
struct Conn {
    QString name;
    QSqlDatabase db;
    Conn(const ConnectionParams &p, const char *what, bool asSet) : name(uniqueName(what))
    {
        db = asSet ? accountset::open(p, name) : Db::open(p, name);
    }
    ~Conn()
    {
        db = QSqlDatabase();
        Db::close(name);
    }
    Conn(const Conn &) = delete;
    Conn &operator=(const Conn &) = delete;
};

// A value as the program reads it from either back end; invalid dates and
// empty keys count as missing, as the windows show them.
QVariant normalised(ColType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case ColType::Auto:
    case ColType::Int: return v.toLongLong();
    case ColType::Float: return v.toDouble();
    case ColType::Bool: return v.toBool();
    case ColType::Date: {
        const QDate d = toDate(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColType::DateTime: {
        QDateTime t = toDateTime(v);
        if (!t.isValid())
            return {};
        // SQLite keeps whole seconds; so does the digest.
        t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        return t;
    }
    case ColType::Blob: return v.toByteArray();
    case ColType::Text:
    case ColType::Memo: return v.toString();
    }
    return v;
}

using RowDigest = std::array<char, 20>;

void addField(QCryptographicHash &h, const QVariant &v, ColType type)
{
    auto put = [&h](char kind, const QByteArray &bytes) {
        const qint64 n = bytes.size();
        h.addData(QByteArrayView(&kind, 1));
        h.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n));
        h.addData(bytes);
    };
    if (!v.isValid() || v.isNull()) {
        put('N', {});
        return;
    }
    switch (type) {
    case ColType::Auto:
    case ColType::Int: put('I', QByteArray::number(v.toLongLong())); return;
    case ColType::Float: put('F', QByteArray::number(v.toDouble(), 'g', 15)); return;
    case ColType::Bool: put('B', v.toBool() ? "1" : "0"); return;
    case ColType::Date: put('D', v.toDate().toString(Qt::ISODate).toLatin1()); return;
    case ColType::DateTime: put('T', v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1()); return;
    case ColType::Blob: put('X', v.toByteArray()); return;
    case ColType::Text:
    case ColType::Memo: put('S', v.toString().toUtf8()); return;
    }
}

RowDigest digestRow(const QVariantList &row, const QList<ColType> &types)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (int c = 0; c < row.size(); ++c)
        addField(h, row.at(c), types.at(c));
    RowDigest d{};
    const QByteArray r = h.result();
    std::memcpy(d.data(), r.constData(), d.size());
    return d;
}

// Independent of the order the rows come in.
QByteArray tableDigest(std::vector<RowDigest> &rows)
{
    std::sort(rows.begin(), rows.end());
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const RowDigest &d : rows)
        h.addData(QByteArrayView(d.data(), qsizetype(d.size())));
    return h.result().toHex();
}

struct Layout {
    QStringList columns;
    QList<ColType> types;
};

Layout layoutOf(const TableDef &t)
{
    Layout l;
    for (const ColumnDef &c : t.columns) {
        l.columns << dialect::identifier(c.name);
        l.types << c.type;
    }
    return l;
}

// Reads a whole table in batches of normalised rows. On PostgreSQL through
// a cursor (the caller's transaction is open), so a large table is never
// held whole by the driver.
void readTable(QSqlDatabase db, const TableDef &t, const Layout &l, const std::function<void(QList<QVariantList> &)> &batch)
{
    QString select = QStringLiteral("select %1 from %2").arg(l.columns.join(QLatin1Char(',')), dialect::identifier(t.name));
    // A table whose rows hang under rows of itself (components under item
    // lines) gives the parents first: SQLite checks that link at once.
    for (const Reference &r : t.references)
        if (r.zeroIsNone && r.parent.compare(t.name, Qt::CaseInsensitive) == 0)
            select += QStringLiteral(" order by case when %1 is null or %1 = 0 then 0 else 1 end").arg(r.columns.first());
    const int n = int(l.columns.size());
    QList<QVariantList> rows;
    rows.reserve(kBatch);
    auto drain = [&](QSqlQuery &q) {
        qint64 read = 0;
        while (NextRow(q)) {
            ++read;
            QVariantList row;
            row.reserve(n);
            for (int c = 0; c < n; ++c)
                row << normalised(l.types.at(c), q.value(c));
            rows << std::move(row);
            if (rows.size() >= kBatch) {
                batch(rows);
                rows.clear();
            }
        }
        return read;
    };
    if (Db::backend(db) == Backend::Postgres) {
        Query(QStringLiteral("declare qx_copy no scroll cursor for ") + select, {}, db);
        const auto closeCursor = qScopeGuard([&] { ExecSql(QStringLiteral("close qx_copy"), {}, db); });
        for (;;) {
            QSqlQuery q = Query(QStringLiteral("fetch forward %1 from qx_copy").arg(kBatch), {}, db);
            if (drain(q) < kBatch)
                break;
        }
    } else {
        QSqlQuery q = Query(select, {}, db);
        drain(q);
    }
    if (!rows.isEmpty())
        batch(rows);
}

TableSum sumOf(QSqlDatabase db, const TableDef &t)
{
    const Layout l = layoutOf(t);
    std::vector<RowDigest> digests;
    readTable(db, t, l, [&](QList<QVariantList> &rows) {
        for (const QVariantList &r : std::as_const(rows))
            digests.push_back(digestRow(r, l.types));
    });
    TableSum s;
    s.table = t.name;
    s.rows = qint64(digests.size());
    s.digest = tableDigest(digests);
    return s;
}

// Read-only snapshot of the source for the whole copy.
void beginSnapshot(QSqlDatabase db)
{
    if (Db::backend(db) == Backend::Postgres)
        Query(QStringLiteral("begin transaction isolation level repeatable read read only"), {}, db);
    else
        Query(QStringLiteral("begin"), {}, db);
}

bool sameDatabase(const ConnectionParams &a, const ConnectionParams &b)
{
    if (a.backend != b.backend)
        return false;
    if (a.backend == Backend::Sqlite)
        return QFileInfo(a.file).absoluteFilePath() == QFileInfo(b.file).absoluteFilePath()
            || (QFileInfo::exists(a.file) && QFileInfo(a.file).canonicalFilePath() == QFileInfo(b.file).canonicalFilePath());
    return a.host.compare(b.host, Qt::CaseInsensitive) == 0 && a.port == b.port && a.database == b.database;
}

// A database that holds no tables at all (or a SQLite file not there yet):
// the copy makes the account set in it first.
bool isBlank(const ConnectionParams &p)
{
    if (p.backend == Backend::Sqlite)
        return !QFileInfo::exists(p.file);
    QString name = uniqueName("Probe");
    bool blank = false;
    try {
        QSqlDatabase db = Db::open(p, name);
        blank = db.tables(QSql::Tables).isEmpty();
    } catch (const Error &) {
        // Missing database: made by create(), which says what is wrong otherwise.
        blank = true;
    }
    Db::close(name);
    return blank;
}

// The position of a table's generated keys: the highest key handed out,
// which may lie above the highest key kept.
qint64 keyPosition(QSqlDatabase db, const TableDef &t)
{
    const QString key = t.autoColumn();
    qint64 pos = QueryValue(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(dialect::identifier(key), dialect::identifier(t.name)), {}, db)
                     .toLongLong();
    if (Db::backend(db) == Backend::Postgres) {
        const QVariant last = QueryValue(QStringLiteral("select pg_sequence_last_value(cast(pg_get_serial_sequence(?, ?) as regclass))"),
                                         {t.name.toLower(), key.toLower()}, db);
        pos = std::max(pos, last.toLongLong());
    } else if (QueryValue(QStringLiteral("select 1 from sqlite_master where name = 'sqlite_sequence'"), {}, db).isValid()) {
        pos = std::max(pos, QueryValue(QStringLiteral("select seq from sqlite_sequence where lower(name) = lower(?)"), {t.name}, db).toLongLong());
    }
    return pos;
}

void setKeyPosition(QSqlDatabase db, const TableDef &t, qint64 pos)
{
    const QString key = t.autoColumn();
    if (Db::backend(db) == Backend::Postgres) {
        if (pos >= 1)
            Query(QStringLiteral("select setval(cast(pg_get_serial_sequence(?, ?) as regclass), ?, true)"), {t.name.toLower(), key.toLower(), pos}, db);
        else
            Query(QStringLiteral("select setval(cast(pg_get_serial_sequence(?, ?) as regclass), 1, false)"), {t.name.toLower(), key.toLower()}, db);
        return;
    }
    // SQLite moves its counter for the copied keys itself; only a higher
    // source position needs writing.
    if (pos < 1)
        return;
    if (!Query(QStringLiteral("select 1 from sqlite_sequence where lower(name) = lower(?)"), {t.name}, db).next())
        Query(QStringLiteral("insert into sqlite_sequence (name, seq) values (?, ?)"), {t.name, pos}, db);
    else
        Query(QStringLiteral("update sqlite_sequence set seq = max(seq, ?) where lower(name) = lower(?)"), {pos, t.name}, db);
}

} // namespace

QList<TableSum> tableSums(QSqlDatabase db)
{
    // One snapshot for all the tables (the cursor needs a transaction too).
    const bool own = !Transaction::isOpen(db);
    if (own)
        beginSnapshot(db);
    const auto end = qScopeGuard([&] {
        if (own)
            ExecSql(QStringLiteral("rollback"), {}, db);
    });
    QList<TableSum> out;
    for (const TableDef &t : SchemaRegistry::working().tables())
        out << sumOf(db, t);
    return out;
}

CopyReport copySet(const ConnectionParams &from, const ConnectionParams &to, const CopyProgressFn &progress)
{
    if (sameDatabase(from, to))
        throw Error(QStringLiteral("源账套与目标账套是同一个数据库，不能复制。"));
    const SchemaRegistry &registry = SchemaRegistry::working();
    Conn source(from, "From", true);
    if (isBlank(to))
        create(to);
    Conn target(to, "To", true);

    // Only a set without work of its own may be filled: what create()
    // delivers may be there, nothing more.
    QHash<QString, qint64> delivered;
    for (const DefaultRows &r : registry.rows())
        delivered[r.table.toLower()] += r.rows.size();
    for (const TableDef &t : registry.tables()) {
        if (t.name.compare(QLatin1String("SysSchema"), Qt::CaseInsensitive) == 0)
            continue;
        const qint64 n = QueryValue(QStringLiteral("select count(*) from %1").arg(dialect::identifier(t.name)), {}, target.db).toLongLong();
        if (n > delivered.value(t.name.toLower()))
            throw Error(QStringLiteral("目标账套 %1 中已有数据（表 %2 有 %3 行），不能复制到其中。目标必须是空的数据库或新建的账套；"
                                       "目标没有改动。")
                            .arg(to.describe(), t.name)
                            .arg(n));
    }

    // Rows whose parent is gone cannot enter a database that checks the
    // links; said before anything is written.
    if (const QStringList lost = schema::describeOrphans(schema::orphans(source.db, registry)); !lost.isEmpty())
        throw Error(QStringLiteral("源账套中有上级记录已不存在的记录，目标数据库不会接受它们，复制没有开始，目标没有改动：\n%1")
                        .arg(lost.join(QLatin1Char('\n'))));

    CopyReport report;
    beginSnapshot(source.db);
    const auto endSnapshot = qScopeGuard([&] { ExecSql(QStringLiteral("rollback"), {}, source.db); });
    Transaction tx(target.db);
    // Parents and children arrive table by table: their links are checked
    // once, at the commit.
    if (Db::backend(target.db) == Backend::Postgres)
        Query(QStringLiteral("set constraints all deferred"), {}, target.db);
    else
        Query(QStringLiteral("pragma defer_foreign_keys = on"), {}, target.db);
    SetLockTimeout(target.db, MaintenanceLockWaitMs());
    // Nobody writes into the target while it is filled: a row added there
    // meanwhile would be cleared with the delivered ones. (SQLite's
    // transaction holds the write lock already.)
    if (Db::backend(target.db) == Backend::Postgres) {
        QStringList all;
        for (const TableDef &t : registry.tables())
            all << dialect::identifier(t.name);
        Query(QStringLiteral("lock table %1 in exclusive mode").arg(all.join(QLatin1Char(','))), {}, target.db);
    }

    const int tableCount = int(registry.tables().size());
    int index = 0;
    for (const TableDef &t : registry.tables()) {
        ++index;
        const Layout l = layoutOf(t);
        const QString table = dialect::identifier(t.name);
        Query(QStringLiteral("delete from %1").arg(table), {}, target.db);
        std::vector<RowDigest> digests;
        qint64 done = 0;
        CopyProgress p{t.name, index, tableCount, 0};
        if (progress && !progress(p)) {
            report.cancelled = true;
            return report;
        }
        bool stopped = false;
        readTable(source.db, t, l, [&](QList<QVariantList> &rows) {
            if (stopped)
                return;
            for (const QVariantList &r : std::as_const(rows))
                digests.push_back(digestRow(r, l.types));
            try {
                if (!BulkInsert(table, l.columns, l.types, rows, {}, target.db))
                    stopped = true;
            } catch (const BulkError &e) {
                throw Error(QStringLiteral("复制表 %1 时出错，目标中没有留下任何复制的数据：%2").arg(t.name, e.message()));
            }
            done += rows.size();
            p.rowsDone = done;
            if (progress && !progress(p))
                stopped = true;
        });
        if (stopped) {
            report.cancelled = true;
            return report;
        }
        if (!t.autoColumn().isEmpty())
            setKeyPosition(target.db, t, keyPosition(source.db, t));
        TableSum s;
        s.table = t.name;
        s.rows = qint64(digests.size());
        s.digest = tableDigest(digests);
        // Read back as the program will read it.
        const TableSum copied = sumOf(target.db, t);
        if (!(copied == s))
            throw Error(QStringLiteral("复制后的表 %1 与源不一致（源 %2 行，目标 %3 行），复制已撤销，目标中没有留下任何复制的数据。")
                            .arg(t.name)
                            .arg(s.rows)
                            .arg(copied.rows));
        report.rows += s.rows;
        report.tables << s;
    }
    SetLockTimeout(target.db, 0);
    tx.commit();
    return report;
}

} // namespace qx::accountset
