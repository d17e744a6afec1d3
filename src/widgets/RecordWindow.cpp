#include "RecordWindow.h"
#include "DataGrid.h"
#include "Export.h"
#include "GridLayout.h"
#include "MessageBox.h"
#include "PublishedDataset.h"
#include "ToolButton.h"

#include "core/Authority.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Numbering.h"
#include "core/Session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qx::ui {

namespace {
PrintMenuProvider &printProvider()
{
    static PrintMenuProvider p;
    return p;
}
const QString kAuditCaption = QStringLiteral("审核 &A");
const QString kUnauditCaption = QStringLiteral("反审 &A");
} // namespace

void SetPrintMenuProvider(PrintMenuProvider provider) { printProvider() = std::move(provider); }

void FillPrintMenu(QMenu *menu, int printId, QWidget *window)
{
    menu->clear();
    if (printProvider() && printId >= 0)
        Guard(window, [&] { printProvider()(menu, printId, window); });
}

RecordWindow::RecordWindow(RecordSpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);
    m_data = new DataSet(this);
    m_data->setUpdateTable(m_spec.table, m_spec.keyFields);
    m_binder = new FieldBinder(m_data, this);
    if (!m_spec.reportDataset.isEmpty())
        m_published = std::make_unique<PublishedDataset>(m_spec.reportDataset, m_data);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("rztlbr") + m_spec.table);
    m_toolBar->setIconSize(QSize(16, 16));
    layout->addWidget(m_toolBar);

    const RecordCodes &c = m_spec.codes;
    makeButton(QStringLiteral("btnNew"), QStringLiteral("新建 &N"), When::Browse, [this] { cmdNew(); }, QString());
    if (!c.copy.isEmpty())
        makeButton(QStringLiteral("btnCopy"), QStringLiteral("复制 &C"), When::Browse, [this] { cmdCopy(); }, QString());
    makeButton(QStringLiteral("btnEdit"), QStringLiteral("编辑 &E"), When::Browse, [this] { cmdEdit(); }, QString());
    makeButton(QStringLiteral("btnDel"), QStringLiteral("删除 &D"), When::Browse, [this] { cmdDelete(); }, QString());
    if (!m_spec.auditorField.isEmpty())
        makeButton(QStringLiteral("btnAudit"), kAuditCaption, When::Browse, [this] { cmdAudit(); }, QString());
    makeButton(QStringLiteral("btnRefresh"), QStringLiteral("刷新 &R"), When::Browse, [this] { cmdRefresh(); }, QString());
    QPushButton *print = makeButton(QStringLiteral("btnPrint"), QStringLiteral("打印 &P"), When::Browse, nullptr, QString());
    m_printMenu = new QMenu(print);
    m_printMenu->setObjectName(QStringLiteral("pm") + m_spec.table);
    print->setMenu(m_printMenu);
    makeButton(QStringLiteral("btnExport"), QStringLiteral("导出 &E"), When::Browse, [this] { cmdExport(); }, QString());
    m_toolBar->addSeparator();
    makeButton(QStringLiteral("btnSave"), QStringLiteral("保存 &S"), When::Edit, [this] { cmdSave(); }, QString());
    makeButton(QStringLiteral("btnCancel"), QStringLiteral("取消 &U"), When::Edit, [this] { cmdCancel(); }, QString());
    m_toolBar->addSeparator();
    makeButton(QStringLiteral("btnFirst"), QStringLiteral("首项 &F"), When::Browse, [this] { Guard(this, [this] { m_data->first(); }); }, QString());
    makeButton(QStringLiteral("btnPrior"), QStringLiteral("前项 &P"), When::Browse, [this] { Guard(this, [this] { m_data->prior(); }); }, QString());
    makeButton(QStringLiteral("btnNext"), QStringLiteral("后项 &X"), When::Browse, [this] { Guard(this, [this] { m_data->next(); }); }, QString());
    makeButton(QStringLiteral("btnLast"), QStringLiteral("末项 &L"), When::Browse, [this] { Guard(this, [this] { m_data->last(); }); }, QString());
    m_toolBar->addSeparator();
    makeButton(QStringLiteral("btnClose"), QStringLiteral("关闭 &C"), When::Always, [this] { cmdClose(); }, QString());

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_pages = new QTabWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("pgc") + m_spec.table);
    m_grid = new DataGrid(m_splitter);
    m_grid->setObjectName(m_spec.gridName.isEmpty() ? QStringLiteral("dbgrdh") + m_spec.table : m_spec.gridName);
    m_grid->setDataSet(m_data);
    m_grid->setEditable(false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    TDicGrid settings;
    Guard(this, [&] { BuildGrid(settings, m_grid, m_spec.gridId); });
    buildForm();

    connect(m_data, &DataSet::currentChanged, this, [this] { updateAuditCaption(); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!m_editing)
            cmdEdit();
    });
    setEditState(false);
}

