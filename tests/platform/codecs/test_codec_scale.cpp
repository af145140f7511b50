// Scaling a decoded photograph: shrinks to 131,072 rows or columns or more,
// which Qt's smooth scaler cannot make in one piece (wrong weights, and a
// read past the source on its worker threads), give the right picture.
#include "CCodecImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

struct SScaleCase {
    int width, height;          // the source
    int newWidth, newHeight;    // the target
    int bpp;
};

// A ramp along the longer side, 0 at sample 0 up to 255 at the last; the
// same in every row (or column) across it.
int ScaleRampValue(int at, int samples)
{
    return static_cast<int>(static_cast<std::int64_t>(at) * 255 / (samples - 1));
}

CCodecImage MakeScaleRamp(const SScaleCase& c)
{
    CCodecImage image;
    EXPECT_TRUE(image.Create(c.width, c.height, c.bpp));
    const bool vertical = c.height > c.width;
    const int bytes = c.bpp / 8;
    for (int r = 0; r < c.height; ++r) {
        std::uint8_t* row = image.StoredRow(r);
        for (int x = 0; x < c.width; ++x) {
            const auto v = static_cast<std::uint8_t>(vertical ? ScaleRampValue(r, c.height) : ScaleRampValue(x, c.width));
            for (int k = 0; k < 3; ++k) row[x * bytes + k] = v;
        }
    }
    return image;
}

}  // namespace

// Each case's target keeps the ramp: every sample within a few levels of
// where the ramp puts it, never falling back from one sample to the next
// (where the parts meet too), the same across, the depth kept.
TEST(CodecImage, ShrinksOfVeryTallOrWidePicturesKeepTheirPicture)
{
    const SScaleCase cases[] = {
        {16, 524288, 16, 262144, 32},    // to half: Qt's weight came out 0
        {16, 524287, 16, 262143, 32},
        {16, 524288, 16, 300000, 24},    // Qt's weight came out wrong: a wrong picture
        {524288, 4, 262144, 4, 32},      // across
    };
    for (const SScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " -> " << c.newWidth << " x " << c.newHeight
                                        << ", " << c.bpp << " bits");
        CCodecImage image = MakeScaleRamp(c);
        ASSERT_TRUE(image.Scale(c.newWidth, c.newHeight));
        ASSERT_EQ(image.Width(), c.newWidth);
        ASSERT_EQ(image.Height(), c.newHeight);
        EXPECT_EQ(image.BitsPerPixel(), c.bpp);
        const bool vertical = c.height > c.width;
        const int samples = vertical ? c.newHeight : c.newWidth;
        const int across = vertical ? c.newWidth : c.newHeight;
        const int bytes = c.bpp / 8;
        int previous = 0;
        for (int i = 0; i < samples; ++i) {
            const std::uint8_t* first = vertical ? image.StoredRow(i) : image.StoredRow(0) + i * bytes;
            const int v = first[0];
            const int expected = static_cast<int>((i + 0.5) * 255.0 / samples);
            ASSERT_LE(std::abs(v - expected), 5) << "sample " << i;
            ASSERT_GE(v, previous) << "sample " << i;
            previous = v;
            for (int j = 0; j < across; ++j) {
                const std::uint8_t* p = vertical ? image.StoredRow(i) + j * bytes : image.StoredRow(j) + i * bytes;
                ASSERT_EQ(p[0], v) << "sample " << i << ", " << j << " across";
                ASSERT_EQ(p[1], v);
                ASSERT_EQ(p[2], v);
            }
        }
    }
}
