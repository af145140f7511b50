/*
 * Exercises the image decoder from file to pixels: depths, layout, resolution, limits, damaged
 * files, progress and independence from memory contents. Fixtures come from Qt's writers or are
 * built byte by byte, are written into a temporary folder and read back through CImageDecoder into
 * a CCodecImage, whose stored rows run bottom-up. The helpers here make the odd BMP kinds and read
 * a colour back through that layout, so the tests can compare with the pattern functions that drew
 * the picture. The last test also runs as its own child program: the parent writes numbered files,
 * two children decode them, and the parent compares the results.
 */
#include "BmpFixtures.h"
#include "CImageDecoder.h"
#include "CodecFixtures.h"
#include "NvHeapFill.h"
#include "NvProgress.h"
#include "NvTestSupport.h"
#include "TiffFixtures.h"

#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// A row of 21 pixels fills 3 bytes at 1 bit, 21 at 8 bits and 63 at 24 bits, and is padded to 4,
// 24 and 64. At 1 bit the third byte also has three unused bits.
constexpr int kW = 21;   // not a multiple of 8 or 4: row padding shows
constexpr int kH = 9;

// The colour of picture pixel (x, y from the top) read through the DIB
// layout: stored rows bottom-up, the colour table for 1 and 8 bits.
QRgb DibColor(const CCodecImage& img, int x, int y)
{
    // Rows are counted from the bottom in storage, so the top row, y 0, of a nine-row picture is
    // stored row 8.
    const std::uint8_t* row = img.StoredRow(img.Height() - 1 - y);
    // Room for 256 entries of four bytes, blue first. It starts zeroed, so an entry the picture
    // does not supply reads as black rather than as stack garbage. At 24 and 32 bits the table
    // plays no part in the result.
    std::uint8_t table[1024] = {};
    img.GetColorTable(table, 256);
    auto entry = [&](int i) { return qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]); };
    switch (img.BitsPerPixel()) {
    // The leftmost pixel sits in the highest bit: x 10 is in byte 1, shifted down by 5.
    case 1: return entry((row[x / 8] >> (7 - x % 8)) & 1);
    case 8: return entry(row[x]);
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    // Any depth other than 1, 8 and 24 is read as four bytes a pixel, and this is the one branch
    // that returns a stored alpha; the others give 255.
    default: return qRgba(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
    }
}

// The format is named to the writer, so the path may carry any extension. A failed write comes
// back as false, which the callers must check before they read the file.
bool SaveQt(const QImage& img, const std::string& path, const char* format)
{
    QImageWriter w(Q(path), format);
    return w.write(img);
}

// A 16-bit BMP: 5-5-5 without masks, or 5-6-5 with bit-field masks.
std::vector<std::uint8_t> Bmp16(bool bitfields)
{
    BmpFixture f;
    f.width = kW;
    f.height = kH;
    f.bpp = 16;
    // Compression 3 announces bit-field masks; 0 leaves a 16-bit BMP at its default 5-5-5.
    f.compression = bitfields ? 3 : 0;
    if (bitfields) {
        // The three masks, red, green and blue at four bytes each, stand between header and
        // pixels, where a colour table would be, so the palette bytes carry them.
        f.palette.resize(12);
        nv::PutU32(&f.palette[0], 0xF800);
        nv::PutU32(&f.palette[4], 0x07E0);
        nv::PutU32(&f.palette[8], 0x001F);
    }
    const auto stride = BmpFixture::Stride(kW, 16);
    f.pixels.assign(static_cast<std::size_t>(stride * kH), 0);
    // The largest value is 20 * 997 + 8 = 19948, so nothing wraps at 16 bits and the top bit stays
    // clear, which 5-5-5 does not use.
    for (int r = 0; r < kH; ++r)
        for (int x = 0; x < kW; ++x) nv::PutU16(&f.pixels[r * stride + 2 * x], static_cast<std::uint16_t>(x * 997 + r));
    return f.Bytes();
}

// A 4-bit BMP whose sixteen colours all differ. Such a file is the case where the delivered depth,
// 8, is larger than the one reported.
std::vector<std::uint8_t> Bmp4()
{
    BmpFixture f;
    f.width = kW;
    f.height = kH;
    f.bpp = 4;
    // Entries are blue, green, red and a zero. The steps stay within a byte: entry 15 is blue 240,
    // green 120, red 15.
    for (int i = 0; i < 16; ++i) {
        f.palette.push_back(static_cast<std::uint8_t>(i * 16));
        f.palette.push_back(static_cast<std::uint8_t>(i * 8));
        f.palette.push_back(static_cast<std::uint8_t>(255 - i * 16));
        f.palette.push_back(0);
    }
    const auto stride = BmpFixture::Stride(kW, 4);
    // Each byte holds two pixels, the high half first, so 0x5A makes columns alternate between
    // entries 5 and 10. The 21 pixels need 11 bytes, padded to 12.
    f.pixels.assign(static_cast<std::size_t>(stride * kH), 0x5A);
    return f.Bytes();
}

}  // namespace

