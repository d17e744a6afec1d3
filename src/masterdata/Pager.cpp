/*
 * Pages a master table through a shared DataSet. count() totals the rows matching the flag and
 * category conditions and works out the page count; loadPage() then reads only the key column,
 * with LIMIT and OFFSET, to find the first and last key of the wanted page, and opens the dataset
 * on a full-row statement limited to that key range. Every page command recounts before loading,
 * so pages follow rows added or removed since the last load. PagerBar drives the pager from its
 * buttons and spin boxes and redraws its status whenever pageLoaded is emitted.
 */
#include "Pager.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>
#include <cmath>

namespace qx::masterdata {

// Fields are positional in PagerSpec order: table, key, flag field, flag value, category column,
// group, grid id; goods have no flag, while clients and suppliers share TClient and are told apart
// by the value of ClientFlag.
PagerSpec GoodsPagerSpec()
{
    return {QStringLiteral("TGoods"), QStringLiteral("GoodsID"), QString(), QString(), QStringLiteral("GoodsType"), QStringLiteral("商品"), 4};
}

PagerSpec ClientPagerSpec()
{
    return {QStringLiteral("TClient"), QStringLiteral("ClientID"), QStringLiteral("ClientFlag"), QStringLiteral("客户"),
            QStringLiteral("ClientType"), QStringLiteral("客户"), 9};
}

PagerSpec SupplierPagerSpec()
{
    return {QStringLiteral("TClient"), QStringLiteral("ClientID"), QStringLiteral("ClientFlag"), QStringLiteral("供应商"),
            QStringLiteral("ClientType"), QStringLiteral("供应商"), 10};
}

// The left join keeps rows whose category code has no dictionary entry in the group.
QString BaseListSql(const PagerSpec &spec)
{
    // The group word is bound as the first value of every list statement.
    return QStringLiteral("select * from %1 left join (select * from DicType where DicType.TypeGroup = ?) b on %1.%2 = b.TypeCode")
        .arg(spec.table, spec.categoryColumn);
}

Pager::Pager(PagerSpec spec, DataSet *data, QObject *parent) : QObject(parent), m_spec(std::move(spec)), m_data(data)
{
    // Names come from the descriptions above, never from the operator.
    dialect::identifier(m_spec.table);
    dialect::identifier(m_spec.key);
    dialect::identifier(m_spec.categoryColumn);
    if (!m_spec.flagField.isEmpty())
        dialect::identifier(m_spec.flagField);
}

// For example a size of 10 becomes 30.
void Pager::setRowsPerPage(int n) { m_rows = std::max(kMinRows, n); }

void Pager::setCategory(const QString &code) { m_category = code; }

QString Pager::statusText() const
{
    // Example: 125 rows at 60 a page read '总记录数：125条(3页)'.
    return (m_category.isEmpty() ? QStringLiteral("总记录数：") : QStringLiteral("此类记录数：")) +
           QStringLiteral("%1条(%2页)").arg(m_total).arg(m_pages);
}

QString Pager::conditions(QVariantList *params) const
{
    QStringList parts;
    // Values are appended in the order of their placeholders, after whatever the caller already
    // put in params.
    if (!m_spec.flagField.isEmpty()) {
        parts << m_spec.flagField + QStringLiteral(" = ?");
        *params << m_spec.flagValue;
    }
    if (!m_category.isEmpty()) {
        // "begins with the code", written as a range the category index can
        // serve, with the pattern itself kept as the exact test.
        QString upper = m_category;
        // The upper bound raises the last character of the code by one: for '01' it is '02', so
        // '01' <= code < '02' covers '01', '0105' and so on.
        upper[upper.size() - 1] = QChar(upper.at(upper.size() - 1).unicode() + 1);
        parts << QStringLiteral("%1 >= ? and %1 < ? and %1 like ?").arg(m_spec.categoryColumn);
        *params << m_category << upper << QVariant(m_category + QStringLiteral("%"));
    }
    return parts.join(QStringLiteral(" and "));
}

void Pager::count()
{
    QVariantList params;
    const QString cond = conditions(&params);
    QString sql = QStringLiteral("select count(*) from %1").arg(m_spec.table);
    if (!cond.isEmpty())
        sql += QStringLiteral(" where ") + cond;
    m_total = QueryValue(sql, params).toInt();
    // Worked out: 125 rows at 60 a page gives (125+59)/60 = 3 pages; any total below one page, 0
    // included, gives 1 page, so loadPage always has page 1 to clamp to.
    m_pages = m_total < m_rows ? 1 : (m_total + m_rows - 1) / m_rows;
}

void Pager::loadPage(int page)
{
    // The page is clamped into 1..m_pages of the latest count. Page 3 of 125 rows at 60 gives
    // first 120 and n 5; on an empty table n is 0.
    page = std::clamp(page, 1, m_pages);
    const qint64 first = qint64(page - 1) * m_rows; // 0-based position of the page's first row
    const qint64 n = std::min<qint64>(m_rows, m_total - first);
    QVariantList condParams;
    const QString cond = conditions(&condParams);
    const QString where = cond.isEmpty() ? QString() : QStringLiteral(" where ") + cond;

    QVariant lower, upper;
    if (n > 0) {
        // Only key values are read to find the page, from the nearer end.
        const bool fromEnd = first > m_total / 2;
        const qint64 offset = fromEnd ? m_total - first - n : first;
        QSqlQuery q = Query(QStringLiteral("select %1 from %2%3 order by %1%4 limit %5 offset %6")
                                .arg(m_spec.key, m_spec.table, where, fromEnd ? QStringLiteral(" desc") : QString())
                                .arg(n)
                                .arg(offset),
                            condParams);
        QVariantList keys;
        while (NextRow(q))
            keys << q.value(0);
        if (!keys.isEmpty()) {
            // A descending read holds the largest key first, so the bounds are swapped to keep
            // lower <= upper.
            lower = fromEnd ? keys.last() : keys.first();
            upper = fromEnd ? keys.first() : keys.last();
        }
    }
    // Placeholders run in this order: the group in BaseListSql, the two key bounds, then the
    // conditions; the values are appended in the same order.
    QVariantList params{m_spec.group};
    QString sql = BaseListSql(m_spec);
    if (lower.isValid()) {
        sql += QStringLiteral(" where %1.%2 between ? and ?").arg(m_spec.table, m_spec.key);
        params << lower << upper;
        if (!cond.isEmpty())
            sql += QStringLiteral(" and ") + cond;
    } else {
        // With no keys found the statement matches nothing, and only the group is bound, since it
        // has no bound or condition placeholders.
        sql += QStringLiteral(" where 1 = 0");
    }
    sql += QStringLiteral(" order by %1.%2").arg(m_spec.table, m_spec.key);
    params << condParams;
    if (!lower.isValid())
        params = {m_spec.group};
    m_data->setBatchSize(m_rows + 1);
    m_data->setQuery(sql, params);
    m_data->open();
    // The page is recorded only after the dataset is open, then pageLoaded lets the bar show the
    // new status and page number.
    m_page = page;
    emit pageLoaded();
}

void Pager::firstPage()
{
    count();
    loadPage(1);
}

void Pager::priorPage()
{
    // The current page is taken before count(), which may change m_pages; loadPage clamps again,
    // so a page past a shrunken end lands on the last page.
    const int p = m_page;
    count();
    loadPage(p <= 2 ? 1 : p - 1);
}

void Pager::nextPage()
{
    const int p = m_page;
    count();
    // On the last page, next stays on it.
    loadPage(p >= m_pages ? m_pages : p + 1);
}

void Pager::lastPage()
{
    count();
    loadPage(m_pages);
}

void Pager::goToPage(int page)
{
    count();
    loadPage(page <= 1 ? 1 : std::min(page, m_pages));
}

// ---------------------------------------------------------------- bar

PagerBar::PagerBar(Pager *pager, QWidget *parent) : QWidget(parent), m_pager(pager)
{
    // The page box spans 1 to 1000000000 and is not bound to the page count; goToPage clamps the
    // typed page instead.
    setObjectName(QStringLiteral("pnlPage"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->setSpacing(4);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblRecNo"));
    lay->addWidget(m_status);
    lay->addStretch(1);
    lay->addWidget(new QLabel(QStringLiteral("每页："), this));
    m_rowsBox = new QSpinBox(this);
    m_rowsBox->setObjectName(QStringLiteral("edtPacketRec"));
    // The lower limit is the pager's minimum, so the box cannot show a size the pager would raise.
    m_rowsBox->setRange(Pager::kMinRows, 100000);
    m_rowsBox->setValue(pager->rowsPerPage());
    lay->addWidget(m_rowsBox);
    image("imgSave", QStringLiteral("保存“每页记录数量”参数"), QStringLiteral("存"), &PagerBar::cmdSave);
    lay->addSpacing(10);
    image("imgFirst", QStringLiteral("首页"), QStringLiteral("|◀"), &PagerBar::cmdFirst);
    image("imgPrior", QStringLiteral("上一页"), QStringLiteral("◀"), &PagerBar::cmdPrior);
    lay->addWidget(new QLabel(QStringLiteral("当前页："), this));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("edtPage"));
    m_pageBox->setRange(1, 1000000000);
    lay->addWidget(m_pageBox);
    image("imgGo", QStringLiteral("转到指定页"), QStringLiteral("转"), &PagerBar::cmdGo);
    image("imgNext", QStringLiteral("下一页"), QStringLiteral("▶"), &PagerBar::cmdNext);
    image("imgLast", QStringLiteral("末页"), QStringLiteral("▶|"), &PagerBar::cmdLast);
    connect(pager, &Pager::pageLoaded, this, &PagerBar::showState);
}

QToolButton *PagerBar::image(const char *name, const QString &hint, const QString &glyph, void (PagerBar::*slot)())
{
    auto *b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(glyph);
    b->setAutoRaise(true);
    // Slots are passed as member pointers so one helper wires every button and runs its command
    // inside ui::Guard.
    connect(b, &QToolButton::clicked, this, [this, slot] { ui::Guard(this, [this, slot] { (this->*slot)(); }); });
    layout()->addWidget(b);
    return b;
}

void PagerBar::takeRows()
{
    // interpretText commits digits typed but not yet confirmed, so a size typed without Enter
    // still counts.
    m_rowsBox->interpretText();
    m_pager->setRowsPerPage(m_rowsBox->value());
}

void PagerBar::showState()
{
    m_status->setText(m_pager->statusText());
    // The blocker keeps the page box from emitting valueChanged while it is set to the loaded
    // page.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_pager->currentPage());
}

void PagerBar::cmdFirst()
{
    takeRows();
    m_pager->firstPage();
}

void PagerBar::cmdPrior()
{
    takeRows();
    m_pager->priorPage();
}

void PagerBar::cmdNext()
{
    takeRows();
    m_pager->nextPage();
}

void PagerBar::cmdLast()
{
    takeRows();
    m_pager->lastPage();
}

void PagerBar::cmdGo()
{
    takeRows();
    m_pageBox->interpretText();
    m_pager->goToPage(m_pageBox->value());
}

void PagerBar::cmdSave()
{
    // The typed size is stored for the layout's grid id but reaches the pager only with the next
    // page command.
    m_rowsBox->interpretText();
    ui::SetPacketRecords(m_pager->spec().gridId, m_rowsBox->value());
    ui::Info(this, QStringLiteral("成功保存“每页记录数量”参数。"));
}

} // namespace qx::masterdata
