// Importing worksheets into master tables through the one path the window
// and `quovix-admin import` share: numbers and texts checked exactly,
// refusals naming row and column, all rows or none, two operators at once.
#include "support/TestBackends.h"

#include "core/AccountSet.h"
#include "core/Error.h"
#include "core/Import.h"

#include <QProcess>
#include <QTemporaryDir>
#include <xlsxwriter.h>

using namespace qx;

namespace {

// Creates or empties the file before writing. A failed open ends this helper through QVERIFY and
// marks the running test as failed.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

int goodsCount() { return QueryValue(QStringLiteral("select count(*) from TGoods")).toInt(); }

// Repeats the UTF-8 bytes of one character n times, so a count of characters can be built
// independently of their width in bytes.
QByteArray repeated(const char *utf8, int n) { return QByteArray(utf8).repeated(n); }

// Header plus n rows coded G1 to Gn and named 货品1 to 货品n. With the header as sheet row 1, code Gk
// sits on row k + 1; for example, G2400 is on row 2401.
QByteArray goodsCsv(int n)
{
    QByteArray out = "商品编号,商品名称\n";
    for (int i = 1; i <= n; ++i)
        out += "G" + QByteArray::number(i) + ",货品" + QByteArray::number(i) + "\n";
    return out;
}

struct Run {
    // Stays -1 when the process did not exit normally, so a crash never passes as a success.
    int code = -1;
    QString out, err;
};

// Runs the program named by QUOVIX_ADMIN and closes its input at once, so anything waiting on
// standard input sees the end. It waits up to 120 seconds, then collects both output streams.
Run admin(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("QUOVIX_ADMIN"), args);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// ====================================================================
// Values as the database will keep them: numbers only as a spreadsheet
// writes them, texts counted in characters as the database counts them.
class ImportRulesTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    // Each test starts from a fresh scratch database and drops it in cleanup.
    void init() { m_db = std::make_unique<qxtest::ScratchDb>(); }
    void cleanup() { m_db.reset(); }

    void values_data()
    {
        QTest::addColumn<QByteArray>("rows"); // under 商品编号,商品名称,最低报价
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("stored");
        // Every refusal in these rows ends with this sentence stating that nothing was written.
        const QString stopped = QStringLiteral("导入已停止，没有写入任何数据。");
        // Takes the sheet row, with the header as row 1, then the cell text. For example, arg(2)
        // with "1,2,3" names the first data row.
        const QString notNumber = QStringLiteral("第 %1 行 C 列“最低报价”的值“%2”不是数字。") + stopped;
        // Commas are accepted only as thousands separators in groups of three, so "1,234.5" is
        // stored as 1234.5.
        QTest::newRow("thousands in groups of three") << QByteArray("G1,螺丝,\"1,234.5\"\n") << QString() << "GoodsQLPrice" << QVariant(1234.5);
        QTest::newRow("millions") << QByteArray("G1,螺丝,\"1,234,567.25\"\n") << QString() << "GoodsQLPrice" << QVariant(1234567.25);
        QTest::newRow("1,2,3") << QByteArray("G1,螺丝,\"1,2,3\"\n") << notNumber.arg(2).arg(QStringLiteral("1,2,3")) << QString() << QVariant();
        QTest::newRow("a group of two") << QByteArray("G1,螺丝,\"12,34\"\n") << notNumber.arg(2).arg(QStringLiteral("12,34")) << QString() << QVariant();
        QTest::newRow("a group of four") << QByteArray("G1,螺丝,\"1,2345\"\n") << notNumber.arg(2).arg(QStringLiteral("1,2345")) << QString() << QVariant();
        // The refusal names row 3. No goods at all may exist afterwards, so the good G1 row must
        // not have been kept.
        QTest::newRow("a good row before a bad one") << QByteArray("G1,螺丝,5\nG2,螺母,\"1,2,3\"\n") << notNumber.arg(3).arg(QStringLiteral("1,2,3"))
                                                     << QString() << QVariant();
        // Each emoji takes two UTF-16 units, so this is 256 QChars but 128 characters. It is
        // accepted because length is counted in characters.
        QTest::newRow("128 emoji") << "G1," + repeated("😀", 128) + ",1\n" << QString() << "GoodsName" << QVariant(QString::fromUtf8(repeated("😀", 128)));
        // Exactly 255 characters outside the basic plane are at the limit and are stored whole.
        QTest::newRow("255 characters outside the basic plane") << "G1," + repeated("𠮷", 255) + ",1\n" << QString() << "GoodsName"
                                                                << QVariant(QString::fromUtf8(repeated("𠮷", 255)));
        // One character over the limit is refused and reported as 256 characters.
        QTest::newRow("256 emoji") << "G1," + repeated("😀", 256) + ",1\n"
                                   << QStringLiteral("第 2 行 B 列“商品名称”的文字有 256 个字符，超过了 255 个字符的长度。") + stopped << QString() << QVariant();
    }
    void values()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QFETCH(QVariant, stored);
        const QString file = m_db->dataDir() + QStringLiteral("/values.csv");
        writeBytes(file, "商品编号,商品名称,最低报价\n" + rows);
        QString error;
        try {
            // Reads the first sheet and imports it into the target of grid 4. The inserted count
            // must equal the number of newline-ended data rows.
            const import::Outcome o = import::ImportSheet(sheet::OpenWorkbook(file)->read(0), import::TargetForGrid(4), false);
            QCOMPARE(o.result.inserted, int(rows.count('\n')));
        } catch (const Error &e) {
            error = e.message();
        }
        // An empty expected message requires the import to succeed. Otherwise the message must
        // match exactly and the table must stay empty.
        QCOMPARE(error, message);
        if (!message.isEmpty()) {
            QCOMPARE(goodsCount(), 0);
            return;
        }
        const QVariant got = QueryValue(QStringLiteral("select %1 from TGoods where GoodsCode = 'G1'").arg(field));
        // Doubles compare as numbers and everything else as text, so a stored 1234.5 matches
        // whatever form the back end returns.
        if (stored.typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), stored.toDouble());
        else
            QCOMPARE(got.toString(), stored.toString());
    }
};

