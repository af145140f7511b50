// The material modification window: choosing a material, the five colour
// bars on the 225 x 225 sample, Reset, Reselect, and leaving with the
// adjusted sample and the bar values.
#include "WindowsTestSupport.h"

#include "CFormScrollBar.h"
#include "CPictureBox.h"
#include "CTextBox.h"

#include <QListWidget>

#include "PopupTestSupport.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>

using namespace wintest;

namespace {

std::string Upper(std::string s)
{
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

class MaterialWindow : public CWindowsTest {
protected:
    void LoadWindow()
    {
        window = qobject_cast<CFrmMaterial*>(CFrmMaterial::LoadNew());
        ASSERT_TRUE(window);
    }

    void Accept(const std::string& text)
    {
        const int row = ListRowOf(text);
        ASSERT_GE(row, 0) << text;
        window->Ctl<QListWidget>("lstMaterial")->setCurrentRow(row);
        window->AcceptMaterial();
    }

    void SetBars(int b, int c, int r, int g, int bl)
    {
        const int v[5] = {b, c, r, g, bl};
        for (int i = 1; i <= 5; ++i) window->Bar(i).SetValue(v[i - 1]);
    }

    static bool SameRegion(const nv2::ByteImage3& a, const nv2::ByteImage3& b)
    {
        return a.Width() == b.Width() && a.Height() == b.Height() &&
               std::equal(a.Data(), a.Data() + 3 * std::size_t(a.Width()) * a.Height(), b.Data());
    }

    QPointer<CFrmMaterial> window;
};

TEST_F(MaterialWindow, AcceptingAMaterialShowsItsPictureAndTheNeutralSample)
{
    LoadWindow();
    EXPECT_FALSE(window->Control("cmdAutoProcess")->isEnabled());
    Accept("Cherry");
    CProgram& p = Program();
    ASSERT_NE(p.SampleSlot, 0);
    EXPECT_EQ(p.SampleSlot, p.Material.SampleSlot);
    EXPECT_TRUE(window->MaterialBox().isVisible());
    EXPECT_TRUE(window->SampleBox().isVisible());
    EXPECT_TRUE(window->Control("fraAdjust")->isVisible());
    EXPECT_FALSE(window->Control("lstMaterial")->isVisible());
    EXPECT_TRUE(window->Control("cmdAutoProcess")->isEnabled());
    EXPECT_TRUE(SameRegion(p.Material.SimPixels, p.Material.MaterialPixels));
    // The sample box shows the region's bottom-left pixel at its row
    // RegionHeight - 1 from the top.
    const auto& m = p.Material;
    const QImage shown = window->SampleBox().Image();
    const QRgb px = shown.pixel(0, m.RegionHeight - 1);
    EXPECT_EQ(qBlue(px), m.MaterialPixels.At(1, 1, 1));
    EXPECT_EQ(qRed(px), m.MaterialPixels.At(1, 1, 3));
}

TEST_F(MaterialWindow, BarsScaleAndShiftTheSample)
{
    LoadWindow();
    Accept("Cherry");
    const auto& m = Program().Material;
    // Brightness 100 with contrast 0: every channel 100.
    SetBars(100, 0, 100, 100, 100);
    bool all100 = true;
    for (int y = 1; y <= m.RegionHeight; ++y)
        for (int x = 1; x <= m.RegionWidth; ++x)
            for (int c = 1; c <= 3; ++c) all100 = all100 && m.SimPixels.At(x, y, c) == 100;
    EXPECT_TRUE(all100);
    EXPECT_EQ(window->Ctl<CTextBox>("txtAdjust", 1)->text(), QStringLiteral("100"));
    EXPECT_EQ(window->Ctl<CTextBox>("txtAdjust", 2)->text(), QStringLiteral("-1.00"));
    // Red tint 200 with contrast 200: red gain 4, inputs of 64 and up burn out.
    SetBars(0, 200, 200, 100, 100);
    for (int v : {0, 63, 64, 200}) EXPECT_EQ(m.ColorLUT.At(3, v), std::min(255, 4 * v)) << v;
    EXPECT_EQ(m.ColorLUT.At(2, 100), 200);
    // Brightness -100: inputs up to 100 become 0.
    SetBars(-100, 100, 100, 100, 100);
    EXPECT_EQ(m.ColorLUT.At(1, 100), 0);
    EXPECT_EQ(m.ColorLUT.At(1, 101), 1);
}

TEST_F(MaterialWindow, ValueTexts)
{
    EXPECT_EQ(CFrmMaterial::ValueText(1, -35), "-35");
    EXPECT_EQ(CFrmMaterial::ValueText(2, 100), "0.00");
    EXPECT_EQ(CFrmMaterial::ValueText(3, 200), "1.00");
    EXPECT_EQ(CFrmMaterial::ValueText(4, 0), "-1.00");
    EXPECT_EQ(CFrmMaterial::ValueText(5, 135), "0.35");
}

TEST_F(MaterialWindow, ResetAppliesOnceAfterAllFiveBars)
{
    LoadWindow();
    Accept("Cherry");
    SetBars(40, 150, 60, 120, 180);
    const int before = window->AdjustmentCount();
    window->ResetCommand();
    EXPECT_EQ(window->AdjustmentCount(), before + 1);
    EXPECT_TRUE(SameRegion(Program().Material.SimPixels, Program().Material.MaterialPixels));
    EXPECT_EQ(window->Ctl<CTextBox>("txtAdjust", 3)->text(), QStringLiteral("0.00"));
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(window->Bar(i).isEnabled());
}

TEST_F(MaterialWindow, ReselectKeepsTheBarsAndShowsTheNewSampleAdjusted)
{
    LoadWindow();
    Accept("Cherry");
    SetBars(30, 100, 100, 100, 100);
    window->ReselectCommand();
    EXPECT_EQ(Program().SampleSlot, 0);
    EXPECT_TRUE(window->Control("lstMaterial")->isVisible());
    EXPECT_FALSE(window->Control("cmdAutoProcess")->isEnabled());
    EXPECT_EQ(window->Bar(1).Value(), 30);
    Accept("Hard Maple");
    const auto& m = Program().Material;
    // The sample as the full pass will use it: brightness 30 applied.
    EXPECT_EQ(m.SimPixels.At(1, 1, 2), std::min(255, m.MaterialPixels.At(1, 1, 2) + 30));
    EXPECT_FALSE(SameRegion(m.SimPixels, m.MaterialPixels));
}

TEST_F(MaterialWindow, LeavingHandsOnTheAdjustedSampleAndTheBarValues)
{
    struct Case {
        int bars[5];
        std::int16_t adjusted;
        MainWindow next;
    };
    for (const Case& c : {Case {{0, 100, 100, 100, 100}, 0, MainWindow::Results},
                          Case {{-20, 110, 100, 90, 100}, -1, MainWindow::Process}}) {
        LoadWindow();
        Accept("Cherry");
        SetBars(c.bars[0], c.bars[1], c.bars[2], c.bars[3], c.bars[4]);
        CProgram& p = Program();
        const nv2::ByteImage3 adjusted = p.Material.SimPixels;
        loaded.clear();
        if (c.next == MainWindow::Results) window->AutoProcessCommand();
        else window->InteractiveProcessCommand();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0], c.next);
        EXPECT_TRUE(SameRegion(p.Material.MaterialPixels, adjusted));
        EXPECT_EQ(p.Session.CurrentParams.ColorAdjusted, c.adjusted);
        EXPECT_EQ(p.Material.ColorAdjustedFlag, c.adjusted);
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(p.Session.CurrentParams.ColorAdjust(i), c.bars[i - 1]);
        EXPECT_NE(p.SampleSlot, 0);   // the picture stays open for the pass
        RunDeferredDeletes();
        EXPECT_TRUE(window.isNull());
    }
}

