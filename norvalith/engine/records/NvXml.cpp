/*
 * Turns database files into TinyXML documents and back, and reads or sets single values in their
 * elements. A load passes from the file's bytes through a size check and a nesting scan to the
 * parser, so the recursive parser does not run on text that failed either check. Loading and
 * explaining a failed load share one internal parse step, which keeps the reason given in line
 * with the reason for refusing. Nothing is kept between calls; the document belongs to the caller.
 */
#include "NvXml.h"

#include "NvFile.h"
#include "NvFormat.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

// The length is compared first, so memcmp does not read beyond end when fewer bytes remain than
// lit has.
bool StartsWith(const char* p, const char* end, const char* lit)
{
    std::size_t n = std::strlen(lit);
    return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, lit, n) == 0;
}

// Position just after the first occurrence of lit at or after p, or end.
const char* SkipPast(const char* p, const char* end, const char* lit)
{
    std::size_t n = std::strlen(lit);
    for (; static_cast<std::size_t>(end - p) >= n; ++p)
        if (std::memcmp(p, lit, n) == 0) return p + n;
    return end;
}

}  // namespace

// Scans the text in one loop with a counter instead of recursion, so deep nesting costs no stack
// here. It does not check that tags match or are closed; that is left to the parser.
bool NvXmlDepthWithin(const char* data, std::size_t size, int maxDepth)
{
    const char* p = data;
    const char* end = data + size;
    int depth = 0;
    while (p < end) {
        if (*p != '<') {
            ++p;
            continue;
        }
        // The search starts after the opening mark, so the dashes of "<!-->" do not also count as
        // its end. An unclosed comment skips to end. This test and the CDATA one must come before
        // the plain "<!" test, which matches both and would stop at the first '>' inside them.
        if (StartsWith(p, end, "<!--")) { p = SkipPast(p + 4, end, "-->"); continue; }
        if (StartsWith(p, end, "<![CDATA[")) { p = SkipPast(p + 9, end, "]]>"); continue; }
        if (StartsWith(p, end, "<?")) { p = SkipPast(p + 2, end, "?>"); continue; }
        if (StartsWith(p, end, "<!")) { p = SkipPast(p + 2, end, ">"); continue; }
        if (StartsWith(p, end, "</")) {
            // Stray end tags must not take the count below zero, or each would allow one further
            // level later on.
            if (depth > 0) --depth;
            p = SkipPast(p + 2, end, ">");
            continue;
        }
        // A start tag: find its '>' outside quoted attribute values. It
        // closes itself when the last other character before '>' is '/'.
        ++p;
        char quote = 0;
        char last = 0;
        while (p < end) {
            char c = *p++;
            if (quote) {
                if (c == quote) {
                    quote = 0;
                    last = c;
                }
                continue;
            }
            if (c == '>') break;
            if (c == '"' || c == '\'') quote = c;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
        }
        // With maxDepth 1, "<a><b/></a>" passes, since <b/> adds no level, but "<a><b></b></a>"
        // fails at <b>, where depth becomes 2. A tag such as <b c="/"> counts as open, because its
        // last character is the quote and not the slash.
        if (last != '/' && ++depth > maxDepth) return false;
    }
    return true;
}

namespace {

enum class ParseFault { None, TooLarge, TooDeep, Broken };

ParseFault Parse(TiXmlDocument& doc, const char* data, std::size_t size)
{
    if (size > kMaxXmlBytes) return ParseFault::TooLarge;
    // The copy supplies the terminating zero the parser relies on, as data comes with only a
    // length.
    std::string text(data, size);
    // A UTF-8 byte-order mark would stop the parser; the bytes after it are
    // taken as they are.
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.erase(0, 3);
    if (!NvXmlDepthWithin(text.data(), text.size(), kMaxXmlDepth)) return ParseFault::TooDeep;
    // The parser adds to what a document already holds, so old content goes first, and pointers to
    // its elements become invalid. A refusal for size or depth returns before this and leaves doc
    // as it was.
    doc.Clear();
    doc.ClearError();
    // A fixed encoding keeps the parser from choosing one by the file's XML declaration.
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return doc.Error() ? ParseFault::Broken : ParseFault::None;
}

}  // namespace

bool NvXmlParse(TiXmlDocument& doc, const char* data, std::size_t size)
{
    return Parse(doc, data, size) == ParseFault::None;
}

