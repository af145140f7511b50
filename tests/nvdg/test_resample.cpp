#include "CDlgResample.h"
#include "CDlgResampleModel.h"
#include "DialogTestSupport.h"
#include "GrabWidget.h"
#include "NvdgExports.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

using M = CDlgResampleModel;

// The record as the main program fills it: keep-size off, keep-aspect on and
// locked, identical resolutions on.
NVRESAMPLEINFO Record(int w, int h, int dpi, int keepSize = 0, int keepAspect = 1, int sameDpi = 1, int lock = 1)
{
    NVRESAMPLEINFO r{};
    r.nOrigWidth = r.nWidth = w;
    r.nOrigHeight = r.nHeight = h;
    r.nOrigDpiX = r.nOrigDpiY = r.nDpiX = r.nDpiY = dpi;
    r.nBitsPerPixel = 24;
    r.bKeepSize = keepSize;
    r.bKeepAspect = keepAspect;
    r.bSameDpi = sameDpi;
    r.bLockAspect = lock;
    return r;
}

struct ModelCase {
    const char* name;
    NVRESAMPLEINFO record;
    int unit;
    std::vector<std::pair<int, std::string>> edits;
    std::map<int, std::string> texts;
    int width, height, dpiX, dpiY;   // what OK writes back
};

}  // namespace

