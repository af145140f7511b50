// A new user's way to the process window: the first-run window defines a
// machine, a 300-dpi photograph is opened, a material chosen, and the
// process window opens with the material's settings fitted to that machine
// (its lens, the resolution nearest to the set's, power and speed refitted
// to the laser and its maximum speed), the machine line of the status bar
// naming them; and the 'Always Use' warnings when the machine's own choice
// is not among its lists.
#include "CFormScrollBar.h"
#include "CFrmWelcome.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "GrabWidget.h"
#include "ProcessTestSupport.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

using namespace wintest;

namespace {

class MachineFitScenario : public CWindowsTest {
protected:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        CProgram& p = Program();
        // A first run: no session file, so Cherry's settings and no machine.
        p.Session.LoadSession(p.Folders, false);
        SetWindowLoader(MainWindow::Process, [] { return CFrmProcess::LoadNew(); });
    }

    // The first-run window takes the first machine of the shipped library,
    // the Kestrel KP-25 (30 inches/second, resolutions 1000, 600, 500, 300
    // and 250, lenses .003 and .005), with 40 watts typed for its laser.
    CFrmImage* FirstRun()
    {
        WhenShown("frmWelcome", [](CForm* f) {
            auto* welcome = static_cast<CFrmWelcome*>(f);
            welcome->Ctl<CTextBox>("txtWatts")->setText(QStringLiteral("40"));
            welcome->OkClicked();
        });
        return LoadInput();
    }

    // The photograph and Cherry in the input window.
    void PhotoAndCherry(CFrmImage& input)
    {
        answers.push_back(WriteGray("Portrait.bmp", 320, 240, 300));
        input.OpenImageCommand();
        input.SelectMaterialCommand();
        input.Ctl<QListWidget>("lstMaterial")->setCurrentRow(ListRowOf("Cherry"));
        input.MaterialOk();
    }

    CFrmProcess* Interactive(CFrmImage& input)
    {
        input.InteractiveProcessCommand();
        RunDeferredDeletes();
        return qobject_cast<CFrmProcess*>(FindForm("frmProcess"));
    }
};

}  // namespace

TEST_F(MachineFitScenario, TheMaterialsSettingsAreFittedToTheNewMachine)
{
    CProgram& p = Program();
    ASSERT_EQ(p.Session.MachineDefined, 0);
    QPointer<CFrmImage> input = FirstRun();
    ASSERT_TRUE(input);
    const nv2::MachineRecord& m = p.Session.CurrentMachine;
    ASSERT_EQ(p.Session.MachineDefined, -1);
    ASSERT_EQ(m.MachineName.Trimmed(), "Kestrel KP-25");
    EXPECT_EQ(m.LaserWatts, 40.0f);
    EXPECT_EQ(p.Session.MaximizePower, -1);   // under 50 watts

    CMsgBoxScript boxes;
    PhotoAndCherry(*input);
    ASSERT_NE(p.InputSlot, 0);
    EXPECT_TRUE(boxes.Calls().empty());

    // Cherry's set was made for 40 watts at 40 inches/second, 60 % power
    // and 50 % speed, 300 dpi on a 300-dpi image and a .005 lens. The
    // machine has 40 watts but only 30 inches/second: the energy per inch,
    // power x watts / (maximum speed x speed), is kept with the power at
    // its maximum, 60 x 40 / (40 x 50) = P x 40 / (30 x S) with S 100 %:
    // P = 90 %. Resolution and lens are the machine's 300 dpi and .005.
    const nv2::ParameterRecord& r = p.Session.CurrentParams;
    EXPECT_EQ(r.LaserWatts, 40.0f);
    EXPECT_EQ(r.MaxSpeed, 30.0f);
    EXPECT_EQ(r.EngraveDpi, 300);
    EXPECT_EQ(r.ImageDpi, 300);
    EXPECT_EQ(r.LensSpot, 0.005f);
    EXPECT_NEAR(r.PowerPercent, 90.0, 1e-3);
    EXPECT_NEAR(r.SpeedPercent, 100.0, 1e-3);
    EXPECT_EQ(m.DpiIndex, 4);
    EXPECT_EQ(m.LensIndex, 2);

    // The machine line of the status bar names them.
    auto* status = input->Ctl<CSSPanel>("pnlStatMat");
    emit status->Click();
    EXPECT_EQ(status->Caption().toStdString(), "Kestrel KP-25 (40 watts, .005 Lens, 300 dpi) 90% Pwr  100% Spd   ");

    CFrmProcess* f = Interactive(*input);
    ASSERT_TRUE(f);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(f->Ctl<QComboBox>("cmbDPI")->currentText(), QStringLiteral("300"));
    EXPECT_EQ(f->Ctl<QComboBox>("cmbLens")->currentText(), QStringLiteral(".005"));
    EXPECT_EQ(f->Ctl<CFormScrollBar>("vsbPower")->Value(), 9000);
    EXPECT_EQ(f->Ctl<CFormScrollBar>("vsbSpeed")->Value(), 10000);
    EXPECT_EQ(f->Engine().Laser.Engraver.EngraverDpi, 300.0f);
    EXPECT_EQ(f->Engine().Laser.Engraver.EngraverLens, 0.005f);
    // The engraver panel with the fitted settings (a click on the
    // Simulation stage), for a look.
    QTest::mouseClick(f->Control("pnlF", 6), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(f->CurrentPanel(), 5);
    EXPECT_TRUE(f->Control("pnlP", 5)->isVisible());
    EXPECT_TRUE(GrabWidget(f, "v2_process_after_machine_fit"));
}

TEST_F(MachineFitScenario, AnAlwaysUseValueTheMachineDoesNotListIsWarnedAbout)
{
    CProgram& p = Program();
    QPointer<CFrmImage> input = FirstRun();
    ASSERT_TRUE(input);
    PhotoAndCherry(*input);
    // 'Always Use' values the machine's lists do not hold, as a machine
    // file written elsewhere may bring them: 400 dpi lies as near to 500 as
    // to 300 (the first listed wins), a .02 lens nearest to .005 (lenses
    // are told apart by a squared difference above .0001).
    nv2::MachineRecord& m = p.Session.CurrentMachine;
    m.AlwaysUseDpi = 400;
    m.AlwaysUseLens = 0.02f;
    CMsgBoxScript boxes {IDOK, IDOK};
    CFrmProcess* f = Interactive(*input);
    ASSERT_TRUE(f);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].caption, "'Always Use'  dpi NOT Consistent with Machine dpi's");
    EXPECT_EQ(boxes.Calls()[0].text.rfind("There is an inconsistency between the  'Always Use' machine dpi", 0), 0u);
    EXPECT_EQ(boxes.Calls()[1].caption, "Default Lens Spot Size NOT Consistent with Machine Spot Sizes");
    EXPECT_EQ(f->Ctl<QComboBox>("cmbDPI")->currentText(), QStringLiteral("500"));
    EXPECT_EQ(f->Ctl<QComboBox>("cmbLens")->currentText(), QStringLiteral(".005"));
    // 500 dpi instead of 300 puts 5/3 of the energy into the image: with
    // the power kept at its maximum the speed cannot rise above 100 %, so
    // the power falls to 90 x 3/5 = 54 %.
    EXPECT_NEAR(p.Session.CurrentParams.PowerPercent, 54.0, 1e-3);
    EXPECT_NEAR(p.Session.CurrentParams.SpeedPercent, 100.0, 1e-3);
    EXPECT_EQ(f->Ctl<CFormScrollBar>("vsbPower")->Value(), 5400);
}
