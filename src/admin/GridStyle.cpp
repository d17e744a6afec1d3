/*
 * Rules and database steps behind the grid style editor: the stored footer column, colour-code
 * normalising, a compile-only check of a grid's formula, the menu of colour batches with their
 * updates of DicGrids, and a fingerprint of a layout's stored rows. The editor window normalises
 * colours with NormalColorCode before calling RunColorBatch, and compares two LayoutFingerprint
 * texts inside its save transaction to notice a layout changed by someone else.
 */
#include "GridStyle.h"

#include "core/Database.h"
#include "core/Error.h"
#include "core/Formula.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qx::admin {

// Examples: footer off gives -1 whatever the column; on with -3 gives 1; on with 0 gives 0; on
// with 4 gives 4.
int StoredFooterColumn(bool footerOn, int column)
{
    if (!footerOn)
        return -1;
    return column <= -1 ? 1 : column;
}

QString NormalColorCode(const QString &text)
{
    // Six hex digits with an optional "#" and nothing else after trimming: " fef1ed " gives
    // "#FEF1ED", "#FFF" and "#FEF1ED1" give empty.
    static const QRegularExpression code(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch m = code.match(text.trimmed());
    return m.hasMatch() ? QStringLiteral("#") + m.captured(1).toUpper() : QString();
}

void CheckGridFormula(int gridId, const QString &table, const QString &text)
{
    // A formula of only spaces passes like an empty one.
    if (text.trimmed().isEmpty())
        return;
    // Compiled, never run: the quote windows compile it again when they apply it.
    formula::check(text, formula::Kind::Assignments, QStringLiteral("表格%1的计算公式").arg(gridId), table.trimmed());
}

QList<ColorBatch> ColorBatches()
{
    // The order here is the order of the editor's batch menu, whose object-name list follows it
    // entry by entry.
    return {ColorBatch::ReadOnlyColor1, ColorBatch::WritableColor1, ColorBatch::ReplaceColor1,
            ColorBatch::ClearColor1,    ColorBatch::ClearAll,       ColorBatch::RestoreDefaults};
}

QString ColorBatchCaption(ColorBatch batch)
{
    switch (batch) {
    case ColorBatch::ReadOnlyColor1: return QStringLiteral("把一号颜色设置为只读字段颜色");
    case ColorBatch::WritableColor1: return QStringLiteral("把一号颜色设置为可写字段颜色");
    case ColorBatch::ReplaceColor1: return QStringLiteral("把所有一号颜色替换为二号颜色");
    case ColorBatch::ClearColor1: return QStringLiteral("清除所有字段一号颜色配色方案");
    case ColorBatch::ClearAll: return QStringLiteral("清除所有字段颜色默认配色方案");
    case ColorBatch::RestoreDefaults: return QStringLiteral("恢复所有单据字段默认配色方案");
    }
    // Reached only for a value outside the enumerators; the caption is then empty.
    return QString();
}

bool ColorBatchNeedsColor1(ColorBatch batch)
{
    // Four of the six batches read colour 1; only the two clearing ones do not.
    return batch != ColorBatch::ClearAll && batch != ColorBatch::RestoreDefaults;
}

bool ColorBatchNeedsColor2(ColorBatch batch) { return batch == ColorBatch::ReplaceColor1; }

void RunColorBatch(ColorBatch batch, const QString &color1, const QString &color2)
{
    // Colours are compared without case: older layouts hold lower-case codes.
    Transaction tx;
    // Each batch is one or more updates of DicGrids; the commit comes only after every statement
    // of the chosen batch has run, so an exception leaves before it.
    switch (batch) {
    case ColorBatch::ReadOnlyColor1:
        Query(QStringLiteral("update DicGrids set Color = ? where ReadOnly = 1"), {color1});
        break;
    case ColorBatch::WritableColor1:
        Query(QStringLiteral("update DicGrids set Color = ? where ReadOnly = 0"), {color1});
        break;
    case ColorBatch::ReplaceColor1:
        // color1 is upper-cased as well, so the comparison holds whatever case the caller passes.
        Query(QStringLiteral("update DicGrids set Color = ? where upper(Color) = ?"), {color2, color1.toUpper()});
        break;
    case ColorBatch::ClearColor1:
        // Clearing writes an empty text, not NULL.
        Query(QStringLiteral("update DicGrids set Color = ? where upper(Color) = ?"), {QStringLiteral(""), color1.toUpper()});
        break;
    case ColorBatch::ClearAll:
        Query(QStringLiteral("update DicGrids set Color = ?"), {QStringLiteral("")});
        break;
    // Every column is cleared first; only grids whose DicGrid.TableName is "TQuo" then get the two
    // default colours, the rest stay cleared.
    case ColorBatch::RestoreDefaults: {
        Query(QStringLiteral("update DicGrids set Color = ?"), {QStringLiteral("")});
        const QString quotes = QStringLiteral(" and GridID in (select GridID from DicGrid where TableName = ?)");
        Query(QStringLiteral("update DicGrids set Color = ? where ReadOnly = 1") + quotes,
              {QString::fromUtf16(kReadOnlyColor), QStringLiteral("TQuo")});
        Query(QStringLiteral("update DicGrids set Color = ? where ReadOnly = 0") + quotes,
              {QString::fromUtf16(kWritableColor), QStringLiteral("TQuo")});
        break;
    }
    }
    tx.commit();
}

// Rows become text joined by control characters: 0x1f ends each field, 0x1e each row, and 0x1d
// parts the DicGrid row from the DicGrids rows, so values cannot run together across fields or
// parts.
QString LayoutFingerprint(int gridId)
{
    QString out;
    auto add = [&out](QSqlQuery &q) {
        while (NextRow(q)) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QVariant v = q.value(i);
                // A NULL gets its own marker character, so NULL and an empty text give different
                // fingerprints.
                out += v.isNull() ? QStringLiteral("\u2400") : v.toString();
                out += QChar(0x1f);
            }
            out += QChar(0x1e);
        }
    };
    QSqlQuery grid = Query(QStringLiteral("select * from DicGrid where GridID = ?"), {gridId});
    add(grid);
    out += QChar(0x1d);
    // A fixed order makes equal stored rows give equal text however the database returns them.
    QSqlQuery cols = Query(QStringLiteral("select * from DicGrids where GridID = ? order by FieldName, ShowID, GridUser"), {gridId});
    add(cols);
    return out;
}

} // namespace qx::admin
