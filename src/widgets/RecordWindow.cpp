/*
 * Builds a record window from a RecordSpec: a DataSet on the spec's table, a FieldBinder for the
 * form and an EditController that drives browse and edit states, the tool bar commands, a tabbed
 * form above the list grid, and an optional side bar, count line and tip line. The constructor
 * installs lambdas on the controller that call the window's virtual hooks, so a subclass adds its
 * rules without touching the command flow. The list is read on first show. Process-wide print-menu
 * and import providers live here too, and pending edits are settled before any close. A change
 * saved by another operator to a watched table either reloads the list or shows a notice.
 */
#include "RecordWindow.h"
#include "DataGrid.h"
#include "FormBuilder.h"
#include "Export.h"
#include "GridLayout.h"
#include "MessageBox.h"
#include "PublishedDataset.h"
#include "RecordCount.h"
#include "Splitters.h"
#include "TipTicker.h"
#include "ToolButton.h"
#include "ChangeWatcher.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Numbering.h"
#include "core/Session.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::ui {

namespace {
// A function-local static, so there is a single provider in the process, created on first use;
// SetPrintMenuProvider replaces it and FillPrintMenu reads it.
PrintMenuProvider &printProvider()
{
    static PrintMenuProvider p;
    return p;
}
} // namespace

void SetPrintMenuProvider(PrintMenuProvider provider) { printProvider() = std::move(provider); }

namespace {
ImportProvider &importProvider()
{
    static ImportProvider p;
    return p;
}
} // namespace

void SetImportProvider(ImportProvider provider) { importProvider() = std::move(provider); }

// An empty provider gives false without a call; otherwise the provider's own answer is returned.
bool RunImport(QWidget *window, int gridId) { return importProvider() && importProvider()(window, gridId); }

void FillPrintMenu(QMenu *menu, int printId, QWidget *window)
{
    // Cleared first so that refilling on every openList does not duplicate entries.
    menu->clear();
    // The provider runs only when one is installed and printId is not negative (the spec's default
    // -1 means no print entries).
    if (printProvider() && printId >= 0)
        Guard(window, [&] { printProvider()(menu, printId, window); });
    // The property marks a menu whose handlers are already connected, so repeated fills do not add
    // another pair each time.
    if (!menu->property("qxRunOwner").toBool()) {
        // A report started from this menu reads this window's datasets first.
        menu->setProperty("qxRunOwner", true);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [window] { ReportSources::global().setRunOwner(window); });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [] {
            // The chosen entry runs right after the menu closes.
            QTimer::singleShot(0, [] { ReportSources::global().setRunOwner(nullptr); });
        });
    }
}

namespace {
// Copies the spec's authority codes, required fields, numbering, audit fields, copy fields and
// delete condition into the controller's policy, field by field.
EditPolicy policyOf(const RecordSpec &s)
{
    EditPolicy p;
    p.newCode = s.codes.newRecord;
    p.copyCode = s.codes.copy;
    p.editCode = s.codes.edit;
    p.deleteCode = s.codes.remove;
    p.auditCode = s.codes.audit;
    p.unauditCode = s.codes.unaudit;
    p.required = s.required;
    p.requiredMessage = s.requiredMessage;
    p.numberField = s.numberField;
    p.numberRule = s.numberRule;
    p.numberTable = s.numberTable;
    p.dateField = s.dateField;
    p.makerField = s.makerField;
    p.auditorField = s.auditorField;
    p.auditDateField = s.auditDateField;
    p.copyFields = s.copyFields;
    p.deleteNeeds = s.deleteNeeds;
    return p;
}
} // namespace

