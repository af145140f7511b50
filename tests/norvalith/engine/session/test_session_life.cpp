// The session's life: new session from the environment, opening image and
// parameter files, the parameter sets, closing with and without the save
// prompt, cloning, the session key of its temporary files, and the path
// helpers.
#include "SessionFixtures.h"

#include "CStringTable.h"
#include "CView.h"
#include "NvModuleFolder.h"
#include "NvPathHelpers.h"
#include "ParameterSetFixtures.h"

#include <cstring>

namespace {

// A histogram of a picture with levels 20..220 in equal numbers.
void FlatHistogram(CLevelTable& h)
{
    // 201 levels of 100 counts make 20100 in total. The tests that use this histogram expect auto
    // levels of 22 and 218, so two levels, or 200 counts, fall away at either end. Changing the
    // range or the count here moves those expected numbers.
    h.Reset();
    for (int v = 20; v <= 220; ++v) h.m_anEntry[v] = 100;
}

// A parameter set whose burn intensity is linear in power and speed.
CParameterSet PlainMaterialSet()
{
    // The fields not named below keep the values FilledSet(2) gives them, the threshold among
    // them, which is why the tests compare with PlainMaterialSet().m_nThreshold and not with a
    // literal.
    CParameterSet s = FilledSet(2);
    s.m_nCalibCount = 0;
    s.m_fCalibBase = 1.0f;
    // Power 30 and maximum speed 20 are the figures of the machine that the Life fixture puts into
    // the environment, and both resolutions are 300 like its m_nDpi, so fitting this set to that
    // machine has nothing to change in them.
    s.m_fLaserPower = 30.0f;
    s.m_fPowerPercent = 50.0f;
    s.m_fMaxSpeed = 20.0f;
    s.m_fSpeedPercent = 50.0f;
    s.m_fImageDpi = 300.0f;
    s.m_fMachineDpi = 300.0f;
    s.m_fGamma = 1.0f;
    s.m_bColorAdjusted = 0;
    return s;
}

// Fixture whose environment holds one machine, one material and one default set. The base class
// has already made m_doc by the time a test body runs, and a session takes these values over in
// OnNewDocument; tests that skip that call copy the machine and the material into the session
// themselves.
class Life : public SessionTest {
protected:
    Life()
    {
        m_env.m_machine.m_strMake = "Make";
        m_env.m_machine.m_strModel = "Model";
        m_env.m_machine.m_fPower = 30.0f;
        m_env.m_machine.m_fMaxSpeed = 20.0f;
        m_env.m_machine.m_fSpotSize = 0.003f;
        m_env.m_machine.m_nDpi = 300;
        m_env.m_material.m_strName = "Cherry";
        // The material carries its set as Base64 text, and that set equals the default parameters.
        // A new session and one with the material applied therefore start out alike, and a test
        // that wants to see the material applied must first change a field.
        m_env.m_material.m_strData = PlainMaterialSet().ToBase64();
        m_env.m_defaultParameters = PlainMaterialSet();
    }
    // The content is of no interest, as the callers look just at whether the file is still there
    // after a close.
    void Touch(const std::string& path) { WriteAll(path, {1, 2, 3}); }
};

// A session whose image import is a stand-in that succeeds or fails.
class CSessionWithImport : public CNVDoc {
public:
    using CNVDoc::CNVDoc;
    // Reached through the virtual call in OnOpenDocument. It notes the path and reports the chosen
    // result without loading pixels, so the paths in these tests need not exist on disk.
    bool OpenImage(const std::string& path) override
    {
        m_strOpened = path;
        return m_bSucceed;
    }
    std::string m_strOpened;
    bool m_bSucceed = true;
};

}  // namespace

