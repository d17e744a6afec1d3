#include "DocumentWindow.h"
#include "DataGrid.h"
#include "GridLayout.h"
#include "MessageBox.h"
#include "PublishedDataset.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"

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

    connect(data(), &DataSet::currentChanged, this, [this] {
        if (!isEditing())
            loadLines();
    });
    connect(data(), &DataSet::opened, this, [this] { loadLines(); });
    connect(m_linesGrid, &DataGrid::appendRequested, this, [this] {
        if (isEditing())
            cmdAddLine();
    });
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::loadLines()
{
    Guard(this, [this] {
        const QString number = data()->isOpen() && data()->currentRow() >= 0 ? data()->field(spec().numberField).toString() : QString();
        m_lines->setQuery(m_linesSpec.sql, {number});
        m_lines->open();
    });
}

void DocumentWindow::cmdAddLine()
{
    if (!isEditing())
        return;
    Guard(this, [this] {
        if (!m_lines->isOpen())
            loadLines();
        m_lines->append();
        m_lines->setField(m_linesSpec.linkField, data()->field(spec().numberField));
        onNewLine();
    });
}

void DocumentWindow::cmdDeleteLine()
{
    if (!isEditing() || m_lines->currentRow() < 0)
        return;
    // Removed from the document now, from the database when it is saved.
    Guard(this, [this] { m_lines->deleteRow(); });
}

void DocumentWindow::cmdLineUp()
{
    const int r = m_lines->currentRow();
    if (r > 0)
        Guard(this, [&] { m_lines->swapRows(r, r - 1); });
}

void DocumentWindow::cmdLineDown()
{
    const int r = m_lines->currentRow();
    if (r >= 0 && r + 1 < m_lines->rowCount())
        Guard(this, [&] { m_lines->swapRows(r, r + 1); });
}

QList<DataSet *> DocumentWindow::setsToWrite() { return {data(), m_lines}; }

void DocumentWindow::beforeWrite()
{
    // The lines carry the number the header is saved under, and their
    // order as shown.
    m_lines->post();
    const QVariant number = data()->field(spec().numberField);
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        const bool needNumber = m_lines->value(r, m_linesSpec.linkField) != number;
        const bool needOrder = !m_linesSpec.orderField.isEmpty() && m_lines->value(r, m_linesSpec.orderField).toInt() != r + 1;
        if (needNumber)
            m_lines->setValue(r, m_lines->fieldIndex(m_linesSpec.linkField), number);
        if (needOrder)
            m_lines->setValue(r, m_lines->fieldIndex(m_linesSpec.orderField), r + 1);
    }
    m_lines->post();
}

void DocumentWindow::deleteRecord()
{
    const QString number = data()->field(spec().numberField).toString();
    const QString table = Db::checkedTable(m_linesSpec.table);
    const QString link = Db::checkedColumn(m_linesSpec.table, m_linesSpec.linkField);
    // Header and lines go together or not at all.
    data()->deleteRow();
    {
        Transaction tx;
        Query(QStringLiteral("delete from %1 where %2 = ?").arg(table, link), {number});
        DataSet::applyAll({data()});
        tx.commit();
    }
    loadLines();
}

void DocumentWindow::afterStateChange(bool editing)
{
    if (!m_lines)
        return;
    m_linesGrid->setEditable(editing);
    if (!editing && m_lines->isOpen() && !m_lines->hasPendingChanges())
        loadLines();
}

} // namespace qx::ui
