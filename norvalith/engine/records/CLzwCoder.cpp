/*
 * Packs bytes into 12-bit LZW codes, unpacks them again, and checks a packed stream for its end
 * without unpacking it. The file and the buffer calls wrap their data as a source and a sink and
 * share CompressStream and ExpandStream. Both sides build the same string table from the codes as
 * they pass, so the rule for when a code becomes defined must stay alike in these two and in
 * CLzwStreamEnd::Code. The tables are members filled anew for each run, so one coder object serves
 * one run at a time.
 */
#include "CLzwCoder.h"

#include <algorithm>
#include <new>

namespace {

// Byte sources return -1 at the end of the input.
struct FileSource {
    std::FILE* f;
    int Get() { return std::getc(f); }
};
struct BufferSource {
    const std::vector<std::uint8_t>& v;
    std::size_t pos = 0;
    int Get() { return pos < v.size() ? v[pos++] : -1; }
};
struct FileSink {
    std::FILE* f;
    bool ok = true;
    void Put(std::uint8_t b)
    {
        if (ok && std::putc(b, f) == EOF) ok = false;
    }
};
struct BufferSink {
    std::vector<std::uint8_t>& v;
    bool ok = true;
    void Put(std::uint8_t b) { v.push_back(b); }
};

template <typename Sink>
class CodeWriter {
public:
    explicit CodeWriter(Sink& sink) : m_sink(sink) {}
    void Output(int code)
    {
        // m_count is 0 or 4 here, so the code lands right behind the waiting bits. Code 0x041
        // gives the byte 0x04 and leaves 0001; 0xFFF after it gives 0x1F and 0xFF.
        m_buffer |= static_cast<std::uint32_t>(code) << (20 - m_count);
        m_count += 12;
        while (m_count >= 8) {
            m_sink.Put(static_cast<std::uint8_t>(m_buffer >> 24));
            m_buffer <<= 8;
            m_count -= 8;
        }
    }

private:
    Sink& m_sink;
    std::uint32_t m_buffer = 0;
    int m_count = 0;
};

template <typename Source>
class CodeReader {
public:
    explicit CodeReader(Source& source) : m_source(source) {}
    // Past the end of the input every bit reads as set, so the code being
    // assembled becomes the end code.
    int Input()
    {
        while (m_count <= 24) {
            int c = m_source.Get();
            // Once shifted, the all-ones value also covers the bits still waiting above the new
            // byte, so the next code is 4095 whatever they held.
            std::uint32_t byte = c < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(c);
            m_buffer |= byte << (24 - m_count);
            m_count += 8;
        }
        int code = static_cast<int>(m_buffer >> 20);
        m_buffer <<= 12;
        m_count -= 12;
        return code;
    }

private:
    Source& m_source;
    std::uint32_t m_buffer = 0;
    int m_count = 0;
};

}  // namespace

// Returns the slot that holds this pair, or the free slot where it belongs. The start index stays
// below 4096, as both operands fit in 12 bits. The step is smaller than the prime table size, so
// probing reaches each slot, and with at most 3839 codes stored a free one ends the search. Prefix
// 98 with character 97 starts at slot 1650 and goes on to 3300.
int CLzwCoder::FindMatch(int prefix, int character) const
{
    int index = (character << kHashShift) ^ prefix;
    const int offset = index == 0 ? 1 : kTableSize - index;
    for (;;) {
        if (m_codeValue[index] == -1) return index;
        if (m_prefixCode[index] == prefix && m_appendChar[index] == character) return index;
        index -= offset;
        if (index < 0) index += kTableSize;
    }
}