RecordWindow::RecordWindow(RecordSpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);
    m_data = new DataSet(this);
    m_data->setUpdateTable(m_spec.table, m_spec.keyFields);
    m_binder = new FieldBinder(m_data, this);
    // The controller works on the same data set as the form; adding the binder lets the form
    // follow its states.
    m_edit = new EditController(m_data, this, policyOf(m_spec));
    m_edit->addBinder(m_binder);
    // Published only when the spec names a report dataset; the unique_ptr ties its registration to
    // the window's life.
    if (!m_spec.reportDataset.isEmpty())
        m_published = std::make_unique<PublishedDataset>(m_spec.reportDataset, m_data);

    // The window's own rules, through its virtual hooks.
    m_edit->onNew = [this] {
        // Each start field gets the business date, or the clock when that date is invalid, before
        // onNewRecord runs, so the hook can still change them.
        for (const QString &f : std::as_const(m_spec.startFields))
            m_data->setField(f, session().BusinessDate.isValid() ? session().BusinessDate : ClockNow());
        onNewRecord();
    };
    m_edit->onEdit = [this] { onEditRecord(); };
    // An empty string accepts and any other text refuses. Periods are checked before the window's
    // own validate; a period is skipped when either end is not a valid date-time, for example an
    // empty end field.
    m_edit->validate = [this] {
        for (const PeriodSpec &p : std::as_const(m_spec.periods)) {
            const QDateTime from = toDateTime(m_data->field(p.begin)), to = toDateTime(m_data->field(p.end));
            if (from.isValid() && to.isValid() && to < from)
                return p.message;
        }
        QString message;
        if (validate(&message))
            return QString();
        // A refusal without words still stops the save.
        return message.isEmpty() ? QStringLiteral(" ") : message;
    };
    // The sets to write are asked for on every save, after beforeWrite, so a window that returns
    // line sets has them written too.
    m_edit->beforeWrite = [this] {
        beforeWrite();
        m_edit->setSets(setsToWrite());
    };
    m_edit->deleteRecord = [this] { deleteRecord(); };
    m_edit->nextNumber = [this] { return nextNumber(); };
    // The audit caption is updated first, then the subclass hook runs, and the signal goes out
    // last, so outside listeners see the finished state.
    m_edit->afterStateChange = [this](bool editing) {
        updateAuditCaption();
        afterStateChange(editing);
        emit stateChanged(editing);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("rztlbr") + m_spec.table);
    m_toolBar->setIconSize(QSize(16, 16));
    layout->addWidget(m_toolBar);
    // The notice label is added here, so it sits between the tool bar and the form.
    watchOtherOperators(layout);

    const RecordCodes &c = m_spec.codes;
    // Built-in buttons pass an empty authority argument. 复制, 审核, 导出 and 导入 are added only when the
    // spec configures them.
    auto add = [this](const char *name, const QString &caption, When when, std::function<void()> action) {
        return m_edit->addCommand(m_toolBar, QLatin1String(name), caption, QString(), when, std::move(action));
    };
    add("btnNew", QStringLiteral("新建 &N"), When::Browse, [this] { cmdNew(); });
    if (!c.copy.isEmpty())
        add("btnCopy", QStringLiteral("复制 &C"), When::Browse, [this] { cmdCopy(); });
    add("btnEdit", QStringLiteral("编辑 &E"), When::Browse, [this] { cmdEdit(); });
    add("btnDel", QStringLiteral("删除 &D"), When::Browse, [this] { cmdDelete(); });
    if (!m_spec.auditorField.isEmpty())
        add("btnAudit", m_spec.auditCaption, When::Browse, [this] { cmdAudit(); });
    add("btnRefresh", QStringLiteral("刷新 &R"), When::Browse, [this] { cmdRefresh(); });
    // 打印 has no action of its own and only opens its menu. It is enabled through m_canPrint, which
    // stays false until openList has checked the print authority.
    QPushButton *print = add("btnPrint", QStringLiteral("打印 &P"), When::Browse, nullptr);
    m_printMenu = new QMenu(print);
    m_printMenu->setObjectName(QStringLiteral("pm") + m_spec.table);
    print->setMenu(m_printMenu);
    m_edit->setCondition(QStringLiteral("btnPrint"), [this] { return m_canPrint; });
    if (m_spec.listExport)
        add("btnExport", QStringLiteral("导出 &E"), When::Browse, [this] { cmdExport(); });
    if (!m_spec.importCode.isEmpty())
        add("btnImport", QStringLiteral("导入 &I"), When::Browse, [this] { cmdImport(); });
    m_toolBar->addSeparator();
    add("btnSave", QStringLiteral("保存 &S"), When::Edit, [this] { cmdSave(); });
    add("btnCancel", QStringLiteral("取消 &U"), When::Edit, [this] { cmdCancel(); });
    m_toolBar->addSeparator();
    add("btnFirst", QStringLiteral("首项 &F"), When::Browse, [this] { Guard(this, [this] { m_data->first(); }); });
    add("btnPrior", QStringLiteral("前项 &P"), When::Browse, [this] { Guard(this, [this] { m_data->prior(); }); });
    add("btnNext", QStringLiteral("后项 &X"), When::Browse, [this] { Guard(this, [this] { m_data->next(); }); });
    add("btnLast", QStringLiteral("末项 &L"), When::Browse, [this] { Guard(this, [this] { m_data->last(); }); });
    m_toolBar->addSeparator();
    add("btnClose", QStringLiteral("关闭 &C"), When::Always, [this] { cmdClose(); });

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splRecord"));
    m_pages = new QTabWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("pgc") + m_spec.table);
    // The form is the splitter's first pane with stretch 0 and the grid its second with stretch 1,
    // so extra height goes to the list.
    m_grid = new DataGrid(m_splitter);
    m_grid->setObjectName(m_spec.gridName.isEmpty() ? QStringLiteral("dbgrdh") + m_spec.table : m_spec.gridName);
    m_grid->setDataSet(m_data);
    m_grid->setEditable(false);
    m_edit->addBrowseGrid(m_grid);
    if (!m_spec.showList)
        m_grid->hide();
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Without side entries the splitter goes straight into the layout. Otherwise an outer
    // horizontal splitter puts the side bar on the left, starting at 170/830, and showEvent refits
    // it.
    if (m_spec.side.isEmpty()) {
        layout->addWidget(m_splitter, 1);
    } else {
        auto *outer = new QSplitter(Qt::Horizontal, this);
        outer->setObjectName(QStringLiteral("splSide"));
        auto *sidePane = new QWidget(outer);
        auto *sideLay = new QVBoxLayout(sidePane);
        sideLay->setContentsMargins(0, 0, 0, 0);
        m_side = new SideGroupBar(m_spec.side, m_spec.sideTitle, 2, sidePane);
        sideLay->addWidget(m_side);
        sideLay->addStretch(1);
        outer->addWidget(m_splitter);
        outer->setStretchFactor(0, 0);
        outer->setStretchFactor(1, 1);
        outer->setSizes({170, 830});
        m_sideSplit = outer;
        layout->addWidget(outer, 1);
    }
    if (m_spec.countLine) {
        // The label follows m_data by itself, so later reads and deletes update it.
        auto *count = new RecordCountLabel(m_data, this);
        count->setObjectName(QStringLiteral("lblRecNo"));
        layout->addWidget(count);
    }
    if (!m_spec.tipsType.isEmpty()) {
        auto *tips = new QLabel(this);
        tips->setObjectName(QStringLiteral("lblTips"));
        tips->setStyleSheet(QStringLiteral("color:#2F5597"));
        layout->addWidget(tips);
        // The ticker is only created here; openList starts it.
        m_ticker = new TipTicker(tips, m_spec.tipsType, this);
    }

    TDicGrid settings;
    // The grid's layout is built only when the list is shown; settings is local and is not kept.
    if (m_spec.showList)
        Guard(this, [&] { BuildGrid(settings, m_grid, m_spec.gridId); });
    buildForm();

    connect(m_data, &DataSet::currentChanged, this, [this] { updateAuditCaption(); });
    // A double-click edits only in browse state; during an edit it does nothing.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!isEditing())
            cmdEdit();
    });
    // Applied after every command exists, so each button starts with the right enabled state.
    m_edit->applyStates();
}

