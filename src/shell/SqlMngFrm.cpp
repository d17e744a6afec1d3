/*
 * Provides a SQL console with its own database connection and one long-lived transaction. cmdRun
 * executes the typed statement inside a nested step: a select fills the results grid with up to
 * kMaxRows rows and findEditable decides whether they can be edited, while any other statement
 * marks the console dirty. The pending state lasts until commit or rollback ends the outer
 * transaction, or until the idle timer rolls it back. Edited, added and deleted result rows are
 * compared with m_original and written by cmdResultSave as another step, after which the query
 * runs again. Saved examples in TStatement can be created, copied, edited and deleted beside the
 * statement.
 */
#include "SqlMngFrm.h"
#include "ModuleRegistry.h"

#include "core/Database.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Schema.h"
#include "widgets/MessageBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qx::shell {

namespace {

QString s(const char16_t *t) { return QString::fromUtf16(t); }

constexpr int kMaxRows = 10000; // a result beyond this is cut, and said

// Shared by every console: setIdleLimit changes the wait for all of them, including those already
// open, from their next setDirty.
int g_idleLimitMs = TfrmSqlMng::kIdleLimitMs;
// Numbers the consoles so each opens a connection under its own name.
int g_serial = 0;

// What an example's list item holds besides its title.
constexpr int kExampleSql = Qt::UserRole, kExampleId = Qt::UserRole + 1, kExampleMemo = Qt::UserRole + 2;

// As the cell shows it and as it is written back.
QString displayText(const QVariant &v)
{
    // Dates and times get fixed text formats, so an untouched cell compares equal to its
    // m_original text in cmdResultSave; other types use QVariant's own text.
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return v.toString();
    }
}

QPushButton *button(QWidget *parent, QBoxLayout *into, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color:#2F5597; font-weight:bold"));
    return l;
}

} // namespace

