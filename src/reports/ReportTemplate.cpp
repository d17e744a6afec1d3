/*
 * Reads and writes report templates as XML. A Reader walks a <report> root holding one <page> and
 * any number of <band> elements, each band holding text, line, rect and picture objects. Every
 * attribute is checked against a per-element list and parsed as a number, flag, colour or keyword,
 * and the first fault throws ReportError with a line, column and object name. Missing band and
 * object names are generated, and names must be unique across bands and objects together. toXml
 * writes the same format back, omitting attributes that equal what the reader would default to.
 */
#include "ReportTemplate.h"

#include "Expression.h"
#include "core/DataFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qx {

namespace {

// One row per band type, joining the enum value to its XML type attribute and its display caption;
// the three bandType functions below scan this table linearly.
struct BandTypeInfo {
    BandType type;
    const char *name;
    const char16_t *caption;
};
const BandTypeInfo kBandTypes[] = {
    {BandType::ReportTitle, "reportTitle", u"报表标题"},   {BandType::PageHeader, "pageHeader", u"页眉"},
    {BandType::ColumnHeader, "columnHeader", u"列标题"},   {BandType::MasterData, "masterData", u"主数据"},
    {BandType::DetailData, "detailData", u"明细数据"},     {BandType::GroupHeader, "groupHeader", u"分组页眉"},
    {BandType::GroupFooter, "groupFooter", u"分组页脚"},   {BandType::MasterFooter, "masterFooter", u"数据页脚"},
    {BandType::DetailFooter, "detailFooter", u"明细页脚"},
    {BandType::Summary, "summary", u"报表合计"},           {BandType::PageFooter, "pageFooter", u"页脚"},
};

struct Paper {
    const char *name;
    double w, h;
};
// Portrait sizes in mm; only these names and "custom" pass the paper attribute check in readPage.
const Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4}};

// Single-pass parser over one XML document; read() is to be called once per instance.
class Reader {
public:
    explicit Reader(const QByteArray &xml) : r(xml) {}

    ReportTemplate read()
    {
        ReportTemplate t;
        // The first start element must be the root; an empty or wrongly named root fails at the
        // reader's position.
        if (!next() || r.name() != QLatin1String("report"))
            fail(QStringLiteral("模板的根元素应是 <report>"));
        t.name = attr(QStringLiteral("name"));
        checkAttrs({"name", "version"});
        QSet<QString> names;
        // next() returns false at </report>, ending the loop over the root's children.
        while (next()) {
            if (r.name() == QLatin1String("page")) {
                readPage(t.page);
            } else if (r.name() == QLatin1String("band")) {
                Band b = readBand();
                // An unnamed band gets its type name plus the smallest free number among bands
                // already in t, e.g. the first unnamed masterData band becomes "masterData1".
                if (b.name.isEmpty())
                    b.name = t.uniqueName(bandTypeName(b.type));
                // Band and object names share one set, so a band and an object can never have the
                // same name either.
                if (names.contains(b.name))
                    fail(QStringLiteral("名称“%1”重复").arg(b.name), b.line, b.column, b.name);
                names.insert(b.name);
                for (ReportObject &o : b.objects) {
                    if (o.name.isEmpty()) {
                        // Unnamed objects get the first free "Obj" number from all names seen so
                        // far: with Obj1 taken, the next unnamed object becomes Obj2.
                        int i = 1;
                        while (names.contains(QStringLiteral("Obj%1").arg(i)))
                            ++i;
                        o.name = QStringLiteral("Obj%1").arg(i);
                    }
                    if (names.contains(o.name))
                        fail(QStringLiteral("名称“%1”重复").arg(o.name), o.line, o.column, o.name);
                    names.insert(o.name);
                }
                t.bands << b;
            } else {
                fail(QStringLiteral("未知的元素 <%1>").arg(r.name()));
            }
        }
        // Catches a stream error left after the loop ends.
        if (r.hasError())
            fail(r.errorString());
        return t;
    }

private:
    QXmlStreamReader r;
    // Position of the most recent start element, so attribute faults point at the element's tag
    // rather than where the reader has moved on to.
    int line = 0, col = 0;

