// What the Send to Laser window needs from the rest of the program: the
// job (a G-code file already written for GRBL, its outlines, its estimate
// and the GRBL values it was written for) and the machine's connection.
// The caller fills both; the window keeps no other tie to the session or
// the machine's records, and asks for the job again through CGrblJobMaker.
#pragma once

#include "CGrblSettings.h"

#include <cstdint>
#include <string>

// A rectangle in mm of the work coordinates the G-code uses.
struct CGrblBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double Width() const { return maxX - minX; }
    double Height() const { return maxY - minY; }
};

struct CGrblJob {
    std::string gcodePath;          // the G-code file (UTF-8 path)
    // What the user knows the job by: the session file's name, else the
    // photograph's.
    std::string name;
    std::int64_t lineCount = 0;     // its lines, for the progress
    // The outline of what burns (the moves with the laser on): what Frame
    // traces.
    CGrblBox burned;
    // Every point the head reaches (the overscans and the origin too): what
    // must fit the machine's travel.
    CGrblBox travel;
    double estimatedSeconds = 0.0;  // the time estimate of the whole job
    // The GRBL values the G-code was written for: its S of full power
    // ($30), maximum rate ($110) and acceleration ($120), and where its
    // origin lies on the image.
    CGrblSettings grbl;
    // What the G-code burns with: F in mm/min and S of the burned runs.
    double feed = 0.0;
    double powerS = 0.0;
    // What the machine's maximum rate did to the parameter set's feed, as
    // sentences for the user; empty when it took the feed as asked.
    std::string feedNote;
};

struct CGrblConnection {
    std::string portName;           // e.g. /dev/ttyUSB0 (may be empty: the user chooses)
    std::int32_t baud = 115200;
};
