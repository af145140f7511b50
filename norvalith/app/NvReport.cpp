#include "NvReport.h"

#include "CAppEnvironment.h"
#include "CDibImage.h"
#include "CDlgComments.h"
#include "CNVDoc.h"
#include "CSessionPanes.h"
#include "CStringTable.h"
#include "NvCp1252.h"
#include "NvDibImage.h"
#include "NvFormat.h"
#include "NvGcodeExport.h"
#include "NvGcodeText.h"
#include "NvRound.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// Ids of the report's texts.
namespace Id {
constexpr int Version = 5087, Title = 5088, SimulationImage = 5090, InputImage = 5091, ImagePath = 5092,
              ResizedImage = 5093, ActualFileSize = 5094, Dpi = 5095, ImageSize = 5096, OriginalPath = 5097,
              Uncompressed = 5100, BitsPerPixel = 5101, ProcessParameters = 5104, MaterialType = 5105,
              EngravingMaterial = 5106, GrayAdjust = 5107, EdgeEnhance = 5108, Screen = 5109,
              ImageScreenMix = 5110, Simulation = 5111, TimeEstimate = 5113, Black = 5114, White = 5115,
              Gamma = 5116, Extent = 5117, Strength = 5118, EdDensity = 5119, NoiseGain = 5120,
              ScreenWeight = 5121, ImageWeight = 5122, Threshold = 5123, ThreshValue = 5124, Power = 5125,
              Speed = 5126, Mirrored = 5127, Polarity = 5128, EngraverSpecs = 5129, EngraverType = 5130,
              MachinePower = 5131, Lens = 5132, EngravingDpi = 5133, MaxSpeed = 5134, ActualSpeed = 5135,
              TurnTime = 5136, Watts = 5144, DotsPerInch = 5145, InchesPerSec = 5146, SecPerTurn = 5147,
              Sec = 5148, Inches = 5149, Comments = 5150, HorzTime = 5165, VertTime = 5166, Min = 5167;
}  // namespace Id

std::string Str(int id) { return CStringTable::App().Get(id); }

// The rounding multiply-divide of the report's margins: a × b ÷ c rounded
// half away from zero (0 for c = 0).
int MulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    const std::int64_t n = static_cast<std::int64_t>(a) * b;
    const std::int64_t q = (std::llabs(n) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<std::int64_t>(c)));
    return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}

int Trunc(double v) { return TruncToInt(v); }

const char* OnOff(int v) { return v ? "ON" : "OFF"; }

// Pixel bytes as the report counts them: (bits per pixel ÷ 8) × w × h, in
// 64 bits (a large photograph passes 4 GiB).
std::uint64_t Uncompressed(int bpp, int w, int h)
{
    if (bpp <= 0 || w <= 0 || h <= 0) return 0;
    return static_cast<std::uint64_t>(bpp / 8) * static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
}

std::string TrimCrLf(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(separator, start);
        if (at == std::string::npos) {
            fields.push_back(s.substr(start));
            return fields;
        }
        fields.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

// The report reads every character the comments box holds.
static_assert(kReportCommentChars >= CDlgComments::kMaxChars);

// The comments as far as the report reads them: their start up to
// kReportCommentChars characters ("\r\n" one), ended between whole
// characters (never inside a UTF-8 sequence, a "\r\n" or a character with
// its combining marks). A session may keep megabytes of comments; what
// prints is a few lines of them, and measuring the rest would hold the
// program for seconds.
std::string CommentsStart(const std::string& comments)
{
    std::size_t end = 0, chars = 0;
    for (; end < comments.size(); ++end) {
        const auto byte = static_cast<unsigned char>(comments[end]);
        if ((byte & 0xC0u) == 0x80u) continue;
        if (byte == '\n' && end > 0 && comments[end - 1] == '\r') continue;
        if (chars == static_cast<std::size_t>(kReportCommentChars)) break;
        ++chars;
    }
    if (end == comments.size()) return comments;
    // Whether the cut ends a character with its marks depends on the
    // character after it: back to that character's start where it does not.
    std::size_t next = end + 1;
    while (next < comments.size() && (static_cast<unsigned char>(comments[next]) & 0xC0u) == 0x80u) ++next;
    const QString text = QString::fromUtf8(comments.data(), static_cast<qsizetype>(next));
    const qsizetype cut = QString::fromUtf8(comments.data(), static_cast<qsizetype>(end)).size();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(cut);
    if (characters.isAtBoundary()) return comments.substr(0, end);
    const qsizetype start = std::max<qsizetype>(0, characters.toPreviousBoundary());
    const std::size_t marks = static_cast<std::size_t>(text.mid(start, cut - start).toUtf8().size());
    return comments.substr(0, end - std::min(marks, end));
}

// A word wider than the wrap width in pieces that each fill a line: the
// most whole characters (with their combining marks) that measure no
// wider, one at least; at most `most` pieces, from the word's start.
std::vector<std::string> BreakWord(const std::string& word, const CReportMeasure& measure, int wrapWidth,
                                   std::size_t most)
{
    const QString text = QString::fromStdString(word);
    std::vector<qsizetype> ends;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) ends.push_back(at);
    std::vector<std::string> pieces;
    qsizetype start = 0;
    std::size_t first = 0;
    while (first < ends.size() && pieces.size() < most) {
        const auto fits = [&](std::size_t last) {
            return measure(text.mid(start, ends[last] - start).toStdString()).cx <= wrapWidth;
        };
        // The last character that fits: steps that double from the first,
        // then halves between the last that fits and the first that does
        // not, so a piece costs a few measures of about its own length.
        std::size_t fit = first;
        if (fits(first)) {
            std::size_t over = ends.size();
            for (std::size_t step = 1; fit + step < ends.size(); step *= 2) {
                if (!fits(fit + step)) {
                    over = fit + step;
                    break;
                }
                fit += step;
            }
            while (over - fit > 1) {
                const std::size_t mid = fit + (over - fit) / 2;
                if (fits(mid))
                    fit = mid;
                else
                    over = mid;
            }
        }
        pieces.push_back(text.mid(start, ends[fit] - start).toStdString());
        start = ends[fit];
        first = fit + 1;
    }
    return pieces;
}

