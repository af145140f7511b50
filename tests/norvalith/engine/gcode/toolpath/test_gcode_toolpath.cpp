#include "GcodeFixtures.h"
#include "NvGcodeExport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

using namespace gcodetest;

namespace {

struct CBurn {
    double x1, y1, x2, y2;
};

// The burned moves gcode-toolpath reads in each file (node over
// burned_moves.js, the module from the fixture's install); empty with the
// failure in why.
std::map<std::string, std::vector<CBurn>> BurnedMoves(const std::vector<std::string>& files, const std::string& folder,
                                                      std::string& why)
{
    std::map<std::string, std::vector<CBurn>> moves;
    const std::string modules = std::string(NV_TOOLPATH_DIR) + "/node_modules";
    if (!std::filesystem::exists(modules + "/gcode-toolpath/package.json")) {
        why = "gcode-toolpath is not installed in " + std::string(NV_TOOLPATH_DIR) +
              " (the CTest fixture GcodeToolpath.Install installs it: ctest -R GcodeToolpath)";
        return moves;
    }
    setenv("NODE_PATH", modules.c_str(), 1);
    std::vector<std::string> args = {"node", NV_TOOLPATH_SCRIPT};
    args.insert(args.end(), files.begin(), files.end());
    const std::string out = folder + "/burned.txt";
    const int status = RunProgram(args, folder, out);
    std::istringstream in(ReadText(out));
    if (status != 0) {
        why = status < 0 ? "node could not be started (scripts/install-deps.sh installs it)"
                         : "node said:\n" + in.str();
        return moves;
    }
    std::string word, file;
    while (in >> word) {
        if (word == "file") {
            in >> file;
            moves[file];
        } else if (word == "burn") {
            CBurn b{};
            in >> b.x1 >> b.y1 >> b.x2 >> b.y2;
            moves[file].push_back(b);
        } else if (word == "moves") {
            in >> word;
        } else {
            why = "unexpected output: " + word;
            return {};
        }
    }
    return moves;
}

struct CCase {
    std::string name;
    CBitPicture picture;
    float dpi;
    bool both;
    CGrblSettings::EOrigin origin;
    bool mirrorH, mirrorV, blackIsZero;
    std::optional<float> overscan;
};

// Lays the burned moves on the pixel grid as the picture is shown (the
// origin where the case puts it, pixels 25.4 / dpi mm, rows burned through
// their middles): each move lies along one row and ends on pixel edges, and
// the pixels whose middles it passes are black, each burned once, every
// black pixel burned. An empty text when they match.
std::string Mismatch(const CCase& c, const std::vector<CBurn>& burns)
{
    using O = CGrblSettings::EOrigin;
    const CBitPicture shown = Mirrored(c.picture, c.mirrorH, c.mirrorV);
    const int w = shown.width, h = shown.height;
    const double pitch = 25.4 / c.dpi;
    const double x0 = c.origin == O::Center ? -w * pitch / 2 : 0.0;
    const double y0 = c.origin == O::LowerLeft ? 0.0 : c.origin == O::UpperLeft ? -h * pitch : -h * pitch / 2;
    // The writer's micrometres: an edge within one of its place, an origin
    // within half of one more.
    const double tolerance = 0.0016;
    std::vector<int> burned(static_cast<std::size_t>(w) * h, 0);
    for (const CBurn& b : burns) {
        std::ostringstream at;
        at << "the move " << b.x1 << "," << b.y1 << " to " << b.x2 << "," << b.y2 << ": ";
        if (b.y1 != b.y2) return at.str() + "not along a row";
        const double band = (b.y1 - y0) / pitch - 0.5;
        const long k = std::lround(band);
        if (std::fabs(band - static_cast<double>(k)) * pitch > tolerance || k < 0 || k >= h)
            return at.str() + "not through the middle of a row";
        const int r = h - 1 - static_cast<int>(k);
        const double left = (std::min(b.x1, b.x2) - x0) / pitch, right = (std::max(b.x1, b.x2) - x0) / pitch;
        const long a = std::lround(left), e = std::lround(right);
        if (std::fabs(left - static_cast<double>(a)) * pitch > tolerance ||
            std::fabs(right - static_cast<double>(e)) * pitch > tolerance || a < 0 || e > w || a >= e)
            return at.str() + "does not end on pixel edges within the picture";
        for (long col = a; col < e; ++col) ++burned[static_cast<std::size_t>(r) * w + col];
    }
    for (int r = 0; r < h; ++r)
        for (int col = 0; col < w; ++col) {
            const int n = burned[static_cast<std::size_t>(r) * w + col];
            if (n != (shown.At(col, r) ? 1 : 0))
                return "pixel " + std::to_string(col) + "," + std::to_string(r) + (shown.At(col, r) ? " (black)" : " (white)") +
                       " burned " + std::to_string(n) + " times";
        }
    return std::string();
}

// The burned moves over the picture, for a person to look at: 80 x 50 of
// its pixels from its mid-tones, each 14 x 14 on a faint grid, black ones
// grey, each move a red line through its row (the picture's origin lower
// left).
void DrawBurns(const CCase& c, const std::vector<CBurn>& burns, const QString& name)
{
    const CBitPicture& p = c.picture;
    const int scale = 14, shownWidth = std::min(80, p.width), shownHeight = std::min(50, p.height);
    const int left = std::min(60, p.width - shownWidth), top = std::min(25, p.height - shownHeight);
    QImage image(shownWidth * scale + 1, shownHeight * scale + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(225, 225, 225));
    for (int r = 0; r < shownHeight; ++r)
        for (int col = 0; col < shownWidth; ++col) {
            const QRect pixel(col * scale, r * scale, scale, scale);
            if (p.At(left + col, top + r)) painter.fillRect(pixel, QColor(150, 150, 150));
            painter.drawRect(pixel);
        }
    painter.setPen(QPen(QColor(220, 20, 20), 3, Qt::SolidLine, Qt::FlatCap));
    const double pitch = 25.4 / c.dpi;
    for (const CBurn& b : burns) {
        const double y = (p.height - b.y1 / pitch - top) * scale;
        painter.drawLine(QPointF((b.x1 / pitch - left) * scale, y), QPointF((b.x2 / pitch - left) * scale, y));
    }
    painter.end();
    // The folder NV_SHOTS names (a run whose build folder is not its to
    // write), else <build>/grabs.
    const char* shots = std::getenv("NV_SHOTS");
    const QString folder = shots && *shots ? QString::fromLocal8Bit(shots)
                                           : QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + u'/' + name + QStringLiteral(".png")));
}

