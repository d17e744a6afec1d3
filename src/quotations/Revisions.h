#pragma once
// Earlier states of a quote or contract. Each save that changes a stored
// document, and each audit, keeps the state before it as a numbered
// revision. A revision stores only the rows the change touched (whole rows
// as they were, and the keys of rows the change added), so the tables grow
// by what changed; older states are rebuilt from the current one backwards.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace qx::quotations {

// One table of a document: its columns and its rows by key, each row held
// as its encoded cells (compared byte for byte, decoded when needed).
struct DocTable {
    QString name;
    QStringList columns;
    QHash<qint64, QByteArray> rows;

    QVariantList decode(qint64 key) const;
    QVariant value(qint64 key, const QString &column) const;
    QList<qint64> keys() const; // ascending
};

// A document: header (TQuo), lines and components (TQuos), surcharge
// sheets (TPlusCharge).
struct DocState {
    DocTable header, lines, sheets;
    bool isEmpty() const { return header.rows.isEmpty(); }
    QList<const DocTable *> tables() const { return {&header, &lines, &sheets}; }
};

struct RevisionInfo {
    int no = 0;
    QString kind;     // 保存 / 审核 / 反审 …
    QString maker;
    QDateTime time;
    QString summary;  // what the change did
    double totalBefore = 0, totalAfter = 0;
    qint64 bytes = 0; // stored size
};

// The stored document as it is now (inside or outside a transaction).
DocState ReadDocument(const QString &code);

// Runs `write` (which changes the document `code`) in one transaction and,
// when it changed the document, keeps the state before it as a revision of
// `kind`. An error anywhere leaves the database as it was. Returns the new
// revision's number, 0 when nothing changed.
int WithRevision(const QString &code, const QString &kind, const std::function<void()> &write);

// Inside the transaction that wrote a new document: keeps its creation as
// the first revision, whose earlier state is no document at all.
int KeepCreation(const QString &code, const QString &kind);

// Revisions of a document, newest first.
QList<RevisionInfo> ListRevisions(const QString &code);
// The document as revision `no` kept it.
DocState RevisionState(const QString &code, int no);
// Removes the revisions of a document (with the document itself).
void DeleteRevisions(const QString &code);

// One line of what changed between two states ("增加 2 行，…；合计 a → b");
// the states may hold only the rows that differ.
QString Summarize(const DocState &before, const DocState &after, double totalBefore, double totalAfter);

// Cells that differ between two states of a table: per key, the columns
// changed; a key only on one side has every column.
QHash<qint64, QStringList> ChangedCells(const DocTable &a, const DocTable &b);

} // namespace qx::quotations
