/*
 * Writes the rows of a grid's data set to xlsx, csv, tab text, HTML or RTF files, and lays a grid
 * out as report pages for printing, preview and PDF. RowScan hands each row's values to a writer
 * in column order, either from the loaded rows or straight from a fresh run of the set's
 * statement. Each writer turns the values into text through the columns' CellFormat and sends it
 * through Output, which buffers and flushes to the file. Csv and txt from a streaming scan first
 * try streamDelimitedRaw, which reads raw database cells. GridReport fits the columns to the page
 * and splits rows into pages for printer and PDF paths.
 */
#include "Export.h"
#include "DataGrid.h"
#include "MessageBox.h"
#include "DialogHooks.h"
#include "Printing.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/RowStream.h"
#include "core/Spreadsheet.h"
#include "reports/ReportRender.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSet>
#include <QToolBar>

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include <functional>

namespace qx::ui {

namespace {

// Output writes to disk once its buffer reaches 1 << 20 bytes, which is 1 MiB.
constexpr qsizetype kFlushBytes = 1 << 20;
// This counts the heading row, so at most kXlsxMaxRows - 1 data rows fit, as the error message
// says.
constexpr int kXlsxMaxRows = 1048576;
using qx::ColType;
// Text longer than this is cut to this many characters before it is written to a cell.
constexpr int kXlsxMaxString = 32767;

// Auto counts as a number. Such values are right-aligned in HTML and RTF and written as numbers in
// xlsx.
bool isNumber(qx::ColType t) { return t == qx::ColType::Int || t == qx::ColType::Float || t == qx::ColType::Auto; }

// The values of the rows to write, column by column: the given shown rows,
// or every row. Rows the data set has not read yet are read straight from
// its statement, without keeping them, when the grid shows the statement's
// rows as they come (no filter, sort or unsaved change).
class RowScan {
public:
    // m_dc maps each column to the set's field index. Streaming needs four things: the caller's
    // consent, no explicit row list, unread rows left in the set, and no pending changes or sort
    // keys. ExportGridTo consents only for an unfiltered grid, and the Write* functions never do.
    RowScan(qx::DataSet *data, const QList<ExportColumn> &columns, const QList<int> &rows, bool stream)
        : m_data(data), m_columns(columns), m_rows(rows)
    {
        for (const ExportColumn &c : columns)
            m_dc << data->fieldIndex(c.field);
        m_stream = stream && rows.isEmpty() && data->canFetchMore() && !data->hasPendingChanges() && data->sortKeys().isEmpty();
    }
    bool streams() const { return m_stream; }
    qx::DataSet *data() const { return m_data; }
    void run(const std::function<void(const QVariant *)> &f)
    {
        // One value buffer is reused for every row, so f must not keep the pointer after its call.
        std::vector<QVariant> values(size_t(m_columns.size()));
        if (m_stream) {
            // The statement runs again with the same SQL and parameters. All its rows are read
            // from the start and none are kept.
            qx::RowStream rows(m_data->sql(), m_data->params());
            std::vector<int> at;
            std::vector<ColType> types;
            for (int i = 0; i < m_columns.size(); ++i) {
                at.push_back(rows.columnIndex(m_columns.at(i).field));
                types.push_back(m_data->fieldType(m_dc.at(i)));
            }
            while (rows.next()) {
                for (size_t i = 0; i < values.size(); ++i)
                    values[i] = at[i] < 0 ? QVariant() : qx::DataSet::normalise(types[i], rows.value(at[i]));
                f(values.data());
            }
            return;
        }
        const auto row = [&](int r) {
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = m_data->value(r, m_dc.at(int(i)));
            f(values.data());
        };
        if (m_rows.isEmpty()) {
            // Every row is fetched before rowCount is read, so the export covers all rows, not
            // just the loaded ones.
            m_data->fetchAll();
            for (int r = 0; r < m_data->rowCount(); ++r)
                row(r);
        } else {
            // Given rows keep their order. Indices out of range are skipped, and duplicates are
            // written twice.
            for (int r : m_rows)
                if (r >= 0 && r < m_data->rowCount())
                    row(r);
        }
    }

private:
    qx::DataSet *m_data;
    QList<ExportColumn> m_columns;
    QList<int> m_rows;
    QList<int> m_dc;
    bool m_stream = false;
};

std::vector<CellFormat> formatsOf(const QList<ExportColumn> &columns)
{
    // There is one CellFormat per column in the same order, so fmt[i] formats v[i].
    std::vector<CellFormat> out;
    for (const ExportColumn &c : columns)
        out.emplace_back(c.type, c.format, c.drawMemoText);
    return out;
}

void checkData(qx::DataSet *data)
{
    // A null or closed data set stops the export before any file is opened.
    if (!data || !data->isOpen())
        throw Error(QStringLiteral("请先查询资料！"));
}

class Output {
public:
    // Opening truncates any existing file and throws with the native path on failure.
    explicit Output(const QString &path) : m_file(path), m_path(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), m_file.errorString()));
        // Room slightly above the threshold means a flush-triggering append rarely reallocates.
        m_buf.reserve(kFlushBytes + 4096);
    }
    void add(const QByteArray &b)
    {
        m_buf += b;
        // The check comes after appending, so one write can exceed the threshold by the last piece
        // added.
        if (m_buf.size() >= kFlushBytes)
            flush();
    }
    // Text goes to the file as UTF-8.
    void add(const QString &s) { add(s.toUtf8()); }
    void finish()
    {
        // The last buffered bytes reach the file only here, so every writer must call finish.
        // Errors that show up on close are also reported.
        flush();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
    }

