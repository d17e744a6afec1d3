/*
 * The report configuration window. It lists the print menus (DicPrint rows with PmShow = 1) on the
 * left, and on the right the DicPrints entries of the current menu, with a form bound to the
 * current entry. An EditController switches between browse and edit mode and saves; its hooks add
 * numbering for new entries, the caption and file check, and a transaction that renumbers clashing
 * new entries. Importing a file, deleting and moving each write at once, through writeEntries or a
 * transaction of their own, and then rebuild the 测试 menu from what is stored. The lists are first
 * read when the window is shown, not when it is built.
 */
#include "Fr3MngFrm.h"

#include "PrintMenuUi.h"
#include "RPDesignerFrm.h"
#include "core/Conflict.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Numbering.h"
#include "reports/PrintMenu.h"
#include "reports/ReportTemplate.h"
#include "widgets/DataGrid.h"
#include "widgets/EditController.h"
#include "widgets/FieldBinding.h"
#include "widgets/GridLayout.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace qx {

namespace {

// Layout ids handed to ui::BuildGrid, one for the menu grid and one for the entry grid.
constexpr int kMenuGridId = 2;
constexpr int kEntryGridId = 3;

// Turns the UTF-16 message constants of the header into a QString.
QString s(const char16_t *t) { return QString::fromUtf16(t); }

// Hot keys a menu entry may carry: none, A–Z without D, 0–9.
QStringList hotKeys()
{
    // The empty string comes first so that "no hot key" is a valid choice: 1 + 25 letters + 10
    // digits = 36 items.
    QStringList keys{QString()};
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'D')
            keys << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c)
        keys << QString(QLatin1Char(c));
    return keys;
}

// One character of the list, typed in either case.
class HotKeyValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Trims and upper-cases the input in place, so typing "a " leaves "A", which is accepted; "D",
    // "AB" or "!" are Invalid and the keystroke is refused. The cursor is clamped because trimming
    // may have shortened the text.
    State validate(QString &input, int &pos) const override
    {
        input = input.trimmed().toUpper();
        pos = std::min(pos, int(input.size()));
        return input.isEmpty() || (input.size() == 1 && hotKeys().contains(input)) ? Acceptable : Invalid;
    }
};

// True while the dataset holds an unposted edit or insert, so importTemplate calls edit() only on
// a row that is not already being changed.
bool isEditState(const DataSet *d) { return d->state() == DataSet::State::Edit || d->state() == DataSet::State::Insert; }

} // namespace

// Parses the template before any window exists, so a throwing fromXml leaves no half-built
// designer behind. Empty XML opens a default ReportTemplate. The window deletes itself on close,
// so the pointer returned is good only until then.
TfrmRPDesigner *OpenReportDesigner(QWidget *parent, const QByteArray &templateXml)
{
    ReportTemplate t;
    if (!templateXml.isEmpty())
        t = ReportTemplate::fromXml(templateXml); // a broken template is reported before anything opens
    auto *d = new TfrmRPDesigner(parent);
    d->setWindowFlag(Qt::Window);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::ApplicationModal);
    if (!templateXml.isEmpty())
        d->setReportTemplate(t);
    d->show();
    return d;
}

