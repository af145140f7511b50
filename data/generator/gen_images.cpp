// Makes the pictures the program ships in its Material folder:
//   Material/FR1000.bmp   the 256 x 256 grey noise pattern (error-diffusion
//                         threshold noise and texture of synthesised materials)
//   Material/Cherry.bmp, Walnut.bmp, Maple.bmp, Alder.bmp
//                         512 x 512 8-bit wood pictures for the burn simulation
// All are 8-bit BMP files with a 256-entry palette (pixel data at byte 1078),
// written through the engine's own BMP class. Fixed seeds and plain
// arithmetic (no library transcendental functions) make every run produce the
// same bytes. Usage: nvgen_images <output folder>
#include "CBmpFileImage.h"
#include "NvGenNoise.h"
#include "NvRand.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nvgen::CTileNoise;
using nvgen::Equalise;

constexpr int kPatternSize = 256;
constexpr int kMaterialSize = 512;

bool WritePicture(const std::string& path, int size, const std::vector<std::uint8_t>& pixels,
                  const std::uint8_t* palette)
{
    CBmpFileImage img(path);
    if (!img.InitHeaderWithBlock(size, size, 8, 96)) return false;
    if (palette) std::copy(palette, palette + 1024, img.Palette());
    for (int r = 0; r < size; ++r)
        std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(r) * size,
                  pixels.begin() + static_cast<std::ptrdiff_t>(r + 1) * size, img.BlockRow(r));
    return img.SaveFromMemory();
}

// The noise pattern: white noise softened by a small wrap-around blur (so
// the threshold noise has a fine grain rather than single-pixel speckle),
// then equalised so each of the 256 levels appears exactly 256 times.
std::vector<std::uint8_t> MakePattern()
{
    const int n = kPatternSize;
    CCrtRand rand(1000);
    std::vector<int> white(static_cast<std::size_t>(n) * n);
    for (int& v : white) v = rand.Next();
    auto at = [&](int x, int y) { return white[static_cast<std::size_t>((y + n) % n) * n + (x + n) % n]; };
    std::vector<double> soft(white.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int sum = 8 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) +
                            at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
            soft[static_cast<std::size_t>(y) * n + x] = sum;
        }
    return Equalise(soft);
}

struct Wood {
    const char* name;
    std::uint32_t seed;
    int light[3];          // earlywood colour, red green blue
    int dark[3];           // latewood colour
    double gamma;          // shape of the palette ramp
    int rings;             // growth rings across the tile
    double warp;           // how far the rings wander, in pixels
    double earlywood;      // share of each ring that stays light
    double ringDepth;      // darkness of the latewood bands
    double streaks;        // fine grain lines along the board
    double pores;          // small flecks
    double figure;         // broad light and dark patches
};

// A board seen from its face: growth rings run along the x axis and wander
// with low-frequency noise; latewood bands darken sharply at the end of each
// ring; fine streaks, flecks and broad patches finish the grain. Everything
// tiles seamlessly, as the burn simulation repeats the picture.
void MakeWood(const Wood& w, std::vector<std::uint8_t>& pixels, std::uint8_t* palette)
{
    const int n = kMaterialSize;
    const CTileNoise warpA(n, 2, 4, w.seed), warpB(n, 8, 16, w.seed + 1);
    const CTileNoise streak(n, 4, 128, w.seed + 2), fleck(n, 128, 256, w.seed + 3);
    const CTileNoise patch(n, 2, 2, w.seed + 4);
    std::vector<double> value(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double d = y + w.warp * (warpA.At(x, y) - 0.5) + 0.25 * w.warp * (warpB.At(x, y) - 0.5);
            double t = d * w.rings / n;
            t -= std::floor(t);
            // Latewood: darkening through the second half of each ring, deepest
            // at the ring's end, then the abrupt step back to light earlywood.
            const double s = std::max(0.0, (t - w.earlywood) / (1.0 - w.earlywood));
            const double late = s * s * (3.0 - 2.0 * s);
            const double f = fleck.At(x, y);
            double v = 1.0 - w.ringDepth * late - w.streaks * streak.At(x, y) - w.pores * f * f * f +
                       w.figure * (patch.At(x, y) - 0.5);
            value[static_cast<std::size_t>(y) * n + x] = v;
        }
    const auto [lo, hi] = std::minmax_element(value.begin(), value.end());
    const double low = *lo, span = std::max(1e-9, *hi - *lo);
    pixels.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(ClampInt(RoundHalfAway((value[i] - low) / span * 255.0), 0, 255));

    for (int e = 0; e < 256; ++e) {
        const double s = e / 255.0;
        double shaped = s;                                                 // s^gamma for gamma in 0.5..2
        if (w.gamma > 1.0) shaped = s + (w.gamma - 1.0) * (s * s - s);
        if (w.gamma < 1.0) shaped = s + (1.0 - w.gamma) * (std::sqrt(s) - s);
        std::uint8_t* p = palette + 4 * e;
        for (int k = 0; k < 3; ++k) {
            const double c = w.dark[k] + (w.light[k] - w.dark[k]) * shaped;
            p[2 - k] = static_cast<std::uint8_t>(ClampInt(RoundHalfAway(c), 0, 255));   // blue, green, red
        }
        p[3] = 0;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Material";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    bool ok = WritePicture((folder / "FR1000.bmp").string(), kPatternSize, MakePattern(), nullptr);

    const Wood woods[] = {
        //  name      seed  light            dark             gamma rings warp early ring streaks pores figure
        {"Cherry", 2101, {214, 146, 104}, {150, 84, 54}, 0.8, 9, 70.0, 0.55, 0.45, 0.22, 0.10, 0.18},
        {"Walnut", 2202, {132, 96, 70}, {58, 38, 27}, 1.0, 7, 110.0, 0.45, 0.60, 0.40, 0.20, 0.30},
        {"Maple", 2303, {243, 226, 194}, {204, 178, 136}, 0.7, 12, 40.0, 0.65, 0.30, 0.12, 0.04, 0.10},
        {"Alder", 2404, {226, 178, 136}, {176, 122, 86}, 0.8, 10, 60.0, 0.60, 0.35, 0.18, 0.16, 0.14},
    };
    for (const Wood& w : woods) {
        std::vector<std::uint8_t> pixels;
        std::uint8_t palette[1024];
        MakeWood(w, pixels, palette);
        ok = WritePicture((folder / (std::string(w.name) + ".bmp")).string(), kMaterialSize, pixels, palette) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "nvgen_images: could not write the pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
