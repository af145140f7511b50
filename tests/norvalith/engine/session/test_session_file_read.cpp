// Reading session files built by hand: the older layout with its
// conversions, the stored-machine question and its answers, and damaged
// files, which are refused with the system's message while the open
// session stays exactly as it was and no file is left behind.
#include "SessionFixtures.h"

#include "CBase64Coder.h"
#include "CLzwCoder.h"
#include "NvFormat.h"
#include "NvRand.h"
#include "ParameterSetFixtures.h"
#include "SessionFileFixtures.h"
#include "TestData.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

const char kMachines[] = R"(<?xml version="1.0" ?>
<NORVALITH-MACHINES VERSION="1">
    <MACHINE NAME="Corvo" DEFAULT="0" VERSION="db-2.0">
        <MODEL NAME="C1">
            <POWER VALUE="30" /><MAXSPEED VALUE="40" /><TURNTIME VALUE="0.05" /><SPOTSIZE VALUE="0.002" />
            <DPI VALUE="500" /><WATTS VALUE="2"><WATT VALUE="30" /><WATT VALUE="60" /></WATTS>
        </MODEL>
        <MODEL NAME="Custom C1">
            <POWER VALUE="20" /><MAXSPEED VALUE="41" /><TURNTIME VALUE="0.06" /><SPOTSIZE VALUE="0.003" />
            <DPI VALUE="400" />
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
)";

const char kMaterials[] = R"(<?xml version="1.0" ?>
<NORVALITH-MATERIALS VERSION="1">
    <MATERIAL-TYPE NAME="Wood">
        <MATERIAL NAME="Oak" DEFAULT="0" VERSION="1.1" IMAGE="Oak.bmp"><DATA>T2Fr</DATA><BMP /></MATERIAL>
    </MATERIAL-TYPE>
</NORVALITH-MATERIALS>
)";

const char kInvalid[] = "File Error: Invalid File Format or File Corruption!";
const char kEndsEarly[] =
    "The session file ends too early: it was cut short, perhaps by a copy or a download that did not finish.";

std::string Hex(const std::vector<std::uint8_t>& v)
{
    std::string s;
    for (std::uint8_t b : v) s += NvFormat("%02x", b);
    return s;
}

// Everything a session file can change, as one text, so a comparison shows
// what changed.
std::string Describe(const CNVDoc& d)
{
    std::string s;
    const CMachine& m = d.m_machine;
    s += NvFormat("machine %s|%s|%s %.6g %.6g %.6g %d %.6g watts %zu\n", m.m_strMake.c_str(), m.m_strModel.c_str(),
                  m.m_strVersion.c_str(), m.m_fMaxSpeed, m.m_fTurnTime, m.m_fSpotSize, m.m_nDpi, m.m_fPower,
                  m.GetWatts().size());
    const CMaterial& t = d.m_material;
    s += "material " + t.m_strType + "|" + t.m_strName + "|" + t.m_strVersion + "|" + t.m_strImage + "|" +
         t.m_strData + "\n";
    s += "params " + Hex(Bytes(d.m_params)) + "\n";
    s += "saved " + Hex(Bytes(d.m_savedParams)) + "\n";
    s += "final " + (d.m_pFinalParams ? Hex(Bytes(*d.m_pFinalParams)) : std::string("none")) + "\n";
    s += "comments " + d.m_strComments + "\n";
    s += "image " + d.m_strImagePath + "|" + d.m_strOriginalName + "|" + d.m_strExtractedImage + "\n";
    s += NvFormat("facts %lld %d %d %d %d %d %d %d %d\n", static_cast<long long>(d.m_nOrigFileSize), d.m_nOrigDpiX,
                  d.m_nOrigDpiY, d.m_nOrigWidth, d.m_nOrigHeight, d.m_nDpiX, d.m_nDpiY, d.m_nWidth, d.m_nHeight);
    s += NvFormat("flags %d %d %d %d %d %d %d %d %d %d %d %d\n", d.m_nLowerPanel, d.m_bSplitWindow, d.m_panes.m_nZoomSliderPos,
                  d.m_bAutoPreview, d.m_bMaximizePower, d.m_bInteractive, d.m_bHideLowerPanel, d.m_bImported,
                  d.m_bShowProgress, d.m_bSaveImageWithSession, d.m_bShowMirror, d.m_bSessionFile);
    return s;
}

std::vector<std::string> FilesUnder(const std::filesystem::path& root)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Where each text of a session file in the current layout lies, found by
// walking its fields: the bytes of its length and its characters.
struct STextPlace {
    std::string field;
    std::size_t length = 0, lengthBytes = 0;
    std::size_t text = 0, size = 0;
};

// The texts of a file with its photo's block, whose texts are shorter than
// 65534; end is where the chunk size follows them.
std::vector<STextPlace> TextPlaces(const std::vector<std::uint8_t>& b, std::size_t& end)
{
    std::vector<STextPlace> places;
    std::size_t at = 10;
    auto text = [&](const char* field) {
        STextPlace p{field, at, 1, at + 1, b.at(at)};
        if (p.size == 255) {
            p.lengthBytes = 3;
            p.text = at + 3;
            p.size = b.at(at + 1) | b.at(at + 2) << 8;
        }
        places.push_back(p);
        at = p.text + p.size;
    };
    text("make");
    text("model");
    text("machine version");
    at += 5 * 4;
    text("material type");
    text("material name");
    text("material version");
    text("material image");
    text("material data");
    at += 444 + 1024 + 3 * 4;
    text("comments");
    at += 9 * 4;
    text("photo's name");
    at += 5 * 4;
    text("extension");
    end = at + 4 * 4;
    return places;
}

// What opening a file that is refused says.
enum class Says { Unexpected, Signature, EndsEarly };

class SessionRead : public SessionTest {
protected:
    SessionRead()
    {
        WriteText(m_env.m_machine.m_strPath, kMachines);
        WriteText(m_env.m_material.m_strPath, kMaterials);
        m_env.m_machine.m_strMake = "Default";
        m_env.m_machine.m_strModel = "D1";
        GiveRunnableValues(m_env.m_machine);
        m_env.m_material.m_strName = "Cherry";
        m_env.m_defaultParameters = FilledSet(8);
        m_env.m_bAlertSelectMachine = 0;
    }

    bool Open(const std::vector<std::uint8_t>& bytes, const std::string& name = "Hand Made.nvs")
    {
        WriteAll(m_dir.File(name), bytes);
        return m_doc->OnOpenDocument(m_dir.File(name));
    }

    // Gives the session a state of its own, its image restored from an
    // earlier session file, for ExpectRefused to compare with.
    void GiveTheSessionAStateOfItsOwn()
    {
        WriteAll(m_dir.File("before.png"), m_photo);
        CNVDoc& d = *m_doc;
        ASSERT_TRUE(d.OnNewDocument());
        d.m_strComments = "mine";
        d.m_strImagePath = m_dir.File("before.png");
        d.m_bSaveImageWithSession = 1;
        ASSERT_TRUE(d.OnSaveDocument(m_dir.File("mine.nvs")));
        ASSERT_TRUE(d.OnOpenDocument(m_dir.File("mine.nvs")));
        ASSERT_TRUE(std::filesystem::exists(d.m_strExtractedImage));
        m_state = Describe(d);
        d.SetModifiedFlag(true);
        m_env.m_bAlertSelectMachine = 1;        // a damaged file is refused before anything is asked
    }

