// A file opened for positioned reads and writes (pread/pwrite), as the image
// classes use it: whole headers and single pixel rows at 64-bit offsets,
// with no shared file position and no stream buffering. A failed or short
// transfer marks the file failed until it is opened again.
//
// Reads and writes of an open file may come from several threads at once
// (each its own bytes): the transfers share nothing but the descriptor and
// the failed mark, which is atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CRowFile {
public:
    enum Mode { kRead, kReadWrite, kCreate };

    CRowFile() = default;
    ~CRowFile();
    CRowFile(const CRowFile&) = delete;
    CRowFile& operator=(const CRowFile&) = delete;

    // kRead and kReadWrite open an existing file; kCreate creates or
    // truncates one for reading and writing.
    bool Open(const std::string& path, Mode mode);
    // Opens a copy of a descriptor the caller keeps (the temporary file of a
    // replace-on-success save, say) for reading and writing. False when it
    // is not an open plain file.
    bool OpenDescriptor(int fd);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool Failed() const { return m_bFailed.load(std::memory_order_relaxed); }
    // The error number of the first transfer that the system refused (a
    // full disk, say); 0 when none did (a short read is no error). After an
    // Open that failed, why it failed (EISDIR for a folder, ENODEV for a
    // pipe or a device).
    int Error() const { return m_nError.load(std::memory_order_relaxed); }
    bool Writable() const { return m_bWritable; }

    // Size of the open file in bytes, -1 when it cannot be examined.
    std::int64_t Size() const;
    // Exactly size bytes at offset; false (and the file failed) otherwise.
    bool ReadAt(void* buffer, std::size_t size, std::int64_t offset);
    bool WriteAt(const void* buffer, std::size_t size, std::int64_t offset);
    // Sets the file's length (new bytes read as zero).
    bool Resize(std::int64_t size);

private:
    int m_fd = -1;
    std::atomic<bool> m_bFailed{false};
    std::atomic<int> m_nError{0};

    void NoteError(int error);
    bool m_bWritable = false;
};
