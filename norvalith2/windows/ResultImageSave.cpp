#include "ResultImageSave.h"

#include "CImageSlotStore.h"
#include "Nv2RowOps.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The file a save replaces: a link is followed to the file it names.
fs::path ReplacedFile(const fs::path& target)
{
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) return real;
    }
    return target;
}

fs::path TemporaryBeside(const fs::path& target)
{
    static std::mt19937 random {std::random_device {}()};
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string suffix = ".~";
        for (int i = 0; i < 6; ++i) suffix += letters[random() % 62];
        fs::path candidate = target;
        candidate += suffix;
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate;
    }
    return {};
}

}  // namespace

bool WriteResultImage(nv2::CImageSlotStore& store, const ResultSaveRequest& q, std::int64_t& fileSize)
{
    if (q.SourceSlot < 1 || q.SourceSlot > nv2::kImageSlotCount || q.Path.empty()) return false;
    const nv2::ImageSlot source = store.Slot(q.SourceSlot);
    if (source.FileNumber == 0 || source.Width < 1 || source.Height < 1 || source.RowStride < 1) return false;
    const std::int32_t w = source.Width, h = source.Height;
    const int depth = q.Kind == ResultImage::Original ? 8 : (q.Kind == ResultImage::Engraved ? 1 : 24);
    if (q.Kind == ResultImage::Simulation && source.BitCount != 24) return false;
    if (q.Kind != ResultImage::Simulation && source.BitCount != 8) return false;

    const fs::path target = ReplacedFile(fs::path(q.Path));
    // A file the user may not write is not replaced behind their back.
    std::error_code exists;
    if (fs::exists(target, exists) && (!fs::is_regular_file(target, exists) || ::access(target.c_str(), W_OK) != 0))
        return false;
    const fs::path temp = TemporaryBeside(target);
    if (temp.empty()) return false;

    std::int16_t slot = 0, status = nv2::kImageDone;
    store.OpenImage(slot, temp.string(), nv2::kOpenCreate, status);
    bool ok = slot != 0 && status == nv2::kImageDone;
    if (ok) {
        if (q.Kind == ResultImage::Original)
            for (int i = 0; i < 256; ++i) store.AppPalette[i] = source.Palette[i];
        if (q.Kind == ResultImage::Engraved) nv2::CImageSlotStore::BlackWhitePalette(store.BinaryPalette);
        ok = store.WriteImageHeader(q.SourceSlot, slot, w, h, depth, store.AppPalette, store.BinaryPalette, q.Dpi);
    }
    if (ok) {
        const nv2::ImageSlot& made = store.Slot(slot);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(source.RowStride));
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(std::max(made.RowStride, 1)));
        for (std::int32_t r = 1; ok && r <= h; ++r) {
            std::int16_t readStatus = nv2::kImageDone;
            store.GetImageRow(source.FileNumber, r, row, readStatus);
            if (readStatus != nv2::kImageDone) {
                ok = false;
                break;
            }
            if (q.Kind == ResultImage::Engraved) {
                if (q.Mirror) nv2::MirrorRow(row.data(), w);
                std::fill(packed.begin(), packed.end(), 0);
                nv2::PackBitsRow(packed.data(), row.data(), w, q.Polarity);
                store.PutImageRow(made.FileNumber, r, packed);
            } else {
                store.PutImageRow(made.FileNumber, r, row);
            }
            ok = store.ImageStatus == nv2::kImageDone;
        }
        if (ok) fileSize = made.FileSize;
    }
    store.CloseImage(slot);
    std::error_code ec;
    if (ok) {
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    const std::string na = fs::path(a).lexically_normal().string();
    const std::string nb = fs::path(b).lexically_normal().string();
    return QString::fromStdString(na).compare(QString::fromStdString(nb), Qt::CaseInsensitive) == 0;
}
