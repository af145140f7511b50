// The machine dialog's GRBL group: the values of a GRBL machine shown,
// edited and saved into the database, the fields that follow "Driven over
// GRBL", the values the rule refuses (in its words), the port list, the
// laser's own values asked for where the machine is made a GRBL laser, and
// its one speed (the maximum speed is $110).
#include "CDlgGrblLaser.h"
#include "CDlgSelectMachine.h"
#include "GrabWidget.h"
#include "NvMessageBox.h"
#include "NvModalAnswerer.h"
#include "NvdgGrblRecord.h"
#include "NvdgSelectFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

// A GRBL machine (with an attribute a later program may add), one that is
// not, and a GRBL machine whose origin this program does not know.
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
        <MODEL NAME="HL-20">
            <GRBL DRIVEN="1" PORT="" BAUD="115200" FULLPOWER="1000" ACCELERATION="10" MAXRATE="500" OVERSCAN="1.5" BOTHDIRECTIONS="1" ORIGIN="lowerleft" />
            <POWER VALUE="20.000000" />
            <MAXSPEED VALUE="5.000000" />
            <DPI VALUE="254" />
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
)";

// Every GRBL control but the check box.
const int kGrblFields[] = {CDlgSelectMachine::kGrblPort,           CDlgSelectMachine::kGrblBaud,
                           CDlgSelectMachine::kGrblFullPower,      CDlgSelectMachine::kGrblAcceleration,
                           CDlgSelectMachine::kGrblMaxRate,        CDlgSelectMachine::kGrblOverscan,
                           CDlgSelectMachine::kGrblBothDirections, CDlgSelectMachine::kGrblOrigin};

class MachineDialogGrbl : public ::testing::Test {
protected:
    void SetUp() override { WriteText(m_path, kGrblDatabase); }

    // The entry as the file holds it, also one the rule refuses.
    CMachine Loaded(const char* model)
    {
        CMachine m(m_path);
        m.m_strMake = "Halden";
        m.m_strModel = model;
        EXPECT_TRUE(m.LoadAsStored(0)) << model;
        return m;
    }

    static QString Text(CDlgSelectMachine& d, int id) { return d.GetDlgItemAs<QLineEdit>(id)->text(); }
    static void SetText(CDlgSelectMachine& d, int id, const char* text)
    {
        d.GetDlgItemAs<QLineEdit>(id)->setText(QString::fromUtf8(text));
    }
    static QComboBox* Combo(CDlgSelectMachine& d, int id) { return d.GetDlgItemAs<QComboBox>(id); }
    // Types into an edit as the user does, over what it held.
    static void Type(CDialog& d, int id, const char* text)
    {
        auto* edit = d.GetDlgItemAs<QLineEdit>(id);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    // The question of the laser's own values, answered with OK (both given)
    // or Cancel (a value empty).
    static void AnswerLaser(QWidget* modal, const char* watts, const char* maxRate)
    {
        auto* ask = qobject_cast<CDlgGrblLaser*>(modal);
        ASSERT_NE(ask, nullptr) << modal->metaObject()->className();
        Type(*ask, CDlgGrblLaser::kWatts, watts);
        Type(*ask, CDlgGrblLaser::kMaxRate, maxRate);
        ask->GetDlgItemAs<QPushButton>(*watts && *maxRate ? IDOK : IDCANCEL)->click();
    }
    static QCheckBox* Check(CDlgSelectMachine& d, int id) { return d.GetDlgItemAs<QCheckBox>(id); }
    static bool AnyEnabled(CDlgSelectMachine& d, bool all)
    {
        bool any = false, every = true;
        for (int id : kGrblFields) {
            any = any || d.GetDlgItem(id)->isEnabled();
            every = every && d.GetDlgItem(id)->isEnabled();
        }
        return all ? every : any;
    }

    CTempDir m_dir;
    std::string m_path = m_dir.File("nv.mch");
    std::vector<std::string> m_said;
    CScopedMessageBoxHandler m_box{[this](const std::string& text, const std::string&, unsigned) {
        m_said.push_back(text);
        return IDOK;
    }};
};

}  // namespace

