// The component class store (NvClasses.ini): the file read, then every key
// and value walked as the module loader looks them up.
#include "CNvClassStore.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <string>
#include <vector>

namespace {

void Walk(const CNvClassStore& store, const std::string& key, int depth, int& visits)
{
    if (depth > 8 || ++visits > 2000) return;
    std::string value;
    store.GetValue(key, "", value);
    store.GetValue(key, "ThreadingModel", value);
    for (const std::string& sub : store.SubKeys(key)) Walk(store, key + "\\" + sub, depth + 1, visits);
}

}  // namespace

NV_FUZZ_TARGET(class_store)
{
    const std::string path = NvFuzzFile("NvClasses.ini", data, size);
    CNvClassStore store(path);
    if (store.Load() != 0) return 0;
    int visits = 0;
    Walk(store, "CLSID", 0, visits);
    Walk(store, "TypeLib", 0, visits);
    store.GetDefault("NVLevelsCtrl.NVLevelsCtrl.1\\CLSID");
    return 0;
}
