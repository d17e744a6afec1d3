#pragma once
// Paged master-data lists: the rows of a list are read one page at a time,
// in key order, with the database's own paging on the key index, so a page
// never reads more than one page of full rows.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QWidget>

class QLabel;
class QSpinBox;
class QToolButton;

namespace qx {
class DataSet;
}

namespace qx::masterdata {

struct PagerSpec {
    QString table;          // "TGoods"
    QString key;            // "GoodsID": ascending, generated on insert
    QString flagField;      // "ClientFlag"; empty = no base condition
    QString flagValue;      // "客户"
    QString categoryColumn; // "GoodsType"
    QString group;          // "商品"
    int gridId = -1;        // layout and stored page size
};

PagerSpec GoodsPagerSpec();
PagerSpec ClientPagerSpec();   // clients
PagerSpec SupplierPagerSpec(); // suppliers

// The list's base query: every column of the table with its category row.
QString BaseListSql(const PagerSpec &spec);

class Pager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinRows = 30;

    Pager(PagerSpec spec, DataSet *data, QObject *parent = nullptr);
    const PagerSpec &spec() const { return m_spec; }
    DataSet *data() const { return m_data; }

    void setRowsPerPage(int n); // at least 30
    int rowsPerPage() const { return m_rows; }
    // Category condition: rows whose category code begins with `code`;
    // empty = none.
    void setCategory(const QString &code);
    QString category() const { return m_category; }

    int currentPage() const { return m_page; }
    int totalRows() const { return m_total; }
    int pageCount() const { return m_pages; }
    // "总记录数：N条(P页)" or, with a category, "此类记录数：N条(P页)".
    QString statusText() const;

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // 转到指定页: first page for 1 or less, last page from the last on.
    void goToPage(int page);

    // The condition and values every statement of the list uses (base
    // condition and category), without "where".
    QString conditions(QVariantList *params) const;

signals:
    void pageLoaded();

private:
    void count();
    void loadPage(int page);

    PagerSpec m_spec;
    DataSet *m_data;
    int m_rows = 60;
    int m_page = 1;
    int m_total = 0;
    int m_pages = 1;
    QString m_category;
};

// The page bar under a list: page size, current page, the page commands
// and the status label, working one pager.
class PagerBar : public QWidget {
    Q_OBJECT
public:
    PagerBar(Pager *pager, QWidget *parent = nullptr);
    Pager *pager() const { return m_pager; }
    QSpinBox *rowsBox() const { return m_rowsBox; }
    QSpinBox *pageBox() const { return m_pageBox; }
    QLabel *status() const { return m_status; }

    // Each page command first takes the page size typed in "每页：".
    void cmdFirst();
    void cmdPrior();
    void cmdNext();
    void cmdLast();
    void cmdGo();
    void cmdSave(); // stores the page size of the list's layout

private:
    void takeRows();
    void showState();
    QToolButton *image(const char *name, const QString &hint, const QString &glyph, void (PagerBar::*slot)());

    Pager *m_pager;
    QSpinBox *m_rowsBox;
    QSpinBox *m_pageBox;
    QLabel *m_status;
};

} // namespace qx::masterdata
