// The stage strip of the interactive process window: seven buttons, Image In,
// Adjust Gray, Enhance, Screen, Threshold, Simulation and Image Out, joined
// by arrows, the five middle ones showing whether their stage is on (green,
// "ON") or off (white, "OFF"). A left click on a stage button selects its
// parameter panel; any other button switches the stage and reruns the
// preview from it. The stages' "On" boxes on the panels switch them too.
//
// Stage n (1 gray, 2 enhance, 3 screen, 4 threshold, 5 simulation) has the
// button pnlF(n + 1) with the label lblF(n + 1), the check box that owns its
// state, and the panel pnlP(n). The preview reruns from the first stage a
// change affects (FirstStage) to the end; 6 only redraws.
//
// CStageStrip holds the rules and works through IStageStripHost, which the
// window implements over its controls (and tests over plain values). As in
// the window, setting a check box from code runs the box's Click handler,
// which does nothing while BusyFlag is -1.
#pragma once

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace nv2 {

constexpr int kGrayStage = 1;
constexpr int kEnhanceStage = 2;
constexpr int kScreenStage = 3;
constexpr int kThresholdStage = 4;
constexpr int kSimulationStage = 5;
constexpr int kDisplayStage = 6;

// The strip buttons: pnlF(1) Image In, pnlF(stage + 1), pnlF(7) Image Out.
constexpr int kButtonImageIn = 1;
constexpr int kButtonImageOut = 7;

constexpr std::uint32_t kStageOnColor = 0x00C000;     // RGB(0, 192, 0), as 0x00BBGGRR
constexpr std::uint32_t kStageOffColor = 0xFFFFFF;
// A button's state is read back from its label: "ON", without regard to case.
constexpr const char* kStageOnText = "ON";

// What the strip needs of the window.
class IStageStripHost {
public:
    virtual ~IStageStripHost() = default;
    // The stage's check box (chkGray .. chkEngrave). Setting a new value
    // runs the box's Click handler (CStageStrip::CheckClick / EngraveClick).
    virtual bool StageChecked(int stage) const = 0;
    virtual void SetStageChecked(int stage, bool on) = 0;
    // Label and colour of strip button 2..6.
    virtual std::string ButtonLabel(int button) const = 0;
    virtual void ShowButton(int button, bool on) = 0;
    virtual void SetStageButtonsEnabled(bool enabled) = 0;
    // The selected parameter panel, 1..5 (CurrentPanel).
    virtual std::int16_t CurrentPanel() const = 0;
    virtual void SetCurrentPanel(std::int16_t panel) = 0;
    // The panels below the strip.
    virtual bool InfoVisible() const = 0;
    virtual void SetInfoVisible(bool visible) = 0;
    virtual void SetGrayReadoutVisible(bool visible) = 0;   // txtGray and lblGray
    virtual void SetMachineVisible(bool visible) = 0;       // pnlMachine
    virtual void ShowStagePanel() = 0;
    virtual void TrianglePlot() = 0;
    // FirstStage = firstStage, then the preview pipeline.
    virtual void RunProcess(int firstStage) = 0;
    virtual void LetEventsRun() = 0;
    // The refusal to simulate without thresholding: "Thresholding must be ON
    // in order to Simulate Engraving.", titled "Turn Thresholding ON", an
    // exclamation box with an OK button.
    virtual void RefuseSimulation() = 0;
};

class CStageStrip {
public:
    CStageStrip(IStageStripHost& host, short& busyFlag);

    // MouseUp of pnlF(button) or of its label lblF(button); mouse buttons
    // 1 left, 2 right, 4 middle.
    void MouseUp(int button, int mouseButton);
    // Click of chkGray, chkSharp, chkScreen or chkThresh (stage 1..4).
    void CheckClick(int stage);
    // Click of chkEngrave.
    void EngraveClick();
    // The five buttons from their check boxes.
    void ShowStageStates();

private:
    void Switch(int button);

    IStageStripHost& m_host;
    short& m_busy;
};

// Drawing of the strip, in the twips of the strip's picture.
struct StripLine {
    QPointF from, to;
};
// The arrows between the seven buttons (shaft and two head strokes each)
// and the bypass from below Enhance, under Screen, up into Threshold.
// buttons[0..6] are pnlF(1..7).
std::vector<StripLine> StageArrowLines(const QRectF buttons[7], double pictureScaleHeight);
// The dotted frame round a selected button: 4 pixels out at the top left,
// 7 pixels larger (t = twips per pixel).
QRectF StageFrameRect(const QRectF& button, double twipsPerPixel);

// A control's place and size in twips within its container.
QRectF ControlRect(const QWidget* control);

}  // namespace nv2
