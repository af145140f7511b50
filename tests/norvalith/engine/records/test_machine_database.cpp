/*
 * Drives CMachine against XML machine databases written into temporary folders: listing makes and
 * models, loading, saving, copying, and refusing damaged or unusable entries. The fixture tests
 * start from one shared text, while the damage tests mostly build their own. An entry is picked by
 * make, model and its DEFAULT flag, 0 for the user's and 1 for the factory's; a load fills the
 * record's fields, and a save writes them back into the entry of that name. Several tests reuse
 * one record over many loads, so the order of steps matters: what an earlier load left behind is
 * what a later failed load is checked against.
 */
#include "CMachine.h"
#include "CommaLocale.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Packs the odd cases into one valid file. Alpha A1 exists as user and as factory entry, told
// apart by power 30 and 35. Its lists disagree with their counts: SPOTSIZES says 3 but has five
// child elements, WATTS says 3 but has two. Beta holds two models named B1. The tests rely on
// these exact values and spellings, and one damage case cuts the text after 600 characters, inside
// the first model, so an edit here can change what other tests prove.
const char kDatabase[] = R"(<?xml version="1.0" ?>
<!-- a comment before the root -->
<NORVALITH-MACHINES VERSION="9">
    <!-- a comment as the root's first child -->
    <MACHINE NAME="Alpha" DEFAULT="0">
        <MODEL NAME="A1">
            <POWER VALUE="30.000000" />
            <MAXSPEED VALUE="50.5" />
            <TURNTIME VALUE="0.070000" />
            <SPOTSIZE VALUE="0.004" />
            <DPI VALUE="400" />
            <RESOLUTION VALUE="2"><DPI VALUE="600" /><DPI VALUE="300" /></RESOLUTION>
            <SPOTSIZES VALUE="3">
                <SPOTSIZE VALUE="0.005" /><!-- not an entry --><SPOTSIZE VALUE="0.003" />
                <ANY VALUE="0.008" /><SPOTSIZE VALUE="1" /><SPOTSIZE VALUE="2" />
            </SPOTSIZES>
            <WATTS VALUE="3"><WATT VALUE="40" /><WATT VALUE="25" /></WATTS>
            <NOTE TEXT="kept" />
        </MODEL>
        <MODEL NAME="A2"><POWER VALUE="10" /></MODEL>
    </MACHINE>
    <MACHINE NAME="Alpha" DEFAULT="1" VERSION="">
        <MODEL NAME="A1"><POWER VALUE="35" /><MAXSPEED VALUE="70" /><DPI VALUE="500" /></MODEL>
    </MACHINE>
    <MACHINE NAME="FactoryOnly" DEFAULT="1" VERSION="2.0">
        <MODEL NAME="F1"><POWER VALUE="99" /></MODEL>
    </MACHINE>
    <MACHINE NAME="Beta" DEFAULT="0" VERSION="1.5">
        <MODEL NAME="B1"><POWER VALUE="12" /><MAXSPEED VALUE="20" /><DPI VALUE="250" /></MODEL>
        <MODEL NAME="B1"><DPI VALUE="333" /></MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
)";

// Each test gets its own folder with a fresh copy of the database, so it may save to or overwrite
// the file without disturbing the others.
class MachineDatabase : public ::testing::Test {
protected:
    void SetUp() override { WriteText(m_path, kDatabase); }
    // Must stay declared before m_path, whose initializer asks it for a file name; members are
    // built in order of declaration.
    CTempDir m_dir;
    std::string m_path = m_dir.File("nv.mch");
};

}  // namespace

