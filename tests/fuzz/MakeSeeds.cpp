// Writes seed corpora for the fuzz targets with the project's own writers:
// small images of every depth in every format, parameter files, session
// files with and without an embedded photograph, coded buffers, trimmed
// copies of the shipped databases, a settings file, a class store and
// version 2's files (with its shipped pop-up help texts).
//
//   nvfuzz_seeds <folder>      writes <folder>/<target>/seed-*
//
// scripts/fuzz.sh --seed merges them into tests/fuzz/corpus/ (keeping only
// what adds coverage).
#include "CAppEnvironment.h"
#include "CBase64Coder.h"
#include "CBmpFileImage.h"
#include "CCodecImage.h"
#include "CImageEncoder.h"
#include "CLzwCoder.h"
#include "CNVDoc.h"
#include "CNvClassStore.h"
#include "CParameterSet.h"
#include "CProfile.h"
#include "CScreenInfo.h"
#include "CSessionState.h"
#include "MachineLibrary.h"
#include "MaterialFiles.h"
#include "NvXml.h"
#include "ParameterSetFiles.h"
#include "SessionSeeds.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Set once in main before any writer runs; Seed and Sessions build their output paths on it.
fs::path g_root;

// Creates the target's folder on the way, so callers can open the returned path at once.
// Seed("lzw", "bmp.lzw") gives <root>/lzw/seed-bmp.lzw; the same target and name give the same
// path, so a later run overwrites the earlier seed.
std::string Seed(const char* target, const std::string& name)
{
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    return (folder / ("seed-" + name)).string();
}

void Write(const char* target, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(Seed(target, name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Ends the program with status 1 and does not return, so code after a checked step can rely on
// that step having worked.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "nvfuzz_seeds: %s\n", what.c_str());
    std::exit(1);
}

// A small BMP row file of the depth with a pattern in its rows.
void WriteBmp(const std::string& path, int w, int h, int bits)
{
    CBmpFileImage image(path);
    if (!image.InitHeaderWithBlock(w, h, bits, 300)) Fail("bmp header");
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.BlockRow(y);
        // The pattern covers the whole stride rather than a count of pixels, so one loop serves
        // every depth. The cast keeps the low byte: row 4, byte 20 gives 124 + 140 = 264, stored
        // as 8.
        for (std::int64_t i = 0; i < image.GetRowStride(); ++i) row[i] = static_cast<std::uint8_t>(y * 31 + i * 7);
    }
    if (!image.SaveFromMemory()) Fail("bmp save");
}

// The in-memory counterpart of WriteBmp, for CImageEncoder, which takes an image and not a file.
// The rows are filled over their full stride here too.
CCodecImage Picture(int w, int h, int bits)
{
    CCodecImage image;
    if (!image.Create(w, h, bits, 11811, 11811)) Fail("picture");
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.StoredRow(y);
        for (std::int64_t i = 0; i < image.Stride(); ++i) row[i] = static_cast<std::uint8_t>(y * 53 + i * 11);
    }
    return image;
}

void Images(const fs::path& scratch)
{
    // Three targets read plain BMP files, so each gets the same four depths, twelve files in all.
    // The odd width makes BMP row padding matter: 7 pixels of 24 bits are 21 bytes in a row of 24.
    for (int bits : {1, 8, 24, 32}) {
        for (const char* target : {"bmp_file_image", "dib_load", "nv2_slot_store"})
            WriteBmp(Seed(target, std::to_string(bits) + "bit.bmp"), 7, 5, bits);
    }
    WriteBmp(Seed("dib_load", "wide.bmp"), 300, 2, 8);
    // The pattern's own size: the smallest picture the loader takes.
    WriteBmp(Seed("picture_load", "pattern.bmp"), 256, 256, 8);
    // Smaller than the pattern-sized seed above, so the two stand on either side of that size
    // limit.
    WriteBmp(Seed("picture_load", "small.bmp"), 16, 16, 8);

    // A -1 marks a setting left unchosen for that format: only the TIFF rows name a compression
    // and only JPEG a quality. The extension also keeps names apart; without "lzw.tif" the second
    // TIFF row would overwrite the files of the first.
    const struct {
        const char* mime;
        const char* ext;
        int compression;
        int quality;
    } formats[] = {
        {"image/bmp", "bmp", -1, -1},
        {"image/png", "png", -1, -1},
        {"image/jpeg", "jpg", -1, 75},
        {"image/tiff", "tif", NvEncoderValue::kCompressionNone, -1},
        {"image/tiff", "lzw.tif", NvEncoderValue::kCompressionLzw, -1},
    };
    for (const auto& f : formats) {
        for (int bits : {1, 8, 24, 32}) {
            // JPEG has no one-bit samples, so this pair is left out and the table yields 19 files
            // instead of 20.
            if (std::string(f.mime) == "image/jpeg" && bits == 1) continue;
            CEncoderParameters p;
            p.compression = f.compression;
            p.quality = f.quality;
            const std::string path = Seed("photo_import", std::to_string(bits) + "bit." + f.ext);
            std::string error;
            if (!CImageEncoder::Save(Picture(9, 6, bits), path, f.mime, p, &error)) Fail(error);
        }
    }
    (void)scratch;
}

