#pragma once
#include "FieldBinding.h"
#include "RecordWindow.h"

#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QPushButton;
class QLabel;
class QTabWidget;
class QToolBar;

namespace qx {
class DataSet;
}

namespace qx::ui {

class DataGrid;
class PublishedDataset;

// A fixed test on one column; a value is always bound, never written into
// the statement.
struct SearchCondition {
    enum class Test { None, Equal, IsNull, IsNotNull };
    QString field;
    Test test = Test::None;
    QVariant value; // Equal only
};

// One option of a choice filter ("付款" -> POrR = '付款'); Test::None adds
// nothing ("全部").
struct SearchChoice {
    QString caption;
    SearchCondition::Test test = SearchCondition::Test::None;
    QVariant value;
};

// One filter box of a search window.
struct SearchFilter {
    enum class Kind { Like, Exact, PickList, Operators, Partner, Choice, Number, Distinct }; // Number: equal to the amount typed; Distinct: earlier values of `list` (a table)
    QString field;   // column compared
    QString caption; // "收件单位："
    Kind kind = Kind::Like;
    QString list;    // pick-list type
    QString name;    // objectName of the box; default "edt" + field ("rg" + field for a choice)
    QList<SearchChoice> choices; // Choice: radio buttons named name + index
    int defaultChoice = 0;
    int page = -1;   // the one result page it narrows; -1: every page
    bool fragment = false; // Operators: match anywhere in the name, as text boxes do
    bool whole = false; // matched as typed, without wildcards around it
};

// A further result page of a search window (lines beside headers): its own
// statement over the same boxes, shown on a tab of its own.
struct SearchPage {
    QString caption;  // tab text ("明细")
    QString name;     // objectName of the tab page
    QString baseSql;  // as SearchSpec::baseSql
    QString orderBy;
    int gridId = -1;
    QString gridName;
    QString reportDataset;
};

// The lines of the chosen result in a grid under the results: read by
// `sql` with the result's value of `linkField`, never written.
struct SearchLines {
    QString sql; // one parameter
    QString linkField;
    int gridId = -1;
    QString gridName;
    QString reportDataset;
};

// A date range whose end lies before its start finds nothing: true, and the
// operator told so, when `to` is before `from` (either empty is no range).
bool RefuseReversedDates(QWidget *parent, DateBox *from, DateBox *to, const QString &fromCaption, const QString &toCaption);

struct SearchCodes {
    QString view, exportGrid, print, ownDept, all; // B1, B2, B3, B4, B5
};

// What a search window asks and shows.
struct SearchSpec {
    QString objectName;
    QString caption;
    // Everything before the conditions, ending in "where 1=1"; the maker's
    // department is reachable as OperatorDept through a join.
    QString baseSql;
    QString orderBy;           // " order by SendID"
    QString dateField;         // filtered by "日期始于：" and "日期止于："
    QString fromCaption = QStringLiteral("日期始于：");
    QString toCaption = QStringLiteral("日期止于：");
    QString makerField;        // scope: own records
    QString deptField = QStringLiteral("OperatorDept");
    bool deptMeansAll = false; // no "all" code: the department code opens everything
    SearchCodes codes;
    QList<SearchFilter> filters;
    QList<SearchCondition> conditions; // added to every search
    int formColumns = 4;
    int defaultDays = 30;      // "日期始于：" starts this many days back
    int gridId = -1;
    QString gridName;
    int printId = -1;
    QString reportDataset;
    QString exportName;
    // With further pages the results sit on tabs; the first tab is the
    // statement above.
    QString pageCaption, pageName;
    QList<SearchPage> pages;
    int exportPage = 0;        // the page 导出 writes out
    QString countPrefix;       // "符合条件的记录数为：" + rows of the page shown
    bool periodButton = false; // "期间 &D" with the quick ranges on the tool bar
    bool rowCommands = true;   // 删行 and 首项…末项 on the tool bar
    bool editableResults = true; // results may be corrected for printing (never written)
    QString emptyText;           // shown by the result grid without rows
    SearchLines lines;
    // 显示: opens the register on the chosen result row.
    std::function<void(const QVariantMap &row)> show;
};

// A search window: filter boxes turned into bound conditions, date range
// with quick ranges, the scope rule of the B5/B4 codes, results editable
// in memory only.
class SearchWindow : public QWidget {
    Q_OBJECT
public:
    explicit SearchWindow(SearchSpec spec, QWidget *parent = nullptr);
    ~SearchWindow() override;

