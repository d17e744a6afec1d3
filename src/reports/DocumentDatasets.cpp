/*
 * Opens the SQL datasets of a print definition in definition order and looks them up by name. If a
 * document number is given, open adds a filter on the number column to each set that has one. It
 * links detail sets to a master opened earlier, and throws unless some unmastered, filtered set
 * returns rows. find and all hand out raw pointers to sets this object owns.
 */
#include "DocumentDatasets.h"

#include "core/Error.h"

namespace qx {

DocumentDatasets::DocumentDatasets(int PrintID, const QString &number) { open(DatasetDefinitions(PrintID), number); }

DocumentDatasets::DocumentDatasets(const QList<DatasetDefinition> &defs, const QString &number) { open(defs, number); }

void DocumentDatasets::open(const QList<DatasetDefinition> &defs, const QString &number)
{
    // With no number there is nothing to select, so the check at the end passes.
    bool selected = number.isEmpty();
    for (const DatasetDefinition &d : defs) {
        QString sql = d.sql;
        QVariantList params;
        if (!number.isEmpty() && !d.numberColumn.isEmpty()) {
            // The number narrows the header set: inserted before any "order by".
            const int order = int(sql.lastIndexOf(QStringLiteral(" order by ")));
            const QString glue = sql.contains(QStringLiteral(" where ")) ? QStringLiteral(" and ") : QStringLiteral(" where ");
            const QString cond = glue + d.numberColumn + QStringLiteral(" = ?");
            sql = order < 0 ? QString(sql + cond) : QString(sql.left(order) + cond + sql.mid(order));
            params << number;
        }
        auto set = std::make_unique<SqlDataset>(d.name, sql, params);
        // The master must come earlier in defs, because find searches only the sets already
        // opened.
        if (!d.master.isEmpty()) {
            auto *m = static_cast<SqlDataset *>(find(d.master));
            if (!m)
                throw Error(QStringLiteral("数据集“%1”的主数据集“%2”不存在").arg(d.name, d.master));
            set->setMaster(m, d.masterFields);
        } else if (!number.isEmpty() && !d.numberColumn.isEmpty() && set->rowCount() > 0) {
            selected = true;
        }
        m_sets.push_back(std::move(set));
    }
    if (!selected)
        throw Error(QStringLiteral("没有编号为“%1”的单据").arg(number));
}

ReportDataset *DocumentDatasets::find(const QString &name) const
{
    for (const auto &s : m_sets)
        if (s->name() == name)
            return s.get();
    return nullptr;
}

QList<ReportDataset *> DocumentDatasets::all() const
{
    QList<ReportDataset *> l;
    for (const auto &s : m_sets)
        l << s.get();
    return l;
}

} // namespace qx
