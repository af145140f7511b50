// Planes, BMP work files, pattern and material pictures and a recording
// progress sink for the image-operation and burn tests.
#pragma once

#include "BmpFixtures.h"
#include "CBmpFileImage.h"
#include "CImageProcessor.h"
#include "CParameterSet.h"
#include "NvProgress.h"
#include "NvRand.h"
#include "NvTestSupport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An 8-bit plane in the memory twins' layout; padding bytes hold junk so a
// twin that reads or writes them shows.
struct Plane {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> bytes;

    Plane() = default;
    Plane(int width, int height, std::uint8_t fill = 0)
        : w(width), h(height), bytes(CImageProcessor::PlaneStride(width) * height, fill)
    {
    }
    std::size_t Stride() const { return CImageProcessor::PlaneStride(w); }
    std::uint8_t& At(int x, int y) { return bytes[y * Stride() + x]; }
    std::uint8_t At(int x, int y) const { return bytes[y * Stride() + x]; }
    std::uint8_t* Data() { return bytes.data(); }
    const std::uint8_t* Data() const { return bytes.data(); }
    // The pixels only, row after row (no padding).
    std::vector<std::uint8_t> Pixels() const
    {
        std::vector<std::uint8_t> p;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.push_back(At(x, y));
        return p;
    }
};

inline Plane RandomPlane(int w, int h, std::uint32_t seed)
{
    Plane p(w, h);
    CCrtRand r(seed);
    for (auto& b : p.bytes) b = static_cast<std::uint8_t>(r.Next() & 255);
    return p;
}

// A plane of 0 and 255.
inline Plane RandomBinaryPlane(int w, int h, std::uint32_t seed)
{
    Plane p = RandomPlane(w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.At(x, y) = (p.At(x, y) & 1) ? 255 : 0;
    return p;
}

// Writes the plane as an 8-bit grey BMP (or a one-bit BMP of its non-zero
// pixels) through the engine's own writer.
inline bool WritePlaneFile(const std::string& path, const Plane& plane, int bpp = 8, int dpi = 300)
{
    CBmpFileImage f(path);
    if (!f.InitHeader(plane.w, plane.h, bpp, dpi) || !f.Create() || !f.Open()) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(f.GetRowStride()), 0);
    for (int y = 0; y < plane.h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < plane.w; ++x) {
            if (bpp == 8) row[x] = plane.At(x, y);
            else if (plane.At(x, y)) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        }
        if (!f.WriteRow(row.data(), y)) return false;
    }
    f.Close();
    return true;
}

// The pixels of a 1-, 8- or 24-bit BMP as they lie in its rows: one byte a
// pixel for 1 bit (255 for a set bit) and 8 bits, three for 24 bits. Empty
// when the file cannot be loaded.
inline std::vector<std::uint8_t> FilePixels(const std::string& path, int* bppOut = nullptr)
{
    CBmpFileImage f(path);
    if (!f.LoadToMemory(path, 0)) return {};
    if (bppOut) *bppOut = f.BitsPerPixel();
    std::vector<std::uint8_t> p;
    for (int y = 0; y < f.Height(); ++y) {
        const std::uint8_t* row = f.BlockRow(y);
        for (int x = 0; x < f.Width(); ++x) {
            if (f.BitsPerPixel() == 1) p.push_back(((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0);
            else if (f.BitsPerPixel() == 8) p.push_back(row[x]);
            else if (f.BitsPerPixel() == 24) p.insert(p.end(), row + 3 * x, row + 3 * x + 3);
        }
    }
    return p;
}

// A 256 x 256 pattern file whose pixel (stored row r, column c) is f(r, c).
inline std::string WritePatternFile(const CTempDir& dir, const char* name, const std::function<int(int, int)>& f)
{
    const std::string path = dir.File(name);
    WriteAll(path, MakeBmpFixture(256, 256, 8, f).Bytes());
    return path;
}

// A 512 x 512 material picture with the given palette (1024 bytes).
inline std::string WriteMaterialFile(const CTempDir& dir, const char* name, const std::vector<std::uint8_t>& palette,
                                     const std::function<int(int, int)>& f)
{
    const std::string path = dir.File(name);
    BmpFixture b = MakeBmpFixture(512, 512, 8, f);
    b.palette = palette;
    WriteAll(path, b.Bytes());
    return path;
}

// A palette whose entries are distinct colours: entry i = (i, 255 - i, i / 2 + 64).
inline std::vector<std::uint8_t> ColourfulPalette()
{
    std::vector<std::uint8_t> p(1024, 0);
    for (int i = 0; i < 256; ++i) {
        p[4 * i] = static_cast<std::uint8_t>(i);
        p[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        p[4 * i + 2] = static_cast<std::uint8_t>(i / 2 + 64);
    }
    return p;
}

// Records every report; asks to cancel once `cancelAfter` reports were made
// (never for -1); runs `onReport` at each report.
class CRecordingSink : public CProgressSink {
public:
    void ReportProgress(int position) override
    {
        m_reports.push_back(position);
        if (m_onReport) m_onReport(static_cast<int>(m_reports.size()));
    }
    bool IsCancelRequested() override
    {
        return m_nCancelAfter >= 0 && static_cast<int>(m_reports.size()) >= m_nCancelAfter;
    }

    std::vector<int> m_reports;
    int m_nCancelAfter = -1;
    std::function<void(int)> m_onReport;
};

// A parameter set with a plausible spot: equal resolutions, spot size equal
// to the calibration spot size, no focus offsets, a flat calibration (the
// base factor only), sigma as given. Amplitude = x x base with
// x = power x power% / (speed x speed% x 500).
inline CParameterSet SpotSet(float sigma, float base = 1000.0f)
{
    CParameterSet p;
    p.m_fLaserPower = 40.0f;
    p.m_fPowerPercent = 50.0f;
    p.m_fMaxSpeed = 100.0f;
    p.m_fSpeedPercent = 50.0f;
    p.m_fMachineDpi = 300.0f;
    p.m_fImageDpi = 300.0f;
    p.m_fSpotSize = 0.004f;
    p.m_fCalibSpotSize = 0.004f;
    p.m_nFocusX = 0;
    p.m_nFocusY = 0;
    p.m_nCalibCount = 0;
    p.m_fCalibBase = base;
    p.m_fCalib2[0] = sigma;
    p.m_nBurnModel = 1;
    p.m_nTextureMode = 0;
    p.m_bColorAdjusted = 0;
    p.m_nReversePolarity = 0;
    return p;
}
