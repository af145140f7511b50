#include "CMaskEdit.h"
#include "CMaskEditFilter.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char* name;
    std::uint32_t mask;
    std::u32string allowed, excluded;
    int maxLength;
    int currentLength;
    std::u32string pass, drop;
};

}  // namespace

TEST(MaskEditFilter, CharactersByMaskBits)
{
    using namespace NvMaskClass;
    const FilterCase cases[] = {
        // The class the resample dialog uses: digits and the point pass (a
        // second point too); signs, exponents, blanks, letters and other
        // control characters do not.
        {"decimal", Decimal, U"", U"", -1, 0, U"0123456789.\b\r", U"-+eE aZ,\t\x16\x03\x7f"},
        {"lower", Lower, U"", U"", -1, 0, U"az.", U"AZ09 -"},
        {"upper", Upper, U"", U"", -1, 0, U"AZ.", U"az09"},
        {"digits", Digits, U"", U"", -1, 0, U"09", U"a-"},
        {"hex", Hex, U"", U"", -1, 0, U"09afAF", U"gG-"},
        {"float", Float, U"", U"", -1, 0, U"09eE+.", U"-fx"},
        {"punct", Punct, U"", U"", -1, 0, U"!,-/:@[`{~", U"a0 \t\u00e9"},
        {"blank", Blank, U"", U"", -1, 0, U" \t", U"a0-"},
        {"allowed", Allowed, U"x\u00f1", U"", -1, 0, U"x\u00f1", U"yz0"},
        {"allowed without the bit", Decimal, U"x", U"", -1, 0, U"5", U"x"},
        {"classes add up", Lower | Decimal, U"", U"", -1, 0, U"a5", U"A-"},
        // Excluded characters go before the classes; backspace, return and
        // the point pass whatever is excluded.
        {"excluded", Decimal, U"", U"7.\b", -1, 0, U"6.\b", U"7"},
        // Once the text is as long as the maximum, only backspace, return
        // and the point pass.
        {"maximum reached", Decimal, U"", U"", 3, 3, U"\b\r.", U"4"},
        {"below the maximum", Decimal, U"", U"", 3, 2, U"4", U""},
        {"maximum zero", Decimal, U"", U"", 0, 0, U"\b", U"1"},
        // Mask 0 filters nothing, whatever the texts and the maximum say.
        {"no mask", 0, U"", U"abc", 1, 5, U"abc-\x16 9", U""},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CMaskEditFilter filter(c.mask, c.allowed, c.excluded, c.maxLength);
        for (char32_t ch : c.pass) EXPECT_TRUE(filter.Accepts(ch, c.currentLength)) << static_cast<unsigned>(ch);
        for (char32_t ch : c.drop) EXPECT_FALSE(filter.Accepts(ch, c.currentLength)) << static_cast<unsigned>(ch);
    }
}

TEST(MaskEdit, FiltersTypedKeysOnly)
{
    CMaskEdit edit(0, "", "", -1, 3);
    edit.SetMask(NvMaskClass::Decimal);
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, "1a-2 .");
    EXPECT_EQ(edit.text(), QStringLiteral("12."));
    // Full: a fourth digit is dropped, backspace still works, and so do the
    // keys that type no character.
    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_EQ(edit.text(), QStringLiteral("12."));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("2"));
    // Paste through the keyboard does nothing with a mask set.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("2"));
    // Text set by the program is not checked.
    edit.setText(QStringLiteral("abc-1"));
    EXPECT_EQ(edit.text(), QStringLiteral("abc-1"));
    // Mask 0 lets everything through.
    edit.SetMask(0);
    edit.clear();
    QTest::keyClicks(&edit, "x-7");
    EXPECT_EQ(edit.text(), QStringLiteral("x-7"));
}
