// Photographs into the session and images out of it: the import into the
// 32-bit original and 8-bit grayscale temporary files, opening and resizing
// the session's image, and the export in a chosen format with mirroring.
// Fixtures are written in the test with Qt's own writers or byte by byte.
#include "BmpFixtures.h"
#include "CCommandRouter.h"
#include "CImageDecoder.h"
#include "CImageEncoder.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "NvUnprivileged.h"
#include "QtImageFixtures.h"
#include "SessionFixtures.h"
#include "TiffFixtures.h"

#include <QImage>
#include <QImageWriter>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

// valgrind cannot run a program built with AddressSanitizer or
// ThreadSanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NV_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NV_TEST_SANITIZED 1
#endif
#endif

namespace {

constexpr int kImageW = 23;
constexpr int kImageH = 13;

QRgb FixtureColor(int x, int y)
{
    return qRgb((x * 11 + y * 7) & 255, (x * 3 + y * 29 + 40) & 255, (x * y * 5 + 9) & 255);
}

bool SaveQt(const QImage& img, const std::string& path, const char* format)
{
    QImageWriter w(QString::fromStdString(path), format);
    return w.write(img);
}

// The picture of a fixture as Qt reads it: picture pixel (x, y from top).
QImage Reference(const std::string& path) { return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32); }

// A 16-bit 5-6-5 BMP of the fixture's size.
std::vector<std::uint8_t> Bmp565()
{
    BmpFixture f;
    f.width = kImageW;
    f.height = kImageH;
    f.bpp = 16;
    f.compression = 3;
    f.xPelsPerMeter = f.yPelsPerMeter = 7874;   // 200 dpi
    f.palette.resize(12);
    nv::PutU32(&f.palette[0], 0xF800);
    nv::PutU32(&f.palette[4], 0x07E0);
    nv::PutU32(&f.palette[8], 0x001F);
    const auto stride = BmpFixture::Stride(kImageW, 16);
    f.pixels.assign(static_cast<std::size_t>(stride * kImageH), 0);
    for (int r = 0; r < kImageH; ++r)
        for (int x = 0; x < kImageW; ++x) nv::PutU16(&f.pixels[r * stride + 2 * x], static_cast<std::uint16_t>(x * 2741 + r * 97));
    return f.Bytes();
}

// Everything a BMP file says, and its pixel rows.
struct CBmpContents {
    BmpFileHeader file;
    BmpInfoHeader info;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> rows;
};

CBmpContents ReadBmp(const std::string& path)
{
    CBmpContents c;
    const auto bytes = ReadAll(path);
    EXPECT_GE(bytes.size(), 54u);
    if (bytes.size() < 54) return c;
    ParseBmpFileHeader(bytes.data(), c.file);
    ParseBmpInfoHeader(bytes.data() + 14, c.info);
    c.palette.assign(bytes.begin() + 54, bytes.begin() + c.file.dataOffset);
    c.rows.assign(bytes.begin() + c.file.dataOffset, bytes.end());
    return c;
}

class Images : public SessionTest {
protected:
    Images()
    {
        m_env.m_machine.m_nDpi = 300;
        m_env.m_machine.m_fPower = 30.0f;
        m_env.m_machine.m_fMaxSpeed = 20.0f;
        m_env.m_machine.m_fSpotSize = 0.003f;
        m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 200, 100};
    }
    std::string Temp(int kind) const { return m_doc->GetTempFilePath(kind); }
    std::string Fixture(const char* name) const { return m_dir.File(name); }

    // A colour photograph (PNG) at 300 dpi.
    std::string ColorPhoto(int w = kImageW, int h = kImageH)
    {
        QImage img = NvBlankImage(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, FixtureColor(x, y));
        img.setDotsPerMeterX(11811);
        img.setDotsPerMeterY(11811);
        const std::string path = Fixture("photo.png");
        EXPECT_TRUE(SaveQt(img, path, "png"));
        return path;
    }
};

}  // namespace

