/*
 * Builds the contract window on top of TfrmQuote, adding payment records and warnings as
 * sub-records of the contract. Each sub-record is a SubRecord value that addSubRecord turns into a
 * part: a query by QuoACode, its own new, edit and delete commands, a form, a list and a tool bar,
 * all placed on a scrollable tab. Most commands look their DataSet up by the record's name each
 * time they run, so the name ties the part, its controller and its bar together. The payment tab
 * also gets an audit command that toggles the auditor stamp and saves at once, and its caption
 * follows the current row. TfrmPactWarning is a separate dialog that lists unfinished warnings
 * across all contracts, shows the queue's current row read-only, and searches all warnings through
 * a second DataSet.
 */
#include "PactFrm.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "widgets/DataGrid.h"
#include "widgets/Export.h"
#include "widgets/FieldBinding.h"
#include "widgets/FormBuilder.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/PublishedDataset.h"
#include "widgets/ToolButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QScrollArea>
#include <QVBoxLayout>

// Descriptions name only what they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qx::contracts {

using ui::FieldSpec;
using ui::When;
using K = FieldSpec::Kind;

namespace {

// Builds a QString from a null-terminated UTF-16 literal; every Chinese caption and message here
// goes through it.
QString s(const char16_t *text) { return QString::fromUtf16(text); }

} // namespace

// A record kept under the contract on a tab of its own: payment records,
// warnings. Numbered at 新建, with its own edit state, its fields above
// its list.
struct SubRecord {
    // The suffix of the command and widget names, and the key that part(), partController() and
    // partBar() use to look up the sub-record; the two records here use Ppr and Pw.
    QString name;                 // names the widgets: btnNew<name> …
    // numberField is also the test for a real row: edit and audit refuse a current row whose
    // number is empty. dateField and makerField are stamped at 新建.
    QString table, key, numberField, dateField, makerField;
    // Passed to MakeBillNoById when 新建 numbers a new row.
    int numberRule = 0;
    // Left empty for payments, so editing a payment stamps nothing; warnings name PwUpDateMen and
    // PwUpDate.
    QString editorField, editDateField; // stamped at 编辑 (optional)
    QString pageCaption, gridName, emptyText, reportDataset, exportTitle, nothingToEdit;
    // Grid layout number handed to ui::BuildGrid; it stays -1 until a record description sets it.
    int gridId = -1;
    QList<FieldSpec> fields;
    // Fields built read-only in the form; they are the ones the commands fill in themselves.
    QStringList locked;
};

