// Importing worksheets into the master tables through the mapping dialog:
// counts, mapping kept in DicGrids, and every refusal with nothing written.
#include "Fixture.h"
#include "support/TestBackends.h"

#include "core/Database.h"
#include "core/DataSet.h"
#include "core/GoodsSearch.h"
#include "core/Error.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/ImportFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "support/Mouse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>

using namespace qx;
using namespace qx::masterdata;

namespace {

// Builds a CSV of a header line and n rows "G<i>,货品<i>". For example, n = 2 gives the header,
// "G1,货品1" and "G2,货品2". Sheet row i+1 therefore holds code G<i>, which the row numbers in the
// messages below rely on.
QByteArray goodsRows(int n, const QByteArray &header = "商品编号,商品名称")
{
    QByteArray out = header + "\n";
    for (int i = 1; i <= n; ++i)
        out += "G" + QByteArray::number(i) + ",货品" + QByteArray::number(i) + "\n";
    return out;
}

int count(const QString &sql) { return QueryValue(sql).toInt(); }

} // namespace

class ImportTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Holds the CSV files written by the tests for the lifetime of the test object.
    QTemporaryDir m_dir;

    // Writes the bytes unchanged, so each test controls the encoding. Truncate makes a reused
    // "in.csv" replace the earlier contents. The path is returned whether or not the write
    // succeeded.
    QString writeCsv(const QByteArray &bytes, const QString &name = QStringLiteral("in.csv"))
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        return path;
    }

    // Builds the mapping dialog for the grid's import target on the opened workbook and shows it.
    // The caller owns the returned dialog; every caller here wraps it in a unique_ptr. The rows
    // below use grid 4 for goods, 9 for clients, 10 for suppliers, 36 for categories and 41 for
    // contacts.
    TfrmImport *openDialog(int grid, const QString &file)
    {
        auto *dlg = new TfrmImport(import::TargetForGrid(grid), sheet::OpenWorkbook(file), file);
        dlg->show();
        return dlg;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
    }
    void cleanup() { m_db.reset(); }

    void importCases_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("countSql");
        QTest::addColumn<int>("rows");
        const QString goods = QStringLiteral("select count(*) from TGoods");
        // Appended to every refused import. Row-level refusals also carry `stopped`, while
        // refusals found before any row is read (an unmapped required field, no matching header)
        // have only `failed`.
        const QString failed = QStringLiteral("\r\n\r\n") + ImportFailedText();
        const QString stopped = QStringLiteral("导入已停止，没有写入任何数据。");
        // The sheet has no spec column, so all 10 rows must have a null GoodsSpec.
        QTest::newRow("10 goods, unmapped columns empty")
            << 4 << goodsRows(10) << QStringLiteral("导入数据：10条") << QStringLiteral("select count(*) from TGoods where GoodsSpec is null") << 10;
        QTest::newRow("clients land in the client list")
            << 9 << QByteArray("客户编号,客户名称\nK1,甲公司\n") << QStringLiteral("导入数据：1条")
            << QStringLiteral("select count(*) from TClient where ClientFlag = '客户'") << 1;
        QTest::newRow("suppliers land in the supplier list")
            << 10 << QByteArray("供应编号,供应名称\nS1,乙工厂\nS2,丙工厂\n") << QStringLiteral("导入数据：2条")
            << QStringLiteral("select count(*) from TClient where ClientFlag = '供应商'") << 2;
        // The mapped 往来类别 column, set up through the DicGrids row inserted below, overrides the
        // client grid's default flag, so K1 lands as 供应商.
        QTest::newRow("a mapped flag column wins")
            << 9 << QByteArray("客户编号,客户名称,往来类别\nK1,甲公司,供应商\n") << QStringLiteral("导入数据：1条")
            << QStringLiteral("select count(*) from TClient where ClientFlag = '供应商'") << 1;
        QTest::newRow("contacts")
            << 41 << QByteArray("客户编号,联系人,手机\nK1,王五,13900000000\n") << QStringLiteral("导入数据：1条")
            << QStringLiteral("select count(*) from TContact where ContMobileTel = '13900000000'") << 1;
        // K9 sits on sheet row 3, the header being row 1, and has no client. The whole import is
        // refused, so K1's contact is not written either and the count stays 0.
        QTest::newRow("a contact of a client that is not there")
            << 41 << QByteArray("客户编号,联系人\nK1,王五\nK9,赵六\n")
            << QStringLiteral("第 3 行的“客户编号”为“K9”，往来单位中没有这条资料。") + stopped + failed
            << QStringLiteral("select count(*) from TContact") << 0;
        QTest::newRow("categories")
            << 36 << QByteArray("类别分组,类别编号,类别名称\n商品,99,进口件\n商品,9901,轴承\n") << QStringLiteral("导入数据：2条")
            << QStringLiteral("select count(*) from DicType where TypeCode like '99%'") << 2;
        // Quoted, "1,234.50" stays one CSV field; dropping the separators gives 1234.5.
        QTest::newRow("numbers with thousands separators")
            << 4 << QByteArray("商品编号,商品名称,最低报价\nG1,螺丝,\"1,234.50\"\n") << QStringLiteral("导入数据：1条")
            << QStringLiteral("select count(*) from TGoods where GoodsQLPrice = 1234.5") << 1;
        // Worked values: "13%" gives 0.13, "¥12,800.50" gives 12800.5, "(1,234.00)" gives -1234
        // (parentheses mean negative), and the full-width "－１２" gives -12. All four rows must hit
        // the in-list.
        QTest::newRow("percentages and currency as a spreadsheet shows them")
            << 4 << QByteArray("商品编号,商品名称,最低报价\nG1,螺丝,13%\nG2,螺母,\"¥12,800.50\"\nG3,垫圈,\"(1,234.00)\"\nG4,铆钉,－１２\n")
            << QStringLiteral("导入数据：4条")
            << QStringLiteral("select count(*) from TGoods where GoodsQLPrice in (0.13, 12800.5, -1234, -12)") << 4;
        // "1,23,456" groups digits in twos, so it is refused as not a number in column C, the
        // third column.
        QTest::newRow("separators not in threes")
            << 4 << QByteArray("商品编号,商品名称,最低报价\nG1,螺丝,\"1,23,456\"\n")
            << QStringLiteral("第 2 行 C 列“最低报价”的值“1,23,456”不是数字。") + stopped + failed << goods << 0;
        // ",\n" and "\n" are both empty rows. They are skipped and reported as 2, while G1 and G2
        // are imported.
        QTest::newRow("empty rows are skipped and counted")
            << 4 << QByteArray("商品编号,商品名称\nG1,螺丝\n,\n\nG2,螺母\n")
            << QStringLiteral("导入数据：2条\r\n跳过 2 个空行（对应的各列都没有值）。") << goods << 2;
        // 商品类别 is mapped but is no TGoods column. It is reported and left out, and the row itself
        // is still imported.
        QTest::newRow("a mapped column the table does not keep")
            << 4 << QByteArray("商品编号,商品名称,商品类别\nG1,螺丝,五金\n")
            << QStringLiteral("导入数据：1条\r\n未导入：商品类别（不是数据表中保存的列）。") << goods << 1;
        QTest::newRow("not a number")
            << 4 << QByteArray("商品编号,商品名称,最低报价\nG1,螺丝,1\nG2,螺母,abc\n")
            << QStringLiteral("第 3 行 C 列“最低报价”的值“abc”不是数字。") + stopped + failed << goods << 0;
        // 256 'x' characters, one more than the 255 allowed.
        QTest::newRow("text too long")
            << 4 << QByteArray("商品编号,商品名称\nG1,") + QByteArray(256, 'x') + "\n"
            << QStringLiteral("第 2 行 B 列“商品名称”的文字有 256 个字符，超过了 255 个字符的长度。") + stopped + failed << goods << 0;
        QTest::newRow("missing required value")
            << 4 << QByteArray("商品编号,商品名称\nG1,螺丝\nG2,螺母\nG3,\n")
            << QStringLiteral("第 4 行 B 列“商品名称”是必填的“商品名称”，不能为空。") + stopped + failed << goods << 0;
        // With only a name column, GoodsCode has no header, so the import is refused before any
        // row is read.
        QTest::newRow("required field not mapped")
            << 4 << QByteArray("商品名称\n螺丝\n")
            << QStringLiteral("“商品编号”（GoodsCode）是必填字段，但字段映射中没有为它选择表格列标题。") + failed << goods << 0;
        QTest::newRow("duplicate inside the sheet")
            << 4 << QByteArray("商品编号,商品名称\nG1,螺丝\nG1,螺母\n")
            << QStringLiteral("第 3 行的“商品编号”为“G1”，与第 2 行重复。") + stopped + failed << goods << 0;
        QTest::newRow("category without its group")
            << 36 << QByteArray("类别分组,类别编号,类别名称\n,99,进口件\n")
            << QStringLiteral("第 2 行 A 列“类别分组”是必填的“类别分组”，不能为空。") + stopped + failed
            << QStringLiteral("select count(*) from DicType where TypeCode = '99'") << 0;
        // Neither header matches any mapping row, so nothing can be imported.
        QTest::newRow("no header matches")
            << 4 << QByteArray("编码,品名\nG1,螺丝\n")
            << QStringLiteral("字段映射中没有与表格列标题相同的设置，没有可导入的列。") + failed << goods << 0;
    }
    void importCases()
    {
        QFETCH(int, grid);
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        QFETCH(QString, countSql);
        QFETCH(int, rows);
        if (csv.contains("往来类别")) // the flag mapped through a layout row of its own
            Query(QStringLiteral("insert into DicGrids (GridID, FieldName, Caption, Width, Show, ShowID, TrueField, GridUser, XLSField) "
                                 "values (9, 'ClientFlag', '往来类别', 60, 0, 99, 1, '系统默认', '往来类别')"));
        if (grid == 41) // contacts belong to a client the list holds
            InsertRow(QStringLiteral("TClient"), {{"ClientCode", "K1"}, {"ClientName", "甲公司"}, {"ClientFlag", "客户"}});
        // Installed before the dialog, so every box runImport shows is recorded. Exactly one box
        // is expected, titled 提示 even for refusals.
        mdtest::Messages boxes;
        std::unique_ptr<TfrmImport> dlg(openDialog(grid, writeCsv(csv)));
        dlg->runImport();
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.titles.last(), QStringLiteral("提示"));
        QCOMPARE(boxes.last(), message);
        // For refusals the count shows that nothing at all was written.
        QCOMPARE(count(countSql), rows);
    }

    // Imported goods are found by the fragment search, and so are goods
    // added afterwards one by one.
    void importedGoodsAreSearchable()
    {
        // OLD1 exists before the import and NEW1 is added after it, so both paths of keeping the
        // search current are checked.
        InsertRow(QStringLiteral("TGoods"), {{"GoodsCode", "OLD1"}, {"GoodsName", "旧货品甲"}});
        mdtest::Messages boxes;
        std::unique_ptr<TfrmImport> dlg(openDialog(4, writeCsv(goodsRows(3))));
        dlg->runImport();
        QCOMPARE(boxes.last(), QStringLiteral("导入数据：3条"));
        InsertRow(QStringLiteral("TGoods"), {{"GoodsCode", "NEW1"}, {"GoodsName", "新货品乙"}});
        auto found = [](const QString &fragment) {
            const SqlCondition c = GoodsFragmentCondition(fragment, {QStringLiteral("GoodsName")});
            return QueryValue(QStringLiteral("select count(*) from TGoods where ") + c.sql, c.params).toInt();
        };
        QCOMPARE(found(QStringLiteral("货品2")), 1);
        QCOMPARE(found(QStringLiteral("旧货品")), 1);
        QCOMPARE(found(QStringLiteral("新货品")), 1);
        // "货品" occurs in 货品1..3, 旧货品甲 and 新货品乙, giving 5. Being two characters, on SQLite it goes
        // through the scan rather than the index.
        QCOMPARE(found(QStringLiteral("货品")), 5);
    }

    // An open goods list shows what was imported without a manual 刷新.
    void openListShowsImportedRows()
    {
        TfrmGoods list;
        list.show();
        // The first page is loaded while the table is empty, so the three rows below can only come
        // from the list following the import.
        list.firstPage();
        QCOMPARE(list.data()->rowCount(), 0);
        mdtest::Messages boxes;
        std::unique_ptr<TfrmImport> dlg(openDialog(4, writeCsv(goodsRows(3))));
        dlg->runImport();
        QCOMPARE(list.data()->rowCount(), 3);
    }

    void duplicateOfStoredRow()
    {
        // Stored G2 clashes with sheet row 3 of goodsRows(3). startsWith is used because the
        // failure text follows, and only the stored row remains afterwards.
        InsertRow(QStringLiteral("TGoods"), {{"GoodsCode", "G2"}, {"GoodsName", "旧货品"}});
        mdtest::Messages boxes;
        std::unique_ptr<TfrmImport> dlg(openDialog(4, writeCsv(goodsRows(3))));
        dlg->runImport();
        QVERIFY2(boxes.last().startsWith(QStringLiteral("第 3 行的“商品编号”为“G2”，数据库中已经有这条资料。导入已停止，没有写入任何数据。")),
                 qPrintable(boxes.last()));
        QCOMPARE(count(QStringLiteral("select count(*) from TGoods")), 1);
    }

    // The label counts the used rows less the header, empty rows included.
    void rowCountLabel_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("label");
        // A header alone gives 0. With rows G1, two blanks and G2, the count is 4, while trailing
        // blank lines are not counted.
        QTest::newRow("header only") << QByteArray("商品编号,商品名称\n") << QStringLiteral("Excel中共有 0 条数据。");
        QTest::newRow("empty rows inside") << QByteArray("商品编号,商品名称\nG1,a\n\n\nG2,b\n") << QStringLiteral("Excel中共有 4 条数据。");
        QTest::newRow("trailing empty lines") << QByteArray("商品编号\nG1\n\n\n") << QStringLiteral("Excel中共有 1 条数据。");
    }
    void rowCountLabel()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, label);
        std::unique_ptr<TfrmImport> dlg(openDialog(4, writeCsv(csv)));
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("lblImport"))->text(), label);
        // The sheet chooser shows "in", the CSV's file name without its extension.
        QCOMPARE(dlg->findChild<QComboBox *>(QStringLiteral("cbbImport"))->currentText(), QStringLiteral("in"));
    }

    // A header found twice feeds the same field from both columns.
    void headerTwice()
    {
        const QList<import::MappingRow> rows = import::LoadMapping(4, QStringLiteral("TGoods"));
        // 商品编号 at columns 0 and 2 gives two lines for GoodsCode; 备注 at column 1 yields no line
        // under grid 4's mapping.
        const QList<import::MapLine> map = import::BuildMap(rows, {QStringLiteral("商品编号"), QStringLiteral("备注"), QStringLiteral("商品编号")});
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.at(0).field, QStringLiteral("GoodsCode"));
        QCOMPARE(map.at(0).column, 0);
        QCOMPARE(map.at(1).field, QStringLiteral("GoodsCode"));
        QCOMPARE(map.at(1).column, 2);
    }

    // The header chosen in the grid is kept in DicGrids and used at once.
    void mappingKept()
    {
        mdtest::Messages boxes;
        // 货号 is unknown to the default mapping, so the code column is mapped by editing the
        // GoodsCode row of the mapping data set.
        std::unique_ptr<TfrmImport> dlg(openDialog(4, writeCsv("货号,商品名称\nA-7,垫圈\n")));
        DataSet *m = dlg->mapping();
        QVERIFY(m->locate({{QStringLiteral("FieldName"), QStringLiteral("GoodsCode")}}));
        m->edit();
        m->setField(QStringLiteral("XLSField"), QStringLiteral("货号"));
        // The import runs on the row still in edit and also stores it in DicGrids, as the next
        // query shows.
        dlg->runImport();
        QCOMPARE(boxes.last(), QStringLiteral("导入数据：1条"));
        QCOMPARE(QueryValue(QStringLiteral("select XLSField from DicGrids where GridID = 4 and FieldName = 'GoodsCode'")).toString(),
                 QStringLiteral("货号"));
        QCOMPARE(QueryValue(QStringLiteral("select GoodsName from TGoods where GoodsCode = 'A-7'")).toString(), QStringLiteral("垫圈"));
    }

    // The header of a field is picked from its cell's list at the first
    // click, kept in DicGrids and used by the import.
    void headerPickedWithOneClick()
    {
        mdtest::Messages boxes;
        std::unique_ptr<TfrmImport> dlg(openDialog(4, writeCsv("货号,商品名称\nA-7,垫圈\n")));
        // The dialog must be the active window for the simulated clicks to reach the grid.
        QVERIFY(qxtest::activate(dlg.get()));
        auto *g = dlg->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhImport"));
        QVERIFY(g);
        QVERIFY(dlg->mapping()->locate({{QStringLiteral("FieldName"), QStringLiteral("GoodsCode")}}));
        const int row = dlg->mapping()->currentRow();
        // The current row is moved away, so a single click must both select the GoodsCode row and
        // open its editor.
        dlg->mapping()->first(); // the clerk starts from the first row
        const QRect cell = g->visualRect(g->model()->index(row, g->columnOf(QStringLiteral("XLSField"))));
        // Clicks 10 pixels inside the left edge of the XLSField cell in the GoodsCode row.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
        QComboBox *list = nullptr;
        // The editor is a combo box on the grid's viewport; waits until its popup list is showing.
        QTRY_VERIFY((list = g->viewport()->findChild<QComboBox *>()) && list->view()->isVisible());
        QCOMPARE(list->findText(QStringLiteral("商品名称")) >= 0, true);
        // Waits past the double-click interval so the next click is not taken as the second half
        // of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QModelIndex item = list->model()->index(list->findText(QStringLiteral("货号")), 0);
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->view()->visualRect(item).center());
        // The chosen header must land on the GoodsCode row, not on the first row where the current
        // row was left.
        QTRY_COMPARE(dlg->mapping()->field(QStringLiteral("XLSField")).toString(), QStringLiteral("货号"));
        QCOMPARE(dlg->mapping()->field(QStringLiteral("FieldName")).toString(), QStringLiteral("GoodsCode"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnImport")), Qt::LeftButton);
        QCOMPARE(boxes.last(), QStringLiteral("导入数据：1条"));
        QCOMPARE(QueryValue(QStringLiteral("select XLSField from DicGrids where GridID = 4 and FieldName = 'GoodsCode'")).toString(),
                 QStringLiteral("货号"));
        QCOMPARE(QueryValue(QStringLiteral("select GoodsName from TGoods where GoodsCode = 'A-7'")).toString(), QStringLiteral("垫圈"));
    }

    // Cancelling in the middle leaves the table as it was.
    void cancelWritesNothing()
    {
        // The 3000-row sheet is read directly and imported without the dialog.
        const sheet::Sheet s = sheet::OpenWorkbook(writeCsv(goodsRows(3000)))->read(0);
        const import::Target t = import::TargetForGrid(4);
        const auto map = import::BuildMap(import::LoadMapping(4, t.table), s.headers());
        int calls = 0;
        // The progress callback returns false on its fifth call, which cancels the import. It also
        // asserts done never exceeds total.
        const import::Result r = import::ImportRows(s, t, map, [&](int done, int total) { return ++calls < 5 && done <= total; });
        QVERIFY(r.cancelled);
        QCOMPARE(r.inserted, 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TGoods")), 0);
        // The same sheet, target and map then import all 3000 rows when no callback is given.
        QCOMPARE(import::ImportRows(s, t, map).inserted, 3000);
    }

    // A large sheet is checked in two halves at once: the first bad row of
    // the sheet is the one named, whichever half holds it, and rows keep
    // their order.
    void largeSheetChecked_data()
    {
        QTest::addColumn<QList<int>>("badRows"); // sheet rows, 1-based
        QTest::addColumn<QString>("message");
        const QString stopped = QStringLiteral("导入已停止，没有写入任何数据。");
        QTest::newRow("all good") << QList<int>{} << QString();
        QTest::newRow("bad row in the second half") << QList<int>{20001} << QStringLiteral("第 20001 行 C 列“最低报价”的值“x20001”不是数字。") + stopped;
        // Row 3000 lies in the first half, so it is named rather than row 20001, whatever order
        // the list gives.
        QTest::newRow("bad rows in both halves") << QList<int>{20001, 3000} << QStringLiteral("第 3000 行 C 列“最低报价”的值“x3000”不是数字。") + stopped;
        QTest::newRow("last row bad") << QList<int>{25001} << QStringLiteral("第 25001 行 C 列“最低报价”的值“x25001”不是数字。") + stopped;
    }
    void largeSheetChecked()
    {
        QFETCH(QList<int>, badRows);
        QFETCH(QString, message);
        // Data fills sheet rows 2..n+1, with rows 5000 and 20000 left empty, so a clean run
        // inserts n-2 = 24998 rows. The price cell holds the row number, or "x<row>" for a bad
        // row.
        constexpr int n = 25000;
        QList<QVariantList> rows;
        rows.reserve(n + 1);
        rows << QVariantList{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("最低报价")};
        const QList<int> empty{5000, 20000}; // one in each half
        for (int i = 2; i <= n + 1; ++i)
            rows << (empty.contains(i) ? QVariantList{}
                                       : QVariantList{QStringLiteral("G%1").arg(i), QStringLiteral("货品%1").arg(i),
                                                      badRows.contains(i) ? QVariant(QStringLiteral("x%1").arg(i)) : QVariant(QString::number(i))});
        const sheet::Sheet s = sheet::Sheet::fromRows(rows);
        const import::Target t = import::TargetForGrid(4);
        const auto map = import::BuildMap(import::LoadMapping(4, t.table), s.headers());
        QString error;
        // ImportRows throws Error when it refuses a row. error stays empty on success, so one
        // comparison with message covers both outcomes.
        try {
            const import::Result r = import::ImportRows(s, t, map);
            QCOMPARE(r.inserted, n - 2);
            QCOMPARE(r.skippedEmpty, 2);
        } catch (const Error &e) {
            error = e.message();
        }
        QCOMPARE(error, message);
        if (!message.isEmpty()) {
            QCOMPARE(count(QStringLiteral("select count(*) from TGoods")), 0);
            return;
        }
        // Keys follow the sheet's order, so do prices.
        QCOMPARE(count(QStringLiteral("select count(*) from TGoods where GoodsQLPrice = cast(substr(GoodsCode, 2) as integer)")), n - 2);
        // The highest GoodsID holds G25001, the last sheet row, so rows were written in sheet
        // order.
        QCOMPARE(QueryValue(QStringLiteral("select GoodsCode from TGoods order by GoodsID desc limit 1")).toString(), QStringLiteral("G25001"));
    }

    // Cancelling while the two halves are checked stops both.
    void cancelLargeSheet()
    {
        QList<QVariantList> rows{{QStringLiteral("商品编号"), QStringLiteral("商品名称")}};
        for (int i = 0; i < 40000; ++i)
            rows << QVariantList{QStringLiteral("G%1").arg(i), QStringLiteral("货品%1").arg(i)};
        const sheet::Sheet s = sheet::Sheet::fromRows(rows);
        const import::Target t = import::TargetForGrid(4);
        const auto map = import::BuildMap(import::LoadMapping(4, t.table), s.headers());
        int last = 0;
        const import::Result r = import::ImportRows(s, t, map, [&](int done, int total) {
            last = done;
            // Cancels once done reaches an eighth of total, e.g. 5000 if total is the 40000 rows.
            // last > 0 then shows the callback was reached while checking.
            return done < total / 8;
        });
        QVERIFY(r.cancelled);
        QVERIFY(last > 0);
        QCOMPARE(count(QStringLiteral("select count(*) from TGoods")), 0);
    }

    // The sheets LibreOffice Calc wrote (tests/core/sheets) import alike
    // from .xlsx, .xls and its csv files: formula results, codes kept as
    // shown, percentages and currency as numbers, dates and times in text
    // columns as the spreadsheet shows them, spaces and line breaks kept.
    void calcWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "fixture.xlsx";
        QTest::newRow("xls") << "fixture.xls";
        QTest::newRow("csv as shown") << "goods.csv";
        QTest::newRow("csv in GB18030") << "goods-gb18030.csv";
    }
    void calcWorkbooks()
    {
        QFETCH(QString, file);
        // QX_CALC_SHEETS supplies the directory of the spreadsheet fixtures.
        const sheet::Sheet s = sheet::OpenWorkbook(QStringLiteral(QX_CALC_SHEETS "/") + file)->read(0);
        import::Target t;
        t.table = QStringLiteral("TGoods");
        const QStringList fields{"GoodsCode", "GoodsName", "GoodsQLPrice", "GoodsQDPrice", "GoodsTax", "GoodsText01",
                                 "GoodsText02", "GoodsMemo", "GoodsText03", "GoodsOutPrice", "GoodsParent", "GoodsInPrice"};
        const QStringList headers{"编号", "名称", "单价", "数量", "税率", "日期", "时间", "备注", "代码", "价格", "有货", "盈亏"};
        QList<import::MapLine> map;
        // Maps each header, found by name in the sheet's headers, to its field. The resulting
        // column index differs between files.
        for (int i = 0; i < fields.size(); ++i)
            map << import::MapLine{fields.at(i), int(s.headers().indexOf(headers.at(i))), headers.at(i)};
        const import::Result r = import::ImportRows(s, t, map);
        // Three rows are imported and one empty row is skipped.
        QCOMPARE(r.inserted, 3);
        QCOMPARE(r.skippedEmpty, 1);
        const QList<QVariantList> expected{
            {"00124", "螺丝𠮷", 12.5, 3.0, 0.13, "2024年1月15日", "08:15", "第一行\n第二行", "00124", 12800.5, true, 1234.0},
            {"A-001-X", " 前后空格 ", 100.0, 0.0, 0.06, "2023-12-31", "23:59:30", "-20~80℃", "00007", -1234.0, false, -1234.0}};
        QSqlQuery q = Query(QStringLiteral("select %1 from TGoods order by GoodsID").arg(fields.join(QLatin1Char(','))));
        for (const QVariantList &want : expected) {
            QVERIFY(NextRow(q));
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant got = q.value(i);
                // Doubles are compared fuzzily and bools as 0 or 1; everything else as text, so
                // "00124" must keep its leading zeros and "第一行\n第二行" its line break.
                const bool same = want.at(i).typeId() == QMetaType::Double ? qFuzzyCompare(got.toDouble(), want.at(i).toDouble())
                                  : want.at(i).typeId() == QMetaType::Bool ? got.toInt() == int(want.at(i).toBool())
                                                                          : got.toString() == want.at(i).toString();
                QVERIFY2(same, qPrintable(QStringLiteral("%1: %2, expected %3").arg(fields.at(i), got.toString(), want.at(i).toString())));
            }
        }
        // The third row checks only code and name: the phone number and the formula text are both
        // kept as text.
        QVERIFY(NextRow(q));
        QCOMPARE(q.value(0).toString(), QStringLiteral("+86 21 5555 0123"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("=SUM(A1)"));
        QVERIFY(!NextRow(q));
    }

    // A formula whose result is an error stops the import at its cell.
    void formulaErrorRefused()
    {
        for (const char *file : {"fixture.xlsx", "fixture.xls"}) {
            const sheet::Sheet s = sheet::OpenWorkbook(QStringLiteral(QX_CALC_SHEETS "/") + QLatin1String(file))->read(0);
            import::Target t;
            t.table = QStringLiteral("TGoods");
            QString error;
            try {
                import::ImportRows(s, t, {{QStringLiteral("GoodsCode"), 0, QStringLiteral("编号")}, {QStringLiteral("GoodsQHPrice"), 4, QStringLiteral("金额")}});
            } catch (const Error &e) {
                error = e.message();
            }
            QCOMPARE(error, QStringLiteral("第 3 行 E 列“金额”是公式的错误结果“#DIV/0!”，不是数据。导入已停止，没有写入任何数据。"));
            QCOMPARE(count(QStringLiteral("select count(*) from TGoods")), 0);
        }
    }

    // A file that is no workbook never shows the dialog.
    void unreadableFileRefused()
    {
        mdtest::Messages boxes;
        // Eight bytes that are no spreadsheet, written as logo.png.
        const QString file = writeCsv(QByteArray("\x89PNG\r\n\x1A\n", 8), QStringLiteral("logo.png"));
        int shown = 0;
        // The chooser hook returns that file; the runner hook counts any dialog it is given and
        // deletes it.
        ui::SetFileChooser([&](QWidget *, const QString &) { return file; });
        ui::SetDialogRunner([&](QDialog *d) { ++shown; d->deleteLater(); return 0; });
        ImportIntoGrid(nullptr, 4);
        // Both hooks are reset so later tests get the real chooser and runner.
        ui::SetFileChooser(nullptr);
        ui::SetDialogRunner(nullptr);
        QCOMPARE(shown, 0);
        QCOMPARE(boxes.titles.value(0), QStringLiteral("错误"));
        QCOMPARE(boxes.last(), QStringLiteral("文件“logo.png”不是电子表格（.xlsx、.xls 或 .csv），无法导入。"));
    }

    // A picture of the mapping window with a realistic sheet, to look at:
    // QUOVIX_RENDER_DIR=dir.
    void renderForReview()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Runs only when the variable names a directory, and not on PostgreSQL.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        std::unique_ptr<TfrmImport> dlg(openDialog(
            4, writeCsv("商品编号,商品名称,规格,型号,单位,进价,报价\nG001,防爆配电箱,600×400×200,BXM-12,台,820,1280\n"
                        "G002,断路器 63A,3P,DZ47-63,只,7.5,12\nG003,铜排 30×4,T2,,米,42.5,58\n")));
        // A fixed size and a short wait let the layout settle before the grab is saved as
        // import.png.
        dlg->resize(900, 600);
        QTest::qWait(50);
        QVERIFY(dlg->grab().save(dir + QStringLiteral("/import.png")));
    }
};

QXTEST_REGISTER(ImportTests, true);

#include "ImportTests.moc"
