#include "NvGcodeExport.h"

#include "CEngravedRows.h"
#include "CGrblMotionTime.h"
#include "CRasterGrid.h"
#include "NvFile.h"
#include "NvFormat.h"
#include "NvGcodeText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// GRBL reads 8 digits of a number: coordinates keep within 99999.999 mm,
// F and S within 99999999.999.
constexpr std::int64_t kMaxCoordinate = 99'999'999;
constexpr double kMaxValue = 99'999'999.999;
// The longest line (79 characters and the newline), and what a line of the
// writer may take of its buffer before it is written (with room for the
// 16-byte copies of its words).
constexpr std::size_t kLineBytes = 80;
constexpr std::size_t kWordSlot = 16;
constexpr std::size_t kBufferBytes = 1u << 20;

// The numbers of the job, from the machine, the set and the image.
struct CValues {
    CGrblSettings grbl;
    CRasterGrid grid;
    double setS = 0;             // S of the set's power
    bool noPower = false;        // the set's power gives S0
    double usedS = 0;            // S of a burned run, as computed
    std::int64_t powerS = 0;     // S of a burned run, thousandths
    bool unusablePower = false;  // that S is below what a laser burns with
    std::int64_t feed = 0;       // F, thousandths of mm/min
    double wantedFeed = 0;       // mm/min the set's speed asks for
    bool capped = false;         // F is $110's
    std::int64_t overscan = 0;   // micrometres at each end of a burned stretch
};

// The lowest S a laser burns with, as a share of its full power ($30).
constexpr double kLowestUsablePower = 0.01;

// A value of the header with at most 3 decimals; one beyond what the G-code
// holds (an infinite speed that $110 caps) as the C library writes it.
std::string Number(double v)
{
    if (!(std::fabs(v) < kMaxValue)) return NvFormat("%g", v);
    return NvThousandthsText(NvToThousandths(v));
}

// A number rounded down (or up) to its first two (three) significant
// digits: a value the user can type that still keeps to the limit.
double RoundedDown(double v, int digits)
{
    if (!(v > 0.0) || !std::isfinite(v)) return 0.0;
    const double unit = std::pow(10.0, std::floor(std::log10(v)) - (digits - 1));
    return std::floor(v / unit * (1.0 + 1e-12)) * unit;
}
double RoundedUp(double v, int digits)
{
    if (!(v > 0.0) || !std::isfinite(v)) return 0.0;
    const double unit = std::pow(10.0, std::floor(std::log10(v)) - (digits - 1));
    return std::ceil(v / unit * (1.0 - 1e-12)) * unit;
}

// Where the machine's values are changed, as the program's menus name them.
const char kMachineDialogs[] =
    "Image › Select Machine... for this session, and File › System Defaults › Select Machine... for "
    "new sessions";

// Why a set whose power, at the feed the machine runs it at, is below what
// a laser burns with does not suit the machine, and what would make it
// suit: the laser's own wattage or maximum rate, at which the set is
// fitted again, or a Speed (Power) of the panel.
std::string UnusablePowerText(const CGcodeResult& r)
{
    const std::string rate =
        std::string(r.bGrblDriven ? "its maximum rate ($110) of " : "GRBL's default maximum rate ($110) of ") +
        Number(r.dMaxRate) + " mm/min";
    std::string text = "This parameter set does not suit the machine: with the laser's " + Number(r.dWatts) +
                       " W and " + rate + ", the set's ";
    if (r.bFeedCapped)
        text += "speed of " + Number(r.dSpeedPercent) + " % (" + Number(r.dFeedAsked) + " mm/min) is capped at " +
                Number(r.dFeed) + " mm/min, and its power of " + Number(r.dPowerPercent) +
                " % is lowered with it to S" + Number(r.dPowerS);
    else
        text += "power of " + Number(r.dPowerPercent) + " % at its speed of " + Number(r.dSpeedPercent) + " % (" +
                Number(r.dFeed) + " mm/min) gives S" + Number(r.dPowerS);
    text += ", below 1 % of the full power ($30=" + Number(r.dFullPower) + ", S" + Number(r.dLowestS) +
            ") and too little for a laser to burn with.";
    if (r.dFitWatts > 0.0 && r.dFitMaxRate > 0.0)
        text += "\n\nThe set fits a laser of at most " + Number(r.dFitWatts) +
                " W, or one whose maximum rate ($110) is at least " + Number(r.dFitMaxRate) +
                " mm/min. If the laser's own wattage or $110 differs from those above, enter its own in the machine "
                "dialog (Potencia del Láser; Maximum rate ($110)" +
                (r.bGrblDriven ? std::string() : std::string(" with Driven over GRBL checked")) + "): " +
                kMachineDialogs + ". The set is fitted to them again and burns as the preview shows.";
    // The panel's way: a darker engraving than the set's.
    const std::string speed = std::to_string(r.nFitSpeedPercent);
    const bool slower = r.nFitSpeedPercent > 0 && r.nFitSpeedPercent < r.dSpeedPercent;
    if (!r.bFitRaisesPower && slower)
        text += "\n\nOr lower Speed in the Interactive Parameters Panel to " + speed + " % or less";
    else if (r.bFitRaisesPower && slower)
        text += "\n\nOr raise Power in the Interactive Parameters Panel to 1 % or more and lower Speed to " + speed +
                " % or less";
    else if (r.bFitRaisesPower && r.nFitSpeedPercent > 0)
        text += "\n\nOr raise Power in the Interactive Parameters Panel to 1 % or more";
    else
        return text;
    return text + ": the engraving then burns darker than this set (see the preview).";
}

