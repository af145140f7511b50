// The laser model: from the engraver settings (power %, speed %, resolution,
// lens spot size, focus), the laser the parameter set was fitted for and
// the material's calibration, one laser spot: an amplitude (how much one
// burned dot darkens the material at its centre) and two spot widths in
// kernel cells (along the row and across rows). From the spot comes the
// burn kernel, 5 x 5 darkening weights in 1/128 units (128 = unchanged),
// and whether its 3 x 3 middle is enough.
//
// MatchMachineSettings fits a parameter set to the current machine: the
// machine's resolution and lens nearest to the wanted ones (warning when an
// 'Always Use' value is not among the machine's), then, when the laser,
// maximum speed, resolution, lens or image resolution changed, power % and
// speed % refitted so that the modelled spot amplitude stays what it was.
//
// Every value the model names is kept as a 32-bit float when it is formed;
// the arithmetic inside one formula runs in double. A zero divisor (speed,
// resolution or a calibration figure of 0) or a result that is not a
// number gives an amplitude of 0 rather than a NaN.
#pragma once

#include "CRangeArray.h"
#include "MachineRecord.h"
#include "MaterialRecord.h"
#include "Nv2MessageSink.h"
#include "ParameterRecord.h"

#include <array>
#include <cstdint>

namespace nv2 {

// The working engraver values (the interactive window's controls, or the
// parameter record's at the start of a pass).
struct EngraverSettings {
    float EngraverPower = 0.0f;     // power %, 0..100
    float EngraverSpeed = 0.0f;     // speed %, 0..100
    float EngraverDpi = 0.0f;       // engraver resolution, dots per inch
    float EngraverLens = 0.0f;      // lens spot size, inches
    float EngraverFocusX = 0.0f;    // -100..100
    float EngraverFocusY = 0.0f;
};

// (x, y) weight of the pixel at column offset x - 3 and row offset y - 3
// from a burned pixel, x and y 1..5, x fastest.
using BurnKernelArray = CRangeArray2<std::int16_t, 1, 5, 1, 5>;

class CLaserModel {
public:
    // --- inputs ------------------------------------------------------------------
    EngraverSettings Engraver;
    std::int16_t CalibrationMode = 0;   // -1: Kenergy and Ksigma replace the calibration
    float Kenergy = 0.0f;
    float Ksigma = 0.0f;

    // --- outputs of the last BuildBurnKernel -------------------------------------
    float SpotAmplitude = 0.0f;
    float SpotSigmaX = 0.0f;
    float SpotSigmaY = 0.0f;
    BurnKernelArray BurnKernel;
    std::int16_t KernelSize = 3;
    float CalibLensInUse = 0.0f;

    // The records the model reads, and the average material colour (blue,
    // green, red) of the colour-weighted spot sums.
    struct Records {
        const ParameterRecord& params;
        const MaterialRecord& material;
        std::array<std::uint8_t, 3> materialColor {};
    };

    // The whole spot: calibration amplitude, then the lens, resolution,
    // focus and dot-gain corrections in that order.
    void ComputeLaserModel(const Records& in, float& amplitude, float& widthX, float& widthY);
    // ComputeLaserModel into the spot outputs, the kernel from the spot and
    // its size (3 when every border weight is 128).
    void BuildBurnKernel(const Records& in);
    static std::int16_t ChooseKernelSize(const BurnKernelArray& kernel);
    // kernel(i + 1, j + 1) = Round((1 - amplitude x ex(i) x ey(j)) x 128),
    // ex(i) = exp(-(i - 2)^2 / (2 widthX^2)), held within 0..128.
    static void FillBurnKernel(float amplitude, float widthX, float widthY, BurnKernelArray& kernel);

    // The amplitude before corrections and the base energy and width it came
    // from. degenerate (optional): set when a divisor was 0 or the result
    // was not a number (the amplitude is then 0).
    void PowerFromCalibration(const Records& in, float& amplitude, float& baseEnergy, float& baseWidth,
                              bool* degenerate = nullptr) const;
    // Base energy for the energy ratio x from the material's calibration
    // pairs ((n - 1) / 2 of them, at most 5), base width SigmaTable(1).
    // False when the pairs cannot be used: a calibration speed, maximum
    // speed or pair power of 0 (or a result that is not a number).
    static bool InterpolateCalibration(const MaterialRecord& material, float x, float& baseEnergy, float& baseWidth);

    void LensCorrection(const Records& in, float& amplitude, float lens) const;
    void DpiCorrection(const Records& in, float& amplitude, float& widthX, float& widthY, float dpi,
                       float baseWidth) const;
    void FocusCorrection(const Records& in, float& amplitude, float& widthX, float& widthY) const;
    static void DotGainFactor(float& widthX, float& widthY);
    // The spot sum of two widths (25 terms; plain for ColorMode 1, else
    // weighted by the burn and material colours).
    static float SpotSum(const Records& in, float widthX, float widthY);
    // 0.2 at focus -100, 1 at 0, 5 at +100.
    static float FocusFactor(float focus);

    // The machine's resolution and lens for the parameter set, and power %
    // and speed % refitted when the machine or image changed. imageDpi: the
    // open input image's resolution (inputOpen false: none is open).
    // Warnings (at most one of each kind) go to the sink. A refit the model
    // cannot make (an amplitude of 0 before or after, e.g. power 0 % or a
    // zero speed) keeps the percentages as they are, with one message.
    void MatchMachineSettings(ParameterRecord& params, MachineRecord& machine, const MaterialRecord& material,
                              std::int32_t imageDpi, bool inputOpen, std::int16_t maximizePower,
                              const MessageSink& messages);
    // Power % and speed % of params scaled so that power / speed grows by
    // factor, at the preferred maximum (power with maximizePower -1, else
    // speed when power is already full).
    static void SetPowerSpeedPercent(ParameterRecord& params, float factor, std::int16_t maximizePower);
};

// The burn kernel of the last BuildBurnKernel cut to size (1, 3 or 5)
// round the centre of the 5 x 5 kernel, as the row pointers the burn row
// loops take (Nv2Burn.h), with each weight's colour terms for a two-colour
// material, (128 - weight) x burn colour 1 per channel (zero for any other
// colour mode). Built once per burn by the full pass and by the preview.
class CKernelRows {
public:
    CKernelRows(const CLaserModel& laser, const MaterialRecord& material, std::int32_t size);
    CKernelRows(const CKernelRows&) = delete;
    CKernelRows& operator=(const CKernelRows&) = delete;

    std::int32_t Size() const { return m_size; }
    // The size rows of size weights.
    const std::int16_t* const* Rows() const { return m_rows; }
    // The size rows of 3 x size colour terms (red, green, blue per weight).
    const std::int16_t* const* ColourTerms() const { return m_termRows; }

private:
    std::int32_t m_size;
    std::int16_t m_kernel[5][5] = {};
    std::int16_t m_terms[5][15] = {};
    const std::int16_t* m_rows[5] = {};
    const std::int16_t* m_termRows[5] = {};
};

}  // namespace nv2
