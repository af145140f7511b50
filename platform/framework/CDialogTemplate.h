// A dialog as its resource template describes it: caption, size and font of
// the dialog, and one item per control with its id, window class, text,
// rectangle in dialog units and style bits. The form builder makes real
// widgets from it, so every dialog keeps the ids, layout and texts it was
// designed with, and tests find controls by id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CDlgItemTemplate {
    int id = -1;
    // Window class of the control: "BUTTON", "EDIT", "STATIC", "LISTBOX",
    // "COMBOBOX", "SCROLLBAR", "SysTreeView32", "msctls_trackbar32",
    // "msctls_progress32", ..., or a component's class id in braces
    // ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}") for a hosted control.
    std::string className;
    std::string text;          // UTF-8
    int x = 0, y = 0, cx = 0, cy = 0;   // dialog units
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
};

struct CDialogTemplate {
    int id = 0;
    std::string caption;       // UTF-8
    int cx = 0, cy = 0;        // dialog units
    std::string fontName = "MS Sans Serif";
    int fontPointSize = 8;
    std::uint32_t style = 0;
    std::vector<CDlgItemTemplate> items;
};