    // Another signature gets the signature message; a session file that
    // ends too early or is damaged gets its message under the file's name.
    // The session stays exactly as it was, with its restored image, and no
    // file comes or goes.
    void ExpectRefused(const std::vector<std::uint8_t>& bytes, Says says)
    {
        CNVDoc& d = *m_doc;
        WriteAll(m_dir.File("damaged.nvs"), bytes);
        const auto files = FilesUnder(m_dir.Path());
        m_ui.messages.clear();
        EXPECT_FALSE(d.OnOpenDocument(m_dir.File("damaged.nvs")));
        ASSERT_EQ(m_ui.messages.size(), 1u);
        const std::string cannotOpen = "Cannot open " + m_dir.File("damaged.nvs") + ".\n\n";
        EXPECT_EQ(m_ui.messages[0].text, says == Says::Signature   ? std::string(kInvalid)
                                         : says == Says::EndsEarly ? cannotOpen + kEndsEarly
                                                                   : cannotOpen + "Unexpected file format.");
        EXPECT_EQ(d.m_bLoadFailed, says == Says::Signature ? 1 : 0);
        EXPECT_TRUE(d.IsModified());
        EXPECT_EQ(Describe(d), m_state);
        EXPECT_EQ(FilesUnder(m_dir.Path()), files);
        EXPECT_EQ(ReadAll(d.m_strExtractedImage), m_photo);
        EXPECT_TRUE(m_ui.dontShowBoxes.empty());
    }

    const std::vector<std::uint8_t> m_photo = RandomBytes(5000, 9);
    std::string m_state;
};

}  // namespace

TEST_F(SessionRead, OlderLayoutLoadsWithItsConversions)
{
    const std::vector<std::uint8_t> photo = RandomBytes(1000, 3);
    SLegacySessionFields f;
    f.image.extension = "JPG";
    f.image.data = photo;
    f.params = Bytes(FilledSet(4));
    ASSERT_TRUE(Open(f.Build()));
    CNVDoc& d = *m_doc;
    EXPECT_TRUE(m_ui.messages.empty());

    // The machine comes from the database under the new model name, with
    // the stored power.
    EXPECT_EQ(d.m_machine.m_strMake, "Corvo");
    EXPECT_EQ(d.m_machine.m_strModel, "Custom C1");
    EXPECT_EQ(d.m_machine.m_strVersion, "db-2.0");
    EXPECT_EQ(d.m_machine.m_nDpi, 400);
    EXPECT_EQ(d.m_machine.m_fMaxSpeed, 41.0f);
    EXPECT_EQ(d.m_machine.m_fPower, 77.0f);
    // The material by name from the database.
    EXPECT_EQ(d.m_material.m_strName, "Oak");
    EXPECT_EQ(d.m_material.m_strType, "Wood");
    EXPECT_EQ(d.m_material.m_strVersion, "1.1");
    EXPECT_EQ(d.m_material.m_strData, "T2Fr");

    ASSERT_TRUE(d.m_pFinalParams);
    EXPECT_EQ(Bytes(*d.m_pFinalParams), Bytes(FilledSet(4)));
    EXPECT_EQ(d.m_strComments, "old comments");
    EXPECT_EQ(d.m_bSaveImageWithSession, 1);            // from the chunk size
    EXPECT_EQ(d.m_bSplitWindow, 1);
    EXPECT_EQ(d.m_bAutoPreview, 1);
    EXPECT_EQ(d.m_bMaximizePower, 0);
    EXPECT_EQ(d.m_bHideLowerPanel, 1);
    EXPECT_EQ(d.m_bImported, 1);
    EXPECT_EQ(d.m_bShowProgress, 0);
    EXPECT_EQ(d.m_panes.m_nZoomSliderPos, 23);
    EXPECT_EQ(d.m_nLowerPanel, 0);                      // not stored: the reset value
    EXPECT_EQ(d.m_bInteractive, 0);
    EXPECT_EQ(d.m_strOriginalName, "C:\\photos\\tree.png");
    EXPECT_EQ(d.m_nOrigWidth, 640);
    EXPECT_EQ(d.m_nWidth, 320);
    EXPECT_EQ(d.m_strImagePath, m_env.m_strTempFolder + NvFormat("/__hand made.%d.jpg", d.GetSessionId()));
    EXPECT_EQ(ReadAll(d.m_strImagePath), photo);
    EXPECT_TRUE(m_ui.dontShowBoxes.empty());            // the older layout asks nothing

    // Without embedded data the switch is off; the path is set all the same.
    SLegacySessionFields none;
    none.image.chunkSize = 0;
    ASSERT_TRUE(Open(none.Build(), "none.nvs"));
    EXPECT_EQ(d.m_bSaveImageWithSession, 0);
    EXPECT_EQ(d.m_strImagePath, m_env.m_strTempFolder + NvFormat("/__none.%d.png", d.GetSessionId()));
    EXPECT_FALSE(std::filesystem::exists(d.m_strImagePath));
}

