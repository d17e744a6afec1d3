#pragma once
#include <QDialog>

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
}

namespace qx::admin {

// "设置皮肤": the visual styles of DicStyle; a click applies one to the
// whole program at once. Nothing is stored.
class TfrmFormStyle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFormStyle(QWidget *parent = nullptr);
    DataSet *styles() const { return m_styles; }
    ui::DataGrid *grid() const { return m_grid; }
    // Applies the style of the row; false for a name the program lacks.
    bool applyRow(int row);

private:
    DataSet *m_styles;
    ui::DataGrid *m_grid;
};

} // namespace qx::admin
