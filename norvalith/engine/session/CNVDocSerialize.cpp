// The session file (.nvs): writing the current layout, reading it and the
// older one, with the photograph embedded in 102,400-byte chunks (a JPEG
// file as it is, any other image LZW-coded).
//
// Reading checks the whole file before the session changes: every field is
// read into a record, texts and counts are checked against the bytes left,
// texts against what a session keeps in them, the machine's values against
// what the machine dialog gives, and the file must end with its last field;
// the embedded image is written beside its target and put in place only
// when everything was read. A damaged file therefore changes nothing and
// leaves no file behind.
#include "CNVDoc.h"

#include "CArchive.h"
#include "CLzwCoder.h"
#include "CNVDocStrings.h"
#include "CStringTable.h"
#include "NvCommentText.h"
#include "NvCp1252.h"
#include "NvFile.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvNameText.h"
#include "NvPathHelpers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A session file read into a session that already restored a photo from an
// earlier file replaces it: the earlier restored file is removed, since the
// session no longer names it and only its own close would have deleted it.
void DropReplacedExtract(const std::string& previous, const std::string& current)
{
    if (!previous.empty() && previous != current) DeleteFileIfExists(previous);
}

constexpr char kSignature[10] = "NVS3.01XX";          // nine characters and a zero byte
constexpr char kLegacySignature[10] = "NV3.00   ";
constexpr std::uint32_t kChunkSize = 102400;
constexpr std::size_t kReservedSize = 1024;
constexpr std::size_t kLegacyReservedTail = 256;
constexpr std::size_t kMaxExtension = 8;
constexpr std::size_t kMaxTitleInName = 64;

const char kSavedWithoutPhoto[] =
    "The photograph of this session could not be read, so the session was saved without it:\n\n%s";

const char kPhotoNotKept[] =
    "The photo of this session is not kept in the session file:\r\n"
    "\"Save Image with this Session\" is off, so the file holds the\r\n"
    "settings and parameters, and opening it later shows no image.\r\n\r\n"
    "Would you like to save the image with this session?";

const char kMachineQuestion[] =
    "The Machine Type stored with this session is:\r\n\r\n          %s: %s (%s watts)\r\n\r\n\r\n"
    "Would you like to select another Machine Type?";

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An extension that can become part of a file name: one to eight ASCII
// letters and digits, nothing that could name a folder.
bool IsPlainExtension(const std::string& ext)
{
    if (ext.empty() || ext.size() > kMaxExtension) return false;
    for (char c : ext)
        if (!IsAsciiAlnum(c)) return false;
    return true;
}

bool IsJpeg(const std::string& ext) { return AsciiLower(ext) == "jpg"; }

[[noreturn]] void Damaged() { throw CArchiveException(CArchiveException::badFormat); }
[[noreturn]] void EndsEarly() { throw CArchiveException(CArchiveException::endOfFile); }

const char kEndsEarly[] =
    "The session file ends too early: it was cut short, perhaps by a copy or a download that did not finish.";

// The texts of a session file being read. Every text a session keeps is a
// C text (names, paths, comments) and holds no NUL character: a text that
// holds one, or whose length runs past the end of the file over bytes that
// hold one, has a damaged length or follows one (CArchiveTextRule). Names
// hold no control characters, so a length that takes in the next field's
// length byte, or falls short into its own text, shows at once.
bool IsControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string ReadCText(CArchive& ar, std::uint64_t maxLength = UINT64_MAX)
{
    return ar.ReadString({maxLength, true});
}

// The names of machine and material, their versions, the material's image
// file name and coded data, the photo's extension. Every way a name comes
// into a session keeps it without control characters (NvNameText,
// NvCodedDataText), and so does the writer: one here is damage.
std::string ReadName(CArchive& ar, std::uint64_t maxLength = UINT64_MAX)
{
    std::string text = ReadCText(ar, maxLength);
    for (char c : text)
        if (IsControl(c)) Damaged();
    return text;
}

// The engraver's comments, as a comment keeps them (NvCommentText): a file
// whose comments were pasted with a vertical tab or a form feed, as earlier
// versions saved them, opens with line breaks in their place.
std::string ReadComments(CArchive& ar) { return NvCommentText(ReadCText(ar)); }