private:
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        // A short write throws, and the buffer is left uncleared.
        if (m_file.write(m_buf) != m_buf.size())
            throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
        m_buf.clear();
    }
    QFile m_file;
    QString m_path;
    QByteArray m_buf;
};

// One field of a delimited file. Text a spreadsheet would take for a
// formula gets a leading "'" (our import takes it off again); a field is
// quoted where the separator, a quote or a line break would split it, so
// memo line breaks stay inside their field.
template <typename View>
bool quoteField(View s, bool csv)
{
    // This template works on both QStringView and QByteArrayView. Csv also quotes a field with a
    // leading or trailing space. Tab text quotes tabs and line breaks but not commas: "a,b" is
    // quoted in csv and left bare in txt.
    if (s.isEmpty())
        return false;
    if (s[0] == '"' || (csv && (s[0] == ' ' || s[s.size() - 1] == ' ')))
        return true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto c = s[i];
        if (c == '\n' || c == '\r' || (csv ? (c == ',' || c == '"') : c == '\t'))
            return true;
    }
    return false;
}

QString delimitedField(const QString &text, bool csv)
{
    // The apostrophe is added before the quoting check, so quoting looks at the guarded text.
    QString s = qx::sheet::NeedsFormulaGuard(text) ? QLatin1Char('\'') + text : text;
    if (!quoteField(QStringView(s), csv))
        return s;
    // Inner quotes are doubled. For example, He said "hi" becomes "He said ""hi""".
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A memo's line breaks as spreadsheets keep them inside a cell.
QString memoLines(const QVariant &v)
{
    QString s = v.toString();
    // Both CRLF and a lone CR become LF. For example, "a\r\nb\rc" becomes "a\nb\nc".
    if (s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return s;
}

// Only memos drawn as text keep their line breaks. A memo not drawn is left to its CellFormat.
bool keepsLines(const ExportColumn &c) { return c.type == qx::ColType::Memo && c.drawMemoText; }

// The text a file gets for a cell: the grid's, except that a memo keeps
// its line breaks.
QString exportText(const CellFormat &f, bool keepLines, const QVariant &v)
{
    // Null and invalid values go through the format, like every other type.
    if (keepLines && v.isValid() && !v.isNull())
        return memoLines(v);
    return f.text(v);
}

QString rtfText(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\line ");
        } else if (c == QLatin1Char('\r')) {
        } else if (u < 0x80) {
            out += c;
        } else {
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}


// ---- delimited text straight from the database's cells

void appendNumberText(QByteArray &out, double d)
{
    // Whole numbers below 1e15 in magnitude are written as integers, so 42.0 becomes "42".
    char buf[64];
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, qint64(d));
        out.append(buf, r.ptr - buf);
        return;
    }
    const qsizetype start = out.size();
    // Other values get ten decimals. Trailing zeros and then a dangling point are trimmed, so
    // 2.5000000000 ends as 2.5.
    qx::AppendFixedNumber(out, d, 10);
    qsizetype end = out.size();
    while (end > start && out.at(end - 1) == '0')
        --end;
    if (end > start && out.at(end - 1) == '.')
        --end;
    out.truncate(end);
}

bool digits(const char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}
// Checks only the YYYY-MM-DD shape. The month and day are not checked against their ranges.
bool isoDateAt(const char *s, int len) { return len >= 10 && digits(s, 4) && s[4] == '-' && digits(s + 5, 2) && s[7] == '-' && digits(s + 8, 2); }
// Checks that position 10 is T or a space, followed by HH:MM:SS. Anything after the 19th character
// is ignored.
bool isoTimeAt(const char *s, int len)
{
    return len >= 19 && (s[10] == 'T' || s[10] == ' ') && digits(s + 11, 2) && s[13] == ':' && digits(s + 14, 2) && s[16] == ':'
           && digits(s + 17, 2);
}

// One text cell of a delimited file, from the database's UTF-8 bytes, as
// delimitedField writes it.
void appendTextCell(QByteArray &out, const char *s, int len, bool csv)
{
    const QByteArrayView text(s, len);
    // Quoting is decided on the raw bytes. The apostrophe goes inside the quotes, in the same
    // place delimitedField puts it.
    const bool quote = quoteField(text, csv);
    if (quote)
        out.append('"');
    if (qx::sheet::NeedsFormulaGuard(text))
        out.append('\'');
    if (!quote) {
        out.append(s, len);
        return;
    }
    for (int i = 0; i < len; ++i) {
        if (s[i] == '"')
            out.append('"');
        out.append(s[i]);
    }
    out.append('"');
}

