// The main program: the application object's start-up, the event loop, and
// the application object's exit.
#include "CNVApp.h"

#include "CAppResources.h"
#include "NvCommandLineExport.h"
#include "NvDisplayStart.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// NORVALITH_INSTANCE names a separate copy of the program (letters and
// digits only, else the standard name): test runs and a second
// installation keep their own first copy.
std::string InstanceNameFromEnvironment()
{
    const char* value = std::getenv("NORVALITH_INSTANCE");
    if (!value) return std::string();
    std::string name(value);
    if (name.empty() || name.size() > 64) return std::string();
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::string();
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    // The command line first, before Qt's application object, which needs a
    // display: the help, the version and a refused option need none, and
    // show no window.
    std::string why;
    const NvCommandLineMode mode = NvReadCommandLine(argc, argv, why);
    switch (mode) {
    case NvCommandLineMode::Help:
        std::cout << NvCommandLineHelp() << std::flush;
        return std::cout ? 0 : 1;
    case NvCommandLineMode::Version:
        std::cout << NvCommandLineVersion() << std::flush;
        return std::cout ? 0 : 1;
    case NvCommandLineMode::Refused:
        std::cerr << "norvalith: " << why << '\n' << NvCommandLineUsage();
        return 1;
    case NvCommandLineMode::Window:
    case NvCommandLineMode::Export:
        break;
    }
    // The exports of the command line show no window: Qt's offscreen
    // platform needs no display, whatever the environment or -platform
    // names, and Qt is handed none of the export's arguments (a FILE after
    // "--" may look like one of Qt's options).
    const bool exportOnly = mode == NvCommandLineMode::Export;
    if (exportOnly) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = exportOnly ? 1 : argc;
    // A window start with no display ends with one line and status 1.
    CDisplayStart start("norvalith", argc, argv, "The exports (--export-gcode, --export-engraved) need none.");
    QApplication app(qtArgc, argv);
    start.Started();
    QApplication::setOrganizationName(QStringLiteral("Corvanta, LLC"));
    QApplication::setApplicationName(QStringLiteral("Norvalith"));
    if (exportOnly) return NvRunCommandLineExport(NvExportArguments(argc, argv), std::cerr);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(CAppResources::LoadIcon(128))));

    CNVAppOptions options;
    options.strInstanceName = InstanceNameFromEnvironment();
    options.bQuitWithMainWindow = true;
    CNVApp theApp(std::move(options));
    if (!theApp.InitInstance(QApplication::arguments())) return theApp.GetExitCode();
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
