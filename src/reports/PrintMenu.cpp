/*
 * Reads print menu entries and their templates from the DicPrint and DicPrints tables, builds the
 * menu texts with hot keys, and narrows a window's datasets for one run of an entry.
 * PrintMenuEntries and PrintMenuTexts fill the menu. LoadPrintTemplate then loads the chosen
 * entry's template and its scope. ScopedDatasets wraps the lookup a run uses, so that top-level
 * lists expose only the current or the selected rows. It records each list's row the first time it
 * narrows that list and moves the list back in its destructor, so it must outlive the run that
 * uses its lookup.
 */
#include "PrintMenu.h"

#include "Expression.h"
#include "ReportDataset.h"
#include "core/Authority.h"
#include "core/Database.h"
#include "core/ReportDefinitions.h"

#include <QSqlQuery>

namespace qx {

PrintScope PrintScopeOf(const QVariant &stored)
{
    // The stored value is read as an integer, so null or non-numeric values give 0 and fall to
    // List, as does any number other than 1 or 2.
    switch (stored.toInt()) {
    case 1: return PrintScope::Record;
    case 2: return PrintScope::Selection;
    default: return PrintScope::List;
    }
}

QList<PrintMenuEntry> PrintMenuEntries(int PrintID)
{
    // One row per DicPrints item of the menu. The join only limits it to a PrintID that DicPrint
    // holds and adds that menu's HotKey flag.
    QSqlQuery q = Query(QStringLiteral("select DicPrints.PrintID, DicPrints.mniID, DicPrints.mniCaption, DicPrints.mniHotKey, "
                                       "DicPrints.mniFr3Name, DicPrints.mniFr3Memo, DicPrints.mniSecret, DicPrint.HotKey, DicPrints.mniScope "
                                       "from DicPrint, DicPrints where DicPrint.PrintID = DicPrints.PrintID and DicPrint.PrintID = ? "
                                       "order by DicPrints.mniID"),
                        {PrintID});
    QList<PrintMenuEntry> l;
    while (NextRow(q)) {
        PrintMenuEntry e;
        e.PrintID = q.value(0).toInt();
        e.mniID = q.value(1).toInt();
        e.mniCaption = q.value(2).toString();
        // Trimmed, so a hot key of blanks counts as none.
        e.mniHotKey = q.value(3).toString().trimmed();
        e.mniFr3Name = q.value(4).toString();
        e.mniFr3Memo = q.value(5).toString();
        e.mniSecret = q.value(6).toBool();
        e.HotKey = q.value(7).toInt();
        e.mniScope = PrintScopeOf(q.value(8));
        l << e;
    }
    return l;
}

QStringList PrintMenuTexts(const QList<PrintMenuEntry> &entries)
{
    // The first pass collects the upper-cased first character of every explicit hot key, so
    // automatic keys never repeat one.
    QString used;
    for (const PrintMenuEntry &e : entries)
        if (!e.mniHotKey.isEmpty())
            used += e.mniHotKey.at(0).toUpper();
    // `next` persists across entries, so the pool is scanned once. With explicit keys "1" and "a",
    // the first automatic entry gets "2" and the next gets "3". Once the pool is used up, the
    // remaining entries get no key.
    const QString pool = QStringLiteral("123456789ABCEFGHIJKLMNOPQRSTUVWXYZ0");
    int next = 0;
    QStringList texts;
    for (const PrintMenuEntry &e : entries) {
        QString key = e.mniHotKey;
        // A key is assigned only to entries without their own key, only when the menu's HotKey is
        // nonzero, and only when the caption does not already carry an & mnemonic.
        if (key.isEmpty() && e.HotKey != 0 && !e.mniCaption.contains(QLatin1Char('&'))) {
            while (next < pool.size() && used.contains(pool.at(next)))
                ++next;
            if (next < pool.size()) {
                key = pool.at(next);
                used += key;
            }
        }
        // A caption "报价单" with key "2" becomes "报价单 &2".
        texts << (key.isEmpty() ? e.mniCaption : e.mniCaption + QStringLiteral(" &") + key);
    }
    return texts;
}

std::optional<ReportTemplate> LoadPrintTemplate(int PrintID, int mniID, bool checkSecret, bool *refused, PrintScope *scope)
{
    // Cleared first, so *refused is false on every path except the refusal, including when the
    // function throws.
    if (refused)
        *refused = false;
    QSqlQuery q = Query(QStringLiteral("select mniFr3file, mniSecret, mniCaption, mniScope from DicPrints where PrintID = ? and mniID = ?"),
                        {PrintID, mniID});
    // A missing entry throws rather than returning nullopt, because nullopt is kept for a refused
    // entry.
    if (!NextRow(q))
        throw ReportError(QStringLiteral("打印菜单 %1 没有第 %2 项").arg(PrintID).arg(mniID));
    // Filled before the confidentiality check, so callers learn the scope even of a refused entry.
    if (scope)
        *scope = PrintScopeOf(q.value(3));
    if (checkSecret && q.value(1).toBool() && LacksAuthority(QLatin1String(kSecretReportAuthority), false)) {
        if (refused)
            *refused = true;
        return std::nullopt;
    }
    // An empty template column is reported with the entry's caption.
    const QByteArray xml = q.value(0).toByteArray();
    if (xml.isEmpty())
        throw ReportError(QStringLiteral("报表“%1”没有模板").arg(q.value(2).toString()));
    ReportTemplate t = ReportTemplate::fromXml(xml);
    // A template without a name takes the menu caption.
    if (t.name.isEmpty())
        t.name = q.value(2).toString();
    return t;
}

ScopedDatasets::ScopedDatasets(int PrintID, PrintScope scope, DatasetLookup base) : m_scope(scope), m_base(std::move(base))
{
    // With List scope m_lists stays empty, so find passes every name through unchanged. Otherwise
    // each dataset defined without a master is narrowed, and its details follow it through the
    // master link.
    if (m_scope != PrintScope::List)
        for (const DatasetDefinition &d : DatasetDefinitions(PrintID))
            if (d.master.isEmpty())
                m_lists << d.name;
}

ScopedDatasets::~ScopedDatasets()
{
    // A recorded row is put back only if it is still in range for the list.
    for (const auto &[d, row] : m_positions)
        if (row >= 0 && row < d->rowCount())
            d->setCurrentRow(row);
}

ReportDataset *ScopedDatasets::find(const QString &name)
{
    // Names the base does not know (null) and names that are not top-level lists are returned as
    // they are.
    ReportDataset *d = m_base ? m_base(name) : nullptr;
    if (!d || !m_lists.contains(name))
        return d;
    // The narrowed view is cached per name, so repeated lookups in one run share one subset and
    // record the position only once.
    for (const auto &[n, set] : m_narrowed)
        if (n == name)
            return set.get();
    // Selection takes the base's selected rows and Record takes only its current row. Out-of-range
    // rows are dropped, so a list with no current row (−1) gives an empty subset.
    QList<int> rows = m_scope == PrintScope::Selection ? d->selectedRows() : QList<int>{d->currentRow()};
    rows.removeIf([d](int r) { return r < 0 || r >= d->rowCount(); });
    m_positions.emplace_back(d, d->currentRow());
    m_narrowed.emplace_back(name, std::make_unique<SubsetDataset>(d, rows));
    return m_narrowed.back().second.get();
}

DatasetLookup ScopedDatasets::lookup()
{
    // The lambda captures this, so it must not be called after the ScopedDatasets is destroyed.
    return [this](const QString &name) { return find(name); };
}

bool ScopedDatasets::nothingToPrint(const QString &name)
{
    // Outside the narrowed lists this is always false. Otherwise the call narrows the list now,
    // which records its position, and a name the base lacks also gives false.
    if (!m_lists.contains(name))
        return false;
    ReportDataset *d = find(name);
    return d && d->rowCount() == 0;
}

} // namespace qx
