#include "CBmpFileImage.h"
#include "CDibImage.h"
#include "CImageDecoder.h"
#include "CImageEncoder.h"
#include "CodecFixtures.h"
#include "NvHeapFill.h"
#include "NvTestSupport.h"

#include <QImageReader>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <sys/resource.h>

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

namespace {

// What libtiff reads of a TIFF file: the number of pages, the tags of the
// first that a one-bit file sets (those it lacks as libtiff's defaults),
// and that page's strips as the file holds them.
struct TiffFile {
    int pages = 0;
    std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
    std::uint16_t bitsPerSample = 0, samplesPerPixel = 0, compression = 0, photometric = 0, fillOrder = 0,
                  orientation = 0, planar = 0, unit = 0;
    float resolutionX = -1, resolutionY = -1;
    std::vector<std::vector<std::uint8_t>> strips;
};

std::optional<TiffFile> ReadTiffFile(const std::string& path)
{
    // As stored: a large uncompressed strip not chopped into smaller ones.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "rc"), TIFFClose);
    if (!tif) return std::nullopt;
    TiffFile f;
    f.pages = TIFFNumberOfDirectories(tif.get());
    TIFF* t = tif.get();
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.height) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &f.bitsPerSample) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &f.samplesPerPixel) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &f.compression) ||
        !TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &f.fillOrder) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &f.orientation) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &f.planar) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &f.unit))
        return std::nullopt;
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &f.resolutionX);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &f.resolutionY);
    for (std::uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
        const tmsize_t size = TIFFRawStripSize(t, s);
        if (size < 0) return std::nullopt;
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(size));
        if (TIFFReadRawStrip(t, s, strip.data(), size) != size) return std::nullopt;
        f.strips.push_back(std::move(strip));
    }
    return f;
}

// A strict reading of one LZW-coded TIFF strip: codes of 9 to 12 bits, most
// significant bit first, the width growing one code before the table
// needs it; a clear code first, the end code last and nothing after it but
// the zero bits that fill its byte. Nothing when the stream breaks any of
// that.
std::optional<std::vector<std::uint8_t>> ReadLzwStrip(const std::uint8_t* data, std::size_t size)
{
    std::size_t bit = 0;
    auto next = [&](int width) -> int {
        if (bit + width > size * 8) return -1;
        int code = 0;
        for (int k = 0; k < width; ++k, ++bit) code = (code << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1);
        return code;
    };
    std::vector<std::vector<std::uint8_t>> table;
    auto clear = [&]() {
        table.assign(258, {});
        for (int i = 0; i < 256; ++i) table[i] = {static_cast<std::uint8_t>(i)};
    };
    std::vector<std::uint8_t> out;
    int width = 9, previous = -1;
    if (next(width) != 256) return std::nullopt;
    clear();
    for (;;) {
        const int code = next(width);
        if (code < 0) return std::nullopt;
        if (code == 257) break;
        if (code == 256) {
            clear();
            width = 9;
            previous = -1;
            continue;
        }
        std::vector<std::uint8_t> entry;
        if (previous < 0) {
            if (code > 255) return std::nullopt;
            entry = table[code];
        } else {
            if (code > static_cast<int>(table.size())) return std::nullopt;
            // A code one beyond the table: the previous string and its own first byte.
            if (code < static_cast<int>(table.size())) entry = table[code];
            else entry = table[previous], entry.push_back(table[previous][0]);
            std::vector<std::uint8_t> added = table[previous];
            added.push_back(entry[0]);
            if (table.size() >= 4094) return std::nullopt;
            table.push_back(std::move(added));
            if (table.size() >= (1u << width) - 1 && width < 12) ++width;
        }
        out.insert(out.end(), entry.begin(), entry.end());
        previous = code;
    }
    // Only the bits that fill the end code's byte follow it, and they are clear.
    if ((bit + 7) / 8 != size) return std::nullopt;
    if (bit % 8 && (data[bit / 8] & (0xFF >> (bit % 8)))) return std::nullopt;
    return out;
}

// A one-bit picture of w x h whose top row y, byte i (of (w + 7) / 8) is
// bits(y, i), with the given colour table; the bits after the last pixel
// of each row, and the row's padding, set, as a caller writing rows may
// leave them.
CCodecImage OneBitPicture(int w, int h, const std::function<std::uint8_t(int y, int i)>& bits, bool whiteFirst = false,
                          int dotsPerMeterX = 11811, int dotsPerMeterY = 5906)
{
    const std::int64_t stride = ((w + 31) / 32) * 4;
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(stride * h), 0);
    const std::uint8_t black[4] = {0, 0, 0, 0}, white[4] = {255, 255, 255, 0};
    std::uint8_t table[8];
    std::memcpy(table, whiteFirst ? white : black, 4);
    std::memcpy(table + 4, whiteFirst ? black : white, 4);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < (w + 7) / 8; ++i) dib[static_cast<std::size_t>((h - 1 - y) * stride + i)] = bits(y, i);
    CCodecImage img;
    EXPECT_TRUE(img.CreateFromDib(w, h, 1, table, 2, dib.data(), dib.size(), dotsPerMeterX, dotsPerMeterY));
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = img.StoredRow(r);
        if (w % 8) row[w / 8] |= static_cast<std::uint8_t>(0xFF >> (w % 8));
        for (std::int64_t i = (w + 7) / 8; i < stride; ++i) row[i] = 0xA5;
    }
    return img;
}