// Runs OnNewDocument once per view mode on a fresh session. The flags are set to a mix of 0 and 1,
// so that a value copied from the wrong environment field has a chance to show up.
TEST_F(Life, NewSessionTakesTheEnvironmentsDefaults)
{
    m_env.m_bShowProgress = 0;
    m_env.m_bAutoPreview = 1;
    m_env.m_bMaximizePower = 0;
    m_env.m_bShowMirror = 1;
    m_env.m_bAlwaysSaveImage = 1;
    m_env.m_bSplitWindow = 1;
    m_env.m_bHideLowerPanel = 0;
    // Pairs of view mode and expected lower panel. Modes 1 and 2 both open the parameter summary;
    // 0 and the out-of-range values 7 and -1 fall back to the information panel.
    const int panels[][2] = {{0, NV_PANEL_INFO}, {1, NV_PANEL_SUMMARY}, {2, NV_PANEL_SUMMARY}, {7, NV_PANEL_INFO},
                             {-1, NV_PANEL_INFO}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p[0]);
        m_env.m_nViewMode = p[0];
        CNVDoc doc(m_env, m_ui.Windows());
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(doc.m_nLowerPanel, p[1]);
        EXPECT_EQ(doc.m_machine.m_strModel, "Model");
        EXPECT_EQ(doc.m_material.m_strName, "Cherry");
        EXPECT_EQ(Bytes(doc.m_params), Bytes(PlainMaterialSet()));
        // Current and saved set start out equal and there is no session file's set, so a new
        // session has no parameter change to ask about on closing.
        EXPECT_EQ(Bytes(doc.m_savedParams), Bytes(doc.m_params));
        EXPECT_FALSE(doc.m_pFinalParams);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.m_bShowProgress, 0);
        EXPECT_EQ(doc.m_bAutoPreview, 1);
        EXPECT_EQ(doc.m_bMaximizePower, 0);
        EXPECT_EQ(doc.m_bShowMirror, 1);
        // The environment's m_bAlwaysSaveImage arrives in the session under another name,
        // m_bSaveImageWithSession.
        EXPECT_EQ(doc.m_bSaveImageWithSession, 1);
        EXPECT_EQ(doc.m_bSplitWindow, 1);
        EXPECT_EQ(doc.m_bHideLowerPanel, 0);
        EXPECT_EQ(doc.m_bSessionFile, 1);
        // The slider position has no source in the environment; 5 is the same start value that
        // Reset gives.
        EXPECT_EQ(doc.m_panes.m_nZoomSliderPos, 5);
    }
}

TEST_F(Life, NewSessionBringsTheToolbarInLine)
{
    m_ui.hasMainWindow = true;
    m_ui.hasSessionWindow = true;
    // A button state left over from an earlier session. OnNewDocument has to clear it, because the
    // new session does not start in Interactive Mode.
    m_ui.primaryChecks[NvCmd::InteractiveMode] = 1;
    m_env.m_bSplitWindow = 1;
    ASSERT_TRUE(m_doc->OnNewDocument());
    EXPECT_EQ(m_ui.primaryChecks[NvCmd::InteractiveMode], 0);
    EXPECT_EQ(m_ui.primaryChecks[NvCmd::SplitWindow], 1);
    EXPECT_TRUE(m_ui.toolbarShown.at(NvCmd::Pane2Original));
}

// The fields that Reset must restore are first given a value other than the expected one, so a
// field that Reset forgets fails its check. The three kept options are checked against the very
// values set here.
TEST_F(Life, ResetKeepsThreeOptions)
{
    CNVDoc& d = *m_doc;
    d.m_bSaveImageWithSession = 1;
    d.m_bShowProgress = 0;
    d.m_bHideLowerPanel = 1;
    d.m_bMaximizePower = 0;
    d.m_bSplitWindow = 1;
    d.m_panes.m_nZoomSliderPos = 80;
    d.m_bSessionFile = 0;
    d.m_nSourceBytes = 1;
    d.m_nHorzMinutes = 3;
    d.m_pFinalParams = std::make_unique<CParameterSet>();
    d.m_strExtractedImage = "x";
    d.m_panes.m_ptCursor = CNvPoint{4, 5};
    d.m_panes.m_dPaneScale[1] = 3.0;
    d.Reset();
    EXPECT_EQ(d.m_bSaveImageWithSession, 1);
    EXPECT_EQ(d.m_bShowProgress, 0);
    EXPECT_EQ(d.m_bHideLowerPanel, 1);
    // Maximize power returns to 1, not to 0, and the pane scale below returns to 1.0; a Reset that
    // merely zeroed the fields would fail here.
    EXPECT_EQ(d.m_bMaximizePower, 1);
    EXPECT_EQ(d.m_bSplitWindow, 0);
    EXPECT_EQ(d.m_panes.m_nZoomSliderPos, 5);
    EXPECT_EQ(d.m_bSessionFile, 1);
    EXPECT_EQ(d.m_nSourceBytes, 0);
    EXPECT_EQ(d.m_nHorzMinutes, 0);
    EXPECT_FALSE(d.m_pFinalParams);
    EXPECT_TRUE(d.m_strExtractedImage.empty());
    EXPECT_EQ(d.m_panes.m_ptCursor, CNvPoint{});
    EXPECT_EQ(d.m_panes.m_dPaneScale[1], 1.0);
}