namespace {

// Payment records are numbered at 新建 and audited by cmdAuditPayment, so the auditor fields are
// locked together with the number, date and maker.
SubRecord paymentRecord()
{
    SubRecord r;
    r.name = QStringLiteral("Ppr");
    r.table = QStringLiteral("TPactPAndRs");
    r.key = QStringLiteral("PprID");
    r.numberField = QStringLiteral("PprACode");
    r.dateField = QStringLiteral("PprDate");
    r.makerField = QStringLiteral("PprMaker");
    r.numberRule = 13;
    r.pageCaption = s(u"收付记录");
    r.gridId = 32;
    r.gridName = QStringLiteral("dbgrdhTPactPAndRs");
    r.emptyText = s(u"当前合同中，暂无收付记录");
    r.reportDataset = s(u"合同收付款列表");
    r.exportTitle = s(u"合同收付记录列表");
    r.nothingToEdit = s(u"当前合同没有收付记录，不能进行编辑操作。");
    r.fields = {{QStringLiteral("PprACode"), s(u"收付编号：")},
                {QStringLiteral("PprDate"), s(u"制单日期："), K::Date},
                {QStringLiteral("PprMaker"), s(u"制单员：")},
                {QStringLiteral("PprType"), s(u"收付类别："), K::PickList, s(u"收付类别")},
                {QStringLiteral("PprCoin"), s(u"交易货币："), K::PickList, s(u"交易货币")},
                {QStringLiteral("PprCoinSign"), s(u"货币符号："), K::PickList, s(u"货币符号")},
                {QStringLiteral("PprPayMode"), s(u"交易方式："), K::PickList, s(u"付款方式")},
                {QStringLiteral("PprSJMoney"), s(u"实际金额："), K::Number, {}, QStringLiteral("0.##")},
                {QStringLiteral("PprPJMoney"), s(u"票据余额："), K::Number, {}, QStringLiteral("0.##")},
                {QStringLiteral("PprSCode"), s(u"票据编号：")},
                {QStringLiteral("PprBankName"), s(u"银行：")},
                {QStringLiteral("PprBankAccount"), s(u"账户：")},
                {QStringLiteral("PprBankNo"), s(u"账号：")},
                {QStringLiteral("PprAuditor"), s(u"审核员：")},
                {QStringLiteral("PprAuditDate"), s(u"审核日期："), K::Date},
                {QStringLiteral("PprMemo"), s(u"备注："), K::Memo, {}, {}, {}, 4, false, QStringLiteral("mmoPprMemo")}};
    r.locked = {QStringLiteral("PprACode"), QStringLiteral("PprDate"), QStringLiteral("PprMaker"), QStringLiteral("PprAuditor"),
                QStringLiteral("PprAuditDate")};
    return r;
}

// The warning fields, used both by the contract's 预警 tab and by TfrmPactWarning's read-only detail
// page, so both show the same layout.
QList<FieldSpec> warningFields()
{
    return {{QStringLiteral("PwACode"), s(u"预警编号：")},
            {QStringLiteral("QuoACode"), s(u"合同编号：")},
            {QStringLiteral("PwType"), s(u"预警类别："), K::PickList, s(u"预警类别")},
            {QStringLiteral("PwTitle"), s(u"预警主题：")},
            {QStringLiteral("PwBDate"), s(u"有效日期："), K::Date},
            {QStringLiteral("PwEDate"), s(u"至"), K::Date},
            {QStringLiteral("PwOverAll"), s(u"全局预警"), K::Check},
            {QStringLiteral("PwFinish"), s(u"完成"), K::Check},
            {QStringLiteral("PwDept"), s(u"责任部门："), K::PickList, s(u"部门资料")},
            {QStringLiteral("PwDeptMen"), s(u"责任人："), K::PickList, s(u"雇员资料")},
            {QStringLiteral("PwProcess"), s(u"处理进程："), K::PickList, s(u"处理进程")},
            {QStringLiteral("PwMaker"), s(u"制单人")},
            {QStringLiteral("PwDate"), s(u"制单日"), K::Date},
            {QStringLiteral("PwUpDateMen"), s(u"修改人")},
            {QStringLiteral("PwUpDate"), s(u"修改日"), K::Date},
            {QStringLiteral("PwContent"), s(u"预警内容："), K::Memo, {}, {}, {}, 4, false, QStringLiteral("mmoPwContent")}};
}
// Fields the form never lets a user type: the number, the contract number the row is linked by,
// and the maker and editor stamps that the new and edit commands set.
const QStringList kWarningLocked{QStringLiteral("PwACode"), QStringLiteral("QuoACode"), QStringLiteral("PwMaker"),
                                 QStringLiteral("PwDate"), QStringLiteral("PwUpDateMen"), QStringLiteral("PwUpDate")};

// Unlike payments, warnings carry an editor and an edit date, which the edit command stamps with
// the current operator and the business date.
SubRecord warningRecord()
{
    SubRecord r;
    r.name = QStringLiteral("Pw");
    r.table = QStringLiteral("TPactWarning");
    r.key = QStringLiteral("PwID");
    r.numberField = QStringLiteral("PwACode");
    r.dateField = QStringLiteral("PwDate");
    r.makerField = QStringLiteral("PwMaker");
    r.numberRule = 14;
    r.editorField = QStringLiteral("PwUpDateMen");
    r.editDateField = QStringLiteral("PwUpDate");
    r.pageCaption = s(u"预警");
    r.gridId = 33;
    r.gridName = QStringLiteral("dbgrdhTPactWarning");
    r.emptyText = s(u"当前合同中，暂无预警记录");
    r.reportDataset = s(u"预警明细表");
    r.exportTitle = s(u"合同预警列表");
    r.nothingToEdit = s(u"当前合同没有预警记录，不能进行编辑操作。");
    r.fields = warningFields();
    r.locked = kWarningLocked;
    return r;
}

// Returns the session's business date when one is set, and today's date otherwise; every stamp and
// new number in this file uses it.
QDate business() { return session().BusinessDate.isValid() ? session().BusinessDate.date() : QDate::currentDate(); }

} // namespace

