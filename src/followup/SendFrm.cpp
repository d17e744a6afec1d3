/*
 * Builds the goods-dispatch record window over TSend and its search window from declarative specs.
 * sendSpec lists only the current operator's records, sets numbering and audit columns, and
 * generates the recipient ("Sj") and sender ("Jj") address blocks from shared column names.
 * TfrmSend adds exchange and find commands, feeds province and city boxes from TPostalArea and
 * fills an empty postal code from a city through a field hook. It also fills a new record's sender
 * with the firm's own details. The search window filters on the same columns and opens a chosen
 * row in the record tab. When a typed company yields exactly one name from FindClientNames, it
 * fills that side's contact boxes from TClient.
 */
#include "FollowupFrm.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Lookup.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "widgets/ToolButton.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"

#include <QLineEdit>
#include <QPushButton>

// Descriptions name only what they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::followup {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

// The nine address columns of one side, in the order 交换 pairs them.
QStringList sideFields(const char *side)
{
    // Side "Sj" gives SendSjComp, SendSjPerson … SendSjCity. Both sides use this one column order,
    // so index i of recipientFields and senderFields names the same column on each side.
    QStringList f;
    for (const char *c : {"Comp", "Person", "Mobile", "Tel", "Address", "Zip", "Country", "Province", "City"})
        f << QStringLiteral("Send%1%2").arg(QLatin1String(side), QLatin1String(c));
    return f;
}