// ====================================================================
// `quovix-admin import`: the window's import without the window, on an
// account set made by `quovix-admin init`; and the same import while
// another operator writes the table.
class ImportCommandTests : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Connection of the account set that init creates for each test, and that cleanup drops on
    // PostgreSQL.
    ConnectionParams m_params;

    QString data() const { return m_dir->filePath(QStringLiteral("data")); }
    QString file(const QString &name) const { return m_dir->filePath(name); }
    // Every command runs against this test's own data directory.
    Run import(const QStringList &args) { return admin(QStringList{QStringLiteral("--data-dir"), data(), QStringLiteral("import")} + args); }

private slots:
    void init()
    {
        // These tests need the command-line program and are skipped without it.
        if (qEnvironmentVariableIsEmpty("QUOVIX_ADMIN"))
            QSKIP("QUOVIX_ADMIN not set");
        m_dir = std::make_unique<QTemporaryDir>();
        QStringList args{QStringLiteral("--data-dir"), data(), QStringLiteral("init"), QStringLiteral("IMP"), QStringLiteral("导入")};
        Run r;
        // On PostgreSQL the password is written to the program's standard input for
        // --password-stdin, and the exit code is taken as reported. On SQLite the account set is
        // the file the command creates under Database.
        if (qxtest::isPostgres()) {
            m_params = qxtest::newDatabaseParams(m_dir->path());
            QProcess p;
            p.start(qEnvironmentVariable("QUOVIX_ADMIN"), args + QStringList{QStringLiteral("--pg"), QStringLiteral("--server"), m_params.server(),
                                                                            QStringLiteral("--database"), m_params.database, QStringLiteral("--user"),
                                                                            m_params.user, QStringLiteral("--password-stdin")});
            p.write(m_params.password.toUtf8() + '\n');
            p.closeWriteChannel();
            p.waitForFinished(120000);
            r = {p.exitCode(), QString(), QString::fromUtf8(p.readAllStandardError())};
        } else {
            m_params = ConnectionParams();
            m_params.file = data() + QStringLiteral("/Database/IMP.db");
            r = admin(args);
        }
        QVERIFY2(r.code == 0, qPrintable(r.err));
        accountset::open(m_params);
        // One existing good, OLD1, lets the rows check duplicates against the table. It also puts
        // every goods count one above the imported rows.
        InsertRow(QStringLiteral("TGoods"), {{QStringLiteral("GoodsCode"), QStringLiteral("OLD1")}, {QStringLiteral("GoodsName"), QStringLiteral("旧货品")}});
    }
    void cleanup()
    {
        // The connection is closed before the test database is dropped.
        Db::close();
        if (qxtest::isPostgres() && !m_params.database.isEmpty())
            qxtest::dropDatabase(m_params);
        m_params = ConnectionParams();
        m_dir.reset();
    }

    void imports_data()
    {
        QTest::addColumn<QString>("prepare"); // a statement run first
        QTest::addColumn<QByteArray>("csv");  // empty: a workbook with the sheets 说明 and 客户
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("countSql");
        QTest::addColumn<int>("count");
        // The blank line is skipped and reported. The count query checks both the grouped price
        // and the plain one.
        QTest::newRow("goods from csv, the kept mapping")
            << QString() << QByteArray("商品编号,商品名称,最低报价\nG1,螺丝,\"1,234.5\"\n\nG2,螺母,2\n") << QStringList{"--grid", "4", "FILE"}
            << "imported 2 row(s) into TGoods from in.csv\nskipped 1 empty row(s)\n" << "select count(*) from TGoods where GoodsQLPrice in (1234.5, 2)" << 2;
        // Grid 9 imports clients from the sheet named on the command line rather than from the
        // first sheet.
        QTest::newRow("clients from the sheet named")
            << QString() << QByteArray() << QStringList{"--grid", "9", "FILE", "--sheet", "客户"} << "imported 2 row(s) into TClient from in.xlsx\n"
            << "select count(*) from TClient where ClientFlag = '客户'" << 2;
        // With no headers kept for grid 4, columns are matched by their captions.
        QTest::newRow("no header kept: the captions")
            << "update DicGrids set XLSField = '' where GridID = 4" << QByteArray("商品编号,商品名称\nG5,垫圈\n") << QStringList{"--grid", "4", "FILE"}
            << "imported 1 row(s) into TGoods from in.csv\n" << "select count(*) from TGoods where GoodsName = '垫圈'" << 1;
        // The kept header 货号 takes GoodsCode, so A-7 is stored and the X under the caption is not.
        QTest::newRow("a kept header before the caption")
            << "update DicGrids set XLSField = '货号' where GridID = 4 and FieldName = 'GoodsCode'" << QByteArray("货号,商品编号,商品名称\nA-7,X,垫圈\n")
            << QStringList{"--grid", "4", "FILE"} << "imported 1 row(s) into TGoods from in.csv\n"
            << "select count(*) from TGoods where GoodsCode = 'A-7'" << 1;
        // The unmatched column is reported on standard output. Two goods remain: OLD1 and G1.
        QTest::newRow("a column the table does not keep")
            << QString() << QByteArray("商品编号,商品名称,商品类别\nG1,螺丝,五金\n") << QStringList{"--grid", "4", "FILE"}
            << "imported 1 row(s) into TGoods from in.csv\nnot imported (not a stored column): 商品类别\n" << "select count(*) from TGoods" << 2;
    }
    void imports()
    {
        QFETCH(QString, prepare);
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        QFETCH(QString, countSql);
        QFETCH(int, count);
        if (!prepare.isEmpty())
            Query(prepare);
        QString path = file(QStringLiteral("in.csv"));
        if (csv.isEmpty()) {
            path = file(QStringLiteral("in.xlsx"));
            // An empty csv cell builds a workbook whose first sheet 说明 holds only a note and whose
            // second sheet 客户 holds a header and two clients.
            lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
            worksheet_write_string(workbook_add_worksheet(wb, "说明"), 0, 0, "客户资料在第二页", nullptr);
            lxw_worksheet *ws = workbook_add_worksheet(wb, "客户");
            const char *cells[][2] = {{"客户编号", "客户名称"}, {"K1", "甲公司"}, {"K2", "乙公司"}};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 2; ++c)
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells[r][c], nullptr);
            QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));
        } else {
            writeBytes(path, csv);
        }
        // The FILE placeholder is replaced by the real path, and IMP is passed as the account set
        // ahead of the arguments.
        args.replace(args.indexOf(QStringLiteral("FILE")), path);
        const Run r = import(QStringList{QStringLiteral("IMP")} + args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        // Standard output must match exactly, and standard error must be empty.
        QCOMPARE(r.out, said);
        QCOMPARE(QueryValue(countSql).toInt(), count);
    }

    // Each failure: one line on standard error, a non-zero exit, no row
    // written, not even the good rows before the bad one.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The FILE placeholder is replaced by the path of the file named in each row.
        const QStringList grid4{"IMP", "--grid", "4", "FILE"};
        const QByteArray head = "商品编号,商品名称,最低报价\n";
        QTest::newRow("malformed number") << head + "G1,螺丝,1\nG2,螺母,\"1,2,3\"\n" << "in.csv" << grid4
                                          << "第 3 行 C 列“最低报价”的值“1,2,3”不是数字。导入已停止，没有写入任何数据。";
        QTest::newRow("text too long") << head + "G1," + repeated("😀", 256) + ",1\n" << "in.csv" << grid4
                                       << "第 2 行 B 列“商品名称”的文字有 256 个字符，超过了 255 个字符的长度。";
        QTest::newRow("quote left open") << head + "G1,\"螺丝,1\nG2,螺母,2\n" << "in.csv" << grid4 << "文件“in.csv”第 2 行 B 列的双引号没有配对";
        QTest::newRow("required value missing") << head + "G1,螺丝,1\nG2,,2\n" << "in.csv" << grid4 << "第 3 行 B 列“商品名称”是必填的“商品名称”，不能为空。";
        QTest::newRow("twice in the sheet") << head + "G1,螺丝,1\nG1,螺母,2\n" << "in.csv" << grid4 << "第 3 行的“商品编号”为“G1”，与第 2 行重复。";
        QTest::newRow("already in the table") << head + "G1,螺丝,1\nOLD1,螺母,2\n" << "in.csv" << grid4 << "第 3 行的“商品编号”为“OLD1”，数据库中已经有这条资料。";
        // One "x" followed by 1000 ",x" makes 1001 cells on row 3, one over the 1000-cell cap.
        QTest::newRow("a row over the cap") << head + "G1,螺丝,1\nx" + QByteArray(",x").repeated(1000) + "\n" << "in.csv" << grid4
                                            << "文件“in.csv”第 3 行的单元格超过 1000 个，为保护本机不予读取。";
        // A csv file offers one sheet, named after the file without its extension; here that is
        // "in".
        QTest::newRow("no such sheet") << head + "G1,螺丝,1\n" << "in.csv" << QStringList{"IMP", "--grid", "4", "FILE", "--sheet", "价目"}
                                       << "文件“in.csv”中没有名为“价目”的工作表（有：in）。";
        QTest::newRow("not an import grid") << head + "G1,螺丝,1\n" << "in.csv" << QStringList{"IMP", "--grid", "1", "FILE"} << "网格 1 不是导入的目标";
        QTest::newRow("no such account set") << head + "G1,螺丝,1\n" << "in.csv" << QStringList{"404", "--grid", "4", "FILE"} << "账套“404”不存在。";
        // The bytes are the PNG file signature, which is not a spreadsheet.
        QTest::newRow("not a spreadsheet") << QByteArray("\x89PNG\r\n\x1A\n", 8) << "logo.png" << grid4 << "文件“logo.png”不是电子表格";
        // Empty bytes mean no file is written, so the path does not exist.
        QTest::newRow("no such file") << QByteArray() << "gone.csv" << grid4 << "无法打开文件“gone.csv”。";
    }
    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        if (!bytes.isEmpty())
            writeBytes(file(name), bytes);
        args.replace(args.indexOf(QStringLiteral("FILE")), file(name));
        const int before = goodsCount();
        const Run r = import(args);
        // r.code > 0 rules out both success and the -1 of an abnormal exit.
        QVERIFY2(r.code > 0, qPrintable(r.out + r.err));
        QCOMPARE(r.out, QString());
        // Exactly one line on standard error, ending in a newline, prefixed with the program name.
        QVERIFY2(r.err.endsWith(QLatin1Char('\n')) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        QVERIFY2(r.err.startsWith(QLatin1String("quovix-admin: ")) && r.err.contains(message), qPrintable(r.err));
        // Every failure leaves the goods count as it was, including the rows that were good.
        QCOMPARE(goodsCount(), before);
    }

    // Two operators: this one imports 2,500 goods while another imports
    // G2400 with the command line, during the checks or during the writing.
    void twoOperators_data()
    {
        QTest::addColumn<bool>("whileWriting");
        QTest::newRow("the other writes while the rows are checked") << false;
        QTest::newRow("the other writes while the rows are written") << true;
    }
    void twoOperators()
    {
        QFETCH(bool, whileWriting);
        const QString mine = file(QStringLiteral("mine.csv")), theirs = file(QStringLiteral("theirs.csv"));
        // Sheet row 2401 of mine holds G2400, the code the other operator imports.
        writeBytes(mine, goodsCsv(2500));
        writeBytes(theirs, "商品编号,商品名称\nG2400,别人录入\n");
        const sheet::Sheet s = sheet::OpenWorkbook(mine)->read(0);
        QProcess other;
        bool started = false;
        QString told;
        int inserted = 0;
        try {
            inserted = import::ImportSheet(s, import::TargetForGrid(4), false, [&](int done, int total) {
                // The other process starts once: with whileWriting false, at the first progress
                // call with done at most half of total; with true, at the first call past half.
                // Returning true lets the import go on.
                if (!started && (done > total / 2) == whileWriting) {
                    started = true;
                    other.start(qEnvironmentVariable("QUOVIX_ADMIN"), {QStringLiteral("--data-dir"), data(), QStringLiteral("import"), QStringLiteral("IMP"),
                                                                       QStringLiteral("--grid"), QStringLiteral("4"), theirs});
                    // SQLite: this import holds the write lock while writing,
                    // so the other waits for it; otherwise the other is done
                    // before this one goes on.
                    if (!whileWriting || qxtest::isPostgres())
                        other.waitForFinished(120000);
                }
                return true;
            }).result.inserted;
        } catch (const Error &e) {
            told = e.message();
        }
        QVERIFY(started);
        // waitForFinished returns false once the process has already ended, so the state check
        // accepts that case.
        QVERIFY(other.waitForFinished(120000) || other.state() == QProcess::NotRunning);
        const int otherCode = other.exitCode();
        const QString otherTold = QString::fromUtf8(other.readAllStandardError());
        const QString stopped = QStringLiteral("导入已停止，没有写入任何数据。");
        const QString whose = QueryValue(QStringLiteral("select GoodsName from TGoods where GoodsCode = 'G2400'")).toString();
        if (!whileWriting) {
            // The other's row is there before the keys are compared.
            QCOMPARE(told, QStringLiteral("第 2401 行的“商品编号”为“G2400”，数据库中已经有这条资料。") + stopped);
            QCOMPARE(otherCode, 0);
            // Two goods remain: OLD1 and the other's G2400. None of the 2500 rows were kept.
            QCOMPARE(goodsCount(), 2);
            QCOMPARE(whose, QStringLiteral("别人录入"));
        } else if (qxtest::isPostgres()) {
            // The other's row is committed before this import reaches G2400.
            QCOMPARE(told, QStringLiteral("第 2401 行 A 列“商品编号”的值“G2400”在数据库中已经有了（可能是导入时别的操作员刚写入的）。") + stopped);
            QCOMPARE(otherCode, 0);
            QCOMPARE(goodsCount(), 2);
            QCOMPARE(whose, QStringLiteral("别人录入"));
        } else {
            // The other waits for this import's commit and then finds G2400.
            QCOMPARE(told, QString());
            QCOMPARE(inserted, 2500);
            QCOMPARE(otherCode, 1);
            QVERIFY2(otherTold.count(QLatin1Char('\n')) == 1 && otherTold.contains(QStringLiteral("“G2400”")) && otherTold.contains(QStringLiteral("已经有")),
                     qPrintable(otherTold));
            // OLD1 plus all 2500 rows. G2400 keeps this import's name, and the other exits with 1.
            QCOMPARE(goodsCount(), 2501);
            QCOMPARE(whose, QStringLiteral("货品2400"));
        }
    }
};

// Return new test objects for the caller to run.
QObject *makeImportRulesTests() { return new ImportRulesTests; }
QObject *makeImportCommandTests() { return new ImportCommandTests; }

#include "ImportRulesTests.moc"