// The sub-records must exist before anything below asks for the Ppr or Pw part, controller or bar
// by name. Payments go in at tab 1 first, so warnings, inserted at 2, land right after them.
TfrmPact::TfrmPact(QWidget *parent) : TfrmQuote(quotations::PactKind(), parent)
{
    // Its tabs follow 基本信息, as the contract's own records.
    addSubRecord(paymentRecord(), 1);
    addSubRecord(warningRecord(), 2);

    ui::EditController *pc = partController(QStringLiteral("Ppr"));
    // Registered under When::Browse, and it runs cmdAuditPayment on the current payment.
    QPushButton *audit = pc->addCommand(partBar(QStringLiteral("Ppr")), QStringLiteral("btnAuditPpr"), s(u"审核 &A"), QString(), When::Browse,
                                        [this] { cmdAuditPayment(); });
    // Shows 反审 when the current payment already has an auditor and 审核 otherwise; an empty list
    // (row -1) counts as not audited.
    auto caption = [this, audit] {
        DataSet *p = part(QStringLiteral("Ppr"));
        const bool audited = p->currentRow() >= 0 && !p->field(QStringLiteral("PprAuditor")).toString().isEmpty();
        audit->setText(audited ? s(u"反审 &A") : s(u"审核 &A"));
    };
    // Runs again on row changes and on reloads, so the caption follows navigation and the rows of
    // a newly loaded contract.
    connect(part(QStringLiteral("Ppr")), &DataSet::currentChanged, this, caption);
    connect(part(QStringLiteral("Ppr")), &DataSet::rowsReset, this, caption);
    // Compacted only after every command, including the audit button, is on the bars.
    ui::CompactToolBar(partBar(QStringLiteral("Ppr")));
    ui::CompactToolBar(partBar(QStringLiteral("Pw")));
}

TfrmPact::~TfrmPact() = default;

// Both look up by the names that paymentRecord and warningRecord give, "Ppr" and "Pw".
DataSet *TfrmPact::payments() const { return part(QStringLiteral("Ppr")); }
DataSet *TfrmPact::warnings() const { return part(QStringLiteral("Pw")); }

