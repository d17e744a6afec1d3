#pragma once
#include "widgets/ToolButton.h"
// Pieces every master-data window shares: tool buttons, the rotating tip
// line, the count label and closing a module tab.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class QToolBar;
class QWidget;

namespace qx::masterdata {

// "记录总数：" + n + " 条"
QString CountText(int n);

// A flat tool-bar button found by its object name; `authority` (when not
// empty) is asked interactively before the action runs, and any error of
// the action is shown in an "错误" box.
using ui::ToolButton;

// Shows the tips of a key one after another every 10 seconds in the label.
class TipTicker : public QObject {
    Q_OBJECT
public:
    TipTicker(QLabel *label, const QString &tipsType, QObject *parent = nullptr);
    void start();
    void next();
    QStringList tips() const { return m_tips; }

private:
    QLabel *m_label;
    QString m_type;
    QStringList m_tips;
    int m_index = -1;
    QTimer *m_timer;
};

// Closes the module: its tab when it sits in the main window, else the
// widget itself.
void CloseModule(QWidget *module);

// Text of a file dialog filter written the Windows way ("JPG 图片(*.jpg)|*.jpg|")
// turned into Qt's form.
QString QtFilter(const QString &windowsFilter);

// The value a number box gives for storing: empty counts 0.
QVariant NumberOrZero(const QVariant &v);

} // namespace qx::masterdata