// Writes every row of the data set's statement as csv or txt lines, reading
// the database's own text without Qt values in between. False when the
// working connection cannot give its raw cells.
bool streamDelimitedRaw(const QList<ExportColumn> &columns, qx::DataSet *data, Output &out, bool csv)
{
    // Returns false only before any row is written, so the caller can still fall back to the value
    // path. The heading is already in out at that point.
    if (!qx::RowStream::rawAvailable())
        return false;
    qx::RowStream st(data->sql(), data->params(), qx::RowStream::Access::Raw);
    if (!st.isRaw())
        return false;
    using Kind = qx::RowStream::Kind;
    // Each column is planned once before the rows are read. Auto is treated as Int.
    struct Plan {
        int at = -1;
        ColType type;
        int fixed; // decimals of "0.00"-style formats; -1 none; -2 another format
        CellFormat format;
        bool drawMemo;
    };
    std::vector<Plan> plans;
    for (const ExportColumn &c : columns) {
        // fixed starts at -2. An empty format gives -1, "0" gives 0, and "0.00" gives 4 - 2 = 2. A
        // format such as "#,##0.00" stays -2 and goes the general way.
        Plan p{-1, c.type == ColType::Auto ? ColType::Int : c.type, -2, CellFormat(c.type, c.format, c.drawMemoText), c.drawMemoText};
        p.at = st.columnIndex(c.field);
        if (c.format.isEmpty())
            p.fixed = -1;
        else if (c.format == QLatin1String("0"))
            p.fixed = 0;
        else if (c.format.startsWith(QLatin1String("0.")) && c.format.count(QLatin1Char('0')) == c.format.size() - 1)
            p.fixed = int(c.format.size()) - 2;
        plans.push_back(p);
    }
    const char sep = csv ? ',' : '\t';
    QByteArray line;
    while (st.next()) {
        line.clear();
        for (size_t i = 0; i < plans.size(); ++i) {
            if (i)
                line.append(sep);
            const Plan &p = plans[i];
            // A column the statement lacks gets an empty field, but its separator is still
            // written, so the columns stay aligned.
            if (p.at < 0)
                continue;
            const Kind t = st.kind(p.at);
            // A null cell stays empty.
            if (t == Kind::Null)
                continue;
            const bool number = t == Kind::Integer || t == Kind::Real;
            // An Int column holding a Real cell without a format goes the general way, so its
            // CellFormat decides the text.
            if ((p.type == ColType::Int || p.type == ColType::Float) && number && p.fixed != -2) {
                if (p.fixed >= 0)
                    qx::AppendFixedNumber(line, st.real(p.at), p.fixed);
                else if (t == Kind::Integer)
                    appendNumberText(line, double(st.integer(p.at)));
                else if (p.type == ColType::Float)
                    appendNumberText(line, st.real(p.at));
                else
                    goto general;
                continue;
            }
            // Only text cells of text, date and memo-like columns take the byte path.
            if (t == Kind::Text && p.type != ColType::Int && p.type != ColType::Float && p.type != ColType::Bool
                && p.type != ColType::Blob) {
                const QByteArrayView text = st.bytes(p.at);
                // An empty value may come with no data pointer, so an empty literal stands in for
                // it.
                const char *s = text.data() ? text.data() : "";
                const int len = int(text.size());
                // A date keeps its first ten characters, dropping any time after them. Text that
                // is not in ISO form goes the general way.
                if (p.type == ColType::Date) {
                    if (!isoDateAt(s, len))
                        goto general;
                    line.append(s, 10);
                } else if (p.type == ColType::DateTime) {
                    if (!isoTimeAt(s, len) || !isoDateAt(s, len))
                        goto general;
                    line.append(s, 10);
                    line.append(' ');
                    line.append(s + 11, 8);
                } else if (p.type == ColType::Memo && !p.drawMemo) {
                    // A memo that is not drawn shows only the (备注) placeholder, and only when it
                    // has text.
                    if (len > 0)
                        line.append("(备注)");
                } else if (p.type == ColType::Memo && memchr(s, '\r', size_t(len))) {
                    goto general;
                } else {
                    appendTextCell(line, s, len, csv);
                }
                continue;
            }
        // The value is normalised and formatted exactly as writeDelimited does it, so both paths
        // give the same text.
        general: {
            // Anything unusual goes the ordinary way.
            const QVariant raw = st.value(p.at);
            const QVariant v = qx::DataSet::normalise(p.type, raw);
            line.append(delimitedField(exportText(p.format, p.type == ColType::Memo && p.drawMemo, v), csv).toUtf8());
        }
        }
        // Every line, including the heading, ends in CRLF.
        line.append("\r\n");
        out.add(line);
    }
    return true;
}
} // namespace

