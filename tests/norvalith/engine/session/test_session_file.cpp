// Session files: what the writer puts where (checked against a file built
// by hand field by field), the round trip of every field, the embedded
// photograph (JPEG raw, anything else LZW-coded) and where it is restored,
// and saves that cannot embed their image.
#include "SessionFixtures.h"

#include "CLzwCoder.h"
#include "NvFormat.h"
#include "NvPathHelpers.h"
#include "NvRand.h"
#include "ParameterSetFixtures.h"
#include "SessionFileFixtures.h"
#include "TestData.h"

namespace {

std::vector<std::uint8_t> Tail(const std::vector<std::uint8_t>& v, std::size_t n)
{
    return n <= v.size() ? std::vector<std::uint8_t>(v.end() - static_cast<long>(n), v.end()) : v;
}

// The 16 bytes before the data: chunk size, chunk count, remainder.
std::vector<std::uint8_t> ChunkHeader(std::uint32_t count, std::uint64_t remainder)
{
    CFileBytes f;
    f.U32(102400);
    f.U32(count);
    f.U64(remainder);
    return f.bytes;
}

class SessionFile : public SessionTest {
protected:
    SessionFile()
    {
        m_env.m_bAlertSelectMachine = 0;
        GiveRunnableValues(m_env.m_machine);
        GiveRunnableValues(m_doc->m_machine);
        m_ui2.doc = m_loaded.get();
    }

    // A session with every field of the file set to the values that
    // SSessionFields has by default, its image the file at imagePath.
    void FillLikeTheFixture(CNVDoc& d, const std::string& imagePath)
    {
        d.m_machine.m_strMake = "Corvo";
        d.m_machine.m_strModel = "C1";
        d.m_machine.m_strVersion = "v9";
        d.m_machine.m_fMaxSpeed = 33.5f;
        d.m_machine.m_fTurnTime = 0.07f;
        d.m_machine.m_fSpotSize = 0.004f;
        d.m_machine.m_nDpi = 600;
        d.m_machine.m_fPower = 45.0f;
        d.m_material.m_strType = "Wood";
        d.m_material.m_strName = "Oak";
        d.m_material.m_strVersion = "1.1";
        d.m_material.m_strImage = "Oak.bmp";
        d.m_material.m_strData = "QUJD";
        d.m_params = FilledSet(1);
        d.m_nLowerPanel = 1;
        d.m_bSplitWindow = 1;
        d.m_panes.m_nZoomSliderPos = 17;
        d.m_strComments = "Line 1\r\nCaf\xe9";
        d.m_bAutoPreview = 1;
        d.m_bMaximizePower = 0;
        d.m_bInteractive = 1;
        d.m_bHideLowerPanel = 1;
        d.m_bImported = 1;
        d.m_bShowProgress = 0;
        d.m_bSaveImageWithSession = 1;
        d.m_bShowMirror = 1;
        d.m_strOriginalName = "C:\\photos\\tree.png";
        d.m_nOrigFileSize = 5000;
        d.m_nOrigDpiX = 300;
        d.m_nOrigDpiY = 301;
        d.m_nOrigWidth = 640;
        d.m_nOrigHeight = 480;
        d.m_nDpiX = 150;
        d.m_nDpiY = 151;
        d.m_nWidth = 320;
        d.m_nHeight = 240;
        d.m_strImagePath = imagePath;
    }

    std::string TempFolder() const { return m_env.m_strTempFolder; }

    CFakeSessionUi m_ui2;
    std::unique_ptr<CNVDoc> m_loaded = std::make_unique<CNVDoc>(m_env, m_ui2.Windows());
};

}  // namespace