void ParameterFiles(const fs::path& scratch)
{
    const CParameterSet set = NvSeedParameterSet();
    if (!set.ExportFile(Seed("parameter_files", "set.nvp"))) Fail("nvp");
    nv2::ParameterRecord v2;
    v2.Gamma = 1.2f;
    v2.ThreshLevel = 128;
    v2.ScreenPercent = 30;
    v2.PowerPercent = 70.0f;
    v2.SpeedPercent = 50.0f;
    v2.EngraveDpi = 500;
    v2.ImageDpi = 300;
    // One record serves two targets, since both the general parameter file reader and the version
    // 2 reader are fed this format. Fields not set above keep the record's defaults.
    const std::vector<std::uint8_t> prm = nv2::BuildParameterSetFile(nv2::CFixedText<100>("cherry"), v2);
    Write("parameter_files", "set.prm", prm);
    Write("nv2_parameter_set", "set.prm", prm);

    // The base64 target decodes its input into a parameter set and, when that works, runs the
    // stages on it. A complete set as text gives the fuzzer a start beyond that check.
    Write("base64", "set.txt", [&] {
        const std::string text = set.ToBase64();
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }());
    CBase64Coder coder;
    coder.Encode("Norvalith");
    Write("base64", "word.txt", std::vector<std::uint8_t>(coder.GetEncoded(), coder.GetEncoded() + coder.GetEncodedLength()));

    // The phrase gives the coder repeats at a distance, the run of one letter repeats that
    // overlap. In LZW such a run makes the decoder meet a code whose entry it is still building:
    // after "a", the next code already stands for "aa".
    for (const std::string& text : {std::string("an engraving, an engraving, an engraving"), std::string(600, 'a')}) {
        std::vector<std::uint8_t> coded;
        CLzwCoder lzw;
        if (!lzw.Compress(std::vector<std::uint8_t>(text.begin(), text.end()), coded)) Fail("lzw");
        // Named by the length before coding, so the two files are seed-40.lzw and seed-600.lzw.
        // Texts of equal length would share a name.
        Write("lzw", std::to_string(text.size()) + ".lzw", coded);
    }
    // CompressFile works from file to file, so the BMP must exist on disk first. It goes to the
    // scratch folder to keep it out of the seeds.
    const fs::path bmp = scratch / "small.bmp";
    WriteBmp(bmp.string(), 6, 4, 24);
    CLzwCoder lzw;
    if (!lzw.CompressFile(bmp.string(), Seed("lzw", "bmp.lzw"))) Fail("lzw file");
}

void Sessions(const fs::path& scratch)
{
    const fs::path root = scratch / "session";
    fs::create_directories(root / "program");
    // Done before the environment is set up, so that the profile already points into the scratch
    // folder when Init and the session writer run.
    CProfile::SetFile((root / "settings.ini").string());
    CAppEnvironment env;
    env.Init((root / "program/").string(), CScreenInfo(), (root / "user").string());
    const fs::path folder = g_root / "session_file";
    fs::create_directories(folder);
    std::string error;
    // An empty list is the failure signal; error then holds the reason.
    if (NvWriteSessionSeeds(env, folder.string(), scratch.string(), error).empty()) Fail(error);

    // The settings start-up reads, as the program writes them.
    const fs::path ini = scratch / "written.ini";
    {
        CProfile::CScopedFile file(ini.string());
        CMainWindowState state;
        state.barState = {1, 2, 3, 4, 5, 6, 7, 8};
        state.placement.nShowCmd = 1;
        state.placement.nRight = 800;
        state.placement.nBottom = 600;
        env.m_strMaterialLast = "Cherry";
        if (!env.SaveSettings(&state, CProfile::CChanges(), CPrivateLock::kWait)) Fail("settings");
    }
    // Copied after the block, once the scoped profile file has been released. Without
    // overwrite_existing a second run into the same folder would throw here, because the earlier
    // seed is still there.
    fs::copy_file(ini, Seed("settings", "settings.ini"), fs::copy_options::overwrite_existing);
}

// The shipped databases cut to their first entries, saved by the database
// writer.
void Databases()
{
    const std::string program = std::string(NV_SOURCE_DIR) + "/data/program/";
    struct {
        const char* file;
        const char* root;
        const char* group;
        const char* target;
        // How many groups stay under the root: two machines' groups, but one material type.
        int keep;
    } dbs[] = {
        {"nv.mch", "NORVALITH-MACHINES", "MACHINE", "machines_db", 2},
        {"nv.mtl", "NORVALITH-MATERIALS", "MATERIAL-TYPE", "materials_db", 1},
    };
    for (const auto& db : dbs) {
        TiXmlDocument doc;
        if (!NvXmlLoad(doc, program + db.file)) Fail(db.file);
        TiXmlElement* root = NvXmlRoot(doc, db.root);
        if (!root) Fail(db.root);
        int kept = 0;
        for (TiXmlElement* e = root->FirstChildElement(db.group); e;) {
            // The next sibling is fetched first because RemoveChild deletes the element, and e
            // could not be followed afterwards. With keep at 2, the third group and those after it
            // go.
            TiXmlElement* next = e->NextSiblingElement(db.group);
            if (++kept > db.keep) root->RemoveChild(e);
            e = next;
        }
        // Within a kept group, two entries of each.
        for (TiXmlElement* g = root->FirstChildElement(db.group); g; g = g->NextSiblingElement(db.group)) {
            // Starts again for each group and counts child elements whatever their tag, so a group
            // with five children keeps its first two, even if their names differ.
            int n = 0;
            for (TiXmlElement* e = g->FirstChildElement(); e;) {
                TiXmlElement* next = e->NextSiblingElement();
                if (++n > 2) g->RemoveChild(e);
                e = next;
            }
        }
        if (!NvXmlSave(doc, Seed(db.target, db.file))) Fail("database save");
    }
}

