// The workbook reader on files written by other programs (openpyxl,
// libxlsxwriter, xlwt), hand-made parts the writers never produce, broken
// and hostile files, and mutated files (no crash, no hang).
#include "support/TestBackends.h"

#include "core/Error.h"
#include "core/Format.h"
#include "core/Spreadsheet.h"
#include "SpreadsheetFixtures.h"

#include <QProcess>
#include <cstring>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <xlsxwriter.h>
#include <zip.h>

using namespace qx;
using namespace qx::sheet;

namespace {

using Parts = QList<QPair<QString, QByteArray>>;

// A zip with the given parts, deflated (or stored).
void writeZip(const QString &path, const Parts &parts, bool store = false)
{
    // Removing the old file first means nothing of an archive written earlier at the same path can
    // survive into the new one; corpus.xlsx and fuzz.xlsx are rewritten every round.
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    for (const auto &p : parts) {
        // libzip keeps (and frees) only a buffer with bytes in it.
        void *copy = p.second.isEmpty() ? nullptr : malloc(size_t(p.second.size()));
        if (copy)
            memcpy(copy, p.second.constData(), size_t(p.second.size()));
        // An empty part goes in as a null buffer of length zero, which gives an entry with no
        // bytes.
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(p.second.size()), 1);
        // Names are flagged as UTF-8 so that non-ASCII part names keep their text. The returned
        // index is what the compression setting needs, and a negative one fails the test.
        const zip_int64_t i = zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        QVERIFY(i >= 0);
        // Stored entries keep the part bytes unchanged inside the archive, while deflated ones
        // hold compressed data. The store flag chooses between the two for every entry.
        zip_set_file_compression(z, zip_uint64_t(i), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is only written to disk at zip_close, so a failure to write shows up here as a
    // non-zero result.
    QCOMPARE(zip_close(z), 0);
}

// Each call builds a fresh list, so callers can change their copy freely. The order matters:
// sheet2.xml comes last, which quickScanAgrees relies on when it overwrites parts.last().
Parts handMadeParts()
{
    return {{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
            {QStringLiteral("_rels/.rels"), kRels},
            {QStringLiteral("xl/workbook.xml"), kWorkbook},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels},
            {QStringLiteral("xl/sharedStrings.xml"), kShared},
            {QStringLiteral("xl/styles.xml"), kStyles},
            {QStringLiteral("xl/worksheets/sheet1.xml"), kSheet1},
            {QStringLiteral("xl/worksheets/sheet2.xml"), kSheet2}};
}

// Takes the list by value and drops every part with that name. A name that is not present leaves
// the list as it was.
Parts without(Parts parts, const QString &name)
{
    parts.removeIf([&](const auto &p) { return p.first == name; });
    return parts;
}

// Replaces the bytes of every part with that name and keeps the order. With no such part, the copy
// comes back unchanged.
Parts replaced(Parts parts, const QString &name, const QByteArray &bytes)
{
    for (auto &p : parts)
        if (p.first == name)
            p.second = bytes;
    return parts;
}

// Truncate drops whatever an earlier write left at the path, and the file is closed when f goes
// out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// With -c, the script text is the program and the extra arguments become sys.argv[1] onwards, as
// the scripts expect. A failed start, a run longer than 60 seconds or a non-zero exit logs the
// interpreter's stderr and gives false.
bool runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    // Debian's own interpreter: the modules come from Debian packages.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return false;
    }
    return true;
}

// Every sheet of the workbook read; the message when it cannot be.
QString readAll(const QString &path, const Limits &limits = {})
{
    // Reading every sheet, not just opening the book, lets errors in later sheet parts surface;
    // for example, the missing sheet2.xml only shows when index 1 is read. An empty result means
    // success, which is how fuzz counts reads.
    try {
        auto book = OpenWorkbook(path, limits);
        for (int i = 0; i < book->sheetNames().size(); ++i)
            book->read(i);
        return QString();
    } catch (const Error &e) {
        return e.message();
    }
}

// Opens the workbook and reads the sheet at index, which is 0 by default. An Error is left to the
// caller.
Sheet firstSheet(const QString &path, int index = 0)
{
    auto book = OpenWorkbook(path);
    return book->read(index);
}

// Every part of a zip, to change one and write them again.
Parts readZip(const QString &path)
{
    // Parts come back in archive order at full size. A file that cannot be opened yields an empty
    // list, which the corpus test then catches because its sheet part is not found.
    Parts out;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        out.append({QString::fromUtf8(st.name), bytes});
    }
    zip_discard(z);
    return out;
}

// A sheet as one reader path gives it: size, then every cell with its
// type, value and shown text; or the refusal.
QString readOutcome(const QString &path, int index, bool quick)
{
    // The output holds everything both reader paths must agree on, so two reads can be compared as
    // plain strings. Quick scanning is switched back on at the end, after a refusal too, so later
    // tests start from the default.
    SetQuickScan(quick);
    QString out;
    try {
        const Sheet s = OpenWorkbook(path)->read(index);
        out = QStringLiteral("%1 rows, %2 columns\n").arg(s.usedRows()).arg(s.columnCount);
        for (int r = 0; r < s.usedRows(); ++r)
            for (const Cell &c : s.row(r)) {
                const QVariant &v = c.value;
                // The cell's type decides the value text. Doubles are printed at 17 significant
                // digits so any bit of difference shows; cell errors are printed by their code,
                // and everything else goes through toString.
                const QString value = v.typeId() == QMetaType::Double           ? QString::number(v.toDouble(), 'g', 17)
                                      : v.typeId() == qMetaTypeId<CellError>() ? v.value<CellError>().code
                                                                               : v.toString();
                // Positions print as column letters plus a one-based row; for example, column 27
                // at row index 2 becomes AB3.
                out += QStringLiteral("%1%2 %3 “%4” “%5”\n").arg(ColumnLetters(c.column)).arg(c.row + 1).arg(QLatin1String(v.typeName()), value, s.shown(r, c.column));
            }
    } catch (const Error &e) {
        out = QStringLiteral("refused: ") + e.message();
    }
    SetQuickScan(true);
    return out;
}

// Cell data and plain worksheet around it.
QByteArray worksheet(const QByteArray &rows, const QByteArray &root = {})
{
    // The dimension always says A1 whatever the rows hold, so the sizes read from these sheets
    // must come from the cells. root lands inside the opening tag, after the namespace.
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")" + root +
           "><dimension ref=\"A1\"/><sheetData>" + rows + "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
}

} // namespace

