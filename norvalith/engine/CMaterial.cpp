/*
 * Looks up materials in an XML database whose root holds MATERIAL-TYPE elements, each with
 * MATERIAL children told apart by NAME and DEFAULT. Each lookup parses the file at m_strPath again
 * and keeps no document between calls. LoadDefaultMaterial picks a name through the two list
 * methods and hands it to LoadByName, which stores the name that Load then searches for.
 */
#include "CMaterial.h"

#include "NvXml.h"

namespace {

const char kRoot[] = "NORVALITH-MATERIALS";

}  // namespace

std::string NvPlainFileName(const std::string& name)
{
    // The colon counts as a separator too, so "C:a.bmp" gives "a.bmp"; a name that ends in a
    // separator gives "".
    std::size_t cut = name.find_last_of("/\\:");
    std::string plain = cut == std::string::npos ? name : name.substr(cut + 1);
    if (plain == "." || plain == "..") return std::string();
    return plain;
}

CMaterial::CMaterial() = default;

CMaterial::CMaterial(std::string databasePath) : m_strPath(std::move(databasePath)) {}

bool CMaterial::Load(int nDefault)
{
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return false;
    TiXmlElement* root = NvXmlRoot(doc, kRoot);
    if (!root || !root->FirstChild()) return false;

    for (TiXmlElement* type = root->FirstChildElement(); type; type = type->NextSiblingElement()) {
        if (!NvXmlIs(type, "MATERIAL-TYPE")) continue;
        for (TiXmlElement* m = type->FirstChildElement(); m; m = m->NextSiblingElement()) {
            // The search runs across all types in file order and stops at the first match. Fields
            // are assigned only after a match, which is why a failed Load leaves them alone.
            if (!NvXmlIs(m, "MATERIAL") || NvXmlAttrText(m, "NAME") != m_strName
                || NvXmlAttrInt(m, "DEFAULT") != nDefault)
                continue;
            m_strVersion = NvXmlAttrText(m, "VERSION");
            m_strImage = NvXmlAttrText(m, "IMAGE");
            // The type is not stored in the material itself; it comes from the enclosing element.
            m_strType = NvXmlAttrText(type, "NAME");
            for (TiXmlElement* c = m->FirstChildElement(); c; c = c->NextSiblingElement()) {
                if (NvXmlIs(c, "DATA")) m_strData = NvXmlText(c);
                else if (NvXmlIs(c, "BMP")) m_strBmp = NvXmlText(c);
            }
            return true;
        }
    }
    return false;
}

bool CMaterial::LoadByName(const std::string& name, int nDefault)
{
    m_strName = name;
    return Load(nDefault);
}

bool CMaterial::LoadDefaultMaterial(int nDefault)
{
    std::vector<std::string> types;
    GetTypeList(types);
    if (types.empty()) return false;
    std::vector<std::string> names;
    // The name is picked from the factory entries whatever nDefault is; nDefault only decides
    // which entry of that name is tried first.
    GetMaterialList(names, types[0], 1);
    if (names.empty()) return false;
    if (LoadByName(names[0], nDefault)) return true;
    return LoadByName(names[0], nDefault == 0 ? 1 : 0);
}

void CMaterial::GetTypeList(std::vector<std::string>& types) const
{
    types.clear();
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return;
    TiXmlElement* root = NvXmlRoot(doc, kRoot);
    // A missing root gives a null start, so the loop does not run and the list stays empty.
    for (TiXmlElement* t = root ? root->FirstChildElement() : nullptr; t; t = t->NextSiblingElement())
        if (NvXmlIs(t, "MATERIAL-TYPE")) types.push_back(NvXmlAttrText(t, "NAME"));
}

void CMaterial::GetMaterialList(std::vector<std::string>& names, const std::string& type, int nDefault) const
{
    names.clear();
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return;
    TiXmlElement* root = NvXmlRoot(doc, kRoot);
    for (TiXmlElement* t = root ? root->FirstChildElement() : nullptr; t; t = t->NextSiblingElement()) {
        if (!NvXmlIs(t, "MATERIAL-TYPE") || NvXmlAttrText(t, "NAME") != type) continue;
        for (TiXmlElement* m = t->FirstChildElement(); m; m = m->NextSiblingElement())
            if (NvXmlIs(m, "MATERIAL") && NvXmlAttrInt(m, "DEFAULT") == nDefault)
                names.push_back(NvXmlAttrText(m, "NAME"));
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
    if (name.empty()) return std::string();
    // An empty folder gives the bare file name, and a folder that already ends in "/" gets no
    // second one.
    if (materialFolder.empty() || materialFolder.back() == '/') return materialFolder + name;
    return materialFolder + "/" + name;
}
