// Filling the dialog library's records and reading them back: the texts go
// into caller-owned buffers of fixed size (NVDG_TEXT_*), paths must fit
// whole, and a text the library wrote back is read up to its terminator but
// never past its buffer. Used wherever the program calls the machine and
// material dialogs (a session's own selection and the main window's default
// machine and material).
#pragma once

#include "CMaterial.h"
#include "NvdgExports.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

class CDocumentUi;

// A text into a buffer of size bytes (terminator included); a longer text
// is cut to size - 1 bytes (Windows-1252, one byte a character).
void NvCopyToRecord(char* buffer, std::size_t size, const std::string& text);

// The text in the buffer up to its terminator, at most size bytes.
std::string NvRecordText(const char* buffer, std::size_t size);

// Whether every path fits a NVDG_TEXT_PATH buffer whole ({what, path}
// pairs); the first that does not is named to the user, since a cut path
// would name another file.
bool NvRecordPathsFit(CDocumentUi& ui, std::initializer_list<std::pair<const char*, const std::string*>> paths);

// The material a material dialog chose, loaded whole from the database:
// its user entry, else its factory entry, in the type it was listed
// under, else by name in any type. Each try starts from an empty record,
// so nothing of another material stays behind. False when none is found.
bool NvLoadChosenMaterial(const std::string& database, const std::string& type, const std::string& name,
                          CMaterial& material);
