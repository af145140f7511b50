// Captions on the plaque view and the caption dialog.
#include "CFormLabel.h"
#include "CFrmCaption.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CTextBox.h"
#include "PlaqueCaptions.h"
#include "ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using shelltest::CShellTest;

// A plaque view 400 x 300 pixels (6000 x 4500 twips) over a plaque of
// 1200 x 900 pixels: 3 plaque units per screen pixel.
const CFormControlSpec kHostControls[] = {
    {.name = "picPlaque", .kind = FormCtl::PictureBox, .left = 300, .top = 600, .width = 6000, .height = 4500,
     .border = 0},
    {.name = "cmdHcap", .kind = FormCtl::Command3D, .left = 6500, .top = 60, .width = 555, .height = 555,
     .visible = false},
    {.name = "cmdVcap", .kind = FormCtl::Command3D, .left = 7100, .top = 60, .width = 555, .height = 555,
     .visible = false},
    {.name = "cmdDeleteCap", .kind = FormCtl::Command3D, .left = 7700, .top = 60, .width = 1335, .height = 555,
     .text = "Delete", .visible = false},
};

// Describes the host form in twips, like the control table above. The menu bar must be on, because
// SetUp hangs the Tools menu on it.
CFormSpec HostSpec()
{
    CFormSpec s;
    s.name = "frmPlaqueHost";
    s.caption = "Plaque";
    s.width = 9300;
    s.height = 5400;
    s.menuBar = true;
    return s;
}

// Fixture that puts CPlaqueCaptions on a real form and drives it as the user would: by presses and
// drops on labels, by the centre and delete commands, and by the caption dialog. Captions are
// numbered from 1, and a Selected or Dragging value of 0 means none.
class CaptionsTest : public CShellTest {
public:
    // Builds the form first, then its menu and the view's scale, and only then the captions
    // object, which receives pointers to the form and to the fixture's fields. The menu items
    // start disabled so that a test can tell when a selection has enabled them.
    void SetUp() override
    {
        CShellTest::SetUp();
        host = new CForm(HostSpec(), kHostControls);
        QMenu* tools = host->AddMenu(nullptr, "mnuTools", "Tools");
        for (const char* name : {"mnuHcenter", "mnuVcenter", "mnuDeleteText"})
            host->AddMenuItem(tools, name, name)->setEnabled(false);
        host->Show();
        // Left 1, top 900, right 1200, bottom 1: rows count upwards, as on the plaque. The scale
        // spans 1199 by 899 units, not 1200 by 900, so one screen pixel is 1199 / 400 = 2.9975
        // units across. The expected values below use these exact spans.
        View().Scale(1, 900, 1200, 1);
        CPlaqueCaptions::Host h;
        h.Form = host;
        // The four pointers let the captions object and the fixture share state. Tests read count,
        // selected and the grab offset directly, so these fields must outlive any use of the
        // captions object.
        h.CaptionCount = &count;
        h.SelectedCaption = &selected;
        h.CaptionGrabX = &grabX;
        h.CaptionGrabY = &grabY;
        // Two clearly different colours, neither of them the selection's blue, so DisplayColour
        // shows whether a caption is selected and which choice it has.
        h.FillColour = [](int i) { return i == 0 ? QColor(150, 100, 50) : QColor(10, 20, 30); };
        captions = new CPlaqueCaptions(h);
        CFrmCaption::Instance().FillLists({"Sans Serif", "Serif"}, CFrmCaption::StandardSizes(),
                                          CFrmCaption::StandardStyles());
    }