// The photo's path, as the user's system named the file (UTF-8): a file
// name there may hold any character but NUL. The writer keeps it in 16-bit
// text when Windows-1252 cannot hold it.
std::string ReadPath(CArchive& ar) { return ar.ReadUtf8String({UINT64_MAX, true}); }

// A whole session was read: the file ends with its last field. Anything
// after it shows a length or count read short before it.
void ReadToTheEnd(const CArchive& ar)
{
    if (ar.BytesLeft() != 0) Damaged();
}

// The signature, read apart: a file that ends inside it has begun as a
// session file only when what it holds is the start of one of the two
// signatures (and is not empty); anything else is no session file at all.
void ReadSignature(CArchive& ar, char (&signature)[sizeof kSignature])
{
    const std::size_t got = ar.ReadSome(signature, sizeof signature);
    if (got == sizeof signature) return;
    const bool begun = got > 0 && (std::memcmp(signature, kSignature, got) == 0 ||
                                   std::memcmp(signature, kLegacySignature, got) == 0);
    if (begun) EndsEarly();
    Damaged();
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The embedded image of a session file being read: written beside its
// target while the file is read, put in place by Commit once the whole file
// proved sound, discarded otherwise.
class CStagedImage {
public:
    // Reads the chunk count, the remainder and the data after a non-zero
    // chunk size. A chunk size or remainder no writer makes is damage.
    // Counts that demand more data than the file holds are a file that ends
    // too early, unless the data at hand are whole (DataAreWhole): then the
    // count or the remainder is damaged. When the target cannot be created
    // the data are skipped.
    void Read(CArchive& archive, std::uint32_t chunkSize, const std::string& target, bool jpeg, bool dataLast)
    {
        if (chunkSize != kChunkSize) Damaged();
        const std::uint64_t count = archive.ReadU32();
        const std::uint64_t remainder = archive.ReadU64();
        if (remainder >= chunkSize) Damaged();
        const std::uint64_t total = count * chunkSize + remainder;
        if (total > archive.BytesLeft()) {
            if (DataAreWhole(archive, jpeg, dataLast)) Damaged();
            EndsEarly();
        }

        m_file = std::make_unique<CAtomicFile>(target);
        if (!m_file->Open()) {
            m_file.reset();
            archive.Skip(total);
            return;
        }
        std::vector<std::uint8_t> buffer(chunkSize);
        for (std::uint64_t i = 0; i < count; ++i) {
            archive.Read(buffer.data(), chunkSize);
            m_file->Write(buffer.data(), chunkSize);      // a failed write fails the Commit
        }
        archive.Read(buffer.data(), static_cast<std::size_t>(remainder));
        m_file->Write(buffer.data(), static_cast<std::size_t>(remainder));
    }

    bool Commit()
    {
        if (!m_file) return false;
        const bool ok = m_file->Commit();
        m_file.reset();
        return ok;
    }

private:
    // Whether the bytes from here to the end of the file hold the whole
    // embedded image, though the counts claim more: then the file was not
    // cut, its count or remainder was changed. Coded data (any image but a
    // JPEG file) end with the coder's end code, which no cut leaves behind
    // (CLzwStreamEnd). A JPEG file ends with its end marker; that is seen
    // only where the data are the file's last field (the current layout).
    // Anything else cannot tell, and is taken for a file cut short. Reads
    // to the end of the file.
    static bool DataAreWhole(CArchive& archive, bool jpeg, bool dataLast)
    {
        if (jpeg) {
            const std::uint64_t left = archive.BytesLeft();
            if (!dataLast || left < 4) return false;
            std::uint8_t start[2], end[2];
            archive.Read(start, sizeof start);
            archive.Skip(left - 4);
            archive.Read(end, sizeof end);
            return start[0] == 0xFF && start[1] == 0xD8 && end[0] == 0xFF && end[1] == 0xD9;
        }
        CLzwStreamEnd stream;
        std::vector<std::uint8_t> piece(std::size_t{1} << 16);
        for (std::size_t got; (got = archive.ReadSome(piece.data(), piece.size())) != 0;)
            if (!stream.Feed(piece.data(), got)) break;
        return stream.Whole();
    }

    std::unique_ptr<CAtomicFile> m_file;
};

// Fields 30 to 44 of the current layout (2 to 16 of the older one).
struct SImageBlock {
    std::string strName;
    std::uint32_t nOrigFileSize = 0;
    std::int32_t nOrigDpiX = 0;
    std::int32_t nOrigDpiY = 0;
    std::int32_t nOrigWidth = 0;
    std::int32_t nOrigHeight = 0;
    std::string strExtension;
    std::int32_t nDpiX = 0;
    std::int32_t nDpiY = 0;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::uint32_t nChunkSize = 0;
    std::string strRestoredPath;        // where the image goes; empty without extension
    CStagedImage staged;
};

// Everything a session file holds, as read.
struct SSessionRecord {
    std::string strMake, strModel, strMachineVersion;
    float fMaxSpeed = 0.0f, fTurnTime = 0.0f, fSpotSize = 0.0f, fPower = 0.0f;
    std::int32_t nDpi = 0;
    std::string strMaterialType, strMaterialName, strMaterialVersion, strMaterialImage, strMaterialData;
    std::uint8_t params[CParameterSet::kSize] = {};
    std::int32_t nLowerPanel = 0, bSplitWindow = 0, nZoomSlider = 0, bAutoPreview = 0, bMaximizePower = 0;
    std::int32_t bInteractive = 0, bHideLowerPanel = 0, bImported = 0, bShowProgress = 0;
    std::int32_t bSaveImage = 0, bShowMirror = 0;
    std::string strComments;
    bool bHasImageBlock = false;
    SImageBlock image;
};

// The machine's values as stored, judged by the rule the machines database
// and the machine dialog keep to (CMachine::HasUsableValues): values no
// entry gives (a power, speed or resolution of 0 or below, a negative spot
// size, a number that is none) come from a misread or damaged file, and
// would reach the power settings and the time estimate.
void CheckMachineValues(const SSessionRecord& r)
{
    CMachine stored;
    stored.m_fMaxSpeed = r.fMaxSpeed;
    stored.m_fTurnTime = r.fTurnTime;
    stored.m_fSpotSize = r.fSpotSize;
    stored.m_nDpi = r.nDpi;
    stored.m_fPower = r.fPower;
    if (!stored.HasUsableValues()) Damaged();
}

// Fields 30 to 35 and 37 to 40; the extension is checked here.
void ReadImageFacts(CArchive& ar, SImageBlock& block)
{
    block.strName = ReadPath(ar);
    block.nOrigFileSize = ar.ReadU32();
    block.nOrigDpiX = ar.ReadI32();
    block.nOrigDpiY = ar.ReadI32();
    block.nOrigWidth = ar.ReadI32();
    block.nOrigHeight = ar.ReadI32();
    block.strExtension = ReadName(ar, kMaxExtension);
    if (!block.strExtension.empty() && !IsPlainExtension(block.strExtension)) Damaged();
    block.nDpiX = ar.ReadI32();
    block.nDpiY = ar.ReadI32();
    block.nWidth = ar.ReadI32();
    block.nHeight = ar.ReadI32();
}

// The chunk size and the data; the restored path and the target follow
// from the extension. dataLast: the data are the file's last field.
void ReadImageData(CArchive& ar, SImageBlock& block, const CNVDoc& doc, bool dataLast)
{
    if (!block.strExtension.empty()) block.strRestoredPath = doc.GetRestoredImagePath(ar.GetPath(), block.strExtension);
    const std::string target =
        IsJpeg(block.strExtension) ? block.strRestoredPath : doc.GetTempFilePath(TEMP_SESSION_IMAGE);
    block.nChunkSize = ar.ReadU32();
    if (block.nChunkSize != 0) block.staged.Read(ar, block.nChunkSize, target, IsJpeg(block.strExtension), dataLast);
}

// The image facts of a file the session takes over, and the restored
// photo's path in place of any earlier one. The user knows the photo by the
// name the file stored, or, without one, by the session file. The size the
// photo is to be resampled to is judged once the photo has been read
// (CNVDoc::AcceptStoredSize).
void TakeImageFacts(CNVDoc& doc, const SImageBlock& b, const std::string& previousExtract,
                    const std::string& sessionFile)
{
    doc.m_strOriginalName = b.strName;
    doc.m_strUserImagePath = b.strRestoredPath.empty() ? std::string()
                             : !b.strName.empty()      ? b.strName
                                                       : sessionFile;
    doc.m_nOrigFileSize = b.nOrigFileSize;
    doc.m_nOrigDpiX = b.nOrigDpiX;
    doc.m_nOrigDpiY = b.nOrigDpiY;
    doc.m_nOrigWidth = b.nOrigWidth;
    doc.m_nOrigHeight = b.nOrigHeight;
    doc.m_nDpiX = b.nDpiX;
    doc.m_nDpiY = b.nDpiY;
    doc.m_nWidth = b.nWidth;
    doc.m_nHeight = b.nHeight;
    doc.m_strImagePath = b.strRestoredPath;
    if (!b.strRestoredPath.empty()) doc.m_strExtractedImage = b.strRestoredPath;
    DropReplacedExtract(previousExtract, doc.m_strExtractedImage);
}

// Puts the image read from the file in place: a JPEG file as it is, any
// other image expanded from the session's coded file. An expansion that
// fails leaves no partial image (the later image load reports it missing).
void RestoreImage(SImageBlock& block, const CNVDoc& doc)
{
    if (block.nChunkSize == 0 || !block.staged.Commit()) return;
    if (IsJpeg(block.strExtension) || block.strRestoredPath.empty()) return;
    CLzwCoder coder;
    if (!coder.ExpandFile(doc.GetTempFilePath(TEMP_SESSION_IMAGE), block.strRestoredPath))
        ::unlink(block.strRestoredPath.c_str());
}

// The extension the writer stores for an image path: the text after the
// last '.' of the file name when that is a plain extension. Any other path
// (no dot in the file name, or an extension the reader would refuse) gets
// "img", so the reader can restore the image under a sound name.
std::string StoredExtension(const std::string& imagePath)
{
    if (imagePath.empty()) return std::string();
    const std::string ext = GetFileExtension(GetFileNamePart(imagePath));
    if (GetFileNamePart(imagePath).find('.') != std::string::npos && IsPlainExtension(ext)) return ext;
    return "img";
}

// A regular file that can be opened for reading.
bool IsReadableFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat st {};
    const bool regular = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(f);
    return regular;
}