// Decides what the current set is compared with on closing: the session file's set when there is
// one, otherwise the saved set. The modified flag is set in each case, so the cases without a
// prompt show that the flag alone does not cause one.
TEST_F(Life, ClosingAsksOnlyWhenTheParametersChanged)
{
    const CParameterSet a = FilledSet(1), b = FilledSet(2);
    // In the rows with hasFinal false the third set is not handed to the session; it just fills
    // the column. In the first row current and final are both a while saved is b, so comparing
    // with the wrong set would bring up a prompt.
    const struct {
        const char* what;
        bool hasFinal;
        CParameterSet current, saved, final;
        bool comments;
        bool prompts;
    } cases[] = {
        {"equal to the session file's set, saved set differs", true, a, b, a, false, false},
        {"never saved: equal to the saved set", false, a, a, b, false, false},
        {"only the comments changed", false, a, a, b, true, false},
        {"never saved: differs from the saved set", false, a, b, b, false, true},
        {"differs from the session file's set", true, a, a, b, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeSessionUi ui;
        CNVDoc doc(m_env, ui.Windows());
        doc.m_params = c.current;
        doc.m_savedParams = c.saved;
        if (c.hasFinal) doc.m_pFinalParams = std::make_unique<CParameterSet>(c.final);
        if (c.comments) doc.m_strComments = "new comment";
        doc.SetModifiedFlag(true);
        // No lets the close go through in the cases that prompt. In the others the answer stays
        // unused, and the empty message list shows that nobody asked.
        ui.answers = {IDNO};
        EXPECT_TRUE(doc.OnCloseDocument());
        EXPECT_EQ(ui.messages.size(), c.prompts ? 1u : 0u);
        EXPECT_TRUE(doc.IsClosed());
    }
}

// Three attempts to close the same session, answered Cancel, Yes and No. The files must outlive
// the first two, since the session goes on using them.
TEST_F(Life, CancellingTheSavePromptKeepsTheSessionAndItsFiles)
{
    CNVDoc& d = *m_doc;
    d.SetTitle("Norvalith3-1");
    // Two different sets and no session file's set: this difference is what makes the close ask at
    // all.
    d.m_params = FilledSet(1);
    d.m_savedParams = FilledSet(2);
    const std::string gray = d.GetTempFilePath(TEMP_GRAY);
    const std::string extracted = m_dir.File("__session.jpg");
    Touch(gray);
    Touch(extracted);
    d.m_strExtractedImage = extracted;

    m_ui.answers = {IDCANCEL};
    EXPECT_FALSE(d.OnCloseDocument());
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "Save changes to Norvalith3-1?");
    // The type also carries bits for icons and the like, so the buttons are compared under their
    // mask.
    EXPECT_EQ(m_ui.messages[0].type & NvMb::ButtonsMask, NvMb::YesNoCancel);
    EXPECT_FALSE(d.IsClosed());
    EXPECT_TRUE(FileExists(gray));
    EXPECT_TRUE(FileExists(extracted));

    // Yes, then the save dialog is cancelled: still open.
    m_ui.answers = {IDYES};
    EXPECT_FALSE(d.OnCloseDocument());
    // Counted over both attempts so far: the Cancel before did not get as far as the save dialog,
    // and the Yes opened it once. The proposed file name is the session's title.
    ASSERT_EQ(m_ui.prompts.size(), 1u);
    EXPECT_EQ(m_ui.prompts[0].strFileName, "Norvalith3-1");
    EXPECT_FALSE(d.IsClosed());

    // No: the session closes, its temporary files and the extracted image go,
    // other sessions' files stay.
    const std::string other = m_env.GetTempFilePath(TEMP_GRAY, d.GetSessionId() + 1000, true);
    // The same kind of temporary file under an id 1000 higher. It would be lost if the clean-up
    // went by the file kind and not by the session's own id.
    Touch(other);
    m_ui.answers = {IDNO};
    EXPECT_TRUE(d.OnCloseDocument());
    EXPECT_TRUE(d.IsClosed());
    // The total over all three attempts, so the two refused closes did not close the window
    // either.
    EXPECT_EQ(m_ui.windowsClosed, 1);
    EXPECT_FALSE(FileExists(gray));
    EXPECT_FALSE(FileExists(extracted));
    EXPECT_TRUE(FileExists(other));
}

