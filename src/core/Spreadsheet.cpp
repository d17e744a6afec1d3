/*
 * Reads spreadsheet files into Sheet objects. OpenWorkbook picks a reader by the file's first
 * bytes (zip means xlsx, a compound file means xls, otherwise csv or txt by extension), and each
 * Workbook lists its sheets and reads one on demand. Every reader hands cells, in any order, to a
 * SheetBuilder, which drops empty values, enforces the Limits and builds a sparse, row-indexed
 * Sheet. The xlsx reader tries a byte scanner before the XML reader; the xls reader joins FreeXL's
 * texts with values parsed from BIFF records. Format codes stay with the cells so Sheet::shown can
 * render them, and failures throw qx::Error with text for the operator.
 */
#include "Spreadsheet.h"
#include "Format.h"
#include "Error.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <freexl.h>
#include <iconv.h>
#include <zip.h>

#include <optional>
#include <type_traits>
#include <cstring>
#include <cerrno>
#include <cmath>

namespace qx::sheet {

// Returns one row's cells as a view into m_cells. m_rowStart holds the index of each used row's
// first cell, and the entry after it marks where the row ends, so row r spans [start[r], start[r +
// 1]). A row outside the used range gives an empty span instead of failing.
std::span<const Cell> Sheet::row(int row) const
{
    if (row < 0 || row >= usedRows())
        return {};
    return {m_cells.constData() + m_rowStart.at(row), size_t(m_rowStart.at(row + 1) - m_rowStart.at(row))};
}

// Binary search within the row. Cells of a row are kept in ascending column order (take() and
// fromRows both leave them that way), so lower_bound finds the first cell at or past the column.
// The cell is returned only when its column matches exactly; a gap gives null.
const Cell *Sheet::find(int row, int column) const
{
    const std::span<const Cell> cells = this->row(row);
    const auto it = std::lower_bound(cells.begin(), cells.end(), column, [](const Cell &c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

// A cell that was never stored and a cell whose value was dropped as empty both read as an invalid
// QVariant.
QVariant Sheet::cell(int row, int column) const
{
    const Cell *c = find(row, column);
    return c ? c->value : QVariant();
}

// Row 0 is the header row. The list is sized to columnCount, which is always one past the highest
// stored column, so out[c.column] stays in range. Columns without a header cell keep an empty
// string; e.g. headers only in A and C give three entries with the middle one empty.
QStringList Sheet::headers() const
{
    QStringList out(columnCount);
    for (const Cell &c : row(0))
        out[c.column] = c.value.toString().trimmed();
    return out;
}

// Builds a sheet from ready rows the same way a read sheet looks. Invalid values and empty strings
// are not stored, each row's start index is pushed before its cells, and columnCount ends one past
// the rightmost stored column.
Sheet Sheet::fromRows(const QList<QVariantList> &rows)
{
    Sheet s;
    // The row index is rebuilt from nothing, so the loop pushes exactly one start per input row.
    s.m_rowStart.clear();
    for (int r = 0; r < rows.size(); ++r) {
        s.m_rowStart << s.m_cells.size();
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant &v = rows.at(r).at(c);
            if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                continue;
            s.m_cells << Cell{r, c, 0, v};
            s.columnCount = std::max(s.columnCount, c + 1);
        }
    }
    // Up to the last row holding a value, as a read sheet.
    const int used = s.m_cells.isEmpty() ? 0 : s.m_cells.last().row + 1;
    // Trailing rows without any stored cell are cut from the index, then the closing entry is
    // added so row r ends at start[r + 1]. E.g. rows [1], [], [] push starts 0, 1, 1; only row 0
    // is used, so the index becomes 0 then 1.
    s.m_rowStart.resize(used);
    s.m_rowStart << s.m_cells.size();
    return s;
}

namespace {

// Messages name only the file, not its folder.
QString fileLabel(const QString &path) { return QFileInfo(path).fileName(); }

// The refusal helpers below all end here, so callers see a qx::Error carrying operator-facing
// text.
[[noreturn]] void fail(const QString &text) { throw Error(text); }

[[noreturn]] void damaged(const QString &path, const QString &detail = QString())
{
    fail(detail.isEmpty() ? QStringLiteral("文件“%1”不完整或已损坏，无法读取。").arg(fileLabel(path))
                          : QStringLiteral("文件“%1”不完整或已损坏，无法读取（%2）。").arg(fileLabel(path), detail));
}

[[noreturn]] void encrypted(const QString &path)
{
    fail(QStringLiteral("文件“%1”设置了密码保护，请在电子表格程序中取消密码后再导入。").arg(fileLabel(path)));
}

[[noreturn]] void tooLarge(const QString &path, const QString &what)
{
    fail(QStringLiteral("文件“%1”%2，为保护本机不予读取。").arg(fileLabel(path), what));
}

// Readers poll this every few thousand cells or records. A null flag means the caller offers no
// cancellation.
void checkCancel(const std::atomic_bool *cancel)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        fail(QStringLiteral("读取已取消。"));
}

} // namespace

// Collects the cells of a sheet while it is read, in any order: take()
// sorts them (a later value at the same place wins) and indexes the rows.
// Only cells holding a value cost memory, and their number is capped.
class SheetBuilder {
public:
    SheetBuilder(const QString &path, const Limits &limits) : m_path(path), m_limits(limits) {}

    // Invalid values and empty strings are dropped so they cost nothing. A position past the grid
    // bounds counts as damage, and maxCells and maxRowCells are enforced. m_sorted stays true only
    // while cells arrive row by row with rising columns. The first cell that goes back a row, or
    // repeats or goes back a column within its row, makes take() sort.
    void set(int row, int col, QVariant value, quint16 format = 0)
    {
        if (!value.isValid())
            return;
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return;
        if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxCols)
            damaged(m_path, QStringLiteral("单元格位置超出工作表范围"));
        QList<Cell> &cells = m_sheet.m_cells;
        if (cells.size() >= m_limits.maxCells)
            tooLarge(m_path, QStringLiteral("的单元格超过 %1 个").arg(m_limits.maxCells));
        // A new row resets the per-row count. A row lower than the last one means disorder, and
        // rows split this way can only be counted whole in take().
        if (cells.isEmpty() || row != cells.last().row) {
            if (!cells.isEmpty() && row < cells.last().row)
                m_sorted = false;
            m_rowCells = 0;
        } else if (col <= cells.last().column) {
            m_sorted = false;
        }
        // This count covers only cells appended one after another for the same row; take() counts
        // again after sorting.
        if (++m_rowCells > m_limits.maxRowCells)
            tooWide(row);
        cells.append(Cell{row, col, format, std::move(value)});
        m_sheet.columnCount = std::max(m_sheet.columnCount, col + 1);
    }

    // Index of a number format among the sheet's; 0 for General.
    quint16 formatIndex(const QString &code)
    {
        // General and an empty code share index 0, which Sheet::shown() treats as having no shown
        // text. Every other code is appended to the sheet's formats once and found again through
        // m_formatIndex on later calls.
        if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            return 0;
        auto it = m_formatIndex.constFind(code);
        if (it != m_formatIndex.constEnd())
            return *it;
        // Indexes are quint16. Once the list is that long, further codes fall back to 0 rather
        // than wrapping.
        if (m_sheet.formats.size() >= 0xFFFF)
            return 0;
        m_sheet.formats << code;
        return m_formatIndex.insert(code, quint16(m_sheet.formats.size() - 1)).value();
    }
    void setDate1904(bool on) { m_sheet.date1904 = on; }

    // Turns the collected cells into the finished sheet. It sorts by row and then column only when
    // set() saw disorder, collapses cells at the same place and builds m_rowStart. The sheet is
    // moved out, so the builder must not be used afterwards.
    Sheet take(const QString &name)
    {
        QList<Cell> &cells = m_sheet.m_cells;
        if (!m_sorted) {
            // stable_sort keeps cells at one position in the order they were set, and that order
            // lets the loop below keep the later one. E.g. set(0, 0, "a") followed by set(0, 0,
            // "b") leaves only "b".
            std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.row < b.row || (a.row == b.row && a.column < b.column); });
            // Compacts in place. kept counts the distinct positions seen so far; a duplicate
            // overwrites the last kept cell, and any other cell moves down into the next free
            // slot.
            qsizetype kept = 0;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (kept > 0 && cells.at(kept - 1).row == cells.at(i).row && cells.at(kept - 1).column == cells.at(i).column)
                    cells[kept - 1] = std::move(cells[i]);
                else if (kept++ != i)
                    cells[kept - 1] = std::move(cells[i]);
            }
            cells.resize(kept);
        }
        // Rows past the last used one get no index entry. start has used + 1 entries so that row r
        // always ends at start[r + 1]. A used range row without cells gets an empty range.
        const int used = cells.isEmpty() ? 0 : cells.last().row + 1;
        QList<qsizetype> &start = m_sheet.m_rowStart;
        start.resize(used + 1);
        qsizetype i = 0;
        for (int r = 0; r < used; ++r) {
            start[r] = i;
            while (i < cells.size() && cells.at(i).row == r)
                ++i;
            // Rows written out of order are counted here.
            if (i - start.at(r) > m_limits.maxRowCells)
                tooWide(r);
        }
        start[used] = i;
        m_sheet.name = name;
        return std::move(m_sheet);
    }

    // Positions at or beyond these bounds are refused as damage in set().
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxCols = 16384;

private:
    // The message shows the row 1-based, as the operator counts it.
    [[noreturn]] void tooWide(int row)
    {
        tooLarge(m_path, QStringLiteral("第 %1 行的单元格超过 %2 个").arg(row + 1).arg(m_limits.maxRowCells));
    }

    QString m_path;
    Limits m_limits;
    Sheet m_sheet;
    QHash<QString, quint16> m_formatIndex;
    bool m_sorted = true;
    int m_rowCells = 0;
};

namespace {

// ---------------------------------------------------------------- zip

class ZipArchive {
public:
    // Opens the archive with consistency checking. Every entry is indexed by its lower-cased name,
    // so part lookups ignore case. Not-found, open and read errors get a plain "cannot open"
    // message; every other failure counts as damage. The entry count is capped before indexing.
    ZipArchive(const QString &path, const Limits &limits) : m_path(path), m_limits(limits)
    {
        int err = 0;
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
        if (!m_zip) {
            if (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN || err == ZIP_ER_READ)
                fail(QStringLiteral("无法打开文件“%1”。").arg(fileLabel(path)));
            damaged(path);
        }
        const zip_int64_t n = zip_get_num_entries(m_zip.get(), 0);
        if (n > m_limits.maxEntries)
            tooLarge(path, QStringLiteral("包含的部件超过 %1 个").arg(m_limits.maxEntries));
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *name = zip_get_name(m_zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            // An entry whose name zip_get_name cannot give is left out of the index, so it later
            // reads as a missing part.
            if (name)
                m_index.insert(QString::fromUtf8(name).toLower(), i);
        }
    }
    // Copying is refused because m_zip owns the libzip handle.
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool has(const QString &name) const { return m_index.contains(name.toLower()); }

    // The part's bytes; a missing part is a damaged workbook.
    QByteArray read(const QString &name)
    {
        // Every check comes before decompression: encryption, a known size, the per-part cap, the
        // compression ratio and the running total. A small file that would expand hugely is
        // therefore refused before any bytes are inflated.
        const auto it = m_index.constFind(name.toLower());
        if (it == m_index.constEnd())
            damaged(m_path, QStringLiteral("缺少部件 %1").arg(name));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(*it), 0, &st) != 0)
            damaged(m_path);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            encrypted(m_path);
        if (!(st.valid & ZIP_STAT_SIZE))
            damaged(m_path);
        const qint64 size = qint64(st.size);
        if (size > m_limits.maxPartBytes)
            tooLarge(m_path, QStringLiteral("的部件 %1 解压后超过 %2 MB").arg(name).arg(m_limits.maxPartBytes >> 20));
        // The ratio test applies only to parts over 1 MB. E.g. a 10 MB part stored in 10 KB has a
        // ratio of 10485760 / 10240 = 1024 and is refused when maxRatio is lower than that. The
        // max() guards against a zero compressed size.
        if ((st.valid & ZIP_STAT_COMP_SIZE) && size > (1 << 20) && size / std::max<qint64>(1, qint64(st.comp_size)) > m_limits.maxRatio)
            tooLarge(m_path, QStringLiteral("的压缩比异常（疑似压缩炸弹）"));
        // m_total grows with every read, repeated reads of the same part included, and never
        // shrinks. maxTotalBytes therefore bounds everything decompressed from this archive.
        m_total += size;
        if (m_total > m_limits.maxTotalBytes)
            tooLarge(m_path, QStringLiteral("解压后总计超过 %1 MB").arg(m_limits.maxTotalBytes >> 20));