// The full pass from the material window: the bars' adjustment reaches
// the simulation whichever bar moved.
class MaterialWindowPass : public MaterialWindow {
protected:
    void SetUp() override
    {
        MaterialWindow::SetUp();
        SetWindowLoader(MainWindow::Results, [] { return CFrmEngrave::LoadNew(); });
        Program().Session.SimulationOption = -1;
        photo = WriteGray("Photo.bmp", 120, 90);
    }

    // The simulation image's bytes after Auto Process from the material
    // window with Cherry and the given brightness (the other bars neutral).
    std::vector<std::uint8_t> SimulationWithBrightness(int brightness)
    {
        CProgram& p = Program();
        QPointer<CFrmImage> input = LoadInput();
        if (!input) return {};
        answers.push_back(photo);
        input->OpenImageCommand();
        input->ModifyMaterialCommand();
        RunDeferredDeletes();
        window = qobject_cast<CFrmMaterial*>(FindForm("frmMaterial"));
        if (!window) return {};
        Accept("Cherry");
        window->Bar(1).SetValue(brightness);
        window->AutoProcessCommand();
        RunDeferredDeletes();
        QPointer<CForm> results = FindForm("frmEngrave");
        if (!results || p.StageSlots[nv2::kStageSimulation] <= 0) return {};
        std::vector<std::uint8_t> bytes = ReadAll(p.Slots.Slot(p.StageSlots[nv2::kStageSimulation]).FilePath);
        // Back to no image and no material picture for the next pass.
        results->Unload();
        RunDeferredDeletes();
        p.Slots.DeleteTempImages(p.StageSlots, p.InputSlot);
        p.Slots.CloseImage(p.InputSlot);
        p.InputSlot = 0;
        p.Slots.CloseImage(p.SampleSlot);
        p.Material.SampleSlot = p.SampleSlot = 0;
        return bytes;
    }

    std::string photo;
};

