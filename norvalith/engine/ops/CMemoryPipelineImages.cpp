/*
 * Serves a pipeline run strip by strip from memory, with the source and destinations named
 * beforehand. Reset comes first and drops the previous run's pointers, then the setters name the
 * pixels, and Begin checks the sizes and moves the work plane aside as input. ReadInput then hands
 * out rows and records what it reads, while Store puts finished rows into a plane and, for the
 * result, into the caller's pixels too. SameInputAsKept compares the input with the record of an
 * earlier run, and End decides whether the record just written may serve the next one.
 */
#include "CMemoryPipelineImages.h"

#include "CImageProcessor.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether the first byte of each of `width` pixels of `step` bytes is the
// byte of `record` at its place.
bool SameFirstBytes(const std::uint8_t* pixels, int step, const std::uint8_t* record, std::size_t width)
{
    if (step == 1) return std::memcmp(pixels, record, width) == 0;
    std::size_t x = 0;
#if defined(__SSE2__)
    if (step == 4) {
        // Sixteen pixels at a time: their first bytes gathered by masking
        // and packing, compared with sixteen bytes of the record.
        const __m128i low = _mm_set1_epi32(0xFF);
        // The bound keeps the four loads, 64 bytes in all, inside the row's pixels.
        for (; x + 16 <= width; x += 16) {
            const std::uint8_t* p = pixels + 4 * x;
            const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low);
            const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), low);
            const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), low);
            const __m128i d = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), low);
            // After masking, each value is 0 to 255, so neither pack saturates and the sixteen
            // bytes come out in pixel order.
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
            const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + x));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, kept)) != 0xFFFF) return false;
        }
    }
#endif
    // Takes what the blocks of sixteen leave, or the whole row when they did not run: 4-byte
    // pixels at width 37 leave x at 32 and five pixels here.
    for (; x < width; ++x)
        if (pixels[x * static_cast<std::size_t>(step)] != record[x]) return false;
    return true;
}

}  // namespace

CMemoryPipelineImages::CMemoryPipelineImages(int width, int height) { Reset(width, height); }

CMemoryPipelineImages::~CMemoryPipelineImages() = default;

void CMemoryPipelineImages::Reset(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
    // Planes of this size keep their memory and what they hold.
    MakePlane(kWork);
    m_pSimulated = nullptr;
    m_bSimulatedFourth = false;
    m_input8 = Pixels();
    m_result8[0] = m_result8[1] = Pixels();
    m_inputCopies.clear();
    if (m_bKeep) m_stages.Reset(width, height);
}

// When keeping goes from off to on, the record of the input is still empty. The next Begin sizes
// it and rules out a match, so the second kept run is the first that can find its input unchanged.
void CMemoryPipelineImages::KeepStages(bool keep)
{
    m_bKeep = keep;
    if (keep) {
        m_stages.Reset(m_nWidth, m_nHeight);
    } else {
        m_stages = CStagePlanes();
        m_lastInput = std::vector<std::uint8_t>();
        m_bLastInput = false;
    }
}

void CMemoryPipelineImages::SetInputPixels(const std::uint8_t* pixels, int pixelBytes, std::size_t stride)
{
    // Cleared before the check, so a refused call leaves no input pixels named and the run reads
    // the work plane instead.
    m_input8 = Pixels();
    if (!pixels || (pixelBytes != 1 && pixelBytes != 3 && pixelBytes != 4)) return;
    // Only the pointer is held: the pixels must outlive the run.
    m_input8.in = pixels;
    m_input8.bytes = pixelBytes;
    m_input8.stride = stride;
}

