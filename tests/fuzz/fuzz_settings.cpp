// The program's settings file: everything start-up reads from it (options,
// machine and material choices, view settings, the window placement and the
// tool bars' state), with the databases of a scratch program folder.
#include "CAppEnvironment.h"
#include "CProfile.h"
#include "CScreenInfo.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <cstdio>
#include <filesystem>
#include <string>

NV_FUZZ_TARGET(settings)
{
    NvFuzzQuietQt();
    static const std::string root = [] {
        const std::string folder = NvFuzzSubfolder("settings-env");
        std::filesystem::create_directories(folder + "program");
        return folder;
    }();
    static int serial = 0;
    // A new file name each time: the settings layer keeps what it read of
    // a file it knows.
    const std::string name = "settings-" + std::to_string(++serial) + ".ini";
    const std::string path = NvFuzzFile(name.c_str(), data, size);
    {
        CProfile::CScopedFile file(path);
        CAppEnvironment env;
        env.Init(root + "program/", CScreenInfo(), root + "user");
        env.LoadSettings();
        env.LoadViewSettings();
        env.FreeWindowPlacement();
    }
    std::remove(path.c_str());
    return 0;
}
