/*
 * DataGrid is a QTableView over a qx::DataSet. It wraps the data in a DataSetModel and a GridModel
 * and draws with its own headers and delegate. m_columns is indexed by model column and is either
 * given by the caller or built from the data's fields. A column change runs the same steps each
 * time: GridModel begin/endColumnChange, applyColumnLayout, syncFrozen, updateFilterEditors and
 * invalidateFooter. An optional overlay view shares the grid's model and selection model to keep
 * the first columns fixed, and a footer bar sits under the rows. The grid's current row and the
 * data set's current row follow each other both ways, and m_syncing stops each side from echoing
 * the other.
 */
#include "DataGrid.h"
#include "DataGrid_p.h"
#include "MessageBox.h"
#include "PopupPlace.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QSqlError>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

namespace qx::ui {

namespace {

// One factory shared by every grid. runCellButton tests it for being set before calling it.
DataGrid::GoodsDropDownFactory &goodsFactory()
{
    static DataGrid::GoodsDropDownFactory f;
    return f;
}

} // namespace

// ------------------------------------------------------------ the grid

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    m_emptyText = QStringLiteral("没有数据");
    m_header = new GridHeader(this, this);
    setHorizontalHeader(m_header);
    m_indicator = new IndicatorHeader(this, this);
    setVerticalHeader(m_indicator);
    setItemDelegate(new GridDelegate(this));
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Row height is the font height plus padding, and it cannot be shrunk below the font height
    // plus 4.
    m_indicator->setDefaultSectionSize(fontMetrics().height() + 8);
    m_indicator->setMinimumSectionSize(fontMetrics().height() + 4);
    // Starts with no source, so an empty grid still has a model until setDataSet runs.
    m_model = new GridModel(this, nullptr);
    setModel(m_model);
    m_footerBar = new FooterBar(this);
    m_footerBar->hide();

    connect(m_header, &GridHeader::titleClicked, this, [this](int l, bool add) {
        if (l >= 0 && l < m_columns.size())
            titleClick(m_columns.at(l).field, add);
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int l, int, int size) {
        // Hiding a column reports a size of 0: that is no new width.
        if (size > 0 && !isColumnHidden(l)) {
            // A width dragged by the user is stored back into m_columns. Resizes made by the grid
            // itself (m_fitting) and autofit widths are not stored, so applyAutoFit always scales
            // from the preferred widths.
            if (!m_fitting && !m_options.autoFit && l < m_columns.size())
                m_columns[l].width = size;
            if (m_frozen && m_frozen->columnWidth(l) != size)
                m_frozen->setColumnWidth(l, size);
        }
        layoutOverlays();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        // Moving a main header section reorders the frozen view's columns to match.
        syncFrozen();
        layoutOverlays();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Filter editors and footer cells are placed from the scroll position, so they move with
        // horizontal scrolling.
        m_header->updateFilterEditors();
        m_footerBar->update();
    });
    // Applies the default options to the headers and edit triggers.
    applyOptions();
}

DataGrid::~DataGrid()
{
    // Hidden while still a grid: hiding asks the headers' size, and they ask the grid.
    hide();
    // Data signals arriving during teardown must not reach this half-destroyed grid.
    for (const auto &c : std::as_const(m_dataConnections))
        disconnect(c);
    // Widgets that would report losing the focus while the grid goes away.
    for (QWidget *w : viewport()->findChildren<QWidget *>())
        if (w->property("qxGridEditor").toBool() && w->isVisible())
            closeEditor(w, QAbstractItemDelegate::NoHint);
    m_header->removeFilterEditors();
    if (m_frozenHeader)
        m_frozenHeader->removeFilterEditors();
    if (m_find)
        delete m_find;
}

static QList<GridColumn> autoColumnsFor(const qx::DataSet *data, const QHash<QString, QString> &captions);

void DataGrid::setGoodsDropDownFactory(GoodsDropDownFactory factory) { goodsFactory() = std::move(factory); }
const DataGrid::GoodsDropDownFactory &DataGrid::goodsDropDownFactory() { return goodsFactory(); }

