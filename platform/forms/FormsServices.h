// Small services of the platform the windows use: the previous-instance
// test, the free space of a disk, the beep. Each can be replaced by a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True when another copy of the program (by title) already runs for this
// user; the first copy holds the claim until it ends, or until it gives it
// up with EndInstance once its windows have gone.
bool PrevInstance(const std::string& appTitle);
void EndInstance(const std::string& appTitle);
// When PrevInstance found no folder that is the user's alone for the claim
// (the copy then runs without one), each folder it tried: "<folder>:
// <why>"; else none.
std::vector<std::string> PrevInstanceRefusals(const std::string& appTitle);
// When PrevInstance had a folder for the claim but no later copy could
// reach this one through it (the copy then runs without a claim): why; else
// "".
std::string PrevInstanceUnreachable(const std::string& appTitle);

// Free bytes on the disk that holds the path (0 when it cannot be asked).
std::uint64_t FreeDiskBytes(const std::string& path);
using FreeDiskProbe = std::function<std::uint64_t(const std::string& path)>;
FreeDiskProbe SetFreeDiskProbe(FreeDiskProbe probe);

// The system beep.
void Beep();
using BeepHook = std::function<void()>;
BeepHook SetBeepHook(BeepHook hook);
