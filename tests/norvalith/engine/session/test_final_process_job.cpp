#include "CBmpFileImage.h"
#include "CFinalProcessJob.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CMaterial.h"
#include "NvMessageBox.h"
#include "NvTestSupport.h"
#include "SessionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kJobW = 41;   // not a multiple of 8 or 4: row padding shows
constexpr int kJobH = 30;

// File names by index of the job's table, as the environment names them.
const char* const kNames[CFinalProcessJob::kFileCount] = {"__G.7.tmp", "__1.7.tmp", "__2.7.tmp", "__3.7.tmp",
                                                           "__E.7.tmp", "__E8.7.tmp", "__S.7.tmp"};

// A grey photograph: a gradient with texture, so every stage has work.
void WriteGrayPhoto(const std::string& path, int w = kJobW, int h = kJobH)
{
    CBmpFileImage img(path);
    ASSERT_TRUE(img.InitGray8(w, h, 300));
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            img.BlockRow(r)[x] = static_cast<std::uint8_t>((x * 6 + r * 3 + ((x * 7 + r * 13) % 11) * 9) % 256);
    ASSERT_TRUE(img.SaveFromMemory());
}

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const CTempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

CParameterSet MaterialSet()
{
    CMaterial material(kProgram + "nv.mtl");
    CParameterSet p;
    EXPECT_TRUE(material.LoadByName("Cherry", 1));
    EXPECT_TRUE(p.FromBase64(material.m_strData));
    p.m_nBlack = 20;
    p.m_nMid = 120;
    p.m_nWhite = 230;
    p.m_nExtent = 3;
    p.m_nStrength = 20;
    p.m_nThreshold = 127;
    p.m_nScreenMix = 50;
    p.m_nReversePolarity = 0;
    p.m_bGrayAdjust = p.m_bEnhanceEdges = p.m_bApplyScreen = p.m_bApplyThreshold = p.m_bSimulation = 0;
    return p;
}

// What a run left: each file's depth (0 = absent) and its pixel rows.
struct CFileState {
    int depth = 0;
    std::vector<std::uint8_t> rows;
};

CFileState ReadState(const std::string& path)
{
    CFileState s;
    if (!std::filesystem::exists(path)) return s;
    CBmpFileImage img(path);
    if (!img.LoadToMemory(path, 0)) {
        s.depth = -1;   // present but no BMP
        return s;
    }
    s.depth = img.BitsPerPixel();
    s.rows.assign(img.BlockData(), img.BlockData() + img.BlockSize());
    return s;
}

// Pixel x of stored row r as 0..255 (a one-bit pixel as 0 or 255).
int PixelOf(const CFileState& s, int x, int r)
{
    if (s.depth == 1) {
        const std::size_t stride = CImageProcessor::BitRowStride(kJobW);
        return (s.rows[r * stride + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    }
    return s.rows[r * CImageProcessor::PlaneStride(kJobW) + x];
}

bool Inverse(const CFileState& a, const CFileState& b)
{
    if (a.depth <= 0 || a.depth != b.depth) return false;
    for (int r = 0; r < kJobH; ++r)
        for (int x = 0; x < kJobW; ++x)
            if (PixelOf(a, x, r) != 255 - PixelOf(b, x, r)) return false;
    return true;
}

// Records the reports of a headless run; can ask for a cancel at a chosen
// report and answers the question.
class CCancellingOwner : public CJobOwner {
public:
    CThreadJob* m_pJob = nullptr;
    int m_nCancelAtPost = -1;
    int m_nAnswer = IDYES;
    std::mutex m_mutex;
    std::vector<int> m_positions;
    int m_nQuestions = 0;

    void PostJobMessage(unsigned, int position, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_positions.push_back(position);
        if (static_cast<int>(m_positions.size()) == m_nCancelAtPost) m_pJob->RequestCancel(1);
    }
    int AskJobQuestion(const std::string&, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nQuestions;
        return m_nAnswer;
    }
    void SetJobOwnerText(const std::string&) override {}
};

struct CRun {
    CFileState files[CFinalProcessJob::kFileCount];
    std::vector<int> positions;
};

// The job's input: the set, the shipped pictures and the temporary files.
CFinalProcessJob::CInput JobInput(const CParameterSet& params, const std::string* files)
{
    CFinalProcessJob::CInput input;
    input.params = params;
    input.strTexturePath = kProgram + "Material/Cherry.bmp";
    input.strPatternPath = kProgram + "Material/FR1000.bmp";
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = files[i];
    return input;
}

// One run of the job over a fresh copy of the photograph in its own folder,
// with garbage in the outputs of an imagined earlier run (threads 0: the
// machine's).
CRun RunJob(const CParameterSet& params, CTempDir& dir, CCancellingOwner* owner = nullptr, int threads = 0,
            int w = kJobW, int h = kJobH)
{
    CRun out;
    std::string files[CFinalProcessJob::kFileCount];
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) files[i] = dir.File(kNames[i]);
    WriteGrayPhoto(files[CFinalProcessJob::kFileGray], w, h);
    for (int i : {CFinalProcessJob::kFileEngraved, CFinalProcessJob::kFileEngraved8, CFinalProcessJob::kFileSimulated})
        WriteAll(files[i], std::vector<std::uint8_t>(100, 0xEE));
    CFinalProcessJob job(JobInput(params, files));
    job.SetThreads(threads);
    CCancellingOwner local;
    CCancellingOwner& o = owner ? *owner : local;
    o.m_pJob = &job;
    EXPECT_TRUE(job.Start(&o, 0xC000));
    job.Wait();
    EXPECT_EQ(job.GetResult(), 0);
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) out.files[i] = ReadState(files[i]);
    out.positions = o.m_positions;
    return out;
}

