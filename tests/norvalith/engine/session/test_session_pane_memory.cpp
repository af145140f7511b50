// The panes' images of a photo far larger than its pane: in Interactive
// Mode the working region is read fitted to a size that follows the pane,
// not the photo; region reads of many pixels run on a worker with the
// progress dialog, and give the same images as reads on the spot.
#include "SessionFixtures.h"

#include <cstring>

namespace {

// A 32-bit photo file with a gradient, as the session's original.
void WriteOriginal(const std::string& path, int width, int height)
{
    CBmpFileImage image(path);
    ASSERT_TRUE(image.InitHeaderWithBlock(width, height, 32, 300));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < 4; ++b)
                image.BlockRow(y)[x * 4 + b] = static_cast<std::uint8_t>((x * 7 + y * 3 + b * 40) % 256);
    ASSERT_TRUE(image.SaveFromMemory());
}

std::vector<std::uint8_t> Pixels(const CDibImage& image)
{
    return image.IsEmpty() ? std::vector<std::uint8_t>()
                           : std::vector<std::uint8_t>(image.m_pBits, image.m_pBits + image.ImageBytes());
}

// A 300 x 200 photo fitted into a 30 x 20 pane.
class PaneMemory : public SessionTest {
protected:
    PaneMemory() { Prepare(*m_doc); }

    void Prepare(CNVDoc& doc)
    {
        doc.m_nWidth = 300;
        doc.m_nHeight = 200;
        doc.m_panes.m_rcPane[0] = CNvRect{0, 0, 30, 20};
        WriteOriginal(doc.GetTempFilePath(TEMP_ORIGINAL), 300, 200);
        MakeSessionImage(doc.m_images[NV_IMAGE_ORIGINAL], 30, 20);
        doc.m_panes.m_pPaneImage[0] = &doc.m_images[NV_IMAGE_ORIGINAL];
        UseThresholdOnly(doc.m_params);
    }
};

}  // namespace

TEST(PaneMemorySize, TheWorkingRegionFollowsThePane)
{
    const struct {
        const char* what;
        int rw, rh, vw, vh;
        std::int64_t minimum;
        int w, h;
    } cases[] = {
        {"small photo: full resolution", 300, 200, 60, 40, 4000000, 300, 200},
        {"zoomed in: full resolution", 600, 450, 1000, 750, 4000000, 600, 450},
        {"16 times the pane at most", 16000, 12000, 1000, 750, 4000000, 4000, 3000},
        {"the floor for small panes", 3000, 2000, 100, 100, 4000000, 2449, 1632},
        {"a line of a photo: at least one row", 100000, 3, 10, 10, 1000, 1600, 1},
        {"a column of a photo: at least one column", 3, 100000, 10, 10, 1000, 1, 1600},
        {"just above the budget", 4001, 1000, 500, 500, 4000000, 4000, 999},
        {"exactly the budget", 4000, 1000, 500, 500, 4000000, 4000, 1000},
        {"no region", 0, 10, 800, 600, 4000000, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int w = -1, h = -1;
        CNVDoc::InteractiveWorkingSize(c.rw, c.rh, c.vw, c.vh, c.minimum, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(PaneMemory, InteractiveModeReadsALargeRegionFittedToThePanesBudget)
{
    m_doc->m_bInteractive = 1;
    m_doc->m_nInteractiveMinPixels = 1000;      // budget: 16 x 30 x 20 = 9600 pixels
    m_doc->FitImageToPane(0, true);
    const CDibImage& working = m_doc->m_images[NV_IMAGE_RESAMPLED];
    EXPECT_EQ(working.Width(), 120);             // 300 x 200 scaled by 0.4
    EXPECT_EQ(working.Height(), 80);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ORIGINAL].Width(), 30);
    // The preview ran on it and was sized to the pane.
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ENGRAVED].Width(), 30);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_SIMULATED].Height(), 20);

}

TEST_F(PaneMemory, LargeReadsRunOnAWorkerAndGiveTheSameImages)
{
    // The same session read on the spot ...
    CFakeSessionUi spotUi;
    CNVDoc spot(m_env, spotUi.Windows());
    Prepare(spot);
    WriteAll(spot.GetTempFilePath(TEMP_SIMULATED), ReadAll(m_doc->GetTempFilePath(TEMP_ORIGINAL)));
    WriteAll(m_doc->GetTempFilePath(TEMP_SIMULATED), ReadAll(m_doc->GetTempFilePath(TEMP_ORIGINAL)));
    spot.FitImageToPane(0, false);
    EXPECT_TRUE(spotUi.jobCalls.empty());
    ASSERT_FALSE(spot.m_images[NV_IMAGE_SIMULATED].IsEmpty());

    // ... and with every read counted as large: one job, "Loading Image..."
    // with its message line, and the same images.
    m_doc->m_nLoadInBackgroundPixels = 0;
    m_doc->FitImageToPane(0, false);
    ASSERT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_ui.jobCalls[0].caption, "Loading Image...");
    EXPECT_EQ(m_ui.jobCalls[0].message, "Loading Image....Please Wait");
    EXPECT_EQ(m_ui.jobCalls[0].confirmCaption, "Aborting Job...");
    for (int k : {NV_IMAGE_ORIGINAL, NV_IMAGE_GRAY, NV_IMAGE_SIMULATED}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_doc->m_images[k].Width(), 30);
        EXPECT_EQ(Pixels(m_doc->m_images[k]), Pixels(spot.m_images[k]));
        EXPECT_EQ(m_doc->m_images[k].m_nGray, spot.m_images[k].m_nGray);
    }

    // A job that could not start leaves the images as they were.
    const std::vector<std::uint8_t> before = Pixels(m_doc->m_images[NV_IMAGE_ORIGINAL]);
    m_ui.jobMode = CFakeJobProgress::JobNotRun;
    const CNvPoint point{15, 10};
    m_doc->SetPaneView(0, CNvRect{-30, -20, 60, 40}, &point, false);
    EXPECT_EQ(m_ui.jobCalls.size(), 2u);
    EXPECT_EQ(Pixels(m_doc->m_images[NV_IMAGE_ORIGINAL]), before);
}

// A refit reads the original's region anew, in colour; the grayscale image
// made from it is grey again (the preview reads it as grey), whatever its
// grey flag said of what it held before. In both modes.
TEST_F(PaneMemory, ARefitMakesTheGrayscaleImageGreyAgain)
{
    for (const int interactive : {0, 1}) {
        SCOPED_TRACE(interactive ? "Interactive Mode" : "not Interactive Mode");
        m_doc->m_bInteractive = interactive;
        CDibImage& gray = m_doc->m_images[NV_IMAGE_GRAY];
        MakeSessionImage(gray, 30, 20);
        gray.m_nGray = 1;                       // as opening the photo leaves it
        m_doc->FitImageToPane(0, false);
        ASSERT_EQ(gray.Width(), 30);
        const CDibImage& original = m_doc->m_images[NV_IMAGE_ORIGINAL];
        ASSERT_EQ(original.Width(), 30);
        int colour = 0, wrong = 0;
        for (int y = 0; y < gray.Height(); ++y)
            for (int x = 0; x < gray.Width(); ++x) {
                const std::uint8_t* g = gray.Row(y) + 4 * x;
                const std::uint8_t* o = original.Row(y) + 4 * x;
                colour += g[0] != g[1] || g[1] != g[2];
                wrong += g[0] != DibGrayValue(o[0], o[1], o[2]);
            }
        EXPECT_EQ(colour, 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(gray.m_nGray, 1);
    }
}
