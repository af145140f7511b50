// Ids of the main program's texts that the session document and its
// commands use, and the one place that puts them into the main program's
// string table (CStringTable::App()).
#pragma once

namespace NvIds {
constexpr int FilterImages = 5003;          // open and export dialogs (TIFF, JPEG, BMP, PNG; every usual name)
constexpr int FilterEngraved = 5004;        // export of the engraved image (no JPEG)
constexpr int OpenImageTitle = 5005;
constexpr int ExportEngravedTitle = 5006;
constexpr int ExportGrayTitle = 5007;
constexpr int ExportOriginalTitle = 5008;
constexpr int ExportFailed = 5010;
constexpr int ExportSimulatedTitle = 5011;
constexpr int FilterParameters = 5037;
constexpr int ImportParametersTitle = 5038;
constexpr int ProcessingTitle = 5080;
constexpr int ProcessingMessage = 5081;
constexpr int LoadingTitle = 5082;
constexpr int LoadingMessage = 5083;
constexpr int OpenImageFailed = 5086;
constexpr int ResizeTitle = 5098;
constexpr int ResizeMessage = 5099;
constexpr int Imported = 5195;
constexpr int InvalidFile = 5196;
constexpr int DontShowAgain = 5205;
constexpr int ImageSaved = 5206;
constexpr int OkButton = 5207;
constexpr int SuffixEngraved = 5208;
constexpr int SuffixOriginal = 5209;
constexpr int SuffixSimulated = 5210;
constexpr int SuffixGray = 5211;
constexpr int ImportFailed = 5213;
constexpr int ImportSucceeded = 5214;
}  // namespace NvIds

// Adds the session's texts (and the framework's) to the main program's
// string table where they are missing. Idempotent; every CNVDoc calls it.
void NvAddSessionStrings();
