/*
 * Builds DataGrid layouts from two tables: DicGrid holds one row of settings per grid, and
 * DicGrids holds one row per column ordered by ShowID. BuildGrid installs the banded-row delegate
 * and loads the columns, then applies the DicGrid flags as GridOptions and a GridFooter. All reads
 * finish before the grid is changed. The remaining functions read or store single settings, such
 * as the formula, captions and page size, and convert between colours and "#RRGGBB" text. Two
 * authority helpers hide or lock a column depending on LacksAuthority.
 */
#include "GridLayout.h"

#include "core/Authority.h"
#include "core/Database.h"
#include "core/Error.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qx::ui {

namespace {

int intField(const QSqlQuery &q, const char *name, int ifNull = 0)
{
    const QVariant v = q.value(QLatin1String(name));
    // A NULL column gives the caller's default rather than 0, which lets a missing value mean
    // something else, as with EhSumList and TrueField.
    return v.isNull() ? ifNull : v.toInt();
}

QString textField(const QSqlQuery &q, const char *name) { return q.value(QLatin1String(name)).toString(); }

QStringList fieldList(const QString &text)
{
    QStringList out;
    // Both ';' and ',' separate names, and blank entries are dropped. For example, "a; b,,c" gives
    // a, b and c.
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

} // namespace

void MakePickList(DataGrid *grid, std::initializer_list<PickColumn> columns)
{
    TDicGrid colours;
    // Passing -1 only installs the banded delegate and background, with no database read.
    BuildGrid(colours, grid, -1);
    QList<GridColumn> cols;
    for (const PickColumn &p : columns) {
        GridColumn c;
        c.field = QLatin1String(p.field);
        c.caption = QString::fromUtf16(p.caption);
        c.width = p.width;
        cols << c;
    }
    grid->setColumns(cols);
    GridOptions o = grid->options();
    o.rowSelect = true;
    grid->setOptions(o);
    grid->setEditable(false);
}

bool LoadGridSettings(TDicGrid &s, int gridId)
{
    // A negative id returns false without querying. When no row is found, s is left untouched.
    if (gridId < 0)
        return false;
    QSqlQuery q = Query(QStringLiteral("select * from DicGrid where GridID = ?"), {gridId});
    if (!NextRow(q))
        return false;
    s.GridID = intField(q, "GridID");
    s.ShowText = textField(q, "ShowText");
    s.FormName = textField(q, "FormName");
    s.GridName = textField(q, "GridName");
    s.TableName = textField(q, "TableName");
    s.ShowFlag = intField(q, "ShowFlag");
    s.FlatFlag = intField(q, "FlatFlag");
    s.Editing = intField(q, "Editing");
    s.RowSelect = intField(q, "RowSelect");
    s.AutoFitColWidths = intField(q, "AutoFitColWidths");
    s.EhAutoSortMarking = intField(q, "EhAutoSortMarking");
    s.EhMultiSortMarking = intField(q, "EhMultiSortMarking");
    s.EhShowRecNo = intField(q, "EhShowRecNo");
    s.EhSortLocal = intField(q, "EhSortLocal");
    s.EhDrawMemoText = intField(q, "EhDrawMemoText");
    s.EhRowHighlight = intField(q, "EhRowHighlight");
    s.EhDialogFind = intField(q, "EhDialogFind");
    s.EhSumList = intField(q, "EhSumList", -1); // no value: no footer
    s.EhFootText = textField(q, "EhFootText");
    // An empty colour text would read as black; keep the default instead.
    const QString col = textField(q, "EhSumListCol").trimmed();
    s.EhSumListCol = col.isEmpty() ? QColor() : HexToColor(col);
    s.EhColumnMove = intField(q, "EhColumnMove");
    s.FrozenCols = intField(q, "FrozenCols");
    s.STFilter = intField(q, "STFilter");
    s.EhFixed3D = intField(q, "EhFixed3D");
    s.MultiTitle = intField(q, "MultiTitle");
    s.OneStyle = intField(q, "OneStyle");
    return true;
}

void BuildGrid(TDicGrid &settings, DataGrid *grid, int gridId)
{
    if (!grid)
        return;
    // The delegate is replaced only when it is not already a PaintBandedRow, so repeated calls
    // keep one delegate. The old delegate is freed only when the grid owns it.
    if (!qobject_cast<PaintBandedRow *>(grid->itemDelegate())) {
        QAbstractItemDelegate *old = grid->itemDelegate();
        grid->setItemDelegate(new PaintBandedRow(grid));
        if (old && old->parent() == grid)
            old->deleteLater();
    }
    grid->setGridBackground(PaintBandedRow::gridBackground());
    // Only -1 stops here. Another negative id still runs the column query, but LoadGridSettings
    // finds no settings row, so options and footer stay as they are.
    if (gridId == -1)
        return;

    // Everything is read before the grid changes, so a failing statement
    // leaves the grid as it was.
    TDicGrid loaded;
    const bool hasRow = LoadGridSettings(loaded, gridId);
    QString sql = QStringLiteral("select * from DicGrids where GridID = ?");
    if (!settings.ShowAllColumns)
        sql += QStringLiteral(" and Show = 1");
    sql += QStringLiteral(" order by ShowID");
    QSqlQuery q = Query(sql, {gridId});
    QList<GridColumn> cols;
    while (NextRow(q)) {
        GridColumn c;
        const int width = intField(q, "Width");
        // A width of zero or less, or a NULL width, becomes 80 px. A title button adds 10 px.
        c.width = width > 0 ? width : 80;
        c.sum = intField(q, "SumField") == 1;
        if (intField(q, "TitleButton") == 1) {
            c.titleButton = true;
            c.width += 10;
        }
        c.visible = intField(q, "Show") == 1;
        c.caption = textField(q, "Caption");
        c.field = textField(q, "FieldName");
        // For example, DotSize 2 gives "0.00", which CellFormat reads as two fixed decimals. Zero
        // or less gives an empty format.
        c.displayFormat = DecimalFormat(intField(q, "DotSize"));
        c.buttonStyle = intField(q, "ButtonStyle");
        // Pass and assign-back field lists are read only for button style 18.
        if (c.buttonStyle == 18) {
            c.passFields = fieldList(textField(q, "DDPassFieldNames"));
            c.assignBackFields = fieldList(textField(q, "DDAssignBackFieldNames"));
        }
        // A column that is not stored cannot be edited; no value means stored.
        c.readOnly = intField(q, "ReadOnly") == 1 || intField(q, "TrueField", 1) == 0;
        const QString color = textField(q, "Color").trimmed();
        if (!color.isEmpty())
            c.color = HexToColor(color);
        cols << c;
    }
    grid->setColumns(cols);
    // Without a DicGrid row, the columns are set but options and footer are left unchanged.
    if (!hasRow)
        return;

    GridOptions o = grid->options();
    // Each flag is on only when the stored value is exactly 1. Any other number, or NULL read as
    // 0, turns it off.
    o.flat = loaded.FlatFlag == 1;
    o.multiTitle = loaded.MultiTitle == 1;
    o.frozenCols = std::max(0, loaded.FrozenCols);
    o.drawMemoText = loaded.EhDrawMemoText == 1;
    o.editing = loaded.Editing == 1;
    o.rowSelect = loaded.RowSelect == 1;
    o.autoFit = loaded.AutoFitColWidths == 1;
    o.fixed3D = loaded.EhFixed3D == 1;
    o.autoSortMarking = loaded.EhAutoSortMarking == 1;
    o.multiSortMarking = loaded.EhMultiSortMarking == 1;
    o.rowHighlight = loaded.EhRowHighlight == 1;
    o.dialogFind = loaded.EhDialogFind == 1;
    o.showRecNo = loaded.EhShowRecNo == 1;
    o.columnMove = loaded.EhColumnMove == 1;
    o.filterRow = loaded.STFilter == 1;
    grid->setOptions(o);

    GridFooter f;
    if (loaded.EhSumList >= 0) {
        f.visible = true;
        f.color = loaded.EhSumListCol;
        // The footer text needs a column index inside the loaded columns and non-empty text.
        // Otherwise the footer shows without text.
        if (loaded.EhSumList < cols.size() && !loaded.EhFootText.isEmpty()) {
            f.textColumn = loaded.EhSumList;
            f.text = loaded.EhFootText;
        }
    }
    grid->setFooter(f);
}

// The settings argument is ignored, and the lookup goes by id alone.
QString GetGridFormula(const TDicGrid &, int gridId) { return GetGridFormula(gridId); }

QString GetGridFormula(int gridId)
{
    return QueryValue(QStringLiteral("select Formula from DicGrid where GridID = ?"), {gridId}).toString();
}

QString GetGridCaption(int gridId, const QString &fieldName)
{
    return QueryValue(QStringLiteral("select Caption from DicGrids where GridID = ? and FieldName = ? and GridUser = ? order by ShowID"),
                      {gridId, fieldName, QString::fromUtf16(kDefaultGridUser)})
        .toString();
}

QHash<QString, QString> GetGridCaptions(int gridId)
{
    QHash<QString, QString> out;
    if (gridId < 0)
        return out;
    QSqlQuery q = Query(QStringLiteral("select FieldName, Caption from DicGrids where GridID = ? and GridUser = ? order by ShowID"),
                        {gridId, QString::fromUtf16(kDefaultGridUser)});
    while (NextRow(q)) {
        const QString f = q.value(0).toString().toLower();
        // Keys are lower-case, and with duplicate field names the first row by ShowID wins.
        if (!out.contains(f))
            out.insert(f, q.value(1).toString());
    }
    return out;
}

int GetPacketRecords(int gridId)
{
    const int n = QueryValue(QStringLiteral("select PacketRec from DicGrid where GridID = ?"), {gridId}).toInt();
    // A missing, NULL or non-positive value falls back to kDefaultPacketRecords.
    return n > 0 ? n : kDefaultPacketRecords;
}

void SetPacketRecords(int gridId, int pageSize)
{
    // Invalid sizes throw before any update is sent.
    if (pageSize < 1)
        throw Error(QStringLiteral("每页记录数必须大于零。"));
    Query(QStringLiteral("update DicGrid set PacketRec = ? where GridID = ?"), {pageSize, gridId});
}

QColor HexToColor(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('#'));
    // '#', quotes and runs of three spaces are stripped before the pairs are read.
    s.replace(QLatin1String("   "), QString());
    s.remove(QLatin1Char('"'));
    const auto pair = [&s](int at) {
        const QString p = s.mid(at, 2);
        if (p.isEmpty())
            return 0;
        for (QChar ch : p)
            if (!std::isxdigit(ch.unicode() < 128 ? ch.toLatin1() : 'x'))
                return 0;
        return p.toInt(nullptr, 16);
    };
    // Pairs are read as red, green and blue. A missing or non-hex pair gives 0, so "#FF8000" gives
    // (255,128,0) and "#FF" gives (255,0,0).
    return QColor(pair(0), pair(2), pair(4));
}