// Turns a SubRecord into a part. A PartSpec carrying the query, commands and form builder goes to
// addPart; then the grid and browse commands are added to the page and bar that addPart made, and
// the page is wrapped in a scroll area and inserted at tabIndex.
void TfrmPact::addSubRecord(const SubRecord &r, int tabIndex)
{
    ui::PartSpec p;
    p.name = r.name;
    p.table = r.table;
    // For payments this gives select * from TPactPAndRs where QuoACode = ? order by PprID, which
    // returns the contract's rows in key order.
    p.sql = QStringLiteral("select * from %1 where QuoACode = ? order by %2").arg(r.table, r.key);
    p.links = {{QStringLiteral("QuoACode"), QStringLiteral("QuoACode")}};
    p.underLines = false;
    p.placed = true;
    p.ownEditState = true;
    p.reportDataset = r.reportDataset;
    p.nothingToEditMessage = r.nothingToEdit;
    // Copied so that the delete command and the lookups further down need only the name, not the
    // whole record.
    const QString name = r.name;
    // New, edit and delete are open on an audited contract too.
    p.newCommand = [this, r] {
        // With no current contract number there is nothing to attach the row to, so 新建 returns
        // without doing anything.
        if (currentNumber().isEmpty())
            return;
        DataSet *d = part(r.name);
        ui::Guard(this, [&] {
            d->append();
            d->setField(r.dateField, business());
            // The number comes from a TvnRecNo whose BillDate is the business date at midnight,
            // combined with the record's own numberRule.
            TvnRecNo rec;
            rec.BillDate = QDateTime(business(), QTime());
            d->setField(r.numberField, MakeBillNoById(rec, r.numberRule));
            d->setField(r.makerField, session().CurrentOperatorName);
            // markEditing comes last, after the new row already carries its date, number and
            // maker.
            partController(r.name)->markEditing();
        });
    };
    p.editCommand = [this, r] {
        DataSet *d = part(r.name);
        // A row with an empty number is treated like no row at all: edit shows nothingToEdit and
        // stops.
        if (d->currentRow() < 0 || d->field(r.numberField).toString().isEmpty()) {
            ui::Info(this, r.nothingToEdit);
            return;
        }
        ui::Guard(this, [&] {
            d->edit();
            // Only warnings name an editor field; for payments this block is skipped.
            if (!r.editorField.isEmpty()) {
                d->setField(r.editorField, session().CurrentOperatorName);
                d->setField(r.editDateField, business());
            }
            partController(r.name)->markEditing();
        });
    };
    p.deleteCommand = [this, name] {
        DataSet *d = part(name);
        // The && short-circuits, so the user is only asked when a row exists; a declined question
        // leaves everything as it was.
        if (d->currentRow() < 0 || !ui::Ask(this, s(u"删除操作不可恢复，您确定要删除当前记录吗？")))
            return;
        ui::Guard(this, [d] { d->deleteNow(); });
    };
    const QList<FieldSpec> fields = r.fields;
    const QStringList locked = r.locked;
    // Called with the page and binder that the part provides. The form sits in a QTabWidget with
    // its tab bar hidden, and the Maximum vertical policy keeps it at its own height so the grid
    // below gets the remaining space.
    p.buildForm = [fields, locked, r](QWidget *page, ui::FieldBinder *binder) {
        auto *lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *form = new QTabWidget(page);
        form->setObjectName(QStringLiteral("pgc") + r.name);
        ui::FormOptions o;
        o.columns = 4;
        o.table = r.table;
        o.mainPage = r.pageCaption;
        o.locked = locked;
        o.memoMaxHeight = 48;
        ui::BuildForm(form, binder, fields, o);
        form->tabBar()->hide();
        form->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        lay->addWidget(form);
    };
    // addPart must run before partPage, partController and partBar below can return this part's
    // objects.
    addPart(p);

    // The list under the fields, and the tool bar's own commands.
    DataSet *d = part(name);
    QWidget *page = partPage(name);
    auto *grid = new ui::DataGrid(page);
    grid->setObjectName(r.gridName);
    grid->setDataSet(d);
    grid->setEditable(false);
    ui::TDicGrid settings;
    // BuildGrid applies grid layout r.gridId through settings; it runs under ui::Guard.
    ui::Guard(this, [&] { ui::BuildGrid(settings, grid, r.gridId); });
    grid->setEmptyText(r.emptyText);
    // The grid goes under the form with stretch 1 only when the page's layout is a QVBoxLayout,
    // which is what buildForm creates.
    if (auto *v = qobject_cast<QVBoxLayout *>(page->layout()))
        v->addWidget(grid, 1);
    ui::EditController *c = partController(name);
    c->addBrowseGrid(grid);
    QToolBar *bar = partBar(name);
    // Prior and next capture the DataSet pointer itself rather than looking it up by name on each
    // click.
    c->addCommand(bar, QStringLiteral("btnPrior") + name, s(u"前项 &P"), QString(), When::Browse, [this, d] { ui::Guard(this, [d] { d->prior(); }); });
    c->addCommand(bar, QStringLiteral("btnNext") + name, s(u"后项 &X"), QString(), When::Browse, [this, d] { ui::Guard(this, [d] { d->next(); }); });
    const QString title = r.exportTitle;
    c->addCommand(bar, QStringLiteral("btnExp") + name, s(u"导出 &E"), QString(), When::Browse,
                  [this, grid, title] { ui::Guard(this, [&] { ui::ExportGrid(grid, title, true); }); });
    // Has no action of its own: clicking the button opens its menu.
    QPushButton *print = c->addCommand(bar, QStringLiteral("btnPrint") + name, s(u"打印 &P"), QString(), When::Browse, nullptr);
    auto *menu = new QMenu(print);
    menu->setObjectName(QStringLiteral("pm") + r.table);
    print->setMenu(menu);
    // Print menu 21 serves both tabs; filled when first opened.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The emptiness check keeps later openings from adding the entries a second time.
        if (menu->isEmpty())
            ui::FillPrintMenu(menu, 21, this);
    });
    // 新建 and 删除 while browsing only.
    for (const QString &cmd : {QStringLiteral("btnNew"), QStringLiteral("btnDel")})
        c->setCondition(cmd + name, [this, c] { return !isEditing() && !c->isBlocked() && !c->isEditing(); });
    // Inside the header, which a laptop keeps short: the page scrolls
    // instead of making the header taller than the screen allows.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scr") + name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // setWidget reparents the page into the scroll area, and the scroll area is what the tab
    // shows.
    scroll->setWidget(page);
    // Insertion order matters: payments at 1, then warnings at 2, gives 基本信息, 收付记录, 预警, followed
    // by the tabs that were already after index 0.
    pages()->insertTab(tabIndex, scroll, r.pageCaption);
}

