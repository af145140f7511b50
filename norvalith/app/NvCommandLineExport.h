// The command line, read before anything else, and its exports with no
// window:
//
//   norvalith [FILE...]                      the window, each FILE opened in it
//   norvalith --export-gcode OUT.gcode FILE
//   norvalith --export-engraved OUT.bmp FILE
//   norvalith --help | -h | --version
//
// (both exports may be given in one run; "--" ends the options, so a FILE
// after it may begin with '-'; a lone "-" is a FILE of that name). Qt's own
// options (-style, -platform, -display, ...) are left to Qt for the window;
// an export takes none of them but -platform, which it sets aside: it runs
// on Qt's offscreen platform whatever platform is named, and its arguments
// never reach Qt. Any other argument that begins with '-' is refused: the
// run ends with 1 and the usage on standard error, and no window shows.
//
// FILE of an export is a session file (its photograph with its parameter
// set) or a photograph (the current machine and material with their
// default parameter set, as the window opens one); the Final Process runs
// on it as the window runs it, and its engraved one-bit image goes to OUT:
// as G-code for a GRBL laser (NvWriteGcode; a machine not driven over GRBL
// takes GRBL's defaults), or as the image the Save Images export writes
// (by OUT's extension, one bit a pixel, mirrored as the parameter set
// says). No OUT may be FILE, the session's photograph or the other OUT as
// a file (NvIsSameFile: through links, a linked folder or a hard link).
// With no machine chosen yet (a first start) the databases' default machine
// and material serve; nothing is asked and no setting is written. What goes
// wrong is said on standard error and the run ends with 1, leaving every
// file it was asked to write as it was (a file that was there stays, none
// is made): each OUT is written in full under a temporary name beside it,
// and all are put in place only once every one is made. A photograph that
// may be incomplete (a JPEG cut short) is a failure too. Success ends with
// 0; what the G-code export did that the user should know (the feed
// capped at $110 and the power lowered with it, an engraving that burns
// nothing, an overscan longer than the job) is said on standard error too,
// and so is a machine that is not set up as a GRBL laser (GRBL's defaults
// are taken for it).
#pragma once

#include <QStringList>

#include <ostream>
#include <string>

// What the arguments ask for, as NvReadCommandLine reads them.
enum class NvCommandLineMode {
    Window,     // the window, with the files named (or none)
    Export,     // an export with no window (NvRunCommandLineExport)
    Help,       // the usage on standard output, status 0
    Version,    // the version on standard output, status 0
    Refused     // an unknown option: said with the usage on standard error, status 1
};

// Reads the arguments (argv, the program first) before any Qt application
// exists, so that --help, --version and a refusal need no display: the
// first of --help, -h, --version or an unknown option before "--" decides
// (why then names the option); else an export option makes it an export,
// which refuses Qt's options but -platform (why names the first). The file
// an export option names is its own, whatever it begins with.
NvCommandLineMode NvReadCommandLine(int argc, const char* const* argv, std::string& why);

// The arguments an export reads (the program first): argv without Qt's
// -platform and the name after it (before "--").
QStringList NvExportArguments(int argc, const char* const* argv);

// The usage a refusal says (its lines of the forms of a command), and the
// help --help prints (the usage and what each option does); each ends in a
// newline.
std::string NvCommandLineUsage();
std::string NvCommandLineHelp();
// The version --version prints: the program's name and version and its
// copyright, ending in a newline.
std::string NvCommandLineVersion();

struct CCommandLineExport {
    std::string strGcodePath;       // --export-gcode OUT
    std::string strEngravedPath;    // --export-engraved OUT
    std::string strInput;           // FILE
};

// The export the arguments (the program first) ask for; false with why
// (an unknown option, an option without its file, no FILE or more than
// one, an option given twice, an OUT that is FILE or the other OUT as a
// file).
bool NvParseCommandLineExport(const QStringList& arguments, CCommandLineExport& command, std::string& why);

// Runs the export the arguments ask for, on Qt's offscreen platform (no
// display is needed); the exit code (0 or 1). Every message goes to err.
int NvRunCommandLineExport(const QStringList& arguments, std::ostream& err);