// Every kind of photograph the import meets: the depth reported for the
// file's pixel format and the depth the pixels are delivered at.
TEST(ImageDecoder, ReportsTheSourceDepthAndDeliversTheKeptDepth)
{
    CTempDir dir;
    QImage rgba = MakeColorPicture(kW, kH, QImage::Format_ARGB32);
    // The top row gets alphas from 0 at the left to 240 at x 20, the rows below stay opaque. The
    // picture therefore has real transparency for the 32-bit cases to carry.
    for (int x = 0; x < kW; ++x) rgba.setPixel(x, 0, qRgba(10, 20, 30, x * 12));
    QImage palette = NvBlankImage(kW, kH, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) palette.setPixel(x, y, (x + y) % 4);

    // One file kind: make writes it to the path it is given, reported is the depth in the file,
    // delivered the depth the pixels have when no depth is asked for. The two differ where a DIB
    // of the file's own depth is not delivered: 4 bits become 8, 16-bit grey becomes 8, 16-bit
    // colour and 48 bits become 24, and 64 become 32.
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* format;
        int reported;
        int delivered;
    };
    const std::vector<Case> cases = {
        {"mono.tif", [&](auto& p) { return SaveQt(MakeMonoPicture(kW, kH), p, "tiff"); }, "tiff", 1, 1},
        {"gray.tif", [&](auto& p) { return SaveQt(MakeGrayPicture(kW, kH), p, "tiff"); }, "tiff", 8, 8},
        {"rgb.tif", [&](auto& p) { return SaveQt(MakeColorPicture(kW, kH), p, "tiff"); }, "tiff", 24, 24},
        {"rgba.tif", [&](auto& p) { return SaveQt(rgba, p, "tiff"); }, "tiff", 32, 32},
        {"mono.png", [&](auto& p) { return SaveQt(MakeMonoPicture(kW, kH), p, "png"); }, "png", 1, 1},
        {"gray.png", [&](auto& p) { return SaveQt(MakeGrayPicture(kW, kH), p, "png"); }, "png", 8, 8},
        {"palette.png", [&](auto& p) { return SaveQt(palette, p, "png"); }, "png", 8, 8},
        {"rgb.png", [&](auto& p) { return SaveQt(MakeColorPicture(kW, kH), p, "png"); }, "png", 24, 24},
        {"rgba.png", [&](auto& p) { return SaveQt(rgba, p, "png"); }, "png", 32, 32},
        {"gray16.png",
         [&](auto& p) { return SaveQt(MakeGrayPicture(kW, kH).convertToFormat(QImage::Format_Grayscale16), p, "png"); },
         "png", 16, 8},
        {"rgb48.png",
         [&](auto& p) { return SaveQt(MakeColorPicture(kW, kH).convertToFormat(QImage::Format_RGBX64), p, "png"); },
         "png", 48, 24},
        {"rgba64.png", [&](auto& p) { return SaveQt(rgba.convertToFormat(QImage::Format_RGBA64), p, "png"); }, "png",
         64, 32},
        {"rgb.jpg", [&](auto& p) { return SaveQt(MakeColorPicture(kW, kH), p, "jpeg"); }, "jpeg", 24, 24},
        {"gray.jpg", [&](auto& p) { return SaveQt(MakeGrayPicture(kW, kH), p, "jpeg"); }, "jpeg", 8, 8},
        {"mono.bmp", [&](auto& p) { return SaveQt(MakeMonoPicture(kW, kH), p, "bmp"); }, "bmp", 1, 1},
        {"four.bmp", [&](auto& p) { WriteAll(p, Bmp4()); return true; }, "bmp", 4, 8},
        {"gray.bmp", [&](auto& p) { return SaveQt(MakeGrayPicture(kW, kH), p, "bmp"); }, "bmp", 8, 8},
        {"555.bmp", [&](auto& p) { WriteAll(p, Bmp16(false)); return true; }, "bmp", 16, 24},
        {"565.bmp", [&](auto& p) { WriteAll(p, Bmp16(true)); return true; }, "bmp", 16, 24},
        {"rgb.bmp", [&](auto& p) { return SaveQt(MakeColorPicture(kW, kH), p, "bmp"); }, "bmp", 24, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extension says nothing: the content decides.
        const std::string path = dir.File(std::string(c.name) + ".dat");
        ASSERT_TRUE(c.make(path));
        CImageDecoder decoder(path);
        CImageFileInfo info;
        ASSERT_TRUE(decoder.ReadInfo(info)) << decoder.ErrorText();
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, kW);
        EXPECT_EQ(info.height, kH);
        EXPECT_EQ(info.bitsPerPixel, c.reported);
        CCodecImage img;
        ASSERT_TRUE(decoder.Read(img)) << decoder.ErrorText();
        EXPECT_EQ(img.SourceBitsPerPixel(), c.reported);
        EXPECT_EQ(img.BitsPerPixel(), c.delivered);
        // DIB rows end on a multiple of four bytes. At 24 bits that is (504 + 31) / 32 = 16 units
        // of four, 64 bytes for 63 bytes of colour.
        EXPECT_EQ(img.Stride(), ((kW * c.delivered + 31) / 32) * 4);
        // At 32 bits on request, whatever the file.
        CCodecImage wide;
        ASSERT_TRUE(CImageDecoder(path).Read(wide, 32));
        EXPECT_EQ(wide.BitsPerPixel(), 32);
        EXPECT_EQ(wide.SourceBitsPerPixel(), c.reported);
        // Asking for 32 bits must change the layout and not the colours, so both pictures are read
        // through DibColor, which resolves a colour table where there is one. Alpha is left out of
        // the comparison.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QRgb a = DibColor(img, x, y);
                const QRgb b = DibColor(wide, x, y);
                ASSERT_EQ(qRed(a), qRed(b));
                ASSERT_EQ(qGreen(a), qGreen(b));
                ASSERT_EQ(qBlue(a), qBlue(b));
            }
    }
}

