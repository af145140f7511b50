// Where version 2 reads and writes: the program and data folders, shipped
// names matched without regard to case, names from files reduced to plain
// file names.
#include "CProgramFolders.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace nv2;

namespace {

bool Writable(const std::string&) { return true; }
bool ReadOnly(const std::string&) { return false; }

}  // namespace

TEST(V2ProgramFolders, AWritableProgramFolderKeepsEverythingTogether)
{
    CTempDir dir;
    const CProgramFolders f = CProgramFolders::Resolve(dir.File("prog"), dir.File("user"), Writable);
    EXPECT_EQ(f.AppFolder(), dir.File("prog") + "/");
    EXPECT_TRUE(f.WritesBesideProgram());
    EXPECT_EQ(f.StateFile(), dir.File("prog/NORVALTH.INI"));
    EXPECT_EQ(f.CurrentMachineFile(), dir.File("prog/NVcurrnt.mch"));
    EXPECT_EQ(f.DefaultParamFolder(), dir.File("prog/PARAMS/"));
}

TEST(V2ProgramFolders, AReadOnlyProgramFolderWritesUnderTheUsersFolder)
{
    CTempDir dir;
    const CProgramFolders f = CProgramFolders::Resolve(dir.File("prog"), dir.File("user"), ReadOnly);
    EXPECT_FALSE(f.WritesBesideProgram());
    EXPECT_EQ(f.StateFile(), dir.File("user/NORVALTH.INI"));
    EXPECT_EQ(f.CurrentMachineFile(), dir.File("user/NVcurrnt.mch"));
    EXPECT_EQ(f.DefaultParamFolder(), dir.File("user/PARAMS/"));
    EXPECT_EQ(f.TempFolder(), dir.File("user/TEMP/"));
    EXPECT_EQ(f.DefaultMachineFile(), dir.File("prog/NVdefult.mch"));   // shipped files stay in the program folder
    EXPECT_TRUE(f.MakeDataFolders());
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("user/PARAMS")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("user/TEMP")));

    // Without a folder given, the user's standard data folder.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.File("xdg").c_str(), 1);
    const CProgramFolders g = CProgramFolders::Resolve(dir.File("prog"), "", ReadOnly);
    EXPECT_EQ(g.DataFolder(), dir.File("xdg") + "/Corvanta, LLC/Norvalith2/");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST(V2ProgramFolders, ShippedNamesAreFoundWithoutRegardToCase)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "MATERIAL");
    WriteAll(dir.File("MATERIAL/CHERRY.DAT"), {1});
    WriteAll(dir.File("MATERIAL/MATERIAL.LST"), {1});
    WriteAll(dir.File("NVdefult.mch"), {1});
    const CProgramFolders f(dir.File(""), dir.File("data"));
    EXPECT_EQ(f.DefaultMaterialFile(), dir.File("MATERIAL/CHERRY.DAT"));
    EXPECT_EQ(f.MaterialDataFile("cherry"), dir.File("MATERIAL/CHERRY.DAT"));
    EXPECT_EQ(f.AppPath("material\\Cherry.Dat"), dir.File("MATERIAL/CHERRY.DAT"));
    EXPECT_EQ(f.CatalogueFile(), dir.File("MATERIAL/MATERIAL.LST"));
    EXPECT_EQ(f.DefaultMachineFile(), dir.File("NVdefult.mch"));
    // Nothing to match: the name as spelt.
    EXPECT_EQ(f.MaterialDataFile("oak"), dir.File("MATERIAL/oak.DAT"));
    EXPECT_EQ(f.AppPath("Screens/FR1000.BMP"), dir.File("Screens/FR1000.BMP"));
}

TEST(V2ProgramFolders, NamesFromFilesBecomePlainFileNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"cherry", "cherry"},     {"  cherry  ", "cherry"}, {"../../etc/passwd", "passwd"},
        {"..\\..\\x", "x"},       {"..", ""},               {".", ""},
        {"", ""},                 {"a/", ""},               {"/abs", "abs"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PlainFileName(in), out) << in;
    EXPECT_EQ(PlainFileName(std::string("ab\0cd", 5)), "");
    const CProgramFolders f("/prog", "/data");
    EXPECT_EQ(f.MaterialDataFile(".."), "");
    EXPECT_EQ(f.MaterialDataFile("../../../tmp/x"), "/prog/MATERIAL/x.DAT");
}
