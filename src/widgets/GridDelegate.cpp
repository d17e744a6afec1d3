/*
 * Paints, creates and commits the in-cell editors of a DataGrid, reading each column's GridColumn
 * settings (pick list, button style, colour) and the field type from the grid. Cells with a button
 * lose kButtonWidth pixels at their right edge, in paint and in updateEditorGeometry, and
 * buttonRect finds that strip both for painting and for hit tests. Editors are a CellList for list
 * columns, a DateBox for date fields and a QLineEdit with a validator otherwise, and setEditorData
 * and setModelData tell them apart by their class. eventFilter makes Enter and Tab commit and move
 * on, and editorEvent turns left clicks into list opening or button runs, deferred to the event
 * loop.
 */
#include "DataGrid_p.h"
#include "FieldBinding.h"
#include "MessageBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace qx::ui {

namespace {

// The list editor of a cell. It knows whether a choice came from its open
// list (the list closes just before the choice is announced) or from the
// arrow keys on the closed box.
class CellList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // True only from hidePopup until the next pass of the event loop, so the activated signal that
    // follows a click in the open list sees it set.
    bool fromList() const { return m_fromList; }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        m_fromList = true;
        // The reset is queued with a zero timer so the flag outlives the activated signal that
        // follows the close; arrow keys on the closed box never call hidePopup and so always see
        // false.
        QTimer::singleShot(0, this, [this] { m_fromList = false; });
    }

private:
    bool m_fromList = false;
};

// A column edits through a list when it has pick items or uses button style 2, even if its pick
// list is empty.
bool isListColumn(const GridColumn &c) { return !c.pickList.isEmpty() || c.buttonStyle == 2; }

} // namespace

// ------------------------------------------------------------ delegate

GridDelegate::GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// The strip is right-aligned, at most kButtonWidth wide and inset one pixel; if kButtonWidth were
// 16, a cell spanning x 0 to 199 with height 20 would give x 184, width 15, height 18, and a cell
// 10 pixels wide would give a strip of width 9.
QRect GridDelegate::buttonRect(const QRect &cell)
{
    const int w = std::min(kButtonWidth, cell.width());
    return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
}