void CMemoryPipelineImages::SetResultPixels(std::uint8_t* pixels, int pixelBytes, std::size_t stride,
                                            bool fourthFromInput)
{
    if (!pixels || (pixelBytes != 1 && pixelBytes != 3 && pixelBytes != 4)) return;
    // The first call after Reset takes the first place and the second call the other; a further
    // call replaces the second.
    Pixels& target = m_result8[0].out ? m_result8[1] : m_result8[0];
    target.out = pixels;
    target.bytes = pixelBytes;
    target.stride = stride;
    // Depends on the input already being named, so SetInputPixels has to come before this call.
    // Otherwise the request is dropped and the fourth byte stays as it was.
    target.fourthFromInput = fourthFromInput && pixelBytes == 4 && m_input8.in && m_input8.bytes == 4;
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

bool CMemoryPipelineImages::SameInputAsKept()
{
    // Without a usable record the answer is the false that Begin set. A match is remembered, so
    // asking again costs nothing. The question belongs before the run's first ReadInput, which
    // overwrites the record being compared.
    if (!m_bKeep || !m_bCheckable || m_bInputSame) return m_bInputSame;
    // The input as the run reads it: the first byte of the named pixels,
    // else the work plane (the run's input since Begin).
    const std::size_t width = static_cast<std::size_t>(m_nWidth);
    const std::size_t plane = CImageProcessor::PlaneStride(m_nWidth);
    for (int y = 0; y < m_nHeight; ++y) {
        const std::uint8_t* record = m_lastInput.data() + static_cast<std::size_t>(y) * width;
        const bool same =
            m_input8.in
                ? SameFirstBytes(m_input8.in + static_cast<std::size_t>(y) * m_input8.stride, m_input8.bytes, record,
                                 width)
                : SameFirstBytes(m_input.data() + static_cast<std::size_t>(y) * plane, 1, record, width);
        if (!same) return false;
    }
    m_bInputSame = true;
    return true;
}

bool CMemoryPipelineImages::Begin(const CPlan& plan)
{
    if (PlaneBytes() == 0 || m_planes[kWork].size() != PlaneBytes()) return false;
    if (plan.bSimulated && !m_pSimulated) return false;
    // The record of the input stands for this run only if this one ends
    // done (the rows it reads are recorded as they are read). With copies
    // to make as the input is read, nothing kept can be taken.
    m_bCheckable = m_bLastInput && m_inputCopies.empty();
    m_bLastInput = false;
    const std::size_t recordBytes = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
    // A freshly zeroed record describes no input, so it must not be compared even if an earlier
    // run ended done.
    if (m_bKeep && m_lastInput.size() != recordBytes) {
        m_lastInput.assign(recordBytes, 0);
        m_bCheckable = false;
    }
    m_bInputSame = false;
    m_nRowsRead.store(0);
    // Copies are filled only in ReadInput; a run that took kept stages could skip reading and
    // leave them unfilled.
    if (m_bKeep && !m_inputCopies.empty()) m_stages.ForgetAll();
    // No slot equals -1, so without a result in the plan Store leaves the caller's result pixels
    // alone.
    m_nResultSlot = plan.nResultBits ? plan.nResultSlot : -1;
    // A swap moves the picture without copying it, and the work slot receives the old input
    // buffer, which is empty the first time. The planes are therefore made after this step, so
    // that a work plane the plan writes to has the right size again.
    if (!m_input8.in) m_input.swap(m_planes[kWork]);
    if (plan.bGrey) MakePlane(static_cast<Slot>(plan.nGreySlot));
    if (plan.nResultBits) MakePlane(static_cast<Slot>(plan.nResultSlot));
    return true;
}

bool CMemoryPipelineImages::ReadInput(int first, int count, std::uint8_t* rows, std::size_t stride)
{
    const std::size_t from = CImageProcessor::PlaneStride(m_nWidth), width = static_cast<std::size_t>(m_nWidth);
    if (first < 0 || count < 0 || first + count > m_nHeight) return false;
    // Strips may be read on several threads, hence the atomic sum. End compares it with the
    // height, which works when the strips cover each row once.
    if (m_bKeep) m_nRowsRead.fetch_add(count);
    std::uint8_t* record = m_bKeep ? m_lastInput.data() + static_cast<std::size_t>(first) * width : nullptr;
    if (m_input8.in) {
        // One offset serves input and copies, as they share a layout. Whole strides are copied:
        // with a stride of 400, four rows from row 10 are 1600 bytes from byte 4000.
        const std::size_t at = static_cast<std::size_t>(first) * m_input8.stride;
        for (std::uint8_t* copy : m_inputCopies)
            std::memcpy(copy + at, m_input8.in + at, static_cast<std::size_t>(count) * m_input8.stride);
        // The first byte of every pixel.
        const int step = m_input8.bytes;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* p = m_input8.in + static_cast<std::size_t>(first + i) * m_input8.stride;
            std::uint8_t* to = rows + static_cast<std::size_t>(i) * stride;
            if (step == 4) {
                for (std::size_t x = 0; x < width; ++x) to[x] = p[4 * x];
            } else {
                for (std::size_t x = 0; x < width; ++x) to[x] = p[x * step];
            }
            // The stride must be at least the width, since the unsigned difference would wrap to a
            // huge length.
            std::memset(to + width, 0, stride - width);
            if (record) std::memcpy(record + static_cast<std::size_t>(i) * width, to, width);
        }
        return true;
    }
    if (m_input.size() != PlaneBytes()) return false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t* to = rows + static_cast<std::size_t>(i) * stride;
        std::memcpy(to, m_input.data() + static_cast<std::size_t>(first + i) * from, width);
        std::memset(to + width, 0, stride - width);
        if (record) std::memcpy(record + static_cast<std::size_t>(i) * width, to, width);
    }
    return true;
}

