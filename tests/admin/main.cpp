#include "admin/Register.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qxtest::useSmallScreen(dir);
    QApplication app(argc, argv);
    qx::admin::RegisterAdmin();
    return qxtest::runRegistered(argc, argv);
}
