// Large images: an uncompressed 8-bit grey BMP file too large to load is
// opened by its header and histogram alone, and processed by the Final
// Process job straight from its file into "<title> (ENGR).bmp" beside it.
// A large image opened in a session that shows a photograph replaces the
// photograph: the panes are emptied and the photograph's files removed, so
// the session describes the large image alone; the panes never show it.
#include "CNVDocCommands.h"

#include "CFinalProcessJob.h"
#include "CMemoryPipelineImages.h"
#include "CNVDocStrings.h"
#include "CRowFile.h"
#include "CStringTable.h"
#include "NvFile.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kOpenTitle = "Select Large Uncompressed Grayscale Bitmap Image File (.bmp)";
constexpr const char* kOpenFilter = "BMP Files (*.bmp)|*.bmp||";
constexpr const char* kNot8Bit = "Image file must be 8-bit Grayscale";
constexpr const char* kAskLoad = "It might take some time Loading the Image file.  Click OK to Continue";
constexpr const char* kLoaded = "Image has been Loaded Successfully";
constexpr const char* kAskProcess = "It might take some time Processing the Image file.  Click OK to continue";
constexpr const char* kProcessed = "Image has been Processed Successfully";
constexpr const char* kNotProcessed = "ERROR:  Error Processing Image.  Image has not been Saved!";
constexpr const char* kNotBmp = "Image file is not a Bitmap (.bmp) file";
constexpr const char* kCompressed = "Image file is compressed: it must be an uncompressed 8-bit Grayscale Bitmap";
constexpr const char* kTopDown = "Image file is stored top-down: it must be a bottom-up 8-bit Grayscale Bitmap";
constexpr const char* kTruncated = "Image file is truncated: it ends before the last row of the image";
constexpr const char* kTooLarge = "Image file is too large: a Bitmap holds at most 4 GB of image data";
constexpr const char* kBadHeader = "Image file has a Bitmap header this program cannot read";
constexpr const char* kUnreadable = "Image file cannot be read";

// Puts the session's material and parameter set back when it goes out of
// scope, however the processing ends.
class CKeepMaterialAndParameters {
public:
    explicit CKeepMaterialAndParameters(CNVDoc& doc) : m_doc(doc), m_material(doc.m_material), m_params(doc.m_params) {}
    ~CKeepMaterialAndParameters()
    {
        m_doc.m_material = m_material;
        m_doc.m_params = m_params;
    }
    CKeepMaterialAndParameters(const CKeepMaterialAndParameters&) = delete;
    CKeepMaterialAndParameters& operator=(const CKeepMaterialAndParameters&) = delete;

private:
    CNVDoc& m_doc;
    const CMaterial m_material;
    const CParameterSet m_params;
};

// Counts the grey levels of an 8-bit BMP file whose headers were checked,
// strip by strip from the file (read only), in 64-bit counters: a level can
// cover more pixels than a 32-bit bin holds, so each bin saturates at the
// largest 32-bit count. False (bins untouched) when a read fails.
bool CountFileLevels(const std::string& path, const DibHeaderBlock& header, CLevelTable& histogram)
{
    CRowFile file;
    if (!file.Open(path, CRowFile::kRead)) return false;
    const int width = header.info.width;
    const int height = header.info.height;
    const std::int64_t stride = RowStride(width, 8);
    const std::int64_t perStrip = std::max<std::int64_t>(1, (std::int64_t{1} << 20) / stride);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(stride * std::min<std::int64_t>(perStrip, height)));
    std::uint64_t counts[256] = {};
    for (std::int64_t y = 0; y < height;) {
        const std::int64_t rows = std::min<std::int64_t>(perStrip, height - y);
        if (!file.ReadAt(strip.data(), static_cast<std::size_t>(stride * rows), header.file.dataOffset + y * stride))
            return false;
        for (std::int64_t r = 0; r < rows; ++r) {
            const std::uint8_t* row = strip.data() + static_cast<std::size_t>(r * stride);
            for (int x = 0; x < width; ++x) ++counts[row[x]];
        }
        y += rows;
    }
    for (int i = 0; i < 256; ++i)
        histogram.m_anEntry[i] = static_cast<std::int32_t>(std::min<std::uint64_t>(counts[i], INT32_MAX));
    return true;
}

// What the user is told when a file is not an uncompressed, bottom-up,
// complete 8-bit BMP: the first reason the header check found.
const char* LargeImageRefusalText(BmpRefusal refusal)
{
    switch (refusal) {
    case BmpRefusal::kBmpOk: return "";
    case BmpRefusal::kNotBmp: return kNotBmp;
    case BmpRefusal::kCompressed: return kCompressed;
    case BmpRefusal::kDepth: return kNot8Bit;
    case BmpRefusal::kTopDown: return kTopDown;
    case BmpRefusal::kTruncated: return kTruncated;
    case BmpRefusal::kCannotOpen: return kUnreadable;
    case BmpRefusal::kTooLarge: return kTooLarge;
    case BmpRefusal::kHeaderSize:
    case BmpRefusal::kWidth:
    case BmpRefusal::kHeight:
    case BmpRefusal::kTableOverlap: return kBadHeader;
    }
    return kBadHeader;
}

}  // namespace

std::string CNVDoc::GetLargeImageOutputPath(const std::string& input)
{
    return NvFormat("%s%s (ENGR).bmp", GetFolderPart(input, true).c_str(), GetFileTitlePart(input).c_str());
}