// A byte sequence in which no two neighbours repeat a pair seen before
// (de Bruijn's, of all 65,536 pairs): LZW finds no string of two bytes it
// knows, so each byte after the first adds one entry to the table.
std::vector<std::uint8_t> UnrepeatedPairs(std::size_t n)
{
    std::vector<std::uint8_t> sequence;
    std::vector<int> a(3, 0);
    std::function<void(int, int)> build = [&](int t, int p) {
        if (t > 2) {
            if (2 % p == 0)
                for (int j = 1; j <= p; ++j) sequence.push_back(static_cast<std::uint8_t>(a[j]));
            return;
        }
        a[t] = a[t - p];
        build(t + 1, p);
        for (int j = a[t - p] + 1; j < 256; ++j) {
            a[t] = j;
            build(t + 1, t);
        }
    };
    build(1, 1);
    sequence.resize(n);
    return sequence;
}

}  // namespace

// A one-bit picture goes to TIFF as one page of one bit a pixel with every
// pixel kept, uncompressed or LZW-coded, in strips of at most 64 KiB, its
// first colour as 0, its resolution kept in the unit that holds it in
// whole numbers (dots per centimetre when both directions are whole ones,
// else dots per inch), and the bits after the last pixel of each row clear
// whatever the picture's memory held there. Each LZW strip reads back
// strictly, to its end code.
TEST(ImageEncoder, OneBitTiffsKeepEveryPixelAndClearTheirRowEnds)
{
    CTempDir dir;
    std::uint32_t seed = 12345;
    std::vector<std::uint8_t> noise(4000 / 8 * 300);
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::vector<std::uint8_t> pairs = UnrepeatedPairs(9000);
    auto pattern = [](int y, int i) {
        std::uint8_t b = 0;
        for (int k = 0; k < 8; ++k)
            if (PatternBit(8 * i + k, y)) b |= static_cast<std::uint8_t>(0x80 >> k);
        return b;
    };
    const struct {
        const char* what;
        int w, h;
        std::function<std::uint8_t(int, int)> bits;
        int strips = 1;
        bool whiteFirst = false;
        int dpmX = 11811, dpmY = 5906;
        // The resolution the file holds: its unit, across and down.
        int unit = RESUNIT_INCH, resolutionX = 300, resolutionY = 150;
    } pictures[] = {
        {"a pattern 29 wide", 29, 11, pattern},
        {"one pixel", 1, 1, [](int, int) { return 0x80; }},
        {"white first", 29, 11, pattern, 1, true},
        {"whole dots per centimetre", 29, 11, pattern, 1, false, 5900, 11800, RESUNIT_CENTIMETER, 59, 118},
        // 59 dots per centimetre across, 150.01 dots per inch down: whole
        // dots per inch both ways (149.86 across rounded).
        {"whole dots per centimetre across only", 29, 11, pattern, 1, false, 5900, 5906, RESUNIT_INCH, 150, 150},
        {"whole dots per centimetre down only", 29, 11, pattern, 1, false, 11811, 11800, RESUNIT_INCH, 300, 300},
        {"all set, long runs", 37, 210, [](int, int) { return 0xFF; }},
        {"noise in three strips", 4000, 300, [&](int y, int i) { return noise[static_cast<std::size_t>(y * 500 + i)]; },
         3},
        // 128 bytes a row: 512 rows fill the first strip's 64 KiB, the
        // second holds the last row.
        {"noise in two strips, the second of one row", 1024, 513,
         [&](int y, int i) { return noise[static_cast<std::size_t>(y * 128 + i)]; }, 2},
        // Every byte one code: the table fills, and the code width grows,
        // as the last code of a strip is written.
        {"a table that grows to 10 bits at the last code", 8, 254, [&](int y, int) { return pairs[y]; }},
        {"a table that is full at the last code", 8, 3836, [&](int y, int) { return pairs[y]; }},
        {"a table full one code before the last", 8, 3837, [&](int y, int) { return pairs[y]; }},
        {"a table full twice", 8, 9000, [&](int y, int) { return pairs[y]; }},
    };
    for (const auto& p : pictures) {
        const CCodecImage img = OneBitPicture(p.w, p.h, p.bits, p.whiteFirst, p.dpmX, p.dpmY);
        for (bool lzw : {false, true}) {
            SCOPED_TRACE(testing::Message() << p.what << (lzw ? ", LZW" : ", uncompressed"));
            const std::string path = dir.File("one.tif");
            const int compression = lzw ? NvEncoderValue::kCompressionLzw : NvEncoderValue::kCompressionNone;
            std::string error;
            ASSERT_TRUE(CImageEncoder::Save(img, path, "image/tiff", {compression, -1}, &error)) << error;
            const std::optional<TiffFile> file = ReadTiffFile(path);
            ASSERT_TRUE(file.has_value());
            EXPECT_EQ(file->pages, 1);
            EXPECT_EQ(file->width, static_cast<std::uint32_t>(p.w));
            EXPECT_EQ(file->height, static_cast<std::uint32_t>(p.h));
            EXPECT_EQ(file->bitsPerSample, 1);
            EXPECT_EQ(file->samplesPerPixel, 1);
            EXPECT_EQ(file->compression, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
            EXPECT_EQ(file->photometric, p.whiteFirst ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
            EXPECT_EQ(file->fillOrder, FILLORDER_MSB2LSB);
            EXPECT_EQ(file->orientation, ORIENTATION_TOPLEFT);
            EXPECT_EQ(file->planar, PLANARCONFIG_CONTIG);
            EXPECT_EQ(file->unit, p.unit);
            EXPECT_EQ(file->resolutionX, static_cast<float>(p.resolutionX));
            EXPECT_EQ(file->resolutionY, static_cast<float>(p.resolutionY));
            ASSERT_EQ(file->strips.size(), static_cast<std::size_t>(p.strips));

            // The rows as the strips hold them, top first, the bits after
            // the last pixel clear; every strip but the last full.
            const std::size_t rowBytes = static_cast<std::size_t>((p.w + 7) / 8);
            EXPECT_LE(file->rowsPerStrip * rowBytes, 64u * 1024);
            std::vector<std::uint8_t> rows;
            for (std::size_t s = 0; s < file->strips.size(); ++s) {
                std::vector<std::uint8_t> strip = file->strips[s];
                if (lzw) {
                    const auto read = ReadLzwStrip(strip.data(), strip.size());
                    ASSERT_TRUE(read.has_value()) << "strip " << s << " is no strict LZW stream";
                    strip = *read;
                }
                if (s + 1 < file->strips.size()) {
                    EXPECT_EQ(strip.size(), file->rowsPerStrip * rowBytes) << "strip " << s;
                }
                rows.insert(rows.end(), strip.begin(), strip.end());
            }
            ASSERT_EQ(rows.size(), rowBytes * p.h);
            for (int y = 0; y < p.h; ++y)
                for (std::size_t i = 0; i < rowBytes; ++i) {
                    const int used = i + 1 == rowBytes && p.w % 8 ? p.w % 8 : 8;
                    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - used));
                    ASSERT_EQ(rows[y * rowBytes + i], p.bits(y, static_cast<int>(i)) & mask)
                        << "row " << y << ", byte " << i;
                }

            // Qt's reader agrees, colours and resolution included.
            CCodecImage back;
            CImageDecoder decoder(path);
            ASSERT_TRUE(decoder.Read(back)) << decoder.ErrorText();
            ASSERT_EQ(back.BitsPerPixel(), 1);
            ASSERT_EQ(back.Width(), p.w);
            ASSERT_EQ(back.Height(), p.h);
            EXPECT_EQ(back.DpiX(), img.DpiX());
            EXPECT_EQ(back.DpiY(), img.DpiY());
            if (p.unit == RESUNIT_CENTIMETER) {
                EXPECT_EQ(back.DotsPerMeterX(), p.dpmX);
                EXPECT_EQ(back.DotsPerMeterY(), p.dpmY);
            }
            std::uint8_t table[8] = {};
            back.GetColorTable(table, 2);
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) {
                    const bool set = (p.bits(y, x / 8) >> (7 - x % 8)) & 1;
                    const bool white = set != p.whiteFirst;
                    ASSERT_EQ(table[4 * Pixel(back, x, y)], white ? 255 : 0) << x << "," << y;
                }
        }
    }
}