// The blocks of the report, in the order they print: the images with
// their captions, the image facts, the process parameters, the engraver's
// specifications, then each line of the comments.
enum Block { BlockHeader = -1, BlockImages = 0, BlockFacts, BlockParameters, BlockEngraver, BlockComments };

// A block's part of a sheet: how far down it reaches and what it holds.
struct Unit {
    int top = 0, bottom = 0;
    std::vector<std::size_t> items;
    std::vector<std::size_t> lines;
    bool images = false;
    bool comment = false;
};

// The report laid out on one sheet as the page's own geometry puts it,
// with its blocks marked, and how wide the frame must be for its texts.
struct Sheet {
    CReportLayout layout;               // one page
    std::vector<std::size_t> header;    // the title, date and version
    std::vector<Unit> units;            // images, facts, parameters, engraver, comment lines
    int needWidth = 0;
};

// Adds items to a sheet, each to the block being built; measures the texts
// that must show whole (all but the paths and the comments, which the
// frame clips) to know how far right the sheet's texts reach.
class Page {
public:
    Page(Sheet& sheet, const CReportMeasure& measure) : m_sheet(sheet), m_measure(measure) {}

    void Begin(int block)
    {
        m_block = block;
        if (block >= 0) m_sheet.units.emplace_back();
    }
    Unit& Current() { return m_sheet.units.back(); }
    int Reach() const { return m_reach; }
    int Width(const std::string& text, int weight) const
    {
        if (!m_measure) return 0;
        const int cx = m_measure(text).cx;
        // Bold texts are measured in the regular face: a tenth more.
        return weight >= 700 ? cx + cx / 10 : cx;
    }

    void Text(const std::string& text, const CNvRect& box, const CReportLayout::Font& font, unsigned format,
              int weight, int underline = 0, bool whole = true)
    {
        ReportTextItem item;
        item.text = text;
        item.clip = box;
        item.position = CNvPoint{box.left, box.top};
        item.fontWidth = font.width;
        item.fontHeight = font.height;
        item.format = format;
        item.weight = weight;
        item.underline = underline;
        std::vector<ReportTextItem>& items = m_sheet.layout.pages[0].items;
        (m_block >= 0 ? Current().items : m_sheet.header).push_back(items.size());
        items.push_back(std::move(item));
        if (whole && m_block >= 0) m_reach = std::max(m_reach, box.left + Width(text, weight));
    }

    void Rule(int left, int right, int y)
    {
        std::vector<CReportLine>& lines = m_sheet.layout.pages[0].lines;
        Current().lines.push_back(lines.size());
        lines.push_back({{left, y}, {right, y}});
    }

private:
    Sheet& m_sheet;
    const CReportMeasure& m_measure;
    int m_block = BlockHeader;
    int m_reach = 0;
};

// The page's frame: half an inch from the sheet's sides and bottom, three
// quarters from its top.
CNvRect ReportFrame(const CPrinterCaps& caps)
{
    const int dpiX = caps.m_nLogPixelsX, dpiY = caps.m_nLogPixelsY;
    const int hx = MulDiv(500, dpiX, 1000), hy = MulDiv(500, dpiY, 1000), ty = MulDiv(750, dpiY, 1000);
    CNvRect F;
    F.left = hx - caps.m_nPhysicalOffsetX;
    F.top = ty - caps.m_nPhysicalOffsetY;
    F.right = caps.m_nHorzRes - (hx - (caps.m_nPhysicalWidth - caps.m_nHorzRes - caps.m_nPhysicalOffsetX));
    F.bottom = caps.m_nVertRes -
               std::max(0, hy - (caps.m_nPhysicalHeight - caps.m_nVertRes - caps.m_nPhysicalOffsetY));
    return F;
}

Sheet LayoutSheet(const CPrinterCaps& caps, const CReportSnapshot& s, const std::tm& now,
                  const CReportMeasure& measure, int maxImageSide);

}  // namespace

void NvAddReportStrings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CStringTable& t = CStringTable::App();
        const std::pair<int, const char*> texts[] = {
            {Id::Version, "Norvalith Version:  "},
            {Id::Title, "Norvalith Report"},
            {Id::SimulationImage, "Simulation Image"},
            {Id::InputImage, "Input Image"},
            {Id::ImagePath, "Image Path:"},
            {Id::ResizedImage, "Resized Image:"},
            {Id::ActualFileSize, "(Actual File Size)"},
            {Id::Dpi, "Dots/Inch (DPI)"},
            {Id::ImageSize, "Image Size:"},
            {Id::OriginalPath, "Original Image Path:"},
            {Id::Uncompressed, "(Uncompressed)"},
            {Id::BitsPerPixel, "Bits/Pixel:"},
            {Id::ProcessParameters, "Process Parameters"},
            {Id::MaterialType, "Material Type:"},
            {Id::EngravingMaterial, "Engraving Material:"},
            {Id::GrayAdjust, "Gray Adjust:"},
            {Id::EdgeEnhance, "Edge Enhance:"},
            {Id::Screen, "Screen:"},
            {Id::ImageScreenMix, "Image/Screen Mix:"},
            {Id::Simulation, "Simulation:"},
            {Id::TimeEstimate, "Engraving Time Estimate:"},
            {Id::Black, "Black:"},
            {Id::White, "White:"},
            {Id::Gamma, "Gamma:"},
            {Id::Extent, "Extent:"},
            {Id::Strength, "Strength:"},
            {Id::EdDensity, "ED Density:"},
            {Id::NoiseGain, "Noise Gain:"},
            {Id::ScreenWeight, "Screen Weight:"},
            {Id::ImageWeight, "Image Weight:"},
            {Id::Threshold, "Threshold:"},
            {Id::ThreshValue, "Thresh Value:"},
            {Id::Power, "Power:"},
            {Id::Speed, "Speed:"},
            {Id::Mirrored, "Mirrored:"},
            {Id::Polarity, "Polarity:"},
            {Id::EngraverSpecs, "Engraver Specifications"},
            {Id::EngraverType, "Engraver Type:"},
            {Id::MachinePower, "Power:"},
            {Id::Lens, "Lens:"},
            {Id::EngravingDpi, "Engraving DPI:"},
            {Id::MaxSpeed, "Max Speed:"},
            {Id::ActualSpeed, "Actual Speed:"},
            {Id::TurnTime, "Turn Time:"},
            {Id::Watts, "watts"},
            {Id::DotsPerInch, "dots/inch"},
            {Id::InchesPerSec, "inches/sec"},
            {Id::SecPerTurn, "sec/turn"},
            {Id::Sec, "sec"},
            {Id::Inches, "inches"},
            {Id::Comments, "Engraver's Comments"},
            {Id::HorzTime, "Horz Time:"},
            {Id::VertTime, "Vert Time:"},
            {Id::Min, "min"},
        };
        for (const auto& [id, text] : texts) t.AddIfMissing(id, text);
    });
}

