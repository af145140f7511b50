/*
 * Writes images from the slot store to bitmap files and keeps the record of saved results in step
 * when one file replaces another. WriteResultImage checks a slot, describes the file and supplies
 * its rows; WriteImageFile pulls those rows one by one into a file that takes its name on success.
 * The store is shared working state: a save uses its palettes, its ImageStatus and a slot of its
 * own. The remaining functions ask for the path, compare paths and handle results about to be
 * overwritten; ConfirmReplacingSavedResults belongs before the write, as it tests whether the file
 * exists.
 */
#include "ResultImageSave.h"

#include "CCommonDialog.h"
#include "CEngineState.h"
#include "CImageSlotStore.h"
#include "Nv2RowOps.h"
#include "NvFile.h"
#include "NvMessageBox.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

bool WriteResultImage(nv2::CImageSlotStore& store, const ResultSaveRequest& q, std::int64_t& fileSize,
                      int* writeError)
{
    if (writeError) *writeError = 0;
    if (q.SourceSlot < 1 || q.SourceSlot > nv2::kImageSlotCount || q.Path.empty()) return false;
    const nv2::ImageSlot& source = store.Slot(q.SourceSlot);
    if (source.FileNumber == 0 || source.Width < 1 || source.Height < 1 || source.RowStride < 1) return false;
    // A simulation is held in 24 bits, the original and the engraved image in 8. The engraved
    // image becomes 1-bit only while it is written.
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
    // A copy of the original is the input's own: the colour table and the
    // pixel values its file holds, not the greys the program reads it as.
    const bool original = q.Kind == ResultImage::Original;
    if (original) {
        const nv2::StoredColorTable table = store.StoredTable(q.SourceSlot);
        // Overwrites the store's shared palette, which WriteImageFile passes to the header; it is
        // not put back afterwards. The other kinds pass whatever palette the store already holds.
        store.AppPalette = table.Entries;
        spec.ColorsUsed = table.ColorsUsed;
        spec.ColorsImportant = table.ColorsImportant;
    }

    // Copied out so that the row maker does not depend on the slot reference while WriteImageFile
    // opens a further slot.
    const std::int16_t fileNumber = source.FileNumber;
    const std::size_t stride = static_cast<std::size_t>(source.RowStride);
    std::vector<std::uint8_t> row(stride);
    return WriteImageFile(
        store, spec,
        [&](std::int32_t r, std::span<std::uint8_t> bytes) {
            std::int16_t status = nv2::kImageDone;
            if (original) store.GetStoredImageRow(fileNumber, r, row, status);
            else store.GetImageRow(fileNumber, r, row, status);
            if (status != nv2::kImageDone) return false;
            // The two buffers may differ in length, so the shorter one limits the copy; bytes
            // beyond it keep the zeros WriteImageFile put there.
            std::copy_n(row.begin(), std::min(bytes.size(), stride), bytes.begin());
            return true;
        },
        fileSize, writeError);
}

// Rows are requested from 1 to Height. A failure on the way discards the new file and leaves
// fileSize as the caller had it; the error can still be 0 when the cause was not a system one,
// such as a row maker returning false.
bool WriteImageFile(nv2::CImageSlotStore& store, const ImageFileSpec& q, const ImageRowMaker& makeRow,
                    std::int64_t& fileSize, int* writeError)
{
    int ignored = 0;
    int& error = writeError ? *writeError : ignored;
    error = 0;
    if (q.HeaderSlot < 1 || q.HeaderSlot > nv2::kImageSlotCount || q.Path.empty() || !makeRow) return false;
    if (store.Slot(q.HeaderSlot).FileNumber == 0) return false;
    if (q.Width < 1 || q.Height < 1 || (q.Depth != 1 && q.Depth != 8 && q.Depth != 24)) return false;
    const std::int32_t w = q.Width, h = q.Height;

    // The program's replace-on-success writer: it refuses a file the user
    // may not write, keeps the replaced file's permission bits, clears the
    // leftovers of earlier saves of this file that were cut off, and flushes
    // the new file to disk before it takes the name.
    CAtomicFile save(q.Path);
    if (!save.Open()) {
        error = save.Error();
        return false;
    }
    std::int16_t slot = 0, status = nv2::kImageDone;
    store.OpenImageForSave(slot, save, status);
    bool ok = slot != 0 && status == nv2::kImageDone;
    if (ok) {
        if (q.Depth == 1) nv2::CImageSlotStore::BlackWhitePalette(store.BinaryPalette);
        ok = store.WriteImageHeader(q.HeaderSlot, slot, w, h, q.Depth, store.AppPalette, store.BinaryPalette, q.Dpi,
                                    q.ColorsUsed, q.ColorsImportant);
    }
    std::int64_t size = 0;
    if (ok) {
        const nv2::ImageSlot& made = store.Slot(slot);
        // At least 1, so that a zero or negative stride does not turn into a huge unsigned buffer
        // size.
        const std::size_t stride = static_cast<std::size_t>(std::max(made.RowStride, 1));
        // One byte per pixel for a 1-bit file (rounded up to 4), else the stored row.
        const std::size_t rowBytes = q.Depth == 1 ? (static_cast<std::size_t>(w) + 3) / 4 * 4 : stride;
        std::vector<std::uint8_t> row(rowBytes);
        std::vector<std::uint8_t> packed(stride);
        for (std::int32_t r = 1; ok && r <= h; ++r) {
            // Clears the previous row, so bytes the maker leaves alone, such as padding, are
            // written as zeros.
            std::fill(row.begin(), row.end(), 0);
            if (!makeRow(r, row)) {
                ok = false;
                break;
            }
            if (q.Depth == 1) {
                // Mirrored while each pixel is still a whole byte, before eight of them share one
                // in the packed row.
                if (q.Mirror) nv2::MirrorRow(row.data(), w);
                std::fill(packed.begin(), packed.end(), 0);
                nv2::PackBitsRow(packed.data(), row.data(), w, q.Polarity);
                store.PutImageRow(made.FileNumber, r, packed);
            } else {
                store.PutImageRow(made.FileNumber, r, row);
            }
            ok = store.ImageStatus == nv2::kImageDone;
        }
        // Taken before CloseImage, while the slot still describes the new file.
        size = made.FileSize;
    }
    // What the system refused of the rows written (a full disk, say).
    const int rowsError = store.FileError(slot);
    // The slot lets go of the file before it is discarded or committed below.
    store.CloseImage(slot);
    if (!ok) {
        save.Discard();
        error = rowsError;
        return false;
    }
    if (!save.Commit()) {
        error = save.Error();
        return false;
    }
    fileSize = size;
    return true;
}