// A GRBL machine's values show in the group; edited, "Guardar Cambios"
// writes them into the database, whose file then reads them back, with the
// rest of the element (an attribute a later program added) kept; OK gives
// them to the caller's record.
TEST_F(MachineDialogGrbl, AGrblMachineIsShownEditedAndSavedBack)
{
    CMachine m = Loaded("HL-5");
    CDlgSelectMachine dlg(&m);
    dlg.m_strDevFolder = m_dir.File("no-such-dev");
    ASSERT_TRUE(dlg.InitDialog());
    EXPECT_TRUE(Check(dlg, CDlgSelectMachine::kGrbl)->isChecked());
    EXPECT_TRUE(AnyEnabled(dlg, true));
    EXPECT_EQ(Combo(dlg, CDlgSelectMachine::kGrblPort)->currentText(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblBaud), QStringLiteral("250000"));
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblFullPower), QStringLiteral("255"));
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblAcceleration), QStringLiteral("1500"));
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblMaxRate), QStringLiteral("8000"));
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblOverscan), QString());
    EXPECT_FALSE(Check(dlg, CDlgSelectMachine::kGrblBothDirections)->isChecked());
    EXPECT_EQ(Combo(dlg, CDlgSelectMachine::kGrblOrigin)->currentText(), QStringLiteral("Upper left"));

    // Edited: a typed port, other numbers (blanks around them), both
    // directions, the centre.
    Combo(dlg, CDlgSelectMachine::kGrblPort)->setCurrentText(QStringLiteral(" /dev/serial/by-id/usb-laser "));
    SetText(dlg, CDlgSelectMachine::kGrblBaud, "115200");
    SetText(dlg, CDlgSelectMachine::kGrblFullPower, "1000");
    SetText(dlg, CDlgSelectMachine::kGrblAcceleration, " 800.5 ");
    SetText(dlg, CDlgSelectMachine::kGrblMaxRate, "6000");
    SetText(dlg, CDlgSelectMachine::kGrblOverscan, "2.25");
    Check(dlg, CDlgSelectMachine::kGrblBothDirections)->click();
    Combo(dlg, CDlgSelectMachine::kGrblOrigin)->setCurrentIndex(2);
    dlg.GetDlgItemAs<QPushButton>(CDlgSelectMachine::kSave)->click();
    EXPECT_TRUE(m_said.empty()) << m_said.front();

    CGrblSettings expected;
    expected.m_bDriven = true;
    expected.m_strPort = "/dev/serial/by-id/usb-laser";
    expected.m_nBaud = 115200;
    expected.m_fFullPower = 1000.0f;
    expected.m_fAcceleration = 800.5f;
    expected.m_fMaxRate = 6000.0f;
    expected.m_fOverscan = 2.25f;
    expected.m_bBothDirections = true;
    expected.m_eOrigin = CGrblSettings::EOrigin::Center;
    CMachine saved(m_path);
    ASSERT_TRUE(saved.LoadByName("Halden", "HL-5", 0));
    EXPECT_EQ(saved.m_grbl, expected);
    EXPECT_NE(ReadText(m_path).find("LATER=\"kept\""), std::string::npos);

    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(m.m_grbl, expected);

    // Opened again on the saved entry, the dialog shows what was saved.
    CMachine again = Loaded("HL-5");
    CDlgSelectMachine second(&again);
    ASSERT_TRUE(second.InitDialog());
    EXPECT_EQ(Combo(second, CDlgSelectMachine::kGrblPort)->currentText(),
              QStringLiteral("/dev/serial/by-id/usb-laser"));
    EXPECT_EQ(Text(second, CDlgSelectMachine::kGrblAcceleration), QStringLiteral("800.5"));
    EXPECT_EQ(Text(second, CDlgSelectMachine::kGrblOverscan), QStringLiteral("2.25"));
    EXPECT_TRUE(Check(second, CDlgSelectMachine::kGrblBothDirections)->isChecked());
    EXPECT_EQ(Combo(second, CDlgSelectMachine::kGrblOrigin)->currentText(), QStringLiteral("Centre"));
}

