#include "DataGrid.h"
#include "DataGrid_p.h"
#include "MessageBox.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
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
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

namespace qx::ui {

namespace {

constexpr int kButtonWidth = 18;
constexpr int kMinSection = 16;
constexpr int kFilterListLimit = 1000;

const QColor kTitleTop(0xF9, 0xF9, 0xF9);
const QColor kTitleBottom(0xE6, 0xE6, 0xE6);
const QColor kTitleFlat(0xF1, 0xF3, 0xF6);
const QColor kTitleLine(0xB4, 0xB4, 0xB4);
const QColor kTitleFlatLine(0xCD, 0xD2, 0xD8);
const QColor kFooterDefault(0xF2, 0xF2, 0xF2);
const QColor kEmptyText(0x80, 0x80, 0x80);

bool isNumeric(qx::ColType t) { return t == qx::ColType::Int || t == qx::ColType::Float; }

// Fixed cells (titles, indicator, footer corner) in the flat or raised look.
void paintFixedCell(QPainter &p, const QRect &r, bool raised, bool pressed)
{
    if (raised) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, pressed ? kTitleBottom : kTitleTop);
        g.setColorAt(1, pressed ? kTitleTop : kTitleBottom);
        p.fillRect(r, g);
        p.setPen(pressed ? kTitleLine : QColor(Qt::white));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pressed ? QColor(Qt::white) : kTitleLine);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    } else {
        p.fillRect(r, pressed ? kTitleBottom : kTitleFlat);
        p.setPen(kTitleFlatLine);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

// One condition of the filter row.
struct FilterCond {
    enum Op { Contains, Eq, Ne, Lt, Le, Gt, Ge };
    int col = -1;
    qx::ColType type = qx::ColType::Text;
    CellFormat format;
    Op op = Contains;
    QString text;
    bool hasNum = false;
    double num = 0;
    QDate date;
};

FilterCond parseFilter(const QString &raw)
{
    FilterCond c;
    QString t = raw.trimmed();
    static const std::pair<const char *, FilterCond::Op> ops[] = {
        {">=", FilterCond::Ge}, {"<=", FilterCond::Le}, {"<>", FilterCond::Ne},
        {">", FilterCond::Gt}, {"<", FilterCond::Lt}, {"=", FilterCond::Eq}};
    for (const auto &[s, op] : ops) {
        if (t.startsWith(QLatin1String(s))) {
            c.op = op;
            t = t.mid(int(qstrlen(s))).trimmed();
            break;
        }
    }
    c.text = t;
    c.num = t.toDouble(&c.hasNum);
    c.date = QDate::fromString(t.left(10), Qt::ISODate);
    return c;
}

bool matches(const FilterCond &c, const QVariant &v)
{
    if (c.op == FilterCond::Contains)
        return c.format.text(v).contains(c.text, Qt::CaseInsensitive);
    int cmp;
    if (isNumeric(c.type) && c.hasNum) {
        if (v.isNull())
            return c.op == FilterCond::Ne;
        const double d = v.toDouble();
        cmp = d < c.num ? -1 : (d > c.num ? 1 : 0);
    } else if ((c.type == qx::ColType::Date || c.type == qx::ColType::DateTime) && c.date.isValid()) {
        if (v.isNull())
            return c.op == FilterCond::Ne;
        const QDate d = qx::toDate(v);
        cmp = d < c.date ? -1 : (d > c.date ? 1 : 0);
    } else {
        cmp = QString::compare(c.format.text(v), c.text, Qt::CaseInsensitive);
    }
    switch (c.op) {
    case FilterCond::Eq: return cmp == 0;
    case FilterCond::Ne: return cmp != 0;
    case FilterCond::Lt: return cmp < 0;
    case FilterCond::Le: return cmp <= 0;
    case FilterCond::Gt: return cmp > 0;
    case FilterCond::Ge: return cmp >= 0;
    case FilterCond::Contains: break;
    }
    return false;
}

DataGrid::GoodsDropDownFactory &goodsFactory()
{
    static DataGrid::GoodsDropDownFactory f;
    return f;
}

} // namespace

// ------------------------------------------------------------ formatting

CellFormat::CellFormat(qx::ColType type, const QString &displayFormat, bool drawMemoText)
    : m_type(type == qx::ColType::Auto ? qx::ColType::Int : type), m_format(displayFormat), m_drawMemoText(drawMemoText)
{
    bool fixed = displayFormat.startsWith(QLatin1Char('0'))
                 && (displayFormat.size() == 1 || (displayFormat.size() > 2 && displayFormat.at(1) == QLatin1Char('.')));
    for (int i = 2; fixed && i < displayFormat.size(); ++i)
        fixed = displayFormat.at(i) == QLatin1Char('0');
    if (displayFormat.isEmpty())
        m_fixedDecimals = -1;
    else if (fixed)
        m_fixedDecimals = displayFormat.size() > 1 ? int(displayFormat.size()) - 2 : 0;
    else
        m_fixedDecimals = -2; // anything else goes through the kernel's formatter
}

static QString fixedNumber(double v, int decimals)
{
    QString s = QString::number(std::fabs(v), 'f', decimals);
    if (v < 0)
        for (QChar ch : std::as_const(s))
            if (ch >= u'1' && ch <= u'9') {
                s.prepend(QLatin1Char('-'));
                break;
            }
    return s;
}

static QString isoDate(const QDate &d)
{
    if (!d.isValid())
        return QString();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buf);
}

