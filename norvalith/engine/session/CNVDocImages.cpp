// Photographs into and images out of a session: the import through the
// image codecs into the session's temporary BMP files (the original at 32
// bits, the grayscale at 8 bits with its histogram), opening and resizing
// the session's image, and the export of a temporary image in a chosen
// format, mirrored on request.
#include "CNVDoc.h"

#include "BmpFormat.h"
#include "CBmpStreamWriter.h"
#include "CImageDecoder.h"
#include "CImageEncoder.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "CThreadJob.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"
#include "NvSameFile.h"
#include "NvdgExports.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// A file written beside a session file and renamed over it only once the
// whole import has succeeded: "__O.3.tmp" -> "__O.3~.tmp" (still a "*.tmp"
// of the Temp folder, so a leftover goes with the others at exit).
std::string StagingPath(const std::string& path)
{
    const std::string tail = ".tmp";
    if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
        return path.substr(0, path.size() - tail.size()) + "~" + tail;
    return path + "~";
}

// Why an export wrote nothing when the chosen name is of a type that
// cannot be written, and the types that can.
const char kExportUnknownType[] = "The image cannot be saved as a \"%s\" file. Save it as a %s file.";
const char kExportNoExtension[] = "The file name \"%s\" has no extension. Save it as a %s file.";
const char kEngravedExportTypes[] = ".tif, .bmp or .png";
const char kExportTypes[] = ".tif, .jpg, .bmp or .png";