// What the stages make of the photograph one after another, each over the
// whole picture in memory (the processor's single-stage forms): the last
// grey stage and, when the set makes one, the result before any inversion
// (0 and 255, or the mix). Planes of PlaneStride(kJobW) bytes a row.
struct CChain {
    std::vector<std::uint8_t> grey;
    std::vector<std::uint8_t> result;   // empty: no result
};

CChain StagesOneAfterAnother(const CParameterSet& params, const std::string& photoPath)
{
    CParameterSet p = params;
    p.CheckEdgeStep();
    const ImageStageValues v = CImageProcessor::GetStageValues(p);
    const CFileState photo = ReadState(photoPath);
    std::vector<std::uint8_t> grey(photo.rows);
    CImageProcessor proc(1000, nullptr);
    if (p.m_bGrayAdjust) {
        CLevelTable table;
        const std::int32_t levels[3] = {p.m_nBlack, p.m_nMid, p.m_nWhite};
        table.BuildToneCurve(0, 255, levels);
        EXPECT_TRUE(proc.ApplyToneTable(grey.data(), kJobW, kJobH, table));
    }
    if (p.m_bEnhanceEdges) {
        std::vector<std::uint8_t> sharp(grey.size(), 0);
        EXPECT_TRUE(proc.UnsharpMask(grey.data(), sharp.data(), kJobW, kJobH, v.nKernel, v.fStrength));
        grey = sharp;
    }
    CChain chain;
    chain.grey = grey;
    if (p.m_bApplyScreen) {
        std::vector<std::uint8_t> screen(grey.size(), 0);
        EXPECT_TRUE(proc.ErrorDiffuse(grey.data(), screen.data(), kJobW, kJobH, v.fGainPositive, v.fGainNegative, v.fNoise,
                                      kProgram + "Material/FR1000.bmp"));
        chain.result.assign(grey.size(), 0);
        if (p.m_bApplyThreshold) {
            EXPECT_TRUE(proc.MixThreshold(grey.data(), screen.data(), chain.result.data(), kJobW, kJobH, v.nImageWeight,
                                          v.nScreenWeight, v.nThreshold));
        } else {
            EXPECT_TRUE(proc.Mix(grey.data(), screen.data(), kJobW, kJobH, v.nImageWeight, v.nScreenWeight));
            chain.result = screen;
        }
    } else if (p.m_bApplyThreshold) {
        chain.result.assign(grey.size(), 0);
        EXPECT_TRUE(proc.Threshold(grey.data(), chain.result.data(), kJobW, kJobH, v.nThreshold));
    }
    return chain;
}

// Pixels of a file against a plane, the file's inverted when asked.
int Mismatches(const CFileState& file, const std::vector<std::uint8_t>& plane, bool inverted)
{
    if (file.depth <= 0) return -1;
    const std::size_t stride = CImageProcessor::PlaneStride(kJobW);
    int mismatches = 0;
    for (int r = 0; r < kJobH; ++r)
        for (int x = 0; x < kJobW; ++x) {
            const int want = plane[r * stride + x];
            mismatches += PixelOf(file, x, r) != (inverted ? 255 - want : want);
        }
    return mismatches;
}

}  // namespace

