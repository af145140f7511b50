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

#include <optional>
#include <string>
#include <vector>

class CForm;
class CMenuArray;

// Loads the set at path for the window: the set's parameters, name and
// description, the recent list, its material; then the material picture is
// closed (loaded anew when needed), the parameters are fitted to the
// machine and the material line is shown. result is 0 when loaded, -1 when
// not (the message has been shown). A set loaded with values brought into
// their ranges says which. mnuParam may be null for a window
// without the list.
void LoadParameterSet(CForm& form, CMenuArray* mnuParam, const std::string& path, int& menuCount, int& result);

// The open dialog for a set to load (in the folder of the last set), owned
// by the window: the chosen path, or "" when cancelled or when the program
// is ending.
std::string AskParameterSetToLoad(CForm& owner);

// Saves the current parameters as a set: the save dialog (in the folder of
// the last set), the question before replacing a file, the description
// dialog, then the file. Cancel anywhere saves nothing. The caller rebuilds
// its recent menu afterwards.
void SaveParameterSet(CForm& form);

// Rebuilds a recent list's numbered items ("1. path" ..., element 0 the
// separator, shown when the list is not empty) from list, first dropping
// paths whose file has gone (or is empty) while their folder is there; no
// file is created or deleted. menuCount is the number of items loaded.
void RebuildRecentMenu(CMenuArray& menu, std::vector<std::string>& list, int& menuCount);
// RebuildRecentMenu over RecentParams.
void RebuildParamMenu(CMenuArray& mnuParam, int& menuCount);

// The path of a recent-list item: its caption from the fourth character on.
std::string RecentItemPath(const QString& caption);
// The path of item index (from 1) of a recent list's menu array, nothing
// when there is no such item.
std::optional<std::string> RecentItemPathAt(const CMenuArray& menu, int index);