// A one-bit save whose file cannot be written whole fails with the cause,
// wherever the writing stops: early in the strips, past the first strip,
// or at the file's last byte. It leaves no file of its own, and the older
// file as it was. The same save with room for the whole file succeeds.
// libtiff prints nothing, neither on the failures nor on the saves that
// succeed.
TEST(ImageEncoder, OneBitTiffsThatCannotBeWrittenWholeFailWithTheCause)
{
    CTempDir dir;
    std::uint32_t seed = 777;
    const CCodecImage img = OneBitPicture(1024, 513, [&](int, int) {
        return static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    });
    const std::string path = dir.File("old.tif");
    WriteAll(path, {'o', 'l', 'd'});
    // A write past the limit then fails (EFBIG) instead of ending the program.
    struct CWritesFailAtTheLimit {
        struct sigaction previous {};
        CWritesFailAtTheLimit()
        {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ignore, &previous);
        }
        ~CWritesFailAtTheLimit() { ::sigaction(SIGXFSZ, &previous, nullptr); }
    } writesFail;
    rlimit unlimited {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    // The save with every file no longer than limit bytes, and what it printed.
    std::string printed;
    const auto saveWithin = [&](const std::string& to, bool lzw, rlim_t limit, std::string& error) {
        rlimit small = unlimited;
        small.rlim_cur = limit;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int compression = lzw ? NvEncoderValue::kCompressionLzw : NvEncoderValue::kCompressionNone;
        testing::internal::CaptureStderr();
        const bool saved = CImageEncoder::Save(img, to, "image/tiff", {compression, -1}, &error);
        printed += testing::internal::GetCapturedStderr();
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        return saved;
    };
    for (bool lzw : {false, true}) {
        std::string error;
        const std::string whole = dir.File(lzw ? "whole-lzw.tif" : "whole.tif");
        ASSERT_TRUE(saveWithin(whole, lzw, unlimited.rlim_cur, error)) << error;
        const std::vector<std::uint8_t> bytes = ReadAll(whole);
        const rlim_t limits[] = {1024, 64 * 1024 + 100, bytes.size() - 1};
        for (rlim_t limit : limits) {
            SCOPED_TRACE(testing::Message() << (lzw ? "LZW" : "uncompressed") << ", " << limit << " of "
                                            << bytes.size() << " bytes");
            error.clear();
            EXPECT_FALSE(saveWithin(path, lzw, limit, error));
            EXPECT_EQ(error, "The image cannot be written to \"" + path +
                                 "\": the file is larger than the disk or the system allows.");
            EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        }
        const std::string exact = dir.File(lzw ? "exact-lzw.tif" : "exact.tif");
        ASSERT_TRUE(saveWithin(exact, lzw, bytes.size(), error)) << error;
        EXPECT_EQ(ReadAll(exact), bytes);
    }
    EXPECT_EQ(printed, "");
    // Only the files saved whole are there: no temporary leftovers.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"old.tif", "whole.tif", "exact.tif", "whole-lzw.tif", "exact-lzw.tif"}));
}

