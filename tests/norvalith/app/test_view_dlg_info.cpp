// The information panel and the parameter summary panel: the texts each
// shows for a table of sessions.
#include "PanelTestSupport.h"

#include "CNVViewDlgInfo.h"
#include "CNVViewDlgPrms.h"
#include "ShellTestSupport.h"

#include <QAbstractButton>

namespace {

// Looks the control up on the scrolled page when the form has one, else on the form itself, and
// returns its text by id.
std::string ItemText(const QWidget* form, int id)
{
    // The panels keep their controls on the page they scroll.
    const QWidget* page = form->findChild<QWidget*>(QStringLiteral("nvFormPage"));
    return CFormBuilder::GetItemText(CFormBuilder::FindItem(page ? page : form, id));
}

}  // namespace

// One panel serves every case, so a text that a refresh failed to rewrite would still show the
// previous case and fail.
TEST_F(PanelTest, TheInformationPanelShowsTheImageAndMachineFacts)
{
    struct Case {
        const char* what;
        std::string path;
        int width, height, dpiX, dpiY;
        float power, spot, speed;
        int machineDpi;
        // 1027, 1030, 1010, 1009, 1029, 1011, 1020, 1019, 1034, 1033
        const char* texts[10];
    };
    // Each axis is divided by its own resolution: 600 / 200 gives 3.000 in and 400 / 100 gives
    // 4.000 in. A resolution of 0 divides by 1, so 3 pixels read 3.000 in, yet box 1009 still
    // shows the stored 0. The watts are cut, not rounded (39.9 shows 39), while the speed is
    // rounded to two decimals.
    const Case cases[] = {
        {"no image", "", 0, 0, 0, 0, 39.9f, 0.003f, 80.0f, 500,
         {"No Image Selected", "0", "0", "0", "0.000 W x 0.000 H (in)", "0 W x 0 H (pix)",
          "Corvanta: Mini 24 (39 watt)", "0.0030", "80.00", "500"}},
        {"a photo", "/photos/cat.bmp", 600, 400, 200, 100, 40.0f, 0.0125f, 12.345f, 1000,
         {"/photos/cat.bmp", "600", "400", "200", "3.000 W x 4.000 H (in)", "600 W x 400 H (pix)",
          "Corvanta: Mini 24 (40 watt)", "0.0125", "12.35", "1000"}},
        {"no resolution counts as 1", "/p/ä x.bmp", 3, 2, 0, 0, 0.5f, 0.0f, 0.0f, 0,
         {"/p/ä x.bmp", "3", "2", "0", "3.000 W x 2.000 H (in)", "3 W x 2 H (pix)",
          "Corvanta: Mini 24 (0 watt)", "0.0000", "0.00", "0"}},
    };
    CNVViewDlgInfo info;
    m_doc->AddView(&info);
    info.OnInitialUpdate();
    // Same order as Case::texts, since the two arrays are matched by index.
    const int ids[10] = {1027, 1030, 1010, 1009, 1029, 1011, 1020, 1019, 1034, 1033};
    for (const Case& c : cases) {
        m_doc->m_strImagePath = c.path;
        m_doc->m_nWidth = c.width;
        m_doc->m_nHeight = c.height;
        m_doc->m_nDpiX = c.dpiX;
        m_doc->m_nDpiY = c.dpiY;
        // A reference into the session, so these writes change the machine itself; the panel is
        // compared only after RefreshViews.
        CMachine& m = m_doc->m_machine;
        m.m_strMake = "Corvanta";
        m.m_strModel = "Mini 24";
        m.m_fPower = c.power;
        m.m_fSpotSize = c.spot;
        m.m_fMaxSpeed = c.speed;
        m.m_nDpi = c.machineDpi;
        m_doc->RefreshViews();
        for (int k = 0; k < 10; ++k) EXPECT_EQ(info.GetDlgItemText(ids[k]), c.texts[k]) << c.what << " " << ids[k];
        // The expected text comes from the session's own getters, so these two lines check that
        // the panel passes them on, not that the values are right.
        EXPECT_EQ(info.GetDlgItemText(1028), std::to_string(m_doc->GetBitsPerPixel(true))) << c.what;
        EXPECT_EQ(info.GetDlgItemText(1004), m_doc->GetSizeText(true)) << c.what;
    }
    // The session outlives this local panel, so it must drop its pointer before the panel is
    // destroyed.
    m_doc->RemoveView(&info);
}

