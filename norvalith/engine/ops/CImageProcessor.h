// The grayscale and screening stages of the engraving pipeline and the burn
// model: tone table, unsharp mask, error-diffusion screen with its
// noise-modulated threshold, threshold, mix of screen and image, mix and
// threshold, inversion of a one-bit result, mirror, the burn kernel and the
// simulation of the burn on a picture of the material.
//
// One processor serves one pipeline run (the preview on the user-interface
// thread, the Final Process on its worker thread) and is discarded after it.
// Every stage is written once, as a row form over row sources and sinks
// (CRowSource, CRowSink); the engraving pipeline (CEngravingPipeline) runs
// the row forms on planes or files. Each stage also comes as two twins over
// those row forms, which compute the same values:
//
//  - memory twins work on 8-bit planes: Height rows of PlaneStride(width) =
//    ((width + 3) / 4) x 4 bytes, in the row order of the bitmap they come
//    from (row 0 = the first stored row, the bottom of the picture). Their
//    screened and thresholded results hold only 0 and 255. They return
//    false, changing nothing, for a null buffer or a size below 1.
//  - file twins stream the rows of CBmpFileImage files (8-bit grey inputs,
//    made beforehand with CBmpFileImage's CreateLike / CreateFileLike). They
//    open every file they use, hold only a few rows in memory and close the
//    files before returning. One-bit results pack pixel x into bit
//    7 - (x mod 8) of byte x / 8, a set bit meaning white; the bits after
//    the last pixel of a row are 0. They return false when a file cannot be
//    opened, does not have the expected depth or size, or a row cannot be
//    read or written (the output is then incomplete and the caller stops).
//
// Progress: each row loop reports on the scale given to the constructor
// (the pipelines pass 1000): the position starts at 1.0, advances by
// range / (number of reports) after each finished row, and its truncation
// goes to the sink. Only SimulateFile asks the sink whether a cancel was
// confirmed (after each of its reports); every other operation runs to its
// end and the caller tests the cancel between stages.
#pragma once

#include "BmpFormat.h"
#include "CBurnKernel.h"
#include "ErrorDiffusionKernel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBmpFileImage;
class CLevelTable;
class CRowSink;
class CRowSource;
class CMaterialImage;
class CParameterSet;
class CPatternImage;
class CProgressSink;

// The stage arguments a parameter set gives both pipelines.
struct ImageStageValues {
    int nKernel = 1;               // unsharp-mask kernel size (odd, 1..127)
    float fStrength = 0.0f;        // unsharp-mask strength
    float fGainPositive = 1.0f;    // error-diffusion gain for errors >= 0
    float fGainNegative = 1.0f;    // error-diffusion gain for errors < 0
    float fNoise = 0.0f;           // noise gain of the threshold
    int nImageWeight = 128;        // mix weights out of 128
    int nScreenWeight = 0;
    int nThreshold = 127;          // threshold level
};

class CImageProcessor {
public:
    // range: the progress scale (1000 in both pipelines); sink: the progress
    // window of the preview or the Final Process job, or none.
    CImageProcessor(int range, CProgressSink* sink);
    ~CImageProcessor();
    CImageProcessor(const CImageProcessor&) = delete;
    CImageProcessor& operator=(const CImageProcessor&) = delete;

