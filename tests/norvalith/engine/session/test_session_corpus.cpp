// The fuzz corpus of the session reader (tests/fuzz/corpus/session_file):
// its seeds are session files the program writes, so that fuzzing starts
// from files the reader takes whole and reaches past every check to the
// session's values. A seed the reader refuses, or a corpus made from older
// seeds, would leave fuzzing stopped at the first check unseen.
#include "SessionFixtures.h"

#include "SessionSeeds.h"

namespace {

const std::string kCorpus = std::string(NV_TEST_SOURCE_DIR) + "/tests/fuzz/corpus/session_file";

}  // namespace

// The seeds as the seed writer makes them now: each opens, and the
// committed corpus holds each of them under its name, byte for byte. When
// one is missing or differs, the corpus was made from other seeds: make it
// again (scripts/fuzz.sh --seed --merge session_file). At least half of
// the corpus's files open, the reproducers apart: a corpus whose files the
// reader mostly refuses keeps fuzzing at its first checks.
TEST_F(SessionTest, TheSessionSeedsOpenAndTheCorpusHoldsThem)
{
    std::filesystem::create_directories(m_dir.File("seeds"));
    std::filesystem::create_directories(m_dir.File("scratch"));
    std::string error;
    CAppEnvironment writer;
    writer.Init(m_dir.File("program/"), CScreenInfo(), m_dir.File("user"));
    const std::vector<std::string> seeds = NvWriteSessionSeeds(writer, m_dir.File("seeds"), m_dir.File("scratch"), error);
    ASSERT_FALSE(seeds.empty()) << error;

    // How many of the corpus's files open, the reproducers apart: they are
    // damaged on purpose.
    m_env.m_bAlertSelectMachine = 0;
    GiveRunnableValues(m_env.m_machine);
    int files = 0, opened = 0, repro = 0, reproOpened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        CNVDoc doc(m_env, m_ui.Windows());
        const bool opens = doc.OnOpenDocument(entry.path().string());
        doc.DeleteExtractedImage();
        m_env.DeleteDocTempFiles(doc.GetSessionId());
        const bool isRepro = entry.path().filename().string().rfind("repro-", 0) == 0;
        (isRepro ? repro : files) += 1;
        (isRepro ? reproOpened : opened) += opens ? 1 : 0;
    }
    std::printf("[session corpus] %d of %d files open; reproducers: %d of %d open\n", opened, files, reproOpened,
                repro);
    EXPECT_GT(files, 0);
    EXPECT_GE(2 * opened, files) << "only " << opened << " of the corpus's " << files
                                 << " files open: make it again (scripts/fuzz.sh --seed --merge session_file)";

    for (const std::string& seed : seeds) {
        SCOPED_TRACE(seed);
        m_ui.messages.clear();
        EXPECT_TRUE(m_doc->OnOpenDocument(seed));
        EXPECT_TRUE(m_ui.messages.empty());
        m_doc->DeleteExtractedImage();
        const std::string kept = kCorpus + "/" + std::filesystem::path(seed).filename().string();
        EXPECT_TRUE(std::filesystem::exists(kept) && ReadAll(kept) == ReadAll(seed))
            << "the corpus does not hold this seed: make it again (scripts/fuzz.sh --seed --merge session_file)";
    }
}