TEST(ResampleModel, SizesResolutionsAndTexts)
{
    const ModelCase cases[] = {
        // A new resolution holds the physical size: 10 x 5 inches at 150 dpi.
        // The percentages compare the sizes in the unit, so they stay 100.
        {"150 dpi in inches", Record(1000, 500, 100), M::kUnitInches, {{M::IDC_RES_NEW_DPIX, "150"}},
         {{M::IDC_RES_NEW_PIXELS, "1500 W  x  750 H"}, {M::IDC_RES_NEW_DPIY, "150"},
          {M::IDC_RES_NEW_WIDTH, "10.000"}, {M::IDC_RES_NEW_HEIGHT, "5.000"},
          {M::IDC_RES_ORIG_WIDTH, "10.000"}, {M::IDC_RES_ORIG_HEIGHT, "5.000"},
          {M::IDC_RES_WIDTH_PCT, "100"}, {M::IDC_RES_HEIGHT_PCT, "100"}, {M::IDC_RES_NEW_DPIX, "150"},
          {M::IDC_RES_ORIG_PIXELS, "1000 W  x  500 H"}, {M::IDC_RES_ORIG_DPIX, "100"}},
         1500, 750, 150, 150},
        // In pixels the percentages compare pixel counts.
        {"150 dpi in pixels", Record(1000, 500, 100), M::kUnitPixels, {{M::IDC_RES_NEW_DPIX, "150"}},
         {{M::IDC_RES_NEW_PIXELS, "1500 W  x  750 H"}, {M::IDC_RES_NEW_WIDTH, "1500"},
          {M::IDC_RES_NEW_HEIGHT, "750"}, {M::IDC_RES_WIDTH_PCT, "150"}, {M::IDC_RES_HEIGHT_PCT, "150"}},
         1500, 750, 150, 150},
        // Typed one key at a time, as the box sees it.
        {"150 dpi typed", Record(1000, 500, 100), M::kUnitInches,
         {{M::IDC_RES_NEW_DPIX, "1"}, {M::IDC_RES_NEW_DPIX, "15"}, {M::IDC_RES_NEW_DPIX, "150"}},
         {{M::IDC_RES_NEW_PIXELS, "1500 W  x  750 H"}}, 1500, 750, 150, 150},
        // 50 % halves both sides (keep-aspect) and keeps the resolution.
        {"50 percent", Record(1000, 500, 100), M::kUnitInches, {{M::IDC_RES_WIDTH_PCT, "50"}},
         {{M::IDC_RES_NEW_PIXELS, "500 W  x  250 H"}, {M::IDC_RES_NEW_DPIX, "100"}, {M::IDC_RES_NEW_DPIY, "100"},
          {M::IDC_RES_WIDTH_PCT, "50"}, {M::IDC_RES_HEIGHT_PCT, "50"}, {M::IDC_RES_NEW_WIDTH, "5.000"}},
         500, 250, 100, 100},
        // Keeping the pixel count, a new width in cm changes both
        // resolutions; the percentage shows the ratio of the physical widths.
        {"keep size in cm", Record(1000, 500, 100, 1), M::kUnitCm, {{M::IDC_RES_NEW_WIDTH, "50.8"}},
         {{M::IDC_RES_ORIG_WIDTH, "25.400"}, {M::IDC_RES_NEW_WIDTH, "50.8"}, {M::IDC_RES_NEW_HEIGHT, "25.400"},
          {M::IDC_RES_NEW_DPIX, "50"}, {M::IDC_RES_NEW_DPIY, "50"}, {M::IDC_RES_WIDTH_PCT, "200"},
          {M::IDC_RES_NEW_PIXELS, "1000 W  x  500 H"}},
         1000, 500, 50, 50},
        // The percentage goes through the width box when the size is kept.
        {"keep size by percent", Record(1000, 500, 100, 1), M::kUnitMm, {{M::IDC_RES_WIDTH_PCT, "50"}},
         {{M::IDC_RES_NEW_WIDTH, "127.000"}, {M::IDC_RES_NEW_DPIX, "200"}, {M::IDC_RES_NEW_DPIY, "200"},
          {M::IDC_RES_WIDTH_PCT, "50"}, {M::IDC_RES_NEW_PIXELS, "1000 W  x  500 H"}},
         1000, 500, 200, 200},
        // A width beyond 9999 pixels stops there.
        {"cap", Record(1000, 500, 100, 0, 0, 0, 0), M::kUnitInches, {{M::IDC_RES_WIDTH_PCT, "2000"}},
         {{M::IDC_RES_NEW_PIXELS, "9999 W  x  500 H"}}, 9999, 500, 100, 100},
        {"cap by width", Record(1000, 500, 100, 0, 0, 0, 0), M::kUnitInches, {{M::IDC_RES_NEW_WIDTH, "250"}},
         {{M::IDC_RES_NEW_PIXELS, "9999 W  x  500 H"}, {M::IDC_RES_NEW_WIDTH, "250"}}, 9999, 500, 100, 100},
        // A size that follows through the aspect ratio keeps within the cap
        // too; the leading side is brought back to the ratio.
        {"cap through the aspect", Record(1000, 4000, 100), M::kUnitInches, {{M::IDC_RES_WIDTH_PCT, "400"}},
         {{M::IDC_RES_NEW_PIXELS, "2500 W  x  9999 H"}}, 2499, 9999, 100, 100},
        {"cap through the aspect, height", Record(4000, 1000, 100), M::kUnitInches, {{M::IDC_RES_HEIGHT_PCT, "400"}},
         {{M::IDC_RES_NEW_PIXELS, "9999 W  x  2500 H"}}, 9999, 2499, 100, 100},
        // Arrows step the box in the unit: 0.01 inch, then one dpi.
        {"arrows", Record(1000, 500, 100, 0, 0, 0, 0), M::kUnitInches,
         {{-M::IDC_RES_SPIN_WIDTH, "-1"}, {-M::IDC_RES_SPIN_DPIY, "1"}},
         {{M::IDC_RES_NEW_WIDTH, "10.010"}, {M::IDC_RES_NEW_PIXELS, "1001 W  x  495 H"}, {M::IDC_RES_NEW_DPIY, "99"}},
         1001, 495, 100, 99},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        M model(c.record);
        model.Open();
        model.SelectUnit(c.unit);
        for (const auto& [id, text] : c.edits) {
            if (id < 0) model.Arrow(-id, std::stoi(text));
            else model.EditBox(id, text);
        }
        for (const auto& [id, text] : c.texts) EXPECT_EQ(model.Text(id), text) << "box " << id;
        ASSERT_TRUE(model.CanAccept());
        NVRESAMPLEINFO out = c.record;
        model.Store(out);
        EXPECT_EQ(out.nWidth, c.width);
        EXPECT_EQ(out.nHeight, c.height);
        EXPECT_EQ(out.nDpiX, c.dpiX);
        EXPECT_EQ(out.nDpiY, c.dpiY);
    }
}

