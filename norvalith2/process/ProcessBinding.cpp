// The interactive process window's binding of the parameter record to its
// controls (with the snapshot that tells whether anything changed) and its
// parameter-set commands: members of CFrmProcess kept apart from the
// window's layout, load and ways out (CFrmProcess.cpp).
#include "CFrmProcess.h"

#include "CEngineState.h"
#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CFormTimer.h"
#include "CMenuArray.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "ExitApplication.h"
#include "FileReportBox.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "FormsServices.h"
#include "FormsStatus.h"
#include "FormsTextRules.h"
#include "MachineFit.h"
#include "MaterialSample.h"
#include "Navigation.h"
#include "Nv2Screens.h"
#include "Nv2Strings.h"
#include "Nv2ToneStage.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "ParamSetCommands.h"
#include "PictureDrawing.h"
#include "ProcessControls.h"
#include "ProcessLayout.h"
#include "ProcessParams.h"
#include "ProcessPart.h"
#include "ProgramStatus.h"
#include "ResultsEngine.h"
#include "StatusTexts.h"
#include "WindowMenus.h"

// The parts of the window built in files of their own (one include each).
// -- stage strip, parameter bars, histogram:
#include "ProcessStripPart.h"

// -- engraver panel, views, context help:
#include "ProcessEngraver.h"
#include "ProcessViews.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

using namespace Nv2Ids;
using namespace nv2proc;   // the controls by name (ProcessControls.h)

// The lens spot text of the machine's lists (".005") read back as a number.
float LensFromText(const std::string& text) { return static_cast<float>(Val(text)); }

}  // namespace

// --- binding ---------------------------------------------------------------------------------------------------

