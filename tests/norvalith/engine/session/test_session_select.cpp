// The session's Select Machine, Select Material and Export Parameters: what
// the dialogs are given (and in what buffers), what a confirmed choice
// changes, what a cancelled one leaves, and the parameter file written.
#include "SessionFixtures.h"

#include "NvPathHelpers.h"
#include "ParameterSetFixtures.h"

#include <cstring>

namespace {

// The one model's figures differ from the session machine that the fixture sets up and from the
// choices the tests make. A value found after a choice therefore shows its source: power is 25
// from the session, 30 from this database and 45 from the edited dialog.
const char kSelectMachines[] = R"(<?xml version="1.0" ?>
<NORVALITH-MACHINES VERSION="1">
    <MACHINE NAME="Corvo" DEFAULT="0" VERSION="db-2.0">
        <MODEL NAME="C1">
            <POWER VALUE="30" /><MAXSPEED VALUE="40" /><TURNTIME VALUE="0.05" /><SPOTSIZE VALUE="0.004" />
            <DPI VALUE="500" /><WATTS VALUE="2"><WATT VALUE="30" /><WATT VALUE="60" /></WATTS>
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
)";

// Gives a materials database with a single entry, Oak under Wood, holding the given text as its
// DATA. The text is spliced in unescaped, so it must hold no XML markup; Base64 meets that.
// Passing something that is no parameter set gives an entry that exists but cannot be applied.
std::string Materials(const std::string& oakData)
{
    return R"(<?xml version="1.0" ?>
<NORVALITH-MATERIALS VERSION="1">
    <MATERIAL-TYPE NAME="Wood">
        <MATERIAL NAME="Oak" DEFAULT="0" VERSION="1.1" IMAGE="Oak.bmp"><DATA>)" + oakData + R"(</DATA><BMP /></MATERIAL>
    </MATERIAL-TYPE>
</NORVALITH-MATERIALS>
)";
}

// A set whose burn intensity has no calibration, so machine changes
// rebalance power and speed plainly.
CParameterSet PlainSet(int k)
{
    // The tests pass a different k for each role (1 current, 2 saved, 5 the session's material, 7
    // Oak, 9 the dialog's own data), so a comparison shows which set ended up where.
    CParameterSet s = FilledSet(k);
    s.m_nCalibCount = 0;
    s.m_fCalibBase = 1.0f;
    s.m_fPowerPercent = 50.0f;
    s.m_fSpeedPercent = 50.0f;
    s.m_fGamma = 1.0f;
    return s;
}

// Starts each test with both databases on disk and a session whose machine and material are in
// neither of them. A lookup by the session's old names would therefore find nothing, and anything
// that matches a database entry must have come in through the choice.
class Select : public SessionTest {
protected:
    Select()
    {
        // The files are written before the machine and material objects are given their paths, so
        // both name an existing database from the start.
        WriteText(m_env.m_machine.m_strPath, kSelectMachines);
        WriteText(m_env.m_material.m_strPath, Materials(PlainSet(7).ToBase64()));
        CNVDoc& d = *m_doc;
        d.m_machine = CMachine(m_env.m_machine.m_strPath);
        // The last byte lies outside ASCII and is not valid UTF-8 on its own, so the machine
        // dialog test also shows that text reaches the dialog byte for byte.
        d.m_machine.m_strMake = "Make\xe9";
        d.m_machine.m_strModel = "Model";
        d.m_machine.m_strVersion = "v1";
        d.m_machine.m_fPower = 25.0f;
        d.m_machine.m_fMaxSpeed = 20.0f;
        d.m_machine.m_fTurnTime = 0.1f;
        d.m_machine.m_fSpotSize = 0.005f;
        d.m_machine.m_nDpi = 300;
        d.m_material = CMaterial(m_env.m_material.m_strPath);
        d.m_material.m_strName = "Cherry";
        d.m_material.m_strType = "Hardwood";
        d.m_material.m_strVersion = "3";
        // The material's data, the current set and the saved set are three different sets, so
        // mixing up any two of them fails a test.
        d.m_material.m_strData = PlainSet(5).ToBase64();
        d.m_params = PlainSet(1);
        d.m_savedParams = PlainSet(2);
    }
};

}  // namespace

