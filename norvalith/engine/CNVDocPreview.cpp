// The preview: what the current parameter set makes of the display-sized
// image, computed in memory on the user-interface thread.
#include "CNVDoc.h"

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

    const int fitWidth = m_rcFit[0].right - m_rcFit[0].left;
    const int fitHeight = m_rcFit[0].bottom - m_rcFit[0].top;
    engraved.Resize(fitWidth, fitHeight);
    simulated.Resize(fitWidth, fitHeight);

    CNVDocUi& ui = Ui();
    SetPaneImageToKind(0);
    ui.InvalidatePane(0, true);
    // The pane that shows the source (original or grayscale) moves to the
    // simulated image: the second pane when split, else the first.
    const int pane = m_bSplitWindow ? 1 : 0;
    if (m_nPaneKind[pane] == NV_IMAGE_ORIGINAL || m_nPaneKind[pane] == NV_IMAGE_GRAY)
        m_nPaneKind[pane] = NV_IMAGE_SIMULATED;
    SetPaneImageToKind(pane);
    ui.InvalidatePane(pane, true);
}

void CNVDoc::RunPreview(CDibImage& work)
{
    const CStringTable& texts = CStringTable::App();
    std::unique_ptr<CProgressSink> progress;
    if (m_bShowProgress)
        progress = Ui().CreateProgress(texts.Get(NvIds::ProcessingTitle), texts.Get(NvIds::ProcessingMessage));
    if (work.IsEmpty()) return;
    if (work.m_nGray != 1) work.MakeGray();

    // The edge check holds for this run only.
    const CParameterSet kept = m_params;
    m_params.CheckEdgeStep();
    if (m_params.m_bGrayAdjust) {
        const std::int32_t levels[3] = {m_params.m_nBlack, m_params.m_nMid, m_params.m_nWhite};
        m_toneTable.BuildToneCurve(0, 255, levels);
        work.ApplyLookup(m_toneTable.m_anEntry);
    }
    m_params = kept;
}
