/*
 * Provides the account set's maintenance tools as named commands: a backup-and-restore dialog,
 * in-place compaction, a data-initialisation dialog that runs stored clearing statements, and a
 * dialog that copies the set into another registered set. RegisterMaintenanceCommands binds each
 * tool to its command name; the three dialogs are created with delete-on-close and run through
 * ui::RunDialog. Every tool works on the current connection from Db::params and Db::working. Steps
 * that need locks wait at most MaintenanceLockWaitMs, and on failure HeldBy adds the other
 * sessions to the message. A successful restore ends the program through the replaceable
 * programExit hook.
 */
#include "MaintenanceFrm.h"
#include "ModuleRegistry.h"

#include "core/AccountSet.h"
#include "core/CopySet.h"
#include "core/Session.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Session.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qx::shell {

namespace {

// Builds a QString from a u"" literal, the form every caption in this file is written in.
QString s(const char16_t *t) { return QString::fromUtf16(t); }

// The function-local static is initialised on first use and holds the action a successful restore
// runs; by default it asks the event loop to exit with code 0, and SetProgramExit replaces it.
std::function<void()> &programExit()
{
    static std::function<void()> f = [] { QCoreApplication::exit(0); };
    return f;
}

// Creates a named push button parented to parent, appends it to the given layout and returns it so
// the caller can connect its clicked signal.
QPushButton *button(QWidget *parent, QBoxLayout *into, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    into->addWidget(b);
    return b;
}

// The set's name as its backups start: the working file's name, or the
// server database's.
QString setName()
{
    // For a SQLite set the working file's name is used, so a file "set.db" gives backups named
    // "set.db-" plus the time; a server set uses its database name instead.
    const ConnectionParams &p = Db::params();
    return p.backend == Backend::Sqlite ? QFileInfo(p.file).fileName() : p.database;
}

} // namespace

namespace {
// Upper bound in milliseconds (two minutes by default) that a restore waits for other sessions
// when the operator chooses to wait for them.
int g_waitForOthersMs = 120000;
}
int WaitForOthersMs() { return g_waitForOthersMs; }
void SetWaitForOthersMs(int ms) { g_waitForOthersMs = ms; }

// An empty function puts the default exit back instead of leaving programExit empty, so cmdRestore
// always has something to call.
void SetProgramExit(std::function<void()> exit) { programExit() = exit ? std::move(exit) : [] { QCoreApplication::exit(0); }; }

// ---------------------------------------------------------------- backup and restore

TfrmBackupDataBase::TfrmBackupDataBase(QWidget *parent) : QDialog(parent)
{
    // Lays out the folder row, the backup list and the group with the time and the backup and
    // restore buttons; the folder starts at DataFolder::backupDir, which also fills the list.
    setObjectName(QStringLiteral("TfrmBackupDataBase"));
    setWindowTitle(s(u"备份与恢复数据库"));
    auto *lay = new QVBoxLayout(this);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(s(u"请选择存放备份的文件夹："), this));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("edtFolder"));
    folderRow->addWidget(m_folder, 1);
    connect(button(this, folderRow, "btnFolder", s(u"浏览…")), &QPushButton::clicked, this, [this] {
        // An empty result means the folder dialog was cancelled, so the folder and list stay as
        // they were.
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
        if (!d.isEmpty())
            setFolder(d);
    });
    lay->addLayout(folderRow);
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("lstBackups"));
    lay->addWidget(m_files, 1);
    auto *group = new QGroupBox(this);
    auto *groupLay = new QHBoxLayout(group);
    groupLay->addWidget(new QLabel(s(u"注意：备份是在他人工作时做的一致副本；恢复会替换当前账套。"), group), 1);
    m_when = new QDateTimeEdit(group);
    m_when->setObjectName(QStringLiteral("dtpBackup"));
    m_when->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    groupLay->addWidget(m_when);
    connect(button(group, groupLay, "btnBackup", s(u"备份 (&B)")), &QPushButton::clicked, this, [this] { cmdBackup(); });
    connect(button(group, groupLay, "btnRestore", s(u"恢复 (&F)")), &QPushButton::clicked, this, [this] { cmdRestore(); });
    lay->addWidget(group);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    connect(button(this, bar, "btnQuit", s(u"退出 (&Q)")), &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(bar);
    setFolder(DataFolder::backupDir());
    m_when->setDateTime(QDateTime::currentDateTime());
    resize(640, 420);
}

