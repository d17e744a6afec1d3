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
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::ui {

SearchWindow::~SearchWindow() = default;

SearchWindow::SearchWindow(SearchSpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);
    m_data = new DataSet(this);
    if (!m_spec.reportDataset.isEmpty())
        m_published = std::make_unique<PublishedDataset>(m_spec.reportDataset, m_data);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_toolBar = new QToolBar(this);
    layout->addWidget(m_toolBar);
    addButton(QStringLiteral("btnSearch"), QStringLiteral("查询 &F"), [this] { cmdSearch(); });
    addButton(QStringLiteral("btnShow"), QStringLiteral("显示 &V"), [this] { cmdShow(); });
    addButton(QStringLiteral("btnDelRow"), QStringLiteral("删行 &I"), [this] { cmdDeleteRow(); });
    QPushButton *print = addButton(QStringLiteral("btnPrint"), QStringLiteral("打印 &P"), nullptr);
    m_printMenu = new QMenu(print);
    print->setMenu(m_printMenu);
    addButton(QStringLiteral("btnExport"), QStringLiteral("导出 &E"), [this] { cmdExport(); });
    m_toolBar->addSeparator();
    addButton(QStringLiteral("btnFirst"), QStringLiteral("首项 &F"), [this] { Guard(this, [this] { m_data->first(); }); });
    addButton(QStringLiteral("btnPrior"), QStringLiteral("前项 &P"), [this] { Guard(this, [this] { m_data->prior(); }); });
    addButton(QStringLiteral("btnNext"), QStringLiteral("后项 &X"), [this] { Guard(this, [this] { m_data->next(); }); });
    addButton(QStringLiteral("btnLast"), QStringLiteral("末项 &L"), [this] { Guard(this, [this] { m_data->last(); }); });
    m_toolBar->addSeparator();
    addButton(QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), [this] { cmdClose(); });

    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = m_filterGrid = new QGridLayout(box);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(5);
    const int cols = std::max(1, m_spec.formColumns);
    auto place = [this](const QString &caption, QWidget *w) { addFilterBox(caption, w); };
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
        auto *quick = new QToolButton(toRow);
        quick->setObjectName(QStringLiteral("btnDateRange"));
        quick->setText(QStringLiteral("…"));
        quick->setToolTip(QStringLiteral("快速选择日期范围"));
        quick->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(quick);
        menu->setObjectName(QStringLiteral("pmDateRange"));
        for (const auto &[name, caption] : DateRangeItems()) {
            QAction *a = menu->addAction(caption);
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, [this, n = name] { setQuickRange(n); });
        }
        quick->setMenu(menu);
        h->addWidget(quick);
        place(m_spec.toCaption, toRow);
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
        case SearchFilter::Kind::Choice: w = makeChoice(f, box); break;
        }
        if (f.kind != SearchFilter::Kind::Choice)
            w->setObjectName(f.name.isEmpty() ? QStringLiteral("edt") + f.field : f.name);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::returnPressed, this, [this] { cmdSearch(); });
        m_boxes.insert(f.field, w);
        place(f.caption, w);
    }
    for (int c = 0; c < cols; ++c)
        g->setColumnStretch(c * 2 + 1, 1);
    layout->addWidget(box);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(m_spec.gridName.isEmpty() ? QStringLiteral("dbgrdhSearch") : m_spec.gridName);
    m_grid->setDataSet(m_data);
    // Results may be corrected for printing; they are never written back.
    m_grid->setEditable(true);
    layout->addWidget(m_grid, 1);
    TDicGrid settings;
    Guard(this, [&] { BuildGrid(settings, m_grid, m_spec.gridId); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { cmdShow(); });
}

void SearchWindow::addFilterBox(const QString &caption, QWidget *w)
{
    const int cols = std::max(1, m_spec.formColumns);
    auto *l = new QLabel(caption);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(w);
    m_filterGrid->addWidget(l, m_slot / cols, (m_slot % cols) * 2);
    m_filterGrid->addWidget(w, m_slot / cols, (m_slot % cols) * 2 + 1);
    ++m_slot;
}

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
    for (int i = 0; i < f.choices.size(); ++i) {
        auto *b = new QRadioButton(f.choices.at(i).caption, row);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        h->addWidget(b);
    }
    h->addStretch(1);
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
    return g ? g->checkedId() : -1;
}

