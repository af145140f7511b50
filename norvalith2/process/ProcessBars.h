// The parameter bars of the enhance, screen and threshold panels, each with
// a small text field that shows the bar's value and takes a typed one, the
// choice between diffusion and pattern dithering and the pattern list.
//
// Moving a bar shows its value and reruns the preview from the stage the
// value feeds (some only while that stage is on); a typed value that is a
// whole number within the bar's range moves the bar, which then does the
// rest. CParameterBars holds these rules over IParameterBarsHost, which the
// window implements over its controls and tests over plain values. As in
// the window, setting a bar to a new value runs its Change handler, and
// setting the text of the pattern fields runs theirs.
#pragma once

#include <cstdint>
#include <string>

namespace nv2 {

enum class Bar : int {
    Smooth,       // hsbSmooth / txtSmooth
    Strength,     // hsbStrength / txtStrength
    EDdensity,    // hsbEDdensity / txtEDdensity
    Noise,        // hsbNoise / txtNoise
    Pattern,      // hsbPattern / txtPattern (screen dpi)
    BlackWidth,   // hsbBlackWidth / txtBlackWidth
    GrayWidth,    // hsbGrayWidth / txtGrayWidth
    Theta,        // hsbTheta / txtTheta
    Screen,       // hsbScreen / txtScreen
    Thresh,       // hsbThresh / txtThresh
};
constexpr int kBarCount = 10;

// When a bar's change reruns the preview.
enum class RerunWhen { StageOn, Always, ThreshOn };

struct BarSpec {
    Bar bar;
    const char* barName;
    const char* fieldName;
    bool fieldOnChange;          // the field reacts to every text change (else to every key release)
    int min, max, designValue;
    int stage;                   // the stage the value feeds
    RerunWhen when;
    int patternElement;          // 2, 3, 4: element of PatternParams (1-based), 0 none
    int help;                    // help number of the bar
};
const BarSpec& BarSpecOf(Bar bar);
const BarSpec* BarSpecs();       // kBarCount rows in Bar order

// What a typed text makes of the field and the bar.
struct TypedResult {
    bool rewrite = false;        // the field is rewritten with text
    std::string text;
    bool setBar = false;         // the bar is set to value
    int value = 0;
};
// The rules of a typed value: a bad text puts the bar's value back, an
// empty text or a lone "-" changes nothing, a value outside the bar's range
// is replaced by the bar's value (the pattern dpi takes 1 for 0 or less).
TypedResult JudgeTypedValue(Bar bar, const std::string& typed, int barValue);

class IParameterBarsHost {
public:
    virtual ~IParameterBarsHost() = default;
    virtual int BarValue(Bar bar) const = 0;
    // A new value runs CParameterBars::BarChange.
    virtual void SetBarValue(Bar bar, int value) = 0;
    virtual std::string FieldText(Bar bar) const = 0;
    // For the pattern fields a new text runs CParameterBars::FieldChange.
    virtual void SetFieldText(Bar bar, const std::string& text) = 0;
    virtual bool StageOn(int stage) const = 0;   // chkSharp, chkScreen, chkThresh
    virtual void SetSubPanels(bool diffusionVisible, bool patternVisible) = 0;
    virtual std::int16_t* PatternParams() = 0;   // six values, element 1 first
    virtual void BuildScreenCell() = 0;
    virtual void SetFirstStage(int stage) = 0;
    virtual void Process() = 0;
};

class CParameterBars {
public:
    CParameterBars(IParameterBarsHost& host, short& busyFlag);

    void BarChange(Bar bar);
    // KeyUp of a key-release field, Change of a pattern field.
    void FieldKeyUp(Bar bar) { Typed(bar); }
    void FieldChange(Bar bar) { Typed(bar); }
    void DitherClick(bool value);
    void PatternClick(bool value);
    // listIndex: position in cmbPatterns, -1 when none is chosen.
    void PatternListClick(int listIndex);

private:
    void Typed(Bar bar);
    void Rerun(int stage);

    IParameterBarsHost& m_host;
    short& m_busy;
};

}  // namespace nv2