bool NvXmlLoad(TiXmlDocument& doc, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (path.empty() || !NvReadFile(path, bytes, kMaxXmlBytes)) return false;
    return NvXmlParse(doc, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string NvXmlLoadFailure(const std::string& path)
{
    if (std::string cause = NvOpenFailureCause(path); !cause.empty()) return cause;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "The file could not be read.";
    const std::string tooLarge =
        NvFormat("The file is larger than a database may be (%u MB).", static_cast<unsigned>(kMaxXmlBytes >> 20));
    // Checked before reading, because a failed NvReadFile gives no reason by itself.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxXmlBytes) return tooLarge;
    std::vector<std::uint8_t> bytes;
    if (!NvReadFile(path, bytes, kMaxXmlBytes)) return "The file could not be read.";
    if (bytes.empty()) return "The file is empty.";
    // A scratch document, so finding the cause leaves the caller's document alone.
    TiXmlDocument doc;
    switch (Parse(doc, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
    case ParseFault::None: return std::string();
    case ParseFault::TooLarge: return tooLarge;
    case ParseFault::TooDeep:
        return NvFormat("The file is damaged: its elements are nested more than %d deep.", kMaxXmlDepth);
    case ParseFault::Broken: break;
    }
    // The parser knows the line for most faults, not for all.
    if (doc.ErrorRow() <= 0) return "The file is damaged: its XML breaks off or is broken.";
    return NvFormat("The file is damaged: its XML breaks off or is broken at line %d.", doc.ErrorRow());
}

bool NvXmlLoad(TiXmlDocument& doc, const std::string& path, std::string& why)
{
    why.clear();
    if (NvXmlLoad(doc, path)) return true;
    // The file is looked at again only now, to say what kept it from loading.
    why = NvXmlLoadFailure(path);
    // The file may have changed between the two looks and load the second time; a failure must
    // still carry a sentence.
    if (why.empty()) why = "The file could not be read.";
    return false;
}

std::string NvXmlPrint(const TiXmlDocument& doc)
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    doc.Accept(&printer);
    return printer.Str();
}

bool NvXmlSave(const TiXmlDocument& doc, const std::string& path)
{
    int error = 0;
    return NvXmlSave(doc, path, error);
}

bool NvXmlSave(const TiXmlDocument& doc, const std::string& path, int& error)
{
    error = 0;
    if (path.empty()) {
        // Gives the caller a nonzero error here too, since 0 stands for a successful save.
        error = ENOENT;
        return false;
    }
    const std::string text = NvXmlPrint(doc);
    return NvWriteFileAtomic(path, text.data(), text.size(), error);
}

TiXmlElement* NvXmlRoot(TiXmlDocument& doc, const char* name)
{
    for (TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement())
        if (std::strcmp(e->Value(), name) == 0) return e;
    return nullptr;
}

std::string NvXmlFileVersion(const std::string& path, const char* rootName)
{
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, path)) return std::string();
    // A missing root comes back as null, which NvXmlAttrText turns into an empty text.
    const std::string v = NvXmlAttrText(NvXmlRoot(doc, rootName), "VERSION");
    const char* blanks = " \t\r\n";
    const std::size_t first = v.find_first_not_of(blanks);
    // A text of blanks alone has to leave here, as substr would throw on npos.
    if (first == std::string::npos) return std::string();
    // For " 2.1 " first is 1 and the last non-blank is at 3, so 3 characters are kept: "2.1".
    return v.substr(first, v.find_last_not_of(blanks) - first + 1);
}

std::string NvXmlAttrText(const TiXmlElement* e, const char* name)
{
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? std::string(v) : std::string();
}

// Tells a missing attribute from an empty one, which NvXmlAttrText returns alike.
bool NvXmlHasAttr(const TiXmlElement* e, const char* name)
{
    return e && e->Attribute(name) != nullptr;
}

int NvXmlAttrInt(const TiXmlElement* e, const char* name)
{
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? NvAtoi(v) : 0;
}

float NvToFloat(double value)
{
    // 1e39 becomes infinity and -1e39 negative infinity. NaN and values already infinite fail the
    // isfinite test and take the plain cast, which keeps them.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

float NvXmlAttrFloat(const TiXmlElement* e, const char* name)
{
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? NvToFloat(NvAtof(v)) : 0.0f;
}

std::string NvXmlText(const TiXmlElement* e)
{
    const char* t = e ? e->GetText() : nullptr;
    return t ? std::string(t) : std::string();
}

// Unlike the readers above, the setters need a non-null element.
void NvXmlSetInt(TiXmlElement* e, const char* name, int value)
{
    e->SetAttribute(name, NvFormat("%d", value).c_str());
}

void NvXmlSetReal(TiXmlElement* e, const char* name, double value)
{
    // Six decimals are kept: 0.1234567 is stored as "0.123457", and 0.0000001 as "0.000000".
    e->SetAttribute(name, NvFormat("%f", value).c_str());
}

bool NvXmlIs(const TiXmlNode* node, const char* tag)
{
    // The type is tested because Value() of a text or comment node is its content, which could
    // equal the tag.
    return node && node->Type() == TiXmlNode::TINYXML_ELEMENT && std::strcmp(node->Value(), tag) == 0;
}
