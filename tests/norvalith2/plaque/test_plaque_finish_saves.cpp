// The finished plaque's save commands over a program with the results
// window's images open: the questions, the same-name refusal, the
// overwrite question, the saved state, and what a failed or cancelled save
// leaves (nothing).
#include "WindowsTestSupport.h"

#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "NvBytes.h"
#include "NvUnprivileged.h"
#include "PlaqueSaves.h"
#include "ResultImageSave.h"
#include "ResultsEngine.h"

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace wintest;
using namespace plaque;

namespace {

// One caption of ink in raster column 2, counting how often it was made
// and whether its work files were removed.
class CCountingCaptions : public IPlaqueCaptionRows {
public:
    // The count is raised here and lowered in the destructor, so a test that reads zero after a
    // save knows the save has destroyed the rows it was given.
    explicit CCountingCaptions(int& alive) : m_alive(alive) { ++m_alive; }
    ~CCountingCaptions() override { --m_alive; }
    int Count() const override { return 1; }
    // The box's bottom and top rows, 0 and 3, take nothing themselves, so the ink falls on plaque
    // rows 1 and 2. With left column 1 and width 3, raster column 2 lands on plaque column 2, in
    // caption colour 1.
    CaptionBox Box(int) const override { return {0, 3, 1, 3, 1}; }
    bool ReadRow(int, std::int32_t, std::span<std::uint8_t> bytes) override
    {
        // 255 is no ink and 0 is ink. The span must hold at least two bytes, which the box's width
        // of 3 allows for.
        std::fill(bytes.begin(), bytes.end(), 255);
        bytes[1] = 0;
        return true;
    }

private:
    // Refers to the fixture's captionsAlive, so the fixture must outlive the object.
    int& m_alive;
};

// Sets up a program as it stands after a pass: the input, the engraved and the simulation image
// are open in their slots and neither result is saved yet. A test queues the file dialog's reply
// in answers before it calls a save and reads what the dialog was asked from requests. With no
// reply queued the dialog counts as cancelled.
class PlaqueSaves : public CWindowsTest {
public:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        CProgram& p = Program();
        p.Session.LoadSession(p.Folders, false);
        photo = WriteGray("Photo.bmp", 6, 2);
        BmpSpec spec;
        spec.width = 6;
        spec.height = 2;
        // A checkerboard: row 1 is 0 255 0 255 0 255 and row 2 the reverse. Neighbouring pixels
        // differ, so a mirrored, shifted or upside-down result shows up in the checks.
        WriteAll(p.Slots.TempPath("TMP___03.TMP"), MakeBmp(spec, [](int r, int j) {
                     return static_cast<std::uint8_t>((r + j) % 2 ? 255 : 0);
                 }));
        spec.bits = 24;
        WriteAll(p.Slots.TempPath("TMP___04.TMP"),
                 MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>(r * 30 + j); }));
        std::int16_t status = 0;
        p.Slots.OpenImage(p.InputSlot, photo, nv2::kOpenExisting, status);
        p.Slots.OpenImage(p.StageSlots[nv2::kStageEngraved], p.Slots.TempPath("TMP___03.TMP"), nv2::kOpenExisting,
                          status);
        p.Slots.OpenImage(p.StageSlots[nv2::kStageSimulation], p.Slots.TempPath("TMP___04.TMP"),
                          nv2::kOpenExisting, status);
        ASSERT_NE(p.StageSlots[nv2::kStageSimulation], 0);
        // The original stage shares the input's slot; no second file is opened for it.
        p.StageSlots[nv2::kStageOriginal] = p.InputSlot;
        p.ImageWidth = 6;
        p.ImageHeight = 2;
        p.ImageDpi = 300;
        PassEngine();
        // State 1 stands for a result not yet saved; a successful save turns it into 2, which the
        // tests use to tell the two apart.
        p.Engine->Results.EngravedState = 1;
        p.Engine->Results.SimState = 1;
        fs::create_directories(data.File("out"));
        // The caption's colour number picks the entry, so the fixture's colour-1 caption is drawn
        // with 0x00102030.
        inputs.CaptionColours = {0x00405060u, 0x00102030u};
        // Each call makes a fresh rows object and hands its ownership over through the reference.
        // The rasterised counter tells whether a save got as far as making captions, and
        // captionsAlive whether it let go of them.
        inputs.RasterizeCaptions = [this](std::unique_ptr<IPlaqueCaptionRows>& c, std::string&) {
            ++rasterised;
            c = std::make_unique<CCountingCaptions>(captionsAlive);
            return true;
        };
    }

    nv2::PassResults& States() { return Program().Engine->Results; }

    // Holds after a successful save as well as after a failed one: the caption rows are destroyed,
    // the work image is gone, and neither the output folder nor the temporary folder holds a work
    // file.
    void ExpectNothingLeft()
    {
        EXPECT_EQ(captionsAlive, 0);
        EXPECT_FALSE(fs::exists(Program().Slots.TempPath("TMP___06.TMP")));
        // The temporary folder is found by taking the folder part of the path for a made-up name.
        for (const std::string& folder : {data.File("out"), FolderOfPath(Program().Slots.TempPath("X"))})
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string name = e.path().filename().string();
                EXPECT_EQ(name.find(".~"), std::string::npos) << name;
                // Searching backwards from position 0 can match only at the start, so this tests
                // for a leading CTMP, while the check above finds its mark anywhere in the name.
                EXPECT_EQ(name.rfind("CTMP", 0), std::string::npos) << name;
            }
    }

    // A save that did not happen: the folder holds only the old file, the
    // plaque still counts as unsaved, the image folder is the one before.
    void ExpectUnsaved(const std::string& folder, const std::string& imageFolderBefore)
    {
        // The folder given must have held nothing but keep.bmp, or this check fails for reasons
        // unrelated to the save.
        for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().filename(), "keep.bmp");
        EXPECT_EQ(States().EngravedState, 1);
        EXPECT_EQ(States().SimState, 1);
        EXPECT_EQ(States().EngravedFileSize, 0);
        EXPECT_EQ(Program().Session.ImageFolder, imageFolderBefore);
        ExpectNothingLeft();
    }

    // Left unresized with the caption maker set; tests change only what they need. Clearing
    // RasterizeCaptions gives a plaque without captions.
    PlaqueFinishInputs inputs;
    int rasterised = 0;
    int captionsAlive = 0;
};

}  // namespace

