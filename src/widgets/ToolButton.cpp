#include "ToolButton.h"
#include "MessageBox.h"
#include "core/Authority.h"

#include <QPushButton>
#include <QToolBar>

namespace qx::ui {

QPushButton *ToolButton(QToolBar *bar, const QString &name, const QString &caption, const QString &authority,
                        std::function<void()> action, QAction *before)
{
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

} // namespace qx::ui
