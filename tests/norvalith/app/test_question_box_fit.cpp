// The question box at the sizes its callers give it, with the fonts this
// platform has: every text fits its window, nothing covers the message,
// and a message whose lines are broken by hand keeps its lines.
#include "CDlgMessageBoxDontShow.h"
#include "CStringTable.h"
#include "DialogFonts.h"
#include "GrabWidget.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>

namespace {

using Box = CDlgMessageBoxDontShow;

// Nine lines by hand, two of them blank. The longest has to fit the message's width at 425 pixels
// in each font tried.
const char kResolutionWarning[] =
    "Norvalith has detected that the resolution of the Image (250 dpi) is not consistent\r\n"
    "with the resolution setting of the Engraver (600 dpi).\r\n\r\n"
    "For best results the resoution (dpi) of the Image should be either the same as the\r\n"
    "resolution (dpi) setting of the Engraver or an integer multiple of itself.  For example\r\n"
    "if you normally engrave at 250 dpi then you should set the Image resolution (dpi)\r\n"
    "to either 125, 250, 500, etc.\r\n\r\n"
    "Would you like to CONTINUE processing the image?";

// The leading blanks indent the machine's name and count towards the width of that line.
const char kMachineQuestion[] =
    "The Machine Type stored with this session is:\r\n\r\n"
    "          Unknown make: Unknown model (100 watts)\r\n\r\n\r\n"
    "Would you like to select another Machine Type?";

const char kPhotoNotKept[] =
    "The photo of this session is not kept in the session file:\r\n"
    "\"Save Image with this Session\" is off, so the file holds the\r\n"
    "settings and parameters, and opening it later shows no image.\r\n\r\n"
    "Would you like to save the image with this session?";

// Splits at the breaks written into the text. Empty parts are kept, so "a\r\n\r\nb" gives "a", ""
// and "b".
QStringList HardLines(const std::string& text)
{
    QString t = QString::fromStdString(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(u'\n');
}

}  // namespace

TEST(QuestionBoxFit, MessagesFitTheirBoxesAndKeepTheirLines)
{
    // One row for each box: its text, its size in pixels, and which of the four controls show.
    struct Case {
        const char* name;
        std::string message;
        int width, height;
        bool yes, no, dontShow, always;
    } cases[] = {
        {"question_box_resolution", kResolutionWarning, 425, 250, true, true, true, false},
        {"question_box_machine", kMachineQuestion, 350, 200, true, true, true, false},
        {"question_box_saved", "Image Saved Successfully!", 300, 130, true, false, true, false},
        {"question_box_photo_not_kept", kPhotoNotKept, 400, 200, true, true, true, false},
        {"question_box_default", "Would you like to save the ORIGINAL image with this Sesison?", 300, 130, true,
         true, true, true},
    };
    for (const std::string& family : NvInstalledDialogFonts()) {
        for (const Case& c : cases) {
            // The ASSERT checks below end the whole test, not just one case, so the trace has to
            // name the font and box that failed.
            SCOPED_TRACE(family + " " + c.name);
            // Declared before the box so that the box is built under this font and destroyed
            // before the font is given back.
            const CScopedDialogFont font(family);
            Box box;
            box.m_strTitle = "Norvalith";
            box.m_strMessage = c.message;
            box.m_strDontShowText = "Don't show this message again.";
            box.m_strAlwaysText = "Always use this Answer";
            box.m_bShowOk = c.yes;
            box.m_bShowCancel = c.no;
            box.m_bShowDontShow = c.dontShow;
            box.m_bShowAlways = c.always;
            box.m_nWidth = c.width;
            box.m_nHeight = c.height;
            ASSERT_TRUE(box.InitDialog());
            box.show();
            // Box and font are both in the name, so that no picture overwrites another.
            EXPECT_TRUE(GrabWidget(&box, (std::string(c.name) + "_" + NvFontTag(family)).c_str()));

            auto* label = box.GetDlgItemAs<QLabel>(Box::kMessageId);
            ASSERT_NE(label, nullptr);
            const QRect message = label->geometry();
            // Inside the window ...
            EXPECT_TRUE(box.rect().contains(message)) << message.x() << "," << message.y() << " " << message.width()
                                                      << "x" << message.height();
            // ... above every button and check box that shows ...
            for (int id : {int(IDOK), int(IDCANCEL), Box::kDontShowId, Box::kAlwaysId}) {
                const QWidget* w = box.GetDlgItem(id);
                // A hidden control still has a geometry, which may lie under the message without
                // harm.
                if (!w || w->isHidden()) continue;
                // intersects() needs at least one shared pixel, so rectangles that merely touch
                // pass.
                EXPECT_FALSE(message.intersects(w->geometry())) << "control " << id;
                EXPECT_TRUE(box.rect().contains(w->geometry())) << "control " << id;
            }
            // ... and no button over a check box's text.
            for (int id : {Box::kDontShowId, Box::kAlwaysId}) {
                const QWidget* check = box.GetDlgItem(id);
                if (check->isHidden()) continue;
                // The size hint is the width the indicator and the full label ask for; a narrower
                // check box would cut its text off.
                EXPECT_LE(check->sizeHint().width(), check->width()) << "check box " << id;
                for (int b : {int(IDOK), int(IDCANCEL)}) {
                    const QWidget* button = box.GetDlgItem(b);
                    if (!button->isHidden()) {
                        EXPECT_FALSE(check->geometry().intersects(button->geometry()));
                    }
                }
            }
            // ... with the whole text inside it, each line broken by hand on a
            // line of its own.
            const QFontMetrics fm(label->font());
            // The width left for text once the label's frame and margins are taken off, which is
            // less than the label's own width if it has any.
            const int inner = label->contentsRect().width();
            // Lays the text out at the label's inner width with word wrap. The height of 100000 is
            // only room to grow, so the result is the height the text really needs.
            const QRect needed = fm.boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.height(), label->contentsRect().height());
            const QStringList lines = HardLines(c.message);
            // A message of one line has no breaks to keep and may wrap freely, as the long
            // question in the 300 pixel box can; only the height check applies to it.
            if (lines.size() > 1) {
                // A line wider than the label would be wrapped and show as two, which would spoil
                // the breaks set by hand even if the height still sufficed.
                for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), inner) << line.toStdString();
            }
        }
    }
}
