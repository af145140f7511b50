#include "CProfile.h"
#include "CStringTable.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

TEST(Profile, ValuesBySectionAndNameRoundTripThroughTheFile)
{
    CTempDir dir;
    const std::string ini = dir.File("Norvalith.ini");
    CProfile::CScopedFile scoped(ini);
    EXPECT_EQ(CProfile::GetFilePath(), ini);

    // Missing values give the caller's default.
    EXPECT_EQ(CProfile::GetInt("Settings", "X", -5), -5);
    EXPECT_EQ(CProfile::GetString("Settings", "Machine", "none"), "none");
    std::vector<std::uint8_t> bytes{9};
    EXPECT_FALSE(CProfile::GetBinary("Settings", "Window", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});

    EXPECT_TRUE(CProfile::WriteInt("Settings", "X", -120));
    EXPECT_TRUE(CProfile::WriteString("Settings", "MaterialLast", "Caf\xC3\xA9 Walnut"));
    const std::uint8_t block[5] = {0, 1, 0xFF, '=', '\n'};
    EXPECT_TRUE(CProfile::WriteBinary("Settings", "MsgAlerts", block, sizeof block));
    EXPECT_TRUE(CProfile::WriteInt("", "firstrun", 1));          // top of the key
    EXPECT_TRUE(CProfile::WriteString("Control Bar", "Name", "bars"));

    EXPECT_EQ(CProfile::GetInt("Settings", "X", 0), -120);
    EXPECT_EQ(CProfile::GetString("Settings", "MaterialLast"), "Caf\xC3\xA9 Walnut");
    ASSERT_TRUE(CProfile::GetBinary("Settings", "MsgAlerts", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(block, block + 5));
    EXPECT_EQ(CProfile::GetInt("", "firstrun", 0), 1);
    EXPECT_EQ(CProfile::GetInt("Settings", "firstrun", 0), 0);   // sections are separate
    EXPECT_EQ(CProfile::GetString("Control Bar", "Name"), "bars");

    // A value of the wrong kind reads as missing, not as garbage.
    EXPECT_EQ(CProfile::GetInt("Settings", "MaterialLast", 7), 7);
    EXPECT_FALSE(CProfile::GetBinary("Settings", "X", bytes));
    EXPECT_EQ(CProfile::GetString("Settings", "MsgAlerts", "d"), "d");

    EXPECT_TRUE(CProfile::HasValue("", "firstrun"));
    EXPECT_TRUE(CProfile::DeleteValue("", "firstrun"));
    EXPECT_FALSE(CProfile::HasValue("", "firstrun"));

    // Written to the file, not kept in memory: a fresh reader sees them.
    const auto file = ReadAll(ini);
    std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("[Settings]"), std::string::npos);
    EXPECT_NE(text.find("X=-120"), std::string::npos);
}

// Each read sees the file as it is at that read, however quickly it
// changes between reads and whatever its size: QSettings, which reads each
// read's copy, keeps what it read of a file by the file's name, and a
// copy's name may come again at once.
TEST(Profile, EachReadSeesTheFileAsItIsNow)
{
    CTempDir dir;
    const std::string ini = dir.File("Norvalith.ini");
    CProfile::CScopedFile scoped(ini);
    int stale = 0;
    for (int i = 0; i < 500; ++i) {
        WriteText(ini, "[Settings]\nRound=" + std::to_string(i % 10) + "\n");
        ::chmod(ini.c_str(), 0600);
        stale += CProfile::GetInt("Settings", "Round", -1) != i % 10;
    }
    EXPECT_EQ(stale, 0) << "reads that gave an earlier version, of 500";
}

TEST(Profile, ScopedFileRestoresThePreviousFile)
{
    CTempDir dir;
    CProfile::CScopedFile outer(dir.File("a.ini"));
    CProfile::WriteInt("S", "V", 1);
    {
        CProfile::CScopedFile inner(dir.File("b.ini"));
        EXPECT_EQ(CProfile::GetInt("S", "V", 0), 0);
        CProfile::WriteInt("S", "V", 2);
    }
    EXPECT_EQ(CProfile::GetInt("S", "V", 0), 1);
}

