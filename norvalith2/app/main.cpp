// norvalith2: the version-2 program.
#include "ProgramWindows.h"
#include "StartUp.h"

#include "NvDisplayStart.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // A start with no display ends with one line and status 1.
    CDisplayStart start("norvalith2", argc, argv);
    QApplication app(argc, argv);
    start.Started();
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta, LLC"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvalith2"));
    CProgramWindows windows;
    return RunNorvalith2(app, windows);
}
