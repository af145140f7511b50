#include "NvCommandLineExport.h"

#include "CAppEnvironment.h"
#include "CDocumentUi.h"
#include "CNVDoc.h"
#include "CSessionDialogsUi.h"
#include "CStringTable.h"
#include "NvAppStrings.h"
#include "NvCp1252.h"
#include "NvFile.h"
#include "NvFileKinds.h"
#include "NvGcodeExport.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"
#include "NvSameFile.h"
#include "NvScreenInfo.h"
#include "nvw32.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The types that keep the one-bit image as it is (Save Images offers them
// for the engraved image).
const char kEngravedTypes[] = "bmp;tif;tiff;png";

// The usage, said with a refusal; --help says the rest too.
const char kUsage[] =
    "Usage: norvalith [FILE...]\n"
    "       norvalith --export-gcode OUT.gcode FILE\n"
    "       norvalith --export-engraved OUT.bmp FILE\n"
    "       norvalith --help | -h | --version\n";
const char kHelp[] =
    "\n"
    "Without an export the window opens, with each FILE (a photograph, a parameter\n"
    "file or a session file) in it; a copy already running takes them instead.\n"
    "\n"
    "  --export-gcode OUT     write the engraved image of FILE to OUT as G-code for\n"
    "                         a GRBL laser, with no window and no display\n"
    "  --export-engraved OUT  write the engraved image of FILE to OUT as a one-bit\n"
    "                         BMP, TIFF or PNG image (by OUT's extension)\n"
    "  -h, --help             print this help\n"
    "  --version              print the version\n"
    "  --                     end the options: a FILE after it may begin with '-'\n"
    "\n"
    "FILE of an export is a photograph or a session file; both exports may be asked\n"
    "for at once. No OUT may be FILE or the other OUT. A run that fails ends with\n"
    "status 1 and leaves every OUT as it was.\n";

// The export's file options, each followed by the name of the file it writes.
const char kGcodeOption[] = "--export-gcode";
const char kEngravedOption[] = "--export-engraved";

// Qt's own options, which Qt's application object takes out of the
// arguments before the program reads them (with one dash or two): how many
// arguments each takes after it; -1 for none of Qt's.
int QtOptionArguments(const char* argument)
{
    static const char* const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                            "qwindowgeometry", "geometry", "qwindowicon", "icon",
                                            "qwindowtitle", "title", "session", "display", "name", "style",
                                            "stylesheet", "qmljsdebugger", "visual"};
    static const char* const alone[] = {"widgetcount", "reverse", "nograb", "dograb", "testability"};
    static const char* const withEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};
    const char* name = argument + (std::strncmp(argument, "--", 2) == 0 ? 2 : 1);
    for (const char* option : withValue)
        if (std::strcmp(name, option) == 0) return 1;
    for (const char* option : alone)
        if (std::strcmp(name, option) == 0) return 0;
    for (const char* option : withEquals)
        if (std::strncmp(name, option, std::strlen(option)) == 0) return 0;
    return -1;
}

// Qt's -platform (or --platform), which an export sets aside.
bool IsPlatformOption(const char* argument)
{
    return std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0;
}

// What kinds of file an export reads, by the names the reader knows them
// by: "photographs (.tif, .tiff, ...) and session files (.nvs)".
std::string KindsRead()
{
    std::string photos;
    const std::string list = CStringTable::App().Get(NvAppIds::ImageExtensions);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) photos += (photos.empty() ? "." : ", .") + list.substr(start, end - start);
        start = end + 1;
    }
    return "An export reads photographs (" + photos + ") and session files (.nvs).";
}

// What the session would show in a message box goes to standard error. A
// question (whether to choose another machine for a session) is answered
// No, which keeps what the file holds, and is not shown: nobody is there
// to answer it.
// While the file to export opens (Opening), the window's words for a file
// that is no session file ("File Error: Invalid File Format or File
// Corruption!", which names neither the file nor what would do) are said
// as the file and the kinds an export reads; the same kinds follow every
// other refusal of a file taken for a session by its name alone (it is
// named neither as a photograph nor .nvs).
class CConsoleDialogs final : public CSessionDialogsUi {
public:
    explicit CConsoleDialogs(std::ostream& err) : m_err(err) {}

