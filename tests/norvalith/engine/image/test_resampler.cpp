#include "DibResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A row (or column) of grey 32-bit pixels with the fourth byte set.
std::vector<std::uint8_t> GreyPixels(const std::vector<int>& values)
{
    std::vector<std::uint8_t> p;
    for (int v : values) p.insert(p.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 0x77});
    return p;
}

std::vector<int> Channel0(const std::vector<std::uint8_t>& p)
{
    std::vector<int> v;
    for (std::size_t i = 0; i < p.size(); i += 4) v.push_back(p[i]);
    return v;
}

}  // namespace

TEST(Resampler, Goldens)
{
    struct Case { const char* name; std::vector<int> src; int dst; std::vector<int> expect; };
    const Case cases[] = {
        // The last output of a doubling sits at source position 1.5, whose
        // only non-zero weight is the last source pixel.
        {"double 2", {0, 200}, 4, {0, 100, 200, 200}},
        // Halving: radius 2, weights 0.5 x (1 - |t|) normalised; output 0
        // takes 2/3 of source 0 and 1/3 of source 1.
        {"halve 4", {0, 100, 200, 100}, 2, {33, 150}},
        {"one to three", {90}, 3, {90, 90, 90}},
        // Ties land on the even neighbour: halfway between 1 and 0 gives 0,
        // halfway between 0 and 3 gives 2. Output 3 (centre 1.5) has four
        // candidate sources for three slots, so its first one is dropped.
        {"ties to even", {1, 0, 3, 0}, 8, {1, 0, 0, 2, 3, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int sw = static_cast<int>(c.src.size());
        // Horizontally: one row.
        std::vector<std::uint8_t> src = GreyPixels(c.src);
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(c.dst) * 4, 0xCC);
        ASSERT_EQ(ResamplePixels(src.data(), sw, 1, dst.data(), c.dst, 1), dst.data());
        EXPECT_EQ(Channel0(dst), c.expect);
        for (std::size_t i = 3; i < dst.size(); i += 4) EXPECT_EQ(dst[i], 0);   // fourth byte 0
        // Vertically: one column, rows bottom-up, the same filter.
        std::vector<std::uint8_t> col(static_cast<std::size_t>(c.dst) * 4);
        ASSERT_NE(ResamplePixels(src.data(), 1, sw, col.data(), 1, c.dst), nullptr);
        EXPECT_EQ(Channel0(col), c.expect);
    }
}

TEST(Resampler, EqualSizesCopyEveryByte)
{
    std::vector<std::uint8_t> src(5 * 3 * 4);
    std::iota(src.begin(), src.end(), 0);
    std::vector<std::uint8_t> dst(src.size(), 0);
    ASSERT_NE(ResamplePixels(src.data(), 5, 3, dst.data(), 5, 3), nullptr);
    EXPECT_EQ(dst, src);
}

TEST(Resampler, ChannelsAndTwoDimensions)
{
    // 2 x 2 -> 4 x 4: each channel is filtered on its own.
    std::vector<std::uint8_t> src = {0, 10, 20, 0, 200, 10, 20, 0,     // bottom row
                                     0, 10, 220, 0, 200, 10, 220, 0};  // top row
    std::vector<std::uint8_t> dst(4 * 4 * 4);
    ASSERT_NE(ResamplePixels(src.data(), 2, 2, dst.data(), 4, 4), nullptr);
    auto at = [&](int x, int y, int c) { return dst[static_cast<std::size_t>((y * 4 + x) * 4 + c)]; };
    EXPECT_EQ(at(0, 0, 0), 0);
    EXPECT_EQ(at(1, 0, 0), 100);
    EXPECT_EQ(at(3, 3, 0), 200);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, y, 1), 10);
    EXPECT_EQ(at(2, 0, 2), 20);
    EXPECT_EQ(at(2, 1, 2), 120);
    EXPECT_EQ(at(2, 3, 2), 220);
}