std::string NvReportDateText(const std::tm& now)
{
    static const char* const days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    const int wday = std::clamp(now.tm_wday, 0, 6), mon = std::clamp(now.tm_mon, 0, 11);
    const int hour = ((now.tm_hour % 12) + 12) % 12;
    return NvFormat("%s, %s %d, %d (%d:%02d %s)", days[wday], months[mon], now.tm_mday, now.tm_year + 1900,
                    hour == 0 ? 12 : hour, now.tm_min, now.tm_hour < 12 ? "AM" : "PM");
}

std::vector<std::string> NvWrapReportComments(const std::string& comments, const CReportMeasure& measure,
                                              int wrapWidth)
{
    const auto most = static_cast<std::size_t>(kReportMaxCommentLines);
    const std::string start = CommentsStart(comments);
    // The comments go on past what the report reads: text beyond the
    // characters it reads, or a line with text beyond the lines it prints.
    bool more = comments.find_first_not_of(" \t\r\n", start.size()) != std::string::npos;
    std::vector<std::string> lines;
    // A line that prints; past the last that prints, a line with text only
    // says that there is more, and the wrap stops there.
    const auto add = [&](std::string line) {
        if (lines.size() < most)
            lines.push_back(std::move(line));
        else if (line.find_first_not_of(' ') != std::string::npos)
            more = true;
    };
    for (const std::string& paragraph : Split(start, '\r')) {
        if (more && lines.size() >= most) break;
        if (measure(paragraph).cx <= wrapWidth) {
            add(TrimCrLf(paragraph));
            continue;
        }
        // Wrap at the word that crosses the limit: it stays on the line it
        // crossed, and the next line starts empty.
        std::string pending;
        int running = 0;
        // The line being built, less the blank after its last word and
        // less leading blanks; nothing when it holds no word.
        const auto endLine = [&] {
            if (!pending.empty() && pending.back() == ' ') pending.pop_back();
            const std::size_t first = pending.find_first_not_of(' ');
            if (first != std::string::npos) add(pending.substr(first));
            pending.clear();
            running = 0;
        };
        for (const std::string& field : Split(paragraph, ' ')) {
            if (more && lines.size() >= most) break;
            const std::string word = TrimCrLf(field);
            const int width = measure(word).cx;
            if (width > wrapWidth && !word.empty()) {
                // A word wider than a whole line: the line before it ends,
                // and the word breaks into pieces that each fill a line; its
                // last piece goes on as a word that fits. Pieces past the
                // lines that print are not looked for: one says there is
                // more.
                endLine();
                const std::vector<std::string> pieces =
                    BreakWord(word, measure, wrapWidth, most - std::min(most, lines.size()) + 1);
                if (pieces.empty()) continue;
                for (std::size_t i = 0; i + 1 < pieces.size(); ++i) add(pieces[i]);
                pending = pieces.back() + ' ';
                running = measure(pieces.back()).cx;
                continue;
            }
            running += width;
            if (running <= wrapWidth) {
                pending += word;
                pending += ' ';
            } else {
                pending += word;
                add(pending);
                pending.clear();
                running = 0;
            }
        }
        // The rest of the paragraph; nothing when the last word ended a
        // line.
        endLine();
    }
    // The last line that prints says that the rest was cut.
    if (more) {
        if (lines.size() < most)
            lines.emplace_back(kReportCommentsCut);
        else
            lines.back() = kReportCommentsCut;
    }
    return lines;
}

