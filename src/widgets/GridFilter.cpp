/*
 * Runs the grid's filter row: each field's text is parsed into a FilterCond holding an optional
 * comparison prefix and its operand, and applyFilters installs a row filter on the data set that
 * keeps a source row only when every condition matches. Texts live in m_filters keyed by
 * lower-case field name; setting or clearing one reapplies the filter and refreshes the header
 * editors. onDataFilterChanged drops the texts when the row filter vanishes by other means, with
 * m_applyingFilters telling the grid's own changes apart. FilterCombo refills its drop-down from
 * filterValues each time it opens.
 */
#include "DataGrid_p.h"
#include "MessageBox.h"

#include "core/Database.h"

#include <QCollator>
#include <QSet>

namespace qx::ui {

namespace {

// Caps the number of distinct values offered in a filter drop-down.
constexpr int kFilterListLimit = 1000;

// One condition of the filter row.
struct FilterCond {
    enum Op { Contains, Eq, Ne, Lt, Le, Gt, Ge };
    int col = -1;
    qx::ColType type = qx::ColType::Text;
    CellFormat format;
    Op op = Contains;
    QString text;
    // hasNum and date record whether the operand reads as a number or an ISO date; matches uses
    // them to choose the kind of comparison.
    bool hasNum = false;
    double num = 0;
    QDate date;
};

FilterCond parseFilter(const QString &raw)
{
    FilterCond c;
    QString t = raw.trimmed();
    // Two-character operators come first so ">=" is not read as ">" followed by "="; ">= 10" gives
    // Ge with text "10" and num 10.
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
    // Only the first ten characters are read, so a date-time operand still yields its date.
    c.date = QDate::fromString(t.left(10), Qt::ISODate);
    return c;
}

bool matches(const FilterCond &c, const QVariant &v)
{
    // Contains tests the formatted display text, case-insensitively, so it matches what the cell
    // shows.
    if (c.op == FilterCond::Contains)
        return c.format.text(v).contains(c.text, Qt::CaseInsensitive);
    int cmp;
    // Numbers are compared only for a numeric column with a numeric operand; a null cell then
    // fails every operator but <>, so ">5" never keeps an empty cell.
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
        // In any other case the formatted texts are compared case-insensitively, so "<b" on a
        // number column with a non-numeric operand is alphabetical.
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

} // namespace

FilterCombo::FilterCombo(DataGrid *grid, const QString &field, QWidget *parent)
    : QComboBox(parent), m_grid(grid), m_field(field)
{
    setEditable(true);
    setFrame(false);
    // NoInsert keeps typed filter text from being added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setObjectName(QStringLiteral("flt") + field);
    setToolTip(QStringLiteral("输入内容筛选；可用 =、<>、>、<、>=、<= 比较"));
    setMaxVisibleItems(20);
}

void FilterCombo::showPopup()
{
    // The typed text is saved and put back after the refill; signals are blocked so clearing and
    // refilling do not count as edits.
    const QString text = currentText();
    {
        const QSignalBlocker b(this);
        clear();
        // The empty first item lets the user choose no filter.
        addItem(QString());
        addItems(m_grid->filterValues(m_field));
        setEditText(text);
    }
    QComboBox::showPopup();
}

// ---- filter row

void DataGrid::setFilterText(const QString &field, const QString &text)
{
    const QString t = text.trimmed();
    // Empty text removes the field's condition; keys are lower-cased so the field name's case does
    // not matter.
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
        // Texts for fields the data set lacks are skipped.
        if (col < 0 || it.value().isEmpty())
            continue;
        FilterCond c = parseFilter(it.value());
        c.col = col;
        c.type = m_data->fieldType(col);
        const GridColumn *gc = column(it.key());
        c.format = CellFormat(c.type, gc ? gc->displayFormat : QString());
        conds.push_back(c);
    }
    // Set around installing the filter so onDataFilterChanged neither clears the texts nor emits
    // filterChanged a second time.
    m_applyingFilters = true;
    Guard(this, [&] {
        if (conds.empty()) {
            m_data->setRowFilter(nullptr);
        } else {
            // The conditions are captured by value; a row is kept only if all of them match.
            m_data->setRowFilter([conds](const qx::DataSet &ds, int src) {
                for (const FilterCond &c : conds)
                    if (!matches(c, ds.sourceValue(src, c.col)))
                        return false;
                return true;
            });
        }
    });
    m_applyingFilters = false;
    invalidateFooter();
    emit filterChanged();
}

void DataGrid::setDataFilter(const QString &field, const QString &likePattern)
{
    if (m_data)
        Guard(this, [&] { m_data->setFilter(field, likePattern); });
}

void DataGrid::onDataFilterChanged()
{
    // Runs only for changes not made by applyFilters, and only when texts remain that no row
    // filter now enforces.
    if (!m_applyingFilters && m_data && !m_data->hasRowFilter() && !m_filters.isEmpty()) {
        // Someone else dropped the row filter: the texts no longer say what is shown.
        m_filters.clear();
        m_header->updateFilterEditors(true);
        if (m_frozenHeader)
            m_frozenHeader->updateFilterEditors(true);
    }
    invalidateFooter();
    if (!m_applyingFilters)
        emit filterChanged();
}

bool DataGrid::isDataFiltered() const { return m_data && m_data->isFiltered(); }

int DataGrid::recordCount() const
{
    if (!m_data || !m_data->isOpen())
        return 0;
    int n = m_data->rowCount();
    // n starts from the loaded rows and is replaced by the data set's total when the guarded call
    // completes.
    Guard(const_cast<DataGrid *>(this), [&] { n = m_data->totalRows(); });
    return n;
}

QStringList DataGrid::filterValues(const QString &field) const
{
    QStringList out;
    if (!m_data || !m_data->isOpen())
        return out;
    const int dc = m_data->fieldIndex(field);
    if (dc < 0)
        return out;
    // All rows are fetched so the list covers the whole data, not just the loaded part.
    Guard(const_cast<DataGrid *>(this), [&] { m_data->fetchAll(); });
    QSet<QString> seen;
    // Values are the display texts, as Contains sees them, gathered until 1000 distinct ones are
    // found.
    for (int r = 0; r < m_data->rowCount() && seen.size() < kFilterListLimit; ++r) {
        const QString t = displayText(r, field);
        if (!t.isEmpty() && !seen.contains(t)) {
            seen.insert(t);
            out << t;
        }
    }
    // Chinese collation with numeric mode sorts "2" before "10".
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    std::sort(out.begin(), out.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return out;
}

} // namespace qx::ui
