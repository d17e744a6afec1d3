#pragma once
#include "Schema.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace qx {

// Rows read by one statement, kept in memory with a current row, edit
// states and pending changes that are written back to one table in one
// transaction. Large results are read in batches as they are needed.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Inserted, Modified };

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // ---- source
    void setQuery(const QString &sql, const QVariantList &params = {});
    void setParams(const QVariantList &params);
    QString sql() const { return m_sql; }
    QVariantList params() const { return m_params; }
    // Table the pending changes are written to, and its key fields (the
    // table's generated key when none are given).
    void setUpdateTable(const QString &table, const QStringList &keyFields = {});
    QString updateTable() const { return m_table; }
    // Rows read at once when opening and on each fetchMore().
    void setBatchSize(int n) { m_batch = std::max(1, n); }

    void open();    // throws qx::Error; nothing changes on failure
    void close();
    // Reads the rows again, keeping the current row by its key when it is
    // still there. Unsaved changes are dropped.
    void refresh();
    bool isOpen() const { return m_state != State::Inactive; }

    // ---- fields
    QStringList fieldNames() const { return m_fields; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    int fieldIndex(const QString &name) const; // case-insensitive, -1 when absent
    ColType fieldType(int col) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    // ---- rows (after filter and sort)
    int rowCount() const { return static_cast<int>(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    bool canFetchMore() const { return m_reader != nullptr; }
    void fetchMore();
    void fetchAll();
    QVariant value(int row, int col) const;
    QVariant value(int row, const QString &field) const;
    RowStatus rowStatus(int row) const;

    // ---- current row
    int currentRow() const { return m_current; }
    void setCurrentRow(int row); // posts an open edit first
    void first();
    void prior();
    void next();
    void last();
    bool isFirst() const { return m_current <= 0; }
    bool isLast() const { return m_current >= rowCount() - 1 && !canFetchMore(); }
    QVariant field(const QString &name) const; // current row, edit buffer included
    QVariant field(int col) const;
    void setField(const QString &name, const QVariant &value); // needs Edit or Insert
    void setField(int col, const QVariant &value);
    // Edits a cell: moves there, starts editing when browsing, sets the value.
    void setValue(int row, int col, const QVariant &value);

    // ---- states
    State state() const { return m_state; }
    void append();             // a new row at the end, Insert state
    void insert();             // a new row before the current one
    void edit();               // Edit state on the current row
    void post();               // keeps the edits as a pending change
    void cancel();             // drops the edits (a new row disappears)
    void deleteRow();          // removes the current row, pending
    void swapRows(int a, int b); // reorders rows in memory (line order)

    // ---- pending changes
    bool hasPendingChanges() const;
    // Writes inserts, updates and deletes in one transaction. On failure
    // nothing is written and the pending changes stay as they were.
    void applyUpdates();
    void cancelUpdates();
    // Several data sets written in one transaction (a header and its lines).
    static void applyAll(const QList<DataSet *> &sets);

    // ---- finding, filtering, sorting
    // Finds the first row whose fields equal the values; reads further
    // batches when needed; makes it current.
    bool locate(const QVariantMap &values);
    int findRow(const QVariantMap &values);
    // Only rows whose field matches the LIKE pattern ("%" and "_"), compared
    // without case, as the category filter needs. Empty field: no filter.
    void setFilter(const QString &field, const QString &likePattern);
    // Further condition on rows (the grid's filter row); null clears it.
    using RowPredicate = std::function<bool(const DataSet &, int sourceRow)>;
    void setRowFilter(RowPredicate predicate);
    void clearFilter();
    struct SortKey {
        int col;
        bool ascending;
    };
    void sortBy(const QList<SortKey> &keys); // empty: stored order
    QList<SortKey> sortKeys() const { return m_sort; }
    // Raw access for filter predicates.
    QVariant sourceValue(int sourceRow, int col) const;

    // Sum (or another aggregate) of a numeric field over every row the
    // statement gives, with the database's help when not all rows are read.
    double sum(const QString &field);

    // Values bound when the rows were read (for report datasets).
    static QVariant normalise(ColType type, const QVariant &v);

signals:
    void opened();
    void closed();
    // Each change of the row list is announced before and after, as Qt's
    // item models need it.
    void aboutToReset();
    void rowsReset();                   // a new set of rows (open, refresh, filter, sort)
    void aboutToFetch(int first, int last);
    void rowsFetched(int first, int last);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void valueChanged(int row, int col);
    void currentChanged(int row);
    void stateChanged(qx::DataSet::State state);
    void beforePost();                  // checks may throw qx::Error to refuse

private:
    struct Row {
        QVariantList values;
        QVariantList original; // as read, for updates by key
        RowStatus status = RowStatus::Unchanged;
    };
    using RowPtr = std::shared_ptr<Row>;

    class Reader;

    RowPtr newRow() const;
    void resetRows();
    void readBatch(int n);
    void rebuildView(bool keepCurrent);
    bool passes(int sourceRow) const;
    int sourceIndexOf(const RowPtr &r) const;
    void setState(State s);
    void makeCurrent(int row, bool force = false);
    QVariantList keyOf(const Row &r) const;
    QStringList keyFields() const;
    void writePending(QSqlDatabase db, std::vector<std::pair<RowPtr, QVariantList>> &newKeys);
    void acceptPending(const std::vector<std::pair<RowPtr, QVariantList>> &newKeys);

    QString m_sql;
    QVariantList m_params;
    QString m_table;
    QStringList m_keys;
    int m_batch = 512;

    QStringList m_fields;
    std::vector<ColType> m_types;
    std::vector<RowPtr> m_rows;    // in stored order
    std::vector<RowPtr> m_deleted; // pending deletes
    std::vector<int> m_view;       // indexes into m_rows
    std::unique_ptr<Reader> m_reader;

    int m_current = -1;
    State m_state = State::Inactive;
    QVariantList m_buffer;
    RowPtr m_editing;

    QString m_filterField;
    QString m_filterPattern;
    QRegularExpression m_filterRe;
    RowPredicate m_rowFilter;
    QList<SortKey> m_sort;
};

// Qt model over a data set: one column per field, one row per shown row.
// Header data with FieldNameRole gives the field of a column.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int FieldNameRole = Qt::UserRole + 1;
    static constexpr int RawValueRole = Qt::UserRole + 2;

    explicit DataSetModel(DataSet *data, QObject *parent = nullptr);
    DataSet *dataSet() const { return m_data; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void setReadOnly(bool ro) { m_readOnly = ro; }

private:
    DataSet *m_data;
    bool m_readOnly = false;
};

} // namespace qx