TEST_F(Select, MachineDialogIsGivenTheSessionMachineAndCancelChangesNothing)
{
    CNVDoc& d = *m_doc;
    const CMachine before = d.m_machine;
    // No answer was set beforehand, so this relies on the fake dialog cancelling by default.
    d.OnSelectMachine();
    ASSERT_EQ(m_ui.machineCalls.size(), 1u);
    const auto& in = m_ui.machineCalls[0];
    EXPECT_EQ(in.path, m_env.m_machine.m_strPath);
    EXPECT_EQ(in.make, "Make\xe9");
    EXPECT_EQ(in.model, "Model");
    EXPECT_EQ(in.version, "v1");
    EXPECT_EQ(in.power, 25.0f);
    EXPECT_EQ(in.maxSpeed, 20.0f);
    // Exact float comparison is right here: the values are handed over without arithmetic, so both
    // sides come from the same literal.
    EXPECT_EQ(in.turnTime, 0.1f);
    EXPECT_EQ(in.spotSize, 0.005f);
    EXPECT_EQ(in.dpi, 300);
    EXPECT_EQ(in.alwaysUseDpi, 0);
    EXPECT_EQ(in.readOnly, 1);           // the database cannot be changed from a session

    EXPECT_EQ(d.m_machine.m_strMake, before.m_strMake);
    EXPECT_EQ(d.m_machine.m_fPower, before.m_fPower);
    // Whole sets are compared as bytes instead of by chosen fields, so a stray change in a field
    // the test does not name is caught too.
    EXPECT_EQ(Bytes(d.m_params), Bytes(PlainSet(1)));
    EXPECT_EQ(Bytes(d.m_savedParams), Bytes(PlainSet(2)));
    EXPECT_TRUE(m_ui.status.empty());
}

TEST_F(Select, ChosenMachineTakesTheDatabaseEntryWithTheEditedValues)
{
    CNVDoc& d = *m_doc;
    m_ui.machineAnswer = NVDG_RESULT_OK;
    // The fields run path, make, model, version, power, top speed, turn time, spot size, DPI. Each
    // figure differs from the database's Corvo C1 entry, and so does the version text, which lets
    // the checks below tell the two sources apart.
    m_ui.machineChoice = {"", "Corvo", "C1", "dialog-version", 45.0f, 33.0f, 0.07f, 0.003f, 600};
    d.OnSelectMachine();

    EXPECT_EQ(d.m_machine.m_strMake, "Corvo");
    EXPECT_EQ(d.m_machine.m_strModel, "C1");
    EXPECT_EQ(d.m_machine.m_strVersion, "db-2.0");           // the database's, not the dialog's
    // The dialog's answer carries no watt list, so these two values can only come from the
    // database entry. This is what proves that the entry was looked up.
    EXPECT_EQ(d.m_machine.GetWatts(), (std::vector<float>{30.0f, 60.0f}));
    EXPECT_EQ(d.m_machine.m_fPower, 45.0f);                  // the edited values, not the database's
    EXPECT_EQ(d.m_machine.m_fMaxSpeed, 33.0f);
    EXPECT_EQ(d.m_machine.m_fTurnTime, 0.07f);
    EXPECT_EQ(d.m_machine.m_fSpotSize, 0.003f);
    EXPECT_EQ(d.m_machine.m_nDpi, 600);

    // The machine is in the current set; the saved set is the one from
    // before, so the session counts its parameters as changed.
    EXPECT_EQ(d.m_params.m_fLaserPower, 45.0f);
    // The parameter set holds the DPI as a float while the machine holds an integer, hence 600.0f
    // here and 600 above.
    EXPECT_EQ(d.m_params.m_fMachineDpi, 600.0f);
    EXPECT_EQ(Bytes(d.m_savedParams), Bytes(PlainSet(2)));
    EXPECT_TRUE(d.ParametersChanged());
    EXPECT_EQ(m_ui.status.count(3), 1u);
}