// Each showing resets the backup time to now and reloads the list, since files may have been added
// or removed while the dialog was hidden.
void TfrmBackupDataBase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_when->setDateTime(QDateTime::currentDateTime());
    refreshFiles();
}

void TfrmBackupDataBase::setFolder(const QString &folder)
{
    m_folder->setText(folder);
    refreshFiles();
}

QString TfrmBackupDataBase::backupPath(const QDateTime &when) const
{
    // Gives <folder>/<set name>-yyyyMMddHHmmss; with second precision two backups in the same
    // second would share a name, which cmdBackup resolves with a numeric suffix.
    return QDir(m_folder->text()).filePath(setName() + QLatin1Char('-') + when.toString(QStringLiteral("yyyyMMddHHmmss")));
}

void TfrmBackupDataBase::refreshFiles()
{
    m_files->clear();
    // This set's backups, newest first (the names end in their time).
    // Also those of quovix-admin backup, named by the set's code.
    QStringList patterns{setName() + QStringLiteral("-*")};
    const QString code = session().LinksCode;
    // The second pattern is added only when the code differs from the set name, so the same files
    // are not listed twice.
    if (!code.isEmpty() && code != setName())
        patterns << code + QStringLiteral("-*");
    // QDir::Time orders by modification time, newest first; names ending in ".part" or containing
    // ".part-" are then left out of the list.
    const QFileInfoList found = QDir(m_folder->text()).entryInfoList(patterns, QDir::Files, QDir::Time);
    QStringList names;
    for (const QFileInfo &f : found)
        if (!f.fileName().endsWith(QLatin1String(".part")) && !f.fileName().contains(QLatin1String(".part-")))
            names << f.fileName();
    m_files->addItems(names);
}

// Returns the written path, or an empty string when the backup failed.
QString TfrmBackupDataBase::cmdBackup()
{
    // A second backup from the same dialog takes the time it is made.
    if (QFileInfo::exists(backupPath(m_when->dateTime())))
        m_when->setDateTime(QDateTime::currentDateTime());
    QString path = backupPath(m_when->dateTime());
    // Should that name still exist, a counter is appended: "<name>-2", then "<name>-3", until a
    // free path is found.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = backupPath(m_when->dateTime()) + QLatin1Char('-') + QString::number(n);
    // Success is said only for a copy that was written whole and checked.
    const bool ok = ui::Guard(this, [&] {
        // Creates the folder and any missing parents before the backup is written into it.
        QDir().mkpath(m_folder->text());
        accountset::backup(Db::params(), path);
    });
    // The list is reloaded whether or not the backup succeeded, so it shows whatever is now in the
    // folder.
    refreshFiles();
    if (!ok)
        return {};
    ui::Info(this, s(u"备份成功！文件备份在") + path);
    return path;
}

