#pragma once
// 版本: the revisions of a quote or contract, compared side by side,
// printed with the document's templates or copied into a new quote.
#include "BillKind.h"
#include "Revisions.h"
#include "reports/ReportEngine.h"

#include <QDialog>
#include <QSet>

class QTableWidget;

namespace qx::quotations {

// Prepares print-menu entry `mniID` of the kind's menu over the stored
// document `code`, as its window would print it.
PreparedReport PrepareDocumentReport(const BillKind &kind, const QString &code, int mniID);
// The same over a state of the document instead of the stored one.
PreparedReport PrepareStateReport(const BillKind &kind, const DocState &state, int mniID);

// A new document of `flag` ("报价单" / "合同") from a revision: its
// header, item lines and component lines. One transaction; the new number.
QString CopyRevision(const QString &flag, const QString &code, int no);

class TfrmQuoteRevisions : public QDialog {
    Q_OBJECT
public:
    TfrmQuoteRevisions(const BillKind &kind, const QString &code, QWidget *parent = nullptr);
    void reload();
    QTableWidget *list() const { return m_list; }
    // Revision numbers chosen (0 stands for the current state).
    QList<int> chosen() const;
    void cmdCompare();
    void cmdPrint(int mniID);
    QString cmdCopy(); // the new quote's number, empty when refused

private:
    BillKind m_kind;
    QString m_code;
    QTableWidget *m_list;
};

// Two states side by side: header fields and item/component lines, the
// cells that differ marked.
class TfrmCompareRevisions : public QDialog {
    Q_OBJECT
public:
    TfrmCompareRevisions(const DocState &left, const QString &leftTitle, const DocState &right, const QString &rightTitle,
                         QWidget *parent = nullptr);
    // "table/key/column" of each marked cell (tests read them).
    QSet<QString> marked() const { return m_marked; }

private:
    QSet<QString> m_marked;
};

} // namespace qx::quotations