TEST(Resampler, WeightLists)
{
    struct Case { int count, n; float scale; int taps; };
    for (Case c : {Case{4, 2, 2.0f, 3}, Case{2, 4, 0.5f, 5}, Case{3, 10, 0.3f, 9}, Case{100, 7, 100.0f / 7, 3}}) {
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.n);
        FilterWeightList list;
        BuildFilterWeights(c.count, c.n, c.scale, list);
        EXPECT_EQ(list.taps, c.taps);
        for (int j = 0; j < c.count; ++j) {
            const int first = list.first[j], last = list.last[j];
            ASSERT_GE(first, 0);
            ASSERT_LE(last, c.n - 1);
            ASSERT_LE(last - first + 1, list.taps);
            float sum = 0;
            for (int s = 0; s <= last - first; ++s) sum += list.Weights(j)[s];
            EXPECT_NEAR(sum, 1.0f, 1e-6f);
        }
    }
    FilterWeightList halve;
    BuildFilterWeights(2, 4, 0.5f, halve);
    EXPECT_EQ(halve.first[0], 0);
    EXPECT_EQ(halve.last[0], 2);
    EXPECT_FLOAT_EQ(halve.Weights(0)[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(halve.Weights(0)[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(halve.Weights(0)[2], 0.0f);
}

TEST(Resampler, RefusesEmptySizesAndBuffers)
{
    std::vector<std::uint8_t> src(16), dst(16);
    EXPECT_EQ(ResamplePixels(src.data(), 2, 2, dst.data(), 0, 2), nullptr);
    EXPECT_EQ(ResamplePixels(src.data(), 2, 2, dst.data(), 2, -1), nullptr);
    EXPECT_EQ(ResamplePixels(src.data(), 0, 2, dst.data(), 2, 2), nullptr);
    EXPECT_EQ(ResamplePixels(nullptr, 2, 2, dst.data(), 2, 2), nullptr);
    EXPECT_EQ(ResamplePixels(src.data(), 2, 2, nullptr, 2, 2), nullptr);
}

TEST(Resampler, MatchesTheFilterWrittenOut)
{
    // The filter in its plainest form: per output pixel and channel, the
    // vertical sums in single precision over first..last, then the
    // horizontal sum, rounded half to even. The engine's row-streamed,
    // vectorised version must give the same bytes.
    auto reference = [](const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh) {
        FilterWeightList v, h;
        BuildFilterWeights(dh, sh, static_cast<float>(dh) / static_cast<float>(sh), v);
        BuildFilterWeights(dw, sw, static_cast<float>(dw) / static_cast<float>(sw), h);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh * 4);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                for (int c = 0; c < 3; ++c) {
                    float sum = 0.0f;
                    for (int sx = h.first[x]; sx <= h.last[x]; ++sx) {
                        float column = 0.0f;
                        for (int sy = v.first[y]; sy <= v.last[y]; ++sy)
                            column += v.Weights(y)[sy - v.first[y]] *
                                      static_cast<float>(src[static_cast<std::size_t>((sy * sw + sx) * 4 + c)]);
                        sum += h.Weights(x)[sx - h.first[x]] * column;
                    }
                    const double r = std::nearbyint(static_cast<double>(sum));   // ties to even
                    out[static_cast<std::size_t>((y * dw + x) * 4 + c)] =
                        static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, r)));
                }
        return out;
    };
    struct Case { int sw, sh, dw, dh; };
    // The last cases shrink tall sources a long way: the rows stream into
    // one row of sums per output row instead of a window of source rows.
    for (Case c : {Case{17, 11, 5, 3}, Case{17, 11, 40, 29}, Case{9, 30, 9, 7}, Case{64, 3, 21, 8}, Case{5, 5, 13, 2},
                   Case{7, 400, 3, 5}, Case{13, 1000, 4, 2}, Case{3, 257, 3, 1}, Case{6, 90, 11, 4}}) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        std::vector<std::uint8_t> src(static_cast<std::size_t>(c.sw) * c.sh * 4);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(c.dw) * c.dh * 4);
        ASSERT_NE(ResamplePixels(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh), nullptr);
        EXPECT_EQ(dst, reference(src, c.sw, c.sh, c.dw, c.dh));
    }
}

TEST(Resampler, MemoryFollowsTheOutputNotTheSourceHeight)
{
    // Fitting a 60000 x 60000 picture into 64 x 48: a window of the
    // vertical filter spans 2501 source rows (600 MB of 32-bit rows), but
    // only a few rows of sums are kept.
    const std::uint64_t fit = ResampleWorkingBytes(60000, 60000, 64, 48);
    EXPECT_GT(fit, 0u);
    EXPECT_LT(fit, 8u << 20) << fit;
    // Twice the height, the same memory.
    EXPECT_EQ(ResampleWorkingBytes(60000, 120000, 64, 48), fit);
    // Enlarging keeps a few source rows.
    EXPECT_LT(ResampleWorkingBytes(1000, 800, 5000, 4000), 256u * 1000);
    // A source wider than the memory limit allows is refused, not tried.
    EXPECT_EQ(ResampleWorkingBytes(0x7FFFFFFF, 2, 64, 48), 0u);
    EXPECT_EQ(ResampleWorkingBytes(5, 5, 5, 5), 0u);

    // The rows are asked for once each, in rising order, whichever way the
    // rows stream.
    for (const auto& size : {std::pair{3000, 4}, std::pair{4, 3000}}) {
        std::vector<int> asked;
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(5) * size.second * 4);
        std::vector<std::uint8_t> row(5 * 4, 77);
        ASSERT_NE(ResampleRows(5, size.first, 5, size.second,
                               [&](int r, std::uint8_t*) {
                                   asked.push_back(r);
                                   return row.data();
                               },
                               dst.data()),
                  nullptr);
        EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
        EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end());
        EXPECT_EQ(dst[0], 77);
    }
}
