/*
 * Builds the where-condition that finds goods whose text columns contain a fragment, and creates,
 * fills and removes the index that speeds that search up. The condition always holds one LIKE per
 * column. On SQLite it adds an FTS5 trigram prefilter when the fragment is long enough, the FTS
 * table exists and every column is indexed. The SQLite index is an external-content FTS5 table
 * kept in step by triggers, which insertInBulk suspends during a load and then catches up in one
 * statement; on PostgreSQL it is a pg_trgm GIN index per column.
 */
#include "GoodsSearch.h"
#include "Numbering.h"

namespace qx {

namespace {

// FTS5 trigram matching needs whole trigrams; shorter text finds nothing.
constexpr int kMinIndexedChars = 3;

// Makes an FTS5 string so the fragment is matched as text, not query syntax: an embedded double
// quote is doubled and the whole is quoted, so ab"c becomes "ab""c".
QString ftsPhrase(const QString &fragment)
{
    QString q = fragment;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString checkedColumns(const QStringList &columns, const QString &sep)
{
    QStringList out;
    for (const QString &c : columns)
        out << dialect::identifier(c);
    return out.join(sep);
}

} // namespace

SqlCondition GoodsFragmentScanCondition(const QString &fragment, const QStringList &columns, QSqlDatabase db)
{
    SqlCondition c;
    const QString like = dialect::like(Db::backend(db));
    // One pattern, the escaped fragment between % signs, is bound once per column, so params gets
    // one value for each mark.
    const QString pattern = QLatin1Char('%') + EscapeLike(fragment) + QLatin1Char('%');
    QStringList parts;
    for (const QString &col : columns) {
        parts << QStringLiteral("TGoods.%1%2? escape '\\'").arg(dialect::identifier(col), like);
        c.params << pattern;
    }
    c.sql = QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return c;
}

SqlCondition GoodsFragmentCondition(const QString &fragment, const QStringList &columns, QSqlDatabase db)
{
    // The scan is the base. The FTS clause is added only on SQLite, only for a fragment of at
    // least three code points (toUcs4 counts a surrogate pair once), and only when the FTS table
    // exists.
    SqlCondition c = GoodsFragmentScanCondition(fragment, columns, db);
    // PostgreSQL picks its trigram indexes for the LIKE itself.
    if (Db::backend(db) != Backend::Sqlite || fragment.toUcs4().size() < kMinIndexedChars
        || !Db::hasTable(QLatin1String(schema::kGoodsFts), db))
        return c;
    // The FTS filter names the requested columns, so each must be an indexed column (compared
    // case-insensitively); any other column leaves the plain scan.
    for (const QString &col : columns)
        if (!schema::goodsSearchColumns().contains(col, Qt::CaseInsensitive))
            return c;
    // FTS5 folds case at least as widely as LIKE, so its rows are a superset
    // of the LIKE's; the LIKE stays as the exact filter.
    c.sql += QStringLiteral(" and TGoods.GoodsID in (select rowid from %1 where %1 match ?)").arg(QLatin1String(schema::kGoodsFts));
    // FTS5's {cols} : phrase form limits the match to the named columns, for example {GoodsCode
    // GoodsName} : "abc". Its value is appended last because its mark comes last.
    c.params << QStringLiteral("{%1} : %2").arg(checkedColumns(columns, QStringLiteral(" ")), ftsPhrase(fragment));
    return c;
}

namespace schema {

const QStringList &goodsSearchColumns()
{
    static const QStringList c{QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"),
                               QStringLiteral("GoodsModel")};
    return c;
}

static void addSqlite(QSqlDatabase db)
{
    const QString fts = QLatin1String(kGoodsFts);
    const QString cols = checkedColumns(goodsSearchColumns(), QStringLiteral(", "));
    QStringList news, olds;
    for (const QString &c : goodsSearchColumns()) {
        news << QStringLiteral("new.") + c;
        olds << QStringLiteral("old.") + c;
    }
    // Asked before the create, so that only a table created just now is filled by the rebuild
    // below.
    const bool existed = Db::hasTable(fts, db);
    // External content: the text stays only in TGoods.
    Query(QStringLiteral("create virtual table if not exists %1 using fts5(%2, content='TGoods', content_rowid='GoodsID', "
                         "tokenize='trigram')")
              .arg(fts, cols),
          {}, db);
    const QString ins = QStringLiteral("insert into %1 (rowid, %2) values (new.GoodsID, %3);").arg(fts, cols, news.join(QStringLiteral(", ")));
    // An external-content table removes a row's tokens through the 'delete' command given the old
    // values, which is why del passes them.
    const QString del = QStringLiteral("insert into %1 (%1, rowid, %2) values ('delete', old.GoodsID, %3);")
                            .arg(fts, cols, olds.join(QStringLiteral(", ")));
    Query(QStringLiteral("create trigger if not exists tr_tgoods_fts_ins after insert on TGoods begin %1 end").arg(ins), {}, db);
    Query(QStringLiteral("create trigger if not exists tr_tgoods_fts_del after delete on TGoods begin %1 end").arg(del), {}, db);
    // Price edits touch many rows and leave the index alone.
    Query(QStringLiteral("create trigger if not exists tr_tgoods_fts_upd after update of GoodsID, %1 on TGoods begin %2 %3 end")
              .arg(cols, del, ins),
          {}, db);
    if (!existed)
        Query(QStringLiteral("insert into %1 (%1) values ('rebuild')").arg(fts), {}, db);
}

static void addPostgres(QSqlDatabase db)
{
    {
        // Without the extension (not installed, no right to create it) the
        // search scans, as before.
        Transaction sp(db);
        // Each step has its own Transaction. A failed extension create returns with no index; a
        // failed index create below skips only that index.
        if (!ExecSql(QStringLiteral("create extension if not exists pg_trgm"), {}, db))
            return;
        sp.commit();
    }
    for (const QString &c : goodsSearchColumns()) {
        Transaction sp(db);
        if (ExecSql(QStringLiteral("create index if not exists tx_tgoods_%1 on TGoods using gin (%2 gin_trgm_ops)")
                        .arg(c.toLower(), dialect::identifier(c)),
                    {}, db))
            sp.commit();
    }
}

void addGoodsSearchIndex(QSqlDatabase db)
{
    // The cache is cleared before so hasTable sees current tables, and again after so the new
    // objects are seen.
    Db::forgetSchemaCache(db);
    if (!Db::hasTable(QStringLiteral("TGoods"), db))
        return;
    if (Db::backend(db) == Backend::Postgres)
        addPostgres(db);
    else
        addSqlite(db);
    Db::forgetSchemaCache(db);
}

void insertInBulk(QSqlDatabase db, const QString &table, const std::function<void()> &insert)
{
    // The trigger's stored create statement is kept for recreating it. It is empty on PostgreSQL,
    // for another table, or when the trigger is missing, and then insert just runs.
    const QString trigger = QStringLiteral("tr_tgoods_fts_ins");
    const QString create =
        Db::backend(db) == Backend::Sqlite && table.compare(QLatin1String("TGoods"), Qt::CaseInsensitive) == 0
            ? QueryValue(QStringLiteral("select sql from sqlite_master where type = 'trigger' and name = ?"), {trigger}, db).toString()
            : QString();
    if (create.isEmpty()) {
        insert();
        return;
    }
    // New goods get higher keys than every earlier one (autoincrement).
    const qint64 last = QueryValue(QStringLiteral("select coalesce(max(GoodsID), 0) from TGoods"), {}, db).toLongLong();
    Query(QStringLiteral("drop trigger %1").arg(trigger), {}, db);
    insert();
    const QString cols = checkedColumns(goodsSearchColumns(), QStringLiteral(", "));
    Query(QStringLiteral("insert into %1 (rowid, %2) select GoodsID, %2 from TGoods where GoodsID > ?").arg(QLatin1String(kGoodsFts), cols), {last},
          db);
    Query(create, {}, db);
}

void dropGoodsSearchIndex(QSqlDatabase db)
{
    if (Db::backend(db) == Backend::Postgres) {
        for (const QString &c : goodsSearchColumns())
            Query(QStringLiteral("drop index if exists tx_tgoods_%1").arg(c.toLower()), {}, db);
    } else {
        for (const char *t : {"ins", "del", "upd"})
            Query(QStringLiteral("drop trigger if exists tr_tgoods_fts_%1").arg(QLatin1String(t)), {}, db);
        Query(QStringLiteral("drop table if exists %1").arg(QLatin1String(kGoodsFts)), {}, db);
    }
    Db::forgetSchemaCache(db);
}

} // namespace schema
} // namespace qx
