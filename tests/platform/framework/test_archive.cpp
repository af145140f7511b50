#include "CArchive.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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

TEST(Archive, DamagedInputThrows)
{
    CTempDir dir;
    struct Case { const char* what; std::vector<std::uint8_t> bytes; CArchiveException::Cause cause; };
    const Case cases[] = {
        // A text that runs past the end is a file that ends early.
        {"text longer than the file", {0x10, 'a', 'b'}, CArchiveException::endOfFile},
        {"u16 length past the end", {0xFF, 0x00, 0x10, 'x'}, CArchiveException::endOfFile},
        {"wide text past the end", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}, CArchiveException::endOfFile},
        {"huge u64 length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, CArchiveException::endOfFile},
        {"cut inside the length", {0xFF, 0x01}, CArchiveException::endOfFile},
        {"two wide markers", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0}, CArchiveException::badFormat},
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
