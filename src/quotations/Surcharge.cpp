/*
 * Keeps a per-item surcharge sheet of eleven rows in TPlusCharge and the dialog that edits its
 * rate sets and row texts. Row values live in QuosCost and PP2Money…PP11Money, rates in PP2…PP11
 * and the on/off flags in IsCalc2…IsCalc11. The names, source texts and formulas of the rows live
 * in the single row of DicFjCaption. NewSheet creates or re-rates a sheet from the DicCalc set
 * marked Tdefault, and ComputeSheet then evaluates the row formulas against it through the pcN/ppN
 * names from SheetNames. TfrmFjCalc edits the DicCalc sets and those texts; in select mode it
 * hands one set back to its caller.
 */
#include "Surcharge.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "widgets/DataGrid.h"
#include "widgets/EditController.h"
#include "widgets/Export.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::quotations {

namespace {
// Turns a UTF-16 literal into a QString, so the Chinese literals below stay readable in the
// source.
QString s(const char16_t *text) { return QString::fromUtf16(text); }
// Pads to two digits, for example two(7) gives "07" and two(11) gives "11", so the column names
// read FjXM07 and FjXM11.
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
// Rows whose rate the sheet and the rate sets edit.
const QList<int> kRatedRows{2, 3, 6, 7, 9, 10};
// Rows whose formula and source text the texts page edits.
const QList<int> kFormulaRows{2, 3, 5, 6, 7, 8, 9, 10, 11};
} // namespace

// A function-local static, so the whole program shares one picker that stays empty until someone
// assigns it through the returned reference; calling an empty std::function throws
// std::bad_function_call.
EnclosurePicker &PickEnclosureHook()
{
    static EnclosurePicker picker;
    return picker;
}

// The three lists hold eleven entries each, with row n at index n - 1. Rows 1 and 4 have no
// formula because row 1 takes componentTotal and row 4 gets no default formula. For example, row
// 2's formula pc1*pp2 is row 1's value times row 2's rate.
SheetTexts DefaultSheetTexts()
{
    return {{s(u"(1).元件费合计"), s(u"(2).辅助材料费"), s(u"(3).制造费"), s(u"(4).壳体"), s(u"(5).直接费"), s(u"(6).包装费计"),
             s(u"(7).运输费"), s(u"(8).小计"), s(u"(9).管理费"), s(u"(10).税费"), s(u"造      价")},
            {s(u"承继元件合计金额"), QStringLiteral("(1) X"), QStringLiteral("(1) X"), QString(), QStringLiteral("(1) +(2) +(3) +(4)"),
             QStringLiteral("(5) X"), QStringLiteral("(5) X"), QStringLiteral("(5) +(6) +(7)"), QStringLiteral("(8) X"),
             QStringLiteral("(8) X"), QStringLiteral("(8) +(9) +(10)")},
            {QString(), QStringLiteral("pc1*pp2"), QStringLiteral("pc1*pp3"), QString(), QStringLiteral("pc1+pc2+pc3+pc4"),
             QStringLiteral("pc5*pp6"), QStringLiteral("pc5*pp7"), QStringLiteral("pc5+pc6+pc7"), QStringLiteral("pc8*pp9"),
             QStringLiteral("pc8*pp10"), QStringLiteral("pc8+pc9+pc10")}};
}

SheetTexts ReadSheetTexts()
{
    SheetTexts t;
    // Only the first row is read, so if the table held several rows, only that one would count.
    QSqlQuery q = Query(QStringLiteral("select * from DicFjCaption") + dialect::limit(1));
    const bool found = q.next();
    // With no row, every entry is an empty string, but each list still gets eleven entries, so
    // callers that index [n - 1] stay in range.
    for (int n = 1; n <= 11; ++n) {
        t.names << (found ? q.value(QStringLiteral("FjXM") + two(n)).toString() : QString());
        t.sources << (found ? q.value(QStringLiteral("FjLY") + two(n)).toString() : QString());
        t.formulas << (found ? q.value(QStringLiteral("FjGS") + two(n)).toString() : QString());
    }
    return t;
}

