// The class store's save in the save table (tests/support/SaveFaults.h):
// against a read-only folder, a read-only file, a full disk and a kill
// while it writes, the old store stays as it was, with its permission
// bits, and nothing stays beside it; a new store takes the umask, another
// user's link in a shared folder is refused and another user's store
// stays that user's.
#include "CNvClassStore.h"
#include "NvTestSupport.h"
#include "SaveFaults.h"

#include <gtest/gtest.h>

TEST(ClassStoreSaves, TheSaveTable)
{
    CTempDir dir;
    int round = 0;
    const std::string old = "; Norvalith class store\n[CLSID\\{0}]\n@=old\n";
    nvtest::RunSaveTable({"class store", "classes.ini",
                          [&](const std::string& path) {
                              CNvClassStore store(path);
                              if (store.Load() != NV_S_OK) return false;
                              store.SetDefault("CLSID\\{1}", "round " + std::to_string(++round));
                              return store.Save() == NV_S_OK;
                          },
                          std::vector<std::uint8_t>(old.begin(), old.end())},
                         dir.File("table"));
}