TfrmSqlMng::TfrmSqlMng(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmSqlMng"));
    setWindowTitle(s(u"数据库后台"));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    connect(button(this, bar, "btnRun", s(u"运行 &R")), &QPushButton::clicked, this, &TfrmSqlMng::cmdRun);
    connect(button(this, bar, "btnCommit", s(u"提交 &T")), &QPushButton::clicked, this, &TfrmSqlMng::cmdCommit);
    connect(button(this, bar, "btnRollback", s(u"回滚 &B")), &QPushButton::clicked, this, &TfrmSqlMng::cmdRollback);
    // Clearing empties the statement and the grid but leaves any pending transaction open.
    connect(button(this, bar, "btnClearSql", s(u"清空 &L")), &QPushButton::clicked, this, [this] {
        m_sql->clear();
        m_results->clear();
        m_results->setRowCount(0);
        m_results->setColumnCount(0);
    });
    connect(button(this, bar, "btnClose", s(u"关闭 &C")), &QPushButton::clicked, this, [this] {
        // As a module tab the main window closes it (asking first); on its
        // own, closeEvent asks.
        if (isWindow())
            close();
        else if (settleEdits())
            emit closeRequested();
    });
    auto *warn = new QLabel(s(u"【修改后台是极其危险的操作，请慎重！】"), this);
    warn->setStyleSheet(QStringLiteral("color:#C00000"));
    bar->addWidget(warn);
    bar->addStretch(1);
    // Pending marker, visible only while setDirty(true) is in force.
    m_pending = new QLabel(s(u"● 有未提交的修改"), this);
    m_pending->setObjectName(QStringLiteral("lblPending"));
    m_pending->setStyleSheet(QStringLiteral("color:#C00000; font-weight:bold"));
    m_pending->hide();
    bar->addWidget(m_pending);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblState"));
    bar->addWidget(m_state);
    // One-shot idle timer: setDirty restarts it on each change and idleTimeout rolls back when it
    // fires.
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &TfrmSqlMng::idleTimeout);

    // A connection of the console's own: its transaction is not the one
    // other windows save through.
    m_conn = QStringLiteral("conSqlMng%1").arg(++g_serial);
    // The serial makes each name distinct, e.g. conSqlMng1 then conSqlMng2; opening is guarded, so
    // a failure still leaves the console up, and cmdRun then reports the closed connection.
    ui::Guard(this, [this] {
        QSqlDatabase db = Db::open(Db::params(), m_conn);
        // If the limit were 600000 ms, the server would wait 630000 ms.
        if (Db::backend(db) == Backend::Postgres) {
            // The server's own limit, should this program stop answering
            // with a change pending; our timer ends it well before.
            QSqlQuery(db).exec(QStringLiteral("set idle_in_transaction_session_timeout = %1").arg(g_idleLimitMs + 30000));
        }
    });
    lay->addLayout(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    // Left: tables and their fields.
    auto *left = new QWidget(split);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(title(s(u"【表格明细表】"), left));
    m_tables = new QTableWidget(left);
    m_tables->setObjectName(QStringLiteral("dbgrdhDicGrid"));
    m_tables->setColumnCount(3);
    m_tables->setHorizontalHeaderLabels({s(u"表名"), s(u"窗体名"), s(u"表格名")});
    m_tables->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftLay->addWidget(m_tables, 2);
    leftLay->addWidget(title(s(u"【字段明细表】"), left));
    m_fields = new QListWidget(left);
    m_fields->setObjectName(QStringLiteral("lstFields"));
    leftLay->addWidget(m_fields, 1);

    // Middle: the statement, keywords, examples.
    auto *mid = new QWidget(split);
    auto *midLay = new QVBoxLayout(mid);
    midLay->setContentsMargins(0, 0, 0, 0);
    midLay->addWidget(title(s(u"【待执行查询语句】"), mid));
    m_sql = new QPlainTextEdit(mid);
    m_sql->setObjectName(QStringLiteral("memoSql"));
    midLay->addWidget(m_sql, 2);
    auto *keys = new QGridLayout;
    const QList<std::pair<const char *, const char *>> words = {
        {"Select", "Select "}, {"Insert Into", "Insert Into "}, {"Update", "UpDate "}, {"Delete", "Delete "}, {"Count", "Count "},
        {"From", "From "},     {"And", "And "},                 {"Or", "Or "},         {"Like", "Like "},     {"Where", "Where "},
        {"=", "= "},           {">", "> "},                     {"<", "< "},           {"<>", "<>"},          {">=", ">= "},
        {"<=", "<= "},         {"%", "%"},                      {"*", "* "},           {"(", "("},            {")", ")"},
        {"Group By", "Group By "}, {"Order By", "Order By "},   {"desc", "Desc "},     {"Right Join", "Right Join "},
        {"Inner Join", "Inner Join "}, {"Full Join", "Full Join "}, {"+", "+"},         {"-", "-"},            {"Set", "Set "}};
    for (int i = 0; i < words.size(); ++i) {
        auto *b = new QPushButton(QString::fromUtf8(words.at(i).first), mid);
        // No focus, so a click leaves the cursor and selection in the statement, where insertText
        // places the word.
        b->setFocusPolicy(Qt::NoFocus);
        const QString text = QString::fromUtf8(words.at(i).second);
        connect(b, &QPushButton::clicked, this, [this, text] { insertText(text); });
        // Ten keys per grid row: key i goes to row i / 10, column i % 10, so the 29 keys fill rows
        // 0 to 2 and the last sits at row 2, column 8.
        keys->addWidget(b, i / 10, i % 10);
    }
    midLay->addLayout(keys);
    midLay->addWidget(title(s(u"【供参考查询语句】"), mid));
    auto *exRow = new QHBoxLayout;
    m_examples = new QListWidget(mid);
    m_examples->setObjectName(QStringLiteral("lstExamples"));
    auto *exRight = new QVBoxLayout;
    auto *exBar = new QHBoxLayout;
    connect(button(mid, exBar, "btnExampleNew", s(u"新建 &N")), &QPushButton::clicked, this, &TfrmSqlMng::cmdExampleNew);
    connect(button(mid, exBar, "btnExampleEdit", s(u"编辑 &E")), &QPushButton::clicked, this, &TfrmSqlMng::cmdExampleEdit);
    connect(button(mid, exBar, "btnExampleCopy", s(u"复制 &C")), &QPushButton::clicked, this, &TfrmSqlMng::cmdExampleCopy);
    connect(button(mid, exBar, "btnExampleSave", s(u"保存 &S")), &QPushButton::clicked, this, &TfrmSqlMng::cmdExampleSave);
    connect(button(mid, exBar, "btnExampleDelete", s(u"删除 &D")), &QPushButton::clicked, this, &TfrmSqlMng::cmdExampleDelete);
    exBar->addWidget(new QLabel(s(u"标题 "), mid));
    m_exampleTitle = new QLineEdit(mid);
    m_exampleTitle->setObjectName(QStringLiteral("edtSmTitle"));
    exBar->addWidget(m_exampleTitle, 1);
    exRight->addLayout(exBar);
    auto *exTexts = new QHBoxLayout;
    m_example = new QPlainTextEdit(mid);
    m_example->setObjectName(QStringLiteral("memoExample"));
    m_exampleMemo = new QPlainTextEdit(mid);
    m_exampleMemo->setObjectName(QStringLiteral("memoSmMemo"));
    m_exampleMemo->setPlaceholderText(s(u"备注"));
    exTexts->addWidget(m_example, 3);
    exTexts->addWidget(m_exampleMemo, 1);
    exRight->addLayout(exTexts, 1);
    exRow->addWidget(m_examples, 1);
    exRow->addLayout(exRight, 3);
    midLay->addLayout(exRow, 1);
    split->addWidget(left);
    split->addWidget(mid);
    split->setStretchFactor(1, 2);
    split->setSizes({400, 960});

    auto *vsplit = new QSplitter(Qt::Vertical, this);
    // Tables, statement and examples scroll when a short screen gives the
    // results their rows.
    auto *topArea = new QScrollArea;
    topArea->setObjectName(QStringLiteral("scrSqlTop"));
    topArea->setWidgetResizable(true);
    topArea->setFrameShape(QFrame::NoFrame);
    topArea->setWidget(split);
    vsplit->addWidget(topArea);
    auto *bottom = new QWidget(vsplit);
    auto *bottomLay = new QVBoxLayout(bottom);
    bottomLay->setContentsMargins(0, 0, 0, 0);
    auto *resultBar = new QHBoxLayout;
    connect(button(bottom, resultBar, "btnResultNew", s(u"新建 &N")), &QPushButton::clicked, this, &TfrmSqlMng::cmdResultNew);
    connect(button(bottom, resultBar, "btnResultEdit", s(u"编辑 &E")), &QPushButton::clicked, this, &TfrmSqlMng::cmdResultEdit);
    connect(button(bottom, resultBar, "btnResultSave", s(u"保存 &S")), &QPushButton::clicked, this, &TfrmSqlMng::cmdResultSave);
    connect(button(bottom, resultBar, "btnResultDelete", s(u"删除 &D")), &QPushButton::clicked, this, &TfrmSqlMng::cmdResultDelete);
    connect(button(bottom, resultBar, "btnResultCancel", s(u"取消 &C")), &QPushButton::clicked, this, &TfrmSqlMng::cmdResultCancel);
    resultBar->addStretch(1);
    bottomLay->addLayout(resultBar);
    m_results = new QTableWidget(bottom);
    m_results->setObjectName(QStringLiteral("dbgrdhResult"));
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows one line of text high, and as much height for the results as for
    // the statement above them: an answer needs rows, not two lines.
    m_results->verticalHeader()->setDefaultSectionSize(m_results->fontMetrics().height() + 8);
    bottomLay->addWidget(m_results, 1);
    vsplit->addWidget(bottom);
    vsplit->setStretchFactor(0, 1);
    vsplit->setStretchFactor(1, 1);
    // Deferred with a zero timer so the splitter has its real height after layout.
    QTimer::singleShot(0, vsplit, [this, vsplit, split, resultBar] {
        // The results get as much height as the statement leaves, but never
        // fewer than five rows: a short screen (a laptop at 150 %) scrolls
        // the statement instead.
        const int rows = resultBar->sizeHint().height() + 6 + m_results->horizontalHeader()->sizeHint().height()
                         + 5 * m_results->verticalHeader()->defaultSectionSize() + 2 * m_results->frameWidth()
                         + m_results->horizontalScrollBar()->sizeHint().height();
        const int h = vsplit->height();
        // With h = 800 and a top needing 300, min(360, 500) gives 360, which stands if five rows
        // need 250; with h = 500, min(225, 200) gives 200, so the 250-pixel minimum wins and the
        // top scrolls.
        const int results = std::max(std::min(h * 9 / 20, h - split->minimumSizeHint().height()), rows);
        vsplit->setSizes({h - results, results});
    });
    lay->addWidget(vsplit, 1);

    ui::Guard(this, [this] {
        // Tables listed in GridID order; the third column holds the table name used for the field
        // list and for insertion.
        QSqlQuery q = Query(QStringLiteral("select ShowText, FormName, TableName from DicGrid order by GridID"));
        int r = 0;
        while (NextRow(q)) {
            m_tables->insertRow(r);
            for (int c = 0; c < 3; ++c)
                m_tables->setItem(r, c, new QTableWidgetItem(q.value(c).toString()));
            ++r;
        }
    });
    loadExamples();
    m_tables->resizeColumnsToContents();
    // Moving the current row lists that table's fields; double-clicking inserts its table name
    // into the statement.
    connect(m_tables, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && m_tables->item(row, 2))
            showFields(m_tables->item(row, 2)->text());
    });
    connect(m_tables, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (m_tables->item(row, 2))
            insertText(m_tables->item(row, 2)->text());
    });
    // A field goes in with a trailing comma, ready for the next name in a select list.
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { insertText(i->text() + QLatin1Char(',')); });
    // While an example is being edited the list is disabled, and these handlers ignore it, so
    // typed text is not overwritten.
    connect(m_examples, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *i) {
        if (!m_exampleEditing)
            showExample(i);
    });
    connect(m_examples, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) {
        if (!m_exampleEditing)
            m_sql->setPlainText(i->data(kExampleSql).toString());
    });
    setExampleEditing(false);
    setResultEditing(false);
    updateButtons();
}