// Compares decoded pixels with the pattern that drew them, so a flipped picture, swapped red and
// blue or a shifted row fails here. The formats used are lossless; a JPEG could not be compared
// exactly.
TEST(ImageDecoder, DeliversThePixelsInDibLayout)
{
    CTempDir dir;
    const QImage color = MakeColorPicture(kW, kH);
    const QImage rgba = MakeColorPicture(kW, kH, QImage::Format_ARGB32);
    ASSERT_TRUE(SaveQt(color, dir.File("c.png"), "png"));
    ASSERT_TRUE(SaveQt(color, dir.File("c.tif"), "tiff"));
    ASSERT_TRUE(SaveQt(MakeMonoPicture(kW, kH), dir.File("m.tif"), "tiff"));
    ASSERT_TRUE(SaveQt(MakeGrayPicture(kW, kH), dir.File("g.png"), "png"));
    for (const char* name : {"c.png", "c.tif"}) {
        SCOPED_TRACE(name);
        // Depth 0 leaves the choice to the decoder, which gives 24 bits for these files; 32 asks
        // for four bytes a pixel.
        for (int depth : {0, 32}) {
            CCodecImage img;
            ASSERT_TRUE(CImageDecoder(dir.File(name)).Read(img, depth));
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const QRgb got = DibColor(img, x, y);
                    // The colour is rebuilt without its alpha to match the opaque source pixel;
                    // the alpha has its own check at 32 bits, where an opaque file must give 255
                    // and not 0.
                    ASSERT_EQ(qRgb(qRed(got), qGreen(got), qBlue(got)), color.pixel(x, y)) << x << "," << y;
                    if (depth == 32) {
                        ASSERT_EQ(qAlpha(got), 255);
                    }
                }
        }
    }
    CCodecImage mono;
    ASSERT_TRUE(CImageDecoder(dir.File("m.tif")).Read(mono));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(DibColor(mono, x, y), PatternBit(x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    CCodecImage gray;
    ASSERT_TRUE(CImageDecoder(dir.File("g.png")).Read(gray));
    // The raw bytes are compared, not colours looked up in the table: for a grey picture the
    // stored index is itself the grey level, which the table check after the loop complements.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(gray.StoredRow(kH - 1 - y)[x], PatternGray(x, y));
    ASSERT_TRUE(gray.HasGrayTable());
    // The same bytes in one DIB block.
    std::vector<std::uint8_t> block(gray.ImageBytes());
    ASSERT_TRUE(gray.CopyBitsTo(block.data(), block.size()));
    // The block has the stored order, bottom row first, so the picture's top row starts at Stride
    // * 8. The comparison covers the 21 pixel bytes and leaves out the three of padding.
    EXPECT_EQ(0, std::memcmp(block.data() + gray.Stride() * (kH - 1), gray.StoredRow(kH - 1), kW));
    // A buffer one byte too small must be refused rather than filled in part.
    EXPECT_FALSE(gray.CopyBitsTo(block.data(), block.size() - 1));
}

// The two directions get different resolutions, so an exchange of them shows. Files hold them in
// different units, which makes rounding matter on the way back.
TEST(ImageDecoder, KeepsTheResolution)
{
    CTempDir dir;
    QImage img = MakeColorPicture(kW, kH);
    // 11811 per metre is 299.9994 to the inch and 5906 is 150.01, so the decoder has to round to
    // the nearest number: cutting off the fraction would give 299.
    img.setDotsPerMeterX(11811);   // 300 dpi
    img.setDotsPerMeterY(5906);    // 150 dpi
    for (const char* format : {"tiff", "png", "bmp", "jpeg"}) {
        SCOPED_TRACE(format);
        const std::string path = dir.File(std::string("r.") + format);
        ASSERT_TRUE(SaveQt(img, path, format));
        CCodecImage back;
        ASSERT_TRUE(CImageDecoder(path).Read(back));
        EXPECT_EQ(back.DpiX(), 300);
        EXPECT_EQ(back.DpiY(), 150);
    }
    // A BMP that states no resolution is taken at 96 dpi.
    BmpFixture f;
    f.width = 2;
    f.height = 2;
    f.pixels.assign(16, 7);
    WriteAll(dir.File("nodpi.bmp"), f.Bytes());
    CCodecImage none;
    ASSERT_TRUE(CImageDecoder(dir.File("nodpi.bmp")).Read(none));
    EXPECT_EQ(none.DpiX(), 96);
    EXPECT_EQ(none.DpiY(), 96);
}

// The allocation limit refuses a picture before its pixels are allocated,
// with a message that says why, whether the file holds the pixels or only
// claims them.
TEST(ImageDecoder, RefusesPicturesBeyondTheAllocationLimit)
{
    CTempDir dir;
    // 1200 * 1000 * 4 is 4,800,000 bytes, which lies between 4 MB (4,194,304) and 5 MB
    // (5,242,880). The two limits tried below therefore fall on either side of it.
    ASSERT_TRUE(SaveQt(MakeColorPicture(1200, 1000), dir.File("big.png"), "png"));   // 4.6 MB at 32 bits
    CImageDecoder limited(dir.File("big.png"));
    limited.SetAllocationLimitMB(4);
    CCodecImage img;
    // The target starts as a small valid picture, so that the width check after the refusal can
    // tell whether a failed read touched it.
    ASSERT_TRUE(img.Create(3, 3, 8));
    EXPECT_FALSE(limited.Read(img));
    EXPECT_NE(limited.ErrorText().find("too large"), std::string::npos) << limited.ErrorText();
    EXPECT_NE(limited.ErrorText().find("1200 x 1000"), std::string::npos);
    EXPECT_EQ(img.Width(), 3);   // unchanged
    // The same decoder is used again: a refusal must not stick once the limit has been raised.
    limited.SetAllocationLimitMB(5);
    EXPECT_TRUE(limited.Read(img)) << limited.ErrorText();

    // A BMP header claiming 60000 x 60000 at 32 bits (13 GiB) over 64 bytes.
    BmpFixture f;
    f.width = 60000;
    f.height = 60000;
    f.bpp = 32;
    f.pixels.assign(64, 1);
    WriteAll(dir.File("claims.bmp"), f.Bytes());
    CImageDecoder claims(dir.File("claims.bmp"));
    EXPECT_EQ(claims.AllocationLimitMB(), CImageDecoder::kDefaultAllocationLimitMB);
    EXPECT_FALSE(claims.Read(img));
    // Just the presence of a message is checked, since either the claimed size or the absent rows
    // could be the reason given.
    EXPECT_FALSE(claims.ErrorText().empty());
    // The default limit takes a 96-megapixel photograph at 32 bits.
    EXPECT_GE(static_cast<std::int64_t>(CImageDecoder::kDefaultAllocationLimitMB) << 20, 12000ll * 8000 * 4);
}

// Collects files that must not pass as whole pictures, then reads them in one loop. The file names
// carry the expectation: the loop decides by parts of the path what must be refused, so a renamed
// or added file needs a look at those checks.
TEST(ImageDecoder, RefusesMissingTruncatedCorruptAndForeignFiles)
{
    CTempDir dir;
    const QImage color = MakeColorPicture(64, 48);
    std::vector<std::string> sources;
    for (const char* format : {"png", "tiff", "jpeg", "bmp"}) {
        const std::string path = dir.File(std::string("whole.") + format);
        ASSERT_TRUE(SaveQt(color, path, format));
        sources.push_back(path);
    }
    std::vector<std::string> bad = {dir.File("missing.png")};
    for (const std::string& s : sources) {
        const std::vector<std::uint8_t> bytes = ReadAll(s);
        // Nothing at all, at most a signature, part of the headers, and a third of the file. The
        // number kept becomes part of the name, which the loop below searches for.
        for (std::size_t keep : {std::size_t(0), std::size_t(8), std::size_t(40), bytes.size() / 3}) {
            const std::string path = s + ".cut" + std::to_string(keep);
            WriteAll(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
            bad.push_back(path);
        }
        std::vector<std::uint8_t> scrambled = bytes;
        // Damage starts at byte 16 so that the signature survives and the bytes reach the format's
        // own reader; then every seventh byte is changed.
        for (std::size_t i = 16; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
        WriteAll(s + ".scrambled", scrambled);
        // A scrambled JPEG or BMP may still decode into some picture; it must
        // simply not crash. The others are recorded for the check below.
        CCodecImage any;
        CImageDecoder(s + ".scrambled").Read(any);
    }
    WriteAll(dir.File("text.png"), std::vector<std::uint8_t>(300, 'x'));
    bad.push_back(dir.File("text.png"));
    // An icon under a GIF name: neither what the name says nor what the bytes are is among the
    // four formats the decoder takes.
    ASSERT_TRUE(SaveQt(color, dir.File("foreign.gif"), "ico"));
    bad.push_back(dir.File("foreign.gif"));
    bad.push_back(dir.Path().string());   // a folder

    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        CImageDecoder decoder(path);
        CCodecImage img;
        const bool read = decoder.Read(img);
        // A file cut after its header may decode with missing rows (JPEG fills
        // them); everything shorter and everything foreign is refused.
        if (read) {
            // Success is allowed for cut files alone, and then there must be a picture. A refusal
            // must bring both a message and a null picture, so a caller can rely on either.
            EXPECT_NE(path.find(".cut"), std::string::npos);
            EXPECT_FALSE(img.IsNull());
        } else {
            EXPECT_FALSE(decoder.ErrorText().empty());
            EXPECT_TRUE(img.IsNull());
        }
        // These have no usable header or are foreign, so the read must fail. Files cut at 40 bytes
        // or at a third may go either way, within the checks above.
        if (path.find(".cut0") != std::string::npos || path.find(".cut8") != std::string::npos ||
            path.find("missing") != std::string::npos || path.find("text") != std::string::npos ||
            path.find("foreign") != std::string::npos || path == dir.Path().string()) {
            EXPECT_FALSE(read);
        }
    }
}

// A one-bit picture always comes with the darker colour first, the
// engine's order, and clear bits after the last pixel of each row, however
// the file stored it.
TEST(ImageDecoder, DeliversOneBitPicturesInTheEngineOrder)
{
    CTempDir dir;
    for (bool whiteFirst : {false, true}) {
        SCOPED_TRACE(whiteFirst ? "white first" : "black first");
        BmpFixture f;
        f.width = kW;
        f.height = kH;
        f.bpp = 1;
        // Entries are blue, green, red and a zero. The two files differ in which index means
        // white.
        f.palette = whiteFirst ? std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0, 0, 0}
                               : std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0};
        const auto stride = BmpFixture::Stride(kW, 1);
        f.pixels.assign(static_cast<std::size_t>(stride * kH), 0);
        // Stored row r is picture row kH - 1 - r. With white first, a white pixel has index 0, so
        // the bit is set where the pattern is clear; both files thus show the same picture with
        // opposite bits.
        for (int r = 0; r < kH; ++r)
            for (int x = 0; x < kW; ++x)
                if (PatternBit(x, kH - 1 - r) != whiteFirst)
                    f.pixels[r * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        const std::string path = dir.File(whiteFirst ? "w.bmp" : "b.bmp");
        WriteAll(path, f.Bytes());
        for (const char* format : {"bmp", "tiff", "png"}) {
            SCOPED_TRACE(format);
            std::string source = path;
            if (std::string(format) != "bmp") {
                // The same picture through Qt's writer of that format.
                QImage q(Q(path));
                source = path + "." + format;
                ASSERT_TRUE(SaveQt(q, source, format));
            }
            CCodecImage img;
            ASSERT_TRUE(CImageDecoder(source).Read(img));
            ASSERT_EQ(img.BitsPerPixel(), 1);
            std::uint8_t table[8] = {};
            ASSERT_EQ(img.GetColorTable(table, 2), 2);
            // One byte of each entry is enough to tell black from white: entry 0 must be black and
            // entry 1 white, also for the file that stores them the other way round.
            EXPECT_EQ(table[0], 0);
            EXPECT_EQ(table[4], 255);
            for (int r = 0; r < kH; ++r) {
                const std::uint8_t* row = img.StoredRow(r);
                for (int x = 0; x < kW; ++x)
                    ASSERT_EQ(((row[x / 8] >> (7 - x % 8)) & 1) != 0, PatternBit(x, kH - 1 - r)) << x << "," << r;
                // 21 % 8 is 5, so the mask is 0xFF >> 5 = 0x07, the last three bits of byte 2.
                // Inverting whole bytes to reorder the colours would set them unless they are
                // cleared afterwards. The mask needs a width that is not a multiple of 8: at 16 it
                // would cover a full byte of pixels.
                EXPECT_EQ(row[(kW - 1) / 8] & (0xFF >> (kW % 8)), 0);   // padding bits clear
                for (int i = (kW + 7) / 8; i < img.Stride(); ++i) EXPECT_EQ(row[i], 0);
            }
        }
    }
}

// Hostile and damaged files: each is refused with its cause, or read with a
// word about it where the format cannot tell, and no picture whose size
// and data disagree is made.
TEST(ImageDecoder, HostileFilesAreRefusedWithTheirCause)
{
    CTempDir dir;
    const QImage color = MakeColorPicture(64, 48);
    // Each call for a format overwrites the file of the one before, which does no harm as the
    // bytes are read back at once. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    auto saved = [&](const QImage& img, const char* format) {
        const std::string path = dir.File(std::string("src.") + format);
        EXPECT_TRUE(SaveQt(img, path, format));
        return ReadAll(path);
    };
    auto cut = [](std::vector<std::uint8_t> bytes, double keep) {
        bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
        return bytes;
    };
    // Header and 256 colours take 1078 bytes and the pixels 30 * 40 = 1200. Half of the 2278 bytes
    // leaves 61 bytes of pixels, one whole row, which is the count the message must give. If the
    // width is patched to 60000, the 1200 bytes do not fill a single row, hence 0.
    const std::vector<std::uint8_t> bmp8 = MakeBmpFixture(40, 30, 8, [](int y, int i) { return y * 8 + i; }).Bytes();
    const std::vector<std::uint8_t> bmp24 = saved(color, "bmp");
    const std::vector<std::uint8_t> png = saved(color, "png");
    const std::vector<std::uint8_t> jpeg = saved(color, "jpeg");
    const std::vector<std::uint8_t> tiff = saved(color, "tiff");
    const std::vector<std::uint8_t> tiff8 = saved(MakeGrayPicture(64, 48).convertToFormat(QImage::Format_Indexed8), "tiff");
    // Overwrites four bytes of a copy, little-endian, so calls can be nested and the source stays
    // whole. In a BMP, offset 18 is the width, 22 the height and 46 the number of colours used.
    auto patched = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
        nv::PutU32(&b[at], v);
        return b;
    };
    // An 8-bit RLE picture of 16 x 8: each row two runs and its end.
    auto rle = [](bool whole) {
        BmpFixture f;
        f.width = 16;
        f.height = 8;
        f.bpp = 8;
        f.compression = 1;
        f.palette = GreyRampPalette();
        // A pair is a count and an index: eight pixels of 5, eight of 200, then 0, 0 to end the
        // row. The 0, 1 after the loop ends the picture. That makes 50 bytes, and the cut version
        // keeps 25: four rows and one stray byte.
        for (int y = 0; y < 8; ++y) f.pixels.insert(f.pixels.end(), {8, 5, 8, 200, 0, 0});
        f.pixels.insert(f.pixels.end(), {0, 1});
        if (!whole) f.pixels.resize(f.pixels.size() / 2);
        return f.Bytes();
    };

    // One damaged or unusual file with its expected outcome. The text is looked for as a part of
    // the message, so the decoder may say more around it.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool read;
        const char* says;            // in the error, or in the warning of a read picture
    } cases[] = {
        {"0-byte file", {}, false, "is not a TIFF, JPEG, PNG or BMP image that can be read"},
        {"header claiming 60000 x 60000", patched(patched(bmp8, 18, 60000), 22, 60000), false,
         "holds 0 of the 60000 rows"},
        {"negative width", patched(bmp8, 18, static_cast<std::uint32_t>(-40)), false, "width of -40 pixels"},
        {"zero width", patched(bmp8, 18, 0), false, "width of 0 pixels"},
        {"zero height", patched(bmp8, 22, 0), false, "height of 0 pixels"},
        {"palette count above 256", patched(bmp8, 46, 1000), false, "claims 1000 colours"},
        {"RLE", rle(true), true, ""},
        {"RLE cut off", rle(false), false, "run-length coded pixels end before the picture does"},
        {"top-down", patched(bmp24, 22, static_cast<std::uint32_t>(-48)), true, ""},
        {"top-down cut off", cut(patched(bmp24, 22, static_cast<std::uint32_t>(-48)), 0.5), false,
         "rows its header declares"},
        {"half an 8-bit BMP", cut(bmp8, 0.5), false, "holds 1 of the 30 rows its header declares"},
        {"half a 24-bit BMP", cut(bmp24, 0.5), false, "of the 48 rows its header declares"},
        {"a truncated BMP with a huge height", patched(cut(bmp8, 0.5), 22, 100000), false,
         "of the 100000 rows"},
        {"half a PNG", cut(png, 0.5), false, "The PNG file is truncated"},
        {"half a TIFF", cut(tiff, 0.5), false, "The TIFF file is truncated"},
        {"a TIFF cut in its colour table", cut(tiff8, 0.9), false, "The TIFF file is truncated"},
        {"a JPEG cut after its header", cut(jpeg, 0.1), false, "ends before the end of its image data"},
        {"half a JPEG", cut(jpeg, 0.5), true, "The picture may be incomplete."},
        {"a JPEG cut near its end", cut(jpeg, 0.9), true, "The picture may be incomplete."},
        {"a TIFF of three pages", MultiPageGrayTiff(20, 10, 3), true, "holds 3 pages; only the first page was read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("hostile.img");
        WriteAll(path, c.bytes);
        CImageDecoder decoder(path);
        CCodecImage img;
        const bool read = decoder.Read(img, 32);
        EXPECT_EQ(read, c.read) << decoder.ErrorText();
        // A picture that was read tells of its trouble as a warning, a refused one as an error, so
        // the expected words are looked for in the one that applies.
        const std::string& said = read ? decoder.WarningText() : decoder.ErrorText();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (read) {
            EXPECT_FALSE(img.IsNull());
            // The buffer must cover all the rows the picture claims. The product is formed in
            // size_t, so it cannot overflow an int.
            EXPECT_GE(img.ImageBytes(), static_cast<std::size_t>(img.Stride()) * img.Height());
        } else {
            EXPECT_TRUE(img.IsNull());
        }
    }
}

