// Category trees from DicType: levels by code length, root caption, node
// images, the selected code and name, and filtering a grid by the node.
#include "GridFixture.h"

#include "widgets/CategoryTree.h"

#include <QTreeWidget>

using namespace qx;
using namespace qx::ui;

namespace {

// init gives each test function a fresh ScratchDb, so rows added in one function are gone in the
// next.
class CategoryTreeTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

    // TypeGroup chooses which tree the row belongs to; TypeCode's length sets its level.
    static void addType(const QString &group, const QString &code, const QString &name)
    {
        InsertRow(QStringLiteral("DicType"), {{QStringLiteral("TypeGroup"), group}, {QStringLiteral("TypeCode"), code}, {QStringLiteral("TypeName"), name}});
    }
    // The tree as indented "code-name" lines.
    static QStringList shape(QTreeWidgetItem *item, int depth = 0)
    {
        // Two spaces per depth: a child of a top-level node reads "  010-三位码".
        QStringList out{QString(depth * 2, QLatin1Char(' ')) + item->text(0)};
        for (int i = 0; i < item->childCount(); ++i)
            out << shape(item->child(i), depth + 1);
        return out;
    }
    static QStringList shape(QTreeWidget &tree)
    {
        QStringList out;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            out << shape(tree.topLevelItem(i));
        return out;
    }
    static QTreeWidgetItem *find(QTreeWidget &tree, const QString &code)
    {
        // Matching "code-" as a prefix keeps "01" from finding "010-…" or "0101-…"; null when no
        // node has that code.
        const auto items = tree.findItems(code + QLatin1Char('-'), Qt::MatchStartsWith | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    // The image index stored on the item, compared with TvnTV's image constants.
    static int image(QTreeWidgetItem *i) { return i->data(0, TvnTV::ImageRole).toInt(); }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        // Codes are added out of order (02 before 01), yet the expected shapes list 01 first. The
        // name of 03 contains a dash, and the row in the second group must never show in trees of
        // the first.
        const QString g = QStringLiteral("测试");
        addType(g, QStringLiteral("02"), QStringLiteral("电气"));
        addType(g, QStringLiteral("01"), QStringLiteral("金属"));
        addType(g, QStringLiteral("010"), QStringLiteral("三位码"));     // 1.5 rounds to level 2
        addType(g, QStringLiteral("0101"), QStringLiteral("钢管"));
        addType(g, QStringLiteral("01234"), QStringLiteral("五位码"));   // 2.5 rounds to level 2
        addType(g, QStringLiteral("012345"), QStringLiteral("六位码"));
        addType(g, QStringLiteral("020202"), QStringLiteral("缺上级"));  // level 3 without a level-2 node
        addType(g, QStringLiteral("03"), QStringLiteral("不锈钢-304"));
        addType(QStringLiteral("测试二"), QStringLiteral("01"), QStringLiteral("别的分组"));
    }
    void cleanup() { m_db.reset(); }

    void levelsAndRoot_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("expected");
        const QStringList body{"01-金属", "  010-三位码", "  0101-钢管", "  01234-五位码", "    012345-六位码",
                               "02-电气", "  020202-缺上级", "03-不锈钢-304"};
        // With a caption, the caption is the only top-level node and every body line moves two
        // spaces deeper.
        QStringList rooted{"全部类别"};
        for (const QString &l : body)
            rooted << QStringLiteral("  ") + l;
        QTest::newRow("no root caption") << "" << body;
        QTest::newRow("root caption") << "全部类别" << rooted;
    }
    void levelsAndRoot()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, expected);
        QTreeWidget tree;
        TvnTV tv;
        tv.FillCategoryTree(&tree, QStringLiteral("测试"), root);
        QCOMPARE(shape(tree), expected);
        // Nodes must not be renamed in place.
        QCOMPARE(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
        // Filling again replaces the nodes.
        tv.FillCategoryTree(&tree, QStringLiteral("测试"), root);
        // Same shape after the second fill: nodes are replaced, not appended.
        QCOMPARE(shape(tree), expected);
        // The caption node starts expanded, so it shows the open image.
        if (!root.isEmpty()) {
            QVERIFY(tree.topLevelItem(0)->isExpanded());
            QCOMPARE(image(tree.topLevelItem(0)), int(TvnTV::OpenImage));
        }
    }

    void deepTree()
    {
        const QString g = QStringLiteral("深层");
        QString code;
        // Sixty levels of two-character steps (01, 0101, … up to 120 characters). Following the
        // first child down from the single top node must reach depth 60.
        for (int level = 1; level <= 60; ++level) {
            code += QStringLiteral("01");
            addType(g, code, QStringLiteral("第%1级").arg(level));
        }
        QTreeWidget tree;
        TvnTV tv;
        tv.FillCategoryTree(&tree, g);
        int depth = 0;
        for (QTreeWidgetItem *i = tree.topLevelItem(0); i; i = i->childCount() ? i->child(0) : nullptr)
            ++depth;
        QCOMPARE(depth, 60);
        QCOMPARE(tree.topLevelItemCount(), 1);
    }

    // Closed and open folders for nodes with children, leaves, and the selected leaf.
    void images()
    {
        QTreeWidget tree;
        TvnTV tv;
        tv.FillCategoryTree(&tree, QStringLiteral("测试"), QString());
        QTreeWidgetItem *metal = find(tree, QStringLiteral("01"));
        QTreeWidgetItem *pipe = find(tree, QStringLiteral("0101"));
        // 010 has no children in the expected shape, so it is a leaf like 0101.
        QTreeWidgetItem *odd = find(tree, QStringLiteral("010"));
        QCOMPARE(image(metal), int(TvnTV::ClosedImage));
        QCOMPARE(image(pipe), int(TvnTV::LeafImage));
        metal->setExpanded(true);
        QCOMPARE(image(metal), int(TvnTV::OpenImage));
        metal->setExpanded(false);
        QCOMPARE(image(metal), int(TvnTV::ClosedImage));
        tree.setCurrentItem(pipe);
        QCOMPARE(image(pipe), int(TvnTV::SelectedLeafImage));
        // Selecting another leaf returns the previous one to the plain leaf image.
        tree.setCurrentItem(odd);
        QCOMPARE(image(pipe), int(TvnTV::LeafImage));
        QCOMPARE(image(odd), int(TvnTV::SelectedLeafImage));
        // Selecting a node with children keeps its folder image and does not give it the leaf
        // selection image.
        tree.setCurrentItem(metal);
        QCOMPARE(image(metal), int(TvnTV::ClosedImage));
        QVERIFY(!tree.topLevelItem(0)->icon(0).isNull());
    }

    void selectedCodeAndName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("leaf") << "0101" << "0101" << "钢管";
        // 03 checks that the name keeps the dash inside it, while the caption row has no code and
        // its name is the caption.
        QTest::newRow("dash in the name") << "03" << "03" << "不锈钢-304";
        QTest::newRow("root caption") << "" << "" << "全部类别";
    }
    void selectedCodeAndName()
    {
        QFETCH(QString, code);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expectedName);
        QTreeWidget tree;
        TvnTV tv;
        // With nothing filled and nothing current, the code is empty.
        QCOMPARE(TvnTV::SelectedCategoryCode(&tree), QString());
        tv.FillCategoryTree(&tree, QStringLiteral("测试"), QStringLiteral("全部类别"));
        tree.setCurrentItem(code.isEmpty() ? tree.topLevelItem(0) : find(tree, code));
        QCOMPARE(TvnTV::SelectedCategoryCode(&tree), expectedCode);
        QCOMPARE(TvnTV::SelectedCategoryName(&tree), expectedName);
    }

    void filterGrid_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("rows");
        // Counts come from the eight rows of the group. 01 covers 01, 010, 0101, 01234 and 012345
        // (5); 0101 covers only itself, by code or by its TypeName; the caption row shows all 8.
        QTest::newRow("by code") << "01" << true << "TypeCode" << 5;
        QTest::newRow("by code, leaf") << "0101" << true << "TypeCode" << 1;
        QTest::newRow("by name") << "0101" << false << "TypeName" << 1;
        QTest::newRow("root shows all") << "" << true << "TypeCode" << 8;
    }
    void filterGrid()
    {
        QFETCH(QString, code);
        QFETCH(bool, byCode);
        QFETCH(QString, field);
        QFETCH(int, rows);
        DataSet data;
        data.setQuery(QStringLiteral("select * from DicType where TypeGroup = ? order by TypeCode"), {QStringLiteral("测试")});
        data.open();
        DataGrid grid;
        grid.setDataSet(&data);
        QTreeWidget tree;
        TvnTV tv;
        tv.FillCategoryTree(&tree, QStringLiteral("测试"), QStringLiteral("全部类别"));
        // The first filter to 02 leaves 02 and 020202. The second filter must replace it rather
        // than narrow it, or 01 could not give 5.
        tree.setCurrentItem(find(tree, QStringLiteral("02")));
        TvnTV::FilterGridByCategory(&tree, &grid, true, QStringLiteral("TypeCode"));
        QCOMPARE(data.rowCount(), 2);
        tree.setCurrentItem(code.isEmpty() ? tree.topLevelItem(0) : find(tree, code));
        TvnTV::FilterGridByCategory(&tree, &grid, byCode, field);
        QCOMPARE(data.rowCount(), rows);
        // The grid's model must follow the filtered data set.
        QCOMPARE(grid.model()->rowCount(), rows);
    }
};

} // namespace

// true: runs on each back end with a ScratchDb from init.
QXTEST_REGISTER(CategoryTreeTests, true);

#include "CategoryTreeTests.moc"