RecordWindow::~RecordWindow() = default;

QPushButton *RecordWindow::addCommand(const QString &name, const QString &caption, const QString &authority, When when,
                                      std::function<void()> action, const QString &before)
{
    return m_edit->addCommand(m_toolBar, name, caption, authority, when, std::move(action), before);
}

QPushButton *RecordWindow::button(const QString &name) const { return m_edit->button(name); }

QWidget *RecordWindow::editor(const QString &field) const { return m_binder->editor(field); }

void RecordWindow::buildForm()
{
    FormOptions o;
    o.columns = m_spec.formColumns;
    o.gridId = m_spec.gridId;
    o.mainPage = m_spec.mainPage;
    o.table = m_spec.table;
    // The numbering, date, maker and audit fields are passed to BuildForm as locked.
    o.locked = {m_spec.numberField, m_spec.dateField, m_spec.makerField, m_spec.auditorField, m_spec.auditDateField};
    o.memoMaxHeight = 72;
    o.asideField = m_spec.asideField;
    BuildForm(m_pages, m_binder, m_spec.fields, o);
    // An empty field list hides the tab widget and leaves only the list.
    if (m_spec.fields.isEmpty())
        m_pages->hide();
    // The form takes what it needs; the list gets the rest.
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void RecordWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Sized only while the splitter lacks the qxRemembered flag. A side bar hinting 120 px gives
    // min(170, 132) = 132, and a 1000 px splitter becomes {132, 868}; the max keeps the second
    // pane at least 1.
    if (m_sideSplit && !m_sideSplit->property("qxRemembered").toBool()) {
        // The side group as wide as its items need: the form's columns get
        // the rest (a laptop at 150 % has little width to spare).
        const int side = std::min(170, m_sideSplit->widget(0)->sizeHint().width() + 12);
        RememberSplitter(m_sideSplit, {side, std::max(m_sideSplit->width() - side, 1)});
    }
    // The list is read on the first show only; later shows leave it as it is.
    if (!m_opened) {
        m_opened = true;
        openList();
    }
}

