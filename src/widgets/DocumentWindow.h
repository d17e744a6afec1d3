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
    bool deleteAtOnce = false;
    // Said when 上移 is asked of the first line or 下移 of the last.
    QString firstLineMessage, lastLineMessage;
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
    // Shown as a grid …
    int gridId = -1;
    // … or as a form over a single row made with each new master row.
    QList<FieldSpec> fields;
    int formColumns = 3;
    // Its own edit state: 新建/编辑/删除/保存/取消 of its own. 删除 deletes
    // at once, as saved lines must go before their position is rewritten.
    bool ownEditState = false;
    EditPolicy policy;             // authority codes of its commands
    QString noMasterMessage;       // 新建 without a master row
    QString nothingToEditMessage;  // 编辑 without rows
    QString nothingToDeleteMessage;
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
    QList<DataSet *> setsToWrite() override;
    void beforeWrite() override;
    void afterStateChange(bool editing) override;
    virtual void onNewLine() {}

private:
    void moveLine(int by);
    void updateBlocks();
    struct Part {
        PartSpec spec;
        DataSet *data = nullptr;
        DataGrid *grid = nullptr;
        FieldBinder *binder = nullptr;
        EditController *edit = nullptr;
    };
    const Part *findPart(const QString &name) const;

    LinesSpec m_linesSpec;
    QList<Part> m_parts;
    QTabWidget *m_tabs = nullptr;
    DataSet *m_lines = nullptr;
    DataGrid *m_linesGrid = nullptr;
    std::unique_ptr<PublishedDataset> m_published;
};

} // namespace qx::ui
