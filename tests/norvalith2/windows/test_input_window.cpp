// The input selection window: opening images (fitted, refused, the dpi
// dialog loop), the recent-image list, the material choice, the reminder,
// the toolbar and moving on.
#include "WindowsTestSupport.h"

#include "NvBytes.h"

#include "CFrmDPI.h"
#include "CFrmWelcome.h"
#include "CFormTimer.h"
#include "CHelpPopup.h"
#include "CHelpService.h"
#include "CMenuArray.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "FormsClock.h"
#include "FormsTextRules.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "ParameterSetFiles.h"
#include "PopupTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

using namespace wintest;

namespace {

class InputWindow : public CWindowsTest {
protected:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        window = LoadInput();
        ASSERT_TRUE(window);
    }

    void Open(const std::string& path)
    {
        answers.push_back(path);
        window->OpenImageCommand();
    }

    int OpenSlots() const
    {
        int n = 0;
        for (int i = 1; i <= nv2::kImageSlotCount; ++i) n += Program().Slots.Slot(static_cast<std::int16_t>(i)).FileNumber != 0;
        return n;
    }

    QPointer<CFrmImage> window;
};

TEST_F(InputWindow, ShowsAnEightBitImageFittedAndCentred)
{
    struct Case {
        int width, height;
        int boxWidth, boxHeight;   // pixels expected
    };
    // The band holds 976 x ~614 pixels: a small image is shown 1:1, a large
    // one fitted by its tighter ratio.
    for (const Case& c : {Case {100, 50, 100, 50}, Case {2000, 1000, 0, 0}}) {
        SCOPED_TRACE(c.width);
        const std::string path = WriteGray("Photo Img" + std::to_string(c.width) + ".BMP", c.width, c.height);
        CMsgBoxScript boxes;
        Open(path);
        EXPECT_TRUE(boxes.Calls().empty());
        CProgram& p = Program();
        ASSERT_NE(p.InputSlot, 0);
        EXPECT_EQ(p.ImageDpi, 300);
        CPictureBox& box = window->Picture();
        EXPECT_TRUE(box.isVisible());
        const QImage shown = box.Image();
        if (c.boxWidth != 0) {
            EXPECT_EQ(shown.width(), c.boxWidth);
            EXPECT_EQ(shown.height(), c.boxHeight);
            // Top-left pixel: the top stored row (50), column 1.
            EXPECT_EQ(qRed(shown.pixel(0, 0)), (50 + 1) % 256);
            EXPECT_EQ(qRed(shown.pixel(99, 49)), (1 + 100) % 256);
        } else {
            EXPECT_LT(shown.width(), 1024);
            EXPECT_NEAR(shown.width(), 2 * shown.height(), 1);
        }
        // Centred horizontally in the window.
        const int left = box.geometry().left();
        const int right = window->Surface().width() - box.geometry().right() - 1;
        EXPECT_LE(std::abs(left - right), 2);
        // The status shows the path as it is: the file it names.
        EXPECT_EQ(window->Ctl<CSSPanel>("pnlStatImg")->Caption().toStdString(), " Image:  " + path);
        EXPECT_TRUE(window->Control("cmdModMaterial")->isEnabled());
        EXPECT_TRUE(window->MenuItem("mnuChangedpi")->isEnabled());
        EXPECT_EQ(p.Session.ImageFolder, FolderOfPath(path));
    }
    // Opening the second image closed the first: one slot for the input.
    EXPECT_EQ(OpenSlots(), 1);
}