        zip_file_t *f = zip_fopen_index(m_zip.get(), zip_uint64_t(*it), 0);
        if (!f) {
            if (zip_error_code_zip(zip_get_error(m_zip.get())) == ZIP_ER_NOPASSWD)
                encrypted(m_path);
            damaged(m_path);
        }
        // The buffer is sized from the header. Reading stops at the end of data or on an error,
        // and the checks after the loop decide whether the bytes are whole.
        QByteArray out(size, Qt::Uninitialized);
        qint64 got = 0;
        while (got < size) {
            const zip_int64_t r = zip_fread(f, out.data() + got, zip_uint64_t(size - got));
            if (r <= 0)
                break;
            got += r;
        }
        char extra;
        // A part must hold exactly what its header says: more would be a
        // crafted entry, less a truncated one.
        const zip_int64_t more = got == size ? zip_fread(f, &extra, 1) : 0;
        // A failed close counts as damage too, reported with the part's name.
        const int closed = zip_fclose(f);
        if (got != size || more != 0 || closed != 0)
            damaged(m_path, name);
        return out;
    }

private:
    // Discarded also when the constructor refuses the archive after opening it.
    struct Discard {
        // zip_discard closes the archive without writing anything back.
        void operator()(zip_t *z) const { zip_discard(z); }
    };

    QString m_path;
    Limits m_limits;
    std::unique_ptr<zip_t, Discard> m_zip;
    QHash<QString, zip_int64_t> m_index;
    qint64 m_total = 0;
};

// ---------------------------------------------------------------- xlsx

struct Relation {
    QString id, type, target;
};

// Collects each Relationship element of a .rels part in document order. Reading stops at the first
// XML error and keeps the relations found before it.
QList<Relation> readRelations(const QByteArray &xml)
{
    QList<Relation> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Relationship") {
            const auto a = r.attributes();
            out.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(), a.value(QLatin1String("Target")).toString()});
        }
    }
    return out;
}

