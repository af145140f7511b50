/*
 * Scales the preview's 256 gray counts to heights of at most 100, joins them into curves and draws
 * these with three level markers that can be dragged. The free functions work on plain arrays;
 * CProcessHistogram feeds them from the pipeline's counts and the engine's tone state. Black, mid
 * and white live in the engine, so a drag or Auto Gray changes them in place, redraws the markers
 * and then has the host run the process from stage 1. AddControls has to come first, since the
 * other methods find their controls by name.
 */
#include "ProcessHistogram.h"

#include "ProcessStrip.h"

#include "CEngineState.h"
#include "CForm.h"
#include "CFormLayout.h"
#include "CFormLabel.h"
#include "CImageBox.h"
#include "CPictureBox.h"
#include "CPreviewPipeline.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "Nv2Strings.h"
#include "Nv2ToneStage.h"
#include "NvRound.h"

#include <QColor>
#include <QString>

#include <cmath>
#include <cstring>

namespace nv2 {

namespace {

constexpr int kLeftButton = 1;
constexpr int kMarkerReach = 7;

// Rounds halves to even, so 2.5 gives 2, and cuts at 100 so that a tall spike stays inside the
// picture, whose top is at 110.
std::int32_t Height(double v)
{
    const double r = RoundHalfEvenD(v);
    return static_cast<std::int32_t>(r > 100.0 ? 100.0 : r);
}

}  // namespace

// Compares the largest bin with the mean bin and picks one of two scales. With a mean of 100
// counts and a largest bin of 1000 the ratio is 10, so a bin of 150 becomes 90 high, while one of
// 200 would be 120 and is cut to 100.
void ScaleRawHistogram(const std::int32_t counts[256], std::int32_t heights[256])
{
    std::int32_t max = -1;
    float total = 0.0f;
    for (int i = 0; i < 256; ++i) {
        if (counts[i] > max) max = counts[i];
        total = static_cast<float>(static_cast<double>(total) + counts[i]);
    }
    if (max <= 0) {   // nothing counted: a flat line rather than a division by zero
        std::memset(heights, 0, 256 * sizeof(std::int32_t));
        return;
    }
    const float mean = total / 256.0f;
    const float r = static_cast<float>(max) / mean;
    // When one bin holds the whole count the ratio is 256, outside this range, so that bin is
    // scaled to 100 by the other branch. A ratio of exactly 8 or 128 goes there too.
    if (r > 8.0f && r < 128.0f) {
        for (int i = 0; i < 256; ++i) heights[i] = Height(counts[i] / static_cast<double>(mean) * 60.0);
    } else {
        const float k = static_cast<float>(100.0 / max);
        for (int i = 0; i < 256; ++i)
            heights[i] = static_cast<std::int32_t>(RoundHalfEvenD(static_cast<double>(k) * counts[i]));
    }
}

// Several raw levels can share one equalised level, and their heights add up: raw heights 40 and
// 30 both sent to level 12 give 70 there before scaling.
void ScaleEqualizedHistogram(const std::int32_t rawHeights[256], const std::uint8_t equalizeTable[256],
                             std::int32_t heights[256])
{
    std::int32_t e[256] = {};
    for (int i = 0; i < 256; ++i) e[equalizeTable[i]] += rawHeights[i];
    std::int32_t max = -1;
    float total = 0.0f;
    int n = 0;
    for (int i = 0; i < 256; ++i) {
        // Levels that nothing maps to are left out of the mean. Equalisation leaves gaps between
        // occupied levels, and counting those would lower the mean and raise the ratio tested
        // below.
        if (e[i] == 0) continue;
        if (e[i] > max) max = e[i];
        total = static_cast<float>(static_cast<double>(total) + e[i]);
        ++n;
    }
    if (n == 0 || max <= 0) {
        std::memset(heights, 0, 256 * sizeof(std::int32_t));
        return;
    }
    const float mean = total / static_cast<float>(n);
    if (static_cast<float>(max) / mean > 8.0f) {
        for (int i = 0; i < 256; ++i) heights[i] = Height(e[i] / static_cast<double>(mean) * 60.0);
    } else {
        const float k = static_cast<float>(100.0 / max);
        for (int i = 0; i < 256; ++i)
            heights[i] = static_cast<std::int32_t>(RoundHalfEvenD(static_cast<double>(k) * e[i]));
    }
}

int MarkerAt(double x, double y, const std::int16_t levels[3])
{
    if (y < kMarkerBandLow || y > kMarkerBandHigh) return 0;
    int marker = 0;
    double best = 255.0;
    for (int k = 1; k <= 3; ++k) {
        const float d = static_cast<float>(std::fabs(x - levels[k - 1]));
        if (d < best) {
            best = RoundHalfEvenD(d);
            marker = k;
        }
    }
    // The distance was rounded before this test: a press 7.4 from the nearest marker counts as 7
    // and picks it, one 7.6 away counts as 8 and picks none.
    return best > kMarkerReach ? 0 : marker;
}

// A move that breaks a marker's limits is dropped as a whole, not shortened, so the marker stays
// where the last accepted move put it. With levels 0, 128 and 255, black is stopped by mid at 128
// well before white - 20 = 235.
bool DragMarker(int marker, double x, std::int16_t levels[3], float dragGamma)
{
    x = x < 0.0 ? 0.0 : (x > 255.0 ? 255.0 : x);
    const std::int16_t before[3] = {levels[0], levels[1], levels[2]};
    const auto rounded = [x] { return static_cast<std::int16_t>(RoundHalfEven(x)); };
    switch (marker) {
    case 1:
        if (x < levels[2] - 20 && x < levels[1]) {
            // The new black goes into the array before GrayFromGamma is given it, so mid is worked
            // out between the new ends. The white case depends on the same order.
            levels[0] = rounded();
            levels[1] = GrayFromGamma(levels, dragGamma);
        }
        break;
    case 3:
        if (x > levels[0] + 20 && x > levels[1]) {
            levels[2] = rounded();
            levels[1] = GrayFromGamma(levels, dragGamma);
        }
        break;
    case 2:
        if (x > levels[0] && x < levels[2]) levels[1] = rounded();
        break;
    default:
        break;
    }
    return std::memcmp(before, levels, sizeof before) != 0;
}

std::string GammaText(const std::int16_t levels[3]) { return GammaText(GammaFromLevels(levels)); }

bool SettleAutoGrayLevels(std::int16_t levels[3], const std::int16_t previous[3], float previousGamma)
{
    if (levels[2] - levels[0] < 2) {
        // A flat image puts its 1 % and 99 % points (nearly) on one level:
        // no mid level fits between black and white, and the gamma of such
        // levels is no number. The levels in force stay.
        for (int i = 0; i < 3; ++i) levels[i] = previous[i];
        return false;
    }
    // Mid gets the old gamma between the new ends, then the two clamps hold it strictly inside.
    // The test above guarantees room for it: black 100 and white 102 still leave 101.
    levels[1] = GrayFromGamma(levels, previousGamma);
    if (levels[0] >= levels[1]) levels[1] = static_cast<std::int16_t>(levels[0] + 1);
    if (levels[1] >= levels[2]) levels[1] = static_cast<std::int16_t>(levels[2] - 1);
    return true;
}

// Fills 257 entries: one rise, 255 joins and one fall. A join is marked cut when both ends stand
// at 100, which also happens to two equal largest neighbours that were scaled without a cut.
int RawCurveSegments(const std::int32_t h[256], HistSegment out[258])
{
    int n = 0;
    out[n++] = {0, 0, 0, static_cast<double>(h[0]), false};
    for (int i = 0; i < 255; ++i)
        out[n++] = {static_cast<double>(i), static_cast<double>(h[i]), static_cast<double>(i + 1),
                    static_cast<double>(h[i + 1]), h[i] >= 100 && h[i + 1] >= 100};
    out[n++] = {255, 0, 255, static_cast<double>(h[255]), false};
    return n;
}

// Joins each occupied level to the one before, so gaps left by equalisation do not pull the curve
// down to zero. With heights at levels 0, 3 and 7 the joins run 0 to 3 and 3 to 7, and the last
// segment falls from level 7 to (255, 0).
int EqualizedCurveSegments(const std::int32_t e[256], HistSegment out[258])
{
    int n = 0;
    out[n++] = {0, 0, 0, static_cast<double>(e[0]), false};
    double px = 0, py = e[0];
    for (int i = 1; i < 256; ++i) {
        if (e[i] == 0) continue;
        out[n++] = {px, py, static_cast<double>(i), static_cast<double>(e[i]), py >= 100 && e[i] >= 100};
        px = i;
        py = e[i];
    }
    // When level 255 is itself occupied, px is already 255 and this segment shrinks to a point.
    out[n++] = {px, py, 255, static_cast<double>(e[255]), false};
    return n;
}

// ---------------------------------------------------------------------------
// The gray panel.

namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 192, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// The gray panel's controls in pnlP(1) (7335 x 2715 twips; its caption
// runs along the top).
const CFormControlSpec kGrayPanel[] = {
    {.name = "picHist", .kind = FormCtl::PictureBox, .parent = "pnlP", .parentIndex = 1, .left = 150, .top = 360,
     .width = 4200, .height = 2190, .help = 3037, .backColor = kColorLightGray, .border = 1},
    {.name = "chkGray", .kind = FormCtl::Check3D, .parent = "pnlP", .parentIndex = 1, .left = 4560, .top = 360,
     .width = 855, .height = 255, .textId = Nv2Ids::ProcOn, .help = 3036},
    {.name = "cmdHE", .kind = FormCtl::Command3D, .parent = "pnlP", .parentIndex = 1, .left = 4560, .top = 720,
     .width = 1275, .height = 375, .textId = Nv2Ids::ProcHistEqOff, .help = 3042, .fontSize = 8.25f},
    {.name = "cmdAutoGray", .kind = FormCtl::Command3D, .parent = "pnlP", .parentIndex = 1, .left = 5940, .top = 720,
     .width = 1215, .height = 375, .textId = Nv2Ids::ProcAutoGray, .help = 3038, .fontSize = 8.25f},
    {.name = "lblrawhist", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 5160, .top = 1200,
     .width = 2055, .height = 255, .textId = Nv2Ids::ProcRawHist, .help = 3519, .fontSize = 8.25f},
    {.name = "lbleqhist", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 5160, .top = 1500,
     .width = 2055, .height = 255, .textId = Nv2Ids::ProcEqHist, .help = 3520, .fontSize = 8.25f, .visible = false},
    {.name = "linerawhist", .kind = FormCtl::Line, .parent = "pnlP", .parentIndex = 1, .left = 4455, .top = 1327,
     .width = 4998, .height = 1327, .foreColor = kColorBlue, .style = 2},
    {.name = "lineqhist", .kind = FormCtl::Line, .parent = "pnlP", .parentIndex = 1, .left = 4455, .top = 1627,
     .width = 4998, .height = 1627, .foreColor = 0x00C000, .style = 2, .visible = false},
    {.name = "lblBlack", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 4560, .top = 1920,
     .width = 795, .height = 255, .textId = Nv2Ids::ProcBlack, .helpFrom = "txtBlack", .fontSize = 8.25f,
     .foreColor = kColorWhite, .backColor = kColorGray, .alignment = 2, .style = 1},
    {.name = "txtBlack", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 1, .left = 4560, .top = 2190,
     .width = 795, .height = 345, .help = 3039, .alignment = 2},
    {.name = "lblWhite", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 5460, .top = 1920,
     .width = 795, .height = 255, .textId = Nv2Ids::ProcWhite, .helpFrom = "txtWhite", .fontSize = 8.25f,
     .foreColor = kColorWhite, .backColor = kColorGray, .alignment = 2, .style = 1},
    {.name = "txtWhite", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 1, .left = 5460, .top = 2190,
     .width = 795, .height = 345, .help = 3040, .alignment = 2},
    {.name = "lblGamma", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 1, .left = 6360, .top = 1920,
     .width = 795, .height = 255, .textId = Nv2Ids::ProcGamma, .helpFrom = "txtGamma", .fontSize = 8.25f,
     .foreColor = 0x00FFFF, .backColor = kColorGray, .alignment = 2, .style = 1},
    {.name = "txtGamma", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 1, .left = 6360, .top = 2190,
     .width = 795, .height = 345, .help = 3041, .alignment = 2},
};

}  // namespace

