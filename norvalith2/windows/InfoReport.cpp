/*
 * Collects the program's state into a ReportFacts record, lays it out as the information report
 * and drives the printing of it. CReportWriter draws on either kind of target: on paper it frames
 * the sections and turns pages, on the screen it puts the title block on the target and the body
 * on the slate. Drawing does not write to the program's state; it returns the changes as
 * ReportEffects, which PrintReport stores. PrintInformationCommand wraps this in the printer
 * dialog and ends or discards the job.
 */
#include "InfoReport.h"

#include "CCommonDialog.h"
#include "CDrawSurface.h"
#include "CPrinterSurface.h"
#include "CProgram.h"
#include "FormsBusy.h"
#include "FormsClock.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "GammaFigure.h"
#include "Nv2Screens.h"
#include "Nv2Strings.h"
#include "Nv2ToneStage.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "NvRound.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Nv2Ids;

// --- the small helpers ----------------------------------------------------------------------------

std::string FormatDuration(float seconds)
{
    const double n = RoundHalfEven(static_cast<double>(seconds));
    // Nothing timed (0, or no number at all) is unknown; a run timed
    // shorter than half a second still took its time.
    if (!(n > 0)) return Nv2Text(seconds > 0 ? DurUnderSecond : DurUnknown);
    // The cap keeps the conversion within the range of long long even for an infinite input, and
    // it lies below 2^53, so a double still holds the whole seconds exactly.
    const long long total = static_cast<long long>(std::min(n, 9.0e15));
    // For 3725 seconds: 1 hour leaves 125, 2 minutes leave 5, and 5 seconds remain.
    const long long hours = total / 3600;
    const long long rest = total - 3600 * hours;
    const long long minutes = rest / 60;
    const long long secs = rest - 60 * minutes;
    std::string text;
    // A part of zero is left out, so 3600 reads as the hour alone. The total is at least 1 here,
    // so the text cannot end up empty.
    auto part = [&text](long long value, int one, int many) {
        if (value == 1) text += FormatNumber(1, "#0") + Nv2Text(one);
        else if (value > 1) text += FormatNumber(static_cast<double>(value), "#0") + Nv2Text(many);
    };
    part(hours, DurHour, DurHours);
    part(minutes, DurMin, DurMins);
    part(secs, DurSec, DurSecs);
    return text;
}

// Both times are seconds since midnight. A start later than the end means midnight has passed, and
// the caller's start is moved back a day: start 86390 and end 20 make the start -10 and the result
// 30. The start is changed in place so that the caller can keep the moved value.
float ElapsedSeconds(float endTime, float& startTime)
{
    if (startTime > endTime) startTime = startTime - 86400.0f;
    return endTime - startTime;
}

std::string OnOffText(int flag)
{
    return Nv2Text(flag != 0 ? OnText : OffText);
}

// Measures in the target's current font, so the font has to be set first. Text wider than the
// width gives a negative x and overhangs both sides equally.
double CenterTextX(const CDrawSurface& target, const QString& text, double width)
{
    return (width - target.TextWidth(text)) * 0.5;
}

// The limits are the midpoints: 912 lies between 800 and 1024, 720 between 640 and 800.
int ReportScreenClass(int screenWidth)
{
    // The nearest of the three designed widths; a width halfway between two
    // takes the larger.
    if (screenWidth >= 912) return 1024;
    if (screenWidth >= 720) return 800;
    return 640;
}

// Scales the point size with the twips per pixel so that the text keeps its height in pixels. At
// 1024 pixels wide the size is 12 at the design density and 6 when a pixel covers half as many
// twips.
double ReportScreenFontSize(int screenWidth, double twipsPerPixelX)
{
    const int cls = ReportScreenClass(screenWidth);
    const double base = cls == 1024 ? 12 : (cls == 800 ? 10 : 8);
    return base * twipsPerPixelX / kDesignTwipsPerPixel;
}

// --- the facts of the program -------------------------------------------------------------------------

