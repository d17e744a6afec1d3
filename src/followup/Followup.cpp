#include "Followup.h"

#include "masterdata/ChooseFrm.h"
#include "shell/MainFrm.h"
#include "shell/ModuleRegistry.h"
#include "widgets/FieldBinding.h"
#include "widgets/SearchWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::followup {

namespace {
QHash<QString, QPointer<QWidget>> &tabs()
{
    static QHash<QString, QPointer<QWidget>> t;
    return t;
}

shell::TfrmMain *mainOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *m = qobject_cast<shell::TfrmMain *>(w))
            return m;
    return nullptr;
}

void bringForward(QWidget *w)
{
    if (shell::TfrmMain *main = mainOf(w)) {
        if (QTabWidget *pgc = main->pgcMain())
            for (int i = 0; i < pgc->count(); ++i)
                if (pgc->widget(i)->isAncestorOf(w))
                    pgc->setCurrentIndex(i);
        return;
    }
    w->show();
    w->raise();
}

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
    shell::TfrmMain *main = mainOf(from);
    if (main) {
        const shell::ModuleInfo *m = shell::FindModule(tabName);
        if (m && m->factory) {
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
            QPointer<QWidget> p(page);
            onCloseRequested(w, main, [main, p] {
                if (p && main->pgcMain())
                    main->closeTab(main->pgcMain()->indexOf(p));
            });
            return w;
        }
    }
    QWidget *w = make();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(caption);
    w->resize(1366, 640);
    RememberTab(tabName, w);
    w->show();
    return w;
}

ui::SideEntry PickListEntry(const char *name, const QString &caption, const char *code, const QString &list, const QString &title)
{
    ui::SideEntry e;
    e.name = QLatin1String(name);
    e.caption = caption;
    e.authority = QLatin1String(code);
    e.pickList = list;
    e.title = title;
    return e;
}

QAction *AttachPartnerPicker(ui::RecordWindow *window, const QString &field)
{
    return masterdata::AttachPicker(window, field, [] { return masterdata::TfrmChooseClientOrSupplier::instance(); },
                        [window, field](const QVariantMap &v) {
                            if (window->isEditing())
                                window->data()->setField(field, v.value(QStringLiteral("ClientName")));
                        });
}


QDateTime ClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec()); // stored to the second
}

} // namespace qx::followup
