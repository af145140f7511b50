#include "CCodecImage.h"

#include "BmpFormat.h"
#include "NvRound.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The layouts a picture is held in; every one is byte for byte a DIB row.
bool IsHeldFormat(QImage::Format f)
{
    switch (f) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return true;
    default:
        return false;
    }
}

QImage::Format FormatForDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return QImage::Format_Mono;
    case 8: return QImage::Format_Indexed8;
    case 24: return QImage::Format_BGR888;
    case 32: return QImage::Format_RGB32;
    default: return QImage::Format_Invalid;
    }
}

// Qt's smooth scaler works out the weight of one source row (or column)
// of a shrink as ((target << 14) + source - 1) / source in 32-bit
// arithmetic. Past that range (a target of 131,072 rows or columns or more,
// or fewer from a source of many more) the weight comes out wrong: the
// picture is wrong, and where the weight comes out 0 the filter runs on past
// the end of the source on Qt's worker threads. A shrink whose numbers stay
// in range is asked of Qt in one piece.
bool QtShrinksSafely(std::int64_t source, std::int64_t target)
{
    return target >= source || (target << 14) + source - 1 <= std::numeric_limits<std::int32_t>::max();
}

// Where part k of parts begins in a target of that many samples, and the
// source sample that corresponds to a target sample (rounded to the
// nearest).
int PartStart(int target, int parts, int k)
{
    return static_cast<int>(static_cast<std::int64_t>(target) * k / parts);
}

int SourceAt(int source, int target, int at)
{
    return static_cast<int>((2 * static_cast<std::int64_t>(at) * source + target) /
                            (2 * static_cast<std::int64_t>(target)));
}

bool PartsShrinkSafely(int source, int target, int parts)
{
    for (int k = 0; k < parts; ++k) {
        const int from = PartStart(target, parts, k), to = PartStart(target, parts, k + 1);
        if (!QtShrinksSafely(SourceAt(source, target, to) - SourceAt(source, target, from), to - from)) return false;
    }
    return true;
}

// The parts a dimension is cut into so that each part's shrink stays in
// range: parts of the target as even as whole samples allow, each from the
// source samples that correspond to it.
int ShrinkParts(int source, int target)
{
    if (QtShrinksSafely(source, target)) return 1;
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    int parts = static_cast<int>(std::max<std::int64_t>(2, ((std::int64_t{target} << 14) + source) / limit));
    while (parts < target && !PartsShrinkSafely(source, target, parts)) ++parts;
    return parts;
}

// The picture scaled smoothly by Qt, a shrink beyond Qt's range in parts
// (see QtShrinksSafely): each part of the source, read in place, is scaled
// by Qt to its part of the target and copied there. The parts meet within
// half a source sample of where the whole would put them. Null when memory
// was refused or no cut keeps the parts in range.
QImage SmoothScaled(const QImage& source, int width, int height)
{
    const int columns = ShrinkParts(source.width(), width);
    const int rows = ShrinkParts(source.height(), height);
    if (columns == 1 && rows == 1)
        return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Qt scales at 32 bits; the parts are read in place at that depth.
    const QImage work = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
    if (work.isNull()) return QImage();
    QImage result(width, height, work.format());
    if (result.isNull()) return QImage();
    for (int r = 0; r < rows; ++r) {
        const int top = PartStart(height, rows, r), bottom = PartStart(height, rows, r + 1);
        const int sourceTop = SourceAt(work.height(), height, top);
        const int sourceBottom = SourceAt(work.height(), height, bottom);
        for (int c = 0; c < columns; ++c) {
            const int left = PartStart(width, columns, c), right = PartStart(width, columns, c + 1);
            const int sourceLeft = SourceAt(work.width(), width, left);
            const int sourceRight = SourceAt(work.width(), width, right);
            if (!QtShrinksSafely(sourceRight - sourceLeft, right - left) ||
                !QtShrinksSafely(sourceBottom - sourceTop, bottom - top))
                return QImage();
            const QImage part(work.constScanLine(sourceTop) + static_cast<std::size_t>(sourceLeft) * 4,
                              sourceRight - sourceLeft, sourceBottom - sourceTop, work.bytesPerLine(), work.format());
            const QImage scaled =
                part.scaled(right - left, bottom - top, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (scaled.isNull() || scaled.format() != result.format()) return QImage();
            for (int y = 0; y < scaled.height(); ++y)
                std::memcpy(result.scanLine(top + y) + static_cast<std::size_t>(left) * 4, scaled.constScanLine(y),
                            static_cast<std::size_t>(scaled.width()) * 4);
        }
    }
    return result;
}

QList<QRgb> GrayRamp()
{
    QList<QRgb> table;
    table.reserve(256);
    for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, i, i));
    return table;
}

}  // namespace

