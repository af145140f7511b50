// The grayscale and screening stages: stage arguments, unsharp mask against
// a brute-force reference, error diffusion, threshold and mix, inversion and
// mirror, memory twins against file twins, file failures and progress.
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CPatternImage.h"
#include "ImageProcessorFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <tuple>

namespace {

// ---------------------------------------------------------------------------
// Brute-force references

// The unsharp mask written from its rule: for row y the vertical window is
// rows 0..2y near the top of the stored order, y-h..y+h in the middle and
// 2y-H+1..H-1 near the end; the horizontal box of k columns is centred on x
// clamped to h..W-h-1; out = round-half-even(clamp(v + s (v - mean))).
Plane UnsharpReference(const Plane& src, int k, float s)
{
    // h rows or columns lie on each side of the window's centre. k must be odd and no larger than
    // W or H: with k above W the bounds h and W - h - 1 of the column clamp below would cross,
    // which std::clamp does not allow. The callers pass odd sizes up to the smaller side, or a
    // size already fitted.
    const int W = src.w, H = src.h, h = (k - 1) / 2;
    Plane out(W, H);
    for (int y = 0; y < H; ++y) {
        int r0, r1;
        // Near the start the window shrinks on both sides at once, so it stays centred on y and
        // holds 2y + 1 rows. With k = 5, row 0 averages row 0 alone and row 1 averages rows 0..2.
        if (y < h) {
            r0 = 0;
            r1 = 2 * y;
        } else if (y >= H - h) {
            // The mirror image of the first case: with H = 9 and k = 5, row 7 uses rows 6..8 and
            // row 8 uses row 8 alone. As k is at most H, no row falls into both edge cases.
            r0 = 2 * y - H + 1;
            r1 = H - 1;
        } else {
            r0 = y - h;
            r1 = y + h;
        }
        for (int x = 0; x < W; ++x) {
            // Sideways the box slides instead of shrinking. With W = 9 and k = 5, x = 0, 1 and 2
            // all use columns 0..4, so the column count stays at k for every pixel.
            const int cx = std::clamp(x, h, W - h - 1);
            // The sum is an integer, so it is exact and the division below is the first inexact
            // step.
            long sum = 0;
            for (int r = r0; r <= r1; ++r)
                for (int c = cx - h; c <= cx + h; ++c) sum += src.At(c, r);
            // The divisor counts the rows really summed. Dividing by k x k instead would darken
            // the mean in the shrunken windows: row 0 sums k pixels, not k x k.
            const double mean = static_cast<double>(sum) / (k * (r1 - r0 + 1));
            const double v = src.At(x, y);
            // The clamp comes before the rounding, so the cast to a byte below gets a value within
            // 0..255. The strength is widened from its float value, so 0.65f counts as that float
            // and not as the decimal 0.65.
            const double r = std::clamp(v + static_cast<double>(s) * (v - mean), 0.0, 255.0);
            out.At(x, y) = static_cast<std::uint8_t>(std::nearbyint(r));   // default mode: ties to even
        }
    }
    return out;
}

// The error diffusion written from its rule in plain double arithmetic:
// rows in stored order, border pixels thresholded without spreading, each
// share rounded half to even (nearbyint in the default rounding mode) and
// clamped, the last row against one threshold.
Plane DiffusionReference(const Plane& src, float gp, float gn, float noise, const CPatternImage* pattern)
{
    const int W = src.w, H = src.h;
    // The comparison is made in double on purpose: 0.01f is slightly below 0.01, so a noise of
    // 0.01f counts as none. A null pattern also means no noise.
    const bool noisy = static_cast<double>(noise) >= 0.01 && pattern;
    // The weights for noise 0.02 are U = round(2.56) = 3 and V = round(125.44) = 125. Noise above
    // 1 makes V negative: 3.0 gives U = 384 and V = -256.
    const double U = std::round(128.0 * noise), V = std::round(128.0 * (1.0 - noise));
    // The threshold of one pixel. The pattern is addressed by row first, then column, and repeats
    // every 256 pixels both ways. The result is not clamped: with noise 3.0 it runs from -256 for
    // P = 0 to 765 - 256 = 509 for P = 255, so some pixels come out black or white whatever their
    // level.
    auto T = [&](int x, int y) {
        if (!noisy) return 127.0;
        return std::round(pattern->Pixel(y % 256, x % 256) * U / 128.0) + V;
    };
    // A working copy of the whole image, because errors are added to pixels that are not yet
    // visited. The values stay whole numbers although they are held as doubles, since each change
    // to them is rounded.
    std::vector<std::vector<double>> rows(H, std::vector<double>(W));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) rows[y][x] = src.At(x, y);
    // The share is added to the neighbour before rounding, so the neighbour's parity decides the
    // ties: 3.5 onto 100 is 103.5 and gives 104, 3.5 onto 101 is 104.5 and gives 104 as well. What
    // the clamp cuts off is lost and is not passed on.
    auto spread = [](double& n, double e, int sixteenths) {
        n = std::clamp(std::nearbyint(sixteenths * e / 16.0 + n), 0.0, 255.0);
    };
    Plane out(W, H);
    // The last row has no row below to receive shares, so it is left to the separate step after
    // the loop. With H = 1 this loop does not run at all.
    for (int y = 0; y + 1 < H; ++y) {
        std::vector<double>& cur = rows[y];
        std::vector<double>& next = rows[y + 1];
        for (int x = 0; x < W; ++x) {
            // The comparison is strict: a pixel equal to its threshold turns black. It uses the
            // pixel with the errors received so far, not the source level.
            const double o = cur[x] > T(x, y) ? 255.0 : 0.0;
            out.At(x, y) = static_cast<std::uint8_t>(o);
            // Border pixels get an output and can receive shares, but pass none on. Skipping them
            // also keeps x - 1 and x + 1 inside the row below.
            if (x == 0 || x == W - 1) continue;
            const double err = cur[x] - o;
            // The sign of the error picks the gain: positive when a grey pixel was made black,
            // negative when it was made white. The product is rounded once here, before it is
            // split, and is not clamped: an error of 127 at gain 2000 becomes 254000 and drives
            // each neighbour to 255.
            const double e = std::nearbyint(err * static_cast<double>(err >= 0 ? gp : gn));
            spread(cur[x + 1], e, 7);
            spread(next[x - 1], e, 3);
            spread(next[x], e, 5);
            spread(next[x + 1], e, 1);
        }
    }
    // One threshold serves the whole last row: the one at the last column of the row above it. The
    // max keeps a one-row image on row 0 instead of row -1.
    const double last = noisy ? T(W - 1, std::max(H - 2, 0)) : 127.0;
    // These pixels already hold the shares from the row above, but nothing is passed along the row
    // itself.
    for (int x = 0; x < W; ++x) out.At(x, H - 1) = rows[H - 1][x] > last ? 255 : 0;
    return out;
}

