/*
 * Finds, reads and rewrites the entries of a materials database, an XML file in which type
 * elements hold material elements. An entry is picked by its name and its DEFAULT number, and in
 * some searches by its type as well. Each load, list or save parses the file at m_strPath anew, so
 * no document is kept between calls. The loads end in LoadFrom, which copies the found entry into
 * the record. SaveData goes the other way and needs the record's type set beforehand, as a
 * successful load does.
 */
#include "CMaterial.h"

#include "NvFile.h"
#include "NvNameText.h"
#include "NvXml.h"

#include <vector>

namespace {

const char kMaterialsRoot[] = "NORVALITH-MATERIALS";

// A name of the file (type, name, version, picture name) as a name keeps it.
std::string NameAttr(const TiXmlElement* e, const char* attribute)
{
    return NvNameText(NvXmlAttrText(e, attribute));
}

// Types and materials are found by their names as a name keeps them, so a
// name given as the file holds it and one given as the program keeps it
// find the same entry.
bool IsMaterial(const TiXmlElement* m, const std::string& name, int nDefault)
{
    return NvXmlIs(m, "MATERIAL") && NameAttr(m, "NAME") == NvNameText(name) && NvXmlAttrInt(m, "DEFAULT") == nDefault;
}

bool IsType(const TiXmlElement* t, const std::string& type)
{
    return NvXmlIs(t, "MATERIAL-TYPE") && NameAttr(t, "NAME") == NvNameText(type);
}

// The first MATERIAL of that name and DEFAULT value in the first type that
// holds one; with a type name only types of that name are searched.
TiXmlElement* FindMaterial(TiXmlElement* root, const std::string* type, const std::string& name, int nDefault,
                           TiXmlElement** typeOut)
{
    // A null root skips the loop and gives null, so callers may pass the result of the root lookup
    // unchecked. When several types share the wanted name, the search goes on to the next of them
    // if the first lacks the material.
    for (TiXmlElement* t = root ? root->FirstChildElement() : nullptr; t; t = t->NextSiblingElement()) {
        if (!NvXmlIs(t, "MATERIAL-TYPE")) continue;
        if (type && !IsType(t, *type)) continue;
        for (TiXmlElement* m = t->FirstChildElement(); m; m = m->NextSiblingElement()) {
            if (!IsMaterial(m, name, nDefault)) continue;
            if (typeOut) *typeOut = t;
            return m;
        }
    }
    return nullptr;
}

}  // namespace

std::string NvPlainFileName(const std::string& name)
{
    // Keeps what follows the last slash, backslash or colon: "C:\pics\oak.bmp" gives "oak.bmp",
    // and "pics/" gives an empty name.
    std::size_t cut = name.find_last_of("/\\:");
    std::string plain = cut == std::string::npos ? name : name.substr(cut + 1);
    // These two name folders, not files; as an empty name they make GetImagePath return no path.
    if (plain == "." || plain == "..") return std::string();
    return plain;
}

CMaterial::CMaterial() = default;

CMaterial::CMaterial(std::string databasePath) : m_strPath(std::move(databasePath)) {}

bool CMaterial::Load(int nDefault)
{
    return LoadFrom(nullptr, nDefault);
}

bool CMaterial::LoadInType(const std::string& type, const std::string& name, int nDefault)
{
    // The load runs on a copy that carries the database path along, so a failure leaves this
    // record, its name included, as it was.
    CMaterial fresh(*this);
    fresh.m_strName = NvNameText(name);
    if (!fresh.LoadFrom(&type, nDefault)) return false;
    *this = std::move(fresh);
    return true;
}

// A null type searches all types for m_strName. Fields are assigned only once the entry is found,
// so a false return leaves them untouched.
bool CMaterial::LoadFrom(const std::string* type, int nDefault)
{
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return false;
    TiXmlElement* root = NvXmlRoot(doc, kMaterialsRoot);
    if (!root || !root->FirstChild()) return false;

    TiXmlElement* holder = nullptr;
    TiXmlElement* m = FindMaterial(root, type, m_strName, nDefault, &holder);
    if (!m) return false;
    m_strName = NameAttr(m, "NAME");
    m_strVersion = NameAttr(m, "VERSION");
    m_strImage = NameAttr(m, "IMAGE");
    m_strType = NameAttr(holder, "NAME");
    // The loop does not stop at a match: of several DATA or BMP children the last one counts. DATA
    // goes through NvCodedDataText, while BMP is taken as the element's text.
    for (TiXmlElement* c = m->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (NvXmlIs(c, "DATA")) m_strData = NvCodedDataText(NvXmlText(c));
        else if (NvXmlIs(c, "BMP")) m_strBmp = NvXmlText(c);
    }
    return true;
}

bool CMaterial::LoadByName(const std::string& name, int nDefault)
{
    // The name is set before the search and stays changed when the load fails, unlike in
    // LoadInType.
    m_strName = NvNameText(name);
    return Load(nDefault);
}

bool CMaterial::LoadDefaultMaterial(int nDefault)
{
    std::vector<std::string> types;
    GetTypeList(types);
    if (types.empty()) return false;
    std::vector<std::string> names;
    // The name is taken from the entries with DEFAULT 1 whatever nDefault is. With nDefault 0 and
    // a first such material "Oak", Oak is tried with DEFAULT 0 and then with 1.
    GetMaterialList(names, types[0], 1);
    if (names.empty()) return false;
    if (LoadByName(names[0], nDefault)) return true;
    return LoadByName(names[0], nDefault == 0 ? 1 : 0);
}