void DataGrid::setDataSet(qx::DataSet *data)
{
    // The old data set's connections go first, so it can no longer update this grid.
    for (const auto &c : std::as_const(m_dataConnections))
        disconnect(c);
    m_dataConnections.clear();
    m_data = data;
    qx::DataSetModel *oldSource = m_source;
    GridModel *oldModel = m_model;
    m_source = data ? new qx::DataSetModel(data, this) : nullptr;
    // Automatic columns are rebuilt before the new GridModel is made, so the model sees the new
    // column list from the start.
    if (m_autoColumns)
        m_columns = autoColumnsFor(data, m_autoCaptions);
    m_model = new GridModel(this, m_source);
    // The view is switched to the new model before the old model and source are deleted. The old
    // GridModel goes before the DataSetModel it wraps.
    setModel(m_model);
    delete oldModel;
    delete oldSource;
    if (data) {
        m_dataConnections << connect(data, &qx::DataSet::currentChanged, this, &DataGrid::onDataCurrentChanged);
        // A detail set learns its fields when it first follows its master,
        // without being opened: automatic columns follow on any new rows.
        const auto followFields = [this] {
            if (m_autoColumns && m_data) {
                QStringList now;
                for (const GridColumn &c : std::as_const(m_columns))
                    now << c.field;
                // The field lists are compared in order and case-sensitively. Columns are rebuilt
                // only when they differ.
                if (now != m_data->fieldNames())
                    setAutoColumns();
            }
        };
        m_dataConnections << connect(data, &qx::DataSet::rowsReset, this, followFields);
        // A freshly opened set has new rows, so the grid's filters and sort are applied again and
        // the current row is resynced.
        m_dataConnections << connect(data, &qx::DataSet::opened, this, [this, followFields] {
            followFields();
            m_model->refreshColumns();
            if (!m_filters.isEmpty())
                applyFilters();
            if (!m_sort.isEmpty())
                applySort();
            invalidateFooter();
            syncCurrentFromData();
        });
        m_dataConnections << connect(data, &qx::DataSet::stateChanged, this, [this] { m_indicator->viewport()->update(); });
        for (auto sig : {&qx::DataSet::rowsReset, &qx::DataSet::closed})
            m_dataConnections << connect(data, sig, this, &DataGrid::invalidateFooter);
        m_dataConnections << connect(data, &qx::DataSet::filterChanged, this, &DataGrid::onDataFilterChanged);
        m_dataConnections << connect(data, &qx::DataSet::rowInserted, this, &DataGrid::invalidateFooter);
        m_dataConnections << connect(data, &qx::DataSet::rowRemoved, this, &DataGrid::invalidateFooter);
        m_dataConnections << connect(data, &qx::DataSet::valueChanged, this, &DataGrid::invalidateFooter);
        // Detaching when the data set is destroyed keeps m_data from pointing at a deleted object.
        m_dataConnections << connect(data, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    applyColumnLayout();
    syncFrozen();
    m_header->updateFilterEditors();
    invalidateFooter();
    syncCurrentFromData();
}

// ---- columns

void DataGrid::rebuildModelColumns()
{
    // The begin/end pair with nothing changed between them makes the model announce its columns
    // again. The usual steps then follow.
    m_model->beginColumnChange();
    m_model->endColumnChange();
    applyColumnLayout();
    syncFrozen();
    m_header->updateFilterEditors();
    invalidateFooter();
    syncCurrentFromData();
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->beginColumnChange();
    m_autoColumns = false;
    // m_columns is replaced between begin and end, so the model reports the new column count only
    // when the change ends.
    m_columns = columns;
    m_model->endColumnChange();
    applyColumnLayout();
    syncFrozen();
    m_header->updateFilterEditors();
    invalidateFooter();
    syncCurrentFromData();
}

void DataGrid::addColumn(const GridColumn &column)
{
    // Under automatic columns the list starts empty, so the added column becomes the only column.
    QList<GridColumn> cols = m_autoColumns ? QList<GridColumn>() : m_columns;
    cols << column;
    setColumns(cols);
}

void DataGrid::clearColumns() { setColumns({}); }

// One column per field, as wide as its kind of value needs.
static QList<GridColumn> autoColumnsFor(const qx::DataSet *data, const QHash<QString, QString> &captions)
{
    QList<GridColumn> cols;
    if (!data || !data->isOpen())
        return cols;
    for (const QString &f : data->fieldNames()) {
        GridColumn c;
        c.field = f;
        c.caption = captions.value(f.toLower(), f);
        switch (data->fieldType(data->fieldIndex(f))) {
        case qx::ColType::Int:
        case qx::ColType::Float: c.width = 80; break;
        case qx::ColType::Date: c.width = 90; break;
        case qx::ColType::DateTime: c.width = 140; break;
        default: c.width = 110; break;
        }
        cols << c;
    }
    return cols;
}

void DataGrid::setAutoCaptions(const QHash<QString, QString> &captions)
{
    m_autoCaptions.clear();
    // Keys are stored lower-cased to match the lookup in autoColumnsFor.
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        m_autoCaptions.insert(it.key().toLower(), it.value());
    if (m_autoColumns)
        setAutoColumns();
}

void DataGrid::setAutoColumns()
{
    const QList<GridColumn> cols = autoColumnsFor(m_data, m_autoCaptions);
    m_model->beginColumnChange();
    m_columns = cols;
    m_autoColumns = true;
    m_model->endColumnChange();
    applyColumnLayout();
    syncFrozen();
    m_header->updateFilterEditors();
    invalidateFooter();
}

void DataGrid::applyColumnLayout()
{
    // While m_fitting is true the sectionResized handler stores no width. Hidden columns still get
    // their width, so showing one later restores it.
    m_fitting = true;
    for (int i = 0; i < m_columns.size(); ++i) {
        setColumnHidden(i, !m_columns.at(i).visible);
        setColumnWidth(i, std::max(kMinSection, m_columns.at(i).width));
    }
    m_fitting = false;
    applyAutoFit();
    updateGeometries();
}

const GridColumn *DataGrid::column(const QString &field) const
{
    const int i = columnOf(field);
    return i >= 0 ? &m_columns.at(i) : nullptr;
}

int DataGrid::columnOf(const QString &field) const
{
    // Case-insensitive, and the first match wins. An unknown field gives -1.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList DataGrid::visibleFields() const
{
    QStringList out;
    // Follows the header's visual order, so columns moved by the user come out in their shown
    // order.
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        if (l >= 0 && l < m_columns.size() && m_columns.at(l).visible)
            out << m_columns.at(l).field;
    }
    return out;
}

QString DataGrid::columnCaption(const QString &field) const
{
    const GridColumn *c = column(field);
    if (!c)
        return QString();
    const QString caption = c->caption.isEmpty() ? c->field : c->caption;
    if (!m_options.multiTitle)
        return caption;
    // Multi-level captions use '|' between levels. Example: "Sales||Qty" splits to "Sales", "",
    // "Qty", loses the empty part and becomes "Sales-Qty".
    QStringList parts = caption.split(QLatin1Char('|'));
    parts.removeAll(QString());
    return parts.join(QLatin1Char('-'));
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    const int i = columnOf(field);
    if (i < 0)
        return;
    m_columns[i].visible = visible;
    setColumnHidden(i, !visible);
    applyAutoFit();
    syncFrozen();
    m_header->updateFilterEditors();
    updateGeometries();
    m_header->viewport()->update();
    m_footerBar->update();
}

void DataGrid::setColumnReadOnly(const QString &field, bool readOnly)
{
    const int i = columnOf(field);
    if (i >= 0)
        m_columns[i].readOnly = readOnly;
}

bool DataGrid::isColumnReadOnly(const QString &field) const
{
    const GridColumn *c = column(field);
    return c && c->readOnly;
}

void DataGrid::setColumnPickList(const QString &field, const QStringList &items, int rows)
{
    const int i = columnOf(field);
    if (i >= 0) {
        m_columns[i].pickList = items;
        m_columns[i].pickRows = rows;
    }
}

QString DataGrid::displayText(int row, const QString &field) const
{
    if (!m_data)
        return QString();
    const int dc = m_data->fieldIndex(field);
    const GridColumn *c = column(field);
    return CellText(m_data->value(row, dc), m_data->fieldType(dc), c ? c->displayFormat : QString(), m_options.drawMemoText);
}

qx::ColType DataGrid::fieldType(const QString &field) const
{
    return m_data ? m_data->fieldType(m_data->fieldIndex(field)) : qx::ColType::Text;
}

// ---- options

void DataGrid::setOptions(const GridOptions &options)
{
    const bool filterWasOn = m_options.filterRow;
    m_options = options;
    // Switching the filter row off while filters are set clears them and reapplies, so rows hidden
    // by those filters come back.
    if (filterWasOn && !options.filterRow && !m_filters.isEmpty()) {
        m_filters.clear();
        applyFilters();
    }
    applyOptions();
}

void DataGrid::applyOptions()
{
    setFrameShape(m_options.flat ? QFrame::Box : QFrame::StyledPanel);
    setFrameShadow(m_options.flat ? QFrame::Plain : QFrame::Sunken);
    setProperty("flat", m_options.flat);
    m_header->setProperty("raised", m_options.fixed3D);
    setSelectionBehavior(m_options.rowSelect ? SelectRows : SelectItems);
    // Cells open for editing only when the window allows editing and the options do.
    setEditTriggers(m_editable && m_options.editing
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
    m_header->setSectionsMovable(m_options.columnMove);
    // Autofit always fills the width, so it needs no horizontal scroll bar.
    setHorizontalScrollBarPolicy(m_options.autoFit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Leaving autofit puts the stored preferred widths back on the visible columns.
    if (!m_options.autoFit) {
        m_fitting = true;
        for (int i = 0; i < m_columns.size(); ++i)
            if (!isColumnHidden(i) && columnWidth(i) != m_columns.at(i).width)
                setColumnWidth(i, std::max(kMinSection, m_columns.at(i).width));
        m_fitting = false;
    }
    applyAutoFit();
    updateGeometries();
    syncFrozen();
    m_header->updateFilterEditors();
    m_header->viewport()->update();
    m_indicator->viewport()->update();
    viewport()->update();
}

void DataGrid::applyAutoFit()
{
    // m_fitting also blocks nested calls made through the resize handler.
    if (!m_options.autoFit || m_fitting)
        return;
    const int avail = viewport()->width();
    QList<int> shown;
    int total = 0;
    for (int i = 0; i < m_columns.size(); ++i)
        if (!isColumnHidden(i)) {
            shown << i;
            total += std::max(kMinSection, m_columns.at(i).width);
        }
    if (shown.isEmpty() || total <= 0 || avail <= 0)
        return;
    m_fitting = true;
    int used = 0;
    for (int k = 0; k < shown.size(); ++k) {
        const int i = shown.at(k);
        // Each visible column gets its share of the viewport width in proportion to its preferred
        // width, and the last one takes the remainder so rounding leaves no gap. Example: avail
        // 600 and widths 100, 200, 100 give 150, 300 and 600−450 = 150. The product is taken in
        // qint64 so width × avail cannot overflow an int.
        int w = k + 1 == shown.size() ? avail - used
                                      : int(qint64(std::max(kMinSection, m_columns.at(i).width)) * avail / total);
        w = std::max(kMinSection, w);
        if (columnWidth(i) != w)
            setColumnWidth(i, w);
        used += w;
    }
    m_fitting = false;
}

void DataGrid::setGridBackground(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
    // The frozen overlay gets the same colour so both parts of the grid match.
    if (m_frozen)
        m_frozen->setPalette(pal);
}

void DataGrid::setEditable(bool editable)
{
    // An editor still open when the window leaves editing is dropped, not saved.
    if (!editable)
        for (QWidget *w : viewport()->findChildren<QWidget *>())
            if (w->property("qxGridEditor").toBool() && w->isVisible())
                closeEditor(w, QAbstractItemDelegate::RevertModelCache);
    m_editable = editable;
    applyOptions();
}

bool DataGrid::isCellEditable(int row, int modelColumn) const
{
    if (!m_editable || !m_options.editing || !m_data || !m_data->isOpen())
        return false;
    if (modelColumn < 0 || modelColumn >= m_columns.size() || row < 0)
        return false;
    const GridColumn &c = m_columns.at(modelColumn);
    // A column bound to no field of the data set is never editable.
    return !c.readOnly && m_data->fieldIndex(c.field) >= 0;
}

int DataGrid::titleLevels() const
{
    if (!m_options.multiTitle)
        return 1;
    int levels = 1;
    for (const GridColumn &c : m_columns)
        if (c.visible)
            levels = std::max(levels, int(c.caption.count(QLatin1Char('|'))) + 1);
    return levels;
}

// ---- sorting

void DataGrid::titleClick(const QString &field, bool add)
{
    if (columnOf(field) < 0)
        return;
    // The signal is sent even when sort marking is off. A field that is not a column is ignored.
    emit titleClicked(field);
    if (!m_options.autoSortMarking && !m_options.multiSortMarking)
        return;
    int at = -1;
    for (int i = 0; i < m_sort.size(); ++i)
        if (m_sort.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            at = i;
    // Example: with multi marking, an add-click on a field already in the list flips its direction
    // and a new field is appended ascending. A plain click on the only sort field flips it, and on
    // any other field it replaces the whole list with that field ascending.
    if (m_options.multiSortMarking && add) {
        if (at >= 0)
            m_sort[at].ascending = !m_sort.at(at).ascending;
        else
            m_sort.append({field, true});
    } else if (m_sort.size() == 1 && at == 0) {
        m_sort[0].ascending = !m_sort.at(0).ascending;
    } else {
        m_sort = {{field, true}};
    }
    applySort();
}

void DataGrid::setSortFields(const QList<SortField> &fields)
{
    m_sort = fields;
    applySort();
}

void DataGrid::applySort()
{
    // Headers repaint first so the sort marks change even with no open data.
    m_header->viewport()->update();
    if (m_frozenHeader)
        m_frozenHeader->viewport()->update();
    if (!m_data || !m_data->isOpen())
        return;
    QList<qx::DataSet::SortKey> keys;
    for (const SortField &s : std::as_const(m_sort)) {
        const int col = m_data->fieldIndex(s.field);
        // Sort fields missing from the data set are skipped rather than failing the sort.
        if (col >= 0)
            keys.append({col, s.ascending});
    }
    Guard(this, [&] { m_data->sortBy(keys); });
}

// ---- look

void DataGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

int DataGrid::firstVisibleColumn() const
{
    // Returns the first column in visual order that is not hidden, or -1.
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        if (!isColumnHidden(l))
            return l;
    }
    return -1;
}

bool DataGrid::isFrozenColumn(int modelColumn) const
{
    if (!m_frozen || m_options.frozenCols <= 0)
        return false;
    return m_frozen->isVisible() && !m_frozen->isColumnHidden(modelColumn) && !isColumnHidden(modelColumn);
}

int DataGrid::frozenColumnCount() const
{
    if (!m_frozen || m_frozen->isHidden())
        return 0;
    int n = 0;
    for (int i = 0; i < m_columns.size(); ++i)
        if (isFrozenColumn(i))
            ++n;
    return n;
}

int DataGrid::frozenWidth() const
{
    if (!m_frozen || m_frozen->isHidden())
        return 0;
    int w = 0;
    for (int i = 0; i < m_columns.size(); ++i)
        if (isFrozenColumn(i))
            w += columnWidth(i);
    return w;
}

void DataGrid::syncFrozen()
{
    QList<int> frozen;
    if (m_options.frozenCols > 0) {
        // The frozen columns are the first frozenCols visible columns in the order shown, not the
        // first by model index.
        for (int v = 0; v < m_header->count() && frozen.size() < m_options.frozenCols; ++v) {
            const int l = m_header->logicalIndex(v);
            if (l < m_columns.size() && !isColumnHidden(l))
                frozen << l;
        }
    }
    if (frozen.isEmpty()) {
        if (m_frozen) {
            m_frozen->hide();
            // deleteLater, because this can run from one of the overlay's own signals.
            m_frozen->deleteLater();
            m_frozen = nullptr;
            m_frozenHeader = nullptr;
        }
        return;
    }
    if (!m_frozen) {
        m_frozen = new QTableView(this);
        m_frozen->setObjectName(QStringLiteral("frozenView"));
        m_frozenHeader = new GridHeader(this, m_frozen);
        m_frozen->setHorizontalHeader(m_frozenHeader);
        m_frozen->verticalHeader()->hide();
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setHorizontalScrollMode(ScrollPerPixel);
        m_frozen->setVerticalScrollMode(ScrollPerPixel);
        m_frozen->setWordWrap(false);
        m_frozen->setCornerButtonEnabled(false);
        m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Clicks on the frozen columns are clicks on the grid.
        connect(m_frozen, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
        connect(m_frozen, &QAbstractItemView::clicked, this, &QAbstractItemView::clicked);
        connect(m_frozen, &QAbstractItemView::activated, this, &QAbstractItemView::activated);
        // So is a right click: the grid's own context menu opens there too.
        m_frozen->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_frozen, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            const QPoint global = m_frozen->viewport()->mapToGlobal(at);
            // The right-click point is mapped into the grid's viewport, so the grid's menu opens
            // at the same screen position.
            QContextMenuEvent menu(QContextMenuEvent::Mouse, viewport()->mapFromGlobal(global), global);
            QCoreApplication::sendEvent(viewport(), &menu);
        });
        // The two scroll bars follow each other. setValue with the current value emits nothing, so
        // the pair does not loop.
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozenHeader, &GridHeader::titleClicked, this, [this](int l, bool add) {
            if (l >= 0 && l < m_columns.size())
                titleClick(m_columns.at(l).field, add);
        });
        connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int l, int, int size) {
            // Resizing in the frozen header resizes the main column, and the main header's handler
            // then keeps the two widths equal.
            if (size > 0 && m_frozen && !m_frozen->isColumnHidden(l) && columnWidth(l) != size)
                setColumnWidth(l, size);
        });
    }
    if (m_frozen->model() != model())
        m_frozen->setModel(model());
    // Sharing the selection model keeps the current cell and selection the same in both views.
    if (m_frozen->selectionModel() != selectionModel())
        m_frozen->setSelectionModel(selectionModel());
    m_frozen->setItemDelegate(itemDelegate());
    m_frozen->setPalette(palette());
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setEditTriggers(editTriggers());
    m_frozen->setShowGrid(showGrid());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozenHeader->setSectionsMovable(false);
    for (int l = 0; l < m_columns.size(); ++l) {
        m_frozen->setColumnHidden(l, !frozen.contains(l));
        if (m_frozen->columnWidth(l) != columnWidth(l))
            m_frozen->setColumnWidth(l, columnWidth(l));
    }
    // Copies the main header's visual order. Example: if the main header shows logical 2 first and
    // the frozen header has it at 1, section 1 is moved to 0.
    for (int v = 0; v < m_header->count(); ++v) {
        const int from = m_frozenHeader->visualIndex(m_header->logicalIndex(v));
        if (from != v && from >= 0)
            m_frozenHeader->moveSection(from, v);
    }
    m_frozen->show();
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozenHeader->updateFilterEditors();
    layoutOverlays();
}

