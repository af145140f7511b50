#include "CArchive.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

std::vector<std::uint8_t> Stored(const std::string& path, const std::function<void(CArchive&)>& fn)
{
    {
        CArchive ar(path, CArchive::store);
        EXPECT_TRUE(ar.IsOpen());
        fn(ar);
        ar.Close();
    }
    return ReadAll(path);
}

}  // namespace

TEST(Archive, StringLengthPrefixes)
{
    CTempDir dir;
    struct Case { std::size_t length; std::vector<std::uint8_t> prefix; };
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'a');
        for (std::size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
        auto bytes = Stored(dir.File("s.bin"), [&](CArchive& ar) { ar.WriteString(text); });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);
        EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(c.prefix.size()), bytes.end()), text);

        CArchive in(dir.File("s.bin"), CArchive::load);
        ASSERT_TRUE(in.IsOpen());
        EXPECT_EQ(in.ReadString(), text) << c.length;
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
    std::vector<std::uint8_t> big;
    CArchive::EncodeStringLength(big, 0x100000000ull);
    EXPECT_EQ(big, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(Archive, NumbersAndTextRoundTrip)
{
    CTempDir dir;
    auto bytes = Stored(dir.File("n.bin"), [](CArchive& ar) {
        ar.WriteI32(-2);
        ar.WriteU64(0x1122334455667788ull);
        ar.WriteF32(2.5f);
        ar.WriteString("Caf\xe9");        // Windows-1252 bytes pass unchanged
    });
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[4], 0x88);
    EXPECT_EQ(bytes[8], 0x44);
    CArchive in(dir.File("n.bin"), CArchive::load);
    EXPECT_EQ(in.ReadI32(), -2);
    EXPECT_EQ(in.ReadU64(), 0x1122334455667788ull);
    EXPECT_EQ(in.ReadF32(), 2.5f);
    EXPECT_EQ(in.ReadString(), "Caf\xe9");
    EXPECT_THROW(in.ReadU8(), CArchiveException);
}

TEST(Archive, WideTextIsConvertedToTheCodePage)
{
    CTempDir dir;
    // 255, 65534 (wide marker), length 3, then "Año" in 16-bit characters.
    WriteAll(dir.File("w.bin"), {0xFF, 0xFE, 0xFF, 0x03, 'A', 0, 0xF1, 0, 'o', 0});
    CArchive in(dir.File("w.bin"), CArchive::load);
    EXPECT_EQ(in.ReadString(), "A\xf1o");
}

// A text of the user's system (a file name) keeps every character: in
// 8-bit Windows-1252 where that code page holds them all, as earlier
// writers wrote such texts, and in 16-bit text otherwise, which a reader of
// 8-bit texts takes too, as well as it can.
TEST(Archive, Utf8TextKeepsEveryCharacter)
{
    CTempDir dir;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::uint8_t> stored;
        std::string codePage;     // what ReadString gives
    };
    const Case cases[] = {
        {"plain", "tree.png", {8, 't', 'r', 'e', 'e', '.', 'p', 'n', 'g'}, "tree.png"},
        {"empty", "", {0}, ""},
        {"Windows-1252 letters and signs", "Caf\xc3\xa9 \xe2\x82\xac", {6, 'C', 'a', 'f', 0xE9, ' ', 0x80},
         "Caf\xe9 \x80"},
        {"Cyrillic", "\xd0\x94\xd0\xb0.png", {0xFF, 0xFE, 0xFF, 6, 0x14, 0x04, 0x30, 0x04, '.', 0, 'p', 0, 'n', 0, 'g', 0},
         "??.png"},
        {"a character beyond 16 bits", "\xf0\x9f\x8c\xb3", {0xFF, 0xFE, 0xFF, 2, 0x3C, 0xD8, 0x33, 0xDF}, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Stored(dir.File("u.bin"), [&](CArchive& ar) { ar.WriteUtf8String(c.text); }), c.stored);
        CArchive utf8(dir.File("u.bin"), CArchive::load);
        EXPECT_EQ(utf8.ReadUtf8String({UINT64_MAX, true}), c.text);
        EXPECT_EQ(utf8.BytesLeft(), 0u);
        CArchive codePage(dir.File("u.bin"), CArchive::load);
        EXPECT_EQ(codePage.ReadString({UINT64_MAX, true}), c.codePage);
    }
}

TEST(Archive, DamagedInputThrows)
{
    CTempDir dir;
    struct Case { const char* what; std::vector<std::uint8_t> bytes; CArchiveException::Cause cause; };
    const Case cases[] = {
        // A text that runs past the end is a file that ends early.
        {"text longer than the file", {0x10, 'a', 'b'}, CArchiveException::endOfFile},
        {"u16 length past the end", {0xFF, 0x00, 0x10, 'x'}, CArchiveException::endOfFile},
        {"u32 length past the end", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'x'}, CArchiveException::endOfFile},
        {"u64 length past the end", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 'x'},
         CArchiveException::endOfFile},
        {"wide text past the end", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}, CArchiveException::endOfFile},
        {"cut inside the length", {0xFF, 0x01}, CArchiveException::endOfFile},
        // A length no writer makes is damage, wherever the file ends.
        {"two wide markers", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, CArchiveException::badFormat},
        {"u16 form of a short length", {0xFF, 0x02, 0x00, 'a', 'b'}, CArchiveException::badFormat},
        {"u32 form of a u16 length", {0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 'a'}, CArchiveException::badFormat},
        {"u64 form of a u32 length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 'a'},
         CArchiveException::badFormat},
        {"wide text, u16 form of a short length", {0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'a', 0},
         CArchiveException::badFormat},
        {"a text longer than any file", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         CArchiveException::badFormat},
        {"a wide text longer than any file",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40},
         CArchiveException::badFormat},
    };
    for (const Case& c : cases) {
        WriteAll(dir.File("d.bin"), c.bytes);
        CArchive in(dir.File("d.bin"), CArchive::load);
        try {
            in.ReadString();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << c.what;
        }
    }
    WriteAll(dir.File("short.bin"), {1, 2, 3});
    CArchive in(dir.File("short.bin"), CArchive::load);
    EXPECT_THROW(in.ReadU32(), CArchiveException);
    EXPECT_FALSE(CArchive(dir.File("missing"), CArchive::load).IsOpen());
    EXPECT_FALSE(CArchive(dir.Path().string(), CArchive::load).IsOpen());
}

