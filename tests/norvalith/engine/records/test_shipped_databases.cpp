/*
 * Checks the machine and material databases in data/program by loading them through the classes
 * that read them, so a bad edit of the data fails here as well as a change in the readers.
 * CMachine and CMaterial list their entries, and each listed name is then loaded back and its
 * values are tested for plausibility. A material carries its settings as Base64 text, which
 * CParameterSet decodes before its burn intensity is computed. Further tests pin down the entries
 * used on a first start and the layout of the Cherry picture.
 */
#include "CMachine.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "NvBytes.h"
#include "NvTestSupport.h"

#if __has_include("CMaterialImage.h")
#include "CMaterialImage.h"
// Set only when the header is found, so that the picture test still compiles, without its loader
// part, where the class is absent.
#define NV_HAVE_MATERIAL_IMAGE 1
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kProgram = std::string(NV_TEST_SOURCE_DIR) + "/data/program/";

}  // namespace

TEST(ShippedDatabases, MachinesListAndLoad)
{
    CMachine m(kProgram + "nv.mch");
    std::vector<std::string> makes, models;
    m.GetMakeList(makes);
    ASSERT_GE(makes.size(), 3u);
    for (const std::string& make : makes) {
        SCOPED_TRACE(make);
        // 1 selects the factory entry and 0 the other one; both must list models and load.
        for (int def : {0, 1}) {
            m.GetModelList(models, make, def);
            ASSERT_GE(models.size(), 2u);
            for (const std::string& model : models) {
                // Every model of both entries loads with values a machine has.
                ASSERT_TRUE(m.LoadByName(make, model, def)) << model;
                EXPECT_EQ(m.m_strModel, model);
                EXPECT_GT(m.m_fPower, 0.0f);
                EXPECT_GT(m.m_fMaxSpeed, 0.0f);
                EXPECT_GT(m.m_fTurnTime, 0.0f);
                EXPECT_GT(m.m_fSpotSize, 0.0f);
                EXPECT_LT(m.m_fSpotSize, 0.05f);
                EXPECT_GT(m.m_nDpi, 0);
                // The machine's own values are among its selectable ones.
                const auto w = m.GetWatts(), s = m.GetSpotSizes();
                const auto r = m.GetResolutions();
                // The search compares floats exactly, so a power that is merely close to a listed
                // one fails.
                EXPECT_NE(std::find(w.begin(), w.end(), m.m_fPower), w.end());
                EXPECT_NE(std::find(s.begin(), s.end(), m.m_fSpotSize), s.end());
                EXPECT_NE(std::find(r.begin(), r.end(), m.m_nDpi), r.end());
                EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
            }
        }
    }
    // A first start takes the first make's first model from its factory entry.
    ASSERT_TRUE(m.LoadDefaultMachine(1));
    // The loops above refill models but leave makes alone, so makes[0] is still the first make of
    // the file.
    EXPECT_EQ(m.m_strMake, makes[0]);
    EXPECT_EQ(m.m_strVersion, "1.0");
    EXPECT_EQ(m.GetMaxSpeedText(), "80.00");
    EXPECT_EQ(m.GetSpotSizeText(), "0.0050");
    EXPECT_EQ(m.GetDpiText(), "500");

    // The file keeps the number formats of the database.
    const auto bytes = ReadAll(kProgram + "nv.mch");
    const std::string text(bytes.begin(), bytes.end());
    // The raw text is searched because other spellings, such as 40.0, could load as the same
    // number and go unnoticed by the checks above.
    EXPECT_NE(text.find("<POWER VALUE=\"40.000000\" />"), std::string::npos);
    EXPECT_NE(text.find("<DPI VALUE=\"500\" />"), std::string::npos);
}

TEST(ShippedDatabases, EveryMaterialHasBothEntriesAndAUsableParameterSet)
{
    CMaterial m(kProgram + "nv.mtl");
    std::vector<std::string> types, names, users;
    m.GetTypeList(types);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types[0], "Wood");
    for (const std::string& type : types) {
        m.GetMaterialList(names, type, 1);
        m.GetMaterialList(users, type, 0);
        // Comparing the vectors requires the same names in the same order, not just the same
        // number of them.
        EXPECT_EQ(names, users) << type;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(m.LoadByName(name, 1));
            // Loading goes by name alone, so this would catch a name that leads to an entry of
            // another type.
            EXPECT_EQ(m.m_strType, type);
            // 444 bytes are 148 groups of 3, each written as 4 characters: 592, with no padding at
            // the end.
            EXPECT_EQ(m.m_strData.size(), 592u);
            CParameterSet s;
            ASSERT_TRUE(s.FromBase64(m.m_strData));
            EXPECT_GT(s.m_fPowerPercent, 0.0f);
            EXPECT_LE(s.m_fPowerPercent, 100.0f);
            EXPECT_GT(s.m_fSpeedPercent, 0.0f);
            EXPECT_LE(s.m_fSpeedPercent, 100.0f);
            // The speed stands in the divisor of the intensity, which is why it is checked to be
            // above 0 first.
            const double intensity = s.GetBurnIntensity();
            EXPECT_TRUE(std::isfinite(intensity));
            EXPECT_GT(intensity, 0.2);
            EXPECT_LT(intensity, 1.2);
            // A picture file in texture mode 0, the synthesis colours in mode 1.
            if (s.m_nTextureMode == 0) {
                EXPECT_EQ(m.GetImageFileName(), name + ".bmp");
            } else {
                EXPECT_EQ(s.m_nTextureMode, 1);
                EXPECT_EQ(m.m_strImage, "");
                // A sum above 0 rules out three zero colours, which would leave the synthesis
                // nothing to work with.
                EXPECT_GT(s.m_fTextureColor[0] + s.m_fTextureColor[1] + s.m_fTextureColor[2], 0.0f);
            }
            ASSERT_TRUE(m.LoadByName(name, 0));
            EXPECT_EQ(m.m_strType, type);
        }
    }
}