void SearchWindow::setChoice(const QString &field, int index)
{
    if (QButtonGroup *g = m_choices.value(field))
        if (QAbstractButton *b = g->button(index))
            b->setChecked(true);
}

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
    if (m_shown)
        return;
    m_shown = true;
    const QDateTime now = QDateTime::currentDateTime();
    if (m_from) {
        m_from->setValue(now.addDays(-m_spec.defaultDays).date());
        m_to->setValue(now.date());
    }
    // Printing stays off when the check itself fails.
    button(QStringLiteral("btnPrint"))->setEnabled(m_spec.codes.print.isEmpty());
    Guard(this, [this] {
        button(QStringLiteral("btnPrint"))->setEnabled(m_spec.codes.print.isEmpty() || !LacksAuthority(m_spec.codes.print, false));
        FillPrintMenu(m_printMenu, m_spec.printId, this);
    });
}

void SearchWindow::setQuickRange(const QString &itemName)
{
    if (!m_from)
        return;
    const auto range = SetDateRange(itemName);
    if (!range.first.isValid())
        return;
    m_from->setValue(range.first.date());
    m_to->setValue(range.second.date());
}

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

QString SearchWindow::buildSql(QVariantList *params) const
{
    QString sql = m_spec.baseSql;
    const Backend b = Db::backend();
    for (const SearchFilter &f : m_spec.filters) {
        if (f.kind == SearchFilter::Kind::Choice) {
            const int i = choice(f.field);
            if (i >= 0 && i < f.choices.size())
                appendCondition(&sql, params, f.field, f.choices.at(i).test, f.choices.at(i).value);
            continue;
        }
        const QString text = filterText(f);
        if (text.isEmpty())
            continue;
        const QString col = dialect::identifier(f.field);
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
        const bool whole = f.whole || f.kind == SearchFilter::Kind::Exact || f.kind == SearchFilter::Kind::Operators;
        // What was typed is matched literally: "%" and "_" are no wildcards.
        sql += QStringLiteral(" and %1%2? escape '\\'").arg(col, dialect::like(b));
        const QString literal = EscapeLike(text);
        *params << (whole ? literal : QString(QStringLiteral("%") + literal + QStringLiteral("%")));
    }
    for (const SearchCondition &c : m_spec.conditions)
        appendCondition(&sql, params, c.field, c.test, c.value);
    const SessionState &s = session();
    if (!m_spec.makerField.isEmpty()) {
        const bool all = !m_spec.codes.all.isEmpty() && !LacksAuthority(m_spec.codes.all, false);
        const bool dept = !m_spec.codes.ownDept.isEmpty() && !LacksAuthority(m_spec.codes.ownDept, false);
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
    moreConditions(&sql, params);
    if (m_from && !m_spec.dateField.isEmpty())
        dateConditions(&sql, params, m_spec.dateField, m_from->value(), m_to->value());
    return sql + m_spec.orderBy;
}

void SearchWindow::dateConditions(QString *sql, QVariantList *params, const QString &field, const QVariant &from, const QVariant &to)
{
    const QString d = dialect::identifier(field);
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

void SearchWindow::cmdSearch()
{
    Guard(this, [this] {
        QVariantList params;
        const QString sql = buildSql(&params);
        m_data->setQuery(sql, params);
        m_data->open();
    });
}

void SearchWindow::cmdShow()
{
    if (!m_data->isOpen() || m_data->currentRow() < 0)
        return;
    if (refused(m_spec.codes.view))
        return;
    QVariantMap row;
    for (int c = 0; c < m_data->fieldCount(); ++c)
        row.insert(m_data->fieldNames().at(c), m_data->field(c));
    if (m_spec.show)
        Guard(this, [&] { m_spec.show(row); });
}

void SearchWindow::cmdDeleteRow()
{
    // Only the list loses the row; the database keeps it.
    if (m_data->isOpen() && m_data->currentRow() >= 0)
        Guard(this, [this] { m_data->deleteRow(); });
}

void SearchWindow::cmdExport()
{
    if (refused(m_spec.codes.exportGrid))
        return;
    Guard(this, [this] { ExportGrid(m_grid, m_spec.exportName.isEmpty() ? m_spec.caption : m_spec.exportName, true); });
}

void SearchWindow::cmdClose()
{
    emit closeRequested();
    close();
}

} // namespace qx::ui
