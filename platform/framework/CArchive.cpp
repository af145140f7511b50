/*
 * Reads or writes a binary file of numbers and length-prefixed strings, in one direction per
 * object. Storing collects bytes in m_buffer, which Flush hands to a CAtomicFile, and only Close
 * commits that file. Loading goes through ReadSome, which keeps m_pos in step with the file so
 * that lengths can be checked against the bytes left before memory is allocated. Failures after
 * construction are reported as CArchiveException. Strings are stored either as Windows-1252 bytes
 * or, after a marker, as 16-bit characters.
 */
#include "CArchive.h"

#include "NvBytes.h"
#include "NvCp1252.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A threshold, not a limit: the write that reaches 64 KB is buffered whole and then flushed with
// the rest.
constexpr std::size_t kFlushAt = 1 << 16;
}

const char* CArchiveException::what() const noexcept
{
    switch (m_cause) {
    case endOfFile: return "unexpected end of file";
    case badFormat: return "bad file format";
    case readError: return "read error";
    case writeError: return "write error";
    case openError: return "file could not be opened";
    default: return "archive error";
    }
}

// A failed open is not thrown here; m_open stays unset and the first read or write throws instead.
CArchive::CArchive(const std::string& path, Mode mode) : m_mode(mode), m_path(path)
{
    if (mode == load) {
        // Opened without waiting: a pipe or a device named like a file would
        // otherwise hold the open until something writes to it. Only a
        // regular file is read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // From here the stream owns the descriptor and fclose closes it; if fdopen fails, it
            // is still ours to close.
            m_file = ::fdopen(fd, "rb");
            if (!m_file) ::close(fd);
        } else if (fd >= 0) {
            ::close(fd);
        }
        if (m_file) {
            m_fileSize = static_cast<std::uint64_t>(st.st_size);
            m_open = true;
        }
    } else {
        m_out = std::make_unique<CAtomicFile>(path);
        m_open = m_out->Open();
    }
}

CArchive::~CArchive()
{
    if (m_file) std::fclose(m_file);
    // m_out discards its temporary file unless Close() committed it.
}

// Storing needs this call, since the destructor neither flushes nor commits. A second call does
// nothing when loading, but throws writeError when storing.
void CArchive::Close()
{
    if (m_mode == load) {
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
        m_open = false;
        return;
    }
    if (!m_open) throw CArchiveException(CArchiveException::writeError);
    // The buffered rest must reach the file before the commit, and a failure here throws before
    // anything is committed.
    Flush();
    m_open = false;
    if (!m_out->Commit()) throw CArchiveException(CArchiveException::writeError);
}

// ----------------------------------------------------------------- storing

void CArchive::Flush()
{
    if (!m_buffer.empty()) {
        bool ok = m_out->Write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        if (!ok) throw CArchiveException(CArchiveException::writeError);
    }
}

// Data is only buffered at first, so a disk error may surface in a later Write or in Close.
void CArchive::Write(const void* data, std::size_t size)
{
    if (m_mode != store || !m_open) throw CArchiveException(CArchiveException::writeError);
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), p, p + size);
    if (m_buffer.size() >= kFlushAt) Flush();
}

void CArchive::WriteU8(std::uint8_t v) { Write(&v, 1); }

void CArchive::WriteU16(std::uint16_t v)
{
    std::uint8_t b[2];
    nv::PutU16(b, v);
    Write(b, 2);
}

void CArchive::WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }

void CArchive::WriteU32(std::uint32_t v)
{
    std::uint8_t b[4];
    nv::PutU32(b, v);
    Write(b, 4);
}

// Low half first, the order in which ReadU64 puts the halves together.
void CArchive::WriteU64(std::uint64_t v)
{
    WriteU32(static_cast<std::uint32_t>(v));
    WriteU32(static_cast<std::uint32_t>(v >> 32));
}

void CArchive::WriteF32(float v)
{
    std::uint8_t b[4];
    nv::PutF32(b, v);
    Write(b, 4);
}

