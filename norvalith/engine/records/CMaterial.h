// One engraving material as kept in the materials database nv.mtl: its
// type (the group it is listed under), name, version text, picture file
// name, default parameter set as Base64 text (DATA) and the BMP text that is
// carried along. Texts are Windows-1252 bytes as in the file; type, name,
// version and picture name come in as a name keeps them (NvNameText), the
// DATA text as coded data keeps it (NvCodedDataText), and a material is
// found by its names so kept, whether the names asked for are given so or
// as the file holds them. SaveData leaves the names in the file as they are.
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
    // Sets the name (as a name keeps it), then Load; on false only the name
    // has changed.
    bool LoadByName(const std::string& name, int nDefault);
    // The first factory material of the first type: its entry with DEFAULT
    // nDefault, else its entry with the other DEFAULT value.
    bool LoadDefaultMaterial(int nDefault);

    // Load restricted to the MATERIAL-TYPE named type: the first material of
    // that name and DEFAULT value in the first such type. Same results as
    // Load otherwise; on false nothing has changed.
    bool LoadInType(const std::string& type, const std::string& name, int nDefault);

    // Types in file order; empty when the file cannot be read.
    void GetTypeList(std::vector<std::string>& types) const;
    // Materials of the first type of that name with that DEFAULT value.
    void GetMaterialList(std::vector<std::string>& names, const std::string& type, int nDefault) const;

    // Replaces the DATA and BMP elements of the material of that name and
    // DEFAULT value in the type m_strType: every DATA and BMP child is
    // removed, then a DATA element with the data text and a BMP element with
    // the bmp text are appended last, in that order; other children stay.
    // The file is saved through a temporary file. False, file unchanged,
    // when it cannot be read or written or holds no such material.
    bool SaveData(const std::string& name, const std::string& data, const std::string& bmp, int nDefault);
    // The same; on false why tells the user the cause as a sentence (the
    // file cannot be read, holds no such entry, or the write's cause: "The
    // disk is full.").
    bool SaveData(const std::string& name, const std::string& data, const std::string& bmp, int nDefault,
                  std::string& why);

    // The VERSION attribute of the database's NORVALITH-MATERIALS element,
    // blanks trimmed; empty when missing.
    std::string GetFileVersion() const;

    // Name, type, picture name and version of the first material of that
    // name, whatever its DEFAULT value, in the first type that holds one
    // (only in the types named inType when it is not empty). False, all four
    // texts empty, when there is none or the file cannot be read.
    bool GetMaterialInfo(const std::string& name, std::string& outName, std::string& outType,
                         std::string& outImage, std::string& outVersion,
                         const std::string& inType = std::string()) const;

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

private:
    bool LoadFrom(const std::string* type, int nDefault);
};

// A file name from outside (a database, a session file) as a plain name
// without any folder part; "" for names that are no file name.
std::string NvPlainFileName(const std::string& name);
