// The size a session file asks its photo to be resampled to as it opens:
// within what the Resize Image dialog could ask for, or the photo's own in
// each direction, the photo as it was read, whatever original size the file
// stored beside it. Any other size is refused with the session's message
// for a bad file, and the session opens with its photo as it is.
#include "AppFixture.h"

#include "BmpFixtures.h"

namespace {

// A photo of 16 x 524,288 pixels in 1,148 bytes: an 8-bit BMP, run-length
// coded, with 17 grey rows at the bottom and the end-of-picture code after
// them. Shrunk to about half its height, it once crashed the program.
std::vector<std::uint8_t> SessionSizeTallBmp()
{
    BmpFixture bmp;
    bmp.width = 16;
    bmp.height = 524288;
    bmp.bpp = 8;
    bmp.compression = 1;    // run-length coded, 8 bits
    bmp.xPelsPerMeter = bmp.yPelsPerMeter = 11811;
    bmp.palette = GreyRampPalette();
    for (int r = 0; r < 17; ++r)
        bmp.pixels.insert(bmp.pixels.end(), {16, static_cast<std::uint8_t>(r * 15), 0, 0});
    bmp.pixels.insert(bmp.pixels.end(), {0, 1});
    return bmp.Bytes();
}

struct SSessionSizeCase {
    const char* photo;          // "tall.bmp" (16 x 524,288) or "narrow.png" (12 x 10,500)
    int width, height;          // the size the session file asks for
    bool refused;
    int origWidth = 0, origHeight = 0;   // the original size it stores; 0: the photo's own
};

}  // namespace

TEST_F(AppTest, ASessionFilesSizeBeyondTheResizeDialogsIsRefusedAndThePhotoOpensAsItIs)
{
    ASSERT_TRUE(Start());
    CAppEnvironment& env = m_app->Env();
    env.m_bAlertSelectMachine = 0;
    env.m_bAlertDpiMismatch = 0;
    const std::string tall = m_dir.File("tall.bmp");
    const std::vector<std::uint8_t> tallBytes = SessionSizeTallBmp();
    ASSERT_EQ(tallBytes.size(), 1148u);
    WriteAll(tall, tallBytes);
    const std::string narrow = WritePhoto("narrow.png", 12, 10500);

    const std::string badFile = "File Error: Invalid File Format or File Corruption!";
    const SSessionSizeCase cases[] = {
        {"tall.bmp", 16, 262143, true},      // crashed the program as it resampled
        {"narrow.png", 12, 10000, true},     // one beyond the dialog's largest
        {"narrow.png", 12, 9999, false},     // the dialog's largest
        {"narrow.png", 6, 10500, false},     // the photo's own height, however tall
        {"narrow.png", 0, 10500, true},      // no width at all
        // The original size the file stores is the size it asks for, and
        // not the photo's: the photo itself is the measure.
        {"tall.bmp", 16, 262143, true, 16, 262143},
        {"narrow.png", 12, 10000, true, 12, 10000},
        {"narrow.png", 12, 10500, false, 12, 20000},   // the photo's own height, whatever is stored
    };
    for (const SSessionSizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo << " asked to be " << c.width << " x " << c.height);
        const std::string photo = std::string(c.photo) == "tall.bmp" ? tall : narrow;
        m_app->OpenDocumentFile(photo);
        Settle();
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        const int ownWidth = doc->m_nWidth, ownHeight = doc->m_nHeight, ownDpi = doc->m_nDpiX;
        ASSERT_EQ(ownWidth, photo == tall ? 16 : 12);
        ASSERT_EQ(ownHeight, photo == tall ? 524288 : 10500);
        ASSERT_EQ(ownDpi, 300);
        // The file the program writes, with the photo in it and the size
        // (and a resolution) the session asks for.
        doc->m_bSaveImageWithSession = 1;
        doc->m_nWidth = c.width;
        doc->m_nHeight = c.height;
        doc->m_nDpiX = doc->m_nDpiY = 150;
        if (c.origWidth != 0) {
            doc->m_nOrigWidth = c.origWidth;
            doc->m_nOrigHeight = c.origHeight;
        }
        const std::string session = m_dir.File("asks.nvs");
        ASSERT_TRUE(doc->DoSave(session, true));
        m_app->CloseSession(doc);
        Settle();

        m_messages.clear();
        m_app->OpenDocumentFile(session);
        Settle();
        CNVDoc* again = m_app->GetActiveDocument();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetPathName(), session);
        EXPECT_FALSE(again->m_images[NV_IMAGE_ORIGINAL].IsEmpty());
        if (c.refused) {
            EXPECT_EQ(m_messages, std::vector<std::string>{badFile});
            EXPECT_EQ(again->m_nWidth, ownWidth);
            EXPECT_EQ(again->m_nHeight, ownHeight);
            EXPECT_EQ(again->m_nDpiX, ownDpi);
            // The photo as it is is the session's original too.
            EXPECT_EQ(again->m_nOrigWidth, ownWidth);
            EXPECT_EQ(again->m_nOrigHeight, ownHeight);
            EXPECT_EQ(again->m_nOrigDpiX, ownDpi);
        } else {
            EXPECT_EQ(m_messages, std::vector<std::string>{});
            EXPECT_EQ(again->m_nWidth, c.width);
            EXPECT_EQ(again->m_nHeight, c.height);
            EXPECT_EQ(again->m_nDpiX, 150);
        }
        EXPECT_TRUE(m_app->CloseSession(again));
        Settle();
    }
}