    CPictureBox& View() const { return *host->Ctl<CPictureBox>("picPlaque"); }
    bool Shown(const char* name) const { return host->Control(name)->isVisible(); }
    bool MenuOn(const char* name) const { return host->MenuItem(name)->isEnabled(); }
    // The dialog is one shared instance. Its size, justification and colour carry over from one
    // AddText to the next, and several tests depend on that.
    static CFrmCaption& Dialog() { return CFrmCaption::Instance(); }
    static CTextBox* SizeBox() { return Dialog().Ctl<CTextBox>("txtSize"); }
    // The text colour is how the size box reports a size it refused or changed: red then, black
    // when the typed size was taken as it stands.
    static QColor SizeColour() { return SizeBox()->palette().color(QPalette::Text); }

    // Adds a caption through the dialog, typing text (and a size) and
    // pressing OK once it shows.
    bool AddThroughDialog(const QString& text, const char* size = nullptr)
    {
        // The handler has to be registered before AddText is called, since it is what fills in and
        // closes the dialog while AddText is still running.
        WhenShown("frmCaption", [text, size](CForm*) {
            Dialog().Ctl<CMultiLineText>("txtCaption")->setPlainText(text);
            if (size) {
                SizeBox()->setText(size);
                // Setting the text from code sends no key events, so the key-up rule that checks
                // and applies the size is run by hand.
                Dialog().SizeKeyUp();
            }
            Dialog().Ctl<CSSCommand>("cmdFontOK")->SetValue(true);
        });
        captions->AddText();
        return Dialog().DialogOK();
    }

    // Sets only text, font, size and place. Everything else keeps the defaults of PlaqueCaption,
    // so a test that cares about style, colour or alignment sets it itself.
    static PlaqueCaption Plain(const char* text, float left, float top)
    {
        PlaqueCaption c;
        c.Text = QString::fromUtf8(text);
        c.FontName = QStringLiteral("Sans Serif");
        c.FontSize = 12;
        c.Left = left;
        c.Top = top;
        return c;
    }

    CForm* host = nullptr;
    CPlaqueCaptions* captions = nullptr;
    std::int16_t count = 0;
    std::int16_t selected = 0;
    float grabX = 0;
    float grabY = 0;
};

TEST_F(CaptionsTest, AddedCaptionIsCentredBlueAndSelected)
{
    ASSERT_TRUE(AddThroughDialog(QStringLiteral("Tom & Jerry\nSince 1940"), "20"));
    ASSERT_EQ(captions->Count(), 1);
    EXPECT_EQ(captions->Selected(), 1);
    const PlaqueCaption& c = captions->Caption(1);
    EXPECT_EQ(c.Text, QStringLiteral("Tom & Jerry\r\nSince 1940"));   // single ampersand, CR LF
    EXPECT_EQ(c.FontName, QStringLiteral("Sans Serif"));
    EXPECT_EQ(c.FontSize, 20);
    EXPECT_EQ(c.Alignment, 2);
    EXPECT_EQ(c.ColourChoice, 0);
    EXPECT_GT(c.Width, 0);
    EXPECT_GT(c.Height, 0);
    // Centred: left (scale width - width) / 2, top scale top - (|scale height| - height) / 2.
    EXPECT_FLOAT_EQ(c.Left, (1199 - c.Width) / 2);
    // Top is the upper edge and rows count upwards, so the margin is subtracted from 900. A
    // caption 99 units high gets 900 - (899 - 99) / 2 = 500 and reaches down to 401.
    EXPECT_FLOAT_EQ(c.Top, 900 - (899 - c.Height) / 2);
    EXPECT_EQ(captions->DisplayColour(1), QColor(0, 0, 255));
    EXPECT_TRUE(captions->Label(1)->isVisible());
    // The caption commands show; the menu entries stay as they were.
    EXPECT_TRUE(Shown("cmdHcap") && Shown("cmdVcap") && Shown("cmdDeleteCap"));
    // Adding a caption selects it and shows the buttons but leaves the menu items disabled;
    // pressing a caption is what enables them, as the press test below checks.
    EXPECT_FALSE(MenuOn("mnuHcenter") || MenuOn("mnuVcenter") || MenuOn("mnuDeleteText"));
    // The label lies where its plaque place says: 3 units per pixel.
    EXPECT_NEAR(captions->Label(1)->x(), (c.Left - 1) * 400.0 / 1199.0, 1.0);
}

