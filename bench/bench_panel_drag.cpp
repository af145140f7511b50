// Timed driver for a slider drag in the interactive parameter panel, on Qt's
// offscreen platform: the real panel with the real levels control (made by
// class id from its module, registered in a scratch class store), a session
// with a region of a real photograph (BenchPhoto.h; default 1000 x 700) and
// every preview stage on (as bench_preview: the shipped Cherry material and
// noise pattern), and two image panes that paint the session's pane images.
// Each drag presses the black slider, moves it in four steps and lets it go;
// the time runs from the release (the panel's one preview: the tone curve
// feeds the first stage, so every stage runs again) to the end of the
// repaint of both panes.
//
// Each round times, in an order turned by one each round and reversed every
// other round, a drag, the session's preview alone (after a step of the tone
// curve's white level: every stage too) and the yardstick of bench_preview, a plain
// Floyd-Steinberg loop over the photo's plane; each is divided by the
// yardstick of its round.
//
//   bench_panel_drag [--program <folder>] [width height [rounds]]
//                    (default: the build's bin folder, 1000 x 700, 31 rounds)
#include "CAppEnvironment.h"
#include "CMaterial.h"
#include "CNVDoc.h"
#include "CNVViewDlg.h"
#include "CNvClassStore.h"
#include "CWorkerPool.h"
#include "NVLevelsCtrlIds.h"
#include "NvComHost.h"

#include "BenchPhoto.h"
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
#include <functional>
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