bool CMemoryPipelineImages::Store(Slot slot, int first, int count, const std::uint8_t* rows, std::size_t stride)
{
    // The simulated slot is tested first because m_planes has no entry for it, and the last test
    // indexes that array.
    if (slot == kSimulated || first < 0 || count < 0 || first + count > m_nHeight ||
        m_planes[slot].size() != PlaneBytes())
        return false;
    const std::size_t to = CImageProcessor::PlaneStride(m_nWidth);
    for (int i = 0; i < count; ++i)
        std::memcpy(m_planes[slot].data() + static_cast<std::size_t>(first + i) * to,
                    rows + static_cast<std::size_t>(i) * stride, static_cast<std::size_t>(m_nWidth));
    if (slot != m_nResultSlot) return true;
    for (const Pixels& target : m_result8) {
        if (!target.out) continue;
        const int step = target.bytes;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* q = rows + static_cast<std::size_t>(i) * stride;
            std::uint8_t* p = target.out + static_cast<std::size_t>(first + i) * target.stride;
            if (step == 1) {
                std::memcpy(p, q, static_cast<std::size_t>(m_nWidth));
            } else if (target.fourthFromInput) {
                // Whole pixels: the grey level thrice and the input's fourth byte.
                const std::uint8_t* in = m_input8.in + static_cast<std::size_t>(first + i) * m_input8.stride;
                // Each input pixel is loaded before its place is written, so the target may be the
                // input itself. In little-endian order the top byte is the fourth in memory: grey
                // 200 with a fourth byte of 0x80 gives 0x80C8C8C8.
                for (int x = 0; x < m_nWidth; ++x) {
                    std::uint32_t fourth;
                    std::memcpy(&fourth, in + 4 * x, 4);
                    const std::uint32_t pixel = (fourth & 0xFF000000u) | (0x010101u * q[x]);
                    std::memcpy(p + 4 * x, &pixel, 4);
                }
            } else {
                // For 3 or 4 bytes a pixel; with 4, p[3] is not touched.
                for (int x = 0; x < m_nWidth; ++x, p += step) p[0] = p[1] = p[2] = q[x];
            }
        }
    }
    return true;
}

// Points into the caller's buffer, so rows are written in place: at width 100, row 5 starts at
// byte 2000. The row number is not checked here.
std::uint8_t* CMemoryPipelineImages::SimulatedRows(int first, std::size_t& stride)
{
    stride = static_cast<std::size_t>(m_nWidth) * 4;
    return m_pSimulated ? m_pSimulated + static_cast<std::size_t>(first) * stride : nullptr;
}

const std::uint8_t* CMemoryPipelineImages::SimulatedFourthBytes(int first, std::size_t& stride)
{
    // On this path the stride is left unset, so the pointer must be tested before the stride is
    // used.
    if (!m_bSimulatedFourth || !m_input8.in || m_input8.bytes != 4) return nullptr;
    stride = m_input8.stride;
    // The address of the row's first pixel, not of its fourth byte.
    return m_input8.in + static_cast<std::size_t>(first) * stride;
}

// An incomplete run leaves the record invalid, as its rows may mix two inputs, and the next Begin
// then rules out a match. After a match, rows read again rewrite the same bytes, so no full count
// is needed. The outputs are already in place, so nothing here can fail.
bool CMemoryPipelineImages::End(bool complete)
{
    // The record holds this run's input when the run read all of it, or
    // read none and found it unchanged.
    m_bLastInput = m_bKeep && complete && (m_bInputSame || m_nRowsRead.load() >= m_nHeight);
    return true;
}
