// Where the running program and the module holding an address lie on disk,
// asked of the system alone (no Qt), so that the headless libraries can use
// it too. Every lookup of the programs' own folders goes through here: the
// platform's NvProgramFolder and NvModuleFolder, version 2's program
// folders and the component layer's module path.
#pragma once

#include <string>

// The folder of the running program's executable, without a trailing '/'
// ("/" for the root); "" when the system does not tell.
std::string NvRunningProgramFolder();

// The file of the module (the program or a shared library) that holds the
// code or data at address: a shared library by the path the loader loaded
// it from, the program by the file the system runs (whatever word started
// it); "" when no module holds it.
std::string NvModuleFileAt(const void* address);

// The same file as an absolute path without links or "." and ".." parts;
// the loader's name when that cannot be resolved, "" when no module holds
// the address.
std::string NvModulePathAt(const void* address);

// The folder part of a file path, without a trailing '/': "/" for a file in
// the root, "." for a bare name.
std::string NvFolderOfPath(const std::string& path);
