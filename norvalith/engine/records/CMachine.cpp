/*
 * Loads one machine's values from an XML database, checks them, and writes them back into the same
 * entry. An entry is found by make, model and its DEFAULT number, 0 for a user entry, so make and
 * model must be set before Load or Save; LoadByName does that. The loading methods end in Read,
 * which fills a separate object and takes it over only on success. Save parses the file again and
 * changes the matching model in place. Watts, spot sizes and resolutions are owned arrays with
 * separate counts, which the list templates keep in step.
 */
#include "CMachine.h"

#include "NvFile.h"
#include "NvFormat.h"
#include "NvNameText.h"
#include "NvXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A value the time estimate and the burn model may divide by.
bool IsPositive(float v) { return std::isfinite(v) && v > 0.0f; }

const char kMachinesRoot[] = "NORVALITH-MACHINES";

// Ascending, with values that are not numbers after all others: a total
// order even for damaged lists.
bool LessFloat(float a, float b)
{
    // std::sort needs a strict weak order, which a plain < does not give once a NaN is in the
    // list. Here a NaN is never less than anything, and two of them count as equal.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Makes a deep copy. A count above zero with no array behind it gives a list of zeros, so the
// copied count still matches an allocation of that size.
template <class T>
std::unique_ptr<T[]> CopyList(const std::unique_ptr<T[]>& from, int count)
{
    if (count <= 0) return nullptr;
    std::unique_ptr<T[]> list(new T[static_cast<std::size_t>(count)]());
    if (from) std::copy(from.get(), from.get() + count, list.get());
    return list;
}

// Replaces the list and its count together; null values or a count of zero or less empty it. The
// values must not point into the list itself, because the old array is freed before they are
// copied.
template <class T>
void SetList(std::unique_ptr<T[]>& list, int& count, const T* values, int n)
{
    if (!values || n <= 0) {
        list.reset();
        count = 0;
        return;
    }
    list.reset(new T[static_cast<std::size_t>(n)]);
    std::copy(values, values + n, list.get());
    count = n;
}

// Tests the pointer as well as the count, since a machine that was moved from has null lists but
// still its old counts.
template <class T>
std::vector<T> GetList(const std::unique_ptr<T[]>& list, int count)
{
    if (!list || count <= 0) return {};
    return std::vector<T>(list.get(), list.get() + count);
}

TiXmlElement* FirstElement(TiXmlNode* parent)
{
    return parent ? parent->FirstChildElement() : nullptr;
}

// A name of the file (make, model, version) as a name keeps it.
std::string NameAttr(const TiXmlElement* e, const char* attribute)
{
    return NvNameText(NvXmlAttrText(e, attribute));
}

// Entries are found by their names as a name keeps them, so a make given
// as the file holds it and one given as the program keeps it find the
// same entry.
bool IsEntry(const TiXmlElement* e, const std::string& make, int nDefault)
{
    return NvXmlIs(e, "MACHINE") && NameAttr(e, "NAME") == NvNameText(make) && NvXmlAttrInt(e, "DEFAULT") == nDefault;
}

bool IsModel(const TiXmlElement* m, const std::string& model)
{
    return NvXmlIs(m, "MODEL") && NameAttr(m, "NAME") == NvNameText(model);
}

// A list element: VALUE gives the count, the element children give the
// entries in order (any tag; comments and text do not count). Entries
// without a child are 0.
template <class T, class Read>
bool ReadList(const TiXmlElement* listElement, std::unique_ptr<T[]>& list, int& count, Read read)
{
    int n = NvXmlAttrInt(listElement, "VALUE");
    // The count comes from the file and is checked before it sizes the allocation. On refusal the
    // list is left as it was, and Read gives up the whole machine.
    if (n > CMachine::kMaxListCount) return false;
    if (n <= 0) {
        list.reset();
        count = 0;
        return true;
    }
    // The array starts zeroed and extra children are ignored: a VALUE of 3 with the two children
    // 10 and 20 gives 10, 20, 0, and a VALUE of 1 gives 10 alone.
    list.reset(new T[static_cast<std::size_t>(n)]());
    count = n;
    int i = 0;
    for (const TiXmlElement* c = listElement->FirstChildElement(); c && i < n; c = c->NextSiblingElement())
        list[static_cast<std::size_t>(i++)] = read(c);
    return true;
}

// Appends the value unless an entry is the same by same().
template <class T, class Same>
void AppendUnique(std::unique_ptr<T[]>& list, int& count, T value, Same same)
{
    const int n = list ? std::max(count, 0) : 0;
    for (int i = 0; i < n; ++i)
        if (same(list[static_cast<std::size_t>(i)], value)) return;
    // A full list drops the new value without a word to the caller. The limit is the one ReadList
    // applies, so a list grown here can be read back after a save.
    if (n >= CMachine::kMaxListCount) return;
    std::unique_ptr<T[]> grown(new T[static_cast<std::size_t>(n) + 1]);
    if (n > 0) std::copy(list.get(), list.get() + n, grown.get());
    grown[static_cast<std::size_t>(n)] = value;
    list = std::move(grown);
    count = n + 1;
}

// Drops each entry that matches, not just the first, and keeps the order of the others. When
// nothing is left SetList gets a count of 0 and frees the array.
template <class T, class Same>
void RemoveAll(std::unique_ptr<T[]>& list, int& count, T value, Same same)
{
    const int n = list ? std::max(count, 0) : 0;
    std::vector<T> kept;
    kept.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        if (!same(list[static_cast<std::size_t>(i)], value)) kept.push_back(list[static_cast<std::size_t>(i)]);
    SetList(list, count, kept.data(), static_cast<int>(kept.size()));
}

// Spot sizes are the same when they agree in six decimals: 0.003 and 0.0030001 both read 0.003000.
// A size that has gone through text and back is thus still found.
bool SameSpotSize(float a, float b)
{
    return NvFormat("%2.6f", a) == NvFormat("%2.6f", b);
}

// A value as a sentence names it: the number and its unit ("-0.005
// inches"), or what it is where it is no number ("not a number",
// "infinite"), as a file may hold "nan" or "1e999" where a number belongs.
std::string ValueText(float v, const char* unit)
{
    if (std::isnan(v)) return "not a number";
    if (std::isinf(v)) return v > 0.0f ? "infinite" : "minus infinity";
    return NvFormat("%g %s", static_cast<double>(v), unit);
}

// The test for a value added to the watts or spot size list. It refuses 0, whereas
// IsUsableSpotSize lets 0 pass as the machine's own spot size.
bool UsableReal(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// A text that is one number as a whole, as a float within the float range.
bool ParseFloat(const std::string& text, float& out)
{
    double v = 0.0;
    if (!NvParseDouble(text, v)) return false;
    out = NvToFloat(v);
    return true;
}

// The GRBL element of a model: the values it names, defaults for those it
// does not. DRIVEN="0" keeps the values of a machine that is no longer
// driven over GRBL; an element without DRIVEN is a GRBL machine's.
CGrblSettings ReadGrbl(const TiXmlElement* e)
{
    CGrblSettings g;
    g.m_bDriven = !NvXmlHasAttr(e, "DRIVEN") || NvXmlAttrInt(e, "DRIVEN") != 0;
    g.m_strPort = NvXmlAttrText(e, "PORT");
    if (NvXmlHasAttr(e, "BAUD")) g.m_nBaud = NvXmlAttrInt(e, "BAUD");
    if (NvXmlHasAttr(e, "FULLPOWER")) g.m_fFullPower = NvXmlAttrFloat(e, "FULLPOWER");
    if (NvXmlHasAttr(e, "ACCELERATION")) g.m_fAcceleration = NvXmlAttrFloat(e, "ACCELERATION");
    if (NvXmlHasAttr(e, "MAXRATE")) g.m_fMaxRate = NvXmlAttrFloat(e, "MAXRATE");
    // An empty overscan is the computed one; a text that is no number is
    // kept as one the rule refuses, never taken as 0 mm.
    const std::string overscan = NvXmlAttrText(e, "OVERSCAN");
    // A text of blanks alone counts as empty, so the overscan stays unset.
    if (overscan.find_first_not_of(" \t\r\n") != std::string::npos) {
        double v = 0.0;
        g.m_fOverscan = NvParseDouble(overscan, v) ? NvToFloat(v) : std::numeric_limits<float>::quiet_NaN();
    }
    if (NvXmlHasAttr(e, "BOTHDIRECTIONS")) g.m_bBothDirections = NvXmlAttrInt(e, "BOTHDIRECTIONS") != 0;
    if (NvXmlHasAttr(e, "ORIGIN")) {
        const std::string origin = NvXmlAttrText(e, "ORIGIN");
        g.m_eOrigin = CGrblSettings::OriginFromName(origin);
        if (g.m_eOrigin == CGrblSettings::EOrigin::Unknown) g.m_strUnknownOrigin = origin;
    }
    return g;
}

// Two readings of a number alike: the same number, or both no number (a
// text that is none reads as NaN both times).
bool SameNumber(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
// The comparison of std::optional itself would call two NaNs different, and a save would then
// overwrite an OVERSCAN text that is no number.
bool SameOverscan(const std::optional<float>& a, const std::optional<float>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || SameNumber(*a, *b);
}

// The GRBL values into the element, in its attributes as they stand (new
// ones after them). Only a value that differs from what the element reads
// as is written: the text of one the save does not change stays as the
// file has it ("1000" for the full power, a word where a number goes, an
// origin the program does not know), so that a save keeps every byte it
// does not change. A new element (fresh) gets every value.
void WriteGrbl(TiXmlElement* e, const CGrblSettings& g, bool fresh)
{
    // Reads the element again, so that each value is compared with what the file's text means and
    // not with the text itself.
    const CGrblSettings now = fresh ? CGrblSettings() : ReadGrbl(e);
    if (fresh || g.m_bDriven != now.m_bDriven) NvXmlSetInt(e, "DRIVEN", g.m_bDriven ? 1 : 0);
    if (fresh || g.m_strPort != now.m_strPort) e->SetAttribute("PORT", g.m_strPort.c_str());
    if (fresh || g.m_nBaud != now.m_nBaud) NvXmlSetInt(e, "BAUD", g.m_nBaud);
    if (fresh || !SameNumber(g.m_fFullPower, now.m_fFullPower)) NvXmlSetReal(e, "FULLPOWER", g.m_fFullPower);
    if (fresh || !SameNumber(g.m_fAcceleration, now.m_fAcceleration)) NvXmlSetReal(e, "ACCELERATION", g.m_fAcceleration);
    if (fresh || !SameNumber(g.m_fMaxRate, now.m_fMaxRate)) NvXmlSetReal(e, "MAXRATE", g.m_fMaxRate);
    if (fresh || !SameOverscan(g.m_fOverscan, now.m_fOverscan)) {
        if (g.m_fOverscan)
            NvXmlSetReal(e, "OVERSCAN", *g.m_fOverscan);
        else
            e->SetAttribute("OVERSCAN", "");
    }
    if (fresh || g.m_bBothDirections != now.m_bBothDirections)
        NvXmlSetInt(e, "BOTHDIRECTIONS", g.m_bBothDirections ? 1 : 0);
    // An origin the program does not know stays as the file names it.
    if (g.m_eOrigin != CGrblSettings::EOrigin::Unknown && (fresh || g.m_eOrigin != now.m_eOrigin))
        e->SetAttribute("ORIGIN", CGrblSettings::OriginName(g.m_eOrigin));
}

template <class T, class Write>
void WriteList(TiXmlElement* listElement, const std::unique_ptr<T[]>& list, int count, const char* childTag,
               Write write)
{
    const int n = list ? std::max(count, 0) : 0;
    // Clear removes the child nodes but not the attributes, so the VALUE set here stays. The old
    // children, comments among them, are replaced by one new child for each entry.
    NvXmlSetInt(listElement, "VALUE", n);
    listElement->Clear();
    for (int i = 0; i < n; ++i) {
        TiXmlElement child(childTag);
        write(&child, list[static_cast<std::size_t>(i)]);
        // InsertEndChild adds a copy, so the local element must be complete before this call.
        listElement->InsertEndChild(child);
    }
}

}  // namespace

CMachine::CMachine() = default;

CMachine::CMachine(std::string databasePath) : m_strPath(std::move(databasePath)) {}

CMachine::~CMachine() = default;

// Reads from other alone, in lists and counts alike, so the order in which the members are
// initialised does not matter.
CMachine::CMachine(const CMachine& other)
    : m_strMake(other.m_strMake),
      m_strModel(other.m_strModel),
      m_strVersion(other.m_strVersion),
      m_strPath(other.m_strPath),
      m_fPower(other.m_fPower),
      m_fMaxSpeed(other.m_fMaxSpeed),
      m_fTurnTime(other.m_fTurnTime),
      m_fSpotSize(other.m_fSpotSize),
      m_nDpi(other.m_nDpi),
      m_pWatts(CopyList(other.m_pWatts, other.m_nWattCount)),
      m_pSpotSizes(CopyList(other.m_pSpotSizes, other.m_nSpotSizeCount)),
      m_pResolutions(CopyList(other.m_pResolutions, other.m_nResolutionCount)),
      m_nSpotSizeCount(other.m_nSpotSizeCount),
      m_nResolutionCount(other.m_nResolutionCount),
      m_nWattCount(other.m_nWattCount),
      m_grbl(other.m_grbl)
{
}

CMachine& CMachine::operator=(const CMachine& other)
{
    if (this != &other) {
        // The copy is made first and then moved in, so a failed allocation leaves this machine as
        // it was.
        CMachine copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Moving takes the arrays but only copies the counts. The machine moved from is left with null
// lists and nonzero counts, so code that walks a list has to test its pointer too.
CMachine::CMachine(CMachine&& other) noexcept = default;
CMachine& CMachine::operator=(CMachine&& other) noexcept = default;

bool CMachine::Load(int nDefault)
{
    std::string why;
    return Load(nDefault, why);
}

bool CMachine::Load(int nDefault, std::string& why)
{
    return Read(nDefault, true, why);
}

// Reads the entry without applying HasUsableValues, so values the rule refuses can be shown or
// corrected. A missing entry or a list that is too long still fails.
bool CMachine::LoadAsStored(int nDefault)
{
    std::string why;
    return Read(nDefault, false, why);
}

// Shared by the Load variants and LoadAsStored. It looks up the entry by the make, model and path
// this object already holds, and on failure leaves the object unchanged. With usableOnly the
// values must also pass HasUsableValues.
bool CMachine::Read(int nDefault, bool usableOnly, std::string& why)
{
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath, why)) return false;
    TiXmlElement* root = NvXmlRoot(doc, kMachinesRoot);
    if (!root) {
        why = "The file is not a machines database.";
        return false;
    }
    if (!root->FirstChild()) {
        why = "The file holds no machines.";
        return false;
    }

    TiXmlElement* entry = nullptr;
    for (TiXmlElement* e = FirstElement(root); e && !entry; e = e->NextSiblingElement())
        if (IsEntry(e, m_strMake, nDefault)) entry = e;
    // No reason is set for a missing entry, nor for a missing model further down; a caller that
    // wants a text for these cases supplies its own.
    if (!entry) return false;

    // Everything is collected in this second object, which gets the path too, since the move at
    // the end replaces that member as well. Values the file does not name keep the state of a
    // newly made machine.
    CMachine fresh(m_strPath);
    fresh.m_strMake = NameAttr(entry, "NAME");
    fresh.m_strVersion = NameAttr(entry, "VERSION");
    if (fresh.m_strVersion.empty()) fresh.m_strVersion = "N/A";

    bool found = false;
    for (TiXmlElement* model = FirstElement(entry); model; model = model->NextSiblingElement()) {
        // The loop goes on after a match, so a second MODEL of the same name overrides the values
        // it names.
        if (!IsModel(model, m_strModel)) continue;
        found = true;
        fresh.m_strModel = NameAttr(model, "NAME");
        for (TiXmlElement* v = FirstElement(model); v; v = v->NextSiblingElement()) {
            const char* tag = v->Value();
            // Stays true for the single values; only the three lists can turn it false. Tags not
            // named in this chain are skipped.
            bool listRead = true;
            if (std::strcmp(tag, "POWER") == 0) fresh.m_fPower = NvXmlAttrFloat(v, "VALUE");
            else if (std::strcmp(tag, "MAXSPEED") == 0) fresh.m_fMaxSpeed = NvXmlAttrFloat(v, "VALUE");
            else if (std::strcmp(tag, "TURNTIME") == 0) fresh.m_fTurnTime = NvXmlAttrFloat(v, "VALUE");
            else if (std::strcmp(tag, "SPOTSIZE") == 0) fresh.m_fSpotSize = NvXmlAttrFloat(v, "VALUE");
            else if (std::strcmp(tag, "DPI") == 0) fresh.m_nDpi = NvXmlAttrInt(v, "VALUE");
            else if (std::strcmp(tag, "GRBL") == 0) fresh.m_grbl = ReadGrbl(v);
            else if (std::strcmp(tag, "RESOLUTION") == 0)
                listRead = ReadList(v, fresh.m_pResolutions, fresh.m_nResolutionCount,
                                    [](const TiXmlElement* c) { return NvXmlAttrInt(c, "VALUE"); });
            else if (std::strcmp(tag, "SPOTSIZES") == 0)
                listRead = ReadList(v, fresh.m_pSpotSizes, fresh.m_nSpotSizeCount,
                                    [](const TiXmlElement* c) { return NvXmlAttrFloat(c, "VALUE"); });
            else if (std::strcmp(tag, "WATTS") == 0)
                listRead = ReadList(v, fresh.m_pWatts, fresh.m_nWattCount,
                                    [](const TiXmlElement* c) { return NvXmlAttrFloat(c, "VALUE"); });
            if (!listRead) {
                why = NvFormat("The entry of this machine is damaged: a list holds more than %d values.",
                               kMaxListCount);
                return false;
            }
        }
    }
    // A make without the model holds no machine: its values would all be 0.
    if (!found) return false;
    // What the machine dialog refuses from the user is not taken from the
    // file either.
    if (usableOnly && !fresh.HasUsableValues()) {
        // The reason is taken from the new object, as this one still holds its earlier values.
        why = fresh.UnusableValuesText();
        return false;
    }
    *this = std::move(fresh);
    return true;
}

bool CMachine::LoadByName(const std::string& make, const std::string& model, int nDefault)
{
    std::string why;
    return LoadByName(make, model, nDefault, why);
}

bool CMachine::LoadByName(const std::string& make, const std::string& model, int nDefault, std::string& why)
{
    // The names are the search keys of Read, so they are set first. They stay set when loading
    // fails, while the other values remain those from before.
    m_strMake = NvNameText(make);
    m_strModel = NvNameText(model);
    return Load(nDefault, why);
}

bool CMachine::LoadDefaultMachine(int nDefault)
{
    std::string why;
    return LoadDefaultMachine(nDefault, why);
}

// Takes the first make that has a user entry and the first model of that entry, then tries the
// wanted kind of entry and after it the other kind. With nDefault 1 the factory entry is tried
// first and the user entry second.
bool CMachine::LoadDefaultMachine(int nDefault, std::string& why)
{
    why.clear();
    std::vector<std::string> makes;
    GetMakeList(makes);
    if (makes.empty()) {
        // GetMakeList returns an empty list both for a file that cannot be read and for one
        // without user entries, so the cause is asked for separately.
        why = NvXmlLoadFailure(m_strPath);
        if (why.empty()) why = "The file holds no machines.";
        return false;
    }
    std::vector<std::string> models;
    GetModelList(models, makes[0], 0);
    if (models.empty()) {
        why = "The file holds no models of its first machine.";
        return false;
    }
    if (LoadByName(makes[0], models[0], nDefault, why)) return true;
    std::string other;
    if (LoadByName(makes[0], models[0], nDefault == 0 ? 1 : 0, other)) {
        // The first attempt may have left a reason, which no longer applies once the second has
        // succeeded.
        why.clear();
        return true;
    }
    // The reason of the entry asked for goes first; the other attempt's text is used only when
    // that one gave none.
    if (why.empty()) why = other;
    return false;
}

// Judges power, maximum speed, resolution, spot size and the GRBL values. The turn time and the
// three lists are not part of the rule. MachineValuesText repeats the machine's conditions one by
// one, so a change here must be made there too.
bool CMachine::HasUsableValues() const
{
    return IsPositive(m_fPower) && IsPositive(m_fMaxSpeed) && m_nDpi > 0 && IsUsableSpotSize(m_fSpotSize) &&
           m_grbl.HasUsableValues();
}

bool CMachine::IsUsablePower(float watts) { return IsPositive(watts); }

// Zero passes here, unlike for the power; NaN and infinity fail the isfinite test.
bool CMachine::IsUsableSpotSize(float inches) { return std::isfinite(inches) && inches >= 0.0f; }

std::string CMachine::UnusableValuesText() const
{
    const std::string machine = MachineValuesText();
    const std::string grbl = m_grbl.UnusableValuesText();
    // The space is needed only between two sentences; with one of them empty the sum is simply the
    // other.
    return machine.empty() || grbl.empty() ? machine + grbl : machine + " " + grbl;
}

// Builds one sentence from the faults found, then the rule they break. A power of 0 and a
// resolution of 0 give "Its power is 0 W and its resolution is 0 dpi: the power, the maximum speed
// and the resolution must be numbers above zero."
std::string CMachine::MachineValuesText() const
{
    std::vector<std::string> wrong;
    if (!IsPositive(m_fPower)) wrong.push_back("its power is " + ValueText(m_fPower, "W"));
    if (!IsPositive(m_fMaxSpeed)) wrong.push_back("its maximum speed is " + ValueText(m_fMaxSpeed, "inches/sec"));
    if (m_nDpi <= 0) wrong.push_back(NvFormat("its resolution is %d dpi", m_nDpi));
    // Must be taken before the spot size is judged, since it decides whether the rule about
    // numbers above zero is quoted.
    const bool divisors = !wrong.empty();
    if (!IsUsableSpotSize(m_fSpotSize)) wrong.push_back("its spot size is " + ValueText(m_fSpotSize, "inches"));
    if (wrong.empty()) return std::string();
    std::string text;
    for (std::size_t i = 0; i < wrong.size(); ++i)
        text += (i == 0 ? "" : i + 1 == wrong.size() ? " and " : ", ") + wrong[i];
    // Each part begins with "its", so this makes the capital at the start of the sentence. The
    // text cannot be empty here, as the case without faults has already returned.
    text[0] = 'I';
    std::string rule;
    if (divisors) rule = "the power, the maximum speed and the resolution must be numbers above zero";
    if (!IsUsableSpotSize(m_fSpotSize))
        rule += std::string(divisors ? ", and " : "") + "the spot size must be a number not below zero";
    return text + ": " + rule + ".";
}

// Lists the makes of user entries. DEFAULT must be exactly the text "0" here, while IsEntry
// compares it as a number. A make that occurs in several such entries is listed as often.
void CMachine::GetMakeList(std::vector<std::string>& makes) const
{
    makes.clear();
    TiXmlDocument doc;
    if (m_strPath.empty() || !NvXmlLoad(doc, m_strPath)) return;
    TiXmlElement* root = NvXmlRoot(doc, kMachinesRoot);
    // A file with another root element ends here as an empty list, because FirstElement returns
    // null for a null parent.
    for (TiXmlElement* e = FirstElement(root); e; e = e->NextSiblingElement())
        if (NvXmlIs(e, "MACHINE") && NvXmlHasAttr(e, "DEFAULT") && NvXmlAttrText(e, "DEFAULT") == "0")
            makes.push_back(NameAttr(e, "NAME"));
}

// Collects the models of all entries that match the make and nDefault, in file order. The file is
// parsed anew on each call, so the list shows what is on disk and not what this object holds.
void CMachine::GetModelList(std::vector<std::string>& models, const std::string& make, int nDefault) const
{
    models.clear();
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath)) return;
    TiXmlElement* root = NvXmlRoot(doc, kMachinesRoot);
    for (TiXmlElement* e = FirstElement(root); e; e = e->NextSiblingElement()) {
        if (!IsEntry(e, make, nDefault)) continue;
        for (TiXmlElement* m = e->FirstChildElement(); m; m = m->NextSiblingElement())
            if (NvXmlIs(m, "MODEL")) models.push_back(NameAttr(m, "NAME"));
    }
}

