/*
 * Turns a ReportTemplate and named datasets into PreparedReport pages of positioned objects.
 * Compiler parses each band's texts, group condition and picture field, arranges the bands into
 * sections (column header, groups, master, details, footers), and binds each aggregate call to the
 * data band that feeds it and the scope that resets it. Runner walks the sections: it moves
 * dataset rows, feeds aggregates, lays out bands with measured text heights, breaks pages, and
 * repeats headers. It puts every dataset it moved back to its starting row, whether it finishes or
 * throws. PrepareReport lays the report out twice when any text uses TotalPages.
 */
#include "ReportEngine.h"

#include "Expression.h"
#include "ReportDataset.h"
#include "core/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// Picture paths come from templates and data: only a regular file is read
// (a FIFO or device would block the report for ever), and not a huge one.
QImage loadPictureFile(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO. The type and size are then checked with
    // fstat on this descriptor, so they describe the file actually read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    constexpr qint64 kMaxPicture = 64 * 1024 * 1024;
    QFile f;
    // On any failure the descriptor is closed here. Once f.open succeeds, the QFile owns it
    // through AutoCloseHandle.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxPicture
        || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImage img;
    // Reads at most the limit, even if the file grew after fstat.
    img.loadFromData(f.read(kMaxPicture));
    return img;
}

} // namespace


// ====================================================================
// Fonts
namespace {

// Families whose characters extract from a PDF as written: they do not
// share glyphs between ideographs and the radical blocks (Noto CJK maps 角
// and ⻆ to one glyph, so extraction yields the radical).
const char16_t *kSongFamily = u"AR PL UMing CN";
const char16_t *kHeiFamily = u"WenQuanYi Zen Hei";
const char16_t *kKaiFamily = u"AR PL UKai CN";

// The installed families are read once per process, so fonts installed later are not seen.
const QSet<QString> &installedFamilies()
{
    static const QSet<QString> f = [] {
        const QStringList l = QFontDatabase::families();
        return QSet<QString>(l.begin(), l.end());
    }();
    return f;
}

// Known template names map to one of three families, and a missing Kai family falls back to Song.
// Other names are used if installed, else Song, else unchanged. For example, "楷体" with only the
// Song family installed gives Song.
QString resolveFamily(const QString &family)
{
    static const QHash<QString, const char16_t *> map{
        {QStringLiteral("宋体"), kSongFamily},       {QStringLiteral("新宋体"), kSongFamily},
        {QStringLiteral("SimSun"), kSongFamily},     {QStringLiteral("NSimSun"), kSongFamily},
        {QStringLiteral("仿宋"), kSongFamily},       {QStringLiteral("仿宋_GB2312"), kSongFamily},
        {QStringLiteral("FangSong"), kSongFamily},   {QStringLiteral("serif"), kSongFamily},
        {QStringLiteral("黑体"), kHeiFamily},        {QStringLiteral("SimHei"), kHeiFamily},
        {QStringLiteral("微软雅黑"), kHeiFamily},    {QStringLiteral("Microsoft YaHei"), kHeiFamily},
        {QStringLiteral("幼圆"), kHeiFamily},        {QStringLiteral("sans-serif"), kHeiFamily},
        {QStringLiteral("楷体"), kKaiFamily},        {QStringLiteral("楷体_GB2312"), kKaiFamily},
        {QStringLiteral("KaiTi"), kKaiFamily},
    };
    const auto &installed = installedFamilies();
    if (const auto it = map.constFind(family); it != map.constEnd()) {
        const QString f = QString::fromUtf16(*it);
        if (installed.contains(f))
            return f;
        if (*it == kKaiFamily && installed.contains(QString::fromUtf16(kSongFamily)))
            return QString::fromUtf16(kSongFamily);
    }
    if (installed.contains(family))
        return family;
    return installed.contains(QString::fromUtf16(kSongFamily)) ? QString::fromUtf16(kSongFamily) : family;
}

constexpr double kMeasureDpi = 1200; // what the PDF writer uses

// A one-pixel image at kMeasureDpi: 1200 / 0.0254 ≈ 47244.09, rounded to 47244 dots per metre, so
// text is measured at the PDF writer's resolution.
QPaintDevice *measureDevice()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(kMeasureDpi / 0.0254 + 0.5));
        i.setDotsPerMeterY(int(kMeasureDpi / 0.0254 + 0.5));
        return i;
    }();
    return &img;
}

} // namespace

