/*
 * Small string rules for typed numbers, captions and paths, each a function of its argument alone.
 * The two checks also write the trimmed text back to the caller, whatever result they return.
 */
#include "FormsTextRules.h"

std::string TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

int CheckIntegerText(std::string& text)
{
    text = TrimBlanks(text);
    if (text.empty() || text == "-") return kTextEmpty;
    // The length is taken after trimming and includes the sign, so "-1000" is refused while " 9999
    // " passes.
    if (text.size() > 4) return kTextBad;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '-' && i == 0) continue;
        return kTextBad;
    }
    return kTextGood;
}

int CheckDecimalText(std::string& text)
{
    text = TrimBlanks(text);
    if (text.empty() || text == "+") return kTextEmpty;
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '+' && i == 0) continue;
        // Only the first point is let through; a second one drops to the return below, so "1.2.3"
        // is bad.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        return kTextBad;
    }
    return kTextGood;
}

std::string EscapeAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// Undoes EscapeAmpersands. A single "&" is kept, and after a pair the scan moves past both, so
// "&&&" gives "&&".
std::string UnescapeAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') ++i;
    }
    return out;
}

std::string MnemonicDisplayText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // Taking the next character unseen is what makes "&&" show one "&": "R&&D" gives
            // "R&D", "Save &As" gives "Save As".
            if (i + 1 < text.size()) out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

std::size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("\\/");
}

}  // namespace

// Together with FileOfPath this splits a path without loss: "a\b/c.txt" gives "a\b/" and "c.txt",
// which joined are the path again.
std::string FolderOfPath(std::string_view path)
{
    const std::size_t p = LastSeparator(path);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string FileOfPath(std::string_view path)
{
    const std::size_t p = LastSeparator(path);
    return p == std::string_view::npos ? std::string(path) : std::string(path.substr(p + 1));
}