// The overscan and what it comes from: the feed at the acceleration
// ($120), or the machine dialog.
std::string OverscanText(double overscan, bool fromAcceleration, double feed, double acceleration)
{
    return "an overscan of " + Number(overscan) + " mm at each end of a line (" +
           (fromAcceleration ? "the distance the head needs to reach " + Number(feed) +
                                   " mm/min at the acceleration ($120) of " + Number(acceleration) + " mm/sec^2"
                             : std::string("the Overscan of the machine dialog")) +
           ")";
}

// The feed the set's speed asks for, in mm/min: its share of the machine's
// maximum speed.
double FeedAsked(const CMachine& machine, const CParameterSet& params)
{
    return static_cast<double>(machine.m_fMaxSpeed) * params.m_fSpeedPercent / 100.0 *
           CMachine::kMmPerMinPerInchPerSec;
}

bool Prepare(const CGcodeJob& job, const CEngravedRows& rows, CValues& v, std::string& why)
{
    v.grbl = job.machine.m_grbl.m_bDriven ? job.machine.m_grbl : CGrblSettings();
    if (!v.grbl.HasUsableValues()) {
        why = v.grbl.UnusableValuesText();
        return false;
    }
    const CGrblSettings& g = v.grbl;
    const double power = job.params.m_fPowerPercent;
    const double s = std::min(power, 100.0) / 100.0 * g.m_fFullPower;
    if (power > 0.0 && !(s < kMaxValue)) {
        why = NvFormat("The full power ($30) of %g is more than G-code for GRBL can hold.",
                       static_cast<double>(g.m_fFullPower));
        return false;
    }
    // A power that gives S0 burns nothing; said once the rows are read (an
    // image with nothing to burn is written all the same).
    v.noPower = !(power > 0.0) || NvToThousandths(s) <= 0;
    v.setS = v.noPower ? 0.0 : s;

    v.wantedFeed = FeedAsked(job.machine, job.params);
    const double feed = std::min(v.wantedFeed, static_cast<double>(g.m_fMaxRate));
    // Capped where the feed asked is above $110 as the G-code writes it: a
    // maximum speed that is $110 (one value, to a float's precision) asks
    // for $110 itself.
    v.capped = !(v.wantedFeed < kMaxValue) || NvToThousandths(v.wantedFeed) > NvToThousandths(g.m_fMaxRate);
    if (!(feed > 0.0) || (feed < kMaxValue && NvToThousandths(feed) <= 0)) {
        why = NvFormat("The speed of the parameter set (%g %% of %g inches/sec) gives the laser no feed.",
                       static_cast<double>(job.params.m_fSpeedPercent), static_cast<double>(job.machine.m_fMaxSpeed));
        return false;
    }
    if (!(feed < kMaxValue)) {
        why = NvFormat("The feed of %g mm/min is more than G-code for GRBL can hold.", feed);
        return false;
    }
    v.feed = NvToThousandths(feed);
    // A capped feed gives each millimetre more time under the beam: S goes
    // down in the same proportion, so the energy per millimetre stays the
    // set's, as the burn simulation shows it. One floor, capped or not: an
    // S below 1 % of $30 is one no laser burns with.
    const double used = v.capped ? v.setS * (static_cast<double>(v.feed) / 1000.0) / v.wantedFeed : v.setS;
    v.usedS = used;
    v.powerS = NvToThousandths(used);
    v.unusablePower = !v.noPower && v.powerS < NvToThousandths(kLowestUsablePower * g.m_fFullPower);

    const double dpi = job.params.m_fImageDpi;
    if (!v.grid.Init(rows.Width(), rows.Height(), dpi, g.m_eOrigin)) {
        why = NvFormat("The image's resolution is %g dpi: G-code is made at more than 0 and at most %g dpi.", dpi,
                       CRasterGrid::kMaxDpi);
        return false;
    }

    // The overscan given, or the distance the head needs to reach the feed
    // at the machine's acceleration: v^2 / 2a.
    double overscan = 0.0;
    if (g.m_fOverscan) {
        overscan = *g.m_fOverscan;
    } else {
        const double speed = static_cast<double>(v.feed) / 1000.0 / 60.0;
        overscan = speed * speed / (2.0 * g.m_fAcceleration);
    }
    // The farthest the head goes from the origin, the overscan included.
    const CRasterGrid& grid = v.grid;
    const auto far = [](std::int64_t um) { return std::fabs(static_cast<double>(um)); };
    const double reach = std::max({far(grid.EdgeX(0)), far(grid.EdgeX(grid.Width())), far(grid.RowY(0)),
                                   far(grid.RowY(grid.Height() - 1))}) +
                         overscan * 1000.0;
    if (!(reach <= static_cast<double>(kMaxCoordinate))) {
        why = "The job reaches " + Number(reach / 1000.0) + " mm from the origin with " +
              OverscanText(overscan, !g.m_fOverscan, static_cast<double>(v.feed) / 1000.0, g.m_fAcceleration) +
              ", beyond the " + NvThousandthsText(kMaxCoordinate) + " mm of G-code for GRBL.";
        return false;
    }
    v.overscan = NvToThousandths(overscan);
    return true;
}