QFont ReportFont(const QString &family, double pointSize, bool bold, bool italic, bool underline)
{
    QFont f;
    const QString main = resolveFamily(family);
    // Characters the main family lacks come from the other good families
    // before any system fallback.
    QStringList families{main};
    // Song and Hei are appended when they are installed and are not already the main family.
    for (const char16_t *x : {kSongFamily, kHeiFamily})
        if (main != QString::fromUtf16(x) && installedFamilies().contains(QString::fromUtf16(x)))
            families << QString::fromUtf16(x);
    f.setFamilies(families);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

double TextHeightMm(const QString &text, const QFont &font, double widthMm, bool wrap)
{
    if (text.isEmpty())
        return 0;
    // At 1200 dpi, 1 mm is about 47.24 px. The width is at least 1 px, and the 1e7 px height
    // leaves room for the full wrapped text, so the returned height is the text's own.
    const double pxPerMm = kMeasureDpi / 25.4;
    QFontMetricsF fm(font, measureDevice());
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, widthMm * pxPerMm), 1e7),
                                     Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0), text);
    return r.height() / pxPerMm;
}

// The page's non-empty text objects in placement order, one per line.
QString PreparedPage::text() const
{
    QStringList l;
    for (const PreparedObject &o : objects)
        if (o.kind == ReportObject::Text && !o.text.isEmpty())
            l << o.text;
    return l.join(QLatin1Char('\n'));
}

// Asks the global registry on every call, so each run sees the datasets registered at the time.
DatasetLookup registryLookup()
{
    return [](const QString &name) { return DatasetRegistry::global().find(name); };
}

// ====================================================================
namespace {

// `text` is used only for Text objects and `field` only for pictures read from a field. The font
// is resolved once here, not per row.
struct CompiledObject {
    const ReportObject *src = nullptr;
    TextTemplate text;
    std::shared_ptr<Expression> field;
    QFont font;
};

struct CompiledBand {
    const Band *src = nullptr;
    std::vector<CompiledObject> objects;
    std::shared_ptr<Expression> condition;
};

// One MasterData band with the column header and group headers written before it and the details
// and footers written after it.
struct Section {
    CompiledBand *columnHeader = nullptr;
    CompiledBand *master = nullptr;
    CompiledBand *footer = nullptr;
    std::vector<CompiledBand *> groupHeaders; // outer first
    std::vector<CompiledBand *> groupFooters; // same index as the header, may be null
    std::vector<CompiledBand *> details;
    std::vector<CompiledBand *> detailFooters; // same index as details, may be null
};

// `target` is the data band whose rows feed the aggregate. `scope` decides when it resets: Report
// only at run start, Page at each new page, Section at section start, Group when a group at
// `level` or an outer level starts, DetailRun before each run of detail rows.
struct AggBinding {
    Aggregate *agg;
    CompiledBand *target;
    enum Scope { Report, Page, Section, Group, DetailRun } scope;
    const struct Section *section = nullptr;
    int level = -1;
    const ReportObject *object = nullptr; // where the call is written
    int offset = 0;
};

// Where in the template text an offset of an object's text lies.
void textPosition(const ReportObject &o, int offset, int *line, int *column)
{
    *line = o.textLine;
    *column = o.textColumn;
    for (int i = 0; i < offset && i < o.text.size(); ++i) {
        if (o.text.at(i) == u'\n') {
            ++*line;
            *column = 1;
        } else {
            ++*column;
        }
    }
}

class Compiler {
public:
    explicit Compiler(const ReportTemplate &t) : t(t) {}

    const ReportTemplate &t;
    // A deque keeps the addresses that sections, slots and bindings hold valid while bands are
    // appended.
    std::deque<CompiledBand> bands; // stable addresses
    std::vector<Section> sections;
    CompiledBand *title = nullptr, *pageHeader = nullptr, *pageFooter = nullptr, *summary = nullptr;
    std::vector<AggBinding> aggs;
    bool usesTotalPages = false;

    // The order is required: structure needs every band compiled, and binding needs the sections.
    void compile()
    {
        for (const Band &b : t.bands)
            bands.push_back(compileBand(b));
        structure();
        bindAggregates();
    }

private:
    static ReportError exprError(const ExprError &e, const ReportObject &o)
    {
        int l, c;
        // Maps the expression's offset to a line and column of the template text.
        textPosition(o, e.position, &l, &c);
        return ReportError(e.message, l, c, o.name);
    }

