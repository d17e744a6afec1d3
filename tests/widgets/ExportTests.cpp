// Export of a grid's rows: the extension rule, the dialog, and every format
// read back (the workbook through unzip and an XML reader of its own); the
// print preview and its PDF.
#include "GridFixture.h"

#include "core/Error.h"
#include "core/Import.h"
#include "core/Spreadsheet.h"
#include "widgets/DialogHooks.h"
#include "widgets/Export.h"
#include "widgets/MessageBox.h"

#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QXmlStreamReader>

using namespace qx;
using namespace qx::ui;

namespace {

// Reads the whole file as bytes and, when bom is given, reports whether it starts with the
// three-byte UTF-8 byte order mark. The mark is stripped before decoding so it never reaches the
// comparisons. A file that cannot be opened yields an empty string, so later comparisons fail
// instead of crashing.
QString readUtf8(const QString &path, bool *bom = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray b = f.readAll();
    if (bom)
        *bom = b.startsWith("\xEF\xBB\xBF");
    if (b.startsWith("\xEF\xBB\xBF"))
        b = b.mid(3);
    return QString::fromUtf8(b);
}

// Runs the external unzip tool with -p, which writes only the named entry to standard output. That
// output is decoded as UTF-8. A run longer than 30 seconds or a nonzero exit code yields an empty
// string, which the xlsx test reports with its own message.
QString unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Cells of the first sheet: reference -> (type attribute, style attribute, text).
struct Cell {
    // type is the cell's t attribute, empty for numbers and dates. style is its s attribute, an
    // index into the styles part. text is the joined content of its v or t children.
    QString type, style, text;
};
// Walks the sheet XML once, keeping the reference of the cell currently open. A c start element
// records its r, t and s attributes. v or t elements inside that cell append their text, so
// several t runs of one inline string join. The c end element clears the reference, so text
// outside any cell is dropped.
QHash<QString, Cell> readSheet(const QString &xml)
{
    QHash<QString, Cell> cells;
    QXmlStreamReader r(xml);
    QString ref;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("c")) {
            ref = r.attributes().value(QLatin1String("r")).toString();
            // A second cell with the same reference replaces the first entry rather than merging
            // with it.
            cells[ref] = {r.attributes().value(QLatin1String("t")).toString(), r.attributes().value(QLatin1String("s")).toString(), {}};
        } else if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")) && !ref.isEmpty()) {
            cells[ref].text += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("c")) {
            ref.clear();
        }
    }
    return cells;
}

QString rtfDecoded(const QString &rtf)
{
    QString out = rtf;
    // The pattern is a backslash, a u, an optionally negative decimal number, and the literal
    // question mark used as the fallback character.
    static const QRegularExpression u(QStringLiteral("\\\\u(-?\\d+)\\?"));
    QRegularExpressionMatch m;
    // Each pass searches again from the start of the string, because every replacement shifts the
    // positions after it.
    while ((m = u.match(out)).hasMatch()) {
        int n = m.captured(1).toInt();
        // RTF writes units above 32767 as signed 16-bit numbers, so adding 65536 maps them back.
        // For example, -26586 becomes 38950.
        if (n < 0)
            n += 65536;
        out.replace(m.capturedStart(), m.capturedLength(), QChar(n));
    }
    return out;
}

// These cases call only the pure name and filter functions, so they need no rows or grid.
class ExportFormatTests : public QObject {
    Q_OBJECT
private slots:
    // The rows show the naming rule. The format's extension is appended unless the name already
    // ends in a dot plus that extension, in any letter case. Another format's extension stays, and
    // the right one is added after it, as in a.rtf.txt becoming a.rtf.txt.rtf. Matching letters
    // without a dot still get the extension.
    void fileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "报表" << int(ExportFormat::Xlsx) << "报表.xlsx";
        QTest::newRow("upper case kept") << "报表.XLSX" << int(ExportFormat::Xlsx) << "报表.XLSX";
        QTest::newRow("wrong extension") << "报表.txt" << int(ExportFormat::Csv) << "报表.txt.csv";
        QTest::newRow("csv kept") << "/tmp/a/报表.csv" << int(ExportFormat::Csv) << "/tmp/a/报表.csv";
        QTest::newRow("mixed case htm") << "报表.Htm" << int(ExportFormat::Html) << "报表.Htm";
        QTest::newRow("rtf") << "a.rtf.txt" << int(ExportFormat::Rtf) << "a.rtf.txt.rtf";
        QTest::newRow("text") << "清单" << int(ExportFormat::Text) << "清单.txt";
        QTest::newRow("letters without a dot") << "报表xlsx" << int(ExportFormat::Xlsx) << "报表xlsx.xlsx";
    }
    void fileName()
    {
        QFETCH(QString, chosen);
        QFETCH(int, format);
        QFETCH(QString, expected);
        // The format travels as an int column and is cast back to the enum here.
        QCOMPARE(ExportFileName(chosen, ExportFormat(format)), expected);
    }

    // The order matters: the dialog test picks filters by index, with 0 for the workbook and 1 for
    // csv.
    void filters()
    {
        QCOMPARE(ExportFilters(), (QStringList{"Microsoft Excel 工作簿 (*.xlsx)", "Comma separated values (*.csv)",
                                               "HTML file (*.htm)", "Rich Text Format (*.rtf)", "Text files (*.txt)"}));
    }
};