namespace {

Sheet LayoutSheet(const CPrinterCaps& caps, const CReportSnapshot& s, const std::tm& now,
                  const CReportMeasure& measure, int maxImageSide)
{
    NvAddReportStrings();
    Sheet sheet;
    CReportLayout& L = sheet.layout;
    L.pages.emplace_back();
    CReportPage& P = L.pages[0];
    Page page(sheet, measure);

    // Page geometry.
    const int dpiX = caps.m_nLogPixelsX, dpiY = caps.m_nLogPixelsY;
    const CNvRect F = P.frame = ReportFrame(caps);
    const float fX = static_cast<float>(dpiX), fY = static_cast<float>(dpiY);
    const float fH = fY * 1.3333334f;
    const double dX = fX, dY = fY, dH = fH;
    L.colX = F.left + Trunc(dY * static_cast<double>(0.15f));
    const int colX = L.colX;
    const int half = (F.right - F.left) / 2;

    L.title = {Trunc(dH * 0.2), Trunc(dX * 25 / 210)};
    L.small = {Trunc(dH * 0.08), Trunc(dX * 11 / 210)};
    L.path = {Trunc(dH * 0.08), Trunc(dX * 10 / 210)};
    L.caption = {Trunc(dH * 0.1), Trunc(dX * 15 / 210)};
    L.parameter = {Trunc(dH * 0.1), Trunc(dX * 0.057142857142857134)};
    L.heading = {Trunc(dH * 0.17), Trunc(dX * 20 / 210)};
    const int S = L.small.height, C = L.caption.height;
    const int g = L.g = Trunc(dY * static_cast<double>(0.03f));
    const auto u = [&](int n) { return Trunc(dX * n) / 600; };

    // The image boxes: squares half the frame wide at its two sides, no
    // taller than a low frame leaves room for (with their captions).
    const int side = maxImageSide > 0 ? std::min(half, maxImageSide) : half;
    P.boxA = CNvRect{F.left, F.top, F.left + side, F.top + side};
    P.boxB = CNvRect{F.right - side, F.top, F.right, F.top + side};
    const auto fit = [](const CNvRect& box, bool present, int w, int h) {
        if (!present) return CNvRect{};
        double scale = 0;
        CNvRect r = CSessionPanes::CalcFitRect(CNvRect{0, 0, box.right - box.left, box.bottom - box.top}, w, h, scale);
        if (r.right <= r.left || r.bottom <= r.top) return CNvRect{};
        return CNvRect{r.left + box.left, r.top + box.top, r.right + box.left, r.bottom + box.top};
    };
    P.fitA = fit(P.boxA, s.hasOriginal, s.originalWidth, s.originalHeight);
    P.fitB = fit(P.boxB, s.hasSimulated, s.simulatedWidth, s.simulatedHeight);

    // Header.
    using namespace NvReportFormat;
    page.Begin(BlockHeader);
    const std::string date = NvReportDateText(now), version = Str(Id::Version) + s.fileVersion;
    page.Text(Str(Id::Title), {0, 0, caps.m_nHorzRes, F.top - Trunc(dY * 0.1)}, L.title, Center, 700);
    page.Text(date, {F.right - Trunc(dX * 3), F.top - Trunc(dY * 0.15), F.right, F.top}, L.small, Right, 700);
    page.Text(version, {F.left, F.top - Trunc(dY * 0.15), F.right, F.top}, L.small, Left, 700);
    // The date and the version share their line.
    const int headerWidth = page.Width(date, 700) + page.Width(version, 700) + u(100);

    page.Begin(BlockImages);
    page.Current().images = true;
    const CNvRect captionA = side == half ? CNvRect{F.left, F.top + half, F.left + half, F.top + half + C}
                                          : CNvRect{P.boxA.left, P.boxA.bottom, P.boxA.right, P.boxA.bottom + C};
    const CNvRect captionB = side == half ? CNvRect{F.left + half, F.top + half, F.right, F.top + half + C}
                                          : CNvRect{P.boxB.left, P.boxB.bottom, P.boxB.right, P.boxB.bottom + C};
    page.Text(Str(Id::InputImage), captionA, L.caption, Center, 700, 0, false);
    page.Text(Str(Id::SimulationImage), captionB, L.caption, Center, 700, 0, false);
    const int B0 = F.top + side + C;
    page.Current().top = F.top;
    page.Current().bottom = B0;

    // Image facts: seven lines in the path font.
    page.Begin(BlockFacts);
    int lineTop[8], lineBottom[8];
    lineTop[1] = B0 + 3 * g;
    lineBottom[1] = B0 + 4 * g + S;
    for (int i = 2; i <= 7; ++i) {
        lineTop[i] = lineBottom[i - 1] + (i == 3 ? g : 0);
        lineBottom[i] = lineTop[i] + g + S;
    }
    const auto fact = [&](int line, int x, const std::string& text, bool whole = true) {
        page.Text(text, {x, lineTop[line], F.right, lineBottom[line]}, L.path, Middle, 700, 0, whole);
    };
    const std::string origPixels = CNVDoc::SizePixelsText(s.origWidth, s.origHeight);
    const std::string pixels = CNVDoc::SizePixelsText(s.width, s.height);
    const std::string origInches = CNVDoc::SizeInchesText(s.origWidth, s.origHeight, s.origDpiX, s.origDpiY);
    const std::string inches = CNVDoc::SizeInchesText(s.width, s.height, s.dpiX, s.dpiY);
    const bool resized = origPixels != pixels || origInches != inches || s.origDpiX != s.dpiX;

    // The paths may be longer than any page is wide: the frame cuts them.
    fact(1, colX, Str(Id::OriginalPath));
    fact(1, colX + u(560), s.originalName, false);
    fact(2, colX, Str(Id::ImagePath));
    if (s.imagePath != s.originalName) fact(2, colX + u(560), s.imagePath, false);
    fact(3, colX, Str(Id::ImageSize));
    fact(3, colX + u(360), origPixels);
    if (resized) {
        fact(3, colX + u(1450), Str(Id::ResizedImage));
        fact(3, colX + u(1910), pixels);
    }
    fact(3, colX + u(3000), NvFormat("%s   %d", Str(Id::BitsPerPixel).c_str(), s.sourceBpp));
    fact(4, colX + u(360), origInches);
    if (resized) fact(4, colX + u(1910), inches);
    fact(5, colX + u(360), NvFormat("%d %s", s.origDpiX, Str(Id::Dpi).c_str()));
    if (resized) fact(5, colX + u(1910), NvFormat("%d %s", s.dpiX, Str(Id::Dpi).c_str()));
    fact(6, colX + u(360),
         FormatFileSize(static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.origFileSize))) + " " +
             Str(Id::ActualFileSize));
    if (resized)
        fact(6, colX + u(1910),
             FormatFileSize(Uncompressed(s.sourceBpp, s.width, s.height)) + " " + Str(Id::Uncompressed));
    fact(7, colX + u(360),
         FormatFileSize(Uncompressed(s.sourceBpp, s.origWidth, s.origHeight)) + " " + Str(Id::Uncompressed));
    const int B7 = lineBottom[7];
    page.Current().top = B0;
    page.Current().bottom = B7;

    // Process parameters.
    page.Begin(BlockParameters);
    page.Rule(F.left, F.right, B7 + Trunc(dY * 0.05));
    const CNvRect heading1{F.left, B7 + Trunc(dY * 0.025), F.right, B7 + Trunc(dY * 0.3)};
    page.Text(Str(Id::ProcessParameters), heading1, L.heading, Center, 700, 0, false);
    int rowTop[10];
    rowTop[0] = heading1.bottom + 5 * g;
    rowTop[1] = rowTop[0] + 2 * C + 3 * g;
    rowTop[2] = rowTop[1] + 6 * g;
    rowTop[3] = rowTop[2] + 5 * g;
    rowTop[4] = rowTop[3] + 5 * g;
    rowTop[5] = rowTop[4] + 2 * C + 4 * g;
    rowTop[6] = rowTop[5] + 6 * g;
    for (int r = 7; r <= 9; ++r) rowTop[r] = rowTop[r - 1] + 5 * g;
    const int group[3] = {colX, colX + u(1400), colX + 2 * u(1400)};
    const auto cell = [&](int row, int grp, const std::string& text) {
        page.Text(text, {group[grp], rowTop[row], F.right, rowTop[row] + 2 * C}, L.parameter, Middle, 700);
    };
    const auto pair = [&](int row, int grp, const std::string& label, const std::string& value) {
        page.Text(label, {group[grp] + u(100), rowTop[row], F.right, rowTop[row] + 2 * C}, L.parameter, Middle, 400);
        page.Text(value, {group[grp] + u(650), rowTop[row], F.right, rowTop[row] + 2 * C}, L.parameter, Middle, 400);
    };
    const auto percent = [](int v) { return NvFormat("%d %c", v, '%'); };
    const auto time = [&](int minutes, double seconds) {
        if (s.timeNotComputed) return std::string("not computed");
        return NvFormat("%d %s %1.1f %s", minutes, Str(Id::Min).c_str(), seconds, Str(Id::Sec).c_str());
    };
    cell(0, 0, Str(Id::MaterialType) + "   " + s.materialType);
    cell(0, 1, Str(Id::EngravingMaterial) + "   " + s.materialName);
    cell(1, 0, Str(Id::GrayAdjust) + "  " + OnOff(s.grayAdjust));
    cell(1, 1, Str(Id::EdgeEnhance) + "  " + OnOff(s.enhanceEdges));
    cell(1, 2, Str(Id::Screen) + "  " + OnOff(s.applyScreen));
    pair(2, 0, Str(Id::Black), NvFormat("%d", s.black));
    pair(2, 1, Str(Id::Extent), percent(s.extent));
    pair(2, 2, Str(Id::EdDensity), NvFormat("%d", s.edDensity));
    pair(3, 0, Str(Id::White), NvFormat("%d", s.white));
    pair(3, 1, Str(Id::Strength), percent(s.strength));
    pair(3, 2, Str(Id::NoiseGain), percent(s.noiseGain));
    pair(4, 0, Str(Id::Gamma), NvFormat("%1.2f", static_cast<double>(s.gamma)));
    cell(5, 0, Str(Id::ImageScreenMix) + "  " + OnOff(s.imageScreenMix));
    cell(5, 1, Str(Id::Simulation) + "  " + OnOff(s.simulation));
    cell(5, 2, Str(Id::TimeEstimate));
    pair(6, 0, Str(Id::ScreenWeight), percent(s.screenMix));
    pair(6, 1, Str(Id::Power), NvFormat("%1.0f %c", static_cast<double>(s.powerPercent), '%'));
    pair(6, 2, Str(Id::HorzTime), time(s.horzMinutes, s.horzSeconds));
    pair(7, 0, Str(Id::ImageWeight), percent(100 - s.screenMix));
    pair(7, 1, Str(Id::Speed), NvFormat("%1.0f %c", static_cast<double>(s.speedPercent), '%'));
    pair(7, 2, Str(Id::VertTime),
         s.timeRowsOnly && !s.timeNotComputed ? std::string("rows only") : time(s.vertMinutes, s.vertSeconds));
    pair(8, 0, Str(Id::Threshold), OnOff(s.applyThreshold));
    pair(8, 1, Str(Id::Polarity), s.reversePolarity == 0 ? "POS" : "NEG");
    pair(9, 0, Str(Id::ThreshValue), NvFormat("%d", s.threshold));
    pair(9, 1, Str(Id::Mirrored), s.mirror ? "YES" : "NO");
    const int B9 = rowTop[9] + 2 * C;
    page.Current().top = B7;
    page.Current().bottom = B9;

    // Engraver specifications.
    page.Begin(BlockEngraver);
    page.Rule(F.left, F.right, B9 + Trunc(dY * 0.025));
    const CNvRect heading2{F.left, B9 + Trunc(dY * 0.025), F.right, B9 + Trunc(dY * 0.3)};
    page.Text(Str(Id::EngraverSpecs), heading2, L.heading, Center, 700, 0, false);
    const int e1 = heading2.bottom + 5 * g;
    page.Text(NvFormat("%s  %s (%s)", Str(Id::EngraverType).c_str(), s.machineMake.c_str(), s.machineModel.c_str()),
              {colX, e1, F.right, e1 + 2 * C}, L.parameter, Middle, 700);
    const int X = colX + 2 * u(1400) + u(100);
    page.Text(Str(Id::Comments), {X, e1, F.right, e1 + 2 * C}, L.parameter, Middle, 700, 1);
    const std::pair<int, std::string> specs[] = {
        {Id::MachinePower, NvFormat("%1.0f %s", static_cast<double>(s.machinePower), Str(Id::Watts).c_str())},
        {Id::EngravingDpi, NvFormat("%d %s", s.machineDpi, Str(Id::DotsPerInch).c_str())},
        {Id::Lens, NvFormat("%1.3f %s", static_cast<double>(s.machineSpotSize), Str(Id::Inches).c_str())},
        {Id::MaxSpeed, NvFormat("%1.1f %s", static_cast<double>(s.machineMaxSpeed), Str(Id::InchesPerSec).c_str())},
        // The speed the job runs at: the machine's maximum at the set's
        // speed percentage; for a GRBL laser the G-code's feed, which $110
        // caps.
        {Id::ActualSpeed,
         s.gcodeFeed > 0.0 ? NvFormat("%1.1f %s (F%s mm/min)", s.gcodeFeed / CMachine::kMmPerMinPerInchPerSec,
                                      Str(Id::InchesPerSec).c_str(),
                                      NvThousandthsText(NvToThousandths(s.gcodeFeed)).c_str())
                           : NvFormat("%1.1f %s", static_cast<double>(s.machineMaxSpeed) * s.speedPercent * 0.01,
                                      Str(Id::InchesPerSec).c_str())},
        {Id::TurnTime, NvFormat("%1.3f %s", static_cast<double>(s.machineTurnTime), Str(Id::SecPerTurn).c_str())},
    };
    int top = e1 + 6 * g;
    int specsBottom = e1 + 2 * C;
    for (const auto& [label, value] : specs) {
        page.Text(Str(label), {colX + u(100), top, F.right, top + 2 * C}, L.parameter, Middle, 400);
        page.Text(value, {colX + u(650), top, F.right, top + 2 * C}, L.parameter, Middle, 400);
        specsBottom = top + 2 * C;
        top += 5 * g;
    }
    page.Current().top = B9;
    page.Current().bottom = specsBottom;

    // The engraver's comments, centred under their heading.
    const CReportExtent headingExtent = measure(Str(Id::Comments));
    const int headingLeft = X, headingRight = X + headingExtent.cx;
    // The comments wrap at the same width on every device: 2200 units at
    // 600 dpi, so the preview's page wraps them as the printer's does.
    const std::vector<std::string> lines = NvWrapReportComments(s.comments, measure, u(kReportWrapWidth));
    int widest = 0, tallest = 0;
    for (const std::string& line : lines) {
        const CReportExtent e = measure(line);
        widest = std::max(widest, e.cx);
        tallest = std::max(tallest, e.cy);
    }
    const float w = static_cast<float>(dY * static_cast<double>(0.03f));
    CNvRect block;
    block.left = X - u(400);
    block.top = e1 + Trunc(8.0 * static_cast<double>(w)) + 3 * g;
    block.right = std::min(block.left + widest, F.right);
    block.bottom = block.top + tallest;
    const int shift = (headingLeft + headingRight) / 2 - (block.left + block.right) / 2;
    block.left += shift;
    block.right += shift;
    // Lines as wide as the limit fit whole: the block widens to its widest
    // line (at most the frame's width), kept inside the frame, as far from
    // its right edge as the text column is from its left where there is
    // room.
    if (block.right - block.left < widest) {
        const int centre = (headingLeft + headingRight) / 2;
        const int width = std::min(widest, F.right - F.left);
        const int inner = std::clamp(F.right - F.left - width, 0, colX - F.left);
        block.left = centre - width / 2;
        block.right = block.left + width;
        if (block.right > F.right - inner) {
            block.left -= block.right - (F.right - inner);
            block.right = F.right - inner;
        }
        if (block.left < F.left) {
            block.right += F.left - block.left;
            block.left = F.left;
        }
    }
    L.commentBlock = block;
    for (const std::string& line : lines) {
        if (L.commentLines == kReportMaxCommentLines) break;
        page.Begin(BlockComments);
        page.Current().comment = true;
        page.Text(line, block, L.parameter, Middle, 400, 0, false);
        page.Current().top = block.top;
        page.Current().bottom = block.bottom;
        ++L.commentLines;
        block.top += 5 * g;
        block.bottom += 5 * g;
    }

    // The width the frame needs: the furthest text from its left edge, the
    // header's two texts side by side, the widest comment line; with a
    // margin at the right as wide as the text column's at the left.
    const int margin = colX - F.left;
    sheet.needWidth = std::max({page.Reach() - F.left, headerWidth, widest + margin}) + margin;
    return sheet;
}

