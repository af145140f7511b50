// Large images: opening an 8-bit grey BMP by its header and histogram, the
// refusal of every other file, and the output name of the processed file.
#include "SessionFixtures.h"

#include "CCommandRouter.h"
#include "CFinalProcessJob.h"
#include "CMaterial.h"
#include "CNVDocCommands.h"
#include "NvPathHelpers.h"
#include "ParameterSetFixtures.h"

namespace {

constexpr const char* kNot8Bit = "Image file must be 8-bit Grayscale";

// An 8-bit grey BMP of width x height, pixel (x, y) = (x * 10 + y) & 255.
void WriteGrayRamp(const std::string& path, int width, int height, int dpi = 300)
{
    CBmpFileImage image(path);
    ASSERT_TRUE(image.InitHeaderWithBlock(width, height, 8, dpi));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.BlockRow(y)[x] = static_cast<std::uint8_t>((x * 10 + y) & 255);
    ASSERT_TRUE(image.SaveFromMemory());
}

void PatchU32(const std::string& path, std::size_t offset, std::uint32_t value)
{
    std::vector<std::uint8_t> bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), offset + 4);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    WriteAll(path, bytes);
}

class Large : public SessionTest {
protected:
    Large()
    {
        m_router.SetRoute(CCommandRoute{nullptr, m_doc.get(), nullptr, nullptr});
        CParameterSet material = FilledSet(3);
        material.m_bSimulation = 1;
        m_doc->m_material.m_strName = "Cherry";
        m_doc->m_material.m_strData = material.ToBase64();
        m_doc->m_machine.m_nDpi = 600;
    }
    bool ProcessEnabled()
    {
        CCmdUI ui(NvCmd::ProcessLargeImage);
        m_router.Update(ui);
        return ui.IsEnabled();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : m_ui.messages) texts.push_back(m.text);
        return texts;
    }

    CCommandRouter m_router;
};

}  // namespace

TEST_F(Large, OpensAnEightBitFileByItsHeaderAndHistogram)
{
    const std::string path = m_dir.File("scans/plaque.bmp");
    std::filesystem::create_directories(m_dir.File("scans"));
    WriteGrayRamp(path, 13, 7, 254);            // odd width: the row padding is not counted
    m_ui.promptPath = path;
    m_ui.answers = {IDOK};

    EXPECT_TRUE(m_router.Execute(NvCmd::OpenLargeImage));
    ASSERT_EQ(m_ui.prompts.size(), 1u);
    EXPECT_TRUE(m_ui.prompts[0].bOpen);
    EXPECT_EQ(m_ui.prompts[0].strTitle, "Select Large Uncompressed Grayscale Bitmap Image File (.bmp)");
    EXPECT_EQ(m_ui.prompts[0].strFilter, "BMP Files (*.bmp)|*.bmp||");
    EXPECT_EQ(m_ui.prompts[0].flags, NvOfn::FileMustExist | NvOfn::HideReadOnly);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "It might take some time Loading the Image file.  Click OK to Continue",
                           "Image has been Loaded Successfully"}));
    EXPECT_EQ(m_ui.messages[0].type, NvMb::OkCancel);
    EXPECT_EQ(m_ui.messages[1].type, NvMb::Ok);

    EXPECT_EQ(m_doc->m_bLargeImage, 1);
    EXPECT_TRUE(ProcessEnabled());
    EXPECT_EQ(m_doc->m_strOriginalName, path);
    EXPECT_EQ(m_doc->m_nSourceBpp, 8);
    EXPECT_EQ(m_doc->m_nWidth, 13);
    EXPECT_EQ(m_doc->m_nHeight, 7);
    EXPECT_EQ(m_doc->m_nDpiX, 254);
    EXPECT_EQ(m_doc->m_nDpiY, 254);
    EXPECT_EQ(m_doc->m_nSourceBytes, 91);
    std::int32_t expected[256] = {};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) ++expected[(x * 10 + y) & 255];
    for (int v = 0; v < 256; ++v) EXPECT_EQ(m_doc->m_histogram.m_anEntry[v], expected[v]) << v;
    // The material's set, fitted to the machine and the image's dpi, is
    // also the saved set; the panes are untouched.
    EXPECT_EQ(m_doc->m_params.m_fImageDpi, 254.0f);
    EXPECT_EQ(m_doc->m_params.m_fMachineDpi, 600.0f);
    EXPECT_EQ(m_doc->m_params.m_fGamma, FilledSet(3).m_fGamma);
    EXPECT_TRUE(m_doc->m_savedParams == m_doc->m_params);
    EXPECT_TRUE(m_doc->m_images[NV_IMAGE_ORIGINAL].IsEmpty());
    EXPECT_TRUE(m_ui.invalidated.empty());

    // Cancelling the next open dialog disables Process Large Image.
    m_ui.promptPath.clear();
    m_router.Execute(NvCmd::OpenLargeImage);
    EXPECT_EQ(m_doc->m_bLargeImage, 0);
    EXPECT_FALSE(ProcessEnabled());
}

