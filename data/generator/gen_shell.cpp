// Makes the pictures of the main program's own bars, into "res" beside the
// program (file names as CAppResources reads them):
//   icon154.bmp                  Open Image: an open folder with a photograph
//                                (32 x 32; magenta 255,0,255 is transparent)
//   bitmap170.bmp                Resize Image: a photograph with arrows to its
//                                corners (32 x 25; green 0,255,0 is transparent)
//   bitmap172.bmp, bitmap182.bmp Split Window off and on: one image pane, two
//   bitmap173.bmp                Size to Fit: a photograph growing to its pane
//   bitmap174.bmp                Select Material: three wood samples
//   bitmap175.bmp                Final Process: a laser head burning dots
//   bitmap176.bmp                Save Image: a disk with a photograph label
//   bitmap183.bmp, bitmap184.bmp Interactive Mode off and on: level sliders,
//                                grey, and lit with their levels set
//   bitmap190.bmp                Display Info: a report page under a lens
//                                (all 32 x 32; teal 0,128,128 is transparent)
//   bitmap139.bmp                the bar's separator, an etched line (2 x 37)
//   bitmap4053.bmp, bitmap4050.bmp   status pane 0, the image information
//                                panel: a photograph with an "i", and dimmed
//   bitmap4054.bmp, bitmap4051.bmp   status pane 1, the parameter panels:
//                                three level sliders, and dimmed
//                                (14 x 14 on the status panes' colour)
//   bitmap178.bmp, bitmap179.bmp the session window's tool bar, normal and
//                                disabled: thirteen 16 x 16 pictures (Clone
//                                Active, Show/Hide Lower Panel, the four
//                                images and the cycle of pane 1, Preview,
//                                the same five of pane 2; 208 x 16, green
//                                25,248,0 is transparent)
//   bitmap180.bmp, bitmap181.bmp the small tool bar, normal (five pictures,
//                                80 x 16) and disabled (six, 96 x 16): New
//                                Session, Open Session, Save Session, Print,
//                                About (green 99,194,107 is transparent)
//   icon128.bmp                  the program: a laser head burning a
//                                portrait into wood (32 x 32; magenta
//                                255,0,255 is transparent)
// Plain integer drawing, so every run writes the same bytes.
// Usage: nvgen_shell <output folder>
#include "CBmpFileImage.h"
#include "GenCanvas.h"

#include <algorithm>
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

constexpr std::uint32_t kMagenta = Rgb(255, 0, 255);
constexpr std::uint32_t kTeal = Rgb(0, 128, 128);
constexpr std::uint32_t kGreenKey = Rgb(0, 255, 0);
constexpr std::uint32_t kPaneBack = Rgb(252, 193, 177);   // the status panes' background

constexpr std::uint32_t kInk = Rgb(40, 40, 48);
constexpr std::uint32_t kWhite = Rgb(250, 250, 250);
constexpr std::uint32_t kSky = Rgb(110, 170, 230);
constexpr std::uint32_t kHill = Rgb(70, 150, 60);
constexpr std::uint32_t kSun = Rgb(250, 210, 40);
constexpr std::uint32_t kArrow = Rgb(30, 70, 170);
constexpr std::uint32_t kRedArrow = Rgb(200, 30, 30);

// The shared canvas with the pictures these bars draw again and again.
class Canvas : public nvgen::Canvas {
public:
    using nvgen::Canvas::Canvas;

