#include "Nv2Numbers.h"
#include "Nv2Screens.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

using namespace nv2;
using Bytes = std::vector<std::uint8_t>;

namespace {

ScreenCell Build(int type, int black, int gray, double* angle = nullptr)
{
    const std::int16_t params[6] = {static_cast<std::int16_t>(type), static_cast<std::int16_t>(black),
                                    static_cast<std::int16_t>(gray), 30, 0, 0};
    ScreenCell cell;
    double a = 0;
    BuildScreenCell(params, cell, a);
    if (angle) *angle = a;
    return cell;
}

// The five cells side by side, 10 pixels apart, as an 8-bit grey picture.
QImage CellsPicture(const ScreenCell* cells, int count)
{
    QImage image(count * (kCellSize + 10) - 10, kCellSize, QImage::Format_Grayscale8);
    image.fill(128);
    for (int k = 0; k < count; ++k)
        for (int y = 0; y < kCellSize; ++y)
            for (int x = 0; x < kCellSize; ++x) image.scanLine(y)[k * (kCellSize + 10) + x] = cells[k].At(x, y);
    return image;
}

// The row kernel in plain double arithmetic, to hold the table form to.
void ReferenceDiffuse(std::vector<int>& cur, std::vector<int>& next, const std::vector<int>& threshold, float gp,
                      float gn, Bytes& out)
{
    const int count = static_cast<int>(cur.size());
    out.assign(count, 0);
    auto spread = [](int& n, int k, int e) { n = ClampInt(RoundHalfEven(k * e / 16.0 + n), 0, 255); };
    for (int i = 0; i < count; ++i) {
        out[i] = cur[i] > threshold[i] ? 255 : 0;
        if (i == 0 || i == count - 1) continue;
        const int diff = cur[i] - out[i];
        const int e = RoundHalfEven(static_cast<double>(static_cast<float>(diff)) * (diff >= 0 ? gp : gn));
        spread(cur[i + 1], 7, e);
        spread(next[i - 1], 3, e);
        spread(next[i], 5, e);
        spread(next[i + 1], 1, e);
    }
}

}  // namespace

TEST(Screens, WidthRules)
{
    // Black and grey 0 make a black width of 1; grey not above black: no ramp.
    const ScreenCell lines = Build(kStraightLines, 0, 0);
    EXPECT_EQ(lines.At(0, 49), 0);     // distance 1
    EXPECT_EQ(lines.At(0, 48), 255);   // distance 2
    const ScreenCell noRamp = Build(kStraightLines, 8, 5);
    EXPECT_EQ(noRamp.At(0, 42), 0);    // distance 8
    EXPECT_EQ(noRamp.At(0, 41), 255);  // distance 9: no grey ramp
    double angle = 0;
    Build(kCircularDots, 1, 1, &angle);
    EXPECT_DOUBLE_EQ(angle, 30 * 3.14159265358979323846 / 180);
    // Types outside 1..5 leave the cell as it was.
    std::int16_t other[6] = {6, 5, 10, 0, 0, 0};
    ScreenCell cell;
    cell.At(3, 3) = 77;
    BuildScreenCell(other, cell, angle);
    EXPECT_EQ(cell.At(3, 3), 77);
}