// Asks for confirmation by backend, closes the connection, restores, and on failure reopens the
// same connection; on success the program ends through programExit and true is returned.
bool TfrmBackupDataBase::cmdRestore()
{
    QListWidgetItem *item = m_files->currentItem();
    if (!item) {
        ui::Info(this, s(u"请先在列表中选择要恢复的备份文件。"));
        return false;
    }
    const QString file = QDir(m_folder->text()).filePath(item->text());
    // Copied before Db::close so the same connection can be reopened if the restore fails.
    const ConnectionParams params = Db::params();
    accountset::SharedRestore how;
    if (params.backend == Backend::Postgres) {
        // A set on a server is everyone's: who is on it is asked about.
        QStringList others;
        // A failure to list the other sessions ends the restore before anything is asked or
        // closed.
        if (!ui::Guard(this, [&] { others = OtherSessions(Db::working()); }))
            return false;
        if (others.isEmpty()) {
            if (!ui::Ask(this, s(u"将用备份“%1”替换服务器上的账套 %2，替换前的数据将被删除。\r\n目前没有其他操作员连接这个账套。\r\n\r\n        您确定要恢复数据库吗？")
                                   .arg(item->text(), params.database)))
                return false;
        } else {
            const int choice = ui::AskChoice(
                this,
                s(u"将用备份“%1”替换服务器上的账套 %2。以下 %3 个连接正在使用这个账套：\r\n    %4\r\n\r\n"
                  u"恢复会替换所有人的数据，他们没有保存的修改都会丢失。他们会先收到通知。")
                    .arg(item->text(), params.database)
                    .arg(others.size())
                    .arg(others.join(s(u"\r\n    "))),
                {{s(u"结束他们的连接并恢复"), QStringLiteral("btnEndSessions")},
                 {s(u"等他们退出后恢复"), QStringLiteral("btnWaitSessions")},
                 {s(u"取消"), QStringLiteral("btnCancelRestore")}});
            // Choices follow the button order: 0 ends the other sessions, 1 waits for them, 2
            // cancels; any value other than 0 and 2 selects waiting.
            if (choice == 2)
                return false;
            how.others = choice == 0 ? accountset::OthersConnected::End : accountset::OthersConnected::Wait;
            // The wait limit applies whichever of the two choices was made.
            how.waitMs = WaitForOthersMs();
        }
    } else if (!ui::Ask(this, s(u"注意：\r\n    1、请确保源数据库及当前数据库版本一致；\r\n    2、恢复数据库前，程序自动关闭当前数据库；\r\n    3、数据库恢复后，当前数据库将被删除。\r\n\r\n        您确定要恢复数据库吗？"))) {
        return false;
    }
    // The backup is checked before anything is replaced; a failure leaves
    // the current set as it was, and the program goes on with it.
    Db::close();
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only Error is caught; its message both marks failure and is shown to the operator.
    try {
        accountset::restore(file, params, how);
    } catch (const Error &e) {
        error = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        // Reopens with the parameters copied before closing, so the program goes on with the
        // unchanged set.
        ui::Guard(this, [&] { Db::open(params); });
        ui::Info(this, s(u"恢复失败，当前数据库没有改变：") + error);
        return false;
    }
    // The dialog is hidden first so the final message stands alone before the program exits.
    hide();
    ui::Info(nullptr, s(u"数据库已经成功恢复，请自行重启程序。"));
    // With the default hook QCoreApplication::exit only stops the event loop once control returns
    // to it, so the return below is still reached.
    programExit()();
    return true;
}

// ---------------------------------------------------------------- compaction

namespace {
// Who else works on the set, for a maintenance step that could not get its locks.
QString HeldBy(QSqlDatabase db)
{
    // Any Error while listing sessions is swallowed, so the caller's message simply lacks the
    // list; an empty string also comes back when nobody else is connected.
    try {
        const QStringList others = OtherSessions(db);
        if (!others.isEmpty())
            return s(u"\n正在使用账套的其他连接：") + others.join(s(u"、"));
    } catch (const Error &) {
    }
    return {};
}
} // namespace