TEST_F(PlaqueSaves, SaveEngravedWritesTheOneBitPlaqueAndRecordsIt)
{
    const std::string out = data.File("out/plaque.bmp");
    answers.push_back(out);
    // No replies are scripted because no message is expected; the count of calls is checked after
    // the save.
    CMsgBoxScript boxes;
    ASSERT_TRUE(SaveEngravedPlaque(inputs));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].title, "Specify Name of Engraved Image to be Saved");
    EXPECT_EQ(requests[0].defaultExt, "bmp");
    EXPECT_EQ(requests[0].initDir, Program().Session.ImageFolder.empty() ? "" : requests[0].initDir);
    EXPECT_EQ(boxes.Calls().size(), 0u);
    const std::vector<std::uint8_t> b = ReadAll(out);
    // 62 bytes come before the pixels: 14 of file header, 40 of info header and 8 for the two
    // palette entries. A row of 6 one-bit pixels is padded to 4 bytes, so two rows make 70 in
    // total.
    ASSERT_EQ(b.size(), 62u + 4 * 2);
    EXPECT_EQ(nv::GetU32(b.data() + 10), 62u);
    EXPECT_EQ(nv::GetU16(b.data() + 28), 1u);
    // Offset 38 is the BMP header's horizontal resolution in pixels per metre.
    EXPECT_EQ(nv::GetI32(b.data() + 38), 11806);
    // Row 1: pixels (1 + j) odd are white; the colour-1 caption burns column 2.
    EXPECT_EQ(b[62], 0x14);   // 0 0 0 1 0 1 -> 000101 00
    EXPECT_EQ(States().EngravedState, 2);
    EXPECT_EQ(States().EngravedName, out);
    EXPECT_EQ(States().EngravedFileSize, 70);
    // The image folder follows the saved file and keeps its trailing slash.
    EXPECT_EQ(Program().Session.ImageFolder, data.File("out/"));
    EXPECT_EQ(rasterised, 1);
    ExpectNothingLeft();
}