TEST(Screens, CellPins)
{
    struct Pin { int x, y, value; };
    struct Case { const char* what; int type, black, gray; std::vector<Pin> pins; };
    const Case cases[] = {
        {"dots 10/0", kCircularDots, 10, 0, {{49, 49, 0}, {50, 50, 0}, {0, 0, 255}, {43, 43, 0}, {42, 43, 255}}},
        // s = 12^2 + 1 = 145 against G^2 = 400: Round(145 x 255 / 400) = 92.
        {"dots 10/20", kCircularDots, 10, 20, {{49, 49, 0}, {38, 49, 92}, {0, 0, 255}}},
        {"lines 3/10", kStraightLines, 3, 10,
         {{0, 47, 0}, {0, 52, 0}, {99, 49, 0}, {5, 46, 102}, {5, 53, 102}, {0, 41, 230}, {0, 40, 255}, {0, 59, 255},
          {0, 0, 255}, {0, 99, 255}}},
        // Bands along both middles; where two ramps overlap, the darker one.
        {"hatch 2/6", kCrossHatch, 2, 6,
         {{49, 0, 0}, {0, 50, 0}, {46, 45, 170}, {45, 46, 170}, {44, 45, 212}, {0, 0, 255}}},
        {"hatch 2/0", kCrossHatch, 2, 0, {{48, 10, 0}, {46, 46, 255}}},
        // Halved widths 2 and 6: a ring of radius 25.
        {"circles 4/12", kCircles, 4, 12, {{25, 49, 0}, {49, 74, 0}, {21, 49, 170}, {49, 49, 255}, {0, 0, 255}}},
        // Widths 5 and 11 around the wave; the right half is the point reflection.
        {"wavy 10/20", kWavyLines, 10, 20, {{0, 50, 0}, {0, 45, 0}, {0, 44, 139}, {0, 39, 255}, {99, 49, 0}, {99, 55, 139}, {0, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenCell cell = Build(c.type, c.black, c.gray);
        for (const Pin& p : c.pins) EXPECT_EQ(cell.At(p.x, p.y), p.value) << p.x << "," << p.y;
    }
    std::int16_t wave[100];
    BuildWaveTable(wave);
    EXPECT_EQ(wave[0], 50);
    EXPECT_EQ(wave[25], 25);
    EXPECT_EQ(wave[74], 75);
    // Every cell is symmetric where its generator mirrors a quarter.
    for (int type : {kCircularDots, kStraightLines, kCrossHatch, kCircles}) {
        const ScreenCell cell = Build(type, 6, 14);
        for (int y = 0; y < kCellSize; ++y)
            for (int x = 0; x < kCellSize; ++x) ASSERT_EQ(cell.At(x, y), cell.At(99 - x, 99 - y)) << type;
    }

}

// The five cells side by side equal the picture that was looked at (dots,
// lines, hatch, waves, rings). NV_SHOTS names a folder to write the
// picture into for another look.
TEST(Screens, FiveCellsPicture)
{
    const ScreenCell cells[5] = {Build(kCircularDots, 10, 30), Build(kStraightLines, 8, 30),
                                 Build(kCrossHatch, 6, 20), Build(kWavyLines, 10, 30), Build(kCircles, 6, 20)};
    const QImage picture = CellsPicture(cells, 5);
    if (const char* shots = std::getenv("NV_SHOTS")) {
        EXPECT_TRUE(picture.save(QString::fromUtf8(shots) + "/five_pattern_cells.png"));
    }
    const QImage golden(QStringLiteral(NV_TEST_SOURCE_DIR "/tests/norvalith2/engine/data/five_pattern_cells.png"));
    ASSERT_FALSE(golden.isNull());
    EXPECT_EQ(golden.convertToFormat(QImage::Format_Grayscale8), picture);
}

TEST(Screens, SamplerWalksTheLattice)
{
    ScreenCell cell;
    for (int y = 0; y < kCellSize; ++y)
        for (int x = 0; x < kCellSize; ++x) cell.At(x, y) = static_cast<std::uint8_t>(x);
    Bytes out(3);
    float x = 3.999f, y = 0.5f;
    SampleScreenRow(out.data(), cell, x, 0.001f, y, 0.0f, 2);
    EXPECT_EQ(out[0], 99);
    EXPECT_EQ(out[1], 0);   // 4.0
    EXPECT_NEAR(x, 4.001f, 1e-5f);
    // Coordinates from 32,768 up keep working (steep angles on wide images).
    x = 40000.25f;
    y = 57000.5f;
    SampleScreenRow(out.data(), cell, x, 0.5f, y, 0.0f, 3);
    EXPECT_EQ(out, (Bytes {25, 75, 25}));
    ScreenCell rows;
    for (int y2 = 0; y2 < kCellSize; ++y2)
        for (int x2 = 0; x2 < kCellSize; ++x2) rows.At(x2, y2) = static_cast<std::uint8_t>(y2);
    ByteImage plane(2, 2);
    x = 1.0f;
    y = 2.37f;
    SampleScreen2D(plane, 2, rows, x, 0.0f, y, 0.25f, 2);
    EXPECT_EQ(plane.At(1, 2), 36);   // frac(2.37f) x 100 = 36.99...
    EXPECT_EQ(plane.At(2, 2), 61);   // 2.62f is a hair below 2.62
}

TEST(Screens, DiffusionRowRules)
{
    auto run = [](std::vector<std::int16_t> cur, std::vector<std::int16_t> next, int threshold, float gp, float gn,
                  Bytes& out, std::vector<std::int16_t>& nextAfter, std::vector<std::int16_t>& curAfter) {
        const int n = static_cast<int>(cur.size());
        ShortImage err(n, 2);
        std::copy(cur.begin(), cur.end(), err.Row(1));
        std::copy(next.begin(), next.end(), err.Row(2));
        out.assign(n, 9);
        DiffuseErrorRow(out.data(), n, static_cast<std::int16_t>(threshold), err, 1, 2, gp, gn);
        nextAfter.assign(err.Row(2), err.Row(2) + n);
        curAfter.assign(err.Row(1), err.Row(1) + n);
    };
    Bytes out;
    std::vector<std::int16_t> next, cur;
    // Columns 1 and count are thresholded and spread nothing.
    run({200, 100, 100}, {0, 0, 0}, 127, 1.0f, 1.0f, out, next, cur);
    EXPECT_EQ(out, (Bytes {255, 0, 255}));
    EXPECT_EQ(cur[2], 144);                                      // 100 + 43.75
    EXPECT_EQ(next, (std::vector<std::int16_t> {19, 31, 6}));   // 18.75, 31.25, 6.25
    run({200, 100}, {0, 0}, 127, 1.0f, 1.0f, out, next, cur);
    EXPECT_EQ(out, (Bytes {255, 0}));
    EXPECT_EQ(next, (std::vector<std::int16_t> {0, 0}));
    // Exactly the threshold is cleared, one above is set.
    run({127}, {0}, 127, 1.0f, 1.0f, out, next, cur);
    EXPECT_EQ(out[0], 0);
    run({128}, {0}, 127, 1.0f, 1.0f, out, next, cur);
    EXPECT_EQ(out[0], 255);
    // A tie goes to the even neighbour: e = 8, 7 x 8 / 16 = 3.5 -> 104.
    run({0, 8, 100}, {0, 0, 0}, 127, 1.0f, 1.0f, out, next, cur);
    EXPECT_EQ(cur[2], 104);
    EXPECT_EQ(next, (std::vector<std::int16_t> {2, 2, 0}));     // 1.5, 2.5, 0.5
    // The gains: 2 on a positive error, 0.5 on a negative one; clamped at 0 and 255.
    run({0, 100, 200}, {250, 0, 0}, 127, 2.0f, 0.5f, out, next, cur);
    EXPECT_EQ(cur[2], 255);                                      // 200 + 87.5
    EXPECT_EQ(next[0], 255);
    run({0, 200, 10}, {0, 0, 0}, 127, 2.0f, 0.5f, out, next, cur);
    EXPECT_EQ(cur[2], 0);                                        // e = Round(-27.5) = -28
    EXPECT_EQ(next, (std::vector<std::int16_t> {0, 0, 0}));
}

TEST(Screens, NoiseThreshold)
{
    // Noise 255 with weights 128/0 gives threshold 255: nothing can be set.
    ShortImage err(3, 2);
    for (int i = 1; i <= 3; ++i) err.At(i, 1) = 255;
    const Bytes noise = {255, 255, 255};
    Bytes out(3, 9);
    DiffuseScreenRow(out.data(), 3, err, 1, 2, noise.data(), 128, 0, 1.0f, 1.0f);
    EXPECT_EQ(out, (Bytes {0, 0, 0}));
    // T = Round(noise x wn / 128 + wb): 1 x 64 / 128 + 126 = 126.5 -> 126.
    for (int i = 1; i <= 3; ++i) err.At(i, 1) = 127;
    const Bytes one = {1, 0, 3};
    DiffuseScreenRow(out.data(), 3, err, 1, 2, one.data(), 64, 126, 1.0f, 1.0f);
    EXPECT_EQ(out[0], 255);   // 127 > 126
    ByteImage plane(3, 4), noisePlane(3, 4);
    std::copy(noise.begin(), noise.end(), noisePlane.Row(4));
    DiffuseScreen2D(plane, 4, 3, err, 1, 2, noisePlane, 128, 0, 1.0f, 1.0f);
    EXPECT_EQ(plane.At(1, 4), 0);
}

// The table form of the kernel equals the plain arithmetic on random rows,
// gains and thresholds, and the plane forms equal the row forms.
TEST(Screens, DiffusionMatchesPlainArithmetic)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 255);
    const float gains[] = {1.0f, 0.9f, 3.5f, 6.0f, 0.8f, 1.1f, 2.65f, 0.0f};
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + trial % 37;
        const float gp = gains[trial % 8], gn = gains[(trial / 8) % 8];
        std::vector<int> cur(n), next(n), thresholds(n);
        for (int i = 0; i < n; ++i) {
            cur[i] = level(random);
            next[i] = level(random);
        }
        const bool noisy = trial % 2;
        Bytes noise(n);
        for (auto& v : noise) v = static_cast<std::uint8_t>(level(random));
        const int wn = 23, wb = 105;
        for (int i = 0; i < n; ++i) thresholds[i] = noisy ? RoundHalfEven(noise[i] * wn / 128.0 + wb) : 127;

        ShortImage err(n, 2);
        for (int i = 0; i < n; ++i) {
            err.At(i + 1, 2) = static_cast<std::int16_t>(cur[i]);   // slots the other way round
            err.At(i + 1, 1) = static_cast<std::int16_t>(next[i]);
        }
        ShortImage err2 = err;
        Bytes out(n);
        if (noisy)
            DiffuseScreenRow(out.data(), n, err, 2, 1, noise.data(), wn, wb, gp, gn);
        else
            DiffuseErrorRow(out.data(), n, 127, err, 2, 1, gp, gn);
        ByteImage plane(n, 3), noisePlane(n, 3);
        std::copy(noise.begin(), noise.end(), noisePlane.Row(3));
        if (noisy)
            DiffuseScreen2D(plane, 3, n, err2, 2, 1, noisePlane, wn, wb, gp, gn);
        else
            DiffuseError2D(plane, 3, n, 127, err2, 2, 1, gp, gn);

        Bytes expected;
        ReferenceDiffuse(cur, next, thresholds, gp, gn, expected);
        ASSERT_EQ(out, expected) << trial;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(err.At(i + 1, 2), cur[i]) << trial << " " << i;
            ASSERT_EQ(err.At(i + 1, 1), next[i]) << trial << " " << i;
            ASSERT_EQ(plane.At(i + 1, 3), out[i]);
            ASSERT_EQ(err2.At(i + 1, 1), next[i]);
        }
    }
}