// Appends the shortest length prefix that fits, low byte first: 254 is the single byte FE, 300 is
// FF 2C 01. Each larger form begins with the highest value of the one before it. ReadStringLength
// refuses longer forms than needed, so the limits here and there must stay equal.
void CArchive::EncodeStringLength(std::vector<std::uint8_t>& out, std::uint64_t n)
{
    auto put16 = [&out](std::uint16_t v) { out.push_back(static_cast<std::uint8_t>(v)); out.push_back(static_cast<std::uint8_t>(v >> 8)); };
    auto put32 = [&put16](std::uint32_t v) { put16(static_cast<std::uint16_t>(v)); put16(static_cast<std::uint16_t>(v >> 16)); };
    if (n < 255) {
        out.push_back(static_cast<std::uint8_t>(n));
        return;
    }
    out.push_back(255);
    // 0xFFFE is the marker for 16-bit text and 0xFFFF leads to the 32-bit form, so a length of
    // 65534 already needs 32 bits.
    if (n < 0xFFFE) {
        put16(static_cast<std::uint16_t>(n));
        return;
    }
    put16(0xFFFF);
    if (n < 0xFFFFFFFFull) {
        put32(static_cast<std::uint32_t>(n));
        return;
    }
    put32(0xFFFFFFFFu);
    put32(static_cast<std::uint32_t>(n));
    put32(static_cast<std::uint32_t>(n >> 32));
}

void CArchive::WriteString(const std::string& text)
{
    std::vector<std::uint8_t> prefix;
    EncodeStringLength(prefix, text.size());
    Write(prefix.data(), prefix.size());
    Write(text.data(), text.size());
}

