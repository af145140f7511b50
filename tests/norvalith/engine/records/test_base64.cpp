#include "CBase64Coder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Encode(const std::string& bytes)
{
    CBase64Coder c;
    c.Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    return std::string(c.GetEncoded());
}

std::string Decode(const std::string& text, std::size_t n)
{
    CBase64Coder c;
    c.Decode(text.c_str());
    return std::string(reinterpret_cast<const char*>(c.GetDecoded()), n);
}

}  // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    struct Case { std::string bytes, text; };
    const Case cases[] = {{"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"},
                          {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.bytes), c.text);
        EXPECT_EQ(Decode(c.text, c.bytes.size()), c.bytes);
    }
    // Padding decodes as zero bytes after the data.
    EXPECT_EQ(Decode("TWE=", 3), std::string("Ma\0", 3));
    EXPECT_EQ(Decode("TQ==", 3), std::string("M\0\0", 3));
}

TEST(Base64, DecodeSkipsWhiteSpaceAndTheTopBit)
{
    EXPECT_EQ(Decode("TW Fu", 3), "Man");
    EXPECT_EQ(Decode("TW\r\nFu", 3), "Man");
    std::string high = "TWFu";
    high[1] = static_cast<char>(high[1] | 0x80);
    EXPECT_EQ(Decode(high, 3), "Man");
}

TEST(Base64, BufferGrowthAndEmptyInput)
{
    CBase64Coder c;
    c.Decode("");
    EXPECT_EQ(c.GetDecoded(), nullptr);    // nothing decoded, nothing allocated

    CBase64Coder e;
    e.Encode(reinterpret_cast<const std::uint8_t*>(""), 0);
    ASSERT_NE(e.GetEncoded(), nullptr);    // an empty text, never a null one
    EXPECT_STREQ(e.GetEncoded(), "");
    EXPECT_EQ(e.GetEncodedCapacity(), 4096u);

    std::string big(5000, 'A');
    CBase64Coder g;
    g.Decode(big.c_str());
    EXPECT_EQ(g.GetEncodedCapacity(), 8192u);
    g.Decode(std::string(100, 'B').c_str());
    EXPECT_EQ(g.GetEncodedCapacity(), 8192u);   // block kept and zeroed
    EXPECT_EQ(g.GetEncodedLength(), 100u);
    EXPECT_EQ(g.GetEncoded()[100], '\0');
    EXPECT_EQ(g.GetEncoded()[4999], '\0');
}

TEST(Base64, CharactersOutsideTheAlphabetAreDecodedNotRefused)
{
    // A stray character counts as the value 254 in its group; a pad in the
    // first two places of a group as 255. Neither stops the decoding.
    struct Case {
        const char* text;
        std::uint8_t bytes[3];
        std::uint32_t length;
    } cases[] = {
        {"TW*u", {0x4D, 0x6F, 0xAE}, 3},
        {"=WFu", {0xFD, 0x61, 0x6E}, 3},
        {"TWFu*", {'M', 'a', 'n'}, 6},          // a fifth character makes a second group
        {"\xD4\xD7\xC6\xF5", {'M', 'a', 'n'}, 3},   // the top bit is ignored
    };
    for (const Case& c : cases) {
        CBase64Coder coder;
        coder.Decode(c.text);
        ASSERT_EQ(coder.GetDecodedLength(), c.length) << c.text;
        EXPECT_EQ(std::memcmp(coder.GetDecoded(), c.bytes, 3), 0) << c.text;
    }
}
