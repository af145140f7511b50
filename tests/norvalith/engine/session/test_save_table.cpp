// The save table of the main program: each of its savers against a
// read-only folder, a read-only file, a full disk and a kill while it
// writes (tests/support/SaveFaults.h): the old file stays as it was, with
// its permission bits, and no temporary stays beside it (a killed save's
// goes at the next save). Then a new file under umask 077, another user's
// link in a shared folder and another user's file saved by root (which
// the settings, the user's own file, replace; they are saved through the
// user's own link to a file of theirs, and replace the user's link to
// another user's file). Every saver goes through CAtomicFile; the messages
// of a failed save say why.
#include "SessionFixtures.h"

#include "CCodecImage.h"
#include "CFinalProcessJob.h"
#include "CImageEncoder.h"
#include "CMachine.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "CProfile.h"
#include "NvFile.h"
#include "SaveFaults.h"
#include "TestData.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

using nvtest::CSaver;
using nvtest::RunSaveTable;

namespace {

class SaveTable : public SessionTest {
protected:
    std::string Scratch() const { return m_dir.File("table"); }

    int m_round = 0;
};

// A photo-like 24-bit picture.
CCodecImage Picture()
{
    CCodecImage image;
    EXPECT_TRUE(image.Create(120, 90, 24));
    for (int r = 0; r < image.Height(); ++r) {
        std::uint8_t* row = image.StoredRow(r);
        for (int x = 0; x < 3 * image.Width(); ++x) row[x] = static_cast<std::uint8_t>((x * 7 + r * 13) % 251);
    }
    return image;
}

std::vector<std::uint8_t> Shipped(const char* name)
{
    return ReadAll(std::string(NV_TEST_SOURCE_DIR) + "/data/program/" + name);
}

}  // namespace

TEST_F(SaveTable, SessionFiles)
{
    m_doc->m_bSaveImageWithSession = 0;
    RunSaveTable({"session file (.nvs)", "walnut.nvs",
                  [&](const std::string& path) {
                      m_doc->m_strComments = "round " + std::to_string(++m_round);
                      return m_doc->OnSaveDocument(path);
                  }},
                 Scratch());

    // With its photo (a JPEG goes in as it is): the biggest file the
    // program saves, and the one a kill is likeliest to cut.
    const std::string photo = m_dir.File("photo.jpg");
    WriteAll(photo, RandomBytes(60000, 5));
    m_doc->m_strImagePath = photo;
    m_doc->m_strOriginalName = photo;
    m_doc->m_bSaveImageWithSession = 1;
    m_doc->m_nWidth = 40;
    m_doc->m_nHeight = 30;
    RunSaveTable({"session file with its photo", "photo.nvs",
                  [&](const std::string& path) {
                      m_doc->m_strComments = "round " + std::to_string(++m_round);
                      return m_doc->OnSaveDocument(path);
                  }},
                 Scratch());
}

TEST_F(SaveTable, ParameterFilesAndDatabases)
{
    RunSaveTable({"parameter file (.nvp)", "walnut.nvp",
                  [&](const std::string& path) {
                      CParameterSet set;
                      set.m_nThreshold = ++m_round;
                      return set.ExportFile(path);
                  }},
                 Scratch());
    RunSaveTable({"machines database (nv.mch)", "nv.mch",
                  [&](const std::string& path) {
                      CMachine machine(path);
                      if (!machine.LoadDefaultMachine(0)) return false;
                      machine.m_fPower = 10.0f + static_cast<float>(++m_round);
                      return machine.Save(0);
                  },
                  Shipped("nv.mch"), {}, {}, true},
                 Scratch());
    RunSaveTable({"materials database (nv.mtl)", "nv.mtl",
                  [&](const std::string& path) {
                      CMaterial material(path);
                      if (!material.LoadByName("Walnut", 0)) return false;
                      CParameterSet set;
                      set.m_nThreshold = ++m_round;
                      return material.SaveData("Walnut", set.ToBase64(), material.m_strBmp, 0);
                  },
                  Shipped("nv.mtl"), {}, {}, true},
                 Scratch());
}

