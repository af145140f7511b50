/*
 * Runs the file and printer dialogs of a window, through a replaceable backend or through Qt's own
 * dialogs while the backend slot is empty. ShowOpen and ShowSave pack the public fields into a
 * request, hand it over and write the answer back to FileName and FilterIndex. The backend slots
 * and the printer are shared by the whole program, so replacing a backend affects every
 * CCommonDialog.
 */
#include "CCommonDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

// The static is built on the first call, so a backend can be set at any point of start-up. An
// empty one selects QtFileDialog.
CCommonDialog::FileBackend& FileBackendSlot()
{
    static CCommonDialog::FileBackend backend;
    return backend;
}

CCommonDialog::PrinterBackend& PrinterBackendSlot()
{
    static CCommonDialog::PrinterBackend backend;
    return backend;
}

std::string Trim(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    const std::size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Qt's own file dialog, which goes into a folder named in its file-name
// field (typed, or a folder picked in the list and Open pressed) but leaves
// the name in the field: a name typed next would be added to it, and Open
// pressed again would name a file inside the folder after the folder. The
// field is emptied as the dialog goes into the folder.
class CFormsFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        // Read before the base class runs, because its accept may go into the folder and change
        // what selectedFiles returns.
        const QStringList chosen = selectedFiles();
        const bool folder = !chosen.isEmpty() && QFileInfo(chosen.front()).isDir();
        QFileDialog::accept();
        // A folder was chosen and the dialog is still not accepted: it has stayed open inside that
        // folder, the one case where the name must go.
        if (!folder || result() == QDialog::Accepted) return;
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    }
};

std::optional<CFileDialogAnswer> QtFileDialog(const CFileDialogRequest& req, QWidget* parent)
{
    CFormsFileDialog dlg(parent, QString::fromStdString(req.title), QString::fromStdString(req.initDir));
    // CFormsFileDialog looks for a line edit inside the dialog, which needs Qt's own widgets
    // rather than the platform's dialog.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(req.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(!req.save && (req.flags & CCommonDialog::kFileMustExist) ? QFileDialog::ExistingFile
                                                                             : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(req.flags & CCommonDialog::kOverwritePrompt));
    QStringList filters;
    for (const auto& [desc, pats] : req.filters)
        filters << QString::fromStdString(CCommonDialog::DialogFilterText(desc, pats));
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // Turns the 1-based index into a list position. With two filters, 2 gives position 1,
        // while 0 or 3 falls back to the first.
        const int i = req.filterIndex >= 1 && req.filterIndex <= filters.size() ? req.filterIndex - 1 : 0;
        dlg.selectNameFilter(filters[i]);
    }
    if (!req.fileName.empty()) dlg.selectFile(QString::fromStdString(req.fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    CFileDialogAnswer a;
    a.path = dlg.selectedFiles().front().toStdString();
    a.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
    // Without filters indexOf gives -1 and the sum above is 0, but the answer has to count from 1.
    if (a.filterIndex < 1) a.filterIndex = 1;
    return a;
}

bool QtPrinterDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> CCommonDialog::ParseFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    std::vector<std::pair<std::string, std::string>> out;
    // Steps over whole pairs, so a last description without patterns is dropped. An entry with
    // blank patterns is left out too, and the filter index counts only the entries kept.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!Trim(parts[i + 1]).empty()) out.emplace_back(parts[i], Trim(parts[i + 1]));
    return out;
}

std::string CCommonDialog::DialogFilterText(const std::string& description, const std::string& patterns)
{
    // The description without a pattern list of its own, then the patterns
    // the dialog filters by.
    std::string desc = Trim(description);
    // Cuts only a bracket that closes the text: "Images (old) (*.bmp)" becomes "Images (old)",
    // while "Images (old) files" stays whole.
    const std::size_t open = desc.rfind('(');
    if (open != std::string::npos && !desc.empty() && desc.back() == ')') desc = Trim(desc.substr(0, open));
    std::string pats;
    std::string cur;
    auto flush = [&] {
        const std::string p = Trim(cur);
        if (!p.empty()) {
            if (!pats.empty()) pats += ' ';
            pats += p == "*.*" ? "*" : p;
        }
        cur.clear();
    };
    for (char c : patterns) {
        if (c == ';') flush();
        else cur += c;
    }
    flush();
    return desc + " (" + pats + ")";
}

CFileDialogRequest CCommonDialog::Request(bool save) const
{
    CFileDialogRequest r;
    r.save = save;
    r.title = DialogTitle;
    r.initDir = InitDir;
    if (FileName.find_first_of("*?") == std::string::npos) r.fileName = FileName;
    r.filters = ParseFilter(Filter);
    r.filterIndex = FilterIndex;
    r.defaultExt = DefaultExt;
    r.flags = Flags;
    return r;
}

bool CCommonDialog::ShowFile(bool save, QWidget* parent)
{
    const CFileDialogRequest req = Request(save);
    const FileBackend& backend = FileBackendSlot();
    const std::optional<CFileDialogAnswer> a = backend ? backend(req, parent) : QtFileDialog(req, parent);
    // A cancelled dialog or an empty path leaves FileName and FilterIndex as they were.
    if (!a || a->path.empty()) return false;
    std::string path = a->path;
    if (!DefaultExt.empty() && QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) {
        // A typed "report." has an empty suffix as well, so with "txt" both "report" and "report."
        // become "report.txt". DefaultExt is therefore given without a dot.
        if (path.back() != '.') path += '.';
        path += DefaultExt;
    }
    FileName = path;
    FilterIndex = a->filterIndex;
    return true;
}

bool CCommonDialog::ShowOpen(QWidget* parent) { return ShowFile(false, parent); }
bool CCommonDialog::ShowSave(QWidget* parent) { return ShowFile(true, parent); }

bool CCommonDialog::ShowPrinter(QWidget* parent)
{
    const PrinterBackend& backend = PrinterBackendSlot();
    return backend ? backend(FormsPrinter(), parent) : QtPrinterDialog(FormsPrinter(), parent);
}

// Returns the old backend so that the caller can put it back; an empty one brings Qt's dialog
// back.
CCommonDialog::FileBackend CCommonDialog::SetFileBackend(FileBackend backend)
{
    FileBackend previous = std::move(FileBackendSlot());
    FileBackendSlot() = std::move(backend);
    return previous;
}

CCommonDialog::PrinterBackend CCommonDialog::SetPrinterBackend(PrinterBackend backend)
{
    PrinterBackend previous = std::move(PrinterBackendSlot());
    PrinterBackendSlot() = std::move(backend);
    return previous;
}

namespace {
QPrinter* g_printer = nullptr;
void DeletePrinter()
{
    delete g_printer;
    g_printer = nullptr;
}
}  // namespace

QPrinter& FormsPrinter()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        // Registered together with the object, so the printer is deleted as the application object
        // is torn down, not at static destruction.
        qAddPostRoutine(DeletePrinter);
    }
    return *g_printer;
}
