#include "CEngravingPipeline.h"

#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CParameterSet.h"
#include "CPipelinePictures.h"

CEngravingPipeline::CEngravingPipeline(CImageProcessor& processor, const CParameterSet& params,
                                       CLevelTable& toneTable, const CPipelinePictures& pictures)
    : m_processor(processor), m_params(params), m_toneTable(toneTable), m_pictures(pictures)
{
}

CEngravingPipeline::~CEngravingPipeline() = default;

CEngravingPipeline::Outcome CEngravingPipeline::Run(CPipelineImages& images)
{
    m_made = CMade();
    Outcome outcome = kFailed;
    // Memory for a stage's rows that cannot be had fails the run like a file
    // error; nothing escapes to the caller's thread.
    if (!Guarded([&] {
            outcome = RunStages(images);
            return true;
        }))
        return kFailed;
    return outcome;
}

CEngravingPipeline::Outcome CEngravingPipeline::RunStages(CPipelineImages& images)
{
    using S = CPipelineImages;
    CImageProcessor& proc = m_processor;
    const int w = images.Width(), h = images.Height();

    // Enhance Edges without effect counts as off, for this run only.
    CParameterSet p = m_params;
    p.CheckEdgeStep();
    const ImageStageValues v = CImageProcessor::GetStageValues(p);

    // 1. Gray Adjust: the tone curve over W in place.
    if (p.m_bGrayAdjust) {
        const std::int32_t levels[3] = {p.m_nBlack, p.m_nMid, p.m_nWhite};
        m_toneTable.BuildToneCurve(0, 255, levels);
        CPipelineStage stage(images);
        if (!images.Open({S::kWork}) ||
            !proc.ToneRows(images.Source(S::kWork, 1), images.Sink(S::kWork), w, h, images.RowBytes(S::kWork),
                           m_toneTable))
            return kFailed;
        m_made.bGrayAdjusted = true;
    }

    // 2. The mirror, when a later stage makes an image from W.
    if (m_bMirror && (p.m_bEnhanceEdges || p.m_bApplyScreen || p.m_bApplyThreshold)) {
        CPipelineStage stage(images);
        if (!images.Open({S::kWork}) ||
            !proc.MirrorRows(images.Source(S::kWork, 1), images.Sink(S::kWork), w, h, images.RowBytes(S::kWork)))
            return kFailed;
    }
    if (Cancelled()) return kCancelled;

    // 3. Enhance Edges: W unsharp-masked into S2; the screen then goes into W.
    S::Slot current = S::kWork;
    int screen = -1;
    if (p.m_bEnhanceEdges) {
        CPipelineStage stage(images);
        // The source keeps the rows of the window and the one entering it,
        // so each row is read once.
        const int ring = CImageProcessor::FitKernelSize(v.nKernel, w, h) + 1;
        if (!images.Make(S::kSecond, S::kWork) || !images.Open({S::kWork, S::kSecond}) ||
            !proc.UnsharpRows(images.Source(S::kWork, ring), images.Sink(S::kSecond), w, h, v.nKernel, v.fStrength))
            return kFailed;
        current = S::kSecond;
        screen = S::kWork;
        m_made.bEnhanced = true;
    }
    if (Cancelled()) return kCancelled;

    // 4. The screen, then mix and threshold (R one-bit) or the mix over the
    //    screen (R 8 bits).
    if (p.m_bApplyScreen) {
        if (screen < 0) {
            if (!images.Make(S::kSecond, current)) return kFailed;
            screen = S::kSecond;
        }
        const auto target = static_cast<S::Slot>(screen);
        {
            CPipelineStage stage(images);
            if (!images.Open({current, target}) ||
                !proc.DiffuseRows(images.Source(current, 1), images.Sink(target), w, h, v.fGainPositive,
                                  v.fGainNegative, v.fNoise, m_pictures.Pattern()))
                return kFailed;
        }
        if (Cancelled()) return kCancelled;
        CPipelineStage stage(images);
        if (p.m_bApplyThreshold) {
            if (!images.Make(S::kResult, current) || !images.Open({current, target, S::kResult}) ||
                !proc.MixThresholdRows(images.Source(current, 1), images.Source(target, 1), images.Sink(S::kResult),
                                       w, h, v.nImageWeight, v.nScreenWeight, v.nThreshold))
                return kFailed;
            m_made.nResult = S::kResult;
        } else {
            if (!images.Open({current, target}) ||
                !proc.MixRows(images.Source(current, 1), images.Source(target, 1), images.Sink(target), w, h,
                              v.nImageWeight, v.nScreenWeight))
                return kFailed;
            m_made.nResult = target;
        }
    } else if (p.m_bApplyThreshold) {
        // 5. Threshold alone.
        CPipelineStage stage(images);
        if (!images.Make(S::kResult, current) || !images.Open({current, S::kResult}) ||
            !proc.ThresholdRows(images.Source(current, 1), images.Sink(S::kResult), w, h, v.nThreshold))
            return kFailed;
        m_made.nResult = S::kResult;
    }
    if (Cancelled()) return kCancelled;

    // 6. The caller's result step.
    if (m_resultStep) {
        const Outcome outcome = m_resultStep(m_made);
        if (outcome != kDone) return outcome;
    }

    // 7. The burn simulation of R.
    if (m_bSimulate && p.m_bSimulation && m_made.nResult >= 0) {
        const auto result = static_cast<S::Slot>(m_made.nResult);
        CPipelineStage stage(images);
        if (!images.Make(S::kSimulated, result) || !images.Open({result, S::kSimulated}) ||
            !proc.SimulateRows(p, images.Source(result, 1), images.Sink(S::kSimulated), images.SimulatedPixelBytes(),
                               w, h, images.SimulationCanCancel(), m_pictures.Material()))
            return kFailed;
        m_made.bSimulated = true;
        if (Cancelled()) return kCancelled;
    }
    return kDone;
}