// One line of the header: a comment of at most 79 characters.
std::string Comment(const std::string& label, const std::string& text)
{
    const std::size_t room = 79 - 2 - std::min<std::size_t>(label.size(), 40);
    return "(" + label.substr(0, 40) + NvGcodeCommentText(text, room) + ")\n";
}

// The header and the lines before the moves.
std::string Preamble(const CGcodeJob& job, const CValues& v, double seconds)
{
    const CGrblSettings& g = v.grbl;
    const CRasterGrid& grid = v.grid;
    std::string text;
    text += Comment("", "Norvalith raster engraving for GRBL 1.1 in laser mode, $32=1");
    text += Comment("Session: ", job.strSession);
    text += Comment("Image: ", NvFormat("%d x %d pixels at ", grid.Width(), grid.Height()) + Number(grid.Dpi()) +
                                   " dpi, " + NvThousandthsText(grid.WidthUm()) + " x " +
                                   NvThousandthsText(grid.HeightUm()) + " mm");
    text += Comment("Machine: ", job.machine.m_strMake + " " + job.machine.m_strModel);
    text += Comment("Material: ", job.strMaterial);
    text += Comment("Power: ", Number(std::min(static_cast<double>(job.params.m_fPowerPercent), 100.0)) + "% = S" +
                                   NvThousandthsText(NvToThousandths(v.setS)) + " of $30=" + Number(g.m_fFullPower) +
                                   ", dynamic M4");
    std::string speed = Number(job.params.m_fSpeedPercent) + "% of " + Number(job.machine.m_fMaxSpeed) +
                        " in/s = " + (v.capped ? Number(v.wantedFeed) : NvThousandthsText(v.feed)) + " mm/min";
    if (v.capped) speed += ", capped at $110=" + NvThousandthsText(v.feed);
    text += Comment("Speed: ", speed);
    if (v.capped)
        text += Comment("Power used: ", "S" + NvThousandthsText(v.powerS) + " at the capped feed, the set's energy per mm");
    const std::string computed = g.m_fOverscan ? std::string() : ", v^2/2a at $120=" + Number(g.m_fAcceleration);
    text += Comment("Overscan: ", NvThousandthsText(v.overscan) + " mm" + computed +
                                      (g.m_bBothDirections ? ", both directions" : ", one direction") + ", origin " +
                                      CGrblSettings::OriginWords(g.m_eOrigin));
    text += Comment("Estimated time: ", NvGcodeTimeText(seconds));
    text += "G21G90\nM4S0\n";
    return text;
}