bool CMachine::Save(int nDefault)
{
    std::string why;
    return Save(nDefault, why);
}

// Works on a freshly parsed document, so other machines and elements it does not know are carried
// over. It updates an existing model and never creates one. Apart from GRBL, a value whose element
// is absent from the model is not added. The values are written without being checked, so a caller
// that wants only usable ones asks HasUsableValues first.
bool CMachine::Save(int nDefault, std::string& why)
{
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, m_strPath, why)) return false;
    TiXmlElement* root = NvXmlRoot(doc, kMachinesRoot);
    TiXmlElement* model = nullptr;
    for (TiXmlElement* e = FirstElement(root); e && !model; e = e->NextSiblingElement()) {
        if (!IsEntry(e, m_strMake, nDefault)) continue;
        for (TiXmlElement* m = e->FirstChildElement(); m && !model; m = m->NextSiblingElement())
            if (IsModel(m, m_strModel)) model = m;
    }
    if (!model) {
        why = nDefault == 0 ? "The file holds no user entry of this machine."
                            : "The file holds no factory entry of this machine.";
        return false;
    }

    bool grblWritten = false;
    for (TiXmlElement* v = model->FirstChildElement(); v; v = v->NextSiblingElement()) {
        const char* tag = v->Value();
        if (std::strcmp(tag, "GRBL") == 0) {
            // An existing element is updated even when the machine is no longer driven over GRBL,
            // so DRIVEN becomes 0 and the other values stay for later.
            WriteGrbl(v, m_grbl, false);
            grblWritten = true;
        } else if (std::strcmp(tag, "POWER") == 0) NvXmlSetReal(v, "VALUE", m_fPower);
        else if (std::strcmp(tag, "MAXSPEED") == 0) NvXmlSetReal(v, "VALUE", m_fMaxSpeed);
        else if (std::strcmp(tag, "TURNTIME") == 0) NvXmlSetReal(v, "VALUE", m_fTurnTime);
        else if (std::strcmp(tag, "SPOTSIZE") == 0) NvXmlSetReal(v, "VALUE", m_fSpotSize);
        else if (std::strcmp(tag, "DPI") == 0) NvXmlSetInt(v, "VALUE", m_nDpi);
        else if (std::strcmp(tag, "SPOTSIZES") == 0) {
            // Sorting changes this object's own list, so memory and file have the same order
            // afterwards. The order stays changed even if writing the file fails. The other two
            // lists are treated the same way.
            SortSpotSizes();
            WriteList(v, m_pSpotSizes, m_nSpotSizeCount, "SPOTSIZE",
                      [](TiXmlElement* c, float x) { NvXmlSetReal(c, "VALUE", x); });
        } else if (std::strcmp(tag, "RESOLUTION") == 0) {
            SortResolutions();
            WriteList(v, m_pResolutions, m_nResolutionCount, "DPI",
                      [](TiXmlElement* c, int x) { NvXmlSetInt(c, "VALUE", x); });
        } else if (std::strcmp(tag, "WATTS") == 0) {
            SortWatts();
            WriteList(v, m_pWatts, m_nWattCount, "WATT",
                      [](TiXmlElement* c, float x) { NvXmlSetReal(c, "VALUE", x); });
        }
    }
    // Only a GRBL machine gives its model the element it lacks.
    if (!grblWritten && m_grbl.m_bDriven) {
        TiXmlElement grbl("GRBL");
        // The element is filled before it is inserted, because the model receives a copy of it.
        WriteGrbl(&grbl, m_grbl, true);
        model->InsertEndChild(grbl);
    }
    int error = 0;
    if (NvXmlSave(doc, m_strPath, error)) return true;
    // The file could not be written; this object still holds the values, so the save can be tried
    // again.
    why = NvWriteFailureSentence(error);
    return false;
}

