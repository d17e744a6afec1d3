#pragma once
#include "ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QLineF>
#include <functional>

namespace qx {

class ReportDataset;

// A finished page: objects at absolute positions in mm from the page's
// top-left corner, every expression already evaluated.
struct PreparedObject {
    ReportObject::Kind kind = ReportObject::Text;
    QString name;
    QRectF rect; // mm
    QString text;
    QFont font;  // point size in pt
    QColor color;
    Qt::Alignment align;
    bool wrap = true;
    double padding = 0;
    int borders = 0;
    double borderWidth = 0.5; // pt
    QColor borderColor;
    Qt::PenStyle borderStyle = Qt::SolidLine;
    QColor fill;
    QImage image;
    bool keepAspect = true;
    QLineF line; // mm, for lines
};

struct PreparedPage {
    QSizeF size; // mm
    QList<PreparedObject> objects;
    QString text() const; // all text of the page, objects in order, one per line
};

struct PreparedReport {
    QString name;
    QList<PreparedPage> pages;
};

// Finds a dataset by the name a template uses; nullptr when none is offered.
using DatasetLookup = std::function<ReportDataset *(const QString &name)>;
// The global registry (windows' datasets plus 企业资料 and 操作员资料).
DatasetLookup registryLookup();

// Lays a template out over its datasets into pages. Throws ReportError
// (what and where) for a template fault or a failing expression; the
// datasets are put back on the rows they stood on either way.
PreparedReport PrepareReport(const ReportTemplate &report, const DatasetLookup &datasets);

// Checks every expression of a template without running it; throws
// ReportError at the first fault.
void CheckTemplate(const ReportTemplate &report);

// Fonts that put the right characters into a PDF: Chinese family names of
// templates (宋体, 黑体, 楷体 …) are mapped onto installed fonts whose
// characters extract correctly (no shared glyphs with radicals).
QFont ReportFont(const QString &family, double pointSize, bool bold = false, bool italic = false, bool underline = false);
// Text height in mm for a width in mm, as the renderers will lay it out.
double TextHeightMm(const QString &text, const QFont &font, double widthMm, bool wrap);

} // namespace qx