TfrmFr3Mng::TfrmFr3Mng(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmFr3Mng"));
    setWindowTitle(QStringLiteral("报表配置"));

    m_menus = new DataSet(this);
    m_entries = new DataSet(this);
    // Writes address an entry by menu and number, the pair (PrintID, mniID).
    m_entries->setUpdateTable(QStringLiteral("DicPrints"), {QStringLiteral("PrintID"), QStringLiteral("mniID")});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("rztlbrFr3Mng"));
    layout->addWidget(bar);

    // One edit flow for every entry of the menu: a save writes each changed
    // entry only over what was read, and one changed or deleted by another
    // operator meanwhile refuses the save with who and when.
    m_edit = new ui::EditController(m_entries, this);
    using ui::When;
    // Adds a button through the controller; `when` tells it in which mode the button is offered.
    auto add = [&](const char *name, const QString &caption, When when, std::function<void()> action) {
        return m_edit->addCommand(bar, QLatin1String(name), caption, QString(), when, std::move(action));
    };
    add("btnNew", QStringLiteral("新建 &N"), When::Browse, [this] { cmdNew(); });
    add("btnEdit", QStringLiteral("编辑 &E"), When::Browse, [this] { cmdEdit(); });
    add("btnDel", QStringLiteral("删除 &D"), When::Edit, [this] { cmdDelete(); });
    // 测试 has no action of its own; its drop-down is filled by rebuildTestMenu.
    QPushButton *test = add("btnTest", QStringLiteral("测试 &T"), When::Always, nullptr);
    m_testMenu = new QMenu(test);
    m_testMenu->setObjectName(QStringLiteral("pmTest"));
    test->setMenu(m_testMenu);
    add("btnClose", QStringLiteral("关闭 &C"), When::Browse, [this] { cmdClose(); });
    add("btnReload", QStringLiteral("重载 &R"), When::Always, nullptr);
    bar->addSeparator();
    add("btnSave", QStringLiteral("保存 &S"), When::Edit, [this] { cmdSave(); });
    add("btnDesign", QStringLiteral("设计 &M"), When::Always, [this] { cmdDesign(); });
    bar->addSeparator();
    add("btnUp", QStringLiteral("上移 F7"), When::Edit, [this] { cmdMoveUp(); });
    add("btnDown", QStringLiteral("下移 F8"), When::Edit, [this] { cmdMoveDown(); });
    // F7 and F8 click the buttons only while they are enabled, so the keys follow the same mode
    // rules. The widget-with-children context keeps the keys to this window when focus is inside
    // it.
    for (auto [key, name] : {std::pair{Qt::Key_F7, "btnUp"}, std::pair{Qt::Key_F8, "btnDown"}}) {
        auto *sc = new QShortcut(QKeySequence(key), this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        const QString n = QLatin1String(name);
        connect(sc, &QShortcut::activated, this, [this, n] {
            if (QPushButton *b = button(n); b && b->isEnabled())
                b->click();
        });
    }

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splFr3Mng"));
    layout->addWidget(split, 1);
    m_menuGrid = new ui::DataGrid(split);
    m_menuGrid->setObjectName(QStringLiteral("dbgrdhDicPrint"));
    m_menuGrid->setDataSet(m_menus);
    m_menuGrid->setEditable(false);

    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(4);
    auto *detail = new QWidget(right);
    detail->setObjectName(QStringLiteral("pnlDetail"));
    auto *form = new QGridLayout(detail);
    form->setContentsMargins(6, 6, 6, 2);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(5);
    m_binder = new ui::FieldBinder(m_entries, this);
    auto label = [&](const char *field, const QString &text, QWidget *buddy, int row, int col, Qt::Alignment a = Qt::AlignVCenter) {
        auto *l = new QLabel(text, detail);
        l->setObjectName(QStringLiteral("lbl") + QLatin1String(field));
        l->setAlignment(Qt::AlignRight | a);
        l->setBuddy(buddy);
        form->addWidget(l, row, col, Qt::AlignRight | a);
    };
    m_caption = new QLineEdit(detail);
    m_caption->setObjectName(QStringLiteral("edtmniCaption"));
    // The combo offers the same items as hotKeys(), joined with '|'; the validator limits typed
    // text to them.
    m_hotKey = new ui::LookupCombo(ui::LookupCombo::Source::Fixed, hotKeys().join(QLatin1Char('|')), detail);
    m_hotKey->setObjectName(QStringLiteral("edtmniHotKey"));
    m_hotKey->lineEdit()->setValidator(new HotKeyValidator(m_hotKey));
    m_hotKey->setMinimumWidth(70);
    m_fileName = new QLineEdit(detail);
    m_fileName->setObjectName(QStringLiteral("edtmniFr3Name"));
    m_import = new QToolButton(detail);
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_import->setText(QStringLiteral("…"));
    m_import->setToolTip(QStringLiteral("导入报表模板文件"));
    connect(m_import, &QToolButton::clicked, this, [this] { chooseTemplateFile(); });
    auto *fileBox = new QHBoxLayout;
    fileBox->setSpacing(2);
    fileBox->addWidget(m_fileName, 1);
    fileBox->addWidget(m_import);
    m_memo = new QPlainTextEdit(detail);
    m_memo->setObjectName(QStringLiteral("edtmniFr3Memo"));
    m_memo->setTabChangesFocus(true);
    m_memo->setFixedHeight(52);

    label("mniCaption", QStringLiteral("菜单名称："), m_caption, 0, 0);
    form->addWidget(m_caption, 0, 1);
    label("mniHotKey", QStringLiteral("快捷键："), m_hotKey, 0, 2);
    form->addWidget(m_hotKey, 0, 3);
    label("mniFr3Name", QStringLiteral("报表文件："), m_fileName, 1, 0);
    form->addLayout(fileBox, 1, 1, 1, 3);
    label("mniFr3Memo", QStringLiteral("备注："), m_memo, 2, 0, Qt::AlignTop);
    form->addWidget(m_memo, 2, 1, 1, 3);
    form->setColumnStretch(1, 1);
    m_binder->bind(m_caption, QStringLiteral("mniCaption"));
    m_binder->bind(m_hotKey, QStringLiteral("mniHotKey"));
    m_binder->bind(m_fileName, QStringLiteral("mniFr3Name"));
    m_binder->bind(m_memo, QStringLiteral("mniFr3Memo"));
    // The file name only ever comes from an imported file.
    m_binder->lock(QStringLiteral("mniFr3Name"));
    rl->addWidget(detail);

    m_entryGrid = new ui::DataGrid(right);
    m_entryGrid->setObjectName(QStringLiteral("dbgrdhPrintMni"));
    m_entryGrid->setDataSet(m_entries);
    rl->addWidget(m_entryGrid, 1);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 760});

    ui::TDicGrid menuLayout, entryLayout;
    ui::Guard(this, [&] {
        ui::BuildGrid(menuLayout, m_menuGrid, kMenuGridId);
        ui::BuildGrid(entryLayout, m_entryGrid, kEntryGridId);
    });
    // Whatever the layout says: positions change only by 上移/下移, the file
    // name only by an import.
    for (const char *f : {"PrintID", "mniID", "mniFr3Name", "mniFr3file"})
        m_entryGrid->setColumnReadOnly(QLatin1String(f), true);
    // The grid's hot key cell offers the same 36 items as the form.
    m_entryGrid->setColumnPickList(QStringLiteral("mniHotKey"), hotKeys());

    m_edit->addBinder(m_binder);
    m_edit->addEditableGrid(m_entryGrid);
    // Another menu's entries must not replace unsaved ones.
    m_edit->addBrowseGrid(m_menuGrid);
    m_edit->afterStateChange = [this](bool editing) { afterState(editing); };
    // Sets the new row's menu and number and marks it as not confidential. The highest number is
    // taken from both the table and the rows in memory, since new entries not yet written are not
    // in the table. Example: stored 1, 2, 5 and an unsaved new row with 6 gives 7.
    m_edit->onNew = [this] {
        // One past the highest number: after a deletion the count would
        // give a number that is still in use.
        const int printId = currentPrintId();
        int last = QueryValue(QStringLiteral("select max(mniID) from DicPrints where PrintID = ?"), {printId}).toInt();
        for (int r = 0; r < m_entries->rowCount(); ++r)
            last = std::max(last, m_entries->value(r, QStringLiteral("mniID")).toInt());
        m_entries->setField(QStringLiteral("PrintID"), printId);
        m_entries->setField(QStringLiteral("mniID"), last + 1);
        m_entries->setField(QStringLiteral("mniSecret"), false);
    };
    // Commits an open grid cell first so typed text is checked. An empty string lets the save go
    // on; a single space refuses it without a second message.
    m_edit->validate = [this] {
        commitCellEdit();
        // The check has said why already.
        return checkPending() ? QString() : QStringLiteral(" ");
    };
    // Only 新建 and 保存 writes are wrapped. Renumbering must happen in the same transaction as the
    // write, so the number it finds free is still free when the row is stored. Any other kind is
    // written as given.
    m_edit->aroundWrite = [this](const QString &kind, const std::function<void()> &write) {
        if (kind != QLatin1String("新建") && kind != QLatin1String("保存")) {
            write();
            return;
        }
        Transaction tx;
        freeNewNumbers();
        write();
        tx.commit();
    };
    // The 测试 menu is rebuilt from what is stored after a save or a cancel.
    m_edit->afterSave = [this] { rebuildTestMenu(); };
    m_edit->afterCancel = [this] { rebuildTestMenu(); };

    // In edit mode the loaded entries stay as they are when the menu changes.
    connect(m_menus, &DataSet::currentChanged, this, [this] {
        if (!m_edit->isEditing())
            loadEntries();
    });
    // Edit mode edits whichever entry is current.
    connect(m_entries, &DataSet::currentChanged, this, [this] { resumeEdit(); });
    // Starts in browse mode: the form is read-only, the buttons are in their browse state and
    // import is disabled.
    m_binder->setEditable(false);
    m_edit->applyStates();
    afterState(false);
}

