#pragma once
#include <functional>
// Drop-down pickers: goods for document lines and for the sample form,
// trading partners, bank accounts; and the duplicate finder of partners.
#include "widgets/GridLayout.h"

#include <QVariantMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qx {
class DataSet;
}
class QAction;

namespace qx::ui {
class DataGrid;
class RecordWindow;
class FieldBinder;
class NumberBox;
} // namespace qx::ui

namespace qx::masterdata {

// A grid of candidates with 确定 and 取消; accepting hands back named values.
class PickerPanel : public QWidget {
    Q_OBJECT
public:
    DataSet *data() const { return m_data; }
    ui::DataGrid *grid() const { return m_grid; }
    // Accepts the current row (the message when there is none).
    bool acceptCurrent();
    void cancel();
    QVariantMap lastValues() const { return m_last; }

signals:
    void accepted(const QVariantMap &values);
    void cancelled(); // closed without a pick, whichever way

protected:
    PickerPanel(const QString &objectName, const QString &gridName, int gridId, const QString &emptyMessage, QWidget *parent);
    virtual QVariantMap valuesOf() const = 0;
    void keyPressEvent(QKeyEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void addButtons(class QBoxLayout *into);
    void load(const QString &sql, const QVariantList &params);
    // The search box with its 查询 button above the grid; returns the layout
    // so a picker can add its own rows below.
    class QVBoxLayout *searchLayout(const QString &findName, std::function<void(const QString &)> run);

    DataSet *m_data;
    QLineEdit *m_find = nullptr;
    ui::DataGrid *m_grid;
    ui::TDicGrid m_settings;
    QString m_empty;
    QVariantMap m_last;
    bool m_accepting = false;
};

// A drop-down button (named "btnPick" + name) on a box, opening `picker`
// under it; what it accepts goes to `apply`. `active` says whether a click
// opens the picker now (empty: always).
QAction *AttachBoxPicker(QWidget *owner, QWidget *editor, const QString &name, std::function<PickerPanel *()> picker,
                         std::function<void(const QVariantMap &)> apply, std::function<bool()> active = {});
// The button on a field's editor, visible while the window edits.
QAction *AttachPicker(ui::RecordWindow *window, const QString &field, std::function<PickerPanel *()> picker,
                      std::function<void(const QVariantMap &)> apply);
// The picker a window opened last (tests answer it).
PickerPanel *OpenPicker();

// Goods for quote and contract lines: also a price and a quantity.
class TfrmChooseGoodsForBill : public PickerPanel {
    Q_OBJECT
public:
    explicit TfrmChooseGoodsForBill(QWidget *parent = nullptr);
    void search(const QString &text);
    ui::NumberBox *price() const { return m_price; }
    ui::NumberBox *number() const { return m_number; }
    ui::NumberBox *money() const { return m_money; }
    // Installs this picker as the grids' goods drop-down (button style 18).
    static void installGridHook();

protected:
    QVariantMap valuesOf() const override;
    void showEvent(QShowEvent *e) override;

private:
    void updateMoney();
    ui::NumberBox *m_price, *m_number, *m_money;
};

// Goods for the sample form.
class TfrmChooseGoodsForCbb : public PickerPanel {
    Q_OBJECT
public:
    explicit TfrmChooseGoodsForCbb(QWidget *parent = nullptr);

protected:
    QVariantMap valuesOf() const override;
    void showEvent(QShowEvent *e) override;
};

// Clients and suppliers together, searched by a fragment of their names.
class TfrmChooseClientOrSupplier : public PickerPanel {
    Q_OBJECT
public:
    static TfrmChooseClientOrSupplier *instance();
    explicit TfrmChooseClientOrSupplier(QWidget *parent = nullptr);
    void reload();
    void search(const QString &text);
    QLineEdit *findBox() const { return m_find; }
    void mergeByKeyword();
    void mergeByCurrent();

protected:
    QVariantMap valuesOf() const override;
    void showEvent(QShowEvent *e) override;

private:
    void titleColumns();
    QHash<QString, QString> m_captions;
};

// Bank accounts for payments and receipts.
class TfrmChooseBankForPayAndRec : public PickerPanel {
    Q_OBJECT
public:
    explicit TfrmChooseBankForPayAndRec(QWidget *parent = nullptr);

protected:
    QVariantMap valuesOf() const override;
    void showEvent(QShowEvent *e) override;
};

// Lists the clients or suppliers whose names contain a fragment; changes nothing.
class TfrmMergeClientOrSupplier : public QWidget {
    Q_OBJECT
public:
    static TfrmMergeClientOrSupplier *instance();
    explicit TfrmMergeClientOrSupplier(QWidget *parent = nullptr);
    void setKind(bool suppliers);
    bool suppliers() const;
    void search();
    QLineEdit *findBox() const { return m_find; }
    DataSet *data() const { return m_data; }

private:
    DataSet *m_data;
    ui::DataGrid *m_grid;
    ui::TDicGrid m_settings;
    ui::FieldBinder *m_binder;
    QLineEdit *m_find;
    QRadioButton *m_clients, *m_suppliers;
};

} // namespace qx::masterdata
