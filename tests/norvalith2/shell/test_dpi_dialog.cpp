// The image resolution dialog: what typing does to the box and the printed
// size, OK offered only for a resolution, and what OK and CLOSE hand back
// in both modes.
#include "CDpiDialogModel.h"
#include "CFormLabel.h"
#include "CFrmDPI.h"
#include "CMsgBoxScript.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsTextRules.h"
#include "GrabWidget.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QTest>

using namespace shelltest;

// Typing never rewrites the box; the printed size follows each key at the
// dpi typed, blank for no dpi. The complete value is judged: taken and written as a
// number, or refused with the reason, the box back to the last resolution
// taken (250 at first). OK is offered for any text and stores only a
// resolution.
TEST(DpiDialogModel, TypingIsFollowedAndACompleteValueIsJudged)
{
    Nv2AddProgramStrings();
    const std::string valid = "Valid values are integers from 1 to 2400.";
    struct Case {
        std::string box;                    // the box as typed
        std::string wide, high;             // the printed size as typed
        bool taken;
        std::string after;                  // the box once judged
        std::string message;
    };
    const Case cases[] = {
        {"3000", "0.67", "0.50", false, "250", "The dpi value 3000 is out of range.  " + valid},
        {"300", "6.67", "5.00", true, "300", ""},
        {" 0300 ", "6.67", "5.00", true, "300", ""},
        {"2400", "0.83", "0.63", true, "2400", ""},
        {"1", "2000.00", "1500.00", true, "1", ""},
        {"0", "", "", false, "250", "The dpi value 0 is out of range.  " + valid},
        {"-5", "", "", false, "250", "The dpi value -5 is out of range.  " + valid},
        {"-", "", "", false, "250", "The dpi value - is not a whole number.  " + valid},
        {"2a", "", "", false, "250", "The dpi value 2a is not a whole number.  " + valid},
        {"12.5", "", "", false, "250", "The dpi value 12.5 is not a whole number.  " + valid},
        {"99999999999999999999", "", "", false, "250",
         "The dpi value 99999999999999999999 is out of range.  " + valid},
        {"", "", "", true, "", ""},          // nothing to judge; OK is not offered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.box + "\"");
        CDpiDialogModel m;
        float dpi = 0;
        m.Open(1, dpi, 2000, 1500);
        EXPECT_EQ(m.Wide(), "8.00");
        EXPECT_EQ(m.High(), "6.00");
        m.Typed(c.box);
        EXPECT_EQ(m.Wide(), c.wide);
        EXPECT_EQ(m.High(), c.high);
        EXPECT_EQ(CDpiDialogModel::OkAllowed(c.box), !c.box.empty());
        std::string text = c.box, message = "x";
        EXPECT_EQ(m.Judge(text, message), c.taken);
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(message, c.message);
        // The size shown is the one of the box afterwards.
        EXPECT_EQ(m.Wide(), c.after == "250" ? "8.00" : c.wide);
        float stored = 5;
        std::int16_t flag = 5;
        EXPECT_EQ(m.Ok(c.box, stored, flag), c.taken && !c.box.empty());
    }
    // A refusal brings back the last resolution taken, not the first.
    CDpiDialogModel m;
    float dpi = 0;
    m.Open(0, dpi, 2000, 1500);
    std::string text = "300", message;
    ASSERT_TRUE(m.Judge(text, message));
    text = "3000";
    EXPECT_FALSE(m.Judge(text, message));
    EXPECT_EQ(text, "300");
    EXPECT_EQ(m.Wide(), "6.67");
    EXPECT_EQ(CDpiDialogModel::RefusedTitle(), "Invalid dpi Value");
}