TEST_F(CaptionsTest, RightClickEditRoundsTheSizeHalfUpAndKeepsThePlace)
{
    PlaqueCaption c = Plain("Edit me", 100, 500);
    c.FontSize = 10.5;   // half up: 11, where halves to even would give 10
    c.Bold = true;
    c.ColourChoice = 1;
    c.Alignment = 0;
    const int k = captions->Insert(c);
    WhenShown("frmCaption", [](CForm*) {
        EXPECT_EQ(SizeBox()->text(), QStringLiteral("11"));
        // 11 is not among the standard sizes, so no row of the list is selected and the size
        // stands in the box alone.
        EXPECT_EQ(Dialog().Ctl<QListWidget>("lstSizes")->currentRow(), -1);
        EXPECT_EQ(Dialog().Ctl<QListWidget>("lstStyles")->currentRow(), 2);   // "Bold"
        EXPECT_EQ(Dialog().Ctl<CFormLabel>("lblFont")->Caption(), QStringLiteral("Sans Serif"));
        EXPECT_EQ(Dialog().Ctl<CMultiLineText>("txtCaption")->toPlainText(), QStringLiteral("Edit me"));
        EXPECT_EQ(Dialog().PreviewAlignment(), 0);
        EXPECT_EQ(Dialog().ColourChoice(), 1);
        Dialog().Ctl<CSSCommand>("cmdFontOK")->SetValue(true);
    });
    // The arguments are caption, button, modifier bits, and the pointer's x and y within the label
    // in twips. With the left button the same modifier would delete the caption.
    captions->Pressed(k, 2, 1, 0, 0);   // the right button wins over Shift
    EXPECT_TRUE(Dialog().DialogOK());
    const PlaqueCaption& e = captions->Caption(k);
    // The rounded size is written back on OK even though the user never touched the size box: 10.5
    // becomes 11 for good.
    EXPECT_EQ(e.FontSize, 11);
    EXPECT_EQ(e.Text, QStringLiteral("Edit me"));
    EXPECT_TRUE(e.Bold);
    EXPECT_FALSE(e.Italic);
    EXPECT_EQ(e.ColourChoice, 1);
    EXPECT_EQ(e.Alignment, 0);
    EXPECT_EQ(e.Left, 100);   // an edit is not centred again
    EXPECT_EQ(e.Top, 500);
    EXPECT_EQ(captions->Count(), 1);
    EXPECT_EQ(captions->Selected(), k);
}

TEST_F(CaptionsTest, ModifierPressDeletesAndOtherPressesSelect)
{
    const int a = captions->Insert(Plain("A", 100, 800));
    const int b = captions->Insert(Plain("B", 600, 400));
    // Insert alone selects nothing, so a press is needed before the caption commands have
    // something to work on.
    captions->Pressed(a, 1, 0, 0, 0);
    EXPECT_EQ(captions->Selected(), a);
    EXPECT_TRUE(MenuOn("mnuHcenter") && MenuOn("mnuVcenter") && MenuOn("mnuDeleteText"));
    // Pressing another caption gives the first its colour choice's colour.
    captions->Pressed(b, 4, 0, 0, 0);   // middle button: select and drag
    EXPECT_EQ(captions->Selected(), b);
    // Caption a has colour choice 0, so on losing the selection it takes FillColour(0), while b
    // turns to the selection's blue.
    EXPECT_EQ(captions->DisplayColour(a), QColor(150, 100, 50));
    EXPECT_EQ(captions->DisplayColour(b), QColor(0, 0, 255));
    // Each modifier bit is tried alone, with the left button; any one of the three is enough to
    // delete.
    for (int shift : {1, 2, 4}) {
        const int k = captions->Insert(Plain("Gone", 50, 50));
        captions->Pressed(k, 1, shift, 0, 0);
        // Deleting empties the text and keeps the entry, so the indexes of the other captions do
        // not shift. Empty text is thus the mark of a deleted caption, which the caption rasters
        // skip.
        EXPECT_TRUE(captions->Caption(k).Text.isEmpty()) << shift;
        EXPECT_EQ(captions->Selected(), 0);
        EXPECT_FALSE(Shown("cmdDeleteCap") || MenuOn("mnuDeleteText"));
    }
    // Two captions, a and b, plus the three deleted in the loop.
    EXPECT_EQ(captions->Count(), 5);   // deleted captions keep their slots
    // A click on the view ends the selection.
    captions->Pressed(a, 1, 0, 0, 0);
    captions->ViewClicked();
    EXPECT_EQ(captions->Selected(), 0);
    EXPECT_EQ(captions->DisplayColour(a), QColor(150, 100, 50));
    EXPECT_FALSE(Shown("cmdHcap"));
}

