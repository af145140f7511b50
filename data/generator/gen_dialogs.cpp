// Makes the pictures of the dialog library and the splash screen:
//   nv.sp, nv.sp2                the splash bitmaps, 400 x 340, 8 bits: the
//                                engraved plaque (nv.sp, which gives the
//                                window its shape; yellow 255,255,0 is cut
//                                away) and the blank plaque beneath it (nv.sp2)
//   nvdg/about_blank.bmp         the about box's canvas, 260 x 389, 8 bits
//   nvdg/about_engraved.bmp      the same plaque engraved; its burnt dots are
//                                pure black, where the about box's beam burns
//   nvdg/about_icon.bmp          the about box's icon, 48 x 48, 24 bits
//   nvdg/laser_head.bmp          the laser head, 32 x 32, 24 bits
// The icons' magenta pixels (255, 0, 255) are transparent. A laser-engraving
// theme: a wooden plaque with the name "Norvalith" and a photograph turned
// into burnt dots by error diffusion. Fixed seeds and plain arithmetic (no
// library transcendental functions) make every run produce the same bytes.
// Usage: nvgen_dialogs <output folder>
#include "CBmpFileImage.h"
#include "NvRand.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// --- a grey picture of doubles, 0 = burnt black, 1 = bare wood ---------------

