#include "PopupPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace qx::ui {

namespace {

// Sizes and moves the panel; returns where its frame should be.
QRect place(QWidget *popup, QWidget *anchor, const QRect &area)
{
    const QRect local = area.isNull() ? anchor->rect() : area;
    const QRect at(anchor->mapToGlobal(local.topLeft()), local.size());
    QScreen *screen = QGuiApplication::screenAt(at.center());
    if (!screen)
        screen = anchor->screen();
    if (!screen)
        return popup->frameGeometry();
    const QRect room = screen->availableGeometry();
    popup->setScreen(screen);
    // The frame the window system may add around the panel counts too.
    const QSize frame = popup->frameGeometry().size() - popup->size();
    const QSize size = popup->size().boundedTo(room.size() - frame);
    if (size != popup->size())
        popup->resize(size);
    const int w = size.width() + frame.width(), h = size.height() + frame.height();
    const int x = std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - w));
    int y = at.bottom() + 1;
    if (y + h > room.bottom() + 1)
        y = at.top() - h >= room.top() ? at.top() - h : room.bottom() + 1 - h;
    y = std::max(y, room.top());
    popup->move(x, y);
    return QRect(x, y, w, h);
}

} // namespace

void ShowPopup(QWidget *popup, QWidget *anchor, const QRect &area)
{
    if (!popup || !anchor)
        return;
    place(popup, anchor, area);
    popup->show();
    // The window system's frame is known only once the panel is shown, and
    // some put a new window a little off where it was asked to go.
    const QRect want = place(popup, anchor, area);
    const QPoint off = popup->frameGeometry().topLeft() - want.topLeft();
    if (!off.isNull())
        popup->move(popup->pos() - off);
}

} // namespace qx::ui