    CompiledBand compileBand(const Band &b)
    {
        CompiledBand cb;
        cb.src = &b;
        if (!b.condition.isEmpty()) {
            try {
                QString cond = b.condition.trimmed();
                // The condition may be written with or without enclosing brackets: "[x]" becomes
                // "x".
                if (cond.startsWith(QLatin1Char('[')) && cond.endsWith(QLatin1Char(']')))
                    cond = cond.mid(1, cond.size() - 2);
                cb.condition = std::make_shared<Expression>(Expression::parse(cond));
            } catch (const ExprError &e) {
                throw ReportError(QStringLiteral("分组条件：") + e.message, b.line, b.column, b.name);
            }
        }
        for (const ReportObject &o : b.objects) {
            CompiledObject co;
            co.src = &o;
            if (o.kind == ReportObject::Text) {
                try {
                    co.text = TextTemplate::parse(o.text);
                } catch (const ExprError &e) {
                    throw exprError(e, o);
                }
                // Any text using TotalPages makes PrepareReport lay the report out twice. Only
                // text templates are checked here.
                for (const auto &p : co.text.parts())
                    if (p.expression && p.expression->usesTotalPages())
                        usesTotalPages = true;
                co.font = ReportFont(o.fontFamily, o.fontSize, o.bold, o.italic, o.underline);
            } else if (o.kind == ReportObject::Picture && o.source == ReportObject::Field) {
                QString f = o.field.trimmed();
                if (f.startsWith(QLatin1Char('[')) && f.endsWith(QLatin1Char(']')))
                    f = f.mid(1, f.size() - 2);
                try {
                    co.field = std::make_shared<Expression>(Expression::parse(f));
                } catch (const ExprError &e) {
                    throw ReportError(QStringLiteral("图片字段：") + e.message, o.line, o.column, o.name);
                }
            }
            cb.objects.push_back(std::move(co));
        }
        return cb;
    }

    [[noreturn]] static void fail(const QString &m, const CompiledBand &b) { throw ReportError(m, b.src->line, b.src->column, b.src->name); }

    // A second title, page header, page footer or summary fails at that second band.
    void single(CompiledBand *&slot, CompiledBand &b)
    {
        if (slot)
            fail(QStringLiteral("模板中只能有一个%1").arg(bandTypeCaption(b.src->type)), b);
        slot = &b;
    }

    // Bands are taken in template order. Column and group headers wait for the next MasterData,
    // which opens a section. Details and footers attach to the latest section. For GroupHeader G1,
    // GroupHeader G2, MasterData, GroupFooter F2, GroupFooter F1, G1 is level 0 and G2 level 1; F2
    // pairs with G2 (innermost unpaired) and F1 with G1.
    void structure()
    {
        std::vector<CompiledBand *> pendingGroups;
        CompiledBand *pendingHeader = nullptr;
        Section *cur = nullptr;
        for (CompiledBand &b : bands) {
            switch (b.src->type) {
            case BandType::ReportTitle: single(title, b); break;
            case BandType::PageHeader: single(pageHeader, b); break;
            case BandType::PageFooter: single(pageFooter, b); break;
            case BandType::Summary: single(summary, b); break;
            case BandType::ColumnHeader:
                if (pendingHeader)
                    fail(QStringLiteral("两个列标题之间没有主数据区"), b);
                pendingHeader = &b;
                break;
            case BandType::GroupHeader: pendingGroups.push_back(&b); break;
            case BandType::MasterData: {
                sections.emplace_back();
                cur = &sections.back();
                cur->master = &b;
                cur->columnHeader = pendingHeader;
                cur->groupHeaders = pendingGroups;
                cur->groupFooters.assign(pendingGroups.size(), nullptr);
                pendingHeader = nullptr;
                pendingGroups.clear();
                break;
            }
            case BandType::DetailData:
                if (!cur)
                    fail(QStringLiteral("明细数据区前面没有主数据区"), b);
                // Group headers still waiting when a detail band comes are refused.
                if (!pendingGroups.empty())
                    fail(QStringLiteral("分组只能用于主数据区"), *pendingGroups.front());
                cur->details.push_back(&b);
                cur->detailFooters.push_back(nullptr);
                break;
            case BandType::DetailFooter:
                // Each detail band takes at most one footer, which must follow it.
                if (!cur || cur->details.empty() || cur->detailFooters.back())
                    fail(QStringLiteral("明细页脚前面没有明细数据区"), b);
                cur->detailFooters.back() = &b;
                break;
            case BandType::GroupFooter: {
                bool paired = false;
                if (cur) {
                    for (int i = int(cur->groupHeaders.size()) - 1; i >= 0 && !paired; --i)
                        if (!cur->groupFooters[i]) {
                            cur->groupFooters[i] = &b;
                            paired = true;
                        }
                }
                if (!paired)
                    fail(QStringLiteral("分组页脚没有对应的分组页眉"), b);
                break;
            }
            case BandType::MasterFooter:
                if (!cur || cur->footer)
                    fail(QStringLiteral("数据页脚前面没有主数据区"), b);
                cur->footer = &b;
                break;
            }
        }
        // Headers still waiting at the end have no master to attach to.
        if (!pendingGroups.empty())
            fail(QStringLiteral("分组页眉后面没有主数据区"), *pendingGroups.front());
        if (pendingHeader)
            fail(QStringLiteral("列标题后面没有主数据区"), *pendingHeader);
    }

