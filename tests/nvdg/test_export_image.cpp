/*
 * Checks how the image export dialog turns a record into radio buttons and check boxes and back
 * again. The model is tested alone first, through Load, then Accept, then Store. The dialog is
 * then run through the exported function, with RunModal's second callable inspecting and clicking
 * it while the call is still in progress. Throughout, the radio ids run on from IDC_EXP_ENGRAVED
 * in the order of the image kinds: 0 engraved, 1 grayscale, 2 simulated, 3 original.
 */
#include "CDlgExportImage.h"
#include "CDlgExportImageModel.h"
#include "DialogTestSupport.h"
#include "GrabWidget.h"
#include "NvdgExports.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using M = CDlgExportImageModel;

// Fields without a parameter are zero, and both mirrors are off unless asked for.
NVEXPORTIMAGEINFO Record(int kind, int engraved, int simulated, int mirrorH = 0, int mirrorV = 0)
{
    NVEXPORTIMAGEINFO r{};
    r.nImageKind = kind;
    r.bEngravedEnabled = engraved;
    r.bSimulatedEnabled = simulated;
    r.bMirrorHorizontal = mirrorH;
    r.bMirrorVertical = mirrorV;
    return r;
}

}  // namespace

TEST(ExportImageModel, CheckedAndEnabledChoices)
{
    const struct {
        int kind, engraved, simulated;
        int checked;
        // Indexed by image kind. Only entries 0 and 2 follow the record's flags; grayscale and
        // original stay enabled in each case.
        bool enabled[4];
    } cases[] = {
        // A session without processed images: only grayscale and original.
        {3, 0, 0, M::IDC_EXP_ORIGINAL, {false, true, false, true}},
        {0, 1, 1, M::IDC_EXP_ENGRAVED, {true, true, true, true}},
        {2, 1, 0, M::IDC_EXP_SIMULATED, {true, true, false, true}},   // a disabled kind stays checked
        // A kind outside 0..3 checks "Original", which is always there.
        {-1, 1, 1, M::IDC_EXP_ORIGINAL, {true, true, true, true}},
        {4, 0, 0, M::IDC_EXP_ORIGINAL, {false, true, false, true}},
        {-2036, 0, 1, M::IDC_EXP_ORIGINAL, {false, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        M model;
        model.Load(Record(c.kind, c.engraved, c.simulated));
        EXPECT_EQ(model.CheckedRadio(), c.checked);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(model.IsRadioEnabled(M::IDC_EXP_ENGRAVED + i), c.enabled[i]) << i;
        // OK without another pick returns a kind of 0..3.
        model.Accept(model.CheckedRadio(), false, false);
        // The output starts with the incoming kind, so an odd one such as -1 must really be
        // overwritten by Store to come out as 3.
        NVEXPORTIMAGEINFO out = Record(c.kind, c.engraved, c.simulated);
        model.Store(out);
        // The id's offset from the first radio is the kind: a disabled but checked simulated
        // choice still returns 2, and kind 4 returns 3.
        EXPECT_EQ(out.nImageKind, c.checked - M::IDC_EXP_ENGRAVED);
    }
}

TEST(ExportImageDialog, UnprocessedSessionThroughTheExport)
{
    NVEXPORTIMAGEINFO info = Record(3, 0, 0, 0, 1);
    // Filled while the dialog is open and checked after it has closed, when its widgets may no
    // longer be used.
    bool enabled[4] = {};
    bool checked[4] = {};
    int r = RunModal([&] { return NVDLGExportImage(&info); }, [&](QWidget* dlg) {
        // A failed ASSERT leaves only this lambda, so the checks after RunModal still run.
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Guardar Im\u00e1genes"));
        for (int i = 0; i < 4; ++i) {
            enabled[i] = DlgItem(dlg, M::IDC_EXP_ENGRAVED + i)->isEnabled();
            checked[i] = DlgItemAs<QRadioButton>(dlg, M::IDC_EXP_ENGRAVED + i)->isChecked();
        }
        EXPECT_TRUE(DlgItemAs<QCheckBox>(dlg, M::IDC_EXP_MIRROR_V)->isChecked());
        EXPECT_FALSE(DlgItemAs<QCheckBox>(dlg, M::IDC_EXP_MIRROR_H)->isChecked());
        // Pick grayscale, mirror horizontally, clear the vertical mirror.
        QTest::mouseClick(DlgItemAs<QRadioButton>(dlg, M::IDC_EXP_GRAYSCALE), Qt::LeftButton);
        QTest::mouseClick(DlgItemAs<QCheckBox>(dlg, M::IDC_EXP_MIRROR_H), Qt::LeftButton);
        QTest::mouseClick(DlgItemAs<QCheckBox>(dlg, M::IDC_EXP_MIRROR_V), Qt::LeftButton);
        // Picking grayscale must have released the original choice, since the four radios exclude
        // one another.
        EXPECT_FALSE(DlgItemAs<QRadioButton>(dlg, M::IDC_EXP_ORIGINAL)->isChecked());
        QTest::mouseClick(DlgItemAs<QPushButton>(dlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, NVDG_RESULT_OK);
    EXPECT_FALSE(enabled[0]);
    EXPECT_TRUE(enabled[1]);
    EXPECT_FALSE(enabled[2]);
    EXPECT_TRUE(enabled[3]);
    EXPECT_TRUE(checked[3]);
    EXPECT_FALSE(checked[0] || checked[1] || checked[2]);
    EXPECT_EQ(info.nImageKind, 1);
    EXPECT_EQ(info.bMirrorHorizontal, 1);
    EXPECT_EQ(info.bMirrorVertical, 0);
    // The enabled flags are input only; OK leaves them as the caller set them.
    EXPECT_EQ(info.bEngravedEnabled, 0);

    // "Salir" changes nothing.
    const NVEXPORTIMAGEINFO before = Record(0, 1, 1, 1, 0);
    NVEXPORTIMAGEINFO kept = before;
    r = RunModal([&] { return NVDLGExportImage(&kept); }, [&](QWidget* dlg) {
        ASSERT_TRUE(dlg);
        // Without a changed choice, the comparison below could not tell a cancel from an OK.
        QTest::mouseClick(DlgItemAs<QRadioButton>(dlg, M::IDC_EXP_SIMULATED), Qt::LeftButton);
        QTest::mouseClick(DlgItemAs<QPushButton>(dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(r, NVDG_RESULT_CANCEL);
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof before), 0);

    // An image kind out of range comes back as a valid choice, never negative.
    NVEXPORTIMAGEINFO odd = Record(9, 1, 1);
    r = RunModal([&] { return NVDLGExportImage(&odd); }, [&](QWidget* dlg) {
        ASSERT_TRUE(dlg);
        QTest::mouseClick(DlgItemAs<QPushButton>(dlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, NVDG_RESULT_OK);
    // Kind 9 opened with the original checked, so a plain OK returns 3 and not the 9 that came in.
    EXPECT_EQ(odd.nImageKind, 3);
}

// A picture for a person to look at (scripts/shots.sh; not a CTest test).
TEST(ExportImageShots, TheDialog)
{
    // Engraved is checked, simulated is disabled and one mirror is set, so the picture shows the
    // controls in their different states.
    CDlgExportImage dlg(Record(0, 1, 0, 1, 0));
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    EXPECT_TRUE(GrabWidget(&dlg, "nvdg_export_image"));
}
