/*
 * Test runner entry: applies the small-screen setup in a temporary directory before the
 * QApplication exists, registers the master data, records and reports modules, then runs every
 * registered test.
 */
#include "masterdata/Register.h"
#include "records/Register.h"
#include "reports/ui/Register.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QTemporaryDir screen;
    qxtest::useSmallScreen(screen);
    QApplication app(argc, argv);
    qx::masterdata::RegisterMasterData();
    qx::records::RegisterRecords();
    qx::reports::RegisterReports();
    return qxtest::runRegistered(argc, argv);
}
