/*
 * Reads the material catalogue into display lines and a material's data file into its two records,
 * and builds both formats. The Load and Read functions deal with the file and the messages about
 * reaching it, then pass the bytes to the matching Parse function, which works on any buffer.
 * Damage is treated differently in the two: a broken catalogue keeps the lines read so far, while
 * a broken material file changes neither output.
 */
#include "MaterialFiles.h"

#include "CFixedText.h"
#include "FileBytes.h"
#include "NvBytes.h"

namespace nv2 {

namespace {

// 4 MiB, or 4194304 bytes; LoadMaterialCatalogue reports a larger file as damaged, with an empty
// list.
constexpr std::size_t kCatalogueLimit = 4u << 20;
constexpr std::size_t kCategorySize = 22;   // name 20, count 2
constexpr std::size_t kMaterialSize = 48;   // name 40, stem 8

const char kCatalogueTitle[] = "Material List Not Available";
const char kMaterialTitle[] = "Material File Not Usable";

std::string Trimmed(const std::uint8_t* p, std::size_t n)
{
    // Makes a string of its own, so a list entry does not point into the file's bytes once they
    // are released.
    return std::string(TrimText(std::string_view(reinterpret_cast<const char*>(p), n)));
}

CFileReport CatalogueDamaged(const std::string& path)
{
    return {FileStatus::Damaged, kCatalogueTitle,
            "The material list " + path + " is damaged.  Only the materials before the damage can be selected."};
}

}  // namespace

CFileReport ParseMaterialCatalogue(const std::uint8_t* data, std::size_t size, std::vector<MaterialListEntry>& list)
{
    list.clear();
    nv::CByteReader in(data, size);
    std::int16_t categories = 0;
    // No bytes at all count as Missing, a single byte as Damaged. The reports here carry no title
    // or text because the path is not known; LoadMaterialCatalogue puts its own message in place
    // of a Damaged one.
    if (!in.I16(categories)) return {size == 0 ? FileStatus::Missing : FileStatus::Damaged, {}, {}};
    for (int c = 1; c <= categories; ++c) {
        const std::uint8_t* head = in.View(kCategorySize);
        if (!head) return {FileStatus::Damaged, {}, {}};
        const int count = nv::GetI16(head + 20);
        // The blank line goes between categories, not before the first. Two categories with 2 and
        // 1 materials give 3 + 1 + 2 = 6 lines, so a position in the list is not a material
        // number.
        if (c > 1) list.push_back({});
        list.push_back({Trimmed(head, 20), {}});
        for (int m = 1; m <= count; ++m) {
            const std::uint8_t* item = in.View(kMaterialSize);
            // The lines added so far stay in the list, including the heading of the category that
            // breaks off here.
            if (!item) return {FileStatus::Damaged, {}, {}};
            list.push_back({"   " + Trimmed(item, 40), Trimmed(item + 40, 8)});
        }
    }
    return {};
}

CFileReport LoadMaterialCatalogue(const std::string& path, std::vector<MaterialListEntry>& list)
{
    list.clear();
    std::vector<std::uint8_t> bytes;
    const ReadStatus rs = ReadFileBytes(path, kCatalogueLimit, bytes);
    if (rs == ReadStatus::TooLarge) return CatalogueDamaged(path);
    // A file of zero length is reported like one that cannot be read, before the parser sees it.
    if (rs != ReadStatus::Ok || bytes.empty())
        return {FileStatus::Missing, kCatalogueTitle,
                "The material list " + path + " could not be read.  No material can be selected."};
    CFileReport r = ParseMaterialCatalogue(bytes.data(), bytes.size(), list);
    if (r.status == FileStatus::Damaged) return CatalogueDamaged(path);
    return r;
}

std::vector<std::uint8_t> BuildMaterialCatalogue(const std::vector<MaterialCategory>& categories)
{
    nv::CByteWriter out;
    out.I16(static_cast<std::int16_t>(categories.size()));
    for (const MaterialCategory& c : categories) {
        // Text goes through CFixedText because the parser steps by fixed sizes, 22 bytes for a
        // category and 48 for a material; a field of another width would shift everything after
        // it.
        out.Text(CFixedText<20>(c.name).Text());
        out.I16(static_cast<std::int16_t>(c.materials.size()));
        for (const MaterialCategory::Item& m : c.materials) {
            out.Text(CFixedText<40>(m.name).Text());
            out.Text(CFixedText<8>(m.stem).Text());
        }
    }
    return std::move(out.Buffer());
}

static CFileReport MaterialDamaged(const std::string& path)
{
    return {FileStatus::Damaged, kMaterialTitle,
            "The material file " + path + " is damaged (it is not 418 bytes long).  The previous material "
            "settings are kept."};
}

CFileReport ParseMaterialFile(const std::uint8_t* data, std::size_t size, const std::string& path,
                              MaterialRecord* material, ParameterRecord* params)
{
    // The exact size is what allows both Unpack calls below to read without further checks: 300
    // bytes for the material, then 118 for the parameters.
    if (size != kMaterialFileSize) return MaterialDamaged(path);
    MaterialRecord m;
    m.Unpack(data);
    // Done before the range check. The result is not used, so a count that had to be clamped is
    // not reported.
    m.ClampCounts();
    ParameterRecord p;
    p.Unpack(data + MaterialRecord::kSize);
    // Both records are checked whichever is wanted: a value no window can
    // show means the file is damaged.
    if (!m.SinglesInRange() || !p.SinglesInRange())
        return {FileStatus::Damaged, kMaterialTitle,
                "The material file " + path + " is damaged (it holds values no material can have).  The previous "
                "material settings are kept."};
    // Outputs are written only from here on, after both records have passed, so the caller never
    // gets one without the other being valid.
    if (material) *material = m;
    if (params) {
        p.ClampToRanges();
        *params = p;
    }
    return {};
}

CFileReport ReadMaterialFile(const std::string& path, MaterialRecord* material, ParameterRecord* params)
{
    std::vector<std::uint8_t> bytes;
    // An empty path means the material has no file, and is reported as Missing without touching
    // the disk. The limit is the exact file size: 419 bytes give TooLarge here and 417 fail in
    // ParseMaterialFile, both with the same message.
    const ReadStatus rs = path.empty() ? ReadStatus::Missing : ReadFileBytes(path, kMaterialFileSize, bytes);
    if (rs == ReadStatus::Missing)
        return {FileStatus::Missing, kMaterialTitle,
                "The material file " + (path.empty() ? std::string("for this material") : path) +
                    " does not exist.  The previous material settings are kept."};
    // There, or behind a folder that may not be searched, and not readable
    // (no read permission, a folder in its place, a failed read).
    if (rs == ReadStatus::Unreachable || rs == ReadStatus::Error)
        return {FileStatus::Unreachable, kMaterialTitle,
                "The material file " + path + " could not be read.  The previous material settings are kept."};
    if (rs == ReadStatus::TooLarge) return MaterialDamaged(path);
    return ParseMaterialFile(bytes.data(), bytes.size(), path, material, params);
}

std::vector<std::uint8_t> BuildMaterialFile(const MaterialRecord& material, const ParameterRecord& params)
{
    std::vector<std::uint8_t> out(kMaterialFileSize);
    material.Pack(out.data());
    // The parameters start at byte 300, right after the material record, where ParseMaterialFile
    // looks for them.
    params.Pack(out.data() + MaterialRecord::kSize);
    return out;
}

}  // namespace nv2
