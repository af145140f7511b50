/*
 * Saves a picture as a BMP, JPEG, TIFF or PNG file. Save validates its arguments, finds the MIME
 * type in the encoder table and branches on the format name found there: BMP goes row by row to a
 * stream writer, one-bit TIFF to a writer of its own, and the rest through Qt into the temporary
 * file of a CAtomicFile. The BMP and Qt paths commit as their last step, after every write has
 * succeeded. Failures return false, with the reason in the caller's optional string.
 */
#include "CImageEncoder.h"

#include "CBmpStreamWriter.h"
#include "NvFile.h"
#include "OneBitTiff.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The result is false in every case, so a caller can store the reason and leave in one return
// statement. A null error drops the text.
bool Fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}

bool SaveBmp(const CCodecImage& image, const std::string& path, std::string* error)
{
    CBmpStreamWriter writer(path);
    // Room for the largest table, 256 entries of 4 bytes at 8 bits per pixel. Pictures of 24 and
    // 32 bits yield a count of 0, and Begin then gets a null table.
    std::uint8_t table[256 * 4] = {};
    const int colors = image.GetColorTable(table, 256);
    // Captures the writer by reference, so the error number is the one at the moment of failure.
    // With number 0 the sentence ends without a system reason.
    const auto failed = [&](const char* what) {
        std::string why = "The BMP file \"" + path + "\" cannot be " + what;
        if (writer.Error() != 0) why += ": " + NvWriteFailureText(writer.Error());
        return Fail(error, why + ".");
    };
    if (!writer.Begin(image.Width(), image.Height(), image.BitsPerPixel(), image.DotsPerMeterX(),
                      image.DotsPerMeterY(), colors > 0 ? table : nullptr, colors))
        return failed("created");
    // Stored row 0 is the bottom of the picture and BMP files run bottom up, so rows go out in
    // stored order without flipping.
    for (int r = 0; r < image.Height(); ++r)
        if (!writer.WriteRow(image.StoredRow(r))) return failed("written");
    if (!writer.Commit()) return failed("written");
    return true;
}

// The temporary file of a save as a device for Qt's image writers: reads
// and writes at the device's position (the TIFF writer seeks in what it
// writes), keeping the error number of the first transfer that failed, so
// a full disk is told as such.
class CDescriptorDevice : public QIODevice {
public:
    // The descriptor is borrowed: nothing in this class closes it, so it must stay open while the
    // device is in use.
    explicit CDescriptorDevice(int fd) : m_fd(fd) {}
    // Qt keeps a movable position only for random-access devices, and both transfers below take
    // their file offset from pos().
    bool isSequential() const override { return false; }
    // Asked of the system each time, because the file grows while the writer works.
    qint64 size() const override
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
    }
    int Error() const { return m_error; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd, data, static_cast<std::size_t>(maxSize), static_cast<off_t>(pos()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Failed(errno);
            return n;
        }
    }
    // Loops because pwrite may take fewer bytes than asked. pos() moves only after this returns,
    // hence the added done: of 10000 bytes with 4096 taken, the next call writes 5904 at pos() +
    // 4096.
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(m_fd, data + done, static_cast<std::size_t>(size - done),
                                       static_cast<off_t>(pos() + done));
            if (n < 0 && errno == EINTR) continue;
            // A pwrite that returns 0 sets no errno. Counting it as a full disk gives a reason and
            // keeps the loop from spinning.
            if (n <= 0) return Failed(n < 0 ? errno : ENOSPC);
            done += n;
        }
        return done;
    }

private:
    qint64 Failed(int error)
    {
        // Later failures may only follow from the first, so its number stays; the error string
        // follows the latest.
        if (m_error == 0) m_error = error;
        setErrorString(QString::fromStdString(NvWriteFailureText(error)));
        return -1;
    }

    int m_fd;
    int m_error = 0;
};