TEST_F(SessionFile, WriterLaysOutEveryFieldAsTheFormatSays)
{
    const std::vector<std::uint8_t> photo = RandomBytes(150000, 1);
    WriteAll(m_dir.File("tree.png"), photo);
    FillLikeTheFixture(*m_doc, m_dir.File("tree.png"));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("My Session.nvs")));

    SSessionFields expected;
    expected.params = Bytes(FilledSet(1));
    expected.image.data = Lzw(photo);
    EXPECT_EQ(ReadAll(m_dir.File("My Session.nvs")), expected.Build());

    // The set just written is the saved one and the session file's.
    EXPECT_EQ(Bytes(m_doc->m_savedParams), Bytes(FilledSet(1)));
    ASSERT_TRUE(m_doc->m_pFinalParams);
    EXPECT_EQ(Bytes(*m_doc->m_pFinalParams), Bytes(FilledSet(1)));
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(SessionFile, RoundTripBringsEveryFieldBack)
{
    const std::vector<std::uint8_t> photo = RandomBytes(150000, 2);
    WriteAll(m_dir.File("tree.png"), photo);
    FillLikeTheFixture(*m_doc, m_dir.File("tree.png"));
    m_doc->m_strOriginalName = "C:\\photos\\A\xc3\xb1o.png";       // "Año", UTF-8 in the session
    m_doc->m_nOrigFileSize = 5000000000LL;                        // saturates in the 32-bit field
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("My Session.nvs")));

    CNVDoc& d = *m_loaded;
    ASSERT_TRUE(d.OnOpenDocument(m_dir.File("My Session.nvs")));
    EXPECT_TRUE(m_ui2.messages.empty());
    EXPECT_EQ(d.m_bLoadFailed, 0);
    EXPECT_EQ(d.m_machine.m_strMake, "Corvo");
    EXPECT_EQ(d.m_machine.m_strModel, "C1");
    EXPECT_EQ(d.m_machine.m_strVersion, "v9");
    EXPECT_EQ(d.m_machine.m_fMaxSpeed, 33.5f);
    EXPECT_EQ(d.m_machine.m_fTurnTime, 0.07f);
    EXPECT_EQ(d.m_machine.m_fSpotSize, 0.004f);
    EXPECT_EQ(d.m_machine.m_nDpi, 600);
    EXPECT_EQ(d.m_machine.m_fPower, 45.0f);
    EXPECT_EQ(d.m_material.m_strType, "Wood");
    EXPECT_EQ(d.m_material.m_strName, "Oak");
    EXPECT_EQ(d.m_material.m_strVersion, "1.1");
    EXPECT_EQ(d.m_material.m_strImage, "Oak.bmp");
    EXPECT_EQ(d.m_material.m_strData, "QUJD");
    ASSERT_TRUE(d.m_pFinalParams);
    EXPECT_EQ(Bytes(*d.m_pFinalParams), Bytes(FilledSet(1)));      // the set as stored
    EXPECT_EQ(Bytes(d.m_savedParams), Bytes(d.m_params));           // fitted to the machine, levels set
    EXPECT_EQ(d.m_params.m_fLaserPower, 45.0f);
    EXPECT_EQ(d.m_nLowerPanel, 1);
    EXPECT_EQ(d.m_bSplitWindow, 1);
    EXPECT_EQ(d.m_panes.m_nZoomSliderPos, 17);
    EXPECT_EQ(d.m_strComments, "Line 1\r\nCaf\xe9");
    EXPECT_EQ(d.m_bAutoPreview, 1);
    EXPECT_EQ(d.m_bMaximizePower, 0);
    EXPECT_EQ(d.m_bInteractive, 1);
    EXPECT_EQ(d.m_bHideLowerPanel, 1);
    EXPECT_EQ(d.m_bImported, 1);
    EXPECT_EQ(d.m_bShowProgress, 0);
    EXPECT_EQ(d.m_bSaveImageWithSession, 1);
    EXPECT_EQ(d.m_bShowMirror, 1);
    EXPECT_EQ(d.m_strOriginalName, "C:\\photos\\A\xc3\xb1o.png");
    EXPECT_EQ(d.m_nOrigFileSize, 0xFFFFFFFFLL);
    EXPECT_EQ(d.m_nOrigDpiX, 300);
    EXPECT_EQ(d.m_nOrigDpiY, 301);
    EXPECT_EQ(d.m_nOrigWidth, 640);
    EXPECT_EQ(d.m_nOrigHeight, 480);
    EXPECT_EQ(d.m_nDpiX, 150);
    EXPECT_EQ(d.m_nDpiY, 151);
    EXPECT_EQ(d.m_nWidth, 320);
    EXPECT_EQ(d.m_nHeight, 240);

    // The photograph comes back under a name of this session's own in the
    // program's Temp folder.
    const std::string restored = TempFolder() + NvFormat("/__my session.%d.png", d.GetSessionId());
    EXPECT_EQ(d.m_strImagePath, restored);
    EXPECT_EQ(d.m_strExtractedImage, restored);
    EXPECT_EQ(ReadAll(restored), photo);
    EXPECT_FALSE(d.IsModified());
}