// A pattern value that makes the 2 % noise threshold come out as given
// (125..131): T = round-half-away(3P / 128) + 125.
int PatternForThreshold2Percent(int t)
{
    // The search returns the smallest matching value: 126 gives 22, since 66 / 128 = 0.516 rounds
    // to 1 while 63 / 128 rounds to 0, and 130 gives 192, the tie at 4.5.
    for (int p = 0; p < 256; ++p)
        if (static_cast<int>(std::round(3.0 * p / 128.0)) + 125 == t) return p;
    // Reached for a threshold outside 125..131. A test that writes the result into a pattern must
    // check for it first.
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stage arguments

TEST(ImageStageValues, FromParameterSet)
{
    // Both ends of the extent, the first step above 0 and the middle. Each expected size is odd,
    // as the window needs a centre pixel, and extent 0 gives 1, the size that changes nothing.
    struct Case {
        int extent, kernel;
    } kernels[] = {{0, 1}, {1, 3}, {50, 63}, {100, 127}};
    for (const Case& c : kernels) {
        CParameterSet p;
        p.m_nExtent = c.extent;
        EXPECT_EQ(CImageProcessor::GetStageValues(p).nKernel, c.kernel) << "extent " << c.extent;
    }
    // The sign of the density picks the gain that grows while the other falls a little. Density 20
    // is d = 0.2: 1 + 5 x 0.2 = 2 for the positive gain and 1 - 0.2 x 0.2 = 0.96 for the negative
    // one; -100 swaps the two values of 100.
    struct Gains {
        int density;
        float positive, negative;
    } gains[] = {{0, 1.0f, 1.0f}, {100, 6.0f, 0.8f}, {-100, 0.8f, 6.0f}, {20, 2.0f, 0.96f}};
    for (const Gains& g : gains) {
        CParameterSet p;
        p.m_nEdDensity = g.density;
        const ImageStageValues v = CImageProcessor::GetStageValues(p);
        // EXPECT_FLOAT_EQ allows a few units in the last place, which is enough for these decimal
        // values. The exact bits are checked over the whole range further down.
        EXPECT_FLOAT_EQ(v.fGainPositive, g.positive) << "density " << g.density;
        EXPECT_FLOAT_EQ(v.fGainNegative, g.negative) << "density " << g.density;
    }
    // The two weights add up to 128 in each row, because the mix is later divided by a shift of 7.
    // Mix 25 gives 128 x 25 / 100 = 32 for the screen and leaves 96 for the image.
    struct Mix {
        int mix, screen, image;
    } mixes[] = {{25, 32, 96}, {50, 64, 64}, {75, 96, 32}, {100, 128, 0}, {0, 0, 128},
                 // Stored values no reader lets through still give weights
                 // of 0..128 and no overflow.
                 {INT32_MIN, 0, 128}, {-1, 0, 128}, {101, 128, 0}, {INT32_MAX, 128, 0}};
    for (const Mix& m : mixes) {
        CParameterSet p;
        p.m_nScreenMix = m.mix;
        const ImageStageValues v = CImageProcessor::GetStageValues(p);
        EXPECT_EQ(v.nScreenWeight, m.screen) << "mix " << m.mix;
        EXPECT_EQ(v.nImageWeight, m.image) << "mix " << m.mix;
    }
    // One set with all three values changed: strength 20 x 0.05 = 1, noise gain 2 percent = 0.02,
    // and the threshold passes through unchanged.
    CParameterSet p;
    p.m_nStrength = 20;
    p.m_nNoiseGain = 2;
    p.m_nThreshold = 140;
    const ImageStageValues v = CImageProcessor::GetStageValues(p);
    // Exact equality is meant here and on the next line: the stage must hand on the very floats
    // 1.0f and 0.02f, not values close to them.
    EXPECT_EQ(v.fStrength, 1.0f);
    EXPECT_EQ(v.fNoise, 0.02f);
    EXPECT_EQ(v.nThreshold, 140);
}

namespace {

// The raw bits of a float, for comparisons that see a difference of one unit in the last place and
// tell +0 from -0, which == on floats treats as equal.
std::uint32_t Bits(float f)
{
    // memcpy is the defined way to read the bits; reading through a cast pointer would break the
    // aliasing rules.
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The gains of every density (d = density x 0.01f kept in double, 1 + 5|d|
// and 1 - 0.2|d| rounded to single) and the amount of every strength
// (strength x 0.05f rounded to single), as bit patterns.
struct GainBits {
    // The key of the row, also printed when a comparison fails.
    int density;
    // The order matches the gains: positive first, then negative. 0x3F800000 is 1.0f, so a row at
    // density 0 holds it twice.
    std::uint32_t positive, negative;
};
// The words are literals, so the expected values do not depend on float arithmetic done in the
// test. As the rule uses |d|, the row of density -9 holds the two words of density 9 swapped.
const GainBits kGainBits[] = {
    {-100, 0x3F4CCCCD, 0x40C00000}, {-99, 0x3F4D4FDF, 0x40BE6666}, {-98, 0x3F4DD2F2, 0x40BCCCCD},
    {-97, 0x3F4E5604, 0x40BB3333}, {-96, 0x3F4ED917, 0x40B99999}, {-95, 0x3F4F5C29, 0x40B80000},
    {-94, 0x3F4FDF3B, 0x40B66666}, {-93, 0x3F50624E, 0x40B4CCCD}, {-92, 0x3F50E560, 0x40B33333},
    {-91, 0x3F516873, 0x40B19999}, {-90, 0x3F51EB85, 0x40B00000}, {-89, 0x3F526E98, 0x40AE6666},
    {-88, 0x3F52F1AA, 0x40ACCCCD}, {-87, 0x3F5374BC, 0x40AB3333}, {-86, 0x3F53F7CF, 0x40A99999},
    {-85, 0x3F547AE1, 0x40A80000}, {-84, 0x3F54FDF4, 0x40A66666}, {-83, 0x3F558106, 0x40A4CCCD},
    {-82, 0x3F560419, 0x40A33333}, {-81, 0x3F56872B, 0x40A19999}, {-80, 0x3F570A3E, 0x40A00000},
    {-79, 0x3F578D50, 0x409E6666}, {-78, 0x3F581062, 0x409CCCCD}, {-77, 0x3F589375, 0x409B3333},
    {-76, 0x3F591687, 0x40999999}, {-75, 0x3F59999A, 0x40980000}, {-74, 0x3F5A1CAC, 0x40966666},
    {-73, 0x3F5A9FBF, 0x4094CCCD}, {-72, 0x3F5B22D1, 0x40933333}, {-71, 0x3F5BA5E3, 0x40919999},
    {-70, 0x3F5C28F6, 0x40900000}, {-69, 0x3F5CAC08, 0x408E6666}, {-68, 0x3F5D2F1B, 0x408CCCCD},
    {-67, 0x3F5DB22D, 0x408B3333}, {-66, 0x3F5E3540, 0x40899999}, {-65, 0x3F5EB852, 0x40880000},
    {-64, 0x3F5F3B64, 0x40866666}, {-63, 0x3F5FBE77, 0x4084CCCD}, {-62, 0x3F604189, 0x40833333},
    {-61, 0x3F60C49C, 0x40819999}, {-60, 0x3F6147AE, 0x40800000}, {-59, 0x3F61CAC1, 0x407CCCCD},
    {-58, 0x3F624DD3, 0x40799999}, {-57, 0x3F62D0E5, 0x40766666}, {-56, 0x3F6353F8, 0x40733333},
    {-55, 0x3F63D70A, 0x40700000}, {-54, 0x3F645A1D, 0x406CCCCD}, {-53, 0x3F64DD2F, 0x40699999},
    {-52, 0x3F656042, 0x40666666}, {-51, 0x3F65E354, 0x40633333}, {-50, 0x3F666666, 0x40600000},
    {-49, 0x3F66E979, 0x405CCCCD}, {-48, 0x3F676C8B, 0x40599999}, {-47, 0x3F67EF9E, 0x40566666},
    {-46, 0x3F6872B0, 0x40533333}, {-45, 0x3F68F5C3, 0x40500000}, {-44, 0x3F6978D5, 0x404CCCCD},
    {-43, 0x3F69FBE7, 0x40499999}, {-42, 0x3F6A7EFA, 0x40466666}, {-41, 0x3F6B020C, 0x40433333},
    {-40, 0x3F6B851F, 0x40400000}, {-39, 0x3F6C0831, 0x403CCCCD}, {-38, 0x3F6C8B44, 0x40399999},
    {-37, 0x3F6D0E56, 0x40366666}, {-36, 0x3F6D9168, 0x40333333}, {-35, 0x3F6E147B, 0x40300000},
    {-34, 0x3F6E978D, 0x402CCCCD}, {-33, 0x3F6F1AA0, 0x40299999}, {-32, 0x3F6F9DB2, 0x40266666},
    {-31, 0x3F7020C5, 0x40233333}, {-30, 0x3F70A3D7, 0x40200000}, {-29, 0x3F7126E9, 0x401CCCCD},
    {-28, 0x3F71A9FC, 0x40199999}, {-27, 0x3F722D0E, 0x40166666}, {-26, 0x3F72B021, 0x40133333},
    {-25, 0x3F733333, 0x40100000}, {-24, 0x3F73B646, 0x400CCCCD}, {-23, 0x3F743958, 0x40099999},
    {-22, 0x3F74BC6B, 0x40066666}, {-21, 0x3F753F7D, 0x40033333}, {-20, 0x3F75C28F, 0x40000000},
    {-19, 0x3F7645A2, 0x3FF99999}, {-18, 0x3F76C8B4, 0x3FF33333}, {-17, 0x3F774BC7, 0x3FECCCCD},
    {-16, 0x3F77CED9, 0x3FE66666}, {-15, 0x3F7851EC, 0x3FE00000}, {-14, 0x3F78D4FE, 0x3FD99999},
    {-13, 0x3F795810, 0x3FD33333}, {-12, 0x3F79DB23, 0x3FCCCCCD}, {-11, 0x3F7A5E35, 0x3FC66666},
    {-10, 0x3F7AE148, 0x3FC00000}, {-9, 0x3F7B645A, 0x3FB9999A}, {-8, 0x3F7BE76D, 0x3FB33333},
    {-7, 0x3F7C6A7F, 0x3FACCCCD}, {-6, 0x3F7CED91, 0x3FA66666}, {-5, 0x3F7D70A4, 0x3FA00000},
    {-4, 0x3F7DF3B6, 0x3F99999A}, {-3, 0x3F7E76C9, 0x3F933333}, {-2, 0x3F7EF9DB, 0x3F8CCCCD},
    {-1, 0x3F7F7CEE, 0x3F866666}, {0, 0x3F800000, 0x3F800000}, {1, 0x3F866666, 0x3F7F7CEE},
    {2, 0x3F8CCCCD, 0x3F7EF9DB}, {3, 0x3F933333, 0x3F7E76C9}, {4, 0x3F99999A, 0x3F7DF3B6},
    {5, 0x3FA00000, 0x3F7D70A4}, {6, 0x3FA66666, 0x3F7CED91}, {7, 0x3FACCCCD, 0x3F7C6A7F},
    {8, 0x3FB33333, 0x3F7BE76D}, {9, 0x3FB9999A, 0x3F7B645A}, {10, 0x3FC00000, 0x3F7AE148},
    {11, 0x3FC66666, 0x3F7A5E35}, {12, 0x3FCCCCCD, 0x3F79DB23}, {13, 0x3FD33333, 0x3F795810},
    {14, 0x3FD99999, 0x3F78D4FE}, {15, 0x3FE00000, 0x3F7851EC}, {16, 0x3FE66666, 0x3F77CED9},
    {17, 0x3FECCCCD, 0x3F774BC7}, {18, 0x3FF33333, 0x3F76C8B4}, {19, 0x3FF99999, 0x3F7645A2},
    {20, 0x40000000, 0x3F75C28F}, {21, 0x40033333, 0x3F753F7D}, {22, 0x40066666, 0x3F74BC6B},
    {23, 0x40099999, 0x3F743958}, {24, 0x400CCCCD, 0x3F73B646}, {25, 0x40100000, 0x3F733333},
    {26, 0x40133333, 0x3F72B021}, {27, 0x40166666, 0x3F722D0E}, {28, 0x40199999, 0x3F71A9FC},
    {29, 0x401CCCCD, 0x3F7126E9}, {30, 0x40200000, 0x3F70A3D7}, {31, 0x40233333, 0x3F7020C5},
    {32, 0x40266666, 0x3F6F9DB2}, {33, 0x40299999, 0x3F6F1AA0}, {34, 0x402CCCCD, 0x3F6E978D},
    {35, 0x40300000, 0x3F6E147B}, {36, 0x40333333, 0x3F6D9168}, {37, 0x40366666, 0x3F6D0E56},
    {38, 0x40399999, 0x3F6C8B44}, {39, 0x403CCCCD, 0x3F6C0831}, {40, 0x40400000, 0x3F6B851F},
    {41, 0x40433333, 0x3F6B020C}, {42, 0x40466666, 0x3F6A7EFA}, {43, 0x40499999, 0x3F69FBE7},
    {44, 0x404CCCCD, 0x3F6978D5}, {45, 0x40500000, 0x3F68F5C3}, {46, 0x40533333, 0x3F6872B0},
    {47, 0x40566666, 0x3F67EF9E}, {48, 0x40599999, 0x3F676C8B}, {49, 0x405CCCCD, 0x3F66E979},
    {50, 0x40600000, 0x3F666666}, {51, 0x40633333, 0x3F65E354}, {52, 0x40666666, 0x3F656042},
    {53, 0x40699999, 0x3F64DD2F}, {54, 0x406CCCCD, 0x3F645A1D}, {55, 0x40700000, 0x3F63D70A},
    {56, 0x40733333, 0x3F6353F8}, {57, 0x40766666, 0x3F62D0E5}, {58, 0x40799999, 0x3F624DD3},
    {59, 0x407CCCCD, 0x3F61CAC1}, {60, 0x40800000, 0x3F6147AE}, {61, 0x40819999, 0x3F60C49C},
    {62, 0x40833333, 0x3F604189}, {63, 0x4084CCCD, 0x3F5FBE77}, {64, 0x40866666, 0x3F5F3B64},
    {65, 0x40880000, 0x3F5EB852}, {66, 0x40899999, 0x3F5E3540}, {67, 0x408B3333, 0x3F5DB22D},
    {68, 0x408CCCCD, 0x3F5D2F1B}, {69, 0x408E6666, 0x3F5CAC08}, {70, 0x40900000, 0x3F5C28F6},
    {71, 0x40919999, 0x3F5BA5E3}, {72, 0x40933333, 0x3F5B22D1}, {73, 0x4094CCCD, 0x3F5A9FBF},
    {74, 0x40966666, 0x3F5A1CAC}, {75, 0x40980000, 0x3F59999A}, {76, 0x40999999, 0x3F591687},
    {77, 0x409B3333, 0x3F589375}, {78, 0x409CCCCD, 0x3F581062}, {79, 0x409E6666, 0x3F578D50},
    {80, 0x40A00000, 0x3F570A3E}, {81, 0x40A19999, 0x3F56872B}, {82, 0x40A33333, 0x3F560419},
    {83, 0x40A4CCCD, 0x3F558106}, {84, 0x40A66666, 0x3F54FDF4}, {85, 0x40A80000, 0x3F547AE1},
    {86, 0x40A99999, 0x3F53F7CF}, {87, 0x40AB3333, 0x3F5374BC}, {88, 0x40ACCCCD, 0x3F52F1AA},
    {89, 0x40AE6666, 0x3F526E98}, {90, 0x40B00000, 0x3F51EB85}, {91, 0x40B19999, 0x3F516873},
    {92, 0x40B33333, 0x3F50E560}, {93, 0x40B4CCCD, 0x3F50624E}, {94, 0x40B66666, 0x3F4FDF3B},
    {95, 0x40B80000, 0x3F4F5C29}, {96, 0x40B99999, 0x3F4ED917}, {97, 0x40BB3333, 0x3F4E5604},
    {98, 0x40BCCCCD, 0x3F4DD2F2}, {99, 0x40BE6666, 0x3F4D4FDF}, {100, 0x40C00000, 0x3F4CCCCD},
};

// One strength and the bits of its amount. Unlike the gains, the amount keeps the sign of the
// strength.
struct AmountBits {
    int strength;
    std::uint32_t amount;
};
// The rows for -s and s differ in the sign bit alone, as with 0xC0A00000 and 0x40A00000 at 100.
// Strength 0 must give positive zero, so -0.0 would fail the comparison.
const AmountBits kAmountBits[] = {
    {-100, 0xC0A00000}, {-99, 0xC09E6667}, {-98, 0xC09CCCCD}, {-97, 0xC09B3333}, {-96, 0xC099999A},
    {-95, 0xC0980000}, {-94, 0xC0966667}, {-93, 0xC094CCCD}, {-92, 0xC0933333}, {-91, 0xC091999A},
    {-90, 0xC0900000}, {-89, 0xC08E6667}, {-88, 0xC08CCCCD}, {-87, 0xC08B3333}, {-86, 0xC089999A},
    {-85, 0xC0880000}, {-84, 0xC0866667}, {-83, 0xC084CCCD}, {-82, 0xC0833333}, {-81, 0xC081999A},
    {-80, 0xC0800000}, {-79, 0xC07CCCCD}, {-78, 0xC079999A}, {-77, 0xC0766667}, {-76, 0xC0733333},
    {-75, 0xC0700000}, {-74, 0xC06CCCCD}, {-73, 0xC069999A}, {-72, 0xC0666667}, {-71, 0xC0633333},
    {-70, 0xC0600000}, {-69, 0xC05CCCCD}, {-68, 0xC059999A}, {-67, 0xC0566667}, {-66, 0xC0533333},
    {-65, 0xC0500000}, {-64, 0xC04CCCCD}, {-63, 0xC049999A}, {-62, 0xC0466667}, {-61, 0xC0433333},
    {-60, 0xC0400000}, {-59, 0xC03CCCCD}, {-58, 0xC039999A}, {-57, 0xC0366667}, {-56, 0xC0333333},
    {-55, 0xC0300000}, {-54, 0xC02CCCCD}, {-53, 0xC029999A}, {-52, 0xC0266667}, {-51, 0xC0233333},
    {-50, 0xC0200000}, {-49, 0xC01CCCCD}, {-48, 0xC019999A}, {-47, 0xC0166667}, {-46, 0xC0133333},
    {-45, 0xC0100000}, {-44, 0xC00CCCCD}, {-43, 0xC009999A}, {-42, 0xC0066667}, {-41, 0xC0033333},
    {-40, 0xC0000000}, {-39, 0xBFF9999A}, {-38, 0xBFF33333}, {-37, 0xBFECCCCD}, {-36, 0xBFE66667},
    {-35, 0xBFE00000}, {-34, 0xBFD9999A}, {-33, 0xBFD33333}, {-32, 0xBFCCCCCD}, {-31, 0xBFC66667},
    {-30, 0xBFC00000}, {-29, 0xBFB9999A}, {-28, 0xBFB33333}, {-27, 0xBFACCCCD}, {-26, 0xBFA66667},
    {-25, 0xBFA00000}, {-24, 0xBF99999A}, {-23, 0xBF933333}, {-22, 0xBF8CCCCD}, {-21, 0xBF866667},
    {-20, 0xBF800000}, {-19, 0xBF733333}, {-18, 0xBF666667}, {-17, 0xBF59999A}, {-16, 0xBF4CCCCD},
    {-15, 0xBF400000}, {-14, 0xBF333333}, {-13, 0xBF266667}, {-12, 0xBF19999A}, {-11, 0xBF0CCCCD},
    {-10, 0xBF000000}, {-9, 0xBEE66667}, {-8, 0xBECCCCCD}, {-7, 0xBEB33333}, {-6, 0xBE99999A},
    {-5, 0xBE800000}, {-4, 0xBE4CCCCD}, {-3, 0xBE19999A}, {-2, 0xBDCCCCCD}, {-1, 0xBD4CCCCD},
    {0, 0x00000000}, {1, 0x3D4CCCCD}, {2, 0x3DCCCCCD}, {3, 0x3E19999A}, {4, 0x3E4CCCCD},
    {5, 0x3E800000}, {6, 0x3E99999A}, {7, 0x3EB33333}, {8, 0x3ECCCCCD}, {9, 0x3EE66667},
    {10, 0x3F000000}, {11, 0x3F0CCCCD}, {12, 0x3F19999A}, {13, 0x3F266667}, {14, 0x3F333333},
    {15, 0x3F400000}, {16, 0x3F4CCCCD}, {17, 0x3F59999A}, {18, 0x3F666667}, {19, 0x3F733333},
    {20, 0x3F800000}, {21, 0x3F866667}, {22, 0x3F8CCCCD}, {23, 0x3F933333}, {24, 0x3F99999A},
    {25, 0x3FA00000}, {26, 0x3FA66667}, {27, 0x3FACCCCD}, {28, 0x3FB33333}, {29, 0x3FB9999A},
    {30, 0x3FC00000}, {31, 0x3FC66667}, {32, 0x3FCCCCCD}, {33, 0x3FD33333}, {34, 0x3FD9999A},
    {35, 0x3FE00000}, {36, 0x3FE66667}, {37, 0x3FECCCCD}, {38, 0x3FF33333}, {39, 0x3FF9999A},
    {40, 0x40000000}, {41, 0x40033333}, {42, 0x40066667}, {43, 0x4009999A}, {44, 0x400CCCCD},
    {45, 0x40100000}, {46, 0x40133333}, {47, 0x40166667}, {48, 0x4019999A}, {49, 0x401CCCCD},
    {50, 0x40200000}, {51, 0x40233333}, {52, 0x40266667}, {53, 0x4029999A}, {54, 0x402CCCCD},
    {55, 0x40300000}, {56, 0x40333333}, {57, 0x40366667}, {58, 0x4039999A}, {59, 0x403CCCCD},
    {60, 0x40400000}, {61, 0x40433333}, {62, 0x40466667}, {63, 0x4049999A}, {64, 0x404CCCCD},
    {65, 0x40500000}, {66, 0x40533333}, {67, 0x40566667}, {68, 0x4059999A}, {69, 0x405CCCCD},
    {70, 0x40600000}, {71, 0x40633333}, {72, 0x40666667}, {73, 0x4069999A}, {74, 0x406CCCCD},
    {75, 0x40700000}, {76, 0x40733333}, {77, 0x40766667}, {78, 0x4079999A}, {79, 0x407CCCCD},
    {80, 0x40800000}, {81, 0x4081999A}, {82, 0x40833333}, {83, 0x4084CCCD}, {84, 0x40866667},
    {85, 0x40880000}, {86, 0x4089999A}, {87, 0x408B3333}, {88, 0x408CCCCD}, {89, 0x408E6667},
    {90, 0x40900000}, {91, 0x4091999A}, {92, 0x40933333}, {93, 0x4094CCCD}, {94, 0x40966667},
    {95, 0x40980000}, {96, 0x4099999A}, {97, 0x409B3333}, {98, 0x409CCCCD}, {99, 0x409E6667},
    {100, 0x40A00000},
};

}  // namespace

// Runs each table row through two routes, the full parameter set and the static function behind a
// single value, and wants the same bits from both. Rounding in a different place or at a different
// precision shows up here even where the image tests would not notice it.
TEST(ImageStageValues, GainsAndAmountsBitForBitOverTheWholeRange)
{
    // -100..100 is 201 values. Without this check a dropped table row would leave a density
    // untested and the loop would still pass.
    ASSERT_EQ(std::size(kGainBits), 201u);
    ASSERT_EQ(std::size(kAmountBits), 201u);
    for (const GainBits& g : kGainBits) {
        CParameterSet p;
        p.m_nEdDensity = g.density;
        const ImageStageValues v = CImageProcessor::GetStageValues(p);
        EXPECT_EQ(Bits(v.fGainPositive), g.positive) << "density " << g.density;
        EXPECT_EQ(Bits(v.fGainNegative), g.negative) << "density " << g.density;
        // The direct call must agree with the stage values, so that a caller who takes the gains
        // on their own gets the same diffusion.
        const CImageProcessor::CDiffusionGains direct = CImageProcessor::DiffusionGains(g.density);
        EXPECT_EQ(Bits(direct.fPositive), g.positive);
        EXPECT_EQ(Bits(direct.fNegative), g.negative);
    }
    for (const AmountBits& a : kAmountBits) {
        CParameterSet p;
        p.m_nStrength = a.strength;
        EXPECT_EQ(Bits(CImageProcessor::GetStageValues(p).fStrength), a.amount) << "strength " << a.strength;
        // The static function takes the strength as stored, not yet scaled by 0.05f.
        EXPECT_EQ(Bits(CImageProcessor::UnsharpAmount(a.strength)), a.amount);
    }
    // The worked values: density 100 gives exactly 6 and 0.8f; density 9
    // and strength 13 are among those that a single-precision d or a double
    // 0.05 would move by one unit in the last place.
    EXPECT_EQ(CImageProcessor::DiffusionGains(100).fPositive, 6.0f);
    EXPECT_EQ(CImageProcessor::DiffusionGains(100).fNegative, 0.8f);
    // Density 9 is 1 + 5 x 0.09 = 1.45, and the expected word is the single nearest to 1.45.
    EXPECT_EQ(Bits(CImageProcessor::DiffusionGains(9).fPositive), 0x3FB9999Au);
    // 0.05f is slightly above 0.05, so 13 x 0.05f is slightly above 0.65 and rounds to the float
    // one step above 0.65f, whose word is 0x3F266666.
    EXPECT_EQ(Bits(CImageProcessor::UnsharpAmount(13)), 0x3F266667u);
}

// The fitted size is the smallest of the kernel, the width and the height, lowered to an odd
// number and never below 1.
TEST(ImageStageValues, KernelFitsTheImage)
{
    // Both sides are larger than the kernel, so it is kept as it is.
    EXPECT_EQ(CImageProcessor::FitKernelSize(63, 1000, 800), 63);
    EXPECT_EQ(CImageProcessor::FitKernelSize(63, 40, 30), 29);    // largest odd not above the smaller side
    EXPECT_EQ(CImageProcessor::FitKernelSize(63, 31, 500), 31);
    EXPECT_EQ(CImageProcessor::FitKernelSize(9, 1, 1), 1);
    // An even size goes down, not up, even where the image has room for 9.
    EXPECT_EQ(CImageProcessor::FitKernelSize(8, 100, 100), 7);
    // Size 0 is raised to 1, the identity, so that no window is ever empty.
    EXPECT_EQ(CImageProcessor::FitKernelSize(0, 100, 100), 1);
}

// ---------------------------------------------------------------------------
// Unsharp mask

TEST(UnsharpMask, MatchesTheShrinkingWindowRule)
{
    // The first argument is the range of the progress reports, the second the sink that receives
    // them. With a null sink the operation runs without reporting.
    CImageProcessor proc(1000, nullptr);
    // Wide and tall images; a square of 7, where the largest kernel leaves a single row with a
    // full window; a single column, which allows kernel 1 alone; and a height of 3 that limits a
    // width of 20.
    const std::pair<int, int> sizes[] = {{13, 9}, {9, 13}, {7, 7}, {1, 6}, {20, 3}};
    const float strengths[] = {0.05f, 0.65f, 1.0f, 5.0f};
    // The seed moves on before each run, so every combination gets its own image, yet each test
    // run repeats the same images.
    std::uint32_t seed = 7;
    for (auto [w, h] : sizes) {
        // Odd sizes up to the smaller side, since the reference does not fit the kernel itself and
        // has no valid window beyond that.
        for (int k = 1; k <= std::min(w, h); k += 2) {
            for (float s : strengths) {
                const Plane src = RandomPlane(w, h, ++seed);
                // The fill value makes a pixel that the mask failed to write stand out; with a
                // zero fill it could pass for a computed black.
                Plane dst(w, h, 0xCD);
                ASSERT_TRUE(proc.UnsharpMask(src.Data(), dst.Data(), w, h, k, s));
                EXPECT_EQ(dst.Pixels(), UnsharpReference(src, k, s).Pixels())
                    << w << " x " << h << ", k " << k << ", s " << s;
            }
        }
    }
}

// Covers the fitting inside the mask itself, where the tests above give it sizes that already fit.
TEST(UnsharpMask, KernelLargerThanTheImageIsFitted)
{
    // A pane-sized preview with a kernel of 127 must stay inside the image:
    // it uses the largest odd kernel that fits (AddressSanitizer watches the reads).
    CImageProcessor proc(1000, nullptr);
    // The fitted sizes are 29 for 40 x 30 and 30 x 40, 1 for 2 x 2 and 1 x 1, and 5 for 127 x 5,
    // where the width would allow the full 127 but the height does not.
    const std::pair<int, int> sizes[] = {{40, 30}, {30, 40}, {2, 2}, {1, 1}, {127, 5}};
    for (auto [w, h] : sizes) {
        const Plane src = RandomPlane(w, h, 99);
        std::vector<std::uint8_t> exact(src.bytes.begin(), src.bytes.end());   // no slack after the last row
        // The output has exactly the size of the input, so a write past the last row is caught as
        // well as a read.
        std::vector<std::uint8_t> out(exact.size());
        ASSERT_TRUE(proc.UnsharpMask(exact.data(), out.data(), w, h, 127, 1.5f));
        Plane dst(w, h);
        // The bytes go back into a plane of the same size so that the comparison covers the pixels
        // and leaves the row padding out.
        dst.bytes = out;
        // The reference gets the fitted size, as it would have no valid window for 127.
        EXPECT_EQ(dst.Pixels(), UnsharpReference(src, CImageProcessor::FitKernelSize(127, w, h), 1.5f).Pixels())
            << w << " x " << h;
    }
}

// Two separate reasons for no change: strength 0 cancels the term s (v - mean) whatever the mean
// is, and kernel 1 makes the mean equal to the pixel, so that even strength 4 has nothing to
// amplify.
TEST(UnsharpMask, StrengthZeroAndKernelOneAreTheIdentity)
{
    CImageProcessor proc(1000, nullptr);
    const Plane src = RandomPlane(37, 23, 3);
    // 23 is the full height of the image, so here nearly all rows take a shrunken window.
    for (int k : {1, 3, 15, 23}) {
        Plane dst(37, 23);
        ASSERT_TRUE(proc.UnsharpMask(src.Data(), dst.Data(), 37, 23, k, 0.0f));
        EXPECT_EQ(dst.Pixels(), src.Pixels()) << "k " << k;
    }
    Plane dst(37, 23);
    ASSERT_TRUE(proc.UnsharpMask(src.Data(), dst.Data(), 37, 23, 1, 4.0f));
    EXPECT_EQ(dst.Pixels(), src.Pixels());
}

// Tells the shrinking window apart from one that stays five rows high at the edge. Such a window
// would average rows 0..4 for row 0, (10 + 4 x 100) / 5 = 82, and 10 + (10 - 82) would clamp to 0
// instead of staying at 10.
TEST(UnsharpMask, FirstAndLastRowsUseTheirOwnRowAlone)
{
    // Rows 0 and H - 1 of a column-constant image differ from the rest: the
    // first output row's mean is that of row 0 alone, the last that of row H - 1.
    CImageProcessor proc(1000, nullptr);
    // Every row is constant along x, so the horizontal box has no influence and the expected
    // values follow from the rows alone.
    Plane src(9, 9, 100);
    for (int x = 0; x < 9; ++x) {
        src.At(x, 0) = 10;
        src.At(x, 8) = 200;
    }
    Plane dst(9, 9);
    // Kernel 5 puts rows 0, 1, 7 and 8 into the shrunken windows.
    ASSERT_TRUE(proc.UnsharpMask(src.Data(), dst.Data(), 9, 9, 5, 1.0f));
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(dst.At(x, 0), 10);    // mean 10: unchanged
        EXPECT_EQ(dst.At(x, 8), 200);
    }
    // Row 1: window rows 0..2, mean (10 + 100 + 100) / 3 = 70: 100 + (100 - 70) = 130.
    EXPECT_EQ(dst.At(4, 1), 130);
}

// ---------------------------------------------------------------------------
// Error diffusion

TEST(ErrorDiffusion, MatchesThePlainRule)
{
    CTempDir dir;
    // The factors for row and column differ, so reading the pattern with the two swapped gives
    // other thresholds and fails.
    const std::string path =
        WritePatternFile(dir, "p.bmp", [](int r, int c) { return (r * 53 + c * 29 + r * c) & 255; });
    CPatternImage pattern;
    // The reference reads the thresholds through this object, while the processor is given the
    // path and loads the file on its own.
    ASSERT_TRUE(pattern.Load(path));
    const std::pair<float, float> gains[] = {{1.0f, 1.0f}, {6.0f, 0.8f}, {0.8f, 6.0f}, {1.5f, 0.25f},
                                             {0.0f, 0.0f}, {50.0f, 50.0f}, {2000.0f, 0.5f}};
    // The values sit on both sides of the 0.01 limit and go beyond 1, where thresholds leave the
    // range 0..255 and must not be clamped or wrapped to a byte.
    const float noises[] = {0.0f, 0.01f, 0.02f, 0.1f, 0.6f, 1.0f, 3.0f};
    // 300 columns pass the pattern's width of 256 and make it repeat; width 3 leaves one pixel per
    // row that spreads its error.
    const std::pair<int, int> sizes[] = {{37, 23}, {300, 4}, {3, 9}};
    CImageProcessor proc(1000, nullptr);
    std::uint32_t seed = 500;
    for (auto [w, h] : sizes)
        for (auto [gp, gn] : gains)
            for (float noise : noises) {
                // A new image for each combination, the same ones on each test run.
                const Plane src = RandomPlane(w, h, ++seed);
                Plane out(w, h);
                ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), out.Data(), w, h, gp, gn, noise, path));
                EXPECT_EQ(out.Pixels(), DiffusionReference(src, gp, gn, noise, &pattern).Pixels())
                    << w << " x " << h << ", gains " << gp << "/" << gn << ", noise " << noise;
            }
}