    int MessageBox(const std::string& text, unsigned type, const std::string& /*caption*/) override
    {
        int buttons[3] = {IDOK, IDOK, IDOK};
        const int n = NvMessageBoxButtons(type, buttons);
        for (int i = 0; i < n; ++i)
            if (buttons[i] == IDNO) return IDNO;
        if (m_strOpening.empty()) {
            Say(text);
        } else if (text == CStringTable::App().Get(NvAppIds::InvalidFile)) {
            Say(NvOpenFailureText(m_strOpening, "It is no session file. " + KindsRead()));
        } else if (!m_bNamedSession && text.rfind(NvOpenFailureText(m_strOpening, std::string()), 0) == 0) {
            Say(text + " " + KindsRead());
        } else {
            Say(text);
        }
        return NvMessageBoxDefaultAnswer(type);
    }
    // The file that opens now as a session ("" once it has), and whether
    // its name says it is one.
    void Opening(const std::string& path, bool namedSession)
    {
        m_strOpening = path;
        m_bNamedSession = namedSession;
    }
    void Say(const std::string& text)
    {
        std::string line;
        for (char c : text)
            if (c != '\r') line += c;
        while (!line.empty() && line.back() == '\n') line.pop_back();
        m_err << "norvalith: " << line << '\n';
        m_err.flush();
    }

private:
    std::ostream& m_err;
    std::string m_strOpening;
    bool m_bNamedSession = false;
};

// One file the run writes: its export is made in the working folder
// first, then copied into the replace-on-success save of its name (opened
// before the work, so that a folder that is not there or a file that may
// not be written is said at once). The saves are committed only once every
// output is made; a save not committed leaves nothing behind.
struct COutput {
    std::string path;                   // the name the user gave, absolute
    bool gcode = false;                 // the G-code (else the engraved image)
    std::string made;                   // the export as made, in the working folder
    std::unique_ptr<CAtomicFile> file;
};

// Copies the file at from into the open save; false with the error number
// of the read or the write that failed.
bool CopyInto(const std::string& from, CAtomicFile& to, int& error)
{
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::vector<char> buffer(1u << 20);
    bool copied = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error = errno;
            copied = n == 0;
            break;
        }
        if (!to.Write(buffer.data(), static_cast<std::size_t>(n))) {
            error = to.Error();
            copied = false;
            break;
        }
    }
    ::close(fd);
    return copied;
}

// An absolute path, as a user names files from the folder they are in.
std::string Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath().toStdString(); }

}  // namespace

NvCommandLineMode NvReadCommandLine(int argc, const char* const* argv, std::string& why)
{
    bool exportAsked = false;
    const char* windowOption = nullptr;     // the first of Qt's options but -platform
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0) break;
        // A file (a lone "-" too).
        if (a[0] != '-' || a[1] == '\0') continue;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return NvCommandLineMode::Help;
        if (std::strcmp(a, "--version") == 0) return NvCommandLineMode::Version;
        if (std::strcmp(a, kGcodeOption) == 0 || std::strcmp(a, kEngravedOption) == 0) {
            exportAsked = true;
            ++i;        // the file it writes, whatever its name
            continue;
        }
        if (const int values = QtOptionArguments(a); values >= 0) {
            if (!windowOption && !IsPlatformOption(a)) windowOption = a;
            i += values;
            continue;
        }
        why = std::string("unknown option ") + a + ".";
        return NvCommandLineMode::Refused;
    }
    if (!exportAsked) return NvCommandLineMode::Window;
    // Qt's options are the window's: an export shows none, so it takes
    // none of them but the platform, which it sets aside (it always runs
    // on the offscreen platform).
    if (windowOption) {
        why = std::string(windowOption) + " is an option of the window; an export shows no window and does not take it.";
        return NvCommandLineMode::Refused;
    }
    return NvCommandLineMode::Export;
}

QStringList NvExportArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    bool options = true;
    for (int i = 0; i < argc && argv[i]; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) options = false;
        if (options && i > 0 && IsPlatformOption(a)) {
            ++i;        // and the platform it names
            continue;
        }
        arguments.append(QString::fromLocal8Bit(a));
    }
    return arguments;
}

std::string NvCommandLineUsage() { return kUsage; }

std::string NvCommandLineHelp() { return std::string(kUsage) + kHelp; }

std::string NvCommandLineVersion()
{
    char product[256] = {}, version[64] = {}, copyright[256] = {};
    W32_GetVersionInfo(product, sizeof product, "ProductNameVer", nullptr);
    W32_GetVersionInfo(version, sizeof version, "FileVersion", nullptr);
    W32_GetVersionInfo(copyright, sizeof copyright, "LegalCopyright", nullptr);
    return std::string(product) + " (" + version + ")\n" + copyright + "\n";
}