void RemoveFile(const std::string& path)
{
    if (!path.empty()) std::remove(path.c_str());
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The title of a file name as another system may have written it: the
// text after the last '/' or '\\', without its extension.
std::string TitleOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

std::string CNVDoc::GetImageTitle() const
{
    // A photograph restored from a session file lives in the Temp folder
    // under a name of the session's own ("__title.7.png"): the title is the
    // one of the photograph as first opened, else the session file's.
    if (!m_strExtractedImage.empty() && m_strImagePath == m_strExtractedImage) {
        if (!TitleOf(m_strOriginalName).empty()) return TitleOf(m_strOriginalName);
        if (!GetPathName().empty()) return GetFileTitlePart(GetPathName());
        return GetTitle();
    }
    return GetFileTitlePart(m_strImagePath);
}

namespace {

// The progress of one step of a longer run as its share of the whole bar
// (positions 0..1000 of the step become from..to); the cancel request is
// the whole run's.
class CStepProgress : public CProgressSink {
public:
    CStepProgress(CProgressSink* whole, int from, int to) : m_pWhole(whole), m_nFrom(from), m_nTo(to) {}
    void ReportProgress(int position) override
    {
        if (!m_pWhole) return;
        const int at = m_nFrom + static_cast<int>(static_cast<std::int64_t>(m_nTo - m_nFrom) *
                                                  std::clamp(position, 0, 1000) / 1000);
        if (at != m_nLast) m_pWhole->ReportProgress(m_nLast = at);
    }
    bool IsCancelRequested() override { return m_pWhole && m_pWhole->IsCancelRequested(); }

private:
    CProgressSink* m_pWhole;
    int m_nFrom, m_nTo;
    int m_nLast = -1;
};

// What an import writes and learns besides its files.
struct CImportOutcome {
    int bpp = 0;                // the photograph's depth (kept when unknown)
    CLevelTable histogram;      // of the grayscale file, when one was made
    std::string error;          // why it failed, as the decoder or encoder said
    std::string warning;        // what the decoder warned of
    bool incomplete = false;    // the picture may be incomplete (the warning says why)
    bool stopped = false;       // a cancel request ended it
};

// The import of a photograph into the 32-bit working copy at dest and, with
// makeGray, the 8-bit grayscale file at grayPath with its histogram. It
// touches nothing of the session, so it can run on a worker. decodeProgress
// hears how far the decoder has read the file, rowProgress the rows of the
// grayscale file (from 1, growing by 1000 / height); a cancel request of
// either stops the import (a failure, stopped set).
bool ImportPhotograph(const std::string& source, const std::string& dest, bool makeGray, int width, int height,
                      int dpi, CProgressSink* decodeProgress, CProgressSink* rowProgress, const std::string& grayPath,
                      CImportOutcome& out)
{
    // 1. The photograph, at 32 bits per pixel.
    CImageDecoder decoder(source);
    decoder.SetProgress(decodeProgress);
    CCodecImage image;
    if (!decoder.Read(image, 32)) {
        out.stopped = decoder.Stopped();
        if (out.stopped) return false;
        out.error = decoder.ErrorText();
        return false;
    }
    out.warning = decoder.WarningText();
    out.incomplete = decoder.MayBeIncomplete();
    // 3. The depth of the file's own pixel format; an unknown one leaves
    // the value as it was.
    if (image.SourceBitsPerPixel() > 0) out.bpp = image.SourceBitsPerPixel();

    // 4. Resized to width x height at dpi when all three are given.
    if (width != 0 && height != 0 && dpi != 0) {
        if (width < 0 || height < 0 || dpi < 0 || !image.Scale(width, height)) return false;
        image.SetDotsPerMeter(PelsPerMeterFromDpi(dpi), PelsPerMeterFromDpi(dpi));
    }
    if (rowProgress && rowProgress->IsCancelRequested()) return out.stopped = true, false;

    // 5. The 32-bit working copy, uncompressed.
    CEncoderParameters none;
    none.compression = NvEncoderValue::kCompressionNone;
    std::string error;
    if (!CImageEncoder::Save(image, dest, "image/bmp", none, &error)) {
        out.error = error;
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (!makeGray) return true;

    // 6. The 8-bit grayscale file with the grey ramp, and its histogram.
    CBmpStreamWriter gray(grayPath);
    if (!gray.Begin(image.Width(), image.Height(), 8, image.DotsPerMeterX(), image.DotsPerMeterY())) return false;
    out.histogram.Reset();
    const DibGrayTables& grayOf = DibGrayTables::Get();
    const int w = image.Width();
    const int h = image.Height();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(gray.Stride()), 0);
    const float step = 1000.0f / static_cast<float>(h);
    float position = 1.0f;
    // Rows go to the file bottom row first; each row's position is reported
    // as it is done, from 1 growing by 1000 / height.
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* p = image.StoredRow(r);
        for (int x = 0; x < w; ++x, p += 4) {
            const std::uint8_t v = grayOf(p);
            row[static_cast<std::size_t>(x)] = v;
            ++out.histogram.m_anEntry[v];
        }
        if (!gray.WriteRow(row.data())) return false;
        if (rowProgress) {
            rowProgress->ReportProgress(static_cast<int>(position));
            if (rowProgress->IsCancelRequested()) return out.stopped = true, false;
        }
        position += step;
    }
    return gray.Commit();
}

// The loading of a photograph for a session, on a worker: the import to
// the staging files, then the working copy read back fitted to the pane.
// The session is not touched; it takes the results once the job has ended.
class CLoadImageJob : public CThreadJob {
public:
    CLoadImageJob(std::string source, std::string staged, std::string gray, int width, int height, int dpi,
                  const CNvRect& pane, const CNvRect& workArea, int bpp)
        : m_strSource(std::move(source)), m_strOriginal(std::move(staged)), m_strGray(std::move(gray)),
          m_nWidth(width), m_nHeight(height), m_nDpi(dpi), m_pane(pane), m_workArea(workArea)
    {
        outcome.bpp = bpp;
    }
    ~CLoadImageJob() override { Wait(); }

    int Run() override
    {
        done = Load();
        ReportProgress(IsCancelled() ? kCancelled : kFinished, 0);
        return 0;
    }

    // Results, read after the job has ended.
    CImportOutcome outcome;
    DibHeaderBlock header;
    CNvRect fit;
    double scale = 0.0;
    CDibImage original;
    bool done = false;

private:
    bool Load()
    {
        // The bar: reading the file, then the grayscale rows, then the
        // working copy read back at the pane's size.
        CStepProgress decoding(this, 0, 600), rows(this, 600, 850), reading(this, 850, 1000);
        if (!ImportPhotograph(m_strSource, m_strOriginal, true, m_nWidth, m_nHeight, m_nDpi, &decoding, &rows,
                              m_strGray, outcome))
            return false;
        if (IsCancelled()) return false;
        if (!CDibImage::ReadBmpHeader(m_strOriginal, header)) return false;
        const int w = header.info.width;
        const int h = header.info.height;
        if (!CNVDoc::FitToPane(m_pane, m_workArea, w, h, fit, scale)) return false;
        if (!original.OpenBmpFile(m_strOriginal)) return false;
        const bool loaded = original.LoadRegion(0, 0, w, h, fit.right - fit.left, fit.bottom - fit.top, false, &reading);
        original.CloseBmpFile();
        return loaded && !IsCancelled();
    }

    std::string m_strSource, m_strOriginal, m_strGray;
    int m_nWidth, m_nHeight, m_nDpi;
    CNvRect m_pane, m_workArea;
};

}  // namespace

