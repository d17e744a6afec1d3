#pragma once
#include "RecordWindow.h"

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

    LinesSpec m_linesSpec;
    DataSet *m_lines = nullptr;
    DataGrid *m_linesGrid = nullptr;
    std::unique_ptr<PublishedDataset> m_published;
};

} // namespace qx::ui