TfrmFr3Mng::~TfrmFr3Mng() = default;

QPushButton *TfrmFr3Mng::button(const QString &name) const { return m_edit->button(name); }

bool TfrmFr3Mng::isEditing() const { return m_edit->isEditing(); }

void TfrmFr3Mng::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The lists are read only on the first show; later shows, such as tab switches, keep what is
    // loaded.
    if (!m_opened)
        openLists();
}

void TfrmFr3Mng::openLists()
{
    m_opened = true;
    ui::Guard(this, [this] {
        // fetchAll loads every menu row at once, ordered by PrintID.
        m_menus->setQuery(QStringLiteral("select * from DicPrint where PmShow = 1 order by PrintID"));
        m_menus->open();
        m_menus->fetchAll();
    });
    // Loads the entries of whichever menu is current after opening.
    loadEntries();
}

int TfrmFr3Mng::currentPrintId() const
{
    // -1 means no menu; callers treat any value below zero that way.
    if (!m_menus->isOpen() || m_menus->currentRow() < 0)
        return -1;
    return m_menus->field(QStringLiteral("PrintID")).toInt();
}

void TfrmFr3Mng::loadEntries()
{
    ui::Guard(this, [this] {
        // Without a current menu the query still runs, with -1 as its parameter.
        m_entries->setQuery(QStringLiteral("select * from DicPrints where DicPrints.PrintID = ? order by mniID"), {currentPrintId()});
        m_entries->open();
        m_entries->fetchAll();
    });
    rebuildTestMenu();
}

