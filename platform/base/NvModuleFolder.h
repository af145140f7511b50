// Where the running program and its modules lie: the one lookup the
// programs, the component layer and the dialog library use to find the
// files they ship beside themselves (databases, Material, the class store,
// pictures). Without a Qt application it asks the system (NvModulePath.h,
// which the headless libraries use directly).
#pragma once

#include <string>

// The folder of the running program's executable, without a trailing '/'
// ("/" for the root); "." when it cannot be found.
std::string NvProgramFolder();

// The folder of the module (the program or a shared library) that holds
// the code or data at address, without a trailing '/'; the program's
// folder when it cannot be found.
std::string NvModuleFolder(const void* address);