// An import either succeeds as a whole or leaves the session as it was: the current set, the saved
// set and the imported mark are all checked after each failure.
TEST_F(Life, FailedImportRestoresTheSetByteForByte)
{
    const CParameterSet before = FilledSet(5);     // padding bytes set too
    // 100 bytes that begin with the nine letters of the version-2 signature and are zero after
    // them. The signature is accepted, so it is the length that must stop the import.
    std::vector<std::uint8_t> prmShort(100, 0);
    std::memcpy(prmShort.data(), "NORVALITH", 9);
    std::vector<std::uint8_t> nvpHeaderOnly = {'N', 'V', 'P'};
    const struct {
        const char* what;
        std::string name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"missing file", "", {}},
        {"empty file", "empty.nvp", {}},
        {"unknown signature", "junk.nvp", std::vector<std::uint8_t>(453, 0x41)},
        {"version-2 file of the wrong length", "short.prm", prmShort},
        {"shorter than a signature", "tiny.nvp", nvpHeaderOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.messages.clear();
        m_doc->m_params = before;
        // Set to something other than the current set, so that a failed import which copies one
        // set over the other is noticed.
        m_doc->m_savedParams = FilledSet(6);
        m_doc->m_bImported = 0;
        // An empty name stands for the missing file: the path points to none.nvp, which is not
        // written in this test.
        m_doc->m_strParamPath = c.name.empty() ? m_dir.File("none.nvp") : m_dir.File(c.name);
        if (!c.name.empty()) WriteAll(m_doc->m_strParamPath, c.bytes);
        EXPECT_FALSE(m_doc->ImportParameters(true));
        EXPECT_EQ(Bytes(m_doc->m_params), Bytes(before));
        // Bytes gives a readable comparison of the values; the raw compare over the whole object
        // also takes in the padding between the fields.
        EXPECT_EQ(std::memcmp(&m_doc->m_params, &before, sizeof before), 0);
        EXPECT_EQ(Bytes(m_doc->m_savedParams), Bytes(FilledSet(6)));
        EXPECT_EQ(m_doc->m_bImported, 0);
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0].text, "ERROR: Importing Parameter Set Failed.");
        EXPECT_EQ(m_ui.messages[0].type, NvMb::Ok);
    }
}

// Follows a good import through its steps: read the file, put the session's machine figures in
// place of the file's, set the levels from the histogram, copy the result to the saved set, then
// show it in the status pane.
TEST_F(Life, ImportTakesTheFileFitsTheMachineAndMarksTheStatus)
{
    CParameterSet file = PlainMaterialSet();
    // Twice the power of the session's machine. The imported set must end up with 30, while the
    // threshold 77 shows that the other values do come from the file.
    file.m_fLaserPower = 60.0f;
    file.m_nThreshold = 77;
    const std::string path = m_dir.File("Deep Walnut.NVP");
    ASSERT_TRUE(file.ExportFile(path));
    m_doc->m_machine = m_env.m_machine;
    m_doc->m_material = m_env.m_material;
    m_doc->m_params = PlainMaterialSet();
    FlatHistogram(m_doc->m_histogram);
    m_doc->m_strParamPath = path;

    ASSERT_TRUE(m_doc->ImportParameters(true));
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "Parameters Imported Successfully!");
    const CParameterSet& p = m_doc->m_params;
    EXPECT_EQ(p.m_nThreshold, 77);
    EXPECT_EQ(p.m_fLaserPower, 30.0f);              // the session's machine
    EXPECT_EQ(m_doc->m_bImported, 1);
    EXPECT_EQ(p.m_nBlack, 22);                      // auto levels of the histogram
    EXPECT_EQ(p.m_nWhite, 218);
    // The saved set is taken after the machine and the levels have been worked in. Were it taken
    // straight from the file, the session would count as changed right after the import.
    EXPECT_EQ(Bytes(m_doc->m_savedParams), Bytes(p));
    EXPECT_EQ(m_ui.status[3], "Cherry ==> IMPORTED (deep walnut.nvp)");

    m_ui.messages.clear();
    // The argument decides about the success message. A second import with false does the same
    // work in silence.
    ASSERT_TRUE(m_doc->ImportParameters(false));
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(Life, AParameterFileOutOfTheRangesOpensWithANoteOfWhatChanged)
{
    // The fuzzers' file with a screen mix of INT_MIN: taken at 0, and the
    // note says so, after the success message when there is one.
    m_doc->m_strParamPath =
        std::string(NV_TEST_SOURCE_DIR) + "/tests/fuzz/corpus/parameter_files/repro-screen-mix-int-min.nvp";
    // The note has one heading and then the changed value with old and new number. The corpus file
    // must stay within the ranges in its other fields, or further lines would appear and this
    // exact text would no longer match.
    const std::string note =
        "Some values in the file lie outside the ranges the parameter panel allows. They have been brought into "
        "them:\n\n     Screen:  -2147483648  ->  0";
    ASSERT_TRUE(m_doc->ImportParameters(false));
    EXPECT_EQ(m_doc->m_params.m_nScreenMix, 0);
    // With false there is no success message, but the note still comes: it tells of changed values
    // and does not depend on that argument.
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, note);
    EXPECT_EQ(m_ui.messages[0].type, NvMb::Ok | NvMb::IconInformation);

    m_ui.messages.clear();
    ASSERT_TRUE(m_doc->ImportParameters(true));
    ASSERT_EQ(m_ui.messages.size(), 2u);
    EXPECT_EQ(m_ui.messages[0].text, "Parameters Imported Successfully!");
    EXPECT_EQ(m_ui.messages[1].text, note);
}