bool CNVDoc::ImportImageFile(const std::string& source, const std::string& dest, int& bpp, bool makeGray, int width,
                             int height, int dpi, CProgressSink* progress, const std::string& grayDest)
{
    m_strImportError.clear();
    m_strImportWarning.clear();
    m_bImportIncomplete = false;
    CImportOutcome out;
    out.bpp = bpp;
    out.histogram = m_histogram;
    const std::string grayPath = grayDest.empty() ? GetTempFilePath(TEMP_GRAY) : grayDest;
    const bool ok = ImportPhotograph(source, dest, makeGray, width, height, dpi, nullptr, progress, grayPath, out);
    bpp = out.bpp;
    m_strImportError = out.error;
    m_strImportWarning = out.warning;
    m_bImportIncomplete = out.incomplete;
    m_histogram = out.histogram;
    return ok;
}

bool CNVDoc::FitToPane(const CNvRect& firstPane, const CNvRect& workArea, int width, int height, CNvRect& fit,
                       double& scale)
{
    CNvRect pane = firstPane;
    // A pane not laid out yet has no size: fit into the screen's work area
    // instead, so the images are never made 0 pixels wide or high (the pane
    // fits them anew once it has its size).
    if (pane.right - pane.left <= 0 || pane.bottom - pane.top <= 0) {
        const CNvRect& area = workArea;
        pane = (area.right - area.left > 0 && area.bottom - area.top > 0) ? CNvRect{0, 0, area.right - area.left,
                                                                                    area.bottom - area.top}
                                                                          : CNvRect{0, 0, 1024, 768};
    }
    fit = CSessionPanes::CalcFitRect(pane, width, height, scale);
    if (fit.right - fit.left < 1) fit.right = fit.left + 1;
    if (fit.bottom - fit.top < 1) fit.bottom = fit.top + 1;
    if (!(scale > 0.0)) scale = static_cast<double>(fit.right - fit.left) / width;
    return width > 0 && height > 0;
}

