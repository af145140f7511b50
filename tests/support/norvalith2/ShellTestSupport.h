// The shell tests' fixture: a fresh program state over the shipped program
// folder (build/bin2, only read) and a scratch data folder, the 1024 x 768
// design screen, recorded help, a fixed free-space figure, an end hook
// that records the end of the program instead of ending the test, and the
// test's own maker of the main windows (CTestWindows: a window a test
// program can make is set per kind with SetWindowLoader).
#pragma once

#include "CForm.h"
#include "CFormTimer.h"
#include "CProgram.h"
#include "ExitApplication.h"
#include "FormsServices.h"
#include "FormsStatus.h"
#include "FormsTestSupport.h"
#include "MachineLibrary.h"
#include "Navigation.h"
#include "Nv2Strings.h"
#include "NvTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// Waits for the Show event of the form of a name and then runs an action on
// it from the event loop that showed it (a modal form's own loop). It goes
// once it has acted, or when the test ends.
class CShowWatch : public QObject {
public:
    CShowWatch(std::string name, std::function<void(CForm*)> action)
        : m_name(std::move(name)), m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~CShowWatch() override { qApp->removeEventFilter(this); }

    // The watches still waiting.
    static std::vector<QPointer<CShowWatch>>& Pending()
    {
        static std::vector<QPointer<CShowWatch>> pending;
        return pending;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || m_acting) return false;
        auto* form = qobject_cast<CForm*>(object);
        if (!form || form->Name() != m_name) return false;
        m_acting = true;
        QPointer<CForm> shown(form);
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                m_acting = false;
                if (!shown || !shown->isVisible()) return;      // gone again: wait for its next showing
                qApp->removeEventFilter(this);
                const auto action = std::move(m_action);
                deleteLater();
                action(shown);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::string m_name;
    std::function<void(CForm*)> m_action;
    bool m_acting = false;
};

// The main windows of a test: each kind by the loader the test set for it,
// else by the maker of the program's own windows when the test program has
// one (ProgramWindowsForTheRest: the whole-program tests), else none, which
// fails the test.
class CTestWindows final : public IMainWindowMaker {
public:
    using Loader = std::function<CForm*()>;

    CForm* LoadWindow(MainWindow kind) override
    {
        const auto it = m_loaders.find(kind);
        if (it != m_loaders.end()) {
            const Loader loader = it->second;   // a loader may set others
            return loader();
        }
        if (IMainWindowMaker* program = ProgramWindowsForTheRest()) return program->LoadWindow(kind);
        ADD_FAILURE() << "this test program has no window of kind " << static_cast<int>(kind);
        return nullptr;
    }

    // The loader for the kind (none: an empty loader).
    void Set(MainWindow kind, Loader loader)
    {
        if (loader) m_loaders[kind] = std::move(loader);
        else m_loaders.erase(kind);
    }

    // The program's own maker, where a test program links every window.
    static IMainWindowMaker*& ProgramWindowsForTheRest()
    {
        static IMainWindowMaker* program = nullptr;
        return program;
    }

    // The maker of the fixture running now.
    static CTestWindows*& Current()
    {
        static CTestWindows* current = nullptr;
        return current;
    }

private:
    std::map<MainWindow, Loader> m_loaders;
};

inline const std::string kProgramDir = std::string(NV2_PROGRAM_DIR) + "/";

// A machine for a test library.
inline nv2::MachineLibraryEntry Machine(const char* name, float watts, std::vector<float> lenses,
                                        std::vector<int> dpis, float maxSpeed = 40, float turn = 0.06f)
{
    nv2::MachineLibraryEntry e;
    e.Name = name;
    e.LaserWatts = watts;
    e.MaxSpeed = maxSpeed;
    e.TurnTime = turn;
    e.LensCount = static_cast<std::int16_t>(lenses.size());
    for (std::size_t i = 0; i < lenses.size() && i < 10; ++i) e.LensSpots[i] = lenses[i];
    e.DpiCount = static_cast<std::int16_t>(dpis.size());
    for (std::size_t i = 0; i < dpis.size() && i < 10; ++i) e.Dpis[i] = static_cast<std::int16_t>(dpis[i]);
    return e;
}

inline void WriteLibrary(const std::string& path, const std::vector<nv2::MachineLibraryEntry>& machines,
                         const char* signature = nv2::kDefaultMachineSignature)
{
    nv2::MachineLibrary lib;
    lib.Entries = machines;
    WriteAll(path, nv2::BuildMachineFile(lib, signature));
}