TEST_F(Large, EveryOtherFileIsRefusedWithItsReason)
{
    const std::string path = m_dir.File("in.bmp");
    const std::string compressed = "Image file is compressed: it must be an uncompressed 8-bit Grayscale Bitmap";
    const std::string topDown = "Image file is stored top-down: it must be a bottom-up 8-bit Grayscale Bitmap";
    const std::string truncated = "Image file is truncated: it ends before the last row of the image";
    const std::string notBmp = "Image file is not a Bitmap (.bmp) file";
    const std::string unreadable = "Image file cannot be read";
    const std::string badHeader = "Image file has a Bitmap header this program cannot read";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {"24 bits",
         [&] {
             CBmpFileImage image(path);
             ASSERT_TRUE(image.InitHeaderWithBlock(8, 4, 24, 300));
             ASSERT_TRUE(image.SaveFromMemory());
         }, kNot8Bit},
        {"32 bits",
         [&] {
             CBmpFileImage image(path);
             ASSERT_TRUE(image.InitHeaderWithBlock(8, 4, 32, 300));
             ASSERT_TRUE(image.SaveFromMemory());
         }, kNot8Bit},
        {"1 bit",
         [&] {
             CBmpFileImage image(path);
             ASSERT_TRUE(image.InitHeaderWithBlock(8, 4, 1, 300));
             ASSERT_TRUE(image.SaveFromMemory());
         }, kNot8Bit},
        {"8 bits, RLE compressed",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 30, 1);
         }, compressed},
        {"8 bits, top-down",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 22, static_cast<std::uint32_t>(-4));
         }, topDown},
        {"8 bits, rows missing",
         [&] {
             WriteGrayRamp(path, 8, 4);
             std::vector<std::uint8_t> bytes = ReadAll(path);
             bytes.resize(bytes.size() - 3);
             WriteAll(path, bytes);
         }, truncated},
        {"8 bits, a height beyond the file",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 22, 0x7FFFFFFF);
         }, truncated},
        {"8 bits, zero width",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 18, 0);
         }, badHeader},
        {"8 bits, another header version",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 14, 124);
         }, badHeader},
        {"no BMP at all", [&] { WriteAll(path, std::vector<std::uint8_t>(2000, 'x')); }, notBmp},
        {"an empty file", [&] { WriteAll(path, {}); }, notBmp},
        {"no file", [&] { std::filesystem::remove(path); }, unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // An earlier successful open: the refusal clears it, nothing else
        // changes.
        m_doc->m_bLargeImage = 1;
        m_doc->m_nWidth = 640;
        m_doc->m_strOriginalName = "earlier.bmp";
        const CParameterSet before = m_doc->m_params;
        m_ui.messages.clear();
        m_ui.promptPath = path;
        m_router.Execute(NvCmd::OpenLargeImage);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(m_doc->m_bLargeImage, 0);
        EXPECT_FALSE(ProcessEnabled());
        EXPECT_EQ(m_doc->m_nWidth, 640);
        EXPECT_EQ(m_doc->m_strOriginalName, "earlier.bmp");
        EXPECT_TRUE(m_doc->m_params == before);
    }
}