QString CellFormat::text(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (m_type) {
    case qx::ColType::Int:
    case qx::ColType::Auto:
    case qx::ColType::Float:
        if (m_fixedDecimals >= 0)
            return fixedNumber(value.toDouble(), m_fixedDecimals);
        if (m_fixedDecimals == -1)
            return m_type == qx::ColType::Float ? qx::NumberText(value.toDouble()) : QString::number(value.toLongLong());
        return qx::FormatNumber(value.toDouble(), m_format);
    case qx::ColType::Bool: return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case qx::ColType::Date:
        return isoDate(value.typeId() == QMetaType::QDate ? value.toDate() : qx::toDate(value));
    case qx::ColType::DateTime: {
        const QDateTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime() : qx::toDateTime(value);
        if (!t.isValid())
            return QString();
        char buf[24];
        std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.time().hour(), t.time().minute(), t.time().second());
        return isoDate(t.date()) + QString::fromLatin1(buf);
    }
    case qx::ColType::Memo: {
        const QString s = value.toString();
        if (!m_drawMemoText)
            return s.isEmpty() ? QString() : QStringLiteral("(备注)");
        if (!s.contains(QLatin1Char('\n')))
            return s;
        QString one = s;
        one.replace(QLatin1String("\r\n"), QLatin1String(" "));
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return one;
    }
    case qx::ColType::Blob: return QStringLiteral("(二进制数据)");
    case qx::ColType::Text: break;
    }
    if (value.typeId() == QMetaType::Double)
        return m_format.isEmpty() ? qx::NumberText(value.toDouble()) : qx::FormatNumber(value.toDouble(), m_format);
    return value.toString();
}

QString CellText(const QVariant &value, qx::ColType type, const QString &displayFormat, bool drawMemoText)
{
    return CellFormat(type, displayFormat, drawMemoText).text(value);
}

// ------------------------------------------------------------ model

GridModel::GridModel(DataGrid *grid, qx::DataSetModel *source) : QAbstractTableModel(grid), m_grid(grid), m_source(source)
{
    if (!source)
        return;
    m_rows = source->rowCount();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (m_rows > 0) {
            beginRemoveRows({}, 0, m_rows - 1);
            m_rows = 0;
            endRemoveRows();
        }
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        refreshColumns();
        const int n = m_source->rowCount();
        if (n > 0) {
            beginInsertRows({}, 0, n - 1);
            m_rows = n;
            endInsertRows();
        }
    });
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
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        if (columnCount() > 0 && tl.row() < m_rows)
            emit dataChanged(index(tl.row(), 0), index(std::min(br.row(), m_rows - 1), columnCount() - 1));
    });
    refreshColumns();
}

void GridModel::refreshColumns()
{
    m_dsCols.clear();
    qx::DataSet *ds = m_grid->dataSet();
    for (const GridColumn &c : m_grid->m_columns)
        m_dsCols << (ds ? ds->fieldIndex(c.field) : -1);
}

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
    if (!index.isValid() || !m_source || !m_grid->isCellEditable(index.row(), index.column()))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    const int dc = m_dsCols.at(index.column());
    bool ok = false;
    Guard(m_grid, [&] { ok = m_source->setData(m_source->index(index.row(), dc), v, Qt::EditRole); });
    return ok;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_grid->m_columns.size())
        return {};
    const GridColumn &c = m_grid->m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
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

// ------------------------------------------------------------ delegate

GridDelegate::GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QRect GridDelegate::buttonRect(const QRect &cell)
{
    const int w = std::min(kButtonWidth, cell.width());
    return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
}

static bool hasCellButton(int style) { return style == 1 || style == 2 || style == 18 || style == 23; }

