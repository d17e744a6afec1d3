/*
 * Edits one entry of the account-set list. The constructor loads the entry by code, or starts a
 * new SQLite one, and builds a form whose server rows arrange() shows only for PostgreSQL. The
 * test and create buttons diagnose the typed server values through pgsetup without saving
 * anything. OK runs save(), which rebuilds the row from the fields, checks the code, creates a
 * missing SQLite file on request, diagnoses and opens the connection, and only then stores the row
 * and emits saved. Any error shows in the red label and keeps the dialog open.
 */
#include "LinksFrm.h"
#include "core/AccountSet.h"
#include "core/Error.h"
#include "core/PgSetup.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qx::shell {

namespace {

// Every field gets an object name, so it can be found by name.
QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

TfrmLinks::TfrmLinks(const QString &editCode, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLinks"));
    // The dialog deletes itself when closed; the login window opens a fresh one each time.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("连接属性"));

    // A code that is not found leaves m_isNew true and the row empty, so the dialog opens as a new
    // entry.
    if (!editCode.isEmpty()) {
        ui::Guard(this, [&] {
            if (const std::optional<LinkRow> r = links::find(editCode)) {
                m_row = *r;
                m_isNew = false;
            }
        });
    }
    if (m_isNew)
        m_row.LinksMode = QLatin1String(kLinksModeSqlite);
    // Kept to tell a rename from an edit and to remove the old entry after a rename.
    m_originalCode = m_row.LinksCode;

    auto *lay = new QVBoxLayout(this);
    // Fixed size: the dialog shrinks and grows as arrange() hides and shows the server rows.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    auto *top = new QFormLayout;
    m_code = edit(this, "edtLinksCode");
    m_code->setText(m_row.LinksCode);
    m_setPassWord = edit(this, "edtLinksSetPassWord");
    m_setPassWord->setEchoMode(QLineEdit::Password);
    m_clearSetPassWord = new QCheckBox(QStringLiteral("取消链接密码"), this);
    m_clearSetPassWord->setObjectName(QStringLiteral("chkClearLinksSetPassWord"));
    auto *setPwRow = new QWidget(this);
    auto *setPwLay = new QHBoxLayout(setPwRow);
    setPwLay->setContentsMargins(0, 0, 0, 0);
    setPwLay->addWidget(m_setPassWord, 1);
    setPwLay->addWidget(m_clearSetPassWord);
    // The link password is kept only as a hash: it is set anew or kept.
    if (!m_row.LinksSetPassWord.isEmpty())
        m_setPassWord->setPlaceholderText(QStringLiteral("已设置，留空则不修改"));
    else
        m_clearSetPassWord->hide();
    m_name = edit(this, "edtLinksName");
    m_name->setText(m_row.LinksName);
    m_name->setMinimumWidth(300);
    top->addRow(QStringLiteral("链接编号："), m_code);
    top->addRow(QStringLiteral("链接密码："), setPwRow);
    top->addRow(QStringLiteral("链接名称："), m_name);
    lay->addLayout(top);

    auto *modeBox = new QGroupBox(QStringLiteral("链接方式："), this);
    m_form = new QFormLayout(modeBox);
    m_mode = new QComboBox(modeBox);
    m_mode->setObjectName(QStringLiteral("cbbLinksMode"));
    m_mode->addItem(QString::fromUtf16(kLinksModeSqliteCaption), QLatin1String(kLinksModeSqlite));
    m_mode->addItem(QString::fromUtf16(kLinksModePostgresCaption), QLatin1String(kLinksModePostgres));
    // Any mode but 2 opens as SQLite; the item data is never read back, because save() goes by the
    // index.
    m_mode->setCurrentIndex(m_row.dbMode() == 2 ? 1 : 0);
    m_form->addRow(QStringLiteral("选择链接方式："), m_mode);

    ConnectionParams server;
    // The stored server text is split into host and port for the two fields; save() joins them
    // back through server().
    server.setServer(m_row.LinksServer);
    m_server = edit(modeBox, "edtLinksServer");
    m_server->setText(server.host);
    m_server->setPlaceholderText(QStringLiteral("例如 192.168.1.10 或 db.example.com"));
    m_port = new QSpinBox(modeBox);
    m_port->setObjectName(QStringLiteral("edtLinksPort"));
    m_port->setRange(1, 65535);
    m_port->setValue(server.port);
    m_db = edit(modeBox, "edtLinksDB");
    m_db->setText(m_row.LinksDB);
    m_browse = new QPushButton(QStringLiteral("浏览…"), modeBox);
    m_browse->setObjectName(QStringLiteral("btnBrowseDB"));
    m_browse->setAutoDefault(false);
    // The file name and the browse button share one form row.
    m_dbRow = new QWidget(modeBox);
    auto *dbLay = new QHBoxLayout(m_dbRow);
    dbLay->setContentsMargins(0, 0, 0, 0);
    dbLay->addWidget(m_db, 1);
    dbLay->addWidget(m_browse);
    m_user = edit(modeBox, "edtLinksUser");
    m_user->setText(m_row.LinksUser);
    m_password = edit(modeBox, "edtLinksPassWord");
    m_password->setEchoMode(QLineEdit::Password);
    // A saved server password never comes back to the screen.
    if (!m_row.LinksPassWord.isEmpty())
        m_password->setPlaceholderText(QStringLiteral("已保存，留空则不修改"));
    m_form->addRow(QStringLiteral("数据服务器名称："), m_server);
    m_form->addRow(QStringLiteral("服务器端口："), m_port);
    m_form->addRow(QStringLiteral("目标数据库名称："), m_dbRow);
    m_form->addRow(QStringLiteral("数据库用户名称："), m_user);
    m_form->addRow(QStringLiteral("数据库用户密码："), m_password);
    m_serverButtons = new QWidget(modeBox);
    auto *sbLay = new QHBoxLayout(m_serverButtons);
    sbLay->setContentsMargins(0, 0, 0, 0);
    m_test = new QPushButton(QStringLiteral("测试连接 &T"), m_serverButtons);
    m_test->setObjectName(QStringLiteral("btnTestLinks"));
    m_test->setAutoDefault(false);
    m_createDb = new QPushButton(QStringLiteral("新建账套数据库 &N"), m_serverButtons);
    m_createDb->setObjectName(QStringLiteral("btnCreateLinksDB"));
    m_createDb->setAutoDefault(false);
    sbLay->addWidget(m_test);
    sbLay->addWidget(m_createDb);
    sbLay->addStretch(1);
    m_form->addRow(QString(), m_serverButtons);
    lay->addWidget(modeBox);

    auto *help = new QLabel(
        QStringLiteral("　　1、SQLite 数据库文件（单机）：单机链接方式，账套保存在数据文件夹 Database 目录中的一个文件里，"
                       "同一台电脑上的多个操作员可以同时使用；该文件不能放在网络共享文件夹中使用（WAL 模式在网络共享上无法工作）。"
                       "PostgreSQL 数据库服务器（联机）：联机链接方式，使用 PostgreSQL 数据库服务器提供的数据库，"
                       "多台电脑上的操作员可以同时使用；“测试连接”说明连接不上的原因，"
                       "“新建账套数据库”在服务器上建立账套（或在管理员建好的空数据库中建立），已有的账套直接按“确定”连接。"
                       "2、设置链接密码(非必要)可保护链接被随意删除。"),
        this);
    help->setObjectName(QStringLiteral("lblLinksHelp"));
    help->setWordWrap(true);
    help->setFixedWidth(430);
    lay->addWidget(help);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblLinksError"));
    m_error->setWordWrap(true);
    m_error->setFixedWidth(430);
    m_error->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_error->hide();
    lay->addWidget(m_error);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = buttons->addButton(QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    lay->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLinks::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmLinks::reject);
    connect(m_browse, &QPushButton::clicked, this, &TfrmLinks::browseDatabase);
    connect(m_test, &QPushButton::clicked, this, &TfrmLinks::testConnection);
    connect(m_createDb, &QPushButton::clicked, this, &TfrmLinks::createDatabase);
    // Switching mode only rearranges the form; the typed values of both modes stay.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { arrange(); });
    // The reason shown belongs to the values tried: any change clears it.
    for (QLineEdit *e : {m_code, m_setPassWord, m_name, m_server, m_db, m_user, m_password})
        connect(e, &QLineEdit::textChanged, m_error, &QWidget::hide);
    connect(m_port, &QSpinBox::valueChanged, m_error, &QWidget::hide);
    connect(m_mode, &QComboBox::currentIndexChanged, m_error, &QWidget::hide);
    // Run once so the first mode shown already has the right rows.
    arrange();
}

void TfrmLinks::setMode(int backend) { m_mode->setCurrentIndex(backend == 2 ? 1 : 0); }

void TfrmLinks::arrange()
{
    const bool pg = m_mode->currentIndex() == 1;
    // setRowVisible hides each label together with its field.
    m_form->setRowVisible(m_server, pg);
    m_form->setRowVisible(m_port, pg);
    m_form->setRowVisible(m_user, pg);
    m_form->setRowVisible(m_password, pg);
    m_form->setRowVisible(m_serverButtons, pg);
    m_browse->setVisible(!pg);
    m_db->setPlaceholderText(pg ? QStringLiteral("数据库名称") : QStringLiteral("文件名，例如 Quovix.db"));
}

void TfrmLinks::browseDatabase()
{
    QFileDialog dlg(this, QStringLiteral("选择账套数据库文件"), DataFolder::databaseDir(),
                    QStringLiteral("SQLite 数据库(*.db)"));
    dlg.setObjectName(QStringLiteral("dlgBrowseDB"));
    // AnyFile lets a name be typed that does not exist yet, and save() then offers to create it; a
    // name typed without a suffix gets .db. Only the file name is kept, so a pick of …/other/A.db
    // stores A.db.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(QStringLiteral("db"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // Only the name is kept: the file belongs in the Database folder.
    m_db->setText(QFileInfo(dlg.selectedFiles().first()).fileName());
}

void TfrmLinks::fail(const QString &reason)
{
    m_error->setText(reason);
    // An empty reason hides the label, but the general error box still appears.
    m_error->setVisible(!reason.isEmpty());
    ui::ErrorBox(this, QString::fromUtf16(kLinksSettingsWrong));
}

ConnectionParams TfrmLinks::typedParams() const
{
    ConnectionParams p;
    // Always PostgreSQL, because only the server buttons use these values.
    p.backend = Backend::Postgres;
    p.host = m_server->text().trimmed();
    p.port = m_port->value();
    p.database = m_db->text().trimmed();
    p.user = m_user->text().trimmed();
    // The password is taken untrimmed; when the field is empty on a saved entry, the stored one is
    // read in a Guard, which needs a non-const widget.
    p.password = m_password->text();
    // A saved password stays usable for tests of the same server.
    if (p.password.isEmpty() && !m_isNew)
        ui::Guard(const_cast<TfrmLinks *>(this), [&] { p.password = m_row.connection().password; });
    return p;
}

void TfrmLinks::testConnection()
{
    m_error->hide();
    // diagnose blocks until the server answers, so a wait cursor shows meanwhile and is restored
    // before any box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const pgsetup::Diagnosis d = pgsetup::diagnose(typedParams());
    QApplication::restoreOverrideCursor();
    if (d.ok())
        ui::Info(this, d.message, QStringLiteral("测试连接"));
    else
        ui::Warn(this, d.message, QStringLiteral("测试连接"));
}

void TfrmLinks::createDatabase()
{
    m_error->hide();
    const ConnectionParams p = typedParams();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const pgsetup::Diagnosis d = pgsetup::diagnose(p);
    QApplication::restoreOverrideCursor();
    // Creation is offered only for a missing database the user may create or an empty one they may
    // set up; any other outcome gets the diagnosis, or, for an existing set, a hint to press OK.
    const bool possible = (d.outcome == pgsetup::Outcome::DatabaseMissing && d.canCreate)
                       || (d.outcome == pgsetup::Outcome::EmptyDatabase && d.canSetUp);
    if (!possible) {
        ui::Warn(this, d.ok() ? QStringLiteral("数据库 %1 已经是账套（企业：%2），不用新建：按“确定”即可连接它。")
                                    .arg(p.database, d.company.isEmpty() ? QStringLiteral("未填写") : d.company)
                              : d.message,
                 QStringLiteral("新建账套数据库"));
        return;
    }
    // The question names what will follow: a new database, or set-up inside the empty one.
    const QString question = d.outcome == pgsetup::Outcome::DatabaseMissing
                               ? QStringLiteral("将在服务器 %1 上新建数据库“%2”，并在其中建立账套、写入默认数据。\n是否继续？")
                               : QStringLiteral("将在服务器 %1 的空数据库“%2”中建立账套，并写入默认数据。\n是否继续？");
    if (!ui::Ask(this, question.arg(p.server(), p.database)))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString err;
    try {
        pgsetup::createSet(p);
    } catch (const Error &e) {
        err = e.message();
    }
    // Restored after createSet, whether or not it threw Error, before any box appears.
    QApplication::restoreOverrideCursor();
    if (!err.isEmpty()) {
        ui::ErrorBox(this, err);
        return;
    }
    // Nothing is stored here; the link is saved only by OK.
    ui::Info(this, QStringLiteral("账套数据库 %1 已经建立。按“确定”保存这个链接。").arg(p.database));
}

void TfrmLinks::accept()
{
    // The base accept, which closes the dialog, runs only after a successful save.
    if (save())
        QDialog::accept();
}

bool TfrmLinks::save()
{
    const bool pg = m_mode->currentIndex() == 1;
    // Starts from the loaded row, so stored values the form does not show, such as the password
    // hashes, carry over.
    LinkRow row = m_row;
    // Stored as typed; only the connection test ignores surrounding blanks.
    row.LinksCode = m_code->text();
    row.LinksName = m_name->text();
    row.LinksMode = QLatin1String(pg ? kLinksModePostgres : kLinksModeSqlite);
    row.LinksDB = m_db->text();
    const QString typedPassword = m_password->text();
    if (pg) {
        ConnectionParams server;
        server.host = m_server->text();
        server.port = m_port->value();
        row.LinksServer = server.server();
        row.LinksUser = m_user->text();
    } else {
        // A SQLite link keeps no server, user or server password.
        row.LinksServer.clear();
        row.LinksUser.clear();
        row.LinksPassWord.clear();
    }
    // Checking the box clears the link password; otherwise the stored hash stays unless a new one
    // is typed.
    if (m_clearSetPassWord->isChecked())
        row.LinksSetPassWord.clear();

    // A code made only of blanks counts as empty.
    const QString code = row.LinksCode.trimmed();
    if (code.isEmpty()) {
        fail(QStringLiteral("链接编号不能为空。"));
        return false;
    }
    try {
        // Duplicates are looked for only on a new entry or a changed code, because an edit that
        // keeps its code would find itself. The trimmed texts are compared here, and the exact
        // ones decide below whether the old entry is removed.
        if ((m_isNew || code != m_originalCode.trimmed()) && links::find(row.LinksCode)) {
            fail(QStringLiteral("链接编号“%1”已经存在。").arg(row.LinksCode));
            return false;
        }
        ConnectionParams params = row.connection();
        // An empty server password field means the saved one, which connection() has already put
        // in params.
        if (pg && !typedPassword.isEmpty())
            params.password = typedPassword;
        // For SQLite, params.file is where the set must exist; a missing file is created only
        // after the user agrees, and refusing keeps the editor open.
        if (!pg && !QFileInfo::exists(params.file)) {
            if (!ui::Ask(this, QStringLiteral("数据库文件“%1”不存在。\n是否在 Database 文件夹中新建这个账套数据库，并写入默认数据？")
                                   .arg(QFileInfo(params.file).fileName())))
                return false;
            accountset::create(params);
        }
        if (pg) {
            // Said in words to act on, before the open that would only
            // repeat the server's text.
            ConnectionParams typed = params;
            typed.host = typed.host.trimmed();
            const pgsetup::Diagnosis d = pgsetup::diagnose(typed);
            if (!d.ok()) {
                fail(d.message);
                return false;
            }
        }
        // Both modes must open before anything is written.
        const QString err = accountset::test(params);
        if (!err.isEmpty()) {
            fail(err);
            return false;
        }
        // Empty password arguments keep what is stored; the server password goes along only for
        // PostgreSQL when one was typed.
        links::save(row, pg && !typedPassword.isEmpty() ? typedPassword : QString(),
                    m_setPassWord->text().isEmpty() ? QString() : m_setPassWord->text());
        // The old entry is removed only after the new one is stored, so a failing save leaves it
        // in place.
        if (!m_isNew && row.LinksCode != m_originalCode)
            links::remove(m_originalCode);
    } catch (const Error &e) {
        fail(e.message());
        return false;
    }
    // Emitted with the code as typed, before the dialog closes.
    emit saved(row.LinksCode);
    return true;
}

} // namespace qx::shell
