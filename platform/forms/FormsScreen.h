// The screen the version-2 windows are fitted to, and the conversions every
// control uses: twips to pixels, the design fonts to installed families, the
// run-time's 0x00BBGGRR colours to QColor.
//
// The screen facts are read once at start-up (ReadScreenFacts) and can be
// set by tests and demos (SetFormsScreen) to lay windows out for an 800 x 600
// or 640 x 480 screen on any display. The environment variable
// NV2_SCREEN=800x600 does the same for a whole run.
#pragma once

#include "ScreenFit.h"

#include <QColor>
#include <QFont>

#include <cstdint>
#include <string>

// The facts the windows are fitted to.
const CScreenFacts& FormsScreen();
void SetFormsScreen(const CScreenFacts& facts);
// Reads the primary screen: size in pixels, twips per pixel from its logical
// dots per inch (1440 / dpi, rounded), colour depth; NV2_SCREEN=WxH overrides
// the size. Also makes the result the current facts.
CScreenFacts ReadScreenFacts();

// Twips to whole pixels of the current screen (rounded) and back.
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(double pixels);
double PixelsToTwipsY(double pixels);

// A font of the windows' design by its design name ("MS Sans Serif",
// "Arial", ...), mapped to an installed family of the same proportions, at
// the point size given (fractions kept).
QFont FormsFont(const std::string& name, double pointSize, bool bold = false, bool italic = false,
                bool underline = false);
// The installed family a design font name stands for.
QString FormsFontFamily(const std::string& name);

// The run-time's colour values: 0x00BBGGRR.
QColor FormsColor(std::uint32_t bgr);
std::uint32_t FormsColorValue(const QColor& c);

// Common colours of the windows.
constexpr std::uint32_t kColorBlack = 0x000000;
constexpr std::uint32_t kColorWhite = 0xFFFFFF;
constexpr std::uint32_t kColorLightGray = 0xC0C0C0;
constexpr std::uint32_t kColorGray = 0x808080;
constexpr std::uint32_t kColorRed = 0x0000FF;
constexpr std::uint32_t kColorBlue = 0xFF0000;
constexpr std::uint32_t kColorDefault = 0xFFFFFFFFu;   // "as the form" in layout tables
