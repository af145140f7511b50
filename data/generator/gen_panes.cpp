// Makes the pictures of the image panes and of the print preview's tool
// bar, into "res" beside the program (file names as CAppResources reads
// them):
//   bitmap142.bmp   the word mark the empty panes are stamped with: the
//                   light "NORVALITH" under a large "N" on black (338 x 380,
//                   8-bit grey)
//   bitmap196.bmp   its mask: black where the word mark is, white elsewhere
//                   (338 x 380, 8-bit grey holding only 0 and 255)
//   bitmap144.bmp   the zoom-in cursor: a magnifier with a plus sign
//   bitmap145.bmp   the zoom-out cursor: a magnifier with a minus sign
//                   (32 x 32, the lens centred on (11, 11))
//   bitmap188.bmp   the pan cursor: a four-way arrow (30 x 30, centre (14, 14))
//                   (cursors: teal 0,128,128 is transparent)
//   bitmap316.bmp   zoom in, bitmap325.bmp zoom out, bitmap323.bmp print,
//   bitmap319.bmp   previous page, bitmap320.bmp next page,
//   bitmap324.bmp   one page, bitmap322.bmp two pages: the preview's picture
//                   buttons, four 23 x 22 images side by side (normal,
//                   pushed, focused, disabled; 92 x 22). Their button face,
//                   shadow, highlight and text use the standard system
//                   colours 192 grey, 128 grey, white and black, which the
//                   buttons map to the current ones.
// Plain integer drawing, so every run writes the same bytes.
// Usage: nvgen_panes <output folder>
#include "CBmpFileImage.h"
#include "GenCanvas.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nvgen::B;
using nvgen::G;
using nvgen::R;
using nvgen::Rgb;
using nvgen::Write;

constexpr std::uint32_t kTeal = Rgb(0, 128, 128);
constexpr std::uint32_t kBlack = Rgb(0, 0, 0);
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
constexpr std::uint32_t kFace = Rgb(192, 192, 192);
constexpr std::uint32_t kShadow = Rgb(128, 128, 128);
constexpr std::uint32_t kLens = Rgb(170, 210, 240);
constexpr std::uint32_t kHandle = Rgb(120, 70, 30);
constexpr std::uint32_t kBlue = Rgb(0, 0, 128);

using Canvas = nvgen::Canvas;

// An 8-bit grey picture of the canvas's green channel.
bool WriteGray(const std::filesystem::path& path, const Canvas& c)
{
    CBmpFileImage img(path.string());
    if (!img.InitGray8(c.w, c.h, 96)) return false;
    for (int y = 0; y < c.h; ++y) {
        std::uint8_t* row = img.BlockRow(c.h - 1 - y);
        for (int x = 0; x < c.w; ++x) row[x] = static_cast<std::uint8_t>(G(c.Get(x, y)));
    }
    return img.SaveFromMemory();
}

// --- the word mark ------------------------------------------------------------------

// 5 x 7 letters of the word mark.
const char* const* Glyph(char ch)
{
    static const char* const N[7] = {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"};
    static const char* const O[7] = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    static const char* const Rr[7] = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
    static const char* const V[7] = {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."};
    static const char* const A[7] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    static const char* const L[7] = {"#....", "#....", "#....", "#....", "#....", "#....", "#####"};
    static const char* const I[7] = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"};
    static const char* const T[7] = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
    static const char* const H[7] = {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    switch (ch) {
    case 'N': return N;
    case 'O': return O;
    case 'R': return Rr;
    case 'V': return V;
    case 'A': return A;
    case 'L': return L;
    case 'I': return I;
    case 'T': return T;
    default: return H;
    }
}

// The word mark's shape: 1 where it is.
std::vector<std::uint8_t> WordMarkShape(int w, int h)
{
    std::vector<std::uint8_t> shape(static_cast<std::size_t>(w) * h, 0);
    const auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) shape[static_cast<std::size_t>(y) * w + x] = 1;
    };
    // A large "N" of three strokes, 150 x 200, centred above the word.
    const int nx = (w - 150) / 2, ny = 40;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 30; ++x) {
            set(nx + x, ny + y);
            set(nx + 120 + x, ny + y);
        }
        const int d = y * 120 / 200;
        for (int x = 0; x < 34; ++x) set(nx + d + x, ny + y);
    }
    // "NORVALITH": letters of 5 x 7 cells of 6 pixels, 36 apart.
    const char* word = "NORVALITH";
    const int cell = 6, pitch = 36, wx = (w - (9 * pitch - 6)) / 2, wy = 280;
    for (int i = 0; i < 9; ++i) {
        const char* const* g = Glyph(word[i]);
        for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 5; ++k)
                if (g[r][k] == '#')
                    for (int y = 0; y < cell; ++y)
                        for (int x = 0; x < cell; ++x) set(wx + i * pitch + k * cell + x, wy + r * cell + y);
    }
    return shape;
}

