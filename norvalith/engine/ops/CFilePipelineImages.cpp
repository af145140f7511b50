/*
 * Carries strips of rows between one 8-bit input BMP and the BMP files a run produces. The
 * constructor reads only the input's headers; Begin opens the input, keeps the plan and creates
 * the outputs it calls for, and ReadInput and Store then work on those open files. Store maps an
 * image slot to its one or two files, and Write does the file work and counts the rows. End checks
 * the counts against the image height and keeps the files or has Drop delete them, so it must
 * follow the last Store.
 */
#include "CFilePipelineImages.h"

#include "ImageRowStreams.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const char* const kNotGrayText = "FILE ERROR: The image does not have the depth or size the operation needs.";
const char* const kRowWriteText = "FILE ERROR: Could not write an image row.";
const char* const kRowReadText = "FILE ERROR: Could not read an image row.";
}  // namespace

// The three paths are listed in the order of the Output enum, which indexes them.
CFilePipelineImages::CFilePipelineImages(const std::string& input, const std::string& engraved,
                                         const std::string& engraved8, const std::string& simulated,
                                         bool invertEngraved)
    : m_input(input), m_bInvert(invertEngraved), m_paths{engraved, engraved8, simulated}
{
    m_bReady = m_input.ReadHeader();
}

CFilePipelineImages::~CFilePipelineImages()
{
    m_input.Close();
    for (auto& output : m_outputs)
        if (output) output->Close();
}

int CFilePipelineImages::Width() const { return m_bReady ? m_input.Width() : 0; }

int CFilePipelineImages::Height() const { return m_bReady ? m_input.Height() : 0; }

// With inputHeaders set, bitsPerPixel is not used. The image goes into its slot even when creating
// it failed, so that Drop finds it and removes what was begun.
bool CFilePipelineImages::Make(Output output, int bitsPerPixel, bool inputHeaders)
{
    auto image = std::make_unique<CBmpFileImage>(m_paths[output]);
    const bool made = inputHeaders ? image->CreateWithHeadersOf(m_input)
                                   : image->InitHeader(m_input.Width(), m_input.Height(), bitsPerPixel,
                                                       m_input.GetDpi()) && image->Create();
    m_outputs[output] = std::move(image);
    m_anRows[output] = 0;
    return made && m_outputs[output]->Open();
}

bool CFilePipelineImages::Begin(const CPlan& plan)
{
    m_plan = plan;
    if (!m_bReady) return false;
    if (!m_input.OpenToRead()) return false;
    if (m_input.BitsPerPixel() != 8) {
        ReportBmpFileError(kNotGrayText);
        m_input.Close();
        return false;
    }
    bool ok = true;
    if (plan.nResultBits) {
        ok = Make(kEngraved, plan.nResultBits, false) && Make(kEngraved8, 8, false);
        if (ok && plan.bSimulated) ok = Make(kSim, 24, false);
    } else {
        // The last grey stage: the input's own pixels (and headers) unless
        // the unsharp mask made a new image.
        ok = Make(kEngraved, 8, !plan.bEnhanced);
        if (ok && (plan.bToned || plan.bEnhanced)) ok = Make(kEngraved8, 8, !plan.bEnhanced);
    }
    // A later file may fail after earlier ones were made; none of them is left behind.
    if (!ok) Drop();
    return ok;
}

// Equal strides let the file rows land straight in the caller's buffer; otherwise they pass
// through a temporary strip. For width 10 the file stride is 12: with a caller stride of 16, 10
// bytes are copied and the 6 after them zeroed.
bool CFilePipelineImages::ReadInput(int first, int count, std::uint8_t* rows, std::size_t stride)
{
    const std::size_t fileStride = static_cast<std::size_t>(m_input.GetRowStride());
    const std::size_t width = static_cast<std::size_t>(m_input.Width());
    bool ok;
    if (stride == fileStride) {
        ok = m_input.ReadRows(rows, first, count);
    } else {
        std::vector<std::uint8_t> strip(fileStride * static_cast<std::size_t>(count > 0 ? count : 0));
        ok = m_input.ReadRows(strip.data(), first, count);
        for (int i = 0; ok && i < count; ++i)
            std::memcpy(rows + static_cast<std::size_t>(i) * stride, strip.data() + static_cast<std::size_t>(i) * fileStride,
                        width);
    }
    if (!ok) {
        ReportBmpFileError(kRowReadText);
        return false;
    }
    // The file's padding bytes carry nothing: the run sees zeros.
    for (int i = 0; i < count && stride > width; ++i)
        std::memset(rows + static_cast<std::size_t>(i) * stride + width, 0, stride - width);
    return true;
}

