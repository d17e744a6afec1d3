/*
 * Lets the user map spreadsheet column headers to the fields of an import target, then runs the
 * import. ImportIntoGrid asks for a file, resolves the target and opens the workbook, then shows
 * TfrmImport. The dialog reads the chosen sheet and offers its headers as choices for XLSField,
 * and it loads the saved mapping rows from DicGrids on its first show. runImport saves the edited
 * mapping first, then calls import::ImportSheet with a progress callback that pumps events so
 * Cancel or closing can set m_cancel. After rows are inserted, open lists of the table go back to
 * their first page.
 */
#include "ImportFrm.h"
#include "MasterList.h"

#include "core/DataSet.h"
#include "core/Error.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::masterdata {

namespace {

// Open lists of the table show the imported rows without a manual 刷新;
// a list in the middle of an edit is left alone.
void refreshOpenLists(const QString &table)
{
    // Every widget in the application is scanned, and only MasterList widgets whose pager table
    // matches case-insensitively are touched.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *list = qobject_cast<MasterList *>(w))
            if (list->spec().pager.table.compare(table, Qt::CaseInsensitive) == 0) {
                // An editor counts as busy only when it is both visible and editing, so a hidden
                // editor still in edit state does not hold the refresh back.
                const auto editors = list->findChildren<MasterEditor *>();
                if (std::none_of(editors.cbegin(), editors.cend(), [](MasterEditor *e) { return e->isVisible() && e->isEditing(); }))
                    ui::Guard(list, [list] { list->firstPage(); });
            }
}

} // namespace

// Shown after the exception message when the import throws.
QString ImportFailedText()
{
    return QStringLiteral("导入操作失败，请尝试遵循一下步骤解决问题：\r\n\r\n"
                          "1、确保“名称”、“编号”等字段的非空性、唯一性；\r\n"
                          "2、确保各个字段的数据类型匹配，避免文本及数字混淆；\r\n"
                          "3、确保字段映射的设置是合法的；\r\n"
                          "4、联系软件供应商，我们会提供必要的帮助。");
}

// The first filter entry matches all three formats and the others match one each; ChooseOpenFile
// uses it in ImportIntoGrid.
QString ImportFileFilter()
{
    return QStringLiteral("电子表格 (*.xlsx *.xls *.csv);;Microsoft Excel 工作簿 (*.xlsx);;"
                          "Microsoft Excel 97-2003 工作簿 (*.xls);;Comma separated values (*.csv)");
}

