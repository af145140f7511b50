/*
 * Keeps an image's new size in pixels and its resolution as doubles, and derives the texts of the
 * resample dialog from them. Load fills the numbers and Open the texts, so Load comes first. An
 * edit or an arrow enters through EditBox, whose handler turns the text into pixels or a
 * resolution and then has RefreshNew rewrite the new side. Inches are only a passing value between
 * a box and the pixels. Store hands the numbers back truncated, and CanAccept tells beforehand
 * whether they will do.
 */
#include "CDlgResampleModel.h"

#include "NvFormat.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiplied by 0.0254 this gives almost, not exactly, 1, so even a value in inches picks up a
// little noise on its way to pixels and back; Truncate absorbs it.
constexpr double kInchesPerMeter = 39.370078740157;

const char* const kUnitTexts[CDlgResampleModel::kUnitCount] = {"inches", "pixels", "mm", "cm"};

}  // namespace

double CDlgResampleModel::Cap(double pixels)
{
    // Written as a negated test so that NaN, which compares false with everything, passes through
    // unchanged and is refused later by IsAcceptable instead of turning into the largest size.
    if (!(pixels > kMaxPixels)) return pixels;
    m_bCapped = true;
    return kMaxPixels;
}

void CDlgResampleModel::Load(const NVRESAMPLEINFO& info)
{
    m_fOrigWidth = info.nOrigWidth;
    m_fOrigHeight = info.nOrigHeight;
    m_fOrigDpiX = info.nOrigDpiX;
    m_fOrigDpiY = info.nOrigDpiY;
    m_fWidth = info.nWidth;
    m_fHeight = info.nHeight;
    m_fDpiX = info.nDpiX;
    m_fDpiY = info.nDpiY;
    m_nBitsPerPixel = info.nBitsPerPixel;
    m_bKeepSize = info.bKeepSize ? 1 : 0;
    m_bKeepAspect = info.bKeepAspect ? 1 : 0;
    m_bSameDpi = info.bSameDpi ? 1 : 0;
    m_bLockAspect = info.bLockAspect ? 1 : 0;
}

// The original size and resolution, the bit depth and the aspect lock are input only and are not
// written back.
void CDlgResampleModel::Store(NVRESAMPLEINFO& info) const
{
    info.nWidth = Truncate(m_fWidth);
    info.nHeight = Truncate(m_fHeight);
    info.nDpiX = Truncate(m_fDpiX);
    info.nDpiY = Truncate(m_fDpiY);
    info.bKeepSize = m_bKeepSize;
    info.bKeepAspect = m_bKeepAspect;
    info.bSameDpi = m_bSameDpi;
}

int CDlgResampleModel::Truncate(double value)
{
    const double nearest = std::round(value);
    // The tolerance grows with the value but is never below 1e-9. For 299.9999999 the distance to
    // 300 is 1e-7, within 3e-7, so it becomes 300; 299.99 is too far away and truncates to 299.
    if (std::isfinite(value) && std::fabs(value - nearest) <= 1e-9 * std::max(1.0, std::fabs(value)))
        value = nearest;
    return TruncToInt(value);
}

bool CDlgResampleModel::IsAcceptable(double value)
{
    // The test is on the truncated value: 0.9 becomes 0 and is refused, 1.0 passes.
    return std::isfinite(value) && value < 2147483648.0 && Truncate(value) >= 1;
}

bool CDlgResampleModel::CanAccept() const
{
    return IsAcceptable(m_fWidth) && IsAcceptable(m_fHeight) && IsAcceptable(m_fDpiX) && IsAcceptable(m_fDpiY);
}

void CDlgResampleModel::Open()
{
    m_nUnit = kUnitInches;
    ApplyUnit();
    m_bKeepAspectEnabled = m_bLockAspect == 0;
    // Kept proportions imply one resolution for both directions, so the user cannot change that
    // switch while they are on. With the aspect locked by the caller, neither switch can be
    // changed.
    m_bSameDpiEnabled = m_bLockAspect == 0 && m_bKeepAspect == 0;
    RefreshOriginal();
    RefreshNew();
}

const char* CDlgResampleModel::UnitText(int unit)
{
    return unit >= 0 && unit < kUnitCount ? kUnitTexts[unit] : "";
}

void CDlgResampleModel::SelectUnitText(const std::string& text)
{
    for (int u = 0; u < kUnitCount; ++u)
        if (text == kUnitTexts[u]) m_nUnit = u;
    ApplyUnit();
}

void CDlgResampleModel::SelectUnit(int unit)
{
    SelectUnitText(UnitText(unit));
}

