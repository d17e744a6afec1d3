#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;
class QToolBar;
class QWidget;

namespace qx {
class DataSet;
class Error;
}

namespace qx::ui {

class FieldBinder;
class DataGrid;

// When a command may run: while browsing, while editing, or always.
enum class When { Browse, Edit, Always };

// How a window edits its records: numbering, stamps, audit, copy, the
// delete question. Every part is optional.
struct EditPolicy {
    // Authority codes of the standard commands (empty: unguarded).
    QString newCode, copyCode, editCode, deleteCode;

    QStringList required;
    QString requiredMessage;

    // Numbering: by rule id, else by table. A new record shows a number at
    // 新建; the save draws it again inside its transaction — always, or
    // only when another record took it meanwhile.
    QString numberField;
    int numberRule = 0;
    QString numberTable;
    bool renumberOnlyWhenTaken = false;
    QString dateField;  // stamped with the business date at 新建; date of the number
    QString makerField; // stamped with the operator at 新建

    // Audit: the auditor and the audit date are each optional; 反审 may have
    // a code of its own; a veto (a closed record) refuses both ways.
    QString auditorField, auditDateField;
    QString auditCode, unauditCode;
    // The audit date is set when empty and cleared when set, whatever
    // the auditor does (documents that keep the two apart).
    bool auditDateOwnToggle = false;
    std::function<QString()> auditVeto;
    bool auditVetoFirst = false; // the veto is said before the authority is asked
    QString auditedMessage = QStringLiteral("单据已经被审核，不能进行编辑！");

    // 复制: the fields carried into the new record (none: 复制 only checks
    // its authority and starts a new record).
    QStringList copyFields;

    QString deleteQuestion = QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？");
    QString nothingToDelete = QStringLiteral("没有可删除的数据！");
    bool askBeforeDelete = true;
    QString deleteNeeds; // a field that must hold a value for 删除 (besides the number)
    bool checkDeleteFirst = false; // checkDelete's refusal comes before the question
    QString deleteFailedMessage; // shown after the reason of a failed delete

    // Heading put above the database's reason when a save fails.
    QString saveFailedMessage;
};

// The edit flow of one part of a window, without widgets of its own:
// browse / edit / new states, the commands with their authority codes and
// when they are enabled, the hooks of the window's own rules, and one
// transaction per save. A window may hold several; while one edits, the
// others can be blocked (a component pane in edit disables the header's
// and the items' commands).
class EditController : public QObject {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, New };

    EditController(DataSet *data, QWidget *window, EditPolicy policy = {});

    DataSet *data() const { return m_data; }
    QWidget *window() const { return m_window; }
    EditPolicy &policy() { return m_policy; }
    Mode mode() const { return m_mode; }
    bool isEditing() const { return m_mode != Mode::Browse; }
    bool isNew() const { return m_mode == Mode::New; }
    bool isBlocked() const { return m_blocked; }
    void setBlocked(bool blocked);

    // The sets one save writes (masters before details), this one included.
    void setSets(const QList<DataSet *> &sets) { m_sets = sets; }
    QList<DataSet *> sets() const { return m_sets.isEmpty() ? QList<DataSet *>{m_data} : m_sets; }

    // Editors and grids that follow the state.
    void addBinder(FieldBinder *binder);
    void addEditableGrid(DataGrid *grid); // editable while editing
    void addBrowseGrid(DataGrid *grid);   // disabled while editing

    // A command on a tool bar: the authority is asked interactively when it
    // runs; `when` decides when its button is enabled. It goes at the end of
    // the bar, or before the command named `before`.
    QPushButton *addCommand(QToolBar *bar, const QString &name, const QString &caption, const QString &authority,
                            When when, std::function<void()> action, const QString &before = QString());
    // An extra condition for a command's button (a print right, a selection).
    void setCondition(const QString &name, std::function<bool()> condition);
    QPushButton *button(const QString &name) const;
    void applyStates();

    // Hooks; all optional.
    std::function<void()> beforeNew;             // before the new row is appended
    std::function<void()> onNew;                 // after the new row is stamped
    std::function<void()> afterCopy;             // after the copied fields are set
    std::function<void()> onEdit;
    std::function<QString()> validate;           // refusal text, empty = go on
    std::function<void()> beforeWrite;           // before the transaction
    std::function<void()> writeInside;           // inside the transaction, after the sets
    // Wraps the writes of a save ("新建" or "保存"), an audit ("审核",
    // "反审") and the delete ("删除"): the wrapper runs `write`,
    // inside a transaction of its own when it adds writes.
    std::function<void(const QString &kind, const std::function<void()> &write)> aroundWrite;
    std::function<void()> afterSave;
    // A failed save the window tells about itself (true: no error box); the
    // part stays in edit with what was typed either way.
    std::function<bool(const Error &error)> saveFailed;
    std::function<void()> afterCancel;
    std::function<void(bool editing)> afterStateChange;
    std::function<QString()> checkDelete;        // refusal text after the question
    std::function<void()> deleteRecord;          // default: the row and its children, one transaction
    std::function<QString()> nextNumber;         // default: by the policy's rule

    // The commands.
    bool cmdNew();
    bool cmdCopy();
    bool cmdEdit();
    bool cmdSave();
    void cmdCancel();
    bool cmdDelete();
    bool cmdAudit();

    // Puts the part in edit without touching the row (a pending line
    // delete makes the part dirty too).
    void markEditing();

    bool hasCurrent() const;
    bool isAudited() const;
    // Interactive authority check; an error in the check refuses.
    bool refused(const QString &code) const;
    QString drawNumber() const;

signals:
    void stateChanged(bool editing);
    void saved();

private:
    void guardAuditState();
    void offerRefresh(const QString &message);
    void setMode(Mode m);

    struct Command {
        QPointer<QPushButton> button;
        When when;
        std::function<bool()> condition;
    };
    DataSet *m_data;
    QPointer<QWidget> m_window;
    EditPolicy m_policy;
    QList<DataSet *> m_sets;
    QList<QPointer<QObject>> m_binders;
    QList<QPointer<QWidget>> m_editGrids, m_browseGrids;
    QHash<QString, Command> m_commands;
    Mode m_mode = Mode::Browse;
    bool m_blocked = false;
};

} // namespace qx::ui
