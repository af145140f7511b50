// Large images: opening an 8-bit grey BMP by its header and histogram, the
// refusal of every other file, and the output name of the processed file.
#include "SessionFixtures.h"

#include "CCommandRouter.h"
#include "CNVDocCommands.h"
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

TEST_F(Large, EveryOtherFileIsRefused)
{
    const std::string path = m_dir.File("in.bmp");
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"24 bits",
         [&] {
             CBmpFileImage image(path);
             ASSERT_TRUE(image.InitHeaderWithBlock(8, 4, 24, 300));
             ASSERT_TRUE(image.SaveFromMemory());
         }},
        {"32 bits",
         [&] {
             CBmpFileImage image(path);
             ASSERT_TRUE(image.InitHeaderWithBlock(8, 4, 32, 300));
             ASSERT_TRUE(image.SaveFromMemory());
         }},
        {"1 bit",
         [&] {
             CBmpFileImage image(path);
             ASSERT_TRUE(image.InitHeaderWithBlock(8, 4, 1, 300));
             ASSERT_TRUE(image.SaveFromMemory());
         }},
        {"8 bits, RLE compressed",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 30, 1);
         }},
        {"8 bits, top-down",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 22, static_cast<std::uint32_t>(-4));
         }},
        {"8 bits, rows missing",
         [&] {
             WriteGrayRamp(path, 8, 4);
             std::vector<std::uint8_t> bytes = ReadAll(path);
             bytes.resize(bytes.size() - 3);
             WriteAll(path, bytes);
         }},
        {"8 bits, a height beyond the file",
         [&] {
             WriteGrayRamp(path, 8, 4);
             PatchU32(path, 22, 0x7FFFFFFF);
         }},
        {"no BMP at all", [&] { WriteAll(path, std::vector<std::uint8_t>(2000, 'x')); }},
        {"an empty file", [&] { WriteAll(path, {}); }},
        {"no file", [&] { std::filesystem::remove(path); }},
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
        EXPECT_EQ(Texts(), std::vector<std::string>{kNot8Bit});
        EXPECT_EQ(m_doc->m_bLargeImage, 0);
        EXPECT_FALSE(ProcessEnabled());
        EXPECT_EQ(m_doc->m_nWidth, 640);
        EXPECT_EQ(m_doc->m_strOriginalName, "earlier.bmp");
        EXPECT_TRUE(m_doc->m_params == before);
    }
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