// The fields are enabled only while "Driven over GRBL" is checked. A machine
// that is not driven over GRBL passes whatever its GRBL fields hold (its
// G-code takes GRBL's defaults), keeps them for when it is again, and its
// save adds no GRBL element.
TEST_F(MachineDialogGrbl, TheFieldsFollowDrivenOverGrbl)
{
    CMachine m = Loaded("HL-10");
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    QCheckBox* driven = Check(dlg, CDlgSelectMachine::kGrbl);
    EXPECT_FALSE(driven->isChecked());
    EXPECT_FALSE(AnyEnabled(dlg, false));
    // GRBL's defaults show for a machine without GRBL values.
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblBaud), QStringLiteral("115200"));
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblFullPower), QStringLiteral("1000"));
    EXPECT_EQ(Combo(dlg, CDlgSelectMachine::kGrblOrigin)->currentText(), QStringLiteral("Lower left"));
    {
        // Ticked, the laser's own values are asked for first.
        nvtest::CModalAnswerer answer([](QWidget* modal) { AnswerLaser(modal, "10", "500"); });
        driven->click();
    }
    EXPECT_TRUE(AnyEnabled(dlg, true));
    SetText(dlg, CDlgSelectMachine::kGrblAcceleration, "0");
    driven->click();
    EXPECT_FALSE(AnyEnabled(dlg, false));

    // A tree selection shows the other model's values with its fields.
    auto* tree = dlg.GetDlgItemAs<QTreeWidget>(CDlgSelectMachine::kTree);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));   // HL-5, a GRBL machine
    EXPECT_TRUE(driven->isChecked());
    EXPECT_TRUE(AnyEnabled(dlg, true));
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));   // HL-10
    EXPECT_FALSE(AnyEnabled(dlg, false));

    const std::string before = ReadText(m_path);
    SetText(dlg, CDlgSelectMachine::kGrblAcceleration, "0");
    dlg.GetDlgItemAs<QPushButton>(CDlgSelectMachine::kSave)->click();
    EXPECT_TRUE(m_said.empty()) << m_said.front();
    EXPECT_EQ(ReadText(m_path), before);
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_FALSE(m.m_grbl.m_bDriven);
    EXPECT_EQ(m.m_grbl.m_fAcceleration, 0.0f);
}

// A machine not driven over GRBL passes whatever its GRBL values are: an
// origin this program does not know, words where numbers go, numbers
// written by hand. "Guardar Cambios" with nothing changed keeps the file
// byte for byte, and OK hands the caller the values as read, the
// origin's name with them, which the caller's record carries back (as the
// program hands a machine to the dialog library and takes it back) and a
// save writes as the file had it.
TEST_F(MachineDialogGrbl, AMachineNotDrivenOverGrblIsSavedBackByteForByte)
{
    const std::string database =
        "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n"
        "<NORVALITH-MACHINES VERSION=\"3.1\">\n"
        "    <MACHINE NAME=\"Halden\" DEFAULT=\"0\" VERSION=\"1.0\">\n"
        "        <MODEL NAME=\"HL-30\">\n"
        "            <GRBL DRIVEN=\"0\" PORT=\"COM3\" BAUD=\"fast\" FULLPOWER=\"1000\" ACCELERATION=\"NaN\" "
        "MAXRATE=\"500.0\" OVERSCAN=\"wide\" BOTHDIRECTIONS=\"1\" ORIGIN=\"LOWERRIGHT\" />\n"
        "            <POWER VALUE=\"30.000000\" />\n"
        "            <MAXSPEED VALUE=\"5.000000\" />\n"
        "            <DPI VALUE=\"254\" />\n"
        "        </MODEL>\n"
        "    </MACHINE>\n"
        "</NORVALITH-MACHINES>\n";
    WriteText(m_path, database);
    CMachine m = Loaded("HL-30");
    CDlgSelectMachine dlg(&m);
    dlg.m_strDevFolder = m_dir.File("no-such-dev");
    ASSERT_TRUE(dlg.InitDialog());
    EXPECT_FALSE(Check(dlg, CDlgSelectMachine::kGrbl)->isChecked());
    dlg.GetDlgItemAs<QPushButton>(CDlgSelectMachine::kSave)->click();
    EXPECT_TRUE(m_said.empty()) << m_said.front();
    EXPECT_EQ(ReadText(m_path), database);
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    ASSERT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(m.m_grbl.m_eOrigin, CGrblSettings::EOrigin::Unknown);
    EXPECT_EQ(m.m_grbl.m_strUnknownOrigin, "LOWERRIGHT");

    // Through the record and back into the entry as the file holds it.
    NVMACHINEINFO info {};
    NvdgGrblToRecord(m.m_grbl, info);
    CMachine back = Loaded("HL-30");
    NvdgGrblFromRecord(info, back.m_grbl);
    back.m_grbl.m_strPort = m.m_grbl.m_strPort;
    ASSERT_TRUE(back.Save(0));
    EXPECT_EQ(ReadText(m_path), database);
}

