#include "CMemoryPipelineImages.h"

#include "CImageProcessor.h"

CMemoryPipelineImages::CMemoryPipelineImages(int width, int height) { Reset(width, height); }

CMemoryPipelineImages::~CMemoryPipelineImages() = default;

void CMemoryPipelineImages::Reset(int width, int height)
{
    Close();
    m_nWidth = width;
    m_nHeight = height;
    for (std::vector<std::uint8_t>& plane : m_planes) plane.clear();
    m_planes[kWork].assign(PlaneBytes(), 0);
    m_pSimulated = nullptr;
}

std::size_t CMemoryPipelineImages::PlaneBytes() const
{
    if (m_nWidth < 1 || m_nHeight < 1) return 0;
    return CImageProcessor::PlaneStride(m_nWidth) * static_cast<std::size_t>(m_nHeight);
}

bool CMemoryPipelineImages::Make(Slot slot, Slot /*like*/)
{
    if (slot == kSimulated) return m_pSimulated != nullptr;
    m_planes[slot].assign(PlaneBytes(), 0);
    return true;
}

bool CMemoryPipelineImages::Open(std::initializer_list<Slot> slots)
{
    for (Slot slot : slots) {
        const bool made = slot == kSimulated ? m_pSimulated != nullptr : !m_planes[slot].empty();
        if (!made || PlaneBytes() == 0) return false;
    }
    return true;
}

CRowSource& CMemoryPipelineImages::Source(Slot slot, int /*ring*/)
{
    m_sources.push_back(std::make_unique<CMemoryRowSource>(m_planes[slot].data(), RowBytes(slot)));
    return *m_sources.back();
}

CRowSink& CMemoryPipelineImages::Sink(Slot slot)
{
    std::uint8_t* data = slot == kSimulated ? m_pSimulated : m_planes[slot].data();
    m_sinks.push_back(std::make_unique<CMemoryRowSink>(data, RowBytes(slot)));
    return *m_sinks.back();
}

void CMemoryPipelineImages::Close()
{
    m_sources.clear();
    m_sinks.clear();
}

std::size_t CMemoryPipelineImages::RowBytes(Slot slot) const
{
    if (slot == kSimulated) return static_cast<std::size_t>(m_nWidth) * 4;
    return CImageProcessor::PlaneStride(m_nWidth);
}