QString ColorToHex(const QColor &color)
{
    if (!color.isValid())
        return QString();
    const QColor c = color.toRgb();
    // Gives the "#RRGGBB" form that HexToColor reads back. An invalid colour gives empty text.
    return QString::asprintf("#%02X%02X%02X", c.red(), c.green(), c.blue());
}

QString DecimalFormat(int decimals)
{
    if (decimals <= 0)
        return QString();
    return QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

PaintBandedRow::PaintBandedRow(DataGrid *grid) : GridDelegate(grid) {}

void PaintBandedRow::cellColors(QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Selection overrides everything, and is set for all palette groups so it looks the same when
    // the grid loses focus.
    if (option.state & QStyle::State_Selected) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            option.palette.setColor(group, QPalette::Highlight, selectedColor());
            option.palette.setColor(group, QPalette::HighlightedText, selectedTextColor());
        }
        option.backgroundBrush = selectedColor();
        return;
    }
    GridDelegate::cellColors(option, index);
    // A background set by the base class, which is the column's own colour, wins over highlight
    // and banding.
    if (option.backgroundBrush.style() != Qt::NoBrush)
        return; // the column's own colour
    const QModelIndex cur = grid()->currentIndex();
    if (grid()->options().rowHighlight && cur.isValid() && cur.row() == index.row())
        option.backgroundBrush = highlightColor();
    else
        option.backgroundBrush = (index.row() + 1) % 2 == 1 ? oddColor() : evenColor();
}

static bool columnByAuthority(DataGrid *grid, const QString &fieldName, const QString &code, bool hide)
{
    if (!grid)
        return false;
    const auto &cols = grid->columns();
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i).field.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        // The column is changed only when LacksAuthority(code, false) returns false. The result is
        // true at the first matching column that is changed, and false when the grid is null, no
        // column matches, or the check returns true.
        if (!LacksAuthority(code, false)) {
            if (hide)
                grid->setColumnVisible(fieldName, false);
            else
                grid->setColumnReadOnly(fieldName, true);
            return true;
        }
    }
    return false;
}

bool HideColumnByAuthority(DataGrid *grid, const QString &fieldName, const QString &authorityCode)
{
    return columnByAuthority(grid, fieldName, authorityCode, true);
}

bool LockColumnByAuthority(DataGrid *grid, const QString &fieldName, const QString &authorityCode)
{
    return columnByAuthority(grid, fieldName, authorityCode, false);
}

} // namespace qx::ui