// Each image format in a test of its own, so each in a process of its own:
// the four formats and the large image's output, all seven rows each, in
// one process left the sanitizer build's leak checker crashing in its own
// tracer as the process ended, every time (its record of the threads'
// dynamic thread-local storage goes wrong after that many plugins, forks
// and threads), with every check passed.
namespace {

void ExportTable(const char* name, const char* file, const char* mime, int compression, const std::string& scratch)
{
    const CCodecImage image = Picture();
    RunSaveTable({name, file,
                  [&](const std::string& path) {
                      CEncoderParameters parameters;
                      parameters.compression = compression;
                      parameters.quality = compression < 0 && std::string(mime) == "image/jpeg" ? 75 : -1;
                      return CImageEncoder::Save(image, path, mime, parameters);
                  }},
                 scratch);
}

}  // namespace

TEST_F(SaveTable, ExportedBmp)
{
    ExportTable("exported image (BMP)", "out.bmp", "image/bmp", NvEncoderValue::kCompressionNone, Scratch());
}

TEST_F(SaveTable, ExportedTiff)
{
    ExportTable("exported image (TIFF)", "out.tif", "image/tiff", NvEncoderValue::kCompressionNone, Scratch());
}

TEST_F(SaveTable, ExportedPng)
{
    ExportTable("exported image (PNG)", "out.png", "image/png", -1, Scratch());
}

TEST_F(SaveTable, ExportedJpeg)
{
    ExportTable("exported image (JPEG)", "out.jpg", "image/jpeg", -1, Scratch());
}

TEST_F(SaveTable, TheLargeImagesOutput)
{
    const std::string engraved = m_dir.File("engraved.bmp");
    WriteAll(engraved, RandomBytes(50000, 8));
    RunSaveTable({"large image's engraved file", "photo (engraved).bmp",
                  [&](const std::string& path) { return CFinalProcessJob::CopyFileOver(engraved, path); }},
                 Scratch());
}

TEST_F(SaveTable, TheSettingsFile)
{
    // The settings are formatted in a scratch folder of the temporary
    // folder first: a folder of the test's own here, watched as well.
    const std::string temp = Scratch() + "/tmp";
    std::map<std::string, int> roundOf;     // the round of each file's last save
    RunSaveTable({"settings file (Norvalith.ini)", "Norvalith.ini",
                  [&](const std::string& path) {
                      const QByteArray previous = qgetenv("TMPDIR");
                      qputenv("TMPDIR", QByteArray::fromStdString(temp));
                      CProfile::CScopedFile file(path);
                      const bool ok =
                          CProfile::WriteString("Settings", "Material", "Walnut " + std::to_string(++m_round));
                      if (ok) roundOf[path] = m_round;
                      if (previous.isEmpty()) qunsetenv("TMPDIR");
                      else qputenv("TMPDIR", previous);
                      return ok;
                  },
                  {'[', 'S', 'e', 't', 't', 'i', 'n', 'g', 's', ']', '\n', 'M', 'a', 'c', 'h', 'i', 'n', 'e', '=',
                   'X', '\n'},
                  {},
                  temp,
                  false,
                  true},
                 Scratch());
    // The values written are read back, and the values that were there stay.
    const std::string killed = Scratch() + "/killed/Norvalith.ini";
    CProfile::CScopedFile file(killed);
    EXPECT_EQ(CProfile::GetString("Settings", "Material"), "Walnut " + std::to_string(roundOf[killed]));
    EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "X");
}

TEST_F(SaveTable, AnExportOnAFullDiskSaysTheDiskIsFull)
{
    // The full disk as the user meets it: Save Images says why.
    nvtest::CFaultFolder disk(m_dir.File("full"), true);
    if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    ASSERT_TRUE(disk.Fill());
    CCodecImage image = Picture();
    for (const char* mime : {"image/bmp", "image/tiff", "image/png"}) {
        SCOPED_TRACE(mime);
        std::string error;
        CEncoderParameters none;
        none.compression = std::string(mime) == "image/png" ? -1 : NvEncoderValue::kCompressionNone;
        EXPECT_FALSE(CImageEncoder::Save(image, m_dir.File("full/out"), mime, none, &error));
        EXPECT_NE(error.find("the disk is full."), std::string::npos) << error;
        EXPECT_EQ(error.find("Unknown error"), std::string::npos) << error;
    }

    // Through the session's Save Images: the message says it.
    const std::string original = m_doc->GetTempFilePath(TEMP_ORIGINAL);
    CEncoderParameters none;
    none.compression = NvEncoderValue::kCompressionNone;
    ASSERT_TRUE(CImageEncoder::Save(image, original, "image/bmp", none));
    m_env.m_bAlertSaveImage = 0;
    m_ui.exportAnswers = {NVDG_RESULT_OK, NVDG_RESULT_CANCEL};     // the original, then Cancel
    m_ui.promptPath = m_dir.File("full/photo (original).png");
    m_ui.messages.clear();
    m_doc->OnSaveImages();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text.rfind("ERROR:  Error Exporting Image.  Image has not been Exported!\n\n", 0), 0u)
        << m_ui.messages[0].text;
    EXPECT_NE(m_ui.messages[0].text.find("the disk is full."), std::string::npos) << m_ui.messages[0].text;
    EXPECT_EQ(disk.Names(), std::vector<std::string>());
}