// The job over the table of switches, in both polarities: which files each
// run writes and at which depth, what they hold, and that reverse polarity
// changes the engravable file alone, into its exact inverse, whenever the
// run made a one-bit result; an 8-bit result (no threshold) is the same in
// both polarities.
TEST(FinalProcessJob, WritesTheFilesOfEachSwitchTableRow)
{
    enum { G = CFinalProcessJob::kFileGray, W1, W2, W3, E, E8, S };
    struct Row {
        const char* name;
        int gray, enhance, screen, threshold, simulation;
        int depth[CFinalProcessJob::kFileCount];   // 0 = not written
        bool inverted;                             // reverse polarity inverts TEMP_ENGRAVED
    };
    // The work files are never written: the grey stages and the screen stay
    // in memory.
    const Row rows[] = {
        {"all off", 0, 0, 0, 0, 0, {8, 0, 0, 0, 8, 0, 0}, false},
        {"tone only", 1, 0, 0, 0, 0, {8, 0, 0, 0, 8, 8, 0}, false},
        {"enhance only", 0, 1, 0, 0, 1, {8, 0, 0, 0, 8, 8, 0}, false},
        {"enhance and screen, no threshold", 1, 1, 1, 0, 1, {8, 0, 0, 0, 8, 8, 24}, false},
        {"screen and threshold", 1, 0, 1, 1, 1, {8, 0, 0, 0, 1, 8, 24}, true},
        {"every stage", 1, 1, 1, 1, 1, {8, 0, 0, 0, 1, 8, 24}, true},
        {"threshold only", 0, 0, 0, 1, 0, {8, 0, 0, 0, 1, 8, 0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CParameterSet p = MaterialSet();
        p.m_bGrayAdjust = row.gray;
        p.m_bEnhanceEdges = row.enhance;
        p.m_bApplyScreen = row.screen;
        p.m_bApplyThreshold = row.threshold;
        p.m_bSimulation = row.simulation;
        CTempDir positiveDir, reverseDir;
        const CRun positive = RunJob(p, positiveDir);
        p.m_nReversePolarity = 1;
        const CRun reverse = RunJob(p, reverseDir);

        for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) {
            SCOPED_TRACE(kNames[i]);
            EXPECT_EQ(positive.files[i].depth, row.depth[i]);
            EXPECT_EQ(reverse.files[i].depth, row.depth[i]);
            // The simulation burns the pixels the engraver will burn: with
            // reverse polarity those are the white pixels of the result it
            // is given, so TEMP_SIMULATED follows the polarity too.
            if (i != E && i != S) {
                EXPECT_EQ(positive.files[i].rows, reverse.files[i].rows);
            }
        }
        if (row.inverted) {
            EXPECT_TRUE(Inverse(positive.files[E], reverse.files[E]));
        } else {
            EXPECT_EQ(positive.files[E].rows, reverse.files[E].rows);
        }

        // The input is never changed.
        const CChain chain = StagesOneAfterAnother(p, positiveDir.File(kNames[G]));
        CTempDir fresh;
        WriteGrayPhoto(fresh.File("photo.bmp"));
        EXPECT_EQ(positive.files[G].rows, ReadState(fresh.File("photo.bmp")).rows);
        // The engravable file and its 8-bit copy hold what the stages make
        // one after another: the result (the engravable file inverted for
        // reverse polarity), or without one the last grey stage.
        const std::vector<std::uint8_t>& made = chain.result.empty() ? chain.grey : chain.result;
        EXPECT_EQ(Mismatches(positive.files[E], made, false), 0);
        EXPECT_EQ(Mismatches(reverse.files[E], made, row.inverted), 0);
        if (row.depth[E8]) {
            EXPECT_EQ(Mismatches(positive.files[E8], made, false), 0);
        }
        // Every run ends with the finished report.
        ASSERT_FALSE(positive.positions.empty());
        EXPECT_EQ(positive.positions.back(), CThreadJob::kFinished);
        // The simulation saw the result before any inversion: simulating the
        // positive engravable file with the reverse set gives the reverse
        // run's simulated image.
        if (row.depth[S]) {
            bool ok = false;
            CBmpFileImage source(positiveDir.File(kNames[E]), ok);
            ASSERT_TRUE(ok);
            CBmpFileImage simulated(positiveDir.File("check.bmp"));
            ASSERT_TRUE(simulated.CreateFileLike(&source, 24));
            CImageProcessor processor(1000, nullptr);
            ASSERT_TRUE(processor.SimulateFile(p, source, simulated, kProgram + "Material/Cherry.bmp",
                                               kProgram + "Material/FR1000.bmp"));
            EXPECT_EQ(ReadState(positiveDir.File("check.bmp")).rows, reverse.files[S].rows);
        }
        // One sweep from 1 to the range.
        ASSERT_GE(positive.positions.size(), 2u);
        EXPECT_EQ(positive.positions[positive.positions.size() - 2], 1000);
        for (std::size_t k = 0; k + 1 < positive.positions.size(); ++k) {
            EXPECT_GE(positive.positions[k], 1);
            EXPECT_LE(positive.positions[k], 1000);
            if (k > 0) {
                EXPECT_GE(positive.positions[k], positive.positions[k - 1]);
            }
        }
    }
}

// Enhance Edges with an extent or strength that gives no effect is off.
TEST(FinalProcessJob, EnhanceEdgesWithoutEffectCountsAsOff)
{
    for (int variant : {0, 1}) {
        CParameterSet p = MaterialSet();
        p.m_bGrayAdjust = 1;
        p.m_bEnhanceEdges = 1;
        p.m_bApplyThreshold = 1;
        if (variant == 0) p.m_nExtent = 0;
        else p.m_nStrength = 0;
        CTempDir on, off;
        const CRun a = RunJob(p, on);
        p.m_bEnhanceEdges = 0;
        const CRun b = RunJob(p, off);
        EXPECT_EQ(a.files[CFinalProcessJob::kFileEngraved].rows, b.files[CFinalProcessJob::kFileEngraved].rows);
        EXPECT_EQ(a.files[CFinalProcessJob::kFileEngraved8].rows, b.files[CFinalProcessJob::kFileEngraved8].rows);
    }
}

// A confirmed cancel stops the run after the strips in work: the cancelled
// report last, and no result file left, early or late in the run. A
// question answered No lets the run finish.
TEST(FinalProcessJob, StopsAfterAConfirmedCancelAndLeavesNoResult)
{
    CParameterSet p = MaterialSet();
    p.m_bGrayAdjust = 1;
    p.m_bEnhanceEdges = 1;
    p.m_bApplyScreen = 1;
    p.m_bApplyThreshold = 1;
    p.m_bSimulation = 1;
    std::size_t posts = 0;
    {
        CTempDir dir;
        CCancellingOwner owner;
        owner.m_nCancelAtPost = 3;
        owner.m_nAnswer = IDNO;
        const CRun run = RunJob(p, dir, &owner, 4);
        EXPECT_EQ(owner.m_nQuestions, 1);
        EXPECT_EQ(run.positions.back(), CThreadJob::kFinished);
        EXPECT_EQ(run.files[CFinalProcessJob::kFileEngraved].depth, 1);
        EXPECT_EQ(run.files[CFinalProcessJob::kFileSimulated].depth, 24);
        posts = run.positions.size();
    }
    ASSERT_GT(posts, 8u);   // a report per strip
    for (int at : {3, static_cast<int>(posts) - 3}) {
        SCOPED_TRACE(at);
        CTempDir dir;
        CCancellingOwner owner;
        owner.m_nCancelAtPost = at;
        owner.m_nAnswer = IDYES;
        const CRun run = RunJob(p, dir, &owner, 4);
        EXPECT_EQ(owner.m_nQuestions, 1);
        EXPECT_EQ(run.positions.back(), CThreadJob::kCancelled);
        if (at == 3) {
            EXPECT_LT(run.positions.size(), posts);
        }
        // Nothing but the grayscale file is left in the folder.
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{kNames[CFinalProcessJob::kFileGray]});
    }
}

