#pragma once
#include <QByteArray>
#include <QString>

// A workbook by hand: two sheets, shared strings with rich text and
// phonetics, inline strings, cells without positions, the 1904 date system.
extern const QByteArray kRels, kWorkbook, kWorkbookRels, kShared, kStyles, kSheet1, kSheet2;
// A sheet as spreadsheet programs write it, all of it within the quick
// scanner's reach (declared prefixes, formulas, inline and shared text,
// formats, merged cells after the cell data): the base of damaged sheets.
extern const QByteArray kPlainSheet;
// python3 scripts writing a workbook to argv[1] with openpyxl and xlwt.
extern const QString kOpenpyxlScript, kXlwtScript;
// An .xls whose used range is the whole sheet, A1 to IV65536, with two cells.
extern const QString kXlwtSpanScript;
