/*
 * Builds a search window from a SearchSpec: a tool bar of commands, a grid of filter boxes with an
 * optional date range, and one or more result grids, each bound to its own DataSet and indexed as
 * a page. A search first checks every registered date range, then asks buildSql for each page's
 * statement. That statement is made from the page's base SQL, the described filters, the fixed
 * conditions, the maker/department scope, a subclass's moreConditions and the dates, and the
 * described conditions bind their values as parameters. Row commands, 显示 and the count act on the
 * page whose tab is current. Default dates, the print permission and the print menu are set on the
 * first show only.
 */
#include "SearchWindow.h"
#include "DataGrid.h"
#include "Export.h"
#include "GridLayout.h"
#include "MessageBox.h"
#include "PublishedDataset.h"
#include "ToolButton.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Lookup.h"
#include "core/Numbering.h"
#include "core/Session.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::ui {

// Defined here rather than in the header because the unique_ptr<PublishedDataset> members need the
// complete type to be destroyed.
SearchWindow::~SearchWindow() = default;

SearchWindow::SearchWindow(SearchSpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);
    // Page 0's DataSet; parented to the window, so Qt deletes it with the window.
    m_data = new DataSet(this);
    // A report dataset is published only when the spec names one; otherwise m_published stays
    // null.
    if (!m_spec.reportDataset.isEmpty())
        m_published = std::make_unique<PublishedDataset>(m_spec.reportDataset, m_data);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_toolBar = new QToolBar(this);
    layout->addWidget(m_toolBar);
    addButton(QStringLiteral("btnSearch"), QStringLiteral("查询 &F"), [this] { cmdSearch(); });
    addButton(QStringLiteral("btnShow"), QStringLiteral("显示 &V"), [this] { cmdShow(); });
    if (m_spec.rowCommands)
        addButton(QStringLiteral("btnDelRow"), QStringLiteral("删行 &I"), [this] { cmdDeleteRow(); });
    // The print button has no action of its own; its drop-down menu is filled later, in showEvent,
    // by FillPrintMenu.
    QPushButton *print = addButton(QStringLiteral("btnPrint"), QStringLiteral("打印 &P"), nullptr);
    m_printMenu = new QMenu(print);
    print->setMenu(m_printMenu);
    addButton(QStringLiteral("btnExport"), QStringLiteral("导出 &E"), [this] { cmdExport(); });
    m_toolBar->addSeparator();
    if (m_spec.rowCommands) {
        // The page is looked up at click time, so after a tab switch the navigation buttons move
        // through the page now shown.
        addButton(QStringLiteral("btnFirst"), QStringLiteral("首项 &F"), [this] { Guard(this, [this] { results(currentPage())->first(); }); });
        addButton(QStringLiteral("btnPrior"), QStringLiteral("前项 &P"), [this] { Guard(this, [this] { results(currentPage())->prior(); }); });
        addButton(QStringLiteral("btnNext"), QStringLiteral("后项 &X"), [this] { Guard(this, [this] { results(currentPage())->next(); }); });
        addButton(QStringLiteral("btnLast"), QStringLiteral("末项 &L"), [this] { Guard(this, [this] { results(currentPage())->last(); }); });
        m_toolBar->addSeparator();
    }
    addButton(QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), [this] { cmdClose(); });
    // Shared by the period button and the quick "…" button; each action copies its item name into
    // its lambda, so every entry keeps its own name after the loop ends.
    auto fillRanges = [this](QMenu *menu) {
        for (const auto &[name, caption] : DateRangeItems()) {
            QAction *a = menu->addAction(caption);
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, [this, n = name] { setQuickRange(n); });
        }
    };
    // A period button without a date field would have no boxes to set, so it is added only when
    // both are described.
    if (m_spec.periodButton && !m_spec.dateField.isEmpty()) {
        QPushButton *period = addButton(QStringLiteral("btnPeriod"), QStringLiteral("期间 &D"), nullptr);
        auto *menu = new QMenu(period);
        menu->setObjectName(QStringLiteral("pmDateRange"));
        fillRanges(menu);
        period->setMenu(menu);
    }

    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = m_filterGrid = new QGridLayout(box);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(5);
    // Clamped to at least 1 so the slot arithmetic in addFilterBox never divides by zero;
    // formColumns 0 behaves as 1.
    const int cols = std::max(1, m_spec.formColumns);
    auto place = [this](const QString &caption, QWidget *w) { addFilterBox(caption, w); };
    // The two date boxes take the first two slots, ahead of every described filter.
    if (!m_spec.dateField.isEmpty()) {
        m_from = new DateBox(box);
        m_from->setObjectName(QStringLiteral("edtDateFrom"));
        m_to = new DateBox(box);
        m_to->setObjectName(QStringLiteral("edtDateTo"));
        place(m_spec.fromCaption, m_from);
        auto *toRow = new QWidget(box);
        auto *h = new QHBoxLayout(toRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(m_to, 1);
        // With a period button the quick button is left out, so a window shows only one range
        // menu.
        if (!m_spec.periodButton) {
            auto *quick = new QToolButton(toRow);
            quick->setObjectName(QStringLiteral("btnDateRange"));
            quick->setText(QStringLiteral("…"));
            quick->setToolTip(QStringLiteral("快速选择日期范围"));
            quick->setPopupMode(QToolButton::InstantPopup);
            auto *menu = new QMenu(quick);
            menu->setObjectName(QStringLiteral("pmDateRange"));
            fillRanges(menu);
            quick->setMenu(menu);
            h->addWidget(quick);
        }
        place(m_spec.toCaption, toRow);
        // The window's own range goes into m_ranges, so refuseReversedDates checks it together
        // with ranges added by addDateRange.
        m_ranges.append({m_from, m_to, m_spec.fromCaption, m_spec.toCaption});
    }
    for (const SearchFilter &f : std::as_const(m_spec.filters)) {
        QWidget *w = nullptr;
        switch (f.kind) {
        case SearchFilter::Kind::Like:
        case SearchFilter::Kind::Number:
        case SearchFilter::Kind::Exact: w = new QLineEdit(box); break;
        case SearchFilter::Kind::PickList: w = new LookupCombo(LookupCombo::Source::PickList, f.list, box); break;
        case SearchFilter::Kind::Operators: w = new LookupCombo(LookupCombo::Source::Operators, QString(), box); break;
        case SearchFilter::Kind::Partner: w = new LookupCombo(LookupCombo::Source::Partners, QString(), box); break;
        case SearchFilter::Kind::Distinct: {
            auto *c = new LookupCombo(LookupCombo::Source::Distinct, QString(), box);
            c->setDistinctSource(f.list, f.field);
            w = c;
            break;
        }
        case SearchFilter::Kind::Choice: w = makeChoice(f, box); break;
        }
        // Choice rows are named inside makeChoice, with the "rg" default.
        if (f.kind != SearchFilter::Kind::Choice)
            w->setObjectName(f.name.isEmpty() ? QStringLiteral("edt") + f.field : f.name);
        // Enter in any box runs the search, drop-down boxes included.
        QLineEdit *e = qobject_cast<QLineEdit *>(w);
        // An editable combo box has a line edit; a non-editable one returns null, and Enter is
        // then not connected.
        if (auto *c = qobject_cast<QComboBox *>(w))
            e = c->lineEdit();
        if (e)
            connect(e, &QLineEdit::returnPressed, this, [this] { cmdSearch(); });
        // Keyed by field: a later filter on the same field replaces the earlier box here, and
        // filterText then reads the later box for both.
        m_boxes.insert(f.field, w);
        place(f.caption, w);
    }
    // Only the box columns (odd) stretch, while label columns keep their width; with 4 columns,
    // columns 1, 3, 5 and 7 stretch.
    for (int c = 0; c < cols; ++c)
        g->setColumnStretch(c * 2 + 1, 1);
    layout->addWidget(box);

    // Every call appends to m_pageSets and m_pageGrids, so the order of calls fixes the page
    // indexes: m_grid is page 0 and the described pages follow.
    auto makeGrid = [this](DataSet *data, const QString &name, int gridId) {
        auto *grid = new DataGrid(this);
        grid->setObjectName(name.isEmpty() ? QStringLiteral("dbgrdhSearch") : name);
        grid->setDataSet(data);
        // Results may be corrected for printing; they are never written back.
        grid->setEditable(m_spec.editableResults);
        TDicGrid settings;
        Guard(this, [&] { BuildGrid(settings, grid, gridId); });
        // A double-click runs the same command as 显示, on the current page.
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] { cmdShow(); });
        m_pageSets << data;
        m_pageGrids << grid;
        return grid;
    };
    m_grid = makeGrid(m_data, m_spec.gridName, m_spec.gridId);
    if (!m_spec.emptyText.isEmpty())
        m_grid->setEmptyText(m_spec.emptyText);
    if (m_spec.pages.isEmpty()) {
        layout->addWidget(m_grid, 1);
        if (!m_spec.lines.sql.isEmpty()) {
            m_lines = new DataSet(this);
            m_lines->setQuery(m_spec.lines.sql);
            // m_lines follows m_data's current row through linkField, which must name the same
            // column in both statements.
            m_lines->setMaster(m_data, {{m_spec.lines.linkField, m_spec.lines.linkField}}, false);
            if (!m_spec.lines.reportDataset.isEmpty())
                m_linesPublished = std::make_unique<PublishedDataset>(m_spec.lines.reportDataset, m_lines);
            auto *lines = new DataGrid(this);
            lines->setObjectName(m_spec.lines.gridName);
            lines->setDataSet(m_lines);
            TDicGrid settings;
            Guard(this, [&] { BuildGrid(settings, lines, m_spec.lines.gridId); });
            lines->setEditable(false);
            layout->addWidget(lines, 1);
        }
    } else {
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(QStringLiteral("pgcResults"));
        // The grid was created with the window as parent; it is detached before addPage lays it
        // into the first tab's page.
        m_grid->setParent(nullptr);
        auto addPage = [this](QWidget *grid, const QString &caption, const QString &name) {
            auto *page = new QWidget(m_tabs);
            page->setObjectName(name);
            auto *l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(grid);
            m_tabs->addTab(page, caption);
        };
        addPage(m_grid, m_spec.pageCaption, m_spec.pageName);
        // Each described page gets a fresh DataSet; pages[i] becomes page i + 1.
        for (const SearchPage &p : std::as_const(m_spec.pages)) {
            auto *data = new DataSet(this);
            if (!p.reportDataset.isEmpty())
                m_pagePublished.push_back(std::make_unique<PublishedDataset>(p.reportDataset, data));
            addPage(makeGrid(data, p.gridName, p.gridId), p.caption, p.name);
        }
        // The count follows the tab shown, not the page searched last.
        connect(m_tabs, &QTabWidget::currentChanged, this, [this] { updateCount(); });
        layout->addWidget(m_tabs, 1);
    }
    // Without a prefix there is no label, and updateCount returns at once.
    if (!m_spec.countPrefix.isEmpty()) {
        m_count = new QLabel(this);
        m_count->setObjectName(QStringLiteral("lblCount"));
        layout->addWidget(m_count);
        updateCount();
    }
}

