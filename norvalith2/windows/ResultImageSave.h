// Writing one of the results window's images to a BMP file the user named:
// a copy of the original (8 bits, its own palette), the engraved image as
// one bit per pixel (black where the laser burns, white elsewhere,
// optionally flipped left to right) or the burn simulation (24 bits). The
// headers come from the source image's; the resolution is the session's.
//
// The file is written beside its target under a temporary name and moved
// over the target only when every row is written, so a failed save keeps
// whatever file was there.
#pragma once

#include <cstdint>
#include <string>

namespace nv2 {
class CImageSlotStore;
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
// error.
bool WriteResultImage(nv2::CImageSlotStore& store, const ResultSaveRequest& request, std::int64_t& fileSize);

// Whether two paths name the same file: by the file itself when both exist
// (links, "..", another spelling), else by their normal forms compared
// without regard to case.
bool SameFile(const std::string& a, const std::string& b);