// Walks OnOpenDocument through its outcomes: the image opens, the image fails but a parameter file
// is there, neither can be opened, and a session file that cannot be read. Each of the first three
// blocks has a session and windows of its own.
TEST_F(Life, OpeningImageOrParameterFile)
{
    {
        SCOPED_TRACE("image");
        CFakeSessionUi ui;
        CSessionWithImport doc(m_env, ui.Windows());
        ASSERT_TRUE(doc.OnNewDocument());
        // The material asks for colour adjustment and a threshold of 140. The threshold must
        // arrive in the session, while the flag stays as the session has it, which is why the two
        // differ on that flag.
        doc.m_material.m_strData = [] {
            CParameterSet s = PlainMaterialSet();
            s.m_bColorAdjusted = 1;
            s.m_nThreshold = 140;
            return s.ToBase64();
        }();
        doc.m_params.m_bColorAdjusted = 0;
        // OnNewDocument sets this to 1, so it must be cleared after that call. With 0 the path is
        // treated as an image or parameter file, not as a session file.
        doc.m_bSessionFile = 0;
        doc.m_strImagePath = "/photos/p.tif";
        EXPECT_TRUE(doc.OnOpenDocument(doc.m_strImagePath));
        EXPECT_EQ(doc.m_strOpened, "/photos/p.tif");
        EXPECT_EQ(doc.m_params.m_nThreshold, 140);      // the material applied
        EXPECT_EQ(doc.m_params.m_bColorAdjusted, 0);    // but this flag kept
        EXPECT_EQ(doc.m_savedParams.m_nThreshold, 140);
        // Modified although current and saved set agree, because a newly opened image is itself
        // something to save.
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.status[3], "Cherry");
    }
    {
        SCOPED_TRACE("image fails, parameter file instead");
        CFakeSessionUi ui;
        CSessionWithImport doc(m_env, ui.Windows());
        ASSERT_TRUE(doc.OnNewDocument());
        doc.m_bSucceed = false;
        doc.m_bSessionFile = 0;
        // Both paths are set. The image is refused, and because the parameter file can be imported
        // instead, no error message is shown.
        doc.m_strImagePath = "/photos/locked.tif";
        doc.m_strParamPath = m_dir.File("p.nvp");
        ASSERT_TRUE(PlainMaterialSet().ExportFile(doc.m_strParamPath));
        EXPECT_TRUE(doc.OnOpenDocument(doc.m_strParamPath));
        EXPECT_EQ(doc.m_bImported, 1);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(ui.messages.empty());
    }
    {
        SCOPED_TRACE("nothing opens");
        CFakeSessionUi ui;
        CSessionWithImport doc(m_env, ui.Windows());
        ASSERT_TRUE(doc.OnNewDocument());
        doc.m_bSucceed = false;
        doc.m_bSessionFile = 0;
        doc.m_strImagePath = "/photos/locked.tif";
        // The call still returns true here. What tells this case from a success is the warning and
        // the modified flag that stays off.
        EXPECT_TRUE(doc.OnOpenDocument(doc.m_strImagePath));
        EXPECT_FALSE(doc.IsModified());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text,
                  "ERROR:  Error opening image. The image may be opened by another program...Please try again.");
        EXPECT_EQ(ui.messages[0].type, NvMb::Ok | NvMb::IconWarning);
    }
    {
        SCOPED_TRACE("a session file that cannot be read");
        // For session files failure is told by the return value, both for a file that is missing
        // and for one that is there but empty.
        EXPECT_FALSE(m_doc->OnOpenDocument(m_dir.File("missing.nvs")));
        m_doc->m_bLoadFailed = 1;
        WriteAll(m_dir.File("empty.nvs"), {});
        EXPECT_FALSE(m_doc->OnOpenDocument(m_dir.File("empty.nvs")));
    }
}