    // A small landscape photograph inside the rectangle (corners inclusive).
    void Photo(int x0, int y0, int x1, int y1)
    {
        Fill(x0, y0, x1, y1, kSky);
        const int horizon = y0 + (y1 - y0) * 3 / 5;
        for (int x = x0; x <= x1; ++x) {
            const int bump = std::abs((x - x0) % 8 - 4) / 2;
            Fill(x, horizon - 2 + bump, x, y1, kHill);
        }
        const int sx = x1 - (x1 - x0) / 4, sy = y0 + (y1 - y0) / 4;
        Set(sx, sy, kSun);
        Set(sx + 1, sy, kSun);
        Set(sx, sy + 1, kSun);
        Set(sx + 1, sy + 1, kSun);
    }
    // An arrow from (x0, y0) to the head at (x1, y1); heads point along one
    // of the eight directions.
    void Arrow(int x0, int y0, int x1, int y1, std::uint32_t c)
    {
        Line(x0, y0, x1, y1, c);
        const int ux = (x1 > x0) - (x1 < x0), uy = (y1 > y0) - (y1 < y0);
        for (int k = 1; k <= 3; ++k) {
            if (ux != 0 && uy != 0) {
                Set(x1 - ux * k, y1, c);
                Set(x1, y1 - uy * k, c);
            } else if (ux != 0) {
                Set(x1 - ux * k, y1 - k, c);
                Set(x1 - ux * k, y1 + k, c);
            } else {
                Set(x1 - k, y1 - uy * k, c);
                Set(x1 + k, y1 - uy * k, c);
            }
        }
    }
    // Every pixel but the key moved toward another colour by percent.
    void Dim(std::uint32_t key, std::uint32_t toward, int percent)
    {
        for (std::uint32_t& c : px) {
            if (c == key) continue;
            c = Rgb(R(c) + (R(toward) - R(c)) * percent / 100, G(c) + (G(toward) - G(c)) * percent / 100,
                    B(c) + (B(toward) - B(c)) * percent / 100);
        }
    }
};

// --- the primary toolbar's pictures -------------------------------------------

Canvas OpenImage()
{
    Canvas c(32, 32, kMagenta);
    const std::uint32_t back = Rgb(196, 142, 52), front = Rgb(240, 192, 92), edge = Rgb(120, 78, 20);
    c.Fill(2, 5, 11, 8, back);                       // the folder's tab
    c.Frame(2, 5, 11, 8, edge);
    c.Fill(2, 8, 27, 27, back);                      // its back
    c.Frame(2, 8, 27, 27, edge);
    c.Fill(8, 2, 26, 19, kWhite);                    // the photograph in it
    c.Frame(8, 2, 26, 19, Rgb(150, 150, 150));
    c.Photo(10, 4, 24, 17);
    for (int y = 14; y <= 28; ++y) {                 // the open front flap
        const int left = 3 + (28 - y) / 2, right = 29 - (28 - y) / 5;
        for (int x = left; x <= right; ++x) c.Set(x, y, front);
        c.Set(left, y, edge);
        c.Set(right, y, edge);
    }
    for (int x = 3; x <= 29; ++x) c.Set(x, 28, edge);
    for (int x = 10; x <= 26; ++x) c.Set(x, 14, edge);
    return c;
}

Canvas ResizeImage()
{
    Canvas c(32, 25, kGreenKey);
    c.Fill(9, 7, 22, 17, kWhite);
    c.Frame(9, 7, 22, 17, kInk);
    c.Photo(10, 8, 21, 16);
    c.Arrow(8, 6, 1, 0, kArrow);
    c.Arrow(23, 6, 30, 0, kArrow);
    c.Arrow(8, 18, 1, 24, kArrow);
    c.Arrow(23, 18, 30, 24, kArrow);
    return c;
}

Canvas SessionWindow(bool split)
{
    Canvas c(32, 32, kTeal);
    c.Fill(1, 4, 30, 27, Rgb(236, 236, 236));
    c.Fill(1, 4, 30, 7, Rgb(40, 80, 170));          // title bar
    c.Set(27, 5, kWhite);
    c.Set(28, 6, kWhite);
    c.Set(28, 5, kWhite);
    c.Set(27, 6, kWhite);
    c.Frame(1, 4, 30, 27, kInk);
    if (split) {
        c.Photo(3, 9, 14, 25);
        c.Photo(17, 9, 28, 25);
        c.Fill(15, 8, 16, 26, Rgb(230, 120, 20));   // the divider, lit
    } else {
        c.Photo(3, 9, 28, 25);
    }
    return c;
}

