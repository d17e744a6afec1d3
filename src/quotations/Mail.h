#pragma once
// 发送邮件: a quote or contract printed to PDF and handed to the user's
// mail program with the client's address, a subject and the attachment.
#include "BillKind.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qx::quotations {

struct DocumentMail {
    QString to;       // the contact's address, else the client's; may be empty
    QString subject;  // firm, document kind, number
    QString fileName; // "number client.pdf", safe as a file name
};

// What the mail for a stored document says.
DocumentMail MailFor(const BillKind &kind, const QString &code);

// The command line that hands a mail to the mail program (xdg-email).
QStringList MailArguments(const DocumentMail &mail, const QString &pdf);

// Prints entry `mniID` to PDF and opens the mail program; where there is
// none, says so and offers to save the PDF. Checks the kind's mail code.
void SendDocumentMail(QWidget *parent, const BillKind &kind, const QString &code, int mniID);

} // namespace qx::quotations