// Compacts the working database with "vacuum" on the open connection and reports the result to
// parent.
void CompactCurrentDatabase(QWidget *parent)
{
    if (!ui::Ask(parent, s(u"注意：\r\n1、本功能只对本地数据库有效；\r\n2、压缩数据库可以节省硬盘空间；\r\n3、没有提示前，请耐心等待完成。\r\n\r\n  确实要压缩数据库吗？")))
        return;
    // Done in place while the connection stays open: nothing to restart.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // On a server the wait for other operators' locks is limited, and the
    // message then says who they are.
    QSqlDatabase db = Db::working();
    bool ok = false;
    QString why;
    try {
        // The lock wait is limited for the vacuum and set back to 0 once it has run.
        SetLockTimeout(db, MaintenanceLockWaitMs());
        ok = ExecSql(QStringLiteral("vacuum"), {}, db);
        // A false result from the vacuum is taken as lock contention, and the other sessions are
        // named in the message.
        if (!ok)
            why = HeldBy(db);
        SetLockTimeout(db, 0);
    } catch (const Error &e) {
        why = e.message();
    }
    QApplication::restoreOverrideCursor();
    // The failure text gets the reason appended: either the session list or the caught error's
    // message.
    ui::Info(parent, ok ? s(u"数据库压缩成功！") : s(u"压缩数据库出错！") + why);
}

// ---------------------------------------------------------------- data initialisation

