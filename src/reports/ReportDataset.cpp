/*
 * Implements the datasets reports read: rows held in memory, a subset view onto another dataset,
 * and a SQL statement loaded on demand with master/detail links, plus the registry that resolves
 * names. A SqlDataset loads on first access through ensure(). Moving a master's current row marks
 * each of its details, transitively, as unloaded, so the next access re-runs their statements with
 * values from the master's new row. Masters and details hold raw pointers to each other and unlink
 * both ways on destruction or re-parenting. DatasetRegistry asks ReportSources first and otherwise
 * creates the company and operator datasets on demand, keeping them until refreshStandard.
 */
#include "ReportDataset.h"

#include "core/Database.h"
#include "core/Schema.h"
#include "core/Session.h"

#include <QHash>

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace qx {

// --------------------------------------------------------------------
TableDataset::TableDataset(QString name, QStringList fields, QList<QVariantList> rows)
    : m_name(std::move(name)), m_fields(std::move(fields))
{
    // Goes through setRows, so the current row starts at 0 when there are rows and at −1 when
    // there are none.
    setRows(std::move(rows));
}

QVariant TableDataset::value(int row, int field) const
{
    // An out-of-range row or field gives an invalid QVariant, and rows shorter than the field list
    // are allowed.
    if (row < 0 || row >= m_rows.size())
        return {};
    const QVariantList &r = m_rows.at(row);
    return field >= 0 && field < r.size() ? r.at(field) : QVariant();
}

void TableDataset::setCurrentRow(int row)
{
    // Clamped into range: with 3 rows, setCurrentRow(7) gives 2 and setCurrentRow(-5) gives 0. An
    // empty table stays at −1.
    m_current = m_rows.isEmpty() ? -1 : std::clamp(row, 0, int(m_rows.size()) - 1);
}

void TableDataset::setRows(QList<QVariantList> rows)
{
    m_rows = std::move(rows);
    m_current = m_rows.isEmpty() ? -1 : 0;
}

// --------------------------------------------------------------------
namespace {

// Column spelling and type by lower-case name, from the tables' definitions:
// PostgreSQL folds names to lower case and SQLite keeps dates as text, so
// both are put back the way the system writes them.
const QHash<QString, ColumnDef> &knownColumns()
{
    // Built once, on the first call, from the working schema, so later schema changes are not
    // seen. When tables share a column name, the first definition found wins.
    static const QHash<QString, ColumnDef> m = [] {
        QHash<QString, ColumnDef> h;
        for (const TableDef &t : SchemaRegistry::working().tables())
            for (const ColumnDef &c : t.columns)
                if (!h.contains(c.name.toLower()))
                    h.insert(c.name.toLower(), c);
        return h;
    }();
    return m;
}

} // namespace

SqlDataset::SqlDataset(QString name, QString sql, QVariantList params, QSqlDatabase db)
    : m_name(std::move(name)), m_sql(std::move(sql)), m_params(std::move(params)),
      m_connection(db.isValid() ? db.connectionName() : QString::fromLatin1(Db::kWorking))
{
}

SqlDataset::~SqlDataset()
{
    // Unlinks in both directions, so neither master nor details keep a pointer to this object.
    if (m_master)
        std::erase(m_master->m_details, this);
    for (SqlDataset *d : m_details)
        d->m_master = nullptr;
}

void SqlDataset::setMaster(SqlDataset *master, QStringList masterFields)
{
    // Detaches from the previous master before attaching; a null master just detaches. Either way
    // the rows are read again on next use.
    if (m_master)
        std::erase(m_master->m_details, this);
    m_master = master;
    m_masterFields = std::move(masterFields);
    if (m_master)
        m_master->m_details.push_back(this);
    m_loaded = false;
}

void SqlDataset::ensure() const
{
    if (m_loaded)
        return;
    // Master values are appended after the fixed parameters in masterFields order. Without a
    // master, nulls are bound in their place.
    QVariantList params = m_params;
    for (const QString &f : m_masterFields)
        params << (m_master ? m_master->currentValue(f) : QVariant());
    // Looks the connection up by name without opening it.
    QSqlQuery q = Query(m_sql, params, QSqlDatabase::database(m_connection, false));
    m_fields.clear();
    const QSqlRecord rec = q.record();
    std::vector<const ColumnDef *> defs;
    for (int i = 0; i < rec.count(); ++i) {
        // Each result column is matched to the schema case-insensitively. Known columns take the
        // schema's spelling and unknown ones keep the driver's.
        const auto it = knownColumns().constFind(rec.fieldName(i).toLower());
        defs.push_back(it == knownColumns().constEnd() ? nullptr : &*it);
        m_fields << (defs.back() ? defs.back()->name : rec.fieldName(i));
    }
    m_rows.clear();
    while (NextRow(q)) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = q.value(i);
            // Only non-null values of known, non-Auto columns are converted to the column's type;
            // everything else passes unchanged.
            row << (defs[i] && defs[i]->type != ColType::Auto && !v.isNull() ? schema::toColumnValue(defs[i]->type, v) : v);
        }
        m_rows << row;
    }
    // Every load puts the current row back on the first row.
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_loaded = true;
}

