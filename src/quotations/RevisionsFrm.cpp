/*
 * Shows, prints and copies the saved revisions of one quote or contract, and compares any two
 * states of it side by side. TfrmQuoteRevisions lists the revisions, turns the selection into
 * sorted revision numbers, and rebuilds each chosen state with RevisionState. A state then goes to
 * TfrmCompareRevisions, to PrepareStateReport, or to rowsOf and CopyRows. PrepareStateReport
 * writes the state over the stored rows inside a transaction and hands over to
 * PrepareDocumentReport, so a revision prints through the same datasets and templates as the live
 * document.
 */
#include "RevisionsFrm.h"
#include "CopyQuote.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/ReportSource.h"
#include "reports/PrintMenu.h"
#include "reports/ui/ReportPreview.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "reports/ReportDataset.h"

#include <QDialogButtonBox>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::quotations {

namespace {

QString s(const char16_t *t) { return QString::fromUtf16(t); }

// Converts a state into the header/items/components shape that CopyRows takes. Each row is decoded
// into a column-to-value map.
DocumentRows rowsOf(const DocState &st)
{
    DocumentRows out;
    auto map = [](const DocTable &t, qint64 k) {
        QVariantMap m;
        const QVariantList v = t.decode(k);
        for (int i = 0; i < t.columns.size(); ++i)
            m.insert(t.columns.at(i), v.value(i));
        return m;
    };
    const QList<qint64> head = st.header.keys();
    // A revision that records a creation has an empty earlier state, so there is nothing to copy
    // from it.
    if (head.isEmpty())
        throw Error(s(u"这次改动之前单据尚未建立，没有可复制的内容。"));
    out.header = map(st.header, head.first());
    out.code = out.header.value(QStringLiteral("QuoACode")).toString();
    // The code column is read under either spelling, because the column names come from how the
    // table was stored.
    if (out.code.isEmpty())
        out.code = out.header.value(QStringLiteral("quoacode")).toString();
    for (qint64 k : st.lines.keys()) {
        const qint64 parent = st.lines.value(k, QStringLiteral("ItemID")).toLongLong();
        // ItemID 0 marks an item line. Any other value is the key of the item that owns the
        // component, so components are grouped under that key.
        if (parent == 0)
            out.items.append({k, map(st.lines, k)});
        else
            out.components[parent].append(map(st.lines, k));
    }
    // Items are ordered by their numeric display position. The sort is stable and keys() is
    // ascending, so items with equal QuosShowID keep key order.
    std::stable_sort(out.items.begin(), out.items.end(), [](const auto &a, const auto &b) {
        return a.second.value(QStringLiteral("QuosShowID")).toDouble() < b.second.value(QStringLiteral("QuosShowID")).toDouble();
    });
    return out;
}

// The columns a comparison shows of the lines, in order.
const QStringList &lineColumns()
{
    static const QStringList c = {QStringLiteral("QuosShowID"), QStringLiteral("BillGoodsCode"), QStringLiteral("QuosGoodsName"),
                                  QStringLiteral("QuosPrice"),  QStringLiteral("QuosNumber"),    QStringLiteral("QuosDiscount"),
                                  QStringLiteral("QuosMoney"),  QStringLiteral("QuosMemo")};
    return c;
}

// Doubles are formatted in the C locale with 12 significant digits. Both sides of a comparison
// then read alike, and float noise is hidden: 0.1+0.2 shows as 0.3.
QString cellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QLocale::c().toString(v.toDouble(), 'g', 12);
    return v.toString();
}

} // namespace