bool NvParseCommandLineExport(const QStringList& arguments, CCommandLineExport& command, std::string& why)
{
    command = CCommandLineExport();
    bool options = true;
    std::vector<std::string> files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options && a == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (options && a.startsWith(u'-') && a.size() > 1) {
            std::string* target = nullptr;
            if (a == QLatin1String(kGcodeOption)) target = &command.strGcodePath;
            else if (a == QLatin1String(kEngravedOption)) target = &command.strEngravedPath;
            if (!target) {
                why = "unknown option " + a.toStdString() + ".";
                return false;
            }
            if (!target->empty()) {
                why = a.toStdString() + " is given twice.";
                return false;
            }
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                why = a.toStdString() + " needs the name of the file to write.";
                return false;
            }
            *target = Absolute(arguments[++i]);
            continue;
        }
        if (a.isEmpty()) {
            why = "an empty name is no file.";
            return false;
        }
        files.push_back(Absolute(a));
    }
    if (command.strGcodePath.empty() && command.strEngravedPath.empty()) {
        why = "nothing to export: name --export-gcode or --export-engraved with the file to write.";
        return false;
    }
    if (files.size() != 1) {
        why = files.empty() ? std::string("name the photograph or session file to export.")
                            : std::string("one photograph or session file a run, not ") + std::to_string(files.size()) +
                                  ".";
        return false;
    }
    command.strInput = files[0];
    // Compared as files: a link to FILE, a linked folder ("here -> .") or a
    // hard link leads a write to FILE as surely as its own name.
    const std::string& gcode = command.strGcodePath;
    const std::string& engraved = command.strEngravedPath;
    if (!gcode.empty() && !engraved.empty() && NvIsSameFile(gcode, engraved)) {
        why = "the G-code and the engraved image cannot both be written to " + gcode +
              (engraved != gcode ? " (" + engraved + " is the same file)." : std::string("."));
        return false;
    }
    for (const std::string* out : {&gcode, &engraved}) {
        if (out->empty() || !NvIsSameFile(*out, command.strInput)) continue;
        why = "the export would write over " + command.strInput + ", the file it is made from" +
              (*out != command.strInput ? " (" + *out + " is the same file)." : std::string("."));
        return false;
    }
    return true;
}

