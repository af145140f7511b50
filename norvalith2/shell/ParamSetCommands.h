// The windows' half of parameter sets: loading a set chosen in a window,
// saving the current parameters as a set (with the save dialog, the
// overwrite question and the description dialog) and the numbered recent
// list of sets in a window's File menu. The files themselves are read and
// written by the records layer (ParameterSetFiles.h); a save replaces an
// existing file only once the new one is complete.
//
// A window that shows the recent list keeps a menu-control array mnuParam
// (element 0 a separator, then the items "1. path" ... "6. path") and the
// number of items it has loaded, its menu count; both are handed in here.
#pragma once

#include <QString>

#include <string>

class CForm;
class CMenuArray;

// Loads the set at path for the window: the set's parameters, name and
// description, the recent list, its material; then the material picture is
// closed (loaded anew when needed), the parameters are fitted to the
// machine and the material line is shown. result is 0 when loaded, -1 when
// not (the message has been shown). mnuParam may be null for a window
// without the list.
void LoadParameterSet(CForm& form, CMenuArray* mnuParam, const std::string& path, int& menuCount, int& result);

// Saves the current parameters as a set: the save dialog (in the folder of
// the last set), the question before replacing a file, the description
// dialog, then the file. Cancel anywhere saves nothing. The caller rebuilds
// its recent menu afterwards.
void SaveParameterSet(CForm& form);

// Rebuilds the numbered items from RecentParams, dropping sets whose file
// has gone (or is empty) while their folder is there; no file is created
// or deleted.
void RebuildParamMenu(CMenuArray& mnuParam, int& menuCount);

// The path of a recent-list item: its caption from the fourth character on.
std::string RecentItemPath(const QString& caption);
