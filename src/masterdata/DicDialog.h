#pragma once
// The small dictionary dialogs (pick lists, bank accounts, postal areas):
// a read-only grid, a few boxes bound to its current row, new / edit /
// delete / save, and the count label. Each dialog describes itself.
#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolBar;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
class EditController;
class FieldBinder;
class RecordCountLabel;
class TipTicker;
} // namespace qx::ui

namespace qx::masterdata {

struct DicBox {
    QString field;
    QString caption;
    QString name;     // objectName of the box ("edtOtherName")
    QString pickList; // non-empty: a drop-down refilled from that pick list
};

struct DicDialogSpec {
    QString objectName;
    QString caption;
    QString table;
    QString sql;            // the rows shown
    QVariantList params;
    QString gridName;
    QList<DicBox> boxes;
    QStringList gridFields; // columns of the grid, titled by the box captions
    QStringList gridTitles;
    QString tipsType;       // empty: no tip line
    // Authority of 新建 / 编辑 / 删除 (empty: not checked here).
    QString newCode, editCode, delCode;
};

class DicDialog : public QDialog {
    Q_OBJECT
public:
    explicit DicDialog(DicDialogSpec spec, QWidget *parent = nullptr);

    DataSet *data() const { return m_data; }
    ui::DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &name) const;
    QToolBar *toolBar() const { return m_bar; }
    QWidget *box(const QString &field) const;
    bool isEditing() const { return m_editing; }
    ui::EditController *controller() const { return m_edit; }

    void load();
    void cmdNew();
    void cmdEdit();
    void cmdSave();
    void cmdDel();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Values of a new row; refusal text of a save (empty = accepted).
    virtual void initNewRow() {}
    virtual QString checkSave() { return {}; }
    virtual void afterEditStart(bool isNew) { Q_UNUSED(isNew); }

    DicDialogSpec m_spec;
    DataSet *m_data;
    ui::DataGrid *m_grid;
    ui::FieldBinder *m_binder;
    ui::EditController *m_edit;
    QToolBar *m_bar;
    QAction *m_closeAction = nullptr;
    ui::RecordCountLabel *m_lblRecNo; // follows m_data
    QLabel *m_lblTips;
    ui::TipTicker *m_tips = nullptr;
    bool m_editing = false;
    bool m_loaded = false;
};

// The pick-list editor of one list (DicOther rows of one OtherType).
class TfrmOther : public DicDialog {
    Q_OBJECT
public:
    TfrmOther(const QString &otherType, const QString &caption, QWidget *parent = nullptr);
    QString otherType() const { return m_type; }

protected:
    void initNewRow() override;
    QString checkSave() override;
    void afterEditStart(bool isNew) override;

private:
    QString m_type;
};

// Opens the editor of a list modally (the caller has checked its authority).
void ShowPickListEditor(QWidget *parent, const QString &otherType, const QString &caption);

// The firm's bank accounts.
class TfrmBankAccount : public DicDialog {
    Q_OBJECT
public:
    explicit TfrmBankAccount(QWidget *parent = nullptr);

protected:
    void afterEditStart(bool isNew) override;
};

// Postal areas.
class TfrmPostalArea : public DicDialog {
    Q_OBJECT
public:
    explicit TfrmPostalArea(QWidget *parent = nullptr);

protected:
    void afterEditStart(bool isNew) override;
};

} // namespace qx::masterdata