// One temporary directory lives as long as the test object. initTestCase fills it with the
// generated workbooks that later tests share, and data-driven tests write their own files next to
// them.
class SpreadsheetTests : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // Everything built here is reused by later tests, and a failed script or write stops the
        // whole test case. The scripts need /usr/bin/python3 with openpyxl and xlwt.
        writeZip(path(QStringLiteral("hand.xlsx")), handMadeParts());
        QVERIFY(runPython(kOpenpyxlScript,
                            {path(QStringLiteral("openpyxl.xlsx"))}));
        QVERIFY(runPython(kXlwtScript,
                            {path(QStringLiteral("xlwt.xls"))}));
        QVERIFY(runPython(kXlwtSpanScript, {path(QStringLiteral("span.xls"))}));
        // libxlsxwriter, as the program's own export writes workbooks.
        lxw_workbook *wb = workbook_new(QFile::encodeName(path(QStringLiteral("lxw.xlsx"))).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "导出");
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        lxw_format *stamp = workbook_add_format(wb);
        format_set_num_format(stamp, "yyyy-mm-dd hh:mm");
        worksheet_write_string(ws, 0, 0, "编号", nullptr);
        worksheet_write_string(ws, 0, 1, "金额", nullptr);
        worksheet_write_number(ws, 1, 1, 1234.5, nullptr);
        worksheet_write_string(ws, 1, 0, "Q-01", nullptr);
        // The fields run year, month, day, hour, minute, second. The date format on A3 and the
        // date-time format on B3 decide whether a QDate or a QDateTime is expected.
        lxw_datetime d{2025, 1, 31, 0, 0, 0};
        worksheet_write_datetime(ws, 2, 0, &d, date);
        lxw_datetime t{2025, 2, 1, 8, 15, 0};
        worksheet_write_datetime(ws, 2, 1, &t, stamp);
        worksheet_write_boolean(ws, 3, 0, 1, nullptr);
        // The cached result 2469 is B2's 1234.5 doubled. The test expects this stored value back,
        // with no formula evaluated.
        worksheet_write_formula_num(ws, 3, 1, "=B2*2", nullptr, 2469);
        // A second sheet with no cells, so the book has two sheet names.
        workbook_add_worksheet(wb, "Sheet2");
        // Nothing is on disk until close, and any result other than LXW_NO_ERROR fails the setup.
        QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
    }

    void cells_data()
    {
        // Row and column are zero-based indexes. The expected QVariant's type is checked as well
        // as its value, so 1001 written as an integer must still read as the double 1001.0.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QVariant>("expected");
        const QVariant empty;
        QTest::newRow("openpyxl shared string") << "openpyxl.xlsx" << 0 << 1 << 0 << QVariant(QStringLiteral("G001"));
        QTest::newRow("openpyxl number") << "openpyxl.xlsx" << 0 << 1 << 2 << QVariant(1.5);
        QTest::newRow("openpyxl date") << "openpyxl.xlsx" << 0 << 1 << 3 << QVariant(QDate(2024, 3, 5));
        QTest::newRow("openpyxl true") << "openpyxl.xlsx" << 0 << 1 << 4 << QVariant(true);
        QTest::newRow("openpyxl false") << "openpyxl.xlsx" << 0 << 2 << 4 << QVariant(false);
        QTest::newRow("openpyxl date and time") << "openpyxl.xlsx" << 0 << 1 << 5 << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
        QTest::newRow("openpyxl integer") << "openpyxl.xlsx" << 0 << 2 << 0 << QVariant(1001.0);
        QTest::newRow("openpyxl empty cell") << "openpyxl.xlsx" << 0 << 2 << 1 << empty;
        QTest::newRow("openpyxl empty row") << "openpyxl.xlsx" << 0 << 3 << 0 << empty;
        QTest::newRow("openpyxl second sheet") << "openpyxl.xlsx" << 1 << 1 << 1 << QVariant(QStringLiteral("x"));
        QTest::newRow("libxlsxwriter string") << "lxw.xlsx" << 0 << 1 << 0 << QVariant(QStringLiteral("Q-01"));
        QTest::newRow("libxlsxwriter number") << "lxw.xlsx" << 0 << 1 << 1 << QVariant(1234.5);
        QTest::newRow("libxlsxwriter date") << "lxw.xlsx" << 0 << 2 << 0 << QVariant(QDate(2025, 1, 31));
        QTest::newRow("libxlsxwriter date time") << "lxw.xlsx" << 0 << 2 << 1 << QVariant(QDateTime(QDate(2025, 2, 1), QTime(8, 15)));
        QTest::newRow("libxlsxwriter boolean") << "lxw.xlsx" << 0 << 3 << 0 << QVariant(true);
        QTest::newRow("libxlsxwriter formula value") << "lxw.xlsx" << 0 << 3 << 1 << QVariant(2469.0);
        QTest::newRow("rich text without phonetics") << "hand.xlsx" << 0 << 0 << 1 << QVariant(QStringLiteral("名称"));
        QTest::newRow("inline string") << "hand.xlsx" << 0 << 0 << 3 << QVariant(QStringLiteral("备注"));
        // The first cell of kSheet1's second row has no r attribute. It lands in column A of row
        // index 1 because positions follow the order of the rows and cells.
        QTest::newRow("cell without reference") << "hand.xlsx" << 0 << 1 << 0 << QVariant(7.0);
        QTest::newRow("formula string") << "hand.xlsx" << 0 << 1 << 1 << QVariant(QStringLiteral("7x"));
        QTest::newRow("boolean") << "hand.xlsx" << 0 << 1 << 2 << QVariant(true);
        QTest::newRow("error value") << "hand.xlsx" << 0 << 1 << 3 << QVariant::fromValue(CellError{QStringLiteral("#N/A")});
        // Serial 0 in the 1904 system is 1 January 1904. Style 1 leads to numFmt 164, whose only
        // letters outside quotes are date parts.
        QTest::newRow("1904 date, custom format") << "hand.xlsx" << 0 << 3 << 0 << QVariant(QDate(1904, 1, 1));
        // Style 2's format has letters only inside quotes, so 3.25 stays a double.
        QTest::newRow("quoted letters are no date") << "hand.xlsx" << 0 << 3 << 1 << QVariant(3.25);
        QTest::newRow("inline rich runs") << "hand.xlsx" << 0 << 3 << 2 << QVariant(QStringLiteral(" a b"));
        // Column index 27 is AB (A to Z are 0 to 25, AA is 26). The cell is in sheet Two, which is
        // reached through the absolute target.
        QTest::newRow("absolute target, column AB") << "hand.xlsx" << 1 << 2 << 27 << QVariant(1000.0);
        QTest::newRow("xls text") << "xlwt.xls" << 0 << 1 << 1 << QVariant(QStringLiteral("中文"));
        QTest::newRow("xls number") << "xlwt.xls" << 0 << 1 << 2 << QVariant(12.5);
        QTest::newRow("xls date") << "xlwt.xls" << 0 << 1 << 3 << QVariant(QDate(2023, 12, 31));
        QTest::newRow("xls integer") << "xlwt.xls" << 0 << 3 << 0 << QVariant(42.0);
        QTest::newRow("xls second sheet") << "xlwt.xls" << 1 << 0 << 0 << QVariant(QStringLiteral("y"));
    }
    void cells()
    {
        QFETCH(QString, file);
        QFETCH(int, sheet);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QVariant, expected);
        try {
            const QVariant v = firstSheet(path(file), sheet).cell(row, col);
            // The type check makes the comparison strict: QVariant equality would let an int 1001
            // match the double 1001.0.
            QCOMPARE(v.typeId(), expected.typeId());
            QCOMPARE(v, expected);
        } catch (const Error &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // The quick scanner reads what the XML reader reads, cell for cell and
    // type for type, or leaves the sheet to it.
    void quickScanAgrees()
    {
        // handMadeParts() ends with sheet2.xml, so the sheet built below replaces sheet two and is
        // read later as index 1.
        Parts parts = handMadeParts();
        // Entities, self-closing rows and cells, empty values, formulas
        // with attributes, spaces kept.
        parts.last().second = QByteArray(R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                         R"(<dimension ref="A1:C5"/><sheetData><row r="1" spans="1:3"><c r="A1" t="inlineStr"><is><t>a&amp;b &lt;c&gt; &quot;d&quot; &#x4E2D;&#25991;</t></is></c>)"
                                         R"(<c r="B1"/><c r="C1" t="inlineStr"><is><t xml:space="preserve">  空格  </t></is></c></row>)"
                                         R"(<row r="2"/><row r="3"><c r="A3" s="1"><v>45000</v></c><c r="B3"><f t="shared" si="0" ref="B3:B4">A3*2</f><v>90000</v></c>)"
                                         R"(<c r="C3" t="b"><v>0</v></c></row><row r="5"><c r="C5" t="s"><v>0</v></c><c r="D5"><v/></c></row></sheetData>)"
                                         R"(<mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells></worksheet>)");
        // Written under its own name, next to the fixed workbooks that are compared with it below.
        writeZip(path(QStringLiteral("plain.xlsx")), parts);
        // Reads every sheet of a file with the scanner on or off, then turns it back on before
        // returning. An Error is not caught here.
        auto all = [&](const QString &file, bool quick) {
            SetQuickScan(quick);
            auto book = OpenWorkbook(path(file));
            QList<Sheet> out;
            for (int i = 0; i < book->sheetNames().size(); ++i)
                out << book->read(i);
            SetQuickScan(true);
            return out;
        };
        for (const char *file : {"plain.xlsx", "hand.xlsx", "openpyxl.xlsx", "lxw.xlsx"}) {
            const QString f = QString::fromLatin1(file);
            // The same file is read twice, scanner first. The sizes, then every position of the
            // grid including the empty ones, must match in type and value.
            const QList<Sheet> quick = all(f, true), xml = all(f, false);
            QCOMPARE(quick.size(), xml.size());
            for (int i = 0; i < quick.size(); ++i) {
                QCOMPARE(quick.at(i).usedRows(), xml.at(i).usedRows());
                QCOMPARE(quick.at(i).columnCount, xml.at(i).columnCount);
                for (int r = 0; r < xml.at(i).usedRows(); ++r)
                    for (int c = 0; c < xml.at(i).columnCount; ++c) {
                        const QVariant a = quick.at(i).cell(r, c), b = xml.at(i).cell(r, c);
                        QVERIFY2(a.typeId() == b.typeId() && a == b,
                                 qPrintable(QStringLiteral("%1 sheet %2 cell %3,%4: %5 / %6").arg(f).arg(i).arg(r).arg(c).arg(a.toString(), b.toString())));
                    }
            }
        }
        const Sheet plain = firstSheet(path(QStringLiteral("plain.xlsx")), 1);
        // The entities and character references in A1 come out as literal characters, and C1 keeps
        // both its leading and trailing spaces.
        QCOMPARE(plain.cell(0, 0).toString(), QStringLiteral("a&b <c> \"d\" 中文"));
        QCOMPARE(plain.cell(0, 2).toString(), QStringLiteral("  空格  "));
        // B3 keeps the cached 90000 of its shared formula. C5's shared index 0 gives the first
        // string of kShared.
        QCOMPARE(plain.cell(2, 1).toDouble(), 90000.0);
        QCOMPARE(plain.cell(4, 2).toString(), QStringLiteral("编号"));
    }

    // Hand-picked damage and oddities around the scanner's limits: both
    // paths give the same cells or the same refusal.
    void quickScanMutations_data()
    {
        // find must occur in kPlainSheet, and every occurrence is replaced. refused tells whether
        // the outcome both paths agree on is a refusal.
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replace");
        QTest::addColumn<bool>("refused");
        // kPlainSheet: rows 1, 2, 4 and 5.
        QTest::newRow("stray end of the cell data after row 2") << QByteArray("<row r=\"4\">") << QByteArray("</sheetData></worksheet><row r=\"4\">") << true;
        QTest::newRow("end of the document twice") << QByteArray("</worksheet>") << QByteArray("</worksheet></worksheet>") << true;
        QTest::newRow("a row after the cell data") << QByteArray("</sheetData>") << QByteArray("</sheetData><row r=\"9\"><c r=\"A9\"><v>9</v></c></row>") << false;
        QTest::newRow("a second cell data") << QByteArray("</sheetData>") << QByteArray("</sheetData><sheetData><row r=\"8\"><c r=\"B8\"><v>8</v></c></row></sheetData>") << false;
        QTest::newRow("cell data one level down") << QByteArray("<sheetData>") << QByteArray("<x><sheetData>") << true;
        QTest::newRow("comment in a cell") << QByteArray("<c r=\"A1\" t=\"s\">") << QByteArray("<c r=\"A1\" t=\"s\"><!-- 注 -->") << false;
        QTest::newRow("processing instruction hiding the cell data") << QByteArray("<sheetData>") << QByteArray("<?x <sheetData>?><sheetData>") << false;
        // A prefix with no declaration breaks XML namespaces and is refused, while the same
        // attribute with xmlns:q on the cell is read.
        QTest::newRow("undeclared prefix") << QByteArray("<c r=\"A1\"") << QByteArray("<c q:x=\"1\" r=\"A1\"") << true;
        QTest::newRow("namespace declared on a cell") << QByteArray("<c r=\"A1\"") << QByteArray("<c xmlns:q=\"urn:q\" q:x=\"1\" r=\"A1\"") << false;
        // Repeated attributes, or attributes with no space between them, are not well-formed XML,
        // so both paths must refuse.
        QTest::newRow("attribute twice") << QByteArray("<c r=\"A1\"") << QByteArray("<c r=\"A1\" r=\"A1\"") << true;
        QTest::newRow("attributes run together") << QByteArray("<c r=\"B1\" t=\"s\">") << QByteArray("<c r=\"B1\"t=\"s\">") << true;
        QTest::newRow("line break in an attribute") << QByteArray("<c r=\"A1\" t=\"s\">") << QByteArray("<c r=\"A1\" t=\"s\n\">") << false;
        QTest::newRow("sign before a row number") << QByteArray("<row r=\"4\">") << QByteArray("<row r=\"+4\">") << false;
        // Up to the unknown entity, each case puts into D1's text something XML does not allow: a
        // control character, broken UTF-8, a forbidden character reference, a noncharacter, ]]> or
        // an undefined entity. CR LF, by contrast, is read.
        QTest::newRow("control character") << QByteArray("<t>备注</t>") << QByteArray("<t>备\x01注</t>") << true;
        QTest::newRow("broken UTF-8") << QByteArray("<t>备注</t>") << QByteArray("<t>备\xE6\x9C注</t>") << true;
        QTest::newRow("character XML forbids, as a reference") << QByteArray("<t>备注</t>") << QByteArray("<t>&#1;</t>") << true;
        QTest::newRow("noncharacter U+FFFF") << QByteArray("<t>备注</t>") << QByteArray("<t>\xEF\xBF\xBF</t>") << true;
        QTest::newRow("]]> in a text") << QByteArray("<t>备注</t>") << QByteArray("<t>a]]>b</t>") << true;
        QTest::newRow("unknown entity") << QByteArray("<t>备注</t>") << QByteArray("<t>&nbsp;</t>") << true;
        QTest::newRow("CR LF in a text") << QByteArray("<t>备注</t>") << QByteArray("<t>备\r\n注</t>") << false;
        QTest::newRow("an empty value after a value") << QByteArray("<v>7</v>") << QByteArray("<v>7</v><v/>") << false;
        QTest::newRow("a value after text") << QByteArray("<v>7</v>") << QByteArray("<v>x</v><v>7</v>") << false;
        QTest::newRow("an empty inline text after one") << QByteArray("<is><t>备注</t></is>") << QByteArray("<is><t>备注</t></is><is><t/></is>") << false;
        // The declaration names another encoding while the bytes stay as they are, and both paths
        // must still reach the same result, a read.
        QTest::newRow("encoding other than UTF-8") << QByteArray("encoding=\"UTF-8\"") << QByteArray("encoding=\"ISO-8859-1\"") << false;
        QTest::newRow("cut in the cell data") << QByteArray("<row r=\"4\">") << QByteArray("<row r=\"4\"") << true;
        // XFD is column 24·676 + 6·26 + 4 = 16,384, the last a sheet allows, so it is read. XFE is
        // 16,385 and is refused.
        QTest::newRow("a cell in column XFD") << QByteArray("</row>\n<row r=\"2\"") << QByteArray("<c r=\"XFD1\"><v>1</v></c></row>\n<row r=\"2\"") << false;
        QTest::newRow("a cell past column XFD") << QByteArray("</row>\n<row r=\"2\"") << QByteArray("<c r=\"XFE1\"><v>1</v></c></row>\n<row r=\"2\"") << true;
    }
    void quickScanMutations()
    {
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replace);
        QFETCH(bool, refused);
        // Checks the data itself: a find string absent from kPlainSheet would replace nothing and
        // leave the sheet unchanged.
        QVERIFY(kPlainSheet.contains(find));
        const QString file = path(QStringLiteral("mutated.xlsx"));
        // The damaged sheet replaces sheet1.xml of the hand-made workbook, so it is read as index
        // 0 with the hand-made shared strings and styles.
        writeZip(file, replaced(handMadeParts(), QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray(kPlainSheet).replace(find, replace)));
        const QString quick = readOutcome(file, 0, true), xml = readOutcome(file, 0, false);
        // The whole outcome text must match, covering sizes, cells and shown texts, or the refusal
        // message. The scanner must therefore refuse in the same words.
        QCOMPARE(quick, xml);
        QCOMPARE(xml.startsWith(QLatin1String("refused: ")), refused);
    }

    // A corpus of randomly damaged sheets (bytes changed, cut, repeated,
    // markup put in): the scanner and the XML reader agree on every one,
    // and the scanner reads a good share of them itself.
    void quickScanAgreesOnMutatedSheets()
    {
        // Five bases: the plain sheet, both sheets of the Calc fixture, and the first sheets of
        // the openpyxl and libxlsxwriter workbooks. A part ending in 2.xml is read as sheet index
        // 1, any other as index 0.
        QList<QPair<Parts, QString>> bases; // parts, the sheet part to damage
        bases.append({replaced(handMadeParts(), QStringLiteral("xl/worksheets/sheet1.xml"), kPlainSheet), QStringLiteral("xl/worksheets/sheet1.xml")});
        bases.append({readZip(QStringLiteral(QX_CALC_SHEETS "/fixture.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml")});
        bases.append({readZip(QStringLiteral(QX_CALC_SHEETS "/fixture.xlsx")), QStringLiteral("xl/worksheets/sheet2.xml")});
        bases.append({readZip(path(QStringLiteral("openpyxl.xlsx"))), QStringLiteral("xl/worksheets/sheet1.xml")});
        bases.append({readZip(path(QStringLiteral("lxw.xlsx"))), QStringLiteral("xl/worksheets/sheet1.xml")});
        const QList<QByteArray> snippets{"</sheetData></worksheet>", "</sheetData>", "<sheetData>", "</row>", "<row r=\"3\">", "<row>", "</c>",
                                         "<c r=\"XFD2\"><v>5</v></c>", "<c r=\"B2\" t=\"s\"><v>99</v></c>", "<c t=\"inlineStr\"><is><t>x</t></is></c>",
                                         "<v/>", "<v>1,2</v>", "<f>A1</f>", " r=\"A1\"", " t=\"s\"", " s=\"1\"", " s=\"99\"", " q:x=\"1\"", " r=\"A1\" r=\"B1\"",
                                         "<!-- x -->", "<![CDATA[x]]>", "<?pi x?>", "&amp;", "&bogus;", "&#0;", "&#x1F600;", "]]>", "\r\n", "\x01",
                                         "\xC3", "\xEF\xBF\xBE", "\"", "'", "<", ">", "&", " ", "<x:row/>", "<is><r><t>a</t></r></is>"};
        // Each sheet as it is: read by the scanner itself.
        for (const auto &[parts, part] : bases) {
            const QString file = path(QStringLiteral("corpus.xlsx"));
            writeZip(file, parts);
            // One read with the scanner on must raise the counter by exactly one, which shows that
            // the scanner read the undamaged sheet itself.
            const int before = QuickScanCount();
            QCOMPARE(readOutcome(file, part.endsWith(QLatin1String("2.xml")) ? 1 : 0, true), readOutcome(file, part.endsWith(QLatin1String("2.xml")) ? 1 : 0, false));
            QVERIFY2(QuickScanCount() == before + 1, qPrintable(part));
        }
        // A fixed seed gives the same 800 damaged sheets on every run, five bases times 160
        // rounds, so a failure can be reproduced.
        QRandomGenerator rng(29);
        const int scannedBefore = QuickScanCount();
        int reads = 0;
        for (const auto &[parts, part] : bases) {
            QByteArray original;
            for (const auto &p : parts)
                if (p.first == part)
                    original = p.second;
            // An empty original means the part was not found in its base, so no round would damage
            // anything.
            QVERIFY2(!original.isEmpty(), qPrintable(part));
            for (int round = 0; round < 160; ++round) {
                QByteArray b = original;
                // One to three changes per round: a byte replaced, 1 to 12 bytes removed, up to 40
                // bytes copied from elsewhere in the sheet, or a snippet put before the next '<'
                // (or at the spot itself when none follows). An emptied sheet stops further
                // changes.
                for (int k = 0, n = 1 + int(rng.bounded(3)); k < n && !b.isEmpty(); ++k) {
                    int at = int(rng.bounded(int(b.size())));
                    switch (rng.bounded(5)) {
                    case 0: b[at] = char(rng.bounded(256)); break;
                    case 1: b.remove(at, 1 + int(rng.bounded(12))); break;
                    case 2: b.insert(at, b.mid(int(rng.bounded(int(b.size()))), 1 + int(rng.bounded(40)))); break;
                    default: { // markup at a tag boundary
                        const qsizetype tag = b.indexOf('<', at);
                        b.insert(tag < 0 ? at : int(tag), snippets.at(int(rng.bounded(int(snippets.size())))));
                    }
                    }
                }
                const QString file = path(QStringLiteral("corpus.xlsx"));
                // Even rounds store the parts and odd ones deflate them, so both archive forms are
                // covered.
                writeZip(file, replaced(parts, part, b), round % 2 == 0);
                const QString quick = readOutcome(file, part.endsWith(QLatin1String("2.xml")) ? 1 : 0, true);
                const QString xml = readOutcome(file, part.endsWith(QLatin1String("2.xml")) ? 1 : 0, false);
                // reads counts the damaged sheets the XML reader still accepts. The final check
                // needs the scanner to have read more than a third of them; for example, 300
                // accepted sheets need at least 101 scanner reads.
                if (!xml.startsWith(QLatin1String("refused: ")))
                    ++reads;
                // On a disagreement, the damaged bytes are kept in disagreement.xml for a rerun
                // before the check fails.
                if (quick != xml)
                    writeFile(path(QStringLiteral("disagreement.xml")), b);
                QVERIFY2(quick == xml, qPrintable(QStringLiteral("%1 round %2\nscanner: %3\nXML reader: %4").arg(part).arg(round).arg(quick.left(2000), xml.left(2000))));
            }
        }
        // Of the damaged sheets that can still be read, the scanner reads
        // many itself (it is not handing every one over).
        QVERIFY2(QuickScanCount() - scannedBefore > reads / 3, qPrintable(QStringLiteral("%1 of %2").arg(QuickScanCount() - scannedBefore).arg(reads)));
    }

    // Memory follows the cells present: a sparse or wide sheet within the
    // caps is read; a row or a sheet over a cap is refused with the row.
    void sparseAndWide_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxCells");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        // xfd holds 2,000 rows with one cell each in the last column. wideRow puts 1,001 cells in
        // one row, 16 columns apart, so the last sits at column index 16,000. split writes row 2
        // as two runs of 600 cells with row 1 between them.
        QByteArray xfd, wideRow, split;
        for (int r = 1; r <= 2000; ++r)
            xfd += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
        for (int c = 0; c < 1001; ++c)
            wideRow += "<c r=\"" + ColumnLetters(c * 16).toLatin1() + "1\"><v>1</v></c>";
        QByteArray firstHalf, secondHalf;
        for (int c = 0; c < 600; ++c) {
            firstHalf += "<c r=\"" + ColumnLetters(c).toLatin1() + "2\"><v>1</v></c>";
            secondHalf += "<c r=\"" + ColumnLetters(600 + c).toLatin1() + "2\"><v>1</v></c>";
        }
        split = "<row r=\"2\">" + firstHalf + "</row><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\">" + secondHalf + "</row>";
        // Each csv line is 16,383 commas and a v, giving 16,384 fields with only the last one
        // filled. fullRow's third line has one x and 1,000 more, giving 1,001 fields.
        QByteArray emptyFields, fullRow;
        for (int r = 0; r < 2000; ++r)
            emptyFields += QByteArray(16383, ',') + "v\n";
        fullRow = "a,b\n1,2\n" + QByteArray("x") + QByteArray(",x").repeated(1000) + "\n";
        const QString refusal = QStringLiteral("，为保护本机不予读取。");
        QTest::newRow("xlsx, 2,000 rows, one cell each in column XFD") << "b.xlsx" << worksheet(xfd) << qint64(0) << QString() << 2000;
        // By the row's name, the comment in front of sheetData sends the same cells through the
        // XML reader instead of the scanner.
        QTest::newRow("the same through the XML reader") << "b.xlsx" << worksheet(xfd).replace("<sheetData>", "<!-- --><sheetData>") << qint64(0) << QString() << 2000;
        QTest::newRow("csv, 2,000 rows of 16,384 fields, one filled") << "b.csv" << emptyFields << qint64(0) << QString() << 2000;
        QTest::newRow("xlsx, a row over the cap") << "b.xlsx" << worksheet("<row r=\"1\">" + wideRow + "</row>") << qint64(0)
                                                  << QStringLiteral("文件“b.xlsx”第 1 行的单元格超过 1000 个") + refusal << 0;
        // The refusal names row 2 although neither run exceeds 1,000 on its own: 600 + 600 = 1,200
        // cells are counted across both runs.
        QTest::newRow("xlsx, a row over the cap written in two places") << "b.xlsx" << worksheet(split) << qint64(0)
                                                                        << QStringLiteral("文件“b.xlsx”第 2 行的单元格超过 1000 个") + refusal << 0;
        QTest::newRow("csv, a row over the cap") << "b.csv" << fullRow << qint64(0) << QStringLiteral("文件“b.csv”第 3 行的单元格超过 1000 个") + refusal << 0;
        // The sheet cap of 1,500 is below the 2,000 cells of xfd, so the whole sheet is refused
        // without a row number.
        QTest::newRow("xlsx, cells over the cap of the sheet") << "b.xlsx" << worksheet(xfd) << qint64(1500)
                                                               << QStringLiteral("文件“b.xlsx”的单元格超过 1500 个") + refusal << 0;
    }
    void sparseAndWide()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxCells);
        QFETCH(QString, message);
        QFETCH(int, rows);
        // xlsx cases replace the hand-made first sheet, while csv bytes are written as they are.
        if (file.endsWith(QLatin1String(".xlsx")))
            writeZip(path(file), replaced(handMadeParts(), QStringLiteral("xl/worksheets/sheet1.xml"), bytes));
        else
            writeFile(path(file), bytes);
        Limits limits;
        if (maxCells > 0)
            limits.maxCells = maxCells;
        // Both reader paths are tried for xlsx. csv has no XML path, so its loop ends after the
        // first pass.
        for (bool quick : {true, false}) {
            if (!quick && file.endsWith(QLatin1String(".csv")))
                break;
            SetQuickScan(quick);
            QString error;
            try {
                const Sheet s = OpenWorkbook(path(file), limits)->read(0);
                // Sizes follow the far cells, while cellCount equals the row count, one cell per
                // row; memory thus follows the cells present, not the area they span.
                QCOMPARE(s.usedRows(), rows);
                QCOMPARE(s.cellCount(), qsizetype(rows));
                QCOMPARE(s.columnCount, 16384);
                QCOMPARE(s.cell(rows - 1, 16383).toString(), file.endsWith(QLatin1String(".csv")) ? QStringLiteral("v") : QString::number(rows));
                QCOMPARE(s.headers().size(), 16384);
            } catch (const Error &e) {
                error = e.message();
            }
            // Restored before the comparison, so a failing QCOMPARE cannot leave the scanner off
            // for later tests.
            SetQuickScan(true);
            // A read leaves error null, which matches the null message of the rows that expect
            // success.
            QCOMPARE(error, message);
        }
    }

    // A quote left open would take every row after it into one field: the
    // file is refused, naming where the quote opened.
    void csvQuotes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastCell"); // text of the last row's last field when read
        // %1 is the one-based row and %2 the column letter where the unmatched quote opened.
        const QString open = QStringLiteral("文件“q.csv”第 %1 行 %2 列的双引号没有配对，其后的内容会全部并入这一格，无法导入。");
        QTest::newRow("never closed") << QByteArray("编号,名称\nG1,\"螺丝\nG2,螺母\nG3,垫圈\n") << open.arg(2).arg(QStringLiteral("B")) << QString();
        // The quote opened in row 2 only closes in row 3, with text after it, so row 2, column B
        // is still what is reported.
        QTest::newRow("closed rows later, text after it") << QByteArray("编号,名称\nG1,\"螺丝\nG2,\"螺母\nG3,垫圈\n") << open.arg(2).arg(QStringLiteral("B")) << QString();
        QTest::newRow("opened in the last field") << QByteArray("编号,名称\nG1,\"螺丝") << open.arg(2).arg(QStringLiteral("B")) << QString();
        // A closed quote may span lines: G1's second field takes in the line break and the next
        // line. The last row is therefore G2, and its second field is 螺母.
        QTest::newRow("line break inside a closed quote") << QByteArray("编号,名称\nG1,\"螺丝\n规格 M6\"\nG2,螺母\n") << QString() << QStringLiteral("螺母");
        // Text after a closing quote joins the field, giving 螺丝.
        QTest::newRow("text after a quote on one line") << QByteArray("编号,名称\nG1,\"螺\"丝\n") << QString() << QStringLiteral("螺丝");
    }
    void csvQuotes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(QString, lastCell);
        writeFile(path(QStringLiteral("q.csv")), bytes);
        QString error, last;
        try {
            const Sheet s = firstSheet(path(QStringLiteral("q.csv")));
            // The last row's second field is taken only when the file is accepted. A refusal
            // leaves last null, which matches the rows that expect a refusal.
            last = s.cell(s.usedRows() - 1, 1).toString();
        } catch (const Error &e) {
            error = e.message();
        }
        QCOMPARE(error, message);
        QCOMPARE(last, lastCell);
    }

    void sheetsAndUsedRange_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("usedRows");
        QTest::addColumn<int>("columns");
        // The openpyxl sheet ends at A5 and has six header columns, so 5 rows and 6 columns. The
        // hand-made sheet reaches column D in rows 1 to 4, with the absent row 3 counted inside
        // the range.
        QTest::newRow("openpyxl") << "openpyxl.xlsx" << QStringList{"商品", "第二页", "空表"} << 5 << 6;
        QTest::newRow("libxlsxwriter") << "lxw.xlsx" << QStringList{"导出", "Sheet2"} << 4 << 2;
        QTest::newRow("hand-made") << "hand.xlsx" << QStringList{"清单", "Two"} << 4 << 4;
        QTest::newRow("xls") << "xlwt.xls" << QStringList{"旧表", "Second"} << 4 << 4;
    }
    void sheetsAndUsedRange()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QFETCH(int, usedRows);
        QFETCH(int, columns);
        auto book = OpenWorkbook(path(file));
        QCOMPARE(book->sheetNames(), names);
        const Sheet s = book->read(0);
        QCOMPARE(s.usedRows(), usedRows);
        QCOMPARE(s.columnCount, columns);
        QCOMPARE(s.headers().size(), columns);
        // Only the openpyxl book has a third sheet. It was created empty and must read with no
        // rows.
        if (names.size() > 2)
            QCOMPARE(book->read(2).usedRows(), 0);
    }

    void csv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        const QList<QStringList> plain{{"编号", "名称"}, {"A1", "螺丝"}};
        QTest::newRow("utf-8") << QByteArray("编号,名称\nA1,螺丝\n") << plain;
        QTest::newRow("utf-8 with mark, CRLF") << QByteArray("\xEF\xBB\xBF编号,名称\r\nA1,螺丝\r\n") << plain;
        // The same two rows encoded in GB18030 without a final line break; they must read exactly
        // as the UTF-8 version does.
        QTest::newRow("gb18030") << QByteArray("\xB1\xE0\xBA\xC5,\xC3\xFB\xB3\xC6\nA1,\xC2\xDD\xCB\xBF") << plain;
        QTest::newRow("tabs") << QByteArray("编号\t名称\nA1\t螺丝\n") << plain;
        QTest::newRow("quotes, commas, line breaks")
            << QByteArray("a,b\n\"x,1\",\"say \"\"hi\"\"\nnext\"\n") << QList<QStringList>{{"a", "b"}, {"x,1", "say \"hi\"\nnext"}};
        // A quote inside an unquoted field is kept, text after a closing quote joins its field,
        // and a lone CR ends the row.
        QTest::newRow("quote inside a field, text after a closing quote, lone CR")
            << QByteArray("a\"b,\"c\"d,e\r,,x") << QList<QStringList>{{"a\"b", "cd", "e"}, {"", "", "x"}};
        // The empty line stays as row 2 with no fields, so three rows are used.
        QTest::newRow("blank line keeps its number") << QByteArray("a\n\nb\n") << QList<QStringList>{{"a"}, {}, {"b"}};
    }
    void csv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        const QString file = path(QStringLiteral("t.csv"));
        writeFile(file, bytes);
        const Sheet s = firstSheet(file);
        // usedRows must equal the expected count, and every expected field is compared as text.
        // Columns past those listed are not checked.
        QCOMPARE(s.usedRows(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                QCOMPARE(s.cell(r, c).toString(), rows.at(r).at(c));
    }

    // Files that cannot be imported: each gets its own clear message.
    void refused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // A fragment shared by messages that start with the file name. The check is for
        // containment, so the fragment is enough.
        const QString damaged = QStringLiteral("不完整或已损坏");
        QTest::newRow("empty file") << "empty.xlsx" << QStringLiteral("文件“empty.xlsx”是空的，没有可导入的数据。");
        QTest::newRow("picture") << "photo.png" << QStringLiteral("文件“photo.png”不是电子表格（.xlsx、.xls 或 .csv），无法导入。");
        QTest::newRow("text named xlsx") << "text.xlsx" << QStringLiteral("文件“text.xlsx”不是电子表格（.xlsx、.xls 或 .csv），无法导入。");
        QTest::newRow("truncated") << "truncated.xlsx" << QStringLiteral("文件“truncated.xlsx”不完整或已损坏，无法读取。");
        QTest::newRow("other zip") << "other.xlsx" << QStringLiteral("文件“other.xlsx”不是 Excel 工作簿（缺少 xl/workbook.xml），无法导入。");
        QTest::newRow("missing sheet part") << "nosheet.xlsx" << damaged + QStringLiteral("，无法读取（缺少部件 xl/worksheets/sheet2.xml）。");
        QTest::newRow("missing shared strings") << "noshared.xlsx" << damaged + QStringLiteral("，无法读取（单元格 A1 的共享文字不存在）。");
        QTest::newRow("bad xml") << "badxml.xlsx" << damaged;
        QTest::newRow("encrypted zip entry") << "zipcrypto.xlsx"
                                             << QStringLiteral("文件“zipcrypto.xlsx”设置了密码保护，请在电子表格程序中取消密码后再导入。");
        QTest::newRow("password-protected workbook") << "protected.xlsx"
                                                     << QStringLiteral("文件“protected.xlsx”设置了密码保护，请在电子表格程序中取消密码后再导入。");
        QTest::newRow("broken xls") << "broken.xls" << damaged;
        QTest::newRow("binary csv") << "binary.csv" << QStringLiteral("文件“binary.csv”不是 UTF-8 或 GB18030 编码的文本，无法导入。");
        QTest::newRow("no such file") << "missing.xlsx" << QStringLiteral("无法打开文件“missing.xlsx”。");
        // Refused before FreeXL sets aside 16 million cells for it.
        QTest::newRow("xls with a used range of the whole sheet")
            << "span.xls" << QStringLiteral("文件“span.xls”的工作表“价目”的使用范围超过 4194304 个单元格，为保护本机不予读取；可在电子表格程序中另存为 .xlsx 后再导入。");
    }
    void refused()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const Parts parts = handMadeParts();
        // Every file is rebuilt for each data row, and only the one named by the row is read.
        writeFile(path(QStringLiteral("empty.xlsx")), {});
        writeFile(path(QStringLiteral("photo.png")), QByteArray("\x89PNG\r\n\x1A\n0000", 12));
        writeFile(path(QStringLiteral("text.xlsx")), "编号,名称\n");
        QFile hand(path(QStringLiteral("hand.xlsx")));
        QVERIFY(hand.open(QIODevice::ReadOnly));
        const QByteArray whole = hand.readAll();
        // Half of the hand-made archive loses the end of the file, where the zip central directory
        // sits.
        writeFile(path(QStringLiteral("truncated.xlsx")), whole.left(whole.size() / 2));
        // A valid zip that has no xl/workbook.xml.
        writeZip(path(QStringLiteral("other.xlsx")), {{QStringLiteral("word/document.xml"), "<w/>"}});
        writeZip(path(QStringLiteral("nosheet.xlsx")), without(parts, QStringLiteral("xl/worksheets/sheet2.xml")));
        writeZip(path(QStringLiteral("noshared.xlsx")), without(parts, QStringLiteral("xl/sharedStrings.xml")));
        // The first 200 bytes of kSheet1 end the XML in the middle of the sheet.
        writeZip(path(QStringLiteral("badxml.xlsx")), replaced(parts, QStringLiteral("xl/worksheets/sheet1.xml"), kSheet1.left(200)));
        // Traditional zip encryption: the "encrypted" flag on every entry.
        writeZip(path(QStringLiteral("zipcrypto.xlsx")), parts, true);
        QFile z(path(QStringLiteral("zipcrypto.xlsx")));
        QVERIFY(z.open(QIODevice::ReadWrite));
        QByteArray zb = z.readAll();
        // Bit 0 of the general-purpose flag marks an entry as encrypted. It sits at offset 8 of
        // each central directory header and offset 6 of each local header. Stored entries hold
        // plain XML, which cannot contain these signatures, so only real headers are changed.
        for (qsizetype i = zb.indexOf("PK\x01\x02"); i >= 0; i = zb.indexOf("PK\x01\x02", i + 4))
            zb[i + 8] = char(zb[i + 8] | 1);
        for (qsizetype i = zb.indexOf("PK\x03\x04"); i >= 0; i = zb.indexOf("PK\x03\x04", i + 4))
            zb[i + 6] = char(zb[i + 6] | 1);
        // The bytes keep the length they were read with, so writing from the start overwrites the
        // file in place.
        z.seek(0);
        z.write(zb);
        z.close();
        // What a spreadsheet program writes for a workbook with a password.
        QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        // The eight signature bytes plus 504 zero bytes fill a 512-byte block, followed by a
        // directory name in UTF-16LE and another 512 zero bytes. The file still carries the .xlsx
        // name.
        ole += QByteArray(504, '\0') + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32) + QByteArray(512, '\0');
        writeFile(path(QStringLiteral("protected.xlsx")), ole);
        // The same signature followed by 600 identical bytes.
        writeFile(path(QStringLiteral("broken.xls")), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x11'));
        // The explicit length of 7 keeps the NUL byte and what follows it, which a plain string
        // literal would cut off.
        writeFile(path(QStringLiteral("binary.csv")), QByteArray("a,b\n\x00\x01\xFF", 7));

        // Success gives an empty string, which contains no message, so a file that opens fails the
        // row. Containment is checked because the full text may carry more around the expected
        // part.
        const QString got = readAll(path(file));
        QVERIFY2(got.contains(message), qPrintable(got));
    }

    // Over a limit the file is refused before it is unpacked.
    void limits_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("part too large") << 0 << QStringLiteral("文件“bomb.xlsx”的部件 xl/worksheets/sheet1.xml 解压后超过 1 MB，为保护本机不予读取。");
        QTest::newRow("compression ratio") << 1 << QStringLiteral("文件“bomb.xlsx”的压缩比异常（疑似压缩炸弹），为保护本机不予读取。");
        QTest::newRow("too many parts") << 2 << QStringLiteral("文件“bomb.xlsx”包含的部件超过 7 个，为保护本机不予读取。");
        QTest::newRow("too many cells") << 3 << QStringLiteral("文件“bomb.xlsx”的单元格超过 5 个，为保护本机不予读取。");
    }
    void limits()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        QByteArray rows;
        // 60,000 rows of one cell each, about 47 bytes a row, make a sheet of roughly 2.8 MB of
        // highly repetitive markup.
        for (int r = 1; r <= 60000; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c></row>";
        const QByteArray big = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
        writeZip(path(QStringLiteral("bomb.xlsx")), replaced(handMadeParts(), QStringLiteral("xl/worksheets/sheet1.xml"), big));
        // Each data row lowers one limit: 1 MiB per part, a ratio of 5, 7 parts against the
        // workbook's 8, or 5 cells against 60,000.
        Limits l;
        if (which == 0)
            l.maxPartBytes = 1 << 20;
        if (which == 1)
            l.maxRatio = 5;
        if (which == 2)
            l.maxEntries = 7;
        if (which == 3)
            l.maxCells = 5;
        QCOMPARE(readAll(path(QStringLiteral("bomb.xlsx")), l), message);
        // With default limits the same file reads without error, so each refusal comes from its
        // lowered limit alone.
        QCOMPARE(readAll(path(QStringLiteral("bomb.xlsx"))), QString());
    }

    // Mutated workbooks: each is read or refused with a message; none
    // crashes or hangs. Parts are stored so the XML itself gets damaged.
    void fuzz()
    {
        // Fixed seed. There are 300 rounds, and each damages one random part of the hand-made
        // workbook with 1 to 6 changes: a byte replaced, the part cut, 20 bytes copied in, or up
        // to 9 bytes removed.
        QRandomGenerator rng(17);
        const Parts parts = handMadeParts();
        int refused = 0, read = 0;
        for (int round = 0; round < 300; ++round) {
            Parts p = parts;
            auto &part = p[int(rng.bounded(int(p.size())))].second;
            for (int k = 0, n = 1 + int(rng.bounded(6)); k < n && !part.isEmpty(); ++k) {
                const int at = int(rng.bounded(int(part.size())));
                switch (rng.bounded(4)) {
                case 0: part[at] = char(rng.bounded(256)); break;
                case 1: part.truncate(at); break;
                case 2: part.insert(at, part.mid(int(rng.bounded(int(part.size()))), 20)); break;
                default: part.remove(at, int(rng.bounded(10))); break;
                }
            }
            const QString file = path(QStringLiteral("fuzz.xlsx"));
            writeZip(file, p, round % 2 == 0);
            if (round % 3 == 0) { // damage the container too
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QByteArray b = f.readAll();
                // One random byte of the archive is overwritten, and the file keeps its length.
                b[int(rng.bounded(int(b.size())))] = char(rng.bounded(256));
                f.seek(0);
                f.write(b);
            }
            // Only the outcome is counted, with an empty message meaning the workbook was read.
            readAll(file).isEmpty() ? ++read : ++refused;
        }
        // A refused workbook is closed again, also when it was opened first.
        const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
        // The entries of /proc/self/fd are counted before and after the .xls rounds, so any file a
        // read or refusal leaves open changes the count.
        const auto filesBefore = openFiles();
        // xlwt's file, and Calc's with formula results and text records.
        for (const QString &name : {path(QStringLiteral("xlwt.xls")), QStringLiteral(QX_CALC_SHEETS "/fixture.xls")}) {
            QFile xls(name);
            QVERIFY(xls.open(QIODevice::ReadOnly));
            const QByteArray original = xls.readAll();
            for (int round = 0; round < 100; ++round) {
                QByteArray b = original;
                // Four random bytes are changed per round, 100 rounds for each of the two files.
                for (int k = 0; k < 4; ++k)
                    b[int(rng.bounded(int(b.size())))] = char(rng.bounded(256));
                writeFile(path(QStringLiteral("fuzz.xls")), b);
                readAll(path(QStringLiteral("fuzz.xls"))).isEmpty() ? ++read : ++refused;
            }
        }
        QCOMPARE(openFiles(), filesBefore);
        // Both counts must be non-zero, so the damage has to yield readable and refused workbooks
        // alike.
        QVERIFY(refused > 0);
        QVERIFY(read > 0);
    }

    void dateFormats_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        // An empty code leaves the decision to the built-in id. From 164 on, the code alone
        // decides: quoted text, colours, an escaped letter and General make no date, while elapsed
        // hours do.
        QTest::newRow("built-in date") << 14 << QString() << true;
        QTest::newRow("built-in number") << 2 << QString() << false;
        QTest::newRow("chinese date") << 164 << QStringLiteral("yyyy\"年\"m\"月\"d\"日\"") << true;
        QTest::newRow("quoted text only") << 165 << QStringLiteral("\"Day\" 0.00") << false;
        QTest::newRow("colour and number") << 166 << QStringLiteral("[Red]0.00;[Blue]-0.00") << false;
        QTest::newRow("elapsed hours") << 167 << QStringLiteral("[h]:mm") << true;
        QTest::newRow("escaped letter") << 168 << QStringLiteral("0.0\\d") << false;
        QTest::newRow("General") << 169 << QStringLiteral("General") << false;
    }
    void dateFormats()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, date);
        QCOMPARE(IsDateFormat(id, code), date);
    }

    // Number cells are read by a quick path; it must accept, refuse and
    // round exactly as QString::toDouble does.
    void parseNumberAgrees()
    {
        const QStringList texts{
            QStringLiteral("0"), QStringLiteral("-0"), QStringLiteral("12"), QStringLiteral("+12"), QStringLiteral("007"),
            QStringLiteral("1234.5"), QStringLiteral("-.5"), QStringLiteral("5."), QStringLiteral("0.1"), QStringLiteral("6900000000001"),
            QStringLiteral("123456789012345678901234567890"), QStringLiteral("1e5"), QStringLiteral("1E-3"), QStringLiteral("2.5e+3"),
            QStringLiteral("1e400"), QStringLiteral("1e-400"), QStringLiteral("4.9e-324"), QStringLiteral("0.30000000000000004"),
            QStringLiteral("1.7976931348623157e308"), QString(), QStringLiteral("."), QStringLiteral("-"), QStringLiteral("+"),
            QStringLiteral("+-1"), QStringLiteral("--1"), QStringLiteral("1-"), QStringLiteral("1e"), QStringLiteral("e5"),
            QStringLiteral("1.2.3"), QStringLiteral("1,234"), QStringLiteral(" 12 "), QStringLiteral("0x1A"), QStringLiteral("inf"),
            QStringLiteral("nan"), QStringLiteral("１２"), QStringLiteral("12元"), QString(60, QLatin1Char('9'))};
        for (const QString &t : texts) {
            bool okQt = false, okOurs = false;
            const double want = t.toDouble(&okQt);
            const double got = ParseNumber(t, &okOurs);
            QVERIFY2(okOurs == okQt, qPrintable(t));
            if (okQt)
                QVERIFY2(std::memcmp(&want, &got, sizeof want) == 0, qPrintable(QStringLiteral("%1: %2 against %3").arg(t).arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
            // The worksheet scanner's path on the raw bytes: when it decides, it agrees.
            double quick = 0;
            if (ParsePlainNumber(t.toUtf8(), quick)) {
                QVERIFY2(okQt, qPrintable(t));
                QVERIFY2(std::memcmp(&want, &quick, sizeof want) == 0, qPrintable(t));
            }
        }
    }

    // Workbooks LibreOffice Calc wrote from tests/core/sheets/fixture.fods
    // (make-fixtures.sh), read cell by cell against the csv Calc wrote of
    // the same sheet "as shown": every value and its displayed text come
    // through, formula results of .xls files included.
    void madeByCalc_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("shownCsv");
        QTest::newRow("xlsx") << "fixture.xlsx" << 0 << "goods.csv";
        QTest::newRow("xls") << "fixture.xls" << 0 << "goods.csv";
        QTest::newRow("xlsx, merged cells") << "fixture.xlsx" << 1 << "second.csv";
        QTest::newRow("xls, merged cells") << "fixture.xls" << 1 << "second.csv";
        QTest::newRow("csv utf-8") << "goods.csv" << 0 << "goods.csv";
        QTest::newRow("csv gb18030") << "goods-gb18030.csv" << 0 << "goods.csv";
    }
    void madeByCalc()
    {
        QFETCH(QString, file);
        QFETCH(int, sheet);
        QFETCH(QString, shownCsv);
        const QString dir = QStringLiteral(QX_CALC_SHEETS);
        QFile f(dir + QLatin1Char('/') + shownCsv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The expected grid is Calc's own csv of the sheet, decoded with DecodeText and split with
        // ParseCsv.
        const QList<QStringList> expected = ParseCsv(DecodeText(f.readAll()));
        const Sheet s = OpenWorkbook(dir + QLatin1Char('/') + file)->read(sheet);
        // A last csv record with no text at all is not a used row; for example, 11 parsed records
        // ending in an empty one expect 10 used rows.
        QCOMPARE(s.usedRows(), int(expected.size()) - (expected.last().join(QString()).isEmpty() ? 1 : 0));
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < expected.at(r).size(); ++c) {
                const QVariant v = s.cell(r, c);
                QString shown = s.shown(r, c);
                // Without a shown text, the value is turned into what Calc writes: TRUE or FALSE
                // for booleans, NumberText for doubles, the code for errors, and otherwise the
                // plain text.
                if (shown.isNull()) {
                    if (v.typeId() == QMetaType::Bool)
                        shown = v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    else if (v.typeId() == QMetaType::Double)
                        shown = NumberText(v.toDouble());
                    else if (v.canConvert<CellError>() && v.typeId() == qMetaTypeId<CellError>())
                        shown = v.value<CellError>().code;
                    else
                        shown = v.toString();
                }
                QVERIFY2(shown == expected.at(r).at(c), qPrintable(QStringLiteral("%1%2: “%3”, Calc shows “%4”")
                                                                   .arg(ColumnLetters(c)).arg(r + 1).arg(shown, expected.at(r).at(c))));
            }
    }

    // Formula cells keep their cached result, typed, in both workbook kinds.
    void calcFormulaResults_data()
    {
        QTest::addColumn<QString>("cellRef");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("number") << "E2" << QVariant(37.5);
        QTest::newRow("text") << "A3" << QVariant(QStringLiteral("A-001-X"));
        QTest::newRow("true") << "L2" << QVariant(true);
        QTest::newRow("false") << "L3" << QVariant(false);
        QTest::newRow("error") << "E3" << QVariant::fromValue(CellError{QStringLiteral("#DIV/0!")});
        QTest::newRow("number next to them") << "C2" << QVariant(12.5);
        QTest::newRow("date") << "G2" << QVariant(QDate(2024, 1, 15));
        QTest::newRow("time of day") << "H2" << QVariant(QDateTime(QDate(1899, 12, 31), QTime(8, 15)));
    }
    void calcFormulaResults()
    {
        QFETCH(QString, cellRef);
        QFETCH(QVariant, expected);
        // Only single-letter columns are parsed: E2 gives column 4 and row 1.
        const int col = cellRef.at(0).unicode() - u'A', row = cellRef.mid(1).toInt() - 1;
        // Both Calc files must give the same typed value at that cell.
        for (const char *file : {"fixture.xls", "fixture.xlsx"}) {
            const Sheet s = OpenWorkbook(QStringLiteral(QX_CALC_SHEETS "/") + QLatin1String(file))->read(0);
            const QVariant v = s.cell(row, col);
            QVERIFY2(v.typeId() == expected.typeId() && v == expected, file);
        }
    }

    void shownNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading zeros") << 124.0 << "00000" << "00124";
        QTest::newRow("general") << 0.1 << "General" << "0.1";
        // 1.005 is stored slightly below 1.005 in binary, yet the expected text rounds it up to
        // 1.01.
        QTest::newRow("two decimals, tie") << 1.005 << "0.00" << "1.01";
        QTest::newRow("percent") << 0.125 << "0%" << "13%";
        QTest::newRow("currency, own negative") << -1234.0 << "[$¥]#,##0.00;\\-[$¥]#,##0.00" << "-¥1,234.00";
        QTest::newRow("locale currency") << 12800.5 << "[$¥-804]#,##0.00" << "¥12,800.50";
        QTest::newRow("parentheses") << -1234.0 << "#,##0.00;\\(#,##0.00\\)" << "(1,234.00)";
        QTest::newRow("quoted text") << 3.25 << "\"No.\"0.00" << "No.3.25";
        // Serial 45306 is 15 January 2024. Backslash-escaped and quoted characters must give the
        // same text.
        QTest::newRow("chinese date") << 45306.0 << "yyyy\\年m\\月d\\日" << "2024年1月15日";
        QTest::newRow("quoted chinese date") << 45306.0 << "yyyy\"年\"m\"月\"d\"日\"" << "2024年1月15日";
        QTest::newRow("iso date") << 45291.0 << "yyyy-mm-dd" << "2023-12-31";
        // 0.34375 of a day is 8.25 hours, 08:15. Below, 0.999652777777778 is 86,370 seconds,
        // 23:59:30, where the mm after h means minutes.
        QTest::newRow("time of day") << 0.34375 << "hh:mm" << "08:15";
        QTest::newRow("minutes before seconds") << 0.999652777777778 << "h:mm:ss" << "23:59:30";
        QTest::newRow("afternoon") << 0.75 << "h:mm AM/PM" << "6:00 PM";
        QTest::newRow("chinese afternoon") << 0.75 << "上午/下午h\"时\"mm\"分\"" << "下午6时00分";
        // 1.5 days in elapsed hours is 36, with no wrap at 24.
        QTest::newRow("elapsed hours") << 1.5 << "[h]:mm" << "36:00";
        QTest::newRow("month and day") << 45306.0 << "m\"月\"d\"日\"" << "1月15日";
        QTest::newRow("date and time") << 45306.5 << "yyyy/m/d h:mm" << "2024/1/15 12:00";
        // The third section serves zero, so 0 shows as a dash.
        QTest::newRow("zero section") << 0.0 << "0.00;-0.00;\"-\"" << "-";
    }
    void shownNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(ShowNumber(value, code), expected);
    }

    // Numbers as a spreadsheet shows them in a csv or a text cell.
    void shownNumberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("percent") << "13%" << true << 0.13;
        QTest::newRow("percent with decimals") << "12.5%" << true << 0.125;
        QTest::newRow("yen, grouped") << "¥12,800.50" << true << 12800.5;
        QTest::newRow("full-width yen") << "￥128" << true << 128.0;
        QTest::newRow("dollar") << "$3.5" << true << 3.5;
        // The comma in 7,50 is not followed by three digits, so it cannot be a group separator and
        // the text is refused. 750 € reads.
        QTest::newRow("euro after") << "7,50 €" << false << 0.0;
        QTest::newRow("euro after, plain") << "750 €" << true << 750.0;
        QTest::newRow("sign before currency") << "-¥1,234.00" << true << -1234.0;
        QTest::newRow("sign after currency") << "¥-1,234.00" << true << -1234.0;
        QTest::newRow("parentheses") << "(1,234.00)" << true << -1234.0;
        QTest::newRow("full-width digits and sign") << "－１２３．５" << true << -123.5;
        QTest::newRow("full-width percent") << "１３％" << true << 0.13;
        // Digit groups must come in threes and only before the point.
        QTest::newRow("groups of three only") << "1,23,456" << false << 0.0;
        QTest::newRow("group after the point") << "1.234,5" << false << 0.0;
        QTest::newRow("two signs") << "--5" << false << 0.0;
        QTest::newRow("sign in parentheses") << "(-5)" << false << 0.0;
        QTest::newRow("two currencies") << "¥5$" << false << 0.0;
        QTest::newRow("words") << "约12元" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void shownNumberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double got = 0;
        QCOMPARE(ParseShownNumber(text, got), ok);
        if (ok)
            QCOMPARE(got, value);
    }

    // Only text a spreadsheet would start a formula with is guarded; the
    // csv reader takes the guard off again, so the text comes back as it was.
    void formulaGuard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("guarded");
        QTest::newRow("formula") << "=1+2" << true;
        QTest::newRow("call after a sign") << "@SUM(A1)" << true;
        // A sign followed by an expression is guarded, while the temperature range, the phone
        // number and the negative number below start with a sign but are not.
        QTest::newRow("link to a program") << "-2+3+cmd|' /C calc'!A0" << true;
        QTest::newRow("reference after a sign") << "+A1" << true;
        QTest::newRow("temperature range") << "-20~80℃" << false;
        QTest::newRow("phone number") << "+86 21 5555 0123" << false;
        QTest::newRow("negative number") << "-5" << false;
        QTest::newRow("mail name") << "@张三" << false;
        QTest::newRow("plain") << "螺丝" << false;
        QTest::newRow("quote before a formula") << "'=1+2" << true;
        QTest::newRow("quote before text") << "'abc" << false;
    }
    void formulaGuard()
    {
        QFETCH(QString, text);
        QFETCH(bool, guarded);
        // The text overload and the UTF-8 byte overload must decide alike.
        QCOMPARE(NeedsFormulaGuard(QStringView(text)), guarded);
        QCOMPARE(NeedsFormulaGuard(QByteArrayView(text.toUtf8())), guarded);
        const QString file = path(QStringLiteral("guard.csv"));
        // Guarded texts are written with one leading quote, and reading the csv back must drop
        // exactly that quote. For example, '=1+2 is written as ''=1+2 and comes back as '=1+2,
        // while 'abc is written as it is and keeps its quote.
        writeFile(file, (QStringLiteral("h\n") + (guarded ? QStringLiteral("'") : QString()) + text + QStringLiteral("\n")).toUtf8());
        QCOMPARE(firstSheet(file).cell(1, 0).toString(), text);
    }

    // Another writer's .xls (xlwt): numbers and their formats come from the
    // records as well.
    void xlsRecordsOfAnotherWriter()
    {
        const Sheet s = firstSheet(path(QStringLiteral("xlwt.xls")));
        QCOMPARE(s.cell(1, 2), QVariant(12.5));
        // The shown text comes from the YYYY-MM-DD format the script gave the date cell.
        QCOMPARE(s.shown(1, 3), QStringLiteral("2023-12-31"));
    }
};

// The test class is defined only in this file; this function hands a new instance to its caller,
// which then owns it.
QObject *makeSpreadsheetTests() { return new SpreadsheetTests; }

#include "SpreadsheetTests.moc"
