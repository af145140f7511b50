#include "CFinalProcessJob.h"

#include "CBmpFileImage.h"
#include "CImageProcessor.h"
#include "NvFile.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

void RemoveIfPresent(const std::string& path)
{
    if (!path.empty()) std::remove(path.c_str());
}

// Writes a new image at path, row by row from src through convert(in, out,
// width), at the given depth. Only one row of each is in memory, so the
// whole job keeps flat memory however large the photo. Nothing is created
// when src cannot be opened; a file that could not be written whole is
// removed.
template <class Convert>
bool StreamConverted(CBmpFileImage& src, const std::string& path, int bitsPerPixel, Convert convert)
{
    if (!src.Open()) return false;
    bool ok = false;
    CBmpFileImage out(path, src, bitsPerPixel, &ok);
    ok = ok && out.Open();
    if (ok) {
        std::vector<std::uint8_t> in(static_cast<std::size_t>(src.GetRowStride()));
        std::vector<std::uint8_t> row(static_cast<std::size_t>(out.GetRowStride()), 0);
        for (int y = 0; ok && y < src.Height(); ++y) {
            ok = src.ReadRow(in.data(), y);
            if (ok) {
                convert(in.data(), row.data(), src.Width());
                ok = out.WriteRow(row.data(), y);
            }
        }
    }
    out.Close();
    src.Close();
    if (!ok) RemoveIfPresent(path);
    return ok;
}

void ExpandBitsRow(const std::uint8_t* in, std::uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x) out[x] = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
}

void InvertBytesRow(const std::uint8_t* in, std::uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(255 - in[x]);
}

}  // namespace

CFinalProcessJob::CFinalProcessJob() = default;

// The worker uses this object's members: it ends before they go.
CFinalProcessJob::~CFinalProcessJob() { Wait(); }

bool CFinalProcessJob::Start(CJobOwner* owner, unsigned message)
{
    if (IsRunning()) return false;
    // Copies taken here, on the caller's thread: the worker never reads the
    // session's own objects.
    m_params = m_pParameters ? *m_pParameters : CParameterSet();
    if (m_pLevelTable) m_table = *m_pLevelTable;
    else m_table.Reset();
    m_strTexture = m_strTexturePath;
    m_strPattern = m_strPatternPath;
    for (int i = 0; i < kFileCount; ++i) m_files[i] = m_astrFiles[i];
    return CThreadJob::Start(owner, message);
}

bool CFinalProcessJob::CopyFileOver(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty() || from == to) return false;
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    CAtomicFile out(to);
    bool ok = out.Open();
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0) ok = out.Write(buffer.data(), n);
        if (n < buffer.size()) {
            ok = ok && !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return ok && out.Commit();
}

bool CFinalProcessJob::WriteEngravable(CImageProcessor& processor, CBmpFileImage& r, const std::string& path,
                                       bool invert)
{
    const bool oneBit = r.BitsPerPixel() == 1;
    if (!invert) return oneBit ? true : CopyFileOver(r.Path(), path);
    // A one-bit R is the engravable file already: inverted in place. An
    // 8-bit R goes inverted to the engravable file and keeps its own. When
    // R's rows cannot be read the inversion is skipped.
    if (oneBit) return processor.InvertFile(r);
    return StreamConverted(r, path, 8, InvertBytesRow);
}

bool CFinalProcessJob::WriteEightBitCopy(CBmpFileImage& r, const std::string& path)
{
    if (r.BitsPerPixel() != 1) return CopyFileOver(r.Path(), path);
    return StreamConverted(r, path, 8, ExpandBitsRow);
}

