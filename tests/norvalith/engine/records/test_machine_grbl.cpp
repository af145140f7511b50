#include "CMachine.h"
#include "NvTestSupport.h"
#include "NvXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kShipped = std::string(NV_TEST_SOURCE_DIR) + "/data/program/nv.mch";

// A database as the program's saves print it, with a GRBL machine (the
// element first among its values, an attribute a later program may add) and
// one that is not.
const char kGrblDatabase[] = R"(<?xml version="1.0" encoding="windows-1252" ?>
<NORVALITH-MACHINES VERSION="3.1">
    <MACHINE NAME="Halden" DEFAULT="0" VERSION="1.0">
        <MODEL NAME="HL-5">
            <GRBL DRIVEN="1" PORT="/dev/ttyACM0" BAUD="250000" FULLPOWER="255.000000" ACCELERATION="1500.000000" MAXRATE="8000.000000" OVERSCAN="" BOTHDIRECTIONS="0" ORIGIN="UPPERLEFT" LATER="kept" />
            <POWER VALUE="5.000000" />
            <MAXSPEED VALUE="5.000000" />
            <TURNTIME VALUE="0.050000" />
            <SPOTSIZE VALUE="0.004000" />
            <DPI VALUE="254" />
        </MODEL>
        <MODEL NAME="HL-10">
            <POWER VALUE="10.000000" />
            <MAXSPEED VALUE="5.000000" />
            <DPI VALUE="254" />
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
)";

struct MachineGrbl : ::testing::Test {
    CTempDir dir;
    std::string path = dir.File("nv.mch");
};

}  // namespace

// A database written before machines could be GRBL lasers opens as before,
// its machines are none, and a save that changes nothing keeps every byte:
// no GRBL element is added to a machine that is not one. Made one, its model
// alone gets the element, after its values, and the rest of the file stays.
TEST_F(MachineGrbl, AnOldDatabaseOpensAndSavesAsBefore)
{
    const std::string before = ReadText(kShipped);
    ASSERT_NE(before.find("<MACHINE"), std::string::npos);
    WriteText(path, before);
    CMachine m(path);
    std::vector<std::string> makes, models;
    m.GetMakeList(makes);
    ASSERT_FALSE(makes.empty());
    for (const std::string& make : makes)
        for (int def : {0, 1}) {
            m.GetModelList(models, make, def);
            for (const std::string& model : models) {
                SCOPED_TRACE(make + " " + model);
                ASSERT_TRUE(m.LoadByName(make, model, def));
                EXPECT_FALSE(m.m_grbl.m_bDriven);
                EXPECT_EQ(m.m_grbl, CGrblSettings());
                ASSERT_TRUE(m.Save(def));
                EXPECT_EQ(ReadText(path), before);
            }
        }

    // Made a GRBL machine: the element closes the model's values.
    ASSERT_TRUE(m.LoadDefaultMachine(0));
    const std::string make = m.m_strMake, model = m.m_strModel;
    m.m_grbl.m_bDriven = true;
    m.m_grbl.m_strPort = "/dev/ttyUSB1";
    ASSERT_TRUE(m.Save(0));
    const std::string after = ReadText(path);
    const std::string element =
        "            <GRBL DRIVEN=\"1\" PORT=\"/dev/ttyUSB1\" BAUD=\"115200\" FULLPOWER=\"1000.000000\" "
        "ACCELERATION=\"10.000000\" MAXRATE=\"500.000000\" OVERSCAN=\"\" BOTHDIRECTIONS=\"1\" ORIGIN=\"LOWERLEFT\" />\n";
    const std::size_t at = after.find(element);
    ASSERT_NE(at, std::string::npos) << after;
    EXPECT_EQ(after.substr(0, at) + after.substr(at + element.size()), before);
    EXPECT_EQ(after.find("<GRBL"), at + 12);
    EXPECT_EQ(after.find("<GRBL", at + element.size()), std::string::npos);
    EXPECT_EQ(after.compare(at + element.size(), 17, "        </MODEL>\n"), 0);

    CMachine back(path);
    ASSERT_TRUE(back.LoadByName(make, model, 0));
    EXPECT_EQ(back.m_grbl, m.m_grbl);
    ASSERT_TRUE(back.LoadByName(make, model, 1));   // the factory entry is none
    EXPECT_FALSE(back.m_grbl.m_bDriven);
}

