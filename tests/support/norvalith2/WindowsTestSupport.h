// The input and material windows' fixture: the shell's (a fresh program
// over a program folder, scratch data folder, design screen) with the
// catalogue read, a defined machine, no reminder due, scripted file
// dialogs and stand-ins for the process and results windows that record
// that they were loaded; and the way through the input window to the
// results window after a pass over a generated photo.
#pragma once

#include "CCommonDialog.h"
#include "FormsTextRules.h"
#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmMaterial.h"
#include "CMsgBoxScript.h"
#include "MaterialFiles.h"
#include "Nv2BmpFixtures.h"
#include "ShellTestSupport.h"

#include <QListWidget>
#include <QPointer>

#include <cmath>
#include <deque>
#include <string>

namespace wintest {

using shelltest::CShellTest;

class CWindowsTest : public CShellTest {
public:
    void SetUp() override
    {
        CShellTest::SetUp();
        Prepare(Program());
        m_previousBackend = CCommonDialog::SetFileBackend([this](const CFileDialogRequest& r, QWidget*) {
            requests.push_back(r);
            if (answers.empty()) return std::optional<CFileDialogAnswer>();
            CFileDialogAnswer a {answers.front(), r.filterIndex};
            answers.pop_front();
            return std::optional<CFileDialogAnswer>(a);
        });
        SetWindowLoader(MainWindow::Input, [] { return CFrmImage::LoadNew(); });
        SetWindowLoader(MainWindow::Material, [] { return CFrmMaterial::LoadNew(); });
        for (MainWindow k : {MainWindow::Process, MainWindow::Results})
            SetWindowLoader(k, [this, k]() -> CForm* {
                loaded.push_back(k);
                return nullptr;
            });
    }

    void TearDown() override
    {
        CCommonDialog::SetFileBackend(std::move(m_previousBackend));
        CShellTest::TearDown();
    }

    // A program state ready for the windows: catalogue, machine, patterns.
    void Prepare(CProgram& p)
    {
        p.Folders.MakeDataFolders();
        nv2::LoadMaterialCatalogue(p.Folders.CatalogueFile(), p.MaterialList);
        p.Session.MachineDefined = -1;
        p.ReminderPending = 0;
        p.NoisePattern.Resize(256, 256);
        p.SquigglePattern.Resize(256, 256);
        p.Material.SynthesisSeed = [] { return 7u; };
    }

    // An 8-bit grey BMP: stored row r, column j holds (r + j) % 256; the
    // palette is the grey ramp.
    // The resolution as this program writes it, or (standard) as other
    // programs do, dpi / 0.0254.
    std::string WriteGray(const std::string& name, int width, int height, int dpi = 300, int bits = 8,
                          bool standard = false)
    {
        BmpSpec spec;
        spec.width = width;
        spec.height = height;
        spec.bits = bits;
        spec.pelsX = spec.pelsY =
            standard ? static_cast<std::int32_t>(std::lround(dpi / 0.0254)) : nv2::PelsPerMeterFromDpi(dpi);
        const std::string path = data.File(name);
        WriteAll(path, MakeBmp(
                           spec, [](int r, int j) { return static_cast<std::uint8_t>((r + j) % 256); },
                           [](int i) { return static_cast<std::uint32_t>(i * 0x010101); }));
        return path;
    }

    // The input window, loaded.
    CFrmImage* LoadInput()
    {
        CForm* f = CFrmImage::LoadNew();
        return qobject_cast<CFrmImage*>(f);
    }

    static int ListRowOf(const std::string& text)
    {
        const auto& list = Program().MaterialList;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (TrimBlanks(list[i].Text) == text) return static_cast<int>(i);
        return -1;
    }

    // The input window with a generated photo (`photo`, width x height at
    // dpi) open and the cherry material, the set's mirror switch as given,
    // then Auto Process with the simulation on or off: the results window
    // after its pass (a test that wants the real one sets its loader).
    CFrmEngrave* Process(bool simulation, int width = 160, int height = 120, std::int16_t mirror = 0,
                         int dpi = 300)
    {
        CProgram& p = Program();
        p.Session.SimulationOption = simulation ? -1 : 0;
        QPointer<CFrmImage> input = LoadInput();
        if (!input) return nullptr;
        photo = WriteGray("Photo.bmp", width, height, dpi);
        answers.push_back(photo);
        input->OpenImageCommand();
        if (p.InputSlot == 0) return nullptr;
        input->SelectMaterialCommand();
        input->Ctl<QListWidget>("lstMaterial")->setCurrentRow(ListRowOf("Cherry"));
        input->MaterialOk();
        p.Session.CurrentParams.MirrorOn = mirror;
        input->AutoProcessCommand();
        RunDeferredDeletes();
        return qobject_cast<CFrmEngrave*>(FindForm("frmEngrave"));
    }

    std::string photo;
    std::deque<std::string> answers;
    std::vector<CFileDialogRequest> requests;
    std::vector<MainWindow> loaded;

private:
    CCommonDialog::FileBackend m_previousBackend;
};

}  // namespace wintest
