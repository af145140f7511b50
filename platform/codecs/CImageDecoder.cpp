#include "CImageDecoder.h"

#include "BmpFormat.h"
#include "ImageFileChecks.h"
#include "NvProgress.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Depth reported for a pixel format the reader announces.
int ReportedDepth(QImage::Format f)
{
    switch (f) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8: return 8;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
    case QImage::Format_RGB444:
    case QImage::Format_ARGB4444_Premultiplied: return 16;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGB666:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30: return 24;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied: return 32;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4: return 48;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied: return 64;
    default: return 0;
    }
}

// What a BMP's information header states of its pixels.
struct CBmpHead {
    int depth = 0;                 // 1, 4, 8, 16, 24 or 32; 0 for anything else
    bool runLength = false;        // coded in runs (8 or 4 bits a pixel)
};

// A BMP states its depth in its header; the reader widens 4, 16 and 32-bit
// files to other layouts, so the header is asked directly.
CBmpHead ReadBmpHead(const std::string& path)
{
    CBmpHead out;
    QFile f(ToQ(path));
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray head = f.read(34);
    if (head.size() < 30 || head[0] != 'B' || head[1] != 'M') return out;
    auto u16 = [&](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(head[at])) |
               (static_cast<unsigned>(static_cast<unsigned char>(head[at + 1])) << 8);
    };
    const unsigned infoSize = u16(14) | (u16(16) << 16);
    const unsigned bits = infoSize == 12 ? u16(24) : (infoSize >= 16 ? u16(28) : 0);
    switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: out.depth = static_cast<int>(bits); break;
    default: break;
    }
    if (infoSize >= 20 && head.size() >= 34) {
        const unsigned compression = u16(30) | (u16(32) << 16);
        out.runLength = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    }
    return out;
}

