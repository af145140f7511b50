// The start of norvalith2: the load of the invisible start-up window.
//
// RunNorvalith2 is the whole program after the application object: a
// second copy ends at once without a word; otherwise the program state is
// installed for the program folder with the main windows' maker, the
// start-up runs and the event loop runs until the exit routine ends it.
//
// StartProgram is the start-up window's load: the set-up (InitializeProgram),
// then the start-up window goes and the splash window shows. False when the
// set-up refused to go on (a display of 256 colours or fewer, a missing or
// damaged file the program ships); the message has been shown, every window
// is unloaded and nothing has been written.
//
// InitializeProgram: the time of the start, the screen check, the version
// texts, the help files, the shipped files checked, the two screen
// patterns, the material catalogue, the session state, the free-space
// timer and the initial working flags.
#pragma once

#include "NvPlaces.h"

#include <string>
#include <vector>

class CForm;
class IMainWindowMaker;
class QApplication;

// The name under which a later start finds the running copy.
inline constexpr const char kInstanceTitle[] = "norvalith2";

int RunNorvalith2(QApplication& app, IMainWindowMaker& windows);

bool StartProgram();
bool InitializeProgram(CForm& startForm);

// Reads SCREENS/SQUIGGL2.BMP and SCREENS/FR1000.BMP into the two patterns;
// each must be an 8-bit image of 256 x 256 pixels. Both files stay open in
// their slots. False, with the message naming the file, otherwise.
bool LoadScreenPatterns();

// The files the program ships and cannot run without, as paths under the
// program folder; "" when all are there and usable, else the first path
// that is missing or cannot be read.
std::string MissingShippedFile();

// What lets the state be kept in a data folder that will not hold it (data:
// the walk's verdict on it), as the start's message says it after why: the
// chmod that mends the user's folders, each folder or link of another
// user's that must go (with the user's rm or mv where they may take it
// away, NvRemovalOf; else the administrator), the administrator for what
// else is not the user's, and "Then start Norvalith again." after either.
// Each part begins with "\r\n\r\n"; "" when nothing will do.
std::string RunAloneRemedies(const NvFolderVerdict& data);