TEST_F(SessionRead, StoredMachineQuestionAndItsAnswers)
{
    m_env.m_bAlertSelectMachine = 1;
    SSessionFields f;
    f.saveImage = 0;
    const auto file = f.Build();

    // NO: the database entry's lists with the stored values over it.
    ASSERT_TRUE(Open(file));
    ASSERT_EQ(m_ui.dontShowBoxes.size(), 1u);
    const auto& box = m_ui.dontShowBoxes[0];
    EXPECT_EQ(box.strTitle, "Norvalith");
    EXPECT_EQ(box.strMessage,
              "The Machine Type stored with this session is:\r\n\r\n          Corvo: C1 (45 watts)\r\n\r\n\r\n"
              "Would you like to select another Machine Type?");
    EXPECT_EQ(box.strDontShowText, "Don't show this message again.");
    EXPECT_EQ(box.bDontShow, 0);
    EXPECT_EQ(box.bShowAlways, 0);
    EXPECT_EQ(box.strOkText, "YES");
    EXPECT_EQ(box.strCancelText, "NO");
    EXPECT_EQ(box.nWidth, 350);
    EXPECT_EQ(box.nHeight, 200);
    CNVDoc& d = *m_doc;
    EXPECT_EQ(d.m_machine.GetWatts(), (std::vector<float>{30.0f, 60.0f}));
    EXPECT_EQ(d.m_machine.m_strVersion, "v9");
    EXPECT_EQ(d.m_machine.m_fPower, 45.0f);
    EXPECT_EQ(d.m_machine.m_fMaxSpeed, 33.5f);
    EXPECT_EQ(d.m_machine.m_fSpotSize, 0.004f);
    EXPECT_EQ(d.m_machine.m_nDpi, 600);
    EXPECT_TRUE(m_ui.machineCalls.empty());
    EXPECT_EQ(m_env.m_bAlertSelectMachine, 1);

    // YES: the session's Select Machine, which is given the stored machine.
    m_ui.dontShowAnswers = {1};
    m_ui.machineAnswer = NVDG_RESULT_OK;
    m_ui.machineChoice = {"", "Corvo", "C1", "x", 50.0f, 35.0f, 0.08f, 0.005f, 700};
    ASSERT_TRUE(Open(file));
    ASSERT_EQ(m_ui.machineCalls.size(), 1u);
    EXPECT_EQ(m_ui.machineCalls[0].make, "Corvo");
    EXPECT_EQ(m_ui.machineCalls[0].power, 45.0f);
    EXPECT_EQ(m_ui.machineCalls[0].readOnly, 1);
    EXPECT_EQ(d.m_machine.m_fPower, 50.0f);
    EXPECT_EQ(d.m_machine.m_nDpi, 700);
    EXPECT_EQ(d.m_machine.m_strVersion, "db-2.0");
    EXPECT_EQ(d.m_params.m_fLaserPower, 50.0f);

    // A ticked check box silences the question from then on, whatever the
    // answer.
    m_ui.dontShowTicked = 1;
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(m_env.m_bAlertSelectMachine, 0);
    const std::size_t asked = m_ui.dontShowBoxes.size();
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(m_ui.dontShowBoxes.size(), asked);
    EXPECT_EQ(d.m_machine.m_fPower, 45.0f);               // as stored, no lists
    EXPECT_TRUE(d.m_machine.GetWatts().empty());
}

