/*
 * Runs the browse, edit and new cycle of one data set for a window. Each cmd method first checks
 * the mode, the blocked flag and an authority code, then changes the data set inside Guard, whose
 * false result marks a step that threw, and ends in setMode. setMode passes the new state to the
 * field binders, the grids and every registered button through applyStates. Saves and audits write
 * under a transaction that locks the current row, with the audit fields as guard fields, so a
 * ConflictError reports another operator's change. Hooks let the window add its own rules at fixed
 * points of each command.
 */
#include "EditController.h"
#include "DataGrid.h"
#include "FieldBinding.h"
#include "MessageBox.h"
#include "ToolButton.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/DocumentSave.h"
#include "core/Conflict.h"
#include "core/Error.h"
#include "core/Numbering.h"
#include "core/Session.h"

#include <QPushButton>
#include <QToolBar>

namespace qx::ui {

namespace {
// Uses the session's business date when one is set, otherwise the clock. It supplies the new
// record's date, the number's date when the date field is empty, and the audit date.
QDateTime businessNow()
{
    return session().BusinessDate.isValid() ? session().BusinessDate : QDateTime::currentDateTime();
}
} // namespace

// The controller is a child of the window, so it is destroyed with it. Guard fields are set at
// once, so even the first save checks the audit state.
EditController::EditController(DataSet *data, QWidget *window, EditPolicy policy)
    : QObject(window), m_data(data), m_window(window), m_policy(std::move(policy))
{
    guardAuditState();
}

// Collects whichever of the auditor and audit date fields the policy names. With neither named, or
// with no data set, the data set's guard fields are left as they were.
void EditController::guardAuditState()
{
    // Saves under this record check that nobody audited it meanwhile.
    QStringList guard;
    for (const QString &f : {m_policy.auditorField, m_policy.auditDateField})
        if (!f.isEmpty())
            guard << f;
    if (!guard.isEmpty() && m_data)
        m_data->setGuardFields(guard);
}

// Another operator's save came first: the edit stays on screen unless the
// operator asks to see what is stored now instead.
void EditController::offerRefresh(const QString &message)
{
    // Choice 0 is 刷新. Any other answer leaves the typed edit in place, still in edit mode.
    const int answer = AskChoice(m_window,
                                 message + QStringLiteral("\n\n“刷新”放弃您的修改，显示已保存的内容；“继续修改”保留您的修改。"),
                                 {{QStringLiteral("刷新"), QStringLiteral("btnConflictRefresh")},
                                  {QStringLiteral("继续修改"), QStringLiteral("btnConflictKeep")}});
    if (answer != 0)
        return;
    // Cancelling first drops the pending changes of every set and returns to Browse, so the reload
    // below does not run over them.
    cmdCancel();
    Guard(m_window, [this] { m_data->root()->refresh(); });
    // Binders are held as QPointer, so an editor destroyed meanwhile is skipped rather than
    // dereferenced.
    for (const QPointer<QObject> &b : std::as_const(m_binders))
        if (b)
            static_cast<FieldBinder *>(b.data())->refresh();
    // The reload may change the current row and the result of button conditions, so states are
    // worked out again.
    applyStates();
}

// Binders are stored as QPointer<QObject>; the static_casts back to FieldBinder rely on only
// binders being added here.
void EditController::addBinder(FieldBinder *binder) { m_binders << binder; }
void EditController::addEditableGrid(DataGrid *grid) { m_editGrids << grid; }
void EditController::addBrowseGrid(DataGrid *grid) { m_browseGrids << grid; }

// Does nothing when the flag is unchanged; otherwise buttons and editable grids are re-evaluated.
void EditController::setBlocked(bool blocked)
{
    if (m_blocked == blocked)
        return;
    m_blocked = blocked;
    applyStates();
}

// The button is placed before the action whose widget is the `before` command's button. With an
// empty or unknown name, `at` stays null and the button goes last. A second command with the same
// name replaces the first one's entry in m_commands. Its condition starts empty.
QPushButton *EditController::addCommand(QToolBar *bar, const QString &name, const QString &caption, const QString &authority,
                                        When when, std::function<void()> action, const QString &before)
{
    QAction *at = nullptr;
    if (QPushButton *next = before.isEmpty() ? nullptr : button(before))
        for (QAction *a : bar->actions())
            if (bar->widgetForAction(a) == next)
                at = a;
    QPushButton *b = ToolButton(bar, name, caption, authority, std::move(action), at);
    m_commands.insert(name, {b, when, nullptr});
    applyStates();
    return b;
}

// An unknown name is ignored, but states are still re-applied.
void EditController::setCondition(const QString &name, std::function<bool()> condition)
{
    auto it = m_commands.find(name);
    if (it != m_commands.end())
        it->condition = std::move(condition);
    applyStates();
}

// Returns null for an unknown name, or when the button was destroyed, since the entry holds a
// QPointer.
QPushButton *EditController::button(const QString &name) const
{
    auto it = m_commands.constFind(name);
    return it == m_commands.constEnd() ? nullptr : it->button.data();
}

void EditController::applyStates()
{
    const bool editing = isEditing();
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it) {
        QPushButton *b = it->button;
        if (!b)
            continue;
        // Always is on. Browse is on only while not editing, and Edit only while editing; for
        // example, a Browse command in New mode is off because isEditing is true.
        bool on = it->when == When::Always || (it->when == When::Edit) == editing;
        // Blocking turns off every command except Always ones.
        if (it->when != When::Always && m_blocked)
            on = false;
        // The condition is asked only for a button that would otherwise be on. This also applies
        // to Always commands.
        if (on && it->condition)
            on = it->condition();
        b->setEnabled(on);
    }
    // Editable grids accept input only while this part edits and is not blocked. Browse grids are
    // disabled while editing, whether blocked or not.
    for (const QPointer<QWidget> &g : std::as_const(m_editGrids))
        if (g)
            static_cast<DataGrid *>(g.data())->setEditable(editing && !m_blocked);
    for (const QPointer<QWidget> &g : std::as_const(m_browseGrids))
        if (g)
            g->setEnabled(!editing);
}

