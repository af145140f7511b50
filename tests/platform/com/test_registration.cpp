// Registering the levels control module into a class store and removing it
// again, through its exports, the loader and the register tool.
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include "CNvClassStore.h"
#include "CNvComModule.h"
#include "ComTestSupport.h"
#include "NvComHost.h"

namespace {

const std::string kLevelsModule = NV_LEVELS_MODULE;
const std::string kCtrlKey = "CLSID\\{27D593D5-1811-4FDC-AA27-14667DAB8820}";
const std::string kPageKey = "CLSID\\{18E0C924-1A56-4BA1-B507-0842D916F438}";
const std::string kLib = "TypeLib\\{75E41DB9-1550-4F56-9E68-565FD1262453}";
const std::string kDisp = "Interface\\{51E6A3C4-837D-4AE6-A29D-00891C4743E7}";
const std::string kEvents = "Interface\\{948A2228-9770-4A60-A8C2-72E4AF629808}";
const std::string kProgId = "NVLEVELSCTRL.NVLevelsCtrlCtrl.1";

// Reads the store again from disk, so the tests see what was really saved and not what some object
// still holds in memory. EXPECT is used because the function returns a value.
CNvClassStore LoadStore(const std::string& path)
{
    CNvClassStore store(path);
    EXPECT_EQ(store.Load(), NV_S_OK);
    return store;
}

// A missing value fails the test and names its key, but the test goes on, so one run reports all
// the values that are wrong.
std::string Value(const CNvClassStore& store, const std::string& key, const std::string& name = "")
{
    std::string v;
    EXPECT_TRUE(store.GetValue(key, name, v)) << key << " " << name;
    return v;
}

}  // namespace

