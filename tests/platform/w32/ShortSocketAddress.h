// A short address for a local socket's path, for the tests that bind or
// connect to a socket themselves. A socket's address holds at most 107
// bytes, and Qt's QLocalSocket connects to at most 106, so a path in a long
// TMPDIR cannot be given as it is. This reaches it through a descriptor of
// its folder, as /proc/self/fd/<n>/<name>, whatever the path's length (as
// the program itself does for a long one): the address holds only in this
// process, while the object lives.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace nvtest {

class CShortSocketAddress {
public:
    explicit CShortSocketAddress(const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return;
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder >= 0) m_address = "/proc/self/fd/" + std::to_string(m_folder) + path.substr(slash);
    }
    ~CShortSocketAddress()
    {
        if (m_folder >= 0) ::close(m_folder);
    }
    CShortSocketAddress(const CShortSocketAddress&) = delete;
    CShortSocketAddress& operator=(const CShortSocketAddress&) = delete;

    // "" when the socket's folder cannot be opened.
    const std::string& Address() const { return m_address; }

    // bind and connect at the address: 0, or -1 with errno set.
    int Bind(int fd) const { return Call(fd, ::bind); }
    int Connect(int fd) const { return Call(fd, ::connect); }

private:
    int Call(int fd, int (*call)(int, const sockaddr*, socklen_t)) const
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (m_address.empty() || m_address.size() >= sizeof address.sun_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(address.sun_path, m_address.c_str(), m_address.size() + 1);
        return call(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }

    int m_folder = -1;
    std::string m_address;
};

}  // namespace nvtest