QStringList ExportFilters()
{
    // ExportGrid turns the chosen filter's index i into ExportFormat(i + 1), so this order has to
    // match the enum's.
    return {QStringLiteral("Microsoft Excel 工作簿 (*.xlsx)"), QStringLiteral("Comma separated values (*.csv)"),
            QStringLiteral("HTML file (*.htm)"), QStringLiteral("Rich Text Format (*.rtf)"),
            QStringLiteral("Text files (*.txt)")};
}

QString ExportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ExportFormat::Csv: return QStringLiteral("csv");
    case ExportFormat::Html: return QStringLiteral("htm");
    case ExportFormat::Rtf: return QStringLiteral("rtf");
    case ExportFormat::Text: return QStringLiteral("txt");
    }
    // Returns empty for a value outside the enum.
    return QString();
}

QString ExportFileName(const QString &chosen, ExportFormat format)
{
    const QString ext = QLatin1Char('.') + ExportExtension(format);
    // The comparison ignores case. "Data.XLSX" is kept, "data" becomes "data.xlsx", and "data.csv"
    // exported as xlsx becomes "data.csv.xlsx".
    if (chosen.endsWith(ext, Qt::CaseInsensitive))
        return chosen;
    return chosen + ext;
}

QList<ExportColumn> ExportColumns(const DataGrid *grid)
{
    QList<ExportColumn> out;
    if (!grid)
        return out;
    // Only visible fields are used, in grid order. A field without a GridColumn gets no display
    // format.
    for (const QString &field : grid->visibleFields()) {
        const GridColumn *c = grid->column(field);
        ExportColumn e;
        e.field = field;
        e.title = grid->columnCaption(field);
        e.format = c ? c->displayFormat : QString();
        e.type = grid->fieldType(field);
        e.width = grid->columnWidth(grid->columnOf(field));
        out << e;
    }
    return out;
}

namespace {

// CSV and tab-separated text differ only in the separator and in how a
// field is made safe for it.
void writeDelimited(const QList<ExportColumn> &columns, RowScan &scan, const QString &path, bool csv)
{
    // The heading line goes out first on both paths. If the raw stream refuses, the value scan
    // writes the rows after that same heading.
    const std::vector<CellFormat> fmt = formatsOf(columns);
    const QChar sep = csv ? QLatin1Char(',') : QLatin1Char('\t');
    Output out(path);
    out.add(QByteArray("\xEF\xBB\xBF"));
    QString line;
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            line += sep;
        line += delimitedField(columns.at(i).title, csv);
    }
    line += QLatin1String("\r\n");
    out.add(line);
    if (scan.streams() && streamDelimitedRaw(columns, scan.data(), out, csv)) {
        out.finish();
        return;
    }
    // The line buffer is reused for each row to avoid a new allocation per line.
    scan.run([&](const QVariant *v) {
        line.clear();
        for (size_t i = 0; i < fmt.size(); ++i) {
            if (i)
                line += sep;
            line += delimitedField(exportText(fmt[i], keepsLines(columns.at(int(i))), v[i]), csv);
        }
        line += QLatin1String("\r\n");
        out.add(line);
    });
    out.finish();
}

void writeHtml(const QList<ExportColumn> &columns, RowScan &scan, const QString &path, const QString &title)
{
    const std::vector<CellFormat> fmt = formatsOf(columns);
    Output out(path);
    QString head = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
        "<style>table{border-collapse:collapse;font-family:SimSun,\"Noto Sans CJK SC\",sans-serif;font-size:10.5pt}"
        "th,td{border:1px solid #999;padding:2px 6px;white-space:nowrap}th{background:#DCE6F1}td.n{text-align:right}"
        "</style></head><body>\n<table>\n<thead><tr>")
                       .arg(title.toHtmlEscaped());
    for (const ExportColumn &c : columns)
        head += QStringLiteral("<th>") + c.title.toHtmlEscaped() + QStringLiteral("</th>");
    head += QStringLiteral("</tr></thead>\n<tbody>\n");
    out.add(head);
    QString line;
    scan.run([&](const QVariant *v) {
        line = QStringLiteral("<tr>");
        for (size_t i = 0; i < fmt.size(); ++i) {
            line += isNumber(fmt[i].type()) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
            line += fmt[i].text(v[i]).toHtmlEscaped();
            line += QStringLiteral("</td>");
        }
        line += QStringLiteral("</tr>\n");
        out.add(line);
    });
    out.add(QStringLiteral("</tbody>\n</table>\n</body></html>\n"));
    out.finish();
}

