#pragma once
// The grammar of stored formulas: the text is read into a tree by our own
// parser, every name is resolved to a column of the target table, and the
// SQL is written from the tree for one back end with every literal bound.
// Nothing of the stored text itself reaches a statement.
#include "Database.h"
#include "Formula.h"
#include "Schema.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <vector>

namespace qx::formula::grammar {

// What an expression yields, as far as the schema tells; a text literal
// is Unknown until its neighbour says (as PostgreSQL resolves literals).
enum class VType { Unknown, Int, Float, Text, Date, DateTime, Bool, Blob };

struct Node {
    enum class K { Column, Int, Dec, Str, Neg, Arith, Concat, Compare, IsNull, And, Or, Not, Case, Call, Star };
    K k = K::Column;
    QString text; // column spelling, operator, function name (lower case) or literal
    VType type = VType::Unknown;
    bool cond = false;      // true/false, not a value: only where a condition goes
    bool aggregate = false; // holds an aggregate function
    int barePos = -1;       // first column outside any aggregate, else -1
    int pos = 0;            // index in the text where the node begins
    int depth = 0;          // levels below it
    std::vector<Node> kids;
};

struct Item {
    Node value;
    QString target; // assignments: the column's spelling
    VType targetType = VType::Unknown;
    ColType targetColType = ColType::Text;
    QString alias;  // select lists
};

// Parses `text` as a formula of `kind` over `table` (symbolic `names`
// first, then the table's columns); throws qx::Error naming `source` and
// the 1-based character position of the first fault (a formula::Fault). An expression that
// computes one column names it as `target`: its value must suit it.
QList<Item> parse(const QString &text, Kind kind, const QString &source, const QString &table, const Names &names,
                  QSqlDatabase db, const QString &target = QString());

// Throws the formula::Fault parse throws for a fault at `index` of `text`.
[[noreturn]] void refuseAt(const QString &source, const QString &text, int index, const QString &why);

// SQL of one expression for `backend`; literals are appended to `params`
// in the order their marks appear. `expect` is the type a text literal
// takes on PostgreSQL when nothing nearer says.
QString sql(const Node &node, Backend backend, VType expect, QVariantList &params);

VType typeOf(ColType type);

// The PostgreSQL type a value of `type` is written as in casts.
QString pgType(VType type);

} // namespace qx::formula::grammar