void EditController::setMode(Mode m)
{
    // Order matters: editors first, then buttons, then the window's hook, then the signal.
    // Listeners therefore see a consistent state.
    m_mode = m;
    const bool editing = isEditing();
    for (const QPointer<QObject> &b : std::as_const(m_binders))
        if (b)
            static_cast<FieldBinder *>(b.data())->setEditable(editing);
    applyStates();
    if (afterStateChange)
        afterStateChange(editing);
    emit stateChanged(editing);
}

bool EditController::refused(const QString &code) const
{
    // An empty code means the command is not guarded.
    if (code.isEmpty())
        return false;
    bool refusedIt = true; // an error while checking refuses
    Guard(m_window, [&] { refusedIt = LacksAuthority(code, true); });
    return refusedIt;
}

void EditController::markEditing()
{
    // Goes to Edit, not New, so a later save takes the locked path and draws no number.
    if (!isEditing())
        setMode(Mode::Edit);
}

bool EditController::hasCurrent() const
{
    // A record counts only if the set is open and has a current row. When a number field is set,
    // that row must also hold a non-empty number.
    if (!m_data->isOpen() || m_data->currentRow() < 0)
        return false;
    return m_policy.numberField.isEmpty() || !m_data->field(m_policy.numberField).toString().isEmpty();
}

bool EditController::isAudited() const
{
    // With no auditor field a record is never audited. Otherwise it is audited when the auditor
    // field holds any text.
    return !m_policy.auditorField.isEmpty() && m_data->isOpen() && m_data->currentRow() >= 0
        && !m_data->field(m_policy.auditorField).toString().isEmpty();
}

QString EditController::drawNumber() const
{
    // A nextNumber hook replaces the policy's rule entirely.
    if (nextNumber)
        return nextNumber();
    // The number table defaults to the set's update table. The date comes from the date field when
    // that is valid, else businessNow.
    NumberRule rule{m_policy.numberField, m_policy.numberRule,
                    m_policy.numberTable.isEmpty() ? m_data->updateTable() : m_policy.numberTable, m_policy.dateField};
    QDateTime date = m_policy.dateField.isEmpty() ? QDateTime() : toDateTime(m_data->field(m_policy.dateField));
    return DrawNumber(rule, date.isValid() ? date : businessNow());
}