// A photo that came in is unsaved work until a session file is written or
// read: closing asks about it although the photo's material made the saved
// set equal to the current one; a mail copy is no save of it.
TEST_F(Life, ANewPhotoIsUnsavedWorkUntilTheSessionFileIsWritten)
{
    CFakeSessionUi ui;
    CSessionWithImport doc(m_env, ui.Windows());
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetTitle("Norvalith3-4");
    EXPECT_FALSE(doc.HasUnsavedWork());
    doc.m_bSessionFile = 0;
    doc.m_strImagePath = "/photos/p.tif";
    ASSERT_TRUE(doc.OnOpenDocument(doc.m_strImagePath));
    // The two questions differ: ParametersChanged compares parameter sets, HasUnsavedWork also
    // takes in the photo. Closing has to go by the second, or a freshly opened photo would be
    // dropped without a word.
    EXPECT_FALSE(doc.ParametersChanged());
    EXPECT_TRUE(doc.HasUnsavedWork());

    // A clone of it has the same unsaved photo.
    CNVDoc clone(m_env);
    // The clone has never opened an image itself, so its unsaved state can only have come across
    // with the copy.
    clone.CopySessionFrom(doc);
    EXPECT_TRUE(clone.HasUnsavedWork());

    // The mail copy leaves it unsaved.
    ui.hasMail = true;
    doc.OnFileSendMail();
    ASSERT_EQ(ui.mailed.size(), 1u);
    EXPECT_TRUE(doc.HasUnsavedWork());

    // Closing asks (No keeps it open here: Cancel).
    ui.answers = {IDCANCEL};
    EXPECT_FALSE(doc.OnCloseDocument());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Save changes to Norvalith3-4?");

    // Written to a session file: nothing left to ask about.
    ASSERT_TRUE(doc.OnSaveDocument(m_dir.File("p.nvs")));
    EXPECT_FALSE(doc.HasUnsavedWork());
    // The prompt from the cancelled close is still in the list and must go before the list can
    // show that the next close is silent.
    ui.messages.clear();
    EXPECT_TRUE(doc.OnCloseDocument());
    EXPECT_TRUE(ui.messages.empty());
}

// Covers the two ways a set is put back, from the material and from what was saved. Both end with
// auto levels from the histogram, so black and white come out as 22 and 218 whatever the source
// set held.
TEST_F(Life, MaterialAutoLevelsAndRestoringTheSavedSet)
{
    CNVDoc& d = *m_doc;
    ASSERT_TRUE(d.OnNewDocument());
    FlatHistogram(d.m_histogram);
    d.m_params.m_nThreshold = 1;
    d.ApplyMaterial(true);
    EXPECT_EQ(d.m_params.m_nThreshold, PlainMaterialSet().m_nThreshold);
    EXPECT_EQ(d.m_params.m_nBlack, 22);
    EXPECT_EQ(d.m_params.m_nWhite, 218);
    // (22 + 218) / 2 = 120. With a gamma other than 1 the middle level would not be the plain
    // midpoint.
    EXPECT_EQ(d.m_params.m_nMid, 120);           // gamma 1: the midpoint
    EXPECT_EQ(Bytes(d.m_savedParams), Bytes(d.m_params));

    // Without a session file the saved set is the source.
    d.m_params.m_nThreshold = 99;
    d.RestoreSavedParameters();
    EXPECT_EQ(d.m_params.m_nThreshold, PlainMaterialSet().m_nThreshold);

    // With one, its set comes back and also becomes the saved set, even when
    // the saved set changed since.
    CParameterSet read = PlainMaterialSet();
    read.m_nThreshold = 200;
    d.m_pFinalParams = std::make_unique<CParameterSet>(read);
    // Saved 3, current 4 and session file 200 are three different thresholds, so the result tells
    // which set was used. 200 in both sets afterwards means the session file's set won over the
    // saved one.
    d.m_savedParams.m_nThreshold = 3;
    d.m_params.m_nThreshold = 4;
    d.RestoreSavedParameters();
    EXPECT_EQ(d.m_params.m_nThreshold, 200);
    EXPECT_EQ(d.m_savedParams.m_nThreshold, 200);
    EXPECT_EQ(d.m_params.m_nBlack, 22);          // auto levels applied to the current set
}