    // Position -1 means "use the reader's current position"; the error also carries the object
    // name when known.
    [[noreturn]] void fail(const QString &m, int l = -1, int c = -1, const QString &obj = QString())
    {
        throw ReportError(m, l < 0 ? int(r.lineNumber()) : l, c < 0 ? int(r.columnNumber()) : c, obj);
    }
    // Next start element; false at the end of the current parent.
    bool next()
    {
        // Comments and processing instructions are skipped; non-whitespace text between elements
        // fails, quoting at most its first 20 characters.
        while (!r.atEnd()) {
            const auto tok = r.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                line = int(r.lineNumber());
                col = int(r.columnNumber());
                return true;
            }
            if (tok == QXmlStreamReader::EndElement)
                return false;
            if (tok == QXmlStreamReader::Characters && !r.isWhitespace())
                fail(QStringLiteral("此处不应有文字“%1”").arg(r.text().toString().trimmed().left(20)));
        }
        // Hitting the end with a parse error throws; a clean end returns false like an end
        // element.
        if (r.hasError())
            fail(QStringLiteral("XML 无法读取：") + r.errorString());
        return false;
    }
    QString attr(const QString &n) const { return r.attributes().value(n).toString(); }
    bool has(const QString &n) const { return r.attributes().hasAttribute(n); }
    // Names must match exactly; the first attribute not in the list fails at the element's
    // position.
    void checkAttrs(std::initializer_list<const char *> allowed, const QString &obj = QString())
    {
        for (const QXmlStreamAttribute &a : r.attributes()) {
            bool ok = false;
            for (const char *n : allowed)
                ok = ok || a.name() == QLatin1String(n);
            if (!ok)
                fail(QStringLiteral("<%1> 没有属性“%2”").arg(r.name().toString(), a.name().toString()), line, col, obj);
        }
    }
    // An absent attribute returns def unchecked; a present one must parse as a double and be at
    // least min, so width="5" on a page (min 10) fails, as does "abc".
    double num(const QString &n, double def, const QString &obj = QString(), double min = -1e9)
    {
        if (!has(n))
            return def;
        bool ok = false;
        const double v = attr(n).toDouble(&ok);
        if (!ok || v < min)
            fail(QStringLiteral("属性 %1 的值“%2”无效").arg(n, attr(n)), line, col, obj);
        return v;
    }
    // Case-insensitive true/1/yes or false/0/no; anything else throws, which is why no return
    // follows fail.
    bool flag(const QString &n, bool def, const QString &obj = QString())
    {
        if (!has(n))
            return def;
        const QString v = attr(n).toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("属性 %1 应为 true 或 false").arg(n), line, col, obj);
    }
    // Absent gives def, while an empty value or "none" gives an invalid QColor, meaning no colour
    // at all (for instance no fill).
    QColor color(const QString &n, const QColor &def, const QString &obj)
    {
        if (!has(n))
            return def;
        const QString v = attr(n);
        if (v.isEmpty() || v == QLatin1String("none"))
            return QColor();
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("颜色“%1”无效").arg(v), line, col, obj);
        return c;
    }

    // Attributes are applied over the existing PageSetup, so anything not given keeps p's current
    // value.
    void readPage(PageSetup &p)
    {
        checkAttrs({"paper", "width", "height", "orientation", "left", "top", "right", "bottom"});
        if (has(QStringLiteral("paper"))) {
            const QString paper = attr(QStringLiteral("paper"));
            bool known = paper.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0;
            for (const Paper &k : kPapers)
                known = known || paper.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0;
            if (!known)
                fail(QStringLiteral("未知的纸张“%1”（可用 A3、A4、A5、B5、Letter 或 custom）").arg(paper));
            // A standard name loads its width and height; "custom" keeps the current size.
            p.setPaper(paper);
        }
        // Any explicit width or height turns the paper custom; paper="A4" width="200" gives a
        // custom 200×297 page.
        if (has(QStringLiteral("width")) || has(QStringLiteral("height")))
            p.paper = QStringLiteral("custom");
        p.width = num(QStringLiteral("width"), p.width, {}, 10);
        p.height = num(QStringLiteral("height"), p.height, {}, 10);
        const QString o = attr(QStringLiteral("orientation"));
        if (!o.isEmpty() && o != QLatin1String("portrait") && o != QLatin1String("landscape"))
            fail(QStringLiteral("orientation 应为 portrait 或 landscape"));
        // An absent orientation means portrait, even if p was landscape before.
        p.landscape = o == QLatin1String("landscape");
        p.left = num(QStringLiteral("left"), p.left, {}, 0);
        p.top = num(QStringLiteral("top"), p.top, {}, 0);
        p.right = num(QStringLiteral("right"), p.right, {}, 0);
        p.bottom = num(QStringLiteral("bottom"), p.bottom, {}, 0);
        // Margins are checked against the oriented size, so landscape A4 allows up to 297 mm
        // across.
        const QSizeF s = p.size();
        if (p.left + p.right >= s.width() || p.top + p.bottom >= s.height())
            fail(QStringLiteral("页边距超出了纸张"));
        // <page> must be empty; a false result from next() has consumed its end tag.
        if (next())
            fail(QStringLiteral("<page> 中不应有其他元素"));
    }

    Band readBand()
    {
        Band b;
        // The band's tag position is kept for later faults, such as a duplicate name found in
        // read().
        b.line = line;
        b.column = col;
        checkAttrs({"type", "name", "height", "dataset", "condition", "printOnEveryPage", "keepTogether", "stretch", "pageBreakAfter", "columns", "columnWidth"});
        b.name = attr(QStringLiteral("name"));
        // The type attribute is required in effect: an absent one reads as empty and matches no
        // table entry.
        if (!bandTypeFromName(attr(QStringLiteral("type")), &b.type))
            fail(QStringLiteral("未知的数据区类型“%1”").arg(attr(QStringLiteral("type"))), line, col, b.name);
        b.height = num(QStringLiteral("height"), b.height, b.name, 0);
        b.dataset = attr(QStringLiteral("dataset"));
        b.condition = attr(QStringLiteral("condition"));
        b.printOnEveryPage = flag(QStringLiteral("printOnEveryPage"), false, b.name);
        b.keepTogether = flag(QStringLiteral("keepTogether"), false, b.name);
        b.stretch = flag(QStringLiteral("stretch"), false, b.name);
        b.pageBreakAfter = flag(QStringLiteral("pageBreakAfter"), false, b.name);
        // Columns must be at least 1 and are truncated to an integer, so 2.7 becomes 2.
        b.columns = int(num(QStringLiteral("columns"), 1, b.name, 1));
        b.columnWidth = num(QStringLiteral("columnWidth"), 0, b.name, 0);
        if ((b.type == BandType::MasterData || b.type == BandType::DetailData) && b.dataset.isEmpty())
            fail(QStringLiteral("数据区需要 dataset 属性"), line, col, b.name);
        if (b.type == BandType::GroupHeader && b.condition.isEmpty())
            fail(QStringLiteral("分组页眉需要 condition 属性"), line, col, b.name);
        // Each child start element becomes an object; the loop stops at </band>.
        while (next())
            b.objects << readObject();
        return b;
    }

    ReportObject readObject()
    {
        ReportObject o;
        o.line = line;
        o.column = col;
        // The element name picks the kind, and each kind accepts only its own attribute list
        // below.
        const QString el = r.name().toString();
        o.name = attr(QStringLiteral("name"));
        if (el == QLatin1String("text"))
            o.kind = ReportObject::Text;
        else if (el == QLatin1String("line"))
            o.kind = ReportObject::Line;
        else if (el == QLatin1String("rect"))
            o.kind = ReportObject::Rect;
        else if (el == QLatin1String("picture"))
            o.kind = ReportObject::Picture;
        else
            fail(QStringLiteral("未知的对象 <%1>").arg(el), line, col, o.name);
        const QString &n = o.name;
        switch (o.kind) {
        case ReportObject::Text:
            checkAttrs({"name", "left", "top", "width", "height", "font", "size", "bold", "italic", "underline", "color", "align",
                        "valign", "wrap", "format", "dateFormat", "stretch", "growToBottom", "padding", "border", "borderWidth",
                        "borderColor", "borderStyle", "fill"},
                       n);
            break;
        case ReportObject::Line: checkAttrs({"name", "left", "top", "width", "height", "borderWidth", "borderColor", "borderStyle"}, n); break;
        case ReportObject::Rect:
            checkAttrs({"name", "left", "top", "width", "height", "border", "borderWidth", "borderColor", "borderStyle", "fill", "growToBottom"}, n);
            break;
        case ReportObject::Picture:
            checkAttrs({"name", "left", "top", "width", "height", "source", "path", "field", "keepAspect", "border", "borderWidth",
                        "borderColor", "borderStyle"},
                       n);
            break;
        }
        // Absent position or size values default to 0.
        o.geometry = QRectF(num(QStringLiteral("left"), 0, n), num(QStringLiteral("top"), 0, n), num(QStringLiteral("width"), 0, n),
                            num(QStringLiteral("height"), 0, n));
        // Line objects skip this check, so their width or height may be negative.
        if (o.kind != ReportObject::Line && (o.geometry.width() < 0 || o.geometry.height() < 0))
            fail(QStringLiteral("宽度和高度不能为负"), line, col, n);
        o.fontFamily = has(QStringLiteral("font")) ? attr(QStringLiteral("font")) : o.fontFamily;
        // Font size must be at least 1 when given; otherwise the object's default stays.
        o.fontSize = num(QStringLiteral("size"), o.fontSize, n, 1);
        o.bold = flag(QStringLiteral("bold"), false, n);
        o.italic = flag(QStringLiteral("italic"), false, n);
        o.underline = flag(QStringLiteral("underline"), false, n);
        o.color = color(QStringLiteral("color"), Qt::black, n);
        // Without align or valign the text sits left and vertically centred.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
        if (has(QStringLiteral("align"))) {
            const QString a = attr(QStringLiteral("align"));
            if (a == QLatin1String("left")) h = Qt::AlignLeft;
            else if (a == QLatin1String("center")) h = Qt::AlignHCenter;
            else if (a == QLatin1String("right")) h = Qt::AlignRight;
            else if (a == QLatin1String("justify")) h = Qt::AlignJustify;
            else fail(QStringLiteral("align 应为 left、center、right 或 justify"), line, col, n);
        }
        if (has(QStringLiteral("valign"))) {
            const QString a = attr(QStringLiteral("valign"));
            if (a == QLatin1String("top")) v = Qt::AlignTop;
            else if (a == QLatin1String("middle") || a == QLatin1String("center")) v = Qt::AlignVCenter;
            else if (a == QLatin1String("bottom")) v = Qt::AlignBottom;
            else fail(QStringLiteral("valign 应为 top、middle 或 bottom"), line, col, n);
        }
        o.align = h | v;
        o.wrap = flag(QStringLiteral("wrap"), true, n);
        o.format = attr(QStringLiteral("format"));
        o.dateFormat = attr(QStringLiteral("dateFormat"));
        o.stretch = flag(QStringLiteral("stretch"), false, n);
        o.growToBottom = flag(QStringLiteral("growToBottom"), false, n);
        o.padding = num(QStringLiteral("padding"), o.padding, n, 0);
        // Border tokens are space separated and OR'ed together; "none" adds nothing, so "none
        // left" gives just the left edge. Without the attribute a rect gets all edges and other
        // kinds keep the object's default.
        if (has(QStringLiteral("border"))) {
            o.borders = 0;
            for (const QString &s : attr(QStringLiteral("border")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (s == QLatin1String("all")) o.borders |= BorderAll;
                else if (s == QLatin1String("left")) o.borders |= BorderLeft;
                else if (s == QLatin1String("top")) o.borders |= BorderTop;
                else if (s == QLatin1String("right")) o.borders |= BorderRight;
                else if (s == QLatin1String("bottom")) o.borders |= BorderBottom;
                else if (s != QLatin1String("none"))
                    fail(QStringLiteral("border 应为 all、none 或 left top right bottom 的组合"), line, col, n);
            }
        } else if (o.kind == ReportObject::Rect) {
            o.borders = BorderAll;
        }
        o.borderWidth = num(QStringLiteral("borderWidth"), o.borderWidth, n, 0);
        o.borderColor = color(QStringLiteral("borderColor"), Qt::black, n);
        if (has(QStringLiteral("borderStyle"))) {
            const QString s = attr(QStringLiteral("borderStyle"));
            if (s == QLatin1String("solid")) o.borderStyle = Qt::SolidLine;
            else if (s == QLatin1String("dash")) o.borderStyle = Qt::DashLine;
            else if (s == QLatin1String("dot")) o.borderStyle = Qt::DotLine;
            else fail(QStringLiteral("borderStyle 应为 solid、dash 或 dot"), line, col, n);
        }
        o.fill = color(QStringLiteral("fill"), QColor(), n);
        if (o.kind == ReportObject::Picture) {
            const QString s = attr(QStringLiteral("source"));
            // A missing source means a file picture.
            if (s.isEmpty() || s == QLatin1String("file")) o.source = ReportObject::File;
            else if (s == QLatin1String("field")) o.source = ReportObject::Field;
            else if (s == QLatin1String("logo")) o.source = ReportObject::Logo;
            else fail(QStringLiteral("source 应为 file、field 或 logo"), line, col, n);
            o.path = attr(QStringLiteral("path"));
            o.field = attr(QStringLiteral("field"));
            o.keepAspect = flag(QStringLiteral("keepAspect"), true, n);
            if (o.source == ReportObject::Field && o.field.isEmpty())
                fail(QStringLiteral("图片来源为字段时需要 field 属性"), line, col, n);
        }
        if (o.kind == ReportObject::Text) {
            // The reader's position just after the start tag, shifted one column, is stored as the
            // text's own location alongside the element's.
            o.textLine = int(r.lineNumber());
            o.textColumn = int(r.columnNumber()) + 1;
            // Reads all text up to the end tag and consumes it; a child element sets a reader
            // error, which fails here.
            o.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (r.hasError())
                fail(QStringLiteral("文字对象中不应有其他元素"), -1, -1, n);
        } else if (next()) {
            fail(QStringLiteral("<%1> 中不应有其他元素").arg(el), -1, -1, n);
        }
        return o;
    }
};