bool EditController::cmdNew()
{
    // Refused while editing or blocked, or when the authority check refuses or fails.
    if (isEditing() || m_blocked || refused(m_policy.newCode))
        return false;
    // Hooks, the append and the numbering all run inside Guard, so a throw in any of them reaches
    // the cleanup below.
    const bool ok = Guard(m_window, [this] {
        if (beforeNew)
            beforeNew();
        m_data->append();
        const QDateTime business = businessNow();
        // The date is stamped before the number is drawn, because drawNumber reads the date field
        // for the number's date.
        if (!m_policy.dateField.isEmpty())
            m_data->setField(m_policy.dateField, business.date());
        if (!m_policy.makerField.isEmpty())
            m_data->setField(m_policy.makerField, session().CurrentOperatorName);
        if (!m_policy.numberField.isEmpty())
            m_data->setField(m_policy.numberField, drawNumber());
        // setMode runs before onNew, so the hook finds the editors already editable.
        setMode(Mode::New);
        if (onNew)
            onNew();
    });
    // The new row is cancelled only while the set is still inserting. The mode returns to Browse
    // only if setMode had already run.
    if (!ok) {
        // Nothing half made stays behind.
        if (m_data->state() == DataSet::State::Insert)
            Guard(m_window, [this] { m_data->cancel(); });
        if (isEditing())
            setMode(Mode::Browse);
    }
    return ok;
}

bool EditController::cmdCopy()
{
    if (isEditing() || m_blocked || refused(m_policy.copyCode))
        return false;
    // The fields are read from the current row before cmdNew appends, since the append moves the
    // current row to the new one.
    QVariantMap remembered;
    for (const QString &f : std::as_const(m_policy.copyFields))
        remembered.insert(f, m_data->field(f));
    if (!cmdNew())
        return false;
    return Guard(m_window, [&] {
        // The remembered values overwrite cmdNew's stamps. For example, a maker field listed in
        // copyFields keeps the original maker. If this step throws, the new record stays in New
        // mode.
        for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
            m_data->setField(it.key(), it.value());
        if (afterCopy)
            afterCopy();
    });
}

bool EditController::cmdEdit()
{
    // The authority is asked before the current row is checked, so a refusal is reported even when
    // there is nothing to edit.
    if (isEditing() || m_blocked || refused(m_policy.editCode))
        return false;
    if (!hasCurrent())
        return false;
    // Audited records are never reopened here; cmdAudit has to reverse the audit first.
    if (isAudited()) {
        Info(m_window, m_policy.auditedMessage);
        return false;
    }
    return Guard(m_window, [this] {
        m_data->edit();
        setMode(Mode::Edit);
        if (onEdit)
            onEdit();
    });
}

