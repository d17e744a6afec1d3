// The whole program on a laptop: logged in, the main window maximised on a
// 1366×768 screen under a desktop panel and a title bar, and on a
// 1920×1080 one at 125 % and 150 %, every module tab opened in turn. Each
// must fit (the main window never grows past the screen), show every
// control, and sit at rest once shown.
#include "support/Fit.h"
#include "support/Modal.h"
#include "support/TestBackends.h"

#include "admin/Register.h"
#include "contracts/Register.h"
#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Database.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "followup/Register.h"
#include "masterdata/Register.h"
#include "quotations/Register.h"
#include "records/Register.h"
#include "reports/ui/Register.h"
#include "shell/Application.h"
#include "shell/LoginFrm.h"
#include "shell/MainFrm.h"
#include "shell/MaintenanceFrm.h"
#include "shell/ModuleRegistry.h"
#include "shell/SettingsFrm.h"
#include "shell/SqlMngFrm.h"
#include "widgets/MessageBox.h"
#include "core/DataSet.h"
#include "widgets/RecordWindow.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

using namespace qx;
using namespace qx::shell;

namespace {

// What a maximised window has of a screen: its height less a desktop panel
// (40) and the window's title bar (28), which the offscreen platform does
// not draw.
QSize windowArea(const qxtest::LaptopScreen &s)
{
    return s.logical - QSize(0, 40 + 28);
}

const qxtest::LaptopScreen &laptopScreen(const QString &name)
{
    for (const qxtest::LaptopScreen &s : qxtest::laptopScreens())
        if (QString::fromUtf8(s.name) == name)
            return s;
    return qxtest::laptopScreens().first();
}

// Edge by edge within a pixel: a scaled window's frame is rounded to whole
// device pixels.
bool sameArea(const QRect &a, const QRect &b)
{
    return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1 && qAbs(a.right() - b.right()) <= 1
           && qAbs(a.bottom() - b.bottom()) <= 1;
}

// A data column "screen" with a row per laptop screen and each of `rows`.
template <typename AddRow>
void perScreen(AddRow addRow)
{
    for (const qxtest::LaptopScreen &s : qxtest::laptopScreens())
        addRow(QString::fromUtf8(s.name));
}

QWidget *closeButtonOf(QTabWidget *tabs, QWidget *page)
{
    const int i = tabs->indexOf(page);
    QWidget *b = tabs->tabBar()->tabButton(i, QTabBar::RightSide);
    return b ? b : tabs->tabBar()->tabButton(i, QTabBar::LeftSide);
}

} // namespace

class LaptopTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<Shell> m_shell;
    QStringList m_said;

    TfrmMain *mainWin() const { return m_shell->mainWindow(); }

    // Maximises the main window on the named laptop screen; the checks of
    // Fit.h measure against it from now on.
    bool maximiseOn(const QString &name)
    {
        QScreen *screen = nullptr;
        for (QScreen *s : QGuiApplication::screens())
            if (s->name() == name)
                screen = s;
        if (!screen)
            return false;
        qxtest::checkAgainst(laptopScreen(name));
        if (mainWin()->screen() != screen) {
            mainWin()->showNormal();
            mainWin()->windowHandle()->setScreen(screen);
            mainWin()->move(screen->availableGeometry().topLeft());
        }
        mainWin()->showMaximized();
        return QTest::qWaitFor([&] { return sameArea(mainWin()->frameGeometry(), screen->availableGeometry()); });
    }
    QSize screenArea() const { return mainWin()->screen()->availableGeometry().size(); }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<qxtest::ScratchDb>(qxtest::isPostgres());
        qxtest::prepareDataFolderForStart(*m_db);
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            m_said << m.text;
            return false;
        });
        session() = SessionState();
        m_shell = std::make_unique<Shell>();
        m_shell->start();
        TfrmLogin *login = m_shell->loginDialog();
        QVERIFY(login->isVisible());
        login->selectCode(QStringLiteral("001"));
        login->findChild<QComboBox *>(QStringLiteral("cbbUser"))->setEditText(QStringLiteral("Admin"));
        QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
        QVERIFY(mainWin()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(mainWin()));
    }
    void cleanupTestCase()
    {
        m_shell.reset();
        ui::SetMessageHook(nullptr);
        Db::close();
        m_db.reset();
    }

    void everyModuleFits_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("tab");
        perScreen([](const QString &screen) {
            for (const ModuleInfo &m : Modules())
                if (m.factory)
                    QTest::newRow(qPrintable(screen + QStringLiteral(" ") + m.caption + QStringLiteral(" ") + m.tabName)) << screen << m.tabName;
        });
    }
    void everyModuleFits()
    {
        QFETCH(QString, screen);
        QFETCH(QString, tab);
        m_said.clear();
        QVERIFY(maximiseOn(screen));
        const QSize area = screenArea();
        QCOMPARE(area, windowArea(laptopScreen(screen)));
        mainWin()->openModule(tab);
        QTabWidget *pgc = mainWin()->pgcMain();
        QVERIFY2(pgc && pgc->currentWidget() && pgc->currentWidget()->objectName() == tab, qPrintable(m_said.join(QLatin1Char('|'))));
        QPointer<QWidget> page = pgc->currentWidget();
        // The next module starts from a main window without this one.
        auto close = qScopeGuard([this, page] {
            if (page && mainWin()->pgcMain())
                mainWin()->closeTab(mainWin()->pgcMain()->indexOf(page));
        });
        QTest::qWait(100);
        // The main window keeps to the screen: no module raises its minimum past it.
        const QSize min = mainWin()->minimumSizeHint().expandedTo(mainWin()->minimumSize());
        if (qEnvironmentVariableIsSet("QX_DEBUG_MIN"))
            for (QWidget *w : mainWin()->findChildren<QWidget *>())
                if (w->isVisible() && w->minimumSizeHint().height() > 250)
                    qDebug() << w->metaObject()->className() << w->objectName() << w->minimumSizeHint() << w->minimumSize();
        QVERIFY2(min.height() <= area.height() && min.width() <= area.width(),
                 qPrintable(QStringLiteral("main window minimum %1×%2").arg(min.width()).arg(min.height())));
        QVERIFY2(mainWin()->frameGeometry().height() <= area.height() + 1, qPrintable(QString::number(mainWin()->frameGeometry().height())));
        QStringList problems = qxtest::fitProblems(page);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // At rest, maximised and squeezed to its smallest.
        for (bool smallest : {false, true}) {
            if (smallest) {
                mainWin()->showNormal();
                mainWin()->resize(mainWin()->minimumSizeHint().expandedTo(mainWin()->minimumSize()));
            }
            QString busiest;
            const int passes = qxtest::idlePasses(1000, &busiest);
            QVERIFY2(passes < 200, qPrintable(QStringLiteral("%1%2 layout passes in a second, most in %3")
                                                  .arg(smallest ? QStringLiteral("at its minimum size: ") : QString())
                                                  .arg(passes).arg(busiest)));
        }
        mainWin()->showMaximized();
    }

    // The windows that were cramped on a laptop show the values they
    // typically hold whole: a firm's full name, a document number, a bank,
    // an account, a waybill; and their grids show rows enough to work in.
    void crampedWindowsShowTheirValues_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("boxes"); // objectName=sample
        QTest::addColumn<QStringList>("grids"); // objectName=rows; "list" is a register's own list
        const QString firm = QStringLiteral("北京华星电气有限公司");
        const QString number = QStringLiteral("%1=") + QStringLiteral("#%2"); // the document number of a table
        perScreen([&](const QString &screen) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(screen + QLatin1Char(' ') + QString::fromUtf8(name))) << screen;
            };
            row("票据打印") << "TsCheck"
                                  << QStringList{number.arg(QStringLiteral("edtPjACode"), QStringLiteral("TCheck")),
                                                 QStringLiteral("edtPjType=银行承兑汇票"), QStringLiteral("edtPjFkComp=") + firm,
                                                 QStringLiteral("edtPjSkComp=") + firm, QStringLiteral("edtPjSCode=XII 04581207"),
                                                 QStringLiteral("edtPjFkBank=中国工商银行北京朝阳支行"), QStringLiteral("edtPjSkBank=中国建设银行杭州滨江支行"),
                                                 QStringLiteral("edtPjFkZh=3305 0161 6200 0000 0001"), QStringLiteral("edtPjSkZh=6222 0210 0112 3456 789"),
                                                 QStringLiteral("edtPjCnMoney=壹拾贰万叁仟肆佰伍拾陆元柒角捌分"),
                                                 QStringLiteral("edtPjMoney=123,456.78"), QStringLiteral("edtPjCurrency=人民币"),
                                                 QStringLiteral("edtPjResult=已经兑付"), QStringLiteral("edtPjWFSubjects=银行存款"),
                                                 QStringLiteral("edtPjDFSubjects=应付账款"), QStringLiteral("edtPjAccessMethods=转账"),
                                                 QStringLiteral("edtPjFkCity=哈尔滨市"), QStringLiteral("edtPjSkCity=哈尔滨市"),
                                                 QStringLiteral("edtPjFkProvince=黑龙江省"), QStringLiteral("edtPjSkProvince=黑龙江省"),
                                                 QStringLiteral("edtPjFkCountry=中国"), QStringLiteral("edtPjSkCountry=中国")}
                                  << QStringList{QStringLiteral("list=3")};
            row("货物寄送") << "TsSend"
                                  << QStringList{number.arg(QStringLiteral("edtSendCode"), QStringLiteral("TSend")),
                                                 QStringLiteral("edtSendSjComp=") + firm, QStringLiteral("edtSendJjComp=") + firm,
                                                 QStringLiteral("edtSendNo=SF1402 5566 7788 9"), QStringLiteral("edtSendSjTel=0571-8888 6666"),
                                                 QStringLiteral("edtSendJjTel=010-6543 2100 转 8012"),
                                                 QStringLiteral("edtSendSjAddress=杭州市滨江区江南大道 88 号"),
                                                 QStringLiteral("edtSendType=快递"), QStringLiteral("edtSendComp=顺丰速运"),
                                                 QStringLiteral("edtSendSjMobile=139 0000 1111"), QStringLiteral("edtSendJjProvince=黑龙江省"),
                                                 QStringLiteral("edtSendJjCity=哈尔滨市"), QStringLiteral("edtSendSjPerson=欧阳晓明")}
                                  << QStringList{QStringLiteral("list=3")};
            row("网格风格") << "TsGridStyle" << QStringList{}
                                  << QStringList{QStringLiteral("dbgrdhGrid1=5"), QStringLiteral("dbgrdhPreview=5")};
            row("后台管理") << "TsSqlMng" << QStringList{} << QStringList{QStringLiteral("dbgrdhResult=5")};
            // Item and component lines side by side under a short header.
            for (const char *name : {"报价管理", "合同管理"})
                row(name) << (qstrcmp(name, "报价管理") == 0 ? "TsQuote" : "TsPact") << QStringList{}
                          << QStringList{QStringLiteral("dbgrdhTQuoItem=5"), QStringLiteral("dbgrdhTQuoItems=5")};
            row("收支登记") << "TsPayAndRec" << QStringList{} << QStringList{QStringLiteral("list=3"), QStringLiteral("dbgrdhTPayAndRecs=3")};
        });
    }
    void crampedWindowsShowTheirValues()
    {
        QFETCH(QString, screen);
        QFETCH(QString, tab);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, grids);
        QVERIFY(maximiseOn(screen));
        mainWin()->openModule(tab);
        QPointer<QWidget> page = mainWin()->pgcMain() ? mainWin()->pgcMain()->currentWidget() : nullptr;
        QVERIFY(page && page->objectName() == tab);
        auto close = qScopeGuard([this, page] {
            if (page && mainWin()->pgcMain())
                mainWin()->closeTab(mainWin()->pgcMain()->indexOf(page));
        });
        QTest::qWait(100);
        QList<std::pair<QString, QString>> samples;
        for (const QString &b : std::as_const(boxes)) {
            const QString name = b.section(QLatin1Char('='), 0, 0);
            QString sample = b.section(QLatin1Char('='), 1);
            if (sample.startsWith(QLatin1Char('#'))) {
                TvnRecNo rec;
                rec.BillDate = QDateTime(QDate(2026, 12, 14), QTime());
                sample = MakeBillNo(rec, sample.mid(1));
            }
            samples.append({name, sample});
        }
        QList<std::pair<QString, int>> rows;
        for (const QString &g : std::as_const(grids)) {
            QString name = g.section(QLatin1Char('='), 0, 0);
            if (name == QLatin1String("list")) {
                auto *w = page->findChild<ui::RecordWindow *>();
                QVERIFY(w);
                name = w->grid()->objectName();
            }
            rows.append({name, g.section(QLatin1Char('='), 1).toInt()});
        }
        // Under load the last layout pass may come after the first look.
        QStringList problems;
        auto look = [&] {
            problems = qxtest::cutValues(page, samples) + qxtest::shortGrids(page, rows) + qxtest::fitProblems(page);
            return problems.isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(look(), qPrintable(problems.join(QLatin1Char('\n'))), 3000);
    }

    // Every group of the navigation bar shows all its items without
    // scrolling, whichever is open.
    void navigationGroupsShowEveryItem_data()
    {
        QTest::addColumn<QString>("screen");
        perScreen([](const QString &screen) { QTest::newRow(qPrintable(screen)) << screen; });
    }
    void navigationGroupsShowEveryItem()
    {
        QFETCH(QString, screen);
        QVERIFY(maximiseOn(screen));
        const QList<QPushButton *> headers = mainWin()->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^grp.*Header$")));
        QVERIFY(headers.size() >= 6);
        for (QPushButton *header : headers) {
            QTest::mouseClick(header, Qt::LeftButton);
            QTest::qWait(20);
            const QString group = header->objectName().chopped(6);
            auto *scroll = mainWin()->findChild<QScrollArea *>(group + QStringLiteral("Scroll"));
            QVERIFY2(scroll && scroll->isVisible(), qPrintable(group));
            QVERIFY2(!scroll->verticalScrollBar()->isVisible(), qPrintable(group + QStringLiteral(" scrolls")));
            const QRect shown = scroll->viewport()->rect();
            for (QToolButton *item : scroll->widget()->findChildren<QToolButton *>()) {
                if (item->isHidden())
                    continue;
                const QRect at(item->mapTo(scroll->viewport(), QPoint(0, 0)), item->size());
                QVERIFY2(shown.contains(at), qPrintable(item->objectName()));
                QVERIFY2(item->fontMetrics().horizontalAdvance(item->text()) <= item->width(), qPrintable(item->objectName()));
            }
        }
        QTest::mouseClick(headers.first(), Qt::LeftButton);
    }

    // Qt's own file dialog speaks Chinese: a folder's type is "文件夹", and
    // the date column holds its title and the dates it shows.
    void fileDialogShowsFoldersAndDates()
    {
        QVERIFY(maximiseOn(QString::fromUtf8(qxtest::laptopScreens().first().name)));
        mainWin()->openModule(QStringLiteral("TsSend"));
        QPointer<QWidget> page = mainWin()->pgcMain() ? mainWin()->pgcMain()->currentWidget() : nullptr;
        QVERIFY(page);
        auto close = qScopeGuard([this, page] {
            if (page && mainWin()->pgcMain())
                mainWin()->closeTab(mainWin()->pgcMain()->indexOf(page));
        });
        auto *shipments = page->findChild<ui::RecordWindow *>();
        QVERIFY(shipments);
        QTRY_VERIFY(shipments->data()->isOpen());
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("资料")));
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.path()); // the export dialog opens here
        // A desktop whose font is a little larger than the offscreen one.
        const QFont font = QApplication::font();
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() + 2);
        QApplication::setFont(larger);
        auto back = qScopeGuard([before, font] {
            QDir::setCurrent(before);
            QApplication::setFont(font);
        });
        QString type, date, cut;
        qxtest::ModalDriver driver([&](QWidget *d) {
            auto *tree = d->findChild<QTreeView *>(QStringLiteral("treeView"));
            if (tree && QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) > 0; }, 3000)) {
                const QModelIndex row = tree->model()->index(0, 0, tree->rootIndex());
                type = row.siblingAtColumn(2).data().toString();
                date = row.siblingAtColumn(3).data().toString();
                QHeaderView *header = tree->header();
                const int title = header->fontMetrics().horizontalAdvance(header->model()->headerData(3, Qt::Horizontal).toString());
                const int text = tree->fontMetrics().horizontalAdvance(date);
                if (header->sectionSize(3) < std::max(title, text) + 8 || header->sectionViewportPosition(3) + header->sectionSize(3) > header->width())
                    cut = QStringLiteral("%1 px for “%2”").arg(header->sectionSize(3)).arg(date);
            }
            qxtest::pressEscape(d);
        });
        m_said.clear();
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("btnExport")), Qt::LeftButton);
        QVERIFY2(driver.seen() && !driver.leftOpen(), qPrintable(m_said.join(QLatin1Char('|'))));
        QCOMPARE(type, QStringLiteral("文件夹"));
        QVERIFY(!date.isEmpty());
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // 操作日志: the department box holds a department's full name, as the
    // name boxes beside it hold theirs.
    void logDialogShowsDepartments_data()
    {
        QTest::addColumn<QString>("screen");
        perScreen([](const QString &screen) { QTest::newRow(qPrintable(screen)) << screen; });
    }
    void logDialogShowsDepartments()
    {
        QFETCH(QString, screen);
        QVERIFY(maximiseOn(screen));
        QStringList problems;
        qxtest::ModalDriver driver([&](QWidget *d) {
            problems = qxtest::cutValues(d, {{QStringLiteral("cbbLogODept"), QStringLiteral("总经理办公室")},
                                             {QStringLiteral("cbbLogOName"), QStringLiteral("Administrator")},
                                             {QStringLiteral("edtLogACode"), QStringLiteral("O03Y03A2B13B5")}})
                       + qxtest::fitProblems(d);
            qxtest::pressEscape(d);
        });
        RunCommand(QStringLiteral("TfrmLog"), mainWin(), {});
        QVERIFY(driver.seen() && !driver.leftOpen());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Every dialog of the menus fits the laptop's screen and closes by Esc
    // and by its title bar's close button, leaving the program as it was.
    void everyDialogFitsAndCloses_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("way");
        const QList<std::pair<const char *, QStringList>> commands = {
            {"TfrmPassWord", {}}, {"TfrmAccount", {}}, {"TfrmBillSet", {}}, {"TfrmAppSet", {}}, {"TfrmClearData", {}},
            {"TfrmBackupDataBase", {}}, {"TfrmPostalArea", {}}, {"TfrmBankAccount", {}}, {"TfrmCompany", {}},
            {"TfrmFormStyle", {}}, {"TfrmPactWarning", {}}, {"TfrmFjCalc", {}}, {"TfrmKeTi", {}},
            {"ShowCategoryEditor", {QStringLiteral("商品")}},
            {"ShowPickListEditor", {QStringLiteral("商品单位"), QStringLiteral("商品资料管理 - [商品单位]")}}};
        perScreen([&](const QString &screen) {
            for (const auto &[command, args] : commands)
                for (const char *way : {"Esc", "title bar"})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3 %4").arg(screen, QLatin1String(command), args.value(0), QLatin1String(way))))
                        << screen << QString::fromLatin1(command) << args << QString::fromLatin1(way);
        });
    }
    void everyDialogFitsAndCloses()
    {
        QFETCH(QString, screen);
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(QString, way);
        if (!HasCommand(command))
            QSKIP("not registered");
        QVERIFY(maximiseOn(screen));
        QStringList problems;
        QSize size;
        auto closeIt = [&](QWidget *d) {
            problems = qxtest::fitProblems(d);
            size = d->frameGeometry().size();
            if (way == QLatin1String("Esc"))
                qxtest::pressEscape(d);
            else
                qxtest::closeByTitleBar(d);
        };
        const QWidgetList before = QApplication::topLevelWidgets();
        qxtest::ModalDriver driver(closeIt);
        RunCommand(command, mainWin(), args);
        QWidget *own = nullptr;
        if (!driver.seen()) {
            // A window of its own rather than a modal dialog.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && !before.contains(w) && w != mainWin() && !qobject_cast<QMenu *>(w))
                    own = w;
            if (!own)
                QSKIP("opens no window of its own");
            QVERIFY(QTest::qWaitForWindowExposed(own));
            QPointer<QWidget> guard(own);
            closeIt(own);
            QTRY_VERIFY(!guard || !guard->isVisible());
        } else {
            QVERIFY2(!driver.leftOpen(), "the dialog stayed open");
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY2(size.width() <= screenArea().width() + 1 && size.height() <= screenArea().height() + 1,
                 qPrintable(QStringLiteral("%1×%2").arg(size.width()).arg(size.height())));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(mainWin()->isVisible());
    }

    // A quote being typed is not thrown away by closing its tab, changing
    // the operator or closing the program: each asks "是否保存修改？", and
    // 取消 leaves everything as it was; 不保存 on the tab closes it.
    void unsavedEditsAskFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("tab's close button") << "tab";
        QTest::newRow("变更操作员") << "operator";
        QTest::newRow("program's close button") << "program";
        QTest::newRow("退出系统") << "exit";
    }
    void unsavedEditsAskFirst()
    {
        QFETCH(QString, way);
        QVERIFY(maximiseOn(QString::fromUtf8(qxtest::laptopScreens().first().name)));
        mainWin()->openModule(QStringLiteral("TsQuote"));
        QTabWidget *pgc = mainWin()->pgcMain();
        QVERIFY(pgc);
        QPointer<QWidget> page = pgc->currentWidget();
        auto close = qScopeGuard([this, page] {
            if (page && mainWin()->pgcMain())
                if (auto *w = page->findChild<ui::RecordWindow *>(); w && w->isEditing())
                    w->cmdCancel();
            if (page && mainWin()->pgcMain())
                mainWin()->closeTab(mainWin()->pgcMain()->indexOf(page));
        });
        auto *quote = page->findChild<ui::RecordWindow *>();
        QVERIFY(quote);
        QAbstractButton *add = quote->findChild<QAbstractButton *>(QStringLiteral("btnNew"));
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(quote->isEditing());
        m_said.clear(); // the hook answers 取消
        if (way == QLatin1String("tab")) {
            QWidget *x = closeButtonOf(pgc, page);
            QVERIFY(x);
            QTest::mouseClick(x, Qt::LeftButton);
        } else if (way == QLatin1String("operator")) {
            QAction *change = mainWin()->findChild<QAction *>(QStringLiteral("mniChangeOperator"));
            QVERIFY(change);
            change->trigger();
        } else if (way == QLatin1String("exit")) {
            QAction *exit = mainWin()->findChild<QAction *>(QStringLiteral("mniExit"));
            QVERIFY(exit);
            exit->trigger();
        } else {
            QVERIFY(!mainWin()->close());
        }
        QCOMPARE(m_said, QStringList{QStringLiteral("是否保存修改？")});
        QVERIFY(page);
        QVERIFY(quote->isEditing());
        QVERIFY(mainWin()->isVisible());
        QCOMPARE(pgc->currentWidget(), page.data());
        if (way != QLatin1String("tab"))
            return;
        // The real box this time: 不保存 closes the tab, nothing is written.
        ui::SetMessageHook(nullptr);
        auto hook = qScopeGuard([this] {
            ui::SetMessageHook([this](const ui::MessageRecord &m) {
                m_said << m.text;
                return false;
            });
        });
        const int quotes = QueryValue(QStringLiteral("select count(*) from TQuo")).toInt();
        qxtest::ModalDriver driver([](QWidget *box) { QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("btnDiscardChanges")), Qt::LeftButton); });
        QTest::mouseClick(closeButtonOf(pgc, page), Qt::LeftButton);
        QVERIFY(driver.seen() && !driver.leftOpen());
        QTRY_VERIFY(!page);
        QCOMPARE(QueryValue(QStringLiteral("select count(*) from TQuo")).toInt(), quotes);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    QList<qxtest::ScreenSpec> screens;
    for (const qxtest::LaptopScreen &s : qxtest::laptopScreens())
        screens.append({QString::fromUtf8(s.name), windowArea(s), s.scale});
    qxtest::useScreens(dir, screens);
    QApplication app(argc, argv);
    SetUpApplication();
    RegisterSettingsCommands();
    RegisterMaintenanceCommands();
    RegisterSqlMng();
    admin::RegisterAdmin();
    masterdata::RegisterMasterData();
    quotations::RegisterQuotations();
    contracts::RegisterContracts();
    followup::RegisterFollowup();
    records::RegisterRecords();
    reports::RegisterReports();
    LaptopTests t;
    return qxtest::runOnBackends(&t, argc, argv);
}

#include "tst_app.moc"
