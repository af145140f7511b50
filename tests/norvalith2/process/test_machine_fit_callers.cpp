// Every window that takes over a parameter set, a material, a machine or an
// image resolution fits the parameters to the machine at once: a table of
// the callers, each driven the way the user reaches it, on a machine whose
// lists force a visible refit, with the fitted values checked right after
// the caller and before any later window could fit them instead.
//
// The machine: 25 watts, 30 inches/second, resolutions 1000, 500 and 250,
// lenses .004 and .008. Cherry's set was made for 40 watts at 40
// inches/second, 300 dpi on a 300-dpi image, a .005 lens, 60 % power and
// 50 % speed. Fitted: the nearest resolution 250 (third), the nearest lens
// .004 (first), the machine's watts and speed, and power and speed moved so
// that the energy per inch stays what the set had. Cherry's calibration
// has a single point, so that energy is simply
//   (dpi / image dpi) x power x watts / (maximum speed x speed),
// 60 x 40 / (40 x 50) = 1.2 for the set; with the power kept at its
// maximum (MaximizePower) the speed becomes
//   (250 / image dpi) x 100 x 25 / (30 x 1.2),
// 57.87 % on a 300-dpi image, 86.81 % on a 200-dpi one.
#include "CFormScrollBar.h"
#include "CFrmDPI.h"
#include "CFrmPreferences.h"
#include "CFrmWelcome.h"
#include "CTextBox.h"
#include "MaterialFiles.h"
#include "ParameterSetFiles.h"
#include "ProcessTestSupport.h"

#include <QComboBox>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

using namespace wintest;

namespace {

class MachineFitCallers;

struct Caller {
    const char* name;
    // Brings the program to the caller and runs it; the image resolution
    // the fitted set is then for.
    std::function<void(MachineFitCallers&)> run;
    int imageDpi;
};

// A caller as GoogleTest shows it in the list of cases (and so in CTest's
// names of them): its name and the image resolution of its set, the same
// in every build, never the struct's bytes, whose addresses and unset
// padding differ from build to build and run to run.
void PrintTo(const Caller& caller, std::ostream* os) { *os << caller.name << " at " << caller.imageDpi << " dpi"; }

class MachineFitCallers : public CWindowsTest, public ::testing::WithParamInterface<Caller> {
public:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        // The program folder with the machine library of this test, so the
        // first-run window offers the machine too.
        shelltest::CopyProgramFolder(app.Path());
        const std::vector<nv2::MachineLibraryEntry> machines = {
            shelltest::Machine("Refit Test", 25, {0.004f, 0.008f}, {1000, 500, 250}, 30),
            shelltest::Machine("Other Machine", 30, {0.005f}, {500, 300})};
        shelltest::WriteLibrary(app.File("NVdefult.mch"), machines);
        CProgram& p = UseProgramFolder(app.Path().string() + "/");
        Prepare(p);
        shelltest::WriteLibrary(p.Folders.CurrentMachineFile(), machines);

        // A first run's settings (Cherry's set as it comes, nothing fitted)
        // with the machine defined and no lens or resolution chosen yet.
        p.Session.LoadSession(p.Folders, false);
        nv2::MachineLibrary library;
        ASSERT_TRUE(nv2::ReadMachineFile(library, p.Folders.CurrentMachineFile()).Ok());
        nv2::MachineRecord& m = p.Session.CurrentMachine;
        m = nv2::PackLibraryEntry(library, 1);
        m.MachineName = library.Entry(1).Name.Trimmed();
        m.LensIndex = -1;
        m.DpiIndex = -1;
        p.Session.MachineDefined = -1;
        p.Session.MaximizePower = -1;
        ASSERT_TRUE(nv2::ReadMaterialFile(p.Folders.MaterialDataFile("cherry"), nullptr, &cherry).Ok());
        ASSERT_FALSE(Fitted());
    }

    // Cherry's set as the fit has not yet seen it.
    void Unfit() { Program().Session.CurrentParams = cherry; }

