// The common dialog of a window: open and save file dialogs set up by the
// run-time's properties, and the printer set-up of the program's printer.
//
// Filter: pairs of description and patterns separated by "|", patterns of
// one entry separated by ";" ("Image Files (*.bmp)|*.bmp|All Files|*.*");
// FilterIndex counts entries from 1 and returns the entry chosen. FileName
// goes in as the start name (a name with wildcards is taken as none) and
// comes out as the chosen path; DefaultExt is added to a chosen name
// without an extension. The dialog opens in InitDir and never changes the
// program's working folder. The dialog asks about replacing an existing
// file only with kOverwritePrompt; the windows ask themselves.
// ShowOpen/ShowSave/ShowPrinter return false when the user cancels.
//
// The dialogs are shown by a backend that tests replace with a script.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

struct CFileDialogRequest {
    bool save = false;
    std::string title;
    std::string initDir;
    std::string fileName;                 // start name, empty for none
    std::vector<std::pair<std::string, std::string>> filters;   // description, patterns
    int filterIndex = 1;
    std::string defaultExt;
    unsigned flags = 0;
};

struct CFileDialogAnswer {
    std::string path;
    int filterIndex = 1;
};

class CCommonDialog {
public:
    static constexpr unsigned kOverwritePrompt = 0x2;
    static constexpr unsigned kFileMustExist = 0x1000;
    static constexpr unsigned kPrintSetup = 0x40;

    std::string Filter;
    int FilterIndex = 1;
    std::string DefaultExt;
    std::string FileName;
    std::string DialogTitle;
    std::string InitDir;
    unsigned Flags = 0;

    bool ShowOpen(QWidget* parent = nullptr);
    bool ShowSave(QWidget* parent = nullptr);
    // The printer set-up: its choice becomes the program's printer.
    bool ShowPrinter(QWidget* parent = nullptr);

    // The request a Show call makes of the backend (for checks).
    CFileDialogRequest Request(bool save) const;
    static std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter);
    // A filter entry as the file dialog lists it: "Image Files (*.bmp)",
    // "All Files (*)"; "*.*" matches every file.
    static std::string DialogFilterText(const std::string& description, const std::string& patterns);

    using FileBackend = std::function<std::optional<CFileDialogAnswer>(const CFileDialogRequest&, QWidget*)>;
    using PrinterBackend = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static FileBackend SetFileBackend(FileBackend backend);
    static PrinterBackend SetPrinterBackend(PrinterBackend backend);

private:
    bool ShowFile(bool save, QWidget* parent);
};

// The program's printer: one for the whole run, made on first use; print
// commands draw on it through CPrinterSurface.
QPrinter& FormsPrinter();
