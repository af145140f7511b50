// Reads photographs: TIFF, JPEG, PNG and Windows Bitmap files, recognised
// by their content whatever their extension.
//
// ReadInfo looks at the header only; Read decodes the whole picture into a
// CCodecImage at the depth that keeps what the file holds:
//   one-bit files              -> 1 bit with the file's two colours
//   palette and grey files     -> 8 bits with the file's table (grey ramp
//                                 for grey files, 16-bit grey narrowed)
//   colour without alpha       -> 24 bits, or 32 bits for a 32-bit BMP
//   colour with alpha          -> 32 bits, the alpha in the fourth byte
// Orientation tags are not applied: the pixels come as stored.
//
// Before any pixel memory is taken the picture's size is checked against
// the allocation limit (2 GiB unless set), which is large enough for
// engraving-size photographs of several hundred megapixels; a larger
// picture is refused with its own message instead of running the machine
// out of memory. Truncated and corrupt files are refused with a message that
// names the cause (ImageFileChecks looks at the file's structure before the
// decoder is handed it); nothing is half-read. Where a format cannot tell
// whether its data were cut (a JPEG without its end marker) the picture is
// read and WarningText says it may be incomplete; a TIFF file of several
// pages gives its first page, and WarningText says so. BMP files stored top
// row first are read like any other. The pixels a run-length coded BMP does
// not give (its codes end the picture, or a row, early, or jump over them)
// come as the first colour of its table, as in a blank bitmap.
#pragma once

#include "CCodecImage.h"

#include <cstdint>
#include <string>

class CProgressSink;

struct CImageFileInfo {
    std::string format;        // "bmp", "jpeg", "png" or "tiff"
    int width = 0;
    int height = 0;
    // Bits per pixel of the file's pixel format, as the import reports it:
    // 1, 4, 8; 16 for 16-bit grey and 16-bit colour; 24 for colour without
    // alpha (32 for a 32-bit BMP); 32 with alpha; 48 and 64 for 16-bit
    // samples without and with alpha. 0 when the format is none of these.
    int bitsPerPixel = 0;
};

class CImageDecoder {
public:
    static constexpr int kDefaultAllocationLimitMB = 2048;

    explicit CImageDecoder(std::string path);

    // The largest decoded picture accepted, in MiB (at least 1).
    void SetAllocationLimitMB(int megabytes);
    int AllocationLimitMB() const { return m_nLimitMB; }
    // Where Read reports how much of the file the decoder has read, per
    // mille (each position once), and asks whether to go on: once the
    // sink's cancel request is set the decoder reads no more and Read fails
    // (Stopped() then true). Null: no reports. The sink is called on the
    // thread that runs Read.
    void SetProgress(CProgressSink* progress) { m_pProgress = progress; }
    // The last Read ended on the sink's cancel request.
    bool Stopped() const { return m_bStopped; }

    // Format, size and source depth from the header.
    bool ReadInfo(CImageFileInfo& info);
    // The whole picture; image is left unchanged on failure. The image's
    // SourceBitsPerPixel is the info's bitsPerPixel. depth 0 keeps the
    // file's depth as above; 32 delivers 32 bits per pixel straight away.
    bool Read(CCodecImage& image, int depth = 0);

    // Why the last call failed ("" after a success).
    const std::string& ErrorText() const { return m_strError; }
    // What the user should know about a picture that was read ("" when
    // nothing): that it may be incomplete, or that only its first page was
    // read.
    const std::string& WarningText() const { return m_strWarning; }
    // The last Read gave a picture that may be incomplete (its file may be
    // cut or damaged): WarningText says why. A reader with no one to ask
    // (the command line) refuses such a picture.
    bool MayBeIncomplete() const { return m_bMayBeIncomplete; }

private:
    bool Fail(const std::string& why);

    std::string m_strPath;
    std::string m_strError;
    std::string m_strWarning;
    bool m_bMayBeIncomplete = false;
    int m_nLimitMB = kDefaultAllocationLimitMB;
    CProgressSink* m_pProgress = nullptr;
    bool m_bStopped = false;
};
