// Fixtures shared by the version-2 records tests: filled records, a
// program folder with material files, and a way to make writes fail even
// for root (a file-size limit).
#pragma once

#include "CProgramFolders.h"
#include "MachineRecord.h"
#include "MaterialFiles.h"
#include "MaterialRecord.h"
#include "NvTestSupport.h"
#include "ParameterRecord.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace nv2test {

// Every field set to a value of its own, so a field read from the wrong
// place shows.
inline nv2::ParameterRecord SampleParams(std::int16_t seed = 0)
{
    nv2::ParameterRecord p;
    p.MaterialCode = "walnut";
    // Switches here are -1 for on and 0 for off; the numeric fields carry the distinct values.
    p.ColorAdjusted = -1;
    // The seed shifts only these five and ImageDpi: seed 1 gives 11, 21, 31, 41, 51 and an
    // ImageDpi of 251, so two seeded records can be told apart.
    for (int k = 1; k <= 5; ++k) p.ColorAdjust(k) = static_cast<std::int16_t>(10 * k + seed);
    p.GrayOn = -1;
    p.SharpOn = 0;
    p.ScreenOn = -1;
    p.DitherOn = 0;
    p.PatternOn = -1;
    p.ThreshOn = -1;
    p.EngraveOn = 0;
    p.SynchOn = -1;
    p.BigPicsOn = 0;
    p.BigQualityOn = -1;
    p.FocusSynchOn = 0;
    p.ShowSpotOn = -1;
    p.Levels(1) = 12;
    p.Levels(2) = 130;
    p.Levels(3) = 240;
    p.Gamma = 1.25f;
    p.HistEqOn = -1;
    p.SmoothExtent = 33;
    p.SharpStrength = -44;
    p.NoiseGain = 55;
    p.EDdensity = -66;
    p.PatternDpi = 77;
    for (int k = 1; k <= 6; ++k) p.PatternParams(k) = static_cast<std::int16_t>(k + 1);
    // Must follow the loop, which fills 2 to 7: entry 4 goes from 5 to -30, so a negative value is
    // carried too.
    p.PatternParams(4) = -30;
    p.ScreenPercent = 88;
    p.ThreshLevel = 99;
    p.PowerPercent = 62.5f;
    p.SpeedPercent = 41.25f;
    p.EngraveDpi = 600;
    p.ImageDpi = static_cast<std::int16_t>(250 + seed);
    p.Spare = 7;
    p.LensSpot = 0.008f;
    p.FocusX = -20;
    p.FocusY = 35;
    p.LaserWatts = 45.5f;
    p.MaxSpeed = 32.0f;
    p.MirrorOn = -1;
    p.Polarity = 1;
    p.SelectedPanel = 3;
    return p;
}

inline nv2::MaterialRecord SampleMaterial(const char* name = "Walnut")
{
    nv2::MaterialRecord m;
    m.MaterialType = "Hardwood";
    m.MaterialName = name;
    m.SampleDpiX = 200;
    m.SampleDpiY = 201;
    m.SynthSample = -1;
    m.Spare1 = 5;
    for (int k = 1; k <= 20; ++k) m.ColorModel(k) = 1.5f * k;
    m.ColorMode = 2;
    m.Spare2 = 6;
    // Values run from 21 (c 1, j 1) to 203 (c 3, j 10), all different and within a byte; swapped
    // indexes would show, as (1, 2) holds 41 and (2, 1) holds 22.
    for (int j = 1; j <= 10; ++j)
        for (int c = 1; c <= 3; ++c) m.BurnColors(c, j) = static_cast<std::uint8_t>(20 * j + c);
    m.CalibCount = 3;
    // All 11 entries are filled, 101 to 111, although CalibCount is 3, so the entries past the
    // count can be checked as well.
    for (int k = 1; k <= 11; ++k) m.CalibTable(k) = 100.0f + k;
    m.SigmaCount = 1;
    for (int k = 1; k <= 11; ++k) m.SigmaTable(k) = 0.5f + k;
    m.Spare3 = 8;
    m.CalibLens = 0.005f;
    m.CalibWatts = 40.0f;
    m.CalibMaxSpeed = 30.0f;
    m.Spare4 = 9.0f;
    m.CalibSpeedPercent = 50.0f;
    m.Spare5 = 10;
    m.Spare6 = 11;
    return m;
}

