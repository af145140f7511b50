// Photographs (TIFF, JPEG, PNG, BMP) through the codecs: the header look,
// the structure checks, the decode at the file's depth and at 32 bits, and
// what the import does with a decoded picture (scale, mirror, rows).
#include "CCodecImage.h"
#include "CImageDecoder.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ImageFileChecks.h"

#include <cstdint>

NV_FUZZ_TARGET(photo_import)
{
    NvFuzzQuietQt();
    const std::string path = NvFuzzFile("photo.img", data, size);
    CImageDecoder decoder(path);
    // Small limits keep a fuzzer within its memory; the check is the same.
    decoder.SetAllocationLimitMB(64);
    CImageFileInfo info;
    if (!decoder.ReadInfo(info)) return 0;
    CheckImageFile(path, info.format);
#if defined(NV_FUZZ_LIBFUZZER)
    // Qt converts and scales pictures of more than 65536 pixels on worker
    // threads of a pool of its own, which outlive the input; the leak check
    // at the end of a fuzzing run then fails to stop them now and then. The
    // fuzzer decodes smaller pictures only (the decoders are the same); the
    // replay of the corpus decodes every picture.
    if (static_cast<std::int64_t>(info.width) * info.height > 65536) return 0;
#endif
    // The import reads at 32 bits; the export reads the session's own files
    // at their depth, every other input here.
    CCodecImage image;
    if ((size == 0 || (data[size - 1] & 1)) && decoder.Read(image, 0)) {
        image.Mirror(true, false);
        std::uint8_t table[1024];
        image.GetColorTable(table, 256);
    }
    CCodecImage wide;
    if (decoder.Read(wide, 32)) {
        if (static_cast<std::int64_t>(wide.Width()) * wide.Height() <= 4096) wide.Scale(wide.Width() + 3, wide.Height() + 2);
        // About half the rows, as a session's stored size may ask of a tall
        // photograph.
        wide.Scale(wide.Width(), (wide.Height() + 1) / 2);
        wide.Scale(7, 5);
        for (int r = 0; r < wide.Height(); ++r) (void)wide.StoredRow(r)[0];
    }
    return 0;
}
