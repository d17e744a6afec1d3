/*
 * Shows a prepared report one page at a time, as an image rendered at screen resolution times the
 * zoom, in a label inside a scroll area. The toolbar buttons feed setCurrentPage, setZoom,
 * findNext, print and savePdf. Each change of page or report calls updateControls and then render.
 * updateControls refreshes the page box and count with the box's signal blocked, and render
 * redraws the current page. A message set by showError takes the place of the pages. findNext
 * keeps the last match's page and object, so repeated finds go on after it and render highlights
 * it.
 */
#include "ReportPreview.h"

#include "core/Error.h"
#include "reports/ReportRender.h"
#include "widgets/MessageBox.h"
#include "widgets/Printing.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace {
// Makes a text-only tool button; the tooltip falls back to the button text when no tip is given.
QToolButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip = QString())
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip.isEmpty() ? text : tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}
} // namespace

TfrmReportPreview::TfrmReportPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(QStringLiteral("报表预览"));
    auto *bar = new QHBoxLayout;
    auto *first = button(this, "btnFirst", QStringLiteral("首页"));
    auto *prior = button(this, "btnPrior", QStringLiteral("上页"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("edtPage"));
    m_pageCount = new QLabel(this);
    auto *next = button(this, "btnNext", QStringLiteral("下页"));
    auto *last = button(this, "btnLast", QStringLiteral("末页"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbbZoom"));
    // Each entry stores its factor as item data, e.g. "125%" holds 1.25, which the zoom signal
    // reads back for setZoom.
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is 100%, matching m_zoom's initial 1.0; it is set before the signal is connected, so
    // it does not call setZoom.
    m_zoomBox->setCurrentIndex(2);
    auto *print = button(this, "btnPrint", QStringLiteral("打印 &P"));
    auto *pdf = button(this, "btnSavePdf", QStringLiteral("保存为 PDF &S"));
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("edtFind"));
    m_find->setPlaceholderText(QStringLiteral("查找文字"));
    m_find->setMaximumWidth(180);
    auto *find = button(this, "btnFind", QStringLiteral("查找 &F"));
    m_close = button(this, "btnClose", QStringLiteral("关闭 &C"));
    for (QWidget *w : std::initializer_list<QWidget *>{first, prior, m_pageBox, m_pageCount, next, last, m_zoomBox, print, pdf, m_find, find})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_close);

    // Created without a parent: setWidget hands the label to the scroll area, which then owns it.
    m_canvas = new QLabel;
    m_canvas->setObjectName(QStringLiteral("lblPage"));
    m_canvas->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto *v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(m_scroll, 1);

    connect(first, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    // Stepping past either end is harmless because setCurrentPage clamps the page.
    connect(prior, &QToolButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(next, &QToolButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    connect(last, &QToolButton::clicked, this, [this] { setCurrentPage(pageCount() - 1); });
    // The box counts from 1 and pages from 0; updateControls blocks this signal, so its own
    // setValue never loops back here.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    connect(print, &QToolButton::clicked, this, &TfrmReportPreview::print);
    connect(pdf, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("保存为 PDF"), m_report.name + QStringLiteral(".pdf"),
                                                       QStringLiteral("PDF 文件 (*.pdf)"));
        if (f.isEmpty())
            return;
        try {
            savePdf(f);
        } catch (const Error &e) {
            ui::ErrorBox(this, e.message());
            return;
        }
        // Saving shows nothing by itself: say where the file went.
        ui::Info(this, QStringLiteral("已保存为 PDF 文件：\n%1").arg(QDir::toNativeSeparators(QFileInfo(f).absoluteFilePath())));
    });
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    // Empty text does nothing; a search that finds nothing says so in a message box.
    auto doFind = [this] {
        if (!m_find->text().isEmpty() && !findNext(m_find->text()))
            QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("找不到“%1”。").arg(m_find->text()));
    };
    connect(find, &QToolButton::clicked, this, doFind);
    connect(m_find, &QLineEdit::returnPressed, this, doFind);
    updateControls();
}

void TfrmReportPreview::setReport(PreparedReport report)
{
    // A new report starts on its first page and drops any previous match, which pointed into the
    // old pages.
    m_report = std::move(report);
    m_error.clear();
    m_page = 0;
    m_foundPage = m_foundObject = -1;
    if (!m_report.name.isEmpty())
        setWindowTitle(QStringLiteral("报表预览 - ") + m_report.name);
    updateControls();
    render();
}

