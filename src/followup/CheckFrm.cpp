/*
 * Builds the 票据管理 register and its search window from specs. checkSpec and searchCheckSpec
 * describe the table, fields, permission codes and pick lists, and the RecordWindow and
 * SearchWindow bases do the reading, editing and searching. The register adds its own 复制 and 查找
 * commands, masks the password editor, drops the password column from its grid, and keeps the
 * upper-case amount in step with PjMoney through a field hook. The search opens the register on a
 * chosen row and publishes its results under the dataset name the instrument templates read. When
 * a company box matches exactly one partner, the search fills that side's bank and account boxes.
 * Each window reaches the other through OpenTab with the tab names declared in FollowupFrm.h.
 */
#include "FollowupFrm.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Lookup.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "reports/CnFunctions.h"
#include "widgets/ToolButton.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"
#include "widgets/PublishedDataset.h"

#include <QLineEdit>
#include <QPushButton>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::followup {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

// The password field's name, shared by the form's field list, the editor lookup in the constructor
// and hidePassword's column filter, so all three act on the same column.
const QString kPassword = QStringLiteral("PjPassword");

// Builds one side's six field names in the same pattern the party lambda in checkSpec uses: side
// "Fk" gives PjFkComp, PjFkZh, PjFkBank, PjFkCity, PjFkProvince, PjFkCountry. This lets copyFields
// and the form name the same columns.
QStringList partyFields(const char *side)
{
    QStringList f;
    for (const char *c : {"Comp", "Zh", "Bank", "City", "Province", "Country"})
        f << QStringLiteral("Pj%1%2").arg(QLatin1String(side), QLatin1String(c));
    return f;
}

// The password as typed is for the printed instrument only: no list shows it.
void hidePassword(ui::DataGrid *grid)
{
    QList<ui::GridColumn> cols = grid->columns();
    const auto n = cols.size();
    // The match ignores case, so a saved grid layout that spells the column "pjpassword" loses it
    // too.
    cols.removeIf([](const ui::GridColumn &c) { return c.field.compare(kPassword, Qt::CaseInsensitive) == 0; });
    // setColumns runs only when a column was actually removed, so a grid without the password
    // column is left as it was.
    if (cols.size() != n)
        grid->setColumns(cols);
}