// What counts as a whole number in the box: digits after an optional minus
// sign, blanks around them, leading zeros however many; no plus sign, inner
// blank, tab or other character. A whole number beyond the int range is a
// number out of range, never a wrapped one.
TEST(DpiDialogModel, WholeNumbersAreToldFromOtherTexts)
{
    Nv2AddProgramStrings();
    enum Kind { Empty, Taken, OutOfRange, NotWhole };
    struct Case {
        const char* box;
        Kind kind;
        const char* wide;      // the printed size as typed
    };
    const Case cases[] = {
        {"", Empty, ""},
        {"   ", Empty, ""},
        {"300", Taken, "6.67"},
        {"  300  ", Taken, "6.67"},
        {"0300", Taken, "6.67"},
        {"0000000000000000000000300", Taken, "6.67"},
        {"1", Taken, "2000.00"},
        {"2400", Taken, "0.83"},
        {"2401", OutOfRange, "0.83"},
        {"0", OutOfRange, ""},
        {"-0", OutOfRange, ""},
        {"000", OutOfRange, ""},
        {"-300", OutOfRange, ""},
        {"999999998", OutOfRange, "0.00"},
        {"999999999", OutOfRange, ""},
        {"2147483647", OutOfRange, ""},
        {"2147483648", OutOfRange, ""},
        {"4294967596", OutOfRange, ""},        // 300 more than 2^32: no wrap to 300
        {"99999999999999999999", OutOfRange, ""},
        {"-99999999999999999999", OutOfRange, ""},
        {"+300", NotWhole, ""},
        {"-", NotWhole, ""},
        {"--3", NotWhole, ""},
        {"- 3", NotWhole, ""},
        {"3-", NotWhole, ""},
        {"3 00", NotWhole, ""},
        {"\t300", NotWhole, ""},
        {"300\n", NotWhole, ""},
        {"2a", NotWhole, ""},
        {"0x10", NotWhole, ""},
        {"1e3", NotWhole, ""},
        {"12.5", NotWhole, ""},
        {"300.", NotWhole, ""},
        {"\xef\xbc\x93\xef\xbc\x90\xef\xbc\x90", NotWhole, ""},   // full-width digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + std::string(c.box) + "\"");
        CDpiDialogModel m;
        float dpi = 0;
        m.Open(1, dpi, 2000, 1500);
        m.Typed(c.box);
        EXPECT_EQ(m.Wide(), c.wide);
        std::string text = c.box, message;
        EXPECT_EQ(m.Judge(text, message), c.kind == Empty || c.kind == Taken);
        const std::string trimmed = TrimBlanks(c.box);
        const std::string valid = "  Valid values are integers from 1 to 2400.";
        switch (c.kind) {
        case Empty: EXPECT_EQ(message, ""); break;
        case Taken: EXPECT_EQ(message, ""); EXPECT_EQ(text, std::to_string(std::stoi(trimmed))); break;
        case OutOfRange: EXPECT_EQ(message, "The dpi value " + trimmed + " is out of range." + valid); break;
        case NotWhole: EXPECT_EQ(message, "The dpi value " + trimmed + " is not a whole number." + valid); break;
        }
        float stored = 5;
        std::int16_t flag = 5;
        EXPECT_EQ(m.Ok(c.box, stored, flag), c.kind == Taken);
        if (c.kind == Taken) {
            EXPECT_EQ(stored, static_cast<float>(std::stoi(trimmed)));
        }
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

TEST_F(DpiWindow, ShowsItsModeAndOkTakesTheBoxsResolution)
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
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QString());
    EXPECT_FALSE(form->Control("cmdOK")->isEnabled());
    EXPECT_EQ(form->Ctl<CFormLabel>("lblWide")->text(), QString());
    EXPECT_EQ(form->Ctl<CFormLabel>("lblHigh")->text(), QString());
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
    // A value typed and left for CLOSE is dropped without a word.
    QApplication::setActiveWindow(change);
    auto* typed = change->Ctl<CTextBox>("txtDPI");
    typed->setFocus(Qt::TabFocusReason);
    typed->selectAll();
    CMsgBoxScript boxes;
    QTest::keyClicks(typed, QStringLiteral("3000"));
    QTest::mouseClick(change->Control("cmdClose"), Qt::LeftButton);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(p.ImageDpi, 300.0f);
    EXPECT_EQ(p.DpiRejectFlag, 1);
}

