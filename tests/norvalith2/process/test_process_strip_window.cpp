// The stage strip, the bars and the histogram inside the real process
// window, started the way the input window starts it.
#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CMsgBoxScript.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "ProcessTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using proctest::CProcessTest;

template <class T>
T* Ctl(CFrmProcess* f, const char* name, int index = -1)
{
    return f->Ctl<T>(name, index);
}

void RightClick(QWidget* w) { QTest::mouseClick(w, Qt::RightButton, {}, QPoint(4, 4)); }
void LeftClick(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4)); }

TEST_F(CProcessTest, StripSwitchesRerunAndSelectsPanelsInTheWindow)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->StartingUp());
    // The buttons show what the loaded record switched on.
    for (int stage = 1; stage <= 5; ++stage) {
        const char* box[] = {"", "chkGray", "chkSharp", "chkScreen", "chkThresh", "chkEngrave"};
        EXPECT_EQ(Ctl<CFormLabel>(f, "lblF", stage + 1)->text(),
                  Ctl<CSSCheck>(f, box[stage])->Value() ? "ON" : "OFF")
            << stage;
    }

    // Right on the Enhance label switches the stage and reruns from 2.
    const short sharp = Ctl<CSSCheck>(f, "chkSharp")->Value();
    const int runs = f->ProcessRuns();
    RightClick(Ctl<CFormLabel>(f, "lblF", 3));
    EXPECT_NE(Ctl<CSSCheck>(f, "chkSharp")->Value(), sharp);
    EXPECT_EQ(f->ProcessRuns(), runs + 1);
    EXPECT_EQ(f->State().FirstStage, 2);
    EXPECT_EQ(BusyFlag, 0);
    for (int i = 2; i <= 6; ++i) EXPECT_TRUE(f->Control("pnlF", i)->isEnabled());

    // Left on Threshold shows its panel where the window keeps its panels.
    LeftClick(Ctl<CSSPanel>(f, "pnlF", 5));
    EXPECT_EQ(f->CurrentPanel(), 4);
    QWidget* panel = f->Control("pnlP", 4);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NEAR(CForm::TwipsRect(panel).left, f->State().PanelLeft[4], 1.0);
    EXPECT_NEAR(CForm::TwipsRect(panel).top, f->State().PanelTop, 1.0);
    EXPECT_FALSE(f->Control("pnlP", 1)->isVisible());
    EXPECT_EQ(f->ProcessRuns(), runs + 1);

    // Threshold off also switches Simulation off; then Simulation is refused.
    Ctl<CSSCheck>(f, "chkThresh")->SetValue(-1);
    Ctl<CSSCheck>(f, "chkEngrave")->SetValue(-1);
    ASSERT_EQ(Ctl<CSSCheck>(f, "chkEngrave")->Value(), -1);
    RightClick(Ctl<CSSPanel>(f, "pnlF", 5));
    EXPECT_EQ(Ctl<CSSCheck>(f, "chkThresh")->Value(), 0);
    EXPECT_EQ(Ctl<CSSCheck>(f, "chkEngrave")->Value(), 0);
    EXPECT_EQ(Ctl<CFormLabel>(f, "lblF", 6)->text(), "OFF");
    const int before = f->ProcessRuns();
    {
        CMsgBoxScript script({IDOK});
        RightClick(Ctl<CFormLabel>(f, "lblF", 6));
        ASSERT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].text, "Thresholding must be ON in order to Simulate Engraving.");
        EXPECT_EQ(script.Calls()[0].caption, "Turn Thresholding ON");
    }
    EXPECT_EQ(f->ProcessRuns(), before);
    EXPECT_EQ(BusyFlag, 0);

    // Image Out does nothing.
    RightClick(Ctl<CSSPanel>(f, "pnlF", 7));
    LeftClick(Ctl<CSSPanel>(f, "pnlF", 7));
    EXPECT_EQ(f->CurrentPanel(), 4);
    EXPECT_EQ(f->ProcessRuns(), before);
}

TEST_F(CProcessTest, GrayPanelAndBarsDriveThePreview)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    LeftClick(Ctl<CSSPanel>(f, "pnlF", 2));
    EXPECT_EQ(f->CurrentPanel(), 1);
    EXPECT_TRUE(f->Control("txtGray")->isVisible());
    EXPECT_FALSE(f->Control("pnlMachine")->isVisible());
    nv2::CEngineState& e = f->Engine();
    EXPECT_EQ(Ctl<CTextBox>(f, "txtBlack")->text(), QString::number(e.Tone.Levels[0]));
    EXPECT_EQ(Ctl<CTextBox>(f, "txtWhite")->text(), QString::number(e.Tone.Levels[2]));

    const int runs = f->ProcessRuns();
    const bool equalised = e.Tone.HistEqFlag != 0;
    Ctl<CSSCommand>(f, "cmdHE")->SetValue(true);
    EXPECT_EQ(e.Tone.HistEqFlag != 0, !equalised);
    EXPECT_EQ(Ctl<CSSCommand>(f, "cmdHE")->Caption(), equalised ? "Hist Eq Off" : "Hist Eq On");
    EXPECT_EQ(f->ProcessRuns(), runs + 1);
    EXPECT_EQ(f->State().FirstStage, 1);

    // A typed threshold moves the bar; the bar reruns only with Threshold on.
    Ctl<CSSCheck>(f, "chkThresh")->SetValue(0);
    const int off = f->ProcessRuns();
    auto* field = Ctl<CTextBox>(f, "txtThresh");
    const int target = Ctl<CFormScrollBar>(f, "hsbThresh")->Value() == 200 ? 201 : 200;
    field->setText(QString::number(target));
    QTest::keyRelease(field, Qt::Key_0);
    EXPECT_EQ(Ctl<CFormScrollBar>(f, "hsbThresh")->Value(), target);
    EXPECT_EQ(f->State().FirstStage, 4);
    EXPECT_EQ(f->ProcessRuns(), off);

    const char* shots = std::getenv("NV_SHOTS");
    if (shots != nullptr) {
        Ctl<CSSCheck>(f, "chkGray")->SetValue(-1);
        Ctl<CSSCheck>(f, "chkThresh")->SetValue(-1);
        f->RestoreGraphics();
        QCoreApplication::processEvents();
        f->grab().save(QString("%1/process_window_gray.png").arg(shots));
        LeftClick(Ctl<CSSPanel>(f, "pnlF", 6));
        QCoreApplication::processEvents();
        f->grab().save(QString("%1/process_window_simulation.png").arg(shots));
    }
}

// Black, White and Gamma show the levels the histogram's markers set; the
// window reads nothing back from them, so they take no typing: a value
// typed and left with Tab is not there to be lost, and the levels stay.
TEST_F(CProcessTest, TheLevelBoxesShowTheLevelsAndTakeNoTyping)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    LeftClick(Ctl<CSSPanel>(f, "pnlF", 2));
    ASSERT_EQ(f->CurrentPanel(), 1);
    nv2::CEngineState& e = f->Engine();
    const std::int16_t levels[3] = {e.Tone.Levels[0], e.Tone.Levels[1], e.Tone.Levels[2]};
    const std::pair<const char*, const char*> typed[] = {{"txtBlack", "40"}, {"txtWhite", "90"}, {"txtGamma", "1.5"}};
    for (const auto& [name, keys] : typed) {
        SCOPED_TRACE(name);
        auto* box = Ctl<CTextBox>(f, name);
        const QString shown = box->text();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(box->isReadOnly());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(keys));
        EXPECT_EQ(box->text(), shown);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->text(), shown);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(e.Tone.Levels[i], levels[i]) << i;
    }
}

}  // namespace