void writeRtf(const QList<ExportColumn> &columns, RowScan &scan, const QString &path)
{
    const std::vector<CellFormat> fmt = formatsOf(columns);
    Output out(path);
    // One table row definition, widths in twips (15 per pixel).
    QString rowDef = QStringLiteral("\\trowd\\trgaph60\\trleft0");
    // The right edges add up. Columns 80 and 120 pixels wide give \cellx1200 and \cellx3000, and
    // widths below 16 pixels count as 16.
    int right = 0;
    for (const ExportColumn &c : columns) {
        right += std::max(16, c.width) * 15;
        rowDef += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                                 "\\clbrdrr\\brdrs\\brdrw10\\cellx%1")
                      .arg(right);
    }
    rowDef += QLatin1Char('\n');
    out.add(QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                           "\\viewkind4\\pard\\f0\\fs20\n"));
    // The row definition is repeated before every row, as each RTF table row carries its own.
    QString line = rowDef;
    for (const ExportColumn &c : columns)
        line += QStringLiteral("\\pard\\intbl\\qc{\\b ") + rtfText(c.title) + QStringLiteral("}\\cell\n");
    line += QStringLiteral("\\row\n");
    out.add(line);
    scan.run([&](const QVariant *v) {
        line = rowDef;
        for (size_t i = 0; i < fmt.size(); ++i) {
            line += isNumber(fmt[i].type()) ? QStringLiteral("\\pard\\intbl\\qr ") : QStringLiteral("\\pard\\intbl\\ql ");
            line += rtfText(fmt[i].text(v[i]));
            line += QStringLiteral("\\cell\n");
        }
        line += QStringLiteral("\\row\n");
        out.add(line);
    });
    out.add(QStringLiteral("\\pard\\par\n}\n"));
    out.finish();
}

void writeXlsx(const QList<ExportColumn> &columns, RowScan &scan, const QString &path)
{
    // Rows go out as they are written: the workbook never holds them all.
    lxw_workbook_options opt{};
    // Constant memory mode also means rows must be written in ascending order, which out
    // guarantees.
    opt.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &opt);
    if (!wb)
        throw Error(QStringLiteral("无法创建文件“%1”。").arg(QDir::toNativeSeparators(path)));
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");

    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_bg_color(title, 0xDCE6F1);
    format_set_border(title, LXW_BORDER_THIN);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    // Columns with the same number format share one format object. Memo columns that keep lines
    // share a single wrap format.
    QHash<QString, lxw_format *> numberFormats;
    lxw_format *wrap = nullptr;
    std::vector<lxw_format *> colFormat;
    const std::vector<CellFormat> fmt = formatsOf(columns);
    for (int i = 0; i < columns.size(); ++i) {
        const ExportColumn &c = columns.at(i);
        lxw_format *f = nullptr;
        if (c.type == qx::ColType::Date)
            f = date;
        else if (c.type == qx::ColType::DateTime)
            f = dateTime;
        else if (isNumber(c.type) && !c.format.isEmpty()) {
            f = numberFormats.value(c.format);
            if (!f) {
                f = workbook_add_format(wb);
                format_set_num_format(f, c.format.toUtf8().constData());
                numberFormats.insert(c.format, f);
            }
        } else if (keepsLines(c)) {
            if (!wrap) {
                wrap = workbook_add_format(wb);
                format_set_text_wrap(wrap);
                format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
            }
            f = wrap;
        }
        colFormat.push_back(f);
        // The grid's width in pixels at 96 dpi, as the spreadsheet measures them.
        worksheet_set_column_pixels(ws, lxw_col_t(i), lxw_col_t(i), uint32_t(std::max(16, c.width)), nullptr);
    }
    for (int i = 0; i < columns.size(); ++i)
        worksheet_write_string(ws, 0, lxw_col_t(i), columns.at(i).title.toUtf8().constData(), title);
    // The heading row stays visible while scrolling.
    worksheet_freeze_panes(ws, 1, 0);

    // Data starts at row 1 because row 0 holds the titles.
    lxw_row_t out = 1;
    bool tooMany = false;
    QByteArray utf8;
    const size_t n = fmt.size();
    try {
        scan.run([&](const QVariant *v) {
            // Past the limit, rows are skipped but the scan reads on to the end. The file is
            // removed once the workbook is closed.
            if (out >= lxw_row_t(kXlsxMaxRows)) {
                tooMany = true;
                return;
            }
            for (size_t i = 0; i < n; ++i) {
                // Null and invalid values leave the cell blank.
                if (v[i].isNull() || !v[i].isValid())
                    continue;
                const lxw_col_t col = lxw_col_t(i);
                switch (fmt[i].type()) {
                case qx::ColType::Int:
                case qx::ColType::Auto:
                case qx::ColType::Float: worksheet_write_number(ws, out, col, v[i].toDouble(), colFormat[i]); break;
                case qx::ColType::Bool: worksheet_write_boolean(ws, out, col, v[i].toBool(), nullptr); break;
                case qx::ColType::Date: {
                    const QDate d = v[i].typeId() == QMetaType::QDate ? v[i].toDate() : qx::toDate(v[i]);
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, out, col, &dt, colFormat[i]);
                    break;
                }
                case qx::ColType::DateTime: {
                    const QDateTime t = qx::toDateTime(v[i]);
                    lxw_datetime dt{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                                    t.time().second() + t.time().msec() / 1000.0};
                    worksheet_write_datetime(ws, out, col, &dt, colFormat[i]);
                    break;
                }
                default: {
                    // Only a wrap column keeps its line breaks.
                    QString s = exportText(fmt[i], colFormat[i] && colFormat[i] == wrap, v[i]);
                    if (s.size() > kXlsxMaxString)
                        s.truncate(kXlsxMaxString);
                    utf8 = s.toUtf8();
                    worksheet_write_string(ws, out, col, utf8.constData(), colFormat[i]);
                    break;
                }
                }
            }
            ++out;
        });
    } catch (...) {
        // The workbook is closed to free it, the partial file is removed and the error goes on to
        // the caller.
        workbook_close(wb);
        QFile::remove(path);
        throw;
    }
    // Closing is what writes the file, so its error is checked only after the row limit has been
    // reported.
    const lxw_error err = workbook_close(wb);
    if (tooMany) {
        QFile::remove(path);
        throw Error(QStringLiteral("数据超过 Excel 工作表的行数上限（%1 行），请先筛选后再导出。").arg(kXlsxMaxRows - 1));
    }
    if (err != LXW_NO_ERROR)
        throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(err))));
}

