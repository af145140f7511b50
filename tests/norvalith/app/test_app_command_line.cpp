// The exports of the command line, run as a user runs them: the program
// itself, from a program folder of the test's own, on a first start (a
// home and settings folders with nothing in them), with no display and no
// Qt platform named. What it writes is what the session makes of the same
// file with the same machine, material and set; each failure ends with 1, a
// message and no file, and leaves a file that was there as it was; no
// output is the input or the other output as a file. The help, the version
// and a refused option need no display and show no window. Also: the
// report shows a GRBL laser's estimate by rows only.
#include "CAppEnvironment.h"
#include "CNVDoc.h"
#include "CBmpFileImage.h"
#include "CMaterial.h"
#include "CPrinterCaps.h"
#include "NvCp1252.h"
#include "NvEventWait.h"
#include "NvGcodeExport.h"
#include "NvReport.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool IsEmptyFolder(const std::string& path) { return fs::is_directory(path) && fs::is_empty(path); }

// What the program's Temp folder holds.
std::vector<std::string> WorkingFiles(const std::string& temp)
{
    std::vector<std::string> names;
    if (!fs::exists(temp)) return names;
    for (const auto& entry : fs::directory_iterator(temp)) names.push_back(entry.path().filename().string());
    return names;
}

class CommandLineExport : public ::testing::Test {
protected:
    struct CRun {
        int code = -1;
        std::string out;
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

    // platform: the Qt platform the environment names ("" for none).
    CRun Run(const QStringList& arguments, const char* platform = "")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NORVALITH_SETTINGS",
                                 "NORVALITH_INSTANCE", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            env.remove(QString::fromLatin1(name));
        if (*platform) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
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
        run.out = process.readAllStandardOutput().toStdString();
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

    // A session of the photograph whose set the default machine takes
    // (40 % power, 10 % speed: GRBL's $110 caps the feed, and the power it
    // keeps is one a laser burns with), saved with its photograph as name.
    // The environment is let go again, as a run needs it.
    void WriteSlowSession(const std::string& photo, const std::string& name)
    {
        ASSERT_TRUE(InitEnvironment());
        {
            CNVDoc doc(m_env);
            ASSERT_TRUE(OpenAndProcess(doc, photo));
            doc.m_params.m_fPowerPercent = 40.0f;
            doc.m_params.m_fSpeedPercent = 10.0f;
            doc.m_bSaveImageWithSession = 1;
            ASSERT_TRUE(doc.OnSaveDocument(m_dir.File(name)));
        }
        m_env.DeleteAllTempFiles();
        m_env.ReleaseTempFolder();
    }