void DataGrid::layoutOverlays()
{
    const QRect vg = viewport()->geometry();
    if (m_frozen && !m_frozen->isHidden()) {
        const int hh = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
        // The overlay starts above the viewport by the header height, so its own header covers the
        // main header. Its width is capped at the viewport width.
        m_frozen->setGeometry(vg.left(), vg.top() - hh, std::min(frozenWidth(), vg.width()), vg.height() + hh);
        m_frozen->raise();
    }
    if (m_footer.visible) {
        const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
        // The footer sits just under the viewport and also spans the row-header width.
        m_footerBar->setGeometry(vg.left() - left, vg.bottom() + 1, vg.width() + left, m_footerBar->barHeight());
        m_footerBar->raise();
        m_footerBar->update();
    }
    m_header->updateFilterEditors();
}

void DataGrid::updateGeometries()
{
    // setViewportMargins below triggers updateGeometries again, and the flag stops that recursion.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    QTableView::updateGeometries();
    if (m_footer.visible && m_footerBar) {
        // Room for the footer under the rows: the margins QTableView just
        // set get a bottom part, and the row header and scroll range follow.
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), m_footerBar->barHeight());
        const QRect vg = viewport()->geometry();
        if (!verticalHeader()->isHidden())
            verticalHeader()->setGeometry(vg.left() - m.left(), vg.top(), m.left(), vg.height());
        if (!horizontalHeader()->isHidden())
            horizontalHeader()->setGeometry(vg.left(), vg.top() - m.top(), vg.width(), m.top());
        QScrollBar *vs = verticalScrollBar();
        vs->setPageStep(vg.height());
        // The viewport lost the footer's height, so the page step and scroll range are recomputed
        // for the shorter height.
        vs->setRange(0, std::max(0, verticalHeader()->length() - vg.height()));
    }
    layoutOverlays();
    m_inGeometry = false;
}