void CFrmProcess::ParamsToControls()
{
    // Carries the parameter record into the controls and the engine. The order matters: levels are
    // settled first, then the bars are set, then the machine's lens and resolution, and only then
    // are working values read back from the controls, so that the engine gets what the bars could
    // actually hold. UpdateProcessD is the way back.
    CProgram& p = Program();
    nv2::ParameterRecord& r = p.Session.CurrentParams;
    nv2::CEngineState& e = *m_engine;
    // The parameter bars' handlers test this flag and start no rerun while it is -1. Nothing is
    // processed here; the callers do that afterwards through ApplySet.
    BusyFlag = -1;

    SetCheck(*this, "chkGray", r.GrayOn);
    SetCheck(*this, "chkSharp", r.SharpOn);
    SetCheck(*this, "chkScreen", r.ScreenOn);
    SetCheck(*this, "optDither", r.DitherOn);
    SetCheck(*this, "optPattern", r.PatternOn);
    SetCheck(*this, "chkThresh", r.ThreshOn);
    SetCheck(*this, "chkEngrave", r.EngraveOn);
    SetCheck(*this, "chkSynch", r.SynchOn);
    SetCheck(*this, "chkBigPics", r.BigPicsOn);
    SetCheck(*this, "chkBigQuality", r.BigQualityOn);
    SetCheck(*this, "chkFocusSynch", r.FocusSynchOn);
    SetCheck(*this, "chkShowSpot", r.ShowSpotOn);

    // Levels taken from the image (black below 0) become explicit values and
    // go back into the record: 0 and 255 with equalisation, else the
    // preview's 1 % and 99 % points; the mid level from the record's gamma.
    e.Tone.HistEqFlag = r.HistEqOn != 0 ? -1 : 0;
    if (e.Tone.HistEqFlag != 0 && m_pipeline) m_pipeline->BuildEqualizeTable();
    if (r.Levels(1) < 0) {
        if (e.Tone.HistEqFlag != 0) {
            e.Tone.Levels[0] = 0;
            e.Tone.Levels[2] = 255;
        } else if (m_pipeline) {
            m_pipeline->PreviewAutoLevels();
        }
        // Comes after black and white are settled, because the mid level is derived from the level
        // array together with the gamma.
        e.Tone.Levels[1] = nv2::GrayFromGamma(e.Tone.Levels, r.Gamma);
        for (int i = 1; i <= 3; ++i) r.Levels(i) = e.Tone.Levels[i - 1];
        // The gamma the rounded mid level stands for, as every collection
        // computes it: otherwise a set just loaded would count as changed
        // at once and lose its name.
        r.Gamma = nv2::GammaFromLevels(e.Tone.Levels);
    }
    // Runs for explicit levels too, so engine and record agree whichever way was taken. The record
    // counts its levels from 1, the engine from 0.
    for (int i = 1; i <= 3; ++i) e.Tone.Levels[i - 1] = r.Levels(i);
    e.Material.ColorAdjustedFlag = r.ColorAdjusted != 0 ? -1 : 0;

    // Values outside a bar's range (a damaged or foreign file) are held
    // within it.
    SetBar(*this, "hsbSmooth", r.SmoothExtent);
    SetBar(*this, "hsbStrength", r.SharpStrength);
    SetBar(*this, "hsbNoise", r.NoiseGain);
    SetBar(*this, "hsbEDdensity", r.EDdensity);
    SetBar(*this, "hsbPattern", r.PatternDpi);
    // All six values are copied first, then the first four are held in range: the pattern number
    // within 1..5 and the next three to what SetBar returns. The screen cell is therefore built
    // from the values the bars show.
    for (int i = 1; i <= 6; ++i) e.Work.PatternParams[i - 1] = r.PatternParams(i);
    e.Work.PatternParams[0] = static_cast<std::int16_t>(std::clamp<int>(e.Work.PatternParams[0], 1, 5));
    e.Work.PatternParams[1] = static_cast<std::int16_t>(SetBar(*this, "hsbBlackWidth", e.Work.PatternParams[1]));
    e.Work.PatternParams[2] = static_cast<std::int16_t>(SetBar(*this, "hsbGrayWidth", e.Work.PatternParams[2]));
    e.Work.PatternParams[3] = static_cast<std::int16_t>(SetBar(*this, "hsbTheta", e.Work.PatternParams[3]));
    std::copy(std::begin(e.Work.PatternParams), std::end(e.Work.PatternParams), p.PatternParams.begin());
    SetBar(*this, "hsbScreen", r.ScreenPercent);
    SetBar(*this, "hsbThresh", r.ThreshLevel);
    // The bars count hundredths of a percent, so 42.5 % becomes 4250. Rounding absorbs the small
    // error of the float; plain truncation could lose a step.
    SetBar(*this, "vsbPower", RoundHalfEven(static_cast<double>(r.PowerPercent) * 100.0));
    SetBar(*this, "vsbSpeed", RoundHalfEven(static_cast<double>(r.SpeedPercent) * 100.0));
    SetBar(*this, "hsbFocusX", r.FocusX);
    SetBar(*this, "vsbFocusY", r.FocusY);
    // Pattern number 1 is list position 0. The inner max keeps the upper limit from going below 0
    // when the list is empty.
    if (auto* list = Ctl<QComboBox>("cmbPatterns"))
        list->setCurrentIndex(std::clamp(e.Work.PatternParams[0] - 1, 0, std::max(0, list->count() - 1)));

    e.Work.MirrorFlag = r.MirrorOn != 0 ? -1 : 0;
    // The record keeps polarity as 1 or 0, the engine as a byte of 255 or 0; UpdateProcessD
    // converts it back by testing for 255.
    e.Work.PolarityByte = r.Polarity == 1 ? 255 : 0;
    p.PolarityByte = e.Work.PolarityByte;
    SetCurrentPanel(r.SelectedPanel);
    SetVisible(*this, "pnlDiffusion", CheckValue(*this, "optDither", r.DitherOn) != 0);
    SetVisible(*this, "pnlPattern", CheckValue(*this, "optPattern", r.PatternOn) != 0);

    // The machine's resolution and lens: fitted first when none is chosen,
    // and always one of the machine's entries. The fit may move power and
    // speed too; the bars then show the fitted values, so that the preview
    // and the next collection use the set as fitted, not power and speed
    // for another laser with this machine's resolution and lens.
    nv2::MachineRecord& m = p.Session.CurrentMachine;
    if (m.LensIndex < 1 || m.DpiIndex < 1) {
        MatchMachineSettings(this);
        SetBar(*this, "vsbPower", RoundHalfEven(static_cast<double>(r.PowerPercent) * 100.0));
        SetBar(*this, "vsbSpeed", RoundHalfEven(static_cast<double>(r.SpeedPercent) * 100.0));
    }
    // The counts are held to 5 lenses and 10 resolutions, then the indexes to the counts, so that
    // the lookups below stay within the machine's entries: index 7 with 3 lenses becomes 3.
    // Without entries the index is left alone and the record's own lens and resolution are used.
    const int lenses = std::clamp<int>(m.LensCount, 0, 5), dpis = std::clamp<int>(m.DpiCount, 0, 10);
    if (lenses > 0) m.LensIndex = static_cast<std::int16_t>(std::clamp<int>(m.LensIndex, 1, lenses));
    if (dpis > 0) m.DpiIndex = static_cast<std::int16_t>(std::clamp<int>(m.DpiIndex, 1, dpis));
    // The machine's indexes start at 1, so an index of 0 becomes -1, which a QComboBox takes as no
    // selection.
    if (auto* list = Ctl<QComboBox>("cmbDPI")) list->setCurrentIndex(m.DpiIndex - 1);
    if (auto* list = Ctl<QComboBox>("cmbLens")) list->setCurrentIndex(m.LensIndex - 1);

    // Working values from the controls.
    const std::int16_t big = CheckValue(*this, "chkBigPics", r.BigPicsOn);
    const std::int16_t quality = CheckValue(*this, "chkBigQuality", r.BigQualityOn);
    const std::int16_t synch = CheckValue(*this, "chkSynch", r.SynchOn);
    e.Work.BigPics = big;
    e.Work.BigQuality = quality;
    e.Work.SynchViews = synch;
    // The view's zoom keeps its own copy of these three switches, so both copies must be set
    // together.
    if (m_pipeline) {
        m_pipeline->View.Zoom.BigPics = big;
        m_pipeline->View.Zoom.BigQuality = quality;
        m_pipeline->View.Zoom.SynchViews = synch;
    }
    MenuItem("mnuBigPics")->setChecked(big != 0);
    MenuItem("mnuSynch")->setChecked(synch != 0);
    nv2::EngraverSettings& eng = e.Laser.Engraver;
    eng.EngraverPower = static_cast<float>(BarValue(*this, "vsbPower", RoundHalfEven(r.PowerPercent * 100.0)) * 0.01);
    // The floor of 100 bar steps is 1 %, the same lowest speed that UpdateProcessD keeps.
    eng.EngraverSpeed = static_cast<float>(
        std::max(100, BarValue(*this, "vsbSpeed", RoundHalfEven(r.SpeedPercent * 100.0))) * 0.01);
    eng.EngraverFocusX = static_cast<float>(BarValue(*this, "hsbFocusX", r.FocusX));
    eng.EngraverFocusY = static_cast<float>(BarValue(*this, "vsbFocusY", r.FocusY));
    eng.EngraverDpi = dpis > 0 ? static_cast<float>(m.Dpis(m.DpiIndex)) : static_cast<float>(r.EngraveDpi);
    // The lens passes through its three-decimal text, so the engine's number is exactly the one
    // the label shows. UpdateProcessD uses the same format when no list entry is selected.
    const std::string lensText = FormatNumber(lenses > 0 ? m.LensSpots(m.LensIndex) : r.LensSpot, ".000");
    eng.EngraverLens = LensFromText(lensText);
    // The texts come from the bars and not from the record, so a value that was held in range
    // shows as held.
    for (const char* name : {"Smooth", "Strength", "Noise", "EDdensity", "Pattern", "Screen", "Thresh",
                             "BlackWidth", "GrayWidth", "Theta"}) {
        const std::string bar = std::string("hsb") + name;
        if (auto* b = Bar(*this, bar.c_str())) SetText(*this, ("txt" + std::string(name)).c_str(), std::to_string(b->Value()));
    }
    SetText(*this, "txtPower", FormatNumber(eng.EngraverPower, "###"));
    SetText(*this, "txtSpeed", FormatNumber(eng.EngraverSpeed, "###"));
    SetText(*this, "txtFocusX", FormatNumber(eng.EngraverFocusX, "###0"));
    SetText(*this, "txtFocusY", FormatNumber(eng.EngraverFocusY, "###0"));
    SetText(*this, "lblLensSpot", lensText);

    // Element 2 stands for mirrored and element 1 for not mirrored; setting both leaves exactly
    // one chosen.
    SetCheck(*this, "optMirror", e.Work.MirrorFlag, 2);
    SetCheck(*this, "optMirror", e.Work.MirrorFlag == 0 ? -1 : 0, 1);
    SetCheck(*this, "optPolarity", -1, e.Work.PolarityByte == 0 ? 1 : 2);
    SetText(*this, "cmdHE", Nv2Text(e.Tone.HistEqFlag != 0 ? ProcHistEqOn : ProcHistEqOff));
    m_strip->ControlsLoaded();
    m_state.DragGamma = 0;
    // Cleared last, so that none of the settings above meets a handler that believes the user made
    // the change.
    BusyFlag = 0;
}

