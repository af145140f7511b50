// Makes the files version 2 ships in its program folder:
//   MATERIAL/MATERIAL.LST  the material catalogue: "Woods" (Cherry first,
//                          Walnut, Hard Maple) and "Specialty" (a two-colour
//                          laminate whose picture is synthesised)
//   MATERIAL/<STEM>.DAT    each material's record and default parameters
//   SCREENS/SQUIGGL2.BMP   the 256 x 256 squiggle pattern
//   NVdefult.mch           the default machine library: a machine under
//                          50 W, machines of 50 W and more, and the
//                          placeholder "Other Machine" last
//   SAMPLES/               photographs to try: STILLIFE.BMP (8-bit, 300 dpi),
//                          NODPI.BMP (8-bit, no resolution), COLOR24.BMP
//                          (24-bit, which version 2 refuses)
//   lion8.bmp, Norvalth.bmp the splash window's background and centre picture
//   picBack.bmp, picText.bmp the about box's board and its burnt text
//   icons/                 the plaque window's caption-centring arrows for
//                          800- and 640-pixel screens (harow800.ico, ...)
// The wood pictures and the noise pattern FR1000 are the ones version 3
// ships; the build copies them into MATERIAL/ and SCREENS/.
//
// With --large only SAMPLES/BIGPHOTO.BMP is written: a photograph of more
// than a megapixel, made at build time rather than kept in the repository.
//
// Fixed data and seeds and plain arithmetic (square roots only), so every
// run writes the same bytes. Usage: nvgen2_program [--large] <output folder>
#include "CBmpFileImage.h"
#include "Gen2AboutData.h"
#include "Gen2PlaqueIcons.h"
#include "Gen2ShellData.h"
#include "MachineLibrary.h"
#include "MaterialFiles.h"
#include "NvFile.h"
#include "NvGenNoise.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nv2::MachineLibrary;
using nv2::MachineLibraryEntry;
using nv2::MaterialRecord;
using nv2::ParameterRecord;

// ---------------------------------------------------------------------------
// Materials

// The calibration machine every default parameter set is fitted for.
constexpr float kCalibWatts = 40.0f;
constexpr float kCalibMaxSpeed = 40.0f;
constexpr float kCalibLens = 0.005f;
constexpr int kDefaultDpi = 300;

struct Material {
    const char* category;
    const char* name;           // as listed and shown
    const char* stem;
    const char* type;           // report line "Material Type:"
    bool synthesised;           // picture made from the screen patterns
    int colorMode;              // 1 one colour, 2 two colours
    float bgr[3];               // base colour of a synthesised picture, blue green red
    float spread[3];            // its spreads
    std::uint8_t burn[3];       // burn colour red, green, blue
    float power, speed;         // default percentages on the calibration machine
    float centreWeight;         // the burn kernel's centre weight (of 128) at the defaults
    float baseWidth;            // SigmaTable(1)
    bool calibrationPair;       // CalibCount 3: one (power %, value) pair
    int smooth, strength, noise, density, threshold;
};

const Material kMaterials[] = {
    {"Woods", "Cherry", "cherry", "Hardwood", false, 1, {74, 112, 184}, {18, 22, 26}, {62, 34, 22},
     60, 50, 45, 1.0f, false, 10, 20, 20, 0, 127},
    {"Woods", "Walnut", "walnut", "Hardwood", false, 1, {55, 78, 112}, {12, 15, 18}, {40, 24, 16},
     55, 50, 52, 1.1f, true, 10, 25, 25, 10, 127},
    {"Woods", "Hard Maple", "maple", "Hardwood", false, 1, {150, 196, 226}, {15, 15, 14}, {88, 52, 28},
     70, 45, 38, 0.9f, false, 15, 20, 15, 0, 127},
    {"Specialty", "Black on White Laminate", "blkwht", "Laminated Plastic", true, 2, {30, 28, 28}, {6, 6, 6},
     {236, 236, 228}, 40, 60, 33, 0.8f, false, 0, 10, 10, 0, 127},
};

// The amplitude of the laser model for the default settings: engraver and
// image resolution equal, the calibration lens, no focus change, so no
// correction applies and the kernel's centre weight is (1 - amplitude) x 128.
double EnergyRatio(const Material& m)
{
    return (static_cast<double>(m.power) * kCalibWatts) / (static_cast<double>(kCalibMaxSpeed) * 500.0 * m.speed);
}