// The GRBL element is read wherever it stands among the values, with the
// other values as before; a save writes the values into it and leaves the
// rest of the file, the attributes it does not know among it, as it was. A
// machine switched back keeps its values, marked not driven.
TEST_F(MachineGrbl, TheGrblElementIsReadAndSavedInPlace)
{
    WriteText(path, kGrblDatabase);
    CMachine m(path);
    ASSERT_TRUE(m.LoadByName("Halden", "HL-5", 0));
    const CGrblSettings& g = m.m_grbl;
    EXPECT_TRUE(g.m_bDriven);
    EXPECT_EQ(g.m_strPort, "/dev/ttyACM0");
    EXPECT_EQ(g.m_nBaud, 250000);
    EXPECT_EQ(g.m_fFullPower, 255.0f);
    EXPECT_EQ(g.m_fAcceleration, 1500.0f);
    EXPECT_EQ(g.m_fMaxRate, 8000.0f);
    EXPECT_FALSE(g.m_fOverscan.has_value());
    EXPECT_FALSE(g.m_bBothDirections);
    EXPECT_EQ(g.m_eOrigin, CGrblSettings::EOrigin::UpperLeft);
    EXPECT_EQ(m.m_fPower, 5.0f);
    EXPECT_EQ(m.m_nDpi, 254);

    // A save of what was read keeps every byte.
    ASSERT_TRUE(m.Save(0));
    EXPECT_EQ(ReadText(path), kGrblDatabase);

    m.m_grbl.m_fOverscan = 2.5f;
    m.m_grbl.m_eOrigin = CGrblSettings::EOrigin::Center;
    m.m_grbl.m_bBothDirections = true;
    m.m_fPower = 5.5f;
    ASSERT_TRUE(m.Save(0));
    std::string expected = kGrblDatabase;
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("OVERSCAN=\"\" BOTHDIRECTIONS=\"0\" ORIGIN=\"UPPERLEFT\"", "OVERSCAN=\"2.500000\" BOTHDIRECTIONS=\"1\" ORIGIN=\"CENTER\"");
    replace("<POWER VALUE=\"5.000000\" />", "<POWER VALUE=\"5.500000\" />");
    EXPECT_EQ(ReadText(path), expected);
    CMachine back(path);
    ASSERT_TRUE(back.LoadByName("Halden", "HL-5", 0));
    EXPECT_EQ(back.m_grbl, m.m_grbl);
    EXPECT_EQ(back.m_grbl.m_fOverscan, 2.5f);

    // Switched back: DRIVEN="0", the values kept for the next switch.
    back.m_grbl.m_bDriven = false;
    ASSERT_TRUE(back.Save(0));
    ASSERT_TRUE(m.LoadByName("Halden", "HL-5", 0));
    EXPECT_FALSE(m.m_grbl.m_bDriven);
    EXPECT_EQ(m.m_grbl.m_nBaud, 250000);
    EXPECT_EQ(m.m_grbl.m_strPort, "/dev/ttyACM0");

    // The model beside it is none, and saving it adds nothing.
    const std::string now = ReadText(path);
    ASSERT_TRUE(m.LoadByName("Halden", "HL-10", 0));
    EXPECT_FALSE(m.m_grbl.m_bDriven);
    ASSERT_TRUE(m.Save(0));
    EXPECT_EQ(ReadText(path), now);

    // An element without DRIVEN is a GRBL machine's; missing values are
    // GRBL's defaults.
    WriteText(path, R"(<NORVALITH-MACHINES><MACHINE NAME="A" DEFAULT="0"><MODEL NAME="B"><POWER VALUE="1" />
        <MAXSPEED VALUE="1" /><DPI VALUE="100" /><GRBL /></MODEL></MACHINE></NORVALITH-MACHINES>)");
    ASSERT_TRUE(m.LoadByName("A", "B", 0));
    CGrblSettings defaults;
    defaults.m_bDriven = true;
    EXPECT_EQ(m.m_grbl, defaults);
}

