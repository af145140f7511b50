// The full-resolution processing pass: the whole input photograph once
// through the stages set up in the interactive window, each stage writing
// its output row by row into a BMP file of its own, TEMP/TMP___01.TMP to
// TMP___04.TMP:
//
//   01  grey mapping and edge enhancement (8 bits)
//   02  the screen: error diffusion or a rotated pattern (8 bits)
//   03  the engraved image: image/screen mix and threshold (8 bits, 0/255)
//   04  the burn simulation on the material picture (24 bits)
//
// A stage that is off makes no file; its entry of StageSlots names the
// previous stage's image. The stages run together over bands of rows on
// the worker pool, each taking the rows of the stage before from memory as
// they are made: the pass never holds an image, memory stays that of a few
// bands of rows whatever the image's size, and the files are the same
// whatever the number of threads. Every file is written in whole padded
// rows, every row of it, so it always matches its header.
//
// The pass draws nothing. It tells an observer what a results window shows
// meanwhile (the running stage, its progress, the wait window of a large
// pass, the images as they are ready, the beeps at the end), so it runs the
// same under a window or without one. A file that cannot be read or written
// stops the pass: the observer hears why and the pass's files are deleted.
#pragma once

#include "CEngineState.h"

#include <cstdint>
#include <string>

namespace nv2 {

enum class PassImage { Original, Engraved, Simulation };

// What the results window does while the pass runs; every call has a
// headless default that does nothing.
class IPassObserver {
public:
    virtual ~IPassObserver() = default;
    // The progress panel shown or hidden.
    virtual void ShowProgress(bool /*visible*/) {}
    // The running stage's name ("" at its end).
    virtual void SetCaption(const std::string& /*caption*/) {}
    // The progress bar's fill, 0..100.
    virtual void SetPercent(int /*percent*/) {}
    // The wait window of a large pass, with its text.
    virtual void ShowWaitWindow(bool /*visible*/, const std::string& /*caption*/) {}
    // An image of the pass is ready to be shown (the slot of the image).
    virtual void ShowImage(PassImage /*image*/, std::int16_t /*slot*/) {}
    virtual void Beep() {}
    // The pass stopped on a file error.
    virtual void ReportError(const std::string& /*text*/, const std::string& /*title*/) {}
    // The pass is over: the commands the results window enables follow the
    // results (image count, the plaque command).
    virtual void Finished(const PassResults& /*results*/) {}
};

class CFullResolutionPass {
public:
    CFullResolutionPass(CEngineState& engine, IPassObserver* observer = nullptr);

    // The working values from the session's parameter record: stage
    // switches, levels (from the input image when the record's black level
    // is negative, written back), kernel, strength, gains, pattern (the
    // screen cell is built from it), weights, threshold, engraver values,
    // mirror, polarity, the colour adjustment switch of the texture.
    void SetEngraveParams();
    // Runs the stages, shows the images, estimates the engraving time and
    // records how long it took. False when a file error stopped it.
    bool ProcessFullImage();
    // The results window's sequence: SetEngraveParams, the average material
    // colour, EffectiveDpi = ImageDpi, ProcessFullImage.
    bool Run();

    // The largest odd kernel size not above k that fits an image of
    // width x height (at least 1).
    static std::int32_t FittedKernel(std::int32_t k, std::int32_t width, std::int32_t height);
    // The progress percent shown at row r for a step of Round(height /
    // parts) rows (at least 1), within 0..100.
    static int ProgressPercent(std::int32_t r, std::int32_t height, int parts);

    // Stage captions.
    static constexpr const char* kGrayAndEdges = "Gray Mapping and Edge Enhancement";
    static constexpr const char* kGrayOnly = "Gray Mapping";
    static constexpr const char* kEdgesOnly = "Edge Enhancement";
    static constexpr const char* kDiffusion = "Diffusion Dithering.";
    static constexpr const char* kPattern = "Pattern Dithering.";
    static constexpr const char* kMixThreshold = "Image/Screen Combination and Thresholding.";
    static constexpr const char* kEngraving = "Engraving.";
    static constexpr const char* kPreparingDisplay = "Preparing Images For Display.";
    static constexpr const char* kCalculatingEstimate = "Calculating the Estimated Engraving Time.";

private:
    class CProgress;
    // The stages of one pass over bands of rows (RunGrayEnhanceStage,
    // RunDiffusionStage, RunPatternStage, RunMixThresholdStage,
    // RunSimulationStage with its row writers), on the run's memory.
    class CBandedRun;

    // Runs the stages whose files ProcessFullImage has made, together over
    // bands of rows: the steps that call the stage procedures of a
    // CBandedRun. False on a file error.
    bool RunStages();
    // Opens TEMP/TMP___0n.TMP for the entry and writes its headers.
    bool MakeStageFile(int entry);
    // Closes and deletes the pass's own files (entries 1..4 that are not
    // the input) and sets those entries to 0.
    void ReleaseStageFiles();
    // Reports the error, deletes the pass's files and ends the pass: file is
    // the stage file that failed, "" when no input image is open.
    bool Fail(const std::string& file);
    std::int16_t FileOf(int entry) const;
    // Rows first .. first + count - 1 of an open image to or from rows
    // stride bytes apart: one transfer when the image's rows are stride
    // bytes, else row by row. False when the file could not be read or
    // written.
    bool ReadRows(std::int16_t file, std::int32_t first, std::int32_t count, std::uint8_t* rows, std::size_t stride);
    bool WriteRows(std::int16_t file, std::int32_t first, std::int32_t count, const std::uint8_t* rows,
                   std::size_t stride);
    const ImageSlot& SlotOf(int entry) const;

    CEngineState& m_engine;
    IPassObserver m_quiet;
    IPassObserver& m_observer;
    std::string m_failedFile;
};

}  // namespace nv2
