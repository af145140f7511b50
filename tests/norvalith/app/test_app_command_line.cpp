// The exports of the command line, run as a user runs them: the program
// itself, from a program folder of the test's own, on a first start (a
// home and settings folders with nothing in them), with no display and no
// Qt platform named. What it writes is what the session makes of the same
// file with the same machine, material and set; each failure ends with 1, a
// message and no file. Also: the report shows a GRBL laser's estimate by
// rows only.
#include "CAppEnvironment.h"
#include "CNVDoc.h"
#include "CBmpFileImage.h"
#include "CPrinterCaps.h"
#include "NvCp1252.h"
#include "NvEventWait.h"
#include "NvReport.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool IsEmptyFolder(const std::string& path) { return fs::is_directory(path) && fs::is_empty(path); }

// What the program's Temp folder holds besides the lock by which copies of
// the program share it (which stays, as the window's copies leave it).
std::vector<std::string> WorkingFiles(const std::string& temp)
{
    std::vector<std::string> names;
    if (!fs::exists(temp)) return names;
    for (const auto& entry : fs::directory_iterator(temp))
        if (entry.path().filename() != "copies.lock") names.push_back(entry.path().filename().string());
    return names;
}

class CommandLineExport : public ::testing::Test {
protected:
    struct CRun {
        int code = -1;
        std::string err;
    };

    CommandLineExport()
    {
        // The program with its databases and materials, so that its working
        // folder (Temp beside it) is the test's own.
        const fs::path bin = QCoreApplication::applicationDirPath().toStdString();
        const fs::path program = m_dir.File("program");
        fs::create_directories(program);
        for (const char* name : {"norvalith", "nv.mch", "nv.mtl"}) fs::copy_file(bin / name, program / name);
        fs::copy(bin / "Material", program / "Material", fs::copy_options::recursive);
        for (const char* folder : {"home/.config", "home/.local/share", "tmp", "work"})
            fs::create_directories(m_dir.File(folder));
        fs::create_directories(m_dir.File("run"));
        fs::permissions(m_dir.File("run"), fs::perms::owner_all);
    }

