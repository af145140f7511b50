// Writes the machines database nv.mch and the materials database nv.mtl into
// the folder given as the first argument. Everything here is fixed data, so
// every run writes the same bytes.
//
// Machines: three makes with two models each; every make exists as the
// user's entry (DEFAULT "0") and the factory entry (DEFAULT "1").
// Materials: types in display order, Wood first with Cherry first (the
// material of a first start). Each material's DATA is the Base64 parameter
// set it starts sessions with, fitted for the first machine (40 W,
// 80 inches/s, 0.005 inch lens, 500 dpi). The four woods with scanned
// textures use their picture (texture mode 0, Material/<name>.bmp); the
// others synthesise theirs from the pattern and their texture colours
// (mode 1).
#include "CMachine.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "NvXml.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Model {
    const char* name;
    double power, maxSpeed, turnTime, spotSize;
    int dpi;
    std::vector<double> watts, spotSizes;
    std::vector<int> resolutions;
};

struct Make {
    const char* name;
    std::vector<Model> models;
};

const std::vector<Make> kMakes = {
    {"Arcwright",
     {{"AW-2440", 40, 80, 0.05, 0.005, 500, {25, 30, 40}, {0.003, 0.005, 0.008},
       {100, 200, 250, 300, 400, 500, 600, 1000}},
      {"AW-3660", 60, 100, 0.06, 0.005, 500, {40, 50, 60}, {0.003, 0.005, 0.008},
       {100, 200, 250, 300, 400, 500, 600, 1000}}}},
    {"Kestrel Photonics",
     {{"KP-12 Studio", 12, 30, 0.10, 0.004, 600, {10, 12}, {0.004}, {150, 300, 600}},
      {"KP-30", 30, 60, 0.08, 0.005, 500, {25, 30}, {0.003, 0.005}, {125, 250, 500, 1000}}}},
    {"Tessaline Industrial",
     {{"TL-75", 75, 120, 0.09, 0.006, 400, {50, 60, 75}, {0.005, 0.006, 0.010}, {200, 300, 400, 500, 600}},
      {"TL-120", 120, 140, 0.12, 0.008, 300, {80, 100, 120}, {0.006, 0.008, 0.012},
       {150, 200, 300, 400, 500}}}},
};

TiXmlElement* Value(TiXmlElement* parent, const char* tag)
{
    return parent->InsertEndChild(TiXmlElement(tag))->ToElement();
}

void WriteModel(TiXmlElement* machine, const Model& m)
{
    TiXmlElement* model = Value(machine, "MODEL");
    model->SetAttribute("NAME", m.name);
    NvXmlSetReal(Value(model, "POWER"), "VALUE", m.power);
    NvXmlSetReal(Value(model, "MAXSPEED"), "VALUE", m.maxSpeed);
    NvXmlSetReal(Value(model, "TURNTIME"), "VALUE", m.turnTime);
    NvXmlSetReal(Value(model, "SPOTSIZE"), "VALUE", m.spotSize);
    NvXmlSetInt(Value(model, "DPI"), "VALUE", m.dpi);
    TiXmlElement* res = Value(model, "RESOLUTION");
    NvXmlSetInt(res, "VALUE", static_cast<int>(m.resolutions.size()));
    for (int r : m.resolutions) NvXmlSetInt(Value(res, "DPI"), "VALUE", r);
    TiXmlElement* spots = Value(model, "SPOTSIZES");
    NvXmlSetInt(spots, "VALUE", static_cast<int>(m.spotSizes.size()));
    for (double s : m.spotSizes) NvXmlSetReal(Value(spots, "SPOTSIZE"), "VALUE", s);
    TiXmlElement* watts = Value(model, "WATTS");
    NvXmlSetInt(watts, "VALUE", static_cast<int>(m.watts.size()));
    for (double w : m.watts) NvXmlSetReal(Value(watts, "WATT"), "VALUE", w);
}

