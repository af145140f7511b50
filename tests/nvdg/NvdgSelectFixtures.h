// Small machines and materials databases for the dialog tests, the shipped
// ones copied into a scratch folder, and driving modal dialogs: a callback
// runs once the next modal dialog is up.
#pragma once

#include "CParameterSet.h"
#include "NvMessageBox.h"
#include "NvModalAnswerer.h"
#include "NvTestSupport.h"
#include "NvWidgetMessageBox.h"
#include "ParameterSetFixtures.h"
#include "SaveFaults.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

inline std::string ShippedFile(const std::string& name)
{
    return std::string(NV_TEST_SOURCE_DIR) + "/data/program/" + name;
}

inline std::string CopyShipped(const CTempDir& dir, const std::string& name)
{
    const std::string to = dir.File(name);
    std::filesystem::copy_file(ShippedFile(name), to);
    return to;
}

// 60 bytes: longer than a 48-byte text buffer.
inline const char* LongMake() { return "Make name of sixty bytes for cutting 0123456789 0123456789ab"; }
inline const char* LongModel() { return "Model name of sixty bytes for cutting 0123456789 0123456789a"; }

// Makes in file order Zeta, then others whose sorted order differs from the
// file's; Zeta's models Z9, Z1, Z5. Zeta's factory entry lacks Z1. A comment
// stands first under the root. "Caf\xE9" / "Espa\xF1a" are Windows-1252.
inline std::string MachineFixture()
{
    std::string s = R"(<?xml version="1.0" encoding="windows-1252" ?>
<!-- machines for the dialog tests -->
<NORVALITH-MACHINES VERSION=" 2.5 ">
    <!-- first child of the root -->
    <MACHINE NAME="Zeta" DEFAULT="0" VERSION="1.0">
        <MODEL NAME="Z9">
            <POWER VALUE="40.000000" />
            <MAXSPEED VALUE="80.000000" />
            <TURNTIME VALUE="0.050000" />
            <SPOTSIZE VALUE="0.005000" />
            <DPI VALUE="100" />
            <RESOLUTION VALUE="2"><DPI VALUE="1000" /><DPI VALUE="100" /></RESOLUTION>
            <SPOTSIZES VALUE="2"><SPOTSIZE VALUE="0.005000" /><SPOTSIZE VALUE="0.003000" /></SPOTSIZES>
            <WATTS VALUE="3"><WATT VALUE="40.000000" /><WATT VALUE="25.000000" /><WATT VALUE="30.000000" /></WATTS>
        </MODEL>
        <MODEL NAME="Z1">
            <POWER VALUE="10.000000" />
            <MAXSPEED VALUE="20.000000" />
            <TURNTIME VALUE="0.100000" />
            <SPOTSIZE VALUE="0.004000" />
            <DPI VALUE="100" />
            <RESOLUTION VALUE="2"><DPI VALUE="300" /><DPI VALUE="100" /></RESOLUTION>
            <SPOTSIZES VALUE="1"><SPOTSIZE VALUE="0.004000" /></SPOTSIZES>
            <WATTS VALUE="1"><WATT VALUE="10.000000" /></WATTS>
        </MODEL>
        <MODEL NAME="Z5"><POWER VALUE="5" /><MAXSPEED VALUE="5" /><DPI VALUE="50" /></MODEL>
    </MACHINE>
    <MACHINE NAME="Zeta" DEFAULT="1" VERSION="0.9">
        <MODEL NAME="Z9">
            <POWER VALUE="45.000000" />
            <MAXSPEED VALUE="90.000000" />
            <TURNTIME VALUE="0.040000" />
            <SPOTSIZE VALUE="0.003000" />
            <DPI VALUE="1000" />
            <RESOLUTION VALUE="1"><DPI VALUE="1000" /></RESOLUTION>
            <SPOTSIZES VALUE="1"><SPOTSIZE VALUE="0.003000" /></SPOTSIZES>
            <WATTS VALUE="2"><WATT VALUE="45.000000" /><WATT VALUE="35.000000" /></WATTS>
        </MODEL>
    </MACHINE>
    <MACHINE NAME="Mid" DEFAULT="0"><MODEL NAME="M1"><POWER VALUE="1" /></MODEL></MACHINE>
    <MACHINE NAME="Caf)";
    s += "\xE9";
    s += R"(" DEFAULT="0"><MODEL NAME="Espa)";
    s += "\xF1";
    s += R"(a"><POWER VALUE="12" /><MAXSPEED VALUE="24" /><DPI VALUE="300" /></MODEL></MACHINE>
    <MACHINE NAME="Alpha" DEFAULT="0"><MODEL NAME="A2" /><MODEL NAME="A1" /></MACHINE>
    <MACHINE NAME=")";
    s += LongMake();
    s += R"(" DEFAULT="0"><MODEL NAME=")";
    s += LongModel();
    s += R"("><POWER VALUE="30" /><MAXSPEED VALUE="60" /><DPI VALUE="250" /></MODEL></MACHINE>
</NORVALITH-MACHINES>
)";
    return s;
}

// Parameter sets of the materials fixture.
inline CParameterSet OakUserSet()
{
    CParameterSet s = FilledSet(1);
    s.m_nTextureMode = 0;
    s.m_bColorAdjusted = 0;
    s.m_nBrightness = 7;
    s.m_nContrast = 90;
    s.m_nRedTint = 110;
    s.m_nGreenTint = 120;
    s.m_nBlueTint = 130;
    return s;
}

inline CParameterSet OakFactorySet()
{
    CParameterSet s = FilledSet(2);
    s.m_nTextureMode = 0;
    s.m_bColorAdjusted = 1;
    s.m_nBrightness = -20;
    s.m_nContrast = 150;
    s.m_nRedTint = 60;
    s.m_nGreenTint = 70;
    s.m_nBlueTint = 80;
    return s;
}

