// The preview: what the current parameter set makes of the display-sized
// image, computed in memory on the user-interface thread by the engraving
// pipeline the Final Process runs on files.
#include "CNVDoc.h"

#include "CEngravingPipeline.h"
#include "CImageProcessor.h"
#include "CMemoryPipelineImages.h"
#include "CNVDocStrings.h"
#include "CPipelinePictures.h"
#include "CStringTable.h"
#include "NvFormat.h"
#include "NvMessageBox.h"

#include <vector>

namespace {

const char kPatternUnreadable[] =
    "The noise pattern could not be read, so the images are made without it (the screen uses the plain "
    "threshold 127):\n\n%s";

}  // namespace

void CNVDoc::OnPreview()
{
    CDibImage& engraved = m_images[NV_IMAGE_ENGRAVED];
    CDibImage& simulated = m_images[NV_IMAGE_SIMULATED];
    const CDibImage& resampled = m_images[NV_IMAGE_RESAMPLED];
    // A copy of a grey picture is grey: the preview need not make it so
    // again.
    const CDibImage& source = resampled.IsEmpty() ? m_images[NV_IMAGE_GRAY] : resampled;
    // The run starts from copies of the source in both images. A grey
    // source is read as it is, and the run copies each strip of it into
    // both images as it reads the strip (on the threads that read it),
    // so the copies cost no pass of their own. A run that does not end
    // done leaves them copied whole, as before a run.
    const bool direct = source.m_nGray == 1 && simulated.CopyShape(source) && engraved.CopyShape(source);
    if (direct) simulated.m_nGray = engraved.m_nGray = 1;
    if (!direct || !RunPreviewOf(source, simulated, &engraved)) {
        simulated.Copy(source);
        engraved.Copy(source);
        if (source.m_nGray == 1) simulated.m_nGray = engraved.m_nGray = 1;
        if (!direct) RunPreview(simulated);
    }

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

void CNVDoc::RunPreview(CDibImage& work) { RunPreviewOf(work, work, nullptr); }

bool CNVDoc::RunPreviewOf(const CDibImage& input, CDibImage& work, CDibImage* copy)
{
    const CStringTable& texts = CStringTable::App();
    std::unique_ptr<CProgressSink> progress;
    if (m_bShowProgress)
        progress = Jobs().CreateProgress(texts.Get(NvIds::ProcessingTitle), texts.Get(NvIds::ProcessingMessage));
    CImageProcessor processor(1000, progress.get());

    // A working image without 8-bit, 24-bit or 32-bit pixels has no plane:
    // nothing to preview.
    const int bpp = work.BitsPerPixel();
    if (work.IsEmpty() || (bpp != 8 && bpp != 24 && bpp != 32)) return false;
    const bool direct = &input != &work;
    if (direct) {
        // The images the run writes are laid out as the input is.
        for (CDibImage* image : {&work, copy}) {
            if (!image) continue;
            if (image->Width() != input.Width() || image->Height() != input.Height() ||
                image->BitsPerPixel() != input.BitsPerPixel() || image->Stride() != input.Stride())
                return false;
        }
    } else if (work.m_nGray != 1) {
        work.MakeGray();
    }

    // The pipeline reads the grey picture from the input's pixels; the
    // burn goes straight into a 32-bit working image's pixels, and the
    // result into the engravable image's when it has the working image's
    // size. The images keep the stages' planes from one preview to the
    // next, so a slider reruns only the stages from the one it feeds on.
    if (!m_pPreviewImages) {
        m_pPreviewImages = std::make_unique<CMemoryPipelineImages>(0, 0);
        m_pPreviewImages->KeepStages(true);
    }
    CMemoryPipelineImages& images = *m_pPreviewImages;
    const int w = work.Width(), h = work.Height();
    images.Reset(w, h);
    images.SetInputPixels(input.m_pBits, bpp / 8, static_cast<std::size_t>(input.Stride()));
    const bool simulate = bpp == 32;
    CDibImage& engraved = m_images[NV_IMAGE_ENGRAVED];
    const int engravedBpp = engraved.BitsPerPixel();
    const bool engravedInPlace = !engraved.IsEmpty() && engraved.Width() == w && engraved.Height() == h &&
                                 (engravedBpp == 8 || engravedBpp == 24 || engravedBpp == 32);
    // With a result and pixels of 4 bytes every byte of both images is
    // written by the run (the result, or the burn, with the input's fourth
    // byte), so the copies of the input (OnPreview's) need not be made: they
    // would all be written over. Otherwise they are made as the run reads
    // the input.
    const bool result = bpp == 32 && (m_params.m_bApplyScreen || m_params.m_bApplyThreshold);
    const bool burns = simulate && m_params.m_bSimulation && result;
    if (direct && !result) {
        std::vector<std::uint8_t*> copies;
        for (CDibImage* image : {&work, copy})
            if (image) copies.push_back(image->m_pBits);
        images.SetInputCopies(std::move(copies));
    }
    const bool writesWork = direct && result && !burns;
    if (simulate) images.SetSimulatedPixels(work.m_pBits, direct);
    if (engravedInPlace)
        images.SetResultPixels(engraved.m_pBits, engravedBpp / 8, static_cast<std::size_t>(engraved.Stride()),
                               direct && &engraved == copy);
    if (writesWork) images.SetResultPixels(work.m_pBits, bpp / 8, static_cast<std::size_t>(work.Stride()), true);

    CPipelinePictures pictures;
    pictures.Load(m_params, simulate, m_material.GetImagePath(m_env.m_strMaterialFolder), m_env.m_strPatternPath);
    NotePatternRead(pictures.PatternUnreadable());
    CEngravingPipeline pipeline(processor, m_params, m_toneTable, pictures);
    pipeline.SetMirror(m_params.m_bMirror && m_bShowMirror);
    pipeline.SetSimulation(simulate);
    pipeline.SetStripRows(kPreviewStripRows);
    if (pipeline.Run(images) != CEngravingPipeline::kDone) return false;

    // The engravable image shows the result; the working image shows the
    // burn, else the result, else the last grey stage.
    const CEngravingPipeline::CMade& made = pipeline.Made();
    const std::size_t planeBytes = images.PlaneBytes();
    if (made.nResult >= 0) {
        const std::vector<std::uint8_t>& plane = images.Plane(static_cast<CPipelineImages::Slot>(made.nResult));
        if (!engravedInPlace) engraved.SetPlane(plane.data(), planeBytes);
        if (!made.bSimulated && !writesWork) work.SetPlane(plane.data(), planeBytes);
    } else if (made.bEnhanced || made.bGrayAdjusted) {
        work.SetPlane(images.Plane(made.LastGrey()).data(), planeBytes);
    }
    return true;
}

void CNVDoc::NotePatternRead(bool unreadable)
{
    // Once, not at every preview of a slider drag; a pattern that reads
    // again and fails later is told again.
    if (unreadable && !m_bPatternReported)
        Dialogs().MessageBox(NvFormat(kPatternUnreadable, m_env.m_strPatternPath.c_str()), NvMb::Ok | NvMb::IconWarning);
    m_bPatternReported = unreadable;
}