Canvas WordMark(bool mask)
{
    const int w = 338, h = 380;
    const std::vector<std::uint8_t> shape = WordMarkShape(w, h);
    Canvas c(w, h, mask ? kWhite : kBlack);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!shape[static_cast<std::size_t>(y) * w + x]) continue;
            const int v = 250 - y * 40 / h;          // light, a little darker downwards
            c.Set(x, y, mask ? kBlack : Rgb(v, v, v));
        }
    return c;
}

// --- the cursors --------------------------------------------------------------------

Canvas Magnifier(bool plus)
{
    Canvas c(32, 32, kTeal);
    c.Disc(23, 23, 17, kLens);                       // the lens around (11, 11)
    c.Ring(23, 23, 19, 15, kBlack);
    for (int i = 0; i < 10; ++i) {                    // the handle
        c.Fill(18 + i, 18 + i, 19 + i, 19 + i, kHandle);
        c.Set(20 + i, 18 + i, kBlack);
        c.Set(18 + i, 20 + i, kBlack);
    }
    c.Fill(7, 10, 15, 12, kBlack);                    // the sign
    if (plus) c.Fill(10, 7, 12, 15, kBlack);
    return c;
}

Canvas PanArrows()
{
    Canvas c(30, 30, kTeal);
    const auto arrow = [&](int dx, int dy) {
        // Shaft from the centre (14, 14) out 11 pixels, then a head.
        for (int i = 0; i <= 11; ++i) {
            const int x = 14 + dx * i, y = 14 + dy * i;
            c.Fill(x - (dy != 0), y - (dx != 0), x + (dy != 0), y + (dx != 0), kBlack);
        }
        for (int k = 0; k <= 4; ++k) {
            const int x = 14 + dx * (13 - k), y = 14 + dy * (13 - k);
            for (int s = -k; s <= k; ++s) c.Set(x + dy * s, y + dx * s, kBlack);
        }
    };
    arrow(1, 0);
    arrow(-1, 0);
    arrow(0, 1);
    arrow(0, -1);
    c.Fill(13, 13, 15, 15, kWhite);
    return c;
}

// --- the preview's picture buttons -------------------------------------------------

using Icon = void (*)(Canvas&, int ox, int oy, std::uint32_t ink);

void PrintIcon(Canvas& c, int ox, int oy, std::uint32_t ink)
{
    c.Fill(ox + 6, oy + 3, ox + 15, oy + 8, kWhite);
    c.Line(ox + 6, oy + 3, ox + 15, oy + 3, ink);
    c.Line(ox + 6, oy + 3, ox + 6, oy + 8, ink);
    c.Line(ox + 15, oy + 3, ox + 15, oy + 8, ink);
    c.Fill(ox + 3, oy + 8, ox + 18, oy + 14, kShadow);
    c.Line(ox + 3, oy + 8, ox + 18, oy + 8, ink);
    c.Line(ox + 3, oy + 14, ox + 18, oy + 14, ink);
    c.Line(ox + 3, oy + 8, ox + 3, oy + 14, ink);
    c.Line(ox + 18, oy + 8, ox + 18, oy + 14, ink);
    c.Fill(ox + 6, oy + 13, ox + 15, oy + 17, kWhite);
    c.Line(ox + 6, oy + 17, ox + 15, oy + 17, ink);
    c.Line(ox + 6, oy + 13, ox + 6, oy + 17, ink);
    c.Line(ox + 15, oy + 13, ox + 15, oy + 17, ink);
}

void PageAt(Canvas& c, int x0, int y0, int x1, int y1, std::uint32_t ink)
{
    c.Fill(x0, y0, x1, y1, kWhite);
    c.Line(x0, y0, x1, y0, ink);
    c.Line(x0, y1, x1, y1, ink);
    c.Line(x0, y0, x0, y1, ink);
    c.Line(x1, y0, x1, y1, ink);
    for (int y = y0 + 3; y < y1 - 1; y += 2) c.Line(x0 + 2, y, x1 - 2, y, kShadow);
}

void OnePageIcon(Canvas& c, int ox, int oy, std::uint32_t ink) { PageAt(c, ox + 6, oy + 2, ox + 15, oy + 17, ink); }

void TwoPagesIcon(Canvas& c, int ox, int oy, std::uint32_t ink)
{
    PageAt(c, ox + 2, oy + 3, ox + 10, oy + 16, ink);
    PageAt(c, ox + 12, oy + 3, ox + 20, oy + 16, ink);
}

void Arrow(Canvas& c, int ox, int oy, std::uint32_t ink, int dir)
{
    // A solid triangle pointing left (dir -1) or right (1), and a stem.
    for (int k = 0; k <= 5; ++k) {
        const int x = dir > 0 ? ox + 15 - k : ox + 6 + k;
        c.Line(x, oy + 10 - k, x, oy + 10 + k, ink);
    }
    if (dir > 0)
        c.Fill(ox + 5, oy + 8, ox + 10, oy + 12, ink);
    else
        c.Fill(ox + 11, oy + 8, ox + 16, oy + 12, ink);
}
void NextIcon(Canvas& c, int ox, int oy, std::uint32_t ink) { Arrow(c, ox, oy, ink, 1); }
void PrevIcon(Canvas& c, int ox, int oy, std::uint32_t ink) { Arrow(c, ox, oy, ink, -1); }

