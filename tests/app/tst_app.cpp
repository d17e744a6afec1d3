// The whole program on a laptop: logged in, the main window maximised on a
// 1366×768 screen under a desktop panel and a title bar, every module tab
// opened in turn. Each must fit (the main window never grows past the
// screen), show every control, and sit at rest once shown.
#include "support/Fit.h"
#include "support/TestBackends.h"

#include "admin/Register.h"
#include "contracts/Register.h"
#include "core/AccountSet.h"
#include "core/DataFolder.h"
#include "core/Database.h"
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

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

using namespace qx;
using namespace qx::shell;

namespace {

// The screen's height less a desktop panel (40) and the window's title bar
// (28), which the offscreen platform does not draw.
constexpr QSize kScreen{1366, 768 - 40 - 28};

} // namespace

class LaptopTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<Shell> m_shell;
    QStringList m_said;

    TfrmMain *mainWin() const { return m_shell->mainWindow(); }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<qxtest::ScratchDb>(qxtest::isPostgres());
        DataFolder::ensure();
        if (qxtest::isPostgres()) {
            LinkRow row = *links::find(QStringLiteral("001"));
            row.LinksMode = QLatin1String(kLinksModePostgres);
            row.LinksServer = m_db->params().server();
            row.LinksDB = m_db->params().database;
            row.LinksUser = m_db->params().user;
            links::save(row, m_db->params().password);
        }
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
        QTest::addColumn<QString>("tab");
        for (const ModuleInfo &m : Modules())
            if (m.factory)
                QTest::newRow(qPrintable(m.caption + QStringLiteral(" ") + m.tabName)) << m.tabName;
    }
    void everyModuleFits()
    {
        QFETCH(QString, tab);
        m_said.clear();
        QCOMPARE(mainWin()->screen()->availableGeometry().size(), kScreen);
        mainWin()->showMaximized();
        QTRY_COMPARE(mainWin()->frameGeometry().size(), kScreen);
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
        QVERIFY2(min.height() <= kScreen.height() && min.width() <= kScreen.width(),
                 qPrintable(QStringLiteral("main window minimum %1×%2").arg(min.width()).arg(min.height())));
        QVERIFY2(mainWin()->frameGeometry().height() <= kScreen.height(), qPrintable(QString::number(mainWin()->frameGeometry().height())));
        QStringList problems = qxtest::fitProblems(page);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QString busiest;
        const int passes = qxtest::idlePasses(1000, &busiest);
        QVERIFY2(passes < 200, qPrintable(QStringLiteral("%1 layout passes in a second, most in %2").arg(passes).arg(busiest)));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qxtest::useSmallScreen(dir, kScreen);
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