int NvRunCommandLineExport(const QStringList& arguments, std::ostream& err)
{
    NvAddAppStrings();
    // The reader's word on a damaged picture is said once, by the session,
    // with the file and what the run does about it; Qt's image readers
    // would say it again ("Corrupt JPEG data: ..."), naming no file.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    CConsoleDialogs console(err);
    CCommandLineExport command;
    std::string why;
    if (!NvParseCommandLineExport(arguments, command, why)) {
        console.Say(why);
        err << kUsage;
        return 1;
    }
    // The engraved image goes only where Save Images would put it.
    if (!command.strEngravedPath.empty() &&
        !NvExtensionInList(NvFileNameExtension(command.strEngravedPath), kEngravedTypes)) {
        console.Say("the engraved image is written as a BMP, TIFF or PNG file (.bmp, .tif, .tiff, .png), not as " +
                    command.strEngravedPath + ".");
        return 1;
    }

    // The file first: one message that names it and says why it will not
    // open, before anything is made.
    const std::string& input = command.strInput;
    if (const std::string cause = NvOpenFailureCause(input); !cause.empty()) {
        console.Say(NvOpenFailureText(input, cause));
        return 1;
    }
    const CStringTable& texts = CStringTable::App();
    const NvFileKind kind = NvClassifyFile(NvFileNameExtension(input), texts.Get(NvAppIds::ImageExtensions),
                                           texts.Get(NvAppIds::ParameterExtensions));
    if (kind == NvFileKind::Parameters) {
        console.Say(input + " is a parameter file: name a photograph or a session file to export.");
        return 1;
    }

    // The program's folders and databases as the window has them; with no
    // machine chosen yet, the databases' default machine and material.
    CAppEnvironment env;
    if (!env.Init(NvQueryScreenInfo())) {
        console.Say(env.WorkingFolderMessage());
        return 1;
    }
    const bool loaded = env.LoadSettings();
    if (const std::string told = env.DatabaseMessage(); !told.empty()) console.Say(told);
    if (!loaded) return 1;
    // Nobody answers the resolution question: the run goes on, as after Yes.
    env.m_bAlertDpiMismatch = 0;

    int result = 1;
    {
        CNVDoc doc(env, CNVDocWindows{nullptr, nullptr, &console, nullptr});
        bool opened = false;
        if (kind == NvFileKind::Session) {
            console.Opening(input, NvExtensionInList(NvFileNameExtension(input), "nvs"));
            opened = doc.OnOpenDocument(input);
            console.Opening(std::string(), false);
            if (opened) {
                doc.SetPathName(input, false);
                // As the window opens it: the photo at the session's size
                // (else at its own, as the window goes on with it).
                switch (doc.ReopenStoredPhoto()) {
                case CNVDoc::EStoredPhoto::Unreadable:
                    console.Say("The photograph stored in the session file " + input + " cannot be read.");
                    break;
                case CNVDoc::EStoredPhoto::SizeRefused:
                    console.Say("The size stored in the session file " + input +
                                " is not one its photograph can take: the photograph is engraved at its own size.");
                    break;
                case CNVDoc::EStoredPhoto::ResizeFailed:
                    console.Say(doc.ImportFailureText());
                    break;
                default:
                    break;
                }
            }
        } else if (doc.OnNewDocument()) {
            doc.m_strImagePath = input;
            doc.m_strOriginalName = input;
            doc.m_bSessionFile = 0;
            opened = doc.OnOpenDocument(input) && !doc.m_bOpenFailed;
        }
        // The session's own messages said why a file did not open.
        if (opened && (doc.m_nWidth <= 0 || !NvFileExists(doc.GetTempFilePath(TEMP_GRAY)))) {
            console.Say(input + " holds no photograph to engrave.");
            opened = false;
        }
        // The window shows a picture that may be incomplete with the
        // reader's warning, for the user to judge; nobody judges it here,
        // and half a picture is not engraved (the session said the warning).
        if (opened && doc.m_bImportIncomplete) {
            console.Say((kind == NvFileKind::Session ? "the photograph of " + input : input) +
                        " may be cut short or damaged: nothing is exported from it.");
            opened = false;
        }
        // Nor is the session's photograph written over (a session names
        // its own).
        std::vector<COutput> outputs;
        if (!command.strGcodePath.empty()) outputs.push_back(COutput{command.strGcodePath, true, {}, nullptr});
        if (!command.strEngravedPath.empty()) outputs.push_back(COutput{command.strEngravedPath, false, {}, nullptr});
        for (const COutput& out : outputs) {
            if (!opened) break;
            if (const std::string refusal = doc.ExportOverwriteRefusal(out.path); !refusal.empty()) {
                console.Say(refusal);
                opened = false;
            }
        }
        // Each output's save, before the work.
        for (std::size_t i = 0; opened && i < outputs.size(); ++i) {
            COutput& out = outputs[i];
            out.made = env.m_strTempFolder + "/export" + std::to_string(i + 1) + "." +
                       std::to_string(doc.GetSessionId()) + ".tmp";
            out.file = std::make_unique<CAtomicFile>(out.path);
            if (!out.file->Open()) {
                console.Say(NvSaveFailureText(out.path, NvWriteFailureSentence(out.file->Error())));
                opened = false;
            }
        }
        if (opened) {
            doc.OnFinalProcess();
            if (!doc.m_bFinalDone) console.Say("The Final Process did not make the engraved image.");
        }
        if (opened && doc.m_bFinalDone) {
            // Each export is made, then copied into its save; the saves
            // replace the files at their names only when all are made, so a
            // failure leaves each file as it was.
            bool ok = true;
            for (COutput& out : outputs) {
                if (!ok) break;
                if (out.gcode) {
                    // Nobody is asked: a machine that is not a GRBL laser is
                    // said, with the defaults taken and where to set it up.
                    if (!doc.m_machine.m_grbl.m_bDriven)
                        console.Say(NvGcodeDefaultsText(Cp1252ToUtf8(doc.m_machine.m_strMake) + " " +
                                                        Cp1252ToUtf8(doc.m_machine.m_strModel)));
                    if (!doc.ExportGcode(out.made)) {
                        console.Say(NvSaveFailureText(out.path, doc.m_strExportError));
                        ok = false;
                    } else if (!doc.m_strGcodeNote.empty()) {
                        // What the export did (a capped feed, nothing burned).
                        console.Say(doc.m_strGcodeNote);
                    }
                } else if (!doc.ExportImage(out.made, doc.GetTempFilePath(TEMP_ENGRAVED), GetFileExtension(out.path),
                                            doc.m_params.m_bMirror != 0, false)) {
                    console.Say(NvSaveFailureText(out.path, doc.m_strExportError));
                    ok = false;
                }
                int error = 0;
                if (ok && !CopyInto(out.made, *out.file, error)) {
                    console.Say(NvSaveFailureText(out.path, NvWriteFailureSentence(error)));
                    ok = false;
                }
            }
            // Every save on disk before any takes its name: what is left to
            // fail then is a rename.
            for (COutput& out : outputs) {
                if (ok && ::fsync(out.file->Handle()) != 0) {
                    console.Say(NvSaveFailureText(out.path, NvWriteFailureSentence(errno)));
                    ok = false;
                }
            }
            for (COutput& out : outputs) {
                if (!ok) break;
                if (!out.file->Commit()) {
                    console.Say(NvSaveFailureText(out.path, NvWriteFailureSentence(out.file->Error())));
                    ok = false;
                }
            }
            if (ok) result = 0;
        }
        // What was not committed goes: the saves' temporaries and the
        // exports as made.
        for (COutput& out : outputs) {
            if (out.file) out.file->Discard();
            if (!out.made.empty()) DeleteFileIfExists(out.made);
        }
        doc.DeleteExtractedImage();
        env.DeleteDocTempFiles(doc.GetSessionId());
    }
    env.DeleteAllTempFiles();
    env.ReleaseTempFolder();
    return result;
}
