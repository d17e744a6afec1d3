/*
 * Tracks the window open under each tab name and either brings it forward or opens it. The hash
 * holds QPointers, so a window deleted with its tab, or on close, reads as null from FindTab and
 * is opened again by the next ShowTab. ShowTab tries four routes in order: a window already known,
 * the registered module factory through the main window, a plain page added to the main window's
 * tab widget, and a free-standing window when no TfrmMain is an ancestor of `from`.
 */
#include "ModuleTabs.h"

#include "MainFrm.h"
#include "ModuleRegistry.h"
#include "widgets/RecordWindow.h"
#include "widgets/SearchWindow.h"

#include <QHash>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::shell {

namespace {
QHash<QString, QPointer<QWidget>> &tabs()
{
    static QHash<QString, QPointer<QWidget>> t;
    return t;
}

// Walks up the parent chain to the first TfrmMain; returns null for a free-standing window.
TfrmMain *mainOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *m = qobject_cast<TfrmMain *>(w))
            return m;
    return nullptr;
}

// Inside the main window, selects whichever tab page contains the window and returns without
// raising anything. Outside it, shows and raises the window itself.
void bringForward(QWidget *w)
{
    if (TfrmMain *main = mainOf(w)) {
        if (QTabWidget *pgc = main->pgcMain())
            for (int i = 0; i < pgc->count(); ++i)
                if (pgc->widget(i)->isAncestorOf(w))
                    pgc->setCurrentIndex(i);
        return;
    }
    w->show();
    w->raise();
}

// Only RecordWindow and SearchWindow get a connection; other widgets close only through their tab.
// The call is queued so the tab is torn down after the emitting window's code has returned. Using
// `context` as receiver drops the connection when that object goes.
template <class Fn>
void onCloseRequested(QWidget *w, QObject *context, Fn fn)
{
    if (auto *r = qobject_cast<ui::RecordWindow *>(w))
        QObject::connect(r, &ui::RecordWindow::closeRequested, context, fn, Qt::QueuedConnection);
    else if (auto *sw = qobject_cast<ui::SearchWindow *>(w))
        QObject::connect(sw, &ui::SearchWindow::closeRequested, context, fn, Qt::QueuedConnection);
}
} // namespace

QWidget *FindTab(const QString &tabName) { return tabs().value(tabName).data(); }

void RememberTab(const QString &tabName, QWidget *window) { tabs()[tabName] = window; }

QWidget *ShowTab(QWidget *from, const QString &tabName, const QString &caption, const std::function<QWidget *()> &make)
{
    if (QWidget *w = FindTab(tabName)) {
        bringForward(w);
        return w;
    }
    TfrmMain *main = mainOf(from);
    if (main) {
        const ModuleInfo *m = FindModule(tabName);
        if (m && m->factory) {
            // The result is looked up again afterwards, so it is null unless the factory-built
            // window remembered itself under this tab name.
            main->openModule(tabName);
            return FindTab(tabName);
        }
        if (QTabWidget *pgc = main->pgcMain()) {
            auto *page = new QWidget(pgc);
            page->setObjectName(tabName);
            auto *lay = new QVBoxLayout(page);
            lay->setContentsMargins(0, 0, 0, 0);
            pgc->addTab(page, caption);
            QWidget *w = make();
            w->setParent(page);
            lay->addWidget(w);
            RememberTab(tabName, w);
            pgc->setCurrentWidget(page);
            w->show();
            // Guards against the page already being gone when the queued close runs.
            QPointer<QWidget> p(page);
            onCloseRequested(w, main, [main, p] {
                if (p && main->pgcMain())
                    main->closeTab(main->pgcMain()->indexOf(p));
            });
            return w;
        }
    }
    QWidget *w = make();
    // Closing deletes the window, which nulls its QPointer, so the next ShowTab builds a new one.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(caption);
    w->resize(1366, 640);
    RememberTab(tabName, w);
    w->show();
    return w;
}

} // namespace qx::shell