TEST_F(Select, MachineMissingFromTheDatabaseKeepsTheOldVersionText)
{
    CNVDoc& d = *m_doc;
    m_ui.machineAnswer = NVDG_RESULT_OK;
    // The database has no such make. The names and edited figures are still taken, but the version
    // has no entry to come from, so the session's "v1" stays and "dialog-version" is dropped.
    m_ui.machineChoice = {"", "Nobody", "N1", "dialog-version", 12.0f, 10.0f, 0.2f, 0.01f, 200};
    d.OnSelectMachine();
    EXPECT_EQ(d.m_machine.m_strMake, "Nobody");
    EXPECT_EQ(d.m_machine.m_strModel, "N1");
    EXPECT_EQ(d.m_machine.m_strVersion, "v1");
    EXPECT_EQ(d.m_machine.m_fPower, 12.0f);
    EXPECT_EQ(d.m_machine.m_nDpi, 200);
}

TEST_F(Select, TextsAreCutToTheirBuffersAndOverlongPathsAreRefused)
{
    CNVDoc& d = *m_doc;
    d.m_machine.m_strMake = std::string(100, 'm');
    d.m_material.m_strData = std::string(700, 'Q');
    d.OnSelectMachine();
    d.OnSelectMaterial();
    ASSERT_EQ(m_ui.machineCalls.size(), 1u);
    // One character less than the buffer size, because the last place holds the terminating zero.
    // Cutting is accepted for texts, and the dialog still opens.
    EXPECT_EQ(m_ui.machineCalls[0].make, std::string(NVDG_TEXT_SHORT - 1, 'm'));
    ASSERT_EQ(m_ui.materialCalls.size(), 1u);
    EXPECT_EQ(m_ui.materialCalls[0].data, std::string(NVDG_TEXT_DATA - 1, 'Q'));

    // A path that does not fit would name another file: no dialog at all,
    // and the user is told which path is too long.
    const std::string longPath = "/" + std::string(NVDG_TEXT_PATH, 'p');
    // The slash and NVDG_TEXT_PATH letters make 513 bytes, so the buffer is 512 and the longest
    // path that fits is 511 plus its terminating zero. These are the numbers in the message
    // checked below.
    d.m_machine.m_strPath = longPath;
    m_ui.messages.clear();
    d.OnSelectMachine();
    // Still the one call from the first part of the test: the path is refused before the dialog
    // opens.
    EXPECT_EQ(m_ui.machineCalls.size(), 1u);
    // Holds pointers to the live strings of the session and its environment, so the loop can swap
    // each path in place.
    const struct {
        std::string* path;
        const char* what;
    } materialPaths[] = {{&d.m_material.m_strPath, "materials database"},
                         {&m_env.m_strMaterialFolder, "Material folder"},
                         {&m_env.m_strPatternPath, "noise pattern file"}};
    // Each path is put back before the next is tried, so just one is too long at a time and each
    // message must name its own path. With the machine's message this makes four, in this order.
    for (const auto& c : materialPaths) {
        const std::string kept = *c.path;
        *c.path = longPath;
        d.OnSelectMaterial();
        *c.path = kept;
    }
    EXPECT_EQ(m_ui.materialCalls.size(), 1u);
    ASSERT_EQ(m_ui.messages.size(), 4u);
    EXPECT_EQ(m_ui.messages[0].text, "The path of the machines database is too long for the dialog (513 bytes; at most "
                                     "511):\n\n" + longPath);
    EXPECT_NE(m_ui.messages[1].text.find("materials database is too long"), std::string::npos);
    EXPECT_NE(m_ui.messages[2].text.find("Material folder is too long"), std::string::npos);
    EXPECT_NE(m_ui.messages[3].text.find("noise pattern file is too long"), std::string::npos);
}