    // Only MasterData and DetailData bands are matched, and the first with the name wins.
    CompiledBand *dataBand(const QString &name)
    {
        for (CompiledBand &b : bands)
            if (b.src->name == name && (b.src->type == BandType::MasterData || b.src->type == BandType::DetailData))
                return &b;
        return nullptr;
    }

    void bindAggregates()
    {
        // Finds the band's section and, for group bands, its level. A detail footer also records
        // its detail band.
        for (CompiledBand &b : bands) {
            const Section *home = nullptr;
            int level = -1;
            CompiledBand *detailOfFooter = nullptr;
            for (const Section &s : sections) {
                for (size_t i = 0; i < s.detailFooters.size(); ++i)
                    if (s.detailFooters[i] == &b) {
                        home = &s;
                        detailOfFooter = s.details[i];
                    }
                if (s.footer == &b || s.master == &b || std::find(s.details.begin(), s.details.end(), &b) != s.details.end())
                    home = &s;
                for (size_t i = 0; i < s.groupFooters.size(); ++i)
                    if (s.groupFooters[i] == &b || s.groupHeaders[i] == &b) {
                        home = &s;
                        level = int(i);
                    }
            }
            for (CompiledObject &o : b.objects) {
                for (const auto &p : o.text.parts()) {
                    if (!p.expression)
                        continue;
                    for (Aggregate *a : p.expression->aggregates()) {
                        AggBinding ab{a, nullptr, AggBinding::Report};
                        ab.object = o.src;
                        ab.offset = p.offset;
                        // An explicit band name wins. Otherwise the target is the detail footer's
                        // detail band, then the home section's master, then the first section's
                        // master. For example, a SUM without a band name in the page footer sums
                        // the first section's master rows.
                        if (!a->band.isEmpty()) {
                            ab.target = dataBand(a->band);
                            if (!ab.target) {
                                int l, c;
                                textPosition(*o.src, p.offset, &l, &c);
                                throw ReportError(QStringLiteral("没有名为“%1”的数据区").arg(a->band), l, c, o.src->name);
                            }
                        } else if (detailOfFooter) {
                            ab.target = detailOfFooter;
                        } else if (home) {
                            ab.target = home->master;
                        } else if (!sections.empty()) {
                            ab.target = sections.front().master;
                        } else {
                            int l, c;
                            textPosition(*o.src, p.offset, &l, &c);
                            throw ReportError(QStringLiteral("汇总函数需要一个数据区"), l, c, o.src->name);
                        }
                        // The scope depends on the band the call is written in. A group band with
                        // no level, and title, summary or column header bands, get Report.
                        switch (b.src->type) {
                        case BandType::PageFooter:
                        case BandType::PageHeader: ab.scope = AggBinding::Page; break;
                        case BandType::GroupFooter:
                        case BandType::GroupHeader:
                            ab.scope = level >= 0 ? AggBinding::Group : AggBinding::Report;
                            ab.section = home;
                            ab.level = level;
                            break;
                        case BandType::DetailFooter:
                            ab.scope = AggBinding::DetailRun;
                            ab.section = home;
                            break;
                        case BandType::MasterFooter:
                        case BandType::MasterData:
                        case BandType::DetailData:
                            ab.scope = home ? AggBinding::Section : AggBinding::Report;
                            ab.section = home;
                            break;
                        default: ab.scope = AggBinding::Report; break;
                        }
                        aggs.push_back(ab);
                    }
                }
            }
        }
    }
};

// --------------------------------------------------------------------
class Runner : public ExprEnvironment {
public:
    // On the first pass totalPages is 0, so TotalPages falls back to the pages made so far.
    Runner(Compiler &c, const DatasetLookup &lookup, int totalPages) : c(c), lookup(lookup), total(totalPages) {}

    PreparedReport result;

    ReportDataset *dataset(const QString &name) override
    {
        const auto it = sets.constFind(name);
        if (it != sets.constEnd())
            return *it;
        // Results, including null, are cached per name for the run, so each name is looked up
        // once.
        ReportDataset *d = lookup ? lookup(name) : nullptr;
        sets.insert(name, d);
        return d;
    }

    bool variable(const QString &n, QVariant *v) override
    {
        // Names arrive upper-cased. Page is the number of pages made so far, which is the current
        // page; Line is set by the print loops.
        if (n == QLatin1String("PAGE") || n == QLatin1String("PAGE#")) {
            *v = double(pages().size());
            return true;
        }
        if (n == QLatin1String("TOTALPAGES") || n == QLatin1String("TOTALPAGES#")) {
            *v = double(total > 0 ? total : pages().size());
            return true;
        }
        if (n == QLatin1String("LINE") || n == QLatin1String("LINE#")) {
            *v = double(line);
            return true;
        }
        return false;
    }

