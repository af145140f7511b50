/*
 * Builds three session files from fixed values, stopping at the first that fails. Two are saved
 * through CNVDoc, without and with a photo; the third is written to an archive field by field. All
 * three carry the set from NvSeedParameterSet. The photo written for the second file is compressed
 * again for the third, so the order of the blocks matters.
 */
#include "SessionSeeds.h"

#include "CAppEnvironment.h"
#include "CArchive.h"
#include "CBmpFileImage.h"
#include "CLzwCoder.h"
#include "CNVDoc.h"
#include "CParameterSet.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {


// A small 24-bit BMP file with a pattern in its rows.
bool WritePhoto(const std::string& path)
{
    CBmpFileImage image(path);
    // Five pixels of 24 bits take 15 bytes, which BMP pads to 16, so even this tiny photo has
    // padded rows. The size is repeated in the document and in the older layout below, and has to
    // change in all three places together.
    if (!image.InitHeaderWithBlock(5, 3, 24, 300)) return false;
    for (int y = 0; y < 3; ++y) {
        std::uint8_t* row = image.BlockRow(y);
        for (std::int64_t i = 0; i < image.GetRowStride(); ++i) row[i] = static_cast<std::uint8_t>(y * 31 + i * 7);
    }
    return image.SaveFromMemory();
}

// A session file of the older layout, which the program reads but no
// longer writes, with the photo coded as the older writer coded it.
bool WriteOlderLayout(const std::string& path, const std::string& photo, const std::string& scratch)
{
    const std::string coded = scratch + "/photo.lzw";
    CLzwCoder coder;
    if (!coder.CompressFile(photo, coded)) return false;
    std::ifstream in(coded, std::ios::binary);
    // Read into memory in full because the archive takes the length before the bytes.
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        CArchive ar(path, CArchive::store);
        if (!ar.IsOpen()) return false;
        // Nine characters and the terminating zero fill the ten bytes, and sizeof writes them all,
        // the zero included.
        const char signature[10] = "NV3.00   ";
        ar.Write(signature, sizeof signature);
        ar.WriteString("C:\\photos\\older.bmp");
        ar.WriteU32(78);
        // The last two values are the photo's width and height; the same four numbers follow again
        // after the format name.
        for (std::int32_t v : {300, 300, 5, 3}) ar.WriteI32(v);
        ar.WriteString("bmp");
        for (std::int32_t v : {300, 300, 5, 3}) ar.WriteI32(v);
        const std::vector<std::uint8_t> reserved(1024, 0);
        ar.Write(reserved.data(), reserved.size());
        ar.WriteU32(102400);
        ar.WriteU32(0);
        ar.WriteU64(data.size());
        ar.Write(data.data(), data.size());
        for (std::int32_t v : {1, 1, 0, 0, 0, 0, 1, 12}) ar.WriteI32(v);
        // Reuses the first 256 bytes of the zero block written above in full.
        ar.Write(reserved.data(), 256);
        ar.WriteString("Arcwright");
        ar.WriteString("Generic AW-2440");
        ar.WriteF32(40.0f);
        for (const char* text : {"Wood", "Cherry", "1.0", "Cherry.bmp"}) ar.WriteString(text);
        std::uint8_t params[CParameterSet::kSize];
        NvSeedParameterSet().ToBytes(params);
        ar.Write(params, sizeof params);
        ar.WriteString("An older plaque\r\nsecond pass");
        // Inside the try, so that an archive exception raised while closing also turns into a
        // false result.
        ar.Close();
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

}  // namespace