bool CNVDoc::LoadSourceImage(const std::string& path, int width, int height, int dpi, bool resize)
{
    const CStringTable& texts = CStringTable::App();
    m_bImportCancelled = false;
    m_strImportError.clear();
    m_strImportWarning.clear();
    m_bImportIncomplete = false;

    // The import goes to files beside the session's own; they replace them
    // only when the converted image has loaded, so a failure or a cancel
    // leaves the session, its files and its histogram as they were.
    const std::string originalPath = GetTempFilePath(TEMP_ORIGINAL);
    const std::string grayPath = GetTempFilePath(TEMP_GRAY);
    const std::string stagedOriginal = StagingPath(originalPath);
    const std::string stagedGray = StagingPath(grayPath);

    // Decoding, converting and reading back a photograph of hundreds of
    // megapixels takes seconds: it runs on a worker in the progress dialog
    // (its Cancel stops it), and the window goes on answering meanwhile. A
    // refit of the panes waits for its end, as for a pane read.
    CLoadImageJob job(path, stagedOriginal, stagedGray, width, height, dpi, m_panes.m_rcPane[0], m_env.m_rcWorkArea,
                      m_nSourceBpp);
    job.m_strConfirmCaption = "Aborting Job...";
    job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
    job.m_strCancellingCaption = "Cancelling Job...Please Wait";
    {
        struct CReading {
            int& count;
            explicit CReading(int& c) : count(c) { ++count; }
            ~CReading() { --count; }
        } reading(m_nPaneReads);
        if (resize)
            Jobs().RunJobWithMessage(job, texts.Get(NvIds::ResizeTitle), texts.Get(NvIds::ResizeMessage));
        else
            Jobs().RunJobWithMessage(job, texts.Get(NvIds::LoadingTitle), texts.Get(NvIds::LoadingMessage));
    }
    job.Wait();
    m_strImportError = job.outcome.error;
    m_strImportWarning = job.outcome.warning;
    m_bImportIncomplete = job.outcome.incomplete;
    if (!job.done || job.IsCancelled() || job.Failed() ||
        std::rename(stagedGray.c_str(), grayPath.c_str()) != 0 ||
        std::rename(stagedOriginal.c_str(), originalPath.c_str()) != 0) {
        // A cancel is the user's choice, not a failure to report.
        m_bImportCancelled = job.IsCancelled() || job.outcome.stopped;
        if (m_bImportCancelled) m_strImportError.clear();
        RemoveFile(stagedOriginal);
        RemoveFile(stagedGray);
        return false;
    }

    // The work files of the last image go.
    m_env.DeleteDocWorkFiles(GetSessionId());

    const DibHeaderBlock& header = job.header;
    const int w = header.info.width;
    const int h = header.info.height;
    const CNvRect fit = job.fit;
    const double scale = job.scale;
    CDibImage& original = job.original;
    m_nSourceBpp = job.outcome.bpp;
    m_histogram = job.outcome.histogram;
    m_images[NV_IMAGE_ORIGINAL].Copy(original);
    m_images[NV_IMAGE_ORIGINAL].m_nGray = original.m_nGray;
    m_nDpiX = DpiFromPelsPerMeter(header.info.xPelsPerMeter);
    m_nDpiY = DpiFromPelsPerMeter(header.info.yPelsPerMeter);
    m_nWidth = w;
    m_nHeight = h;
    m_nSourceBytes = CalcSourceBytes(w, h, m_nSourceBpp);

    m_panes.m_dFitScale[0] = m_panes.m_dFitScale[1] = scale;
    m_panes.m_dPaneScale[0] = m_panes.m_dPaneScale[1] = scale;
    m_panes.m_rcZoom[0] = m_panes.m_rcZoom[1] = fit;
    m_panes.m_rcFit[0] = m_panes.m_rcFit[1] = fit;
    m_panes.SetPaneMap(0, CNvRect{0, 0, w, h}, fit);
    m_panes.SetPaneMap(1, CNvRect{0, 0, w, h}, fit);

    m_images[NV_IMAGE_ENGRAVED].Clear();
    m_images[NV_IMAGE_SIMULATED].Clear();
    if (!resize) m_images[NV_IMAGE_RESAMPLED].Clear();
    // The engraving time was the earlier image's: not computed for this one.
    m_nHorzMinutes = m_nVertMinutes = 0;
    m_dHorzSeconds = m_dVertSeconds = 0.0;
    m_bTimeEstimated = false;
    CDibImage& gray = m_images[NV_IMAGE_GRAY];
    gray.Copy(m_images[NV_IMAGE_ORIGINAL]);
    if (m_images[NV_IMAGE_ORIGINAL].m_nGray != 1) gray.MakeGray();
    gray.m_nGray = 1;

    // The first pane shows the new original, and its kind says so: the
    // session window's pane buttons show the kind.
    m_panes.m_pPaneImage[0] = &m_images[NV_IMAGE_ORIGINAL];
    m_panes.m_nPaneKind[0] = NV_IMAGE_ORIGINAL;
    // Split, the second pane shows the grayscale image after an open. After
    // a resize it keeps an original or grayscale image (both are the new
    // size's now), and an engravable or simulated image, which went with the
    // old size, gives way to the grayscale one: the pane is never left blank.
    const CDibImage* second = m_panes.m_pPaneImage[1];
    if (m_bSplitWindow && (!resize || !second || second->IsEmpty())) {
        m_panes.m_pPaneImage[1] = &m_images[NV_IMAGE_GRAY];
        m_panes.m_nPaneKind[1] = NV_IMAGE_GRAY;
    }

    SyncMachineToParameters();
    m_params.SetAutoLevels(0.01f, 0.99f, m_histogram.Bins(), 256);
    m_params.SetMidFromGamma();
    m_savedParams = m_params;

    RefreshViews();
    UpdateStatusPanes();
    for (int p = 0; p < 2; ++p) Window().InvalidatePane(p, true);
    if (resize) {
        for (int p = 0; p < 2; ++p)
            if (m_panes.m_pPaneView[p]) Window().RelayoutSessionWindow();
    } else {
        m_bFinalDone = 0;
        m_bLargeImage = 0;
    }
    // A picture that may be incomplete, or one page of several, is shown
    // with a word about it (the loading window has gone).
    if (!m_strImportWarning.empty()) Dialogs().MessageBox(m_strImportWarning, NvMb::Ok | NvMb::IconWarning);
    return true;
}

