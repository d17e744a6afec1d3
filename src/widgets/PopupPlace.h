#pragma once
#include <QRect>

class QWidget;

namespace qx::ui {

// Shows a drop-down panel (a top-level popup) under `anchor` (or under
// `area`, a rectangle in the anchor's coordinates), kept whole on the
// screen that holds the anchor: moved left at the right edge, above the
// anchor when there is no room below, made smaller when the screen is.
void ShowPopup(QWidget *popup, QWidget *anchor, const QRect &area = QRect());

} // namespace qx::ui
