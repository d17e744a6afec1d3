/*
 * Builds table layouts from JSON resource files and turns them into SQLite or PostgreSQL
 * statements that create, check and upgrade a database. SchemaRegistry::load reads schema files
 * first, then default-row files, and resolves references last, so a table may point at one defined
 * later or in another file. The working and list-db registries are loaded once, on first use.
 * create() builds a new database from a registry. upgrade() runs the numbered steps from the
 * stored version up to the target, and each step relies on addMissing, addKeyColumn, addRelations
 * and insertMissingRows. Notes raised during a step collect in one shared list until
 * takeUpgradeNotes drains it.
 */
#include "Schema.h"
#include <QSet>
#include "Error.h"
#include "GoodsSearch.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>

namespace qx {

// Finds a column by case-insensitive name, so callers can pass any spelling and read back the
// defined one from the result; returns null when the table has no such column.
const ColumnDef *TableDef::column(const QString &n) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Returns the name of the first Auto column, or an empty string when there is none. addKeyColumn,
// the PostgreSQL 0-link triggers and remakeWithKeys test that empty string.
QString TableDef::autoColumn() const
{
    for (const ColumnDef &c : columns)
        if (c.type == ColType::Auto)
            return c.name;
    return {};
}

namespace {

ColType parseType(const QString &t, const QString &where)
{
    // Type names match case-sensitively, so "Int" in a schema file is rejected as unknown. The
    // where text names the file and table in the message.
    static const QHash<QString, ColType> types = {
        {QStringLiteral("auto"), ColType::Auto},         {QStringLiteral("int"), ColType::Int},
        {QStringLiteral("float"), ColType::Float},       {QStringLiteral("bool"), ColType::Bool},
        {QStringLiteral("text"), ColType::Text},         {QStringLiteral("memo"), ColType::Memo},
        {QStringLiteral("date"), ColType::Date},         {QStringLiteral("datetime"), ColType::DateTime},
        {QStringLiteral("blob"), ColType::Blob},
    };
    auto it = types.constFind(t);
    if (it == types.constEnd())
        throw Error(QStringLiteral("%1：未知的字段类型“%2”。").arg(where, t));
    return *it;
}

QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取数据文件 %1。").arg(path));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // A parse error and a valid document whose top level is not an object are both reported as a
    // format error; a file that cannot be opened throws earlier.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw Error(QStringLiteral("数据文件 %1 格式错误：%2（位置 %3）。")
                        .arg(path, err.errorString())
                        .arg(err.offset));
    return doc.object();
}

// Turns an array of arrays into column lists, e.g. [["A","B"],["C"]] gives {A,B},{C}. A missing
// key gives an empty list, and non-string entries become empty strings.
QList<QStringList> stringLists(const QJsonValue &v)
{
    QList<QStringList> out;
    for (const QJsonValue &l : v.toArray()) {
        QStringList cols;
        for (const QJsonValue &c : l.toArray())
            cols << c.toString();
        out << cols;
    }
    return out;
}

// Example: ":/quovix/sales/schema.json" splits into ":", "quovix", "sales", "schema.json", so the
// owner is "sales". A path with no segment after quovix gives an empty owner.
QString ownerOf(const QString &path)
{
    // :/quovix/<owner>/...
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int i = parts.indexOf(QStringLiteral("quovix"));
    return i >= 0 && i + 1 < parts.size() ? parts.at(i + 1) : QString();
}

