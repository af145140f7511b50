#include "CDlgAboutNorvalith.h"
#include "CMyPicture.h"
#include "CMyPictureState.h"
#include "DialogTestSupport.h"
#include "GrabWidget.h"
#include "NvRand.h"
#include "NvdgExports.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kW = CMyPicture::kPictureWidth;
constexpr int kH = CMyPicture::kPictureHeight;

// Ticks until the given sweep has begun (its first tick done).
void RunToSweep(CMyPictureState& s, int sweep)
{
    while (s.m_nSweep < sweep) ASSERT_TRUE(s.Tick());
}

}  // namespace

TEST(AboutAnimation, BandsBySweepAndTheStop)
{
    CMyPictureState s;
    s.Reset(kW, kH);
    EXPECT_EQ(s.m_nBandY, 81);
    // The first tick moves the band and flips the fill side to the left.
    ASSERT_TRUE(s.Tick());
    EXPECT_EQ(s.m_nBandY, 89);
    EXPECT_EQ(s.m_nBeamX, 35);
    EXPECT_EQ(s.m_nFillSide, 1);
    // Where each sweep engraves: 8 rows down, 15 in sweep 6, 9 in sweep 10
    // and 48 in sweep 15.
    const std::map<int, int> bandBySweep = {{2, 97},   {3, 105},  {4, 113},  {5, 121},  {6, 136},
                                            {7, 144},  {9, 160},  {10, 169}, {11, 177}, {14, 201},
                                            {15, 249}, {16, 257}, {21, 297}, {24, 321}, {25, 329}};
    for (const auto& [sweep, band] : bandBySweep) {
        RunToSweep(s, sweep);
        EXPECT_EQ(s.m_nBandY, band) << "sweep " << sweep;
        EXPECT_EQ(s.m_nFillSide, sweep % 2) << "sweep " << sweep;
        EXPECT_EQ(s.m_nStep, sweep % 2 ? 5 : -5);
    }
    // Sweep 25 stops with the head in the middle.
    int ticks = 0;
    while (s.Tick()) ASSERT_LT(++ticks, 100);
    EXPECT_EQ(s.m_nSweep, 25);
    EXPECT_EQ(s.m_nBeamX, kW / 2);
    EXPECT_FALSE(s.m_bRunning);
    // The engraved part of the last band reaches from the left edge to the head.
    EXPECT_EQ(s.EngravedBandPart(), (CPictureRect{0, 329, kW / 2, 8}));
    EXPECT_EQ(s.AboveBand(), (CPictureRect{0, 0, kW, 329}));
}

TEST(AboutAnimation, ResumedPastTheEndStaysInsideThePicture)
{
    CMyPictureState s;
    s.Reset(kW, kH);
    while (s.Tick()) {
    }
    s.ToggleTimer();
    EXPECT_TRUE(s.m_bRunning);
    int asked = 0, outside = 0;
    const auto isBlack = [&](int x, int y) {
        ++asked;
        if (x < 0 || y < 0 || x >= kW || y >= kH) ++outside;
        return false;
    };
    // The head sweeps on, band after band, far below the picture.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(s.Tick());
        for (const CPictureRect& r : {s.AboveBand(), s.EngravedBandPart(), s.BurnTestArea()}) {
            if (r.IsEmpty()) continue;
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.width, kW);
            ASSERT_LE(r.y + r.height, kH);
        }
        s.DecideBurn(isBlack);
    }
    EXPECT_GT(s.m_nBandY, 10 * kH);
    EXPECT_TRUE(s.EngravedBandPart().IsEmpty());
    EXPECT_EQ(s.AboveBand(), (CPictureRect{0, 0, kW, kH}));
    EXPECT_GT(asked, 0);
    EXPECT_EQ(outside, 0);
    // A tick while a paint is in progress does nothing.
    const CMyPictureState before = s;
    s.m_bPainting = true;
    EXPECT_TRUE(s.Tick());
    EXPECT_EQ(s.m_nBeamX, before.m_nBeamX);
}

