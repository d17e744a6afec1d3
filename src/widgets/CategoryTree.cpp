/*
 * Builds category trees for QTreeWidget from the DicType rows of one group and keeps each node's
 * folder or page icon in step with its state. FillCategoryTree reads all rows in code order and
 * nests each under the nearest shallower node. It then hands the finished items to the tree in one
 * call and gives every node a closed-folder or leaf icon. attach, run once per tree, connects the
 * expand, collapse and current-item signals to setImage. Those connections last only as long as
 * this object.
 */
#include "CategoryTree.h"
#include "DataGrid.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Lookup.h"

#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>
#include <QTreeWidget>
#include <vector>

namespace qx::ui {

namespace {

// Draws one 16×16 icon into a 32×32 pixmap at device pixel ratio 2, so all coordinates are
// logical. The half-pixel offsets such as 1.5 put the 1-pixel pens on pixel centres so the edges
// stay sharp.
QPixmap drawIcon(TvnTV::Image image)
{
    const qreal dpr = 2.0;
    QPixmap pm(int(16 * dpr), int(16 * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge(0xB0, 0x84, 0x20);
    switch (image) {
    case TvnTV::ClosedImage: {
        QPainterPath tab;
        tab.addRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
        p.fillPath(tab, QColor(0xE8, 0xB8, 0x40));
        p.setPen(QPen(edge, 1));
        p.setBrush(QColor(0xF6, 0xCE, 0x5A));
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.2, 1.2);
        break;
    }
    case TvnTV::OpenImage: {
        p.setPen(QPen(edge, 1));
        p.setBrush(QColor(0xE8, 0xB8, 0x40));
        p.drawRoundedRect(QRectF(1.5, 2.5, 12, 11), 1.2, 1.2);
        QPainterPath front;
        front.moveTo(3.5, 6.5);
        front.lineTo(15.0, 6.5);
        front.lineTo(13.0, 13.5);
        front.lineTo(1.5, 13.5);
        front.closeSubpath();
        p.setBrush(QColor(0xFB, 0xDE, 0x84));
        p.drawPath(front);
        break;
    }
    case TvnTV::LeafImage:
    case TvnTV::SelectedLeafImage: {
        // The leaf and selected-leaf icons share one drawing and differ only in colours.
        const bool sel = image == TvnTV::SelectedLeafImage;
        p.setPen(QPen(sel ? QColor(0x9C, 0x2F, 0x2C) : QColor(0x5B, 0x7D, 0xA8), 1));
        p.setBrush(sel ? QColor(0xE6, 0x8A, 0x86) : QColor(0xEA, 0xF2, 0xFC));
        QPainterPath page;
        page.moveTo(3.5, 1.5);
        page.lineTo(10.0, 1.5);
        page.lineTo(12.5, 4.0);
        page.lineTo(12.5, 14.5);
        page.lineTo(3.5, 14.5);
        page.closeSubpath();
        p.drawPath(page);
        p.setPen(QPen(sel ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x8F, 0xA8, 0xC8), 1));
        for (qreal y : {6.5, 9.0, 11.5})
            p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        break;
    }
    }
    return pm;
}

} // namespace

TvnTV::TvnTV(QObject *parent) : QObject(parent) {}

QIcon TvnTV::nodeIcon(Image image)
{
    // Built once, on the first call, and shared by every tree. The array is indexed by the enum's
    // numbers, so its order must stay Closed, Open, Leaf, SelectedLeaf.
    static const QIcon icons[4] = {QIcon(drawIcon(ClosedImage)), QIcon(drawIcon(OpenImage)), QIcon(drawIcon(LeafImage)),
                                   QIcon(drawIcon(SelectedLeafImage))};
    return icons[image];
}

void TvnTV::setImage(QTreeWidgetItem *item, Image image)
{
    // The image number is stored with the icon so the item's state can be read back without
    // comparing icons.
    item->setData(0, ImageRole, int(image));
    item->setIcon(0, nodeIcon(image));
}

void TvnTV::attach(QTreeWidget *tree)
{
    // The property marks a tree already attached, so filling the same tree again does not add a
    // second set of connections.
    if (tree->property("qxTvnTV").toBool())
        return;
    tree->setProperty("qxTvnTV", true);
    connect(tree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem *i) { setImage(i, OpenImage); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *i) { setImage(i, ClosedImage); });
    // Only childless nodes switch between the leaf and selected-leaf icons. Folders keep the open
    // or closed icon set by expanding and collapsing.
    connect(tree, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem *now, QTreeWidgetItem *before) {
        if (before && before->childCount() == 0)
            setImage(before, LeafImage);
        if (now && now->childCount() == 0)
            setImage(now, SelectedLeafImage);
    });
}

