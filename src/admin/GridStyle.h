#pragma once
// The rules of the grid style editor that do not need its window: the
// footer switch, colour codes, the formula check and the colour batches.
#include <QList>
#include <QString>

namespace qx::admin {

// Column colours "恢复所有单据字段默认配色方案" gives the quote grids.
inline constexpr const char16_t *kReadOnlyColor = u"#FEF1ED";
inline constexpr const char16_t *kWritableColor = u"#E1FFD7";

// EhSumList as stored: -1 when the footer is off; a footer switched on
// with a negative column number shows its text in column 1.
int StoredFooterColumn(bool footerOn, int column);

// "#RRGGBB" (upper case) for a typed colour code with or without "#";
// empty when it is not six hexadecimal digits.
QString NormalColorCode(const QString &text);

// A grid's calculation formula is applied by the quote windows as an
// assignment list over the grid's table: compiled as such when stored, so
// a fault (an unknown column, anything outside the formula grammar) is
// found now. Throws qx::Error with the reason and position. An empty
// formula passes.
void CheckGridFormula(int gridId, const QString &table, const QString &text);

enum class ColorBatch {
    ReadOnlyColor1,   // read-only columns take colour 1
    WritableColor1,   // writable columns take colour 1
    ReplaceColor1,    // colour 1 becomes colour 2
    ClearColor1,      // colour 1 is cleared
    ClearAll,         // every column colour is cleared
    RestoreDefaults,  // cleared, then the quote grids' read-only and writable colours
};
QList<ColorBatch> ColorBatches();
QString ColorBatchCaption(ColorBatch batch);
// Whether the batch reads colour 1 / colour 2.
bool ColorBatchNeedsColor1(ColorBatch batch);
bool ColorBatchNeedsColor2(ColorBatch batch);
// Runs the batch over every layout column in one transaction; the colours
// are normal codes ("#RRGGBB").
void RunColorBatch(ColorBatch batch, const QString &color1, const QString &color2);

// The stored rows of a layout (its DicGrid row and DicGrids rows) as one
// text: equal texts mean nobody changed the layout in between.
QString LayoutFingerprint(int gridId);

} // namespace qx::admin