TEST(ImageDecoder, TopDownBmpAndMultiPageTiffReadTheRightPicture)
{
    CTempDir dir;
    // The same picture stored bottom-up and top-down reads the same.
    BmpFixture up = MakeBmpFixture(5, 4, 24, [](int y, int i) { return y * 40 + i; });
    BmpFixture down = up;
    down.height = -4;
    const std::int64_t stride = BmpFixture::Stride(5, 24);
    // Row y of the top-down file is row 3 - y of the bottom-up one, copied with its padding: 5
    // pixels are 15 bytes in a row of 16.
    for (int y = 0; y < 4; ++y)
        std::copy_n(up.pixels.begin() + (3 - y) * stride, stride, down.pixels.begin() + y * stride);
    WriteAll(dir.File("up.bmp"), up.Bytes());
    WriteAll(dir.File("down.bmp"), down.Bytes());
    CCodecImage a, b;
    ASSERT_TRUE(CImageDecoder(dir.File("up.bmp")).Read(a));
    CImageDecoder downDecoder(dir.File("down.bmp"));
    CImageFileInfo info;
    ASSERT_TRUE(downDecoder.ReadInfo(info));
    // The negative height marks just the row order in the file; callers get the plain number of
    // rows.
    EXPECT_EQ(info.height, 4);
    ASSERT_TRUE(downDecoder.Read(b));
    ASSERT_EQ(b.Height(), 4);
    // 15 bytes are the pixels of a row; the padding byte is not compared.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(std::memcmp(a.StoredRow(r), b.StoredRow(r), 15), 0) << r;

    // The first page of three.
    WriteAll(dir.File("pages.tif"), MultiPageGrayTiff(20, 10, 3));
    CCodecImage page;
    ASSERT_TRUE(CImageDecoder(dir.File("pages.tif")).Read(page));
    ASSERT_EQ(page.Width(), 20);
    EXPECT_EQ(page.StoredRow(9)[7], 7);            // top row, x 7, page 0
    EXPECT_EQ(page.StoredRow(0)[1], 1 + 27);       // bottom row
}