// Collects the controls into the record. Levels, pattern values, mirror and polarity are taken
// from the engine's working state instead, and the histogram flag as well. It has to run before
// anything that reads the record is to see the user's latest changes, and it drops the parameter
// set's name once the record differs from the snapshot.
void CFrmProcess::UpdateProcessD()
{
    CProgram& p = Program();
    nv2::ParameterRecord& r = p.Session.CurrentParams;
    nv2::CEngineState& e = *m_engine;
    r.GrayOn = CheckValue(*this, "chkGray", r.GrayOn);
    r.SharpOn = CheckValue(*this, "chkSharp", r.SharpOn);
    r.ScreenOn = CheckValue(*this, "chkScreen", r.ScreenOn);
    r.DitherOn = CheckValue(*this, "optDither", r.DitherOn);
    r.PatternOn = CheckValue(*this, "optPattern", r.PatternOn);
    r.ThreshOn = CheckValue(*this, "chkThresh", r.ThreshOn);
    r.EngraveOn = CheckValue(*this, "chkEngrave", r.EngraveOn);
    r.SynchOn = CheckValue(*this, "chkSynch", r.SynchOn);
    r.BigPicsOn = CheckValue(*this, "chkBigPics", r.BigPicsOn);
    r.BigQualityOn = CheckValue(*this, "chkBigQuality", r.BigQualityOn);
    r.FocusSynchOn = CheckValue(*this, "chkFocusSynch", r.FocusSynchOn);
    r.ShowSpotOn = CheckValue(*this, "chkShowSpot", r.ShowSpotOn);
    r.HistEqOn = e.Tone.HistEqFlag != 0 ? -1 : 0;
    for (int i = 1; i <= 3; ++i) r.Levels(i) = e.Tone.Levels[i - 1];
    // Always computed from the levels, by the same function ParamsToControls uses, so collecting
    // an untouched set yields the same gamma and no false change.
    r.Gamma = nv2::GammaFromLevels(e.Tone.Levels);
    r.SmoothExtent = static_cast<std::int16_t>(BarValue(*this, "hsbSmooth", r.SmoothExtent));
    r.SharpStrength = static_cast<std::int16_t>(BarValue(*this, "hsbStrength", r.SharpStrength));
    r.NoiseGain = static_cast<std::int16_t>(BarValue(*this, "hsbNoise", r.NoiseGain));
    r.EDdensity = static_cast<std::int16_t>(BarValue(*this, "hsbEDdensity", r.EDdensity));
    r.PatternDpi = static_cast<std::int16_t>(BarValue(*this, "hsbPattern", r.PatternDpi));
    for (int i = 1; i <= 6; ++i) r.PatternParams(i) = e.Work.PatternParams[i - 1];
    r.ScreenPercent = static_cast<std::int16_t>(BarValue(*this, "hsbScreen", r.ScreenPercent));
    r.ThreshLevel = static_cast<std::int16_t>(BarValue(*this, "hsbThresh", r.ThreshLevel));
    // Without the bar the record keeps its power, where the fallback 0 would overwrite it.
    // Position 4250 gives 42.5 %.
    if (Bar(*this, "vsbPower")) r.PowerPercent = static_cast<float>(BarValue(*this, "vsbPower", 0) * 0.01);
    // Speed 0 would leave the laser model and the time estimate dividing by
    // zero: the slowest speed kept is 1 %.
    if (Bar(*this, "vsbSpeed")) r.SpeedPercent = static_cast<float>(BarValue(*this, "vsbSpeed", 0) * 0.01);
    if (r.SpeedPercent < 1.0f) r.SpeedPercent = 1.0f;
    nv2::MachineRecord& m = p.Session.CurrentMachine;
    const auto* dpiList = Ctl<QComboBox>("cmbDPI");
    const auto* lensList = Ctl<QComboBox>("cmbLens");
    // The selected entry decides both the record's resolution and the machine's index. With
    // nothing selected the machine's current entry is used, provided its index is within the list;
    // failing that, the record keeps its value.
    if (dpiList && dpiList->currentIndex() >= 0) {
        r.EngraveDpi = static_cast<std::int16_t>(Val(dpiList->currentText().toStdString()));
        m.DpiIndex = static_cast<std::int16_t>(dpiList->currentIndex() + 1);
    } else if (m.DpiIndex >= 1 && m.DpiIndex <= std::min<int>(m.DpiCount, 10)) {
        r.EngraveDpi = m.Dpis(m.DpiIndex);
    }
    // Same order of choice as for the resolution. Both branches read the number from a text, as
    // ParamsToControls does, so that equal lenses compare equal.
    if (lensList && lensList->currentIndex() >= 0) {
        r.LensSpot = LensFromText(lensList->currentText().toStdString());
        m.LensIndex = static_cast<std::int16_t>(lensList->currentIndex() + 1);
    } else if (m.LensIndex >= 1 && m.LensIndex <= std::min<int>(m.LensCount, 5)) {
        r.LensSpot = LensFromText(FormatNumber(m.LensSpots(m.LensIndex), ".000"));
    }
    r.FocusX = static_cast<std::int16_t>(BarValue(*this, "hsbFocusX", r.FocusX));
    r.FocusY = static_cast<std::int16_t>(BarValue(*this, "vsbFocusY", r.FocusY));
    // Any nonzero flag is stored as -1, so two records cannot differ merely in how "on" is
    // written.
    r.MirrorOn = e.Work.MirrorFlag != 0 ? -1 : 0;
    r.Polarity = e.Work.PolarityByte == 255 ? 1 : 0;
    r.SelectedPanel = CurrentPanel();
    // Must follow every assignment above, since it compares the complete record with the snapshot.
    if (ParamsChanged() != 0) p.Session.ParamSetName.clear();
}

