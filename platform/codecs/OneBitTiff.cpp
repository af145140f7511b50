#include "OneBitTiff.h"

#include "NvFile.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The raw bytes a strip holds at most (a strip holds one row at least).
constexpr std::int64_t kStripBytes = 64 * 1024;

bool Fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}

// The temporary file of a save as libtiff's file: libtiff reads, writes and
// seeks through the descriptor, which stays the save's (closing the TIFF
// leaves it open for the commit). Keeps the error number of the first
// transfer that failed, so a full disk is told as such, and libtiff's first
// message, which then goes nowhere else.
struct CTiffFile {
    int fd = -1;
    int error = 0;
    std::string message;

    static tmsize_t Read(thandle_t h, void* data, tmsize_t size)
    {
        auto* f = static_cast<CTiffFile*>(h);
        for (;;) {
            const ssize_t n = ::read(f->fd, data, static_cast<std::size_t>(size));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) f->Failed(errno);
            return n;
        }
    }
    static tmsize_t Write(thandle_t h, void* data, tmsize_t size)
    {
        auto* f = static_cast<CTiffFile*>(h);
        tmsize_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::write(f->fd, static_cast<const char*>(data) + done, static_cast<std::size_t>(size - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                f->Failed(n < 0 ? errno : ENOSPC);
                return -1;
            }
            done += n;
        }
        return done;
    }
    static toff_t Seek(thandle_t h, toff_t offset, int whence)
    {
        auto* f = static_cast<CTiffFile*>(h);
        const off_t at = ::lseek(f->fd, static_cast<off_t>(offset), whence);
        if (at < 0) {
            f->Failed(errno);
            return static_cast<toff_t>(-1);
        }
        return static_cast<toff_t>(at);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h)
    {
        struct stat st {};
        return ::fstat(static_cast<CTiffFile*>(h)->fd, &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
    }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}

    // libtiff's errors: the first is kept for the message of the failed
    // save. Warnings say nothing the save needs. Either way the message is
    // handled here and libtiff prints nothing.
    static int OnError(TIFF*, void* h, const char*, const char* format, va_list args)
    {
        auto* f = static_cast<CTiffFile*>(h);
        if (f->message.empty()) {
            char text[512];
            std::vsnprintf(text, sizeof text, format, args);
            f->message = text;
        }
        return 1;
    }
    static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    void Failed(int cause)
    {
        if (error == 0) error = cause;
    }
};

}  // namespace

bool SaveOneBitTiff(const CCodecImage& image, const std::string& path, bool lzw, std::string* error)
{
    if (image.IsNull() || image.BitsPerPixel() != 1) return Fail(error, "There is no one-bit image to write.");
    const int width = image.Width();
    const int height = image.Height();
    const auto rowBytes = static_cast<std::size_t>((static_cast<std::int64_t>(width) + 7) / 8);
    const int rest = width % 8;
    const int rowsPerStrip = static_cast<int>(
        std::clamp<std::int64_t>(kStripBytes / static_cast<std::int64_t>(rowBytes), 1, height));

    // White is zero when the first colour is white.
    std::uint8_t table[8] = {};
    image.GetColorTable(table, 2);
    const bool whiteIsZero = table[0] == 255 && table[1] == 255 && table[2] == 255;
    // Dots per centimetre when both are whole, else whole dots per inch:
    // either way whole numbers, which the file holds exactly.
    const int dpmX = std::max(0, image.DotsPerMeterX()), dpmY = std::max(0, image.DotsPerMeterY());
    const bool perCentimetre = dpmX % 100 == 0 && dpmY % 100 == 0;
    const int resolutionX = perCentimetre ? dpmX / 100 : std::max(0, image.DpiX());
    const int resolutionY = perCentimetre ? dpmY / 100 : std::max(0, image.DpiY());

    CAtomicFile file(path);
    if (!file.Open())
        return Fail(error, "The file \"" + path + "\" cannot be created: " + NvWriteFailureText(file.Error()) + ".");
    CTiffFile target;
    target.fd = file.Handle();
    using COptions = std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)>;
    const COptions options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) {
        file.Discard();
        return Fail(error, "The image cannot be written to \"" + path + "\": " + NvWriteFailureText(ENOMEM) + ".");
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CTiffFile::OnError, &target);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), CTiffFile::OnWarning, &target);
    // Little-endian, classic TIFF.
    TIFF* tif = TIFFClientOpenExt(path.c_str(), "wl", &target, CTiffFile::Read, CTiffFile::Write, CTiffFile::Seek,
                                  CTiffFile::Close, CTiffFile::Size, CTiffFile::Map, CTiffFile::Unmap, options.get());

    bool written = tif && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
                   TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
                   TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                   TIFFSetField(tif, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE) &&
                   TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                                whiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK) &&
                   TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                   TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                   TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rowsPerStrip)) &&
                   TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(resolutionX)) &&
                   TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(resolutionY)) &&
                   TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, perCentimetre ? RESUNIT_CENTIMETER : RESUNIT_INCH);

    // The rows top first, strip by strip, each with the bits after its last
    // pixel clear.
    std::vector<std::uint8_t> strip(rowBytes * static_cast<std::size_t>(rowsPerStrip));
    for (int top = 0, index = 0; written && top < height; top += rowsPerStrip, ++index) {
        const int rows = std::min(rowsPerStrip, height - top);
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* row = strip.data() + static_cast<std::size_t>(y) * rowBytes;
            std::memcpy(row, image.StoredRow(height - 1 - (top + y)), rowBytes);
            if (rest) row[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - rest));
        }
        const auto size = static_cast<tmsize_t>(rowBytes * static_cast<std::size_t>(rows));
        written = TIFFWriteEncodedStrip(tif, static_cast<std::uint32_t>(index), strip.data(), size) == size;
    }
    // The directory goes after the strips; the file then has one page.
    written = written && TIFFWriteDirectory(tif);
    if (tif) TIFFClose(tif);

    if (!written || target.error != 0) {
        file.Discard();
        std::string cause;
        if (target.error != 0) cause = NvWriteFailureText(target.error);
        else if (!target.message.empty()) cause = target.message;
        else cause = NvWriteFailureText(EIO);
        return Fail(error, "The image cannot be written to \"" + path + "\": " + cause + ".");
    }
    if (!file.Commit())
        return Fail(error, "The file \"" + path + "\" cannot be written: " + NvWriteFailureText(file.Error()) + ".");
    return true;
}
