#pragma once
// The goods, client and supplier lists share one shape: tool bar, side group
// bar of dictionaries, category tree, paged grid, tips; and their editors
// share theirs: a modal form on the list's current row with new, edit,
// delete, save, cancel, navigation and print.
#include "Pager.h"

#include "widgets/FieldBinding.h"
#include "widgets/GridLayout.h"
#include "widgets/RecordWindow.h"
#include "widgets/SideGroupBar.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;

namespace qx::ui {
class DataGrid;
class EditController;
class PublishedDataset;
class SideGroupBar;
class TipTicker;
class TvnTV;
} // namespace qx::ui

namespace qx::masterdata {

struct MasterListSpec {
    QString objectName, caption, heading;
    PagerSpec pager;
    QString gridName, treeName, searchName, searchCaption;
    QString rootCaption;    // caption node of the tree
    bool rootOnOpen = true; // the caption node is there from the start
    QString tipsType;
    QString codeNew, codeEdit, codeView, codeFind, codePrint, codeExport;
    QString exportTitle, reportDataset;
    int printId = -1;
    QList<ui::SideEntry> side; // the side group bar "基础资料"
};

class MasterEditor;

class MasterList : public QWidget {
    Q_OBJECT
public:
    MasterList(MasterListSpec spec, QWidget *parent = nullptr);
    ~MasterList() override;

    const MasterListSpec &spec() const { return m_spec; }
    DataSet *data() const { return m_data; }
    Pager *pager() const { return m_pager; }
    PagerBar *pagerBar() const { return m_bar; }
    ui::DataGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    ui::SideGroupBar *sideBar() const { return m_side; }
    QLineEdit *searchBox() const { return m_search; }
    QPushButton *button(const QString &name) const;
    QMenu *gridMenu() const { return m_gridMenu; }

    // Loads the first page (done when first shown).
    void firstPage();
    void cmdAll();
    void cmdFind();
    void refreshTree(bool withRoot);
    // The editor on the list's rows; mode 0 view, 1 new, 2 edit.
    void openEditor(int mode);
    virtual MasterEditor *editor() = 0;
    void updateCountLabel();


protected:
    void showEvent(QShowEvent *e) override;
    // Statement of the find button for the text typed in the search box.
    virtual QString searchSql(const QString &text, QVariantList *params) const = 0;
    virtual void treeNodeClicked(const QString &code, const QString &name) { Q_UNUSED(code); Q_UNUSED(name); }
    virtual void gridRowClicked() {}

    MasterListSpec m_spec;
    DataSet *m_data;
    Pager *m_pager;
    PagerBar *m_bar;
    ui::DataGrid *m_grid;
    ui::TDicGrid m_gridSettings;
    ui::TvnTV *m_tv;
    ui::SideGroupBar *m_side;
    QTreeWidget *m_tree;
    QLineEdit *m_search;
    QToolBar *m_toolBar;
    QMenu *m_gridMenu;
    QMenu *m_printMenu;
    QLabel *m_tips;
    ui::TipTicker *m_ticker;
    std::unique_ptr<ui::PublishedDataset> m_published;
    bool m_opened = false;
};

struct MasterEditorSpec {
    QString objectName;
    QString viewCaption, newCaption, editCaption;
    QString codeNew, codeCopy, codeEdit, codeDel, codePrint;
    QString codeField, nameField;
    QString tipsType;
    int gridId = -1; // captions of the form's labels
    int printId = -1;
    QList<ui::FieldSpec> fields;
    int formColumns = 3;
};

class MasterEditor : public QDialog {
    Q_OBJECT
public:
    // Edits the list's rows, or `rows` when another window (a selector
    // reading the same table the same way) lends its own.
    MasterEditor(MasterEditorSpec spec, MasterList *list, DataSet *rows = nullptr);

    DataSet *data() const { return m_data; }
    MasterList *list() const { return m_list; }
    int openMode() const { return m_mode; }
    bool isEditing() const { return m_editing; }
    QPushButton *button(const QString &name) const;
    QWidget *editor(const QString &field) const { return m_binder->editor(field); }
    QTabWidget *pages() const { return m_pages; }
    ui::EditController *controller() const { return m_edit; }

    // Runs what the list asked for: 1 new, 2 edit, 0 view.
    void start(int mode);

    void cmdNew();
    void cmdEdit();
    void cmdSave();
    void cmdCancel();
    void cmdDelete();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // The kind-specific parts of the commands.
    virtual void beforeAppend() {}
    virtual void onNew() {}
    virtual void onEdit() {}
    virtual QString checkSave() = 0;          // refusal text, empty = go on
    virtual void beforeWrite() {}
    virtual void writeInside() {}             // inside the save's transaction
    virtual void afterSave() {}
    virtual QString checkDelete() = 0;        // refusal text after the question
    virtual void afterStateChange() {}
    void syncState();
    QWidget *addPage(const QString &title);
    ui::FieldBinder *binder() const { return m_binder; }
    QToolBar *toolBar() const { return m_bar; }

    MasterEditorSpec m_spec;
    MasterList *m_list;
    DataSet *m_data;
    ui::FieldBinder *m_binder;
    ui::EditController *m_edit;
    QToolBar *m_bar;
    QTabWidget *m_pages;
    QMenu *m_printMenu;
    QLabel *m_tips;
    ui::TipTicker *m_ticker;
    int m_mode = 0;         // mirrors the controller: 0 browse, 1 new, 2 edit
    bool m_editing = false;
    bool m_canPrint = false;
};

} // namespace qx::masterdata
