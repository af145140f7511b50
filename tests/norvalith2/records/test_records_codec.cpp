// The three packed records: sizes, field offsets, round trips, fixed
// texts, declared array bounds and the ranges readers bring values into.
#include "MachineLibrary.h"
#include "MaterialFiles.h"
#include "NvBytes.h"
#include "ParameterSetFiles.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace nv2;
using namespace nv2test;

namespace {

// Pack gets a bare pointer and no length, so the buffer must be exactly kSize bytes before the
// call. A kSize smaller than what Pack writes would overrun the vector here.
template <class Rec>
std::vector<std::uint8_t> PackOf(const Rec& r)
{
    std::vector<std::uint8_t> b(Rec::kSize);
    r.Pack(b.data());
    return b;
}

// Builds n default entries. n must not be negative, because the cast to size_t would turn it into
// a huge count.
MachineLibrary LibraryOf(int n)
{
    MachineLibrary lib;
    lib.Entries.resize(static_cast<std::size_t>(n));
    return lib;
}

}  // namespace

TEST(V2RecordCodec, PackedSizesOfRecordsAndFiles)
{
    struct Case {
        const char* what;
        std::size_t size, expected;
    };
    // The file sizes follow from the record sizes: the material data file is 300 + 118 = 418, and
    // a machine file is 12 bytes plus 110 per machine, so three machines give 12 + 330 = 342.
    const Case cases[] = {
        {"parameter record", PackOf(SampleParams()).size(), 118},
        {"material record", PackOf(SampleMaterial()).size(), 300},
        {"machine record", PackOf(SampleMachine()).size(), 110},
        {"material data file", BuildMaterialFile(SampleMaterial(), SampleParams()).size(), 418},
        {"parameter-set file", BuildParameterSetFile({}, SampleParams()).size(), 227},
        {"machine file, 0 machines", BuildMachineFile(LibraryOf(0), kCurrentMachineSignature).size(), 12},
        {"machine file, 1 machine", BuildMachineFile(LibraryOf(1), kCurrentMachineSignature).size(), 122},
        {"machine file, 3 machines", BuildMachineFile(LibraryOf(3), kCurrentMachineSignature).size(), 342},
    };
    for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.what;
}

