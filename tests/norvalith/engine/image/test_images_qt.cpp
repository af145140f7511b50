/*
 * Checks that BMP files pass both ways between the engine and Qt with the same pixels, at 1, 8 and
 * 24 bits. A formula gives the colour for each picture position, and both tests compare against it
 * instead of against a stored file. In one direction the engine writes the picture by rows or from
 * a block, then Qt and the engine's own loader read it back. In the other Qt saves it and the
 * engine reads the header, one raw row and the whole picture. Engine rows count from the bottom
 * and Qt rows from the top, so row numbers are flipped with kH - 1 - y.
 */
#include "CBmpFileImage.h"
#include "CDibImage.h"
#include "NvTestSupport.h"
#include "QtImageFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <vector>

namespace {

// 13 is no multiple of 8 or 4, so stored rows end in padding at each depth: 13 pixels take 39
// bytes at 24 bits, in a stride of 40.
constexpr int kW = 13;
constexpr int kH = 7;

// The colour the engine's file holds at picture position (x, y from the top).
QRgb Expected(int bpp, int x, int y)
{
    switch (bpp) {
    case 1: return ((x * 3 + y) % 5 < 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    case 8: {
        const int v = (x * 19 + y * 37) & 255;
        return qRgb(v, v, v);
    }
    // The channels follow different formulas, so swapped channels or a flipped picture would show
    // up as wrong colours.
    default: return qRgb((x * 20) & 255, (y * 36) & 255, (x * y * 7 + 5) & 255);
    }
}

// One stored row (stored row r = picture row kH - 1 - r) in the file's layout.
std::vector<std::uint8_t> StoredRow(int bpp, int r, std::size_t stride)
{
    std::vector<std::uint8_t> row(stride, 0);
    const int y = kH - 1 - r;
    for (int x = 0; x < kW; ++x) {
        const QRgb c = Expected(bpp, x, y);
        if (bpp == 1) {
            // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1. Black pixels and
            // padding keep the zero fill.
            if (qRed(c)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        } else if (bpp == 8) {
            row[x] = static_cast<std::uint8_t>(qRed(c));
        } else {
            row[3 * x] = static_cast<std::uint8_t>(qBlue(c));
            row[3 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
            row[3 * x + 2] = static_cast<std::uint8_t>(qRed(c));
        }
    }
    return row;
}

// Writes the picture at the given depth, streamed row by row or from a
// memory block.
bool WriteWithEngine(const std::string& path, int bpp, bool streamed)
{
    CBmpFileImage img(path);
    if (streamed) {
        if (!img.InitHeader(kW, kH, bpp, 300) || !img.Create() || !img.Open()) return false;
        // The stride is asked for only after InitHeader has received the width and depth it
        // depends on.
        for (int r = 0; r < kH; ++r)
            if (!img.WriteRow(StoredRow(bpp, r, static_cast<std::size_t>(img.GetRowStride())).data(), r)) return false;
        // Closed before returning because the caller reopens the same path at once.
        img.Close();
        return true;
    }
    if (!img.InitHeaderWithBlock(kW, kH, bpp, 300)) return false;
    for (int r = 0; r < kH; ++r) {
        const auto row = StoredRow(bpp, r, static_cast<std::size_t>(img.GetRowStride()));
        std::copy(row.begin(), row.end(), img.BlockRow(r));
    }
    return img.SaveFromMemory();
}

}  // namespace

TEST(ImagesWithQt, EngineFilesReadTheSameInQtAndInTheEngine)
{
    CTempDir dir;
    for (int bpp : {1, 8, 24}) {
        for (bool streamed : {true, false}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, " << (streamed ? "row by row" : "from memory"));
            // Depth and mode are both in the name, as in e8s.bmp and e8m.bmp, so no run can pass
            // by reading another run's file.
            const std::string path = dir.File("e" + std::to_string(bpp) + (streamed ? "s" : "m") + ".bmp");
            ASSERT_TRUE(WriteWithEngine(path, bpp, streamed));

            QImage q(QString::fromStdString(path));
            ASSERT_FALSE(q.isNull());
            ASSERT_EQ(q.width(), kW);
            ASSERT_EQ(q.height(), kH);
            EXPECT_EQ(q.dotsPerMeterX(), 11806);
            EXPECT_EQ(q.dotsPerMeterY(), 11806);
            if (bpp == 8) {   // an 8-bit file is an indexed image whose palette is the grey ramp
                EXPECT_EQ(q.format(), QImage::Format_Indexed8);
                EXPECT_EQ(q.colorCount(), 256);
            }

            CDibImage dib;
            ASSERT_TRUE(dib.LoadBmpFile(path, kW, kH, false));
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const QRgb want = Expected(bpp, x, y);
                    ASSERT_EQ(q.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
                    const std::uint8_t* p = dib.Row(kH - 1 - y) + 4 * x;
                    // Bytes are stored blue first; qRgb sets alpha to 255 on both sides, so no
                    // mask is needed here.
                    ASSERT_EQ(qRgb(p[2], p[1], p[0]), want) << x << "," << y;
                }
        }
    }
}

TEST(ImagesWithQt, QtFilesReadInTheEngine)
{
    CTempDir dir;
    QImage colour = NvBlankImage(kW, kH, QImage::Format_RGB32);
    QImage grey = NvBlankImage(kW, kH, QImage::Format_Indexed8);
    QImage mono = NvBlankImage(kW, kH, QImage::Format_Mono);
    QVector<QRgb> ramp;
    for (int i = 0; i < 256; ++i) ramp.push_back(qRgb(i, i, i));
    // Set before the pixels are, since setPixel takes a palette index in this format and rejects
    // one beyond the table. With the ramp, index equals grey level.
    grey.setColorTable(ramp);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            colour.setPixel(x, y, Expected(24, x, y));
            grey.setPixel(x, y, static_cast<uint>(qRed(Expected(8, x, y))));
            mono.setPixel(x, y, qRed(Expected(1, x, y)) ? 1u : 0u);
        }
    struct Case { const char* name; const QImage* image; int bpp; };
    for (const Case& c : {Case{"colour", &colour, 24}, Case{"grey", &grey, 8}, Case{"mono", &mono, 1}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".bmp");
        ASSERT_TRUE(c.image->save(QString::fromStdString(path), "BMP"));

        bool ok = false;
        CBmpFileImage file(path, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(file.Width(), kW);
        EXPECT_EQ(file.BitsPerPixel(), c.bpp);
        ASSERT_TRUE(file.Open());
        std::vector<std::uint8_t> row(static_cast<std::size_t>(file.GetRowStride()));
        ASSERT_TRUE(file.ReadRow(row.data(), kH - 1));    // the top row is stored last
        if (c.bpp == 8) {
            // At 8 bits the byte offset is x and the stored byte is a ramp index, so the top row
            // holds 5 * 19 = 95 here.
            EXPECT_EQ(row[5], qRed(Expected(8, 5, 0)));
        }

        CDibImage dib;
        ASSERT_TRUE(dib.LoadBmpFile(path, kW, kH, false));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* p = dib.Row(kH - 1 - y) + 4 * x;
                ASSERT_EQ(qRgb(p[2], p[1], p[0]), Expected(c.bpp, x, y)) << x << "," << y;
            }
    }
}