// A typed resolution is left as typed while it is typed; once it is
// complete (Tab, Enter or OK) one outside 1 to 2400, or no whole number, is
// refused and said, and the box shows the last resolution it held again.
TEST_F(DpiWindow, ATypedValueIsJudgedOnceCompleteAndARefusedOneIsSaid)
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
    QApplication::setActiveWindow(form);
    auto* box = form->Ctl<CTextBox>("txtDPI");
    auto* wide = form->Ctl<CFormLabel>("lblWide");
    auto* high = form->Ctl<CFormLabel>("lblHigh");
    CMsgBoxScript boxes {IDOK, IDOK, IDOK, IDOK, IDOK, IDOK};   // the six refusals below

    // Each key is followed, none refused.
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_3, "666.67"}, {Qt::Key_0, "66.67"}, {Qt::Key_0, "6.67"}, {Qt::Key_0, "0.67"}};
    QString typed;
    for (const auto& [key, size] : keys) {
        QTest::keyClick(box, key);
        typed += QChar('0' + (key - Qt::Key_0));
        EXPECT_EQ(box->text(), typed);
        EXPECT_EQ(wide->text().toStdString(), size);
        EXPECT_TRUE(form->Control("cmdOK")->isEnabled());
    }
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(GrabWidget(form, "v2_dpi_typed_3000"));

    const auto refused = [](const std::string& value, bool number) {
        return "The dpi value " + value + (number ? " is out of range.  " : " is not a whole number.  ") +
               "Valid values are integers from 1 to 2400.";
    };
    enum class Done { Tab, Enter, Ok };
    struct Case {
        const char* typed;   // nullptr: the 3000 typed above
        Done done;
        std::string message;   // empty: nothing said
        const char* box;       // afterwards
        const char* wide;
        const char* high;
    };
    const Case cases[] = {
        {nullptr, Done::Tab, refused("3000", true), "250", "8.00", "6.00"},
        {"0", Done::Enter, refused("0", true), "250", "8.00", "6.00"},
        {"-5", Done::Tab, refused("-5", true), "250", "8.00", "6.00"},
        {"2a", Done::Enter, refused("2a", false), "250", "8.00", "6.00"},
        {"12345", Done::Tab, refused("12345", true), "250", "8.00", "6.00"},
        {"300", Done::Tab, "", "300", "6.67", "5.00"},
        {"2401", Done::Ok, refused("2401", true), "300", "6.67", "5.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "3000");
        if (c.typed) {
            box->setFocus(Qt::TabFocusReason);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));
        }
        const std::size_t before = boxes.Calls().size();
        if (c.done == Done::Tab) QTest::keyClick(box, Qt::Key_Tab);
        else if (c.done == Done::Enter) QTest::keyClick(box, Qt::Key_Return);
        else QTest::mouseClick(form->Control("cmdOK"), Qt::LeftButton);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->IsLoaded());
        ASSERT_EQ(boxes.Calls().size(), before + (c.message.empty() ? 0 : 1));
        if (!c.message.empty()) {
            EXPECT_EQ(boxes.Calls().back().text, c.message);
            EXPECT_EQ(boxes.Calls().back().caption, "Invalid dpi Value");
            EXPECT_EQ(QApplication::focusWidget(), box);   // ready for another value
        }
        EXPECT_EQ(box->text().toStdString(), c.box);
        EXPECT_EQ(wide->text().toStdString(), c.wide);
        EXPECT_EQ(high->text().toStdString(), c.high);
        EXPECT_EQ(p.ImageDpi, 0.0f);
    }
    // A good value at OK is taken.
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral(" 720"));
    QTest::mouseClick(form->Control("cmdOK"), Qt::LeftButton);
    EXPECT_EQ(p.ImageDpi, 720.0f);
    EXPECT_EQ(p.DpiRejectFlag, 0);
    EXPECT_FALSE(form && form->IsLoaded());
    EXPECT_EQ(boxes.Calls().size(), 6u);
    EXPECT_EQ(boxes.Unexpected(), 0);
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