// Works on DiffuseRow directly, with rows small enough to follow by hand: one pixel of level 8
// between two borders spreads its error to four neighbours.
TEST(ErrorDiffusion, SharesRoundHalfToEven)
{
    // e = 8 adds 3.5 to the right neighbour: 100 and 101 both become 104;
    // the shares below add 1.5, 2.5 and 0.5.
    int thresholds[256];
    // The same threshold for each column, so the pixel of level 8 turns black and its whole level
    // becomes the error.
    std::fill(std::begin(thresholds), std::end(thresholds), 127);
    CImageProcessor::DiffusionTables tables;
    // Gains of 1 keep the error at 8, so the four shares are 7/16, 3/16, 5/16 and 1/16 of 8.
    tables.Build(1.0f, 1.0f, 127, 127);
    struct Case {
        // below0, below1 and below2 lie under columns 0, 1 and 2. Second case: 101 + 1.5 = 102.5
        // gives 102, 101 + 2.5 = 103.5 gives 104, and 101 + 0.5 = 101.5 gives 102. Third case:
        // every sum passes 255 or ties just above it, and all end at 255.
        int right, below0, below1, below2;
        int expRight, expBelow0, expBelow1, expBelow2;
    } cases[] = {{100, 100, 100, 100, 104, 102, 102, 100},
                 {101, 101, 101, 101, 104, 102, 104, 102},
                 {254, 254, 254, 255, 255, 255, 255, 255}};
    for (const Case& c : cases) {
        // In a row of three, columns 0 and 2 are borders, so the middle pixel is the one source of
        // error, and cur[2] still holds what it received once the call returns.
        std::int32_t cur[3] = {0, 8, c.right};
        std::int32_t next[3] = {c.below0, c.below1, c.below2};
        std::uint8_t out[3];
        CImageProcessor::DiffuseRow(cur, next, thresholds, tables, 3, out);
        // DiffuseRow changes both rows in place, so the shares are read back from the buffers that
        // were passed in.
        EXPECT_EQ(cur[2], c.expRight);
        EXPECT_EQ(next[0], c.expBelow0);
        EXPECT_EQ(next[1], c.expBelow1);
        EXPECT_EQ(next[2], c.expBelow2);
        EXPECT_EQ(out[1], 0);
    }
}