// Whether the file states its resolution. Qt's readers give a picture
// without one the display's resolution, which differs between machines; the
// import takes such a picture at 96 dpi everywhere instead. Each check reads
// only the few header bytes it needs and gives up on anything malformed.
bool StatesResolution(const std::string& path, const QByteArray& format)
{
    QFile f(ToQ(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    auto u8 = [](const QByteArray& b, int at) { return static_cast<unsigned>(static_cast<unsigned char>(b[at])); };
    if (format == "bmp") {
        const QByteArray head = f.read(46);
        if (head.size() < 46) return false;
        return (u8(head, 38) | u8(head, 39) | u8(head, 40) | u8(head, 41)) != 0 &&
               (u8(head, 42) | u8(head, 43) | u8(head, 44) | u8(head, 45)) != 0 && u8(head, 41) < 0x80 &&
               u8(head, 45) < 0x80;
    }
    if (format == "png") {
        // Chunks up to the first image data: a pHYs chunk in metres.
        if (!f.seek(8)) return false;
        for (int i = 0; i < 64; ++i) {
            const QByteArray chunk = f.read(8);
            if (chunk.size() < 8) return false;
            const quint32 length = (u8(chunk, 0) << 24) | (u8(chunk, 1) << 16) | (u8(chunk, 2) << 8) | u8(chunk, 3);
            const QByteArray type = chunk.mid(4, 4);
            if (type == "IDAT" || type == "IEND") return false;
            if (type == "pHYs") {
                const QByteArray data = f.read(9);
                return data.size() == 9 && u8(data, 8) == 1;
            }
            if (length > 0x7FFFFFFFu || !f.seek(f.pos() + static_cast<qint64>(length) + 4)) return false;
        }
        return false;
    }
    if (format == "jpeg") {
        // The JFIF header's density in dots per inch or per centimetre.
        const QByteArray head = f.read(18);
        return head.size() == 18 && u8(head, 0) == 0xFF && u8(head, 1) == 0xD8 && u8(head, 2) == 0xFF &&
               u8(head, 3) == 0xE0 && head.mid(6, 5) == QByteArray("JFIF\0", 5) &&
               (u8(head, 13) == 1 || u8(head, 13) == 2) && (u8(head, 14) | u8(head, 15)) != 0 &&
               (u8(head, 16) | u8(head, 17)) != 0;
    }
    if (format == "tiff") {
        // Both resolution tags in the first directory, and a unit.
        const QByteArray head = f.read(8);
        if (head.size() < 8) return false;
        const bool le = head[0] == 'I';
        auto get = [&](const QByteArray& b, int at, int n) {
            quint32 v = 0;
            for (int k = 0; k < n; ++k) v |= u8(b, at + (le ? k : n - 1 - k)) << (8 * k);
            return v;
        };
        if (!f.seek(get(head, 4, 4))) return false;
        const QByteArray count = f.read(2);
        if (count.size() < 2) return false;
        const quint32 n = get(count, 0, 2);
        const QByteArray entries = f.read(static_cast<qint64>(n) * 12);
        if (entries.size() < static_cast<qsizetype>(n) * 12) return false;
        bool x = false, y = false;
        int unit = 2;                                     // inches unless stated
        for (quint32 i = 0; i < n; ++i) {
            const int tag = static_cast<int>(get(entries, static_cast<int>(12 * i), 2));
            if (tag == 282) x = true;
            if (tag == 283) y = true;
            if (tag == 296) unit = static_cast<int>(get(entries, static_cast<int>(12 * i + 8), 2));
        }
        return x && y && (unit == 2 || unit == 3);
    }
    return false;
}

// The file as the decoder reads it, telling a progress sink how far the
// reading has got (per mille of the file's size, each position once) and
// refusing to read more once the sink's cancel request is set: the decoder
// then fails as on a read error.
class CWatchedFile : public QFile {
public:
    CWatchedFile(const QString& name, CProgressSink& progress) : QFile(name), m_progress(progress) {}
    bool Stopped() const { return m_bStopped; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_bStopped || m_progress.IsCancelRequested()) {
            m_bStopped = true;
            return -1;
        }
        const qint64 got = QFile::readData(data, maxSize);
        if (got > 0) {
            m_nRead += got;
            const qint64 total = size();
            const int position = total > 0 ? static_cast<int>(std::min<qint64>(m_nRead, total) * 1000 / total) : 0;
            if (position != m_nReported) m_progress.ReportProgress(m_nReported = position);
        }
        return got;
    }

private:
    CProgressSink& m_progress;
    qint64 m_nRead = 0;
    int m_nReported = -1;
    bool m_bStopped = false;
};

// Bytes the decoded picture needs at the reader's format, at least 32 bits
// a pixel where the caller widens it.
std::uint64_t DecodedBytes(int width, int height, QImage::Format f, bool widenTo32)
{
    int bits = QImage::toPixelFormat(f).bitsPerPixel();
    if (bits <= 0) bits = 32;
    if (widenTo32 && bits < 32) bits = 32;
    const auto stride = static_cast<std::uint64_t>(RowStride(width, bits));
    return stride * static_cast<std::uint64_t>(height);
}

}  // namespace

CImageDecoder::CImageDecoder(std::string path) : m_strPath(std::move(path)) {}

void CImageDecoder::SetAllocationLimitMB(int megabytes) { m_nLimitMB = megabytes < 1 ? 1 : megabytes; }

bool CImageDecoder::Fail(const std::string& why)
{
    m_strError = why;
    return false;
}