// The other formats go through Qt's writers, into the temporary file of a
// CAtomicFile.
bool SaveWithQt(const CCodecImage& image, const std::string& path, const QByteArray& format, int compression,
                int quality, std::string* error)
{
    CAtomicFile target(path);
    if (!target.Open())
        return Fail(error, "The file \"" + path + "\" cannot be created: " + NvWriteFailureText(target.Error()) + ".");
    bool ok = false;
    std::string why;
    {
        // The inner block ends the lives of writer and device before Discard or Commit deals with
        // the file behind the descriptor.
        CDescriptorDevice device(target.Handle());
        // Unbuffered, so data reaches pwrite during the write itself and a disk error is known
        // when the result is examined.
        if (device.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            QImageWriter writer(&device, format);
            // A negative compression or quality leaves the writer's own default in place.
            if (compression >= 0) writer.setCompression(compression);
            if (quality >= 0) writer.setQuality(quality);
            ok = writer.write(image.Image());
            // The disk's own word first: the writer only knows that it failed.
            if (!ok) why = device.Error() != 0 ? NvWriteFailureText(device.Error()) : writer.errorString().toStdString();
            device.close();
        } else {
            why = device.errorString().toStdString();
        }
    }
    if (!ok) {
        target.Discard();
        return Fail(error, "The image cannot be written to \"" + path + "\": " + why + ".");
    }
    if (!target.Commit())
        return Fail(error, "The file \"" + path + "\" cannot be written: " + NvWriteFailureText(target.Error()) + ".");
    return true;
}

}  // namespace

const std::vector<CImageEncoderInfo>& CImageEncoder::GetEncoders()
{
    // Save compares these format names literally, and one it does not match ends in its PNG
    // branch. The order fixes the indexes GetEncoderClsid returns.
    static const std::vector<CImageEncoderInfo> encoders = {
        {"image/bmp", "BMP", "*.BMP;*.DIB"},
        {"image/jpeg", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF"},
        {"image/tiff", "TIFF", "*.TIF;*.TIFF"},
        {"image/png", "PNG", "*.PNG"},
    };
    return encoders;
}

// Returns the table index, or -1 with encoder untouched. The match is exact, including case.
int GetEncoderClsid(const std::string& mimeType, CImageEncoderInfo* encoder)
{
    const auto& encoders = CImageEncoder::GetEncoders();
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        if (encoders[i].mimeType == mimeType) {
            if (encoder) *encoder = encoders[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string CImageEncoder::MimeTypeFromExtension(const std::string& extension)
{
    std::string ext = extension;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // Taking the character as unsigned matters: tolower is undefined for negative values other
    // than EOF, which bytes above 127 could become.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "tif" || ext == "tiff") return "image/tiff";
    if (ext == "bmp") return "image/bmp";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    // No encoder has an empty MIME type, so Save refuses this result.
    return std::string();
}

bool CImageEncoder::Save(const CCodecImage& image, const std::string& path, const std::string& mimeType,
                         const CEncoderParameters& parameters, std::string* error)
{
    CImageEncoderInfo encoder;
    if (GetEncoderClsid(mimeType, &encoder) < 0) return Fail(error, "There is no encoder for \"" + mimeType + "\".");
    if (image.IsNull()) return Fail(error, "There is no image to write.");
    if (path.empty()) return Fail(error, "No file name was given.");
    // Checked for every format, although only TIFF uses the value: an unknown one stops a PNG save
    // too, while LZW is ignored there. Negative means not given.
    if (parameters.compression >= 0 && parameters.compression != NvEncoderValue::kCompressionLzw &&
        parameters.compression != NvEncoderValue::kCompressionRle &&
        parameters.compression != NvEncoderValue::kCompressionNone)
        return Fail(error, "The compression value is not one the encoders know.");

    if (encoder.formatName == "BMP") return SaveBmp(image, path, error);
    if (encoder.formatName == "JPEG") {
        if (parameters.quality > 100) return Fail(error, "The JPEG quality must lie between 0 and 100.");
        // Quality 0 is a real setting; only a negative value becomes 75.
        return SaveWithQt(image, path, "jpeg", -1, parameters.quality >= 0 ? parameters.quality : 75, error);
    }
    if (encoder.formatName == "TIFF") {
        // Stays 0 both for an explicit "none" and for no value given.
        int compression = 0;                                  // none
        if (parameters.compression == NvEncoderValue::kCompressionLzw) compression = 1;
        if (parameters.compression == NvEncoderValue::kCompressionRle)
            return Fail(error, "TIFF files are written uncompressed or with LZW compression only.");
        if (image.BitsPerPixel() == 1) return SaveOneBitTiff(image, path, compression == 1, error);
        return SaveWithQt(image, path, "tiff", compression, -1, error);
    }
    return SaveWithQt(image, path, "png", -1, -1, error);
}