// What the rule refuses, OK and "Guardar Cambios" refuse in the rule's
// words: the dialog stays open, the record and the database keep what they
// had.
TEST_F(MachineDialogGrbl, RefusedValuesAreSaidInTheRulesWords)
{
    const std::string threeRule =
        ": the full power, the acceleration and the maximum rate of a GRBL machine must be numbers above zero.";
    struct Case {
        int id;
        const char* text;
        std::string said;
    };
    const Case cases[] = {
        {CDlgSelectMachine::kGrblFullPower, "0", "Its GRBL full power ($30) is 0" + threeRule},
        {CDlgSelectMachine::kGrblAcceleration, "fast", "Its acceleration ($120) is not a number" + threeRule},
        {CDlgSelectMachine::kGrblAcceleration, "", "Its acceleration ($120) is not a number" + threeRule},
        {CDlgSelectMachine::kGrblMaxRate, "-1", "Its maximum rate ($110) is -1 mm/min" + threeRule},
        {CDlgSelectMachine::kGrblMaxRate, "1e999", "Its maximum rate ($110) is infinite" + threeRule},
        {CDlgSelectMachine::kGrblBaud, "0", "Its baud rate is 0: the baud rate must be above zero."},
        {CDlgSelectMachine::kGrblBaud, "9600 baud", "Its baud rate is 0: the baud rate must be above zero."},
        {CDlgSelectMachine::kGrblOverscan, "-2", "Its overscan is -2 mm: an overscan must be a number not below zero."},
        {CDlgSelectMachine::kGrblOverscan, "wide",
         "Its overscan is not a number: an overscan must be a number not below zero."},
        {CDlgSelectMachine::kGrblPort, "tmp/tty",
         "Its serial port \"tmp/tty\" is no port's name: the port must be a device's name such as ttyUSB0, or a "
         "path from / such as /dev/ttyUSB0 whose names are letters, digits and ._-+:@."},
        {CDlgSelectMachine::kGrblPort, "/dev/../home/x",
         "Its serial port \"/dev/../home/x\" is no port's name: the port must be a device's name such as ttyUSB0, "
         "or a path from / such as /dev/ttyUSB0 whose names are letters, digits and ._-+:@."},
        // The machine's own values keep their message, the GRBL values' words follow it.
        {CDlgSelectMachine::kPower, "0",
         "La Potencia del Láser, la Velocidad Máxima y los DPI deben ser números mayores que cero, y el Tamaño del "
         "Punto un número no menor que cero.\n\nIts GRBL full power ($30) is 0" + threeRule},
    };
    const std::string before = ReadText(m_path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        m_said.clear();
        CMachine m = Loaded("HL-5");
        const CMachine kept = m;
        CDlgSelectMachine dlg(&m);
        ASSERT_TRUE(dlg.InitDialog());
        if (c.id == CDlgSelectMachine::kGrblPort)
            Combo(dlg, c.id)->setCurrentText(QString::fromUtf8(c.text));
        else
            SetText(dlg, c.id, c.text);
        if (c.id == CDlgSelectMachine::kPower) SetText(dlg, CDlgSelectMachine::kGrblFullPower, "0");
        dlg.GetDlgItemAs<QPushButton>(CDlgSelectMachine::kSave)->click();
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        EXPECT_EQ(m_said, (std::vector<std::string>{c.said, c.said}));
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(m.m_grbl, kept.m_grbl);
        EXPECT_EQ(ReadText(m_path), before);
    }

    // An origin from the database the program does not know selects none
    // and is refused by its name until the user picks one.
    m_said.clear();
    CMachine m = Loaded("HL-20");
    ASSERT_EQ(m.m_grbl.m_eOrigin, CGrblSettings::EOrigin::Unknown);
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    EXPECT_EQ(Combo(dlg, CDlgSelectMachine::kGrblOrigin)->currentIndex(), -1);
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblOverscan), QStringLiteral("1.5"));
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(m_said, (std::vector<std::string>{
                          "Its origin is \"lowerleft\": the origin must be lower left, upper left or centre."}));
    EXPECT_EQ(dlg.result(), 0);
    Combo(dlg, CDlgSelectMachine::kGrblOrigin)->setCurrentIndex(0);
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(m.m_grbl.m_eOrigin, CGrblSettings::EOrigin::LowerLeft);
    EXPECT_EQ(m.m_grbl.m_fOverscan, std::optional<float>(1.5f));
}