// The sheet's blocks on as many sheets as they need: each block goes below
// the one before while it fits above the frame's bottom, else it starts
// the next sheet at the frame's top (without the rule that would separate
// it from the block above); every sheet has the header.
CReportLayout Paginate(const Sheet& sheet)
{
    const CReportPage& whole = sheet.layout.pages[0];
    const CNvRect& F = whole.frame;
    CReportLayout L = sheet.layout;
    L.pages.clear();
    const auto newPage = [&] {
        CReportPage& page = L.pages.emplace_back();
        page.frame = F;
        for (std::size_t i : sheet.header) page.items.push_back(whole.items[i]);
        return &page;
    };
    CReportPage* page = newPage();
    bool body = false;
    int dy = 0, comments = 0;
    for (const Unit& unit : sheet.units) {
        bool fresh = false;
        if (body && unit.bottom + dy > F.bottom) {
            page = newPage();
            fresh = true;
            // A comment line continued on a new sheet keeps clear of the
            // frame's top.
            dy = F.top - unit.top + (unit.comment ? 3 * sheet.layout.g : 0);
        }
        const auto moved = [dy](CNvRect r) {
            r.top += dy;
            r.bottom += dy;
            return r;
        };
        for (std::size_t i : unit.items) {
            ReportTextItem item = whole.items[i];
            item.clip = moved(item.clip);
            item.position.y += dy;
            page->items.push_back(std::move(item));
        }
        if (!fresh)
            for (std::size_t i : unit.lines) {
                CReportLine line = whole.lines[i];
                line.from.y += dy;
                line.to.y += dy;
                page->lines.push_back(line);
            }
        if (unit.comment && !comments++) L.commentBlock = moved(sheet.layout.commentBlock);
        if (unit.images) {
            page->boxA = moved(whole.boxA);
            page->boxB = moved(whole.boxB);
            page->fitA = whole.fitA.IsZero() ? whole.fitA : moved(whole.fitA);
            page->fitB = whole.fitB.IsZero() ? whole.fitB : moved(whole.fitB);
        }
        body = true;
    }
    return L;
}

}  // namespace