// Each kind of photograph: the 32-bit original and the 8-bit grayscale file
// in the session's layouts, the grey rule, the histogram as a direct count
// of the grayscale file, the reported depth and the progress.
TEST_F(Images, ImportWritesBothTemporaryImages)
{
    QImage palette = NvBlankImage(kImageW, kImageH, QImage::Format_Indexed8);
    QList<QRgb> colors;
    for (int i = 0; i < 256; ++i) colors.push_back(qRgb(i, 255 - i, (i * 7) & 255));
    palette.setColorTable(colors);
    for (int y = 0; y < kImageH; ++y)
        for (int x = 0; x < kImageW; ++x) palette.setPixel(x, y, (x * 13 + y * 5) & 255);
    QImage mono = NvBlankImage(kImageW, kImageH, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < kImageH; ++y)
        for (int x = 0; x < kImageW; ++x) mono.setPixel(x, y, (x + y) % 3 == 0);
    QImage color = NvBlankImage(kImageW, kImageH, QImage::Format_RGB32);
    for (int y = 0; y < kImageH; ++y)
        for (int x = 0; x < kImageW; ++x) color.setPixel(x, y, FixtureColor(x, y));
    for (QImage* img : {&palette, &mono, &color}) {
        img->setDotsPerMeterX(11811);
        img->setDotsPerMeterY(5906);
    }

    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        int bpp;
        int dpiX, dpiY;
    };
    const std::vector<Case> cases = {
        {"rgb.png", [&](auto& p) { return SaveQt(color, p, "png"); }, 24, 300, 150},
        {"palette.bmp", [&](auto& p) { return SaveQt(palette, p, "bmp"); }, 8, 300, 150},
        {"mono.tif", [&](auto& p) { return SaveQt(mono, p, "tiff"); }, 1, 300, 150},
        {"photo.jpg", [&](auto& p) { return SaveQt(color, p, "jpeg"); }, 24, 300, 150},
        {"565.bmp", [&](auto& p) { WriteAll(p, Bmp565()); return true; }, 16, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Fixture(c.name);
        ASSERT_TRUE(c.make(source));
        const QImage reference = Reference(source);
        ASSERT_EQ(reference.size(), QSize(kImageW, kImageH));
        m_ui.progressPositions.clear();
        int bpp = -5;
        CFakeSessionUi::CFakeProgress progress(&m_ui.progressPositions);
        ASSERT_TRUE(m_doc->ImportImageFile(source, Temp(TEMP_ORIGINAL), bpp, true, 0, 0, 0, &progress));
        EXPECT_EQ(bpp, c.bpp);

        // The original: an uncompressed bottom-up 32-bit BMP with the
        // photograph's colours and resolution.
        const CBmpContents original = ReadBmp(Temp(TEMP_ORIGINAL));
        EXPECT_EQ(original.info.bitCount, 32);
        EXPECT_EQ(original.info.compression, 0u);
        EXPECT_EQ(original.info.width, kImageW);
        EXPECT_EQ(original.info.height, kImageH);
        EXPECT_EQ(original.file.dataOffset, 54u);
        EXPECT_EQ(DpiFromPelsPerMeter(original.info.xPelsPerMeter), c.dpiX);
        EXPECT_EQ(DpiFromPelsPerMeter(original.info.yPelsPerMeter), c.dpiY);
        ASSERT_EQ(original.rows.size(), static_cast<std::size_t>(kImageW * 4 * kImageH));
        // The grayscale: 8 bits with the grey ramp, the grey rule per pixel.
        const CBmpContents gray = ReadBmp(Temp(TEMP_GRAY));
        EXPECT_EQ(gray.info.bitCount, 8);
        EXPECT_EQ(gray.info.compression, 0u);
        EXPECT_EQ(gray.info.xPelsPerMeter, original.info.xPelsPerMeter);
        EXPECT_EQ(gray.info.yPelsPerMeter, original.info.yPelsPerMeter);
        ASSERT_EQ(gray.palette.size(), 1024u);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(gray.palette[4 * i], i);
            ASSERT_EQ(gray.palette[4 * i + 2], i);
        }
        const std::size_t grayStride = static_cast<std::size_t>(BmpFixture::Stride(kImageW, 8));
        ASSERT_EQ(gray.rows.size(), grayStride * kImageH);
        std::int32_t counted[256] = {};
        for (int r = 0; r < kImageH; ++r) {
            const int y = kImageH - 1 - r;
            for (int x = 0; x < kImageW; ++x) {
                const QRgb expected = reference.pixel(x, y);
                const std::uint8_t* px = &original.rows[(r * kImageW + x) * 4];
                ASSERT_EQ(qRgb(px[2], px[1], px[0]), expected) << x << "," << y;
                ASSERT_EQ(px[3], 255);
                const std::uint8_t g = gray.rows[r * grayStride + x];
                ASSERT_EQ(g, DibGrayValue(qBlue(expected), qGreen(expected), qRed(expected)));
                ++counted[g];
            }
        }
        for (int v = 0; v < 256; ++v) ASSERT_EQ(m_doc->m_histogram.m_anEntry[v], counted[v]) << v;
        // A position per row, from 1 towards 1000.
        ASSERT_EQ(m_ui.progressPositions.size(), static_cast<std::size_t>(kImageH));
        EXPECT_EQ(m_ui.progressPositions.front(), 1);
        EXPECT_TRUE(std::is_sorted(m_ui.progressPositions.begin(), m_ui.progressPositions.end()));
        EXPECT_LE(m_ui.progressPositions.back(), 1000);
    }
}

TEST_F(Images, ImportResizesWhenSizeAndDpiAreGiven)
{
    const std::string source = ColorPhoto(40, 30);
    int bpp = 0;
    ASSERT_TRUE(m_doc->ImportImageFile(source, Temp(TEMP_ORIGINAL), bpp, true, 20, 16, 150, nullptr));
    const CBmpContents original = ReadBmp(Temp(TEMP_ORIGINAL));
    EXPECT_EQ(original.info.width, 20);
    EXPECT_EQ(original.info.height, 16);
    EXPECT_EQ(DpiFromPelsPerMeter(original.info.xPelsPerMeter), 150);
    EXPECT_EQ(DpiFromPelsPerMeter(original.info.yPelsPerMeter), 150);
    const CBmpContents gray = ReadBmp(Temp(TEMP_GRAY));
    EXPECT_EQ(gray.info.width, 20);
    EXPECT_EQ(gray.info.height, 16);
    std::int64_t total = 0;
    for (int v : m_doc->m_histogram.m_anEntry) total += v;
    EXPECT_EQ(total, 20 * 16);
    // Without make-grey only the original is written.
    std::filesystem::remove(Temp(TEMP_GRAY));
    ASSERT_TRUE(m_doc->ImportImageFile(source, Temp(TEMP_ORIGINAL), bpp, false, 0, 0, 0, nullptr));
    EXPECT_FALSE(std::filesystem::exists(Temp(TEMP_GRAY)));
    EXPECT_FALSE(m_doc->ImportImageFile(Fixture("missing.png"), Temp(TEMP_ORIGINAL), bpp, true, 0, 0, 0, nullptr));
}

