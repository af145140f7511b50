// Pieces the tests of the processing pass and the preview share: a program
// folder laid out for the engine, generated photographs, the screen
// patterns read into arrays, and an observer that records what a results
// window would have shown.
#pragma once

#include "CEngineState.h"
#include "CFullResolutionPass.h"
#include "Nv2BmpFixtures.h"
#include "NvTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

// The 8-bit image at path read into an array (row 1 the bottom row).
inline nv2::ByteImage ReadPlane(const std::string& path)
{
    nv2::CImageSlotStore store(nv2::CProgramFolders("/nonexistent/", "/nonexistent/"));
    std::int16_t slot = 0, status = 0;
    store.OpenImage(slot, path, nv2::kOpenExisting, status);
    if (status != nv2::kImageDone) return {};
    const nv2::ImageSlot& s = store.Slot(slot);
    nv2::ByteImage plane(s.Width, s.Height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride));
    for (int r = 1; r <= s.Height; ++r) {
        store.GetImageRow(s.FileNumber, r, row, status);
        std::copy_n(row.begin(), s.Width, plane.Row(r));
    }
    return plane;
}

// A photo-like grey picture: a gradient, a soft disc and some texture.
inline std::uint8_t PhotoPixel(int r, int j, int w, int h)
{
    const double dx = j - w * 0.6, dy = r - h * 0.4;
    double v = 30.0 + 180.0 * j / std::max(w, 1) + 25.0 * ((r * 7 + j * 13) % 11) / 10.0;
    if (dx * dx + dy * dy < 0.08 * w * h) v -= 60.0;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

inline void WritePhoto(const std::string& path, int w, int h, int dpi = 300)
{
    BmpSpec spec;
    spec.width = w;
    spec.height = h;
    spec.pelsX = spec.pelsY = nv2::PelsPerMeterFromDpi(dpi);
    WriteAll(path, MakeBmp(spec, [w, h](int r, int j) { return j <= w ? PhotoPixel(r, j, w, h) : std::uint8_t(0); },
                           [](int i) { return static_cast<std::uint32_t>(i * 0x010101); }));
}

// Records the observer calls of a pass.
struct CPassRecorder : nv2::IPassObserver {
    std::vector<std::string> captions;
    std::vector<int> percents;
    std::vector<nv2::PassImage> images;
    std::vector<std::string> waits;
    std::vector<std::string> errors;
    int beeps = 0;
    bool finished = false;

    void SetCaption(const std::string& c) override { captions.push_back(c); }
    void SetPercent(int p) override { percents.push_back(p); }
    void ShowWaitWindow(bool visible, const std::string& c) override
    {
        if (visible) waits.push_back(c);
    }
    void ShowImage(nv2::PassImage image, std::int16_t) override { images.push_back(image); }
    void Beep() override { ++beeps; }
    void ReportError(const std::string& text, const std::string&) override { errors.push_back(text); }
    void Finished(const nv2::PassResults&) override { finished = true; }
};