TEST(StringTable, TextsById)
{
    CStringTable t{{5139, "YES"}, {5140, "NO"}};
    EXPECT_EQ(t.Get(5139), "YES");
    EXPECT_EQ(t.Get(1), "");
    std::string out = "kept";
    EXPECT_FALSE(t.Lookup(1, out));
    EXPECT_EQ(out, "kept");
    EXPECT_FALSE(t.AddIfMissing(5139, "S\xC3\x8D"));
    EXPECT_EQ(t.Get(5139), "YES");
    t.Add(5139, "S\xC3\x8D");
    EXPECT_EQ(t.Get(5139), "S\xC3\x8D");
    EXPECT_TRUE(t.AddIfMissing(7, "seven"));
    EXPECT_EQ(t.Size(), 3u);
    // The application's table is one table of its own.
    EXPECT_EQ(&CStringTable::App(), &CStringTable::App());
    EXPECT_FALSE(CStringTable::App().Has(7));
}

TEST(Cp1252, EveryByteSurvivesTheTripThroughUtf8)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);

    EXPECT_EQ(Cp1252ToUtf8("\x80 \xE9\x9F"), "\xE2\x82\xAC \xC3\xA9\xC5\xB8");   // euro, e acute, Y diaeresis
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC\xC3\xA9"), "\x80\xE9");
    // Characters the code page lacks, broken and overlong sequences.
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD|\xC3|\xC0\x80|\xF0\x9F\x98\x80"), "?|?|??|?");
}

TEST(MessageBox, AnswersComeFromTheInstalledHandler)
{
    // Without a handler the default button answers.
    NvMessageBoxHandler none;
    CScopedMessageBoxHandler clear(none);
    EXPECT_EQ(NvMessageBox("t", "c", NvMb::YesNo | NvMb::IconQuestion), IDYES);
    EXPECT_EQ(NvMessageBox("t", "c", NvMb::YesNoCancel | NvMb::DefButton3), IDCANCEL);
    EXPECT_EQ(NvMessageBox("t", "c", NvMb::OkCancel | NvMb::DefButton3), IDOK);   // no third button
    EXPECT_EQ(NvMessageBox("t", "c"), IDOK);

    std::string seenText, seenCaption;
    unsigned seenType = 0;
    {
        CScopedMessageBoxHandler h([&](const std::string& text, const std::string& caption, unsigned type) {
            seenText = text;
            seenCaption = caption;
            seenType = type;
            return IDNO;
        });
        EXPECT_EQ(NvMessageBox("Save changes?", "Norvalith", NvMb::YesNo | NvMb::IconWarning), IDNO);
    }
    EXPECT_EQ(seenText, "Save changes?");
    EXPECT_EQ(seenCaption, "Norvalith");
    EXPECT_EQ(seenType, NvMb::YesNo | NvMb::IconWarning);
    EXPECT_EQ(NvMessageBox("t", "c", NvMb::YesNo), IDYES);   // handler gone with its scope
}

TEST(Profile, WritesReplaceTheFileWholeAndRereadsSeeEveryWrite)
{
    CTempDir dir;
    const std::string ini = dir.File("Norvalith.ini");
    CProfile::CScopedFile scoped(ini);
    // Writes of the same length in quick turn are each read back.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(CProfile::WriteInt("Settings", "Round", 10 + i));
        EXPECT_EQ(CProfile::GetInt("Settings", "Round", 0), 10 + i);
    }
    // The file is replaced whole: no lock or temporary of its own beside
    // it, and its permission bits stay.
    ::chmod(ini.c_str(), 0600);
    ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string> {"Norvalith.ini"});
    names.clear();
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Without a private folder for the run, where a write formats its
    // copy (no runtime folder, and the temporary and data folders are no
    // folders), the values are still read, and nothing is written.
    const std::string none = dir.File("not a folder");
    WriteAll(none, {'x'});
    const std::vector<std::uint8_t> before = ReadAll(ini);
    {
        const nvtest::CScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
        const nvtest::CScopedVariable temp("TMPDIR", none.c_str());
        const nvtest::CScopedVariable data("XDG_DATA_HOME", none.c_str());
        EXPECT_EQ(CProfile::GetString("Settings", "Machine"), "Arcwright");
        EXPECT_EQ(CProfile::GetInt("Settings", "Round", 0), 29);
        EXPECT_FALSE(CProfile::WriteString("Settings", "Machine", "Kestrel"));
        EXPECT_FALSE(CProfile::DeleteValue("Settings", "Round"));
        const std::string why = "no folder of yours alone can hold the working copy of the settings: " + none +
                                "/norvalith-" + std::to_string(::geteuid()) + ": " + none + " is not a folder; " + none +
                                "/Corvanta, LLC/instances: " + none + " is not a folder";
        EXPECT_EQ(CProfile::LastError(), why);
        EXPECT_EQ(CProfile::WorkingCopyRefusal(), why);
    }
    EXPECT_EQ(CProfile::WorkingCopyRefusal(), "");
    EXPECT_EQ(ReadAll(ini), before);
}