QStringList SqlDataset::fieldNames() const
{
    ensure();
    return m_fields;
}

int SqlDataset::rowCount() const
{
    ensure();
    return int(m_rows.size());
}

QVariant SqlDataset::value(int row, int field) const
{
    ensure();
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows.at(row).at(field);
}

int SqlDataset::currentRow() const
{
    ensure();
    return m_current;
}

void SqlDataset::setCurrentRow(int row)
{
    ensure();
    // Clamped like TableDataset. Details are told only when the row really changes, so setting the
    // same row does not force them to reload.
    const int r = m_rows.isEmpty() ? -1 : std::clamp(row, 0, int(m_rows.size()) - 1);
    if (r == m_current)
        return;
    m_current = r;
    for (SqlDataset *d : m_details)
        d->masterMoved();
}

void SqlDataset::masterMoved()
{
    m_loaded = false; // read again on next use: most masters move far more often than details are read
    for (SqlDataset *d : m_details)
        d->masterMoved();
}

void SqlDataset::reload()
{
    // Does not query now: it marks this dataset and its details for loading on next access.
    masterMoved();
}

// --------------------------------------------------------------------
DatasetRegistry &DatasetRegistry::global()
{
    static DatasetRegistry r;
    return r;
}

void DatasetRegistry::add(ReportDataset *dataset) { ReportSources::global().add(dataset); }

void DatasetRegistry::remove(ReportDataset *dataset) { ReportSources::global().remove(dataset); }

ReportDataset *DatasetRegistry::find(const QString &name) const
{
    // A dataset offered by a window takes precedence, even over the standard names.
    if (ReportDataset *d = ReportSources::global().find(name))
        return d;
    // Without an open database, the standard datasets are not created.
    if (!Db::isOpen())
        return nullptr;
    if (name == QString::fromUtf16(kCompanyDataset)) {
        // Created once and cached. The operator dataset binds the operator code when it is
        // created, so a change of operator is seen only after refreshStandard.
        if (!m_company)
            m_company = std::make_unique<SqlDataset>(name, QStringLiteral("select * from DicComp"));
        return m_company.get();
    }
    if (name == QString::fromUtf16(kOperatorDataset)) {
        if (!m_operator)
            m_operator = std::make_unique<SqlDataset>(name, QStringLiteral("select * from DicOperator where OperatorCode = ?"),
                                                      QVariantList{session().CurrentOperatorCode});
        return m_operator.get();
    }
    return nullptr;
}

QStringList DatasetRegistry::names() const
{
    // The standard names come first, then the window-offered names, each only once.
    QStringList n{QString::fromUtf16(kCompanyDataset), QString::fromUtf16(kOperatorDataset)};
    for (const QString &s : ReportSources::global().names())
        if (!n.contains(s))
            n << s;
    return n;
}

void DatasetRegistry::refreshStandard()
{
    m_company.reset();
    m_operator.reset();
}

QVariant SubsetDataset::value(int row, int field) const
{
    // Maps a subset row to the base row; the field index passes through.
    return row >= 0 && row < m_rows.size() ? m_base->value(m_rows.at(row), field) : QVariant();
}

int SubsetDataset::currentRow() const
{
    if (m_rows.isEmpty())
        return -1;
    // Reports where the base's current row lies within the subset. If the base sits on a row
    // outside the subset, indexOf gives −1 and the result is 0.
    return std::max(0, int(m_rows.indexOf(m_base->currentRow())));
}

void SubsetDataset::setCurrentRow(int row)
{
    // Out-of-range rows are ignored. Otherwise the base moves, which for a SqlDataset master
    // reloads its details.
    if (row >= 0 && row < m_rows.size())
        m_base->setCurrentRow(m_rows.at(row));
}

} // namespace qx
