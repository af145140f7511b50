#include "CFilePipelineImages.h"

#include <algorithm>

CFilePipelineImages::CFilePipelineImages(const std::string& work, const std::string& second,
                                         const std::string& result, const std::string& simulated)
    : m_paths{work, second, result, simulated}
{
    m_images[kWork] = std::make_unique<CBmpFileImage>(work, m_bReady);
}

CFilePipelineImages::~CFilePipelineImages() { Close(); }

int CFilePipelineImages::Width() const { return m_images[kWork]->Width(); }

int CFilePipelineImages::Height() const { return m_images[kWork]->Height(); }

bool CFilePipelineImages::Make(Slot slot, Slot like)
{
    const CBmpFileImage* model = m_images[like].get();
    if (slot == kWork || slot == like || !model) return false;
    bool ok = false;
    switch (slot) {
    case kSecond: m_images[slot] = std::make_unique<CBmpFileImage>(m_paths[slot], *model, 8, &ok); break;
    case kResult: m_images[slot] = std::make_unique<CBmpFileImage>(m_paths[slot], *model, 1, &ok); break;
    default:
        m_images[slot] = std::make_unique<CBmpFileImage>(m_paths[slot]);
        ok = m_images[slot]->CreateFileLike(model, 24);
        break;
    }
    return ok;
}

bool CFilePipelineImages::Open(std::initializer_list<Slot> slots)
{
    for (Slot slot : slots) {
        CBmpFileImage* image = m_images[slot].get();
        if (!image) {
            Close();
            return false;
        }
        if (std::find(m_open.begin(), m_open.end(), image) != m_open.end()) continue;
        const std::uint64_t depth = slot == kResult ? kBmpDepth1 : slot == kSimulated ? kBmpDepth24 : kBmpDepth8;
        // Every image of the run has the work image's size.
        const bool isWork = slot == kWork;
        if (!OpenStreamImage(*image, depth, isWork ? 0 : Width(), isWork ? 0 : Height())) {
            Close();
            return false;
        }
        m_open.push_back(image);
    }
    return true;
}

CRowSource& CFilePipelineImages::Source(Slot slot, int ring)
{
    m_sources.push_back(std::make_unique<CFileRowSource>(*m_images[slot], ring));
    return *m_sources.back();
}

CRowSink& CFilePipelineImages::Sink(Slot slot)
{
    CBmpFileImage& image = *m_images[slot];
    m_sinks.push_back(std::make_unique<CFileRowSink>(image, image.BitsPerPixel() == 1));
    return *m_sinks.back();
}

void CFilePipelineImages::Close()
{
    m_sources.clear();
    m_sinks.clear();
    for (CBmpFileImage* image : m_open) image->Close();
    m_open.clear();
}

std::size_t CFilePipelineImages::RowBytes(Slot slot) const
{
    return m_images[slot] ? static_cast<std::size_t>(m_images[slot]->GetRowStride()) : 0;
}
