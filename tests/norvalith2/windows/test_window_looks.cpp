// Both windows with a photograph and the cherry material, for a person to
// look at (scripts/shots.sh; not a CTest test).
#include "WindowsTestSupport.h"

#include "CFormScrollBar.h"
#include "CPictureBox.h"
#include "GrabWidget.h"

#include <QListWidget>

using namespace wintest;

namespace {

class WindowShots : public CWindowsTest {};

TEST_F(WindowShots, InputAndMaterialWindowsWithAPhotoAndCherry)
{
    // QPointer becomes null if the window is destroyed, where a raw pointer would dangle
    // unnoticed.
    QPointer<CFrmImage> input = LoadInput();
    ASSERT_TRUE(input);
    // The path must be in answers before the command runs; the InputSlot assertion then stops the
    // test if no image was opened.
    answers.push_back(shelltest::kProgramDir + "SAMPLES/BIGPHOTO.BMP");
    input->OpenImageCommand();
    ASSERT_NE(Program().InputSlot, 0);
    EXPECT_TRUE(input->Picture().isVisible());
    EXPECT_TRUE(GrabWidget(input, "v2_input_photo"));
    input->SelectMaterialCommand();
    input->Ctl<QListWidget>("lstMaterial")->setCurrentRow(ListRowOf("Cherry"));
    EXPECT_TRUE(GrabWidget(input, "v2_input_material_list"));
    input->MaterialOk();

    input->ModifyMaterialCommand();
    RunDeferredDeletes();
    // The cast gives null for a null pointer as well as for a form of another class, so one
    // assertion covers both.
    auto* material = qobject_cast<CFrmMaterial*>(FindForm("frmMaterial"));
    ASSERT_TRUE(material);
    EXPECT_TRUE(GrabWidget(material, "v2_material_list"));
    // The row is looked up by name, so the choice does not depend on the list's order.
    material->Ctl<QListWidget>("lstMaterial")->setCurrentRow(ListRowOf("Cherry"));
    material->AcceptMaterial();
    EXPECT_TRUE(material->SampleBox().isVisible());
    material->Bar(3).SetValue(140);
    EXPECT_TRUE(GrabWidget(material, "v2_material_cherry"));
}

}  // namespace