    void run()
    {
        result.name = c.t.name;
        const PageSetup &ps = c.t.page;
        pageSize = ps.size();
        footerHeight = c.pageFooter ? c.pageFooter->src->height : 0;
        // Every aggregate starts from zero, which also makes the second pass start fresh.
        for (AggBinding &a : c.aggs)
            a.agg->reset();
        try {
            newPage();
            for (Section &s : c.sections)
                printSection(s);
            if (c.summary)
                printBand(c.summary);
            finishPage();
        } catch (...) {
            // Datasets are put back on error too, before rethrowing.
            restorePositions();
            throw;
        }
        restorePositions();
    }

private:
    Compiler &c;
    const DatasetLookup &lookup;
    int total;
    QHash<QString, ReportDataset *> sets;
    std::vector<std::pair<ReportDataset *, int>> moved; // first-use order
    QSizeF pageSize;
    double footerHeight = 0;
    double y = 0, contentTop = 0;
    // A requested break is taken only when the next band prints, so a break after the last band
    // adds no empty page.
    bool pendingBreak = false;
    // The row of a band printed in columns: its band, next column, top.
    const CompiledBand *rowBand = nullptr;
    int rowColumn = 0;
    double rowTop = 0;
    // Set inside kept(), so nested keepTogether bodies run plainly and take no snapshot of their
    // own.
    bool keeping = false;
    int line = 0;
    const Section *active = nullptr;
    bool columnHeaderShown = false;
    std::vector<CompiledBand *> openGroups;
    QHash<QString, QImage> imageCache;

    struct Laid {
        QList<PreparedObject> objects;
        double height = 0;
    };

    QList<PreparedPage> &pages() { return result.pages; }
    // Content may reach the page height less the bottom margin and the page footer.
    double bottomLimit() const { return pageSize.height() - c.t.page.bottom - footerHeight; }
    // True when nothing has been placed below the page's headers; the tolerance absorbs rounding.
    bool pageFresh() const { return y <= contentTop + 1e-6; }

    ReportDataset *need(const CompiledBand &b)
    {
        ReportDataset *d = dataset(b.src->dataset);
        if (!d)
            throw ReportError(QStringLiteral("没有名为“%1”的数据集").arg(b.src->dataset), b.src->line, b.src->column, b.src->name);
        // A dataset's row is recorded only at its first use, so restoring returns it to where it
        // was before the run.
        if (std::none_of(moved.begin(), moved.end(), [&](const auto &p) { return p.first == d; }))
            moved.emplace_back(d, d->currentRow());
        return d;
    }

    void restorePositions()
    {
        for (const auto &[d, row] : moved)
            if (row >= 0)
                d->setCurrentRow(row);
        moved.clear();
    }

    QString evalText(const CompiledObject &o)
    {
        // Constant texts are used as written, without evaluation.
        if (o.text.isConstant())
            return o.src->text;
        QString out;
        for (const auto &p : o.text.parts()) {
            if (!p.expression) {
                out += p.literal;
                continue;
            }
            QVariant v;
            try {
                v = p.expression->evaluate(*this);
            } catch (const ExprError &e) {
                int l, col;
                // The expression's offset is shifted by the part's offset, so the error points
                // into the object's text.
                textPosition(*o.src, p.offset + e.position, &l, &col);
                throw ReportError(e.message, l, col, o.src->name);
            }
            // A number format applies only to numbers and a date format only to dates; every other
            // value gets plain text.
            if (IsNumber(v) && !o.src->format.isEmpty())
                out += FormatNumber(v.toDouble(), o.src->format);
            else if (IsDate(v) && !o.src->dateFormat.isEmpty()) {
                try {
                    out += FormatDate(v, o.src->dateFormat);
                } catch (const ExprError &e) {
                    throw ReportError(QStringLiteral("dateFormat：") + e.message, o.src->line, o.src->column, o.src->name);
                }
            }
            else
                out += ValueText(v);
        }
        return out;
    }