void DataGrid::setMinimumRows(int rows)
{
    m_minimumRows = std::max(1, rows);
    updateGeometry();
}

int DataGrid::rowsShown() const
{
    const int h = verticalHeader()->defaultSectionSize();
    // Counts whole rows. Example: a 250-pixel viewport with 25-pixel rows shows 10.
    return h > 0 ? std::max(0, viewport()->height()) / h : 0;
}

QSize DataGrid::minimumSizeHint() const
{
    const QSize base = QTableView::minimumSizeHint();
    const int titles = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    const int footer = m_footer.visible && m_footerBar ? static_cast<FooterBar *>(m_footerBar)->barHeight() : 0;
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Height for m_minimumRows rows plus frame, titles, footer and one scroll bar. It never falls
    // below the base class's hint.
    const int h = 2 * frameWidth() + titles + m_minimumRows * verticalHeader()->defaultSectionSize() + footer + scroll;
    return {base.width(), std::max(base.height(), h)};
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyAutoFit();
    layoutOverlays();
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() == 0 && !m_emptyText.isEmpty()) {
        QPainter p(viewport());
        p.setPen(kEmptyText);
        QRect r = viewport()->rect();
        // The empty-data text is drawn beside the frozen overlay, never under it, in at most the
        // height of four rows.
        r.setLeft(r.left() + frozenWidth());
        r.setHeight(std::min(r.height(), verticalHeader()->defaultSectionSize() * 4));
        // A narrow grid wraps the text rather than cutting both its ends.
        p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
    }
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // Without dialogFind, Ctrl+F goes to QTableView.
    if (event->key() == Qt::Key_F && (event->modifiers() & Qt::ControlModifier)) {
        if (m_options.dialogFind) {
            showFindDialog();
            event->accept();
            return;
        }
    }
    // Tab and Enter go right through the cells being typed into; in a grid
    // only read, Tab leaves it for the next control of the form.
    const int key = event->key();
    const bool tab = (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Enter counts only outside an open editor and with no modifier other than the keypad flag.
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && state() != EditingState
                       && !(event->modifiers() & ~Qt::KeypadModifier);
    if (tab || (enter && typingLines())) {
        if (!typingLines()) {
            // An ignored key goes to the parent, so a read-only grid passes Tab on to the form's
            // focus chain.
            event->ignore();
            return;
        }
        const bool forward = key != Qt::Key_Backtab && !(event->modifiers() & Qt::ShiftModifier);
        const QModelIndex next = nextEditableCell(currentIndex(), forward);
        if (!next.isValid()) {
            event->ignore(); // off either end: on to the next control
            return;
        }
        setCurrentIndex(next);
        event->accept();
        return;
    }
    // The down arrow asks for a new row only once every row has been fetched, so the last row
    // shown is really the last.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && state() != EditingState
        && m_editable && m_options.editing && m_data && m_data->isOpen() && !m_data->canFetchMore()) {
        const int rows = model()->rowCount();
        const QModelIndex cur = currentIndex();
        if (rows == 0 || (cur.isValid() && cur.row() == rows - 1)) {
            emit appendRequested();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool DataGrid::typingLines() const { return m_editable && m_options.editing && m_data && m_data->isOpen(); }

QModelIndex DataGrid::nextEditableCell(const QModelIndex &from, bool forward)
{
    QAbstractItemModel *m = model();
    if (!m || !typingLines())
        return {};
    QHeaderView *h = horizontalHeader();
    QList<int> editable; // model columns in the order shown
    // Editable columns are taken in visual order, skipping hidden, read-only and unbound ones.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!isColumnHidden(c) && c < m_columns.size() && !m_columns.at(c).readOnly && m_data->fieldIndex(m_columns.at(c).field) >= 0)
            editable << c;
    }
    if (editable.isEmpty())
        return {};
    int row = from.isValid() ? from.row() : 0;
    const int shown = from.isValid() ? h->visualIndex(from.column()) : -1;
    int at = -1;
    // Forward takes the first editable column right of the current one, or wraps to the first on
    // the next row. Backward takes the last one to the left, or wraps to the last on the previous
    // row. With no valid start, forward gives row 0's first editable cell and backward gives
    // nothing.
    if (forward) {
        for (int i = 0; i < editable.size() && at < 0; ++i)
            if (h->visualIndex(editable.at(i)) > shown)
                at = i;
        if (at < 0) {
            at = 0;
            ++row;
        }
    } else {
        for (int i = int(editable.size()) - 1; i >= 0 && at < 0; --i)
            if (from.isValid() && h->visualIndex(editable.at(i)) < shown)
                at = i;
        if (at < 0) {
            at = int(editable.size()) - 1;
            --row;
        }
    }
    if (row < 0)
        return {};
    if (row >= m->rowCount()) {
        // Past the last row while typing: a new row, as the down arrow gives.
        if (!forward || m_data->canFetchMore())
            return {};
        const int before = m->rowCount();
        emit appendRequested();
        // The row exists only if a handler of appendRequested added it before emit returned.
        // Otherwise there is no next cell.
        if (m->rowCount() <= before)
            return {};
        row = before;
    }
    return m->index(row, editable.at(at));
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Also the way a cell editor's Tab moves on (closeEditor's next item).
    if ((action == MoveNext || action == MovePrevious) && typingLines())
        return nextEditableCell(currentIndex(), action == MoveNext);
    return QTableView::moveCursor(action, modifiers);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    m_indicator->viewport()->update();
    if (m_options.rowHighlight) {
        viewport()->update();
        if (m_frozen)
            m_frozen->viewport()->update();
    }
    if (m_syncing || !m_data || !m_data->isOpen() || !current.isValid() || current.row() == m_data->currentRow())
        return;
    m_syncing = true;
    // The data set can refuse to move. The resync is queued to run after this change finishes, and
    // it moves the grid back to the data's row.
    const bool ok = Guard(this, [&] { m_data->setCurrentRow(current.row()); });
    m_syncing = false;
    if (!ok)
        QTimer::singleShot(0, this, [this] { syncCurrentFromData(); });
}

