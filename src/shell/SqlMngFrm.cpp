#include "SqlMngFrm.h"
#include "ModuleRegistry.h"

#include "core/Database.h"
#include "core/Error.h"
#include "widgets/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::shell {

namespace {

QString s(const char16_t *t) { return QString::fromUtf16(t); }

constexpr int kMaxRows = 10000; // a result beyond this is cut, and said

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
    connect(button(this, bar, "btnClearSql", s(u"清空 &L")), &QPushButton::clicked, this, [this] {
        m_sql->clear();
        m_results->clear();
        m_results->setRowCount(0);
        m_results->setColumnCount(0);
    });
    connect(button(this, bar, "btnClose", s(u"关闭 &C")), &QPushButton::clicked, this, [this] {
        if (QWidget *page = parentWidget())
            page->close();
        close();
    });
    auto *warn = new QLabel(s(u"【修改后台是极其危险的操作，请慎重！】"), this);
    warn->setStyleSheet(QStringLiteral("color:#C00000"));
    bar->addWidget(warn);
    bar->addStretch(1);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblState"));
    bar->addWidget(m_state);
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
        b->setFocusPolicy(Qt::NoFocus);
        const QString text = QString::fromUtf8(words.at(i).second);
        connect(b, &QPushButton::clicked, this, [this, text] { insertText(text); });
        keys->addWidget(b, i / 10, i % 10);
    }
    midLay->addLayout(keys);
    midLay->addWidget(title(s(u"【供参考查询语句】"), mid));
    auto *exRow = new QHBoxLayout;
    m_examples = new QListWidget(mid);
    m_examples->setObjectName(QStringLiteral("lstExamples"));
    m_example = new QPlainTextEdit(mid);
    m_example->setObjectName(QStringLiteral("memoExample"));
    m_example->setReadOnly(true);
    exRow->addWidget(m_examples, 1);
    exRow->addWidget(m_example, 2);
    midLay->addLayout(exRow, 1);
    split->addWidget(left);
    split->addWidget(mid);
    split->setStretchFactor(1, 2);
    split->setSizes({400, 960});

    auto *vsplit = new QSplitter(Qt::Vertical, this);
    vsplit->addWidget(split);
    m_results = new QTableWidget(vsplit);
    m_results->setObjectName(QStringLiteral("dbgrdhResult"));
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vsplit->addWidget(m_results);
    vsplit->setStretchFactor(0, 3);
    vsplit->setStretchFactor(1, 2);
    lay->addWidget(vsplit, 1);

    ui::Guard(this, [this] {
        QSqlQuery q = Query(QStringLiteral("select ShowText, FormName, TableName from DicGrid order by GridID"));
        int r = 0;
        while (NextRow(q)) {
            m_tables->insertRow(r);
            for (int c = 0; c < 3; ++c)
                m_tables->setItem(r, c, new QTableWidgetItem(q.value(c).toString()));
            ++r;
        }
        QSqlQuery e = Query(QStringLiteral("select SmTitle, SmContent, SmMemo from TStatement"));
        while (NextRow(e)) {
            auto *item = new QListWidgetItem(e.value(0).toString(), m_examples);
            item->setData(Qt::UserRole, e.value(1));
            item->setToolTip(e.value(2).toString());
        }
    });
    m_tables->resizeColumnsToContents();
    connect(m_tables, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && m_tables->item(row, 2))
            showFields(m_tables->item(row, 2)->text());
    });
    connect(m_tables, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (m_tables->item(row, 2))
            insertText(m_tables->item(row, 2)->text());
    });
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { insertText(i->text() + QLatin1Char(',')); });
    connect(m_examples, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *i) {
        m_example->setPlainText(i ? i->data(Qt::UserRole).toString() : QString());
    });
    connect(m_examples, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { m_sql->setPlainText(i->data(Qt::UserRole).toString()); });
    updateButtons();
}

TfrmSqlMng::~TfrmSqlMng() = default; // an uncommitted change is rolled back with the console

void TfrmSqlMng::insertText(const QString &text)
{
    m_sql->insertPlainText(text); // replaces the selection
    m_sql->setFocus();
}

void TfrmSqlMng::showFields(const QString &table)
{
    m_fields->clear();
    QSqlQuery q(Db::working());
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
    m_results->clear();
    m_results->setRowCount(0);
    m_results->setColumnCount(0);
    // Running it is the job: the text goes to the database as typed, inside
    // a transaction the administrator ends with 提交 or 回滚.
    if (!m_tx)
        m_tx = std::make_unique<Transaction>();
    // Each run is a step of its own: a failing one undoes only itself.
    auto step = std::make_unique<Transaction>();
    QSqlQuery q(Db::working());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        const QString why = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
        q = QSqlQuery();
        step.reset();
        if (!m_dirty)
            m_tx.reset(); // nothing to keep: no lock held for a mistyped query
        ui::Info(this, s(u"当前语句(Update/Inser into)无需返回结果或语句执行有误，请自行核实。") + QStringLiteral("\n\n") + why.trimmed());
        updateButtons();
        return;
    }
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        m_results->setColumnCount(rec.count());
        QStringList heads;
        for (int i = 0; i < rec.count(); ++i)
            heads << rec.fieldName(i);
        m_results->setHorizontalHeaderLabels(heads);
        int r = 0;
        while (q.next() && r < kMaxRows) {
            m_results->insertRow(r);
            for (int c = 0; c < rec.count(); ++c)
                m_results->setItem(r, c, new QTableWidgetItem(q.value(c).toString()));
            ++r;
        }
        const bool cut = r == kMaxRows && q.next();
        q = QSqlQuery();
        step->commit();
        if (!m_dirty)
            m_tx.reset(); // reading holds nothing open
        m_state->setText(cut ? s(u"只显示前 %1 行").arg(kMaxRows) : s(u"共 %1 行").arg(r));
        if (m_results->columnCount() > 0)
            m_results->setColumnWidth(0, 80);
    } else {
        const int affected = q.numRowsAffected();
        q = QSqlQuery();
        step->commit();
        m_dirty = true;
        m_state->setText(s(u"已执行，影响 %1 行；请“提交”或“回滚”").arg(affected));
    }
    updateButtons();
}

void TfrmSqlMng::cmdCommit()
{
    if (!m_tx)
        return;
    if (ui::Guard(this, [this] { m_tx->commit(); })) {
        m_tx.reset();
        m_dirty = false;
        m_state->setText(s(u"已提交"));
    }
    updateButtons();
}

void TfrmSqlMng::cmdRollback()
{
    if (!m_tx)
        return;
    m_tx.reset();
    m_dirty = false;
    m_state->setText(s(u"已回滚"));
    updateButtons();
}

void TfrmSqlMng::updateButtons()
{
    for (const char *name : {"btnCommit", "btnRollback"})
        if (auto *b = findChild<QPushButton *>(QLatin1String(name)))
            b->setEnabled(m_dirty);
}

void RegisterSqlMng()
{
    RegisterModule(QStringLiteral("TsSqlMng"), [](QWidget *page) { return new TfrmSqlMng(page); });
}

} // namespace qx::shell