void RecordWindow::openList()
{
    // Set here as well, so a show after an explicit openList (from cmdNew) does not read the list
    // again.
    m_opened = true;
    Guard(this, [this] {
        m_data->setQuery(m_spec.listSql, m_spec.listParams ? m_spec.listParams() : QVariantList());
        m_data->open();
        // Printing is allowed when there is no print code or the operator does not lack it. If the
        // read throws inside Guard, the print state and menu keep their previous values.
        m_canPrint = m_spec.codes.print.isEmpty() || !LacksAuthority(m_spec.codes.print, false);
        FillPrintMenu(m_printMenu, m_spec.printId, this);
    });
    if (m_ticker)
        m_ticker->start();
    m_edit->applyStates();
    updateAuditCaption();
}

void RecordWindow::showRows(const QString &sql, const QVariantList &params)
{
    // A pending edit is cancelled before the rows are replaced. Setting m_opened keeps the first
    // show from overwriting these rows with listSql.
    if (isEditing())
        cmdCancel();
    m_opened = true;
    Guard(this, [&] {
        m_data->setQuery(sql, params);
        m_data->open();
    });
    m_edit->applyStates();
    updateAuditCaption();
}

bool RecordWindow::isAudited() const { return m_edit->isAudited(); }

QString RecordWindow::currentNumber() const
{
    // Empty when the list is closed, has no current row, or the spec has no number field.
    if (!m_data->isOpen() || m_data->currentRow() < 0 || m_spec.numberField.isEmpty())
        return {};
    return m_data->field(m_spec.numberField).toString();
}

void RecordWindow::updateAuditCaption()
{
    if (QPushButton *b = button(QStringLiteral("btnAudit")))
        b->setText(isAudited() ? m_spec.unauditCaption : m_spec.auditCaption);
}