std::string CNVDoc::ImportFailureText() const
{
    // The decoder's reason names the file and says what is wrong with it;
    // the general message only stands in when there is none.
    if (!m_strImportError.empty()) return m_strImportError;
    return CStringTable::App().Get(NvIds::OpenImageFailed);
}

bool CNVDoc::OpenImage(const std::string& path) { return LoadSourceImage(path, 0, 0, 0, false); }

CNVDoc::EStoredPhoto CNVDoc::ReopenStoredPhoto()
{
    EStoredPhoto outcome = EStoredPhoto::None;
    if (!m_strImagePath.empty()) {
        const int dpiX = m_nDpiX, dpiY = m_nDpiY;
        const int width = m_nWidth, height = m_nHeight;
        if (!OpenImage(m_strImagePath)) {
            outcome = m_bImportCancelled ? EStoredPhoto::Cancelled : EStoredPhoto::Unreadable;
        } else if (!AcceptStoredSize(width, height)) {
            outcome = EStoredPhoto::SizeRefused;
        } else if ((m_nOrigDpiX != dpiX || m_nOrigDpiY != dpiY || m_nOrigWidth != width || m_nOrigHeight != height) &&
                   !ResizeImage(width, height, dpiX)) {
            outcome = m_bImportCancelled ? EStoredPhoto::Cancelled : EStoredPhoto::ResizeFailed;
        } else {
            outcome = EStoredPhoto::Loaded;
        }
    }
    RestoreSavedParameters();
    return outcome;
}

bool CNVDoc::ResizeImage(int width, int height, int dpi)
{
    return LoadSourceImage(m_strImagePath, width, height, dpi, true);
}

bool CNVDoc::AcceptStoredSize(int width, int height)
{
    const auto sound = [](int size, int own) {
        return size == own || (size >= 1 && size <= NVDG_RESAMPLE_MAX_PIXELS);
    };
    if (sound(width, m_nWidth) && sound(height, m_nHeight)) return true;
    m_nOrigWidth = m_nWidth;
    m_nOrigHeight = m_nHeight;
    m_nOrigDpiX = m_nDpiX;
    m_nOrigDpiY = m_nDpiY;
    return false;
}

