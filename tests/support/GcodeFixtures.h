// Fixtures of the G-code tests: one-bit pictures (empty, all black, one
// pixel, a checkerboard, a dithered photograph) written as engraved images
// byte by byte (not by the engine's writers), a GRBL machine and a
// parameter set, the G-code's lines, the checks every G-code of the writer
// passes (CompactAndAccepted), and the programs that judge it run as child
// processes: GRBL's own parser (gvalidate, built from GRBL's sources with the
// tests, tests/support/NvGrbl.cmake) and node.
//
// A program that includes this header is built with nv_use_grbl, which
// defines NV_GVALIDATE (empty where GRBL's sources are missing) and
// NV_GRBL_WHY (why they are).
#pragma once

#include "BmpFixtures.h"
#include "CMachine.h"
#include "CParameterSet.h"
#include "NvGcodeText.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace gcodetest {

// A one-bit picture as shown: rows from the top, columns from the left.
struct CBitPicture {
    int width = 0;
    int height = 0;
    std::vector<char> black;
    bool At(int c, int r) const { return black[static_cast<std::size_t>(r) * width + c] != 0; }
    void Set(int c, int r, bool b) { black[static_cast<std::size_t>(r) * width + c] = b ? 1 : 0; }
    int Count() const { return static_cast<int>(std::count(black.begin(), black.end(), 1)); }
};

inline CBitPicture Blank(int width, int height)
{
    CBitPicture p;
    p.width = width;
    p.height = height;
    p.black.assign(static_cast<std::size_t>(width) * height, 0);
    return p;
}

inline CBitPicture AllBlack(int width, int height)
{
    CBitPicture p = Blank(width, height);
    std::fill(p.black.begin(), p.black.end(), 1);
    return p;
}

inline CBitPicture OnePixel(int width, int height, int c, int r)
{
    CBitPicture p = Blank(width, height);
    p.Set(c, r, true);
    return p;
}

inline CBitPicture Checkerboard(int width, int height)
{
    CBitPicture p = Blank(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) p.Set(c, r, (c + r) % 2 == 0);
    return p;
}

// A photograph-like grey picture (a soft gradient, two discs, a ripple)
// dithered to one bit by error diffusion (Floyd and Steinberg's weights).
inline CBitPicture DitheredPhoto(int width, int height)
{
    std::vector<double> grey(static_cast<std::size_t>(width) * height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const double x = (c + 0.5) / width, y = (r + 0.5) / height;
            double v = 230.0 * x * (1.0 - 0.4 * y) + 20.0 * std::sin(9.0 * x) * std::cos(7.0 * y);
            if ((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4) < 0.04) v *= 0.3;
            if ((x - 0.75) * (x - 0.75) + (y - 0.7) * (y - 0.7) < 0.02) v = 255.0 - v * 0.2;
            grey[static_cast<std::size_t>(r) * width + c] = std::clamp(v, 0.0, 255.0);
        }
    CBitPicture p = Blank(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            double& g = grey[static_cast<std::size_t>(r) * width + c];
            const bool black = g < 128.0;
            p.Set(c, r, black);
            const double e = g - (black ? 0.0 : 255.0);
            const auto spread = [&](int dc, int dr, double w) {
                if (c + dc >= 0 && c + dc < width && r + dr < height)
                    grey[static_cast<std::size_t>(r + dr) * width + c + dc] += e * w;
            };
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }
    return p;
}