bool EditController::cmdSave()
{
    if (!isEditing())
        return false;
    // A date still being typed counts; one that cannot be read stops the save.
    if (!CommitTypedDates(m_window))
        return false;
    // One blank required field is enough to stop the save. A value counts as blank when it is null
    // or only whitespace, and one message covers them all.
    bool missing = false;
    Guard(m_window, [&] {
        for (const QString &f : std::as_const(m_policy.required)) {
            const QVariant v = m_data->field(f);
            if (v.isNull() || v.toString().trimmed().isEmpty())
                missing = true;
        }
    });
    if (missing) {
        Info(m_window, m_policy.requiredMessage);
        return false;
    }
    // A validate hook that throws stops the save. A refusal made only of spaces stops it silently;
    // for example, " " refuses without a box.
    if (validate) {
        QString refusal;
        if (!Guard(m_window, [&] { refusal = validate(); }))
            return false;
        if (!refusal.isEmpty()) {
            if (!refusal.trimmed().isEmpty())
                Info(m_window, refusal);
            return false;
        }
    }
    bool told = false;
    QString conflict;
    // The guard fields are set again right before the write, so the lock below checks the current
    // auditor fields.
    guardAuditState();
    const bool ok = Guard(m_window, [&] {
        if (beforeWrite)
            beforeWrite();
        // The rule carries renumberOnlyWhenTaken and the nextNumber hook, so SaveDocument can draw
        // the number again inside the save.
        NumberRule rule{m_policy.numberField, m_policy.numberRule,
                        m_policy.numberTable.isEmpty() ? m_data->updateTable() : m_policy.numberTable, m_policy.dateField,
                        m_policy.renumberOnlyWhenTaken, nextNumber};
        // Only a new record is numbered on save; an edited record keeps the number it has.
        const bool numbered = isNew() && !m_policy.numberField.isEmpty();
        try {
            auto write = [&] {
                DataSet *top = m_data->root();
                // A new top-level record has no stored row to lock yet, so it is written without
                // the outer transaction.
                if (top == m_data && isNew()) {
                    SaveDocument(m_data, sets(), numbered ? &rule : nullptr, writeInside);
                    return;
                }
                // The document first: still there and not audited meanwhile,
                // and locked until this save ends.
                Transaction tx;
                top->lockCurrent(top->guardFields());
                SaveDocument(m_data, sets(), numbered ? &rule : nullptr, writeInside);
                tx.commit();
            };
            // The wrapper receives the kind, 新建 or 保存, and must call write itself.
            if (aroundWrite)
                aroundWrite(isNew() ? QStringLiteral("新建") : QStringLiteral("保存"), write);
            else
                write();
        } catch (const ConflictError &e) {
            // A conflict is not rethrown. Its message is kept for offerRefresh once the edit is
            // restored below.
            conflict = e.message();
            told = true;
            return;
        } catch (const Error &e) {
            // A saveFailed hook returning true means the window has already told the operator.
            // Returning false falls through to the usual error.
            if (saveFailed && saveFailed(e)) {
                told = true;
                return;
            }
            // With no heading the original Error goes to Guard unchanged. Otherwise the heading is
            // put above the reason, separated by a blank line.
            if (m_policy.saveFailedMessage.isEmpty())
                throw;
            throw Error(m_policy.saveFailedMessage + QStringLiteral("\n\n") + e.message());
        }
    });
    if (!ok || told) {
        // Keep what was typed on screen: nothing was written.
        if (m_data->state() == DataSet::State::Browse && m_data->currentRow() >= 0)
            Guard(m_window, [this] { m_data->edit(); });
        // The refresh is offered only after the edit is back on screen, so 继续修改 finds it intact.
        if (!conflict.isEmpty())
            offerRefresh(conflict);
        return false;
    }
    // On success the mode changes first, then afterSave runs, then saved is emitted.
    setMode(Mode::Browse);
    if (afterSave)
        afterSave();
    emit saved();
    return true;
}

void EditController::cmdCancel()
{
    // Does nothing outside edit mode.
    if (!isEditing())
        return;
    // The current row is cancelled, then every set of the save drops its pending updates,
    // including line deletes marked through markEditing.
    Guard(m_window, [this] {
        m_data->cancel();
        for (DataSet *d : sets())
            d->cancelUpdates();
    });
    setMode(Mode::Browse);
    // The binders are redrawn after Browse is set, so they show the stored values.
    for (const QPointer<QObject> &b : std::as_const(m_binders))
        if (b)
            static_cast<FieldBinder *>(b.data())->refresh();
    if (afterCancel)
        afterCancel();
}

bool EditController::cmdDelete()
{
    // Checks run in a fixed order: mode and blocking, a current record, the authority, the
    // deleteNeeds field, then the checkDelete hook before or after the question.
    if (isEditing() || m_blocked)
        return false;
    if (!hasCurrent()) {
        Info(m_window, m_policy.nothingToDelete);
        return false;
    }
    if (refused(m_policy.deleteCode))
        return false;
    if (!m_policy.deleteNeeds.isEmpty() && m_data->field(m_policy.deleteNeeds).toString().trimmed().isEmpty()) {
        Info(m_window, m_policy.nothingToDelete);
        return false;
    }
    // A checkDelete hook that throws also refuses. A refusal made only of spaces refuses without a
    // box.
    auto deleteRefused = [this] {
        if (!checkDelete)
            return false;
        QString refusal;
        if (!Guard(m_window, [&] { refusal = checkDelete(); }) || !refusal.isEmpty()) {
            if (!refusal.trimmed().isEmpty())
                Info(m_window, refusal);
            return true;
        }
        return false;
    };
    if (m_policy.checkDeleteFirst && deleteRefused())
        return false;
    if (m_policy.askBeforeDelete && !Ask(m_window, m_policy.deleteQuestion))
        return false;
    if (!m_policy.checkDeleteFirst && deleteRefused())
        return false;
    const bool ok = Guard(m_window, [this] {
        // The row and, by the cascades of its details, its lines: one transaction.
        auto write = [this] {
            // A deleteRecord hook replaces the default delete entirely.
            if (deleteRecord) {
                deleteRecord();
                return;
            }
            // The row is deleted, then the pending changes of every set are applied in sets()
            // order.
            m_data->deleteRow();
            DataSet::applyAll(sets());
        };
        if (aroundWrite)
            aroundWrite(QStringLiteral("删除"), write);
        else
            write();
    });
    if (!ok) {
        // A delete that failed is not left pending for the next save.
        Guard(m_window, [this] {
            // Every set drops its pending updates. deleteFailedMessage, when set, follows as a
            // second box.
            for (DataSet *d : sets())
                d->cancelUpdates();
        });
        if (!m_policy.deleteFailedMessage.isEmpty())
            Info(m_window, m_policy.deleteFailedMessage);
    }
    return ok;
}

