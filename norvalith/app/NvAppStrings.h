// Ids of the main program's own texts that the application object, the
// main window and the session windows use (menus and bars carry their
// texts in their own tables), and the one place that puts them into the
// main program's string table.
#pragma once

namespace NvAppIds {
constexpr int MainResource = 128;           // main window: title " Norvalith 3.0", menu, accelerators
constexpr int DocResource = 129;            // the session template's document string
constexpr int AppTitle = 57344;             // "Norvalith"
constexpr int OleInitFailed = 100;
constexpr int SocketsInitFailed = 104;
constexpr int ImageExtensions = 5102;       // "tif;tiff;bmp;png;jpg;jpeg;jpe"
constexpr int ParameterExtensions = 5103;   // "prm;nvp"
constexpr int OpenImageFilter = 5003;
constexpr int OpenImageTitle = 5005;
constexpr int StatusMaterial = 5079;        // status pane 3
constexpr int UpdaterProgram = 5151;        // "nvupdate.exe"
constexpr int ProgramFile = 5155;           // "Norvalith.exe"
constexpr int AboutWarning = 5162;
constexpr int AboutCaption = 5164;          // "About Norvalith"
constexpr int SplashBitmap = 5168;          // "nv.sp"
constexpr int OpenSupportedTitle = 5170;
constexpr int OpenSupportedFilter = 5171;
constexpr int InvalidFile = 5196;           // "File Error: Invalid File Format or File Corruption!"
constexpr int StatusImageIcon = 103;        // status pane 0
constexpr int StatusParameterIcon = 105;    // status pane 1
constexpr int StatusCursor = 107;           // status pane 4
}  // namespace NvAppIds

// Adds the application's texts (and the session's, the framework's and the
// bars') to the main program's string table where they are missing.
// Idempotent.
void NvAddAppStrings();
