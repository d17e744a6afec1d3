#pragma once
// Clients and suppliers: one list and one editor, told apart by the
// partner kind ("客户" or "供应商"); clients also keep contact persons.
#include "MasterList.h"

#include <QPointer>

namespace qx::ui {
class DataGrid;
class EditController;
} // namespace qx::ui

namespace qx::masterdata {

class TfrmClientEdit;
class CategoryBox;

enum class PartnerKind { Client, Supplier };
QString PartnerFlag(PartnerKind kind); // "客户" / "供应商"

class TfrmClient : public MasterList {
    Q_OBJECT
public:
    explicit TfrmClient(PartnerKind kind = PartnerKind::Client, QWidget *parent = nullptr);
    PartnerKind kind() const { return m_kind; }
    MasterEditor *editor() override;
    TfrmClientEdit *clientEditor();
    // Contacts of the current client (clients only).
    DataSet *contacts() const { return m_contacts; }
    void reloadContacts();
    // 自动按名称首拼音生成所有简称
    void regenerateShortNames();

protected:
    QString searchSql(const QString &text, QVariantList *params) const override;

private:
    PartnerKind m_kind;
    DataSet *m_contacts = nullptr;
    QPointer<TfrmClientEdit> m_editor;
};

// The supplier list is the client list of the other kind.
class TfrmSupplier : public TfrmClient {
    Q_OBJECT
public:
    explicit TfrmSupplier(QWidget *parent = nullptr) : TfrmClient(PartnerKind::Supplier, parent) {}
};

class TfrmClientEdit : public MasterEditor {
    Q_OBJECT
public:
    explicit TfrmClientEdit(TfrmClient *list);
    PartnerKind kind() const { return m_kind; }
    ui::DataGrid *contactGrid() const { return m_contactGrid; }

    void makeShortName(); // the "+" of the short-name box
    void contactNew();
    void contactEdit();
    void contactDelete();
    void contactSave();

    // Text of the rename warning shown when names may change.
    static QString renameWarning();

protected:
    void onNew() override;
    void onEdit() override;
    QString checkSave() override;
    void beforeWrite() override;
    void writeInside() override;
    void afterSave() override;
    QString checkDelete() override;
    void afterStateChange() override;

private:
    void setContactCommands(bool enabled);
    TfrmClient *m_client;
    PartnerKind m_kind;
    CategoryBox *m_type;
    ui::DataGrid *m_contactGrid = nullptr;
    ui::EditController *m_contactEdit = nullptr;
    bool m_contactsOn = false;
    ui::TDicGrid m_contactSettings;
    QString m_oldName;
    QString m_renameTo; // set when the save carries a rename into the records
};

// The supplier editor is the client editor of the other kind.
class TfrmSupplierEdit : public TfrmClientEdit {
    Q_OBJECT
public:
    using TfrmClientEdit::TfrmClientEdit;
};

} // namespace qx::masterdata
