#pragma once
#include "core/DataSet.h"
#include "core/Format.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace qx::ui {

class DataGrid;
class GridModel;
class GridHeader;
class IndicatorHeader;
class FooterBar;
class GridFindDialog;

// One column of a grid: what the layout rows (or a window) say about it.
struct GridColumn {
    QString field;
    QString caption;          // "|" separates title levels when multi-level titles are on
    int width = 80;           // pixels, title-button allowance included
    bool visible = true;
    bool sum = false;         // the footer shows the column's sum
    QString displayFormat;    // "0.00", "0.##", "#,##0.00"; empty = as stored
    bool titleButton = false; // the title reacts to clicks (sorting)
    int buttonStyle = 0;      // 0 none, 1/23 ellipsis, 2 drop-down, 18 goods drop-down picker
    QStringList passFields;   // style 18: fields handed to the goods picker
    QStringList assignBackFields; // style 18: fields the picker writes back
    bool readOnly = false;
    QColor color;             // cell background; invalid = the grid's colouring
    QStringList pickList;     // items offered by the drop-down button (style 2)
    int pickRows = 0;         // rows its list shows at once; 0: the style's
};

// Grid-wide options; the defaults are those of a grid without a layout row.
struct GridOptions {
    bool flat = false;          // flat frame and grid lines
    bool editing = true;        // the layout allows editing in cells
    bool rowSelect = false;     // whole-row selection
    bool autoFit = false;       // columns stretched to the grid's width
    bool autoSortMarking = false;  // title-button clicks sort and mark
    bool multiSortMarking = false; // Ctrl+click adds sort columns; every title is a button
    bool showRecNo = false;     // row numbers in the indicator column
    bool drawMemoText = true;   // long-text cells show their text
    bool rowHighlight = false;  // the current row is tinted
    bool dialogFind = false;    // Ctrl+F opens the find dialog
    bool columnMove = false;    // titles can be dragged to reorder columns
    int frozenCols = 0;         // leading visible columns that never scroll
    bool filterRow = false;     // filter editors under the titles
    bool fixed3D = true;        // titles and indicator drawn raised
    bool multiTitle = false;    // titles split into levels at "|"
};

// The footer row under the data.
struct GridFooter {
    bool visible = false;
    QColor color;        // invalid = the default footer colour
    int textColumn = -1; // index in columns() whose footer shows `text`
    QString text;
};

// How the values of one column are written as text, prepared once for
// writing many cells (display formats as qx::FormatNumber reads them).
class CellFormat {
public:
    CellFormat(qx::ColType type = qx::ColType::Text, const QString &displayFormat = QString(), bool drawMemoText = true);
    QString text(const QVariant &value) const;
    qx::ColType type() const { return m_type; }

private:
    qx::ColType m_type;
    QString m_format;
    int m_fixedDecimals = -1; // "0", "0.00": the common formats, written directly
    bool m_drawMemoText;
};

// Text of a value as grids and exported files show it.
QString CellText(const QVariant &value, qx::ColType type, const QString &displayFormat, bool drawMemoText = true);