// The port list holds the USB serial ports of the device folder, by name
// and number; the machine's own port shows in it also when the system has
// no such device.
TEST_F(MachineDialogGrbl, ThePortListHoldsTheSystemsUsbSerialPorts)
{
    const std::string dev = m_dir.File("dev");
    std::filesystem::create_directory(dev);
    for (const char* name : {"ttyUSB10", "ttyS0", "ttyACM0", "ttyUSB2", "tty", "null", "ttyUSB0"})
        WriteText(dev + "/" + name, "");
    const std::vector<std::string> ports = CDlgSelectMachine::SerialPorts(dev);
    EXPECT_EQ(ports, (std::vector<std::string>{dev + "/ttyACM0", dev + "/ttyUSB0", dev + "/ttyUSB2",
                                               dev + "/ttyUSB10"}));
    EXPECT_TRUE(CDlgSelectMachine::SerialPorts(m_dir.File("missing")).empty());

    CMachine m = Loaded("HL-5");
    CDlgSelectMachine dlg(&m);
    dlg.m_strDevFolder = dev;
    ASSERT_TRUE(dlg.InitDialog());
    QComboBox* port = Combo(dlg, CDlgSelectMachine::kGrblPort);
    QStringList listed;
    for (int i = 0; i < port->count(); ++i) listed << port->itemText(i);
    QStringList expected;
    for (const std::string& p : ports) expected << QString::fromStdString(p);
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(port->isEditable());
    EXPECT_EQ(port->currentText(), QStringLiteral("/dev/ttyACM0"));
    // A name the rule refuses is said; a path from /, in whatever folder,
    // is a port's name (where it leads is judged as the port opens).
    port->setCurrentText(QStringLiteral("/dev/tty USB2"));
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    ASSERT_EQ(m_said.size(), 1u);
    EXPECT_NE(m_said[0].find("is no port's name"), std::string::npos) << m_said[0];
    port->setCurrentIndex(2);
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(m.m_grbl.m_strPort, ports[2]);
}

// Ticking "Driven over GRBL" asks for the laser's own wattage and $110
// before anything else: the edits start empty (each showing the value it
// replaces) and OK waits for both. The answer goes into the wattage, $110
// and the maximum speed; Cancel leaves the machine not driven over GRBL,
// its values as they were.
TEST_F(MachineDialogGrbl, TickingDrivenOverGrblAsksForTheLasersOwnValues)
{
    struct Case {
        const char* name;
        const char* watts;
        const char* maxRate;
        bool driven;
        const char* power;
        const char* speed;
        const char* rate;
    };
    const Case cases[] = {
        {"a 5 W diode at $110=6000", "5", "6000", true, "5.0000", "3.94", "6000"},
        {"cancelled", "5", "", false, "10.0000", "5.00", "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMachine m = Loaded("HL-10");   // 10 W, 5 in/s, GRBL's defaults
        CDlgSelectMachine dlg(&m);
        dlg.m_strDevFolder = m_dir.File("no-such-dev");
        ASSERT_TRUE(dlg.InitDialog());
        std::vector<std::string> hints;
        bool okAtFirst = true;
        nvtest::CModalAnswerer answer([&](QWidget* modal) {
            if (auto* ask = qobject_cast<CDlgGrblLaser*>(modal)) {
                for (int id : {CDlgGrblLaser::kWatts, CDlgGrblLaser::kMaxRate}) {
                    EXPECT_EQ(ask->GetDlgItemText(id), "");
                    hints.push_back(ask->GetDlgItemAs<QLineEdit>(id)->placeholderText().toStdString());
                }
                okAtFirst = ask->GetDlgItem(IDOK)->isEnabled();
            }
            AnswerLaser(modal, c.watts, c.maxRate);
        });
        Check(dlg, CDlgSelectMachine::kGrbl)->click();
        EXPECT_EQ(answer.Count<CDlgGrblLaser>(), 1);
        EXPECT_EQ(hints, (std::vector<std::string>{"now 10", "now 500"}));
        EXPECT_FALSE(okAtFirst);
        EXPECT_EQ(Check(dlg, CDlgSelectMachine::kGrbl)->isChecked(), c.driven);
        EXPECT_EQ(AnyEnabled(dlg, true), c.driven);
        EXPECT_EQ(Text(dlg, CDlgSelectMachine::kPower).toStdString(), c.power);
        EXPECT_EQ(Text(dlg, CDlgSelectMachine::kMaxSpeed).toStdString(), c.speed);
        EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblMaxRate).toStdString(), c.rate);
        dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        ASSERT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(m.m_grbl.m_bDriven, c.driven);
        if (c.driven) {
            EXPECT_EQ(m.m_fPower, 5.0f);
            EXPECT_EQ(m.m_grbl.m_fMaxRate, 6000.0f);
            EXPECT_EQ(m.m_fMaxSpeed, static_cast<float>(6000.0 / 1524.0));
        } else {
            EXPECT_EQ(m.m_fPower, 10.0f);
            EXPECT_EQ(m.m_fMaxSpeed, 5.0f);
        }
    }
}

