#pragma once
#include "Schema.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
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

    // Value of a cell as it was read or last saved.
    QVariant originalValue(int row, int col) const;
    // Process-wide identity of a shown row (detail sets follow it).
    quint64 rowId(int row) const;

    // ---- master and detail
    // A detail set shows the rows of its master's current row: its query
    // takes the master's values of the linked fields as its first
    // parameters (then params()). Rows read or added under each master row
    // are kept with their pending changes while the master moves, and one
    // save writes the master's rows first, giving new children the keys and
    // numbers their parents were written with. With cascade, deleting a
    // master row deletes its children in the database (and theirs) in the
    // same transaction; without it the children stay.
    struct Link {
        QString field;       // in this set
        QString masterField; // in the master
    };
    void setMaster(DataSet *master, const QList<Link> &links, bool cascade = true);
    DataSet *master() const { return m_master; }
    QList<Link> links() const { return m_links; }
    bool cascades() const { return m_cascade; }

    // ---- calculated fields and checks
    // Runs after a field of the row being edited changed (not again for the
    // fields the hook itself sets): amount = price × quantity while typing.
    using FieldHook = std::function<void(DataSet &, const QString &field)>;
    void setFieldHook(FieldHook hook) { m_fieldHook = std::move(hook); }
    // Asked before an edited row is kept: a non-empty answer refuses it
    // with that message (post() throws qx::Error, the row stays in edit).
    using PostCheck = std::function<QString(const DataSet &)>;
    void setPostCheck(PostCheck check) { m_postCheck = std::move(check); }

    // ---- states
    State state() const { return m_state; }
    void append();             // a new row at the end, Insert state
    void insert();             // a new row before the current one
    void edit();               // Edit state on the current row
    void post();               // keeps the edits as a pending change
    void cancel();             // drops the edits (a new row disappears)
    void deleteRow();          // removes the current row, pending
    // Deletes the current row from the database at once, in a transaction
    // of its own and with its cascades; other pending changes stay pending.
    void deleteNow();
    void swapRows(int a, int b); // reorders rows in memory (line order)
    // Gives the shown rows the positions 1…n in the field; returns whether
    // any changed (pending until written).
    bool numberRows(const QString &orderField);
    // Empty number fields of the rows about to be written (new or changed;
    // only the current row with `currentOnly`) become 0, for tables whose
    // readers take an empty amount for an error.
    void zeroEmptyNumbers(bool currentOnly = false);

    // ---- other operators
    // Fields of a document's header that must still hold what was read for
    // any save under it (its audit state): a line saved after another
    // operator audited the document is refused.
    void setGuardFields(const QStringList &fields) { m_guardFields = fields; }
    QStringList guardFields() const { return m_guardFields; }
    // Inside the caller's transaction: locks the current row (PostgreSQL
    // `for update`; SQLite holds the write lock already) and checks it is
    // still there and holds what was read in `fields` (in every field with
    // `everyField`). Throws ConflictError, naming who changed it,
    // otherwise. A row not yet saved passes.
    void lockCurrent(const QStringList &fields, bool everyField = false);
    // The set at the top of this one's masters (a document's header).
    DataSet *root();

    // ---- pending changes
    bool hasPendingChanges() const;
    // Writes inserts, updates and deletes in one transaction. On failure
    // nothing is written and the pending changes stay as they were.
    // Inside an open transaction the rows count as saved only once the
    // outermost transaction commits; after a rollback they are pending
    // again, exactly as before.
    void applyUpdates();
    void cancelUpdates();
    // Takes the pending changes as saved without writing them (they were
    // written some other way).
    void acceptChanges();
    // Several data sets written in one transaction (a header and its lines),
    // masters before their details.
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
    // Whether rows are hidden by a filter (the footer sums then add up
    // what is shown).
    bool isFiltered() const;
    bool hasRowFilter() const { return m_rowFilter != nullptr; }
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
    // Sums of several fields over the rows shown, in one pass or statement.
    QList<double> sums(const QStringList &fields);
    // The statement adding the fields up in the database, when that gives
    // the sums of the rows shown: rows are left to read, none is hidden,
    // changed or tied to a master row. Empty otherwise, or when a field
    // name cannot be written into a statement. Bound with params().
    QString sumStatement(const QStringList &fields) const;
    // Rows shown once every row is read; counted by the database when the
    // sums could be.
    int totalRows();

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
    void filterChanged();

private:
    struct Row {
        QVariantList values;
        QVariantList original; // as read, for updates by key
        RowStatus status = RowStatus::Unchanged;
        quint64 id = 0;
        quint64 parent = 0;    // master row (detail sets)
        // Written by a transaction not yet committed, with the values the
        // write set (keys, links) that the row takes when it commits.
        bool written = false;
        std::vector<std::pair<int, QVariant>> writtenSets;
        const QVariant &writtenValue(int col) const
        {
            for (const auto &s : writtenSets)
                if (s.first == col)
                    return s.second;
            return values.at(col);
        }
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
    void writePending(QSqlDatabase db);
    void acceptWritten();
    void forgetWritten();
    void cascadeFrom(QSqlDatabase db, const Row &r);
    void cascadeDelete(QSqlDatabase db, const QString &condition, const QVariantList &params);
    QVariantList effectiveValues(const Row &r, bool *linkChanged) const;
    RowPtr rowById(quint64 id) const;
    void describe(const QSqlRecord &rec, QStringList &fields, std::vector<ColType> &types) const;
    QStringList keyFieldsChecked() const;
    void followMaster();
    void resetPartitions();
    void dropParent(quint64 parentId);
    void addRows(std::vector<RowPtr> &fresh);
    bool masterHasRow(quint64 id) const;
    QString m_sql;
    QVariantList m_params;
    QString m_table;
    QStringList m_keys;
    int m_batch = 512;
    QStringList m_guardFields;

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

    DataSet *m_master = nullptr;
    QList<Link> m_links;
    bool m_cascade = true;
    QList<DataSet *> m_details;
    quint64 m_activeParent = 0;
    QSet<quint64> m_loadedParents;
    std::vector<RowPtr> m_deletedInFlight; // deletes written, not yet committed
    FieldHook m_fieldHook;
    PostCheck m_postCheck;
    bool m_inFieldHook = false;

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
