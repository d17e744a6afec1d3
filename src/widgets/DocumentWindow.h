#pragma once
#include "EditController.h"
#include "RecordWindow.h"

#include "core/DataSet.h"

namespace qx::ui {

// The lines of a document: rows of a second table that carry the header's
// number, shown in a grid under the header.
struct LinesSpec {
    QString table;
    QStringList keyFields;     // empty: the table's generated key
    QString linkField;         // line column holding the header's number
    QString orderField;        // line position, rewritten on saving (optional)
    QString sql;               // one parameter: the header's number
    int gridId = -1;
    QString gridName;          // objectName of the lines grid
    QString emptyText;         // shown when the document has no lines
    QString pageCaption = QStringLiteral("明细");
    QString reportDataset;     // name report templates find the lines under
    // Deleting the header deletes its lines (false: the lines stay, as
    // registers whose lines outlive their voucher need).
    bool cascade = true;
    // 删行 of a saved line deletes it from the database at once (in its own
    // transaction) instead of with the next 保存.
    bool deleteAtOnce = false; // after a question naming the line
    QString nameField;         // names a line in that question
    // A new line with none of these filled is blank: the save drops it,
    // and the goods picker fills it before adding lines after it.
    QStringList contentFields;
    // Said when 上移 is asked of the first line or 下移 of the last.
    QString firstLineMessage, lastLineMessage;
    // Names of the line commands: btnNew<suffix>, btnDel<suffix>,
    // btnUp<suffix>, btnDown<suffix>, btnExport<suffix>; the lines' tab
    // widget (default "pc" + table).
    QString commandSuffix = QStringLiteral("Line");
    QString tabsName;
    QString upCode, downCode;  // authority of 上移 / 下移
    bool moveCommands = true;  // 上移/下移 on the tool bar
    QString addName, deleteName; // names of 增行/删行 instead of btnNew/btnDel<suffix>
    bool moveWhileEditing = true;
    // 导出 of the lines (none without a title).
    QString exportTitle, exportCode;
};

// A further part of a document under its header or under its lines: the
// component lines of each item line, a one-row sheet per item line. It
// follows its master's current row; it is written with the document, or
// has an edit state of its own (its own tool bar, its own 保存): while it
// edits, the header's and the lines' commands are blocked, and the other
// way round.
struct PartSpec {
    QString name;                  // names the part's widgets: "dbgrdh" + name, "rztlbr" + name
    QString table;
    QStringList keyFields;
    QString sql;                   // parameters: the links' master fields, in order
    QList<DataSet::Link> links;    // field of this part ← field of its master
    bool underLines = true;        // master: the lines (false: the header)
    bool cascade = true;           // deleting the master row deletes these rows
    QString orderField;            // position, rewritten on saving (optional)
    QString pageCaption;
    QString reportDataset;         // name report templates find the rows under
    // Placed by the window itself (partPage) instead of on a tab beside the lines.
    bool placed = false;
    // Shown as a grid …
    int gridId = -1;
    QString gridName;              // default "dbgrdh" + name
    // … or as a form over a single row made with each new master row.
    QList<FieldSpec> fields;
    int formColumns = 3;
    // A one-row form part gets its row with each new line (false: the row
    // is made by a command of the window).
    bool rowWithEachLine = true;
    // Its own edit state: 新建/编辑/删除/保存/取消 of its own. 删除 deletes
    // at once, as saved lines must go before their position is rewritten.
    bool ownEditState = false;
    EditPolicy policy;             // authority codes of its commands
    QString noMasterMessage;       // 新建 without a master row
    QString nothingToEditMessage;  // 编辑 without rows
    QString nothingToDeleteMessage;
    bool deleteWhenAudited = false; // 删除 is not refused by the header's audit
    // 上移/下移 and 导出 on its tool bar (its own edit state only):
    // btnUp<name>, btnDown<name>, btnExport<name>.
    bool moveCommands = false;
    QString upCode, downCode;
    QString firstLineMessage, lastLineMessage;
    QString exportTitle;
    // Commands of the part's own instead of the defaults (partNew, partEdit,
    // partDelete stay callable), and a form of the window's own making
    // (editors bound to `binder`) instead of one built from `fields`.
    std::function<void()> newCommand, editCommand, deleteCommand;
    std::function<void(QWidget *page, FieldBinder *binder)> buildForm;
};

// A record window whose records have lines: 增行/删行/上移/下移, Down on the
// last line appends one, and 保存 writes header and lines in one transaction.
class DocumentWindow : public RecordWindow {
    Q_OBJECT
public:
    DocumentWindow(RecordSpec spec, LinesSpec lines, QWidget *parent = nullptr);
    ~DocumentWindow() override;

    DataSet *lines() const { return m_lines; }
    DataGrid *linesGrid() const { return m_linesGrid; }

    // Adds a part (see PartSpec) on a tab beside the lines.
    DataSet *addPart(PartSpec part);
    DataSet *part(const QString &name) const;
    EditController *partController(const QString &name) const;
    bool partEditing() const;
    QWidget *partPage(const QString &name) const;
    QToolBar *partBar(const QString &name) const;
    DataGrid *partGrid(const QString &name) const;
    QTabWidget *linesTabs() const { return m_tabs; }
    // Puts a pane at the right of the lines, in the horizontal splitter
    // "splLines" (a laptop screen has width to spare, not height).
    void placeBesideLines(QWidget *pane);
    QSplitter *linesSplitter() const { return m_linesSplit; }

    void partNew(const QString &name);
    void partEdit(const QString &name);
    void partDelete(const QString &name);
    bool partSave(const QString &name);
    void partCancel(const QString &name);

    void cmdAddLine();
    void cmdDeleteLine();
    void cmdLineUp();
    void cmdLineDown();

protected:
    // Moves the current row of `rows` by one: in memory while its owner
    // edits (numbered at the save), else the two positions are exchanged
    // and written at once.
    void moveRow(DataSet *rows, const QString &orderField, int by, bool editing, const QString &firstMessage,
                 const QString &lastMessage);
    QList<DataSet *> setsToWrite() override;
    void beforeWrite() override;
    void afterStateChange(bool editing) override;
    virtual void onNewLine() {}

private:
    void updateBlocks();
    struct Part {
        PartSpec spec;
        DataSet *data = nullptr;
        QWidget *page = nullptr;
        QToolBar *bar = nullptr;
        DataGrid *grid = nullptr;
        FieldBinder *binder = nullptr;
        EditController *edit = nullptr;
    };
    const Part *findPart(const QString &name) const;

    LinesSpec m_linesSpec;
    QList<Part> m_parts;
    QTabWidget *m_tabs = nullptr;
    QSplitter *m_linesSplit = nullptr;
    DataSet *m_lines = nullptr;
    DataGrid *m_linesGrid = nullptr;
    std::unique_ptr<PublishedDataset> m_published;
    std::vector<std::unique_ptr<PublishedDataset>> m_partPublished;
};

} // namespace qx::ui
