/*
 * Checks the settings of a GRBL machine and puts into words what is wrong with them.
 * HasUsableValues gives the verdict, and UnusableValuesText repeats its tests one by one to build
 * a single sentence of findings and rules. Both rely on IsPlainDeviceName for the port. The origin
 * functions turn the enum into its stored name and back, and into words for the reader.
 */
#include "CGrblSettings.h"

#include "NvFormat.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The finite test is needed for infinity, which would pass the comparison; NaN fails both.
bool AboveZero(float v) { return std::isfinite(v) && v > 0.0f; }

bool PortCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("._-+:@", c) != nullptr;
}

// One part of a device name: name characters, not "." or "..".
bool PlainPart(const std::string& part)
{
    // Refusing an empty part also refuses doubled and trailing slashes in a path.
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
        if (!PortCharacter(c)) return false;
    return true;
}

// A port as it may be shown in a sentence: at most 60 characters, then "...".
std::string ShownPort(const std::string& port)
{
    return port.size() <= 60 ? port : port.substr(0, 60) + "...";
}

// "a, b and c"
std::string JoinedList(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

}  // namespace

// Takes a bare name or an absolute path; a relative path such as "dev/ttyUSB0" is refused.
// "/dev/ttyUSB0" is checked as "dev" from position 1, then "ttyUSB0" from position 5.
bool CGrblSettings::IsPlainDeviceName(const std::string& port)
{
    if (port.empty() || port.size() > kMaxPortLength) return false;
    if (port.find('/') == std::string::npos) return PlainPart(port);
    // Other spellings, such as "//proc/" or "/dev/../proc/", fail below on an empty or ".." part.
    if (port[0] != '/' || port.compare(0, 6, "/proc/") == 0) return false;
    std::size_t start = 1;
    for (;;) {
        const std::size_t slash = port.find('/', start);
        if (!PlainPart(port.substr(start, slash == std::string::npos ? std::string::npos : slash - start)))
            return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

const char* CGrblSettings::PortNameRule()
{
    return "the port must be a device's name such as ttyUSB0, or a path from / such as /dev/ttyUSB0 whose names "
           "are letters, digits and ._-+:@";
}

const char* CGrblSettings::OriginName(EOrigin origin)
{
    switch (origin) {
    case EOrigin::LowerLeft: return "LOWERLEFT";
    case EOrigin::UpperLeft: return "UPPERLEFT";
    case EOrigin::Center: return "CENTER";
    case EOrigin::Unknown: break;
    }
    // Unknown has no name, so it comes out as empty text.
    return "";
}

CGrblSettings::EOrigin CGrblSettings::OriginFromName(const std::string& name)
{
    // Searching through OriginName keeps the two directions in step. The match is exact, capitals
    // included, and a new origin must be added to this list as well.
    for (EOrigin o : {EOrigin::LowerLeft, EOrigin::UpperLeft, EOrigin::Center})
        if (name == OriginName(o)) return o;
    return EOrigin::Unknown;
}

const char* CGrblSettings::OriginWords(EOrigin origin)
{
    switch (origin) {
    case EOrigin::LowerLeft: return "lower left";
    case EOrigin::UpperLeft: return "upper left";
    case EOrigin::Center: return "centre";
    case EOrigin::Unknown: break;
    }
    return "unknown";
}

bool CGrblSettings::HasUsableValues() const
{
    // A machine that is not driven passes whatever its other values are.
    if (!m_bDriven) return true;
    // A missing overscan and an empty port are both accepted, and so is an overscan of 0; the
    // other numbers must be above zero.
    return AboveZero(m_fFullPower) && AboveZero(m_fAcceleration) && AboveZero(m_fMaxRate) && m_nBaud > 0 &&
           (!m_fOverscan || (std::isfinite(*m_fOverscan) && *m_fOverscan >= 0.0f)) &&
           m_eOrigin != EOrigin::Unknown && (m_strPort.empty() || IsPlainDeviceName(m_strPort));
}

// Each test here must match one in HasUsableValues. A condition added only there would leave the
// list of findings empty when its first letter is changed below.
std::string CGrblSettings::UnusableValuesText() const
{
    if (HasUsableValues()) return std::string();
    std::vector<std::string> wrong, rules;
    // A value typed as no number is said so, not as "nan".
    const auto number = [](float v, const char* unit) {
        if (std::isnan(v)) return std::string("not a number");
        if (std::isinf(v)) return std::string(v > 0.0f ? "infinite" : "minus infinity");
        return NvFormat("%g", static_cast<double>(v)) + unit;
    };
    if (!AboveZero(m_fFullPower)) wrong.push_back("its GRBL full power ($30) is " + number(m_fFullPower, ""));
    if (!AboveZero(m_fAcceleration))
        wrong.push_back("its acceleration ($120) is " + number(m_fAcceleration, " mm/sec^2"));
    if (!AboveZero(m_fMaxRate)) wrong.push_back("its maximum rate ($110) is " + number(m_fMaxRate, " mm/min"));
    // The three numbers share one rule, so it is added once however many of them fail.
    if (!wrong.empty())
        rules.push_back("the full power, the acceleration and the maximum rate of a GRBL machine must be numbers "
                        "above zero");
    if (m_nBaud <= 0) {
        wrong.push_back(NvFormat("its baud rate is %d", m_nBaud));
        rules.push_back("the baud rate must be above zero");
    }
    if (m_fOverscan && !(std::isfinite(*m_fOverscan) && *m_fOverscan >= 0.0f)) {
        wrong.push_back("its overscan is " + number(*m_fOverscan, " mm"));
        rules.push_back("an overscan must be a number not below zero");
    }
    if (m_eOrigin == EOrigin::Unknown) {
        // Quotes the text kept for the unrecognised origin, cut to length like a port, since the
        // enum no longer tells what it was.
        wrong.push_back("its origin is \"" + ShownPort(m_strUnknownOrigin) + "\"");
        rules.push_back("the origin must be lower left, upper left or centre");
    }
    if (!m_strPort.empty() && !IsPlainDeviceName(m_strPort)) {
        wrong.push_back("its serial port \"" + ShownPort(m_strPort) + "\" is no port's name");
        rules.push_back(PortNameRule());
    }
    std::string text = JoinedList(wrong);
    // Every finding starts with "its", so this makes the capital. A baud rate of 0 with an
    // overscan of -1 reads "Its baud rate is 0 and its overscan is -1 mm: the baud rate must be
    // above zero and an overscan must be a number not below zero."
    text[0] = 'I';
    return text + ": " + JoinedList(rules) + ".";
}
