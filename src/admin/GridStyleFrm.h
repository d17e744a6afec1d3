#pragma once
// 网格风格: the grid layout editor (DicGrid options, DicGrids columns,
// live preview), with its grid picker.
#include "widgets/GridLayout.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
class EditController;
class FieldBinder;
class TipTicker;
} // namespace qx::ui

namespace qx::admin {

enum class ColorBatch;

// The drop-down list of the layouts the editor may change, with a search
// line; a double click or "确定" picks the current one.
class TfrmChooseGridID : public QWidget {
    Q_OBJECT
public:
    TfrmChooseGridID(DataSet *grids, QWidget *parent = nullptr);
    ui::DataGrid *grid() const { return m_grid; }
    QLineEdit *search() const { return m_search; }
    void setSearchText(const QString &text);
    // Picks the current row: emits chosen with its GridID and ShowText.
    void accept();

signals:
    void chosen(int gridId, const QString &showText);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    DataSet *m_grids;
    ui::DataGrid *m_grid;
    QLineEdit *m_search;
};

class TfrmGridStyle : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGridStyle(QWidget *parent = nullptr);
    ~TfrmGridStyle() override;

    DataSet *gridList() const { return m_list; }
    DataSet *options() const { return m_options; }
    DataSet *columnList() const { return m_columns; }
    ui::DataGrid *columnGrid() const { return m_grid1; }
    ui::DataGrid *previewGrid() const { return m_preview; }
    ui::EditController *controller() const { return m_edit; }
    ui::TipTicker *ticker() const { return m_ticker; }
    TfrmChooseGridID *chooser();
    int gridId() const { return m_gridId; }
    bool isEditing() const;
    bool adminView() const { return m_adminView; }

    // Choosing a layout: options shown, columns renumbered 1…n and written,
    // preview rebuilt, browse state. False when it is not in the list.
    bool chooseGrid(int gridId);
    void openChooser();

    // The commands, as their buttons run them.
    void cmdEdit();
    void cmdSave();
    void cmdFields();
    void cmdSums();
    void cmdPreview();
    void cmdAdmin();
    void toggleAdminView(); // F12
    void saveColumnWidths();
    void unifyFooterColor();
    void runColorBatch(ColorBatch batch);

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildOptionsPage();
    QWidget *buildColorPanel();
    void loadList();
    void loadChosen();
    void rebuildPreview();
    void setEditing(bool editing);
    void setCaption(const QString &suffix);
    bool needsGrid();
    bool leaveEditing();
    void runFieldDialog(bool sums);
    QString validate();
    void beforeWrite();
    void showFooterColor();

    DataSet *m_list, *m_options, *m_columns, *m_rows;
    ui::TDicGrid m_settings;
    int m_gridId = -1;
    QString m_fingerprint;
    bool m_adminView = false; // F12: the 后台 button shows
    bool m_allGrids = false;  // 后台: every layout is listed
    QAction *m_adminAction = nullptr;
    bool m_unifyPending = false;
    QString m_unifyColor;

    ui::EditController *m_edit;
    ui::FieldBinder *m_binder;
    ui::DataGrid *m_grid1, *m_preview;
    TfrmChooseGridID *m_chooser = nullptr;
    QLineEdit *m_chosen;
    QTabWidget *m_pages;
    QCheckBox *m_footer;
    QLineEdit *m_sumList, *m_frozen, *m_footerColor, *m_color1, *m_color2;
    QPushButton *m_footerColorButton, *m_color1Button, *m_color2Button, *m_unify, *m_batch, *m_admin;
    QPlainTextEdit *m_formula;
    QList<QAction *> m_editActions;
    QLabel *m_tips;
    ui::TipTicker *m_ticker;
    bool m_shown = false;
};

} // namespace qx::admin
