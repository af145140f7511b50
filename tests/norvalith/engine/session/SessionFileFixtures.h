// Session files built by hand, field by field, for the reader tests: the
// current layout ("NVS3.01XX") and the older one ("NV3.00   "). Every
// field can be set, and the image block can claim sizes its data do not
// have, so damaged files are easy to make.
#pragma once

#include "CArchive.h"
#include "NvBytes.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Builds session files as byte vectors in memory. A test changes members of SSessionFields or
// SLegacySessionFields and calls Build, which appends each value in file order to a local
// CFileBytes and returns the bytes. Both layouts take their image block from SImageFields. Nothing
// is checked or aligned on the way, so the order of the calls is the file format: one call moved
// or left out shifts every field behind it.
class CFileBytes {
public:
    void Raw(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        // An empty vector may pass a null pointer with n 0; that is an empty range, and nothing is
        // appended.
        bytes.insert(bytes.end(), b, b + n);
    }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    void U32(std::uint32_t v)
    {
        std::uint8_t b[4];
        nv::PutU32(b, v);
        Raw(b, 4);
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void U64(std::uint64_t v)
    {
        // The low half goes first: 0x100000002 is written as the 32-bit values 2 and then 1.
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void F32(float v)
    {
        std::uint8_t b[4];
        nv::PutF32(b, v);
        Raw(b, 4);
    }
    void Text(const std::string& s)
    {
        // Only this length tells where the text ends: no terminator follows, and zero bytes inside
        // the string are kept.
        CArchive::EncodeStringLength(bytes, s.size());
        Raw(s.data(), s.size());
    }
    std::vector<std::uint8_t> bytes;
};

// The image block: fields 30 to 44 of the current layout, 2 to 16 of the
// older one (with the reserved bytes between the sizes and the chunk size).
struct SImageFields {
    std::string name = "C:\\photos\\tree.png";
    std::uint32_t origFileSize = 5000;
    // X and Y differ by one, so a reader that swaps them gives a visibly wrong result.
    std::int32_t origDpiX = 300, origDpiY = 301, origWidth = 640, origHeight = 480;
    std::string extension = "png";
    std::int32_t dpiX = 150, dpiY = 151, width = 320, height = 240;
    std::uint32_t chunkSize = 102400;     // 0: no data follow
    std::vector<std::uint8_t> data;       // count and remainder follow from it...
    std::optional<std::uint32_t> count;   // ...unless given
    std::optional<std::uint64_t> remainder;

    // Kept apart from PutData because the older layout puts 1024 zero bytes between the two parts.
    void PutFacts(CFileBytes& f) const
    {
        f.Text(name);
        f.U32(origFileSize);
        f.I32(origDpiX);
        f.I32(origDpiY);
        f.I32(origWidth);
        f.I32(origHeight);
        f.Text(extension);
        f.I32(dpiX);
        f.I32(dpiY);
        f.I32(width);
        f.I32(height);
    }
    void PutData(CFileBytes& f) const
    {
        f.U32(chunkSize);
        // With chunk size 0 the block ends here, and count, remainder and data are left out even
        // when a test has set them.
        if (chunkSize == 0) return;
        // The division uses 102400 whatever chunkSize says: 250000 bytes give count 2 and
        // remainder 45200. A count or remainder set by the test changes only the claim, since all
        // of data is still written.
        f.U32(count.value_or(static_cast<std::uint32_t>(data.size() / 102400)));
        f.U64(remainder.value_or(data.size() % 102400));
        f.Raw(data.data(), data.size());
    }
};

struct SSessionFields {
    char signature[10] = {'N', 'V', 'S', '3', '.', '0', '1', 'X', 'X', 0};
    std::string make = "Corvo", model = "C1", machineVersion = "v9";
    float maxSpeed = 33.5f, turnTime = 0.07f, spotSize = 0.004f;
    std::int32_t dpi = 600;
    float power = 45.0f;
    std::string materialType = "Wood", materialName = "Oak", materialVersion = "1.1", materialImage = "Oak.bmp";
    std::string materialData = "QUJD";
    // The parentheses matter: they make 444 zero bytes, where braces would mean a list of two
    // values. Build writes no length for them, so another size moves all later fields.
    std::vector<std::uint8_t> params = std::vector<std::uint8_t>(444, 0);
    std::int32_t lowerPanel = 1, split1 = 1, zoomSlider = 17;
    // The last byte, 0xE9, is not valid UTF-8 on its own; Text writes it unchanged.
    std::string comments = "Line 1\r\nCaf\xe9";
    std::int32_t split2 = 1, autoPreview = 1, maximizePower = 0, interactive = 1, hideLowerPanel = 1;
    std::int32_t imported = 1, showProgress = 0, saveImage = 1, showMirror = 1;
    SImageFields image;
    std::vector<std::uint8_t> rawMake;     // replaces the make field's bytes when not empty

    std::vector<std::uint8_t> Build() const
    {
        CFileBytes f;
        f.Raw(signature, sizeof signature);
        // The raw bytes also replace the length prefix, so a test can claim a longer text than
        // follows.
        if (rawMake.empty()) f.Text(make); else f.Raw(rawMake.data(), rawMake.size());
        f.Text(model);
        f.Text(machineVersion);
        f.F32(maxSpeed);
        f.F32(turnTime);
        f.F32(spotSize);
        f.I32(dpi);
        f.F32(power);
        f.Text(materialType);
        f.Text(materialName);
        f.Text(materialVersion);
        f.Text(materialImage);
        f.Text(materialData);
        f.Raw(params.data(), params.size());
        f.Zeros(1024);
        f.I32(lowerPanel);
        f.I32(split1);
        f.I32(zoomSlider);
        f.Text(comments);
        f.I32(split2);
        f.I32(autoPreview);
        f.I32(maximizePower);
        f.I32(interactive);
        f.I32(hideLowerPanel);
        f.I32(imported);
        f.I32(showProgress);
        f.I32(saveImage);
        f.I32(showMirror);
        // With saveImage 0 the file ends after showMirror.
        if (saveImage) {
            image.PutFacts(f);
            image.PutData(f);
        }
        return f.bytes;
    }
};

struct SLegacySessionFields {
    SImageFields image;
    std::int32_t split = 1, autoPreview = 1, maximizePower = 0, unused = 99, hideLowerPanel = 1;
    std::int32_t imported = 1, showProgress = 0, zoomSlider = 23;
    std::string make = "Corvo", model = "Generic C1";
    float power = 77.0f;
    std::string materialType = "Wood", materialName = "Oak", materialVersion = "0.9", materialImage = "old.bmp";
    std::vector<std::uint8_t> params = std::vector<std::uint8_t>(444, 0);
    std::string comments = "old comments";

    std::vector<std::uint8_t> Build() const
    {
        CFileBytes f;
        const char signature[10] = {'N', 'V', '3', '.', '0', '0', ' ', ' ', ' ', 0};
        f.Raw(signature, sizeof signature);
        image.PutFacts(f);
        f.Zeros(1024);
        // No flag guards the image here, unlike saveImage in the current layout; with chunkSize 0,
        // split follows the chunk size directly.
        image.PutData(f);
        f.I32(split);
        f.I32(autoPreview);
        f.I32(maximizePower);
        f.I32(unused);
        f.I32(hideLowerPanel);
        f.I32(imported);
        f.I32(showProgress);
        f.I32(zoomSlider);
        f.Zeros(256);
        f.Text(make);
        f.Text(model);
        f.F32(power);
        f.Text(materialType);
        f.Text(materialName);
        f.Text(materialVersion);
        f.Text(materialImage);
        f.Raw(params.data(), params.size());
        f.Text(comments);
        return f.bytes;
    }
};
