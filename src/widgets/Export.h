#pragma once
// Saving a grid's rows to a file, and the print preview of a grid.
#include "core/Schema.h"
#include "reports/ReportEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

class QPageLayout;
class QPrinter;

namespace qx {
class DataSet;
}

namespace qx::ui {

class DataGrid;

enum class ExportFormat { Xlsx = 1, Csv = 2, Html = 3, Rtf = 4, Text = 5 };

// The save dialog's filters, in the order of ExportFormat.
QStringList ExportFilters();
QString ExportExtension(ExportFormat format);
// The name the file is written to: the extension is appended unless the
// name already ends with it (compared without case).
QString ExportFileName(const QString &chosen, ExportFormat format);

// One written column: the grid's visible columns in the order shown.
struct ExportColumn {
    QString field;
    QString title;
    QString format;      // display format (numbers)
    qx::ColType type = qx::ColType::Text;
    int width = 80;      // pixels
    bool drawMemoText = true;
};
QList<ExportColumn> ExportColumns(const DataGrid *grid);

// Writers: `rows` are shown rows of the data set; empty means all rows
// (every row is read first). Failures throw qx::Error.
void WriteXlsx(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows = {});
void WriteCsv(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows = {});
void WriteHtml(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows = {},
               const QString &title = QString());
void WriteRtf(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows = {});
void WriteText(const QList<ExportColumn> &columns, qx::DataSet *data, const QString &path, const QList<int> &rows = {});
// The grid's visible columns and its rows (all, or the selected ones).
void ExportGridTo(DataGrid *grid, const QString &path, ExportFormat format, bool allRows = true);

// Asks for a file and format and writes the grid's rows there. "请先查询资料！"
// when the grid's data is not open. Write failures throw qx::Error.
void ExportGrid(DataGrid *grid, const QString &defaultName, bool allRows = true);

// The grid as shown (columns, widths, titles, footer) laid out as report
// pages on the paper, under a title line.
PreparedReport GridReport(DataGrid *grid, const QString &title, const QPageLayout &layout);
// Print preview of the grid as shown, under a title line.
void PreviewGrid(DataGrid *grid, const QString &title);
// Lays the grid out on the printer's pages (used by the preview).
void PrintGrid(DataGrid *grid, const QString &title, QPrinter *printer);
// Writes the printed grid to a PDF file.
void SaveGridPdf(DataGrid *grid, const QString &title, const QString &path);

} // namespace qx::ui
