// A look at the structure of a picture file before (or after) a decoder
// reads it: whether the file holds all the data its headers announce.
//
// Qt's readers take some damaged files without a word: a BMP cut short, or
// one whose header declares more rows than the file holds, comes back with
// whatever memory held as its missing rows; a JPEG cut short comes back
// grey-filled. These checks walk the file's own structure (BMP headers and
// run-length codes, JPEG markers, PNG chunks, the first TIFF directory and
// its strips) reading only what they need, so a file is judged by its bytes
// before any pixel memory is taken. Nothing here trusts a size from the file:
// every offset and count is compared with the bytes that are there.
#pragma once

#include <cstdint>
#include <string>

struct CImageFileCheck {
    enum Result {
        kSound,             // every announced byte is there (or the format gives no way to tell)
        kTruncated,         // the file ends before its image data does
        kMayBeIncomplete,   // the data may have been cut (a JPEG without its end marker)
        kRefused,           // the headers are impossible (no decoder should be handed the file)
    };
    Result result = kSound;
    std::string reason;     // for the user, when the result is not kSound

    // BMP only: the size the header declares (height made positive) and
    // whether the rows are stored top row first.
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
};

// format: "bmp", "jpeg", "png" or "tiff" (other formats are sound). A file
// that cannot be opened is sound here: the decoder reports it.
CImageFileCheck CheckImageFile(const std::string& path, const std::string& format);