TEST(ResampleModel, MemoryTexts)
{
    EXPECT_EQ(M::MemoryText(100, 100, 8), "9.766 KB");
    EXPECT_EQ(M::MemoryText(20, 20, 1), "50 B");
    EXPECT_EQ(M::MemoryText(50000, 20000, 8), "0.931 GB");   // 1,000,000,000 bytes
    EXPECT_EQ(M::MemoryText(1000, 1000, 16), "1.907 MB");
    EXPECT_EQ(M::MemoryText(37, 27, 1), "124 B");            // 124.875 bytes, shown whole
    EXPECT_EQ(M::MemoryText(8, 125, 8), "0.977 KB");         // 1000 bytes: four digits
    EXPECT_EQ(M::MemoryText(0, 0, 24), "0 B");
    EXPECT_EQ(M::MemoryText(std::numeric_limits<double>::quiet_NaN(), 10, 8), "0 B");

    M model(Record(1000, 500, 100));
    model.Open();
    EXPECT_EQ(model.Text(M::IDC_RES_ORIG_MEM), "1.431 MB");    // 24 bits
    EXPECT_EQ(model.Text(M::IDC_RES_ORIG_GRAY), "488.281 KB");
    EXPECT_EQ(model.Text(M::IDC_RES_ORIG_ENGR), "61.035 KB");
    EXPECT_EQ(model.Text(M::IDC_RES_ORIG_SIM), "1.431 MB");
}

TEST(ResampleModel, SwitchesAndEnables)
{
    // Opened as the main program opens it: both aspect choices are locked.
    M model(Record(1000, 500, 100));
    model.Open();
    EXPECT_FALSE(model.IsEnabled(M::IDC_RES_KEEP_ASPECT));
    EXPECT_FALSE(model.IsEnabled(M::IDC_RES_SAME_DPI));
    EXPECT_TRUE(model.IsEnabled(M::IDC_RES_NEW_WIDTH));
    // In pixels the size and percentage boxes and their arrows are off.
    model.SelectUnitText("pixels");
    for (int id : {M::IDC_RES_NEW_WIDTH, M::IDC_RES_NEW_HEIGHT, M::IDC_RES_WIDTH_PCT, M::IDC_RES_HEIGHT_PCT,
                   M::IDC_RES_SPIN_WIDTH, M::IDC_RES_SPIN_HEIGHT, M::IDC_RES_SPIN_WIDTH_PCT,
                   M::IDC_RES_SPIN_HEIGHT_PCT})
        EXPECT_FALSE(model.IsEnabled(id)) << id;
    EXPECT_TRUE(model.IsEnabled(M::IDC_RES_NEW_DPIX));
    model.Arrow(M::IDC_RES_SPIN_WIDTH, -1);   // a disabled arrow does nothing
    EXPECT_EQ(model.Text(M::IDC_RES_NEW_WIDTH), "1000");
    model.SelectUnitText("furlongs");          // an unknown text keeps the unit
    EXPECT_EQ(model.m_nUnit, M::kUnitPixels);

    // Unlocked: identical resolutions only without keep-aspect; switching
    // keep-aspect on turns identical resolutions on.
    M free(Record(1000, 500, 100, 0, 0, 0, 0));
    free.Open();
    EXPECT_TRUE(free.IsEnabled(M::IDC_RES_KEEP_ASPECT));
    EXPECT_TRUE(free.IsEnabled(M::IDC_RES_SAME_DPI));
    free.EditBox(M::IDC_RES_NEW_DPIX, "300");
    EXPECT_EQ(free.Text(M::IDC_RES_NEW_DPIY), "100");
    free.ClickCheck(M::IDC_RES_KEEP_ASPECT);
    EXPECT_TRUE(free.IsChecked(M::IDC_RES_SAME_DPI));
    EXPECT_FALSE(free.IsEnabled(M::IDC_RES_SAME_DPI));
    EXPECT_EQ(free.Text(M::IDC_RES_NEW_DPIY), "300");
    // Keep size puts the original pixel size back; Reiniciar everything.
    free.EditBox(M::IDC_RES_WIDTH_PCT, "50");
    free.ClickCheck(M::IDC_RES_KEEP_SIZE);
    EXPECT_EQ(free.Text(M::IDC_RES_NEW_PIXELS), "1000 W  x  500 H");
    free.Reset();
    EXPECT_EQ(free.Text(M::IDC_RES_NEW_DPIX), "100");
    EXPECT_EQ(free.Text(M::IDC_RES_NEW_DPIY), "100");
    EXPECT_TRUE(free.IsChecked(M::IDC_RES_KEEP_SIZE));
}