TfrmImport::TfrmImport(const import::Target &target, std::unique_ptr<sheet::Workbook> book, const QString &fileName,
                       QWidget *parent)
    : QDialog(parent), m_target(target), m_book(std::move(book)), m_fileName(fileName)
{
    setObjectName(QStringLiteral("TfrmImport"));
    setWindowTitle(QStringLiteral("设置字段映射"));
    // The dialog deletes itself when closed, so the dialog created in ImportIntoGrid needs no
    // matching delete.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(6);
    auto *file = new QLabel(QStringLiteral("文件：") + QFileInfo(fileName).fileName(), this);
    file->setObjectName(QStringLiteral("lblFile"));
    lay->addWidget(file);
    m_lblImport = new QLabel(this);
    m_lblImport->setObjectName(QStringLiteral("lblImport"));
    lay->addWidget(m_lblImport);
    auto *hint = new QLabel(QStringLiteral("程序无法预估进度，请耐心等待完成提示。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setStyleSheet(QStringLiteral("color:#2F5597"));
    lay->addWidget(hint);

    auto *sheetRow = new QHBoxLayout;
    auto *lblSheet = new QLabel(QStringLiteral("表名："), this);
    m_cbbImport = new QComboBox(this);
    m_cbbImport->setObjectName(QStringLiteral("cbbImport"));
    // Combo positions match the indexes passed to m_book->read in selectSheet.
    m_cbbImport->addItems(m_book->sheetNames());
    lblSheet->setBuddy(m_cbbImport);
    sheetRow->addWidget(lblSheet);
    sheetRow->addWidget(m_cbbImport, 1);
    lay->addLayout(sheetRow);

    m_data = new DataSet(this);
    // Rows are keyed by GridID, GridUser and FieldName, so applyUpdates in runImport writes the
    // chosen XLSField back to the matching DicGrids row.
    m_data->setUpdateTable(QStringLiteral("DicGrids"), {QStringLiteral("GridID"), QStringLiteral("GridUser"), QStringLiteral("FieldName")});
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhImport"));
    m_grid->setDataSet(m_data);
    ui::TDicGrid settings;
    ui::BuildGrid(settings, m_grid, -1);
    ui::GridColumn caption;
    caption.field = QStringLiteral("Caption");
    caption.caption = QStringLiteral("字段");
    caption.width = 130;
    caption.readOnly = true;
    ui::GridColumn header;
    header.field = QStringLiteral("XLSField");
    header.caption = QStringLiteral("对应的表格列标题");
    header.width = 200;
    header.buttonStyle = 2;
    ui::GridColumn field;
    field.field = QStringLiteral("FieldName");
    field.caption = QStringLiteral("数据表列");
    field.width = 140;
    field.readOnly = true;
    // Only XLSField can be edited; Caption and FieldName are read-only labels for the mapping.
    m_grid->setColumns({caption, header, field});
    ui::GridOptions o = m_grid->options();
    o.showRecNo = true;
    o.rowHighlight = true;
    m_grid->setOptions(o);
    m_grid->setEditable(true);
    lay->addWidget(m_grid, 1);

    auto *progressRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbImport"));
    m_btnCancel = new QPushButton(QStringLiteral("取消 (&C)"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_btnCancel);
    lay->addLayout(progressRow);

    auto *buttons = new QHBoxLayout;
    m_btnHelp = new QPushButton(QStringLiteral("帮助文件 (&H)"), this);
    m_btnHelp->setObjectName(QStringLiteral("btnHelp"));
    m_btnImport = new QPushButton(QStringLiteral("导入 (&I)"), this);
    m_btnImport->setObjectName(QStringLiteral("btnImport"));
    m_btnQuit = new QPushButton(QStringLiteral("退出 (&Q)"), this);
    m_btnQuit->setObjectName(QStringLiteral("btnQuit"));
    buttons->addWidget(m_btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(m_btnImport);
    buttons->addWidget(m_btnQuit);
    lay->addLayout(buttons);

    connect(m_btnImport, &QPushButton::clicked, this, [this] { runImport(); });
    connect(m_btnQuit, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { cancelImport(); });
    // The index check skips a reload when the combo is set to the sheet already loaded.
    connect(m_cbbImport, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i != m_sheetIndex)
            selectSheet(i);
    });
    // The progress bar and Cancel start hidden until an import runs.
    setRunning(false);
    resize(560, 520);
    // Sheet 0 is read during construction, so the row count and pick list are ready before the
    // mapping rows load in showEvent.
    selectSheet(0);
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_loaded limits the DicGrids query to the first show, so showing the dialog again keeps
    // unsaved edits in the grid.
    if (m_loaded)
        return;
    m_loaded = true;
    ui::Guard(this, [this] {
        // Rows are limited to the target grid and the default grid user, ordered by ShowID.
        m_data->setQuery(QStringLiteral("select Caption, XLSField, FieldName, GridID, GridUser from DicGrids "
                                        "where GridID = ? and GridUser = ? order by ShowID"),
                         {m_target.gridId, QString::fromUtf16(ui::kDefaultGridUser)});
        m_data->open();
        m_data->fetchAll();
    });
}

void TfrmImport::selectSheet(int index)
{
    ui::Guard(this, [&] {
        // A sheet that cannot be read leaves nothing to import from.
        m_sheet = sheet::Sheet();
        // The index is set before the read, so after a failed read it names the unreadable sheet
        // while m_sheet stays empty.
        m_sheetIndex = index;
        m_sheet = m_book->read(index);
    });
    // When the call comes from the constructor rather than the combo, the combo is moved to match,
    // and the blocker keeps that change from calling selectSheet again.
    if (m_cbbImport->currentIndex() != index) {
        const QSignalBlocker block(m_cbbImport);
        m_cbbImport->setCurrentIndex(index);
    }
    // The header row is not counted and the result is floored at 0: one used row gives 0, and an
    // empty sheet gives 0 rather than -1.
    m_lblImport->setText(QStringLiteral("Excel中共有 %1 条数据。").arg(std::max(0, m_sheet.usedRows() - 1)));
    // A sparse sheet has many columns without a header: no entries for them.
    QStringList headers = m_sheet.headers();
    headers.removeAll(QString());
    // The leading empty entry lets a field be left unmapped.
    m_grid->setColumnPickList(QStringLiteral("XLSField"), QStringList{QString()} + headers);
}

// While running, the mapping, the sheet choice, Import and Quit are disabled; Help stays enabled.
void TfrmImport::setRunning(bool running)
{
    m_running = running;
    m_progress->setVisible(running);
    m_btnCancel->setVisible(running);
    m_btnImport->setEnabled(!running);
    m_btnQuit->setEnabled(!running);
    m_cbbImport->setEnabled(!running);
    m_grid->setEnabled(!running);
}

void TfrmImport::runImport()
{
    // The flag also stops a second import that could start from events processed inside the
    // progress callback.
    if (m_running)
        return;
    // The chosen headers are kept for next time, whatever the import does.
    if (!ui::Guard(this, [this] {
            // A cell still being edited is posted first; otherwise the last header chosen would
            // not be saved.
            if (m_data->state() != DataSet::State::Browse)
                m_data->post();
            if (m_data->hasPendingChanges())
                m_data->applyUpdates();
        }))
        return;
    // The check stops the import when no sheet has been chosen.
    if (m_cbbImport->currentIndex() < 0 || m_sheetIndex < 0) {
        ui::Info(this, QStringLiteral("请选择对应的数据表后再试"));
        return;
    }
    import::Outcome outcome;
    QString failure;
    m_cancel = false;
    setRunning(true);
    // A 0..0 range shows a busy bar until the callback reports a total.
    m_progress->setRange(0, 0);
    try {
        // The first call that carries a total sets the range, and processEvents lets Cancel and
        // close clicks run; returning false asks ImportSheet to stop.
        outcome = import::ImportSheet(m_sheet, m_target, false, [this](int done, int total) {
            if (m_progress->maximum() != total)
                m_progress->setRange(0, total);
            m_progress->setValue(done);
            QApplication::processEvents();
            return !m_cancel.load();
        });
    } catch (const Error &e) {
        // Only Error and std::exception are turned into a message; any other exception leaves this
        // method with the dialog still marked as running.
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // Reached after success, cancel and caught failures alike, so the dialog becomes usable again
    // before any message box.
    setRunning(false);
    if (!failure.isEmpty()) {
        ui::Info(this, failure + QStringLiteral("\r\n\r\n") + ImportFailedText());
        return;
    }
    if (outcome.result.cancelled) {
        ui::Info(this, QStringLiteral("导入已取消，没有写入任何数据。"));
        return;
    }
    // Lists are refreshed only when rows were written.
    if (outcome.result.inserted > 0)
        refreshOpenLists(m_target.table);
    ui::Info(this, import::SummaryText(outcome));
}

// Only sets the flag; the import stops at its next progress callback.
void TfrmImport::cancelImport() { m_cancel = true; }

void TfrmImport::reject()
{
    // Closing while rows are being written stops the import first.
    if (m_running) {
        // The dialog stays open; once the import has stopped, it can be closed with a second
        // request.
        m_cancel = true;
        return;
    }
    QDialog::reject();
}

void ImportIntoGrid(QWidget *parent, int gridId)
{
    const QString file = ui::ChooseOpenFile(parent, ImportFileFilter());
    // An empty path means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    ui::Guard(parent, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::unique_ptr<sheet::Workbook> book;
        import::Target target;
        try {
            target = import::TargetForGrid(gridId);
            book = sheet::OpenWorkbook(file);
        } catch (...) {
            // The wait cursor is restored before rethrowing, so a failure in TargetForGrid or
            // OpenWorkbook does not leave it set.
            QApplication::restoreOverrideCursor();
            throw;
        }
        auto *dlg = new TfrmImport(target, std::move(book), file, parent);
        // The cursor stays busy through construction because the constructor already reads sheet
        // 0.
        QApplication::restoreOverrideCursor();
        ui::RunDialog(dlg);
    });
}

} // namespace qx::masterdata
