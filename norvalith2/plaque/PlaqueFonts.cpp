/*
 * Collects the screen fonts and fills the caption dialog's lists, reporting progress on the way.
 * The lists and the font source are function statics, one of each for the program run, and nothing
 * here locks them.
 */
#include "PlaqueFonts.h"

#include "FormsNumberText.h"
#include "NvRound.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace plaque {

namespace {

FontSource& Source()
{
    static FontSource source;
    return source;
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
}

}  // namespace

CaptionFontLists& CaptionLists()
{
    static CaptionFontLists lists;
    return lists;
}

// Hands back the former source so that a caller can restore it; an empty one makes ScreenFonts ask
// Qt again.
FontSource SetFontSource(FontSource source)
{
    FontSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

std::vector<std::string> ScreenFonts()
{
    if (Source()) return Source()();
    std::vector<std::string> fonts;
    for (const QString& family : QFontDatabase::families()) fonts.push_back(family.toStdString());
    return fonts;
}

// 12 fonts give 2.4, so 2; 2 fonts give 0.4, rounded to 0 and raised to 1.
int FontProgressStep(int fontCount)
{
    return std::max(1, RoundHalfEven(fontCount / 5.0));
}

// With step 2, index 4 gives 40 and index 5 gives -1. Seven fonts have step 1, so index 6 would
// reach 120 and is held at 100.
int FontProgressPercent(int index, int step)
{
    if (step < 1 || index < 0 || index % step != 0) return -1;
    return std::min(100, (index / step) * 20);
}

void FillCaptionLists(const std::vector<std::string>& fonts, const std::function<void(int)>& progress)
{
    // Starting afresh also drops the dialog's earlier choice.
    CaptionFontLists& lists = CaptionLists();
    lists = CaptionFontLists {};
    const int count = static_cast<int>(std::min<std::size_t>(fonts.size(), 32767));
    lists.FontCount = count;
    const int step = FontProgressStep(count);
    for (int i = 0; i < count; ++i) {
        // The list is sorted: each name goes to its place.
        const auto at = std::upper_bound(lists.Fonts.begin(), lists.Fonts.end(), fonts[i], LessIgnoringCase);
        lists.Fonts.insert(at, fonts[i]);
        const int percent = FontProgressPercent(i, step);
        if (percent >= 0 && progress) progress(percent);
    }
    lists.Sizes = {"8", "9", "10", "11"};
    for (int s = 12; s <= 28; s += 2) lists.Sizes.push_back(FormatNumber(s, "##"));
    for (const char* s : {"36", "48", "72"}) lists.Sizes.emplace_back(s);
    lists.Styles = {"Regular", "Italic", "Bold", "Bold Italic"};
    // Without fonts the chosen name stays empty.
    if (!lists.Fonts.empty()) lists.Font = lists.Fonts.front();
    lists.Style = lists.Styles.front();
    lists.Size = lists.Sizes.front();
}

}  // namespace plaque