// The number of threads changes nothing in the files: on the small photo
// (a few strips) and on a larger one cut into many strips at every count,
// with the material's own unsharp mask and the screen alone deciding the
// one-bit result.
TEST(FinalProcessJob, WritesTheSameFilesOnOneOrManyThreads)
{
    struct Case { const char* what; int w, h, screenMix, extent, polarity; };
    const Case cases[] = {
        {"small photo, reverse polarity", kJobW, kJobH, 50, 3, 1},
        {"641 x 700 photo, screen mix 100 %", 641, 700, 100, 25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParameterSet p = MaterialSet();
        p.m_bGrayAdjust = p.m_bEnhanceEdges = p.m_bApplyScreen = p.m_bApplyThreshold = p.m_bSimulation = 1;
        p.m_nReversePolarity = c.polarity;
        p.m_nScreenMix = c.screenMix;
        p.m_nExtent = c.extent;
        CTempDir one;
        const CRun single = RunJob(p, one, nullptr, 1, c.w, c.h);
        ASSERT_EQ(single.files[CFinalProcessJob::kFileEngraved].depth, 1);
        ASSERT_EQ(single.files[CFinalProcessJob::kFileSimulated].depth, 24);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            CTempDir dir;
            const CRun run = RunJob(p, dir, nullptr, threads, c.w, c.h);
            for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) {
                EXPECT_EQ(run.files[i].depth, single.files[i].depth) << kNames[i];
                EXPECT_TRUE(run.files[i].rows == single.files[i].rows) << kNames[i];
            }
        }
    }
}