void CArchive::WriteUtf8String(const std::string& text)
{
    const std::string narrow = Utf8ToCp1252(text);
    // The text is stored narrow only if it survives the round trip unchanged; otherwise characters
    // would be lost.
    if (Cp1252ToUtf8(narrow) == text) {
        WriteString(narrow);
        return;
    }
    const QString wide = QString::fromStdString(text);
    // 255 followed by 0xFFFE, low byte first, is the 16-bit marker. The length after it counts
    // 16-bit units, not bytes: a lone Greek capital omega is written FF FE FF 01 A9 03.
    std::vector<std::uint8_t> bytes = {255, 0xFE, 0xFF};
    EncodeStringLength(bytes, static_cast<std::uint64_t>(wide.size()));
    for (const QChar c : wide) {
        bytes.push_back(static_cast<std::uint8_t>(c.unicode()));
        bytes.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    Write(bytes.data(), bytes.size());
}

// ----------------------------------------------------------------- loading

std::size_t CArchive::ReadSome(void* data, std::size_t size)
{
    if (m_mode != load || !m_file) throw CArchiveException(CArchiveException::readError);
    std::size_t got = std::fread(data, 1, size, m_file);
    // A short count without an error means the end of the file, which is left to the caller to
    // judge.
    if (got < size && std::ferror(m_file)) throw CArchiveException(CArchiveException::readError);
    m_pos += got;
    return got;
}

void CArchive::Read(void* data, std::size_t size)
{
    if (ReadSome(data, size) != size) throw CArchiveException(CArchiveException::endOfFile);
}

std::uint8_t CArchive::ReadU8()
{
    std::uint8_t v;
    Read(&v, 1);
    return v;
}

std::uint16_t CArchive::ReadU16()
{
    std::uint8_t b[2];
    Read(b, 2);
    return nv::GetU16(b);
}

std::int32_t CArchive::ReadI32() { return static_cast<std::int32_t>(ReadU32()); }

std::uint32_t CArchive::ReadU32()
{
    std::uint8_t b[4];
    Read(b, 4);
    return nv::GetU32(b);
}

std::uint64_t CArchive::ReadU64()
{
    // Two separate statements fix the order of the reads; within one expression it would be
    // unspecified.
    std::uint64_t lo = ReadU32();
    std::uint64_t hi = ReadU32();
    return lo | (hi << 32);
}

float CArchive::ReadF32()
{
    std::uint8_t b[4];
    Read(b, 4);
    return nv::GetF32(b);
}

// Gives 0 instead of wrapping around when more was read than the size noted at opening.
std::uint64_t CArchive::BytesLeft() const { return m_pos <= m_fileSize ? m_fileSize - m_pos : 0; }

void CArchive::Skip(std::uint64_t size)
{
    // Checked first because fseek itself accepts a position beyond the end of the file.
    if (size > BytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
    if (std::fseek(m_file, static_cast<long>(size), SEEK_CUR) != 0)
        throw CArchiveException(CArchiveException::readError);
    m_pos += size;
}

// Reads the prefix EncodeStringLength writes. |wide| must be false on entry and turns true when
// the marker is met. A second marker throws, so the function calls itself at most once.
std::uint64_t CArchive::ReadStringLength(bool& wide)
{
    // Each longer form holds only lengths the shorter ones cannot: a writer
    // never makes another, so one is damage.
    const auto shortest = [](std::uint64_t length, std::uint64_t least) {
        if (length < least) throw CArchiveException(CArchiveException::badFormat);
        return length;
    };
    std::uint8_t b = ReadU8();
    if (b < 255) return b;
    std::uint16_t w = ReadU16();
    if (w == 0xFFFE) {
        // 16-bit text follows; its length is encoded again after the marker.
        if (wide) throw CArchiveException(CArchiveException::badFormat);
        wide = true;
        return ReadStringLength(wide);
    }
    // FF 2C 01 gives 300, while FF 05 00 is refused because 5 fits in one byte.
    if (w < 0xFFFE) return shortest(w, 255);
    std::uint32_t d = ReadU32();
    if (d < 0xFFFFFFFFu) return shortest(d, 0xFFFE);
    return shortest(ReadU64(), 0xFFFFFFFFu);
}

// Uses up the rest of the file, so it suits only a caller that is about to throw. With a unit of
// 2, a single odd byte at the end is not looked at.
bool CArchive::RestHoldsNul(std::uint64_t unit)
{
    // Read through in even-sized pieces, so that a 16-bit character never
    // straddles two of them.
    std::vector<std::uint8_t> piece(std::size_t{1} << 16);
    for (std::size_t got; (got = ReadSome(piece.data(), piece.size())) != 0;)
        for (std::size_t i = 0; i + unit <= got; i += unit)
            if (piece[i] == 0 && (unit == 1 || piece[i + 1] == 0)) return true;
    return false;
}

std::string CArchive::ReadString(const CArchiveTextRule& rule) { return ReadText(rule, false); }

std::string CArchive::ReadUtf8String(const CArchiveTextRule& rule) { return ReadText(rule, true); }

// Reads either stored form, whichever the prefix announces, and returns UTF-8 or Windows-1252 as
// |utf8| asks. The length has to pass the rule's limit, the overflow check and the bytes left, in
// this order, before the buffer is created.
std::string CArchive::ReadText(const CArchiveTextRule& rule, bool utf8)
{
    bool wide = false;
    const std::uint64_t n = ReadStringLength(wide);
    if (n > rule.maxLength) throw CArchiveException(CArchiveException::badFormat);
    // No file holds a text that would end beyond the largest offset a file
    // can have.
    const std::uint64_t unit = wide ? 2 : 1;
    constexpr std::uint64_t kLargestFile = static_cast<std::uint64_t>(INT64_MAX);
    // Dividing the room that is left, instead of multiplying n, keeps the check from overflowing
    // and makes the product below fit. The min stops the subtraction from wrapping.
    if (n > (kLargestFile - std::min(m_pos, kLargestFile)) / unit) throw CArchiveException(CArchiveException::badFormat);
    const std::uint64_t bytes = n * unit;
    if (bytes > BytesLeft()) {
        // The file ends inside the text (found before anything is allocated
        // for it), unless what lies between here and the end cannot be the
        // start of the text.
        if (rule.noNul && RestHoldsNul(unit)) throw CArchiveException(CArchiveException::badFormat);
        throw CArchiveException(CArchiveException::endOfFile);
    }
    std::string raw(static_cast<std::size_t>(bytes), '\0');
    Read(raw.data(), raw.size());
    if (!wide) {
        if (rule.noNul && raw.find('\0') != std::string::npos) throw CArchiveException(CArchiveException::badFormat);
        return utf8 ? Cp1252ToUtf8(raw) : raw;
    }
    QString text(static_cast<qsizetype>(n), QChar());
    for (std::uint64_t i = 0; i < n; ++i) {
        // Units are taken over one by one, so surrogate pairs stay in order and are joined only by
        // the conversion to UTF-8.
        const std::uint16_t character = nv::GetU16(reinterpret_cast<const std::uint8_t*>(raw.data()) + 2 * i);
        if (rule.noNul && character == 0) throw CArchiveException(CArchiveException::badFormat);
        text[static_cast<qsizetype>(i)] = QChar(character);
    }
    return utf8 ? text.toStdString() : Utf8ToCp1252(text.toStdString());
}
