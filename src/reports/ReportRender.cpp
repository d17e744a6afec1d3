/*
 * Turns prepared pages into painted output. PaintPage maps each object's millimetre rectangle onto
 * a target rectangle in device units and paints text, lines, rectangles and pictures, then their
 * borders. PaintPages drives a paged device one prepared page at a time, sizing each device page
 * to match its prepared page first. PDF output runs PaintPages through a QPdfWriter at 1200 dpi
 * into either a memory buffer or a QSaveFile. PNG output renders each page into a white image at a
 * chosen dpi; failures surface as qx::Error.
 */
#include "ReportRender.h"

#include "core/Error.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace qx {

namespace {

// Widths arrive in points and are turned into mm (25.4/72) and then device units: 0.5 pt at 1200
// dpi (about 47.24 units per mm) gives about 8.33 units. Negative widths clamp to 0. Flat caps
// keep line ends exactly at the rectangle corners.
QPen pen(const QColor &c, double widthPt, Qt::PenStyle style, double pxPerMm)
{
    QPen p(c, std::max(0.0, widthPt * 25.4 / 72.0 * pxPerMm), style);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// The full edge set is drawn as one rectangle with no brush, so any fill painted just before stays
// visible. Other combinations draw each selected edge as its own line.
void drawBorders(QPainter &painter, const PreparedObject &o, const QRectF &r, double s)
{
    if (!o.borders || o.borderWidth <= 0)
        return;
    painter.setPen(pen(o.borderColor, o.borderWidth, o.borderStyle, s));
    if (o.borders == BorderAll) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    if (o.borders & BorderLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (o.borders & BorderTop) painter.drawLine(r.topLeft(), r.topRight());
    if (o.borders & BorderRight) painter.drawLine(r.topRight(), r.bottomRight());
    if (o.borders & BorderBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void writePdf(const PreparedReport &report, QIODevice *dev)
{
    QPdfWriter w(dev);
    w.setCreator(QStringLiteral("Quovix"));
    w.setTitle(report.name);
    // PaintPages reads the device's logical dpi to get units per mm, so this resolution only sets
    // precision, not the page's physical size.
    w.setResolution(1200);
    PaintPages(w, report);
}

} // namespace

void PaintPage(QPainter &painter, const PreparedPage &page, const QRectF &target)
{
    // The scale comes from the width alone, so the target is expected to have the page's aspect
    // ratio; 210 mm into 2480 units gives s of about 11.81.
    const double s = target.width() / page.size.width(); // device units per mm
    auto map = [&](const QRectF &r) {
        return QRectF(target.left() + r.left() * s, target.top() + r.top() * s, r.width() * s, r.height() * s);
    };
    // save/restore keeps the pen, font and render hints set below from leaking into the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedObject &o : page.objects) {
        const QRectF r = map(o.rect);
        switch (o.kind) {
        case ReportObject::Text: {
            if (o.fill.isValid())
                painter.fillRect(r, o.fill);
            if (!o.text.isEmpty()) {
                painter.setFont(o.font);
                painter.setPen(o.color);
                const double pad = o.padding * s;
                painter.drawText(r.adjusted(pad, pad, -pad, -pad), int(o.align) | (o.wrap ? Qt::TextWordWrap : 0), o.text);
            }
            drawBorders(painter, o, r, s);
            break;
        }
        case ReportObject::Line:
            if (o.borderWidth > 0) {
                painter.setPen(pen(o.borderColor, o.borderWidth, o.borderStyle, s));
                // Lines use their own absolute mm end points rather than o.rect, so each end is
                // mapped here.
                painter.drawLine(QPointF(target.left() + o.line.x1() * s, target.top() + o.line.y1() * s),
                                 QPointF(target.left() + o.line.x2() * s, target.top() + o.line.y2() * s));
            }
            break;
        case ReportObject::Rect:
            if (o.fill.isValid())
                painter.fillRect(r, o.fill);
            drawBorders(painter, o, r, s);
            break;
        case ReportObject::Picture:
            if (!o.image.isNull()) {
                QRectF dst = r;
                if (o.keepAspect) {
                    // The image is fitted inside the rectangle and centred: a 400×200 image in a
                    // 50×50 rectangle becomes 50×25, offset 12.5 down.
                    QSizeF sz = QSizeF(o.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    dst = QRectF(r.left() + (r.width() - sz.width()) / 2, r.top() + (r.height() - sz.height()) / 2, sz.width(), sz.height());
                }
                painter.drawImage(dst, o.image);
            }
            drawBorders(painter, o, r, s);
            break;
        }
    }
    painter.restore();
}

void PaintPages(QPagedPaintDevice &device, const PreparedReport &report, int first, int last)
{
    // An empty report never begins the painter, so no page is produced at all.
    if (report.pages.isEmpty())
        return;
    if (first < 0)
        first = 0;
    // A negative first starts at page 0; a negative or too large last ends at the final page.
    if (last < 0 || last >= report.pages.size())
        last = int(report.pages.size()) - 1;
    auto setup = [&](const PreparedPage &p) {
        // Zero margins make device coordinates start at the paper edge; ExactMatch stops the size
        // snapping to a nearby standard paper.
        device.setPageMargins(QMarginsF(0, 0, 0, 0));
        device.setPageSize(QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        device.setPageOrientation(QPageLayout::Portrait); // the size already says how the page lies
    };
    // The first page's layout must be set before begin(); later pages are set before each
    // newPage().
    setup(report.pages.at(first));
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("无法开始输出报表"));
    for (int i = first; i <= last; ++i) {
        const PreparedPage &p = report.pages.at(i);
        if (i > first) {
            setup(p);
            device.newPage();
        }
        const double pxPerMm = device.logicalDpiX() / 25.4;
        PaintPage(painter, p, QRectF(0, 0, p.size.width() * pxPerMm, p.size.height() * pxPerMm));
    }
    painter.end();
}

QByteArray PdfBytes(const PreparedReport &report)
{
    // The QPdfWriter inside writePdf is destroyed when writePdf returns, which finishes the
    // document, so bytes are complete here.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    writePdf(report, &buf);
    return bytes;
}

void WritePdf(const PreparedReport &report, const QString &file)
{
    // QSaveFile only replaces the target on commit; an exception from painting skips the commit
    // and leaves any earlier file untouched.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入“%1”：%2").arg(file, f.errorString()));
    writePdf(report, &f);
    if (!f.commit())
        throw Error(QStringLiteral("无法写入“%1”：%2").arg(file, f.errorString()));
}

QImage RenderPage(const PreparedPage &page, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    // Pixel sizes round to nearest: A4 at 150 dpi is 210×5.906≈1240.2 → 1240 by 297×5.906≈1753.9 →
    // 1754.
    QImage img(QSize(int(page.size.width() * pxPerMm + 0.5), int(page.size.height() * pxPerMm + 0.5)), QImage::Format_RGB32);
    // Setting dots per metre gives the painter a logical dpi equal to dpi, which PaintPage needs
    // for point-sized fonts (150 dpi → 5906).
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPage(p, page, QRectF(0, 0, page.size.width() * pxPerMm, page.size.height() * pxPerMm));
    return img;
}

QStringList WritePngs(const PreparedReport &report, const QString &baseName, double dpi)
{
    QStringList files;
    for (int i = 0; i < report.pages.size(); ++i) {
        // Page numbers in names are 1-based. Each file is committed on its own, so a failure on a
        // later page leaves earlier files written.
        const QString f = QStringLiteral("%1-%2.png").arg(baseName).arg(i + 1);
        QSaveFile out(f);
        if (!out.open(QIODevice::WriteOnly) || !RenderPage(report.pages.at(i), dpi).save(&out, "PNG") || !out.commit())
            throw Error(QStringLiteral("无法写入“%1”").arg(f));
        files << f;
    }
    return files;
}

} // namespace qx
