// Access lists (POSIX ACLs) for tests: entries set through libacl as
// setfacl sets them (the mask worked out from the entries, as setfacl does
// unless told not to), and whether the file system of a folder keeps them
// at all (a test of them skips, with the reason, where it does not).
#pragma once

#include "NvTestSupport.h"

#include <acl/libacl.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/acl.h>
#include <unistd.h>

namespace nvtest {

// Sets the access list of path (with defaults, the default list of a
// folder) from its text ("u::rw-,u:4242:rw-,g::---,o::---"); the mask is
// worked out from the entries unless the text gives one. "" when it is
// set, else why not.
inline std::string SetAccessList(const std::string& path, const std::string& text, bool defaults = false)
{
    acl_t acl = acl_from_text(text.c_str());
    if (!acl) return "the access list \"" + text + "\" cannot be read";
    std::string why;
    if (text.find("m::") == std::string::npos && text.find("mask::") == std::string::npos && acl_calc_mask(&acl) != 0)
        why = std::string("no mask can be worked out: ") + std::strerror(errno);
    else if (acl_set_file(path.c_str(), defaults ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS, acl) != 0)
        why = "the access list of " + path + " cannot be set: " + std::strerror(errno);
    acl_free(acl);
    return why;
}

// Whether the file system of folder keeps access lists: why not, or "".
inline std::string AccessListsKeptIn(const std::string& folder)
{
    const std::string probe = folder + "/access list probe";
    WriteText(probe, "");
    const std::string why =
        SetAccessList(probe, "u::rw-,u:" + std::to_string(::geteuid() + 1) + ":r--,g::---,o::---");
    ::unlink(probe.c_str());
    return why.empty() ? why : "the file system of the test's folder keeps no access lists (" + why + ")";
}

// Whether path has an access list beyond what its mode shows.
inline bool HasExtendedAccessList(const std::string& path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return false;
    const bool extended = acl_equiv_mode(acl, nullptr) == 1;
    acl_free(acl);
    return extended;
}

}  // namespace nvtest
