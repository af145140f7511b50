// Version 2's parameter-set files (.prm) as version 2 reads them.
#include "CFixedText.h"
#include "FuzzTarget.h"
#include "ParameterRecord.h"
#include "ParameterSetFiles.h"

NV_FUZZ_TARGET(nv2_parameter_set)
{
    nv2::CFixedText<100> description;
    nv2::ParameterRecord params;
    if (nv2::ParseParameterSetFile(data, size, description, params)) {
        // Adjusted before the rebuild, so the bytes written carry the clamped record, not the one
        // read.
        params.ClampToRanges();
        params.ResetLevels();
        const std::vector<std::uint8_t> again = nv2::BuildParameterSetFile(description, params);
        nv2::ParameterRecord back;
        // Neither the result nor back is compared with params; this reread fails only by a crash
        // or a sanitizer report.
        nv2::ParseParameterSetFile(again.data(), again.size(), description, back);
    }
    return 0;
}
