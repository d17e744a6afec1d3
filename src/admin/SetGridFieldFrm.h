#pragma once
// The two-list dialogs of the grid style editor: which columns a layout
// shows (and in what order) and which it sums in the footer.
#include <QDialog>

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
}

namespace qx::admin {

// The columns of one layout in two lists split by a 0/1 flag of DicGrids;
// every move is written at once.
class FieldListsDialog : public QDialog {
    Q_OBJECT
public:
    DataSet *offList() const { return m_off; }
    DataSet *onList() const { return m_on; }
    ui::DataGrid *offGrid() const { return m_offGrid; }
    ui::DataGrid *onGrid() const { return m_onGrid; }
    // Something was written (the editor then reads the layout again).
    bool changed() const { return m_changed; }

    void moveOn();     // the current "off" row
    void moveOff();    // the current "on" row
    void moveAllOn();
    void moveAllOff();
    void moveUp();     // the current "on" row, by ShowID
    void moveDown();

protected:
    FieldListsDialog(int gridId, const QString &flag, bool ordering, QWidget *parent);

private:
    void move(DataSet *from, bool all, int value);
    void swapWithNeighbour(int step);
    void reload(DataSet *current, const QString &fieldName);

    int m_gridId;
    QString m_flag;
    DataSet *m_off, *m_on;
    ui::DataGrid *m_offGrid, *m_onGrid;
    bool m_changed = false;
};

// "设置字段显隐性": Show, with the order of the shown columns.
class TfrmSetGridField : public FieldListsDialog {
    Q_OBJECT
public:
    explicit TfrmSetGridField(int gridId, QWidget *parent = nullptr);
};

// "设置合计字段[数字类型]": SumField.
class TfrmSetSumField : public FieldListsDialog {
    Q_OBJECT
public:
    explicit TfrmSetSumField(int gridId, QWidget *parent = nullptr);
};

} // namespace qx::admin