// Copies the data file into the archive in chunks. False when the file
// cannot be opened; a file that cannot be read in full fails the save.
bool WriteImageData(CArchive& ar, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
    struct stat st {};
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) throw CArchiveException(CArchiveException::readError);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t count = size / kChunkSize;
    const std::uint64_t remainder = size - count * kChunkSize;
    if (count > 0xFFFFFFFFull) throw CArchiveException(CArchiveException::writeError);

    ar.WriteU32(kChunkSize);
    ar.WriteU32(static_cast<std::uint32_t>(count));
    ar.WriteU64(remainder);
    std::vector<std::uint8_t> buffer(kChunkSize);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (std::fread(buffer.data(), 1, kChunkSize, f) != kChunkSize)
            throw CArchiveException(CArchiveException::readError);
        ar.Write(buffer.data(), kChunkSize);
    }
    const std::size_t rest = static_cast<std::size_t>(remainder);
    if (std::fread(buffer.data(), 1, rest, f) != rest) throw CArchiveException(CArchiveException::readError);
    ar.Write(buffer.data(), rest);
    return true;
}

}  // namespace

std::string CNVDoc::ReadFailureCause(const CArchiveException& error) const
{
    if (error.GetCause() == CArchiveException::endOfFile) return kEndsEarly;
    return CDocument::ReadFailureCause(error);
}

