#include "ToolButton.h"
#include "MessageBox.h"
#include "core/Authority.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace qx::ui {

namespace {

// Keeps a tool bar's commands reachable. A dialog opens wide enough for
// every button; once the user narrows it, "»" lists the buttons that no
// longer fit. Outside a main window Qt's own "»" cannot take widgets and
// stays disabled, so it is enabled again and its menu filled here.
class ToolBarFit : public QObject {
public:
    explicit ToolBarFit(QToolBar *bar) : QObject(bar), m_bar(bar)
    {
        setObjectName(QStringLiteral("qxToolBarFit"));
        bar->installEventFilter(this);
        if (auto *ext = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
            m_ext = ext;
            ext->installEventFilter(this);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Resize
            && static_cast<QResizeEvent *>(event)->size().width() != static_cast<QResizeEvent *>(event)->oldSize().width()) {
            CompactToolBar(m_bar);
        } else if (watched == m_bar && event->type() == QEvent::Show) {
            // Each command as wide as its caption: the bar then holds every
            // command at a laptop's width.
            CompactToolBar(m_bar);
            if (!m_widened) {
                m_widened = true;
                widen();
            }
        } else if (watched == m_ext && event->type() == QEvent::EnabledChange && !ext()->isEnabled()) {
            QTimer::singleShot(0, ext(), [b = ext()] { b->setEnabled(true); });
        } else if (watched == m_ext && event->type() == QEvent::MouseButtonPress) {
            fillOverflow();
        }
        return false;
    }

private:
    void widen()
    {
        auto *dlg = qobject_cast<QDialog *>(m_bar->window());
        if (!dlg || !m_bar->layout())
            return;
        if (dlg->layout())
            dlg->layout()->activate();
        const int missing = m_bar->sizeHint().width() - m_bar->width();
        if (missing <= 0)
            return;
        int width = dlg->width() + missing;
        if (const QScreen *screen = dlg->screen())
            width = qMin(width, screen->availableGeometry().width());
        dlg->resize(width, dlg->height());
    }

    // Qt refills the menu on every layout pass with the plain actions only.
    void fillOverflow()
    {
        QMenu *menu = ext()->menu();
        if (!menu)
            return;
        menu->setObjectName(QStringLiteral("qxToolBarOverflow"));
        for (QAction *a : std::as_const(m_added))
            if (a)
                menu->removeAction(a), a->deleteLater();
        m_added.clear();
        for (QAction *a : m_bar->actions()) {
            auto *b = qobject_cast<QPushButton *>(m_bar->widgetForAction(a));
            if (!a->isVisible() || !b || b->isVisible())
                continue;
            QAction *item = new QAction(b->text(), menu);
            item->setObjectName(b->objectName());
            item->setEnabled(b->isEnabled());
            if (b->menu())
                item->setMenu(b->menu());
            else
                connect(item, &QAction::triggered, b, &QPushButton::click);
            menu->addAction(item);
            m_added << item;
        }
    }

    QToolButton *ext() const { return static_cast<QToolButton *>(m_ext.data()); }

    QToolBar *m_bar;
    // "»", held as a plain QObject: its last events come while it is being
    // destroyed, no longer a QToolButton, and are only compared with it.
    QPointer<QObject> m_ext;
    QList<QPointer<QAction>> m_added;
    bool m_widened = false;
};

void fitToWindow(QToolBar *bar)
{
    if (!bar->findChild<QObject *>(QStringLiteral("qxToolBarFit"), Qt::FindDirectChildrenOnly))
        new ToolBarFit(bar);
}

} // namespace

QPushButton *ToolButton(QToolBar *bar, const QString &name, const QString &caption, const QString &authority,
                        std::function<void()> action, QAction *before)
{
    fitToWindow(bar);
    auto *b = new QPushButton(caption, bar);
    b->setObjectName(name);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (before)
        bar->insertWidget(before, b);
    else
        bar->addWidget(b);
    if (action)
        QObject::connect(b, &QPushButton::clicked, bar, [b, authority, action] {
            QWidget *w = b->window();
            bool refused = false;
            if (!authority.isEmpty())
                if (!Guard(w, [&] { refused = LacksAuthority(authority, true); }))
                    return;
            if (!refused)
                Guard(w, action);
        });
    return b;
}

void CompactToolBar(QToolBar *bar)
{
    // Roomy buttons while the bar has the width; tighter ones rather than
    // commands behind "»" on a narrower screen (a laptop scaled to 150 %).
    for (const int padding : {12, 8, 6}) {
        for (QPushButton *b : bar->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            const int text = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&')));
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            const int width = text + icon + padding + (b->menu() ? 14 : 0);
            b->setMinimumWidth(width);
            b->setMaximumWidth(width);
        }
        if (!bar->isVisible() || !bar->layout())
            break;
        bar->layout()->invalidate();
        if (bar->layout()->sizeHint().width() <= bar->width())
            break;
    }
}

} // namespace qx::ui
