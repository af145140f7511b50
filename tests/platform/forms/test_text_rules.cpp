/*
 * The text rules behind the forms are checked here: number fields, ampersands in captions, path
 * splitting, date and time formats, and the lines of the status panels. Most are plain functions
 * from text to text, run through tables of cases. The two field checks also trim the string passed
 * to them, and the clock functions read a replaceable clock unless a time is given to them.
 */
#include "FormsClock.h"
#include "FormsTextRules.h"
#include "StatusTexts.h"

#include <gtest/gtest.h>

TEST(FormsTextRules, CheckIntegerText)
{
    struct Case { const char* in; int result; const char* trimmed; };
    // At most four characters are good, the sign included: -999 passes and -9999 does not. A minus
    // counts only in front, and alone it is treated as empty. Only spaces are trimmed, so a tab
    // makes the text bad.
    const Case cases[] = {
        {" 12 ", kTextGood, "12"}, {"-", kTextEmpty, "-"}, {"", kTextEmpty, ""}, {"   ", kTextEmpty, ""},
        {" - ", kTextEmpty, "-"}, {"12345", kTextBad, "12345"}, {"1-2", kTextBad, "1-2"},
        {"9999", kTextGood, "9999"}, {"-999", kTextGood, "-999"}, {"-9999", kTextBad, "-9999"},
        {"1.5", kTextBad, "1.5"}, {"+1", kTextBad, "+1"}, {"\t1", kTextBad, "\t1"}, {"0", kTextGood, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.in + "\"");
        // The check trims its argument in place, so each case works on a copy, and the trimming is
        // expected for bad texts too.
        std::string text = c.in;
        EXPECT_EQ(CheckIntegerText(text), c.result);
        EXPECT_EQ(text, c.trimmed);
    }
}

TEST(FormsTextRules, CheckDecimalText)
{
    struct Case { const char* in; int result; const char* trimmed; };
    // The sign rule is the reverse of the integer one: a leading plus is allowed, a minus is bad.
    // One point is allowed, and a point alone is good, so a good text need not contain a digit.
    const Case cases[] = {
        {"+1.5", kTextGood, "+1.5"}, {"1.2.3", kTextBad, "1.2.3"}, {"-1", kTextBad, "-1"},
        {"+", kTextEmpty, "+"}, {"", kTextEmpty, ""}, {" 2. ", kTextGood, "2."}, {".", kTextGood, "."},
        {"1+", kTextBad, "1+"}, {"12a", kTextBad, "12a"}, {"300.5", kTextGood, "300.5"},
        {"123456.75", kTextGood, "123456.75"},   // no length limit for decimals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.in + "\"");
        std::string text = c.in;
        EXPECT_EQ(CheckDecimalText(text), c.result);
        EXPECT_EQ(text, c.trimmed);
    }
}

TEST(FormsTextRules, AmpersandsAndMnemonics)
{
    EXPECT_EQ(EscapeAmpersands("A&B&"), "A&&B&&");
    EXPECT_EQ(UnescapeAmpersands("A&&B&&"), "A&B&");
    EXPECT_EQ(UnescapeAmpersands(EscapeAmpersands("&&x&")), "&&x&");
    EXPECT_EQ(UnescapeAmpersands("&&&&"), "&&");
    // Pairs are taken from the left: the first two become one ampersand and the third, without a
    // partner, stays.
    EXPECT_EQ(UnescapeAmpersands("a&&&b"), "a&&b");
    EXPECT_EQ(EscapeAmpersands(""), "");
    EXPECT_EQ(MnemonicDisplayText("&File"), "File");
    // For display a pair becomes one ampersand and a single one disappears, unlike in
    // UnescapeAmpersands, which keeps it.
    EXPECT_EQ(MnemonicDisplayText("(x, y) && Gray"), "(x, y) & Gray");
    EXPECT_EQ(MnemonicDisplayText("end&"), "end");
}

