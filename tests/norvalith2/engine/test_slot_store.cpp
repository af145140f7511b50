#include "CImageSlotStore.h"
#include "Nv2BmpFixtures.h"
#include "Nv2RowOps.h"
#include "Nv2ToneStage.h"
#include "NvRound.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <unistd.h>

using namespace nv2;
namespace fs = std::filesystem;

namespace {

class SlotStoreTest : public ::testing::Test {
protected:
    SlotStoreTest() : store(CProgramFolders(dir.Path().string(), dir.Path().string()))
    {
        fs::create_directory(dir.Path() / "Temp");   // TEMP under another letter case
        CImageSlotStore::GrayPalette(store.AppPalette);
        CImageSlotStore::BlackWhitePalette(store.BinaryPalette);
    }

    std::int16_t OpenBytes(const std::vector<std::uint8_t>& bytes, std::int16_t& status,
                           const std::string& name = "in.bmp")
    {
        WriteAll(dir.File(name), bytes);
        std::int16_t slot = 0;
        store.OpenImage(slot, dir.File(name), kOpenExisting, status);
        return slot;
    }

    CTempDir dir;
    CImageSlotStore store;
};

}  // namespace

// The files the store writes at each depth: stride, data offset and size as
// the layout rules say, and a standard reader (Qt's) decodes the same pixels.
TEST_F(SlotStoreTest, WrittenFilesHaveTheLayoutAndDecodeInQt)
{
    struct Case { int bits, width, stride, offset; };
    const Case cases[] = {
        {1, 1, 4, 62},     {1, 10, 4, 62},    {1, 33, 8, 62},
        {8, 1, 4, 1078},   {8, 10, 12, 1078}, {8, 33, 36, 1078},
        {24, 1, 4, 54},    {24, 10, 32, 54},  {24, 33, 100, 54},
    };
    const int height = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
        const std::string path = dir.File("out" + std::to_string(c.bits) + "_" + std::to_string(c.width) + ".bmp");
        std::int16_t slot = 0, status = -9;
        store.OpenImage(slot, path, kOpenCreate, status);
        ASSERT_EQ(status, kImageDone);
        ASSERT_TRUE(store.WriteImageHeader(0, slot, c.width, height, c.bits, store.AppPalette, store.BinaryPalette, 300));
        const ImageSlot& s = store.Slot(slot);
        EXPECT_EQ(s.RowStride, c.stride);
        EXPECT_EQ(s.HalfStride, c.stride / 2);
        EXPECT_EQ(s.DataOffset, c.offset);
        EXPECT_EQ(s.FileSize, c.offset + height * c.stride);
        EXPECT_EQ(s.PelsPerMeterX, 11806);

        // Pixel (x, r): a grey level, a one-bit pattern or a colour.
        auto grey = [](int x, int r) { return static_cast<std::uint8_t>((x * 37 + r * 91) & 255); };
        std::vector<std::uint8_t> row(static_cast<std::size_t>(c.stride));
        for (int r = 1; r <= height; ++r) {
            if (c.bits == 24) {
                std::vector<std::int16_t> rgb(3 * c.width);
                for (int x = 1; x <= c.width; ++x) {
                    rgb[3 * (x - 1)] = grey(x, r);
                    rgb[3 * (x - 1) + 1] = static_cast<std::int16_t>(255 - grey(x, r));
                    rgb[3 * (x - 1) + 2] = static_cast<std::int16_t>(x);
                }
                store.PutImageRowRGB(s.FileNumber, r, rgb.data(), c.width, status);
                ASSERT_EQ(status, kImageDone);
                continue;
            }
            std::vector<std::uint8_t> pixels(c.width);
            for (int x = 1; x <= c.width; ++x) pixels[x - 1] = grey(x, r);
            if (c.bits == 1) {
                for (auto& p : pixels) p = (p & 1) ? 255 : 0;
                PackBitsRow(row.data(), pixels.data(), c.width, 0);
            } else {
                std::copy(pixels.begin(), pixels.end(), row.begin());
            }
            store.PutImageRow(s.FileNumber, r, row);
            ASSERT_EQ(store.ImageStatus, kImageDone);
        }
        store.CloseImage(slot);
        EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(c.offset + height * c.stride));

        QImage image(QString::fromStdString(path), "BMP");
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), height);
        for (int r = 1; r <= height; ++r)
            for (int x = 1; x <= c.width; ++x) {
                const QRgb p = image.pixel(x - 1, height - r);   // row 1 is the bottom row
                const int v = grey(x, r);
                if (c.bits == 24)
                    ASSERT_EQ(p & 0xFFFFFF, static_cast<QRgb>((v << 16) | ((255 - v) << 8) | x)) << x << "," << r;
                else if (c.bits == 8)
                    ASSERT_EQ(p & 0xFFFFFF, static_cast<QRgb>(v * 0x010101)) << x << "," << r;
                else
                    ASSERT_EQ(p & 0xFFFFFF, (v & 1) ? 0xFFFFFFu : 0u) << x << "," << r;
            }
    }
}