// Builds 33 columns and placeholders in the same order as the values. QStringList::value turns any
// missing entry of a short list into an empty string.
void WriteSheetTexts(const SheetTexts &t)
{
    QStringList cols, marks;
    QVariantList values;
    for (int n = 1; n <= 11; ++n) {
        cols << QStringLiteral("FjXM") + two(n) << QStringLiteral("FjLY") + two(n) << QStringLiteral("FjGS") + two(n);
        values << t.names.value(n - 1) << t.sources.value(n - 1) << t.formulas.value(n - 1);
        marks << QStringLiteral("?") << QStringLiteral("?") << QStringLiteral("?");
    }
    // One row: the first is the one read, so the table keeps exactly one.
    Transaction tx;
    // The delete and the insert run in one transaction that is committed only after both have run.
    Query(QStringLiteral("delete from DicFjCaption"));
    Query(QStringLiteral("insert into DicFjCaption (%1) values (%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), values);
    tx.commit();
}

// Row 1 maps to QuosCost and any other row to PP{n}Money, for example row 5 gives PP5Money. Only
// rows from 2 up have a rate column, so row 1 gets an empty rate name.
QString SheetValueColumn(int row) { return row == 1 ? QStringLiteral("QuosCost") : QStringLiteral("PP%1Money").arg(row); }
QString SheetRateColumn(int row) { return row >= 2 ? QStringLiteral("PP%1").arg(row) : QString(); }

// Builds 21 names: pc1→QuosCost, pc2→PP2Money, …, pc11→PP11Money, plus pp2→PP2 … pp11→PP11.
formula::Names SheetNames()
{
    formula::Names n;
    for (int r = 1; r <= 11; ++r) {
        n.insert(QStringLiteral("pc%1").arg(r), SheetValueColumn(r));
        if (r >= 2)
            n.insert(QStringLiteral("pp%1").arg(r), SheetRateColumn(r));
    }
    return n;
}

void NewSheet(qint64 itemId, const QString &quoteNumber)
{
    Transaction tx;
    // Several sheets for one item resolve to the one with the lowest PcID.
    QVariant pcId = QueryValue(QStringLiteral("select PcID from TPlusCharge where ItemID = ? order by PcID"), {itemId});
    if (pcId.isNull()) {
        // A new sheet starts with all eleven values at zero. An existing sheet keeps its values,
        // and only its rates and flags are rewritten below.
        QVariantMap row{{QStringLiteral("ItemID"), itemId}, {QStringLiteral("QuosACode"), quoteNumber}, {QStringLiteral("QuosCost"), 0.0}};
        for (int r = 2; r <= 11; ++r)
            row.insert(SheetValueColumn(r), 0.0);
        pcId = InsertRow(QStringLiteral("TPlusCharge"), row);
    }
    // Of several default sets, the one with the lowest CID wins. Without one, every rate becomes 0
    // and every flag false.
    QSqlQuery set = Query(QStringLiteral("select * from DicCalc where Tdefault = ? order by CID"), {true});
    const bool found = set.next();
    QStringList assign;
    QVariantList values;
    // All ten rate and flag pairs for rows 2…11 are written, not just the kRatedRows that the
    // dialog lets users edit.
    for (int r = 2; r <= 11; ++r) {
        assign << SheetRateColumn(r) + QStringLiteral(" = ?") << QStringLiteral("IsCalc%1 = ?").arg(r);
        values << (found ? set.value(SheetRateColumn(r)).toDouble() : 0.0)
               << (found ? set.value(QStringLiteral("IsCalc%1").arg(r)).toBool() : false);
    }
    // The id goes last to match the placeholder of the where clause.
    values << pcId;
    Query(QStringLiteral("update TPlusCharge set %1 where PcID = ?").arg(assign.join(QStringLiteral(", "))), values);
    tx.commit();
}

void ComputeSheet(qint64 pcId, double componentTotal)
{
    // The texts and names are read before the transaction starts.
    const SheetTexts texts = ReadSheetTexts();
    const formula::Names names = SheetNames();
    Transaction tx;
    // Row 1 is stored first so that every formula referring to pc1 sees the new component total.
    Query(QStringLiteral("update TPlusCharge set QuosCost = ? where PcID = ?"), {componentTotal, pcId});
    // The flags are read once, after the row 1 update. If the sheet row does not exist, the
    // function throws before any formula runs.
    QSqlQuery flags = Query(QStringLiteral("select * from TPlusCharge where PcID = ?"), {pcId});
    if (!flags.next())
        throw Error(s(u"当前项目没有附加费用。"));
    // Rows are evaluated in ascending order and each one writes its own column, so row 5's sum
    // uses the just-computed pc2 and pc3. A row with an empty formula or a cleared flag keeps its
    // stored value; row 4's value is never formula-computed under the defaults.
    for (int r = 2; r <= 11; ++r) {
        const QString text = texts.formulas.value(r - 1).trimmed();
        if (text.isEmpty() || !flags.value(QStringLiteral("IsCalc%1").arg(r)).toBool())
            continue;
        // For example, row 5 with the formula pc1+pc2+pc3+pc4 produces a source naming "(5)" and
        // that formula in quotes.
        const QString source = s(u"附加费用第(%1)行的公式“%2”").arg(r).arg(text);
        try {
            formula::assign(QStringLiteral("TPlusCharge"), SheetValueColumn(r), text, QStringLiteral("PcID = ?"), {pcId}, source, names);
        } catch (const Error &e) {
            // The message names the row and its formula.
            throw Error(e.message().contains(source) ? e.message() : source + s(u"无法计算：") + e.message());
        }
    }
    // If any earlier step threw, execution never reaches this commit.
    tx.commit();
}

// ---------------------------------------------------------------- rates window

struct TfrmFjCalc::Private {
    // The DicCalc data set, owned by the dialog.
    DataSet *sets = nullptr;
    ui::DataGrid *grid = nullptr;
    ui::EditController *edit = nullptr;
    QPushButton *select = nullptr;
    // Empty when the dialog is not in select mode; the 选择 button and double clicks check it.
    std::function<void(const QVariantMap &)> chosen;
    // FjXM edits exist for all eleven rows, but FjGS and FjLY edits only for kFormulaRows. Rows 1
    // and 4 therefore have no formula or source edit.
    QHash<QString, QLineEdit *> texts; // FjXMnn, FjLYnn, FjGSnn
};

TfrmFjCalc::TfrmFjCalc(QWidget *parent) : QDialog(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("TfrmFjCalc"));
    setWindowTitle(s(u"附加费用设定"));
    resize(960, 560);
    auto *lay = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcFjCalc"));
    lay->addWidget(pages);

    // Rate sets.
    auto *ratesPage = new QWidget;
    auto *rv = new QVBoxLayout(ratesPage);
    auto *bar = new QToolBar(ratesPage);
    bar->setObjectName(QStringLiteral("rztlbrDicCalc"));
    rv->addWidget(bar);
    d->sets = new DataSet(this);
    d->sets->setUpdateTable(QStringLiteral("DicCalc"));
    d->sets->setQuery(QStringLiteral("select * from DicCalc order by CID"));
    d->grid = new ui::DataGrid(ratesPage);
    d->grid->setObjectName(QStringLiteral("dbgrdhDicCalc"));
    d->grid->setDataSet(d->sets);
    d->grid->setEditable(false);
    ui::TDicGrid settings;
    // The grid layout 35 is applied inside Guard.
    ui::Guard(this, [&] { ui::BuildGrid(settings, d->grid, 35); });
    rv->addWidget(d->grid, 1);
    auto *note = new QLabel(s(u"1、用户可以自建费率条目；2、费率中的“名称”可以自定义；3、第一个被选择的费率则为默认值，新建报价项目时，即被自动引用到报价中；4、双击某费率项目即完成选择操作。"), ratesPage);
    note->setWordWrap(true);
    rv->addWidget(note);
    pages->addTab(ratesPage, s(u"费率"));

    ui::EditPolicy policy;
    policy.newCode = QStringLiteral("Y01Y02A3B03B1");
    policy.editCode = QStringLiteral("Y01Y02A3B03B2");
    d->edit = new ui::EditController(d->sets, this, policy);
    d->edit->addEditableGrid(d->grid);
    using ui::When;
    d->edit->addCommand(bar, QStringLiteral("btnNew"), s(u"新增&A"), QString(), When::Browse, [this] { d->edit->cmdNew(); });
    d->edit->addCommand(bar, QStringLiteral("btnEdit"), s(u"编辑&E"), QString(), When::Browse, [this] { d->edit->cmdEdit(); });
    // After the user confirms, a new row that was never saved is cancelled, and an existing
    // current row is deleted at once. cmdCancel runs afterwards whether or not the user confirmed.
    d->edit->addCommand(bar, QStringLiteral("btnDel"), s(u"删除&D"), QStringLiteral("Y01Y02A3B03B3"), When::Edit, [this] {
        if (ui::AskWarning(this, s(u"此操作不可逆转。您确定要删除当前的费率设置吗？"), s(u"警告")))
            ui::Guard(this, [this] {
                if (d->sets->state() == DataSet::State::Insert)
                    d->sets->cancel();
                else if (d->sets->currentRow() >= 0)
                    d->sets->deleteNow();
            });
        d->edit->cmdCancel();
    });
    d->edit->addCommand(bar, QStringLiteral("btnSave"), s(u"保存&S"), QString(), When::Edit, [this] { d->edit->cmdSave(); });
    // The 选择 button is kept so that setSelectMode can show it; it stays hidden until then.
    d->select = d->edit->addCommand(bar, QStringLiteral("btnSelect"), s(u"选择&R"), QString(), When::Browse, [this] { cmdSelect(); });
    d->edit->addCommand(bar, QStringLiteral("btnPrint"), s(u"打印 &P"), QStringLiteral("Y01Y02A3B03B4"), When::Browse,
                        [this] { ui::Guard(this, [this] { ui::PreviewGrid(d->grid, s(u"附加费用列表")); }); });
    d->edit->addCommand(bar, QStringLiteral("btnExport"), s(u"导出 &E"), QStringLiteral("Y01Y02A3B03B5"), When::Browse,
                        [this] { ui::Guard(this, [this] { ui::ExportGrid(d->grid, s(u"附加费用列表")); }); });
    d->edit->addCommand(bar, QStringLiteral("btnClose"), s(u"退出&C"), QString(), When::Always, [this] { reject(); });
    d->select->setVisible(false);
    // A double click selects only in select mode and never while a row is being edited.
    connect(d->grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (d->chosen && !d->edit->isEditing())
            cmdSelect();
    });

    // Names, formulas and source texts of the sheet's rows.
    auto *textPage = new QWidget;
    auto *tv = new QVBoxLayout(textPage);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(s(u"名称")), 0, 0);
    grid->addWidget(new QLabel(s(u"计算公式")), 0, 1);
    grid->addWidget(new QLabel(s(u"部分计算公式显示")), 0, 2);
    for (int n = 1; n <= 11; ++n) {
        auto add = [&](const QString &prefix, int col) {
            auto *e = new QLineEdit(textPage);
            // Object names follow the column names, for example edtFjGS05.
            e->setObjectName(QStringLiteral("edt") + prefix + two(n));
            grid->addWidget(e, n, col);
            d->texts.insert(prefix + two(n), e);
        };
        add(QStringLiteral("FjXM"), 0);
        if (kFormulaRows.contains(n)) {
            add(QStringLiteral("FjGS"), 1);
            add(QStringLiteral("FjLY"), 2);
        }
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    tv->addLayout(grid);
    auto *hint = new QLabel(s(u"1、公式必须为英文半角字符；2、“名称”及“部分计算公式显示”可以自动引用至报表中。"), textPage);
    tv->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    auto *defaults = new QPushButton(s(u"默认"), textPage);
    defaults->setObjectName(QStringLiteral("btnDefault"));
    auto *apply = new QPushButton(s(u"确定"), textPage);
    apply->setObjectName(QStringLiteral("btnApply"));
    buttons->addStretch(1);
    buttons->addWidget(defaults);
    buttons->addWidget(apply);
    tv->addLayout(buttons);
    tv->addStretch(1);
    connect(defaults, &QPushButton::clicked, this, [this] { cmdDefaults(); });
    connect(apply, &QPushButton::clicked, this, [this] { cmdApplyTexts(); });
    pages->addTab(textPage, s(u"公式及界面"));

    // The data set is opened and the edits filled only after both pages are built.
    ui::Guard(this, [this] {
        d->sets->open();
        const SheetTexts t = ReadSheetTexts();
        for (auto it = d->texts.cbegin(); it != d->texts.cend(); ++it) {
            // The last two characters of the key give the row, and its prefix picks the list; any
            // key that is neither FjXM nor FjGS is treated as a source text.
            const int n = it.key().right(2).toInt();
            const QStringList &list = it.key().startsWith(QLatin1String("FjXM")) ? t.names
                                      : it.key().startsWith(QLatin1String("FjGS")) ? t.formulas : t.sources;
            it.value()->setText(list.value(n - 1));
        }
    });
    // Runs last, once the data set is open.
    d->edit->applyStates();
}