TEST(AboutAnimation, BurnRulesAndSparks)
{
    EXPECT_TRUE(CMyPictureState::FixedBurn(70, 89));
    EXPECT_TRUE(CMyPictureState::FixedBurn(55, 105));
    EXPECT_FALSE(CMyPictureState::FixedBurn(55, 89));
    EXPECT_TRUE(CMyPictureState::FixedBurn(180, 297));
    EXPECT_FALSE(CMyPictureState::FixedBurn(185, 297));

    CMyPictureState s;
    s.Reset(kW, kH);
    s.m_nBeamX = 100;
    s.m_nBandY = 200;
    // A black pixel two columns right of the head, in the band's last row.
    EXPECT_TRUE(s.DecideBurn([](int x, int y) { return x == 102 && y == 207; }));
    EXPECT_FALSE(s.DecideBurn([](int x, int y) { return x == 103 || y == 208; }));

    // Sparks draw three numbers each (pen, x, y) and alternate sides.
    CCrtRand rand(1);
    CSpark sparks[CMyPictureState::kSparkCount];
    CMyPictureState::MakeSparks(100, 200, [&rand] { return rand.Next(); }, sparks);
    // rand: 41, 18467, 6334 -> pen 1, x 100 + 20 - 8, y 200 - 20 + 3.
    EXPECT_EQ(sparks[0].pen, 1);
    EXPECT_EQ(sparks[0].x1, 112);
    EXPECT_EQ(sparks[0].y1, 183);
    for (int i = 0; i < CMyPictureState::kSparkCount; ++i) {
        const CSpark& k = sparks[i];
        EXPECT_EQ(k.x0, 100);
        EXPECT_EQ(k.y0, 200);
        EXPECT_GE(k.pen, 0);
        EXPECT_LT(k.pen, 5);
        if (i % 2) EXPECT_TRUE(k.x1 >= 80 && k.x1 <= 95) << i;
        else EXPECT_TRUE(k.x1 >= 105 && k.x1 <= 120) << i;
        EXPECT_TRUE(k.y1 >= 180 && k.y1 <= 199) << i;
    }
    // Thirty numbers were drawn, no more.
    CCrtRand reference(1);
    for (int i = 0; i < 3 * CMyPictureState::kSparkCount; ++i) reference.Next();
    EXPECT_EQ(rand.Next(), reference.Next());
}

