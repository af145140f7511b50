// Timed driver for a slider drag in the interactive parameter panel, on Qt's
// offscreen platform: the real panel with the real levels control (made by
// class id from its module, registered in a scratch class store), a session
// with a pane-sized photo (default 1000 x 700) and every preview stage on,
// and two image panes that paint the session's pane images. Each drag
// presses the black slider, moves it in four steps and lets it go; the time
// runs from the release (the panel's one preview) to the end of the
// repaint of both panes. Beside it, in the same run, the session's preview
// alone.
//
//   bench_panel_drag [width height [repeats]]   (default 1000 x 700, 15 drags)
#include "CAppEnvironment.h"
#include "CNVDoc.h"
#include "CNVViewDlg.h"
#include "CNvClassStore.h"
#include "CWorkerPool.h"
#include "NVLevelsCtrlIds.h"
#include "NvComHost.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Clock;
namespace fs = std::filesystem;

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_panel_drag: %s failed\n", what);
    std::exit(1);
}

// An image pane: paints the session's image of its pane, 1:1 (the preview
// makes its results at the pane's size), and notes when it has painted.
class CBenchPane : public QWidget {
public:
    CBenchPane(CNVDoc*& doc, int index) : m_doc(doc), m_index(index) { setAttribute(Qt::WA_OpaquePaintEvent); }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const CDibImage* image = m_doc ? m_doc->m_panes.m_pPaneImage[m_index] : nullptr;
        if (image && !image->IsEmpty() && image->BitsPerPixel() == 32) {
            // Rows are stored bottom-up: draw flipped.
            const QImage view(image->Row(0), image->Width(), image->Height(), image->Stride(), QImage::Format_RGB32);
            painter.translate(0, image->Height());
            painter.scale(1, -1);
            painter.drawImage(0, 0, view);
        } else {
            painter.fillRect(rect(), Qt::gray);
        }
        painted = true;
    }

private:
    CNVDoc*& m_doc;
    int m_index;
};

class CBenchWindow : public CSessionWindowUi {
public:
    void InvalidatePane(int pane, bool) override
    {
        if (pane == 0 || pane == 1) panes[pane]->update();
    }
    CBenchPane* panes[2] = {nullptr, nullptr};
};

void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 1000, height = 700, repeats = 15;
    if (argc >= 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    if (argc >= 4) repeats = std::max(1, std::atoi(argv[3]));
    if (width < 8 || height < 8) Fail("the size");

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path folder = fs::temp_directory_path() / ("nvbench-drag-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program" / "Material");
    setenv(CNvClassStore::kEnvVar, (folder / "classes.ini").c_str(), 1);
    QApplication app(argc, argv);
    if (NvFailed(NvRegisterModule(NV_LEVELS_MODULE, false))) Fail("registering the levels control");

    CAppEnvironment env;
    env.Init((folder / "program").string() + "/", CScreenInfo(), (folder / "user").string());
    if (!bench::WriteMaterialFiles(env.m_strPatternPath, env.m_strMaterialFolder + "/Bench.bmp"))
        Fail("writing the pattern and the material");

    CBenchWindow window;
    CNVDoc* current = nullptr;
    CBenchPane pane1(current, 0), pane2(current, 1);
    window.panes[0] = &pane1;
    window.panes[1] = &pane2;
    for (CBenchPane* p : {&pane1, &pane2}) {
        p->resize(width, height);
        p->show();
    }
    pane2.move(width, 0);

    CNVDoc doc(env, CNVDocWindows{&window, nullptr, nullptr, nullptr});
    current = &doc;
    doc.m_material.m_strImage = "Bench.bmp";
    doc.m_bSplitWindow = 1;
    doc.m_bAutoPreview = 1;
    doc.m_bShowProgress = 0;
    CParameterSet& p = doc.m_params;
    p.m_nBlack = 20;
    p.m_nWhite = 230;
    p.m_fGamma = 1.2f;
    p.SetMidFromGamma();
    p.m_bGrayAdjust = 1;
    p.m_bEnhanceEdges = 1;
    p.m_nExtent = 10;
    p.m_nStrength = 40;
    p.m_bApplyScreen = 1;
    p.m_nNoiseGain = 8;
    p.m_nEdDensity = 20;
    p.m_nScreenMix = 40;
    p.m_bApplyThreshold = 1;
    p.m_nThreshold = 127;
    p.m_bSimulation = 1;
    p.m_nTextureMode = 0;
    p.m_nBurnModel = 1;
    p.m_fLaserPower = 40.0f;
    p.m_fPowerPercent = 60.0f;
    p.m_fMaxSpeed = 40.0f;
    p.m_fSpeedPercent = 50.0f;
    p.m_fImageDpi = p.m_fMachineDpi = 300.0f;
    p.m_fSpotSize = p.m_fCalibSpotSize = 0.008f;
    p.m_nCalibCount = 0;
    p.m_fCalibBase = 300.0f;
    p.m_fCalib2[0] = 1.0f;
    if (!bench::MakePhoto(doc.m_images[NV_IMAGE_GRAY], width, height)) Fail("creating the photo");
    doc.m_images[NV_IMAGE_GRAY].GetHistogram(reinterpret_cast<std::int32_t*>(doc.m_histogram.m_anEntry), 256);
    doc.m_panes.m_rcFit[0] = CNvRect{0, 0, width, height};

    CNVViewDlg panel;
    doc.AddView(&panel);
    panel.OnInitialUpdate();
    panel.move(0, height);
    panel.show();
    QWidget* control = panel.Levels().GetWindow();
    if (!control) Fail("making the levels control");
    doc.OnPreview();   // warm the caches and the material picture
    for (int i = 0; i < 5; ++i) QApplication::processEvents();

    const auto pixelOf = [&](double level) {
        return static_cast<int>(level / 255.0 * (control->width() - 30)) + 15;
    };
    const int y = control->height() - 15;
    std::vector<double> toPreview, toPainted;
    for (int i = 0; i < repeats; ++i) {
        const int from = pixelOf(p.m_nBlack);
        const int step = i % 2 == 0 ? 4 : -4;   // right, then back
        SendMouse(control, QEvent::MouseButtonPress, {from, y}, Qt::LeftButton, Qt::LeftButton);
        for (int k = 1; k <= 4; ++k)
            SendMouse(control, QEvent::MouseMove, {from + k * step, y}, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
        pane1.painted = pane2.painted = false;
        const auto t0 = Clock::now();
        SendMouse(control, QEvent::MouseButtonRelease, {from + 4 * step, y}, Qt::LeftButton, Qt::NoButton);
        const auto t1 = Clock::now();
        while (!pane1.painted || !pane2.painted) QApplication::processEvents();
        const auto t2 = Clock::now();
        toPreview.push_back(std::chrono::duration<double>(t1 - t0).count());
        toPainted.push_back(std::chrono::duration<double>(t2 - t0).count());
    }

    std::vector<double> preview;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        doc.OnPreview();
        preview.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("Slider drag in the interactive panel, %d x %d photo, %d drags, offscreen, the preview on %d "
                "threads; %s\n",
                width, height, repeats, CWorkerPool::DefaultThreads(), bench::CpuModel().c_str());
    const auto report = [](const char* what, const std::vector<double>& v) {
        std::printf("%-58s best %7.1f ms  median %7.1f ms\n", what, *std::min_element(v.begin(), v.end()) * 1000.0,
                    Median(v) * 1000.0);
    };
    report("release -> preview done (the panel's one preview)", toPreview);
    report("release -> both panes repainted", toPainted);
    report("OnPreview alone", preview);

    doc.RemoveView(&panel);
    current = nullptr;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
