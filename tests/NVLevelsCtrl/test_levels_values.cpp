// Slider positions and values through the dispatch calls, on a control 300
// pixels wide and 150 high.
#include <cmath>
#include <limits>

#include "LevelsTestSupport.h"

TEST_F(CLevelsHost, XSlidersSitAtTheirApexesAndReportTheirOffsetValues)
{
    ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
    // Placed by the data call at 0, (n - 1) / 2 and n - 1: apexes 15, 150, 285.
    EXPECT_EQ(GetSlider(0), -1.0);
    EXPECT_NEAR(GetSlider(1), 127.4515, 5e-5);
    EXPECT_NEAR(GetSlider(2), 255.9030, 5e-5);
    EXPECT_EQ(GetSlider(1), XValue(150));

    struct Case {
        double pos;
        int index;
        int apex;
    };
    const Case cases[] = {
        {0, 0, 15}, {127.5, 1, 150}, {255, 2, 285},
        {10, 0, 25}, {100, 1, 120}, {200, 2, 226},     // trunc(pos / 255 x 270) + 15
        {-10, 0, 5}, {300, 2, 332},                     // no limit on SetSliderPos
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetSliderPos(c.pos, c.index), NV_S_OK);
        EXPECT_EQ(GetSlider(c.index), XValue(c.apex)) << c.pos;
    }

    // SetSliders places the three in turn; what comes back differs from what
    // went in, so feeding it back moves the slider.
    ASSERT_EQ(SetSliders(10, 100, 200), NV_S_OK);
    const double mid = GetSlider(1);
    EXPECT_EQ(mid, XValue(120));
    EXPECT_NE(mid, 100.0);
    ASSERT_EQ(SetSliderPos(mid, 1), NV_S_OK);
    EXPECT_NE(GetSlider(1), mid);

    // SetSlider takes pixels, without limit.
    ASSERT_EQ(SetSlider(200, 1), NV_S_OK);
    EXPECT_EQ(GetSlider(1), XValue(200));
    ASSERT_EQ(SetSlider(-40, 0), NV_S_OK);
    EXPECT_EQ(GetSlider(0), XValue(-40));
}

TEST_F(CLevelsHost, VerticalSliderStartsAtTheTopAndStopsAboveTheAxis)
{
    std::vector<unsigned> bins(256, 100);
    bins[40] = 5000;
    ASSERT_EQ(SetDataUI(bins), NV_S_OK);
    EXPECT_EQ(GetSlider(3), 5196.3125);   // apex y = 5

    struct Case {
        int pos;
        double value;
    };
    const Case cases[] = {
        {5, 5196.3125}, {6, 5157.25}, {125, 508.8125},
        {126, 508.8125}, {129, 508.8125}, {100000, 508.8125},   // at most py(0) - 5 = 125
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetSlider(c.pos, 3), NV_S_OK);
        EXPECT_EQ(GetSlider(3), c.value) << c.pos;
    }

    // The zoom slider keeps its pixel when new data comes: the same fraction
    // of the new maximum fills the plot.
    ASSERT_EQ(SetSlider(65, 3), NV_S_OK);
    bins[40] = 1000;
    ASSERT_EQ(SetDataUI(bins), NV_S_OK);
    EXPECT_EQ(GetSlider(3), 1000 - (55 * 1000.0 / 128 - 1));
    // The X sliders are reset by every data call.
    EXPECT_NEAR(GetSlider(1), 127.4515, 5e-5);

    // By value: apex 5 pixels below the value's pixel, or above it near the axis.
    ASSERT_EQ(SetSliderPos(1000, 3), NV_S_OK);   // py = 0 -> 5
    EXPECT_EQ(GetSlider(3), 1000 - (-5 * 1000.0 / 128 - 1));
    ASSERT_EQ(SetSliderPos(0, 3), NV_S_OK);      // py = 130 -> 135 > 125 -> 125
    EXPECT_EQ(GetSlider(3), 1000 - (115 * 1000.0 / 128 - 1));
}

TEST_F(CLevelsHost, AnAllZeroHistogramScalesTo1000)
{
    ASSERT_EQ(SetDataUI(std::vector<unsigned>(256, 0)), NV_S_OK);
    EXPECT_EQ(GetSlider(0), -1.0);
    EXPECT_NEAR(GetSlider(1), 127.4515, 5e-5);
    EXPECT_NEAR(GetSlider(2), 255.9030, 5e-5);
    EXPECT_EQ(GetSlider(3), 1000 - (-5 * 1000.0 / 128 - 1));   // y-max = 1000, apex 5

    // All negative: the same.
    ASSERT_EQ(SetDataI(std::vector<int>(256, -3)), NV_S_OK);
    EXPECT_EQ(GetSlider(3), 1000 - (-5 * 1000.0 / 128 - 1));
}

TEST_F(CLevelsHost, IndicesOutsideTheSlidersAndCallsBeforeDataChangeNothing)
{
    // Before any data: no scale, so nothing can be placed by value or on
    // the vertical axis; the vertical slider is unplaced.
    EXPECT_EQ(GetSlider(3), -1.0);
    EXPECT_EQ(GetSlider(0), -1.0);
    ASSERT_EQ(SetSliderPos(50, 0), NV_S_OK);
    ASSERT_EQ(SetSliderPos(50, 3), NV_S_OK);
    ASSERT_EQ(SetSlider(40, 3), NV_S_OK);
    EXPECT_EQ(GetSlider(0), -1.0);
    EXPECT_EQ(GetSlider(3), -1.0);

    ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
    const std::vector<double> before = AllSliders();
    for (int index : {-1, 4, 100}) {
        EXPECT_EQ(GetSlider(index), -1.0);
        ASSERT_EQ(SetSliderPos(10, index), NV_S_OK);
        ASSERT_EQ(SetSlider(10, index), NV_S_OK);
    }
    EXPECT_EQ(AllSliders(), before);
}

