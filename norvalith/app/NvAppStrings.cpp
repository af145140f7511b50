/*
 * Fills the application's string table with the texts the program looks up by id. The session,
 * shell and engine groups are added first, then the table below, whose entries go in through
 * AddIfMissing so that a text already present under an id is kept. Some entries are plain text,
 * while others pack several fields into one string, and their separators are part of the format.
 */
#include "NvAppStrings.h"

#include "CDlgMessageBoxDontShow.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "NvShellStrings.h"

#include <mutex>

void NvAddAppStrings()
{
    // Repeated or concurrent calls add the texts once, and a second caller waits until the first
    // has finished. If the lambda throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        NvAddSessionStrings();
        NvAddShellStrings();
        NvAddEngineUiStrings();
        CStringTable& t = CStringTable::App();
        // Position matters inside the packed texts. The document string has seven fields split by
        // newlines, and its leading newline makes the first one empty, so removing it would shift
        // the rest. The file filter alternates description and pattern between bars and ends with
        // two bars. Its patterns repeat the extensions of the image and parameter lists, so a new
        // extension belongs in both places. For the buttons, 32780 splits into the prompt
        // "Original Image in Pane 1 (F6)" and the tooltip "Show Original Image Pane 1 (F6)"; the
        // pane 2 image ids lie 5 higher, so 32785 is its counterpart.
        const std::pair<int, const char*> texts[] = {
            {NvAppIds::AppTitle, "Norvalith"},
            {NvAppIds::MainResource, " Norvalith 3.0"},
            {NvAppIds::DocResource,
             "\nNorvalith3-\nNorvalith3-\nNorvalith 3.0 Files (*.nvs)\n.nvs\nNorvalith3.Document\nNorvalith3.Document"},
            {NvAppIds::OleInitFailed, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
            {NvAppIds::SocketsInitFailed, "Windows sockets initialization failed."},
            {NvAppIds::ImageExtensions, "tif;tiff;bmp;png;jpg;jpeg;jpe"},
            {NvAppIds::ParameterExtensions, "prm;nvp"},
            {NvAppIds::UpdaterProgram, "nvupdate.exe"},
            {NvAppIds::ProgramFile, "Norvalith.exe"},
            {NvAppIds::AboutWarning,
             "Warning: this computer program is protected by copyright law and international treaties. "
             "Unauthorized reproduction or distribution of this program, or any portion of it, may result in "
             "severe civil and criminal penalties."},
            {NvAppIds::AboutCaption, "About Norvalith"},
            {NvAppIds::SplashBitmap, "nv.sp"},
            {NvAppIds::OpenSupportedTitle, "Open Norvalith Supported File"},
            {NvAppIds::OpenSupportedFilter,
             "Norvalith Supported Files|*.nvs;*.prm;*.nvp;*.tif;*.tiff;*.bmp;*.png;*.jpg;*.jpeg;*.jpe|"
             "Norvalith 3.0 Session (.nvs)|*.nvs|Norvalith 2.xx Params (.prm)|*.prm|Norvalith 3.xx Params (.nvp)|*.nvp|"
             "Norvalith Supported Images|*.jpg;*.jpeg;*.jpe;*.tif;*.tiff;*.bmp;*.png;|All Files (*.*)|*.*||"},
            {NvAppIds::StatusImageIcon, "  "},
            {NvAppIds::StatusParameterIcon, "  "},
            {NvAppIds::StatusMaterial, "Cherry ==> IMPORTED (cherry.nvp)"},
            {NvAppIds::StatusCursor, "(00000, 00000) - Scale: 0.000"},
            // Status prompts and tooltips of the bars' buttons ("prompt\ntooltip").
            {57600, "Start a New Session\nNew Session"},
            {57601, "Open a Session or a Supported File\nOpen Session"},
            {57603, "Save the Active Session\nSave Session"},
            {57607, "Print the Session Report\nPrint"},
            {57664, "Show the Program's Version and Copyright\nAbout"},
            {32820, "Open a Copy of the Active Session\nClone Active"},
            {32830, "Show or Hide the Lower Panel\nShow/Hide Lower Information Panel"},
            {32780, "Original Image in Pane 1 (F6)\nShow Original Image Pane 1 (F6)"},
            {32781, "GrayScale Image in Pane 1 (F7)\nShow GrayScale Image Pane 1 (F7)"},
            {32782, "Engravable Image in Pane 1 (F8)\nShow Engravable Image Pane 1 (F8)"},
            {32783, "Simulated Image in Pane 1 (F9)\nShow Simulated Image Pane 1 (F9)"},
            {32789, "Cycle the Images in Pane 1\nCycle Images in Pane 1"},
            {32829, "Preview the Active Image\nPreview the Active Image"},
            {32785, "Original Image in Pane 2 (CTRL-F6)\nShow Original Image Pane 2 (CTRL-F6)"},
            {32786, "GrayScale Image in Pane 2 (CTRL-F7)\nShow GrayScale Image Pane 2 (CTRL-F7)"},
            {32787, "Engravable Image in Pane 2 (CTRL-F8)\nShow Engravable Image Pane 2 (CTRL-F8)"},
            {32788, "Simulated Image in Pane 2 (CTRL-F9)\nShow Simulated Image Pane 2 (CTRL-F9)"},
            {32790, "Cycle the Images in Pane 2\nCycle Images in Pane 2"},
        };
        for (const auto& [id, text] : texts) t.AddIfMissing(id, text);
    });
}
