/*
 * Prints a prepared report or writes it to PDF. PrintReport checks for pages and printers, then
 * shows a QPrintDialog preset to the report's paper; FixedPaper locks the paper controls when the
 * printout cannot be re-laid out. It then re-lays out the report if the paper changed and cuts it
 * to the chosen page range. Finally it writes a PDF, or with CUPS submits a temporary PDF with
 * options, or otherwise paints through QPrinter. PrinterProblem checks the printer's state before
 * submitting. Each outcome is stored in a static that LastPrintResult reads and PrintReport clears
 * first.
 */
#include "Printing.h"
#include "DialogHooks.h"
#include "MessageBox.h"

#include "core/Error.h"
#include "reports/ReportRender.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QTemporaryFile>
#include <memory>

#ifdef QX_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace qx::ui {

namespace {

PrintResult &lastResult()
{
    static PrintResult r;
    return r;
}

// first and last are 0-based and inclusive: first 2, last 4 keeps the third to fifth pages; the
// caller must keep them inside the report.
PreparedReport pagesOf(const PreparedReport &r, int first, int last)
{
    PreparedReport s;
    s.name = r.name;
    s.pages = r.pages.mid(first, last - first + 1);
    return s;
}

// The page setup of the print dialog's 属性 is made when it is first shown,
// from the printer driver's default paper; when the pages fix the paper it
// is shown their paper and orientation, not offered for change.
class FixedPaper : public QObject {
public:
    // Filtering the whole application catches Show events of widgets the dialog creates later; the
    // destructor removes the filter, so the object's lifetime bounds the locking.
    FixedPaper(QWidget *dialog, const QPageLayout &layout) : m_dialog(dialog), m_layout(layout) { qApp->installEventFilter(this); }
    ~FixedPaper() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Each Show of any widget retries fix while the dialog lives (QPointer goes null once it
        // is destroyed); events are never swallowed.
        if (e->type() == QEvent::Show && m_dialog && o->isWidgetType())
            fix();
        return false;
    }

private:
    template <class T>
    T *child(const char *name) const
    {
        return m_dialog->findChild<T *>(QLatin1String(name));
    }
    void fix()
    {
        auto *size = child<QComboBox>("pageSizeCombo");
        // fix itself disables the size combo, so once the paper has been locked, later Show events
        // return here and do nothing.
        if (!size || !size->isEnabled())
            return;
        const QPageSize wanted = m_layout.pageSize();
        int at = -1;
        // The first entry whose page size is equivalent to the report's is chosen.
        for (int i = 0; i < size->count() && at < 0; ++i)
            if (size->itemData(i).canConvert<QPageSize>() && size->itemData(i).value<QPageSize>().isEquivalentTo(wanted))
                at = i;
        if (at < 0) // the custom entry comes last
            at = size->count() - 1;
        size->setCurrentIndex(at);
        if (auto *units = child<QComboBox>("unitCombo"))
            if (const int mm = units->findData(QVariant::fromValue(QPageLayout::Millimeter)); mm >= 0)
                units->setCurrentIndex(mm);
        // The portrait dimensions of the size go into the width and height fields; orientation is
        // set only by the radio buttons.
        const QSizeF portrait = wanted.size(QPageSize::Millimeter);
        if (auto *w = child<QDoubleSpinBox>("pageWidth"))
            w->setValue(portrait.width());
        if (auto *h = child<QDoubleSpinBox>("pageHeight"))
            h->setValue(portrait.height());
        if (auto *r = child<QRadioButton>(m_layout.orientation() == QPageLayout::Landscape ? "landscape" : "portrait"))
            r->setChecked(true);
        // The reversed orientations are disabled too, so no orientation remains selectable.
        static const char *const names[] = {"pageSizeCombo", "pageWidth", "pageHeight", "unitCombo",
                                            "portrait", "landscape", "reverseLandscape", "reversePortrait"};
        for (const char *n : names)
            if (auto *w = child<QWidget>(n)) {
                w->setEnabled(false);
                w->setToolTip(QStringLiteral("纸张大小和方向由报表模板决定，不能在这里更改。"));
            }
    }

