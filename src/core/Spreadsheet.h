#pragma once
// Reading workbooks the operator imports: .xlsx (our own reader over a zip
// library and Qt's XML reader), .xls (through FreeXL) and .csv (UTF-8 or
// GB18030). Nothing here runs a spreadsheet program.
#include <QList>
#include <QString>
#include <QStringList>
#include <QMetaType>
#include <QVariant>
#include <atomic>
#include <span>
#include <memory>

namespace qx::sheet {

// The result of a formula that failed ("#DIV/0!", "#N/A"): never a value.
struct CellError {
    QString code;
    bool operator==(const CellError &o) const { return code == o.code; }
};

// A cell holding a value: text (QString), number (double), bool, QDate or
// QDateTime (numbers formatted as dates) or a CellError. `format` indexes
// Sheet::formats (0: General). Row and column are 0-based.
struct Cell {
    int row = 0;
    int column = 0;
    quint16 format = 0;
    QVariant value;
};

// One worksheet read whole. Only cells holding a value are kept, so a row
// with one cell in column XFD costs one cell, not 16,384.
class Sheet {
public:
    QString name;
    int columnCount = 0; // up to the last column holding a value
    // Number formats of the cells that show a number other than plainly
    // ("00000", "h:mm", "yyyy年m月d日"); index 0 is General.
    QStringList formats{QString()};
    bool date1904 = false;

    // Up to the last row holding a value.
    int usedRows() const { return int(m_rowStart.size()) - 1; }
    qsizetype cellCount() const { return m_cells.size(); }
    QVariant cell(int row, int column) const; // 0-based; invalid when empty
    // The text the spreadsheet shows for a number, date or time cell by
    // its number format; a null QString for a cell without one of its own.
    QString shown(int row, int column) const;
    // Texts of row 1, one per used column.
    QStringList headers() const;
    // The cells of a row holding a value, by column.
    std::span<const Cell> row(int row) const;

    // A sheet of whole rows (rows[0] is row 1); empty texts are no value.
    static Sheet fromRows(const QList<QVariantList> &rows);

private:
    friend class SheetBuilder;
    const Cell *find(int row, int column) const;
    QList<Cell> m_cells;            // by row, then column
    QList<qsizetype> m_rowStart{0}; // row r holds m_cells[m_rowStart[r], m_rowStart[r + 1])
};

// A number as a spreadsheet shows it in a cell of the given format code
// (Excel's codes: sections, "0" "#" "," "." "%", quoted text, dates and
// times); an empty code or "General" shows the number plainly.
QString ShowNumber(double value, const QString &formatCode, bool date1904 = false);
// The code of a built-in number format id (Chinese locale), empty if none.
QString BuiltinFormat(int numFmtId);

// Guards against files that would take the machine down (zip bombs, huge
// sheets); a file over a limit is refused with a message, never read on.
struct Limits {
    qint64 maxPartBytes = 400ll << 20;  // uncompressed size of one part
    qint64 maxTotalBytes = 1ll << 30;   // all parts read together
    qint64 maxRatio = 1000;             // uncompressed / compressed, parts over 1 MiB
    int maxEntries = 20000;             // entries of the zip container
    // Cells holding a value: what a sheet costs in memory (about 50 bytes
    // a cell and its text), so these caps bound it.
    qint64 maxCells = 8'000'000; // in one sheet
    int maxRowCells = 1000;      // in one row: no table has that many columns
    // .xls: FreeXL holds every cell of a sheet's used range, empty or not
    // (about 16 bytes each); 65,536 rows × 64 columns.
    qint64 maxXlsRange = 4'194'304;
    qint64 maxFileBytes = 1ll << 30;    // csv and xls files
};

class Workbook {
public:
    virtual ~Workbook() = default;
    virtual QStringList sheetNames() const = 0;
    // Reads a sheet; throws qx::Error with a message for the operator.
    // `cancel` set from elsewhere stops reading with a qx::Error.
    virtual Sheet read(int index, const std::atomic_bool *cancel = nullptr) = 0;
};

// Opens a workbook by its content (zip: xlsx; OLE2: xls), else by its
// extension (.csv, .txt). Throws qx::Error: not a spreadsheet, encrypted,
// damaged or over a limit.
std::unique_ptr<Workbook> OpenWorkbook(const QString &path, const Limits &limits = {});

// Whether worksheets are first tried with the quick byte scanner (on by
// default; tests compare it with the XML reader).
void SetQuickScan(bool on);
// How many sheets the quick scanner has read whole, not left to the XML
// reader (tests check that their sheets really take that path).
int QuickScanCount();

// Decodes csv bytes: a byte-order mark decides, else UTF-8 when the bytes
// are valid UTF-8, else GB18030.
QString DecodeText(const QByteArray &bytes);
// Splits csv text into rows of fields (quotes as spreadsheets write them);
// the delimiter is ",", or tab when the first line has tabs and no comma.
// A quoted field that never closes, or that runs over line ends and has
// text after its closing quote (a quote left open that took the rows after
// it), throws qx::Error naming its row and column.
QList<QStringList> ParseCsv(const QString &text);

// Whether a spreadsheet opening a csv file would take this text for a
// formula ("=…", "+A1", "-2+cmd|…", "@SUM(…)"), looking past leading "'".
// Such text is written with one more "'" in front, and read back without
// it, so export and import give back the same text; "-20~80℃" or
// "+86 21 5555 0123" start no formula and are written as they are.
bool NeedsFormulaGuard(QStringView text);
bool NeedsFormulaGuard(QByteArrayView utf8);

// "A", "B" … "AA": the letters spreadsheets show for a 0-based column.
QString ColumnLetters(int column);

// Excel's day number (1900 or 1904 system) as a date or date and time.
QVariant DateFromSerial(double serial, bool date1904);
// True when the number format shows a date or a time.
bool IsDateFormat(int numFmtId, const QString &formatCode);

} // namespace qx::sheet

Q_DECLARE_METATYPE(qx::sheet::CellError)
Q_DECLARE_TYPEINFO(qx::sheet::Cell, Q_RELOCATABLE_TYPE);