Canvas SizeToFit()
{
    Canvas c(32, 32, kTeal);
    for (int x = 1; x <= 30; ++x)
        if (x % 3 != 0) {
            c.Set(x, 3, kInk);
            c.Set(x, 28, kInk);
        }
    for (int y = 3; y <= 28; ++y)
        if (y % 3 != 0) {
            c.Set(1, y, kInk);
            c.Set(30, y, kInk);
        }
    c.Fill(10, 11, 21, 20, kWhite);
    c.Frame(10, 11, 21, 20, kInk);
    c.Photo(11, 12, 20, 19);
    c.Arrow(9, 15, 4, 15, kRedArrow);
    c.Arrow(22, 15, 27, 15, kRedArrow);
    c.Arrow(15, 10, 15, 6, kRedArrow);
    c.Arrow(15, 21, 15, 25, kRedArrow);
    return c;
}

Canvas SelectMaterial()
{
    Canvas c(32, 32, kTeal);
    struct Plank {
        int y0;
        std::uint32_t wood, grain;
    };
    const Plank planks[3] = {{3, Rgb(178, 86, 52), Rgb(138, 60, 34)},      // cherry
                             {12, Rgb(232, 202, 150), Rgb(196, 160, 104)},  // maple
                             {21, Rgb(112, 76, 50), Rgb(78, 50, 30)}};      // walnut
    for (int k = 0; k < 3; ++k) {
        const Plank& p = planks[k];
        const int x0 = 2 + 2 * k, x1 = 25 + 2 * k, y0 = p.y0, y1 = p.y0 + 7;
        c.Fill(x0, y0, x1, y1, p.wood);
        for (int x = x0 + 1; x < x1; ++x) {
            c.Set(x, y0 + 2 + ((x + 3 * k) / 6) % 2, p.grain);
            c.Set(x, y0 + 5 - ((x + k) / 5) % 2, p.grain);
        }
        c.Frame(x0, y0, x1, y1, kInk);
    }
    return c;
}

Canvas FinalProcess()
{
    Canvas c(32, 32, kTeal);
    for (int y = 0; y <= 10; ++y)                    // the head, shaded like a cylinder
        for (int x = 10; x <= 21; ++x) {
            const int m = 150 + 10 * (x - 10) - (x - 10) * (x - 10);
            c.Set(x, y, Rgb(m, m + 4, m + 14));
        }
    c.Frame(10, 0, 21, 10, kInk);
    c.Fill(12, 3, 19, 4, Rgb(210, 70, 30));         // warning band
    for (int y = 11; y <= 14; ++y) {                 // the nozzle
        const int half = 4 - (y - 11);
        c.Fill(16 - half, y, 15 + half, y, Rgb(120, 124, 134));
        c.Set(16 - half, y, kInk);
        c.Set(15 + half, y, kInk);
    }
    c.Fill(15, 15, 16, 23, Rgb(240, 20, 20));       // the beam
    c.Fill(2, 24, 29, 30, Rgb(214, 170, 110));      // the wood plate
    c.Frame(2, 24, 29, 30, Rgb(120, 80, 40));
    // Burnt dots left of the beam, in a dither of a dark-to-light ramp.
    for (int y = 25; y <= 29; ++y)
        for (int x = 3; x <= 13; ++x)
            if (((x * 7 + y * 3) % 13) < 13 - (x - 3)) c.Set(x, y, Rgb(50, 30, 20));
    c.Set(15, 24, Rgb(255, 250, 220));               // the hot spot and sparks
    c.Set(16, 24, Rgb(255, 250, 220));
    c.Set(13, 22, kSun);
    c.Set(18, 21, kSun);
    c.Set(19, 23, kSun);
    c.Set(12, 20, kSun);
    return c;
}

Canvas SaveImage()
{
    Canvas c(32, 32, kTeal);
    c.Fill(3, 3, 28, 28, Rgb(46, 66, 128));         // the disk
    c.Frame(3, 3, 28, 28, kInk);
    c.Set(28, 3, kTeal);
    c.Fill(9, 3, 22, 11, Rgb(196, 200, 208));       // the shutter and its slot
    c.Frame(9, 3, 22, 11, kInk);
    c.Fill(17, 5, 19, 9, Rgb(60, 62, 70));
    c.Fill(7, 15, 24, 27, kWhite);                  // the label
    c.Frame(7, 15, 24, 27, kInk);
    c.Photo(9, 17, 22, 25);
    return c;
}

