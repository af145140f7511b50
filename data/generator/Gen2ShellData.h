// The files of version 2's program folder that its windows show rather than
// process: the splash window's background (lion8.bmp, an 8-bit engraving of
// a lion's head in sepia) and centre picture (Norvalth.bmp, the name in
// gold dots over a laser line), and the pop-up help texts of the windows
// (HELP/NVHLP1.TXT, lines "number<TAB>text").
//
// Plain arithmetic only (square roots, and angles through Chebyshev
// polynomials of the direction rather than library trigonometry), so every
// run writes the same bytes.
#pragma once

#include "CBmpFileImage.h"
#include "NvFile.h"
#include "NvGenNoise.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace gen2shell {

// cos(k t) from cos(t): the Chebyshev polynomial T_k.
inline double Chebyshev(int k, double c)
{
    double a = 1.0, b = c;
    if (k == 0) return a;
    for (int i = 1; i < k; ++i) {
        const double n = 2.0 * c * b - a;
        a = b;
        b = n;
    }
    return b;
}

inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

inline std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(ClampInt(RoundHalfAway(Clamp01(v) * 255.0), 0, 255));
}

// The lion's head at (x, y) of a w x h picture: 0 dark .. 1 light.
inline double LionTone(int x, int y, int w, int h, const nvgen::CTileNoise& grain)
{
    const double u = (x + 0.5) / h, v = (y + 0.5) / h;
    const double cx = 0.5 * w / h, cy = 0.52;
    const double dx = u - cx, dy = v - cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double c = r > 1e-9 ? dy / r : 1.0;          // cosine of the angle from straight down

    // Background: a lit panel of fine wood grain.
    double tone = 0.16 + 0.12 * (1.0 - v) + 0.08 * grain.At(x, y * 0.15);

    // The mane: a ragged disc of locks running outwards.
    const double outer = 0.41 + 0.035 * Chebyshev(12, c) + 0.018 * Chebyshev(7, c) + 0.01 * Chebyshev(23, c);
    if (r < outer) {
        const double along = (r - 0.18) / (outer - 0.18);
        const double locks = 0.5 + 0.5 * Chebyshev(36, c);
        tone = 0.30 + 0.30 * locks * (0.6 + 0.4 * along) + 0.12 * grain.At(x * 0.5, y * 0.5) - 0.18 * along * along;
    }

    // The ears, half hidden by the mane.
    for (int side : {-1, 1}) {
        const double ex = dx - side * 0.15, ey = dy + 0.19;
        const double q = (ex * ex + ey * ey) / (0.055 * 0.055);
        if (q < 1.0) tone = q < 0.45 ? 0.35 : 0.62;
    }

    // The face: a lit oval, brighter towards the upper left.
    const double fx = dx / 0.2, fy = (dy - 0.01) / 0.25;
    const double fq = fx * fx + fy * fy;
    if (fq < 1.0) {
        const double shade = std::sqrt(1.0 - fq);
        tone = 0.42 + 0.38 * shade - 0.12 * (fx + fy) * 0.5 + 0.05 * grain.At(x * 2.0, y * 2.0);

        // The muzzle: a lighter pad below the nose.
        for (int side : {-1, 1}) {
            const double mx = (dx - side * 0.035) / 0.05, my = (dy - 0.12) / 0.04;
            if (mx * mx + my * my < 1.0) tone = std::max(tone, 0.86 - 0.2 * (mx * mx + my * my));
        }
        // The eyes and brows.
        for (int side : {-1, 1}) {
            const double ex = (dx - side * 0.075) / 0.03, ey = (dy + 0.04) / 0.017;
            const double eq = ex * ex + ey * ey;
            if (eq < 1.0) tone = eq < 0.25 ? 0.02 : 0.22;
            const double bx = (dx - side * 0.08) / 0.05, by = (dy + 0.075) / 0.012;
            if (bx * bx + by * by < 1.0) tone = std::min(tone, 0.3);
        }
        // The nose and the line of the mouth.
        const double ny = (dy - 0.06) / 0.035;
        if (ny > -1.0 && ny < 1.0 && std::abs(dx) < 0.03 * (1.0 - ny) * 0.5 + 0.004) tone = 0.08;
        if (std::abs(dx) < 0.004 && dy > 0.095 && dy < 0.16) tone = 0.1;
        for (int side : {-1, 1}) {
            const double lx = (dx - side * 0.03) / 0.03, ly = (dy - 0.16) / 0.018;
            const double lq = lx * lx + ly * ly;
            if (lq > 0.7 && lq < 1.0 && ly > 0.0) tone = 0.12;
        }
    }
    return tone;
}

