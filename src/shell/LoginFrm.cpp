/*
 * Runs the login dialog and its small link-password check. The left side lists the account sets
 * from the list database, and choosing one refills the operator names cached for it. Its buttons
 * open TfrmLinks to add or edit an entry, remove one, or read the operator names afresh from the
 * set's own database. showLogin prepares the dialog with the last set and user, and login() checks
 * the typed values through Login, then emits loggedIn or keeps the dialog open. A set with a link
 * password goes through TfrmLoginSetPassWord, which checks it and then deletes the entry or grants
 * editing.
 */
#include "LoginFrm.h"
#include "AppImages.h"
#include "LinksFrm.h"
#include "Skins.h"
#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Error.h"
#include "core/Login.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::shell {

namespace {

// Not auto-default, so Enter reaches only the login button.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// A connection name of its own, opened and closed within refreshUsers.
constexpr const char *kRefreshConnection = "quovixRefreshUsers";

} // namespace

TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    m_img = new QLabel(this);
    m_img->setObjectName(QStringLiteral("imgLogin"));
    m_img->setCursor(Qt::PointingHandCursor);
    // Filtered so that a click on the picture can be caught.
    m_img->installEventFilter(this);
    m_img->setPixmap(QPixmap::fromImage(LoadPicture(AppPicture::Login)));
    // Spans the dialog's width, whatever the style makes of the controls.
    m_img->setFixedHeight(120);
    m_img->setMinimumWidth(560);
    // Ignored width: the picture's own size does not set the dialog's width, and it is stretched
    // to whatever width the controls give.
    m_img->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_img->setScaledContents(true);
    outer->addWidget(m_img);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(16, 14, 16, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    outer->addWidget(body);

    // Left: the account sets and what can be done with them.
    auto *setsBox = new QGroupBox(QStringLiteral("选择账套："), body);
    auto *setsLay = new QVBoxLayout(setsBox);
    // Column 0 holds the link code, which selectCode and selectedCode read; column 1 holds the
    // name.
    m_grid = new QTableWidget(0, 2, setsBox);
    m_grid->setObjectName(QStringLiteral("strngrdLogin"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setShowGrid(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setDefaultSectionSize(26);
    m_grid->setColumnWidth(0, 64);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setFixedSize(250, 142);
    setsLay->addWidget(m_grid);
    auto *linkButtons = new QGridLayout;
    auto *btnNewLinks = button(setsBox, "btnNewLinks", QStringLiteral("新建链接 &N"));
    auto *btnLinks = button(setsBox, "btnLinks", QStringLiteral("链接属性 &S"));
    auto *btnDelLinks = button(setsBox, "btnDelLinks", QStringLiteral("删除链接 &D"));
    auto *btnRefresh = button(setsBox, "btnRefreshLinks", QStringLiteral("刷新用户 &U"));
    linkButtons->addWidget(btnNewLinks, 0, 0);
    linkButtons->addWidget(btnLinks, 0, 1);
    linkButtons->addWidget(btnDelLinks, 1, 0);
    linkButtons->addWidget(btnRefresh, 1, 1);
    setsLay->addLayout(linkButtons);
    grid->addWidget(setsBox, 0, 0, 3, 1);

    // Right: date, operator, password.
    auto *dateBox = new QGroupBox(QStringLiteral("选择登录日期："), body);
    auto *dateLay = new QVBoxLayout(dateBox);
    m_date = new QDateEdit(dateBox);
    m_date->setObjectName(QStringLiteral("dtpLogin"));
    m_date->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_date->setDisplayFormat(QStringLiteral("yyyy年M月d日 dddd"));
    m_date->setCalendarPopup(true);
    dateLay->addWidget(m_date);
    grid->addWidget(dateBox, 0, 1);

    auto *userBox = new QGroupBox(QStringLiteral("选择登录用户："), body);
    auto *userLay = new QGridLayout(userBox);
    m_user = new QComboBox(userBox);
    m_user->setObjectName(QStringLiteral("cbbUser"));
    m_user->setEditable(true);
    // Typed names are not added to the list.
    m_user->setInsertPolicy(QComboBox::NoInsert);
    m_user->installEventFilter(this);
    // Both the combo and its line edit are filtered, since focus may land on either.
    m_user->lineEdit()->installEventFilter(this);
    m_password = new QLineEdit(userBox);
    m_password->setObjectName(QStringLiteral("edtPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    userLay->addWidget(new QLabel(QStringLiteral("用户："), userBox), 0, 0);
    userLay->addWidget(m_user, 0, 1);
    userLay->addWidget(new QLabel(QStringLiteral("密码："), userBox), 1, 0);
    userLay->addWidget(m_password, 1, 1);
    userLay->setColumnStretch(1, 1);
    grid->addWidget(userBox, 1, 1);

    auto *okLay = new QHBoxLayout;
    auto *btnLogin = button(body, "btnLogin", QStringLiteral("确定登录 &O"));
    btnLogin->setDefault(true);
    btnLogin->setAutoDefault(true);
    btnLogin->setMinimumHeight(34);
    auto *btnCancel = button(body, "btn5", QStringLiteral("取消登录 &C"));
    btnCancel->setMinimumHeight(34);
    okLay->addWidget(btnLogin, 1);
    okLay->addWidget(btnCancel, 1);
    grid->addLayout(okLay, 2, 1, Qt::AlignBottom);
    grid->setColumnMinimumWidth(1, 262);

    // Bottom line: hint and style menu.
    auto *hint = new QLabel(QStringLiteral("提示：首次试用本软件，系统默认用户为：Admin，密码为空。"), body);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setForegroundRole(QPalette::PlaceholderText);
    // The button opens the style menu, which is filled anew each time it is about to show.
    auto *skinsBtn = new QPushButton(QStringLiteral("选择登陆链接"), body);
    skinsBtn->setObjectName(QStringLiteral("btnSkinsMni"));
    skinsBtn->setToolTip(QStringLiteral("选择界面风格"));
    skinsBtn->setAutoDefault(false);
    m_skins = new QMenu(skinsBtn);
    m_skins->setObjectName(QStringLiteral("pmSkins"));
    skinsBtn->setMenu(m_skins);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(skinsBtn);
    grid->addLayout(bottom, 3, 0, 1, 2);

    connect(m_skins, &QMenu::aboutToShow, this, &TfrmLogin::rebuildSkinMenu);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::login);
    connect(m_password, &QLineEdit::returnPressed, this, &TfrmLogin::login);
    connect(btnNewLinks, &QPushButton::clicked, this, &TfrmLogin::newLinks);
    connect(btnLinks, &QPushButton::clicked, this, &TfrmLogin::editLinks);
    connect(btnDelLinks, &QPushButton::clicked, this, &TfrmLogin::deleteLinks);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmLogin::refreshUsers);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::reject);
    // Each change of set refills the operator names.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { fillUserList(); });
}

TfrmLinks *TfrmLogin::linksEditor() const { return m_links; }
TfrmLoginSetPassWord *TfrmLogin::linkPasswordDialog() const { return m_setPassWord; }

void TfrmLogin::reject()
{
    // QDialog also calls reject when the dialog is closed from its title bar, so closing ends the
    // program just as cancelling does.
    QDialog::reject();
    emit cancelled();
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the picture fills in Admin. Focus entering the user field refills the names,
    // except focus coming back from the combo's own list, since a refill there would drop the name
    // just picked. Events are never consumed here.
    if (watched == m_img && event->type() == QEvent::MouseButtonRelease)
        m_user->setEditText(QStringLiteral("Admin"));
    else if ((watched == m_user || watched == m_user->lineEdit()) && event->type() == QEvent::FocusIn
             && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) // back from the list: keep the pick
        fillUserList();
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::showLogin()
{
    // Called at start and on each change of operator.
    ui::Guard(this, [this] {
        fillGrid();
        // The set used last, not simply the first of the list.
        const QString lastSet = apps::read().LastLinks;
        // When the last set is no longer listed, fillGrid's own choice stands.
        if (!lastSet.isEmpty())
            selectCode(lastSet);
    });
    // A password dialog left open from before is closed.
    closeLinkPasswordDialog();
    m_date->setDate(QDate::currentDate());
    m_password->clear();
    QString last = session().LastLoginUser;
    // The Apps row wins; the session value stays when the row cannot be read.
    ui::Guard(this, [&] { last = apps::read().LastUser; });
    session().LastLoginUser = last;
    m_user->setEditText(last);
    show();
    raise();
    activateWindow();
    m_grid->setFocus();
}

void TfrmLogin::fillGrid()
{
    // The current code is kept so that a refill after a save or delete keeps the selection when
    // that entry still exists.
    const QString keep = selectedCode();
    const QList<LinkRow> rows = links::all();
    // Setting zero first drops every old item, so the new rows get fresh cells.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(rows[i].LinksCode));
        m_grid->setItem(i, 1, new QTableWidgetItem(rows[i].LinksName));
    }
    // E.g. after the selected entry is deleted, keep is no longer listed and row 0 becomes
    // current; an empty list selects nothing.
    if (!rows.isEmpty() && !selectCode(keep))
        m_grid->setCurrentCell(0, 0);
}

bool TfrmLogin::selectCode(const QString &code)
{
    // Exact match on the code text; false when no row has it.
    for (int i = 0; i < m_grid->rowCount(); ++i)
        if (m_grid->item(i, 0)->text() == code) {
            m_grid->setCurrentCell(i, 0);
            return true;
        }
    return false;
}

QString TfrmLogin::selectedCode() const
{
    const int row = m_grid->currentRow();
    const QTableWidgetItem *item = row >= 0 ? m_grid->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

void TfrmLogin::fillUserList()
{
    const QString code = selectedCode();
    QStringList names;
    // No selected set, or a failure reading the list, leaves the user list empty.
    if (!code.isEmpty())
        ui::Guard(this, [&] { names = links::operatorNames(code); });
    ui::ReplaceItems(m_user, names);
}

void TfrmLogin::closeLinkPasswordDialog()
{
    if (m_setPassWord)
        m_setPassWord->close();
}

void TfrmLogin::login()
{
    const QString user = m_user->currentText();
    // Only an empty name is stopped here; everything else is left to Login.
    if (user.isEmpty()) {
        ui::Info(this, QString::fromUtf16(kEmptyUserMessage));
        return;
    }
    closeLinkPasswordDialog();
    // The chosen day with the current time of day.
    const QDateTime date(m_date->date(), QTime::currentTime());
    LoginResult r;
    // An error thrown by Login is shown by Guard and keeps the dialog open with the password still
    // typed.
    if (!ui::Guard(this, [&] { r = Login(selectedCode(), user, m_password->text(), date); }))
        return;
    // Kept even when the login is refused.
    session().LastLoginUser = user;
    if (r.status != LoginStatus::Ok) {
        ui::Info(this, r.message);
        m_password->clear();
        m_password->setFocus();
        return;
    }
    m_password->clear();
    // What an upgrade of the set found is told once, and kept in the data.
    if (const QStringList notes = schema::takeUpgradeNotes(); !notes.isEmpty())
        ui::Info(this, QStringLiteral("账套已升级到新版本。升级时发现：\n\n%1\n\n这些记录都已保留，没有删除；“quovix-admin check”可再次列出。")
                           .arg(notes.join(QLatin1Char('\n'))));
    // Hidden before loggedIn so the main window comes up alone; showLogin brings the dialog back.
    hide();
    emit loggedIn(date);
}

void TfrmLogin::openLinksEditor(const QString &code)
{
    // One editor at a time: the open one is closed, which also deletes it.
    if (m_links)
        m_links->close();
    m_links = new TfrmLinks(code, this);
    // However it closes, the list shows what is stored now.
    connect(m_links, &QDialog::finished, this, [this] {
        ui::Guard(this, [&] { fillGrid(); });
    });
    connect(m_links, &TfrmLinks::saved, this, [this](const QString &saved) {
        ui::Guard(this, [&] { fillGrid(); });
        selectCode(saved);
    });
    // open() shows the editor window-modal and returns at once.
    m_links->open();
}

void TfrmLogin::newLinks() { openLinksEditor(QString()); }

void TfrmLogin::editLinks()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    ui::Guard(this, [&] {
        const std::optional<LinkRow> row = links::find(code);
        if (!row)
            return;
        // Without a link password the editor opens directly; otherwise it opens only when the
        // password dialog grants it.
        if (row->LinksSetPassWord.isEmpty()) {
            openLinksEditor(code);
            return;
        }
        closeLinkPasswordDialog();
        // The password dialog deletes itself on close; closeLinkPasswordDialog above closes any
        // earlier one first.
        m_setPassWord = new TfrmLoginSetPassWord(code, TfrmLoginSetPassWord::Mode::Edit, this);
        connect(m_setPassWord, &TfrmLoginSetPassWord::editGranted, this, &TfrmLogin::openLinksEditor);
        m_setPassWord->open();
    });
}

void TfrmLogin::deleteLinks()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    ui::Guard(this, [&] {
        const std::optional<LinkRow> row = links::find(code);
        if (!row)
            return;
        if (row->LinksSetPassWord.isEmpty()) {
            // Unprotected sets go at once; only the list entry is removed,
            // never the working database itself.
            links::remove(code);
            fillGrid();
            return;
        }
        closeLinkPasswordDialog();
        // The password dialog removes the entry itself once the password matches; here only the
        // list is refilled.
        m_setPassWord = new TfrmLoginSetPassWord(code, TfrmLoginSetPassWord::Mode::Delete, this);
        connect(m_setPassWord, &TfrmLoginSetPassWord::deleted, this, [this] { ui::Guard(this, [&] { fillGrid(); }); });
        m_setPassWord->open();
    });
}

void TfrmLogin::refreshUsers()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    QStringList names;
    try {
        const std::optional<LinkRow> row = links::find(code);
        if (!row)
            return;
        const QString name = QLatin1String(kRefreshConnection);
        // The set's own database is opened under the separate name, whatever mode its link uses.
        QSqlDatabase db = accountset::open(row->connection(), name);
        // Only enabled operators of the operator type, in code order.
        QSqlQuery q = Query(QStringLiteral("select OperatorName from DicOperator where OperatorType = ? and OperatorEnabled = ? "
                                           "order by OperatorCode"),
                            {QStringLiteral("操作员"), true}, db);
        while (q.next())
            names << q.value(0).toString();
        // The query and the database handle are released before Db::close, so no copy of the
        // connection is still held when it is closed by name.
        q = QSqlQuery();
        db = QSqlDatabase();
        Db::close(name);
    } catch (const Error &) {
        // The connection may or may not be open here; either way it is closed before the message.
        Db::close(QLatin1String(kRefreshConnection));
        ui::Info(this, QStringLiteral("连接参数错误，或者目标数据库丢失或损坏，无法刷新用户！"));
        return;
    }
    // The names are stored in the list database, and the combo is then refilled from there.
    if (!ui::Guard(this, [&] { links::setOperatorNames(code, names); }))
        return;
    fillUserList();
    ui::Info(this, QStringLiteral("刷新用户成功！"));
}