void GridDelegate::cellColors(QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (option.state & QStyle::State_Selected)
        return;
    const auto &cols = m_grid->columns();
    if (index.column() < cols.size() && cols.at(index.column()).color.isValid())
        option.backgroundBrush = cols.at(index.column()).color;
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    cellColors(opt, index);
    const auto &cols = m_grid->columns();
    const int style = index.column() < cols.size() ? cols.at(index.column()).buttonStyle : 0;
    const QRect full = opt.rect;
    if (opt.state & QStyle::State_Selected)
        painter->fillRect(full, opt.palette.brush(QPalette::Active, QPalette::Highlight));
    else if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(full, opt.backgroundBrush);
    const bool button = hasCellButton(style);
    if (button)
        opt.rect.setRight(opt.rect.right() - kButtonWidth);
    QStyle *s = opt.widget ? opt.widget->style() : QApplication::style();
    s->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (!button)
        return;
    const QRect br = buttonRect(full);
    painter->save();
    paintFixedCell(*painter, br, true, false);
    painter->setPen(QColor(0x30, 0x30, 0x30));
    if (style == 1 || style == 23) {
        QFont f = painter->font();
        f.setBold(true);
        painter->setFont(f);
        painter->drawText(br.adjusted(0, -3, 0, 0), Qt::AlignCenter, QStringLiteral("…"));
    } else {
        const QPointF c = QRectF(br).center();
        QPainterPath tri;
        tri.moveTo(c.x() - 4, c.y() - 2);
        tri.lineTo(c.x() + 4, c.y() - 2);
        tri.lineTo(c.x(), c.y() + 2.5);
        tri.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(tri, QColor(0x30, 0x30, 0x30));
    }
    painter->restore();
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridColumn &c = m_grid->columns().at(index.column());
    const qx::ColType type = m_grid->fieldType(c.field);
    QWidget *w = nullptr;
    if (!c.pickList.isEmpty() || c.buttonStyle == 2) {
        auto *cb = new QComboBox(parent);
        cb->setEditable(true);
        cb->addItems(c.pickList);
        cb->setFrame(false);
        w = cb;
    } else if (type == qx::ColType::Date) {
        auto *d = new QDateEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setFrame(false);
        w = d;
    } else if (type == qx::ColType::DateTime) {
        auto *d = new QDateTimeEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        d->setFrame(false);
        w = d;
    } else {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        if (type == qx::ColType::Int) {
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,18}")), e));
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else if (type == qx::ColType::Float) {
            auto *v = new QDoubleValidator(e);
            v->setLocale(QLocale::c());
            v->setNotation(QDoubleValidator::StandardNotation);
            e->setValidator(v);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        w = e;
    }
    w->setProperty("qxGridEditor", true);
    Q_UNUSED(option);
    return w;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        cb->setEditText(v.toString());
    } else if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        if (qobject_cast<QDateEdit *>(editor))
            dt->setDate(v.isNull() ? QDate::currentDate() : qx::toDate(v));
        else
            dt->setDateTime(v.isNull() ? QDateTime::currentDateTime() : qx::toDateTime(v));
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        const qx::ColType type = m_grid->fieldType(m_grid->columns().at(index.column()).field);
        if (v.isNull())
            e->clear();
        else if (type == qx::ColType::Float)
            e->setText(qx::NumberText(v.toDouble()));
        else
            e->setText(v.toString());
        e->selectAll();
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const qx::ColType type = m_grid->fieldType(m_grid->columns().at(index.column()).field);
    QVariant v;
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        v = cb->currentText();
    } else if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        v = qobject_cast<QDateEdit *>(editor) ? QVariant(dt->date()) : QVariant(dt->dateTime());
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        const QString t = e->text().trimmed();
        if (type == qx::ColType::Int)
            v = t.isEmpty() ? QVariant() : QVariant(t.toLongLong());
        else if (type == qx::ColType::Float)
            v = t.isEmpty() ? QVariant() : QVariant(t.toDouble());
        else
            v = e->text();
    }
    const QVariant old = index.data(Qt::EditRole);
    if (old.isNull() == v.isNull() && old == v)
        return;
    model->setData(index, v, Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRect r = option.rect;
    const auto &cols = m_grid->columns();
    const int style = index.column() < cols.size() ? cols.at(index.column()).buttonStyle : 0;
    if (hasCellButton(style) && style != 2)
        r.setRight(r.right() - kButtonWidth);
    editor->setGeometry(r);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto &cols = m_grid->columns();
    const int style = index.isValid() && index.column() < cols.size() ? cols.at(index.column()).buttonStyle : 0;
    if (hasCellButton(style)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonPress) {
                const QPersistentModelIndex idx(index);
                // After the press is done with, so the view is not in the middle of it.
                QTimer::singleShot(0, m_grid, [g = QPointer<DataGrid>(m_grid), idx] {
                    if (g && idx.isValid())
                        g->runCellButton(idx);
                });
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ------------------------------------------------------------ title row

GridHeader::GridHeader(DataGrid *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(kMinSection);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setTextElideMode(Qt::ElideRight);
}

int GridHeader::lineHeight() const { return fontMetrics().height() + 8; }
int GridHeader::titleHeight() const { return lineHeight() * m_grid->titleLevels(); }
int GridHeader::filterHeight() const { return m_grid->options().filterRow ? fontMetrics().height() + 12 : 0; }

QSize GridHeader::sizeHint() const { return QSize(length(), titleHeight() + filterHeight()); }

QStringList GridHeader::titleParts(int logical) const
{
    const auto &cols = m_grid->columns();
    if (logical < 0 || logical >= cols.size())
        return {QString()};
    const GridColumn &c = cols.at(logical);
    const QString caption = c.caption.isEmpty() ? c.field : c.caption;
    if (!m_grid->options().multiTitle)
        return {caption};
    return caption.split(QLatin1Char('|'));
}

void GridHeader::paintCell(QPainter &p, const QRect &r, const QString &text, bool pressed, int sortIndex, bool ascending) const
{
    paintFixedCell(p, r, m_grid->options().fixed3D, pressed);
    QRect tr = r.adjusted(3, 0, -3, 0);
    if (pressed)
        tr.translate(1, 1);
    if (sortIndex >= 0) {
        // Sort mark at the right: a triangle, and the order when sorted by several columns.
        const int mw = m_grid->sortFields().size() > 1 ? 18 : 11;
        const QRect mr(tr.right() - mw + 1, tr.top(), mw, tr.height());
        tr.setRight(mr.left() - 1);
        const QPointF c(mr.left() + 5, QRectF(mr).center().y());
        QPainterPath tri;
        if (ascending) {
            tri.moveTo(c.x() - 4, c.y() + 2.5);
            tri.lineTo(c.x() + 4, c.y() + 2.5);
            tri.lineTo(c.x(), c.y() - 3);
        } else {
            tri.moveTo(c.x() - 4, c.y() - 2.5);
            tri.lineTo(c.x() + 4, c.y() - 2.5);
            tri.lineTo(c.x(), c.y() + 3);
        }
        tri.closeSubpath();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(tri, QColor(0x40, 0x40, 0x40));
        p.restore();
        if (m_grid->sortFields().size() > 1) {
            QFont f = p.font();
            f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.75));
            p.save();
            p.setFont(f);
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawText(QRect(mr.left() + 10, mr.top(), mw - 10, mr.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(sortIndex + 1));
            p.restore();
        }
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(tr, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
}

void GridHeader::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect vr = viewport()->rect();
    p.fillRect(vr, palette().color(QPalette::Window));
    const int levels = m_grid->titleLevels();
    const int lh = lineHeight();
    const int th = titleHeight();

    struct Sec {
        int logical, x, w;
        QStringList parts;
    };
    QList<Sec> secs;
    for (int v = 0; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l) || sectionSize(l) <= 0)
            continue;
        secs.append({l, sectionViewportPosition(l), sectionSize(l), titleParts(l)});
    }
    const auto sortIndex = [this](int logical, bool &asc) {
        const auto sorts = m_grid->sortFields();
        const QString field = m_grid->columns().value(logical).field;
        for (int i = 0; i < sorts.size(); ++i)
            if (sorts.at(i).field.compare(field, Qt::CaseInsensitive) == 0) {
                asc = sorts.at(i).ascending;
                return i;
            }
        return -1;
    };
    for (int level = 0; level < levels; ++level) {
        for (int j = 0; j < secs.size();) {
            const Sec &s = secs.at(j);
            const int last = int(s.parts.size()) - 1;
            if (level > last) {
                ++j;
                continue;
            }
            if (level == last) {
                bool asc = true;
                const int si = sortIndex(s.logical, asc);
                const QRect r(s.x, level * lh, s.w, (levels - level) * lh);
                if (r.right() >= 0 && r.left() <= vr.right())
                    paintCell(p, r, s.parts.at(level), m_pressed == s.logical, si, asc);
                ++j;
                continue;
            }
            // A group title over the following columns with the same upper levels.
            int m = j + 1;
            int w = s.w;
            while (m < secs.size() && secs.at(m).parts.size() - 1 > level
                   && secs.at(m).parts.mid(0, level + 1) == s.parts.mid(0, level + 1)) {
                w += secs.at(m).w;
                ++m;
            }
            const QRect r(s.x, level * lh, w, lh);
            if (r.right() >= 0 && r.left() <= vr.right())
                paintCell(p, r, s.parts.at(level), false, -1, true);
            j = m;
        }
    }
    if (filterHeight() > 0) {
        const QRect fr(0, th, vr.width(), filterHeight());
        p.fillRect(fr, QColor(Qt::white));
        p.setPen(kTitleLine);
        p.drawLine(fr.bottomLeft(), fr.bottomRight());
        for (const Sec &s : secs)
            p.drawLine(s.x + s.w - 1, th, s.x + s.w - 1, fr.bottom());
    }
}