TEST_F(PlaqueSaves, TheMirrorQuestionAndMinimizeMessages)
{
    const std::string question =
        "     Processing parameters indicate that this Engraved Image should be flipped Left to Right before being "
        "engraved.   The engraving material is  \"CHERRY\"\r\n\r\n     Do you want the Engraved Image flipped ";
    // The material is trimmed and put in capitals before it is quoted, so both spellings give
    // CHERRY. Only the ending depends on whether the plaque is built for the display or for a
    // file.
    EXPECT_EQ(PlaqueMirrorQuestion(" Cherry  ", PlaqueBuild::Display), question + "in the following display  ?");
    EXPECT_EQ(PlaqueMirrorQuestion("Cherry", PlaqueBuild::File), question + "when it is saved to disk ?");

    CProgram& p = Program();
    // Without the mirror switch nothing is asked and nothing mirrored.
    {
        CMsgBoxScript boxes;
        EXPECT_FALSE(PlaqueMirrorDecision(PlaqueBuild::File));
        EXPECT_EQ(boxes.Calls().size(), 0u);
    }
    // The switches here are numbers, with -1 for on.
    p.Engine->Work.MirrorFlag = -1;
    {
        // Replies are used in the order of the calls: Yes goes to the file question and No to the
        // display question.
        CMsgBoxScript boxes {IDYES, IDNO};
        EXPECT_TRUE(PlaqueMirrorDecision(PlaqueBuild::File));
        EXPECT_FALSE(PlaqueMirrorDecision(PlaqueBuild::Display));
        ASSERT_EQ(boxes.Calls().size(), 2u);
        EXPECT_EQ(boxes.Calls()[0].text, question + "when it is saved to disk ?");
        EXPECT_EQ(boxes.Calls()[0].caption, "Flip the Image Left to Right ?");
        // The low four bits of a message box type hold its set of buttons; the mask drops icon and
        // default-button bits.
        EXPECT_EQ(boxes.Calls()[0].type & 0xF, NvMb::YesNo);
        EXPECT_EQ(boxes.Calls()[1].text, question + "in the following display  ?");
    }
    // Minimize Cautionary Messages: the display is not mirrored, the file is.
    p.Session.MinimizeMessages = -1;
    {
        CMsgBoxScript boxes;
        EXPECT_FALSE(PlaqueMirrorDecision(PlaqueBuild::Display));
        EXPECT_TRUE(PlaqueMirrorDecision(PlaqueBuild::File));
        EXPECT_EQ(boxes.Calls().size(), 0u);
    }
    // ... and the saved file is the mirrored plaque.
    const std::string out = data.File("out/mirrored.bmp");
    answers.push_back(out);
    // The results window's save, used below as the reference, draws no captions, so the plaque
    // must have none for the two files to match byte for byte. The mirror switch and the minimized
    // messages set above are still on, so the save mirrors without asking.
    inputs.RasterizeCaptions = nullptr;
    ASSERT_TRUE(SaveEngravedPlaque(inputs));
    ResultSaveRequest r;
    r.Kind = ResultImage::Engraved;
    r.SourceSlot = p.StageSlots[nv2::kStageEngraved];
    r.Path = data.File("out/results.bmp");
    r.Dpi = 300;
    r.Mirror = true;
    std::int64_t size = 0;
    ASSERT_TRUE(WriteResultImage(p.Slots, r, size));
    EXPECT_EQ(ReadAll(out), ReadAll(r.Path));
}

TEST_F(PlaqueSaves, TheInputsOwnNameIsRefusedInAnyLetterCase)
{
    // The second name differs only in letter case and the third also goes through another folder
    // and back. Both must count as the input's own file, even where the file system tells upper
    // from lower case.
    for (const std::string& name : {photo, data.File("PHOTO.BMP"), data.File("out/../photo.Bmp")}) {
        answers.push_back(name);
        CMsgBoxScript boxes {IDOK};
        const std::vector<std::uint8_t> before = ReadAll(photo);
        EXPECT_FALSE(SaveEngravedPlaque(inputs)) << name;
        ASSERT_EQ(boxes.Calls().size(), 1u) << name;
        EXPECT_EQ(boxes.Calls()[0].text, "The Engraved Image cannot be given the same name as the Original Image");
        EXPECT_EQ(boxes.Calls()[0].caption, "Original Image Already Has This Name !");
        EXPECT_EQ(ReadAll(photo), before);
    }
    answers.push_back(data.File("photo.bmp"));
    {
        CMsgBoxScript boxes {IDOK};
        EXPECT_FALSE(SaveSimulationPlaque(inputs));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text,
                  "The Simulation Image cannot be given the same name as the Original Image");
    }
    EXPECT_EQ(States().EngravedState, 1);
    EXPECT_EQ(States().SimState, 1);
    EXPECT_EQ(States().EngravedName, "");
    ExpectNothingLeft();
}