CProcessHistogram::CProcessHistogram(CForm& form, IHistogramHost& host)
    : QObject(&form), m_form(form), m_calls(host)
{
}

// Hands out the engine's own array in the order black, mid, white, so writing through it changes
// the tone state at once.
std::int16_t* CProcessHistogram::Levels() const { return m_calls.Engine().Tone.Levels; }

void CProcessHistogram::AddControls()
{
    for (const CFormControlSpec& spec : kGrayPanel) m_form.AddControl(spec);
    // Black, White and Gamma show the levels the markers set; nothing is
    // read back from them, so they are shown, not typed.
    for (const char* name : {"txtBlack", "txtWhite", "txtGamma"}) m_form.Ctl<CTextBox>(name)->setReadOnly(true);
    auto* pic = m_form.Ctl<CPictureBox>("picHist");
    connect(pic, &CPictureBox::MouseDown, this,
            [this](int button, int, double x, double y) { MouseDown(button, x, y); });
    connect(pic, &CPictureBox::MouseMove, this, [this](int button, int, double x, double) { MouseMove(button, x); });
    connect(pic, &CPictureBox::MouseUp, this, [this](int button, int, double, double) { MouseUp(button); });
    connect(m_form.Ctl<CSSCommand>("cmdAutoGray"), &CSSCommand::Click, this, [this] { AutoGrayClick(); });
    connect(m_form.Ctl<CSSCommand>("cmdHE"), &CSSCommand::Click, this, [this] { HistEqClick(); });
    // The mouse handlers compare x with gray levels directly, so they rely on this scale even
    // before the first PlotHist.
    pic->Scale(kHistLeft, kHistTop, kHistRight, kHistBottom);
}

