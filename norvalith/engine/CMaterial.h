// One engraving material as kept in the materials database nv.mtl: its
// type (the group it is listed under), name, version text, picture file
// name, default parameter set as Base64 text (DATA) and the BMP text that is
// carried along. Texts are Windows-1252 bytes as in the file.
//
// Like machines, a material can exist as a factory entry (DEFAULT "1") and
// a user entry (DEFAULT "0").
#pragma once

#include <string>
#include <vector>

class CMaterial {
public:
    CMaterial();
    explicit CMaterial(std::string databasePath);

    // Reads the material m_strName with that DEFAULT value (the first such
    // material of the first type that holds one) from the database at
    // m_strPath. DATA and BMP keep their previous texts when the entry has
    // no such element. False (record unchanged) when the file cannot be read
    // or holds no such material.
    bool Load(int nDefault);
    // Sets the name, then Load; on false only the name has changed.
    bool LoadByName(const std::string& name, int nDefault);
    // The first factory material of the first type: its entry with DEFAULT
    // nDefault, else its entry with the other DEFAULT value.
    bool LoadDefaultMaterial(int nDefault);

    // Types in file order; empty when the file cannot be read.
    void GetTypeList(std::vector<std::string>& types) const;
    // Materials of the first type of that name with that DEFAULT value.
    void GetMaterialList(std::vector<std::string>& names, const std::string& type, int nDefault) const;

    // The picture's name reduced to a plain file name: whatever folders the
    // database text names are dropped, and "", "." and ".." give "".
    std::string GetImageFileName() const;
    // The picture's path inside the given Material folder; empty when the
    // material names no usable picture.
    std::string GetImagePath(const std::string& materialFolder) const;

    std::string m_strType;
    std::string m_strName;
    std::string m_strVersion;
    std::string m_strImage;
    std::string m_strData;
    std::string m_strBmp;
    std::string m_strPath;
};

// A file name from outside (a database, a session file) as a plain name
// without any folder part; "" for names that are no file name.
std::string NvPlainFileName(const std::string& name);
