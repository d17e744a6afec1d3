#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
class DateBox;
class LookupCombo;
} // namespace qx::ui

namespace qx::admin {

// Picks an authority from the catalogue tree for the log search.
class TfrmChooseAuthorityForLog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChooseAuthorityForLog(QWidget *parent = nullptr);
    QString authorityCode() const { return m_code; }
    QString authorityName() const { return m_name; }
    QTreeWidget *tree() const { return m_tree; }

private:
    void choose();

    QTreeWidget *m_tree;
    QString m_code, m_name;
};

// "操作日志": searches, exports, prints and deletes the operation log.
class TfrmLog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLog(QWidget *parent = nullptr);
    DataSet *dataSet() const { return m_data; }
    void search();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void chooseAuthority();
    void cmdDelete();
    void cmdClear();

    DataSet *m_data;
    ui::DataGrid *m_grid;
    QLineEdit *m_userCode, *m_authorityCode, *m_authorityName;
    ui::LookupCombo *m_userName, *m_dept;
    ui::DateBox *m_from, *m_to;
    QPushButton *m_print;
};

} // namespace qx::admin
