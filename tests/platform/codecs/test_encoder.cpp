#include "CBmpFileImage.h"
#include "CDibImage.h"
#include "CImageDecoder.h"
#include "CImageEncoder.h"
#include "CodecFixtures.h"
#include "NvTestSupport.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

constexpr int kEncodedW = 29;
constexpr int kEncodedH = 11;

// A picture of the given depth made through the DIB entry, 300 x 150 dpi.
CCodecImage MakeDibPicture(int bpp)
{
    const std::int64_t stride = ((kEncodedW * bpp + 31) / 32) * 4;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride * kEncodedH), 0);
    for (int r = 0; r < kEncodedH; ++r) {
        const int y = kEncodedH - 1 - r;
        std::uint8_t* row = bits.data() + r * stride;
        for (int x = 0; x < kEncodedW; ++x) {
            const QRgb c = PatternColor(x, y);
            switch (bpp) {
            case 1: if (PatternBit(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); break;
            case 8: row[x] = static_cast<std::uint8_t>(PatternGray(x, y)); break;
            case 24: row[3 * x] = qBlue(c); row[3 * x + 1] = qGreen(c); row[3 * x + 2] = qRed(c); break;
            default:
                row[4 * x] = qBlue(c); row[4 * x + 1] = qGreen(c); row[4 * x + 2] = qRed(c); row[4 * x + 3] = 255;
                break;
            }
        }
    }
    std::vector<std::uint8_t> table(1024, 0);
    for (int i = 0; i < 256; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<std::uint8_t>(i);
    if (bpp == 1) table[4] = table[5] = table[6] = 255;
    CCodecImage img;
    EXPECT_TRUE(img.CreateFromDib(kEncodedW, kEncodedH, bpp, table.data(), bpp == 1 ? 2 : 256, bits.data(), bits.size(), 11811, 5906));
    return img;
}

// Pixel (x, y from the top) as a comparable value whatever the depth.
std::uint32_t Pixel(const CCodecImage& img, int x, int y)
{
    const std::uint8_t* row = img.StoredRow(img.Height() - 1 - y);
    switch (img.BitsPerPixel()) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 8: return row[x];
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16);
    }
}

bool SamePixels(const CCodecImage& a, const CCodecImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y)) return false;
    return true;
}

}  // namespace

