#pragma once
#include "Error.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

namespace qx {

// A save refused because another operator changed or deleted a row after
// it was read for this edit. Nothing was written; the message says which
// record and fields, who and when.
class ConflictError : public Error {
public:
    ConflictError(const QString &message, const QString &table, const QStringList &fields, bool deleted)
        : Error(message), m_table(table), m_fields(fields), m_deleted(deleted) {}
    const QString &table() const { return m_table; }
    const QStringList &fields() const { return m_fields; }
    bool rowDeleted() const { return m_deleted; }

private:
    QString m_table;
    QStringList m_fields;
    bool m_deleted;
};

namespace journal {

// The change journal: one row per row changed or deleted and one per table
// where rows were added, written in the saving transaction.
void record(QSqlDatabase db, const QString &table, const QString &kind, const QStringList &keys);
// "张三于 2026-12-14 08:30" for the last journalled change of a row, or
// "其他操作员" when none is known.
QString lastChangeOf(QSqlDatabase db, const QString &table, const QString &key);
// This program on this machine, as the journal names where a change came from.
QString source();
// The key of a row as the journal spells it.
QString keyText(const QVariantList &key);
// The refusal of a save whose row was changed (fields) or deleted meanwhile.
[[noreturn]] void refuse(QSqlDatabase db, const QString &table, const QString &record, const QString &key,
                         const QStringList &fields, bool deleted);

} // namespace journal
} // namespace qx