inline std::string AshData() { return FilledSet(3).ToBase64(); }
inline std::string ClearData() { return FilledSet(4).ToBase64(); }
inline const char* LongMaterial() { return "Material name of sixty bytes for cutting 0123456789 01234567"; }
// 700 characters: longer than the 640-byte DATA buffer.
inline std::string LongData() { return FilledSet(5).ToBase64() + std::string(108, 'A'); }

// Types Wood then Acrylic; Wood's factory materials Oak, Ash (factory only),
// Birch (no DATA); Oak's user entry keeps BMP before DATA with a comment
// first; Acrylic holds Clear and a long name with a long DATA.
inline std::string MaterialFixture()
{
    std::string s = R"(<?xml version="1.0" encoding="windows-1252" ?>
<NORVALITH-MATERIALS VERSION=" 1.7 ">
    <!-- first child of the root -->
    <MATERIAL-TYPE NAME="Wood">
        <MATERIAL NAME="Oak" DEFAULT="1" VERSION="1.0" IMAGE="Cherry.bmp"><DATA>)";
    s += OakFactorySet().ToBase64();
    s += R"(</DATA><BMP /></MATERIAL>
        <MATERIAL NAME="Oak" DEFAULT="0" VERSION="1.1" IMAGE="Cherry.bmp"><!-- user --><BMP>old</BMP><NOTE /><DATA>)";
    s += OakUserSet().ToBase64();
    s += R"(</DATA></MATERIAL>
        <MATERIAL NAME="Ash" DEFAULT="1" VERSION="2.0" IMAGE="Ash.bmp"><DATA>)";
    s += AshData();
    s += R"(</DATA><BMP /></MATERIAL>
        <MATERIAL NAME="Birch" DEFAULT="1" VERSION="1.0" />
        <MATERIAL NAME="Birch" DEFAULT="0" VERSION="1.0" />
    </MATERIAL-TYPE>
    <MATERIAL-TYPE NAME="Acrylic">
        <MATERIAL NAME="Clear" DEFAULT="1" VERSION="3.0"><DATA>)";
    s += ClearData();
    s += R"(</DATA><BMP /></MATERIAL>
        <MATERIAL NAME="Clear" DEFAULT="0" VERSION="3.1"><DATA>)";
    s += ClearData();
    s += R"(</DATA><BMP /></MATERIAL>
        <MATERIAL NAME=")";
    s += LongMaterial();
    s += R"(" DEFAULT="1" VERSION="1.0"><DATA>)";
    s += LongData();
    s += R"(</DATA><BMP /></MATERIAL>
    </MATERIAL-TYPE>
</NORVALITH-MATERIALS>
)";
    return s;
}

// Runs f on the next modal dialog once it is up. A callback that opens a
// further modal dialog arms the next callback before it does.
inline void WhenModal(std::function<void(QWidget*)> f)
{
    QTimer::singleShot(0, [f] {
        QWidget* w = QApplication::activeModalWidget();
        // A failed expectation must not leave the test waiting on a dialog
        // nobody closes; the timer dies with the dialog.
        if (auto* d = qobject_cast<QDialog*>(w)) QTimer::singleShot(30000, d, [d] { d->reject(); });
        f(w);
    });
}

// A database file that cannot be saved, for the tables of failed saves: the
// file in a folder of its own, then the fault made (a read-only file, a
// read-only folder, which is a read-only disk for root, or a full disk). made
// is false where the fault cannot be made (no tmpfs to mount).
class CUnsavableDatabase {
public:
    CUnsavableDatabase(nvtest::SaveFault fault, const std::string& scratch, const std::string& name,
                       const std::string& text)
        : m_place(scratch + "/" + nvtest::SaveFaultName(fault), NeedsMount(fault))
    {
        if (NeedsMount(fault) && !m_place.Mounted()) return;
        path = scratch + "/" + nvtest::SaveFaultName(fault) + "/" + name;
        WriteText(path, text);
        ::chmod(path.c_str(), fault == nvtest::SaveFault::ReadOnlyFile ? 0440 : 0640);
        made = fault == nvtest::SaveFault::ReadOnlyFolder ? m_place.MakeReadOnly()
               : fault == nvtest::SaveFault::FullDisk     ? m_place.Fill()
                                                          : true;
    }

    // The three faults with the cause the message of the failed save gives.
    static std::vector<std::pair<nvtest::SaveFault, std::string>> Faults()
    {
        return {{nvtest::SaveFault::ReadOnlyFile, "The file is read-only."},
                {nvtest::SaveFault::ReadOnlyFolder,
                 RunningAsRoot() ? "The disk is read-only." : "The folder may not be written."},
                {nvtest::SaveFault::FullDisk, "The disk is full."}};
    }

    bool made = false;
    std::string path;

private:
    static bool NeedsMount(nvtest::SaveFault fault)
    {
        return fault == nvtest::SaveFault::FullDisk || (fault == nvtest::SaveFault::ReadOnlyFolder && RunningAsRoot());
    }
    nvtest::CFaultFolder m_place;
};

// While it lives, NvMessageBox shows real message boxes; each is answered
// with its default button as it opens, and its text and icon are kept. Any
// other modal window goes to other.
class CAnsweredMessageBoxes : public nvtest::CMessageBoxAnswers {
public:
    using nvtest::CMessageBoxAnswers::CMessageBoxAnswers;

private:
    CScopedMessageBoxHandler m_real{[](const std::string& text, const std::string& caption, unsigned type) {
        return NvShowMessageBox(nullptr, text, caption, type);
    }};
};
