// A new engraver's GRBL laser, from the first start to G-code, on the real
// main window and the real machine dialog: the first start asks for the
// machine, Driven over GRBL asks for the laser's own values, and the user
// who keeps the model's wattage and GRBL's compiled-in $110 is refused
// with the numbers that work; entering the laser's own wattage and $110,
// as the refusal says, reaches G-code in two changes. Each window and box
// on the way is grabbed for a person to look at (GrabWidget).
#include "AppFixture.h"
#include "CDlgGrblLaser.h"
#include "CDlgSelectMachine.h"
#include "CFormBuilder.h"
#include "GrabWidget.h"
#include "NvCommandIds.h"
#include "NvMessageBox.h"
#include "NvModalAnswerer.h"
#include "NvWidgetMessageBox.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Types into a dialog's edit as the user does, over what it held.
void Type(QWidget* dialog, int id, const char* text)
{
    auto* edit = qobject_cast<QLineEdit*>(CFormBuilder::FindItem(dialog, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

}  // namespace

TEST_F(AppTest, AGrblNewcomerReachesGcodeByTheRefusalsNumbers)
{
    CNVAppOptions options = Options();
    options.dialogs = CDialogLibrary::Exports();
    options.dialogs.pSplashScreen = nullptr;
    // The boxes as the program shows them.
    const NvMessageBoxHandler kept =
        NvSetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned type) {
            return NvShowMessageBox(GetMainFrame(), text, caption, type);
        });
    const std::string out = m_dir.File("photo.gcode");
    std::string step = "first start";
    // What the machine dialog is to be given: the values typed, by field.
    std::vector<std::pair<int, const char*>> machineEdits;
    std::vector<std::string> boxes;
    int shot = 0;
    const auto grab = [&](QWidget* w, const std::string& what) {
        ++shot;
        const std::string number = (shot < 10 ? "0" : "") + std::to_string(shot);
        GrabWidget(w, ("grbl_newcomer_" + number + "_" + what).c_str());
    };
    nvtest::CModalAnswerer answerer([&](QWidget* modal) {
        if (modal->inherits("CDlgSelectMachine")) {
            if (step == "first start") {
                grab(modal, "first_start_machine_dialog");
                // Driven over GRBL: the laser's own values are asked first.
                auto* grbl = qobject_cast<QCheckBox*>(CFormBuilder::FindItem(modal, CDlgSelectMachine::kGrbl));
                ASSERT_NE(grbl, nullptr);
                grbl->click();
            }
            for (const auto& [id, text] : machineEdits) Type(modal, id, text);
            grab(modal, step == "first start" ? "machine_dialog_a_grbl_laser" : "machine_dialog_" + step);
            qobject_cast<QPushButton*>(CFormBuilder::FindItem(modal, IDOK))->click();
        } else if (modal->inherits("CDlgGrblLaser")) {
            // The newcomer keeps the model's 40 W and GRBL's $110=500.
            grab(modal, "the_lasers_own_values_asked");
            Type(modal, CDlgGrblLaser::kWatts, "40");
            Type(modal, CDlgGrblLaser::kMaxRate, "500");
            grab(modal, "the_lasers_own_values_typed");
            qobject_cast<QPushButton*>(CFormBuilder::FindItem(modal, IDOK))->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(QString::fromStdString(out));
            if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(QString::fromStdString(out));
            static_cast<QDialog*>(files)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back(box->text().toStdString());
            grab(box, "box_" + step);
            box->accept();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (!modal->inherits("CDlgWorkerWithProgress")) dialog->reject();
        }
    });
    ASSERT_TRUE(Start({}, options, true));
    CMachine& chosen = m_app->Env().m_machine;
    EXPECT_TRUE(chosen.m_grbl.m_bDriven);
    EXPECT_EQ(chosen.m_fPower, 40.0f);
    EXPECT_EQ(chosen.m_grbl.m_fMaxRate, 500.0f);
    EXPECT_EQ(chosen.m_fMaxSpeed, static_cast<float>(500.0 / 1524.0));

    // The photograph, its Final Process, File › Export › G-code...
    CAppEnvironment& env = m_app->Env();
    env.m_bAlertDpiMismatch = 0;
    env.m_bAlertSaveImage = 0;
    env.m_bAlertSelectMachine = 0;
    m_app->OpenDocumentFile(WritePhoto("photo.png", 600, 400));
    Settle();
    ASSERT_NE(m_app->GetActiveDocument(), nullptr);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    Settle();
    grab(&Frame(), "main_window_after_the_final_process");
    const auto exportGcode = [&](const std::string& now) {
        step = now;
        boxes.clear();
        std::filesystem::remove(out);
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::ExportGcode));
        Settle();
        return std::filesystem::exists(out);
    };
    EXPECT_FALSE(exportGcode("refused_at_grbls_defaults"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("This parameter set does not suit the machine: with the laser's 40 W and its maximum "
                            "rate ($110) of 500 mm/min"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find("The set fits a laser of at most "), std::string::npos) << boxes[0];
    std::printf("Refused at GRBL's defaults:\n%s\n\n", boxes[0].c_str());

    // The refusal's way: the laser's own values in Image › Select Machine...,
    // one at a time, until the G-code is written.
    const std::vector<std::pair<std::string, std::pair<int, const char*>>> changes = {
        {"the_lasers_own_5_watts", {CDlgSelectMachine::kPower, "5"}},
        {"the_lasers_own_110_of_6000", {CDlgSelectMachine::kGrblMaxRate, "6000"}},
    };
    int made = 0;
    bool written = false;
    for (const auto& [name, edit] : changes) {
        step = name;
        machineEdits.push_back(edit);
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SelectMachine));
        Settle();
        ++made;
        written = exportGcode("export_after_" + name);
        for (const std::string& box : boxes) std::printf("After %s:\n%s\n\n", name.c_str(), box.c_str());
        if (written) break;
    }
    EXPECT_TRUE(written);
    EXPECT_LE(made, 2);
    const std::vector<std::uint8_t> gcode = ReadAll(out);
    const std::string text(gcode.begin(), gcode.end());
    ASSERT_GT(text.size(), 11u);
    EXPECT_EQ(text.substr(text.size() - 11), "\nM5\nG0X0Y0\n");

    // The rest of the laser's own values, as the help's steps give them:
    // its $110 with GRBL's compiled-in $120=10 makes an overscan longer
    // than the job, which is said; its own $120 shortens it.
    machineEdits = {{CDlgSelectMachine::kPower, "5"}, {CDlgSelectMachine::kGrblMaxRate, "6000"}};
    step = "the_lasers_own_110_of_6000";
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SelectMachine));
    Settle();
    EXPECT_TRUE(exportGcode("export_with_grbls_120_of_10"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("and the head runs an overscan of 500 mm at each end of a line (the distance the head "
                            "needs to reach 6000 mm/min at the acceleration ($120) of 10 mm/sec^2)"),
              std::string::npos)
        << boxes[0];
    std::printf("With $110=6000 and $120=10:\n%s\n\n", boxes[0].c_str());
    machineEdits.push_back({CDlgSelectMachine::kGrblAcceleration, "1000"});
    step = "the_lasers_own_120_of_1000";
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SelectMachine));
    Settle();
    EXPECT_TRUE(exportGcode("export_with_the_lasers_own_values"));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    NvSetMessageBoxHandler(kept);
}