bool EditController::cmdAudit()
{
    // Needs an auditor field and a current record, and is refused while editing or blocked.
    if (isEditing() || m_blocked || m_policy.auditorField.isEmpty() || !hasCurrent())
        return false;
    const bool audited = isAudited();
    // The command toggles the audit. An audited record is un-audited, using unauditCode when one
    // is set, otherwise auditCode for both directions.
    const QString code = audited && !m_policy.unauditCode.isEmpty() ? m_policy.unauditCode : m_policy.auditCode;
    auto vetoed = [this] {
        if (!m_policy.auditVeto)
            return false;
        QString refusal;
        if (!Guard(m_window, [&] { refusal = m_policy.auditVeto(); }) || !refusal.isEmpty()) {
            if (!refusal.trimmed().isEmpty())
                Info(m_window, refusal);
            return true;
        }
        return false;
    };
    // auditVetoFirst puts the veto before the authority question; otherwise the veto comes after
    // it.
    if (m_policy.auditVetoFirst && vetoed())
        return false;
    if (refused(code))
        return false;
    if (!m_policy.auditVetoFirst && vetoed())
        return false;
    QString conflict;
    const bool ok = Guard(m_window, [&] {
        m_data->edit();
        // Un-auditing clears the auditor; auditing stamps the current operator.
        m_data->setField(m_policy.auditorField, audited ? QVariant() : QVariant(session().CurrentOperatorName));
        if (!m_policy.auditDateField.isEmpty()) {
            // With auditDateOwnToggle the date flips on its own value and ignores the auditor. For
            // example, an empty date gets set even while un-auditing. Otherwise the date follows
            // the audit direction.
            const bool dated = m_policy.auditDateOwnToggle ? !m_data->field(m_policy.auditDateField).isNull() : audited;
            m_data->setField(m_policy.auditDateField, dated ? QVariant() : QVariant(businessNow().date()));
        }
        // Only the document as shown is audited: any change by another
        // operator since refuses it.
        auto write = [this] {
            Transaction tx;
            m_data->lockCurrent({}, true);
            m_data->applyUpdates();
            tx.commit();
        };
        try {
            if (aroundWrite)
                aroundWrite(audited ? QStringLiteral("反审") : QStringLiteral("审核"), write);
            else
                write();
        } catch (const ConflictError &e) {
            // On a conflict the stamps are dropped and the message is kept. Guard still counts the
            // step as done.
            m_data->cancelUpdates();
            conflict = e.message();
        } catch (...) {
            // Any other failure also drops the stamps, then goes on to Guard.
            m_data->cancelUpdates();
            throw;
        }
    });
    // After a conflict the record is reloaded, so the screen shows the other operator's change.
    if (!conflict.isEmpty()) {
        Info(m_window, conflict);
        Guard(m_window, [this] { m_data->root()->refresh(); });
    }
    // Buttons are re-evaluated and the signal is emitted even after a conflict, because the audit
    // state decides which commands apply.
    applyStates();
    emit stateChanged(false);
    // Returns true only when the change was written.
    return ok && conflict.isEmpty();
}

} // namespace qx::ui