void write(ExportFormat format, const QList<ExportColumn> &columns, RowScan &scan, const QString &path, const QString &title)
{
    // Csv and txt share one writer and differ only in the separator flag.
    switch (format) {
    case ExportFormat::Xlsx: writeXlsx(columns, scan, path); break;
    case ExportFormat::Csv: writeDelimited(columns, scan, path, true); break;
    case ExportFormat::Html: writeHtml(columns, scan, path, title); break;
    case ExportFormat::Rtf: writeRtf(columns, scan, path); break;
    case ExportFormat::Text: writeDelimited(columns, scan, path, false); break;
    }
}

} // namespace

void WriteCsv(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows)
{
    checkData(data);
    // These functions never stream. An empty rows list means every row, fetched into the set
    // first.
    RowScan scan(data, columns, rows, false);
    writeDelimited(columns, scan, path, true);
}

void WriteText(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows)
{
    checkData(data);
    RowScan scan(data, columns, rows, false);
    writeDelimited(columns, scan, path, false);
}

void WriteHtml(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows,
               const QString &title)
{
    checkData(data);
    RowScan scan(data, columns, rows, false);
    writeHtml(columns, scan, path, title);
}

void WriteRtf(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows)
{
    checkData(data);
    RowScan scan(data, columns, rows, false);
    writeRtf(columns, scan, path);
}

void WriteXlsx(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows)
{
    checkData(data);
    RowScan scan(data, columns, rows, false);
    writeXlsx(columns, scan, path);
}

void ExportGridTo(DataGrid *grid, const QString &path, ExportFormat format, bool allRows)
{
    if (!grid)
        return;
    qx::DataSet *data = grid->dataSet();
    checkData(data);
    QList<int> rows;
    // Without allRows, the selected rows are taken once each and in ascending order. With no
    // selection, the current row is used, and with no current row the export stops with an error.
    if (!allRows) {
        QSet<int> seen;
        if (grid->selectionModel())
            for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
                seen.insert(i.row());
        rows = QList<int>(seen.begin(), seen.end());
        std::sort(rows.begin(), rows.end());
        if (rows.isEmpty()) {
            if (!grid->currentIndex().isValid())
                throw Error(QStringLiteral("没有选中的记录。"));
            rows << grid->currentIndex().row();
        }
    }
    const QList<ExportColumn> cols = ExportColumns(grid);
    // Streaming is offered only for an unfiltered grid. RowScan still refuses it whenever rows
    // were picked.
    RowScan scan(data, cols, rows, !grid->isDataFiltered());
    // The HTML title is the file name without its last extension, so "a.b.htm" gives "a.b".
    write(format, cols, scan, path, QFileInfo(path).completeBaseName());
}

