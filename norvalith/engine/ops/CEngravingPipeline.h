// The engraving pipeline: the stage sequence that turns a grey picture into
// the one-bit engravable image and its simulated burn, written once over
// the row sources and sinks of a run's images (CPipelineImages), so the
// preview (planes in memory) and the Final Process (BMP files) run the same
// stages in the same order with the same values.
//
// Run, in order, on the work image W (8-bit grey):
//   1. Gray Adjust: the tone curve through the set's black, mid and white
//      levels, built into the given table, applied to W in place;
//   2. the mirror (when asked, and only when a later stage makes an image
//      from W): W mirrored left to right in place;
//   3. Enhance Edges (unless its extent or strength has no effect): W
//      unsharp-masked into the second image S2; the current image is S2
//      and the screen goes into W; otherwise the current image is W;
//   4. Apply Screen: error diffusion of the current image into the screen
//      image (W after the unsharp mask, else S2); then, with Apply
//      Threshold, mix and threshold into the one-bit result R, or without
//      it the mix written over the screen image, which is then R (8 bits);
//   5. without the screen, Apply Threshold thresholds the current image
//      into R;
//   6. the result step of the caller (OnResult), with or without R;
//   7. Simulation (when asked and there is R): the burn of R on the
//      material picture into the simulated image.
// A confirmed cancel (the Cancelled test) is looked for after steps 2, 3
// and 4's screen, before step 6 and after step 7. A stage that fails (an
// image that cannot be made, opened, read or written; memory for its
// rows) ends the run as failed.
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

    // What the stages made, for the caller's result step and afterwards.
    struct CMade {
        int nResult = -1;          // the slot holding R, or -1 without R
        bool bGrayAdjusted = false;
        bool bEnhanced = false;
        bool bSimulated = false;
        // The last grey image: S2 after the unsharp mask, else W.
        CPipelineImages::Slot LastGrey() const
        {
            return bEnhanced ? CPipelineImages::kSecond : CPipelineImages::kWork;
        }
    };

    // The processor reports the stages' progress; the set's switches and
    // values decide the stages (the edge check holds for the run only, the
    // set is not changed); the tone curve is built in toneTable; the
    // pictures are loaded beforehand (CPipelinePictures::Load).
    CEngravingPipeline(CImageProcessor& processor, const CParameterSet& params, CLevelTable& toneTable,
                       const CPipelinePictures& pictures);
    ~CEngravingPipeline();
    CEngravingPipeline(const CEngravingPipeline&) = delete;
    CEngravingPipeline& operator=(const CEngravingPipeline&) = delete;

    // Step 2 on (the preview's mirror option).
    void SetMirror(bool mirror) { m_bMirror = mirror; }
    // Step 7 on or off beside the set's switch (the preview simulates only
    // on a 32-bit picture).
    void SetSimulation(bool simulate) { m_bSimulate = simulate; }
    // The cancel test between stages; none: never cancelled.
    void SetCancelTest(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // Step 6; none: nothing to do.
    void SetResultStep(std::function<Outcome(const CMade&)> step) { m_resultStep = std::move(step); }

    Outcome Run(CPipelineImages& images);
    const CMade& Made() const { return m_made; }

private:
    Outcome RunStages(CPipelineImages& images);
    bool Cancelled() const { return m_cancelled && m_cancelled(); }

    CImageProcessor& m_processor;
    const CParameterSet& m_params;
    CLevelTable& m_toneTable;
    const CPipelinePictures& m_pictures;
    bool m_bMirror = false;
    bool m_bSimulate = true;
    std::function<bool()> m_cancelled;
    std::function<Outcome(const CMade&)> m_resultStep;
    CMade m_made;
};