void Lens(Canvas& c, int ox, int oy, std::uint32_t ink, bool plus)
{
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 23; ++x) {
            const int dx = 2 * x + 1 - 19, dy = 2 * y + 1 - 17, d = dx * dx + dy * dy;
            if (d <= 11 * 11) c.Set(ox + x, oy + y, kWhite);
            else if (d <= 14 * 14) c.Set(ox + x, oy + y, ink);
        }
    for (int i = 0; i < 6; ++i) c.Fill(ox + 13 + i, oy + 12 + i, ox + 14 + i, oy + 13 + i, ink);
    c.Line(ox + 7, oy + 8, ox + 11, oy + 8, ink);
    if (plus) c.Line(ox + 9, oy + 6, ox + 9, oy + 10, ink);
}
void ZoomInIcon(Canvas& c, int ox, int oy, std::uint32_t ink) { Lens(c, ox, oy, ink, true); }
void ZoomOutIcon(Canvas& c, int ox, int oy, std::uint32_t ink) { Lens(c, ox, oy, ink, false); }

// Four 23 x 22 images: normal (raised), pushed (sunken, picture one pixel
// down and right), focused (raised with a dotted focus frame), disabled
// (the picture etched in shadow and highlight).
Canvas ButtonStrip(Icon icon)
{
    Canvas c(92, 22, kFace);
    for (int state = 0; state < 4; ++state) {
        const int ox = 23 * state, x1 = ox + 22, y1 = 21;
        const bool pushed = state == 1;
        const std::uint32_t tl = pushed ? kBlack : kWhite, br = pushed ? kWhite : kBlack;
        c.Line(ox, 0, x1, 0, tl);
        c.Line(ox, 0, ox, y1, tl);
        c.Line(ox, y1, x1, y1, br);
        c.Line(x1, 0, x1, y1, br);
        c.Line(ox + 1, y1 - 1, x1 - 1, y1 - 1, kShadow);
        c.Line(x1 - 1, 1, x1 - 1, y1 - 1, kShadow);
        if (pushed) {
            c.Line(ox + 1, 1, x1 - 1, 1, kShadow);
            c.Line(ox + 1, 1, ox + 1, y1 - 1, kShadow);
        }
        if (state == 3) {
            Canvas ghost(23, 22, kFace);
            icon(ghost, 0, 0, kBlack);
            for (int y = 0; y < 22; ++y)
                for (int x = 0; x < 23; ++x)
                    if (ghost.Get(x, y) != kFace && x > 1 && y > 1 && x < 21 && y < 20) {
                        c.Set(ox + x + 1, y + 1, kWhite);
                        c.Set(ox + x, y, kShadow);
                    }
            continue;
        }
        Canvas pic(23, 22, kFace);
        icon(pic, 0, 0, kBlack);
        for (int y = 2; y < 20; ++y)
            for (int x = 2; x < 21; ++x)
                if (pic.Get(x, y) != kFace) c.Set(ox + x + (pushed ? 1 : 0), y + (pushed ? 1 : 0), pic.Get(x, y));
        if (state == 2)
            for (int x = ox + 3; x <= x1 - 3; x += 2) {
                c.Set(x, 3, kBlack);
                c.Set(x, y1 - 3, kBlack);
            }
        if (state == 2)
            for (int y = 3; y <= y1 - 3; y += 2) {
                c.Set(ox + 3, y, kBlack);
                c.Set(x1 - 3, y, kBlack);
            }
    }
    (void)kBlue;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "res";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = WriteGray(folder / "bitmap142.bmp", WordMark(false));
    ok = WriteGray(folder / "bitmap196.bmp", WordMark(true)) && ok;
    const std::pair<const char*, Canvas> pictures[] = {
        {"bitmap144.bmp", Magnifier(true)},
        {"bitmap145.bmp", Magnifier(false)},
        {"bitmap188.bmp", PanArrows()},
        {"bitmap316.bmp", ButtonStrip(ZoomInIcon)},
        {"bitmap325.bmp", ButtonStrip(ZoomOutIcon)},
        {"bitmap323.bmp", ButtonStrip(PrintIcon)},
        {"bitmap319.bmp", ButtonStrip(PrevIcon)},
        {"bitmap320.bmp", ButtonStrip(NextIcon)},
        {"bitmap324.bmp", ButtonStrip(OnePageIcon)},
        {"bitmap322.bmp", ButtonStrip(TwoPagesIcon)},
    };
    for (const auto& [name, canvas] : pictures) ok = Write(folder / name, canvas) && ok;
    if (!ok) {
        std::fprintf(stderr, "nvgen_panes: could not write the pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
