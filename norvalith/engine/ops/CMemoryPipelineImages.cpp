#include "CMemoryPipelineImages.h"

#include "CImageProcessor.h"

#include <cstring>

CMemoryPipelineImages::CMemoryPipelineImages(int width, int height) { Reset(width, height); }

CMemoryPipelineImages::~CMemoryPipelineImages() = default;

void CMemoryPipelineImages::Reset(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
    // Planes of this size keep their memory and what they hold.
    MakePlane(kWork);
    m_pSimulated = nullptr;
    m_input8 = Pixels();
    m_result8 = Pixels();
    m_inputCopies.clear();
}

void CMemoryPipelineImages::SetInputPixels(const std::uint8_t* pixels, int pixelBytes, std::size_t stride)
{
    m_input8 = Pixels();
    if (!pixels || (pixelBytes != 1 && pixelBytes != 3 && pixelBytes != 4)) return;
    m_input8.in = pixels;
    m_input8.bytes = pixelBytes;
    m_input8.stride = stride;
}

void CMemoryPipelineImages::SetResultPixels(std::uint8_t* pixels, int pixelBytes, std::size_t stride)
{
    m_result8 = Pixels();
    if (!pixels || (pixelBytes != 1 && pixelBytes != 3 && pixelBytes != 4)) return;
    m_result8.out = pixels;
    m_result8.bytes = pixelBytes;
    m_result8.stride = stride;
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
    m_nResultSlot = plan.nResultBits ? plan.nResultSlot : -1;
    if (!m_input8.in) m_input.swap(m_planes[kWork]);
    if (plan.bGrey) MakePlane(static_cast<Slot>(plan.nGreySlot));
    if (plan.nResultBits) MakePlane(static_cast<Slot>(plan.nResultSlot));
    return true;
}

bool CMemoryPipelineImages::ReadInput(int first, int count, std::uint8_t* rows, std::size_t stride)
{
    const std::size_t from = CImageProcessor::PlaneStride(m_nWidth), width = static_cast<std::size_t>(m_nWidth);
    if (first < 0 || count < 0 || first + count > m_nHeight) return false;
    if (m_input8.in) {
        const std::size_t at = static_cast<std::size_t>(first) * m_input8.stride;
        for (std::uint8_t* copy : m_inputCopies)
            std::memcpy(copy + at, m_input8.in + at, static_cast<std::size_t>(count) * m_input8.stride);
        // The first byte of every pixel.
        const int step = m_input8.bytes;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* p = m_input8.in + static_cast<std::size_t>(first + i) * m_input8.stride;
            std::uint8_t* to = rows + static_cast<std::size_t>(i) * stride;
            for (std::size_t x = 0; x < width; ++x) to[x] = p[x * step];
            std::memset(to + width, 0, stride - width);
        }
        return true;
    }
    if (m_input.size() != PlaneBytes()) return false;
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
    if (m_result8.out && slot == m_nResultSlot) {
        const int step = m_result8.bytes;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* q = rows + static_cast<std::size_t>(i) * stride;
            std::uint8_t* p = m_result8.out + static_cast<std::size_t>(first + i) * m_result8.stride;
            if (step == 1) {
                std::memcpy(p, q, static_cast<std::size_t>(m_nWidth));
            } else {
                for (int x = 0; x < m_nWidth; ++x, p += step) p[0] = p[1] = p[2] = q[x];
            }
        }
    }
    return true;
}

std::uint8_t* CMemoryPipelineImages::SimulatedRows(int first, std::size_t& stride)
{
    stride = static_cast<std::size_t>(m_nWidth) * 4;
    return m_pSimulated ? m_pSimulated + static_cast<std::size_t>(first) * stride : nullptr;
}

bool CMemoryPipelineImages::End(bool /*complete*/) { return true; }