    // The input window with a 300-dpi photograph open (already fitted).
    CFrmImage* InputWithPhoto(int dpi = 300)
    {
        CFrmImage* input = LoadInput();
        if (!input) return nullptr;
        answers.push_back(WriteGray("Photo.bmp", 320, 240, dpi));
        input->OpenImageCommand();
        EXPECT_NE(Program().InputSlot, 0);
        return input;
    }

    bool Fitted() const
    {
        const nv2::ParameterRecord& r = Program().Session.CurrentParams;
        return r.EngraveDpi == 250 && r.LensSpot == 0.004f && r.LaserWatts == 25.0f && r.MaxSpeed == 30.0f;
    }

    void ExpectFitted(int imageDpi) const
    {
        const nv2::ParameterRecord& r = Program().Session.CurrentParams;
        const nv2::MachineRecord& m = Program().Session.CurrentMachine;
        EXPECT_EQ(r.EngraveDpi, 250);
        EXPECT_EQ(r.LensSpot, 0.004f);
        EXPECT_EQ(r.LaserWatts, 25.0f);
        EXPECT_EQ(r.MaxSpeed, 30.0f);
        EXPECT_EQ(r.ImageDpi, imageDpi);
        EXPECT_EQ(m.DpiIndex, 3);
        EXPECT_EQ(m.LensIndex, 1);
        EXPECT_NEAR(r.PowerPercent, 100.0, 1e-3);
        EXPECT_NEAR(r.SpeedPercent, 250.0 / imageDpi * 100.0 * 25.0 / (30.0 * 1.2), 1e-3);
    }

    CTempDir app;
    nv2::ParameterRecord cherry;
};

// Picks Cherry in a window's material list.
void ChooseCherry(CForm& window)
{
    window.Ctl<QListWidget>("lstMaterial")->setCurrentRow(CWindowsTest::ListRowOf("Cherry"));
}