QString RecordWindow::nextNumber()
{
    TvnRecNo rec;
    // The date is the record's date field, or the business date when the spec has none, and the
    // current time when that is invalid. A rule above 0 numbers by rule; otherwise by numberTable,
    // or the spec's table when numberTable is empty.
    rec.BillDate = m_spec.dateField.isEmpty() ? session().BusinessDate : toDateTime(m_data->field(m_spec.dateField));
    if (!rec.BillDate.isValid())
        rec.BillDate = QDateTime::currentDateTime();
    if (m_spec.numberRule > 0)
        return MakeBillNoById(rec, m_spec.numberRule);
    return MakeBillNo(rec, m_spec.numberTable.isEmpty() ? m_spec.table : m_spec.numberTable);
}

void RecordWindow::cmdNew()
{
    // 新建 before the first show opens the list first. The form scrolls to its start only when the
    // controller accepted the new record.
    if (!m_data->isOpen())
        openList();
    if (m_edit->cmdNew())
        showFormStart();
}

void RecordWindow::showFormStart()
{
    // A new record starts at the top of the first page, where its number
    // and the fields it needs first are.
    if (m_pages->count() == 0)
        return;
    m_pages->setCurrentIndex(0);
    // Scrolls only when the first page is a QScrollArea.
    if (auto *area = qobject_cast<QScrollArea *>(m_pages->widget(0))) {
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    }
}

void RecordWindow::cmdCopy() { m_edit->cmdCopy(); }
void RecordWindow::cmdEdit() { m_edit->cmdEdit(); }
QList<DataSet *> RecordWindow::setsToWrite() { return {m_data}; }
void RecordWindow::cmdSave() { m_edit->cmdSave(); }
void RecordWindow::cmdCancel() { m_edit->cmdCancel(); }

void RecordWindow::deleteRecord()
{
    // The removal is written through setsToWrite, so the line sets a subclass returns are applied
    // in the same call.
    m_data->deleteRow();
    DataSet::applyAll(setsToWrite());
}

void RecordWindow::cmdDelete()
{
    // The current sets are handed to the controller before deleting, as beforeWrite does for a
    // save.
    m_edit->setSets(setsToWrite());
    m_edit->cmdDelete();
}

void RecordWindow::cmdAudit()
{
    m_edit->cmdAudit();
    updateAuditCaption();
}

void RecordWindow::cmdRefresh()
{
    // Refused while editing, or when the controller refuses the refresh code.
    if (isEditing() || m_edit->refused(m_spec.codes.refresh))
        return;
    reloadList();
}

void RecordWindow::reloadList()
{
    Guard(this, [this] {
        // Pending changes are written before the refresh so it does not drop them; a closed list
        // is opened instead.
        if (m_data->hasPendingChanges())
            m_data->applyUpdates();
        if (m_data->isOpen())
            m_data->refresh();
        else
            openList();
    });
    updateAuditCaption();
}

void RecordWindow::cmdExport()
{
    if (isEditing() || m_edit->refused(m_spec.codes.exportGrid))
        return;
    // The file name defaults to the window caption when the spec gives no export name.
    Guard(this, [this] { ExportGrid(m_grid, m_spec.exportName.isEmpty() ? m_spec.caption : m_spec.exportName, true); });
}

void RecordWindow::cmdImport()
{
    if (isEditing() || m_edit->refused(m_spec.importCode))
        return;
    // The spreadsheet import is installed by the import subsystem.
    if (!RunImport(this, m_spec.gridId)) {
        Info(this, QStringLiteral("导入功能暂不可用。"));
        return;
    }
    reloadList();
}

void RecordWindow::cmdClose()
{
    // closeRequested is emitted only after every edit is settled, and before the close.
    if (!settleEdits())
        return;
    emit closeRequested();
    close();
}

