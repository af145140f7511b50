// Caption rasters: every caption of the plaque drawn again at the plaque
// image's own resolution, black on white without smoothing, into an 8-bit
// work file TEMP/CTMP__nn.TMP (nn the caption number with at least two
// digits: 01 .. 99, 100, ...), with the box it covers on the plaque.
//
// A work file is an uncompressed 8-bit BMP: a 1078-byte header (file and
// information headers, then the program's 256-entry colour table as it
// stands) and the pixel rows from byte 1079 (1-based), bottom row first,
// each w bytes padded with zeros to a multiple of 4. A pixel byte is the
// blue byte of the drawn picture: 0 where the text is black (the ink), 255
// on the background. The builders of the finished plaque walk the plaque
// from the bottom row up and read the caption rows that fall on each one;
// only byte 0 marks the plaque.
//
// The files of one build belong to a CCaptionRasters: they stay open while
// it lives and are closed and deleted when it is released or destroyed,
// also after a failure.
#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// One caption as the plaque holds it. Places and sizes are plaque units:
// the plaque image's pixel grid, x from 1 at the left, y from 1 at the
// bottom (the top edge has the larger y).
struct PlaqueCaption {
    QString Text;             // lines separated by CR LF; empty: a deleted caption
    QString FontName;
    bool Bold = false;
    bool Italic = false;
    double FontSize = 8;      // points, on the screen over the plaque view
    int ColourChoice = 0;     // 0 the first plaque colour, 1 the second
    int Alignment = 2;        // 0 left, 1 right, 2 centre
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
};

// The lines of a caption and their widths in the measuring surface's units.
struct CaptionLines {
    std::vector<QString> Lines;
    std::vector<std::int32_t> Widths;   // each rounded to a whole number, halves to even
    float Widest = 0;
};

// Splits the text at each carriage return (a line feed right after it is
// skipped); an empty line is kept as one space; a text ending with a line
// break has no empty last line. measure gives a line's width.
CaptionLines SplitCaptionLines(const QString& text, const std::function<double(const QString&)>& measure);

// The plaque rows and columns a caption's raster covers, and its colour.
struct CaptionBox {
    std::int32_t BottomRow = 0;     // round(top - height + 1 - 3)
    std::int32_t TopRow = 0;        // round(top + 3)
    std::int32_t LeftColumn = 0;    // round(left - M), may lie below 1
    std::int32_t Width = 0;         // round(2 M + width), the raster's width
    std::int32_t ColourChoice = 0;  // 0 or 1
};
// The box for the caption with margin M (the width of "W" in its font at
// image resolution).
CaptionBox CaptionBoxOf(const PlaqueCaption& caption, float margin);

// The font of a caption at a size, drawn without smoothing.
QFont CaptionFont(const PlaqueCaption& caption, double pointSize);

// The work file name of caption number k: "CTMP__01.TMP", "CTMP__100.TMP".
std::string CaptionFileName(int k);

constexpr std::int32_t kCaptionDataStart = 1079;   // 1-based position of the first pixel row
constexpr std::int32_t kCaptionHeaderBytes = 1078;

class CCaptionRasters {
public:
    CCaptionRasters() = default;
    ~CCaptionRasters() { Release(); }
    CCaptionRasters(const CCaptionRasters&) = delete;
    CCaptionRasters& operator=(const CCaptionRasters&) = delete;

    // Draws every caption with a non-empty text, in order, into its work
    // file in tempFolder (ending with '/'). scale is image pixels per screen
    // pixel across the plaque view; screenDpi the screen's pixels per inch
    // (the caption's points become screen pixels at that rate before the
    // scale); palette the 8-bit colour table written into each file. The
    // captions are numbered 1..Count() in the order kept. On any failure
    // every file made so far is closed and deleted, Count() is 0 and error
    // holds the message; true when every caption has its file.
    bool Rasterize(const std::vector<PlaqueCaption>& captions, double scale, double screenDpi,
                   const std::string& tempFolder, const std::array<std::uint32_t, 256>& palette, std::string& error);

    int Count() const { return static_cast<int>(m_files.size()); }
    // Caption k, 1..Count().
    const CaptionBox& Box(int k) const { return m_files[static_cast<std::size_t>(k - 1)].box; }
    const std::string& FilePath(int k) const { return m_files[static_cast<std::size_t>(k - 1)].path; }
    std::int32_t Stride(int k) const { return m_files[static_cast<std::size_t>(k - 1)].stride; }
    std::int32_t Rows(int k) const { return m_files[static_cast<std::size_t>(k - 1)].rows; }

    // Row `row` (1 = the bottom row) of caption k's work file into buffer,
    // `size` bytes from its stored place. Rows outside the file, and any
    // bytes the file does not hold, read as background (255), never as ink.
    void ReadCaptionRow(int k, std::int32_t row, std::uint8_t* buffer, std::size_t size) const;

    // Closes and deletes every work file; Count() becomes 0.
    void Release();

private:
    struct WorkFile {
        std::string path;
        std::FILE* file = nullptr;
        CaptionBox box;
        std::int32_t stride = 0;
        std::int32_t rows = 0;
    };
    bool WriteCaption(const PlaqueCaption& caption, double scale, double screenDpi, const std::string& tempFolder,
                      const std::array<std::uint32_t, 256>& palette);

    std::vector<WorkFile> m_files;
};

extern const char* const kCaptionFailedTitle;