// A read given a progress sink tells how far through the file it has got
// (per mille, each position once, ending at 1000) and delivers the same
// picture; once the sink asks to stop, it reads no more and fails, its
// picture untouched, whatever the format (a JPEG reader would otherwise end
// a cut stream as a whole picture).
TEST(ImageDecoder, ReportsItsReadingAndStopsWhenAsked)
{
    // Records each position it is told and asks to stop once it holds stopAfter of them. With the
    // default of -1 it does not ask; with 1 it asks as soon as the first report has arrived.
    class CSink : public CProgressSink {
    public:
        explicit CSink(int stopAfter = -1) : m_nStopAfter(stopAfter) {}
        void ReportProgress(int position) override { positions.push_back(position); }
        bool IsCancelRequested() override
        {
            return m_nStopAfter >= 0 && static_cast<int>(positions.size()) >= m_nStopAfter;
        }
        std::vector<int> positions;

    private:
        int m_nStopAfter;
    };
    CTempDir dir;
    // Noise, so that every file is many reads long.
    QImage noise = NvBlankImage(400, 300, QImage::Format_RGB32);
    std::uint32_t seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // A fixed seed gives the same noise on each run, and unsigned arithmetic wraps without
            // harm. The shift drops the lowest eight bits, the least random of such a generator,
            // and leaves 24 for the colour under an opaque alpha.
            seed = seed * 1103515245u + 12345u;
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    for (const char* name : {"n.tif", "n.png", "n.jpg", "n.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        // The text after the dot names Qt's format.
        ASSERT_TRUE(SaveQt(noise, path, std::strrchr(name, '.') + 1));
        CCodecImage plain;
        ASSERT_TRUE(CImageDecoder(path).Read(plain, 32));

        CSink all;
        CImageDecoder watched(path);
        watched.SetProgress(&all);
        CCodecImage read;
        ASSERT_TRUE(watched.Read(read, 32));
        EXPECT_FALSE(watched.Stopped());
        // Two reports at least, so that a lone 1000 at the end does not count as progress.
        ASSERT_GE(all.positions.size(), 2u);
        // Looks for a neighbour that is not larger than the one before it; finding none means the
        // positions rise strictly, with no repeats.
        EXPECT_TRUE(std::adjacent_find(all.positions.begin(), all.positions.end(),
                                       [](int a, int b) { return b <= a; }) == all.positions.end());
        EXPECT_EQ(all.positions.back(), 1000);
        ASSERT_EQ(read.ImageBytes(), plain.ImageBytes());
        for (int r = 0; r < plain.Height(); ++r)
            ASSERT_EQ(0, std::memcmp(read.StoredRow(r), plain.StoredRow(r), static_cast<std::size_t>(plain.Stride())));

        CSink stopping(1);
        CImageDecoder stopped(path);
        stopped.SetProgress(&stopping);
        CCodecImage kept;
        // The target first gets the whole picture from another decoder, so the stopped read has
        // something to spoil. Its size and first stored row are checked afterwards.
        ASSERT_TRUE(CImageDecoder(path).Read(kept, 32));
        EXPECT_FALSE(stopped.Read(kept, 32));
        EXPECT_TRUE(stopped.Stopped());
        EXPECT_NE(stopped.ErrorText().find("was stopped"), std::string::npos) << stopped.ErrorText();
        // The stop was asked for after the first report, and a second one would mean that reading
        // went on.
        EXPECT_EQ(stopping.positions.size(), 1u);
        ASSERT_EQ(kept.ImageBytes(), plain.ImageBytes());
        EXPECT_EQ(0, std::memcmp(kept.StoredRow(0), plain.StoredRow(0), static_cast<std::size_t>(plain.Stride())));
    }
}

namespace {

// A run-length coded BMP of w x h pixels at 8 or 4 bits whose colour table
// starts with a colour of its own (red 30, green 60, blue 90), the rest grey.
std::vector<std::uint8_t> RunLengthBmp(int w, int h, int bits, std::vector<std::uint8_t> codes)
{
    BmpFixture f;
    f.width = w;
    f.height = h;
    f.bpp = static_cast<std::uint16_t>(bits);
    // BMP compression 1 is run-length coding at 8 bits, 2 at 4 bits. A value of bits other than 8
    // is labelled as the latter, so callers must pass 8 or 4.
    f.compression = bits == 8 ? 1 : 2;
    const int entries = 1 << bits;
    for (int i = 0; i < entries; ++i) {
        // Spreads grey over the whole range: at 4 bits entry 9 is 9 * 255 / 15 = 153, at 8 bits
        // the grey equals the index.
        const auto grey = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        // Stored blue first. A colour that is not grey sets unreached pixels apart from the rest
        // of the table and from plain zeroed memory.
        if (i == 0) f.palette.insert(f.palette.end(), {90, 60, 30, 0});
        else f.palette.insert(f.palette.end(), {grey, grey, grey, 0});
    }
    f.pixels = std::move(codes);
    return f.Bytes();
}

}  // namespace

// A picture is the same whatever the memory held as it was read: the
// pixels a run-length BMP's codes do not reach (an early end of the
// picture, a row ended early, a jump) come as the first colour of the
// table, and cut JPEG, PNG and TIFF files give the same pixels, or the same
// refusal. Each file is read in two child programs whose fresh memory
// holds different bytes; a pixel taken from memory nobody set differs.
TEST(ImageDecoder, APictureIsTheSameWhateverTheMemoryHeld)
{
    // This branch is the child program, recognised by a fill value of zero or more. It decodes
    // what the parent put into the folder, writes down what it got and returns before the parent's
    // part; it judges nothing itself.
    if (const int fill = nvtest::HeapFill(); fill >= 0) {
        const std::string folder = nvtest::HeapFillFolder();
        // The files are numbered from 0 and a missing number ends the loop, so the parent must
        // leave no gap.
        for (int i = 0; std::filesystem::exists(folder + "/" + std::to_string(i) + ".img"); ++i)
            for (int depth : {0, 32}) {
                CImageDecoder decoder(folder + "/" + std::to_string(i) + ".img");
                CCodecImage img;
                std::vector<std::uint8_t> out;
                if (decoder.Read(img, depth)) {
                    // Whole rows are kept, padding included, so unset padding bytes would also
                    // show as a difference.
                    for (int r = 0; r < img.Height(); ++r)
                        out.insert(out.end(), img.StoredRow(r), img.StoredRow(r) + img.Stride());
                } else {
                    // A refusal is recorded as text with a fixed beginning. The parent recognises
                    // it by that, and two different messages count as a difference too.
                    const std::string why = "refused: " + decoder.ErrorText();
                    out.assign(why.begin(), why.end());
                }
                WriteAll(folder + "/" + std::to_string(i) + "-" + std::to_string(depth) + "." + std::to_string(fill),
                         out);
            }
        return;
    }

    // The files, written once for both children.
    CTempDir dir;
    const QImage color = MakeColorPicture(64, 48);
    auto saved = [&](const char* format, bool progressive = false) {
        const std::string path = dir.File(std::string("source.") + format);
        QImageWriter w(Q(path), format);
        w.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(w.write(color));
        return ReadAll(path);
    };
    auto half = [](std::vector<std::uint8_t> bytes) {
        bytes.resize(bytes.size() / 2);
        return bytes;
    };
    // One file with its expected outcome. Files without an index function are checked just for
    // equal results and for being read or refused. In the four-bit case a run of 16 with the byte
    // 0x9A alternates between indices 9 and 10.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool read;
        // Run-length pictures: the colour index of stored row r, pixel x.
        std::function<int(int r, int x)> index;
        int width = 0, height = 0;
    } cases[] = {
        {"a run-length picture that ends after its first row",
         RunLengthBmp(64, 64, 8, {64, 200, 0, 0, 0, 1}), true, [](int r, int) { return r == 0 ? 200 : 0; }, 64, 64},
        {"a run-length picture with a jump, rows ended early and pixels as they are",
         RunLengthBmp(16, 8, 8, {5, 7, 0, 0, 0, 2, 3, 2, 4, 9, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}), true,
         [](int r, int x) {
             // The first codes are 5, 7, a run of five pixels of index 7 in row 0, then 0, 0 to
             // end the row early; the rest of it stays unreached.
             if (r == 0 && x < 5) return 7;
             // From the start of row 1 the codes 0, 2, 3, 2 jump three pixels right and two rows
             // up, to row 3, x 3. There 4, 9 sets pixels 3 to 6.
             if (r == 3 && x >= 3 && x < 7) return 9;
             // After the next row end, 0, 3 gives three literal pixels, 1, 2 and 3, followed by a
             // zero that pads them to an even count.
             if (r == 4 && x < 3) return x + 1;
             return 0;
         },
         16, 8},
        {"a four-bit run-length picture that ends after its first row", RunLengthBmp(16, 8, 4, {16, 0x9A, 0, 0, 0, 1}),
         true, [](int r, int x) { return r == 0 ? (x % 2 ? 10 : 9) : 0; }, 16, 8},
        {"half a JPEG", half(saved("jpeg")), true, nullptr},
        {"half a progressive JPEG", half(saved("jpeg", true)), true, nullptr},
        {"a PNG whose image data end early", PngWithImageDataCut(saved("png"), 0.5), false, nullptr},
        {"a TIFF whose strips claim fewer bytes than their rows", GrayTiffWithShortStrips(64, 64, 8, 4), false,
         nullptr},
    };
    const std::string folder = dir.File("shared");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        WriteAll(folder + "/" + std::to_string(i) + ".img", cases[i].bytes);
    // Two different bytes are needed: a pixel left unset then comes out differently in the two
    // children, where one run could pass by chance.
    const int fills[] = {0x5A, 0xC3};
    // Both children must have finished before the results are read. The folder must already hold
    // the numbered files.
    for (int fill : fills) ASSERT_TRUE(nvtest::RunWithHeapFill(fill, folder));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        for (int depth : {0, 32}) {
            SCOPED_TRACE(testing::Message() << "at depth " << depth);
            const std::string name = folder + "/" + std::to_string(i) + "-" + std::to_string(depth) + ".";
            const std::vector<std::uint8_t> first = ReadAll(name + std::to_string(fills[0]));
            const std::vector<std::uint8_t> second = ReadAll(name + std::to_string(fills[1]));
            const std::string text(first.begin(), first.end());
            // rfind with position 0 tests whether the text begins with the mark, so the left side
            // is true for a file that was read.
            EXPECT_EQ(text.rfind("refused: ", 0) != 0, cases[i].read) << text.substr(0, 200);
            // Once the two results differ, checking the pixels of one of them would say nothing
            // more, so the next depth is tried.
            if (first != second) {
                ADD_FAILURE() << "the picture differs between the two memory fills";
                continue;
            }
            if (!cases[i].index) continue;
            // Every pixel the codes do not give is the table's first colour.
            const int w = cases[i].width, h = cases[i].height;
            // At depth 0 these pictures come at one byte a pixel, the four-bit one too, in rows
            // rounded up to four bytes; at 32 bits a row needs no padding.
            const std::size_t stride = depth == 0 ? static_cast<std::size_t>((w + 3) & ~3) : 4u * w;
            // The size is settled first because the loop below walks the bytes by pointer.
            ASSERT_EQ(first.size(), stride * static_cast<std::size_t>(h));
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = first.data() + r * stride + (depth == 0 ? x : 4 * x);
                    const int index = cases[i].index(r, x);
                    if (depth == 0) {
                        // Comparing the byte with the index also shows that the decoder kept the
                        // file's colour order.
                        ASSERT_EQ(*p, index) << "row " << r << ", pixel " << x;
                    } else if (index == 0) {
                        // The table's first colour as blue, green, red. At 32 bits just the pixels
                        // of index 0 are checked, which are the ones the codes leave out.
                        ASSERT_EQ(p[0], 90) << "row " << r << ", pixel " << x;
                        ASSERT_EQ(p[1], 60);
                        ASSERT_EQ(p[2], 30);
                    }
                }
        }
    }
}
