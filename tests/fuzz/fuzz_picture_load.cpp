// The noise pattern and the material picture (CPatternImage,
// CMaterialImage), and the material picture made from a pattern.
#include "CMaterialImage.h"
#include "CPatternImage.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <memory>

NV_FUZZ_TARGET(picture_load)
{
    const std::string path = NvFuzzFile("picture.bmp", data, size);
    // The pictures live from one input to the next (a quarter megabyte
    // each); a load that fails leaves them as they were, one that succeeds
    // replaces them whole.
    static auto pattern = std::make_unique<CPatternImage>();
    pattern->Load(path);
    static auto material = std::make_unique<CMaterialImage>();
    material->Load(path);
    const float colours[6] = {120.0f, 90.0f, 60.0f, 30.0f, 20.0f, 10.0f};
    material->Synthesize(path, colours, 7u);
    return 0;
}