// Toggles the current payment's audit. An audited row gets its auditor and date cleared (反审), an
// unaudited one gets the operator and the business date, and the change is posted and applied at
// once. Does nothing when there is no row or the row has no number.
void TfrmPact::cmdAuditPayment()
{
    DataSet *p = payments();
    if (p->currentRow() < 0 || p->field(QStringLiteral("PprACode")).toString().isEmpty())
        return;
    const bool audited = !p->field(QStringLiteral("PprAuditor")).toString().isEmpty();
    ui::Guard(this, [&] {
        p->edit();
        // QVariant() writes a null, which the caption lambda reads back as an empty auditor.
        p->setField(QStringLiteral("PprAuditor"), audited ? QVariant() : QVariant(session().CurrentOperatorName));
        p->setField(QStringLiteral("PprAuditDate"), audited ? QVariant() : QVariant(business()));
        p->post();
        // cancelUpdates runs before the error is rethrown to ui::Guard, so a failed apply does not
        // stay pending in the DataSet.
        try {
            p->applyUpdates();
        } catch (...) {
            p->cancelUpdates();
            throw;
        }
    });
    // The caption is set from the field as it reads now, so it matches the row however the save
    // ended; button() may return nothing, hence the check.
    if (auto *b = partController(QStringLiteral("Ppr"))->button(QStringLiteral("btnAuditPpr")))
        b->setText(p->field(QStringLiteral("PprAuditor")).toString().isEmpty() ? s(u"审核 &A") : s(u"反审 &A"));
}

// ---------------------------------------------------------------- warning window