void CDlgResampleModel::ApplyUnit()
{
    // The original side goes first: the percentages in RefreshNew divide the new size texts by the
    // original ones, and both must already be in the same unit.
    RefreshOriginal();
    RefreshNew();
}

// Only the pixel unit needs dpi; the others go through metres. So 25.4 mm gives 25.4 * 0.001 *
// 39.37, which is 1 inch.
double CDlgResampleModel::BoxToInches(double value, double dpi) const
{
    switch (m_nUnit) {
    case kUnitPixels: return value / dpi;
    case kUnitMm: return value * 0.001 * kInchesPerMeter;
    case kUnitCm: return value * 0.01 * kInchesPerMeter;
    default: return value * 0.0254 * kInchesPerMeter;
    }
}

// The reverse of BoxToInches: 600 pixels at 300 dpi are 2 inches, shown as 50.8 in mm and 5.08 in
// cm. A resolution of 0 gives infinity or NaN in every unit but pixels.
double CDlgResampleModel::PixelsToBox(double pixels, double dpi) const
{
    switch (m_nUnit) {
    case kUnitPixels: return pixels;
    case kUnitMm: return pixels / dpi * 0.0254 * 1000;
    case kUnitCm: return pixels / dpi * 0.0254 * 100;
    default: return pixels / dpi * 0.0254 * kInchesPerMeter;
    }
}

std::string CDlgResampleModel::FormatBox(double value) const
{
    return m_nUnit == kUnitPixels ? NvFormat("%1.0f", value) : NvFormat("%1.3f", value);
}

double CDlgResampleModel::ArrowStep(int boxId) const
{
    if (boxId == IDC_RES_NEW_WIDTH || boxId == IDC_RES_NEW_HEIGHT) {
        switch (m_nUnit) {
        case kUnitInches: return 0.01;
        case kUnitMm:
        case kUnitCm: return 0.1;
        default: return 1.0;
        }
    }
    // Percentages and resolutions move by whole numbers in every unit.
    return 1.0;
}

std::string CDlgResampleModel::FormatArrowBox(int boxId, double value) const
{
    if ((boxId == IDC_RES_NEW_WIDTH || boxId == IDC_RES_NEW_HEIGHT) && m_nUnit != kUnitPixels)
        return NvFormat("%1.3f", value);
    // An arrow also drops typed decimals here: 72.4 plus one step is 73.4 and is written as "73".
    return NvFormat("%1.0f", value);
}

std::string CDlgResampleModel::PercentText(const std::string& newText, const std::string& origText)
{
    // The explicit rounding matters for exact halves, which "%1.0f" alone would round to the even
    // number: 12.5 must give 13, not 12.
    const double r = RoundHalfAwayD(100.0 * NvAtof(newText) / NvAtof(origText));
    return NvFormat("%1.0f", r);
}

std::string CDlgResampleModel::MemoryText(double width, double height, int bitsPerPixel)
{
    const double bytes = bitsPerPixel * 0.125 * width * height;
    // The number of decimal digits of the whole byte count picks the unit:
    // 10 or more GB, 7 to 9 MB, 4 to 6 KB, up to 3 B.
    const double whole = std::fabs(std::trunc(bytes));
    // The limits are decimal but the divisors binary, so a count just past a limit shows less than
    // 1: 1000 bytes read "0.977 KB". An image of 1000 x 500 at 24 bits has 1500000 bytes and reads
    // "1.431 MB".
    if (whole >= 1e9) return NvFormat("%1.3f %s", bytes / 1073741824.0, "GB");
    if (whole >= 1e6) return NvFormat("%1.3f %s", bytes / 1048576.0, "MB");
    if (whole >= 1e3) return NvFormat("%1.3f %s", bytes / 1024.0, "KB");
    return NvFormat("%d %s", TruncToInt(bytes), "B");
}

std::string CDlgResampleModel::PixelSizeText(double width, double height)
{
    return NvFormat("%1.0f W  x  %1.0f H", width, height);
}