    // --- stage arguments -----------------------------------------------
    // Kernel 2 x (trunc(extent x 0.01f x 126 + 1) / 2) + 1, the unsharp
    // amount (UnsharpAmount), the two diffusion gains (DiffusionGains),
    // noise = noise gain x 0.01f, screen weight
    // trunc(screen mix x 1.28) and image weight 128 minus it, the threshold
    // as the set holds it.
    static ImageStageValues GetStageValues(const CParameterSet& params);
    // The two error-diffusion gains of a density in percent: d = density x
    // 0.01f, the product kept in double precision; 1 + 5|d| for the errors
    // of d's sign and 1 - 0.2|d| for the others, each rounded to single
    // precision (density 100 gives 6 and 0.8, as d is then just below 1).
    // The preview, the Final Process and every other caller take the gains
    // from here.
    struct CDiffusionGains {
        float fPositive;    // errors >= 0
        float fNegative;    // errors < 0
    };
    static CDiffusionGains DiffusionGains(int density);
    // The unsharp-mask amount of a strength in percent: strength x 0.05f in
    // double precision, rounded to single precision.
    static float UnsharpAmount(int strength);
    // The kernel size the unsharp mask really uses on a width x height
    // image: the largest odd size not above k, width or height (at least 1).
    static int FitKernelSize(int k, int width, int height);
    // Bytes per row of an 8-bit plane and of a one-bit row (the BMP stride).
    static std::size_t PlaneStride(int width) { return static_cast<std::size_t>(RowStride(width, 8)); }
    static std::size_t BitRowStride(int width) { return static_cast<std::size_t>(RowStride(width, 1)); }

    // --- grayscale stages ----------------------------------------------
    // Maps every pixel of an 8-bit file (or plane) in place through the low
    // byte of the table's entries.
    bool ApplyToneTable(CBmpFileImage& image, const CLevelTable& table);
    bool ApplyToneTable(std::uint8_t* plane, int width, int height, const CLevelTable& table);

    // Unsharp mask with an odd kernel k (even sizes count as the next odd
    // size below) and strength s: out = round-half-even(clamp(v + s x (v -
    // mean), 0, 255)), the mean taken over a k-wide box (not shrunk at the
    // left and right edges) and a vertical window of k rows that shrinks
    // symmetrically at the first and last rows. A kernel larger than the
    // image is fitted to it (FitKernelSize). Source and destination are
    // separate buffers / files of the same size.
    bool UnsharpMask(const std::uint8_t* source, std::uint8_t* dest, int width, int height, int k, float s);
    bool UnsharpMaskFile(CBmpFileImage& source, CBmpFileImage& dest, int k, float s);

    // Error-diffusion screen (results 0 and 255): gains for positive and
    // negative errors, noise gain of the threshold (0.01 and below: the
    // plain threshold 127) and the noise pattern file. When the noise is on
    // but the pattern cannot be read, the screen uses the plain threshold
    // 127, writes a line to the standard error stream and
    // UsedPlainThreshold() is true afterwards. The destination may be the
    // source (memory twin).
    bool ErrorDiffuse(const std::uint8_t* source, std::uint8_t* dest, int width, int height, float gainPositive,
                      float gainNegative, float noise, const std::string& patternPath);
    bool ErrorDiffuseFile(CBmpFileImage& source, CBmpFileImage& dest, float gainPositive, float gainNegative,
                          float noise, const std::string& patternPath);
    // True when the last error diffusion wanted its noise but fell back to
    // the plain threshold because the pattern could not be read.
    bool UsedPlainThreshold() const { return m_bPlainThresholdFallback; }

    // White (255 / a set bit) where threshold < v, else black. Memory: 8-bit
    // destination; file: one-bit destination.
    bool Threshold(const std::uint8_t* source, std::uint8_t* dest, int width, int height, int threshold);
    bool ThresholdFile(CBmpFileImage& source, CBmpFileImage& dest, int threshold);

    // (a x image + b x screen) >> 7 written over the screen (a + b = 128
    // keeps it within 0..255; with other weights the result is clamped).
    bool Mix(const std::uint8_t* image, std::uint8_t* screen, int width, int height, int a, int b);
    bool MixFile(CBmpFileImage& image, CBmpFileImage& screen, int a, int b);

    // White where threshold < (b x screen + a x image) >> 7. Memory: 8-bit
    // destination; file: one-bit destination.
    bool MixThreshold(const std::uint8_t* image, const std::uint8_t* screen, std::uint8_t* dest, int width,
                      int height, int a, int b, int threshold);
    bool MixThresholdFile(CBmpFileImage& image, CBmpFileImage& screen, CBmpFileImage& dest, int a, int b,
                          int threshold);

