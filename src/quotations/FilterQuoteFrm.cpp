/*
 * Builds the locate dialog for one document kind: a two-column block of filter boxes, a result
 * grid over its own DataSet and a count label. 过滤, or Enter in a text box, turns every non-empty
 * box into a contains-match, adds the date range and the kind's QuoFlag, then reloads the DataSet.
 * 确定 or a double click moves the quote window's data set to the chosen row's QuoACode and closes
 * the dialog. The client box refills its drop-down from TClient as the user types. Boxes are kept
 * by field name in m_boxes, which both the filter and the accessors read.
 */
#include "FilterQuoteFrm.h"
#include "QuoteFrm.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Numbering.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/SearchWindow.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::quotations {

namespace {
QString s(const char16_t *t) { return QString::fromUtf16(t); }
} // namespace

// Delegates with QuoteKind(), so this form always opens the quote variant of the dialog.
TfrmFilterQuote::TfrmFilterQuote(TfrmQuote *quote, QWidget *parent) : TfrmFilterQuote(QuoteKind(), quote, parent) {}

// With no parent given, the quote window becomes the parent. The date range starts as the 30 days
// up to today, so a first 过滤 is already limited by date.
TfrmFilterQuote::TfrmFilterQuote(const BillKind &kind, TfrmQuote *quote, QWidget *parent)
    : QDialog(parent ? parent : quote), m_kind(kind), m_quote(quote)
{
    setObjectName(kind.filterCommand);
    setWindowTitle(kind.filterCaption);
    setModal(true);
    m_data = new DataSet(this);
    auto *layout = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    int slot = 0;
    // Lays the boxes out two per row, each as a label and then its box: slot 3 goes to row 1, with
    // its label in column 2 and its box in column 3. Columns 1 and 3, the box columns, take the
    // spare width below.
    auto place = [&](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(w);
        g->addWidget(l, slot / 2, (slot % 2) * 2);
        g->addWidget(w, slot / 2, (slot % 2) * 2 + 1);
        ++slot;
    };
    auto lineBox = [&](const QString &field, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edt") + field);
        // Enter in any text box runs the filter at once.
        connect(e, &QLineEdit::returnPressed, this, &TfrmFilterQuote::cmdFilter);
        m_boxes.insert(field, e);
        place(caption, e);
    };
    auto pickBox = [&](const QString &field, const QString &caption, const QString &list) {
        auto *c = new ui::LookupCombo(ui::LookupCombo::Source::PickList, list, this);
        c->setObjectName(QStringLiteral("cbb") + field);
        m_boxes.insert(field, c);
        place(caption, c);
    };
    lineBox(QStringLiteral("QuoTitle"), kind.titleCaption);
    m_client = new QComboBox(this);
    m_client->setEditable(true);
    m_client->setObjectName(QStringLiteral("cbbClientName"));
    m_boxes.insert(QStringLiteral("ClientName"), m_client);
    // What is typed stays; matches are offered under the box.
    ui::AttachPartnerSuggestions(m_client->lineEdit(), m_client);
    // textEdited is emitted only for user typing, so the setEditText in findClient does not call
    // findClient again.
    connect(m_client->lineEdit(), &QLineEdit::textEdited, this, &TfrmFilterQuote::findClient);
    place(s(u"对方单位："), m_client);
    lineBox(QStringLiteral("QuoSCode"), s(u"原始编号："));
    pickBox(QStringLiteral("QuoType"), kind.typeCaption, kind.typeList);
    m_from = new ui::DateBox(this);
    m_from->setObjectName(QStringLiteral("edtDateFrom"));
    place(s(u"日期始于："), m_from);
    m_to = new ui::DateBox(this);
    m_to->setObjectName(QStringLiteral("edtDateTo"));
    place(s(u"日期止于："), m_to);
    pickBox(QStringLiteral("QuoEstate"), s(u"业务状态："), kind.estateList);
    pickBox(QStringLiteral("QuoOperation"), s(u"业务员："), s(u"雇员资料"));
    pickBox(QStringLiteral("Quoter"), kind.quoterCaption, s(u"雇员资料"));
    lineBox(QStringLiteral("QuoACode"), s(u"系统编号："));
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    layout->addLayout(g);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdh") + kind.filterCommand.mid(4)); // dbgrdhFilterQuote
    m_grid->setDataSet(m_data);
    m_grid->setEmptyText(s(u"当前条件下没有查询到任何结果"));
    ui::Guard(this, [this] { ui::BuildGrid(m_settings, m_grid, m_kind.filterGrid); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmFilterQuote::cmdOk);
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    bottom->addWidget(m_count, 1);
    auto button = [&](const char *name, const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bottom->addWidget(b);
    };
    button("btnFilter", s(u"过滤 &F"), &TfrmFilterQuote::cmdFilter);
    button("btnOK", s(u"确定 &O"), &TfrmFilterQuote::cmdOk);
    button("btnCancel", s(u"取消 &C"), &QDialog::reject);
    layout->addLayout(bottom);
    // Reads 0 until a filter has opened the data set.
    updateCount();

    const QDate today = QDate::currentDate();
    m_from->setValue(today.addDays(-30));
    m_to->setValue(today);
    resize(760, 480);
}

QString TfrmFilterQuote::text(const QString &field) const
{
    // An unknown field, or a widget that is neither a line edit nor a combo box, gives an empty
    // string, which cmdFilter treats as no condition.
    QWidget *w = m_boxes.value(field);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text().trimmed();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText().trimmed();
    return {};
}

void TfrmFilterQuote::updateCount()
{
    m_count->setText(s(u"符合条件的记录数为：") + QString::number(m_data->isOpen() ? m_data->rowCount() : 0));
}

void TfrmFilterQuote::cmdFilter()
{
    // When RefuseReversedDates refuses the range, nothing is queried and the earlier results stay.
    if (ui::RefuseReversedDates(this, m_from, m_to, s(u"日期始于："), s(u"日期止于：")))
        return;
    ui::Guard(this, [this] {
        const QString like = dialect::like(Db::backend());
        // "where 1=1" lets each condition below be appended as " and …" without tracking which one
        // comes first.
        QString sql = QStringLiteral("select TClient.ClientName,TClient.ClientCode,TQuo.QuoDate,TQuo.QuoACode,TQuo.QuoOperation,TQuo.Quoter,"
                                     "TQuo.QuoTitle,TQuo.QuoSCode,TQuo.QuoType,TQuo.QuoEstate from TQuo "
                                     "left join TClient on TQuo.BillClientCode = TClient.ClientCode where 1=1");
        QVariantList params;
        for (const char *f : {"ClientName", "QuoTitle", "QuoOperation", "Quoter", "QuoType", "QuoEstate", "QuoACode", "QuoSCode"}) {
            const QString t = text(QLatin1String(f));
            if (t.isEmpty())
                continue;
            // Each filled box becomes a contains-match. Typed "ab" is passed through EscapeLike
            // and wrapped as "%ab%", and the clause names backslash as the escape character. The
            // field name is the box's key, so keys must be real column names.
            sql += QStringLiteral(" and %1%2? escape '\\'").arg(QLatin1String(f), like);
            params << QString(QStringLiteral("%") + EscapeLike(t) + QStringLiteral("%"));
        }
        const QVariant from = m_from->value(), to = m_to->value();
        // Both ends give an inclusive between, one end gives an open bound on that side, and
        // neither end adds no date condition.
        if (!from.isNull() && !to.isNull()) {
            sql += QStringLiteral(" and QuoDate between ? and ?");
            params << from.toDate() << to.toDate();
            if (from.toDate() == to.toDate()) {
                sql += QStringLiteral(" and QuoDate = ?");
                params << from.toDate();
            }
        } else if (!from.isNull()) {
            sql += QStringLiteral(" and QuoDate >= ?");
            params << from.toDate();
        } else if (!to.isNull()) {
            sql += QStringLiteral(" and QuoDate <= ?");
            params << to.toDate();
        }
        // Added in every case, so the dialog only lists TQuo rows of this kind's flag.
        sql += QStringLiteral(" and QuoFlag = ?");
        params << m_kind.flag;
        m_data->setQuery(sql, params);
        m_data->open();
        // Every row is fetched so that updateCount reports the full match count.
        m_data->fetchAll();
    });
    updateCount();
}

void TfrmFilterQuote::cmdOk()
{
    // The dialog closes even with nothing found; a document the window does
    // not list leaves it where it was.
    if (m_data->isOpen() && m_data->currentRow() >= 0 && m_quote && m_quote->data()->isOpen()) {
        // The code is read before locate so that it comes from the row the user chose in this
        // dialog.
        const QString code = m_data->field(QStringLiteral("QuoACode")).toString();
        ui::Guard(this, [&] { m_quote->data()->locate({{QStringLiteral("QuoACode"), code}}); });
    }
    accept();
}

void TfrmFilterQuote::findClient(const QString &typed)
{
    QStringList names;
    ui::Guard(this, [&] {
        QSqlQuery q = Query(QStringLiteral("select ClientName from TClient where ClientName%1? escape '\\'").arg(dialect::like(Db::backend())),
                            {QString(QStringLiteral("%") + EscapeLike(typed) + QStringLiteral("%"))});
        while (NextRow(q))
            names << q.value(0).toString();
    });
    // The arrow's list; the text stays as typed.
    const QSignalBlocker block(m_client);
    // Clearing and refilling an editable combo emits its change signals and can put the first
    // match into the edit text. The blocker stops those signals, and setEditText restores exactly
    // what was typed.
    m_client->clear();
    m_client->addItems(names);
    m_client->setEditText(typed);
}

} // namespace qx::quotations