// A run whose input cannot be read or whose files cannot be made ends as
// failed: none of its files stay, and the owner hears a cancelled end.
TEST(FinalProcessJob, AFailingStageEndsTheRunAsFailed)
{
    struct Case { const char* what; std::vector<std::uint8_t> gray; bool photo; int unwritable; };
    const Case cases[] = {
        {"missing grayscale file", {}, false, -1},
        {"not a bitmap", std::vector<std::uint8_t>(5000, 0x42), false, -1},
        {"the engravable file cannot be made", {}, true, CFinalProcessJob::kFileEngraved},
        {"the simulated file cannot be made", {}, true, CFinalProcessJob::kFileSimulated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        std::string files[CFinalProcessJob::kFileCount];
        for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) files[i] = dir.File(kNames[i]);
        if (!c.gray.empty()) WriteAll(files[CFinalProcessJob::kFileGray], c.gray);
        if (c.photo) WriteGrayPhoto(files[CFinalProcessJob::kFileGray]);
        if (c.unwritable >= 0) files[c.unwritable] = dir.File("no/such/folder/file.bmp");
        CParameterSet p = MaterialSet();
        p.m_bGrayAdjust = p.m_bApplyScreen = p.m_bApplyThreshold = p.m_bSimulation = 1;
        p.m_nBlack = 10;
        p.m_nMid = 128;
        p.m_nWhite = 240;
        CFinalProcessJob job(JobInput(p, files));
        CCancellingOwner owner;
        owner.m_pJob = &job;
        ASSERT_TRUE(job.Start(&owner, 0xC000));
        job.Wait();
        EXPECT_TRUE(job.Failed());
        ASSERT_FALSE(owner.m_positions.empty());
        EXPECT_EQ(owner.m_positions.back(), CThreadJob::kCancelled);
        // The folder holds what it held before the run, nothing more.
        std::vector<std::string> before;
        if (!c.gray.empty() || c.photo) before.push_back(kNames[CFinalProcessJob::kFileGray]);
        EXPECT_EQ(FilesIn(dir), before);
    }
}

TEST(FinalProcessJob, CopiesFilesWholeOrNotAtAll)
{
    CTempDir dir;
    std::vector<std::uint8_t> big(3u << 20);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    WriteAll(dir.File("a"), big);
    WriteAll(dir.File("b"), {1, 2, 3});
    EXPECT_TRUE(CFinalProcessJob::CopyFileOver(dir.File("a"), dir.File("b")));
    EXPECT_EQ(ReadAll(dir.File("b")), big);
    EXPECT_FALSE(CFinalProcessJob::CopyFileOver(dir.File("missing"), dir.File("b")));
    EXPECT_EQ(ReadAll(dir.File("b")), big);
    EXPECT_FALSE(CFinalProcessJob::CopyFileOver(dir.File("a"), dir.File("a")));
    EXPECT_FALSE(CFinalProcessJob::CopyFileOver(dir.File("a"), dir.File("no/such/folder/c")));
}