TEST_F(PlaqueSaves, AnExistingFileIsReplacedOnlyAfterYesAndNoIsTheDefault)
{
    const std::string out = data.File("out/old.bmp");
    const std::vector<std::uint8_t> old {'o', 'l', 'd'};
    WriteAll(out, old);
    const std::string question = "The File " + out + " already exists.  Do you want to overwrite this existing file?";
    {
        answers.push_back(out);
        CMsgBoxScript boxes {IDNO};
        EXPECT_FALSE(SaveEngravedPlaque(inputs));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, question);
        EXPECT_EQ(boxes.Calls()[0].caption, "File Already Exists");
        // The second button of a Yes/No box is No, so pressing Enter without reading keeps the old
        // file.
        EXPECT_EQ(boxes.Calls()[0].type & NvMb::DefButtonMask, NvMb::DefButton2);
        EXPECT_EQ(ReadAll(out), old);
        EXPECT_EQ(States().EngravedState, 1);
    }
    {
        answers.push_back(out);
        CMsgBoxScript boxes {IDYES};
        // The simulation save goes to the same old file, still there after the No above. Its rows
        // are 18 bytes plus 2 of padding, hence 54 + 20 * 2 = 94 bytes, and the engraved state
        // must not move with it.
        EXPECT_TRUE(SaveSimulationPlaque(inputs));
        EXPECT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(ReadAll(out).size(), 54u + 20 * 2);
        EXPECT_EQ(States().SimState, 2);
        EXPECT_EQ(States().EngravedState, 1);
    }
    // An existing empty file is replaced without a question.
    const std::string empty = data.File("out/empty.bmp");
    WriteAll(empty, {});
    answers.push_back(empty);
    CMsgBoxScript boxes;
    EXPECT_TRUE(SaveEngravedPlaque(inputs));
    EXPECT_EQ(boxes.Calls().size(), 0u);
    EXPECT_EQ(ReadAll(empty).size(), 70u);
    ExpectNothingLeft();
}

