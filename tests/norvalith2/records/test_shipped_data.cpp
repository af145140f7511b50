// The files version 2 ships, as the build lays them out in its program
// folder, and the generator that made them.
#include "CSessionState.h"
#include "MachineLibrary.h"
#include "MaterialFiles.h"
#include "NvBytes.h"
#include "NvRound.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace nv2;

namespace {

// Reads the shipped catalogue, material, machine, screen and sample files and checks what comes
// out against the limits and relations the records must keep. Records go through the program's own
// loaders, pictures through a small header reader here, and a material's defaults are judged by
// recomputing one kernel weight. One test starts and saves a session against a temporary user
// folder, and another regenerates the files and compares bytes. The tests share only this path,
// whose closing slash lets file names be appended directly.
const std::string kProgram = std::string(NV2_PROGRAM_DIR) + "/";

struct BmpFacts {
    bool ok = false;
    int width = 0, height = 0, bits = 0, dpi = 0;
};

// The 54 bytes asked for are the 14-byte file header and the 40-byte info header, so each fixed
// offset read below lies inside the buffer. A file refused by that check returns all zeros with ok
// false; one with too few pixel bytes keeps its header values, but ok stays false.
BmpFacts ReadBmpFacts(const std::string& path)
{
    const std::vector<std::uint8_t> b = ReadAll(path);
    BmpFacts f;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return f;
    f.width = nv::GetI32(b.data() + 18);
    f.height = nv::GetI32(b.data() + 22);
    f.bits = nv::GetU16(b.data() + 28);
    // The header holds pixels per metre: 11811 / 39.37 is 300, and adding 0.5 before cutting
    // rounds to the nearest dpi. A stored 0 gives 0.5 and so 0, which is what the sample without a
    // resolution must show.
    f.dpi = TruncToInt(nv::GetI32(b.data() + 38) / 39.37 + 0.5);
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes. The 64-bit arithmetic keeps large sizes from overflowing.
    const std::int64_t stride = ((static_cast<std::int64_t>(f.width) * f.bits + 31) / 32) * 4;
    f.ok = static_cast<std::int64_t>(b.size()) >= nv::GetU32(b.data() + 10) + stride * f.height;
    return f;
}

// The burn kernel's centre weight for a material's default parameters on
// the calibration machine: resolutions equal, the calibration lens and no
// focus, so no correction applies; weight = round((1 - amplitude) x 128).
int KernelCentre(const MaterialRecord& m, const ParameterRecord& p)
{
    const double x = (static_cast<double>(p.PowerPercent) * p.LaserWatts) / (static_cast<double>(p.MaxSpeed) * 500.0 * p.SpeedPercent);
    // The table counts from 1. With a CalibCount of 1 this base energy stands alone; with 3,
    // entries 2 and 3 form the one pair and scale it by their quotient.
    double energy = m.CalibTable(1);
    if (m.CalibCount > 1) {
        // One pair: every energy ratio takes its value.
        const int pairs = RoundHalfEven((m.CalibCount - 1) / 2.0);
        EXPECT_EQ(pairs, 1);
        energy = static_cast<double>(m.CalibTable(3)) / m.CalibTable(2) * m.CalibTable(1);
    }
    const float amplitude = static_cast<float>(static_cast<double>(p.EngraveDpi) / p.ImageDpi * (x * energy));
    // An amplitude of 0.65 gives 0.35 x 128 = 44.8 and a weight of 45; the 30 to 60 the catalogue
    // test accepts means amplitudes of about 0.53 to 0.77.
    return RoundHalfEven(static_cast<float>((1.0 - amplitude) * 128.0));
}

}  // namespace

