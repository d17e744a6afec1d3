/*
 * Creates a QApplication, then runs the registered test classes.
 */
#include "support/TestBackends.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return qxtest::runRegistered(argc, argv);
}