// Part name of a relation's target, relative to the folder of its source.
QString resolvePart(const QString &folder, QString target)
{
    // An absolute target is taken from the package root without its leading slash.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // A relative target extends the folder's segments. '..' drops one segment but never goes above
    // the root, and '.' is ignored. E.g. folder "xl/worksheets" and target "../media/a.png" give
    // "xl/media/a.png".
    QStringList parts = folder.isEmpty() ? QStringList() : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// Process-wide switch for the byte scanner, on by default. SetQuickScan sets it and
// XlsxWorkbook::read reads it.
std::atomic_bool &quickScan()
{
    static std::atomic_bool on{true};
    return on;
}

// Counts the sheets the scanner delivered without falling back; QuickScanCount reports it.
std::atomic_int &quickScanned()
{
    static std::atomic_int n{0};
    return n;
}

// Column and row (0-based) of "AB12"; false when the text is no reference.
bool parseRef(QStringView ref, int &row, int &col)
{
    // Letters are read as bijective base 26 (A = 1 … Z = 26), then digits as the 1-based row. E.g.
    // "AB12" gives c = 1 * 26 + 2 = 28 and r = 12, so column 27 and row 11. The caps on c and r
    // are checked before each step, which keeps long input from overflowing.
    int c = 0, r = 0, i = 0;
    const int n = int(ref.size());
    while (i < n && ref[i].isLetter()) {
        const char16_t ch = ref[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z' || c > 100000)
            return false;
        c = c * 26 + (ch - u'A' + 1);
        ++i;
    }
    // Both parts are required: "12" has no letters and "AB" no digits, and both are refused, as is
    // row 0.
    if (i == 0 || i == n)
        return false;
    for (; i < n; ++i) {
        if (!ref[i].isDigit() || r > 10000000)
            return false;
        r = r * 10 + (ref[i].unicode() - u'0');
    }
    if (r < 1)
        return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// The same for the raw bytes of an attribute; anything but ASCII letters
// and digits is refused, as above.
bool parseRef(QByteArrayView ref, int &row, int &col)
{
    // Byte version used by the scanner. Clearing bit 0x20 maps a–z onto A–Z for the ASCII letters
    // that the loop admits.
    int c = 0, r = 0, i = 0;
    const int n = int(ref.size());
    for (; i < n && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z')); ++i) {
        if (c > 100000)
            return false;
        c = c * 26 + ((ref[i] & ~0x20) - 'A' + 1);
    }
    if (i == 0 || i == n)
        return false;
    for (; i < n; ++i) {
        if (ref[i] < '0' || ref[i] > '9' || r > 10000000)
            return false;
        r = r * 10 + (ref[i] - '0');
    }
    if (r < 1)
        return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// A character XML allows (XML 1.0 "Char").
bool xmlChar(uint c)
{
    // The ranges leave out other control characters, the surrogate block and 0xFFFE–0xFFFF. E.g.
    // 0x1 and 0xD800 are refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Element text the XML reader takes as it is: valid UTF-8 of characters
// XML allows, no carriage return (it would normalise line ends) and no
// "]]>" (it would refuse it).
bool plainXmlText(QByteArrayView s)
{
    // Walks the bytes as UTF-8 by hand. ASCII is checked directly, with tab and line feed the only
    // control characters let through. A lead byte sets the sequence length and the smallest code
    // point that length may encode.
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = uchar(s[i]);
        if (c < 0x80) {
            // "]]>" is found by looking back two bytes from each '>'.
            if ((c < 0x20 && c != '\t' && c != '\n') || (c == '>' && i >= 2 && s[i - 1] == ']' && s[i - 2] == ']'))
                return false;
            ++i;
            continue;
        }
        int len = 0;
        uint code = 0, least = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            code = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            code = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            code = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            const uchar d = uchar(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = code << 6 | (d & 0x3F);
        }
        // Overlong forms fail the least-value test; e.g. C0 80 decodes to 0, below 0x80. xmlChar
        // then refuses surrogates and anything past 0x10FFFF.
        if (code < least || !xmlChar(code))
            return false;
        i += len;
    }
    return true;
}

// A cell's "t" attribute; an unknown one is read as a number.
enum class CellKind { Number, Shared, Inline, Text, Bool, Date, Error };

// Shared by the byte and string versions so both readers map the "t" attribute identically. An
// absent attribute matches none of the names and, like any unknown value, becomes Number.
template <typename View, typename Lit>
CellKind cellKindOf(View t, Lit s, Lit inl, Lit str, Lit e, Lit b, Lit d)
{
    if (t == s)
        return CellKind::Shared;
    if (t == inl)
        return CellKind::Inline;
    if (t == str)
        return CellKind::Text;
    if (t == e)
        return CellKind::Error;
    if (t == b)
        return CellKind::Bool;
    if (t == d)
        return CellKind::Date;
    return CellKind::Number;
}
CellKind cellKind(QByteArrayView t) { return cellKindOf<QByteArrayView, const char *>(t, "s", "inlineStr", "str", "e", "b", "d"); }
CellKind cellKind(QStringView t)
{
    return cellKindOf<QStringView, QLatin1StringView>(t, QLatin1StringView("s"), QLatin1StringView("inlineStr"), QLatin1StringView("str"),
                                                      QLatin1StringView("e"), QLatin1StringView("b"), QLatin1StringView("d"));
}

// Text of <si>/<is>: the <t> runs, without phonetic guides (<rPh>).
QString readRichText(QXmlStreamReader &r)
{
    // Called with the reader on the <si> or <is> start tag. depth counts the elements open from
    // there, and the loop ends on the matching end tag. readElementText consumes a <t> through its
    // end tag, so depth is lowered at once. <t> text met while phonetic is above 0 is read but
    // dropped.
    QString text;
    int depth = 1, phonetic = 0;
    while (depth > 0 && !r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (r.name() == u"rPh")
                ++phonetic;
            else if (r.name() == u"t") {
                const QString t = r.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (!phonetic)
                    text += t;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (r.name() == u"rPh")
                --phonetic;
            break;
        default: break;
        }
    }
    return text;
}

class XlsxWorkbook : public Workbook {
public:
    XlsxWorkbook(const QString &path, const Limits &limits) : m_path(path), m_limits(limits), m_zip(path, limits)
    {
        QString workbook = QStringLiteral("xl/workbook.xml");
        if (m_zip.has(QStringLiteral("_rels/.rels")))
            for (const Relation &rel : readRelations(m_zip.read(QStringLiteral("_rels/.rels"))))
                if (rel.type.endsWith(QLatin1String("/officeDocument")))
                    workbook = resolvePart(QString(), rel.target);
        if (!m_zip.has(workbook))
            fail(QStringLiteral("文件“%1”不是 Excel 工作簿（缺少 %2），无法导入。").arg(fileLabel(path), workbook));
        // The rels part sits in a _rels folder beside the workbook part. E.g. "xl/workbook.xml"
        // gives "xl/_rels/workbook.xml.rels", and a workbook at the package root gives
        // "_rels/workbook.xml.rels".
        const QString folder = workbook.section(QLatin1Char('/'), 0, -2);
        const QString relsName = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") +
                                 workbook.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
        QHash<QString, Relation> rels;
        if (m_zip.has(relsName))
            for (const Relation &rel : readRelations(m_zip.read(relsName))) {
                rels.insert(rel.id, rel);
                if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                    m_sharedStringsPart = resolvePart(folder, rel.target);
                else if (rel.type.endsWith(QLatin1String("/styles")))
                    m_stylesPart = resolvePart(folder, rel.target);
            }

        QXmlStreamReader r(m_zip.read(workbook));
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (r.name() == u"workbookPr") {
                const QStringView v = r.attributes().value(QLatin1String("date1904"));
                m_date1904 = v == u"1" || v == u"true";
            } else if (r.name() == u"sheet") {
                const auto a = r.attributes();
                // The relation id is matched by local name, so the namespace prefix it carries
                // does not matter.
                QString id;
                for (const QXmlStreamAttribute &at : a)
                    if (at.name() == u"id")
                        id = at.value().toString();
                // A sheet without a matching relation is still listed, with an empty part; read()
                // reports it as damaged only when that sheet is chosen.
                const Relation rel = rels.value(id);
                // Chart sheets and dialog sheets have no cells to import.
                if (!rel.type.isEmpty() && !rel.type.endsWith(QLatin1String("/worksheet")))
                    continue;
                m_names << a.value(QLatin1String("name")).toString();
                m_parts << (rel.target.isEmpty() ? QString() : resolvePart(folder, rel.target));
            }
        }
        if (r.hasError())
            damaged(path, workbook);
        if (m_names.isEmpty())
            fail(QStringLiteral("工作簿“%1”中没有工作表。").arg(fileLabel(path)));
    }

    QStringList sheetNames() const override { return m_names; }

    // Shared strings and styles are loaded on the first read. When the scanner is on it goes
    // first; if it gives up (nullopt), the same bytes go to the XML reader. Both paths must
    // therefore produce the same sheet.
    Sheet read(int index, const std::atomic_bool *cancel) override
    {
        if (index < 0 || index >= m_parts.size())
            fail(QStringLiteral("工作簿中没有第 %1 张工作表。").arg(index + 1));
        if (m_parts.at(index).isEmpty())
            damaged(m_path, QStringLiteral("工作表“%1”没有内容部件").arg(m_names.at(index)));
        loadShared();
        const QByteArray bytes = m_zip.read(m_parts.at(index));
        checkCancel(cancel);
        if (quickScan())
            if (std::optional<Sheet> quick = scanSheet(bytes, m_names.at(index), cancel)) {
                ++quickScanned();
                return std::move(*quick);
            }
        return parseSheet(bytes, m_names.at(index), cancel);
    }

private:
    // The flag is set before reading, so the parts are read at most once per workbook. m_shared is
    // indexed by the position of each <si>, which is the index that shared-string cells store.
    void loadShared()
    {
        if (m_sharedLoaded)
            return;
        m_sharedLoaded = true;
        if (!m_sharedStringsPart.isEmpty() && m_zip.has(m_sharedStringsPart)) {
            QXmlStreamReader r(m_zip.read(m_sharedStringsPart));
            while (!r.atEnd())
                if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"si")
                    m_shared << readRichText(r);
            if (r.hasError())
                damaged(m_path, m_sharedStringsPart);
        }
        // Styles give, for each cellXfs entry in order, its number format code and whether that
        // code shows a date; a cell's s attribute indexes both lists. Custom codes come only from
        // numFmt elements met earlier in the part; other ids come from BuiltinFormat. xf elements
        // outside cellXfs are not counted.
        if (!m_stylesPart.isEmpty() && m_zip.has(m_stylesPart)) {
            QHash<int, QString> codes;
            QXmlStreamReader r(m_zip.read(m_stylesPart));
            bool inXfs = false;
            while (!r.atEnd()) {
                const auto t = r.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (r.name() == u"numFmt")
                        codes.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(), r.attributes().value(QLatin1String("formatCode")).toString());
                    else if (r.name() == u"cellXfs")
                        inXfs = true;
                    else if (inXfs && r.name() == u"xf") {
                        const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                        const QString code = codes.contains(id) ? codes.value(id) : BuiltinFormat(id);
                        m_dateStyle << IsDateFormat(id, code);
                        m_styleCode << code;
                    }
                } else if (t == QXmlStreamReader::EndElement && r.name() == u"cellXfs") {
                    inXfs = false;
                }
            }
            if (r.hasError())
                damaged(m_path, m_stylesPart);
        }
    }

    // The cells of a plainly written sheet, read straight from the bytes:
    // several times faster than the XML reader on large sheets. It must
    // give exactly what the XML reader gives, cells or refusal, so anything
    // it does not know for certain (comments, CDATA, processing
    // instructions, undeclared prefixes, rich runs, unknown entities,
    // characters XML forbids, markup outside the cell data it cannot place)
    // gives up and leaves the sheet to the XML reader, which reads it or
    // says what is wrong. What lies around <sheetData> is checked by the XML
    // reader first, so a damaged end is never read past.
    std::optional<Sheet> scanSheet(const QByteArray &bytes, const QString &name, const std::atomic_bool *cancel)
    {
        // Any "<!" anywhere (comment, CDATA, doctype) sends the sheet to the XML reader.
        const QByteArrayView all(bytes);
        if (all.indexOf("<!") >= 0)
            return std::nullopt;
        const qsizetype dataAt = all.indexOf("<sheetData");
        if (dataAt < 0)
            return std::nullopt;
        // A processing instruction before it could hide the text "<sheetData".
        const qsizetype decl = all.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        // The search starts one past the BOM so that an XML declaration at the very start gets
        // through. Any later "<?" before <sheetData means giving up.
        if (all.first(dataAt).indexOf("<?", decl + 1) >= 0)
            return std::nullopt;
        const char *p = bytes.constData() + dataAt;
        const char *const end = bytes.constData() + bytes.size();
        // Starts with the xml prefix, which is always bound; the root element's declared prefixes
        // are added by the XML check below.
        QSet<QByteArray> prefixes{QByteArrayLiteral("xml")};
        // Skips the four XML whitespace characters.
        auto skipSpace = [&] {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
                ++p;
        };
        auto startsWith = [&](const char *lit) {
            const size_t n = std::strlen(lit);
            return size_t(end - p) >= n && std::memcmp(p, lit, n) == 0;
        };
        // Fixed text such as "</row>": moves past it when it is there.
        auto take = [&](const char *lit) {
            if (!startsWith(lit))
                return false;
            p += std::strlen(lit);
            return true;
        };
        // "<name" opening an element of exactly that name (not "<name2").
        auto open = [&](const char *lit) {
            const size_t n = std::strlen(lit);
            // At least one character must follow the name. strchr also matches its own terminating
            // NUL, so a NUL after the name is excluded explicitly.
            if (!startsWith(lit) || size_t(end - p) <= n || !std::strchr(" \t\r\n/>", p[n]) || p[n] == 0)
                return false;
            p += n;
            return true;
        };
        // Attributes up to ">" or "/>"; false on anything unexpected: names
        // that are no XML names or have an undeclared prefix, namespace
        // declarations, a name twice, values with spaces, entities or
        // anything but printable ASCII (the XML reader would normalise or
        // refuse them).
        struct Attr {
            QByteArrayView name, value;
        };
        // At most eight attributes per element; an element with more gives up.
        Attr attrs[8];
        int nAttrs = 0;
        bool selfClosing = false;
        // Accepts letters, digits, '-', '.', '_' and at most one colon, which may not sit at
        // either end. The name must start with a letter or underscore, and so must the part after
        // the colon. "xmlns" is refused by name and "xmlns:x" because its prefix is undeclared, so
        // namespace declarations inside sheetData are left to the XML reader.
        auto nameOk = [&](QByteArrayView nm) {
            const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
            const qsizetype colon = nm.indexOf(':');
            if (colon == 0 || colon == nm.size() - 1 || nm.count(':') > 1 || !letter(nm.front()))
                return false;
            for (char c : nm)
                if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != ':')
                    return false;
            if (nm == "xmlns" || (colon > 0 && !prefixes.contains(nm.first(colon).toByteArray())))
                return false;
            if (colon > 0 && colon + 1 < nm.size() && !letter(nm[colon + 1]))
                return false;
            return true;
        };
        // Leaves p just past ">" or "/>" and sets selfClosing. The attrs views point into the
        // sheet bytes and are replaced on the next call.
        auto readAttrs = [&]() -> bool {
            nAttrs = 0;
            selfClosing = false;
            for (;;) {
                const char *before = p;
                skipSpace();
                if (p >= end)
                    return false;
                if (*p == '>') {
                    ++p;
                    return true;
                }
                if (*p == '/') {
                    if (p + 1 >= end || p[1] != '>')
                        return false;
                    p += 2;
                    selfClosing = true;
                    return true;
                }
                // After an attribute, p == before means no whitespace followed the closing quote,
                // as in a="1"b="2", which XML refuses.
                if (nAttrs > 0 && p == before)
                    return false; // attributes run together
                const char *n0 = p;
                while (p < end && *p != '=' && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t' && *p != '>' && *p != '/')
                    ++p;
                const QByteArrayView nm(n0, p - n0);
                skipSpace();
                if (p >= end || *p != '=')
                    return false;
                ++p;
                skipSpace();
                if (p >= end || (*p != '"' && *p != '\''))
                    return false;
                const char q = *p++;
                const char *v0 = p;
                // Values are limited to printable ASCII without spaces, '<' or '&', so they never
                // need normalising or entity handling.
                while (p < end && *p != q) {
                    if (*p <= ' ' || *p > '~' || *p == '<' || *p == '&')
                        return false;
                    ++p;
                }
                if (p >= end || nm.isEmpty() || !nameOk(nm) || nAttrs == 8)
                    return false;
                // A repeated attribute name gives up.
                for (int i = 0; i < nAttrs; ++i)
                    if (attrs[i].name == nm)
                        return false;
                attrs[nAttrs++] = {nm, QByteArrayView(v0, p - v0)};
                ++p;
            }
        };
        // A missing attribute gives a null view. An attribute written as empty gives a non-null
        // empty view, which is how callers tell the two apart.
        auto attr = [&](const char *nm) -> QByteArrayView {
            for (int i = 0; i < nAttrs; ++i)
                if (attrs[i].name == nm)
                    return attrs[i].value;
            return {};
        };
        // A whole number written as plain digits; false for anything else.
        auto digits = [](QByteArrayView v, int &n) {
            // Seven digits at most keeps n within int; a sign or space gives false.
            if (v.isEmpty() || v.size() > 7)
                return false;
            n = 0;
            for (char c : v) {
                if (c < '0' || c > '9')
                    return false;
                n = n * 10 + (c - '0');
            }
            return true;
        };
        // Element text up to "</tag>", entities resolved; false when it holds
        // markup, an entity this scanner does not know or a character the XML
        // reader would refuse or change.
        auto readText = [&](const char *closeTag, QString &text) -> bool {
            // The text runs to the first '<', which must be the expected close tag. Otherwise
            // there is markup inside and the scanner gives up.
            const char *t0 = p;
            while (p < end && *p != '<')
                ++p;
            if (!startsWith(closeTag))
                return false;
            QByteArrayView raw(t0, p - t0);
            p += std::strlen(closeTag);
            if (!plainXmlText(raw))
                return false;
            if (!raw.contains('&')) {
                text = QString::fromUtf8(raw);
                return true;
            }
            QByteArray plain;
            plain.reserve(raw.size());
            for (qsizetype i = 0; i < raw.size(); ++i) {
                if (raw[i] != '&') {
                    plain += raw[i];
                    continue;
                }
                // Each entity must end with ';'. The five predefined entities and numeric
                // references are resolved, and anything else gives up. E.g. "a&amp;b" gives "a&b"
                // and "&#65;" gives "A".
                const qsizetype semi = raw.indexOf(';', i);
                if (semi < 0)
                    return false;
                const QByteArrayView ent = raw.sliced(i + 1, semi - i - 1);
                if (ent == "amp") plain += '&';
                else if (ent == "lt") plain += '<';
                else if (ent == "gt") plain += '>';
                else if (ent == "quot") plain += '"';
                else if (ent == "apos") plain += '\'';
                else if (ent.startsWith('#')) {
                    const bool hex = ent.startsWith("#x");
                    const QByteArrayView num = ent.sliced(hex ? 2 : 1);
                    uint code = 0;
                    // At most six digits bound the value before xmlChar checks it.
                    if (num.isEmpty() || num.size() > 6)
                        return false;
                    for (char c : num) {
                        const int d = c >= '0' && c <= '9' ? c - '0' : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
                        if (d < 0)
                            return false;
                        code = code * (hex ? 16 : 10) + uint(d);
                    }
                    // A referenced carriage return is refused as well, leaving that case to the
                    // XML reader.
                    if (!xmlChar(code) || code == '\r')
                        return false;
                    const char32_t c32 = char32_t(code);
                    plain += QString::fromUcs4(&c32, 1).toUtf8();
                } else
                    return false;
                i = semi;
            }
            text = QString::fromUtf8(plain);
            return true;
        };

        // What lies outside <sheetData>, read by the XML reader: it must be
        // well formed, declare its encoding as UTF-8 (or not at all), hold
        // no cells of its own and put <sheetData> right inside the root,
        // whose namespace prefixes are the ones attributes may use.
        p += 10;
        // p now stands just past "<sheetData" (ten characters). The next character must end the
        // name, then the element's attributes are read.
        if (p >= end || !std::strchr(" \t\r\n/>", *p) || !readAttrs())
            return std::nullopt;
        const char *cells = p;
        // after is the offset just past "</sheetData>" (twelve characters), or just past the
        // self-closing tag. Everything from there on is left to the XML check.
        qsizetype after = p - bytes.constData();
        if (!selfClosing) {
            after = all.indexOf("</sheetData>", after);
            if (after < 0)
                return std::nullopt;
            after += 12;
        }
        {
            // The reader gets the bytes before <sheetData> first. They must stop with a
            // premature-end error, which means well formed so far, with only the root open
            // (depthAtData 1). The bytes after sheetData are then added and must finish the
            // document without error. A row, c or sheetData element outside, or any node type
            // besides elements and text, gives up.
            QXmlStreamReader r;
            r.addData(bytes.first(dataAt));
            int depth = 0, depthAtData = -1;
            for (int part = 0; part < 2; ++part) {
                while (!r.atEnd()) {
                    const auto t = r.readNext();
                    if (t == QXmlStreamReader::StartDocument) {
                        // A declared encoding other than UTF-8 gives up, because the scanner reads
                        // the bytes as UTF-8.
                        const QStringView enc = r.documentEncoding();
                        if (!enc.isEmpty() && enc.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                            return std::nullopt;
                    } else if (t == QXmlStreamReader::StartElement) {
                        // Only the root element's namespace declarations are collected, which is
                        // one reason sheetData must sit directly inside the root.
                        if (depth++ == 0)
                            for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
                                prefixes.insert(d.prefix().toUtf8());
                        if (r.name() == u"row" || r.name() == u"c" || r.name() == u"sheetData")
                            return std::nullopt;
                    } else if (t == QXmlStreamReader::EndElement) {
                        --depth;
                    } else if (t != QXmlStreamReader::Characters && t != QXmlStreamReader::EndDocument && t != QXmlStreamReader::Invalid) {
                        return std::nullopt;
                    }
                }
                if (part == 0) {
                    if (r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                        return std::nullopt;
                    depthAtData = depth;
                    r.addData(bytes.sliced(after));
                }
            }
            if (r.hasError() || depthAtData != 1)
                return std::nullopt;
        }
        // The check passed, so scanning goes back to the first byte after the <sheetData> tag.
        p = cells;
        SheetBuilder out(m_path, m_limits);
        out.setDate1904(m_date1904);
        // An empty <sheetData/> gives an empty sheet.
        if (selfClosing)
            return out.take(name);
        QList<int> formatCache;
        // row and col hold the last position, so rows and cells without r take the next one, as
        // parseSheet does.
        int row = -1, col = -1;
        qint64 seen = 0;
        QString v, inlineText;
        for (;;) {
            skipSpace();
            if (startsWith("</sheetData>"))
                break;
            // Anything but a row element inside sheetData gives up.
            if (!open("<row") || !readAttrs())
                return std::nullopt;
            {
                const QByteArrayView r = attr("r");
                int n = 0;
                if (!r.isNull() && !digits(r, n))
                    return std::nullopt;
                // An r that is absent or 0 continues from the previous row. E.g. a row with r="3"
                // followed by one without r gives 0-based rows 2 and 3.
                row = n > 0 ? n - 1 : row + 1;
                col = -1;
            }
            if (selfClosing)
                continue;
            for (;;) {
                skipSpace();
                if (take("</row>"))
                    break;
                if (!open("<c") || !readAttrs())
                    return std::nullopt;
                // A cell without r lands one column right of the previous cell. col is reset to -1
                // on each row, so the first such cell lands in column A.
                int rr = row, cc = col + 1;
                const QByteArrayView ref = attr("r");
                if (!ref.isNull() && !parseRef(ref, rr, cc))
                    return std::nullopt;
                row = rr;
                col = cc;
                const CellKind kind = cellKind(attr("t"));
                int style = 0;
                if (!attr("s").isNull() && !digits(attr("s"), style))
                    return std::nullopt;
                v.clear();
                inlineText.clear();
                bool hasInline = false, quick = false;
                double number = 0;
                if (!selfClosing) {
                    for (;;) {
                        skipSpace();
                        if (take("</c>"))
                            break;
                        // A <v> may come more than once and the last one wins. quick is reset so
                        // that a later text value replaces an earlier fast number.
                        if (take("<v>")) {
                            quick = false;
                            if (kind == CellKind::Number) {
                                // Plain digits go straight from the bytes to a number.
                                const char *t0 = p;
                                // memchr finds the next '<' without decoding. Only text that ends
                                // exactly at "</v>" and that ParsePlainNumber accepts takes the
                                // fast path. Any other value is read by readText, and value()
                                // parses it.
                                const char *t1 = static_cast<const char *>(std::memchr(t0, '<', size_t(end - t0)));
                                if (t1 && size_t(end - t1) >= 4 && std::memcmp(t1, "</v>", 4) == 0 &&
                                    ParsePlainNumber(QByteArrayView(t0, t1 - t0), number)) {
                                    quick = true;
                                    v.clear();
                                    p = t1 + 4;
                                    continue;
                                }
                            }
                            if (!readText("</v>", v))
                                return std::nullopt;
                        } else if (take("<v/>")) {
                            quick = false;
                            v.clear();
                        } else if (open("<f")) {
                            if (!readAttrs())
                                return std::nullopt;
                            QString formula;
                            if (!selfClosing && !readText("</f>", formula))
                                return std::nullopt;
                        } else if (take("<is>")) {
                            // Only a single plain <t> run inside <is> is taken. Anything else
                            // there, such as rich runs, gives up.
                            skipSpace();
                            if (!open("<t") || !readAttrs())
                                return std::nullopt; // rich runs: the XML reader's
                            inlineText.clear();
                            if (!selfClosing && !readText("</t>", inlineText))
                                return std::nullopt;
                            skipSpace();
                            if (!take("</is>"))
                                return std::nullopt;
                            hasInline = true;
                        } else {
                            return std::nullopt;
                        }
                    }
                }
                // Number cells get a format index for their shown text, other kinds get 0. The
                // fast number goes straight to numberValue without any text parsing.
                out.set(row, col, quick ? numberValue(number, style) : value(kind, style, v, hasInline, inlineText, row, col),
                        kind == CellKind::Number ? formatFor(out, formatCache, style) : 0);
                // Cancellation is polled every 4096 cells.
                if ((++seen & 0xFFF) == 0)
                    checkCancel(cancel);
            }
        }
        // The scan must end exactly at the "</sheetData>" where the XML check split the bytes; any
        // mismatch gives up.
        if (p - bytes.constData() != after - 12)
            return std::nullopt;
        return out.take(name);
    }

    // The general path. The XML reader visits every start tag while row and column are tracked as
    // in the scanner, and a malformed sheet is reported with the reader's own error text. Cells
    // that come before any row element go to row 0.
    Sheet parseSheet(const QByteArray &bytes, const QString &name, const std::atomic_bool *cancel)
    {
        SheetBuilder out(m_path, m_limits);
        out.setDate1904(m_date1904);
        QList<int> formatCache;
        QXmlStreamReader r(bytes);
        int row = -1, col = -1;
        qint64 seen = 0;
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView tag = r.name();
            if (tag == u"row") {
                const int n = r.attributes().value(QLatin1String("r")).toInt();
                row = n > 0 ? n - 1 : row + 1;
                col = -1;
            } else if (tag == u"c") {
                if (row < 0)
                    row = 0;
                const QXmlStreamAttributes a = r.attributes();
                int rr = row, cc = col + 1;
                const QStringView ref = a.value(QLatin1String("r"));
                // Unlike in the scanner, a reference that cannot be parsed is damage, named in the
                // message.
                if (!ref.isEmpty() && !parseRef(ref, rr, cc))
                    damaged(m_path, QStringLiteral("单元格位置“%1”无效").arg(ref.toString()));
                row = rr;
                col = cc;
                const CellKind kind = cellKind(a.value(QLatin1String("t")));
                // An s without a number reads as 0, the first style.
                const int style = a.value(QLatin1String("s")).toInt();
                QString v, inlineText;
                bool hasInline = false;
                while (!r.atEnd()) {
                    const auto t = r.readNext();
                    if (t == QXmlStreamReader::EndElement && r.name() == u"c")
                        break;
                    if (t != QXmlStreamReader::StartElement)
                        continue;
                    // Only <v> and <is> are read; <f> and any other child are skipped whole.
                    if (r.name() == u"v")
                        v = r.readElementText();
                    else if (r.name() == u"is") {
                        inlineText = readRichText(r);
                        hasInline = true;
                    } else
                        r.skipCurrentElement();
                }
                out.set(row, col, value(kind, style, v, hasInline, inlineText, row, col),
                        kind == CellKind::Number ? formatFor(out, formatCache, style) : 0);
                if ((++seen & 0xFFF) == 0)
                    checkCancel(cancel);
            } else if (tag == u"mergeCells" || tag == u"conditionalFormatting" || tag == u"extLst") {
                // These blocks hold no cells and are skipped without visiting their children.
                r.skipCurrentElement();
            }
        }
        if (r.hasError())
            damaged(m_path, QStringLiteral("工作表“%1”：%2").arg(name, r.errorString()));
        return out.take(name);
    }

    // Turns a cell's kind, its raw <v> text and its inline text into the stored value.
    QVariant value(CellKind kind, int style, const QString &v, bool hasInline, const QString &inlineText, int row, int col)
    {
        switch (kind) {
        case CellKind::Inline: return inlineText;
        case CellKind::Shared: {
            // Digits only: the index of nearly every text cell.
            qsizetype i = v.isEmpty() || v.size() > 9 ? -1 : 0;
            // An empty value or one over nine characters starts at -1. It stays negative through
            // the loop and is left to toInt; e.g. "42" gives 42 without calling toInt.
            for (const QChar ch : v) {
                if (ch < u'0' || ch > u'9') {
                    i = -1;
                    break;
                }
                i = i * 10 + (ch.unicode() - u'0');
            }
            if (i < 0) {
                bool ok = false;
                i = v.toInt(&ok);
                if (!ok)
                    i = -1;
            }
            // An index past the shared list is damage, named by the cell's reference; e.g. row 4,
            // column 1 gives B5.
            if (i < 0 || i >= m_shared.size())
                damaged(m_path, QStringLiteral("单元格 %1 的共享文字不存在").arg(ColumnLetters(col) + QString::number(row + 1)));
            return m_shared.at(i);
        }
        // A formula text result; inline text stands in only when <v> is empty.
        case CellKind::Text: return hasInline && v.isEmpty() ? inlineText : v;
        case CellKind::Error: return v.isEmpty() ? QVariant() : QVariant::fromValue(CellError{v.trimmed()});
        // Only "1" and "true" read as true; an empty value stores nothing.
        case CellKind::Bool: return v.isEmpty() ? QVariant() : QVariant(v.trimmed() == u"1" || v.trimmed() == u"true");
        case CellKind::Date: {
            // An ISO text that does not parse stays as text. A time of exactly midnight stores a
            // plain date.
            const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
            if (!dt.isValid())
                return v;
            return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        }
        case CellKind::Number: break;
        }
        // A number cell without <v> keeps its inline text, if it has any.
        if (v.isEmpty())
            return hasInline ? QVariant(inlineText) : QVariant();
        bool ok = false;
        // Text that ParseNumber refuses is kept as text rather than dropped.
        const double d = ParseNumber(v, &ok);
        if (!ok)
            return v;
        return numberValue(d, style);
    }

    // The index of a number cell's format among the sheet's, for its shown text.
    quint16 formatFor(SheetBuilder &out, QList<int> &cache, int style) const
    {
        // A style out of range, including every style when there is no styles part, gets 0. cache
        // maps a style to its format index and holds -1 until first asked, so each style's code is
        // registered once per sheet.
        if (style < 0 || style >= m_styleCode.size())
            return 0;
        if (cache.size() < m_styleCode.size())
            cache.resize(m_styleCode.size(), -1);
        int &index = cache[style];
        if (index < 0)
            index = out.formatIndex(m_styleCode.at(style));
        return quint16(index);
    }

    // A number cell, as a date when its style formats it as one.
    QVariant numberValue(double d, int style) const
    {
        // Date-styled numbers go through DateFromSerial with the workbook's date mode; other
        // numbers stay doubles.
        if (style >= 0 && style < m_dateStyle.size() && m_dateStyle.at(style))
            return DateFromSerial(d, m_date1904);
        return d;
    }

    QString m_path;
    Limits m_limits;
    ZipArchive m_zip;
    QStringList m_names, m_parts;
    QString m_sharedStringsPart, m_stylesPart;
    bool m_date1904 = false;
    bool m_sharedLoaded = false;
    QStringList m_shared;
    QList<bool> m_dateStyle;
    QStringList m_styleCode;
};

// ---------------------------------------------------------------- xls

// FreeXL reads the texts of an .xls; numbers, formula results, booleans
// and number formats it leaves out are read here from the BIFF8 records of
// the "Workbook" stream in the compound file.
class Biff {
public:
    struct Cell {
        quint32 row = 0;
        quint16 col = 0, xf = 0;
        QVariant value; // double, bool, QString (formula text), CellError
    };
    // offset is where the sheet's records start in the Workbook stream, as its BOUNDSHEET record
    // gives it.
    struct SheetInfo {
        QString name;
        quint32 offset = 0;
    };

    // False when the file holds no BIFF8 workbook stream this reader knows
    // (FreeXL then reads the file alone); damaged() when its structure lies.
    bool open(const QString &path, qint64 maxBytes)
    {
        // An unreadable file, or one over maxBytes, is not an error here: false lets FreeXL handle
        // it alone. The whole file is read into memory, and readStream releases it once the stream
        // has been copied out.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes)
            return false;
        m_path = path;
        m_file = f.readAll();
        return readStream() && readGlobals();
    }

    const QList<SheetInfo> &sheets() const { return m_sheets; }
    bool date1904() const { return m_date1904; }
    // Number format id of an XF record, and its code (empty for General).
    int formatId(quint16 xf) const { return xf < m_xfFormat.size() ? m_xfFormat.at(xf) : 0; }
    // A FORMAT record overrides the built-in code of the same id.
    QString formatOf(quint16 xf) const
    {
        const int id = formatId(xf);
        return m_formats.contains(id) ? m_formats.value(id) : BuiltinFormat(id);
    }

    // Cells of the sheet whose BOF is at `offset`, in stream order.
    QList<Cell> cells(quint32 offset, const std::atomic_bool *cancel) const
    {
        // Walks records from the sheet's offset to its EOF, turning value records into cells.
        // Positions may repeat in stream order, and SheetBuilder settles that.
        QList<Cell> out;
        qsizetype at = offset;
        bool pendingString = false;
        Cell pending;
        qint64 seen = 0;
        // Offset 0 is where the globals begin, so it cannot be a sheet's.
        if (!at || at >= m_stream.size())
            damaged(m_path, QStringLiteral("工作表位置无效"));
        for (;;) {
            quint16 type = 0;
            QByteArrayView rec;
            if (!next(at, type, rec))
                damaged(m_path, QStringLiteral("工作表没有结束记录"));
            // Cancellation is polled every 65536 records.
            if ((++seen & 0xFFFF) == 0)
                checkCancel(cancel);
            if (type == 0x000A) // EOF
                break;
            // A FORMULA with a text result waits for its STRING record. Records of the types
            // listed here may come in between; any other type drops the pending cell without
            // storing it.
            if (pendingString && type != 0x0207 && type != 0x04BC && type != 0x0221 && type != 0x0236) {
                pendingString = false; // a string result without its STRING record: empty
            }
            switch (type) {
            case 0x0203: // NUMBER
                // Row, column and XF index sit at offsets 0, 2 and 4 of each cell record; a record
                // too short for its value is skipped.
                if (rec.size() >= 14)
                    out.append({u16(rec, 0), u16(rec, 2), u16(rec, 4), f64(rec, 6)});
                break;
            case 0x027E: // RK
                if (rec.size() >= 10)
                    out.append({u16(rec, 0), u16(rec, 2), u16(rec, 4), rk(u32(rec, 6))});
                break;
            case 0x00BD: { // MULRK
                if (rec.size() < 6)
                    break;
                const quint16 row = u16(rec, 0), first = u16(rec, 2);
                // After the four-byte head, each entry is an XF and RK pair of six bytes, and the
                // record closes with two more bytes. An 18-byte record therefore holds (18 - 6) /
                // 6 = 2 cells, at columns first and first + 1.
                const qsizetype n = (rec.size() - 6) / 6;
                for (qsizetype i = 0; i < n; ++i)
                    out.append({row, quint16(first + i), u16(rec, 4 + 6 * i), rk(u32(rec, 6 + 6 * i))});
                break;
            }
            case 0x0205: // BOOLERR
                if (rec.size() >= 8)
                    out.append({u16(rec, 0), u16(rec, 2), u16(rec, 4),
                                rec[7] ? QVariant::fromValue(CellError{errorCode(uchar(rec[6]))}) : QVariant(rec[6] != 0)});
                break;
            case 0x0006: { // FORMULA: its cached result
                if (rec.size() < 20)
                    break;
                Cell c{u16(rec, 0), u16(rec, 2), u16(rec, 4), {}};
                // Bytes 12 and 13 both 0xFF mark a result other than a number, whose kind is byte
                // 6. Otherwise the eight bytes at offset 6 are the number itself.
                if (uchar(rec[12]) == 0xFF && uchar(rec[13]) == 0xFF) {
                    switch (uchar(rec[6])) {
                    // continue resumes the record loop, so the cell is not appended until its
                    // STRING record arrives.
                    case 0: pending = c; pendingString = true; continue; // text in the next STRING record
                    case 1: c.value = rec[8] != 0; break;
                    case 2: c.value = QVariant::fromValue(CellError{errorCode(uchar(rec[8]))}); break;
                    default: break; // empty text
                    }
                } else {
                    c.value = f64(rec, 6);
                }
                out.append(c);
                break;
            }
            case 0x0207: // STRING, after a FORMULA with a text result
                if (pendingString) {
                    pendingString = false;
                    // The text may run on into CONTINUE records, and unicodeString moves at past
                    // those it uses.
                    pending.value = unicodeString(at, rec);
                    out.append(pending);
                }
                break;
            default: break;
            }
        }
        return out;
    }

    // Rows × columns of the used range the sheet at `offset` declares
    // (its DIMENSIONS record): what FreeXL sets aside for it.
    qint64 extent(quint32 offset) const
    {
        // Scans from the sheet's offset to its EOF for the first DIMENSIONS record and multiplies
        // the row count at offset 4 by the column count at offset 10. E.g. 1000 rows and 20
        // columns give 20000. A sheet without that record gives 0.
        qsizetype at = offset;
        quint16 type = 0;
        QByteArrayView rec;
        while (at > 0 && next(at, type, rec) && type != 0x000A)
            if (type == 0x0200 && rec.size() >= 12)
                return qint64(u32(rec, 4)) * u16(rec, 10);
        return 0;
    }

private:
    // Little-endian reads. Callers make sure the bytes are there.
    static quint16 u16(QByteArrayView b, qsizetype i) { return quint16(uchar(b[i]) | uchar(b[i + 1]) << 8); }
    static quint32 u32(QByteArrayView b, qsizetype i) { return quint32(u16(b, i)) | quint32(u16(b, i + 2)) << 16; }
    static double f64(QByteArrayView b, qsizetype i)
    {
        const quint64 bits = quint64(u32(b, i)) | quint64(u32(b, i + 4)) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // With bit 1 set, the upper 30 bits are a signed integer; with it clear, they are the high
    // half of a double. Bit 0 divides by 100. E.g. 403 has both bits set: 403 >> 2 = 100, divided
    // by 100 gives 1.
    static double rk(quint32 v)
    {
        double d;
        if (v & 2) {
            d = double(qint32(v) >> 2);
        } else {
            const quint64 bits = quint64(v & 0xFFFFFFFCu) << 32;
            std::memcpy(&d, &bits, sizeof d);
        }
        return v & 1 ? d / 100 : d;
    }
    static QString errorCode(uchar e)
    {
        switch (e) {
        case 0x00: return QStringLiteral("#NULL!");
        case 0x07: return QStringLiteral("#DIV/0!");
        case 0x0F: return QStringLiteral("#VALUE!");
        case 0x17: return QStringLiteral("#REF!");
        case 0x1D: return QStringLiteral("#NAME?");
        case 0x24: return QStringLiteral("#NUM!");
        case 0x2A: return QStringLiteral("#N/A");
        default: return QStringLiteral("#ERROR!");
        }
    }

    // The record at `at`; moves past it. False at the end of the stream.
    bool next(qsizetype &at, quint16 &type, QByteArrayView &rec) const
    {
        // A record is a two-byte type and a two-byte length, followed by its data. A length that
        // reaches past the stream is damage; only running out of header bytes ends the stream.
        if (at + 4 > m_stream.size())
            return false;
        type = u16(m_stream, at);
        const quint16 len = u16(m_stream, at + 2);
        if (at + 4 + len > m_stream.size())
            damaged(m_path, QStringLiteral("记录超出文件"));
        rec = QByteArrayView(m_stream).sliced(at + 4, len);
        at += 4 + len;
        return true;
    }

    // An XLUnicodeString (2-byte length) starting in `rec`, continued in
    // CONTINUE records after `at` when it is long.
    QString unicodeString(qsizetype &at, QByteArrayView rec, qsizetype pos = 0, bool shortLength = false) const
    {
        // The length is a character count, one byte when shortLength and two otherwise, followed
        // by a flags byte. Bit 0x01 means two-byte characters, and bits 0x08 and 0x04 each put a
        // count field ahead of the characters, which is skipped. Characters that do not fit go on
        // in CONTINUE records, each with a fresh flags byte, so the width can change part way.
        if (rec.size() < pos + (shortLength ? 2 : 3))
            return QString();
        qsizetype left = shortLength ? uchar(rec[pos]) : u16(rec, pos);
        pos += shortLength ? 1 : 2;
        uchar flags = uchar(rec[pos++]);
        if (flags & 0x08)
            pos += 2;
        if (flags & 0x04)
            pos += 4;
        QString out;
        for (;;) {
            const bool wide = flags & 0x01;
            const qsizetype fit = std::min<qsizetype>(left, std::max<qsizetype>(0, (rec.size() - pos) / (wide ? 2 : 1)));
            for (qsizetype i = 0; i < fit; ++i)
                out += wide ? QChar(u16(rec, pos + 2 * i)) : QChar(uchar(rec[pos + i]));
            left -= fit;
            if (left <= 0)
                return out;
            quint16 type = 0;
            qsizetype peek = at;
            // Peeks at the next record and moves at only when it is a CONTINUE that gets used.
            // Without one, the string ends short.
            if (!next(peek, type, rec) || type != 0x003C || rec.isEmpty())
                return out;
            at = peek;
            flags = uchar(rec[0]);
            pos = 1;
        }
    }

    bool readGlobals()
    {
        // The first record must be of type 0x0809 and carry 0x0600 in its first two bytes.
        // Anything else is taken as not BIFF8 and left to FreeXL.
        qsizetype at = 0;
        quint16 type = 0;
        QByteArrayView rec;
        if (!next(at, type, rec) || type != 0x0809 || rec.size() < 4 || u16(rec, 0) != 0x0600)
            return false; // not BIFF8
        // Reads the global records up to their EOF, collecting sheet names and offsets, custom
        // formats, the XF list and the date mode. A stream that ends without EOF still returns
        // true with what was found.
        while (next(at, type, rec)) {
            switch (type) {
            case 0x000A: return true;
            case 0x002F: return false; // FILEPASS: encrypted, FreeXL says so
            case 0x0022:
                // A first word of 1 in this record switches to dates counted from 1904.
                if (rec.size() >= 2)
                    m_date1904 = u16(rec, 0) == 1;
                break;
            case 0x0085: // BOUNDSHEET
                if (rec.size() >= 8)
                    m_sheets.append({unicodeString(at, rec, 6, true), u32(rec, 0)});
                break;
            case 0x041E: // FORMAT
                if (rec.size() >= 5)
                    m_formats.insert(u16(rec, 0), unicodeString(at, rec, 2));
                break;
            case 0x00E0: // XF
                // XF records are numbered by their order, and cells refer to them by that index.
                if (rec.size() >= 4)
                    m_xfFormat << u16(rec, 2);
                break;
            default: break;
            }
        }
        return true;
    }

    // The compound file's "Workbook" stream into m_stream.
    bool readStream()
    {
        // Parses the compound file by hand. The header gives the sector size, the allocation-table
        // sectors and where the directory starts; the directory entry named Workbook gives the
        // stream's first sector and its size. A file without the signature or without that entry
        // returns false, and any inconsistent structure is damage.
        const QByteArrayView f(m_file);
        if (f.size() < 512 || !f.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return false;
        // Sector sizes are powers of two. Shifts from 7 to 16 are accepted, and the mini-sector
        // shift may not exceed the sector shift.
        const int shift = u16(f, 0x1E), miniShift = u16(f, 0x20);
        if (shift < 7 || shift > 16 || miniShift > shift)
            damaged(m_path);
        const qsizetype sector = qsizetype(1) << shift;
        const qsizetype sectors = (f.size() + sector - 1) / sector;
        // Sector n starts at (n + 1) * sector because the header fills the first sector-sized
        // block; e.g. with 512-byte sectors, sector 0 starts at 512. A last sector cut short by
        // the end of the file is accepted as long as at least one of its bytes is there.
        const auto sectorAt = [&](quint32 n) -> QByteArrayView {
            const qsizetype start = (qsizetype(n) + 1) * sector;
            if (n >= 0xFFFFFFFA || start + sector > f.size() + (sector - 1))
                damaged(m_path);
            return f.sliced(start, std::min(sector, f.size() - start));
        };
        // The allocation table, its sectors named by the header and the
        // DIFAT chain.
        QList<quint32> fatSectors;
        // The header itself lists up to 109 allocation-table sectors; any further ones come from
        // the DIFAT chain.
        for (int i = 0; i < 109; ++i) {
            const quint32 s = u32(f, 0x4C + 4 * i);
            if (s < 0xFFFFFFFA)
                fatSectors << s;
        }
        quint32 difat = u32(f, 0x44);
        // Each DIFAT sector lists sector numbers in all but its last four bytes, which name the
        // next DIFAT sector. guard stops a looping chain after as many steps as the file has
        // sectors.
        for (qsizetype guard = 0; difat < 0xFFFFFFFA; ++guard) {
            if (guard > sectors)
                damaged(m_path);
            const QByteArrayView d = sectorAt(difat);
            for (qsizetype i = 0; i + 4 < sector && i + 4 <= d.size(); i += 4) {
                const quint32 s = u32(d, i);
                if (s < 0xFFFFFFFA)
                    fatSectors << s;
            }
            difat = sector <= d.size() ? u32(d, sector - 4) : 0xFFFFFFFE;
        }
        QList<quint32> fat;
        for (quint32 s : fatSectors) {
            const QByteArrayView d = sectorAt(s);
            for (qsizetype i = 0; i + 4 <= d.size(); i += 4)
                fat << u32(d, i);
        }
        // Follows a chain through table until a value of 0xFFFFFFFA or more. A link outside the
        // table, or a chain longer than limit (a loop), is damage.
        const auto chain = [&](quint32 start, const QList<quint32> &table, qsizetype limit) {
            QList<quint32> out;
            for (quint32 s = start; s < 0xFFFFFFFA; s = table.at(s)) {
                if (s >= quint32(table.size()) || out.size() > limit)
                    damaged(m_path);
                out << s;
            }
            return out;
        };
        QByteArray dir;
        for (quint32 s : chain(u32(f, 0x30), fat, sectors))
            dir += sectorAt(s).toByteArray();
        quint32 start = 0;
        quint64 size = 0;
        bool found = false;
        // Directory entries are 128 bytes long. The UTF-16 name's byte length, terminator
        // included, is at offset 64, a type byte at 66, the first sector at 116 and the size at
        // 120. Stopping two bytes early leaves the terminator out of the name.
        for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
            const QByteArrayView entry = QByteArrayView(dir).sliced(e, 128);
            const int nameBytes = std::min<int>(64, u16(entry, 64));
            QString name;
            for (int i = 0; i + 2 < nameBytes; i += 2)
                name += QChar(u16(entry, i));
            if (uchar(entry[66]) == 2 && name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0) {
                start = u32(entry, 116);
                size = u32(entry, 120);
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        if (size > quint64(f.size()))
            damaged(m_path);
        // Streams smaller than the header's cutoff at 0x38 are stored in the mini stream; larger
        // ones use ordinary sectors.
        if (size >= u32(f, 0x38)) {
            for (quint32 s : chain(start, fat, sectors))
                m_stream += sectorAt(s).toByteArray();
        } else {
            // A small stream lives in the mini stream, in 64-byte pieces.
            QList<quint32> miniFat;
            for (quint32 s : chain(u32(f, 0x3C), fat, sectors)) {
                const QByteArrayView d = sectorAt(s);
                for (qsizetype i = 0; i + 4 <= d.size(); i += 4)
                    miniFat << u32(d, i);
            }
            QByteArray mini;
            // The mini stream is the chain that starts at the first directory entry's sector
            // field.
            for (quint32 s : chain(u32(dir, 116), fat, sectors))
                mini += sectorAt(s).toByteArray();
            const qsizetype piece = qsizetype(1) << miniShift;
            // Mini sectors are 1 << miniShift bytes, and the chain is capped at the number of
            // pieces the mini stream holds.
            for (quint32 s : chain(start, miniFat, mini.size() / std::max<qsizetype>(1, piece))) {
                if ((qsizetype(s) + 1) * piece > mini.size())
                    damaged(m_path);
                m_stream += mini.mid(qsizetype(s) * piece, piece);
            }
        }
        // The chains must deliver at least the declared size. The padding of the last sector is
        // cut off, and the copy of the file is released.
        if (quint64(m_stream.size()) < size)
            damaged(m_path);
        m_stream.truncate(qsizetype(size));
        m_file.clear();
        return true;
    }

    QString m_path;
    QByteArray m_file, m_stream;
    QList<SheetInfo> m_sheets;
    QHash<int, QString> m_formats;
    QList<quint16> m_xfFormat;
    bool m_date1904 = false;
};


// Names the first sheet whose declared range is over the limit and suggests saving the file as
// .xlsx.
[[noreturn]] void xlsTooWide(const QString &path, const QString &sheet, qint64 limit)
{
    fail(QStringLiteral("文件“%1”的工作表“%2”的使用范围超过 %3 个单元格，为保护本机不予读取；可在电子表格程序中另存为 .xlsx 后再导入。")
             .arg(fileLabel(path), sheet)
             .arg(limit));
}

class XlsWorkbook : public Workbook {
public:
    XlsWorkbook(const QString &path, const Limits &limits) : m_path(path), m_limits(limits)
    {
        // FreeXL sets aside every cell of each sheet's used range when it
        // opens the file: a tiny file declaring a huge range is refused
        // first. Its own verdict on a damaged file comes first, though.
        std::exception_ptr biffError;
        QString tooWide;
        try {
            m_biffRead = m_biff.open(path, limits.maxFileBytes);
            // Only the first sheet over maxXlsRange is named in the message.
            for (const Biff::SheetInfo &s : m_biffRead ? m_biff.sheets() : QList<Biff::SheetInfo>())
                if (tooWide.isNull() && m_biff.extent(s.offset) > limits.maxXlsRange)
                    tooWide = s.name;
        } catch (const Error &) {
            biffError = std::current_exception();
            m_biffRead = false;
        }
        if (!tooWide.isNull())
            xlsTooWide(path, tooWide, limits.maxXlsRange);
        const void *handle = nullptr;
        // The handle is kept even when freexl_open fails, so the Close deleter also releases a
        // half-read workbook.
        const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
        // Some failures still hand back the half-read workbook: closed too.
        m_handle.reset(handle);
        if (rc != FREEXL_OK) {
            if (rc == FREEXL_FILE_NOT_FOUND)
                fail(QStringLiteral("无法打开文件“%1”。").arg(fileLabel(path)));
            if (rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
                fail(QStringLiteral("文件“%1”不是 Excel 工作簿，无法导入。").arg(fileLabel(path)));
            damaged(path);
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            encrypted(path);
        unsigned int count = 0;
        if (freexl_get_info(m_handle.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            damaged(path);
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_handle.get(), static_cast<unsigned short>(i), &name) != FREEXL_OK)
                damaged(path);
            // A null name becomes an empty string.
            m_names << QString::fromUtf8(name ? name : "");
        }
        if (m_names.isEmpty())
            fail(QStringLiteral("工作簿“%1”中没有工作表。").arg(fileLabel(path)));
        if (biffError)
            std::rethrow_exception(biffError);
    }
    QStringList sheetNames() const override { return m_names; }

    // FreeXL supplies every cell of the used range. When this sheet's BIFF records were found,
    // matched by name, FreeXL's other cells are skipped and numbers, booleans, errors and formula
    // results come from the records, with formats and the date mode. Without the records, FreeXL's
    // values are used and no formats are set.
    Sheet read(int index, const std::atomic_bool *cancel) override
    {
        if (index < 0 || index >= m_names.size())
            fail(QStringLiteral("工作簿中没有第 %1 张工作表。").arg(index + 1));
        if (freexl_select_active_worksheet(m_handle.get(), static_cast<unsigned short>(index)) != FREEXL_OK)
            damaged(m_path);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(m_handle.get(), &rows, &cols) != FREEXL_OK)
            damaged(m_path);
        // The range is checked again here, as FreeXL reports it for this sheet.
        if (qint64(rows) * cols > m_limits.maxXlsRange)
            xlsTooWide(m_path, m_names.at(index), m_limits.maxXlsRange);
        SheetBuilder out(m_path, m_limits);
        quint32 offset = 0;
        if (m_biffRead)
            for (const Biff::SheetInfo &s : m_biff.sheets())
                if (s.name == m_names.at(index))
                    offset = s.offset;
        // Cancellation is polled every 1024 rows.
        for (unsigned int r = 0; r < rows; ++r) {
            if ((r & 0x3FF) == 0)
                checkCancel(cancel);
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(m_handle.get(), r, c, &v) != FREEXL_OK)
                    damaged(m_path);
                // With the records read, FreeXL gives only the texts.
                if (offset && v.type != FREEXL_CELL_TEXT && v.type != FREEXL_CELL_SST_TEXT)
                    continue;
                out.set(int(r), int(c), value(v));
            }
        }
        if (offset) {
            out.setDate1904(m_biff.date1904());
            // Per XF: the format's index among the sheet's (0: General), and
            // whether it shows a date.
            QHash<quint16, QPair<quint16, bool>> formats;
            // The format index and date flag are worked out once per XF. Only doubles take a
            // format, and doubles with a date format become dates.
            for (const Biff::Cell &c : m_biff.cells(offset, cancel)) {
                auto it = formats.constFind(c.xf);
                if (it == formats.constEnd()) {
                    const QString code = m_biff.formatOf(c.xf);
                    it = formats.insert(c.xf, {out.formatIndex(code), IsDateFormat(m_biff.formatId(c.xf), code)});
                }
                QVariant v = c.value;
                quint16 format = 0;
                if (v.typeId() == QMetaType::Double) {
                    if (it->second)
                        v = DateFromSerial(v.toDouble(), m_biff.date1904());
                    format = it->first;
                }
                // These cells are added after FreeXL's texts, so at a position both set, take()
                // keeps this value.
                out.set(int(c.row), c.col, std::move(v), format);
            }
        }
        return out.take(m_names.at(index));
    }

private:
    // INT is widened to double so numbers come out as one type. TIME stays text, DATE and DATETIME
    // are parsed, and a date-time at midnight becomes a plain date.
    static QVariant value(const FreeXL_CellValue &v)
    {
        switch (v.type) {
        case FREEXL_CELL_INT: return double(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return v.value.double_value;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_TIME: return QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
        case FREEXL_CELL_DATE: return QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
        case FREEXL_CELL_DATETIME: {
            const QDateTime dt = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return dt.isValid() && dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        }
        default: return {};
        }
    }

    // Closed also when the constructor refuses the file after opening it.
    struct Close {
        // Passes the handle to freexl_close.
        void operator()(const void *h) const { freexl_close(h); }
    };

    QString m_path;
    Limits m_limits;
    std::unique_ptr<const void, Close> m_handle;
    QStringList m_names;
    Biff m_biff;
    bool m_biffRead = false;
};

// ---------------------------------------------------------------- csv

// Where a quoted field opened that never closed properly; row -1: none.
struct CsvOpenQuote {
    int row = -1, column = -1;
};

// Calls field(row, column, text) for every field of csv text, empty ones
// too (0-based; a quoted field over several lines is one row). Stops at a
// quote that never closes, or at text after the closing quote of a field
// that ran over line ends: both are a quote left open that took the rows
// after it.
template <typename Field>
CsvOpenQuote parseCsv(QStringView text, Field &&field)
{
    // The separator is a tab only when the first line has tabs and no commas; otherwise it is a
    // comma. E.g. a first line "a\tb,c" still splits at commas.
    const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
    const QStringView first = text.left(firstEnd < 0 ? text.size() : firstEnd);
    const char16_t sep = first.contains(u'\t') && !first.contains(u',') ? u'\t' : u',';
    QString value;
    int row = 0, column = 0;
    bool quoted = false, started = false, overLines = false;
    CsvOpenQuote open;
    // Hands the field over and clears the per-field flags for the next one.
    auto endField = [&] {
        field(row, column, std::move(value));
        value = QString();
        ++column;
        started = overLines = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        // Inside quotes, a doubled quote stands for one quote. A lone quote ends the quoted part,
        // but the field goes on to the next separator or line end.
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    value += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                overLines = overLines || ch == u'\n' || ch == u'\r';
                value += QChar(ch);
            }
        } else if (!started && ch != u'"' && ch != sep && ch != u'\r' && ch != u'\n') {
            // A field that does not open with a quote runs to the next
            // separator or line end, quotes and all: taken in one piece.
            qsizetype j = i + 1;
            while (j < n) {
                const char16_t c = text[j].unicode();
                if (c == sep || c == u'\r' || c == u'\n')
                    break;
                ++j;
            }
            value = text.sliced(i, j - i).toString();
            started = true;
            i = j - 1;
        } else if (ch == u'"' && !started) {
            quoted = started = true;
            // open remembers where the latest quoted field began, for the error when it never
            // closes.
            open = {row, column};
        } else if (ch == sep) {
            endField();
        } else if (ch == u'\r' || ch == u'\n') {
            // CR LF counts as one line end, and a lone CR also ends a line.
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endField();
            ++row;
            column = 0;
        } else {
            // Text after a closing quote ("c"d reads cd, as spreadsheets do),
            // unless the quoted part ran over line ends.
            if (overLines)
                return open;
            value += QChar(ch);
        }
    }
    if (quoted)
        return open;
    // The last field is delivered only when the text does not end in a line break. E.g. "a,b\n"
    // gives two fields, and "a," also gives two, the second empty.
    if (started || column > 0)
        endField();
    return {};
}


class CsvWorkbook : public Workbook {
public:
    CsvWorkbook(const QString &path, const Limits &limits) : m_path(path), m_limits(limits) {}
    QStringList sheetNames() const override { return {QFileInfo(m_path).completeBaseName()}; }

    // Reads the whole file up to maxFileBytes, decodes it with DecodeText and hands each nonempty
    // field to SheetBuilder. index is ignored because the file is the workbook's only sheet.
    Sheet read(int index, const std::atomic_bool *cancel) override
    {
        Q_UNUSED(index);
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法打开文件“%1”。").arg(fileLabel(m_path)));
        if (f.size() > m_limits.maxFileBytes)
            tooLarge(m_path, QStringLiteral("超过 %1 MB").arg(m_limits.maxFileBytes >> 20));
        QString text;
        {
            const QByteArray bytes = f.readAll();
            f.close();
            try {
                text = DecodeText(bytes);
            } catch (const Error &) {
                fail(QStringLiteral("文件“%1”不是 UTF-8 或 GB18030 编码的文本，无法导入。").arg(fileLabel(m_path)));
            }
        }
        checkCancel(cancel);
        // Fields go straight into the sheet: empty ones cost nothing.
        SheetBuilder out(m_path, m_limits);
        qint64 seen = 0;
        const CsvOpenQuote open = parseCsv(text, [&](int r, int c, QString &&field) {
            // Cancellation is polled every 65536 fields.
            if ((++seen & 0xFFFF) == 0)
                checkCancel(cancel);
            if (field.isEmpty())
                return;
            // The "'" our export puts before text that looks like a formula.
            if (field.startsWith(QLatin1Char('\'')) && NeedsFormulaGuard(QStringView(field).mid(1)))
                field.remove(0, 1);
            out.set(r, c, std::move(field));
        });
        // The message names the 1-based row and the column letters where the quote opened.
        if (open.row >= 0)
            fail(QStringLiteral("文件“%1”第 %2 行 %3 列的双引号没有配对，其后的内容会全部并入这一格，无法导入。")
                     .arg(fileLabel(m_path))
                     .arg(open.row + 1)
                     .arg(ColumnLetters(open.column)));
        return out.take(sheetNames().first());
    }

private:
    QString m_path;
    Limits m_limits;
};

QString fromGb18030(const QByteArray &bytes)
{
    // Converts in one iconv call; an invalid or incomplete sequence, or any input left over,
    // throws Error. The output needs at most twice the input: one byte stays one, a two-byte
    // character becomes at most three UTF-8 bytes, and a four-byte one at most four.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1))
        throw Error(QStringLiteral("GB18030"));
    QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1) || inLeft != 0)
        throw Error(QStringLiteral("GB18030"));
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

} // namespace