// QTabWidget reports -1 when it has no tab; the clamp keeps the index at 0, as it is without tabs.
int SearchWindow::currentPage() const { return m_tabs ? std::max(0, m_tabs->currentIndex()) : 0; }

void SearchWindow::setCurrentPage(int page)
{
    if (m_tabs)
        m_tabs->setCurrentIndex(page);
}

void SearchWindow::updateCount()
{
    if (!m_count)
        return;
    const DataSet *d = results(currentPage());
    // A page not yet searched, or an index without a page (null), shows 0 rows.
    m_count->setText(m_spec.countPrefix + QString::number(d && d->isOpen() ? d->rowCount() : 0));
}

void SearchWindow::addFilterBox(const QString &caption, QWidget *w)
{
    const int cols = std::max(1, m_spec.formColumns);
    auto *l = new QLabel(caption);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(w);
    // Slots fill row by row, with the label in the even column and the box beside it; with 4
    // columns, slot 5 puts the label at row 1, column 2 and the box at column 3.
    m_filterGrid->addWidget(l, m_slot / cols, (m_slot % cols) * 2);
    m_filterGrid->addWidget(w, m_slot / cols, (m_slot % cols) * 2 + 1);
    ++m_slot;
}

// Buttons are kept by objectName for button(); the same name added twice keeps the later one.
QPushButton *SearchWindow::addButton(const QString &name, const QString &caption, std::function<void()> action)
{
    QPushButton *b = ToolButton(m_toolBar, name, caption, QString(), std::move(action));
    m_buttons.insert(name, b);
    return b;
}