TEST(ErrorDiffusion, UniformGreyAndBordersThatSpreadNothing)
{
    // Noise is 0 in all three blocks, so each pixel is compared with 127 and the empty pattern
    // path is not a failure.
    CImageProcessor proc(1000, nullptr);
    {
        const Plane grey(9, 4, 128);
        Plane out(9, 4);
        ASSERT_TRUE(proc.ErrorDiffuse(grey.Data(), out.Data(), 9, 4, 1.0f, 1.0f, 0.0f, ""));
        // 128 is above 127, so the border turns white, but its error of -127 is dropped. That is
        // why column 1 below still has 128 and turns white too.
        EXPECT_EQ(out.At(0, 0), 255);
        // 128 - 255 = -127: the right neighbour gets 128 - 55.5625, rounded 72: black.
        EXPECT_EQ(out.At(1, 0), 255);
        EXPECT_EQ(out.At(2, 0), 0);
    }
    {
        // Dark border pixels on row 0 would push their neighbours below over
        // the threshold if they spread their error; they do not.
        Plane src(5, 2, 0);
        // The error of each corner would be +120. Spread, it would add 37.5 to the pixel below and
        // 7.5 to the one diagonally below.
        src.At(0, 0) = 120;
        src.At(4, 0) = 120;
        // 127 is the highest level that stays black, so even the smallest share of one sixteenth
        // from a corner would turn a pixel white.
        for (int x = 0; x < 5; ++x) src.At(x, 1) = 127;
        // The fill of 7 is neither output level, so a pixel that was not written cannot pass as
        // black.
        Plane out(5, 2, 7);
        ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), out.Data(), 5, 2, 1.0f, 1.0f, 0.0f, ""));
        EXPECT_EQ(out.Pixels(), std::vector<std::uint8_t>(10, 0));
    }
    {
        // The same on a single row: the last pixel only takes the threshold.
        Plane src(3, 1, 0);
        // If this row were diffused, 7/16 of 100 = 43.75 would lift the next pixel to 144 and turn
        // it white.
        src.At(1, 0) = 100;
        src.At(2, 0) = 100;
        Plane out(3, 1);
        ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), out.Data(), 3, 1, 1.0f, 1.0f, 0.0f, ""));
        EXPECT_EQ(out.Pixels(), std::vector<std::uint8_t>({0, 0, 0}));   // the last row is not diffused
    }
}