TEST_F(Life, CloneKeepsTheThreeSetsButNotMaximizePower)
{
    CNVDoc& source = *m_doc;
    // Three different fills, so that a clone which mixes up two of the sets is caught.
    source.m_params = FilledSet(1);
    source.m_savedParams = FilledSet(2);
    source.m_pFinalParams = std::make_unique<CParameterSet>(FilledSet(3));
    source.m_machine = m_env.m_machine;
    source.m_material = m_env.m_material;
    // Set to 0 because the clone must come out with 1: this option is not copied but starts at its
    // default, as after Reset.
    source.m_bMaximizePower = 0;
    source.m_bSplitWindow = 1;
    source.m_panes.m_nPaneKind[1] = 3;
    // Both sizes are above 4294967295, the largest unsigned 32-bit number, so a copy through a
    // 32-bit variable would lose part of them.
    source.m_nSourceBytes = 7500000000LL;
    source.m_nOrigFileSize = 5000000000LL;
    source.m_nHorzMinutes = 4;
    source.m_dVertSeconds = 12.5;
    source.m_panes.m_nZoomSliderPos = 61;
    source.m_strImagePath = "/a/b.tif";

    CNVDoc clone(m_env);
    clone.CopySessionFrom(source);
    EXPECT_EQ(Bytes(clone.m_params), Bytes(FilledSet(1)));
    EXPECT_EQ(Bytes(clone.m_savedParams), Bytes(FilledSet(2)));
    ASSERT_TRUE(clone.m_pFinalParams);
    EXPECT_EQ(Bytes(*clone.m_pFinalParams), Bytes(FilledSet(3)));
    // Equal content at a different address: the clone owns its own set, and either session can be
    // closed or changed without touching the other's.
    EXPECT_NE(clone.m_pFinalParams.get(), source.m_pFinalParams.get());
    EXPECT_EQ(clone.m_machine.m_strModel, "Model");
    EXPECT_EQ(clone.m_material.m_strName, "Cherry");
    EXPECT_EQ(clone.m_bMaximizePower, 1);
    EXPECT_EQ(clone.m_bSplitWindow, 1);
    EXPECT_EQ(clone.m_panes.m_nPaneKind[1], 3);
    EXPECT_EQ(clone.m_nSourceBytes, 7500000000LL);
    EXPECT_EQ(clone.m_nOrigFileSize, 5000000000LL);
    EXPECT_EQ(clone.m_nHorzMinutes, 4);
    EXPECT_EQ(clone.m_dVertSeconds, 12.5);
    EXPECT_EQ(clone.m_panes.m_nZoomSliderPos, 61);
    EXPECT_EQ(clone.m_strImagePath, "/a/b.tif");
    // The clone gets its own id. With a shared one, both sessions would use the same temporary
    // files and closing one would delete them for the other.
    EXPECT_NE(clone.GetSessionId(), source.GetSessionId());
}