std::int64_t LinesOf(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// The moves of the job, from the top row down, to the sink:
//   Rapid(x, y)            G0 to a point (laser off);
//   FeedToEdge(edge, burn) G1 along the row to the edge of a column, S on
//                          (burn) or S0;
//   FeedTo(x, burn)        G1 along the row to an overscan's end;
//   LaserOff()             M5;
//   Row(runCount)          before the moves of a row (the writer makes room);
//   Good()                 false once the sink failed.
// Both the writer and the time model take exactly these moves.
template <class Sink>
bool MakeMoves(CEngravedRows& rows, const CValues& v, Sink& sink, CProgressSink& progress, int from, int to,
               bool& cancelled)
{
    const CRasterGrid& grid = v.grid;
    const int height = grid.Height();
    const std::int64_t d = v.overscan;
    // Progress and the cancel test about every 64 K pixels.
    const int every = std::max(1, 65536 / grid.Width());
    int reported = -1;
    bool leftToRight = true;
    for (int r = 0; r < height; ++r) {
        if (r % every == 0) {
            const int position = from + static_cast<int>(static_cast<std::int64_t>(to - from) * r / height);
            if (position != reported) progress.ReportProgress(reported = position);
            if (progress.IsCancelRequested()) {
                cancelled = true;
                return false;
            }
        }
        const int* edges = nullptr;
        const int n = rows.Row(r, edges);
        if (n < 0) return false;
        if (n == 0) continue;
        sink.Row(n);
        const std::int64_t y = grid.RowY(r);
        if (leftToRight) {
            sink.Rapid(grid.EdgeX(edges[0]) - d, y);
            if (d > 0) sink.FeedToEdge(edges[0], false);
            for (int i = 1; i < n; ++i) sink.FeedToEdge(edges[i], (i & 1) != 0);
            if (d > 0) sink.FeedTo(grid.EdgeX(edges[n - 1]) + d, false);
        } else {
            sink.Rapid(grid.EdgeX(edges[n - 1]) + d, y);
            if (d > 0) sink.FeedToEdge(edges[n - 1], false);
            for (int i = n - 2; i >= 0; --i) sink.FeedToEdge(edges[i], ((n - 1 - i) & 1) != 0);
            if (d > 0) sink.FeedTo(grid.EdgeX(edges[0]) - d, false);
        }
        if (!sink.Good()) return false;
        if (v.grbl.m_bBothDirections) leftToRight = !leftToRight;
    }
    sink.Row(0);
    sink.LaserOff();
    sink.Rapid(0, 0);
    return sink.Good();
}

// The length of a number as the G-code writes it.
int ThousandthsLength(std::int64_t value)
{
    char text[kNvMaxThousandthsText];
    return static_cast<int>(NvPutThousandths(text, value) - text);
}

// The time model's side: the motion (each line a block of GRBL's planner,
// with the bytes the writer writes for it), the lines and the outlines. The
// outlines take a stretch's ends: a row's moves only go one way.
class CEstimateSink {
public:
    CEstimateSink(const CValues& v, double junctionDeviation)
        : m_motion(v.grbl.m_fAcceleration, v.grbl.m_fMaxRate, v.grbl.m_nBaud, junctionDeviation),
          m_feed(static_cast<double>(v.feed) / 1000.0), m_nOnLength(1 + ThousandthsLength(v.powerS)),
          m_nFeedLength(1 + ThousandthsLength(v.feed))
    {
        m_edges.resize(static_cast<std::size_t>(v.grid.Width()) + 1);
        m_edgeLength.resize(m_edges.size());
        for (std::size_t c = 0; c < m_edges.size(); ++c) {
            m_edges[c] = v.grid.EdgeX(static_cast<std::int64_t>(c));
            m_edgeLength[c] = static_cast<std::uint8_t>(ThousandthsLength(m_edges[c]));
        }
        m_travel.Add(0, 0);
    }
    void Row(int) {}
    bool Good() const { return true; }
    // A command of the header, before the moves.
    void Line(int bytes) { m_motion.Line(bytes); }
    // The bytes of each line as CWriteSink writes it.
    void Rapid(std::int64_t x, std::int64_t y)
    {
        Flush();
        const int bytes = 3 + ThousandthsLength(x) + 1 + ThousandthsLength(y) + (m_bBurning ? 2 : 0) + 1;
        m_bBurning = m_bFeedMode = false;
        m_motion.Rapid(x, y, bytes);
        m_nBytes += bytes;
        m_x = x;
        m_y = y;
        m_travel.Add(x, y);
        ++m_nLines;
    }
    void FeedToEdge(int edge, bool burn)
    {
        const std::size_t e = static_cast<std::size_t>(edge);
        Feed(m_edges[e], m_edgeLength[e], burn);
    }
    void FeedTo(std::int64_t x, bool burn) { Feed(x, ThousandthsLength(x), burn); }
    // M5: GRBL empties its buffer before it turns the laser off.
    void LaserOff()
    {
        Flush();
        m_motion.Synchronize(3);
        m_nBytes += 3;
        m_bBurning = false;
        ++m_nLines;
    }
    double Seconds()
    {
        Flush();
        return m_motion.Seconds();
    }

    CGcodeOutline m_burned;
    CGcodeOutline m_travel;
    std::int64_t m_nLines = 0;
    std::int64_t m_nBytes = 0;    // of the moves' lines

private:
    void Feed(std::int64_t x, int length, bool burn)
    {
        const bool forward = x > m_x;
        if (!m_bGathering || forward != m_bForward) {
            Flush();
            m_bGathering = true;
            m_bForward = forward;
            m_nStart = m_x;
        }
        if (burn) {
            if (!m_bBurned) m_nBurnStart = m_x;
            m_bBurned = true;
            m_nBurnEnd = x;
        }
        int bytes = (m_bFeedMode ? 0 : 2) + 1 + length + 1;
        if (burn != m_bBurning) bytes += burn ? m_nOnLength : 2;
        if (!m_bFeedGiven) bytes += m_nFeedLength;
        m_bFeedMode = m_bFeedGiven = true;
        m_bBurning = burn;
        m_motion.Feed(x, m_y, m_feed, bytes);
        m_nBytes += bytes;
        m_x = x;
        ++m_nLines;
    }
    void Flush()
    {
        if (!m_bGathering) return;
        m_travel.Add(m_nStart, m_y);
        m_travel.Add(m_x, m_y);
        if (m_bBurned) {
            m_burned.Add(m_nBurnStart, m_y);
            m_burned.Add(m_nBurnEnd, m_y);
        }
        m_bGathering = m_bBurned = false;
    }

    CGrblMotionTime m_motion;
    double m_feed;
    int m_nOnLength;              // S of a burned run, and F, as words
    int m_nFeedLength;
    std::vector<std::int64_t> m_edges;
    std::vector<std::uint8_t> m_edgeLength;
    // What the writer has written: G1 since the last G0, F, S on.
    bool m_bFeedMode = false;
    bool m_bFeedGiven = false;
    bool m_bBurning = false;
    std::int64_t m_x = 0;
    std::int64_t m_y = 0;
    bool m_bGathering = false;     // feeds along the row since the last rapid
    bool m_bForward = false;
    std::int64_t m_nStart = 0;
    bool m_bBurned = false;
    std::int64_t m_nBurnStart = 0;
    std::int64_t m_nBurnEnd = 0;
};

// The writer's side: the lines into a large buffer, written out as it fills.
class CWriteSink {
public:
    CWriteSink(CAtomicFile& file, const CValues& v) : m_file(file)
    {
        const std::size_t width = static_cast<std::size_t>(v.grid.Width());
        // Every edge's X as text, kWordSlot bytes each: a run's line is then
        // a few copies.
        m_edgeText.assign((width + 1) * kWordSlot, 0);
        m_edgeLength.assign(width + 1, 0);
        for (std::size_t c = 0; c <= width; ++c) {
            char* slot = m_edgeText.data() + c * kWordSlot;
            const char* end = NvPutThousandths(slot, v.grid.EdgeX(static_cast<std::int64_t>(c)));
            m_edgeLength[c] = static_cast<std::uint8_t>(end - slot);
        }
        m_nOnLength = Word(m_on, 'S', v.powerS);
        m_nOffLength = Word(m_off, 'S', 0);
        m_nFeedLength = Word(m_feedWord, 'F', v.feed);
        // Not cleared: only what the lines write is written out.
        m_nBufferBytes = std::max(kBufferBytes, (width + 8) * kLineBytes) + kWordSlot;
        m_buffer = std::make_unique_for_overwrite<char[]>(m_nBufferBytes);
        m_p = m_buffer.get();
    }

    bool Good() const { return !m_file.Failed(); }
    void Write(const std::string& text)
    {
        Flush();
        m_file.Write(text.data(), text.size());
        m_nBytes += static_cast<std::int64_t>(text.size());
    }
    void Row(int runs)
    {
        if (static_cast<std::size_t>(m_buffer.get() + m_nBufferBytes - kWordSlot - m_p) <
            (static_cast<std::size_t>(runs) + 4) * kLineBytes)
            Flush();
    }
    // A rapid after a burned run turns the laser off on its own line: with
    // laser mode off ($32=0) GRBL would keep S on through the rapid.
    void Rapid(std::int64_t x, std::int64_t y)
    {
        char* p = m_p;
        std::memcpy(p, "G0X", 3);
        p = NvPutThousandths(p + 3, x);
        *p++ = 'Y';
        p = NvPutThousandths(p, y);
        if (m_bBurning) {
            std::memcpy(p, m_off, kWordSlot);
            p += m_nOffLength;
            m_bBurning = false;
        }
        *p++ = '\n';
        m_p = p;
        m_bFeedMode = false;
        ++m_nLines;
    }
    void FeedToEdge(int edge, bool burn)
    {
        const std::size_t e = static_cast<std::size_t>(edge);
        Feed(m_edgeText.data() + e * kWordSlot, m_edgeLength[e], burn);
    }
    void FeedTo(std::int64_t x, bool burn)
    {
        char text[kWordSlot + kNvMaxThousandthsText];
        Feed(text, static_cast<std::size_t>(NvPutThousandths(text, x) - text), burn);
    }
    // M5: the laser off for the rapid home, whatever S holds.
    void LaserOff()
    {
        std::memcpy(m_p, "M5\n", 3);
        m_p += 3;
        m_bBurning = false;
        ++m_nLines;
    }
    bool Finish()
    {
        Flush();
        return Good();
    }

    std::int64_t m_nLines = 0;
    std::int64_t m_nBytes = 0;

private:
    static std::uint8_t Word(char* slot, char letter, std::int64_t value)
    {
        slot[0] = letter;
        return static_cast<std::uint8_t>(NvPutThousandths(slot + 1, value) - slot);
    }
    // A G1 along the row: G1 only after a G0, S only where it changes, F
    // once (the first G1).
    void Feed(const char* x, std::size_t length, bool burn)
    {
        char* p = m_p;
        if (!m_bFeedMode) {
            p[0] = 'G';
            p[1] = '1';
            p += 2;
            m_bFeedMode = true;
        }
        *p++ = 'X';
        std::memcpy(p, x, kWordSlot);
        p += length;
        if (burn != m_bBurning) {
            std::memcpy(p, burn ? m_on : m_off, kWordSlot);
            p += burn ? m_nOnLength : m_nOffLength;
            m_bBurning = burn;
        }
        if (!m_bFeedGiven) {
            std::memcpy(p, m_feedWord, kWordSlot);
            p += m_nFeedLength;
            m_bFeedGiven = true;
        }
        *p++ = '\n';
        m_p = p;
        ++m_nLines;
    }
    void Flush()
    {
        const std::size_t n = static_cast<std::size_t>(m_p - m_buffer.get());
        if (n > 0) m_file.Write(m_buffer.get(), n);
        m_nBytes += static_cast<std::int64_t>(n);
        m_p = m_buffer.get();
    }

    CAtomicFile& m_file;
    std::vector<char> m_edgeText;
    std::vector<std::uint8_t> m_edgeLength;
    char m_on[kWordSlot * 2] = {};
    char m_off[kWordSlot * 2] = {};
    char m_feedWord[kWordSlot * 2] = {};
    std::uint8_t m_nOnLength = 0;
    std::uint8_t m_nOffLength = 0;
    std::uint8_t m_nFeedLength = 0;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_nBufferBytes = 0;
    char* m_p = nullptr;
    bool m_bFeedMode = false;
    bool m_bFeedGiven = false;
    bool m_bBurning = false;   // M4S0 starts with S0
};

// The values the result gives back.
void TakeValues(const CGcodeJob& job, const CValues& v, CGcodeResult& result)
{
    const CGrblSettings& g = v.grbl;
    result.dFeedAsked = v.wantedFeed;
    result.dFeed = static_cast<double>(v.feed) / 1000.0;
    result.bFeedCapped = v.capped;
    result.dPowerSetS = static_cast<double>(NvToThousandths(v.setS)) / 1000.0;
    result.dPowerS = static_cast<double>(v.powerS) / 1000.0;
    result.bPowerUnusable = v.unusablePower;
    result.dFullPower = g.m_fFullPower;
    result.dOverscan = static_cast<double>(v.overscan) / 1000.0;
    result.bOverscanFromAcceleration = !g.m_fOverscan;
    result.dAcceleration = g.m_fAcceleration;
    result.dJobWidth = static_cast<double>(v.grid.WidthUm()) / 1000.0;

    result.dWatts = job.machine.m_fPower;
    result.dMaxRate = g.m_fMaxRate;
    result.bGrblDriven = job.machine.m_grbl.m_bDriven;
    result.dPowerPercent = std::min(static_cast<double>(job.params.m_fPowerPercent), 100.0);
    result.dSpeedPercent = job.params.m_fSpeedPercent;
    const double lowest = kLowestUsablePower * g.m_fFullPower;
    result.dLowestS = static_cast<double>(NvToThousandths(lowest)) / 1000.0;
    result.dFitWatts = result.dFitMaxRate = 0.0;
    result.nFitSpeedPercent = 0;
    result.bFitRaisesPower = false;
    if (!v.unusablePower || !(v.usedS > 0.0)) return;
    // Fitted again to another machine, the set keeps its burn: the power
    // (at the same speed) goes with the maximum speed and against the
    // wattage, and S with it; where $110 caps the feed, S goes with $110.
    // The margin keeps the values the user types above the floor after
    // the fit's own rounding.
    const double ratio = v.usedS / lowest;
    result.dFitWatts = RoundedDown(static_cast<double>(job.machine.m_fPower) * ratio * 0.999, 2);
    // $110 is the maximum speed once it is entered (one speed), and the set
    // fitted to it keeps its speed: S is then the set's S x the new rate /
    // the maximum speed's rate, capped before or not.
    const double perPercent = static_cast<double>(job.machine.m_fMaxSpeed) * CMachine::kMmPerMinPerInchPerSec / 100.0;
    result.dFitMaxRate = RoundedUp(perPercent * 100.0 * lowest / v.setS * 1.001, 3);
    // The panel's Speed (whole percent) raises S only while $110 caps the
    // feed (S = the set's S x $110 / the feed asked): the highest that
    // keeps S at the floor, with the set's power, or where that power is
    // below 1 %, with Power raised to 1 % (100: any).
    const auto highest = [&](double setS) {
        const auto sAt = [&](int p) {
            const double asked = perPercent * p;
            return NvToThousandths(NvToThousandths(asked) > NvToThousandths(g.m_fMaxRate) ? setS * g.m_fMaxRate / asked
                                                                                          : setS);
        };
        // From one above the closed form's answer down, each judged as the
        // writer judges it (the cap to the thousandth).
        const double most = perPercent > 0.0 ? std::floor(setS * g.m_fMaxRate / lowest / perPercent) + 1.0 : 100.0;
        int percent = most < 100.0 ? static_cast<int>(std::max(most, 0.0)) : 100;
        while (percent > 0 && sAt(percent) < NvToThousandths(lowest)) --percent;
        return percent;
    };
    if (NvToThousandths(v.setS) >= NvToThousandths(lowest)) {
        result.nFitSpeedPercent = highest(v.setS);
    } else {
        result.bFitRaisesPower = true;
        result.nFitSpeedPercent = highest(lowest);
    }
}

// The first pass: the job's moves into the time model (moveBytes: the
// bytes of their lines). For the writer (writing) a power that burns
// nothing a laser can use ends it there, once the rows show there is
// something to burn.
bool Estimate(const CGcodeJob& job, CEngravedRows& rows, CValues& v, CProgressSink& progress, int to, bool writing,
              CGcodeResult& result, std::int64_t& moveBytes)
{
    if (!rows.Open(job.bMirrorHorizontal, job.bMirrorVertical, result.strWhy)) return false;
    if (!Prepare(job, rows, v, result.strWhy)) return false;
    TakeValues(job, v, result);
    CEstimateSink sink(v, job.dJunctionDeviation);
    // The header's commands go over the serial line first. Its comments are
    // left out: the names they hold would make the time depend on the
    // session's and the material's names (under 1 KB: at most 0.09 s).
    const std::string preamble = Preamble(job, v, 0.0);
    for (std::size_t start = 0, end; (end = preamble.find('\n', start)) != std::string::npos; start = end + 1)
        if (preamble[start] != '(') sink.Line(static_cast<int>(end + 1 - start));
    if (!MakeMoves(rows, v, sink, progress, 0, to, result.bCancelled)) {
        result.strWhy = result.bCancelled ? "The time estimate was cancelled."
                                          : "The engraved image could not be read to its end.";
        return false;
    }
    result.dSeconds = sink.Seconds();
    result.nLines = LinesOf(preamble) + sink.m_nLines;
    moveBytes = sink.m_nBytes;
    result.burned = sink.m_burned;
    result.travel = sink.m_travel;
    // A power a laser cannot burn with matters only where there is
    // something to burn: an engraving of white alone is written whatever
    // the set's power.
    if (writing && !result.burned.bEmpty && (v.noPower || v.unusablePower)) {
        result.strWhy = v.noPower ? NvFormat("The power of the parameter set is %g %%: the laser would burn nothing.",
                                             static_cast<double>(job.params.m_fPowerPercent))
                                  : UnusablePowerText(result);
        return false;
    }
    return true;
}

}  // namespace

