// A system of its own for a child process: user and group lists of the
// test's making, mounted over /etc/passwd and /etc/group in a mount
// namespace of the child's, where the child takes a made-up user and
// groups and runs the code under test as that user would. Root only: the
// mounts and the change of user take root.
#pragma once

#include "NvPlaces.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nvtest {

// User and group lists written here; RunAs reports what the code under
// test says in the child.
struct MadeUpSystem {
    CTempDir dir;
    std::string passwd = dir.File("passwd");
    std::string group = dir.File("group");

    MadeUpSystem(const std::string& users, const std::string& groups)
    {
        ::chmod(dir.Path().c_str(), 0755);
        WriteText(passwd, users);
        WriteText(group, groups);
        ::chmod(passwd.c_str(), 0644);
        ::chmod(group.c_str(), 0644);
    }

    // In the child: the lists mounted; false when they cannot be.
    bool Mount() const
    {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(group.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0;
    }

    // Runs fn in a child as uid in group gid with the other groups given,
    // over these lists; what fn returns, or "(child: ...)" when it failed.
    std::string RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& others,
                      const std::function<std::string()>& fn) const
    {
        nvtest::CChildProcess child;
        const bool started = child.Start([&](int report) {
            if (!Mount()) return 20;
            if (::setgroups(others.size(), others.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return 21;
            // The made-up list shows root in group 0. (The process walks the
            // user list once: one that walked the real list before this
            // test, in a run of several tests in one process, passes that
            // walk on to the child.)
            const std::vector<NvAccount> root = NvSystemAccountLists().UsersWithGroup(0);
            if (root.size() != 1 || root[0].name != "root") return 23;
            const std::string said = fn();
            return ::write(report, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 22;
        });
        if (!started) return "(child: not started)";
        const std::string said = child.ReadAll();
        const int status = child.Wait();
        if (status == 23)
            return "(child: the user list shows no one in root's group: it was not walked, or the process walked the real "
                   "list before this test; run the test as a process of its own)";
        return status == 0 ? said : "(child: status " + std::to_string(status) + ")";
    }
};


}  // namespace nvtest
