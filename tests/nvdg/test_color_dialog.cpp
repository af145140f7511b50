// The colour adjustment dialog: edits, sliders, their scales, the two reset
// buttons and the preview of the material picture.
#include "CDlgAdjustColor.h"
#include "GrabWidget.h"
#include "NvdgSelectFixtures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using V = CDlgAdjustColor::EValue;

// An EValue indexes both id tables, so the same v reaches the edit and the slider of one value.
QLineEdit* EditOf(CDlgAdjustColor& d, V v) { return d.GetDlgItemAs<QLineEdit>(CDlgAdjustColor::kEditIds[v]); }
QSlider* SliderOf(CDlgAdjustColor& d, V v) { return d.GetDlgItemAs<QSlider>(CDlgAdjustColor::kSliderIds[v]); }

// Owns the path strings. Record stores bare pointers into them, so a Paths object must outlive
// each record and dialog made from it.
struct Paths {
    std::string picture = ShippedFile("Material/Cherry.bmp");
    std::string pattern = ShippedFile("Material/FR1000.bmp");
    std::string missing = ShippedFile("Material/NoSuchPicture.bmp");
};

// Builds a neutral record: tints and contrast at 100, which the edits show as 0.00, and brightness
// at 0. A null argument gives a null path.
NVCOLORADJUST Record(int mode, const std::string* picture, const std::string* pattern)
{
    // Fields not set below, brightness among them, start at zero.
    NVCOLORADJUST a{};
    a.nTextureMode = mode;
    a.fRedTint = a.fGreenTint = a.fBlueTint = a.fContrast = 100.0f;
    const float colours[10] = {120, 90, 60, 20, 15, 10, 0, 0, 0, 0};
    std::memcpy(a.fTextureColor, colours, sizeof colours);
    // The path fields take a non-const char pointer, hence the cast. The record borrows the
    // string's buffer and does not own it.
    a.pszImagePath = picture ? const_cast<char*>(picture->c_str()) : nullptr;
    a.pszPatternPath = pattern ? const_cast<char*>(pattern->c_str()) : nullptr;
    return a;
}

}  // namespace

TEST(ColourDialog, ShowsTheValuesInTheirScales)
{
    NVCOLORADJUST working = Record(0, nullptr, nullptr);
    // Brightness is shown as a whole number with the fraction cut off, so 12.9 must give 12 and
    // not 13.
    working.fBrightness = 12.9f;
    working.fContrast = 150.0f;
    working.fGreenTint = 0.0f;
    working.fBlueTint = 200.0f;
    CDlgAdjustColor d(&working, &working);
    ASSERT_TRUE(d.InitDialog());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Modificar el Color del Material"));
    // Both arrays follow the order of EValue: brightness, contrast, red, green, blue. Apart from
    // brightness, an edit shows (value - 100) / 100, so contrast 150 reads 0.50 and green 0 reads
    // -1.00, while the sliders carry the stored scale.
    const char* edits[5] = {"12", "0.50", "0.00", "-1.00", "1.00"};
    const int sliders[5] = {12, 150, 100, 0, 200};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(EditOf(d, V(i))->text(), QString::fromLatin1(edits[i])) << i;
        EXPECT_EQ(SliderOf(d, V(i))->value(), sliders[i]) << i;
    }
    EXPECT_EQ(SliderOf(d, CDlgAdjustColor::kBrightness)->minimum(), -100);
    EXPECT_EQ(SliderOf(d, CDlgAdjustColor::kRed)->maximum(), 200);
    // Four characters just hold "-100", and the five of blue just hold "-1.00".
    EXPECT_EQ(EditOf(d, CDlgAdjustColor::kBrightness)->maxLength(), 4);
    EXPECT_EQ(EditOf(d, CDlgAdjustColor::kBlue)->maxLength(), 5);
    // Neither path: no picture, the controls still work.
    EXPECT_FALSE(d.m_pImage);
    EXPECT_TRUE(d.m_display.empty());
}