// Switches the xlsx byte scanner on or off for the whole process.
void SetQuickScan(bool on) { quickScan() = on; }
int QuickScanCount() { return quickScanned(); }

namespace {
template <typename View>
bool needsGuard(View s)
{
    // Reads either view as char32: UTF-16 units or single bytes. That is enough because every
    // character tested is ASCII.
    const auto at = [&](qsizetype i) -> char32_t {
        if constexpr (std::is_same_v<View, QStringView>)
            return s[i].unicode();
        else
            return char32_t(uchar(s[i]));
    };
    // Leading quotes are skipped, so "'=1" needs a guard too.
    qsizetype i = 0;
    while (i < s.size() && at(i) == U'\'')
        ++i;
    if (i >= s.size())
        return false;
    const char32_t first = at(i);
    if (first == U'=')
        return true;
    if (first != U'+' && first != U'-' && first != U'@')
        return false;
    // A sign or "@" starts a formula only with a name or reference after
    // it, or with a call, a link to another program or a comparison.
    if (i + 1 < s.size() && ((at(i + 1) | 0x20) >= U'a' && (at(i + 1) | 0x20) <= U'z'))
        return true;
    // E.g. "+A1" and "@SUM" count by their letter, "-5" does not, and "-5+(1)" does because of the
    // '(' after the sign.
    for (qsizetype k = i + 1; k < s.size(); ++k) {
        const char32_t c = at(k);
        if (c == U'(' || c == U'|' || c == U'!' || c == U'=')
            return true;
    }
    return false;
}
} // namespace

