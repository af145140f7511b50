// What the main windows share: their frame, the status panels, and of their
// menus and toolbars the Help menu
// (contents, the window's own topic, search, how to use help) and the
// toolbar switch of the View menu.
#pragma once

#include "CFormLayout.h"

#include <cstdint>
#include <span>
#include <vector>

class CForm;
class CFormTimer;
class QMenu;

// The frame of a main window: full width under the caption, with a menu
// bar, under its own form name and help topic.
CFormSpec MainWindowSpec(const char* name, int topic);

// A main window's own controls followed by the four status panels along
// its bottom (image, material and machine, date, time).
std::vector<CFormControlSpec> WithStatusPanels(std::span<const CFormControlSpec> own);

// Adds the "&Help" menu with its items mnuHelpItem(1..6); the second names
// the window ("\"Input Selection\" Window") and shows its topic, the fifth
// is a separator and the sixth "About Norvalith" shows the about box with
// the window's clock stopped (its CFormTimer named "Clock", when it has one).
void AddHelpMenu(CForm& form, int nameId, int topic);

// The status bar's clock of a main window: a timer of ms milliseconds,
// not yet running, named "Clock" (so that the about box finds it), that
// shows the time in the status panels at each tick.
CFormTimer* AddStatusClock(CForm& form, int ms);

// The toolbar (the control "pnlCommands") of the main window whose element
// of ToolbarVisible is index, shown as the program keeps it, with the View
// menu's item "mnuViewToolBar" captioned to match.
void ShowToolBarAsKept(CForm& form, int index);
// The View menu's toolbar item: the kept state switched, the item's caption
// and the toolbar after it. Returns the new state (1 shown, 0 hidden).
std::int16_t ToggleToolBar(CForm& form, int index);

// The caption of the View menu's toolbar item for a toolbar shown (1) or
// hidden (0).
const char* ToolBarItemCaption(int visible);