std::string CNVDoc::GetRestoredImagePath(const std::string& sessionFilePath, const std::string& extension) const
{
    // The title keeps the name recognisable; the session id makes it this
    // session's own, so two sessions of the same title never share a file.
    std::string title = AsciiLower(GetFileTitlePart(sessionFilePath));
    if (title.size() > kMaxTitleInName) {
        std::size_t cut = kMaxTitleInName;
        while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;   // whole UTF-8 characters
        title.resize(cut);
    }
    return NvFormat("%s/__%s.%d.%s", m_env.m_strTempFolder.c_str(), title.c_str(), m_nSessionId,
                    AsciiLower(extension).c_str());
}

bool CNVDoc::DoSave(const std::string& path, bool replace)
{
    if (!m_bSaveImageWithSession && !m_strImagePath.empty() && m_env.m_bAlertSessionWithoutPhoto &&
        !m_bAskedAboutPhoto) {
        m_bAskedAboutPhoto = true;
        CSessionDialogsUi::CDontShowBoxRequest box;
        box.strTitle = CStringTable::App().Get(NvFrameworkIds::AppTitle);
        box.strMessage = kPhotoNotKept;
        box.strDontShowText = CStringTable::App().Get(NvIds::DontShowAgain);
        box.bDontShow = 0;
        box.bShowAlways = 0;
        box.nWidth = 400;
        box.nHeight = 200;
        if (Dialogs().ShowDontShowBox(box) == 1) m_bSaveImageWithSession = 1;
        m_env.m_bAlertSessionWithoutPhoto = box.bDontShow ? 0 : 1;
    }
    return CDocument::DoSave(path, replace);
}