bool NeedsFormulaGuard(QStringView text) { return needsGuard(text); }
bool NeedsFormulaGuard(QByteArrayView utf8) { return needsGuard(utf8); }

// Bijective base 26 from a 0-based column. E.g. 27 gives n = 28, whose last letter is (27 % 26) =
// B; then n = 1 gives A, so "AB". 25 gives Z and 26 gives AA.
QString ColumnLetters(int column)
{
    QString s;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(u'A' + (n - 1) % 26));
    return s;
}

// The order matters. A UTF-8 byte order mark wins, then the UTF-16 marks, and a NUL without a mark
// means binary. Strict UTF-8 comes next, and only text that is not valid UTF-8 is tried as
// GB18030, whose failure throws.
QString DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString s = d.decode(bytes.mid(2));
        if (d.hasError())
            throw Error(QStringLiteral("UTF-16"));
        return s;
    }
    if (bytes.contains('\0'))
        throw Error(QStringLiteral("binary"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return fromGb18030(bytes);
}

// Rows grow up to the highest index a field names. Each row lists its fields in order, empty ones
// included.
QList<QStringList> ParseCsv(const QString &text)
{
    QList<QStringList> rows;
    const CsvOpenQuote open = parseCsv(text, [&](int r, int, QString &&field) {
        while (rows.size() <= r)
            rows.append(QStringList());
        rows[r].append(std::move(field));
    });
    if (open.row >= 0)
        throw Error(QStringLiteral("第 %1 行 %2 列的双引号没有配对。").arg(open.row + 1).arg(ColumnLetters(open.column)));
    // A blank line is an empty row; it keeps the row numbers of those after it.
    for (QStringList &row : rows)
        if (row.size() == 1 && row.first().isEmpty())
            row.clear();
    return rows;
}

// Codes by built-in format id, built once on the first call. Ids missing from the table, 0 among
// them, give an empty code, which callers treat as General.
QString BuiltinFormat(int id)
{
    // 0 is General: no code.
    static const QHash<int, QString> codes = [] {
        QHash<int, QString> c;
        const char *const table[][2] = {
            {"1", "0"}, {"2", "0.00"}, {"3", "#,##0"}, {"4", "#,##0.00"}, {"5", "¥#,##0;¥-#,##0"}, {"6", "¥#,##0;[Red]¥-#,##0"},
            {"7", "¥#,##0.00;¥-#,##0.00"}, {"8", "¥#,##0.00;[Red]¥-#,##0.00"}, {"9", "0%"}, {"10", "0.00%"}, {"11", "0.00E+00"},
            {"12", "# ?/?"}, {"13", "# \?\?/\?\?"}, {"14", "yyyy/m/d"}, {"15", "d-mmm-yy"}, {"16", "d-mmm"}, {"17", "mmm-yy"},
            {"18", "h:mm AM/PM"}, {"19", "h:mm:ss AM/PM"}, {"20", "h:mm"}, {"21", "h:mm:ss"}, {"22", "yyyy/m/d h:mm"},
            {"27", "yyyy\"年\"m\"月\""}, {"28", "m\"月\"d\"日\""}, {"29", "m\"月\"d\"日\""}, {"30", "m-d-yy"},
            {"31", "yyyy\"年\"m\"月\"d\"日\""}, {"32", "h\"时\"mm\"分\""}, {"33", "h\"时\"mm\"分\"ss\"秒\""},
            {"34", "上午/下午h\"时\"mm\"分\""}, {"35", "上午/下午h\"时\"mm\"分\"ss\"秒\""}, {"36", "yyyy\"年\"m\"月\""},
            {"37", "#,##0 ;(#,##0)"}, {"38", "#,##0 ;[Red](#,##0)"}, {"39", "#,##0.00;(#,##0.00)"}, {"40", "#,##0.00;[Red](#,##0.00)"},
            {"45", "mm:ss"}, {"46", "[h]:mm:ss"}, {"47", "mm:ss.0"}, {"48", "##0.0E+0"}, {"49", "@"},
            {"50", "yyyy\"年\"m\"月\""}, {"51", "m\"月\"d\"日\""}, {"52", "yyyy\"年\"m\"月\""}, {"53", "m\"月\"d\"日\""},
            {"54", "m\"月\"d\"日\""}, {"55", "上午/下午h\"时\"mm\"分\""}, {"56", "上午/下午h\"时\"mm\"分\"ss\"秒\""},
            {"57", "yyyy\"年\"m\"月\""}, {"58", "m\"月\"d\"日\""}};
        for (const auto &row : table)
            c.insert(QByteArray(row[0]).toInt(), QString::fromUtf8(row[1]));
        return c;
    }();
    return codes.value(id);
}

namespace {

// The sections of a format code, split at ";" outside quotes and brackets.
QStringList formatSections(const QString &code)
{
    // Quotes and brackets are tracked so that a ';' inside them stays part of the section. A
    // backslash outside quotes keeps the next character with it. E.g. 0.00;[Red]-0.00;"-" gives
    // three sections.
    QStringList out;
    QString cur;
    bool quote = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (ch == u'\\' && !quote && i + 1 < code.size()) {
            cur += ch;
            cur += code.at(++i);
            continue;
        }
        if (ch == u'"')
            quote = !quote;
        else if (!quote && ch == u'[')
            ++bracket;
        else if (!quote && ch == u']')
            bracket = std::max(0, bracket - 1);
        else if (!quote && !bracket && ch == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += ch;
    }
    out << cur;
    return out;
}

// A date or time by its format section.
QString showDate(double serial, const QString &fmt, bool date1904)
{
    // Goes through DateFromSerial so the days match the stored dates; a serial it cannot turn into
    // a date is shown as a plain number.
    const QVariant v = DateFromSerial(serial, date1904);
    QDateTime dt;
    if (v.typeId() == QMetaType::QDate)
        dt = v.toDate().startOfDay();
    else if (v.typeId() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else
        return NumberText(serial);
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString lower = fmt.toLower();
    const bool twelve = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p")) || fmt.contains(QStringLiteral("上午/下午"));
    static const char16_t *const weekdays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    QString out;
    bool lastHour = false; // "m" after an hour is minutes
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar ch = fmt.at(i);
        const char16_t c = ch.toLower().unicode();
        qsizetype n = 1;
        // n counts a run of one letter, case ignored, so "yyyy" is a single token of length 4.
        while (i + n < fmt.size() && fmt.at(i + n).toLower() == ch.toLower())
            ++n;
        if (ch == u'"') {
            const qsizetype end = fmt.indexOf(QLatin1Char('"'), i + 1);
            out += fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1);
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        if (ch == u'\\' && i + 1 < fmt.size()) {
            out += fmt.at(i + 1);
            i += 2;
            continue;
        }
        // _x leaves room for x and *x fills with x; both are dropped together with their
        // character.
        if (ch == u'_' || ch == u'*') {
            i += 2;
            continue;
        }
        if (ch == u'[') {
            const qsizetype end = fmt.indexOf(QLatin1Char(']'), i);
            const QString inner = fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1).toLower();
            // Bracketed [h], [mm] and [ss] are elapsed totals from the whole serial, not clock
            // parts. E.g. serial 1.5 is 129600 seconds, so [h] shows 36.
            const qint64 secs = qint64(std::llround(serial * 86400.0));
            if (!inner.isEmpty() && inner.count(u'h') == inner.size()) {
                out += inner.size() > 1 ? two(int(secs / 3600)) : QString::number(secs / 3600);
                lastHour = true;
            } else if (!inner.isEmpty() && inner.count(u'm') == inner.size()) {
                out += inner.size() > 1 ? two(int(secs / 60)) : QString::number(secs / 60);
            } else if (!inner.isEmpty() && inner.count(u's') == inner.size()) {
                out += QString::number(secs);
            }
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        if (lower.mid(i).startsWith(QLatin1String("am/pm"))) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        if (lower.mid(i).startsWith(QLatin1String("a/p"))) {
            out += t.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P");
            i += 3;
            continue;
        }
        if (fmt.mid(i).startsWith(QStringLiteral("上午/下午"))) {
            out += t.hour() < 12 ? QStringLiteral("上午") : QStringLiteral("下午");
            i += 5;
            continue;
        }
        switch (c) {
        case u'y':
        case u'e':
            out += n <= 2 && c == u'y' ? two(d.year() % 100) : QString::number(d.year());
            lastHour = false;
            break;
        case u'm': {
            // Minutes after an hour or before seconds; the month otherwise.
            qsizetype k = i + n;
            while (k < fmt.size() && !QStringLiteral("yemdhs").contains(fmt.at(k).toLower()))
                ++k;
            const bool minutes = n <= 2 && (lastHour || (k < fmt.size() && fmt.at(k).toLower() == u's'));
            if (minutes)
                out += n == 2 ? two(t.minute()) : QString::number(t.minute());
            else if (n >= 3)
                out += QStringLiteral("%1月").arg(d.month());
            else
                out += n == 2 ? two(d.month()) : QString::number(d.month());
            lastHour = false;
            break;
        }
        case u'd':
            // Four or more d give 星期 with the weekday, three give 周 with the weekday, and one or
            // two give the day of the month.
            if (n >= 4)
                out += QStringLiteral("星期") + QStringView(weekdays[d.dayOfWeek() - 1]);
            else if (n == 3)
                out += QStringLiteral("周") + QStringView(weekdays[d.dayOfWeek() - 1]);
            else
                out += n == 2 ? two(d.day()) : QString::number(d.day());
            lastHour = false;
            break;
        case u'a':
            // aaa and aaaa give the weekday; shorter runs are copied as they stand.
            if (n >= 3) {
                out += (n >= 4 ? QStringLiteral("星期") : QStringLiteral("周")) + QStringView(weekdays[d.dayOfWeek() - 1]);
                break;
            }
            out += QString(n, ch);
            break;
        case u'h': {
            int h = t.hour();
            // In 12-hour display, hours 0 and 12 both show as 12.
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? two(h) : QString::number(h);
            lastHour = true;
            break;
        }
        case u's':
            out += n >= 2 ? two(t.second()) : QString::number(t.second());
            lastHour = false;
            // s followed by a point and zeros adds that many digits of the milliseconds, cut
            // rather than rounded.
            if (i + n < fmt.size() && fmt.at(i + n) == u'.') {
                qsizetype z = 0;
                while (i + n + 1 + z < fmt.size() && fmt.at(i + n + 1 + z) == u'0')
                    ++z;
                if (z > 0) {
                    out += QLatin1Char('.') + QString::number(t.msec()).rightJustified(3, u'0').left(int(z));
                    n += 1 + z;
                }
            }
            break;
        default: out += QString(n, ch); break;
        }
        i += n;
    }
    return out;
}

// An Excel number section as FormatNumber reads patterns: quoted text and
// escapes made plain, colours and fills dropped, the currency of a locale
// bracket kept.
QString numberPattern(const QString &fmt)
{
    // _x becomes a space, *x is dropped and ? becomes #. A bracket starting with $ keeps what lies
    // between the $ and the first '-'; other brackets, such as colours and conditions, are
    // dropped.
    QString out;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar ch = fmt.at(i);
        if (ch == u'"') {
            const qsizetype end = fmt.indexOf(QLatin1Char('"'), i + 1);
            out += fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1);
            i = end < 0 ? fmt.size() : end;
        } else if (ch == u'\\' && i + 1 < fmt.size()) {
            out += fmt.at(++i);
        } else if (ch == u'_' && i + 1 < fmt.size()) {
            out += QLatin1Char(' ');
            ++i;
        } else if (ch == u'*' && i + 1 < fmt.size()) {
            ++i;
        } else if (ch == u'[') {
            const qsizetype end = fmt.indexOf(QLatin1Char(']'), i);
            const QString inner = fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1);
            if (inner.startsWith(QLatin1Char('$')))
                out += inner.mid(1).section(QLatin1Char('-'), 0, 0);
            i = end < 0 ? fmt.size() : end;
        } else if (ch == u'?') {
            out += QLatin1Char('#');
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

QString ShowNumber(double value, const QString &code, bool date1904)
{
    // General, empty and text (@) codes show the number plainly. The second section is used for
    // negatives and the third for zero, when they exist and are not empty. A negative section gets
    // the absolute value because it writes its own sign; e.g. "0.00;(0.00)" with -3 passes 3 and
    // "(0.00)" to FormatNumber.
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || code == u"@")
        return NumberText(value);
    const QStringList sections = formatSections(code);
    QString fmt = sections.at(0);
    bool ownSign = false; // the negative section shows the sign itself
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        fmt = sections.at(1);
        ownSign = true;
    } else if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        fmt = sections.at(2);
    }
    if (fmt.contains(QLatin1String("General"), Qt::CaseInsensitive))
        return NumberText(ownSign ? std::fabs(value) : value);
    // Id 0 makes IsDateFormat judge the chosen section by its letters alone.
    if (IsDateFormat(0, fmt))
        return showDate(value, fmt, date1904);
    const QString pattern = numberPattern(fmt);
    // A pattern with E and 0 is scientific notation, which is shown as a plain number.
    if (pattern.contains(QLatin1Char('E'), Qt::CaseInsensitive) && pattern.contains(QLatin1Char('0')))
        return NumberText(value); // scientific notation: shown plainly
    // An @ in a number section is replaced by the plain number.
    if (pattern.contains(QLatin1Char('@')))
        return QString(pattern).replace(QLatin1Char('@'), NumberText(value));
    return FormatNumber(ownSign ? std::fabs(value) : value, pattern);
}

