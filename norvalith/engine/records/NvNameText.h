// What the names of machines and materials hold: the make, model and
// version of a machine, the type, name, version and picture name of a
// material, as the machines and materials databases, the machine and
// material dialogs, the settings and a session file give them. One rule,
// whichever way a name comes in, so that a session saves only names its
// file can hold and opens them again: a session file holds no control
// character in a name, and its reader takes one there for a damaged length.
#pragma once

#include <string>
#include <string_view>

// What a name keeps of a text: its characters, on one line. A tab, a line
// break, a vertical tab, a form feed or a carriage return separates words,
// as in a name typed or pasted over two lines or a tab typed into the
// database's attribute: it becomes a space, as XML makes a space of a tab
// or a line break written into an attribute. Every other control character
// (NUL, ESC, DEL and the rest below the blank) is no text: the lists and
// edits show nothing for it, so it is left out. Bytes from 0x80 up are
// Windows-1252 letters and signs (or UTF-8 bytes) and stay as they are.
std::string NvNameText(std::string_view text);

// What a material's coded data (its parameter set as Base64 text) keeps of
// a text: the same bytes. A text without control characters stays as it
// is. One with them (line breaks of Base64 text wrapped by another
// program, or any other) is replaced by the plain Base64 text of the bytes
// it decodes to: the decoder skips white space and reads any other
// character outside the alphabet as one value, so leaving characters out
// or making spaces of them could change the bytes; coding them again
// cannot.
std::string NvCodedDataText(std::string_view text);
