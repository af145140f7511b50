// The GRBL values of a machine: whether it is driven over GRBL 1.1 (G-code
// in laser mode through a USB serial port), and then its port, the baud
// rate, the S value of full power (GRBL's $30), its acceleration ($120) and
// maximum rate ($110) for the time estimate, the overscan at each line's
// ends, scanning in both directions or one, and where the origin lies.
//
// Kept in the machines database nv.mch as one GRBL element among the values
// of a model (CMachine reads and saves it). A machine that is not driven over
// GRBL keeps the values it has (so switching back finds them), and exports
// G-code with GRBL's own defaults: a default-made CGrblSettings.
#pragma once

#include <optional>
#include <string>

class CGrblSettings {
public:
    // Where the origin (0, 0) of the G-code lies on the engraved image:
    // its lower left corner (as GRBL machines have it, X right and Y up),
    // its upper left corner (the image below the origin, at negative Y: a
    // machine whose work area lies below its home at the back), or its
    // centre. Unknown: a name in the database this program does not know;
    // the rule refuses it and a save leaves the name in the file as it is.
    enum class EOrigin { LowerLeft, UpperLeft, Center, Unknown };

    static constexpr int kDefaultBaud = 115200;
    // GRBL 1.1's defaults: $30 (S of full power), $120 (mm/sec^2) and $110
    // (mm/min) of its generic settings.
    static constexpr float kDefaultFullPower = 1000.0f;
    static constexpr float kDefaultAcceleration = 10.0f;
    static constexpr float kDefaultMaxRate = 500.0f;
    // The longest port name the rule takes.
    static constexpr std::size_t kMaxPortLength = 200;

    bool operator==(const CGrblSettings& other) const = default;

    // The rule for the GRBL values, part of the one rule for a machine's
    // values (CMachine::HasUsableValues): a machine not driven over GRBL
    // passes whatever its GRBL values are (its G-code takes the defaults).
    // For a GRBL machine: the S of full power, the acceleration and the
    // maximum rate are numbers above zero (the G-code's S and F and the time
    // estimate are made from them and divide by them), the baud rate is
    // above zero, an overscan given is a number not below zero, the origin
    // is one the program knows, and the port is empty (none chosen yet) or
    // a plain device name (IsPlainDeviceName).
    bool HasUsableValues() const;
    // What is wrong with the GRBL values, as a sentence for the user ("Its
    // GRBL acceleration ($120) is 0 mm/sec^2: ..."); empty when usable.
    std::string UnusableValuesText() const;

    // A serial port name the rule takes: a device's name alone ("ttyUSB0",
    // which the serial port opens as /dev/ttyUSB0) or a path from "/"
    // ("/dev/ttyACM0", "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0",
    // "/dev/pts/3", the user's own link "/home/ann/ttyLaser" as socat's
    // link= makes one), each part of letters, digits and "._-+:@" and none
    // of them "." or "..", not under /proc (a program's open files), at
    // most kMaxPortLength characters. The same rule holds where the port
    // is opened (CGrblLink::Open), which judges then where the name leads:
    // what the database keeps opens there, and what it refuses is refused
    // there too.
    static bool IsPlainDeviceName(const std::string& port);
    // The rule in words, as a reason ("the port must be ...").
    static const char* PortNameRule();

    // The origin's name in the database (LOWERLEFT, UPPERLEFT, CENTER) and
    // back (exactly those; anything else is Unknown).
    static const char* OriginName(EOrigin origin);
    static EOrigin OriginFromName(const std::string& name);
    // The origin in words for texts: "lower left", "upper left", "centre".
    static const char* OriginWords(EOrigin origin);

    bool m_bDriven = false;
    std::string m_strPort;
    int m_nBaud = kDefaultBaud;
    float m_fFullPower = kDefaultFullPower;          // $30
    float m_fAcceleration = kDefaultAcceleration;    // $120, mm/sec^2
    float m_fMaxRate = kDefaultMaxRate;              // $110, mm/min
    // mm at each end of a burned stretch; none: v^2 / 2a from the feed and
    // the acceleration (the distance the head needs to reach the feed).
    std::optional<float> m_fOverscan;
    bool m_bBothDirections = true;
    EOrigin m_eOrigin = EOrigin::LowerLeft;
    // The ORIGIN text of the database when it named none the program knows
    // (kept so that a save writes it back as it was).
    std::string m_strUnknownOrigin;
};