    // The program folder's default machine (the entry a first start takes,
    // the first model's factory entry) made a GRBL laser, as the machine
    // dialog saves one: the laser's wattage, $110 and with it the maximum
    // speed, $120.
    void MakeDefaultMachineAGrblLaser(float watts, float maxRate, float acceleration)
    {
        CMachine machine(m_dir.File("program/nv.mch"));
        ASSERT_TRUE(machine.LoadDefaultMachine(1));
        machine.m_grbl.m_bDriven = true;
        machine.m_fPower = watts;
        machine.SetGrblMaxRate(maxRate);
        machine.m_grbl.m_fAcceleration = acceleration;
        ASSERT_TRUE(machine.Save(1));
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

// On a first start whose default machine is a GRBL laser at a diode's values
// (5 W, $110=6000, $120=1000), a photograph's G-code and one-bit image from
// the command line are those the window makes of it (File › Export ›
// G-code..., Save Images), byte for byte: the header names the machine, the
// material and the photograph, and the moves end with the laser off and the
// head home.
TEST_F(CommandLineExport, APhotographBecomesTheGcodeAndTheEngravedImageOfTheWindowsPass)
{
    ASSERT_NO_FATAL_FAILURE(MakeDefaultMachineAGrblLaser(5.0f, 6000.0f, 1000.0f));
    const std::string photo = WritePhoto("photo.jpg", 150, 100);
    const std::string gcode = m_dir.File("photo.gcode");
    const std::string bmp = m_dir.File("photo.bmp");
    // Names relative to the folder the program starts in.
    const CRun g = Run({QStringLiteral("--export-gcode"), QStringLiteral("../photo.gcode"), QStringLiteral("../photo.jpg")});
    EXPECT_EQ(g.code, 0) << g.err;
    EXPECT_EQ(g.err, "");
    ExpectNothingLeft();
    const CRun b = Run({QStringLiteral("--export-engraved"), QString::fromStdString(bmp), QString::fromStdString(photo)});
    EXPECT_EQ(b.code, 0) << b.err;
    ExpectNothingLeft();

    ASSERT_TRUE(InitEnvironment());
    ASSERT_TRUE(m_env.m_machine.m_grbl.m_bDriven);
    const std::string text = Text(ReadAll(gcode));
    const std::string machine =
        Cp1252ToUtf8(m_env.m_machine.m_strMake) + " " + Cp1252ToUtf8(m_env.m_machine.m_strModel);
    EXPECT_EQ(text.rfind("(Norvalith raster engraving for GRBL 1.1 in laser mode, $32=1)\n(Session: photo.jpg)\n", 0),
              0u)
        << text.substr(0, 600);
    EXPECT_NE(text.find("\n(Machine: " + machine + ")\n"), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find("\n(Material: " + Cp1252ToUtf8(m_env.m_material.m_strName) + ")\n"), std::string::npos);
    EXPECT_NE(text.find(")\nG21G90\nM4S0\nG0X"), std::string::npos) << text.substr(0, 900);
    ASSERT_GT(text.size(), 12u);
    EXPECT_EQ(text.substr(text.size() - 11), "\nM5\nG0X0Y0\n");

    // The session of the window, on the same photograph, makes the same
    // files: the same engraved image, machine, material and set.
    CNVDoc doc(m_env);
    ASSERT_TRUE(OpenAndProcess(doc, photo));
    ASSERT_TRUE(doc.ExportGcode(m_dir.File("window.gcode"))) << doc.m_strExportError;
    EXPECT_EQ(text, Text(ReadAll(m_dir.File("window.gcode"))));
    EXPECT_EQ(doc.m_strGcodeNote, "");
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

// On a first start the databases' default machine is not set up as a GRBL
// laser: the command line says so, with GRBL's defaults it assumed and
// where to set it up. At those defaults ($110=500 mm/min) the default set's
// full speed is capped so far that the power it would keep is below what a
// laser burns with: no G-code, and the refusal says why and what would
// work, in the window's words.
TEST_F(CommandLineExport, AMachineNotSetUpAsAGrblLaserIsSaidWithWhereToSetItUp)
{
    const std::string photo = WritePhoto("photo.jpg", 150, 100);
    const CRun refused =
        Run({QStringLiteral("--export-gcode"), QStringLiteral("../photo.gcode"), QStringLiteral("../photo.jpg")});
    EXPECT_EQ(refused.code, 1) << refused.err;
    EXPECT_EQ(refused.err.rfind("norvalith: The machine Arcwright AW-2440 is not set up as a GRBL laser, so GRBL's "
                                "defaults were assumed: $30=1000, $110=500 mm/min, $120=10 mm/sec^2. Set it up in "
                                "the window: File › System Defaults › Select Machine..., check Driven over GRBL and "
                                "give the laser's own wattage and maximum rate ($110) (a session file keeps its own "
                                "machine: choose it again with Image › Select Machine... and save the session).\n",
                                0),
              0u)
        << refused.err;
    for (const char* said :
         {"This parameter set does not suit the machine: with the laser's 40 W and GRBL's default maximum rate ($110) "
          "of 500 mm/min, the set's speed of 100 % (121920 mm/min) is capped at 500 mm/min",
          "The set fits a laser of at most ", "Maximum rate ($110) with Driven over GRBL checked",
          "Or lower Speed in the Interactive Parameters Panel to "})
        EXPECT_NE(refused.err.find(said), std::string::npos) << said << "\n" << refused.err;
    EXPECT_FALSE(fs::exists(m_dir.File("photo.gcode")));
    ExpectNothingLeft();

    // The window's refusal is the same.
    ASSERT_TRUE(InitEnvironment());
    CNVDoc doc(m_env);
    ASSERT_TRUE(OpenAndProcess(doc, photo));
    EXPECT_FALSE(doc.ExportGcode(m_dir.File("window.gcode")));
    ASSERT_FALSE(doc.m_strExportError.empty());
    EXPECT_NE(refused.err.find(doc.m_strExportError), std::string::npos) << refused.err;
}

// With the shipped databases and a GRBL laser at a diode's values (5 W,
// $110=6000, $120=1000) as the default machine, every shipped material,
// chosen as the default material, gives the photograph's G-code in the
// window as the user opens it: its set fitted to the laser, at the set's
// own speed and a power a laser burns with.
TEST_F(CommandLineExport, EveryShippedMaterialExportsForADiodeLaser)
{
    ASSERT_NO_FATAL_FAILURE(MakeDefaultMachineAGrblLaser(5.0f, 6000.0f, 1000.0f));
    const std::string photo = WritePhoto("photo.png", 150, 100);
    ASSERT_TRUE(InitEnvironment());
    CMaterial database(m_env.m_material.m_strPath);
    std::vector<std::string> types, names, materials;
    database.GetTypeList(types);
    for (const std::string& type : types) {
        database.GetMaterialList(names, type, 1);
        materials.insert(materials.end(), names.begin(), names.end());
    }
    ASSERT_EQ(materials.size(), 14u);
    std::printf("%-26s %10s %10s  %s\n", "material", "S", "F", "exported");
    for (const std::string& name : materials) {
        SCOPED_TRACE(name);
        // File › System Defaults › Select Material, then the photograph.
        CMaterial material(m_env.m_material.m_strPath);
        ASSERT_TRUE(material.LoadByName(name, 1));
        ASSERT_TRUE(m_env.m_defaultParameters.FromBase64(material.m_strData));
        m_env.m_material = material;
        CNVDoc doc(m_env);
        ASSERT_TRUE(OpenAndProcess(doc, photo));
        CGcodeResult result;
        const bool exported = doc.ExportGcode(m_dir.File("out.gcode"), result);
        std::printf("%-26s %10.3f %10.3f  %s\n", Cp1252ToUtf8(name).c_str(), result.dPowerS, result.dFeed,
                    exported ? "yes" : doc.m_strExportError.c_str());
        EXPECT_TRUE(exported) << doc.m_strExportError;
        EXPECT_FALSE(result.burned.bEmpty);
        EXPECT_FALSE(result.bFeedCapped);
        EXPECT_GE(result.dPowerS, 10.0);
        doc.DeleteExtractedImage();
        m_env.DeleteDocTempFiles(doc.GetSessionId());
    }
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
    EXPECT_EQ(run.err, "norvalith: The machine Arcwright AW-2440 is not set up as a GRBL laser, so GRBL's defaults "
                       "were assumed: $30=1000, $110=500 mm/min, $120=10 mm/sec^2. Set it up in the window: File › "
                       "System Defaults › Select Machine..., check Driven over GRBL and give the laser's own wattage "
                       "and maximum rate ($110) (a session file keeps its own machine: choose it again with Image › "
                       "Select Machine... and save the session).\n"
                       "norvalith: The parameter set's speed of 12192 mm/min was capped at the machine's maximum rate "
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
    // A photograph under a name no reader takes (so tried as a session),
    // and a text under one.
    fs::copy_file(photo, m_dir.File("photo.gif"));
    WriteAll(m_dir.File("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string kinds =
        "An export reads photographs (.tif, .tiff, .bmp, .png, .jpg, .jpeg, .jpe) and session files (.nvs).";
    fs::create_directories(m_dir.File("locked"));
    const std::string out = m_dir.File("out.gcode");
    const std::string bmp = m_dir.File("out.bmp");
    const struct {
        const char* what;
        QStringList arguments;
        std::string said;
    } cases[] = {
        {"a file that is not there", {"--export-gcode", "../out.gcode", "../missing.jpg"}, "does not exist"},
        {"a photograph under a name no reader takes", {"--export-gcode", "../out.gcode", "../photo.gif"},
         "/photo.gif.\n\nIt is no session file. " + kinds},
        {"a text under a name no reader takes", {"--export-gcode", "../out.gcode", "../notes.txt"},
         "/notes.txt.\n\nUnexpected file format. " + kinds},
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
        // Said once, with the file (the window's "File Error: ..." names
        // neither the file nor what would do).
        EXPECT_EQ(run.err.find(c.said), run.err.rfind(c.said)) << run.err;
        EXPECT_EQ(run.err.find("File Error"), std::string::npos) << run.err;
        for (const std::string& left : {out, bmp, m_dir.File("out.jpg")}) EXPECT_FALSE(fs::exists(left)) << left;
        ExpectNothingLeft();
    }
    // Only the files the test made are there.
    EXPECT_FALSE(fs::exists(m_dir.File("gone")));
    EXPECT_TRUE(fs::exists(photo));
}

// Each output is compared with the input and with the other output as a
// file: the user's link to the photograph, a linked folder ("here -> .")
// and a hard link lead a write to the photograph as surely as its own name,
// and two names of one file still to be made are one file. Each is refused
// with both names; the photograph stays as it was and nothing is made. A
// session's photograph is refused as the session file is.
TEST_F(CommandLineExport, AnOutputThatIsTheInputOrTheOtherOutputAsAFileIsRefused)
{
    const std::string photo = WritePhoto("photo.bmp", 60, 40);
    const std::vector<std::uint8_t> original = ReadAll(photo);
    fs::create_symlink("photo.bmp", m_dir.File("alias.bmp"));
    fs::create_symlink("photo.bmp", m_dir.File("alias.gcode"));
    fs::create_symlink(".", m_dir.File("here"));
    fs::create_hard_link(photo, m_dir.File("hard.bmp"));
    fs::create_symlink("new.gcode", m_dir.File("later.bmp"));
    const struct {
        const char* what;
        QStringList arguments;
        const char* written;    // how the message names the file written over
        const char* other;      // the other name of the same file
    } cases[] = {
        {"the engraved image onto the user's link to the photograph",
         {"--export-engraved", "../alias.bmp", "../photo.bmp"}, "/photo.bmp, the file it is made from", "/alias.bmp"},
        {"the G-code onto the user's link to the photograph", {"--export-gcode", "../alias.gcode", "../photo.bmp"},
         "/photo.bmp, the file it is made from", "/alias.gcode"},
        {"the G-code through a linked folder", {"--export-gcode", "../here/photo.bmp", "../photo.bmp"},
         "/photo.bmp, the file it is made from", "/here/photo.bmp"},
        {"the photograph named by the user's link", {"--export-engraved", "../photo.bmp", "../alias.bmp"},
         "/alias.bmp, the file it is made from", "/photo.bmp"},
        {"a hard link of the photograph", {"--export-engraved", "../hard.bmp", "../photo.bmp"},
         "/photo.bmp, the file it is made from", "/hard.bmp"},
        {"both outputs, one through a linked folder",
         {"--export-gcode", "../here/out.bmp", "--export-engraved", "../out.bmp", "../photo.bmp"},
         "/here/out.bmp (", "/out.bmp"},
        {"both outputs, one through a link to a file not made yet",
         {"--export-gcode", "../new.gcode", "--export-engraved", "../later.bmp", "../photo.bmp"},
         "/new.gcode (", "/later.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CRun run = Run(c.arguments);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find(c.written), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string(c.other) + " is the same file"), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(photo), original);
        for (const char* made : {"out.bmp", "new.gcode"}) EXPECT_FALSE(fs::exists(m_dir.File(made))) << made;
        EXPECT_TRUE(fs::is_symlink(m_dir.File("alias.bmp")));
        ExpectNothingLeft();
    }

    // A session names its photograph: an output onto it is refused too.
    ASSERT_TRUE(InitEnvironment());
    {
        CNVDoc doc(m_env);
        ASSERT_TRUE(OpenAndProcess(doc, photo));
        doc.m_bSaveImageWithSession = 1;
        ASSERT_TRUE(doc.OnSaveDocument(m_dir.File("photo.nvs")));
    }
    m_env.DeleteAllTempFiles();
    const CRun session = Run({"--export-gcode", "../alias.gcode", "../photo.nvs"});
    EXPECT_EQ(session.code, 1) << session.err;
    EXPECT_NE(session.err.find("/photo.bmp, the photograph of this session"), std::string::npos) << session.err;
    EXPECT_EQ(ReadAll(photo), original);
}

// A run that fails leaves each file it was asked to write as it was: the
// outputs are put in place only once every one is made. Once all are made,
// both files are replaced.
TEST_F(CommandLineExport, ARunThatFailsLeavesTheFilesThatWereThereAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(WriteSlowSession(WritePhoto("photo.png", 60, 40), "slow.nvs"));
    const std::vector<std::uint8_t> old{'O', 'L', 'D'};
    const std::string gcode = m_dir.File("out.gcode");
    const std::string bmp = m_dir.File("out.bmp");
    const struct {
        const char* what;
        QStringList arguments;
        const char* said;
    } cases[] = {
        {"the engraved image fails after the G-code",
         {"--export-gcode", "../out.gcode", "--export-engraved", "../gone/out.bmp", "../slow.nvs"}, "/gone/out.bmp"},
        {"the G-code fails, the engraved image would not",
         {"--export-gcode", "../gone/out.gcode", "--export-engraved", "../out.bmp", "../slow.nvs"},
         "/gone/out.gcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(gcode, old);
        WriteAll(bmp, old);
        const CRun run = Run(c.arguments);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(gcode), old);
        EXPECT_EQ(ReadAll(bmp), old);
        ExpectNothingLeft();
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
    }
    const CRun run = Run({"--export-gcode", "../out.gcode", "--export-engraved", "../out.bmp", "../slow.nvs"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Text(ReadAll(gcode)).rfind("(Norvalith raster engraving", 0), 0u);
    EXPECT_EQ(Text(ReadAll(bmp)).rfind("BM", 0), 0u);
    ExpectNothingLeft();
}

// A photograph the reader finds may be incomplete (a JPEG cut short) is
// said as the window says it, with the file, and the run ends with 1
// having written nothing: half a picture is not engraved.
TEST_F(CommandLineExport, APhotographCutShortEndsWithOneAndTheReadersWord)
{
    std::vector<std::uint8_t> bytes = ReadAll(WritePhoto("whole.jpg", 600, 400));
    ASSERT_GT(bytes.size(), 10000u);
    bytes.resize(5000);
    WriteAll(m_dir.File("cut.jpg"), bytes);
    const CRun run = Run({"--export-gcode", "../cut.gcode", "--export-engraved", "../cut.bmp", "../cut.jpg"});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("norvalith: The picture may be incomplete. "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/cut.jpg may be cut short or damaged"), std::string::npos) << run.err;
    // Each said once, and only in the program's words.
    EXPECT_EQ(run.err.find("may be incomplete"), run.err.rfind("may be incomplete")) << run.err;
    EXPECT_EQ(run.err.find("Corrupt JPEG"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(m_dir.File("cut.gcode")));
    EXPECT_FALSE(fs::exists(m_dir.File("cut.bmp")));
    ExpectNothingLeft();
}

// The help and the version go to standard output with status 0, and an
// unknown option ends with 1 and the usage on standard error, without a
// display (none named, or X's named where there is none) and without a
// window where one could show (Qt's offscreen platform); an export runs
// with X named and no display as well.
TEST_F(CommandLineExport, HelpVersionAndARefusedOptionNeedNoDisplayAndShowNoWindow)
{
    ASSERT_NO_FATAL_FAILURE(WriteSlowSession(WritePhoto("photo.png", 60, 40), "slow.nvs"));
    const struct {
        QStringList arguments;
        int code;
        const char* out;    // what standard output holds ("" for nothing)
        const char* err;    // what standard error holds ("" for nothing)
    } cases[] = {
        {{"--help"}, 0, "Usage: norvalith [FILE...]", ""},
        {{"-h"}, 0, "--export-engraved OUT", ""},
        {{"../photo.png", "--help"}, 0, "--export-gcode OUT", ""},
        {{"--version"}, 0, "Norvalith 3.0", ""},
        {{"--export_gcode", "../out.gcode", "../photo.png"}, 1, "", "norvalith: unknown option --export_gcode."},
        {{"-export-gcode", "../out.gcode", "../photo.png"}, 1, "", "norvalith: unknown option -export-gcode."},
        {{"../photo.png", "--fast"}, 1, "", "norvalith: unknown option --fast.\nUsage: norvalith [FILE...]"},
    };
    for (const char* platform : {"", "xcb", "offscreen"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("platform \"") + platform + "\", " + c.arguments.join(' ').toStdString());
            const CRun run = Run(c.arguments, platform);
            EXPECT_EQ(run.code, c.code) << run.err;
            for (const auto& [text, stream] : {std::pair{c.out, &run.out}, std::pair{c.err, &run.err}}) {
                if (*text) {
                    EXPECT_NE(stream->find(text), std::string::npos) << *stream;
                } else {
                    EXPECT_EQ(*stream, "");
                }
            }
            EXPECT_FALSE(fs::exists(m_dir.File("out.gcode")));
            ExpectNothingLeft();
        }
    }
    const CRun run = Run({"--export-gcode", "../out.gcode", "../slow.nvs"}, "xcb");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir.File("out.gcode")));
    ExpectNothingLeft();
}

// A window start with no display (none named, X's named, X's named with
// a display that cannot be reached, another platform) ends with status 1
// and one line that says so, whatever files follow: "--" ends the options
// and "-" is a file. Nothing of the start is left.
TEST_F(CommandLineExport, AWindowStartWithNoDisplayEndsWithOneLine)
{
    WritePhoto("photo.png", 60, 40);
    const std::string hint = " The exports (--export-gcode, --export-engraved) need none.\n";
    const std::string noDisplay = "norvalith: the window needs a display, and DISPLAY is not set." + hint;
    // A display no server listens on: its socket, named or abstract, is not there.
    std::string unused;
    for (int n = 65000; n < 65100 && unused.empty(); ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(socket) && Text(ReadAll("/proc/net/unix")).find(socket) == std::string::npos)
            unused = ":" + std::to_string(n);
    }
    ASSERT_FALSE(unused.empty());
    const struct {
        const char* platform;
        QStringList arguments;
        std::string err;
    } cases[] = {
        {"", {}, noDisplay},
        {"", {"../photo.png"}, noDisplay},
        {"", {"--"}, noDisplay},
        {"", {"-"}, noDisplay},
        {"", {"--", "-", "../photo.png"}, noDisplay},
        {"xcb", {"../photo.png"}, noDisplay},
        {"", {"-platform", "xcb", "../photo.png"}, noDisplay},
        {"", {"-display", QString::fromStdString(unused), "../photo.png"},
         "norvalith: the window needs a display, and the display " + unused + " cannot be reached." + hint},
        {"wayland", {"../photo.png"},
         "norvalith: the window needs a display, and Qt's platform \"wayland\" cannot start." + hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("platform \"") + c.platform + "\", " + c.arguments.join(' ').toStdString());
        const CRun run = Run(c.arguments, c.platform);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        ExpectNothingLeft();
    }
}

// One rule for the export: it runs on the offscreen platform whatever
// platform is named (QT_QPA_PLATFORM or -platform), and Qt's options for
// the window are refused before Qt sees them; a FILE after "--" that looks
// like one of Qt's options is the export's FILE.
TEST_F(CommandLineExport, AnExportRunsOffscreenAndRefusesTheWindowsOptions)
{
    ASSERT_NO_FATAL_FAILURE(WriteSlowSession(WritePhoto("photo.png", 60, 40), "slow.nvs"));
    for (const char* platform : {"", "xcb"}) {
        SCOPED_TRACE(std::string("platform \"") + platform + "\"");
        const CRun run = Run({"-platform", "xcb", "--export-gcode", "../out.gcode", "../slow.nvs"}, platform);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(fs::is_regular_file(m_dir.File("out.gcode")));
        fs::remove(m_dir.File("out.gcode"));
        ExpectNothingLeft();
    }
    const struct {
        QStringList option;
    } windowOptions[] = {
        {{"-display", ":0"}}, {{"-geometry", "100x100"}}, {{"-title", "t"}}, {{"-name", "n"}},
        {{"-icon", "i.png"}}, {{"-visual", "TrueColor"}}, {{"-nograb"}}, {{"-dograb"}},
        {{"-style", "fusion"}}, {{"--reverse"}},
    };
    for (const auto& w : windowOptions) {
        for (const bool before : {true, false}) {
            QStringList arguments{"--export-gcode", "../out.gcode", "../slow.nvs"};
            arguments = before ? w.option + arguments : arguments + w.option;
            SCOPED_TRACE(arguments.join(' ').toStdString());
            const CRun run = Run(arguments, "xcb");
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err.rfind("norvalith: " + w.option[0].toStdString() +
                                        " is an option of the window; an export shows no window and does not "
                                        "take it.\nUsage: norvalith [FILE...]\n",
                                    0),
                      0u)
                << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(fs::exists(m_dir.File("out.gcode")));
            ExpectNothingLeft();
        }
    }
    const CRun run = Run({"--export-gcode", "../out.gcode", "--", "-reverse"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.rfind("norvalith: Cannot open " + m_dir.File("work/-reverse") + ".", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(m_dir.File("out.gcode")));
    ExpectNothingLeft();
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

    // "Actual Speed:" of a GRBL laser is its G-code's feed: 5 % of 80 in/s
    // asks for 6096 mm/min, and $110 caps it at 500 (F500).
    doc.m_machine.m_fMaxSpeed = 80.0f;
    doc.m_params.m_fSpeedPercent = 5.0f;
    EXPECT_NE(texts().find("\nActual Speed:\n4.0 inches/sec\n"), std::string::npos) << texts();
    doc.m_machine.m_grbl.m_bDriven = true;
    doc.m_machine.m_grbl.m_fMaxRate = 500.0f;
    EXPECT_NE(texts().find("\nActual Speed:\n0.3 inches/sec (F500 mm/min)\n"), std::string::npos) << texts();
}
