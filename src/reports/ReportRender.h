#pragma once
#include "ReportEngine.h"

#include <QImage>

class QPainter;
class QIODevice;
class QPagedPaintDevice;

namespace qx {

// Paints a page into `target` (device units) of the painter's device; the
// device's resolution must be set so point sizes come out right.
void PaintPage(QPainter &painter, const PreparedPage &page, const QRectF &target);

// Pages onto any paged device (PDF writer, printer), one device page each.
// `first`/`last` are 0-based and inclusive; -1 means the whole report.
void PaintPages(QPagedPaintDevice &device, const PreparedReport &report, int first = -1, int last = -1);

// PDF with its fonts embedded; written whole or not at all. Throws qx::Error.
void WritePdf(const PreparedReport &report, const QString &file);
QByteArray PdfBytes(const PreparedReport &report);

// One page as a picture at the given resolution.
QImage RenderPage(const PreparedPage &page, double dpi);
// base-1.png, base-2.png …; returns the file names. Throws qx::Error.
QStringList WritePngs(const PreparedReport &report, const QString &baseName, double dpi = 150);

} // namespace qx
