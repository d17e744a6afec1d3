/*
 * Builds the main window and connects every menu, toolbar and navigation entry either to a module
 * tab or to a dialog command. Each entry is created through moduleAction, commandAction or
 * plainAction, which record it in m_entries. refreshEnabled later walks that list, enabling module
 * entries whose registry record has a factory and command entries whose command exists. Modules
 * open as pages of a tab control that findMainPgc creates on first use; while it exists, the
 * welcome panel and the Admin password banner are hidden. When the last tab closes, the control
 * goes and the panel returns. showAfterLogin runs after each login. Changing operator, a restore
 * by another copy and closing the window all settle or drop open work first, then emit a signal
 * for the caller.
 */
#include "MainFrm.h"
#include "AboutUsFrm.h"
#include "AppImages.h"
#include "ModuleRegistry.h"
#include "Outside.h"
#include "core/Authority.h"
#include "core/Config.h"
#include "core/Database.h"
#include "core/Session.h"
#include "widgets/MessageBox.h"
#include "widgets/ChangeWatcher.h"
#include "widgets/RecordWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::shell {

namespace {

// Turns a UTF-16 literal into a QString; every Chinese caption, title and message in this file
// goes through it.
QString s(const char16_t *t) { return QString::fromUtf16(t); }

// Natural size of the encouragement picture. ExcitationPanel fixes its label to this size and
// anchors it from the bottom-right corner.
constexpr int kPictureWidth = 670;
constexpr int kPictureHeight = 528;

} // namespace

// The client area behind the module tabs: the encouragement picture in the
// bottom-right corner with the slogan over its upper part.
// The navigation group bar: one header button per group, the open
// group's items below its header, the other headers at the bottom.
class NavGroupBar : public QFrame {
public:
    explicit NavGroupBar(QWidget *parent)
        : QFrame(parent)
    {
        setFrameShape(QFrame::StyledPanel);
        // Headers and scroll areas share one column, each header directly followed by its scroll
        // area. Only the open scroll area is visible and has stretch 1, so the headers after it
        // are pushed to the bottom.
        m_lay = new QVBoxLayout(this);
        m_lay->setContentsMargins(3, 3, 3, 3);
        m_lay->setSpacing(2);
    }
    // Wraps the page in a scroll area and appends a header button for it. The headers are
    // checkable and auto-exclusive, so they behave like radio buttons among the bar's buttons.
    void addGroup(QWidget *page, const QString &title, const QString &headerName)
    {
        auto *header = new QPushButton(title, this);
        header->setObjectName(headerName);
        header->setCheckable(true);
        header->setAutoExclusive(true);
        header->setMinimumHeight(30);
        QFont f = header->font();
        f.setBold(true);
        header->setFont(f);
        // Taken before the lists grow, so it is this group's position in both m_headers and
        // m_pages; for example, the first group gets 0 and the third gets 2.
        const int index = int(m_pages.size());
        connect(header, &QPushButton::clicked, this, [this, index] { setCurrentIndex(index); });
        // The open group scrolls rather than growing the window past the screen.
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setWidget(page);
        // The bar filters each scroll area's events so fitItems re-runs whenever that group opens
        // or changes height.
        scroll->installEventFilter(this);
        m_lay->addWidget(header);
        m_lay->addWidget(scroll, 1);
        m_headers << header;
        m_pages << scroll;
        // m_current is below zero only before the first group, so group 0 opens then. Later adds
        // reapply the current index, which hides the new page; after three adds, group 0 is open
        // and groups 1 and 2 are hidden.
        setCurrentIndex(m_current < 0 ? 0 : m_current);
    }
    // Shows only the scroll area at index and checks only its header. An index outside the lists
    // hides every page and leaves no header checked.
    void setCurrentIndex(int index)
    {
        m_current = index;
        for (int i = 0; i < m_pages.size(); ++i) {
            m_pages[i]->setVisible(i == index);
            m_headers[i]->setChecked(i == index);
        }
    }

    // Height of an item with its picture above its caption.
    static constexpr int kItemHeight = 62;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show is needed as well as Resize because a group that was hidden gets its new height
        // checked as soon as it opens.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            if (auto *scroll = qobject_cast<QScrollArea *>(watched))
                fitItems(scroll);
        return QFrame::eventFilter(watched, event);
    }

private:
    // A group whose items do not all fit under its header on a small screen
    // shows them smaller, picture beside caption, rather than scrolling.
    static void fitItems(QScrollArea *scroll)
    {
        // Only direct QToolButton children of the page count. Hidden items are left out of the
        // height sum but still get the same style, so they match if shown later.
        QWidget *page = scroll->widget();
        QLayout *lay = page ? page->layout() : nullptr;
        if (!lay)
            return;
        const QList<QToolButton *> items = page->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
        int shown = 0;
        for (QToolButton *b : items)
            shown += b->isHidden() ? 0 : 1;
        const QMargins m = lay->contentsMargins();
        // Full height in the large style. For the office group in buildNavigation, with 7 items,
        // spacing 4 and margins 8 and 8, that is 7×62 + 6×4 + 16 = 474. A scroll area 400 high
        // then switches to the compact style.
        const int full = shown * kItemHeight + std::max(0, shown - 1) * lay->spacing() + m.top() + m.bottom();
        const bool compact = full > scroll->height();
        for (QToolButton *b : items) {
            b->setToolButtonStyle(compact ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
            b->setIconSize(compact ? QSize(24, 24) : QSize(32, 32));
            b->setMinimumHeight(compact ? 36 : kItemHeight);
        }
    }

    // m_headers and m_pages are parallel lists indexed by group, and m_pages holds the scroll
    // areas rather than the pages themselves. m_current stays -1 until the first group is added.
    QVBoxLayout *m_lay;
    QList<QPushButton *> m_headers;
    QList<QWidget *> m_pages;
    int m_current = -1;
};