// Two rows diffused together give what the row functions give one after
// the other: both rows' dots and every error left in the three rows, at
// every width (the narrow ones run row by row) and with or without noise.
TEST(Screens, RowPairsDiffuseAsTwoRows)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 255);
    const float gains[] = {1.0f, 0.9f, 3.5f, 0.8f, 2.65f, 0.0f};
    for (int trial = 0; trial < 240; ++trial) {
        const int n = trial < 200 ? 1 + trial % 40 : 997 + trial;
        const float gp = gains[trial % 6], gn = gains[(trial / 6) % 6];
        const bool noisy = trial % 2;
        const std::int16_t wn = static_cast<std::int16_t>(trial % 3 == 0 ? 128 : 23), wb = 105;
        const std::int16_t threshold = static_cast<std::int16_t>(trial % 5 == 0 ? 0 : 127);
        ShortImage rows(n, 3);
        Bytes noiseA(n), noiseB(n);
        for (int i = 1; i <= n; ++i) {
            for (int r = 1; r <= 3; ++r) rows.At(i, r) = static_cast<std::int16_t>(level(random));
            noiseA[i - 1] = static_cast<std::uint8_t>(level(random));
            noiseB[i - 1] = static_cast<std::uint8_t>(level(random));
        }
        // Slots in a turned order, as a ring of three rows holds them.
        const std::int32_t cur = 2, mid = 3, next = 1;
        ShortImage one = rows;
        Bytes a1(n), b1(n), a2(n), b2(n);
        if (noisy) {
            DiffuseScreenRow(a1.data(), n, one, cur, mid, noiseA.data(), wn, wb, gp, gn);
            DiffuseScreenRow(b1.data(), n, one, mid, next, noiseB.data(), wn, wb, gp, gn);
            DiffuseScreenRowPair(a2.data(), b2.data(), n, rows, cur, mid, next, noiseA.data(), noiseB.data(), wn, wb,
                                 gp, gn);
        } else {
            DiffuseErrorRow(a1.data(), n, threshold, one, cur, mid, gp, gn);
            DiffuseErrorRow(b1.data(), n, threshold, one, mid, next, gp, gn);
            DiffuseErrorRowPair(a2.data(), b2.data(), n, threshold, rows, cur, mid, next, gp, gn);
        }
        ASSERT_EQ(a2, a1) << trial;
        ASSERT_EQ(b2, b1) << trial;
        for (int r = 1; r <= 3; ++r)
            for (int i = 1; i <= n; ++i) ASSERT_EQ(rows.At(i, r), one.At(i, r)) << trial << " row " << r << " " << i;
    }
}