ui::RecordSpec sendSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmSend");
    r.caption = s(u"货物寄送");
    r.table = QStringLiteral("TSend");
    r.listSql = QStringLiteral("select * from TSend where SendMaker = ? order by SendDate desc, SendID desc");
    // A lambda, so the operator name is read each time the list is loaded rather than once when
    // the spec is built; each operator lists only the records they made, newest first.
    r.listParams = [] { return QVariantList{session().CurrentOperatorName}; };
    r.numberField = QStringLiteral("SendCode");
    r.numberTable = QStringLiteral("TSend");
    r.dateField = QStringLiteral("SendDate");
    r.makerField = QStringLiteral("SendMaker");
    r.auditorField = QStringLiteral("SendAuditor");
    r.auditDateField = QStringLiteral("SendAuditDate");
    r.gridId = 6;
    r.gridName = QStringLiteral("dbgrdhTSend");
    r.printId = 2;
    r.reportDataset = s(u"货物寄送单明细表");
    r.exportName = s(u"货物寄送明细表");
    r.codes = {QStringLiteral("O02Y02A1B01"), QStringLiteral("O02Y02A1B03"), QStringLiteral("O02Y02A1B02"), QStringLiteral("O02Y02A1B04"),
               QStringLiteral("O02Y02A1B05"), QStringLiteral("O02Y02A1B07"), QStringLiteral("O02Y02A1B06")};
    r.required = {QStringLiteral("SendGoods"), QStringLiteral("SendSjComp"), QStringLiteral("SendComp"), QStringLiteral("SendNo"),
                  QStringLiteral("SendType")};
    r.requiredMessage = s(u"寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！");
    // The eighteen address columns of both sides, plus the dispatch company and type.
    r.copyFields = TfrmSend::recipientFields() + TfrmSend::senderFields();
    r.copyFields << QStringLiteral("SendComp") << QStringLiteral("SendType");
    r.formColumns = 6;
    const QString n2 = QStringLiteral("0.##");
    // Numbers, firm names, addresses and telephone numbers take two columns:
    // six single columns leave them a few characters on a laptop's screen.
    r.fields = {
        {QStringLiteral("SendCode"), s(u"单据编号："), K::Edit, {}, {}, {}, 2},
        {QStringLiteral("SendDate"), s(u"单据日期："), K::Date},
        {QStringLiteral("SendMaker"), s(u"制单人：")},
        {QStringLiteral("SendAuditor"), s(u"审核人：")},
        {QStringLiteral("SendAuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("SendType"), s(u"寄送类别："), K::PickList, s(u"寄送类别")},
        {QStringLiteral("SendComp"), s(u"寄送单位："), K::PickList, s(u"寄送单位")},
        {QStringLiteral("SendNo"), s(u"单据号："), K::Edit, {}, {}, {}, 2},
        {QStringLiteral("SendNumber"), s(u"包裹数量："), K::Number, {}, n2},
        {QStringLiteral("SendPrice"), s(u"单　价："), K::Number, {}, n2},
        {QStringLiteral("SendShipping"), s(u"运　费："), K::Number, {}, n2},
        {QStringLiteral("SendPremiums"), s(u"包裹保费："), K::Number, {}, n2},
        {QStringLiteral("SendGoods"), s(u"包裹货物："), K::Edit, {}, {}, {}, 4}, // ends a row: the address rows below line up
    };
    // Recipient on the left, sender on the right, three columns a side:
    // company and person, address and postal code, the two telephones,
    // province, city and country.
    struct Box {
        // Appended to "Send" plus the side prefix, exactly as sideFields does.
        const char *column;
        const char16_t *caption;
        K kind;
        int span;
        bool sided; // "收件…" / "寄件…" before the caption
    };
    // Each inner list is one side's boxes for one row. The spans add up to three per side, for
    // example 2+1 for company and person or 1+1+1 for province, city and country, so the two sides
    // fill the six form columns.
    const QList<QList<Box>> rows = {{{"Comp", u"单位：", K::Partner, 2, true}, {"Person", u"人：", K::Edit, 1, true}},
                                    {{"Address", u"地址：", K::Edit, 2, true}, {"Zip", u"邮编：", K::Edit, 1, false}},
                                    {{"Tel", u"联系固话：", K::Edit, 2, false}, {"Mobile", u"移动电话：", K::Edit, 1, false}},
                                    {{"Province", u"省籍：", K::Distinct, 1, false}, {"City", u"市籍：", K::Distinct, 1, false},
                                     {"Country", u"国籍：", K::Edit, 1, true}}};
    // The loop runs row, then side, then box, so each row puts its recipient boxes before its
    // sender boxes. The first row yields SendSjComp, SendSjPerson, SendJjComp, SendJjPerson.
    for (const QList<Box> &row : rows)
        for (const char *side : {"Sj", "Jj"})
            for (const Box &b : row) {
                // Only "Sj" starts with 'S', so this tells recipient from sender.
                const bool sj = side[0] == 'S';
                // A sided box gets the side word in front: Comp on "Sj" is captioned 收件单位：, while
                // Zip stays 邮编： on both sides.
                const QString caption = (b.sided ? (sj ? s(u"收件") : s(u"寄件")) : QString()) + s(b.caption);
                r.fields << FieldSpec{QStringLiteral("Send%1%2").arg(QLatin1String(side), QLatin1String(b.column)), caption, b.kind, {}, {}, {},
                                      b.span};
            }
    // Both memos share the notes group and span three columns each, so together they fill one
    // six-column row.
    const QString notes = s(u"备注");
    r.fields << FieldSpec{QStringLiteral("SendRemark"), s(u"备注："), K::Memo, {}, {}, notes, 3}
             << FieldSpec{QStringLiteral("SendMemo"), s(u"说明："), K::Memo, {}, {}, notes, 3};
    const QString custom = s(u"自定义字段");
    // Names and captions are zero-padded to two digits: i = 7 gives SendText07 captioned 文本07：,
    // and the loop runs from SendText01 to SendText12.
    for (int i = 1; i <= 12; ++i)
        r.fields << FieldSpec{QStringLiteral("SendText%1").arg(i, 2, 10, QLatin1Char('0')), s(u"文本%1：").arg(i, 2, 10, QLatin1Char('0')),
                              K::Edit, {}, {}, custom};
    // Gives SendNumber01 … SendNumber06; these differ from the package count SendNumber only by
    // the two-digit suffix.
    for (int i = 1; i <= 6; ++i)
        r.fields << FieldSpec{QStringLiteral("SendNumber%1").arg(i, 2, 10, QLatin1Char('0')), s(u"数量%1：").arg(i, 2, 10, QLatin1Char('0')),
                              K::Number, {}, n2, custom};
    r.side = {PickListEntry("nviSendType", s(u"寄送类别"), "O02Y02A1B08", s(u"寄送类别"), s(u"货物寄送管理 - [寄送类别]")),
              PickListEntry("nviSendComp", s(u"寄送单位"), "O02Y02A1B09", s(u"寄送单位"), s(u"货物寄送管理 - [寄送单位]"))};
    return r;
}

} // namespace

QStringList TfrmSend::recipientFields() { return sideFields("Sj"); }
QStringList TfrmSend::senderFields() { return sideFields("Jj"); }

