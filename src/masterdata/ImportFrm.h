#pragma once
// "设置字段映射": maps the columns of a workbook to a master table and loads
// its rows (the menu "导入数据").
#include "core/Import.h"

#include <QDialog>
#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
}

namespace qx::masterdata {

// The refusal every failed import ends with.
QString ImportFailedText();

class TfrmImport : public QDialog {
    Q_OBJECT
public:
    // The workbook is open already (ImportIntoGrid opens it, so a file that
    // cannot be read never shows the dialog).
    TfrmImport(const import::Target &target, std::unique_ptr<sheet::Workbook> book, const QString &fileName,
               QWidget *parent = nullptr);
    ~TfrmImport() override;

    const import::Target &target() const { return m_target; }
    const sheet::Sheet &sheet() const { return m_sheet; }
    DataSet *mapping() const { return m_data; }
    bool isRunning() const { return m_running; }

    void selectSheet(int index); // reads it: headers, row count
    void runImport();            // "导入 (&I)"
    void cancelImport();         // "取消" while importing

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;

private:
    void setRunning(bool running);

    import::Target m_target;
    std::unique_ptr<sheet::Workbook> m_book;
    QString m_fileName;
    sheet::Sheet m_sheet;
    int m_sheetIndex = -1;
    DataSet *m_data;
    ui::DataGrid *m_grid;
    QLabel *m_lblImport;
    QComboBox *m_cbbImport;
    QProgressBar *m_progress;
    QPushButton *m_btnImport, *m_btnQuit, *m_btnHelp, *m_btnCancel;
    bool m_loaded = false;
    bool m_running = false;
    std::atomic_bool m_cancel{false};
};

// Asks for a workbook, opens it and shows the mapping dialog for the table
// of layout `gridId`. A file that is not a readable spreadsheet is refused
// with a message and the dialog is not shown.
void ImportIntoGrid(QWidget *parent, int gridId);

// The open dialog's filter.
QString ImportFileFilter();

} // namespace qx::masterdata
