/*
 * Helpers shared by the master-data windows: closing a module through its main-window tab,
 * converting Windows file filters to Qt's form, and storing empty numbers as 0.
 */
#include "Common.h"

#include "shell/MainFrm.h"

#include <QTabWidget>

namespace qx::masterdata {

void CloseModule(QWidget *module)
{
    // Walks up the parents to the main window, closes the tab that contains the module, and
    // otherwise closes the widget.
    for (QWidget *w = module; w; w = w->parentWidget()) {
        if (auto *main = qobject_cast<shell::TfrmMain *>(w)) {
            if (QTabWidget *pgc = main->pgcMain())
                for (int i = 0; i < pgc->count(); ++i)
                    if (pgc->widget(i)->isAncestorOf(module)) {
                        main->closeTab(i);
                        return;
                    }
            break;
        }
    }
    module->close();
}

QString QtFilter(const QString &windowsFilter)
{
    // "JPG 图片(*.jpg)|*.jpg|" splits into "JPG 图片(*.jpg)", "*.jpg" and "". Only index 0 is kept, so
    // the result is "JPG 图片(*.jpg)".
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts.at(i);
    return out.join(QStringLiteral(";;"));
}

QVariant NumberOrZero(const QVariant &v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return 0.0;
    return v;
}

} // namespace qx::masterdata
