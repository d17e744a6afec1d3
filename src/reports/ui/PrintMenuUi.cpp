/*
 * Builds print menus and runs the report behind each entry. BuildPrintMenu gives a QMenu one
 * action per entry, all wired to one TMPonChick owned by the menu. The handler reads the entry
 * number back from the action's name and calls RunReport. RunReport loads the template, refuses
 * confidential ones when asked, and checks that every dataset a band reads is open and has rows.
 * Only then does it prepare the report and show it in a maximized preview window. Messages go to
 * the handler installed with SetReportMessageHandler, or to message boxes when none is set.
 */
#include "PrintMenuUi.h"

#include "core/Database.h"
#include "core/Error.h"
#include "reports/PrintMenu.h"
#include "reports/ReportDataset.h"
#include "reports/ReportEngine.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QMenu>

namespace qx {

namespace {

ReportMessageHandler &messageHandler()
{
    // Empty until SetReportMessageHandler installs one.
    static ReportMessageHandler h;
    return h;
}

void tell(QWidget *parent, const QString &title, const QString &text)
{
    // A handler that is set takes every message; no box is shown then.
    if (messageHandler()) {
        messageHandler()(title, text);
        return;
    }
    if (title == QStringLiteral("错误")) // not QLatin1String: the bytes are UTF-8
        ui::ErrorBox(parent, text);
    else
        ui::Info(parent, text);
}

// Datasets the template's bands read that no open window offers.
QStringList closedDatasets(const ReportTemplate &t, const DatasetLookup &lookup)
{
    // Each missing dataset is named once, in band order.
    QStringList missing;
    for (const Band &b : t.bands)
        if (!b.dataset.isEmpty() && !missing.contains(b.dataset) && !lookup(b.dataset))
            missing << b.dataset;
    return missing;
}

} // namespace

QString DatasetsClosedMessage(int PrintID, const QStringList &datasets)
{
    QString menu;
    // A failing lookup only leaves the menu name out.
    try {
        menu = QueryValue(QStringLiteral("select PmName from DicPrint where PrintID = ?"), {PrintID}).toString();
    } catch (const Error &) {
        // The advice reads well without the menu's name.
    }
    QStringList quoted;
    for (const QString &d : datasets)
        quoted << QStringLiteral("“%1”").arg(d);
    const QString window = menu.isEmpty() ? QStringLiteral("提供这些数据的窗口")
                                          : QStringLiteral("提供这些数据的窗口（打印菜单为“%1”的窗口）").arg(menu);
    return QStringLiteral("报表要用的数据%1现在没有打开，报表无法运行。\n请先打开%2，查询窗口还要先查询出记录，然后再运行报表。")
        .arg(quoted.join(QStringLiteral("、")), window);
}

void SetReportMessageHandler(ReportMessageHandler handler) { messageHandler() = std::move(handler); }

void TMPonChick::onClick()
{
    auto *a = qobject_cast<QAction *>(sender());
    if (!a)
        return;
    bool ok = false;
    // The entry number follows the first three characters of the name, which BuildPrintMenu set
    // from the entry's objectName(); a name that gives no number is ignored.
    const int mniID = a->objectName().mid(3).toInt(&ok);
    if (!ok)
        return;
    QWidget *parent = nullptr;
    // The widget that owns the menu is the message parent, or none.
    if (auto *m = qobject_cast<QMenu *>(a->parent()))
        parent = m->parentWidget();
    RunReport(PrintID, mniID, parent);
}

void BuildPrintMenu(int PrintID, QMenu *menu)
{
    menu->clear();
    // clear() drops the actions; the handler of the previous build is deleted as well, so
    // rebuilding a menu does not pile up handlers.
    qDeleteAll(menu->findChildren<TMPonChick *>(QString(), Qt::FindDirectChildrenOnly));
    auto *handler = new TMPonChick(PrintID, menu);
    const QList<PrintMenuEntry> entries = PrintMenuEntries(PrintID);
    const QStringList texts = PrintMenuTexts(entries);
    for (int i = 0; i < entries.size(); ++i) {
        auto *a = new QAction(texts.at(i), menu);
        a->setObjectName(entries.at(i).objectName());
        QObject::connect(a, &QAction::triggered, handler, &TMPonChick::onClick);
        menu->addAction(a);
    }
}

TfrmReportPreview *RunReport(int PrintID, int mniID, QWidget *parent, bool checkSecret)
{
    try {
        bool refused = false;
        PrintScope scope = PrintScope::List;
        // refused and scope are filled by LoadPrintTemplate.
        const auto t = LoadPrintTemplate(PrintID, mniID, checkSecret, &refused, &scope);
        if (refused) {
            tell(parent, QStringLiteral("提示"), QString::fromUtf16(kSecretReportMessage));
            return nullptr;
        }
        DatasetRegistry::global().refreshStandard();
        // A cheque or a voucher is printed for the record in hand, not for the whole list.
        ScopedDatasets sets(PrintID, scope, registryLookup());
        const DatasetLookup lookup = sets.lookup();
        // Not a template fault: the window that offers the rows is closed.
        if (const QStringList closed = closedDatasets(*t, lookup); !closed.isEmpty()) {
            tell(parent, QStringLiteral("错误"), DatasetsClosedMessage(PrintID, closed));
            return nullptr;
        }
        // A band whose dataset has no rows to print stops the run before anything is prepared.
        for (const Band &b : t->bands)
            if (!b.dataset.isEmpty() && sets.nothingToPrint(b.dataset)) {
                tell(parent, QStringLiteral("提示"), QStringLiteral("没有要打印的记录：请先在列表中选中一条记录。"));
                return nullptr;
            }
        PreparedReport r = PrepareReport(*t, lookup);
        auto *w = new TfrmReportPreview(parent);
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setReport(std::move(r));
        // A whole A4 page at 100 % needs more than a fixed size gives on small screens.
        w->showMaximized();
        return w;
    } catch (const Error &e) {
        tell(parent, QStringLiteral("错误"), e.message());
        return nullptr;
    }
}

} // namespace qx