void CProcessHistogram::PlotHist()
{
    auto* pic = m_form.Ctl<CPictureBox>("picHist");
    CPreviewPipeline* preview = m_calls.Pipeline();
    if (pic == nullptr || preview == nullptr) return;
    const ToneState& tone = m_calls.Engine().Tone;
    std::int32_t h[256];
    std::int32_t e[256];
    HistSegment seg[258];

    // The curves are drawn with keep on because TrianglePlot clears the picture with keep off
    // whenever the markers move, and the curves have to survive that clear.
    pic->SetKeep(true);
    pic->Cls();
    pic->Scale(kHistLeft, kHistTop, kHistRight, kHistBottom);
    ScaleRawHistogram(preview->Buffers.PreviewHistogram, h);

    pic->Line(0, 0, 255, 0, kBlack);
    const int n = RawCurveSegments(h, seg);
    for (int i = 0; i < n; ++i) pic->Line(seg[i].x1, seg[i].y1, seg[i].x2, seg[i].y2, seg[i].cut ? kRed : kBlue);
    pic->Line(0, kHistBaseLine, 255, kHistBaseLine, kBlack);

    // The legend lines run from half way between the picture and the Hist Eq
    // button to four fifths of the way to their labels.
    const QRectF picRect = ControlRect(pic);
    const double g = picRect.left() + picRect.width();
    const double heLeft = ControlRect(m_form.Control("cmdHE")).left();
    auto* raw = m_form.Ctl<CLineControl>("linerawhist");
    auto* eq = m_form.Ctl<CLineControl>("lineqhist");
    auto* rawLabel = m_form.Control("lblrawhist");
    auto* eqLabel = m_form.Control("lbleqhist");
    // At the designed positions the picture ends at 150 + 4200 = 4350 and the button starts at
    // 4560, so the line starts at (4350 + 4560) / 2 = 4455. For a label at 5160 it ends at 4350 +
    // 810 x 0.8 = 4998, the figures the panel table holds.
    const auto placeLine = [&](CLineControl* line, QWidget* label) {
        const QRectF r = ControlRect(label);
        const double y = r.top() + r.height() / 2;
        line->SetEnds((g + heLeft) * 0.5, y, g + (r.left() - g) * 0.8, y);
    };
    placeLine(raw, rawLabel);
    eq->hide();
    eqLabel->hide();

    if (tone.HistEqFlag == -1) {
        eq->show();
        eqLabel->show();
        placeLine(eq, eqLabel);
        // Works from the heights just scaled for the raw curve and needs EqualizeTable to be built
        // already; HistEqClick builds it before it plots.
        ScaleEqualizedHistogram(h, tone.EqualizeTable, e);
        const int m = EqualizedCurveSegments(e, seg);
        for (int i = 0; i < m; ++i)
            pic->Line(seg[i].x1, seg[i].y1, seg[i].x2, seg[i].y2, seg[i].cut ? kRed : kGreen);
    }
    pic->SetKeep(false);
    TrianglePlot();
}