// The spec is built before the base class, so editors for every field exist by the time the body
// looks them up with editor().
TfrmSend::TfrmSend(QWidget *parent) : RecordWindow(sendSpec(), parent)
{
    RememberTab(QLatin1String(kSendTab.tab), this);
    // Exchange is offered only while editing; Find is always available and opens the search tab.
    addCommand(QStringLiteral("btnExchange"), s(u"交换 &O"), QString(), When::Edit, [this] { cmdExchange(); }, QStringLiteral("btnSave"));
    addCommand(QStringLiteral("btnFind"), s(u"查找 &F"), QString(), When::Always,
               [this] { OpenTab<TfrmSearchSend>(this, kSearchSendTab); }, QStringLiteral("btnRefresh"));
    // Provinces and cities come from the postal areas; a city fills an empty postal code.
    for (const char *side : {"Sj", "Jj"}) {
        const QString prefix = QStringLiteral("Send") + QLatin1String(side);
        // qobject_cast yields null when the editor is missing or not a LookupCombo, and that box
        // is then left without a distinct source.
        if (auto *p = qobject_cast<ui::LookupCombo *>(editor(prefix + QStringLiteral("Province"))))
            p->setDistinctSource(QStringLiteral("TPostalArea"), QStringLiteral("PaProvince"));
        if (auto *c = qobject_cast<ui::LookupCombo *>(editor(prefix + QStringLiteral("City"))))
            c->setDistinctSource(QStringLiteral("TPostalArea"), QStringLiteral("PaCity"));
    }
    // Runs for every changed field, so the first test discards anything other than the two city
    // columns, SendSjCity and SendJjCity.
    data()->setFieldHook([](DataSet &d, const QString &field) {
        if (!field.endsWith(QLatin1String("City")) || !field.startsWith(QLatin1String("Send")))
            return;
        // left(6) keeps the side prefix: "SendJjCity" becomes "SendJj", so the target is
        // SendJjZip.
        const QString zip = field.left(6) + QStringLiteral("Zip");
        const QString city = d.field(field).toString().trimmed();
        // A postal code that is already filled is never overwritten, and a blank city looks
        // nothing up.
        if (city.isEmpty() || !d.field(zip).toString().trimmed().isEmpty())
            return;
        // Ordering by PaID makes the choice repeatable when several postal areas share a city
        // name.
        const QVariant found = QueryValue(QStringLiteral("select PaZip from TPostalArea where PaCity = ? order by PaID"), {city});
        // An empty result leaves the postal code untouched.
        if (!found.toString().isEmpty())
            d.setField(zip, found);
    });
    ui::CompactToolBar(toolBar()); // the whole bar fits a 1366-pixel screen
}

void TfrmSend::onNewRecord()
{
    // The firm itself is the sender.
    QSqlQuery q = Query(QStringLiteral("select * from DicComp"));
    // The first row of DicComp supplies the sender; with no row, only the country below is set.
    if (NextRow(q)) {
        for (auto [to, from] : {std::pair{"SendJjComp", "CoCnName"}, {"SendJjPerson", "CoCnContact"}, {"SendJjMobile", "CoCnPhone"},
                                {"SendJjTel", "CoTel"}, {"SendJjAddress", "CoCnAddress"}, {"SendJjZip", "CoZip"}})
            data()->setField(QLatin1String(to), q.value(QLatin1String(from)));
    }
    // Set whether or not DicComp had a row.
    data()->setField(QStringLiteral("SendJjCountry"), s(u"中国"));
}

void TfrmSend::cmdExchange()
{
    // The guard keeps the swap from touching a record that is only being browsed.
    if (!isEditing())
        return;
    ui::Guard(this, [this] {
        const QStringList sj = recipientFields(), jj = senderFields();
        // The swap pairs columns by index, relying on sideFields' single order: SendSjComp trades
        // with SendJjComp, SendSjCity with SendJjCity. The recipient value is held in a before it
        // is overwritten.
        for (int i = 0; i < sj.size(); ++i) {
            const QVariant a = data()->field(sj.at(i));
            data()->setField(sj.at(i), data()->field(jj.at(i)));
            data()->setField(jj.at(i), a);
        }
    });
}

// ---------------------------------------------------------------- search