TfrmFjCalc::~TfrmFjCalc() = default;

DataSet *TfrmFjCalc::rateSets() const { return d->sets; }

void TfrmFjCalc::setSelectMode(std::function<void(const QVariantMap &)> chosen)
{
    // Passing an empty function leaves select mode and hides 选择 again.
    d->chosen = std::move(chosen);
    d->select->setVisible(bool(d->chosen));
}

void TfrmFjCalc::cmdSelect()
{
    // Copies every field of the current row. The dialog closes only when Guard returns true, so a
    // callback that throws keeps it open.
    if (!d->chosen || d->sets->currentRow() < 0)
        return;
    QVariantMap set;
    for (const QString &f : d->sets->fieldNames())
        set.insert(f, d->sets->field(f));
    if (ui::Guard(this, [&] { d->chosen(set); }))
        accept();
}

void TfrmFjCalc::cmdDefaults()
{
    const SheetTexts t = DefaultSheetTexts();
    // Starts from the stored texts. These always hold eleven entries, which the [n - 1] writes
    // below need.
    SheetTexts now = ReadSheetTexts();
    for (int n = 1; n <= 11; ++n) {
        now.names[n - 1] = t.names.value(n - 1);
        // Formulas and sources are reset only for rows that have edits, so the stored formula and
        // source of rows 1 and 4 are kept.
        if (kFormulaRows.contains(n)) {
            now.formulas[n - 1] = t.formulas.value(n - 1);
            now.sources[n - 1] = t.sources.value(n - 1);
        }
    }
    if (!ui::Guard(this, [&] { WriteSheetTexts(now); }))
        return;
    // The edits are refreshed only after the write has gone through.
    for (auto it = d->texts.cbegin(); it != d->texts.cend(); ++it) {
        const int n = it.key().right(2).toInt();
        const QStringList &list = it.key().startsWith(QLatin1String("FjXM")) ? now.names
                                  : it.key().startsWith(QLatin1String("FjGS")) ? now.formulas : now.sources;
        it.value()->setText(list.value(n - 1));
    }
    ui::Info(this, s(u"恢复默认设置成功！公式的引用即时有效。"));
}

