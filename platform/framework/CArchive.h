// A binary stream over a file in the document framework's archive format:
// little-endian numbers and length-prefixed 8-bit texts. A document's
// Serialize writes or reads its fields through it in one pass.
//
// Text lengths: one byte below 255; else 255 and a u16 below 65534; else
// 255, 65535 and a u32 below 0xFFFFFFFF; else those and a u64. A writer
// always takes the shortest of these forms. A reader also takes 16-bit
// text, announced by 255 and the u16 65534 before the length (itself in the
// shortest form), and converts it to Windows-1252 (ReadString) or UTF-8
// (ReadUtf8String); WriteUtf8String writes one for a text that
// Windows-1252 cannot hold.
//
// Errors are thrown as CArchiveException: a file that ends early
// (endOfFile: a short read, or a text whose length runs past the end of the
// file), a value no writer makes (badFormat), a failed write. A storing
// archive writes to a temporary file beside the target and replaces the
// target only in Close(), after everything was written, so a failed save
// keeps the old file.
#pragma once

#include "NvFile.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class CArchiveException : public std::exception {
public:
    enum Cause { none, endOfFile, badFormat, readError, writeError, openError };
    explicit CArchiveException(Cause cause) : m_cause(cause) {}
    Cause GetCause() const { return m_cause; }
    const char* what() const noexcept override;

private:
    Cause m_cause;
};

// What a reader knows of the texts of a field, so that a length no writer
// makes is told from a file cut inside the text.
struct CArchiveTextRule {
    // The longest text a writer makes for the field.
    std::uint64_t maxLength = UINT64_MAX;
    // The field's texts never hold a NUL character (texts made from C
    // strings: names, paths, comments): a text that holds one is damage.
    bool noNul = false;
};

class CArchive {
public:
    enum Mode { store, load };

    // Opens the archive on a path: load reads the file, store prepares its
    // replacement. IsOpen() tells whether that worked.
    CArchive(const std::string& path, Mode mode);
    ~CArchive();   // an unclosed storing archive discards what it wrote
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsOpen() const { return m_open; }
    // Storing: why the file could not be written (CAtomicFile::Error; words
    // for the user: NvWriteFailureText), 0 when nothing failed in writing.
    int WriteError() const { return m_out ? m_out->Error() : 0; }
    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    const std::string& GetPath() const { return m_path; }

    // Storing: flushes and puts the new file in place; throws on failure.
    // Loading: closes the file.
    void Close();

    // --- storing
    void Write(const void* data, std::size_t size);
    void WriteU8(std::uint8_t v);
    void WriteU16(std::uint16_t v);
    void WriteI32(std::int32_t v);
    void WriteU32(std::uint32_t v);
    void WriteU64(std::uint64_t v);
    void WriteF32(float v);
    void WriteString(const std::string& text);      // 8-bit text
    // A text of the user's system (UTF-8, a file name): 8-bit
    // Windows-1252 text when that code page holds every one of its
    // characters, else 16-bit text, so that no character is lost.
    void WriteUtf8String(const std::string& text);

    // --- loading (each throws on a short read: endOfFile; a value no writer
    // makes throws badFormat)
    void Read(void* data, std::size_t size);
    // Reads up to size bytes; returns how many were there (0 at the end).
    std::size_t ReadSome(void* data, std::size_t size);
    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::int32_t ReadI32();
    std::uint32_t ReadU32();
    std::uint64_t ReadU64();
    float ReadF32();
    // A text. Its length is damage (badFormat) when no writer makes it: a
    // longer form than the length needs, more than the rule's maxLength, a
    // text that would end beyond the largest file there can be, or, for a
    // noNul field, a length running past the end of the file over bytes
    // that hold a NUL character (it takes in what follows the text). Any
    // other length running past the end is a file cut inside the text
    // (endOfFile). For a noNul field a text read whole that holds a NUL
    // character is damage too. Nothing is allocated for a text before it
    // proved to be in the file.
    std::string ReadString(const CArchiveTextRule& rule = {});
    // A text as ReadString takes it, given in UTF-8: 8-bit text as
    // Windows-1252, 16-bit text with every character it holds.
    std::string ReadUtf8String(const CArchiveTextRule& rule = {});
    void Skip(std::uint64_t size);
    // Bytes between the read position and the end of the file.
    std::uint64_t BytesLeft() const;

    // Length prefix alone, for tests and for readers of nested formats.
    static void EncodeStringLength(std::vector<std::uint8_t>& out, std::uint64_t length);

private:
    std::uint64_t ReadStringLength(bool& wide);
    std::string ReadText(const CArchiveTextRule& rule, bool utf8);
    // Whether the bytes from the read position to the end hold a NUL
    // character of a text of unit-byte characters (1 or 2) starting here: a
    // zero unit on a character's boundary. Reads to the end.
    bool RestHoldsNul(std::uint64_t unit);
    void Flush();

    Mode m_mode;
    std::string m_path;
    bool m_open = false;
    std::FILE* m_file = nullptr;                // loading
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_pos = 0;
    std::unique_ptr<CAtomicFile> m_out;         // storing
    std::vector<std::uint8_t> m_buffer;
};
