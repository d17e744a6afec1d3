#pragma once
#include <QByteArray>
#include <QString>

// A workbook by hand: two sheets, shared strings with rich text and
// phonetics, inline strings, cells without positions, the 1904 date system.
extern const QByteArray kRels, kWorkbook, kWorkbookRels, kShared, kStyles, kSheet1, kSheet2;
// python3 scripts writing a workbook to argv[1] with openpyxl and xlwt.
extern const QString kOpenpyxlScript, kXlwtScript;
