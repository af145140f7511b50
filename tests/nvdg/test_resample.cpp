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

using RM = CDlgResampleModel;

// The record as the main program fills it: keep-size off, keep-aspect on and
// locked, identical resolutions on.
NVRESAMPLEINFO ResampleRecord(int w, int h, int dpi, int keepSize = 0, int keepAspect = 1, int sameDpi = 1, int lock = 1)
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
        {"150 dpi in inches", ResampleRecord(1000, 500, 100), RM::kUnitInches, {{RM::IDC_RES_NEW_DPIX, "150"}},
         {{RM::IDC_RES_NEW_PIXELS, "1500 W  x  750 H"}, {RM::IDC_RES_NEW_DPIY, "150"},
          {RM::IDC_RES_NEW_WIDTH, "10.000"}, {RM::IDC_RES_NEW_HEIGHT, "5.000"},
          {RM::IDC_RES_ORIG_WIDTH, "10.000"}, {RM::IDC_RES_ORIG_HEIGHT, "5.000"},
          {RM::IDC_RES_WIDTH_PCT, "100"}, {RM::IDC_RES_HEIGHT_PCT, "100"}, {RM::IDC_RES_NEW_DPIX, "150"},
          {RM::IDC_RES_ORIG_PIXELS, "1000 W  x  500 H"}, {RM::IDC_RES_ORIG_DPIX, "100"}},
         1500, 750, 150, 150},
        // In pixels the percentages compare pixel counts.
        {"150 dpi in pixels", ResampleRecord(1000, 500, 100), RM::kUnitPixels, {{RM::IDC_RES_NEW_DPIX, "150"}},
         {{RM::IDC_RES_NEW_PIXELS, "1500 W  x  750 H"}, {RM::IDC_RES_NEW_WIDTH, "1500"},
          {RM::IDC_RES_NEW_HEIGHT, "750"}, {RM::IDC_RES_WIDTH_PCT, "150"}, {RM::IDC_RES_HEIGHT_PCT, "150"}},
         1500, 750, 150, 150},
        // Typed one key at a time, as the box sees it.
        {"150 dpi typed", ResampleRecord(1000, 500, 100), RM::kUnitInches,
         {{RM::IDC_RES_NEW_DPIX, "1"}, {RM::IDC_RES_NEW_DPIX, "15"}, {RM::IDC_RES_NEW_DPIX, "150"}},
         {{RM::IDC_RES_NEW_PIXELS, "1500 W  x  750 H"}}, 1500, 750, 150, 150},
        // 50 % halves both sides (keep-aspect) and keeps the resolution.
        {"50 percent", ResampleRecord(1000, 500, 100), RM::kUnitInches, {{RM::IDC_RES_WIDTH_PCT, "50"}},
         {{RM::IDC_RES_NEW_PIXELS, "500 W  x  250 H"}, {RM::IDC_RES_NEW_DPIX, "100"}, {RM::IDC_RES_NEW_DPIY, "100"},
          {RM::IDC_RES_WIDTH_PCT, "50"}, {RM::IDC_RES_HEIGHT_PCT, "50"}, {RM::IDC_RES_NEW_WIDTH, "5.000"}},
         500, 250, 100, 100},
        // Keeping the pixel count, a new width in cm changes both
        // resolutions; the percentage shows the ratio of the physical widths.
        {"keep size in cm", ResampleRecord(1000, 500, 100, 1), RM::kUnitCm, {{RM::IDC_RES_NEW_WIDTH, "50.8"}},
         {{RM::IDC_RES_ORIG_WIDTH, "25.400"}, {RM::IDC_RES_NEW_WIDTH, "50.8"}, {RM::IDC_RES_NEW_HEIGHT, "25.400"},
          {RM::IDC_RES_NEW_DPIX, "50"}, {RM::IDC_RES_NEW_DPIY, "50"}, {RM::IDC_RES_WIDTH_PCT, "200"},
          {RM::IDC_RES_NEW_PIXELS, "1000 W  x  500 H"}},
         1000, 500, 50, 50},
        // The percentage goes through the width box when the size is kept.
        {"keep size by percent", ResampleRecord(1000, 500, 100, 1), RM::kUnitMm, {{RM::IDC_RES_WIDTH_PCT, "50"}},
         {{RM::IDC_RES_NEW_WIDTH, "127.000"}, {RM::IDC_RES_NEW_DPIX, "200"}, {RM::IDC_RES_NEW_DPIY, "200"},
          {RM::IDC_RES_WIDTH_PCT, "50"}, {RM::IDC_RES_NEW_PIXELS, "1000 W  x  500 H"}},
         1000, 500, 200, 200},
        // A width beyond 9999 pixels stops there.
        {"cap", ResampleRecord(1000, 500, 100, 0, 0, 0, 0), RM::kUnitInches, {{RM::IDC_RES_WIDTH_PCT, "2000"}},
         {{RM::IDC_RES_NEW_PIXELS, "9999 W  x  500 H"}}, 9999, 500, 100, 100},
        {"cap by width", ResampleRecord(1000, 500, 100, 0, 0, 0, 0), RM::kUnitInches, {{RM::IDC_RES_NEW_WIDTH, "250"}},
         {{RM::IDC_RES_NEW_PIXELS, "9999 W  x  500 H"}, {RM::IDC_RES_NEW_WIDTH, "99.990"}}, 9999, 500, 100, 100},
        // A size that follows through the aspect ratio keeps within the cap
        // too; the leading side is brought back to the ratio.
        {"cap through the aspect", ResampleRecord(1000, 4000, 100), RM::kUnitInches, {{RM::IDC_RES_WIDTH_PCT, "400"}},
         {{RM::IDC_RES_NEW_PIXELS, "2499 W  x  9999 H"}}, 2499, 9999, 100, 100},
        {"cap through the aspect, height", ResampleRecord(4000, 1000, 100), RM::kUnitInches, {{RM::IDC_RES_HEIGHT_PCT, "400"}},
         {{RM::IDC_RES_NEW_PIXELS, "9999 W  x  2499 H"}}, 9999, 2499, 100, 100},
        // Arrows step the box in the unit: 0.01 inch, then one dpi.
        {"arrows", ResampleRecord(1000, 500, 100, 0, 0, 0, 0), RM::kUnitInches,
         {{-RM::IDC_RES_SPIN_WIDTH, "-1"}, {-RM::IDC_RES_SPIN_DPIY, "1"}},
         {{RM::IDC_RES_NEW_WIDTH, "10.010"}, {RM::IDC_RES_NEW_PIXELS, "1001 W  x  495 H"}, {RM::IDC_RES_NEW_DPIY, "99"}},
         1001, 495, 100, 99},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        RM model(c.record);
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