TEST(Registration, WritesEveryKeyOfTheControlThePageAndTheTypeLibrary)
{
    CScopedClassStore scoped;
    // The second argument chooses the direction: false registers the module, true unregisters it.
    ASSERT_EQ(NvRegisterModule(kLevelsModule, false), NV_S_OK);
    const CNvClassStore store = LoadStore(scoped.Path());

    EXPECT_EQ(Value(store, kCtrlKey), "NVLevelsCtrl Control");
    EXPECT_EQ(Value(store, kCtrlKey + "\\InprocServer32"), kLevelsModule);
    EXPECT_EQ(Value(store, kCtrlKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Value(store, kCtrlKey + "\\ProgID"), kProgId);
    EXPECT_EQ(Value(store, kCtrlKey + "\\ToolboxBitmap32"), kLevelsModule + ", 1");
    EXPECT_EQ(Value(store, kCtrlKey + "\\MiscStatus"), "0");
    // Numbers are stored as decimal text, so the flags 0x20191 must read as "131473".
    EXPECT_EQ(Value(store, kCtrlKey + "\\MiscStatus\\1"), std::to_string(0x20191));
    EXPECT_EQ(Value(store, kCtrlKey + "\\TypeLib"), "{75E41DB9-1550-4F56-9E68-565FD1262453}");
    EXPECT_EQ(Value(store, kCtrlKey + "\\Version"), "1.0");
    EXPECT_TRUE(store.KeyExists(kCtrlKey + "\\Control"));
    EXPECT_EQ(Value(store, kProgId), "NVLevelsCtrl Control");
    EXPECT_EQ(Value(store, kProgId + "\\CLSID"), "{27D593D5-1811-4FDC-AA27-14667DAB8820}");

    EXPECT_EQ(Value(store, kPageKey), "NVLevelsCtrl Property Page");
    EXPECT_EQ(Value(store, kPageKey + "\\InprocServer32"), kLevelsModule);
    // The property page is registered by class id alone. It gets no ProgID, neither under its
    // class key nor as a key at the root.
    EXPECT_FALSE(store.KeyExists(kPageKey + "\\ProgID"));
    EXPECT_FALSE(store.KeyExists("NVLEVELSCTRL.NVLevelsCtrlPropPage.1"));

    EXPECT_EQ(Value(store, kLib + "\\1.0"), "NVLevelsCtrl ActiveX Control module");
    EXPECT_EQ(Value(store, kLib + "\\1.0\\0\\linux64"), kLevelsModule);
    EXPECT_EQ(Value(store, kLib + "\\1.0\\FLAGS"), "0");
    // The help folder is the module's path up to, but without, its last slash.
    EXPECT_EQ(Value(store, kLib + "\\1.0\\HELPDIR"), kLevelsModule.substr(0, kLevelsModule.rfind('/')));
    EXPECT_EQ(Value(store, kDisp), "_DNVLevelsCtrl");
    EXPECT_EQ(Value(store, kDisp + "\\TypeLib"), "{75E41DB9-1550-4F56-9E68-565FD1262453}");
    EXPECT_EQ(Value(store, kEvents), "_DNVLevelsCtrlEvents");

    // The loader finds the class both ways.
    CNvGuid clsid;
    // Goes from the ProgID back to the class id through the host, which shows that the keys
    // checked above are the ones it reads.
    ASSERT_EQ(NvCLSIDFromProgID(kProgId, &clsid), NV_S_OK);
    EXPECT_EQ(clsid.ToString(), "{27D593D5-1811-4FDC-AA27-14667DAB8820}");
    EXPECT_EQ(NvCLSIDFromProgID("NVLEVELSCTRL.Nothing.1", &clsid), NV_CO_E_CLASSSTRING);
}

TEST(Registration, UnregisterRemovesWhatRegisterWroteAndKeepsTheRest)
{
    CScopedClassStore scoped;
    {
        // An entry of some other module, which must survive both the registration and the removal.
        // The inner scope ends this store object before the module writes to the same file.
        CNvClassStore store(scoped.Path());
        store.SetDefault("CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", "/other.so");
        ASSERT_EQ(store.Save(), NV_S_OK);
    }
    ASSERT_EQ(NvRegisterModule(kLevelsModule, false), NV_S_OK);
    ASSERT_EQ(NvRegisterModule(kLevelsModule, true), NV_S_OK);
    const CNvClassStore store = LoadStore(scoped.Path());
    for (const std::string& key : {kCtrlKey, kPageKey, kLib, kDisp, kEvents, kProgId})
        EXPECT_FALSE(store.KeyExists(key)) << key;
    EXPECT_EQ(Value(store, "CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32"), "/other.so");

    // A type library that is not registered cannot be unregistered.
    EXPECT_EQ(NvRegisterModule(kLevelsModule, true), NV_SELFREG_E_TYPELIB);
}

TEST(Registration, AStoreThatCannotBeWrittenGivesTheTypeLibraryCode)
{
    CTempDir dir;
    WriteAll(dir.File("plain"), {'x'});
    // Two paths that cannot be written whatever the user's rights: one treats a plain file as a
    // folder, the other names a folder as the store file. Permission bits alone would not stop a
    // root user.
    const std::string unwritable[] = {dir.File("plain") + "/classes.ini", dir.Path().string()};
    for (const std::string& path : unwritable) {
        CScopedClassStore scoped(path);
        EXPECT_EQ(NvRegisterModule(kLevelsModule, false), NV_SELFREG_E_TYPELIB) << path;
        EXPECT_EQ(NvRegisterModule(kLevelsModule, true), NV_SELFREG_E_TYPELIB) << path;
    }
    // A store file that is not a store is kept as it is.
    CScopedClassStore scoped;
    WriteAll(scoped.Path(), {'j', 'u', 'n', 'k', '\n'});
    EXPECT_EQ(NvRegisterModule(kLevelsModule, false), NV_SELFREG_E_TYPELIB);
    // Registering must fail before it writes; otherwise a file that belongs to something else
    // would be replaced by a store.
    EXPECT_EQ(ReadAll(scoped.Path()), (std::vector<std::uint8_t>{'j', 'u', 'n', 'k', '\n'}));
}

namespace {

// A module of this test program whose one class cannot be registered: its
// ProgID cannot be written to the store.
constinit CNvFactoryList g_testFactories;

class CUnregistrableFactory : public CNvObjectFactory {
public:
    // Hands g_testFactories to its base. The test gives the same list to its module, and that is
    // how the module comes to this factory. The line break in the ProgID is what makes the
    // registration fail, since the store is a text file of one entry to a line.
    CUnregistrableFactory()
        : CNvObjectFactory(g_testFactories, CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-000000000001}"),
                           "Bad\nProgID")
    {
    }
    // Removal reports success whatever it finds, so UnregisterServer can clean up after a
    // registration that stopped halfway.
    bool UpdateRegistry(bool reg, CNvClassStore& store, const std::string& path) override
    {
        if (!reg) {
            UnregisterClass(store, Clsid(), ProgId());
            return true;
        }
        return RegisterControlClass(store, Clsid(), ProgId(), "Test", path, 1, 0, CNvGuid(), "1.0");
    }

protected:
    // Registration needs no instance of the class, so there is nothing to create or destroy.
    INvUnknown* CreateObject() override { return nullptr; }
    void DestroyObject(INvUnknown*) override {}
};

// Has no interfaces and no classes, so registering it succeeds and the factory is left as the one
// step that can fail.
const CNvTypeLib& TestTypeLib()
{
    static const CNvTypeLib lib{CNvGuid::FromString("{5C0E1D3A-0000-4000-8000-000000000002}"),
                                "TestLib", 1, 0, "Test library", "", {}, {}};
    return lib;
}

// Stands for this program when the module needs an address inside itself; it is never called.
void AnyFunctionOfThisProgram() {}

}  // namespace