TEST_F(SessionRead, DamagedFilesAreRefusedAndChangeNothing)
{
    const std::vector<std::uint8_t>& photo = m_photo;
    auto good = [&photo] {
        SSessionFields f;
        f.image.data = Lzw(photo);
        return f;
    };
    auto cutAt = [](std::vector<std::uint8_t> b, std::size_t keep) {
        EXPECT_LT(keep, b.size());
        b.resize(std::min(keep, b.size()));
        return b;
    };
    auto cut = [&](std::size_t keep) { return cutAt(good().Build(), keep); };
    // Where a text of the file lies: the offset of its first byte.
    auto at = [](const std::vector<std::uint8_t>& b, const std::string& text) {
        const auto found = std::search(b.begin(), b.end(), text.begin(), text.end());
        EXPECT_NE(found, b.end()) << text;
        return static_cast<std::size_t>(found - b.begin());
    };
    auto cutInside = [&](const std::string& text) {
        const auto b = good().Build();
        return cutAt(b, at(b, text) + text.size() / 2);
    };
    // A photo as big as a camera's, kept as it is (a JPEG), cut where a
    // copy that did not finish may leave it.
    auto bigPhoto = [] {
        SSessionFields f;
        f.image.extension = "jpg";
        f.image.data = RandomBytes(2000000, 4);
        return f.Build();
    };

    // A whole file with one length changed.
    auto withLengthByte = [&at](std::vector<std::uint8_t> b, const std::string& text, std::uint8_t length) {
        b[at(b, text) - 1] = length;
        return b;
    };

    // Another signature gets the signature message. A session file that
    // ends too early (cut anywhere after the start of its signature, or
    // whose photo claims more data than it holds) says so; one that is
    // damaged otherwise (a length no writer makes among them, also where
    // it runs past the end), or holds nothing at all, gets the framework's
    // "Unexpected file format.", each under the file's name.
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> make;
        Says says = Says::Unexpected;
    };
    const Case cases[] = {
        {"empty file", [] { return std::vector<std::uint8_t>{}; }},
        {"three bytes of something else", [] { return std::vector<std::uint8_t>{'N', 'V', 'X'}; }},
        {"bad signature", [&] { auto f = good(); f.signature[0] = 'X'; return f.Build(); }, Says::Signature},
        {"signature without its zero byte", [&] { auto f = good(); f.signature[9] = 'X'; return f.Build(); },
         Says::Signature},
        {"older signature without its zero byte", [&] {
             SLegacySessionFields f; auto b = f.Build(); b[9] = ' '; return b; }, Says::Signature},
        {"random bytes", [] { return RandomBytes(3000, 11); }, Says::Signature},
        {"a text file", [] {
             const std::string t = "These are notes, not a session.";
             return std::vector<std::uint8_t>(t.begin(), t.end()); }, Says::Signature},
        {"chunk size other than 102400", [&] { auto f = good(); f.image.chunkSize = 4096; return f.Build(); }},
        {"huge chunk size", [&] { auto f = good(); f.image.chunkSize = 0xFFFFFFFFu; return f.Build(); }},
        {"remainder not below the chunk size", [&] { auto f = good(); f.image.remainder = 102400; return f.Build(); }},
        {"huge remainder", [&] { auto f = good(); f.image.remainder = 0xFFFFFFFF00000000ull; return f.Build(); }},
        {"two wide markers", [&] {
             auto f = good(); f.rawMake = {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'C', 0}; return f.Build(); }},
        {"extension ../x", [&] { auto f = good(); f.image.extension = "../x"; return f.Build(); }},
        {"extension with a folder", [&] { auto f = good(); f.image.extension = "png/x"; return f.Build(); }},
        {"extension too long", [&] { auto f = good(); f.image.extension = "abcdefghi"; return f.Build(); }},
        {"older layout, bad chunk size", [&] {
             SLegacySessionFields f; f.image.chunkSize = 7; return f.Build(); }},
        {"older layout, extension ../x", [&] {
             SLegacySessionFields f; f.image.extension = "../x"; f.image.data = {1, 2}; return f.Build(); }},
        // Lengths no writer makes: a text that takes in the fields after it
        // (they hold NUL characters, which no text of a session does), or
        // reads them astray so that the file seems to end early.
        {"text past the end", [&] { auto f = good(); f.rawMake = {0xFF, 0xFD, 0xFF, 'C'}; return f.Build(); }},
        {"a text's length byte changed to 255", [&] { return withLengthByte(good().Build(), "Corvo", 255); }},
        {"the comments' length byte changed to 255", [&] { return withLengthByte(good().Build(), "Line 1", 255); }},
        {"a text's length one more, without a photo", [&] {
             auto f = good(); f.saveImage = 0; return withLengthByte(f.Build(), "Corvo", 6); }},
        {"a text's length in a longer form than it needs", [&] {
             auto f = good(); f.rawMake = {0xFF, 0x05, 0x00, 'C', 'o', 'r', 'v', 'o'}; return f.Build(); }},
        {"an extension longer than any, cut", [&] {
             auto f = good(); f.image.extension = std::string(200, 'p'); const auto b = f.Build();
             return cutAt(b, at(b, "ppp") + 20); }},
        {"older layout, a text's length byte changed to 255", [&] {
             SLegacySessionFields f; return withLengthByte(f.Build(), "Corvo", 255); }},
        // Texts no session keeps: a NUL in any of them, a control character
        // in a name.
        {"a NUL in the make", [&] { auto f = good(); f.make = std::string("Cor\0vo", 6); return f.Build(); }},
        {"a NUL character in a wide make", [&] {
             auto f = good(); f.rawMake = {0xFF, 0xFE, 0xFF, 0x02, 'C', 0, 0, 0}; return f.Build(); }},
        {"a NUL in the photo's name", [&] {
             auto f = good(); f.image.name = std::string("C:\\tr\0ee.png", 12); return f.Build(); }},
        {"a control character in the model", [&] { auto f = good(); f.model = "C\x07""1"; return f.Build(); }},
        {"a control character in a wide make", [&] {
             auto f = good(); f.rawMake = {0xFF, 0xFE, 0xFF, 0x02, 'C', 0, 0x1B, 0}; return f.Build(); }},
        {"DEL in the material's name", [&] { auto f = good(); f.materialName = "Oak\x7f"; return f.Build(); }},
        {"a control character in the material's data", [&] {
             auto f = good(); f.materialData = "QU\x03JD"; return f.Build(); }},
        {"a NUL in the comments", [&] { auto f = good(); f.comments = std::string("Line\0 1", 7); return f.Build(); }},
        {"older layout, a control character in the material's name", [&] {
             SLegacySessionFields f; f.materialName = "Oak\x02"; return f.Build(); }},
        {"older layout, a NUL in the comments", [&] {
             SLegacySessionFields f; f.comments = std::string("old\0", 4); return f.Build(); }},
        // Machine values no machine dialog gives.
        {"power 0", [&] { auto f = good(); f.power = 0.0f; return f.Build(); }},
        {"a negative power", [&] { auto f = good(); f.power = -40.0f; return f.Build(); }},
        {"a power that is no number", [&] {
             auto f = good(); f.power = std::numeric_limits<float>::quiet_NaN(); return f.Build(); }},
        {"an infinite maximum speed", [&] {
             auto f = good(); f.maxSpeed = std::numeric_limits<float>::infinity(); return f.Build(); }},
        {"maximum speed 0", [&] { auto f = good(); f.maxSpeed = 0.0f; return f.Build(); }},
        {"a resolution of 0", [&] { auto f = good(); f.dpi = 0; return f.Build(); }},
        {"a negative resolution", [&] { auto f = good(); f.dpi = -600; return f.Build(); }},
        {"a negative spot size", [&] { auto f = good(); f.spotSize = -0.004f; return f.Build(); }},
        {"a spot size that is no number", [&] {
             auto f = good(); f.spotSize = std::numeric_limits<float>::quiet_NaN(); return f.Build(); }},
        {"older layout, power 0", [&] { SLegacySessionFields f; f.power = 0.0f; return f.Build(); }},
        // Bytes after the last field.
        {"a byte after the photo's data", [&] { auto b = good().Build(); b.push_back(0); return b; }},
        {"a byte after the switches, without a photo", [&] {
             auto f = good(); f.saveImage = 0; auto b = f.Build(); b.push_back('x'); return b; }},
        {"a byte after a chunk size of 0", [&] {
             auto f = good(); f.image.chunkSize = 0; auto b = f.Build(); b.push_back(1); return b; }},
        {"older layout, a byte after the comments", [&] {
             SLegacySessionFields f; auto b = f.Build(); b.push_back(' '); return b; }},
        // Counts of the photo's data that claim more than the file holds,
        // though the data are whole: the counts are damaged, the file is
        // not cut.
        {"remainder past the end", [&] {
             auto f = good(); f.image.remainder = f.image.data.size() + 1; return f.Build(); }},
        {"chunk count past the end", [&] { auto f = good(); f.image.count = 40000; return f.Build(); }},
        {"older layout, chunk count past the end", [&] {
             SLegacySessionFields f; f.image.data = Lzw(photo); f.image.count = 1; return f.Build(); }},
        // Cut.
        {"cut in the signature", [&] { return cut(5); }, Says::EndsEarly},
        {"cut after the signature", [&] { return cut(10); }, Says::EndsEarly},
        {"cut in the machine's make", [&] { return cutInside("Corvo"); }, Says::EndsEarly},
        // A wide text whose characters hold zero bytes, none of them a NUL
        // character, cut: its zero bytes are no sign of a damaged length.
        {"cut in a wide make", [&] {
             auto f = good(); f.rawMake = {0xFF, 0xFE, 0xFF, 0x06, 'C', 0, 0x00, 0x01, 'o', 0x00, 0x00, 0x62};
             return cutAt(f.Build(), 10 + f.rawMake.size()); }, Says::EndsEarly},
        {"cut in the machine's numbers", [&] {
             const auto b = good().Build(); return cutAt(b, at(b, "v9") + 2 + 6); }, Says::EndsEarly},
        {"cut in the material's texts", [&] { return cutInside("Oak.bmp"); }, Says::EndsEarly},
        {"cut in the parameter set", [&] { return cut(200); }, Says::EndsEarly},
        {"cut in the reserved bytes", [&] { return cut(1000); }, Says::EndsEarly},
        {"cut in the comments", [&] { return cutInside("Line 1"); }, Says::EndsEarly},
        {"cut in long comments", [&] {
             auto f = good(); f.comments = std::string(300, 'c'); const auto b = f.Build();
             return cutAt(b, at(b, "ccc") + 150); }, Says::EndsEarly},
        {"cut in the photo's name", [&] { return cutInside("C:\\photos\\tree.png"); }, Says::EndsEarly},
        {"cut in the photo's counts", [&] {
             const auto b = good().Build(); return cutAt(b, b.size() - good().image.data.size() - 5); },
         Says::EndsEarly},
        {"cut in the image data", [&] { auto b = good().Build(); return cut(b.size() - 10); }, Says::EndsEarly},
        {"one byte short", [&] { auto b = good().Build(); return cut(b.size() - 1); }, Says::EndsEarly},
        {"one byte short, without a photo", [&] {
             auto f = good(); f.saveImage = 0; auto b = f.Build(); return cutAt(b, b.size() - 1); },
         Says::EndsEarly},
        {"a big photo cut at 1,500,000 bytes", [&] { return cutAt(bigPhoto(), 1500000); }, Says::EndsEarly},
        {"older layout, cut in the image data", [&] {
             SLegacySessionFields f; f.image.data = Lzw(photo); auto b = f.Build();
             return cutAt(b, at(b, "old.bmp") - 400); }, Says::EndsEarly},
        {"older layout, one byte short", [&] {
             SLegacySessionFields f; auto b = f.Build(); return cutAt(b, b.size() - 1); }, Says::EndsEarly},
    };

    GiveTheSessionAStateOfItsOwn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.make(), c.says);
    }
}

