#pragma once
#include "EditController.h"
#include "FieldBinding.h"
#include "SideGroupBar.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QToolBar;

namespace qx {
class DataSet;
}

namespace qx::ui {

class DataGrid;
class PublishedDataset;
class TipTicker;

// One editor of a record window's form.
struct FieldSpec {
    enum class Kind { Edit, Number, Date, DateTime, Memo, Check, PickList, Operators, Distinct, Partner, Fixed, Radio };
    QString field;
    QString caption;     // empty: the grid layout's caption + "："
    Kind kind = Kind::Edit;
    QString list;        // pick-list type, "a|b|c" for Fixed, "caption:value|…" for Radio
    QString format;      // number display format ("0.##")
    QString page;        // tab of the form; empty = the first tab
    int span = 1;        // form columns taken
    bool locked = false; // never editable
    QString name;        // objectName of the editor; empty: by the form's rule
    bool nowButton = false; // DateTime: a "+" beside it puts in the clock's now
};

// Two date-time fields that make a period: an end before the start is
// refused on saving with `message`.
struct PeriodSpec {
    QString begin, end;
    QString message;
};

// The commands every record window knows; `authority` empty = unguarded.
struct RecordCodes {
    QString newRecord, copy, edit, remove, audit, print, exportGrid;
    QString unaudit; // 反审 with a code of its own (empty: `audit` both ways)
    QString refresh; // 刷新 (empty: unguarded)
};

// What a record window shows and guards: most windows are one of these
// plus a little behaviour of their own.
struct RecordSpec {
    QString objectName;   // "TfrmSend"
    QString caption;      // "货物寄送"
    QString table;        // table written to
    QStringList keyFields; // empty: the table's generated key
    // The list; its parameters are evaluated each time it is read.
    QString listSql;
    std::function<QVariantList()> listParams;

    QString numberField, dateField, makerField, auditorField, auditDateField;
    QString numberTable;  // MakeBillNo by table …
    int numberRule = 0;   // … or MakeBillNoById by rule

    int gridId = -1;
    QString gridName;     // objectName of the list grid ("dbgrdhTSend")
    int printId = -1;
    QString reportDataset; // name report templates find the list under
    QString exportName;   // default file name of 导出
    bool listExport = true; // 导出 of the list on the tool bar
    bool showList = true;   // the list grid under the form (else moved through by 首项…末项)
    RecordCodes codes;

    QStringList required;
    QString requiredMessage;
    QStringList copyFields; // values 复制 carries into the new record
    QList<PeriodSpec> periods;
    QStringList startFields; // date-time fields that start at the business date on 新建
    bool countLine = false;  // "记录总数：" under the list
    // A record whose field is empty cannot be deleted ("没有可删除的数据！");
    // the number field says so by itself.
    QString deleteNeeds;
    // 导入 of the grid's table from a spreadsheet, with this authority.
    QString importCode;
    // Captions of the audit toggle (a write-off register says 核销/反销).
    QString auditCaption = QStringLiteral("审核 &A");
    QString unauditCaption = QStringLiteral("反审 &A");

    QList<FieldSpec> fields;
    int formColumns = 3;
    QString mainPage = QStringLiteral("基本信息");
    QString asideField; // a field shown as a note pane at the right of the main page