// A typed value that takes a size past 9999 pixels is brought within it;
// from then on every box shows what OK applies, the typed box too: the size
// in the unit, both percentages, the pixel count. A value within range stays
// as typed.
TEST(ResampleModel, ACappedValueShowsWhatOkApplies)
{
    struct Case {
        const char* name;
        NVRESAMPLEINFO record;
        int unit;
        int box;
        const char* typed;
        const char *width, *height, *widthPct, *heightPct, *pixels;
        int appliedWidth, appliedHeight;
    };
    const Case cases[] = {
        // 451 x 300 at 72 dpi with the aspect kept, as the main program
        // opens the dialog: 9999 pixels are 138.875 in, the height follows.
        {"width in inches", ResampleRecord(451, 300, 72), RM::kUnitInches, RM::IDC_RES_NEW_WIDTH, "999999",
         "138.875", "92.375", "2217", "2217", "9999 W  x  6651 H", 9999, 6651},
        // The height would take the width past 9999: both stop there.
        {"height in mm", ResampleRecord(1000, 500, 100), RM::kUnitMm, RM::IDC_RES_NEW_HEIGHT, "99999",
         "2539.746", "1269.746", "1000", "1000", "9999 W  x  4999 H", 9999, 4999},
        {"width percentage in cm", ResampleRecord(1000, 500, 100, 0, 0, 0, 0), RM::kUnitCm, RM::IDC_RES_WIDTH_PCT,
         "2000", "253.975", "12.700", "1000", "100", "9999 W  x  500 H", 9999, 500},
        {"height percentage in inches", ResampleRecord(4000, 1000, 100), RM::kUnitInches, RM::IDC_RES_HEIGHT_PCT,
         "400", "99.990", "24.990", "250", "250", "9999 W  x  2499 H", 9999, 2499},
        // The resolution stays as typed; the width it makes is capped.
        {"resolution", ResampleRecord(1000, 500, 100, 0, 0, 0, 0), RM::kUnitInches, RM::IDC_RES_NEW_DPIX, "1500",
         "6.666", "5.000", "67", "100", "9999 W  x  500 H", 9999, 500},
        // Within range the typed text stays while the user types on.
        {"in range", ResampleRecord(1000, 500, 100), RM::kUnitInches, RM::IDC_RES_NEW_WIDTH, "12.5", "12.5",
         "6.250", "125", "125", "1250 W  x  625 H", 1250, 625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RM model(c.record);
        model.Open();
        model.SelectUnit(c.unit);
        model.EditBox(c.box, c.typed);
        EXPECT_EQ(model.Text(RM::IDC_RES_NEW_WIDTH), c.width);
        EXPECT_EQ(model.Text(RM::IDC_RES_NEW_HEIGHT), c.height);
        EXPECT_EQ(model.Text(RM::IDC_RES_WIDTH_PCT), c.widthPct);
        EXPECT_EQ(model.Text(RM::IDC_RES_HEIGHT_PCT), c.heightPct);
        EXPECT_EQ(model.Text(RM::IDC_RES_NEW_PIXELS), c.pixels);
        ASSERT_TRUE(model.CanAccept());
        NVRESAMPLEINFO out = c.record;
        model.Store(out);
        EXPECT_EQ(out.nWidth, c.appliedWidth);
        EXPECT_EQ(out.nHeight, c.appliedHeight);
    }
}

TEST(ResampleModel, MemoryTexts)
{
    EXPECT_EQ(RM::MemoryText(100, 100, 8), "9.766 KB");
    EXPECT_EQ(RM::MemoryText(20, 20, 1), "50 B");
    EXPECT_EQ(RM::MemoryText(50000, 20000, 8), "0.931 GB");   // 1,000,000,000 bytes
    EXPECT_EQ(RM::MemoryText(1000, 1000, 16), "1.907 MB");
    EXPECT_EQ(RM::MemoryText(37, 27, 1), "124 B");            // 124.875 bytes, shown whole
    EXPECT_EQ(RM::MemoryText(8, 125, 8), "0.977 KB");         // 1000 bytes: four digits
    EXPECT_EQ(RM::MemoryText(0, 0, 24), "0 B");
    EXPECT_EQ(RM::MemoryText(std::numeric_limits<double>::quiet_NaN(), 10, 8), "0 B");

    RM model(ResampleRecord(1000, 500, 100));
    model.Open();
    EXPECT_EQ(model.Text(RM::IDC_RES_ORIG_MEM), "1.431 MB");    // 24 bits
    EXPECT_EQ(model.Text(RM::IDC_RES_ORIG_GRAY), "488.281 KB");
    EXPECT_EQ(model.Text(RM::IDC_RES_ORIG_ENGR), "61.035 KB");
    EXPECT_EQ(model.Text(RM::IDC_RES_ORIG_SIM), "1.431 MB");
}

TEST(ResampleModel, SwitchesAndEnables)
{
    // Opened as the main program opens it: both aspect choices are locked.
    RM model(ResampleRecord(1000, 500, 100));
    model.Open();
    EXPECT_FALSE(model.IsEnabled(RM::IDC_RES_KEEP_ASPECT));
    EXPECT_FALSE(model.IsEnabled(RM::IDC_RES_SAME_DPI));
    EXPECT_TRUE(model.IsEnabled(RM::IDC_RES_NEW_WIDTH));
    // In pixels the size and percentage boxes and their arrows are off.
    model.SelectUnitText("pixels");
    for (int id : {RM::IDC_RES_NEW_WIDTH, RM::IDC_RES_NEW_HEIGHT, RM::IDC_RES_WIDTH_PCT, RM::IDC_RES_HEIGHT_PCT,
                   RM::IDC_RES_SPIN_WIDTH, RM::IDC_RES_SPIN_HEIGHT, RM::IDC_RES_SPIN_WIDTH_PCT,
                   RM::IDC_RES_SPIN_HEIGHT_PCT})
        EXPECT_FALSE(model.IsEnabled(id)) << id;
    EXPECT_TRUE(model.IsEnabled(RM::IDC_RES_NEW_DPIX));
    model.Arrow(RM::IDC_RES_SPIN_WIDTH, -1);   // a disabled arrow does nothing
    EXPECT_EQ(model.Text(RM::IDC_RES_NEW_WIDTH), "1000");
    model.SelectUnitText("furlongs");          // an unknown text keeps the unit
    EXPECT_EQ(model.m_nUnit, RM::kUnitPixels);

    // Unlocked: identical resolutions only without keep-aspect; switching
    // keep-aspect on turns identical resolutions on.
    RM free(ResampleRecord(1000, 500, 100, 0, 0, 0, 0));
    free.Open();
    EXPECT_TRUE(free.IsEnabled(RM::IDC_RES_KEEP_ASPECT));
    EXPECT_TRUE(free.IsEnabled(RM::IDC_RES_SAME_DPI));
    free.EditBox(RM::IDC_RES_NEW_DPIX, "300");
    EXPECT_EQ(free.Text(RM::IDC_RES_NEW_DPIY), "100");
    free.ClickCheck(RM::IDC_RES_KEEP_ASPECT);
    EXPECT_TRUE(free.IsChecked(RM::IDC_RES_SAME_DPI));
    EXPECT_FALSE(free.IsEnabled(RM::IDC_RES_SAME_DPI));
    EXPECT_EQ(free.Text(RM::IDC_RES_NEW_DPIY), "300");
    // Keep size puts the original pixel size back; Reiniciar everything.
    free.EditBox(RM::IDC_RES_WIDTH_PCT, "50");
    free.ClickCheck(RM::IDC_RES_KEEP_SIZE);
    EXPECT_EQ(free.Text(RM::IDC_RES_NEW_PIXELS), "1000 W  x  500 H");
    free.Reset();
    EXPECT_EQ(free.Text(RM::IDC_RES_NEW_DPIX), "100");
    EXPECT_EQ(free.Text(RM::IDC_RES_NEW_DPIY), "100");
    EXPECT_TRUE(free.IsChecked(RM::IDC_RES_KEEP_SIZE));
}

TEST(ResampleModel, RefusesSizesAndResolutionsThatAreNotPositive)
{
    const struct {
        const char* name;
        NVRESAMPLEINFO record;
        int id;
        const char* text;
    } cases[] = {
        {"zero dpi", ResampleRecord(1000, 500, 100), RM::IDC_RES_NEW_DPIX, "0"},
        {"empty width", ResampleRecord(1000, 500, 100), RM::IDC_RES_NEW_WIDTH, ""},
        {"zero percent", ResampleRecord(1000, 500, 100), RM::IDC_RES_HEIGHT_PCT, "0"},
        {"tiny width", ResampleRecord(1000, 500, 100), RM::IDC_RES_NEW_WIDTH, "0.0001"},
        {"zero width, size kept", ResampleRecord(1000, 500, 100, 1), RM::IDC_RES_NEW_WIDTH, "0"},
        {"huge dpi, size kept", ResampleRecord(1000, 500, 100, 1), RM::IDC_RES_NEW_WIDTH, "0.00000000001"},
        {"zero original", ResampleRecord(0, 500, 100), RM::IDC_RES_NEW_DPIX, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RM model(c.record);
        model.Open();
        model.EditBox(c.id, c.text);
        EXPECT_FALSE(model.CanAccept());
    }
    for (double v : {0.0, -1.0, 0.9, std::nan(""), std::numeric_limits<double>::infinity(), 3e9}) EXPECT_FALSE(RM::IsAcceptable(v)) << v;
    for (double v : {1.0, 1.5, 0.9999999999999, 9999.0}) EXPECT_TRUE(RM::IsAcceptable(v)) << v;
    EXPECT_EQ(RM::Truncate(1499.9999999999998), 1500);
    EXPECT_EQ(RM::Truncate(1499.6), 1499);
}

TEST(ResampleDialog, RunsThroughTheExport)
{
    // Typing 150 dpi and OK: the record gets the new size and resolution.
    NVRESAMPLEINFO info = ResampleRecord(1000, 500, 100);
    std::string shownSize;
    bool aspectEnabled = true;
    int r = RunModal([&] { return NVDLGResample(&info); }, [&](QWidget* dlg) {
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Redimensionar / Volver a Muestrear Imagen"));
        aspectEnabled = DlgItem(dlg, RM::IDC_RES_KEEP_ASPECT)->isEnabled();
        auto* dpi = DlgItemAs<QLineEdit>(dlg, RM::IDC_RES_NEW_DPIX);
        dpi->setFocus();
        dpi->selectAll();
        QTest::keyClicks(dpi, "150");
        shownSize = DlgItemText(dlg, RM::IDC_RES_NEW_PIXELS);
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
    NVRESAMPLEINFO before = ResampleRecord(800, 600, 72);
    NVRESAMPLEINFO kept = before;
    r = RunModal([&] { return NVDLGResample(&kept); }, [&](QWidget* dlg) {
        ASSERT_TRUE(dlg);
        DlgItemAs<QLineEdit>(dlg, RM::IDC_RES_WIDTH_PCT)->setText(QStringLiteral("50"));
        QTest::mouseClick(DlgItemAs<QPushButton>(dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(r, NVDG_RESULT_CANCEL);
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof before), 0);
}

TEST(ResampleDialog, ControlsFollowTheModel)
{
    CDlgResample dlg(ResampleRecord(1000, 500, 100, 0, 0, 0, 0));
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    // The size boxes take digits and the point only.
    auto* width = dlg.GetDlgItemAs<QLineEdit>(RM::IDC_RES_NEW_WIDTH);
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "12a-.5");
    EXPECT_EQ(width->text(), QStringLiteral("12.5"));
    EXPECT_EQ(width->cursorPosition(), 4);
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_PIXELS), "1250 W  x  500 H");
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_WIDTH_PCT), "125");
    // The pixels unit disables the size boxes.
    auto* units = dlg.GetDlgItemAs<QComboBox>(RM::IDC_RES_UNIT);
    units->setCurrentIndex(RM::kUnitPixels);
    EXPECT_FALSE(width->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(RM::IDC_RES_SPIN_WIDTH)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_WIDTH), "1250");
    units->setCurrentIndex(RM::kUnitInches);
    EXPECT_TRUE(width->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_WIDTH), "12.500");
    // The arrows step the box and run its change.
    auto* arrows = dlg.GetDlgItem(RM::IDC_RES_SPIN_DPIX);
    ASSERT_TRUE(arrows);
    QTest::mouseClick(arrows->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_DPIX), "101");
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_DPIY), "100");
    // Keep aspect checks and locks identical resolutions.
    QTest::mouseClick(dlg.GetDlgItemAs<QCheckBox>(RM::IDC_RES_KEEP_ASPECT), Qt::LeftButton);
    EXPECT_TRUE(dlg.GetDlgItemAs<QCheckBox>(RM::IDC_RES_SAME_DPI)->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(RM::IDC_RES_SAME_DPI)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_DPIY), "101");
    // Reiniciar.
    QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(RM::IDC_RES_RESET), Qt::LeftButton);
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_PIXELS), "1000 W  x  500 H");
    EXPECT_TRUE(GrabWidget(&dlg, "nvdg_resample"));
}