TEST_F(SaveTable, AFailedSaveSaysWhy)
{
    using nvtest::SaveFault;
    struct Row {
        SaveFault fault;
        std::string cause;
    };
    // A read-only folder is a read-only disk for root, whom the folder's
    // permission bits do not bind.
    const Row rows[] = {
        {SaveFault::FullDisk, "The disk is full."},
        {SaveFault::ReadOnlyFolder, RunningAsRoot() ? "The disk is read-only." : "The folder may not be written."},
        {SaveFault::ReadOnlyFile, "The file is read-only."},
        {SaveFault::ForeignLink, "The name leads through a link that belongs to another user."},
    };
    const auto shown = [this] {
        return m_ui.messages.size() == 1 ? m_ui.messages[0].text
                                         : std::to_string(m_ui.messages.size()) + " messages";
    };
    m_doc->m_bSaveImageWithSession = 0;
    m_env.m_bAlertSaveImage = 0;
    {
        CEncoderParameters none;
        none.compression = NvEncoderValue::kCompressionNone;
        ASSERT_TRUE(CImageEncoder::Save(Picture(), m_doc->GetTempFilePath(TEMP_ORIGINAL), "image/bmp", none));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(nvtest::SaveFaultName(row.fault));
        const nvtest::CFaultMessage session =
            nvtest::MessageUnderFault(row.fault, Scratch(), "walnut.nvs", [&](const std::string& path) {
                m_ui.messages.clear();
                EXPECT_FALSE(m_doc->OnSaveDocument(path));
                return shown();
            });
        if (!session.made) {
            std::printf("[save messages] %-19s not made here\n", nvtest::SaveFaultName(row.fault));
            continue;
        }
        EXPECT_EQ(session.message, "Cannot save " + session.path + ".\n\n" + row.cause);

        const nvtest::CFaultMessage exported =
            nvtest::MessageUnderFault(row.fault, Scratch(), "walnut.nvp", [&](const std::string& path) {
                m_ui.messages.clear();
                m_ui.promptPath = path;
                m_doc->OnExportParameters();
                return shown();
            });
        EXPECT_EQ(exported.message, "ERROR: Error Exporting Parameter Set.\n\n" + row.cause);

        // Save Images keeps the encoder's cause below its own first line.
        const nvtest::CFaultMessage image =
            nvtest::MessageUnderFault(row.fault, Scratch(), "walnut.png", [&](const std::string& path) {
                m_ui.messages.clear();
                m_ui.exportAnswers = {NVDG_RESULT_OK, NVDG_RESULT_CANCEL};     // the original, then Cancel
                m_ui.promptPath = path;
                m_doc->OnSaveImages();
                return shown();
            });
        std::string cause = row.cause;
        cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
        EXPECT_EQ(image.message.rfind("ERROR:  Error Exporting Image.  Image has not been Exported!\n\n", 0), 0u)
            << image.message;
        EXPECT_NE(image.message.find("\"" + image.path + "\""), std::string::npos) << image.message;
        EXPECT_EQ(image.message.substr(image.message.size() - std::min(cause.size(), image.message.size())), cause)
            << image.message;
        for (const nvtest::CFaultMessage* m : {&session, &exported, &image})
            std::printf("[save messages] %-19s %s\n", nvtest::SaveFaultName(row.fault),
                        QByteArray::fromStdString(m->message).replace('\n', "\\n").constData());
    }
}