inline bool WriteLion(const std::filesystem::path& path)
{
    const int w = 400, h = 300;
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(w, h, 8, 96)) return false;
    // A sepia ramp: index 0 dark brown .. 255 warm white.
    std::uint8_t* palette = img.Palette();
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        palette[4 * i + 0] = ToByte(0.03 + 0.62 * t * t);   // blue
        palette[4 * i + 1] = ToByte(0.05 + 0.74 * t);       // green
        palette[4 * i + 2] = ToByte(0.10 + 0.90 * t);       // red
        palette[4 * i + 3] = 0;
    }
    const nvgen::CTileNoise grain(512, 64, 8, 5101);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.BlockRow(h - 1 - y);
        for (int x = 0; x < w; ++x) row[x] = ToByte(LionTone(x, y, w, h, grain));
    }
    return img.SaveFromMemory();
}

// 5 x 7 dot letters of the name.
struct Glyph {
    char letter;
    const char* rows[7];
};

inline const Glyph kGlyphs[] = {
    {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
    {'I', {"11111", "00100", "00100", "00100", "00100", "00100", "11111"}},
    {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
};

inline bool DotOf(char letter, int col, int row)
{
    for (const Glyph& g : kGlyphs)
        if (g.letter == letter) return g.rows[row][col] == '1';
    return false;
}

inline bool WriteNameplate(const std::filesystem::path& path)
{
    const int w = 360, h = 270;
    const char name[] = "NORVALITH";
    const int letters = 9, dot = 6, cols = letters * 6 - 1;
    const int x0 = (w - cols * dot) / 2, y0 = 92;
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(w, h, 24, 96)) return false;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.BlockRow(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // A dark blue ground, lighter towards the middle.
            const double dxn = (x - w / 2.0) / w, dyn = (y - h / 2.0) / h;
            const double ground = 0.22 - 0.3 * (dxn * dxn + dyn * dyn);
            double r = 0.02 + 0.2 * ground, g = 0.03 + 0.3 * ground, b = 0.08 + ground;

            // The laser beam from the top down to the name, and the burn
            // line under it, each with a soft glow.
            const double beam = std::abs(x - w / 2.0);
            if (y < y0 - 6) {
                const double glow = 1.0 / (1.0 + beam * beam / 6.0);
                r += 0.95 * glow;
                g += 0.15 * glow;
                b += 0.1 * glow;
            }
            const double lineY = y0 + 7 * dot + 18.0;
            if (x >= x0 - 10 && x < x0 + cols * dot + 10) {
                const double d = y - lineY;
                const double glow = 1.0 / (1.0 + d * d / 3.0);
                r += 0.9 * glow;
                g += 0.12 * glow;
                b += 0.08 * glow;
            }

            // The name in round gold dots, lit from above.
            const int gx = x - x0, gy = y - y0;
            if (gx >= 0 && gy >= 0 && gx < cols * dot && gy < 7 * dot) {
                const int col = gx / dot, rowInLetter = gy / dot;
                const int letter = col / 6, colInLetter = col % 6;
                if (colInLetter < 5 && DotOf(name[letter], colInLetter, rowInLetter)) {
                    const double px = (gx % dot + 0.5) / dot - 0.5, py = (gy % dot + 0.5) / dot - 0.5;
                    const double q = (px * px + py * py) / 0.2;
                    if (q < 1.0) {
                        const double lit = std::sqrt(1.0 - q) * (0.75 + 0.25 * (1.0 - gy / (7.0 * dot)));
                        r = 0.35 + 0.65 * lit;
                        g = 0.25 + 0.55 * lit;
                        b = 0.05 + 0.2 * lit;
                    }
                }
            }
            std::uint8_t* p = row + 3 * x;
            p[0] = ToByte(b);
            p[1] = ToByte(g);
            p[2] = ToByte(r);
        }
    }
    return img.SaveFromMemory();
}