// Selected cells keep the selection colour; otherwise a valid column colour replaces the
// background brush, and indexes past the column list are left as they are.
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
    // Dropping the focus state keeps the current cell from drawing a focus frame.
    opt.state &= ~QStyle::State_HasFocus;
    cellColors(opt, index);
    const auto &cols = m_grid->columns();
    const int style = index.column() < cols.size() ? cols.at(index.column()).buttonStyle : 0;
    const QRect full = opt.rect;
    // The background covers the full cell, button strip included, before the text rectangle is
    // narrowed.
    if (opt.state & QStyle::State_Selected)
        painter->fillRect(full, opt.palette.brush(QPalette::Active, QPalette::Highlight));
    else if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(full, opt.backgroundBrush);
    const bool button = hasCellButton(style);
    // The text is drawn only left of the button so it never runs under it.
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
    // Styles 1 and 23 show a bold ellipsis raised three pixels; any other button style shows a
    // filled down-pointing triangle eight pixels wide at the strip's centre.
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
    // Unlike paint, this does not check bounds: the column index must lie within the grid's
    // columns.
    const GridColumn &c = m_grid->columns().at(index.column());
    const qx::ColType type = m_grid->fieldType(c.field);
    QWidget *w = nullptr;
    if (isListColumn(c)) {
        auto *cb = new CellList(parent);
        // Editable so a value outside the pick list can still be typed.
        cb->setEditable(true);
        cb->addItems(c.pickList);
        if (c.pickRows > 0)
            cb->setMaxVisibleItems(c.pickRows);
        cb->setFrame(false);
        // An item chosen is the cell's value at once; one clicked in the
        // list also closes the cell, as the click was the whole choice.
        auto *self = const_cast<GridDelegate *>(this);
        // commitData runs on every activation; closeEditor only when fromList reports a click in
        // the open list, so stepping with arrow keys keeps the editor open.
        connect(cb, &QComboBox::activated, self, [self, cb] {
            emit self->commitData(cb);
            if (cb->fromList())
                emit self->closeEditor(cb, QAbstractItemDelegate::NoHint);
        });
        w = cb;
    } else if (type == qx::ColType::Date || type == qx::ColType::DateTime) {
        // The program's one date box: typed dates, empty stays empty.
        auto *d = new DateBox(parent, type == qx::ColType::DateTime);
        d->setFrame(false);
        w = d;
    } else {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        if (type == qx::ColType::Int) {
            // Integer cells accept an optional minus and up to 18 digits, which fit a qlonglong;
            // empty text and a lone "-" also pass and are handled in setModelData.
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
        // The edit text is set instead of an item being chosen, so values not in the list still
        // show.
        cb->setEditText(v.toString());
    } else if (auto *box = qobject_cast<DateBox *>(editor)) {
        if (v.isNull())
            box->setValue(QVariant());
        else if (box->withTime())
            box->setValue(qx::toDateTime(v));
        else
            box->setValue(qx::toDate(v));
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        const qx::ColType type = m_grid->fieldType(m_grid->columns().at(index.column()).field);
        if (v.isNull())
            e->clear();
        else if (type == qx::ColType::Float)
            e->setText(qx::NumberText(v.toDouble()));
        else
            e->setText(v.toString());
        // Selecting all makes the first key typed replace the old value.
        e->selectAll();
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const qx::ColType type = m_grid->fieldType(m_grid->columns().at(index.column()).field);
    QVariant v;
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        // A list editor always commits its text as a string, whatever the field type.
        v = cb->currentText();
    } else if (auto *box = qobject_cast<DateBox *>(editor)) {
        // Unreadable typing is said and changes nothing.
        if (!box->commitTyped())
            return;
        v = box->value();
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        const QString t = e->text().trimmed();
        bool ok = true;
        if (type == qx::ColType::Int)
            v = t.isEmpty() ? QVariant() : QVariant(t.toLongLong(&ok));
        else if (type == qx::ColType::Float)
            v = t.isEmpty() ? QVariant() : QVariant(t.toDouble(&ok));
        else
            v = e->text();
        if (!ok)
            return; // half a number ("-", "1e") changes nothing

    }
    // The model is written only when the value changed, with nullness compared on its own as well
    // as the values, so an unchanged cell is never written.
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
    // Style 2 editors cover the whole cell, strip included, since the list editor has its own
    // arrow; other button styles keep the strip clear so it stays clickable.
    if (hasCellButton(style) && style != 2)
        r.setRight(r.right() - kButtonWidth);
    editor->setGeometry(r);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        auto *cb = qobject_cast<QComboBox *>(editor);
        // While a list popup is open, Enter and Tab are left to the list.
        const bool listOpen = cb && cb->view() && cb->view()->isVisible();
        // Enter counts only with no modifier but the keypad one, so Shift+Enter falls through to
        // the base class.
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier);
        // Tab always moves on: an empty number cell is simply empty (the
        // base class would keep the focus until it held a number).
        const bool tab = (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if ((enter || tab) && !listOpen) {
            // Unreadable date typing swallows the key and keeps the editor open.
            if (auto *box = qobject_cast<DateBox *>(editor); box && !box->commitTyped())
                return true;
            const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            emit commitData(editor);
            // Backtab or Shift+Tab move to the previous cell; Enter and plain Tab move to the
            // next.
            emit closeEditor(editor, tab && back ? QAbstractItemDelegate::EditPreviousItem : QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto &cols = m_grid->columns();
    // known guards every column lookup below against indexes outside the column list.
    const bool known = index.isValid() && index.column() < cols.size();
    const int style = known ? cols.at(index.column()).buttonStyle : 0;
    // A cell with a list opens it at the first click anywhere in the cell
    // (the view would want a second click, or a double one, for its editor).
    if (known && isListColumn(cols.at(index.column())) && m_grid->isCellEditable(index.row(), index.column())
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Press, release and double click are all consumed, but only the press schedules the
        // action, so one click acts once.
        if (event->type() == QEvent::MouseButtonPress) {
            const QPersistentModelIndex idx(index);
            // After the press is done with, so the view is not in the middle of it.
            QTimer::singleShot(0, m_grid, [g = QPointer<DataGrid>(m_grid), idx, style] {
                if (!g || !idx.isValid())
                    return;
                // Style 2 list columns run the cell button instead of opening a list.
                if (style == 2)
                    g->runCellButton(idx);
                else
                    g->openCellList(idx);
            });
        }
        return true;
    }
    // Other button columns react only to clicks inside the strip; clicks elsewhere reach the base
    // class.
    if (hasCellButton(style)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)) {
        auto *me = static_cast<QMouseEvent *>(event);
        // option.rect is the full cell, so this strip is the same one paint drew.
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

} // namespace qx::ui