// Clears first so an action of the previous menu never stays. The entries come from
// PrintMenuEntries for the menu id, not from the rows held in m_entries. Each action keeps only
// mniID, so testRun finds the template when it is clicked.
void TfrmFr3Mng::rebuildTestMenu()
{
    m_testMenu->clear();
    const int printId = currentPrintId();
    if (printId < 0)
        return;
    ui::Guard(this, [&] {
        const QList<PrintMenuEntry> list = PrintMenuEntries(printId);
        const QStringList texts = PrintMenuTexts(list);
        for (int i = 0; i < list.size(); ++i) {
            QAction *a = m_testMenu->addAction(texts.at(i));
            a->setObjectName(list.at(i).objectName());
            const int mniID = list.at(i).mniID;
            connect(a, &QAction::triggered, this, [this, mniID] { testRun(mniID); });
        }
    });
}

void TfrmFr3Mng::afterState(bool editing)
{
    // A template can be imported only in edit mode.
    m_import->setEnabled(editing);
}

void TfrmFr3Mng::resumeEdit()
{
    // Puts the current entry back into Edit whenever the window is in edit mode but the dataset
    // has fallen back to Browse, for example after a write, a refresh or a row change. Nothing is
    // done while a row is already being edited or inserted, or when there is no row.
    if (!m_edit->isEditing() || !m_entries->isOpen() || m_entries->currentRow() < 0 || m_entries->state() != DataSet::State::Browse)
        return;
    ui::Guard(this, [this] { m_entries->edit(); });
}

