#include "Formula.h"
#include "Error.h"
#include "FormulaGrammar.h"
#include "Schema.h"

#include <QSqlRecord>

namespace qx::formula {

using grammar::Item;
using grammar::VType;

namespace {

QString where(const QString &condition) { return QStringLiteral(" where (") + condition + QLatin1Char(')'); }

// "and (<some target differs from its value>)" when every target is a
// number column, so rows that already hold their values are not written
// again (a save's formula covers every line of the document but one line
// changed). Compared as the assignment would store it: SQLite applies the
// column's numeric affinity to the other side, PostgreSQL gets the cast
// the assignment makes. Otherwise empty: the update writes every chosen row.
QString changedRowsOnly(const QList<Item> &items, Backend backend, QVariantList &params)
{
    for (const Item &i : items)
        if (i.targetColType != ColType::Int && i.targetColType != ColType::Float)
            return {};
    QStringList differs;
    for (const Item &i : items) {
        const QString value = grammar::sql(i.value, backend, i.targetType, params);
        if (backend == Backend::Postgres)
            differs << QString(i.target + QStringLiteral(" is distinct from cast(") + value + QStringLiteral(" as ")
                               + schema::columnType(i.targetColType, backend) + QLatin1Char(')'));
        else
            differs << QString(i.target + QStringLiteral(" is not ") + value);
    }
    return differs.isEmpty() ? QString() : QStringLiteral(" and (") + differs.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

} // namespace

void check(const QString &text, Kind kind, const QString &source, const QString &table, const Names &names, QSqlDatabase db)
{
    grammar::parse(text, kind, source, table, names, db);
}

int update(const QString &table, const QString &assignments, const QString &condition, const QVariantList &params,
           const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    const Backend b = Db::backend(db);
    const QList<Item> items = grammar::parse(assignments, Kind::Assignments, source, t, names, db);
    QVariantList bound;
    QStringList set;
    for (const Item &i : items)
        set << QString(i.target + QStringLiteral(" = ") + grammar::sql(i.value, b, i.targetType, bound));
    bound += params;
    const QString sql = QStringLiteral("update ") + t + QStringLiteral(" set ") + set.join(QStringLiteral(", ")) + where(condition)
        + changedRowsOnly(items, b, bound);
    QSqlQuery q = Query(sql, bound, db);
    return q.numRowsAffected();
}

int assign(const QString &table, const QString &column, const QString &expression, const QString &condition,
           const QVariantList &params, const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    Db::checkedColumn(table, column, db);
    const QList<Item> items = grammar::parse(expression, Kind::Expression, source, t, names, db, column);
    const Item &i = items.front();
    QVariantList bound;
    const QString value = grammar::sql(i.value, Db::backend(db), i.targetType, bound);
    bound += params;
    QSqlQuery q = Query(QStringLiteral("update ") + t + QStringLiteral(" set ") + i.target + QStringLiteral(" = ") + value + where(condition),
                        bound, db);
    return q.numRowsAffected();
}

QVariantMap selectRow(const QString &table, const QString &selectList, const QString &condition, const QVariantList &params,
                      const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    const Backend b = Db::backend(db);
    const QList<Item> items = grammar::parse(selectList, Kind::SelectList, source, t, names, db);
    QVariantList bound;
    QStringList list;
    // The alias is a checked plain name; quoted so that no word of either
    // back end is taken for a keyword.
    for (const Item &i : items)
        list << QString(grammar::sql(i.value, b, VType::Unknown, bound) + QStringLiteral(" as \"") + dialect::identifier(i.alias)
                        + QLatin1Char('"'));
    bound += params;
    QSqlQuery q = Query(QStringLiteral("select ") + list.join(QStringLiteral(", ")) + QStringLiteral(" from ") + t + where(condition),
                        bound, db);
    QVariantMap out;
    if (!NextRow(q))
        return out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i).toLower(), r.value(i));
    return out;
}

QVariant scalar(const QString &table, const QString &expression, const QString &condition, const QVariantList &params,
                const QString &source, const Names &names, QSqlDatabase db)
{
    const QString t = Db::checkedTable(table, db);
    const QList<Item> items = grammar::parse(expression, Kind::Expression, source, t, names, db);
    QVariantList bound;
    const QString value = grammar::sql(items.front().value, Db::backend(db), VType::Unknown, bound);
    bound += params;
    return QueryValue(QStringLiteral("select ") + value + QStringLiteral(" from ") + t + where(condition), bound, db);
}

} // namespace qx::formula