    QImage picture(const CompiledObject &o)
    {
        const ReportObject &s = *o.src;
        switch (s.source) {
        case ReportObject::File: {
            if (s.path.isEmpty())
                return {};
            // File pictures are cached per path for the run, and a failed load is cached as a null
            // image too.
            const QString key = QStringLiteral("file:") + s.path;
            if (!imageCache.contains(key)) {
                QString p = s.path;
                if (QDir::isRelativePath(p) && !DataFolder::path().isEmpty())
                    p = QDir(DataFolder::path()).filePath(p);
                imageCache.insert(key, loadPictureFile(p));
            }
            return imageCache.value(key);
        }
        case ReportObject::Field: {
            QVariant v;
            try {
                v = o.field->evaluate(*this);
            } catch (const ExprError &e) {
                throw ReportError(QStringLiteral("图片字段：") + e.message, s.line, s.column, s.name);
            }
            QImage img;
            // A byte array is taken as image data; any other non-empty value is taken as a file
            // path.
            if (v.typeId() == QMetaType::QByteArray)
                img.loadFromData(v.toByteArray());
            else if (!v.toString().isEmpty())
                img = loadPictureFile(v.toString());
            return img;
        }
        case ReportObject::Logo: {
            const QString key = QStringLiteral("logo");
            if (!imageCache.contains(key)) {
                QImage img;
                // Uses the company dataset's CoCnLogo on its current row, then the application
                // image. The result is cached once for the run.
                if (ReportDataset *d = dataset(QString::fromUtf16(kCompanyDataset)))
                    img.loadFromData(d->currentValue(QStringLiteral("CoCnLogo")).toByteArray());
                if (img.isNull()) {
                    try {
                        img = LoadAppImage(QStringLiteral("ImgsLogo"), DataFolder::imagesDir() + QStringLiteral("/Logo.bmp"));
                    } catch (const Error &) {
                        // no list database here (command line, tests): no logo
                    }
                }
                imageCache.insert(key, img);
            }
            return imageCache.value(key);
        }
        }
        return {};
    }

    Laid layout(const CompiledBand &b)
    {
        Laid l;
        l.height = b.src->height;
        l.objects.reserve(int(b.objects.size()));
        for (const CompiledObject &co : b.objects) {
            const ReportObject &s = *co.src;
            PreparedObject p;
            p.kind = s.kind;
            p.name = s.name;
            p.rect = s.geometry;
            p.borders = s.borders;
            p.borderWidth = s.borderWidth;
            p.borderColor = s.borderColor;
            p.borderStyle = s.borderStyle;
            p.fill = s.fill;
            switch (s.kind) {
            case ReportObject::Text:
                p.text = evalText(co);
                p.font = co.font;
                p.color = s.color;
                p.align = s.align;
                p.wrap = s.wrap;
                p.padding = s.padding;
                // Text stretches only when both the band and the object allow it. An object at top
                // 5, height 6, that needs 9 mm gets bottom 14, and a 10 mm band grows to 14.
                if (b.src->stretch && s.stretch) {
                    const double need = TextHeightMm(p.text, p.font, s.geometry.width() - 2 * s.padding, s.wrap) + 2 * s.padding;
                    if (need > p.rect.height())
                        p.rect.setHeight(need);
                    l.height = std::max(l.height, p.rect.bottom());
                }
                break;
            case ReportObject::Line: p.line = QLineF(s.geometry.topLeft(), s.geometry.bottomRight()); break;
            case ReportObject::Picture:
                p.image = picture(co);
                p.keepAspect = s.keepAspect;
                break;
            case ReportObject::Rect: break;
            }
            l.objects << p;
        }
        // Once the band has grown, objects marked growToBottom are extended to the new band
        // height.
        if (b.src->stretch && l.height > b.src->height) {
            for (int i = 0; i < l.objects.size(); ++i) {
                const ReportObject &s = *b.objects[i].src;
                if (s.growToBottom && s.kind != ReportObject::Line)
                    l.objects[i].rect.setBottom(l.height);
                // vertical lines reaching the band's bottom follow it down
                if (s.kind == ReportObject::Line && s.geometry.width() == 0 && std::abs(s.geometry.bottom() - b.src->height) < 0.01)
                    l.objects[i].line.setP2(QPointF(l.objects[i].line.x2(), l.height));
            }
        }
        return l;
    }

    void place(Laid &l, double atY, double atX = 0)
    {
        // Shifts by the left margin and any column offset. The objects are moved onto the page, so
        // the Laid is spent.
        const QPointF off(c.t.page.left + atX, atY);
        PreparedPage &pg = pages().last();
        for (PreparedObject &o : l.objects) {
            o.rect.translate(off);
            o.line.translate(off);
            pg.objects << std::move(o);
        }
    }

    // No room check: this serves the title, page header and repeated headers inside newPage.
    void printDirect(CompiledBand *b)
    {
        Laid l = layout(*b);
        place(l, y);
        y += l.height;
    }

