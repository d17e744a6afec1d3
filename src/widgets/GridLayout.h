#pragma once
#include <QHash>
// Grid layouts kept in the database (DicGrid, DicGrids) and the colouring
// every grid of the system shares.
#include "DataGrid.h"

#include <QColor>
#include <QString>
#include <initializer_list>

namespace qx::ui {

// The options of one DicGrid row (EhSumListCol as a colour), plus
// ShowAllColumns: when set, BuildGrid also builds the columns with Show = 0,
// hidden (the style editor needs them).
struct TDicGrid {
    int GridID = 0;
    QString ShowText;
    QString FormName;
    QString GridName;
    QString TableName;
    int ShowFlag = 0;
    int FlatFlag = 0;
    int Editing = 0;
    int RowSelect = 0;
    int AutoFitColWidths = 0;
    int EhAutoSortMarking = 0;
    int EhMultiSortMarking = 0;
    int EhShowRecNo = 0;
    int EhSortLocal = 0;
    int EhDrawMemoText = 0;
    int EhRowHighlight = 0;
    int EhDialogFind = 0;
    int EhSumList = -1;
    QString EhFootText;
    QColor EhSumListCol; // invalid when the row gives no colour
    int EhColumnMove = 0;
    int FrozenCols = 0;
    int STFilter = 0;
    int EhFixed3D = 0;
    int MultiTitle = 0;
    int OneStyle = 0;
    bool ShowAllColumns = false;
};

// The layout owner whose captions label the forms.
inline constexpr const char16_t *kDefaultGridUser = u"系统默认";
// Page size of paged lists when the layout gives none.
inline constexpr int kDefaultPacketRecords = 60;

// Rebuilds the grid's columns and options from layout `gridId`. Every grid
// gets the banded colouring; GridID -1 gets nothing else. Without a DicGrid
// row the columns are still built and the grid keeps its own options.
void BuildGrid(TDicGrid &settings, DataGrid *grid, int gridId);
// A read-only list to pick rows from, with the system's colouring and
// whole-row selection: columns are (field, caption, width).
struct PickColumn {
    const char *field;
    const char16_t *caption;
    int width;
};
void MakePickList(DataGrid *grid, std::initializer_list<PickColumn> columns);
// Fills the settings from the DicGrid row; false (nothing changed) when the
// id is negative or the row is missing.
bool LoadGridSettings(TDicGrid &settings, int gridId);
QString GetGridFormula(const TDicGrid &settings, int gridId);
QString GetGridFormula(int gridId);
// Caption of the field in the default owner's layout; empty when none.
QString GetGridCaption(int gridId, const QString &fieldName);
// Every caption of the layout in one query, by field name (lower case).
QHash<QString, QString> GetGridCaptions(int gridId);
int GetPacketRecords(int gridId);
void SetPacketRecords(int gridId, int pageSize); // pageSize >= 1

// "#RRGGBB" (with "#", blanks and quotes tolerated) to a colour; a pair
// that is not hexadecimal counts 0.
QColor HexToColor(const QString &text);
// "#RRGGBB", upper case; empty for an invalid colour.
QString ColorToHex(const QColor &color);
// Display format with n decimals: "" for n <= 0, "0.00" for 2.
QString DecimalFormat(int decimals);

// The grid's cell painter: odd rows white, even rows "#FDE9D9", a selected
// cell "#C0504D" with white text; column colours and the current-row
// highlight of the layout come before the bands.
class PaintBandedRow : public GridDelegate {
    Q_OBJECT
public:
    explicit PaintBandedRow(DataGrid *grid);
    static QColor oddColor() { return QColor(0xFF, 0xFF, 0xFF); }
    static QColor evenColor() { return QColor(0xFD, 0xE9, 0xD9); }
    static QColor selectedColor() { return QColor(0xC0, 0x50, 0x4D); }
    static QColor selectedTextColor() { return QColor(0xFF, 0xFF, 0xFF); }
    static QColor highlightColor() { return QColor(0xFF, 0xF2, 0xCC); }
    static QColor gridBackground() { return QColor(0xF7, 0xFB, 0xFF); }

protected:
    void cellColors(QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The column of that field is hidden (or made read-only) when the operator
// holds the code; true when that happened.
bool HideColumnByAuthority(DataGrid *grid, const QString &fieldName, const QString &authorityCode);
bool LockColumnByAuthority(DataGrid *grid, const QString &fieldName, const QString &authorityCode);

} // namespace qx::ui