// Ascending order, with any NaN at the end. Save calls this just before it writes the list.
void CMachine::SortWatts()
{
    if (m_pWatts && m_nWattCount > 1) std::sort(m_pWatts.get(), m_pWatts.get() + m_nWattCount, LessFloat);
}

void CMachine::SortSpotSizes()
{
    if (m_pSpotSizes && m_nSpotSizeCount > 1)
        std::sort(m_pSpotSizes.get(), m_pSpotSizes.get() + m_nSpotSizeCount, LessFloat);
}

void CMachine::SortResolutions()
{
    if (m_pResolutions && m_nResolutionCount > 1)
        std::sort(m_pResolutions.get(), m_pResolutions.get() + m_nResolutionCount);
}

std::string CMachine::GetMaxSpeedText() const { return NvFormat("%2.2f", m_fMaxSpeed); }
// Four decimals are kept, so a spot size of 0.00254 is shown as 0.0025. Reading such a text back
// through SetValuesFromText gives the shortened value, not the original.
std::string CMachine::GetSpotSizeText() const { return NvFormat("%2.4f", m_fSpotSize); }
std::string CMachine::GetDpiText() const { return NvFormat("%d", m_nDpi); }

// The three setters replace a whole list without the checks of the Add methods: no test for
// duplicates, for values above zero or for length. The count must not exceed kMaxListCount, as
// ReadList refuses a longer list when the machine is loaded again.
void CMachine::SetWatts(const float* values, int count) { SetList(m_pWatts, m_nWattCount, values, count); }
void CMachine::SetSpotSizes(const float* values, int count) { SetList(m_pSpotSizes, m_nSpotSizeCount, values, count); }
void CMachine::SetResolutions(const int* values, int count)
{
    SetList(m_pResolutions, m_nResolutionCount, values, count);
}