TEST_F(Images, OpenImageMakesTheSessionsImage)
{
    const std::string source = ColorPhoto(60, 40);
    WriteAll(Temp(TEMP_ENGRAVED), {1, 2, 3});   // work files of an earlier image
    WriteAll(Temp(TEMP_SIMULATED), {1, 2, 3});
    m_doc->m_bFinalDone = 1;
    m_doc->m_bLargeImage = 1;
    m_doc->m_bSplitWindow = 1;
    m_doc->m_images[NV_IMAGE_ENGRAVED].Copy(m_doc->m_images[NV_IMAGE_ORIGINAL]);
    ASSERT_TRUE(m_doc->OpenImage(source));

    // Read on a worker in the progress dialog, which can cancel it.
    ASSERT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_ui.jobCalls[0].caption, "Loading Image...");
    EXPECT_EQ(m_ui.jobCalls[0].message, "Loading Image....Please Wait");
    EXPECT_EQ(m_ui.jobCalls[0].confirmText, "Are you sure you would want to ABORT this job?");
    EXPECT_EQ(m_doc->m_nWidth, 60);
    EXPECT_EQ(m_doc->m_nHeight, 40);
    EXPECT_EQ(m_doc->m_nDpiX, 300);
    EXPECT_EQ(m_doc->m_nDpiY, 300);
    EXPECT_EQ(m_doc->m_nSourceBpp, 24);
    EXPECT_EQ(m_doc->m_nSourceBytes, 40 * 3 * 60);
    // Fitted into the 200 x 100 pane: 150 x 100, centred.
    const CDibImage& original = m_doc->m_images[NV_IMAGE_ORIGINAL];
    EXPECT_EQ(original.Width(), 150);
    EXPECT_EQ(original.Height(), 100);
    EXPECT_EQ(original.BitsPerPixel(), 32);
    EXPECT_EQ(m_doc->m_panes.m_rcFit[0], (CNvRect{25, 0, 175, 100}));
    EXPECT_EQ(m_doc->m_panes.m_rcZoom[1], (CNvRect{25, 0, 175, 100}));
    EXPECT_DOUBLE_EQ(m_doc->m_panes.m_dFitScale[0], 2.5);
    EXPECT_DOUBLE_EQ(m_doc->m_panes.m_dPaneScale[1], 2.5);
    const CDibImage& gray = m_doc->m_images[NV_IMAGE_GRAY];
    EXPECT_EQ(gray.Width(), 150);
    EXPECT_TRUE(gray.IsGray());
    EXPECT_FALSE(original.IsGray());
    EXPECT_TRUE(m_doc->m_images[NV_IMAGE_ENGRAVED].IsEmpty());
    EXPECT_EQ(m_doc->m_panes.m_pPaneImage[0], &m_doc->m_images[NV_IMAGE_ORIGINAL]);
    EXPECT_EQ(m_doc->m_panes.m_pPaneImage[1], &m_doc->m_images[NV_IMAGE_GRAY]);
    EXPECT_EQ(m_doc->m_panes.m_nPaneKind[1], 1);
    EXPECT_EQ(m_doc->m_bFinalDone, 0);
    EXPECT_EQ(m_doc->m_bLargeImage, 0);
    EXPECT_EQ(m_doc->m_savedParams, m_doc->m_params);
    // The work files of the earlier image are gone; the new temp images are there.
    EXPECT_FALSE(std::filesystem::exists(Temp(TEMP_ENGRAVED)));
    EXPECT_FALSE(std::filesystem::exists(Temp(TEMP_SIMULATED)));
    EXPECT_TRUE(std::filesystem::exists(Temp(TEMP_ORIGINAL)));
    EXPECT_TRUE(std::filesystem::exists(Temp(TEMP_GRAY)));
    // A pane point maps onto the image.
    CNvPoint p{175, 100};
    m_doc->PaneToImagePoint(0, p, false);
    EXPECT_EQ(p, (CNvPoint{60, 40}));
}

// A new photo opens into a session whose panes showed other images (the
// results of a Final Process, the grayscale): the first pane shows the new
// original and the second, when split, its grayscale, and the session
// window's pane buttons, which show each pane's kind, show just that.
TEST_F(Images, ANewPhotoShowsItsOriginalAndThePaneButtonsSaySo)
{
    const struct {
        const char* what;
        int firstKind;
        int split;
        int secondKind;
    } cases[] = {
        {"the first pane on the grayscale", NV_IMAGE_GRAY, 0, NV_IMAGE_ORIGINAL},
        {"the first pane on the simulated image", NV_IMAGE_SIMULATED, 0, NV_IMAGE_ORIGINAL},
        {"split, on the engravable and simulated images", NV_IMAGE_ENGRAVED, 1, NV_IMAGE_SIMULATED},
    };
    CCommandRouter router;
    router.SetRoute(CCommandRoute{nullptr, m_doc.get(), nullptr, nullptr});
    const auto checks = [&](int first, int last) {
        m_ui.sessionChecks.clear();
        CCmdUI ui(first);
        router.Update(ui);
        std::vector<int> on;
        for (int id = first; id <= last; ++id)
            if (m_ui.sessionChecks.count(id) && m_ui.sessionChecks[id]) on.push_back(id);
        return on;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_doc->OpenImage(ColorPhoto(60, 40)));
        // Results as a Final Process leaves them, the panes on the case's kinds.
        m_doc->m_images[NV_IMAGE_ENGRAVED].Copy(m_doc->m_images[NV_IMAGE_GRAY]);
        m_doc->m_images[NV_IMAGE_SIMULATED].Copy(m_doc->m_images[NV_IMAGE_ORIGINAL]);
        m_doc->m_bSplitWindow = c.split;
        m_doc->m_panes.m_nPaneKind[0] = c.firstKind;
        m_doc->m_panes.m_nPaneKind[1] = c.secondKind;
        m_doc->SetPaneImageToKind(0);
        m_doc->SetPaneImageToKind(1);
        ASSERT_EQ(checks(NvCmd::Pane1Original, NvCmd::Pane1Simulated), std::vector<int>{NvCmd::Pane1Original + c.firstKind});

        ASSERT_TRUE(m_doc->OpenImage(ColorPhoto(50, 40)));
        EXPECT_EQ(m_doc->m_panes.m_pPaneImage[0], &m_doc->m_images[NV_IMAGE_ORIGINAL]);
        EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], NV_IMAGE_ORIGINAL);
        EXPECT_EQ(checks(NvCmd::Pane1Original, NvCmd::Pane1Simulated), std::vector<int>{NvCmd::Pane1Original});
        if (c.split) {
            EXPECT_EQ(m_doc->m_panes.m_pPaneImage[1], &m_doc->m_images[NV_IMAGE_GRAY]);
            EXPECT_EQ(checks(NvCmd::Pane2Original, NvCmd::Pane2Simulated), std::vector<int>{NvCmd::Pane2Gray});
        }
    }
}

// A pane without a size (not laid out yet) and a picture far wider than
// high never give a fit of 0 pixels.
TEST_F(Images, OpenImageNeverFitsToNothing)
{
    m_doc->m_panes.m_rcPane[0] = CNvRect{};
    ASSERT_TRUE(m_doc->OpenImage(ColorPhoto(60, 40)));
    EXPECT_GT(m_doc->m_images[NV_IMAGE_ORIGINAL].Width(), 0);
    EXPECT_GT(m_doc->m_images[NV_IMAGE_ORIGINAL].Height(), 0);
    EXPECT_GT(m_doc->m_panes.m_dFitScale[0], 0.0);

    m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 100, 100};
    ASSERT_TRUE(m_doc->OpenImage(ColorPhoto(3000, 2)));
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ORIGINAL].Width(), 100);
    EXPECT_GE(m_doc->m_images[NV_IMAGE_ORIGINAL].Height(), 1);
    EXPECT_GT(m_doc->m_panes.m_dFitScale[0], 0.0);
}

