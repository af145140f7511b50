/*
 * Chooses and loads the pictures a run needs from the parameter set, and shares them between runs
 * through three small process-wide caches. Load works out whether noise or a burn picture is
 * wanted, fetches the pattern first and then reads, synthesises or defaults the material. The
 * caches are guarded by one mutex, while each CPipelinePictures holds shared pointers, so a
 * picture dropped from a cache lives on until its last run lets go.
 */
#include "CPipelinePictures.h"

#include "CImageProcessor.h"
#include "CParameterSet.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>

namespace {

// Which file a picture came from, as it was then.
struct FileKey {
    std::string path;
    long long size = -1;
    long long seconds = 0;
    long long nanoseconds = 0;

    bool operator==(const FileKey&) const = default;
};

// Fills the key only for a regular file that exists; an empty path, a folder or a device gives
// false and leaves the key as it was.
bool KeyOf(const std::string& path, FileKey& key)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    key.path = path;
    key.size = static_cast<long long>(st.st_size);
    key.seconds = static_cast<long long>(st.st_mtim.tv_sec);
    key.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    return true;
}

// A synthesised material picture: its pattern file, colours and seed.
struct SynthesisKey {
    FileKey pattern;
    float colors[6] = {};
    std::uint32_t seed = 0;

    bool operator==(const SynthesisKey& other) const
    {
        // The colours are compared as bytes, so a NaN matches itself and the key still finds its
        // entry, while 0.0 and -0.0 count as different.
        return pattern == other.pattern && std::memcmp(colors, other.colors, sizeof colors) == 0 &&
               seed == other.seed;
    }
};

// The last few pictures of each kind.
template <class Key, class Picture>
class CKept {
public:
    std::shared_ptr<const Picture> Find(const Key& key) const
    {
        for (const auto& entry : m_entries)
            if (entry.first == key) return entry.second;
        return nullptr;
    }
    void Add(const Key& key, std::shared_ptr<const Picture> picture)
    {
        // The newest goes in front and the fourth drops the oldest added. Find does not move an
        // entry forward, so frequent use does not keep it longer.
        m_entries.emplace_front(key, std::move(picture));
        if (m_entries.size() > 3) m_entries.pop_back();
    }

private:
    std::deque<std::pair<Key, std::shared_ptr<const Picture>>> m_entries;
};

std::mutex g_mutex;
CKept<FileKey, CPatternImage> g_patterns;
CKept<FileKey, CMaterialImage> g_materials;
CKept<SynthesisKey, CMaterialImage> g_synthesised;

// Stands in when there is no picture to burn on; one default-made object, built at the first call
// and shared by all callers.
std::shared_ptr<const CMaterialImage> Neutral()
{
    static const std::shared_ptr<const CMaterialImage> neutral = std::make_shared<const CMaterialImage>();
    return neutral;
}

// Hands the file's key back as well, because SynthesisOf makes it part of its own key.
std::shared_ptr<const CPatternImage> PatternOf(const std::string& path, FileKey& key)
{
    if (!KeyOf(path, key)) {
        // Reported as the loader reports a file it cannot open.
        std::make_unique<CPatternImage>()->Load(path);
        return nullptr;
    }
    // Held through the load, so two runs wanting the same file load it once. The mutex is not
    // recursive: none of these helpers may call another that locks while holding it.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (auto kept = g_patterns.Find(key)) return kept;
    auto pattern = std::make_shared<CPatternImage>();
    // A failed load is not kept, so the next run tries the file again.
    if (!pattern->Load(path)) return nullptr;
    g_patterns.Add(key, pattern);
    return pattern;
}

std::shared_ptr<const CMaterialImage> MaterialOf(const std::string& path)
{
    FileKey key;
    if (KeyOf(path, key)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (auto kept = g_materials.Find(key)) return kept;
        auto material = std::make_shared<CMaterialImage>();
        if (material->Load(path)) {
            g_materials.Add(key, material);
            return material;
        }
    }
    // Reached both when the file has no key and when its load fails, so the caller does not get
    // null.
    return Neutral();
}

std::shared_ptr<const CMaterialImage> SynthesisOf(const CPatternImage& pattern, const FileKey& patternKey,
                                                  const float* colors)
{
    SynthesisKey key;
    key.pattern = patternKey;
    std::memcpy(key.colors, colors, sizeof key.colors);
    key.seed = static_cast<std::uint32_t>(std::time(nullptr));   // the synthesis's own seed
    std::lock_guard<std::mutex> lock(g_mutex);
    if (auto kept = g_synthesised.Find(key)) return kept;
    auto material = std::make_shared<CMaterialImage>();
    material->Synthesize(pattern, colors, key.seed);
    g_synthesised.Add(key, material);
    return material;
}

}  // namespace

CPipelinePictures::CPipelinePictures() = default;

CPipelinePictures::~CPipelinePictures() = default;

void CPipelinePictures::Load(const CParameterSet& params, bool simulate, const std::string& materialPath,
                             const std::string& patternPath)
{
    // Cleared first, so an object loaded again shows nothing of the previous run when the code
    // returns early.
    m_pPattern.reset();
    m_pMaterial.reset();
    m_bPatternUnreadable = false;
    const bool screenNoise =
        params.m_bApplyScreen && static_cast<double>(CImageProcessor::GetStageValues(params).fNoise) >= 0.01;
    const bool material = simulate && params.m_bSimulation && (params.m_bApplyScreen || params.m_bApplyThreshold);
    FileKey patternKey;
    // This must come before the material, since texture mode 1 is made from this pattern and its
    // key.
    if (screenNoise || (material && params.m_nTextureMode == 1)) {
        m_pPattern = PatternOf(patternPath, patternKey);
        m_bPatternUnreadable = !m_pPattern;
    }
    if (!material) return;
    // Mode 1 without a readable pattern falls through to the neutral picture.
    if (params.m_nTextureMode == 0)
        m_pMaterial = MaterialOf(materialPath);
    else if (params.m_nTextureMode == 1 && m_pPattern)
        m_pMaterial = SynthesisOf(*m_pPattern, patternKey, params.m_fTextureColor);
    else
        m_pMaterial = Neutral();
}
