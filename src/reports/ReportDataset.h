#pragma once
#include "core/ReportSource.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace qx {

// Rows held in memory; used for fixed data and by tests.
class TableDataset : public ReportDataset {
public:
    TableDataset(QString name, QStringList fields, QList<QVariantList> rows = {});
    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int field) const override;
    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) override;
    void setRows(QList<QVariantList> rows);
    void appendRow(QVariantList row) { m_rows << std::move(row); if (m_current < 0) m_current = 0; }

private:
    QString m_name;
    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_current = -1;
};

// Some rows of another dataset, in its order. Moving here moves the other,
// so datasets following it show the lines of the row printed.
class SubsetDataset : public ReportDataset {
public:
    SubsetDataset(ReportDataset *base, QList<int> rows) : m_base(base), m_rows(std::move(rows)) {}
    QString name() const override { return m_base->name(); }
    QStringList fieldNames() const override { return m_base->fieldNames(); }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int field) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;

private:
    ReportDataset *m_base;
    QList<int> m_rows;
};

// Rows of a statement on a connection. With a master, the statement's
// parameters are taken from the master's current row (by field name) and
// the rows are read again whenever the master moves.
class SqlDataset : public ReportDataset {
public:
    SqlDataset(QString name, QString sql, QVariantList params = {}, QSqlDatabase db = QSqlDatabase());
    ~SqlDataset() override;
    // Follows master; masterFields name the master's columns bound, in
    // order, after the fixed parameters.
    void setMaster(SqlDataset *master, QStringList masterFields);

    QString name() const override { return m_name; }
    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void reload();

private:
    void ensure() const;
    void masterMoved();

    QString m_name;
    QString m_sql;
    QVariantList m_params;
    QString m_connection; // by name: the dataset must not keep a closed connection alive
    SqlDataset *m_master = nullptr;
    QStringList m_masterFields;
    std::vector<SqlDataset *> m_details;
    mutable bool m_loaded = false;
    mutable QStringList m_fields;
    mutable QList<QVariantList> m_rows;
    mutable int m_current = -1;
};

// Where templates find datasets by name: the datasets windows offer
// (ReportSources), and "企业资料" and "操作员资料", always there: read from
// the working database for each run unless a window offers its own.
class DatasetRegistry {
public:
    static DatasetRegistry &global();

    void add(ReportDataset *dataset);
    void remove(ReportDataset *dataset);
    ReportDataset *find(const QString &name) const;
    QStringList names() const;
    // Drops the cached company and operator rows so the next run reads them again.
    void refreshStandard();

private:
    mutable std::unique_ptr<SqlDataset> m_company;
    mutable std::unique_ptr<SqlDataset> m_operator;
};

inline constexpr const char16_t *kCompanyDataset = u"企业资料";
inline constexpr const char16_t *kOperatorDataset = u"操作员资料";

} // namespace qx