void TfrmFjCalc::cmdApplyTexts()
{
    // Starts from the stored texts, so entries that have no edit keep their stored values.
    SheetTexts now = ReadSheetTexts();
    for (auto it = d->texts.cbegin(); it != d->texts.cend(); ++it) {
        const int n = it.key().right(2).toInt();
        QStringList &list = it.key().startsWith(QLatin1String("FjXM")) ? now.names
                            : it.key().startsWith(QLatin1String("FjGS")) ? now.formulas : now.sources;
        list[n - 1] = it.value()->text();
    }
    // A formula is checked before it is kept: 汇算 would fail on it later.
    const formula::Names names = SheetNames();
    const bool ok = ui::Guard(this, [&] {
        // Row 1's formula is never checked, and a blank formula is skipped because ComputeSheet
        // skips it too.
        for (int n = 2; n <= 11; ++n) {
            if (now.formulas.value(n - 1).trimmed().isEmpty())
                continue;
            try {
                formula::check(now.formulas.value(n - 1), formula::Kind::Expression, s(u"附加费用第(%1)行的公式").arg(n),
                               QStringLiteral("TPlusCharge"), names);
            } catch (const formula::Fault &e) {
                // The cursor goes where the fault is.
                if (QLineEdit *edit = d->texts.value(QStringLiteral("FjGS") + two(n))) {
                    edit->setFocus();
                    if (e.index() >= 0)
                        edit->setCursorPosition(e.index());
                }
                // The rethrow lets Guard report the fault and skips WriteSheetTexts, so nothing is
                // written when any formula fails.
                throw;
            }
        }
        WriteSheetTexts(now);
    });
    if (ok)
        ui::Info(this, s(u"保存设置成功！公式的引用即时有效。"));
}

} // namespace qx::quotations
