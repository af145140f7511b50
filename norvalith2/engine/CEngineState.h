// The program-wide state of the version-2 image engine, in one place: the
// image slots, the records of the session, the input image, the tone state,
// the screens and patterns, the working values of a processing run, the
// laser model, the material picture, the stage images of the last pass and
// what that pass left for the results window, the save and print commands
// and the report. The windows, the full-resolution pass and the preview
// all work on it; nothing in it draws or asks.
#pragma once

#include "CImageSlotStore.h"
#include "CLaserModel.h"
#include "CMaterialPicture.h"
#include "CSessionState.h"
#include "Nv2MessageSink.h"
#include "Nv2Screens.h"
#include "Nv2TimeEstimate.h"
#include "Nv2ToneStage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace nv2 {

// The input photograph: an 8-bit image open in its slot.
struct InputImage {
    std::int16_t InputSlot = 0;
    std::int16_t InputFileNumber = 0;
    std::int16_t InputBitCount = 0;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::int32_t ImageDpi = 0;
    std::int32_t EffectiveDpi = 0;   // the image's resolution at the preview's scale
};

// The pattern screen and the two 256 x 256 patterns (column, row; row 1
// the bottom row of the pattern's file).
struct ScreenState {
    ScreenCell Cell;
    double PatternAngle = 0.0;       // radians, set with the cell
    ByteImage NoisePattern;          // SCREENS/FR1000.BMP
    ByteImage SquigglePattern;       // SCREENS/SQUIGGL2.BMP
};

// The working values of a processing run: set from the parameter record
// when a pass starts, and by the interactive window's controls meanwhile.
struct WorkingValues {
    std::int16_t GrayStageOn = 0;
    std::int16_t EnhanceStageOn = 0;
    std::int16_t DitherStageOn = 0;
    std::int16_t PatternStageOn = 0;
    std::int16_t ScreenStageOn = 0;
    std::int16_t ThresholdStageOn = 0;
    std::int16_t SimulationStageOn = 0;
    std::int16_t SynchViews = -1;
    std::int16_t BigPics = 0;
    std::int16_t BigQuality = 0;
    std::int32_t EdgeKernelSize = 1;
    float EdgeStrength = 0.0f;
    float NoiseGainFactor = 0.0f;
    float EDGainPositive = 1.0f;
    float EDGainNegative = 1.0f;
    float PatternScreenDpi = 0.0f;
    std::int16_t PatternParams[6] = {};   // type, black width, grey width, angle, 2 unused
    std::int16_t ScreenWeight = 0;        // 1/128
    std::int16_t ImageWeight = 128;
    std::int16_t OutputThreshold = 127;
    std::int16_t MirrorFlag = 0;
    std::uint8_t PolarityByte = 0;        // the engraved byte that burns: 0 positive, 255 reverse
    std::int16_t CurrentPanel = 0;
};

// Stage images of a pass, as entries of StageSlots.
enum StageEntry : int {
    kStageOriginal = 0,
    kStageGrayEdge = 1,
    kStageScreen = 2,
    kStageEngraved = 3,
    kStageSimulation = 4,
    kStagePlaqueCanvas = 5,
    kStagePlaqueEngraved = 6,
};

// What the last full-resolution pass left for the results window, the
// save and print commands and the report.
struct PassResults {
    std::int16_t EngravedState = 0;       // 0 none, 1 unsaved, 2 saved
    std::int16_t SimState = 0;
    std::string EngravedName;
    std::string SimName;
    std::int64_t EngravedFileSize = 0;
    std::int64_t SimFileSize = 0;
    float ProcessTime = 0.0f;             // seconds
    EstimateTimes Estimate;
    std::int16_t ImageCount = 0;          // 2 or 3 images to show
    std::int16_t ShownImage = 0;          // 1 original, 2 engraved, 3 simulation
    std::int16_t ZoomedFlag = 0;
    bool PlaqueEnabled = false;           // the Text/Resize command
    bool Completed = false;               // false: the pass stopped on a file error
};

class CEngineState {
    // The store and material picture of an engine that has its own (the
    // first constructor); empty when the program lends them.
    std::unique_ptr<CImageSlotStore> m_ownStore;
    std::unique_ptr<CMaterialPicture> m_ownMaterial;

public:
    CEngineState(const CProgramFolders& folders, CSessionState& session);
    // An engine over the program's own slots and material picture, so the
    // windows and the pass see the same open images.
    CEngineState(CImageSlotStore& store, CSessionState& session, CMaterialPicture& material);
    CEngineState(const CEngineState&) = delete;
    CEngineState& operator=(const CEngineState&) = delete;

    CImageSlotStore& Store;
    CSessionState& Session;               // CurrentParams, CurrentMaterial, CurrentMachine, options
    InputImage Input;
    ToneState Tone;
    ScreenState Screens;
    WorkingValues Work;
    CLaserModel Laser;
    CMaterialPicture& Material;
    std::array<std::int16_t, 7> StageSlots {};
    PassResults Results;
    std::int16_t BusyFlag = 0;            // -1 while a pass or the preview runs
    MessageSink Messages;                 // warnings for the user

    // Takes the image open in slot as the input image (8 bits): its size,
    // file number and resolution; from then on its rows read as the greys
    // of its colour table (CImageSlotStore::ReadAsGrays). False, nothing
    // changed, for a slot that is not open or not 8 bits.
    bool SetInputImage(std::int16_t slot);
    // The laser model's view of the records with the average material colour.
    CLaserModel::Records LaserRecords() const
    {
        return CLaserModel::Records {Session.CurrentParams, Session.CurrentMaterial, Material.MaterialColor};
    }
};

}  // namespace nv2