// Places its two labels by hand in resizeEvent, with no layout, so that the slogan always sits
// over the picture's upper part.
class ExcitationPanel : public QWidget {
public:
    explicit ExcitationPanel(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("rzpnlMain"));
        m_img = new QLabel(this);
        m_img->setObjectName(QStringLiteral("imgExcitation"));
        m_img->setPixmap(QPixmap::fromImage(LoadPicture(AppPicture::Excitation)));
        m_img->setFixedSize(kPictureWidth, kPictureHeight);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("lblExcitation"));
        m_label->setWordWrap(true);
        m_label->setContentsMargins(28, 0, 0, 0);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont f = m_label->font();
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        m_label->setFont(f);
    }
    QLabel *picture() const { return m_img; }
    QLabel *slogan() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // For a 1000×700 panel, top = 700 − 528 − 2 = 170 and left = 1000 − 670 = 330, and the
        // slogan goes at (330, 250) with size 470×110. In a dimension where the panel is smaller
        // than the picture, the picture is pinned at 0 and its overflow is cut off by the panel.
        const int top = kPictureHeight < height() ? height() - kPictureHeight - 2 : 0;
        const int left = kPictureWidth < width() ? width() - kPictureWidth : 0;
        m_img->move(left, top);
        m_label->setGeometry(left, top + 80, 470, 110);
    }

private:
    QLabel *m_img;
    QLabel *m_label;
};

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(session().AppTitle);
    resize(1280, 800);

    // One row holds the 150-wide navigation bar and a stretching client column. That column holds
    // the fixed-height banner and the panel; findMainPgc later appends the tab control below them.
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_nav = new NavGroupBar(central);
    m_nav->setObjectName(QStringLiteral("rzgrpbrMain"));
    m_nav->setFixedWidth(150);
    row->addWidget(m_nav);
    m_client = new QWidget(central);
    m_client->setObjectName(QStringLiteral("clientArea"));
    auto *clientLay = new QVBoxLayout(m_client);
    clientLay->setContentsMargins(0, 0, 0, 0);
    // Asked without blocking anything, above the welcome picture (never
    // taking room from a module): the firm may put it off.
    m_adminPassword = new QFrame(m_client);
    m_adminPassword->setObjectName(QStringLiteral("frmAdminPassWord"));
    m_adminPassword->setFrameShape(QFrame::StyledPanel);
    m_adminPassword->setStyleSheet(QStringLiteral("#frmAdminPassWord { background: #fff4d6; }"));
    {
        auto *lay = new QHBoxLayout(m_adminPassword);
        lay->setContentsMargins(10, 4, 6, 4);
        auto *text = new QLabel(s(u"系统管理员 Admin 还没有登录密码，任何人都能以 Admin 登录。现在设置密码吗？"), m_adminPassword);
        text->setObjectName(QStringLiteral("lblAdminPassWord"));
        text->setWordWrap(true);
        lay->addWidget(text, 1);
        auto *set = new QPushButton(s(u"设置密码"), m_adminPassword);
        set->setObjectName(QStringLiteral("btnSetAdminPassWord"));
        auto *later = new QPushButton(s(u"以后再说"), m_adminPassword);
        later->setObjectName(QStringLiteral("btnAdminPassWordLater"));
        lay->addWidget(set);
        lay->addWidget(later);
        // Only the pending flag is cleared; m_adminPasswordAsked stays set, so the banner is not
        // offered again during this run.
        connect(later, &QPushButton::clicked, this, [this] {
            m_adminPasswordPending = false;
            showAdminPasswordAsk();
        });
        connect(set, &QPushButton::clicked, this, [this] {
            m_adminPasswordPending = false;
            showAdminPasswordAsk();
            // The password command is reached through the menu action looked up by its object
            // name, so it keeps that action's authority check. Renaming mniPassWord in buildMenu
            // would silently break this button.
            if (QAction *a = findChild<QAction *>(QStringLiteral("mniPassWord")))
                a->trigger();
        });
    }
    // A fixed vertical policy keeps the banner at its own height, leaving the rest of the column
    // to the panel or the tab control.
    m_adminPassword->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stays hidden until askForAdminPassword sets the pending flag after a login.
    m_adminPassword->hide();
    clientLay->addWidget(m_adminPassword);
    m_panel = new ExcitationPanel(m_client);
    clientLay->addWidget(m_panel, 1);
    row->addWidget(m_client, 1);
    setCentralWidget(central);

    // buildToolBar creates m_webMsg, which the fetcher's handler below writes into. refreshEnabled
    // at the end needs every entry already registered by these four builders.
    buildMenu();
    buildNavigation();
    buildToolBar();
    buildStatusBar();

    // Shift+F12 reveals only the 程序设置 entry. The import-type entry and its separators appear only
    // through revealAppSet(true).
    auto *reveal = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12), this);
    connect(reveal, &QShortcut::activated, this, [this] { setAppSetVisible(true); });

    // A restore on the server by another copy: first a warning, then,
    // once replaced, nothing shown is the set's any more.
    connect(ui::ChangeWatcher::instance(), &ui::ChangeWatcher::restorePending, this, [this](const QString &who) {
        // Warns only while the main window is shown, so nothing appears while the login dialog is
        // up. An empty name falls back to a generic word for another operator.
        if (isVisible())
            ui::Warn(this, s(u"%1正要用备份恢复这个账套：请尽快保存手头的工作并退出。恢复后，没有保存的修改都会丢失。")
                               .arg(who.isEmpty() ? s(u"其他操作员") : who),
                     s(u"账套将被恢复"));
    });
    connect(ui::ChangeWatcher::instance(), &ui::ChangeWatcher::setReplaced, this, [this](const QString &who) {
        if (!isVisible())
            return;
        // Edits are not settled, because the data they show is no longer the set's. The window is
        // hidden and every module dropped before the connection is closed. The warning has no
        // parent because this window is already hidden, and the signal then asks the caller for a
        // fresh login.
        hide();
        closeAllModules();
        Db::close();
        ui::Warn(nullptr, s(u"账套已由%1用备份恢复，刚才显示的数据已不是账套中的数据。请重新登录。")
                              .arg(who.isEmpty() ? s(u"其他操作员") : who),
                 s(u"账套已恢复"));
        emit changeOperatorRequested();
    });
    // Single-shot: showAfterLogin starts it once per run, so the web message is fetched 10 seconds
    // after the first login only.
    m_webMsgTimer = new QTimer(this);
    m_webMsgTimer->setObjectName(QStringLiteral("tmrWebMsg"));
    m_webMsgTimer->setSingleShot(true);
    m_webMsgTimer->setInterval(10000);
    connect(m_webMsgTimer, &QTimer::timeout, this, &TfrmMain::startWebMsg);
    m_fetcher = new WebMsgFetcher(this);
    // The caption is HTML-escaped before display. With a valid link it becomes an anchor pointing
    // at "#", while the real target stays in m_webMsgLink for the label's linkActivated handler.
    connect(m_fetcher, &WebMsgFetcher::received, this, [this](const WebMessage &m) {
        m_webMsgLink = m.link;
        m_webMsg->setText(m.link.isValid() ? QStringLiteral("<a href=\"#\">%1</a>").arg(m.caption.toHtmlEscaped())
                                           : m.caption.toHtmlEscaped());
    });
    // Gives the entries their enabled state before any login; showAfterLogin repeats this after
    // each login.
    refreshEnabled();
}