// A large image opened in a session that shows a photograph replaces the
// photograph: the panes show nothing and their zoom maps are reset, the
// session's size, resolution, histogram and status are the large image's,
// and the photograph's files (its converted copies, results and restored
// copy) go; the photograph itself stays. A refused file leaves the
// photograph as it was.
TEST_F(Large, OpeningInASessionWithAPhotographReplacesThePhotograph)
{
    CNVDoc& d = *m_doc;
    auto showPhoto = [&] {
        d.m_nWidth = 300;
        d.m_nHeight = 200;
        d.m_nDpiX = d.m_nDpiY = 150;
        d.m_nSourceBpp = 24;
        d.m_strImagePath = m_dir.File("photo.png");
        d.m_strExtractedImage = m_dir.File("program/Temp/__old.5.png");
        d.m_nOrigWidth = 600;
        d.m_nOrigFileSize = 12345;
        d.m_bFinalDone = 1;
        d.m_nHorzMinutes = 4;
        for (int i : {NV_IMAGE_ORIGINAL, NV_IMAGE_GRAY, NV_IMAGE_ENGRAVED, NV_IMAGE_SIMULATED})
            MakeSessionImage(d.m_images[i], 60, 40);
        d.m_panes.m_rcPane[0] = d.m_panes.m_rcPane[1] = CNvRect{0, 0, 60, 50};
        d.m_panes.m_rcZoom[0] = d.m_panes.m_rcFit[0] = CNvRect{0, 5, 60, 45};
        d.m_panes.m_dFitScale[0] = d.m_panes.m_dPaneScale[0] = 0.2;
        d.m_panes.SetPaneMap(0, CNvRect{0, 0, 300, 200}, CNvRect{0, 5, 60, 45});
        d.m_panes.m_nPaneKind[0] = NV_IMAGE_SIMULATED;
        d.SetPaneImageToKind(0);
        d.m_histogram.m_anEntry[200] = 60000;
        WriteAll(d.m_strImagePath, {1, 2, 3});
        WriteAll(d.m_strExtractedImage, {4, 5});
        WriteAll(d.GetTempFilePath(TEMP_GRAY), {6});
        WriteAll(d.GetTempFilePath(TEMP_ENGRAVED), {7});
    };

    // Refused: nothing of the photograph changes.
    showPhoto();
    const std::string refused = m_dir.File("deep.bmp");
    {
        CBmpFileImage image(refused);
        ASSERT_TRUE(image.InitHeaderWithBlock(8, 4, 24, 300));
        ASSERT_TRUE(image.SaveFromMemory());
    }
    m_ui.promptPath = refused;
    m_router.Execute(NvCmd::OpenLargeImage);
    EXPECT_EQ(d.m_panes.m_pPaneImage[0], &d.m_images[NV_IMAGE_SIMULATED]);
    EXPECT_EQ(d.m_nWidth, 300);
    EXPECT_EQ(d.m_strImagePath, m_dir.File("photo.png"));
    EXPECT_TRUE(std::filesystem::exists(d.GetTempFilePath(TEMP_GRAY)));

    // Opened.
    const std::string large = m_dir.File("large.bmp");
    WriteGrayRamp(large, 13, 7, 254);
    m_ui.promptPath = large;
    m_ui.answers = {IDOK};
    m_ui.messages.clear();
    m_ui.invalidated.clear();
    m_router.Execute(NvCmd::OpenLargeImage);
    ASSERT_EQ(d.m_bLargeImage, 1);
    for (const CDibImage& image : d.m_images) EXPECT_TRUE(image.IsEmpty());
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(d.m_panes.m_pPaneImage[p], nullptr);
        EXPECT_EQ(d.m_panes.m_nPaneKind[p], NV_IMAGE_ORIGINAL);
        EXPECT_EQ(d.m_panes.m_rcZoom[p], CNvRect{});
        EXPECT_EQ(d.m_panes.m_rcFit[p], CNvRect{});
        EXPECT_EQ(d.m_panes.m_dPaneScale[p], 1.0);
        EXPECT_EQ(d.m_panes.m_paneMap[p], 1.0f);
        EXPECT_EQ(d.m_panes.m_paneMap[2 + p], 0.0f);
        EXPECT_EQ(d.m_panes.m_rcPane[p], (CNvRect{0, 0, 60, 50}));    // the panes keep their size
    }
    EXPECT_EQ(m_ui.invalidated, (std::vector<int>{0, 1}));
    EXPECT_EQ(d.m_nWidth, 13);
    EXPECT_EQ(d.m_nHeight, 7);
    EXPECT_EQ(d.m_nDpiX, 254);
    EXPECT_EQ(d.m_nSourceBpp, 8);
    EXPECT_EQ(d.m_histogram.m_anEntry[200], 0);
    EXPECT_EQ(d.m_strImagePath, "");
    EXPECT_EQ(d.m_strExtractedImage, "");
    EXPECT_EQ(d.m_nOrigWidth, 0);
    EXPECT_EQ(d.m_nOrigFileSize, 0);
    EXPECT_EQ(d.m_bFinalDone, 0);
    EXPECT_EQ(d.m_nHorzMinutes, 0);
    EXPECT_EQ(d.m_strOriginalName, large);
    EXPECT_FALSE(d.IsImageShown());
    EXPECT_TRUE(ProcessEnabled());
    CCmdUI finalProcess(NvCmd::FinalProcess);
    m_router.Update(finalProcess);
    EXPECT_FALSE(finalProcess.IsEnabled());
    EXPECT_EQ(d.m_nSourceBytes, 91);
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("photo.png")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("program/Temp/__old.5.png")));
    EXPECT_FALSE(std::filesystem::exists(d.GetTempFilePath(TEMP_GRAY)));
    EXPECT_FALSE(std::filesystem::exists(d.GetTempFilePath(TEMP_ENGRAVED)));
}