// Run-length rows (RLE8) in a grey 8-bit BMP, as ImageMagick writes a
// palette BMP: refused, saying that the file is compressed and must be
// saved uncompressed. A compressed file of another depth is not a grey
// 8-bit file anyway and is told so.
TEST_F(InputWindow, ACompressedBmpIsToldWhyItIsRefused)
{
    // 10 x 3 pixels of one grey a row, each row one run, 40 table entries.
    const auto compressed = [](int bits, std::uint32_t compression) {
        const int entries = bits == 8 ? 40 : 16;
        std::vector<std::uint8_t> rows;
        for (int r = 1; r <= 3; ++r) rows.insert(rows.end(), {10, static_cast<std::uint8_t>(r * 5), 0, 0});
        rows.insert(rows.end(), {0, 1});
        const std::uint32_t offset = 54 + 4 * entries;
        std::vector<std::uint8_t> b(offset + rows.size());
        b[0] = 'B';
        b[1] = 'M';
        nv::PutU32(b.data() + 2, offset + static_cast<std::uint32_t>(rows.size()));
        nv::PutU32(b.data() + 10, offset);
        nv::PutU32(b.data() + 14, 40);
        nv::PutU32(b.data() + 18, 10);
        nv::PutU32(b.data() + 22, 3);
        nv::PutU16(b.data() + 26, 1);
        nv::PutU16(b.data() + 28, static_cast<std::uint16_t>(bits));
        nv::PutU32(b.data() + 30, compression);
        nv::PutU32(b.data() + 34, static_cast<std::uint32_t>(rows.size()));
        nv::PutU32(b.data() + 38, 11811);
        nv::PutU32(b.data() + 42, 11811);
        nv::PutU32(b.data() + 46, static_cast<std::uint32_t>(entries));
        for (int i = 0; i < entries; ++i) nv::PutU32(b.data() + 54 + 4 * i, static_cast<std::uint32_t>(i * 6) * 0x010101u);
        std::copy(rows.begin(), rows.end(), b.begin() + offset);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    const std::string compressedText =
        "This grayscale (8-bit) .BMP image file is compressed.  Norvalith processes only uncompressed .BMP image "
        "files.  Use an image processing program, e.g., Corel PhotoPaint or Adobe PhotoShop, to save this image "
        "uncompressed or select a different image.";
    const std::string wrongType =
        "Norvalith processes only grayscale (8-bit) .BMP image files.  Use an image processing program, e.g., Corel "
        "PhotoPaint or Adobe PhotoShop, to reformat this image or select a different image.";
    const Case cases[] = {
        {"8 bits, RLE8", compressed(8, 1), compressedText},
        {"4 bits, RLE4", compressed(4, 2), wrongType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = data.File("packed.bmp");
        WriteAll(path, c.bytes);
        CMsgBoxScript boxes {IDOK};
        Open(path);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, "Sorry - Wrong Image Type");
        EXPECT_EQ(boxes.Calls()[0].text, c.text);
        EXPECT_EQ(Program().InputSlot, 0);
        EXPECT_EQ(OpenSlots(), 0);
        EXPECT_FALSE(window->Control("cmdAutoProcess")->isEnabled());
    }
}

TEST_F(InputWindow, RefusesWhatIsNotAnEightBitBmp)
{
    const std::string text = data.File("notes.bmp");
    WriteAll(text, std::vector<std::uint8_t>(200, 'x'));
    const std::string rgb = WriteGray("rgb.bmp", 10, 10, 300, 24);
    const std::string bw = WriteGray("bw.bmp", 10, 10, 300, 1);
    for (const std::string& path : {rgb, bw, text}) {
        SCOPED_TRACE(path);
        CMsgBoxScript boxes {IDOK};
        Open(path);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, "Sorry - Wrong Image Type");
        EXPECT_EQ(boxes.Calls()[0].text.rfind("Norvalith processes only grayscale (8-bit) .BMP image files.", 0), 0u);
        EXPECT_EQ(Program().InputSlot, 0);
        EXPECT_EQ(OpenSlots(), 0);
        EXPECT_FALSE(window->Control("cmdAutoProcess")->isEnabled());
        EXPECT_FALSE(window->Picture().isVisible());
    }
    // A vanished file is a disk that is not there, and nothing is created.
    CMsgBoxScript boxes {IDOK};
    const std::string gone = data.File("gone/photo.bmp");
    Open(gone);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Disk Not Available");
    EXPECT_NE(boxes.Calls()[0].text.find(gone), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(gone));
    // A folder is told as a folder, not as a disk that is not there.
    {
        CMsgBoxScript folderBoxes {IDOK};
        const std::string folder = data.File("photos.bmp");
        std::filesystem::create_directories(folder);
        Open(folder);
        ASSERT_EQ(folderBoxes.Calls().size(), 1u);
        EXPECT_EQ(folderBoxes.Calls()[0].caption, "Not an Image File");
        EXPECT_EQ(folderBoxes.Calls()[0].text,
                  "The name " + folder + " is that of a folder, not of an image file.  Select an image file.");
        EXPECT_EQ(Program().InputSlot, 0);
        EXPECT_EQ(OpenSlots(), 0);
    }
    // Close Image comes back disabled: no stale slot is left to close.
    CFormTimer::UseManualClock(true);
    window->DelayTimer().SetEnabled(false);
    window->EnableFileCommands(true);
    EXPECT_FALSE(window->Control("cmdCloseImage")->isEnabled());
    CFormTimer::UseManualClock(false);
}