// A machine not driven over GRBL loads whatever its GRBL values are (its
// G-code takes GRBL's defaults): an origin the program does not know, a
// word where a number goes, numbers written by hand. A save keeps every
// byte it does not change: the values it was given as it read them stay
// as the file has them, and a change writes only the value changed.
TEST_F(MachineGrbl, ASaveKeepsEveryByteOfTheGrblValuesItDoesNotChange)
{
    const std::string element = R"(<GRBL DRIVEN="0" PORT="COM3" BAUD="fast" FULLPOWER="1000" ACCELERATION="NaN" )"
                                R"(MAXRATE="500.0" OVERSCAN="wide" BOTHDIRECTIONS="yes" ORIGIN="LOWERRIGHT" />)";
    const std::string database = std::string("<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n"
                                             "<NORVALITH-MACHINES VERSION=\"3.1\">\n"
                                             "    <MACHINE NAME=\"Halden\" DEFAULT=\"0\" VERSION=\"1.0\">\n"
                                             "        <MODEL NAME=\"HL-30\">\n"
                                             "            ") + element + "\n" +
                                 "            <POWER VALUE=\"30.000000\" />\n"
                                 "            <MAXSPEED VALUE=\"5.000000\" />\n"
                                 "            <DPI VALUE=\"254\" />\n"
                                 "        </MODEL>\n"
                                 "    </MACHINE>\n"
                                 "</NORVALITH-MACHINES>\n";
    WriteText(path, database);
    CMachine m(path);
    std::string why;
    ASSERT_TRUE(m.LoadByName("Halden", "HL-30", 0, why)) << why;
    EXPECT_FALSE(m.m_grbl.m_bDriven);
    EXPECT_EQ(m.m_grbl.m_eOrigin, CGrblSettings::EOrigin::Unknown);
    ASSERT_TRUE(m.Save(0));
    EXPECT_EQ(ReadText(path), database);

    // Each change writes its own value; the rest of the element stays.
    struct Change {
        const char* what;
        std::function<void(CMachine&)> make;
        const char* from;
        const char* to;
    };
    const Change changes[] = {
        {"the machine's power, not a GRBL value", [](CMachine& edited) { edited.m_fPower = 31.0f; }, "<POWER VALUE=\"30.000000\" />",
         "<POWER VALUE=\"31.000000\" />"},
        {"the baud rate", [](CMachine& edited) { edited.m_grbl.m_nBaud = 9600; }, "BAUD=\"fast\"", "BAUD=\"9600\""},
        {"the origin", [](CMachine& edited) { edited.m_grbl.m_eOrigin = CGrblSettings::EOrigin::Center; },
         "ORIGIN=\"LOWERRIGHT\"", "ORIGIN=\"CENTER\""},
        {"the overscan", [](CMachine& edited) { edited.m_grbl.m_fOverscan.reset(); }, "OVERSCAN=\"wide\"", "OVERSCAN=\"\""},
        {"driven over GRBL", [](CMachine& edited) { edited.m_grbl.m_bDriven = true; }, "DRIVEN=\"0\"", "DRIVEN=\"1\""},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        WriteText(path, database);
        CMachine changed(path);
        changed.m_strMake = "Halden";
        changed.m_strModel = "HL-30";
        ASSERT_TRUE(changed.LoadAsStored(0));
        c.make(changed);
        ASSERT_TRUE(changed.Save(0));
        std::string expected = database;
        expected.replace(expected.find(c.from), std::string(c.from).size(), c.to);
        EXPECT_EQ(ReadText(path), expected);
    }
}