QWidget *SearchWindow::makeChoice(const SearchFilter &f, QWidget *parent)
{
    auto *row = new QWidget(parent);
    const QString name = f.name.isEmpty() ? QStringLiteral("rg") + f.field : f.name;
    row->setObjectName(name);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(row);
    // Each radio button's id equals its choice index, so checkedId() indexes f.choices directly.
    for (int i = 0; i < f.choices.size(); ++i) {
        auto *b = new QRadioButton(f.choices.at(i).caption, row);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        h->addWidget(b);
    }
    h->addStretch(1);
    // A defaultChoice with no button leaves none checked, and choice() then returns -1.
    if (QAbstractButton *b = group->button(f.defaultChoice))
        b->setChecked(true);
    m_choices.insert(f.field, group);
    return row;
}

QPushButton *SearchWindow::button(const QString &name) const { return m_buttons.value(name); }
QWidget *SearchWindow::filterBox(const QString &field) const { return m_boxes.value(field); }

int SearchWindow::choice(const QString &field) const
{
    const QButtonGroup *g = m_choices.value(field);
    // -1 both for a field without a choice filter and for a group with nothing checked.
    return g ? g->checkedId() : -1;
}

void SearchWindow::setChoice(const QString &field, int index)
{
    if (QButtonGroup *g = m_choices.value(field))
        if (QAbstractButton *b = g->button(index))
            b->setChecked(true);
}

