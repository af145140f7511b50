// Makes the pictures of the session window's lower panels, into "res" beside
// the program (file names as CAppResources reads them):
//   bitmap4024.bmp, bitmap4025.bmp  a step switched on and off: a lit green
//                                   lamp and a dark one (10 x 10, 24 bits,
//                                   on the button face)
//   bitmap193.bmp                   the reset buttons: a blue arrow turning
//                                   round (16 x 16, 8 bits; teal 0,128,128 is
//                                   transparent)
//   cursor163.bmp                   the Preview button's cursor: a pointing
//                                   hand, its hot spot at the tip of the
//                                   finger (5, 0) (32 x 32, 24 bits; teal
//                                   0,128,128 is transparent)
// Plain integer drawing, so every run writes the same bytes.
// Usage: nvgen_panels <output folder>
#include "CBmpFileImage.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr Rgb kTeal{0, 128, 128};
constexpr Rgb kFace{192, 192, 192};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

struct Picture {
    Picture(int width, int height, Rgb fill) : w(width), h(height), px(static_cast<std::size_t>(width * height), fill) {}
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = c;
    }
    Rgb Get(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
    int w, h;
    std::vector<Rgb> px;
};

// The square of the distance of pixel (x, y)'s centre from the point
// (cx2 / 2, cy2 / 2), in half pixels.
int Dist2(int x, int y, int cx2, int cy2)
{
    const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
    return dx * dx + dy * dy;
}

// A round lamp filling the 10 x 10 picture: a dark rim, the body, and a
// highlight up and to the left.
Picture Lamp(bool on)
{
    Picture p(10, 10, kFace);
    const Rgb rim = on ? Rgb{0, 90, 0} : Rgb{64, 64, 64};
    const Rgb body = on ? Rgb{0, 200, 0} : Rgb{112, 112, 112};
    const Rgb light = on ? Rgb{150, 255, 150} : Rgb{150, 150, 150};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int d = Dist2(x, y, 10, 10);
            if (d > 100) continue;   // outside the radius of 5
            p.Set(x, y, d > 49 ? rim : body);
            if (Dist2(x, y, 7, 7) <= 5) p.Set(x, y, light);
        }
    return p;
}

// A 2-pixel ring of radius 6 round the centre, open between 12 and
// half past one o'clock, and an arrow head at its upper end pointing on
// round the circle (clockwise).
Picture ResetArrow()
{
    Picture p(16, 16, kTeal);
    const Rgb blue{0, 64, 176};
    const Rgb dark{0, 24, 96};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int d = Dist2(x, y, 16, 16);
            if (d <= 64 || d > 169) continue;
            const int dx = 2 * x + 1 - 16, dy = 2 * y + 1 - 16;
            if (dx > 0 && dy < 0 && dx < -dy * 2) continue;   // the opening
            p.Set(x, y, d <= 81 || d > 144 ? dark : blue);
        }
    // The head: a triangle with its tip at (13, 5), its base on the column
    // x = 8 from y = 0 to y = 6.
    for (int x = 8; x <= 12; ++x)
        for (int y = 0; y <= 6; ++y) {
            const int half = (12 - x) * 3 / 4 + 1;
            if (y >= 3 - half && y <= 3 + half) p.Set(x, y, x == 8 || y == 3 - half || y == 3 + half ? dark : blue);
        }
    p.Set(13, 3, dark);
    return p;
}

// A pointing hand: '#' outline, '.' inside, ' ' transparent.
Picture Hand()
{
    static const char* const rows[] = {
        "     ##          ",
        "    #..#         ",
        "    #..#         ",
        "    #..#         ",
        "    #..#         ",
        "    #..###       ",
        "    #..#..###    ",
        "    #..#..#..##  ",
        "    #..#..#..#.# ",
        " ## #..#..#..#..#",
        "#..##..........#",
        "#...#..........#",
        " #.............#",
        "  #............#",
        "  #...........# ",
        "   #..........# ",
        "   #.........#  ",
        "    #........#  ",
        "    #........#  ",
        "    ##########  ",
    };
    Picture p(32, 32, kTeal);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x) {
            if (row[x] == '#') p.Set(x, y, kBlack);
            if (row[x] == '.') p.Set(x, y, kWhite);
        }
        ++y;
    }
    return p;
}

bool Write24(const std::filesystem::path& path, const Picture& p)
{
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(p.w, p.h, 24, 96)) return false;
    for (int y = 0; y < p.h; ++y) {
        std::uint8_t* row = img.BlockRow(p.h - 1 - y);
        for (int x = 0; x < p.w; ++x) {
            const Rgb c = p.Get(x, y);
            row[3 * x] = static_cast<std::uint8_t>(c.b);
            row[3 * x + 1] = static_cast<std::uint8_t>(c.g);
            row[3 * x + 2] = static_cast<std::uint8_t>(c.r);
        }
    }
    return img.SaveFromMemory();
}

// 8 bits per pixel: the picture's colours in a palette, in the order of
// first use from the top left.
bool Write8(const std::filesystem::path& path, const Picture& p)
{
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(p.w, p.h, 8, 96)) return false;
    std::map<Rgb, int> index;
    std::vector<Rgb> colours;
    for (const Rgb& c : p.px)
        if (index.emplace(c, static_cast<int>(colours.size())).second) colours.push_back(c);
    if (colours.size() > 256) return false;
    std::uint8_t* palette = img.Palette();
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = i < colours.size() ? colours[i] : kBlack;
        palette[4 * i] = static_cast<std::uint8_t>(c.b);
        palette[4 * i + 1] = static_cast<std::uint8_t>(c.g);
        palette[4 * i + 2] = static_cast<std::uint8_t>(c.r);
        palette[4 * i + 3] = 0;
    }
    for (int y = 0; y < p.h; ++y) {
        std::uint8_t* row = img.BlockRow(p.h - 1 - y);
        for (int x = 0; x < p.w; ++x) row[x] = static_cast<std::uint8_t>(index[p.Get(x, y)]);
    }
    return img.SaveFromMemory();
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
    bool ok = Write24(folder / "bitmap4024.bmp", Lamp(true));
    ok = Write24(folder / "bitmap4025.bmp", Lamp(false)) && ok;
    ok = Write8(folder / "bitmap193.bmp", ResetArrow()) && ok;
    ok = Write24(folder / "cursor163.bmp", Hand()) && ok;
    if (!ok) {
        std::fprintf(stderr, "nvgen_panels: could not write the pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
