#pragma once
#include "DataSet.h"

#include <QDateTime>
#include <functional>

namespace qx {

// How a new document is numbered: by rule id (DicBill.BillID) or by table.
struct NumberRule {
    QString field;       // header field holding the number
    int ruleId = 0;
    QString table;       // used when ruleId is 0
    QString dateField;   // header field whose date goes into the number
    // Keep the number shown at 新建 unless another document took it.
    bool onlyWhenTaken = false;
    // Draws the number instead of the rule (a window's own numbering).
    std::function<QString()> draw;
};

// Saves a document — its header and the sets below it — in one
// transaction. A new header gets a fresh number drawn inside that
// transaction (one writer per table at a time), and should another writer
// still have taken it, the whole save is tried again with the next number.
// `inside` runs in the transaction after the sets are written (formula
// updates, stamps); an error anywhere leaves the database as it was and
// every set pending. Returns the number the document was saved under.
QString SaveDocument(DataSet *header, const QList<DataSet *> &sets, const NumberRule *rule,
                     const std::function<void()> &inside = {}, int attempts = 5);

// The next number of a rule (inside a save's transaction).
QString DrawNumber(const NumberRule &rule, const QDateTime &date);

} // namespace qx