// A photograph that cannot be read, or whose converted image cannot be
// loaded, leaves the session, its temporary images and its histogram as
// they were, with no staging files left behind.
TEST_F(Images, FailedOpenKeepsTheSessionAndItsFiles)
{
    ASSERT_TRUE(m_doc->OpenImage(ColorPhoto(60, 40)));
    const auto original = ReadAll(Temp(TEMP_ORIGINAL));
    const auto gray = ReadAll(Temp(TEMP_GRAY));
    const CLevelTable histogram = m_doc->m_histogram;
    WriteAll(Temp(TEMP_ENGRAVED), {1, 2, 3});

    WriteAll(Fixture("broken.png"), std::vector<std::uint8_t>(100, 7));
    EXPECT_FALSE(m_doc->OpenImage(Fixture("broken.png")));
    // A pane so large that the fitted image cannot be held: the conversion
    // succeeds, the load does not.
    QImage other = NvBlankImage(30, 30, QImage::Format_RGB32);
    other.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(SaveQt(other, Fixture("other.png"), "png"));
    m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 100000, 100000};
    EXPECT_FALSE(m_doc->OpenImage(Fixture("other.png")));

    EXPECT_EQ(ReadAll(Temp(TEMP_ORIGINAL)), original);
    EXPECT_EQ(ReadAll(Temp(TEMP_GRAY)), gray);
    EXPECT_TRUE(m_doc->m_histogram == histogram);
    EXPECT_TRUE(std::filesystem::exists(Temp(TEMP_ENGRAVED)));
    EXPECT_EQ(m_doc->m_nWidth, 60);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ORIGINAL].Width(), 150);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Temp(TEMP_GRAY)).parent_path()))
        EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
}

// What the user sees for a damaged photograph: the decoder's cause alone,
// or the picture with a word that it may be incomplete or is the first of
// several pages.
TEST_F(Images, TheUserIsToldWhyAPhotoIsRefusedOrMayBeIncomplete)
{
    const std::string failed = CStringTable::App().Get(NvIds::OpenImageFailed);
    // A truncated 8-bit BMP, opened as a session's photograph.
    BmpFixture bmp = MakeBmpFixture(40, 30, 8, [](int y, int i) { return y + i; });
    std::vector<std::uint8_t> cut = bmp.Bytes();
    cut.resize(cut.size() - 200);
    WriteAll(Fixture("cut.bmp"), cut);
    m_doc->m_bSessionFile = 0;
    m_doc->m_strImagePath = Fixture("cut.bmp");
    EXPECT_TRUE(m_doc->OnOpenDocument(m_doc->m_strImagePath));
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text.rfind("The image in \"" + Fixture("cut.bmp") + "\" cannot be read.", 0), 0u)
        << m_ui.messages[0].text;
    EXPECT_NE(m_ui.messages[0].text.find("The BMP file is truncated: it holds 25 of the 30 rows"), std::string::npos)
        << m_ui.messages[0].text;
    EXPECT_EQ(m_ui.messages[0].text.find(failed), std::string::npos) << m_ui.messages[0].text;
    EXPECT_TRUE(m_doc->m_images[NV_IMAGE_ORIGINAL].IsEmpty());

    // A JPEG cut near its end and a TIFF of two pages open, with a warning.
    QImage color = NvBlankImage(kImageW * 4, kImageH * 4, QImage::Format_RGB32);
    for (int y = 0; y < color.height(); ++y)
        for (int x = 0; x < color.width(); ++x) color.setPixel(x, y, FixtureColor(x, y));
    ASSERT_TRUE(SaveQt(color, Fixture("whole.jpg"), "jpeg"));
    std::vector<std::uint8_t> jpeg = ReadAll(Fixture("whole.jpg"));
    jpeg.resize(jpeg.size() * 9 / 10);
    WriteAll(Fixture("cut.jpg"), jpeg);
    WriteAll(Fixture("pages.tif"), MultiPageGrayTiff(kImageW, kImageH, 2));
    const struct {
        const char* name;
        const char* says;
    } opened[] = {
        {"cut.jpg", "The picture may be incomplete. The JPEG file ends before the end of its image data."},
        {"pages.tif", "The TIFF file holds 2 pages; only the first page was read."},
    };
    for (const auto& o : opened) {
        SCOPED_TRACE(o.name);
        m_ui.messages.clear();
        ASSERT_TRUE(m_doc->OpenImage(Fixture(o.name)));
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0].text, o.says);
        EXPECT_FALSE(m_doc->m_images[NV_IMAGE_ORIGINAL].IsEmpty());
    }
    EXPECT_EQ(m_doc->m_nWidth, kImageW);

    // A resize that cannot read the photograph any more says so too.
    m_doc->m_strImagePath = Fixture("gone.png");
    m_ui.messages.clear();
    m_ui.resampleAnswers = {NVDG_RESULT_OK};
    m_ui.resampleEdit = [](NVRESAMPLEINFO& info) { info.nWidth = 10; };
    m_doc->OnResizeImage();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "The image file \"" + Fixture("gone.png") + "\" does not exist.");
}