// Takes the snapshot ParamsChanged compares with. The record must be up to date first:
// ResetAlmostEverything calls ParamsToControls before it, SaveParams calls UpdateProcessD.
void CFrmProcess::SaveProcessD() { m_state.SavedParams = Program().Session.CurrentParams; }

// Looks at the record, not at the controls, so a moved bar counts only after UpdateProcessD has
// collected it. Returns -1 for changed and 0 for unchanged.
std::int16_t CFrmProcess::ParamsChanged() const
{
    return ParamsDiffer(Program().Session.CurrentParams, m_state.SavedParams) ? -1 : 0;
}

// --- parameter sets ------------------------------------------------------------------------------------------

void CFrmProcess::ResetAlmostEverything()
{
    // Brings the window in line with a newly loaded record: controls, material picture and colour,
    // a fresh snapshot, then the redraw and a full run.
    CProgram& p = Program();
    nv2::CEngineState& e = *m_engine;
    // The material picture's loader sets the region to the picture's; the
    // preview's region stays.
    const std::int32_t rw = m_pipeline ? m_pipeline->View.Zoom.RegionWidth : 0;
    const std::int32_t rh = m_pipeline ? m_pipeline->View.Zoom.RegionHeight : 0;
    ParamsToControls();
    if (p.SampleSlot == 0) LoadCurrentMaterialPicture();
    // Loading the picture may leave the program ending, and the window and engine must not be
    // worked on after that.
    if (ProgramEnding()) return;
    // Follows the load, so that the average can be taken from the picture now in place.
    e.Material.AverageMaterialColor(e.Material.MaterialColor);
    if (m_pipeline) {
        m_pipeline->View.Zoom.RegionWidth = rw;
        m_pipeline->View.Zoom.RegionHeight = rh;
    }
    // ParamsToControls may itself have changed the record (levels, gamma, fitted machine
    // settings). Taking the snapshot afterwards keeps these adjustments from counting as the
    // user's changes.
    SaveProcessD();
    ApplySet();
}