void TvnTV::FillCategoryTree(QTreeWidget *tree, const QString &group, const QString &rootCaption)
{
    if (!tree)
        return;
    attach(tree);
    // Read everything first: a failing statement leaves the tree as it was.
    QSqlQuery q = Query(QStringLiteral("select TypeCode, TypeName from DicType where TypeGroup = ? order by TypeCode"), {group});

    // The items are built off the tree and handed over in one go, so
    // thousands of nodes do not repaint the tree once each.
    QList<QTreeWidgetItem *> top;
    // last[l] is the most recent node at level l. A level deeper than kMaxLevels has no slot here.
    std::vector<QTreeWidgetItem *> last(kMaxLevels + 1, nullptr);
    QTreeWidgetItem *root = nullptr;
    if (!rootCaption.isEmpty()) {
        root = new QTreeWidgetItem(QStringList{rootCaption});
        root->setData(0, RootRole, true);
        top << root;
        // With a root caption the root fills slot 0, so first-level codes find it as their parent.
        last[0] = root;
    }
    for (;;) {
        bool more = false;
        try {
            more = NextRow(q);
        } catch (...) {
            // The tree has not been touched yet, so deleting the detached items is all the cleanup
            // needed.
            qDeleteAll(top); // a read error must not leave a shorter tree behind
            throw;
        }
        if (!more)
            break;
        const QString code = q.value(0).toString();
        const QString name = q.value(1).toString();
        const int level = CategoryLevel(code);
        // Under the nearest node above this level: a code whose parent level
        // is missing goes under its grandparent rather than another branch.
        QTreeWidgetItem *parent = nullptr;
        // Example: a level-3 code arrives while last[2] is null and last[1] holds a node, so it is
        // added under that level-1 node.
        for (int l = level - 1; l >= 0 && !parent; --l)
            parent = last[size_t(l)];
        auto *item = new QTreeWidgetItem(QStringList{code + QLatin1Char('-') + name});
        item->setData(0, CodeRole, code);
        if (parent)
            parent->addChild(item);
        else
            top << item;
        last[size_t(level)] = item;
        // Clears the deeper slots, so a later deeper code cannot attach to a node of the branch
        // that came before this one.
        std::fill(last.begin() + level + 1, last.end(), nullptr);
    }

    // The caller's update state is restored afterwards rather than forced back on.
    const bool updates = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    tree->clear();
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->addTopLevelItems(top);
    // Images: closed folders for nodes with children, leaves otherwise.
    std::vector<QTreeWidgetItem *> stack(top.begin(), top.end());
    // An explicit stack walks every node, however deep, without recursion.
    while (!stack.empty()) {
        QTreeWidgetItem *i = stack.back();
        stack.pop_back();
        setImage(i, i->childCount() > 0 ? ClosedImage : LeafImage);
        for (int c = 0; c < i->childCount(); ++c)
            stack.push_back(i->child(c));
    }
    // This runs after the image pass, so the itemExpanded connection from attach replaces the
    // root's closed icon with the open one.
    if (root)
        root->setExpanded(true);
    tree->setUpdatesEnabled(updates);
}

QString TvnTV::SelectedCategoryCode(const QTreeWidget *tree)
{
    // Both selection readers parse the "code-name" text rather than CodeRole. A node without a
    // dash gives an empty code, and its whole text is taken as the name.
    const QTreeWidgetItem *i = tree ? tree->currentItem() : nullptr;
    if (!i)
        return QString();
    const QString text = i->text(0);
    const int dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : text.left(dash);
}

QString TvnTV::SelectedCategoryName(const QTreeWidget *tree)
{
    const QTreeWidgetItem *i = tree ? tree->currentItem() : nullptr;
    if (!i)
        return QString();
    const QString text = i->text(0);
    const int dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? text : text.mid(dash + 1);
}

void TvnTV::FilterGridByCategory(const QTreeWidget *tree, DataGrid *grid, bool byCode, const QString &field)
{
    if (!grid || !grid->dataSet())
        return;
    const QTreeWidgetItem *i = tree ? tree->currentItem() : nullptr;
    // No current item, or the root caption selected, clears the grid's filter with an empty field
    // and value.
    if (!i || i->data(0, RootRole).toBool()) {
        grid->setDataFilter(QString(), QString());
        return;
    }
    const QString value = byCode ? SelectedCategoryCode(tree) : SelectedCategoryName(tree);
    // The selected code or name goes to the grid followed by a '%'.
    grid->setDataFilter(field, value + QLatin1Char('%'));
}

} // namespace qx::ui
