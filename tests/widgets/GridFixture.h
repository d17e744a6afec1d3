/*
 * Sets up the database rows and the shown grid that the grid tests share. addLayout writes one
 * DicGrid options row for a layout number after clearing every DicGrid and DicGrids row of that
 * number. addColumn and addShipmentColumns then add that layout's DicGrids columns. addShipments
 * fills TSend with five rows, and the tests' expected sums and orders rest on those numbers. Rig
 * comes last: it opens a DataSet on TSend, attaches a DataGrid, builds it from the layout and
 * shows it, so the layout rows must be written before a Rig is made.
 */
#pragma once
// Layout rows, a few shipments and a built grid over them, for the grid,
// category-tree and export tests.
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"

#include <QImage>
#include <QtTest>
#include <memory>

namespace gridfx {

// A DicGrid row; unspecified options are 0, EhSumList -1. It replaces a
// delivered layout of the same number, columns included.
inline void addLayout(int gridId, const QVariantMap &options = {})
{
    // Both tables are cleared for this number, so column rows added before this call are dropped
    // as well; addColumn must come after addLayout.
    qx::Query(QStringLiteral("delete from DicGrids where GridID = ?"), {gridId});
    qx::Query(QStringLiteral("delete from DicGrid where GridID = ?"), {gridId});
    // ShowText and TableName are fixed here; Editing 1 makes the built grid editable unless the
    // options map turns it off.
    QVariantMap row{{QStringLiteral("GridID"), gridId}, {QStringLiteral("ShowText"), QStringLiteral("测试网格")},
                    {QStringLiteral("TableName"), QStringLiteral("TSend")}, {QStringLiteral("EhSumList"), -1},
                    {QStringLiteral("Editing"), 1}};
    // QVariantMap::insert replaces an existing key, so any option passed in overrides the default
    // of the same name.
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        row.insert(it.key(), it.value());
    qx::InsertRow(QStringLiteral("DicGrid"), row);
}

// A DicGrids row shown in ShowID order; Show 1, TrueField 1 unless given.
inline void addColumn(int gridId, int showId, const QString &field, const QString &caption, const QVariantMap &more = {})
{
    // Width 90 and the default-owner GridUser apply unless `more` overrides them; layoutQueries
    // shows that GetGridCaption does not return a row stored under another GridUser.
    QVariantMap row{{QStringLiteral("GridID"), gridId}, {QStringLiteral("ShowID"), showId},
                    {QStringLiteral("FieldName"), field}, {QStringLiteral("Caption"), caption},
                    {QStringLiteral("Width"), 90}, {QStringLiteral("Show"), 1}, {QStringLiteral("TrueField"), 1},
                    {QStringLiteral("GridUser"), QStringLiteral("系统默认")}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    qx::InsertRow(QStringLiteral("DicGrids"), row);
}

// Five shipments; SendShipping adds up to 12.5, SendPrice to 124.5.
inline void addShipments()
{
    // One TSend row as plain values; a null remark pointer becomes a null SendRemark value.
    struct S {
        const char *code;
        QDate date;
        const char *goods;
        double number, price, shipping;
        const char *remark, *courier, *company;
    };
    // Shipping adds up as 2.5+5+0+3+2 = 12.5, and price as 3.5+12.25+0.75+100+8 = 124.5. Sorted by
    // date, the order runs from S004 (earliest) to S005 (latest). S003's remark holds a line break
    // for the memo cases.
    const S rows[] = {
        {"S001", {2026, 5, 4}, "螺丝", 10, 3.5, 2.5, "备注一", "顺丰", "甲公司"},
        {"S002", {2026, 5, 1}, "电缆", 2, 12.25, 5, nullptr, "圆通", "乙公司"},
        {"S003", {2026, 4, 20}, "阀门", 5, 0.75, 0, "第一行\n第二行", "顺丰", "丙公司"},
        {"S004", {2026, 3, 15}, "钢管", 1, 100, 3, nullptr, "中通", "甲公司"},
        {"S005", {2026, 5, 10}, "电机", 3, 8, 2, nullptr, "圆通", "丁公司"},
    };
    // The codes are plain ASCII, so fromLatin1 is enough for them; the other texts are UTF-8
    // literals and go through fromUtf8.
    for (const S &s : rows)
        qx::InsertRow(QStringLiteral("TSend"),
                      {{QStringLiteral("SendCode"), QString::fromLatin1(s.code)},
                       {QStringLiteral("SendDate"), s.date},
                       {QStringLiteral("SendGoods"), QString::fromUtf8(s.goods)},
                       {QStringLiteral("SendNumber"), s.number},
                       {QStringLiteral("SendPrice"), s.price},
                       {QStringLiteral("SendShipping"), s.shipping},
                       {QStringLiteral("SendRemark"), s.remark ? QVariant(QString::fromUtf8(s.remark)) : QVariant()},
                       {QStringLiteral("SendComp"), QString::fromUtf8(s.courier)},
                       {QStringLiteral("SendSjComp"), QString::fromUtf8(s.company)}});
}

// The usual columns of layout `gridId`: code, date, goods, number, price, shipping, remark.
inline void addShipmentColumns(int gridId)
{
    addColumn(gridId, 1, QStringLiteral("SendCode"), QStringLiteral("单据编号"));
    addColumn(gridId, 2, QStringLiteral("SendDate"), QStringLiteral("单据日期"));
    addColumn(gridId, 3, QStringLiteral("SendGoods"), QStringLiteral("包裹货物"));
    // Built columns are indexed from 0 in ShowID order, so SendShipping ends up at index 5, a
    // position the footer tests use as an EhSumList value.
    addColumn(gridId, 4, QStringLiteral("SendNumber"), QStringLiteral("包裹数量"), {{QStringLiteral("Width"), 70}});
    addColumn(gridId, 5, QStringLiteral("SendPrice"), QStringLiteral("单价"), {{QStringLiteral("DotSize"), 2}, {QStringLiteral("Width"), 80}});
    // SendShipping is the only column here with SumField, so its footer is the one sum the tests
    // read.
    addColumn(gridId, 6, QStringLiteral("SendShipping"), QStringLiteral("运费"),
              {{QStringLiteral("DotSize"), 2}, {QStringLiteral("SumField"), 1}, {QStringLiteral("Width"), 80}});
    addColumn(gridId, 7, QStringLiteral("SendRemark"), QStringLiteral("备注"), {{QStringLiteral("Width"), 140}});
}

// A shown grid over the shipments, built from layout `gridId`.
struct Rig {
    std::unique_ptr<qx::DataSet> data;
    std::unique_ptr<qx::ui::DataGrid> grid;

    // The default query orders by SendCode, so as long as nothing re-sorts or filters, model row r
    // is code S00(r+1).
    explicit Rig(int gridId, bool showAll = false, const QString &sql = QStringLiteral("select * from TSend order by SendCode"))
    {
        data = std::make_unique<qx::DataSet>();
        data->setQuery(sql);
        data->setUpdateTable(QStringLiteral("TSend"));
        // The data set is opened and attached before BuildGrid runs, so the layout is built over a
        // grid that already has its data.
        data->open();
        grid = std::make_unique<qx::ui::DataGrid>();
        grid->resize(900, 360);
        grid->setDataSet(data.get());
        qx::ui::TDicGrid settings;
        settings.ShowAllColumns = showAll;
        qx::ui::BuildGrid(settings, grid.get(), gridId);
        // Showing the grid and waiting for it to be exposed lets cellColor grab painted pixels and
        // visualRect return real geometry; processEvents lets pending layout work run before the
        // test starts.
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        QCoreApplication::processEvents();
    }
    // Column of a field as the grid reports it; tests that depend on it first check that it is not
    // negative.
    int col(const QString &field) const { return grid->columnOf(field); }
    QModelIndex index(int row, const QString &field) const { return grid->model()->index(row, col(field)); }
    // Colour of a cell a few pixels in from its left edge, away from the text.
    QColor cellColor(int row, const QString &field) const
    {
        // The viewport is grabbed again on every call, so each sample shows the current selection,
        // sort and filter.
        const QImage img = grid->viewport()->grab().toImage();
        const QRect r = grid->visualRect(index(row, field));
        return img.pixelColor(r.left() + 2, r.top() + 3);
    }
};

} // namespace gridfx