// The pop-up help texts of the version-2 windows by help number:
// 140 and 1401-1410 the engraving results window, 1420-1424 the print-size
// window, 1430-1434 the report window, 2100-2124 preferences,
// 2200-2204 resolution dialog, 2300-2302 parameter set description,
// 3515-3518 the status panels of the main windows, and the context help of
// the process window and the caption dialog (see below).
struct HelpText {
    int number;
    const char* text;
};

inline const HelpText kHelpTexts[] = {
    {140, "The Engraving Results window shows the original image, the engraved image and the simulation of the "
          "burn on the material. Click a picture to zoom in (left button) or out (right button), drag a band to "
          "zoom to it, click beside the picture to see the whole image."},
    {1401, "ReProcess goes back to the interactive process window to change the processing of this image."},
    {1402, "Info shows the processing information: the settings used and the estimated engraving time."},
    {1403, "Cycle Images shows the next image with the left mouse button, the previous one with the right."},
    {1404, "Save writes the image shown to a BMP file: a copy of the original, the one-bit engraved image or the "
           "simulation."},
    {1405, "Print prints the image shown, as it is shown."},
    {1406, "Save Params saves the processing parameters as a parameter set."},
    {1407, "Text/Resize adds text to the engraved image or changes its size in the plaque window."},
    {1408, "New Image starts again with a new image in the input selection window."},
    {1409, "EXIT ends Norvalith."},
    {1410, "Left click: zoom in. Right click: zoom out. Drag: zoom to the band. Click beside the picture: the "
           "whole image."},
    {1420, "Choose the size of the printed picture, then press OK to choose the printer."},
    {1421, "Fit to Page prints the picture as large as the page allows."},
    {1422, "Actual Size prints the picture at the image's own resolution (never larger than the page)."},
    {1423, "OK goes on to the printer."},
    {1424, "Cancel prints nothing."},
    {1430, "The information report: the image, the material, every processing parameter and the engraver. "
           "Type your comments below it and press Print Report to print both."},
    {1431, "Print Report prints the report with your comments."},
    {1432, "Close closes the report. Your comments are not kept."},
    {1433, "The report. Use the scroll bar on the right to see all of it."},
    {1434, "Your comments about this engraving. They are printed under the report."},
    {2100, "The Preferences window: choose your laser engraver from the machine list, check its properties, and "
           "set the Norvalith options. OK keeps the changes; Cancel leaves everything as it was."},
    {2101, "The machine chosen in the list above. Press Load to show and edit its properties."},
    {2102, "The laser engravers Norvalith knows. Click one to choose it, then press Load (or double-click it)."},
    {2103, "Load shows the properties of the chosen machine so that you can check and edit them."},
    {2104, "Restore Default replaces the chosen machine's properties by the values Norvalith was shipped with."},
    {2105, "The maximum power of the laser, from 1 to 300 watts."},
    {2106, "The maximum speed of the laser head, from 10 to 50 inches per second."},
    {2107, "The time the laser head needs to turn at the end of a line, from 0 to 1 second."},
    {2108, "The lens spot sizes of this machine, smallest first. Click one to put it into the boxes beside and "
           "below."},
    {2109, "A lens spot size in inches (.001 to .02) to add to the list or delete from it."},
    {2110, "Adds the spot size typed above to the list of lenses (at most 5)."},
    {2111, "Deletes the spot size typed above from the list of lenses."},
    {2112, "The lens Norvalith should always use with this machine. Check Always Use and enter one of the listed "
           "sizes, or leave the box empty."},
    {2113, "The resolutions (dots per inch) of this machine, largest first. Click one to put it into the boxes "
           "beside and below."},
    {2114, "A resolution in dots per inch (1 to 2000) to add to the list or delete from it."},
    {2115, "Adds the resolution typed above to the list (at most 10)."},
    {2116, "Deletes the resolution typed above from the list."},
    {2117, "The resolution Norvalith should always use with this machine. Check Always Use and enter one of the "
           "listed resolutions, or leave the box empty."},
    {2118, "When checked, Norvalith shows how the engraving will look on the material."},
    {2119, "When checked, Norvalith estimates how long the engraving will take."},
    {2120, "When checked, power and speed are fitted so that the laser works at its full power."},
    {2121, "When checked, power and speed are fitted so that the laser head moves at its full speed."},
    {2122, "When checked, Norvalith asks fewer questions, for example before it ends."},
    {2123, "OK checks the machine's properties, makes it the machine Norvalith works for, and keeps the options."},
    {2124, "Cancel closes the window and keeps the machine and the options as they were."},
    {2200, "The resolution of the image decides its printed size. Type a resolution and press OK, or press "
           "CLOSE."},
    {2201, "The resolution of the image in dots per inch, a whole number from 1 to 2400."},
    {2202, "The size of the image in inches when it is engraved at the resolution in the box."},
    {2203, "OK gives the image the resolution in the box."},
    {2204, "CLOSE leaves without changing the resolution."},
    {2300, "Type a short description of the parameter set, to tell it from others later."},
    {2301, "The description of the parameter set, at most 100 characters."},
    {2302, "OK saves the parameter set with this description."},
    // --- context help of the process window and the caption dialog ---
    // 3000-3052 and 3500-3520 the interactive process window, 9000-9008 and
    // 9500-9503 the caption dialog.
    {3000, "The Interactive Process window previews the processing of your image: Image In on the left, Image Out "
           "on the right. Click a stage button to show its parameters; every change is shown at once. Drag the ? "
           "button onto any control to learn what it does."},
    {3001, "Image In: the image before processing. Left click zooms in, right click zooms out, a dragged square "
           "zooms to it. With the views not synchronized it shows the whole image and a click moves the region "
           "Image Out shows."},
    {3002, "Image Out: the image after the processing stages that are on. Left click zooms in, right click zooms "
           "out, a dragged square zooms to it; click beside the views to see the whole image."},
    {3003, "When checked, Image In shows the same region as Image Out; when cleared, Image In shows the whole "
           "image with a yellow frame round the region Image Out shows."},
    {3005, "Laser power in percent of the engraver's full power. Drag the bar or type a whole number from 0 to "
           "100."},
    {3006, "Engraving speed in percent of the engraver's maximum speed. Drag the bar; the speed is at least 1 %."},
    {3007, "Engraving speed in percent: type a whole number from 1 to 100."},
    {3008, "The engraving resolution in dots per inch, one of your engraver's resolutions."},
    {3009, "The lens spot size in inches, one of your engraver's lenses."},
    {3010, "When checked, the X and Y focus move together: moving one focus bar moves the other to the same "
           "value."},
    {3011, "When checked, the spot picture shows the laser spot's darkening as a gray picture."},
    {3012, "Simulation on or off: when on, Image Out shows how the engraving will look on the material."},
    {3013, "Focus along Y, from -100 to 100: moves the lens out of focus across the engraved lines."},
    {3014, "Focus along Y: type a whole number from -100 to 100."},
    {3015, "Focus along X, from -100 to 100: moves the lens out of focus along the engraved lines."},
    {3016, "Focus along X: type a whole number from -100 to 100."},
    {3017, "The laser spot: the 5 x 5 engraving dots round its centre, the spot's width now (red) and as it was "
           "when the parameters were loaded (blue)."},
    {3018, "The position and gray shade of the image pixel under the pointer in Image In (gray panel only)."},
    {3019, "Load Params loads a saved parameter set."},
    {3020, "Save Params saves the current parameters as a parameter set."},
    {3021, "Restore puts back the parameters as they were when this window opened."},
    {3022, "When checked, both views are drawn larger."},
    {3023, "When checked, the large views are drawn smoothly (takes a little longer)."},
    {3024, "Proceed processes the whole image with these parameters and shows the results."},
    {3025, "Exit ends Norvalith."},
    {3026, "Enhance Edges on or off."},
    {3027, "Edge extent: type a whole number from 0 to 100."},
    {3028, "Edge extent: how far round each pixel the edges are enhanced."},
    {3029, "Edge strength: type a whole number from -100 to 100."},
    {3030, "Edge strength: positive values sharpen the edges, negative values soften them."},
    {3031, "Screen %: how much of the screen is mixed into the image before the threshold."},
    {3032, "Screen %: type a whole number from 0 to 100."},
    {3033, "Output threshold level: image gray shades darker than it are engraved."},
    {3034, "Output threshold level: type a whole number from 0 to 255."},
    {3035, "Threshold on or off. The threshold must be on to simulate the engraving."},
    {3036, "Adjust Grayshade on or off."},
    {3037, "The histogram of the image's gray shades with the black, mid and white level markers: drag a marker "
           "to move its level."},
    {3038, "Auto Gray sets the black and white levels from the image's histogram."},
    {3039, "The black level: shades at or below it become black."},
    {3040, "The white level: shades at or above it become white."},
    {3041, "Gamma: brightens (above 1) or darkens (below 1) the middle shades."},
    {3042, "Histogram equalization on or off: spreads the image's shades evenly over the gray range."},
    {3043, "Screen on or off."},
    {3044, "Diffusion dithering: spreads each pixel's rounding error to its neighbours."},
    {3045, "Pattern dithering: screens the image with the chosen pattern."},
    {3046, "Error diffusion density: darker (negative) or lighter (positive) dithering."},
    {3047, "Noise gain: how much noise is added to the dithering."},
    {3048, "The pattern of the pattern screen."},
    {3049, "The pattern's resolution in dots per inch."},
    {3050, "The pattern's angle in degrees, from -90 to 90."},
    {3051, "The width of the pattern's black lines or dots."},
    {3052, "The width of the pattern's gray border."},
    {3500, "Click to set both focus values to 0."},
    {3501, "Polarity: Pos. engraves the dark parts of the image, Neg. the light parts."},
    {3502, "Mirror: On saves the engraved image mirrored, for engraving from the back of a clear material."},
    {3503, "The zoom scale of the views: screen pixels per image pixel."},
    {3504, "Image In: click to show or hide the image information."},
    {3505, "Adjust Gray: left click shows its parameters, right click turns the stage on or off."},
    {3506, "Enhance: left click shows its parameters, right click turns the stage on or off."},
    {3507, "Screen: left click shows its parameters, right click turns the stage on or off."},
    {3508, "Threshold: left click shows its parameters, right click turns the stage on or off."},
    {3509, "Simulation: left click shows its parameters, right click turns the stage on or off."},
    {3510, "Image Out: the result of the stages that are on."},
    {3511, "A stage shown in this colour is off."},
    {3512, "A stage shown in this colour is on."},
    {3513, "Engraver Specs.: the machine, its laser power and the lens in use."},
    {3514, "Image Info: the image's file, size and resolution."},
    {3519, "The histogram of the image's gray shades as they are."},
    {3520, "The histogram after equalization."},
    {9000, "Enter Caption(s) For The Plaque: choose the font, style, size, justification and colour, type the "
           "caption and press OK."},
    {9001, "The fonts: click one to use it."},
    {9002, "The font styles: Regular, Italic, Bold, Bold Italic."},
    {9003, "The font size in points: type a size or choose one from the list."},
    {9004, "The font sizes: click one to use it."},
    {9005, "OK puts the caption on the plaque."},
    {9006, "Cancel closes the dialog without changing the plaque."},
    {9007, "Type the caption here; it may have several lines."},
    {9008, "Justification of the caption's lines: left, centre or right."},
    {9500, "The font of the caption."},
    {9501, "The style of the caption's font."},
    {9502, "How the caption will look on the plaque."},
    {9503, "The colour of the caption: one of the plaque's colours."},
    {3515, "The image: its file, or in the results window the image shown and its scale on the screen."},
    {3516, "The material and parameter set. Click to switch to the machine line: the laser, lens, resolution, "
           "power and speed."},
    {3517, "Today's date."},
    {3518, "The time of day."},
};

inline bool WriteHelpTexts(const std::filesystem::path& path)
{
    std::string out = "# Norvalith 2.11 pop-up help: number<TAB>text\n";
    for (const HelpText& t : kHelpTexts) out += std::to_string(t.number) + "\t" + t.text + "\n";
    return NvWriteFileAtomic(path.string(), out.data(), out.size());
}

}  // namespace gen2shell