namespace {

// The session's records hold Windows-1252 bytes, while the report's strings are read as UTF-8 when
// they are drawn.
std::string Cp1252Text(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

// Joins the outcome of a pass with the image slot of its stage. When the stage has no valid slot,
// the dimensions and stage size keep their defaults, but the state and the saved name and size are
// still filled in.
ReportResultImage ResultImage(const CProgram& p, std::int16_t state, int stage, const std::string& name,
                              std::int64_t size)
{
    ReportResultImage r;
    r.State = state;
    r.SavedName = name;
    r.SavedSize = size;
    const std::int16_t slot = p.StageSlots[static_cast<std::size_t>(stage)];
    if (slot >= 1 && slot <= nv2::kImageSlotCount) {
        const nv2::ImageSlot& s = p.Slots.Slot(slot);
        r.Width = s.Width;
        r.Height = s.Height;
        r.BitCount = s.BitCount;
        r.StageSize = s.FileSize;
    }
    return r;
}

}  // namespace

// Takes a snapshot of the program, so the drawing code works from this record rather than from
// live state. Parts without a source keep their defaults: the input fields when no image is open,
// the results when there is no engine.
ReportFacts ProgramReportFacts()
{
    const CProgram& p = Program();
    ReportFacts f;
    f.VersionText = p.VersionText.empty() ? Nv2Text(VersionText) : p.VersionText;
    f.VersionDate = p.VersionDate.empty() ? Nv2Text(VersionDate) : p.VersionDate;
    f.SessionStart = p.SessionStart;
    const CFormsDateTime now = FormsNow();
    // Counted from midnight, so this value drops back to 0 at the day's end; Header allows for
    // that when it works out the session's duration.
    f.Now = static_cast<float>(SecondsSinceMidnight(now));
    f.Date = ::MediumDate(now);
    f.Time = ::MediumTime(now);

    // The range test has to come first, since the slot number is used to fetch the slot whose file
    // number is then checked.
    if (p.InputSlot >= 1 && p.InputSlot <= nv2::kImageSlotCount && p.Slots.Slot(p.InputSlot).FileNumber != 0) {
        const nv2::ImageSlot& s = p.Slots.Slot(p.InputSlot);
        f.HasInput = true;
        f.InputPath = s.FilePath;
        f.InputFileSize = s.FileSize;
        f.ImageWidth = p.ImageWidth;
        f.ImageHeight = p.ImageHeight;
        f.InputBitCount = p.InputBitCount;
        f.ImageDpi = p.ImageDpi;
    }

    const nv2::CSessionState& session = p.Session;
    f.Params = session.CurrentParams;
    f.MaterialType = Cp1252Text(session.CurrentMaterial.MaterialType.Text());
    f.MaterialName = Cp1252Text(session.CurrentMaterial.MaterialName.Trimmed());
    f.MachineName = Cp1252Text(session.CurrentMachine.MachineName.Text());
    f.MaxSpeed = session.CurrentMachine.MaxSpeed;
    f.TurnTime = session.CurrentMachine.TurnTime;
    f.ParamSetName = Cp1252Text(session.ParamSetName);
    f.ParamSetPath = session.ParamSetPath;
    f.ParamSetDescription = Cp1252Text(session.ParamSetDescription.Trimmed());
    f.TimeEstimateOption = session.TimeEstimateOption;

    if (p.Engine) {
        const nv2::PassResults& r = p.Engine->Results;
        f.Engraved = ResultImage(p, r.EngravedState, nv2::kStageEngraved, r.EngravedName, r.EngravedFileSize);
        f.Simulation = ResultImage(p, r.SimState, nv2::kStageSimulation, r.SimName, r.SimFileSize);
        f.Estimate = r.Estimate;
        f.ProcessTime = r.ProcessTime;
    }
    return f;
}

// --- drawing ------------------------------------------------------------------------------------------

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string T(int id) { return Nv2Text(id); }
std::string Bl5() { return T(FiveBlanks); }

// The margins of a printed page of the report: the top margin (equal to the
// left one) and the lowest line a text may end on.
struct PageLimits {
    double Top = 0;
    double Bottom = 0;
};

// A portrait page gets 6 percent of its width as margin, a landscape page only one text height.
// With a width of 12000, a height of 15000 and a smaller text height, Top is 720 and Bottom is
// 14280.
PageLimits PrintedPageLimits(const CDrawSurface& printer, double textHeight)
{
    const double w = printer.ScaleWidth(), h = printer.ScaleHeight();
    const double m = w > h ? 0.0 : 0.06;
    const double margin = std::max(w * m, textHeight);
    return PageLimits {margin, h - margin};
}

// One run of the report on one target: the layout quantities and the
// current box, and the steps that write lines and close boxes.
class CReportWriter {
public:
    // Without a slate the target serves for the body too, which is how a printer is used. The
    // surfaces and the facts are held by reference or pointer and must outlive the writer.
    CReportWriter(CDrawSurface& target, CDrawSurface* slate, int mode, const ReportFacts& facts)
        : m_target(target), m_slate(slate ? slate : &target), m_printer(target.IsPrinter()), m_mode(mode),
          m_facts(facts)
    {
    }

