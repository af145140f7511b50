#include "NvBytes.h"
#include "NvFile.h"
#include "NvFormat.h"
#include "NvRand.h"
#include "NvRound.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

TEST(Rounding, RulesOnTiesAndSpecialValues)
{
    struct Case { double v; int even, away, up, trunc; };
    const Case cases[] = {
        {0.5, 0, 1, 1, 0},     {1.5, 2, 2, 2, 1},     {2.5, 2, 3, 3, 2},
        {-0.5, 0, -1, 0, 0},   {-1.5, -2, -2, -1, -1}, {-2.5, -2, -3, -2, -2},
        {2.4999, 2, 2, 2, 2},  {2.5001, 3, 3, 3, 2},  {254.5, 254, 255, 255, 254},
        {255.5, 256, 256, 256, 255}, {-0.49, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(RoundHalfEven(c.v), c.even);
        EXPECT_EQ(RoundHalfAway(c.v), c.away);
        EXPECT_EQ(RoundHalfUp(c.v), c.up);
        EXPECT_EQ(TruncToInt(c.v), c.trunc);
    }
    // Conversions saturate instead of reaching undefined behaviour.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RoundHalfEven(nan), 0);
    EXPECT_EQ(TruncToInt(inf), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundHalfAway(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<int>::max());
    EXPECT_DOUBLE_EQ(RoundHalfEvenD(1e17 + 0.0), 1e17);
}

TEST(CrtRand, MatchesTheClassicRuntimeSequence)
{
    // First values of rand() with the default seed 1 and with srand(42).
    CCrtRand r;
    const int seed1[] = {41, 18467, 6334, 26500, 19169};
    for (int v : seed1) EXPECT_EQ(r.Next(), v);
    CCrtRand r42(42);
    const int seed42[] = {175, 400, 17869, 30056, 16083};
    for (int v : seed42) EXPECT_EQ(r42.Next(), v);
}

TEST(CrtRand, ProcessGeneratorIsPerThreadAndSeedable)
{
    NvSrand(1);
    EXPECT_EQ(NvRand(), 41);
    int other = -1;
    std::thread t([&] { other = NvRand(); });
    t.join();
    EXPECT_EQ(other, 41);          // a new thread starts from seed 1
    EXPECT_EQ(NvRand(), 18467);    // this thread's sequence went on undisturbed
}

TEST(Format, IgnoresTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(NvFormat("%1.2f", 0.5), "0.50");
    EXPECT_EQ(NvFormat("%f", 25.0), "25.000000");
    EXPECT_EQ(NvFormat("%d|%s|%5.1f", -12, "x", 2.25), "-12|x|  2.2");
    EXPECT_DOUBLE_EQ(NvAtof(" 1.25xyz"), 1.25);
    double d = 0;
    EXPECT_TRUE(NvParseDouble(" 3.5 ", d));
    EXPECT_DOUBLE_EQ(d, 3.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_LOG_(INFO) << "no comma-decimal locale installed; checked in C locale only";
}

TEST(Format, LongOutputAndParsingRules)
{
    std::string big(1000, 'a');
    EXPECT_EQ(NvFormat("%s!", big.c_str()), big + "!");

    struct Case { const char* text; bool ok; double value; };
    const Case doubles[] = {{"12", true, 12}, {"-0.5", true, -0.5}, {"1e3", true, 1000},
                            {"", false, 0},   {"abc", false, 0},    {"1.5x", false, 0},
                            {"nan", false, 0}, {"1e999", false, 0}};
    for (const Case& c : doubles) {
        double v = -7;
        EXPECT_EQ(NvParseDouble(c.text, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -7) << c.text;
    }
    int i = -7;
    EXPECT_TRUE(NvParseInt(" 42 ", i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(NvParseInt("4.2", i));
    EXPECT_FALSE(NvParseInt("99999999999", i));
    EXPECT_EQ(i, 42);
    EXPECT_EQ(NvAtoi("  17 apples"), 17);
    EXPECT_EQ(NvAtoi("none"), 0);
    EXPECT_DOUBLE_EQ(NvAtof("none"), 0.0);
}

TEST(Bytes, LittleEndianFieldsAndBoundedReads)
{
    nv::CByteWriter w;
    w.U16(0x1234);
    w.I32(-2);
    w.F32(1.5f);
    w.Text("AB");
    ASSERT_EQ(w.Size(), 12u);
    const auto& b = w.Buffer();
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[2], 0xFE);
    EXPECT_EQ(b[5], 0xFF);

    nv::CByteReader r(b);
    std::uint16_t u = 0;
    std::int32_t i = 0;
    float f = 0;
    char t[2];
    EXPECT_TRUE(r.U16(u) && r.I32(i) && r.F32(f) && r.Bytes(t, 2));
    EXPECT_EQ(u, 0x1234);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(r.Remaining(), 0u);
    std::uint8_t x = 9;
    EXPECT_FALSE(r.U8(x));
    EXPECT_EQ(x, 9);
    EXPECT_FALSE(r.Ok());

    nv::CByteReader r2(b.data(), 3);
    EXPECT_FALSE(r2.I32(i));          // only three bytes there
    EXPECT_FALSE(r2.U8(x));           // and the reader stays failed
    EXPECT_EQ(r2.View(1), nullptr);
}

TEST(AtomicFile, ReplacesOnlyOnCommit)
{
    CTempDir temp;
    const std::filesystem::path& dir = temp.Path();
    std::string path = (dir / "data.bin").string();
    ASSERT_TRUE(NvWriteFileAtomic(path, "old!", 4));

    {
        CAtomicFile f(path);
        ASSERT_TRUE(f.Open());
        ASSERT_TRUE(f.Write("new data", 8));
        // destroyed without Commit: the old file stays, no temporary is left
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(NvReadFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old!");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    ASSERT_TRUE(NvWriteFileAtomic(path, "new data", 8));
    ASSERT_TRUE(NvReadFile(path, bytes));
    EXPECT_EQ(bytes.size(), 8u);
    EXPECT_EQ(NvFileSize(path), 8);

    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(NvWriteFileAtomic((dir / "missing" / "x.bin").string(), "x", 1));
    // Too large for the reader's limit.
    EXPECT_FALSE(NvReadFile(path, bytes, 4));
    EXPECT_FALSE(NvReadFile((dir / "nope").string(), bytes));
}

namespace {

// A fresh folder named for the test, in a scratch folder of its own.
struct CScratch {
    explicit CScratch(const char* name) : dir(temp.Path() / name) { std::filesystem::create_directories(dir); }
    ~CScratch()
    {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }
    std::string File(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    CTempDir temp;
    std::filesystem::path dir;
};

std::string Text(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!NvReadFile(path, bytes)) return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

bool Put(const std::string& path, const std::string& text) { return NvWriteFileAtomic(path, text.data(), text.size()); }

}  // namespace

// A read-only file is not replaced behind its permissions: the save fails
// and the file, its mode and the folder stay as they were. A file the user
// may write keeps its mode across a save.
TEST(AtomicFile, ReadOnlyTargetsFailAndModesAreKept)
{
    CScratch s("nvtest-atomic-modes");
    namespace fs = std::filesystem;
    const std::string locked = s.File("locked.nvs");
    ASSERT_TRUE(Put(locked, "old"));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(Put(locked, "new"));
    CAtomicFile f(locked);
    EXPECT_FALSE(f.Open());
    EXPECT_EQ(Text(locked), "old");
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const std::string own = s.File("own.nvs");
    ASSERT_TRUE(Put(own, "old"));
    fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Put(own, "new"));
    EXPECT_EQ(Text(own), "new");
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A folder is no file to replace.
    fs::create_directories(s.dir / "folder.nvs");
    EXPECT_FALSE(Put(s.File("folder.nvs"), "x"));
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"folder.nvs", "locked.nvs", "own.nvs"}));
}

// A save through a link replaces the file the link points to (through a
// chain of links, relative or absolute) and leaves every link a link; a
// dangling link creates its file; a loop of links is refused.
TEST(AtomicFile, LinksReplaceTheFileTheyPointTo)
{
    CScratch s("nvtest-atomic-links");
    namespace fs = std::filesystem;
    fs::create_directories(s.dir / "data");
    const std::string real = s.File("data/real.mtl");
    ASSERT_TRUE(Put(real, "old"));
    fs::create_symlink("data/real.mtl", s.dir / "near.mtl");           // relative
    fs::create_symlink(s.dir / "near.mtl", s.dir / "far.mtl");          // absolute, to a link

    for (const char* name : {"near.mtl", "far.mtl"}) {
        SCOPED_TRACE(name);
        const std::string via = s.File(name);
        CAtomicFile f(via);
        ASSERT_TRUE(f.Open());
        EXPECT_EQ(f.ReplacedPath(), s.File("data/real.mtl"));
        ASSERT_TRUE(f.Write(name, std::strlen(name)));
        ASSERT_TRUE(f.Commit());
        EXPECT_EQ(Text(real), name);
        EXPECT_TRUE(fs::is_symlink(s.dir / "near.mtl"));
        EXPECT_TRUE(fs::is_symlink(s.dir / "far.mtl"));
    }
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"data", "far.mtl", "near.mtl"}));

    fs::create_symlink("data/new.mtl", s.dir / "dangling.mtl");
    EXPECT_TRUE(Put(s.File("dangling.mtl"), "made"));
    EXPECT_EQ(Text(s.File("data/new.mtl")), "made");
    EXPECT_TRUE(fs::is_symlink(s.dir / "dangling.mtl"));

    fs::create_symlink("loop2", s.dir / "loop1");
    fs::create_symlink("loop1", s.dir / "loop2");
    EXPECT_FALSE(Put(s.File("loop1"), "x"));
    EXPECT_TRUE(fs::is_symlink(s.dir / "loop1"));

    // A link to a read-only file is refused like the file itself.
    fs::permissions(real, fs::perms::owner_read);
    EXPECT_FALSE(Put(s.File("near.mtl"), "x"));
    EXPECT_EQ(Text(real), "far.mtl");
}

// Temporaries that killed saves left are removed at the next save of the
// same file, or by the start-up sweep of the folder; a temporary that a
// running save holds, another file's and names that only look alike stay.
TEST(AtomicFile, LeftoverTemporariesGoAtTheNextSaveOrTheSweep)
{
    CScratch s("nvtest-atomic-leftovers");
    const std::string target = s.File("nv.mtl");
    ASSERT_TRUE(Put(target, "old"));
    // A save of nv.mtl in progress elsewhere: its temporary is locked.
    CAtomicFile running(target);
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(running.Write("run", 3));
    for (const char* name : {"nv.mtl.~a1B2c3", "nv.mtl.~ZZZZZZ", "other.nvs.~abc123", "nv.mtl.~abc", "nv.mtl.~abc1234",
                             "nv.mtl.~ab-123", "nv.mtl.bak"})
        ASSERT_TRUE(Put(s.File(name), "left"));

    ASSERT_TRUE(Put(target, "new"));
    std::vector<std::string> names = s.Names();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) {
                                return n.rfind("nv.mtl.~", 0) == 0 && n.size() == 14 &&
                                       std::all_of(n.begin() + 8, n.end(), [](char c) { return std::isalnum(c); });
                            }),
              1);   // the running save's own
    EXPECT_TRUE(std::find(names.begin(), names.end(), "nv.mtl.~a1B2c3") == names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "other.nvs.~abc123") != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "nv.mtl.~abc") != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "nv.mtl.~abc1234") != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "nv.mtl.~ab-123") != names.end());

    // The running save still completes.
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(Text(target), "run");

    // The sweep takes the other file's leftover too, and nothing else.
    ASSERT_TRUE(Put(s.File("x.nvs.~q1w2e3"), "left"));
    EXPECT_EQ(NvRemoveStaleTemporariesIn(s.dir.string()), 2);
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"nv.mtl", "nv.mtl.bak", "nv.mtl.~ab-123", "nv.mtl.~abc",
                                                   "nv.mtl.~abc1234"}));
}

// Processes saving one file at once, each sweeping the others' leftovers as
// it opens its save: every save succeeds, the file is always one whole
// version, and no temporary is left.
TEST(AtomicFile, ProcessesSavingOneFileAtOnceAllSucceed)
{
    CTempDir dir;
    const std::string target = dir.File("shared.nvs");
    constexpr int kSavers = 4;
    constexpr int kSaves = 60;
    auto version = [](int saver) { return std::string(200 + saver, static_cast<char>('a' + saver)); };
    std::vector<std::unique_ptr<nvtest::CChildProcess>> savers;
    for (int i = 0; i < kSavers; ++i) {
        savers.push_back(std::make_unique<nvtest::CChildProcess>());
        ASSERT_TRUE(savers.back()->Start([&, i](int) {
            int failed = 0;
            for (int n = 0; n < kSaves; ++n) failed += Put(target, version(i)) ? 0 : 1;
            return failed;
        }));
    }
    for (int i = 0; i < kSavers; ++i) EXPECT_EQ(savers[i]->Wait(), 0) << "saves that failed in saver " << i;
    const std::string last = Text(target);
    EXPECT_TRUE(last == version(0) || last == version(1) || last == version(2) || last == version(3)) << last;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> {"shared.nvs"});
}