TEST(SlotStoreResolution, DpiTableAndReadBack)
{
    EXPECT_EQ(PelsPerMeterFromDpi(300), 11806);
    EXPECT_EQ(PelsPerMeterFromDpi(96), 3778);
    EXPECT_EQ(PelsPerMeterFromDpi(1200), 47224);
    EXPECT_EQ(DpiFromPelsPerMeter(11806), 300);
    EXPECT_EQ(DpiFromPelsPerMeter(47224), 1200);   // the plain rule reads 1199
    EXPECT_EQ(DpiFromPelsPerMeter(3778), 96);
    EXPECT_EQ(DpiFromPelsPerMeter(11811), 300);    // a standard writer's 300 dpi
    EXPECT_EQ(DpiFromPelsPerMeter(0), 0);
    // Every resolution the program writes reads back as written (beyond
    // 2336 dpi the value is truly ambiguous), and no standard writer's
    // value (dpi / 0.0254) reads differently than before.
    for (int dpi = 1; dpi <= 2336; ++dpi) ASSERT_EQ(DpiFromPelsPerMeter(PelsPerMeterFromDpi(dpi)), dpi) << dpi;
    for (int dpi = 1; dpi <= 4800; ++dpi) {
        const int pels = RoundHalfEven(dpi / 0.0254);
        ASSERT_EQ(DpiFromPelsPerMeter(pels), TruncToInt(pels / 39.37 + 0.5)) << dpi;
    }
}

TEST_F(SlotStoreTest, ReadsTheFilesOwnHeadersAndRows)
{
    std::int16_t status = -9;
    const std::int16_t slot = OpenBytes(MakeBmp({.width = 10, .height = 3, .bits = 8, .pelsX = 47224}), status);
    ASSERT_EQ(status, kImageDone);
    ASSERT_EQ(slot, 1);
    const ImageSlot& s = store.Slot(slot);
    EXPECT_EQ(s.Width, 10);
    EXPECT_EQ(s.Height, 3);
    EXPECT_EQ(s.BitCount, 8);
    EXPECT_EQ(s.DataOffset, 1078);
    EXPECT_EQ(s.RowStride, 12);
    EXPECT_EQ(s.FileSize, 1078 + 36);
    EXPECT_EQ(DpiFromPelsPerMeter(s.PelsPerMeterX), 1200);
    EXPECT_EQ(s.Palette[7], 7u | (248u << 8) | (3u << 16));
    EXPECT_EQ(store.FindImageSlot(s.FileNumber), slot);
    EXPECT_EQ(store.FindImageSlot(99), 0);

    // Rows are 1-based from the bottom; outside 1..Height nothing moves.
    std::vector<std::uint8_t> row(12, 0xEE);
    store.GetImageRow(s.FileNumber, 2, row, status);
    EXPECT_EQ(status, kImageDone);
    EXPECT_EQ(row[0], 2 * 16 + 1);
    EXPECT_EQ(row[11], 2 * 16 + 12);
    std::fill(row.begin(), row.end(), 0xEE);
    for (int r : {0, 4, -1}) {
        store.GetImageRow(s.FileNumber, r, row, status);
        EXPECT_EQ(status, kImageRowOutside) << r;
    }
    EXPECT_EQ(row[0], 0xEE);

    // Palette expansion, toned rows, 2-D rows and segments.
    ColorTable table;
    store.GetImagePalette(s.FileNumber, table);
    EXPECT_EQ(table.At(1, 33), 33);
    EXPECT_EQ(table.At(2, 33), 222);
    EXPECT_EQ(table.At(3, 33), 16);
    std::vector<std::uint8_t> rgb(30);
    store.GetImageRowRGB(s.FileNumber, 1, rgb.data(), row, table, 10, status);
    EXPECT_EQ(status, kImageDone);
    EXPECT_EQ(rgb[0], 17);       // pixel 1 of row 1 is 17: blue 17, green 238, red 8
    EXPECT_EQ(rgb[1], 238);
    EXPECT_EQ(rgb[2], 8);
    std::uint8_t invert[256];
    for (int i = 0; i < 256; ++i) invert[i] = static_cast<std::uint8_t>(255 - i);
    store.GetImageRowToned(s.FileNumber, 1, row, invert, 4, true, status);
    EXPECT_EQ(row[0], 255 - 17);
    EXPECT_EQ(row[3], 255 - 20);
    EXPECT_EQ(row[4], 21);       // beyond n untouched
    store.GetImageRowToned(s.FileNumber, 1, row, invert, 4, false, status);
    EXPECT_EQ(row[0], 17);
    ShortImage ring(10, 2);
    store.GetImageRow2D(s.FileNumber, 3, ring, 2, 10, status);
    EXPECT_EQ(status, kImageDone);
    EXPECT_EQ(ring.At(1, 2), 49);
    EXPECT_EQ(ring.At(10, 2), 58);
    std::vector<std::uint8_t> target(6, 0);
    store.GetImageRowSegment(s.FileNumber, 3, target.data(), 2, 5, 3);
    EXPECT_EQ(target, (std::vector<std::uint8_t> {0, 53, 54, 55, 0, 0}));
    store.GetImageRowSegment(s.FileNumber, 3, target.data(), 1, 11, 3);   // past the stride: nothing
    EXPECT_EQ(target[0], 0);
    ByteImage plane(4, 2);
    store.GetImageRowSegment2D(s.FileNumber, 1, plane, 2, 9, 4);
    EXPECT_EQ(plane.At(1, 2), 25);
    EXPECT_EQ(plane.At(4, 2), 28);

    // Counts beyond the row (or the target) use only what is there: a
    // one-bit row of 7 pixels is 4 bytes.
    std::int16_t oneBit = 0;
    const std::string fuzzed =
        std::string(NV_TEST_SOURCE_DIR) + "/tests/fuzz/corpus/nv2_slot_store/repro-row-counts-beyond-the-row.bmp";
    store.OpenImage(oneBit, fuzzed, kOpenExisting, status);
    ASSERT_EQ(status, kImageDone);
    ASSERT_EQ(store.Slot(oneBit).RowStride, 4);
    ShortImage wide(64, 2);
    store.GetImageRow2D(store.Slot(oneBit).FileNumber, 1, wide, 1, 64, status);
    EXPECT_EQ(status, kImageDone);
    EXPECT_EQ(wide.At(5, 1), 0);                 // columns past the row's 4 bytes untouched
    store.GetImageRow2D(store.Slot(oneBit).FileNumber, 1, wide, 3, 7, status);
    EXPECT_EQ(status, kImageRowOutside);
    std::vector<std::uint8_t> shortRow(2);
    std::vector<std::uint8_t> rgbOut(3 * 64);
    store.GetImageRowRGB(store.Slot(oneBit).FileNumber, 1, rgbOut.data(), shortRow, table, 64, status);
    store.GetImageRowToned(store.Slot(oneBit).FileNumber, 1, shortRow, invert, 64, true, status);
    EXPECT_EQ(status, kImageDone);
    store.CloseImage(oneBit);

    // A file opened for reading is never written.
    const auto before = ReadAll(dir.File("in.bmp"));
    store.PutImageRow(s.FileNumber, 1, row);
    EXPECT_EQ(store.ImageStatus, kImageFileError);
    EXPECT_EQ(ReadAll(dir.File("in.bmp")), before);
}