void TfrmLogin::rebuildSkinMenu()
{
    // Rebuilt on each showing, so the check marks follow the stored choice; clear deletes the old
    // actions.
    m_skins->clear();
    QList<SkinRow> rows;
    if (!ui::Guard(this, [&] { rows = skins::all(); }))
        return;
    for (const SkinRow &s : rows) {
        QAction *a = m_skins->addAction(s.SkinCaption);
        a->setObjectName(s.mniName);
        a->setCheckable(true);
        // An entry is checked when its SkinSelected is 0.
        a->setChecked(s.SkinSelected == 0);
        // The caption is copied for the lambda, which outlives the loop.
        const QString caption = s.SkinCaption;
        connect(a, &QAction::triggered, this, [this, caption] {
            ui::Guard(this, [&] {
                skins::select(caption);
                ApplySkin(skins::GetSelectedSkin());
            });
        });
    }
}

// ---------------------------------------------------------------- TfrmLoginSetPassWord

TfrmLoginSetPassWord::TfrmLoginSetPassWord(const QString &linksCode, Mode mode, QWidget *parent)
    : QDialog(parent)
    , m_code(linksCode)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("TfrmLoginSetPassWord"));
    // The dialog deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("验证链接密码"));
    auto *lay = new QGridLayout(this);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtLinksSetPassWord"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMinimumWidth(200);
    lay->addWidget(new QLabel(QStringLiteral("链接密码："), this), 0, 0);
    lay->addWidget(m_edit, 0, 1, 1, 2);
    auto *ok = button(this, "btnOk", QStringLiteral("确定 &O"));
    auto *cancel = button(this, "btnCancel", QStringLiteral("取消 &C"));
    lay->addWidget(ok, 1, 1);
    lay->addWidget(cancel, 1, 2);
    connect(ok, &QPushButton::clicked, this, &TfrmLoginSetPassWord::confirm);
    connect(m_edit, &QLineEdit::returnPressed, this, &TfrmLoginSetPassWord::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLoginSetPassWord::confirm()
{
    ui::Guard(this, [&] {
        const std::optional<LinkRow> row = links::find(m_code);
        // A missing entry is answered just like a wrong password.
        if (!row || !links::checkLinkPassword(*row, m_edit->text())) {
            ui::Warn(this, QStringLiteral("密码错误！"), QString());
            m_edit->selectAll();
            m_edit->setFocus();
            return;
        }
        if (m_mode == Mode::Delete) {
            links::remove(m_code);
            emit deleted();
        } else {
            // Hidden before editGranted, so the editor the login dialog opens is not under this
            // one; accept then closes and deletes it.
            hide();
            emit editGranted(m_code);
        }
        accept();
    });
}

} // namespace qx::shell