    const SearchSpec &spec() const { return m_spec; }
    DataSet *results() const { return m_data; }
    DataSet *lines() const { return m_lines; } // null without described lines
    DataGrid *grid() const { return m_grid; }
    // Result pages: 0 is the window's own statement, 1… the further pages.
    int pageCount() const { return static_cast<int>(m_pageSets.size()); }
    DataSet *results(int page) const { return m_pageSets.value(page); }
    DataGrid *grid(int page) const { return m_pageGrids.value(page); }
    int currentPage() const;
    void setCurrentPage(int page);
    QTabWidget *resultPages() const { return m_tabs; } // null with one page
    QToolBar *toolBar() const { return m_toolBar; }
    QPushButton *button(const QString &name) const;
    QWidget *filterBox(const QString &field) const;
    // Choice filters: the chosen option's index, -1 when the field has none.
    int choice(const QString &field) const;
    void setChoice(const QString &field, int index);
    DateBox *dateFrom() const { return m_from; }
    DateBox *dateTo() const { return m_to; }

    // 显示 of a window that opens its register itself.
    void setShow(std::function<void(const QVariantMap &row)> show) { m_spec.show = std::move(show); }

    // The statement and values the current filters give.
    QString buildSql(QVariantList *params, int page = 0) const;

    void cmdSearch();
    // The first range whose end lies before its start, told to the
    // operator; false when every range is whole.
    bool refuseReversedDates();
    void cmdShow();
    void cmdDeleteRow();
    void cmdExport();
    void cmdClose();
    void setQuickRange(const QString &itemName);
    void updateCount();

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent *e) override;
    QString filterText(const SearchFilter &f) const;
    // A window's own boxes, placed after the described ones, and the
    // conditions they add (before the scope and the dates).
    void addFilterBox(const QString &caption, QWidget *box);
    virtual void moreConditions(QString *sql, QVariantList *params) const { Q_UNUSED(sql); Q_UNUSED(params); }
    // The four conditions of a date range on `field` (from/to may be null).
    static void dateConditions(QString *sql, QVariantList *params, const QString &field, const QVariant &from, const QVariant &to);
    // A window's further date ranges, checked with the window's own before
    // any search runs.
    void addDateRange(DateBox *from, DateBox *to, const QString &fromCaption, const QString &toCaption);

private:
    QPushButton *addButton(const QString &name, const QString &caption, std::function<void()> action);
    // Interactive check of a command; an error while checking refuses.
    bool refused(const QString &code);
    QWidget *makeChoice(const SearchFilter &f, QWidget *parent);

    SearchSpec m_spec;
    DataSet *m_data = nullptr;
    DataGrid *m_grid = nullptr;
    QToolBar *m_toolBar = nullptr;
    DateBox *m_from = nullptr;
    DateBox *m_to = nullptr;
    QHash<QString, QWidget *> m_boxes;
    class QGridLayout *m_filterGrid = nullptr;
    int m_slot = 0;
    QHash<QString, QButtonGroup *> m_choices;
    QHash<QString, QPushButton *> m_buttons;
    QMenu *m_printMenu = nullptr;
    bool m_shown = false;
    std::unique_ptr<PublishedDataset> m_published;
    QList<DataSet *> m_pageSets;
    QList<DataGrid *> m_pageGrids;
    std::vector<std::unique_ptr<PublishedDataset>> m_pagePublished;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_count = nullptr;
    DataSet *m_lines = nullptr;
    std::unique_ptr<PublishedDataset> m_linesPublished;
    struct DateRange {
        DateBox *from, *to;
        QString fromCaption, toCaption;
    };
    QList<DateRange> m_ranges;
};

} // namespace qx::ui