// Header and size checks: every case gives its status without a crash, and
// a refused file leaves the slot open with no usable rows.
TEST_F(SlotStoreTest, OpenRules)
{
    auto cut = [](std::vector<std::uint8_t> b, std::size_t size) {
        b.resize(size);
        return b;
    };
    auto patch32 = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
        nv::PutU32(b.data() + at, v);
        return b;
    };
    const auto good = MakeBmp({.width = 10, .height = 3});
    struct Case { const char* what; std::vector<std::uint8_t> bytes; std::int16_t status; };
    const Case cases[] = {
        {"lower-case signature", MakeBmp({.signature = "bm"}), kImageDone},
        {"mixed-case signature", MakeBmp({.signature = "bM"}), kImageDone},
        {"other signature", MakeBmp({.signature = "BA"}), kImageNotBmp},
        {"empty file", {}, kImageNotBmp},
        {"one byte", {'B'}, kImageNotBmp},
        {"headers cut short", cut(good, 30), kImageUnsupported},
        {"rows cut short", cut(good, good.size() - 1), kImageUnsupported},
        {"palette cut short", cut(good, 600), kImageUnsupported},
        {"depth 4", MakeBmp({.bits = 4, .paletteEntries = 16}), kImageUnsupported},
        {"depth 32", MakeBmp({.bits = 32}), kImageUnsupported},
        {"depth 0", MakeBmp({.bits = 0, .paletteEntries = 0}), kImageUnsupported},
        {"top-down", MakeBmp({.height = -3}), kImageUnsupported},
        {"height 0", MakeBmp({.height = 0}), kImageUnsupported},
        {"width 0", MakeBmp({.width = 0}), kImageUnsupported},
        {"negative width", patch32(good, 18, 0xFFFFFFF6u), kImageUnsupported},
        {"run-length rows", MakeBmp({.compression = 1}), kImageUnsupported},
        {"bit-field rows", MakeBmp({.bits = 24, .compression = 3}), kImageUnsupported},
        {"huge header size", patch32(good, 14, 0x7FFFFFFFu), kImageUnsupported},
        {"header size below 40", patch32(good, 14, 12), kImageUnsupported},
        {"huge data offset", patch32(good, 10, 0xFFFFFFF0u), kImageUnsupported},
        {"rows inside the headers", patch32(good, 10, 20), kImageUnsupported},
        {"width over 32767", patch32(good, 18, 32768), kImageUnsupported},
        {"height over 32767", patch32(good, 22, 40000), kImageUnsupported},
        {"huge colours used", patch32(good, 46, 0xFFFFFFFFu), kImageDone},
        {"lying file size field", MakeBmp({.fileSizeField = 0xFFFFFFFFu}), kImageDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t status = -9;
        std::int16_t slot = OpenBytes(c.bytes, status);
        EXPECT_EQ(status, c.status);
        if (c.status == kImageNotBmp) {
            EXPECT_EQ(slot, 0);
            continue;
        }
        ASSERT_GT(slot, 0);
        const ImageSlot& s = store.Slot(slot);
        std::vector<std::uint8_t> row(64, 0xAB);
        std::int16_t rowStatus = -9;
        store.GetImageRow(s.FileNumber, 1, row, rowStatus);
        if (c.status == kImageUnsupported) {
            EXPECT_EQ(s.RowStride, 0);
            EXPECT_EQ(rowStatus, kImageRowOutside);
            EXPECT_EQ(row[0], 0xAB);
        } else {
            EXPECT_EQ(rowStatus, kImageDone);
        }
        store.CloseImage(slot);
        EXPECT_EQ(slot, 0);
    }
    // The same checks hold for bytes handed over in memory.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t slot = 0, status = -9;
        store.OpenImageBytes(slot, c.bytes, status);
        EXPECT_EQ(status, c.status);
        store.CloseImage(slot);
    }
}

