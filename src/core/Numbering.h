#pragma once
#include <QDateTime>
#include <QString>
#include <QSqlDatabase>

namespace qx {

// Request and result of one document kind; the routines refill everything
// but the date from DicBill on each call.
struct TvnRecNo {
    int BillID = 0;
    QString BillCaption;
    QString BillPrefix1;
    QString BillPrefix2;
    int BillDigital = 0;
    int BillDateLenght = 0;
    QDateTime BillDate; // set by the caller before each call
    int BillNumLenght = 0;
    QString BillTableName;
    QString BillRecNoField;
};

// Next number of the rule whose BillTableName is the table (first such row).
QString MakeBillNo(TvnRecNo &rec, const QString &table);
// Next number of rule BillID.
QString MakeBillNoById(TvnRecNo &rec, int billId);
// Next goods code in a category: the category code followed by a serial of
// the configured length, continuing from the goods item added last.
QString NextGoodsCode(const QString &prefix, const QString &table, const QString &field);

// Pieces of a number, exposed for the settings window's preview.
QString BillDatePart(int dateLength, const QDate &date);
QString BillNumber(const TvnRecNo &rec, qint64 highestSerial);

// Highest serial (integer after the last "-") among the numbers of a column
// that contain `contains` (all numbers when empty). `useIndex` false reads
// every number on the client; both give the same result.
qint64 HighestSerial(const QString &table, const QString &field, const QString &contains, bool useIndex = true);

// Text for a LIKE pattern that matches it literally (escape character "\\").
QString EscapeLike(const QString &text);

// Inside a transaction on PostgreSQL: waits until no other transaction is
// drawing a number for the table, and holds that until the end of the
// transaction. (SQLite write transactions are serialised already.)
void LockNumbering(const QString &table, QSqlDatabase db);

// Makes sure a number column has the index the fast path relies on.
void EnsureSerialIndex(const QString &table, const QString &field);

} // namespace qx
