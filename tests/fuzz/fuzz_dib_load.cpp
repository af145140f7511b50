// In-memory image loads of BMP files (CDibImage): the header check, the
// fitted load streamed through the resampler (shrunk and enlarged, colour
// and grey) and regions of a file kept open.
#include "CDibImage.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

NV_FUZZ_TARGET(dib_load)
{
    const std::string path = NvFuzzFile("image.bmp", data, size);
    DibHeaderBlock header;
    if (!CDibImage::ReadBmpHeader(path, header)) return 0;
    CDibImage image;
    image.LoadBmpFile(path, 5, 3, false);
    image.LoadBmpFile(path, 37, 29, true);
    if (header.info.width > 0 && header.info.height > 0)
        image.LoadBmpFile(path, header.info.width, header.info.height, false);
    CDibImage region;
    if (region.OpenBmpFile(path)) {
        const int w = header.info.width, h = header.info.height;
        region.LoadRegion(w / 4, h / 3, w - 1, h, 6, 4, true);
        region.LoadRegion(w, 0, 0, h, 11, 13, false);
    }
    if (!image.IsEmpty()) {
        std::int32_t bins[256];
        image.GetHistogram(bins, 256);
        image.MakeGray();
    }
    return 0;
}