// Text as the cell's format would show it; empty for cells without a format (index 0) and for
// texts, booleans and errors. Dates stored as QDate or QDateTime are turned back into serials so
// the format sees the number the file held.
QString Sheet::shown(int row, int column) const
{
    const Cell *c = find(row, column);
    if (!c || c->format == 0 || c->format >= formats.size())
        return QString();
    const quint16 index = c->format;
    const QVariant &v = c->value;
    double serial = 0;
    // Dates went to QDate/QDateTime by the same day count; back to it.
    const auto daySerial = [&](const QDate &d) -> double {
        if (date1904)
            return double(QDate(1904, 1, 1).daysTo(d));
        // Inverse of DateFromSerial: before 1 March 1900 days count from 31 December 1899, later
        // ones from the day before that, matching the two bases DateFromSerial uses.
        return d < QDate(1900, 3, 1) ? double(QDate(1899, 12, 31).daysTo(d)) : double(QDate(1899, 12, 30).daysTo(d));
    };
    if (v.typeId() == QMetaType::Double)
        serial = v.toDouble();
    else if (v.typeId() == QMetaType::QDate)
        serial = daySerial(v.toDate());
    else if (v.typeId() == QMetaType::QDateTime)
        serial = daySerial(v.toDateTime().date()) + v.toDateTime().time().msecsSinceStartOfDay() / 86400000.0;
    else
        return QString();
    return ShowNumber(serial, formats.at(index), date1904);
}