// Nothing is written without a caption and a file name: the current entry
// and every other changed one are checked, in list order.
bool TfrmFr3Mng::checkPending(int skipRow)
{
    // A closed dataset has nothing to check.
    if (!m_entries->isOpen())
        return true;
    // The current row is checked even when its status reads Unchanged, because it is the row open
    // in the form. skipRow lets cmdDelete leave out the row being deleted.
    const int current = m_entries->currentRow();
    for (int r = 0; r < m_entries->rowCount(); ++r) {
        if (r == skipRow)
            continue;
        if (r != current && m_entries->rowStatus(r) == DataSet::RowStatus::Unchanged)
            continue;
        const char16_t *message = nullptr;
        // An empty caption is reported before an empty file name.
        if (m_entries->value(r, QStringLiteral("mniCaption")).toString().trimmed().isEmpty())
            message = kFr3EmptyCaption;
        else if (m_entries->value(r, QStringLiteral("mniFr3Name")).toString().trimmed().isEmpty())
            message = kFr3EmptyFile;
        if (message) {
            // Example: current row 1 and row 3 inserted with no caption. The selection moves to
            // row 3, the message is shown and the caption gets focus. If the move fails, the
            // message is shown but no field gets focus.
            if (r != current)
                ui::Guard(this, [&] { m_entries->setCurrentRow(r); });
            ui::Info(this, s(message));
            if (r == m_entries->currentRow())
                (message == kFr3EmptyCaption ? static_cast<QWidget *>(m_caption) : m_import)->setFocus();
            return false;
        }
    }
    return true;
}

// The tool buttons take no focus, so a cell still being typed in is
// handed over before anything is checked or written.
void TfrmFr3Mng::commitCellEdit()
{
    // Emitting commitData for the open editor makes the delegate write its text into the model;
    // without an open editor nothing happens.
    const QModelIndex cell = m_entryGrid->currentIndex();
    if (QWidget *editor = cell.isValid() ? m_entryGrid->indexWidget(cell) : nullptr)
        emit m_entryGrid->itemDelegate()->commitData(editor);
}

// Two operators adding to one menu at once both take the next number: a
// new entry whose number was stored meanwhile gets the next free one,
// drawn one writer at a time. Inside the writing transaction.
void TfrmFr3Mng::freeNewNumbers()
{
    // LockNumbering lets one writer at a time draw numbers for DicPrints. Example: the table holds
    // 1 to 6, and this operator has new rows 5 and 6 that another operator has already stored.
    // last = 6, so the rows become 7 and 8.
    LockNumbering(QStringLiteral("DicPrints"), Db::working());
    const int printId = currentPrintId();
    const int col = m_entries->fieldIndex(QStringLiteral("mniID"));
    const int current = m_entries->currentRow();
    // The current row, which may still be in Insert, is read with field(); all other rows are read
    // with value().
    auto idAt = [&](int r) { return r == current ? m_entries->field(col) : m_entries->value(r, col); };
    int last = QueryValue(QStringLiteral("select max(mniID) from DicPrints where PrintID = ?"), {printId}).toInt();
    for (int r = 0; r < m_entries->rowCount(); ++r)
        last = std::max(last, idAt(r).toInt());
    for (int r = 0; r < m_entries->rowCount(); ++r) {
        // Only inserted rows are looked at, and the current row while it is being inserted; stored
        // entries keep their numbers.
        if (m_entries->rowStatus(r) != DataSet::RowStatus::Inserted
            && !(r == current && m_entries->state() == DataSet::State::Insert))
            continue;
        const QVariant id = idAt(r);
        if (QueryValue(QStringLiteral("select count(*) from DicPrints where PrintID = ? and mniID = ?"), {printId, id}).toInt() > 0)
            m_entries->setValue(r, col, ++last);
    }
    // If renumbering moved the current row, it is set back.
    if (current >= 0 && m_entries->currentRow() != current)
        m_entries->setCurrentRow(current);
}

