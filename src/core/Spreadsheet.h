#pragma once
// Reading workbooks the operator imports: .xlsx (our own reader over a zip
// library and Qt's XML reader), .xls (through FreeXL) and .csv (UTF-8 or
// GB18030). Nothing here runs a spreadsheet program.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

namespace qx::sheet {

// One worksheet read whole. A cell is a QString (text), double (number),
// bool, QDate or QDateTime (numbers formatted as dates), or an invalid
// QVariant (empty). rows[0] is row 1; a row may be shorter than columnCount.
struct Sheet {
    QString name;
    QList<QVariantList> rows; // up to the last row holding a value
    int columnCount = 0;      // up to the last column holding a value

    int usedRows() const { return int(rows.size()); }
    QVariant cell(int row, int column) const; // 0-based; invalid outside
    // Texts of row 1, one per used column.
    QStringList headers() const;
};

// Guards against files that would take the machine down (zip bombs, huge
// sheets); a file over a limit is refused with a message, never read on.
struct Limits {
    qint64 maxPartBytes = 400ll << 20;  // uncompressed size of one part
    qint64 maxTotalBytes = 1ll << 30;   // all parts read together
    qint64 maxRatio = 1000;             // uncompressed / compressed, parts over 1 MiB
    int maxEntries = 20000;             // entries of the zip container
    qint64 maxCells = 30'000'000;       // cells of one sheet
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

// Decodes csv bytes: a byte-order mark decides, else UTF-8 when the bytes
// are valid UTF-8, else GB18030.
QString DecodeText(const QByteArray &bytes);
// Splits csv text into rows of fields (quotes as spreadsheets write them);
// the delimiter is ",", or tab when the first line has tabs and no comma.
QList<QStringList> ParseCsv(const QString &text);

// "A", "B" … "AA": the letters spreadsheets show for a 0-based column.
QString ColumnLetters(int column);

// Excel's day number (1900 or 1904 system) as a date or date and time.
QVariant DateFromSerial(double serial, bool date1904);
// True when the number format shows a date or a time.
bool IsDateFormat(int numFmtId, const QString &formatCode);

} // namespace qx::sheet