void FillMaterial(const Material& m, MaterialRecord& rec, ParameterRecord& par)
{
    rec = MaterialRecord();
    rec.MaterialType = m.type;
    rec.MaterialName = m.name;
    rec.SampleDpiX = rec.SampleDpiY = 200;
    rec.SynthSample = m.synthesised ? -1 : 0;
    for (int k = 1; k <= 3; ++k) {
        rec.ColorModel(k) = m.bgr[k - 1];
        rec.ColorModel(k + 3) = m.spread[k - 1];
    }
    rec.ColorMode = static_cast<std::int16_t>(m.colorMode);
    for (int c = 1; c <= 3; ++c) rec.BurnColors(c, 1) = m.burn[c - 1];

    // The base energy that gives the wanted centre weight: amplitude =
    // ratio x energy, where a calibration pair (p, v) scales the energy by
    // v / p. Rounded to a tenth, which moves the weight by far less than one.
    const double amplitude = 1.0 - m.centreWeight / 128.0;
    const double pairFactor = m.calibrationPair ? 55.0 / 50.0 : 1.0;
    const float energy = static_cast<float>(RoundHalfAwayD(amplitude / (EnergyRatio(m) * pairFactor) * 10.0) / 10.0);
    rec.CalibTable(1) = energy;
    rec.CalibCount = 1;
    if (m.calibrationPair) {
        rec.CalibCount = 3;
        rec.CalibTable(2) = 50.0f;
        rec.CalibTable(3) = 55.0f;
    }
    rec.SigmaCount = 1;
    rec.SigmaTable(1) = m.baseWidth;
    rec.CalibLens = kCalibLens;
    rec.CalibWatts = kCalibWatts;
    rec.CalibMaxSpeed = kCalibMaxSpeed;
    rec.CalibSpeedPercent = m.speed;

    par = ParameterRecord();
    par.MaterialCode = m.stem;
    par.ColorAdjust(1) = 0;
    for (int k = 2; k <= 5; ++k) par.ColorAdjust(k) = 100;
    par.GrayOn = par.SharpOn = par.ScreenOn = par.DitherOn = par.ThreshOn = par.EngraveOn = -1;
    par.PatternOn = 0;
    par.SynchOn = -1;
    par.FocusSynchOn = -1;
    par.ShowSpotOn = -1;
    par.ResetLevels();
    par.Gamma = 1.0f;
    par.SmoothExtent = static_cast<std::int16_t>(m.smooth);
    par.SharpStrength = static_cast<std::int16_t>(m.strength);
    par.NoiseGain = static_cast<std::int16_t>(m.noise);
    par.EDdensity = static_cast<std::int16_t>(m.density);
    par.PatternDpi = 25;
    par.PatternParams(1) = 1;
    par.PatternParams(2) = 50;
    par.PatternParams(3) = 50;
    par.PatternParams(4) = 45;
    par.ScreenPercent = 100;
    par.ThreshLevel = static_cast<std::int16_t>(m.threshold);
    par.PowerPercent = m.power;
    par.SpeedPercent = m.speed;
    par.EngraveDpi = kDefaultDpi;
    par.ImageDpi = kDefaultDpi;
    par.LensSpot = kCalibLens;
    par.LaserWatts = kCalibWatts;
    par.MaxSpeed = kCalibMaxSpeed;
    par.Polarity = 0;
    par.SelectedPanel = 1;
}

bool WriteMaterials(const std::filesystem::path& folder)
{
    std::vector<nv2::MaterialCategory> categories;
    bool ok = true;
    for (const Material& m : kMaterials) {
        if (categories.empty() || categories.back().name != m.category) categories.push_back({m.category, {}});
        categories.back().materials.push_back({m.name, m.stem});
        MaterialRecord rec;
        ParameterRecord par;
        FillMaterial(m, rec, par);
        std::string file = m.stem;
        for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::vector<std::uint8_t> bytes = nv2::BuildMaterialFile(rec, par);
        ok = NvWriteFileAtomic((folder / (file + ".DAT")).string(), bytes.data(), bytes.size()) && ok;
    }
    const std::vector<std::uint8_t> list = nv2::BuildMaterialCatalogue(categories);
    return NvWriteFileAtomic((folder / "MATERIAL.LST").string(), list.data(), list.size()) && ok;
}

// ---------------------------------------------------------------------------
// Machines

struct Machine {
    const char* name;
    float watts, maxSpeed, turnTime;
    std::vector<float> lenses;      // smallest first
    std::vector<int> dpis;          // largest first
};