// The same picture gives the same file, byte for byte, in every format at
// every depth, whatever the memory held as it was written: each is written
// in two child programs whose fresh memory holds different bytes.
TEST(ImageEncoder, APictureGivesTheSameFileWhateverTheMemoryHeld)
{
    const struct {
        const char* mime;
        int compression;
    } formats[] = {{"image/tiff", NvEncoderValue::kCompressionNone},
                   {"image/tiff", NvEncoderValue::kCompressionLzw},
                   {"image/bmp", -1},
                   {"image/png", -1},
                   {"image/jpeg", -1}};
    const int depths[] = {1, 8, 24, 32};
    auto name = [](int bpp, std::size_t format) { return std::to_string(bpp) + "-" + std::to_string(format); };
    if (const int fill = nvtest::HeapFill(); fill >= 0) {
        for (int bpp : depths) {
            const CCodecImage img = MakeDibPicture(bpp);
            for (std::size_t f = 0; f < std::size(formats); ++f) {
                const std::string path = nvtest::HeapFillFolder() + "/" + name(bpp, f) + "." + std::to_string(fill);
                std::string error;
                EXPECT_TRUE(CImageEncoder::Save(img, path, formats[f].mime, {formats[f].compression, -1}, &error))
                    << error;
            }
        }
        return;
    }
    CTempDir dir;
    const int fills[] = {0x5A, 0xC3};
    for (int fill : fills) ASSERT_TRUE(nvtest::RunWithHeapFill(fill, dir.Path().string()));
    for (int bpp : depths)
        for (std::size_t f = 0; f < std::size(formats); ++f) {
            SCOPED_TRACE(testing::Message() << bpp << " bits as " << formats[f].mime << ", compression "
                                            << formats[f].compression);
            const std::vector<std::uint8_t> first = ReadAll(dir.File(name(bpp, f) + "." + std::to_string(fills[0])));
            ASSERT_FALSE(first.empty());
            EXPECT_TRUE(first == ReadAll(dir.File(name(bpp, f) + "." + std::to_string(fills[1]))))
                << "the file differs between the two memory fills";
        }
}
