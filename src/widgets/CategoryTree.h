#pragma once
// Category trees from DicType: two code characters per level.
#include <QIcon>
#include <QObject>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace qx::ui {

class DataGrid;

// Owns the open/close image handling of the trees it fills and offers the
// tree routines. Nodes read "code-name" (0102-不锈钢管).
class TvnTV : public QObject {
    Q_OBJECT
public:
    enum Image { ClosedImage = 0, OpenImage = 1, LeafImage = 2, SelectedLeafImage = 3 };
    // Item data: the node's image number; the category code and name.
    static constexpr int ImageRole = Qt::UserRole + 40;
    static constexpr int CodeRole = Qt::UserRole + 41;
    static constexpr int RootRole = Qt::UserRole + 42; // true on the root caption node
    static constexpr int kMaxLevels = 1024;

    explicit TvnTV(QObject *parent = nullptr);

    // Rebuilds the tree from the categories of `group` in code order; with a
    // root caption every first-level node goes under that node.
    void FillCategoryTree(QTreeWidget *tree, const QString &group, const QString &rootCaption = QString());

    static QString SelectedCategoryCode(const QTreeWidget *tree); // text before the first "-"
    static QString SelectedCategoryName(const QTreeWidget *tree); // text after the first "-"
    // Keeps the grid's rows whose field starts with the selected node's code
    // (or name); the root caption or no selection shows every row.
    static void FilterGridByCategory(const QTreeWidget *tree, DataGrid *grid, bool byCode, const QString &field);

    static QIcon nodeIcon(Image image);

private:
    void attach(QTreeWidget *tree);
    static void setImage(QTreeWidgetItem *item, Image image);
};

} // namespace qx::ui