CReportLayout NvLayoutReport(const CPrinterCaps& caps, const CReportSnapshot& s, const std::tm& now,
                             const CReportMeasure& measure)
{
    // The page as its own geometry lays it out; where every block fits
    // inside the frame, that is the report.
    Sheet sheet = LayoutSheet(caps, s, now, measure, 0);
    const CNvRect F = sheet.layout.pages[0].frame;
    const int frameWidth = F.right - F.left, frameHeight = F.bottom - F.top;
    if (frameWidth <= 0 || frameHeight <= 0) return std::move(sheet.layout);
    int tallest = 0, lowest = F.top;
    for (std::size_t i = 0; i < sheet.units.size(); ++i) {
        const Unit& unit = sheet.units[i];
        lowest = std::max(lowest, unit.bottom);
        if (i >= BlockFacts && i <= BlockEngraver) tallest = std::max(tallest, unit.bottom - unit.top);
    }
    if (lowest <= F.bottom && sheet.needWidth <= frameWidth) return std::move(sheet.layout);

    // Too small a page: the frame's content scaled down where the widest
    // line or the tallest block would not fit, laid out on a frame that
    // much larger.
    double scale = 1.0;
    if (sheet.needWidth > frameWidth) scale = std::min(scale, static_cast<double>(frameWidth) / sheet.needWidth);
    if (tallest > frameHeight) scale = std::min(scale, static_cast<double>(frameHeight) / tallest);
    scale = std::max(0.001, std::floor(scale * 1000.0) / 1000.0);
    CPrinterCaps layoutCaps = caps;
    if (scale < 1.0) {
        const int hx = MulDiv(500, caps.m_nLogPixelsX, 1000), hy = MulDiv(500, caps.m_nLogPixelsY, 1000);
        const int ty = MulDiv(750, caps.m_nLogPixelsY, 1000);
        const int w = static_cast<int>(frameWidth / scale), h = static_cast<int>(frameHeight / scale);
        layoutCaps.m_nPhysicalOffsetX = layoutCaps.m_nPhysicalOffsetY = 0;
        layoutCaps.m_nPhysicalWidth = layoutCaps.m_nHorzRes = w + 2 * hx;
        layoutCaps.m_nPhysicalHeight = layoutCaps.m_nVertRes = h + ty + hy;
    }
    const CNvRect layoutFrame = ReportFrame(layoutCaps);
    // Image boxes no taller than the frame with their captions.
    const int caption = Trunc(static_cast<double>(static_cast<float>(caps.m_nLogPixelsY) * 1.3333334f) * 0.1);
    const int side = std::max(1, (layoutFrame.bottom - layoutFrame.top) - caption);
    CReportLayout L = Paginate(LayoutSheet(layoutCaps, s, now, measure, side));
    L.scale = scale;
    L.originX = F.left - scale * layoutFrame.left;
    L.originY = F.top - scale * layoutFrame.top;
    return L;
}