TEST_F(SlotStoreTest, PaletteComesFromTheHeaderSizeAndColoursUsed)
{
    auto grey = [](int i) { return static_cast<std::uint32_t>(i * 0x010101); };
    std::int16_t status = -9;
    // A V5 header (124 bytes) with colours-used 0: the table follows it.
    std::int16_t slot = OpenBytes(MakeBmp({.headerSize = 124}, nullptr, grey), status, "v5.bmp");
    ASSERT_EQ(status, kImageDone);
    EXPECT_EQ(store.Slot(slot).DataOffset, 14 + 124 + 1024);
    EXPECT_EQ(store.Slot(slot).Palette[200], grey(200));
    store.CloseImage(slot);
    // A short palette: 236 entries, rows at 998.
    slot = OpenBytes(MakeBmp({.colorsUsed = 236, .paletteEntries = 236}, nullptr, grey), status, "short.bmp");
    ASSERT_EQ(status, kImageDone);
    EXPECT_EQ(store.Slot(slot).DataOffset, 998);
    EXPECT_EQ(store.Slot(slot).Palette[235], grey(235));
    EXPECT_EQ(store.Slot(slot).Palette[236], 0u);
    std::vector<std::uint8_t> row(4);
    store.GetImageRow(store.Slot(slot).FileNumber, 1, row, status);
    EXPECT_EQ(row[0], 17);
    store.CloseImage(slot);
    // A 1-bit file with colours-used 2.
    slot = OpenBytes(MakeBmp({.bits = 1, .colorsUsed = 2}, nullptr, [](int i) { return i ? 0xFFFFFFu : 0x102030u; }),
                     status, "mono.bmp");
    ASSERT_EQ(status, kImageDone);
    EXPECT_EQ(store.Slot(slot).Palette[0], 0x102030u);
    EXPECT_EQ(store.Slot(slot).Palette[1], 0xFFFFFFu);
    store.CloseImage(slot);
    // Rows right after the headers: no table to read, entries stay 0.
    slot = OpenBytes(MakeBmp({.paletteEntries = 0}), status, "bare.bmp");
    ASSERT_EQ(status, kImageDone);
    EXPECT_EQ(store.Slot(slot).Palette[5], 0u);
}

// A photograph stored with a colour table of its own reads, once taken as
// the input, as the greys of its entries: every row procedure gives them,
// the padding stays as stored, and the table is then the grey ramp, which
// a copied header writes with colours used and important 0.
TEST_F(SlotStoreTest, AnInputWithItsOwnTableReadsAsTheGreysOfItsEntries)
{
    // Entry i: the reversed grey ramp, except two colours.
    auto table = [](int i) -> std::uint32_t {
        if (i == 3) return 200u | (100u << 8) | (50u << 16);   // blue 200, green 100, red 50
        if (i == 4) return 0xFF000000u | (10u << 8);            // green 10, a fourth byte set
        const auto g = static_cast<std::uint32_t>(255 - i);
        return g * 0x010101u;
    };
    auto grey = [](int i) {
        if (i == 3) return 122;   // trunc(0.23 x 200 + 0.74 x 100 + 0.03 x 50 + 0.5)
        if (i == 4) return 7;     // trunc(0.74 x 10 + 0.5)
        return 255 - i;
    };
    // 10 pixels (row r, pixel j: index r + j) and two bytes of padding, 0xEE.
    auto pixel = [](int r, int j) { return static_cast<std::uint8_t>(j <= 10 ? r + j : 0xEE); };
    std::int16_t status = -9;
    std::int16_t in = OpenBytes(MakeBmp({.width = 10, .height = 3, .colorsUsed = 256, .paletteEntries = 256}, pixel,
                                        table),
                                status);
    ASSERT_EQ(status, kImageDone);
    const std::int16_t file = store.Slot(in).FileNumber;
    EXPECT_TRUE(store.ReadAsGrays(in));
    EXPECT_TRUE(store.ReadAsGrays(in));   // a second call translates nothing twice

    std::vector<std::uint8_t> row(12);
    store.GetImageRow(file, 2, row, status);
    ASSERT_EQ(status, kImageDone);
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(row[j - 1], grey(2 + j)) << j;
    EXPECT_EQ(row[10], 0xEE);
    EXPECT_EQ(row[11], 0xEE);
    std::vector<std::uint8_t> part(3);
    store.GetImageRowShort(file, 1, part, status);
    EXPECT_EQ(part, (std::vector<std::uint8_t> {253, 122, 7}));
    std::vector<std::uint8_t> rows(3 * 12);
    store.GetImageRows(file, 1, 3, rows, status);
    ASSERT_EQ(status, kImageDone);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(rows[(r - 1) * 12], grey(r + 1)) << r;
        EXPECT_EQ(rows[(r - 1) * 12 + 11], 0xEE) << r;
    }
    ShortImage ring(10, 1);
    store.GetImageRow2D(file, 3, ring, 1, 10, status);
    EXPECT_EQ(ring.At(10, 1), grey(13));
    std::vector<std::uint8_t> segment(2);
    store.GetImageRowSegment(file, 2, segment.data(), 1, 1, 2);
    EXPECT_EQ(segment, (std::vector<std::uint8_t> {122, 7}));
    std::uint8_t same[256];
    for (int i = 0; i < 256; ++i) same[i] = static_cast<std::uint8_t>(i);
    store.GetImageRowToned(file, 1, row, same, 10, true, status);
    EXPECT_EQ(row[1], 122);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(store.Slot(in).Palette[i], static_cast<std::uint32_t>(i) * 0x010101u) << i;

    // A stage file made from it: the grey ramp, colours used 0.
    std::int16_t out = 0;
    store.OpenImage(out, store.TempPath("TMP___01.TMP"), kOpenCreate, status);
    ASSERT_TRUE(store.CopyImageHeader(in, out));
    store.CloseImage(out);
    const auto bytes = ReadAll(dir.File("Temp/TMP___01.TMP"));
    ASSERT_EQ(bytes.size(), 1078u + 3 * 12);
    EXPECT_EQ(nv::GetU32(bytes.data() + 46), 0u);
    EXPECT_EQ(nv::GetU32(bytes.data() + 50), 0u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(nv::GetU32(bytes.data() + 54 + 4 * i), i * 0x010101u) << i;
    store.CloseImage(in);

    // Rows that are greys already are read as stored, the file's table and
    // counts kept: the ramp (fourth bytes or not), a table of zeros (none),
    // and an image that is not 8 bits or not open.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case plain[] = {
        {"ramp", MakeBmp({.width = 10, .colorsUsed = 256}, pixel, [](int i) { return i * 0x010101u; })},
        {"ramp, fourth bytes", MakeBmp({.width = 10}, pixel, [](int i) { return i * 0x010101u | 0xFF000000u; })},
        {"zeros", MakeBmp({.width = 10, .colorsUsed = 236}, pixel, [](int) { return 0u; })},
        {"no table", MakeBmp({.width = 10, .paletteEntries = 0}, pixel)},
        {"24 bits", MakeBmp({.width = 10, .bits = 24})},
    };
    for (const Case& c : plain) {
        SCOPED_TRACE(c.what);
        std::int16_t slot = OpenBytes(c.bytes, status, "plain.bmp");
        ASSERT_EQ(status, kImageDone);
        const auto palette = store.Slot(slot).Palette;
        EXPECT_FALSE(store.ReadAsGrays(slot));
        EXPECT_EQ(store.Slot(slot).Palette, palette);
        store.GetImageRow(store.Slot(slot).FileNumber, 2, row, status);
        EXPECT_EQ(row[0], c.bytes[nv::GetU32(c.bytes.data() + 10) + std::size_t(SpecStride(10, store.Slot(slot).BitCount))]);
        if (store.Slot(slot).BitCount == 8) {
            store.OpenImage(out, store.TempPath("TMP___02.TMP"), kOpenCreate, status);
            ASSERT_TRUE(store.CopyImageHeader(slot, out));
            store.CloseImage(out);
            const auto copy = ReadAll(dir.File("Temp/TMP___02.TMP"));
            EXPECT_EQ(nv::GetU32(copy.data() + 46), nv::GetU32(c.bytes.data() + 46));
        }
        store.CloseImage(slot);
    }
    EXPECT_FALSE(store.ReadAsGrays(0));
    EXPECT_FALSE(store.ReadAsGrays(9));
}

