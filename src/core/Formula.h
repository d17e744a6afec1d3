#pragma once
#include "Database.h"
#include "Error.h"

#include <QHash>
#include <QString>
#include <QVariantList>

namespace qx {

// Calculation texts that users keep in settings, grid layouts and the
// surcharge sheet. They are never put into a statement as written: each is
// read by our own small grammar (FormulaGrammar.h) into a tree whose names
// are columns of the target table, and the statement is written from the
// tree for the back end with every literal bound. Allowed: column names,
// numbers, 'texts', + - * / ||, comparisons, is [not] null, and or not,
// parentheses, case when … then … else … end, and the functions coalesce,
// nullif, round, abs, two-argument min/max (and sum, avg, count, min, max
// in select lists). A fault is refused with the place the text is kept
// (`source`) and its character position.
namespace formula {

enum class Kind {
    Assignments, // "QuosMoney = QuosPrice * QuosNumber, QuosGain = …" (an update)
    SelectList,  // "sum(QuosPrice) as QuosPrice, sum(QuosCost) as QuosCost"
    Expression,  // "pc1 * pp2"
};

// Symbolic names (lower case) and the columns they stand for.
using Names = QHash<QString, QString>;

// A text the grammar refuses. `index` is where in the text the fault
// begins (-1 when the text as a whole is at fault), so an editor can put
// the cursor there.
class Fault : public Error {
public:
    Fault(const QString &message, int index) : Error(message), m_index(index) {}
    int index() const { return m_index; }

private:
    int m_index;
};

// Compiles the text over `table` and throws qx::Error naming `source`
// when it is empty or not a formula of its kind. Nothing is run: this is
// the check made when a formula is stored.
void check(const QString &text, Kind kind, const QString &source, const QString &table, const Names &names = {},
           QSqlDatabase db = Db::working());

// Each runs the compiled formula with `where` (fixed text of the caller)
// and its `params`; the formula's own values are bound around them.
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