// A row whose runs start and end at the edges of the finder's 64-bit words.
CBitPicture WordEdges()
{
    CBitPicture p = Blank(200, 3);
    for (int c : {0, 63, 64, 65, 127, 128, 129, 191, 192, 199}) p.Set(c, 0, true);
    for (int c = 60; c < 130; ++c) p.Set(c, 1, true);
    for (int c = 0; c < 200; ++c) p.Set(c, 2, c < 64 || c >= 192);
    return p;
}

}  // namespace

// The G-code of every picture, read by cncjs's interpreter, burns exactly
// the black pixels of the picture as the export shows it, and nothing else:
// an empty picture, all black, one pixel, a checkerboard, a dithered
// photograph; odd widths and runs at the edges of the finder's words; 72 to
// 1200 dpi; both directions and one; every origin; mirrored; a palette the
// other way round. Each file is compact and GRBL's own parser takes it. The dithered photograph's
// moves are drawn over a part of it in
// <build>/grabs/GcodeToolpath-burned-moves.png.
TEST(GcodeToolpath, TheBurnedMovesCoverExactlyTheBlackPixels)
{
    using O = CGrblSettings::EOrigin;
    const std::optional<float> computed;
    //  name, picture, dpi, both directions, origin, mirror left-right, top-bottom, palette entry 0 black, overscan
    std::vector<CCase> cases = {
        {"empty", Blank(9, 4), 254, true, O::LowerLeft, false, false, true, computed},
        {"all black", AllBlack(13, 3), 72, true, O::LowerLeft, false, false, true, computed},
        {"one pixel", OnePixel(7, 5, 6, 0), 1200, false, O::Center, false, false, true, computed},
        {"checkerboard", Checkerboard(65, 6), 1200, true, O::UpperLeft, false, false, true, computed},
        {"checkerboard mirrored", Checkerboard(64, 5), 600, false, O::LowerLeft, true, false, true, 0.0f},
        {"dithered photo", DitheredPhoto(161, 100), 254, true, O::LowerLeft, false, false, true, computed},
        {"dithered, both mirrors", DitheredPhoto(129, 40), 300, true, O::LowerLeft, true, true, true, 2.5f},
        {"dithered at 1200 dpi", DitheredPhoto(101, 33), 1200, false, O::UpperLeft, false, false, true, computed},
        {"dithered at 72 dpi, palette reversed", DitheredPhoto(255, 64), 72, true, O::Center, false, false, false,
         computed},
        {"one column", AllBlack(1, 3), 96, true, O::LowerLeft, false, false, true, computed},
        {"word edges", WordEdges(), 500, true, O::LowerLeft, true, false, true, computed},
    };
    CTempDir dir;
    std::string skip;
    GvalidatePath(skip);
    if (!skip.empty()) GTEST_LOG_(INFO) << skip;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string image = dir.File("case" + std::to_string(i) + ".bmp");
        WriteEngraved(image, c.picture, c.blackIsZero);
        CMachine machine = GrblMachine();
        machine.m_grbl.m_bBothDirections = c.both;
        machine.m_grbl.m_eOrigin = c.origin;
        machine.m_grbl.m_fOverscan = c.overscan;
        CGcodeJob job(image, machine, Params(70, 50, c.dpi));
        job.bMirrorHorizontal = c.mirrorH;
        job.bMirrorVertical = c.mirrorV;
        job.strSession = c.name;
        files.push_back(dir.File("case" + std::to_string(i) + ".gcode"));
        CNoGcodeProgress progress;
        CGcodeResult result;
        ASSERT_TRUE(NvWriteGcode(job, files.back(), progress, result)) << result.strWhy;
        EXPECT_EQ(CompactAndAccepted(files.back(), dir.Path()), "");
    }
    std::string why;
    const auto moves = BurnedMoves(files, dir.Path(), why);
    ASSERT_EQ(why, "");
    ASSERT_EQ(moves.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto found = moves.find(files[i]);
        ASSERT_NE(found, moves.end());
        EXPECT_EQ(Mismatch(cases[i], found->second), "");
        EXPECT_EQ(found->second.empty(), cases[i].picture.Count() == 0);
        if (cases[i].name == "dithered photo") DrawBurns(cases[i], found->second, QStringLiteral("GcodeToolpath-burned-moves"));
    }
}