    // Inverts every pixel of one-bit rows (BitRowStride(width) bytes each)
    // in place; the bits after the last pixel stay as they were. The file
    // twin inverts a one-bit file in place row by row, so a large result
    // need not be held in memory.
    bool Invert(std::uint8_t* bits, int width, int height);
    bool InvertFile(CBmpFileImage& image);
    // Mirrors every row of an 8-bit plane left to right in place.
    bool Mirror(std::uint8_t* plane, int width, int height);

    // --- burn spot model -------------------------------------------------
    // The ten-point dot-gain table: breakpoints 0.1 .. 1.0 (mean spot width)
    // and their gains.
    static void BuildDotGainTables(float* gains, float* breakpoints);
    // The kernel of the parameter set: 5 x 5, or 3 x 3 when the outer ring
    // would not darken. The spot sums of burn models other than 1 use the
    // material picture's average colour (AverageColor()), so the simulation
    // prepares the picture first. A spot that is not finite or has a width
    // of 0 or less (zero speed or resolution, sigma 0, a focus of -125 or
    // below) gives 128 everywhere.
    void BuildBurnKernel(const CParameterSet& params, CBurnKernel& kernel, const float* gains,
                         const float* breakpoints);
    // Amplitude and widths (in kernel cells) of the spot, all corrections
    // applied.
    void ComputeSpot(const CParameterSet& params, float& amplitude, float& widthX, float& widthY, const float* gains,
                     const float* breakpoints);
    static void GetCalibration(const CParameterSet& params, float intensity, float& factor, float& sigma);
    void CorrectSpotSize(const CParameterSet& params, float& amplitude, float calibSpotSize, float spotSize);
    void CorrectResolution(const CParameterSet& params, float& amplitude, float& widthX, float& widthY, float sigma,
                           float machineDpi, float imageDpi);
    void CorrectFocus(const CParameterSet& params, float& amplitude, float& widthX, float& widthY);
    static void ApplyDotGain(const float* gains, const float* breakpoints, float& widthX, float& widthY);
    // 5 when any of the 16 outer weights of a 5 x 5 kernel is below 128, else 3.
    static int ChooseKernelSize(const CBurnKernel& kernel);
    // The spot sum S(wx, wy) of the corrections (plain for burn model 1,
    // weighted by the lengths of the average and burn colours otherwise).
    float SpotSum(const CParameterSet& params, float widthX, float widthY) const;
    // Focus factor of one axis for offset F.
    static float FocusFactor(int offset);

    // --- burn simulation -------------------------------------------------
    // The material picture (texture mode 0: loaded from materialPath; 1:
    // synthesised from patternPath and the set's texture colours; otherwise
    // kept) darkened around every burnt pixel by the burn kernel. The burn
    // value is 0 (black) or, with reverse polarity, white. The two top rows,
    // the rows 1 and 0 with positive polarity and the c = (k - 1) / 2
    // outermost columns on each side never burn. Images under 5 rows get the
    // material picture unburnt.
    //
    // Simulate: source = 8-bit plane (0 and 255); output = width x height
    // pixels of 4 bytes without padding (bytes 0..2 = blue, green, red; byte
    // 3 untouched), in the same row order.
    bool Simulate(const CParameterSet& params, const std::uint8_t* source, std::uint8_t* output, int width,
                  int height, const std::string& materialPath, const std::string& patternPath);
    // SimulateFile: source = one-bit file or 8-bit file of 0 and 255; the
    // output image is made 24 bits per pixel with the source's size and dpi.
    // Stops after a report at which the sink confirms a cancel: the rows not
    // yet written stay as they are, and the result is still true.
    bool SimulateFile(const CParameterSet& params, CBmpFileImage& source, CBmpFileImage& output,
                      const std::string& materialPath, const std::string& patternPath);