TfrmClearData::TfrmClearData(QWidget *parent) : QDialog(parent)
{
    // Shows one checkable item per DicClearData row, captioned by CdAction and pre-ticked from
    // CdF_Flag; cmdClear pairs its rows with these items by position, so the list keeps the
    // query's row order.
    setObjectName(QStringLiteral("TfrmClearData"));
    setWindowTitle(s(u"数据初始化"));
    auto *lay = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("chklstClear"));
    lay->addWidget(m_list, 1);
    auto *warning = new QLabel(s(u"        警告：您现在的操作可能对本软件造成严重的危害，甚至导致本软件不能正常运作！您将要删除本软件的某些重要数据，"
                                 u"如果您并非第一次使用本软件，我们强烈建议您在进行相关操作前，对本软件的数据进行必要的备份。如需要协助，请联系我们。"),
                               this);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color:#C00000"));
    lay->addWidget(warning);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    connect(button(this, bar, "btnClear", s(u"清除(&D)")), &QPushButton::clicked, this, [this] { cmdClear(); });
    connect(button(this, bar, "btnQuit", s(u"退出(&Q)")), &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(bar);
    ui::Guard(this, [this] {
        QSqlQuery q = Query(QStringLiteral("select CdAction, CdF_Flag from DicClearData"));
        while (NextRow(q)) {
            auto *item = new QListWidgetItem(q.value(0).toString(), m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(q.value(1).toBool() ? Qt::Checked : Qt::Unchecked);
        }
    });
    resize(560, 480);
}

// Runs the statement of each ticked row inside one transaction, then reports each finished action
// and asks for a restart.
bool TfrmClearData::cmdClear()
{
    if (!ui::Ask(this, s(u"程序将清空您选定的数据，您确定需要继续吗？")))
        return false;
    QStringList done;
    // All the ticked statements or none: a failing one leaves every table as it was.
    const bool ok = ui::Guard(this, [&] {
        // All rows are read into memory first, and finish releases the select before the
        // statements run on the working connection.
        QSqlQuery q = Query(QStringLiteral("select CdAction, CdSQL from DicClearData"));
        QList<std::pair<QString, QString>> rows;
        while (NextRow(q))
            rows.append({q.value(0).toString(), q.value(1).toString()});
        q.finish();
        QSqlDatabase db = Db::working();
        SetLockTimeout(db, MaintenanceLockWaitMs());
        // Resets the lock wait whether the lambda returns or throws; an error from the reset is
        // swallowed so it cannot replace the original one.
        auto unset = qScopeGuard([&] {
            try {
                SetLockTimeout(db, 0);
            } catch (const Error &) {
            }
        });
        try {
            Transaction tx(db);
            // Bounded by both counts, so rows without a list item, or items without a row, are
            // skipped.
            for (int i = 0; i < rows.size() && i < m_list->count(); ++i) {
                if (m_list->item(i)->checkState() != Qt::Checked)
                    continue;
                Query(rows.at(i).second, {}, db); // a delivered statement, run as it stands
                done << rows.at(i).first;
            }
            // Only the commit makes the deletions permanent; an Error before it leaves every table
            // unchanged.
            tx.commit();
        } catch (const Error &e) {
            done.clear();
            // Rethrown with the other sessions appended, so ui::Guard reports why the locks could
            // not be taken.
            throw Error(e.message() + HeldBy(db));
        }
    });
    if (!ok)
        return false;
    // One message per finished action comes first, then the restart notice.
    for (const QString &d : std::as_const(done))
        ui::Info(this, s(u"已经") + d);
    ui::Info(this, s(u"您选择的数据已经被清除，请重新启动系统。"));
    return true;
}

// ---------------------------------------------------------------- copy to another set

TfrmCopySet::TfrmCopySet(QWidget *parent) : QDialog(parent)
{
    // The source label names the current set and its connection; the combo lists every other
    // registered set, keeping its code as item data.
    setObjectName(QStringLiteral("TfrmCopySet"));
    setWindowTitle(s(u"复制账套到其他数据库"));
    auto *lay = new QVBoxLayout(this);
    auto *from = new QLabel(s(u"当前账套：") + session().LinksCode + QLatin1Char(' ') + session().LinksName + QStringLiteral("（")
                                + Db::params().describe() + QStringLiteral("）"),
                            this);
    from->setObjectName(QStringLiteral("lblSource"));
    from->setWordWrap(true);
    lay->addWidget(from);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(s(u"复制到账套："), this));
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("cboTarget"));
    row->addWidget(m_target, 1);
    lay->addLayout(row);
    ui::Guard(this, [this] {
        for (const LinkRow &r : links::all()) {
            if (r.LinksCode == session().LinksCode)
                continue;
            QString where;
            // A set whose connection cannot be described is still listed, with the error text in
            // place of its location.
            try {
                where = r.connection().describe();
            } catch (const Error &e) {
                where = e.message();
            }
            m_target->addItem(QStringLiteral("%1 %2（%3）").arg(r.LinksCode, r.LinksName, where), r.LinksCode);
        }
    });
    auto *note = new QLabel(s(u"注意：目标必须是空的数据库或新建的账套（可在“账套管理”中新建）。全部数据在一个事务中复制，"
                              u"并逐表核对行数与校验和；出错或取消时目标中不留下任何复制的数据。"),
                            this);
    note->setWordWrap(true);
    lay->addWidget(note);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbCopy"));
    // Range 0..1 at value 0 shows an empty bar until the first progress call sets the real table
    // count.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    lay->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    lay->addWidget(m_status);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    m_copy = button(this, bar, "btnCopy", s(u"复制 (&C)"));
    connect(m_copy, &QPushButton::clicked, this, [this] { cmdCopy(); });
    m_quit = button(this, bar, "btnQuit", s(u"退出 (&Q)"));
    connect(m_quit, &QPushButton::clicked, this, &TfrmCopySet::reject);
    lay->addLayout(bar);
    resize(560, 260);
}

void TfrmCopySet::reject()
{
    // During a copy, closing asks it to stop; the dialog stays until it has.
    if (m_busy) {
        m_cancel = true;
        return;
    }
    QDialog::reject();
}

