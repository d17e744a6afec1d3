#pragma once
// Drop-downs driven as a user does with the mouse: a click on the arrow
// opens the popup, a click on an item of its list picks it.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTableView>
#include <QWindow>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace qxtest {

// The box's window must be the active one (focus returns to the box from
// the popup only then). False when the popup did not open or has no such item.
inline bool pickWithMouse(QComboBox *box, const QString &text)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 2000))
        return false;
    // The popup ignores a release that comes as quick as a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const int row = box->findText(text);
    if (row < 0) {
        box->hidePopup();
        return false;
    }
    const QModelIndex index = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return QTest::qWaitFor([&] { return !view->isVisible(); }, 2000);
}

// A double-click as a person makes it: press and release, then the
// second press (which the window sees as the double-click) and release.
inline void doubleClick(QWidget *w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Makes a shown window the active one, as the user's click would.
inline bool activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Types text into the focused box as a person does: plain keys for ASCII,
// the input method's committed text for Chinese.
inline void typeText(QWidget *box, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(box, QString(c));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(box, &commit);
    }
}

// Types text wherever the focus is, one key at a time: the first key of a
// grid cell opens its editor, which takes the rest.
inline void typeIntoFocus(const QString &text)
{
    for (const QChar c : text)
        typeText(QApplication::focusWidget(), QString(c));
}

// What a context menu offered and what became of the choice.
struct ContextMenuSeen {
    bool shown = false;      // a menu opened
    QStringList entries;     // its entries' texts
    bool chosen = false;     // the entry was there, enabled, and clicked
};

// A right click on `row` of a grid (or any item view; a row past the end
// clicks below the rows; `column` -1: the first shown) opens its context
// menu; the entry `text` is clicked with the mouse. A missing or greyed
// entry cannot be chosen: the menu is left with Esc.
inline ContextMenuSeen chooseFromContextMenu(QAbstractItemView *view, int row, const QString &text, int column = -1)
{
    ContextMenuSeen seen;
    if (column < 0) {
        column = 0; // the first column shown
        if (auto *table = qobject_cast<QTableView *>(view))
            while (column < view->model()->columnCount() - 1 && table->isColumnHidden(column))
                ++column;
    }
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QPoint at = index.isValid() ? view->visualRect(index).center() : QPoint(5, view->viewport()->height() - 5);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        seen.shown = true;
        QAction *pick = nullptr;
        for (QAction *a : menu->actions()) {
            seen.entries << a->text();
            if (a->text() == text)
                pick = a;
        }
        if (!pick || !pick->isEnabled()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        seen.chosen = true;
        const QPoint p = menu->actionGeometry(pick).center();
        QTest::mouseMove(menu, p);
        QTest::mouseClick(menu, Qt::LeftButton, {}, p);
    });
    poll.start();
    // Through the window, as the window system delivers it: the widget under
    // the pointer gets the press and the context menu event it brings.
    QWidget *top = view->window();
    const QPoint onWindow = view->viewport()->mapTo(top, at);
    QTest::mouseMove(top->windowHandle(), onWindow);
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, onWindow);
    (void)QTest::qWaitFor([&] { return seen.shown && !QApplication::activePopupWidget(); }, 3000);
    poll.stop();
    return seen;
}

} // namespace qxtest