TEST(ResampleModel, RefusesSizesAndResolutionsThatAreNotPositive)
{
    const struct {
        const char* name;
        NVRESAMPLEINFO record;
        int id;
        const char* text;
    } cases[] = {
        {"zero dpi", Record(1000, 500, 100), M::IDC_RES_NEW_DPIX, "0"},
        {"empty width", Record(1000, 500, 100), M::IDC_RES_NEW_WIDTH, ""},
        {"zero percent", Record(1000, 500, 100), M::IDC_RES_HEIGHT_PCT, "0"},
        {"tiny width", Record(1000, 500, 100), M::IDC_RES_NEW_WIDTH, "0.0001"},
        {"zero width, size kept", Record(1000, 500, 100, 1), M::IDC_RES_NEW_WIDTH, "0"},
        {"huge dpi, size kept", Record(1000, 500, 100, 1), M::IDC_RES_NEW_WIDTH, "0.00000000001"},
        {"zero original", Record(0, 500, 100), M::IDC_RES_NEW_DPIX, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M model(c.record);
        model.Open();
        model.EditBox(c.id, c.text);
        EXPECT_FALSE(model.CanAccept());
    }
    for (double v : {0.0, -1.0, 0.9, std::nan(""), std::numeric_limits<double>::infinity(), 3e9}) EXPECT_FALSE(M::IsAcceptable(v)) << v;
    for (double v : {1.0, 1.5, 0.9999999999999, 9999.0}) EXPECT_TRUE(M::IsAcceptable(v)) << v;
    EXPECT_EQ(M::Truncate(1499.9999999999998), 1500);
    EXPECT_EQ(M::Truncate(1499.6), 1499);
}

TEST(ResampleDialog, RunsThroughTheExport)
{
    // Typing 150 dpi and OK: the record gets the new size and resolution.
    NVRESAMPLEINFO info = Record(1000, 500, 100);
    std::string shownSize;
    bool aspectEnabled = true;
    int r = RunModal([&] { return NVDLGResample(&info); }, [&](QWidget* dlg) {
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Redimensionar / Volver a Muestrear Imagen"));
        aspectEnabled = DlgItem(dlg, M::IDC_RES_KEEP_ASPECT)->isEnabled();
        auto* dpi = DlgItemAs<QLineEdit>(dlg, M::IDC_RES_NEW_DPIX);
        dpi->setFocus();
        dpi->selectAll();
        QTest::keyClicks(dpi, "150");
        shownSize = DlgItemText(dlg, M::IDC_RES_NEW_PIXELS);
        QTest::mouseClick(DlgItemAs<QPushButton>(dlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, NVDG_RESULT_OK);
    EXPECT_FALSE(aspectEnabled);
    EXPECT_EQ(shownSize, "1500 W  x  750 H");
    EXPECT_EQ(info.nWidth, 1500);
    EXPECT_EQ(info.nHeight, 750);
    EXPECT_EQ(info.nDpiX, 150);
    EXPECT_EQ(info.nDpiY, 150);
    EXPECT_EQ(info.bKeepAspect, 1);
    EXPECT_EQ(info.bSameDpi, 1);

    // Cancel leaves every field as it was.
    NVRESAMPLEINFO before = Record(800, 600, 72);
    NVRESAMPLEINFO kept = before;
    r = RunModal([&] { return NVDLGResample(&kept); }, [&](QWidget* dlg) {
        ASSERT_TRUE(dlg);
        DlgItemAs<QLineEdit>(dlg, M::IDC_RES_WIDTH_PCT)->setText(QStringLiteral("50"));
        QTest::mouseClick(DlgItemAs<QPushButton>(dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(r, NVDG_RESULT_CANCEL);
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof before), 0);
}

TEST(ResampleDialog, ControlsFollowTheModel)
{
    CDlgResample dlg(Record(1000, 500, 100, 0, 0, 0, 0));
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    // The size boxes take digits and the point only.
    auto* width = dlg.GetDlgItemAs<QLineEdit>(M::IDC_RES_NEW_WIDTH);
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "12a-.5");
    EXPECT_EQ(width->text(), QStringLiteral("12.5"));
    EXPECT_EQ(width->cursorPosition(), 4);
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_NEW_PIXELS), "1250 W  x  500 H");
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_WIDTH_PCT), "125");
    // The pixels unit disables the size boxes.
    auto* units = dlg.GetDlgItemAs<QComboBox>(M::IDC_RES_UNIT);
    units->setCurrentIndex(M::kUnitPixels);
    EXPECT_FALSE(width->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(M::IDC_RES_SPIN_WIDTH)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_NEW_WIDTH), "1250");
    units->setCurrentIndex(M::kUnitInches);
    EXPECT_TRUE(width->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_NEW_WIDTH), "12.500");
    // The arrows step the box and run its change.
    auto* arrows = dlg.GetDlgItem(M::IDC_RES_SPIN_DPIX);
    ASSERT_TRUE(arrows);
    QTest::mouseClick(arrows->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_NEW_DPIX), "101");
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_NEW_DPIY), "100");
    // Keep aspect checks and locks identical resolutions.
    QTest::mouseClick(dlg.GetDlgItemAs<QCheckBox>(M::IDC_RES_KEEP_ASPECT), Qt::LeftButton);
    EXPECT_TRUE(dlg.GetDlgItemAs<QCheckBox>(M::IDC_RES_SAME_DPI)->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(M::IDC_RES_SAME_DPI)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_NEW_DPIY), "101");
    // Reiniciar.
    QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(M::IDC_RES_RESET), Qt::LeftButton);
    EXPECT_EQ(dlg.GetDlgItemText(M::IDC_RES_NEW_PIXELS), "1000 W  x  500 H");
    EXPECT_TRUE(GrabWidget(&dlg, "nvdg_resample"));
}

TEST(ResampleDialog, OkRefusedForZeroResolution)
{
    std::vector<std::string> messages;
    CScopedMessageBoxHandler handler([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    CDlgResample dlg(Record(1000, 500, 100));
    const int r = RunModal([&] { return dlg.DoModal(); }, [&](QWidget*) {
        dlg.SetDlgItemText(M::IDC_RES_NEW_DPIX, "0");
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], CDlgResample::InvalidValuesText());
        // Reiniciar makes the values sound again and OK goes through.
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(M::IDC_RES_RESET), Qt::LeftButton);
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(messages.size(), 1u);
}
