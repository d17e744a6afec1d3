#pragma once
// What a person sees of a window on a small screen: whether it fits the
// work area, whether every control it shows lies inside it, whether texts
// are cut, whether grids show the rows they promise, and whether it sits
// still once shown (a layout that flaps never lets the machine rest).
#include "widgets/DataGrid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace qxtest {

// The screens of office laptops: 1366×768 at 100 %, and 1920×1080 at
// 125 % and 150 %, which leave a program 1536×864 and 1280×720 pixels.
struct LaptopScreen {
    const char *name;
    QSize logical; // in the program's pixels
    qreal scale;
};
inline const QList<LaptopScreen> &laptopScreens()
{
    static const QList<LaptopScreen> screens{
        {"100% 1366×768", {1366, 768}, 1}, {"125% 1920×1080", {1536, 864}, 1.25}, {"150% 1920×1080", {1280, 720}, 1.5}};
    return screens;
}
inline QSize &currentScreenSize()
{
    static QSize size = laptopScreens().first().logical;
    return size;
}
// The screen the checks below measure against (the first until told).
inline void checkAgainst(const LaptopScreen &screen) { currentScreenSize() = screen.logical; }

// The laptop screen's work area under a desktop panel.
inline QSize workArea() { return currentScreenSize() - QSize(0, 40); }

// Counts layout passes (layout requests and resizes) of every widget.
class LayoutPassCounter : public QObject {
public:
    LayoutPassCounter() { qApp->installEventFilter(this); }
    ~LayoutPassCounter() override { qApp->removeEventFilter(this); }
    int passes = 0;
    QMap<QString, int> byWidget; // where they happen, for the message
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize || e->type() == QEvent::Show
            || e->type() == QEvent::Hide) {
            ++passes;
            ++byWidget[QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName()];
        }
        return false;
    }
    QString busiest() const
    {
        QString name;
        int most = 0;
        for (auto it = byWidget.cbegin(); it != byWidget.cend(); ++it)
            if (it.value() > most)
                most = it.value(), name = it.key();
        return QStringLiteral("%1 (%2)").arg(name).arg(most);
    }
};

// Layout passes while the event loop runs idle for `ms`: a window at rest
// has a handful; one whose scroll bars or panes flap has thousands.
inline int idlePasses(int ms = 1000, QString *busiest = nullptr)
{
    QTest::qWait(50); // what showing it queued
    LayoutPassCounter c;
    QTest::qWait(ms);
    if (busiest)
        *busiest = c.busiest();
    return c.passes;
}

inline QString nameOf(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
           + (w->objectName().isEmpty() ? QStringLiteral("\"%1\"").arg(w->property("text").toString()) : w->objectName());
}

// Is `w` inside a scrolled area (whose own frame is what must fit)?
inline bool insideScrolledArea(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()))
            if (area->viewport() == p)
                return true;
    return false;
}