TEST(V2ShippedData, TheCatalogueListsTwoCategoriesWithCherryFirst)
{
    const CProgramFolders f(kProgram, kProgram);
    std::vector<MaterialListEntry> list;
    ASSERT_TRUE(LoadMaterialCatalogue(f.CatalogueFile(), list).Ok());
    // Must stop the test on failure, since the next lines index the first two entries.
    ASSERT_GE(list.size(), 6u);
    EXPECT_EQ(list[0].Text, "Woods");
    EXPECT_EQ(list[1].Text, "   Cherry");
    EXPECT_EQ(list[1].Stem, "cherry");
    int categories = 0, twoColour = 0, synthesised = 0;
    for (const MaterialListEntry& e : list) {
        // An entry without a stem has no files to read: with text it counts as a category heading,
        // without text it is passed over.
        if (e.Stem.empty()) {
            categories += !e.Text.empty();
            continue;
        }
        MaterialRecord m;
        ParameterRecord p;
        ASSERT_TRUE(ReadMaterialFile(f.MaterialDataFile(e.Stem), &m, &p).Ok()) << e.Stem;
        EXPECT_EQ(m.MaterialName.Trimmed(), e.Text.substr(3));
        EXPECT_EQ(p.MaterialCode.Trimmed(), e.Stem);
        // One base value plus whole pairs makes the count odd, the form KernelCentre relies on.
        EXPECT_EQ(m.CalibCount % 2, 1) << e.Stem;
        const int centre = KernelCentre(m, p);
        EXPECT_GE(centre, 30) << e.Stem;
        EXPECT_LE(centre, 60) << e.Stem;
        // The conditions under which the centre weight above is the model's.
        EXPECT_EQ(p.LensSpot, m.CalibLens) << e.Stem;
        EXPECT_EQ(p.EngraveDpi, p.ImageDpi) << e.Stem;
        EXPECT_EQ(p.FocusX, 0);
        EXPECT_EQ(p.FocusY, 0);
        twoColour += m.ColorMode == 2;
        if (m.SynthSample != 0) {
            ++synthesised;
        } else {
            const BmpFacts pic = ReadBmpFacts(f.MaterialPictureFile(e.Stem));
            EXPECT_TRUE(pic.ok) << e.Stem;
            EXPECT_EQ(pic.width, 512) << e.Stem;
            EXPECT_EQ(pic.height, 512) << e.Stem;
            EXPECT_EQ(pic.bits, 8) << e.Stem;
        }
        // Every stage on with error diffusion, levels from the image.
        EXPECT_EQ(p.GrayOn, -1);
        EXPECT_EQ(p.DitherOn, -1);
        EXPECT_EQ(p.ThreshOn, -1);
        EXPECT_EQ(p.EngraveOn, -1);
        EXPECT_EQ(p.Levels(1), -1);
        EXPECT_EQ(p.Gamma, 1.0f);
        EXPECT_EQ(p.Polarity, 0);
        // Clamping works on a copy, and a false result means no value had to be moved.
        ParameterRecord clamped = p;
        EXPECT_FALSE(clamped.ClampToRanges()) << e.Stem << ": the defaults are in range";
    }
    EXPECT_EQ(categories, 2);
    EXPECT_EQ(twoColour, 1);
    EXPECT_EQ(synthesised, 1);
}

TEST(V2ShippedData, ScreenPatternsAreEightBit256Square)
{
    const CProgramFolders f(kProgram, kProgram);
    for (const char* name : {"SCREENS/SQUIGGL2.BMP", "SCREENS/FR1000.BMP"}) {
        const BmpFacts pic = ReadBmpFacts(f.AppPath(name));
        EXPECT_TRUE(pic.ok) << name;
        EXPECT_EQ(pic.width, 256) << name;
        EXPECT_EQ(pic.height, 256) << name;
        EXPECT_EQ(pic.bits, 8) << name;
    }
}

TEST(V2ShippedData, TheDefaultMachinesEndWithThePlaceholder)
{
    const CProgramFolders f(kProgram, kProgram);
    const std::vector<std::uint8_t> bytes = ReadAll(f.DefaultMachineFile());
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 12), "NV Default");
    MachineLibrary lib;
    ASSERT_TRUE(ReadMachineFile(lib, f.DefaultMachineFile()).Ok());
    ASSERT_GE(lib.MachineCount(), 3);
    // A 12-byte head and 110 bytes for each machine, with nothing after them: three machines make
    // 342 bytes.
    EXPECT_EQ(bytes.size(), 12u + 110u * static_cast<unsigned>(lib.MachineCount()));
    EXPECT_EQ(lib.Entry(lib.MachineCount()).Name.Trimmed(), "Other Machine");
    int below50 = 0, from50 = 0;
    // Entries count from 1, and the loop stops short of the last because the placeholder is not
    // held to these limits.
    for (int i = 1; i < lib.MachineCount(); ++i) {
        const MachineLibraryEntry& e = lib.Entry(i);
        (e.LaserWatts < 50.0f ? below50 : from50) += 1;
        // What the preferences window accepts.
        EXPECT_GE(e.LaserWatts, 1.0f);
        EXPECT_LE(e.LaserWatts, 300.0f);
        EXPECT_GE(e.MaxSpeed, 10.0f);
        EXPECT_LE(e.MaxSpeed, 50.0f);
        EXPECT_GE(e.LensCount, 1);
        EXPECT_LE(e.LensCount, 5);
        EXPECT_GE(e.DpiCount, 1);
        for (int j = 2; j <= e.LensCount; ++j) EXPECT_LT(e.LensSpots(j - 1), e.LensSpots(j)) << "smallest first";
        for (int j = 2; j <= e.DpiCount; ++j) EXPECT_GT(e.Dpis(j - 1), e.Dpis(j)) << "largest first";
    }
    EXPECT_GE(below50, 1);
    EXPECT_GE(from50, 1);
}