TfrmSqlMng::~TfrmSqlMng()
{
    // An uncommitted change is rolled back with the console.
    m_tx.reset();
    // Closed after the transaction ends, since the rollback needs the connection.
    Db::close(m_conn);
}

// Looks the connection up by name without opening it; if the open in the constructor failed, the
// result is not open and cmdRun reports that.
QSqlDatabase TfrmSqlMng::connection() const { return QSqlDatabase::database(m_conn, false); }

void TfrmSqlMng::setIdleLimit(int ms) { g_idleLimitMs = ms; }

void TfrmSqlMng::setDirty(bool dirty)
{
    m_dirty = dirty;
    m_pending->setVisible(dirty);
    // Each step restarts the wait; the change ends on its own after it.
    if (dirty)
        m_idle->start(g_idleLimitMs);
    else
        m_idle->stop();
    updateButtons();
}

void TfrmSqlMng::idleTimeout()
{
    // A timeout arriving after a commit or rollback does nothing.
    if (!m_dirty)
        return;
    // Destroying the transaction rolls back every uncommitted step.
    m_tx.reset();
    setDirty(false);
    m_state->setText(s(u"已自动回滚"));
    ui::Info(this, s(u"后台管理的修改已有 %1 秒没有提交，为免其他操作员一直等待，已自动回滚。").arg(g_idleLimitMs / 1000));
}