// Up to 10 significant digits without trailing zeros: 210 → "210", 215.9 → "215.9".
QString numText(double v) { return QString::number(v, 'g', 10); }

} // namespace

QString bandTypeName(BandType t)
{
    for (const BandTypeInfo &i : kBandTypes)
        if (i.type == t)
            return QLatin1String(i.name);
    return {};
}

// Matching is case-sensitive; t is left untouched when no name matches.
bool bandTypeFromName(const QString &n, BandType *t)
{
    for (const BandTypeInfo &i : kBandTypes)
        if (n == QLatin1String(i.name)) {
            *t = i.type;
            return true;
        }
    return false;
}

QString bandTypeCaption(BandType t)
{
    for (const BandTypeInfo &i : kBandTypes)
        if (i.type == t)
            return QString::fromUtf16(i.caption);
    return {};
}

// Landscape swaps the stored portrait dimensions: A4 becomes 297×210.
QSizeF PageSetup::size() const { return landscape ? QSizeF(height, width) : QSizeF(width, height); }

// A case-insensitive match stores the table's spelling ("a4" → "A4") and its size; an unknown name
// only sets custom and keeps width and height.
void PageSetup::setPaper(const QString &name)
{
    for (const Paper &k : kPapers)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
            paper = QLatin1String(k.name);
            width = k.w;
            height = k.h;
            return;
        }
    paper = QStringLiteral("custom");
}

