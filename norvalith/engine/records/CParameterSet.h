// The 444-byte engraving parameter record of a session.
//
// The same bytes live in session files, .nvp parameter files, the
// environment's default set and, Base64-encoded, in the DATA element of each
// material. The members below are in file order and the record has no
// implicit padding (the two bytes at offset 230 are a named member), so the
// object representation is exactly the stored record on this little-endian
// platform; ToBytes/FromBytes are plain copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A value that a reader brought into the range the panel allows: its name
// on the panel, the value as stored and as taken, as text.
struct CRangeChange {
    std::string name;
    std::string stored;
    std::string taken;
    bool operator==(const CRangeChange&) const = default;
};
using CRangeChanges = std::vector<CRangeChange>;

class CParameterSet {
public:
    static constexpr std::size_t kSize = 444;

    CParameterSet();

    bool operator==(const CParameterSet& other) const;
    bool operator!=(const CParameterSet& other) const { return !(*this == other); }

    void ToBytes(std::uint8_t* out) const;          // exactly kSize bytes
    void FromBytes(const std::uint8_t* in);         // exactly kSize bytes

    // Decodes the text leniently (CBase64Coder: white space skipped, other
    // characters outside the alphabet decoded as they come) and copies the
    // first 444 decoded bytes over the whole record, then sets black, mid
    // and white to -1. Only a text that cannot give a whole record (fewer
    // than 444 decoded bytes, an empty text among them) is refused: the
    // record is unchanged and the result is false.
    bool FromBase64(const std::string& text);
    // The record as 592 characters of Base64 text.
    std::string ToBase64() const;

    void SetAutoLevels(float lowFraction, float highFraction, const std::uint32_t* histogram,
                       std::uint32_t binCount);
    void SetMidFromGamma();
    double GetBurnIntensity() const;
    void InterpolateCalibration(float intensity, float& factor) const;
    void ScalePowerSpeed(float factor, bool preferMaximumPower);
    void CheckEdgeStep();

    // Brings the values the interactive panel edits into the ranges it
    // allows: black, mid and white -1..255 (-1: to be computed from the
    // image), extent, noise gain and screen mix 0..100, strength and
    // error-diffusion density -100..100, threshold 0..255, power and speed
    // 0..100 % (not a number: 0), and gamma 0.1..10 (the panel's gammas; not
    // a number, zero or negative: 1). Every reader of a set
    // from outside (parameter files, session files, the materials database)
    // calls it, so no stored value reaches the image stages out of range.
    // Fields the panel does not edit are kept as they are.
    // The values it changed, in the panel's order, for a note to the user;
    // black, mid and white are left out of the list, as every reader takes
    // them from the image afterwards.
    CRangeChanges ClampToPanelRanges();

    // Parameter files (.nvp written and read, version-2 .prm read). The
    // import brings the values into the panel's ranges and, given changes,
    // lists there what it had to change. A failed export gives its cause in
    // error when asked (CAtomicFile::Error).
    bool ExportFile(const std::string& path, int* error = nullptr) const;
    bool ImportFile(const std::string& path, CRangeChanges* changes = nullptr);
    bool CopyImportedValues(const CParameterSet& source);
    void FromVersion2Record(const std::uint8_t* buffer);   // a whole 227-byte .prm file

    float m_fGamma;
    std::int32_t m_nBlack;
    std::int32_t m_nMid;
    std::int32_t m_nWhite;
    std::int32_t m_nExtent;
    std::int32_t m_nStrength;
    std::int32_t m_nNoiseGain;
    std::int32_t m_nEdDensity;
    std::int32_t m_nPatternDpi;
    std::int32_t m_nPatternParams[6];
    std::int32_t m_nScreenMix;
    std::int32_t m_nThreshold;
    float m_fMachineDpi;
    float m_fImageDpi;
    float m_fReserved76;
    float m_fReserved80;
    std::int32_t m_nFocusX;
    std::int32_t m_nFocusY;
    std::int32_t m_nReversePolarity;
    std::int32_t m_bColorAdjusted;
    std::int32_t m_nBrightness;
    std::int32_t m_nContrast;
    std::int32_t m_nRedTint;
    std::int32_t m_nGreenTint;
    std::int32_t m_nBlueTint;
    float m_fPowerPercent;
    float m_fSpeedPercent;
    float m_fSpotSize;
    float m_fMaxSpeed;
    float m_fLaserPower;
    float m_fReserved140;
    std::int32_t m_bGrayAdjust;
    std::int32_t m_bEnhanceEdges;
    std::int32_t m_bImageScreenMix;
    std::int32_t m_bApplyScreen;
    std::int32_t m_bApplyThreshold;
    std::int32_t m_bMirror;
    std::int32_t m_bSimulation;
    std::int32_t m_bShowSpot;
    std::int32_t m_bPatternScreen;
    std::int32_t m_bEngraveStage;
    std::int32_t m_bHistogramEqualize;
    std::int32_t m_bSynchronizeViews;
    std::int32_t m_nBurnModel;
    std::int32_t m_nReserved196;
    std::uint8_t m_rgbBurnColor[3];
    std::uint8_t m_byReserved203[27];
    std::uint8_t m_byPadding230[2];   // carried by copies, never compared
    std::int32_t m_nCalibCount;
    float m_fCalibBase;
    float m_fCalibPairs[10];
    std::int32_t m_nCalib2Count;
    float m_fCalib2[11];
    std::int32_t m_nTextureMode;
    std::int32_t m_nReserved332;
    float m_fTextureColor[10];
    float m_fReserved376[10];
    float m_fCalibSpotSize;
    float m_fCalibScale;
    float m_fCalibDivisorA;
    float m_fReserved428;
    float m_fCalibDivisorB;
    float m_fReserved436;
    float m_fReserved440;
};

// Gamma of the tone curve for a mid level between black and white. Black
// equal to white (no interval) gives 1.
double GammaFromMidpoint(int black, int mid, int white);
// Mid level for a gamma between black and white. A gamma that is zero,
// negative or not a number counts as 1 (the plain midpoint).
int MidpointFromGamma(float gamma, int black, int white);

// Reads a version-2 parameter file: true only when exactly 227 bytes were
// read and they start with "NORVALITH"; the three version-2 levels in the
// buffer are then overwritten with -1.
bool ReadVersion2ParameterFile(std::uint8_t* buffer, const std::string& path);

constexpr std::size_t kNvpFileSize = 453;
constexpr std::size_t kPrmFileSize = 227;