    void printBand(CompiledBand *b)
    {
        if (pendingBreak) {
            pendingBreak = false;
            newPage();
        }
        Laid l = layout(*b);
        const int columns = b->src->columns;
        // Prints of a multi-column band fill a row across the page at rowTop. Without a column
        // width, the printable width is split evenly: 3 columns on 180 mm give 60 mm each, so the
        // third goes at x = 120. Any other band ends the row.
        if (columns > 1 && rowBand == b && rowColumn < columns) {
            // The next column of the current row.
            const double width = b->src->columnWidth > 0 ? b->src->columnWidth
                                                         : (pageSize.width() - c.t.page.left - c.t.page.right) / columns;
            place(l, rowTop, rowColumn * width);
            y = std::max(y, rowTop + l.height);
            if (++rowColumn == columns)
                rowBand = nullptr;
            return;
        }
        rowBand = nullptr;
        // A band that does not fit starts a new page unless the page is fresh. On a fresh page a
        // too-tall band is placed anyway, so the loop never breaks pages without end.
        if (y + l.height > bottomLimit() + 1e-6 && !pageFresh()) {
            newPage();
            // Laid out again because expressions may read Page.
            l = layout(*b); // page number may have changed
        }
        if (columns > 1) {
            rowBand = b;
            rowColumn = 1;
            rowTop = y;
        }
        place(l, y);
        y += l.height;
        // The break is only noted, to be taken before the next band.
        if (b->src->pageBreakAfter)
            pendingBreak = true;
    }

    void finishPage()
    {
        if (!c.pageFooter || pages().isEmpty())
            return;
        Laid l = layout(*c.pageFooter);
        // The footer sits at a fixed place above the bottom margin, whatever y has reached.
        place(l, pageSize.height() - c.t.page.bottom - footerHeight);
    }

    void newPage()
    {
        // The old page is finished before the new one is added, so the footer lands on the old
        // page and reads its page number.
        if (!pages().isEmpty())
            finishPage();
        PreparedPage p;
        p.size = pageSize;
        pages() << p;
        rowBand = nullptr;
        // Page aggregates reset on each new page.
        for (AggBinding &a : c.aggs)
            if (a.scope == AggBinding::Page)
                a.agg->reset();
        y = c.t.page.top;
        contentTop = y;
        // The title prints only on the first page, before the page header.
        if (pages().size() == 1 && c.title) {
            printDirect(c.title);
            if (c.title->src->pageBreakAfter)
                pendingBreak = true;
        }
        if (c.pageHeader)
            printDirect(c.pageHeader);
        // The column header repeats only when the active section has already shown it and it asks
        // to print on every page. Open groups repeat outer first.
        if (active && active->columnHeader && columnHeaderShown && active->columnHeader->src->printOnEveryPage)
            printDirect(active->columnHeader);
        for (CompiledBand *g : openGroups)
            if (g->src->printOnEveryPage)
                printDirect(g);
        // Set after the repeated headers, so pageFresh still treats a page holding only headers as
        // empty.
        contentTop = y;
    }

    // Enough state to undo a printed body: page count, objects on the last page, layout position
    // and aggregate values.
    struct Snapshot {
        qsizetype pages, objects;
        double y, contentTop;
        bool pendingBreak;
        std::vector<Aggregate> aggs;
    };
    Snapshot snapshot()
    {
        Snapshot s{pages().size(), pages().last().objects.size(), y, contentTop, pendingBreak, {}};
        for (const AggBinding &a : c.aggs)
            s.aggs.push_back(*a.agg);
        return s;
    }
    void restore(const Snapshot &s)
    {
        // Drops the pages and objects added since the snapshot.
        pages().resize(s.pages);
        pages().last().objects.resize(s.objects);
        y = s.y;
        contentTop = s.contentTop;
        pendingBreak = s.pendingBreak;
        for (size_t i = 0; i < c.aggs.size(); ++i)
            *c.aggs[i].agg = s.aggs[i];
    }

    template <typename F>
    void kept(bool keep, F &&body)
    {
        // If the body spilled onto a new page and did not start on a fresh one, it is undone and
        // run again from the top of a new page. A body that started fresh is not retried, so this
        // runs at most twice.
        if (!keep || keeping) {
            body();
            return;
        }
        keeping = true;
        const Snapshot s = snapshot();
        const bool fresh = pageFresh();
        body();
        if (pages().size() > s.pages && !fresh) {
            restore(s);
            newPage();
            body();
        }
        keeping = false;
    }

    // Non-page aggregates are fed before the band prints, so the band's own row is included. Page
    // aggregates are fed after it, so the row counts on the page it landed on after any page
    // break.
    void accumulate(const CompiledBand *target, bool pageScope)
    {
        for (AggBinding &a : c.aggs) {
            if (a.target != target || (a.scope == AggBinding::Page) != pageScope)
                continue;
            // Without an argument each row counts as 1.
            QVariant v(1);
            if (a.agg->argument) {
                try {
                    v = a.agg->evaluateArgument(*this);
                } catch (const ExprError &e) {
                    int l, col;
                    textPosition(*a.object, a.offset + e.position, &l, &col);
                    throw ReportError(e.message, l, col, a.object->name);
                }
            }
            a.agg->add(v);
        }
    }