TEST(Screens, DriverValues)
{
    struct Case { int density; float positive, negative; };
    for (const Case& c : {Case {0, 1.0f, 1.0f}, Case {-50, 0.9f, 3.5f}, Case {100, 6.0f, 0.8f},
                          Case {-100, 0.8f, 6.0f}, Case {20, 2.0f, 0.96f}}) {
        float gp = 0, gn = 0;
        DiffusionGains(static_cast<std::int16_t>(c.density), gp, gn);
        EXPECT_EQ(gp, c.positive) << c.density;
        EXPECT_EQ(gn, c.negative) << c.density;
    }
    // 1 % noise is on (0.01 in single precision is not below 0.01f): weights 1 and 127.
    const float one = NoiseGainFactorOf(1);
    EXPECT_TRUE(NoiseThresholdOn(one));
    EXPECT_FALSE(NoiseThresholdOn(NoiseGainFactorOf(0)));
    std::int16_t wn = 0, wb = 0;
    NoiseWeights(one, wn, wb);
    EXPECT_EQ(wn, 1);
    EXPECT_EQ(wb, 127);
    NoiseWeights(NoiseGainFactorOf(50), wn, wb);
    EXPECT_EQ(wn, 64);
    EXPECT_EQ(wb, 64);
    NoiseWeights(NoiseGainFactorOf(100), wn, wb);
    EXPECT_EQ(wn, 128);
    EXPECT_EQ(wb, 0);
    EXPECT_EQ(ScreenWeightOf(33), 42);
    EXPECT_EQ(ScreenWeightOf(50), 64);
    EXPECT_EQ(ScreenWeightOf(99), 127);
    EXPECT_EQ(ScreenWeightOf(100), 128);
}