    ReportEffects Run();

private:
    // The surface is null until Header chooses it, so Header has to run before any other step that
    // draws.
    CDrawSurface& S() const { return *m_surface; }
    double Y() const { return S().CurrentY(); }
    void SetY(double y) { S().SetCurrentY(y); }
    void Font(double size, bool bold)
    {
        S().SetFontSize(size);
        S().SetFontBold(bold);
    }
    void At(double x) { S().SetCurrentX(x); }
    void Write(const std::string& text) { S().Write(Q(text)); }
    void Centre(const std::string& text) { At(CenterTextX(S(), Q(text), m_W)); Write(text); }
    void End() { S().EndLine(); }
    // Follows the font in force, unlike m_TH, which is measured once in the base size and used for
    // gaps.
    double LineHeight() const { return S().TextHeight(QStringLiteral("W")); }

    // Printer only: turns the page when lines more lines of the current
    // font would run past the bottom margin. An open box gets its sides
    // down to here and goes on under a top rule on the new page.
    void Room(int lines);
    void BoxSides(double yTop, double yBottom);
    // Closes the current box after its last line (see the layout notes).
    void CloseBox(bool slateRule);

    // A line whose label is bold and value regular.
    void Labelled(double x, const std::string& label, const std::string& value)
    {
        At(x);
        S().SetFontBold(true);
        Write(label);
        S().SetFontBold(false);
        Write(value);
    }
    // The same for a path, which may be wider than the line: shortened in
    // the middle (NvFitLine) to end half a letter short of the box's right
    // side, so the start of its folders and the name of its file show.
    void LabelledPath(double x, const std::string& label, const std::string& path)
    {
        At(x);
        S().SetFontBold(true);
        Write(label);
        S().SetFontBold(false);
        // CurrentX now stands at the end of the label, so this is the room really left. The clamp
        // below covers a label that already reaches past the side.
        const double room = m_XR - S().CurrentX() - S().TextWidth(QStringLiteral("W")) / 2;
        S().Write(NvFitLine(S(), Q(path), std::max(room, 0.0)));
    }
    // A block of columns, each entry on a line of its own.
    void Block(const std::vector<std::pair<double, std::vector<std::string>>>& columns);

    void Header();
    void InputSection();
    void ParameterSection();
    void ResultsSection();
    std::string Estimate(std::int32_t minutes, float seconds) const;
    std::string ResultLine(const ReportResultImage& r, bool engraved) const;

    CDrawSurface& m_target;
    CDrawSurface* m_slate;
    // The surface being written to: the target for the title block, then on the screen the slate.
    CDrawSurface* m_surface = nullptr;
    const bool m_printer;
    const int m_mode;
    const ReportFacts& m_facts;
    ReportEffects m_effects;

