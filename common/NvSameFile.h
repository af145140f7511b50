// Whether two names lead to one file: the judge an export asks before it
// writes, so that it never writes over the file it is made from (or over
// another of its own outputs) when the user names that file another way.
#pragma once

#include <string>

// True when a write to a would reach the file named b, or the other way
// round. Names are compared as files, not as texts: where both are there,
// the file each leads to after its links (a link to the file, a linked
// folder such as "here -> .", a hard link) is the same device and inode;
// where either is not there yet, each is taken to the place a save of it
// writes (NvSavePath: every link on the way followed, a link to a file not
// made yet included, "." and ".." resolved) and those places are compared.
// A way a save cannot take (another user's link, a loop) is compared as
// its absolute name, with "." and ".." resolved.
bool NvIsSameFile(const std::string& a, const std::string& b);