void DataGrid::onDataCurrentChanged(int)
{
    if (!m_syncing)
        syncCurrentFromData();
}

void DataGrid::syncCurrentFromData()
{
    if (!m_data || !m_data->isOpen() || !model())
        return;
    const int row = m_data->currentRow();
    if (row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    // The column is kept if there is one, else the first visible column is used. m_syncing stops
    // currentChanged from writing the row back to the data.
    const int col = cur.isValid() ? cur.column() : firstVisibleColumn();
    if (col < 0)
        return;
    m_syncing = true;
    setCurrentIndex(model()->index(row, col));
    m_syncing = false;
}

void DataGrid::reset()
{
    QTableView::reset();
    syncCurrentFromData();
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Frozen columns are always visible, so only vertical scrolling is kept and the horizontal
    // position is restored.
    if (index.isValid() && isFrozenColumn(index.column())) {
        const int h = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(h);
        return;
    }
    QTableView::scrollTo(index, hint);
    if (index.isValid() && frozenColumnCount() > 0) {
        const int x = columnViewportPosition(index.column());
        const int fw = frozenWidth();
        // A cell that ends up under the overlay is scrolled clear of it. Example: x = 40 with a
        // 100-pixel frozen width scrolls 60 pixels left.
        if (x < fw)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fw - x));
    }
}

