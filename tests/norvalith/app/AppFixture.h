// The whole program in a test: an application object on a scratch copy of
// the program folder (databases, materials, noise pattern) with its own
// settings file and its own single-copy name, dialog-library stubs, and a
// record of every message box. The main window is shown at once (no
// splash screen).
#pragma once

#include "C3WaySplitterFrame.h"
#include "CMainFrame.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "CProfile.h"
#include "NvEventWait.h"
#include "NvMessageBox.h"
#include "NvTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QProcessEnvironment>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

// Where the embedded image's data start in a session file of one chunk or
// less: after the chunk size 102400, the chunk count 0 and the remainder,
// which is what is left of the file. npos when the file has no such block.
inline std::size_t SessionImageDataStart(const std::vector<std::uint8_t>& file)
{
    const auto u32 = [&file](std::size_t at) {
        return static_cast<std::uint32_t>(file[at]) | static_cast<std::uint32_t>(file[at + 1]) << 8 |
               static_cast<std::uint32_t>(file[at + 2]) << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
    };
    for (std::size_t at = file.size() >= 16 ? file.size() - 16 : 0; at > 0; --at) {
        if (u32(at) != 102400u || u32(at + 4) != 0u) continue;
        const std::uint64_t remainder = u32(at + 8) | static_cast<std::uint64_t>(u32(at + 12)) << 32;
        if (remainder == file.size() - (at + 16)) return at + 16;
    }
    return std::string::npos;
}

// The 444 bytes of a session file's parameter set (current layout): after
// the signature, three machine texts, five machine numbers and five
// material texts. Empty when the file is too short.
inline std::vector<std::uint8_t> SessionParameterBytes(const std::vector<std::uint8_t>& file)
{
    std::size_t at = 10;
    const auto text = [&file, &at]() {
        if (at >= file.size()) return false;
        std::size_t n = file[at++];
        if (n == 255) {
            if (at + 2 > file.size()) return false;
            n = file[at] | static_cast<std::size_t>(file[at + 1]) << 8;
            at += 2;
        }
        at += n;
        return at <= file.size();
    };
    for (int i = 0; i < 3; ++i)
        if (!text()) return {};
    at += 20;
    for (int i = 0; i < 5; ++i)
        if (!text()) return {};
    if (at + 444 > file.size()) return {};
    return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at),
                                     file.begin() + static_cast<std::ptrdiff_t>(at + 444));
}

// Whether a splash screen is on the screen.
inline bool SplashUp()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::SplashScreen && w->isVisible()) return true;
    return false;
}

// Notes whether a splash screen showed (and keeps it while it lives), and
// whether one was on the screen at the first paint of the windows `of`
// picks.
class CFirstPaintWatch : public QObject {
public:
    explicit CFirstPaintWatch(std::function<bool(QWidget* window)> of) : m_of(std::move(of))
    {
        qApp->installEventFilter(this);
    }
    ~CFirstPaintWatch() override { qApp->removeEventFilter(this); }

    bool splashShown = false;
    QPointer<QWidget> splash;
    bool painted = false;
    bool splashAtFirstPaint = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType()) return false;
        if (e->type() == QEvent::Show && static_cast<QWidget*>(o)->windowType() == Qt::SplashScreen) {
            splashShown = true;
            splash = static_cast<QWidget*>(o);
        }
        if (painted || e->type() != QEvent::Paint) return false;
        if (!m_of(static_cast<QWidget*>(o)->window())) return false;
        painted = true;
        splashAtFirstPaint = SplashUp();
        return false;
    }

private:
    std::function<bool(QWidget*)> m_of;
};

// What the dialog-library stubs saw and answer.
struct CDialogStubs {
    int machineCalls = 0;
    bool mainWindowVisibleAtMachine = false;
    std::string machineGivenMake;     // what the last machine dialog was given
    std::string machineGivenModel;
    float machineGivenPower = 0.0f;
    float machineGivenSpeed = 0.0f;
    int machineGivenDpi = 0;
    int machineAnswer = NVDG_RESULT_OK;
    float machinePower = 0.0f;        // 0: the power is left as given
    std::string machineMake;          // the machine the user picks ("": as given)
    std::string machineModel;
    std::string readOnlyAtMachine;    // a file the user makes read-only while the dialog is open ("": none)
    int exportCalls = 0;
    std::vector<int> exportKinds;     // the kinds to choose, in order; then Cancel
    std::string materialName;         // the material the user picks ("": Cancel)
    std::string materialType;
};