std::vector<float> CMachine::GetWatts() const { return GetList(m_pWatts, m_nWattCount); }
std::vector<float> CMachine::GetSpotSizes() const { return GetList(m_pSpotSizes, m_nSpotSizeCount); }
std::vector<int> CMachine::GetResolutions() const { return GetList(m_pResolutions, m_nResolutionCount); }

// Values of zero or less are ignored, and so is one that is already listed. New values go to the
// end; the list is sorted when it is saved.
void CMachine::AddResolution(int value)
{
    if (value <= 0) return;
    AppendUnique(m_pResolutions, m_nResolutionCount, value, [](int a, int b) { return a == b; });
}

void CMachine::AddSpotSize(float value)
{
    if (!UsableReal(value)) return;
    AppendUnique(m_pSpotSizes, m_nSpotSizeCount, value, SameSpotSize);
}

void CMachine::AddWatt(float value)
{
    if (!UsableReal(value)) return;
    // Watts are compared exactly, unlike spot sizes, so two values that differ in the last bit are
    // both kept.
    AppendUnique(m_pWatts, m_nWattCount, value, [](float a, float b) { return a == b; });
}

void CMachine::RemoveResolution(int value)
{
    RemoveAll(m_pResolutions, m_nResolutionCount, value, [](int a, int b) { return a == b; });
}

