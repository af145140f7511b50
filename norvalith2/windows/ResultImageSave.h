// Writing one of the results window's images to a BMP file the user named:
// a copy of the original (8 bits: the colour table, its colour counts and
// the pixel values of the input's file), the engraved image as
// one bit per pixel (black where the laser burns, white elsewhere,
// optionally flipped left to right) or the burn simulation (24 bits). The
// headers come from the source image's; the resolution is the session's.
//
// The file is written with the program's replace-on-success writer
// (CAtomicFile): beside its target under a temporary name, flushed to disk
// and moved over the target only when every row is written, so a failed save
// keeps whatever file was there, and the replaced file's permission bits
// stay. A save cut off midway (the program killed) leaves its temporary;
// the next save of that file removes it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class QWidget;

namespace nv2 {
class CImageSlotStore;
struct PassResults;
}

enum class ResultImage { Original = 1, Engraved = 2, Simulation = 3 };

struct ResultSaveRequest {
    ResultImage Kind = ResultImage::Original;
    std::int16_t SourceSlot = 0;     // the input, engraved or simulation slot
    std::string Path;                // the target file
    std::int32_t Dpi = 0;            // written as pixels per metre
    bool Mirror = false;             // engraved only: flip each row
    std::uint8_t Polarity = 0;       // engraved only: the byte that burns
};

// Writes the file; its size field (data offset + stride x height) in
// fileSize. False, the target untouched and no temporary left, on any
// error; writeError (when given) then tells why the file could not be
// written (CAtomicFile::Error), or is 0 when the failure lay elsewhere.
bool WriteResultImage(nv2::CImageSlotStore& store, const ResultSaveRequest& request, std::int64_t& fileSize,
                      int* writeError = nullptr);

// The writer under every image save of the results and plaque windows: a
// new 1-, 8- or 24-bit BMP of the given size, its headers made from the
// header slot's (resolution Dpi; 8 bits: the store's AppPalette with the
// colour counts given; 1 bit: the black and white table), filled row by
// row from the bottom row up.
struct ImageFileSpec {
    std::int16_t HeaderSlot = 0;     // an open image whose headers are the template
    std::string Path;                // the target file
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Depth = 0;          // 1, 8 or 24
    std::int32_t Dpi = 0;
    bool Mirror = false;             // 1 bit: flip each row before packing
    std::uint8_t Polarity = 0;       // 1 bit: a pixel is black where its byte equals this
    std::uint32_t ColorsUsed = 0;    // 8 bits: the colour counts written (0: the whole table)
    std::uint32_t ColorsImportant = 0;
};
// Fills row (1 = bottom). For 1 bit: one byte per pixel, Width bytes (the
// span holds Width rounded up to 4, zeros past the width); the writer
// mirrors and packs them. For 8 and 24 bits: the stored row (the span is
// the row stride; bytes past the pixels stay 0 when left alone). False
// stops the save as failed.
using ImageRowMaker = std::function<bool(std::int32_t row, std::span<std::uint8_t> bytes)>;
// Writes the file beside the target and renames it over the target only
// when every row is written and flushed; false, the target untouched and no
// temporary left, on any error (a read-only target, a folder that takes no
// file, a full disk, a row the maker could not make). writeError as for
// WriteResultImage.
bool WriteImageFile(nv2::CImageSlotStore& store, const ImageFileSpec& spec, const ImageRowMaker& makeRow,
                    std::int64_t& fileSize, int* writeError = nullptr);

// The message of a save that could not be written, with its cause when
// there is one (the writeError above).
std::string ImageNotSavedText(const std::string& path, int writeError);
void ReportImageNotSaved(const std::string& path, int writeError = 0);

// The save dialog of a result image of the kind ("Engraved", "Simulation"),
// opened in the folder: the chosen path, or empty when cancelled.
std::string AskResultImagePath(QWidget* owner, const std::string& kind, const std::string& folder);

// Whether two paths name the same file: by the file itself when both exist
// (links, "..", another spelling), else by their normal forms compared
// without regard to case.
bool SameFile(const std::string& a, const std::string& b);

// Whether two paths name one file: the same device and inode when both are
// there, else the same canonical path (links and ".." resolved as far as
// the path exists). Two spellings of different files (another letter case
// on this system) are two files.
bool SameFileIdentity(const std::string& a, const std::string& b);

// The saved result images (engraved, simulation) a save of the given image
// to a path would replace: those whose recorded saved file the path names.
// The image being saved is not counted; a copy of the original counts both.
struct ReplacedResults {
    bool Engraved = false;
    bool Simulation = false;
    bool Any() const { return Engraved || Simulation; }
};
ReplacedResults SavedResultsAt(const nv2::PassResults& results, ResultImage saving, const std::string& path);

// Asked in place of the overwrite question when the chosen file holds
// another saved result image: says plainly which image the file holds and
// that it will count as not saved. True when the user goes on (Yes), or
// when the file is no longer there (nothing to lose, nothing asked).
bool ConfirmReplacingSavedResults(const std::string& path, ResultImage saving, const ReplacedResults& replaced);

// After a save that replaced them: those images count as made and not
// saved again (state 1, no name, no size), so leaving asks about them and
// no print or report names the replaced file as theirs.
void ForgetReplacedResults(nv2::PassResults& results, const ReplacedResults& replaced);
