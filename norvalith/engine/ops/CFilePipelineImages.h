// The images of a pipeline run as BMP files (the Final Process): the input
// is an 8-bit grey file, only read; the run writes the files the session
// uses afterwards, strip by strip, straight from its strips:
//   - the engravable image: the result (one bit for a thresholded result,
//     8 bits for the mix), a one-bit result inverted when asked (reverse
//     polarity); the mix, or without a result the last grey stage, never
//     inverted;
//   - its 8-bit copy (0 and 255 for a thresholded result), never inverted:
//     with a result, and without one when a grey stage ran;
//   - the simulated burn, 24 bits, when the plan simulates.
// The grey stages and the screen stay in memory: no work file is written.
// A grey output that is the input's pixels (no unsharp mask) keeps the
// input's headers and palette; the other files get the plain ones for
// their depth. Rows of the files are written from several threads at once.
// End keeps the files only when every row of each was written; otherwise
// it removes them.
#pragma once

#include "CBmpFileImage.h"
#include "CPipelineImages.h"

#include <atomic>
#include <memory>
#include <string>

class CFilePipelineImages final : public CPipelineImages {
public:
    // Reads the input's headers (Ready() tells whether it could); the other
    // paths are where the outputs will be made.
    CFilePipelineImages(const std::string& input, const std::string& engraved, const std::string& engraved8,
                        const std::string& simulated, bool invertEngraved);
    ~CFilePipelineImages() override;

    bool Ready() const { return m_bReady; }

    int Width() const override;
    int Height() const override;
    bool Begin(const CPlan& plan) override;
    bool ReadInput(int first, int count, std::uint8_t* rows, std::size_t stride) override;
    bool Store(Slot slot, int first, int count, const std::uint8_t* rows, std::size_t stride) override;
    int SimulatedPixelBytes() const override { return 3; }
    std::uint8_t* SimulatedRows(int, std::size_t&) override { return nullptr; }
    bool End(bool complete) override;

private:
    enum Output { kEngraved, kEngraved8, kSim, kOutputCount };

    bool Make(Output output, int bitsPerPixel, bool inputHeaders);
    bool Write(Output output, int first, int count, const std::uint8_t* rows, std::size_t stride);
    void Drop();

    CBmpFileImage m_input;
    bool m_bReady = false;
    bool m_bInvert = false;
    CPlan m_plan;
    std::string m_paths[kOutputCount];
    std::unique_ptr<CBmpFileImage> m_outputs[kOutputCount];
    std::atomic<int> m_anRows[kOutputCount] = {};
};