void ClassStore()
{
    CNvClassStore store(Seed("class_store", "NvClasses.ini"));
    const std::string clsid = "CLSID\\{27D593D5-1811-4FDC-AA27-14667DAB8820}";
    store.SetDefault(clsid, "NVLevelsCtrl Control");
    store.SetDefault(clsid + "\\InprocServer32", "/opt/norvalith/bin/NVLevelsCtrl.ocx");
    store.SetValue(clsid + "\\InprocServer32", "ThreadingModel", "Apartment");
    store.SetDefault(clsid + "\\ProgID", "NVLevelsCtrl.NVLevelsCtrl.1");
    // The way back from the control's name to its class. The class_store target asks for exactly
    // this path after its walk, so the seed gives that lookup something to find.
    store.SetDefault("NVLevelsCtrl.NVLevelsCtrl.1\\CLSID", "{27D593D5-1811-4FDC-AA27-14667DAB8820}");
    if (store.Save() != NV_S_OK) Fail("class store");
}

void Version2()
{
    // One category with two materials and one with a single material, so the catalogue seed holds
    // lists of different lengths.
    std::vector<nv2::MaterialCategory> categories = {
        {"Wood", {{"Cherry", "cherry"}, {"Walnut", "walnut"}}},
        {"Stone", {{"Slate", "slate"}}},
    };
    Write("nv2_material_catalogue", "MATERIAL.LST", nv2::BuildMaterialCatalogue(categories));
    nv2::MaterialRecord material;
    nv2::ParameterRecord params;
    params.Gamma = 1.0f;
    params.ThreshLevel = 127;
    Write("nv2_material_file", "cherry.dat", nv2::BuildMaterialFile(material, params));
    nv2::CSessionState state;
    state.ParamSetName = "cherry";
    state.RecentParams = {"/home/a/cherry.prm", "/home/a/oak.prm"};
    state.RecentImages = {"/home/a/photo.jpg"};
    state.ImageFolder = "/home/a/";
    state.ParamFolder = "/home/a/";
    Write("nv2_session_state", "NORVALTH.INI", state.Pack());
    // A default state next to the filled one above, so the corpus also starts from a file with no
    // recent entries added.
    Write("nv2_session_state", "empty.INI", nv2::CSessionState().Pack());
    nv2::MachineLibrary library;
    library.Entries.resize(2);
    library.Entries[0].Name = nv2::CFixedText<20>("Arcwright 40");
    library.Entries[0].LaserWatts = 40.0f;
    library.Entries[0].LensCount = 2;
    library.Entries[0].DpiCount = 3;
    // The second entry gets only a name and keeps the defaults elsewhere, in contrast to the first
    // with its power and counts.
    library.Entries[1].Name = nv2::CFixedText<20>("Arcwright 60");
    Write("nv2_machine_library", "NVcurrnt.mch", nv2::BuildMachineFile(library, nv2::kCurrentMachineSignature));
    // The pop-up help texts the program ships, cut to their first 2 KB of
    // whole lines.
    for (const auto& entry : fs::directory_iterator(std::string(NV_SOURCE_DIR) + "/data/help/norvalith2")) {
        // The comparison is case-sensitive: a file ending in ".txt" is passed over.
        if (!entry.is_regular_file() || entry.path().extension() != ".TXT") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Cuts just after the last newline at or before index 2048: a newline at 2000 keeps 2001
        // bytes. If there is none, npos + 1 wraps to 0 and the seed becomes empty. Shorter texts
        // stay whole.
        if (text.size() > 2048) text.resize(text.rfind('\n', 2048) + 1);
        Write("nv2_popups", entry.path().filename().string(), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Must come before the QGuiApplication, which chooses its platform plugin when constructed.
    // The offscreen plugin lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_root = argv[1];
    // Lies inside the output folder, among the target folders, so it has to be removed at the end
    // or it would be left beside them. Images to Sessions run while it exists.
    const fs::path scratch = g_root / ".scratch";
    fs::create_directories(scratch);
    Images(scratch);
    ParameterFiles(scratch);
    Sessions(scratch);
    Databases();
    ClassStore();
    Version2();
    fs::remove_all(scratch);
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