// The picture as the Final Process writes an engraved image: one bit a
// pixel (the leftmost the highest bit), rows from the bottom up, palette
// entry 0 black and entry 1 white (blackIsZero), or the palette the other
// way round with the bits to match.
inline void WriteEngraved(const std::string& path, const CBitPicture& p, bool blackIsZero = true)
{
    const std::size_t stride = static_cast<std::size_t>(BmpFixture::Stride(p.width, 1));
    const std::size_t offset = 54 + 8;
    std::vector<std::uint8_t> b(offset + stride * static_cast<std::size_t>(p.height), 0);
    b[0] = 'B';
    b[1] = 'M';
    nv::PutU32(&b[2], static_cast<std::uint32_t>(b.size()));
    nv::PutU32(&b[10], static_cast<std::uint32_t>(offset));
    nv::PutU32(&b[14], 40);
    nv::PutI32(&b[18], p.width);
    nv::PutI32(&b[22], p.height);
    nv::PutU16(&b[26], 1);
    nv::PutU16(&b[28], 1);
    nv::PutU32(&b[34], static_cast<std::uint32_t>(stride * static_cast<std::size_t>(p.height)));
    const std::uint8_t black[4] = {0, 0, 0, 0}, white[4] = {255, 255, 255, 0};
    std::memcpy(&b[54], blackIsZero ? black : white, 4);
    std::memcpy(&b[58], blackIsZero ? white : black, 4);
    for (int r = 0; r < p.height; ++r) {
        std::uint8_t* row = &b[offset + stride * static_cast<std::size_t>(p.height - 1 - r)];
        for (int c = 0; c < p.width; ++c)
            if (p.At(c, r) != blackIsZero) row[c / 8] = static_cast<std::uint8_t>(row[c / 8] | (0x80 >> (c % 8)));
    }
    WriteAll(path, b);
}

// The picture mirrored as the image export mirrors it.
inline CBitPicture Mirrored(const CBitPicture& p, bool horizontal, bool vertical)
{
    CBitPicture m = Blank(p.width, p.height);
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c)
            m.Set(horizontal ? p.width - 1 - c : c, vertical ? p.height - 1 - r : r, p.At(c, r));
    return m;
}

// A machine driven over GRBL.
inline CMachine GrblMachine(float maxSpeedInches = 4.0f, float maxRate = 6000.0f, float acceleration = 1000.0f)
{
    CMachine m;
    m.m_strMake = "Test Lasers";
    m.m_strModel = "TL-1";
    m.m_fPower = 10.0f;
    m.m_fMaxSpeed = maxSpeedInches;
    m.m_nDpi = 254;
    m.m_grbl.m_bDriven = true;
    m.m_grbl.m_strPort = "/dev/ttyUSB0";
    m.m_grbl.m_fMaxRate = maxRate;
    m.m_grbl.m_fAcceleration = acceleration;
    return m;
}