bool RecordWindow::settleEdits()
{
    // Parts (a component pane) first: they save within the header's state.
    QList<EditController *> editing;
    // Walking findChildren backwards puts m_edit, an early direct child created in the
    // constructor, after the controllers created later. Controllers in separate top-level windows
    // are excluded by the window() test.
    const QList<EditController *> all = findChildren<EditController *>();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if ((*it)->isEditing() && (*it)->window() == this)
            editing << *it;
    if (editing.isEmpty())
        return true;
    // Each controller still editing is saved in turn; the first failed save keeps the window open.
    // isEditing is re-checked in case an earlier save or cancel ended that edit.
    switch (AskSaveChanges(this)) {
    case SaveAnswer::Save:
        for (EditController *c : std::as_const(editing))
            if (c->isEditing() && !c->cmdSave())
                return false;
        return true;
    case SaveAnswer::Discard:
        for (EditController *c : std::as_const(editing))
            if (c->isEditing())
                c->cmdCancel();
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    // Cancel, and any other answer, keeps the window open.
    return false;
}

void RecordWindow::closeEvent(QCloseEvent *e)
{
    // A window of its own (not a tab page) closed by its title bar.
    if (isWindow() && !settleEdits()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

bool SettleEdits(QWidget *root)
{
    if (!root)
        return true;
    // Record windows go first, root included, and stop at the first one that must stay open; the
    // second pass skips them.
    QList<RecordWindow *> windows = root->findChildren<RecordWindow *>();
    if (auto *self = qobject_cast<RecordWindow *>(root))
        windows.prepend(self);
    for (RecordWindow *w : std::as_const(windows))
        if (!w->settleEdits())
            return false;
    // Other windows with pending work of their own (the SQL console's
    // transaction) answer through an invokable settleEdits() too.
    QList<QWidget *> others = root->findChildren<QWidget *>();
    others.prepend(root);
    for (QWidget *w : std::as_const(others)) {
        if (qobject_cast<RecordWindow *>(w) || w->metaObject()->indexOfMethod("settleEdits()") < 0)
            continue;
        bool settled = true;
        // A failed invocation counts as settled; only an explicit false keeps the root open.
        if (QMetaObject::invokeMethod(w, "settleEdits", Qt::DirectConnection, Q_RETURN_ARG(bool, settled)) && !settled)
            return false;
    }
    return true;
}

// Other operators' saves show here without 刷新: a list being read
// reloads in place keeping its current record; a record being edited keeps
// the edit and says it was changed, before 保存 would refuse it.
void RecordWindow::watchOtherOperators(QVBoxLayout *layout)
{
    auto *notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("lblChangedByOther"));
    notice->setStyleSheet(QStringLiteral("color:#B00000; padding:2px 4px; background:#FFF4D6"));
    notice->hide();
    layout->addWidget(notice);
    connect(m_edit, &EditController::stateChanged, notice, [notice](bool editing) {
        if (!editing)
            notice->hide();
    });
    // The change concerns this window when any of its data sets has an update table whose
    // lower-case name is in `tables`. It is ignored while the list is closed.
    connect(ChangeWatcher::instance(), &ChangeWatcher::changed, this, [this, notice](const QSet<QString> &tables, const QString &who) {
        bool mine = false;
        for (DataSet *d : findChildren<DataSet *>())
            if (!d->updateTable().isEmpty() && tables.contains(d->updateTable().toLower()))
                mine = true;
        if (!mine || !m_data->isOpen())
            return;
        bool editing = false;
        // When any controller in the window is editing, only the notice is shown and nothing is
        // reloaded.
        for (EditController *e : findChildren<EditController *>())
            editing = editing || e->isEditing();
        if (editing) {
            notice->setText(QStringLiteral("此单据已被%1修改，保存时将核对；如需查看请先取消修改后刷新。")
                                .arg(who.isEmpty() ? QStringLiteral("其他操作员") : who));
            notice->show();
            return;
        }
        try {
            m_data->refresh();
        } catch (const Error &) {
            return; // the next change or 刷新 tries again
        }
        // After the reread the form and button states are brought up to date with the current row.
        m_binder->refresh();
        m_edit->applyStates();
    });
}

} // namespace qx::ui