void CMaterial::GetTypeList(std::vector<std::string>& types) const
{
    // Cleared before the file is read, so an unreadable file gives an empty list, which
    // LoadDefaultMaterial takes as failure.
    types.clear();
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return;
    TiXmlElement* root = NvXmlRoot(doc, kMaterialsRoot);
    for (TiXmlElement* t = root ? root->FirstChildElement() : nullptr; t; t = t->NextSiblingElement())
        if (NvXmlIs(t, "MATERIAL-TYPE")) types.push_back(NameAttr(t, "NAME"));
}

void CMaterial::GetMaterialList(std::vector<std::string>& names, const std::string& type, int nDefault) const
{
    names.clear();
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return;
    TiXmlElement* root = NvXmlRoot(doc, kMaterialsRoot);
    for (TiXmlElement* t = root ? root->FirstChildElement() : nullptr; t; t = t->NextSiblingElement()) {
        if (!IsType(t, type)) continue;
        for (TiXmlElement* m = t->FirstChildElement(); m; m = m->NextSiblingElement())
            if (NvXmlIs(m, "MATERIAL") && NvXmlAttrInt(m, "DEFAULT") == nDefault)
                names.push_back(NameAttr(m, "NAME"));
        return;   // only the first type of that name
    }
}

std::string CMaterial::GetImageFileName() const
{
    return NvPlainFileName(m_strImage);
}

std::string CMaterial::GetImagePath(const std::string& materialFolder) const
{
    std::string name = GetImageFileName();
    // Without this check a material with no picture would yield the bare folder as its path.
    if (name.empty()) return std::string();
    // Folder "mats" and "mats/" both give "mats/oak.bmp"; an empty folder gives "oak.bmp" alone,
    // not a path from the root.
    if (materialFolder.empty() || materialFolder.back() == '/') return materialFolder + name;
    return materialFolder + "/" + name;
}

bool CMaterial::SaveData(const std::string& name, const std::string& data, const std::string& bmp, int nDefault)
{
    std::string why;
    return SaveData(name, data, bmp, nDefault, why);
}

bool CMaterial::SaveData(const std::string& name, const std::string& data, const std::string& bmp, int nDefault,
                         std::string& why)
{
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath, why)) return false;
    // Only types named like m_strType are searched, but the material is the name passed in, not
    // m_strName.
    TiXmlElement* target = FindMaterial(NvXmlRoot(doc, kMaterialsRoot), &m_strType, name, nDefault, nullptr);
    if (!target) {
        why = nDefault == 0 ? "The file holds no user entry of this material."
                            : "The file holds no factory entry of this material.";
        return false;
    }

    // The old DATA and BMP go by their tags, wherever they stand among the
    // material's children.
    std::vector<TiXmlElement*> old;
    // Collected first and removed afterwards, because RemoveChild deletes the element and the walk
    // could not step on from it.
    for (TiXmlElement* c = target->FirstChildElement(); c; c = c->NextSiblingElement())
        if (NvXmlIs(c, "DATA") || NvXmlIs(c, "BMP")) old.push_back(c);
    for (TiXmlElement* c : old) target->RemoveChild(c);

    // InsertEndChild stores a clone, so these local elements may go out of scope. The new pair
    // ends up last among the children, DATA before BMP. Only the file changes: m_strData and
    // m_strBmp keep their values.
    TiXmlElement dataElement("DATA");
    dataElement.InsertEndChild(TiXmlText(data.c_str()));
    target->InsertEndChild(dataElement);
    TiXmlElement bmpElement("BMP");
    bmpElement.InsertEndChild(TiXmlText(bmp.c_str()));
    target->InsertEndChild(bmpElement);
    int error = 0;
    if (NvXmlSave(doc, m_strPath, error)) return true;
    why = NvWriteFailureSentence(error);
    return false;
}

std::string CMaterial::GetFileVersion() const
{
    return NvXmlFileVersion(m_strPath, kMaterialsRoot);
}

// DEFAULT plays no part here: the first entry of that name in file order is reported, which is why
// FindMaterial is not used. An empty inType searches all types.
bool CMaterial::GetMaterialInfo(const std::string& name, std::string& outName, std::string& outType,
                                std::string& outImage, std::string& outVersion, const std::string& inType) const
{
    // The outputs are emptied before name and inType are read, so a caller must not pass the same
    // string as both input and output.
    outName.clear();
    outType.clear();
    outImage.clear();
    outVersion.clear();
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return false;
    TiXmlElement* root = NvXmlRoot(doc, kMaterialsRoot);
    for (TiXmlElement* t = root ? root->FirstChildElement() : nullptr; t; t = t->NextSiblingElement()) {
        if (!NvXmlIs(t, "MATERIAL-TYPE")) continue;
        if (!inType.empty() && !IsType(t, inType)) continue;
        for (TiXmlElement* m = t->FirstChildElement(); m; m = m->NextSiblingElement()) {
            if (!NvXmlIs(m, "MATERIAL") || NameAttr(m, "NAME") != NvNameText(name)) continue;
            outName = NameAttr(m, "NAME");
            outType = NameAttr(t, "NAME");
            outImage = NameAttr(m, "IMAGE");
            outVersion = NameAttr(m, "VERSION");
            return true;
        }
    }
    return false;
}