// Names come back in file order, and each call replaces the contents of the list passed in instead
// of adding to them.
TEST_F(MachineDatabase, ListsMakesAndModels)
{
    CMachine m(m_path);
    std::vector<std::string> list;
    // Alpha stands in the file twice but is listed once, since its second entry has DEFAULT 1;
    // FactoryOnly has no user entry and is left out.
    m.GetMakeList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"Alpha", "Beta"}));   // user entries only
    m.GetModelList(list, "Alpha", 0);
    EXPECT_EQ(list, (std::vector<std::string>{"A1", "A2"}));
    m.GetModelList(list, "Alpha", 1);
    EXPECT_EQ(list, (std::vector<std::string>{"A1"}));
    m.GetModelList(list, "FactoryOnly", 1);
    EXPECT_EQ(list, (std::vector<std::string>{"F1"}));
    m.GetModelList(list, "alpha", 0);      // names compare exactly
    EXPECT_TRUE(list.empty());

    CMachine noPath;
    // The list starts with an entry so that the check proves it is emptied even when the record
    // has no path to read from.
    list = {"x"};
    noPath.GetMakeList(list);
    EXPECT_TRUE(list.empty());
    CMachine missing(m_dir.File("none.mch"));
    missing.GetModelList(list, "Alpha", 0);
    EXPECT_TRUE(list.empty());
}

// One record goes through all the loads below, so each step also shows what is cleared, and what
// is kept, from the step before.
TEST_F(MachineDatabase, LoadsEntriesByNameAndDefault)
{
    CMachine m(m_path);
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 0));
    EXPECT_EQ(m.m_strMake, "Alpha");
    EXPECT_EQ(m.m_strModel, "A1");
    EXPECT_EQ(m.m_strVersion, "N/A");                    // attribute missing
    EXPECT_EQ(m.m_strPath, m_path);
    EXPECT_EQ(m.m_fPower, 30.0f);
    EXPECT_EQ(m.m_fMaxSpeed, 50.5f);
    // The text 0.070000 and the literal 0.07f give the same float, so an exact comparison holds.
    EXPECT_EQ(m.m_fTurnTime, 0.07f);
    EXPECT_EQ(m.m_fSpotSize, 0.004f);
    // The entries of the RESOLUTION list are DPI elements too. Only the model's direct child
    // counts here, so the value is 400 and not 600 or 300.
    EXPECT_EQ(m.m_nDpi, 400);
    // Loading keeps the file's order; sorting happens on saving.
    EXPECT_EQ(m.GetResolutions(), (std::vector<int>{600, 300}));
    // Three entries from the first three child elements, whatever their tag;
    // the comment does not count and the extra children are ignored.
    EXPECT_EQ(m.GetSpotSizes(), (std::vector<float>{0.005f, 0.003f, 0.008f}));
    EXPECT_EQ(m.m_nSpotSizeCount, 3);
    // A count above the children present: the missing entry is 0.
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{40.0f, 25.0f, 0.0f}));
    // The texts have fixed decimals: two for the speed, four for the spot size and none for the
    // resolution.
    EXPECT_EQ(m.GetMaxSpeedText(), "50.50");
    EXPECT_EQ(m.GetSpotSizeText(), "0.0040");
    EXPECT_EQ(m.GetDpiText(), "400");

    // The factory entry; an empty VERSION reads as "N/A" as well.
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 1));
    EXPECT_EQ(m.m_strVersion, "N/A");
    EXPECT_EQ(m.m_fPower, 35.0f);
    EXPECT_EQ(m.m_fMaxSpeed, 70.0f);
    // The factory model has no TURNTIME and no WATTS. The 0.07 and the three watts of the previous
    // load must not shine through: an absent value reads as 0, and an absent list as count 0 with
    // a null pointer.
    EXPECT_EQ(m.m_fTurnTime, 0.0f);
    EXPECT_EQ(m.m_nWattCount, 0);
    EXPECT_EQ(m.m_pWatts, nullptr);

    // Two models of one name: the later one's elements win, the others stay.
    ASSERT_TRUE(m.LoadByName("Beta", "B1", 0));
    EXPECT_EQ(m.m_strVersion, "1.5");
    // The first B1 gives power 12 and resolution 250. The second has only a resolution, 333, so
    // the result mixes both: 12 and 333.
    EXPECT_EQ(m.m_fPower, 12.0f);
    EXPECT_EQ(m.m_nDpi, 333);

    // A make without the model holds no machine: nothing loads.
    EXPECT_FALSE(m.LoadByName("Alpha", "Nope", 0));
    // The names asked for are stored even though the load fails, while the values are still those
    // of Beta B1.
    EXPECT_EQ(m.m_strModel, "Nope");
    EXPECT_EQ(m.m_fPower, 12.0f);
    EXPECT_EQ(m.m_nDpi, 333);

    // A failed load changes only make and model.
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 0));
    EXPECT_FALSE(m.LoadByName("Gamma", "G1", 0));
    // This make exists only with DEFAULT 1. LoadByName takes the flag literally and does not fall
    // back to the other entry, unlike LoadDefaultMachine.
    EXPECT_FALSE(m.LoadByName("FactoryOnly", "F1", 0));
    EXPECT_EQ(m.m_strMake, "FactoryOnly");
    EXPECT_EQ(m.m_strModel, "F1");
    EXPECT_EQ(m.m_fPower, 30.0f);
    EXPECT_EQ(m.m_nSpotSizeCount, 3);
    EXPECT_EQ(m.m_strVersion, "N/A");
}