    // The material picture and its average colour (blue, green, red) as the
    // last simulation prepared them (before any simulation: the neutral
    // picture).
    const CMaterialImage& MaterialImage();
    const std::uint8_t* AverageColor() const { return m_abAverageColor; }
    // Sets the average colour the spot sums use (the simulation sets it from
    // the material picture).
    void SetAverageColor(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

    // --- row forms: the stages over row sources and sinks ------------------
    // Sizes are the image's; the sources deliver 8-bit rows unless said
    // otherwise, and a sink fed 0 / 255 bytes for a one-bit image packs
    // them (CFileRowSink). In-place stages (tone table, mirror, inversion,
    // mix) may read and write the same rows: each output row starts as a
    // copy of its rowBytes stored bytes, so padding and the bits after the
    // last pixel stay as they were. False when a row cannot be read or
    // written.
    bool ToneRows(CRowSource& source, CRowSink& sink, int width, int height, std::size_t rowBytes,
                  const CLevelTable& table);
    // The source keeps at least FitKernelSize(k, width, height) + 1 rows.
    bool UnsharpRows(CRowSource& source, CRowSink& sink, int width, int height, int k, float s);
    // The pattern is the loaded noise pattern; null with the noise on is
    // the plain-threshold fallback (reported, UsedPlainThreshold()).
    bool DiffuseRows(CRowSource& source, CRowSink& sink, int width, int height, float gainPositive,
                     float gainNegative, float noise, const CPatternImage* pattern);
    bool ThresholdRows(CRowSource& source, CRowSink& sink, int width, int height, int threshold);
    bool MixRows(CRowSource& image, CRowSource& screen, CRowSink& sink, int width, int height, int a, int b);
    bool MixThresholdRows(CRowSource& image, CRowSource& screen, CRowSink& sink, int width, int height, int a,
                          int b, int threshold);
    // One-bit rows.
    bool InvertRows(CRowSource& source, CRowSink& sink, int width, int height, std::size_t rowBytes);
    bool MirrorRows(CRowSource& source, CRowSink& sink, int width, int height, std::size_t rowBytes);
    // The burn on the given material picture (loaded or synthesised
    // beforehand; null: the picture the processor holds, the neutral one
    // until a simulation loads another); the source's rows are 8-bit 0 /
    // 255 or one-bit. Output
    // rows of 3 bytes a pixel (pixelBytes 3) or 4 with the fourth byte
    // untouched (4). canCancel: stop after a report at which the sink
    // confirms a cancel (still true).
    bool SimulateRows(const CParameterSet& params, CRowSource& source, CRowSink& sink, int pixelBytes, int width,
                      int height, bool canCancel, const CMaterialImage* material);

    // --- row helpers (public for the pipelines' own loops and the tests) --
    // Horizontal box sums of a row: window [x - h, x + h] for x = h .. w-h-1;
    // the h entries at each end copy the nearest full sum. Needs k <= width.
    static void BoxRowSums(const std::uint8_t* row, int width, int k, std::int32_t* sums);
    // acc[x] += sign x sums[x].
    static void AccumulateRows(std::int32_t* acc, const std::int32_t* sums, int width, int sign);
    // One output row of the unsharp mask for a window of the given area.
    static void SharpenRow(const std::uint8_t* row, const std::int32_t* acc, int width, int area, float s,
                           std::uint8_t* out);
    // The lookup tables of one error-diffusion run (ErrorDiffusionKernel.h).
    using DiffusionTables = ErrorDiffusionTables;
    // One row of the error diffusion (every row but the last): cur holds the
    // row with the errors it received, next the following row (levels
    // 0..255, as the diffusion keeps them); thresholds gives T for x mod 256
    // (256 values; one outside the tables' range acts as the nearest one
    // covered). Border pixels 0 and width - 1 are thresholded and spread
    // nothing.
    static void DiffuseRow(std::int32_t* cur, std::int32_t* next, const int* thresholds,
                           const DiffusionTables& tables, int width, std::uint8_t* out);
    // The thresholds of a run by key, as the row loop reads them: a run's
    // threshold depends on the noise pattern's value at the pixel (its
    // key, 0..255), so T of each key held within the tables' range and the
    // right-hand share table of each are made once for the run.
    struct DiffusionKeys {
        int t[256];
        const std::int16_t* rightOf[256];
        void Prepare(const int* thresholds, const DiffusionTables& tables);
    };
    // One row's keys: column x has key[x & 255] (a row of the noise
    // pattern, or 256 zeros for the plain threshold).
    struct DiffusionRow {
        const std::uint8_t* key;
        const DiffusionKeys* keys;
    };
    // The same over rows of bytes (levels 0..255 fit a byte), with the
    // thresholds by key.
    static void DiffuseRow(std::uint8_t* cur, std::uint8_t* next, const DiffusionRow& row,
                           const DiffusionTables& tables, int width, std::uint8_t* out);
    // Two rows of the error diffusion at once, with the same values as
    // DiffuseRow on cur and mid, then on mid and next: the second row runs
    // two pixels behind the first (it only reads pixels of mid that the
    // first row has finished), so the two rows' chains from pixel to pixel
    // overlap in the processor. Both rows have the same thresholds by key.
    static void DiffuseRowPair(std::uint8_t* cur, std::uint8_t* mid, std::uint8_t* next, const DiffusionRow& rowA,
                               const DiffusionRow& rowB, const DiffusionTables& tables, int width, std::uint8_t* outA,
                               std::uint8_t* outB);
    // Pattern values of row y (taken modulo 256), tiled over count pixels.
    static void GetPatternRow(const CPatternImage& pattern, int y, std::uint8_t* out, int count);
    // --- strip helpers: a stage over any strip of rows, so the pipeline's
    // worker threads can share an image; each gives the values of the row
    // forms above.
    // The source rows lo .. hi whose box sums the unsharp mask averages for
    // output row y (k fitted to the image): y - h .. y + h, shrunk
    // symmetrically at the first and last rows (0 .. 2y, 2y - height + 1 ..
    // height - 1).
    static void UnsharpWindow(int y, int k, int height, int& lo, int& hi);
    // Output rows y0 .. y1 - 1 of the unsharp mask (k fitted to the image,
    // FitKernelSize) from the source rows of their windows: row r is
    // rows[r - first] for r = lo(y0) .. hi(y1 - 1). Output row y goes to
    // out + (y - y0) x outStride. The strip builds its own window (the
    // column sums of its first window, then slides), so strips need nothing
    // from each other's work. scratch: 2 x width integers.
    static void UnsharpStrip(const std::uint8_t* const* rows, int first, int width, int height, int k, float s,
                             int y0, int y1, std::uint8_t* out, std::size_t outStride, std::int32_t* scratch);
    // The point stages on one row of width pixels (weights as the row forms
    // take them, already held within range by ClampWeight).
    static void ThresholdRow(const std::uint8_t* in, int threshold, int width, std::uint8_t* out);
    static void MixRow(const std::uint8_t* image, const std::uint8_t* screen, int a, int b, int width,
                       std::uint8_t* out);
    static void MixThresholdRow(const std::uint8_t* image, const std::uint8_t* screen, int a, int b, int threshold,
                                int width, std::uint8_t* out);
    static int ClampWeight(int weight);

    // The burn of one simulation, prepared once (PrepareSimulation) and then
    // only read, so any number of threads can burn rows with it.
    struct BurnSetup {
        int k = 3;
        int c = 1;
        int model = 0;
        bool adjusted = false;
        bool reverse = false;
        int weight[5][5] = {};     // [dx + c][dy + c]
        int term[5][5][3] = {};    // (128 - weight) x burn colour: red, green, blue
        // The darkenings of one output row in burn order: those of source
        // row y + c - r in steps[r] (r = 0 .. 2c), kernel columns dx from
        // +c down to -c, leaving out the weights of 128 (they change
        // nothing).
        struct Step {
            int dx;
            std::uint16_t k;
            std::uint16_t term[3];   // red, green, blue
        };
        Step steps[5][5] = {};
        int stepCount[5] = {};
        // The picture's colours as three planes of 512 x 512 (red, green,
        // blue; row r of a plane is the picture's row r), when the caller
        // keeps them (null: each row's are made as it burns).
        const std::uint8_t* texture = nullptr;

        // Whether an image of the height burns at all (5 rows and more, burn
        // model 1 or 2), and which source rows can burn.
        bool Burns(int height) const { return height >= 5 && (model == 1 || model == 2); }
        int TopBurnRow(int height) const { return height - 3; }
        int BottomBurnRow() const { return reverse ? 0 : 2; }
    };
    // The burn set-up of the set on the picture (null: the processor's
    // own), its average colour taken. A picture the colour adjustment has
    // to change is copied into the processor's own first; the caller's is
    // only read, and must live as long as the burn reads it. texture: the
    // picture's colour planes as TexturePlanes makes them for the set, kept
    // by the caller (null: none).
    void PrepareSimulation(const CParameterSet& params, const CMaterialImage* material, BurnSetup& setup,
                           const std::uint8_t* texture = nullptr);
    // The colour planes of a picture as the burn of the set reads them
    // (BurnSetup::texture): 3 x 512 x 512 bytes, through the adjusted
    // palette when the set adjusts the colours.
    static std::vector<std::uint8_t> TexturePlanes(const CParameterSet& params, const CMaterialImage& material);
    // The burn reads masks with kBurnMaskPad zero words before and after
    // their width words: rows of BurnMaskStride(width) words.
    static constexpr int kBurnMaskPad = 32;
    static std::size_t BurnMaskStride(int width)
    {
        return (static_cast<std::size_t>(width) + 2 * kBurnMaskPad + 15) & ~std::size_t(15);
    }
    // The burn mask of a source row: a word of 0xFFFF where the pixel burns
    // (its value is the burn value), 0 elsewhere and in the c outermost
    // columns on each side. The row is packed bits (bits 1) or bytes (0 and
    // 255). True when any pixel burns.
    static bool MakeBurnMask(const std::uint8_t* row, int bits, int width, const BurnSetup& setup,
                             std::uint16_t* mask);
    // Simulated rows y0 .. y1 - 1: the material picture's row for each,
    // darkened by the burning source rows s = y + c down to y - c;
    // masks[s - (y0 - c)] is row s's burn mask (with the padding above), or
    // null where row s does not burn (outside the rows that burn, or no
    // burning pixel). Row y goes to out + (y - y0) x stride, pixelBytes (3:
    // blue, green, red; 4: the same and a fourth byte) a pixel. The fourth
    // byte is that of the pixels fourth (4 bytes a pixel, row y at fourth +
    // (y - y0) x fourthStride; they may be out's), or without them left as
    // it was.
    void BurnOutputRows(const BurnSetup& setup, int y0, int y1, int width, int height,
                        const std::uint16_t* const* masks, std::uint8_t* out, std::size_t stride, int pixelBytes,
                        const std::uint8_t* fourth = nullptr, std::size_t fourthStride = 0) const;

    // --- progress, for the pipeline that drives the stages ------------------
    // The range the processor reports on, and a position on it for the sink.
    int ProgressRange() const { return static_cast<int>(m_fRange); }
    void ReportPosition(int position);

private:
    void BeginProgress(int reports);
    void StepProgress();
    bool CancelConfirmed() const;

    // The material picture of the set's texture mode into the own picture (0:
    // loaded from materialPath; 1: synthesised from patternPath; otherwise
    // kept); a picture that cannot be made leaves the one held.
    void LoadMaterialPicture(const CParameterSet& params, const std::string& materialPath,
                             const std::string& patternPath);
    // The row driver of the point stages with this processor's progress.
    template <class RowFn>
    bool PointRows(int height, CRowSource& first, CRowSource* second, CRowSink& sink, RowFn&& row);

    // Progress state.
    CProgressSink* m_pSink = nullptr;
    float m_fRange = 0.0f;
    float m_fStep = 0.0f;
    float m_fPos = 0.0f;
    // The processor's own material picture, made when first needed; the
    // picture the burn reads (the caller's when it needs no change, else
    // the processor's own); its average colour (blue, green, red).
    CMaterialImage& OwnMaterial();
    std::unique_ptr<CMaterialImage> m_pMaterial;
    const CMaterialImage* m_pPicture = nullptr;
    std::uint8_t m_abAverageColor[3] = {0, 0, 0};
    bool m_bPlainThresholdFallback = false;
};
