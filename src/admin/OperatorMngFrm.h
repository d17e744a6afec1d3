#pragma once
#include <QHash>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTreeWidget;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
class EditController;
class LookupCombo;
} // namespace qx::ui

namespace qx::admin {

// One page of the operator editor: operators or roles, with the grid, the
// edit panel and the authority tree of the current record.
class OperatorPage : public QWidget {
    Q_OBJECT
public:
    OperatorPage(const QString &type, QWidget *parent = nullptr);
    bool isOperators() const;
    bool editing() const;
    DataSet *dataSet() const { return m_data; }
    QTreeWidget *tree() const { return m_tree; }
    void load();

signals:
    void closeRequested();

private:
    void afterState(bool editing);
    void showCurrent();
    void markGridRow(); // the list marks the row the fields show
    QLineEdit *lineEdit(const char *name);
    // The typed values into the edited row, only where they differ from
    // it: an untouched box never counts as a change of its field.
    void takeTyped();
    QString validate();
    void writeInside();
    void writeGrants(const QString &code);
    void deleteRecord();
    void afterSave();
    void cmdDelete();

    QString m_type;
    DataSet *m_data;
    ui::EditController *m_edit;
    ui::DataGrid *m_grid;
    QTreeWidget *m_tree;
    QLineEdit *m_code, *m_name, *m_remark;
    QLineEdit *m_password = nullptr, *m_tel = nullptr, *m_mail = nullptr, *m_im = nullptr, *m_mp = nullptr;
    ui::LookupCombo *m_role = nullptr, *m_dept = nullptr;
    QCheckBox *m_enabled;
    // Grants of the record as shown: what a save's changes are measured
    // and checked against.
    QHash<QString, int> m_shownGrants;
    // The stored hash when the edit began: a typed password replaces it
    // only while nobody else changed it.
    QString m_hashAtEdit;
    QString m_newHash;
    bool m_setPassword = false;
    int m_rowBeforeNew = -1;
    bool m_deleteConflict = false;
};

// "管理操作员": operators and roles with their authorities.
class TfrmOperatorMng : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOperatorMng(QWidget *parent = nullptr);
    OperatorPage *operators() const { return m_operators; }
    OperatorPage *roles() const { return m_roles; }

signals:
    void closeRequested();

private:
    QTabWidget *m_pages;
    OperatorPage *m_operators;
    OperatorPage *m_roles;
};

} // namespace qx::admin