// The make and model come from the first entry with DEFAULT 0 in file order. The argument only
// chooses which entry of that pair supplies the values: 35 for the factory's, 30 for the user's.
TEST_F(MachineDatabase, DefaultMachineIsTheFirstUserMakesFirstModel)
{
    CMachine m(m_path);
    ASSERT_TRUE(m.LoadDefaultMachine(1));
    EXPECT_EQ(m.m_strMake, "Alpha");
    EXPECT_EQ(m.m_strModel, "A1");
    EXPECT_EQ(m.m_fPower, 35.0f);       // the factory entry
    ASSERT_TRUE(m.LoadDefaultMachine(0));
    EXPECT_EQ(m.m_fPower, 30.0f);

    // Without a factory entry of that make the user entry is loaded.
    WriteText(m_path, R"(<NORVALITH-MACHINES>
        <MACHINE NAME="Solo" DEFAULT="0"><MODEL NAME="S1">
            <POWER VALUE="7" /><MAXSPEED VALUE="9" /><DPI VALUE="300" /></MODEL></MACHINE>
        <MACHINE NAME="Other" DEFAULT="1"><MODEL NAME="O1">
            <POWER VALUE="8" /><MAXSPEED VALUE="9" /><DPI VALUE="300" /></MODEL></MACHINE>
    </NORVALITH-MACHINES>)");
    // The record was built before the file was replaced, so this also shows that each load reads
    // the file again. Solo has no factory entry, and the factory entry of another make is no
    // substitute, so the power is 7.
    ASSERT_TRUE(m.LoadDefaultMachine(1));
    EXPECT_EQ(m.m_strMake, "Solo");
    EXPECT_EQ(m.m_fPower, 7.0f);

    // Only factory makes: there is no user make to start from.
    WriteText(m_path, R"(<NORVALITH-MACHINES>
        <MACHINE NAME="Other" DEFAULT="1"><MODEL NAME="O1" /></MACHINE></NORVALITH-MACHINES>)");
    EXPECT_FALSE(m.LoadDefaultMachine(1));
}