// What the window says when an image or a parameter set cannot be opened
// as asked, or was opened with values brought into range: each case once,
// with its exact title and text.
TEST_F(InputWindow, OpenMessagesSayWhatIsWrong)
{
    CProgram& p = Program();
    // A set of the shipped cherry with three whole numbers no window can set.
    nv2::ParameterRecord wide;
    ASSERT_TRUE(nv2::ReadMaterialFile(p.Folders.MaterialDataFile("cherry"), nullptr, &wide).Ok());
    wide.MaterialCode = "cherry";
    wide.ThreshLevel = 9999;
    wide.SmoothExtent = 30000;
    wide.PatternDpi = -5;
    const std::string widePath = data.File("sets/wide.prm");
    std::filesystem::create_directories(data.File("sets"));
    WriteAll(widePath, nv2::BuildParameterSetFile(nv2::CFixedText<100>("wide"), wide));

    const std::string setFolder = data.File("sets/folder.prm");
    const std::string imageFolder = data.File("photos/folder.bmp");
    std::filesystem::create_directories(setFolder);
    std::filesystem::create_directories(imageFolder);
    const std::string missingSet = data.File("sets/missing.prm");
    const std::string missingImage = data.File("photos/missing.bmp");
    const std::string awaySet = data.File("away/set.prm");
    const std::string awayImage = data.File("away/photo.bmp");

    enum Command { Image, Params };
    struct Case {
        Command command;
        std::string path;
        const char* title;
        std::string text;
    };
    const Case cases[] = {
        {Params, setFolder, "Not a Parameter Set File",
         "The name " + setFolder +
             " is that of a folder, not of a parameter set file.  Select a different Parameter Set."},
        {Params, missingSet, "Selected Parameter Set File No Longer Exists",
         "The File " + missingSet + " does not exist.  Select a different Parameter Set."},
        {Params, awaySet, "Disk Not Available",
         "The Disk for the file " + awaySet +
             " is unavailable at this time. It is possibly a networked or removable disk).  Select a different "
             "Parameter Set."},
        {Params, widePath, "Parameter Values Out of Range",
         "The File " + widePath +
             " holds values outside the ranges Norvalith allows.  They have been brought into those ranges:\r\n"
             "\r\n     Extent:  30000  ->  100"
             "\r\n     Pattern dpi:  -5  ->  1"
             "\r\n     Output Threshold Level:  9999  ->  255"},
        {Image, missingImage, "Selected Image File Does Not Exist",
         "The File " + missingImage + " does not exist.  Select a different image."},
        {Image, imageFolder, "Not an Image File",
         "The name " + imageFolder + " is that of a folder, not of an image file.  Select an image file."},
        {Image, awayImage, "Disk Not Available",
         "The disk for the file " + awayImage +
             " is unavailable at this time. (It is possibly a networked or removable drive).  Select a different "
             "image."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CMsgBoxScript boxes {IDOK};
        answers.push_back(c.path);
        if (c.command == Image) window->OpenImageCommand();
        else window->LoadParamsCommand();
        window->DelayTimer().SetEnabled(false);
        EXPECT_EQ(p.InputSlot, 0);
        EXPECT_EQ(boxes.Calls().size(), 1u);
        if (boxes.Calls().empty()) continue;
        EXPECT_EQ(boxes.Calls()[0].caption, c.title);
        EXPECT_EQ(boxes.Calls()[0].text, c.text);
        EXPECT_FALSE(std::filesystem::exists(missingSet) || std::filesystem::exists(missingImage))
            << "no file is created";
    }
    // The set with values out of range was loaded, with them brought in.
    EXPECT_EQ(p.Session.ParamSetName, "wide");
    EXPECT_EQ(p.Session.CurrentParams.ThreshLevel, 255);
    EXPECT_EQ(p.Session.CurrentParams.SmoothExtent, 100);
    EXPECT_EQ(p.Session.CurrentParams.PatternDpi, 1);
    EXPECT_EQ(p.Session.RecentParams, std::vector<std::string>{widePath});
}

TEST_F(InputWindow, AskForTheResolutionUntilItLiesWithinTheRange)
{
    struct Case {
        int dpi;
        bool standard;   // written as other programs write it
        bool asks;
        float shown;
    };
    // The dialog suggests 250 and is accepted as it stands. 1200 dpi as this
    // program writes it reads back as 1200.
    for (const Case& c : {Case {0, true, true, 250}, Case {2401, true, true, 250}, Case {2400, true, false, 2400},
                          Case {1200, false, false, 1200}}) {
        SCOPED_TRACE(c.dpi);
        const std::string path = WriteGray("dpi" + std::to_string(c.dpi) + ".bmp", 40, 30, c.dpi, 8, c.standard);
        int dialogs = 0;
        if (c.asks)
            WhenShown("frmDPI", [&dialogs](CForm* f) {
                ++dialogs;
                EXPECT_EQ(Program().DpiDialogMode, 0);
                static_cast<CFrmDPI*>(f)->OkClicked();
            });
        Open(path);
        EXPECT_EQ(dialogs, c.asks ? 1 : 0);
        EXPECT_EQ(Program().ImageDpi, c.shown);
        EXPECT_TRUE(window->Picture().isVisible());
    }
    // CLOSE leaves the image unshown and the image commands off.
    const std::string path = WriteGray("dpiclose.bmp", 40, 30, 0);
    window->CloseImageCommand();
    WhenShown("frmDPI", [](CForm* f) { static_cast<CFrmDPI*>(f)->CloseClicked(); });
    Open(path);
    EXPECT_FALSE(window->Picture().isVisible());
    EXPECT_FALSE(window->Control("cmdAutoProcess")->isEnabled());
}

TEST_F(InputWindow, KeepsSixRecentImagesNewestFirst)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 7; ++i) paths.push_back(WriteGray("r" + std::to_string(i) + ".bmp", 8, 8));
    for (int i = 0; i < 6; ++i) Open(paths[static_cast<std::size_t>(i)]);
    auto& recent = Program().Session.RecentImages;
    ASSERT_EQ(recent.size(), 6u);
    EXPECT_EQ(recent.front(), paths[5]);
    // Opening a listed image leaves the order as it is.
    Open(paths[2]);
    EXPECT_EQ(recent.front(), paths[5]);
    // The seventh new image drops the oldest.
    Open(paths[6]);
    ASSERT_EQ(recent.size(), 6u);
    EXPECT_EQ(recent.front(), paths[6]);
    EXPECT_EQ(std::find(recent.begin(), recent.end(), paths[0]), recent.end());
    EXPECT_EQ(window->ImageMenuCount(), 6);
    EXPECT_EQ(window->ImageMenu().Item(1)->text().toStdString(), "1. " + paths[6]);

    // A deleted file drops out at the next rebuild; nothing is created.
    std::filesystem::remove(paths[3]);
    window->RebuildImageMenu();
    EXPECT_EQ(window->ImageMenuCount(), 5);
    EXPECT_FALSE(std::filesystem::exists(paths[3]));
    EXPECT_EQ(std::find(recent.begin(), recent.end(), paths[3]), recent.end());

    // Item 3 opens exactly the path of its caption.
    const std::string third = recent[2];
    window->OpenRecentImage(3);
    EXPECT_EQ(Program().Slots.Slot(Program().InputSlot).FilePath, third);
}