TfrmPactWarning::TfrmPactWarning(QWidget *parent) : QDialog(parent)
{
    // The dialog has three pages: 详情, 队列 and 查询. The detail form is bound to m_due, the same
    // DataSet the queue grid shows, so it follows m_due's current row; the search page has a
    // DataSet of its own.
    setObjectName(QStringLiteral("TfrmPactWarning"));
    setWindowTitle(s(u"合同预警"));
    resize(1000, 600);
    auto *lay = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcPactWarning"));
    lay->addWidget(pages);
    // Every unfinished warning: those whose period has begun first, the
    // most urgent first; the ones still to come after them.
    m_due = new DataSet(this);
    // The first ? takes false and the second takes the business date. A warning that began
    // yesterday ranks 0 and sorts before one that starts tomorrow, even if the later one ends
    // sooner.
    m_due->setQuery(QStringLiteral("select w.*, q.QuoTitle from TPactWarning w left join TQuo q on q.QuoACode = w.QuoACode "
                                   "where (w.PwFinish is null or w.PwFinish = ?) "
                                   "order by case when w.PwBDate is null or w.PwBDate <= ? then 0 else 1 end, w.PwEDate, w.PwBDate, w.PwID"),
                    {false, business()});

    auto *details = new QWidget;
    auto *dv = new QVBoxLayout(details);
    auto *bar = new QToolBar(details);
    auto *close = new QPushButton(s(u"关闭 &C"), bar);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFlat(true);
    bar->addWidget(close);
    // 关闭 rejects the dialog.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    dv->addWidget(bar);
    auto *form = new QTabWidget(details);
    auto *binder = new ui::FieldBinder(m_due, this);
    ui::FormOptions o;
    o.columns = 4;
    o.table = QStringLiteral("TPactWarning");
    o.mainPage = s(u"详情");
    ui::BuildForm(form, binder, warningFields(), o);
    // Made read-only after BuildForm has bound the fields, so the details can be viewed but not
    // changed.
    binder->setEditable(false);
    form->tabBar()->hide();
    dv->addWidget(form, 1);
    pages->addTab(details, s(u"详情"));

    m_grid = new ui::DataGrid;
    m_grid->setObjectName(QStringLiteral("dbgrdhTPactWarning"));
    m_grid->setDataSet(m_due);
    m_grid->setEditable(false);
    ui::TDicGrid settings;
    // Uses the same grid layout, 33, as the warning tab's list in the contract window.
    ui::Guard(this, [&] { ui::BuildGrid(settings, m_grid, 33); });
    m_grid->setEmptyText(s(u"当前没有需要处理的合同预警"));
    pages->addTab(m_grid, s(u"队列"));

    // Any warning by a fragment of its subject or of its contract's number.
    auto *find = new QWidget;
    auto *fv = new QVBoxLayout(find);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(s(u"预警主题或合同编号："), find));
    auto *text = new QLineEdit(find);
    text->setObjectName(QStringLiteral("edtFindPw"));
    row->addWidget(text, 1);
    auto *go = new QPushButton(s(u"查询 &F"), find);
    go->setObjectName(QStringLiteral("btnFindPw"));
    row->addWidget(go);
    fv->addLayout(row);
    // A separate DataSet, so searching leaves the queue and the detail page untouched.
    m_found = new DataSet(this);
    auto *foundGrid = new ui::DataGrid(find);
    foundGrid->setObjectName(QStringLiteral("dbgrdhFindPw"));
    foundGrid->setDataSet(m_found);
    foundGrid->setEditable(false);
    ui::TDicGrid findSettings;
    ui::Guard(this, [&] { ui::BuildGrid(findSettings, foundGrid, 33); });
    fv->addWidget(foundGrid, 1);
    pages->addTab(find, s(u"查询"));
    auto search = [this, text] {
        ui::Guard(this, [&] {
            // Typing A1 gives %A1% once EscapeLike has escaped it to match the escape '\\' clause;
            // the same pattern binds to both ?, so the fragment matches anywhere in PwTitle or
            // QuoACode.
            const QString like = QStringLiteral("%") + EscapeLike(text->text()) + QStringLiteral("%");
            // %1 becomes the backend's like operator from dialect::like, trimmed because the
            // spaces around it are already in the text.
            m_found->setQuery(QStringLiteral("select * from TPactWarning where PwTitle %1 ? escape '\\' or QuoACode %1 ? escape '\\' order by PwID")
                                  .arg(dialect::like(Db::backend()).trimmed()),
                              {like, like});
            // Reopened on every search, so each click or Enter replaces the previous result.
            m_found->open();
        });
    };
    connect(go, &QPushButton::clicked, this, search);
    connect(text, &QLineEdit::returnPressed, this, search);
    // Double-clicking any tab closes the dialog, just as 关闭 does.
    connect(pages->tabBar(), &QTabBar::tabBarDoubleClicked, this, &QDialog::reject);
    // The queue is loaded last, after the grid and the detail form are bound to it.
    ui::Guard(this, [this] { m_due->open(); });
}

} // namespace qx::contracts