void CProcessHistogram::TrianglePlot()
{
    auto* pic = m_form.Ctl<CPictureBox>("picHist");
    if (pic == nullptr) return;
    pic->SetKeep(false);
    pic->Cls();
    const std::int16_t* levels = Levels();
    const QColor colours[3] = {kBlack, kYellow, kWhite};
    for (int k = 0; k < 3; ++k) {
        const double l = levels[k];
        // Seven lines form a triangle pointing up at level l: the lowest, at y = -14, runs from l
        // - 7 to l + 7 and the top one, at y = -8, from l - 1 to l + 1. White is drawn last and
        // covers the others where markers overlap.
        for (int j = 1; j <= 7; ++j) pic->Line(l - 8 + j, kHistBaseLine + j, l + 8 - j, kHistBaseLine + j, colours[k]);
    }
    m_form.Ctl<CTextBox>("txtBlack")->setText(QString::number(levels[0]));
    m_form.Ctl<CTextBox>("txtWhite")->setText(QString::number(levels[2]));
    m_form.Ctl<CTextBox>("txtGamma")->setText(QString::fromStdString(GammaText(levels)));
}

void CProcessHistogram::MouseDown(int button, double x, double y)
{
    if (!m_calls.GrayOn() || button != kLeftButton) return;
    m_dragged = MarkerAt(x, y, Levels());
    // The gamma is taken once at the press and kept for the whole drag. Mid is stored as a whole
    // number, so a gamma worked out anew at each move would drift with its rounding.
    if (m_dragged == 1 || m_dragged == 3) m_dragGamma = GammaFromLevels(Levels());
}