// Item delegate of every grid: cell text, cell buttons and editors. The
// layout's row colouring derives from it (PaintBandedRow).
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid *grid);
    DataGrid *grid() const { return m_grid; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;

    // Where the cell button of a column with a button style sits.
    static QRect buttonRect(const QRect &cell);

protected:
    // Enter in a cell editor keeps the value and moves on, as Tab does.
    bool eventFilter(QObject *editor, QEvent *event) override;
    // Colours of one cell; the base class only applies the column colour.
    virtual void cellColors(QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    DataGrid *m_grid;
};

// A table view over a qx::DataSet with the options of the grid layouts:
// footer sums, sort marking, filter row, frozen columns, multi-level titles,
// row numbers, find dialog and cell buttons. The grid's current row and the
// data set's current row follow each other.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    using GoodsDropDownFactory =
        std::function<QWidget *(DataGrid *grid, const QStringList &passFields, const QStringList &assignBackFields)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // ---- data
    void setDataSet(qx::DataSet *data);
    qx::DataSet *dataSet() const { return m_data; }

    // ---- columns. Until columns are set the grid shows one column per
    // field of the data set; BuildGrid sets them from the layout rows.
    void setColumns(const QList<GridColumn> &columns);
    void addColumn(const GridColumn &column);
    void clearColumns();   // a grid without columns
    void setAutoColumns(); // back to one column per field
    // Titles of automatic columns by field (any letter case); the field's
    // own name where none is given.
    void setAutoCaptions(const QHash<QString, QString> &captions);
    bool hasAutoColumns() const { return m_autoColumns; }
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn *column(const QString &field) const;
    int columnOf(const QString &field) const;   // model column; -1 when absent
    QStringList visibleFields() const;          // in the order shown
    QString columnCaption(const QString &field) const; // title as shown, one line
    void setColumnVisible(const QString &field, bool visible);
    void setColumnReadOnly(const QString &field, bool readOnly);
    bool isColumnReadOnly(const QString &field) const;
    void setColumnPickList(const QString &field, const QStringList &items, int rows = 0);
    // Text of a cell as shown (shown row, field).
    QString displayText(int row, const QString &field) const;
    // Field type in the data set; Text when unknown.
    qx::ColType fieldType(const QString &field) const;

    // ---- options
    void setOptions(const GridOptions &options);
    const GridOptions &options() const { return m_options; }
    void setFooter(const GridFooter &footer);
    const GridFooter &footer() const { return m_footer; }
    // What the footer cell of a column shows (static text or its sum). Sums
    // of rows not read yet come from the database in the background and
    // show "…" until they arrive (footerChanged).
    QString footerText(const QString &field) const;
    bool footerPending() const;
    void refreshFooter(); // figures again now
    // Background of the area without cells.
    void setGridBackground(const QColor &color);

    // Grid-wide editing switch of the owning window, applied on top of the
    // layout's own editing option and the read-only columns.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    bool isCellEditable(int row, int modelColumn) const;

    // ---- sorting (through the data set)
    struct SortField {
        QString field;
        bool ascending = true;
    };
    void setSortFields(const QList<SortField> &fields);
    QList<SortField> sortFields() const { return m_sort; }
    // What a click on a title does: with `add` (Ctrl) a further sort column.
    void titleClick(const QString &field, bool add);

    // ---- filter row (through the data set's row filter). Plain text keeps
    // rows containing it; "=", "<>", ">", "<", ">=", "<=" compare.
    void setFilterText(const QString &field, const QString &text);
    QString filterText(const QString &field) const { return m_filters.value(field.toLower()); }
    void clearFilterTexts();
    // Distinct texts of the column in the grid's rows, for the filter lists.
    QStringList filterValues(const QString &field) const;
    // The data set's LIKE filter (the category filter), known to the grid so
    // that footer sums and exports of rows not read yet respect it.
    void setDataFilter(const QString &field, const QString &likePattern);
    // True when the grid shows only some of its data set's rows.
    bool isDataFiltered() const;
    // Rows shown once every row is read, following the data set's filter.
    int recordCount() const;

    // ---- find
    void showFindDialog();
    // Next cell after the current one whose text matches; moves there.
    bool findNext(const QString &text, bool allColumns = true, bool wholeCell = false, bool matchCase = false);

    // ---- size: never shorter than its titles, `rows` whole rows, the
    // footer and a scroll bar (a grid a few pixels tall shows nothing and
    // its scroll bars flap).
    void setMinimumRows(int rows);
    int minimumRows() const { return m_minimumRows; }
    int rowsShown() const; // whole rows the viewport holds now
    QSize minimumSizeHint() const override;

    // ---- look
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }
    int titleLevels() const;
    int frozenColumnCount() const; // columns really frozen now
    QTableView *frozenView() const { return m_frozen; }
    QWidget *footerBar() const;
    GridHeader *gridHeader() const { return m_header; }

    // The goods subsystem installs the picker of button style 18.
    static void setGoodsDropDownFactory(GoodsDropDownFactory factory);
    static const GoodsDropDownFactory &goodsDropDownFactory();
    // Runs the button of a cell as a click on it would.
    void pressCellButton(int row, const QString &field);

signals:
    void cellButtonClicked(int row, const QString &field, int style);
    // Down arrow on the last row of an editable grid.
    void appendRequested();
    void titleClicked(const QString &field);
    void filterChanged();
    void footerChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Tab, Shift+Tab and a cell editor's Tab/Enter step through the
    // editable cells (see nextEditableCell).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void reset() override;

private:
    // True while cells can be typed into (the window edits, the layout allows).
    bool typingLines() const;
    // The editable cell after (or before) `from`: right along the row in
    // the order shown, then the next row's first one; past the last row a
    // new row is asked for. Invalid when there is none.
    QModelIndex nextEditableCell(const QModelIndex &from, bool forward);
    friend class GridModel;
    friend class GridHeader;
    friend class FooterBar;
    friend class GridDelegate;

    void rebuildModelColumns();
    void applyColumnLayout();
    void applyOptions();
    void applyAutoFit();
    void applyFilters();
    void applySort();
    void syncFrozen();
    void layoutOverlays();
    void syncCurrentFromData();
    void onDataCurrentChanged(int row);
    void onDataFilterChanged();
    void invalidateFooter();
    void computeFooter() const;
    void startFooterQuery(const QString &sql, const QStringList &fields) const;
    void footerQueryDone(int generation, const QStringList &fields, const QVariantList &values, const QString &error);
    int firstVisibleColumn() const;
    bool isFrozenColumn(int modelColumn) const;
    int frozenWidth() const;
    bool cellButtonAt(const QModelIndex &index, const QPoint &viewportPos) const;
    void runCellButton(const QModelIndex &index);
    // Opens the cell's list editor with its list shown.
    void openCellList(const QModelIndex &index);

    QPointer<qx::DataSet> m_data;
    qx::DataSetModel *m_source = nullptr;
    GridModel *m_model = nullptr;
    GridHeader *m_header = nullptr;
    IndicatorHeader *m_indicator = nullptr;
    FooterBar *m_footerBar = nullptr;
    QTableView *m_frozen = nullptr;
    GridHeader *m_frozenHeader = nullptr;
    QPointer<GridFindDialog> m_find;
    QList<QMetaObject::Connection> m_dataConnections;

    QList<GridColumn> m_columns;
    bool m_autoColumns = true;
    GridOptions m_options;
    GridFooter m_footer;
    bool m_editable = true;
    QString m_emptyText;
    QList<SortField> m_sort;
    QHash<QString, QString> m_filters; // lower-case field -> text
    bool m_applyingFilters = false; // the grid itself is setting the data set's row filter
    bool m_syncing = false;
    bool m_inGeometry = false;
    int m_minimumRows = 3;
    QHash<QString, QString> m_autoCaptions;
    bool m_fitting = false;
    QList<int> m_fitBase; // widths before auto-fit

    mutable bool m_footerDirty = true;
    mutable int m_footerGeneration = 0;
    bool m_footerInBackground = true;
    mutable QHash<QString, QString> m_footerCache;
};

} // namespace qx::ui
