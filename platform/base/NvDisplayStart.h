// A window start with no display ends in words. Qt's application object
// ends the program with an abort when its platform cannot start (no
// display, or one that cannot be reached), after Qt's own lines that name
// no cause a user can act on ("... Reinstalling the application may fix
// this problem"). While a CDisplayStart lives, Qt's messages are held; should
// the platform fail, the program says so in one line on standard error and
// ends with status 1. Once the object goes (the application object is
// made), the messages held go on to Qt's handler as they came.
//
//     CDisplayStart start("norvalith", argc, argv, hint);
//     QApplication app(argc, argv);
//     start.Started();
#pragma once

#include <string>

class CDisplayStart {
public:
    // program names the program in the line; argv is read for Qt's
    // -platform and -display, which name what failed; hint, when not
    // empty, follows the line's reason (what the program can do without a
    // display).
    CDisplayStart(const char* program, int argc, const char* const* argv, std::string hint = std::string());
    ~CDisplayStart();
    CDisplayStart(const CDisplayStart&) = delete;
    CDisplayStart& operator=(const CDisplayStart&) = delete;

    // The application object is made: Qt's handler is back, with the
    // messages held.
    void Started();

    // The line said when the platform fails, without its newline: the
    // program, that the window needs a display, and why there is none (the
    // platform named, else the display named, else DISPLAY not set).
    static std::string NoDisplayLine(const char* program, int argc, const char* const* argv,
                                     const std::string& hint);

private:
    bool m_bHolding = false;    // this object holds Qt's messages
};