PreparedReport PrepareDocumentReport(const BillKind &kind, const QString &code, int mniID)
{
    bool refused = false;
    // The trailing true and the refused flag come from the template loader. A refusal is raised as
    // an error before any dataset is built.
    const std::optional<ReportTemplate> t = LoadPrintTemplate(kind.printId, mniID, true, &refused);
    if (refused)
        throw Error(QString::fromUtf16(kSecretReportMessage));
    // The window's own datasets, holding this one document, read on the
    // working connection (a state written for the run is seen).
    QObject owner;
    // The header query runs on the working connection, so inside PrepareStateReport it sees the
    // rows that were written for the run.
    SqlDataset header(kind.listDataset,
                      QStringLiteral("select * from TQuo left join TClient on TClient.ClientCode = TQuo.BillClientCode where QuoACode = ?"), {code});
    if (header.rowCount() == 0)
        throw Error(s(u"单据“%1”不存在，可能已被删除。").arg(code));
    SqlDataset items(kind.itemDataset, LinesSql(true));
    // Items follow the header by QuoACode, and components follow the current item by item key and
    // code, giving the same master-detail chain as the document window.
    items.setMaster(&header, {QStringLiteral("QuoACode")});
    SqlDataset parts(kind.partDataset, LinesSql(false));
    parts.setMaster(&items, {QStringLiteral("QuosItemID"), QStringLiteral("QuosACode")});
    auto &sources = ReportSources::global();
    for (ReportDataset *d : std::initializer_list<ReportDataset *>{&header, &items, &parts})
        sources.add(d, &owner);
    // The global run owner is switched to this call's owner only for the length of PrepareReport.
    // The previous owner is kept so that nested or earlier runs get it back.
    QObject *before = sources.runOwner();
    sources.setRunOwner(&owner);
    // The guard is declared after the datasets, so it runs before they are destroyed. This happens
    // on return and on a throw alike, and the global sources never keep pointers to destroyed
    // datasets.
    auto restore = qScopeGuard([&] {
        sources.setRunOwner(before);
        for (ReportDataset *d : std::initializer_list<ReportDataset *>{&header, &items, &parts})
            sources.remove(d);
    });
    return PrepareReport(*t, registryLookup());
}

PreparedReport PrepareStateReport(const BillKind &kind, const DocState &state, int mniID)
{
    const QList<qint64> head = state.header.keys();
    if (head.isEmpty())
        throw Error(s(u"这次改动之前单据尚未建立，没有可打印的内容。"));
    // The code is taken from the state's own header row, which is the document the rows are
    // written back under.
    const QString code = state.header.value(head.first(), QStringLiteral("QuoACode")).toString();
    // The state stands in for the stored document while the report reads
    // it, and the transaction is then rolled back: every template, join
    // and formula works on a revision as on the document.
    Transaction tx;
    for (const DocTable *t : state.tables()) {
        // The header is matched on QuoACode and every other table on QuosACode. Each table's
        // stored rows for the document are deleted first, so rows that the state lacks do not show
        // in the report.
        const QString codeColumn = t == &state.header ? QStringLiteral("QuoACode") : QStringLiteral("QuosACode");
        Query(QStringLiteral("delete from %1 where %2 = ?").arg(t->name, codeColumn), {code});
        for (qint64 k : t->keys()) {
            const QVariantList v = t->decode(k);
            QVariantMap row;
            for (int i = 0; i < t->columns.size(); ++i)
                row.insert(t->columns.at(i), v.value(i));
            // Every decoded row of the state is inserted whole, keys included, so joins and
            // master-detail links resolve as they did when the revision was taken.
            InsertRow(t->name, row);
        }
    }
    // The report is built while tx is still in scope. Its rows are therefore visible to the
    // datasets before the transaction ends.
    return PrepareDocumentReport(kind, code, mniID);
}

QString CopyRevision(const QString &flag, const QString &code, int no) { return CopyRows(flag, rowsOf(RevisionState(code, no)), true); }

// ---------------------------------------------------------------- 版本