// An empty code means the command is unrestricted; otherwise the interactive check decides, and
// refusedIt stays true when the check does not complete.
bool SearchWindow::refused(const QString &code)
{
    if (code.isEmpty())
        return false;
    bool refusedIt = true; // an error while checking refuses
    Guard(this, [&] { refusedIt = LacksAuthority(code, true); });
    return refusedIt;
}

void SearchWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Defaults are set on the first show only, so hiding and showing again keeps the operator's
    // dates.
    if (m_shown)
        return;
    m_shown = true;
    const QDateTime now = QDateTime::currentDateTime();
    if (m_from) {
        // With defaultDays 30 the range runs from 30 days before today up to today.
        m_from->setValue(now.addDays(-m_spec.defaultDays).date());
        m_to->setValue(now.date());
    }
    // Printing stays off when the check itself fails.
    button(QStringLiteral("btnPrint"))->setEnabled(m_spec.codes.print.isEmpty());
    // The button was first enabled only when no print code exists; here the check re-enables it,
    // and the print menu is filled once.
    Guard(this, [this] {
        button(QStringLiteral("btnPrint"))->setEnabled(m_spec.codes.print.isEmpty() || !LacksAuthority(m_spec.codes.print, false));
        FillPrintMenu(m_printMenu, m_spec.printId, this);
    });
}

void SearchWindow::setQuickRange(const QString &itemName)
{
    // Windows without a date range ignore the menu; an item giving an invalid start leaves both
    // boxes untouched.
    if (!m_from)
        return;
    const auto range = SetDateRange(itemName);
    if (!range.first.isValid())
        return;
    m_from->setValue(range.first.date());
    m_to->setValue(range.second.date());
}

// Text is trimmed, so a box holding only spaces adds no condition; widgets that are neither edits
// nor combos give empty text.
QString SearchWindow::filterText(const SearchFilter &f) const
{
    QWidget *w = m_boxes.value(f.field);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text().trimmed();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText().trimmed();
    return {};
}

namespace {

// Field names come from the window's description only; values are bound.
void appendCondition(QString *sql, QVariantList *params, const QString &field, SearchCondition::Test test, const QVariant &value)
{
    using T = SearchCondition::Test;
    // Each test appends one " and …" clause, which is why the base statement must already end in a
    // where clause; None adds nothing, and the null tests bind no value.
    switch (test) {
    case T::None: return;
    case T::Equal:
        *sql += QStringLiteral(" and %1 = ?").arg(dialect::identifier(field));
        *params << value;
        return;
    case T::IsNull: *sql += QStringLiteral(" and %1 is null").arg(dialect::identifier(field)); return;
    case T::IsNotNull: *sql += QStringLiteral(" and %1 is not null").arg(dialect::identifier(field)); return;
    }
}

} // namespace