// Save finds its target by the record's make, model and the flag passed in, then changes that
// entry in place.
TEST_F(MachineDatabase, SaveWritesValuesAndSortedListsIntoTheEntry)
{
    CMachine m(m_path);
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 0));
    m.m_fPower = 25.0f;
    m.m_fMaxSpeed = 60.25f;
    m.m_nDpi = 1000;
    // The lists are handed over unsorted on purpose, so that the order found later can only come
    // from Save.
    const float watts[] = {40.0f, 25.0f, 30.0f};
    m.SetWatts(watts, 3);
    const float spots[] = {0.008f, 0.003f};
    m.SetSpotSizes(spots, 2);
    const int res[] = {1000, 100, 500};
    m.SetResolutions(res, 3);
    ASSERT_TRUE(m.Save(0));

    // The record's lists are sorted too.
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{25.0f, 30.0f, 40.0f}));
    EXPECT_EQ(m.GetResolutions(), (std::vector<int>{100, 500, 1000}));

    const std::string text = ReadText(m_path);
    // Floats are written with six decimals and the resolution as a whole number, whatever form the
    // file had before.
    EXPECT_NE(text.find("<POWER VALUE=\"25.000000\" />"), std::string::npos);
    EXPECT_NE(text.find("<MAXSPEED VALUE=\"60.250000\" />"), std::string::npos);
    EXPECT_NE(text.find("<DPI VALUE=\"1000\" />"), std::string::npos);
    EXPECT_NE(text.find("<WATTS VALUE=\"3\">"), std::string::npos);
    // The positions of the three elements in the text stand for their order in the file: 25 before
    // 30 before 40.
    const auto w25 = text.find("<WATT VALUE=\"25.000000\" />");
    const auto w30 = text.find("<WATT VALUE=\"30.000000\" />");
    const auto w40 = text.find("<WATT VALUE=\"40.000000\" />");
    ASSERT_NE(w25, std::string::npos);
    EXPECT_LT(w25, w30);
    EXPECT_LT(w30, w40);
    EXPECT_NE(text.find("<SPOTSIZES VALUE=\"2\">"), std::string::npos);
    EXPECT_EQ(text.find("<ANY"), std::string::npos);       // the list's children were replaced
    // Everything else stays: other elements, comments, other entries.
    EXPECT_NE(text.find("<NOTE TEXT=\"kept\" />"), std::string::npos);
    EXPECT_NE(text.find("a comment before the root"), std::string::npos);
    // The factory entry keeps its short form, 35 without decimals, which shows that it was not
    // rewritten.
    EXPECT_NE(text.find("<POWER VALUE=\"35\" />"), std::string::npos);

    // A second record reads the values from the file, so they cannot be left over from the one
    // that saved them.
    CMachine back(m_path);
    ASSERT_TRUE(back.LoadByName("Alpha", "A1", 0));
    EXPECT_EQ(back.m_fPower, 25.0f);
    EXPECT_EQ(back.m_fMaxSpeed, 60.25f);
    // The turn time was not changed before saving, so it must survive the round trip as it was
    // loaded.
    EXPECT_EQ(back.m_fTurnTime, 0.07f);
    EXPECT_EQ(back.m_nDpi, 1000);
    EXPECT_EQ(back.GetWatts(), m.GetWatts());
    EXPECT_EQ(back.GetSpotSizes(), (std::vector<float>{0.003f, 0.008f}));
    EXPECT_EQ(back.GetResolutions(), m.GetResolutions());

    // Value elements the model lacks are not added.
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 1));
    m.m_fTurnTime = 9.0f;
    m.SetWatts(watts, 3);
    ASSERT_TRUE(m.Save(1));
    // A new record is needed here, because m was given 9 and three watts by hand and would show
    // those instead of what the file holds.
    CMachine factory(m_path);
    ASSERT_TRUE(factory.LoadByName("Alpha", "A1", 1));
    EXPECT_EQ(factory.m_fTurnTime, 0.0f);
    EXPECT_EQ(factory.m_nWattCount, 0);
    EXPECT_EQ(factory.m_fPower, 35.0f);
}

// A failed save must leave the database byte for byte as it was, so the whole text is kept for
// comparison.
TEST_F(MachineDatabase, SaveCreatesNothingAndKeepsTheFileOnFailure)
{
    const std::string before = ReadText(m_path);
    CMachine m(m_path);
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 0));
    m.m_strModel = "Zed";
    // Each of the three attempts misses in another way: an unknown model, an unknown flag, and a
    // machine that exists only under the other flag.
    EXPECT_FALSE(m.Save(0));                  // no such model
    m.m_strModel = "A1";
    EXPECT_FALSE(m.Save(7));                  // no such entry
    m.m_strMake = "FactoryOnly";
    m.m_strModel = "F1";
    EXPECT_FALSE(m.Save(0));
    EXPECT_EQ(ReadText(m_path), before);

    CMachine nowhere(m_dir.File("missing.mch"));
    nowhere.m_strMake = "Alpha";
    nowhere.m_strModel = "A1";
    EXPECT_FALSE(nowhere.Save(0));
    // Saving needs an existing entry to change, so a missing file is not created either.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing.mch")));

    // A write that fails half-way (the file size limit stops it) leaves the
    // old database as it was.
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 0));
    m.m_fPower = 1.0f;
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // the write fails with an error instead, and that error is what Save has to handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // 200 bytes is far less than the database needs. Only the soft limit is lowered, so it can be
    // raised again without special rights.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here. The limit holds for the whole process, so a check that
    // printed a failure now could itself hit it when the output goes to a file.
    const bool saved = m.Save(0);
    // The limit is lifted before the signal handler returns; in the other order, a large write in
    // between could end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadText(m_path), before);
    // Only the database may be in the folder, so a partly written helper file would show up here.
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
        EXPECT_EQ(e.path().filename(), "nv.mch") << "left behind: " << e.path();
}

