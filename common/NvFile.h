// Whole-file helpers and the replace-on-success writer every save uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes a new version of a file beside it and renames it into place only
// when everything was written, so a failed save (full disk, unwritable
// folder, crash) never destroys or truncates the file that was there.
class CAtomicFile {
public:
    explicit CAtomicFile(std::string targetPath);
    ~CAtomicFile();                       // discards the temporary file unless committed
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    bool Open();                          // creates the temporary file beside the target
    bool Write(const void* data, std::size_t size);
    bool Commit();                        // flush, sync, close, rename over the target
    void Discard();
    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return m_failed; }
    const std::string& TargetPath() const { return m_target; }
    // The open temporary file's descriptor (-1 when none), for writers that
    // need to seek in what they write; Commit still does the replacing.
    int Handle() const { return m_fd; }

private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_failed = false;
};

// Writes the bytes with CAtomicFile; false on any error, the old file kept.
bool NvWriteFileAtomic(const std::string& path, const void* data, std::size_t size);

// Reads a whole file of at most maxBytes. False when it cannot be opened or
// read, or is larger than maxBytes.
bool NvReadFile(const std::string& path, std::vector<std::uint8_t>& out,
                std::uint64_t maxBytes = 64ull << 20);

bool NvFileExists(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
std::int64_t NvFileSize(const std::string& path);
