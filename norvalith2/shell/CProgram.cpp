/*
 * Keeps the one program state in a single owning pointer that the free functions install, reach
 * and remove. Program() needs an installed state; HasProgram and ProgramEnding can be asked
 * without one.
 */
#include "CProgram.h"

#include <cassert>
#include <utility>

namespace {

std::unique_ptr<CProgram>& Installed()
{
    static std::unique_ptr<CProgram> program;
    return program;
}

}  // namespace

// Folders is declared before Slots, so it takes its copy before the argument is moved away; the
// body therefore reads the member.
CProgram::CProgram(nv2::CProgramFolders folders, IMainWindowMaker& windows)
    : Windows(windows), Folders(folders), Slots(std::move(folders))
{
    PopupHelpFile = Folders.AppPath("HELP/NVHLP1.TXT");
    TopicHelpFile = Folders.AppPath("HELP/NVHLP2.qhc");
}

CProgram& Program()
{
    assert(Installed() && "the program state is installed at start-up");
    return *Installed();
}

bool HasProgram() { return Installed() != nullptr; }

CProgram& InstallProgram(std::unique_ptr<CProgram> program)
{
    Installed() = std::move(program);
    return *Installed();
}

void RemoveProgram() { Installed().reset(); }

bool ProgramEnding() { return HasProgram() && Program().Ending; }