TEST(Screens, BlendThresholdAndTiling)
{
    const Bytes a = {255, 200, 0}, b = {0, 100, 255};
    Bytes out(3, 9);
    BlendScreenRow(out.data(), 3, a.data(), 64, b.data(), 64, 0, 127);
    EXPECT_EQ(out, (Bytes {127, 150, 127}));
    BlendScreenRow(out.data(), 3, a.data(), 64, b.data(), 64, 1, 127);
    EXPECT_EQ(out, (Bytes {0, 255, 0}));
    std::fill(out.begin(), out.end(), 9);
    BlendScreenRow(out.data(), 3, a.data(), 64, b.data(), 64, 2, 127);
    EXPECT_EQ(out, (Bytes {9, 9, 9}));
    ByteImage pa(3, 2), pb(3, 2), po(3, 2);
    std::copy(a.begin(), a.end(), pa.Row(2));
    std::copy(b.begin(), b.end(), pb.Row(2));
    BlendScreen2D(po, 2, 3, pa, 128, pb, 0, 0, 0);
    EXPECT_EQ(po.At(2, 2), 200);

    ThresholdRow(out.data(), 3, a.data(), 0, 0);
    EXPECT_EQ(out, a);
    ThresholdRow(out.data(), 3, b.data(), 1, 100);
    EXPECT_EQ(out, (Bytes {0, 0, 255}));
    ThresholdRow(out.data(), 3, a.data(), 5, 100);
    EXPECT_EQ(out, (Bytes {0, 0, 255}));

    ByteImage pattern(256, 256);
    for (int y = 1; y <= 256; ++y)
        for (int x = 1; x <= 256; ++x) pattern.At(x, y) = static_cast<std::uint8_t>((x + y) & 255);
    Bytes row(600, 0);
    std::int16_t status = 9;
    TilePatternRow(257, pattern, row.data(), 600, status);   // row 257 -> pattern row 1
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 600; ++i) ASSERT_EQ(row[i], ((i % 256) + 2) & 255) << i;
    Bytes narrow(10, 0);
    TilePatternRow(3, pattern, narrow.data(), 10, status);
    EXPECT_EQ(narrow[0], 4);
    EXPECT_EQ(narrow[9], 13);
}