void CFrmProcess::ApplySet()
{
    // Redraws what depends on the parameters and runs the whole preview. It expects
    // ParamsToControls to have filled the controls and the engine just before.
    nv2::CEngineState& e = *m_engine;
    PlotHist();
    ShowStageStates();
    ShowStagePanel();
    ShowGrayOrMachine();
    TrianglePlot();
    nv2::CImageSlotStore::GrayPalette(e.Store.AppPalette);
    ComputeSpot(true);
    DrawSpotOutline(0);
    // Built from the pattern values held in range, and copied to the program before Process runs,
    // so that both hold the same cell and angle.
    nv2::BuildScreenCell(e.Work.PatternParams, e.Screens.Cell, e.Screens.PatternAngle);
    Program().ScreenCell = e.Screens.Cell;
    Program().PatternAngle = e.Screens.PatternAngle;
    // A whole set may touch any stage, so the run starts at the first one, unlike a single bar,
    // which starts at its own stage.
    m_state.FirstStage = 1;
    Process();
}

void CFrmProcess::Restore()
{
    // Puts the record's values back over the controls, which discards changes not yet collected by
    // UpdateProcessD. The snapshot and the material picture stay as they are, unlike in
    // ResetAlmostEverything.
    if (!AcceptsCommands()) return;
    ParamsToControls();
    ApplySet();
}