ReportTemplate ReportTemplate::fromXml(const QByteArray &xml)
{
    // Whitespace-only input is rejected before parsing with its own message.
    if (xml.trimmed().isEmpty())
        throw ReportError(QStringLiteral("模板是空的"));
    return Reader(xml).read();
}

ReportTemplate ReportTemplate::fromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法打开模板文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString()));
    return fromXml(f.readAll());
}

QString DeliveredTemplatesFolder()
{
    // Empty when DeliveredFolder() gives no folder.
    const QString dir = DeliveredFolder();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/templates");
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    if (!name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), name);
    // Attributes written after writeEmptyElement attach to that empty <page> element.
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), page.paper);
    // Width and height are written only for custom paper; standard papers get their size back
    // through setPaper on reading.
    if (page.paper == QLatin1String("custom")) {
        w.writeAttribute(QStringLiteral("width"), numText(page.width));
        w.writeAttribute(QStringLiteral("height"), numText(page.height));
    }
    // Portrait is left out, since the reader treats an absent orientation as portrait.
    if (page.landscape)
        w.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
    w.writeAttribute(QStringLiteral("left"), numText(page.left));
    w.writeAttribute(QStringLiteral("top"), numText(page.top));
    w.writeAttribute(QStringLiteral("right"), numText(page.right));
    w.writeAttribute(QStringLiteral("bottom"), numText(page.bottom));
    // A default-constructed object provides the reference values for attributes that are left out.
    const ReportObject def;
    for (const Band &b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), numText(b.height));
        if (!b.dataset.isEmpty()) w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.condition.isEmpty()) w.writeAttribute(QStringLiteral("condition"), b.condition);
        if (b.printOnEveryPage) w.writeAttribute(QStringLiteral("printOnEveryPage"), QStringLiteral("true"));
        if (b.keepTogether) w.writeAttribute(QStringLiteral("keepTogether"), QStringLiteral("true"));
        if (b.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
        if (b.pageBreakAfter) w.writeAttribute(QStringLiteral("pageBreakAfter"), QStringLiteral("true"));
        for (const ReportObject &o : b.objects) {
            // Indexed by the Kind value, so the order must follow Text, Line, Rect, Picture.
            static const char *elems[] = {"text", "line", "rect", "picture"};
            w.writeStartElement(QLatin1String(elems[o.kind]));
            w.writeAttribute(QStringLiteral("name"), o.name);
            w.writeAttribute(QStringLiteral("left"), numText(o.geometry.left()));
            w.writeAttribute(QStringLiteral("top"), numText(o.geometry.top()));
            w.writeAttribute(QStringLiteral("width"), numText(o.geometry.width()));
            w.writeAttribute(QStringLiteral("height"), numText(o.geometry.height()));
            if (o.kind == ReportObject::Text) {
                if (o.fontFamily != def.fontFamily) w.writeAttribute(QStringLiteral("font"), o.fontFamily);
                if (o.fontSize != def.fontSize) w.writeAttribute(QStringLiteral("size"), numText(o.fontSize));
                if (o.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
                if (o.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
                if (o.underline) w.writeAttribute(QStringLiteral("underline"), QStringLiteral("true"));
                // Black is the reader's default colour, so only other colours are written.
                if (o.color != QColor(Qt::black)) w.writeAttribute(QStringLiteral("color"), o.color.name());
                // Left and vertical centre are the reader's defaults and are not written.
                const Qt::Alignment h = o.align & Qt::AlignHorizontal_Mask, v = o.align & Qt::AlignVertical_Mask;
                if (h == Qt::AlignHCenter) w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
                else if (h == Qt::AlignRight) w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
                else if (h == Qt::AlignJustify) w.writeAttribute(QStringLiteral("align"), QStringLiteral("justify"));
                if (v == Qt::AlignTop) w.writeAttribute(QStringLiteral("valign"), QStringLiteral("top"));
                else if (v == Qt::AlignBottom) w.writeAttribute(QStringLiteral("valign"), QStringLiteral("bottom"));
                if (!o.wrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("false"));
                if (!o.format.isEmpty()) w.writeAttribute(QStringLiteral("format"), o.format);
                if (!o.dateFormat.isEmpty()) w.writeAttribute(QStringLiteral("dateFormat"), o.dateFormat);
                if (o.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
                if (o.padding != def.padding) w.writeAttribute(QStringLiteral("padding"), numText(o.padding));
            }
            // growToBottom is written only for text and rect, the only kinds whose attribute lists
            // accept it.
            if (o.growToBottom && o.kind != ReportObject::Line && o.kind != ReportObject::Picture)
                w.writeAttribute(QStringLiteral("growToBottom"), QStringLiteral("true"));
            if (o.kind != ReportObject::Line) {
                // Default edges differ by kind: all for rect, none for the others. A rect with no
                // edges therefore writes "none" so the reader does not give it all edges back.
                const bool defaultBorders = o.kind == ReportObject::Rect ? o.borders == BorderAll : o.borders == 0;
                if (!defaultBorders) {
                    QStringList s;
                    if (o.borders == BorderAll) s << QStringLiteral("all");
                    else if (o.borders == 0) s << QStringLiteral("none");
                    else {
                        if (o.borders & BorderLeft) s << QStringLiteral("left");
                        if (o.borders & BorderTop) s << QStringLiteral("top");
                        if (o.borders & BorderRight) s << QStringLiteral("right");
                        if (o.borders & BorderBottom) s << QStringLiteral("bottom");
                    }
                    w.writeAttribute(QStringLiteral("border"), s.join(QLatin1Char(' ')));
                }
            }
            // Border width, colour and style apply to every kind, lines included, and each accepts
            // them.
            if (o.borderWidth != def.borderWidth) w.writeAttribute(QStringLiteral("borderWidth"), numText(o.borderWidth));
            if (o.borderColor != QColor(Qt::black)) w.writeAttribute(QStringLiteral("borderColor"), o.borderColor.name());
            if (o.borderStyle == Qt::DashLine) w.writeAttribute(QStringLiteral("borderStyle"), QStringLiteral("dash"));
            if (o.borderStyle == Qt::DotLine) w.writeAttribute(QStringLiteral("borderStyle"), QStringLiteral("dot"));
            // Fill is written only for text and rect, the only kinds that accept a fill attribute.
            if (o.fill.isValid() && o.kind != ReportObject::Line && o.kind != ReportObject::Picture)
                w.writeAttribute(QStringLiteral("fill"), o.fill.name());
            if (o.kind == ReportObject::Picture) {
                // Indexed by the source value, so the order must follow File, Field, Logo.
                static const char *sources[] = {"file", "field", "logo"};
                w.writeAttribute(QStringLiteral("source"), QLatin1String(sources[o.source]));
                if (!o.path.isEmpty()) w.writeAttribute(QStringLiteral("path"), o.path);
                if (!o.field.isEmpty()) w.writeAttribute(QStringLiteral("field"), o.field);
                if (!o.keepAspect) w.writeAttribute(QStringLiteral("keepAspect"), QStringLiteral("false"));
            }
            if (o.kind == ReportObject::Text)
                w.writeCharacters(o.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

Band *ReportTemplate::band(const QString &n)
{
    // Returns the first band with that name, or nullptr; the pointer points into bands and is only
    // good while bands is not changed.
    for (Band &b : bands)
        if (b.name == n)
            return &b;
    return nullptr;
}

// The const overload reuses the non-const search, which changes nothing.
const Band *ReportTemplate::band(const QString &n) const { return const_cast<ReportTemplate *>(this)->band(n); }

// Gathers every band and object name, then returns prefix plus the smallest unused positive
// number: with pageHeader1 taken, pageHeader2. The set is finite, so the loop always ends.
QString ReportTemplate::uniqueName(const QString &prefix) const
{
    QSet<QString> used;
    for (const Band &b : bands) {
        used.insert(b.name);
        for (const ReportObject &o : b.objects)
            used.insert(o.name);
    }
    for (int i = 1;; ++i) {
        const QString n = prefix + QString::number(i);
        if (!used.contains(n))
            return n;
    }
}

} // namespace qx