TEST_F(InputWindow, ChoosesACatalogueMaterial)
{
    CProgram& p = Program();
    auto* list = window->Ctl<QListWidget>("lstMaterial");
    ASSERT_EQ(list->count(), static_cast<int>(p.MaterialList.size()));
    window->SelectMaterialCommand();
    EXPECT_TRUE(list->isVisible());

    {   // No line chosen.
        CMsgBoxScript boxes {IDOK};
        list->setCurrentRow(-1);
        window->MaterialOk();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, "No Engraving Material Selected");
    }
    {   // A heading: its own text in the warning; the list stays.
        std::size_t heading = 0;
        while (heading < p.MaterialList.size() && (p.MaterialList[heading].Text.empty() || !p.MaterialList[heading].Stem.empty()))
            ++heading;
        ASSERT_LT(heading, p.MaterialList.size());
        CMsgBoxScript boxes {IDOK};
        list->setCurrentRow(static_cast<int>(heading));
        window->MaterialOk();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, "Need a Specific Type of Material");
        EXPECT_EQ(boxes.Calls()[0].text, "You must select a specific type of " + p.MaterialList[heading].Text + ". ");
        EXPECT_TRUE(list->isVisible());
    }
    const int cherry = ListRowOf("Cherry");
    ASSERT_GE(cherry, 0);
    list->setCurrentRow(cherry);
    window->MaterialOk();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(p.Session.CurrentParams.MaterialCode.Trimmed(), TrimBlanks(p.MaterialList[std::size_t(cherry)].Stem));
    EXPECT_EQ(p.Session.CurrentMaterial.MaterialName.Trimmed(), "Cherry");
    EXPECT_TRUE(p.Session.ParamSetName.empty());
    auto* status = window->Ctl<CSSPanel>("pnlStatMat");
    EXPECT_EQ(status->Caption(), QStringLiteral(" Material:  Cherry"));
    // A click on the panel switches to the machine line and back.
    emit status->Click();
    EXPECT_NE(status->Caption(), QStringLiteral(" Material:  Cherry"));
    emit status->Click();
    EXPECT_EQ(status->Caption(), QStringLiteral(" Material:  Cherry"));
}

