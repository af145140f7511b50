// The exports of the command line, with no window:
//
//   norvalith --export-gcode OUT.gcode FILE
//   norvalith --export-engraved OUT.bmp FILE
//
// (both may be given in one run; "--" ends the options). FILE is a session
// file (its photograph with its parameter set) or a photograph (the current
// machine and material with their default parameter set, as the window
// opens one); the Final Process runs on it as the window runs it, and its
// engraved one-bit image goes to OUT: as G-code for a GRBL laser
// (NvWriteGcode; a machine not driven over GRBL takes GRBL's defaults), or
// as the image the Save Images export writes (by OUT's extension, one bit a
// pixel, mirrored as the parameter set says). With no machine chosen yet (a
// first start) the databases' default machine and material serve; nothing
// is asked and no setting is written. What goes wrong is said on standard
// error and the run ends with 1, leaving none of the files it was asked to
// write; success ends with 0, and what the G-code export did that the user
// should know (the feed capped at $110 and the power lowered with it, an
// engraving that burns nothing) is said on standard error too.
#pragma once

#include <QStringList>

#include <ostream>
#include <string>

struct CCommandLineExport {
    std::string strGcodePath;       // --export-gcode OUT
    std::string strEngravedPath;    // --export-engraved OUT
    std::string strInput;           // FILE
};

// The arguments (argv, the program first) ask for an export: an argument
// before "--" begins with "--export-". The program then runs
// NvRunCommandLineExport in place of its window, on Qt's offscreen
// platform, so that no display is needed.
bool NvIsCommandLineExport(int argc, const char* const* argv);

// The export the arguments (the program first) ask for; false with why
// (an unknown option, an option without its file, no FILE or more than
// one, an option given twice).
bool NvParseCommandLineExport(const QStringList& arguments, CCommandLineExport& command, std::string& why);

// Runs the export the arguments ask for; the exit code (0 or 1). Every
// message goes to err.
int NvRunCommandLineExport(const QStringList& arguments, std::ostream& err);