const Caller kCallers[] = {
    {"ParameterSetLoad",
     [](MachineFitCallers& t) {
         // A set saved for the laser Cherry was made for.
         const std::string path = t.DataFile("PARAMS/evening.prm");
         WriteAll(path, nv2::BuildParameterSetFile(nv2::CFixedText<100>("an evening's work"), t.cherry));
         CFrmImage* input = t.LoadInput();
         ASSERT_TRUE(input);
         t.answers.push_back(path);
         input->LoadParamsCommand();
         EXPECT_EQ(Program().Session.ParamSetName, "evening");
     },
     300},
    {"PreferencesOk",
     [](MachineFitCallers& t) {
         CFrmImage* input = t.LoadInput();
         ASSERT_TRUE(input);
         t.WhenShown("frmPreferences", [](CForm* f) { static_cast<CFrmPreferences*>(f)->OkClicked(); });
         CFrmPreferences::ShowFor(input);
     },
     300},
    {"PreferencesCancel",
     [](MachineFitCallers& t) {
         CFrmImage* input = t.LoadInput();
         ASSERT_TRUE(input);
         t.WhenShown("frmPreferences", [](CForm* f) { static_cast<CFrmPreferences*>(f)->CancelClicked(); });
         CFrmPreferences::ShowFor(input);
     },
     300},
    {"FirstRunOk",
     [](MachineFitCallers& t) {
         // No machine yet: the input window's load opens the first-run
         // window, which takes the machine of the library's first option.
         CProgram& p = Program();
         p.Session.MachineDefined = 0;
         p.Session.CurrentMachine = nv2::MachineRecord();
         t.WhenShown("frmWelcome", [](CForm* f) {
             f->Ctl<CTextBox>("txtWatts")->setText(QStringLiteral("25"));
             static_cast<CFrmWelcome*>(f)->OkClicked();
         });
         ASSERT_TRUE(t.LoadInput());
         EXPECT_EQ(p.Session.MachineDefined, -1);
     },
     300},
    {"OpenImage", [](MachineFitCallers& t) { ASSERT_TRUE(t.InputWithPhoto(200)); }, 200},
    {"ChangeDpi",
     [](MachineFitCallers& t) {
         CFrmImage* input = t.InputWithPhoto(300);
         ASSERT_TRUE(input);
         t.WhenShown("frmDPI", [](CForm* f) {
             f->Ctl<CTextBox>("txtDPI")->setText(QStringLiteral("200"));
             static_cast<CFrmDPI*>(f)->OkClicked();
         });
         input->ChangeDpiCommand();
     },
     200},
    {"MaterialOk",
     [](MachineFitCallers& t) {
         CFrmImage* input = t.InputWithPhoto(300);
         ASSERT_TRUE(input);
         t.Unfit();
         input->SelectMaterialCommand();
         ChooseCherry(*input);
         input->MaterialOk();
     },
     300},
    {"AutoProcess",
     [](MachineFitCallers& t) {
         // Load Parameters > Last Session takes the set back as saved (here
         // a first run's: Cherry's) without fitting it; the next command
         // fits it.
         CFrmImage* input = t.InputWithPhoto(300);
         ASSERT_TRUE(input);
         input->LastSessionCommand();
         ASSERT_FALSE(t.Fitted());
         input->AutoProcessCommand();
         EXPECT_EQ(t.loaded, (std::vector<MainWindow> {MainWindow::Results}));
     },
     300},
    {"InteractiveProcess",
     [](MachineFitCallers& t) {
         CFrmImage* input = t.InputWithPhoto(300);
         ASSERT_TRUE(input);
         input->LastSessionCommand();
         ASSERT_FALSE(t.Fitted());
         input->InteractiveProcessCommand();
         EXPECT_EQ(t.loaded, (std::vector<MainWindow> {MainWindow::Process}));
     },
     300},
    {"MaterialWindowAccept",
     [](MachineFitCallers&) {
         auto* material = qobject_cast<CFrmMaterial*>(CFrmMaterial::LoadNew());
         ASSERT_TRUE(material);
         ChooseCherry(*material);
         material->AcceptMaterial();
     },
     300},
    {"MaterialWindowLeave",
     [](MachineFitCallers& t) {
         auto* material = qobject_cast<CFrmMaterial*>(CFrmMaterial::LoadNew());
         ASSERT_TRUE(material);
         ChooseCherry(*material);
         material->AcceptMaterial();
         // A set the fit has not seen when the window is left.
         t.Unfit();
         material->InteractiveProcessCommand();
         EXPECT_EQ(t.loaded, (std::vector<MainWindow> {MainWindow::Process}));
     },
     300},
    {"ProcessWindowWithoutLensOrResolution",
     [](MachineFitCallers& t) {
         // The process window opened on a set and a machine with no lens
         // or resolution chosen fits them before it shows them.
         ASSERT_TRUE(t.InputWithPhoto(300));
         CProgram& p = Program();
         t.Unfit();
         p.Session.CurrentMachine.LensIndex = 0;
         p.Session.CurrentMachine.DpiIndex = 0;
         ASSERT_TRUE(LoadCurrentMaterialPicture());
         PrepareForProcessing(false);
         SetWindowLoader(MainWindow::Process, [] { return CFrmProcess::LoadNew(); });
         auto* f = qobject_cast<CFrmProcess*>(LoadMainWindow(MainWindow::Process));
         ASSERT_TRUE(f);
         EXPECT_EQ(f->Ctl<QComboBox>("cmbDPI")->currentText(), QStringLiteral("250"));
         EXPECT_EQ(f->Ctl<QComboBox>("cmbLens")->currentText(), QStringLiteral(".004"));
         EXPECT_EQ(f->Ctl<CFormScrollBar>("vsbPower")->Value(), 10000);
         EXPECT_EQ(f->Ctl<CFormScrollBar>("vsbSpeed")->Value(), 5787);
     },
     300},
};

}  // namespace

TEST_P(MachineFitCallers, TheCallerFitsTheSetToTheMachine)
{
    CMsgBoxScript boxes;
    GetParam().run(*this);
    EXPECT_TRUE(boxes.Calls().empty());
    ExpectFitted(GetParam().imageDpi);
}

INSTANTIATE_TEST_SUITE_P(EachCaller, MachineFitCallers, ::testing::ValuesIn(kCallers),
                         [](const ::testing::TestParamInfo<Caller>& each) { return std::string(each.param.name); });