CCodecImage::CCodecImage() : m_pImage(std::make_unique<QImage>()) {}

CCodecImage::~CCodecImage() = default;

CCodecImage::CCodecImage(CCodecImage&& other) noexcept
    : m_pImage(std::make_unique<QImage>()), m_nSourceBpp(other.m_nSourceBpp)
{
    m_pImage->swap(*other.m_pImage);
    other.m_nSourceBpp = 0;
}

CCodecImage& CCodecImage::operator=(CCodecImage&& other) noexcept
{
    if (this != &other) {
        QImage empty;
        m_pImage->swap(empty);
        m_pImage->swap(*other.m_pImage);
        m_nSourceBpp = other.m_nSourceBpp;
        other.m_nSourceBpp = 0;
    }
    return *this;
}

bool CCodecImage::Create(int width, int height, int bitsPerPixel, int dotsPerMeterX, int dotsPerMeterY)
{
    Clear();
    const QImage::Format f = FormatForDepth(bitsPerPixel);
    if (f == QImage::Format_Invalid || width < 1 || height < 1) return false;
    QImage img(width, height, f);
    if (img.isNull()) return false;
    img.fill(0);
    if (bitsPerPixel == 1) img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    if (bitsPerPixel == 8) img.setColorTable(GrayRamp());
    if (bitsPerPixel == 32) {
        // The fourth byte of an opaque picture is 255.
        img.fill(qRgb(0, 0, 0));
    }
    img.setDotsPerMeterX(dotsPerMeterX);
    img.setDotsPerMeterY(dotsPerMeterY);
    m_pImage->swap(img);
    return true;
}

bool CCodecImage::CreateFromDib(int width, int height, int bitsPerPixel, const std::uint8_t* colorTable,
                                int colorCount, const void* bits, std::size_t bitsBytes, int dotsPerMeterX,
                                int dotsPerMeterY)
{
    if (!bits || width < 1 || height < 1) return false;
    const std::int64_t stride = RowStride(width, bitsPerPixel);
    if (static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height) > bitsBytes) return false;
    if (!Create(width, height, bitsPerPixel, dotsPerMeterX, dotsPerMeterY)) return false;
    const auto* src = static_cast<const std::uint8_t*>(bits);
    for (int r = 0; r < height; ++r)
        std::memcpy(StoredRow(r), src + static_cast<std::size_t>(r) * static_cast<std::size_t>(stride),
                    static_cast<std::size_t>(stride));
    if (bitsPerPixel <= 8) {
        const int entries = bitsPerPixel == 1 ? 2 : 256;
        QList<QRgb> table(entries, qRgb(0, 0, 0));
        if (colorTable) {
            const int n = colorCount < 0 ? 0 : (colorCount > entries ? entries : colorCount);
            for (int i = 0; i < n; ++i)
                table[i] = qRgb(colorTable[4 * i + 2], colorTable[4 * i + 1], colorTable[4 * i]);
        }
        m_pImage->setColorTable(table);
    }
    ClearRowPadding();
    return true;
}

void CCodecImage::Clear()
{
    QImage empty;
    m_pImage->swap(empty);
    m_nSourceBpp = 0;
}

bool CCodecImage::IsNull() const { return m_pImage->isNull(); }
int CCodecImage::Width() const { return m_pImage->width(); }
int CCodecImage::Height() const { return m_pImage->height(); }
int CCodecImage::BitsPerPixel() const { return IsNull() ? 0 : m_pImage->depth(); }

std::int64_t CCodecImage::Stride() const { return IsNull() ? 0 : m_pImage->bytesPerLine(); }

std::size_t CCodecImage::ImageBytes() const
{
    return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(Height());
}

int CCodecImage::DotsPerMeterX() const { return m_pImage->dotsPerMeterX(); }
int CCodecImage::DotsPerMeterY() const { return m_pImage->dotsPerMeterY(); }

void CCodecImage::SetDotsPerMeter(int x, int y)
{
    m_pImage->setDotsPerMeterX(x);
    m_pImage->setDotsPerMeterY(y);
}

int CCodecImage::DpiX() const { return RoundHalfAway(m_pImage->dotsPerMeterX() * 0.0254); }
int CCodecImage::DpiY() const { return RoundHalfAway(m_pImage->dotsPerMeterY() * 0.0254); }