bool CNVDoc::OnSaveDocument(const std::string& path)
{
    const CParameterSet saved = m_savedParams;
    std::unique_ptr<CParameterSet> finalParams;
    if (m_pFinalParams) finalParams = std::make_unique<CParameterSet>(*m_pFinalParams);
    m_strPhotoLeftOut.clear();
    if (CDocument::OnSaveDocument(path)) {
        m_bPhotoUnsaved = 0;
        if (!m_strPhotoLeftOut.empty())
            Dialogs().MessageBox(NvFormat(kSavedWithoutPhoto, m_strPhotoLeftOut.c_str()), NvMb::Ok | NvMb::IconWarning);
        m_strPhotoLeftOut.clear();
        return true;
    }
    m_strPhotoLeftOut.clear();
    m_savedParams = saved;
    m_pFinalParams = std::move(finalParams);
    return false;
}

void CNVDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.Write(kSignature, sizeof kSignature);
        // The names as a name keeps them and the coded data with the bytes
        // it decodes to, as every way they come in keeps them: the reader
        // takes a control character in them for damage.
        ar.WriteString(NvNameText(m_machine.m_strMake));
        ar.WriteString(NvNameText(m_machine.m_strModel));
        ar.WriteString(NvNameText(m_machine.m_strVersion));
        ar.WriteF32(m_machine.m_fMaxSpeed);
        ar.WriteF32(m_machine.m_fTurnTime);
        ar.WriteF32(m_machine.m_fSpotSize);
        ar.WriteI32(m_machine.m_nDpi);
        ar.WriteF32(m_machine.m_fPower);
        ar.WriteString(NvNameText(m_material.m_strType));
        ar.WriteString(NvNameText(m_material.m_strName));
        ar.WriteString(NvNameText(m_material.m_strVersion));
        ar.WriteString(NvNameText(m_material.m_strImage));
        ar.WriteString(NvCodedDataText(m_material.m_strData));
        std::uint8_t params[CParameterSet::kSize];
        m_params.ToBytes(params);
        ar.Write(params, sizeof params);

        // The set just written is the saved one (a failed save puts the
        // earlier sets back, OnSaveDocument).
        m_savedParams = m_params;
        if (!m_pFinalParams) m_pFinalParams = std::make_unique<CParameterSet>();
        *m_pFinalParams = m_params;

        const std::uint8_t reserved[kReservedSize] = {};
        ar.Write(reserved, sizeof reserved);
        ar.WriteI32(m_nLowerPanel);
        ar.WriteI32(m_bSplitWindow);
        ar.WriteI32(m_panes.m_nZoomSliderPos);
        ar.WriteString(NvCommentText(m_strComments));
        ar.WriteI32(m_bSplitWindow);
        ar.WriteI32(m_bAutoPreview);
        ar.WriteI32(m_bMaximizePower);
        ar.WriteI32(m_bInteractive);
        ar.WriteI32(m_bHideLowerPanel);
        ar.WriteI32(m_bImported);
        ar.WriteI32(m_bShowProgress);
        ar.WriteI32(m_bSaveImageWithSession);
        ar.WriteI32(m_bShowMirror);
        if (!m_bSaveImageWithSession) return;

        // The photograph's name as the user knows it, never the program's
        // own copy of it, with every character of it.
        ar.WriteUtf8String(m_strOriginalName.empty() ? GetUserImagePath() : m_strOriginalName);
        ar.WriteU32(GetStoredFileSize());
        ar.WriteI32(m_nOrigDpiX != 0 ? m_nOrigDpiX : m_nDpiX);
        ar.WriteI32(m_nOrigDpiY != 0 ? m_nOrigDpiY : m_nDpiY);
        ar.WriteI32(m_nOrigWidth != 0 ? m_nOrigWidth : m_nWidth);
        ar.WriteI32(m_nOrigHeight != 0 ? m_nOrigHeight : m_nHeight);
        // A photograph that is gone or cannot be read is left out: an empty
        // extension and no image data, so a reader restores no image and
        // names no file that does not exist. The session's settings are
        // still saved; OnSaveDocument tells the user.
        std::string ext = StoredExtension(m_strImagePath);
        const bool photoLeftOut = !ext.empty() && !IsReadableFile(m_strImagePath);
        if (photoLeftOut) {
            ext.clear();
            m_strPhotoLeftOut = GetUserImagePath();
        }
        ar.WriteString(ext);
        ar.WriteI32(m_nDpiX);
        ar.WriteI32(m_nDpiY);
        ar.WriteI32(m_nWidth);
        ar.WriteI32(m_nHeight);

        // Without an image the session's coded file goes in when an earlier
        // save made one. A readable image that cannot be coded fails the
        // save rather than store a body the reader would take for the image.
        const std::string coded = GetTempFilePath(TEMP_SESSION_IMAGE);
        if (photoLeftOut) {
            ar.WriteU32(0);
            return;
        }
        if (ext.empty()) {
            if (!WriteImageData(ar, coded)) ar.WriteU32(0);
            return;
        }
        std::string data = m_strImagePath;
        if (!IsJpeg(ext)) {
            CLzwCoder coder;
            if (!coder.CompressFile(m_strImagePath, coded)) throw CArchiveException(CArchiveException::readError);
            data = coded;
        }
        if (!WriteImageData(ar, data)) throw CArchiveException(CArchiveException::readError);
        return;
    }

    // Not a session file (another signature): the signature message and the
    // load-failed flag. A session file that is damaged throws on to the
    // framework's open, which says "Unexpected file format."; one cut short
    // (it ends inside the signature's start, a field, a text or the
    // photo's data) throws endOfFile, which ReadFailureCause says in words
    // of its own. A length no writer makes is damage even where it runs
    // past the end (ReadCText), as is a text, a machine value or a file end
    // that shows the reading went astray on one, and a count of the photo's
    // data that claims more than a whole photo's data hold (CStagedImage).
    // In every case the session is as it was.
    m_bLoadFailed = 0;
    m_readRangeChanges.clear();
    char signature[sizeof kSignature];
    ReadSignature(ar, signature);
    if (std::memcmp(signature, kSignature, sizeof kSignature) == 0) {
        ReadSession(ar);
    } else if (std::memcmp(signature, kLegacySignature, sizeof kLegacySignature) == 0) {
        ReadLegacySession(ar);
    } else {
        Dialogs().MessageBox(CStringTable::App().Get(NvIds::InvalidFile), NvMb::Ok);
        m_bLoadFailed = 1;
        return;
    }

    if (!m_pFinalParams) m_pFinalParams = std::make_unique<CParameterSet>();
    *m_pFinalParams = m_params;
    m_savedParams = m_params;
    SetLowerPanel(m_nLowerPanel);
    SetInteractiveMode(m_bInteractive);
    SetSplitWindow(m_bSplitWindow);
    SyncMachineToParameters();
    FitLevelsToPhoto();
    m_savedParams = m_params;
}

