/*
 * Calls keepMemoryPrivate before QApplication exists, then returns runProgram's result.
 */
#include "startup/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    keepMemoryPrivate();
    QApplication app(argc, argv);
    return runProgram(app);
}
