// The image resolution dialog: what typing does to the box and the printed
// size, OK offered only for a resolution, and what OK and CLOSE hand back
// in both modes.
#include "CFormLabel.h"
#include "CFrmDPI.h"
#include "CMsgBoxScript.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "GrabWidget.h"
#include "ShellTestSupport.h"

#include <QTest>

using namespace shelltest;

namespace {

// Typing one key at a time, the box checked after each key release.
struct Typed {
    std::string box;
    std::string wide, high;
};

Typed Type(CDpiDialogModel& m, const std::string& keys, std::string box = "250")
{
    for (char k : keys) {
        if (k == '\b') {
            if (!box.empty()) box.pop_back();
        } else {
            box += k;
        }
        m.KeyUp(box);
    }
    return {box, m.Wide(), m.High()};
}

}  // namespace

TEST(DpiDialogModel, TypingBoundsTheValueAndThePrintedSizeFollows)
{
    struct Case {
        std::string start;
        std::string keys;
        std::string box, wide, high;
    };
    const Case cases[] = {
        {"", "3000", "2400", "0.83", "0.63"},     // 3, 30, 300, then 3000 -> 2400
        {"", "300", "300", "6.67", "5.00"},
        {"", "0", "1", "2000.00", "1500.00"},
        {"", "-5", "1", "2000.00", "1500.00"},    // "-" is left alone, then -5 -> 1
        // No resolution in the box, no printed size: a lone "-", a letter
        // (which empties the box), the box emptied by deleting, a fifth
        // character (not a 4-digit integer).
        {"", "-", "-", "", ""},
        {"", "2a", "", "", ""},
        {"250", "\b\b\b", "", "", ""},
        {"", "12345", "", "", ""},
        {"250", "\b\b\b3", "3", "666.67", "500.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CDpiDialogModel m;
        float dpi = 0;
        m.Open(1, dpi, 2000, 1500);
        EXPECT_EQ(m.Wide(), "8.00");
        EXPECT_EQ(m.High(), "6.00");
        const Typed t = Type(m, c.keys, c.start);
        EXPECT_EQ(t.box, c.box);
        EXPECT_EQ(t.wide, c.wide);
        EXPECT_EQ(t.high, c.high);
        EXPECT_EQ(CDpiDialogModel::OkAllowed(t.box), !t.box.empty() && t.box != "-");
    }
}

TEST(DpiDialogModel, TheModesTellTheValueAndHandBackTheirAnswers)
{
    Nv2AddProgramStrings();
    struct Case {
        int mode;
        float dpi;
        std::string inform;
        float afterClose;
    };
    const Case cases[] = {
        {0, 0.0f,
         "    The image you have specified has an invalid dpi (dots per inch) value = 0.0.  Norvalith requires a "
         "valid dpi value.",
         0.0f},
        {0, 12345678.0f,
         "    The image you have specified has an invalid dpi (dots per inch) value = 999999.0.  Norvalith requires "
         "a valid dpi value.",
         0.0f},
        {0, -123456.0f,
         "    The image you have specified has an invalid dpi (dots per inch) value = -99999.0.  Norvalith requires "
         "a valid dpi value.",
         0.0f},
        {1, 300.0f, "    The image you have specified has a dpi (dots per inch) value = 300.0 which you wish to change.",
         300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inform);
        CDpiDialogModel m;
        float dpi = c.dpi;
        m.Open(c.mode, dpi, 100, 100);
        EXPECT_EQ(m.Inform(), c.inform);
        EXPECT_EQ(m.Title(), c.mode == 0 ? "Invalid dpi Value" : "Change the Image dpi Value");
        EXPECT_EQ(m.TitleColor(), c.mode == 0 ? 0x0000C0u : 0xFF0000u);
        EXPECT_EQ(m.CloseLine(), c.mode == 0 ? "Select                 for other options."
                                             : "Select                 to retain the current dpi.");
        if (c.mode == 0) {
            EXPECT_EQ(dpi, std::clamp(c.dpi, -99999.0f, 999999.0f));   // bounded and stored back
        }
        std::int16_t flag = 5;
        float closed = dpi;
        m.Close(closed, flag);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(closed, c.afterClose);
        flag = 5;
        float kept = dpi;
        EXPECT_FALSE(m.Ok("", kept, flag));       // no resolution 0 is ever stored
        EXPECT_FALSE(m.Ok("-", kept, flag));
        EXPECT_EQ(flag, 5);
        EXPECT_EQ(kept, dpi);
        EXPECT_TRUE(m.Ok("720", kept, flag));
        EXPECT_EQ(kept, 720.0f);
        EXPECT_EQ(flag, 0);
    }
}

class DpiWindow : public CShellTest {};

TEST_F(DpiWindow, KeysAreCheckedAsTheyAreReleasedAndOkFollowsTheBox)
{
    CProgram& p = Program();
    p.ImageWidth = 2000;
    p.ImageHeight = 1500;
    p.ImageDpi = 0;
    p.DpiDialogMode = 0;
    QPointer<CFrmDPI> form = new CFrmDPI;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->Caption().left(24), QStringLiteral("DPI Specification Window"));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlDPI")->Caption(), QStringLiteral("Invalid dpi Value"));
    EXPECT_TRUE(form->Control("pnlDPI")->isVisible());
    auto* box = form->Ctl<CTextBox>("txtDPI");
    EXPECT_EQ(box->text(), QStringLiteral("250"));
    EXPECT_EQ(form->Ctl<CFormLabel>("lblWide")->text(), QStringLiteral("8.00"));
    EXPECT_EQ(form->Ctl<CFormLabel>("lblHigh")->text(), QStringLiteral("6.00"));
    // CLOSE lies in the gap of its line.
    const QRect line = form->Control("lblClose")->geometry(), word = form->Control("Label8")->geometry();
    EXPECT_GT(word.left(), line.left() + 10);
    EXPECT_EQ(word.top(), line.top());
    EXPECT_TRUE(GrabWidget(form, "v2_dpi_invalid"));

    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("3000"));
    EXPECT_EQ(box->text(), QStringLiteral("2400"));
    EXPECT_EQ(form->Ctl<CFormLabel>("lblWide")->text(), QStringLiteral("0.83"));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Minus);
    EXPECT_EQ(box->text(), QStringLiteral("-"));
    EXPECT_FALSE(form->Control("cmdOK")->isEnabled());
    EXPECT_EQ(form->Ctl<CFormLabel>("lblWide")->text(), QString());
    EXPECT_EQ(form->Ctl<CFormLabel>("lblHigh")->text(), QString());
    QTest::keyClick(box, Qt::Key_5);
    EXPECT_EQ(box->text(), QStringLiteral("1"));
    EXPECT_TRUE(form->Control("cmdOK")->isEnabled());
    QTest::keyClick(box, Qt::Key_X);
    EXPECT_EQ(box->text(), QString());
    EXPECT_FALSE(form->Control("cmdOK")->isEnabled());
    EXPECT_EQ(form->Ctl<CFormLabel>("lblWide")->text(), QString());
    QTest::keyClicks(box, QStringLiteral("300"));
    EXPECT_EQ(form->Ctl<CFormLabel>("lblWide")->text(), QStringLiteral("6.67"));
    EXPECT_EQ(form->Ctl<CFormLabel>("lblHigh")->text(), QStringLiteral("5.00"));
    QTest::mouseClick(form->Control("cmdOK"), Qt::LeftButton);
    EXPECT_EQ(p.ImageDpi, 300.0f);
    EXPECT_EQ(p.DpiRejectFlag, 0);
    EXPECT_FALSE(form->IsLoaded());

    // Mode 1: CLOSE keeps the resolution.
    p.DpiDialogMode = 1;
    QPointer<CFrmDPI> change = new CFrmDPI;
    change->Load();
    change->Show();
    EXPECT_EQ(change->Ctl<CSSPanel>("pnlDPI")->Caption(), QStringLiteral("Change the Image dpi Value"));
    EXPECT_TRUE(GrabWidget(change, "v2_dpi_change"));
    QTest::mouseClick(change->Control("cmdClose"), Qt::LeftButton);
    EXPECT_EQ(p.ImageDpi, 300.0f);
    EXPECT_EQ(p.DpiRejectFlag, 1);
}