TEST_F(Life, TheSessionIdKeysTheTempFilesForLife)
{
    CNVDoc other(m_env);
    EXPECT_NE(other.GetSessionId(), m_doc->GetSessionId());
    EXPECT_EQ(m_doc->GetTempFilePath(TEMP_GRAY),
              m_env.m_strTempFolder + "/__G." + std::to_string(m_doc->GetSessionId()) + ".tmp");

    // Held by pointers so that one view can be destroyed in the middle of the test.
    auto first = std::make_unique<CView>();
    auto second = std::make_unique<CView>();
    m_doc->AddImagePane(first.get());
    m_doc->AddImagePane(second.get());
    // Two panes were added but the id is in the environment's list once.
    EXPECT_EQ(m_env.m_sessionIds, std::vector<int>{m_doc->GetSessionId()});
    EXPECT_EQ(m_doc->m_panes.m_pPaneView[0], first.get());
    EXPECT_EQ(m_doc->m_panes.m_pPaneView[1], second.get());
    EXPECT_EQ(m_doc->GetViews().size(), 2u);
    EXPECT_EQ(first->GetDocument(), m_doc.get());

    // A view that goes leaves its slot; the key stays the same.
    const std::string before = m_doc->GetTempFilePath(TEMP_ORIGINAL);
    first.reset();
    // The view takes itself out of the session when it is destroyed. Its slot becomes null and the
    // second view does not move up, as the slot index is what ties a view to its pane's rectangle
    // and image.
    EXPECT_EQ(m_doc->m_panes.m_pPaneView[0], nullptr);
    EXPECT_EQ(m_doc->GetViews().size(), 1u);
    EXPECT_EQ(m_doc->GetTempFilePath(TEMP_ORIGINAL), before);
}

// Pins the ids to the exact texts that the other tests here expect in messages and in the status
// pane, so a changed table entry fails under its own name too.
TEST_F(Life, TextsAreInTheProgramsStringTable)
{
    const CStringTable& t = CStringTable::App();
    EXPECT_EQ(t.Get(5086), "ERROR:  Error opening image. The image may be opened by another program...Please try again.");
    EXPECT_EQ(t.Get(5195), "IMPORTED");
    EXPECT_EQ(t.Get(5213), "ERROR: Importing Parameter Set Failed.");
    EXPECT_EQ(t.Get(5214), "Parameters Imported Successfully!");
    EXPECT_EQ(t.Get(5080), "Processing Image...");
    EXPECT_EQ(t.Get(5081), "Processing....Please Wait");
    EXPECT_EQ(t.Get(57344), "Norvalith");
}

TEST(SessionPaths, PathHelpers)
{
    // The extension is what follows the last dot of the whole path, or the whole path if it has no
    // dot. Name and folder split at the last forward slash; a backslash is an ordinary character.
    // The title is the name with every ".extension" taken out, so photo.tif.tif gives photo.
    const struct {
        const char* path;
        const char* extension;
        const char* name;
        const char* title;
        const char* folder;
        const char* folderSlash;
    } cases[] = {
        {"/home/me/photo.tif", "tif", "photo.tif", "photo", "/home/me", "/home/me/"},
        {"photo.tif.tif", "tif", "photo.tif.tif", "photo", "", ""},
        {"/a/b/archive.tar.gz", "gz", "archive.tar.gz", "archive.tar", "/a/b", "/a/b/"},
        {"/a/noext", "/a/noext", "noext", "noext", "/a", "/a/"},
        {"/a.dir/noext", "dir/noext", "noext", "noext", "/a.dir", "/a.dir/"},
        {"C:\\scans\\plaque.bmp", "bmp", "C:\\scans\\plaque.bmp", "C:\\scans\\plaque", "", ""},
        {"/x/.hidden", "hidden", ".hidden", "", "/x", "/x/"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        EXPECT_EQ(GetFileNamePart(c.path), c.name);
        EXPECT_EQ(GetFileTitlePart(c.path), c.title);
        EXPECT_EQ(GetFolderPart(c.path, false), c.folder);
        EXPECT_EQ(GetFolderPart(c.path, true), c.folderSlash);
    }
    // Removed occurrences do not join into new ones.
    EXPECT_EQ(GetFileTitlePart("a.t.tifif.tif"), "a.tif");

    CTempDir dir;
    const std::string file = dir.File("f.tmp");
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DeleteFileIfExists(file));
    WriteAll(file, {1});
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.Path().string()));    // a folder is no file
    EXPECT_TRUE(DeleteFileIfExists(file));
    EXPECT_FALSE(FileExists(file));

    // The folder comes without a closing slash, so callers put one in when they append a name. The
    // check finds this test program's own file there.
    const std::string module = NvProgramFolder();
    EXPECT_FALSE(module.empty());
    EXPECT_NE(module.back(), '/');
    EXPECT_TRUE(FileExists(module + "/nvtest_norvalith_engine_session"));

    CMachine m;
    // 39.6 is rounded to the nearest whole number; cutting off the decimals would give 39.
    m.m_fPower = 39.6f;
    EXPECT_EQ(FormatMachinePower(m), "40");
}