bool GridHeader::nearHandle(const QPoint &pos) const
{
    const int l = logicalIndexAt(pos);
    if (l < 0)
        return false;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
    const int x = sectionViewportPosition(l);
    return pos.x() - x < grip || x + sectionSize(l) - pos.x() < grip;
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (pos.y() >= titleHeight()) {
        event->accept();
        return;
    }
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && !nearHandle(pos)) {
        const int l = logicalIndexAt(pos);
        const auto &cols = m_grid->columns();
        if (l >= 0 && l < cols.size() && (cols.at(l).titleButton || m_grid->options().multiSortMarking)) {
            m_pressed = l;
            m_pressPos = pos;
            m_pressAdd = event->modifiers() & Qt::ControlModifier;
            viewport()->update();
        }
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed >= 0 && (event->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        m_pressed = -1;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
    viewport()->update();
    if (pressed >= 0 && logicalIndexAt(event->position().toPoint()) == pressed)
        emit titleClicked(pressed, m_pressAdd);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->position().toPoint().y() >= titleHeight())
        return;
    QHeaderView::mouseDoubleClickEvent(event);
}

bool GridHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(event);
        const int l = logicalIndexAt(he->pos());
        if (l >= 0 && he->pos().y() < titleHeight()) {
            QToolTip::showText(he->globalPos(), titleParts(l).join(QLatin1Char(' ')), viewport());
            return true;
        }
    }
    return QHeaderView::viewportEvent(event);
}

QComboBox *GridHeader::filterEditor(const QString &field) const { return m_editors.value(field.toLower()); }

void GridHeader::removeFilterEditors()
{
    for (const QPointer<QComboBox> &ed : std::as_const(m_editors))
        delete ed.data();
    m_editors.clear();
}

void GridHeader::updateFilterEditors(bool force)
{
    const bool on = m_grid->options().filterRow;
    const auto &cols = m_grid->columns();
    QSet<QString> present;
    if (on) {
        const int y = titleHeight() + 1;
        const int h = filterHeight() - 3;
        for (int l = 0; l < count() && l < cols.size(); ++l) {
            const QString key = cols.at(l).field.toLower();
            present.insert(key);
            QPointer<QComboBox> ed = m_editors.value(key);
            if (isSectionHidden(l)) {
                if (ed)
                    ed->hide();
                continue;
            }
            if (!ed) {
                const QString field = cols.at(l).field;
                auto *cb = new FilterCombo(m_grid, field, viewport());
                connect(cb, &QComboBox::activated, m_grid, [g = m_grid, cb, field](int i) { g->setFilterText(field, cb->itemText(i)); });
                connect(cb->lineEdit(), &QLineEdit::editingFinished, m_grid, [g = m_grid, cb, field] {
                    if (g->filterText(field) != cb->currentText().trimmed())
                        g->setFilterText(field, cb->currentText());
                });
                m_editors.insert(key, cb);
                ed = cb;
            }
            if ((force || !ed->lineEdit()->hasFocus()) && ed->currentText() != m_grid->filterText(cols.at(l).field)) {
                const QSignalBlocker b(ed);
                ed->setEditText(m_grid->filterText(cols.at(l).field));
            }
            ed->setGeometry(sectionViewportPosition(l) + 1, y, sectionSize(l) - 2, h);
            ed->show();
        }
    }
    for (auto it = m_editors.begin(); it != m_editors.end();) {
        if (!present.contains(it.key())) {
            if (it.value())
                it.value()->deleteLater();
            it = m_editors.erase(it);
        } else {
            ++it;
        }
    }
}

FilterCombo::FilterCombo(DataGrid *grid, const QString &field, QWidget *parent)
    : QComboBox(parent), m_grid(grid), m_field(field)
{
    setEditable(true);
    setFrame(false);
    setInsertPolicy(QComboBox::NoInsert);
    setObjectName(QStringLiteral("flt") + field);
    setToolTip(QStringLiteral("输入内容筛选；可用 =、<>、>、<、>=、<= 比较"));
    setMaxVisibleItems(20);
}

void FilterCombo::showPopup()
{
    const QString text = currentText();
    {
        const QSignalBlocker b(this);
        clear();
        addItem(QString());
        addItems(m_grid->filterValues(m_field));
        setEditText(text);
    }
    QComboBox::showPopup();
}

// ------------------------------------------------------------ indicator