Canvas Sliders(bool lit)
{
    Canvas c(32, 32, kTeal);
    const int xs[3] = {6, 15, 24};
    const int knobs[3] = {lit ? 20 : 15, lit ? 9 : 15, lit ? 15 : 15};
    const std::uint32_t colours[3] = {Rgb(40, 40, 40), Rgb(150, 150, 150), Rgb(250, 250, 250)};
    c.Fill(1, 2, 30, 29, lit ? Rgb(255, 246, 214) : Rgb(214, 214, 214));
    c.Frame(1, 2, 30, 29, kInk);
    for (int k = 0; k < 3; ++k) {
        const int x = xs[k];
        c.Fill(x, 5, x + 1, 26, Rgb(96, 96, 104));  // the track
        if (lit) c.Fill(x, knobs[k], x + 1, 26, Rgb(240, 120, 20));   // the level below the knob
        const std::uint32_t knob = lit ? colours[k] : Rgb(176, 176, 176);
        c.Fill(x - 3, knobs[k] - 2, x + 4, knobs[k] + 2, knob);
        c.Frame(x - 3, knobs[k] - 2, x + 4, knobs[k] + 2, kInk);
    }
    return c;
}

Canvas DisplayInfo()
{
    Canvas c(32, 32, kTeal);
    c.Fill(3, 1, 21, 29, kWhite);                   // the page with a folded corner
    c.Frame(3, 1, 21, 29, kInk);
    for (int y = 1; y <= 5; ++y)
        for (int x = 17; x <= 21; ++x) c.Set(x, y, x - 17 > y - 1 ? kTeal : Rgb(210, 210, 214));
    c.Line(17, 1, 21, 5, kInk);
    c.Line(17, 1, 17, 5, kInk);
    c.Line(17, 5, 21, 5, kInk);
    c.Photo(5, 4, 14, 10);
    for (int y = 13; y <= 26; y += 3) c.Line(5, y, 5 + 10 + (y % 5), y, Rgb(130, 130, 140));
    c.Disc(41, 39, 13, Rgb(190, 220, 245));         // the lens
    c.Ring(41, 39, 14, 10, kInk);
    c.Line(25, 25, 30, 30, kInk);                    // its handle
    c.Line(26, 25, 30, 29, kInk);
    c.Line(25, 26, 29, 30, kInk);
    return c;
}

Canvas Separator()
{
    Canvas c(2, 37, Rgb(128, 128, 128));
    for (int y = 0; y < 37; ++y) c.Set(1, y, Rgb(255, 255, 255));
    return c;
}

// --- the status panes' pictures -----------------------------------------------

Canvas InfoPane(bool enabled)
{
    Canvas c(14, 14, kPaneBack);
    c.Fill(1, 2, 12, 11, kWhite);
    c.Frame(0, 1, 13, 12, kInk);
    c.Photo(1, 2, 12, 11);
    c.Disc(19, 17, 9, Rgb(30, 80, 200));            // an "i" on a blue spot
    c.Set(9, 6, kWhite);
    c.Fill(9, 8, 9, 11, kWhite);
    if (!enabled) c.Dim(kPaneBack, kPaneBack, 60);
    return c;
}

Canvas ParameterPane(bool enabled)
{
    Canvas c(14, 14, kPaneBack);
    const int ys[3] = {3, 7, 11}, knobs[3] = {4, 9, 6};
    const std::uint32_t colours[3] = {Rgb(200, 40, 30), Rgb(40, 140, 40), Rgb(30, 70, 190)};
    for (int k = 0; k < 3; ++k) {
        c.Line(1, ys[k], 12, ys[k], kInk);
        c.Fill(knobs[k] - 1, ys[k] - 1, knobs[k] + 1, ys[k] + 1, colours[k]);
    }
    if (!enabled) c.Dim(kPaneBack, kPaneBack, 60);
    return c;
}


// --- the session window's and the small tool bars' pictures ----------------------

constexpr std::uint32_t kSessionKey = Rgb(25, 248, 0);
constexpr std::uint32_t kSmallKey = Rgb(99, 194, 107);
constexpr std::uint32_t kWood = Rgb(214, 170, 110);
constexpr std::uint32_t kBurn = Rgb(92, 52, 26);

