// Version 2's material data files (MATERIAL/<stem>.DAT): the material
// record and its default parameter record, clamped as the program takes them.
#include "FuzzTarget.h"
#include "MaterialFiles.h"

NV_FUZZ_TARGET(nv2_material_file)
{
    nv2::MaterialRecord material;
    nv2::ParameterRecord params;
    nv2::ParseMaterialFile(data, size, "MATERIAL/cherry.dat", &material, &params);
    nv2::ParseMaterialFile(data, size, "MATERIAL/cherry.dat", &material, nullptr);
    return 0;
}