TEST(AboutBox, PicturesAndClicks)
{
    // The library's pictures are there and of the expected size.
    const QImage blank = CMyPicture::LoadResourceBitmap(CMyPicture::IDB_ABOUT_BLANK);
    const QImage engraved = CMyPicture::LoadResourceBitmap(CMyPicture::IDB_ABOUT_ENGRAVED);
    ASSERT_EQ(blank.size(), QSize(kW, kH));
    ASSERT_EQ(engraved.size(), QSize(kW, kH));
    EXPECT_EQ(CMyPicture::LoadResourceIcon(CMyPicture::IDI_ABOUT).size(), QSize(48, 48));
    EXPECT_EQ(CMyPicture::LoadResourceIcon(CMyPicture::IDI_LASER_HEAD).size(), QSize(32, 32));
    EXPECT_TRUE(CMyPicture::LoadResourceBitmap(9999).isNull());

    CDlgAboutNorvalith dlg;
    dlg.m_strCaption = "Acerca de Norvalith";
    dlg.m_strTopText = "Norvalith 3.1\nGrabado l\u00e1ser de fotograf\u00edas";
    dlg.m_strFrameText = "Licencia de un solo puesto.";
    dlg.m_strEditLabel = "Componentes:";
    dlg.m_strEditText = "nvdg 3.1\nNVLevelsCtrl 3.1";
    dlg.m_strBottomText = "Corvanta, LLC";
    dlg.m_strButtonText = "Aceptar";
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    CMyPicture* picture = dlg.Picture();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->IsTimerRunning());
    EXPECT_EQ(picture->geometry(), QRect(270, 10, 267, 395));
    EXPECT_TRUE(dlg.rect().contains(picture->geometry()));

    // Before the first tick the rows above 81 already show the engraving.
    picture->grab();
    for (int y = 0; y < 81; y += 8)
        EXPECT_EQ(picture->Canvas().pixel(130, y), engraved.pixel(130, y)) << y;

    // A click pauses, a second one resumes; on the picture too. Other
    // buttons do nothing.
    const QPoint empty(265, 200);
    QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_FALSE(picture->IsTimerRunning());
    QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_TRUE(picture->IsTimerRunning());
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(picture->IsTimerRunning());
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(picture->IsTimerRunning());
    QTest::mouseClick(&dlg, Qt::RightButton, Qt::NoModifier, empty);
    EXPECT_TRUE(picture->IsTimerRunning());

    // Sweep 12: everything above the band is the engraved picture.
    while (picture->State().m_nSweep < 12) picture->Tick();
    for (int i = 0; i < 15; ++i) picture->Tick();
    picture->grab();
    const int band = picture->State().m_nBandY;
    int same = 0, total = 0;
    for (int y = 0; y < band; y += 3)
        for (int x = 0; x < kW; x += 3) {
            ++total;
            same += picture->Canvas().pixel(x, y) == engraved.pixel(x, y);
        }
    // The head icon and the beam cover a little of it.
    EXPECT_GT(same, total * 95 / 100);
    EXPECT_TRUE(GrabWidget(&dlg, "nvdg_about"));

    // Run to the end: the timer stops; a click resumes past the end.
    while (picture->IsTimerRunning()) picture->Tick();
    EXPECT_EQ(picture->State().m_nSweep, 25);
    QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_TRUE(picture->IsTimerRunning());
    for (int i = 0; i < 3000; ++i) picture->Tick();
    picture->grab();
    EXPECT_GT(picture->State().m_nBandY, kH);
    EXPECT_TRUE(picture->IsTimerRunning());
}

TEST(AboutBox, ThroughTheExport)
{
    EXPECT_EQ(NVDLGAbout(nullptr), 0);

    NVABOUTINFO info{};
    info.pszCaption = "Acerca de Norvalith";
    info.pszTopText = "Norvalith 3.1 & m\xE1s";    // Windows-1252
    info.pszFrameText = nullptr;
    info.pszEditLabel = "Componentes:";
    info.pszBottomText = nullptr;
    info.pszButtonText = "Cerrar";
    info.pszEditText = "nvdg\r\nNVLevelsCtrl";
    std::map<int, std::string> texts;
    QString caption;
    const int r = RunModal([&] { return NVDLGAbout(&info); }, [&](QWidget* dlg) {
        ASSERT_TRUE(dlg);
        caption = dlg->windowTitle();
        for (int id : {2006, 2044, 2042, 2041, 1001, 1}) texts[id] = DlgItemText(dlg, id);
        EXPECT_TRUE(dlg->findChild<QWidget*>(QStringLiteral("nvAboutPicture")));
        // The library finds its pictures beside itself.
        auto* icon = DlgItemAs<QLabel>(dlg, 2040);
        ASSERT_TRUE(icon);
        EXPECT_FALSE(icon->pixmap().isNull());
        QTest::mouseClick(DlgItemAs<QPushButton>(dlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(r, NVDG_RESULT_OK);
    EXPECT_EQ(caption, QStringLiteral("Acerca de Norvalith"));
    EXPECT_EQ(texts[2006], "Norvalith 3.1 & m\u00e1s");
    EXPECT_EQ(texts[2044], "");
    EXPECT_EQ(texts[2042], "Componentes:");
    EXPECT_EQ(texts[2041], "");
    EXPECT_EQ(texts[1001], "nvdg\nNVLevelsCtrl");
    EXPECT_EQ(texts[1], "Cerrar");
}
