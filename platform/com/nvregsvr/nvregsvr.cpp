// nvregsvr: registers an in-process component module in the class store, or
// removes it, by calling the module's DllRegisterServer or
// DllUnregisterServer.
//
//   nvregsvr [-u] [--store FILE] MODULE
//
// --store names the class store file (otherwise NV_CLASS_STORE, otherwise
// NvClasses.ini beside this program). Exit status 0 on success, 1 when the
// module's answer is an error, 2 for a usage error.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CNvClassStore.h"
#include "NvComHost.h"
#include "NvFormat.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: nvregsvr [-u] [--store FILE] MODULE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    std::string store;
    std::string module;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-u" || arg == "--unregister") unregister = true;
        else if (arg == "--store" && i + 1 < argc) store = argv[++i];
        else if (!arg.empty() && arg[0] == '-') return Usage();
        else if (module.empty()) module = arg;
        else return Usage();
    }
    if (module.empty()) return Usage();
    if (!store.empty()) setenv(CNvClassStore::kEnvVar, store.c_str(), 1);

    char resolved[PATH_MAX];
    const std::string path = realpath(module.c_str(), resolved) ? std::string(resolved) : module;
    const char* fn = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const NVHRESULT hr = NvRegisterModule(path, unregister);
    if (NvFailed(hr)) {
        std::fprintf(stderr, "%s\n",
                     NvFormat("nvregsvr: %s in %s failed: 0x%08X", fn, path.c_str(),
                              static_cast<unsigned>(hr)).c_str());
        return 1;
    }
    std::printf("%s\n", NvFormat("nvregsvr: %s in %s succeeded (%s).", fn, path.c_str(),
                                 CNvClassStore::DefaultPath().c_str()).c_str());
    return 0;
}