TEST_F(Large, CancellingTheLoadQuestionChangesNothing)
{
    const std::string path = m_dir.File("in.bmp");
    WriteGrayRamp(path, 8, 4);
    m_ui.promptPath = path;
    m_ui.answers = {IDCANCEL};
    m_doc->m_bLargeImage = 1;
    m_router.Execute(NvCmd::OpenLargeImage);
    EXPECT_EQ(m_doc->m_bLargeImage, 0);
    EXPECT_EQ(m_doc->m_nWidth, 0);
    EXPECT_EQ(m_ui.messages.size(), 1u);
}

namespace {

// A session with its own photograph and results on disk, and a large image
// opened beside it: the scan "scans/plaque.bmp", 257 x 193 (odd sizes, rows
// with padding), with the Cherry material's set and every stage on.
class LargeProcess : public Large {
protected:
    LargeProcess()
    {
        m_env.m_strMaterialFolder = kProgram + "Material";
        m_env.m_strPatternPath = kProgram + "Material/FR1000.bmp";
        m_doc->m_material = CMaterial(kProgram + "nv.mtl");
        EXPECT_TRUE(m_doc->m_material.LoadByName("Cherry", 1));
        for (int kind : kSessionKinds)
            WriteAll(m_doc->GetTempFilePath(kind), std::vector<std::uint8_t>(40, static_cast<std::uint8_t>(kind)));

        std::filesystem::create_directories(m_dir.File("scans"));
        m_input = m_dir.File("scans/plaque.bmp");
        m_output = m_dir.File("scans/plaque (ENGR).bmp");
        CBmpFileImage scan(m_input);
        EXPECT_TRUE(scan.InitGray8(257, 193, 300));
        for (int y = 0; y < 193; ++y)
            for (int x = 0; x < 257; ++x)
                scan.BlockRow(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 3 + (x * y) % 11) % 256);
        EXPECT_TRUE(scan.SaveFromMemory());
        m_ui.promptPath = m_input;
        m_ui.answers = {IDOK};
        m_router.Execute(NvCmd::OpenLargeImage);
        EXPECT_EQ(m_doc->m_bLargeImage, 1);
        CParameterSet& p = m_doc->m_params;
        p.m_nBlack = 10;
        p.m_nMid = 128;
        p.m_nWhite = 240;
        p.m_nExtent = 3;
        p.m_nStrength = 20;
        p.m_bGrayAdjust = p.m_bEnhanceEdges = p.m_bApplyScreen = p.m_bApplyThreshold = 1;
        p.m_bSimulation = 1;
        p.m_nReversePolarity = 1;
        m_ui.messages.clear();
        m_ui.answers.clear();
    }

