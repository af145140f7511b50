/*
 * Turns the plaque's captions into 8-bit bitmap files, one for each non-empty text, and reads them
 * back row by row. Rasterize passes each caption to WriteCaption, which sizes the raster with
 * CaptionBoxOf, paints the lines that SplitCaptionLines cut and measured, and writes the file. The
 * list of open files is the only state kept: its length gives the next file number, and
 * ReadCaptionRow reads through its handles until Release closes and deletes the files.
 */
#include "CaptionRaster.h"

#include "NvBytes.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

const char* const kCaptionFailedTitle = "Captions Not Drawn";

namespace {

// Halves to even, as the box table rounds.
std::int32_t RoundEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

std::string FailureText(const std::string& path)
{
    return "The caption could not be drawn into the file " + path +
           ".  Check that the disk has free space and try again.";
}

// A caption raster is at most this many pixels on each side.
constexpr std::int32_t kMaxRasterSide = 32767;

}  // namespace

// Walks from one carriage return to the next: A, CR, LF, B gives two lines, while A, CR, LF gives
// only A because nothing follows the break. An empty text gives one line holding a space. A line
// feed with no carriage return before it does not split.
CaptionLines SplitCaptionLines(const QString& text, const std::function<double(const QString&)>& measure)
{
    CaptionLines out;
    const auto add = [&](const QString& line) {
        const QString stored = line.isEmpty() ? QStringLiteral(" ") : line;
        const std::int32_t width = RoundEven(measure(stored));
        out.Lines.push_back(stored);
        out.Widths.push_back(width);
        out.Widest = std::max(out.Widest, static_cast<float>(width));
    };
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = text.indexOf(QChar(13), start);
        if (cr < 0) {
            add(text.mid(start));
            return out;
        }
        add(text.mid(start, cr - start));
        start = cr + 1;
        if (start >= text.size()) return out;
        if (text[start] == QChar(10)) {
            ++start;
            if (start >= text.size()) return out;
        }
    }
}

// With Top 100, Height 20, Left 50, Width 60 and margin 8 the box is rows 78 to 103, column 42 on,
// 76 wide. These 26 rows are the caption's height plus 3 above and 3 below, which WriteCaption
// must match.
CaptionBox CaptionBoxOf(const PlaqueCaption& caption, float margin)
{
    CaptionBox b;
    b.BottomRow = RoundEven(static_cast<double>(caption.Top) - caption.Height + 1 - 3);
    b.TopRow = RoundEven(static_cast<double>(caption.Top) + 3);
    b.LeftColumn = RoundEven(static_cast<double>(caption.Left) - margin);
    b.Width = RoundEven(2.0 * margin + caption.Width);
    b.ColourChoice = caption.ColourChoice != 0 ? 1 : 0;
    return b;
}