QString SearchWindow::buildSql(QVariantList *params, int page) const
{
    // Page 0 uses the spec's statement and page n uses pages[n-1]; for an index without a page,
    // QList::value gives a default SearchPage with empty SQL.
    QString sql = page <= 0 ? m_spec.baseSql : m_spec.pages.value(page - 1).baseSql;
    const Backend b = Db::backend();
    for (const SearchFilter &f : m_spec.filters) {
        // page -1 narrows every page; any other value narrows only that page.
        if (f.page >= 0 && f.page != page)
            continue;
        if (f.kind == SearchFilter::Kind::Choice) {
            const int i = choice(f.field);
            // A group with nothing checked (-1) or an id past the options adds no condition.
            if (i >= 0 && i < f.choices.size())
                appendCondition(&sql, params, f.field, f.choices.at(i).test, f.choices.at(i).value);
            continue;
        }
        const QString text = filterText(f);
        if (text.isEmpty())
            continue;
        const QString col = dialect::identifier(f.field);
        // Number boxes are parsed as plain doubles; "12,5" fails and throws, so no statement is
        // returned for this call.
        if (f.kind == SearchFilter::Kind::Number) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            if (!ok)
                throw Error(QStringLiteral("“%1”不是有效的数值。").arg(text));
            sql += QStringLiteral(" and %1 = ?").arg(col);
            *params << v;
            continue;
        }
        // Person boxes match the name as typed; the others anywhere in the text.
        const bool whole = f.whole || f.kind == SearchFilter::Kind::Exact || (f.kind == SearchFilter::Kind::Operators && !f.fragment);
        // What was typed is matched literally: "%" and "_" are no wildcards.
        sql += QStringLiteral(" and %1%2? escape '\\'").arg(col, dialect::like(b));
        // Escaping happens before the wildcards are added, so only the surrounding "%" match
        // anything: with whole false, "abc" is bound as "%abc%".
        const QString literal = EscapeLike(text);
        *params << (whole ? literal : QString(QStringLiteral("%") + literal + QStringLiteral("%")));
    }
    // Fixed conditions from the spec are added to every page's statement.
    for (const SearchCondition &c : m_spec.conditions)
        appendCondition(&sql, params, c.field, c.test, c.value);
    const SessionState &s = session();
    // Scope rule, for example codes.all empty and ownDept granted with deptMeansAll false: all is
    // false and dept true, so only the department's records are returned; with neither code
    // granted only the operator's own records are returned; with the all code granted no scope
    // clause is added.
    if (!m_spec.makerField.isEmpty()) {
        const bool all = !m_spec.codes.all.isEmpty() && !LacksAuthority(m_spec.codes.all, false);
        const bool dept = !m_spec.codes.ownDept.isEmpty() && !LacksAuthority(m_spec.codes.ownDept, false);
        // In this mode the department code alone lifts the restriction to own records, and the all
        // code is not consulted.
        if (m_spec.deptMeansAll) {
            if (!dept) {
                sql += QStringLiteral(" and %1 = ?").arg(dialect::identifier(m_spec.makerField));
                *params << s.CurrentOperatorName;
            }
        } else if (!all && !dept) {
            sql += QStringLiteral(" and %1 = ?").arg(dialect::identifier(m_spec.makerField));
            *params << s.CurrentOperatorName;
        } else if (!all && dept) {
            sql += QStringLiteral(" and %1 = ?").arg(dialect::identifier(m_spec.deptField));
            *params << s.CurrentOperatorDept;
        }
    }
    // A subclass's conditions come after the scope and before the dates.
    moreConditions(&sql, params);
    if (m_from && !m_spec.dateField.isEmpty())
        dateConditions(&sql, params, m_spec.dateField, m_from->value(), m_to->value());
    // The order clause is appended last, so it must not be part of baseSql.
    return sql + (page <= 0 ? m_spec.orderBy : m_spec.pages.value(page - 1).orderBy);
}

void SearchWindow::dateConditions(QString *sql, QVariantList *params, const QString &field, const QVariant &from, const QVariant &to)
{
    const QString d = dialect::identifier(field);
    // Both dates give a between clause; equal dates add an equality clause too, so from equal to
    // to binds three values. A single date gives an open-ended bound, and none gives nothing.
    if (!from.isNull() && !to.isNull()) {
        *sql += QStringLiteral(" and %1 between ? and ?").arg(d);
        *params << from.toDate() << to.toDate();
        if (from.toDate() == to.toDate()) {
            *sql += QStringLiteral(" and %1 = ?").arg(d);
            *params << from.toDate();
        }
    } else if (!from.isNull()) {
        *sql += QStringLiteral(" and %1 >= ?").arg(d);
        *params << from.toDate();
    } else if (!to.isNull()) {
        *sql += QStringLiteral(" and %1 <= ?").arg(d);
        *params << to.toDate();
    }
}