int CCodecImage::ColorCount() const
{
    if (IsNull()) return 0;
    if (m_pImage->format() == QImage::Format_Grayscale8) return 256;
    return m_pImage->depth() <= 8 ? static_cast<int>(m_pImage->colorCount()) : 0;
}

int CCodecImage::GetColorTable(std::uint8_t* entries, int maxEntries) const
{
    if (!entries) return 0;
    const int n = std::min(ColorCount(), maxEntries);
    const bool ramp = m_pImage->format() == QImage::Format_Grayscale8;
    for (int i = 0; i < n; ++i) {
        const QRgb c = ramp ? qRgb(i, i, i) : m_pImage->color(i);
        entries[4 * i] = static_cast<std::uint8_t>(qBlue(c));
        entries[4 * i + 1] = static_cast<std::uint8_t>(qGreen(c));
        entries[4 * i + 2] = static_cast<std::uint8_t>(qRed(c));
        entries[4 * i + 3] = 0;
    }
    return n < 0 ? 0 : n;
}

bool CCodecImage::HasGrayTable() const
{
    if (IsNull() || m_pImage->depth() > 8) return false;
    if (m_pImage->format() == QImage::Format_Grayscale8) return true;
    for (QRgb c : m_pImage->colorTable())
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

std::uint8_t* CCodecImage::StoredRow(int row)
{
    if (row < 0 || row >= Height()) return nullptr;
    return m_pImage->scanLine(Height() - 1 - row);
}

const std::uint8_t* CCodecImage::StoredRow(int row) const
{
    if (row < 0 || row >= Height()) return nullptr;
    return m_pImage->constScanLine(Height() - 1 - row);
}

bool CCodecImage::CopyBitsTo(void* bits, std::size_t bytes) const
{
    if (IsNull() || !bits || bytes < ImageBytes()) return false;
    auto* out = static_cast<std::uint8_t*>(bits);
    const auto stride = static_cast<std::size_t>(Stride());
    for (int r = 0; r < Height(); ++r) std::memcpy(out + r * stride, StoredRow(r), stride);
    return true;
}

bool CCodecImage::ConvertTo32()
{
    if (IsNull()) return false;
    const QImage::Format f = m_pImage->format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) return true;
    const QImage::Format target = m_pImage->hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage converted = m_pImage->convertToFormat(target);
    if (converted.isNull()) return false;
    m_pImage->swap(converted);
    return true;
}

bool CCodecImage::Scale(int width, int height)
{
    if (IsNull() || width < 1 || height < 1) return false;
    // The scaled picture is allocated whole: sizes beyond 2 GiB of 32-bit
    // pixels are refused before Qt is asked.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u > (std::uint64_t{2048} << 20))
        return false;
    if (m_pImage->depth() < 24 && !ConvertTo32()) return false;
    const QImage::Format keep = m_pImage->format();
    QImage scaled = SmoothScaled(*m_pImage, width, height);
    if (scaled.isNull()) return false;
    if (scaled.format() != keep) {
        scaled = scaled.convertToFormat(keep);
        if (scaled.isNull()) return false;
    }
    scaled.setDotsPerMeterX(m_pImage->dotsPerMeterX());
    scaled.setDotsPerMeterY(m_pImage->dotsPerMeterY());
    m_pImage->swap(scaled);
    ClearRowPadding();
    return true;
}

bool CCodecImage::Mirror(bool horizontal, bool vertical)
{
    if (IsNull()) return false;
    if (horizontal || vertical) m_pImage->mirror(horizontal, vertical);
    ClearRowPadding();
    return true;
}

const QImage& CCodecImage::Image() const { return *m_pImage; }
QImage& CCodecImage::Image() { return *m_pImage; }

bool CCodecImage::Adopt(QImage&& image)
{
    if (image.isNull() || !IsHeldFormat(image.format())) return false;
    m_pImage->swap(image);
    ClearRowPadding();
    return true;
}

void CCodecImage::ClearRowPadding()
{
    if (IsNull()) return;
    const std::int64_t bits = static_cast<std::int64_t>(Width()) * m_pImage->depth();
    const auto full = static_cast<std::size_t>(bits / 8);
    const int rest = static_cast<int>(bits % 8);
    const auto stride = static_cast<std::size_t>(m_pImage->bytesPerLine());
    const std::size_t used = full + (rest ? 1 : 0);
    if (used >= stride && rest == 0) return;
    for (int y = 0; y < Height(); ++y) {
        std::uint8_t* row = m_pImage->scanLine(y);
        if (rest) row[full] &= static_cast<std::uint8_t>(0xFF << (8 - rest));
        if (used < stride) std::memset(row + used, 0, stride - used);
    }
}
