#pragma once
#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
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
    bool editing() const { return m_editing; }
    DataSet *dataSet() const { return m_data; }
    QTreeWidget *tree() const { return m_tree; }
    void load();

signals:
    void closeRequested();

private:
    void cmdNew();
    void cmdEdit();
    void cmdDelete();
    void cmdSave();
    void cmdCancel();
    void setEditing(bool editing);
    void showCurrent();
    void markGridRow(); // the list marks the row the fields show
    QLineEdit *lineEdit(const char *name);

    QString m_type;
    DataSet *m_data;
    ui::DataGrid *m_grid;
    QTreeWidget *m_tree;
    QLineEdit *m_code, *m_name, *m_remark;
    QLineEdit *m_password = nullptr, *m_tel = nullptr, *m_mail = nullptr, *m_im = nullptr, *m_mp = nullptr;
    ui::LookupCombo *m_role = nullptr, *m_dept = nullptr;
    QCheckBox *m_enabled;
    QPushButton *m_new, *m_edit, *m_delete, *m_select, *m_save, *m_cancel, *m_close;
    bool m_editing = false;
    bool m_isNew = false;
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