// What is wrong with a shown window at its present size: controls outside
// it, texts cut, tool bars that hide commands behind "»", grids showing
// fewer rows than their minimum. Empty when all is well.
inline QStringList fitProblems(QWidget *window)
{
    QStringList out;
    const QRect area = window->rect();
    const QSize min = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (min.width() > workArea().width() || min.height() > workArea().height())
        out << QStringLiteral("minimum size %1×%2 beyond the work area").arg(min.width()).arg(min.height());
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow() || insideScrolledArea(w, window))
            continue;
        if (qobject_cast<QScrollBar *>(w) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!area.contains(r) && r.width() > 0 && r.height() > 0)
            out << QStringLiteral("%1 at %2,%3 %4×%5 outside the window").arg(nameOf(w)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        if (r.height() <= 4 && r.width() > 0 && !qobject_cast<QHeaderView *>(w)
            && (qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QTabWidget *>(w)))
            out << QStringLiteral("%1 only %2 px tall").arg(nameOf(w)).arg(r.height());
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !qobject_cast<QToolButton *>(w)) {
            const QString text = QString(b->text()).remove(QLatin1Char('&'));
            const int need = b->fontMetrics().horizontalAdvance(text) + (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
            if (!text.isEmpty() && need > b->contentsRect().width())
                out << QStringLiteral("%1 text cut (%2 of %3 px)").arg(nameOf(w)).arg(b->contentsRect().width()).arg(need);
        }
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && l->textFormat() != Qt::RichText && !l->text().isEmpty()
                                                  && !Qt::mightBeRichText(l->text()) && l->pixmap().isNull()) {
            const int need = l->fontMetrics().horizontalAdvance(l->text());
            if (need > l->contentsRect().width() + 1)
                out << QStringLiteral("%1 text cut (%2 of %3 px)").arg(nameOf(w)).arg(l->contentsRect().width()).arg(need);
        }
        if (auto *bar = qobject_cast<QToolBar *>(w)) {
            for (QAction *a : bar->actions()) {
                QWidget *b = bar->widgetForAction(a);
                if (a->isVisible() && b && !b->isVisible() && !a->isSeparator())
                    out << QStringLiteral("%1 hides %2 behind »").arg(nameOf(bar), nameOf(b));
            }
        }
        if (auto *g = qobject_cast<qx::ui::DataGrid *>(w); g && g->rowsShown() < g->minimumRows())
            out << QStringLiteral("%1 shows %2 rows of %3").arg(nameOf(g)).arg(g->rowsShown()).arg(g->minimumRows());
    }
    out.removeDuplicates();
    return out;
}

// Pixels a box gives the text it shows (its frame, margins and buttons off).
inline int textRoom(QWidget *box)
{
    if (auto *c = qobject_cast<QComboBox *>(box)) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.editable = c->isEditable();
        const int field = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
        return c->lineEdit() ? field - 4 : field;
    }
    if (auto *s = qobject_cast<QAbstractSpinBox *>(box)) {
        QStyleOptionSpinBox o;
        o.initFrom(s);
        o.buttonSymbols = s->buttonSymbols();
        o.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxFrame;
        if (s->buttonSymbols() != QAbstractSpinBox::NoButtons)
            o.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        return s->style()->subControlRect(QStyle::CC_SpinBox, &o, QStyle::SC_SpinBoxEditField, s).width() - 4;
    }
    if (auto *e = qobject_cast<QLineEdit *>(box)) {
        const QMargins m = e->textMargins();
        return e->contentsRect().width() - m.left() - m.right() - 4; // the line edit's own side margins
    }
    return box->contentsRect().width();
}

// Boxes (by objectName) too narrow for a value they typically hold: a
// firm's name, a document number, a department. Empty when each shows its
// sample whole.
inline QStringList cutValues(QWidget *window, const QList<std::pair<QString, QString>> &boxAndSample)
{
    QStringList out;
    for (const auto &[name, sample] : boxAndSample) {
        auto *box = window->findChild<QWidget *>(name);
        if (!box || !box->isVisibleTo(window)) {
            out << QStringLiteral("%1 not shown").arg(name);
            continue;
        }
        const int need = box->fontMetrics().horizontalAdvance(sample), room = textRoom(box);
        if (need > room)
            out << QStringLiteral("%1 shows %2 of the %3 px “%4” needs").arg(name).arg(room).arg(need).arg(sample);
    }
    return out;
}

// Grids (by objectName) showing fewer whole rows than a person needs to
// work in them.
inline QStringList shortGrids(QWidget *window, const QList<std::pair<QString, int>> &gridAndRows)
{
    QStringList out;
    for (const auto &[name, rows] : gridAndRows) {
        auto *grid = window->findChild<QTableView *>(name);
        if (!grid || !grid->isVisibleTo(window)) {
            out << QStringLiteral("%1 not shown").arg(name);
            continue;
        }
        const int shown = grid->viewport()->height() / std::max(1, grid->verticalHeader()->defaultSectionSize());
        if (shown < rows)
            out << QStringLiteral("%1 shows %2 rows, %3 wanted").arg(name).arg(shown).arg(rows);
    }
    return out;
}

} // namespace qxtest