void CNVDoc::ReadSession(CArchive& ar)
{
    // --- read and check everything
    SSessionRecord r;
    r.strMake = ReadName(ar);
    r.strModel = ReadName(ar);
    r.strMachineVersion = ReadName(ar);
    r.fMaxSpeed = ar.ReadF32();
    r.fTurnTime = ar.ReadF32();
    r.fSpotSize = ar.ReadF32();
    r.nDpi = ar.ReadI32();
    r.fPower = ar.ReadF32();
    CheckMachineValues(r);
    r.strMaterialType = ReadName(ar);
    r.strMaterialName = ReadName(ar);
    r.strMaterialVersion = ReadName(ar);
    r.strMaterialImage = ReadName(ar);
    r.strMaterialData = ReadName(ar);
    ar.Read(r.params, sizeof r.params);
    ar.Skip(kReservedSize);
    r.nLowerPanel = ar.ReadI32();
    r.bSplitWindow = ar.ReadI32();
    r.nZoomSlider = ar.ReadI32();
    r.strComments = ReadComments(ar);
    r.bSplitWindow = ar.ReadI32();          // the second copy is the one kept
    r.bAutoPreview = ar.ReadI32();
    r.bMaximizePower = ar.ReadI32();
    r.bInteractive = ar.ReadI32();
    r.bHideLowerPanel = ar.ReadI32();
    r.bImported = ar.ReadI32();
    r.bShowProgress = ar.ReadI32();
    r.bSaveImage = ar.ReadI32();
    r.bShowMirror = ar.ReadI32();
    if (r.bSaveImage) {
        r.bHasImageBlock = true;
        ReadImageFacts(ar, r.image);
        ReadImageData(ar, r.image, *this, true);
    }
    ReadToTheEnd(ar);

    // --- the session takes it
    const std::string previousExtract = m_strExtractedImage;
    m_pFinalParams.reset();
    Reset();
    m_machine = m_env.m_machine;
    m_material = m_env.m_material;

    m_machine.m_strMake = r.strMake;
    m_machine.m_strModel = r.strModel;
    m_machine.m_strVersion = r.strMachineVersion;
    m_machine.m_fMaxSpeed = r.fMaxSpeed;
    m_machine.m_fTurnTime = r.fTurnTime;
    m_machine.m_fSpotSize = r.fSpotSize;
    m_machine.m_nDpi = r.nDpi;
    m_machine.m_fPower = r.fPower;

    if (m_env.m_bAlertSelectMachine) {
        CSessionDialogsUi::CDontShowBoxRequest box;
        box.strTitle = CStringTable::App().Get(NvFrameworkIds::AppTitle);
        box.strMessage = NvFormat(kMachineQuestion, Cp1252ToUtf8(r.strMake).c_str(), Cp1252ToUtf8(r.strModel).c_str(),
                                  FormatMachinePower(m_machine).c_str());
        box.strDontShowText = CStringTable::App().Get(NvIds::DontShowAgain);
        box.bDontShow = 0;
        box.bShowAlways = 0;
        box.nWidth = 350;
        box.nHeight = 200;
        if (Dialogs().ShowDontShowBox(box) == 1) {
            OnSelectMachine();
        } else {
            // The database entry (its lists), with the stored values over it.
            m_machine.LoadByName(r.strMake, r.strModel, 0);
            m_machine.m_strVersion = r.strMachineVersion;
            m_machine.m_fMaxSpeed = r.fMaxSpeed;
            m_machine.m_fTurnTime = r.fTurnTime;
            m_machine.m_fSpotSize = r.fSpotSize;
            m_machine.m_nDpi = r.nDpi;
            m_machine.m_fPower = r.fPower;
        }
        m_env.m_bAlertSelectMachine = box.bDontShow ? 0 : 1;
    }

    m_material.m_strType = r.strMaterialType;
    m_material.m_strName = r.strMaterialName;
    m_material.m_strVersion = r.strMaterialVersion;
    m_material.m_strImage = r.strMaterialImage;
    m_material.m_strData = r.strMaterialData;
    m_params.FromBytes(r.params);
    m_readRangeChanges = m_params.ClampToPanelRanges();
    m_nLowerPanel = r.nLowerPanel;
    m_bSplitWindow = r.bSplitWindow;
    m_panes.m_nZoomSliderPos = r.nZoomSlider;
    m_strComments = r.strComments;
    m_bAutoPreview = r.bAutoPreview;
    m_bMaximizePower = r.bMaximizePower;
    m_bInteractive = r.bInteractive;
    m_bHideLowerPanel = r.bHideLowerPanel;
    m_bImported = r.bImported;
    m_bShowProgress = r.bShowProgress;
    m_bSaveImageWithSession = r.bSaveImage;
    m_bShowMirror = r.bShowMirror;
    if (!r.bHasImageBlock) {
        DropReplacedExtract(previousExtract, m_strExtractedImage);
        return;
    }

    SImageBlock& b = r.image;
    TakeImageFacts(*this, b, previousExtract, ar.GetPath());
    RestoreImage(b, *this);
}