// Copies the shipped program folder (without the sample photographs) so a
// test may take files away or change them. Its TEMP is left out: it holds
// the working files of the copies that ran there (another user's, private
// to them), not the program.
inline void CopyProgramFolder(const std::filesystem::path& to, const std::filesystem::path& from = kProgramDir)
{
    namespace fs = std::filesystem;
    for (auto e = fs::recursive_directory_iterator(from); e != fs::recursive_directory_iterator(); ++e) {
        const fs::path rel = fs::relative(e->path(), from);
        const std::string top = rel.begin()->string();
        if (top == "SAMPLES" || top == "norvalith2" || top == "TEMP") {
            e.disable_recursion_pending();
            continue;
        }
        if (e->is_directory()) fs::create_directories(to / rel);
        else if (e->is_regular_file()) fs::copy_file(e->path(), to / rel, fs::copy_options::overwrite_existing);
    }
}

class CShellTest : public ::testing::Test {
public:
    void SetUp() override
    {
        CTestWindows::Current() = &mainWindows;
        Nv2AddProgramStrings();
        m_previousProbe = SetFreeDiskProbe([](const std::string&) { return std::uint64_t(512) * 1048576; });
        m_previousEnd = SetEndProgramHook([this] { ++ends; });
        CForm::SetDefaultExitRoutine(ExitApplication);
        FreeSpaceMonitor = 0;
        UseProgramFolder(kProgramDir);
    }

    void TearDown() override
    {
        // A window a test prepared for may not have come (the test's
        // answers kept it away); its watch ends with the test.
        for (QPointer<CShowWatch>& watch : CShowWatch::Pending()) delete watch.data();
        CShowWatch::Pending().clear();
        CForm::UnloadAllForms();
        RunDeferredDeletes();
        RemoveProgram();
        CTestWindows::Current() = nullptr;
        SetEndProgramHook(std::move(m_previousEnd));
        SetFreeDiskProbe(std::move(m_previousProbe));
        FreeSpaceMonitor = 0;
    }

    // A fresh program state over appFolder and the scratch data folder.
    CProgram& UseProgramFolder(const std::string& appFolder)
    {
        return InstallProgram(
            std::make_unique<CProgram>(nv2::CProgramFolders(appFolder, data.File("data")), mainWindows));
    }

    std::string DataFile(const std::string& name) const { return data.File("data/" + name); }

    // A state file whose machine is defined, so the start-up finds it.
    void SaveStateWithMachine(const char* name = "Arcwright AW-40", std::int16_t index = 2)
    {
        nv2::CSessionState s;
        const nv2::CProgramFolders folders(kProgramDir, data.File("data"));
        folders.MakeDataFolders();
        s.LoadSession(folders, false);
        s.CurrentMachine.MachineName = name;
        s.CurrentMachine.MachineIndex = index;
        s.CurrentMachine.LaserWatts = 40;
        s.CurrentMachine.LensCount = 1;
        s.CurrentMachine.LensSpots(1) = 0.005f;
        s.CurrentMachine.DpiCount = 2;
        s.CurrentMachine.Dpis(1) = 600;
        s.CurrentMachine.Dpis(2) = 300;
        s.CurrentMachine.MaxSpeed = 40;
        ASSERT_TRUE(s.SaveSession(folders).Ok());
        // The machine file that goes with a defined machine.
        std::filesystem::copy_file(kProgramDir + "NVdefult.mch", folders.CurrentMachineFile(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The loaded form of that name, if any.
    static CForm* FindForm(const std::string& name)
    {
        for (CForm* f : CForm::Forms())
            if (f->Name() == name) return f;
        return nullptr;
    }

    // Runs action as soon as the event loop runs (inside a modal window's
    // loop, for instance).
    static void Soon(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

    // Runs action on the window of that name once it is loaded and shown
    // (a modal window shown by the code under test), from the event loop
    // that shows it; when it shows already, as soon as the event loop runs.
    static void WhenShown(const std::string& name, std::function<void(CForm*)> action)
    {
        if (CForm* f = FindForm(name); f && f->isVisible()) {
            Soon([form = QPointer<CForm>(f), action = std::move(action)] {
                if (form) action(form);
            });
            return;
        }
        auto& pending = CShowWatch::Pending();
        std::erase_if(pending, [](const QPointer<CShowWatch>& w) { return w.isNull(); });
        pending.emplace_back(new CShowWatch(name, std::move(action)));
    }

    CTestWindows mainWindows;   // the main windows this test makes
    CTempDir data;
    CScopedScreen screen {1024, 768};
    CHelpRecorder help;
    int ends = 0;

private:
    FreeDiskProbe m_previousProbe;
    EndProgramHook m_previousEnd;
};

}  // namespace shelltest

// The window of the kind, in the running test, made by loader.
inline void SetWindowLoader(MainWindow kind, shelltest::CTestWindows::Loader loader)
{
    shelltest::CTestWindows* windows = shelltest::CTestWindows::Current();
    if (!windows) {
        ADD_FAILURE() << "SetWindowLoader outside a test of the shell's fixture";
        return;
    }
    windows->Set(kind, std::move(loader));
}
