// Reading and writing the XML databases (machines nv.mch, materials nv.mtl)
// through TinyXML, with the checks every file reader of the system makes.
//
// Loading reads at most kMaxXmlBytes, refuses elements nested deeper than
// kMaxXmlDepth (the parser recurses once per level) and parses the bytes as
// they are: texts in these files are Windows-1252. Saving prints the
// document and writes it beside the old file, renaming it into place only
// when everything was written. Numbers are read and written in the C
// locale whatever the user's locale is: integers as "%d", reals as "%f".
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kMaxXmlBytes = 16u << 20;
constexpr int kMaxXmlDepth = 64;

// False when the file cannot be read, is too large or too deeply nested, or
// does not parse.
bool NvXmlLoad(TiXmlDocument& doc, const std::string& path);
bool NvXmlParse(TiXmlDocument& doc, const char* data, std::size_t size);
// Why NvXmlLoad refuses the file at the path, as a sentence for the user
// ("The file does not exist.", "The file is damaged: its XML breaks off or
// is broken at line 88."); empty when it loads.
std::string NvXmlLoadFailure(const std::string& path);
// NvXmlLoad that gives why it failed (NvXmlLoadFailure's sentence) in why;
// why is empty when it loaded.
bool NvXmlLoad(TiXmlDocument& doc, const std::string& path, std::string& why);
// Writes the document to the path through a temporary file.
bool NvXmlSave(const TiXmlDocument& doc, const std::string& path);
// The same, with the error of a failed write (CAtomicFile::Error, worded
// by NvWriteFailureSentence); 0 when it saved.
bool NvXmlSave(const TiXmlDocument& doc, const std::string& path, int& error);
// The document as the text NvXmlSave writes.
std::string NvXmlPrint(const TiXmlDocument& doc);

// True when the text nests elements at most maxDepth deep. Comments,
// processing instructions, declarations and CDATA sections are skipped.
bool NvXmlDepthWithin(const char* data, std::size_t size, int maxDepth);

// The document's first element of that name at the top level, or null.
TiXmlElement* NvXmlRoot(TiXmlDocument& doc, const char* name);

// The VERSION attribute of the file's first top-level element of that name,
// blanks trimmed at both ends; empty when the file cannot be read or has no
// such element or attribute.
std::string NvXmlFileVersion(const std::string& path, const char* rootName);

// Attributes: a missing attribute reads as an empty text and as 0.
std::string NvXmlAttrText(const TiXmlElement* e, const char* name);
bool NvXmlHasAttr(const TiXmlElement* e, const char* name);
// Leading decimal digits, 0 when none (the C library's conversion).
int NvXmlAttrInt(const TiXmlElement* e, const char* name);
// The C library's real conversion in the C locale, held as a float; values
// beyond the float range become infinite instead of an undefined cast.
float NvXmlAttrFloat(const TiXmlElement* e, const char* name);
// An element's text (its first child when that is text); empty otherwise.
std::string NvXmlText(const TiXmlElement* e);

void NvXmlSetInt(TiXmlElement* e, const char* name, int value);            // "%d"
void NvXmlSetReal(TiXmlElement* e, const char* name, double value);        // "%f"

// The element's tag compared exactly.
bool NvXmlIs(const TiXmlNode* node, const char* tag);

// A double as a float, saturating to infinity outside the float range.
float NvToFloat(double value);