    QPointer<QWidget> m_dialog;
    QPageLayout m_layout;
};

#ifdef QX_HAVE_CUPS
// The printer-state-reasons a person can act on, said in Chinese.
QString reasonText(const QString &keyword)
{
    static const QList<std::pair<const char *, const char16_t *>> known{
        {"media-jam", u"卡纸"},
        {"media-empty", u"缺纸"},
        {"media-needed", u"缺纸"},
        {"input-tray-missing", u"纸盒未装好"},
        {"toner-empty", u"墨粉用完"},
        {"marker-supply-empty", u"墨水或墨粉用完"},
        {"cover-open", u"机盖打开"},
        {"door-open", u"机门打开"},
        {"offline", u"打印机脱机"},
        {"shutdown", u"已关闭"},
        {"connecting-to-device", u"连接不上打印机"},
        {"timed-out", u"连接打印机超时"},
        {"other", u"打印机故障"},
    };
    QString k = keyword;
    // Suffixes are stripped before lookup: "media-jam-error" becomes "media-jam" and gives 卡纸; an
    // unknown keyword comes back whole, suffix included.
    for (const char *suffix : {"-error", "-warning", "-report"})
        if (k.endsWith(QLatin1String(suffix)))
            k.chop(int(qstrlen(suffix)));
    for (const auto &[key, text] : known)
        if (k == QLatin1String(key))
            return QString::fromUtf16(text);
    return keyword;
}

QString serverProblem()
{
    // The text of CUPS's last error is appended to the message.
    return QStringLiteral("无法连接打印服务（CUPS）：%1").arg(QString::fromUtf8(cupsLastErrorString()));
}
#endif

} // namespace

// A page wider than tall becomes landscape only when its turned size fuzzily matches a named size:
// 297 by 210 mm turns to 210 by 297, matches A4, and gives A4 landscape; a custom 300 by 100 stays
// portrait with that size as given.
QPageLayout PageLayoutOf(const PreparedPage &page)
{
    const QSizeF s = page.size;
    if (s.width() > s.height()) {
        const QPageSize turned(QSizeF(s.height(), s.width()), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        if (turned.id() != QPageSize::Custom)
            return QPageLayout(turned, QPageLayout::Landscape, QMarginsF());
    }
    return QPageLayout(QPageSize(s, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), QPageLayout::Portrait, QMarginsF());
}

PrintResult LastPrintResult() { return lastResult(); }

QString PrinterProblem(const QString &printer)
{
#ifdef QX_HAVE_CUPS
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.toUtf8().constData());
    // Asks the local CUPS server only for the state attributes of the named queue.
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                         "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    const ipp_status_t status = cupsLastError();
    // Any status above "OK, events complete" counts as failure; "not found" means the queue is
    // missing, and any other failure is reported as the server's problem.
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return QStringLiteral("打印机“%1”不存在（可能已被删除），没有打印。请另选打印机。").arg(printer);
        return serverProblem();
    }
    // Missing attributes count as idle and accepting, so a terse server never blocks printing.
    int state = IPP_PSTATE_IDLE;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state = ippGetInteger(a, 0);
    bool accepting = true;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        accepting = ippGetBoolean(a, 0);
    QStringList why;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        if (const QString m = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed(); !m.isEmpty())
            why << m;
    // The state message comes first, then each translated reason once: media-empty-error and
    // media-needed-error both give 缺纸, listed a single time.
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i) {
            const QString k = QString::fromUtf8(ippGetString(a, i, nullptr));
            // Warnings and reports do not stop a job; "paused" is what stopped says.
            if (k == QLatin1String("none") || k == QLatin1String("paused") || k.endsWith(QLatin1String("-warning"))
                || k.endsWith(QLatin1String("-report")))
                continue;
            if (const QString t = reasonText(k); !why.contains(t))
                why << t;
        }
    ippDelete(response);
    const QString reason = why.isEmpty() ? QStringLiteral("打印机没有说明原因") : why.join(QStringLiteral("；"));
    // Not accepting jobs is reported before a stop; idle or busy printers give an empty string,
    // which means no problem.
    if (!accepting)
        return QStringLiteral("打印机“%1”现在不接受打印任务（%2），没有打印。").arg(printer, reason);
    if (state == IPP_PSTATE_STOPPED)
        return QStringLiteral("打印机“%1”已停止（%2），没有打印。").arg(printer, reason);
    return QString();