// The register's description: the current operator's TCheck records, PjACode numbered by rule 6,
// with field and side-bar lists built below.
ui::RecordSpec checkSpec()
{
    ui::RecordSpec r;
    r.objectName = QStringLiteral("TfrmCheck");
    r.caption = s(u"票据管理");
    // With prefix "Pj" this yields the list query "select * from TCheck where PjMaker = ? order by
    // PjDate desc, PjID desc", the PjDate/PjMaker/PjAuditor/PjAuditDate fields and the grid name
    // "dbgrdhTCheck".
    OwnRecords(r, QStringLiteral("TCheck"), QStringLiteral("Pj"), QStringLiteral("PjACode"), 6, QStringLiteral("PjDate desc, PjID desc"));
    r.gridId = 20;
    r.printId = 9;
    r.reportDataset = s(u"票据列表");
    r.exportName = s(u"票据明细表");
    r.codes.newRecord = QStringLiteral("O03Y03A1B01");
    r.codes.edit = QStringLiteral("O03Y03A1B02");
    r.codes.remove = QStringLiteral("O03Y03A1B03");
    r.codes.audit = QStringLiteral("O03Y03A1B04");
    r.codes.print = QStringLiteral("O03Y03A1B06");
    r.codes.exportGrid = QStringLiteral("O03Y03A1B05");
    // The four fields a record cannot be saved without; requiredMessage names the same four.
    r.required = {QStringLiteral("PjSCode"), QStringLiteral("PjType"), QStringLiteral("PjFkComp"), QStringLiteral("PjSkComp")};
    r.requiredMessage = s(u"原始编号、票据类型、付款及收款单位为必填项目！");
    // The fields 复制 carries into the new record, plus both parties' six fields. The number, the
    // dates, the amounts and the maker and auditor are not among them.
    for (const char *f : {"PjType", "PjUse", "PjAccessMethods", "PjRemark", "PjWFSubjects", "PjCurrency", "PjDFSubjects", "PjPassword", "PjResult"})
        r.copyFields << QLatin1String(f);
    r.copyFields << partyFields("Fk") << partyFields("Sk");
    // Six form columns. The last number of a field spec is its span: PjRemark's 6 takes a whole
    // row and closes the header block.
    r.formColumns = 6;
    const QString subjects = s(u"会计科目");
    // Numbers, types, firm names, banks and accounts take several columns:
    // six single columns beside the note pane leave them a few characters
    // on a laptop's screen.
    r.fields = {
        {QStringLiteral("PjACode"), s(u"单据编码："), K::Edit, {}, {}, {}, 2},
        {QStringLiteral("PjDate"), s(u"制单日期："), K::Date},
        {QStringLiteral("PjMaker"), s(u"制单人：")},
        {QStringLiteral("PjAuditor"), s(u"审核人：")},
        {QStringLiteral("PjAuditDate"), s(u"审核日期："), K::Date},
        {QStringLiteral("PjSCode"), s(u"原始编码："), K::Edit, {}, {}, {}, 2},
        {QStringLiteral("PjType"), s(u"票据类别："), K::PickList, s(u"票据类别"), {}, {}, 2},
        {QStringLiteral("PjEntrustDate"), s(u"委托日期："), K::Date},
        {QStringLiteral("PjAcceptedDate"), s(u"受理日期："), K::Date},
        {QStringLiteral("PjCnMoney"), s(u"大写金额："), K::Edit, {}, {}, {}, 3},
        {QStringLiteral("PjMoney"), s(u"小写金额："), K::Number, {}, QStringLiteral(",0.00;(,0.00)")},
        {QStringLiteral("PjCurrency"), s(u"币　　别："), K::PickList, s(u"交易货币")},
        {QStringLiteral("PjResult"), s(u"处理结果："), K::PickList, s(u"票据结果")},
        {QStringLiteral("PjUse"), s(u"款项用途："), K::Edit, {}, {}, {}, 2},
        {kPassword, s(u"票据密码：")},
        {QStringLiteral("PjAccessMethods"), s(u"存取方式："), K::PickList, s(u"存取方式")},
        {QStringLiteral("PjWFSubjects"), s(u"会计科目："), K::PickList, subjects},
        {QStringLiteral("PjDFSubjects"), s(u"对方科目："), K::PickList, subjects},
        {QStringLiteral("PjRemark"), s(u"备　　注："), K::Edit, {}, {}, {}, 6}, // ends the header
    };
    // Payer on the left, payee on the right: company, account and bank on
    // a row each, then city, province and country.
    const QList<std::pair<const char *, const char16_t *>> fk = {{"Comp", u"付款单位："}, {"Zh", u"付款账号："}, {"Bank", u"付款银行："},
                                                                 {"City", u"市籍："},     {"Province", u"省籍："}, {"Country", u"付款国籍："}};
    // The payee's labels, index for index with the payer's in fk, so the loops below pair them by
    // position.
    const QList<std::pair<const char *, const char16_t *>> sk = {{"Comp", u"收款单位："}, {"Zh", u"收款账号："}, {"Bank", u"收款银行："},
                                                                 {"City", u"市籍："},     {"Province", u"省籍："}, {"Country", u"收款国籍："}};
    // Appends one party field: "Pj" + side + part, e.g. ("Sk", "Zh") gives PjSkZh. Only the Comp
    // field becomes K::Partner, the client/supplier picker; the others are plain edits.
    auto party = [&r](const char *side, const std::pair<const char *, const char16_t *> &f, int span) {
        r.fields << FieldSpec{QStringLiteral("Pj%1%2").arg(QLatin1String(side), QLatin1String(f.first)), s(f.second),
                              qstrcmp(f.first, "Comp") == 0 ? K::Partner : K::Edit, {}, {}, {}, span};
    };
    // The append order places the fields. Each payer field of span 3 is followed by the payee's
    // field of span 3, so on six columns each row holds payer on the left and payee on the right.
    for (int i = 0; i < 3; ++i) {
        party("Fk", fk.at(i), 3);
        party("Sk", sk.at(i), 3);
    }
    // City, province and country take one column each: the payer's three, then the payee's three,
    // fill one six-column row.
    for (int i = 3; i < 6; ++i)
        party("Fk", fk.at(i), 1);
    for (int i = 3; i < 6; ++i)
        party("Sk", sk.at(i), 1);
    // PjMemo is appended last and named asideField, so it sits in the note pane rather than in the
    // grid of columns.
    r.fields << FieldSpec{QStringLiteral("PjMemo"), s(u"说明"), K::Memo};
    r.asideField = QStringLiteral("PjMemo");
    // Side-bar entries that open the editor of a pick list. The window caption becomes "票据打印资料管理 -
    // [list]". nviPjDFSubjects edits the same 会计科目 list as nviPjWFSubjects, because both subject
    // fields pick from it.
    auto entry = [](const char *name, const char16_t *caption, const char *code, const char16_t *list) {
        return PickListEntry(name, s(caption), code, s(list), s(u"票据打印资料管理 - [%1]").arg(s(list)));
    };
    r.side = {entry("nviPjType", u"票据类别", "O03Y03A1B07", u"票据类别"), entry("nviPjAccessMethods", u"存取方式", "O03Y03A1B08", u"存取方式"),
              entry("nviPjWFSubjects", u"会计科目", "O03Y03A1B09", u"会计科目"), entry("nviPjDFSubjects", u"对方科目", "O03Y03A1B10", u"会计科目"),
              entry("nviPjResult", u"处理结果", "O03Y03A1B11", u"票据结果")};
    return r;
}

} // namespace