// ---- cell buttons

void DataGrid::runCellButton(const QModelIndex &index)
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return;
    // A copy, so signal handlers that replace the columns leave c intact.
    const GridColumn c = m_columns.at(index.column());
    setCurrentIndex(index);
    if (m_data && m_data->isOpen() && m_data->currentRow() != index.row())
        return; // the data set refused to leave its row
    emit cellButtonClicked(index.row(), c.field, c.buttonStyle);
    if (c.buttonStyle == 2) {
        openCellList(index);
    } else if (c.buttonStyle == 18 && goodsFactory() && isCellEditable(index.row(), index.column())) {
        QWidget *w = goodsFactory()(this, c.passFields, c.assignBackFields);
        if (!w)
            return;
        w->setParent(this, Qt::Popup);
        w->setAttribute(Qt::WA_DeleteOnClose);
        const QRect r = visualRect(index);
        // The popup is at least as wide as the cell and at least 200 pixels tall.
        w->resize(std::max(w->sizeHint().width(), r.width()), std::max(w->sizeHint().height(), 200));
        ShowPopup(w, viewport(), r);
    }
}

void DataGrid::openCellList(const QModelIndex &index)
{
    if (!index.isValid() || !isCellEditable(index.row(), index.column()))
        return;
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (m_data && m_data->isOpen() && m_data->currentRow() != index.row())
        return; // the data set refused to leave its row
    edit(index);
    // Opens the list of the combo box editor that edit() just created, unless it is already open.
    for (QComboBox *cb : viewport()->findChildren<QComboBox *>())
        if (cb->property("qxGridEditor").toBool() && cb->isVisible() && !cb->view()->isVisible())
            cb->showPopup();
}

void DataGrid::pressCellButton(int row, const QString &field)
{
    // An unknown field gives column -1 and an invalid index, which runCellButton ignores.
    runCellButton(model()->index(row, columnOf(field)));
}

bool DataGrid::cellButtonAt(const QModelIndex &index, const QPoint &viewportPos) const
{
    if (!index.isValid() || index.column() >= m_columns.size() || !hasCellButton(m_columns.at(index.column()).buttonStyle))
        return false;
    return GridDelegate::buttonRect(visualRect(index)).contains(viewportPos);
}

} // namespace qx::ui