TEST_F(MaterialWindowPass, ABrightnessAloneCountsAsAnAdjustmentAndThePassAppliesIt)
{
    const std::vector<std::uint8_t> plain = SimulationWithBrightness(0);
    EXPECT_EQ(Program().Session.CurrentParams.ColorAdjusted, 0);
    const std::vector<std::uint8_t> brighter = SimulationWithBrightness(40);
    EXPECT_EQ(Program().Session.CurrentParams.ColorAdjusted, -1);
    EXPECT_EQ(Program().Session.CurrentParams.ColorAdjust(1), 40);
    ASSERT_EQ(plain.size(), brighter.size());
    ASSERT_GT(plain.size(), 54u);
    // The burn scales the material down, so a brighter material is at least
    // as bright everywhere under the same burn, and clearly brighter on
    // average.
    std::int64_t gain = 0;
    int darker = 0;
    for (std::size_t i = 54; i < plain.size(); ++i) {
        gain += brighter[i] - plain[i];
        darker += brighter[i] < plain[i];
    }
    EXPECT_EQ(darker, 0);
    EXPECT_GT(gain / static_cast<std::int64_t>(plain.size() - 54), 10);
}

// Material files of a copied program folder.
class MaterialFilesWindow : public MaterialWindow {
protected:
    void SetUp() override
    {
        MaterialWindow::SetUp();
        shelltest::CopyProgramFolder(app.Path());
        Prepare(UseProgramFolder(app.Path().string() + "/"));
    }

    std::filesystem::path MaterialFile(const std::string& name) const { return app.Path() / "MATERIAL" / name; }

    CTempDir app;
};

TEST_F(MaterialFilesWindow, AWidePictureFillsAShorterRegion)
{
    BmpSpec spec;
    spec.width = 300;
    spec.height = 150;
    spec.bits = 24;
    // The upper half (stored rows 76..150) light, the lower half dark.
    WriteAll(MaterialFile("CHERRY.BMP").string(),
             MakeBmp(spec, [](int r, int) { return std::uint8_t(r > 75 ? 200 : 50); }));
    LoadWindow();
    Accept("Cherry");
    const auto& m = Program().Material;
    EXPECT_EQ(m.RegionWidth, 225);
    EXPECT_EQ(m.RegionHeight, 112);
    EXPECT_FLOAT_EQ(m.SampleRect.Scale, 0.75f);
    // The region fills the box's top; below it the box is cleared.
    const QImage shown = window->SampleBox().Image();
    EXPECT_EQ(qRed(shown.pixel(10, 5)), 200);
    EXPECT_EQ(qRed(shown.pixel(10, 100)), 50);
    EXPECT_EQ(qRed(shown.pixel(10, 200)), window->SampleBox().BackColor().red());
    // The picture the same way up in its own box.
    const QImage picture = window->MaterialBox().Image();
    EXPECT_EQ(qRed(picture.pixel(10, 5)), 200);
    EXPECT_EQ(qRed(picture.pixel(10, picture.height() - 5)), 50);
}

TEST_F(MaterialFilesWindow, AMissingPictureOrDataFileIsReportedByName)
{
    struct Case {
        const char* removed;
    };
    for (const Case& c : {Case {"CHERRY.BMP"}, Case {"CHERRY.DAT"}}) {
        SCOPED_TRACE(c.removed);
        const auto saved = MaterialFile(std::string(c.removed) + ".keep");
        std::filesystem::rename(MaterialFile(c.removed), saved);
        LoadWindow();
        const auto before = Program().Session.CurrentMaterial.MaterialName;
        CMsgBoxScript boxes {IDOK};
        Accept("Cherry");
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_NE(Upper(boxes.Calls()[0].text).find(c.removed), std::string::npos) << boxes.Calls()[0].text;
        EXPECT_TRUE(window->Control("lstMaterial")->isVisible());
        EXPECT_FALSE(window->Control("cmdAutoProcess")->isEnabled());
        if (std::string(c.removed) == "CHERRY.DAT") {
            EXPECT_EQ(Program().Session.CurrentMaterial.MaterialName, before);
        }
        std::filesystem::rename(saved, MaterialFile(c.removed));
        window->Unload();
        RunDeferredDeletes();
    }
}

}  // namespace

namespace {

// Every control of the window, and the window itself, answers a "?" drop
// with a number whose pop-up text is shipped: the toolbar, the list, the two
// pictures, the adjustment bars (their labels and value boxes showing the
// bar's), Reset and the status panels.
TEST_F(MaterialWindow, EveryNumberADropCanShowHasItsText)
{
    LoadWindow();
    Accept("Cherry");
    const std::set<int> numbers = ExpectEveryHelpNumberHasItsText(*window, Program().PopupHelpFile);
    EXPECT_EQ(window->HelpNumber(), 220);
    // The labels and value boxes of a bar show the bar's pop-up.
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const std::optional<int> bar = CForm::HelpNumberFor(window->Control("hsbAdjust", i));
        ASSERT_TRUE(bar);
        EXPECT_EQ(CForm::HelpNumberFor(window->Control("lblAdjust", i)), bar);
        EXPECT_EQ(CForm::HelpNumberFor(window->Control("txtAdjust", i)), bar);
    }
    // 220, 2201-2213 and the four status panels.
    EXPECT_EQ(numbers.size(), 18u);
}

}  // namespace