TEST(ResampleDialog, ATypedWidthPastTheLargestSizeShowsTheSizeApplied)
{
    // The tester's steps: inches, 999999 typed into the width, Tab.
    CDlgResample dlg(ResampleRecord(451, 300, 72));
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    auto* width = dlg.GetDlgItemAs<QLineEdit>(RM::IDC_RES_NEW_WIDTH);
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "999999");
    QTest::keyClick(width, Qt::Key_Tab);
    EXPECT_EQ(width->text(), QStringLiteral("138.875"));
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_HEIGHT), "92.375");
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_WIDTH_PCT), "2217");
    EXPECT_EQ(dlg.GetDlgItemText(RM::IDC_RES_NEW_PIXELS), "9999 W  x  6651 H");
    NVRESAMPLEINFO out = ResampleRecord(451, 300, 72);
    dlg.m_model.Store(out);
    EXPECT_EQ(out.nWidth, 9999);
    EXPECT_EQ(out.nHeight, 6651);
}

TEST(ResampleDialog, OkRefusedForZeroResolution)
{
    std::vector<std::string> messages;
    CScopedMessageBoxHandler handler([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    CDlgResample dlg(ResampleRecord(1000, 500, 100));
    const int r = RunModal([&] { return dlg.DoModal(); }, [&](QWidget*) {
        dlg.SetDlgItemText(RM::IDC_RES_NEW_DPIX, "0");
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], CDlgResample::InvalidValuesText());
        // Reiniciar makes the values sound again and OK goes through.
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(RM::IDC_RES_RESET), Qt::LeftButton);
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(messages.size(), 1u);
}
