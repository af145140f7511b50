/*
 * Looks folders up through Qt once the application object exists and through the system before
 * that; a module that cannot be located falls back to the program's folder.
 */
#include "NvModuleFolder.h"

#include "NvModulePath.h"

#include <QCoreApplication>

std::string NvProgramFolder()
{
    std::string dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath().toStdString()
                                                   : NvRunningProgramFolder();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir.empty() ? std::string(".") : dir;
}

std::string NvModuleFolder(const void* address)
{
    const std::string file = NvModuleFileAt(address);
    return file.empty() ? NvProgramFolder() : NvFolderOfPath(file);
}
