#include "CEngravedRows.h"

#include "NvFile.h"
#include "NvFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows read from the file at once: about 256 KiB of them, at least one.
constexpr std::size_t kBlockBytes = 256u << 10;

// Whether a palette entry (blue, green, red) shows darker than middle grey.
bool ShowsBlack(const std::uint8_t* entry)
{
    return 114 * entry[0] + 587 * entry[1] + 299 * entry[2] < 128 * 1000;
}

}  // namespace

CEngravedRows::CEngravedRows(const std::string& path) : m_image(path) {}

bool CEngravedRows::Open(bool mirrorHorizontal, bool mirrorVertical, std::string& why)
{
    const std::string cannot = "The engraved image could not be read. ";
    if (!m_image.ReadHeader()) {
        const std::string cause = NvOpenFailureCause(m_image.Path());
        why = cannot + (cause.empty() ? "It is no BMP file the program takes, or it is damaged." : cause);
        return false;
    }
    if (m_image.BitsPerPixel() != 1) {
        why = "The engraved image has grey levels, not one bit a pixel: G-code is made from a thresholded "
              "engraved image.";
        return false;
    }
    if (m_image.Width() > kMaxWidth) {
        why = NvFormat("The engraved image is %d pixels wide: G-code is made of images up to %d pixels wide.",
                       m_image.Width(), kMaxWidth);
        return false;
    }
    if (!m_image.OpenToRead()) {
        why = cannot + "It is cut short or damaged.";
        return false;
    }
    m_bMirrorHorizontal = mirrorHorizontal;
    m_bMirrorVertical = mirrorVertical;
    const bool black0 = ShowsBlack(m_image.Palette());
    const bool black1 = ShowsBlack(m_image.Palette() + 4);
    // Black set bits as they are, black clear bits flipped; a palette whose
    // entries both show black (or both white) makes every pixel black
    // (white).
    m_nFlip = black1 ? 0 : ~std::uint64_t{0};
    m_eShown = black0 != black1 ? EShown::Bits : black0 ? EShown::AllBlack : EShown::AllWhite;
    m_nStride = static_cast<std::size_t>(m_image.GetRowStride());
    m_nBlockRows =
        static_cast<int>(std::clamp<std::size_t>(kBlockBytes / m_nStride, 1, static_cast<std::size_t>(Height())));
    // Eight bytes beyond the block: the run finder reads whole words.
    m_abBlock.assign(m_nStride * static_cast<std::size_t>(m_nBlockRows) + 8, 0);
    m_anRuns.assign(static_cast<std::size_t>(Width()) + 1, 0);
    m_anShown.assign(static_cast<std::size_t>(Width()) + 1, 0);
    m_nBlockFirst = -1;
    return true;
}

bool CEngravedRows::LoadBlock(int stored)
{
    // Blocks follow the order the rows are asked for: downwards from the
    // top stored row, or upwards when the image is turned upside down.
    const int height = Height();
    int first = m_bMirrorVertical ? stored : stored - m_nBlockRows + 1;
    first = std::clamp(first, 0, height - m_nBlockRows);
    if (!m_image.ReadRows(m_abBlock.data(), first, m_nBlockRows)) return false;
    m_nBlockFirst = first;
    return true;
}

int CEngravedRows::Row(int r, const int*& edges)
{
    const int height = Height();
    const int width = Width();
    if (r < 0 || r >= height) return -1;
    // Stored rows run from the bottom up.
    const int stored = m_bMirrorVertical ? r : height - 1 - r;
    if (m_nBlockFirst < 0 || stored < m_nBlockFirst || stored >= m_nBlockFirst + m_nBlockRows)
        if (!LoadBlock(stored)) return -1;
    int n = 0;
    if (m_eShown == EShown::AllBlack) {
        m_anRuns[0] = 0;
        m_anRuns[1] = width;
        n = 2;
    } else if (m_eShown == EShown::Bits) {
        const std::uint8_t* bits = m_abBlock.data() + static_cast<std::size_t>(stored - m_nBlockFirst) * m_nStride;
        n = FindRuns(bits, width, m_nFlip, m_anRuns.data());
    }
    if (!m_bMirrorHorizontal) {
        edges = m_anRuns.data();
        return n;
    }
    // Mirrored: column c shows at width - 1 - c, so edge e at width - e, in
    // the reverse order.
    for (int i = 0; i < n; ++i)
        m_anShown[static_cast<std::size_t>(i)] = width - m_anRuns[static_cast<std::size_t>(n - 1 - i)];
    edges = m_anShown.data();
    return n;
}

int CEngravedRows::FindRuns(const std::uint8_t* bits, int width, std::uint64_t flip, int* edges)
{
    int n = 0;
    std::uint64_t state = 0;   // all ones inside a black run
    const int words = (width + 63) / 64;
    const int tail = width & 63;
    for (int w = 0; w < words; ++w) {
        std::uint64_t v;
        std::memcpy(&v, bits + 8 * static_cast<std::size_t>(w), 8);
        v = __builtin_bswap64(v) ^ flip;
        // The bits after the last pixel are white.
        if (w == words - 1 && tail) v &= ~std::uint64_t{0} << (64 - tail);
        std::uint64_t change = v ^ state;
        if (change == 0) continue;   // a whole word of one colour
        const int base = 64 * w;
        do {
            const int k = __builtin_clzll(change);
            edges[n++] = base + k;
            state = ~state;
            change = k == 63 ? 0 : (v ^ state) & (~std::uint64_t{0} >> (k + 1));
        } while (change);
    }
    if (state) edges[n++] = width;
    return n;
}