CGcodeJob::CGcodeJob(std::string engravedPath, const CMachine& machineValues, const CParameterSet& set)
    : strEngravedPath(std::move(engravedPath)), machine(machineValues), params(set),
      bMirrorHorizontal(set.m_bMirror != 0)
{
}

void CGcodeOutline::Add(std::int64_t x, std::int64_t y)
{
    if (bEmpty) {
        nMinX = nMaxX = x;
        nMinY = nMaxY = y;
        bEmpty = false;
        return;
    }
    nMinX = std::min(nMinX, x);
    nMaxX = std::max(nMaxX, x);
    nMinY = std::min(nMinY, y);
    nMaxY = std::max(nMaxY, y);
}

bool NvEstimateGcode(const CGcodeJob& job, CProgressSink& progress, CGcodeResult& result)
{
    result = CGcodeResult();
    CEngravedRows rows(job.strEngravedPath);
    CValues v;
    std::int64_t moveBytes = 0;
    if (!Estimate(job, rows, v, progress, 1000, false, result, moveBytes)) return false;
    progress.ReportProgress(1000);
    return true;
}

bool NvWriteGcode(const CGcodeJob& job, const std::string& outPath, CProgressSink& progress, CGcodeResult& result)
{
    result = CGcodeResult();
    CEngravedRows rows(job.strEngravedPath);
    CValues v;
    // The header holds the time: the first pass makes it, the second writes.
    constexpr int kFirstPass = 250;
    const char* const cancelled = "The G-code was cancelled; no file was written.";
    std::int64_t moveBytes = 0;
    if (!Estimate(job, rows, v, progress, kFirstPass, true, result, moveBytes)) {
        if (result.bCancelled) result.strWhy = cancelled;
        return false;
    }

    CAtomicFile file(outPath);
    const auto failed = [&]() {
        result.strWhy = NvWriteFailureSentence(file.Error());
        return false;
    };
    if (!file.Open()) return failed();
    CWriteSink sink(file, v);
    const std::string preamble = Preamble(job, v, result.dSeconds);
    sink.Write(preamble);
    if (!MakeMoves(rows, v, sink, progress, kFirstPass, 1000, result.bCancelled)) {
        // The temporary file goes with the writer: nothing is left.
        if (result.bCancelled) result.strWhy = cancelled;
        else if (!sink.Good()) return failed();
        else result.strWhy = "The engraved image could not be read to its end.";
        return false;
    }
    if (!sink.Finish()) return failed();
    // The file holds the moves the estimate counted (their lines and bytes
    // on the serial line), or it is not kept.
    if (LinesOf(preamble) + sink.m_nLines != result.nLines ||
        sink.m_nBytes - static_cast<std::int64_t>(preamble.size()) != moveBytes) {
        result.strWhy = "The G-code's lines are not those of its estimate; no file was written.";
        return false;
    }
    if (!file.Commit()) return failed();
    result.nBytes = sink.m_nBytes;
    progress.ReportProgress(1000);
    return true;
}