struct Plane {
    int w = 0, h = 0;
    std::vector<double> v;
    Plane(int width, int height, double fill) : w(width), h(height), v(static_cast<std::size_t>(width) * height, fill) {}
    double& At(int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; }
    double At(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
};

double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// Smooth value noise on a lattice of gx x gy cells over w x h.
class CNoise {
public:
    CNoise(int w, int h, int gx, int gy, std::uint32_t seed) : m_w(w), m_h(h), m_gx(gx), m_gy(gy)
    {
        CCrtRand rand(seed);
        m_lattice.resize(static_cast<std::size_t>(gx + 1) * (gy + 1));
        for (double& v : m_lattice) v = rand.Next() / 32767.0;
    }
    double At(double x, double y) const
    {
        const double fx = x * m_gx / m_w, fy = y * m_gy / m_h;
        const int ix = std::clamp(static_cast<int>(std::floor(fx)), 0, m_gx - 1);
        const int iy = std::clamp(static_cast<int>(std::floor(fy)), 0, m_gy - 1);
        const double tx = Smooth(Clamp01(fx - ix)), ty = Smooth(Clamp01(fy - iy));
        const double a = L(ix, iy) + (L(ix + 1, iy) - L(ix, iy)) * tx;
        const double b = L(ix, iy + 1) + (L(ix + 1, iy + 1) - L(ix, iy + 1)) * tx;
        return a + (b - a) * ty;
    }

private:
    static double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
    double L(int x, int y) const { return m_lattice[static_cast<std::size_t>(y) * (m_gx + 1) + x]; }
    int m_w, m_h, m_gx, m_gy;
    std::vector<double> m_lattice;
};

// --- a stroke font of capitals and a few figures on a 4 x 6 grid ------------

struct Glyph {
    char c;
    std::vector<std::vector<std::pair<double, double>>> strokes;
};

const std::vector<Glyph>& Font()
{
    static const std::vector<Glyph> font = {
        {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.67, 4}, {3.33, 4}}}},
        {'C', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'G', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3}, {2, 3}}}},
        {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
        {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
        {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
        {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
        {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
        {'S', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
        {'1', {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}},
        {'3', {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1.5, 3}}, {{3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'.', {{{1.8, 5.8}, {2.2, 5.8}}}},
    };
    return font;
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = Clamp01(t);
    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

// Burns a line into the plane: full depth within halfWidth of the line,
// fading over one pixel.
void BurnSegment(Plane& p, double ax, double ay, double bx, double by, double halfWidth)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - halfWidth - 1)));
    const int x1 = std::min(p.w - 1, static_cast<int>(std::ceil(std::max(ax, bx) + halfWidth + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - halfWidth - 1)));
    const int y1 = std::min(p.h - 1, static_cast<int>(std::ceil(std::max(ay, by) + halfWidth + 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double d = SegmentDistance(x + 0.5, y + 0.5, ax, ay, bx, by);
            const double cover = Clamp01(halfWidth + 0.5 - d);
            p.At(x, y) = std::min(p.At(x, y), 1.0 - cover);
        }
}

double TextWidth(const std::string& text, double scale) { return text.size() * 6.0 * scale - 2.0 * scale; }

void BurnText(Plane& p, const std::string& text, double x, double y, double scale, double halfWidth)
{
    for (char c : text) {
        for (const Glyph& g : Font()) {
            if (g.c != c) continue;
            for (const auto& stroke : g.strokes) {
                if (stroke.size() == 1) continue;
                for (std::size_t i = 0; i + 1 < stroke.size(); ++i)
                    BurnSegment(p, x + stroke[i].first * scale, y + stroke[i].second * scale,
                                x + stroke[i + 1].first * scale, y + stroke[i + 1].second * scale, halfWidth);
            }
        }
        x += 6.0 * scale;
    }
}

void BurnTextCentred(Plane& p, const std::string& text, double cx, double y, double scale, double halfWidth)
{
    BurnText(p, text, cx - TextWidth(text, scale) / 2, y, scale, halfWidth);
}

// --- the photograph: a lake below mountains with the sun --------------------

// Piecewise-linear ridge through points (x, y), x rising.
double Ridge(const std::vector<std::pair<double, double>>& pts, double x)
{
    if (x <= pts.front().first) return pts.front().second;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        if (x <= pts[i + 1].first) {
            const double t = (x - pts[i].first) / (pts[i + 1].first - pts[i].first);
            return pts[i].second + (pts[i + 1].second - pts[i].second) * t;
        }
    }
    return pts.back().second;
}

// Brightness of the photograph at (u, v) in a square of side s (0..1 each).
double Photo(double u, double v, const CNoise& grain)
{
    const double horizon = 0.62;
    // Sky: darker above, bright near the horizon, the sun with its glow.
    double b = 0.22 + 0.50 * Clamp01(v / horizon);
    const double sx = u - 0.66, sy = v - 0.30;
    const double sd = std::sqrt(sx * sx + sy * sy);
    if (sd < 0.09) b = 1.0;
    else b = std::min(1.0, b + 0.40 * Clamp01(1.0 - (sd - 0.09) / 0.22));
    // Far range, then the near range, shaded by a light from the right.
    static const std::vector<std::pair<double, double>> far = {
        {0.0, 0.50}, {0.12, 0.40}, {0.22, 0.44}, {0.34, 0.30}, {0.46, 0.42}, {0.58, 0.38},
        {0.70, 0.47}, {0.82, 0.36}, {0.92, 0.44}, {1.0, 0.41}};
    static const std::vector<std::pair<double, double>> near = {
        {0.0, 0.46}, {0.10, 0.52}, {0.26, 0.42}, {0.40, 0.55}, {0.52, 0.50}, {0.64, 0.58},
        {0.78, 0.49}, {0.90, 0.56}, {1.0, 0.53}};
    if (v > Ridge(far, u)) b = 0.56 + 0.10 * grain.At(u * 200, v * 200);
    const double nearTop = Ridge(near, u);
    if (v > nearTop) {
        const double slope = (Ridge(near, u + 0.01) - Ridge(near, u - 0.01)) / 0.02;
        b = 0.30 + 0.18 * Clamp01(0.5 - slope) + 0.08 * grain.At(u * 300 + 7, v * 300);
    }
    // The lake mirrors the sky in broken streaks; a dark shore line.
    if (v > horizon) {
        const double streak = grain.At(u * 40, v * 900);
        b = 0.50 + 0.40 * Clamp01((streak - 0.35) * 2.0);
        const double rx = u - 0.66;
        if (std::fabs(rx) < 0.05 + (v - horizon) * 0.3 && streak > 0.45) b = 0.95;
        if (v < horizon + 0.015) b = 0.2;
    }
    // Three pines on the left shore.
    const double pines[3][3] = {{0.12, 0.40, 0.05}, {0.19, 0.47, 0.04}, {0.25, 0.52, 0.035}};
    for (const auto& pine : pines) {
        const double top = pine[1], half = pine[2];
        if (v > top && v < horizon && std::fabs(u - pine[0]) < half * (v - top) / (horizon - top)) b = 0.08;
    }
    return Clamp01(b);
}

// Burns a round photograph of radius r at (cx, cy) as error-diffused dots,
// framed by a ring.
void BurnPhoto(Plane& p, double cx, double cy, double r, std::uint32_t seed)
{
    const CNoise grain(1000, 1000, 60, 60, seed);
    const int x0 = static_cast<int>(cx - r), y0 = static_cast<int>(cy - r);
    const int side = static_cast<int>(2 * r) + 1;
    Plane photo(side, side, 1.0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) photo.At(x, y) = Photo((x + 0.5) / side, (y + 0.5) / side, grain);
    // Floyd-Steinberg to burnt (0) and bare (1) dots.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const bool inside = dx * dx + dy * dy <= r * r;
            const double old = photo.At(x, y);
            const double out = old < 0.5 ? 0.0 : 1.0;
            photo.At(x, y) = out;
            const double err = old - out;
            if (x + 1 < side) photo.At(x + 1, y) += err * 7 / 16;
            if (y + 1 < side) {
                if (x > 0) photo.At(x - 1, y + 1) += err * 3 / 16;
                photo.At(x, y + 1) += err * 5 / 16;
                if (x + 1 < side) photo.At(x + 1, y + 1) += err * 1 / 16;
            }
            const int px = x0 + x, py = y0 + y;
            if (inside && px >= 0 && py >= 0 && px < p.w && py < p.h) p.At(px, py) = std::min(p.At(px, py), out);
        }
    // The ring, as 48 short chords.
    const int n = 48;
    std::vector<std::pair<double, double>> ring;
    // Points on the circle by rotating a unit vector with a fixed step
    // (cos and sin of 2 pi / 48 to 17 digits).
    const double c = 0.99144486137381038, s = 0.13052619222005159;
    double ux = 1.0, uy = 0.0;
    for (int i = 0; i <= n; ++i) {
        ring.emplace_back(cx + (r + 4) * ux, cy + (r + 4) * uy);
        const double nx = ux * c - uy * s, ny = ux * s + uy * c;
        ux = nx;
        uy = ny;
    }
    for (int i = 0; i < n; ++i) BurnSegment(p, ring[i].first, ring[i].second, ring[i + 1].first, ring[i + 1].second, 1.2);
}

// --- wood and palettes --------------------------------------------------------

// Wood grain in 0..1 (1 = lightest) running along the x axis.
Plane Wood(int w, int h, std::uint32_t seed)
{
    const CNoise warp(w, h, 3, 6, seed), streak(w, h, 6, 90, seed + 1), patch(w, h, 3, 3, seed + 2);
    Plane p(w, h, 1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double t = (y + 40.0 * (warp.At(x, y) - 0.5)) / 23.0;
            t -= std::floor(t);
            const double ring = t > 0.6 ? (t - 0.6) / 0.4 : 0.0;
            p.At(x, y) = Clamp01(0.82 - 0.22 * ring * ring - 0.12 * streak.At(x, y) + 0.18 * (patch.At(x, y) - 0.5));
        }
    return p;
}

// Palette: entry 0 pure black; 1..last from burnt brown to light wood.
void WoodPalette(std::uint8_t* palette, int last)
{
    for (int e = 0; e < 256; ++e) {
        std::uint8_t* q = palette + 4 * e;
        q[0] = q[1] = q[2] = q[3] = 0;
        if (e == 0 || e > last) continue;
        const double t = static_cast<double>(e) / last;
        const double shaped = t + 0.25 * (t * t - t);
        const int burnt[3] = {46, 26, 14}, light[3] = {238, 204, 156};
        for (int k = 0; k < 3; ++k)
            q[2 - k] = static_cast<std::uint8_t>(ClampInt(RoundHalfAway(burnt[k] + (light[k] - burnt[k]) * shaped), 0, 255));
    }
}

// The engraved picture: the wood darkened by the burn depth; full burns
// become entry 0, pure black.
std::uint8_t Index(double wood, double burn, int last)
{
    if (burn <= 0.0) return 0;
    const int e = RoundHalfAway(wood * burn * last);
    return static_cast<std::uint8_t>(ClampInt(e, 1, last));
}

bool Write8(const std::string& path, int w, int h, const std::uint8_t* palette,
            const std::vector<std::uint8_t>& indices)
{
    CBmpFileImage img(path);
    if (!img.InitHeaderWithBlock(w, h, 8, 96)) return false;
    std::copy(palette, palette + 1024, img.Palette());
    for (int y = 0; y < h; ++y)
        std::copy(indices.begin() + static_cast<std::ptrdiff_t>(y) * w,
                  indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * w, img.BlockRow(h - 1 - y));
    return img.SaveFromMemory();
}

bool Write24(const std::string& path, int w, int h, const std::vector<std::uint32_t>& rgb)
{
    CBmpFileImage img(path);
    if (!img.InitHeaderWithBlock(w, h, 24, 96)) return false;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.BlockRow(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = rgb[static_cast<std::size_t>(y) * w + x];
            row[3 * x] = static_cast<std::uint8_t>(c & 0xFF);
            row[3 * x + 1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
        }
    }
    return img.SaveFromMemory();
}

std::uint32_t Rgb(int r, int g, int b)
{
    return (static_cast<std::uint32_t>(ClampInt(r, 0, 255)) << 16) | (static_cast<std::uint32_t>(ClampInt(g, 0, 255)) << 8)
           | static_cast<std::uint32_t>(ClampInt(b, 0, 255));
}

constexpr std::uint32_t kKey = 0xFF00FF;   // transparent pixels of the icons

// --- the about box's plaque ---------------------------------------------------

bool MakeAbout(const std::filesystem::path& folder)
{
    const int w = 260, h = 389, last = 255;
    const Plane wood = Wood(w, h, 3101);
    Plane burn(w, h, 1.0);
    // Above row 81: shown engraved from the start.
    BurnTextCentred(burn, "NORVALITH", w / 2.0, 26, 4.0, 1.6);
    BurnSegment(burn, 40, 66, 121, 66, 0.7);
    BurnSegment(burn, 139, 66, 220, 66, 0.7);
    BurnSegment(burn, 124, 66, 130, 60, 0.9);
    BurnSegment(burn, 130, 60, 136, 66, 0.9);
    BurnSegment(burn, 136, 66, 130, 72, 0.9);
    BurnSegment(burn, 130, 72, 124, 66, 0.9);
    // What the laser engraves: the photograph and a line of text.
    BurnPhoto(burn, 130, 196, 92, 3102);
    BurnTextCentred(burn, "LASER ENGRAVING", w / 2.0, 306, 2.2, 0.9);
    // Below row 337 the sweeps reach only after a resume.
    BurnTextCentred(burn, "3.1", w / 2.0, 352, 3.0, 1.2);

    std::uint8_t palette[1024];
    WoodPalette(palette, last);
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(w) * h), engraved(blank.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            blank[i] = Index(wood.At(x, y), 1.0, last);
            engraved[i] = Index(wood.At(x, y), burn.At(x, y), last);
        }
    return Write8((folder / "about_blank.bmp").string(), w, h, palette, blank)
           && Write8((folder / "about_engraved.bmp").string(), w, h, palette, engraved);
}

// The about icon: a round charcoal badge with a glowing "N" and a beam.
bool MakeAboutIcon(const std::filesystem::path& folder)
{
    const int n = 48;
    Plane letter(n, n, 1.0);
    BurnText(letter, "N", 14, 10, 4.5, 2.2);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(n) * n, kKey);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = x + 0.5 - 24, dy = y + 0.5 - 24, d = std::sqrt(dx * dx + dy * dy);
            if (d > 23.0) continue;
            std::uint32_t c;
            if (d > 21.0) c = Rgb(196, 150, 96);                                   // brass rim
            else {
                const int shade = static_cast<int>(52 - 18 * (dy / 21.0));
                c = Rgb(shade, shade - 10, shade - 16);                           // charcoal
                if (letter.At(x, y) < 0.5) c = Rgb(255, 170 - static_cast<int>(3 * dy), 40);   // glowing letter
            }
            px[static_cast<std::size_t>(y) * n + x] = c;
        }
    // A red beam falling onto the letter's foot, with a white hot spot.
    for (int y = 4; y <= 37; ++y) px[static_cast<std::size_t>(y) * n + 33] = Rgb(230, 20, 20);
    for (int y = 36; y <= 38; ++y)
        for (int x = 32; x <= 34; ++x) px[static_cast<std::size_t>(y) * n + x] = Rgb(255, 250, 220);
    return Write24((folder / "about_icon.bmp").string(), n, n, px);
}

