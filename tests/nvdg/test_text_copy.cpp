// The bounded copy of text results into the caller's fixed buffers.
#include "NvdgExports.h"
#include "NvdgText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks that NvdgCopyText keeps at most size - 1 characters plus a terminator, and that
// NvdgReadText stops at the terminator or the given size, whichever comes first.
TEST(NvdgTextCopy, CutsToTheBufferAndAlwaysTerminates)
{
    struct Case {
        std::string text;
        std::size_t size;
        std::string expected;
    } cases[] = {
        {"Cherry", NVDG_TEXT_SHORT, "Cherry"},
        {std::string(47, 'a'), NVDG_TEXT_SHORT, std::string(47, 'a')},    // fits exactly
        {std::string(48, 'b'), NVDG_TEXT_SHORT, std::string(47, 'b')},
        {std::string(700, 'c'), NVDG_TEXT_DATA, std::string(639, 'c')},
        {std::string(600, 'd'), NVDG_TEXT_PATH, std::string(511, 'd')},
        {std::string("ab\0cd", 5), NVDG_TEXT_SHORT, "ab"},                 // stops where the caller will
        {"", NVDG_TEXT_SHORT, ""},
        {"xyz", 1, ""},
    };
    for (const Case& c : cases) {
        // One byte more than the largest case size, so buffer[c.size] below stays inside the
        // array.
        char buffer[NVDG_TEXT_DATA + 1];
        // The nonzero fill exposes a missing terminator and any write past c.size.
        std::memset(buffer, 0x5A, sizeof buffer);
        const std::size_t n = NvdgCopyText(buffer, c.size, c.text);
        // The count leaves out the terminator: 48 characters into 48 bytes give 47, and "ab\0cd"
        // gives 2.
        EXPECT_EQ(n, c.expected.size());
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(buffer[c.size], 0x5A) << c.size;   // nothing past the buffer
    }
    char one = 'x';
    // With size 0 not even a terminator fits, so the byte must stay untouched.
    EXPECT_EQ(NvdgCopyText(&one, 0, "abc"), 0u);
    EXPECT_EQ(one, 'x');
    EXPECT_EQ(NvdgCopyText(nullptr, NVDG_TEXT_SHORT, "abc"), 0u);
}

TEST(NvdgTextCopy, ReadsCallerTextsWithinTheirBuffers)
{
    // With no terminator here, only the size ends the read.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(NvdgReadText(unterminated, sizeof unterminated), "abcd");
    EXPECT_EQ(NvdgReadText("Oak", NVDG_TEXT_SHORT), "Oak");
    EXPECT_EQ(NvdgReadText(nullptr, NVDG_TEXT_SHORT), "");
}