TEST_F(InputWindow, NavigatesOnWithTheMaterialReady)
{
    CProgram& p = Program();
    Open(WriteGray("nav.bmp", 64, 64));
    ASSERT_NE(p.InputSlot, 0);
    window->SelectMaterialCommand();
    window->Ctl<QListWidget>("lstMaterial")->setCurrentRow(ListRowOf("Cherry"));
    window->MaterialOk();
    p.Session.CurrentParams.Levels(1) = 10;
    window->AutoProcessCommand();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], MainWindow::Results);
    EXPECT_NE(p.SampleSlot, 0);
    EXPECT_EQ(p.SampleSlot, p.Material.SampleSlot);
    EXPECT_EQ(p.Session.CurrentParams.Levels(1), -1);
    EXPECT_EQ(p.PatternParams[0], p.Session.CurrentParams.PatternParams(1));
    RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
}

TEST_F(InputWindow, ModifyMaterialMovesToTheMaterialWindow)
{
    Open(WriteGray("mod.bmp", 64, 64));
    window->ModifyMaterialCommand();
    RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(qobject_cast<CFrmMaterial*>(FindForm("frmMaterial")));
}

TEST_F(InputWindow, HidingTheToolbarRefitsTheImageIntoTheTallerBand)
{
    Open(WriteGray("tall.bmp", 300, 3000));
    const int shown = window->Picture().Image().height();
    // The image as it is drawn: fitted to its own shape (1 : 10), the top
    // stored row at the top.
    const auto drawnAsTheImage = [this] {
        CPictureBox& box = window->Picture();
        const QImage image = box.Image();
        EXPECT_TRUE(box.isVisible());
        EXPECT_NEAR(box.width() * 10, box.height(), 10);
        EXPECT_EQ(image.size(), box.contentsRect().size());
        // Stored row r, column j holds (r + j) % 256; the top-left pixel
        // shows one of the top rows (about 3000 / 600 rows a pixel), column
        // 1, the bottom-left one of the bottom rows.
        EXPECT_NEAR(qRed(image.pixel(0, 0)), (3000 + 1) % 256, 6);
        EXPECT_NEAR(qRed(image.pixel(0, image.height() - 1)), (1 + 1) % 256, 6);
    };
    window->ViewToolBarCommand();
    EXPECT_FALSE(window->Control("pnlCommands")->isVisible());
    EXPECT_EQ(window->MenuItem("mnuViewToolBar")->text(), QStringLiteral("Show ToolBar"));
    EXPECT_GT(window->Picture().Image().height(), shown);
    EXPECT_EQ(Program().ToolbarVisible[0], 0);
    drawnAsTheImage();
    window->ViewToolBarCommand();
    EXPECT_EQ(window->Picture().Image().height(), shown);
    drawnAsTheImage();
}