TiXmlDocument Machines()
{
    TiXmlDocument doc;
    doc.InsertEndChild(TiXmlDeclaration("1.0", "windows-1252", ""));
    doc.InsertEndChild(TiXmlComment(" Norvalith machines database: user entries DEFAULT=\"0\", factory entries DEFAULT=\"1\" "));
    TiXmlElement* root = doc.InsertEndChild(TiXmlElement("NORVALITH-MACHINES"))->ToElement();
    root->SetAttribute("VERSION", "3.1");
    for (const Make& make : kMakes) {
        for (const char* def : {"0", "1"}) {
            TiXmlElement* machine = Value(root, "MACHINE");
            machine->SetAttribute("NAME", make.name);
            machine->SetAttribute("DEFAULT", def);
            machine->SetAttribute("VERSION", "1.0");
            for (const Model& m : make.models) WriteModel(machine, m);
        }
    }
    return doc;
}

struct Material {
    const char* name;
    const char* image;        // scanned texture, or null to synthesise
    float power, speed;       // percent, on the first machine
    float reach;              // intensity at which the burn reaches 63 % of its depth
    float depth;              // deepest burn, 0..1
    int reverse;              // 1: the burn is lighter than the material
    int burn[3];              // burn colour red, green, blue
    float texture[6];         // base blue, green, red; half-ranges blue, green, red
};

struct Type {
    const char* name;
    std::vector<Material> materials;
};

const std::vector<Type> kTypes = {
    {"Wood",
     {{"Cherry", "Cherry.bmp", 80, 60, 0.00080f, 1.00f, 0, {62, 34, 22}, {74, 112, 184, 18, 22, 26}},
      {"Walnut", "Walnut.bmp", 70, 60, 0.00070f, 1.00f, 0, {40, 24, 16}, {55, 78, 112, 12, 15, 18}},
      {"Maple", "Maple.bmp", 90, 55, 0.00100f, 0.95f, 0, {88, 52, 28}, {150, 196, 226, 15, 15, 14}},
      {"Alder", "Alder.bmp", 80, 60, 0.00090f, 0.95f, 0, {76, 44, 26}, {108, 150, 205, 16, 18, 20}},
      {"Basswood", nullptr, 65, 70, 0.00080f, 0.95f, 0, {92, 60, 34}, {176, 214, 232, 10, 10, 10}},
      {"Birch Plywood", nullptr, 85, 55, 0.00090f, 0.95f, 0, {84, 54, 32}, {156, 196, 222, 14, 16, 16}},
      {"MDF", nullptr, 75, 65, 0.00080f, 0.90f, 0, {52, 36, 26}, {96, 132, 168, 8, 8, 8}}}},
    {"Acrylic",
     {{"Black Cast Acrylic", nullptr, 60, 80, 0.00060f, 0.90f, 1, {235, 235, 235}, {12, 12, 12, 3, 3, 3}}}},
    {"Stone",
     {{"Black Marble", nullptr, 100, 35, 0.00180f, 0.85f, 1, {196, 200, 200}, {30, 28, 28, 14, 14, 14}},
      {"Slate", nullptr, 100, 40, 0.00160f, 0.80f, 1, {165, 170, 170}, {58, 62, 64, 10, 10, 10}},
      {"Black Granite", nullptr, 100, 30, 0.00200f, 0.80f, 1, {190, 190, 190}, {40, 38, 38, 20, 20, 20}}}},
    {"Metal",
     {{"Black Anodized Aluminum", nullptr, 90, 70, 0.00090f, 0.95f, 1, {220, 225, 225}, {22, 22, 24, 4, 4, 4}}}},
    {"Leather",
     {{"Natural Leather", nullptr, 45, 80, 0.00050f, 0.95f, 0, {70, 40, 25}, {86, 128, 178, 14, 16, 18}}}},
    {"Paper",
     {{"Matboard", nullptr, 40, 90, 0.00040f, 0.85f, 0, {120, 100, 80}, {230, 238, 242, 4, 4, 4}}}},
};