int Gray(std::uint32_t c) { return (R(c) * 30 + G(c) * 59 + B(c) * 11) / 100; }

// A 3 x 5 digit 1 or 2 on a white patch, its top left corner at (x, y).
void Digit(Canvas& c, int x, int y, int digit)
{
    c.Fill(x - 1, y - 1, x + 3, y + 5, kWhite);
    static const char* const shapes[2][5] = {{".#.", "##.", ".#.", ".#.", "###"}, {"##.", "..#", ".#.", "#..", "###"}};
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k)
            if (shapes[digit - 1][r][k] == '#') c.Set(x + k, y + r, kInk);
}

// One of the four images of a pane, 16 x 16 at x offset ox.
void PaneImage(Canvas& c, int ox, int kind, int pane)
{
    c.Fill(ox + 1, 2, ox + 14, 13, kWhite);
    c.Photo(ox + 2, 3, ox + 13, 12);
    for (int y = 3; y <= 12; ++y)
        for (int x = ox + 2; x <= ox + 13; ++x) {
            const int g = Gray(c.Get(x, y));
            if (kind == 1) c.Set(x, y, Rgb(g, g, g));
            // A dither of the grey: a threshold that changes along a 2 x 2 pattern.
            if (kind == 2) c.Set(x, y, g > 96 + 48 * ((x + 2 * y) % 3) ? kWhite : kInk);
            if (kind == 3) c.Set(x, y, g > 90 + 50 * ((x + 2 * y) % 3) ? kWood : kBurn);
        }
    c.Frame(ox + 1, 2, ox + 14, 13, kInk);
    Digit(c, ox + 12, 10, pane);
}

// Two arrows chasing each other round a circle, with the pane's digit.
void Cycle(Canvas& c, int ox, int pane)
{
    for (int a = 0; a < 32; ++a) {
        // Points of a circle of radius 5 round (ox + 7, 7), one per step of
        // 1/32 turn, from a table of integer sines.
        static const int sine[8] = {0, 10, 19, 28, 35, 42, 46, 49};
        const int q = a / 8, i = a % 8;
        int dx = 0, dy = 0;
        switch (q) {
        case 0: dx = sine[i]; dy = -sine[7 - i]; break;
        case 1: dx = sine[7 - i]; dy = sine[i]; break;
        case 2: dx = -sine[i]; dy = sine[7 - i]; break;
        default: dx = -sine[7 - i]; dy = -sine[i]; break;
        }
        if (a % 16 >= 13) continue;          // two gaps where the heads are
        c.Set(ox + 7 + dx / 10, 7 + dy / 10, kArrow);
        c.Set(ox + 8 + dx / 10, 7 + dy / 10, kArrow);
    }
    // Heads at the ends of the two arcs.
    c.Arrow(ox + 12, 3, ox + 12, 5, kArrow);
    c.Arrow(ox + 3, 11, ox + 3, 9, kArrow);
    Digit(c, ox + 12, 10, pane);
}

void CloneActive(Canvas& c, int ox)
{
    for (int k = 0; k < 2; ++k) {
        const int x0 = ox + 1 + 5 * k, y0 = 1 + 5 * k;
        c.Fill(x0, y0, x0 + 8, y0 + 8, kWhite);
        c.Fill(x0, y0, x0 + 8, y0 + 1, Rgb(40, 80, 170));
        c.Frame(x0, y0, x0 + 8, y0 + 8, kInk);
    }
    c.Photo(ox + 7, 8, ox + 13, 13);
}

void LowerPanel(Canvas& c, int ox)
{
    c.Fill(ox + 1, 1, ox + 14, 14, kWhite);
    c.Fill(ox + 1, 1, ox + 14, 2, Rgb(40, 80, 170));
    c.Photo(ox + 2, 3, ox + 13, 8);
    c.Fill(ox + 2, 10, ox + 13, 13, Rgb(252, 193, 177));
    for (int x = ox + 3; x <= ox + 12; x += 3) c.Set(x, 11, kInk);
    c.Frame(ox + 1, 1, ox + 14, 14, kInk);
    c.Line(ox + 1, 9, ox + 14, 9, kInk);
}