TEST_F(CaptionsTest, DragMovesByTheGrabOffset)
{
    const int k = captions->Insert(Plain("Drag", 300, 600));
    // Grabbed 10 pixels right and 5 down of its corner: 150 x 75 twips,
    // 30 and -15 plaque units.
    captions->Pressed(k, 1, 0, 150, 75);
    // 150 twips are 10 pixels, or 10 * 2.9975 = 29.975 units. The vertical offset is negative
    // because a point below the label's top edge has a smaller row number.
    EXPECT_NEAR(grabX, 10 * 1199.0 / 400, 1e-3);
    EXPECT_NEAR(grabY, -5 * 899.0 / 300, 1e-3);
    EXPECT_EQ(captions->Dragging(), k);
    // Dropped takes the pointer's place in plaque units, and the grab offset is taken off so that
    // the grabbed point, not the corner, lands there: Left = 700 - 29.975 = 670.025 and Top = 200
    // + 14.983 = 214.983.
    captions->Dropped(700, 200);
    EXPECT_FLOAT_EQ(captions->Caption(k).Left, 700 - grabX);
    EXPECT_FLOAT_EQ(captions->Caption(k).Top, 200 - grabY);
    EXPECT_EQ(captions->Dragging(), 0);

    // With the mouse: pressed on the label, let go over the view.
    CFormLabel* label = captions->Label(k);
    const QPoint grab(4, 3);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, grab);
    // The target is the grabbed point's present place in the view moved by 60 and 40 pixels, so
    // the caption should shift by just that much wherever it lay before.
    const QPoint target = View().mapFromGlobal(label->mapToGlobal(grab)) + QPoint(60, 40);
    // Built by hand so that the event carries the left button as held down, as a real drag would.
    QMouseEvent move(QEvent::MouseMove, label->mapFromGlobal(View().mapToGlobal(target)),
                     View().mapToGlobal(target), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    // Read after the move event and before the release, so the difference checked below is what
    // the drop itself does.
    const double oldLeft = captions->Caption(k).Left;
    const double oldTop = captions->Caption(k).Top;
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, label->mapFromGlobal(View().mapToGlobal(target)));
    // 60 pixels are about 179.9 units to the right. The tolerance of 3.5 units is a little over
    // one pixel, because mouse positions are whole pixels.
    EXPECT_NEAR(captions->Caption(k).Left, oldLeft + 60 * 1199.0 / 400, 3.5);
    // 40 pixels down lowers Top by about 119.9 units, since rows count upwards.
    EXPECT_NEAR(captions->Caption(k).Top, oldTop - 40 * 899.0 / 300, 3.5);

    // Let go outside the view: the caption stays.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, grab);
    // Taken while the button is still down. The release at (-50, -50) lies outside the view and
    // must not write a new place.
    const double left = captions->Caption(k).Left;
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier,
                        label->mapFromGlobal(View().mapToGlobal(QPoint(-50, -50))));
    EXPECT_EQ(captions->Caption(k).Left, left);
}

