// The materials database (nv.mtl): types, materials, their picture names
// and DATA texts; each material's parameter set decoded from its DATA then
// goes through every stage computation.
#include "CMaterial.h"
#include "CParameterSet.h"
#include "FuzzStages.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <string>
#include <vector>

NV_FUZZ_TARGET(materials_db)
{
    const std::string path = NvFuzzFile("nv.mtl", data, size);
    CMaterial material(path);
    material.GetFileVersion();
    material.LoadDefaultMaterial(1);
    std::vector<std::string> types;
    material.GetTypeList(types);
    int loads = 0;
    for (const std::string& type : types) {
        for (int nDefault : {0, 1}) {
            std::vector<std::string> names;
            material.GetMaterialList(names, type, nDefault);
            for (const std::string& name : names) {
                if (++loads > 4) return 0;
                CMaterial m(path);
                if (!m.LoadInType(type, name, nDefault)) continue;
                m.GetImagePath("/program/Material");
                std::string n, t, image, version;
                m.GetMaterialInfo(name, n, t, image, version, type);
                CParameterSet set;
                if (set.FromBase64(m.m_strData)) NvFuzzRunStages(set);
            }
        }
    }
    return 0;
}