const Machine kMachines[] = {
    {"Kestrel KP-25", 25, 30, 0.08f, {0.003f, 0.005f}, {1000, 600, 500, 300, 250}},
    {"Arcwright AW-40", 40, 40, 0.06f, {0.003f, 0.005f, 0.008f}, {1000, 600, 500, 400, 300, 200}},
    {"Tessaline TL-60", 60, 50, 0.05f, {0.005f, 0.008f}, {600, 500, 400, 300, 200}},
    {"Tessaline TL-100", 100, 50, 0.05f, {0.005f, 0.008f, 0.012f}, {500, 400, 300, 200, 150}},
    {"Other Machine", 30, 30, 0.08f, {0.005f}, {500, 300}},
};

bool WriteMachines(const std::filesystem::path& file)
{
    MachineLibrary lib;
    for (const Machine& m : kMachines) {
        MachineLibraryEntry e;
        e.Name = m.name;
        e.LaserWatts = m.watts;
        e.MaxSpeed = m.maxSpeed;
        e.TurnTime = m.turnTime;
        e.LensCount = static_cast<std::int16_t>(m.lenses.size());
        for (std::size_t j = 0; j < m.lenses.size(); ++j) e.LensSpots[j] = m.lenses[j];
        e.DpiCount = static_cast<std::int16_t>(m.dpis.size());
        for (std::size_t j = 0; j < m.dpis.size(); ++j) e.Dpis[j] = static_cast<std::int16_t>(m.dpis[j]);
        lib.Entries.push_back(e);
    }
    const std::vector<std::uint8_t> bytes = nv2::BuildMachineFile(lib, nv2::kDefaultMachineSignature);
    return NvWriteFileAtomic(file.string(), bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------
// Pictures

// Writes rows top to bottom from pixel(x, y, out) into a bottom-up BMP.
template <class Pixel>
bool WriteBmp(const std::filesystem::path& path, int w, int h, int bits, int dpi, Pixel pixel)
{
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(w, h, bits, dpi)) return false;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.BlockRow(h - 1 - y);
        for (int x = 0; x < w; ++x) pixel(x, y, row + static_cast<std::ptrdiff_t>(x) * (bits / 8));
    }
    return img.SaveFromMemory();
}

// The squiggle pattern: the contour lines of smooth tiling noise, a tangle
// of closed wavy lines, equalised so every grey level occurs 256 times.
std::vector<std::uint8_t> MakeSquiggle()
{
    const int n = 256;
    const nvgen::CTileNoise broad(n, 6, 6, 3101), fine(n, 16, 16, 3102);
    std::vector<double> v(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double t = (broad.At(x, y) + 0.35 * fine.At(x, y)) * 7.0;
            t -= std::floor(t);
            const double line = t < 0.5 ? t * 2.0 : (1.0 - t) * 2.0;   // 0 on a contour, 1 between
            v[static_cast<std::size_t>(y) * n + x] = line + 0.001 * fine.At(y, x);
        }
    return nvgen::Equalise(v);
}

// A still life under a studio light: a backdrop falling off towards the
// edges, a table, a lit sphere with its shadow, a box, and a fine grain.
// u runs 0..aspect across, v 0..1 down; the result is red, green, blue in
// 0..1 (a grey picture takes their mean).
struct Rgb {
    double r, g, b;
};