TEST_F(CaptionsTest, CentringAndDeleteWorkOnTheSelection)
{
    captions->CentreHorizontally();   // nothing selected: nothing happens
    const int k = captions->Insert(Plain("Centre", 10, 100));
    // The caption was inserted but not pressed, so there is still no selection and Top must stay
    // at 100.
    captions->CentreVertically();
    EXPECT_EQ(captions->Caption(k).Top, 100);
    captions->Pressed(k, 1, 0, 0, 0);
    captions->CentreHorizontally();
    captions->CentreVertically();
    const PlaqueCaption& c = captions->Caption(k);
    // Its middle at (W - 1) / 2 across and (H + 1) / 2 up.
    EXPECT_FLOAT_EQ(c.Left + c.Width / 2, 1199.0f / 2);
    // The same middle as a newly added caption gets: 900 - (899 - h) / 2 - h / 2 = 450.5 for any
    // height h.
    EXPECT_FLOAT_EQ(c.Top - c.Height / 2, 901.0f / 2);
    captions->DeleteSelected();
    EXPECT_TRUE(captions->Caption(k).Text.isEmpty());
    EXPECT_EQ(captions->Selected(), 0);
}

TEST_F(CaptionsTest, AnEmptyCaptionIsInert)
{
    // OK with no text still succeeds: the caption gets an index and is selected, but it looks just
    // like a deleted one and so can be neither deleted nor pressed.
    ASSERT_TRUE(AddThroughDialog(QString()));
    ASSERT_EQ(captions->Count(), 1);
    EXPECT_EQ(captions->Selected(), 1);
    EXPECT_TRUE(Shown("cmdDeleteCap"));
    captions->DeleteSelected();                 // nothing to delete
    EXPECT_EQ(captions->Selected(), 1);
    captions->ViewClicked();
    // ViewClicked has just ended the selection, so a press that wrongly took effect would show up
    // as a selection or a drag.
    captions->Pressed(1, 1, 0, 0, 0);           // cannot be pressed
    EXPECT_EQ(captions->Selected(), 0);
    EXPECT_EQ(captions->Dragging(), 0);
    // The next caption takes the next index.
    ASSERT_TRUE(AddThroughDialog(QStringLiteral("Next")));
    EXPECT_EQ(captions->Count(), 2);
    EXPECT_EQ(captions->Selected(), 2);
}

TEST_F(CaptionsTest, CaptionsKeepTheirPlaqueCoordinatesAcrossAResize)
{
    const int k = captions->Insert(Plain("Stay", 240, 450));
    const QPoint before = captions->Label(k)->pos();
    // The plaque becomes 1500 x 1000 and the view takes a new size.
    View().Scale(1, 1000, 1500, 1);
    // With 300 x 200 pixels over 1499 x 999 units, the point (240, 450) moves from about pixel
    // (80, 150) to about (48, 110).
    View().resize(300, 200);
    // Relayout places the labels anew from the stored plaque coordinates. Those are the truth and
    // the pixel positions are derived, so Left and Top stay exactly equal.
    captions->Relayout();
    EXPECT_EQ(captions->Caption(k).Left, 240);
    EXPECT_EQ(captions->Caption(k).Top, 450);
    const QPointF at = View().ToDevice(240, 450);
    EXPECT_NEAR(captions->Label(k)->x(), at.x(), 1);
    EXPECT_NEAR(captions->Label(k)->y(), at.y(), 1);
    EXPECT_NE(captions->Label(k)->pos(), before);
}

TEST_F(CaptionsTest, ClearLeavesOneEmptyLabel)
{
    captions->Insert(Plain("1", 10, 10));
    captions->Insert(Plain("2", 10, 10));
    captions->Insert(Plain("3", 10, 10));
    captions->Clear();
    // Clear writes the zeros through the pointers given in SetUp, so the host's own fields are
    // checked here, not the captions object.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(selected, 0);
    // Label 1 stays as the base element of the lblText control array, while the labels with higher
    // indexes are removed from the form.
    EXPECT_NE(host->Control("lblText", 1), nullptr);
    EXPECT_EQ(host->Control("lblText", 2), nullptr);
    EXPECT_EQ(host->Control("lblText", 3), nullptr);
}