RecordWindow::~RecordWindow() = default;

QPushButton *RecordWindow::makeButton(const QString &name, const QString &caption, When when, std::function<void()> action,
                                      const QString &authority)
{
    QPushButton *b = ToolButton(m_toolBar, name, caption, authority, std::move(action));
    m_commands.insert(name, {b, when});
    return b;
}

QPushButton *RecordWindow::addCommand(const QString &name, const QString &caption, const QString &authority, When when,
                                      std::function<void()> action)
{
    QPushButton *b = makeButton(name, caption, when, std::move(action), authority);
    applyStates();
    return b;
}

bool RecordWindow::guarded(const QString &code) const
{
    if (code.isEmpty())
        return false;
    bool refused = true;
    Guard(const_cast<RecordWindow *>(this), [&] { refused = LacksAuthority(code, true); });
    return refused;
}

QPushButton *RecordWindow::button(const QString &name) const
{
    auto it = m_commands.constFind(name);
    return it == m_commands.constEnd() ? nullptr : it->button.data();
}

QWidget *RecordWindow::editor(const QString &field) const { return m_binder->editor(field); }

QWidget *RecordWindow::makeEditor(const FieldSpec &f)
{
    QWidget *w = nullptr;
    switch (f.kind) {
    case FieldSpec::Kind::Edit: w = new QLineEdit; break;
    case FieldSpec::Kind::Number: {
        auto *n = new NumberBox;
        n->setFormat(f.format);
        w = n;
        break;
    }
    case FieldSpec::Kind::Date: w = new DateBox(nullptr, false); break;
    case FieldSpec::Kind::DateTime: w = new DateBox(nullptr, true); break;
    case FieldSpec::Kind::Memo: {
        auto *m = new QPlainTextEdit;
        m->setTabChangesFocus(true);
        m->setMinimumHeight(44);
        m->setMaximumHeight(72);
        w = m;
        break;
    }
    case FieldSpec::Kind::Check: w = new QCheckBox; break;
    case FieldSpec::Kind::PickList: w = new LookupCombo(LookupCombo::Source::PickList, f.list); break;
    case FieldSpec::Kind::Operators: w = new LookupCombo(LookupCombo::Source::Operators); break;
    case FieldSpec::Kind::Distinct: {
        auto *c = new LookupCombo(LookupCombo::Source::Distinct);
        c->setDistinctSource(m_spec.table, f.field);
        w = c;
        break;
    }
    case FieldSpec::Kind::Partner: w = new LookupCombo(LookupCombo::Source::Partners); break;
    case FieldSpec::Kind::Fixed: w = new LookupCombo(LookupCombo::Source::Fixed, f.list); break;
    }
    // Editors are found by the field they show.
    w->setObjectName(QStringLiteral("edt") + f.field);
    return w;
}

void RecordWindow::buildForm()
{
    QHash<QString, QGridLayout *> grids;
    QHash<QString, int> nextSlot;
    auto pageLayout = [&](const QString &page) {
        const QString name = page.isEmpty() ? m_spec.mainPage : page;
        if (QGridLayout *g = grids.value(name))
            return g;
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *g = new QGridLayout(inner);
        g->setContentsMargins(8, 8, 8, 8);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(5);
        scroll->setWidget(inner);
        m_pages->addTab(scroll, name);
        grids.insert(name, g);
        return g;
    };
    QStringList locked{m_spec.numberField, m_spec.dateField, m_spec.makerField, m_spec.auditorField, m_spec.auditDateField};
    for (const FieldSpec &f : std::as_const(m_spec.fields)) {
        QGridLayout *g = pageLayout(f.page);
        const QString pageName = f.page.isEmpty() ? m_spec.mainPage : f.page;
        int &slot = nextSlot[pageName];
        const int cols = std::max(1, m_spec.formColumns);
        const int span = std::clamp(f.span, 1, cols);
        if (slot % cols + span > cols)
            slot += cols - slot % cols;
        if (f.kind == FieldSpec::Kind::Memo && span == cols && slot % cols != 0)
            slot += cols - slot % cols;
        const int row = slot / cols;
        const int col = (slot % cols) * 2;
        QString caption = f.caption;
        if (caption.isEmpty()) {
            Guard(this, [&] { caption = GetGridCaption(m_spec.gridId, f.field); });
            caption = (caption.isEmpty() ? f.field : caption) + QStringLiteral("：");
        }
        auto *label = new QLabel(caption);
        label->setObjectName(QStringLiteral("lbl") + f.field);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget *w = makeEditor(f);
        label->setBuddy(w);
        g->addWidget(label, row, col, f.kind == FieldSpec::Kind::Memo ? Qt::AlignRight | Qt::AlignTop : Qt::Alignment());
        g->addWidget(w, row, col + 1, 1, span * 2 - 1);
        slot += span;
        m_binder->bind(w, f.field);
        if (f.locked || locked.contains(f.field))
            m_binder->lock(f.field);
    }
    for (QGridLayout *g : std::as_const(grids)) {
        for (int c = 0; c < std::max(1, m_spec.formColumns); ++c) {
            g->setColumnStretch(c * 2, 0);
            g->setColumnStretch(c * 2 + 1, 1);
        }
        g->setRowStretch(g->rowCount(), 1);
    }
    if (m_spec.fields.isEmpty())
        m_pages->hide();
    // The form takes what it needs; the list gets the rest.
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void RecordWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        openList();
    }
}