template <typename Source, typename Sink>
bool CLzwCoder::CompressStream(Source& in, Sink& out)
{
    try {
        m_codeValue.assign(kTableSize, -1);
        m_prefixCode.assign(kTableSize, 0);
        m_appendChar.assign(kTableSize, 0);
    } catch (const std::bad_alloc&) {
        std::fputs("Fatal error allocating table space!\n", stdout);
        return false;
    }
    CodeWriter<Sink> writer(out);
    int nextCode = kFirstCode;
    int string = in.Get();
    if (string >= 0) {
        // string is the code of the longest known string ending at the last byte read. ABABABA
        // comes out as 65, 66, 256 (AB) and 258 (ABA).
        for (int c = in.Get(); c >= 0; c = in.Get()) {
            int i = FindMatch(string, c);
            if (m_codeValue[i] != -1) {
                string = m_codeValue[i];
            } else {
                // Once 4094 is taken the table stays as it is, and the rest of the input is coded
                // with the strings it holds.
                if (nextCode <= kMaxCode) {
                    m_codeValue[i] = nextCode++;
                    m_prefixCode[i] = string;
                    m_appendChar[i] = static_cast<std::uint8_t>(c);
                }
                writer.Output(string);
                string = c;
            }
        }
        writer.Output(string);
    }
    // An empty input is just the end and flush codes.
    writer.Output(kEndCode);
    // After an odd number of codes the last four bits still wait in the writer, and this code
    // pushes them out: an empty input becomes FF F0 00.
    writer.Output(0);
    m_codeValue.clear();
    m_prefixCode.clear();
    m_appendChar.clear();
    return out.ok;
}

int CLzwCoder::DecodeString(int at, int code) const
{
    // The characters come last first, so ExpandStream writes the stack from its top down. A stored
    // prefix is a lower code than the one it belongs to, so the walk comes down to a plain byte.
    while (code > 255) {
        // Keeps a slot for the final byte, which is stored after the loop.
        if (at >= kStackSize - 1) {
            std::fputs("Fatal error during code expansion.\n", stdout);
            return -1;
        }
        m_decodeStack[at++] = m_appendChar[code];
        code = m_prefixCode[code];
    }
    m_decodeStack[at] = static_cast<std::uint8_t>(code);
    return at;
}

template <typename Source, typename Sink>
bool CLzwCoder::ExpandStream(Source& in, Sink& out)
{
    try {
        // Zeroed, so a damaged stream can never read an unset entry.
        m_prefixCode.assign(kTableSize, 0);
        m_appendChar.assign(kTableSize, 0);
    } catch (const std::bad_alloc&) {
        std::fputs("Fatal error allocating table space!\n", stdout);
        return false;
    }
    CodeReader<Source> reader(in);
    bool ok = true;
    int nextCode = kFirstCode;
    int old = reader.Input();
    // An end code in first place is an empty input: nothing is written and the result is true.
    if (old != kEndCode) {
        if (old > 255) {
            ok = false;           // a stream always starts with a single byte
        } else {
            int character = old;
            out.Put(static_cast<std::uint8_t>(old));
            for (int code = reader.Input(); code != kEndCode; code = reader.Input()) {
                int end;
                if (code > nextCode) {
                    ok = false;   // refers to a string nobody defined yet
                    break;
                }
                // The coder may use a string right after defining it, one step before it is
                // defined here. Such a string is the previous one plus that one's first character,
                // which therefore goes to the bottom of the stack. In 65, 66, 256, 258 the last
                // code arrives while nextCode is 258 and expands to AB plus A.
                if (code == nextCode) {
                    m_decodeStack[0] = static_cast<std::uint8_t>(character);
                    end = DecodeString(1, old);
                } else {
                    end = DecodeString(0, code);
                }
                if (end < 0) {
                    ok = false;
                    break;
                }
                character = m_decodeStack[end];
                for (int k = end; k >= 0; --k) out.Put(m_decodeStack[k]);
                // The new string is the previous code's string plus the first character of this
                // one, so old may move on only after this step.
                if (nextCode <= kMaxCode) {
                    m_prefixCode[nextCode] = old;
                    m_appendChar[nextCode] = static_cast<std::uint8_t>(character);
                    ++nextCode;
                }
                old = code;
            }
        }
    }
    m_prefixCode.clear();
    m_appendChar.clear();
    return ok && out.ok;
}

bool CLzwCoder::Compress(std::FILE* in, std::FILE* out)
{
    FileSource src{in};
    FileSink sink{out};
    // getc reports a read error in the same way as the end of the input, so the error flag has to
    // tell the two apart.
    return CompressStream(src, sink) && !std::ferror(in);
}