TEST_F(Select, MaterialDialogIsGivenTheSessionMaterialAndCancelChangesNothing)
{
    CNVDoc& d = *m_doc;
    d.OnSelectMaterial();
    ASSERT_EQ(m_ui.materialCalls.size(), 1u);
    const auto& in = m_ui.materialCalls[0];
    EXPECT_EQ(in.path, m_env.m_material.m_strPath);
    EXPECT_EQ(in.folder, m_env.m_strMaterialFolder);
    EXPECT_EQ(in.pattern, m_env.m_strPatternPath);
    EXPECT_EQ(in.name, "Cherry");
    EXPECT_EQ(in.type, "Hardwood");
    EXPECT_EQ(in.version, "3");
    // The dialog gets the material's own data (set 5), not the session's current parameters (set
    // 1), which may have moved away from it.
    EXPECT_EQ(in.data, PlainSet(5).ToBase64());
    EXPECT_EQ(d.m_material.m_strName, "Cherry");
    EXPECT_EQ(Bytes(d.m_params), Bytes(PlainSet(1)));
}

TEST_F(Select, ChosenMaterialIsAppliedAndClearsTheImportedMark)
{
    CNVDoc& d = *m_doc;
    d.m_bImported = 1;
    d.m_strParamPath = "/x/old.nvp";
    m_ui.materialAnswer = NVDG_RESULT_OK;
    // Only the name counts: the entry is loaded from the database.
    m_ui.materialChoice = {"", "", "", "Oak", "ignored type", "ignored version", PlainSet(9).ToBase64()};
    // "ignored type" is not a type in the database, so Oak is found by its name alone. Set 9 in
    // the answer is a decoy: the data must come out as the database's set 7.
    d.OnSelectMaterial();

    EXPECT_EQ(d.m_material.m_strName, "Oak");
    EXPECT_EQ(d.m_material.m_strType, "Wood");
    EXPECT_EQ(d.m_material.m_strVersion, "1.1");
    EXPECT_EQ(d.m_material.m_strData, PlainSet(7).ToBase64());
    EXPECT_EQ(d.m_bImported, 0);
    EXPECT_EQ(m_ui.status[3], "Oak");                       // no "IMPORTED" marker
    EXPECT_EQ(d.m_params.m_nExtent, PlainSet(7).m_nExtent); // the material's set
    // Loading the material's set is followed by fitting it to the machine, so the laser power is
    // the session machine's 25 and not whatever the material was stored with.
    EXPECT_EQ(d.m_params.m_fLaserPower, 25.0f);             // fitted to the session machine
    EXPECT_EQ(Bytes(d.m_savedParams), Bytes(PlainSet(2)));
    EXPECT_TRUE(d.ParametersChanged());
}