bool CImageDecoder::ReadInfo(CImageFileInfo& info)
{
    m_strError.clear();
    m_strWarning.clear();
    m_bMayBeIncomplete = false;
    const QFileInfo fi(ToQ(m_strPath));
    if (!fi.exists() || !fi.isFile()) return Fail("The image file \"" + m_strPath + "\" does not exist.");
    QImageReader reader(ToQ(m_strPath));
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return Fail("\"" + m_strPath + "\" is not a TIFF, JPEG, PNG or BMP image that can be read.");
    const QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "jpeg" && format != "png" && format != "tiff")
        return Fail("\"" + m_strPath + "\" is a " + format.toUpper().toStdString() +
                    " image; only TIFF, JPEG, PNG and BMP images can be opened.");
    // A BMP's header is looked at here already: a reader takes some
    // impossible ones, or none, without saying why.
    if (format == "bmp") {
        const CImageFileCheck check = CheckImageFile(m_strPath, "bmp");
        if (check.result == CImageFileCheck::kTruncated || check.result == CImageFileCheck::kRefused)
            return Fail("The image in \"" + m_strPath + "\" cannot be read. " + check.reason);
    }
    QSize size = reader.size();
    // A BMP stored top row first states a negative height; its size is the
    // header's, made positive.
    if (format == "bmp" && size.height() < 0 && size.height() > INT_MIN) size.setHeight(-size.height());
    if (!size.isValid() || size.width() < 1 || size.height() < 1) {
        // A file cut off before its size is told as such.
        const CImageFileCheck check = CheckImageFile(m_strPath, format.toStdString());
        if (check.result != CImageFileCheck::kSound)
            return Fail("The image in \"" + m_strPath + "\" cannot be read. " + check.reason);
        return Fail("The size of the image in \"" + m_strPath + "\" cannot be read.");
    }
    CImageFileInfo out;
    out.format = format.toStdString();
    out.width = size.width();
    out.height = size.height();
    out.bitsPerPixel = format == "bmp" ? ReadBmpHead(m_strPath).depth : ReportedDepth(reader.imageFormat());
    info = out;
    return true;
}