// The one rule judges a GRBL machine's values: refused entries do not load
// (the dialog still shows them as stored) and say why; the values of a
// machine that is not driven over GRBL are not judged (its G-code takes
// GRBL's defaults).
TEST_F(MachineGrbl, GrblValuesTheRuleRefusesAreNotTaken)
{
    struct Case {
        const char* name;
        const char* attributes;
        const char* why;   // "" when the entry loads
    };
    const Case cases[] = {
        {"sound", R"(PORT="/dev/ttyUSB0" OVERSCAN="0")", ""},
        {"no port yet", R"(PORT="")", ""},
        {"a name alone", R"(PORT="ttyACM3")", ""},
        {"by its id", R"(PORT="/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0")", ""},
        {"not driven, values bad", R"(DRIVEN="0" ACCELERATION="0" PORT="/tmp/x")", ""},
        {"full power 0", R"(FULLPOWER="0")",
         "Its GRBL full power ($30) is 0: the full power, the acceleration and the maximum rate of a GRBL machine "
         "must be numbers above zero."},
        {"acceleration and rate", R"(ACCELERATION="-5" MAXRATE="nan")",
         "Its acceleration ($120) is -5 mm/sec^2 and its maximum rate ($110) is not a number: the full power, the "
         "acceleration and the maximum rate of a GRBL machine must be numbers above zero."},
        {"infinite rate", R"(MAXRATE="1e999")",
         "Its maximum rate ($110) is infinite: the full power, the acceleration and the maximum rate of a GRBL "
         "machine must be numbers above zero."},
        {"baud 0", R"(BAUD="0")", "Its baud rate is 0: the baud rate must be above zero."},
        {"negative overscan", R"(OVERSCAN="-1")",
         "Its overscan is -1 mm: an overscan must be a number not below zero."},
        {"overscan no number", R"(OVERSCAN="wide")",
         "Its overscan is not a number: an overscan must be a number not below zero."},
        {"unknown origin", R"(ORIGIN="lowerleft")",
         "Its origin is \"lowerleft\": the origin must be lower left, upper left or centre."},
        // Where a path from / leads is judged as the port opens (CGrblLink::Open), by the same rule.
        {"the user's own link outside /dev", R"(PORT="/home/u/ttyLaser")", ""},
        {"a path from no folder", R"(PORT="tmp/tty")",
         "Its serial port \"tmp/tty\" is no port's name: the port must be a device's name such as ttyUSB0, or a "
         "path from / such as /dev/ttyUSB0 whose names are letters, digits and ._-+:@."},
        {"a way out of /dev", R"(PORT="/dev/../home/u/x")",
         "Its serial port \"/dev/../home/u/x\" is no port's name: the port must be a device's name such as "
         "ttyUSB0, or a path from / such as /dev/ttyUSB0 whose names are letters, digits and ._-+:@."},
        {"the machine's values and GRBL's", R"(BAUD="-1")",
         "Its power is 0 W: the power, the maximum speed and the resolution must be numbers above zero. Its baud "
         "rate is -1: the baud rate must be above zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool both = std::string(c.name) == "the machine's values and GRBL's";
        WriteText(path, std::string("<NORVALITH-MACHINES><MACHINE NAME=\"A\" DEFAULT=\"0\"><MODEL NAME=\"B\">") +
                            "<POWER VALUE=\"" + (both ? "0" : "40") + "\" /><MAXSPEED VALUE=\"80\" />" +
                            "<DPI VALUE=\"500\" /><GRBL " + c.attributes + " /></MODEL></MACHINE></NORVALITH-MACHINES>");
        CMachine m(path);
        std::string why;
        EXPECT_EQ(m.LoadByName("A", "B", 0, why), *c.why == 0);
        EXPECT_EQ(why, c.why);
        m.m_strModel = "B";
        ASSERT_TRUE(m.LoadAsStored(0));
        EXPECT_EQ(m.HasUsableValues(), *c.why == 0);
        EXPECT_EQ(m.UnusableValuesText(), c.why);
    }

    // Port names by themselves.
    for (const char* good : {"ttyUSB0", "/dev/ttyACM0", "/dev/pts/3", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0",
                             "/home/u/ttyLaser", "/ttyS0"})
        EXPECT_TRUE(CGrblSettings::IsPlainDeviceName(good)) << good;
    for (const char* bad : {"", "/", "/dev/", "/dev//ttyS0", "/dev/ttyS0/", "/dev/./ttyS0", "..", "dev/ttyS0",
                            "/dev/tty S0", "/dev/tty\nS0", "/dev/tty\xE9", "COM3;rm", "/proc/self/fd/0",
                            "/home/u/../ttyS0"})
        EXPECT_FALSE(CGrblSettings::IsPlainDeviceName(bad)) << bad;
    EXPECT_FALSE(CGrblSettings::IsPlainDeviceName("/dev/" + std::string(CGrblSettings::kMaxPortLength, 'x')));
}

// A GRBL laser has one speed: $110 set is its maximum speed too, and a save
// and a load keep the two one value to a thousandth of a mm/min (the
// G-code's precision). A machine not driven over GRBL keeps its maximum
// speed whatever $110 it is given.
TEST_F(MachineGrbl, AGrblLasersMaximumRateIsItsMaximumSpeed)
{
    WriteText(path, kGrblDatabase);
    for (const auto& [model, driven] : {std::pair{"HL-5", true}, {"HL-10", false}}) {
        SCOPED_TRACE(model);
        CMachine m(path);
        ASSERT_TRUE(m.LoadByName("Halden", model, 0));
        ASSERT_EQ(m.m_grbl.m_bDriven, driven);
        m.SetGrblMaxRate(6000.0f);
        EXPECT_EQ(m.m_grbl.m_fMaxRate, 6000.0f);
        EXPECT_EQ(m.m_fMaxSpeed, driven ? static_cast<float>(6000.0 / 1524.0) : 5.0f);
        ASSERT_TRUE(m.Save(0));
        CMachine loaded(path);
        ASSERT_TRUE(loaded.LoadByName("Halden", model, 0));
        if (driven) {
            EXPECT_EQ(loaded.m_grbl.m_fMaxRate, 6000.0f);
            EXPECT_NEAR(loaded.m_fMaxSpeed * CMachine::kMmPerMinPerInchPerSec, 6000.0, 0.0005);
        } else {
            EXPECT_EQ(loaded.m_fMaxSpeed, 5.0f);
        }
    }
}