// --- the dialog's size rules -------------------------------------------------------------------------

TEST_F(CaptionsTest, SizeBoxRules)
{
    CFrmCaption& d = Dialog();
    auto* sizes = d.Ctl<QListWidget>("lstSizes");
    const QColor red(255, 0, 0), black(0, 0, 0);
    sizes->setCurrentRow(4);   // "12"
    EXPECT_EQ(d.PreviewSize(), 12);

    struct Case {
        const char* typed;
        const char* shown;
        QColor colour;
        int preview;
        int listRow;
    } cases[] = {
        {"5", "5", red, 12, 4},          // too small: red, not applied
        {"513", "512", red, 512, -1},    // clamped
        {"512", "512", black, 512, -1},  // typed exactly: black
        {"40", "40", black, 40, -1},
    };
    for (const Case& c : cases) {
        // Selects 12 again before each case, so a refused size shows as preview 12 and row 4, and
        // an accepted one has to clear the row itself.
        sizes->setCurrentRow(4);
        SizeBox()->setText(c.typed);
        d.SizeKeyUp();
        EXPECT_EQ(SizeBox()->text(), QString(c.shown)) << c.typed;
        EXPECT_EQ(SizeColour(), c.colour) << c.typed;
        EXPECT_EQ(d.PreviewSize(), c.preview) << c.typed;
        EXPECT_EQ(sizes->currentRow(), c.listRow) << c.typed;
    }
    // A character that is not a digit: back to the list's size, or empty.
    sizes->setCurrentRow(5);   // "14"
    SizeBox()->setText("1x");
    d.SizeKeyUp();
    EXPECT_EQ(SizeBox()->text(), QStringLiteral("14"));
    // With no row selected there is no list size to fall back on, so the bad character empties the
    // box.
    sizes->setCurrentRow(-1);
    SizeBox()->setText("x");
    d.SizeKeyUp();
    EXPECT_EQ(SizeBox()->text(), QString());

    // Below 6 with no list size: the size list makes it 6 in red, the font
    // list 8, the activation 6.
    SizeBox()->setText("3");
    // The handlers are called directly, without moving a selection, so only their rule for a box
    // value below 6 is at work. Each lifts the value to its own minimum, which is why the box is
    // set to 3 again before each call.
    d.SizeListClick();
    EXPECT_EQ(SizeBox()->text(), QStringLiteral("6"));
    EXPECT_EQ(SizeColour(), red);
    EXPECT_EQ(d.PreviewSize(), 6);
    SizeBox()->setText("3");
    d.FontListClick();
    EXPECT_EQ(SizeBox()->text(), QStringLiteral("8"));
    EXPECT_EQ(d.PreviewSize(), 8);
    SizeBox()->setText("3");
    d.Activate();
    EXPECT_EQ(SizeBox()->text(), QStringLiteral("8"));   // the font list's 8 comes first
    // With a list size selected the activation restores it.
    sizes->setCurrentRow(1);   // "9"
    SizeBox()->setText("2");
    d.Activate();
    EXPECT_EQ(SizeBox()->text(), QStringLiteral("9"));
    EXPECT_EQ(d.PreviewSize(), 9);
}