// Before each test function, init builds a fresh scratch database and temporary directory and
// installs a message hook. The hook records every message box and answers it with m_answer.
// cleanup removes the hook first and then drops both resources.
class ExportTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Every output file goes here. Resetting the QTemporaryDir deletes the directory with its
    // files, since auto-removal is on by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<MessageRecord> m_messages;
    // Returned by the hook as the user's answer to a question box. The dialog test sets it to
    // false to decline replacing a file.
    bool m_answer = true;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Layout 6 with a two-level title pair; the remark column hidden.
    std::unique_ptr<gridfx::Rig> rig()
    {
        // The caption update gives the shipping column the two-level title 金额|运费. columnsAsShown
        // expects it exported as 金额-运费, with the levels joined by a dash. The footer text 合计 is
        // looked for in the printed PDF.
        gridfx::addLayout(6, {{QStringLiteral("MultiTitle"), 1}, {QStringLiteral("EhSumList"), 0}, {QStringLiteral("EhFootText"), QStringLiteral("合计")}});
        gridfx::addShipmentColumns(6);
        Query(QStringLiteral("update DicGrids set Caption = ? where FieldName = ?"), {QStringLiteral("金额|运费"), QStringLiteral("SendShipping")});
        auto r = std::make_unique<gridfx::Rig>(6);
        // Every export must leave out this hidden column. html checks that its title is absent,
        // and xlsx checks that no seventh column exists.
        r->grid->setColumnVisible(QStringLiteral("SendRemark"), false);
        return r;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_dir = std::make_unique<QTemporaryDir>();
        gridfx::addShipments();
        // Text that needs quoting, and text a spreadsheet would run as a formula.
        Query(QStringLiteral("update TSend set SendGoods = ? where SendCode = 'S002'"), {QStringLiteral("电缆, \"粗\"")});
        Query(QStringLiteral("update TSend set SendGoods = ? where SendCode = 'S003'"), {QStringLiteral("=1+2")});
        m_messages.clear();
        m_answer = true;
        // The hook captures this, which is why cleanup clears it before the fixture's resources
        // go.
        SetMessageHook([this](const MessageRecord &m) {
            m_messages << m;
            return m_answer;
        });
    }
    void cleanup()
    {
        SetMessageHook(nullptr);
        m_db.reset();
        m_dir.reset();
    }

    // Export columns follow the grid's visible columns in order, with the hidden remark column
    // skipped. Each carries its title, display format, type and width.
    void columnsAsShown()
    {
        auto r = rig();
        const QList<ExportColumn> cols = ExportColumns(r->grid.get());
        QStringList titles;
        for (const ExportColumn &c : cols)
            titles << c.title;
        QCOMPARE(titles, (QStringList{"单据编号", "单据日期", "包裹货物", "包裹数量", "单价", "金额-运费"}));
        // Index 4 is the price column, whose display format also reaches the workbook's number
        // style.
        QCOMPARE(cols.at(4).format, QStringLiteral("0.00"));
        QCOMPARE(cols.at(1).type, ColType::Date);
    }

    // In csv, a field containing a comma or quote is enclosed in quotes, and inner quotes are
    // doubled. In txt, the same text stays bare between tabs. Both formats prefix a leading equals
    // sign with an apostrophe, so a spreadsheet reads it as text.
    void delimitedText_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("row2goods");
        QTest::addColumn<QString>("row3goods");
        QTest::newRow("csv") << int(ExportFormat::Csv) << "," << "\"电缆, \"\"粗\"\"\"" << "'=1+2";
        QTest::newRow("txt") << int(ExportFormat::Text) << "\t" << "电缆, \"粗\"" << "'=1+2";
    }
    void delimitedText()
    {
        QFETCH(int, format);
        QFETCH(QString, sep);
        QFETCH(QString, row2goods);
        QFETCH(QString, row3goods);
        auto r = rig();
        const QString file = path(QStringLiteral("out.") + ExportExtension(ExportFormat(format)));
        ExportGridTo(r->grid.get(), file, ExportFormat(format));
        bool bom = false;
        // Lines end with CRLF, and the file must start with the UTF-8 byte order mark.
        const QStringList lines = readUtf8(file, &bom).split(QStringLiteral("\r\n"));
        QVERIFY(bom);
        QCOMPARE(lines.size(), 7); // titles, five rows, and the empty rest after the last line end
        QCOMPARE(lines.at(0), QStringList({"单据编号", "单据日期", "包裹货物", "包裹数量", "单价", "金额-运费"}).join(sep));
        QCOMPARE(lines.at(1), QStringList({"S001", "2026-05-04", "螺丝", "10", "3.50", "2.50"}).join(sep));
        QCOMPARE(lines.at(2), QStringList({"S002", "2026-05-01", row2goods, "2", "12.25", "5.00"}).join(sep));
        // Splitting row 3 on commas in csv is sound only because that row has no quoted comma.
        // Index 2 is the goods column.
        QCOMPARE(lines.at(3).split(sep == QLatin1String(",") ? QStringLiteral(",") : sep).at(2), row3goods);
        QCOMPARE(lines.at(6), QString());
    }

    // Filtered rows and a chosen row: the grid's rows, not the table's.
    void rowsAsShown()
    {
        auto r = rig();
        // The LIKE-style wildcard keeps two of the five rows, so the file has a header plus two
        // rows. Empty pieces are skipped when counting.
        r->data->setFilter(QStringLiteral("SendComp"), QStringLiteral("圆%"));
        ExportGridTo(r->grid.get(), path(QStringLiteral("f.csv")), ExportFormat::Csv);
        QCOMPARE(readUtf8(path(QStringLiteral("f.csv"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 3);
        r->grid->setCurrentIndex(r->index(1, QStringLiteral("SendCode")));
        // Passing false exports only the current row. In the filtered grid, row 1 is S005.
        ExportGridTo(r->grid.get(), path(QStringLiteral("one.csv")), ExportFormat::Csv, false);
        const QStringList lines = readUtf8(path(QStringLiteral("one.csv"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("S005,")));
    }

    // Rows the data set has not read are written too, straight from its
    // statement, unless the grid shows only some of them.
    void rowsNotReadYet()
    {
        // This inserts 300 rows, X000 to X299. The first 100 get one goods category and the rest
        // another. Dates run from 2026-01-01, so X299 falls on day 300 of the year, 2026-10-27.
        for (int i = 0; i < 300; ++i)
            InsertRow(QStringLiteral("TSend"), {{QStringLiteral("SendCode"), QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'))},
                                                {QStringLiteral("SendGoods"), i < 100 ? QStringLiteral("甲类") : QStringLiteral("乙类")},
                                                {QStringLiteral("SendDate"), QDate(2026, 1, 1).addDays(i)}});
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        DataSet data;
        data.setQuery(QStringLiteral("select * from TSend where SendCode like ? order by SendCode"), {QStringLiteral("X%")});
        // open reads only the first 50 rows. The other 250 stay unread in the statement.
        data.setBatchSize(50);
        data.open();
        DataGrid grid;
        grid.setDataSet(&data);
        TDicGrid s;
        BuildGrid(s, &grid, 6);
        const auto lines = [&](const QString &name) {
            return readUtf8(path(name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        };
        ExportGridTo(&grid, path(QStringLiteral("all.csv")), ExportFormat::Csv);
        QStringList all = lines(QStringLiteral("all.csv"));
        // 301 lines are the header plus 300 rows. The four trailing commas are the empty number,
        // price, shipping and remark fields of a row without them.
        QCOMPARE(all.size(), 301);
        QCOMPARE(all.at(300), QStringLiteral("X299,2026-10-27,乙类,,,,"));
        QVERIFY(data.canFetchMore()); // written without being kept
        // A category filter that every row read so far passes still counts.
        grid.setDataFilter(QStringLiteral("SendGoods"), QStringLiteral("甲%"));
        // All 50 rows read so far are X000 to X049, which pass the filter, so the count does not
        // change. The export must still apply the filter to the streamed rows.
        QCOMPARE(data.rowCount(), 50);
        ExportGridTo(&grid, path(QStringLiteral("some.xlsx")), ExportFormat::Xlsx);
        const QHash<QString, Cell> cells = readSheet(unzipEntry(path(QStringLiteral("some.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml")));
        QVERIFY(cells.contains(QStringLiteral("A101")));
        QVERIFY(!cells.contains(QStringLiteral("A102")));
        // 100 rows match, so the header sits in row 1 and X000 to X099 fill A2 to A101.
        QCOMPARE(cells.value(QStringLiteral("A101")).text, QStringLiteral("X099"));
    }

    // Rows read straight from the statement are written exactly as rows read
    // through the data set.
    void streamedRowsWrittenAlike_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(ExportFormat::Csv);
        QTest::newRow("txt") << int(ExportFormat::Text);
        QTest::newRow("htm") << int(ExportFormat::Html);
    }
    void streamedRowsWrittenAlike()
    {
        QFETCH(int, format);
        // Each text is a case a writer can get wrong: a separator with quotes, a formula, a
        // leading minus, edge spaces, a tab, and plain text. Row i gets texts[i % 6].
        const QStringList texts{QStringLiteral("逗号,引号\"在内"), QStringLiteral("=SUM(A1)"), QStringLiteral("-减号"),
                                QStringLiteral(" 前后空格 "), QStringLiteral("制表\t符"), QStringLiteral("普通")};
        for (int i = 0; i < 120; ++i) {
            QVariantMap row{{QStringLiteral("SendCode"), QStringLiteral("Y%1").arg(i, 3, 10, QLatin1Char('0'))},
                            {QStringLiteral("SendGoods"), texts.at(i % texts.size())},
                            {QStringLiteral("SendNumber"), i % 4 == 0 ? QVariant() : QVariant(i * 1.5 - 30)},
                            // Ties of the shown value: 0.13 and 1.01 whichever way the rows come.
                            {QStringLiteral("SendPrice"), i % 3 == 0   ? QVariant(-0.001)
                                                          : i % 5 == 1 ? QVariant(0.125)
                                                          : i % 5 == 2 ? QVariant(1.005)
                                                                       : QVariant(i / 7.0)},
                            {QStringLiteral("SendShipping"), 1e6 + i},
                            {QStringLiteral("SendRemark"), i % 5 == 0 ? QVariant(QStringLiteral("第一行\n第二行")) : QVariant()}};
            // Every sixth row, starting at row 0, gets no date, so empty date fields are written
            // too.
            if (i % 6)
                row.insert(QStringLiteral("SendDate"), QDate(2025, 12, 25).addDays(i));
            InsertRow(QStringLiteral("TSend"), row);
        }
        gridfx::addLayout(6, {{QStringLiteral("EhDrawMemoText"), 1}});
        gridfx::addShipmentColumns(6);
        DataSet data;
        data.setQuery(QStringLiteral("select * from TSend where SendCode like ? order by SendCode"), {QStringLiteral("Y%")});
        // Only 30 of the 120 rows are read at open. The grid export must stream the other 90.
        data.setBatchSize(30);
        data.open();
        DataGrid grid;
        grid.setDataSet(&data);
        TDicGrid s;
        BuildGrid(s, &grid, 6);
        const QString ext = ExportExtension(ExportFormat(format));
        ExportGridTo(&grid, path(QStringLiteral("streamed.") + ext), ExportFormat(format));
        QVERIFY(data.canFetchMore());
        const QList<ExportColumn> cols = ExportColumns(&grid);
        // These writers read through the data set itself, which pulls every row in. The check
        // after them confirms that.
        if (ExportFormat(format) == ExportFormat::Csv)
            WriteCsv(cols, &data, path(QStringLiteral("read.") + ext));
        else if (ExportFormat(format) == ExportFormat::Text)
            WriteText(cols, &data, path(QStringLiteral("read.") + ext));
        else
            WriteHtml(cols, &data, path(QStringLiteral("read.") + ext), {}, QStringLiteral("streamed"));
        QVERIFY(!data.canFetchMore());
        const QString streamed = readUtf8(path(QStringLiteral("streamed.") + ext));
        // Memo line breaks stay inside their quoted field in csv and txt.
        QCOMPARE(streamed.count(QStringLiteral("\n")), ExportFormat(format) == ExportFormat::Html ? 129 : 121 + 24);
        QCOMPARE(streamed, readUtf8(path(QStringLiteral("read.") + ext)));
        // Builds a pattern that matches the value only as a whole field. A field is bounded by a
        // line start or end, a comma, a tab, an HTML tag edge, or the CR of a line end. So 0.13
        // does not match inside 10.13.
        const auto fieldOf = [](const char *value) {
            return QRegularExpression(QStringLiteral("(^|[,\\t>])%1($|[,\\t<\\r])").arg(QRegularExpression::escape(QLatin1String(value))),
                                      QRegularExpression::MultilineOption);
        };
        // 0.125 and 1.005 at two decimals must show 0.13 and 1.01. Rounding the binary double
        // would give 0.12 or 1.00, since 1.005 is stored just below itself.
        QVERIFY(streamed.contains(fieldOf("0.13")));
        QVERIFY(streamed.contains(fieldOf("1.01")));
        QVERIFY(!streamed.contains(fieldOf("0.12")));
        QVERIFY(!streamed.contains(fieldOf("1.00")));
    }

    // Export, then import into the same table: every kind of column comes
    // back as it was, formula guards, separators, spaces, leading zeros and
    // memo line breaks included.
    void importedBack_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("xlsx") << int(ExportFormat::Xlsx);
        QTest::newRow("csv") << int(ExportFormat::Csv);
        QTest::newRow("txt") << int(ExportFormat::Text);
    }
    void importedBack()
    {
        QFETCH(int, format);
        // Each text is one that a spreadsheet or a reader could turn into a number, formula or
        // date, or trim. Examples are a leading plus or minus, leading zeros, an apostrophe, an @
        // and edge spaces.
        const QStringList texts{QStringLiteral("-20~80℃"), QStringLiteral("+86 21 5555 0123"), QStringLiteral("'=x"),
                                QStringLiteral(" 空格 "), QStringLiteral("00124"), QStringLiteral("@SUM(A1)"), QStringLiteral("制表\t符"),
                                QStringLiteral("\"引号\"开头")};
        for (int i = 0; i < texts.size(); ++i)
            InsertRow(QStringLiteral("TSend"), {{QStringLiteral("SendCode"), QStringLiteral("R%1").arg(i)},
                                                {QStringLiteral("SendGoods"), texts.at(i)},
                                                {QStringLiteral("SendDate"), QDate(2024, 2, 29).addDays(i)},
                                                {QStringLiteral("SendNumber"), 0.0 - 1.5 * i},
                                                {QStringLiteral("SendPrice"), 0.13 * i},
                                                {QStringLiteral("SendRemark"), i % 2 ? QVariant(QStringLiteral("一\n\n三,\"四\"")) : QVariant()}});
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        const QString columns = QStringLiteral("SendCode, SendDate, SendGoods, SendNumber, SendPrice, SendShipping, SendRemark");
        // Turns each row into one pipe-joined string. Numbers use 12 significant digits and nulls
        // become empty, so 0.13 * 3, stored as 0.39000000000000001, compares as 0.39.
        const auto rows = [&] {
            QStringList out;
            QSqlQuery q = Query(QStringLiteral("select %1 from TSend order by SendCode").arg(columns));
            while (NextRow(q)) {
                QStringList r{q.value(0).toString(), toDate(q.value(1)).toString(Qt::ISODate), q.value(2).toString()};
                for (int i = 3; i < 6; ++i)
                    r << (q.value(i).isNull() ? QString() : QString::number(q.value(i).toDouble(), 'g', 12));
                r << q.value(6).toString();
                out << r.join(QLatin1Char('|'));
            }
            return out;
        };
        const QStringList before = rows();
        const QString file = path(QStringLiteral("back.") + ExportExtension(ExportFormat(format)));
        QList<ExportColumn> cols;
        {
            gridfx::Rig r(6);
            cols = ExportColumns(r.grid.get());
            ExportGridTo(r.grid.get(), file, ExportFormat(format));
        }
        Query(QStringLiteral("delete from TSend"));
        // Every format is read back through the same workbook reader, using its first sheet.
        const sheet::Sheet s = sheet::OpenWorkbook(file)->read(0);
        QCOMPARE(s.headers().size(), cols.size());
        QList<import::MapLine> map;
        // Maps file column i to the field of export column i, matched by the exported header.
        for (int i = 0; i < cols.size(); ++i)
            map << import::MapLine{cols.at(i).field, i, s.headers().at(i)};
        import::Target t;
        t.table = QStringLiteral("TSend");
        // Every exported row must insert, and the rows read afterwards must equal the ones before.
        QCOMPARE(import::ImportRows(s, t, map).inserted, before.size());
        QCOMPARE(rows(), before);
    }

    void html()
    {
        auto r = rig();
        ExportGridTo(r->grid.get(), path(QStringLiteral("out.htm")), ExportFormat::Html);
        const QString s = readUtf8(path(QStringLiteral("out.htm")));
        QVERIFY(s.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(s.contains(QStringLiteral("<th>单据编号</th><th>单据日期</th>")));
        QVERIFY(s.contains(QStringLiteral("<th>金额-运费</th></tr>")));
        // Number cells get class n, and the price keeps its 0.00 format.
        QVERIFY(s.contains(QStringLiteral("<td>S001</td><td>2026-05-04</td><td>螺丝</td><td class=\"n\">10</td><td class=\"n\">3.50</td>")));
        QVERIFY(s.contains(QStringLiteral("<td>电缆, &quot;粗&quot;</td>")));
        // Six rows are the header plus the five data rows.
        QCOMPARE(s.count(QStringLiteral("<tr>")), 6);
        QVERIFY(!s.contains(QStringLiteral("备注")));
    }

    void rtf()
    {
        auto r = rig();
        ExportGridTo(r->grid.get(), path(QStringLiteral("out.rtf")), ExportFormat::Rtf);
        const QString raw = readUtf8(path(QStringLiteral("out.rtf")));
        QVERIFY(raw.startsWith(QStringLiteral("{\\rtf1")));
        QVERIFY(raw.trimmed().endsWith(QLatin1Char('}')));
        QCOMPARE(raw.count(QLatin1Char('{')), raw.count(QLatin1Char('}')));
        for (QChar c : raw)
            QVERIFY(c.unicode() < 0x80); // everything else is escaped
        const QString s = rtfDecoded(raw);
        // Six \row markers are the header plus five data rows. Titles are bold, text is
        // left-aligned and numbers are right-aligned.
        QCOMPARE(s.count(QStringLiteral("\\row")), 6);
        QVERIFY(s.contains(QStringLiteral("{\\b 单据编号}\\cell")));
        QVERIFY(s.contains(QStringLiteral("\\ql 螺丝\\cell")));
        QVERIFY(s.contains(QStringLiteral("\\qr 3.50\\cell")));
        // 1350 twips is 90 pixels at 15 twips per pixel, which is 1440 twips per inch over 96
        // pixels.
        QVERIFY(s.contains(QStringLiteral("\\cellx1350"))); // 90 pixels
    }

    // Numbers stay numbers and dates stay dates.
    void xlsx()
    {
        auto r = rig();
        const QString file = path(QStringLiteral("out.xlsx"));
        ExportGridTo(r->grid.get(), file, ExportFormat::Xlsx);
        const QString sheet = unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY2(!sheet.isEmpty(), "unzip could not read the workbook");
        const QHash<QString, Cell> cells = readSheet(sheet);
        QCOMPARE(cells.value(QStringLiteral("A1")).text, QStringLiteral("单据编号"));
        QCOMPARE(cells.value(QStringLiteral("F1")).text, QStringLiteral("金额-运费"));
        QVERIFY(!cells.contains(QStringLiteral("G1")));
        QCOMPARE(cells.value(QStringLiteral("A2")).text, QStringLiteral("S001"));
        // A string cell may be inline (inlineStr or str) or shared (s).
        QVERIFY(cells.value(QStringLiteral("A2")).type.contains(QLatin1String("Str"), Qt::CaseInsensitive)
                || cells.value(QStringLiteral("A2")).type == QLatin1String("s"));
        QCOMPARE(cells.value(QStringLiteral("C3")).text, QStringLiteral("电缆, \"粗\""));
        QCOMPARE(cells.value(QStringLiteral("C4")).text, QStringLiteral("=1+2")); // a string, not a formula
        // Number cells carry no type (numbers) and their value as read.
        QCOMPARE(cells.value(QStringLiteral("D2")).type, QString());
        QCOMPARE(cells.value(QStringLiteral("D2")).text, QStringLiteral("10"));
        QCOMPARE(cells.value(QStringLiteral("E3")).text.toDouble(), 12.25);
        QVERIFY(!cells.value(QStringLiteral("E3")).style.isEmpty()); // with the "0.00" format
        // Dates are day numbers with a date format.
        const Cell date = cells.value(QStringLiteral("B2"));
        QCOMPARE(date.type, QString());
        QCOMPARE(date.text.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 5, 4))));
        const QString styles = unzipEntry(file, QStringLiteral("xl/styles.xml"));
        // Either spelling of the date format code is accepted, with the dash escaped or plain.
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy\\-mm\\-dd\"")) || styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));
        // Built-in number format 2 is the standard 0.00, so a custom code is not required.
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"0.00\"")) || styles.contains(QStringLiteral("numFmtId=\"2\"")));
        // The header plus five rows end at row 6.
        QVERIFY(!cells.contains(QStringLiteral("A7")));
        // Columns as wide as in the grid: a width in the file is the pixels
        // over 7, the digit width of the default font.
        QList<int> widths;
        QXmlStreamReader x(sheet);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("col"))
                widths << qRound(x.attributes().value(QLatin1String("width")).toDouble() * 7);
        QList<int> grid;
        for (const ExportColumn &c : ExportColumns(r->grid.get()))
            grid << c.width;
        QCOMPARE(widths, grid);
    }

    void writeErrors_data()
    {
        QTest::addColumn<int>("format");
        // Enum values 1 through 5 give one row per format, each named by its extension.
        for (int f = 1; f <= 5; ++f)
            QTest::newRow(qPrintable(ExportExtension(ExportFormat(f)))) << f;
    }
    void writeErrors()
    {
        QFETCH(int, format);
        auto r = rig();
        // A path under a missing directory must throw Error for each format. So must a closed data
        // set.
        QVERIFY_THROWS_EXCEPTION(Error, ExportGridTo(r->grid.get(), path(QStringLiteral("no/such/dir/out.x")), ExportFormat(format)));
        r->data->close();
        QVERIFY_THROWS_EXCEPTION(Error, ExportGridTo(r->grid.get(), path(QStringLiteral("closed.csv")), ExportFormat(format)));
    }

    // The dialog: its title and filters, the chosen filter's extension, "请先查询资料！".
    void dialog()
    {
        auto r = rig();
        r->grid->setCurrentIndex(r->index(0, QStringLiteral("SendCode")));
        QString title;
        QStringList filters;
        // Queues a zero-delay timer that fires inside the file dialog's modal loop. It records the
        // dialog's title and filters, selects the filter and the file, and accepts. It must be
        // queued before ExportGrid, which blocks in that dialog.
        const auto answer = [&](const QString &file, int filter) {
            // file and filter are copied because answer's parameters are gone when the timer
            // fires. title and filters are the outer variables.
            QTimer::singleShot(0, [&, file, filter] {
                auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                title = dlg->windowTitle();
                filters = dlg->nameFilters();
                dlg->selectNameFilter(filters.at(filter));
                dlg->selectFile(file);
                static_cast<QDialog *>(dlg)->accept();
            });
        };
        // Filter 1 is csv, so 报表.txt is saved as 报表.txt.csv, and no plain .txt file appears.
        answer(path(QStringLiteral("报表.txt")), 1);
        ExportGrid(r->grid.get(), QStringLiteral("货物寄送明细表"));
        QCOMPARE(title, QStringLiteral("请选择保存数据的位置及文件格式..."));
        QCOMPARE(filters, ExportFilters());
        QVERIFY(QFile::exists(path(QStringLiteral("报表.txt.csv"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("报表.txt"))));
        // After the export, no cells are selected, even though a current index was set before it.
        QVERIFY(r->grid->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(m_messages.isEmpty());

        // A name that only now became an existing file is not replaced without asking.
        QFile::resize(path(QStringLiteral("报表.txt.csv")), 3);
        m_answer = false;
        answer(path(QStringLiteral("报表.txt")), 1);
        ExportGrid(r->grid.get(), QStringLiteral("货物寄送明细表"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("询问"));
        QCOMPARE(QFileInfo(path(QStringLiteral("报表.txt.csv"))).size(), 3);

        // Filter 0 is the workbook. The upper-case extension is accepted and kept.
        answer(path(QStringLiteral("报表.XLSX")), 0);
        ExportGrid(r->grid.get(), QStringLiteral("货物寄送明细表"));
        QVERIFY(QFile::exists(path(QStringLiteral("报表.XLSX"))));

        m_messages.clear();
        // No answer is queued here. With the data set closed, the export shows an error message
        // instead of the file dialog.
        r->data->close();
        ExportGrid(r->grid.get(), QStringLiteral("货物寄送明细表"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("错误"));
        QCOMPARE(m_messages.first().text, QStringLiteral("请先查询资料！"));
    }

    void printedPdf()
    {
        auto r = rig();
        const QString file = path(QStringLiteral("grid.pdf"));
        SaveGridPdf(r->grid.get(), QStringLiteral("货物寄送明细表"), file);
        // When the environment variable is set, a copy of the PDF is kept in that directory.
        if (!qEnvironmentVariableIsEmpty("QUOVIX_SHOT_DIR"))
            QFile::copy(file, QDir(qEnvironmentVariable("QUOVIX_SHOT_DIR")).filePath(QStringLiteral("grid-print.pdf")));
        QProcess p;
        // pdftotext with -layout writes the extracted text to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // On failure, the extracted text is printed as the message.
        QVERIFY2(text.contains(QStringLiteral("货物寄送明细表")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("单据编号")));
        QVERIFY(text.contains(QStringLiteral("螺丝")));
        QVERIFY(text.contains(QStringLiteral("12.25")));
        QVERIFY(text.contains(QStringLiteral("合计")));
        QVERIFY(text.contains(QStringLiteral("第 1 页，共 1 页")));
    }

    // A printed list reads back as the grid shows it, character for
    // character: no radicals for 日用户门, no dropped digits in codes.
    void printedTextIsTheGrids()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Without the tool, the test is skipped rather than failed.
        if (tool.isEmpty())
            QSKIP("pdftotext is not installed (Debian package poppler-utils)");
        // The value mixes CJK characters with letters and digits that extraction could drop or
        // replace.
        Query(QStringLiteral("update TSend set SendGoods = ? where SendCode = 'S001'"), {QStringLiteral("日用户门 O03Y03A1")});
        auto r = rig();
        // Wide enough that nothing is cut short.
        r->grid->setColumnWidth(r->grid->columnOf(QStringLiteral("SendGoods")), 160);
        const QString title = QStringLiteral("货物寄送明细表");
        // want lists every printed character in reading order: title, column titles, each row's
        // shown texts, footers, then the page line. Whitespace is removed from both sides before
        // comparing, so only characters and their order count.
        QString want = title;
        const QList<ExportColumn> cols = ExportColumns(r->grid.get());
        for (const ExportColumn &c : cols)
            want += c.title;
        for (int row = 0; row < r->data->rowCount(); ++row)
            for (const ExportColumn &c : cols)
                want += r->grid->displayText(row, c.field);
        for (const ExportColumn &c : cols)
            want += r->grid->footerText(c.field);
        want += QStringLiteral("第1页，共1页");
        QVERIFY(want.contains(QStringLiteral("日用户门 O03Y03A1")));

        // Saved from the preview's own button, as a person saves it.
        const QString file = path(QStringLiteral("list.pdf"));
        // Replaces the save chooser with a function that returns the fixed path.
        SetSaveChooser([&](QWidget *, const QString &) { return file; });
        // Inside the preview's modal loop, this finds the save-as-PDF action's toolbar button,
        // clicks it, and closes the preview so PreviewGrid returns.
        QTimer::singleShot(0, [] {
            QWidget *dlg = QApplication::activeModalWidget();
            QVERIFY(dlg);
            QAction *pdf = dlg->findChild<QAction *>(QStringLiteral("actSavePdf"));
            QVERIFY(pdf);
            auto *bar = dlg->findChild<QToolBar *>();
            QWidget *button = bar ? bar->widgetForAction(pdf) : nullptr;
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            dlg->close();
        });
        PreviewGrid(r->grid.get(), title);
        // The chooser is reset so later tests see the normal behavior.
        SetSaveChooser(nullptr);
        QVERIFY(QFile::exists(file));
        QProcess p;
        // -raw keeps content-stream order, which matches the order in which want is built.
        p.start(tool, {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QString text = QString::fromUtf8(p.readAllStandardOutput());
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        want.remove(QRegularExpression(QStringLiteral("\\s")));
        QCOMPARE(text, want);
    }

    void preview()
    {
        auto r = rig();
        QString name, caption;
        bool pdfAction = false;
        // Records the preview's object name, caption and whether it has the save-as-PDF action,
        // then closes it so PreviewGrid returns.
        QTimer::singleShot(0, [&] {
            QWidget *dlg = QApplication::activeModalWidget();
            QVERIFY(dlg);
            name = dlg->objectName();
            caption = dlg->windowTitle();
            pdfAction = dlg->findChild<QAction *>(QStringLiteral("actSavePdf")) != nullptr;
            dlg->close();
        });
        PreviewGrid(r->grid.get(), QStringLiteral("货物寄送明细表"));
        QCOMPARE(name, QStringLiteral("dlgGridPreview"));
        QVERIFY(caption.startsWith(QStringLiteral("货物寄送明细表")));
        QVERIFY(pdfAction);
    }
};

} // namespace

// ExportFormatTests calls only the pure naming functions. ExportTests builds a database, grids and
// files for each test.
QXTEST_REGISTER(ExportFormatTests, false);
QXTEST_REGISTER(ExportTests, true);

#include "ExportTests.moc"
