// Makes the bitmap resources of the component modules, drawn here as
// pixel maps of the 16-colour palette:
//   NVLevelsCtrl/res/1.bmp   the levels control's toolbox picture, 16 x 15
//                            pixels, 4 bits per pixel: a histogram over a
//                            base line with the black, mid and white sliders
// The files go into the module's own folder beside the data folder.
// Usage: nvgen_module_bitmaps <output folder> (the data/program folder of
// the repository; the module folders lie two levels up from it).
#include "NvBytes.h"
#include "NvFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The standard 16-colour palette: red, green, blue.
const std::uint8_t kPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Top row first; one hex digit per pixel: 0 black, 7 light grey, 8 dark
// grey, F white.
const char* const kToolbox[15] = {
    "7777777777777777",
    "7777777707777777",
    "7777777007777777",
    "7777770000777777",
    "7777700000077777",
    "7707700000007777",
    "7000000000000777",
    "7000000000000077",
    "8888888888888888",
    "7777777777777777",
    "7707777787777F77",
    "700077788877FFF7",
    "7777777777777777",
    "7777777777777777",
    "7777777777777777",
};

int Digit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// A 4-bit bottom-up BMP file of the pixel map.
std::vector<std::uint8_t> FourBitBmp(const char* const* rows, int width, int height)
{
    const int stride = (width * 4 + 31) / 32 * 4;
    const int offset = 14 + 40 + 16 * 4;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(offset + stride * height), 0);
    b[0] = 'B';
    b[1] = 'M';
    nv::PutU32(&b[2], static_cast<std::uint32_t>(b.size()));
    nv::PutU32(&b[10], offset);
    nv::PutU32(&b[14], 40);
    nv::PutI32(&b[18], width);
    nv::PutI32(&b[22], height);
    nv::PutU16(&b[26], 1);
    nv::PutU16(&b[28], 4);
    nv::PutU32(&b[34], static_cast<std::uint32_t>(stride * height));
    nv::PutI32(&b[38], 3780);     // 96 dpi
    nv::PutI32(&b[42], 3780);
    nv::PutU32(&b[46], 16);
    for (int i = 0; i < 16; ++i) {
        b[54 + 4 * i] = kPalette[i][2];
        b[55 + 4 * i] = kPalette[i][1];
        b[56 + 4 * i] = kPalette[i][0];
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &b[static_cast<std::size_t>(offset + stride * (height - 1 - y))];
        for (int x = 0; x < width; ++x)
            row[x / 2] |= static_cast<std::uint8_t>(Digit(rows[y][x]) << (x % 2 ? 0 : 4));
    }
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data/program folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / ".." / ".." / "NVLevelsCtrl" / "res";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<std::uint8_t> bmp = FourBitBmp(kToolbox, 16, 15);
    const std::string path = (folder / "1.bmp").lexically_normal().string();
    if (!NvWriteFileAtomic(path, bmp.data(), bmp.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