// Smoothing is off so that no grey edge pixels arise, since only byte 0 counts as ink. A size of
// zero or less becomes 1 because Qt refuses such point sizes.
QFont CaptionFont(const PlaqueCaption& caption, double pointSize)
{
    QFont font(caption.FontName);
    font.setPointSizeF(pointSize > 0 ? pointSize : 1);
    font.setBold(caption.Bold);
    font.setItalic(caption.Italic);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

std::string CaptionFileName(int k)
{
    std::string number = std::to_string(k);
    if (number.size() < 2) number.insert(0, "0");
    return "CTMP__" + number + ".TMP";
}

bool CCaptionRasters::Rasterize(const std::vector<PlaqueCaption>& captions, double scale, double screenDpi,
                                const std::string& tempFolder, const std::array<std::uint32_t, 256>& palette,
                                std::string& error)
{
    // File numbers start again at 01, so the files of an earlier build must be closed and deleted
    // first.
    Release();
    error.clear();
    for (const PlaqueCaption& caption : captions) {
        // An empty caption uses up no number: if the second of three is empty, the third becomes
        // raster 2.
        if (caption.Text.isEmpty()) continue;
        if (!WriteCaption(caption, scale, screenDpi, tempFolder, palette)) {
            error = FailureText(tempFolder + CaptionFileName(Count() + 1));
            Release();
            return false;
        }
    }
    return true;
}

bool CCaptionRasters::WriteCaption(const PlaqueCaption& caption, double scale, double screenDpi,
                                   const std::string& tempFolder, const std::array<std::uint32_t, 256>& palette)
{
    // The drawing surface: white, at the screen's resolution, so the
    // caption's points scaled by the view's factor land in image pixels.
    const QFont font = CaptionFont(caption, caption.FontSize * scale);
    // The margin is needed before the surface can be sized, so this one-pixel image stands in as
    // the device that gives the font its resolution.
    QImage probe(1, 1, QImage::Format_RGB888);
    // Qt takes dots per metre: 96 per inch gives 3780.
    const int dotsPerMeter = static_cast<int>(std::lround(screenDpi / 0.0254));
    probe.setDotsPerMeterX(dotsPerMeter);
    probe.setDotsPerMeterY(dotsPerMeter);
    const QFontMetricsF metrics(font, &probe);
    const float margin = static_cast<float>(metrics.horizontalAdvance(QStringLiteral("W")));

    WorkFile work;
    work.box = CaptionBoxOf(caption, margin);
    const std::int32_t w = work.box.Width;
    // The 6 extra rows are the 3 below and 3 above in CaptionBoxOf; the text therefore starts at y
    // = 3.
    const std::int32_t h = RoundEven(static_cast<double>(caption.Height) + 6);
    if (w < 1 || h < 1 || w > kMaxRasterSide || h > kMaxRasterSide) return false;

    QImage surface(w, h, QImage::Format_RGB888);
    if (surface.isNull()) return false;
    surface.setDotsPerMeterX(dotsPerMeter);
    surface.setDotsPerMeterY(dotsPerMeter);
    surface.fill(Qt::white);
    {
        // The painter lives only in this block, so painting has ended before the pixels are read.
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetricsF onSurface(font, &surface);
        const CaptionLines lines =
            SplitCaptionLines(caption.Text, [&](const QString& s) { return onSurface.horizontalAdvance(s); });
        double y = 3;
        for (std::size_t j = 0; j < lines.Lines.size(); ++j) {
            const double wj = lines.Widths[j];
            // Lines align within the widest line, not the caption's width. With Widest 80, margin
            // 10 and a line of 50, x is 10 for left, 40 for right and 25 for centre.
            double x = margin;
            if (caption.Alignment == 1) x = lines.Widest + margin - wj;
            else if (caption.Alignment == 2) x = (lines.Widest - wj) / 2 + margin;
            // drawText places the baseline, so the ascent is added to the line's top.
            painter.drawText(QPointF(x, y + onSurface.ascent()), lines.Lines[j]);
            y += onSurface.height();
        }
    }

    // The 8-bit work file: headers, the colour table, then the blue byte of
    // each pixel, bottom row first.
    work.path = tempFolder + CaptionFileName(Count() + 1);
    // Rounds up to a multiple of 4: widths 9 to 12 all give 12. Stride and rows must be set before
    // the entry is copied into the list, because ReadCaptionRow works from that copy.
    work.stride = 4 * ((w + 3) / 4);
    work.rows = h;
    std::error_code ec;
    std::filesystem::remove(work.path, ec);
    work.file = std::fopen(work.path.c_str(), "w+b");
    if (!work.file) return false;
    m_files.push_back(work);   // from here on Release closes and deletes it

    const std::uint32_t imageSize = static_cast<std::uint32_t>(work.stride) * static_cast<std::uint32_t>(h);
    // Fields not set below stay 0, which in a BMP means no compression and a full colour table.
    // The size is 14 + 40 + 256 * 4 = 1078.
    std::vector<std::uint8_t> header(kCaptionHeaderBytes, 0);
    header[0] = 'B';
    header[1] = 'M';
    nv::PutU32(header.data() + 2, imageSize + kCaptionHeaderBytes);
    nv::PutU32(header.data() + 10, kCaptionHeaderBytes);
    nv::PutU32(header.data() + 14, 40);
    nv::PutI32(header.data() + 18, w);
    nv::PutI32(header.data() + 22, h);
    nv::PutU16(header.data() + 26, 1);
    nv::PutU16(header.data() + 28, 8);
    nv::PutU32(header.data() + 34, imageSize);
    nv::PutI32(header.data() + 38, dotsPerMeter);
    nv::PutI32(header.data() + 42, dotsPerMeter);
    for (int i = 0; i < 256; ++i) nv::PutU32(header.data() + 54 + 4 * i, palette[static_cast<std::size_t>(i)]);
    std::FILE* f = m_files.back().file;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(work.stride), 0);
    // A positive height in the header means bottom row first, so r = 1 takes the last scan line, h
    // - 1.
    for (std::int32_t r = 1; r <= h && ok; ++r) {
        const std::uint8_t* pixels = surface.constScanLine(h - r);
        for (std::int32_t x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = pixels[3 * x + 2];   // blue
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // Flushing here makes a full disk show up as a failed caption and not as missing rows later.
    return ok && std::fflush(f) == 0;
}

void CCaptionRasters::ReadCaptionRow(int k, std::int32_t row, std::uint8_t* buffer, std::size_t size) const
{
    // Filling with background first means that every early return leaves no ink in the buffer.
    std::memset(buffer, 255, size);
    if (k < 1 || k > Count()) return;
    const WorkFile& work = m_files[static_cast<std::size_t>(k - 1)];
    if (row < 1 || row > work.rows || !work.file) return;
    // With a stride of 12, row 1 starts at offset 1078 and row 3 at 1102.
    const long position = static_cast<long>(row - 1) * work.stride + (kCaptionDataStart - 1);
    if (std::fseek(work.file, position, SEEK_SET) != 0) return;
    // The stored padding is 0, the same value as ink, so a caller should judge only the first
    // Width bytes of the box.
    const std::size_t wanted = std::min(size, static_cast<std::size_t>(work.stride));
    const std::size_t got = std::fread(buffer, 1, wanted, work.file);
    std::memset(buffer + got, 255, wanted - got);
}

void CCaptionRasters::Release()
{
    // Each file is closed before it is removed, since Windows does not delete a file this program
    // still holds open.
    for (WorkFile& work : m_files) {
        if (work.file) std::fclose(work.file);
        work.file = nullptr;
        std::error_code ec;
        std::filesystem::remove(work.path, ec);
    }
    m_files.clear();
}