// The laser head seen from the side: a metal body, a cone and a red lens.
bool MakeLaserHead(const std::filesystem::path& folder)
{
    const int n = 32;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(n) * n, kKey);
    auto set = [&](int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < n && y < n) px[static_cast<std::size_t>(y) * n + x] = c;
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 7; x <= 24; ++x) {
            const int metal = 120 + 8 * (x - 7) - 3 * (x - 7) * (x - 7) / 4;       // cylinder shading
            set(x, y, (x == 7 || x == 24 || y == 0 || y == 15) ? Rgb(40, 44, 52) : Rgb(metal, metal + 6, metal + 16));
        }
    for (int y = 4; y <= 6; ++y)
        for (int x = 10; x <= 21; ++x) set(x, y, Rgb(200, 70, 30));                // warning band
    for (int y = 16; y < 28; ++y) {
        const int half = 8 - (y - 16) * 6 / 11;
        for (int x = 16 - half; x < 16 + half; ++x) {
            const int metal = 150 - 6 * std::abs(x - 14);
            set(x, y, (x == 16 - half || x == 15 + half) ? Rgb(40, 44, 52) : Rgb(metal, metal + 4, metal + 12));
        }
    }
    for (int y = 28; y < 31; ++y)
        for (int x = 14; x < 18; ++x) set(x, y, Rgb(255, 40, 30));
    set(15, 29, Rgb(255, 230, 220));
    return Write24((folder / "laser_head.bmp").string(), n, n, px);
}