std::string NvGcodeResultText(const CGcodeResult& result)
{
    if (result.bPowerUnusable && !result.burned.bEmpty) return UnusablePowerText(result);
    std::string text;
    if (result.bFeedCapped)
        text = "The parameter set's speed of " + Number(result.dFeedAsked) +
               " mm/min was capped at the machine's maximum rate ($110) of " + Number(result.dFeed) +
               " mm/min; the power was lowered in the same proportion, from S" + Number(result.dPowerSetS) +
               " to S" + Number(result.dPowerS) + ", so each millimetre gets the energy the preview shows.";
    if (result.burned.bEmpty) {
        if (!text.empty()) text += "\n\n";
        text += "The engraved image has no black pixel, so the engraving burns nothing: the G-code only turns the "
                "laser off and moves the head to the origin.";
    }
    // An overscan longer than the job is the head's time and travel more
    // than the burn's: said with what it comes from.
    if (!result.burned.bEmpty && result.dOverscan > result.dJobWidth) {
        if (!text.empty()) text += "\n\n";
        text += "The job is " + Number(result.dJobWidth) + " mm wide, and the head runs " +
                OverscanText(result.dOverscan, result.bOverscanFromAcceleration, result.dFeed, result.dAcceleration) +
                ": each line travels " + Number(result.dJobWidth + 2.0 * result.dOverscan) + " mm. ";
        text += result.bOverscanFromAcceleration
                    ? "If the laser's own acceleration ($120) is higher, enter it in the machine dialog (Acceleration "
                      "($120)), or give a shorter Overscan there."
                    : "Give a shorter Overscan in the machine dialog, or leave it empty to have it made from the "
                      "speed and the acceleration ($120).";
    }
    return text;
}

std::string NvGcodeDefaultsText(const std::string& machineName)
{
    const CGrblSettings defaults;
    return "The machine " + machineName + " is not set up as a GRBL laser, so GRBL's defaults were assumed: $30=" +
           Number(defaults.m_fFullPower) + ", $110=" + Number(defaults.m_fMaxRate) + " mm/min, $120=" +
           Number(defaults.m_fAcceleration) +
           " mm/sec^2. Set it up in the window: File › System Defaults › Select Machine..., check Driven over "
           "GRBL and give the laser's own wattage and maximum rate ($110) (a session file keeps its own machine: "
           "choose it again with Image › Select Machine... and save the session).";
}

double NvGcodeFeed(const CMachine& machine, const CParameterSet& params)
{
    const CGrblSettings grbl = machine.m_grbl.m_bDriven ? machine.m_grbl : CGrblSettings();
    const double asked = FeedAsked(machine, params);
    return static_cast<double>(NvToThousandths(std::min(asked, static_cast<double>(grbl.m_fMaxRate)))) / 1000.0;
}
