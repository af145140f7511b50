// Version 2's image slot store: a BMP file opened into a slot from memory
// and from a file, its header checks, colour table and row reads (whole,
// in part, expanded through the colour table, into a 2-D image); the file
// opened from disk is read again as an input photograph, as greys, and as
// its file holds it (the table and rows of a copy of the original).
#include "CImageSlotStore.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <algorithm>
#include <vector>

namespace {

void ReadRows(nv2::CImageSlotStore& store, std::int16_t slot)
{
    const nv2::ImageSlot& s = store.Slot(slot);
    if (s.RowStride <= 0 || s.Height <= 0) return;
    nv2::ColorTable table;
    store.GetImagePalette(s.FileNumber, table);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride));
    const std::int32_t n = std::min(s.Width, 64);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * 3 + 3);
    nv2::ShortImage image(n, 2);
    for (std::int32_t r : {1, s.Height / 2 + 1, s.Height, s.Height + 1, 0}) {
        std::int16_t status = 0;
        store.GetImageRow(s.FileNumber, r, row, status);
        if (s.BitCount == 8) store.GetImageRowRGB(s.FileNumber, r, rgb.data(), row, table, n, status);
        store.GetImageRow2D(s.FileNumber, r, image, 1, n, status);
        store.GetImageRowSegment(s.FileNumber, r, row.data(), 1, s.RowStride / 2 + 1, s.RowStride / 2);
    }
    const std::int32_t count = std::min(s.Height, 3);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(count) * static_cast<std::size_t>(s.RowStride));
    std::int16_t status = 0;
    store.GetImageRows(s.FileNumber, 1, count, rows, status);
}

}  // namespace

NV_FUZZ_TARGET(nv2_slot_store)
{
    static const std::string folder = NvFuzzSubfolder("slot-store");
    nv2::CImageSlotStore store{nv2::CProgramFolders(folder, folder)};
    std::int16_t slot = 0, status = 0;
    store.OpenImageBytes(slot, std::vector<std::uint8_t>(data, data + size), status);
    if (slot != 0) {
        if (status == nv2::kImageDone) ReadRows(store, slot);
        store.CloseImage(slot);
    }
    const std::string path = NvFuzzFile("IMAGE.BMP", data, size);
    store.OpenImage(slot, path, nv2::kOpenExisting, status);
    if (slot != 0) {
        if (status == nv2::kImageDone) {
            ReadRows(store, slot);
            store.ReadAsGrays(slot);
            ReadRows(store, slot);
            const nv2::ImageSlot& s = store.Slot(slot);
            store.StoredTable(slot);
            std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(s.RowStride, 0)));
            for (std::int32_t r : {1, s.Height, s.Height + 1})
                store.GetStoredImageRow(s.FileNumber, r, row, status);
        }
        store.CloseImage(slot);
    }
    return 0;
}