Rgb StillLife(double u, double v, double aspect, double grain)
{
    Rgb c;
    const double horizon = 0.64;
    if (v < horizon) {
        const double dx = u / aspect - 0.5, dy = v - 0.35;
        const double light = std::max(0.0, 0.86 - 0.9 * (dx * dx + dy * dy));
        c = {0.78 * light + 0.06, 0.82 * light + 0.06, 0.92 * light + 0.08};
    } else {
        const double d = (v - horizon) / (1.0 - horizon);
        const double planks = 0.06 * (std::floor(u * 9.0 / (0.4 + d)) - 2.0 * std::floor(u * 4.5 / (0.4 + d)));
        const double tone = 0.42 + 0.3 * d + planks;
        c = {tone * 0.95, tone * 0.72, tone * 0.52};
    }

    // Shadow of the sphere on the table.
    {
        const double dx = (u - 0.44 * aspect) / 0.26, dy = (v - 0.755) / 0.045;
        const double q = dx * dx + dy * dy;
        if (q < 1.0 && v >= horizon) {
            const double s = 1.0 - 0.55 * (1.0 - q) * (1.0 - q);
            c = {c.r * s, c.g * s, c.b * s};
        }
    }

    // The box: front face and top.
    const double bx0 = 0.68 * aspect, bx1 = 0.90 * aspect;
    if (u >= bx0 && u <= bx1 && v >= 0.46 && v <= 0.78) c = {0.28, 0.44, 0.30};
    const double topSkew = (0.46 - v) * 0.6;
    if (v >= 0.40 && v < 0.46 && u >= bx0 + topSkew && u <= bx1 + topSkew) c = {0.55, 0.74, 0.56};
    if (u > bx1 && v >= 0.46 - (u - bx1) / 0.6 && v <= 0.78 - (u - bx1) / 0.6 * 0.3 && u <= bx1 + 0.036 * aspect)
        c = {0.18, 0.30, 0.20};

    // The sphere, lit from the upper left, with a highlight.
    const double radius = 0.22;
    const double sx = (u - 0.38 * aspect) / radius, sy = (v - 0.52) / radius;
    const double rr = sx * sx + sy * sy;
    if (rr < 1.0) {
        const double nz = std::sqrt(1.0 - rr);
        const double lx = -0.48, ly = -0.56, lz = 0.675;                 // unit light direction
        const double lambert = std::max(0.0, sx * lx + sy * ly + nz * lz);
        const double hx = lx, hy = ly, hz = lz + 1.0;                    // half vector towards the viewer
        const double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
        double spec = std::max(0.0, (sx * hx + sy * hy + nz * hz) / hn);
        for (int i = 0; i < 5; ++i) spec *= spec;                        // to the 32nd power
        const double shade = 0.07 + 0.83 * lambert;
        c = {0.86 * shade + 0.6 * spec, 0.30 * shade + 0.6 * spec, 0.24 * shade + 0.6 * spec};
    }

    const double g = (grain - 0.5) * 0.035;
    return {c.r + g, c.g + g, c.b + g};
}

std::uint8_t Byte(double v)
{
    return static_cast<std::uint8_t>(ClampInt(RoundHalfAway(v * 255.0), 0, 255));
}

bool WriteStillLife(const std::filesystem::path& path, int w, int h, int bits, int dpi, std::uint32_t seed)
{
    const nvgen::CTileNoise grain(w, std::max(2, w / 2), std::max(2, w / 2), seed);
    const double aspect = static_cast<double>(w) / h;
    return WriteBmp(path, w, h, bits, dpi, [&](int x, int y, std::uint8_t* out) {
        const Rgb c = StillLife((x + 0.5) / h, (y + 0.5) / h, aspect, grain.At(x, y));
        if (bits == 8) {
            out[0] = Byte(0.30 * c.r + 0.59 * c.g + 0.11 * c.b);
        } else {
            out[0] = Byte(c.b);
            out[1] = Byte(c.g);
            out[2] = Byte(c.r);
        }
    });
}

bool WriteSamples(const std::filesystem::path& folder)
{
    bool ok = WriteStillLife(folder / "STILLIFE.BMP", 480, 360, 8, 300, 4101);
    ok = WriteStillLife(folder / "NODPI.BMP", 320, 240, 8, 0, 4102) && ok;
    ok = WriteStillLife(folder / "COLOR24.BMP", 240, 180, 24, 300, 4103) && ok;
    return ok;
}

bool WriteLargeSample(const std::filesystem::path& folder)
{
    return WriteStillLife(folder / "BIGPHOTO.BMP", 1280, 960, 8, 300, 4104);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool large = argc == 3 && std::strcmp(argv[1], "--large") == 0;
    if (argc != 2 && !large) {
        std::fprintf(stderr, "usage: %s [--large] <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[argc - 1];
    std::error_code ec;
    for (const char* sub : {"MATERIAL", "SCREENS", "SAMPLES", "icons"}) {
        if (large && std::strcmp(sub, "SAMPLES") != 0) continue;
        std::filesystem::create_directories(out / sub, ec);
    }

    bool ok;
    if (large) {
        ok = WriteLargeSample(out / "SAMPLES");
    } else {
        ok = WriteMaterials(out / "MATERIAL");
        ok = WriteMachines(out / "NVdefult.mch") && ok;
        const std::vector<std::uint8_t> squiggle = MakeSquiggle();
        ok = WriteBmp(out / "SCREENS" / "SQUIGGL2.BMP", 256, 256, 8, 96,
                      [&](int x, int y, std::uint8_t* p) { *p = squiggle[static_cast<std::size_t>(y) * 256 + x]; }) &&
             ok;
        ok = WriteSamples(out / "SAMPLES") && ok;
        ok = gen2shell::WriteLion(out / "lion8.bmp") && ok;
        ok = gen2shell::WriteNameplate(out / "Norvalth.bmp") && ok;
        ok = gen2about::WriteAboutPictures(out) && ok;
        ok = gen2icons::WriteCaptionArrows(out / "icons") && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "nvgen2_program: could not write the files into %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
