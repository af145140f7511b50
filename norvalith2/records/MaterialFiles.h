// The two material files the program reads and never writes:
//
// MATERIAL/MATERIAL.LST, the catalogue: Integer C, then C times a category
// (fixed text 20, Integer M) followed by its M materials (fixed text 40 as
// shown, fixed text 8 file stem).
//
// MATERIAL/<stem>.DAT, one per material: a packed MaterialRecord (300
// bytes) followed by the material's default ParameterRecord (118 bytes),
// 418 bytes in all.
//
// The writers are for the data generator and tests.
#pragma once

#include "CFileReport.h"
#include "MaterialRecord.h"
#include "ParameterRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nv2 {

// One line of the material lists: a category, an indented material
// ("   " + name, with its stem) or the blank line before a category.
struct MaterialListEntry {
    std::string Text;
    std::string Stem;     // empty for category and blank lines

    bool operator==(const MaterialListEntry&) const = default;
};

constexpr std::size_t kMaterialFileSize = MaterialRecord::kSize + ParameterRecord::kSize;   // 418

// The catalogue into list (replaced). A missing or empty catalogue gives an
// empty list (status Missing); a damaged one keeps the entries of the
// complete records before the damage (status Damaged). Each comes with a
// message naming the file.
CFileReport LoadMaterialCatalogue(const std::string& path, std::vector<MaterialListEntry>& list);
CFileReport ParseMaterialCatalogue(const std::uint8_t* data, std::size_t size, std::vector<MaterialListEntry>& list);

// A catalogue as the data generator describes it.
struct MaterialCategory {
    std::string name;
    struct Item {
        std::string name;
        std::string stem;
    };
    std::vector<Item> materials;
};
std::vector<std::uint8_t> BuildMaterialCatalogue(const std::vector<MaterialCategory>& categories);

// Reads a material data file. It must be exactly 418 bytes and every
// Single of both records within its range (SinglesInRange); otherwise
// nothing changes and the report says why: a file that is not there does
// not exist (Missing), one that cannot be read could not be read
// (Unreachable), a wrong one is damaged. Either output may be null (a
// session or parameter-set load reads only the material record).
CFileReport ReadMaterialFile(const std::string& path, MaterialRecord* material, ParameterRecord* params);
CFileReport ParseMaterialFile(const std::uint8_t* data, std::size_t size, const std::string& path,
                              MaterialRecord* material, ParameterRecord* params);
std::vector<std::uint8_t> BuildMaterialFile(const MaterialRecord& material, const ParameterRecord& params);

}  // namespace nv2
