/*
 * A log viewer dialog: a toolbar, a filter form, a read-only grid over one DataSet and a record
 * count under it, plus a small dialog that picks an authority from a tree. The Find button first
 * checks the two dates with RefuseReversedDates, then search gathers the trimmed filter boxes into
 * a LogFilter, gets the SQL and its parameters from LogSearchSql, and reopens the data set with
 * every row fetched. Delete and clear each ask for confirmation, then change the log and reload
 * the grid. The authority picker only fills the authority code and name boxes, and the search
 * reads that code later.
 */
#include "LogFrm.h"
#include "Admin.h"
#include "AuthorityTree.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/Export.h"
#include "widgets/FieldBinding.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordCount.h"
#include "widgets/SearchWindow.h"
#include "widgets/ToolButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::admin {

// Confirmation prompts for cmdDelete and cmdClear. Each is converted with QString::fromUtf16 where
// it is used.
inline constexpr const char16_t *kAskDeleteLog = u"删除操作不可恢复，您确定要删除当前操作日志吗？";
inline constexpr const char16_t *kAskClearLog = u"清空操作不可恢复，您确定要清空所有操作日志吗？";

TfrmChooseAuthorityForLog::TfrmChooseAuthorityForLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmChooseAuthorityForLog"));
    setWindowTitle(QStringLiteral("选择权限"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvAuthority"));
    FillAuthorityTree(m_tree, false);
    auto *ok = new QPushButton(QStringLiteral("确定 &O"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消 &C"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TfrmChooseAuthorityForLog::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click chooses only a leaf, meaning an item with no children. A double click on a
    // branch is left to the tree itself.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->childCount() == 0)
            choose();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_tree, 1);
    v->addLayout(buttons);
    resize(420, 480);
}

// The code comes from kAuthorityCodeRole. The name is the item text after its first '-', so
// "X-操作日志" gives "操作日志". With no '-', indexOf returns -1 and mid(0) keeps the whole text. An empty
// selection leaves the dialog open and unchanged.
void TfrmChooseAuthorityForLog::choose()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    m_code = item->data(0, kAuthorityCodeRole).toString();
    const QString text = item->text(0);
    m_name = text.mid(text.indexOf(QLatin1Char('-')) + 1);
    accept();
}

TfrmLog::TfrmLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    m_data = new DataSet(this);

    auto *bar = new QToolBar(this);
    auto S = [](const char *a) { return QLatin1String(a); };
    // Find runs search only when RefuseReversedDates returns false. When it returns true, the
    // current rows stay as they are.
    ui::ToolButton(bar, S("btnFind"), QStringLiteral("查询 &F"), S("S01M05E01"), [this] {
        if (!ui::RefuseReversedDates(this, m_from, m_to, QStringLiteral("日期始于："), QStringLiteral("日期止于：")))
            search();
    });
    ui::ToolButton(bar, S("btnDelete"), QStringLiteral("删除 &D"), S("S01M05E02"), [this] { cmdDelete(); });
    ui::ToolButton(bar, S("btnClear"), QStringLiteral("清空 &T"), S("S01M05E03"), [this] { cmdClear(); });
    ui::ToolButton(bar, S("btnExport"), QStringLiteral("导出 &E"), S("S01M05E04"),
                   [this] { ui::ExportGrid(m_grid, QStringLiteral("操作日志")); });
    // The print button is kept in m_print so showEvent can enable or disable it. Print and close
    // pass an empty fourth argument, unlike the other four buttons.
    m_print = ui::ToolButton(bar, S("btnPrint"), QStringLiteral("打印 &P"), QString(),
                             [this] { ui::PreviewGrid(m_grid, QStringLiteral("操作日志查询结果")); });
    ui::ToolButton(bar, S("btnClose"), QStringLiteral("关闭 &C"), QString(), [this] { close(); });
    ui::CompactToolBar(bar);

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_userCode = edit("edtLogOCode");
    m_authorityCode = edit("edtLogACode");
    m_authorityName = edit("edtAuthorityName");
    m_authorityName->setReadOnly(true);
    m_userName = new ui::LookupCombo(ui::LookupCombo::Source::Custom, QString(), this);
    m_userName->setObjectName(QStringLiteral("cbbLogOName"));
    // Every operator, enabled or not: old log rows name former operators too.
    m_userName->setItemsSource([] {
        // The list begins with an empty entry, so the name box can be set back to blank. After
        // trimming, a blank box gives an empty userName in the filter.
        QStringList out{QString()};
        QSqlQuery q = Query(QStringLiteral("select OperatorName from DicOperator where OperatorType = ? order by OperatorCode"),
                            {kOperatorType});
        while (NextRow(q))
            out << q.value(0).toString();
        return out;
    });
    m_dept = new ui::LookupCombo(ui::LookupCombo::Source::PickList, QStringLiteral("部门资料"), this);
    m_dept->setObjectName(QStringLiteral("cbbLogODept"));
    m_from = new ui::DateBox(this);
    m_from->setObjectName(QStringLiteral("dtpFrom"));
    m_to = new ui::DateBox(this);
    m_to->setObjectName(QStringLiteral("dtpTo"));
    auto *pick = new QToolButton(this);
    pick->setObjectName(QStringLiteral("btnChooseAuthority"));
    pick->setText(QStringLiteral("…"));
    connect(pick, &QToolButton::clicked, this, &TfrmLog::chooseAuthority);
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(m_authorityName, 1);
    nameRow->addWidget(pick);

    auto *fields = new QGridLayout;
    auto label = [&](int r, int c, const QString &t) { fields->addWidget(new QLabel(t, this), r, c); };
    label(0, 0, QStringLiteral("用户编号："));
    fields->addWidget(m_userCode, 0, 1);
    label(0, 2, QStringLiteral("用户名称："));
    fields->addWidget(m_userName, 0, 3);
    label(0, 4, QStringLiteral("用户部门："));
    fields->addWidget(m_dept, 0, 5);
    label(1, 0, QStringLiteral("权限代码："));
    fields->addWidget(m_authorityCode, 1, 1);
    label(1, 2, QStringLiteral("权限名称："));
    fields->addLayout(nameRow, 1, 3);
    label(2, 0, QStringLiteral("日期始于："));
    fields->addWidget(m_from, 2, 1);
    label(2, 2, QStringLiteral("日期止于："));
    fields->addWidget(m_to, 2, 3);
    // The three columns of boxes share the width: a department named in full
    // needs as much room as a user's name.
    for (int c : {1, 3, 5})
        fields->setColumnStretch(c, 1);

    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhLog"));
    m_grid->setDataSet(m_data);
    // The grid is first built from a default TDicGrid with -1, and its columns are then replaced
    // by hand. cols and widths are paired by index, so both lists must keep the same length; seven
    // each now.
    ui::TDicGrid settings;
    ui::BuildGrid(settings, m_grid, -1);
    const QList<std::pair<const char *, const char16_t *>> cols = {
        {"LogID", u"序号"},         {"LogDate", u"操作时间"},  {"LogOCode", u"用户编号"},      {"LogOName", u"用户名称"},
        {"LogODept", u"用户部门"}, {"LogACode", u"权限代码"}, {"AuthorityName", u"权限名称"}};
    const QList<int> widths = {50, 130, 70, 80, 90, 110, 160};
    QList<ui::GridColumn> columns;
    for (int i = 0; i < cols.size(); ++i) {
        ui::GridColumn c;
        c.field = QLatin1String(cols[i].first);
        c.caption = QString::fromUtf16(cols[i].second);
        c.width = widths[i];
        c.readOnly = true;
        columns << c;
    }
    m_grid->setColumns(columns);
    // Row selection is on, and editing is turned off both in the options and through setEditable.
    // Every column is also marked readOnly.
    ui::GridOptions o = m_grid->options();
    o.rowSelect = true;
    o.editing = false;
    m_grid->setOptions(o);
    m_grid->setEditable(false);

    auto *count = new ui::RecordCountLabel(m_data, this);
    count->setObjectName(QStringLiteral("lblRecNo"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(bar);
    v->addLayout(fields);
    v->addWidget(m_grid, 1);
    v->addWidget(count);
    resize(900, 560);
}

// refused starts as true, so the print button stays disabled unless the guarded LacksAuthority
// check runs and returns false.
void TfrmLog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    bool refused = true;
    ui::Guard(this, [&] { refused = LacksAuthority(QStringLiteral("S01M05E05"), false); });
    m_print->setEnabled(!refused);
}

// If the picker is cancelled or returns an empty code, both authority boxes keep their previous
// text.
void TfrmLog::chooseAuthority()
{
    TfrmChooseAuthorityForLog picker(this);
    if (ui::RunDialog(&picker) != QDialog::Accepted || picker.authorityCode().isEmpty())
        return;
    m_authorityCode->setText(picker.authorityCode());
    m_authorityName->setText(picker.authorityName());
}

void TfrmLog::search()
{
    // Every text filter is trimmed, so a box holding only spaces counts the same as an empty one.
    LogFilter f;
    f.userCode = m_userCode->text().trimmed();
    f.userName = m_userName->text().trimmed();
    f.dept = m_dept->text().trimmed();
    f.authorityCode = m_authorityCode->text().trimmed();
    // An empty date box leaves that end of the range unset in the filter, rather than sending a
    // default date.
    if (!m_from->isEmpty())
        f.from = m_from->date();
    if (!m_to->isEmpty())
        f.to = m_to->date();
    // LogSearchSql fills params alongside the SQL it returns, and setQuery takes both together.
    QVariantList params;
    const QString sql = LogSearchSql(f, params);
    // The data set is closed before its query is replaced, then reopened. fetchAll loads every
    // matching row instead of only the first batch.
    m_data->close();
    m_data->setQuery(sql, params);
    m_data->open();
    m_data->fetchAll();
}

void TfrmLog::cmdDelete()
{
    // The confirmation comes before the check for a current row. With no open data or no current
    // row, the user is still asked, and then nothing is deleted.
    if (!ui::Ask(this, QString::fromUtf16(kAskDeleteLog)))
        return;
    if (!m_data->isOpen() || m_data->currentRow() < 0)
        return;
    // The row is deleted by the LogID of the current row. refresh and fetchAll then reload the
    // grid from the database.
    DeleteLogRow(m_data->field(QStringLiteral("LogID")).toLongLong());
    m_data->refresh();
    m_data->fetchAll();
}

void TfrmLog::cmdClear()
{
    // Clearing needs an open data set, so it does nothing until a search has run at least once.
    // search then re-runs the current filter, which shows what is left after ClearLog.
    if (!ui::Ask(this, QString::fromUtf16(kAskClearLog)))
        return;
    if (!m_data->isOpen())
        return;
    ClearLog();
    search();
}

} // namespace qx::admin