// --- the splash plaque --------------------------------------------------------

bool MakeSplash(const std::filesystem::path& folder)
{
    const int w = 400, h = 340, last = 254, yellow = 255;
    const Plane wood = Wood(w, h, 4101);
    Plane burn(w, h, 1.0);
    // Rows 0 to 82 show at once.
    BurnTextCentred(burn, "NORVALITH", w / 2.0, 18, 6.0, 2.6);
    BurnSegment(burn, 36, 70, 364, 70, 0.8);
    // Rows 83 to 322, revealed from left to right: the photograph and the
    // words beside it.
    BurnPhoto(burn, 118, 200, 96, 4102);
    BurnTextCentred(burn, "PHOTO", 300, 136, 3.6, 1.4);
    BurnTextCentred(burn, "TO", 300, 178, 3.6, 1.4);
    BurnTextCentred(burn, "LASER", 300, 220, 3.6, 1.4);
    BurnSegment(burn, 240, 270, 360, 270, 0.7);
    // The last rows, revealed from right to left.
    BurnTextCentred(burn, "VERSION 3.1", w / 2.0, 326, 1.8, 0.8);

    std::uint8_t palette[1024];
    WoodPalette(palette, last);
    palette[4 * yellow + 0] = 0;      // blue
    palette[4 * yellow + 1] = 255;    // green
    palette[4 * yellow + 2] = 255;    // red

    // A plaque with rounded corners and a darker routed edge; outside it the
    // transparent colour.
    const double radius = 28.0;
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(w) * h), engraved(blank.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const double qx = std::max({radius - (x + 0.5), (x + 0.5) - (w - radius), 0.0});
            const double qy = std::max({radius - (y + 0.5), (y + 0.5) - (h - radius), 0.0});
            const double outside = std::sqrt(qx * qx + qy * qy) - radius;   // > 0 outside the plaque
            if (outside > 0.0) {
                blank[i] = engraved[i] = static_cast<std::uint8_t>(yellow);
                continue;
            }
            const double edge = -outside < 5.0 ? 0.55 + 0.09 * -outside : 1.0;   // the routed edge
            blank[i] = Index(wood.At(x, y) * edge, 1.0, last);
            engraved[i] = Index(wood.At(x, y) * edge, burn.At(x, y), last);
        }
    return Write8((folder / "nv.sp").string(), w, h, palette, engraved)
           && Write8((folder / "nv.sp2").string(), w, h, palette, blank);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path dialogs = folder / "nvdg";
    std::error_code ec;
    std::filesystem::create_directories(dialogs, ec);
    bool ok = MakeSplash(folder);
    ok = MakeAbout(dialogs) && ok;
    ok = MakeAboutIcon(dialogs) && ok;
    ok = MakeLaserHead(dialogs) && ok;
    if (!ok) {
        std::fprintf(stderr, "nvgen_dialogs: could not write the pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
