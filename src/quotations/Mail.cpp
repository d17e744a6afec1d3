/*
 * Builds the mail for a stored quote or contract and hands it to the desktop mail program. MailFor
 * reads the recipient, subject and attachment name from the database. SendDocumentMail prints the
 * chosen print-menu entry to a PDF in a temp folder, and MailArguments turns both into an
 * xdg-email command line. When xdg-email is not found, fails, exits non-zero or runs past 30
 * seconds, the user is told and may save the PDF somewhere to send by hand.
 */
#include "Mail.h"
#include "RevisionsFrm.h"

#include "core/Authority.h"
#include "core/Database.h"
#include "core/Error.h"
#include "reports/ReportRender.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>

namespace qx::quotations {

namespace {
QString s(const char16_t *t) { return QString::fromUtf16(t); }
} // namespace

DocumentMail MailFor(const BillKind &kind, const QString &code)
{
    DocumentMail m;
    QSqlQuery q = Query(QStringLiteral("select TQuo.QuoClientContact, TClient.ClientName, TClient.ClientEmail, TClient.ClientCode "
                                       "from TQuo left join TClient on TClient.ClientCode = TQuo.BillClientCode where QuoACode = ?"),
                        {code});
    // An unknown number is an error, not an empty mail, so the caller's guard reports it before
    // any PDF is written.
    if (!NextRow(q))
        throw Error(s(u"单据“%1”不存在，可能已被删除。").arg(code));
    const QString contact = q.value(0).toString().trimmed(), client = q.value(1).toString().trimmed();
    // The first contact of the quote's client, by ContID, whose display name equals the quote's
    // contact gives the address; with no such contact or an empty address, the client's own
    // address is used below.
    m.to = QueryValue(QStringLiteral("select ContEmail from TContact where ContClientCode = ? and ContShowAsName = ? order by ContID"),
                      {q.value(3), contact})
               .toString()
               .trimmed();
    if (m.to.isEmpty())
        m.to = q.value(2).toString().trimmed();
    const QString firm = QueryValue(QStringLiteral("select CoCnName from DicComp")).toString().trimmed();
    const QString what = kind.contract ? s(u"合同") : s(u"报价单");
    // Blank parts are dropped before joining, so with no firm name and number "Q1" a quote's
    // subject is "报价单 Q1" rather than starting with a space.
    m.subject = QStringList{firm, what, code}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QLatin1Char(' '));
    // Number "Q1" and client "A/B" give "Q1 A/B" here and "Q1 A_B.pdf" after the replacement
    // below; with no client it is just "Q1.pdf".
    QString name = code + (client.isEmpty() ? QString() : QStringLiteral(" ") + client);
    // Whatever a file system or the mail program would stumble over.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    m.fileName = name + QStringLiteral(".pdf");
    return m;
}

QStringList MailArguments(const DocumentMail &mail, const QString &pdf)
{
    // The recipient, when present, goes last, after the options and the attachment.
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), mail.subject, QStringLiteral("--attach"), pdf};
    // An address that is not one stays out of the command line.
    static const QRegularExpression address(QStringLiteral("^[^\\s@<>,;\"]+@[^\\s@<>,;\"]+$"));
    if (address.match(mail.to).hasMatch())
        args << mail.to;
    return args;
}

void SendDocumentMail(QWidget *parent, const BillKind &kind, const QString &code, int mniID)
{
    // With no number or without the kind's mail authority, nothing happens.
    if (code.isEmpty() || LacksAuthority(kind.mailCode, true))
        return;
    DocumentMail mail;
    QString pdf;
    // Every step that can fail (lookup, report, folder, PDF) runs inside the guard; when it does
    // not succeed, nothing is mailed or saved.
    const bool made = ui::Guard(parent, [&] {
        mail = MailFor(kind, code);
        const PreparedReport r = PrepareDocumentReport(kind, code, mniID);
        // A fixed subfolder of the temp location: mailing the same document again writes over the
        // same file name.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/quovix-mail");
        QDir().mkpath(dir);
        pdf = dir + QLatin1Char('/') + mail.fileName;
        WritePdf(r, pdf);
    });
    if (!made)
        return;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    bool handed = false;
    if (!program.isEmpty()) {
        QProcess p;
        p.start(program, MailArguments(mail, pdf));
        // Handed over only when the program finishes within 30 seconds, normally, with exit code
        // 0; anything else leads to the save offer.
        handed = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    if (handed)
        return;
    ui::Info(parent, s(u"没有找到可用的邮件程序，无法发送邮件。\n请选择保存 PDF 文件的位置，再用您的邮件程序手动发送。"));
    const QString target = ui::ChooseSaveFile(parent, s(u"保存 PDF"), QDir::home().filePath(mail.fileName), QStringLiteral("PDF (*.pdf)"));
    if (target.isEmpty())
        return;
    // QFile::copy does not overwrite an existing file, so the chosen target is removed first.
    QFile::remove(target);
    if (!QFile::copy(pdf, target))
        ui::Info(parent, s(u"无法保存文件“%1”。").arg(target));
}

} // namespace qx::quotations