// Under a locale with a decimal comma, the C library's locale-dependent functions would stop
// reading 50.5 at the dot and give 50, and would write 42.5 as 42,500000. The file must use the
// dot in both directions.
TEST_F(MachineDatabase, NumbersAreWrittenAndReadWhateverTheLocale)
{
    CCommaLocale comma;
    // The test goes on without such a locale, but then it proves only the plain case; the log line
    // tells the reader so.
    if (!comma.Active()) GTEST_LOG_(INFO) << "no comma-decimal locale available; checked in the C locale";
    CMachine m(m_path);
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 0));
    EXPECT_EQ(m.m_fMaxSpeed, 50.5f);
    EXPECT_EQ(m.m_fSpotSize, 0.004f);
    m.m_fPower = 42.5f;
    ASSERT_TRUE(m.Save(0));
    const std::string text = ReadText(m_path);
    EXPECT_NE(text.find("<POWER VALUE=\"42.500000\" />"), std::string::npos);
    EXPECT_NE(text.find("<SPOTSIZE VALUE=\"0.004000\" />"), std::string::npos);
    EXPECT_EQ(m.GetMaxSpeedText(), "50.50");
}

// Changes to the source after copying must not reach the copies, whether made by constructor or by
// assignment.
TEST_F(MachineDatabase, CopiesOwnTheirLists)
{
    CMachine m(m_path);
    ASSERT_TRUE(m.LoadByName("Alpha", "A1", 0));
    CMachine copy(m);
    CMachine assigned;
    assigned = m;
    // Writing through the source's own pointer would show up as -1 in a copy that shared the
    // array.
    m.m_pWatts[0] = -1.0f;
    m.SetSpotSizes(nullptr, 0);
    for (const CMachine* c : {&copy, &assigned}) {
        EXPECT_EQ(c->GetWatts(), (std::vector<float>{40.0f, 25.0f, 0.0f}));
        EXPECT_EQ(c->m_nSpotSizeCount, 3);
        EXPECT_EQ(c->m_strPath, m_path);
        EXPECT_EQ(c->m_strVersion, "N/A");
    }
    // Assigning a record to itself must not release its list before copying from it; the three
    // watts have to remain.
    assigned = assigned;
    EXPECT_EQ(assigned.m_nWattCount, 3);
    EXPECT_EQ(m.m_pSpotSizes, nullptr);
    EXPECT_EQ(m.m_nSpotSizeCount, 0);
}