TEST_F(InputWindow, AnImageWhoseResolutionWasRefusedStaysHiddenWhenTheToolbarChanges)
{
    WhenShown("frmDPI", [](CForm* f) { static_cast<CFrmDPI*>(f)->CloseClicked(); });
    Open(WriteGray("nodpi.bmp", 40, 30, 0));
    CProgram& p = Program();
    ASSERT_NE(p.InputSlot, 0);   // still open, as after CLOSE
    ASSERT_EQ(p.ImageDpi, 0);
    for (int i = 0; i < 2; ++i) {
        window->ViewToolBarCommand();
        EXPECT_FALSE(window->Picture().isVisible());
        EXPECT_FALSE(window->Control("cmdAutoProcess")->isEnabled());
        EXPECT_FALSE(window->Control("cmdManualProcess")->isEnabled());
        EXPECT_FALSE(window->Menu("mnuTools")->isEnabled());
        EXPECT_EQ(p.ImageDpi, 0);
    }
}

TEST_F(InputWindow, LastSessionShowsTheSessionsMaterialAndSet)
{
    CProgram& p = Program();
    nv2::CSessionState saved;
    saved.LoadSession(p.Folders, false);
    ASSERT_TRUE(saved.SelectMaterial(p.Folders, "walnut").Ok());
    saved.ParamSetName = "evening";
    ASSERT_TRUE(saved.SaveSession(p.Folders).Ok());
    window->LastSessionCommand();
    EXPECT_EQ(p.Session.CurrentMaterial.MaterialName.Trimmed(), "Walnut");
    EXPECT_EQ(p.Session.ParamSetName, "evening");
    EXPECT_EQ(window->Ctl<CSSPanel>("pnlStatMat")->Caption().toStdString(), " Material:  Walnut  --  evening");
}

// Without a set in the last session (none was loaded, or no session was
// saved yet and Cherry's settings come back) the line names the material
// alone, as every other material line does: no dashes with nothing after.
TEST_F(InputWindow, LastSessionWithoutASetNamesTheMaterialAlone)
{
    CProgram& p = Program();
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "a session without a set" : "no session saved");
        std::filesystem::remove(p.Folders.StateFile());
        if (saved) {
            nv2::CSessionState s;
            s.LoadSession(p.Folders, false);
            ASSERT_TRUE(s.SelectMaterial(p.Folders, "walnut").Ok());
            s.ParamSetName.clear();
            ASSERT_TRUE(s.SaveSession(p.Folders).Ok());
        }
        p.Session.ParamSetName = "mywood";
        window->LastSessionCommand();
        const std::string name = saved ? "Walnut" : "Cherry";
        EXPECT_EQ(p.Session.CurrentMaterial.MaterialName.Trimmed(), name);
        EXPECT_EQ(p.Session.ParamSetName, "");
        EXPECT_EQ(window->Ctl<CSSPanel>("pnlStatMat")->Caption().toStdString(), " Material:  " + name);
    }
}

