#include "CFinalProcessJob.h"

#include "CBmpFileImage.h"
#include "CEngravingPipeline.h"
#include "CFilePipelineImages.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CPipelinePictures.h"
#include "NvFile.h"
#include "PointRows.h"

#include <cstdio>
#include <vector>

namespace {

void RemoveIfPresent(const std::string& path)
{
    if (!path.empty()) std::remove(path.c_str());
}

// Writes a new image at path, row by row from src through convert(in, out,
// width), at the given depth, through the point stages' row driver. Only
// one row of each is in memory, so the whole job keeps flat memory however
// large the photo. Nothing is created when src cannot be opened; a file
// that could not be written whole is removed.
template <class Convert>
bool StreamConverted(CBmpFileImage& src, const std::string& path, int bitsPerPixel, Convert convert)
{
    if (!src.Open()) return false;
    bool ok = false;
    CBmpFileImage out(path, src, bitsPerPixel, &ok);
    ok = ok && out.Open();
    if (ok) {
        CFileRowSource in(src, 1);
        CFileRowSink rows(out, false);
        const int width = src.Width();
        ok = DrivePointRows(
            src.Height(), in, nullptr, rows,
            [width, &convert](const std::uint8_t* row, const std::uint8_t*, std::uint8_t* to) {
                convert(row, to, width);
            },
            [] {});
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

}  // namespace

CFinalProcessJob::CFinalProcessJob(CInput input) : m_input(std::move(input)) {}

// The worker uses this object's members: it ends before they go.
CFinalProcessJob::~CFinalProcessJob() { Wait(); }

bool CFinalProcessJob::SetInput(CInput input)
{
    if (IsRunning()) return false;
    m_input = std::move(input);
    return true;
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
    // Reverse polarity inverts a one-bit result only: a one-bit R is the
    // engravable file already and is inverted in place (skipped when its
    // rows cannot be read). An 8-bit R goes to the engravable file as it
    // is, in either polarity, as the run without a result does.
    if (r.BitsPerPixel() != 1) return CopyFileOver(r.Path(), path);
    return invert ? processor.InvertFile(r) : true;
}

bool CFinalProcessJob::WriteEightBitCopy(CBmpFileImage& r, const std::string& path)
{
    if (r.BitsPerPixel() != 1) return CopyFileOver(r.Path(), path);
    return StreamConverted(r, path, 8, ExpandBitsRow);
}

int CFinalProcessJob::Run()
{
    // The processor reports to this job.
    CImageProcessor processor(1000, this);
    const CInput& input = m_input;
    const std::string* files = input.astrFiles;

    m_bPatternUnreadable.store(false);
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
    auto stop = [this] {
        ReportProgress(kCancelled, 0);
        return 0;
    };

    // 1. The work copy of the grayscale image; a copy that failed fails the
    //    run (an older work file is never taken for it).
    if (!CopyFileOver(files[kFileGray], files[kFileWork1])) return fail();
    CFilePipelineImages images(files[kFileWork1], files[kFileWork2], files[kFileEngraved], files[kFileSimulated]);
    if (!images.Ready()) return fail();

    // 2 - 4. The pipeline, with the 8-bit copy as its result step.
    CPipelinePictures pictures;
    pictures.Load(input.params, true, input.strTexturePath, input.strPatternPath);
    m_bPatternUnreadable.store(pictures.PatternUnreadable());
    CLevelTable toneTable;
    toneTable.Reset();
    CEngravingPipeline pipeline(processor, input.params, toneTable, pictures);
    pipeline.SetCancelTest([this] { return IsCancelled(); });
    pipeline.SetResultStep([&](const CEngravingPipeline::CMade& made) {
        if (made.nResult >= 0) {
            if (!WriteEightBitCopy(*images.File(static_cast<CPipelineImages::Slot>(made.nResult)),
                                   files[kFileEngraved8]))
                return CEngravingPipeline::kFailed;
            if (IsCancelled()) return CEngravingPipeline::kCancelled;
        } else if (made.bEnhanced || made.bGrayAdjusted) {
            if (!CopyFileOver(files[made.bEnhanced ? kFileWork2 : kFileWork1], files[kFileEngraved8]))
                return CEngravingPipeline::kFailed;
        }
        return CEngravingPipeline::kDone;
    });
    const CEngravingPipeline::Outcome outcome = pipeline.Run(images);
    if (outcome == CEngravingPipeline::kFailed) return fail();
    if (outcome == CEngravingPipeline::kCancelled) return stop();

    // 5. The engravable file carries the polarity.
    const CEngravingPipeline::CMade& made = pipeline.Made();
    if (made.nResult >= 0) {
        CBmpFileImage& result = *images.File(static_cast<CPipelineImages::Slot>(made.nResult));
        if (!WriteEngravable(processor, result, files[kFileEngraved], input.params.m_nReversePolarity == 1))
            return fail();
    } else {
        if (!CopyFileOver(files[made.bEnhanced ? kFileWork2 : kFileWork1], files[kFileEngraved])) return fail();
    }

    ReportProgress(IsCancelled() ? kCancelled : kFinished, 0);
    return 0;
}
