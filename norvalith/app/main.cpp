// The main program: the application object's start-up, the event loop, and
// the application object's exit.
#include "CNVApp.h"

#include "CAppResources.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvanta, LLC"));
    QApplication::setApplicationName(QStringLiteral("Norvalith"));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(CAppResources::LoadIcon(128))));

    CNVApp theApp;
    if (!theApp.InitInstance(QApplication::arguments())) return theApp.GetExitCode();
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