TEST(V2RecordCodec, FieldsLieAtTheirOffsets)
{
    const auto par = PackOf(SampleParams());
    const auto mat = PackOf(SampleMaterial());
    const auto mac = PackOf(SampleMachine());
    enum Kind { I16, F32 };
    struct Case {
        const char* field;
        // A reference, so the rows share par, mat and mac without copying them. Those vectors must
        // outlive the table.
        const std::vector<std::uint8_t>& bytes;
        std::size_t offset;
        Kind kind;
        // Float fields that have no exact binary value need the f suffix in the table. 0.008f
        // widened to double equals the widened stored float, while a plain 0.008 would not.
        double expected;
    };
    // Array elements count from 1, so element k lies at the first offset plus (k - 1) times the
    // element size: ColorAdjust(5) at 10 + 4 * 2 = 18, ColorModel(20) at 68 + 19 * 4 = 144. Flags
    // that are on are stored as -1.
    const Case cases[] = {
        {"ColorAdjusted", par, 8, I16, -1},
        {"ColorAdjust(1)", par, 10, I16, 10},
        {"ColorAdjust(5)", par, 18, I16, 50},
        {"GrayOn", par, 20, I16, -1},
        {"ShowSpotOn", par, 42, I16, -1},
        {"Levels(1)", par, 44, I16, 12},
        {"Levels(3)", par, 48, I16, 240},
        {"Gamma", par, 50, F32, 1.25},
        {"HistEqOn", par, 54, I16, -1},
        {"SmoothExtent", par, 56, I16, 33},
        {"PatternDpi", par, 64, I16, 77},
        {"PatternParams(4)", par, 72, I16, -30},
        {"ScreenPercent", par, 78, I16, 88},
        {"ThreshLevel", par, 80, I16, 99},
        {"PowerPercent", par, 82, F32, 62.5},
        {"SpeedPercent", par, 86, F32, 41.25},
        {"EngraveDpi", par, 90, I16, 600},
        {"ImageDpi", par, 92, I16, 250},
        {"Spare", par, 94, I16, 7},
        {"LensSpot", par, 96, F32, 0.008f},
        {"FocusX", par, 100, I16, -20},
        {"FocusY", par, 102, I16, 35},
        {"LaserWatts", par, 104, F32, 45.5},
        {"MaxSpeed", par, 108, F32, 32},
        {"MirrorOn", par, 112, I16, -1},
        {"Polarity", par, 114, I16, 1},
        {"SelectedPanel", par, 116, I16, 3},
        {"SampleDpiX", mat, 60, I16, 200},
        {"SynthSample", mat, 64, I16, -1},
        {"ColorModel(1)", mat, 68, F32, 1.5},
        {"ColorModel(20)", mat, 144, F32, 30},
        {"ColorMode", mat, 148, I16, 2},
        {"CalibCount", mat, 182, I16, 3},
        {"CalibTable(1)", mat, 184, F32, 101},
        {"CalibTable(11)", mat, 224, F32, 111},
        {"SigmaCount", mat, 228, I16, 1},
        {"SigmaTable(1)", mat, 230, F32, 1.5},
        {"Spare3", mat, 274, I16, 8},
        {"CalibLens", mat, 276, F32, 0.005f},
        {"CalibWatts", mat, 280, F32, 40},
        {"CalibMaxSpeed", mat, 284, F32, 30},
        {"CalibSpeedPercent", mat, 292, F32, 50},
        {"Spare6", mat, 298, I16, 11},
        {"MachineIndex", mac, 22, I16, 2},
        {"LaserWatts", mac, 24, F32, 30},
        {"LensCount", mac, 28, I16, 3},
        {"LensSpots(1)", mac, 30, F32, 0.003f},
        {"LensSpots(3)", mac, 38, F32, 0.008f},
        {"MaxSpeed", mac, 70, F32, 40},
        {"TurnTime", mac, 74, F32, 0.06f},
        {"DpiCount", mac, 78, I16, 4},
        {"Dpis(1)", mac, 80, I16, 1000},
        {"Dpis(4)", mac, 86, I16, 150},
        {"LensIndex", mac, 100, I16, 2},
        {"DpiIndex", mac, 102, I16, 3},
        {"AlwaysUseLens", mac, 104, F32, 0.005f},
        {"AlwaysUseDpi", mac, 108, I16, 600},
    };
    for (const Case& c : cases) {
        // Both kinds end up as double, which holds each 16-bit integer and each float value
        // exactly, so the comparison needs no tolerance.
        const double got = c.kind == I16 ? nv::GetI16(c.bytes.data() + c.offset) : nv::GetF32(c.bytes.data() + c.offset);
        EXPECT_EQ(got, c.expected) << c.field << " at " << c.offset;
    }
    // Texts: space padded, single bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(par.data()), 8), "walnut  ");
    // The lengths are given because the fields carry no terminator. "Hardwood" has 8 letters, so
    // 12 spaces must follow to fill the 20 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mat.data()), 20), "Hardwood            ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mat.data() + 20), 6), "Walnut");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mac.data()), 20), "Test Laser 30       ");
    // BurnColors: colour j at 152 + 3 (j - 1), red green blue, first index fastest.
    EXPECT_EQ(mat[152], 21);
    EXPECT_EQ(mat[153], 22);
    EXPECT_EQ(mat[154], 23);
    EXPECT_EQ(mat[155], 41);
    // The last byte of the table is the blue of colour 10: 152 + 3 * 9 + 2 = 181. CalibCount
    // follows directly at 182.
    EXPECT_EQ(mat[181], 203);
}