void CNVDoc::OnResizeImage()
{
    NVRESAMPLEINFO info{};
    info.nOrigWidth = info.nWidth = m_nWidth;
    info.nOrigHeight = info.nHeight = m_nHeight;
    info.nOrigDpiX = info.nDpiX = m_nDpiX;
    info.nOrigDpiY = info.nDpiY = m_nDpiY;
    info.nBitsPerPixel = m_nSourceBpp;
    info.bKeepSize = 0;
    info.bKeepAspect = 1;
    info.bSameDpi = 1;
    info.bLockAspect = 1;
    if (Dialogs().ResampleDialog(info) != NVDG_RESULT_OK) return;
    if (info.nWidth == m_nWidth && info.nHeight == m_nHeight && info.nDpiX == m_nDpiX && info.nDpiY == m_nDpiY)
        return;
    if (!ResizeImage(info.nWidth, info.nHeight, info.nDpiX) && !m_bImportCancelled)
        Dialogs().MessageBox(ImportFailureText(), NvMb::Ok | NvMb::IconWarning);
}

bool CNVDoc::ExportImage(const std::string& dest, const std::string& source, const std::string& ext,
                         bool mirrorHorizontal, bool mirrorVertical)
{
    // The encoder by the extension, compared in lower case, in any of the
    // usual names of its format (tif or tiff, jpg, jpeg or jpe); any other
    // extension writes nothing and says why.
    m_strExportError.clear();
    const bool engraved = source == GetTempFilePath(TEMP_ENGRAVED);
    const bool grayscale = source == GetTempFilePath(TEMP_GRAY);
    std::string lower = Lower(ext);
    if (lower == "tiff") lower = "tif";
    if (lower == "jpeg" || lower == "jpe") lower = "jpg";
    if (lower != "tif" && lower != "bmp" && lower != "jpg" && lower != "png") {
        // The user learns which name was refused and the types the save
        // dialog offers for this image (no JPEG for the engravable one).
        const std::string name = GetFileNamePart(dest);
        const std::size_t dot = name.find_last_of('.');
        const char* types = engraved ? kEngravedExportTypes : kExportTypes;
        m_strExportError = dot == std::string::npos || dot + 1 == name.size()
                               ? NvFormat(kExportNoExtension, name.c_str(), types)
                               : NvFormat(kExportUnknownType, name.substr(dot).c_str(), types);
        return false;
    }
    const std::string mime = CImageEncoder::MimeTypeFromExtension(lower);

    CImageDecoder decoder(source);
    CCodecImage image;
    if (!decoder.Read(image)) {
        m_strExportError = decoder.ErrorText();
        std::fprintf(stderr, "%s\n", decoder.ErrorText().c_str());
        return false;
    }
    if (!image.Mirror(mirrorHorizontal, mirrorVertical)) return false;

    // The compression value by the source: none for the engravable image,
    // RLE for the grayscale (LZW when it goes to TIFF), LZW for the others.
    CEncoderParameters parameters;
    parameters.compression = engraved ? NvEncoderValue::kCompressionNone
                             : grayscale ? NvEncoderValue::kCompressionRle
                                         : NvEncoderValue::kCompressionLzw;
    if (lower == "tif" && grayscale) parameters.compression = NvEncoderValue::kCompressionLzw;
    if (lower == "jpg") {
        parameters.compression = -1;
        parameters.quality = 75;
    }
    std::string error;
    if (!CImageEncoder::Save(image, dest, mime, parameters, &error)) {
        m_strExportError = error;
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

std::string CNVDoc::OverwriteRefusal(const std::string& path, const char* writer, bool sessionFile) const
{
    const struct {
        std::string file;
        const char* what;
    } own[] = {
        {GetUserImagePath(), "the photograph of this session"},
        {sessionFile ? GetPathName() : std::string(), "the file of this session"},
    };
    for (const auto& o : own) {
        if (o.file.empty() || !NvIsSameFile(path, o.file)) continue;
        std::string text = std::string("The ") + writer + " would write over " + o.file + ", " + o.what;
        if (path != o.file) text += " (" + path + " is the same file)";
        return text + ".\n\nChoose another name.";
    }
    return std::string();
}

std::string CNVDoc::ExportOverwriteRefusal(const std::string& path) const
{
    return OverwriteRefusal(path, "export", true);
}

std::string CNVDoc::SaveRefusal(const std::string& path) const
{
    // A photograph restored from a session file that stored no name of its
    // own is known by the session file's name, which the save writes.
    if (GetUserImagePath() == GetPathName()) return std::string();
    return OverwriteRefusal(path, "save", false);
}

void CNVDoc::OnSaveImages()
{
    const CStringTable& texts = CStringTable::App();
    NVEXPORTIMAGEINFO info{};
    info.bMirrorHorizontal = m_params.m_bMirror ? 1 : 0;
    info.bMirrorVertical = 0;
    info.nImageKind = m_bFinalDone ? 0 : 3;
    info.bEngravedEnabled = m_bFinalDone ? 1 : 0;
    info.bSimulatedEnabled = m_bFinalDone ? 1 : 0;

    struct CKind {
        int title;
        int filter;
        int tempKind;
        int suffix;
    };
    static const CKind kinds[4] = {
        {NvIds::ExportEngravedTitle, NvIds::FilterEngraved, TEMP_ENGRAVED, NvIds::SuffixEngraved},
        {NvIds::ExportGrayTitle, NvIds::FilterImages, TEMP_GRAY, NvIds::SuffixGray},
        {NvIds::ExportSimulatedTitle, NvIds::FilterImages, TEMP_SIMULATED, NvIds::SuffixSimulated},
        {NvIds::ExportOriginalTitle, NvIds::FilterImages, TEMP_ORIGINAL, NvIds::SuffixOriginal},
    };
    for (;;) {
        if (Dialogs().ExportImageDialog(info) != NVDG_RESULT_OK) return;
        if (info.nImageKind < 0 || info.nImageKind > 3) return;
        const CKind& kind = kinds[info.nImageKind];
        CFileDialogRequest request;
        request.bOpen = false;
        request.strTitle = texts.Get(kind.title);
        request.strFilter = texts.Get(kind.filter);
        request.strDefaultExt = "tif";
        request.strFileName =
            NvFormat("%s (%s)", GetImageTitle().c_str(), texts.Get(kind.suffix).c_str());
        request.flags = NvOfn::OverwritePrompt | NvOfn::HideReadOnly;
        if (Dialogs().PromptFileName(request)) {
            const std::string& chosen = request.strFileName;
            if (const std::string refusal = ExportOverwriteRefusal(chosen); !refusal.empty()) {
                Dialogs().MessageBox(refusal, NvMb::Ok | NvMb::IconWarning);
            } else if (!ExportImage(chosen, GetTempFilePath(kind.tempKind), GetFileExtension(chosen),
                             info.bMirrorHorizontal != 0, info.bMirrorVertical != 0)) {
                // With the reason, when there is one (a full disk, say).
                const std::string text = texts.Get(NvIds::ExportFailed);
                Dialogs().MessageBox(m_strExportError.empty() ? text : text + "\n\n" + m_strExportError,
                                     NvMb::Ok | NvMb::IconWarning);
            } else if (m_env.m_bAlertSaveImage) {
                CSessionDialogsUi::CDontShowBoxRequest box;
                box.strTitle = texts.Get(NvFrameworkIds::AppTitle);
                box.strMessage = texts.Get(NvIds::ImageSaved);
                box.strDontShowText = texts.Get(NvIds::DontShowAgain);
                box.strOkText = texts.Get(NvIds::OkButton);
                box.bDontShow = 0;
                box.bShowCancel = 0;
                if (Dialogs().ShowDontShowBox(box) == 1) m_env.m_bAlertSaveImage = box.bDontShow ? 0 : 1;
            }
        }
    }
}
