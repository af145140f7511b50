// The Final Process: the whole engraving pipeline over the session's
// temporary BMP files, on the job's worker thread.
//
// Inputs (set on the user-interface thread before Start, which copies
// them, so the worker never reads the session): the parameter set, the
// level table to build the tone curve in, the material picture and noise
// pattern files and the seven temporary files in the order of FileIndex.
//
// Run, in order, testing for a confirmed cancel between the stages:
//   1. copy the grayscale image (kind 2) over the work file (kind 9): A;
//   2. the tone curve applied to A in place (Gray Adjust);
//   3. unsharp mask of A into kind 10: B (Enhance Edges, unless its extent
//      or strength has no effect); the current image is B, else A;
//   4. error diffusion of the current image into A (after the unsharp
//      mask) or into kind 10 (Apply Screen), then, with Apply Threshold,
//      mix and threshold into the one-bit engravable image R (kind 1), or
//      without it the mix written over the screen, which is then R (8 bits);
//   5. without the screen, Apply Threshold thresholds the current image
//      into R (kind 1);
//   6. the 8-bit copy of R (kind 7): a one-bit R expanded to 0 and 255;
//      without R a copy of kind 10 (after the unsharp mask) or of kind 9
//      (after Gray Adjust);
//   7. the burn simulation of R into kind 3 (Simulation);
//   8. the engravable file (kind 1): a one-bit R inverted for reverse
//      polarity; an 8-bit R written there, inverted (255 - v) for reverse
//      polarity; without R a copy of kind 10 or kind 9, never inverted.
// The last report is kFinished, or kCancelled after a confirmed cancel;
// files written before a cancel stay for the caller to delete.
#pragma once

#include "CLevelTable.h"
#include "CParameterSet.h"
#include "CThreadJob.h"

#include <string>

class CBmpFileImage;
class CImageProcessor;

class CFinalProcessJob : public CThreadJob {
public:
    // Positions of the temporary files in m_astrFiles.
    enum FileIndex {
        kFileGray = 0,         // kind 2: the input, never changed
        kFileWork1 = 1,        // kind 9: work copy, tone-mapped; screen after the unsharp mask
        kFileWork2 = 2,        // kind 10: unsharp-mask output, or screen output
        kFileWork3 = 3,        // kind 11: handed over, not used
        kFileEngraved = 4,     // kind 1: the engravable image
        kFileEngraved8 = 5,    // kind 7: the engravable image as 8-bit grey, never inverted
        kFileSimulated = 6,    // kind 3: the simulated burn
        kFileCount = 7
    };

    CFinalProcessJob();
    ~CFinalProcessJob() override;

    // Copies the inputs, then starts the worker.
    bool Start(CJobOwner* owner, unsigned message) override;
    int Run() override;

    // The job's inputs, read by Start.
    const CParameterSet* m_pParameters = nullptr;
    CLevelTable* m_pLevelTable = nullptr;
    std::string m_strTexturePath;
    std::string m_strPatternPath;
    std::string m_astrFiles[kFileCount];

    // Copies a file over another; false when it could not be copied whole
    // (the target is then left as it was).
    static bool CopyFileOver(const std::string& from, const std::string& to);
    // The last step for a result R: the engravable file at path, inverted
    // when asked. A one-bit R is that file already (inverted in place, row
    // by row); an 8-bit R is copied there, inverted as 255 - v. When R's
    // rows cannot be read the inversion is skipped (false) and nothing is
    // written in their place.
    static bool WriteEngravable(CImageProcessor& processor, CBmpFileImage& r, const std::string& path, bool invert);
    // The 8-bit copy of a result R at path: a one-bit R expanded row by row
    // (255 for a set bit, 0 for a clear one), an 8-bit R copied.
    static bool WriteEightBitCopy(CBmpFileImage& r, const std::string& path);

private:
    CParameterSet m_params;       // copies taken by Start
    CLevelTable m_table;
    std::string m_strTexture;
    std::string m_strPattern;
    std::string m_files[kFileCount];
};