void PreviewLens(Canvas& c, int ox)
{
    for (int y = 2; y <= 10; ++y)
        for (int x = ox + 2; x <= ox + 10; ++x)
            if (((x - ox - 6) * (x - ox - 6) + (y - 6) * (y - 6)) <= 16)
                c.Set(x, y, ((x + y) % 2) ? kWhite : kInk);    // a dithered spot in the lens
    for (int y = 0; y < 16; ++y)
        for (int x = ox; x < ox + 16; ++x) {
            const int d = (x - ox - 6) * (x - ox - 6) + (y - 6) * (y - 6);
            if (d > 16 && d <= 30) c.Set(x, y, kInk);
        }
    c.Line(ox + 10, 10, ox + 14, 14, kInk);
    c.Line(ox + 11, 10, ox + 14, 13, kInk);
}

Canvas SessionToolBar(bool enabled)
{
    Canvas c(208, 16, kSessionKey);
    CloneActive(c, 0);
    LowerPanel(c, 16);
    for (int kind = 0; kind < 4; ++kind) PaneImage(c, 32 + 16 * kind, kind, 1);
    Cycle(c, 96, 1);
    PreviewLens(c, 112);
    for (int kind = 0; kind < 4; ++kind) PaneImage(c, 128 + 16 * kind, kind, 2);
    Cycle(c, 192, 2);
    if (!enabled) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 208; ++x) {
                const std::uint32_t v = c.Get(x, y);
                if (v == kSessionKey) continue;
                const int g = 128 + Gray(v) / 2;
                c.Set(x, y, Rgb(g, g, g));
            }
    }
    return c;
}

void NewPage(Canvas& c, int ox)
{
    c.Fill(ox + 3, 1, ox + 12, 14, kWhite);
    c.Frame(ox + 3, 1, ox + 12, 14, kInk);
    for (int k = 0; k < 4; ++k) c.Set(ox + 12 - k, 1 + k, k == 3 ? kInk : kSmallKey);
    c.Line(ox + 9, 1, ox + 9, 4, kInk);
    c.Line(ox + 9, 4, ox + 12, 4, kInk);
}

void OpenFolder(Canvas& c, int ox)
{
    const std::uint32_t back = Rgb(196, 142, 52), front = Rgb(240, 192, 92), edge = Rgb(120, 78, 20);
    c.Fill(ox + 1, 3, ox + 6, 4, back);
    c.Fill(ox + 1, 4, ox + 13, 13, back);
    c.Frame(ox + 1, 4, ox + 13, 13, edge);
    for (int y = 7; y <= 13; ++y) {
        const int left = ox + 2 + (13 - y) / 2;
        for (int x = left; x <= ox + 15 - (13 - y) / 3; ++x) c.Set(x, y, front);
        c.Set(left, y, edge);
    }
    c.Line(ox + 2, 13, ox + 15, 13, edge);
}

void SaveDisk(Canvas& c, int ox)
{
    c.Fill(ox + 1, 1, ox + 14, 14, Rgb(46, 66, 128));
    c.Frame(ox + 1, 1, ox + 14, 14, kInk);
    c.Fill(ox + 4, 1, ox + 11, 5, Rgb(196, 200, 208));
    c.Fill(ox + 8, 2, ox + 9, 4, Rgb(60, 62, 70));
    c.Fill(ox + 3, 8, ox + 12, 14, kWhite);
    c.Frame(ox + 3, 8, ox + 12, 14, kInk);
}

void Printer(Canvas& c, int ox)
{
    c.Fill(ox + 4, 1, ox + 11, 6, kWhite);           // paper going in
    c.Frame(ox + 4, 1, ox + 11, 6, kInk);
    c.Fill(ox + 1, 6, ox + 14, 11, Rgb(176, 176, 184));
    c.Frame(ox + 1, 6, ox + 14, 11, kInk);
    c.Set(ox + 12, 8, Rgb(40, 200, 40));
    c.Fill(ox + 3, 11, ox + 12, 14, kWhite);          // the printed page
    c.Frame(ox + 3, 11, ox + 12, 14, kInk);
    c.Line(ox + 5, 12, ox + 10, 12, Rgb(130, 130, 140));
}

