// The Final Process: the engraving pipeline (CEngravingPipeline) over the
// session's temporary BMP files, on the job's worker thread.
//
// The job's input is one value, given whole to the constructor (or to
// SetInput before Start): the parameter set, the material picture and noise
// pattern files (each loaded once when the run starts) and the seven
// temporary files in the order of FileIndex. The worker reads only this
// copy, never the session.
//
// Run, testing for a confirmed cancel between the stages:
//   1. copy the grayscale image (TEMP_GRAY) over the work file
//      (TEMP_WORK1): the pipeline's work image;
//   2. the pipeline's grey and screen stages: the tone curve, the unsharp
//      mask into TEMP_WORK2, the screen (into TEMP_WORK1 after the unsharp
//      mask, else TEMP_WORK2), mix and threshold into the one-bit
//      engravable image R (TEMP_ENGRAVED), or R the 8-bit mix over the
//      screen, or the threshold alone into R;
//   3. the 8-bit copy of R (TEMP_ENGRAVED8): a one-bit R expanded to 0 and
//      255; without R a copy of the last grey stage (TEMP_WORK2 after the
//      unsharp mask, TEMP_WORK1 after Gray Adjust);
//   4. the pipeline's burn simulation of R into TEMP_SIMULATED;
//   5. the engravable file (TEMP_ENGRAVED): a one-bit R inverted for
//      reverse polarity; an 8-bit R (the mixed screen without Apply
//      Threshold) written there as it is; without R a copy of the last grey
//      stage. The one rule of the polarity: reverse polarity inverts the
//      engravable file only when it is one bit deep; an 8-bit result is
//      never inverted, like the 8-bit copy.
// The last report is kFinished, or kCancelled after a confirmed cancel or a
// failure (Failed()); files written before a cancel stay for the caller to
// delete.
#pragma once

#include "CParameterSet.h"
#include "CThreadJob.h"

#include <atomic>
#include <string>

class CBmpFileImage;
class CImageProcessor;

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

    // Copies a file over another; false when it could not be copied whole
    // (the target is then left as it was).
    static bool CopyFileOver(const std::string& from, const std::string& to);
    // The last step for a result R: the engravable file at path. A one-bit
    // R is that file already, inverted in place (row by row) when asked;
    // when its rows cannot be read the inversion is skipped (false). An
    // 8-bit R is copied there as it is, whatever invert says.
    static bool WriteEngravable(CImageProcessor& processor, CBmpFileImage& r, const std::string& path, bool invert);
    // The 8-bit copy of a result R at path: a one-bit R expanded row by row
    // (255 for a set bit, 0 for a clear one), an 8-bit R copied.
    static bool WriteEightBitCopy(CBmpFileImage& r, const std::string& path);

private:
    CInput m_input;
    std::atomic<bool> m_bPatternUnreadable{false};
};
