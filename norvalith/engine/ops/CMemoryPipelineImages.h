// The images of a pipeline run in memory (the preview): 8-bit planes of
// PlaneStride(width) bytes a row, by role (the work image, the second grey
// image, the result, whose pixels are bytes of 0 and 255 or the mix), and a
// caller's buffer of 4-byte pixels (the fourth byte left as it was, or the
// input's) for the simulated burn, written in place. Rows in the order of
// the bitmap they come from.
//
// The caller fills the work plane with the grey picture before the run, or
// names pixels to read it from (SetInputPixels); Begin takes the work plane
// as the run's input (kept apart, so the run may write the work plane while
// strips still read the input), and the run leaves its outputs in the
// planes its plan names and, for the result, in pixels the caller names
// (SetResultPixels), so no pass over the picture is left for afterwards.
//
// With KeepStages the images keep the planes of the last grey stage, the
// screen and the result from one run to the next (CStagePlanes), and the
// material's colour planes: a run whose earlier stages would make what they
// made last time takes them as they are. They forget them when the input or
// the size changes: the input is what the run reads of it (the first byte of
// every pixel), recorded as a run reads it and compared byte for byte with
// that record when a run could take the kept planes.
#pragma once

#include "CPipelineImages.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CMemoryPipelineImages final : public CPipelineImages {
public:
    // A zeroed work plane of the size.
    CMemoryPipelineImages(int width, int height);
    ~CMemoryPipelineImages() override;

    // Starts a new run at the size: a work plane of the size (zeroed when
    // it was another size; the caller fills it or names input pixels), no
    // simulated, input or result pixels named. The planes keep their memory
    // and what they held, so a run after a run of the same size allocates
    // and clears nothing.
    void Reset(int width, int height);
    // Keeps the stages' planes from run to run (off until asked).
    void KeepStages(bool keep);

    // Where the simulated burn goes: width x height pixels of 4 bytes, no
    // padding; without one a run cannot simulate. fourthFromInput: the
    // fourth byte of every pixel becomes the input pixels' (4 bytes a
    // pixel, no padding), else it is left as it was.
    void SetSimulatedPixels(std::uint8_t* pixels, bool fourthFromInput = false)
    {
        m_pSimulated = pixels;
        m_bSimulatedFourth = fourthFromInput;
    }
    // The input as the first byte of pixels of 1, 3 or 4 bytes, rows stride
    // apart (a grey picture's pixels), in place of the work plane. The
    // simulated pixels may be these.
    void SetInputPixels(const std::uint8_t* pixels, int pixelBytes, std::size_t stride);
    // Buffers laid out as the input pixels (rows stride apart) that become
    // copies of them as the run reads them: each strip's rows, whole, go
    // into every one of these when its strip is read, on whichever thread
    // reads it. A run that ends done has read every row. Only with input
    // pixels; none of these may be the input. Kept stages are not taken
    // while there are copies to make.
    void SetInputCopies(std::vector<std::uint8_t*> copies) { m_inputCopies = std::move(copies); }
    // Pixels of 1, 3 or 4 bytes (laid out as the input pixels when
    // fourthFromInput) that also receive the result: every channel, the
    // fourth byte left as it was or, with fourthFromInput, the input's. Up
    // to two such images.
    void SetResultPixels(std::uint8_t* pixels, int pixelBytes, std::size_t stride, bool fourthFromInput = false);
    // The plane of a role: the work plane is the input until the run begins;
    // after the run each plane holds the output its plan put there.
    std::vector<std::uint8_t>& Plane(Slot slot) { return m_planes[slot]; }
    std::size_t PlaneBytes() const;

    int Width() const override { return m_nWidth; }
    int Height() const override { return m_nHeight; }
    bool Begin(const CPlan& plan) override;
    bool ReadInput(int first, int count, std::uint8_t* rows, std::size_t stride) override;
    bool Store(Slot slot, int first, int count, const std::uint8_t* rows, std::size_t stride) override;
    int SimulatedPixelBytes() const override { return 4; }
    std::uint8_t* SimulatedRows(int first, std::size_t& stride) override;
    const std::uint8_t* SimulatedFourthBytes(int first, std::size_t& stride) override;
    CStagePlanes* StagePlanes() override { return m_bKeep ? &m_stages : nullptr; }
    bool SameInputAsKept() override;
    bool End(bool complete) override;

private:
    struct Pixels {
        const std::uint8_t* in = nullptr;
        std::uint8_t* out = nullptr;
        int bytes = 0;
        std::size_t stride = 0;
        bool fourthFromInput = false;
    };

    void MakePlane(Slot slot);

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_planes[kSimulated];
    std::vector<std::uint8_t> m_input;
    std::uint8_t* m_pSimulated = nullptr;
    bool m_bSimulatedFourth = false;
    Pixels m_input8;      // the input pixels, when named
    std::vector<std::uint8_t*> m_inputCopies;
    Pixels m_result8[2];  // the result pixels, when named
    int m_nResultSlot = -1;
    bool m_bKeep = false;
    CStagePlanes m_stages;
    // What the runs read of the input (width bytes a row), for
    // SameInputAsKept: valid when the last run that ended done read every
    // row of it or found it unchanged. A run records the rows it reads.
    std::vector<std::uint8_t> m_lastInput;
    bool m_bLastInput = false;
    bool m_bCheckable = false;               // this run's: m_bLastInput as it began
    bool m_bInputSame = false;               // this run found its input unchanged
    std::atomic<int> m_nRowsRead{0};         // this run's, from every thread
};
