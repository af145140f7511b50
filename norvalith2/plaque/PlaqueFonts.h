// The caption dialog's font, size and style lists, filled once per program
// run when the plaque window first opens (reading the screen fonts is the
// slow step), and the progress the font notice shows meanwhile.
//
// The lists outlive the plaque window: the caption dialog fills its list
// boxes from them and keeps its chosen font, style and size here, so a
// later visit to the plaque window finds them as they were left.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plaque {

struct CaptionFontLists {
    int FontCount = 0;                 // screen fonts found
    std::vector<std::string> Fonts;    // sorted, as the sorted font list shows them
    std::vector<std::string> Sizes;    // "8" ... "72", in the list's order
    std::vector<std::string> Styles;   // "Regular", "Italic", "Bold", "Bold Italic"
    // The dialog's choice: the font, style and size shown in lblFont,
    // lblStyle and txtSize (the first entries once the lists are filled).
    std::string Font;
    std::string Style;
    std::string Size;
};

// The lists of this program run.
CaptionFontLists& CaptionLists();

// The screen fonts in the screen's order. Tests replace the source.
using FontSource = std::function<std::vector<std::string>()>;
FontSource SetFontSource(FontSource source);
std::vector<std::string> ScreenFonts();

// The progress step of the font notice: the font count / 5 rounded, at
// least 1 (so one or two fonts do not divide by zero).
int FontProgressStep(int fontCount);
// The percentage shown after the font with index i (0-based), or -1 when
// this font does not move the display: the whole part of i / step times
// 20, never above 100.
int FontProgressPercent(int index, int step);

// Fills the lists from the fonts given, calling progress(percent) where the
// display moves. The lists' choice becomes their first entries.
void FillCaptionLists(const std::vector<std::string>& fonts, const std::function<void(int)>& progress);

}  // namespace plaque