void ExportGrid(DataGrid *grid, const QString &defaultName, bool allRows)
{
    // A grid with no open data set gets a message instead of a dialog.
    if (!grid || !grid->dataSet() || !grid->dataSet()->isOpen()) {
        ErrorBox(grid, QStringLiteral("请先查询资料！"));
        return;
    }
    const QStringList filters = ExportFilters();
    QFileDialog dlg(grid, QStringLiteral("请选择保存数据的位置及文件格式..."), QDir::currentPath());
    dlg.setObjectName(QStringLiteral("dlgExport"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(filters);
    dlg.selectNameFilter(filters.first());
    dlg.selectFile(defaultName);
    dlg.setSizeGripEnabled(true);
    if (RunDialog(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString chosen = dlg.selectedFiles().first();
    const int at = int(filters.indexOf(dlg.selectedNameFilter()));
    // A filter that is not in the list falls back to xlsx.
    const ExportFormat format = at >= 0 ? ExportFormat(at + 1) : ExportFormat::Xlsx;
    const QString path = ExportFileName(chosen, format);
    // The dialog asked about the name it was given; a name that only now
    // got its extension may be another existing file.
    if (path != chosen && QFileInfo::exists(path)
        && !Ask(grid, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QFileInfo(path).fileName())))
        return;
    ExportGridTo(grid, path, format, allRows);
    // The selection is cleared only after a successful export. A throw from ExportGridTo leaves it
    // in place.
    grid->clearSelection();
}

// ------------------------------------------------------------ printing

// The grid as report pages: the report engine's fonts and painting, so a
// printout or PDF of a list reads back exactly as the grid shows it.
PreparedReport GridReport(DataGrid *grid, const QString &title, const QPageLayout &layout)
{
    PreparedReport report;
    report.name = title;
    if (!grid)
        return report;
    qx::DataSet *data = grid->dataSet();
    if (data && data->isOpen()) {
        // All rows are fetched and the footer recomputed, so totals on paper cover every row.
        data->fetchAll();
        grid->refreshFooter();
    }
    const QList<ExportColumn> cols = ExportColumns(grid);
    QList<int> dc;
    if (data && data->isOpen())
        for (const ExportColumn &c : cols)
            dc << data->fieldIndex(c.field);
    const std::vector<CellFormat> fmt = formatsOf(cols);
    const int rowCount = data && data->isOpen() ? data->rowCount() : 0;

    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    // Laid out as on the screen, shrunk when the grid is wider than the paper.
    int total = 0;
    for (const ExportColumn &c : cols)
        total += c.width;
    // For example, 1200 px on landscape A4 with 273 mm of room needs 317.5 mm at 25.4/96. mm then
    // drops to about 0.2275 and shrink to about 0.86, which also scales fonts and lines.
    double mm = 25.4 / 96; // per screen pixel
    if (total > 0 && total * mm > area.width())
        mm = area.width() / total;
    const double shrink = mm / (25.4 / 96);
    const QFont body = ReportFont(QStringLiteral("宋体"), 9 * shrink);
    const QFont bold = ReportFont(QStringLiteral("宋体"), 9 * shrink, true);
    const QFont big = ReportFont(QStringLiteral("黑体"), 15 * shrink, true);
    const double rowH = 22 * mm, titleH = 44 * mm, numberH = 24 * mm, pad = 4 * mm;
    const bool footer = grid->footer().visible;
    // A table narrower than the paper is centred.
    const double left = area.left() + std::max(0.0, (area.width() - total * mm) / 2);

    // Text cut to its cell as the grid cuts it, measured as the PDF writer sets it.
    QImage measure(1, 1, QImage::Format_RGB32);
    // 1200 dots per inch, expressed per metre, so text is measured at the resolution the PDF
    // writer uses.
    measure.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
    measure.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
    const auto fit = [&](const QString &t, const QFont &f, double widthMm) {
        return QFontMetricsF(f, &measure).elidedText(t, Qt::ElideRight, widthMm * 1200 / 25.4);
    };
    const auto textObject = [](const QRectF &r, const QString &t, const QFont &f, Qt::Alignment a) {
        PreparedObject o;
        o.kind = ReportObject::Text;
        o.rect = r;
        o.text = t;
        o.font = f;
        o.color = Qt::black;
        o.align = a;
        o.wrap = false;
        return o;
    };

    // Every page keeps room for the heading row and the page number. The first page also loses the
    // title. Each page holds at least one row.
    const int firstRows = std::max(1, int((area.height() - titleH - rowH - numberH) / rowH));
    const int otherRows = std::max(1, int((area.height() - rowH - numberH) / rowH));
    const int lines = rowCount + (footer ? 1 : 0);
    // The footer counts as one more line. For example, 30 first-page rows, 32 rows on other pages
    // and 100 lines give 1 + (70 + 31) / 32 = 4 pages.
    const int pages = lines <= firstRows ? 1 : 1 + (lines - firstRows + otherRows - 1) / otherRows;

    int line = 0;
    for (int pg = 1; pg <= pages; ++pg) {
        PreparedPage page;
        page.size = paper;
        const auto row = [&](double y, const std::function<QString(int)> &text, bool heading, const QColor &fill, const QFont &f) {
            double x = left;
            for (int i = 0; i < cols.size(); ++i) {
                const QRectF r(x, y, cols.at(i).width * mm, rowH);
                x += cols.at(i).width * mm;
                const QString t = text(i);
                // A footer cell whose text equals the footer caption is centred like a heading.
                const bool footerText = !heading && fill.isValid() && !grid->footer().text.isEmpty() && t == grid->footer().text;
                const Qt::Alignment a = heading || footerText ? Qt::AlignCenter
                                        : (cols.at(i).type == qx::ColType::Int || cols.at(i).type == qx::ColType::Float)
                                            ? Qt::AlignRight | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter;
                PreparedObject o = textObject(r, fit(t, f, r.width() - 2 * pad), f, a);
                o.padding = 0;
                o.rect = r;
                o.fill = fill;
                o.borders = BorderAll;
                o.borderWidth = 0.45 * shrink;
                o.borderColor = QColor(0x70, 0x70, 0x70);
                // The padding is horizontal only: rows are too low for more.
                PreparedObject cell = o;
                // Each cell becomes two objects: a bordered, filled box without text, then the
                // text inset by pad on both sides.
                cell.text.clear();
                page.objects << cell;
                o.rect = r.adjusted(pad, 0, -pad, 0);
                o.fill = QColor();
                o.borders = 0;
                page.objects << o;
            }
        };
        double y = area.top();
        if (pg == 1) {
            page.objects << textObject(QRectF(area.left(), y, area.width(), titleH), title, big, Qt::AlignCenter);
            y += titleH;
        }
        row(y, [&](int i) { return cols.at(i).title; }, true, QColor(0xE8, 0xE8, 0xE8), bold);
        y += rowH;
        const int room = pg == 1 ? firstRows : otherRows;
        // line runs on across pages, so each page continues where the previous one stopped.
        for (int k = 0; k < room && line < lines; ++k, ++line, y += rowH) {
            if (line < rowCount)
                row(y, [&](int i) { return fmt.at(size_t(i)).text(data->value(line, dc.at(i))); }, false, QColor(), body);
            else
                row(y, [&](int i) { return grid->footerText(cols.at(i).field); }, false, QColor(0xF2, 0xF2, 0xF2), bold);
        }
        page.objects << textObject(QRectF(area.left(), area.bottom() - numberH, area.width(), numberH),
                                   QStringLiteral("第 %1 页，共 %2 页").arg(pg).arg(pages), body, Qt::AlignCenter);
        report.pages << page;
    }
    return report;
}

static QPageLayout gridLayout(DataGrid *grid)
{
    int total = 0;
    for (const ExportColumn &c : ExportColumns(grid))
        total += c.width;
    // A4 with 12 mm margins. The page is landscape when the columns add up to more than 700
    // pixels.
    return QPageLayout(QPageSize(QPageSize::A4), total > 700 ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

// Paints pages onto a printer whose paper is already set (the preview's),
// leaving its layout as the user set it.
static void paintOn(QPrinter *printer, const PreparedReport &report)
{
    // Each page is painted over the whole paper in device pixels, using the printer's layout as it
    // stands.
    printer->setFullPage(true);
    QPainter p;
    if (!p.begin(printer))
        throw Error(QStringLiteral("无法打开打印机。"));
    const QRectF full = printer->pageLayout().fullRectPixels(printer->resolution());
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            printer->newPage();
        PaintPage(p, report.pages.at(i), QRectF(0, 0, full.width(), full.height()));
    }
    p.end();
}

void PrintGrid(DataGrid *grid, const QString &title, QPrinter *printer)
{
    if (!grid || !printer)
        return;
    // The pages are rebuilt for the printer's current layout, so a paper change in the preview is
    // followed.
    paintOn(printer, GridReport(grid, title, printer->pageLayout()));
}

void SaveGridPdf(DataGrid *grid, const QString &title, const QString &path)
{
    WritePdf(GridReport(grid, title, gridLayout(grid)), path);
}

void PreviewGrid(DataGrid *grid, const QString &title)
{
    if (!grid)
        return;
    // The printer starts with gridLayout's paper and orientation. The preview repaints through
    // PrintGrid, with errors caught by Guard.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFullPage(true);
    printer.setPageLayout(gridLayout(grid));
    QPrintPreviewDialog dlg(&printer, grid->window());
    dlg.setObjectName(QStringLiteral("dlgGridPreview"));
    dlg.setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : title + QStringLiteral(" - 打印预览"));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&](QPrinter *pr) { Guard(&dlg, [&] { PrintGrid(grid, title, pr); }); });
    if (auto *bar = dlg.findChild<QToolBar *>()) {
        // Printing goes the way report printing goes: errors said, no
        // silent printing into a file when there is no printer.
        const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        for (QAction *a : bar->actions()) {
            if (a->text() != printText)
                continue;
            a->setObjectName(QStringLiteral("actPrint"));
            QObject::disconnect(a, nullptr, &dlg, nullptr);
            QObject::connect(a, &QAction::triggered, &dlg, [&] {
                const QPageLayout shown = printer.pageLayout();
                // The printout can rebuild pages for another paper size and orientation while
                // keeping the margins shown. The dialog closes only when printing succeeds.
                Printout out{GridReport(grid, title, shown), [grid, title, shown](const QPageLayout &chosen) {
                                 return GridReport(grid, title,
                                                   QPageLayout(chosen.pageSize(), chosen.orientation(), shown.margins(QPageLayout::Millimeter),
                                                               QPageLayout::Millimeter));
                             }};
                out.layout = shown;
                if (PrintReport(&dlg, out))
                    dlg.accept();
            });
        }
        bar->addSeparator();
        QAction *pdf = bar->addAction(QStringLiteral("保存为PDF"));
        pdf->setObjectName(QStringLiteral("actSavePdf"));
        pdf->setToolTip(QStringLiteral("把预览的内容保存为 PDF 文件"));
        QObject::connect(pdf, &QAction::triggered, &dlg, [&] {
            // The PDF holds the pages as laid out for the paper now shown in the preview.
            SaveReportPdfAs(&dlg, GridReport(grid, title, printer.pageLayout()), title);
        });
    }
    dlg.resize(1000, 720);
    dlg.exec();
}

} // namespace qx::ui