void CDlgResampleModel::RefreshOriginal()
{
    m_texts[IDC_RES_ORIG_WIDTH] = FormatBox(PixelsToBox(m_fOrigWidth, m_fOrigDpiX));
    m_texts[IDC_RES_ORIG_HEIGHT] = FormatBox(PixelsToBox(m_fOrigHeight, m_fOrigDpiY));
    m_texts[IDC_RES_ORIG_DPIX] = NvFormat("%1.0f", m_fOrigDpiX);
    m_texts[IDC_RES_ORIG_DPIY] = NvFormat("%1.0f", m_fOrigDpiY);
    m_texts[IDC_RES_ORIG_PIXELS] = PixelSizeText(m_fOrigWidth, m_fOrigHeight);
    m_texts[IDC_RES_ORIG_MEM] = MemoryText(m_fOrigWidth, m_fOrigHeight, m_nBitsPerPixel);
    // These three figures assume fixed depths of 8, 1 and 24 bits, whatever the image's own depth
    // is.
    m_texts[IDC_RES_ORIG_GRAY] = MemoryText(m_fOrigWidth, m_fOrigHeight, 8);
    m_texts[IDC_RES_ORIG_ENGR] = MemoryText(m_fOrigWidth, m_fOrigHeight, 1);
    m_texts[IDC_RES_ORIG_SIM] = MemoryText(m_fOrigWidth, m_fOrigHeight, 24);
}

// Rewrites the whole new side, including the box being edited; EditBox puts the typed text back
// afterwards.
void CDlgResampleModel::RefreshNew()
{
    m_texts[IDC_RES_NEW_WIDTH] = FormatBox(PixelsToBox(m_fWidth, m_fDpiX));
    m_texts[IDC_RES_NEW_HEIGHT] = FormatBox(PixelsToBox(m_fHeight, m_fDpiY));
    m_texts[IDC_RES_NEW_DPIX] = NvFormat("%1.0f", m_fDpiX);
    m_texts[IDC_RES_NEW_DPIY] = NvFormat("%1.0f", m_fDpiY);
    // The percentages read the size texts written just above, so these lines must stay below them.
    m_texts[IDC_RES_WIDTH_PCT] = PercentText(m_texts[IDC_RES_NEW_WIDTH], m_texts[IDC_RES_ORIG_WIDTH]);
    m_texts[IDC_RES_HEIGHT_PCT] = PercentText(m_texts[IDC_RES_NEW_HEIGHT], m_texts[IDC_RES_ORIG_HEIGHT]);
    m_texts[IDC_RES_NEW_PIXELS] = PixelSizeText(m_fWidth, m_fHeight);
    m_texts[IDC_RES_NEW_MEM] = MemoryText(m_fWidth, m_fHeight, m_nBitsPerPixel);
    m_texts[IDC_RES_NEW_GRAY] = MemoryText(m_fWidth, m_fHeight, 8);
    m_texts[IDC_RES_NEW_ENGR] = MemoryText(m_fWidth, m_fHeight, 1);
    m_texts[IDC_RES_NEW_SIM] = MemoryText(m_fWidth, m_fHeight, 24);
}

void CDlgResampleModel::HeightFollowsWidth()
{
    m_fHeight = m_fWidth / AspectRatio();
    // With an original of 500 x 1000 the ratio is 0.5. A width of 0.75 of kMaxPixels asks for a
    // height of 1.5 times the limit, so the height stops at kMaxPixels and the width drops to half
    // of it.
    if (m_fHeight > kMaxPixels) {
        m_bCapped = true;
        m_fHeight = kMaxPixels;
        m_fWidth = m_fHeight * AspectRatio();
    }
}

void CDlgResampleModel::WidthFollowsHeight()
{
    m_fWidth = m_fHeight * AspectRatio();
    if (m_fWidth > kMaxPixels) {
        m_bCapped = true;
        m_fWidth = kMaxPixels;
        m_fHeight = m_fWidth / AspectRatio();
    }
}

void CDlgResampleModel::EditBox(int id, const std::string& text)
{
    m_texts[id] = text;
    // A percentage edit with the pixel size kept calls EditBox again for the size box. That inner
    // call must neither clear the flags nor finish the edit; both belong to the outer call.
    const bool outer = !m_bEditing;
    if (outer) {
        m_bEditing = true;
        m_bCapped = false;
    }
    switch (id) {
    case IDC_RES_NEW_WIDTH: WidthChanged(text); break;
    case IDC_RES_NEW_HEIGHT: HeightChanged(text); break;
    case IDC_RES_WIDTH_PCT: WidthPercentChanged(text); break;
    case IDC_RES_HEIGHT_PCT: HeightPercentChanged(text); break;
    case IDC_RES_NEW_DPIX: DpiXChanged(text); break;
    case IDC_RES_NEW_DPIY: DpiYChanged(text); break;
    default: break;
    }
    if (!outer) {
        m_texts[id] = text;
        return;
    }
    m_bEditing = false;
    if (m_bCapped) {
        // A size was brought within the largest one: the sizes become the
        // whole pixels OK applies, and every box, the edited one too, shows
        // them rather than what was typed.
        m_fWidth = Truncate(m_fWidth);
        m_fHeight = Truncate(m_fHeight);
        RefreshNew();
        return;
    }
    // The edited box keeps what was typed, not its reformatted value.
    m_texts[id] = text;
}