TEST_F(SessionFile, OriginalValuesFallBackToTheCurrentOnes)
{
    WriteAll(m_dir.File("tree.png"), {1, 2, 3});
    FillLikeTheFixture(*m_doc, m_dir.File("tree.png"));
    CNVDoc& s = *m_doc;
    s.m_strOriginalName.clear();
    s.m_nOrigFileSize = 0;
    s.m_nSourceBytes = 76800;
    s.m_nOrigDpiX = s.m_nOrigDpiY = s.m_nOrigWidth = s.m_nOrigHeight = 0;
    ASSERT_TRUE(s.OnSaveDocument(m_dir.File("s.nvs")));
    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("s.nvs")));
    CNVDoc& d = *m_loaded;
    EXPECT_EQ(d.m_strOriginalName, m_dir.File("tree.png"));
    EXPECT_EQ(d.m_nOrigFileSize, 76800);
    EXPECT_EQ(d.m_nOrigDpiX, 150);
    EXPECT_EQ(d.m_nOrigDpiY, 151);
    EXPECT_EQ(d.m_nOrigWidth, 320);
    EXPECT_EQ(d.m_nOrigHeight, 240);
}

TEST_F(SessionFile, FileSizeWithEmptyTextsAndNoImage)
{
    // Signature 10, three machine texts 3, five numbers 20, five material
    // texts 5, parameter set 444, reserved 1024, three words 12, comments 1,
    // nine words 36.
    const std::size_t bare = 10 + 3 + 20 + 5 + 444 + 1024 + 12 + 1 + 36;
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("bare.nvs")));
    EXPECT_EQ(ReadAll(m_dir.File("bare.nvs")).size(), bare);

    // "Save image" on without an image: empty name, five numbers, empty
    // extension, four numbers, chunk size 0.
    m_doc->m_bSaveImageWithSession = 1;
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("noimage.nvs")));
    const auto bytes = ReadAll(m_dir.File("noimage.nvs"));
    EXPECT_EQ(bytes.size(), bare + 1 + 20 + 1 + 16 + 4);
    EXPECT_EQ(Tail(bytes, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    m_loaded->m_strImagePath = "/kept/from/before.png";
    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("noimage.nvs")));
    EXPECT_EQ(m_loaded->m_strImagePath, "");
    EXPECT_EQ(m_loaded->m_strExtractedImage, "");

    // With "save image" off the image path is not touched.
    m_loaded->m_strImagePath = "/kept/from/before.png";
    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("bare.nvs")));
    EXPECT_EQ(m_loaded->m_strImagePath, "/kept/from/before.png");
    EXPECT_EQ(m_loaded->m_bSaveImageWithSession, 0);
}

