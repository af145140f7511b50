// What a reader or writer of the version-2 files has to tell the user. The
// records library shows nothing itself: a window shows the title and text
// in a message box (exclamation icon) when there is a text.
#pragma once

#include <string>
#include <utility>

namespace nv2 {

enum class FileStatus {
    Ok,           // read or written as it is
    Missing,      // no such file (or an empty one where that means missing)
    Unreachable,  // the file's folder or disk cannot be reached
    Invalid,      // not a file of this kind (signature, size)
    Damaged,      // cut short or inconsistent: refused, or read up to the damage
    Clamped,      // read, with counts brought within their arrays or values into their ranges
    WriteFailed,  // could not be written; the old file is kept
};

struct CFileReport {
    FileStatus status = FileStatus::Ok;
    std::string title;
    std::string text;

    CFileReport() = default;
    CFileReport(FileStatus s, std::string t, std::string x) : status(s), title(std::move(t)), text(std::move(x)) {}

    bool Ok() const { return status == FileStatus::Ok; }
    bool HasMessage() const { return !text.empty(); }
};

}  // namespace nv2
