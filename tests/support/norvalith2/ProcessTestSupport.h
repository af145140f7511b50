// The process window's fixture: the windows' fixture (a fresh program over
// the shipped program folder, scripted file dialogs, stand-ins for the
// results window) with the first-run session (Cherry), a machine of one
// lens and two resolutions, and a fake loader: an 8-bit photograph opened
// as the input image with the material picture loaded, as the input window
// leaves them before it moves on to this window.
#pragma once

#include "CEngineState.h"
#include "CFrmProcess.h"
#include "CImageSlotStore.h"
#include "MaterialSample.h"
#include "WindowsTestSupport.h"

namespace proctest {

class CProcessTest : public wintest::CWindowsTest {
public:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        CProgram& p = Program();
        p.Session.LoadSession(p.Folders, false);
        nv2::MachineRecord& m = p.Session.CurrentMachine;
        m.MachineName = "Arcwright AW-40";
        m.LaserWatts = 40;
        m.MaxSpeed = 40;
        m.LensCount = 1;
        m.LensSpots(1) = 0.005f;
        m.DpiCount = 2;
        m.Dpis(1) = 600;
        m.Dpis(2) = 300;
        m.LensIndex = 1;
        m.DpiIndex = 2;
        p.Session.MachineDefined = -1;
        SetWindowLoader(MainWindow::Process, [] { return CFrmProcess::LoadNew(); });
    }

    // Opens a grey photograph as the input image (palette: the grey ramp,
    // or zeros with zeroPalette) and loads the material picture.
    void OpenInput(int width, int height, int dpi, bool zeroPalette = false)
    {
        std::string path;
        if (zeroPalette) {
            BmpSpec spec;
            spec.width = width;
            spec.height = height;
            spec.colorsUsed = 236;
            spec.pelsX = spec.pelsY = nv2::PelsPerMeterFromDpi(dpi);
            path = data.File("zeros.bmp");
            WriteAll(path, MakeBmp(
                               spec, [](int r, int j) { return static_cast<std::uint8_t>((7 * r + 3 * j) % 256); },
                               [](int) { return std::uint32_t(0); }));
        } else {
            path = WriteGray("photo.bmp", width, height, dpi);
        }
        OpenInputFile(path, width, height, dpi);
    }

    // Opens the 8-bit photograph at path (width x height at dpi) as the
    // input image and loads the material picture.
    void OpenInputFile(const std::string& path, int width, int height, int dpi)
    {
        CProgram& p = Program();
        std::int16_t slot = 0, status = 0;
        p.Slots.OpenImage(slot, path, nv2::kOpenExisting, status);
        ASSERT_EQ(status, nv2::kImageDone);
        p.InputSlot = slot;
        p.InputFileNumber = p.Slots.Slot(slot).FileNumber;
        p.InputBitCount = 8;
        p.ImageWidth = width;
        p.ImageHeight = height;
        p.ImageDpi = static_cast<float>(dpi);
        LoadCurrentMaterialPicture();
        PrepareForProcessing(false);
    }

    CFrmProcess* Start() { return qobject_cast<CFrmProcess*>(LoadMainWindow(MainWindow::Process)); }

    // Opens a photograph and starts the window on it.
    CFrmProcess* StartOn(int width = 160, int height = 120, int dpi = 300)
    {
        OpenInput(width, height, dpi);
        return Start();
    }
};

}  // namespace proctest