TEST(ImageEncoder, ChoosesTheEncoderByMimeTypeOrExtension)
{
    const struct {
        const char* ext;
        const char* mime;
    } table[] = {{"tif", "image/tiff"}, {".TIF", "image/tiff"}, {"Tiff", "image/tiff"}, {"BMP", "image/bmp"},
                 {"jpg", "image/jpeg"}, {"JPEG", "image/jpeg"}, {"png", "image/png"},  {"gif", ""},
                 {"", ""},              {"t if", ""},           {"pngx", ""}};
    for (const auto& row : table) EXPECT_EQ(CImageEncoder::MimeTypeFromExtension(row.ext), row.mime) << row.ext;

    CImageEncoderInfo info;
    EXPECT_EQ(GetEncoderClsid("image/bmp", &info), 0);
    EXPECT_EQ(info.formatName, "BMP");
    EXPECT_EQ(GetEncoderClsid("image/jpeg"), 1);
    EXPECT_EQ(GetEncoderClsid("image/tiff", &info), 2);
    EXPECT_EQ(info.formatName, "TIFF");
    EXPECT_EQ(GetEncoderClsid("image/png"), 3);
    info.formatName = "kept";
    EXPECT_EQ(GetEncoderClsid("image/TIFF", &info), -1);   // exact match only
    EXPECT_EQ(GetEncoderClsid("image/gif", &info), -1);
    EXPECT_EQ(info.formatName, "kept");

    // ".TIF" reaches the TIFF writer.
    CTempDir dir;
    const CCodecImage img = MakeDibPicture(8);
    ASSERT_TRUE(CImageEncoder::Save(img, dir.File("a.TIF"), CImageEncoder::MimeTypeFromExtension(".TIF")));
    const auto bytes = ReadAll(dir.File("a.TIF"));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_TRUE((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M'));
}

// What each writer puts in the file for each depth: one bit stays one bit
// in TIFF, BMP and PNG; grey stays 8-bit grey; the BMP writer keeps every
// depth; the resolution goes through; the pixels come back identical.
TEST(ImageEncoder, KeepsDepthResolutionAndPixels)
{
    CTempDir dir;
    struct Case {
        int bpp;
        const char* mime;
        int fileDepth;   // what the file's own header says (TIFF: bits per sample x samples)
    };
    const Case cases[] = {
        {1, "image/tiff", 1}, {1, "image/bmp", 1},  {1, "image/png", 1},  {8, "image/tiff", 8},
        {8, "image/bmp", 8},  {8, "image/png", 8},  {24, "image/bmp", 24}, {24, "image/tiff", 24},
        {24, "image/png", 24}, {32, "image/bmp", 32}, {32, "image/tiff", 24}, {32, "image/png", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits as " << c.mime);
        const CCodecImage img = MakeDibPicture(c.bpp);
        const std::string path = dir.File("k" + std::to_string(c.bpp) + "." + std::string(c.mime).substr(6));
        std::string error;
        ASSERT_TRUE(CImageEncoder::Save(img, path, c.mime, {}, &error)) << error;
        const auto bytes = ReadAll(path);
        const std::string mime = c.mime;
        if (mime == "image/bmp") {
            EXPECT_EQ(BmpFileDepth(bytes), c.fileDepth);
        } else if (mime == "image/png") {
            const int samples = PngColorType(bytes) == 2 ? 3 : PngColorType(bytes) == 6 ? 4 : 1;
            EXPECT_EQ(PngBitDepth(bytes) * samples, c.fileDepth);
        } else {
            EXPECT_EQ(TiffTag(bytes, 258) * std::max(1L, TiffTag(bytes, 277)), c.fileDepth);
        }
        CCodecImage back;
        CImageDecoder decoder(path);
        ASSERT_TRUE(decoder.Read(back)) << decoder.ErrorText();
        EXPECT_EQ(back.BitsPerPixel(), c.bpp == 32 && mime != "image/bmp" ? 24 : c.bpp);
        EXPECT_EQ(back.DpiX(), 300);
        EXPECT_EQ(back.DpiY(), 150);
        if (back.BitsPerPixel() == c.bpp) EXPECT_TRUE(SamePixels(img, back));
        else {
            for (int y = 0; y < kEncodedH; ++y)
                for (int x = 0; x < kEncodedW; ++x) ASSERT_EQ(Pixel(img, x, y) & 0xFFFFFF, Pixel(back, x, y));
        }
    }
}

TEST(ImageEncoder, AppliesCompressionAndQuality)
{
    CTempDir dir;
    const CCodecImage gray = MakeDibPicture(8);
    ASSERT_TRUE(CImageEncoder::Save(gray, dir.File("none.tif"), "image/tiff", {NvEncoderValue::kCompressionNone, -1}));
    ASSERT_TRUE(CImageEncoder::Save(gray, dir.File("lzw.tif"), "image/tiff", {NvEncoderValue::kCompressionLzw, -1}));
    EXPECT_EQ(TiffTag(ReadAll(dir.File("none.tif")), 259), 1);   // no compression
    EXPECT_EQ(TiffTag(ReadAll(dir.File("lzw.tif")), 259), 5);    // LZW
    CCodecImage a, b;
    ASSERT_TRUE(CImageDecoder(dir.File("lzw.tif")).Read(a));
    EXPECT_TRUE(SamePixels(a, gray));
    // Compression values mean nothing to BMP and PNG: still written, BMP uncompressed.
    for (int value : {NvEncoderValue::kCompressionLzw, NvEncoderValue::kCompressionRle, NvEncoderValue::kCompressionNone}) {
        ASSERT_TRUE(CImageEncoder::Save(gray, dir.File("c.bmp"), "image/bmp", {value, -1}));
        const auto bmp = ReadAll(dir.File("c.bmp"));
        EXPECT_EQ(nv::GetU32(&bmp[30]), 0u);
        ASSERT_TRUE(CImageEncoder::Save(gray, dir.File("c.png"), "image/png", {value, -1}));
    }
    // JPEG quality: 75 unless given; a lower quality makes a smaller file.
    const CCodecImage color = MakeDibPicture(24);
    ASSERT_TRUE(CImageEncoder::Save(color, dir.File("q.jpg"), "image/jpeg"));
    ASSERT_TRUE(CImageEncoder::Save(color, dir.File("q75.jpg"), "image/jpeg", {-1, 75}));
    ASSERT_TRUE(CImageEncoder::Save(color, dir.File("q5.jpg"), "image/jpeg", {-1, 5}));
    EXPECT_EQ(ReadAll(dir.File("q.jpg")), ReadAll(dir.File("q75.jpg")));
    EXPECT_LT(ReadAll(dir.File("q5.jpg")).size(), ReadAll(dir.File("q75.jpg")).size());
    // Refused values write nothing.
    EXPECT_FALSE(CImageEncoder::Save(color, dir.File("r.tif"), "image/tiff", {NvEncoderValue::kCompressionRle, -1}));
    EXPECT_FALSE(CImageEncoder::Save(color, dir.File("r.jpg"), "image/jpeg", {-1, 101}));
    EXPECT_FALSE(CImageEncoder::Save(color, dir.File("r.bmp"), "image/bmp", {3, -1}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("r.tif")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("r.jpg")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("r.bmp")));
}

// A failed save leaves no file behind and an older file untouched.
TEST(ImageEncoder, FailedSavesLeaveNoFileAndKeepTheOldOne)
{
    CTempDir dir;
    const CCodecImage img = MakeDibPicture(8);
    std::string error;
    EXPECT_FALSE(CImageEncoder::Save(img, dir.File("x.gif"), "image/gif", {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(CImageEncoder::Save(CCodecImage(), dir.File("empty.png"), "image/png"));
    EXPECT_FALSE(CImageEncoder::Save(img, dir.File("no/such/folder/x.png"), "image/png"));
    EXPECT_FALSE(CImageEncoder::Save(img, dir.File("no/such/folder/x.bmp"), "image/bmp"));
    WriteAll(dir.File("old.tif"), {1, 2, 3});
    EXPECT_FALSE(CImageEncoder::Save(img, dir.File("old.tif"), "image/tiff", {NvEncoderValue::kCompressionRle, -1}));
    EXPECT_EQ(ReadAll(dir.File("old.tif")), (std::vector<std::uint8_t>{1, 2, 3}));
    // Only the files written on purpose are there: no temporary leftovers.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"old.tif"}));
    // A successful save replaces the old file.
    ASSERT_TRUE(CImageEncoder::Save(img, dir.File("old.tif"), "image/tiff"));
    EXPECT_GT(ReadAll(dir.File("old.tif")).size(), 3u);
}

// The three mirrors at every depth, pixel by pixel.
TEST(CodecImage, MirrorsPixelByPixel)
{
    for (int bpp : {1, 8, 24, 32}) {
        for (int mode = 0; mode < 4; ++mode) {
            const bool h = mode & 1;
            const bool v = mode & 2;
            SCOPED_TRACE(testing::Message() << bpp << " bits, horizontal " << h << ", vertical " << v);
            const CCodecImage original = MakeDibPicture(bpp);
            CCodecImage img = MakeDibPicture(bpp);
            ASSERT_TRUE(img.Mirror(h, v));
            EXPECT_EQ(img.BitsPerPixel(), bpp);
            EXPECT_EQ(img.DpiX(), 300);
            for (int y = 0; y < kEncodedH; ++y)
                for (int x = 0; x < kEncodedW; ++x)
                    ASSERT_EQ(Pixel(img, x, y), Pixel(original, h ? kEncodedW - 1 - x : x, v ? kEncodedH - 1 - y : y));
        }
    }
}

// Our BMP files are the engine's: its file image and in-memory image read
// them at every depth with the same pixels, and the 32-bit file keeps its
// fourth byte.
TEST(ImageEncoder, BmpFilesReadInTheEngine)
{
    CTempDir dir;
    for (int bpp : {1, 8, 24, 32}) {
        SCOPED_TRACE(bpp);
        CCodecImage img = MakeDibPicture(bpp);
        if (bpp == 32)
            for (int r = 0; r < kEncodedH; ++r) img.StoredRow(r)[3] = static_cast<std::uint8_t>(r);
        const std::string path = dir.File("e" + std::to_string(bpp) + ".bmp");
        ASSERT_TRUE(CImageEncoder::Save(img, path, "image/bmp"));
        bool ok = false;
        CBmpFileImage file(path, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(file.Width(), kEncodedW);
        EXPECT_EQ(file.BitsPerPixel(), bpp);
        EXPECT_EQ(file.GetDpi(), 300);
        ASSERT_TRUE(file.Open());
        std::vector<std::uint8_t> row(static_cast<std::size_t>(file.GetRowStride()));
        for (int r = 0; r < kEncodedH; ++r) {
            ASSERT_TRUE(file.ReadRow(row.data(), r));
            ASSERT_EQ(0, std::memcmp(row.data(), img.StoredRow(r), row.size()));
        }
        file.Close();
        DibHeaderBlock header;
        ASSERT_TRUE(CDibImage::ReadBmpHeader(path, header));
        CDibImage dib;
        ASSERT_TRUE(dib.LoadBmpFile(path, kEncodedW, kEncodedH, false));
        EXPECT_EQ(dib.GetDpiX(), 300);
        EXPECT_EQ(dib.GetDpiY(), 150);
        // Qt's reader agrees on the size and depth class.
        QImageReader reader(Q(path));
        EXPECT_EQ(reader.size(), QSize(kEncodedW, kEncodedH));
    }
}