void CFrmProcess::LoadParams()
{
    if (!AcceptsCommands()) return;
    const std::string path = AskParameterSetToLoad(*this);
    // An empty path means no set was chosen, and the window stays as it is.
    if (!path.empty()) LoadSetAt(path);
}

void CFrmProcess::LoadRecentParams(int index)
{
    if (!AcceptsCommands()) return;
    if (const std::optional<std::string> path = RecentItemPathAt(*m_mnuParam, index)) LoadSetAt(*path);
}

void CFrmProcess::LoadSetAt(const std::string& path)
{
    // Both ways of loading a set end here. The window is reset only for result 0; with any other
    // value the controls and the snapshot are left untouched.
    int result = 0;
    ::LoadParameterSet(*this, m_mnuParam, path, m_state.ParamMenuCount, result);
    if (ProgramEnding()) return;
    if (result == 0) ResetAlmostEverything();
}

void CFrmProcess::LastParams()
{
    if (!AcceptsCommands()) return;
    CProgram& p = Program();
    // Reports are shown one after another before the window is updated; the check for a program
    // that is ending follows because it may end in the meantime.
    for (const nv2::CFileReport& report : p.Session.LoadSession(p.Folders, true)) ShowFileReport(report);
    if (ProgramEnding()) return;
    // The material's name is held in code page 1252, while QString::fromStdString expects UTF-8,
    // hence the conversion.
    if (auto* panel = Ctl<CSSPanel>("pnlStatMat"))
        panel->SetCaption(QString::fromStdString(
            MaterialStatusText(Cp1252ToUtf8(p.Session.CurrentMaterial.MaterialName.Trimmed()), p.Session.ParamSetName)));
    // Closed before the reset, because ResetAlmostEverything loads the material's picture only
    // when the sample slot is 0.
    if (p.SampleSlot != 0) CloseMaterialPicture();
    ResetAlmostEverything();
}

void CFrmProcess::SaveParams()
{
    if (!AcceptsCommands()) return;
    // The order is needed: UpdateProcessD compares with the old snapshot to decide whether the
    // set's name still applies, so the new snapshot may only be taken afterwards. SaveParameterSet
    // gets just the window, so the record has to be complete by then.
    UpdateProcessD();
    SaveProcessD();
    ::SaveParameterSet(*this);
    if (ProgramEnding()) return;
    RebuildParamMenu(*m_mnuParam, m_state.ParamMenuCount);
}
