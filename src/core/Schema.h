#pragma once
#include "Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace qx {

enum class ColType { Auto, Int, Float, Bool, Text, Memo, Date, DateTime, Blob };

struct ColumnDef {
    QString name;
    ColType type = ColType::Text;
};

// A child table's link to its parent row. The database refuses a child
// whose parent is gone and deletes the children with their parent.
struct Reference {
    QStringList columns;       // in the child table
    QString parent;            // parent table
    QStringList parentColumns; // the parent's key, same order
    bool zeroIsNone = false;   // 0 in the (single) column means "no parent"
};

struct TableDef {
    QString name;
    QString remark;
    QString owner; // subsystem folder that delivers it
    QList<ColumnDef> columns;
    QList<QStringList> indexes;
    QList<QStringList> unique;
    QStringList docno;
    QList<Reference> references;

    const ColumnDef *column(const QString &name) const; // case-insensitive
    QString autoColumn() const;                         // empty when none
};

// Rows a new database is delivered with.
struct DefaultRows {
    QString source; // resource path, for messages
    QString table;
    QStringList columns;
    QList<QVariantList> rows;
};

// Tables and delivered rows read from the subsystems' data files.
class SchemaRegistry {
public:
    // Every working-database table of every subsystem.
    static const SchemaRegistry &working();
    // The account-set list database.
    static const SchemaRegistry &listDb();

    // Reads schema and row files below the given resource or file folders.
    static SchemaRegistry load(const QStringList &schemaFiles, const QStringList &rowFiles);

    const QList<TableDef> &tables() const { return m_tables; }
    const TableDef *table(const QString &name) const;
    const QList<DefaultRows> &rows() const { return m_rows; }

private:
    QList<TableDef> m_tables;
    QList<DefaultRows> m_rows;
};

namespace schema {

// Version of the working database this program writes.
int currentVersion();

// One upgrade step: brings a database from version `to - 1` to `to`.
struct Step {
    int to;
    std::function<void(QSqlDatabase)> apply;
};
const QList<Step> &steps();

QString columnType(ColType type, Backend backend);
QStringList createStatements(const TableDef &table, Backend backend);

// Creates every table, index and delivered row in an empty database and
// records the version; one transaction, nothing left behind on failure.
void create(QSqlDatabase db, const SchemaRegistry &registry = SchemaRegistry::working(),
            bool withVersion = true);

// Version recorded in the database; 0 when it records none.
int version(QSqlDatabase db);

// True when a database of `version` must hold the table (the column, when
// given): everything of this program's layout except what later versions
// added, which their upgrade steps add.
bool requiredIn(int version, const QString &table, const QString &column = QString());
// True for tables the back end or the goods search keeps beside ours.
bool isInternalTable(const QString &table);
// What keeps a database of `version`, holding `tables` (each with the
// columns `columnsOf` gives), from being a whole account set of this
// program: no or a newer version, a missing table or column, a table that
// is not ours. Empty when it is one.
QStringList layoutProblems(int version, const QStringList &tables,
                           const std::function<QStringList(const QString &table)> &columnsOf);

// Brings an older database up to date step by step, each step in its own
// transaction; refuses (qx::Error, nothing touched) a newer one.
void upgrade(QSqlDatabase db, const QList<Step> &steps = schema::steps(),
             int target = currentVersion());

// Adds whatever tables, columns and indexes of the registry the database
// lacks (used by upgrade steps).
void addMissing(QSqlDatabase db, const SchemaRegistry &registry = SchemaRegistry::working());
// Gives an existing table the generated key its definition has, keeping its rows.
void addKeyColumn(QSqlDatabase db, const TableDef &table);

// Inserts delivered rows (of `onlyTables` when given; those `keep` accepts
// when given).
using RowFilter = std::function<bool(const DefaultRows &rows, const QVariantList &row)>;
void insertRows(QSqlDatabase db, const SchemaRegistry &registry, const QStringList &onlyTables = {}, const RowFilter &keep = {});

// Inserts the delivered rows of `table` whose `keyColumn` value the table
// does not hold at all yet (a grid layout added by a newer program: its
// DicGrid row and every one of its DicGrids rows); rows of keys the table
// holds are left as the firm keeps them.
void insertMissingRows(QSqlDatabase db, const SchemaRegistry &registry, const QString &table, const QString &keyColumn);

// Declares the registry's relations in a database that lacks them (upgrade
// step): PostgreSQL gets each foreign key unchecked first, then checked when
// no orphan stands in the way; SQLite child tables are made anew with their
// keys, keeping rows and key counters. Orphans are kept, never deleted.
void addRelations(QSqlDatabase db, const SchemaRegistry &registry = SchemaRegistry::working());

// Child rows whose parent row does not exist.
struct Orphans {
    QString table;
    QString parent;
    qint64 count = 0;
};
QList<Orphans> orphans(QSqlDatabase db, const SchemaRegistry &registry = SchemaRegistry::working());
// "孤立记录：TQuos 3 条（TQuo 中没有其上级记录）" lines, one per table.
QStringList describeOrphans(const QList<Orphans> &found);

// Things an upgrade wants the operator told once (orphans found, revision
// numbers renumbered); taking them clears them.
QStringList takeUpgradeNotes();

// Converts a stored or JSON value to what the column type needs.
QVariant toColumnValue(ColType type, const QVariant &value);

} // namespace schema
} // namespace qx