// What a reader knows of a field's texts tells a length no writer makes
// from a file cut inside the text: a length above the field's longest, and,
// for texts without NUL characters, a length running past the end over
// bytes that hold one (it takes in the fields after it), or a whole text
// holding one. In a 16-bit text a NUL character is a zero unit where a
// character starts: a zero byte that is half of another character, or two
// that straddle two characters, is none.
TEST(Archive, ATextRuleTellsADamagedLengthFromACutText)
{
    CTempDir dir;
    const CArchiveTextRule noNul{UINT64_MAX, true};
    const CArchiveTextRule shortOnes{3, false};
    // A long text cut short, then, beyond a first read's worth, a NUL.
    std::vector<std::uint8_t> longOverNul;
    CArchive::EncodeStringLength(longOverNul, 200000);
    longOverNul.resize(longOverNul.size() + 100000, 'x');
    longOverNul.push_back(0);
    // A long 16-bit text cut short: its characters U+0100 and U+6200 hold
    // zero bytes, and past the first read's worth the zero high byte of
    // U+0061 meets the zero low byte of U+6200.
    std::vector<std::uint8_t> longWideCut = {0xFF, 0xFE, 0xFF};
    CArchive::EncodeStringLength(longWideCut, 100000);
    for (int i = 0; i < 32768; ++i) longWideCut.insert(longWideCut.end(), {0x00, 0x01});
    longWideCut.insert(longWideCut.end(), {'a', 0x00, 0x00, 0x62, 'b', 0x00});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        CArchiveTextRule rule;
        std::optional<CArchiveException::Cause> cause;   // none: the text reads
    };
    const Case cases[] = {
        {"cut inside a text", {0x10, 'a', 'b', 'c'}, noNul, CArchiveException::endOfFile},
        {"cut inside a long text", {0xFF, 0x2C, 0x01, 'a', 'b', 'c'}, noNul, CArchiveException::endOfFile},
        {"a length over a NUL", {0x10, 'a', 'b', 0, 0, 0, 7, 'c'}, noNul, CArchiveException::badFormat},
        {"a length over a NUL past the first 64 KiB", longOverNul, noNul, CArchiveException::badFormat},
        {"the same without the rule", {0x10, 'a', 'b', 0, 0, 0, 7, 'c'}, {}, CArchiveException::endOfFile},
        {"cut inside a wide text", {0xFF, 0xFE, 0xFF, 0x04, 'a', 0, 0xF1, 0}, noNul, CArchiveException::endOfFile},
        {"cut inside a wide text whose characters hold zero bytes",
         {0xFF, 0xFE, 0xFF, 0x08, 0x00, 0x01, 'a', 0x00, 0x00, 0x62, 'b', 0x00}, noNul, CArchiveException::endOfFile},
        {"cut inside a wide character whose first byte is zero", {0xFF, 0xFE, 0xFF, 0x04, 'a', 0x00, 0x00}, noNul,
         CArchiveException::endOfFile},
        {"cut inside a long wide text, zero bytes straddling past the first 64 KiB", longWideCut, noNul,
         CArchiveException::endOfFile},
        {"a wide length over a NUL character", {0xFF, 0xFE, 0xFF, 0x04, 'a', 0, 0, 0, 'b', 0}, noNul,
         CArchiveException::badFormat},
        {"a whole text holding a NUL", {0x03, 'a', 0, 'b'}, noNul, CArchiveException::badFormat},
        {"a whole wide text holding a NUL character", {0xFF, 0xFE, 0xFF, 0x02, 0, 0, 'b', 0}, noNul,
         CArchiveException::badFormat},
        {"a whole wide text whose characters hold zero bytes", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 0x00, 0x01}, noNul,
         std::nullopt},
        {"the same text holding a NUL without the rule", {0x03, 'a', 0, 'b'}, {}, std::nullopt},
        {"as long as the longest", {0x03, 'a', 'b', 'c'}, shortOnes, std::nullopt},
        {"longer than the longest", {0x04, 'a', 'b', 'c', 'd'}, shortOnes, CArchiveException::badFormat},
        {"longer than the longest, past the end", {0x09, 'a', 'b'}, shortOnes, CArchiveException::badFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(dir.File("t.bin"), c.bytes);
        CArchive in(dir.File("t.bin"), CArchive::load);
        try {
            const std::string text = in.ReadString(c.rule);
            EXPECT_FALSE(c.cause) << "read " << text.size() << " bytes";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(std::optional(e.GetCause()), c.cause);
        }
    }
}

TEST(Archive, StoreReplacesTheFileOnlyWhenClosed)
{
    CTempDir dir;
    const std::string path = dir.File("session.nvs");
    WriteAll(path, {'o', 'l', 'd'});
    {
        CArchive ar(path, CArchive::store);
        ar.WriteString("half a session");
        // an error mid-way: the archive is dropped without Close
    }
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    CArchive bad(dir.File("no-folder/x.nvs"), CArchive::store);
    EXPECT_FALSE(bad.IsOpen());
    EXPECT_THROW(bad.WriteU8(1), CArchiveException);
}