#else
    // Without CUPS, only the printer's existence and an Error or Aborted state are checked.
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull())
        return QStringLiteral("打印机“%1”不存在（可能已被删除），没有打印。请另选打印机。").arg(printer);
    if (info.state() == QPrinter::Error || info.state() == QPrinter::Aborted)
        return QStringLiteral("打印机“%1”处于错误状态，没有打印。").arg(printer);
    return QString();
#endif
}

bool SaveReportPdfAs(QWidget *parent, const PreparedReport &report, const QString &defaultName)
{
    // The suggested name is defaultName, else the report's name, else 打印, placed in the current
    // directory.
    const QString base = !defaultName.isEmpty() ? defaultName : report.name.isEmpty() ? QStringLiteral("打印") : report.name;
    QString f = ChooseSaveFile(parent, QStringLiteral("保存为 PDF"), QDir::current().filePath(base + QStringLiteral(".pdf")),
                               QStringLiteral("PDF 文件 (*.pdf)"));
    if (f.isEmpty())
        return false;
    // ".pdf" is added only when missing, ignoring case: "a.PDF" is kept as is.
    if (!f.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        f += QStringLiteral(".pdf");
    if (!Guard(parent, [&] { WritePdf(report, f); }))
        return false;
    // Records the absolute file path with no printer and job 0; a failed write returns above and
    // leaves the result untouched.
    lastResult() = {QString(), QFileInfo(f).absoluteFilePath(), 0};
    // Saving shows nothing by itself: say where the file went.
    Info(parent, QStringLiteral("已保存为 PDF 文件：\n%1").arg(QDir::toNativeSeparators(QFileInfo(f).absoluteFilePath())));
    return true;
}

bool PrintReport(QWidget *parent, const Printout &printout)
{
    lastResult() = {};
    if (printout.report.pages.isEmpty()) {
        Info(parent, QStringLiteral("没有可打印的页面。"));
        return false;
    }
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // Qt would offer only printing into a file in the home folder, without a word.
        const int a = AskChoice(parent,
                                QStringLiteral("这台电脑没有配置打印机，无法打印。\n可以先保存为 PDF 文件，再在有打印机的电脑上打印。"),
                                {{QStringLiteral("保存为 PDF"), QStringLiteral("btnSavePdf")},
                                 {QStringLiteral("取消"), QStringLiteral("btnCancel")}});
        // Only the first answer (保存为 PDF) goes on to save; 取消, Esc or closing give false.
        return a == 0 && SaveReportPdfAs(parent, printout.report);
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printout.report.name);
    printer.setFullPage(true);
    // The printout's own layout wins; otherwise the first page's paper decides.
    const QPageLayout asked = printout.layout.isValid() ? printout.layout : PageLayoutOf(printout.report.pages.first());
    printer.setPageLayout(asked);
    const int pages = int(printout.report.pages.size());
    QPrintDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("dlgPrint"));
    dlg.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                   | QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dlg.setMinMax(1, pages);
    std::unique_ptr<FixedPaper> fixed;
    // Without a relayout callback the pages cannot change size, so the paper is locked; reset
    // after the dialog removes the filter before printing, and unique_ptr removes it on a
    // cancelled dialog too.
    if (!printout.relayout)
        fixed = std::make_unique<FixedPaper>(&dlg, asked);
    if (RunDialog(&dlg) != QDialog::Accepted)
        return false;
    fixed.reset();

    PreparedReport report = printout.report;
    const QPageLayout chosen = printer.pageLayout();
    // The report is laid out again only when the chosen paper size or orientation differs from the
    // one asked for.
    if (printout.relayout
        && (!chosen.pageSize().isEquivalentTo(asked.pageSize()) || chosen.orientation() != asked.orientation()))
        report = printout.relayout(chosen);
    int first = 0, last = int(report.pages.size()) - 1;
    // Dialog pages are 1-based and the ranges are clamped, with toPage 0 meaning the end: 10
    // pages, from 3 to 20 gives first 2, last 9.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
    }
    report = pagesOf(report, first, last);

    // Printing to a file also goes through WritePdf, not through QPrinter's own engine.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const QString file = printer.outputFileName();
        if (!Guard(parent, [&] { WritePdf(report, file); }))
            return false;
        lastResult() = {QString(), QFileInfo(file).absoluteFilePath(), 0};
        Info(parent, QStringLiteral("已打印到文件：\n%1").arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
        return true;
    }

    const QString name = printer.printerName();
    // The printer is checked before anything is written or sent.
    if (const QString problem = PrinterProblem(name); !problem.isEmpty()) {
        ErrorBox(parent, problem);
        return false;
    }