inline CDialogStubs& Stubs()
{
    static CDialogStubs stubs;
    return stubs;
}

class AppTest : public ::testing::Test {
protected:
    AppTest()
    {
        Stubs() = CDialogStubs();
        namespace fs = std::filesystem;
        const fs::path shipped = QCoreApplication::applicationDirPath().toStdString();
        fs::create_directories(m_dir.File("program"));
        for (const char* name : {"nv.mch", "nv.mtl", "nv.sp", "nv.sp2"})
            if (fs::exists(shipped / name)) fs::copy_file(shipped / name, m_dir.Path() / "program" / name);
        if (fs::exists(shipped / "Material"))
            fs::copy(shipped / "Material", m_dir.Path() / "program" / "Material", fs::copy_options::recursive);
        m_previousHandler = NvSetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            m_messages.push_back(text);
            return NvMessageBoxDefaultAnswer(type);
        });
    }

    ~AppTest() override
    {
        m_app.reset();
        NvSetMessageBoxHandler(m_previousHandler);
    }

    std::string InstanceName() const { return "NvTestApp" + std::to_string(::getpid()); }

    // The environment of a second copy of the program: it finds this one
    // by the instance name, keeps its settings apart and draws offscreen.
    QProcessEnvironment SecondCopyEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVALITH_INSTANCE"), QString::fromStdString(InstanceName()));
        env.insert(QStringLiteral("NORVALITH_SETTINGS"), QString::fromStdString(m_dir.File("second.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    CNVAppOptions Options()
    {
        CNVAppOptions o;
        o.strProgramFolder = m_dir.File("program/");
        o.strUserDataFolder = m_dir.File("user");
        o.strInstanceName = InstanceName();
        o.bShowSplash = false;
        o.bWidgetMessageBox = false;
        o.dialogs = CDialogLibrary{};
        o.dialogs.pSelectMachine = [](NVMACHINEINFO* info) {
            ++Stubs().machineCalls;
            CMainFrame* frame = GetMainFrame();
            Stubs().mainWindowVisibleAtMachine = frame && frame->isVisible();
            Stubs().machineGivenMake = info->pszMake ? info->pszMake : "";
            Stubs().machineGivenModel = info->pszModel ? info->pszModel : "";
            Stubs().machineGivenPower = info->fPower;
            Stubs().machineGivenSpeed = info->fMaxSpeed;
            Stubs().machineGivenDpi = info->nDpi;
            if (!Stubs().readOnlyAtMachine.empty()) ::chmod(Stubs().readOnlyAtMachine.c_str(), 0440);
            if (Stubs().machinePower > 0.0f) info->fPower = Stubs().machinePower;
            if (!Stubs().machineMake.empty()) {
                std::snprintf(info->pszMake, NVDG_TEXT_SHORT, "%s", Stubs().machineMake.c_str());
                std::snprintf(info->pszModel, NVDG_TEXT_SHORT, "%s", Stubs().machineModel.c_str());
            }
            return Stubs().machineAnswer;
        };
        o.dialogs.pExportImage = [](NVEXPORTIMAGEINFO* info) {
            ++Stubs().exportCalls;
            if (Stubs().exportKinds.empty()) return NVDG_RESULT_CANCEL;
            info->nImageKind = Stubs().exportKinds.front();
            Stubs().exportKinds.erase(Stubs().exportKinds.begin());
            return NVDG_RESULT_OK;
        };
        o.dialogs.pSelectMaterial = [](NVMATERIALINFO* info) {
            if (Stubs().materialName.empty()) return NVDG_RESULT_CANCEL;
            std::snprintf(info->pszName, NVDG_TEXT_SHORT, "%s", Stubs().materialName.c_str());
            std::snprintf(info->pszType, NVDG_TEXT_SHORT, "%s", Stubs().materialType.c_str());
            return NVDG_RESULT_OK;
        };
        o.launcher = [this](const char* commandLine) {
            m_launched.push_back(commandLine);
            return 0;
        };
        return o;
    }

    // Starts the program with these arguments (after the program's name).
    bool Start(const std::vector<std::string>& arguments = {}, CNVAppOptions options = CNVAppOptions(),
               bool useOptions = false)
    {
        m_app.reset();
        m_app = std::make_unique<CNVApp>(useOptions ? std::move(options) : Options());
        QStringList args{QStringLiteral("norvalith")};
        for (const std::string& a : arguments) args.append(QString::fromStdString(a));
        const bool ok = m_app->InitInstance(args);
        Settle();
        return ok;
    }

    // Closes the main window as the user does (settings written), saving
    // nothing ("No" to each session's save question), and ends the
    // application object.
    void Quit()
    {
        if (!m_app) return;
        const NvMessageBoxHandler kept =
            NvSetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
                m_messages.push_back(text);
                return (type & NvMb::ButtonsMask) == NvMb::YesNoCancel ? IDNO : NvMessageBoxDefaultAnswer(type);
            });
        if (CMainFrame* frame = m_app->GetMainFrame()) frame->close();
        NvSetMessageBoxHandler(kept);
        Settle();
        m_app->ExitInstance();
        m_app.reset();
    }

    // Handles the events the program has queued (and those they queue, a
    // few rounds deep); nothing waits for the clock.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // With the questions a new session may bring switched off (the machine,
    // the photo's dpi, a session without its photo), opens a 40 by 30 photo
    // as a new session: the session, or null.
    CNVDoc* OpenPlaqueQuietly()
    {
        CAppEnvironment& env = m_app->Env();
        env.m_bAlertSelectMachine = 0;
        env.m_bAlertDpiMismatch = 0;
        env.m_bAlertSessionWithoutPhoto = 0;
        m_app->OpenDocumentFile(WritePhoto("plaque.png", 40, 30));
        Settle();
        return m_app->GetActiveDocument();
    }

    // Saves the session with its photo as name, closes it and opens the
    // file again: the session opened, or null when it did not open as a
    // session of its own. Whatever the program said on the way is in
    // m_messages.
    CNVDoc* SavedAndOpenedAgain(CNVDoc* doc, const std::string& name)
    {
        const std::string session = m_dir.File(name);
        doc->m_bSaveImageWithSession = 1;
        if (!doc->DoSave(session, true)) return nullptr;
        m_app->CloseSession(doc);
        Settle();
        m_messages.clear();
        const std::size_t sessions = m_app->GetSessions().size();
        m_app->OpenDocumentFile(session);
        Settle();
        CNVDoc* again = m_app->GetActiveDocument();
        if (m_app->GetSessions().size() != sessions + 1 || !again || again->GetPathName() != session) return nullptr;
        return again;
    }

    // A photo-like 24-bit picture (gradients and a disc) at 300 dpi.
    std::string WritePhoto(const std::string& name, int width = 240, int height = 160)
    {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int dx = x - width / 2, dy = y - height / 2;
                const bool disc = dx * dx + dy * dy < (height / 3) * (height / 3);
                const int v = disc ? 230 - y : (x * 255) / width;
                image.setPixel(x, y, qRgb(v, (v + y) % 256, 255 - v));
            }
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        const std::string path = m_dir.File(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    // The start's splash screen, through the dialog library, with its
    // picture, over the main window, up for as long as a test needs it.
    // True once it is on the screen and the main window hidden.
    bool ShowLastingSplash()
    {
        const std::string picture = m_dir.File("program/nv.sp");
        NVSPLASHINFO info{};
        info.nStepMs = 10;
        info.nDisplayMs = nvtest::kHangMs;
        info.nDelayMs = nvtest::kHangMs;
        info.crTransparent = 0x0000FFFFu;
        info.pszBitmapPath = picture.c_str();
        info.hMainWnd = &Frame();
        return CDialogLibrary::Exports().SplashScreen(&info) != nullptr && SplashUp() && !Frame().isVisible();
    }

    CMainFrame& Frame() { return *m_app->GetMainFrame(); }
    C3WaySplitterFrame* Active() { return Frame().MDIGetActive(); }

    bool HasMessage(const std::string& text) const
    {
        for (const std::string& m : m_messages)
            if (m == text) return true;
        return false;
    }

    CTempDir m_dir;
    CProfile::CScopedFile m_settings{m_dir.File("Norvalith.ini")};
    std::unique_ptr<CNVApp> m_app;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_launched;
    NvMessageBoxHandler m_previousHandler;
};
