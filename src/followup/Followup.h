#pragma once
// What the follow-up registers share: their tabs (a register and its search
// open each other), drop-down pickers on form fields, side-bar entries.
#include "masterdata/ChooseFrm.h"
#include "widgets/RecordWindow.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class QAction;

namespace qx::masterdata {
class PickerPanel;
}

namespace qx::followup {

inline QString s(const char16_t *text) { return QString::fromUtf16(text); }

// The window open under a tab name (register or search), or null.
QWidget *FindTab(const QString &tabName);
// Registers remember themselves so a search's 显示 finds them.
void RememberTab(const QString &tabName, QWidget *window);
// Brings the tab's window forward, opening it first: as a module of the
// main window, else as a page of the main window's tabs, else (no main
// window) as a window of its own.
QWidget *ShowTab(QWidget *from, const QString &tabName, const QString &caption, const std::function<QWidget *()> &make);

template <class T>
T *ShowTabOf(QWidget *from, const QString &tabName, const QString &caption)
{
    return qobject_cast<T *>(ShowTab(from, tabName, caption, [] { return new T; }));
}

// A pick-list entry of a side group bar.
ui::SideEntry PickListEntry(const char *name, const QString &caption, const char *code, const QString &list, const QString &title);

using masterdata::AttachPicker;
using masterdata::OpenPicker;
// The shared client/supplier picker writing the picked name into `field`.
QAction *AttachPartnerPicker(ui::RecordWindow *window, const QString &field);


// Current date and time of the clock (closing stamps it, not the business date).
QDateTime ClockNow();

} // namespace qx::followup