    void printSection(Section &s)
    {
        ReportDataset *ds = need(*s.master);
        for (AggBinding &a : c.aggs)
            if (a.scope == AggBinding::Section && a.section == &s)
                a.agg->reset();
        active = &s;
        columnHeaderShown = false;
        if (s.columnHeader) {
            printBand(s.columnHeader);
            columnHeaderShown = true;
        }
        const int n = ds->rowCount();
        // Group keys are computed up front, per level and per row, by moving the master through
        // every row. They are compared as display text from ValueText.
        std::vector<QStringList> keys(s.groupHeaders.size());
        for (size_t l = 0; l < s.groupHeaders.size(); ++l) {
            CompiledBand *g = s.groupHeaders[l];
            for (int r = 0; r < n; ++r) {
                ds->setCurrentRow(r);
                try {
                    keys[l] << ValueText(g->condition->evaluate(*this));
                } catch (const ExprError &e) {
                    throw ReportError(QStringLiteral("分组条件：") + e.message, g->src->line, g->src->column, g->src->name);
                }
            }
        }
        printRows(s, ds, keys, 0, 0, n);
        if (s.footer)
            printBand(s.footer);
        active = nullptr;
    }

    void printRows(Section &s, ReportDataset *ds, const std::vector<QStringList> &keys, size_t level, int from, int to)
    {
        // At the innermost level, each row prints on its own.
        if (level == s.groupHeaders.size()) {
            for (int r = from; r < to; ++r)
                printRow(s, ds, r);
            return;
        }
        int r = from;
        while (r < to) {
            // A group is a run of adjacent equal keys: keys A, A, B give runs [0,2) and [2,3).
            // Rows are not sorted.
            int e = r + 1;
            while (e < to && keys[level][e] == keys[level][r])
                ++e;
            CompiledBand *header = s.groupHeaders[level];
            kept(header->src->keepTogether, [&] {
                // Resets the group aggregates of this level and of inner levels.
                for (AggBinding &a : c.aggs)
                    if (a.scope == AggBinding::Group && a.section == &s && a.level >= int(level))
                        a.agg->reset();
                // The header reads the group's first row and the footer its last.
                ds->setCurrentRow(r);
                line = r + 1;
                printBand(header);
                // Open while its rows print, so newPage can repeat it.
                openGroups.push_back(header);
                printRows(s, ds, keys, level + 1, r, e);
                openGroups.pop_back();
                ds->setCurrentRow(e - 1);
                if (s.groupFooters[level])
                    printBand(s.groupFooters[level]);
            });
            r = e;
        }
    }

    void printRow(Section &s, ReportDataset *ds, int r)
    {
        // With keepTogether, the master row and all its detail rows move to a new page together.
        kept(s.master->src->keepTogether, [&] {
            ds->setCurrentRow(r);
            line = r + 1;
            accumulate(s.master, false);
            printBand(s.master);
            accumulate(s.master, true);
            for (size_t di = 0; di < s.details.size(); ++di) {
                CompiledBand *d = s.details[di];
                // Fetched after the master has moved, so a SqlDataset detail reloads for this
                // master row.
                ReportDataset *dd = need(*d);
                for (AggBinding &a : c.aggs)
                    if (a.scope == AggBinding::DetailRun && a.target == d)
                        a.agg->reset();
                const int m = dd->rowCount();
                for (int k = 0; k < m; ++k) {
                    dd->setCurrentRow(k);
                    // Line counts detail rows from 1, and is set back to the master's line for the
                    // detail footer.
                    line = k + 1;
                    accumulate(d, false);
                    printBand(d);
                    accumulate(d, true);
                }
                line = r + 1;
                if (s.detailFooters[di])
                    printBand(s.detailFooters[di]);
            }
        });
    }
};

} // namespace

PreparedReport PrepareReport(const ReportTemplate &report, const DatasetLookup &datasets)
{
    Compiler c(report);
    c.compile();
    Runner first(c, datasets, 0);
    first.run();
    // One pass is enough when no text uses TotalPages.
    if (!c.usesTotalPages)
        return std::move(first.result);
    // The total is known only after a first pass; lay out again with it.
    Runner second(c, datasets, int(first.result.pages.size()));
    second.run();
    return std::move(second.result);
}

// Compiles only: parse and structure errors throw ReportError without reading any data.
void CheckTemplate(const ReportTemplate &report)
{
    Compiler c(report);
    c.compile();
}

} // namespace qx