void CMachine::RemoveSpotSize(float value)
{
    RemoveAll(m_pSpotSizes, m_nSpotSizeCount, value, SameSpotSize);
}

void CMachine::RemoveWatt(float value)
{
    // With an exact comparison a NaN equals nothing, so one read from a damaged file is not
    // removed by this.
    RemoveAll(m_pWatts, m_nWattCount, value, [](float a, float b) { return a == b; });
}

// True means that the text was a usable number. It does not mean that the list grew, since a
// duplicate or a full list leaves it unchanged. The other two Add methods that take a text answer
// in the same way.
bool CMachine::AddResolution(const std::string& text)
{
    int v = 0;
    if (!NvParseInt(text, v) || v <= 0) return false;
    AddResolution(v);
    return true;
}

bool CMachine::AddSpotSize(const std::string& text)
{
    float v = 0.0f;
    // The number is tested again after it has been narrowed to float, since a tiny positive text
    // can become 0 there.
    if (!ParseFloat(text, v) || !UsableReal(v)) return false;
    AddSpotSize(v);
    return true;
}

bool CMachine::AddWatt(const std::string& text)
{
    float v = 0.0f;
    if (!ParseFloat(text, v) || !UsableReal(v)) return false;
    AddWatt(v);
    return true;
}

void CMachine::RemoveResolution(const std::string& text) { RemoveResolution(NvAtoi(text)); }
// The text is narrowed to float as in AddSpotSize, and the comparison in six decimals then absorbs
// small differences.
void CMachine::RemoveSpotSize(const std::string& text) { RemoveSpotSize(NvToFloat(NvAtof(text))); }
void CMachine::RemoveWatt(const std::string& text) { RemoveWatt(NvToFloat(NvAtof(text))); }