TEST(ColourDialog, TypedNumbersAndSliderMoves)
{
    // One typed text with the value it must store and the slider position that follows. Tints and
    // contrast store 100 + 100 * number within 0..200, so "-0.25" gives 75; brightness stores the
    // number itself within -100..100.
    struct Case {
        V value;
        const char* text;
        float stored;
        int slider;
    } cases[] = {
        {CDlgAdjustColor::kRed, "0.5", 150.0f, 150},
        {CDlgAdjustColor::kRed, "2", 200.0f, 200},           // limited to the range
        {CDlgAdjustColor::kBrightness, "-150", -100.0f, -100},
        {CDlgAdjustColor::kBrightness, "12.7", 12.7f, 12},
        {CDlgAdjustColor::kContrast, "-1", 0.0f, 0},
        {CDlgAdjustColor::kGreen, "abc", 100.0f, 100},       // no number counts as 0
        {CDlgAdjustColor::kBlue, "-0.25", 75.0f, 75},
        {CDlgAdjustColor::kBrightness, "1e99", 100.0f, 100},
        {CDlgAdjustColor::kBlue, "nan", 100.0f, 100},
        {CDlgAdjustColor::kContrast, "-inf", 0.0f, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh record and dialog, so no value carries over from the case before.
        NVCOLORADJUST working = Record(0, nullptr, nullptr);
        CDlgAdjustColor d(&working, &working);
        ASSERT_TRUE(d.InitDialog());
        // setText emits textChanged but not textEdited, so the dialog has to react to the former.
        // It also cuts at maxLength: "-150", "12.7" and "1e99" just fit the four characters of
        // brightness.
        EditOf(d, c.value)->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(d.Value(c.value), c.stored) << c.text;
        EXPECT_EQ(SliderOf(d, c.value)->value(), c.slider) << c.text;
        // Moving the slider from here must not write back into the edit: red "2" stores 200, which
        // would come back as "1.00" and disturb the user's typing.
        EXPECT_EQ(EditOf(d, c.value)->text(), QString::fromLatin1(c.text));   // typing is left alone
    }

    NVCOLORADJUST working = Record(0, nullptr, nullptr);
    CDlgAdjustColor d(&working, &working);
    ASSERT_TRUE(d.InitDialog());
    // The opposite direction: a slider move does rewrite the edit, 150 becoming (150 - 100) / 100
    // = 0.50.
    SliderOf(d, CDlgAdjustColor::kContrast)->setValue(150);
    EXPECT_EQ(EditOf(d, CDlgAdjustColor::kContrast)->text(), QStringLiteral("0.50"));
    EXPECT_EQ(d.Value(CDlgAdjustColor::kContrast), 150.0f);
    SliderOf(d, CDlgAdjustColor::kBrightness)->setValue(-37);
    EXPECT_EQ(EditOf(d, CDlgAdjustColor::kBrightness)->text(), QStringLiteral("-37"));
    EXPECT_EQ(d.Value(CDlgAdjustColor::kBrightness), -37.0f);
}

TEST(ColourDialog, ResetDefaultsOkAndCancel)
{
    Paths paths;
    // The unreadable picture leaves the dialog without an image from the start, which the check
    // after the defaults button relies on.
    NVCOLORADJUST working = Record(0, &paths.missing, nullptr);
    working.fRedTint = 120.0f;
    // Mode 1 with a shipped pattern: if the defaults button remade the picture, m_pImage would no
    // longer be null below.
    NVCOLORADJUST defaults = Record(1, nullptr, &paths.pattern);
    defaults.fBrightness = -30.0f;
    // A colour unlike the working record's 120 shows that the button takes over the whole record
    // and not just the five values with controls.
    defaults.fTextureColor[0] = 42.0f;
    const NVCOLORADJUST w0 = working;
    const NVCOLORADJUST d0 = defaults;
    {
        CDlgAdjustColor d(&working, &defaults);
        ASSERT_TRUE(d.InitDialog());
        EditOf(d, CDlgAdjustColor::kRed)->setText(QStringLiteral("-0.5"));
        EXPECT_EQ(d.Value(CDlgAdjustColor::kRed), 50.0f);
        // Reset returns to the value the dialog opened with, 120 shown as 0.20, and not to the
        // neutral 100.
        d.GetDlgItemAs<QPushButton>(CDlgAdjustColor::kResetButton)->click();
        EXPECT_EQ(d.Value(CDlgAdjustColor::kRed), 120.0f);
        EXPECT_EQ(EditOf(d, CDlgAdjustColor::kRed)->text(), QStringLiteral("0.20"));
        d.GetDlgItemAs<QPushButton>(CDlgAdjustColor::kDefaultsButton)->click();
        EXPECT_EQ(std::memcmp(&d.m_adjust, &defaults, sizeof defaults), 0);   // texture mode and colours too
        EXPECT_EQ(SliderOf(d, CDlgAdjustColor::kBrightness)->value(), -30);
        EXPECT_FALSE(d.m_pImage);   // the picture is not remade
        d.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        EXPECT_EQ(d.result(), IDCANCEL);
    }
    // Edits, reset and defaults act on m_adjust alone, so after a cancel both of the caller's
    // records are unchanged byte for byte.
    EXPECT_EQ(std::memcmp(&working, &w0, sizeof working), 0);
    EXPECT_EQ(std::memcmp(&defaults, &d0, sizeof defaults), 0);
    {
        CDlgAdjustColor d(&working, &defaults);
        ASSERT_TRUE(d.InitDialog());
        EditOf(d, CDlgAdjustColor::kBlue)->setText(QStringLiteral("0.3"));
        d.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_EQ(d.result(), IDOK);
    }
    // OK writes back to the working record: blue is 100 + 100 * 0.3, while the untouched red and
    // the path pointer keep what they had.
    EXPECT_EQ(working.fBlueTint, 130.0f);
    EXPECT_EQ(working.fRedTint, 120.0f);
    EXPECT_EQ(working.pszImagePath, w0.pszImagePath);
}

TEST(ColourDialog, PreviewOfThePictureOrNothing)
{
    Paths paths;
    // Read from the BMP file, or synthesised from the pattern.
    for (int mode : {0, 1}) {
        // Both paths are set in both rounds, so only the mode decides which one is used.
        NVCOLORADJUST working = Record(mode, &paths.picture, &paths.pattern);
        CDlgAdjustColor d(&working, &working);
        ASSERT_TRUE(d.InitDialog());
        ASSERT_TRUE(d.m_pImage) << mode;
        ASSERT_EQ(d.m_display.size(), 512u * 512u * 4u);
        // Neutral values show the picture's own colours.
        EXPECT_EQ(d.m_display, d.m_pImage->MakeDisplayImage());
        // Contrast 0 and brightness -100 turn every byte black.
        EditOf(d, CDlgAdjustColor::kContrast)->setText(QStringLiteral("-1"));
        EditOf(d, CDlgAdjustColor::kBrightness)->setText(QStringLiteral("-100"));
        // The preview follows the typing at once, without a button. The fourth byte of each pixel
        // must be zero too.
        EXPECT_TRUE(std::all_of(d.m_display.begin(), d.m_display.end(), [](std::uint8_t b) { return b == 0; }));
    }

    // The picture is drawn with its top row at the top of the preview.
    NVCOLORADJUST working = Record(0, &paths.picture, nullptr);
    CDlgAdjustColor d(&working, &working);
    ASSERT_TRUE(d.InitDialog());
    d.show();
    const QImage shot = d.grab().toImage();
    // Row 511 is the last one stored and the top one shown; it starts at byte 511 * 512 * 4 =
    // 1046528.
    const std::uint8_t* top = &d.m_display[511u * 512u * 4u];   // stored rows run bottom-up
    const QPoint at = d.m_rcPreview.topLeft();
    // Stored pixels run blue, green, red, so the indexes are reversed for qRgb. Reading the shot
    // at widget coordinates assumes a device pixel ratio of 1.
    EXPECT_EQ(shot.pixel(at), qRgb(top[2], top[1], top[0]));
    // One row down on screen is one row back in memory, 510, and column 3 adds 3 pixels. A point
    // off the corner also catches a wrong row direction or stride.
    const std::uint8_t* next = &d.m_display[(510u * 512u + 3u) * 4u];
    EXPECT_EQ(shot.pixel(at + QPoint(3, 1)), qRgb(next[2], next[1], next[0]));

    // A picture that cannot be read, a mode that is neither, or a mode
    // without its path: no picture and a preview exactly as empty as without
    // any path.
    NVCOLORADJUST none = Record(0, nullptr, nullptr);
    CDlgAdjustColor empty(&none, &none);
    ASSERT_TRUE(empty.InitDialog());
    empty.show();
    // Only the picture frame is compared, so differences elsewhere in the dialogs do not matter.
    const QRect frame = empty.GetDlgItem(CDlgAdjustColor::kPicture)->geometry();
    const QImage blank = empty.grab(frame).toImage();
    const NVCOLORADJUST broken[] = {Record(0, &paths.missing, nullptr), Record(2, &paths.picture, &paths.pattern),
                                    Record(1, &paths.picture, &paths.missing), Record(1, &paths.picture, nullptr)};
    // Taken by value because the array is const and the dialog needs pointers to a record it can
    // write.
    for (NVCOLORADJUST b : broken) {
        CDlgAdjustColor bd(&b, &b);
        ASSERT_TRUE(bd.InitDialog());
        EXPECT_FALSE(bd.m_pImage);
        EXPECT_TRUE(bd.m_display.empty());
        bd.show();
        EXPECT_EQ(bd.grab(frame).toImage(), blank);
    }
}
