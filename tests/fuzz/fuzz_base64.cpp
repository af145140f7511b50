// The Base64 coder (the materials database's DATA texts) and a parameter
// set decoded from such a text, which then goes through every stage
// computation.
#include "CBase64Coder.h"
#include "CParameterSet.h"
#include "FuzzStages.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

NV_FUZZ_TARGET(base64)
{
    const std::string text = NvFuzzText(data, size);
    CBase64Coder coder;
    coder.Decode(text.data(), static_cast<std::uint32_t>(text.size()));
    const std::uint32_t n = coder.GetDecodedLength();
    if (n > coder.GetDecodedCapacity()) __builtin_trap();
    CBase64Coder back;
    back.Encode(coder.GetDecoded(), n);
    CParameterSet set;
    if (set.FromBase64(text)) NvFuzzRunStages(set);
    return 0;
}