IndicatorHeader::IndicatorHeader(DataGrid *grid, QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_grid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QSize IndicatorHeader::sizeHint() const
{
    int w = 16;
    if (m_grid->options().showRecNo)
        w = 20 + fontMetrics().horizontalAdvance(QString::number(std::max(count(), 99)));
    return QSize(w, length());
}

QString IndicatorHeader::indicatorText(int row) const
{
    return m_grid->options().showRecNo ? QString::number(row + 1) : QString();
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    paintFixedCell(*painter, rect, m_grid->options().fixed3D, false);
    if (m_grid->options().showRecNo) {
        painter->setPen(QColor(0x40, 0x40, 0x40));
        painter->drawText(rect.adjusted(11, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, indicatorText(logicalIndex));
    }
    if (m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logicalIndex) {
        const qx::DataSet *ds = m_grid->dataSet();
        const auto state = ds ? ds->state() : qx::DataSet::State::Browse;
        const QPointF c(rect.left() + 6.5, QRectF(rect).center().y());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x20, 0x20, 0x20));
        if (state == qx::DataSet::State::Insert) {
            painter->setPen(QColor(0x20, 0x20, 0x20));
            painter->drawText(QRectF(c.x() - 5, c.y() - 7, 10, 14), Qt::AlignCenter, QStringLiteral("*"));
        } else if (state == qx::DataSet::State::Edit) {
            painter->setPen(QPen(QColor(0x20, 0x20, 0x20), 1.4));
            painter->drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
            painter->drawLine(QPointF(c.x() - 2, c.y() - 5), QPointF(c.x() + 2, c.y() - 5));
            painter->drawLine(QPointF(c.x() - 2, c.y() + 5), QPointF(c.x() + 2, c.y() + 5));
        } else {
            QPainterPath tri;
            tri.moveTo(c.x() - 3, c.y() - 4.5);
            tri.lineTo(c.x() + 3, c.y());
            tri.lineTo(c.x() - 3, c.y() + 4.5);
            tri.closeSubpath();
            painter->drawPath(tri);
        }
    }
    painter->restore();
}

// ------------------------------------------------------------ footer

FooterBar::FooterBar(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("gridFooter"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

int FooterBar::barHeight() const { return fontMetrics().height() + 10; }

QColor FooterBar::background() const
{
    return m_grid->footer().color.isValid() ? m_grid->footer().color : kFooterDefault;
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor bg = background();
    p.fillRect(rect(), bg);
    const QColor fg = qGray(bg.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
    const QColor line = bg.darker(125);
    const int left = m_grid->verticalHeader()->isHidden() ? 0 : m_grid->verticalHeader()->width();
    if (left > 0)
        paintFixedCell(p, QRect(0, 0, left, height()), m_grid->options().fixed3D, false);
    const auto &cols = m_grid->columns();
    auto *hh = m_grid->horizontalHeader();
    const auto paintCol = [&](int l, int x) {
        const QRect r(x, 0, hh->sectionSize(l), height());
        p.setPen(line);
        p.drawLine(r.topRight(), r.bottomRight());
        const QString text = m_grid->footerText(cols.at(l).field);
        if (text.isEmpty())
            return;
        p.setPen(fg);
        const bool isStatic = m_grid->footer().textColumn == l;
        const QRect tr = r.adjusted(4, 0, -5, 0);
        p.drawText(tr, (isStatic ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
    };
    const int fw = m_grid->frozenWidth();
    p.save();
    p.setClipRect(QRect(left + fw, 0, width(), height()));
    for (int v = 0; v < hh->count(); ++v) {
        const int l = hh->logicalIndex(v);
        if (l >= cols.size() || hh->isSectionHidden(l) || m_grid->isFrozenColumn(l))
            continue;
        paintCol(l, left + hh->sectionViewportPosition(l));
    }
    p.restore();
    int x = left;
    for (int v = 0; v < hh->count(); ++v) {
        const int l = hh->logicalIndex(v);
        if (l >= cols.size() || hh->isSectionHidden(l) || !m_grid->isFrozenColumn(l))
            continue;
        paintCol(l, x);
        x += hh->sectionSize(l);
    }
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);
}

// ------------------------------------------------------------ find dialog

GridFindDialog::GridFindDialog(DataGrid *grid) : QDialog(grid->window()), m_grid(grid)
{
    setObjectName(QStringLiteral("dlgGridFind"));
    setWindowTitle(QStringLiteral("查找"));
    auto *form = new QGridLayout;
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtFindText"));
    m_text->setMinimumWidth(220);
    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("cbbFindScope"));
    m_scope->addItems({QStringLiteral("所有列"), QStringLiteral("当前列")});
    m_whole = new QCheckBox(QStringLiteral("整个单元格匹配"), this);
    m_whole->setObjectName(QStringLiteral("chkWholeCell"));
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_case->setObjectName(QStringLiteral("chkMatchCase"));
    form->addWidget(new QLabel(QStringLiteral("查找内容："), this), 0, 0, Qt::AlignRight);
    form->addWidget(m_text, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("查找范围："), this), 1, 0, Qt::AlignRight);
    form->addWidget(m_scope, 1, 1);
    form->addWidget(m_whole, 2, 1);
    form->addWidget(m_case, 3, 1);
    auto *next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("btnFindNext"));
    next->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(close);
    buttons->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addLayout(form, 1);
    top->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void GridFindDialog::findNext()
{
    const QString text = m_text->text();
    if (text.isEmpty())
        return;
    if (!m_grid->findNext(text, m_scope->currentIndex() == 0, m_whole->isChecked(), m_case->isChecked()))
        Info(this, QStringLiteral("没有找到“%1”。").arg(text));
}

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
    m_indicator->setDefaultSectionSize(fontMetrics().height() + 8);
    m_indicator->setMinimumSectionSize(fontMetrics().height() + 4);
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
            if (!m_fitting && !m_options.autoFit && l < m_columns.size())
                m_columns[l].width = size;
            if (m_frozen && m_frozen->columnWidth(l) != size)
                m_frozen->setColumnWidth(l, size);
        }
        layoutOverlays();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        syncFrozen();
        layoutOverlays();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_header->updateFilterEditors();
        m_footerBar->update();
    });
    applyOptions();
}

