// The images of a pipeline run in memory (the preview): 8-bit planes of
// PlaneStride(width) bytes a row for the work image, the second grey image
// and the result (whose pixels are bytes of 0 and 255), and a caller's
// buffer of 4-byte pixels (the fourth byte left as it was) for the
// simulated burn. Rows in the order of the bitmap they come from.
#pragma once

#include "CPipelineImages.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMemoryPipelineImages final : public CPipelineImages {
public:
    // A zeroed work plane of the size.
    CMemoryPipelineImages(int width, int height);
    ~CMemoryPipelineImages() override;

    // Starts a new run at the size: a zeroed work plane, nothing else made,
    // no simulated pixels. The planes keep their memory, so a run after a
    // run of the same size allocates nothing.
    void Reset(int width, int height);

    // Where the simulated burn goes: width x height pixels of 4 bytes, no
    // padding; without one the run cannot make the simulated slot.
    void SetSimulatedPixels(std::uint8_t* pixels) { m_pSimulated = pixels; }
    // The plane of a grey or result slot (empty until made; the work plane
    // from the start).
    std::vector<std::uint8_t>& Plane(Slot slot) { return m_planes[slot]; }
    std::size_t PlaneBytes() const;

    int Width() const override { return m_nWidth; }
    int Height() const override { return m_nHeight; }
    bool Make(Slot slot, Slot like) override;
    bool Open(std::initializer_list<Slot> slots) override;
    CRowSource& Source(Slot slot, int ring) override;
    CRowSink& Sink(Slot slot) override;
    void Close() override;
    std::size_t RowBytes(Slot slot) const override;
    int SimulatedPixelBytes() const override { return 4; }
    bool SimulationCanCancel() const override { return false; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_planes[kSimulated];
    std::uint8_t* m_pSimulated = nullptr;
    std::vector<std::unique_ptr<CRowSource>> m_sources;
    std::vector<std::unique_ptr<CRowSink>> m_sinks;
};
