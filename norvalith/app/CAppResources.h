// The main program's pictures by resource id. They are BMP files in the
// "res" folder of the program folder, authored by the data generator:
//   bitmap<id>.bmp   a bitmap
//   icon<id>.bmp     an icon: its magenta pixels (255, 0, 255) are
//                    transparent
//   cursor<id>.bmp   a cursor: its teal pixels (0, 128, 128) are
//                    transparent; the hot spot is the caller's
// Pictures are read once and kept. A missing, unreadable or oversized file
// gives a null image; callers then draw without the picture.
// User-interface thread only.
#pragma once

#include <QCursor>
#include <QImage>

#include <string>

class CAppResources {
public:
    // Pictures larger than this on either side are not resources of ours.
    static constexpr int kMaxSide = 1024;

    // "<program folder>/res/" unless set.
    static std::string Folder();
    // Another folder (with or without the trailing '/'); forgets what was read.
    static void SetFolder(const std::string& folder);

    static std::string BitmapPath(int id);
    static std::string IconPath(int id);
    static std::string CursorPath(int id);

    // Format RGB32.
    static QImage LoadBitmap(int id);
    // Format ARGB32.
    static QImage LoadIcon(int id);

    // The cursor of the picture with its hot spot; false (and the cursor
    // untouched) when the picture cannot be read.
    static bool LoadCursor(int id, int hotX, int hotY, QCursor& cursor);

    // Reads any BMP file of 1, 8, 24 or 32 bits as an RGB32 image; null on
    // any failure.
    static QImage ReadBmp(const std::string& path);
};
