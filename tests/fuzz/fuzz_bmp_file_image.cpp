// BMP row files (CBmpFileImage): the header read, the checked open and row
// reads, the histogram counted from the file, the whole-image load and the
// one-bit expansion.
#include "CBmpFileImage.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <cstdint>
#include <vector>

NV_FUZZ_TARGET(bmp_file_image)
{
    const std::string path = NvFuzzFile("image.bmp", data, size);
    bool ok = false;
    CBmpFileImage image(path, ok);
    if (ok && image.Open()) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(image.GetRowStride()));
        for (int r : {0, image.Height() / 2, image.Height() - 1}) image.ReadRow(row.data(), r);
        image.Close();
        std::int32_t histogram[256];
        image.CountLevels(histogram, sizeof histogram, true);
    }
    CBmpFileImage whole(path);
    if (whole.LoadToMemory(path, 0)) {
        std::int32_t histogram[256];
        whole.CountLevels(histogram, sizeof histogram, false);
        CBmpFileImage expanded(path);
        expanded.LoadAndExpand(whole);
    }
    // The same bytes behind a prefix, as a reader at an offset finds them.
    CBmpFileImage shifted(path);
    shifted.LoadToMemory(path, size > 0 ? data[0] % 16 : 0);
    return 0;
}