std::string CMachine::GetFileVersion() const
{
    return NvXmlFileVersion(m_strPath, kMachinesRoot);
}

// Takes the texts as they come and reports no error. The caller has to ask HasUsableValues
// afterwards, before the values are used or saved.
void CMachine::SetValuesFromText(const std::string& power, const std::string& maxSpeed,
                                 const std::string& turnTime, const std::string& spotSize,
                                 const std::string& dpi)
{
    m_fPower = NvToFloat(NvAtof(power));
    m_fMaxSpeed = NvToFloat(NvAtof(maxSpeed));
    m_fTurnTime = NvToFloat(NvAtof(turnTime));
    m_fSpotSize = NvToFloat(NvAtof(spotSize));
    m_nDpi = NvAtoi(dpi);
}

// The rate is in mm/min and the machine's maximum speed in inches/sec. For a GRBL machine the two
// describe the same limit, so the speed follows the rate; otherwise the rate is merely stored and
// the speed stays. m_bDriven must therefore be set before this call.
void CMachine::SetGrblMaxRate(float mmPerMin)
{
    m_grbl.m_fMaxRate = mmPerMin;
    if (m_grbl.m_bDriven) m_fMaxSpeed = NvToFloat(static_cast<double>(mmPerMin) / kMmPerMinPerInchPerSec);
}