QVariant DateFromSerial(double serial, bool date1904)
{
    // Negative, non-finite and over-range serials stay numbers. The fraction becomes milliseconds,
    // and a fraction that rounds up to a whole day carries over; e.g. 1.9999999999 gives day 2 at
    // midnight. Whole days give a QDate and others a QDateTime.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0)
        return serial;
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
    if (ms >= 86400000) {
        days += 1;
        ms = 0;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(qint64(days));
    else if (days < 60) // Excel counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(qint64(days));
    else
        date = QDate(1899, 12, 30).addDays(qint64(days));
    if (ms == 0)
        return date;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool IsDateFormat(int id, const QString &code)
{
    // Built-in ids whose codes in BuiltinFormat are dates or times count as dates, whatever code
    // is passed with them.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Only the format's letters count: quoted text, escaped characters and
    // [colour]/[locale] brackets are skipped; [h] [mm] [ss] are times.
    bool inQuote = false;
    // Only the first section is read. E.g. 0.00 "d" is no date because its d is quoted, [Red]0
    // skips the bracket, and [h]:mm is a time.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (inQuote) {
            inQuote = ch != u'"';
            continue;
        }
        if (ch == u'"') {
            inQuote = true;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u';') {
            break;
        } else if (ch == u'[') {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty() && (inner.count(QLatin1Char('h')) == inner.size() || inner.count(QLatin1Char('m')) == inner.size() ||
                                     inner.count(QLatin1Char('s')) == inner.size()))
                return true;
            if (end < 0)
                break;
            i = end;
        } else {
            const char16_t c = ch.toLower().unicode();
            if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's')
                return true;
        }
    }
    return false;
}

std::unique_ptr<Workbook> OpenWorkbook(const QString &path, const Limits &limits)
{
    // The kind is chosen by content before the extension. The zip signatures mean xlsx, and the
    // compound-file signature means xls unless it is an encrypted package; only otherwise does a
    // csv or txt extension mean text. An empty file is refused at once.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件“%1”。").arg(fileLabel(path)));
    if (f.size() == 0)
        fail(QStringLiteral("文件“%1”是空的，没有可导入的数据。").arg(fileLabel(path)));
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return std::make_unique<XlsxWorkbook>(path, limits);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // Encrypted xlsx files are OLE2 containers holding the package.
        f.seek(0);
        // Only the first 8 MB are searched for the UTF-16 stream name that marks an encrypted
        // package.
        const QByteArray start = f.read(8 << 20);
        const QByteArray marker = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
        if (start.contains(marker))
            encrypted(path);
        return std::make_unique<XlsWorkbook>(path, limits);
    }
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("csv") || ext == QLatin1String("txt"))
        return std::make_unique<CsvWorkbook>(path, limits);
    fail(QStringLiteral("文件“%1”不是电子表格（.xlsx、.xls 或 .csv），无法导入。").arg(fileLabel(path)));
}

} // namespace qx::sheet
