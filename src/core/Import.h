#pragma once
// Loading a worksheet into a master table: the mapping kept in the grid
// layout rows (DicGrids.XLSField) and the insertion, all or nothing.
#include "Spreadsheet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace qx::import {

// One mapping row: a field of the grid's layout and the header of the
// spreadsheet column that feeds it (empty: not imported).
struct MappingRow {
    QString field;
    QString caption;
    QString header;
    bool importable = true; // false: computed column or not a stored column of the table
};

// What an import menu item writes into.
struct Target {
    int gridId = 0;
    QString table;
    QStringList required;   // fields a row cannot do without
    QVariantMap defaults;   // fields filled when the sheet gives no value
    QHash<QString, QString> captions; // field (lower case) → caption, for messages
};

// The grid's table (DicGrid.TableName) and the rules of that target.
// Throws qx::Error when the grid has no layout row or no known table.
Target TargetForGrid(int gridId);

// The default owner's layout rows of the grid, in ShowID order.
QList<MappingRow> LoadMapping(int gridId, const QString &table);
// Keeps the chosen headers for next time.
void SaveMapping(int gridId, const QList<MappingRow> &rows);

struct MapLine {
    QString field;
    int column = 0; // 0-based column of the sheet
    QString header;
};
// Every used column whose header equals a mapping row's header feeds that
// field; a header found twice gives two lines.
QList<MapLine> BuildMap(const QList<MappingRow> &rows, const QStringList &headers);

struct Result {
    int inserted = 0;
    int skippedEmpty = 0; // data rows without any mapped value
    bool cancelled = false;
};
// done/total of the work; returning false cancels (nothing is written).
using Progress = std::function<bool(int done, int total)>;

// Checks every data row (rows 2 to the last used row) against the table's
// column types, text length, required fields and unique keys, then inserts
// them in one transaction. A bad row throws qx::Error naming the row and
// the column, with nothing written.
Result ImportRows(const sheet::Sheet &sheet, const Target &target, const QList<MapLine> &map,
                  const Progress &progress = {});

// An import as the window and `quovix-admin import` run it: the mapping
// rows of the target's grid against the sheet's headers, then ImportRows.
// With `captionsWhenUnmapped` a grid whose layout keeps no header at all is
// mapped by its captions (the command line has no mapping dialog).
struct Outcome {
    Result result;
    QString table;
    QStringList unused; // captions of mapped columns the table does not keep
};
Outcome ImportSheet(const sheet::Sheet &sheet, const Target &target, bool captionsWhenUnmapped, const Progress &progress = {});

// The grids the program imports into: goods, clients, suppliers, contacts,
// categories (menu "导入数据"), labels and work cards.
QList<int> ImportGrids();

// The command line's import: the grid's target (one of ImportGrids), the
// named sheet of the file (the first when empty), ImportSheet with the
// captions as a fallback. Throws qx::Error; nothing is written then.
Outcome ImportFile(int gridId, const QString &path, const QString &sheetName);

// What the window reports afterwards: "导入数据：N条", empty rows skipped,
// mapped columns the table does not keep.
QString SummaryText(const Outcome &outcome);

} // namespace qx::import