// A GRBL laser has one speed: the maximum speed (inches/sec) shows its
// $110 (mm/min), and typing either sets the other; OK and "Guardar
// Cambios" keep the maximum speed of $110 to the digit. A machine not
// driven over GRBL keeps the two apart.
TEST_F(MachineDialogGrbl, AGrblLasersMaximumSpeedIsItsMaximumRate)
{
    CMachine m = Loaded("HL-5");   // stored at 5 in/s and $110=8000
    CDlgSelectMachine dlg(&m);
    dlg.m_strDevFolder = m_dir.File("no-such-dev");
    ASSERT_TRUE(dlg.InitDialog());
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kMaxSpeed), QStringLiteral("5.25"));
    Type(dlg, CDlgSelectMachine::kMaxSpeed, "3");
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kGrblMaxRate), QStringLiteral("4572"));
    Type(dlg, CDlgSelectMachine::kGrblMaxRate, "6000");
    EXPECT_EQ(Text(dlg, CDlgSelectMachine::kMaxSpeed), QStringLiteral("3.94"));
    dlg.GetDlgItemAs<QPushButton>(CDlgSelectMachine::kSave)->click();
    EXPECT_TRUE(m_said.empty()) << m_said.front();
    CMachine saved(m_path);
    ASSERT_TRUE(saved.LoadByName("Halden", "HL-5", 0));
    EXPECT_EQ(saved.m_grbl.m_fMaxRate, 6000.0f);
    EXPECT_NEAR(saved.m_fMaxSpeed * CMachine::kMmPerMinPerInchPerSec, 6000.0, 0.001);
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    ASSERT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(m.m_grbl.m_fMaxRate, 6000.0f);
    EXPECT_EQ(m.m_fMaxSpeed, static_cast<float>(6000.0 / 1524.0));

    // Not driven over GRBL: each its own.
    CMachine other = Loaded("HL-10");
    CDlgSelectMachine second(&other);
    ASSERT_TRUE(second.InitDialog());
    Type(second, CDlgSelectMachine::kMaxSpeed, "3");
    EXPECT_EQ(Text(second, CDlgSelectMachine::kGrblMaxRate), QStringLiteral("500"));
    second.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(other.m_fMaxSpeed, 3.0f);
    EXPECT_EQ(other.m_grbl.m_fMaxRate, 500.0f);
}

// A picture of the dialog on a GRBL machine, for a person to look at.
TEST(MachineDialogGrblShots, AGrblMachine)
{
    CTempDir dir;
    const std::string path = dir.File("nv.mch");
    WriteText(path, kGrblDatabase);
    CMachine m(path);
    ASSERT_TRUE(m.LoadByName("Halden", "HL-5", 0));
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    EXPECT_TRUE(GrabWidget(&dlg, "nvdg_select_machine_grbl"));
}

// The whole screen with the dialog on it as the X server shows it (the
// window manager's frame included), under NV_SHOTS_XVFB=1 with
// NV_SHOTS_SIZE=800x600 and NV_SHOTS_WM=openbox: the dialog's frame fits
// the screen.
TEST(MachineDialogGrblShots, TheWholeScreen)
{
    CTempDir dir;
    const std::string path = dir.File("nv.mch");
    WriteText(path, kGrblDatabase);
    CMachine m(path);
    ASSERT_TRUE(m.LoadByName("Halden", "HL-5", 0));
    CDlgSelectMachine dlg(&m);
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QString name = ShotsFolder() + QStringLiteral("/nvdg_select_machine_screen_%1x%2_%3.png")
                                             .arg(area.width())
                                             .arg(area.height())
                                             .arg(qEnvironmentVariable("NV_SHOTS_WM", QStringLiteral("nowm")));
    std::printf("the dialog is %d pixels wide, %d with its frame, on a screen %d wide\n", dlg.width(),
                dlg.frameGeometry().width(), area.width());
    EXPECT_TRUE(screen->grabWindow(0).save(name)) << name.toStdString();
}
