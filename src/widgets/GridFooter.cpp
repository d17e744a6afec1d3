/*
 * Shows the footer bar under a DataGrid and computes its figures. FooterBar paints one cell per
 * visible column aligned with the header, scrolling columns clipped behind the frozen ones, taking
 * text from footerText. Figures are lazy: invalidateFooter marks them dirty and queues a repaint,
 * and footerText or footerPending recompute them into m_footerCache, keyed by lower-case field.
 * When the data set supplies a sum statement it runs on a worker thread over a cloned connection,
 * "…" standing in until footerQueryDone; a generation counter discards stale replies, and a failed
 * query is redone in the foreground.
 */
#include "DataGrid_p.h"
#include "MessageBox.h"

#include "core/Database.h"
#include "core/Error.h"

#include <QApplication>
#include <QPainter>
#include <QSqlError>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

namespace qx::ui {

// ------------------------------------------------------------ footer

FooterBar::FooterBar(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("gridFooter"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

// The bar is ten pixels taller than a line of its bold font.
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
    // The text colour follows the background's grey level: white on dark, black on light.
    const QColor fg = qGray(bg.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
    const QColor line = bg.darker(125);
    // Columns start after the vertical header when it is shown, as in the grid.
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
        // The static text column is centred; sums are right-aligned.
        const bool isStatic = m_grid->footer().textColumn == l;
        const QRect tr = r.adjusted(4, 0, -5, 0);
        p.drawText(tr, (isStatic ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
    };
    const int fw = m_grid->frozenWidth();
    p.save();
    // Scrolling columns are clipped to the right of the frozen area so they never paint under the
    // frozen cells.
    p.setClipRect(QRect(left + fw, 0, width(), height()));
    for (int v = 0; v < hh->count(); ++v) {
        const int l = hh->logicalIndex(v);
        if (l >= cols.size() || hh->isSectionHidden(l) || m_grid->isFrozenColumn(l))
            continue;
        // sectionViewportPosition follows horizontal scrolling.
        paintCol(l, left + hh->sectionViewportPosition(l));
    }
    p.restore();
    int x = left;
    // Frozen columns are painted last, side by side from the left edge, whatever the scroll.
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

// ------------------------------------------------------------ footer figures

void DataGrid::setFooter(const GridFooter &footer)
{
    m_footer = footer;
    m_footerBar->setVisible(footer.visible);
    // Geometry is redone because showing or hiding the bar changes the space the grid uses.
    updateGeometries();
    invalidateFooter();
}

QWidget *DataGrid::footerBar() const { return m_footerBar; }

void DataGrid::invalidateFooter()
{
    m_footerDirty = true;
    // The repaint is queued, and the QPointer skips it if the bar is gone.
    if (m_footer.visible)
        QTimer::singleShot(0, m_footerBar, [b = QPointer<QWidget>(m_footerBar)] {
            if (b)
                b->update();
        });
}

void DataGrid::computeFooter() const
{
    m_footerCache.clear();
    m_footerDirty = false;
    // Every recompute bumps the generation, so replies to earlier background queries are ignored.
    ++m_footerGeneration;
    QList<int> sumCols;
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns.at(i);
        // A column's static footer text takes precedence over its sum.
        if (m_footer.textColumn == i && !m_footer.text.isEmpty())
            m_footerCache.insert(c.field.toLower(), m_footer.text);
        else if (c.sum && m_data && m_data->isOpen() && m_data->fieldIndex(c.field) >= 0)
            sumCols << i;
    }
    if (sumCols.isEmpty())
        return;
    qx::DataSet *data = m_data;
    QStringList fields;
    for (int i : sumCols)
        fields << m_columns.at(i).field;
    // The data set knows whether the database can add up its rows shown;
    // then it happens away from the screen.
    const QString sql = m_footerInBackground ? data->sumStatement(fields) : QString();
    if (!sql.isEmpty()) {
        startFooterQuery(sql, fields);
        for (const QString &f : std::as_const(fields))
            m_footerCache.insert(f.toLower(), QStringLiteral("…"));
        return;
    }
    QList<double> totals;
    // With no statement the data set's sums are taken as they stand; only the fallback path
    // fetches every row first.
    if (m_footerInBackground) {
        Guard(const_cast<DataGrid *>(this), [&] { totals = data->sums(fields); });
    } else {
        // The database failed to add them up: from the rows themselves.
        Guard(const_cast<DataGrid *>(this), [&] {
            data->fetchAll();
            totals = data->sums(fields);
        });
    }
    for (int k = 0; k < sumCols.size(); ++k) {
        const GridColumn &c = m_columns.at(sumCols.at(k));
        // A missing total counts as 0.
        m_footerCache.insert(c.field.toLower(), qx::FormatNumber(totals.value(k), c.displayFormat));
    }
}

void DataGrid::startFooterQuery(const QString &sql, const QStringList &fields) const
{
    // Parameters, backend and generation are copied before the worker starts, so the worker reads
    // only its own copies.
    const QVariantList params = m_data->params();
    const qx::Backend backend = qx::Db::backend();
    const int generation = m_footerGeneration;
    QPointer<DataGrid> self(const_cast<DataGrid *>(this));
    QThreadPool::globalInstance()->start([self, sql, params, backend, generation, fields] {
        QVariantList values;
        QString error;
        // A unique connection name per run, since a Qt database connection may only be used in the
        // thread that created it.
        const QString name = QStringLiteral("qxFooter_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            // The clone and its query live in this block so both are gone before removeDatabase,
            // which needs no copies left.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(qx::Db::kWorking), name);
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                bool ok = q.prepare(sql);
                for (const QVariant &v : params)
                    q.addBindValue(qx::dialect::bindValue(backend, v));
                ok = ok && q.exec();
                try {
                    // The first result row holds one value per field, in the order of fields.
                    if (ok && qx::NextRow(q)) {
                        for (int i = 0; i < fields.size(); ++i)
                            values << q.value(i);
                    } else {
                        error = q.lastError().text();
                    }
                } catch (const qx::Error &e) {
                    error = e.message();
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        // The result is posted to the GUI thread through qApp, and the grid is checked there
        // before use.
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
    // Stale replies are dropped: the rows changed and a newer figure is on its way.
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
    // Unlike invalidateFooter, this recomputes and repaints at once.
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
    // Pending while any cached figure is still the placeholder.
    for (const QString &v : std::as_const(m_footerCache))
        if (v == QStringLiteral("…"))
            return true;
    return false;
}

QString DataGrid::footerText(const QString &field) const
{
    // A hidden footer gives empty text and computes nothing.
    if (!m_footer.visible)
        return QString();
    if (m_footerDirty)
        computeFooter();
    return m_footerCache.value(field.toLower());
}

} // namespace qx::ui
