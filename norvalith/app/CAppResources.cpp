/*
 * Finds pictures by id in one folder, decodes them into Qt images and keeps bitmaps and icons in
 * two maps shared by the whole program. The load methods build a path, go through ReadBmp and then
 * apply their own transparency; cursors are read afresh on each call.
 */
#include "CAppResources.h"

#include "CDibImage.h"
#include "NvModuleFolder.h"
#include "nvw32.h"

#include <map>

namespace {

struct Store {
    std::string folder;   // empty: the program folder's "res"
    std::map<int, QImage> bitmaps;
    std::map<int, QImage> icons;
};

// The store is built on first use, so it is ready even for a caller that runs during static
// initialisation.
Store& TheStore()
{
    static Store s;
    return s;
}

}  // namespace

std::string CAppResources::Folder()
{
    const Store& s = TheStore();
    if (!s.folder.empty()) return s.folder;
    return NvProgramFolder() + "/res/";
}

void CAppResources::SetFolder(const std::string& folder)
{
    Store& s = TheStore();
    s.folder = folder;
    if (!s.folder.empty() && s.folder.back() != '/') s.folder += '/';
    // The kept pictures came from the previous folder, and the same ids may name other files now.
    s.bitmaps.clear();
    s.icons.clear();
}

std::string CAppResources::BitmapPath(int id) { return Folder() + "bitmap" + std::to_string(id) + ".bmp"; }

std::string CAppResources::IconPath(int id) { return Folder() + "icon" + std::to_string(id) + ".bmp"; }

std::string CAppResources::CursorPath(int id) { return Folder() + "cursor" + std::to_string(id) + ".bmp"; }

bool CAppResources::LoadCursor(int id, int hotX, int hotY, QCursor& cursor)
{
    const QImage picture = ReadBmp(CursorPath(id));
    if (picture.isNull()) return false;
    cursor = W32_CreateCursorFromBitmap(picture, QColor(0, 128, 128), hotX, hotY);
    return true;
}

QImage CAppResources::ReadBmp(const std::string& path)
{
    DibHeaderBlock header;
    // The header is read first so that the size limit is applied before any pixels are loaded.
    if (!CDibImage::ReadBmpHeader(path, header)) return QImage();
    const int w = header.info.width, h = header.info.height;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return QImage();
    CDibImage dib;
    if (!dib.LoadBmpFile(path, w, h, false) || dib.Width() != w || dib.Height() != h) return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = dib.Row(h - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) dst[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
    }
    return image;
}

QImage CAppResources::LoadBitmap(int id)
{
    Store& s = TheStore();
    auto it = s.bitmaps.find(id);
    if (it != s.bitmaps.end()) return it->second;
    QImage image = ReadBmp(BitmapPath(id));
    // Only successes are kept, so a picture that failed is tried again on the next call.
    if (!image.isNull()) s.bitmaps.emplace(id, image);
    return image;
}

QImage CAppResources::LoadIcon(int id)
{
    Store& s = TheStore();
    auto it = s.icons.find(id);
    if (it != s.icons.end()) return it->second;
    QImage image = ReadBmp(IconPath(id));
    if (image.isNull()) return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Converted RGB32 pixels have full alpha, as qRgb gives, so whole values can be compared. Zero
    // is fully transparent.
    const QRgb key = qRgb(255, 0, 255);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == key) row[x] = 0;
    }
    s.icons.emplace(id, image);
    return image;
}