// A chosen material comes in whole from the entry the dialog chose: its
// user entry, else its factory entry, in the type the dialog listed it
// under; nothing of the earlier material stays behind under the new name.
TEST_F(Select, ChosenMaterialComesInWholeFromItsEntry)
{
    const std::string walnut = PlainSet(11).ToBase64();
    const std::string veneer = PlainSet(12).ToBase64();
    const std::string oak = PlainSet(7).ToBase64();
    // Oak appears under two types, as a user entry in Wood and a factory entry in Veneer, so the
    // name alone does not settle which is meant. Each entry has its own version, image and data,
    // and a result mixed from two entries would show.
    WriteText(m_env.m_material.m_strPath, R"(<?xml version="1.0" ?>
<NORVALITH-MATERIALS VERSION="1">
    <MATERIAL-TYPE NAME="Wood">
        <MATERIAL NAME="Oak" DEFAULT="0" VERSION="1.1" IMAGE="Oak.bmp"><DATA>)" + oak + R"(</DATA><BMP /></MATERIAL>
        <MATERIAL NAME="Walnut" DEFAULT="1" VERSION="f-2" IMAGE="Walnut.bmp"><DATA>)" + walnut + R"(</DATA></MATERIAL>
    </MATERIAL-TYPE>
    <MATERIAL-TYPE NAME="Veneer">
        <MATERIAL NAME="Oak" DEFAULT="1" VERSION="v-9" IMAGE="OakVeneer.bmp"><DATA>)" + veneer + R"(</DATA></MATERIAL>
    </MATERIAL-TYPE>
</NORVALITH-MATERIALS>
)");
    struct Case {
        const char* what;
        const char* name;
        const char* type;
        const char* wantType;
        const char* wantVersion;
        const char* wantImage;
        std::string wantData;
    } cases[] = {
        {"factory entry only", "Walnut", "Wood", "Wood", "f-2", "Walnut.bmp", walnut},
        {"the type the dialog listed it under", "Oak", "Veneer", "Veneer", "v-9", "OakVeneer.bmp", veneer},
        {"user entry of its type", "Oak", "Wood", "Wood", "1.1", "Oak.bmp", oak},
        {"a type the database lacks: by name", "Walnut", "Nowhere", "Wood", "f-2", "Walnut.bmp", walnut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNVDoc& d = *m_doc;
        // Every case starts again from a complete Cherry material, so what an earlier case loaded
        // cannot make a later one pass.
        d.m_material = CMaterial(m_env.m_material.m_strPath);
        d.m_material.m_strName = "Cherry";
        d.m_material.m_strType = "Hardwood";
        d.m_material.m_strVersion = "3";
        d.m_material.m_strImage = "Cherry.bmp";
        d.m_material.m_strData = PlainSet(5).ToBase64();
        // No entry in the database has bitmap content, so the field must end up empty. A
        // field-by-field update that skips absent values would leave this text behind.
        d.m_material.m_strBmp = "cherry-bmp";
        d.m_params = PlainSet(1);
        m_ui.materialAnswer = NVDG_RESULT_OK;
        m_ui.materialChoice = {"", "", "", c.name, c.type, "dialog version", PlainSet(9).ToBase64()};
        m_ui.messages.clear();
        d.OnSelectMaterial();
        EXPECT_TRUE(m_ui.messages.empty());
        EXPECT_EQ(d.m_material.m_strName, c.name);
        EXPECT_EQ(d.m_material.m_strType, c.wantType);
        EXPECT_EQ(d.m_material.m_strVersion, c.wantVersion);
        EXPECT_EQ(d.m_material.m_strImage, c.wantImage);
        EXPECT_EQ(d.m_material.m_strData, c.wantData);
        EXPECT_EQ(d.m_material.m_strBmp, "");
        CParameterSet want;
        ASSERT_TRUE(want.FromBase64(c.wantData));
        // Only fields that the fit to the session machine leaves alone are compared. Others, such
        // as the laser power, may rightly differ from the stored set.
        EXPECT_EQ(d.m_params.m_nExtent, want.m_nExtent);
        EXPECT_EQ(d.m_params.m_nThreshold, want.m_nThreshold);
    }
}

// A chosen material whose DATA gives no whole parameter set, or that the
// database does not hold, leaves the session's whole earlier material and
// its parameters, and the user is told.
TEST_F(Select, AnUnusableChoiceKeepsTheWholeEarlierMaterial)
{
    WriteText(m_env.m_material.m_strPath, Materials("T2Fr"));     // three bytes, not a set
    CNVDoc& d = *m_doc;
    d.m_bImported = 1;
    const CMaterial before = d.m_material;
    m_ui.materialAnswer = NVDG_RESULT_OK;
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"Oak", "The material \"Oak\" holds no readable parameter set. The session keeps its material and parameters "
                "as they were."},
        {"Pine", "is not in the materials database"},
    };
    // The session is not reset between the cases: the second one also relies on the first having
    // left everything untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.materialChoice = {"", "", "", c.name, "Wood", "", ""};
        m_ui.messages.clear();
        d.OnSelectMaterial();
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_NE(m_ui.messages[0].text.find(c.message), std::string::npos) << m_ui.messages[0].text;
        EXPECT_EQ(d.m_material.m_strName, before.m_strName);
        EXPECT_EQ(d.m_material.m_strType, before.m_strType);
        EXPECT_EQ(d.m_material.m_strVersion, before.m_strVersion);
        EXPECT_EQ(d.m_material.m_strData, before.m_strData);
        EXPECT_EQ(Bytes(d.m_params), Bytes(PlainSet(1)));
        EXPECT_EQ(Bytes(d.m_savedParams), Bytes(PlainSet(2)));
        // A refused choice keeps the imported mark, whereas an accepted one clears it.
        EXPECT_EQ(d.m_bImported, 1);
    }
}

