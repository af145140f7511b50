/*
 * Takes the plaque window's inputs to one of three outputs: an engraved plaque drawn on screen, an
 * engraved file or a simulation file. Each path settles its questions first, gathers source slot,
 * layout, dpi and captions into a request, and only then lets the PlaqueFinish writers run. The
 * image slots, stage slots, session settings and saved-result states are shared through Program(),
 * so the order of updates matters. The saves change the result states only after a successful
 * write, while the display build works on a temporary file and touches none of them.
 */
#include "PlaqueSaves.h"

#include "CForm.h"
#include "CaptionRaster.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "FormsBusy.h"
#include "FormsTextRules.h"
#include "Nv2Display.h"
#include "NvCp1252.h"
#include "NvFile.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "PictureDrawing.h"
#include "ResultImageSave.h"

#include <QString>

#include <filesystem>

namespace fs = std::filesystem;

namespace plaque {

namespace {

const char* const kDisplayFile = "TMP___06.TMP";

// Null while the program has no engine. Both saves then stop before asking anything.
nv2::PassResults* SaveStates()
{
    CProgram& p = Program();
    return p.Engine ? &p.Engine->Results : nullptr;
}

// One rounded value for both kinds of file, so an engraved plaque and its simulation carry the
// same dpi.
std::int32_t FileDpi() { return RoundHalfEven(Program().ImageDpi); }

std::string InputPath()
{
    const CProgram& p = Program();
    // An empty path stands for no input image and switches off the same-name test in ChooseTarget.
    return p.InputSlot > 0 ? p.Slots.Slot(p.InputSlot).FilePath : std::string();
}

// The captions of one build; false, reported, when they could not be
// made (nothing is left behind then).
bool Rasterize(const PlaqueFinishInputs& in, std::unique_ptr<IPlaqueCaptionRows>& captions)
{
    captions.reset();
    std::string error;
    // With no rasterising function set, the build goes on with captions empty, which counts as
    // success.
    if (!in.RasterizeCaptions || in.RasterizeCaptions(captions, error)) return true;
    captions.reset();
    NvMessageBox(error, kCaptionFailedTitle, NvMb::Ok | NvMb::IconWarning);
    return false;
}

// The save dialog, the same-name refusal and the overwrite question (or,
// for the file another result image was saved to, the question that says
// so; replaced tells which); the chosen path, or empty when the save stops
// here.
std::string ChooseTarget(const PlaqueFinishInputs& in, ResultImage saving, ReplacedResults& replaced)
{
    const std::string kind = saving == ResultImage::Engraved ? "Engraved" : "Simulation";
    CProgram& p = Program();
    const std::string path = AskResultImagePath(in.Owner, kind, p.Session.ImageFolder);
    // The dialog lets events run, so the program may be closing by the time it returns. A path
    // chosen then is dropped like a cancelled one.
    if (path.empty() || ProgramEnding()) return {};

    // The input image is never overwritten, however its name is spelt.
    const std::string input = InputPath();
    if (!input.empty() && SameFile(path, input)) {
        NvMessageBox("The " + kind + " Image cannot be given the same name as the Original Image",
                     "Original Image Already Has This Name !", NvMb::Ok | NvMb::IconWarning);
        return {};
    }
    // Looked up before the general overwrite question, because a hit replaces that question: the
    // user confirms once, with the text that names the other result.
    if (const nv2::PassResults* states = SaveStates()) replaced = SavedResultsAt(*states, saving, path);
    if (replaced.Any()) return ConfirmReplacingSavedResults(path, saving, replaced) ? path : std::string();
    std::error_code ec;
    // The error_code overloads report failure by value instead of throwing. An existing ordinary
    // file of 0 bytes is taken without a question. A folder never reaches file_size, and a failed
    // file_size does not return 0, so both lead to the question.
    if (fs::exists(path, ec) && !(fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0)) {
        if (NvMessageBox("The File " + path + " already exists.  Do you want to overwrite this existing file?",
                         "File Already Exists", NvMb::YesNo | NvMb::IconError | NvMb::DefButton2) != IDYES)
            return {};
    }
    return path;
}

}  // namespace

std::string PlaqueMirrorQuestion(const std::string& materialName, PlaqueBuild mode)
{
    // The case change goes through QString because the name is UTF-8: accented letters are
    // capitalised too, which a byte-by-byte change would miss.
    const std::string name = QString::fromStdString(materialName).trimmed().toUpper().toStdString();
    return std::string("     Processing parameters indicate that this Engraved Image ") +
           "should be flipped Left to Right before being engraved.   The " + "engraving material is  " + "\"" +
           name + "\"" + "\r\n\r\n" + "     Do you want the Engraved Image flipped " +
           (mode == PlaqueBuild::Display ? "in the following display  ?" : "when it is saved to disk ?");
}

bool PlaqueMirrorDecision(PlaqueBuild mode)
{
    CProgram& p = Program();
    // Only -1 asks for mirroring; any other flag, or no engine, answers no without a message.
    if (!p.Engine || p.Engine->Work.MirrorFlag != -1) return false;
    if (p.Session.MinimizeMessages != 0) return mode == PlaqueBuild::File;
    // The record holds the name in code page 1252, while PlaqueMirrorQuestion decodes UTF-8, so it
    // is converted here.
    const std::string material = Cp1252ToUtf8(p.Session.CurrentMaterial.MaterialName.Trimmed());
    return NvMessageBox(PlaqueMirrorQuestion(material, mode), "Flip the Image Left to Right ?",
                        NvMb::YesNo | NvMb::IconQuestion) == IDYES;
}

PlaqueLayout EngravedLayout(const PlaqueFinishInputs& in)
{
    // The stage slot is consulted only for a plaque that was not resized. With no engraved image
    // in a slot the result is a default layout.
    if (in.Resized) return in.Layout;
    const CProgram& p = Program();
    const std::int16_t slot = p.StageSlots[nv2::kStageEngraved];
    if (slot < 1) return {};
    const nv2::ImageSlot& s = p.Slots.Slot(slot);
    return PlaqueLayout::WholeImage(s.Width, s.Height);
}

// What the display build and the save both write: the engraved image on
// the plaque as the window lays it out, with its captions.
static void FillEngravedRequest(const PlaqueFinishInputs& in, const std::string& path, IPlaqueCaptionRows* captions,
                                EngravedPlaqueRequest& q)
{
    // Mirror is not set here: the display and the save each decide it beforehand, with their own
    // mode.
    q.SourceSlot = Program().StageSlots[nv2::kStageEngraved];
    q.Layout = EngravedLayout(in);
    q.FillChoice = in.FillChoice;
    q.EntryPolarity = in.EntryPolarity;
    q.Dpi = FileDpi();
    q.Path = path;
    // A borrowed pointer. The caller's unique_ptr must stay alive until the writer has returned.
    q.Captions = captions;
}

// Writes the plaque to the temporary file, opens that file as an image slot, draws the slot and
// then closes and deletes it. Thus the display comes from the same writer as the saved file.
bool BuildEngravedDisplay(const PlaqueFinishInputs& in, CPictureBox& picBinary, const CPictureBox& picPlaque)
{
    CProgram& p = Program();
    EngravedPlaqueRequest q;
    q.Mirror = PlaqueMirrorDecision(PlaqueBuild::Display);
    if (ProgramEnding()) return false;
    std::unique_ptr<IPlaqueCaptionRows> captions;
    const std::string path = p.Slots.TempPath(kDisplayFile);
    int writeError = 0;
    bool ok = Rasterize(in, captions);
    if (ok) {
        CHourglass wait;
        // Lets the window repaint after the question box before the long write holds the thread.
        DoEvents();
        FillEngravedRequest(in, path, captions.get(), q);
        std::int64_t size = 0;
        ok = WriteEngravedPlaque(p.Slots, q, size, &writeError);
        captions.reset();
    }
    if (ok) {
        std::int16_t slot = 0, status = nv2::kImageDone;
        p.Slots.OpenImage(slot, path, nv2::kOpenExisting, status);
        // Both are checked, since a slot number alone does not show that the image was read.
        ok = slot != 0 && status == nv2::kImageDone;
        if (ok) {
            p.StageSlots[nv2::kStagePlaqueEngraved] = slot;
            // MakeBinaryDisplay: picBinary takes picPlaque's place and size
            // and the plaque's pixel coordinates.
            CForm::SetTwipsRect(&picBinary, CForm::TwipsRect(&picPlaque));
            std::int32_t bw = 0, bh = 0;
            // Measured after picBinary has taken picPlaque's rectangle; earlier it would give the
            // old size and a wrong fit.
            BoxPixels(picBinary, bw, bh);
            nv2::ViewRect source, destination;
            const nv2::ImageSlot& made = p.Slots.Slot(slot);
            if (nv2::FitImageToBox(made, bw, bh, source, destination)) {
                std::int16_t drawn = nv2::kImageDone;
                DrawSlotInBox(slot, picBinary, destination, source, drawn, picBinary.isVisible());
            }
            // For a plaque of 1800 x 1200 pixels the top right corner becomes (1800, 1200), so y
            // grows upwards.
            picBinary.Scale(1, made.Height, made.Width, 1);
        }
        // Closed before the removal below, because Windows does not normally delete a file that is
        // still open. The stage slot is cleared with it so that no closed slot number remains.
        p.Slots.CloseImage(slot);
        p.StageSlots[nv2::kStagePlaqueEngraved] = 0;
    }
    std::error_code ec;
    // The error code keeps a file that was never created from raising an exception.
    fs::remove(path, ec);
    if (!ok) {
        const std::string why = writeError != 0 ? ": " + NvWriteFailureText(writeError) : std::string();
        NvMessageBox("The Engraved Plaque could not be made: the file " + path + " could not be written" + why + ".",
                     "Engraved Plaque Not Made", NvMb::Ok | NvMb::IconWarning);
    }
    return ok;
}

namespace {

// Writes a chosen file under the hourglass (write(&writeError)), lets the
// caption work files go and tells a failure with its cause; the caller
// records the saved file only on success.
template <class Write>
bool WriteWithHourglass(const std::string& path, std::unique_ptr<IPlaqueCaptionRows>& captions, Write write)
{
    bool ok = false;
    int writeError = 0;
    {
        // The inner block ends the hourglass before a failure message can appear.
        CHourglass wait;
        DoEvents();
        ok = write(&writeError);
    }
    // From here the request's caption pointer is no longer valid, so the request must not be
    // written a second time.
    captions.reset();
    if (!ok) ReportImageNotSaved(path, writeError);
    return ok;
}

}  // namespace

bool SaveEngravedPlaque(const PlaqueFinishInputs& in)
{
    CProgram& p = Program();
    nv2::PassResults* states = SaveStates();
    if (!states) return false;
    EngravedPlaqueRequest q;
    q.Mirror = PlaqueMirrorDecision(PlaqueBuild::File);
    if (ProgramEnding()) return false;
    std::unique_ptr<IPlaqueCaptionRows> captions;
    // Made before the file name is asked for, so a caption failure stops the save before the user
    // has chosen anything.
    if (!Rasterize(in, captions)) return false;
    ReplacedResults replaced;
    const std::string path = ChooseTarget(in, ResultImage::Engraved, replaced);
    if (path.empty()) return false;

    FillEngravedRequest(in, path, captions.get(), q);
    std::int64_t size = 0;
    const auto write = [&](int* error) { return WriteEngravedPlaque(p.Slots, q, size, error); };
    if (!WriteWithHourglass(path, captions, write)) return false;
    // Waits for the successful write: after a cancel or a failure the other result's file is still
    // there and its saved state must stand.
    ForgetReplacedResults(*states, replaced);
    states->EngravedState = 2;
    states->EngravedName = path;
    states->EngravedFileSize = size;
    // ChooseTarget starts its dialog from this folder the next time.
    p.Session.ImageFolder = FolderOfPath(path);
    return true;
}

bool SaveSimulationPlaque(const PlaqueFinishInputs& in)
{
    CProgram& p = Program();
    nv2::PassResults* states = SaveStates();
    if (!states) return false;
    // The captions' work files carry the grey table, as the 8-bit file does.
    nv2::CImageSlotStore::GrayPalette(p.Slots.AppPalette);
    std::unique_ptr<IPlaqueCaptionRows> captions;
    if (!Rasterize(in, captions)) return false;
    ReplacedResults replaced;
    const std::string path = ChooseTarget(in, ResultImage::Simulation, replaced);
    if (path.empty()) return false;

    SimulationPlaqueRequest q;
    // A resized plaque already lies composed in the canvas slot, so the choice of slot takes the
    // place of a layout in this request.
    q.SourceSlot = in.Resized ? p.StageSlots[nv2::kStagePlaqueCanvas] : p.StageSlots[nv2::kStageSimulation];
    q.Dpi = FileDpi();
    q.Path = path;
    q.Captions = captions.get();
    // Only the simulation request receives the swatch colours; the engraved one gets the fill
    // choice instead.
    q.CaptionColours = in.CaptionColours;
    q.EntryPolarity = in.EntryPolarity;
    std::int64_t size = 0;
    const auto write = [&](int* error) { return WriteSimulationPlaque(p.Slots, q, size, error); };
    if (!WriteWithHourglass(path, captions, write)) return false;
    ForgetReplacedResults(*states, replaced);
    states->SimState = 2;
    states->SimName = path;
    states->SimFileSize = size;
    p.Session.ImageFolder = FolderOfPath(path);
    return true;
}

}  // namespace plaque