CParameterSet MakeSet(const Material& m)
{
    CParameterSet s;
    s.m_fGamma = 1.0f;
    s.m_nBlack = s.m_nMid = s.m_nWhite = -1;
    s.m_nExtent = 25;
    s.m_nStrength = 30;
    s.m_nNoiseGain = 15;
    s.m_nEdDensity = 0;
    s.m_nScreenMix = 0;
    s.m_nThreshold = 128;
    s.m_fMachineDpi = 500.0f;
    s.m_fImageDpi = 500.0f;
    s.m_nReversePolarity = m.reverse;
    s.m_bColorAdjusted = 0;
    s.m_nBrightness = 0;
    s.m_nContrast = 100;
    s.m_nRedTint = s.m_nGreenTint = s.m_nBlueTint = 100;
    s.m_fPowerPercent = m.power;
    s.m_fSpeedPercent = m.speed;
    s.m_fSpotSize = 0.005f;
    s.m_fMaxSpeed = 80.0f;
    s.m_fLaserPower = 40.0f;
    s.m_bGrayAdjust = 1;
    s.m_bEnhanceEdges = 1;
    s.m_bImageScreenMix = 0;
    s.m_bApplyScreen = 1;
    s.m_bApplyThreshold = 1;
    s.m_bMirror = 0;
    s.m_bSimulation = 1;
    s.m_nBurnModel = 2;
    for (int k = 0; k < 3; ++k) s.m_rgbBurnColor[k] = static_cast<std::uint8_t>(m.burn[k]);

    // Calibration: five measured pairs (a, b) on the intensity scale
    // x = a / 500, giving the darkening a x-proportional spot would need:
    // factor = b / a, so the spot's amplitude x * factor is b / 500, a burn
    // that deepens with the intensity and levels off at the material's
    // deepest burn.
    const float as[5] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
    s.m_nCalibCount = 11;
    s.m_fCalibBase = 1.0f;
    for (int i = 0; i < 5; ++i) {
        const double x = as[i] / 500.0;
        const double amplitude = m.depth * (1.0 - std::exp(-x / m.reach));
        s.m_fCalibPairs[2 * i] = as[i];
        // Rounded to four decimals so the stored values read as measurements.
        s.m_fCalibPairs[2 * i + 1] = static_cast<float>(std::round(amplitude * 500.0 * 1e4) / 1e4);
    }
    s.m_nCalib2Count = 1;
    s.m_fCalib2[0] = 1.2f;          // spot width factor sigma
    s.m_nTextureMode = m.image ? 0 : 1;
    for (int k = 0; k < 6; ++k) s.m_fTextureColor[k] = m.texture[k];
    s.m_fCalibSpotSize = 0.005f;
    s.m_fCalibScale = 1.0f;
    s.m_fCalibDivisorA = 1.0f;
    s.m_fCalibDivisorB = 1.0f;
    return s;
}

TiXmlDocument Materials()
{
    TiXmlDocument doc;
    doc.InsertEndChild(TiXmlDeclaration("1.0", "windows-1252", ""));
    doc.InsertEndChild(TiXmlComment(" Norvalith materials database: factory entries DEFAULT=\"1\", user entries DEFAULT=\"0\" "));
    TiXmlElement* root = doc.InsertEndChild(TiXmlElement("NORVALITH-MATERIALS"))->ToElement();
    root->SetAttribute("VERSION", "3.1");
    for (const Type& type : kTypes) {
        TiXmlElement* t = Value(root, "MATERIAL-TYPE");
        t->SetAttribute("NAME", type.name);
        for (const Material& m : type.materials) {
            const std::string data = MakeSet(m).ToBase64();
            for (const char* def : {"1", "0"}) {
                TiXmlElement* e = Value(t, "MATERIAL");
                e->SetAttribute("NAME", m.name);
                e->SetAttribute("DEFAULT", def);
                e->SetAttribute("VERSION", "1.0");
                if (m.image) e->SetAttribute("IMAGE", m.image);
                Value(e, "DATA")->InsertEndChild(TiXmlText(data));
                Value(e, "BMP");
            }
        }
    }
    return doc;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string mch = folder + "/nv.mch";
    const std::string mtl = folder + "/nv.mtl";
    if (!NvXmlSave(Machines(), mch) || !NvXmlSave(Materials(), mtl)) {
        std::fprintf(stderr, "cannot write the databases into %s\n", folder.c_str());
        return 1;
    }
    // What a first start selects must load from what was written.
    CMachine machine(mch);
    CMaterial material(mtl);
    CParameterSet set;
    if (!machine.LoadDefaultMachine(1) || !material.LoadDefaultMaterial(1) || material.m_strName != "Cherry"
        || !set.FromBase64(material.m_strData)) {
        std::fprintf(stderr, "the written databases do not load\n");
        return 1;
    }
    std::printf("wrote %s and %s\n", mch.c_str(), mtl.c_str());
    return 0;
}
