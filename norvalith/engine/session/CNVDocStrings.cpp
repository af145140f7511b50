/*
 * Fills the application-wide string table with the default English texts for session dialogs,
 * messages, file filters and export suffixes. The framework's texts go in first, then a local list
 * of id and text pairs is walked, and each pair is offered to the table only as a fallback. A
 * one-time flag guards the whole sequence, so repeated calls cost almost nothing.
 */
#include "CNVDocStrings.h"

#include "CDocumentUi.h"
#include "CStringTable.h"

#include <mutex>

void NvAddSessionStrings()
{
    static std::once_flag once;
    // Concurrent callers block here until the first one has finished, so none returns to a
    // half-filled table. If the lambda throws, the flag stays unset and the next call runs it
    // again.
    std::call_once(once, [] {
        NvAddFrameworkStrings();
        CStringTable& t = CStringTable::App();
        // A filter text is a run of label|patterns| pairs closed by one more bar. In "PNG
        // (*.png)|*.png|" the first part is shown and the second selects files, so a dropped bar
        // shifts every later pair.
        const std::pair<int, const char*> texts[] = {
            {NvIds::FilterImages,
             "Norvalith Supported Images|*.tif;*.tiff;*.jpg;*.jpeg;*.jpe;*.bmp;*.png|TIFF (*.tif;*.tiff)|*.tif;*.tiff|"
             "JPEG (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|Windows Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|"
             "All Files (*.*)|*.*||"},
            {NvIds::FilterEngraved,
             "Norvalith Supported Images|*.tif;*.bmp;*.png|TIFF (*.tif)|*.tif|Windows Bitmap (*.bmp)|*.bmp|"
             "PNG (*.png)|*.png|All Files (*.*)|*.*||"},
            {NvIds::OpenImageTitle, "Open Image From File"},
            {NvIds::ExportEngravedTitle, "Exporting the ENGRAVED Image: Save As..."},
            {NvIds::ExportGrayTitle, "Exporting the GRAYSCALE Image: Save As..."},
            {NvIds::ExportOriginalTitle, "Exporting the ORIGINAL Image: Save As..."},
            {NvIds::ExportFailed, "ERROR:  Error Exporting Image.  Image has not been Exported!"},
            {NvIds::ExportSimulatedTitle, "Exporting the SIMULATED Image: Save As..."},
            {NvIds::FilterParameters,
             "Norvalith Supported Files|*.prm;*.nvp|Norvalith 2.xx (*.prm)|*.prm|Norvalith 3.xx (*.nvp)|*.nvp|"
             "All Files (*.*)|*.*||"},
            {NvIds::ImportParametersTitle, "Import Parameter Set from File"},
            {NvIds::ProcessingTitle, "Processing Image..."},
            {NvIds::ProcessingMessage, "Processing....Please Wait"},
            {NvIds::LoadingTitle, "Loading Image..."},
            {NvIds::LoadingMessage, "Loading Image....Please Wait"},
            {NvIds::OpenImageFailed,
             "ERROR:  Error opening image. The image may be opened by another program...Please try again."},
            {NvIds::ResizeTitle, "Resize Image..."},
            {NvIds::ResizeMessage, "Resizing Image...Please Wait"},
            {NvIds::Imported, "IMPORTED"},
            {NvIds::InvalidFile, "File Error: Invalid File Format or File Corruption!"},
            {NvIds::DontShowAgain, "Don't show this message again."},
            {NvIds::ImageSaved, "Image Saved Successfully!"},
            {NvIds::OkButton, "OK"},
            {NvIds::SuffixEngraved, "ENG"},
            {NvIds::SuffixOriginal, "ORIG"},
            {NvIds::SuffixSimulated, "SIM"},
            {NvIds::SuffixGray, "GRAY"},
            {NvIds::ImportFailed, "ERROR: Importing Parameter Set Failed."},
            {NvIds::ImportSucceeded, "Parameters Imported Successfully!"},
        };
        // A text already stored under an id stays, including one the framework call has just
        // added.
        for (const auto& [id, text] : texts) t.AddIfMissing(id, text);
    });
}