// A photograph read by the session's worker, the first use of Qt's image
// readers in the program, and the program's end: Qt's format plugins,
// loaded by that worker, go at the end as cleanly as the rest. The program
// is this test program, run by valgrind on this test alone with the
// photograph named in its environment; the child only reads it and ends,
// and valgrind's exit code tells of any read or free of memory that was
// freed already.
TEST_F(Images, APhotoReadOnAWorkerLeavesTheProgramsEndClean)
{
    static constexpr char kChildPhoto[] = "NV_TEST_WORKER_PHOTO";
    if (const char* photo = std::getenv(kChildPhoto)) {
        EXPECT_TRUE(m_doc->OpenImage(photo));
        EXPECT_EQ(m_doc->m_nWidth, kImageW);
        return;
    }
#ifdef NV_TEST_SANITIZED
    GTEST_SKIP() << "valgrind cannot run a program built with the sanitizers; the Release build runs this test";
#else
    QImage color = NvBlankImage(kImageW, kImageH, QImage::Format_RGB32);
    for (int y = 0; y < color.height(); ++y)
        for (int x = 0; x < color.width(); ++x) color.setPixel(x, y, FixtureColor(x, y));
    const std::string photo = Fixture("photo.jpg");
    ASSERT_TRUE(SaveQt(color, photo, "jpeg"));

    char exe[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    constexpr int kValgrindFound = 97;
    std::string valgrind = "valgrind", quiet = "-q", exitCode = "--error-exitcode=" + std::to_string(kValgrindFound);
    char* argv[] = {valgrind.data(), quiet.data(), exitCode.data(), exe, filter.data(), nullptr};
    const nvtest::CScopedVariable named(kChildPhoto, photo.c_str());
    const nvtest::CScopedVariable noReport("GTEST_OUTPUT", nullptr);
    // Two kinds of sound code that valgrind misreads are left out of the
    // child: libjpeg-turbo's vector code, which reads the padding of its
    // rows and drops what it made of it (the pixels are the same whatever
    // that memory held), and the pattern matcher's generated code.
    const nvtest::CScopedVariable plainJpeg("JSIMD_FORCENONE", "1");
    const nvtest::CScopedVariable plainPatterns("QT_ENABLE_REGEXP_JIT", "0");
    nvtest::CChildProcess child;
    ASSERT_TRUE(child.Start([&](int fd) -> int {
        ::execvp(argv[0], argv);
        nvtest::detail::ChildFails(fd, "valgrind cannot be started (scripts/install-deps.sh installs it)");
    }));
    const std::string failed = child.ReadAll();
    const int status = child.Wait();
    ASSERT_EQ(failed, "");
    EXPECT_EQ(status, 0) << (status == kValgrindFound ? "valgrind found a fault in the child; its report is above"
                                                      : "the child failed; its output is above");
#endif
}

// A photograph is read on a worker in the progress dialog, whose Cancel
// stops it part way (here as the reading of the file begins): the session
// stays as it was, its image, files, histogram and facts, no file of the
// stopped import is left, and nothing is reported, whether the photograph
// was being opened or resized; the next open goes through.
TEST_F(Images, ACancelledLoadLeavesTheSessionAsItWas)
{
    ASSERT_TRUE(m_doc->OpenImage(ColorPhoto(60, 40)));
    const std::string photo = Fixture("second.png");
    std::filesystem::rename(ColorPhoto(90, 30), photo);
    const auto originalFile = ReadAll(Temp(TEMP_ORIGINAL));
    const auto grayFile = ReadAll(Temp(TEMP_GRAY));
    const std::vector<std::int32_t> histogram(m_doc->m_histogram.m_anEntry, m_doc->m_histogram.m_anEntry + 256);
    const CDibImage& original = m_doc->m_images[NV_IMAGE_ORIGINAL];
    const std::vector<std::uint8_t> pixels(original.m_pBits, original.m_pBits + original.ImageBytes());
    const auto tempFiles = [this] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Temp(TEMP_ORIGINAL)).parent_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> files = tempFiles();
    const auto unchanged = [&] {
        EXPECT_TRUE(m_doc->m_bImportCancelled);
        EXPECT_EQ(m_doc->m_nWidth, 60);
        EXPECT_EQ(m_doc->m_nHeight, 40);
        EXPECT_EQ(ReadAll(Temp(TEMP_ORIGINAL)), originalFile);
        EXPECT_EQ(ReadAll(Temp(TEMP_GRAY)), grayFile);
        EXPECT_EQ(std::vector<std::int32_t>(m_doc->m_histogram.m_anEntry, m_doc->m_histogram.m_anEntry + 256),
                  histogram);
        EXPECT_EQ(std::vector<std::uint8_t>(original.m_pBits, original.m_pBits + original.ImageBytes()), pixels);
        EXPECT_EQ(tempFiles(), files);
        EXPECT_TRUE(m_ui.messages.empty()) << m_ui.messages.front().text;
    };

    m_ui.jobMode = CFakeJobProgress::JobCancelledAtFirstReport;
    m_ui.messages.clear();
    m_ui.jobCalls.clear();
    EXPECT_FALSE(m_doc->OpenImage(photo));
    ASSERT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_ui.jobCalls[0].caption, "Loading Image...");
    unchanged();
    EXPECT_TRUE(m_doc->m_strImportError.empty());

    // Through the session's open of a photograph.
    m_doc->m_strImagePath = photo;
    m_doc->m_strParamPath.clear();
    m_doc->m_bSessionFile = 0;
    EXPECT_TRUE(m_doc->OnOpenDocument(photo));
    unchanged();

    // Resize Image.
    m_ui.resampleAnswers = {NVDG_RESULT_OK};
    m_ui.resampleEdit = [](NVRESAMPLEINFO& info) { info.nWidth = 30; };
    m_doc->OnResizeImage();
    EXPECT_EQ(m_ui.jobCalls.back().caption, "Resize Image...");
    unchanged();

    m_ui.jobMode = CFakeJobProgress::JobRuns;
    ASSERT_TRUE(m_doc->OpenImage(photo));
    EXPECT_FALSE(m_doc->m_bImportCancelled);
    EXPECT_EQ(m_doc->m_nWidth, 90);
}