void TfrmFr3Mng::writeEntries()
{
    // Renumbering and writing form one transaction. Whether it succeeds or throws, resumeEdit puts
    // the current entry back into Edit. The exception is rethrown for the caller's Guard.
    try {
        Transaction tx;
        freeNewNumbers();
        m_entries->applyUpdates();
        tx.commit();
    } catch (...) {
        resumeEdit();
        throw;
    }
    resumeEdit();
}

void TfrmFr3Mng::cmdNew()
{
    // Without a menu, no entry can be added; the caption gets focus only when the new row was
    // opened.
    if (currentPrintId() < 0)
        return;
    if (m_edit->cmdNew())
        m_caption->setFocus();
}

void TfrmFr3Mng::cmdEdit()
{
    // Already editing: nothing to do.
    if (m_edit->isEditing())
        return;
    // A menu without entries opens edit mode too: 新建 is then the way on.
    if (m_entries->isOpen() && m_entries->currentRow() >= 0) {
        if (!m_edit->cmdEdit())
            return;
    } else {
        m_edit->markEditing();
    }
    m_caption->setFocus();
}

void TfrmFr3Mng::cmdDelete()
{
    // Deleting needs edit mode and a current entry.
    if (!m_edit->isEditing() || !m_entries->isOpen() || m_entries->currentRow() < 0)
        return;
    if (m_entries->state() == DataSet::State::Insert) {
        // Never written: it just goes.
        m_entries->cancel();
        resumeEdit();
        return;
    }
    // The row being deleted is skipped, but every other pending entry must be complete, because
    // the deletion writes all changes.
    if (!checkPending(m_entries->currentRow()))
        return;
    // On failure the entries are read again, so the grid shows what is stored, and edit mode
    // resumes.
    const bool ok = ui::Guard(this, [this] {
        m_entries->deleteRow();
        writeEntries();
    });
    if (!ok)
        ui::Guard(this, [this] {
            m_entries->refresh();
            resumeEdit();
        });
    rebuildTestMenu();
}

void TfrmFr3Mng::cmdClose()
{
    // Refused in edit mode, so unsaved entries are not lost by closing.
    if (m_edit->isEditing())
        return;
    // The main window closes the tab page, with this window, once the click has returned.
    emit closeRequested();
    close();
}

void TfrmFr3Mng::cmdSave() { m_edit->cmdSave(); }

void TfrmFr3Mng::chooseTemplateFile()
{
    // Only the current entry of an edit can receive a file.
    if (!m_edit->isEditing() || m_entries->currentRow() < 0)
        return;
    // Starts among the delivered templates, the usual source of an import.
    QFileDialog dlg(this, QStringLiteral("导入报表模板"), DeliveredTemplatesFolder(), s(kFr3ImportFilter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QLatin1String(kTemplateSuffix));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        importTemplate(dlg.selectedFiles().first());
}

// Returns false when edit mode, an open entry, the read, the parse, the setting of the fields or
// the caption check fails, or when the write fails.
bool TfrmFr3Mng::importTemplate(const QString &file)
{
    if (!m_edit->isEditing() || !m_entries->isOpen() || m_entries->currentRow() < 0)
        return false;
    // Commits an open grid cell first so checkPending sees the typed values.
    commitCellEdit();
    QByteArray content;
    const bool read = ui::Guard(this, [&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("无法读取报表文件“%1”：%2").arg(QDir::toNativeSeparators(file), f.errorString()));
        content = f.readAll();
        // What the report engine cannot read is not stored.
        ReportTemplate::fromXml(content);
    });
    if (!read)
        return false;
    // The content itself is kept: the file may change or go later.
    const bool set = ui::Guard(this, [&] {
        if (!isEditState(m_entries))
            m_entries->edit();
        // Only the file's name is stored, not its folder.
        m_entries->setField(QStringLiteral("mniFr3Name"), QFileInfo(file).fileName());
        m_entries->setField(QStringLiteral("mniFr3file"), content);
    });
    // An entry without caption keeps the file until it is saved.
    if (!set || !checkPending())
        return false;
    const bool written = ui::Guard(this, [this] { writeEntries(); });
    // Rebuilt whether or not the write succeeded.
    rebuildTestMenu();
    return written;
}