    // The engravable file the job makes of the scan with the session's set
    // and the simulation off, run on its own in another folder.
    std::vector<std::uint8_t> Reference()
    {
        CTempDir dir;
        CParameterSet p = m_doc->m_params;
        p.m_bSimulation = 0;
        CFinalProcessJob::CInput input;
        input.params = p;
        input.strTexturePath = m_doc->m_material.GetImagePath(m_env.m_strMaterialFolder);
        input.strPatternPath = m_env.m_strPatternPath;
        input.astrFiles[0] = m_input;
        for (int i = 1; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = dir.File(std::to_string(i));
        CFinalProcessJob job(input);
        EXPECT_TRUE(job.Start(nullptr, 0));
        job.Wait();
        return ReadAll(input.astrFiles[CFinalProcessJob::kFileEngraved]);
    }

    // Every file of the Temp folder with its bytes.
    std::map<std::string, std::vector<std::uint8_t>> TempFiles() const
    {
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_env.m_strTempFolder))
            files[entry.path().filename().string()] = ReadAll(entry.path().string());
        return files;
    }

    static constexpr int kSessionKinds[] = {TEMP_ENGRAVED, TEMP_GRAY, TEMP_SIMULATED, TEMP_ORIGINAL,
                                             TEMP_ENGRAVED8, TEMP_WORK1, TEMP_WORK2};
    std::string m_input, m_output;
};

}  // namespace

TEST_F(LargeProcess, WritesTheEngravedFileBesideTheInputAndLeavesTheSessionAlone)
{
    const std::vector<std::uint8_t> reference = Reference();
    ASSERT_FALSE(reference.empty());
    const auto tempBefore = TempFiles();
    const std::vector<std::uint8_t> input = ReadAll(m_input);
    const CParameterSet params = m_doc->m_params;
    const std::string material = m_doc->m_material.m_strName;
    WriteAll(m_output, {'o', 'l', 'd'});          // an earlier output is replaced

    m_ui.answers = {IDOK};
    ASSERT_TRUE(m_router.Execute(NvCmd::ProcessLargeImage));
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "It might take some time Processing the Image file.  Click OK to continue",
                           "Image has been Processed Successfully\n\n" + m_output}));
    ASSERT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_ui.jobCalls[0].caption, "Processing Image...");
    EXPECT_EQ(m_ui.jobCalls[0].message, "Processing....Please Wait");
    EXPECT_EQ(m_ui.jobCalls[0].confirmText, "Are you sure you would want to ABORT this job?");

    // The one-bit result of the whole chain with the simulation off,
    // inverted for reverse polarity.
    const std::vector<std::uint8_t> output = ReadAll(m_output);
    EXPECT_EQ(output, reference);
    bool ok = false;
    CBmpFileImage result(m_output, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(result.BitsPerPixel(), 1);
    EXPECT_EQ(result.Width(), 257);
    EXPECT_EQ(result.Height(), 193);

    // The input, the session's own files and its set and material are as
    // they were (the simulation switch is back on); the run's own files are
    // gone.
    EXPECT_EQ(ReadAll(m_input), input);
    EXPECT_EQ(TempFiles(), tempBefore);
    EXPECT_TRUE(m_doc->m_params == params);
    EXPECT_EQ(m_doc->m_params.m_bSimulation, 1);
    EXPECT_EQ(m_doc->m_material.m_strName, material);
    EXPECT_EQ(m_doc->m_bLargeImage, 1);
    EXPECT_TRUE(m_ui.invalidated.empty());
}