namespace {

ui::SearchSpec searchSendSpec()
{
    using F = ui::SearchFilter;
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSearchSend");
    r.caption = s(u"查询货物寄送记录");
    r.baseSql = QStringLiteral("select * from TSend as b left join DicOperator on DicOperator.OperatorName=b.SendMaker where 1=1");
    r.orderBy = QStringLiteral(" order by SendID");
    r.dateField = QStringLiteral("SendDate");
    r.makerField = QStringLiteral("SendMaker");
    r.codes = {QStringLiteral("O02Y02A1B10B1"), QStringLiteral("O02Y02A1B10B2"), QStringLiteral("O02Y02A1B10B3"),
               QStringLiteral("O02Y02A1B10B4"), QStringLiteral("O02Y02A1B10B5")};
    r.formColumns = 6;
    r.filters = {{QStringLiteral("SendCode"), s(u"单据编号：")},
                 {QStringLiteral("SendGoods"), s(u"包裹货物：")},
                 {QStringLiteral("SendMaker"), s(u"制单人："), F::Kind::PickList, s(u"雇员资料")},
                 {QStringLiteral("SendType"), s(u"寄送类别："), F::Kind::PickList, s(u"寄送类别")},
                 {QStringLiteral("SendComp"), s(u"寄送单位："), F::Kind::PickList, s(u"寄送单位")},
                 {QStringLiteral("SendNo"), s(u"单据号：")},
                 {QStringLiteral("SendRemark"), s(u"备注：")}};
    // Index 2 is the SendMaker entry of the list above, so reordering that list must move this
    // index too.
    r.filters[2].whole = true; // "制单人：" as typed
    const QList<std::pair<const char *, const char16_t *>> side = {{"Comp", u"单位："}, {"Person", u"人："},     {"Tel", u"联系固话："},
                                                                   {"Mobile", u"移动电话："}, {"Address", u"地址："}, {"Zip", u"邮编："},
                                                                   {"Province", u"省籍："}, {"City", u"市籍："},    {"Country", u"国籍："}};
    // Unlike sendSpec, this lists every recipient filter before every sender filter.
    for (const char *who : {"Sj", "Jj"})
        for (int i = 0; i < side.size(); ++i) {
            QString caption = QString::fromUtf16(side.at(i).second);
            // Indices 0, 1, 4 and 8 are Comp, Person, Address and Country, the same columns that
            // sendSpec marks as sided.
            if (i == 0 || i == 1 || i == 4 || i == 8)
                caption = (who[0] == 'S' ? s(u"收件") : s(u"寄件")) + caption;
            r.filters << F{QStringLiteral("Send%1%2").arg(QLatin1String(who), QLatin1String(side.at(i).first)), caption};
        }
    r.gridId = 6;
    r.gridName = QStringLiteral("dbgrdhTSend");
    r.printId = 2;
    r.reportDataset = s(u"货物寄送查询结果");
    r.exportName = s(u"货物寄送记录查询结果");
    return r;
}

} // namespace

TfrmSearchSend::TfrmSearchSend(QWidget *parent) : SearchWindow(searchSendSpec(), parent)
{
    setShow([this](const QVariantMap &row) {
        // Opens or reuses the record tab and shows the one record whose SendCode matches the
        // chosen row; a null tab does nothing.
        if (auto *w = OpenTab<TfrmSend>(this, kSendTab))
            w->showRows(QStringLiteral("select * from TSend where SendCode = ?"), {row.value(QStringLiteral("SendCode"))});
    });
    for (bool recipient : {true, false})
        if (auto *box = qobject_cast<QLineEdit *>(filterBox(recipient ? QStringLiteral("SendSjComp") : QStringLiteral("SendJjComp")))) {
            // Each company box re-runs lookUp for its own side whenever its text changes.
            connect(box, &QLineEdit::textChanged, this, [this, recipient] { ui::Guard(this, [&] { lookUp(recipient); }); });
            ui::AttachPartnerSuggestions(box);
        }
    auto *exchange = new QPushButton(s(u"交换 &O"), this);
    exchange->setObjectName(QStringLiteral("btnExchange"));
    connect(exchange, &QPushButton::clicked, this, [this] { cmdExchange(); });
    // The exchange button sits among the filter boxes under an empty caption.
    addFilterBox(QString(), exchange);
}

void TfrmSearchSend::cmdExchange()
{
    auto *sj = qobject_cast<QLineEdit *>(filterBox(QStringLiteral("SendSjComp")));
    auto *jj = qobject_cast<QLineEdit *>(filterBox(QStringLiteral("SendJjComp")));
    // Only the company boxes are swapped. setText emits textChanged when the text differs, so
    // lookUp then refills both sides' other boxes.
    const QString a = sj->text();
    sj->setText(jj->text());
    jj->setText(a);
}

void TfrmSearchSend::lookUp(bool recipient)
{
    const QString prefix = recipient ? QStringLiteral("SendSj") : QStringLiteral("SendJj");
    auto box = [&](const char *f) { return qobject_cast<QLineEdit *>(filterBox(prefix + QLatin1String(f))); };
    const QString text = box("Comp")->text().trimmed();
    // A blank company skips the lookup and falls through to clearing the boxes.
    const QStringList names = text.isEmpty() ? QStringList() : FindClientNames(text);
    const QList<std::pair<const char *, const char *>> fill = {{"Person", "ClientContact"}, {"Mobile", "ClientContactMP"},
                                                               {"Tel", "ClientTel"},       {"Address", "ClientAddress"},
                                                               {"Zip", "ClientZip"}};
    // Only a single name fills the boxes. No match, several matches, or a name missing from
    // TClient clears every box of that side except the company.
    if (names.size() == 1) {
        QSqlQuery q = Query(QStringLiteral("select * from TClient where ClientName = ?"), {names.first()});
        if (NextRow(q)) {
            // The company box keeps what was typed: it is what is searched for.
            for (auto [to, from] : fill)
                box(to)->setText(q.value(QLatin1String(from)).toString());
            box("Country")->setText(s(u"中国"));
            return;
        }
    }
    for (auto [to, from] : fill)
        box(to)->clear();
    box("Country")->clear();
}

} // namespace qx::followup