TEST(V2RecordCodec, EveryRecordRoundTripsThroughItsBytes)
{
    const ParameterRecord p = SampleParams();
    ParameterRecord p2;
    // The vector returned by PackOf lives until the end of this statement, long enough for Unpack
    // to read it. Keeping the pointer for a later line would leave it dangling.
    p2.Unpack(PackOf(p).data());
    EXPECT_EQ(p2, p);

    const MaterialRecord m = SampleMaterial();
    MaterialRecord m2;
    m2.Unpack(PackOf(m).data());
    EXPECT_EQ(m2, m);

    const MachineRecord r = SampleMachine();
    MachineRecord r2;
    r2.Unpack(PackOf(r).data());
    EXPECT_EQ(r2, r);

    // Bytes that are no sensible record still come back unchanged: every
    // byte of every record has one field.
    for (std::size_t size : {ParameterRecord::kSize, MaterialRecord::kSize, MachineRecord::kSize}) {
        std::vector<std::uint8_t> noise(size);
        // 37 is odd, so the pattern (11, 48, 85, ...) repeats only after 256 bytes and neighbours
        // differ. Fields swapped or shifted between Unpack and Pack therefore show up.
        for (std::size_t i = 0; i < size; ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
        std::vector<std::uint8_t> again(size);
        // The size alone picks the record type, which works because 118, 300 and 110 differ. A
        // further record type of an equal size would land in the wrong branch.
        if (size == ParameterRecord::kSize) {
            ParameterRecord x;
            x.Unpack(noise.data());
            x.Pack(again.data());
        } else if (size == MaterialRecord::kSize) {
            MaterialRecord x;
            x.Unpack(noise.data());
            x.Pack(again.data());
        } else {
            MachineRecord x;
            x.Unpack(noise.data());
            x.Pack(again.data());
        }
        // Bytes are compared, not records: if noise put a NaN in a float field, that field would
        // be unequal even to itself.
        EXPECT_EQ(again, noise) << "record of " << size << " bytes";
    }
}

TEST(V2RecordCodec, StreamFormsReadAtThePositionAndRefuseAShortTail)
{
    nv::CByteWriter w;
    w.I16(7);
    SampleParams().Pack(w);
    EXPECT_EQ(w.Size(), 2u + ParameterRecord::kSize);

    nv::CByteReader r(w.Buffer());
    // Steps over the two bytes of the leading I16, so a record that reads back correctly shows
    // that Unpack starts at the reader's position and not at the start of the buffer.
    r.Skip(2);
    ParameterRecord p;
    ASSERT_TRUE(p.Unpack(r));
    EXPECT_EQ(p, SampleParams());

    // The buffer holds 120 bytes. One less and two skipped leave 117, a single byte short of the
    // 118 a parameter record needs.
    nv::CByteReader shortReader(w.Buffer().data(), w.Size() - 1);
    shortReader.Skip(2);
    ParameterRecord untouched;
    EXPECT_FALSE(untouched.Unpack(shortReader));
    // A refused read must leave the record as it was, with no fields filled in from the bytes that
    // were there.
    EXPECT_EQ(untouched, ParameterRecord());
}

TEST(V2RecordCodec, FixedTextsPadCutAndTrim)
{
    CFixedText<8> code("ab");
    EXPECT_EQ(code.Text(), "ab      ");
    code = "a-very-long-stem";
    EXPECT_EQ(code.Text(), "a-very-l");
    CFixedText<20> name("  Cherry  ");
    EXPECT_EQ(name.Trimmed(), "Cherry");
    std::uint8_t stored[8] = {'c', 'h', 'e', 'r', 'r', 'y', 0, 0};   // NUL padding counts as padding
    CFixedText<8> fromFile;
    fromFile.Load(stored);
    EXPECT_EQ(fromFile.Trimmed(), "cherry");
    // A default text is all spaces, not NUL bytes.
    EXPECT_EQ(CFixedText<4>().Text(), "    ");
}

TEST(V2RecordCodec, ArraysRefuseIndexesOutsideTheirDeclaredBounds)
{
    MaterialRecord m;
    m.CalibTable(11) = 3.0f;
    // Round brackets take the declared index from 1 and check it, square brackets take the
    // position from 0, so CalibTable(11) and CalibTable[10] are the same element.
    EXPECT_EQ(m.CalibTable[10], 3.0f);
    EXPECT_THROW(m.CalibTable(0), std::out_of_range);
    EXPECT_THROW(m.CalibTable(12), std::out_of_range);
    EXPECT_THROW(m.BurnColors(4, 1), std::out_of_range);
    EXPECT_THROW(m.BurnColors(1, 11), std::out_of_range);
    m.BurnColors(2, 3) = 9;
    // The first index runs fastest: (2, 3) lies at (2 - 1) + 3 * (3 - 1) = 7.
    EXPECT_EQ(m.BurnColors[1 + 3 * 2], 9);
    MachineRecord r;
    EXPECT_THROW(r.LensSpots(-1), std::out_of_range);
    EXPECT_THROW(r.Dpis(11), std::out_of_range);
}

TEST(V2RecordCodec, ParameterValuesAreBroughtIntoTheWindowsRanges)
{
    ParameterRecord good = SampleParams();
    ParameterRecord copy = good;
    // The result says whether anything was changed, so a record already in range must give false
    // and stay equal.
    EXPECT_FALSE(copy.ClampToRanges());
    EXPECT_EQ(copy, good);

    ParameterRecord p = good;
    p.ColorAdjust(1) = -300;
    p.ColorAdjust(3) = 32767;
    p.Levels(2) = -32768;
    // NaN compares false with each limit, so a clamp made only of < and > would let it through.
    // Gamma and LaserWatts both come out as 1 instead.
    p.Gamma = std::numeric_limits<float>::quiet_NaN();
    p.ScreenPercent = -32768;
    p.NoiseGain = 500;
    p.PatternDpi = 0;
    p.PatternParams(1) = 9;
    p.PatternParams(4) = 180;
    p.PatternParams(6) = 12345;                  // stored, unused: left alone
    p.PowerPercent = std::numeric_limits<float>::infinity();
    p.SpeedPercent = -5.0f;
    p.EngraveDpi = 0;
    p.ImageDpi = -300;
    p.LensSpot = 0.0f;
    p.LaserWatts = std::numeric_limits<float>::quiet_NaN();
    p.MaxSpeed = 1e30f;
    p.Polarity = 255;
    EXPECT_TRUE(p.ClampToRanges());
    EXPECT_EQ(p.ColorAdjust(1), -100);
    EXPECT_EQ(p.ColorAdjust(3), 200);
    // The lower limit for a level is -1, the value ResetLevels also puts in Levels(1), not 0.
    EXPECT_EQ(p.Levels(2), -1);
    EXPECT_EQ(p.Gamma, 1.0f);
    EXPECT_EQ(p.ScreenPercent, 0);
    EXPECT_EQ(p.NoiseGain, 100);
    EXPECT_EQ(p.PatternDpi, 1);
    EXPECT_EQ(p.PatternParams(1), 5);
    EXPECT_EQ(p.PatternParams(4), 90);
    EXPECT_EQ(p.PatternParams(6), 12345);
    // Unlike NaN, infinity has an order, so it goes to the upper limit of 100.
    EXPECT_EQ(p.PowerPercent, 100.0f);
    EXPECT_EQ(p.SpeedPercent, 0.0f);
    // Zero and negative resolutions both become 1, so a DPI of 0 does not survive the clamp.
    EXPECT_EQ(p.EngraveDpi, 1);
    EXPECT_EQ(p.ImageDpi, 1);
    EXPECT_EQ(p.LensSpot, 0.001f);
    EXPECT_EQ(p.LaserWatts, 1.0f);
    EXPECT_EQ(p.MaxSpeed, 50.0f);
    EXPECT_EQ(p.Polarity, 1);
}

TEST(V2RecordCodec, CountsThatIndexArraysAreClampedAndReported)
{
    MachineRecord r = SampleMachine();
    EXPECT_FALSE(r.ClampCounts());
    r.LensCount = 12;
    r.DpiCount = -3;
    EXPECT_TRUE(r.ClampCounts());
    // Ten is the size of both machine arrays: the lens spots fill offsets 30 to 69 and the DPI
    // values 80 to 99. A count must be clamped before it serves as an index, or the access throws.
    EXPECT_EQ(r.LensCount, 10);
    EXPECT_EQ(r.DpiCount, 0);
    r.LensIndex = 11;
    r.DpiIndex = 0;
    r.TurnTime = std::numeric_limits<float>::quiet_NaN();
    r.ClampValues();
    // An index past the end becomes "none chosen" and not the nearest entry, 10, so a damaged
    // index does not select some other lens.
    EXPECT_EQ(r.LensIndex, -1);
    EXPECT_EQ(r.DpiIndex, 0);              // 0 and -1 both mean none chosen
    EXPECT_EQ(r.TurnTime, 0.0f);

    MaterialRecord m = SampleMaterial();
    EXPECT_FALSE(m.ClampCounts());
    m.CalibCount = 30;
    m.SigmaCount = -1;
    EXPECT_TRUE(m.ClampCounts());
    // CalibTable has 11 elements, so 30 is cut to 11, while the negative SigmaCount goes to 0.
    EXPECT_EQ(m.CalibCount, 11);
    EXPECT_EQ(m.SigmaCount, 0);
}