// The burn of the earlier material does not stay beside the new one: after
// a chosen material the engraved and simulated images, the Final Process's
// files and its time estimate are gone, and the panes that showed them show
// the grayscale image. A cancelled or unusable choice keeps them.
TEST_F(Select, AChosenMaterialClearsTheEarlierMaterialsBurn)
{
    CNVDoc& d = *m_doc;
    // Puts the session in the state after a burn: images, panes showing them, flags, time estimate
    // and temporary files. The images are made before the panes are pointed at them.
    const auto burnt = [&d, this] {
        d.m_nWidth = 40;
        d.m_nHeight = 30;
        for (int k : {NV_IMAGE_ORIGINAL, NV_IMAGE_GRAY, NV_IMAGE_ENGRAVED, NV_IMAGE_SIMULATED})
            MakeSessionImage(d.m_images[k], 40, 30);
        d.m_panes.m_nPaneKind[0] = NV_IMAGE_SIMULATED;
        d.m_panes.m_nPaneKind[1] = NV_IMAGE_ENGRAVED;
        d.SetPaneImageToKind(0);
        d.SetPaneImageToKind(1);
        d.m_bFinalDone = 1;
        d.m_bTimeEstimated = true;
        d.m_nHorzMinutes = 30;
        // Three bytes per file are enough, since the checks look only at whether the files exist.
        for (int kind : {TEMP_GRAY, TEMP_ENGRAVED, TEMP_ENGRAVED8, TEMP_SIMULATED})
            WriteAll(d.GetTempFilePath(kind), {1, 2, 3});
    };
    // Samples one trace of each sort: an image, the done flag, a file and a pane.
    const auto stillBurnt = [&d] {
        return !d.m_images[NV_IMAGE_SIMULATED].IsEmpty() && d.m_bFinalDone == 1 &&
               FileExists(d.GetTempFilePath(TEMP_SIMULATED)) && d.m_panes.m_nPaneKind[0] == NV_IMAGE_SIMULATED;
    };
    m_ui.materialAnswer = NVDG_RESULT_OK;
    {
        SCOPED_TRACE("an unusable choice");
        burnt();
        m_ui.materialChoice = {"", "", "", "Pine", "Wood", "", ""};
        d.OnSelectMaterial();
        EXPECT_TRUE(stillBurnt());
    }
    {
        // The burn is not set up again here or for the chosen case; both carry on from the state
        // that the step before had to preserve.
        SCOPED_TRACE("cancelled");
        m_ui.materialAnswer = NVDG_RESULT_CANCEL;
        d.OnSelectMaterial();
        EXPECT_TRUE(stillBurnt());
    }
    SCOPED_TRACE("chosen");
    m_ui.materialAnswer = NVDG_RESULT_OK;
    m_ui.materialChoice = {"", "", "", "Oak", "Wood", "", ""};
    // Emptied so that the redraw check at the end counts only panes invalidated by this choice.
    m_ui.invalidated.clear();
    d.OnSelectMaterial();
    ASSERT_EQ(d.m_material.m_strName, "Oak");
    EXPECT_TRUE(d.m_images[NV_IMAGE_SIMULATED].IsEmpty());
    EXPECT_TRUE(d.m_images[NV_IMAGE_ENGRAVED].IsEmpty());
    EXPECT_FALSE(d.m_images[NV_IMAGE_GRAY].IsEmpty());
    EXPECT_EQ(d.m_bFinalDone, 0);
    EXPECT_FALSE(d.m_bTimeEstimated);
    EXPECT_EQ(d.m_nHorzMinutes, 0);
    for (int kind : {TEMP_ENGRAVED, TEMP_ENGRAVED8, TEMP_SIMULATED}) EXPECT_FALSE(FileExists(d.GetTempFilePath(kind))) << kind;
    EXPECT_TRUE(FileExists(d.GetTempFilePath(TEMP_GRAY)));
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(d.m_panes.m_nPaneKind[p], NV_IMAGE_GRAY) << p;
        // The kind and the image pointer are separate fields and must agree; a pane left pointing
        // at the cleared image would have nothing to show.
        EXPECT_EQ(d.m_panes.m_pPaneImage[p], &d.m_images[NV_IMAGE_GRAY]) << p;
        EXPECT_NE(std::find(m_ui.invalidated.begin(), m_ui.invalidated.end(), p), m_ui.invalidated.end()) << p;
    }
}