void CNVDoc::OnOpenLargeImage()
{
    m_bLargeImage = 0;
    CFileDialogRequest request;
    request.bOpen = true;
    request.strTitle = kOpenTitle;
    request.strFilter = kOpenFilter;
    request.flags = NvOfn::FileMustExist | NvOfn::HideReadOnly;
    if (!Dialogs().PromptFileName(request)) return;
    const std::string path = request.strFileName;

    // Only an uncompressed, bottom-up 8-bit BMP whose rows are all in the
    // file passes the header check; anything else is refused with its reason.
    DibHeaderBlock header;
    const BmpRefusal refusal = CDibImage::CheckBmpFile(path, kBmpDepth8, header);
    if (refusal != BmpRefusal::kBmpOk) {
        Dialogs().MessageBox(LargeImageRefusalText(refusal), NvMb::Ok);
        return;
    }
    if (Dialogs().MessageBox(kAskLoad, NvMb::OkCancel) != IDOK) return;

    // The levels first: a file that cannot be read to its end changes
    // nothing in the session.
    CLevelTable histogram;
    {
        CWaitCursor wait(Dialogs());
        if (!CountFileLevels(path, header, histogram)) {
            Dialogs().MessageBox(kUnreadable, NvMb::Ok);
            return;
        }
    }
    // The large image replaces any photograph of the session: nothing the
    // panes, the zoom maps or the status show may describe the photograph
    // under the large image's size, resolution and histogram.
    if (!m_strImagePath.empty() || !m_strExtractedImage.empty() ||
        std::any_of(std::begin(m_images), std::end(m_images), [](const CDibImage& i) { return !i.IsEmpty(); }))
        ForgetPhoto();
    m_nSourceBpp = 8;
    m_nDpiX = DpiFromPelsPerMeter(header.info.xPelsPerMeter);
    m_nDpiY = DpiFromPelsPerMeter(header.info.yPelsPerMeter);
    m_nWidth = header.info.width;
    m_nHeight = header.info.height;
    m_nSourceBytes = CalcSourceBytes(m_nWidth, m_nHeight, 8);
    m_histogram = histogram;

    if (!ApplyMaterial(true)) ApplyMaterial(false);
    m_strOriginalName = path;
    m_bLargeImage = 1;
    Dialogs().MessageBox(kLoaded, NvMb::Ok);
}

void CNVDoc::ForgetPhoto()
{
    for (CDibImage& image : m_images) image.Clear();
    m_panes.ClearImage();
    m_pPreviewImages.reset();
    // The photograph's files: its converted copies, results and the one
    // restored from a session file. The photograph itself is not touched.
    m_env.DeleteDocTempFiles(m_nSessionId);
    DeleteExtractedImage();
    m_strExtractedImage.clear();
    m_strImagePath.clear();
    m_strUserImagePath.clear();
    m_nOrigFileSize = 0;
    m_nOrigDpiX = m_nOrigDpiY = 0;
    m_nOrigWidth = m_nOrigHeight = 0;
    m_bFinalDone = 0;
    m_bPhotoUnsaved = 0;
    m_nHorzMinutes = m_nVertMinutes = 0;
    m_dHorzSeconds = m_dVertSeconds = 0.0;
    m_bTimeEstimated = false;
    for (int p = 0; p < 2; ++p) Window().InvalidatePane(p, true);
}

void CNVDoc::OnProcessLargeImage()
{
    if (!m_bLargeImage) return;
    if (Dialogs().MessageBox(kAskProcess, NvMb::OkCancel) != IDOK) return;
    const CKeepMaterialAndParameters keep(*this);
    m_params.m_bSimulation = 0;

    // The file may have changed since it was opened: it is processed only
    // while it is still an 8-bit BMP whose rows are all there.
    const std::string input = m_strOriginalName;
    DibHeaderBlock header;
    const BmpRefusal refusal = CDibImage::CheckBmpFile(input, kBmpDepth8, header);
    if (refusal != BmpRefusal::kBmpOk) {
        Dialogs().MessageBox(LargeImageRefusalText(refusal), NvMb::Ok);
        return;
    }

    // The large run has temporary files of its own (the session's names
    // under the negated session id), so the session's photograph and
    // results stay as they are; the input is read in place, as the job
    // never writes its input file.
    const int runId = -GetSessionId();
    m_env.DeleteDocTempFiles(runId);
    const int kinds[CFinalProcessJob::kFileCount] = {TEMP_GRAY,     TEMP_WORK1,     TEMP_WORK2,    TEMP_WORK3,
                                                     TEMP_ENGRAVED, TEMP_ENGRAVED8, TEMP_SIMULATED};
    std::string files[CFinalProcessJob::kFileCount];
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) files[i] = m_env.GetTempFilePath(kinds[i], runId, true);
    files[CFinalProcessJob::kFileGray] = input;

    CFinalProcessJob job(NvFinalProcessInput(*this, files));
    NvSetFinalProcessTexts(job);
    const CStringTable& texts = CStringTable::App();
    const int result =
        Jobs().RunJobWithMessage(job, texts.Get(NvIds::ProcessingTitle), texts.Get(NvIds::ProcessingMessage));
    NotePatternRead(job.PatternUnreadable());
    const std::string output = GetLargeImageOutputPath(input);
    if (result == IDOK) {
        // The engravable file replaces a file of the output's name only
        // when it was copied whole.
        int error = 0;
        const bool copied = CFinalProcessJob::CopyFileOver(files[CFinalProcessJob::kFileEngraved], output, &error);
        std::string text = NvFormat("%s\n\n%s", copied ? kProcessed : kNotProcessed, output.c_str());
        // Why the output could not be written, when that is what failed.
        if (!copied && error != 0) text += "\n\n" + NvWriteFailureSentence(error);
        Dialogs().MessageBox(text, NvMb::Ok);
    } else if (job.Failed() && !job.IsCancelled()) {
        Dialogs().MessageBox(NvFormat("%s\n\n%s", kNotProcessed, output.c_str()), NvMb::Ok);
    }
    m_env.DeleteDocTempFiles(runId);
}