// Selects either the list-db files or all the others, and within them either JSON files under a
// rows directory or files named schema.json. Sorting fixes the load order, which decides which
// file reports a duplicate table.
QStringList resourceFiles(bool listDb, bool rows)
{
    QStringList out;
    QDirIterator it(QStringLiteral(":/quovix"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (!p.endsWith(QLatin1String(".json")))
            continue;
        const bool inListDb = p.contains(QLatin1String("/listdb/"));
        if (inListDb != listDb)
            continue;
        const bool isRows = p.contains(QLatin1String("/rows/"));
        const bool isSchema = p.endsWith(QLatin1String("/schema.json"));
        if ((rows && isRows) || (!rows && isSchema))
            out << p;
    }
    out.sort();
    return out;
}

// Example: prefix "ix", table "TGoods", columns {A,B} gives "ix_tgoods_a_b". Past 60 characters
// the name is cut to 50, and an underscore and 8 hex digits of its SHA-1 are added, 59 in all.
// This keeps long names apart while staying short.
QString indexName(const QString &prefix, const QString &table, const QStringList &cols)
{
    QString n = prefix + QLatin1Char('_') + table + QLatin1Char('_') + cols.join(QLatin1Char('_'));
    if (n.size() > 60) {
        const QByteArray h = QCryptographicHash::hash(n.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        n = n.left(50) + QLatin1Char('_') + QString::fromLatin1(h);
    }
    return n.toLower();
}

} // namespace

// Throws an Error on the first fault: an unreadable file, a duplicate table or column, an unknown
// type, an index, docno or reference column not in its table, a default row of the wrong width, or
// a reference to a missing table or column.
SchemaRegistry SchemaRegistry::load(const QStringList &schemaFiles, const QStringList &rowFiles)
{
    SchemaRegistry r;
    for (const QString &path : schemaFiles) {
        const QJsonObject o = readJson(path);
        for (const QJsonValue &tv : o.value(QStringLiteral("tables")).toArray()) {
            const QJsonObject t = tv.toObject();
            TableDef def;
            def.name = dialect::identifier(t.value(QStringLiteral("name")).toString());
            def.remark = t.value(QStringLiteral("remark")).toString();
            def.owner = ownerOf(path);
            // Duplicate table names are found case-insensitively across all schema files loaded so
            // far, not only within this file.
            if (r.table(def.name))
                throw Error(QStringLiteral("表 %1 重复定义（%2）。").arg(def.name, path));
            for (const QJsonValue &cv : t.value(QStringLiteral("columns")).toArray()) {
                const QJsonArray c = cv.toArray();
                ColumnDef col;
                // Each column entry is an array of name and type; missing entries read as empty
                // strings and fail in parseType.
                col.name = dialect::identifier(c.at(0).toString());
                col.type = parseType(c.at(1).toString(), path + QLatin1Char(' ') + def.name);
                if (def.column(col.name))
                    throw Error(QStringLiteral("表 %1 的字段 %2 重复定义。").arg(def.name, col.name));
                def.columns << col;
            }
            def.indexes = stringLists(t.value(QStringLiteral("indexes")));
            def.unique = stringLists(t.value(QStringLiteral("unique")));
            for (const QJsonValue &d : t.value(QStringLiteral("docno")).toArray())
                def.docno << d.toString();
            // Index, unique, docno and reference column names are checked against this table's own
            // columns, looked up case-insensitively. Only reference columns are passed through
            // dialect::identifier first.
            auto checkCols = [&](const QStringList &cols) {
                for (const QString &c : cols)
                    if (!def.column(c))
                        throw Error(QStringLiteral("表 %1 的索引字段 %2 不存在。").arg(def.name, c));
            };
            for (const QStringList &l : def.indexes) checkCols(l);
            for (const QStringList &l : def.unique) checkCols(l);
            checkCols(def.docno);
            for (const QJsonValue &rv : t.value(QStringLiteral("references")).toArray()) {
                const QJsonObject ro = rv.toObject();
                Reference ref;
                for (const QJsonValue &c : ro.value(QStringLiteral("columns")).toArray())
                    ref.columns << dialect::identifier(c.toString());
                ref.parent = dialect::identifier(ro.value(QStringLiteral("parent")).toString());
                for (const QJsonValue &c : ro.value(QStringLiteral("parentColumns")).toArray())
                    ref.parentColumns << dialect::identifier(c.toString());
                ref.zeroIsNone = ro.value(QStringLiteral("zeroIsNone")).toBool();
                // A reference needs at least one column and as many parent columns as child
                // columns. A 0-means-none link must be single-column, because its triggers only
                // handle one column.
                if (ref.columns.isEmpty() || ref.columns.size() != ref.parentColumns.size()
                    || (ref.zeroIsNone && ref.columns.size() != 1))
                    throw Error(QStringLiteral("表 %1 的上级关系定义不完整（%2）。").arg(def.name, path));
                checkCols(ref.columns);
                def.references << ref;
            }
            r.m_tables << def;
        }
    }
    // Default rows are read after every schema file, so a rows file may fill a table from any
    // owner.
    for (const QString &path : rowFiles) {
        const QJsonObject o = readJson(path);
        DefaultRows rows;
        rows.source = path;
        rows.table = o.value(QStringLiteral("table")).toString();
        const TableDef *def = r.table(rows.table);
        if (!def)
            throw Error(QStringLiteral("数据文件 %1 指向不存在的表 %2。").arg(path, rows.table));
        // The table and column names are replaced by their defined spelling, so later SQL and
        // case-sensitive lookups use one form.
        rows.table = def->name;
        for (const QJsonValue &c : o.value(QStringLiteral("columns")).toArray()) {
            const ColumnDef *col = def->column(c.toString());
            if (!col)
                throw Error(QStringLiteral("数据文件 %1：表 %2 没有字段 %3。").arg(path, def->name, c.toString()));
            rows.columns << col->name;
        }
        for (const QJsonValue &rv : o.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray a = rv.toArray();
            if (a.size() != rows.columns.size())
                throw Error(QStringLiteral("数据文件 %1：第 %2 行的值个数不对。").arg(path).arg(rows.rows.size() + 1));
            QVariantList values;
            for (int i = 0; i < a.size(); ++i)
                values << schema::toColumnValue(def->column(rows.columns.at(i))->type, a.at(i).toVariant());
            rows.rows << values;
        }
        r.m_rows << rows;
    }
    // References are resolved only now, when every table is known. The parent table and parent
    // column names are rewritten to their defined spelling.
    for (TableDef &t : r.m_tables)
        for (Reference &ref : t.references) {
            const TableDef *parent = r.table(ref.parent);
            if (!parent)
                throw Error(QStringLiteral("表 %1 的上级表 %2 不存在。").arg(t.name, ref.parent));
            ref.parent = parent->name;
            for (QString &c : ref.parentColumns) {
                const ColumnDef *col = parent->column(c);
                if (!col)
                    throw Error(QStringLiteral("表 %1 的上级表 %2 没有字段 %3。").arg(t.name, ref.parent, c));
                c = col->name;
            }
        }
    return r;
}

// Loaded once on first call, from the non-list-db resources. If loading throws, the static stays
// uninitialised and the next call tries again.
const SchemaRegistry &SchemaRegistry::working()
{
    static const SchemaRegistry r = load(resourceFiles(false, false), resourceFiles(false, true));
    return r;
}

const SchemaRegistry &SchemaRegistry::listDb()
{
    static const SchemaRegistry r = load(resourceFiles(true, false), resourceFiles(true, true));
    return r;
}

// Linear, case-insensitive search; the returned pointer points into this registry's table list.
const TableDef *SchemaRegistry::table(const QString &name) const
{
    for (const TableDef &t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

namespace schema {

// Must equal the highest Step::to in steps(): upgrade() throws when the step for a version between
// the stored one and the target is missing.
int currentVersion() { return 7; }

namespace {
// Shared between steps and addRelations; takeUpgradeNotes empties it.
QStringList &upgradeNotes()
{
    static QStringList notes;
    return notes;
}
} // namespace

const QList<Step> &steps()
{
    // Version 1 is the first released layout. Later versions append steps
    // here; most only need addMissing() for new tables and columns.
    static const QList<Step> s{
        {2, [](QSqlDatabase db) {
             addMissing(db);
             // addGoodsSearchIndex is declared in GoodsSearch.h; this step adds it to databases
             // made before version 2.
             addGoodsSearchIndex(db);
         }},
        {3, [](QSqlDatabase db) {
             // Label and employee rows get a key, so one of two equal rows
             // can be changed or deleted alone.
             for (const char *table : {"TLabel", "TEAD"})
                 if (const TableDef *t = SchemaRegistry::working().table(QLatin1String(table)))
                     addKeyColumn(db, *t);
             // addKeyColumn runs before addMissing because addMissing skips Auto columns, so the
             // key would otherwise never be added to an existing table.
             addMissing(db);
         }},
        {4, [](QSqlDatabase db) {
             // Layouts and styles delivered since: the grid style editor's
             // own column list and the skins it offers.
             addMissing(db);
             const SchemaRegistry &r = SchemaRegistry::working();
             // Each call inserts only those delivered rows whose key value is not yet in the
             // table, so rows the user already has or changed stay untouched.
             insertMissingRows(db, r, QStringLiteral("DicGrid"), QStringLiteral("GridID"));
             insertMissingRows(db, r, QStringLiteral("DicGrids"), QStringLiteral("GridID"));
             insertMissingRows(db, r, QStringLiteral("DicStyle"), QStringLiteral("StyleName"));
         }},
        {5, [](QSqlDatabase db) {
             // Logins are logged and counted by name.
             addMissing(db);
         }},
        {6, [](QSqlDatabase db) {
             // The change journal that tells operators of each other's saves,
             // and print entries that say what they print; the delivered forms of one
             // record get theirs by template file, everything else the list.
             addMissing(db);
             for (const DefaultRows &rows : SchemaRegistry::working().rows()) {
                 if (rows.table.compare(QLatin1String("DicPrints"), Qt::CaseInsensitive) != 0)
                     continue;
                 // Both column positions are looked up in each DicPrints rows file; a file lacking
                 // either is skipped.
                 const int file = int(rows.columns.indexOf(QStringLiteral("mniFr3Name")));
                 const int scope = int(rows.columns.indexOf(QStringLiteral("mniScope")));
                 if (file < 0 || scope < 0)
                     continue;
                 // Only rows still null are set, so when two default rows name one template file,
                 // the first one read wins. The final update then sets scope 0 on every print
                 // entry left without one.
                 for (const QVariantList &r : rows.rows)
                     if (r.at(scope).toInt() != 0)
                         Query(QStringLiteral("update DicPrints set mniScope = ? where mniFr3Name = ? and mniScope is null"),
                               {r.at(scope).toInt(), r.at(file)}, db);
             }
             Query(QStringLiteral("update DicPrints set mniScope = 0 where mniScope is null"), {}, db);
         }},
        {7, [](QSqlDatabase db) {
             // Revision numbers two simultaneous saves once shared are
             // numbered again in the order they were kept, so the unique
             // index can guard them from now on.
             QStringList codes;
             {
                 // Finds the quotation codes that have at least one revision number used more than
                 // once.
                 QSqlQuery q = Query(QStringLiteral("select distinct QuoACode from TQuoRevision group by QuoACode, RevNo "
                                                    "having count(*) > 1 order by QuoACode"),
                                     {}, db);
                 // The codes are collected in their own block, so this query is done before the
                 // updates below change the table.
                 while (NextRow(q))
                     codes << q.value(0).toString();
             }
             for (const QString &code : codes) {
                 QList<qint64> ids;
                 // All revisions of the code are renumbered from 1 in (RevNo, RevID) order.
                 // Example: RevNo 1,2,2,3 with RevIDs 10,11,12,13 becomes 1,2,3,4.
                 QSqlQuery q = Query(QStringLiteral("select RevID from TQuoRevision where QuoACode = ? order by RevNo, RevID"), {code}, db);
                 while (NextRow(q))
                     ids << q.value(0).toLongLong();
                 for (int i = 0; i < ids.size(); ++i)
                     Query(QStringLiteral("update TQuoRevision set RevNo = ? where RevID = ?"), {i + 1, ids.at(i)}, db);
                 upgradeNotes() << QStringLiteral("单据 %1 的修订记录编号有重复，已按保存先后重新编号（共 %2 条）。").arg(code).arg(ids.size());
             }
             // Parents and children linked by the database.
             addMissing(db);
             // Renumbering comes before addMissing because addMissing issues each existing table's
             // index statements, including any unique index the schema declares. addRelations then
             // links the tables and reports orphans.
             addRelations(db);
         }},
    };
    return s;
}

namespace {
// What each version added to the layout before it; a database of an older
// version may lack these until it is upgraded.
struct Added {
    // The version that introduced the table or column.
    int version;
    const char *table;
    const char *column; // null: the whole table
};
// A table-level entry (null column) covers every column of that table.
constexpr Added kAdded[] = {
    {2, "TBankAccount", "BaID"}, {2, "TPostalArea", "PaID"}, {3, "TLabel", "LbID"},
    {3, "TEAD", "EadID"},        {3, "TEAD", "EadPhoto"},    {4, "TQuoRevision", nullptr},
    {6, "SysChange", nullptr},  {6, "DicPrints", "mniScope"},
};
} // namespace

// Tells whether a database at the given version must already have the table or column. Example:
// version 3, DicPrints, mniScope matches the version 6 entry, so it is not required. With an empty
// column, only whole-table entries excuse a missing table.
bool requiredIn(int version, const QString &table, const QString &column)
{
    for (const Added &a : kAdded) {
        if (a.version <= version || table.compare(QLatin1String(a.table), Qt::CaseInsensitive) != 0)
            continue;
        if (!a.column || column.compare(QLatin1String(a.column), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

// Tables the program makes besides the registry: SQLite's own, the table named by kGoodsFts, and
// those whose names start with it plus an underscore. layoutProblems does not report these as
// foreign.
bool isInternalTable(const QString &table)
{
    const QString fts = QLatin1String(kGoodsFts);
    return table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || table.compare(fts, Qt::CaseInsensitive) == 0
        || table.startsWith(fts + QLatin1Char('_'), Qt::CaseInsensitive);
}

// Checks a database's layout, given its tables and, per table, its columns via columnsOf. An
// unknown or too-new version returns that single problem. Otherwise it lists missing tables and
// columns not excused by requiredIn, and tables that belong to no registry entry.
QStringList layoutProblems(int version, const QStringList &tables,
                           const std::function<QStringList(const QString &table)> &columnsOf)
{
    if (version <= 0)
        return {QStringLiteral("没有版本记录：不是本程序的账套数据库。")};
    if (version > currentVersion())
        return {QStringLiteral("版本 %1 比本程序支持的版本 %2 新。").arg(version).arg(currentVersion())};
    QStringList problems;
    auto has = [](const QStringList &list, const QString &name) { return list.contains(name, Qt::CaseInsensitive); };
    for (const TableDef &t : SchemaRegistry::working().tables()) {
        if (!has(tables, t.name)) {
            if (requiredIn(version, t.name))
                problems << QStringLiteral("缺少表 %1。").arg(t.name);
            continue;
        }
        // columnsOf is called only for tables the database actually has.
        const QStringList cols = columnsOf(t.name);
        for (const ColumnDef &c : t.columns)
            if (!has(cols, c.name) && requiredIn(version, t.name, c.name))
                problems << QStringLiteral("表 %1 缺少字段 %2。").arg(t.name, c.name);
    }
    for (const QString &name : tables)
        if (!SchemaRegistry::working().table(name) && !isInternalTable(name))
            problems << QStringLiteral("有不属于本程序的表 %1。").arg(name);
    return problems;
}

// SQLite keeps booleans as integers and dates and times as text. Auto becomes the primary key on
// both backends, so a table must have only one Auto column.
QString columnType(ColType type, Backend b)
{
    const bool pg = b == Backend::Postgres;
    switch (type) {
    case ColType::Auto:
        return pg ? QStringLiteral("integer generated by default as identity primary key")
                  : QStringLiteral("integer primary key autoincrement");
    case ColType::Int: return QStringLiteral("integer");
    case ColType::Float: return pg ? QStringLiteral("double precision") : QStringLiteral("real");
    case ColType::Bool: return pg ? QStringLiteral("boolean") : QStringLiteral("integer");
    case ColType::Text: return pg ? QStringLiteral("varchar(255)") : QStringLiteral("text");
    case ColType::Memo: return QStringLiteral("text");
    case ColType::Date: return pg ? QStringLiteral("date") : QStringLiteral("text");
    case ColType::DateTime: return pg ? QStringLiteral("timestamp") : QStringLiteral("text");
    case ColType::Blob: return pg ? QStringLiteral("bytea") : QStringLiteral("blob");
    }
    // Only reached for a value outside the enumeration.
    return QStringLiteral("text");
}

// Every statement uses "if not exists", so it can run again on a database that has the index.
// addMissing does that for each existing table.
static QStringList indexStatements(const TableDef &t, Backend b)
{
    QStringList out;
    for (const QStringList &cols : t.indexes)
        out << QStringLiteral("create index if not exists %1 on %2 (%3)")
                   .arg(indexName(QStringLiteral("ix"), t.name, cols), t.name, cols.join(QLatin1Char(',')));
    for (const QStringList &cols : t.unique)
        out << QStringLiteral("create unique index if not exists %1 on %2 (%3)")
                   .arg(indexName(QStringLiteral("ux"), t.name, cols), t.name, cols.join(QLatin1Char(',')));
    for (const QString &c : t.docno) {
        // The unique index is the real guard against two operators saving
        // one number; the serial index lets numbering find the highest
        // serial without reading every number.
        out << QStringLiteral("create unique index if not exists %1 on %2 (%3)")
                   .arg(indexName(QStringLiteral("ux"), t.name, {c}), t.name, c);
        // dialect::serialOf gives the indexed expression for the number's serial part; the index
        // is named with the sx prefix so it never collides with the unique ux index on the same
        // column.
        out << QStringLiteral("create index if not exists %1 on %2 (%3)")
                   .arg(indexName(QStringLiteral("sx"), t.name, {c}), t.name, dialect::serialOf(b, c));
    }
    return out;
}

namespace {
// Built by indexName, so long names are shortened and hashed the same way as index names; the same
// name labels the PostgreSQL constraint or the triggers of a 0-link.
QString fkName(const TableDef &t, const Reference &r) { return indexName(QStringLiteral("fk"), t.name, r.columns); }

// Children go with their parent; checked at the commit, so a document's
// header and lines may be written in any order. A changed parent key is
// carried to the children by the saving window itself (its check of what
// it read would miss rows the database had moved already).
QString fkClause(const Reference &r)
{
    // Used inside SQLite's create table and in PostgreSQL's alter table add constraint.
    return QStringLiteral("foreign key (%1) references %2 (%3) on delete cascade deferrable initially deferred")
        .arg(r.columns.join(QLatin1Char(',')), r.parent, r.parentColumns.join(QLatin1Char(',')));
}

// A link whose 0 means "none" cannot be a foreign key: triggers do its work.
QStringList zeroLinkStatements(const TableDef &t, const Reference &r, Backend b)
{
    const QString name = fkName(t, r);
    // Only the first column is used; load() ensures a 0-link has exactly one.
    const QString c = r.columns.first(), p = r.parentColumns.first();
    if (b == Backend::Sqlite) {
        // The trigger fires only for a non-null, non-zero value with no matching parent row; 0 and
        // null pass.
        const QString missing = QStringLiteral("new.%1 is not null and new.%1 <> 0 and not exists (select 1 from %2 where %3 = new.%1)")
                                    .arg(c, r.parent, p);
        const QString refuse = QStringLiteral("begin select raise(abort, 'FOREIGN KEY constraint failed'); end");
        return {
            QStringLiteral("create trigger if not exists %1_ins before insert on %2 when %3 %4").arg(name, t.name, missing, refuse),
            QStringLiteral("create trigger if not exists %1_upd before update of %2 on %3 when %4 %5").arg(name, c, t.name, missing, refuse),
            QStringLiteral("create trigger if not exists %1_del after delete on %2 begin delete from %3 where %4 = old.%5 and %4 <> 0; end")
                .arg(name, r.parent, t.name, c, p),
        };
    }
    // PostgreSQL: checked at the commit like the foreign keys, the parent
    // row share-locked as a foreign key does, so a delete of it meanwhile
    // waits and then takes the child with it.
    const QString key = t.autoColumn();
    // The check runs at commit, and the row may have changed or gone by then. Without an Auto key
    // this re-check is left out; with one, a row whose link no longer holds this value skips the
    // parent check.
    const QString stillThere = key.isEmpty() ? QString()
                                             : QStringLiteral("perform 1 from %1 where %2 = new.%2 and %3 = new.%3; "
                                                              "if not found then return null; end if; ")
                                                   .arg(t.name, key, c);
    // The error text and the errcode foreign_key_violation match a real foreign key failure, so a
    // 0-link fault reads and is coded the same way. Each trigger is dropped before it is created,
    // so the list can run again.
    return {
        QStringLiteral("create or replace function qx_%1() returns trigger language plpgsql as $qx$ begin %2"
                       "perform 1 from %3 where %4 = new.%5 for key share; "
                       "if not found then raise exception 'insert or update on table \"%6\" violates foreign key constraint \"%1\"' "
                       "using errcode = 'foreign_key_violation'; end if; return null; end $qx$")
            .arg(name, stillThere, r.parent, p, c, t.name.toLower()),
        QStringLiteral("drop trigger if exists %1 on %2").arg(name, t.name),
        QStringLiteral("create constraint trigger %1 after insert or update of %2 on %3 deferrable initially deferred "
                       "for each row when (new.%2 is not null and new.%2 <> 0) execute function qx_%1()")
            .arg(name, c, t.name),
        QStringLiteral("create or replace function qx_%1_del() returns trigger language plpgsql as $qx$ begin "
                       "delete from %2 where %3 = old.%4 and %3 <> 0; return null; end $qx$")
            .arg(name, t.name, c, p),
        QStringLiteral("drop trigger if exists %1_del on %2").arg(name, r.parent),
        QStringLiteral("create trigger %1_del after delete on %2 for each row execute function qx_%1_del()").arg(name, r.parent),
    };
}

// Looks only in the current schema, so a constraint of the same name in another schema does not
// count.
bool hasPgConstraint(QSqlDatabase db, const QString &name)
{
    return QueryValue(QStringLiteral("select count(*) from pg_constraint c join pg_namespace n on n.oid = c.connamespace "
                                     "where c.conname = ? and n.nspname = current_schema()"),
                      {name}, db)
               .toInt()
        > 0;
}

// What a table's links need beside its create statement: PostgreSQL's
// foreign keys (added once every table exists) and the triggers of 0-links.
QStringList relationStatements(const TableDef &t, Backend b)
{
    QStringList out;
    for (const Reference &r : t.references) {
        if (r.zeroIsNone)
            out << zeroLinkStatements(t, r, b);
        else if (b == Backend::Postgres)
            out << QStringLiteral("alter table %1 add constraint %2 %3").arg(t.name, fkName(t, r), fkClause(r));
    }
    return out;
}
} // namespace

// The first statement is always the create table and the rest are index statements; remakeWithKeys
// relies on that order.
QStringList createStatements(const TableDef &t, Backend b)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << c.name + QLatin1Char(' ') + columnType(c.type, b);
    if (b == Backend::Sqlite)
        for (const Reference &r : t.references)
            if (!r.zeroIsNone)
                cols << fkClause(r);
    QStringList out;
    out << QStringLiteral("create table %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
    out << indexStatements(t, b);
    return out;
}

// Runs a statement with no bound values and discards the result.
static void exec(QSqlDatabase db, const QString &sql) { Query(sql, {}, db); }

static void writeVersion(QSqlDatabase db, int v)
{
    // SysSchema keeps a single row: the old one is deleted before the new version and time are
    // written.
    exec(db, QStringLiteral("delete from SysSchema"));
    Query(QStringLiteral("insert into SysSchema (SchemaVersion, UpgradedAt) values (?, ?)"),
          {v, QDateTime::currentDateTime()}, db);
}

// Everything happens in one transaction. All tables are made before any relation statements,
// because PostgreSQL foreign keys and the triggers need their parent tables to exist. The default
// rows go in before the version is written.
void create(QSqlDatabase db, const SchemaRegistry &registry, bool withVersion)
{
    const Backend b = Db::backend(db);
    {
        Transaction tx(db);
        for (const TableDef &t : registry.tables())
            for (const QString &s : createStatements(t, b))
                exec(db, s);
        for (const TableDef &t : registry.tables())
            for (const QString &s : relationStatements(t, b))
                exec(db, s);
        Db::forgetSchemaCache(db);
        insertRows(db, registry);
        // The search index is added only to a registry that defines TGoods, so the list-db
        // registry can be created without it.
        if (registry.table(QStringLiteral("TGoods")))
            addGoodsSearchIndex(db);
        if (withVersion)
            writeVersion(db, currentVersion());
        tx.commit();
    }
    Db::forgetSchemaCache(db);
}

// Returns 0 when there is no SysSchema table; max() is read in case more than one row is present.
int version(QSqlDatabase db)
{
    Db::forgetSchemaCache(db);
    if (!Db::hasTable(QStringLiteral("SysSchema"), db))
        return 0;
    return QueryValue(QStringLiteral("select max(SchemaVersion) from SysSchema"), {}, db).toInt();
}

// Brings a database from its stored version to target, one step at a time. A database already at
// target runs nothing.
void upgrade(QSqlDatabase db, const QList<Step> &steps, int target)
{
    const int v = version(db);
    if (v == 0)
        throw Error(QStringLiteral("这不是本程序的账套数据库（没有版本记录）。"));
    if (v > target)
        throw Error(QStringLiteral("账套数据库的版本（%1）比本程序支持的版本（%2）新，请使用新版程序打开。")
                        .arg(v)
                        .arg(target));
    // SQLite remakes tables in some steps; their rows are checked by the
    // step itself, not row by row while they move.
    const bool sqlite = Db::backend(db) == Backend::Sqlite && v < target;
    if (sqlite)
        exec(db, QStringLiteral("pragma foreign_keys = off"));
    // The guard turns foreign keys back on when the function leaves, also when a step throws.
    const auto keysBack = qScopeGuard([&] {
        if (sqlite)
            QSqlQuery(db).exec(QStringLiteral("pragma foreign_keys = on"));
    });
    for (int next = v + 1; next <= target; ++next) {
        const Step *step = nullptr;
        // If two steps share a target version, the later one in the list is used.
        for (const Step &s : steps)
            if (s.to == next)
                step = &s;
        if (!step)
            throw Error(QStringLiteral("缺少从版本 %1 升级到 %2 的步骤。").arg(next - 1).arg(next));
        // Each step commits together with its version number, so a failure leaves the database at
        // the last completed version.
        Transaction tx(db);
        step->apply(db);
        writeVersion(db, next);
        tx.commit();
        Db::forgetSchemaCache(db);
    }
}

// Adds the Auto key column to an existing table. Nothing is done when the table has no Auto
// column, is absent, or already has it.
void addKeyColumn(QSqlDatabase db, const TableDef &t)
{
    const QString key = t.autoColumn();
    Db::forgetSchemaCache(db);
    if (key.isEmpty() || !Db::hasTable(t.name, db) || Db::hasColumn(t.name, key, db))
        return;
    const Backend b = Db::backend(db);
    if (b == Backend::Postgres) {
        exec(db, QStringLiteral("alter table %1 add column %2 %3").arg(t.name, key, columnType(ColType::Auto, b)));
        Db::forgetSchemaCache(db);
        return;
    }
    // SQLite cannot add a key column: the rows move into the table made anew.
    QStringList cols;
    // The copy list leaves out the key, so the new table numbers the old rows itself; columns the
    // old table lacks are also left out.
    for (const ColumnDef &c : t.columns)
        if (c.name != key && Db::hasColumn(t.name, c.name, db))
            cols << c.name;
    const QString old = t.name + QStringLiteral("_old");
    exec(db, QStringLiteral("alter table %1 rename to %2").arg(t.name, old));
    // Only indexes with SQL text are dropped: they moved with the renamed table and keep their
    // names, which createStatements would reuse. Indexes SQLite makes itself have no SQL text.
    QSqlQuery q = Query(QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = ? and sql is not null"), {old}, db);
    QStringList indexes;
    while (q.next())
        indexes << q.value(0).toString();
    for (const QString &i : indexes)
        exec(db, QStringLiteral("drop index \"%1\"").arg(i));
    for (const QString &s : createStatements(t, b))
        exec(db, s);
    const QString list = cols.join(QLatin1Char(','));
    exec(db, QStringLiteral("insert into %1 (%2) select %2 from %3").arg(t.name, list, old));
    exec(db, QStringLiteral("drop table %1").arg(old));
    Db::forgetSchemaCache(db);
}

// Adds what the registry has and the database lacks. Missing tables are made whole; existing
// tables get their missing non-Auto columns and their index statements again.
void addMissing(QSqlDatabase db, const SchemaRegistry &registry)
{
    const Backend b = Db::backend(db);
    Db::forgetSchemaCache(db);
    QList<const TableDef *> made;
    for (const TableDef &t : registry.tables()) {
        if (!Db::hasTable(t.name, db)) {
            for (const QString &s : createStatements(t, b))
                exec(db, s);
            made << &t;
            continue;
        }
        for (const ColumnDef &c : t.columns)
            if (!Db::hasColumn(t.name, c.name, db) && c.type != ColType::Auto)
                exec(db, QStringLiteral("alter table %1 add column %2 %3").arg(t.name, c.name, columnType(c.type, b)));
        for (const QString &s : indexStatements(t, b))
            exec(db, s);
    }
    // Relation statements are issued only for tables made here; links of tables that already
    // existed are left to addRelations.
    for (const TableDef *t : made)
        for (const QString &s : relationStatements(*t, b))
            exec(db, s);
    Db::forgetSchemaCache(db);
}

namespace {
// Example: child c, column A, parent column B, zero-is-none: "c.A is not null and c.A <> 0 and not
// exists (select 1 from Parent p where p.B = c.A)". For other links, rows with a null column are
// never orphans.
QString orphanCondition(const Reference &r, const QString &child)
{
    QStringList have, match;
    for (int i = 0; i < r.columns.size(); ++i) {
        have << QStringLiteral("%1.%2 is not null").arg(child, r.columns.at(i));
        if (r.zeroIsNone)
            have << QStringLiteral("%1.%2 <> 0").arg(child, r.columns.at(i));
        match << QStringLiteral("p.%1 = %2.%3").arg(r.parentColumns.at(i), child, r.columns.at(i));
    }
    return QStringLiteral("%1 and not exists (select 1 from %2 p where %3)")
        .arg(have.join(QStringLiteral(" and ")), r.parent, match.join(QStringLiteral(" and ")));
}

qint64 orphanCount(QSqlDatabase db, const TableDef &t, const Reference &r)
{
    return QueryValue(QStringLiteral("select count(*) from %1 c where %2").arg(t.name, orphanCondition(r, QStringLiteral("c"))), {}, db)
        .toLongLong();
}

// SQLite declares foreign keys only when a table is made: the table is made
// anew beside the old one and takes its rows and its key counter.
void remakeWithKeys(QSqlDatabase db, const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        if (Db::hasColumn(t.name, c.name, db))
            cols << c.name;
    // The AUTOINCREMENT counter is read before the old table is dropped, so the remade table never
    // reuses a key number handed out before.
    const QVariant seq = QueryValue(QStringLiteral("select seq from sqlite_sequence where name = ?"), {t.name}, db);
    const QString fresh = t.name + QStringLiteral("_new");
    QString create = createStatements(t, Backend::Sqlite).first();
    // Swaps only the leading "create table T " for "create table T_new ", leaving the column list
    // and key clauses as they are.
    create.replace(0, QStringLiteral("create table %1 ").arg(t.name).size(), QStringLiteral("create table %1 ").arg(fresh));
    exec(db, create);
    const QString list = cols.join(QLatin1Char(','));
    exec(db, QStringLiteral("insert into %1 (%2) select %2 from %3").arg(fresh, list, t.name));
    exec(db, QStringLiteral("drop table %1").arg(t.name));
    exec(db, QStringLiteral("alter table %1 rename to %2").arg(fresh, t.name));
    // Dropping the old table dropped its indexes, so they are made again on the renamed table.
    for (const QString &s : indexStatements(t, Backend::Sqlite))
        exec(db, s);
    if (!seq.isNull() && !t.autoColumn().isEmpty()) {
        Query(QStringLiteral("delete from sqlite_sequence where name = ?"), {t.name}, db);
        Query(QStringLiteral("insert into sqlite_sequence (name, seq) values (?, ?)"), {t.name, seq}, db);
    }
    Db::forgetSchemaCache(db);
}
} // namespace

// Adds the database-enforced links of existing tables. On SQLite a table that has ordinary links
// but declares no foreign keys is remade; on PostgreSQL each missing constraint is added. 0-link
// triggers are reissued on both backends. Orphaned rows found afterwards are added to the upgrade
// notes.
void addRelations(QSqlDatabase db, const SchemaRegistry &registry)
{
    const Backend b = Db::backend(db);
    Db::forgetSchemaCache(db);
    for (const TableDef &t : registry.tables()) {
        if (t.references.isEmpty() || !Db::hasTable(t.name, db))
            continue;
        bool keys = false;
        // Records whether the table has any link other than a 0-link, since only those need
        // declared foreign keys.
        for (const Reference &r : t.references)
            keys = keys || !r.zeroIsNone;
        if (b == Backend::Sqlite) {
            if (keys && QueryValue(QStringLiteral("select count(*) from pragma_foreign_key_list(?)"), {t.name}, db).toInt() == 0)
                remakeWithKeys(db, t);
        } else {
            for (const Reference &r : t.references) {
                if (r.zeroIsNone || hasPgConstraint(db, fkName(t, r)))
                    continue;
                // Rows already orphaned keep the key from being checked;
                // they stay and are reported, new writes are checked.
                exec(db, QStringLiteral("alter table %1 add constraint %2 %3 not valid").arg(t.name, fkName(t, r), fkClause(r)));
                // The constraint is validated only when no orphan exists; otherwise it stays not
                // valid.
                if (orphanCount(db, t, r) == 0)
                    exec(db, QStringLiteral("alter table %1 validate constraint %2").arg(t.name, fkName(t, r)));
            }
        }
        for (const Reference &r : t.references)
            if (r.zeroIsNone)
                for (const QString &s : zeroLinkStatements(t, r, b))
                    exec(db, s);
    }
    const QStringList found = describeOrphans(orphans(db, registry));
    if (!found.isEmpty())
        upgradeNotes() << found;
}

// Tables or parent tables missing from the database are skipped; only links with at least one
// orphan are returned.
QList<Orphans> orphans(QSqlDatabase db, const SchemaRegistry &registry)
{
    QList<Orphans> out;
    for (const TableDef &t : registry.tables()) {
        if (!Db::hasTable(t.name, db))
            continue;
        for (const Reference &r : t.references) {
            if (!Db::hasTable(r.parent, db))
                continue;
            if (const qint64 n = orphanCount(db, t, r))
                out << Orphans{t.name, r.parent, n};
        }
    }
    return out;
}

// Names each table with the part of its remark before the first full-width colon or parenthesis.
// Example: remark "Customer：details" on TCust gives "TCust（Customer）". Without a remark the name
// is followed by a space.
QStringList describeOrphans(const QList<Orphans> &found)
{
    QStringList out;
    for (const Orphans &o : found) {
        const TableDef *t = SchemaRegistry::working().table(o.table);
        const TableDef *p = SchemaRegistry::working().table(o.parent);
        auto named = [](const TableDef *d, const QString &name) {
            const QString what = d ? d->remark.section(QStringLiteral("："), 0, 0).section(QStringLiteral("（"), 0, 0) : QString();
            return what.isEmpty() ? name + QLatin1Char(' ') : QStringLiteral("%1（%2）").arg(name, what);
        };
        out << QStringLiteral("孤立记录：表 %1中有 %2 条记录，其上级记录在表 %3中已不存在。")
                   .arg(named(t, o.table))
                   .arg(o.count)
                   .arg(named(p, o.parent));
    }
    return out;
}

// Swapping with an empty list hands the notes to the caller and clears them in one step.
QStringList takeUpgradeNotes()
{
    QStringList out;
    out.swap(upgradeNotes());
    return out;
}

// Null and invalid values stay a null QVariant. For Bool, the string "1" and "true" in any case
// give true, and any other string such as "yes" gives false.
QVariant toColumnValue(ColType type, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (type) {
    case ColType::Auto:
    case ColType::Int: return v.toLongLong();
    case ColType::Float: return v.toDouble();
    case ColType::Bool:
        if (v.typeId() == QMetaType::QString)
            return v.toString() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return v.toBool();
    case ColType::Date: return toDate(v);
    case ColType::DateTime: return toDateTime(v);
    case ColType::Blob: return v.toByteArray();
    case ColType::Text:
    case ColType::Memo: return v.toString();
    }
    // Reached only for a type outside the enumeration; the value is returned unchanged.
    return v;
}

// An empty onlyTables means every rows file. One statement is prepared per rows file and reused
// for each row. keep may skip rows. The first failure throws, naming the file. There is no
// transaction here, so create() wraps it in its own.
void insertRows(QSqlDatabase db, const SchemaRegistry &registry, const QStringList &onlyTables, const RowFilter &keep)
{
    const Backend b = Db::backend(db);
    for (const DefaultRows &rows : registry.rows()) {
        if (!onlyTables.isEmpty() && !onlyTables.contains(rows.table, Qt::CaseInsensitive))
            continue;
        QStringList marks;
        for (int i = 0; i < rows.columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(db);
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(rows.table, rows.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (!q.prepare(sql))
            throw Error(QStringLiteral("无法写入默认数据（%1）：%2").arg(rows.source, q.lastError().text()));
        for (const QVariantList &r : rows.rows) {
            if (keep && !keep(rows, r))
                continue;
            for (int i = 0; i < r.size(); ++i)
                q.bindValue(i, dialect::bindValue(b, r.at(i)));
            if (!q.exec())
                throw Error(QStringLiteral("无法写入默认数据（%1）：%2").arg(rows.source, q.lastError().text()));
        }
    }
}

// Inserts only default rows whose keyColumn value, compared as text, is not yet in the table; a
// missing table is left alone. Example: table holds GridID 1 and 2, defaults have 1, 2, 3, so only
// 3 is inserted.
void insertMissingRows(QSqlDatabase db, const SchemaRegistry &registry, const QString &table, const QString &keyColumn)
{
    if (!Db::hasTable(table, db))
        return;
    QSet<QString> held;
    {
        QSqlQuery q = Query(QStringLiteral("select distinct %1 from %2").arg(keyColumn, table), {}, db);
        while (NextRow(q))
            held.insert(q.value(0).toString());
    }
    insertRows(db, registry, {table}, [&](const DefaultRows &rows, const QVariantList &row) {
        for (qsizetype i = 0; i < rows.columns.size(); ++i)
            if (rows.columns.at(i).compare(keyColumn, Qt::CaseInsensitive) == 0)
                return !held.contains(row.value(i).toString());
        // A rows file without the key column inserts nothing, because no row can be checked for
        // being present.
        return false;
    });
}

} // namespace schema
} // namespace qx