// Black, mid and white are in rising order and none is negative. NvFuzzRunStages replaces the
// levels when one is below zero, so with this set it works on the values given here.
CParameterSet NvSeedParameterSet()
{
    CParameterSet s;
    s.m_fGamma = 1.3f;
    s.m_nBlack = 12;
    s.m_nMid = 120;
    s.m_nWhite = 240;
    s.m_nExtent = 35;
    s.m_nStrength = 60;
    s.m_nNoiseGain = 12;
    s.m_nEdDensity = -20;
    s.m_nScreenMix = 40;
    s.m_nThreshold = 127;
    s.m_fMachineDpi = 500.0f;
    s.m_fImageDpi = 300.0f;
    s.m_fPowerPercent = 75.0f;
    s.m_fSpeedPercent = 50.0f;
    s.m_fSpotSize = 0.005f;
    s.m_fMaxSpeed = 80.0f;
    s.m_fLaserPower = 40.0f;
    s.m_bGrayAdjust = s.m_bEnhanceEdges = s.m_bApplyScreen = s.m_bApplyThreshold = s.m_bSimulation = 1;
    s.m_nBurnModel = 2;
    s.m_rgbBurnColor[0] = 60;
    s.m_rgbBurnColor[1] = 40;
    s.m_rgbBurnColor[2] = 20;
    s.m_nCalibCount = 5;
    s.m_fCalibBase = 1.0f;
    // Rises in quarter steps from 0.5 to 2.75, so each of the ten entries differs and a swapped or
    // shifted one shows.
    for (int i = 0; i < 10; ++i) s.m_fCalibPairs[i] = 0.5f + 0.25f * static_cast<float>(i);
    s.m_fCalib2[0] = 0.6f;
    s.m_nTextureMode = 1;
    for (int i = 0; i < 6; ++i) s.m_fTextureColor[i] = 40.0f + 20.0f * static_cast<float>(i);
    s.m_fCalibSpotSize = 0.005f;
    s.m_fCalibScale = 1.0f;
    s.m_fCalibDivisorA = 1.0f;
    s.m_fCalibDivisorB = 1.0f;
    return s;
}

std::vector<std::string> NvWriteSessionSeeds(CAppEnvironment& env, const std::string& folder,
                                             const std::string& scratch, std::string& error)
{
    // Set before any document is made from the environment. The caller's environment is changed by
    // this and keeps the values after the return.
    env.m_machine.m_fPower = 40.0f;
    env.m_machine.m_fMaxSpeed = 80.0f;
    env.m_machine.m_fTurnTime = 0.05f;
    env.m_machine.m_fSpotSize = 0.005f;
    env.m_machine.m_nDpi = 500;
    std::vector<std::string> written;
    {
        const std::string path = folder + "/seed-plain.nvs";
        CNVDoc doc(env);
        // Called before the fields are filled, so the seed values are laid over a new document.
        doc.OnNewDocument();
        doc.m_params = NvSeedParameterSet();
        doc.m_machine.m_strMake = "Arcwright";
        doc.m_machine.m_strModel = "AW-2440";
        doc.m_strComments = "A test plaque\r\n\tsecond pass";
        doc.m_bSaveImageWithSession = 0;
        if (!doc.OnSaveDocument(path)) {
            error = "session";
            return {};
        }
        written.push_back(path);
    }
    {
        const std::string path = folder + "/seed-image.nvs";
        const std::string photo = scratch + "/photo.bmp";
        if (!WritePhoto(photo)) {
            error = "photo";
            return {};
        }
        CNVDoc doc(env);
        doc.OnNewDocument();
        doc.m_params = NvSeedParameterSet();
        doc.m_strImagePath = photo;
        // The name the file keeps for the photo: the user's, not the
        // scratch folder's.
        doc.m_strOriginalName = "C:\\photos\\plaque.bmp";
        doc.m_nWidth = 5;
        doc.m_nHeight = 3;
        doc.m_bSaveImageWithSession = 1;
        const bool saved = doc.OnSaveDocument(path);
        // Runs before the result is looked at, so the session's temporary files are deleted
        // whether or not the save worked.
        env.DeleteDocTempFiles(doc.GetSessionId());
        if (!saved) {
            error = "session with image";
            return {};
        }
        written.push_back(path);
    }
    {
        const std::string path = folder + "/seed-older.nvs";
        // Depends on the block above having written photo.bmp into the scratch folder.
        if (!WriteOlderLayout(path, scratch + "/photo.bmp", scratch)) {
            error = "session of the older layout";
            return {};
        }
        written.push_back(path);
    }
    return written;
}
