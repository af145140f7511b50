// Pictures of the three dialogs on the shipped databases, for a person to
// look at (scripts/shots.sh; not CTest tests).
#include "CDlgAdjustColor.h"
#include "CDlgSelectMachine.h"
#include "CDlgSelectMaterial.h"
#include "GrabWidget.h"
#include "NvdgSelectFixtures.h"

#include <QSlider>

#include <gtest/gtest.h>

// Opens the three dialogs one after the other, each with a record that gives it something to show,
// and saves a picture of each through GrabWidget. InitDialog comes before show, so the controls
// are filled when the picture is taken. The databases are copies in a temporary directory.
TEST(NvdgSelectShots, ThreeDialogs)
{
    CTempDir dir;
    CMachine machine(CopyShipped(dir, "nv.mch"));
    ASSERT_TRUE(machine.LoadByName("Arcwright", "AW-2440", 0));
    CDlgSelectMachine machineDlg(&machine);
    ASSERT_TRUE(machineDlg.InitDialog());
    machineDlg.show();
    EXPECT_TRUE(GrabWidget(&machineDlg, "nvdg_select_machine"));

    CMaterial material(CopyShipped(dir, "nv.mtl"));
    ASSERT_TRUE(material.LoadByName("Walnut", 0));
    CDlgSelectMaterial materialDlg(&material);
    ASSERT_TRUE(materialDlg.InitDialog());
    materialDlg.show();
    EXPECT_TRUE(GrabWidget(&materialDlg, "nvdg_select_material"));

    // Not const, because the record takes a char pointer. The string has to outlive the dialog
    // that uses the record.
    std::string picture = ShippedFile("Material/Walnut.bmp");
    NVCOLORADJUST adjust{};
    adjust.fRedTint = 130.0f;
    adjust.fGreenTint = adjust.fBlueTint = adjust.fContrast = 100.0f;
    adjust.fBrightness = 10.0f;
    adjust.pszImagePath = picture.data();
    CDlgAdjustColor colourDlg(&adjust, &adjust);
    ASSERT_TRUE(colourDlg.InitDialog());
    colourDlg.show();
    EXPECT_TRUE(GrabWidget(&colourDlg, "nvdg_select_colour"));
}