inline CParameterSet Params(float power, float speed, float dpi)
{
    CParameterSet s;
    s.m_fPowerPercent = power;
    s.m_fSpeedPercent = speed;
    s.m_fImageDpi = dpi;
    s.m_bMirror = 0;
    return s;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Runs a program in the folder (gvalidate leaves its settings, EEPROM.DAT,
// where it runs) with its standard output (and error) into outPath; its
// exit status, or -1 when it could not run or did not end normally.
inline int RunProgram(const std::vector<std::string>& args, const std::string& folder, const std::string& outPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Where gvalidate is (built: where the build puts it); empty with the
// reason in skip when GRBL's parser cannot run here: GRBL's sources are not
// there, or the parser was not built (the check is then left out, and
// said).
inline std::string GvalidatePath(std::string& skip, const std::string& built = NV_GVALIDATE)
{
    skip.clear();
    if (built.empty()) {
        skip = std::string(NV_GRBL_WHY) + ": G-code is not checked by GRBL's parser";
        return std::string();
    }
    if (!std::filesystem::exists(built)) {
        skip = built + " was not built (the test programs' build makes it: make nv_grbl_tools): G-code is not "
                       "checked by GRBL's parser";
        return std::string();
    }
    return built;
}

// GRBL's parser reads the file in the folder (a scratch folder of the
// test's: it leaves nothing there): every line "ok" and the exit status 0.
// An empty text when it accepts the file; else what it said.
inline std::string GrblRefusal(const std::string& gcodePath, const std::string& gvalidate, const std::string& folder)
{
    if (!std::filesystem::exists(gvalidate)) return gvalidate + " was not built";
    const std::string out = folder + "/gvalidate.out";
    const int status = RunProgram({gvalidate, gcodePath}, folder, out);
    std::filesystem::remove(folder + "/EEPROM.DAT");
    const std::string said = ReadText(out);
    std::filesystem::remove(out);
    const std::vector<std::string> answers = Lines(said);
    const std::size_t lines = Lines(ReadText(gcodePath)).size();
    std::size_t oks = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // GRBL ends its answers in a carriage return and a line feed.
        if (answers[i] == "ok\r" || answers[i] == "ok") {
            ++oks;
            continue;
        }
        return "line " + std::to_string(oks + 1) + ": " + answers[i] + " (" +
               Lines(ReadText(gcodePath))[std::min(oks, lines - 1)] + ")";
    }
    if (status != 0) return "gvalidate ended with " + std::to_string(status);
    if (oks != lines) return std::to_string(oks) + " answers for " + std::to_string(lines) + " lines";
    return std::string();
}

// The checks every G-code of the writer passes, as GRBL and its 128-byte
// link need it: lines of at most 79 characters, no byte GRBL takes for a
// real-time command, no spaces outside comments, numbers without trailing
// zeros and with at most 3 decimals, modal words only where they change (G1
// after G0 only, F once, S where it changes), every rapid with the laser
// off (S0 or M5 before it, whatever $32 says), the program's frame
// (G21G90, M4S0 before the first move; M5 and G0X0Y0 at the end); and
// GRBL's own parser takes every line. An empty text when it passes. Where
// GRBL's parser cannot run (gvalidate: where the build puts it), the other
// checks still hold, and the test is marked skipped with the reason.
inline std::string CompactAndAccepted(const std::string& path, const std::string& folder,
                                      const std::string& gvalidateBuilt = NV_GVALIDATE)
{
    const std::string text = ReadText(path);
    if (text.empty() || text.back() != '\n') return "the file does not end in a newline";
    for (unsigned char c : text)
        if (!NvGcodeByteIsSafe(c)) return "byte " + std::to_string(c) + " in the file";
    const std::vector<std::string> lines = Lines(text);
    static const std::regex number(R"(-?(0|[1-9][0-9]*)(\.[0-9]{0,2}[1-9])?)");
    static const std::regex word(R"(([GMXYSF])([^GMXYSF]+))");
    bool feedMode = false, fGiven = false, started = false;
    std::string s = "0";
    std::size_t firstMove = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const std::string at = "line " + std::to_string(i + 1) + " \"" + l + "\": ";
        if (l.size() > 79) return at + "longer than 79 characters";
        if (l.empty()) return at + "empty";
        if (l.front() == '(') {
            if (started) return at + "a comment among the moves";
            if (l.back() != ')' || l.find_first_of("()", 1) != l.size() - 1) return at + "not one comment";
            continue;
        }
        if (l.find(' ') != std::string::npos) return at + "a space";
        if (!started) {
            if (l != "G21G90" || i + 1 >= lines.size() || lines[i + 1] != "M4S0") return at + "no G21G90, M4S0 start";
            started = true;
            ++i;
            firstMove = i + 1;
            continue;
        }
        bool g1 = false, g0 = false;
        for (auto it = std::sregex_iterator(l.begin(), l.end(), word); it != std::sregex_iterator(); ++it) {
            const std::string letter = (*it)[1], value = (*it)[2];
            if (!std::regex_match(value, number)) return at + "the number " + value;
            if (letter == "G" && value != "0" && value != "1") return at + "G" + value + " among the moves";
            if (letter == "G") (value == "1" ? g1 : g0) = true;
            if (letter == "G" && value == "1" && feedMode) return at + "G1 again";
            if (letter == "F" && fGiven) return at + "F again";
            if (letter == "F") fGiven = true;
            if (letter == "S" && value == s) return at + "the same S again";
            if (letter == "S") s = value;
            if (letter == "M" && value == "5") s = "0";
        }
        if (g0 && s != "0") return at + "a rapid with the laser on (S" + s + ")";
        if (g1) feedMode = true;
        if (g0) feedMode = false;
        if (!g0 && !g1 && l[0] == 'X' && !feedMode) return at + "a move without G1";
    }
    if (!started) return "no G21G90";
    if (lines.size() < firstMove + 2 || lines[lines.size() - 2] != "M5" || lines.back() != "G0X0Y0")
        return "no M5, G0X0Y0 at the end";
    std::string skip;
    const std::string gvalidate = GvalidatePath(skip, gvalidateBuilt);
    if (!skip.empty()) {
        // GTEST_SKIP returns from a function that returns nothing.
        [&] { GTEST_SKIP() << skip; }();
        return std::string();
    }
    const std::string refusal = GrblRefusal(path, gvalidate, folder);
    return refusal.empty() ? std::string() : "GRBL: " + refusal;
}

}  // namespace gcodetest