bool CImageDecoder::Read(CCodecImage& image, int depth)
{
    CImageFileInfo info;
    if (!ReadInfo(info)) return false;
    if (depth != 0 && depth != 32) return Fail("A picture can be read at its own depth or at 32 bits only.");

    // The file's own structure first (a BMP's was looked at by ReadInfo): a
    // file cut short, or with impossible headers, never reaches the
    // decoder, which would take some of them without a word.
    const CImageFileCheck check = info.format == "bmp" ? CImageFileCheck() : CheckImageFile(m_strPath, info.format);
    if (check.result == CImageFileCheck::kTruncated || check.result == CImageFileCheck::kRefused)
        return Fail("The image in \"" + m_strPath + "\" cannot be read. " + check.reason);

    m_bStopped = false;
    std::unique_ptr<CWatchedFile> watched;
    if (m_pProgress) {
        watched = std::make_unique<CWatchedFile>(ToQ(m_strPath), *m_pProgress);
        if (!watched->open(QIODevice::ReadOnly))
            return Fail("The image file \"" + m_strPath + "\" cannot be opened for reading.");
    }
    QImageReader reader;
    if (watched) reader.setDevice(watched.get());
    else reader.setFileName(ToQ(m_strPath));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    // Pages are counted before anything else is asked of the reader: the
    // TIFF reader counts one page once it has looked at the first.
    const int pages = info.format == "tiff" ? reader.imageCount() : 1;
    const std::uint64_t need = DecodedBytes(info.width, info.height, reader.imageFormat(), depth == 32);
    const std::uint64_t limit = static_cast<std::uint64_t>(m_nLimitMB) << 20;
    if (need > limit) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "The image is too large to open: %d x %d pixels need %llu MB of memory, more than the "
                      "limit of %d MB.",
                      info.width, info.height, static_cast<unsigned long long>((need + (1u << 20) - 1) >> 20),
                      m_nLimitMB);
        return Fail(text);
    }
    // The reader's own guard, for what the header did not announce.
    QImageReader::setAllocationLimit(m_nLimitMB);

    QImage img;
    // Run-length codes need not reach every pixel: an early end of the
    // picture, an end of a row before its last pixel or a jump leaves pixels
    // the file does not give, and the reader leaves them as it finds them.
    // They start as the first colour of the table, as a blank bitmap does:
    // the reader decodes into a picture handed to it when its size and
    // format are the ones it would make.
    if (info.format == "bmp" && ReadBmpHead(m_strPath).runLength) {
        img = QImage(info.width, info.height, reader.imageFormat());
        if (img.isNull()) return Fail("There is not enough memory to read the image in \"" + m_strPath + "\".");
        img.fill(0);
    }
    const bool read = reader.read(&img) && !img.isNull();
    // Stopped part way: whatever the reader made of the part it had is
    // dropped (some readers end a cut stream as if it were whole).
    if (watched && watched->Stopped()) {
        m_bStopped = true;
        return Fail("The reading of the image in \"" + m_strPath + "\" was stopped.");
    }
    if (!read) {
        if (check.result == CImageFileCheck::kMayBeIncomplete)
            return Fail("The image in \"" + m_strPath + "\" cannot be read. " + check.reason);
        return Fail("The image in \"" + m_strPath + "\" cannot be read: " + reader.errorString().toStdString() + ".");
    }
    if (img.width() != info.width || img.height() != info.height)
        return Fail("The image in \"" + m_strPath + "\" cannot be read: its size differs from its header's.");

    QImage::Format target = QImage::Format_Invalid;
    if (depth == 32) {
        target = img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    } else {
        switch (img.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: target = QImage::Format_Mono; break;
        case QImage::Format_Indexed8: target = QImage::Format_Indexed8; break;
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16: target = QImage::Format_Grayscale8; break;
        default:
            if (img.hasAlphaChannel()) target = QImage::Format_ARGB32;
            else if (info.bitsPerPixel == 32) target = QImage::Format_RGB32;
            else target = QImage::Format_BGR888;
            break;
        }
    }
    if (img.format() != target) {
        QImage converted = img.convertToFormat(target);
        if (converted.isNull()) return Fail("There is not enough memory to convert the image in \"" + m_strPath + "\".");
        converted.setDotsPerMeterX(img.dotsPerMeterX());
        converted.setDotsPerMeterY(img.dotsPerMeterY());
        img.swap(converted);
    }
    // One-bit pictures come with the darker colour as entry 0, the engine's
    // order (a set bit is the lighter colour); some readers hand them over
    // the other way round.
    if (img.format() == QImage::Format_Mono && img.colorCount() == 2 && qGray(img.color(0)) > qGray(img.color(1))) {
        const QRgb first = img.color(0);
        img.setColor(0, img.color(1));
        img.setColor(1, first);
        // The bits after the last pixel of a row stay clear.
        const qsizetype used = (img.width() + 7) / 8;
        const uchar lastMask = static_cast<uchar>(0xFF << ((8 - img.width() % 8) % 8));
        for (int y = 0; y < img.height(); ++y) {
            uchar* row = img.scanLine(y);
            for (qsizetype i = 0; i < used; ++i) row[i] = static_cast<uchar>(~row[i]);
            row[used - 1] &= lastMask;
        }
    }
    // A picture that states no resolution, or a nonsensical one, is taken
    // at 96 dpi.
    if (img.dotsPerMeterX() <= 0 || img.dotsPerMeterY() <= 0 || !StatesResolution(m_strPath, info.format.c_str())) {
        img.setDotsPerMeterX(CCodecImage::kDefaultDotsPerMeter);
        img.setDotsPerMeterY(CCodecImage::kDefaultDotsPerMeter);
    }
    CCodecImage result;
    if (!result.Adopt(std::move(img))) return Fail("The image in \"" + m_strPath + "\" has an unexpected layout.");
    result.SetSourceBitsPerPixel(info.bitsPerPixel);
    image = std::move(result);
    m_bMayBeIncomplete = check.result == CImageFileCheck::kMayBeIncomplete;
    if (m_bMayBeIncomplete)
        m_strWarning = "The picture may be incomplete. " + check.reason;
    else if (pages > 1)
        m_strWarning = "The TIFF file holds " + std::to_string(pages) + " pages; only the first page was read.";
    return true;
}