TEST_F(LargeProcess, CancelAndRefusalsWriteNothing)
{
    const auto tempBefore = TempFiles();
    const CParameterSet params = m_doc->m_params;
    const struct {
        const char* what;
        int answer;
        CFakeSessionUi::JobMode mode;
        int jobs;
        std::vector<std::string> messages;
    } cases[] = {
        {"the question cancelled", IDCANCEL, CFakeSessionUi::JobRuns, 0,
         {"It might take some time Processing the Image file.  Click OK to continue"}},
        {"the job cancelled at its end", IDOK, CFakeSessionUi::JobCancelledAtEnd, 1,
         {"It might take some time Processing the Image file.  Click OK to continue"}},
        {"the job not started", IDOK, CFakeSessionUi::JobNotRun, 1,
         {"It might take some time Processing the Image file.  Click OK to continue"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.messages.clear();
        m_ui.jobCalls.clear();
        m_ui.answers = {c.answer};
        m_ui.jobMode = c.mode;
        m_doc->OnProcessLargeImage();
        EXPECT_EQ(Texts(), c.messages);
        EXPECT_EQ(m_ui.jobCalls.size(), static_cast<std::size_t>(c.jobs));
        EXPECT_FALSE(FileExists(m_output));
        EXPECT_EQ(TempFiles(), tempBefore);
        EXPECT_TRUE(m_doc->m_params == params);
    }

    // The scan turned into a 24-bit file since it was opened.
    m_ui.jobMode = CFakeSessionUi::JobRuns;
    CBmpFileImage colour(m_input);
    ASSERT_TRUE(colour.InitHeaderWithBlock(16, 16, 24, 300));
    ASSERT_TRUE(colour.SaveFromMemory());
    m_ui.messages.clear();
    m_ui.jobCalls.clear();
    m_ui.answers = {IDOK};
    m_doc->OnProcessLargeImage();
    EXPECT_EQ(Texts().back(), kNot8Bit);
    EXPECT_TRUE(m_ui.jobCalls.empty());
    // ...or was cut off.
    WriteGrayRamp(m_input, 16, 16);
    std::vector<std::uint8_t> cut = ReadAll(m_input);
    cut.resize(cut.size() - 16);
    WriteAll(m_input, cut);
    m_ui.messages.clear();
    m_ui.answers = {IDOK};
    m_doc->OnProcessLargeImage();
    EXPECT_EQ(Texts().back(), "Image file is truncated: it ends before the last row of the image");
    EXPECT_TRUE(m_ui.jobCalls.empty());
    EXPECT_FALSE(FileExists(m_output));
    EXPECT_TRUE(m_doc->m_params == params);

    // Not open: the command does nothing.
    m_doc->m_bLargeImage = 0;
    m_ui.messages.clear();
    m_doc->OnProcessLargeImage();
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(LargeProcess, AnOutputThatCannotBeWrittenIsReported)
{
    // A folder in the way of the output file.
    std::filesystem::create_directories(m_output);
    const CParameterSet params = m_doc->m_params;
    m_ui.answers = {IDOK};
    m_doc->OnProcessLargeImage();
    EXPECT_EQ(Texts().back(), "ERROR:  Error Processing Image.  Image has not been Saved!\n\n" + m_output +
                                  "\n\nThe name is that of a folder.");
    EXPECT_TRUE(std::filesystem::is_directory(m_output));
    EXPECT_TRUE(m_doc->m_params == params);

    // A job that fails (its engravable file cannot be written: a folder
    // that is not empty is in the way) reports the same.
    std::filesystem::remove(m_output);
    std::filesystem::create_directories(m_env.GetTempFilePath(TEMP_ENGRAVED, -m_doc->GetSessionId(), true) +
                                        "/in the way");
    m_ui.answers = {IDOK};
    m_doc->OnProcessLargeImage();
    EXPECT_EQ(Texts().back(), "ERROR:  Error Processing Image.  Image has not been Saved!\n\n" + m_output);
    EXPECT_FALSE(FileExists(m_output));
}

TEST(LargeImageOutput, NameBesideTheInput)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/scans/plaque.bmp", "/scans/plaque (ENGR).bmp"},
        {"plaque.bmp", "plaque (ENGR).bmp"},
        {"/a.b/c.BMP", "/a.b/c (ENGR).bmp"},
        {"/x/100%s %d.bmp", "/x/100%s %d (ENGR).bmp"},
        {"/x/plaque (ENGR).bmp", "/x/plaque (ENGR) (ENGR).bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(CNVDoc::GetLargeImageOutputPath(c.in), c.out) << c.in;
}