// True when nothing is pending or the choice settled it: a commit counts only if it left the
// console clean, so a refused commit returns false, and the third choice or closing the question
// keeps everything.
bool TfrmSqlMng::settleEdits()
{
    if (!m_dirty)
        return true;
    switch (ui::AskChoice(this, s(u"后台管理还有没有提交的修改。提交这些修改吗？"),
                          {{s(u"提交"), QStringLiteral("btnCommitPending")},
                           {s(u"回滚"), QStringLiteral("btnRollbackPending")},
                           {s(u"取消"), QStringLiteral("btnKeepPending")}})) {
    case 0: cmdCommit(); return !m_dirty;
    case 1: cmdRollback(); return true;
    default: return false;
    }
}

void TfrmSqlMng::closeEvent(QCloseEvent *e)
{
    // Only a top-level console asks here; as a module tab, the close button settles edits before
    // asking to be closed.
    if (isWindow() && !settleEdits()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TfrmSqlMng::insertText(const QString &text)
{
    m_sql->insertPlainText(text); // replaces the selection
    m_sql->setFocus();
}

void TfrmSqlMng::showFields(const QString &table)
{
    m_fields->clear();
    QSqlQuery q(connection());
    // Where 1 = 0 returns no rows but still yields the column list; a blank name or a failing
    // query is reported as a table that does not exist.
    if (table.trimmed().isEmpty() || !q.exec(QStringLiteral("select * from %1 where 1 = 0").arg(table))) {
        ui::Info(this, s(u"当前表为虚拟表名，并不存在，所以无法加载字段名。"));
        return;
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields->addItem(rec.fieldName(i));
}

void TfrmSqlMng::cmdRun()
{
    const QString sql = m_sql->toPlainText().trimmed();
    if (sql.isEmpty())
        return;
    // Any earlier result and its edit bookkeeping are dropped before running, so unsaved result
    // edits are lost.
    setResultEditing(false);
    m_results->clear();
    m_results->setRowCount(0);
    m_results->setColumnCount(0);
    m_table.clear();
    m_original.clear();
    m_deleted.clear();
    // Running it is the job: the text goes to the database as typed, inside
    // a transaction the administrator ends with 提交 or 回滚.
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        ui::ErrorBox(this, s(u"后台管理没有连接到数据库，请关闭后重新打开。"));
        return;
    }
    // The outer transaction opens on the first run and lasts until commit, rollback or the idle
    // timeout.
    if (!m_tx)
        m_tx = std::make_unique<Transaction>(db);
    // Each run is a step of its own: a failing one undoes only itself.
    auto step = std::make_unique<Transaction>(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        // Prefers the server's own message and falls back to the driver's general text when that
        // is empty.
        const QString why = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
        q = QSqlQuery();
        step.reset();
        if (!m_dirty)
            m_tx.reset(); // nothing to keep: no lock held for a mistyped query
        ui::Info(this, s(u"当前语句(Update/Inser into)无需返回结果或语句执行有误，请自行核实。") + QStringLiteral("\n\n") + why.trimmed());
        updateButtons();
        return;
    }
    // Only a select fills the grid; any other statement reports its affected row count.
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        m_results->setColumnCount(rec.count());
        QStringList heads;
        for (int i = 0; i < rec.count(); ++i)
            heads << rec.fieldName(i);
        m_results->setHorizontalHeaderLabels(heads);
        int r = 0;
        // Reads at most kMaxRows rows and keeps each row's texts in m_original, so edits can be
        // compared with what was read.
        while (q.next() && r < kMaxRows) {
            m_results->insertRow(r);
            QStringList row;
            for (int c = 0; c < rec.count(); ++c) {
                const QVariant v = q.value(c);
                row << (v.isNull() ? QString() : displayText(v));
                auto *item = new QTableWidgetItem(row.last());
                // Only column 0 carries the read index; cmdResultSave, cmdResultDelete and
                // cmdResultCancel read it there.
                if (c == 0)
                    item->setData(Qt::UserRole, r); // the row as read
                m_results->setItem(r, c, item);
            }
            m_original << row;
            ++r;
        }
        // Cut only when another row exists beyond kMaxRows: exactly 10000 rows with nothing after
        // is not cut and may still be edited.
        const bool cut = r == kMaxRows && q.next();
        // The query is released before the step commits or the outer transaction is dropped.
        q = QSqlQuery();
        // A cut result never becomes editable, and m_why says why.
        if (!cut)
            findEditable(sql, heads);
        else
            m_why = s(u"结果只显示了前 %1 行。").arg(kMaxRows);
        step->commit();
        if (!m_dirty)
            m_tx.reset(); // reading holds nothing open
        m_state->setText(cut ? s(u"只显示前 %1 行").arg(kMaxRows) : s(u"共 %1 行").arg(r));
        if (m_results->columnCount() > 0)
            m_results->setColumnWidth(0, 80);
    } else {
        // Read before the query is released; the step then commits into the outer transaction and
        // setDirty starts the idle wait.
        const int affected = q.numRowsAffected();
        q = QSqlQuery();
        step->commit();
        setDirty(true);
        m_state->setText(s(u"已执行，影响 %1 行；请“提交”或“回滚”").arg(affected));
    }
    updateButtons();
}

void TfrmSqlMng::cmdCommit()
{
    if (!m_tx)
        return;
    // Only a successful commit clears the pending state; a refused one keeps m_tx and the marker,
    // ready for another try or a rollback.
    if (ui::Guard(this, [this] { m_tx->commit(); })) {
        m_tx.reset();
        setDirty(false);
        m_state->setText(s(u"已提交"));
    }
    updateButtons();
}

void TfrmSqlMng::cmdRollback()
{
    if (!m_tx)
        return;
    // Dropping the transaction rolls back every step since the last commit.
    m_tx.reset();
    setDirty(false);
    m_state->setText(s(u"已回滚"));
    updateButtons();
}

void TfrmSqlMng::updateButtons()
{
    // Commit and rollback are found by object name and enabled only while a change is pending.
    for (const char *name : {"btnCommit", "btnRollback"})
        if (auto *b = findChild<QPushButton *>(QLatin1String(name)))
            b->setEnabled(m_dirty);
}

// A result can be edited when it comes from "select … from <table> …"
// with no join or second table, and holds the table's generated key.
void TfrmSqlMng::findEditable(const QString &sql, const QStringList &columns)
{
    m_table.clear();
    m_keyCol = -1;
    // Accepts one table name after from, followed only by where, order by or limit and an optional
    // semicolon: "select * from DicBill where BillID > 5" captures DicBill, while "select a from
    // T1, T2" fails at the comma.
    static const QRegularExpression from(QStringLiteral(R"(^\s*select\s.+?\sfrom\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:(?:where|order\s+by|limit)\b.*)?;?\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = from.match(sql);
    const QString lowered = sql.toLower();
    // Join, group by and union are refused anywhere in the lowered text, each matched with a space
    // on both sides.
    if (!m.hasMatch() || lowered.contains(QLatin1String(" join ")) || lowered.contains(QLatin1String(" group by ")) ||
        lowered.contains(QLatin1String(" union "))) {
        m_why = s(u"只有从一个数据表直接查询的结果才能编辑。");
        return;
    }
    const TableDef *def = SchemaRegistry::working().table(m.captured(1));
    if (!def) {
        m_why = s(u"数据表 %1 不是本系统的数据表，结果不能编辑。").arg(m.captured(1));
        return;
    }
    QString key;
    // The key is the table's Auto column; if several exist, the last one is used.
    for (const ColumnDef &c : def->columns)
        if (c.type == ColType::Auto)
            key = c.name;
    // Every result header must name a column of the table, so a computed column, or an alias that
    // is not a column name, makes the result read-only.
    for (int i = 0; i < columns.size(); ++i) {
        if (!def->column(columns.at(i))) {
            m_why = s(u"结果中的“%1”不是数据表 %2 的列，结果不能编辑。").arg(columns.at(i), def->name);
            return;
        }
        if (!key.isEmpty() && columns.at(i).compare(key, Qt::CaseInsensitive) == 0)
            m_keyCol = i;
    }
    // Without the key among the results, rows cannot be addressed for update or delete.
    if (m_keyCol < 0) {
        m_why = key.isEmpty() ? s(u"数据表 %1 没有主键，结果不能编辑。").arg(def->name)
                              : s(u"结果中没有主键列 %1，结果不能编辑。").arg(key);
        return;
    }
    m_table = def->name;
    m_why.clear();
}

// A set m_table means findEditable accepted the last result; otherwise m_why, or a prompt to run a
// query, is shown.
bool TfrmSqlMng::canEditResult()
{
    if (!m_table.isEmpty())
        return true;
    ui::Info(this, m_why.isEmpty() ? s(u"请先运行一条查询语句。") : m_why);
    return false;
}

void TfrmSqlMng::setResultEditing(bool on)
{
    m_editing = on;
    // Cells open for editing on double click, the edit key or any typed key only while on is true.
    m_results->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    // The generated key is the database's to give.
    if (m_keyCol >= 0)
        for (int r = 0; r < m_results->rowCount(); ++r)
            if (QTableWidgetItem *it = m_results->item(r, m_keyCol))
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
}

void TfrmSqlMng::cmdResultNew()
{
    if (!canEditResult())
        return;
    setResultEditing(true);
    // The new row gets an item in every column, so save can read each one without finding a hole.
    const int r = m_results->rowCount();
    m_results->insertRow(r);
    for (int c = 0; c < m_results->columnCount(); ++c) {
        auto *item = new QTableWidgetItem;
        if (c == 0)
            item->setData(Qt::UserRole, -1); // not read: to be inserted
        if (c == m_keyCol)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_results->setItem(r, c, item);
    }
    // Starts in column 1 when the key is column 0, so typing begins in an editable cell.
    m_results->setCurrentCell(r, m_keyCol == 0 && m_results->columnCount() > 1 ? 1 : 0);
}

void TfrmSqlMng::cmdResultEdit()
{
    if (!canEditResult())
        return;
    setResultEditing(true);
    // With no current cell, editing starts on the first row, skipping a leading key column.
    if (m_results->currentRow() < 0 && m_results->rowCount() > 0)
        m_results->setCurrentCell(0, m_keyCol == 0 && m_results->columnCount() > 1 ? 1 : 0);
    if (QTableWidgetItem *it = m_results->currentItem(); it && (it->flags() & Qt::ItemIsEditable))
        m_results->editItem(it);
}

void TfrmSqlMng::cmdResultDelete()
{
    const int r = m_results->currentRow();
    if (!canEditResult() || r < 0)
        return;
    if (!ui::AskWarning(this, s(u"您确认要删除选中的记录吗？")))
        return;
    setResultEditing(false);
    // Only rows read from the database queue their key for deletion, a new unsaved row is just
    // removed; the key comes from m_original, so an edited cell cannot change which row is
    // deleted.
    const int read = m_results->item(r, 0) ? m_results->item(r, 0)->data(Qt::UserRole).toInt() : -1;
    if (read >= 0)
        m_deleted << m_original.at(read).at(m_keyCol);
    m_results->removeRow(r);
    ui::Info(this, s(u"您已经删除了一条记录，但还没保存。"));
}

// Acts on the current row only: a new row is removed, a read row gets its original texts back,
// other rows keep their edits, and editing ends.
void TfrmSqlMng::cmdResultCancel()
{
    const int r = m_results->currentRow();
    if (r >= 0 && m_results->item(r, 0)) {
        const int read = m_results->item(r, 0)->data(Qt::UserRole).toInt();
        if (read < 0) {
            m_results->removeRow(r);
        } else {
            for (int c = 0; c < m_results->columnCount(); ++c)
                if (QTableWidgetItem *it = m_results->item(r, c))
                    it->setText(m_original.at(read).at(c));
        }
    }
    setResultEditing(false);
}

void TfrmSqlMng::cmdResultSave()
{
    if (!canEditResult())
        return;
    // Headers are mapped back to the schema's own spelling of each column name, which the update
    // and insert use.
    const TableDef *def = SchemaRegistry::working().table(m_table);
    QStringList columns;
    for (int c = 0; c < m_results->columnCount(); ++c)
        columns << def->column(m_results->horizontalHeaderItem(c)->text())->name;
    const QString key = columns.at(m_keyCol);
    // A typed text as its column keeps it; one that does not fit stops the
    // save with the row and column named, instead of storing 0 or nothing.
    auto value = [&](int r, int c, const QString &text) -> QVariant {
        const ColType type = def->column(columns.at(c))->type;
        if (type == ColType::Text || type == ColType::Memo)
            return text;
        const QString t = text.trimmed();
        // An empty cell in a non-text column stores null.
        if (t.isEmpty())
            return QVariant();
        QVariant v;
        QString want;
        bool ok = false;
        switch (type) {
        case ColType::Int:
        case ColType::Auto: {
            const double d = ParseNumber(t, &ok);
            // Whole numbers below 9e15 in size only, so the double converts to qint64 exactly:
            // "12.0" gives 12, "12.5" is refused.
            ok = ok && d == std::floor(d) && std::fabs(d) < 9.0e15;
            v = qint64(d);
            want = s(u"整数");
            break;
        }
        case ColType::Float:
            v = ParseNumber(t, &ok);
            ok = ok && std::isfinite(v.toDouble());
            want = s(u"数字");
            break;
        case ColType::Bool:
            // Accepts four spellings in any case and passes the lowercased text on to the
            // conversion.
            ok = QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("true"), QStringLiteral("false")}.contains(t, Qt::CaseInsensitive);
            v = schema::toColumnValue(type, t.toLower());
            want = s(u"1、0、true 或 false");
            break;
        case ColType::Date:
            v = schema::toColumnValue(type, t);
            ok = v.toDate().isValid();
            want = s(u"日期（yyyy-MM-dd）");
            break;
        case ColType::DateTime:
            v = schema::toColumnValue(type, t);
            ok = v.toDateTime().isValid();
            want = s(u"时间（yyyy-MM-dd HH:mm:ss）");
            break;
        // Other column types are converted without a check.
        default: return schema::toColumnValue(type, t);
        }
        if (!ok)
            throw Error(s(u"第 %1 行“%2”的值“%3”不是%4，没有保存。").arg(r + 1).arg(columns.at(c), text, want));
        return v;
    };
    int written = 0;
    // Written inside the console's transaction, as a step of its own: a
    // refused row undoes only this save.
    const QSqlDatabase db = connection();
    // The outer transaction opens if none is open, since a save is itself a pending change.
    if (!m_tx)
        m_tx = std::make_unique<Transaction>(db);
    const bool ok = ui::Guard(this, [&] {
        Transaction step(db);
        // Deletes run first, each addressed by its key text as read.
        for (const QVariant &k : std::as_const(m_deleted)) {
            Query(QStringLiteral("delete from %1 where %2 = ?").arg(m_table, key), {value(-1, m_keyCol, k.toString())}, db);
            ++written;
        }
        for (int r = 0; r < m_results->rowCount(); ++r) {
            const int read = m_results->item(r, 0)->data(Qt::UserRole).toInt();
            QStringList set;
            QVariantList params;
            QVariantMap added;
            for (int c = 0; c < columns.size(); ++c) {
                if (c == m_keyCol)
                    continue;
                const QString text = m_results->item(r, c) ? m_results->item(r, c)->text() : QString();
                // Unchanged cells of read rows are skipped, so an update sets only edited columns;
                // a new row leaves empty cells out of its insert.
                if (read >= 0 && text == m_original.at(read).at(c))
                    continue;
                if (read < 0 && text.isEmpty())
                    continue;
                set << columns.at(c) + QStringLiteral(" = ?");
                params << value(r, c, text);
                added.insert(columns.at(c), params.last());
            }
            // A row with nothing to write is neither written nor counted.
            if (set.isEmpty())
                continue;
            if (read >= 0) {
                // The row is addressed by its key as read, not by the grid cell.
                params << value(r, m_keyCol, m_original.at(read).at(m_keyCol));
                Query(QStringLiteral("update %1 set %2 where %3 = ?").arg(m_table, set.join(QStringLiteral(", ")), key), params, db);
            } else {
                InsertRow(m_table, added, db);
            }
            ++written;
        }
        step.commit();
    });
    if (!ok) {
        if (!m_dirty)
            m_tx.reset();
        return; // still editing: nothing typed is lost
    }
    // Written rows stay pending in the outer transaction; a save that wrote none drops a
    // transaction that holds nothing else.
    if (written > 0)
        setDirty(true);
    else if (!m_dirty)
        m_tx.reset();
    setResultEditing(false);
    m_state->setText(s(u"已保存 %1 行；请“提交”或“回滚”").arg(written));
    // The rerun below also clears m_deleted and m_original, so the next save starts from the rows
    // now stored.
    updateButtons();
    // What the database now holds, with the keys it gave.
    if (written > 0)
        cmdRun();
}

void TfrmSqlMng::loadExamples(const QVariant &select)
{
    // Signals are blocked while refilling, so currentItemChanged does not fire for each item;
    // showExample runs once at the end instead.
    const QSignalBlocker block(m_examples);
    m_examples->clear();
    ui::Guard(this, [&] {
        QSqlQuery e = Query(QStringLiteral("select SmID, SmTitle, SmContent, SmMemo from TStatement order by SmID"));
        while (NextRow(e)) {
            auto *item = new QListWidgetItem(e.value(1).toString(), m_examples);
            item->setData(kExampleSql, e.value(2));
            item->setData(kExampleId, e.value(0));
            item->setData(kExampleMemo, e.value(3));
            item->setToolTip(e.value(3).toString());
            // The example with the given SmID becomes current, such as one just saved; with no id
            // none is selected and the fields clear.
            if (select.isValid() && e.value(0).toLongLong() == select.toLongLong())
                m_examples->setCurrentItem(item);
        }
    });
    showExample(m_examples->currentItem());
}

void TfrmSqlMng::showExample(const QListWidgetItem *i)
{
    m_example->setPlainText(i ? i->data(kExampleSql).toString() : QString());
    m_exampleTitle->setText(i ? i->text() : QString());
    m_exampleMemo->setPlainText(i ? i->data(kExampleMemo).toString() : QString());
}

// Editing enables only save and delete, makes the three texts writable and disables the list, so
// the selection cannot change mid-edit.
void TfrmSqlMng::setExampleEditing(bool on)
{
    m_exampleEditing = on;
    for (const char *name : {"btnExampleNew", "btnExampleEdit", "btnExampleCopy"})
        if (auto *b = findChild<QPushButton *>(QLatin1String(name)))
            b->setEnabled(!on);
    for (const char *name : {"btnExampleSave", "btnExampleDelete"})
        if (auto *b = findChild<QPushButton *>(QLatin1String(name)))
            b->setEnabled(on);
    m_example->setReadOnly(!on);
    m_exampleTitle->setReadOnly(!on);
    m_exampleMemo->setReadOnly(!on);
    m_examples->setEnabled(!on);
}

void TfrmSqlMng::cmdExampleNew()
{
    // A null id makes cmdExampleSave insert a new example instead of updating one.
    m_exampleId = QVariant();
    m_exampleTitle->clear();
    m_example->clear();
    m_exampleMemo->clear();
    setExampleEditing(true);
    m_exampleTitle->setFocus();
}

void TfrmSqlMng::cmdExampleEdit()
{
    QListWidgetItem *i = m_examples->currentItem();
    if (!i)
        return;
    // Keeping the stored SmID makes save update this example in place.
    m_exampleId = i->data(kExampleId);
    setExampleEditing(true);
    m_example->setFocus();
}

void TfrmSqlMng::cmdExampleCopy()
{
    QListWidgetItem *i = m_examples->currentItem();
    if (!i)
        return;
    // The copy is a new example holding the current one's three texts.
    m_exampleId = QVariant();
    showExample(i);
    setExampleEditing(true);
    m_example->setFocus();
}

void TfrmSqlMng::cmdExampleSave()
{
    // On insert, id takes what InsertRow returns, so loadExamples can reselect the new example.
    QVariant id = m_exampleId;
    const QVariantList values{m_exampleTitle->text().trimmed(), m_example->toPlainText(), m_exampleMemo->toPlainText()};
    const bool ok = ui::Guard(this, [&] {
        Transaction tx;
        if (id.isValid() && !id.isNull()) {
            Query(QStringLiteral("update TStatement set SmTitle = ?, SmContent = ?, SmMemo = ? where SmID = ?"), values + QVariantList{id});
        } else {
            id = InsertRow(QStringLiteral("TStatement"), {{QStringLiteral("SmTitle"), values.at(0)},
                                                          {QStringLiteral("SmContent"), values.at(1)},
                                                          {QStringLiteral("SmMemo"), values.at(2)}});
        }
        tx.commit();
    });
    if (!ok)
        return;
    setExampleEditing(false);
    loadExamples(id);
}

void TfrmSqlMng::cmdExampleDelete()
{
    if (!ui::Ask(this, s(u"您确定要删除当前的查询语句示例吗？")))
        return;
    // Deletes the example being edited; one not yet saved has no id, so only the editing ends.
    const QVariant id = m_exampleId;
    if (id.isValid() && !id.isNull() && !ui::Guard(this, [&] {
            Transaction tx;
            Query(QStringLiteral("delete from TStatement where SmID = ?"), {id});
            tx.commit();
        }))
        return;
    setExampleEditing(false);
    loadExamples();
}

void RegisterSqlMng()
{
    // Registered as a module page; the page widget becomes the console's parent.
    RegisterModule(QStringLiteral("TsSqlMng"), [](QWidget *page) { return new TfrmSqlMng(page); });
}

} // namespace qx::shell