std::string ImageNotSavedText(const std::string& path, int writeError)
{
    // Code 0 means no system reason is known, and the sentence then goes without one.
    const std::string why = writeError != 0 ? ": " + NvWriteFailureText(writeError) : std::string();
    return "The File " + path + " could not be written" + why + ".  The image has not been saved.";
}

void ReportImageNotSaved(const std::string& path, int writeError)
{
    NvMessageBox(ImageNotSavedText(path, writeError), "Image Not Saved", NvMb::Ok | NvMb::IconWarning);
}

// For two existing files the file system decides, so two links to one file count as the same.
// Otherwise the normalised texts are compared without regard to case: "x/../a.bmp" matches
// "A.BMP".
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
    // An empty string tells the caller that the dialog was cancelled.
    if (!dialog.ShowSave(owner)) return {};
    return dialog.FileName;
}

// Differs from SameFile when a file is missing or the file system gives no answer: links in the
// existing part of each path are resolved, and case counts. An empty path matches nothing, so a
// result without a saved name is not taken for a match.
bool SameFileIdentity(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    std::error_code eca, ecb;
    const fs::path ca = fs::weakly_canonical(a, eca);
    const fs::path cb = fs::weakly_canonical(b, ecb);
    if (eca || ecb) return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    return ca == cb;
}

// State 2 means saved, so just results with a file of their own are compared. The kind being saved
// is left out: an engraved image written over its own earlier file reports nothing replaced.
ReplacedResults SavedResultsAt(const nv2::PassResults& r, ResultImage saving, const std::string& path)
{
    ReplacedResults replaced;
    replaced.Engraved =
        saving != ResultImage::Engraved && r.EngravedState == 2 && SameFileIdentity(path, r.EngravedName);
    replaced.Simulation =
        saving != ResultImage::Simulation && r.SimState == 2 && SameFileIdentity(path, r.SimName);
    return replaced;
}

bool ConfirmReplacingSavedResults(const std::string& path, ResultImage saving, const ReplacedResults& replaced)
{
    if (!replaced.Any()) return true;
    std::error_code ec;
    // A file that has since been deleted cannot be overwritten, so there is nothing to ask.
    if (!fs::exists(path, ec)) return true;
    const bool both = replaced.Engraved && replaced.Simulation;
    const std::string held = both ? "Engraved Image and the Simulation Image"
                                  : (replaced.Engraved ? "Engraved Image" : "Simulation Image");
    static const char* const kKinds[3] = {"Original", "Engraved", "Simulation"};
    // Relies on ResultImage running from 1 to 3 in the order of the table; a new or moved kind
    // needs the table changed with it.
    const std::string kind = kKinds[static_cast<int>(saving) - 1];
    const std::string text = "The File " + path + " holds the " + held + " you saved.  Saving the " + kind +
                             " Image over it leaves the " + held + " NOT saved.  Do you want to overwrite this file?";
    // No is the default button, so pressing Enter by reflex keeps the saved file.
    return NvMessageBox(text, both ? std::string("File Holds the Saved Images") : "File Holds the Saved " + held,
                        NvMb::YesNo | NvMb::IconWarning | NvMb::DefButton2) == IDYES;
}

// Back to state 1, made but unsaved: the image itself remains, while the name and size of the file
// that no longer holds it are cleared. Call it after a successful write, as a failed one leaves
// the old file in place.
void ForgetReplacedResults(nv2::PassResults& r, const ReplacedResults& replaced)
{
    if (replaced.Engraved) {
        r.EngravedState = 1;
        r.EngravedName.clear();
        r.EngravedFileSize = 0;
    }
    if (replaced.Simulation) {
        r.SimState = 1;
        r.SimName.clear();
        r.SimFileSize = 0;
    }
}