TEST_F(PlaqueSaves, CancelAndFailuresLeaveTheStateAndTheOldFile)
{
    const std::string before = Program().Session.ImageFolder;
    // Cancel in the dialog: nothing said, nothing written, captions gone.
    {
        CMsgBoxScript boxes;
        // Nothing was pushed to answers, which is how the dialog is cancelled here.
        EXPECT_FALSE(SaveEngravedPlaque(inputs));
        EXPECT_FALSE(SaveSimulationPlaque(inputs));
        EXPECT_EQ(boxes.Calls().size(), 0u);
        // Captions are made before the dialog opens, so both cancelled saves made them once and
        // had to destroy them again.
        EXPECT_EQ(rasterised, 2);
    }
    // Captions that cannot be made: reported, no dialog.
    inputs.RasterizeCaptions = [](std::unique_ptr<IPlaqueCaptionRows>&, std::string& error) {
        error = "no room";
        return false;
    };
    {
        CMsgBoxScript boxes {IDOK};
        // The number of dialogs so far; it must not grow, because a caption failure ends the save
        // before a name is asked for.
        const std::size_t asked = requests.size();
        EXPECT_FALSE(SaveEngravedPlaque(inputs));
        EXPECT_EQ(requests.size(), asked);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, "no room");
        EXPECT_EQ(boxes.Calls()[0].caption, kCaptionFailedTitle);
    }
    inputs.RasterizeCaptions = nullptr;
    // An old file the failed saves below must leave as it is.
    fs::create_directories(data.File("kept"));
    // Kept in a folder of its own because ExpectUnsaved accepts no other file beside keep.bmp.
    const std::string target = data.File("kept/keep.bmp");
    WriteAll(target, {'o', 'l', 'd'});
    // A write error part way (the file size limit cuts the file short).
    for (int kind = 0; kind < 2; ++kind) {
        answers.push_back(target);
        // Yes answers the overwrite question, OK closes the failure message.
        CMsgBoxScript boxes {IDYES, IDOK};
        struct sigaction ignore {}, previous {};
        // Going past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write returns an error instead, and that is the path under test.
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previous);
        rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Below both file sizes, 70 for the engraved plaque and 94 for the simulation, so either
        // save is cut short. Only the soft limit is lowered, which lets the process raise it again
        // afterwards.
        small.rlim_cur = 60;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is held in a variable so that the limit and the signal action, which apply to
        // the whole process, are put back before anything is checked.
        const bool saved_ok = kind == 0 ? SaveEngravedPlaque(inputs) : SaveSimulationPlaque(inputs);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::sigaction(SIGXFSZ, &previous, nullptr);
        EXPECT_FALSE(saved_ok);
        ASSERT_EQ(boxes.Calls().size(), 2u);
        EXPECT_EQ(boxes.Calls()[1].caption, "Image Not Saved");
        EXPECT_EQ(ReadAll(target), (std::vector<std::uint8_t> {'o', 'l', 'd'}));
    }
    // A folder that is a file.
    answers.push_back(data.File("out/plaque.bmp/x.bmp"));
    // A plain file now stands where the chosen path needs a folder, so x.bmp cannot be created.
    WriteAll(data.File("out/plaque.bmp"), {'x'});
    {
        CMsgBoxScript boxes {IDYES, IDOK};
        EXPECT_FALSE(SaveEngravedPlaque(inputs));
        EXPECT_EQ(boxes.Calls().back().caption, "Image Not Saved");
    }
    fs::remove(data.File("out/plaque.bmp"));
    ExpectUnsaved(data.File("kept"), before);
}

TEST_F(PlaqueSaves, AFolderThatTakesNoNewFileKeepsTheStateAndTheOldFile)
{
    // Root is not held back by folder permissions, so the read-only folder would not stop the save
    // if the test ran with root's rights.
    NV_RUN_UNPRIVILEGED();
    const std::string before = Program().Session.ImageFolder;
    const std::string locked = data.File("locked");
    fs::create_directories(locked);
    const std::string target = data.File("locked/keep.bmp");
    WriteAll(target, {'o', 'l', 'd'});
    ::chmod(locked.c_str(), 0555);
    // Restores write permission even when an ASSERT below returns early; otherwise the folder's
    // contents could not be deleted.
    struct Unlock {
        std::string folder;
        ~Unlock() { ::chmod(folder.c_str(), 0755); }
    } unlock {locked};
    for (int kind = 0; kind < 2; ++kind) {
        answers.push_back(target);
        CMsgBoxScript boxes {IDYES, IDOK};
        EXPECT_FALSE(kind == 0 ? SaveEngravedPlaque(inputs) : SaveSimulationPlaque(inputs));
        ASSERT_EQ(boxes.Calls().size(), 2u);
        EXPECT_EQ(boxes.Calls()[1].caption, "Image Not Saved");
        EXPECT_EQ(boxes.Calls()[1].text, "The File " + target +
                                             " could not be written: the folder may not be written.  The image has "
                                             "not been saved.");
        EXPECT_EQ(ReadAll(target), (std::vector<std::uint8_t> {'o', 'l', 'd'}));
    }
    // Runs while the folder is still locked; mode 0555 allows listing it.
    ExpectUnsaved(locked, before);
}