// The three thresholds 126, 127 and 130 lie around the grey of 128, so the colour of the last row
// tells which one was used.
TEST(ErrorDiffusion, LastRowTakesOneThresholdWithoutDiffusion)
{
    // Gains 0 make every row a plain threshold; the last row then shows its
    // single threshold: 127 without noise, T(W - 1, H - 2) with it.
    CTempDir dir;
    // These are the pattern values 192 for threshold 130 and 22 for 126.
    const int t130 = PatternForThreshold2Percent(130), t126 = PatternForThreshold2Percent(126);
    ASSERT_GE(t130, 0);
    ASSERT_GE(t126, 0);
    // Row 1 (the row before the last of a 3-row image) ends with a 130; all
    // else gives 126.
    const std::string pattern =
        WritePatternFile(dir, "p.bmp", [&](int r, int c) { return r == 1 && c == 4 ? t130 : t126; });
    CImageProcessor proc(1000, nullptr);
    const Plane src(5, 3, 128);
    Plane out(5, 3);
    // Noise 0.02 brings the pattern in, and the zero gains cancel every error, so each output
    // pixel shows its own threshold.
    ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), out.Data(), 5, 3, 0.0f, 0.0f, 0.02f, pattern));
    EXPECT_EQ(out.At(0, 0), 255);   // 128 > 126
    EXPECT_EQ(out.At(4, 1), 0);     // 128 > 130 fails
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out.At(x, 2), 0) << x;   // every pixel against 130
    // A one-row image takes the threshold of row 0.
    const Plane one(5, 1, 128);
    Plane oneOut(5, 1);
    // H - 2 would be row -1 here, so the row used is clamped to 0, where the pattern value at
    // column 4 gives 126.
    ASSERT_TRUE(proc.ErrorDiffuse(one.Data(), oneOut.Data(), 5, 1, 0.0f, 0.0f, 0.02f, pattern));
    EXPECT_EQ(oneOut.Pixels(), std::vector<std::uint8_t>(5, 255));   // T(4, 0) = 126
    // This check is needed on top of the pixels: the plain threshold of 127 would also turn a grey
    // of 128 white.
    EXPECT_FALSE(proc.UsedPlainThreshold());
}

// The limit lies at 0.01 in double and 0.01f falls just below it, so a valid pattern is given but
// has no effect.
TEST(ErrorDiffusion, NoiseGainOnePercentIsNoNoise)
{
    CTempDir dir;
    const std::string pattern = WritePatternFile(dir, "p.bmp", [](int r, int c) { return (r * 37 + c * 11) & 255; });
    CImageProcessor proc(1000, nullptr);
    const Plane src = RandomPlane(37, 23, 11);
    Plane plain(37, 23), onePercent(37, 23);
    ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), plain.Data(), 37, 23, 1.2f, 0.9f, 0.0f, pattern));
    ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), onePercent.Data(), 37, 23, 1.2f, 0.9f, 0.01f, pattern));
    EXPECT_EQ(onePercent.Pixels(), plain.Pixels());
    Plane twoPercent(37, 23);
    ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), twoPercent.Data(), 37, 23, 1.2f, 0.9f, 0.02f, pattern));
    // Guards against a pass by accident: if the pattern were ignored at all noise levels, the
    // comparison above would hold as well.
    EXPECT_NE(twoPercent.Pixels(), plain.Pixels());
}

