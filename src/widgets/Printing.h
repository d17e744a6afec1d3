#pragma once
// Printing laid-out pages (templates and grid lists alike) through the
// system print dialog, and saving them as PDF.
#include "reports/ReportEngine.h"

#include <QPageLayout>
#include <functional>

class QWidget;

namespace qx::ui {

struct Printout {
    PreparedReport report;
    // Lays the pages out again on the paper the user chooses (grid lists);
    // empty when the pages fix paper and orientation (templates).
    std::function<PreparedReport(const QPageLayout &)> relayout;
    // The paper offered first; invalid: that of the first page.
    QPageLayout layout;
};

// The paper the pages ask for, as the print dialog shows it: a known size
// turned sideways reads as that size 横向, any other as its own size.
QPageLayout PageLayoutOf(const PreparedPage &page);

// Prints through the system print dialog, which shows the pages' paper and
// orientation (not changeable when fixed). Without any printer it says so
// and offers to save a PDF. A printer that cannot take the job (missing,
// stopped, not accepting) is named with its reason and nothing is sent.
// True only when the pages reached the printer's queue or the file.
bool PrintReport(QWidget *parent, const Printout &printout);

// Asks for a PDF file name and writes the pages there; says where.
bool SaveReportPdfAs(QWidget *parent, const PreparedReport &report, const QString &defaultName = QString());

// Why the named printer cannot take a job now, in Chinese with the
// printer's own reason; empty when it can.
QString PrinterProblem(const QString &printer);

// How a finished printout left the program (for the preview's status
// line and for tests): the printer or file and the job.
struct PrintResult {
    QString printer; // empty when written to a file
    QString file;
    int job = 0;     // CUPS job id, 0 when not known
};
PrintResult LastPrintResult();

} // namespace qx::ui
