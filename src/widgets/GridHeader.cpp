/*
 * Paints and drives the grid's two fixed headers: the horizontal title row (GridHeader) and the
 * vertical row indicator (IndicatorHeader). Both use paintFixedCell for a raised or flat look,
 * chosen by the grid's fixed3D option. GridHeader lays out one or more title lines from
 * '|'-separated captions, merging equal upper parts into group cells. It can add a filter band of
 * FilterCombo editors below the titles. Title clicks are tracked by its own mouse handlers through
 * m_pressed, m_pressPos and m_pressAdd, and are reported as titleClicked. IndicatorHeader shows
 * record numbers and a marker for the current row's edit state.
 */
#include "DataGrid_p.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace qx::ui {

void paintFixedCell(QPainter &p, const QRect &r, bool raised, bool pressed)
{
    // A raised cell is a vertical gradient with light top and left edges and dark bottom and right
    // edges. When pressed, both the gradient and the edge colours swap, so the cell looks pushed
    // in.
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
        // A flat cell draws only its bottom and right lines, so side-by-side cells share one
        // separator.
        p.fillRect(r, pressed ? kTitleBottom : kTitleFlat);
        p.setPen(kTitleFlatLine);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

// ------------------------------------------------------------ title row

GridHeader::GridHeader(DataGrid *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    // Qt's own section clicks stay off, because title clicks are recognised by the mouse handlers
    // below and sent as titleClicked.
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(kMinSection);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setTextElideMode(Qt::ElideRight);
}

int GridHeader::lineHeight() const { return fontMetrics().height() + 8; }
// The title area is one line height, font height plus 8 px, per title level.
int GridHeader::titleHeight() const { return lineHeight() * m_grid->titleLevels(); }
int GridHeader::filterHeight() const { return m_grid->options().filterRow ? fontMetrics().height() + 12 : 0; }

QSize GridHeader::sizeHint() const { return QSize(length(), titleHeight() + filterHeight()); }

QStringList GridHeader::titleParts(int logical) const
{
    const auto &cols = m_grid->columns();
    // An out-of-range column still yields one empty part, so callers can always use at(0) and a
    // part count of one.
    if (logical < 0 || logical >= cols.size())
        return {QString()};
    const GridColumn &c = cols.at(logical);
    const QString caption = c.caption.isEmpty() ? c.field : c.caption;
    if (!m_grid->options().multiTitle)
        return {caption};
    // With multi-title on, "Sales|Q1" yields two levels, "Sales" over "Q1". A caption without '|'
    // stays one part.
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
        // The title text is narrowed to end before the mark, so eliding never runs under the
        // triangle.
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
            // The number is one-based, so the first sort field shows 1.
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
    // Sections are collected in visual order, which lets adjacent entries in secs be merged into
    // group titles below. Hidden and zero-width sections are left out.
    for (int v = 0; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l) || sectionSize(l) <= 0)
            continue;
        secs.append({l, sectionViewportPosition(l), sectionSize(l), titleParts(l)});
    }
    const auto sortIndex = [this](int logical, bool &asc) {
        const auto sorts = m_grid->sortFields();
        const QString field = m_grid->columns().value(logical).field;
        // Fields are matched without regard to case. The list position gives the sort order, and
        // -1 means the column is not sorted.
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
            // A column's last part fills from this level down to the bottom of the title area. For
            // example, "B" beside "A|x" and "A|y" spans both lines. Only this cell gets the sort
            // mark and the pressed look.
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
            // Merging stops at the first section that ends at this level or whose leading parts
            // differ. In the example above, "A|x" and "A|y" join under one "A" cell, and "B" ends
            // the run.
            while (m < secs.size() && secs.at(m).parts.size() - 1 > level
                   && secs.at(m).parts.mid(0, level + 1) == s.parts.mid(0, level + 1)) {
                w += secs.at(m).w;
                ++m;
            }
            const QRect r(s.x, level * lh, w, lh);
            // Cells wholly outside the viewport are skipped, but j still advances past every
            // merged section.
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
    // The grip margin is widened by one pixel. A press this close to either edge of a section is
    // left to QHeaderView as a resize, not a title click.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
    const int x = sectionViewportPosition(l);
    return pos.x() - x < grip || x + sectionSize(l) - pos.x() < grip;
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Presses in the filter band are consumed and never reach QHeaderView, so they cannot start a
    // resize or a move there.
    if (pos.y() >= titleHeight()) {
        event->accept();
        return;
    }
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && !nearHandle(pos)) {
        const int l = logicalIndexAt(pos);
        const auto &cols = m_grid->columns();
        // A click is armed only for columns with a title button, or for every column when
        // multi-sort marking is on.
        if (l >= 0 && l < cols.size() && (cols.at(l).titleButton || m_grid->options().multiSortMarking)) {
            m_pressed = l;
            m_pressPos = pos;
            // Ctrl at press time is remembered, so titleClicked can tell adding a sort field from
            // replacing the sort.
            m_pressAdd = event->modifiers() & Qt::ControlModifier;
            viewport()->update();
        }
    }
    // The base handler still runs, so column moving and resizing work on the same press.
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging beyond the platform drag distance turns the gesture into a drag and cancels the
    // pending click.
    if (m_pressed >= 0 && (event->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        m_pressed = -1;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    // The pressed state is cleared before the base handler runs, so the repaint shows the cell
    // released.
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
    viewport()->update();
    // The click counts only when the release is over the same section that was pressed.
    if (pressed >= 0 && logicalIndexAt(event->position().toPoint()) == pressed)
        emit titleClicked(pressed, m_pressAdd);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double clicks in the filter band are dropped, so they do not reach QHeaderView.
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
            // The tooltip shows every title level joined by spaces, which helps when a title is
            // elided. Over the filter band the event falls through to the base class.
            QToolTip::showText(he->globalPos(), titleParts(l).join(QLatin1Char(' ')), viewport());
            return true;
        }
    }
    return QHeaderView::viewportEvent(event);
}

