// What the control draws, read back from grab(); the pictures are also
// written beside the test program for a look.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

#include "LevelsTestSupport.h"

namespace {

QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

const QColor kBlack(0, 0, 0), kYellow(255, 255, 0), kRed(255, 0, 0), kBlue(0, 0, 255);

void SaveForALook(const QImage& img, const char* name)
{
    img.save(QString(NV_TEST_BINARY_DIR "/") + name);
}

}  // namespace

TEST_F(CLevelsHost, ShowsTheSliderColoursAndTheBinLines)
{
    ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
    ASSERT_EQ(SetSliders(40, 127.5, 230), NV_S_OK);
    const QImage img = m_window->grab().toImage();
    SaveForALook(img, "levels-control.png");
    const QColor face = m_window->palette().color(QPalette::Button);
    ASSERT_NE(face, kBlue);

    // Sliders: black at px(40) = 57, mid at 150, white at px(230) = 258,
    // each filled below its apex on the axis; zoom at (12, 5).
    EXPECT_EQ(At(img, 57, 137), kBlack);
    EXPECT_EQ(At(img, 150, 137), kYellow);
    EXPECT_EQ(At(img, 258, 137), kRed);
    EXPECT_EQ(At(img, 7, 5), kBlue);
    EXPECT_EQ(At(img, 100, 137), face);
    // Axes (a bin line starts on the axis and covers it, so beside the bins).
    EXPECT_EQ(At(img, 290, 130), kBlack);
    EXPECT_EQ(At(img, 15, 60), kBlack);
    // Bins of 1000 reach up to trunc(130 - 1000 x 130 / 5196.3125) = 104;
    // bin 200 is at x = 226, the peak bin 128 at x = 150 reaches y = 4.
    EXPECT_EQ(At(img, 226, 120), kBlue);
    EXPECT_EQ(At(img, 226, 106), kBlue);
    EXPECT_EQ(At(img, 226, 100), face);
    EXPECT_EQ(At(img, 150, 20), kBlue);
    EXPECT_EQ(At(img, 150, 2), face);
}

TEST_F(CLevelsHost, MovingTheZoomSliderDownMagnifiesTheHistogram)
{
    ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
    ASSERT_EQ(SetSlider(100, 3), NV_S_OK);   // value 5000 - (90 x 5000 / 128 - 1) = 1485.375
    const QImage img = m_window->grab().toImage();
    SaveForALook(img, "levels-control-zoomed.png");
    // 1000 now reaches trunc(130 - 1000 x 130 / 1485.375) = 42.
    EXPECT_EQ(At(img, 226, 44), kBlue);
    EXPECT_EQ(At(img, 226, 40), m_window->palette().color(QPalette::Button));
}

TEST_F(CLevelsHost, TheEndBinsOfUnsignedDataDrawAsZero)
{
    std::vector<unsigned> bins(256, 1000);
    ASSERT_EQ(SetDataUI(bins), NV_S_OK);
    QImage img = m_window->grab().toImage();
    const QColor face = m_window->palette().color(QPalette::Button);
    EXPECT_EQ(At(img, 285, 120), face);     // bin 255
    EXPECT_EQ(At(img, 283, 120), kBlue);    // bin 254

    ASSERT_EQ(SetDataI(std::vector<int>(bins.begin(), bins.end())), NV_S_OK);
    img = m_window->grab().toImage();
    EXPECT_EQ(At(img, 285, 120), kBlue);
}

TEST_F(CLevelsHost, NoBinLinesWithoutAPositiveZoomValue)
{
    ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
    ASSERT_EQ(SetSlider(125, 3), NV_S_OK);
    // Slider pixels stay put when the control shrinks: the zoom slider's
    // value becomes negative and no bin can be scaled.
    m_window->resize(300, 100);
    EXPECT_LT(GetSlider(3), 0.0);
    const QImage img = m_window->grab().toImage();
    SaveForALook(img, "levels-control-no-scale.png");
    const QColor face = m_window->palette().color(QPalette::Button);
    for (int y = 0; y < 78; ++y) EXPECT_EQ(At(img, 226, y), face) << y;
    EXPECT_EQ(At(img, 226, 80), kBlack);   // the axis, now at y 80
}

TEST_F(CLevelsHost, WithoutDataOnlyTheAxesShow)
{
    const QImage img = m_window->grab().toImage();
    const QColor face = m_window->palette().color(QPalette::Button);
    EXPECT_EQ(At(img, 100, 130), kBlack);
    EXPECT_EQ(At(img, 15, 60), kBlack);
    EXPECT_EQ(At(img, 150, 137), face);
    EXPECT_EQ(At(img, 7, 5), face);
}

TEST_F(CLevelsHost, ThePropertiesVerbShowsTheGeneralPage)
{
    QString title, tab, text;
    bool saw = false;
    QTimer::singleShot(0, [&] {
        auto* frame = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!frame) return;
        saw = true;
        title = frame->windowTitle();
        if (auto* tabs = frame->findChild<QTabWidget*>()) tab = tabs->tabText(0);
        if (auto* label = frame->findChild<QLabel*>("PropPageText")) text = label->text();
        SaveForALook(frame->grab().toImage(), "levels-control-properties.png");
        frame->reject();
    });
    EXPECT_EQ(m_site.DoVerb(NV_OLEIVERB_PROPERTIES, m_parent.get()), NV_S_OK);
    ASSERT_TRUE(saw);
    EXPECT_EQ(title, "NVLevelsCtrl Control Properties");
    EXPECT_EQ(tab, "General");
    EXPECT_EQ(text, "TODO: Place controls to manipulate properties of NVLevelsCtrl Control on this dialog.");
    EXPECT_EQ(m_site.DoVerb(0, m_parent.get()), NV_E_NOTIMPL);
}