// With the pixel size kept, a new width can only change the resolution: 1500 pixels over 5 inches
// give 300 dpi. Otherwise the resolution stays and the pixels change: 4 inches at 300 dpi give
// 1200. A width of 0 in the first case makes the resolution infinite or NaN, which CanAccept
// refuses.
void CDlgResampleModel::WidthChanged(const std::string& text)
{
    const double inches = BoxToInches(NvAtof(text), m_fDpiX);
    if (m_bKeepSize) {
        m_fDpiX = m_fOrigWidth / inches;
        // The ratio cancels out, so this equals m_fDpiX apart from rounding: for 1500 x 1000 at 5
        // inches, 1000 / (5 / 1.5) is 300. HeightChanged copies the value directly.
        if (m_bKeepAspect || m_bSameDpi) m_fDpiY = m_fOrigHeight / (inches / AspectRatio());
    } else {
        m_fWidth = Cap(inches * m_fDpiX);
        if (m_bKeepAspect) HeightFollowsWidth();
    }
    RefreshNew();
}

void CDlgResampleModel::HeightChanged(const std::string& text)
{
    const double inches = BoxToInches(NvAtof(text), m_fDpiY);
    if (m_bKeepSize) {
        m_fDpiY = m_fOrigHeight / inches;
        if (m_bKeepAspect || m_bSameDpi) m_fDpiX = m_fDpiY;
    } else {
        m_fHeight = Cap(inches * m_fDpiY);
        if (m_bKeepAspect) WidthFollowsHeight();
    }
    RefreshNew();
}

void CDlgResampleModel::WidthPercentChanged(const std::string& text)
{
    const double p = NvAtof(text) / 100.0;
    // An original width of 5.000 inches at 200 percent writes "10.000" into the width box, and
    // WidthChanged then halves the resolution that 5 inches would give.
    if (m_bKeepSize) {
        // The physical width follows the percentage through the width box.
        EditBox(IDC_RES_NEW_WIDTH, FormatBox(NvAtof(m_texts[IDC_RES_ORIG_WIDTH]) * p));
    } else {
        // Here the percentage scales the original pixels: 50 percent of 1500 gives 750.
        m_fWidth = Cap(p * m_fOrigWidth);
        if (m_bKeepAspect) HeightFollowsWidth();
    }
    RefreshNew();
}

void CDlgResampleModel::HeightPercentChanged(const std::string& text)
{
    const double p = NvAtof(text) / 100.0;
    if (m_bKeepSize) {
        EditBox(IDC_RES_NEW_HEIGHT, FormatBox(NvAtof(m_texts[IDC_RES_ORIG_HEIGHT]) * p));
    } else {
        m_fHeight = Cap(p * m_fOrigHeight);
        if (m_bKeepAspect) WidthFollowsHeight();
    }
    RefreshNew();
}

void CDlgResampleModel::DpiXChanged(const std::string& text)
{
    m_fDpiX = NvAtof(text);
    if (!m_bKeepSize) {
        // The physical size is held while the resolution changes.
        const double w = m_nUnit == kUnitPixels ? m_fOrigWidth / m_fOrigDpiX
                                                : BoxToInches(NvAtof(m_texts[IDC_RES_NEW_WIDTH]), m_fDpiX);
        // The width box still holds its text from before this edit, because RefreshNew runs last.
        // A box of 5.000 inches with 150 typed gives 750 pixels. In pixels the box carries no
        // physical size, so the original one is used.
        m_fWidth = Cap(w * m_fDpiX);
        if (m_bSameDpi) {
            m_fDpiY = m_fDpiX;
            const double h = m_nUnit == kUnitPixels ? m_fOrigHeight / m_fOrigDpiY
                                                    : BoxToInches(NvAtof(m_texts[IDC_RES_NEW_HEIGHT]), m_fDpiY);
            m_fHeight = Cap(h * m_fDpiY);
        }
    } else if (m_bSameDpi) {
        m_fDpiY = m_fDpiX;
    }
    RefreshNew();
}

void CDlgResampleModel::DpiYChanged(const std::string& text)
{
    m_fDpiY = NvAtof(text);
    if (!m_bKeepSize) {
        // Mirrors DpiXChanged: the height is held first, and the width only when both resolutions
        // are tied.
        const double h = m_nUnit == kUnitPixels ? m_fOrigHeight / m_fOrigDpiY
                                                : BoxToInches(NvAtof(m_texts[IDC_RES_NEW_HEIGHT]), m_fDpiY);
        m_fHeight = Cap(h * m_fDpiY);
        if (m_bSameDpi) {
            m_fDpiX = m_fDpiY;
            const double w = m_nUnit == kUnitPixels ? m_fOrigWidth / m_fOrigDpiX
                                                    : BoxToInches(NvAtof(m_texts[IDC_RES_NEW_WIDTH]), m_fDpiX);
            m_fWidth = Cap(w * m_fDpiX);
        }
    } else if (m_bSameDpi) {
        m_fDpiX = m_fDpiY;
    }
    RefreshNew();
}

