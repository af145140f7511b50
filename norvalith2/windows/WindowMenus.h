// What the main windows share of their menus and toolbars: the Help menu
// (contents, the window's own topic, search, how to use help) and the
// toolbar switch of the View menu.
#pragma once

class CForm;
class QMenu;

// Adds the "&Help" menu with its items mnuHelpItem(1..4); the second names
// the window ("\"Input Selection\" Window") and shows its topic.
void AddHelpMenu(CForm& form, int nameId, int topic);

// The caption of the View menu's toolbar item for a toolbar shown (1) or
// hidden (0).
const char* ToolBarItemCaption(int visible);