    // The margin as a share of the width, the base font size, the height of the measuring text,
    // and the width and height of the surface in use.
    double m_m = 0, m_B = 0, m_TH = 0, m_W = 0, m_H = 0;
    // The left and right sides of the boxes, the top of the current box, the column width and the
    // starts of the three columns.
    double m_X1 = 0, m_XR = 0, m_Y0 = 0, m_CW = 0, m_XC1 = 0, m_XC2 = 0, m_XC3 = 0;
    // True on paper from Header until the results are written. While it is set, a page turn
    // finishes the box on the old page and reopens it on the new one.
    bool m_boxOpen = false;
    PageLimits m_page;
};

void CReportWriter::BoxSides(double yTop, double yBottom)
{
    S().Line(m_X1, yTop, m_X1, yBottom, Qt::black);
    S().Line(m_XR, yTop, m_XR, yBottom, Qt::black);
}

void CReportWriter::Room(int lines)
{
    if (!m_printer || lines <= 0) return;
    const double y = Y();
    // The second test stops a turn at the top of a page, which is where this method leaves the
    // cursor. Without it a block taller than a page would turn again and leave an empty page
    // behind.
    if (y + lines * LineHeight() <= m_page.Bottom || y <= m_page.Top + m_TH) return;
    const double x = S().CurrentX();
    if (m_boxOpen) BoxSides(m_Y0, y);
    S().NewPage();
    // The box now starts on the new page, so the sides drawn when it closes run from here and not
    // from its height on the page before.
    m_Y0 = m_page.Top;
    if (m_boxOpen) S().Line(m_X1, m_Y0, m_XR, m_Y0, Qt::black);
    At(x);
    SetY(m_Y0 + m_TH);
}

// Leaves one text height above and below the closing line. That line becomes m_Y0, so on paper the
// next box uses it as its top and needs no rule of its own. On the screen there are no sides, and
// the line is drawn only on request.
void CReportWriter::CloseBox(bool slateRule)
{
    SetY(Y() + m_TH);
    const double ytop = Y();
    if (m_printer) {
        BoxSides(m_Y0, ytop);
        S().Line(m_X1, ytop, m_XR, ytop, Qt::black);
    } else if (slateRule) {
        S().Line(0, ytop, m_W, ytop, Qt::black);
    }
    SetY(ytop + m_TH);
    m_Y0 = ytop;
}

void CReportWriter::Block(const std::vector<std::pair<double, std::vector<std::string>>>& columns)
{
    // Room is asked for the longest column so that the columns stay side by side on one page.
    // Entries of 4, 2 and 6 lines reserve 6.
    std::size_t most = 0;
    for (const auto& c : columns) most = std::max(most, c.second.size());
    Room(static_cast<int>(most));
    const double yrow = Y();
    double ymax = yrow;
    S().SetFontBold(false);
    for (const auto& [x, entries] : columns) {
        // Columns are written one after the other, each from the same starting height; ymax
        // remembers the lowest end, from which the report goes on.
        SetY(yrow);
        for (const std::string& e : entries) {
            At(x);
            Write(e);
            End();
        }
        ymax = std::max(ymax, Y());
    }
    SetY(ymax + m_TH);
}

void CReportWriter::Header()
{
    CDrawSurface& t = m_target;
    m_surface = &t;
    t.SetFontName(T(ReportFontName));
    if (m_printer) {
        m_m = 0.06;
        m_B = 10;
        // The size has to be set before the measuring text is measured, because m_TH feeds the
        // gaps and limits that follow.
        Font(m_B, S().FontBold());
        m_TH = t.TextHeight(Q(T(ReportMeasureText)));
        m_W = t.ScaleWidth();
        m_H = t.ScaleHeight();
        if (m_W > m_H) m_m = 0;
        m_X1 = m_W * m_m;
        m_XR = (1 - m_m) * m_W;
        m_Y0 = m_X1;
        SetY(m_Y0 + m_TH);
        // With a width of 12000 and the 0.06 margin the sides lie at 720 and 11280, the columns
        // are 3280 wide and start at 1080, 4360 and 7640. The last one ends at 10920, leaving the
        // same 360 on the right as on the left.
        m_CW = (1 - 3 * m_m) * m_W / 3;
        m_XC1 = m_X1 + 0.5 * m_m * m_W;
        m_page = PrintedPageLimits(t, m_TH);
        m_boxOpen = true;
    } else {
        const CScreenFacts& screen = FormsScreen();
        m_m = 0.02;
        m_B = ReportScreenFontSize(screen.width, screen.twipsPerPixelX);
        Font(m_B, S().FontBold());
        m_TH = t.TextHeight(Q(T(ReportMeasureText)));
        m_W = t.ScaleWidth();
        m_H = t.ScaleHeight();
        m_X1 = 0.02 * m_W;
        m_XR = 0.98 * m_W;
        m_Y0 = 0.01 * m_H;
        SetY(m_Y0);
        m_XC1 = m_X1;
        m_CW = (m_XR - m_X1) / 3;
    }
    m_XC2 = m_XC1 + m_CW;
    m_XC3 = m_XC2 + m_CW;

    // The title, and on paper an empty line under it.
    Font(m_B + 4, true);
    Centre(T(m_mode == 1 ? ReportInputsTitle : ReportTitle));
    End();
    if (m_printer) End();

    Font(m_B, true);
    const std::string& D = m_facts.Date;
    const std::string& Tm = m_facts.Time;
    // Date and time share one left edge, set by the wider of the two in the bold font just chosen,
    // so that one ends half a margin inside the right side.
    const double dw = RoundHalfEven(std::max(t.TextWidth(Q(D)), t.TextWidth(Q(Tm))));
    const double xd = (1 - 1.5 * m_m) * m_W - dw;

    float start = m_facts.SessionStart;
    float s = m_facts.Now - start;
    // A negative difference means the session ran past midnight. ElapsedSeconds then moves the
    // local start back a day, and the moved start is handed back through the effects.
    if (s < 0) s = ElapsedSeconds(m_facts.Now, start);
    m_effects.SessionStart = start;

    At(m_XC1);
    Write(m_facts.VersionText);
    Centre(T(RptSessionDuration) + FormatDuration(s));
    At(xd);
    Write(D);
    End();
    At(m_XC1);
    Write(T(RptVersionDate) + m_facts.VersionDate);
    At(xd);
    Write(Tm);
    End();

    SetY(Y() + m_TH);
    const double ytop = Y();
    // On paper this width stays set for the box lines that follow; the slate gets its own width of
    // 1 below.
    t.SetDrawWidth(4);
    if (m_printer) t.DrawBox(m_X1, m_Y0, m_XR, ytop, Qt::black);
    SetY(ytop + m_TH);
    m_Y0 = ytop;

    if (!m_printer) {
        // The body goes on the slate.
        m_surface = m_slate;
        CDrawSurface& b = *m_slate;
        m_W = b.ScaleWidth();
        m_H = b.ScaleHeight();
        m_X1 = m_W * m_m;
        m_XR = (1 - m_m) * m_W;
        m_Y0 = 0.01 * m_H;
        b.SetCurrentY(m_Y0 + m_TH / 2);
        m_XC1 = m_X1;
        m_CW = (m_XR - m_X1) / 3;
        m_XC2 = m_XC1 + m_CW;
        m_XC3 = m_XC2 + m_CW;
        b.SetFontName(T(ReportFontName));
        b.SetFontSize(m_B);
        b.SetDrawWidth(1);
    }
}

void CReportWriter::InputSection()
{
    // Without an input image the section is left out with its box. m_Y0 still marks the foot of
    // the title block, so on paper the parameter box joins on there.
    if (!m_facts.HasInput) return;
    const ReportFacts& f = m_facts;
    // The font is set before Room, because Room measures its lines in the current font.
    Font(m_B + 2, true);
    Room(1);
    Centre(T(RptInputImage));
    End();
    Font(m_B, true);
    SetY(Y() + m_TH);

    // Four lines: the path, the empty line under it and the two rows of figures, kept on one page.
    Room(4);
    LabelledPath(m_XC1, T(RptImagePath), f.InputPath);
    End();
    End();
    S().SetFontBold(false);
    At(m_XC1);
    Write(T(RptPixels) + PrintNumberText(f.ImageWidth));
    At(m_XC2);
    Write(T(RptDpi) + PrintNumberText(f.ImageDpi));
    At(m_XC3);
    Write(T(RptBitsPerPixel) + PrintNumberText(static_cast<int>(f.InputBitCount)));
    End();
    // A resolution of zero or less gives sizes of 0.00 instead of a division by zero. At 300 dpi
    // an image 3000 pixels wide gives 10.00.
    const double dpi = f.ImageDpi > 0 ? static_cast<double>(f.ImageDpi) : 0.0;
    const double wi = dpi > 0 ? f.ImageWidth / dpi : 0.0, hi = dpi > 0 ? f.ImageHeight / dpi : 0.0;
    At(m_XC1);
    Write(T(RptLines) + PrintNumberText(f.ImageHeight));
    At(m_XC2);
    Write(T(RptImageSize) + FormatNumber(wi, "#0.00") + T(RptInchesBy) + FormatNumber(hi, "#0.00") + T(RptInches));
    At(m_XC3);
    Write(T(RptFileSize) +
          FormatNumber(static_cast<float>(f.InputFileSize) / CProgram::BytesPerMB, "##0.000") + T(RptMBytes));
    End();
    CloseBox(true);
}

void CReportWriter::ParameterSection()
{
    const ReportFacts& f = m_facts;
    const nv2::ParameterRecord& r = f.Params;
    Font(m_B + 2, true);
    Room(1);
    Centre(T(RptProcessParameters));
    End();
    Font(m_B, true);
    SetY(Y() + m_TH);

    Room(1);
    Labelled(m_XC1, T(RptMaterialType), f.MaterialType);
    Labelled(m_XC2, T(RptEngravingMaterial), f.MaterialName);
    End();
    // The set's name decides for all three: without it neither the path nor the description is
    // written.
    if (!f.ParamSetName.empty()) {
        Room(1);
        Labelled(m_XC1, T(RptParamSet), f.ParamSetName);
        End();
        if (!f.ParamSetPath.empty()) {
            Room(1);
            LabelledPath(m_XC1, T(RptPath), f.ParamSetPath);
            End();
        }
        // A description written on several lines keeps its lines.
        S().SetFontBold(false);
        QString description = Q(f.ParamSetDescription);
        // Windows line ends become single ones first, or a carriage return would stay at the end
        // of the split lines. An empty description still splits into one empty entry and takes a
        // line.
        description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList lines = description.split(u'\n');
        for (const QString& line : lines) {
            Room(1);
            At(m_XC1);
            Write(Bl5() + Bl5() + line.toStdString());
            End();
        }
    }
    SetY(Y() + m_TH);

    Room(1);
    S().SetFontBold(true);
    At(m_XC1);
    Write(T(RptGrayAdjust) + OnOffText(r.GrayOn));
    At(m_XC2);
    Write(T(RptEdgeEnhance) + OnOffText(r.SharpOn));
    At(m_XC3);
    Write(T(RptScreen) + OnOffText(r.ScreenOn));
    End();

    // Block G: tone, enhancement, screen.
    std::vector<std::string> tone, edge, screen;
    // A first level of zero or more means fixed levels. They are read by 1-based index and copied
    // to a 0-based array, and gamma is then derived from them. With a negative first level the
    // record's own gamma is printed, and LevelsTaken is not set here.
    if (r.Levels(1) >= 0) {
        m_effects.LevelsTaken = true;
        for (int i = 0; i < 3; ++i) m_effects.Levels[i] = r.Levels(i + 1);
        tone.push_back(Bl5() + T(RptBlack) + PrintNumberText(static_cast<int>(r.Levels(1))));
        tone.push_back(Bl5() + T(RptWhite) + PrintNumberText(static_cast<int>(r.Levels(3))));
        tone.push_back(Bl5() + T(RptGamma) + GammaText(nv2::GammaFromLevels(m_effects.Levels)));
    } else {
        tone.push_back(Bl5() + T(RptBlackDependent));
        tone.push_back(Bl5() + T(RptWhiteDependent));
        tone.push_back(Bl5() + T(RptGamma) + GammaText(r.Gamma));
    }
    tone.push_back(Bl5() + T(RptHistEq) + OnOffText(r.HistEqOn));
    edge.push_back(Bl5() + T(RptExtent) + FormatNumber(static_cast<int>(r.SmoothExtent), "##0") + T(RptPercent));
    edge.push_back(Bl5() + T(RptStrength) + FormatNumber(static_cast<int>(r.SharpStrength), "##0") + T(RptPercent));
    // Only -1 selects diffusion; any other value prints the pattern settings, unlike OnOffText,
    // which takes any nonzero flag as on.
    if (r.DitherOn == -1) {
        screen.push_back(Bl5() + T(RptDiffusionOn));
        screen.push_back(Bl5() + T(RptEdDensity) + PrintNumberText(static_cast<int>(r.EDdensity)));
        screen.push_back(Bl5() + T(RptNoiseGain) + FormatNumber(static_cast<int>(r.NoiseGain), "##0") + T(RptPercent));
    } else {
        // Types 1 to 5 pick entries 0 to 4 of the names. Any other type prints an empty name
        // rather than reading outside the table.
        const int type = r.PatternParams(1);
        const std::string name = type >= 1 && type <= 5 ? nv2::PatternNames[type - 1] : std::string();
        screen.push_back(Bl5() + T(RptPatternOn));
        screen.push_back(Bl5() + T(RptPattern) + name);
        screen.push_back(Bl5() + T(RptPatternDpi) + FormatNumber(static_cast<int>(r.PatternDpi), "##0"));
        screen.push_back(Bl5() + T(RptAngle) + FormatNumber(static_cast<int>(r.PatternParams(4)), "##0"));
        screen.push_back(Bl5() + T(RptBlackWidth) + FormatNumber(static_cast<int>(r.PatternParams(2)), "##0"));
        screen.push_back(Bl5() + T(RptWhiteWidth) + FormatNumber(static_cast<int>(r.PatternParams(3)), "##0"));
    }
    Block({{m_XC1, tone}, {m_XC2, edge}, {m_XC3, screen}});

    Room(1);
    S().SetFontBold(true);
    At(m_XC1);
    Write(T(RptMixOn));
    At(m_XC2);
    Write(T(RptSimulation) + OnOffText(r.EngraveOn));
    At(m_XC3);
    Write(T(RptSimulationCont));
    End();

    // Block S: mix and threshold, power and speed, polarity and mirror.
    const std::vector<std::string> mix {
        Bl5() + T(RptScreenWeight) + FormatNumber(static_cast<int>(r.ScreenPercent), "##0") + T(RptPercent),
        Bl5() + T(RptImageWeight) + FormatNumber(100 - r.ScreenPercent, "##0") + T(RptPercent),
        Bl5() + T(RptThreshold) + OnOffText(r.ThreshOn),
        Bl5() + T(RptThreshValue) + PrintNumberText(static_cast<int>(r.ThreshLevel)),
    };
    const std::vector<std::string> laser {
        Bl5() + T(RptPower) + FormatNumber(r.PowerPercent, "##0") + T(RptPercent),
        Bl5() + T(RptSpeed) + FormatNumber(r.SpeedPercent, "##0") + T(RptPercent),
        Bl5() + T(RptFocusX) + FormatNumber(static_cast<int>(r.FocusX), "##0") + T(RptPercent),
        Bl5() + T(RptFocusY) + FormatNumber(static_cast<int>(r.FocusY), "##0") + T(RptPercent),
    };
    // Only a polarity of 1 reads as negative and only a mirror flag of -1 as yes; other values
    // fall to the opposite text.
    const std::vector<std::string> output {
        Bl5() + T(RptPolarity) + T(r.Polarity == 1 ? RptNegative : RptPositive),
        Bl5() + T(RptMirrored) + T(r.MirrorOn == -1 ? RptYes : RptNo),
    };
    Block({{m_XC1, mix}, {m_XC2, laser}, {m_XC3, output}});

    // Keeps the engraver's heading and its two rows together on one page.
    Room(3);
    S().SetFontBold(true);
    At(m_XC1);
    Write(T(RptLaserEngraver) + f.MachineName);
    End();
    S().SetFontBold(false);
    At(m_XC1);
    Write(Bl5() + T(RptLaserPower) + FormatNumber(r.LaserWatts, "##0") + T(RptWatts));
    At(m_XC2);
    Write(T(RptLens) + FormatNumber(r.LensSpot, "0.0###") + T(RptLensInches));
    At(m_XC3);
    Write(T(RptEngraverDpi) + FormatNumber(static_cast<int>(r.EngraveDpi), "###0") + T(RptDotsPerInch));
    End();
    // The speed setting is a percentage of the machine's maximum: 50 percent of 40 gives 20.0.
    const double actual = static_cast<double>(r.SpeedPercent) * static_cast<double>(f.MaxSpeed) * 0.01;
    At(m_XC1);
    Write(Bl5() + T(RptMaxSpeed) + FormatNumber(f.MaxSpeed, "##0.0") + T(RptInchesPerSec));
    At(m_XC2);
    Write(T(RptActualSpeed) + FormatNumber(actual, "##0.0") + T(RptInchesPerSec));
    At(m_XC3);
    Write(T(RptTurnTime) + FormatNumber(f.TurnTime, "#0.000") + T(RptSecPerTurn));
    End();
    // On the slate the rule is drawn only when the results follow in mode 2; in mode 1 this is the
    // last section. Paper gets its closing line in both modes.
    CloseBox(m_mode == 2);
}

std::string CReportWriter::Estimate(std::int32_t minutes, float seconds) const
{
    // The option is tested first, so a switched-off estimate reads as not calculated even if an
    // earlier valid one is still held.
    if (m_facts.TimeEstimateOption != -1) return T(RptNotCalculated);
    if (!m_facts.Estimate.Valid) return T(RptNotEstimated);
    return FormatNumber(static_cast<int>(minutes), "##0") + T(RptMin) + FormatNumber(seconds, "##") + T(RptSec);
}

std::string CReportWriter::ResultLine(const ReportResultImage& r, bool engraved) const
{
    const bool saved = r.State == 2;
    // A saved image is described by its file: 1 bit for the engraved image, 24 for the simulation,
    // and the saved size. An unsaved one takes both values from its stage slot. Width and height
    // come from the slot in either case.
    const std::int32_t bits = saved ? (engraved ? 1 : 24) : r.BitCount;
    const std::int64_t size = saved ? r.SavedSize : r.StageSize;
    std::string text = Str(r.Width) + T(RptTimes) + Str(r.Height) + T(RptTimes) + Str(bits) + T(RptBits) + Bl5();
    if (engraved) text += T(TwoBlanks);
    return text + FormatNumber(static_cast<float>(size) / CProgram::BytesPerMB, "##0.000") + T(RptMBytes);
}

void CReportWriter::ResultsSection()
{
    const ReportFacts& f = m_facts;
    if (m_mode != 1) {
        Font(m_B + 2, true);
        Room(1);
        Centre(T(RptProcessResults));
        End();
        Font(m_B, false);
        SetY(Y() + m_TH);

        // The results use two columns instead of three. In the 12000-wide example the column width
        // becomes 4920 and the second column would start at 6000; the right-hand text is placed
        // halfway between that and the old third column at 7640, at 6820.
        m_CW = (1 - 3 * m_m) * m_W / 2;
        const double xc3 = m_XC3;
        m_XC2 = m_XC1 + m_CW;
        const double xc3r = (xc3 + m_XC2) / 2;
        bool wrote = false;
        // A state of 0 means there is no such image, and its line is left out. The flag keeps the
        // gap before the times from appearing when neither image has a line.
        if (f.Engraved.State != 0) {
            Room(1);
            At(m_XC1);
            Write(T(RptEngravedImage) + (f.Engraved.State == 2 ? f.Engraved.SavedName : T(RptUnsaved)));
            At(xc3r);
            Write(ResultLine(f.Engraved, true));
            End();
            wrote = true;
        }
        if (f.Simulation.State != 0) {
            Room(1);
            At(m_XC1);
            Write(T(RptSimulationImage) + (f.Simulation.State == 2 ? f.Simulation.SavedName : T(RptUnsaved)));
            At(xc3r);
            Write(ResultLine(f.Simulation, false));
            End();
            wrote = true;
        }
        if (wrote) SetY(Y() + m_TH);
        Room(2);
        At(m_XC1);
        Write(T(RptHorizTime) + Estimate(f.Estimate.HorzMinutes, f.Estimate.HorzSeconds));
        At(xc3r);
        Write(T(RptProcessTime) + FormatDuration(f.ProcessTime));
        End();
        At(m_XC1);
        Write(T(RptVertTime) + Estimate(f.Estimate.VertMinutes, f.Estimate.VertSeconds));
        End();
        // Closes the last box by hand instead of through CloseBox, because two text heights are
        // wanted below it and no further box will start from this line.
        if (m_printer) {
            SetY(Y() + m_TH);
            const double ytop = Y();
            BoxSides(m_Y0, ytop);
            S().Line(m_X1, ytop, m_XR, ytop, Qt::black);
            SetY(ytop + 2 * m_TH);
        }
    } else if (m_printer) {
        // In mode 1 ParameterSection has already closed the last box, so only the gap is added.
        SetY(Y() + m_TH);
    }
    // Cleared before the next Room call. Otherwise a page turn for the comments heading would draw
    // box sides and a top rule around text that lies outside any box.
    m_boxOpen = false;
    if (m_printer) {
        Font(m_B, true);
        Room(2);
        At(m_X1);
        Write(T(RptComments));
        End();
        End();
    }
}

// The order is fixed: Header sets the surface, measures and columns that the others use, and
// ResultsSection changes the column width and second column, so it has to come last.
ReportEffects CReportWriter::Run()
{
    Header();
    InputSection();
    ParameterSection();
    ResultsSection();
    return m_effects;
}

}  // namespace