void TfrmReportPreview::showError(const QString &message)
{
    // Emptying the report makes pageCount 0, so the controls show no pages; render shows the
    // message because m_error is set.
    m_report = PreparedReport();
    m_error = message;
    updateControls();
    render();
}

void TfrmReportPreview::setCurrentPage(int page)
{
    // E.g. with 5 pages a request for page 7 becomes 4, and with no pages anything becomes 0; an
    // unchanged page skips the redraw.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    updateControls();
    render();
}

void TfrmReportPreview::showEvent(QShowEvent *e)
{
    // Only a preview window of its own closes; a page inside another window stays.
    m_close->setVisible(isWindow());
    QWidget::showEvent(e);
}

void TfrmReportPreview::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && isWindow()) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmReportPreview::setZoom(double zoom)
{
    // Keeps the factor between 10% and 800% whatever the caller passes.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    render();
}

bool TfrmReportPreview::findNext(const QString &text)
{
    const int pages = pageCount();
    // Resumes just after the last match when there is one, otherwise starts at the current page's
    // first object.
    int p = m_foundPage >= 0 ? m_foundPage : m_page;
    int o = m_foundPage >= 0 ? m_foundObject + 1 : 0;
    // Runs pages + 1 times so that, after wrapping, the start page is searched again from object
    // 0. E.g. with 3 pages starting on page 1 it visits 1, 2, 0, 1.
    for (int n = 0; n <= pages; ++n, ++p, o = 0) {
        // With no pages, p % 1 is 0, which is not below 0 pages, so the loop stops at once.
        const int pi = p % std::max(1, pages);
        if (pi >= pages)
            break;
        const auto &objs = m_report.pages.at(pi).objects;
        for (int i = o; i < objs.size(); ++i) {
            // Only text objects are searched, ignoring case.
            if (objs.at(i).kind == ReportObject::Text && objs.at(i).text.contains(text, Qt::CaseInsensitive)) {
                m_foundPage = pi;
                m_foundObject = i;
                m_page = pi;
                updateControls();
                render();
                return true;
            }
        }
    }
    // Clearing the match and redrawing removes an old highlight when nothing more is found.
    m_foundPage = m_foundObject = -1;
    render();
    return false;
}

void TfrmReportPreview::savePdf(const QString &file) { WritePdf(m_report, file); }

void TfrmReportPreview::print()
{
    // The template fixes paper and orientation: the pages print as laid out.
    ui::PrintReport(this, {m_report, {}, {}});
}

void TfrmReportPreview::updateControls()
{
    // Without the blocker, setRange and setValue would emit valueChanged and re-enter
    // setCurrentPage.
    const QSignalBlocker b(m_pageBox);
    // With no pages the range is 0 to 1; otherwise it is 1 to the page count.
    m_pageBox->setRange(pageCount() ? 1 : 0, std::max(1, pageCount()));
    m_pageBox->setValue(m_page + 1);
    m_pageCount->setText(QStringLiteral("/ %1 页").arg(pageCount()));
}

void TfrmReportPreview::render()
{
    // An error message takes priority; an empty report shows the no-pages text instead of an
    // image.
    if (!m_error.isEmpty() || m_report.pages.isEmpty()) {
        m_canvas->setPixmap(QPixmap());
        m_canvas->setText(m_error.isEmpty() ? QStringLiteral("（没有页面）") : m_error);
        return;
    }
    const PreparedPage &page = m_report.pages.at(m_page);
    // E.g. 125% zoom on a screen with pixel ratio 2 gives 96 × 1.25 × 2 = 240 dpi.
    const double dpi = 96.0 * m_zoom * devicePixelRatioF();
    QImage img = RenderPage(page, dpi);
    // The stored object index is checked against this page's object count before it is used.
    if (m_foundPage == m_page && m_foundObject >= 0 && m_foundObject < page.objects.size()) {
        QPainter p(&img);
        const QRectF r = page.objects.at(m_foundObject).rect;
        // Object rectangles are scaled by dpi / 25.4, i.e. treated as millimetres; at 240 dpi that
        // is about 9.45 pixels per mm.
        const double s = dpi / 25.4;
        p.fillRect(QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s), QColor(255, 200, 0, 90));
        p.setPen(QPen(QColor(230, 120, 0), 2));
        p.drawRect(QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s));
    }
    // Tagging the image with the device pixel ratio lets the label show it at logical size, sharp
    // on high-density screens.
    img.setDevicePixelRatio(devicePixelRatioF());
    m_canvas->setText(QString());
    m_canvas->setPixmap(QPixmap::fromImage(img));
}

} // namespace qx
