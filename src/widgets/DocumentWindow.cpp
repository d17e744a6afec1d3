/*
 * Builds a record window whose header rows get a second data set of lines, bound to the header's
 * number through setMaster and shown in a grid on a tab inserted into the window's vertical
 * splitter. addPart hangs further data sets under the lines or the header. Each is either written
 * with the document through setsToWrite, or has its own EditController and tool bar. updateBlocks
 * keeps a single edit state active at a time. Line and part commands run their work inside Guard.
 * moveRow either swaps rows in memory, to be numbered by beforeWrite at the save, or writes the
 * exchanged positions at once.
 */
#include "DocumentWindow.h"
#include "DataGrid.h"
#include "Export.h"
#include "FieldBinding.h"
#include "FormBuilder.h"
#include "GridLayout.h"
#include "MessageBox.h"
#include "PublishedDataset.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Schema.h"

#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::ui {

DocumentWindow::DocumentWindow(RecordSpec spec, LinesSpec lines, QWidget *parent)
    : RecordWindow(std::move(spec), parent), m_linesSpec(std::move(lines))
{
    m_lines = new DataSet(this);
    m_lines->setUpdateTable(m_linesSpec.table, m_linesSpec.keyFields);
    // The lines follow the header's current row and are written with it.
    m_lines->setQuery(m_linesSpec.sql);
    // Links the lines' linkField to the header's numberField; cascade is passed through unchanged
    // from the spec.
    m_lines->setMaster(data(), {{m_linesSpec.linkField, this->spec().numberField}}, m_linesSpec.cascade);
    // The controller writes these sets; addPart calls setSets again with setsToWrite, so parts
    // written with the document join the list.
    controller()->setSets({data(), m_lines});
    if (!m_linesSpec.reportDataset.isEmpty())
        m_published = std::make_unique<PublishedDataset>(m_linesSpec.reportDataset, m_lines);

    auto *tabs = m_tabs = new QTabWidget;
    // Default name: table "DocLine" gives "pcDocLine".
    tabs->setObjectName(m_linesSpec.tabsName.isEmpty() ? QStringLiteral("pc") + m_linesSpec.table : m_linesSpec.tabsName);
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    m_linesGrid = new DataGrid(page);
    m_linesGrid->setObjectName(m_linesSpec.gridName.isEmpty() ? QStringLiteral("dbgrdh") + m_linesSpec.table : m_linesSpec.gridName);
    m_linesGrid->setDataSet(m_lines);
    m_linesGrid->setEditable(false);
    controller()->addEditableGrid(m_linesGrid);
    if (!m_linesSpec.emptyText.isEmpty())
        m_linesGrid->setEmptyText(m_linesSpec.emptyText);
    v->addWidget(m_linesGrid);
    tabs->addTab(page, m_linesSpec.pageCaption);
    // Header form on top, lines in the middle, the document list below.
    splitter()->insertWidget(1, tabs);
    // Index 1 is the tab widget just inserted, between the form at 0 and the list at 2.
    splitter()->setStretchFactor(1, 2);
    // No pane dragged down to a few pixels, where it shows nothing.
    splitter()->setChildrenCollapsible(false);

    TDicGrid settings;
    // The TDicGrid is local, so nothing BuildGrid puts in it outlives the constructor.
    Guard(this, [&] { BuildGrid(settings, m_linesGrid, m_linesSpec.gridId); });

    toolBar()->addSeparator();
    const QString sfx = m_linesSpec.commandSuffix;
    // Move commands follow moveWhileEditing: always available, or only while browsing; moveRow
    // treats the two cases differently.
    const When move = m_linesSpec.moveWhileEditing ? When::Always : When::Browse;
    // With the default suffix "Line" the names are btnNewLine and btnDelLine; both commands are
    // offered only in the edit state.
    addCommand(m_linesSpec.addName.isEmpty() ? QStringLiteral("btnNew") + sfx : m_linesSpec.addName, QStringLiteral("增行 &U"), QString(),
               When::Edit, [this] { cmdAddLine(); });
    addCommand(m_linesSpec.deleteName.isEmpty() ? QStringLiteral("btnDel") + sfx : m_linesSpec.deleteName, QStringLiteral("删行 &I"),
               QString(), When::Edit, [this] { cmdDeleteLine(); });
    if (m_linesSpec.moveCommands) {
        addCommand(QStringLiteral("btnUp") + sfx, QStringLiteral("上移 &U"), m_linesSpec.upCode, move, [this] { cmdLineUp(); });
        addCommand(QStringLiteral("btnDown") + sfx, QStringLiteral("下移 &D"), m_linesSpec.downCode, move, [this] { cmdLineDown(); });
    }
    // Export is offered only when the spec gives a title, and only while browsing.
    if (!m_linesSpec.exportTitle.isEmpty())
        addCommand(QStringLiteral("btnExport") + sfx, QStringLiteral("导出 &E"), m_linesSpec.exportCode, When::Browse,
                   [this] { Guard(this, [this] { ExportGrid(m_linesGrid, m_linesSpec.exportTitle, true); }); });

    // The grid asks for a new row when Down is pressed on its last line; outside the edit state
    // the request is ignored.
    connect(m_linesGrid, &DataGrid::appendRequested, this, [this] {
        if (isEditing())
            cmdAddLine();
    });
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::placeBesideLines(QWidget *pane)
{
    // On the first call the tab widget is swapped at its own index for a horizontal splitter,
    // which then takes the tab widget back as its left pane; later calls only add panes.
    if (!m_linesSplit) {
        m_linesSplit = new QSplitter(Qt::Horizontal);
        m_linesSplit->setObjectName(QStringLiteral("splLines"));
        m_linesSplit->setChildrenCollapsible(false);
        const int at = splitter()->indexOf(m_tabs);
        splitter()->replaceWidget(at, m_linesSplit);
        m_linesSplit->addWidget(m_tabs);
        m_linesSplit->setStretchFactor(0, 1);
    }
    m_linesSplit->addWidget(pane);
    // Each pane gets stretch 1, the same as the lines, so added width is shared equally.
    m_linesSplit->setStretchFactor(m_linesSplit->count() - 1, 1);
}

void DocumentWindow::cmdAddLine()
{
    if (!isEditing())
        return;
    // Lines hang on the header's number: none, no lines.
    if (!spec().numberField.isEmpty() && data()->field(spec().numberField).toString().isEmpty())
        return;
    // The line is appended first; then each one-row form part under the lines that wants a row per
    // line appends one, and onNewLine lets a subclass act on the new line.
    Guard(this, [this] {
        m_lines->append();
        // Each one-row part gets its row with the line.
        for (const Part &p : std::as_const(m_parts))
            if (p.spec.underLines && (!p.spec.fields.isEmpty() || p.spec.buildForm) && p.spec.rowWithEachLine)
                p.data->append();
        onNewLine();
    });
}

void DocumentWindow::cmdDeleteLine()
{
    if (!isEditing() || m_lines->currentRow() < 0)
        return;
    Guard(this, [this] {
        // A row still marked Inserted has never been written, so it only needs to leave the
        // pending rows.
        const bool saved = m_lines->rowStatus(m_lines->currentRow()) != DataSet::RowStatus::Inserted;
        if (m_linesSpec.deleteAtOnce && saved) {
            // Gone from the database now, with what hangs on it: the line
            // is put in view and named before the question.
            m_tabs->setCurrentIndex(0);
            const QModelIndex at = m_linesGrid->currentIndex();
            // Falls back to the model index of the data set's current row when the grid has no
            // current index; the cast calls the QAbstractItemView overload of scrollTo.
            static_cast<QAbstractItemView *>(m_linesGrid)->scrollTo(at.isValid() ? at : m_linesGrid->model()->index(m_lines->currentRow(), 0));
            m_linesGrid->selectRow(m_lines->currentRow());
            QString name;
            // nameField is tried before GoodsName and the first non-empty value wins. Example:
            // current row 2 with GoodsName "Bolt" gives "第 3 行“Bolt”".
            for (const QString &f : {m_linesSpec.nameField, QStringLiteral("GoodsName")})
                if (!f.isEmpty() && m_lines->hasField(f) && name.isEmpty())
                    name = m_lines->field(f).toString();
            const QString line = QStringLiteral("第 %1 行").arg(m_lines->currentRow() + 1)
                                 + (name.isEmpty() ? QString() : QStringLiteral("“%1”").arg(name));
            // Declining the question leaves the line untouched.
            if (!Ask(this, QStringLiteral("删除操作不可恢复，您确定要删除%1吗？").arg(line)))
                return;
            // Written at once, so kept in the document's history at once too.
            auto write = [this] { m_lines->deleteNow(); };
            // aroundWrite, when set, wraps the immediate delete under the label 删除明细.
            if (controller()->aroundWrite)
                controller()->aroundWrite(QStringLiteral("删除明细"), write);
            else
                write();
            return;
        }
        // Removed from the document now, from the database when it is saved.
        m_lines->deleteRow();
    });
}

void DocumentWindow::moveRow(DataSet *rows, const QString &orderField, int by, bool editing, const QString &firstMessage,
                             const QString &lastMessage)
{
    const int r = rows->currentRow();
    const int to = r + by;
    // Without a current row nothing happens and no message is shown.
    if (r < 0)
        return;
    // Example: row 0 moved by -1 gives to = -1, so firstMessage is shown; the last row moved by +1
    // shows lastMessage.
    if (to < 0 || to >= rows->rowCount()) {
        const QString &said = by < 0 ? firstMessage : lastMessage;
        if (!said.isEmpty())
            Info(this, said);
        return;
    }
    Guard(this, [&] {
        // With no order field, or while the owner edits, only the in-memory order changes.
        if (orderField.isEmpty() || editing) {
            rows->swapRows(r, to); // numbered when the document is saved
            return;
        }
        // The two rows exchange positions (1-based); the others keep theirs,
        // gaps included. Written at once.
        const int col = rows->fieldIndex(orderField);
        try {
            // Example: r = 2, to = 3: row 2 gets position 4 and row 3 gets position 3; the rows
            // are then swapped so memory order matches the stored positions.
            rows->setValue(r, col, to + 1);
            rows->setValue(to, col, r + 1);
            rows->post();
            rows->swapRows(r, to);
            rows->applyUpdates();
        } catch (...) {
            // Pending changes are discarded so the set is not left half-moved, and the error is
            // thrown on to Guard.
            rows->cancelUpdates();
            throw;
        }
        // Shown as stored, on the moved row.
        rows->refresh();
        // After the re-read, the moved row is found by its new position.
        rows->locate({{orderField, to + 1}});
    });
}

void DocumentWindow::cmdLineUp()
{
    // isEditing is the header's edit state, so while the document edits the move stays in memory
    // until the save.
    moveRow(m_lines, m_linesSpec.orderField, -1, isEditing(), m_linesSpec.firstLineMessage, m_linesSpec.lastLineMessage);
}

void DocumentWindow::cmdLineDown()
{
    moveRow(m_lines, m_linesSpec.orderField, 1, isEditing(), m_linesSpec.firstLineMessage, m_linesSpec.lastLineMessage);
}

QList<DataSet *> DocumentWindow::setsToWrite()
{
    // Parts with their own edit state are left out: their own controller writes them.
    QList<DataSet *> sets{data(), m_lines};
    for (const Part &p : std::as_const(m_parts))
        if (!p.spec.ownEditState)
            sets << p.data;
    return sets;
}

// ---------------------------------------------------------------- parts

DataSet *DocumentWindow::addPart(PartSpec spec)
{
    // Builds one part: its data set under the lines or the header, its page, and, with
    // ownEditState, a tool bar and EditController of its own.
    Part p;
    p.spec = std::move(spec);
    p.data = new DataSet(this);
    p.data->setUpdateTable(p.spec.table, p.spec.keyFields);
    p.data->setQuery(p.spec.sql);
    p.data->setMaster(p.spec.underLines ? m_lines : data(), p.spec.links, p.spec.cascade);
    if (!p.spec.reportDataset.isEmpty())
        m_partPublished.push_back(std::make_unique<PublishedDataset>(p.spec.reportDataset, p.data));

    auto *page = p.page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    const QString name = p.spec.name;
    if (p.spec.ownEditState) {
        auto *bar = p.bar = new QToolBar(page);
        bar->setObjectName(QStringLiteral("rztlbr") + name);
        bar->setIconSize(QSize(16, 16));
        v->addWidget(bar);
        p.edit = new EditController(p.data, this, p.spec.policy);
        // Any change of this part's state re-evaluates which edit states are blocked.
        p.edit->afterStateChange = [this](bool) { updateBlocks(); };
        const QString order = p.spec.orderField;
        DataSet *d = p.data;
        // Before the part's own save, its rows are numbered on the order field when one is given.
        p.edit->beforeWrite = [d, order] {
            if (!order.isEmpty())
                d->numberRows(order);
        };
        const EditPolicy &pol = p.spec.policy;
        // Command names are "btn" + command + part name, so command "New" of part "Parts" is
        // btnNewParts.
        auto add = [&](const QString &cmd, const QString &caption, const QString &code, When when, std::function<void()> action) {
            p.edit->addCommand(bar, QStringLiteral("btn") + cmd + name, caption, code, when, std::move(action));
        };
        const PartSpec &ps = p.spec;
        // A command supplied in the spec replaces the standard one; partNew, partEdit and
        // partDelete stay callable.
        auto either = [](const std::function<void()> &own, std::function<void()> standard) {
            return own ? own : standard;
        };
        add(QStringLiteral("New"), QStringLiteral("新建 &N"), pol.newCode, When::Always, either(ps.newCommand, [this, name] { partNew(name); }));
        add(QStringLiteral("Edit"), QStringLiteral("编辑 &E"), pol.editCode, When::Browse, either(ps.editCommand, [this, name] { partEdit(name); }));
        add(QStringLiteral("Del"), QStringLiteral("删除 &D"), pol.deleteCode, When::Always, either(ps.deleteCommand, [this, name] { partDelete(name); }));
        add(QStringLiteral("Cancel"), QStringLiteral("取消 &C"), QString(), When::Edit, [this, name] { partCancel(name); });
        // After a saved row was deleted only 保存 ends the edit: it numbers
        // the rows that are left.
        EditController *e = p.edit;
        // partDelete sets qxRowsDeleted after removing a saved row, which disables 取消 until the
        // edit ends and the flag is cleared below.
        e->setCondition(QStringLiteral("btnCancel") + name, [e] { return !e->property("qxRowsDeleted").toBool(); });
        connect(e, &EditController::stateChanged, e, [e](bool editing) {
            if (!editing)
                e->setProperty("qxRowsDeleted", false);
        });
        add(QStringLiteral("Save"), QStringLiteral("保存 &S"), QString(), When::Edit, [this, name] { partSave(name); });
        // Not while the header or another part is edited.
        for (const char *c : {"New", "Del"})
            p.edit->setCondition(QStringLiteral("btn") + QLatin1String(c) + name, [this, e = p.edit] { return !isEditing() && !e->isBlocked(); });
        if (p.spec.moveCommands) {
            bar->addSeparator();
            DataSet *d = p.data;
            // The spec is captured by copy and editing is passed as false, so these moves are
            // always written at once.
            auto move = [this, d, ps](int by) {
                moveRow(d, ps.orderField, by, false, ps.firstLineMessage, ps.lastLineMessage);
            };
            add(QStringLiteral("Up"), QStringLiteral("上移 &U"), ps.upCode, When::Browse, [move] { move(-1); });
            add(QStringLiteral("Down"), QStringLiteral("下移 &D"), ps.downCode, When::Browse, [move] { move(1); });
        }
    }
    // A part shows a form of the window's making when buildForm is set, a grid when no fields are
    // given, else a form built from the fields.
    if (p.spec.buildForm) {
        p.binder = new FieldBinder(p.data, this);
        auto *form = new QWidget(page);
        form->setObjectName(QStringLiteral("pnl") + name);
        p.spec.buildForm(form, p.binder);
        v->addWidget(form, 1);
        // The binder starts read-only and is handed to the part's own controller, or to the
        // window's when the part has none.
        p.binder->setEditable(false);
        if (p.edit)
            p.edit->addBinder(p.binder);
        else
            controller()->addBinder(p.binder);
    } else if (p.spec.fields.isEmpty()) {
        p.grid = new DataGrid(page);
        p.grid->setObjectName(p.spec.gridName.isEmpty() ? QStringLiteral("dbgrdh") + name : p.spec.gridName);
        p.grid->setDataSet(p.data);
        p.grid->setEditable(false);
        TDicGrid settings;
        Guard(this, [&] { BuildGrid(settings, p.grid, p.spec.gridId); });
        v->addWidget(p.grid, 1);
        if (p.edit)
            p.edit->addEditableGrid(p.grid);
        else
            controller()->addEditableGrid(p.grid);
        // Export needs the part's own tool bar, so it exists only with ownEditState and a title.
        if (p.edit && !p.spec.exportTitle.isEmpty()) {
            DataGrid *g = p.grid;
            const QString title = p.spec.exportTitle;
            p.edit->addCommand(p.bar, QStringLiteral("btnExport") + name, QStringLiteral("导出 &E"), QString(), When::Browse,
                               [this, g, title] { Guard(this, [&] { ExportGrid(g, title, true); }); });
        }
    } else {
        p.binder = new FieldBinder(p.data, this);
        auto *pages = new QTabWidget(page);
        pages->setObjectName(QStringLiteral("pgc") + name);
        FormOptions o;
        o.columns = p.spec.formColumns;
        o.table = p.spec.table;
        o.mainPage = p.spec.pageCaption;
        BuildForm(pages, p.binder, p.spec.fields, o);
        // BuildForm fills a tab widget; hiding the tab bar leaves no tab headers above the form.
        pages->tabBar()->hide();
        v->addWidget(pages, 1);
        p.binder->setEditable(false);
        if (p.edit)
            p.edit->addBinder(p.binder);
        else
            controller()->addBinder(p.binder);
    }
    // A placed part's page is left for the window to position through partPage.
    if (!p.spec.placed)
        m_tabs->addTab(page, p.spec.pageCaption);
    // The Part is stored by value; part commands capture its name and look it up again each time
    // they run.
    m_parts << p;
    controller()->setSets(setsToWrite());
    updateBlocks();
    return p.data;
}

// Returns the first part with that name, or null. The pointer points into m_parts, which may
// reallocate when a later addPart appends to it.
const DocumentWindow::Part *DocumentWindow::findPart(const QString &name) const
{
    for (const Part &p : m_parts)
        if (p.spec.name == name)
            return &p;
    return nullptr;
}

DataSet *DocumentWindow::part(const QString &name) const
{
    const Part *p = findPart(name);
    return p ? p->data : nullptr;
}

QWidget *DocumentWindow::partPage(const QString &name) const
{
    const Part *p = findPart(name);
    return p ? p->page : nullptr;
}

QToolBar *DocumentWindow::partBar(const QString &name) const
{
    const Part *p = findPart(name);
    return p ? p->bar : nullptr;
}

DataGrid *DocumentWindow::partGrid(const QString &name) const
{
    const Part *p = findPart(name);
    return p ? p->grid : nullptr;
}

EditController *DocumentWindow::partController(const QString &name) const
{
    const Part *p = findPart(name);
    return p ? p->edit : nullptr;
}

// True when any part with its own edit state is editing.
bool DocumentWindow::partEditing() const
{
    for (const Part &p : m_parts)
        if (p.edit && p.edit->isEditing())
            return true;
    return false;
}

// Example with parts A and B: while A edits, the window's controller and B are blocked and A is
// not; while the header edits, every part is blocked.
void DocumentWindow::updateBlocks()
{
    // One part edits at a time: the header and its lines, or one part.
    const bool partEdits = partEditing();
    controller()->setBlocked(partEdits);
    for (const Part &p : std::as_const(m_parts))
        if (p.edit)
            p.edit->setBlocked(isEditing() || (partEdits && !p.edit->isEditing()));
}

void DocumentWindow::partNew(const QString &name)
{
    const Part *p = findPart(name);
    // Refused while the header edits; the part's own audit and the header's both refuse a new row.
    if (!p || !p->edit || isEditing())
        return;
    if (p->edit->isAudited() || isAudited()) {
        Info(this, p->spec.policy.auditedMessage);
        return;
    }
    DataSet *master = p->spec.underLines ? m_lines : data();
    // A new row needs an open master with a current row to take its link values from.
    if (!master->isOpen() || master->currentRow() < 0) {
        if (!p->spec.noMasterMessage.isEmpty())
            Info(this, p->spec.noMasterMessage);
        return;
    }
    Guard(this, [p] {
        p->data->append();
        p->edit->markEditing();
    });
}

void DocumentWindow::partEdit(const QString &name)
{
    const Part *p = findPart(name);
    // Only the header's audit is checked here, unlike partNew.
    if (!p || !p->edit || isEditing() || p->edit->isEditing())
        return;
    if (isAudited()) {
        Info(this, p->spec.policy.auditedMessage);
        return;
    }
    if (p->data->isEmpty()) {
        if (!p->spec.nothingToEditMessage.isEmpty())
            Info(this, p->spec.nothingToEditMessage);
        return;
    }
    Guard(this, [p] {
        p->data->edit();
        p->edit->markEditing();
    });
}

void DocumentWindow::partDelete(const QString &name)
{
    const Part *p = findPart(name);
    if (!p || !p->edit || isEditing())
        return;
    // deleteWhenAudited lets the delete through when the header is audited.
    if (isAudited() && !p->spec.deleteWhenAudited) {
        Info(this, p->spec.policy.auditedMessage);
        return;
    }
    if (p->data->isEmpty() || p->data->currentRow() < 0) {
        if (!p->spec.nothingToDeleteMessage.isEmpty())
            Info(this, p->spec.nothingToDeleteMessage);
        return;
    }
    Guard(this, [p] {
        // A saved row goes from the database now; one not saved yet only
        // leaves the pending rows.
        if (p->data->rowStatus(p->data->currentRow()) == DataSet::RowStatus::Inserted) {
            // A row appended and still being inserted is cancelled outright; an inserted row
            // already posted is removed from the pending rows.
            if (p->data->state() == DataSet::State::Insert)
                p->data->cancel();
            else
                p->data->deleteRow();
        } else {
            // aroundWrite, when set, wraps the immediate delete under the label 删除.
            auto write = [p] { p->data->deleteNow(); };
            if (p->edit->aroundWrite)
                p->edit->aroundWrite(QStringLiteral("删除"), write);
            else
                write();
            p->edit->setProperty("qxRowsDeleted", true);
        }
        // The part is put in the edit state even after an immediate delete, so its 保存 runs and
        // numbers the remaining rows.
        p->edit->markEditing();
        p->edit->applyStates();
    });
}

bool DocumentWindow::partSave(const QString &name)
{
    const Part *p = findPart(name);
    // False when the part or its controller is missing, or when cmdSave reports false.
    return p && p->edit && p->edit->cmdSave();
}

void DocumentWindow::partCancel(const QString &name)
{
    const Part *p = findPart(name);
    if (p && p->edit)
        p->edit->cmdCancel();
}

void DocumentWindow::beforeWrite()
{
    // A line added but never filled in (增行, then nothing typed) is not
    // kept as an empty row.
    if (!m_linesSpec.contentFields.isEmpty()) {
        // A pending edit is posted first so the values typed into the current line are counted.
        if (m_lines->state() != DataSet::State::Browse)
            m_lines->post();
        const int keep = m_lines->currentRow();
        bool removed = false;
        // Walks backwards so that deleting a row never shifts rows not yet visited.
        for (int r = m_lines->rowCount() - 1; r >= 0; --r) {
            if (m_lines->rowStatus(r) != DataSet::RowStatus::Inserted)
                continue;
            bool blank = true;
            for (const QString &f : std::as_const(m_linesSpec.contentFields))
                if (m_lines->hasField(f) && !m_lines->value(r, f).toString().trimmed().isEmpty())
                    blank = false;
            if (!blank)
                continue;
            // deleteRow acts on the current row, so the row is made current first.
            m_lines->setCurrentRow(r);
            m_lines->deleteRow();
            removed = true;
        }
        if (removed && m_lines->rowCount() > 0)
            m_lines->setCurrentRow(std::clamp(keep, 0, m_lines->rowCount() - 1));
    }
    // The lines keep their order as shown.
    if (!m_linesSpec.orderField.isEmpty())
        m_lines->numberRows(m_linesSpec.orderField);
}

void DocumentWindow::afterStateChange(bool editing)
{
    // updateBlocks reads the states itself, so the flag is not needed.
    Q_UNUSED(editing);
    updateBlocks();
}

} // namespace qx::ui