void CNVDoc::ReadLegacySession(CArchive& ar)
{
    // --- read and check everything
    SSessionRecord r;
    SImageBlock& b = r.image;
    ReadImageFacts(ar, b);
    ar.Skip(kReservedSize);
    ReadImageData(ar, b, *this, false);
    r.bSaveImage = b.nChunkSize != 0 ? 1 : 0;
    r.bSplitWindow = ar.ReadI32();
    r.bAutoPreview = ar.ReadI32();
    r.bMaximizePower = ar.ReadI32();
    ar.ReadI32();                           // unused
    r.bHideLowerPanel = ar.ReadI32();
    r.bImported = ar.ReadI32();
    r.bShowProgress = ar.ReadI32();
    r.nZoomSlider = ar.ReadI32();
    ar.Skip(kLegacyReservedTail);
    r.strMake = ReadName(ar);
    r.strModel = ReplaceAll(ReadName(ar), "Generic", "Custom");
    r.fPower = ar.ReadF32();
    if (!CMachine::IsUsablePower(r.fPower)) Damaged();     // the one machine value this layout keeps
    r.strMaterialType = ReadName(ar);
    r.strMaterialName = ReadName(ar);
    r.strMaterialVersion = ReadName(ar);
    r.strMaterialImage = ReadName(ar);
    ar.Read(r.params, sizeof r.params);
    r.strComments = ReadComments(ar);
    ReadToTheEnd(ar);

    // --- the session takes it
    const std::string previousExtract = m_strExtractedImage;
    m_pFinalParams.reset();
    Reset();
    m_machine = m_env.m_machine;
    m_material = m_env.m_material;

    TakeImageFacts(*this, b, previousExtract, ar.GetPath());
    m_bSaveImageWithSession = r.bSaveImage;
    m_bSplitWindow = r.bSplitWindow;
    m_bAutoPreview = r.bAutoPreview;
    m_bMaximizePower = r.bMaximizePower;
    m_bHideLowerPanel = r.bHideLowerPanel;
    m_bImported = r.bImported;
    m_bShowProgress = r.bShowProgress;
    m_panes.m_nZoomSliderPos = r.nZoomSlider;

    // The older layout keeps only make, model and power of the machine and
    // the names of the material: the rest comes from the databases.
    m_machine.LoadByName(r.strMake, r.strModel, 0);
    m_machine.m_fPower = r.fPower;
    m_material.m_strType = r.strMaterialType;
    m_material.m_strName = r.strMaterialName;
    m_material.m_strVersion = r.strMaterialVersion;
    m_material.m_strImage = r.strMaterialImage;
    m_material.LoadByName(r.strMaterialName, 0);

    m_params.FromBytes(r.params);
    m_readRangeChanges = m_params.ClampToPanelRanges();
    m_strComments = r.strComments;
    RestoreImage(b, *this);
}
