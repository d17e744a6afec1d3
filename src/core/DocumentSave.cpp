/*
 * Draws document numbers and saves a document in one transaction. DrawNumber dates a record with
 * the given moment, or with the current time when that moment is invalid, and numbers it by rule
 * id when one is set, else by table. SaveDocument numbers a newly inserted header row inside the
 * transaction, writes every set, runs `inside` and commits, and starts over after a duplicate-key
 * refusal.
 */
#include "DocumentSave.h"
#include "Error.h"
#include "Numbering.h"
#include "Session.h"

namespace qx {

QString DrawNumber(const NumberRule &rule, const QDateTime &date)
{
    TvnRecNo rec;
    rec.BillDate = date.isValid() ? date : QDateTime::currentDateTime();
    if (rule.ruleId > 0)
        return MakeBillNoById(rec, rule.ruleId);
    return MakeBillNo(rec, rule.table);
}

QString SaveDocument(DataSet *header, const QList<DataSet *> &sets, const NumberRule *rule,
                     const std::function<void()> &inside, int attempts)
{
    // Each try opens its own Transaction, which rolls back as an exception leaves the try block.
    // Only a DbError for a unique index, with a rule given, is retried, up to `attempts` tries in
    // all, so at 1 or less no retry happens.
    for (int attempt = 1;; ++attempt) {
        try {
            QSqlDatabase db = Db::working();
            Transaction tx(db);
            const int row = header ? header->currentRow() : -1;
            // Only a header row still marked Inserted gets a number.
            const bool numbered = rule && row >= 0 && !rule->field.isEmpty()
                && header->rowStatus(row) == DataSet::RowStatus::Inserted;
            bool draw = numbered;
            if (numbered && rule->onlyWhenTaken) {
                const QString shown = header->field(rule->field).toString();
                const QString table = header->updateTable();
                // A kept number is replaced only when it is empty or some row of the header's
                // update table already holds it.
                draw = shown.isEmpty()
                    || QueryValue(QStringLiteral("select count(*) from %1 where %2 = ?")
                                      .arg(Db::checkedTable(table), Db::checkedColumn(table, rule->field)),
                                  {shown}).toInt() > 0;
            }
            if (draw) {
                QString number;
                if (rule->draw) {
                    if (!rule->table.isEmpty())
                        LockNumbering(rule->table, Db::working());
                    number = rule->draw();
                } else {
                    QDateTime date;
                    if (!rule->dateField.isEmpty())
                        date = toDateTime(header->field(rule->dateField));
                    // With no date field, or no valid date in it, the session's business date goes
                    // into the number.
                    if (!date.isValid())
                        date = session().BusinessDate;
                    number = DrawNumber(*rule, date);
                }
                header->setValue(row, header->fieldIndex(rule->field), number);
            }
            DataSet::applyAll(sets);
            if (inside)
                inside();
            tx.commit();
            // Read back from the header, so a number that was kept is returned as well as a drawn
            // one.
            return header && row >= 0 && rule ? header->field(rule->field).toString() : QString();
        } catch (const DbError &e) {
            // Another writer that does not take the numbering lock got the
            // number first: draw the next one.
            if (!rule || !e.isUniqueViolation() || attempt >= attempts)
                throw;
        }
    }
}

} // namespace qx