void CDlgResampleModel::Arrow(int arrowId, int delta)
{
    int box = 0;
    switch (arrowId) {
    case IDC_RES_SPIN_WIDTH: box = IDC_RES_NEW_WIDTH; break;
    case IDC_RES_SPIN_HEIGHT: box = IDC_RES_NEW_HEIGHT; break;
    case IDC_RES_SPIN_WIDTH_PCT: box = IDC_RES_WIDTH_PCT; break;
    case IDC_RES_SPIN_HEIGHT_PCT: box = IDC_RES_HEIGHT_PCT; break;
    case IDC_RES_SPIN_DPIX: box = IDC_RES_NEW_DPIX; break;
    case IDC_RES_SPIN_DPIY: box = IDC_RES_NEW_DPIY; break;
    default: return;
    }
    // In the pixel unit the size and percentage arrows are disabled and must not change anything.
    if (!IsEnabled(arrowId)) return;
    // Subtracting makes the up arrow add: "2.000" inches with delta -1 becomes 2.000 + 0.01, so
    // "2.010". Nothing stops the value at 0; CanAccept refuses such a result.
    const double value = NvAtof(Text(box)) - delta * ArrowStep(box);
    EditBox(box, FormatArrowBox(box, value));
}

void CDlgResampleModel::ClickCheck(int id)
{
    switch (id) {
    case IDC_RES_KEEP_SIZE:
        m_bKeepSize = !m_bKeepSize;
        // Only the pixels go back to the original; the resolution stays, so the size in inches
        // changes with them.
        if (m_bKeepSize) {
            m_fWidth = m_fOrigWidth;
            m_fHeight = m_fOrigHeight;
            RefreshNew();
        }
        break;
    case IDC_RES_KEEP_ASPECT:
        m_bKeepAspect = !m_bKeepAspect;
        m_bSameDpiEnabled = m_bKeepAspect == 0;
        // Turning this on forces one resolution, taking the horizontal one for both, but leaves
        // the pixels until the next edit. Turning it off leaves the resolutions tied and only lets
        // the user untie them.
        if (m_bKeepAspect) {
            m_bSameDpi = 1;
            m_fDpiY = m_fDpiX;
            RefreshNew();
        }
        break;
    case IDC_RES_SAME_DPI:
        m_bSameDpi = !m_bSameDpi;
        if (m_bSameDpi) {
            m_fDpiY = NvAtof(Text(IDC_RES_NEW_DPIX));
            RefreshNew();
        }
        break;
    default: break;
    }
}

// The unit and the three switches stay as they are.
void CDlgResampleModel::Reset()
{
    m_fWidth = m_fOrigWidth;
    m_fHeight = m_fOrigHeight;
    m_fDpiX = m_fOrigDpiX;
    m_fDpiY = m_fOrigDpiY;
    RefreshNew();
}

std::string CDlgResampleModel::Text(int id) const
{
    auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

bool CDlgResampleModel::IsChecked(int id) const
{
    switch (id) {
    case IDC_RES_KEEP_SIZE: return m_bKeepSize != 0;
    case IDC_RES_KEEP_ASPECT: return m_bKeepAspect != 0;
    case IDC_RES_SAME_DPI: return m_bSameDpi != 0;
    default: return false;
    }
}

bool CDlgResampleModel::IsEnabled(int id) const
{
    switch (id) {
    case IDC_RES_NEW_WIDTH:
    case IDC_RES_NEW_HEIGHT:
    case IDC_RES_WIDTH_PCT:
    case IDC_RES_HEIGHT_PCT:
    case IDC_RES_SPIN_WIDTH:
    case IDC_RES_SPIN_HEIGHT:
    case IDC_RES_SPIN_WIDTH_PCT:
    // In pixels the size and percentage boxes are for display only; the pixel size then changes
    // through the resolutions.
    case IDC_RES_SPIN_HEIGHT_PCT: return m_nUnit != kUnitPixels;
    case IDC_RES_KEEP_ASPECT: return m_bKeepAspectEnabled;
    case IDC_RES_SAME_DPI: return m_bSameDpiEnabled;
    default: return true;
    }
}