TEST_F(InputWindow, ExitAsksUnlessMessagesAreMinimised)
{
    {
        CMsgBoxScript boxes {IDNO};
        emit window->Ctl<CSSCommand>("cmdExit")->Click();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, "Do you really want to EXIT the Norvalith Program?");
        EXPECT_FALSE(ProgramEnding());
    }
    Program().Session.MinimizeMessages = -1;
    CMsgBoxScript boxes;
    emit window->Ctl<CSSCommand>("cmdExit")->Click();
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(ProgramEnding());
}

TEST_F(InputWindow, TheStatusShowsTheDateAndTimeAndTheClockKeepsTheTime)
{
    CScopedManualClock manual;
    CFormsDateTime now {2024, 3, 5, 14, 7, 0, 0};
    CScopedFormsClock clock([&] { return now; });
    // A window loaded on the test's clock.
    window->Unload();
    RunDeferredDeletes();
    window = LoadInput();
    ASSERT_TRUE(window);
    const auto panel = [&](const char* name) { return window->Ctl<CSSPanel>(name)->Caption().trimmed().toStdString(); };
    EXPECT_EQ(panel("pnlStatDate"), "05-Mar-24");
    EXPECT_EQ(panel("pnlStatTime"), "02:07 PM");
    // Its "Clock" shows the time again every five seconds.
    now = CFormsDateTime {2024, 3, 5, 15, 8, 0, 0};
    CFormTimer::AdvanceManualClock(4999);
    EXPECT_EQ(panel("pnlStatTime"), "02:07 PM");
    CFormTimer::AdvanceManualClock(1);
    EXPECT_EQ(panel("pnlStatTime"), "03:08 PM");
}

// The reminder at load, once per session, listing only the values set.
class Reminder : public CWindowsTest {};

TEST_F(Reminder, ShowsOnlyTheAlwaysUseValuesThatAreSet)
{
    struct Case {
        float lens;
        std::int16_t dpi;
        bool shown;
    };
    for (const Case& c : {Case {0, 0, false}, Case {0, 600, true}, Case {0.005f, 0, true}, Case {0.005f, 600, true}}) {
        SCOPED_TRACE(c.dpi);
        CProgram& p = Program();
        p.ReminderPending = -1;
        p.Session.CurrentMachine.AlwaysUseLens = c.lens;
        p.Session.CurrentMachine.AlwaysUseDpi = c.dpi;
        CMsgBoxScript boxes {IDOK};
        QPointer<CFrmImage> w = LoadInput();
        EXPECT_EQ(p.ReminderPending, 0);
        ASSERT_EQ(boxes.Calls().size(), c.shown ? 1u : 0u);
        if (c.shown) {
            const std::string& text = boxes.Calls()[0].text;
            EXPECT_EQ(boxes.Calls()[0].caption, "Reminder About Laser Engraver  \"Always Use\"  Settings");
            EXPECT_EQ(text.find("A Lens with effective spot size = .005 inches") != std::string::npos, c.lens > 0);
            EXPECT_EQ(text.find("An Engraver Resolution = 600 dpi") != std::string::npos, c.dpi > 0);
            EXPECT_EQ(text.rfind("\r\nREMINDER:\r\n     \r\n     You have instructed Norvalith to \"Always Use\":", 0),
                      0u);
        }
        // Not again in the same session.
        CMsgBoxScript again;
        w->Unload();
        QPointer<CFrmImage> second = LoadInput();
        EXPECT_TRUE(again.Calls().empty());
        second->Unload();
        RunDeferredDeletes();
    }
}