void AboutMark(Canvas& c, int ox)
{
    c.Disc(2 * ox + 16, 16, 14, Rgb(30, 80, 200));
    static const char* const mark[9] = {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#..", "....."};
    for (int r = 0; r < 9; ++r)
        for (int k = 0; k < 5; ++k)
            if (mark[r][k] == '#') c.Set(ox + 6 + k, 3 + r, kWhite);
}

Canvas SmallToolBar(bool enabled)
{
    Canvas c(enabled ? 80 : 96, 16, kSmallKey);
    NewPage(c, 0);
    OpenFolder(c, 16);
    SaveDisk(c, 32);
    Printer(c, 48);
    AboutMark(c, 64);
    if (!enabled) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < c.w; ++x) {
                const std::uint32_t v = c.Get(x, y);
                if (v == kSmallKey) continue;
                const int g = 128 + Gray(v) / 2;
                c.Set(x, y, Rgb(g, g, g));
            }
    }
    return c;
}

Canvas ProgramIcon()
{
    Canvas c(32, 32, kMagenta);
    c.Fill(1, 17, 30, 30, kWood);                     // the wood
    c.Frame(1, 17, 30, 30, Rgb(120, 80, 40));
    for (int x = 2; x <= 29; ++x) c.Set(x, 20 + ((x / 5) % 2), Rgb(190, 146, 90));
    // A burnt face: head, eyes, smile, in dots.
    for (int y = 18; y <= 29; ++y)
        for (int x = 3; x <= 16; ++x) {
            const int dx = 2 * x - 19, dy = 2 * y - 47;
            const int d = dx * dx + dy * dy;
            if (d <= 120 && d >= 70 && (x + y) % 2 == 0) c.Set(x, y, kBurn);
        }
    c.Set(7, 22, kBurn);
    c.Set(12, 22, kBurn);
    c.Line(7, 26, 12, 26, kBurn);
    for (int y = 0; y <= 9; ++y)                       // the laser head
        for (int x = 17; x <= 27; ++x) {
            const int m = 150 + 10 * (x - 17) - (x - 17) * (x - 17);
            c.Set(x, y, Rgb(m, m + 4, m + 14));
        }
    c.Frame(17, 0, 27, 9, kInk);
    c.Fill(19, 3, 25, 4, Rgb(210, 70, 30));
    c.Fill(21, 10, 23, 12, Rgb(120, 124, 134));
    c.Fill(22, 13, 22, 23, Rgb(240, 20, 20));         // the beam
    c.Set(21, 24, Rgb(255, 250, 220));
    c.Set(22, 24, Rgb(255, 250, 220));
    c.Set(23, 24, Rgb(255, 250, 220));
    c.Set(19, 22, kSun);
    c.Set(25, 21, kSun);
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
    const std::pair<const char*, Canvas> pictures[] = {
        {"icon154.bmp", OpenImage()},
        {"bitmap170.bmp", ResizeImage()},
        {"bitmap172.bmp", SessionWindow(false)},
        {"bitmap182.bmp", SessionWindow(true)},
        {"bitmap173.bmp", SizeToFit()},
        {"bitmap174.bmp", SelectMaterial()},
        {"bitmap175.bmp", FinalProcess()},
        {"bitmap176.bmp", SaveImage()},
        {"bitmap183.bmp", Sliders(false)},
        {"bitmap184.bmp", Sliders(true)},
        {"bitmap190.bmp", DisplayInfo()},
        {"bitmap139.bmp", Separator()},
        {"bitmap4053.bmp", InfoPane(true)},
        {"bitmap4050.bmp", InfoPane(false)},
        {"bitmap4054.bmp", ParameterPane(true)},
        {"bitmap4051.bmp", ParameterPane(false)},
        {"bitmap178.bmp", SessionToolBar(true)},
        {"bitmap179.bmp", SessionToolBar(false)},
        {"bitmap180.bmp", SmallToolBar(true)},
        {"bitmap181.bmp", SmallToolBar(false)},
        {"icon128.bmp", ProgramIcon()},
    };
    bool ok = true;
    for (const auto& [name, canvas] : pictures) ok = Write(folder / name, canvas) && ok;
    if (!ok) {
        std::fprintf(stderr, "nvgen_shell: could not write the pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
