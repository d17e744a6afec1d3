#pragma once
#include <QString>
#include <functional>

class QAction;
class QPushButton;
class QToolBar;

namespace qx::ui {

// A flat tool-bar button found by its object name. A click first asks for
// the authority code (interactive check; empty = unguarded), then runs the
// action; errors of either are shown and stop the command.
QPushButton *ToolButton(QToolBar *bar, const QString &name, const QString &caption, const QString &authority,
                        std::function<void()> action, QAction *before = nullptr);

// Buttons as wide as their captions need (the style's 80-pixel minimum
// makes a document's long tool bar overflow a 1366-pixel screen), with
// less room around each caption when the bar is narrower than that; bars
// of ToolButton() follow their width.
void CompactToolBar(QToolBar *bar);

} // namespace qx::ui
