// Parameter files: .nvp and version 2's .prm, told apart by their
// signature, imported into a filled set; the imported set then goes through
// every stage computation.
#include "CParameterSet.h"
#include "FuzzStages.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <cstring>

namespace {

// A set as a session holds one: every field filled with a sound value.
CParameterSet SessionSet()
{
    CParameterSet s;
    s.m_fGamma = 1.2f;
    s.m_nBlack = 10;
    s.m_nMid = 120;
    s.m_nWhite = 240;
    s.m_nExtent = 40;
    s.m_nStrength = 50;
    s.m_nNoiseGain = 10;
    s.m_nEdDensity = 20;
    s.m_nScreenMix = 30;
    s.m_nThreshold = 128;
    s.m_fMachineDpi = 600.0f;
    s.m_fImageDpi = 300.0f;
    s.m_fPowerPercent = 80.0f;
    s.m_fSpeedPercent = 60.0f;
    s.m_fSpotSize = 0.005f;
    s.m_fMaxSpeed = 40.0f;
    s.m_fLaserPower = 30.0f;
    s.m_bGrayAdjust = s.m_bEnhanceEdges = s.m_bApplyScreen = s.m_bApplyThreshold = s.m_bSimulation = 1;
    s.m_nBurnModel = 2;
    s.m_rgbBurnColor[0] = 90;
    s.m_nCalibCount = 5;
    s.m_fCalibBase = 1.0f;
    for (int i = 0; i < 10; ++i) s.m_fCalibPairs[i] = 0.5f + 0.25f * static_cast<float>(i);
    s.m_fCalib2[0] = 0.6f;
    s.m_fCalibSpotSize = 0.005f;
    s.m_fCalibScale = 1.0f;
    s.m_fCalibDivisorA = 1.0f;
    s.m_fCalibDivisorB = 1.0f;
    return s;
}

}  // namespace

NV_FUZZ_TARGET(parameter_files)
{
    const std::string path = NvFuzzFile("parameters.nvp", data, size);
    CParameterSet set = SessionSet();
    if (set.ImportFile(path)) NvFuzzRunStages(set);
    std::uint8_t record[kPrmFileSize];
    if (ReadVersion2ParameterFile(record, path)) {
        CParameterSet v2 = SessionSet();
        v2.FromVersion2Record(record);
        v2.ClampToPanelRanges();
        NvFuzzRunStages(v2);
    }
    return 0;
}
