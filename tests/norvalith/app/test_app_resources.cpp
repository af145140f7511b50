// The program's pictures by resource id: the shipped pictures load with
// their sizes, icons lose their magenta, and missing, truncated or
// oversized files give no picture.
#include "CAppResources.h"
#include "NvBytes.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(AppResources, ShippedPicturesLoadWithTheirSizes)
{
    struct Case {
        int id;
        int w, h;
    } bitmaps[] = {{139, 2, 37}, {170, 32, 25}, {172, 32, 32}, {173, 32, 32}, {174, 32, 32}, {175, 32, 32},
                   {176, 32, 32}, {182, 32, 32}, {183, 32, 32}, {184, 32, 32}, {190, 32, 32},
                   {4050, 14, 14}, {4051, 14, 14}, {4053, 14, 14}, {4054, 14, 14}};
    for (const Case& c : bitmaps) {
        const QImage image = CAppResources::LoadBitmap(c.id);
        EXPECT_EQ(image.size(), QSize(c.w, c.h)) << c.id;
    }
    const QImage icon = CAppResources::LoadIcon(154);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "magenta corner is transparent";
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
    EXPECT_TRUE(CAppResources::LoadBitmap(1).isNull());
}

TEST(AppResources, BadFilesGiveNoPicture)
{
    CTempDir dir;
    const std::string shipped = CAppResources::BitmapPath(174);
    std::vector<std::uint8_t> good = ReadAll(shipped);
    ASSERT_GT(good.size(), 100u);
    CAppResources::SetFolder(dir.Path().string());
    // Truncated pixel rows, a bad signature, an empty file, and a header
    // that claims 5000 x 5000 pixels over the same few bytes.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    WriteAll(dir.File("bitmap1.bmp"), truncated);
    std::vector<std::uint8_t> badSignature = good;
    badSignature[0] = 'X';
    WriteAll(dir.File("bitmap2.bmp"), badSignature);
    WriteAll(dir.File("bitmap3.bmp"), {});
    // Width and height (offsets 18 and 22) laid into a copy of the header
    // and pixels, in a buffer of its final size: GCC 12 otherwise warns of
    // writes past the end of a copy whose size it cannot see.
    std::vector<std::uint8_t> huge(good.size());
    std::copy(good.begin(), good.end(), huge.begin());
    const std::uint8_t side[4] = {0x88, 0x13, 0x00, 0x00};     // 5000, little-endian
    std::copy(side, side + 4, huge.begin() + 18);
    std::copy(side, side + 4, huge.begin() + 22);
    WriteAll(dir.File("bitmap4.bmp"), huge);
    WriteAll(dir.File("bitmap5.bmp"), good);
    for (int id = 1; id <= 4; ++id) EXPECT_TRUE(CAppResources::LoadBitmap(id).isNull()) << id;
    EXPECT_EQ(CAppResources::LoadBitmap(5).size(), QSize(32, 32));
    EXPECT_TRUE(CAppResources::LoadIcon(5).isNull()) << "icons have names of their own";
    CAppResources::SetFolder("");
    EXPECT_EQ(CAppResources::LoadBitmap(174).size(), QSize(32, 32));
}