TEST_F(Reminder, AFirstRunAsksForTheMachineInsteadOfReminding)
{
    CProgram& p = Program();
    p.Session.LoadSession(p.Folders, false);   // a first run: Cherry's settings
    p.Session.MachineDefined = 0;
    p.ReminderPending = -1;
    p.Session.CurrentMachine.AlwaysUseDpi = 600;
    std::vector<std::string> shown;
    WhenShown("frmWelcome", [&](CForm* f) {
        shown.push_back(f->Name());
        static_cast<CFrmWelcome*>(f)->OkClicked();
    });
    CMsgBoxScript boxes;
    QPointer<CFrmImage> w = LoadInput();
    EXPECT_EQ(shown, std::vector<std::string> {"frmWelcome"});
    EXPECT_EQ(p.Session.MachineDefined, -1);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(w && w->isVisible());
}

}  // namespace

namespace {

// Every control of the window, and the window itself, answers a "?" drop
// with a number whose pop-up text is shipped: the toolbar, the picture, the
// material list with its two buttons and the status panels.
TEST_F(InputWindow, EveryNumberADropCanShowHasItsText)
{
    Open(WriteGray("photo.bmp", 200, 100));
    const std::set<int> numbers = ExpectEveryHelpNumberHasItsText(*window, Program().PopupHelpFile);
    EXPECT_EQ(window->HelpNumber(), 100);
    for (const char* name : {"cmdOpenImage", "cmdCloseImage", "cmdLoadParams", "cmdInfo", "cmdStdMaterial",
                             "cmdModMaterial", "cmdManualProcess", "cmdAutoProcess", "cmdExit", "picImg",
                             "lstMaterial", "cmdMatOK", "cmdMatCancel", "pnlStatImg", "pnlStatMat", "pnlStatDate",
                             "pnlStatTime"}) {
        SCOPED_TRACE(name);
        const std::optional<int> n = CForm::HelpNumberFor(window->Control(name));
        ASSERT_TRUE(n);
        EXPECT_NE(*n, window->HelpNumber());      // each has a pop-up of its own
    }
    EXPECT_EQ(numbers.size(), 18u);               // the window's, 13 controls', 4 status panels'
}

// F1 on the window's buttons, each given the keyboard focus as the Tab key
// gives it: the pop-up of that button (for "?", which has none of its own,
// the window's), with its shipped text, shows on the screen beside the
// button, wherever the pointer is.
TEST_F(InputWindow, F1ShowsThePopUpOfTheFocusedButtonBesideIt)
{
    CHelpService& service = CHelpService::Instance();
    ASSERT_TRUE(service.LoadPopups(Program().PopupHelpFile));
    const CHelpService::Display recorded = service.SetDisplay({});
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    QCursor::setPos(QPoint(0, 0));
    const struct {
        const char* name;
        int shows;
    } cases[] = {{"cmdLoadParams", 1003}, {"cmdExit", 1009}, {"cmdQuest", 100}, {"cmdOpenImage", 1001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* button = window->Control(c.name);
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), button);
        CHelpPopup::HideShown();
        QTest::keyClick(button, Qt::Key_F1);
        const CHelpPopup* note = CHelpPopup::Shown();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(service.HasPopup(c.shows));
        EXPECT_EQ(note->text(), service.PopupText(c.shows));
        // Just below the button, across the part of it on the screen (the
        // window is laid out for a screen wider than the test's).
        const QRect at(note->mapToGlobal(QPoint(0, 0)), note->size());
        const QRect beside(button->mapToGlobal(QPoint(0, 0)), button->size());
        const int screenRight = note->screen()->availableGeometry().right();
        EXPECT_GT(at.top(), beside.bottom());
        EXPECT_LE(at.top() - beside.bottom(), 8);
        EXPECT_TRUE(at.left() <= beside.right() && at.right() >= std::min(beside.left(), screenRight));
    }
    CHelpPopup::HideShown();
    service.SetDisplay(recorded);
}

}  // namespace
