#pragma once
// Module windows that open one another (a register and its search): the
// window open under a tab name, and bringing it forward or opening it.
#include <QString>
#include <functional>

class QWidget;

namespace qx::shell {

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

} // namespace qx::shell