TfrmReportPreview *TfrmFr3Mng::testRun(int mniID)
{
    const int printId = currentPrintId();
    // Without a menu there is nothing to run.
    if (printId < 0)
        return nullptr;
    // This window tries every entry, confidential or not.
    return RunReport(printId, mniID, this, false);
}

TfrmRPDesigner *TfrmFr3Mng::cmdDesign()
{
    // Without an open entry, or when mniFr3file is empty, the designer opens a new report.
    const QByteArray xml = m_entries->isOpen() && m_entries->currentRow() >= 0
                               ? m_entries->field(QStringLiteral("mniFr3file")).toByteArray()
                               : QByteArray();
    TfrmRPDesigner *d = nullptr;
    // A template that fails to parse is caught by Guard, and nullptr is returned.
    ui::Guard(this, [&] { d = OpenReportDesigner(this, xml); });
    return d;
}

void TfrmFr3Mng::cmdMoveUp() { move(-1); }
void TfrmFr3Mng::cmdMoveDown() { move(1); }

void TfrmFr3Mng::move(int step)
{
    // Example: rows numbered 3 and 7, current row 1 (number 7), step -1. a = 7 and b = 3, and the
    // update turns 7 into 3 and 3 into 7. locate then finds (printId, 3), the moved entry, now at
    // row 0.
    if (!m_edit->isEditing() || !m_entries->isOpen())
        return;
    commitCellEdit();
    const int row = m_entries->currentRow();
    if (row < 0)
        return;
    // The first row cannot move up, and the last cannot move down.
    if (step < 0 && row == 0) {
        ui::Info(this, s(kFr3AtTop));
        return;
    }
    if (step > 0 && row == m_entries->rowCount() - 1) {
        ui::Info(this, s(kFr3AtBottom));
        return;
    }
    if (!checkPending())
        return;
    const int printId = currentPrintId();
    bool refused = false;
    ui::Guard(this, [&] {
        // Pending changes are written first, which also renumbers new rows, so a and b are read
        // from stored numbers.
        writeEntries();
        const int a = m_entries->value(row, QStringLiteral("mniID")).toInt();
        const int b = m_entries->value(row + step, QStringLiteral("mniID")).toInt();
        try {
            Transaction tx;
            // Both entries only as shown: one changed, moved or deleted by
            // another operator meanwhile refuses the move.
            m_entries->setCurrentRow(row + step);
            m_entries->lockCurrent({}, true);
            m_entries->setCurrentRow(row);
            m_entries->lockCurrent({}, true);
            // The two entries trade numbers in one statement, so no moment has
            // two entries under one number and gaps stay where they were.
            Query(QStringLiteral("update DicPrints set mniID = case when mniID = %1 then %2 else %1 end "
                                 "where PrintID = ? and mniID in (%1, %2)")
                      .arg(a)
                      .arg(b),
                  {printId});
            // Both keys are journalled as changed.
            journal::record(Db::working(), QStringLiteral("DicPrints"), QStringLiteral("修改"),
                            {journal::keyText({printId, a}), journal::keyText({printId, b})});
            tx.commit();
        } catch (const ConflictError &) {
            // Remembers the conflict so the entries are read again below; rethrown so Guard
            // reports it.
            refused = true;
            throw;
        }
        // Drops the edit state, reads the entries again and follows the moved entry to its new
        // row.
        m_entries->cancel();
        m_entries->refresh();
        m_entries->locate({{QStringLiteral("PrintID"), printId}, {QStringLiteral("mniID"), b}});
    });
    if (refused) // what is stored now
        ui::Guard(this, [this] { m_entries->refresh(); });
    // Edit mode goes on in every case, with the 测试 menu matching what is stored.
    resumeEdit();
    rebuildTestMenu();
}

} // namespace qx