DataGrid::~DataGrid()
{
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

static QList<GridColumn> autoColumnsFor(const qx::DataSet *data);

void DataGrid::setGoodsDropDownFactory(GoodsDropDownFactory factory) { goodsFactory() = std::move(factory); }
const DataGrid::GoodsDropDownFactory &DataGrid::goodsDropDownFactory() { return goodsFactory(); }

void DataGrid::setDataSet(qx::DataSet *data)
{
    for (const auto &c : std::as_const(m_dataConnections))
        disconnect(c);
    m_dataConnections.clear();
    m_data = data;
    qx::DataSetModel *oldSource = m_source;
    GridModel *oldModel = m_model;
    m_source = data ? new qx::DataSetModel(data, this) : nullptr;
    if (m_autoColumns)
        m_columns = autoColumnsFor(data);
    m_model = new GridModel(this, m_source);
    setModel(m_model);
    delete oldModel;
    delete oldSource;
    if (data) {
        m_dataConnections << connect(data, &qx::DataSet::currentChanged, this, &DataGrid::onDataCurrentChanged);
        m_dataConnections << connect(data, &qx::DataSet::opened, this, [this] {
            if (m_autoColumns && m_data) {
                QStringList now;
                for (const GridColumn &c : std::as_const(m_columns))
                    now << c.field;
                if (now != m_data->fieldNames())
                    setAutoColumns();
            }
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
        m_dataConnections << connect(data, &qx::DataSet::rowInserted, this, &DataGrid::invalidateFooter);
        m_dataConnections << connect(data, &qx::DataSet::rowRemoved, this, &DataGrid::invalidateFooter);
        m_dataConnections << connect(data, &qx::DataSet::valueChanged, this, &DataGrid::invalidateFooter);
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
    QList<GridColumn> cols = m_autoColumns ? QList<GridColumn>() : m_columns;
    cols << column;
    setColumns(cols);
}

void DataGrid::clearColumns() { setColumns({}); }

// One column per field, as wide as its kind of value needs.
static QList<GridColumn> autoColumnsFor(const qx::DataSet *data)
{
    QList<GridColumn> cols;
    if (!data || !data->isOpen())
        return cols;
    for (const QString &f : data->fieldNames()) {
        GridColumn c;
        c.field = c.caption = f;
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

void DataGrid::setAutoColumns()
{
    const QList<GridColumn> cols = autoColumnsFor(m_data);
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
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList DataGrid::visibleFields() const
{
    QStringList out;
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

void DataGrid::setColumnPickList(const QString &field, const QStringList &items)
{
    const int i = columnOf(field);
    if (i >= 0)
        m_columns[i].pickList = items;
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
    setEditTriggers(m_editable && m_options.editing
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
    m_header->setSectionsMovable(m_options.columnMove);
    setHorizontalScrollBarPolicy(m_options.autoFit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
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
        int w = k + 1 == shown.size() ? avail - used
                                      : int(qint64(std::max(kMinSection, m_columns.at(i).width)) * avail / total);
        w = std::max(kMinSection, w);
        if (columnWidth(i) != w)
            setColumnWidth(i, w);
        used += w;
    }
    m_fitting = false;
}

void DataGrid::setFooter(const GridFooter &footer)
{
    m_footer = footer;
    m_footerBar->setVisible(footer.visible);
    updateGeometries();
    invalidateFooter();
}

QWidget *DataGrid::footerBar() const { return m_footerBar; }

void DataGrid::invalidateFooter()
{
    m_footerDirty = true;
    if (m_footer.visible)
        QTimer::singleShot(0, m_footerBar, [b = QPointer<QWidget>(m_footerBar)] {
            if (b)
                b->update();
        });
}

// True when the data set shows fewer rows than it has read: a row past the
// shown ones exists at the source. Rows always have some value (their key).
static bool viewIsFiltered(const qx::DataSet &data)
{
    const int next = data.rowCount();
    for (int c = 0; c < data.fieldCount(); ++c)
        if (data.sourceValue(next, c).isValid())
            return true;
    return false;
}

void DataGrid::computeFooter() const
{
    m_footerCache.clear();
    m_footerDirty = false;
    ++m_footerGeneration;
    QList<int> sumCols;
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns.at(i);
        if (m_footer.textColumn == i && !m_footer.text.isEmpty())
            m_footerCache.insert(c.field.toLower(), m_footer.text);
        else if (c.sum && m_data && m_data->isOpen() && m_data->fieldIndex(c.field) >= 0)
            sumCols << i;
    }
    if (sumCols.isEmpty())
        return;
    qx::DataSet *data = m_data;
    const bool unread = data->canFetchMore();
    if (unread && m_footerInBackground && !isDataFiltered() && !data->hasPendingChanges()) {
        // Rows not read yet: the database adds them up, away from the screen.
        QStringList fields;
        for (int i : sumCols)
            fields << m_columns.at(i).field;
        try {
            startFooterQuery(fields);
            for (const QString &f : std::as_const(fields))
                m_footerCache.insert(f.toLower(), QStringLiteral("…"));
            return;
        } catch (const qx::Error &) {
            // A field name the database would not take as it is: add up in memory.
        }
    }
    if (unread)
        Guard(const_cast<DataGrid *>(this), [&] { data->fetchAll(); });
    // One pass over the rows for every summed column.
    std::vector<int> dc;
    std::vector<double> totals(size_t(sumCols.size()), 0.0);
    for (int i : sumCols)
        dc.push_back(data->fieldIndex(m_columns.at(i).field));
    const int rows = data->rowCount();
    for (int r = 0; r < rows; ++r)
        for (size_t k = 0; k < dc.size(); ++k)
            totals[k] += data->value(r, dc[k]).toDouble();
    for (int k = 0; k < sumCols.size(); ++k) {
        const GridColumn &c = m_columns.at(sumCols.at(k));
        m_footerCache.insert(c.field.toLower(), qx::FormatNumber(totals[size_t(k)], c.displayFormat));
    }
}

void DataGrid::startFooterQuery(const QStringList &fields) const
{
    QStringList sums;
    for (const QString &f : fields)
        sums << QStringLiteral("sum(%1)").arg(qx::dialect::identifier(f));
    const QString sql = QStringLiteral("select %1 from (%2) quovix_footer").arg(sums.join(QStringLiteral(", ")), m_data->sql());
    const QVariantList params = m_data->params();
    const qx::Backend backend = qx::Db::backend();
    const int generation = m_footerGeneration;
    QPointer<DataGrid> self(const_cast<DataGrid *>(this));
    QThreadPool::globalInstance()->start([self, sql, params, backend, generation, fields] {
        QVariantList values;
        QString error;
        const QString name = QStringLiteral("qxFooter_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(qx::Db::kWorking), name);
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                bool ok = q.prepare(sql);
                for (const QVariant &v : params)
                    q.addBindValue(qx::dialect::bindValue(backend, v));
                ok = ok && q.exec();
                if (ok && q.next()) {
                    for (int i = 0; i < fields.size(); ++i)
                        values << q.value(i);
                } else {
                    error = q.lastError().text();
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        QMetaObject::invokeMethod(
            qApp, [self, generation, fields, values, error] {
                if (self)
                    self->footerQueryDone(generation, fields, values, error);
            },
            Qt::QueuedConnection);
    });
}

void DataGrid::footerQueryDone(int generation, const QStringList &fields, const QVariantList &values, const QString &error)
{
    if (generation != m_footerGeneration || m_footerDirty)
        return; // the rows changed meanwhile; a newer figure is on its way
    if (!error.isEmpty()) {
        // Let the data set do it on the spot, reporting what goes wrong.
        m_footerInBackground = false;
        computeFooter();
        m_footerInBackground = true;
    } else {
        for (int i = 0; i < fields.size(); ++i) {
            const GridColumn *c = column(fields.at(i));
            m_footerCache.insert(fields.at(i).toLower(), qx::FormatNumber(values.value(i).toDouble(), c ? c->displayFormat : QString()));
        }
    }
    m_footerBar->update();
    emit footerChanged();
}

void DataGrid::refreshFooter()
{
    m_footerDirty = true;
    if (m_footer.visible) {
        computeFooter();
        m_footerBar->update();
    }
}

bool DataGrid::footerPending() const
{
    if (m_footerDirty && m_footer.visible)
        computeFooter();
    for (const QString &v : std::as_const(m_footerCache))
        if (v == QStringLiteral("…"))
            return true;
    return false;
}

QString DataGrid::footerText(const QString &field) const
{
    if (!m_footer.visible)
        return QString();
    if (m_footerDirty)
        computeFooter();
    return m_footerCache.value(field.toLower());
}

void DataGrid::setGridBackground(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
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
    emit titleClicked(field);
    if (!m_options.autoSortMarking && !m_options.multiSortMarking)
        return;
    int at = -1;
    for (int i = 0; i < m_sort.size(); ++i)
        if (m_sort.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            at = i;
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
    m_header->viewport()->update();
    if (m_frozenHeader)
        m_frozenHeader->viewport()->update();
    if (!m_data || !m_data->isOpen())
        return;
    QList<qx::DataSet::SortKey> keys;
    for (const SortField &s : std::as_const(m_sort)) {
        const int col = m_data->fieldIndex(s.field);
        if (col >= 0)
            keys.append({col, s.ascending});
    }
    Guard(this, [&] { m_data->sortBy(keys); });
}

// ---- filter row

void DataGrid::setFilterText(const QString &field, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        m_filters.remove(field.toLower());
    else
        m_filters.insert(field.toLower(), t);
    applyFilters();
    m_header->updateFilterEditors(true);
    if (m_frozenHeader)
        m_frozenHeader->updateFilterEditors(true);
}

void DataGrid::clearFilterTexts()
{
    m_filters.clear();
    applyFilters();
    m_header->updateFilterEditors(true);
    if (m_frozenHeader)
        m_frozenHeader->updateFilterEditors(true);
}

void DataGrid::applyFilters()
{
    if (!m_data || !m_data->isOpen())
        return;
    std::vector<FilterCond> conds;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const int col = m_data->fieldIndex(it.key());
        if (col < 0 || it.value().isEmpty())
            continue;
        FilterCond c = parseFilter(it.value());
        c.col = col;
        c.type = m_data->fieldType(col);
        const GridColumn *gc = column(it.key());
        c.format = CellFormat(c.type, gc ? gc->displayFormat : QString());
        conds.push_back(c);
    }
    Guard(this, [&] {
        if (conds.empty()) {
            m_data->setRowFilter(nullptr);
        } else {
            m_data->setRowFilter([conds](const qx::DataSet &ds, int src) {
                for (const FilterCond &c : conds)
                    if (!matches(c, ds.sourceValue(src, c.col)))
                        return false;
                return true;
            });
        }
    });
    invalidateFooter();
    emit filterChanged();
}

void DataGrid::setDataFilter(const QString &field, const QString &likePattern)
{
    if (!m_data)
        return;
    m_likeFilter = !field.isEmpty() && !likePattern.isEmpty() && likePattern != QLatin1String("%");
    m_data->setFilter(field, likePattern);
    invalidateFooter();
}

bool DataGrid::isDataFiltered() const
{
    return !m_filters.isEmpty() || m_likeFilter || (m_data && m_data->isOpen() && viewIsFiltered(*m_data));
}

QStringList DataGrid::filterValues(const QString &field) const
{
    QStringList out;
    if (!m_data || !m_data->isOpen())
        return out;
    const int dc = m_data->fieldIndex(field);
    if (dc < 0)
        return out;
    Guard(const_cast<DataGrid *>(this), [&] { m_data->fetchAll(); });
    QSet<QString> seen;
    for (int r = 0; r < m_data->rowCount() && seen.size() < kFilterListLimit; ++r) {
        const QString t = displayText(r, field);
        if (!t.isEmpty() && !seen.contains(t)) {
            seen.insert(t);
            out << t;
        }
    }
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    std::sort(out.begin(), out.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return out;
}

// ---- find

void DataGrid::showFindDialog()
{
    if (!m_find)
        m_find = new GridFindDialog(this);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    if (auto *e = m_find->findChild<QLineEdit *>(QStringLiteral("edtFindText")))
        e->setFocus();
}

bool DataGrid::findNext(const QString &text, bool allColumns, bool wholeCell, bool matchCase)
{
    if (!m_data || !m_data->isOpen() || text.isEmpty())
        return false;
    QList<int> cols;
    const QModelIndex cur = currentIndex();
    if (allColumns || !cur.isValid()) {
        for (int v = 0; v < m_header->count(); ++v) {
            const int l = m_header->logicalIndex(v);
            if (!isColumnHidden(l))
                cols << l;
        }
    } else {
        cols << cur.column();
    }
    if (cols.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int row = cur.isValid() ? cur.row() : 0;
    int k = cur.isValid() ? int(cols.indexOf(cur.column())) + 1 : 0;
    for (;;) {
        if (row >= model()->rowCount()) {
            if (!m_data->canFetchMore())
                return false;
            m_data->fetchMore();
            continue;
        }
        for (; k < cols.size(); ++k) {
            const QString t = displayText(row, m_columns.at(cols.at(k)).field);
            const bool hit = wholeCell ? t.compare(text, cs) == 0 : t.contains(text, cs);
            if (hit) {
                setCurrentIndex(model()->index(row, cols.at(k)));
                scrollTo(currentIndex());
                return true;
            }
        }
        k = 0;
        ++row;
    }
}

// ---- look

void DataGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

int DataGrid::firstVisibleColumn() const
{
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
        for (int v = 0; v < m_header->count() && frozen.size() < m_options.frozenCols; ++v) {
            const int l = m_header->logicalIndex(v);
            if (l < m_columns.size() && !isColumnHidden(l))
                frozen << l;
        }
    }
    if (frozen.isEmpty()) {
        if (m_frozen) {
            m_frozen->hide();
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
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozenHeader, &GridHeader::titleClicked, this, [this](int l, bool add) {
            if (l >= 0 && l < m_columns.size())
                titleClick(m_columns.at(l).field, add);
        });
        connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int l, int, int size) {
            if (size > 0 && m_frozen && !m_frozen->isColumnHidden(l) && columnWidth(l) != size)
                setColumnWidth(l, size);
        });
    }
    if (m_frozen->model() != model())
        m_frozen->setModel(model());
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
        m_frozen->setGeometry(vg.left(), vg.top() - hh, std::min(frozenWidth(), vg.width()), vg.height() + hh);
        m_frozen->raise();
    }
    if (m_footer.visible) {
        const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
        m_footerBar->setGeometry(vg.left() - left, vg.bottom() + 1, vg.width() + left, m_footerBar->barHeight());
        m_footerBar->raise();
        m_footerBar->update();
    }
    m_header->updateFilterEditors();
}

void DataGrid::updateGeometries()
{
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
        vs->setRange(0, std::max(0, verticalHeader()->length() - vg.height()));
    }
    layoutOverlays();
    m_inGeometry = false;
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
        r.setLeft(r.left() + frozenWidth());
        r.setHeight(std::min(r.height(), verticalHeader()->defaultSectionSize() * 4));
        p.drawText(r, Qt::AlignCenter, m_emptyText);
    }
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F && (event->modifiers() & Qt::ControlModifier)) {
        if (m_options.dialogFind) {
            showFindDialog();
            event->accept();
            return;
        }
    }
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
        if (x < fw)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fw - x));
    }
}

// ---- cell buttons

void DataGrid::runCellButton(const QModelIndex &index)
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return;
    const GridColumn c = m_columns.at(index.column());
    setCurrentIndex(index);
    if (m_data && m_data->isOpen() && m_data->currentRow() != index.row())
        return; // the data set refused to leave its row
    emit cellButtonClicked(index.row(), c.field, c.buttonStyle);
    if (c.buttonStyle == 2 && isCellEditable(index.row(), index.column())) {
        edit(index);
        for (QComboBox *cb : viewport()->findChildren<QComboBox *>())
            if (cb->property("qxGridEditor").toBool() && cb->isVisible())
                cb->showPopup();
    } else if (c.buttonStyle == 18 && goodsFactory() && isCellEditable(index.row(), index.column())) {
        QWidget *w = goodsFactory()(this, c.passFields, c.assignBackFields);
        if (!w)
            return;
        w->setParent(this, Qt::Popup);
        w->setAttribute(Qt::WA_DeleteOnClose);
        const QRect r = visualRect(index);
        w->move(viewport()->mapToGlobal(r.bottomLeft()));
        w->resize(std::max(w->sizeHint().width(), r.width()), std::max(w->sizeHint().height(), 200));
        w->show();
    }
}

void DataGrid::pressCellButton(int row, const QString &field)
{
    runCellButton(model()->index(row, columnOf(field)));
}

bool DataGrid::cellButtonAt(const QModelIndex &index, const QPoint &viewportPos) const
{
    if (!index.isValid() || index.column() >= m_columns.size() || !hasCellButton(m_columns.at(index.column()).buttonStyle))
        return false;
    return GridDelegate::buttonRect(visualRect(index)).contains(viewportPos);
}

} // namespace qx::ui
