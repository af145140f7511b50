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
    // The pixels in memory: the 8-bit copy loaded them; load them again when
    // that failed, and leave the file as it is when that fails too.
    if (!r.HasBlock() && !r.LoadToMemory(r.Path(), 0)) {
        if (!oneBit) CopyFileOver(r.Path(), path);
        return false;
    }
    if (oneBit) {
        processor.Invert(r.BlockData(), r.Width(), r.Height());
        return r.SaveFromMemory();
    }
    // 8 bits: the inverse goes to the engravable file; R's own file stays.
    CBmpFileImage inverse(path);
    if (!inverse.CopyFrom(r)) return false;
    for (int y = 0; y < inverse.Height(); ++y) {
        std::uint8_t* row = inverse.BlockRow(y);
        for (int x = 0; x < inverse.Width(); ++x) row[x] = static_cast<std::uint8_t>(255 - row[x]);
    }
    return inverse.SaveFromMemory();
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

    // 2. The work copy of the grayscale image.
    CopyFileOver(files[kFileGray], files[kFileWork1]);
    bool ok = false;
    auto a = std::make_unique<CBmpFileImage>(files[kFileWork1], ok);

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
        processor.ApplyToneTable(*a, table);
        grayAdjusted = true;
    }

    // 5. Enhance Edges: A unsharp-masked into B, and A becomes the screen target.
    if (p.m_bEnhanceEdges && !IsCancelled()) {
        b = std::make_unique<CBmpFileImage>(files[kFileWork2], *a, 8);
        processor.UnsharpMaskFile(*a, *b, values.nKernel, values.fStrength);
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
            screen = std::make_unique<CBmpFileImage>(files[kFileWork2], *current, 8);
            screenTarget = screen.get();
        }
        processor.ErrorDiffuseFile(*current, *screenTarget, values.fGainPositive, values.fGainNegative,
                                   values.fNoise, m_strPattern);
        if (IsCancelled()) return stop();
        if (p.m_bApplyThreshold) {
            r = std::make_unique<CBmpFileImage>(files[kFileEngraved], *current, 1);
            processor.MixThresholdFile(*current, *screenTarget, *r, values.nImageWeight, values.nScreenWeight,
                                       values.nThreshold);
            result = r.get();
        } else {
            processor.MixFile(*current, *screenTarget, values.nImageWeight, values.nScreenWeight);
            result = screenTarget;   // 8 bits, kind 9 or 10
        }
    } else if (p.m_bApplyThreshold) {
        // 8. Threshold alone.
        r = std::make_unique<CBmpFileImage>(files[kFileEngraved], *current, 1);
        processor.ThresholdFile(*current, *r, values.nThreshold);
        result = r.get();
    }

    // 9.
    if (IsCancelled()) return stop();

    // 10. The 8-bit copy of the engravable image.
    if (result) {
        CBmpFileImage copy(files[kFileEngraved8], *result, 1);
        if (copy.LoadAndExpand(*result)) copy.SaveFromMemory();
        if (IsCancelled()) return stop();
    } else if (enhanced) {
        CopyFileOver(files[kFileWork2], files[kFileEngraved8]);
    } else if (grayAdjusted) {
        CopyFileOver(files[kFileWork1], files[kFileEngraved8]);
    }

    // 11. The burn simulation sees the result before any inversion.
    if (p.m_bSimulation && result) {
        CBmpFileImage simulated(files[kFileSimulated]);
        if (simulated.CreateFileLike(result, 24))
            processor.SimulateFile(p, *result, simulated, m_strTexture, m_strPattern);
        if (IsCancelled()) return stop();
    }

    // 12. The engravable file carries the polarity.
    if (result) {
        WriteEngravable(processor, *result, files[kFileEngraved], p.m_nReversePolarity == 1);
    } else {
        CopyFileOver(files[enhanced ? kFileWork2 : kFileWork1], files[kFileEngraved]);
    }

    // 13.
    ReportProgress(IsCancelled() ? kCancelled : kFinished, 0);
    return 0;
}
