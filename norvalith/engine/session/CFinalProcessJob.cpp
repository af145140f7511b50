#include "CFinalProcessJob.h"

#include "CEngravingPipeline.h"
#include "CFilePipelineImages.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CPipelinePictures.h"
#include "NvFile.h"

#include <cstdio>
#include <vector>

namespace {

void RemoveIfPresent(const std::string& path)
{
    if (!path.empty()) std::remove(path.c_str());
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

bool CFinalProcessJob::CopyFileOver(const std::string& from, const std::string& to, int* error)
{
    if (error) *error = 0;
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
    ok = ok && out.Commit();
    if (!ok && error) *error = out.Error();
    return ok;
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

    CFilePipelineImages images(files[kFileGray], files[kFileEngraved], files[kFileEngraved8],
                               files[kFileSimulated], input.params.m_nReversePolarity == 1);
    CEngravingPipeline::Outcome outcome = CEngravingPipeline::kFailed;
    if (images.Ready()) {
        CPipelinePictures pictures;
        pictures.Load(input.params, true, input.strTexturePath, input.strPatternPath);
        m_bPatternUnreadable.store(pictures.PatternUnreadable());
        CLevelTable toneTable;
        toneTable.Reset();
        CEngravingPipeline pipeline(processor, input.params, toneTable, pictures);
        pipeline.SetCancelTest([this] { return IsCancelled(); });
        pipeline.SetThreads(m_nThreads);
        outcome = pipeline.Run(images);
    }
    // A stage that reports an error (a file that cannot be read or written,
    // memory for its strips) ends the run: no half-made result is taken.
    if (outcome == CEngravingPipeline::kFailed) MarkFailed();
    ReportProgress(outcome == CEngravingPipeline::kDone && !IsCancelled() ? kFinished : kCancelled, 0);
    return 0;
}