// A size typed in the box stays when Tab moves on to the size list: the
// list taking the focus picks no size of its own. A size the user then
// picks in the list replaces it.
TEST_F(CaptionsTest, ATypedSizeStaysWhenTabMovesToTheSizeList)
{
    struct Round {
        const char* typed;    // typed into the box before Tab; null: the box as it was
        const char* picked;   // the size then clicked in the list; null: none
        int size;             // the caption's size
    };
    // The rounds build on each other through the shared dialog: the second finds the 200 typed in
    // the first, and the third starts from the same 200 before picking 36. Their order matters.
    const Round rounds[] = {{"200", nullptr, 200}, {nullptr, nullptr, 200}, {nullptr, "36", 36}};
    for (const Round& r : rounds) {
        WhenShown("frmCaption", [&r](CForm*) {
            CFrmCaption& d = Dialog();
            auto* sizes = d.Ctl<QListWidget>("lstSizes");
            // Qt gives keyboard focus only within the active window, so without this the focus
            // checks below would fail.
            QApplication::setActiveWindow(&d);
            SizeBox()->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), SizeBox());
            if (r.typed) {
                // Selects the old size so that the typed digits replace it. The key clicks send
                // real key events, so SizeKeyUp need not be called here.
                SizeBox()->selectAll();
                QTest::keyClicks(SizeBox(), r.typed);
            }
            EXPECT_EQ(d.PreviewSize(), 200);
            QTest::keyClick(SizeBox(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), sizes);
            EXPECT_EQ(SizeBox()->text(), QStringLiteral("200"));
            EXPECT_EQ(d.PreviewSize(), 200);
            // A row that became current merely by taking the focus would put its own size in the
            // box, so the list must still have no current row.
            EXPECT_EQ(sizes->currentRow(), -1);
            if (r.picked) {
                const QList<QListWidgetItem*> found = sizes->findItems(r.picked, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                // The click goes to the viewport because that is the widget in which an item view
                // receives its mouse events.
                QTest::mouseClick(sizes->viewport(), Qt::LeftButton, {}, sizes->visualItemRect(found[0]).center());
                EXPECT_EQ(SizeBox()->text(), QString(r.picked));
            }
            d.Ctl<CMultiLineText>("txtCaption")->setPlainText(QStringLiteral("Big"));
            d.Ctl<CSSCommand>("cmdFontOK")->SetValue(true);
        });
        captions->AddText();
        ASSERT_TRUE(Dialog().DialogOK());
        // A new caption is appended and selected, so its index equals the count. This also shows
        // that the round really added one.
        ASSERT_EQ(captions->Count(), captions->Selected());
        EXPECT_EQ(captions->Caption(captions->Selected()).FontSize, r.size) << (r.picked ? r.picked : "typed");
    }
}

TEST_F(CaptionsTest, OkRefusesASizeBelowSix)
{
    // Answers the message box with OK and records its text, so the test does not wait for a user.
    CMsgBoxScript script {IDOK};
    WhenShown("frmCaption", [](CForm*) {
        Dialog().Ctl<CMultiLineText>("txtCaption")->setPlainText("Small");
        SizeBox()->setText("5");
        Dialog().SizeKeyUp();
        Dialog().OkClick();
        EXPECT_TRUE(Dialog().isVisible());   // still open
        // The refused OK leaves the dialog open, so it has to be cancelled for AddText to return.
        // The cancel is also why no caption is added.
        Dialog().CancelClick();
    });
    captions->AddText();
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, "Invalid Font Size");
    EXPECT_EQ(script.Calls()[0].caption, "Invalid Font Size");
    EXPECT_FALSE(Dialog().DialogOK());
    EXPECT_EQ(captions->Count(), 0);
}