CReportSnapshot NvReportSnapshot(const CNVDoc& doc, const std::string& fileVersion)
{
    CReportSnapshot s;
    const CDibImage& original = doc.m_images[NV_IMAGE_ORIGINAL];
    const CDibImage& simulated = doc.m_images[NV_IMAGE_SIMULATED];
    s.hasOriginal = !original.IsEmpty();
    s.hasSimulated = !simulated.IsEmpty();
    s.originalWidth = original.Width();
    s.originalHeight = std::abs(original.Height());
    s.simulatedWidth = simulated.Width();
    s.simulatedHeight = std::abs(simulated.Height());
    s.width = doc.m_nWidth;
    s.height = doc.m_nHeight;
    s.dpiX = doc.m_nDpiX;
    s.dpiY = doc.m_nDpiY;
    s.origWidth = doc.m_nOrigWidth;
    s.origHeight = doc.m_nOrigHeight;
    s.origDpiX = doc.m_nOrigDpiX;
    s.origDpiY = doc.m_nOrigDpiY;
    s.origFileSize = doc.m_nOrigFileSize;
    s.sourceBpp = doc.GetBitsPerPixel(false);
    s.imagePath = doc.GetUserImagePath();
    s.originalName = doc.m_strOriginalName;
    s.comments = Cp1252ToUtf8(doc.m_strComments);
    const CParameterSet& p = doc.m_params;
    s.gamma = p.m_fGamma;
    s.black = p.m_nBlack;
    s.white = p.m_nWhite;
    s.extent = p.m_nExtent;
    s.strength = p.m_nStrength;
    s.noiseGain = p.m_nNoiseGain;
    s.edDensity = p.m_nEdDensity;
    s.screenMix = p.m_nScreenMix;
    s.threshold = p.m_nThreshold;
    s.reversePolarity = p.m_nReversePolarity;
    s.powerPercent = p.m_fPowerPercent;
    s.speedPercent = p.m_fSpeedPercent;
    s.grayAdjust = p.m_bGrayAdjust;
    s.enhanceEdges = p.m_bEnhanceEdges;
    s.imageScreenMix = p.m_bImageScreenMix;
    s.applyScreen = p.m_bApplyScreen;
    s.applyThreshold = p.m_bApplyThreshold;
    s.mirror = p.m_bMirror;
    s.simulation = p.m_bSimulation;
    s.machineMake = Cp1252ToUtf8(doc.m_machine.m_strMake);
    s.machineModel = Cp1252ToUtf8(doc.m_machine.m_strModel);
    s.machinePower = doc.m_machine.m_fPower;
    s.machineMaxSpeed = doc.m_machine.m_fMaxSpeed;
    s.machineTurnTime = doc.m_machine.m_fTurnTime;
    s.machineSpotSize = doc.m_machine.m_fSpotSize;
    s.machineDpi = doc.m_machine.m_nDpi;
    if (doc.m_machine.m_grbl.m_bDriven) s.gcodeFeed = NvGcodeFeed(doc.m_machine, doc.m_params);
    s.materialType = Cp1252ToUtf8(doc.m_material.m_strType);
    s.materialName = Cp1252ToUtf8(doc.m_material.m_strName);
    s.horzMinutes = doc.m_nHorzMinutes;
    s.vertMinutes = doc.m_nVertMinutes;
    s.horzSeconds = doc.m_dHorzSeconds;
    s.vertSeconds = doc.m_dVertSeconds;
    s.timeNotComputed = !doc.m_bTimeEstimated;
    s.timeRowsOnly = doc.m_bGrblTimeEstimate;
    s.fileVersion = fileVersion;
    return s;
}

