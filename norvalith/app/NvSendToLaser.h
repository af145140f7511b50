// Machine > Send to Laser...: the session's engraved image as G-code for its
// GRBL machine, handed to the Send to Laser window.
//
// The G-code is written into this copy's own working folder (its Temp
// folder, which only this user may enter) with the progress dialog and its
// Cancel, as the other long jobs run; the window gets the job (the file,
// its lines, the outline of every move and the time estimate) and the
// machine's port and baud rate. The file goes when the window closes; a
// write that fails or is cancelled leaves none and opens no window, and a
// failure says why.
#pragma once

#include <string>

class CNVApp;
class CNVDoc;

// The command's rule: a session whose machine is driven over GRBL and that
// holds an engraved image (a Final Process done).
bool NvCanSendToLaser(const CNVDoc* doc);

// Why the rule refuses the command for the session (null: no session
// active) and what enables it, in the words of the menu item's tip; empty
// when it does not refuse. A session keeps the machine it was made with:
// one whose machine became a GRBL laser in the defaults afterwards (File ›
// System Defaults › Select Machine...) is told to choose it again with
// Image › Select Machine.
std::string NvWhySendToLaserIsOff(const CNVDoc* doc);

// The G-code file of a Send to Laser in this copy's working folder.
std::string NvSendToLaserPath(CNVApp& app);

// Runs the command for the session (nothing when NvCanSendToLaser refuses
// it).
void NvSendToLaser(CNVApp& app, CNVDoc& doc);