void RecordWindow::openList()
{
    m_opened = true;
    Guard(this, [this] {
        m_data->setQuery(m_spec.listSql, m_spec.listParams ? m_spec.listParams() : QVariantList());
        m_data->open();
        m_canPrint = m_spec.codes.print.isEmpty() || !LacksAuthority(m_spec.codes.print, false);
        FillPrintMenu(m_printMenu, m_spec.printId, this);
    });
    setEditState(false);
}

void RecordWindow::showRows(const QString &sql, const QVariantList &params)
{
    if (m_editing)
        cmdCancel();
    m_opened = true;
    Guard(this, [&] {
        m_data->setQuery(sql, params);
        m_data->open();
    });
    setEditState(false);
}

void RecordWindow::setEditState(bool editing)
{
    m_editing = editing;
    m_binder->setEditable(editing);
    applyStates();
    updateAuditCaption();
    afterStateChange(editing);
    emit stateChanged(editing);
}

void RecordWindow::applyStates()
{
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it) {
        QPushButton *b = it->button;
        if (!b)
            continue;
        bool on = it->when == When::Always || (it->when == When::Edit) == m_editing;
        if (it.key() == QLatin1String("btnPrint"))
            on = on && m_canPrint;
        b->setEnabled(on);
    }
    m_grid->setEnabled(!m_editing);
}

bool RecordWindow::isAudited() const
{
    return !m_spec.auditorField.isEmpty() && m_data->isOpen() && !m_data->field(m_spec.auditorField).toString().isEmpty();
}

QString RecordWindow::currentNumber() const
{
    if (!m_data->isOpen() || m_data->currentRow() < 0 || m_spec.numberField.isEmpty())
        return {};
    return m_data->field(m_spec.numberField).toString();
}

void RecordWindow::updateAuditCaption()
{
    if (QPushButton *b = button(QStringLiteral("btnAudit")))
        b->setText(isAudited() ? kUnauditCaption : kAuditCaption);
}

QString RecordWindow::nextNumber()
{
    TvnRecNo rec;
    rec.BillDate = m_spec.dateField.isEmpty() ? session().BusinessDate : toDateTime(m_data->field(m_spec.dateField));
    if (!rec.BillDate.isValid())
        rec.BillDate = QDateTime::currentDateTime();
    if (m_spec.numberRule > 0)
        return MakeBillNoById(rec, m_spec.numberRule);
    return MakeBillNo(rec, m_spec.numberTable.isEmpty() ? m_spec.table : m_spec.numberTable);
}

void RecordWindow::cmdNew()
{
    if (m_editing || guarded(m_spec.codes.newRecord))
        return;
    Guard(this, [this] {
        if (!m_data->isOpen())
            openList();
        m_data->append();
        const QDateTime business = session().BusinessDate.isValid() ? session().BusinessDate : QDateTime::currentDateTime();
        if (!m_spec.dateField.isEmpty())
            m_data->setField(m_spec.dateField, business.date());
        if (!m_spec.makerField.isEmpty())
            m_data->setField(m_spec.makerField, session().CurrentOperatorName);
        if (!m_spec.numberField.isEmpty())
            m_data->setField(m_spec.numberField, nextNumber());
        m_newRecord = true;
        onNewRecord();
        setEditState(true);
    });
    if (!m_editing && m_data->state() == DataSet::State::Insert)
        m_data->cancel();
}

