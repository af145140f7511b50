// The preview: what the current parameter set makes of the display-sized
// image, computed in memory on the user-interface thread with the memory
// forms of the image operations.
#include "CNVDoc.h"

#include "CImageProcessor.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"

#include <vector>

void CNVDoc::OnPreview()
{
    CDibImage& engraved = m_images[NV_IMAGE_ENGRAVED];
    CDibImage& simulated = m_images[NV_IMAGE_SIMULATED];
    const CDibImage& resampled = m_images[NV_IMAGE_RESAMPLED];
    if (!resampled.IsEmpty()) {
        simulated.Copy(resampled);
        engraved.Copy(simulated);
    } else {
        simulated.Copy(m_images[NV_IMAGE_GRAY]);
        engraved.Copy(m_images[NV_IMAGE_GRAY]);
    }
    RunPreview(simulated);

    // Both results at the size of the first pane's fit rectangle. An image
    // that has that size at 32 bits already would be resampled onto itself
    // (the same pixels), so it is left as it is: a slider drag previews at
    // pane size every time.
    const int fitWidth = m_panes.m_rcFit[0].right - m_panes.m_rcFit[0].left;
    const int fitHeight = m_panes.m_rcFit[0].bottom - m_panes.m_rcFit[0].top;
    for (CDibImage* image : {&engraved, &simulated})
        if (image->Width() != fitWidth || image->Height() != fitHeight || image->BitsPerPixel() != 32)
            image->Resize(fitWidth, fitHeight);
    SetPaneImageToKind(0);
    Window().InvalidatePane(0, true);
    // The pane that shows the source (original or grayscale) moves to the
    // simulated image: the second pane when split, else the first.
    const int pane = m_bSplitWindow ? 1 : 0;
    if (m_panes.m_nPaneKind[pane] == NV_IMAGE_ORIGINAL || m_panes.m_nPaneKind[pane] == NV_IMAGE_GRAY)
        m_panes.m_nPaneKind[pane] = NV_IMAGE_SIMULATED;
    SetPaneImageToKind(pane);
    Window().InvalidatePane(pane, true);
}

void CNVDoc::RunPreview(CDibImage& work)
{
    const CStringTable& texts = CStringTable::App();
    std::unique_ptr<CProgressSink> progress;
    if (m_bShowProgress)
        progress = Jobs().CreateProgress(texts.Get(NvIds::ProcessingTitle), texts.Get(NvIds::ProcessingMessage));
    CImageProcessor processor(1000, progress.get());

    // A working image without 8-bit, 24-bit or 32-bit pixels has no plane:
    // nothing to preview.
    const int bpp = work.BitsPerPixel();
    if (work.IsEmpty() || (bpp != 8 && bpp != 24 && bpp != 32)) return;
    if (work.m_nGray != 1) work.MakeGray();

    // The edge check holds for this run only: the set is put back at the end.
    const CParameterSet kept = m_params;
    m_params.CheckEdgeStep();
    const CParameterSet& p = m_params;

    if (p.m_bGrayAdjust) {
        const std::int32_t levels[3] = {p.m_nBlack, p.m_nMid, p.m_nWhite};
        m_toneTable.BuildToneCurve(0, 255, levels);
        work.ApplyLookup(m_toneTable.m_anEntry);
    }

    const int width = work.Width();
    const int height = work.Height();
    const std::size_t planeBytes = work.PlaneSize();
    std::vector<std::uint8_t> plane(planeBytes);
    work.GetPlane(plane.data(), planeBytes);

    if (p.m_bMirror && m_bShowMirror) processor.Mirror(plane.data(), width, height);

    const ImageStageValues v = CImageProcessor::GetStageValues(p);
    bool enhanced = false;
    if (p.m_bEnhanceEdges) {
        std::vector<std::uint8_t> sharp(planeBytes);
        if (processor.UnsharpMask(plane.data(), sharp.data(), width, height, v.nKernel, v.fStrength)) {
            plane.swap(sharp);
            enhanced = true;
        }
    }

    std::vector<std::uint8_t> result;
    if (p.m_bApplyScreen) {
        std::vector<std::uint8_t> screen(planeBytes);
        if (processor.ErrorDiffuse(plane.data(), screen.data(), width, height, v.fGainPositive, v.fGainNegative,
                                   v.fNoise, m_env.m_strPatternPath)) {
            if (p.m_bApplyThreshold) {
                result.resize(planeBytes);
                if (!processor.MixThreshold(plane.data(), screen.data(), result.data(), width, height,
                                            v.nImageWeight, v.nScreenWeight, v.nThreshold))
                    result.clear();
            } else if (processor.Mix(plane.data(), screen.data(), width, height, v.nImageWeight, v.nScreenWeight)) {
                result.swap(screen);
            }
        }
    } else if (p.m_bApplyThreshold) {
        result.resize(planeBytes);
        if (!processor.Threshold(plane.data(), result.data(), width, height, v.nThreshold)) result.clear();
    }

    if (!result.empty()) {
        m_images[NV_IMAGE_ENGRAVED].SetPlane(result.data(), planeBytes);
        if (p.m_bSimulation && bpp == 32) {
            processor.Simulate(p, result.data(), work.m_pBits, width, height,
                               m_material.GetImagePath(m_env.m_strMaterialFolder), m_env.m_strPatternPath);
        } else {
            work.SetPlane(result.data(), planeBytes);
        }
    } else if (enhanced) {
        work.SetPlane(plane.data(), planeBytes);
    }

    m_params = kept;
}
