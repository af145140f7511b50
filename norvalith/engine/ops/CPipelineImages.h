// Where one run of the engraving pipeline takes its grey picture from and
// puts what it makes: planes in memory (the preview, CMemoryPipelineImages)
// or BMP files (the Final Process, CFilePipelineImages). The pipeline works
// on strips of rows on several threads at once, so the images are reached
// by strips: the input is read and the outputs are stored a strip at a
// time, from any thread, each strip by one thread.
//
// A run: Begin with what it will make (CPlan), then ReadInput and Store
// strips in any order, every output row exactly once, then End.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CMaterialImage;
class CParameterSet;

// The planes of a run's stages that images keep from one run to the next
// (the preview's, so a slider that feeds a late stage reruns only the
// stages from that one on): the last grey stage, the screen and the result,
// each a whole plane of PlaneStride(width) bytes a row, each with the key of
// what made it (every value that stage and those before it depend on), and
// the material picture's colour planes the burn reads. A run makes its
// stages straight in these planes; a stage whose key is the one kept is
// taken as it is, once the images have found the input unchanged
// (SameInputAsKept).
class CStagePlanes {
public:
    enum Stage { kGrey, kScreen, kResult, kStageCount };

    // Planes of the size, each forgotten when the size changes.
    void Reset(int width, int height);
    // The plane a stage is made in.
    std::uint8_t* Plane(Stage stage) { return m_planes[stage].data(); }
    // Whether the plane holds what a stage of the key makes.
    bool Holds(Stage stage, const std::vector<std::uint8_t>& key) const
    {
        return m_held[stage] && m_keys[stage] == key;
    }
    // Before a run makes a stage: the plane holds nothing that passes for
    // kept until the run that makes it ends done (Keep).
    void Forget(Stage stage) { m_held[stage] = false; }
    void ForgetAll();
    void Keep(Stage stage, std::vector<std::uint8_t> key);
    // The colour planes of the material picture as the burn of the set
    // reads them (CImageProcessor::TexturePlanes), made when the picture or
    // the set's colour adjustment differs from the last ones.
    const std::uint8_t* Texture(const CParameterSet& params, const CMaterialImage& material);

private:
    std::vector<std::uint8_t> m_planes[kStageCount];
    std::vector<std::uint8_t> m_keys[kStageCount];
    bool m_held[kStageCount] = {};
    std::vector<std::uint8_t> m_texture;
    std::vector<std::uint8_t> m_textureKey;
};

class CPipelineImages {
public:
    // The roles of the images, as the pipeline names them: the work image
    // (the grey input, tone-mapped), the second grey image (the unsharp
    // mask's output, or the screen's), the one-bit result and the simulated
    // burn. CPlan tells which role's image holds each output.
    enum Slot { kWork = 0, kSecond = 1, kResult = 2, kSimulated = 3, kSlotCount = 4 };

    // What a run makes, known before its first row.
    struct CPlan {
        // The last grey stage (the tone curve, the unsharp mask, or the input
        // as it is) is an output when there is no result: it is in nGreySlot
        // (kWork, or kSecond after the unsharp mask).
        bool bGrey = false;
        int nGreySlot = kWork;
        // The result: 0 none; 1 thresholded (bytes of 0 and 255, a one-bit
        // image); 8 the mix of screen and image (8 bits). In nResultSlot.
        int nResultBits = 0;
        int nResultSlot = kResult;
        // Whether a grey stage ran (tone curve, unsharp mask).
        bool bToned = false;
        bool bEnhanced = false;
        // The burn simulation of the result.
        bool bSimulated = false;
    };

    virtual ~CPipelineImages();

    // The input's size.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Makes the outputs of the plan; false when one cannot be made.
    virtual bool Begin(const CPlan& plan) = 0;
    // Stored rows first .. first + count - 1 of the 8-bit input into rows,
    // stride bytes apart (at least the width; the bytes past the width
    // become 0). False when they cannot be read.
    virtual bool ReadInput(int first, int count, std::uint8_t* rows, std::size_t stride) = 0;
    // Stores rows of an output: the grey output and the result as bytes
    // (stride apart, width used), the simulated burn as rows of
    // SimulatedPixelBytes() a pixel (see SimulatedRows). False when they
    // cannot be stored.
    virtual bool Store(Slot slot, int first, int count, const std::uint8_t* rows, std::size_t stride) = 0;
    // How the simulated burn is stored: 3 bytes a pixel, or 4 with the
    // fourth byte left as it was. When the images hold it in memory the
    // pipeline writes the pixels in place: SimulatedRows gives stored row
    // first's pixels (rows stride bytes apart) and nothing is stored;
    // otherwise it is null. The pixels may be the input's (the preview
    // burns into the picture it reads): the pipeline reads each input row
    // once, first, and burns a row only after its result is made.
    virtual int SimulatedPixelBytes() const = 0;
    virtual std::uint8_t* SimulatedRows(int first, std::size_t& stride) = 0;

    // The planes the images keep for the next run (StagePlanes); null: none.
    // The run asks after Begin.
    virtual CStagePlanes* StagePlanes() { return nullptr; }
    // Whether this run's input is the one the kept planes were made from:
    // asked after Begin, only when a kept grey stage's key is the run's (a
    // run whose grey stage is made again reads the whole input anyway).
    // False when it cannot be told.
    virtual bool SameInputAsKept() { return false; }
    // The pixels whose fourth byte the simulated burn takes (4 bytes a pixel,
    // rows stride bytes apart, stored row first's at the result), when the
    // images give one; null: the burn leaves the fourth byte as it was.
    virtual const std::uint8_t* SimulatedFourthBytes(int /*first*/, std::size_t& /*stride*/) { return nullptr; }

    // Ends the run. complete: every row was stored; the outputs are checked
    // and kept (false when a check fails). Otherwise what was begun is
    // dropped (files removed), so no part of a result passes for one.
    virtual bool End(bool complete) = 0;
};