TEST_F(Images, ResizeImageReimportsAtTheNewSize)
{
    m_doc->m_strImagePath = ColorPhoto(60, 40);
    ASSERT_TRUE(m_doc->OpenImage(m_doc->m_strImagePath));
    m_doc->m_bFinalDone = 1;
    m_doc->m_images[NV_IMAGE_RESAMPLED].Copy(m_doc->m_images[NV_IMAGE_ORIGINAL]);
    m_doc->m_images[NV_IMAGE_SIMULATED].Copy(m_doc->m_images[NV_IMAGE_ORIGINAL]);
    ASSERT_TRUE(m_doc->ResizeImage(30, 20, 150));
    ASSERT_FALSE(m_ui.jobCalls.empty());
    EXPECT_EQ(m_ui.jobCalls.back().caption, "Resize Image...");
    EXPECT_EQ(m_ui.jobCalls.back().message, "Resizing Image...Please Wait");
    EXPECT_EQ(m_doc->m_nWidth, 30);
    EXPECT_EQ(m_doc->m_nHeight, 20);
    EXPECT_EQ(m_doc->m_nDpiX, 150);
    EXPECT_EQ(m_doc->m_nDpiY, 150);
    EXPECT_EQ(m_doc->m_bFinalDone, 1);
    EXPECT_FALSE(m_doc->m_images[NV_IMAGE_RESAMPLED].IsEmpty());
    EXPECT_TRUE(m_doc->m_images[NV_IMAGE_SIMULATED].IsEmpty());
    const CBmpContents original = ReadBmp(Temp(TEMP_ORIGINAL));
    EXPECT_EQ(original.info.width, 30);

    // The Resize Image command: the record as the session fills it; the
    // same values back, even with OK, resize nothing; a new dpi y alone
    // resizes, at the old dpi x.
    const std::size_t windows = m_ui.jobCalls.size();
    m_ui.resampleAnswers = {1};
    m_doc->OnResizeImage();
    ASSERT_EQ(m_ui.resampleAsked.size(), 1u);
    const NVRESAMPLEINFO& info = m_ui.resampleAsked[0];
    EXPECT_EQ(info.nOrigWidth, 30);
    EXPECT_EQ(info.nWidth, 30);
    EXPECT_EQ(info.nOrigHeight, 20);
    EXPECT_EQ(info.nDpiX, 150);
    EXPECT_EQ(info.nOrigDpiY, 150);
    EXPECT_EQ(info.nBitsPerPixel, 24);
    EXPECT_EQ(info.bKeepSize, 0);
    EXPECT_EQ(info.bKeepAspect, 1);
    EXPECT_EQ(info.bSameDpi, 1);
    EXPECT_EQ(info.bLockAspect, 1);
    EXPECT_EQ(m_ui.jobCalls.size(), windows);
    m_ui.resampleAnswers = {1};
    m_ui.resampleEdit = [](NVRESAMPLEINFO& i) { i.nDpiY = 72; };
    m_doc->OnResizeImage();
    EXPECT_EQ(m_ui.jobCalls.size(), windows + 1);
    EXPECT_EQ(m_doc->m_nDpiX, 150);
    m_ui.resampleAnswers = {2};
    m_ui.resampleEdit = [](NVRESAMPLEINFO& i) { i.nWidth = 10; };
    m_doc->OnResizeImage();
    EXPECT_EQ(m_doc->m_nWidth, 30);
    // A photograph that has gone away: the session keeps its image.
    std::filesystem::remove(m_doc->m_strImagePath);
    EXPECT_FALSE(m_doc->ResizeImage(10, 10, 100));
    EXPECT_EQ(m_doc->m_nWidth, 30);
}

// The export: the encoder by the extension in any case, the compression
// by the source, one bit kept one bit, the mirrors pixel by pixel, and
// nothing written for an unknown extension.
TEST_F(Images, ExportWritesTheChosenFormat)
{
    ASSERT_TRUE(m_doc->OpenImage(ColorPhoto(37, 21)));
    // A one-bit engravable image as the Final Process leaves it.
    {
        CBmpFileImage engraved(Temp(TEMP_ENGRAVED));
        ASSERT_TRUE(engraved.InitHeaderWithBlock(37, 21, 1, 300));
        for (int r = 0; r < 21; ++r)
            for (int x = 0; x < 37; ++x)
                if ((x * 5 + r * 3) % 7 < 3) engraved.BlockRow(r)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        ASSERT_TRUE(engraved.SaveFromMemory());
    }
    CCodecImage engravedSource, graySource, originalSource;
    ASSERT_TRUE(CImageDecoder(Temp(TEMP_ENGRAVED)).Read(engravedSource));
    ASSERT_TRUE(CImageDecoder(Temp(TEMP_GRAY)).Read(graySource));
    ASSERT_TRUE(CImageDecoder(Temp(TEMP_ORIGINAL)).Read(originalSource));

    // ".TIF" is TIFF; the engraved image uncompressed, the grayscale LZW.
    ASSERT_TRUE(m_doc->ExportImage(Fixture("e.TIF"), Temp(TEMP_ENGRAVED), "TIF", false, false));
    ASSERT_TRUE(m_doc->ExportImage(Fixture("g.tif"), Temp(TEMP_GRAY), "tif", false, false));
    ASSERT_TRUE(m_doc->ExportImage(Fixture("o.tif"), Temp(TEMP_ORIGINAL), "tif", false, false));
    auto tiffCompression = [](const std::vector<std::uint8_t>& f) {
        const bool le = f[0] == 'I';
        auto u16 = [&](std::size_t a) { return le ? f[a] | (f[a + 1] << 8) : (f[a] << 8) | f[a + 1]; };
        auto u32 = [&](std::size_t a) { return le ? u16(a) | (u16(a + 2) << 16) : (u16(a) << 16) | u16(a + 2); };
        const std::size_t ifd = static_cast<std::size_t>(u32(4));
        for (int i = 0; i < u16(ifd); ++i)
            if (u16(ifd + 2 + 12 * i) == 259) return u16(ifd + 2 + 12 * i + 8);
        return -1;
    };
    EXPECT_EQ(tiffCompression(ReadAll(Fixture("e.TIF"))), 1);   // none
    EXPECT_EQ(tiffCompression(ReadAll(Fixture("g.tif"))), 5);   // LZW
    EXPECT_EQ(tiffCompression(ReadAll(Fixture("o.tif"))), 5);

    // One bit stays one bit, pixel for pixel, in TIFF, BMP and PNG.
    for (const char* ext : {"tif", "bmp", "png"}) {
        SCOPED_TRACE(ext);
        const std::string path = Fixture((std::string("one.") + ext).c_str());
        ASSERT_TRUE(m_doc->ExportImage(path, Temp(TEMP_ENGRAVED), ext, false, false));
        CCodecImage back;
        ASSERT_TRUE(CImageDecoder(path).Read(back));
        EXPECT_EQ(back.SourceBitsPerPixel(), 1);
        ASSERT_EQ(back.BitsPerPixel(), 1);
        for (int r = 0; r < 21; ++r)
            ASSERT_EQ(0, std::memcmp(back.StoredRow(r), engravedSource.StoredRow(r), static_cast<std::size_t>(back.Stride())));
    }
    // JPEG: quality 75 whatever the image.
    ASSERT_TRUE(m_doc->ExportImage(Fixture("o.jpg"), Temp(TEMP_ORIGINAL), "JPG", false, false));
    ASSERT_TRUE(CImageEncoder::Save(originalSource, Fixture("q75.jpg"), "image/jpeg", {-1, 75}));
    EXPECT_EQ(ReadAll(Fixture("o.jpg")), ReadAll(Fixture("q75.jpg")));

    // The mirrors of the original, exported as BMP (lossless).
    for (int mode = 1; mode < 4; ++mode) {
        const bool h = mode & 1, v = mode & 2;
        SCOPED_TRACE(testing::Message() << "horizontal " << h << " vertical " << v);
        const std::string path = Fixture(("m" + std::to_string(mode) + ".bmp").c_str());
        ASSERT_TRUE(m_doc->ExportImage(path, Temp(TEMP_ORIGINAL), "bmp", h, v));
        CCodecImage back;
        ASSERT_TRUE(CImageDecoder(path).Read(back));
        ASSERT_EQ(back.Width(), 37);
        for (int r = 0; r < 21; ++r)
            for (int x = 0; x < 37; ++x) {
                const std::uint8_t* got = back.StoredRow(r) + 4 * x;
                const std::uint8_t* want = originalSource.StoredRow(v ? 20 - r : r) + 4 * (h ? 36 - x : x);
                ASSERT_EQ(0, std::memcmp(got, want, 3)) << x << "," << r;
            }
    }
    // The temp file itself is not changed by mirroring.
    CCodecImage again;
    ASSERT_TRUE(CImageDecoder(Temp(TEMP_ORIGINAL)).Read(again));
    EXPECT_EQ(0, std::memcmp(again.StoredRow(0), originalSource.StoredRow(0), 37 * 4));

    // The other usual names of TIFF and JPEG write those formats.
    for (const char* ext : {"tiff", "TIFF", "jpeg", "Jpe"}) {
        SCOPED_TRACE(ext);
        const std::string path = Fixture((std::string("usual.") + ext).c_str());
        ASSERT_TRUE(m_doc->ExportImage(path, Temp(TEMP_ORIGINAL), ext, false, false));
        CImageDecoder decoder(path);
        CCodecImage back;
        ASSERT_TRUE(decoder.Read(back));
        EXPECT_EQ(back.Width(), 37);
        const std::vector<std::uint8_t> bytes = ReadAll(path);
        ASSERT_GE(bytes.size(), 4u);
        if (ext[0] == 't' || ext[0] == 'T') EXPECT_TRUE(bytes[0] == 'I' || bytes[0] == 'M');
        else EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8);
    }

    // Unknown extensions and missing sources write nothing.
    for (const char* ext : {"gif", "tifff", "jpgg", "", "b mp"}) {
        SCOPED_TRACE(ext);
        EXPECT_FALSE(m_doc->ExportImage(Fixture("x.out"), Temp(TEMP_ORIGINAL), ext, false, false));
        EXPECT_FALSE(std::filesystem::exists(Fixture("x.out")));
    }
    EXPECT_FALSE(m_doc->ExportImage(Fixture("y.png"), Temp(TEMP_SIMULATED), "png", false, false));
    EXPECT_FALSE(std::filesystem::exists(Fixture("y.png")));
}

