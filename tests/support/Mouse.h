#pragma once
// Drop-downs driven as a user does with the mouse: a click on the arrow
// opens the popup, a click on an item of its list picks it.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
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

} // namespace qxtest
