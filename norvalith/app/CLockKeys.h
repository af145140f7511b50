// Whether Caps Lock, Num Lock and Scroll Lock are on, as the desktop tells
// it: the X server's named keyboard indicators when the program runs on
// X11, else the keyboard lights the kernel lists under /sys/class/leds.
// Where neither answers the state is unknown: the status bar then claims
// nothing about the keys.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>

struct CLockKeyState {
    enum Key { Caps = 0, Num = 1, Scroll = 2 };
    bool known = false;
    bool on[3] = {false, false, false};

    bool operator==(const CLockKeyState& o) const
    {
        return known == o.known && on[0] == o.on[0] && on[1] == o.on[1] && on[2] == o.on[2];
    }
};

class CLockKeys {
public:
    virtual ~CLockKeys();
    virtual CLockKeyState Read() = 0;

    // The desktop's: X11's indicators, else the kernel's keyboard lights.
    static std::unique_ptr<CLockKeys> System();
    // The kernel's keyboard lights below the folder: entries named
    // "<device>::capslock", "::numlock", "::scrolllock", each with a
    // "brightness" file (not 0: on). Unknown when the folder holds none.
    static std::unique_ptr<CLockKeys> FromLedFolder(const std::string& folder);
};