// Takes no y, so a caught marker keeps following the pointer after it leaves the marker band. The
// process waits until the button is released.
void CProcessHistogram::MouseMove(int button, double x)
{
    if (!m_calls.GrayOn() || button != kLeftButton || m_dragged == 0) return;
    DragMarker(m_dragged, x, Levels(), m_dragGamma);
    TrianglePlot();
}

void CProcessHistogram::MouseUp(int button)
{
    if (!m_calls.GrayOn() || button != kLeftButton || m_dragged == 0) return;
    m_dragged = 0;
    m_calls.RunProcess(1);
}

void CProcessHistogram::AutoGrayClick()
{
    CPreviewPipeline* preview = m_calls.Pipeline();
    if (BusyFlag == -1 || !m_calls.GrayOn() || preview == nullptr) return;
    std::int16_t* levels = Levels();
    // Levels and gamma have to be saved before PreviewAutoLevels, which writes the new black and
    // white into the same array.
    const std::int16_t previous[3] = {levels[0], levels[1], levels[2]};
    const float gamma = GammaFromLevels(levels);
    preview->PreviewAutoLevels();
    if (!SettleAutoGrayLevels(levels, previous, gamma)) return;   // a flat image: nothing to do
    TrianglePlot();
    m_calls.RunProcess(1);
}

void CProcessHistogram::ControlsLoaded()
{
    // HistEqClick reads the caption to learn the present state, so a caption left over from the
    // last record would make the next click switch the wrong way.
    if (auto* he = m_form.Ctl<CSSCommand>("cmdHE"))
        he->SetCaption(CForm::Text(m_calls.Engine().Tone.HistEqFlag != 0 ? Nv2Ids::ProcHistEqOn : Nv2Ids::ProcHistEqOff));
    m_dragged = 0;
}

void CProcessHistogram::HistEqClick()
{
    CPreviewPipeline* preview = m_calls.Pipeline();
    if (BusyFlag == -1 || preview == nullptr) return;
    ToneState& tone = m_calls.Engine().Tone;
    auto* he = m_form.Ctl<CSSCommand>("cmdHE");
    // The caption is the switch's memory. The text for ProcHistEqOn has to match kHistEqOnText
    // apart from case, or a second click would turn equalisation on again instead of off.
    if (he->text().compare(QLatin1String(kHistEqOnText), Qt::CaseInsensitive) == 0) {
        he->SetCaption(CForm::Text(Nv2Ids::ProcHistEqOff));
        tone.HistEqFlag = 0;
    } else {
        he->SetCaption(CForm::Text(Nv2Ids::ProcHistEqOn));
        tone.HistEqFlag = -1;
        preview->BuildEqualizeTable();
    }
    PlotHist();
    m_calls.RunProcess(1);
}

}  // namespace nv2