// Editors are keyed by lower-case field name, so the lookup ignores case.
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
        // Only sections that also have a column entry are handled, so count() and columns() may
        // differ in size.
        for (int l = 0; l < count() && l < cols.size(); ++l) {
            const QString key = cols.at(l).field.toLower();
            present.insert(key);
            QPointer<QComboBox> ed = m_editors.value(key);
            // An editor for a hidden column is kept but hidden, so it keeps its text if the column
            // is shown again.
            if (isSectionHidden(l)) {
                if (ed)
                    ed->hide();
                continue;
            }
            if (!ed) {
                const QString field = cols.at(l).field;
                auto *cb = new FilterCombo(m_grid, field, viewport());
                // Choosing a list item applies that item's text as the filter right away.
                connect(cb, &QComboBox::activated, m_grid, [g = m_grid, cb, field](int i) { g->setFilterText(field, cb->itemText(i)); });
                connect(cb->lineEdit(), &QLineEdit::editingFinished, m_grid, [g = m_grid, cb, field] {
                    // The edited text is compared after trimming, so finishing an edit without a
                    // real change does not set the filter again.
                    if (g->filterText(field) != cb->currentText().trimmed())
                        g->setFilterText(field, cb->currentText());
                });
                m_editors.insert(key, cb);
                ed = cb;
            }
            // The editor is not overwritten while the user is typing in it, unless force is set.
            // The signal blocker stops this programmatic change from firing the handlers above.
            if ((force || !ed->lineEdit()->hasFocus()) && ed->currentText() != m_grid->filterText(cols.at(l).field)) {
                const QSignalBlocker b(ed);
                ed->setEditText(m_grid->filterText(cols.at(l).field));
            }
            // The editor is inset one pixel on each side, so the divider lines drawn in paintEvent
            // stay visible.
            ed->setGeometry(sectionViewportPosition(l) + 1, y, sectionSize(l) - 2, h);
            ed->show();
        }
    }
    // Editors whose field is no longer a column are removed. With the filter row off, present
    // stays empty, so every editor is dropped. deleteLater leaves the deletion to the event loop.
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

// ------------------------------------------------------------ indicator

IndicatorHeader::IndicatorHeader(DataGrid *grid, QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_grid(grid)
{
    // A click on a row's number makes it the current row, as a click on a cell does.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionPressed, grid, [grid](int row) {
        const QModelIndex cur = grid->currentIndex();
        int col = cur.isValid() ? cur.column() : -1;
        // When there is no current column, or it is hidden, the first visible column in visual
        // order is used.
        if (col < 0 || grid->isColumnHidden(col)) {
            col = grid->horizontalHeader()->logicalIndex(0);
            for (int v = 0; v < grid->horizontalHeader()->count() && grid->isColumnHidden(col); ++v)
                col = grid->horizontalHeader()->logicalIndex(v);
        }
        if (grid->model() && row < grid->model()->rowCount())
            grid->setCurrentIndex(grid->model()->index(row, std::max(0, col)));
    });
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
        // The 11 px left margin keeps the number clear of the state marker drawn at x + 6.5.
        painter->drawText(rect.adjusted(11, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, indicatorText(logicalIndex));
    }
    if (m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logicalIndex) {
        const qx::DataSet *ds = m_grid->dataSet();
        // Without a data set, the marker shows the browse triangle.
        const auto state = ds ? ds->state() : qx::DataSet::State::Browse;
        const QPointF c(rect.left() + 6.5, QRectF(rect).center().y());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x20, 0x20, 0x20));
        // Insert shows an asterisk, Edit shows an I-beam of three lines, and any other state shows
        // a right-pointing triangle.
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

} // namespace qx::ui