TEST_F(PanelTest, TheParameterPanelShowsTheCurrentSetUnchanged)
{
    struct Case {
        const char* what;
        int screenMix, polarity, mirror;
        float power;
        // 1022, 1025, 1019
        const char* texts[3];
        bool polarityOn, mirrorOn;
    };
    // Box 1025 shows 100 minus the mix without clamping: 30 gives 70 and 130 gives -30. Power is
    // rounded here, 37.5 to 38. Polarity is on only at 1, whereas a mirror value of 3 counts as
    // on.
    const Case cases[] = {
        {"mix 30", 30, 1, 0, 60.0f, {"30", "70", "60"}, true, false},
        {"mix above 100", 130, 0, 3, 37.5f, {"130", "-30", "38"}, false, true},
        {"polarity 2 is off", 0, 2, 1, 0.4f, {"0", "100", "0"}, false, true},
    };
    CNVViewDlgPrms prms;
    m_doc->AddView(&prms);
    prms.OnInitialUpdate();
    for (const Case& c : cases) {
        CParameterSet& p = m_doc->m_params;
        p.m_nScreenMix = c.screenMix;
        p.m_nReversePolarity = c.polarity;
        p.m_bMirror = c.mirror;
        p.m_fPowerPercent = c.power;
        p.m_bGrayAdjust = 1;
        p.m_bEnhanceEdges = 0;
        // Taken before the refresh: the interactive panel stores the rounded power on an update,
        // so a power of 37.5 would expose the same write here.
        const CParameterSet before = p;
        m_doc->RefreshViews();
        EXPECT_EQ(prms.GetDlgItemText(1022), c.texts[0]) << c.what;
        EXPECT_EQ(prms.GetDlgItemText(1025), c.texts[1]) << c.what;
        EXPECT_EQ(prms.GetDlgItemText(1019), c.texts[2]) << c.what;
        EXPECT_EQ(prms.IsIndicatorOn(1605), c.polarityOn) << c.what;
        EXPECT_EQ(prms.IsIndicatorOn(1606), c.mirrorOn) << c.what;
        EXPECT_TRUE(prms.IsIndicatorOn(1601));
        EXPECT_FALSE(prms.IsIndicatorOn(1602));
        EXPECT_TRUE(p == before) << c.what;   // the panel changes nothing
    }
    // The fixed boxes of the session's set.
    const std::pair<int, const char*> boxes[] = {
        {1008, "20"},  {1031, "230"}, {1012, "1.500"}, {1024, "128"}, {1032, "20"},  {1017, "50"},
        {1018, "-10"}, {1021, "15"},  {1034, "80"},    {1033, "500"}, {1035, "250"},
    };
    // The loop leaves these fields alone, so they keep the fixture's values. Ids belong to one
    // panel: 1012 is the gamma here but Noise Gain on the interactive panel.
    for (const auto& [id, text] : boxes) EXPECT_EQ(prms.GetDlgItemText(id), text) << id;
    EXPECT_EQ(ItemText(&prms, 2035), "  Process Parameters");
    EXPECT_EQ(ItemText(&prms, 2030), "Image & Machine:");
    // The indicators take no clicks.
    auto* indicator = qobject_cast<QAbstractButton*>(prms.GetDlgItem(1602));
    ASSERT_NE(indicator, nullptr);
    // The last case left the switch at 0, so a click that got through would store 1.
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_EQ(m_doc->m_params.m_bEnhanceEdges, 0);
    m_doc->RemoveView(&prms);
}

// Pictures for a person to look at (scripts/shots.sh; not a CTest test).
class InfoPanelShots : public PanelTest {};

TEST_F(InfoPanelShots, InformationAndParameterPanels)
{
    m_doc->m_strImagePath = "/photos/cat.bmp";
    m_doc->m_nWidth = 600;
    m_doc->m_nHeight = 400;
    // At 200 on both axes the picture should read 3.000 by 2.000 inches.
    m_doc->m_nDpiX = m_doc->m_nDpiY = 200;
    m_doc->m_machine.m_strMake = "Corvanta";
    m_doc->m_machine.m_strModel = "Mini 24";
    m_doc->m_machine.m_fPower = 39.9f;
    m_doc->m_machine.m_fSpotSize = 0.003f;
    m_doc->m_machine.m_fMaxSpeed = 80.0f;
    m_doc->m_machine.m_nDpi = 500;
    CNVViewDlgInfo info;
    CNVViewDlgPrms prms;
    m_doc->AddView(&info);
    m_doc->AddView(&prms);
    info.OnInitialUpdate();
    prms.OnInitialUpdate();
    info.show();
    prms.show();
    EXPECT_EQ(GrabAndSave(&info, "panel_info").size(), info.size());
    EXPECT_EQ(GrabAndSave(&prms, "panel_prms").size(), prms.size());
    // Both panels are locals and must be detached before they go out of scope.
    m_doc->RemoveView(&info);
    m_doc->RemoveView(&prms);
}
