#pragma once
#include "widgets/GridLayout.h"

#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
class EditController;
class NumberBox;
class TvnTV;
} // namespace qx::ui

namespace qx::quotations {

// Drop-down of the enclosure categories (group "壳体"); 确定 or a double
// click hands back the node's name and code.
class TfrmKeTiType : public QWidget {
    Q_OBJECT
public:
    explicit TfrmKeTiType(QWidget *parent = nullptr);
    QTreeWidget *tree() const { return m_tree; }
    void reload();
    // Hands over the current node; the caption node and no node hand over nothing.
    void accept();
    void popup(QWidget *below);

signals:
    void picked(const QString &name, const QString &code);

private:
    QTreeWidget *m_tree;
    ui::TvnTV *m_tv;
};

// 壳体资料管理: the enclosures with their category tree; in select mode its
// "选择 &C" menu picks the current enclosure for a surcharge sheet.
class TfrmKeTi : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKeTi(QWidget *parent = nullptr, bool selectMode = false);
    ~TfrmKeTi() override;

    // Opens the catalogue in select mode; true when an enclosure was picked.
    static bool PickEnclosure(QWidget *parent, QString *keTiText, double *price);
    // The sheet text of a "选择 &C" item (its objectName) for an enclosure row.
    static QString PickText(const QString &item, const QVariantMap &enclosure);
    // The eight items: objectName and caption.
    static QList<QPair<QString, QString>> PickItems();

    DataSet *data() const { return m_data; }
    ui::DataGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    TfrmKeTiType *typePicker() const { return m_typePicker; }
    QPushButton *button(const QString &name) const;
    ui::EditController *editor() const { return m_edit; }
    bool isEditing() const;

    void reload();
    void cmdNew();
    void cmdEdit();
    void cmdDelete();
    void cmdSave();
    // A "选择 &C" item: keeps text and price and closes.
    void pick(const QString &item);
    QString pickedText() const { return m_pickedText; }
    double pickedPrice() const { return m_pickedPrice; }

private:
    void afterState(bool editing);
    void showRow();
    QString takeTyped();
    void typePicked(const QString &name, const QString &code);

    bool m_select;
    bool m_deleteConflict = false;
    QString m_typeCode;
    DataSet *m_data;
    ui::EditController *m_edit;
    ui::DataGrid *m_grid;
    ui::TDicGrid m_settings;
    QTreeWidget *m_tree;
    ui::TvnTV *m_tv;
    QLineEdit *m_code, *m_name, *m_spec, *m_model, *m_typeName;
    ui::NumberBox *m_price;
    QToolButton *m_typeButton;
    TfrmKeTiType *m_typePicker;
    QString m_pickedText;
    double m_pickedPrice = 0;
};

} // namespace qx::quotations