TEST_F(CLevelsHost, ArraysShorterThanTwoBinsAreRefused)
{
    ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
    ASSERT_EQ(SetSlider(60, 3), NV_S_OK);
    ASSERT_EQ(SetSlider(90, 1), NV_S_OK);
    const std::vector<double> before = AllSliders();

    const unsigned char b[1] = {9};
    const unsigned u[1] = {9};
    const int i[1] = {9};
    const float f[1] = {9};
    const double d[1] = {9};
    const CNvVariant arrays[] = {CNvVariant::Array(b, 1), CNvVariant::Array(u, 1), CNvVariant::Array(i, 1),
                                 CNvVariant::Array(f, 1), CNvVariant::Array(d, 1)};
    for (NVDISPID id = DISPID_NVLC_SETDATAB; id <= DISPID_NVLC_SETDATAD; ++id) {
        for (std::int32_t length : {1, 0, -5, std::numeric_limits<std::int32_t>::min()}) {
            EXPECT_EQ(Call(id, {arrays[id - 1], CNvVariant(length)}), NV_E_INVALIDARG) << id << " " << length;
        }
    }
    // A missing array: ignored by SetDataUI, refused by the others.
    EXPECT_EQ(Call(DISPID_NVLC_SETDATAUI, {CNvVariant::Array(static_cast<const unsigned*>(nullptr), 0),
                                           CNvVariant(std::int32_t(256))}),
              NV_S_OK);
    EXPECT_EQ(Call(DISPID_NVLC_SETDATAB, {CNvVariant::Array(static_cast<const unsigned char*>(nullptr), 0),
                                          CNvVariant(std::int32_t(256))}),
              NV_E_INVALIDARG);
    EXPECT_EQ(AllSliders(), before);
    m_window->grab();   // still draws

    // Two bins are enough: x-range 1.
    ASSERT_EQ(SetDataD({0.0, 50.0}), NV_S_OK);
    EXPECT_EQ(GetSlider(2), 270 * 1.0 / 268 - 1);
    ASSERT_EQ(SetDataUI({7, 7}), NV_S_OK);   // both bins cleared: y-max 1000
    EXPECT_EQ(GetSlider(3), 1000 - (50 * 1000.0 / 128 - 1));   // the zoom slider kept pixel 60
}

TEST_F(CLevelsHost, NonFiniteBinsNeitherScaleNorDraw)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> bins(256, 10.0);
    bins[3] = nan;
    bins[4] = inf;
    bins[5] = -inf;
    bins[6] = 100.0;
    ASSERT_EQ(SetDataD(bins), NV_S_OK);
    EXPECT_EQ(GetSlider(3), 100 - (-5 * 100.0 / 128 - 1));   // y-max from the finite bins
    m_window->grab();

    // Floats too, and bins too large for the plot's arithmetic.
    std::vector<float> fb(256, std::numeric_limits<float>::max());
    fb[0] = std::numeric_limits<float>::quiet_NaN();
    fb[1] = -std::numeric_limits<float>::infinity();
    ASSERT_EQ(Call(DISPID_NVLC_SETDATAF, {CNvVariant::Array(fb.data(), 256), CNvVariant(std::int32_t(256))}),
              NV_S_OK);
    m_window->grab();
    bins.assign(256, 1e308);
    bins[9] = -1e308;
    ASSERT_EQ(SetDataD(bins), NV_S_OK);
    m_window->grab();
    ASSERT_EQ(SetDataD(std::vector<double>(256, nan)), NV_S_OK);
    EXPECT_EQ(GetSlider(3), 1000 - (-5 * 1000.0 / 128 - 1));
    m_window->grab();

    // Extreme slider values are kept on a finite pixel.
    ASSERT_EQ(SetSliders(-1e300, inf, nan), NV_S_OK);
    ASSERT_EQ(SetSliderPos(inf, 3), NV_S_OK);
    ASSERT_EQ(SetSlider(std::numeric_limits<int>::max(), 0), NV_S_OK);
    ASSERT_EQ(SetSlider(std::numeric_limits<int>::min(), 3), NV_S_OK);
    for (int index = 0; index < 4; ++index) EXPECT_FALSE(std::isnan(GetSlider(index))) << index;
    m_window->grab();
}

TEST_F(CLevelsHost, ControlsTooSmallForTheMappingReportNoValue)
{
    struct Case {
        int w, h;
    };
    const Case cases[] = {{1, 1}, {20, 15}, {30, 20}, {31, 21}, {32, 22}, {33, 23}, {32, 150}, {300, 22}};
    for (const Case& c : cases) {
        ASSERT_EQ(Create(QRect(0, 0, c.w, c.h)), NV_S_OK);
        ASSERT_EQ(m_window->size(), QSize(c.w, c.h));
        ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
        ASSERT_EQ(SetSliders(0, 127.5, 255), NV_S_OK);
        ASSERT_EQ(SetSlider(3, 3), NV_S_OK);
        const std::vector<double> v = AllSliders();
        if (c.w <= 32) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], -1.0) << c.w << "x" << c.h;
        } else {
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(v[i])) << c.w << "x" << c.h;
        }
        if (c.h <= 22) EXPECT_EQ(v[3], -1.0) << c.w << "x" << c.h;
        else EXPECT_TRUE(std::isfinite(v[3])) << c.w << "x" << c.h;
        m_window->grab();
    }
}