TEST_F(SessionFile, JpegIsEmbeddedRawAndOtherImagesCoded)
{
    struct Case {
        std::string file;
        std::size_t size;
        bool raw;
        std::string restoredExt;
    };
    const Case cases[] = {
        {"Photo.JPG", 250000, true, "jpg"},
        {"photo.png", 250000, false, "png"},
        {"photo.jpeg", 5000, false, "jpeg"},           // only "jpg" goes in raw
        {"two.jpg", 2 * 102400, true, "jpg"},          // whole chunks, remainder 0
        {"empty.jpg", 0, true, "jpg"},                 // no chunks, remainder 0
        {"empty.png", 0, false, "png"},
    };
    std::uint32_t seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> photo = RandomBytes(c.size, ++seed);
        WriteAll(m_dir.File(c.file), photo);
        FillLikeTheFixture(*m_doc, m_dir.File(c.file));
        ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("Mixed Case.nvs")));

        const std::vector<std::uint8_t> data = c.raw ? photo : Lzw(photo);
        const auto file = ReadAll(m_dir.File("Mixed Case.nvs"));
        EXPECT_EQ(Tail(file, data.size()), data);
        const auto header = ChunkHeader(static_cast<std::uint32_t>(data.size() / 102400), data.size() % 102400);
        const std::vector<std::uint8_t> beforeData(file.begin(), file.end() - static_cast<long>(data.size()));
        EXPECT_EQ(Tail(beforeData, 16), header);

        CFakeSessionUi ui;
        CNVDoc loaded(m_env, ui.Windows());
        ASSERT_TRUE(loaded.OnOpenDocument(m_dir.File("Mixed Case.nvs")));
        const std::string restored =
            TempFolder() + NvFormat("/__mixed case.%d.%s", loaded.GetSessionId(), c.restoredExt.c_str());
        EXPECT_EQ(loaded.m_strImagePath, restored);
        ASSERT_TRUE(std::filesystem::exists(restored));
        EXPECT_EQ(ReadAll(restored), photo);
        loaded.DeleteExtractedImage();
    }
}

TEST_F(SessionFile, SessionsOfTheSameTitleNeverShareTheRestoredImage)
{
    const std::vector<std::uint8_t> photo = RandomBytes(3000, 4);
    WriteAll(m_dir.File("tree.jpg"), photo);
    FillLikeTheFixture(*m_doc, m_dir.File("tree.jpg"));
    std::filesystem::create_directories(m_dir.File("other"));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("job.nvs")));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("other/job.nvs")));

    CFakeSessionUi ui;
    CNVDoc second(m_env, ui.Windows());
    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("job.nvs")));
    ASSERT_TRUE(second.OnOpenDocument(m_dir.File("other/job.nvs")));
    EXPECT_NE(m_loaded->m_strImagePath, second.m_strImagePath);

    // Closing one session deletes its own restored image only.
    m_loaded->DeleteExtractedImage();
    EXPECT_FALSE(std::filesystem::exists(m_loaded->m_strImagePath));
    EXPECT_EQ(ReadAll(second.m_strImagePath), photo);
}

TEST_F(SessionFile, SplitWindowIsReadTwiceAndTheSecondWins)
{
    for (int second : {0, 1}) {
        SSessionFields f;
        f.saveImage = 0;
        f.split1 = 1 - second;
        f.split2 = second;
        WriteAll(m_dir.File("split.nvs"), f.Build());
        CFakeSessionUi ui;
        CNVDoc d(m_env, ui.Windows());
        ASSERT_TRUE(d.OnOpenDocument(m_dir.File("split.nvs")));
        EXPECT_EQ(d.m_bSplitWindow, second);
    }
}

