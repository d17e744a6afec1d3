#pragma once
// 数据库后台: runs the statements an administrator types against the
// account set. It has a connection of its own, so its transaction never
// holds or takes in other windows' work; a change stays in that
// transaction until 提交 or 回滚, and one left idle is rolled back.
#include <QSqlDatabase>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTableWidget;
class QTimer;

namespace qx {
class Transaction;
}

namespace qx::shell {

class TfrmSqlMng : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSqlMng(QWidget *parent = nullptr);
    ~TfrmSqlMng() override;
    QPlainTextEdit *editor() const { return m_sql; }
    QTableWidget *results() const { return m_results; }
    bool pending() const { return m_dirty; } // changes not yet committed
    QSqlDatabase connection() const;          // the console's own
    // How long a change may wait for 提交 or 回滚 before it is rolled back
    // (other operators' writes wait behind it meanwhile).
    static constexpr int kIdleLimitMs = 60000;
    static void setIdleLimit(int ms);
    // Before the console closes: a pending change is committed, rolled
    // back or kept open, as the administrator answers.
    Q_INVOKABLE bool settleEdits();
    void cmdRun();
    void cmdCommit();
    void cmdRollback();
    void showFields(const QString &table);
    QListWidget *fields() const { return m_fields; }
    QListWidget *examples() const { return m_examples; }

    // The result grid's own commands: rows of a result read from one table
    // with its key are edited in place and written by key, inside the
    // console's transaction.
    void cmdResultNew();
    void cmdResultEdit();
    void cmdResultSave();
    void cmdResultDelete();
    void cmdResultCancel();
    bool resultEditing() const { return m_editing; }
    QString resultTable() const { return m_table; } // empty: the result cannot be edited

    // Example statements (TStatement).
    void cmdExampleNew();
    void cmdExampleEdit();
    void cmdExampleCopy();
    void cmdExampleSave();
    void cmdExampleDelete();

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void setDirty(bool dirty);
    void idleTimeout();
    void insertText(const QString &text);
    void updateButtons();
    void findEditable(const QString &sql, const QStringList &columns);
    bool canEditResult();
    void setResultEditing(bool on);
    void loadExamples(const QVariant &select = QVariant());
    void showExample(const QListWidgetItem *item);
    void setExampleEditing(bool on);
    QPlainTextEdit *m_sql;
    QTableWidget *m_tables, *m_results;
    QListWidget *m_fields, *m_examples;
    QPlainTextEdit *m_example, *m_exampleMemo;
    QLineEdit *m_exampleTitle;
    QLabel *m_state, *m_pending;
    QTimer *m_idle;
    QString m_conn;
    // The editable result: its table, key column, rows as read (by the
    // number kept in each row's first cell) and keys of deleted rows.
    QString m_table, m_why;
    int m_keyCol = -1;
    QList<QStringList> m_original;
    QVariantList m_deleted;
    bool m_editing = false;
    bool m_exampleEditing = false;
    QVariant m_exampleId; // the example being edited; null: a new one
    std::unique_ptr<Transaction> m_tx;
    bool m_dirty = false;
};

void RegisterSqlMng();

} // namespace qx::shell
