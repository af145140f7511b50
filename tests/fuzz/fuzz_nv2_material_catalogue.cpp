// Version 2's material catalogue (MATERIAL/MATERIAL.LST).
#include "FuzzTarget.h"
#include "MaterialFiles.h"

#include <vector>

NV_FUZZ_TARGET(nv2_material_catalogue)
{
    std::vector<nv2::MaterialListEntry> list;
    nv2::ParseMaterialCatalogue(data, size, list);
    return 0;
}
