#include "contracts/Register.h"
#include "masterdata/Register.h"
#include "quotations/Register.h"
#include "reports/ui/Register.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    // The windows are measured against the smallest screen they must fit.
    QTemporaryDir dir;
    qxtest::useSmallScreen(dir);
    QApplication app(argc, argv);
    // The lists' side bars open pick lists and categories through what this installs.
    qx::masterdata::RegisterMasterData();
    qx::quotations::RegisterQuotations();
    qx::contracts::RegisterContracts();
    qx::reports::RegisterReports();
    return qxtest::runRegistered(argc, argv);
}
