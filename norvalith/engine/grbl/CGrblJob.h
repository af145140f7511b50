// What the Send to Laser window needs from the rest of the program: the
// job (a G-code file already written for GRBL, its size and its estimate)
// and the machine's connection. The caller fills both; the window keeps
// no other tie to the session or the machine's records.
#pragma once

#include <cstdint>
#include <string>

struct CGrblJob {
    std::string gcodePath;          // the G-code file (UTF-8 path)
    std::int64_t lineCount = 0;     // its lines, for the progress
    // The outline of every move of the job, in mm of the work coordinates
    // the G-code uses (overscan included): traced by Frame, checked against
    // the machine's travel before a job.
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double estimatedSeconds = 0.0;  // the time estimate of the whole job
};

struct CGrblConnection {
    std::string portName;           // e.g. /dev/ttyUSB0 (may be empty: the user chooses)
    std::int32_t baud = 115200;
};
