#include "masterdata/Register.h"
#include "followup/Register.h"
#include "reports/ui/Register.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    // The windows are measured against the smallest screen they must fit:
    // an offscreen run gets a 1366×768 screen instead of Qt's 800×800.
    QTemporaryDir dir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && dir.isValid()) {
        QFile cfg(dir.filePath(QStringLiteral("screen.json")));
        if (cfg.open(QIODevice::WriteOnly)
            && cfg.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})") > 0) {
            cfg.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + cfg.fileName().toLocal8Bit());
        }
    }
    QApplication app(argc, argv);
    // The lists' side bars open pick lists and categories through what this installs.
    qx::masterdata::RegisterMasterData();
    qx::followup::RegisterFollowup();
    qx::reports::RegisterReports();
    return qxtest::runRegistered(argc, argv);
}
