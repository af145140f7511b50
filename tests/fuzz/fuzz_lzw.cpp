// The LZW coder's expansion (embedded session images), from memory and
// from a file, and a round trip of what it expanded.
#include "CLzwCoder.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <vector>

NV_FUZZ_TARGET(lzw)
{
    const std::vector<std::uint8_t> in(data, data + size);
    std::vector<std::uint8_t> out;
    CLzwCoder coder;
    if (coder.Expand(in, out)) {
        std::vector<std::uint8_t> coded, again;
        CLzwCoder round;
        if (round.Compress(out, coded) && CLzwCoder().Expand(coded, again) && again != out) __builtin_trap();
    }
    const std::string path = NvFuzzFile("coded.lzw", data, size);
    CLzwCoder().ExpandFile(path, NvFuzzFolder() + "/expanded.bin");
    return 0;
}
