// Workbook parts and writer scripts of the reader tests (kept apart: moc
// does not read raw strings).
#include "SpreadsheetFixtures.h"

// Package root relationships: the single link from the package to xl/workbook.xml, the path the
// reader follows to find the workbook.
const QByteArray kRels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// Turns on the 1904 date system and names two sheets, the first with a non-ASCII name. Each sheet
// is bound by r:id to a relationship in kWorkbookRels.
const QByteArray kWorkbook = R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="1"/>
<sheets><sheet name="清单" sheetId="1" r:id="rId1"/><sheet name="Two" sheetId="2" r:id="rId2"/></sheets></workbook>)";
// Sheet one's target is relative to xl/, while sheet two's is absolute, with a leading slash.
// Shared strings and styles are found only through rId3 and rId4.
const QByteArray kWorkbookRels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
// Shared string 0 is plain. String 1 is split into two runs, one of them bold, and carries a
// phonetic run that must stay out of the text, so index 1 reads as the two runs joined.
const QByteArray kShared = R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>编号</t></si><si><r><t>名</t></r><r><rPr><b/></rPr><t>称</t></r><rPh sb="0" eb="1"><t>ミョウ</t></rPh></si></sst>)";
// Style index 1 points at numFmt 164, a date with quoted letters between its parts. Index 2 points
// at 165, quoted letters before a plain number, which must stay a number.
const QByteArray kStyles = R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="165" formatCode="&quot;No.&quot;0.00"/></numFmts>
<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
// No "r" attributes on the second row: positions follow the order.
const QByteArray kSheet1 = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="inlineStr"><is><t>备注</t></is></c></row>
<row><c><v>7</v></c><c t="str"><f>A2&amp;"x"</f><v>7x</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c></row>
<row r="4"><c r="A4" s="1"><v>0</v></c><c r="B4" s="2"><v>3.25</v></c><c r="C4" t="inlineStr"><is><r><t xml:space="preserve"> a </t></r><r><t>b</t></r></is></c></row>
</sheetData></worksheet>)";
// A lone cell in column AB of row 3, its value written with an exponent. Rows 1 and 2 do not
// appear.
const QByteArray kSheet2 = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="3"><c r="AB3"><v>1E3</v></c></row></sheetData></worksheet>)";
// The same cells as kSheet1 in rows 1, 2 and 4, but each with its r attribute. Row 5 adds a shared
// formula and an empty styled cell, and a dimension, spans and page margins surround the data.
const QByteArray kPlainSheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"><dimension ref="A1:D5"/><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetData>
<row r="1" spans="1:4" x14ac:dyDescent="0.25"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="inlineStr"><is><t>备注</t></is></c></row>
<row r="2" spans="1:4"><c r="A2"><v>7</v></c><c r="B2" t="str"><f>A2&amp;"x"</f><v>7x</v></c><c r="C2" t="b"><v>1</v></c><c r="D2" t="e"><v>#N/A</v></c></row>
<row r="4"><c r="A4" s="1"><v>0</v></c><c r="B4" s="2"><v>3.25</v></c><c r="C4" t="inlineStr"><is><t xml:space="preserve"> a &amp; b &#x4E2D; </t></is></c></row>
<row r="5"><c r="A5"><f t="shared" si="0" ref="A5:B5">A4*2</f><v>0</v></c><c r="B5" s="1"/></row>
</sheetData><mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells><pageMargins left="0.7" right="0.7"/></worksheet>)";

// Sheet 商品 gets a header row, then a row of text, number, date, boolean and date-time. Row 3
// leaves B3 and D3 out, row 4 stays empty and A5 holds one text cell. A second sheet holds only
// B2, and a third stays empty.
const QString kOpenpyxlScript = QString::fromUtf8(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = '商品'
ws.append(['商品编号', '商品名称', '价格', '日期', '启用', '时间'])
ws.append(['G001', '螺丝', 1.5, datetime.date(2024, 3, 5), True, datetime.datetime(2024, 3, 5, 14, 30)])
ws['A3'] = 1001; ws['C3'] = -2; ws['E3'] = False
ws['A5'] = '末行'
wb.create_sheet('第二页')['B2'] = 'x'
wb.create_sheet('空表')
wb.save(sys.argv[1])
)");
// xlwt counts rows and columns from zero, so row index 2 stays empty and 42 lands in A4. The first
// sheet therefore spans four rows and four columns, and only the date gets a number format.
const QString kXlwtScript = QString::fromUtf8(R"(
import sys, datetime, xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet('旧表')
for c, h in enumerate(['编号', '名称', '数量', '日期']): ws.write(0, c, h)
ws.write(1, 0, 'A-1'); ws.write(1, 1, '中文'); ws.write(1, 2, 12.5)
ws.write(1, 3, datetime.date(2023, 12, 31), xlwt.easyxf(num_format_str='YYYY-MM-DD'))
ws.write(3, 0, 42)
wb.add_sheet('Second').write(0, 0, 'y')
wb.save(sys.argv[1])
)");
const QString kXlwtSpanScript = QString::fromUtf8(R"(
import sys, xlwt
wb = xlwt.Workbook(); ws = wb.add_sheet('价目')
ws.write(0, 0, '编号'); ws.write(65535, 255, 'z')
wb.save(sys.argv[1])
)");