TEST_F(DpiWindow, AnEmptyBoxShowsNoSizeOnEveryScreen)
{
    CProgram& p = Program();
    p.ImageWidth = 2000;
    p.ImageHeight = 1500;
    p.ImageDpi = 300;
    p.DpiDialogMode = 1;
    for (const auto& [width, height] : {std::pair {1024, 768}, std::pair {800, 600}, std::pair {640, 480}}) {
        CScopedScreen scoped(width, height);
        QPointer<CFrmDPI> form = new CFrmDPI;
        form->Load();
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        auto* box = form->Ctl<CTextBox>("txtDPI");
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QString());
        EXPECT_EQ(form->Ctl<CFormLabel>("lblWide")->text(), QString()) << width;
        EXPECT_EQ(form->Ctl<CFormLabel>("lblHigh")->text(), QString()) << width;
        EXPECT_FALSE(form->Control("cmdOK")->isEnabled());
        // Everything the dialog shows lies inside it.
        for (QWidget* c : form->Controls()) {
            if (!c->isVisible() || c->parentWidget() != form->Control("pnlDPI")->parentWidget()) continue;
            EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << CForm::ControlName(c) << " at " << width;
        }
        EXPECT_TRUE(GrabWidget(form, ("v2_dpi_empty_" + std::to_string(width)).c_str()));
        form->Unload();
    }
}