TEST(Registration, AClassThatCannotBeRegisteredGivesTheClassCode)
{
    CScopedClassStore scoped;
    CUnregistrableFactory factory;
    CNvComModule module(g_testFactories, TestTypeLib(),
                        reinterpret_cast<const void*>(&AnyFunctionOfThisProgram));
    EXPECT_EQ(module.RegisterServer(), NV_SELFREG_E_CLASS);
    // The type library went in before the class failed.
    EXPECT_TRUE(LoadStore(scoped.Path()).KeyExists("TypeLib\\{5C0E1D3A-0000-4000-8000-000000000002}\\1.0"));
    // Succeeds although the class never went in: the type library is there to be removed, and the
    // factory's removal returns true.
    EXPECT_EQ(module.UnregisterServer(), NV_S_OK);
}

TEST(Registration, RegisterToolRegistersAndUnregisters)
{
    CTempDir dir;
    const QString store = QString::fromStdString(dir.File("tool.ini"));
    // Runs the tool as a process of its own and returns its exit code. Output is read only after
    // the process has ended, with standard output first and the error output joined to it, so a
    // test can look for a code in either. A null out leaves the text unread.
    auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Under the address sanitizer a leak report at exit would change the exit code that the
        // test checks, so leak detection is turned off for the child process.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p.setProcessEnvironment(env);
        p.start(NV_REGSVR_TOOL, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString out;
    EXPECT_EQ(run({"--store", store, QString::fromStdString(kLevelsModule)}, &out), 0) << out.toStdString();
    {
        // Opened anew after each run of the tool, since the tool changes the file from another
        // process.
        CNvClassStore s(store.toStdString());
        ASSERT_EQ(s.Load(), NV_S_OK);
        EXPECT_EQ(s.GetDefault(kCtrlKey + "\\InprocServer32"), kLevelsModule);
    }
    EXPECT_EQ(run({"-u", "--store", store, QString::fromStdString(kLevelsModule)}, &out), 0) << out.toStdString();
    {
        CNvClassStore s(store.toStdString());
        ASSERT_EQ(s.Load(), NV_S_OK);
        EXPECT_FALSE(s.KeyExists(kCtrlKey));
    }
    // Failures: the module's code, a missing module, a usage error.
    EXPECT_EQ(run({"-u", "--store", store, QString::fromStdString(kLevelsModule)}, &out), 1);
    EXPECT_TRUE(out.contains("0x80040200")) << out.toStdString();
    // The module file does not exist, and the tool prints the code for a module not found in place
    // of one from the module.
    EXPECT_EQ(run({"--store", store, QString::fromStdString(dir.File("none.ocx"))}, &out), 1);
    EXPECT_TRUE(out.contains("0x8007007E")) << out.toStdString();
    // Without arguments there is nothing to do; exit code 2 sets a usage error apart from a failed
    // registration.
    EXPECT_EQ(run({}, nullptr), 2);
}
