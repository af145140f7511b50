// The images of a pipeline run as BMP files streamed row by row (the Final
// Process): the work image is an 8-bit grey file the caller made, the
// others are made beside it at their paths, so memory stays flat however
// large the photograph. The result is a one-bit file; the simulated burn a
// 24-bit file.
#pragma once

#include "CBmpFileImage.h"
#include "CPipelineImages.h"

#include <memory>
#include <string>
#include <vector>

class CFilePipelineImages final : public CPipelineImages {
public:
    // Reads the work file's headers (Ready() tells whether it could); the
    // other paths are where their images will be made.
    CFilePipelineImages(const std::string& work, const std::string& second, const std::string& result,
                        const std::string& simulated);
    ~CFilePipelineImages() override;

    bool Ready() const { return m_bReady; }
    // The slot's file image; null until made.
    CBmpFileImage* File(Slot slot) { return m_images[slot].get(); }

    int Width() const override;
    int Height() const override;
    bool Make(Slot slot, Slot like) override;
    bool Open(std::initializer_list<Slot> slots) override;
    CRowSource& Source(Slot slot, int ring) override;
    CRowSink& Sink(Slot slot) override;
    void Close() override;
    std::size_t RowBytes(Slot slot) const override;
    int SimulatedPixelBytes() const override { return 3; }
    bool SimulationCanCancel() const override { return true; }

private:
    std::string m_paths[kSlotCount];
    std::unique_ptr<CBmpFileImage> m_images[kSlotCount];
    bool m_bReady = false;
    std::vector<CBmpFileImage*> m_open;
    std::vector<std::unique_ptr<CRowSource>> m_sources;
    std::vector<std::unique_ptr<CRowSink>> m_sinks;
};