ReportEffects DrawInfoReport(CDrawSurface& target, CDrawSurface* slate, int mode, const ReportFacts& facts)
{
    CReportWriter writer(target, slate, mode, facts);
    return writer.Run();
}

// Draws the report from the current state and then stores what the drawing settled, so showing a
// report can change the program as well as printing one.
void PrintReport(CDrawSurface& target, int mode, CDrawSurface* slate)
{
    const ReportFacts facts = ProgramReportFacts();
    const ReportEffects effects = DrawInfoReport(target, slate, mode, facts);
    CProgram& p = Program();
    // Keeps a start moved back past midnight. With a start of 86390 moved to -10, a report at
    // 86395 the next day counts 86405 seconds; with the old start it would count 5.
    p.SessionStart = effects.SessionStart;
    // The engine's tone levels are replaced only when the parameters had fixed levels; otherwise
    // they stay untouched.
    if (effects.LevelsTaken && p.Engine)
        std::copy(std::begin(effects.Levels), std::end(effects.Levels), p.Engine->Tone.Levels);
}

// Writes one line below whatever is already on the page and turns the page first when it would
// pass the bottom margin. An empty text is measured as a letter so that it still has a line's
// height. At the top of a page no turn is made, even for a line that does not fit.
void PrintReportLine(CDrawSurface& printer, double x, const QString& text)
{
    const double th = printer.TextHeight(text.isEmpty() ? QStringLiteral("W") : text);
    const PageLimits page = PrintedPageLimits(printer, th);
    if (printer.CurrentY() + th > page.Bottom && printer.CurrentY() > page.Top) {
        printer.NewPage();
        printer.SetCurrentY(page.Top);
    }
    printer.SetCurrentX(x);
    printer.Print(text);
}

// Returns false both for a cancelled dialog and for a failed job, but only the failure shows a
// message. The report mode is stored once the dialog has been accepted, so cancelling leaves it as
// it was.
bool PrintInformationCommand(QWidget* owner, int mode)
{
    CCommonDialog dialog;
    dialog.Flags = CCommonDialog::kPrintSetup;
    if (!dialog.ShowPrinter(owner)) return false;
    Program().ReportMode = static_cast<std::int16_t>(mode);
    bool ok = false;
    {
        // The inner block ends the wait cursor and the printer surface before the message box can
        // open.
        CHourglass wait;
        CPrinterSurface printer(FormsPrinter());
        const ScaleMode mode0 = printer.GetScaleMode();
        // The surface's scale mode is changed for the report and put back after the job has been
        // ended or discarded.
        printer.SetScaleMode(ScaleMode::Twips);
        PrintReport(printer, mode);
        ok = !printer.Failed();
        if (ok) printer.EndDoc();
        else printer.KillDoc();
        printer.SetScaleMode(mode0);
    }
    if (ok) return true;
    NvMessageBox(Nv2Text(PrintFailedText), Nv2Text(PrintFailedTitle), NvMb::Ok | NvMb::IconWarning);
    return false;
}