bool CFilePipelineImages::Write(Output output, int first, int count, const std::uint8_t* rows, std::size_t stride)
{
    CBmpFileImage& image = *m_outputs[output];
    bool ok;
    if (stride == static_cast<std::size_t>(image.GetRowStride())) {
        ok = image.WriteRows(rows, first, count);
    } else {
        const std::size_t fileStride = static_cast<std::size_t>(image.GetRowStride());
        // The smaller stride bounds the copy, so neither buffer is overrun; file bytes beyond it
        // stay zero from the strip's initial fill.
        const std::size_t bytes = std::min(stride, fileStride);
        std::vector<std::uint8_t> strip(fileStride * static_cast<std::size_t>(count), 0);
        for (int i = 0; i < count; ++i)
            std::memcpy(strip.data() + static_cast<std::size_t>(i) * fileStride,
                        rows + static_cast<std::size_t>(i) * stride, bytes);
        ok = image.WriteRows(strip.data(), first, count);
    }
    if (!ok) {
        ReportBmpFileError(kRowWriteText);
        return false;
    }
    // Strips arrive from several threads, hence the atomic counter. It counts rows without noting
    // which, so each row must be stored exactly once for the check in End to mean anything.
    m_anRows[output] += count;
    return true;
}

// Every slot but kSimulated goes to the engraved file and, where there is one, its 8-bit copy.
bool CFilePipelineImages::Store(Slot slot, int first, int count, const std::uint8_t* rows, std::size_t stride)
{
    if (count < 1) return true;
    const int width = m_input.Width();
    if (slot == kSimulated) return m_outputs[kSim] && Write(kSim, first, count, rows, stride);
    if (!m_outputs[kEngraved]) return false;
    // The 8-bit copy: the bytes as they are.
    if (m_outputs[kEngraved8] && !Write(kEngraved8, first, count, rows, stride)) return false;
    if (m_plan.nResultBits == 1) {
        // One bit a pixel, a set bit for white; inverted, every pixel bit
        // flips and the bits after the last pixel stay clear.
        const std::size_t bitStride = static_cast<std::size_t>(m_outputs[kEngraved]->GetRowStride());
        std::vector<std::uint8_t> bits(bitStride * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::uint8_t* row = bits.data() + static_cast<std::size_t>(i) * bitStride;
            PackBitsRow(rows + static_cast<std::size_t>(i) * stride, width, row, bitStride);
            if (m_bInvert) {
                const int whole = width / 8;
                for (int b = 0; b < whole; ++b) row[b] = static_cast<std::uint8_t>(~row[b]);
                // For width 10, whole is 1 and 0xFF00 >> 2 is 0x3FC0; the cast keeps 0xC0, so just
                // the top two bits of the second byte flip.
                if (width % 8) row[whole] = static_cast<std::uint8_t>(row[whole] ^ (0xFF00 >> (width % 8)));
            }
        }
        return Write(kEngraved, first, count, bits.data(), bitStride);
    }
    // An 8-bit result (the mix) or the last grey stage: never inverted.
    return Write(kEngraved, first, count, rows, stride);
}

void CFilePipelineImages::Drop()
{
    for (int i = 0; i < kOutputCount; ++i)
        if (m_outputs[i]) {
            // Closed before removal, since some platforms refuse to delete an open file. The
            // emptied slot makes a second Drop do nothing.
            m_outputs[i]->Close();
            m_outputs[i].reset();
            std::remove(m_paths[i].c_str());
        }
}

bool CFilePipelineImages::End(bool complete)
{
    m_input.Close();
    bool ok = complete;
    for (int i = 0; i < kOutputCount; ++i)
        if (m_outputs[i]) {
            // Every row written, and no write failed on the way.
            ok = ok && m_anRows[i] == m_input.Height() && !m_outputs[i]->Failed();
            m_outputs[i]->Close();
        }
    if (!ok) Drop();
    return ok;
}
