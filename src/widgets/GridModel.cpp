/*
 * GridModel adapts a DataSetModel to the grid's own column list. Rows mirror the source's row
 * count, and columns follow the grid's m_columns, each mapped to a dataset field index cached in
 * m_dsCols. Source signals are relayed as matched begin/end pairs so that m_rows changes only
 * between them. A source reset becomes "remove every old row, then insert the new ones", with the
 * column map rebuilt in between. Edits and fetches go to the source inside Guard, so an exception
 * becomes an error box instead of leaving the model.
 */
#include "DataGrid_p.h"
#include "MessageBox.h"

namespace qx::ui {

// ------------------------------------------------------------ model

GridModel::GridModel(DataGrid *grid, qx::DataSetModel *source) : QAbstractTableModel(grid), m_grid(grid), m_source(source)
{
    // Without a source the model stays empty: m_rows is 0, nothing is relayed, and m_dsCols stays
    // empty, so data returns nothing for any column.
    if (!source)
        return;
    m_rows = source->rowCount();
    // The old rows are removed by the count this model last announced (m_rows), not the source's,
    // so begin/end always match what views were told.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (m_rows > 0) {
            beginRemoveRows({}, 0, m_rows - 1);
            m_rows = 0;
            endRemoveRows();
        }
    });
    // Field indexes are rebuilt before the new rows are announced, because the reset dataset may
    // hold other fields; a reset to 0 rows announces nothing.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        refreshColumns();
        const int n = m_source->rowCount();
        if (n > 0) {
            beginInsertRows({}, 0, n - 1);
            m_rows = n;
            endInsertRows();
        }
    });
    // The begin call uses the source's own range; m_rows is read back only in rowsInserted, so
    // rowCount changes between begin and end as Qt requires.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int f, int l) { beginInsertRows({}, f, l); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        m_rows = m_source->rowCount();
        endInsertRows();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int f, int l) { beginRemoveRows({}, f, l); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_rows = m_source->rowCount();
        endRemoveRows();
    });
    // Source columns do not line up with grid columns, so any change covers whole rows here,
    // clipped to known rows: top 3, bottom 9 with m_rows 5 gives rows 3 to 4.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        if (columnCount() > 0 && tl.row() < m_rows)
            emit dataChanged(index(tl.row(), 0), index(std::min(br.row(), m_rows - 1), columnCount() - 1));
    });
    refreshColumns();
}

// Entry i is the dataset field index of grid column i, or -1 when there is no dataset or the field
// is not found; such columns show nothing.
void GridModel::refreshColumns()
{
    m_dsCols.clear();
    qx::DataSet *ds = m_grid->dataSet();
    for (const GridColumn &c : m_grid->m_columns)
        m_dsCols << (ds ? ds->fieldIndex(c.field) : -1);
}

// The column map is rebuilt before endResetModel, so views that requery on reset already see the
// new indexes.
void GridModel::endColumnChange()
{
    refreshColumns();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_grid->m_columns.size()); }

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    qx::DataSet *ds = m_grid->dataSet();
    if (!index.isValid() || !ds || index.row() >= m_rows || index.column() >= m_dsCols.size())
        return {};
    const int dc = m_dsCols.at(index.column());
    if (dc < 0)
        return {};
    const qx::ColType type = ds->fieldType(dc);
    switch (role) {
    case Qt::DisplayRole:
        // Bool cells show no text, only the check box that CheckStateRole gives.
        if (type == qx::ColType::Bool)
            return {};
        return CellText(ds->value(index.row(), dc), type, m_grid->m_columns.at(index.column()).displayFormat,
                        m_grid->m_options.drawMemoText);
    case Qt::EditRole:
    case qx::DataSetModel::RawValueRole: return ds->value(index.row(), dc);
    case Qt::CheckStateRole:
        if (type != qx::ColType::Bool)
            return {};
        return ds->value(index.row(), dc).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (isNumeric(type))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (type == qx::ColType::Bool)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Only long text gets a tooltip: a Memo or Text value of 21 characters shows one, one of
        // 20 does not.
        if (type == qx::ColType::Memo || type == qx::ColType::Text) {
            const QString s = ds->value(index.row(), dc).toString();
            if (s.size() > 20)
                return s;
        }
        return {};
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Editability is the grid's decision; only EditRole and CheckStateRole writes are accepted,
    // and a check state becomes a bool (Qt::Checked gives true).
    if (!index.isValid() || !m_source || !m_grid->isCellEditable(index.row(), index.column()))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    const int dc = m_dsCols.at(index.column());
    bool ok = false;
    // A throwing write is reported by Guard and leaves ok false, so the view keeps the old value.
    Guard(m_grid, [&] { ok = m_source->setData(m_source->index(index.row(), dc), v, Qt::EditRole); });
    return ok;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row headers number rows from 1.
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_grid->m_columns.size())
        return {};
    const GridColumn &c = m_grid->m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
    // A column without a caption is headed by its field name.
    case CaptionRole: return c.caption.isEmpty() ? c.field : c.caption;
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case qx::DataSetModel::FieldNameRole: return c.field;
    default: return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.isValid() && m_grid->isCellEditable(index.row(), index.column())) {
        f |= Qt::ItemIsEditable;
        // A check box is offered only on editable Bool columns; a read-only Bool cell still shows
        // its state through CheckStateRole.
        if (m_grid->fieldType(m_grid->m_columns.at(index.column()).field) == qx::ColType::Bool)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool GridModel::canFetchMore(const QModelIndex &parent) const { return m_source && m_source->canFetchMore(parent); }
void GridModel::fetchMore(const QModelIndex &parent)
{
    if (m_source)
        Guard(m_grid, [&] { m_source->fetchMore(parent); });
}

} // namespace qx::ui
