// norvalith2: the version-2 program.
#include "ProgramWindows.h"
#include "StartUp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta, LLC"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvalith2"));
    CProgramWindows windows;
    return RunNorvalith2(app, windows);
}