inline nv2::MachineRecord SampleMachine(const char* name = "Test Laser 30")
{
    nv2::MachineRecord r;
    r.MachineName = name;
    r.Spare = 0;
    r.MachineIndex = 2;
    r.LaserWatts = 30.0f;
    r.LensCount = 3;
    r.LensSpots(1) = 0.003f;
    r.LensSpots(2) = 0.005f;
    r.LensSpots(3) = 0.008f;
    r.MaxSpeed = 40.0f;
    r.TurnTime = 0.06f;
    r.DpiCount = 4;
    r.Dpis(1) = 1000;
    r.Dpis(2) = 600;
    r.Dpis(3) = 300;
    r.Dpis(4) = 150;
    r.LensIndex = 2;
    // Counting from 1, this selects 300 dpi, while AlwaysUseDpi below is 600, so the two settings
    // cannot be mistaken for each other.
    r.DpiIndex = 3;
    r.AlwaysUseLens = 0.005f;
    r.AlwaysUseDpi = 600;
    return r;
}

// A program folder with MATERIAL/MATERIAL.LST and data files for cherry
// (the first-run material) and walnut, and a separate data folder.
class CProgramFixture {
public:
    CProgramFixture()
    {
        std::filesystem::create_directories(m_dir.Path() / "app" / "MATERIAL");
        std::filesystem::create_directories(m_dir.Path() / "data");
        // Assigned in the body, not in an initializer list: m_dir is declared last, so it is not
        // yet constructed when Folders is.
        Folders = nv2::CProgramFolders(m_dir.File("app"), m_dir.File("data"));
        Cherry = SampleMaterial("Cherry");
        CherryParams = SampleParams(1);
        // SampleParams sets the code to walnut, so only the cherry set needs its own.
        CherryParams.MaterialCode = "cherry";
        Walnut = SampleMaterial("Walnut");
        WalnutParams = SampleParams(2);
        // The files are built from the public records as they are now; a test that changes Cherry
        // or Walnut later must write the file again.
        WriteAll(m_dir.File("app/MATERIAL/CHERRY.DAT"), nv2::BuildMaterialFile(Cherry, CherryParams));
        WriteAll(m_dir.File("app/MATERIAL/WALNUT.DAT"), nv2::BuildMaterialFile(Walnut, WalnutParams));
    }

    std::string App(const std::string& rel) const { return m_dir.File("app/" + rel); }
    std::string Data(const std::string& rel) const { return m_dir.File("data/" + rel); }
    std::string Scratch(const std::string& rel) const { return m_dir.File(rel); }

    nv2::CProgramFolders Folders;
    nv2::MaterialRecord Cherry, Walnut;
    nv2::ParameterRecord CherryParams, WalnutParams;

private:
    CTempDir m_dir;
};

// While it lives, no file of this process can grow beyond the limit: a
// write past it fails (EFBIG), for root as for anyone.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The default action of SIGXFSZ ends the process. It is ignored before the limit drops, so
        // an oversized write returns an error instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        // Only the soft limit changes; the hard limit stays as copied from m_old, so the
        // destructor can raise the soft one again without privileges.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~CFileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored, the reverse of the
        // constructor. Nested limits must therefore end in reverse order of their making.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the saved limit and handler a second time, perhaps while another limit
    // is in force.
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

inline std::vector<std::uint8_t> Packed(const nv2::ParameterRecord& r)
{
    // Pack gets only a pointer and no length, so the buffer must have the full kSize beforehand;
    // it starts zeroed, so a byte Pack leaves alone reads as 0.
    std::vector<std::uint8_t> b(nv2::ParameterRecord::kSize);
    r.Pack(b.data());
    return b;
}

}  // namespace nv2test
