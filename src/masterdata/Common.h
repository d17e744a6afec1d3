#pragma once
#include "widgets/ToolButton.h"
// Pieces every master-data window shares: tool buttons and closing a
// module tab.
#include <QString>
#include <QVariant>

class QWidget;

namespace qx::masterdata {

// A flat tool-bar button found by its object name; `authority` (when not
// empty) is asked interactively before the action runs, and any error of
// the action is shown in an "错误" box.
using ui::ToolButton;

// Closes the module: its tab when it sits in the main window, else the
// widget itself.
void CloseModule(QWidget *module);

// Text of a file dialog filter written the Windows way ("JPG 图片(*.jpg)|*.jpg|")
// turned into Qt's form.
QString QtFilter(const QString &windowsFilter);

// The value a number box gives for storing: empty counts 0.
QVariant NumberOrZero(const QVariant &v);

} // namespace qx::masterdata