    // Optional: a side group bar left of form and list, and a tip line of
    // this DicTips type under them. Neither is there when not described.
    QList<SideEntry> side;
    QString sideTitle = QStringLiteral("基础资料");
    QString tipsType;
};

// Builds print menus; the report subsystem installs it. Without it the
// print button has no menu entries.
using PrintMenuProvider = std::function<void(QMenu *menu, int printId, QWidget *window)>;
void SetPrintMenuProvider(PrintMenuProvider provider);
void FillPrintMenu(QMenu *menu, int printId, QWidget *window);

// Runs the spreadsheet import into a grid's table; installed by the shell.
// False when there is none.
using ImportProvider = std::function<bool(QWidget *window, int gridId)>;
void SetImportProvider(ImportProvider provider);
bool RunImport(QWidget *window, int gridId);

// settleEdits() of every record window inside `root` (itself included),
// and of any other widget there with an invokable bool settleEdits();
// false as soon as one must stay open.
bool SettleEdits(QWidget *root);

// A record window: tool bar with guarded commands, a form bound to the
// current row, the list grid, browse and edit states, numbering, audit,
// delete question, export and print.
class RecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit RecordWindow(RecordSpec spec, QWidget *parent = nullptr);
    ~RecordWindow() override;

    const RecordSpec &spec() const { return m_spec; }
    DataSet *data() const { return m_data; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &name) const;
    QWidget *editor(const QString &field) const;
    QTabWidget *pages() const { return m_pages; }
    bool isEditing() const { return m_edit->isEditing(); }
    bool isNewRecord() const { return m_edit->isNew(); }
    EditController *controller() const { return m_edit; }
    SideGroupBar *sideBar() const { return m_side; } // null without side entries
    TipTicker *ticker() const { return m_ticker; }   // null without a tips type

    // Reads the list (done when first shown).
    void openList();
    // Replaces the list by another statement (the search window's 显示).
    void showRows(const QString &sql, const QVariantList &params);

    // The commands, as the buttons run them.
    void cmdNew();
    void cmdCopy();
    void cmdEdit();
    void cmdSave();
    void cmdCancel();
    void cmdDelete();
    void cmdAudit();
    void cmdRefresh();
    void cmdExport();
    void cmdImport();
    void cmdClose();

    // Before the window goes: when it or one of its parts edits, asks
    // whether to save (see AskSaveChanges). False: it must stay open (the
    // operator cancelled, or the save failed and kept what was typed).
    bool settleEdits();

    // Adds a command of the window's own to the tool bar: enabled in
    // browse state, edit state or both, guarded by an authority code; at
    // the end, or before the command named `before`.
    using When = ui::When;
    QPushButton *addCommand(const QString &name, const QString &caption, const QString &authority, When when,
                            std::function<void()> action, const QString &before = QString());

signals:
    void closeRequested();
    void stateChanged(bool editing);

protected:
    // Hooks for the window's own behaviour.
    virtual void onNewRecord() {}
    virtual void onEditRecord() {}
    virtual bool validate(QString *message) { return true; }
    virtual void beforeWrite() {}                      // inside Save, before the write
    virtual QList<DataSet *> setsToWrite();            // the header and, for documents, its lines
    virtual void deleteRecord();                        // writes the removal
    virtual void afterStateChange(bool editing) {}
    virtual QString nextNumber();

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void updateAuditCaption();
    bool isAudited() const;
    QString currentNumber() const;
    FieldBinder *binder() const { return m_binder; }
    QToolBar *toolBar() const { return m_toolBar; }
    QSplitter *splitter() const { return m_splitter; }
    void showFormStart(); // first page, scrolled to its top
    void buildForm();

private:
    void watchOtherOperators(QVBoxLayout *layout);
    void reloadList(); // writes what the list holds, then reads it again
    RecordSpec m_spec;
    EditController *m_edit = nullptr;
    DataSet *m_data = nullptr;
    FieldBinder *m_binder = nullptr;
    DataGrid *m_grid = nullptr;
    QToolBar *m_toolBar = nullptr;
    QTabWidget *m_pages = nullptr;
    QSplitter *m_splitter = nullptr;
    QSplitter *m_sideSplit = nullptr; // side group | form and lists
    QMenu *m_printMenu = nullptr;
    SideGroupBar *m_side = nullptr;
    TipTicker *m_ticker = nullptr;
    std::unique_ptr<PublishedDataset> m_published;
    bool m_opened = false;
    bool m_canPrint = false;
};

} // namespace qx::ui