// A session as the program saves it with its photo, on the shipped
// database's first machine and material, changed by one byte: each length
// byte of each text one more or one less, or a NUL put inside a text. Each
// such file is refused as damaged, before anything is asked, and changes
// nothing: none opens with a machine, a material or settings misread from
// the bytes beside a text.
TEST_F(SessionRead, EveryLengthByteOffByOneAndEveryNulInASavedSessionIsRefused)
{
    std::vector<std::uint8_t> saved;
    {
        CMachine machine(kProgram + "nv.mch");
        ASSERT_TRUE(machine.LoadByName("Arcwright", "AW-2440", 0));
        CMaterial material(kProgram + "nv.mtl");
        ASSERT_TRUE(material.LoadByName("Cherry", 0));
        WriteAll(m_dir.File("Tree photo.png"), RandomBytes(3000, 5));
        CFakeSessionUi ui;
        CNVDoc saver(m_env, ui.Windows());
        ASSERT_TRUE(saver.OnNewDocument());
        saver.m_machine = machine;
        saver.m_material = material;
        saver.m_params = FilledSet(3);
        saver.m_strComments = "Line 1\r\n\tCaf\xe9";
        saver.m_strImagePath = m_dir.File("Tree photo.png");
        saver.m_bSaveImageWithSession = 1;
        ASSERT_TRUE(saver.OnSaveDocument(m_dir.File("saved.nvs")));
        m_env.DeleteDocTempFiles(saver.GetSessionId());
        saved = ReadAll(m_dir.File("saved.nvs"));
        std::filesystem::remove(m_dir.File("saved.nvs"));
        std::filesystem::remove(m_dir.File("Tree photo.png"));
    }
    std::size_t end = 0;
    const std::vector<STextPlace> places = TextPlaces(saved, end);
    ASSERT_EQ(places.size(), 11u);
    EXPECT_EQ(std::string(saved.begin() + static_cast<long>(places[0].text), saved.begin() + static_cast<long>(places[1].length)),
              "Arcwright");
    ASSERT_EQ(places[7].lengthBytes, 3u);            // the material's data, in the longer form
    ASSERT_LT(end + 4, saved.size());
    EXPECT_EQ(nv::GetU32(saved.data() + end), 102400u);
    // The file as saved opens.
    WriteAll(m_dir.File("whole.nvs"), saved);
    ASSERT_TRUE(m_doc->OnOpenDocument(m_dir.File("whole.nvs")));
    EXPECT_EQ(m_doc->m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(m_doc->m_material.m_strImage, "Cherry.bmp");
    m_doc->DeleteExtractedImage();
    std::filesystem::remove(m_dir.File("whole.nvs"));

    struct Row {
        std::string what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Row> rows;
    for (const STextPlace& p : places) {
        for (std::size_t i = 0; i < p.lengthBytes; ++i) {
            for (int step : {+1, -1}) {
                Row row{NvFormat("%s: length byte %zu of %zu %+d", p.field.c_str(), i + 1, p.lengthBytes, step), saved};
                row.bytes[p.length + i] = static_cast<std::uint8_t>(row.bytes[p.length + i] + step);
                rows.push_back(row);
            }
        }
        if (p.size == 0) continue;
        Row row{"a NUL in the " + p.field, saved};
        row.bytes[p.text + p.size / 2] = 0;
        rows.push_back(row);
    }

    GiveTheSessionAStateOfItsOwn();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectRefused(row.bytes, Says::Unexpected);
    }
}

// Whatever a session holds, its save opens again with the same values:
// names in Windows-1252 with its signs and letters, or in UTF-8 bytes as a
// database may hold them; names of machine and material as they come in
// from a hand-edited database whose names hold control characters (a tab
// or a line break as a space, the others left out), with the material's
// coded data holding them too (it keeps the bytes it decodes to); the
// photo's path with letters Windows-1252 has
// and has not, or a control character (a file name may hold one); comments
// typed or pasted in the comments dialog with every control character a
// paste brings, which the session keeps as a comment keeps them (a
// vertical tab or a form feed as a line break, the others left out); and
// the machine's values at the edges the machines database and the machine
// dialog take: the smallest and the largest power, speed and resolution,
// no spot size.
TEST_F(SessionRead, WhatASessionHoldsItsSaveOpensWithTheSameValues)
{
    constexpr float kLeast = std::numeric_limits<float>::denorm_min();
    constexpr float kMost = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        std::string make = "Arcwright", model = "AW-2440", material = "Cherry";
        std::string pasted = "Plaque";      // the comments dialog's answer
        std::string comments = "Plaque";    // what the session keeps of it
        std::string photoName = "C:\\photos\\tree.png";
        float maxSpeed = 80.0f, spotSize = 0.005f, power = 40.0f;
        int dpi = 500;
        // Machine and material from a database whose names hold this text
        // (as XML), which the parser reads as `read` and a name keeps as
        // `kept`; the names above are not used then.
        std::string inDatabase = "", read = "", kept = "";
    };
    std::string everyControl, everyReference;
    for (int c = 1; c < 0x20; ++c) {
        everyControl += static_cast<char>(c);
        everyReference += "&#" + std::to_string(c) + ";";
    }
    everyControl += "\x7f";
    everyReference += "&#127;";
    const Case cases[] = {
        {"plain"},
        {"names with signs and letters", "Fr\xe4swerk \x80\xa0Nr.\xb2", "\xc9tude", "Ch\xeane"},
        {"names in UTF-8 bytes", "M\xc3\xbcller \xe2\x82\xac", "\xe6\xa9\x9f\xe6\xa2\xb0", "Kirsche \xc3\xa9"},
        {"comments with line breaks and tabs", "Arcwright", "AW-2440", "Cherry", "Line 1\r\n\tLine 2\r\n",
         "Line 1\r\n\tLine 2\r\n"},
        {"comments pasted with a vertical tab", "Arcwright", "AW-2440", "Cherry", "line 1\vline 2", "line 1\r\nline 2"},
        {"comments pasted with a form feed", "Arcwright", "AW-2440", "Cherry", "page 1\fpage 2", "page 1\r\npage 2"},
        {"comments pasted with ESC", "Arcwright", "AW-2440", "Cherry", "\x1b[1mbold\x1b[0m", "[1mbold[0m"},
        {"comments pasted with DEL", "Arcwright", "AW-2440", "Cherry", "oak\x7f", "oak"},
        {"comments with a lone CR", "Arcwright", "AW-2440", "Cherry", "first\rsecond", "first\rsecond"},
        {"comments with a NUL", "Arcwright", "AW-2440", "Cherry", std::string("a\0b", 3), "ab"},
        {"comments with every control character", "Arcwright", "AW-2440", "Cherry", "<" + everyControl + ">",
         "<\t\n\r\n\r\n\r>"},
        {"a photo's path with letters of Windows-1252", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque",
         "/home/me/Caf\xc3\xa9 cr\xc3\xa8me \xe2\x82\xac.png"},
        {"a photo's path with letters Windows-1252 has not", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque",
         "/home/me/\xd0\x94\xd0\xb5\xd1\x80\xd0\xb5\xd0\xb2\xd0\xbe \xe5\x86\x99\xe7\x9c\x9f \xf0\x9f\x8c\xb3.png"},
        {"a photo's path with a tab", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque", "/home/me/tab\there.png"},
        {"no spot size", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque", "tree.png", 80.0f, 0.0f},
        {"the smallest values", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque", "tree.png", kLeast, 0.0f, kLeast,
         1},
        {"small values", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque", "tree.png", 0.01f, 0.0001f, 0.5f, 1},
        {"large values", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque", "tree.png", 5000.0f, 2.0f, 100000.0f,
         20000},
        {"the largest values", "Arcwright", "AW-2440", "Cherry", "Plaque", "Plaque", "tree.png", kMost, kMost, kMost,
         std::numeric_limits<int>::max()},
        {.what = "names from a database with a tab as a character reference", .inDatabase = "&#9;", .read = "\t",
         .kept = " "},
        {.what = "names from a database with a tab and a line break typed in", .inDatabase = "\t\r\n",
         .read = "\t\r\n", .kept = "   "},
        {.what = "names from a database with a vertical tab and a form feed", .inDatabase = "&#11;&#12;",
         .read = "\v\f", .kept = "  "},
        {.what = "names from a database with ESC and DEL", .inDatabase = "&#27;[1m&#127;", .read = "\x1b[1m\x7f",
         .kept = "[1m"},
        {.what = "names from a database with every control character", .inDatabase = everyReference,
         .read = everyControl, .kept = "     "},
    };
    // A name of the database with the text put in at "{}".
    const auto with = [](std::string name, const std::string& text) { return name.replace(name.find("{}"), 2, text); };
    const std::string data = FilledSet(5).ToBase64();
    const std::string dataWith = data.substr(0, 4) + "{}" + data.substr(4);
    WriteAll(m_dir.File("tree.png"), RandomBytes(500, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool fromDatabase = !c.inDatabase.empty();
        std::string make = c.make, model = c.model, material = c.material;
        CMachine machine;
        CMaterial fromMaterials;
        if (fromDatabase) {
            const std::string& t = c.inDatabase;
            WriteText(m_dir.File("names.mch"), R"(<NORVALITH-MACHINES VERSION="1">
                <MACHINE NAME=")" + with("Arc{}wright", t) + R"(" DEFAULT="0" VERSION=")" + with("1{}0", t) + R"(">
                <MODEL NAME=")" + with("AW{}2440", t) + R"("><POWER VALUE="40" /><MAXSPEED VALUE="80" />
                <SPOTSIZE VALUE="0.005" /><DPI VALUE="500" /></MODEL></MACHINE></NORVALITH-MACHINES>)");
            WriteText(m_dir.File("names.mtl"), R"(<NORVALITH-MATERIALS VERSION="1">
                <MATERIAL-TYPE NAME=")" + with("Hard{}wood", t) + R"(">
                <MATERIAL NAME=")" + with("Cher{}ry", t) + R"(" DEFAULT="0" VERSION=")" + with("1{}1", t) +
                                                  R"(" IMAGE=")" + with("Cher{}ry.bmp", t) + R"(">
                <DATA>)" + with(dataWith, t) + R"(</DATA></MATERIAL></MATERIAL-TYPE></NORVALITH-MATERIALS>)");
            // As the machine and material dialogs list them and load them.
            machine.m_strPath = m_dir.File("names.mch");
            std::vector<std::string> makes, models;
            machine.GetMakeList(makes);
            ASSERT_EQ(makes.size(), 1u);
            machine.GetModelList(models, makes[0], 0);
            ASSERT_EQ(models.size(), 1u);
            ASSERT_TRUE(machine.LoadByName(makes[0], models[0], 0));
            fromMaterials.m_strPath = m_dir.File("names.mtl");
            std::vector<std::string> types, names;
            fromMaterials.GetTypeList(types);
            ASSERT_EQ(types.size(), 1u);
            fromMaterials.GetMaterialList(names, types[0], 0);
            ASSERT_EQ(names.size(), 1u);
            ASSERT_TRUE(fromMaterials.LoadInType(types[0], names[0], 0));
            make = with("Arc{}wright", c.kept);
            model = with("AW{}2440", c.kept);
            material = with("Cher{}ry", c.kept);
        }
        CMachine savedMachine;
        CMaterial savedMaterial;
        {
            CFakeSessionUi ui;
            CNVDoc saver(m_env, ui.Windows());
            ASSERT_TRUE(saver.OnNewDocument());
            if (fromDatabase) {
                saver.m_machine = machine;
                saver.m_material = fromMaterials;
                EXPECT_EQ(saver.m_machine.m_strVersion, with("1{}0", c.kept));
                EXPECT_EQ(saver.m_material.m_strType, with("Hard{}wood", c.kept));
                EXPECT_EQ(saver.m_material.m_strVersion, with("1{}1", c.kept));
                EXPECT_EQ(saver.m_material.m_strImage, with("Cher{}ry.bmp", c.kept));
                CBase64Coder kept, read;
                kept.Decode(saver.m_material.m_strData.c_str());
                const std::string dataRead = with(dataWith, c.read);
                read.Decode(dataRead.data(), static_cast<std::uint32_t>(dataRead.size()));
                ASSERT_EQ(kept.GetDecodedLength(), read.GetDecodedLength());
                EXPECT_EQ(std::memcmp(kept.GetDecoded(), read.GetDecoded(), read.GetDecodedLength()), 0);
            }
            saver.m_machine.m_strMake = make;
            saver.m_machine.m_strModel = model;
            saver.m_machine.m_fMaxSpeed = c.maxSpeed;
            saver.m_machine.m_fSpotSize = c.spotSize;
            saver.m_machine.m_fPower = c.power;
            saver.m_machine.m_nDpi = c.dpi;
            saver.m_material.m_strName = material;
            if (fromDatabase) {
                // What the databases gave is what the session holds.
                EXPECT_EQ(machine.m_strMake, make);
                EXPECT_EQ(machine.m_strModel, model);
                EXPECT_EQ(fromMaterials.m_strName, material);
            }
            ui.commentsAnswer = std::make_unique<std::string>(c.pasted);
            saver.OnEngraversComments();
            EXPECT_EQ(saver.m_strComments, c.comments);
            saver.m_strImagePath = m_dir.File("tree.png");
            saver.m_strOriginalName = c.photoName;
            saver.m_bSaveImageWithSession = 1;
            savedMachine = saver.m_machine;
            savedMaterial = saver.m_material;
            ASSERT_TRUE(saver.OnSaveDocument(m_dir.File("saved.nvs")));
            m_env.DeleteDocTempFiles(saver.GetSessionId());
        }
        m_ui.messages.clear();
        ASSERT_TRUE(m_doc->OnOpenDocument(m_dir.File("saved.nvs")));
        EXPECT_TRUE(m_ui.messages.empty());
        const CMachine& m = m_doc->m_machine;
        EXPECT_EQ(m.m_strMake, make);
        EXPECT_EQ(m.m_strModel, model);
        EXPECT_EQ(m.m_strVersion, savedMachine.m_strVersion);
        EXPECT_EQ(m.m_fMaxSpeed, c.maxSpeed);
        EXPECT_EQ(m.m_fSpotSize, c.spotSize);
        EXPECT_EQ(m.m_fPower, c.power);
        EXPECT_EQ(m.m_nDpi, c.dpi);
        const CMaterial& t = m_doc->m_material;
        EXPECT_EQ(t.m_strName, material);
        EXPECT_EQ(t.m_strType, savedMaterial.m_strType);
        EXPECT_EQ(t.m_strVersion, savedMaterial.m_strVersion);
        EXPECT_EQ(t.m_strImage, savedMaterial.m_strImage);
        EXPECT_EQ(t.m_strData, savedMaterial.m_strData);
        EXPECT_EQ(m_doc->m_strComments, c.comments);
        EXPECT_EQ(m_doc->m_strOriginalName, c.photoName);
        m_doc->DeleteExtractedImage();
    }
}

// The writer keeps to the rules for names, coded data and comments too: a
// session whose records and comments were given control characters by
// other code than the databases and dialogs (which keep them without) is
// saved with the names as a name keeps them, coded data of the same bytes
// and the comments as a comment keeps them, so the file opens (a NUL in
// the comments would be damage) and holds what it opens with.
TEST_F(SessionRead, TheWriterSavesNamesAndCommentsAsTheirRulesKeepThem)
{
    const std::string data = FilledSet(5).ToBase64();
    static constexpr char kComments[] = "page 1\fpage 2\x1b[1mbold\x7f\0end";
    const std::string comments(kComments, sizeof kComments - 1);
    const std::string commentsKept = "page 1\r\npage 2[1mboldend";
    {
        CFakeSessionUi ui;
        CNVDoc saver(m_env, ui.Windows());
        ASSERT_TRUE(saver.OnNewDocument());
        saver.m_machine.m_strMake = "Arc\twright";
        saver.m_machine.m_strModel = "AW\x1b-2440";
        saver.m_machine.m_strVersion = "1\r\n0";
        saver.m_material.m_strType = "Hard\vwood";
        saver.m_material.m_strName = "Cher\x7fry";
        saver.m_material.m_strVersion = "1\f1";
        saver.m_material.m_strImage = "Cher\x01ry.bmp";
        saver.m_material.m_strData = data.substr(0, 100) + "\r\n\x1b" + data.substr(100);
        saver.m_strComments = comments;
        ASSERT_TRUE(saver.OnSaveDocument(m_dir.File("saved.nvs")));
        m_env.DeleteDocTempFiles(saver.GetSessionId());
    }
    const std::vector<std::uint8_t> file = ReadAll(m_dir.File("saved.nvs"));
    const auto holds = [&file](const std::string& text) {
        return std::search(file.begin(), file.end(), text.begin(), text.end()) != file.end();
    };
    EXPECT_TRUE(holds(commentsKept));
    EXPECT_FALSE(holds(comments.substr(0, 7)));     // "page 1" and its form feed
    ASSERT_TRUE(m_doc->OnOpenDocument(m_dir.File("saved.nvs")));
    EXPECT_EQ(m_doc->m_strComments, commentsKept);
    EXPECT_EQ(m_doc->m_machine.m_strMake, "Arc wright");
    EXPECT_EQ(m_doc->m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(m_doc->m_machine.m_strVersion, "1  0");
    EXPECT_EQ(m_doc->m_material.m_strType, "Hard wood");
    EXPECT_EQ(m_doc->m_material.m_strName, "Cherry");
    EXPECT_EQ(m_doc->m_material.m_strVersion, "1 1");
    EXPECT_EQ(m_doc->m_material.m_strImage, "Cherry.bmp");
    const std::string written = data.substr(0, 100) + "\x1b" + data.substr(100);
    CBase64Coder kept, read;
    kept.Decode(m_doc->m_material.m_strData.c_str());
    read.Decode(written.c_str());
    ASSERT_EQ(kept.GetDecodedLength(), read.GetDecodedLength());
    EXPECT_EQ(std::memcmp(kept.GetDecoded(), read.GetDecoded(), read.GetDecodedLength()), 0);
}

// Comments that earlier versions saved as they were pasted, with vertical
// tabs, form feeds or other control characters, in either layout: the
// file opens, with the comments as a comment keeps them. A NUL is still
// damage (DamagedFilesAreRefusedAndChangeNothing).
TEST_F(SessionRead, PastedCommentsOfEarlierSavesOpen)
{
    const std::string pasted = "page 1\fpage 2\vline 3\x1b[1mbold\x7f\rend\x01\t.";
    const std::string kept = "page 1\r\npage 2\r\nline 3[1mbold\rend\t.";
    SSessionFields current;
    current.saveImage = 0;
    current.comments = pasted;
    FilledSet(3).ToBytes(current.params.data());       // within the panel's ranges: no note
    SLegacySessionFields legacy;
    legacy.comments = pasted;
    FilledSet(3).ToBytes(legacy.params.data());
    for (const auto& bytes : {current.Build(), legacy.Build()}) {
        m_ui.messages.clear();
        ASSERT_TRUE(Open(bytes));
        EXPECT_TRUE(m_ui.messages.empty());
        EXPECT_EQ(m_doc->m_strComments, kept);
    }
}

// A whole file as the program saves it, with its photo's chunk count or
// remainder changed by one, is damaged, not cut short: its data are whole
// (the coder's end code is there, or a JPEG file's end marker). The same
// file cut inside its data, at whatever point, ends too early. Both for a
// photo the file codes and for one it keeps as it is (a JPEG file), and
// for each with data of more than one chunk.
TEST_F(SessionRead, ACountChangedByOneIsDamageACutFileEndsEarly)
{
    struct Photo {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> jpeg = RandomBytes(250000, 8);
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    jpeg[jpeg.size() - 2] = 0xFF;
    jpeg[jpeg.size() - 1] = 0xD9;
    const Photo photos[] = {{"photo.png", RandomBytes(150000, 7)}, {"photo.jpg", jpeg}};

    struct Row {
        std::string what;
        std::vector<std::uint8_t> bytes;
        Says says;
    };
    std::vector<Row> rows;
    for (const Photo& photo : photos) {
        std::vector<std::uint8_t> saved;
        {
            WriteAll(m_dir.File(photo.name), photo.bytes);
            CFakeSessionUi ui;
            CNVDoc saver(m_env, ui.Windows());
            ASSERT_TRUE(saver.OnNewDocument());
            saver.m_strImagePath = m_dir.File(photo.name);
            saver.m_bSaveImageWithSession = 1;
            ASSERT_TRUE(saver.OnSaveDocument(m_dir.File("saved.nvs")));
            m_env.DeleteDocTempFiles(saver.GetSessionId());
            saved = ReadAll(m_dir.File("saved.nvs"));
            std::filesystem::remove(m_dir.File("saved.nvs"));
            std::filesystem::remove(m_dir.File(photo.name));
        }
        // Where the counts and the data lie.
        std::size_t chunk = 0;
        TextPlaces(saved, chunk);
        ASSERT_EQ(nv::GetU32(saved.data() + chunk), 102400u);
        const std::size_t countAt = chunk + 4, remainderAt = chunk + 8, data = chunk + 16;
        const std::uint32_t count = nv::GetU32(saved.data() + countAt);
        const std::uint64_t remainder = nv::GetU32(saved.data() + remainderAt);
        ASSERT_GE(count, 1u);
        ASSERT_GT(remainder, 1u);
        ASSERT_EQ(nv::GetU32(saved.data() + remainderAt + 4), 0u);
        ASSERT_EQ(saved.size(), data + count * 102400ull + remainder);
        if (std::string(photo.name) == "photo.jpg") {
            EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), saved.begin() + static_cast<long>(data)));
        }

        // The file as saved opens.
        WriteAll(m_dir.File("whole.nvs"), saved);
        ASSERT_TRUE(m_doc->OnOpenDocument(m_dir.File("whole.nvs")));
        m_doc->DeleteExtractedImage();
        std::filesystem::remove(m_dir.File("whole.nvs"));

        for (int step : {+1, -1}) {
            Row c{NvFormat("%s: chunk count %+d", photo.name, step), saved, Says::Unexpected};
            nv::PutU32(c.bytes.data() + countAt, count + static_cast<std::uint32_t>(step));
            rows.push_back(c);
            Row r{NvFormat("%s: remainder %+d", photo.name, step), saved, Says::Unexpected};
            nv::PutU32(r.bytes.data() + remainderAt, static_cast<std::uint32_t>(remainder + step));
            rows.push_back(r);
        }
        const std::size_t cuts[] = {data,      data + 1,           data + 5000,         data + 102399,
                                    data + 102400, data + 102401,  saved.size() / 2 + 3, saved.size() - 3,
                                    saved.size() - 2, saved.size() - 1};
        for (std::size_t keep : cuts) {
            ASSERT_LT(keep, saved.size());
            rows.push_back({NvFormat("%s: cut %zu bytes before the end", photo.name, saved.size() - keep),
                            std::vector<std::uint8_t>(saved.begin(), saved.begin() + static_cast<long>(keep)),
                            Says::EndsEarly});
        }
    }

    GiveTheSessionAStateOfItsOwn();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectRefused(row.bytes, row.says);
    }
}

TEST_F(SessionRead, ImageThatDoesNotExpandLeavesNoPartialFile)
{
    SSessionFields f;
    FilledSet(3).ToBytes(f.params.data());       // within the panel's ranges: no note
    const std::vector<std::uint8_t> photo = RandomBytes(20000, 6);
    f.image.data = Lzw(photo);
    f.image.data.resize(f.image.data.size() / 2);
    f.image.data[0] = 0x10;                      // the first code is 256: not a byte
    f.image.data[1] = 0x0F;
    ASSERT_TRUE(Open(f.Build()));
    EXPECT_TRUE(m_ui.messages.empty());
    EXPECT_FALSE(m_doc->m_strImagePath.empty());
    EXPECT_FALSE(std::filesystem::exists(m_doc->m_strImagePath));   // the image load reports it later
}

TEST_F(SessionRead, WideTextsAreReadIntoTheCodePage)
{
    SSessionFields f;
    f.saveImage = 0;
    // 255, 65534 (16-bit text), length 3, "Año".
    f.rawMake = {0xFF, 0xFE, 0xFF, 0x03, 'A', 0, 0xF1, 0, 'o', 0};
    ASSERT_TRUE(Open(f.Build()));
    EXPECT_EQ(m_doc->m_machine.m_strMake, "A\xf1o");
}

TEST_F(SessionRead, StoredParameterValuesAreClampedToThePanelsRanges)
{
    // Both layouts: a set whose screen mix, threshold and extent no panel
    // allows is taken within the ranges; the values the panel does not
    // edit stay as stored.
    CParameterSet stored = FilledSet(3);
    stored.m_nScreenMix = INT32_MIN + 3;
    stored.m_nThreshold = 70000;
    stored.m_nExtent = -9;
    stored.m_nFocusY = -123456;
    std::vector<std::uint8_t> params(444);
    stored.ToBytes(params.data());

    SSessionFields current;
    current.saveImage = 0;
    current.params = params;
    SLegacySessionFields legacy;
    legacy.params = params;
    for (const auto& bytes : {current.Build(), legacy.Build()}) {
        m_ui.messages.clear();
        ASSERT_TRUE(Open(bytes));
        EXPECT_EQ(m_doc->m_params.m_nScreenMix, 0);
        EXPECT_EQ(m_doc->m_params.m_nThreshold, 255);
        EXPECT_EQ(m_doc->m_params.m_nExtent, 0);
        EXPECT_EQ(m_doc->m_params.m_nFocusY, -123456);
        EXPECT_EQ(m_doc->m_params.m_nStrength, stored.m_nStrength);
        // The session opens with a note of what was changed.
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0].text,
                  "Some values in the file lie outside the ranges the parameter panel allows. They have been "
                  "brought into them:\n"
                  "\n     Extent:  -9  ->  0"
                  "\n     Screen:  -2147483645  ->  0"
                  "\n     Threshold Level:  70000  ->  255");
    }

    // The fuzzers' session file with a screen mix of INT_MIN. Its machine's
    // numbers are all 0, which no machine dialog gives: the file opens with
    // a machine's values in their place.
    std::vector<std::uint8_t> fuzzed = ReadAll(std::string(NV_TEST_SOURCE_DIR) +
                                               "/tests/fuzz/corpus/session_file/repro-screen-mix-int-min.nvs");
    const std::size_t numbers = 10 + 1 + 9 + 1 + 7 + 1;     // after "Arcwright", "AW-2440" and an empty version
    ASSERT_EQ(std::string(fuzzed.begin() + numbers - 8, fuzzed.begin() + numbers - 1), "AW-2440");
    CFileBytes machine;
    machine.F32(20.0f);
    machine.F32(0.05f);
    machine.F32(0.003f);
    machine.I32(300);
    machine.F32(30.0f);
    std::copy(machine.bytes.begin(), machine.bytes.end(), fuzzed.begin() + numbers);
    m_ui.messages.clear();
    ASSERT_TRUE(Open(fuzzed));
    EXPECT_EQ(m_doc->m_params.m_nScreenMix, 0);
    ASSERT_FALSE(m_ui.messages.empty());
    EXPECT_NE(m_ui.messages.back().text.find("\n     Screen:  -2147483648  ->  0"), std::string::npos);
    // A session within the ranges opens without one.
    SSessionFields fine;
    fine.saveImage = 0;
    FilledSet(3).ToBytes(fine.params.data());
    m_ui.messages.clear();
    ASSERT_TRUE(Open(fine.Build()));
    EXPECT_TRUE(m_ui.messages.empty());
}
