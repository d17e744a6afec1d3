#pragma once
#include "Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace qx {

// A where-condition with its bound values.
struct SqlCondition {
    QString sql;
    QVariantList params;
};

// Condition on TGoods (named as such in the statement) true for rows where
// any of `columns` contains `fragment` literally ("%", "_" and "\\" are
// ordinary characters), compared like dialect::like. The case-insensitive
// LIKE is always part of it, so results are exactly those of a plain scan;
// the fragment index only narrows the candidates when it exists and the
// fragment has at least three characters.
SqlCondition GoodsFragmentCondition(const QString &fragment, const QStringList &columns,
                                    QSqlDatabase db = Db::working());
// Same condition without the index (the plain scan), for comparison.
SqlCondition GoodsFragmentScanCondition(const QString &fragment, const QStringList &columns,
                                        QSqlDatabase db = Db::working());

namespace schema {
// The TGoods text columns the fragment index covers.
const QStringList &goodsSearchColumns();
// Name of the SQLite trigram table kept in step with TGoods.
inline constexpr char kGoodsFts[] = "TGoodsFts";
// Creates the fragment index of TGoods when missing and fills it: an FTS5
// trigram table with triggers on SQLite, pg_trgm GIN indexes on PostgreSQL
// (skipped when the extension cannot be created). Runs inside the caller's
// transaction.
void addGoodsSearchIndex(QSqlDatabase db);
// Runs `insert`, which only adds rows to `table`, inside the caller's
// transaction. For the goods the SQLite index is filled once afterwards
// from the new rows instead of row by row by its trigger (several times
// faster for large imports); other tables just run `insert`.
void insertInBulk(QSqlDatabase db, const QString &table, const std::function<void()> &insert);
// Removes it again, giving the layout of version 1 (tests and measurements).
void dropGoodsSearchIndex(QSqlDatabase db);
} // namespace schema

} // namespace qx
