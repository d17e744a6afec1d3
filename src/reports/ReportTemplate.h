#pragma once
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

namespace qx {

// A report template as its author wrote it: page setup, bands and their
// objects, every length in millimetres, font sizes and line widths in
// points. Plain data (copyable); expressions are compiled when a report is
// prepared. The file format is ours (XML, see docs/report-templates.md).

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    MasterFooter,
    DetailFooter,
    Summary,
    PageFooter
};
QString bandTypeName(BandType t);            // "masterData" …
bool bandTypeFromName(const QString &n, BandType *t);
QString bandTypeCaption(BandType t);         // "主数据" … for the designer

enum Border { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };

struct ReportObject {
    enum Kind { Text, Line, Rect, Picture } kind = Text;
    QString name;
    QRectF geometry; // mm within the band; a line runs from top-left to bottom-right

    // text
    QString text;
    QString fontFamily = QStringLiteral("宋体");
    double fontSize = 10.5;
    bool bold = false, italic = false, underline = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = true;
    QString format;     // numbers, e.g. "#,##0.00"
    QString dateFormat; // dates, e.g. "yyyy-MM-dd"
    bool stretch = false;      // grows with its text when the band stretches
    bool growToBottom = false; // reaches the bottom of a stretched band
    double padding = 0.5;      // mm between border and text

    // frame (text, rect) and line
    int borders = 0;
    double borderWidth = 0.5; // pt
    QColor borderColor = Qt::black;
    Qt::PenStyle borderStyle = Qt::SolidLine;
    QColor fill; // invalid: none

    // picture
    enum Source { File, Field, Logo } source = File;
    QString path;  // File: file name (relative to the data folder)
    QString field; // Field: expression giving the picture bytes or a file name
    bool keepAspect = true;

    int line = 0, column = 0;             // of the element in the template file
    int textLine = 0, textColumn = 0;     // where the text content starts
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 10;
    QString dataset;   // masterData, detailData
    QString condition; // groupHeader: expression whose change starts a group
    bool printOnEveryPage = false;
    bool keepTogether = false;
    bool stretch = false;
    bool pageBreakAfter = false;
    // A master data band may lay its rows side by side (label sheets):
    // `columns` across, each `columnWidth` mm wide.
    int columns = 1;
    double columnWidth = 0;
    QList<ReportObject> objects;
    int line = 0, column = 0;
};

struct PageSetup {
    QString paper = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, or "custom"
    double width = 210, height = 297;     // portrait size in mm (custom paper)
    bool landscape = false;
    double left = 15, top = 12, right = 15, bottom = 12;
    QSizeF size() const; // as printed, orientation applied
    void setPaper(const QString &name); // known names set width and height
};

class ReportTemplate {
public:
    QString name;
    PageSetup page;
    QList<Band> bands;

    // Throws ReportError with line and column for unreadable XML, unknown
    // elements or attributes with bad values.
    static ReportTemplate fromXml(const QByteArray &xml);
    static ReportTemplate fromFile(const QString &path);
    QByteArray toXml() const;

    Band *band(const QString &name);
    const Band *band(const QString &name) const;
    // A name not used by any band or object yet: prefix + number.
    QString uniqueName(const QString &prefix) const;
};

// File filter and default suffix of template files.
inline constexpr const char16_t *kTemplateFilter = u"Quovix 报表模板 (*.qxr);;XML (*.xml)";
inline constexpr const char *kTemplateSuffix = "qxr";

// The folder of the delivered templates; empty when the program finds none.
QString DeliveredTemplatesFolder();

} // namespace qx
