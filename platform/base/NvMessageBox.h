// The one way the system asks the user a plain question or tells him
// something: text, caption, buttons and icon in, the answer out.
//
// The answer comes from a handler. The widget layer installs one that shows
// a real message box (NvUseWidgetMessageBox, NvWidgetMessageBox.h); tests
// and headless runs install their own, so engine and session code can ask
// questions without a screen. Without any handler the default button's
// answer is given.
#pragma once

#include <functional>
#include <string>

// Buttons (one of), icon (one of) and default button, or-ed into the type.
namespace NvMb {
constexpr unsigned Ok = 0x0;
constexpr unsigned OkCancel = 0x1;
constexpr unsigned AbortRetryIgnore = 0x2;
constexpr unsigned YesNoCancel = 0x3;
constexpr unsigned YesNo = 0x4;
constexpr unsigned RetryCancel = 0x5;
constexpr unsigned ButtonsMask = 0xF;

constexpr unsigned IconNone = 0x00;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
constexpr unsigned IconMask = 0xF0;

constexpr unsigned DefButton1 = 0x000;
constexpr unsigned DefButton2 = 0x100;
constexpr unsigned DefButton3 = 0x200;
constexpr unsigned DefButtonMask = 0xF00;
}  // namespace NvMb

// Answers: the id of the button that closed the box. Dialogs end with the
// same ids (OK 1, Cancel 2).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using NvMessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

// Installs the handler (an empty one removes it) and returns the previous.
NvMessageBoxHandler NvSetMessageBoxHandler(NvMessageBoxHandler handler);

// Asks the installed handler. Texts are UTF-8.
int NvMessageBox(const std::string& text, const std::string& caption, unsigned type = NvMb::Ok);

// The buttons of a type, in display order, as answer ids ({IDYES, IDNO} for
// YesNo), and the answer of its default button.
int NvMessageBoxButtons(unsigned type, int ids[3]);
int NvMessageBoxDefaultAnswer(unsigned type);

// Installs a handler for the lifetime of the object, then restores the
// previous one.
class CScopedMessageBoxHandler {
public:
    explicit CScopedMessageBoxHandler(NvMessageBoxHandler handler)
        : m_previous(NvSetMessageBoxHandler(std::move(handler))) {}
    ~CScopedMessageBoxHandler() { NvSetMessageBoxHandler(std::move(m_previous)); }
    CScopedMessageBoxHandler(const CScopedMessageBoxHandler&) = delete;
    CScopedMessageBoxHandler& operator=(const CScopedMessageBoxHandler&) = delete;

private:
    NvMessageBoxHandler m_previous;
};
