// The dialog library's application object: one per loaded library.
//
// The host program owns the QApplication; this object does the library's
// own one-time set-up on the first call of an export (InitInstance): the
// library's string table and the message box. The framework is linked into
// the library privately, so the library has its own message-box handler,
// which InitInstance switches to real widgets. Everything runs on the
// host's user-interface thread.
#pragma once

#include "CStringTable.h"

#include <string>

class QWidget;

// Ids of the library's texts.
namespace NvdgText {
constexpr int kDeleteSpotSize = 5020;
constexpr int kDeleteResolution = 5022;
constexpr int kDeriveMaterialTip = 5031;
constexpr int kDeleteMaterialTip = 5032;
constexpr int kSaveMaterialTip = 5033;
constexpr int kAlwaysUseDpiTip = 5066;
constexpr int kDeleteWatt = 5077;
constexpr int kMaterialFileError = 5169;
constexpr int kMachineValuesRequired = 5300;
constexpr int kMessageCaption = 5301;
}  // namespace NvdgText

class CNVDlgApp {
public:
    CNVDlgApp() = default;
    CNVDlgApp(const CNVDlgApp&) = delete;
    CNVDlgApp& operator=(const CNVDlgApp&) = delete;

    // Runs the set-up once; later calls do nothing. True when a
    // QApplication exists, so dialogs can be shown.
    bool InitInstance();

    // The library's object.
    static CNVDlgApp& Get();
    // The library's texts (UTF-8), filled on first use.
    static CStringTable& Strings();
    static std::string LoadString(int id);
    // The window that owns the library's dialogs: a modal dialog of the
    // host when one is up, else the active window, else the host's main
    // window (shown or not yet), or none (NvDialogOwner).
    static QWidget* ActiveWindow();

private:
    bool m_bInitialized = false;
};
