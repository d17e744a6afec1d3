#include "DocumentWindow.h"
#include "DataGrid.h"
#include "GridLayout.h"
#include "MessageBox.h"
#include "PublishedDataset.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Schema.h"

#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::ui {

DocumentWindow::DocumentWindow(RecordSpec spec, LinesSpec lines, QWidget *parent)
    : RecordWindow(std::move(spec), parent), m_linesSpec(std::move(lines))
{
    m_lines = new DataSet(this);
    m_lines->setUpdateTable(m_linesSpec.table, m_linesSpec.keyFields);
    // The lines follow the header's current row and are written with it.
    m_lines->setQuery(m_linesSpec.sql);
    m_lines->setMaster(data(), {{m_linesSpec.linkField, this->spec().numberField}}, m_linesSpec.cascade);
    controller()->setSets({data(), m_lines});
    if (!m_linesSpec.reportDataset.isEmpty())
        m_published = std::make_unique<PublishedDataset>(m_linesSpec.reportDataset, m_lines);

    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("pc") + m_linesSpec.table);
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    m_linesGrid = new DataGrid(page);
    m_linesGrid->setObjectName(m_linesSpec.gridName.isEmpty() ? QStringLiteral("dbgrdh") + m_linesSpec.table : m_linesSpec.gridName);
    m_linesGrid->setDataSet(m_lines);
    m_linesGrid->setEditable(false);
    controller()->addEditableGrid(m_linesGrid);
    if (!m_linesSpec.emptyText.isEmpty())
        m_linesGrid->setEmptyText(m_linesSpec.emptyText);
    v->addWidget(m_linesGrid);
    tabs->addTab(page, m_linesSpec.pageCaption);
    // Header form on top, lines in the middle, the document list below.
    splitter()->insertWidget(1, tabs);
    splitter()->setStretchFactor(1, 2);

    TDicGrid settings;
    Guard(this, [&] { BuildGrid(settings, m_linesGrid, m_linesSpec.gridId); });

    toolBar()->addSeparator();
    addCommand(QStringLiteral("btnNewLine"), QStringLiteral("增行 &U"), QString(), When::Edit, [this] { cmdAddLine(); });
    addCommand(QStringLiteral("btnDelLine"), QStringLiteral("删行 &I"), QString(), When::Edit, [this] { cmdDeleteLine(); });
    addCommand(QStringLiteral("btnUpLine"), QStringLiteral("上移 &U"), QString(), When::Always, [this] { cmdLineUp(); });
    addCommand(QStringLiteral("btnDownLine"), QStringLiteral("下移 &D"), QString(), When::Always, [this] { cmdLineDown(); });

    connect(m_linesGrid, &DataGrid::appendRequested, this, [this] {
        if (isEditing())
            cmdAddLine();
    });
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::cmdAddLine()
{
    if (!isEditing())
        return;
    Guard(this, [this] {
        m_lines->append();
        onNewLine();
    });
}

void DocumentWindow::cmdDeleteLine()
{
    if (!isEditing() || m_lines->currentRow() < 0)
        return;
    Guard(this, [this] {
        const bool saved = m_lines->rowStatus(m_lines->currentRow()) != DataSet::RowStatus::Inserted;
        if (m_linesSpec.deleteAtOnce && saved) {
            // Gone from the database now, with what hangs on it.
            m_lines->deleteNow();
            return;
        }
        // Removed from the document now, from the database when it is saved.
        m_lines->deleteRow();
    });
}

void DocumentWindow::moveLine(int by)
{
    const int r = m_lines->currentRow();
    const int to = r + by;
    if (r < 0 || to < 0 || to >= m_lines->rowCount())
        return;
    Guard(this, [&] {
        m_lines->swapRows(r, to);
        if (m_linesSpec.orderField.isEmpty() || isEditing())
            return; // written with the document
        // Browsing: the new order is written at once.
        if (m_lines->numberRows(m_linesSpec.orderField)) {
            try {
                m_lines->applyUpdates();
            } catch (...) {
                m_lines->cancelUpdates();
                throw;
            }
        }
    });
}

void DocumentWindow::cmdLineUp() { moveLine(-1); }
void DocumentWindow::cmdLineDown() { moveLine(1); }

QList<DataSet *> DocumentWindow::setsToWrite() { return {data(), m_lines}; }

void DocumentWindow::beforeWrite()
{
    // The lines keep their order as shown.
    if (!m_linesSpec.orderField.isEmpty())
        m_lines->numberRows(m_linesSpec.orderField);
}

void DocumentWindow::afterStateChange(bool editing)
{
    Q_UNUSED(editing);
}

} // namespace qx::ui