void RecordWindow::cmdCopy()
{
    if (m_editing || guarded(m_spec.codes.copy))
        return;
    QVariantMap remembered;
    for (const QString &f : std::as_const(m_spec.copyFields))
        remembered.insert(f, m_data->field(f));
    cmdNew();
    if (!m_editing)
        return;
    Guard(this, [&] {
        for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
            m_data->setField(it.key(), it.value());
    });
}

void RecordWindow::cmdEdit()
{
    if (m_editing || guarded(m_spec.codes.edit))
        return;
    if (!m_data->isOpen() || m_data->currentRow() < 0 || (!m_spec.numberField.isEmpty() && currentNumber().isEmpty()))
        return;
    if (isAudited()) {
        Info(this, QStringLiteral("单据已经被审核，不能进行编辑！"));
        return;
    }
    Guard(this, [this] {
        m_data->edit();
        m_newRecord = false;
        onEditRecord();
        setEditState(true);
    });
}

QList<DataSet *> RecordWindow::setsToWrite() { return {m_data}; }

void RecordWindow::cmdSave()
{
    if (!m_editing)
        return;
    for (const QString &f : std::as_const(m_spec.required)) {
        const QVariant v = m_data->field(f);
        if (v.isNull() || v.toString().trimmed().isEmpty()) {
            Info(this, m_spec.requiredMessage);
            return;
        }
    }
    QString message;
    if (!validate(&message)) {
        if (!message.isEmpty())
            Info(this, message);
        return;
    }
    const bool ok = Guard(this, [this] {
        // A number shown at 新建 may have been stored by someone else since.
        if (m_newRecord && !m_spec.numberField.isEmpty())
            m_data->setField(m_spec.numberField, nextNumber());
        beforeWrite();
        DataSet::applyAll(setsToWrite());
    });
    if (!ok) {
        // Keep the edits on screen so nothing typed is lost.
        if (m_data->state() == DataSet::State::Browse && m_data->currentRow() >= 0)
            Guard(this, [this] { m_data->edit(); });
        return;
    }
    m_newRecord = false;
    setEditState(false);
}

void RecordWindow::cmdCancel()
{
    if (!m_editing)
        return;
    Guard(this, [this] {
        m_data->cancel();
        for (DataSet *d : setsToWrite())
            d->cancelUpdates();
    });
    m_newRecord = false;
    setEditState(false);
    m_binder->refresh();
}

void RecordWindow::deleteRecord()
{
    m_data->deleteRow();
    m_data->applyUpdates();
}

void RecordWindow::cmdDelete()
{
    if (m_editing)
        return;
    if (!m_data->isOpen() || m_data->currentRow() < 0 || (!m_spec.numberField.isEmpty() && currentNumber().isEmpty())) {
        Info(this, QStringLiteral("没有可删除的数据！"));
        return;
    }
    if (guarded(m_spec.codes.remove))
        return;
    if (!Ask(this, QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？")))
        return;
    if (!Guard(this, [this] { deleteRecord(); }))
        Guard(this, [this] { m_data->refresh(); });
}

void RecordWindow::cmdAudit()
{
    if (m_editing || m_spec.auditorField.isEmpty() || guarded(m_spec.codes.audit))
        return;
    if (!m_data->isOpen() || m_data->currentRow() < 0 || (!m_spec.numberField.isEmpty() && currentNumber().isEmpty()))
        return;
    Guard(this, [this] {
        const bool audited = isAudited();
        m_data->edit();
        m_data->setField(m_spec.auditorField, audited ? QVariant() : QVariant(session().CurrentOperatorName));
        if (!m_spec.auditDateField.isEmpty()) {
            const QDateTime business = session().BusinessDate.isValid() ? session().BusinessDate : QDateTime::currentDateTime();
            m_data->setField(m_spec.auditDateField, audited ? QVariant() : QVariant(business.date()));
        }
        try {
            m_data->applyUpdates();
        } catch (...) {
            m_data->cancelUpdates();
            throw;
        }
    });
    updateAuditCaption();
}

void RecordWindow::cmdRefresh()
{
    if (m_editing)
        return;
    Guard(this, [this] {
        if (m_data->hasPendingChanges())
            m_data->applyUpdates();
        if (m_data->isOpen())
            m_data->refresh();
        else
            openList();
    });
    updateAuditCaption();
}

void RecordWindow::cmdExport()
{
    if (m_editing || guarded(m_spec.codes.exportGrid))
        return;
    Guard(this, [this] { ExportGrid(m_grid, m_spec.exportName.isEmpty() ? m_spec.caption : m_spec.exportName, true); });
}

void RecordWindow::cmdClose()
{
    emit closeRequested();
    close();
}

} // namespace qx::ui
