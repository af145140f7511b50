#include "CLzwCoder.h"
#include "NvRand.h"
#include "NvTestSupport.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& in)
{
    CLzwCoder coder;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(coder.Compress(in, out));
    return out;
}

}  // namespace

TEST(Lzw, KnownStreams)
{
    struct Case { std::string in; std::vector<std::uint8_t> stream; };
    const Case cases[] = {
        {"A", {0x04, 0x1F, 0xFF, 0x00}},                          // 65, end, flush
        {"AB", {0x04, 0x10, 0x42, 0xFF, 0xF0, 0x00}},             // 65, 66, end, flush
        {"AAA", {0x04, 0x11, 0x00, 0xFF, 0xF0, 0x00}},            // 65, 256, end, flush
        {"AAAA", {0x04, 0x11, 0x00, 0x04, 0x1F, 0xFF, 0x00}},     // 65, 256, 65, end, flush
        {"", {0xFF, 0xF0, 0x00}},                                 // end and flush only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compress(Bytes(c.in)), c.stream) << c.in;
        CLzwCoder coder;
        std::vector<std::uint8_t> back;
        EXPECT_TRUE(coder.Expand(c.stream, back)) << c.in;
        EXPECT_EQ(back, Bytes(c.in));
    }
}

TEST(Lzw, RoundTrips)
{
    std::vector<std::vector<std::uint8_t>> inputs = {
        {0x7F},
        RandomBytes(300 * 1024, 7),                  // fills the code table, then goes on
        std::vector<std::uint8_t>(102400, 0),        // one whole chunk of one value
        RandomBytes(2 * 102400, 11),
        Bytes(std::string(5000, 'x') + "tail"),
    };
    // A text-like input with long repeats exercises the code-being-defined case.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "engrave " + std::to_string(i % 37);
    inputs.push_back(Bytes(text));

    for (const auto& in : inputs) {
        std::vector<std::uint8_t> stream = Compress(in);
        CLzwCoder coder;
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(coder.Expand(stream, back)) << in.size();
        EXPECT_EQ(back, in);
    }
}

TEST(Lzw, CutStreamYieldsAPrefix)
{
    std::vector<std::uint8_t> in = RandomBytes(20000, 3);
    std::vector<std::uint8_t> stream = Compress(in);
    for (std::size_t cut : {std::size_t(1), std::size_t(2), stream.size() / 3, stream.size() - 3}) {
        std::vector<std::uint8_t> part(stream.begin(), stream.begin() + static_cast<long>(cut));
        CLzwCoder coder;
        std::vector<std::uint8_t> back;
        coder.Expand(part, back);
        ASSERT_LE(back.size(), in.size());
        EXPECT_TRUE(std::equal(back.begin(), back.end(), in.begin())) << "cut at " << cut;
    }
}

TEST(Lzw, DamagedStreamsFailCleanly)
{
    struct Case { const char* what; std::vector<std::uint8_t> stream; };
    const Case cases[] = {
        // 65 then 300: code 300 is not defined yet (next free code is 256).
        {"undefined code", {0x04, 0x11, 0x2C, 0xFF, 0xF0, 0x00}},
        // first code 256 instead of a byte
        {"first code not a byte", {0x10, 0x0F, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        CLzwCoder coder;
        std::vector<std::uint8_t> back;
        EXPECT_FALSE(coder.Expand(c.stream, back)) << c.what;
    }
    // Random garbage never crashes and never reads past its tables.
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::vector<std::uint8_t> junk = RandomBytes(64 + seed * 7, seed);
        CLzwCoder coder;
        std::vector<std::uint8_t> back;
        coder.Expand(junk, back);
    }
}

TEST(Lzw, FileForms)
{
    CTempDir dir;
    std::vector<std::uint8_t> in = RandomBytes(50000, 5);
    in.insert(in.end(), 40000, 'z');
    WriteAll(dir.File("photo.bin"), in);
    CLzwCoder coder;
    ASSERT_TRUE(coder.CompressFile(dir.File("photo.bin"), dir.File("photo.lzw")));
    EXPECT_EQ(ReadAll(dir.File("photo.lzw")), Compress(in));
    ASSERT_TRUE(coder.ExpandFile(dir.File("photo.lzw"), dir.File("back.bin")));
    EXPECT_EQ(ReadAll(dir.File("back.bin")), in);

    // A missing input codes nothing and leaves no output behind.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(coder.CompressFile(dir.File("missing"), dir.File("out.lzw")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fatal error opening files.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.lzw")));
    EXPECT_FALSE(coder.ExpandFile(dir.File("photo.lzw"), dir.File("no-folder/out.bin")));
}

// Whether the bytes at hand hold a whole coded stream (CLzwStreamEnd): a
// stream as the coder writes it is whole, fed at once, a byte at a time or
// followed by other bytes; none of its shorter beginnings is, however
// short the cut; bytes that break the coder's rules before an end code, or
// that follow an end code with a flush code other than 0, are no stream.
TEST(Lzw, AStreamsEndTellsAWholeStreamFromACutOne)
{
    const auto whole = [](const std::vector<std::uint8_t>& bytes, std::size_t piece) {
        CLzwStreamEnd end;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            if (!end.Feed(bytes.data() + at, std::min(piece, bytes.size() - at))) break;
        return end.Whole();
    };
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "engrave " + std::to_string(i % 37);
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, Bytes("A"), Bytes("AB"), Bytes("AAA"), Bytes("AAAA"), RandomBytes(5000, 4), Bytes(text),
        RandomBytes(300 * 1024, 7),     // past the last code of the table
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.size());
        const std::vector<std::uint8_t> stream = Compress(in);
        for (std::size_t piece : {stream.size(), std::size_t(1), std::size_t(4096)}) {
            EXPECT_TRUE(whole(stream, piece)) << piece;
            std::vector<std::uint8_t> more = stream;
            more.insert(more.end(), {0x00, 0xFF, 0x12});
            EXPECT_TRUE(whole(more, piece)) << piece;
        }
        const std::size_t cuts[] = {0, 1, 2, stream.size() / 2, stream.size() - 2, stream.size() - 1};
        for (std::size_t cut : cuts) {
            if (cut >= stream.size()) continue;
            const std::vector<std::uint8_t> part(stream.begin(), stream.begin() + static_cast<long>(cut));
            EXPECT_FALSE(whole(part, part.size() + 1)) << "cut to " << cut;
            EXPECT_FALSE(whole(part, 1)) << "cut to " << cut;
        }
    }
    // Every shorter beginning of a short stream.
    const std::vector<std::uint8_t> shortStream = Compress(Bytes("engrave, engrave"));
    for (std::size_t cut = 0; cut < shortStream.size(); ++cut)
        EXPECT_FALSE(whole(std::vector<std::uint8_t>(shortStream.begin(), shortStream.begin() + static_cast<long>(cut)), 1))
            << cut;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case notStreams[] = {
        {"undefined code before the end", {0x04, 0x11, 0x2C, 0xFF, 0xF0, 0x00}},
        {"first code not a byte", {0x10, 0x0F, 0xFF, 0x00}},
        {"a flush code other than 0", {0x04, 0x1F, 0xFF, 0x10}},
        {"an even count with a flush code other than 0", {0x04, 0x10, 0x42, 0xFF, 0xF0, 0x01}},
    };
    for (const Case& c : notStreams) EXPECT_FALSE(whole(c.bytes, 1)) << c.what;
}