namespace {

// Arial (or its metric twin) with the LOGFONT cell height, average width,
// weight and styles: the em size is the cell height less the face's
// internal leading, and the stretch brings the average character to the
// asked width.
QFont ReportFont(int cellHeight, int averageWidth, int weight, bool underline, bool strikeOut, bool italic)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setItalic(italic);
    const int cell = std::max(1, cellHeight);
    font.setPixelSize(cell);
    const QFontMetricsF probe(font);
    const double full = probe.ascent() + probe.descent();
    if (full > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(cell * cell / full))));
    if (averageWidth > 0) {
        const QFontMetricsF natural(font);
        const double average = natural.averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * averageWidth / average)), 1, 4000));
    }
    return font;
}

int QtFlags(unsigned format)
{
    int flags = Qt::TextSingleLine;
    switch (format & 3u) {
    case 1: flags |= Qt::AlignHCenter; break;
    case 2: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
    }
    if (format & 8u)
        flags |= Qt::AlignBottom;
    else if (format & 4u)
        flags |= Qt::AlignVCenter;
    else
        flags |= Qt::AlignTop;
    return flags;
}

QRect ToQRect(const CNvRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

CReportMeasure NvReportMeasure(const CPrinterCaps& caps)
{
    const float fX = static_cast<float>(caps.m_nLogPixelsX), fY = static_cast<float>(caps.m_nLogPixelsY);
    const double dH = static_cast<float>(fY * 1.3333334f);
    const QFont font = ReportFont(TruncToInt(dH * 0.1), TruncToInt(static_cast<double>(fX) * 0.057142857142857134),
                                  400, false, false, false);
    return [font](const std::string& text) {
        const QFontMetricsF metrics(font);
        const QString t = QString::fromStdString(text);
        return CReportExtent{static_cast<int>(std::ceil(metrics.horizontalAdvance(t))),
                             static_cast<int>(std::ceil(metrics.height()))};
    };
}

void NvDrawReportItem(QPainter& painter, const ReportTextItem& item)
{
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFont font = ReportFont(item.fontHeight, item.fontWidth, item.weight, item.underline & 0xFF,
                                  item.strikeOut & 0xFF, item.italic & 0xFF);
    painter.setFont(font);
    const QString text = QString::fromStdString(item.text);
    QRect box = ToQRect(item.clip);
    if (item.clip.IsZero()) {
        const QFontMetrics metrics(font);
        box = QRect(item.position.x, item.position.y, metrics.horizontalAdvance(text), metrics.height());
    }
    painter.setPen(QColor(static_cast<int>(item.colour & 0xFF), static_cast<int>((item.colour >> 8) & 0xFF),
                          static_cast<int>((item.colour >> 16) & 0xFF)));
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawText(box, QtFlags(item.format), text);
    painter.restore();
}

void NvDrawReport(QPainter& painter, const CReportLayout& layout, int index, const CDibImage* original,
                  const CDibImage* simulated)
{
    if (index < 0 || index >= static_cast<int>(layout.pages.size())) return;
    const CReportPage& page = layout.pages[static_cast<std::size_t>(index)];
    painter.save();
    painter.translate(layout.originX, layout.originY);
    painter.scale(layout.scale, layout.scale);
    QPen pen(Qt::black);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    painter.drawRect(ToQRect(page.frame).adjusted(0, 0, -1, -1));

    // Each image resampled to the size it takes on the device, then copied.
    const auto image = [&](const CDibImage* dib, const CNvRect& fit) {
        if (!dib || dib->IsEmpty() || fit.right <= fit.left || fit.bottom <= fit.top) return;
        const QRect target = ToQRect(fit);
        const QRect device = painter.transform().mapRect(target);
        const int w = std::max(1, device.width()), h = std::max(1, device.height());
        CDibImage source, copy;
        if (!source.Copy(*dib) || !source.CopyTo(copy, w, h, false)) return;
        // Without the DIB's unused fourth byte, which a recorded page (the
        // preview's) would otherwise take for transparency.
        painter.drawImage(target, NvDibToImage(copy).convertToFormat(QImage::Format_RGB888));
    };
    const bool images = !page.boxA.IsZero() || !page.boxB.IsZero();
    if (images) {
        image(original, page.fitA);
        image(simulated, page.fitB);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ToQRect(page.boxA).adjusted(0, 0, -1, -1));
        painter.drawRect(ToQRect(page.boxB).adjusted(0, 0, -1, -1));
    }
    for (const CReportLine& line : page.lines) painter.drawLine(line.from.x, line.from.y, line.to.x, line.to.y);
    for (const ReportTextItem& item : page.items) NvDrawReportItem(painter, item);
    painter.restore();
}

bool NvDrawReportPages(QPainter& painter, QPagedPaintDevice& device, const CReportLayout& layout,
                       const CDibImage* original, const CDibImage* simulated)
{
    for (int i = 0; i < static_cast<int>(layout.pages.size()); ++i) {
        if (i > 0 && !device.newPage()) return false;
        NvDrawReport(painter, layout, i, original, simulated);
    }
    return true;
}