TEST(FormsTextRules, PathSplitWithBothSeparators)
{
    struct Case { const char* path; const char* folder; const char* file; };
    // The cut comes after the last separator of either kind. The folder keeps that separator, so
    // folder and file joined give the path again.
    const Case cases[] = {
        {"C:\\a\\b.bmp", "C:\\a\\", "b.bmp"}, {"b.bmp", "", "b.bmp"}, {"/home/u/x.bmp", "/home/u/", "x.bmp"},
        {"", "", ""}, {"dir\\", "dir\\", ""}, {"C:\\a/b\\c.bmp", "C:\\a/b\\", "c.bmp"}, {"/", "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOfPath(c.path), c.folder);
        EXPECT_EQ(FileOfPath(c.path), c.file);
    }
}

TEST(FormsClock, NamedFormatsFromAnInstalledClock)
{
    CScopedFormsClock clock([] { return CFormsDateTime{2024, 3, 5, 14, 7, 9, 250}; });
    EXPECT_EQ(MediumDate(), "05-Mar-24");
    EXPECT_EQ(MediumTime(), "02:07 PM");
    // 50400 + 420 + 9.25 = 50829.25 seconds; the 250 milliseconds count as a fraction.
    EXPECT_DOUBLE_EQ(SecondsSinceMidnight(), 14 * 3600 + 7 * 60 + 9.25);
    // Hour 0 and hour 12 both read 12, told apart by AM and PM. A time passed in is used instead
    // of the installed clock.
    EXPECT_EQ(MediumTime(CFormsDateTime{2024, 1, 1, 0, 0, 0, 0}), "12:00 AM");
    EXPECT_EQ(MediumTime(CFormsDateTime{2024, 1, 1, 12, 30, 0, 0}), "12:30 PM");
    EXPECT_EQ(MediumDate(CFormsDateTime{2009, 12, 31, 0, 0, 0, 0}), "31-Dec-09");
}

TEST(FormsClock, SystemClockWhenNoneIsInstalled)
{
    const CFormsDateTime now = FormsNow();
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(SecondsSinceMidnight(now), 0.0);
    EXPECT_LT(SecondsSinceMidnight(now), 86400.0);
}

TEST(StatusTexts, PanelLines)
{
    EXPECT_EQ(ImageStatusText(""), " Image:");
    // The path as it is: a file's name differs by case.
    EXPECT_EQ(ImageStatusText("/home/Ann/Photos/Dog.BMP"), " Image:  /home/Ann/Photos/Dog.BMP");
    // Padding around the name is trimmed, and an empty second text leaves out the dashes as well.
    EXPECT_EQ(MaterialStatusText("Cherry                    ", ""), " Material:  Cherry");
    EXPECT_EQ(MaterialStatusText("  Cherry ", "mywood"), " Material:  Cherry  --  mywood");

    CMachineStatus m;
    m.machineName = "Epilog Legend 24TT  ";
    m.laserWatts = 40;
    m.lensIndex = 1;
    m.lensSpot = 0.003f;
    m.dpiIndex = 2;
    m.engraveDpi = 500;
    m.powerPercent = 80.4f;
    m.speedPercent = 59.5f;
    // 24TT and the padding are left out of the name, the lens spot has no leading zero, and the
    // percentages are rounded: 80.4 to 80 and 59.5 to 60.
    EXPECT_EQ(MachineStatusText(m), "Epilog Legend (40 watts, .003 Lens, 500 dpi) 80% Pwr  60% Spd   ");
    // The indexes decide whether a value is shown: lens 0 and dpi -1 give question marks although
    // lensSpot and engraveDpi are still set.
    m.lensIndex = 0;
    m.dpiIndex = -1;
    EXPECT_EQ(MachineStatusText(m), "Epilog Legend (40 watts, ?? Lens,  ?? dpi) 80% Pwr  60% Spd   ");
}

TEST(StatusTexts, MaterialPanelModes)
{
    // Mode 0 alternates by what the panel shows now: a material line, in upper or lower case,
    // gives way to the machine, and other text to the material. Mode 1 asks for the machine, mode
    // 2 for the material, and mode 3 changes nothing.
    EXPECT_EQ(MaterialStatusLineFor(" Material:  Cherry", 0), MaterialPanelLine::Machine);
    EXPECT_EQ(MaterialStatusLineFor(" MATERIAL:  Cherry", 0), MaterialPanelLine::Machine);
    EXPECT_EQ(MaterialStatusLineFor("Epilog (40 watts", 0), MaterialPanelLine::Material);
    EXPECT_EQ(MaterialStatusLineFor("", 0), MaterialPanelLine::Material);
    EXPECT_EQ(MaterialStatusLineFor(" Material:  Cherry", 1), MaterialPanelLine::Machine);
    EXPECT_EQ(MaterialStatusLineFor("Epilog", 2), MaterialPanelLine::Material);
    EXPECT_EQ(MaterialStatusLineFor("Epilog", 3), MaterialPanelLine::Unchanged);
}

TEST(StatusTexts, DiskSpaceCaptionReplacesItsFigure)
{
    EXPECT_FLOAT_EQ(FreeSpaceMB(10ull * 1048576ull), 10.0f);
    const std::string once = DiskSpaceCaption("Input Selection Window", 1234.56f);
    EXPECT_EQ(once, "Input Selection Window  --   Scratch Disk Free Space:   1234.6 MB");
    // The finished caption goes in again, as on a repeated update: the old figure is cut off
    // before the new one is added, so the caption does not grow.
    EXPECT_EQ(DiskSpaceCaption(once, 0.0f), "Input Selection Window  --   Scratch Disk Free Space:   0.0 MB");
}