TEST_F(CaptionsTest, StylesJustificationAndColourReachTheCaption)
{
    WhenShown("frmCaption", [](CForm*) {
        CFrmCaption& d = Dialog();
        d.Ctl<QListWidget>("lstStyles")->setCurrentRow(3);   // "Bold Italic"
        d.Ctl<CSSOption>("optJustify", 2)->SetValue(-1);     // right
        d.Ctl<CSSOption>("optTcolor", 1)->SetValue(-1);
        EXPECT_EQ(d.Ctl<CFormLabel>("lblStyle")->Caption(), QStringLiteral("Bold Italic"));
        // The preview and the caption number their alignments differently: right is 3 in the
        // preview but 1 in the stored caption, as checked below.
        EXPECT_EQ(d.PreviewAlignment(), 3);
        d.Ctl<CMultiLineText>("txtCaption")->setPlainText("R&D");
        // The preview doubles the ampersand so that a label shows it instead of taking it as a
        // shortcut mark. The stored caption keeps the single one.
        EXPECT_EQ(d.PreviewText(), QStringLiteral("R&&D"));
        d.Ctl<CSSCommand>("cmdFontOK")->SetValue(true);
    });
    captions->AddText();
    ASSERT_EQ(captions->Count(), 1);
    const PlaqueCaption& c = captions->Caption(1);
    EXPECT_TRUE(c.Bold);
    EXPECT_TRUE(c.Italic);
    EXPECT_EQ(c.Alignment, 1);
    EXPECT_EQ(c.ColourChoice, 1);
    EXPECT_EQ(c.Text, QStringLiteral("R&D"));
    // The next new caption keeps the choices but starts with no text.
    WhenShown("frmCaption", [](CForm*) {
        EXPECT_TRUE(Dialog().Ctl<CMultiLineText>("txtCaption")->toPlainText().isEmpty());
        EXPECT_EQ(Dialog().PreviewAlignment(), 3);
        Dialog().CancelClick();
    });
    captions->AddText();
    EXPECT_EQ(captions->Count(), 1);
}

}  // namespace

namespace {

// Checks the help number found for each control, and that the help text file has an entry for that
// number. A label or panel shares the number of the field it belongs to.
TEST_F(CaptionsTest, DropsOfTheHelpButtonShowTheDialogsNumbers)
{
    CFrmCaption& d = Dialog();
    struct Case {
        const char* name;
        // The index within a control array, or -1 for a control that is not part of one.
        int index;
        int number;
    } cases[] = {
        {"lstFonts", -1, 9001},   {"lstStyles", -1, 9002},  {"txtSize", -1, 9003},    {"lstSizes", -1, 9004},
        {"cmdFontOK", -1, 9005},  {"cmdFontCancel", -1, 9006}, {"txtCaption", -1, 9007}, {"optJustify", 1, 9008},
        {"optJustify", 2, 9008},  {"optJustify", 3, 9008},  {"pnlJustify", -1, 9008}, {"lblFont", -1, 9500},
        {"lblFontCap", -1, 9500}, {"lblStyle", -1, 9501},   {"lblStyleCap", -1, 9501}, {"lblSize", -1, 9003},
        {"lblCaption", -1, 9007}, {"pnlCaption", -1, 9502}, {"lblCaption2", -1, 9502}, {"pnlTextColor", -1, 9503},
        {"optTcolor", 0, 9503},   {"lblTcolor", 1, 9503},
    };
    const std::vector<std::uint8_t> bytes = ReadAll(shelltest::kProgramDir + "HELP/NVHLP1.TXT");
    const std::string texts(bytes.begin(), bytes.end());
    for (const Case& c : cases) {
        const std::optional<int> n = CForm::HelpNumberFor(d.Control(c.name, c.index));
        ASSERT_TRUE(n.has_value()) << c.name;
        EXPECT_EQ(*n, c.number) << c.name << " " << c.index;
        // The line break before and the tab after the number tie the match to the start of an
        // entry, so the same digits inside a text or a longer number do not count.
        EXPECT_NE(texts.find("\n" + std::to_string(c.number) + "\t"), std::string::npos) << c.number;
    }
    EXPECT_EQ(CForm::HelpNumberFor(&d), 9000);
    const std::optional<int> title = CForm::HelpNumberFor(d.Control("SSPanel1"));
    // The title panel has no topic of its own; both no number and 0 are accepted for that.
    EXPECT_TRUE(!title.has_value() || *title == 0);
}

}  // namespace
