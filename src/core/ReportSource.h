#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qx {

// A named cursor a report template reads from: field names and rows with a
// current row. Windows offer their row sets through it (a live view: the
// current row is where the window stands); the engine walks rows by moving
// the current row and puts it back after the run. Moving a master's
// current row must make linked details show the rows of the new master row.
class ReportDataset {
public:
    virtual ~ReportDataset() = default;
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0;
    virtual int currentRow() const = 0;     // -1 when there are no rows
    virtual void setCurrentRow(int row) = 0;
    // Rows the user has selected where the rows are shown, in order; by
    // default the current row alone.
    virtual QList<int> selectedRows() const;

    // Case-insensitive, -1 when missing.
    int fieldIndex(const QString &field) const;
    QVariant currentValue(const QString &field) const;
};

// The datasets open windows offer to reports. Each is tied to the object
// it belongs to (a window, or anything inside one). A run started from a
// window's print menu finds that window's datasets first; otherwise, when
// two windows offer the same name, the one offered last wins.
class ReportSources {
public:
    static ReportSources &global();

    void add(ReportDataset *dataset, QObject *owner = nullptr);
    void remove(ReportDataset *dataset);
    ReportDataset *find(const QString &name) const;
    QStringList names() const; // in the order offered

    // The window whose print menu is in use; null for none.
    void setRunOwner(QObject *owner) { m_runOwner = owner; }
    QObject *runOwner() const { return m_runOwner; }

private:
    struct Entry {
        ReportDataset *dataset;
        QPointer<QObject> owner;
        bool owned; // an owner was given (it may be gone by now)
    };
    QList<Entry> m_sets;
    QPointer<QObject> m_runOwner;
};

} // namespace qx