TEST_F(PlaqueSaves, SaveSimulationTakesTheCanvasOnceResized)
{
    CProgram& p = Program();
    BmpSpec spec;
    spec.width = 9;
    spec.height = 3;
    spec.bits = 24;
    // The canvas is 7 throughout and of another size than the stage image, so both the file's size
    // and its untouched pixels show which image was saved.
    WriteAll(p.Slots.TempPath("TMP___05.TMP"), MakeBmp(spec, [](int, int) { return std::uint8_t(7); }));
    std::int16_t status = 0;
    p.Slots.OpenImage(p.StageSlots[nv2::kStagePlaqueCanvas], p.Slots.TempPath("TMP___05.TMP"), nv2::kOpenExisting,
                      status);
    // Resized makes the save read the plaque canvas instead of the simulation stage; the layout is
    // given the canvas's own 9 x 3 size.
    inputs.Resized = true;
    inputs.Layout.Width = 9;
    inputs.Layout.Height = 3;
    const std::string out = data.File("out/canvas.bmp");
    answers.push_back(out);
    ASSERT_TRUE(SaveSimulationPlaque(inputs));
    EXPECT_EQ(requests.back().title, "Specify Name of Simulation Image to be Saved");
    const std::vector<std::uint8_t> b = ReadAll(out);
    // 9 pixels take 27 bytes, padded to 28 a row.
    ASSERT_EQ(b.size(), 54u + 28 * 3);
    // Row 1, pixel 2 is the caption (colour 1, 0x00102030 as blue, green, red).
    EXPECT_EQ(b[54 + 3], 0x10);
    EXPECT_EQ(b[54 + 4], 0x20);
    EXPECT_EQ(b[54 + 5], 0x30);
    // The first byte of pixel 3, where the caption has no ink, keeps the canvas value.
    EXPECT_EQ(b[54 + 6], 7);
    EXPECT_EQ(States().SimName, out);
    EXPECT_EQ(States().SimFileSize, static_cast<std::int64_t>(b.size()));
    ExpectNothingLeft();
}

TEST_F(PlaqueSaves, TheDisplayBuildDrawsThePlaqueAndLeavesNoFile)
{
    CPictureBox plaque, binary;
    // Sizes are in twips, 15 to a pixel, so the box is 90 x 30 pixels.
    CForm::SetTwipsRect(&plaque, {0, 0, 90 * 15, 30 * 15});
    // Columns run from 1 to 6 and rows from 2 at the top to 1 at the bottom, matching a plaque
    // whose row 1 is lowest. The width of 5 checked below is 6 - 1, so the scale has been carried
    // over to the other box.
    plaque.Scale(1, 2, 6, 1);
    Program().Engine->Work.MirrorFlag = -1;
    Program().Session.MinimizeMessages = -1;     // not mirrored on the screen
    CMsgBoxScript boxes;
    ASSERT_TRUE(BuildEngravedDisplay(inputs, binary, plaque));
    EXPECT_EQ(boxes.Calls().size(), 0u);
    EXPECT_EQ(CForm::TwipsRect(&binary).width, CForm::TwipsRect(&plaque).width);
    const QImage shown = binary.Image();
    ASSERT_FALSE(shown.isNull());
    // A 6 x 2 plaque fitted into 90 x 30 pixels: 15 pixels a plaque pixel.
    // Top row = plaque row 2: pixel j is white where (2 + j) is odd.
    for (int j = 1; j <= 6; ++j)
        EXPECT_EQ(qGray(shown.pixel((j - 1) * 15 + 7, 7)), (2 + j) % 2 ? 255 : 0) << j;
    // Bottom row = plaque row 1: column 2 is the caption's ink (black).
    EXPECT_EQ(qGray(shown.pixel(15 + 7, 22)), 0);
    EXPECT_EQ(binary.ScaleWidth(), 5);
    // The slot used for the built plaque is given back once the picture is drawn, and showing it
    // does not count as saving it.
    EXPECT_EQ(Program().StageSlots[nv2::kStagePlaqueEngraved], 0);
    EXPECT_EQ(States().EngravedState, 1);
    ExpectNothingLeft();
}

TEST_F(PlaqueSaves, ADisplayBuildThatCannotWriteIsReportedAndLeavesNothing)
{
    CPictureBox plaque, binary;
    CForm::SetTwipsRect(&plaque, {0, 0, 90 * 15, 30 * 15});
    CMsgBoxScript boxes {IDOK};
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Less than the 62 bytes that come before the pixels, so the build fails before a single row
    // is complete.
    small.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool built = BuildEngravedDisplay(inputs, binary, plaque);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(built);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Engraved Plaque Not Made");
    // A failed build must also leave the stage slot at 0, as a successful one does.
    EXPECT_EQ(Program().StageSlots[nv2::kStagePlaqueEngraved], 0);
    EXPECT_EQ(States().EngravedState, 1);
    ExpectNothingLeft();
}