TfrmCheck::TfrmCheck(QWidget *parent) : RecordWindow(checkSpec(), parent)
{
    setWindowTitle(s(u"票据管理"));
    // Records this window under kCheckTab.tab, the tab name OpenTab<TfrmCheck> uses when the
    // search shows a row.
    RememberTab(QLatin1String(kCheckTab.tab), this);
    // 复制 has no code of its own: the 新建 it runs asks for one.
    addCommand(QStringLiteral("btnCopy"), s(u"复制 &C"), QString(), When::Browse, [this] { cmdCopy(); }, QStringLiteral("btnEdit"));
    // 查找 is available in every state and opens or raises the search tab.
    addCommand(QStringLiteral("btnFind"), s(u"查找 &F"), QString(), When::Always,
               [this] { OpenTab<TfrmSearchCheck>(this, kSearchCheckTab); }, QStringLiteral("btnRefresh"));
    controller()->policy().renumberOnlyWhenTaken = true;
    // qobject_cast yields null when the password editor is not a QLineEdit; the echo mode is then
    // left as it is.
    if (auto *pw = qobject_cast<QLineEdit *>(editor(kPassword)))
        pw->setEchoMode(QLineEdit::Password);
    hidePassword(grid());
    // The amount in upper case follows the amount typed (while editing only).
    data()->setFieldHook([](DataSet &d, const QString &field) {
        // The hook receives every changed field; only a change of PjMoney goes on.
        if (field != QLatin1String("PjMoney"))
            return;
        const QVariant v = d.field(field);
        // A null amount counts as 0. PjCnMoney is filled only for an amount above 0; zero or a
        // negative amount clears it.
        const double money = v.isNull() ? 0.0 : v.toDouble();
        d.setField(QStringLiteral("PjCnMoney"), money > 0 ? QVariant(FloatToCnMoney(money)) : QVariant());
    });
    ui::CompactToolBar(toolBar()); // the whole bar fits a 1366-pixel screen
}

// A new check record sets no fields of its own here.
void TfrmCheck::onNewRecord() {}

// ---------------------------------------------------------------- search

namespace {

// The base query joins DicOperator on the maker's name. "where 1=1" lets each filter add " and …"
// without first checking whether a condition came before it.
ui::SearchSpec searchCheckSpec()
{
    using F = ui::SearchFilter;
    ui::SearchSpec r;
    r.objectName = QStringLiteral("TfrmSearchCheck");
    r.caption = s(u"查询票据打印记录");
    r.baseSql = QStringLiteral("select * from TCheck as b left join DicOperator on DicOperator.OperatorName=b.PjMaker where 1=1");
    // The order clause starts with a space because it is appended after the base query and its
    // conditions.
    r.orderBy = QStringLiteral(" order by PjID");
    r.dateField = QStringLiteral("PjDate");
    r.makerField = QStringLiteral("PjMaker");
    r.codes = {QStringLiteral("O03Y03A1B12B1"), QStringLiteral("O03Y03A1B12B2"), QStringLiteral("O03Y03A1B12B3"),
               QStringLiteral("O03Y03A1B12B4"), QStringLiteral("O03Y03A1B12B5")};
    r.formColumns = 5;
    // Twelve filters on five columns. PjMaker offers the operator list, PjMoney takes a number,
    // PjType and PjResult use the same pick lists as the register.
    r.filters = {{QStringLiteral("PjACode"), s(u"单据编码：")},
                 {QStringLiteral("PjMaker"), s(u"制单人："), F::Kind::Operators},
                 {QStringLiteral("PjSCode"), s(u"原始编码：")},
                 {QStringLiteral("PjType"), s(u"票据类别："), F::Kind::PickList, s(u"票据类别")},
                 {QStringLiteral("PjResult"), s(u"处理结果："), F::Kind::PickList, s(u"票据结果")},
                 {QStringLiteral("PjFkComp"), s(u"付款单位：")},
                 {QStringLiteral("PjFkZh"), s(u"付款账号：")},
                 {QStringLiteral("PjFkBank"), s(u"付款银行：")},
                 {QStringLiteral("PjSkComp"), s(u"收款单位：")},
                 {QStringLiteral("PjSkZh"), s(u"收款账号：")},
                 {QStringLiteral("PjSkBank"), s(u"收款银行：")},
                 {QStringLiteral("PjMoney"), s(u"小写金额："), F::Kind::Number}};
    r.gridId = 20;
    r.gridName = QStringLiteral("dbgrdhTCheck");
    r.printId = 9;
    r.reportDataset = s(u"货物寄送查询结果");
    r.exportName = s(u"票据打印记录查询结果");
    return r;
}

} // namespace

