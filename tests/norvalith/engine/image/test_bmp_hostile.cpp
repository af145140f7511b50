// Every BMP reader of the engine against files it must refuse: each is
// refused with a plain false, nothing is allocated from the file's sizes and
// the object keeps what it held. The sanitizers watch for overruns.
#include "BmpFixtures.h"
#include "CBmpFileImage.h"
#include "CDibImage.h"
#include "CMaterialImage.h"
#include "CPatternImage.h"
#include "NvBytes.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A valid 256 x 256 8-bit file with its pixels at 1078: every reader,
// the pattern loader included, accepts it.
std::vector<std::uint8_t> ValidPattern()
{
    return MakeBmpFixture(256, 256, 8, [](int y, int i) { return (y + i) & 255; }).Bytes();
}

struct Hostile {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
};

void SetU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { nv::PutU16(&b[at], v); }
void SetU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { nv::PutU32(&b[at], v); }

const std::vector<Hostile>& HostileFiles()
{
    static const std::vector<Hostile> files = {
        {"empty file", [](auto& b) { b.clear(); }},
        {"13 bytes", [](auto& b) { b.resize(13); }},
        {"header cut short", [](auto& b) { b.resize(30); }},
        {"bad signature", [](auto& b) { b[1] = 'A'; }},
        {"signature only", [](auto& b) { b.resize(2); }},
        {"tiny info header (12 bytes)", [](auto& b) { SetU32(b, 14, 12); }},
        {"larger info header (124 bytes)", [](auto& b) { SetU32(b, 14, 124); }},
        {"zero width", [](auto& b) { SetU32(b, 18, 0); }},
        {"negative width", [](auto& b) { SetU32(b, 18, static_cast<std::uint32_t>(-256)); }},
        {"zero height", [](auto& b) { SetU32(b, 22, 0); }},
        {"top-down (negative height)", [](auto& b) { SetU32(b, 22, static_cast<std::uint32_t>(-256)); }},
        {"huge width", [](auto& b) { SetU32(b, 18, 0x7FFFFFFF); }},
        {"huge height", [](auto& b) { SetU32(b, 22, 0x7FFFFFFF); }},
        {"most negative height", [](auto& b) { SetU32(b, 22, 0x80000000u); }},
        {"pixels beyond 32 bits", [](auto& b) { SetU32(b, 18, 65536); SetU32(b, 22, 65537); }},
        {"truncated palette", [](auto& b) { b.resize(54 + 100); }},
        {"truncated pixels", [](auto& b) { b.resize(1078 + 1000); }},
        {"one pixel row missing", [](auto& b) { b.resize(b.size() - 256); }},
        {"RLE8", [](auto& b) { SetU32(b, 30, 1); }},
        {"RLE4", [](auto& b) { SetU16(b, 28, 4); SetU32(b, 30, 2); }},
        {"bit fields", [](auto& b) { SetU16(b, 28, 32); SetU32(b, 30, 3); }},
        {"JPEG inside", [](auto& b) { SetU32(b, 30, 4); }},
        {"4 bits", [](auto& b) { SetU16(b, 28, 4); }},
        {"16 bits", [](auto& b) { SetU16(b, 28, 16); }},
        {"2 bits", [](auto& b) { SetU16(b, 28, 2); }},
        {"0 bits", [](auto& b) { SetU16(b, 28, 0); }},
        {"65535 bits", [](auto& b) { SetU16(b, 28, 65535); }},
        {"pixel offset beyond the file", [](auto& b) { SetU32(b, 10, 0xFFFFFF00u); }},
        {"pixel offset inside the headers", [](auto& b) { SetU32(b, 10, 20); }},
        {"pixel offset inside the palette", [](auto& b) { SetU32(b, 10, 600); }},
        // Headers whose stride x height passes 2^63 when multiplied.
        {"24 bits, 2147483647 x 2000000000",
         [](auto& b) { SetU16(b, 28, 24); SetU32(b, 18, 0x7FFFFFFF); SetU32(b, 22, 2000000000); }},
        {"32 bits, 2147483647 x 2147483647",
         [](auto& b) { SetU16(b, 28, 32); SetU32(b, 18, 0x7FFFFFFF); SetU32(b, 22, 0x7FFFFFFF); }},
        {"colours used above 256", [](auto& b) { SetU32(b, 46, 100000); SetU32(b, 10, 54); }},
    };
    return files;
}

}  // namespace