void SearchWindow::addDateRange(DateBox *from, DateBox *to, const QString &fromCaption, const QString &toCaption)
{
    // Ranges added here are checked by refuseReversedDates before every search, in the order they
    // were added.
    m_ranges.append({from, to, fromCaption, toCaption});
}

bool RefuseReversedDates(QWidget *parent, DateBox *from, DateBox *to, const QString &fromCaption, const QString &toCaption)
{
    const QVariant a = from->value(), b = to->value();
    // Either box empty means no range, and an end equal to the start is accepted.
    if (a.isNull() || b.isNull() || b.toDate() >= a.toDate())
        return false;
    // Trailing full-width or ASCII colons are dropped for the message, so "日期止于：" is shown as
    // "日期止于".
    auto bare = [](QString c) {
        while (c.endsWith(QChar(u'：')) || c.endsWith(QLatin1Char(':')))
            c.chop(1);
        return c.trimmed();
    };
    Info(parent, QStringLiteral("“%1”早于“%2”，这样查不到任何记录。\n请改正日期范围后再查询。").arg(bare(toCaption), bare(fromCaption)));
    // Focus goes to the end box, the one the message asks to change.
    to->setFocus();
    return true;
}

bool SearchWindow::refuseReversedDates()
{
    // Stops at the first reversed range, so only one message is shown.
    for (const DateRange &r : std::as_const(m_ranges))
        if (RefuseReversedDates(this, r.from, r.to, r.fromCaption, r.toCaption))
            return true;
    return false;
}

void SearchWindow::cmdSearch()
{
    // When typed dates cannot be committed the search stops before anything is queried.
    if (!CommitTypedDates(this))
        return;
    // An end before the start would find nothing and look like an empty
    // register; the previous results stay as they were.
    if (refuseReversedDates())
        return;
    Guard(this, [this] {
        // Every page is queried again on each search, not only the page shown.
        for (int p = 0; p < pageCount(); ++p) {
            QVariantList params;
            const QString sql = buildSql(&params, p);
            DataSet *d = results(p);
            d->setQuery(sql, params);
            d->open();
            if (m_count)
                d->fetchAll(); // the count line counts every row
        }
    });
    // Runs even when the queries above failed, so the label shows the state the pages are actually
    // in.
    updateCount();
}

void SearchWindow::cmdShow()
{
    DataSet *d = results(currentPage());
    // Needs an open page with a current row; a page never searched does nothing.
    if (!d->isOpen() || d->currentRow() < 0)
        return;
    if (refused(m_spec.codes.view))
        return;
    // All fields of the current row are passed keyed by name; duplicate names keep the last
    // field's value.
    QVariantMap row;
    for (int c = 0; c < d->fieldCount(); ++c)
        row.insert(d->fieldNames().at(c), d->field(c));
    // Without a show callback the command ends after the permission check.
    if (m_spec.show)
        Guard(this, [&] { m_spec.show(row); });
}

void SearchWindow::cmdDeleteRow()
{
    // Only the list loses the row; the database keeps it.
    DataSet *d = results(currentPage());
    // Deleting from an unopened page or without a current row does nothing, though the count is
    // refreshed either way.
    if (d->isOpen() && d->currentRow() >= 0)
        Guard(this, [d, this] { d->deleteRow(); });
    updateCount();
}

void SearchWindow::cmdExport()
{
    if (refused(m_spec.codes.exportGrid))
        return;
    // exportPage picks the grid; an index with no page falls back to m_grid, and the export name
    // falls back to the window caption.
    Guard(this, [this] { ExportGrid(grid(m_spec.exportPage) ? grid(m_spec.exportPage) : m_grid, m_spec.exportName.isEmpty() ? m_spec.caption : m_spec.exportName, true); });
}

void SearchWindow::cmdClose()
{
    // The signal goes out before close(), so receivers see the window still open.
    emit closeRequested();
    close();
}

} // namespace qx::ui