TEST(ErrorDiffusion, TwoPercentNoiseThresholds)
{
    // With the gains at 0 nothing is diffused, so a constant image shows
    // where T(x, y) = round-half-away(P x 3 / 128) + 125 lies below it. The
    // pattern row is y mod 256, the column x mod 256.
    CTempDir dir;
    // The value rises by one per column, modulo 256, so each full period of a row holds every
    // pattern value and thus every threshold from 125 to 131.
    auto p = [](int r, int c) { return (c + 3 * r) & 255; };
    const std::string pattern = WritePatternFile(dir, "p.bmp", p);
    // Both sides exceed 256, so the columns from 256 and the rows from 256 must start the pattern
    // again.
    const int w = 300, h = 260;
    // At 125 no threshold lies below the grey and all is black; each step up turns one more
    // threshold's pixels white.
    for (int v : {125, 126, 127, 128, 129, 130, 131}) {
        CImageProcessor proc(1000, nullptr);
        const Plane src(w, h, static_cast<std::uint8_t>(v));
        Plane out(w, h);
        ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), out.Data(), w, h, 0.0f, 0.0f, 0.02f, pattern));
        // The last row is left out, as it takes a single threshold instead of one per pixel.
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int t = static_cast<int>(std::round(p(y % 256, x % 256) * 3 / 128.0)) + 125;
                // A fatal check stops at the first wrong pixel instead of printing up to 77700
                // failures for one grey level.
                ASSERT_EQ(out.At(x, y), v > t ? 255 : 0) << "v " << v << " at " << x << ", " << y;
            }
    }
    // The ends and the tie: P = 0 gives 125, P = 255 gives 131, P = 192
    // (4.5, away from zero) gives 130.
    EXPECT_EQ(PatternForThreshold2Percent(125), 0);
    EXPECT_EQ(static_cast<int>(std::round(255 * 3 / 128.0)) + 125, 131);
    EXPECT_EQ(static_cast<int>(std::round(192 * 3 / 128.0)) + 125, 130);
}

// A pattern that cannot be loaded is not an error of the operation: the call succeeds, works as if
// there were no noise, and reports the fact through UsedPlainThreshold.
TEST(ErrorDiffusion, UnreadablePatternFallsBackToThePlainThreshold)
{
    CTempDir dir;
    CImageProcessor proc(1000, nullptr);
    const Plane src = RandomPlane(37, 23, 5);
    Plane plain(37, 23), fallback(37, 23);
    ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), plain.Data(), 37, 23, 1.0f, 1.0f, 0.0f, ""));
    // No noise was asked for, so the empty path is not counted as a fallback.
    EXPECT_FALSE(proc.UsedPlainThreshold());
    const std::string broken = dir.File("broken.bmp");
    // Five bytes are fewer than the 14 of a BMP file header, so the file exists but cannot be read
    // as an image.
    WriteAll(broken, {'B', 'M', 1, 2, 3});
    for (const std::string& path : {dir.File("missing.bmp"), broken}) {
        // Noise 0.3 is well above the limit, so the pattern would be needed if it could be read.
        ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), fallback.Data(), 37, 23, 1.0f, 1.0f, 0.3f, path));
        EXPECT_TRUE(proc.UsedPlainThreshold()) << path;
        EXPECT_EQ(fallback.Pixels(), plain.Pixels()) << path;
    }
    // The file twin falls back the same way.
    const std::string in = dir.File("in.bmp"), out = dir.File("out.bmp");
    ASSERT_TRUE(WritePlaneFile(in, src));
    bool ok = false;
    // This constructor reads the header of a file that exists; the one used for dest below sets up
    // a new file with the size of the source and its own bit depth.
    CBmpFileImage source(in, ok);
    ASSERT_TRUE(ok);
    CBmpFileImage dest(out, source, 8, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(proc.ErrorDiffuseFile(source, dest, 1.0f, 1.0f, 0.3f, dir.File("missing.bmp")));
    EXPECT_TRUE(proc.UsedPlainThreshold());
    // The result is read from disk while both image objects still exist, so the run must have
    // written and closed its output by then.
    EXPECT_EQ(FilePixels(out), plain.Pixels());
}

