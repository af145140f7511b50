// The Final Process: the engraving pipeline (CEngravingPipeline) from the
// session's grayscale file to its result files, on the job's worker thread
// and the worker pool.
//
// The job's input is one value, given whole to the constructor (or to
// SetInput before Start): the parameter set, the material picture and noise
// pattern files (each loaded once when the run starts) and the seven
// temporary files in the order of FileIndex. The worker reads only this
// copy, never the session.
//
// The run reads the grayscale image (TEMP_GRAY, never changed) strip by
// strip and writes, strip by strip, the files the session uses afterwards
// (CFilePipelineImages):
//   - the engravable image (TEMP_ENGRAVED): the one-bit result of mix and
//     threshold (or of the threshold alone), inverted for reverse polarity;
//     the 8-bit mix of screen and image when the screen runs without the
//     threshold; without a result the last grey stage (tone curve, unsharp
//     mask). Reverse polarity inverts the engravable file only when it is
//     one bit deep: an 8-bit image is never inverted;
//   - its 8-bit copy (TEMP_ENGRAVED8), never inverted: 0 and 255 for a
//     one-bit result, the mix, or without a result the last grey stage
//     when one ran;
//   - the simulated burn of the result before any inversion
//     (TEMP_SIMULATED), when the set simulates and there is a result.
// The grey stages and the screen stay in memory: the work files
// (TEMP_WORK1 .. TEMP_WORK3) are not written. Outputs of an earlier run are
// removed first. Only a run that wrote every row of its files keeps them: a
// confirmed cancel or a failure removes what was begun. The last report is
// kFinished, or kCancelled after a confirmed cancel or a failure (Failed()).
#pragma once

#include "CParameterSet.h"
#include "CThreadJob.h"

#include <atomic>
#include <string>

class CFinalProcessJob : public CThreadJob {
public:
    // Positions of the temporary files in CInput::astrFiles.
    enum FileIndex {
        kFileGray = 0,         // TEMP_GRAY: the input, never changed
        kFileWork1 = 1,        // TEMP_WORK1: work copy, tone-mapped; screen after the unsharp mask
        kFileWork2 = 2,        // TEMP_WORK2: unsharp-mask output, or screen output
        kFileWork3 = 3,        // TEMP_WORK3: handed over, not used
        kFileEngraved = 4,     // TEMP_ENGRAVED: the engravable image
        kFileEngraved8 = 5,    // TEMP_ENGRAVED8: the engravable image as 8-bit grey, never inverted
        kFileSimulated = 6,    // TEMP_SIMULATED: the simulated burn
        kFileCount = 7
    };

    // What one run works on.
    struct CInput {
        CParameterSet params;          // the stages' switches and values
        std::string strTexturePath;    // the material picture
        std::string strPatternPath;    // the noise pattern
        std::string astrFiles[kFileCount];
    };

    explicit CFinalProcessJob(CInput input = CInput());
    ~CFinalProcessJob() override;

    // Replaces the input; refused (false) while the job runs.
    bool SetInput(CInput input);
    const CInput& Input() const { return m_input; }

    int Run() override;
    // The run needed the noise pattern but could not read it (its results
    // were made without it). Read after the job has ended.
    bool PatternUnreadable() const { return m_bPatternUnreadable.load(); }

    // The threads a run uses (the worker included); 0, the default: the
    // machine's (CWorkerPool::DefaultThreads). The results are the same.
    void SetThreads(int threads) { m_nThreads = threads; }

    // Copies a file over another for the user (replace on success, flushed
    // to the disk); false when it could not be copied whole (the target is
    // then left as it was). When the target could not be written, error
    // (if given) tells why (CAtomicFile::Error); else it is 0.
    static bool CopyFileOver(const std::string& from, const std::string& to, int* error = nullptr);

private:
    CInput m_input;
    int m_nThreads = 0;
    std::atomic<bool> m_bPatternUnreadable{false};
};