    CRun Run(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NORVALITH_SETTINGS",
                                 "NORVALITH_INSTANCE", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            env.remove(QString::fromLatin1(name));
        const auto set = [&](const char* name, const std::string& value) {
            env.insert(QString::fromLatin1(name), QString::fromStdString(value));
        };
        set("HOME", m_dir.File("home"));
        set("XDG_CONFIG_HOME", m_dir.File("home/.config"));
        set("XDG_DATA_HOME", m_dir.File("home/.local/share"));
        set("XDG_RUNTIME_DIR", m_dir.File("run"));
        set("TMPDIR", m_dir.File("tmp"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(m_dir.File("work")));
        process.start(QString::fromStdString(m_dir.File("program/norvalith")), arguments);
        CRun run;
        if (!process.waitForStarted(10000)) return run;
        EXPECT_TRUE(nvtest::WaitForSignal(&process, &QProcess::finished,
                                          [&] { return process.state() == QProcess::NotRunning; }));
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    // A photo-like 24-bit picture at 300 dpi.
    std::string WritePhoto(const std::string& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int dx = x - width / 3, dy = y - height / 2;
                const int v = dx * dx + dy * dy < (height / 3) * (height / 3) ? 220 - y : (x * 255) / width;
                image.setPixel(x, y, qRgb(v, (v + y) % 256, 255 - v));
            }
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        const std::string path = m_dir.File(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    // The window's way with the photograph: a new session on the current
    // machine and material (on a first start, the databases' defaults),
    // the photograph opened, the Final Process.
    bool OpenAndProcess(CNVDoc& doc, const std::string& photo)
    {
        if (!doc.OnNewDocument()) return false;
        doc.m_strImagePath = photo;
        doc.m_strOriginalName = photo;
        doc.m_bSessionFile = 0;
        if (!doc.OnOpenDocument(photo) || doc.m_bOpenFailed) return false;
        doc.OnFinalProcess();
        return doc.m_bFinalDone != 0;
    }

    // The program's own environment over the same program folder, read
    // after the runs: the program's working folder must be gone by then.
    bool InitEnvironment()
    {
        EXPECT_TRUE(WorkingFiles(m_dir.File("program/Temp")).empty()) << "a run left its working folder";
        if (!m_env.Init(m_dir.File("program/"), CScreenInfo(), m_dir.File("user"))) return false;
        m_env.m_bAlertDpiMismatch = 0;
        return m_env.LoadSettings();
    }

    // Nothing of a run stays but what it was asked to write: no settings
    // (a first start asks nothing and keeps nothing), no temporary file.
    void ExpectNothingLeft()
    {
        EXPECT_TRUE(IsEmptyFolder(m_dir.File("home/.config")));
        EXPECT_TRUE(IsEmptyFolder(m_dir.File("tmp")));
        const std::vector<std::string> left = WorkingFiles(m_dir.File("program/Temp"));
        EXPECT_TRUE(left.empty()) << left.front();
    }

    CTempDir m_dir;
    CAppEnvironment m_env;
};

}  // namespace

TEST_F(CommandLineExport, APhotographBecomesTheGcodeAndTheEngravedImageOfTheWindowsPass)
{
    const std::string photo = WritePhoto("photo.jpg", 150, 100);
    const std::string gcode = m_dir.File("photo.gcode");
    const std::string bmp = m_dir.File("photo.bmp");
    // On a first start the databases' default machine (80 in/s, not driven
    // over GRBL: GRBL's $110 of 500 mm/min) caps its default set's full
    // speed so far that the power it would keep is below what a laser burns
    // with: no G-code, and the sentence says why (names relative to the
    // folder the program starts in).
    const CRun refused =
        Run({QStringLiteral("--export-gcode"), QStringLiteral("../photo.gcode"), QStringLiteral("../photo.jpg")});
    EXPECT_EQ(refused.code, 1) << refused.err;
    EXPECT_NE(refused.err.find("This parameter set does not suit the machine: its speed of 121920 mm/min is above the "
                               "machine's maximum rate ($110) of 500 mm/min"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(gcode));
    ExpectNothingLeft();
    const CRun b = Run({QStringLiteral("--export-engraved"), QString::fromStdString(bmp), QString::fromStdString(photo)});
    EXPECT_EQ(b.code, 0) << b.err;
    ExpectNothingLeft();

    ASSERT_TRUE(InitEnvironment());

    // The session of the window, on the same photograph, makes the same
    // files: the same engraved image, machine, material and set (and the
    // same refusal of its G-code).
    CNVDoc doc(m_env);
    ASSERT_TRUE(OpenAndProcess(doc, photo));
    EXPECT_FALSE(doc.ExportGcode(m_dir.File("window.gcode")));
    ASSERT_FALSE(doc.m_strExportError.empty());
    EXPECT_NE(refused.err.find(doc.m_strExportError), std::string::npos) << refused.err;
    ASSERT_TRUE(doc.ExportImage(m_dir.File("window.bmp"), doc.GetTempFilePath(TEMP_ENGRAVED), "bmp",
                                doc.m_params.m_bMirror != 0, false));
    const std::vector<std::uint8_t> image = ReadAll(bmp);
    EXPECT_EQ(image, ReadAll(m_dir.File("window.bmp")));
    // A one-bit BMP of the photograph's size.
    bool ok = false;
    CBmpFileImage written(bmp, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(written.BitsPerPixel(), 1);
    EXPECT_EQ(written.Width(), 150);
    EXPECT_EQ(written.Height(), 100);
}

TEST_F(CommandLineExport, ASessionBecomesTheGcodeOfItsOwnSet)
{
    const std::string photo = WritePhoto("dog.png", 120, 90);
    ASSERT_TRUE(InitEnvironment());
    const std::string session = m_dir.File("dog.nvs");
    {
        // A session whose set is not the material's: its power and speed,
        // mirrored.
        CNVDoc doc(m_env);
        ASSERT_TRUE(OpenAndProcess(doc, photo));
        doc.m_params.m_fPowerPercent = 40.0f;
        doc.m_params.m_fSpeedPercent = 10.0f;
        doc.m_params.m_bMirror = 1;
        doc.m_bSaveImageWithSession = 1;
        ASSERT_TRUE(doc.OnSaveDocument(session));
        doc.SetPathName(session, false);
        doc.OnFinalProcess();
        ASSERT_TRUE(doc.ExportGcode(m_dir.File("window.gcode"))) << doc.m_strExportError;
    }
    m_env.DeleteAllTempFiles();
    const std::string out = m_dir.File("dog.gcode");
    const CRun run = Run({QStringLiteral("--export-gcode"), QString::fromStdString(out), QString::fromStdString(session)});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string text = Text(ReadAll(out));
    EXPECT_NE(text.find("\n(Session: dog.nvs)\n"), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find("\n(Power: 40%"), std::string::npos) << text.substr(0, 600);
    EXPECT_EQ(text, Text(ReadAll(m_dir.File("window.gcode"))));
    // The default machine (GRBL's $110 of 500 mm/min) caps the set's 10 %
    // of 80 in/s, and the power goes down with it: said on standard error,
    // the run a success.
    EXPECT_EQ(run.err, "norvalith: The parameter set's speed of 12192 mm/min was capped at the machine's maximum rate "
                       "($110) of 500 mm/min; the power was lowered in the same proportion, from S400 to S16.404, so "
                       "each millimetre gets the energy the preview shows.\n");
}

// A photograph that leaves nothing to burn is written as a whole job, and
// said on standard error (a session whose set the default machine takes,
// capped).
TEST_F(CommandLineExport, AnEngravingThatBurnsNothingIsWrittenAndSaid)
{
    QImage white(80, 60, QImage::Format_RGB888);
    white.fill(Qt::white);
    white.setDotsPerMeterX(11811);
    white.setDotsPerMeterY(11811);
    const std::string photo = m_dir.File("white.png");
    ASSERT_TRUE(white.save(QString::fromStdString(photo)));
    ASSERT_TRUE(InitEnvironment());
    const std::string session = m_dir.File("white.nvs");
    {
        CNVDoc doc(m_env);
        ASSERT_TRUE(OpenAndProcess(doc, photo));
        doc.m_params.m_fPowerPercent = 40.0f;
        doc.m_params.m_fSpeedPercent = 10.0f;
        doc.m_bSaveImageWithSession = 1;
        ASSERT_TRUE(doc.OnSaveDocument(session));
    }
    m_env.DeleteAllTempFiles();
    const std::string out = m_dir.File("white.gcode");
    const CRun run = Run({QStringLiteral("--export-gcode"), QString::fromStdString(out), QString::fromStdString(session)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("the engraving burns nothing"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("was capped at the machine's maximum rate ($110) of 500 mm/min"), std::string::npos)
        << run.err;
    const std::string text = Text(ReadAll(out));
    const std::string moves = ")\nG21G90\nM4S0\nM5\nG0X0Y0\n";
    ASSERT_GT(text.size(), moves.size());
    EXPECT_EQ(text.substr(text.size() - moves.size()), moves) << text;
}

TEST_F(CommandLineExport, AFailureEndsWithOneAMessageAndNoFile)
{
    const std::string photo = WritePhoto("photo.png", 60, 40);
    // A session whose set the default machine takes (its full speed is
    // refused: ASessionBecomesTheGcodeOfItsOwnSet), for the failures of the
    // G-code's write.
    ASSERT_TRUE(InitEnvironment());
    {
        CNVDoc doc(m_env);
        ASSERT_TRUE(OpenAndProcess(doc, photo));
        doc.m_params.m_fPowerPercent = 40.0f;
        doc.m_params.m_fSpeedPercent = 10.0f;
        doc.m_bSaveImageWithSession = 1;
        ASSERT_TRUE(doc.OnSaveDocument(m_dir.File("slow.nvs")));
    }
    m_env.DeleteAllTempFiles();
    m_env.ReleaseTempFolder();
    WriteAll(m_dir.File("cut.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0});
    WriteAll(m_dir.File("broken.nvs"), {'N', 'V', 0, 1, 2});
    WriteAll(m_dir.File("set.nvp"), {'x'});
    fs::create_directories(m_dir.File("locked"));
    const std::string out = m_dir.File("out.gcode");
    const std::string bmp = m_dir.File("out.bmp");
    const struct {
        const char* what;
        QStringList arguments;
        const char* said;
    } cases[] = {
        {"a file that is not there", {"--export-gcode", "../out.gcode", "../missing.jpg"}, "does not exist"},
        {"a photograph cut short", {"--export-gcode", "../out.gcode", "../cut.png"}, "cut.png"},
        {"a damaged session", {"--export-engraved", "../out.bmp", "../broken.nvs"}, "broken.nvs"},
        {"a parameter file", {"--export-gcode", "../out.gcode", "../set.nvp"}, "parameter file"},
        {"a folder for the G-code that is not there", {"--export-gcode", "../gone/out.gcode", "../slow.nvs"},
         "The folder does not exist."},
        {"a folder for the image that is not there", {"--export-engraved", "../gone/out.bmp", "../photo.png"},
         "folder does not exist"},
        {"the image fails after the G-code was written",
         {"--export-gcode", "../out.gcode", "--export-engraved", "../gone/out.bmp", "../slow.nvs"},
         "folder does not exist"},
        {"an unknown option", {"--export-gcode", "../out.gcode", "--fast", "../photo.png"}, "unknown option --fast"},
        {"an export option misspelt", {"--export-gcodes", "../out.gcode", "../photo.png"},
         "unknown option --export-gcodes"},
        {"an option without its file", {"../photo.png", "--export-gcode"}, "--export-gcode needs the name"},
        {"no file to export", {"--export-gcode", "../out.gcode"}, "name the photograph or session"},
        {"two files to export", {"--export-gcode", "../out.gcode", "../photo.png", "../photo.png"},
         "one photograph or session file a run"},
        {"an image of a type that holds no one-bit image", {"--export-engraved", "../out.jpg", "../photo.png"},
         ".jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CRun run = Run(c.arguments);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("norvalith: "), std::string::npos) << run.err;
        for (const std::string& left : {out, bmp, m_dir.File("out.jpg")}) EXPECT_FALSE(fs::exists(left)) << left;
        ExpectNothingLeft();
    }
    // Only the files the test made are there.
    EXPECT_FALSE(fs::exists(m_dir.File("gone")));
    EXPECT_TRUE(fs::exists(photo));
}

// The report shows a GRBL laser's estimate as the time of its G-code, by
// rows only; another machine's estimate shows by rows and columns.
TEST(ReportTime, AGrblLasersEstimateShowsByRowsOnly)
{
    CTempDir dir;
    fs::create_directories(dir.File("program"));
    CAppEnvironment env;
    ASSERT_TRUE(env.Init(dir.File("program/"), CScreenInfo(), dir.File("user")));
    CNVDoc doc(env);
    doc.m_bTimeEstimated = true;
    doc.m_nHorzMinutes = 12;
    doc.m_dHorzSeconds = 30.5;
    doc.m_nVertMinutes = 9;
    doc.m_dVertSeconds = 4.0;
    CPrinterCaps caps;
    caps.m_nLogPixelsX = caps.m_nLogPixelsY = 300;
    caps.m_nPhysicalWidth = 2550;
    caps.m_nPhysicalHeight = 3300;
    caps.m_nPhysicalOffsetX = caps.m_nPhysicalOffsetY = 50;
    caps.m_nHorzRes = 2450;
    caps.m_nVertRes = 3200;
    const auto texts = [&] {
        const CReportLayout layout = NvLayoutReport(caps, NvReportSnapshot(doc, "3.0"), std::tm{},
                                                    [](const std::string& t) {
                                                        return CReportExtent{40 * static_cast<int>(t.size()), 40};
                                                    });
        std::string all;
        for (const CReportPage& page : layout.pages)
            for (const ReportTextItem& item : page.items) all += item.text + "\n";
        return all;
    };
    const std::string other = texts();
    EXPECT_NE(other.find("\n12 min 30.5 sec\n"), std::string::npos) << other;
    EXPECT_NE(other.find("\n9 min 4.0 sec\n"), std::string::npos);
    EXPECT_EQ(other.find("rows only"), std::string::npos);

    doc.m_bGrblTimeEstimate = true;
    doc.m_nVertMinutes = 0;
    doc.m_dVertSeconds = 0.0;
    const std::string grbl = texts();
    EXPECT_NE(grbl.find("\n12 min 30.5 sec\n"), std::string::npos) << grbl;
    EXPECT_NE(grbl.find("\nrows only\n"), std::string::npos);
    EXPECT_EQ(grbl.find("0 min 0.0 sec"), std::string::npos);

    // No estimate for the image: "not computed" in both rows, as before.
    doc.m_bTimeEstimated = false;
    const std::string none = texts();
    EXPECT_EQ(none.find("rows only"), std::string::npos);
    EXPECT_NE(none.find("not computed"), std::string::npos);
}