TEST(ErrorDiffusion, SmallImages)
{
    CImageProcessor proc(1000, nullptr);
    // Widths 1 and 2 consist of borders alone, and the heights of 1 have nothing but a last row.
    // Width 3 must at least run through; its values are compared with the reference elsewhere.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 4}, {2, 1}, {2, 3}, {3, 1}};
    for (auto [w, h] : sizes) {
        Plane src = RandomPlane(w, h, 17);
        Plane out(w, h);
        ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), out.Data(), w, h, 1.0f, 1.0f, 0.0f, ""));
        if (w <= 2) {   // nothing between the borders: a plain threshold at 127
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) EXPECT_EQ(out.At(x, y), src.At(x, y) > 127 ? 255 : 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Threshold and mix

TEST(ThresholdAndMix, ThresholdSplitsStrictlyAbove)
{
    CImageProcessor proc(1000, nullptr);
    // A single row, so the five values copied to the start of the byte buffer are exactly its
    // pixels.
    Plane src(5, 1);
    const std::uint8_t values[] = {0, 126, 127, 128, 255};
    std::copy(std::begin(values), std::end(values), src.bytes.begin());
    Plane out(5, 1);
    ASSERT_TRUE(proc.Threshold(src.Data(), out.Data(), 5, 1, 127));
    EXPECT_EQ(out.Pixels(), std::vector<std::uint8_t>({0, 0, 0, 255, 255}));
    // No level is above 255, so all is black; with -1 below, even level 0 is above and all is
    // white. Thresholds outside the byte range must not wrap.
    ASSERT_TRUE(proc.Threshold(src.Data(), out.Data(), 5, 1, 255));
    EXPECT_EQ(out.Pixels(), std::vector<std::uint8_t>(5, 0));
    ASSERT_TRUE(proc.Threshold(src.Data(), out.Data(), 5, 1, -1));
    EXPECT_EQ(out.Pixels(), std::vector<std::uint8_t>(5, 255));
}

TEST(ThresholdAndMix, MixWeightsAndTruncation)
{
    CImageProcessor proc(1000, nullptr);
    struct Case {
        // a weighs the image and b the screen. The fourth case also shows the truncation: 96 x 3 =
        // 288, and 288 >> 7 = 2, not 2.25 rounded.
        int a, b, image, screen, mixed;
    } cases[] = {{64, 64, 100, 255, 177},   // (6400 + 16320) >> 7 = 177.5 -> 177
                 {0, 128, 100, 255, 255},  {128, 0, 100, 255, 100}, {96, 32, 3, 0, 2},
                 {32, 96, 200, 0, 50}};
    for (const Case& c : cases) {
        Plane image(1, 1, static_cast<std::uint8_t>(c.image)), screen(1, 1, static_cast<std::uint8_t>(c.screen));
        ASSERT_TRUE(proc.Mix(image.Data(), screen.Data(), 1, 1, c.a, c.b));
        // Mix writes its result over the screen buffer, which is why the next step needs a new
        // copy of the screen.
        EXPECT_EQ(screen.At(0, 0), c.mixed) << c.a << "/" << c.b;
        Plane again(1, 1, static_cast<std::uint8_t>(c.screen)), out(1, 1);
        // Two thresholds, one below the mix and one equal to it, must give white and then black.
        // Together they pin the internal mix to one value, though just black or white comes out.
        for (int t : {c.mixed - 1, c.mixed}) {
            ASSERT_TRUE(proc.MixThreshold(image.Data(), again.Data(), out.Data(), 1, 1, c.a, c.b, t));
            EXPECT_EQ(out.At(0, 0), t < c.mixed ? 255 : 0);
        }
    }
}

// Covers a null source, a null destination, a zero width and a negative height. Each is refused
// with false before anything is written.
TEST(ThresholdAndMix, MemoryTwinsRefuseNullBuffersAndEmptySizes)
{
    CImageProcessor proc(1000, nullptr);
    Plane a(4, 4, 9), b(4, 4, 9);
    // Copies all bytes, row padding included, so the last check sees any write made by a refused
    // call.
    const auto before = b.bytes;
    EXPECT_FALSE(proc.UnsharpMask(nullptr, b.Data(), 4, 4, 3, 1.0f));
    EXPECT_FALSE(proc.UnsharpMask(a.Data(), nullptr, 4, 4, 3, 1.0f));
    EXPECT_FALSE(proc.ErrorDiffuse(nullptr, b.Data(), 4, 4, 1, 1, 0, ""));
    EXPECT_FALSE(proc.Threshold(a.Data(), nullptr, 4, 4, 127));
    EXPECT_FALSE(proc.Mix(nullptr, b.Data(), 4, 4, 64, 64));
    EXPECT_FALSE(proc.MixThreshold(a.Data(), nullptr, b.Data(), 4, 4, 64, 64, 127));
    EXPECT_FALSE(proc.Invert(nullptr, 4, 4));
    EXPECT_FALSE(proc.Mirror(nullptr, 4, 4));
    EXPECT_FALSE(proc.Threshold(a.Data(), b.Data(), 0, 4, 127));
    EXPECT_FALSE(proc.UnsharpMask(a.Data(), b.Data(), 4, -1, 3, 1.0f));
    EXPECT_EQ(b.bytes, before);
}

// ---------------------------------------------------------------------------
// Inversion and mirror

TEST(InvertAndMirror, InvertKeepsTheBitsAfterTheLastPixel)
{
    CImageProcessor proc(1000, nullptr);
    // 11 pixels: stride 4; byte 1 holds pixels 8..10 in its top three bits.
    std::vector<std::uint8_t> bits = {0xA5, 0x40, 0x00, 0x00, 0xFF, 0xE0, 0x00, 0x00};
    // In byte 1 the top three bits 010 become 101, so 0x40 becomes 0xA0. The lower five bits and
    // the two padding bytes belong to no pixel and stay 0.
    ASSERT_TRUE(proc.Invert(bits.data(), 11, 2));
    EXPECT_EQ(bits, std::vector<std::uint8_t>({0x5A, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // Inverting twice must restore the start, which also fails if a bit outside the image was
    // changed once.
    ASSERT_TRUE(proc.Invert(bits.data(), 11, 2));
    EXPECT_EQ(bits, std::vector<std::uint8_t>({0xA5, 0x40, 0x00, 0x00, 0xFF, 0xE0, 0x00, 0x00}));
}

TEST(InvertAndMirror, MirrorSwapsEveryRow)
{
    CImageProcessor proc(1000, nullptr);
    // Width 1 has nothing to swap, 4 has no middle pixel, and 5 has one that stays in place, with
    // padding after it.
    for (int w : {1, 4, 5}) {
        Plane p = RandomPlane(w, 3, 21);
        // Mirror works in place, so the original is kept for the comparison.
        const Plane before = p;
        ASSERT_TRUE(proc.Mirror(p.Data(), w, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(p.At(x, y), before.At(w - 1 - x, y));
        for (std::size_t i = w; i < p.Stride(); ++i) EXPECT_EQ(p.bytes[i], before.bytes[i]);   // padding untouched
    }
}

// ---------------------------------------------------------------------------
// Memory twins against file twins

class TwinFiles : public ::testing::Test {
protected:
    // An 8-bit work file of the plane, with its image object read back.
    std::string Write(const char* name, const Plane& p)
    {
        const std::string path = m_dir.File(name);
        // EXPECT and not ASSERT, because a fatal check returns without a value and cannot be used
        // in a function that returns a string.
        EXPECT_TRUE(WritePlaneFile(path, p));
        return path;
    }
    // The path of a file that need not exist yet, for outputs and for files meant to be missing.
    std::string Path(const char* name) const { return m_dir.File(name); }

    // googletest makes a new fixture for each test, so each one has its own directory object and
    // tests can reuse the same file names.
    CTempDir m_dir;
};

// The memory versions are checked against references elsewhere, so agreement here carries those
// results over to the file versions, which read and write row by row.
TEST_F(TwinFiles, EveryStageMatchesItsMemoryTwin)
{
    const int w = 37, h = 23;
    const Plane image = RandomPlane(w, h, 41);
    const Plane screenSrc = RandomBinaryPlane(w, h, 42);
    const std::string imagePath = Write("image.bmp", image);
    const std::string pattern = WritePatternFile(m_dir, "p.bmp", [](int r, int c) { return (r * 91 + c * 7) & 255; });
    bool ok = false;
    CBmpFileImage imageFile(imagePath, ok);
    ASSERT_TRUE(ok);
    CImageProcessor proc(1000, nullptr);

    // 41 is larger than the height of 23, so both versions must fit the kernel, and to the same
    // size.
    for (int k : {1, 3, 7, 23, 41}) {
        for (float s : {0.0f, 0.65f, 3.5f}) {
            Plane mem(w, h);
            ASSERT_TRUE(proc.UnsharpMask(image.Data(), mem.Data(), w, h, k, s));
            // The same output path is set up again for each run, so a result must replace all of
            // the one before.
            CBmpFileImage dest(Path("usm.bmp"), imageFile, 8, &ok);
            ASSERT_TRUE(ok);
            ASSERT_TRUE(proc.UnsharpMaskFile(imageFile, dest, k, s));
            EXPECT_EQ(FilePixels(Path("usm.bmp")), mem.Pixels()) << "k " << k << ", s " << s;
        }
    }
    const std::tuple<float, float> gains[] = {{1.0f, 1.0f}, {6.0f, 0.8f}, {0.8f, 6.0f}};
    for (auto [gp, gn] : gains) {
        for (float noise : {0.0f, 0.02f, 0.35f}) {
            Plane mem(w, h);
            ASSERT_TRUE(proc.ErrorDiffuse(image.Data(), mem.Data(), w, h, gp, gn, noise, pattern));
            CBmpFileImage dest(Path("ed.bmp"), imageFile, 8, &ok);
            ASSERT_TRUE(proc.ErrorDiffuseFile(imageFile, dest, gp, gn, noise, pattern));
            EXPECT_EQ(FilePixels(Path("ed.bmp")), mem.Pixels()) << gp << "/" << gn << " noise " << noise;
        }
    }
    for (int t : {0, 127, 254}) {
        Plane mem(w, h);
        ASSERT_TRUE(proc.Threshold(image.Data(), mem.Data(), w, h, t));
        // The threshold goes to a one-bit file, while the memory version writes bytes of 0 and
        // 255. FilePixels brings both to the same form.
        CBmpFileImage dest(Path("t.bmp"), imageFile, 1, &ok);
        ASSERT_TRUE(proc.ThresholdFile(imageFile, dest, t));
        int bpp = 0;
        EXPECT_EQ(FilePixels(Path("t.bmp"), &bpp), mem.Pixels()) << "threshold " << t;
        // Checked apart from the pixels, as an 8-bit file with the levels 0 and 255 would give the
        // same ones.
        EXPECT_EQ(bpp, 1);
    }
    const std::pair<int, int> weights[] = {{64, 64}, {0, 128}, {100, 28}};
    for (auto [a, b] : weights) {
        // Mix overwrites the screen, so each pair of weights starts from the untouched plane, in
        // memory here and as a rewritten file below.
        Plane mem = screenSrc;
        ASSERT_TRUE(proc.Mix(image.Data(), mem.Data(), w, h, a, b));
        const std::string screenPath = Write("screen.bmp", screenSrc);
        CBmpFileImage screen(screenPath, ok);
        ASSERT_TRUE(proc.MixFile(imageFile, screen, a, b));
        EXPECT_EQ(FilePixels(screenPath), mem.Pixels()) << a << "/" << b;
        for (int t : {0, 127, 200}) {
            Plane memT(w, h);
            ASSERT_TRUE(proc.MixThreshold(image.Data(), screenSrc.Data(), memT.Data(), w, h, a, b, t));
            // The screen file is written again for each threshold, so no run depends on what the
            // one before left in it.
            const std::string fresh = Write("screen2.bmp", screenSrc);
            CBmpFileImage screen2(fresh, ok);
            CBmpFileImage dest(Path("mt.bmp"), imageFile, 1, &ok);
            ASSERT_TRUE(proc.MixThresholdFile(imageFile, screen2, dest, a, b, t));
            EXPECT_EQ(FilePixels(Path("mt.bmp")), memT.Pixels()) << a << "/" << b << " t " << t;
        }
    }
}

TEST_F(TwinFiles, OneBitRowsKeepTheirTrailingBitsClear)
{
    // 13 pixels fill one byte and five bits of the next: white gives 0xFF and 0xF8, and the three
    // bits left over and the two padding bytes must be 0.
    const Plane white(13, 3, 255);
    const std::string in = Write("white.bmp", white);
    bool ok = false;
    CBmpFileImage src(in, ok);
    CBmpFileImage dest(Path("bits.bmp"), src, 1, &ok);
    CImageProcessor proc(1000, nullptr);
    ASSERT_TRUE(proc.ThresholdFile(src, dest, 127));
    const std::vector<std::uint8_t> bytes = ReadAll(Path("bits.bmp"));
    // A one-bit BMP has 14 + 40 bytes of headers and two palette entries of 4 bytes, 62 in all;
    // each row of 13 pixels is padded to 4 bytes.
    ASSERT_EQ(bytes.size(), 62u + 3 * 4);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 62 + 4 * y, bytes.begin() + 66 + 4 * y),
                  std::vector<std::uint8_t>({0xFF, 0xF8, 0x00, 0x00}));
}

TEST_F(TwinFiles, ToneTableMapsEveryPixelInPlace)
{
    const Plane image = RandomPlane(37, 23, 5);
    const std::string path = Write("tone.bmp", image);
    CLevelTable table;
    // The high byte 0x12 must be ignored; the low byte inverts the level, so level 0 maps to 255.
    for (int i = 0; i < 256; ++i) table.m_anEntry[i] = 0x1200 + (255 - i);   // the low byte counts
    bool ok = false;
    CBmpFileImage file(path, ok);
    CImageProcessor proc(1000, nullptr);
    ASSERT_TRUE(proc.ApplyToneTable(file, table));
    std::vector<std::uint8_t> expected = image.Pixels();
    for (auto& v : expected) v = static_cast<std::uint8_t>(255 - v);
    EXPECT_EQ(FilePixels(path), expected);
    // The padding of each row is written back as it was read.
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    // 1078 is 14 + 40 bytes of headers plus 256 palette entries of 4 bytes, and 37 pixels are
    // padded to 40 bytes. An in-place run must not change the length of the file.
    EXPECT_EQ(bytes.size(), 1078u + 40 * 23);
}

TEST_F(TwinFiles, ToneTableAndInversionTwins)
{
    const Plane image = RandomPlane(37, 23, 6);
    CLevelTable table;
    // The table is put into its initial state before the curve is built from the three levels.
    table.Reset();
    const std::int32_t levels[3] = {20, 100, 230};
    table.BuildToneCurve(0, 255, levels);
    CImageProcessor proc(1000, nullptr);
    Plane mem = image;
    // The table is applied to the buffer here and through the file overload below, each starting
    // from the same image.
    ASSERT_TRUE(proc.ApplyToneTable(mem.Data(), 37, 23, table));
    const std::string path = Write("tone.bmp", image);
    bool ok = false;
    CBmpFileImage file(path, ok);
    ASSERT_TRUE(proc.ApplyToneTable(file, table));
    EXPECT_EQ(FilePixels(path), mem.Pixels());

    // A one-bit file inverted in place row by row equals the inversion in memory.
    const Plane bits = RandomBinaryPlane(37, 23, 8);
    const std::string bitsPath = Path("bits.bmp");
    ASSERT_TRUE(WritePlaneFile(bitsPath, bits, 1));
    // This object holds the rows in memory, so inverting its block leaves the file as it was for
    // the second object to invert on disk.
    CBmpFileImage loaded(bitsPath);
    ASSERT_TRUE(loaded.LoadToMemory(bitsPath, 0));
    ASSERT_TRUE(proc.Invert(loaded.BlockData(), 37, 23));
    CBmpFileImage inPlace(bitsPath, ok);
    ASSERT_TRUE(proc.InvertFile(inPlace));
    const std::vector<std::uint8_t> bytes = ReadAll(bitsPath);
    ASSERT_EQ(bytes.size(), 62 + loaded.BlockSize());
    // The raw bytes after the 62-byte header are compared, so the unused bits at the end of each
    // row must agree too, not just the pixels.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 62, bytes.end()),
              std::vector<std::uint8_t>(loaded.BlockData(), loaded.BlockData() + loaded.BlockSize()));
    // An independent check: if both inversions went wrong in the same way, the comparison above
    // would still pass.
    std::vector<std::uint8_t> inverted = bits.Pixels();
    for (auto& v : inverted) v = static_cast<std::uint8_t>(255 - v);
    EXPECT_EQ(FilePixels(bitsPath), inverted);
    EXPECT_FALSE(proc.InvertFile(file));   // an 8-bit file is refused
}

TEST_F(TwinFiles, FailedOpensAndWrongImagesAreFailures)
{
    const Plane image = RandomPlane(8, 6, 1);
    const std::string in = Write("in.bmp", image);
    bool ok = false;
    CBmpFileImage src(in, ok);
    ASSERT_TRUE(ok);
    CImageProcessor proc(1000, nullptr);

    CBmpFileImage missing(Path("missing.bmp"));   // no header, no file
    // The three destinations have the size of the source and differ in depth alone, so a refusal
    // below comes from the depth.
    CBmpFileImage dest8(Path("d8.bmp"), src, 8, &ok);
    CBmpFileImage dest1(Path("d1.bmp"), src, 1, &ok);
    CBmpFileImage dest24(Path("d24.bmp"), src, 24, &ok);
    EXPECT_FALSE(proc.UnsharpMaskFile(missing, dest8, 3, 1.0f));
    EXPECT_FALSE(proc.UnsharpMaskFile(src, missing, 3, 1.0f));
    EXPECT_FALSE(proc.ErrorDiffuseFile(missing, dest8, 1, 1, 0, ""));
    EXPECT_FALSE(proc.ThresholdFile(src, dest8, 127));          // a one-bit destination is needed
    EXPECT_FALSE(proc.ThresholdFile(dest24, dest1, 127));       // an 8-bit source is needed
    // The screen of a mix must be an 8-bit image, as the result is written back into it.
    EXPECT_FALSE(proc.MixFile(src, dest1, 64, 64));
    // dest8 is a fitting screen here, but the thresholded result needs a one-bit destination.
    EXPECT_FALSE(proc.MixThresholdFile(src, dest8, dest8, 64, 64, 127));
    EXPECT_FALSE(proc.ApplyToneTable(missing, CLevelTable()));

    // A destination of another size.
    const std::string otherPath = Write("other.bmp", RandomPlane(9, 6, 2));
    // One column wider than the source, with the right depth, so the size is the one thing that
    // differs.
    CBmpFileImage other(otherPath, ok);
    EXPECT_FALSE(proc.UnsharpMaskFile(src, other, 3, 1.0f));

    // A source whose file was deleted after its header was read.
    CBmpFileImage gone(Write("gone.bmp", image), ok);
    // The object still holds the header it read, so the sizes and the depth match and the failure
    // comes when the run needs the file itself.
    std::filesystem::remove(Path("gone.bmp"));
    EXPECT_FALSE(proc.ErrorDiffuseFile(gone, dest8, 1, 1, 0, ""));
    // After all the refused and failed runs, neither the source nor the destination may be left
    // open.
    EXPECT_FALSE(src.IsOpen());
    EXPECT_FALSE(dest8.IsOpen());
}

// Each file operation has to pass a failed row read on to its caller, instead of finishing with
// rows that were not read.
TEST_F(TwinFiles, ReadErrorsDuringTheRunAreFailures)
{
    // The source file is cut short at the first progress report: the next
    // row read fails and the operation reports failure.
    const Plane image = RandomPlane(37, 23, 9);
    using Run = std::function<bool(CImageProcessor&, CBmpFileImage&, CBmpFileImage&)>;
    // The name appears in the failure message, bits is the depth that the operation needs for its
    // second image, and run hides the different argument lists.
    struct Op {
        const char* name;
        int bits;
        Run run;
    } ops[] = {
        {"unsharp", 8, [](CImageProcessor& p, CBmpFileImage& s, CBmpFileImage& d) {
             return p.UnsharpMaskFile(s, d, 5, 1.0f);
         }},
        {"diffuse", 8, [](CImageProcessor& p, CBmpFileImage& s, CBmpFileImage& d) {
             return p.ErrorDiffuseFile(s, d, 1, 1, 0, "");
         }},
        {"threshold", 1, [](CImageProcessor& p, CBmpFileImage& s, CBmpFileImage& d) {
             return p.ThresholdFile(s, d, 127);
         }},
        {"mix", 8, [](CImageProcessor& p, CBmpFileImage& s, CBmpFileImage& d) { return p.MixFile(s, d, 64, 64); }},
    };
    for (const Op& op : ops) {
        // The file is written anew for each operation, as the one before has cut it short.
        const std::string in = Write("cut.bmp", image);
        bool ok = false;
        CBmpFileImage src(in, ok);
        // For the mix this second image serves as the screen that is read and overwritten, not as
        // a plain output.
        CBmpFileImage dest(Path("out.bmp"), src, op.bits, &ok);
        CRecordingSink sink;
        sink.m_onReport = [&](int n) {
            // 1078 bytes of header and palette plus one row of 40 are left, so the first row stays
            // readable and a later one is missing. n counts the reports from 1.
            if (n == 1) std::filesystem::resize_file(in, 1078 + 40);
        };
        // The processor keeps a pointer to the sink, which is declared first and so outlives it.
        CImageProcessor proc(1000, &sink);
        EXPECT_FALSE(op.run(proc, src, dest)) << op.name;
    }
}

// ---------------------------------------------------------------------------
// Progress

TEST(ImageProgress, ReportsRowByRowUpToTheRange)
{
    CRecordingSink sink;
    CImageProcessor proc(1000, &sink);
    const Plane src = RandomPlane(37, 23, 3);
    Plane dst(37, 23);
    ASSERT_TRUE(proc.Threshold(src.Data(), dst.Data(), 37, 23, 127));
    // One report for each of the 23 rows.
    ASSERT_EQ(sink.m_reports.size(), 23u);
    EXPECT_EQ(sink.m_reports.front(), 44);   // 1 + 1000 / 23
    EXPECT_TRUE(std::is_sorted(sink.m_reports.begin(), sink.m_reports.end()));
    EXPECT_GE(sink.m_reports.back(), 1000);
    // The first report shows that 1 is added to the share done, so the last may reach 1 + 1000 but
    // must not go beyond it.
    EXPECT_LE(sink.m_reports.back(), 1001);

    // The unsharp mask reports H + k - h times: k rows read into the first
    // window, then one per output row of the middle and last rows.
    sink.m_reports.clear();
    ASSERT_TRUE(proc.UnsharpMask(src.Data(), dst.Data(), 37, 23, 7, 1.0f));
    // With k = 7 and h = 3 these are 7 rows read and 20 rows written, 27 reports.
    EXPECT_EQ(sink.m_reports.size(), 23u + 7 - 3);
    EXPECT_GE(sink.m_reports.back(), 1000);

    // The operations other than the simulation run to their end on a cancel.
    sink.m_reports.clear();
    // The sink asks to stop after the first report. The diffusion must still return true and
    // report all 23 rows.
    sink.m_nCancelAfter = 1;
    ASSERT_TRUE(proc.ErrorDiffuse(src.Data(), dst.Data(), 37, 23, 1, 1, 0, ""));
    EXPECT_EQ(sink.m_reports.size(), 23u);
}

// The mix and threshold of a row, worked in 16-bit lanes for the weights of
// a screen mix, gives the integer rule's result for every pair of levels,
// weights at and around the mix's and thresholds within and beyond the
// mix's range.
TEST(ThresholdAndMix, MixThresholdRowFollowsTheIntegerRuleForEveryLevel)
{
    // Position i x 256 + s holds the pair of image level i and screen level s, so one row of 65536
    // pixels covers every pair.
    std::vector<std::uint8_t> image(256 * 256), screen(image.size()), out(image.size());
    for (int i = 0; i < 256; ++i)
        for (int s = 0; s < 256; ++s) {
            image[static_cast<std::size_t>(i * 256 + s)] = static_cast<std::uint8_t>(i);
            screen[static_cast<std::size_t>(i * 256 + s)] = static_cast<std::uint8_t>(s);
        }
    // a is the image weight and b the screen weight. 256 and 1 reach 257 x 255 = 65535, the
    // largest unsigned 16-bit value; 300 x 255 = 76500 lies beyond it, and the negative weights
    // give sums below 0, so these pairs show a lane that wraps.
    const struct {
        int a, b;
    } weights[] = {{128, 0}, {0, 128}, {77, 51}, {1, 127}, {200, 56}, {0, 0}, {300, -10}, {-5, 140}, {256, 1}};
    for (const auto& wt : weights)
        for (int t : {-600, -1, 0, 1, 127, 128, 254, 255, 256, 509, 510, 511, 1000}) {
            // The thresholds lie around the ends of the mixes: weights 200 and 56 reach 65280 >> 7
            // = 510, so 509 still leaves a white pixel and 510 leaves none. The negative sums
            // matter at -1: -5 x 255 = -1275 shifts down to -10 and must stay black.
            CImageProcessor::MixThresholdRow(image.data(), screen.data(), wt.a, wt.b, t, static_cast<int>(out.size()),
                                             out.data());
            // Mismatches are counted and checked once per weight pair and threshold. A check for
            // each pixel would run more than seven million times and flood the log on a failure.
            int wrong = 0;
            for (std::size_t x = 0; x < out.size(); ++x)
                wrong += out[x] != (t < ((wt.b * screen[x] + wt.a * image[x]) >> 7) ? 255 : 0);
            EXPECT_EQ(wrong, 0) << wt.a << "/" << wt.b << " at " << t;
        }
}