// A photograph that is gone, or a folder in its place, cannot be embedded:
// the session is saved without it (an empty extension and no image data,
// so a reader restores none and names no missing file) and the user is
// told once the file is written.
TEST_F(SessionFile, APhotoThatCannotBeReadIsLeftOutOfTheSaveAndTold)
{
    std::filesystem::create_directories(m_dir.File("folder.jpg"));
    for (const char* image : {"missing.png", "missing.jpg", "folder.jpg"}) {
        SCOPED_TRACE(image);
        WriteAll(m_dir.File("keep.nvs"), {'o', 'l', 'd'});
        FillLikeTheFixture(*m_doc, m_dir.File(image));
        m_doc->m_pFinalParams.reset();
        m_doc->m_savedParams = FilledSet(2);
        m_ui.messages.clear();
        ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("keep.nvs")));
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0].text,
                  "The photograph of this session could not be read, so the session was saved without it:\n\n" +
                      m_dir.File(image));
        EXPECT_FALSE(m_doc->ParametersChanged());

        // Fields 36 to 41: no extension, the current facts, chunk size 0,
        // and the end of the file.
        CFileBytes tail;
        tail.Zeros(1);
        tail.I32(150);
        tail.I32(151);
        tail.I32(320);
        tail.I32(240);
        tail.U32(0);
        const std::vector<std::uint8_t> file = ReadAll(m_dir.File("keep.nvs"));
        EXPECT_EQ(Tail(file, tail.bytes.size()), tail.bytes);

        // Read back: every setting, the photograph's name and facts, and no
        // image path.
        m_ui2.messages.clear();
        ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("keep.nvs")));
        EXPECT_TRUE(m_ui2.messages.empty());
        EXPECT_EQ(m_loaded->m_strImagePath, "");
        EXPECT_EQ(m_loaded->m_strOriginalName, "C:\\photos\\tree.png");
        EXPECT_EQ(m_loaded->m_nWidth, 320);
        EXPECT_EQ(m_loaded->m_bSaveImageWithSession, 1);
        EXPECT_EQ(m_loaded->m_strComments, "Line 1\r\nCaf\xe9");
    }
    // A photograph that is there is embedded without a word.
    WriteAll(m_dir.File("there.png"), RandomBytes(300, 3));
    FillLikeTheFixture(*m_doc, m_dir.File("there.png"));
    m_ui.messages.clear();
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("keep.nvs")));
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(SessionFile, ImageWithoutAPlainExtensionIsStoredUnderASoundOne)
{
    const std::vector<std::uint8_t> photo = RandomBytes(700, 5);
    std::filesystem::create_directories(m_dir.File("pics.d"));
    WriteAll(m_dir.File("pics.d/scan"), photo);
    FillLikeTheFixture(*m_doc, m_dir.File("pics.d/scan"));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("s.nvs")));
    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("s.nvs")));
    EXPECT_EQ(GetFileNamePart(m_loaded->m_strImagePath), NvFormat("__s.%d.img", m_loaded->GetSessionId()));
    EXPECT_EQ(ReadAll(m_loaded->m_strImagePath), photo);
}

TEST_F(SessionFile, ReadingAnotherSessionFileRemovesTheEarlierRestoredImage)
{
    WriteAll(m_dir.File("tree.jpg"), RandomBytes(3000, 4));
    FillLikeTheFixture(*m_doc, m_dir.File("tree.jpg"));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("first.nvs")));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("second.nvs")));
    m_doc->m_bSaveImageWithSession = 0;
    ASSERT_TRUE(m_doc->OnSaveDocument(m_dir.File("noimage.nvs")));

    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("first.nvs")));
    const std::string first = m_loaded->m_strExtractedImage;
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("second.nvs")));
    const std::string second = m_loaded->m_strExtractedImage;
    EXPECT_NE(first, second);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    // A file without an image leaves no restored image behind either.
    ASSERT_TRUE(m_loaded->OnOpenDocument(m_dir.File("noimage.nvs")));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(m_loaded->m_strExtractedImage.empty());
}