// The Save Images command: the record, the save dialog for the chosen
// image, the export, the messages, and the rounds with the same record.
TEST_F(Images, SaveImagesRunsRoundsWithTheSameRecord)
{
    m_doc->m_strImagePath = ColorPhoto(20, 10);
    ASSERT_TRUE(m_doc->OpenImage(m_doc->m_strImagePath));
    m_doc->m_params.m_bMirror = 1;
    m_env.m_bAlertSaveImage = 1;

    // Round 1: the original, mirrored both ways; round 2: the grayscale;
    // round 3: the user leaves. Both saves go to out.png.
    m_ui.exportAnswers = {1, 1, 2};
    m_ui.exportEdit = [](NVEXPORTIMAGEINFO& info, std::size_t round) {
        if (round == 1) info.bMirrorVertical = 1;
        if (round == 2) info.nImageKind = 1;
    };
    m_ui.promptPath = m_dir.File("out.png");
    m_ui.dontShowTicked = 1;
    m_ui.dontShowAnswers = {1, 1};
    m_doc->OnSaveImages();
    ASSERT_EQ(m_ui.exportAsked.size(), 3u);
    const NVEXPORTIMAGEINFO& first = m_ui.exportAsked[0];
    EXPECT_EQ(first.bMirrorHorizontal, 1);
    EXPECT_EQ(first.bMirrorVertical, 0);
    EXPECT_EQ(first.nImageKind, 3);
    EXPECT_EQ(first.bEngravedEnabled, 0);
    EXPECT_EQ(first.bSimulatedEnabled, 0);
    // The same record comes back with the user's last choices.
    EXPECT_EQ(m_ui.exportAsked[1].bMirrorVertical, 1);
    EXPECT_EQ(m_ui.exportAsked[2].nImageKind, 1);

    ASSERT_EQ(m_ui.prompts.size(), 2u);
    const CFileDialogRequest& save = m_ui.prompts[0];
    EXPECT_FALSE(save.bOpen);
    EXPECT_EQ(save.strTitle, "Exporting the ORIGINAL Image: Save As...");
    EXPECT_EQ(save.strFilter, CStringTable::App().Get(NvIds::FilterImages));
    EXPECT_EQ(save.strDefaultExt, "tif");
    EXPECT_EQ(save.strFileName, "photo (ORIG)");
    EXPECT_EQ(save.flags, NvOfn::OverwritePrompt | NvOfn::HideReadOnly);
    EXPECT_EQ(m_ui.prompts[1].strTitle, "Exporting the GRAYSCALE Image: Save As...");
    EXPECT_EQ(m_ui.prompts[1].strFileName, "photo (GRAY)");

    // Both rounds wrote out.png (mirrored both ways the first time); the
    // success box was shown each time with its check box, which the user
    // ticked: the alert is off afterwards.
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("out.png")));
    ASSERT_EQ(m_ui.dontShowBoxes.size(), 1u);   // off after the first
    const CSessionDialogsUi::CDontShowBoxRequest& box = m_ui.dontShowBoxes[0];
    EXPECT_EQ(box.strTitle, CStringTable::App().Get(NvFrameworkIds::AppTitle));
    EXPECT_EQ(box.strMessage, "Image Saved Successfully!");
    EXPECT_EQ(box.strDontShowText, "Don't show this message again.");
    EXPECT_EQ(box.strOkText, "OK");
    EXPECT_EQ(box.bShowDontShow, 1);
    EXPECT_EQ(box.bShowAlways, 0);
    EXPECT_EQ(box.bShowCancel, 0);
    EXPECT_EQ(m_env.m_bAlertSaveImage, 0);

    // After a Final Process the engraved image is offered first; an export
    // to an unknown extension shows the error.
    m_doc->m_bFinalDone = 1;
    m_ui.exportAsked.clear();
    m_ui.exportEdit = nullptr;
    m_ui.exportAnswers = {1, 2};
    m_ui.promptPath = m_dir.File("eng.gif");
    m_ui.messages.clear();
    m_doc->OnSaveImages();
    ASSERT_EQ(m_ui.exportAsked.size(), 2u);
    EXPECT_EQ(m_ui.exportAsked[0].nImageKind, 0);
    EXPECT_EQ(m_ui.exportAsked[0].bEngravedEnabled, 1);
    EXPECT_EQ(m_ui.exportAsked[0].bSimulatedEnabled, 1);
    EXPECT_EQ(m_ui.prompts.back().strTitle, "Exporting the ENGRAVED Image: Save As...");
    EXPECT_EQ(m_ui.prompts.back().strFilter, CStringTable::App().Get(NvIds::FilterEngraved));
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text,
              "ERROR:  Error Exporting Image.  Image has not been Exported!\n\n"
              "The image cannot be saved as a \".gif\" file. Save it as a .tif, .bmp or .png file.");
    EXPECT_EQ(m_ui.messages[0].type & NvMb::IconMask, NvMb::IconWarning);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("eng.gif")));
}

