#include "ResultImageSave.h"

#include "CCommonDialog.h"
#include "CImageSlotStore.h"
#include "Nv2RowOps.h"
#include "NvMessageBox.h"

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
    const nv2::ImageSlot& source = store.Slot(q.SourceSlot);
    if (source.FileNumber == 0 || source.Width < 1 || source.Height < 1 || source.RowStride < 1) return false;
    if (q.Kind == ResultImage::Simulation && source.BitCount != 24) return false;
    if (q.Kind != ResultImage::Simulation && source.BitCount != 8) return false;

    ImageFileSpec spec;
    spec.HeaderSlot = q.SourceSlot;
    spec.Path = q.Path;
    spec.Width = source.Width;
    spec.Height = source.Height;
    spec.Depth = q.Kind == ResultImage::Original ? 8 : (q.Kind == ResultImage::Engraved ? 1 : 24);
    spec.Dpi = q.Dpi;
    spec.Mirror = q.Kind == ResultImage::Engraved && q.Mirror;
    spec.Polarity = q.Polarity;
    if (q.Kind == ResultImage::Original)
        for (int i = 0; i < 256; ++i) store.AppPalette[i] = source.Palette[i];

    const std::int16_t fileNumber = source.FileNumber;
    const std::size_t stride = static_cast<std::size_t>(source.RowStride);
    std::vector<std::uint8_t> row(stride);
    return WriteImageFile(
        store, spec,
        [&](std::int32_t r, std::span<std::uint8_t> bytes) {
            std::int16_t status = nv2::kImageDone;
            store.GetImageRow(fileNumber, r, row, status);
            if (status != nv2::kImageDone) return false;
            std::copy_n(row.begin(), std::min(bytes.size(), stride), bytes.begin());
            return true;
        },
        fileSize);
}

bool WriteImageFile(nv2::CImageSlotStore& store, const ImageFileSpec& q, const ImageRowMaker& makeRow,
                    std::int64_t& fileSize)
{
    if (q.HeaderSlot < 1 || q.HeaderSlot > nv2::kImageSlotCount || q.Path.empty() || !makeRow) return false;
    if (store.Slot(q.HeaderSlot).FileNumber == 0) return false;
    if (q.Width < 1 || q.Height < 1 || (q.Depth != 1 && q.Depth != 8 && q.Depth != 24)) return false;
    const std::int32_t w = q.Width, h = q.Height;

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
        if (q.Depth == 1) nv2::CImageSlotStore::BlackWhitePalette(store.BinaryPalette);
        ok = store.WriteImageHeader(q.HeaderSlot, slot, w, h, q.Depth, store.AppPalette, store.BinaryPalette, q.Dpi);
    }
    if (ok) {
        const nv2::ImageSlot& made = store.Slot(slot);
        const std::size_t stride = static_cast<std::size_t>(std::max(made.RowStride, 1));
        // One byte per pixel for a 1-bit file (rounded up to 4), else the stored row.
        const std::size_t rowBytes = q.Depth == 1 ? (static_cast<std::size_t>(w) + 3) / 4 * 4 : stride;
        std::vector<std::uint8_t> row(rowBytes);
        std::vector<std::uint8_t> packed(stride);
        for (std::int32_t r = 1; ok && r <= h; ++r) {
            std::fill(row.begin(), row.end(), 0);
            if (!makeRow(r, row)) {
                ok = false;
                break;
            }
            if (q.Depth == 1) {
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

void ReportImageNotSaved(const std::string& path)
{
    NvMessageBox("The File " + path + " could not be written.  The image has not been saved.", "Image Not Saved",
                 NvMb::Ok | NvMb::IconWarning);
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

std::string AskResultImagePath(QWidget* owner, const std::string& kind, const std::string& folder)
{
    CCommonDialog dialog;
    dialog.InitDir = folder;
    dialog.DefaultExt = "bmp";
    dialog.FileName = "*.bmp";
    dialog.DialogTitle = "Specify Name of " + kind + " Image to be Saved";
    dialog.Filter = "Image Files (*.bmp)|*.bmp";
    dialog.FilterIndex = 1;
    if (!dialog.ShowSave(owner)) return {};
    return dialog.FileName;
}
