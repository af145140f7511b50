// Timed driver for a very large photograph in the program's real windows: a
// generated 16000 x 12000 colour TIFF (192 megapixels) is opened into a
// session of the main window and put through the Final Process, as a user
// does: once as the program starts, once with Interactive Mode switched on
// and a preview run before the Final Process. For each step it prints the
// wall time, the longest time the window did not respond and the peak
// memory of the process.
//
//   bench_window_large_photo [--program <folder>] [--work <folder>] [--size 16000x12000]
//                            [--photo <tiff>]
//
// --program names the folder with nv.mch, nv.mtl and Material/ (default:
// the program folder of the build, ../bin beside this driver); --work is
// where the photograph, the program's Temp folder and its settings go
// (default: the system's temporary folder). --photo uses a TIFF that is
// there already instead of writing one (it is kept).
//
// "Did not respond": a timer on the user-interface thread ticks every 5 ms;
// the longest gap between two ticks is the longest time the window took no
// input and painted nothing. The measure starts when the step's command is
// given and ends once the window has been idle for a second afterwards.
// Peak memory is the process's resident high-water mark, reset at the start
// of each step (/proc/self/clear_refs), so each step's figure is its own.
//
// Every measured run is a fresh child process on the offscreen platform
// (QT_QPA_PLATFORM is kept when set); the photograph is written by another
// child beforehand, so its making costs the measured process nothing.
#include "C3WaySplitterFrame.h"
#include "CMainFrame.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "CProfile.h"
#include "NvCommandIds.h"
#include "NvMessageBox.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::CpuModel;
using bench::ResidentHighWaterMiB;
namespace fs = std::filesystem;

// A photo-like colour picture (gradients, soft discs, texture) as an LZW
// TIFF at 300 dpi.
bool WriteColourPhoto(const std::string& path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull()) return false;
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        const double fy = static_cast<double>(y) / h;
        for (int x = 0; x < w; ++x, p += 3) {
            const double fx = static_cast<double>(x) / w;
            const double dx = fx - 0.45, dy = fy - 0.5;
            const double disc = 1.0 / (1.0 + std::exp(std::clamp((std::sqrt(dx * dx + dy * dy) - 0.3) * 80.0, -30.0, 30.0)));
            const double texture = 10.0 * std::sin(x * 0.37) * std::sin(y * 0.23);
            p[0] = static_cast<uchar>(std::clamp(40.0 + 150.0 * fx + 60.0 * disc + texture, 0.0, 255.0));
            p[1] = static_cast<uchar>(std::clamp(60.0 + 120.0 * fy + 40.0 * disc + texture, 0.0, 255.0));
            p[2] = static_cast<uchar>(std::clamp(200.0 - 150.0 * fx * fy + 30.0 * disc + texture, 0.0, 255.0));
        }
    }
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QImageWriter writer(QString::fromStdString(path), "tiff");
    writer.setCompression(1);      // LZW
    return writer.write(image);
}

// The longest gap between two ticks of a 5 ms timer on this thread.
class CStallMeter {
public:
    CStallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void Tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    // Runs the event loop until nothing has stopped the ticks for a second.
    void SettleAndStop()
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (m_clock.elapsed() - m_settleFrom >= 1000) loop.quit();
        });
        m_settleFrom = m_clock.elapsed();
        check.start(50);
        loop.exec();
        Tick();
        m_timer.stop();
    }
    double LongestSeconds() const { return m_longest / 1000.0; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_settleFrom = 0;
};

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Step {
    double seconds = 0, stall = 0, peakMiB = 0;
};

// Runs one step: the command given, then the window's events until it has
// been idle for a second.
template <class F>
Step Measure(CStallMeter& meter, F&& command)
{
    Step step;
    ResetPeakMemory();
    meter.Start();
    const auto t0 = Clock::now();
    command();
    step.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    meter.SettleAndStop();
    step.stall = meter.LongestSeconds();
    step.peakMiB = ResidentHighWaterMiB();
    return step;
}