// A session with a photo saved while "Save Image with this Session" is off:
// the file keeps its format (it ends after the switches), and the user is
// asked once, in the question box with its "Don't show" check box, whether
// to keep the photo after all.
TEST_F(SessionFile, SavingWithoutThePhotoAsksOnceWhetherToKeepIt)
{
    const std::string photo = m_dir.File("photo.bmp");
    WriteAll(photo, std::vector<std::uint8_t>(300, 7));
    struct Case {
        const char* what;
        bool hasPhoto, optionOn, alertOn;
        int answer;         // 1 YES, 2 NO
        int ticked;         // "Don't show this message again."
        bool asks, embeds;
    };
    const Case cases[] = {
        {"YES keeps the photo", true, false, true, 1, 0, true, true},
        {"NO saves without it", true, false, true, 2, 0, true, false},
        {"don't show again", true, false, true, 2, 1, true, false},
        {"the option is on", true, true, true, 1, 0, false, true},
        {"no photo", false, false, true, 1, 0, false, false},
        {"the alert is off", true, false, false, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_env.m_bAlertSessionWithoutPhoto = c.alertOn ? 1 : 0;
        CFakeSessionUi ui;
        CNVDoc doc(m_env, ui.Windows());
        ASSERT_TRUE(doc.OnNewDocument());
        doc.m_strImagePath = c.hasPhoto ? photo : std::string();
        doc.m_bSaveImageWithSession = c.optionOn ? 1 : 0;
        ui.dontShowAnswers = {c.answer};
        ui.dontShowTicked = c.ticked;
        const std::string file = m_dir.File("s.nvs");
        ASSERT_TRUE(doc.DoSave(file, true));
        ASSERT_EQ(ui.dontShowBoxes.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            const CSessionDialogsUi::CDontShowBoxRequest& box = ui.dontShowBoxes[0];
            EXPECT_EQ(box.strTitle, "Norvalith");
            EXPECT_NE(box.strMessage.find("not kept in the session file"), std::string::npos);
            EXPECT_NE(box.strMessage.find("Would you like to save the image with this session?"), std::string::npos);
            EXPECT_EQ(box.strDontShowText, "Don't show this message again.");
            EXPECT_EQ(box.strOkText, "YES");
            EXPECT_EQ(box.strCancelText, "NO");
            EXPECT_EQ(box.bShowDontShow, 1);
        }
        EXPECT_EQ(m_env.m_bAlertSessionWithoutPhoto, c.alertOn && !c.ticked ? 1 : 0);
        EXPECT_EQ(doc.m_bSaveImageWithSession, c.embeds ? 1 : 0);
        // The file as the format has it: the photo only with the switch.
        {
            CFakeSessionUi readerUi;
            CNVDoc reader(m_env, readerUi.Windows());
            ASSERT_TRUE(reader.OnOpenDocument(file));
            EXPECT_EQ(reader.m_bSaveImageWithSession, c.embeds ? 1 : 0);
            EXPECT_EQ(reader.m_strImagePath.empty(), !c.embeds || !c.hasPhoto);
            if (c.embeds && c.hasPhoto) {
                EXPECT_EQ(ReadAll(reader.m_strImagePath), ReadAll(photo));
            }
        }
        // Once per session: the next save does not ask again.
        ui.dontShowAnswers = {c.answer};
        ASSERT_TRUE(doc.DoSave(file, true));
        EXPECT_EQ(ui.dontShowBoxes.size(), c.asks ? 1u : 0u);
    }
    // The switch is kept with the message alerts, its bit set while it is
    // off: alert bits written before it existed leave it on.
    m_env.m_bAlertSessionWithoutPhoto = 1;
    EXPECT_EQ(m_env.GetAlertBits() >> 24 & 1u, 0u);
    m_env.m_bAlertSessionWithoutPhoto = 0;
    EXPECT_EQ(m_env.GetAlertBits() >> 24 & 1u, 1u);
    m_env.SetAlertBits(0x00111011u);
    EXPECT_EQ(m_env.m_bAlertSessionWithoutPhoto, 1);
    m_env.SetAlertBits(0x01111011u);
    EXPECT_EQ(m_env.m_bAlertSessionWithoutPhoto, 0);
}