// Save Images under a name of a type that cannot be written: the message
// keeps its first line and says which type was refused and which types the
// chosen image can be saved as (never JPEG for the engravable image, whose
// dots would blur); nothing is written, and the next round is asked for.
TEST_F(Images, AnExportUnderATypeThatCannotBeWrittenNamesTheTypesThatCan)
{
    m_doc->m_strImagePath = ColorPhoto(20, 10);
    ASSERT_TRUE(m_doc->OpenImage(m_doc->m_strImagePath));
    m_doc->m_bFinalDone = 1;
    m_env.m_bAlertSaveImage = 0;
    const std::string first = "ERROR:  Error Exporting Image.  Image has not been Exported!\n\n";
    const std::string engravedTypes = " Save it as a .tif, .bmp or .png file.";
    const std::string otherTypes = " Save it as a .tif, .jpg, .bmp or .png file.";
    const struct {
        int kind;           // 0 engraved, 1 grayscale, 2 simulated, 3 original
        const char* name;
        std::string cause;
    } rows[] = {
        {0, "eng.gif", "The image cannot be saved as a \".gif\" file." + engravedTypes},
        {0, "eng.nvs", "The image cannot be saved as a \".nvs\" file." + engravedTypes},
        {0, "ENG.GIF", "The image cannot be saved as a \".GIF\" file." + engravedTypes},
        {0, "eng.tif.bak", "The image cannot be saved as a \".bak\" file." + engravedTypes},
        {0, "eng", "The file name \"eng\" has no extension." + engravedTypes},
        {0, "eng.", "The file name \"eng.\" has no extension." + engravedTypes},
        {1, "gray.webp", "The image cannot be saved as a \".webp\" file." + otherTypes},
        {2, "sim.gif", "The image cannot be saved as a \".gif\" file." + otherTypes},
        {3, "photo.nvs", "The image cannot be saved as a \".nvs\" file." + otherTypes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // In a folder whose name has a dot, which is no extension.
        const std::string folder = m_dir.File("out.d");
        std::filesystem::create_directories(folder);
        m_ui.exportAsked.clear();
        m_ui.exportAnswers = {NVDG_RESULT_OK, NVDG_RESULT_CANCEL};
        m_ui.exportEdit = [&row](NVEXPORTIMAGEINFO& info, std::size_t round) {
            if (round == 1) info.nImageKind = row.kind;
        };
        m_ui.promptPath = folder + "/" + row.name;
        m_ui.messages.clear();
        m_doc->OnSaveImages();
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0].text, first + row.cause);
        EXPECT_EQ(m_ui.messages[0].type & NvMb::IconMask, NvMb::IconWarning);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

// The name Save Images suggests comes from the photograph's title; a
// photograph restored from a session file lives under a name of the
// session's own in the Temp folder, so its title is the photograph's as
// first opened (a path of another system too), else the session file's.
TEST_F(Images, SaveImagesNamesARestoredPhotoAfterItsOwnTitle)
{
    const std::string restored = m_env.m_strTempFolder + "/__beach.7.png";
    struct Case {
        const char* what;
        std::string imagePath, extracted, originalName, sessionPath;
        const char* title;
    } cases[] = {
        {"an opened photo", "/photos/dune.tif", "", "/photos/dune.tif", "", "dune"},
        {"restored, first opened here", restored, restored, "/photos/beach.png", "/s/beach.nvs", "beach"},
        {"restored, from another system", restored, restored, "C:\\photos\\Sea Side.jpg", "/s/x.nvs", "Sea Side"},
        {"restored, no name stored", restored, restored, "", "/s/holiday.nvs", "holiday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->m_strImagePath = c.imagePath;
        m_doc->m_strExtractedImage = c.extracted;
        m_doc->m_strOriginalName = c.originalName;
        m_doc->SetPathName(c.sessionPath);
        EXPECT_EQ(m_doc->GetImageTitle(), c.title);
    }
    // The suggestion itself.
    m_ui.exportAnswers = {1, 2};
    m_ui.promptPath.clear();
    m_doc->m_bFinalDone = 1;
    m_doc->OnSaveImages();
    ASSERT_FALSE(m_ui.prompts.empty());
    EXPECT_EQ(m_ui.prompts.back().strFileName, "holiday (ENG)");
    m_doc->m_strExtractedImage.clear();
}