TEST(V2ShippedData, TheSamplesCoverTheImageCases)
{
    const CProgramFolders f(kProgram, kProgram);
    const std::string samples = f.SamplesFolder();
    struct Case {
        const char* name;
        int bits;
        int dpi;
        bool overAMegapixel;
    };
    const Case cases[] = {
        {"STILLIFE.BMP", 8, 300, false},
        {"NODPI.BMP", 8, 0, false},
        {"COLOR24.BMP", 24, 300, false},
        {"BIGPHOTO.BMP", 8, 300, true},
    };
    for (const Case& c : cases) {
        const BmpFacts pic = ReadBmpFacts(ResolvePathNoCase(samples, c.name));
        EXPECT_TRUE(pic.ok) << c.name;
        EXPECT_EQ(pic.bits, c.bits) << c.name;
        EXPECT_EQ(pic.dpi, c.dpi) << c.name;
        // Strictly more than a million pixels: 1000 x 1000 would still count as not over.
        EXPECT_EQ(static_cast<long>(pic.width) * pic.height > 1000000, c.overAMegapixel) << c.name;
    }
}

TEST(V2ShippedData, AFirstRunFromTheShippedFolderStartsWithCherry)
{
    CTempDir user;
    // The callback answers false for every path asked; with that answer the session is expected
    // under data in the temporary folder, not beside the shipped files.
    const CProgramFolders f = CProgramFolders::Resolve(kProgram, user.File("data"),
                                                       [](const std::string&) { return false; });
    // The build's program folder may hold a settings file from a run of the
    // program there; the save must leave it as it found it.
    const std::string programIni = kProgram + "NORVALTH.INI";
    const bool programHadOne = std::filesystem::exists(programIni);
    const std::vector<std::uint8_t> programBefore = programHadOne ? ReadAll(programIni) : std::vector<std::uint8_t>();
    CSessionState s;
    EXPECT_TRUE(s.LoadSession(f, false).empty());
    EXPECT_EQ(s.CurrentMaterial.MaterialName.Trimmed(), "Cherry");
    EXPECT_EQ(s.CurrentParams.MaterialCode.Trimmed(), "cherry");
    EXPECT_EQ(s.MachineDefined, 0);
    EXPECT_EQ(s.ImageFolder, kProgram + "SAMPLES/");
    ASSERT_TRUE(s.SaveSession(f).Ok());
    EXPECT_TRUE(std::filesystem::exists(user.File("data/NORVALTH.INI")));
    EXPECT_EQ(std::filesystem::exists(programIni), programHadOne);
    if (programHadOne) {
        EXPECT_EQ(ReadAll(programIni), programBefore);
    }
}

TEST(V2ShippedData, TheGeneratorReproducesTheCommittedFiles)
{
    const std::string tool = std::string(NV_TOOLS_DIR) + "/nvgen2_program";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "generator not built";
    CTempDir out;
    ASSERT_EQ(std::system(("'" + tool + "' '" + out.Path().string() + "'").c_str()), 0);
    const std::filesystem::path committed = std::filesystem::path(NV_TEST_SOURCE_DIR) / "data" / "program2";
    std::size_t compared = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out.Path())) {
        if (!e.is_regular_file()) continue;
        const auto rel = std::filesystem::relative(e.path(), out.Path());
        EXPECT_EQ(ReadAll(e.path().string()), ReadAll((committed / rel).string())) << rel;
        ++compared;
    }
    std::size_t inRepo = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(committed)) inRepo += e.is_regular_file();
    // The loop only sees what the generator wrote; equal counts also catch a committed file it no
    // longer produces.
    EXPECT_EQ(compared, inRepo);
    // Keeps two empty folders, 0 against 0, from passing.
    EXPECT_GE(compared, 9u);
}
