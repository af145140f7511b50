// The engraving pipeline: the stage sequence that turns a grey picture into
// the one-bit engravable image and its simulated burn, written once over the
// images of a run (CPipelineImages), so the preview (planes in memory) and
// the Final Process (BMP files) run the same stages with the same values.
//
// The stages, in the order each row goes through them:
//   1. Gray Adjust: the tone curve through the set's black, mid and white
//      levels (built into the given table);
//   2. the mirror (when asked, and only when a later stage makes an image
//      from the grey picture), left to right;
//   3. Enhance Edges (unless its extent or strength has no effect): the
//      unsharp mask;
//   4. Apply Screen: error diffusion of the grey image; then, with Apply
//      Threshold, mix and threshold into the one-bit result R, or without
//      it the mix of screen and image, which is then R (8 bits);
//   5. without the screen, Apply Threshold thresholds the grey image into R;
//   6. Simulation (when asked and there is R): the burn of R on the
//      material picture.
// Without R the last grey stage is the output.
//
// The image is cut into strips of rows, and the stages run as a pipeline
// over them on several threads: the error diffusion, whose every row needs
// the row before, runs strip after strip on the calling thread, while the
// worker threads make the grey strips ahead of it (each input strip is read
// and tone-mapped once; each unsharp strip builds its own window from the
// toned strips around it) and mix, threshold, store and simulate the strips
// behind it (a strip's burn needs the results of the rows within the
// kernel, above and below). Every output is the same, byte for byte,
// whatever the number of threads and the height of the strips.
//
// Progress: one sweep over the run, a report each time a strip is finished
// (stored, and burnt when simulated). The cancel test is asked after the
// reports and between the strips of the screen; a confirmed cancel stops
// the run as soon as the strips in work are done, and the images drop what
// was begun. A stage that fails (an input that cannot be read, an output
// that cannot be written, memory for its strips) ends the run as failed.
#pragma once

#include "CPipelineImages.h"

#include <functional>

class CImageProcessor;
class CLevelTable;
class CParameterSet;
class CPipelinePictures;

class CEngravingPipeline {
public:
    enum Outcome { kDone, kCancelled, kFailed };

    // What the stages made, for the caller afterwards.
    struct CMade {
        int nResult = -1;          // the slot holding R, or -1 without R
        bool bGrayAdjusted = false;
        bool bEnhanced = false;
        bool bSimulated = false;
        // The slot of the last grey image (the output without R): the
        // second image after the unsharp mask, else the work image.
        CPipelineImages::Slot LastGrey() const
        {
            return bEnhanced ? CPipelineImages::kSecond : CPipelineImages::kWork;
        }
    };

    // The processor reports the run's progress and holds the material
    // picture of the burn; the set's switches and values decide the stages
    // (the edge check holds for the run only, the set is not changed); the
    // tone curve is built in toneTable; the pictures are loaded beforehand
    // (CPipelinePictures::Load).
    CEngravingPipeline(CImageProcessor& processor, const CParameterSet& params, CLevelTable& toneTable,
                       const CPipelinePictures& pictures);
    ~CEngravingPipeline();
    CEngravingPipeline(const CEngravingPipeline&) = delete;
    CEngravingPipeline& operator=(const CEngravingPipeline&) = delete;

    // Stage 2 on (the preview's mirror option).
    void SetMirror(bool mirror) { m_bMirror = mirror; }
    // Stage 6 on or off beside the set's switch (the preview simulates only
    // on a 32-bit picture).
    void SetSimulation(bool simulate) { m_bSimulate = simulate; }
    // The cancel test; none: never cancelled.
    void SetCancelTest(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // The threads a run uses, the calling one included (1: everything on
    // the calling thread); 0, the default: as many as the run's stages can
    // keep busy beside the screen, at most CWorkerPool::DefaultThreads().
    void SetThreads(int threads) { m_nThreads = threads; }
    // Rows per strip; 0, the default: StripRows.
    void SetStripRows(int rows) { m_nStripRows = rows; }
    // The strip height for an image: about 64 KiB of 8-bit rows (8 to 64
    // rows), and at least four strips per thread where the height allows.
    static int StripRows(int width, int height, int threads);

    Outcome Run(CPipelineImages& images);
    const CMade& Made() const { return m_made; }

private:
    CImageProcessor& m_processor;
    const CParameterSet& m_params;
    CLevelTable& m_toneTable;
    const CPipelinePictures& m_pictures;
    bool m_bMirror = false;
    bool m_bSimulate = true;
    int m_nThreads = 0;
    int m_nStripRows = 0;
    std::function<bool()> m_cancelled;
    CMade m_made;
};