// ---------------------------------------------------------------- building

QAction *TfrmMain::moduleAction(const char *name, const QString &caption, const QString &tabName)
{
    // The entry is keyed by the module's tab name, so refreshEnabled disables it when the registry
    // has no factory for that name.
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, tabName] { openModule(tabName); });
    m_entries.append({a, Kind::Module, tabName});
    return a;
}

QAction *TfrmMain::commandAction(const char *name, const QString &caption, const QString &authority, const QString &command,
                                 const QStringList &args)
{
    // The authority is checked by runCommand each time the action fires, not here; an empty
    // authority skips the check. The entry is keyed by the command, so refreshEnabled disables it
    // when HasCommand fails.
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, authority, command, args] { runCommand(authority, command, args); });
    m_entries.append({a, Kind::Command, command});
    return a;
}

QAction *TfrmMain::plainAction(const char *name, const QString &caption, std::function<void()> handler)
{
    // Kind::Always entries are never touched by refreshEnabled and stay enabled.
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, std::move(handler));
    m_entries.append({a, Kind::Always, QString()});
    return a;
}

void TfrmMain::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mmMain"));
    auto menu = [](QMenu *parent, const char *name, const QString &title) {
        QMenu *m = parent->addMenu(title);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    // Every pick-list entry runs the same ShowPickListEditor command, with the list type and
    // window title as its two arguments. Every category entry runs ShowCategoryEditor with the
    // kind as its one argument.
    auto pickList = [this](const char *name, const char16_t *caption, const char *code, const char16_t *type, const char16_t *title) {
        return commandAction(name, s(caption), QLatin1String(code), QStringLiteral("ShowPickListEditor"), {s(type), s(title)});
    };
    auto category = [this](const char *name, const char16_t *caption, const char *code, const char16_t *kind) {
        return commandAction(name, s(caption), QLatin1String(code), QStringLiteral("ShowCategoryEditor"), {s(kind)});
    };

    QMenu *sys = bar->addMenu(s(u"系统配置"));
    sys->setObjectName(QStringLiteral("mnuSystem"));
    // This object name is looked up by the Admin banner's set button in the constructor.
    sys->addAction(commandAction("mniPassWord", s(u"修改我的登录密码"), QStringLiteral("S01M01"), QStringLiteral("TfrmPassWord")));
    sys->addAction(plainAction("mniChangeOperator", s(u"变更操作员"), [this] { changeOperator(); }));
    sys->addAction(moduleAction("mniOperatorMng", s(u"管理操作员"), QStringLiteral("TsOperatorMng")));
    sys->addSeparator();
    QMenu *sysSet = menu(sys, "mnuSysSet", s(u"系统配置"));
    sysSet->addAction(commandAction("mniAccount", s(u"帐套属性"), QStringLiteral("S01M05A"), QStringLiteral("TfrmAccount")));
    sysSet->addAction(commandAction("mniBillSet", s(u"单据设置"), QStringLiteral("S01M05B"), QStringLiteral("TfrmBillSet")));
    sysSet->addAction(moduleAction("mniGridStyle", s(u"网格风格"), QStringLiteral("TsGridStyle")));
    QMenu *skinNames = menu(sysSet, "mnuSkins", s(u"系统皮肤"));
    for (const char16_t *n : {u"经典蓝", u"商务灰", u"清新绿", u"典雅紫", u"暖阳橙", u"夜间黑"})
        skinNames->addAction(s(n));
    skinNames->menuAction()->setVisible(false);
    sysSet->addAction(commandAction("mniLog", s(u"操作日志"), QStringLiteral("S01M05E"), QStringLiteral("TfrmLog")));
    sysSet->addAction(moduleAction("mniSqlMng", s(u"后台管理"), QStringLiteral("TsSqlMng")));
    // The separators collected here, like mniImportType and mniAppSet, start hidden and are shown
    // by revealAppSet(true).
    m_revealSeparators << sysSet->addSeparator();
    // Kept in a member so Shift+F12 and the about box can reveal it later.
    m_appSet = commandAction("mniAppSet", s(u"程序设置"), QStringLiteral("S01M05G"), QStringLiteral("TfrmAppSet"));
    sysSet->addAction(m_appSet);
    QMenu *reports = menu(sys, "mnuReportMng", s(u"报表管理"));
    reports->addAction(commandAction("mniRPDesigner", s(u"报表设计"), QStringLiteral("S01M06A01"), QStringLiteral("TfrmRPDesigner")));
    reports->addAction(moduleAction("mniFr3Mng", s(u"报表配置"), QStringLiteral("TsFr3Mng")));
    QMenu *import = menu(sys, "mnuImport", s(u"导入数据"));
    // All four import entries run this one command; the single argument passed with each tells the
    // imports apart.
    const QString importCmd = QStringLiteral("ImportIntoGrid");
    import->addAction(commandAction("mniImportGoods", s(u"导入商品明细资料"), QStringLiteral("S01M07A01"), importCmd, {QStringLiteral("4")}));
    import->addAction(commandAction("mniImportClient", s(u"导入客户明细资料"), QStringLiteral("S01M07A02"), importCmd, {QStringLiteral("9")}));
    import->addAction(commandAction("mniImportSupplier", s(u"导入供应商明细资料"), QStringLiteral("S01M07A03"), importCmd, {QStringLiteral("10")}));
    import->addAction(commandAction("mniImportContact", s(u"导入联系人明细资料"), QStringLiteral("S01M07A04"), importCmd, {QStringLiteral("41")}));
    m_revealSeparators << import->addSeparator();
    // No authority code, so runCommand skips the authority check for this entry.
    m_importType = commandAction("mniImportType", s(u"导入类别资料"), QString(), importCmd, {QStringLiteral("36")});
    import->addAction(m_importType);
    sys->addSeparator();
    sys->addAction(commandAction("mniClearData", s(u"初始化当前数据库"), QStringLiteral("S01M04"), QStringLiteral("TfrmClearData")));
    sys->addAction(commandAction("mniBackup", s(u"备份与恢复数据库"), QStringLiteral("S01M08"), QStringLiteral("TfrmBackupDataBase")));
    sys->addAction(commandAction("mniCopySet", s(u"复制账套到其他数据库"), QStringLiteral("S01M08"), QStringLiteral("TfrmCopySet")));
    sys->addAction(commandAction("mniCompact", s(u"压缩和修复数据库"), QStringLiteral("S01M09"), QStringLiteral("CompactCurrentDatabase")));
    sys->addSeparator();
    sys->addAction(plainAction("mniExit", s(u"退出系统"), [this] { close(); }));
    // Visibility is set here once; these actions stay in m_entries, so refreshEnabled still
    // changes their enabled state but never shows them.
    for (QAction *a : m_revealSeparators)
        a->setVisible(false);
    m_appSet->setVisible(false);
    m_importType->setVisible(false);

    QMenu *base = bar->addMenu(s(u"基础资料"));
    base->setObjectName(QStringLiteral("mnuBase"));
    QMenu *goods = menu(base, "mnuGoodsData", s(u"商品资料管理"));
    goods->addAction(category("mniGoodsType", u"商品类别", "S02M01A01", u"商品"));
    goods->addAction(pickList("mniGoodsUnit", u"商品单位", "S02M01A02", u"商品单位", u"商品资料管理 - [商品单位]"));
    goods->addAction(pickList("mniCurrency", u"交易货币", "S02M01A03", u"交易货币", u"商品资料管理 - [交易货币]"));
    goods->addAction(pickList("mniSafety", u"安全规范", "S02M01A04", u"安全规范", u"商品资料管理 - [安全规范]"));
    goods->addAction(pickList("mniGoodsAttr", u"商品属性", "S02M01A05", u"商品属性", u"商品资料管理 - [商品属性]"));
    QMenu *clients = menu(base, "mnuClientData", s(u"客户资料管理"));
    clients->addAction(category("mniClientType", u"客户类别", "S02M02A01", u"客户"));
    clients->addAction(pickList("mniClientLevel", u"客户等级", "S02M02A02", u"客户等级", u"客户资料管理 - [客户等级]"));
    QMenu *suppliers = menu(base, "mnuSupplierData", s(u"供应资料管理"));
    suppliers->addAction(category("mniSupplierType", u"供应商类别", "S02M03A01", u"供应商"));
    suppliers->addAction(pickList("mniSupplierLevel", u"供应商等级", "S02M03A02", u"供应等级", u"供应资料管理 - [供应等级]"));
    QMenu *shared = menu(base, "mnuSharedData", s(u"共享资料管理"));
    shared->addAction(commandAction("mniPostalArea", s(u"邮政区域"), QStringLiteral("S02M04A01"), QStringLiteral("TfrmPostalArea")));
    shared->addAction(commandAction("mniBankAccount", s(u"银行账户"), QStringLiteral("S02M04A02"), QStringLiteral("TfrmBankAccount")));
    QMenu *firm = menu(base, "mnuFirmData", s(u"企业资料管理"));
    firm->addAction(pickList("mniEmployee", u"雇员资料", "S02M05A02", u"雇员资料", u"企业资料管理 - [雇员资料]"));
    firm->addAction(pickList("mniDept", u"部门资料", "S02M05A01", u"部门资料", u"企业资料管理 - [部门资料]"));
    firm->addAction(pickList("mniStore", u"仓库资料", "S02M05A03", u"仓库资料", u"企业资料管理 - [仓库资料]"));
    firm->addAction(commandAction("mniCompany", s(u"企业资料"), QStringLiteral("S02M05A04"), QStringLiteral("TfrmCompany")));

    QMenu *reportCenter = bar->addMenu(s(u"报表中心"));
    reportCenter->setObjectName(QStringLiteral("mnuReportCenter"));
    for (const char16_t *n : {u"报价报表", u"合同报表", u"样品报表", u"财务报表"})
        reportCenter->addAction(s(n));
    reportCenter->menuAction()->setVisible(false);

    QMenu *tools = bar->addMenu(s(u"辅助应用"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    tools->addAction(plainAction("mniCalc", s(u"计算器"), [this] { StartCalculator(this); }));
    tools->addAction(plainAction("mniNotepad", s(u"记事本"), [this] { StartTextEditor(this); }));

    QMenu *help = bar->addMenu(s(u"系统帮助"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction *helpFile = plainAction("mniHelp", s(u"帮助文件"), [this] { OpenHelp(this); });
    helpFile->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(helpFile);
    help->addAction(plainAction("mniVideo", s(u"视频教程"), [this] { OpenConfiguredPage(this, kCfgVideoUrl, s(u"视频教程")); }));
    help->addAction(plainAction("mniFeedback", s(u"意见反馈"), [this] { OpenFeedbackMail(this); }));
    help->addAction(plainAction("mniHomePage", s(u"访问主页"), [this] { OpenConfiguredPage(this, kCfgHomePageUrl, s(u"主页")); }));
    help->addSeparator();
    help->addAction(plainAction("mniAboutUs", s(u"关于我们"), [this] { showAboutUs(); }));

    QAction *formStyle = commandAction("mniFormStyle", s(u"皮肤"), QString(), QStringLiteral("TfrmFormStyle"));
    formStyle->setVisible(false);
    bar->addAction(formStyle);
    // Each click creates a new QR-code dialog parented to this window and opens it without
    // blocking.
    bar->addAction(plainAction("mniQRcode", s(u"扫码联系"), [this] { (new TfrmQRcode(this))->open(); }));
}

// Builds the groups from a table. An item with a tab opens a module. One with only a command runs
// it with no authority check. One with neither gets a placeholder action that does nothing.
void TfrmMain::buildNavigation()
{
    struct Item {
        const char *name;
        const char16_t *glyph; // of the item's picture
        const char16_t *caption;
        const char *tab;     // module tab, or
        const char *command; // a dialog command
        bool hidden;
    };
    struct Group {
        const char *name;
        const char16_t *caption;
        QList<Item> items;
    };
    const QList<Group> groups{
        {"grpQuote", u"报价管理", {{"nviQuote", u"报", u"报价业务", "TsQuote", nullptr, false},
                                  {"nviSeachQuote", u"查", u"报价查询", "TsSeachQuote", nullptr, false},
                                  {"nviQuoteReport", u"表", u"报价报表", nullptr, nullptr, true}}},
        {"grpPact", u"合同管理", {{"nviPact", u"合", u"合同业务", "TsPact", nullptr, false},
                                 {"nviSeachPact", u"查", u"合同查询", "TsSeachPact", nullptr, false},
                                 {"nviPactReport", u"表", u"合同报表", nullptr, nullptr, true},
                                 {"nviPactWarning", u"警", u"合同预警", nullptr, "TfrmPactWarning", false}}},
        {"grpSample", u"样品管理", {{"nviSample", u"样", u"样品业务", "TsSample", nullptr, false},
                                   {"nviSeachSample", u"查", u"样品查询", "TsSeachSimple", nullptr, false},
                                   {"nviSampleReport", u"表", u"样品报表", nullptr, nullptr, true}}},
        {"grpOffice", u"人事行政", {{"nviSend", u"寄", u"货物寄送", "TsSend", nullptr, false},
                                   {"nviPrivateCar", u"车", u"用车登记", "TsPrivateCar", nullptr, false},
                                   {"nviLeave", u"假", u"请假登记", "TsLeave", nullptr, false},
                                   {"nviTravel", u"差", u"出差申请", "TsTravel", nullptr, false},
                                   {"nviContactLetter", u"函", u"联络函件", "TsContactLetter", nullptr, false},
                                   {"nviEAD", u"卡", u"工卡打印", "TsEAD", nullptr, false},
                                   {"nviLabel", u"签", u"标签打印", "TsLabel", nullptr, false}}},
        {"grpFinance", u"财务辅助", {{"nviCheck", u"票", u"票据打印", "TsCheck", nullptr, false},
                                    {"nviPayAndRec", u"收", u"收支登记", "TsPayAndRec", nullptr, false},
                                    {"nviSignInvoice", u"发", u"发票签收", "TsSignInvoice", nullptr, false},
                                    {"nviWriteOffsBill", u"销", u"单据核销", "TsWriteOffsBill", nullptr, false}}},
        {"grpPurchase", u"采购辅助", {{"nviStockList", u"购", u"物料申购", "TsStockList", nullptr, false}}},
    };
    // Counts across every item of every group, so each navigation tile asks TileIcon for a
    // different colour index.
    int colour = 0;
    for (const Group &g : groups) {
        auto *page = new QWidget(m_nav);
        page->setObjectName(QLatin1String(g.name));
        auto *lay = new QVBoxLayout(page);
        lay->setContentsMargins(6, 8, 6, 8);
        lay->setSpacing(4);
        for (const Item &it : g.items) {
            // For example, nviPactWarning has no tab but has the TfrmPactWarning command, so it
            // becomes a command action. nviQuoteReport has neither and becomes a hidden no-op.
            QAction *a = it.tab ? moduleAction(it.name, s(it.caption), QLatin1String(it.tab))
                       : it.command ? commandAction(it.name, s(it.caption), QString(), QLatin1String(it.command))
                                    : plainAction(it.name, s(it.caption), [] {});
            a->setIcon(TileIcon(s(it.glyph), colour++, 32));
            auto *b = new QToolButton(page);
            b->setObjectName(QLatin1String(it.name) + QStringLiteral("Button"));
            // The button takes its text, icon and enabled state from the action, so refreshEnabled
            // greys out the button together with its action.
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setIconSize(QSize(32, 32));
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setMinimumHeight(NavGroupBar::kItemHeight);
            // Hidden on both the button and the action, so fitItems leaves the item out of its
            // height sum.
            b->setVisible(!it.hidden);
            a->setVisible(!it.hidden);
            lay->addWidget(b);
        }
        // The stretch keeps the items packed under the group header instead of spread over the
        // page.
        lay->addStretch();
        m_nav->addGroup(page, s(g.caption), QLatin1String(g.name) + QStringLiteral("Header"));
    }
}

// The toolbar actions are separate entries from the navigation ones, even where they open the same
// module, and each goes through refreshEnabled on its own.
void TfrmMain::buildToolBar()
{
    QToolBar *tb = addToolBar(s(u"工具栏"));
    tb->setObjectName(QStringLiteral("rztlbr1"));
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setIconSize(QSize(24, 24));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setContextMenuPolicy(Qt::PreventContextMenu);
    // Starts at 2 and rises with every added action, giving each toolbar tile its own colour
    // index.
    int colour = 2;
    auto add = [&](QAction *a, const char *buttonName, const char16_t *glyph, bool visible = true) {
        a->setIcon(TileIcon(s(glyph), colour++, 24));
        tb->addAction(a);
        // widgetForAction returns the button only after addAction, which is why naming comes after
        // adding.
        tb->widgetForAction(a)->setObjectName(QLatin1String(buttonName));
        a->setVisible(visible);
    };
    m_navAction = plainAction("actNavigation", s(u"隐藏导航"), [this] { toggleNavigation(); });
    add(m_navAction, "btnNavigation", u"导");
    tb->addSeparator();
    add(moduleAction("actQuote", s(u"报价管理"), QStringLiteral("TsQuote")), "btnQuote", u"报");
    add(moduleAction("actPact", s(u"合同管理"), QStringLiteral("TsPact")), "btnPact", u"合");
    add(moduleAction("actSearchPact", s(u"合同查询"), QStringLiteral("TsSeachPact")), "btnSearchPact", u"查", false);
    add(moduleAction("actSearchQuote", s(u"报价查询"), QStringLiteral("TsSeachQuote")), "btnSearchQuote", u"查", false);
    add(commandAction("actPactWarning", s(u"合同预警"), QString(), QStringLiteral("TfrmPactWarning")), "btnPactWarning", u"警", false);
    tb->addSeparator();
    add(moduleAction("actGoods", s(u"商品管理"), QStringLiteral("TsGoods")), "btnGoods", u"商");
    add(moduleAction("actClient", s(u"客户管理"), QStringLiteral("TsClient")), "btnClient", u"客");
    add(moduleAction("actSupplier", s(u"供应商管理"), QStringLiteral("TsSupplier")), "btnSupplier", u"供");
    tb->addSeparator();
    add(plainAction("actVideo", s(u"视频教程"), [this] { OpenConfiguredPage(this, kCfgVideoUrl, s(u"视频教程")); }), "btnVideo", u"视");
    add(plainAction("actHomePage", s(u"访问主页"), [this] { OpenConfiguredPage(this, kCfgHomePageUrl, s(u"主页")); }), "btnHomePage", u"主");
    add(plainAction("actNovel", s(u"小说连载"), [this] { OpenConfiguredPage(this, kCfgNovelUrl, s(u"小说连载")); }), "btnNovel", u"书");
    tb->addSeparator();
    add(plainAction("actClose", s(u"退出系统"), [this] { close(); }), "btnClose", u"退");
    // Added after the last separator, so the web message sits at the toolbar's end and starts
    // empty until the fetcher answers.
    m_webMsg = new QLabel(tb);
    m_webMsg->setObjectName(QStringLiteral("lblWebMsg"));
    m_webMsg->setContentsMargins(16, 0, 8, 0);
    m_webMsg->setTextFormat(Qt::RichText);
    // The anchor's "#" href is ignored. Only m_webMsgLink is opened, and only when IsWebAddress
    // accepts it.
    connect(m_webMsg, &QLabel::linkActivated, this, [this] {
        if (IsWebAddress(m_webMsgLink))
            OpenUrl(m_webMsgLink);
    });
    tb->addWidget(m_webMsg);
}

// The operator and path labels sit at the left, with the path taking the spare width. The clock
// and the business-date picker are permanent widgets at the right.
void TfrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("rzstsbrMain"));
    m_operator = new QLabel(bar);
    m_operator->setObjectName(QStringLiteral("fslOperator"));
    m_operator->setMinimumWidth(160);
    m_path = new QLabel(bar);
    m_path->setObjectName(QStringLiteral("fslDataPach"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(m_operator);
    bar->addWidget(m_path, 1);
    m_clock = new QLabel(bar);
    m_clock->setObjectName(QStringLiteral("lblClock"));
    bar->addPermanentWidget(m_clock);
    bar->addPermanentWidget(new QLabel(s(u"业务日期："), bar));
    m_businessDate = new QDateEdit(bar);
    m_businessDate->setObjectName(QStringLiteral("dtpYeWu"));
    m_businessDate->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_businessDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_businessDate->setCalendarPopup(true);
    m_businessDate->setMinimumWidth(128);
    bar->addPermanentWidget(m_businessDate);
    // Only the date part of the session's business date is replaced and its time of day is kept;
    // when the stored value is invalid, the current time is used instead.
    connect(m_businessDate, &QDateEdit::dateChanged, this, [](const QDate &d) {
        QDateTime &bd = session().BusinessDate;
        bd = QDateTime(d, bd.isValid() ? bd.time() : QTime::currentTime());
    });
    // Ticks every second; the direct call fills the label at once instead of leaving it empty for
    // the first second.
    auto *clockTimer = new QTimer(this);
    connect(clockTimer, &QTimer::timeout, this, &TfrmMain::updateClock);
    clockTimer->start(1000);
    updateClock();
}

void TfrmMain::updateClock()
{
    // The Chinese locale makes the dddd part a Chinese weekday name.
    m_clock->setText(QLocale(QLocale::Chinese, QLocale::China).toString(QDateTime::currentDateTime(), QStringLiteral("HH:mm:ss dddd")));
}

// ---------------------------------------------------------------- behaviour

void TfrmMain::refreshEnabled()
{
    // Module entries need a registry record with a factory, and command entries need HasCommand to
    // succeed. Hidden actions are updated too.
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.kind == Kind::Module) {
            const ModuleInfo *m = FindModule(e.key);
            e.action->setEnabled(m && m->factory);
        } else if (e.kind == Kind::Command) {
            e.action->setEnabled(HasCommand(e.key));
        }
    }
}

// Runs after each login and resets the navigation bar to its first group.
void TfrmMain::showAfterLogin(const QDateTime &loginDate)
{
    const SessionState &st = session();
    m_nav->setCurrentIndex(0);
    m_operator->setText(s(u"操作员：") + st.CurrentOperatorName);
    bool hidePath = false, toggleNav = false, showExcitation = false;
    QString slogan;
    // Settings are read under ui::Guard. If reading fails, the defaults stand: the path is shown,
    // the navigation bar is not toggled, and the picture and slogan are hidden.
    ui::Guard(this, [&] {
        hidePath = GetConfigValue(QStringLiteral("S01QP003"));
        toggleNav = GetConfigValue(QStringLiteral("S01QP002"));
        showExcitation = GetConfigValue(QStringLiteral("S02Hl001"));
        slogan = GetConfigText(QStringLiteral("S02Hl003"));
    });
    m_path->setText(hidePath ? s(u"管理员已选择隐藏数据库路径参数。") : s(u"数据库路径：") + st.DatabasePathText);
    // The edition word follows the set: a server set is shared by several machines.
    QString title = st.AppTitle;
    // The replacement happens only when the title contains the exact stand-alone wording.
    if (st.DbMode == 2)
        title.replace(s(u"(单机版)"), s(u"(网络版)"));
    setWindowTitle(title);
    if (toggleNav)
        toggleNavigation();
    m_panel->slogan()->setText(slogan);
    m_panel->slogan()->setVisible(showExcitation);
    m_panel->picture()->setVisible(showExcitation);
    refreshEnabled();
    // The order matters. setDate can fire dateChanged, which writes a mix of old time and new date
    // into the session. The next line then overwrites it with the exact login date and time.
    m_businessDate->setDate(loginDate.date());
    session().BusinessDate = loginDate;
    showMaximized();
    raise();
    activateWindow();
    // The flag keeps later logins from restarting the single-shot timer.
    if (!m_webMsgStarted) {
        m_webMsgStarted = true;
        m_webMsgTimer->start();
    }
    askForAdminPassword();
}

// Once per start, to Admin only (the one who can set it from here), while
// Admin's stored password is empty.
void TfrmMain::askForAdminPassword()
{
    // Any other operator, or an Admin already asked during this run, gets the pending flag cleared
    // and the banner hidden.
    const SessionState &st = session();
    if (m_adminPasswordAsked || st.CurrentOperatorName != QLatin1String("Admin")) {
        m_adminPasswordPending = false;
        showAdminPasswordAsk();
        return;
    }
    bool empty = false;
    // If the query fails under the guard, empty stays false and m_adminPasswordAsked stays unset,
    // so the next Admin login queries again. The same happens when Admin has a password.
    ui::Guard(this, [&] {
        empty = QueryValue(QStringLiteral("select OperatorPassWord from DicOperator where OperatorCode = ?"),
                           {st.CurrentOperatorCode})
                    .toString()
                    .isEmpty();
    });
    if (!empty)
        return;
    m_adminPasswordAsked = true;
    m_adminPasswordPending = true;
    showAdminPasswordAsk();
}

// Called whenever the pending flag or the tab control changes: the banner shows only while pending
// and while no module tab control exists.
void TfrmMain::showAdminPasswordAsk() { m_adminPassword->setVisible(m_adminPasswordPending && !m_pgc); }

void TfrmMain::toggleNavigation()
{
    // Uses isVisibleTo rather than isVisible, so the toggle works while the main window itself is
    // hidden, as during showAfterLogin before showMaximized.
    const bool visible = !m_nav->isVisibleTo(this);
    m_nav->setVisible(visible);
    m_navAction->setText(visible ? s(u"隐藏导航") : s(u"显示导航"));
}

// Returns the existing tab control or creates it on first need. Creating it hides the welcome
// panel and, through showAdminPasswordAsk, the banner.
QTabWidget *TfrmMain::findMainPgc()
{
    if (m_pgc)
        return m_pgc;
    m_pgc = new QTabWidget(m_client);
    m_pgc->setObjectName(QStringLiteral("pgcMain"));
    m_pgc->setTabPosition(QTabWidget::South);
    m_pgc->setTabsClosable(true);
    m_pgc->setDocumentMode(true);
    m_pgc->setIconSize(QSize(16, 16));
    connect(m_pgc, &QTabWidget::tabCloseRequested, this, &TfrmMain::closeTab);
    // Appended after the hidden panel, so the control takes the client column's free height.
    m_client->layout()->addWidget(m_pgc);
    m_panel->hide();
    showAdminPasswordAsk();
    return m_pgc;
}

void TfrmMain::openModule(const QString &tabName)
{
    // An unknown module, or one without a factory, does nothing at all.
    const ModuleInfo *info = FindModule(tabName);
    if (!info || !info->factory)
        return;
    const ModuleInfo m = *info;
    ui::Guard(this, [&] {
        if (!m.authority.isEmpty() && LacksAuthority(m.authority, true))
            return;
        EnsurePickers(m.pickers);
        QTabWidget *pgc = findMainPgc();
        // Pages are keyed by tab name, and each page's object name is that name. A second open
        // reuses the page, and closeTab relies on the matching name to drop the key.
        QWidget *page = m_pages.value(m.tabName);
        if (!page) {
            page = new QWidget(pgc);
            page->setObjectName(m.tabName);
            auto *lay = new QVBoxLayout(page);
            lay->setContentsMargins(0, 0, 0, 0);
            m_pages.insert(m.tabName, page);
            // With a non-negative tabImage, the tab icon is a 16-pixel tile showing the caption's
            // first character in that colour.
            pgc->addTab(page, m.tabImage >= 0 ? TileIcon(m.caption.left(1), m.tabImage, 16) : QIcon(), m.caption);
            // The page becomes current before the factory runs, so the module is built in the
            // visible tab.
            pgc->setCurrentWidget(page);
            // A module that fails to build leaves its tab empty until closed.
            QWidget *form = m.factory(page);
            // A null form leaves the empty page and tab in place until the user closes it.
            if (form) {
                // Re-parents a form the factory built under another parent, so deleting the page
                // also deletes the form.
                if (form->parentWidget() != page)
                    form->setParent(page);
                lay->addWidget(form);
                form->show();
                // A module's own 关闭 closes its tab (after the click has returned).
                if (form->metaObject()->indexOfSignal("closeRequested()") >= 0) {
                    // The string-based connect reaches any module that declares closeRequested(),
                    // whatever its type. Queuing it lets the module's click handler return before
                    // its page is deleted. The property tells closeModulePage which page to close.
                    connect(form, SIGNAL(closeRequested()), this, SLOT(closeModulePage()), Qt::QueuedConnection);
                    form->setProperty("qxModulePage", QVariant::fromValue(static_cast<QObject *>(page)));
                }
            }
        }
        // Selects the tab by caption, which also covers reopening an existing page.
        for (int i = 0; i < pgc->count(); ++i)
            if (pgc->tabText(i) == m.caption)
                pgc->setCurrentIndex(i);
    });
}

void TfrmMain::runCommand(const QString &authority, const QString &command, const QStringList &args)
{
    // A command that does not exist does nothing, and no authority check is made.
    if (!HasCommand(command))
        return;
    ui::Guard(this, [&] {
        if (!authority.isEmpty() && LacksAuthority(authority, true))
            return;
        RunCommand(command, this, args);
    });
}

void TfrmMain::closeModulePage()
{
    // Works only when called as a slot from a module form carrying the qxModulePage property. A
    // page that is already gone gives index -1 and nothing is closed.
    auto *page = qobject_cast<QWidget *>(sender() ? sender()->property("qxModulePage").value<QObject *>() : nullptr);
    if (!m_pgc || !page)
        return;
    const int index = m_pgc->indexOf(page);
    if (index >= 0)
        closeTab(index);
}

void TfrmMain::closeTab(int index)
{
    // An out-of-range index, or no tab control, is ignored.
    if (!m_pgc || index < 0 || index >= m_pgc->count())
        return;
    QWidget *page = m_pgc->widget(index);
    // If the page refuses to settle its edits, the tab is kept and brought to the front.
    if (!ui::SettleEdits(page)) {
        m_pgc->setCurrentIndex(index);
        return;
    }
    m_pgc->removeTab(index);
    m_pages.remove(page->objectName());
    delete page;
    // After the last tab, the whole control goes and the welcome panel and possibly the banner
    // come back.
    if (m_pgc->count() == 0) {
        // Called from the tab bar's own signal: the control goes once it returns.
        QTabWidget *pgc = m_pgc;
        // The member is cleared first so later calls create a fresh control, and the object name
        // is cleared so a lookup for pgcMain cannot find the dying one before deleteLater runs.
        m_pgc = nullptr;
        pgc->setObjectName(QString());
        pgc->hide();
        pgc->deleteLater();
        m_panel->show();
        showAdminPasswordAsk();
    }
}

bool TfrmMain::settleAllModules()
{
    // Tabs are settled in order, and the first refusal selects that tab and stops.
    for (int i = 0; m_pgc && i < m_pgc->count(); ++i) {
        if (!ui::SettleEdits(m_pgc->widget(i))) {
            m_pgc->setCurrentIndex(i);
            return false;
        }
    }
    // Record windows of their own (a document opened from a list) hold
    // edits too: leaving the program asks for them as well.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Only other visible top-level windows are asked. The first one that refuses is raised and
        // the check stops; the result is true only when everything settled.
        if (w == this || !w->isVisible())
            continue;
        if (!ui::SettleEdits(w)) {
            w->raise();
            w->activateWindow();
            return false;
        }
    }
    return true;
}

void TfrmMain::closeAllModules()
{
    // Drops every page without settling edits, so callers settle first (changeOperator) or mean to
    // discard (the restore handler).
    if (!m_pgc)
        return;
    while (m_pgc->count() > 0) {
        QWidget *page = m_pgc->widget(0);
        m_pgc->removeTab(0);
        delete page;
    }
    m_pages.clear();
    // Deleted at once rather than later: neither caller here runs inside one of the tab control's
    // own signals.
    delete m_pgc;
    m_pgc = nullptr;
    m_panel->show();
    showAdminPasswordAsk();
}

void TfrmMain::changeOperator()
{
    bool refused = true;
    // If the authority check fails under the guard, refused stays true, so nothing happens.
    ui::Guard(this, [&] { refused = LacksAuthority(QStringLiteral("S01M02"), true); });
    // An operator without S01M02, or an edit that refuses to settle, keeps the current session
    // open.
    if (refused || !settleAllModules())
        return;
    hide();
    closeAllModules();
    emit changeOperatorRequested();
}

void TfrmMain::setAppSetVisible(bool visible) { m_appSet->setVisible(visible); }

void TfrmMain::revealAppSet(bool withImport)
{
    m_appSet->setVisible(true);
    // With withImport, the hidden import-type entry and both collected separators are shown as
    // well; without it, only 程序设置 appears.
    if (withImport) {
        m_importType->setVisible(true);
        for (QAction *a : std::as_const(m_revealSeparators))
            a->setVisible(true);
    }
}

void TfrmMain::showAboutUs()
{
    // The callback handed to the about box reveals the settings and import entries whenever the
    // box calls it.
    auto *about = new TfrmAboutUs([this] { revealAppSet(true); }, this);
    about->open();
}

void TfrmMain::startWebMsg()
{
    QString url, key;
    // Any failure reading the two settings ends the attempt silently.
    try {
        url = GetConfigText(QLatin1String(kCfgWebMsgUrl)).trimmed();
        key = GetConfigText(QLatin1String(kCfgWebMsgKey));
    } catch (...) {
        return; // the web message never shows an error
    }
    // Both settings must be non-empty; fromUserInput also accepts an address typed without a
    // scheme.
    if (!url.isEmpty() && !key.isEmpty())
        m_fetcher->fetch(QUrl::fromUserInput(url), key);
}

// Also reached without the shortcut, when the window is not the active one.
void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // Modifiers must equal Shift exactly, so Ctrl+Shift+F12 falls through to the base handler.
    if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::ShiftModifier) {
        setAppSetVisible(true);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A refusal to settle edits keeps the window open.
    if (!settleAllModules()) {
        event->ignore();
        return;
    }
    event->accept();
    // Accepting only closes the window; ending the program is left to whoever handles
    // exitRequested.
    emit exitRequested();
}

} // namespace qx::shell
