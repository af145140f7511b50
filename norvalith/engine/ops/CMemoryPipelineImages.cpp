#include "CMemoryPipelineImages.h"

#include "CImageProcessor.h"

#include <cstring>

CMemoryPipelineImages::CMemoryPipelineImages(int width, int height) { Reset(width, height); }

CMemoryPipelineImages::~CMemoryPipelineImages() = default;

void CMemoryPipelineImages::Reset(int width, int height)
{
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

void CMemoryPipelineImages::MakePlane(Slot slot)
{
    // Outputs write the pixels of every row; the padding stays zero.
    if (m_planes[slot].size() != PlaneBytes()) m_planes[slot].assign(PlaneBytes(), 0);
}

bool CMemoryPipelineImages::Begin(const CPlan& plan)
{
    if (PlaneBytes() == 0 || m_planes[kWork].size() != PlaneBytes()) return false;
    if (plan.bSimulated && !m_pSimulated) return false;
    m_input.swap(m_planes[kWork]);
    if (plan.bGrey) MakePlane(static_cast<Slot>(plan.nGreySlot));
    if (plan.nResultBits) MakePlane(static_cast<Slot>(plan.nResultSlot));
    return true;
}

bool CMemoryPipelineImages::ReadInput(int first, int count, std::uint8_t* rows, std::size_t stride)
{
    const std::size_t from = CImageProcessor::PlaneStride(m_nWidth), width = static_cast<std::size_t>(m_nWidth);
    if (first < 0 || count < 0 || first + count > m_nHeight || m_input.size() != PlaneBytes()) return false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t* to = rows + static_cast<std::size_t>(i) * stride;
        std::memcpy(to, m_input.data() + static_cast<std::size_t>(first + i) * from, width);
        std::memset(to + width, 0, stride - width);
    }
    return true;
}

bool CMemoryPipelineImages::Store(Slot slot, int first, int count, const std::uint8_t* rows, std::size_t stride)
{
    if (slot == kSimulated || first < 0 || count < 0 || first + count > m_nHeight ||
        m_planes[slot].size() != PlaneBytes())
        return false;
    const std::size_t to = CImageProcessor::PlaneStride(m_nWidth);
    for (int i = 0; i < count; ++i)
        std::memcpy(m_planes[slot].data() + static_cast<std::size_t>(first + i) * to,
                    rows + static_cast<std::size_t>(i) * stride, static_cast<std::size_t>(m_nWidth));
    return true;
}

std::uint8_t* CMemoryPipelineImages::SimulatedRows(int first, std::size_t& stride)
{
    stride = static_cast<std::size_t>(m_nWidth) * 4;
    return m_pSimulated ? m_pSimulated + static_cast<std::size_t>(first) * stride : nullptr;
}

bool CMemoryPipelineImages::End(bool /*complete*/) { return true; }