// Every case runs through the same steps: list, load and save. The table only says whether the
// load succeeds.
TEST(MachineDatabaseDamage, DamagedFilesGiveFailureNotACrash)
{
    // 50,000 nested elements, none of them closed: a parser that calls itself once per level
    // without a limit could run out of stack.
    const std::string deep = "<NORVALITH-MACHINES>" + [] {
        std::string s;
        for (int i = 0; i < 50000; ++i) s += "<X>";
        return s;
    }();
    // Opens a machine and a model without closing them; the cases append the closing tags, or
    // leave them off where that is the point.
    const std::string entry = R"(<MACHINE NAME="Alpha" DEFAULT="0"><MODEL NAME="A1">)";
    // Speed and resolution without a power: a case that is to load adds the power itself.
    const std::string values = R"(<MAXSPEED VALUE="9" /><DPI VALUE="300" />)";
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    // The binary case passes its length, 5, because the text starts with a zero byte and would
    // otherwise end up empty. The huge count claims 2,000,000,000 entries and brings one;
    // reserving four bytes for each would take about 8 GB. The negative count still loads and
    // gives an empty list.
    const Case cases[] = {
        {"empty file", "", false},
        {"binary garbage", std::string("\x00\x01\xFF<\x02", 5), false},
        {"other root", "<OTHER>" + entry + "</MODEL></MACHINE></OTHER>", false},
        {"root without children", "<NORVALITH-MACHINES />", false},
        {"root with a comment only", "<NORVALITH-MACHINES><!-- x --></NORVALITH-MACHINES>", false},
        {"truncated", std::string(kDatabase).substr(0, 600), false},
        {"unclosed elements", "<NORVALITH-MACHINES>" + entry, false},
        {"make without NAME",
         R"(<NORVALITH-MACHINES><MACHINE DEFAULT="0"><MODEL NAME="A1" /></MACHINE></NORVALITH-MACHINES>)", false},
        {"entry nested elsewhere",
         "<NORVALITH-MACHINES><GROUP>" + entry + "</MODEL></MACHINE></GROUP></NORVALITH-MACHINES>", false},
        {"huge list count",
         "<NORVALITH-MACHINES>" + entry + R"(<RESOLUTION VALUE="2000000000"><DPI VALUE="1" /></RESOLUTION>)"
             + "</MODEL></MACHINE></NORVALITH-MACHINES>", false},
        {"deep nesting", deep, false},
        {"comments and a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><NORVALITH-MACHINES>"
             "<!-- c -->" + entry + "<!-- c --><POWER VALUE=\"5\" />" + values + "</MODEL></MACHINE></NORVALITH-MACHINES>",
         true},
        {"missing DEFAULT reads as 0",
         R"(<NORVALITH-MACHINES><MACHINE NAME="Alpha"><MODEL NAME="A1"><POWER VALUE="5" />)" + values
             + "</MODEL></MACHINE></NORVALITH-MACHINES>",
         true},
        // A power, speed and resolution of 0 is no machine to work with.
        {"values without VALUE", "<NORVALITH-MACHINES>" + entry
             + "<POWER /><DPI /><WATTS /><SPOTSIZES><SPOTSIZE /></SPOTSIZES></MODEL></MACHINE></NORVALITH-MACHINES>",
         false},
        {"negative list count", "<NORVALITH-MACHINES>" + entry + R"(<POWER VALUE="5" />)" + values
             + R"(<WATTS VALUE="-5"><WATT VALUE="1" /></WATTS></MODEL></MACHINE></NORVALITH-MACHINES>)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("nv.mch");
        WriteText(path, c.text);
        CMachine m(path);
        // The power of 77 and the single watt are markers: a failed load must leave both, and a
        // successful one must replace them.
        m.m_fPower = 77.0f;
        const float w[] = {1.0f};
        m.SetWatts(w, 1);
        std::vector<std::string> makes;
        // Only has to return on damaged input; the names it finds are not checked.
        m.GetMakeList(makes);
        EXPECT_EQ(m.LoadByName("Alpha", "A1", 0), c.loads);
        if (!c.loads) {
            EXPECT_EQ(m.m_fPower, 77.0f);
            EXPECT_EQ(m.GetWatts(), std::vector<float>{1.0f});
        } else {
            EXPECT_EQ(m.m_strModel, "A1");
            // None of the cases that load has a usable watt list, so the marker entry must be
            // gone.
            EXPECT_EQ(m.m_nWattCount, 0);
        }
        // No case has an entry with DEFAULT 3, so saving has to fail for the readable files as
        // well.
        EXPECT_FALSE(m.Save(3));
    }

    // A file larger than any database is refused before it is parsed.
    CTempDir dir;
    const std::string big = dir.File("nv.mch");
    std::string text = std::string(kDatabase);
    // Adds 17 MiB of spaces before the closing tag. The XML stays valid and the entry loads
    // without them, so the size alone is the reason for the refusal.
    text.insert(text.find("</NORVALITH-MACHINES>"), std::string(17u << 20, ' '));
    WriteText(big, text);
    CMachine m(big);
    EXPECT_FALSE(m.LoadByName("Alpha", "A1", 0));
}

TEST(MachineDatabaseDamage, TextsThatAreNoNumbersReadAsTheCLibraryReadsThem)
{
    CTempDir dir;
    const std::string path = dir.File("nv.mch");
    // "fast" has no leading number and gives 0, "12abc" gives 12, and " 2.5s" skips the space and
    // stops at the s. 1e999 is too large even for a double, while 1e300 fits a double but not a
    // float. The list count "two" reads as 0, so its child is ignored.
    WriteText(path, R"(<NORVALITH-MACHINES><MACHINE NAME="M" DEFAULT="0"><MODEL NAME="X">
        <POWER VALUE="fast" /><DPI VALUE="12abc" /><MAXSPEED VALUE="1e999" /><TURNTIME VALUE=" 2.5s" />
        <SPOTSIZE VALUE="1e300" /><SPOTSIZES VALUE="two"><SPOTSIZE VALUE="1" /></SPOTSIZES>
        <WATTS VALUE="4"><WATT VALUE="nan" /><WATT VALUE="3" /><WATT VALUE="nan" /><WATT VALUE="-1" /></WATTS>
        </MODEL></MACHINE></NORVALITH-MACHINES>)");
    CMachine m(path);
    // A power of 0 is refused; read as stored (as the machine dialog shows
    // it), each text is what the C library makes of it.
    EXPECT_FALSE(m.LoadByName("M", "X", 0));
    // Takes only the flag: make and model are those the failed load just stored in the record.
    ASSERT_TRUE(m.LoadAsStored(0));
    EXPECT_EQ(m.m_fPower, 0.0f);
    EXPECT_EQ(m.m_nDpi, 12);
    EXPECT_TRUE(std::isinf(m.m_fMaxSpeed));
    EXPECT_TRUE(std::isinf(m.m_fSpotSize));     // beyond float: infinite, not an undefined cast
    EXPECT_EQ(m.m_fTurnTime, 2.5f);
    EXPECT_EQ(m.m_nSpotSizeCount, 0);
    // Sorting a list holding values that are no numbers stays in bounds.
    m.SortWatts();
    // NaN compares false with everything, so a plain less-than is no valid order for a sort. The
    // expected result puts the numbers first, ascending, and both NaN values last.
    const std::vector<float> w = m.GetWatts();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0], -1.0f);
    EXPECT_EQ(w[1], 3.0f);
    EXPECT_TRUE(std::isnan(w[2]) && std::isnan(w[3]));
    // Save does not apply the rules of LoadByName: this record has a power of 0 and an infinite
    // speed and is still written.
    EXPECT_TRUE(m.Save(0));
}