int CFinalProcessJob::Run()
{
    // 1. The processor reports to this job; the inputs are Start's copies.
    CImageProcessor processor(1000, this);
    CParameterSet p = m_params;
    CLevelTable table = m_table;
    const std::string* files = m_files;

    // The outputs of an earlier run never pass for this run's.
    RemoveIfPresent(files[kFileEngraved]);
    RemoveIfPresent(files[kFileEngraved8]);
    RemoveIfPresent(files[kFileSimulated]);

    // A stage that reports an error (a file that cannot be read or written,
    // memory for its rows) ends the run: no half-made result is taken.
    auto fail = [this] {
        MarkFailed();
        ReportProgress(kCancelled, 0);
        return 0;
    };

    // 2. The work copy of the grayscale image.
    bool ok = CopyFileOver(files[kFileGray], files[kFileWork1]);
    auto a = std::make_unique<CBmpFileImage>(files[kFileWork1], ok);
    if (!ok) return fail();

    // 3. Enhance Edges without effect counts as off.
    p.CheckEdgeStep();
    const ImageStageValues values = CImageProcessor::GetStageValues(p);

    std::unique_ptr<CBmpFileImage> b;        // unsharp-mask output
    std::unique_ptr<CBmpFileImage> screen;   // screen output when it is not A
    std::unique_ptr<CBmpFileImage> r;        // the result
    CBmpFileImage* current = a.get();
    CBmpFileImage* screenTarget = nullptr;
    bool grayAdjusted = false;
    bool enhanced = false;

    auto stop = [this] {
        ReportProgress(kCancelled, 0);
        return 0;
    };

    // 4. Gray Adjust: the tone curve over A in place.
    if (p.m_bGrayAdjust) {
        const std::int32_t levels[3] = {p.m_nBlack, p.m_nMid, p.m_nWhite};
        table.BuildToneCurve(0, 255, levels);
        if (!processor.ApplyToneTable(*a, table)) return fail();
        grayAdjusted = true;
    }

    // 5. Enhance Edges: A unsharp-masked into B, and A becomes the screen target.
    if (p.m_bEnhanceEdges && !IsCancelled()) {
        b = std::make_unique<CBmpFileImage>(files[kFileWork2], *a, 8, &ok);
        if (!ok || !processor.UnsharpMaskFile(*a, *b, values.nKernel, values.fStrength)) return fail();
        current = b.get();
        screenTarget = a.get();
        enhanced = true;
    }

    // 6.
    if (IsCancelled()) return stop();

    CBmpFileImage* result = nullptr;   // R, owned by r or by one of the above
    if (p.m_bApplyScreen) {
        // 7. The screen.
        if (!screenTarget) {
            screen = std::make_unique<CBmpFileImage>(files[kFileWork2], *current, 8, &ok);
            if (!ok) return fail();
            screenTarget = screen.get();
        }
        if (!processor.ErrorDiffuseFile(*current, *screenTarget, values.fGainPositive, values.fGainNegative,
                                        values.fNoise, m_strPattern))
            return fail();
        if (IsCancelled()) return stop();
        if (p.m_bApplyThreshold) {
            r = std::make_unique<CBmpFileImage>(files[kFileEngraved], *current, 1, &ok);
            if (!ok || !processor.MixThresholdFile(*current, *screenTarget, *r, values.nImageWeight,
                                                   values.nScreenWeight, values.nThreshold))
                return fail();
            result = r.get();
        } else {
            if (!processor.MixFile(*current, *screenTarget, values.nImageWeight, values.nScreenWeight))
                return fail();
            result = screenTarget;   // 8 bits, kind 9 or 10
        }
    } else if (p.m_bApplyThreshold) {
        // 8. Threshold alone.
        r = std::make_unique<CBmpFileImage>(files[kFileEngraved], *current, 1, &ok);
        if (!ok || !processor.ThresholdFile(*current, *r, values.nThreshold)) return fail();
        result = r.get();
    }

    // 9.
    if (IsCancelled()) return stop();

    // 10. The 8-bit copy of the engravable image.
    if (result) {
        if (!WriteEightBitCopy(*result, files[kFileEngraved8])) return fail();
        if (IsCancelled()) return stop();
    } else if (enhanced) {
        if (!CopyFileOver(files[kFileWork2], files[kFileEngraved8])) return fail();
    } else if (grayAdjusted) {
        if (!CopyFileOver(files[kFileWork1], files[kFileEngraved8])) return fail();
    }

    // 11. The burn simulation sees the result before any inversion.
    if (p.m_bSimulation && result) {
        CBmpFileImage simulated(files[kFileSimulated]);
        if (!simulated.CreateFileLike(result, 24) ||
            !processor.SimulateFile(p, *result, simulated, m_strTexture, m_strPattern))
            return fail();
        if (IsCancelled()) return stop();
    }

    // 12. The engravable file carries the polarity.
    if (result) {
        if (!WriteEngravable(processor, *result, files[kFileEngraved], p.m_nReversePolarity == 1)) return fail();
    } else {
        if (!CopyFileOver(files[enhanced ? kFileWork2 : kFileWork1], files[kFileEngraved])) return fail();
    }

    // 13.
    ReportProgress(IsCancelled() ? kCancelled : kFinished, 0);
    return 0;
}