TEST(HostileBmp, TheValidBaseIsAccepted)
{
    CTempDir dir;
    const std::string path = dir.File("ok.bmp");
    WriteAll(path, ValidPattern());
    CDibImage img;
    EXPECT_TRUE(img.LoadBmpFile(path, 16, 16, false));
    DibHeaderBlock header;
    EXPECT_TRUE(CDibImage::ReadBmpHeader(path, header));
    EXPECT_TRUE(img.OpenBmpFile(path));
    EXPECT_TRUE(img.LoadRegion(0, 0, 8, 8, 8, 8, true));
    bool ok = false;
    CBmpFileImage file(path, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(file.Open());
    EXPECT_TRUE(file.LoadToMemory(path, 0));
    auto pattern = std::make_unique<CPatternImage>();
    EXPECT_TRUE(pattern->Load(path));
}

TEST(HostileBmp, EveryReaderRefusesEveryHostileFile)
{
    CTempDir dir;
    const std::string path = dir.File("hostile.bmp");
    auto material = std::make_unique<CMaterialImage>();
    auto pattern = std::make_unique<CPatternImage>();
    const std::vector<std::uint8_t> materialBefore(material->m_abPixels, material->m_abPixels + 16);
    const std::vector<std::uint8_t> patternBefore(pattern->m_abPixels, pattern->m_abPixels + 16);

    for (const Hostile& h : HostileFiles()) {
        SCOPED_TRACE(h.name);
        std::vector<std::uint8_t> bytes = ValidPattern();
        h.spoil(bytes);
        WriteAll(path, bytes);
        testing::internal::CaptureStderr();

        CDibImage img;
        ASSERT_TRUE(img.Create([] {
            DibHeaderBlock b;
            b.info.width = b.info.height = 2;
            b.info.bitCount = 32;
            return b;
        }()));
        EXPECT_FALSE(img.LoadBmpFile(path, 8, 8, false));
        EXPECT_FALSE(img.LoadBmpFile(path, 8, 8, true));
        EXPECT_EQ(img.Width(), 2);                          // the previous image stays
        DibHeaderBlock header;
        header.info.width = 1234;
        EXPECT_FALSE(CDibImage::ReadBmpHeader(path, header));
        EXPECT_EQ(header.info.width, 1234);                 // left as it was
        EXPECT_FALSE(img.OpenBmpFile(path));
        EXPECT_FALSE(img.IsBmpFileOpen());
        EXPECT_FALSE(img.LoadRegion(0, 0, 4, 4, 4, 4, false));

        bool ok = true;
        CBmpFileImage byHeader(path, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(byHeader.Width(), 0);
        EXPECT_FALSE(byHeader.LoadToMemory(path, 0));
        EXPECT_FALSE(byHeader.HasBlock());
        CBmpFileImage expected(path);                       // the image the file claims to be
        ASSERT_TRUE(expected.InitHeader(256, 256, 8, 0));
        EXPECT_FALSE(expected.Open());
        std::int32_t hist[256];
        EXPECT_FALSE(expected.CountLevels(hist, sizeof hist, true));

        EXPECT_FALSE(pattern->Load(path));
        EXPECT_FALSE(material->Load(path));
        testing::internal::GetCapturedStderr();
    }
    // Failed loads left the defined pictures in place.
    EXPECT_EQ(std::vector<std::uint8_t>(material->m_abPixels, material->m_abPixels + 16), materialBefore);
    EXPECT_EQ(std::vector<std::uint8_t>(pattern->m_abPixels, pattern->m_abPixels + 16), patternBefore);
}

TEST(HostileBmp, TopDownAndCompressedFilesOfOtherDepths)
{
    // A well-formed top-down 24-bit file and a 4-bit file with a proper
    // 16-entry palette are still refused, not read as garbage.
    CTempDir dir;
    BmpFixture topDown = MakeBmpFixture(4, 4, 24, [](int, int i) { return i; });
    topDown.height = -4;
    WriteAll(dir.File("td.bmp"), topDown.Bytes());
    BmpFixture nibbles = MakeBmpFixture(8, 2, 4, [](int, int) { return 0x12; });
    nibbles.palette.assign(64, 128);
    WriteAll(dir.File("n.bmp"), nibbles.Bytes());
    BmpFixture rle = MakeBmpFixture(4, 2, 8, [](int, int) { return 1; });
    rle.compression = 1;
    WriteAll(dir.File("rle.bmp"), rle.Bytes());
    for (const char* name : {"td.bmp", "n.bmp", "rle.bmp"}) {
        SCOPED_TRACE(name);
        CDibImage img;
        EXPECT_FALSE(img.LoadBmpFile(dir.File(name), 4, 4, false));
        EXPECT_TRUE(img.IsEmpty());
        testing::internal::CaptureStderr();
        bool ok = true;
        CBmpFileImage f(dir.File(name), ok);
        EXPECT_FALSE(ok);
        testing::internal::GetCapturedStderr();
    }
}

TEST(HostileBmp, SizesAreCheckedWithoutOverflow)
{
    // Pixel bytes up to the 32 bits of the header, -1 beyond, for every
    // width and height a header can hold.
    const struct {
        std::int64_t w, h;
        int bits;
        std::int64_t bytes;
    } cases[] = {
        {1, 1, 1, 4},
        {5, 3, 8, 24},
        {0x7FFFFFFF, 2000000000, 24, -1},
        {0x7FFFFFFF, 0x7FFFFFFF, 32, -1},
        {0x7FFFFFFF, 1, 1, 268435456},
        {65536, 65535, 8, 65536ll * 65535},
        {65536, 65536, 8, -1},              // exactly 2^32
        {16384, 65535, 32, 65536ll * 65535},
        {0, 5, 8, -1},
        {5, 0, 8, -1},
        {-5, 5, 8, -1},
        {5, 5, 0, -1},
        {5, 5, 33, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.bits);
        EXPECT_EQ(BmpPixelBytes(c.w, c.h, c.bits), c.bytes);
    }

    // The check names the first reason, and a header that claims far more
    // rows than the file holds is a truncated file, whatever its product.
    BmpFileHeader file;
    file.type = kBmpSignature;
    file.dataOffset = 54;
    BmpInfoHeader info;
    info.size = 40;
    info.bitCount = 24;
    info.width = 0x7FFFFFFF;
    info.height = 2000000000;
    EXPECT_EQ(CheckBmpHeaderFields(file, info, 1000, kBmpDepthsSupported), BmpRefusal::kTruncated);
    info.width = 4;
    info.height = 4;
    EXPECT_EQ(CheckBmpHeaderFields(file, info, 54 + 48, kBmpDepthsSupported), BmpRefusal::kBmpOk);
    EXPECT_EQ(CheckBmpHeaderFields(file, info, 54 + 47, kBmpDepthsSupported), BmpRefusal::kTruncated);
    info.height = -4;
    EXPECT_EQ(CheckBmpHeaderFields(file, info, 54 + 48, kBmpDepthsSupported), BmpRefusal::kTopDown);
    info.height = 4;
    info.compression = 1;
    EXPECT_EQ(CheckBmpHeaderFields(file, info, 54 + 48, kBmpDepthsSupported), BmpRefusal::kCompressed);
    info.compression = 0;
    EXPECT_EQ(CheckBmpHeaderFields(file, info, 54 + 48, kBmpDepth8), BmpRefusal::kDepth);
    // A file whose rows really pass 4 GiB is too large, not truncated.
    info.bitCount = 8;
    info.width = 65536;
    info.height = 65536;
    file.dataOffset = 1078;
    EXPECT_EQ(CheckBmpHeaderFields(file, info, 1078 + (1ll << 32), kBmpDepth8), BmpRefusal::kTooLarge);
}

TEST(HostileBmp, WholeImageLoadsStopAtTheLimit)
{
    // An 8-bit file of 2.6 GB (sparse: its rows are holes, so the disk
    // holds next to nothing) passes the header check; loading it whole is
    // refused with the system's message before anything is allocated, and
    // nothing is thrown. Its header alone still reads.
    CTempDir dir;
    const std::string path = dir.File("huge.bmp");
    BmpFixture f = MakeBmpFixture(1, 1, 8, [](int, int) { return 0; });
    f.width = 65536;
    f.height = 40000;
    f.pixels.clear();
    WriteAll(path, f.Bytes());
    std::filesystem::resize_file(path, 1078 + 65536ull * 40000);

    bool ok = false;
    CBmpFileImage header(path, ok);
    EXPECT_TRUE(ok);
    CBmpFileImage whole(path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(whole.LoadToMemory(path, 0));
    EXPECT_FALSE(whole.InitHeaderWithBlock(65536, 40000, 8, 300));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("FILE ERROR: The image is too large to load into memory."), std::string::npos) << said;
    EXPECT_FALSE(whole.HasBlock());
    EXPECT_EQ(whole.Width(), 0);
}