// A table shorter than 256 entries that is the start of the grey ramp
// (entry i is grey i) is the ramp: the rows are the greys already and read
// as stored, a pixel past the table too; the slot's table becomes the whole
// ramp, so the stage files made from it hold all 256 greys, colours used 0.
TEST_F(SlotStoreTest, AShortTableThatStartsTheGreyRampCountsAsTheRamp)
{
    auto pixel = [](int r, int j) { return static_cast<std::uint8_t>(j == 1 ? 150 : (j <= 10 ? 10 * r + j : 0xEE)); };
    std::int16_t status = -9;
    std::int16_t in = OpenBytes(MakeBmp({.width = 10, .height = 3, .colorsUsed = 100, .paletteEntries = 100}, pixel,
                                        [](int i) { return static_cast<std::uint32_t>(i) * 0x010101u; }),
                                status);
    ASSERT_EQ(status, kImageDone);
    EXPECT_FALSE(store.ReadAsGrays(in));
    std::vector<std::uint8_t> row(12);
    store.GetImageRow(store.Slot(in).FileNumber, 2, row, status);
    ASSERT_EQ(status, kImageDone);
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(row[j - 1], pixel(2, j)) << j;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(store.Slot(in).Palette[i], static_cast<std::uint32_t>(i) * 0x010101u) << i;

    std::int16_t out = 0;
    store.OpenImage(out, store.TempPath("TMP___01.TMP"), kOpenCreate, status);
    ASSERT_TRUE(store.CopyImageHeader(in, out));
    store.CloseImage(out);
    const auto bytes = ReadAll(dir.File("Temp/TMP___01.TMP"));
    ASSERT_EQ(bytes.size(), 1078u + 3 * 12);
    EXPECT_EQ(nv::GetU32(bytes.data() + 46), 0u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(nv::GetU32(bytes.data() + 54 + 4 * i), i * 0x010101u) << i;
    store.CloseImage(in);
}

TEST_F(SlotStoreTest, MissingFileIsNotCreatedAndWritesStayInsideTheImage)
{
    std::int16_t slot = 7, status = -9;
    store.OpenImage(slot, dir.File("missing.bmp"), kOpenExisting, status);
    EXPECT_EQ(status, kImageNotBmp);
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(fs::exists(dir.File("missing.bmp")));
    store.OpenImage(slot, dir.File("no-folder/new.bmp"), kOpenCreate, status);
    EXPECT_EQ(status, kImageFileError);
    EXPECT_EQ(slot, 0);

    // Row 0 (and a row past the height) leaves the file unchanged.
    store.OpenImage(slot, dir.File("new.bmp"), kOpenCreate, status);
    ASSERT_TRUE(store.WriteImageHeader(0, slot, 5, 2, 8, store.AppPalette, store.BinaryPalette, 96));
    const auto before = ReadAll(dir.File("new.bmp"));
    const std::vector<std::uint8_t> row(8, 9);
    const std::int16_t number = store.Slot(slot).FileNumber;
    store.PutImageRow(number, 0, row);
    EXPECT_EQ(store.ImageStatus, kImageRowOutside);
    store.PutImageRowShort(number, 3, row);
    EXPECT_EQ(store.ImageStatus, kImageRowOutside);
    EXPECT_EQ(ReadAll(dir.File("new.bmp")), before);
    // A buffer longer than the stride writes one row only.
    const std::vector<std::uint8_t> wide(64, 7);
    store.PutImageRow(number, 2, wide);
    EXPECT_EQ(store.ImageStatus, kImageDone);
    EXPECT_EQ(fs::file_size(dir.File("new.bmp")), before.size());

    // Unsupported depths and sizes write nothing.
    std::int16_t other = 0;
    store.OpenImage(other, dir.File("bad.bmp"), kOpenCreate, status);
    EXPECT_FALSE(store.WriteImageHeader(0, other, 5, 2, 4, store.AppPalette, store.BinaryPalette, 96));
    EXPECT_EQ(store.ImageStatus, kImageUnsupported);
    EXPECT_FALSE(store.WriteImageHeader(0, other, 40000, 2, 8, store.AppPalette, store.BinaryPalette, 96));
    EXPECT_EQ(fs::file_size(dir.File("bad.bmp")), 0u);
}

TEST_F(SlotStoreTest, FifteenSlotsThenADistinctStatus)
{
    WriteAll(dir.File("a.bmp"), MakeBmp({}));
    std::int16_t opened[kImageSlotCount];
    std::int16_t status = -9;
    for (int i = 0; i < kImageSlotCount; ++i) {
        store.OpenImage(opened[i], dir.File("a.bmp"), kOpenExisting, status);
        ASSERT_EQ(status, kImageDone);
        EXPECT_EQ(opened[i], i + 1);
    }
    std::int16_t extra = 5;
    store.OpenImage(extra, dir.File("b.bmp"), kOpenCreate, status);
    EXPECT_EQ(status, kImageNoFreeSlot);
    EXPECT_EQ(extra, 0);
    EXPECT_FALSE(fs::exists(dir.File("b.bmp")));
    // Closing frees the lowest slot again; closing 0 or a free slot does nothing.
    std::int16_t third = opened[2];
    store.CloseImage(third);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(store.Slot(3).FilePath, "0");
    std::int16_t again = 3;
    store.CloseImage(again);
    EXPECT_EQ(again, 3);
    store.CloseImage(extra);
    store.OpenImage(extra, dir.File("a.bmp"), kOpenExisting, status);
    EXPECT_EQ(extra, 3);
}

TEST_F(SlotStoreTest, CopiedHeadersMakeAWholeStandardFile)
{
    // A foreign input: V5 header, "bm", short palette, its own reserved words.
    auto input = MakeBmp({.width = 7, .height = 2, .signature = "bm", .headerSize = 124, .colorsUsed = 200,
                          .paletteEntries = 200, .pelsY = 5000});
    nv::PutU16(input.data() + 6, 0x1234);
    nv::PutU32(input.data() + 50, 180);   // colours important
    std::int16_t status = -9;
    std::int16_t in = OpenBytes(input, status);
    ASSERT_EQ(status, kImageDone);
    std::int16_t out = 0;
    store.OpenImage(out, store.TempPath("TMP___01.TMP"), kOpenCreate, status);
    ASSERT_EQ(status, kImageDone);
    ASSERT_TRUE(store.CopyImageHeader(in, out));
    store.CloseImage(out);

    const auto bytes = ReadAll(dir.File("Temp/TMP___01.TMP"));
    ASSERT_EQ(bytes.size(), 1078u + 2 * 8);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(nv::GetU16(bytes.data() + 6), 0x1234);
    EXPECT_EQ(nv::GetU32(bytes.data() + 14), 40u);
    EXPECT_EQ(nv::GetU32(bytes.data() + 10), 1078u);
    EXPECT_EQ(nv::GetI32(bytes.data() + 38), 11806);
    EXPECT_EQ(nv::GetI32(bytes.data() + 42), 5000);
    // Colours used and important as the input has them.
    EXPECT_EQ(nv::GetU32(bytes.data() + 46), 200u);
    EXPECT_EQ(nv::GetU32(bytes.data() + 50), 180u);
    // Read back, the copy has the input's palette.
    std::int16_t back = 0;
    store.OpenImage(back, dir.File("Temp/TMP___01.TMP"), kOpenExisting, status);
    ASSERT_EQ(status, kImageDone);
    EXPECT_EQ(store.Slot(back).Palette, store.Slot(in).Palette);
    EXPECT_EQ(store.Slot(back).Width, 7);

    // The material picture's header: 8 bits, the given table, the sample's
    // resolution on each axis.
    std::int16_t material = 0;
    store.OpenImage(material, dir.File("Temp/TMPMAT__.TMP"), kOpenCreate, status);
    ASSERT_TRUE(store.CreatePaletteImage(in, material, 512, 512, 8, store.AppPalette, 300, 96));
    store.CloseImage(material);
    const auto m = ReadAll(dir.File("Temp/TMPMAT__.TMP"));
    ASSERT_EQ(m.size(), 1078u + 512 * 512);
    EXPECT_EQ(nv::GetI32(m.data() + 38), 11806);
    EXPECT_EQ(nv::GetI32(m.data() + 42), 3778);
    EXPECT_EQ(nv::GetU32(m.data() + 54 + 4 * 255), 0xFFFFFFu);

    // A one-bit copy keeps its two colours; a 24-bit image has no table in
    // its file, its slot keeps the 256-entry table it was given.
    std::int16_t mono = OpenBytes(MakeBmp({.width = 9, .height = 2, .bits = 1}, nullptr,
                                          [](int i) { return i ? 0x00FF00u : 0x0000FFu; }),
                                  status, "mono.bmp");
    ASSERT_EQ(status, kImageDone);
    std::int16_t monoCopy = 0;
    store.OpenImage(monoCopy, dir.File("mono-copy.bmp"), kOpenCreate, status);
    ASSERT_TRUE(store.CopyImageHeader(mono, monoCopy));
    EXPECT_EQ(store.Slot(monoCopy).Palette[1], 0x00FF00u);
    const auto monoBytes = ReadAll(dir.File("mono-copy.bmp"));
    ASSERT_EQ(monoBytes.size(), 62u + 2 * 4);
    EXPECT_EQ(nv::GetU32(monoBytes.data() + 54), 0x0000FFu);
    EXPECT_EQ(nv::GetU32(monoBytes.data() + 58), 0x00FF00u);
    std::int16_t colour = 0;
    store.OpenImage(colour, dir.File("colour.bmp"), kOpenCreate, status);
    ASSERT_TRUE(store.WriteImageHeader(material, colour, 3, 2, 24, store.AppPalette, store.BinaryPalette, 300));
    EXPECT_EQ(store.Slot(colour).Palette[9], 0x090909u);
    EXPECT_EQ(store.Slot(colour).DataOffset, 54);
    EXPECT_EQ(ReadAll(dir.File("colour.bmp")).size(), 54u + 2 * 12);
}

TEST_F(SlotStoreTest, TempPathsIgnoreLetterCase)
{
    WriteAll(dir.File("Temp/tmpmat__.tmp"), {1});
    EXPECT_EQ(store.TempPath("TMPMAT__.TMP"), dir.File("Temp/tmpmat__.tmp"));
    EXPECT_EQ(store.TempPath("TMP___01.TMP"), dir.File("Temp/TMP___01.TMP"));
    std::int16_t none = 0;
    store.RemoveTempMaterial(none);
    EXPECT_FALSE(fs::exists(dir.File("Temp/tmpmat__.tmp")));
}

TEST_F(SlotStoreTest, DeleteTempImages)
{
    auto make = [&](const std::string& name) {
        const std::string path = store.TempPath(name);
        std::int16_t slot = 0, status = -9;
        store.OpenImage(slot, path, kOpenCreate, status);
        store.WriteImageHeader(0, slot, 4, 4, 8, store.AppPalette, store.BinaryPalette, 300);
        return slot;
    };
    WriteAll(dir.File("photo.bmp"), MakeBmp({}));
    std::int16_t status = -9, input = 0;
    store.OpenImage(input, dir.File("photo.bmp"), kOpenExisting, status);
    const std::int16_t gray = make("TMP___01.TMP");
    const std::int16_t engraved = make("TMP___03.TMP");
    const std::int16_t canvas = make("TMP___05.TMP");
    const std::int16_t plaque = make("TMP___06.TMP");

    // Screen aliases gray/edge, simulation aliases engraved: each closes once.
    std::array<std::int16_t, 7> stages = {input, gray, gray, engraved, engraved, canvas, plaque};
    store.DeleteTempImages(stages, input);
    EXPECT_EQ(stages, (std::array<std::int16_t, 7> {}));
    EXPECT_TRUE(fs::exists(dir.File("photo.bmp")));
    EXPECT_NE(store.Slot(input).FileNumber, 0);
    for (const char* name : {"TMP___01.TMP", "TMP___03.TMP", "TMP___05.TMP", "TMP___06.TMP"})
        EXPECT_FALSE(fs::exists(dir.File(std::string("Temp/") + name))) << name;

    // A plaque-engraved slot holding a saved image is closed but kept; the
    // same file under another letter case is the temporary one.
    WriteAll(dir.File("saved.bmp"), MakeBmp({}));
    std::int16_t saved = 0;
    store.OpenImage(saved, dir.File("saved.bmp"), kOpenExisting, status);
    stages = {input, input, input, input, input, 0, saved};
    store.DeleteTempImages(stages, input);
    EXPECT_TRUE(fs::exists(dir.File("saved.bmp")));
    EXPECT_EQ(store.Slot(saved).FileNumber, 0);
    EXPECT_NE(store.Slot(input).FileNumber, 0);
    std::int16_t lower = 0;
    store.OpenImage(lower, dir.File("Temp/tmp___06.tmp"), kOpenCreate, status);
    stages = {0, 0, 0, 0, 0, 0, lower};
    store.DeleteTempImages(stages, input);
    EXPECT_FALSE(fs::exists(dir.File("Temp/tmp___06.tmp")));

    // The temporary material picture: closed and deleted, nothing created.
    std::int16_t sample = make("TMPMAT__.TMP");
    store.RemoveTempMaterial(sample);
    EXPECT_EQ(sample, 0);
    EXPECT_FALSE(fs::exists(dir.File("Temp/TMPMAT__.TMP")));
    store.RemoveTempMaterial(sample);
    EXPECT_FALSE(fs::exists(dir.File("Temp/TMPMAT__.TMP")));
}

// Two runs of the program at once on one data folder, as separate
// processes (each runs on its own: the check for another copy could not
// tell them of each other): each makes its pass's first stage image and its
// material picture under the fixed names, keeps them to its end, and its
// exit deletes only its own; the next start removes what a killed run left
// and nothing of a running one's.
TEST(V2Copies, TwoRunsAtOnceKeepTheirWorkingFilesToTheEnd)
{
    CTempDir dir;
    const std::string app = dir.File("program"), data = dir.File("data");
    fs::create_directories(app);
    struct Run {
        nvtest::CChildProcess process;
        int go[2] = {-1, -1};
        std::string stage, material;
    };
    auto start = [&](Run& run, const std::string& name, int width) {
        ASSERT_EQ(::pipe(run.go), 0);
        const std::string report = dir.File(name + ".paths");
        ASSERT_TRUE(run.process.Start([&, name, report, width](int ready) {
            ::close(run.go[1]);
            // The start: data folders and this run's own working folder.
            CProgramFolders folders(app, data);
            if (!folders.MakeDataFolders() || !folders.ClaimTempFolder()) return 10;
            CImageSlotStore store(folders);
            CImageSlotStore::GrayPalette(store.AppPalette);
            CImageSlotStore::BlackWhitePalette(store.BinaryPalette);
            std::array<std::int16_t, 7> stages {};
            std::int16_t status = -9, sample = 0;
            store.OpenImage(stages[1], store.TempPath("TMP___01.TMP"), kOpenCreate, status);
            if (status != kImageDone ||
                !store.WriteImageHeader(0, stages[1], width, 4, 8, store.AppPalette, store.BinaryPalette, 300))
                return 11;
            store.OpenImage(sample, store.TempPath("TMPMAT__.TMP"), kOpenCreate, status);
            if (status != kImageDone ||
                !store.WriteImageHeader(0, sample, 2 * width, 2, 8, store.AppPalette, store.BinaryPalette, 300))
                return 12;
            WriteText(report, store.Slot(stages[1]).FilePath + "\n" + store.Slot(sample).FilePath);
            nvtest::CChildProcess::Ready(ready);
            char c = 0;
            while (::read(run.go[0], &c, 1) < 0 && errno == EINTR) {
            }
            // The exit routine's part: the stage images and the material
            // picture are deleted, then the working folder.
            store.DeleteTempImages(stages, 0);
            store.RemoveTempMaterial(sample);
            folders.ReleaseTempFolder();
            return 0;
        }));
        ::close(run.go[0]);
        ASSERT_TRUE(run.process.WaitReady()) << "exit " << run.process.Wait();
        const std::string paths = ReadText(report);
        run.stage = paths.substr(0, paths.find('\n'));
        run.material = paths.substr(paths.find('\n') + 1);
    };
    auto end = [](Run& run) {
        const char c = 'x';
        EXPECT_EQ(::write(run.go[1], &c, 1), 1);
        return run.process.Wait();
    };

    Run a, b;
    start(a, "A", 10);
    const std::vector<std::uint8_t> stageA = ReadAll(a.stage), materialA = ReadAll(a.material);
    ASSERT_FALSE(stageA.empty());
    start(b, "B", 30);
    EXPECT_NE(a.stage, b.stage);
    EXPECT_NE(a.material, b.material);
    EXPECT_EQ(fs::path(a.stage).filename(), "TMP___01.TMP");
    EXPECT_EQ(fs::path(a.material).filename(), "TMPMAT__.TMP");
    EXPECT_EQ(ReadAll(a.stage), stageA);
    EXPECT_EQ(ReadAll(a.material), materialA);
    EXPECT_NE(ReadAll(b.stage), stageA);

    EXPECT_EQ(end(b), 0);
    EXPECT_FALSE(fs::exists(b.stage));
    EXPECT_FALSE(fs::exists(fs::path(b.stage).parent_path()));
    EXPECT_EQ(ReadAll(a.stage), stageA);
    EXPECT_EQ(ReadAll(a.material), materialA);

    // A third run starts while A runs; then A is killed and the next start
    // sweeps what A left, not the third run's files.
    Run c;
    start(c, "C", 20);
    EXPECT_EQ(ReadAll(a.stage), stageA);
    a.process.Kill();
    CProgramFolders next(app, data);
    ASSERT_TRUE(next.ClaimTempFolder());
    EXPECT_FALSE(fs::exists(fs::path(a.stage).parent_path()));
    EXPECT_TRUE(fs::exists(c.stage));
    EXPECT_EQ(end(c), 0);
    next.ReleaseTempFolder();
    for (const auto& e : fs::directory_iterator(data + "/TEMP"))
        EXPECT_NE(e.path().filename().string().rfind("copy-", 0), 0u) << e.path();
    for (Run* run : {&a, &b, &c}) ::close(run->go[1]);
}