bool CLzwCoder::Expand(std::FILE* in, std::FILE* out)
{
    FileSource src{in};
    FileSink sink{out};
    return ExpandStream(src, sink) && !std::ferror(in);
}

bool CLzwCoder::Compress(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out)
{
    // in and out must be different vectors, since out is emptied before in is read.
    out.clear();
    BufferSource src{in};
    BufferSink sink{out};
    return CompressStream(src, sink);
}

bool CLzwCoder::Expand(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out)
{
    out.clear();
    BufferSource src{in};
    BufferSink sink{out};
    return ExpandStream(src, sink);
}

namespace {

template <typename Fn>
bool RunOnFiles(const std::string& inputPath, const std::string& outputPath, Fn fn)
{
    std::FILE* in = std::fopen(inputPath.c_str(), "rb");
    // The output is created only after the input has opened, so a missing input leaves an existing
    // output file untouched.
    std::FILE* out = in ? std::fopen(outputPath.c_str(), "wb") : nullptr;
    if (!in || !out) {
        std::fputs("Fatal error opening files.\n", stdout);
        if (in) std::fclose(in);
        return false;
    }
    bool ok = fn(in, out);
    // Closing writes what the stream still buffers, so a full disk may show up only here. The call
    // stands first in the condition so that the file is closed after a failed coding too.
    ok = (std::fclose(out) == 0) && ok;
    std::fclose(in);
    return ok;
}

}  // namespace

bool CLzwCoder::CompressFile(const std::string& inputPath, const std::string& outputPath)
{
    return RunOnFiles(inputPath, outputPath, [this](std::FILE* i, std::FILE* o) { return Compress(i, o); });
}

bool CLzwCoder::ExpandFile(const std::string& inputPath, const std::string& outputPath)
{
    return RunOnFiles(inputPath, outputPath, [this](std::FILE* i, std::FILE* o) { return Expand(i, o); });
}

bool CLzwStreamEnd::Feed(const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // Once the answer is known further bytes are not looked at, so data following a whole
        // stream does not change it.
        if (m_state == State::Whole || m_state == State::NotAStream) return false;
        m_bits = (m_bits << 8) | bytes[i];
        m_count += 8;
        if (m_state == State::Flush) {
            // The flush code's bits that the coder wrote: all of them after
            // an even number of codes, its first 8 after an odd one.
            if (m_count < m_flushBits) continue;
            const std::uint32_t flush = (m_bits >> (m_count - m_flushBits)) & ((1u << m_flushBits) - 1);
            m_state = flush == 0 ? State::Whole : State::NotAStream;
            continue;
        }
        while (m_count >= CLzwCoder::kBits && m_state == State::Codes) {
            m_count -= CLzwCoder::kBits;
            Code(static_cast<int>((m_bits >> m_count) & 0xFFF));
        }
        m_bits &= (1u << m_count) - 1;
        if (m_state == State::Flush && m_count >= m_flushBits)
            m_state = (m_bits >> (m_count - m_flushBits)) == 0 ? State::Whole : State::NotAStream;
    }
    return m_state == State::Codes || m_state == State::Flush;
}

void CLzwStreamEnd::Code(int code)
{
    const std::uint64_t index = m_codes++;
    if (code == CLzwCoder::kEndCode) {
        // The end code is code index; the flush code follows, and the coder
        // writes whole bytes only: of the codes' 12 (index + 2) bits, those
        // up to the last whole byte.
        m_flushBits = ((index + 2) % 2 == 0) ? CLzwCoder::kBits : 8;
        m_state = State::Flush;
        return;
    }
    // The first code is a byte; each later one names at most the string
    // the expander defines next (Expand's rule).
    const std::uint64_t next = index == 0 ? 255 : std::min<std::uint64_t>(CLzwCoder::kFirstCode + index - 1,
                                                                            CLzwCoder::kEndCode);
    // The second code may be at most 256 and the third at most 257.
    if (static_cast<std::uint64_t>(code) > next) m_state = State::NotAStream;
}