TfrmSearchCheck::TfrmSearchCheck(QWidget *parent) : SearchWindow(searchCheckSpec(), parent)
{
    // The instrument templates read "票据列表": printed from here, they print the results.
    m_forCheques = std::make_unique<ui::PublishedDataset>(s(u"票据列表"), results());
    hidePassword(grid());
    // Showing a result row opens or raises the register and loads the TCheck record with that
    // row's PjACode.
    setShow([this](const QVariantMap &row) {
        if (auto *w = OpenTab<TfrmCheck>(this, kCheckTab))
            w->showRows(QStringLiteral("select * from TCheck where PjACode = ?"), {row.value(QStringLiteral("PjACode"))});
    });
    // Wires both company boxes the same way. A side whose box is missing or not a line edit gets
    // no look-up and no picker.
    for (bool payer : {true, false}) {
        const QString field = payer ? QStringLiteral("PjFkComp") : QStringLiteral("PjSkComp");
        auto *box = qobject_cast<QLineEdit *>(filterBox(field));
        if (!box)
            continue;
        // Every edit of the box, typed or written by the picker below, reruns that side's look-up.
        // payer is captured by value for the loop's current side.
        connect(box, &QLineEdit::textChanged, this, [this, payer] { ui::Guard(this, [&] { lookUp(payer); }); });
        // The names found are offered while typing; a picked one (or the
        // picker's) goes in the box, which then looks up its bank and account.
        ui::AttachPartnerSuggestions(box);
        // The picker writes the chosen ClientName into the box, which fires textChanged and so the
        // look-up.
        masterdata::AttachBoxPicker(this, box, field, [] { return masterdata::TfrmChooseClientOrSupplier::instance(); },
                                    [box](const QVariantMap &v) { box->setText(v.value(QStringLiteral("ClientName")).toString()); });
    }
}

// Defined here because ui::PublishedDataset is only forward-declared in the header, and unique_ptr
// needs the complete type where it is destroyed.
TfrmSearchCheck::~TfrmSearchCheck() = default;

// Fills or clears one side's bank and account boxes from the company text. The Comp, Bank and Zh
// filters of that side are expected to be line edits, as searchCheckSpec declares them.
void TfrmSearchCheck::lookUp(bool payer)
{
    const QString side = payer ? QStringLiteral("PjFk") : QStringLiteral("PjSk");
    auto box = [&](const char *f) { return qobject_cast<QLineEdit *>(filterBox(side + QLatin1String(f))); };
    const QString text = box("Comp")->text().trimmed();
    // Empty text, no match or several matches all fall through to clearing. For example, a text
    // matching three partners clears both boxes, and typing on until only one partner matches
    // fills them.
    if (!text.isEmpty()) {
        // Own clients or suppliers only, for operators limited to them.
        QSqlQuery q = QueryPartners(text, QStringLiteral("ClientName, ClientBank, ClientZh"), 2);
        QList<QStringList> rows;
        // Values come in the order the columns were named: name, bank, account.
        while (NextRow(q))
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        if (rows.size() == 1) {
            // The company box keeps what was typed: it is what is searched for.
            box("Bank")->setText(rows.first().at(1));
            box("Zh")->setText(rows.first().at(2));
            return;
        }
    }
    box("Bank")->clear();
    box("Zh")->clear();
}

} // namespace qx::followup
