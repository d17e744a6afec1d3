#pragma once
// 数据库后台: runs the statements an administrator types against the
// working database. Changes stay in a transaction until 提交 or 回滚.
#include <QWidget>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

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
    void cmdRun();
    void cmdCommit();
    void cmdRollback();
    void showFields(const QString &table);
    QListWidget *fields() const { return m_fields; }

private:
    void insertText(const QString &text);
    void updateButtons();
    QPlainTextEdit *m_sql;
    QTableWidget *m_tables, *m_results;
    QListWidget *m_fields, *m_examples;
    QPlainTextEdit *m_example;
    QLabel *m_state;
    std::unique_ptr<Transaction> m_tx;
    bool m_dirty = false;
};

void RegisterSqlMng();

} // namespace qx::shell
