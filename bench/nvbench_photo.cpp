// The benchmarks' photograph maker (BenchPhoto.h): the real photograph in
// grey, scaled or cut, written as an 8-bit BMP file at 300 dpi. A program
// of its own, so the timed drivers neither load Qt's image libraries nor
// count the memory of decoding and scaling a photograph.
//
//   nvbench_photo scale <width> <height> <out.bmp>    the largest centred cut of
//                                                     the target's shape, scaled
//   nvbench_photo region <width> <height> <out.bmp>   a region at the photograph's
//                                                     own resolution
//
// The photograph: NV_BENCH_PHOTO, else the default of BenchPhoto.h.
#include "BenchPhoto.h"

#include "CBmpFileImage.h"
#include "CDibImage.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The photograph in grey by the program's own rule (DibGrayValue), one
// byte a pixel, rows top-down.
QImage GreyPhoto(const std::string& path)
{
    QImage photo(QString::fromStdString(path));
    if (photo.isNull()) {
        std::fprintf(stderr,
                     "cannot read the photograph %s (scripts/install-deps.sh --bench installs it, or name "
                     "another in NV_BENCH_PHOTO)\n",
                     path.c_str());
        std::exit(1);
    }
    photo = photo.convertToFormat(QImage::Format_RGB32);
    QImage grey(photo.width(), photo.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < photo.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(photo.constScanLine(y));
        std::uint8_t* out = grey.scanLine(y);
        for (int x = 0; x < photo.width(); ++x)
            out[x] = static_cast<std::uint8_t>(DibGrayValue(qBlue(in[x]), qGreen(in[x]), qRed(in[x])));
    }
    return grey;
}

// The largest centred cut of the target's shape, scaled smoothly.
QImage Scaled(const QImage& grey, int width, int height)
{
    int cw = grey.width(), ch = grey.height();
    if (static_cast<long long>(cw) * height > static_cast<long long>(ch) * width)
        cw = static_cast<int>(static_cast<long long>(ch) * width / height);
    else
        ch = static_cast<int>(static_cast<long long>(cw) * height / width);
    const QImage cut = grey.copy((grey.width() - cw) / 2, (grey.height() - ch) / 2, cw, ch);
    return cut.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A region around the point at (cx, cy) of the width and height (the
// ladybird of the default photograph); a photograph smaller than the
// region is scaled up to hold it first.
QImage Region(QImage grey, int width, int height, double cx = 0.70, double cy = 0.52)
{
    if (grey.width() < width || grey.height() < height) {
        const double f = std::max(static_cast<double>(width) / grey.width(), static_cast<double>(height) / grey.height());
        grey = grey.scaled(static_cast<int>(grey.width() * f + 1), static_cast<int>(grey.height() * f + 1),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int x0 = std::clamp(static_cast<int>(cx * grey.width()) - width / 2, 0, grey.width() - width);
    const int y0 = std::clamp(static_cast<int>(cy * grey.height()) - height / 2, 0, grey.height() - height);
    return grey.copy(x0, y0, width, height);
}

// Row by row, the bottom row first, as BMP files store them.
bool WriteGrey(const QImage& grey, const std::string& path)
{
    const int width = grey.width(), height = grey.height();
    CBmpFileImage img(path);
    if (!img.InitHeader(width, height, 8, 300) || !img.Create() || !img.Open()) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(img.GetRowStride()), 0);
    for (int r = 0; r < height; ++r) {
        std::copy_n(grey.constScanLine(height - 1 - r), width, row.begin());
        if (!img.WriteRow(row.data(), r)) return false;
    }
    img.Close();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: nvbench_photo scale|region <width> <height> <out.bmp>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if ((mode != "scale" && mode != "region") || width < 1 || height < 1) return 2;
    const QImage grey = GreyPhoto(bench::PhotoPath());
    const QImage made = mode == "scale" ? Scaled(grey, width, height) : Region(grey, width, height);
    if (made.width() != width || made.height() != height || !WriteGrey(made, argv[4])) {
        std::fprintf(stderr, "nvbench_photo: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
