#pragma once
#include "Database.h"

#include <QHash>
#include <QString>
#include <QVariantList>

namespace qx {

// Calculation texts that users keep in settings and grid layouts are the
// only stored SQL the program runs. This is the one place where such a
// text is put into a statement: it must be a single expression list, its
// symbolic names are mapped onto columns, and the rows it works on are
// always chosen by bound values.
namespace formula {

enum class Kind {
    Assignments, // "QuosMoney = QuosPrice * QuosNumber, QuosGain = …" (an update)
    SelectList,  // "sum(QuosPrice) as QuosPrice, sum(QuosCost) as QuosCost"
    Expression,  // "pc1 * pp2"
};

// Symbolic names (lower case) and the columns they stand for.
using Names = QHash<QString, QString>;

// The text checked and with its names replaced; throws qx::Error naming
// `source` (the setting or layout the text comes from) when it is empty,
// is not one expression list of its kind, holds ";", comment markers or
// statement keywords, or (for assignments with a table) assigns a column
// the table does not have.
QString check(const QString &text, Kind kind, const QString &source, const QString &table = QString(),
              const Names &names = {});

// "update table set <assignments> where <where>"; returns the rows changed.
int update(const QString &table, const QString &assignments, const QString &where, const QVariantList &params,
           const QString &source, const Names &names = {}, QSqlDatabase db = Db::working());
// "update table set column = <expression> where <where>".
int assign(const QString &table, const QString &column, const QString &expression, const QString &where,
           const QVariantList &params, const QString &source, const Names &names = {}, QSqlDatabase db = Db::working());
// "select <list> from table where <where>": the first row's values by
// column name (lower case keys); empty when no row.
QVariantMap selectRow(const QString &table, const QString &selectList, const QString &where, const QVariantList &params,
                      const QString &source, const Names &names = {}, QSqlDatabase db = Db::working());
// "select <expression> from table where <where>": the first value.
QVariant scalar(const QString &table, const QString &expression, const QString &where, const QVariantList &params,
                const QString &source, const Names &names = {}, QSqlDatabase db = Db::working());

} // namespace formula
} // namespace qx