TEST(ShippedDatabases, CherryIsTheFirstStartMaterialWithWoodValues)
{
    CMaterial m(kProgram + "nv.mtl");
    ASSERT_TRUE(m.LoadDefaultMaterial(1));
    EXPECT_EQ(m.m_strName, "Cherry");
    EXPECT_EQ(m.m_strType, "Wood");
    EXPECT_EQ(m.m_strImage, "Cherry.bmp");
    CParameterSet s;
    ASSERT_TRUE(s.FromBase64(m.m_strData));
    // ToBase64 writes the levels as -1, so a stored material holds no levels of its own.
    EXPECT_EQ(s.m_nBlack, -1);
    EXPECT_EQ(s.m_nReversePolarity, 0);           // the burn is darker than the wood
    EXPECT_EQ(s.m_nTextureMode, 0);               // the scanned picture
    EXPECT_EQ(s.m_bSimulation, 1);
    EXPECT_EQ(s.m_bColorAdjusted, 0);
    EXPECT_EQ(s.m_nContrast, 100);
    EXPECT_FLOAT_EQ(s.m_fGamma, 1.0f);
    EXPECT_GE(s.m_nThreshold, 1);
    EXPECT_LE(s.m_nThreshold, 254);
    // Fitted for the first start's machine.
    EXPECT_EQ(s.m_fLaserPower, 40.0f);
    // These match the speed, spot size and resolution that MachinesListAndLoad expects of the
    // default machine (80.00, 0.0050 and 500); changing that machine means fitting this material
    // again.
    EXPECT_EQ(s.m_fMaxSpeed, 80.0f);
    EXPECT_EQ(s.m_fSpotSize, 0.005f);
    EXPECT_EQ(s.m_fMachineDpi, 500.0f);
    EXPECT_EQ(s.m_fImageDpi, 500.0f);
    // A burn darker and browner than the wood, whose reddish colour the
    // texture colours describe (blue, green, red base levels).
    EXPECT_EQ(s.m_nBurnModel, 2);
    EXPECT_GT(s.m_rgbBurnColor[0], s.m_rgbBurnColor[2]);
    // The two arrays run in opposite orders: red is at index 0 in the burn colour and at index 2
    // in the texture colours.
    EXPECT_LT(s.m_rgbBurnColor[0], s.m_fTextureColor[2]);
    EXPECT_GT(s.m_fTextureColor[2], s.m_fTextureColor[1]);
    EXPECT_GT(s.m_fTextureColor[1], s.m_fTextureColor[0]);
    // A calibration of five pairs whose intensities rise.
    EXPECT_EQ(s.m_nCalibCount, 11);
    // The count of 11 is twice the five pairs plus one. Intensities sit at the even indexes, so
    // this compares [2] with [0] up to [8] with [6]; interpolating between neighbours needs them
    // to rise.
    for (int i = 1; i < 5; ++i) EXPECT_GT(s.m_fCalibPairs[2 * i], s.m_fCalibPairs[2 * i - 2]);
    EXPECT_GT(s.m_fCalib2[0], 0.0f);
    EXPECT_EQ(s.m_fCalibSpotSize, s.m_fSpotSize);
    // Higher power burns deeper.
    CParameterSet hotter = s;
    hotter.m_fPowerPercent = 100.0f;
    EXPECT_GT(hotter.GetBurnIntensity(), s.GetBurnIntensity());
}

TEST(ShippedDatabases, CherryTextureLoads)
{
    const std::string path = kProgram + "Material/" + "Cherry.bmp";
    // A missing picture skips the test instead of failing it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the material pictures are not in data/program/Material yet";
#ifdef NV_HAVE_MATERIAL_IMAGE
    auto image = std::make_unique<CMaterialImage>();
    EXPECT_TRUE(image->Load(path.c_str()));
#endif
    // A 512 x 512 BMP with 8 bits per pixel, palette and pixels where the
    // material picture reader expects them.
    const std::vector<std::uint8_t> b = ReadAll(path);
    // 1078 is the 14-byte file header, the 40-byte info header and 256 palette entries of 4 bytes;
    // with 262144 pixels that makes 263222. The test stops here if the file is shorter, since the
    // reads below index into it.
    ASSERT_GE(b.size(), 1078u + 512u * 512u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(nv::GetU32(b.data() + 10), 1078u);
    EXPECT_EQ(nv::GetI32(b.data() + 18), 512);
    // A BMP stores a negative height when its rows run from top to bottom; both directions are
    // accepted.
    EXPECT_EQ(std::abs(nv::GetI32(b.data() + 22)), 512);
    EXPECT_EQ(nv::GetU16(b.data() + 28), 8);
}
