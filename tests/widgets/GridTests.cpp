// Grids built from layout rows: every DicGrids column setting and DicGrid
// option observed on the built grid, the banded colouring, footer, sorting
// and filtering through the data set, keyboard and cell buttons.
#include "GridFixture.h"
#include "support/Fit.h"
#include "support/Mouse.h"

#include "core/Error.h"
#include "core/Session.h"
#include "widgets/DataGrid_p.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace qx;
using namespace qx::ui;
using gridfx::Rig;

namespace {

// ---------------------------------------------------------------- helpers without a database

class GridFormatTests : public QObject {
    Q_OBJECT
private slots:
    // The rows show what HexToColor accepts: a leading hash is optional and case does not matter.
    // Quotes and blanks inside the text are dropped. A pair that is not hex, or a pair that is
    // missing, reads as 0, and empty text gives black.
    void hexToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("plain") << "#C0504D" << QColor(0xC0, 0x50, 0x4D);
        QTest::newRow("lower case") << "#fde9d9" << QColor(0xFD, 0xE9, 0xD9);
        QTest::newRow("no hash") << "F7FBFF" << QColor(0xF7, 0xFB, 0xFF);
        QTest::newRow("quotes and three blanks") << "\"#FF   0000\"" << QColor(0xFF, 0, 0);
        QTest::newRow("bad pair counts 0") << "#ZZ8000" << QColor(0, 0x80, 0);
        QTest::newRow("short text") << "#FF" << QColor(0xFF, 0, 0);
        QTest::newRow("empty") << "" << QColor(0, 0, 0);
    }
    void hexToColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        QCOMPARE(HexToColor(text), expected);
    }

    // ColorToHex writes upper-case, zero-padded #RRGGBB text; an invalid colour gives an empty
    // string.
    void colorToHex_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << QColor(0xc0, 0x50, 0x4d) << "#C0504D";
        QTest::newRow("padded") << QColor(1, 2, 3) << "#010203";
        QTest::newRow("named") << QColor(Qt::white) << "#FFFFFF";
        QTest::newRow("invalid") << QColor() << "";
    }
    void colorToHex()
    {
        QFETCH(QColor, color);
        QFETCH(QString, expected);
        QCOMPARE(ColorToHex(color), expected);
        // The round trip is checked only for valid colours, because the empty text of an invalid
        // colour reads back as black, not as an invalid QColor.
        if (color.isValid())
            QCOMPARE(HexToColor(ColorToHex(color)), color);
    }

    // DecimalFormat(n) gives a pattern with n zeros after the point. Zero or negative n gives an
    // empty pattern, and the column tests show an empty pattern as unformatted text, for example
    // 3.5.
    void decimalFormat_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << -1 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("one") << 1 << "0.0";
        QTest::newRow("two") << 2 << "0.00";
        QTest::newRow("four") << 4 << "0.0000";
    }
    void decimalFormat()
    {
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(DecimalFormat(n), expected);
    }

    // Cell texts as grids and exported files write them.
    void cellText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("memoText");
        QTest::addColumn<QString>("expected");
        // Column types travel as int in the data table and are cast back to ColType in cellText.
        const int f = int(ColType::Float), d = int(ColType::Date);
        QTest::newRow("two decimals") << QVariant(12.5) << f << "0.00" << true << "12.50";
        QTest::newRow("no format") << QVariant(12.5) << f << "" << true << "12.5";
        QTest::newRow("whole number format") << QVariant(7.25) << f << "0" << true << "7";
        // -0.001 rounds to zero at two places and is written with no minus sign.
        QTest::newRow("negative zero") << QVariant(-0.001) << f << "0.00" << true << "0.00";
        QTest::newRow("negative") << QVariant(-3.5) << f << "0.0" << true << "-3.5";
        QTest::newRow("grouping") << QVariant(1234.5) << f << "#,##0.00" << true << "1,234.50";
        // A pattern with ';' gives its second section to negative numbers, so -1234.5 is written
        // as (1,234.50); a leading comma still turns on thousands grouping.
        QTest::newRow("leading comma groups") << QVariant(12800.0) << f << ",0.00;(,0.00)" << true << "12,800.00";
        QTest::newRow("negative in brackets") << QVariant(-1234.5) << f << ",0.00;(,0.00)" << true << "(1,234.50)";
        QTest::newRow("integer") << QVariant(qint64(42)) << int(ColType::Int) << "" << true << "42";
        QTest::newRow("null") << QVariant() << f << "0.00" << true << "";
        QTest::newRow("date") << QVariant(QDate(2026, 5, 4)) << d << "" << true << "2026-05-04";
        // ISO date text in a date column is written the same way as a QDate; date-time values also
        // get their seconds.
        QTest::newRow("date as text") << QVariant(QStringLiteral("2026-05-04")) << d << "" << true << "2026-05-04";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 5, 4), QTime(8, 30))) << int(ColType::DateTime) << ""
                                       << true << "2026-05-04 08:30:00";
        QTest::newRow("yes") << QVariant(true) << int(ColType::Bool) << "" << true << "是";
        // With memoText true, a memo is joined onto one line and the CR LF pair becomes one blank.
        // With false, the marker is written instead, except that an empty memo stays empty.
        QTest::newRow("memo on one line") << QVariant(QStringLiteral("第一行\r\n第二行")) << int(ColType::Memo) << "" << true << "第一行 第二行";
        QTest::newRow("memo marker") << QVariant(QStringLiteral("内容")) << int(ColType::Memo) << "" << false << "(备注)";
        QTest::newRow("empty memo") << QVariant(QString()) << int(ColType::Memo) << "" << false << "";
    }
    void cellText()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(bool, memoText);
        QFETCH(QString, expected);
        QCOMPARE(CellText(value, ColType(type), format, memoText), expected);
        // The prepared formats write what the kernel's formatter writes.
        if (type == int(ColType::Float) && !value.isNull())
            QCOMPARE(CellText(value, ColType::Float, format), qx::FormatNumber(value.toDouble(), format));
    }
};

// ---------------------------------------------------------------- grids from layout rows

class GridTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    // Each test gets a fresh scratch database holding the five shipments. The message hook returns
    // true, so any message is answered without a box being shown.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        gridfx::addShipments();
        SetMessageHook([](const MessageRecord &) { return true; });
    }
    void cleanup()
    {
        // The hook is cleared and the database dropped, so each test starts only from what its own
        // init creates.
        SetMessageHook(nullptr);
        m_db.reset();
    }

    // One DicGrids setting on column SendPrice, observed on the built grid.
    void columnSetting_data()
    {
        QTest::addColumn<QVariantMap>("setting");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QVariant>("expected");
        using M = QVariantMap;
        const QString w = QStringLiteral("Width"), ds = QStringLiteral("DotSize");
        QTest::newRow("width") << M{{w, 120}} << "width" << QVariant(120);
        // TitleButton widens the column by 10 pixels: Width 120 becomes 130.
        QTest::newRow("title button adds 10") << M{{w, 120}, {"TitleButton", 1}} << "width" << QVariant(130);
        // The caption is kept exactly as written, including its full-width blank.
        QTest::newRow("caption") << M{{"Caption", "单　价"}} << "caption" << QVariant("单　价");
        QTest::newRow("caption centred") << M{} << "alignment" << QVariant(int(Qt::AlignCenter));
        // Row 0 is S001 with price 3.5, so DotSize alone decides how many places are shown.
        QTest::newRow("two decimals") << M{{ds, 2}} << "text" << QVariant("3.50");
        QTest::newRow("no decimals given") << M{{ds, 0}} << "text" << QVariant("3.5");
        QTest::newRow("three decimals") << M{{ds, 3}} << "text" << QVariant("3.500");
        QTest::newRow("editable") << M{} << "editable" << QVariant(true);
        QTest::newRow("read-only") << M{{"ReadOnly", 1}} << "editable" << QVariant(false);
        // TrueField 0 makes the column non-editable even though the grid itself is editable.
        QTest::newRow("not a stored field") << M{{"TrueField", 0}} << "editable" << QVariant(false);
        QTest::newRow("background") << M{{"Color", "#CCFFCC"}} << "color" << QVariant(QColor(0xCC, 0xFF, 0xCC));
        // With no Color set, the second row shows the banded even colour.
        QTest::newRow("no background") << M{} << "color" << QVariant(PaintBandedRow::evenColor());
        QTest::newRow("ellipsis button") << M{{"ButtonStyle", 1}} << "button" << QVariant(1);
        QTest::newRow("ellipsis button 23") << M{{"ButtonStyle", 23}} << "button" << QVariant(23);
        QTest::newRow("drop-down button") << M{{"ButtonStyle", 2}} << "button" << QVariant(2);
        QTest::newRow("goods picker button") << M{{"ButtonStyle", 18}} << "button" << QVariant(18);
        QTest::newRow("no button") << M{} << "button" << QVariant(-1);
        // SumField with DotSize 2 sums all five prices, and 124.5 is written as 124.50.
        QTest::newRow("footer sum") << M{{"SumField", 1}, {ds, 2}} << "footer" << QVariant("124.50");
        QTest::newRow("no footer sum") << M{{ds, 2}} << "footer" << QVariant("");
    }
    void columnSetting()
    {
        QFETCH(QVariantMap, setting);
        QFETCH(QString, probe);
        QFETCH(QVariant, expected);
        // EhSumList 99 points past both built columns, which the footer cases show means sums
        // only, with no static text.
        gridfx::addLayout(6, {{QStringLiteral("EhSumList"), 99}});
        gridfx::addColumn(6, 1, QStringLiteral("SendCode"), QStringLiteral("单据编号"));
        gridfx::addColumn(6, 2, QStringLiteral("SendPrice"), QStringLiteral("单价"), setting);
        // Only SendCode and SendPrice are built, so the setting is observed on the second column.
        Rig rig(6);
        const QString f = QStringLiteral("SendPrice");
        const int c = rig.col(f);
        QVERIFY(c >= 0);
        QVariant got;
        if (probe == QLatin1String("width")) {
            got = rig.grid->columnWidth(c);
        } else if (probe == QLatin1String("caption")) {
            got = rig.grid->model()->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(rig.grid->columnCaption(f), expected.toString());
        } else if (probe == QLatin1String("alignment")) {
            got = rig.grid->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        } else if (probe == QLatin1String("text")) {
            got = rig.index(0, f).data().toString();
        } else if (probe == QLatin1String("editable")) {
            got = bool(rig.index(0, f).flags() & Qt::ItemIsEditable);
        } else if (probe == QLatin1String("color")) {
            got = rig.cellColor(1, f); // row 2: the pink band unless the column says otherwise
        } else if (probe == QLatin1String("button")) {
            QSignalSpy spy(rig.grid.get(), &DataGrid::cellButtonClicked);
            const QRect r = rig.grid->visualRect(rig.index(2, f));
            // The click lands 5 pixels in from the cell's right edge, where a cell button is
            // expected.
            QTest::mouseClick(rig.grid->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 5, r.center().y()));
            QCoreApplication::processEvents();
            // The signal carries row, field and button style in that order; -1 records that no
            // signal came at all.
            got = spy.isEmpty() ? -1 : spy.first().at(2).toInt();
            if (!spy.isEmpty()) {
                QCOMPARE(spy.first().at(0).toInt(), 2);
                QCOMPARE(spy.first().at(1).toString(), f);
                QCOMPARE(rig.data->currentRow(), 2); // the clicked row became current
            }
        } else if (probe == QLatin1String("footer")) {
            got = rig.grid->footerText(f);
        }
        QCOMPARE(got, expected);
    }

    // Visibility and ShowAllColumns: hidden layout columns are built only for the style editor.
    void visibility_data()
    {
        // The built list follows ShowID even though SendGoods was inserted first. With showAll,
        // the Show 0 column SendDate is built but stays hidden.
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("built");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("normal") << false << QStringList{"SendCode", "SendGoods"} << QStringList{"SendCode", "SendGoods"};
        QTest::newRow("show all columns") << true << QStringList{"SendCode", "SendDate", "SendGoods"}
                                          << QStringList{"SendCode", "SendGoods"};
    }
    void visibility()
    {
        QFETCH(bool, showAll);
        QFETCH(QStringList, built);
        QFETCH(QStringList, visible);
        gridfx::addLayout(6);
        // ShowID order, not insertion order.
        gridfx::addColumn(6, 3, QStringLiteral("SendGoods"), QStringLiteral("包裹货物"));
        gridfx::addColumn(6, 1, QStringLiteral("SendCode"), QStringLiteral("单据编号"));
        gridfx::addColumn(6, 2, QStringLiteral("SendDate"), QStringLiteral("单据日期"), {{QStringLiteral("Show"), 0}});
        Rig rig(6, showAll);
        QStringList fields;
        for (const GridColumn &c : rig.grid->columns())
            fields << c.field;
        QCOMPARE(fields, built);
        QCOMPARE(rig.grid->visibleFields(), visible);
        if (showAll)
            QVERIFY(rig.grid->isColumnHidden(rig.col(QStringLiteral("SendDate"))));
    }

    // Each DicGrid option, observed on the built grid.
    void gridOption_data()
    {
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QVariant>("expected");
        using M = QVariantMap;
        // Each row writes one DicGrid option on top of addLayout's defaults; probe names what
        // gridOption reads back from the built grid.
        QTest::newRow("flat") << M{{"FlatFlag", 1}} << "shadow" << QVariant(int(QFrame::Plain));
        QTest::newRow("not flat") << M{{"FlatFlag", 0}} << "shadow" << QVariant(int(QFrame::Sunken));
        QTest::newRow("editing off") << M{{"Editing", 0}} << "editable" << QVariant(false);
        QTest::newRow("editing on") << M{{"Editing", 1}} << "editable" << QVariant(true);
        QTest::newRow("row select") << M{{"RowSelect", 1}} << "selectRows" << QVariant(true);
        QTest::newRow("cell select") << M{{"RowSelect", 0}} << "selectRows" << QVariant(false);
        QTest::newRow("auto-fit") << M{{"AutoFitColWidths", 1}} << "fits" << QVariant(true);
        QTest::newRow("no auto-fit") << M{{"AutoFitColWidths", 0}} << "fits" << QVariant(false);
        // indicatorText is asked for row index 2 and counts from 1, so the third row shows 3.
        QTest::newRow("row numbers") << M{{"EhShowRecNo", 1}} << "recNo" << QVariant("3");
        QTest::newRow("no row numbers") << M{{"EhShowRecNo", 0}} << "recNo" << QVariant("");
        // Row 0's remark is S001's one-line text, so only the memo option decides between the text
        // and the marker.
        QTest::newRow("memo text") << M{{"EhDrawMemoText", 1}} << "memo" << QVariant("备注一");
        QTest::newRow("memo marker") << M{{"EhDrawMemoText", 0}} << "memo" << QVariant("(备注)");
        QTest::newRow("row highlight") << M{{"EhRowHighlight", 1}} << "highlight" << QVariant(PaintBandedRow::highlightColor());
        QTest::newRow("no row highlight") << M{{"EhRowHighlight", 0}} << "highlight" << QVariant(PaintBandedRow::oddColor());
        QTest::newRow("find dialog") << M{{"EhDialogFind", 1}} << "find" << QVariant(true);
        QTest::newRow("no find dialog") << M{{"EhDialogFind", 0}} << "find" << QVariant(false);
        QTest::newRow("column moving") << M{{"EhColumnMove", 1}} << "movable" << QVariant(true);
        QTest::newRow("fixed columns") << M{{"EhColumnMove", 0}} << "movable" << QVariant(false);
        QTest::newRow("frozen columns") << M{{"FrozenCols", 2}} << "frozen" << QVariant(2);
        QTest::newRow("no frozen columns") << M{{"FrozenCols", 0}} << "frozen" << QVariant(0);
        QTest::newRow("filter row") << M{{"STFilter", 1}} << "filterRow" << QVariant(true);
        QTest::newRow("no filter row") << M{{"STFilter", 0}} << "filterRow" << QVariant(false);
        QTest::newRow("raised titles") << M{{"EhFixed3D", 1}} << "raised" << QVariant(true);
        QTest::newRow("flat titles") << M{{"EhFixed3D", 0}} << "raised" << QVariant(false);
        QTest::newRow("multi-level titles") << M{{"MultiTitle", 1}} << "levels" << QVariant(2);
        QTest::newRow("one-level titles") << M{{"MultiTitle", 0}} << "levels" << QVariant(1);
        // With sort marking, two clicks on the price title sort ascending and then descending,
        // putting S004 (price 100) first. Without marking, the SendCode order stays and S001
        // remains first.
        QTest::newRow("sort marking") << M{{"EhAutoSortMarking", 1}} << "sortClick" << QVariant("S004");
        QTest::newRow("no sort marking") << M{{"EhAutoSortMarking", 0}} << "sortClick" << QVariant("S001");
        QTest::newRow("footer colour") << M{{"EhSumList", 0}, {"EhSumListCol", "#FFFF00"}} << "footerColor"
                                       << QVariant(QColor(0xFF, 0xFF, 0x00));
        // An empty EhSumListCol leaves the footer in its default light grey.
        QTest::newRow("footer without colour") << M{{"EhSumList", 0}, {"EhSumListCol", ""}} << "footerColor"
                                               << QVariant(QColor(0xF2, 0xF2, 0xF2));
        // EhSumList -1 leaves the footer bar hidden.
        QTest::newRow("no footer") << M{{"EhSumList", -1}} << "footerShown" << QVariant(false);
    }
    void gridOption()
    {
        QFETCH(QVariantMap, options);
        QFETCH(QString, probe);
        QFETCH(QVariant, expected);
        gridfx::addLayout(6, options);
        gridfx::addShipmentColumns(6);
        // A two-level title pair for the multi-level case; the price title is a button.
        Query(QStringLiteral("update DicGrids set Caption = ? where FieldName = ?"), {QStringLiteral("金额|单价"), QStringLiteral("SendPrice")});
        Query(QStringLiteral("update DicGrids set Caption = ? where FieldName = ?"), {QStringLiteral("金额|运费"), QStringLiteral("SendShipping")});
        // These updates match on FieldName alone, so they have to run after the columns exist and
        // before the Rig builds the grid.
        Query(QStringLiteral("update DicGrids set TitleButton = 1 where FieldName = ?"), {QStringLiteral("SendPrice")});
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        QVariant got;
        if (probe == QLatin1String("shadow")) {
            got = int(g->frameShadow());
        } else if (probe == QLatin1String("editable")) {
            // A cell counts as editable only when both the item flag and some edit trigger allow
            // it; either one off counts as not editable.
            got = bool(rig.index(0, QStringLiteral("SendGoods")).flags() & Qt::ItemIsEditable)
                  && g->editTriggers() != QAbstractItemView::NoEditTriggers;
        } else if (probe == QLatin1String("selectRows")) {
            got = g->selectionBehavior() == QAbstractItemView::SelectRows;
            // Making a different column of row 1 current, then asking whether SendCode in that row
            // is selected, tells whole-row selection apart from single-cell selection.
            g->setCurrentIndex(rig.index(1, QStringLiteral("SendGoods")));
            QCOMPARE(g->selectionModel()->isSelected(rig.index(1, QStringLiteral("SendCode"))), expected.toBool());
        } else if (probe == QLatin1String("fits")) {
            int total = 0;
            for (int i = 0; i < g->model()->columnCount(); ++i)
                total += g->isColumnHidden(i) ? 0 : g->columnWidth(i);
            // Auto-fit means the shown columns fill the viewport exactly. The wider resize checks
            // that the fit is redone, not kept from build time.
            got = total == g->viewport()->width();
            if (expected.toBool()) {
                g->resize(1200, 360);
                QCoreApplication::processEvents();
                total = 0;
                for (int i = 0; i < g->model()->columnCount(); ++i)
                    total += g->columnWidth(i);
                QCOMPARE(total, g->viewport()->width());
            }
        } else if (probe == QLatin1String("recNo")) {
            // The vertical header is the grid's indicator column, which holds the row numbers.
            auto *ind = static_cast<IndicatorHeader *>(g->verticalHeader());
            got = ind->indicatorText(2);
            // When numbers are shown, the indicator must be wide enough to hold them, taken here
            // as more than 20 pixels.
            if (!expected.toString().isEmpty())
                QVERIFY(ind->width() > 20);
        } else if (probe == QLatin1String("memo")) {
            got = rig.index(0, QStringLiteral("SendRemark")).data().toString();
        } else if (probe == QLatin1String("highlight")) {
            // Row 2 is made current at SendCode. SendGoods in that row then shows the highlight
            // colour, or, without highlighting, the odd band colour of row index 2. The current
            // cell itself shows the selected colour.
            g->setCurrentIndex(rig.index(2, QStringLiteral("SendCode")));
            QCoreApplication::processEvents();
            got = rig.cellColor(2, QStringLiteral("SendGoods"));
            QCOMPARE(rig.cellColor(2, QStringLiteral("SendCode")), PaintBandedRow::selectedColor());
        } else if (probe == QLatin1String("find")) {
            g->setFocus();
            // Ctrl+F should open the find dialog, which is looked up by object name among the
            // window's children and closed again so it does not stay open.
            QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
            QWidget *dlg = g->window()->findChild<QWidget *>(QStringLiteral("dlgGridFind"));
            got = dlg && dlg->isVisible();
            if (dlg)
                dlg->close();
        } else if (probe == QLatin1String("movable")) {
            got = g->horizontalHeader()->sectionsMovable();
        } else if (probe == QLatin1String("frozen")) {
            got = g->frozenColumnCount();
            if (expected.toInt() > 0) {
                // The frozen columns stay put while the others scroll under them.
                g->resize(400, 300);
                QCoreApplication::processEvents();
                // Narrowing to 400 pixels gives the horizontal bar room to scroll. The frozen view
                // must keep its x while the rest scrolls, and it shows only the two frozen
                // columns, SendCode and SendDate.
                const int x0 = g->frozenView()->x();
                g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
                QCoreApplication::processEvents();
                QVERIFY(g->horizontalScrollBar()->value() > 0);
                QCOMPARE(g->frozenView()->x(), x0);
                QVERIFY(!g->frozenView()->isColumnHidden(rig.col(QStringLiteral("SendDate"))));
                QVERIFY(g->frozenView()->isColumnHidden(rig.col(QStringLiteral("SendGoods"))));
            }
        } else if (probe == QLatin1String("filterRow")) {
            got = g->gridHeader()->filterEditor(QStringLiteral("SendGoods")) != nullptr;
            // A filter row makes the header taller than its title part alone.
            if (expected.toBool())
                QVERIFY(g->horizontalHeader()->height() > static_cast<GridHeader *>(g->horizontalHeader())->titleHeight());
        } else if (probe == QLatin1String("raised")) {
            got = g->horizontalHeader()->property("raised");
        } else if (probe == QLatin1String("levels")) {
            got = g->titleLevels();
            const auto *h = static_cast<GridHeader *>(g->horizontalHeader());
            // Two title levels double the header height. The joined caption puts '-' between the
            // levels, while one level keeps the raw text with its '|'.
            QCOMPARE(h->height(), h->lineHeight() * expected.toInt());
            QCOMPARE(g->columnCaption(QStringLiteral("SendPrice")),
                     expected.toInt() == 2 ? QStringLiteral("金额-单价") : QStringLiteral("金额|单价"));
        } else if (probe == QLatin1String("sortClick")) {
            auto *h = g->horizontalHeader();
            const int c = rig.col(QStringLiteral("SendPrice"));
            // y = 8 keeps both clicks inside the title strip; the second click on the same title
            // reverses the first.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, 8));
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, 8));
            got = rig.data->value(0, QStringLiteral("SendCode")).toString(); // descending price: S004 first
        } else if (probe == QLatin1String("footerColor")) {
            QVERIFY(g->footerBar()->isVisible());
            // The pixel 3 in from the right edge lies past any footer text, so it shows the
            // footer's background.
            got = g->footerBar()->grab().toImage().pixelColor(g->footerBar()->width() - 3, g->footerBar()->height() / 2);
        } else if (probe == QLatin1String("footerShown")) {
            got = g->footerBar()->isVisible();
        }
        QCOMPARE(got, expected);
    }

    // Static footer text in column EhSumList, sums elsewhere.
    void footer_data()
    {
        QTest::addColumn<int>("sumList");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // footers of SendCode, SendShipping
        // EhSumList is a 0-based index into the built columns. 0 is SendCode. 5 is SendShipping,
        // whose sum the text then replaces. 7 lies past the seven columns, so only sums show.
        QTest::newRow("text in the first column") << 0 << "合计" << QStringList{"合计", "12.50"};
        QTest::newRow("text replaces a sum") << 5 << "合计" << QStringList{"", "合计"};
        QTest::newRow("index past the columns: sums only") << 7 << "合计" << QStringList{"", "12.50"};
        QTest::newRow("no text") << 0 << "" << QStringList{"", "12.50"};
        QTest::newRow("no footer") << -1 << "合计" << QStringList{"", ""};
    }
    void footer()
    {
        QFETCH(int, sumList);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        gridfx::addLayout(6, {{QStringLiteral("EhSumList"), sumList}, {QStringLiteral("EhFootText"), text}});
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        QCOMPARE(rig.grid->footerText(QStringLiteral("SendCode")), expected.at(0));
        QCOMPARE(rig.grid->footerText(QStringLiteral("SendShipping")), expected.at(1));
        if (sumList < 0)
            return;
        // Sums follow edits and filters.
        rig.data->setValue(0, rig.data->fieldIndex(QStringLiteral("SendShipping")), 10.0);
        // S001's shipping goes from 2.5 to 10, so once the edit is posted the sum becomes
        // 10+5+0+3+2 = 20.00.
        rig.data->post();
        if (expected.at(1) == QLatin1String("12.50"))
            QCOMPARE(rig.grid->footerText(QStringLiteral("SendShipping")), QStringLiteral("20.00"));
        // The goods that contain the filter character are those of S002 and S005, with shipping 5
        // and 2, so the filtered sum is 7.00; the edited S001 is filtered out.
        rig.grid->setFilterText(QStringLiteral("SendGoods"), QStringLiteral("电"));
        if (expected.at(1) == QLatin1String("12.50"))
            QCOMPARE(rig.grid->footerText(QStringLiteral("SendShipping")), QStringLiteral("7.00"));
    }

    // However short a grid with a footer is made, it comes to rest (a few
    // pixels tall, its scroll bars were shown and hidden for good), and a
    // layout never makes it shorter than its titles, rows and footer.
    void shortGridsComeToRest()
    {
        gridfx::addLayout(6, {{QStringLiteral("EhSumList"), 0}, {QStringLiteral("EhFootText"), QStringLiteral("合计")}});
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        QVERIFY(rig.grid->footer().visible);
        // Heights run from 60 down to 4 in steps of 4. At each height the pass count idlePasses
        // returns must stay under 60, and busiest names where most of the passes ran, for the
        // failure text.
        for (int h = 60; h >= 4; h -= 4) {
            rig.grid->resize(300, h);
            QString busiest;
            const int passes = qxtest::idlePasses(150, &busiest);
            QVERIFY2(passes < 60, qPrintable(QStringLiteral("%1 px: %2 layout passes, most in %3").arg(h).arg(passes).arg(busiest)));
        }
        // With a minimum of four rows, even a 20-pixel holder must give the grid room for at least
        // four rows.
        rig.grid->setMinimumRows(4);
        QWidget holder;
        auto *lay = new QVBoxLayout(&holder);
        lay->addWidget(rig.grid.get());
        holder.resize(300, 20);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY2(rig.grid->rowsShown() >= 4, qPrintable(QString::number(rig.grid->rowsShown())));
        // The grid is taken back out of the holder before the holder is destroyed. The Rig's
        // unique_ptr still owns the grid, and a QWidget deletes its children when it is destroyed.
        lay->removeWidget(rig.grid.get());
        rig.grid->setParent(nullptr);
    }

    // Odd rows white, even rows pink, a selected cell red with white text; the grid's own background.
    void bandedColours()
    {
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        // Row 4 is made current in SendGoods, so the SendCode cells of rows 0 to 3 show only their
        // bands.
        g->setCurrentIndex(rig.index(4, QStringLiteral("SendGoods")));
        QCoreApplication::processEvents();
        const QString f = QStringLiteral("SendCode");
        QCOMPARE(rig.cellColor(0, f), PaintBandedRow::oddColor());
        QCOMPARE(rig.cellColor(1, f), PaintBandedRow::evenColor());
        QCOMPARE(rig.cellColor(2, f), PaintBandedRow::oddColor());
        QCOMPARE(rig.cellColor(3, f), PaintBandedRow::evenColor());
        QCOMPARE(rig.cellColor(4, QStringLiteral("SendGoods")), PaintBandedRow::selectedColor());
        // White text on the red cell.
        const QImage img = g->viewport()->grab().toImage();
        const QRect r = g->visualRect(rig.index(4, QStringLiteral("SendGoods")));
        int white = 0;
        // Pixels whose darkest channel is above 225 count as white; more than five of them means
        // the text on the selected cell is drawn white.
        for (int x = r.left(); x < r.right(); ++x)
            for (int y = r.top(); y < r.bottom(); ++y)
                white += std::min({qRed(img.pixel(x, y)), qGreen(img.pixel(x, y)), qBlue(img.pixel(x, y))}) > 225;
        QVERIFY(white > 5);
        // Below the last row: the grid background.
        const QRect last = g->visualRect(rig.index(4, f));
        // 20 pixels below the last row lies outside every row, where the grid's own background
        // shows.
        QCOMPARE(img.pixelColor(last.left() + 3, last.bottom() + 20), PaintBandedRow::gridBackground());
        // Layout -1: colouring only; the grid keeps its columns.
        DataGrid plain;
        plain.setDataSet(rig.data.get());
        const int before = int(plain.columns().size());
        TDicGrid s;
        // Layout -1 only installs the banded delegate. The plain grid's columns, more than ten
        // before the call, are left as they were.
        BuildGrid(s, &plain, -1);
        QVERIFY(qobject_cast<PaintBandedRow *>(plain.itemDelegate()));
        QCOMPARE(int(plain.columns().size()), before);
        QVERIFY(before > 10);
    }

    void emptyGridText()
    {
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        Rig rig(6, false, QStringLiteral("select * from TSend where SendCode = 'none'"));
        QCOMPARE(rig.grid->model()->rowCount(), 0);
        QCOMPARE(rig.grid->emptyText(), QStringLiteral("没有数据"));
        // Counts pixels darker than grey level 200 on the empty viewport. The empty-data text is
        // what makes them, so clearing that text leaves none.
        const auto greyPixels = [&] {
            const QImage img = rig.grid->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += qGray(img.pixel(x, y)) < 200;
            return n;
        };
        QVERIFY(greyPixels() > 20);
        rig.grid->setEmptyText(QString());
        QCOMPARE(greyPixels(), 0);
    }

    // Without a DicGrid row the columns come from DicGrids and the options stay.
    void layoutWithoutOptionsRow()
    {
        // Columns only: the delivered layout 6 goes first.
        Query(QStringLiteral("delete from DicGrid where GridID = 6"));
        Query(QStringLiteral("delete from DicGrids where GridID = 6"));
        gridfx::addShipmentColumns(6);
        DataGrid g;
        GridOptions mine;
        mine.rowSelect = true;
        mine.showRecNo = true;
        g.setOptions(mine);
        TDicGrid s;
        BuildGrid(s, &g, 6);
        // The seven columns come from DicGrids. The options set on the grid beforehand survive
        // because there is no DicGrid row to replace them.
        QCOMPARE(g.columns().size(), 7);
        QVERIFY(g.options().rowSelect);
        QVERIFY(g.options().showRecNo);
        // No DicGrids rows: a grid without columns.
        BuildGrid(s, &g, 77);
        // A layout number with no DicGrids rows leaves the grid with no columns.
        QCOMPARE(g.columns().size(), 0);
    }

    void layoutQueries()
    {
        // Layout 6 has PacketRec 0, which GetPacketRecords reads as 60, the same value as for a
        // layout that does not exist; layout 7 keeps its 25.
        gridfx::addLayout(6, {{QStringLiteral("Formula"), QStringLiteral("QuosMoney=QuosPrice*QuosNumber")}, {QStringLiteral("PacketRec"), 0}});
        gridfx::addLayout(7, {{QStringLiteral("PacketRec"), 25}});
        gridfx::addColumn(6, 1, QStringLiteral("SendGoods"), QStringLiteral("包裹货物"));
        // This column row is stored under a GridUser other than the default owner, and
        // GetGridCaption does not return it.
        gridfx::addColumn(6, 2, QStringLiteral("SendNo"), QStringLiteral("运单号"), {{QStringLiteral("GridUser"), QStringLiteral("张三")}});
        QCOMPARE(GetGridCaption(6, QStringLiteral("SendGoods")), QStringLiteral("包裹货物"));
        QCOMPARE(GetGridCaption(6, QStringLiteral("SendNo")), QString()); // another owner's row
        // A field name containing a quote finds nothing and raises nothing.
        QCOMPARE(GetGridCaption(6, QStringLiteral("O'Brien")), QString());
        QCOMPARE(GetGridFormula(6), QStringLiteral("QuosMoney=QuosPrice*QuosNumber"));
        QCOMPARE(GetGridFormula(TDicGrid(), 77), QString()); // no layout 77
        QCOMPARE(GetPacketRecords(6), 60);
        QCOMPARE(GetPacketRecords(7), 25);
        QCOMPARE(GetPacketRecords(77), 60);
        SetPacketRecords(6, 40);
        QCOMPARE(GetPacketRecords(6), 40);
        // Setting zero packet records is refused with an Error.
        QVERIFY_THROWS_EXCEPTION(Error, SetPacketRecords(6, 0));

        TDicGrid s;
        // Failed loads return false and leave the settings untouched, so GridID stays 0.
        QVERIFY(!LoadGridSettings(s, -1));
        QVERIFY(!LoadGridSettings(s, 77));
        QCOMPARE(s.GridID, 0);
        // The reloaded settings carry the values written here, with the colour text parsed into a
        // QColor. ShowAllColumns keeps its default of false.
        Query(QStringLiteral("update DicGrid set EhSumList = 2, EhFootText = ?, EhSumListCol = ?, FrozenCols = 3 where GridID = 6"),
              {QStringLiteral("合计"), QStringLiteral("#00FF00")});
        QVERIFY(LoadGridSettings(s, 6));
        QCOMPARE(s.GridID, 6);
        QCOMPARE(s.TableName, QStringLiteral("TSend"));
        QCOMPARE(s.EhSumList, 2);
        QCOMPARE(s.EhFootText, QStringLiteral("合计"));
        QCOMPARE(s.EhSumListCol, QColor(0, 0xFF, 0));
        QCOMPARE(s.FrozenCols, 3);
        QVERIFY(!s.ShowAllColumns);
    }

    // Title clicks sort through the data set; Ctrl+click adds columns with multi-sort marking.
    void sorting()
    {
        // Multi-sort marking makes every title a sort button, so a click on SendDate sorts by that
        // column.
        gridfx::addLayout(6, {{QStringLiteral("EhMultiSortMarking"), 1}});
        gridfx::addShipmentColumns(6);
        gridfx::addColumn(6, 8, QStringLiteral("SendComp"), QStringLiteral("寄送单位"));
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        auto *h = g->horizontalHeader();
        const auto click = [&](const QString &field, Qt::KeyboardModifiers mods = {}) {
            const int c = rig.col(field);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, 8));
        };
        const auto codes = [&] {
            QStringList out;
            for (int r = 0; r < rig.data->rowCount(); ++r)
                out << rig.data->value(r, QStringLiteral("SendCode")).toString();
            return out;
        };
        QSignalSpy titles(g, &DataGrid::titleClicked);
        click(QStringLiteral("SendDate")); // every title is a button with multi-sort marking
        // Ascending date puts S004, the earliest, first and S005, the latest, last; the second
        // click reverses the list.
        QCOMPARE(codes(), (QStringList{"S004", "S003", "S002", "S001", "S005"}));
        click(QStringLiteral("SendDate"));
        QCOMPARE(codes(), (QStringList{"S005", "S001", "S002", "S003", "S004"}));
        QCOMPARE(titles.count(), 2);
        // By courier, then by price descending within each courier.
        click(QStringLiteral("SendComp"));
        // Ctrl+click adds SendPrice as a second key. The second Ctrl+click on the same title turns
        // that key descending instead of adding it again.
        click(QStringLiteral("SendPrice"), Qt::ControlModifier);
        click(QStringLiteral("SendPrice"), Qt::ControlModifier);
        QCOMPARE(g->sortFields().size(), 2);
        QCOMPARE(g->sortFields().at(0).field, QStringLiteral("SendComp"));
        QCOMPARE(g->sortFields().at(1).field, QStringLiteral("SendPrice"));
        QVERIFY(!g->sortFields().at(1).ascending);
        QCOMPARE(rig.data->sortKeys().size(), 2);
        // Each courier's rows must sit together with strictly falling prices; meeting a courier
        // again after a break fails the check.
        QSet<QString> done;
        for (int r = 0; r < rig.data->rowCount(); ++r) {
            const QString comp = rig.data->value(r, QStringLiteral("SendComp")).toString();
            if (r > 0 && comp == rig.data->value(r - 1, QStringLiteral("SendComp")).toString())
                QVERIFY(rig.data->value(r, QStringLiteral("SendPrice")).toDouble() < rig.data->value(r - 1, QStringLiteral("SendPrice")).toDouble());
            else
                QVERIFY2(!done.contains(comp), "rows of one courier stay together");
            done.insert(comp);
        }
        // A plain click replaces the sort; the current row stays on its record.
        rig.data->locate({{QStringLiteral("SendCode"), QStringLiteral("S003")}});
        click(QStringLiteral("SendCode"));
        QCOMPARE(g->sortFields().size(), 1);
        QCOMPARE(codes(), (QStringList{"S001", "S002", "S003", "S004", "S005"}));
        // After the re-sort the current record is still S003, which now sits at row 2 in code
        // order.
        QCOMPARE(rig.data->field(QStringLiteral("SendCode")).toString(), QStringLiteral("S003"));
        QCOMPARE(g->currentIndex().row(), 2);
        // Re-reading keeps the order.
        click(QStringLiteral("SendCode"));
        // The second click makes SendCode descending, and refresh re-reads the rows in that order,
        // so S005 comes first.
        rig.data->refresh();
        QCOMPARE(codes().first(), QStringLiteral("S005"));
    }

    // The filter row filters in memory through the data set, with value lists from the grid's rows.
    void filterRow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        // Plain text matches by containment. A leading '=', '<>', '<', '>=' or '>' compares
        // instead, numerically for prices and as dates for dates, so '>' drops S002, whose date
        // equals the bound.
        QTest::newRow("contains") << "SendSjComp" << "甲" << QStringList{"S001", "S004"};
        QTest::newRow("equal") << "SendComp" << "=圆通" << QStringList{"S002", "S005"};
        QTest::newRow("number at least") << "SendPrice" << ">=8" << QStringList{"S002", "S004", "S005"};
        QTest::newRow("number below") << "SendPrice" << "<1" << QStringList{"S003"};
        // '12.25' matches S002's price as the formatted cell text shows it.
        QTest::newRow("formatted text") << "SendPrice" << "12.25" << QStringList{"S002"};
        QTest::newRow("date after") << "SendDate" << ">2026-05-01" << QStringList{"S001", "S005"};
        QTest::newRow("not equal") << "SendComp" << "<>顺丰" << QStringList{"S002", "S004", "S005"};
        QTest::newRow("nothing") << "SendGoods" << "没有" << QStringList{};
    }
    void filterRow()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        gridfx::addLayout(6, {{QStringLiteral("STFilter"), 1}});
        gridfx::addShipmentColumns(6);
        gridfx::addColumn(6, 8, QStringLiteral("SendComp"), QStringLiteral("寄送单位"));
        gridfx::addColumn(6, 9, QStringLiteral("SendSjComp"), QStringLiteral("收件单位"));
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        QComboBox *ed = g->gridHeader()->filterEditor(field);
        QVERIFY(ed);
        QCOMPARE(ed->objectName(), QStringLiteral("flt") + field);
        QVERIFY(ed->isVisible());
        // Typed into the editor under the title and confirmed with Enter.
        ed->lineEdit()->setFocus();
        // The text is typed into the combo's line edit and confirmed with Return, the way a user
        // would do it.
        ed->lineEdit()->insert(text);
        QTest::keyClick(ed->lineEdit(), Qt::Key_Return);
        QStringList got;
        for (int r = 0; r < rig.data->rowCount(); ++r)
            got << rig.data->value(r, QStringLiteral("SendCode")).toString();
        QCOMPARE(got, codes);
        QCOMPARE(g->model()->rowCount(), int(codes.size()));
        QCOMPARE(g->filterText(field), text);
        // Widths survive the changed rows.
        QCOMPARE(g->columnWidth(rig.col(QStringLiteral("SendRemark"))), 140);
        // Clearing the filter texts brings back all five rows and empties the editor.
        g->clearFilterTexts();
        QCOMPARE(rig.data->rowCount(), 5);
        QCOMPARE(ed->currentText(), QString());
    }

    void filterValueLists()
    {
        gridfx::addLayout(6, {{QStringLiteral("STFilter"), 1}});
        gridfx::addColumn(6, 1, QStringLiteral("SendComp"), QStringLiteral("寄送单位"));
        gridfx::addColumn(6, 2, QStringLiteral("SendPrice"), QStringLiteral("单价"), {{QStringLiteral("DotSize"), 2}});
        Rig rig(6);
        // The values are distinct, written with the column's two places, and in numeric order:
        // 100.00 comes after 12.25, not before it as text order would put it.
        QCOMPARE(rig.grid->filterValues(QStringLiteral("SendPrice")),
                 (QStringList{"0.75", "3.50", "8.00", "12.25", "100.00"}));
        // The five rows hold three distinct courier texts, so the drop-down has four entries
        // counting the empty one.
        QCOMPARE(rig.grid->filterValues(QStringLiteral("SendComp")).size(), 3);
        // The drop-down offers an empty first entry (no filter) and the values.
        QComboBox *ed = rig.grid->gridHeader()->filterEditor(QStringLiteral("SendComp"));
        ed->showPopup();
        QCOMPARE(ed->count(), 4);
        QCOMPARE(ed->itemText(0), QString());
        ed->hidePopup();
        // Choosing a value filters.
        const int i = ed->findText(QStringLiteral("中通"));
        QVERIFY(i > 0);
        ed->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, so the signal is raised by hand to run the
        // filter; the chosen courier occurs on only one row.
        emit ed->activated(i);
        QCOMPARE(rig.data->rowCount(), 1);
    }

    // The grid's current row and the data set's follow each other.
    void currentRowFollows()
    {
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        // The grid starts on row 0. Setting the current row on either side moves the other, and
        // the grid keeps its current column.
        QCOMPARE(g->currentIndex().row(), 0);
        g->setCurrentIndex(rig.index(3, QStringLiteral("SendGoods")));
        QCOMPARE(rig.data->currentRow(), 3);
        rig.data->setCurrentRow(1);
        QCOMPARE(g->currentIndex().row(), 1);
        QCOMPARE(g->currentIndex().column(), rig.col(QStringLiteral("SendGoods")));
        // Down from row 1 moves the data set to row 2.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(rig.data->currentRow(), 2);
        // An edit refused by a check keeps the data set, and the grid, on its row.
        rig.data->setPostCheck([](const DataSet &d) {
            return d.field(QStringLiteral("SendGoods")).toString().isEmpty() ? QStringLiteral("包裹货物不能为空！") : QString();
        });
        QStringList messages;
        SetMessageHook([&](const MessageRecord &m) {
            messages << m.text;
            return true;
        });
        // Emptying SendGoods on row 2 is accepted as an edit. Leaving the row posts it, the check
        // refuses it, and the hook records the message. Both the data set and the grid stay on row
        // 2.
        QVERIFY(g->model()->setData(rig.index(2, QStringLiteral("SendGoods")), QString()));
        g->setCurrentIndex(rig.index(4, QStringLiteral("SendGoods")));
        QCoreApplication::processEvents();
        QCOMPARE(messages, QStringList{QStringLiteral("包裹货物不能为空！")});
        QCOMPARE(rig.data->currentRow(), 2);
        QCOMPARE(g->currentIndex().row(), 2);
    }

    // Editing in cells goes to the data set; the grid-wide switch and read-only columns stop it.
    void editing()
    {
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        const QModelIndex price = rig.index(1, QStringLiteral("SendPrice"));
        // setData puts the data set into Edit state, and the cell shows the new value with the
        // column's two places.
        QVERIFY(g->model()->setData(price, 9.5));
        QCOMPARE(rig.data->state(), DataSet::State::Edit);
        QCOMPARE(rig.data->value(1, QStringLiteral("SendPrice")).toDouble(), 9.5);
        QCOMPARE(price.data().toString(), QStringLiteral("9.50"));
        rig.data->post();
        // After posting, a read-only column refuses setData. setEditable(false) clears the
        // editable flag and every edit trigger, and setEditable(true) brings the flag back.
        g->setColumnReadOnly(QStringLiteral("SendPrice"), true);
        QVERIFY(!g->model()->setData(price, 1.0));
        QVERIFY(g->isColumnReadOnly(QStringLiteral("SendPrice")));
        g->setEditable(false);
        QVERIFY(!(rig.index(1, QStringLiteral("SendGoods")).flags() & Qt::ItemIsEditable));
        QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
        g->setEditable(true);
        QVERIFY(rig.index(1, QStringLiteral("SendGoods")).flags() & Qt::ItemIsEditable);
        // Typing into a cell through its editor.
        g->setCurrentIndex(rig.index(3, QStringLiteral("SendGoods")));
        g->setFocus();
        // F2 opens a line editor on row 3, S004's goods; Return and the processed events commit
        // the new text to the data set.
        QTest::keyClick(g, Qt::Key_F2);
        auto *editor = g->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("钢管"));
        editor->setText(QStringLiteral("铜管"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor commits once the key is handled
        QCOMPARE(rig.data->value(3, QStringLiteral("SendGoods")).toString(), QStringLiteral("铜管"));
    }

    void contextMenuOnEveryColumn_data()
    {
        QTest::addColumn<int>("frozen");
        QTest::addColumn<QString>("field");
        // The cases cover a frozen column, a scrolling column next to two frozen ones, and a grid
        // with no frozen columns at all.
        QTest::newRow("frozen column") << 2 << "SendCode";
        QTest::newRow("scrolling column beside frozen ones") << 2 << "SendGoods";
        QTest::newRow("no frozen columns") << 0 << "SendCode";
    }
    // A right click on a row opens the grid's context menu wherever it
    // lands, frozen columns included, and the row clicked becomes current.
    void contextMenuOnEveryColumn()
    {
        QFETCH(int, frozen);
        QFETCH(QString, field);
        gridfx::addLayout(6, {{QStringLiteral("FrozenCols"), frozen}});
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        QCOMPARE(g->frozenColumnCount(), frozen);
        auto *entry = new QAction(QStringLiteral("增号复制"), g);
        int ran = 0;
        // The action records the current row plus 1, so a right click on row 2 that makes that row
        // current gives 3.
        connect(entry, &QAction::triggered, this, [&] { ran = rig.data->currentRow() + 1; });
        g->addAction(entry);
        g->setContextMenuPolicy(Qt::ActionsContextMenu);
        // The window has to be active before the context-menu helper clicks.
        QVERIFY(qxtest::activate(g));
        const qxtest::ContextMenuSeen seen = qxtest::chooseFromContextMenu(g, 2, QStringLiteral("增号复制"), rig.col(field));
        QVERIFY(seen.shown);
        QVERIFY(seen.chosen);
        QCOMPARE(ran, 3);
        QCOMPARE(g->currentIndex().row(), 2);
    }

    // Down on the last row of an editable grid asks the window for a new line.
    void downOnLastRow()
    {
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        QSignalSpy spy(g, &DataGrid::appendRequested);
        g->setCurrentIndex(rig.index(3, QStringLiteral("SendCode")));
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(spy.count(), 0);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(spy.count(), 1);
        g->setEditable(false);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(spy.count(), 1);
    }

    // Find moves to the next matching cell, reading further rows when needed.
    void find()
    {
        gridfx::addLayout(6, {{QStringLiteral("EhDialogFind"), 1}});
        gridfx::addShipmentColumns(6);
        for (int i = 0; i < 300; ++i)
            InsertRow(QStringLiteral("TSend"), {{QStringLiteral("SendCode"), QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0'))},
                                                {QStringLiteral("SendGoods"), i == 250 ? QStringLiteral("特殊阀门") : QStringLiteral("普通")}});
        auto data = std::make_unique<DataSet>();
        data->setQuery(QStringLiteral("select * from TSend order by SendCode"));
        data->setBatchSize(50);
        data->open();
        DataGrid g;
        g.setDataSet(data.get());
        TDicGrid s;
        BuildGrid(s, &g, 6);
        QVERIFY(g.findNext(QStringLiteral("阀门")));
        QCOMPARE(g.currentIndex().row(), 2);
        QVERIFY(g.findNext(QStringLiteral("阀门")));
        QCOMPARE(data->value(g.currentIndex().row(), QStringLiteral("SendCode")).toString(), QStringLiteral("X250"));
        QVERIFY(!g.findNext(QStringLiteral("阀门")));
        QVERIFY(g.findNext(QStringLiteral("s001"), true, true, false) == false); // past it already
        data->first();
        QVERIFY(!g.findNext(QStringLiteral("s002"), true, false, true));  // case matters
        QVERIFY(g.findNext(QStringLiteral("S002"), true, true, true));
        QCOMPARE(g.currentIndex().row(), 1);
        // The dialog runs the same search.
        g.showFindDialog();
        auto *dlg = g.window()->findChild<QDialog *>(QStringLiteral("dlgGridFind"));
        QVERIFY(dlg);
        dlg->findChild<QLineEdit *>(QStringLiteral("edtFindText"))->setText(QStringLiteral("电机"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnFindNext")), Qt::LeftButton);
        QCOMPARE(data->field(QStringLiteral("SendCode")).toString(), QStringLiteral("S005"));
        dlg->close();
    }

    void comboCellOneClick_data()
    {
        QTest::addColumn<int>("style");   // ButtonStyle of the column
        QTest::addColumn<QString>("where"); // where in the cell the click lands
        QTest::addColumn<int>("row");
        QTest::newRow("list column, on the text") << 0 << "text" << 1;
        QTest::newRow("drop-down button style, on the text") << 2 << "text" << 3;
        QTest::newRow("drop-down button style, on the arrow") << 2 << "arrow" << 0;
        // A row of -1 first makes row 2 current, so the click lands on the row that is already
        // current.
        QTest::newRow("drop-down button style, current row") << 2 << "arrow" << -1;
    }
    // A cell with a list opens its list at the first click, wherever in the
    // cell, and the item clicked is the cell's value at once.
    void comboCellOneClick()
    {
        QFETCH(int, style);
        QFETCH(QString, where);
        QFETCH(int, row);
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        gridfx::addColumn(6, 8, QStringLiteral("SendComp"), QStringLiteral("寄送单位"), {{QStringLiteral("ButtonStyle"), style}});
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        g->setColumnPickList(QStringLiteral("SendComp"), {QString(), QStringLiteral("顺丰"), QStringLiteral("圆通"), QStringLiteral("中通")});
        QVERIFY(QTest::qWaitForWindowActive(g));
        if (row < 0) {
            row = 2;
            g->setCurrentIndex(rig.index(row, QStringLiteral("SendComp")));
        }
        const QRect cell = g->visualRect(rig.index(row, QStringLiteral("SendComp")));
        // The arrow case clicks the centre of the delegate's button rectangle; the text case
        // clicks 10 pixels in from the cell's left edge.
        const QPoint at = where == QLatin1String("arrow") ? GridDelegate::buttonRect(cell).center() : QPoint(cell.left() + 10, cell.center().y());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QComboBox *editor = nullptr;
        QTRY_VERIFY((editor = g->viewport()->findChild<QComboBox *>()) && editor->isVisible() && editor->view()->isVisible());
        QCOMPARE(rig.data->currentRow(), row);
        // Waiting past the double-click interval keeps the click in the list from pairing with the
        // click on the cell.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QAbstractItemView *list = editor->view();
        // The item is found by its text, because the pick list starts with an empty entry that
        // shifts the positions.
        const QModelIndex item = list->model()->index(editor->findText(QStringLiteral("中通")), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        QTRY_COMPARE(rig.data->value(row, QStringLiteral("SendComp")).toString(), QStringLiteral("中通"));
        // After the pick, the combo editor is gone or hidden.
        QTRY_VERIFY(!g->viewport()->findChild<QComboBox *>() || !g->viewport()->findChild<QComboBox *>()->isVisible());
        // A read-only grid opens nothing.
        g->setEditable(false);
        // With the grid read-only, the same click opens no list.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(50);
        QVERIFY(!g->viewport()->findChild<QComboBox *>() || !g->viewport()->findChild<QComboBox *>()->isVisible());
    }

    // Button style 18 opens what the goods subsystem installed, with the layout's field lists.
    void goodsDropDown()
    {
        gridfx::addLayout(6);
        // Pass names are separated by ';' and assign-back names by ','; the factory receives both
        // as string lists.
        gridfx::addColumn(6, 1, QStringLiteral("SendGoods"), QStringLiteral("包裹货物"),
                          {{QStringLiteral("ButtonStyle"), 18}, {QStringLiteral("DDPassFieldNames"), QStringLiteral("SendGoods;SendNumber")},
                           {QStringLiteral("DDAssignBackFieldNames"), QStringLiteral("SendGoods,SendPrice")}});
        QStringList pass, back;
        // The factory records the lists it receives, writes SendGoods on the data set's current
        // record and returns the widget the grid shows as the picker.
        DataGrid::setGoodsDropDownFactory([&](DataGrid *grid, const QStringList &p, const QStringList &b) -> QWidget * {
            pass = p;
            back = b;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("goodsPicker"));
            grid->dataSet()->edit();
            grid->dataSet()->setField(QStringLiteral("SendGoods"), QStringLiteral("选中的货物"));
            return w;
        });
        Rig rig(6);
        // Pressing the button on row 3 must make that row current, because the factory writes to
        // the current record and the change is then read from row 3.
        rig.grid->pressCellButton(3, QStringLiteral("SendGoods"));
        QCOMPARE(pass, (QStringList{"SendGoods", "SendNumber"}));
        QCOMPARE(back, (QStringList{"SendGoods", "SendPrice"}));
        QCOMPARE(rig.data->value(3, QStringLiteral("SendGoods")).toString(), QStringLiteral("选中的货物"));
        QWidget *popup = rig.grid->findChild<QWidget *>(QStringLiteral("goodsPicker"));
        QVERIFY(popup && popup->isVisible());
        popup->close();
        // Read-only grids open no picker.
        rig.grid->setEditable(false);
        pass.clear();
        // A read-only grid never calls the factory, so pass stays empty.
        rig.grid->pressCellButton(2, QStringLiteral("SendGoods"));
        QVERIFY(pass.isEmpty());
        // The factory is set on the DataGrid class, not on one grid, so it is cleared before the
        // test ends.
        DataGrid::setGoodsDropDownFactory(nullptr);
    }

    // A grid over a large result reads only what it shows; the footer still sums every row.
    void largeResultStaysLazy()
    {
        {
            // 5000 extra rows with shipping 1.25 go in under one transaction; their codes, L00000
            // to L04999, sort after the S rows.
            Transaction tx;
            QSqlQuery q(Db::working());
            q.prepare(QStringLiteral("insert into TSend (SendCode, SendShipping) values (?, ?)"));
            for (int i = 0; i < 5000; ++i) {
                q.addBindValue(QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0')));
                q.addBindValue(1.25);
                QVERIFY(q.exec());
            }
            tx.commit();
        }
        gridfx::addLayout(6, {{QStringLiteral("EhSumList"), 0}, {QStringLiteral("EhFootText"), QStringLiteral("合计")}});
        gridfx::addShipmentColumns(6);
        auto data = std::make_unique<DataSet>();
        data->setQuery(QStringLiteral("select * from TSend order by SendCode"));
        // Rows are read in batches of 200; the shown grid must not read the whole result.
        data->setBatchSize(200);
        data->open();
        DataGrid g;
        g.resize(800, 400);
        g.setDataSet(data.get());
        TDicGrid s;
        BuildGrid(s, &g, 6);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QCoreApplication::processEvents();
        // After showing, only part of the 5005 rows has been read.
        QVERIFY(data->canFetchMore());
        QVERIFY(data->rowCount() < 1000);
        // Added up by the database in the background, without reading the rows.
        QCOMPARE(g.footerText(QStringLiteral("SendCode")), QStringLiteral("合计"));
        // The database sum is 5000 × 1.25 + 12.5 = 6262.50. It arrives without the rows being
        // read, so more rows can still be fetched afterwards.
        QTRY_COMPARE(g.footerText(QStringLiteral("SendShipping")), QStringLiteral("6262.50"));
        QVERIFY(!g.footerPending());
        QVERIFY(data->canFetchMore());
        // Scrolling to the end reads more.
        g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // Scrolling to the bottom reads another batch, but still not all 5005 rows.
        QVERIFY(data->rowCount() > 200);
        QVERIFY(data->canFetchMore());
        // A filtered view is added up from its own rows, however it was filtered.
        data->setFilter(QStringLiteral("SendCode"), QStringLiteral("L0001%"));
        // 'L0001%' matches L00010 to L00019, ten rows at 1.25 each, which gives 12.50. The grid's
        // text filter 'L0000' also keeps ten rows.
        QCOMPARE(g.footerText(QStringLiteral("SendShipping")), QStringLiteral("12.50"));
        data->setFilter(QString(), QString());
        g.setFilterText(QStringLiteral("SendCode"), QStringLiteral("L0000"));
        QCOMPARE(g.footerText(QStringLiteral("SendShipping")), QStringLiteral("12.50"));
    }

    // A filter set on the data set itself, not through the grid: rows shown,
    // footer sums and record count follow it, also over rows not read yet.
    void followsDataSetFilter_data()
    {
        QTest::addColumn<QString>("kind"); // "like" or "row"
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<bool>("filtered");
        // S001 and S003 have shipping 2.5 and 0. Dropping S002 and S005 leaves 2.5+0+3 = 5.50. '%'
        // matches every row and does not count as filtered.
        QTest::newRow("like pattern") << "like" << "顺丰" << 2 << "2.50" << true;
        QTest::newRow("row filter hiding rows not read yet") << "row" << "圆通" << 3 << "5.50" << true;
        QTest::newRow("nothing matches") << "like" << "无此快递" << 0 << "0.00" << true;
        QTest::newRow("% keeps every row") << "like" << "%" << 5 << "12.50" << false;
    }
    void followsDataSetFilter()
    {
        QFETCH(QString, kind);
        QFETCH(QString, pattern);
        QFETCH(int, rows);
        QFETCH(QString, sum);
        QFETCH(bool, filtered);
        gridfx::addLayout(6, {{QStringLiteral("EhSumList"), 0}, {QStringLiteral("EhFootText"), QStringLiteral("合计")}});
        gridfx::addShipmentColumns(6);
        auto data = std::make_unique<DataSet>();
        data->setQuery(QStringLiteral("select * from TSend order by SendCode"));
        data->setBatchSize(1); // the first row (顺丰) passes every filter; the rest are not read yet
        data->open();
        DataGrid g;
        g.setDataSet(data.get());
        TDicGrid s;
        BuildGrid(s, &g, 6);
        QVERIFY(data->canFetchMore());
        QTRY_COMPARE(g.footerText(QStringLiteral("SendShipping")), QStringLiteral("12.50")); // by the database
        QSignalSpy changed(&g, &DataGrid::filterChanged);

        if (kind == QLatin1String("like")) {
            data->setFilter(QStringLiteral("SendComp"), pattern);
        } else {
            const int comp = data->fieldIndex(QStringLiteral("SendComp"));
            // The row filter reads source values by field index, so it can judge rows that have
            // not been read yet; it keeps the rows whose courier differs from the pattern.
            data->setRowFilter([comp, pattern](const DataSet &d, int src) { return d.sourceValue(src, comp).toString() != pattern; });
        }
        // One filterChanged is emitted per filter change. The footer and recordCount follow at
        // once, before fetchAll reads the remaining rows.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(g.isDataFiltered(), filtered);
        QCOMPARE(g.footerText(QStringLiteral("SendShipping")), sum); // at once, from the rows that pass
        QCOMPARE(g.recordCount(), rows);
        data->fetchAll();
        // Once everything has been read, the model holds only the rows that pass.
        QCOMPARE(g.model()->rowCount(), rows);

        // Clearing the filter brings back all five rows and the full sum, and emits a second
        // filterChanged.
        data->clearFilter();
        QCOMPARE(changed.count(), 2);
        QVERIFY(!g.isDataFiltered());
        QCOMPARE(g.model()->rowCount(), 5);
        QCOMPARE(g.recordCount(), 5);
        QCOMPARE(g.footerText(QStringLiteral("SendShipping")), QStringLiteral("12.50"));
    }

    // Clearing the data set's filter from outside also clears the filter row's texts.
    void filterRowFollowsClearedDataSetFilter()
    {
        gridfx::addLayout(6, {{QStringLiteral("EhSumList"), 0}, {QStringLiteral("STFilter"), 1}});
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        // The goods containing the character are those of S002 and S005: two rows, 5 + 2 = 7.00.
        rig.grid->setFilterText(QStringLiteral("SendGoods"), QStringLiteral("电"));
        QCOMPARE(rig.grid->model()->rowCount(), 2);
        QCOMPARE(rig.grid->footerText(QStringLiteral("SendShipping")), QStringLiteral("7.00"));
        rig.data->clearFilter();
        // Clearing the data set's filter also empties the grid's own filter text.
        QCOMPARE(rig.grid->filterText(QStringLiteral("SendGoods")), QString());
        QCOMPARE(rig.grid->model()->rowCount(), 5);
        QCOMPARE(rig.grid->footerText(QStringLiteral("SendShipping")), QStringLiteral("12.50"));
    }

    // A full layout drawn as a person sees it: every title fits its column,
    // the footer and filter row sit inside the grid. QUOVIX_SHOT_DIR keeps the picture.
    void lookOfAFullLayout()
    {
        gridfx::addLayout(6, {{QStringLiteral("EhSumList"), 0}, {QStringLiteral("EhFootText"), QStringLiteral("合计")},
                              {QStringLiteral("EhSumListCol"), QStringLiteral("#FFF2CC")}, {QStringLiteral("MultiTitle"), 1},
                              {QStringLiteral("STFilter"), 1}, {QStringLiteral("EhShowRecNo"), 1}, {QStringLiteral("FrozenCols"), 1},
                              {QStringLiteral("EhFixed3D"), 1}, {QStringLiteral("EhAutoSortMarking"), 1}, {QStringLiteral("EhDrawMemoText"), 1}});
        gridfx::addShipmentColumns(6);
        Query(QStringLiteral("update DicGrids set Caption = ? where FieldName = ?"), {QStringLiteral("金额|单价"), QStringLiteral("SendPrice")});
        Query(QStringLiteral("update DicGrids set Caption = ?, TitleButton = 1 where FieldName = ?"), {QStringLiteral("金额|运费"), QStringLiteral("SendShipping")});
        gridfx::addColumn(6, 8, QStringLiteral("SendComp"), QStringLiteral("寄送单位"), {{QStringLiteral("ButtonStyle"), 2}});
        gridfx::addColumn(6, 9, QStringLiteral("SendSjComp"), QStringLiteral("收件单位"), {{QStringLiteral("ButtonStyle"), 1}, {QStringLiteral("Width"), 110}});
        Rig rig(6);
        DataGrid *g = rig.grid.get();
        g->resize(980, 300);
        // A descending sort on shipping and a current row give the picture a sort mark and a
        // highlighted row.
        g->setSortFields({{QStringLiteral("SendShipping"), false}});
        g->setCurrentIndex(rig.index(1, QStringLiteral("SendGoods")));
        QCoreApplication::processEvents();
        const QPixmap shot = g->grab();
        if (!qEnvironmentVariableIsEmpty("QUOVIX_SHOT_DIR"))
            shot.save(QDir(qEnvironmentVariable("QUOVIX_SHOT_DIR")).filePath(QStringLiteral("grid-layout.png")));
        auto *h = static_cast<GridHeader *>(g->horizontalHeader());
        // Every title part must fit within twice its column's width, since the shared upper title
        // over the price and shipping columns spans both of them.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            for (const QString &part : h->titleParts(c))
                QVERIFY2(h->fontMetrics().horizontalAdvance(part) + 6 <= h->sectionSize(c) * 2, qPrintable(part));
        // The lowest title part and every cell text must fit one visible column, with 6 and 8
        // pixels of padding.
        for (const QString &f : g->visibleFields()) {
            const int c = rig.col(f);
            const QString last = h->titleParts(c).last();
            QVERIFY2(h->fontMetrics().horizontalAdvance(last) + 6 <= h->sectionSize(c), qPrintable(last));
            for (int r = 0; r < 5; ++r)
                QVERIFY2(g->fontMetrics().horizontalAdvance(rig.index(r, f).data().toString()) + 8 <= h->sectionSize(c), qPrintable(f));
        }
        // The header is two title lines plus the filter row; the footer lies inside the grid,
        // directly below the viewport.
        QCOMPARE(h->height(), h->lineHeight() * 2 + h->filterHeight());
        const QRect footer = g->footerBar()->geometry();
        QVERIFY(g->rect().contains(footer));
        QCOMPARE(footer.top(), g->viewport()->geometry().bottom() + 1);
        QCOMPARE(g->footerText(QStringLiteral("SendCode")), QStringLiteral("合计"));
    }

    void columnsByAuthority()
    {
        gridfx::addLayout(6);
        gridfx::addShipmentColumns(6);
        Rig rig(6);
        // The session's role R01 gets one authority row, with Authoritied 2.
        session().CurrentOperatorCode = QStringLiteral("T01");
        session().CurrentRoleCode = QStringLiteral("R01");
        InsertRow(QStringLiteral("DicAuthoritys"), {{QStringLiteral("UserCode"), QStringLiteral("R01")},
                                                    {QStringLiteral("AuthorityCode"), QStringLiteral("Y01Y01A6A")},
                                                    {QStringLiteral("Authoritied"), 2},
                                                    {QStringLiteral("AuthorityName"), QStringLiteral("隐藏进价")}});
        // Hide and Lock return true only for a code the role holds a row for; an unknown field
        // also returns false.
        QVERIFY(HideColumnByAuthority(rig.grid.get(), QStringLiteral("SendPrice"), QStringLiteral("Y01Y01A6A")));
        QVERIFY(rig.grid->isColumnHidden(rig.col(QStringLiteral("SendPrice"))));
        QVERIFY(!rig.grid->visibleFields().contains(QStringLiteral("SendPrice")));
        QVERIFY(!HideColumnByAuthority(rig.grid.get(), QStringLiteral("SendNumber"), QStringLiteral("Y01Y01A6B")));
        QVERIFY(!HideColumnByAuthority(rig.grid.get(), QStringLiteral("NoSuchField"), QStringLiteral("Y01Y01A6A")));
        QVERIFY(LockColumnByAuthority(rig.grid.get(), QStringLiteral("SendNumber"), QStringLiteral("Y01Y01A6A")));
        QVERIFY(!(rig.index(0, QStringLiteral("SendNumber")).flags() & Qt::ItemIsEditable));
        QVERIFY(!LockColumnByAuthority(rig.grid.get(), QStringLiteral("SendGoods"), QStringLiteral("Y01Y01A6G")));
        QVERIFY(rig.index(0, QStringLiteral("SendGoods")).flags() & Qt::ItemIsEditable);
        // None of the checks writes to SysLog.
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from SysLog")).toInt(), 0); // silent checks
    }
};

} // namespace

// GridFormatTests registers with false and GridTests with true; only GridTests opens a scratch
// database.
QXTEST_REGISTER(GridFormatTests, false);
QXTEST_REGISTER(GridTests, true);

#include "GridTests.moc"