void TfrmCopySet::closeEvent(QCloseEvent *e)
{
    if (m_busy) {
        m_cancel = true;
        // Ignoring the event keeps the dialog open until the copy has stopped.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

bool TfrmCopySet::cmdCopy()
{
    // Index -1 means the combo is empty or nothing is selected.
    if (m_target->currentIndex() < 0) {
        ui::Info(this, s(u"请先选择要复制到的账套（可在“账套管理”中新建一个）。"));
        return false;
    }
    const QString code = m_target->currentData().toString();
    // The set is looked up again by code, since it may have been removed from the list after the
    // dialog was filled.
    const std::optional<LinkRow> link = links::find(code);
    if (!link) {
        ui::Info(this, s(u"账套 %1 已不在账套列表中。").arg(code));
        return false;
    }
    ConnectionParams target;
    if (!ui::Guard(this, [&] { target = link->connection(); }))
        return false;
    if (!ui::Ask(this, s(u"将当前账套的全部数据复制到账套“%1 %2”（%3）中。\r\n目标必须是空的数据库或新建的账套。\r\n\r\n您确定要复制吗？")
                           .arg(link->LinksCode, link->LinksName, target.describe())))
        return false;
    // The busy state turns the quit button into a cancel button and locks the inputs; the scope
    // guard below undoes this on every return path.
    m_busy = true;
    m_cancel = false;
    m_copy->setEnabled(false);
    m_target->setEnabled(false);
    m_quit->setText(s(u"取消 (&Q)"));
    const auto settle = qScopeGuard([this] {
        m_busy = false;
        m_copy->setEnabled(true);
        m_target->setEnabled(true);
        m_quit->setText(s(u"退出 (&Q)"));
    });
    QString error;
    accountset::CopyReport report;
    try {
        // The callback sets the bar to tables already finished: table 3 of 10 shows 2 of 10.
        // processEvents lets the cancel button and close events be handled during the copy, and
        // returning false tells copySet to stop.
        report = accountset::copySet(Db::params(), target, [this](const accountset::CopyProgress &p) {
            m_progress->setRange(0, p.tableCount);
            m_progress->setValue(p.tableIndex - 1);
            m_status->setText(s(u"正在复制 %1（%2 行）…").arg(p.table).arg(p.rowsDone));
            QCoreApplication::processEvents();
            return !m_cancel;
        });
    } catch (const Error &e) {
        error = e.message();
    }
    // An Error from copySet is reported as an incomplete copy.
    if (!error.isEmpty()) {
        m_status->setText(s(u"复制没有完成。"));
        ui::Info(this, s(u"复制没有完成，目标账套中没有留下任何复制的数据：\n") + error);
        return false;
    }
    // A cancelled copy returns a report instead of throwing, so it is checked separately from
    // errors.
    if (report.cancelled) {
        m_status->setText(s(u"复制已取消。"));
        ui::Info(this, s(u"复制已取消，目标账套中没有留下任何复制的数据。"));
        return false;
    }
    // The bar is filled only after success, since the callback shows at most one table short of
    // the total.
    m_progress->setValue(m_progress->maximum());
    m_status->setText(s(u"复制完成。"));
    ui::Info(this, s(u"复制完成：共 %1 个表、%2 行，各表行数与校验和与当前账套一致。").arg(report.tables.size()).arg(report.rows));
    return true;
}

// ---------------------------------------------------------------- commands

void RegisterMaintenanceCommands()
{
    // Each command ignores its argument list; the three dialogs delete themselves when closed,
    // while compaction runs directly without a dialog.
    RegisterCommand(QStringLiteral("TfrmBackupDataBase"), [](QWidget *parent, const QStringList &) {
        auto *w = new TfrmBackupDataBase(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::RunDialog(w);
    });
    RegisterCommand(QStringLiteral("TfrmCopySet"), [](QWidget *parent, const QStringList &) {
        auto *w = new TfrmCopySet(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::RunDialog(w);
    });
    RegisterCommand(QStringLiteral("CompactCurrentDatabase"), [](QWidget *parent, const QStringList &) { CompactCurrentDatabase(parent); });
    RegisterCommand(QStringLiteral("TfrmClearData"), [](QWidget *parent, const QStringList &) {
        auto *w = new TfrmClearData(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        ui::RunDialog(w);
    });
}

} // namespace qx::shell