TfrmQuoteRevisions::TfrmQuoteRevisions(const BillKind &kind, const QString &code, QWidget *parent) : QDialog(parent), m_kind(kind), m_code(code)
{
    setObjectName(QStringLiteral("TfrmQuoteRevisions"));
    setWindowTitle(s(u"版本 - %1").arg(code));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Makes a named push button on the toolbar row and connects its click to the given slot.
    auto button = [&](const char *name, const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("btnCompare", s(u"比较 &B"), [this] { cmdCompare(); });
    auto *print = new QToolButton(this);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setText(s(u"打印 &P"));
    print->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(print);
    // The print menu gets one action per print-menu entry of the document's kind. Each action
    // captures its own mniID by value.
    ui::Guard(this, [&] {
        for (const PrintMenuEntry &e : PrintMenuEntries(kind.printId)) {
            QAction *a = menu->addAction(e.mniCaption);
            a->setObjectName(e.objectName());
            const int id = e.mniID;
            connect(a, &QAction::triggered, this, [this, id] { cmdPrint(id); });
        }
    });
    print->setMenu(menu);
    bar->addWidget(print);
    button("btnCopyRevision", s(u"复制为新报价 &C"), [this] { cmdCopy(); });
    bar->addStretch(1);
    button("btnClose", s(u"关闭 &X"), [this] { reject(); });
    lay->addLayout(bar);
    // Each row is one change; what it keeps is the document before it.
    lay->addWidget(new QLabel(s(u"每行是一次改动。选中一次改动，比较改动前的单据与当前单据；选中两次改动，比较两次改动前的单据。打印与复制取改动前的单据。"), this));
    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("dbgrdhTQuoRevision"));
    m_list->setColumnCount(6);
    m_list->setHorizontalHeaderLabels({s(u"改动"), s(u"操作"), s(u"操作员"), s(u"时间"), s(u"改动内容"), s(u"合计（改动前 → 后）")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    lay->addWidget(m_list, 1);
    resize(1000, 480);
    // The list is filled at once, so the newest revision is already selected when the dialog
    // opens.
    reload();
}

void TfrmQuoteRevisions::reload()
{
    ui::Guard(this, [this] {
        // ListRevisions returns the newest revision first, so selecting row 0 picks the most
        // recent change.
        const QList<RevisionInfo> revs = ListRevisions(m_code);
        m_list->setRowCount(int(revs.size()));
        for (int r = 0; r < revs.size(); ++r) {
            const RevisionInfo &i = revs.at(r);
            const QStringList cells = {QString::number(i.no), i.kind, i.maker, i.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), i.summary,
                                       QStringLiteral("%1 → %2").arg(QLocale::c().toString(i.totalBefore, 'f', 2),
                                                                     QLocale::c().toString(i.totalAfter, 'f', 2))};
            for (int c = 0; c < cells.size(); ++c) {
                auto *item = new QTableWidgetItem(cells.at(c));
                // Every cell of a row carries the revision number, so any column identifies the
                // row's revision.
                item->setData(Qt::UserRole, i.no);
                m_list->setItem(r, c, item);
            }
        }
        m_list->resizeColumnsToContents();
        if (!revs.isEmpty())
            m_list->selectRow(0);
    });
}

QList<int> TfrmQuoteRevisions::chosen() const
{
    QList<int> out;
    // Only fully selected rows count, and the number is read from column 0.
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        out << m_list->item(i.row(), 0)->data(Qt::UserRole).toInt();
    // Sorting ascending puts the older revision first, which the compare and single-revision
    // commands rely on.
    std::sort(out.begin(), out.end());
    return out;
}

void TfrmQuoteRevisions::cmdCompare()
{
    QList<int> nos = chosen();
    // The number of chosen revisions picks the comparison: one compares the state before that
    // change with the current document, two compare the states before each change, and any other
    // count is refused.
    if (nos.isEmpty() || nos.size() > 2) {
        ui::Info(this, s(u"请选择一次或两次改动进行比较。"));
        return;
    }
    ui::Guard(this, [&] {
        const DocState left = RevisionState(m_code, nos.first());
        // With two revisions, the left side is the lower (older) number and the right side the
        // higher one. With one, the right side is read live from the stored document.
        const DocState right = nos.size() == 2 ? RevisionState(m_code, nos.last()) : ReadDocument(m_code);
        const QString rightTitle = nos.size() == 2 ? s(u"第 %1 次改动前").arg(nos.last()) : s(u"当前");
        auto *d = new TfrmCompareRevisions(left, s(u"第 %1 次改动前").arg(nos.first()), right, rightTitle, this);
        // The comparison window is modeless and frees itself when closed, so several can stay open
        // at once.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
    });
}

void TfrmQuoteRevisions::cmdPrint(int mniID)
{
    const QList<int> nos = chosen();
    if (nos.size() != 1) {
        ui::Info(this, s(u"请选择一次改动。"));
        return;
    }
    ui::Guard(this, [&] {
        // Printing needs exactly one revision. The report is prepared over the state that revision
        // kept, not over the stored document.
        PreparedReport r = PrepareStateReport(m_kind, RevisionState(m_code, nos.first()), mniID);
        auto *w = new TfrmReportPreview(this);
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setReport(std::move(r));
        w->showMaximized();
    });
}

QString TfrmQuoteRevisions::cmdCopy()
{
    const QList<int> nos = chosen();
    if (nos.size() != 1) {
        ui::Info(this, s(u"请选择一次改动。"));
        return {};
    }
    // The copy always makes a quote, so the quote kind's new-document authority is checked,
    // whatever kind this dialog shows.
    if (LacksAuthority(QuoteKind().newCode, true))
        return {};
    QString made;
    // made stays empty when CopyRevision throws, and the confirmation is shown only when ui::Guard
    // returns true.
    if (ui::Guard(this, [&] { made = CopyRevision(s(u"报价单"), m_code, nos.first()); }))
        ui::Info(this, s(u"已复制为新报价单：%1").arg(made));
    return made;
}

// ---------------------------------------------------------------- comparison

TfrmCompareRevisions::TfrmCompareRevisions(const DocState &left, const QString &leftTitle, const DocState &right, const QString &rightTitle,
                                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCompareRevisions"));
    setWindowTitle(s(u"版本比较：%1 ↔ %2").arg(leftTitle, rightTitle));
    const QColor changed(255, 224, 130), only(255, 190, 190);
    // ChangedCells lists the differing columns per key. A line present on only one side has every
    // column listed.
    const QHash<qint64, QStringList> lineChanges = ChangedCells(left.lines, right.lines);
    const QHash<qint64, QStringList> headChanges = ChangedCells(left.header, right.header);

    // The rows shown are the union of the line keys on both sides, so added and removed lines get
    // a row on each side.
    QSet<qint64> keySet;
    for (qint64 k : left.lines.keys())
        keySet.insert(k);
    for (qint64 k : right.lines.keys())
        keySet.insert(k);
    QList<qint64> keys(keySet.cbegin(), keySet.cend());
    // Items in shown order, each followed by its components.
    auto pos = [&](qint64 k) {
        // Each line is ranked by the item's display position, then the item key, then -1 for the
        // item itself or the component's own position, then its key. Example: item 5 at position 2
        // gives (2,5,-1,5), and its component 9 at position 1 gives (2,5,1,9), so the item comes
        // first with its components after it.
        const DocTable &t = left.lines.rows.contains(k) ? left.lines : right.lines;
        const qint64 parent = t.value(k, QStringLiteral("ItemID")).toLongLong();
        const qint64 item = parent == 0 ? k : parent;
        const DocTable &ti = left.lines.rows.contains(item) ? left.lines : right.lines;
        return std::tuple(ti.value(item, QStringLiteral("QuosShowID")).toDouble(), item, parent == 0 ? -1.0 : t.value(k, QStringLiteral("QuosShowID")).toDouble(), k);
    };
    std::sort(keys.begin(), keys.end(), [&](qint64 a, qint64 b) { return pos(a) < pos(b); });

    // Header fields by the captions the list layout gives them; goods by
    // their names where a line keeps none of its own.
    QHash<QString, QString> captions;
    // Captions are looked up by lower-case field name. When no grid caption exists, the audit and
    // update stamp names apply, and as a last resort the raw field name.
    ui::Guard(this, [&] { captions = ui::GetGridCaptions(11); });
    static const QHash<QString, QString> stamps = {{QStringLiteral("auditer"), s(u"审核人")},
                                                   {QStringLiteral("auditdate"), s(u"审核日期")},
                                                   {QStringLiteral("quoupdatemen"), s(u"修改人")},
                                                   {QStringLiteral("quoupdatedate"), s(u"修改日期")}};
    auto captionOf = [&](const QString &field) {
        const QString c = captions.value(field.toLower(), stamps.value(field.toLower()));
        return c.isEmpty() ? field : c;
    };
    QHash<QString, QString> goodsNames;
    // Goods names are cached per code, empty results included, so each code is queried at most
    // once per dialog. An empty code gives an empty name without a query.
    auto goodsName = [&](const QString &code) {
        if (code.isEmpty())
            return QString();
        auto it = goodsNames.constFind(code);
        if (it == goodsNames.cend()) {
            QString name;
            ui::Guard(this, [&] { name = QueryValue(QStringLiteral("select GoodsName from TGoods where GoodsCode = ?"), {code}).toString(); });
            it = goodsNames.insert(code, name);
        }
        return *it;
    };

    auto *lay = new QHBoxLayout(this);
    for (int side = 0; side < 2; ++side) {
        const DocState &st = side == 0 ? left : right;
        auto *col = new QVBoxLayout;
        col->addWidget(new QLabel(side == 0 ? leftTitle : rightTitle, this));
        // The header fields that differ.
        auto *head = new QTableWidget(this);
        head->setObjectName(side == 0 ? QStringLiteral("tblHeaderLeft") : QStringLiteral("tblHeaderRight"));
        head->setColumnCount(2);
        head->setHorizontalHeaderLabels({s(u"表头字段"), s(u"值")});
        head->verticalHeader()->hide();
        head->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QStringList headCols;
        // The changed header columns are collected over every header key. Both sides therefore
        // list the same fields in the same order.
        for (auto it = headChanges.cbegin(); it != headChanges.cend(); ++it)
            headCols << it.value();
        head->setRowCount(int(headCols.size()));
        const QList<qint64> hk = st.header.keys();
        for (int r = 0; r < headCols.size(); ++r) {
            head->setItem(r, 0, new QTableWidgetItem(captionOf(headCols.at(r))));
            // A side with no header row, such as the state before creation, shows blank values. No
            // marks are recorded for that side.
            auto *v = new QTableWidgetItem(hk.isEmpty() ? QString() : cellText(st.header.value(hk.first(), headCols.at(r))));
            v->setBackground(changed);
            head->setItem(r, 1, v);
            if (!hk.isEmpty())
                m_marked.insert(QStringLiteral("TQuo/%1/%2").arg(hk.first()).arg(headCols.at(r)));
        }
        head->setMaximumHeight(140);
        head->horizontalHeader()->setStretchLastSection(true);
        head->resizeColumnToContents(0);
        col->addWidget(head);

        auto *grid = new QTableWidget(this);
        grid->setObjectName(side == 0 ? QStringLiteral("tblLinesLeft") : QStringLiteral("tblLinesRight"));
        grid->setColumnCount(int(lineColumns().size()));
        grid->setHorizontalHeaderLabels({s(u"序号"), s(u"商品编码"), s(u"商品名称"), s(u"单价"), s(u"数量"), s(u"折扣"), s(u"金额"), s(u"备注")});
        grid->setRowCount(int(keys.size()));
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int r = 0; r < keys.size(); ++r) {
            const qint64 k = keys.at(r);
            const bool here = st.lines.rows.contains(k);
            // When this side lacks the line, the other side's row tells whether it is a component.
            // The blank row then lines up with its counterpart.
            const bool component = (here ? st.lines : (side == 0 ? right.lines : left.lines)).value(k, QStringLiteral("ItemID")).toLongLong() != 0;
            const QStringList cols = lineChanges.value(k);
            for (int c = 0; c < lineColumns().size(); ++c) {
                const QString column = lineColumns().at(c);
                QString text = here ? cellText(st.lines.value(k, column)) : QString();
                // Column 2 is the goods name. When the line keeps none, the name comes from TGoods
                // by goods code.
                if (c == 2 && here && text.isEmpty())
                    text = goodsName(st.lines.value(k, QStringLiteral("BillGoodsCode")).toString());
                if (c == 2 && component && here)
                    text = QStringLiteral("└ ") + text;
                auto *item = new QTableWidgetItem(text);
                // A cell is marked when its side lacks the line or its column changed. Only
                // changed cells on the side that has the line are recorded in m_marked.
                const bool mark = !here || cols.contains(column, Qt::CaseInsensitive);
                if (mark) {
                    // Lines missing on either side are colored as one-sided. Lines on both sides
                    // with a changed column use the changed color.
                    item->setBackground(!here || !left.lines.rows.contains(k) || !right.lines.rows.contains(k) ? only : changed);
                    if (here && cols.contains(column, Qt::CaseInsensitive))
                        m_marked.insert(QStringLiteral("TQuos/%1/%2").arg(k).arg(column));
                }
                grid->setItem(r, c, item);
            }
        }
        grid->resizeColumnsToContents();
        grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        col->addWidget(grid, 1);
        lay->addLayout(col, 1);
    }
    resize(1300, 640);
}

} // namespace qx::quotations
