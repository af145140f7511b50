// The class store file: keys and values, case rules, and files that cannot
// be read or written.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CNvClassStore.h"
#include "ComTestSupport.h"
#include "NvTestSupport.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(ClassStore, KeepsKeysAndValuesAcrossSaveAndLoad)
{
    CTempDir dir;
    const std::string path = dir.File("store.ini");
    {
        CNvClassStore store(path);
        ASSERT_EQ(store.Load(), NV_S_OK);   // missing file: empty store
        ASSERT_TRUE(store.SetDefault("CLSID\\{A}\\InprocServer32", "/opt/x/mod = 1.ocx"));
        ASSERT_TRUE(store.SetValue("CLSID\\{A}\\InprocServer32", "ThreadingModel", "Apartment"));
        ASSERT_TRUE(store.CreateKey("CLSID\\{A}\\Control"));
        ASSERT_TRUE(store.SetDefault("CLSID\\{B}", "b"));
        ASSERT_EQ(store.Save(), NV_S_OK);
    }
    CNvClassStore store(path);
    ASSERT_EQ(store.Load(), NV_S_OK);
    // Parents come into being with their children; names ignore case.
    EXPECT_TRUE(store.KeyExists("clsid\\{a}"));
    EXPECT_TRUE(store.KeyExists("CLSID\\{A}\\Control"));
    EXPECT_EQ(store.GetDefault("CLSID\\{a}\\inprocserver32"), "/opt/x/mod = 1.ocx");
    std::string v;
    ASSERT_TRUE(store.GetValue("CLSID\\{A}\\InprocServer32", "threadingmodel", v));
    EXPECT_EQ(v, "Apartment");
    EXPECT_FALSE(store.GetValue("CLSID\\{A}", "", v));   // a key without a default value
    EXPECT_EQ(store.SubKeys("CLSID"), (std::vector<std::string>{"{A}", "{B}"}));
    EXPECT_EQ(store.SubKeys("CLSID\\{A}"), (std::vector<std::string>{"Control", "InprocServer32"}));

    // Deleting a key takes its subkeys and nothing else.
    EXPECT_TRUE(store.DeleteKey("CLSID\\{A}"));
    EXPECT_FALSE(store.KeyExists("CLSID\\{A}\\Control"));
    EXPECT_TRUE(store.KeyExists("CLSID\\{B}"));
    EXPECT_FALSE(store.DeleteKey("CLSID\\{A}"));
}

TEST(ClassStore, RefusesNamesAndValuesItCouldNotWriteBack)
{
    CTempDir dir;
    CNvClassStore store(dir.File("store.ini"));
    ASSERT_EQ(store.Load(), NV_S_OK);
    EXPECT_FALSE(store.SetDefault("", "x"));
    EXPECT_FALSE(store.SetDefault("A\\\\B", "x"));
    EXPECT_FALSE(store.SetDefault("A]", "x"));
    EXPECT_FALSE(store.SetDefault("A\nB", "x"));
    EXPECT_FALSE(store.SetValue("A", "na=me", "x"));
    EXPECT_FALSE(store.SetValue("A", "@", "x"));
    EXPECT_FALSE(store.SetDefault("A", "two\nlines"));
    EXPECT_FALSE(store.SetDefault("A", std::string("nul\0byte", 8)));
    EXPECT_FALSE(store.KeyExists("A"));
}

TEST(ClassStore, AFileThatIsNotAStoreIsNeitherReadNorOverwritten)
{
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"value before any key", "@=x\n[A]\n"},
        {"line without equals sign", "[A]\njunk\n"},
        {"unclosed key", "[A\n@=x\n"},
        {"binary", std::string("[A]\n@=\0\x01\x02", 9)},
        {"oversized", "[A]\n@=" + std::string(CNvClassStore::kMaxFileBytes, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        CTempDir dir;
        const std::string path = dir.File("store.ini");
        WriteAll(path, Bytes(c.content));
        CNvClassStore store(path);
        EXPECT_EQ(store.Load(), NV_REGDB_E_READREGDB) << c.name;
        EXPECT_FALSE(store.KeyExists("A")) << c.name;
        store.SetDefault("B", "y");
        EXPECT_EQ(store.Save(), NV_REGDB_E_WRITEREGDB) << c.name;
        EXPECT_EQ(ReadAll(path), Bytes(c.content)) << c.name;
    }
}

TEST(ClassStore, AStoreThatCannotBeWrittenFailsToSave)
{
    CTempDir dir;
    WriteAll(dir.File("plain"), Bytes("x"));
    // Under a plain file (a path no one can create, not even root) and a
    // folder in place of the file.
    const std::string paths[] = {dir.File("plain") + "/store.ini", dir.Path().string()};
    for (const std::string& path : paths) {
        CNvClassStore store(path);
        store.Load();
        store.SetDefault("A", "x");
        EXPECT_EQ(store.Save(), NV_REGDB_E_WRITEREGDB) << path;
    }
}

TEST(ClassStore, LocationComesFromTheEnvironment)
{
    {
        CScopedClassStore scoped;
        EXPECT_EQ(CNvClassStore::DefaultPath(), scoped.Path());
    }
    const char* env = std::getenv(CNvClassStore::kEnvVar);
    if (!env) {
        // Otherwise beside the running program.
        const std::string path = CNvClassStore::DefaultPath();
        EXPECT_EQ(path.substr(path.rfind('/') + 1), "NvClasses.ini");
        EXPECT_NE(path.find("/bin/"), std::string::npos);
    }
}