#ifdef QX_HAVE_CUPS
    // The pages go to the queue as the PDF the program writes (fonts
    // embedded, every page its own size), so a refused job is known.
    QTemporaryFile pdf(QDir::temp().filePath(QStringLiteral("quovix-print-XXXXXX.pdf")));
    // The temporary PDF is deleted when pdf goes out of scope, after cupsPrintFile has returned.
    if (!pdf.open() || !Guard(parent, [&] { WritePdf(report, pdf.fileName()); }))
        return false;
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const auto add = [&](const QByteArray &k, const QByteArray &v) { options.emplace_back(k, v); };
    // The media option follows the first page only.
    add("media", PageLayoutOf(report.pages.first()).pageSize().key().toUtf8());
    if (printer.copyCount() > 1) {
        add("copies", QByteArray::number(printer.copyCount()));
        add("multiple-document-handling",
            printer.collateCopies() ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: add("sides", "two-sided-short-edge"); break;
    default: add("sides", "one-sided"); break;
    }
    // What the dialog's 属性 set for this printer (tray, quality …).
    const QStringList extra = printer.printEngine()->property(QPrintEngine::PrintEnginePropertyKey(0xfe00)).toStringList();
    for (qsizetype i = 0; i + 1 < extra.size(); i += 2)
        add(extra.at(i).toUtf8(), extra.at(i + 1).toUtf8());
    int n = 0;
    cups_option_t *opts = nullptr;
    for (const auto &[k, v] : options)
        n = cupsAddOption(k.constData(), v.constData(), n, &opts);
    const int job = cupsPrintFile(name.toUtf8().constData(), pdf.fileName().toLocal8Bit().constData(),
                                  report.name.toUtf8().constData(), n, opts);
    cupsFreeOptions(n, opts);
    // A job id of 0 or below is a refusal: the printer's state is queried again for a specific
    // reason before falling back to the server or CUPS error text.
    if (job <= 0) {
        const ipp_status_t status = cupsLastError();
        QString problem = PrinterProblem(name);
        if (problem.isEmpty())
            problem = status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                          ? serverProblem()
                          : QStringLiteral("打印机“%1”没有接受打印任务（%2），没有打印。")
                                .arg(name, QString::fromUtf8(cupsLastErrorString()));
        ErrorBox(parent, problem);
        return false;
    }
    // Success records the printer name and the CUPS job id, with no file.
    lastResult() = {name, QString(), job};
    return true;
#else
    // Without CUPS the pages are painted straight onto the QPrinter, and no job id is known (0).
    if (!Guard(parent, [&] { PaintPages(printer, report); }))
        return false;
    lastResult() = {name, QString(), 0};
    return true;
#endif
}

} // namespace qx::ui