// What the machine dialog refuses from the user (a power, maximum speed or
// resolution that is not a number above zero, a spot size below zero or
// one that is no number) is not taken from the file: such an entry does
// not load, says why, and the default machine falls back to the other
// entry of its model. Read as stored, the dialog still shows it.
TEST(MachineDatabaseDamage, ValuesTheDialogRefusesAreNotTaken)
{
    // Builds a user and a factory entry with the same make and model, so that one can stand in for
    // the other.
    const auto database = [](const char* user, const char* factory) {
        return std::string("<NORVALITH-MACHINES><MACHINE NAME=\"Arcwright\" DEFAULT=\"0\"><MODEL NAME=\"AW-2440\">") +
               user + "</MODEL></MACHINE><MACHINE NAME=\"Arcwright\" DEFAULT=\"1\"><MODEL NAME=\"AW-2440\">" + factory +
               "</MODEL></MACHINE></NORVALITH-MACHINES>";
    };
    const char* const sound = R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />)";
    struct Case {
        const char* name;
        const char* user;
        bool loads;
        // Left empty where only the outcome matters; the loop then skips the comparison of the
        // message.
        const char* why = "";
    };
    // Zero separates the rules: it is refused for power, speed and resolution but allowed for turn
    // time and spot size. A negative turn time loads, a negative spot size does not. An entry that
    // breaks both rules gets one message naming both values.
    const Case cases[] = {
        {"sound", sound, true},
        {"power 0", R"(<POWER VALUE="0" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />)", false},
        {"power missing", R"(<MAXSPEED VALUE="80" /><DPI VALUE="500" />)", false},
        {"negative power", R"(<POWER VALUE="-40" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />)", false},
        {"power not a number", R"(<POWER VALUE="nan" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />)", false,
         "Its power is not a number: the power, the maximum speed and the resolution must be numbers above zero."},
        {"infinite power", R"(<POWER VALUE="1e999" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />)", false,
         "Its power is infinite: the power, the maximum speed and the resolution must be numbers above zero."},
        {"speed 0", R"(<POWER VALUE="40" /><MAXSPEED VALUE="0" /><DPI VALUE="500" />)", false,
         "Its maximum speed is 0 inches/sec: the power, the maximum speed and the resolution must be numbers above "
         "zero."},
        {"speed of minus infinity", R"(<POWER VALUE="40" /><MAXSPEED VALUE="-inf" /><DPI VALUE="500" />)", false,
         "Its maximum speed is minus infinity: the power, the maximum speed and the resolution must be numbers above "
         "zero."},
        {"resolution 0", R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="0" />)", false,
         "Its resolution is 0 dpi: the power, the maximum speed and the resolution must be numbers above zero."},
        {"negative resolution", R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="-300" />)", false},
        {"turn time and spot size 0", R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />
             <TURNTIME VALUE="0" /><SPOTSIZE VALUE="0" />)", true},
        {"a negative turn time", R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />
             <TURNTIME VALUE="-0.5" />)", true},
        {"a negative spot size", R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />
             <SPOTSIZE VALUE="-0.005" />)", false,
         "Its spot size is -0.005 inches: the spot size must be a number not below zero."},
        {"a spot size that is no number", R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />
             <SPOTSIZE VALUE="nan" />)", false,
         "Its spot size is not a number: the spot size must be a number not below zero."},
        {"an infinite spot size", R"(<POWER VALUE="40" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />
             <SPOTSIZE VALUE="1e999" />)", false,
         "Its spot size is infinite: the spot size must be a number not below zero."},
        {"power 0 and a negative spot size", R"(<POWER VALUE="0" /><MAXSPEED VALUE="80" /><DPI VALUE="500" />
             <SPOTSIZE VALUE="-1" />)", false,
         "Its power is 0 W and its spot size is -1 inches: the power, the maximum speed and the resolution must "
         "be numbers above zero, and the spot size must be a number not below zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("nv.mch");
        // The factory entry is usable in each case and has power 45, so the fallback can be told
        // from the user's 40.
        WriteText(path, database(c.user, R"(<POWER VALUE="45" /><MAXSPEED VALUE="90" /><DPI VALUE="1000" />)"));
        CMachine m(path);
        m.m_fPower = 77.0f;
        std::string why;
        EXPECT_EQ(m.LoadByName("Arcwright", "AW-2440", 0, why), c.loads);
        if (!c.loads) {
            EXPECT_EQ(m.m_fPower, 77.0f);
        }
        if (*c.why) {
            EXPECT_EQ(why, c.why);
        }
        // The default machine: the user entry, else the factory entry.
        ASSERT_TRUE(m.LoadDefaultMachine(0));
        // Each user entry that loads has power 40; for the others the default machine comes from
        // the factory entry, with 45.
        EXPECT_EQ(m.m_fPower, c.loads ? 40.0f : 45.0f);
        // The dialog shows the entry as the file holds it.
        m.m_strModel = "AW-2440";
        // Reading as stored succeeds for refused entries too, and HasUsableValues must then give
        // the same verdict as LoadByName did.
        EXPECT_TRUE(m.LoadAsStored(0));
        EXPECT_EQ(m.HasUsableValues(), c.loads);
    }

    // Both entries refused: no default machine.
    CTempDir dir;
    const std::string path = dir.File("nv.mch");
    WriteText(path, database(R"(<POWER VALUE="0" />)", R"(<POWER VALUE="0" />)"));
    CMachine m(path);
    // Asked for the factory entry first, the fallback to the user's finds a power of 0 there as
    // well.
    EXPECT_FALSE(m.LoadDefaultMachine(1));
}