// The yardstick of bench_preview: the textbook Floyd-Steinberg loop over an
// 8-bit plane.
void PlainFloydSteinberg(const std::uint8_t* source, std::uint8_t* dest, int w, int h, std::size_t stride,
                         std::vector<int>& errors)
{
    std::fill(errors.begin(), errors.end(), 0);
    int* below = errors.data() + 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * stride;
        std::uint8_t* out = dest + static_cast<std::size_t>(y) * stride;
        int right = 0, pending = 0, pendingRight = 0;
        for (int x = 0; x < w; ++x) {
            const int v = in[x] + right + below[x];
            const int o = v > 127 ? 255 : 0;
            out[x] = static_cast<std::uint8_t>(o);
            const int e = v - o;
            right = (e * 7) >> 4;
            below[x - 1] = pending + ((e * 3) >> 4);
            pending = pendingRight + ((e * 5) >> 4);
            pendingRight = e >> 4;
        }
        below[w - 1] = pending;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    std::string program = (fs::path(self).parent_path().parent_path() / "bin").string();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--program") {
        program = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    int width = 1000, height = 700, rounds = 31;
    if (args.size() >= 2) {
        width = std::atoi(args[0].c_str());
        height = std::atoi(args[1].c_str());
    }
    if (args.size() >= 3) rounds = std::max(1, std::atoi(args[2].c_str()));
    if (width < 8 || height < 8) Fail("the size");

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path folder = fs::temp_directory_path() / ("nvbench-drag-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program");
    setenv(CNvClassStore::kEnvVar, (folder / "classes.ini").c_str(), 1);
    QApplication app(argc, argv);
    if (NvFailed(NvRegisterModule(NV_LEVELS_MODULE, false))) Fail("registering the levels control");

    CAppEnvironment env;
    env.Init((folder / "program").string() + "/", CScreenInfo(), (folder / "user").string());
    env.m_strMaterialFolder = program + "/Material";
    env.m_strPatternPath = program + "/Material/FR1000.bmp";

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
    doc.m_material.m_strName = "Cherry";
    doc.m_material.m_strImage = "Cherry.bmp";
    doc.m_bSplitWindow = 1;
    doc.m_bAutoPreview = 1;
    doc.m_bShowProgress = 0;
    CParameterSet& p = doc.m_params;
    CMaterial material(program + "/nv.mtl");
    if (!material.LoadByName("Cherry", 1) || !p.FromBase64(material.m_strData)) Fail("reading the Cherry material");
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
    CDibImage& gray = doc.m_images[NV_IMAGE_GRAY];
    if (!bench::GreyPhotoRegion(width, height, folder.string(), gray)) Fail("cutting the photo region");
    gray.GetHistogram(reinterpret_cast<std::int32_t*>(doc.m_histogram.m_anEntry), 256);
    doc.m_panes.m_rcFit[0] = CNvRect{0, 0, width, height};

    // The yardstick's plane: the photo's grey plane.
    const std::size_t stride = static_cast<std::size_t>(RowStride(width, 8));
    std::vector<std::uint8_t> plane(stride * static_cast<std::size_t>(height)), dithered(plane.size());
    gray.GetPlane(plane.data(), plane.size());
    std::vector<int> errors(static_cast<std::size_t>(width) + 2);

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
    int drags = 0;
    std::vector<double> yardstick, toPreview, toPainted, preview;
    const auto drag = [&] {
        const int from = pixelOf(p.m_nBlack);
        const int step = drags++ % 2 == 0 ? 4 : -4;   // right, then back
        SendMouse(control, QEvent::MouseButtonPress, {from, y}, Qt::LeftButton, Qt::LeftButton);
        for (int k = 1; k <= 4; ++k)
            SendMouse(control, QEvent::MouseMove, {from + k * step, y}, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
        pane1.painted = pane2.painted = false;
        const auto t0 = Clock::now();
        SendMouse(control, QEvent::MouseButtonRelease, {from + 4 * step, y}, Qt::LeftButton, Qt::NoButton);
        const auto t1 = Clock::now();
        while (!pane1.painted || !pane2.painted) {
            QApplication::processEvents();
            if (Clock::now() - t0 > std::chrono::seconds(10)) Fail("repainting the panes after the release");
        }
        const auto t2 = Clock::now();
        toPreview.push_back(std::chrono::duration<double>(t1 - t0).count());
        toPainted.push_back(std::chrono::duration<double>(t2 - t0).count());
    };
    const auto previewAlone = [&] {
        p.m_nWhite = p.m_nWhite == 230 ? 228 : 230;   // a step of the tone curve: every stage
        const auto t0 = Clock::now();
        doc.OnPreview();
        preview.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    };
    const auto loop = [&] {
        const auto t0 = Clock::now();
        PlainFloydSteinberg(plane.data(), dithered.data(), width, height, stride, errors);
        yardstick.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    };
    const std::string loadBefore = bench::LoadAverage();
    const std::function<void()> rows[] = {loop, drag, previewAlone};
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k : bench::RoundOrder(3, round)) rows[k]();

    std::printf("Slider drag in the interactive panel, a %d x %d region of %s, %d rounds, offscreen, the preview "
                "on %d threads; load %s before, %s after; %s\n",
                width, height, bench::PhotoPath().c_str(), rounds, CWorkerPool::DefaultThreads(), loadBefore.c_str(),
                bench::LoadAverage().c_str(), bench::CpuModel().c_str());
    std::printf("%-52s %-26s %s\n", "run", "median (lowest-highest)", "x yardstick per round");
    const auto report = [&](const char* what, const std::vector<double>& v) {
        std::vector<double> ms;
        for (double t : v) ms.push_back(t * 1e3);
        std::printf("%-52s %-26s %s\n", what, (bench::SpreadText(bench::SpreadOf(ms), "%.1f") + " ms").c_str(),
                    bench::SpreadText(bench::SpreadOf(bench::RatiosByRound(v, yardstick))).c_str());
    };
    report("plain Floyd-Steinberg loop (yardstick)", yardstick);
    report("release -> preview done (the panel's one preview)", toPreview);
    report("release -> both panes repainted", toPainted);
    report("OnPreview alone, after a tone curve step", preview);

    doc.RemoveView(&panel);
    current = nullptr;
    fs::remove_all(folder, ec);
    return 0;
}