// The child: the program's windows on a work folder of its own; the photo
// into the empty session, Interactive Mode on when asked, then the Final
// Process. Prints one line per step: seconds, longest stall, peak MiB.
int RunWindows(int argc, char** argv, const std::string& program, const std::string& work, const std::string& photo,
               bool interactive)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const std::string folder = work + "/program/";
    fs::create_directories(folder);
    for (const char* name : {"nv.mch", "nv.mtl"})
        if (!fs::exists(folder + name)) fs::copy_file(program + "/" + name, folder + name);
    if (!fs::exists(folder + "Material"))
        fs::copy(program + "/Material", folder + "Material", fs::copy_options::recursive);
    CProfile::SetFile(work + "/settings.ini");
    CProfile::WriteInt("Settings", "Bench", 1);      // an installed program, not a first run

    std::vector<std::string> messages;
    // Every question answered with its default, but nothing is saved.
    NvSetMessageBoxHandler([&messages](const std::string& text, const std::string&, unsigned type) {
        messages.push_back(text);
        return (type & NvMb::ButtonsMask) == NvMb::YesNoCancel ? IDNO : NvMessageBoxDefaultAnswer(type);
    });
    CNVAppOptions options;
    options.strProgramFolder = folder;
    options.strUserDataFolder = work + "/user";
    options.strInstanceName = "NvBenchWindow" + std::to_string(::getpid());
    options.bShowSplash = false;
    options.bWidgetMessageBox = false;
    options.dialogs = CDialogLibrary{};
    options.dialogs.pSelectMachine = [](NVMACHINEINFO*) { return NVDG_RESULT_CANCEL; };
    CNVApp app(options);
    if (!app.InitInstance({QStringLiteral("norvalith")})) return 1;
    CAppEnvironment& env = app.Env();
    env.m_bAlertDpiMismatch = 0;
    env.m_bAlertSaveImage = 0;
    env.m_bAlertSelectMachine = 0;
    CMainFrame& frame = *app.GetMainFrame();
    frame.setGeometry(0, 0, 1280, 960);
    CStallMeter meter;
    meter.Start();
    meter.SettleAndStop();
    const auto failed = [&messages](const char* what) {
        std::fprintf(stderr, "%s%s%s\n", what, messages.empty() ? "" : ": ",
                     messages.empty() ? "" : messages.back().c_str());
        return 1;
    };

    std::vector<Step> steps;
    steps.push_back(Measure(meter, [&] { app.OpenDocumentFile(photo); }));
    CNVDoc* doc = app.GetActiveDocument();
    if (!doc || doc->m_nWidth <= 0) return failed("the photo did not open");
    if (interactive) {
        steps.push_back(Measure(meter, [&] { frame.ExecuteCommand(NvCmd::InteractiveMode); }));
        if (!doc->m_bInteractive) return failed("Interactive Mode did not come on");
        bool previewed = false;
        steps.push_back(Measure(meter, [&] { previewed = frame.ExecuteCommand(NvCmd::Preview); }));
        if (!previewed || doc->m_images[NV_IMAGE_SIMULATED].IsEmpty()) return failed("the preview did not run");
    }
    steps.push_back(Measure(meter, [&] { frame.ExecuteCommand(NvCmd::FinalProcess); }));
    if (!doc->m_bFinalDone) return failed("the Final Process did not finish");
    for (const Step& s : steps) std::printf("%.3f %.3f %.1f\n", s.seconds, s.stall, s.peakMiB);
    app.CloseAllSessions();
    app.ExitInstance();
    return 0;
}

int RunChild(const std::vector<std::string>& args, const std::string& outPath)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!outPath.empty() && !std::freopen(outPath.c_str(), "w", stdout)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc >= 2 && std::string(argv[1]) == "--write-photo" && argc == 5) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication qapp(argc, argv);
        return WriteColourPhoto(argv[2], std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
    }
    if (argc == 6 && std::string(argv[1]) == "--child")
        return RunWindows(argc, argv, argv[2], argv[3], argv[4], std::string(argv[5]) == "interactive");

    std::string program = (fs::path(self).parent_path().parent_path() / "bin").string();
    fs::path workRoot = fs::temp_directory_path();
    std::string photo;
    int width = 16000, height = 12000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--program") program = argv[i + 1];
        else if (a == "--work") workRoot = argv[i + 1];
        else if (a == "--photo") photo = argv[i + 1];
        else if (a == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }
    if (!fs::exists(program + "/nv.mtl") || !fs::exists(program + "/Material")) {
        std::fprintf(stderr, "no program folder with nv.mtl and Material/ at %s (use --program)\n", program.c_str());
        return 1;
    }
    const fs::path work = workRoot / ("nvbench-window-" + std::to_string(getpid()));
    fs::create_directories(work);
    const bool ownPhoto = photo.empty();
    if (ownPhoto) {
        photo = (work / "photo.tif").string();
        std::printf("writing the %d x %d photo...\n", width, height);
        if (RunChild({self, "--write-photo", photo, std::to_string(width), std::to_string(height)}, "") != 0) {
            std::fprintf(stderr, "cannot write the %d x %d photo\n", width, height);
            return 1;
        }
    }
    sync();
    std::printf("Large photo in the windows, %s, %d CPUs, files in %s\n", CpuModel().c_str(),
                static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), workRoot.string().c_str());
    std::printf("%d x %d TIFF (%.0f MB on disk), main window 1280 x 960\n", width, height,
                static_cast<double>(fs::file_size(photo)) / 1e6);
    std::printf("%-34s %10s %16s %12s\n", "step", "wall", "longest stall", "peak");
    bool allOk = true;
    for (const char* mode : {"auto", "interactive"}) {
        const std::string out = (work / "child.txt").string();
        const fs::path runWork = work / mode;
        fs::create_directories(runWork);
        const bool ok = RunChild({self, "--child", program, runWork.string(), photo, mode}, out) == 0;
        const bool interactive = std::string(mode) == "interactive";
        std::vector<const char*> names = {"open the photo"};
        if (interactive) {
            names.push_back("Interactive Mode on");
            names.push_back("Preview (Interactive Mode)");
        }
        names.push_back(interactive ? "Final Process (Interactive Mode)" : "Final Process");
        std::ifstream in(out);
        for (const char* name : names) {
            double seconds = 0, stall = 0, peak = 0;
            if (!ok || !(in >> seconds >> stall >> peak)) {
                std::fprintf(stderr, "the %s run failed\n", mode);
                allOk = false;
                break;
            }
            std::printf("%-34s %8.2f s %14.2f s %8.0f MiB\n", name, seconds, stall, peak);
        }
        fs::remove_all(runWork);
    }
    fs::remove_all(work);
    return allOk ? 0 : 1;
}