TEST_F(Select, ExportWritesTheParameterFile)
{
    CNVDoc& d = *m_doc;
    std::vector<std::uint8_t> expected(kNvpFileSize);
    // The file is a nine-character header, copied without the literal's terminating zero, followed
    // directly by the set's bytes. The export does not alter the set, so one expected buffer
    // serves all the cases.
    std::memcpy(expected.data(), "NVS3.01XX", 9);
    d.m_params.ToBytes(expected.data() + 9);

    // The dot in the folder name is deliberate: "out.d/set" has no extension of its own and must
    // still get ".nvp". A search for a dot in the whole path would miss that.
    std::filesystem::create_directories(m_dir.File("out.d"));
    struct Case { std::string chosen, written; };
    const Case cases[] = {
        {m_dir.File("params"), m_dir.File("params.nvp")},
        {m_dir.File("params.txt"), m_dir.File("params.txt")},
        {m_dir.File("out.d/set"), m_dir.File("out.d/set.nvp")},
    };
    for (const Case& c : cases) {
        m_ui.messages.clear();
        m_ui.promptPath = c.chosen;
        d.OnExportParameters();
        EXPECT_EQ(ReadAll(c.written), expected) << c.chosen;
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0].text, "Parameters Exported Successfully!");
    }
    // A name that already has an extension is kept as typed, even when it is not ".nvp".
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("params.txt.nvp")));

    const CFileDialogRequest& r = m_ui.prompts.at(0);
    EXPECT_FALSE(r.bOpen);
    EXPECT_EQ(r.strTitle, "Export Parameter Set to File");
    // The filter lists pairs of description and pattern separated by bars, and a double bar ends
    // the list.
    EXPECT_EQ(r.strFilter, "Norvalith 3.xx (*.nvp)|*.nvp|All Files (*.*)|*.*||");
    EXPECT_EQ(r.flags, NvOfn::OverwritePrompt | NvOfn::HideReadOnly);
}

TEST_F(Select, ExportFailureAndCancel)
{
    CNVDoc& d = *m_doc;
    // The export must not create the missing folder; it reports the reason, and the check below
    // confirms that nothing was made on disk.
    m_ui.promptPath = m_dir.File("missing-folder/params");
    d.OnExportParameters();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "ERROR: Error Exporting Parameter Set.\n\nThe folder does not exist.");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing-folder")));

    m_ui.messages.clear();
    m_ui.promptPath.clear();             // cancelled
    d.OnExportParameters();
    // Cancelling is neither a success nor an error, so neither message appears.
    EXPECT_TRUE(m_ui.messages.empty());
}

// Needs no session fixture, because the headless dialogs are a shared object reached through a
// static call. Answering with a cancel means that a session without windows keeps its machine and
// material.
TEST(SelectHeadless, WithoutWindowsTheDialogsAreCancelled)
{
    CSessionDialogsUi& ui = CSessionDialogsUi::Headless();
    NVMACHINEINFO machine{};
    NVMATERIALINFO material{};
    EXPECT_EQ(ui.SelectMachine(&machine), NVDG_RESULT_CANCEL);
    EXPECT_EQ(ui.SelectMaterial(&material), NVDG_RESULT_CANCEL);
}
