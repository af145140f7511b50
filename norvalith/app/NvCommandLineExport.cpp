#include "NvCommandLineExport.h"

#include "CAppEnvironment.h"
#include "CDocumentUi.h"
#include "CNVDoc.h"
#include "CSessionDialogsUi.h"
#include "CStringTable.h"
#include "NvAppStrings.h"
#include "NvFile.h"
#include "NvFileKinds.h"
#include "NvGcodeExport.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"
#include "NvScreenInfo.h"

#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The types that keep the one-bit image as it is (Save Images offers them
// for the engraved image).
const char kEngravedTypes[] = "bmp;tif;tiff;png";

const char kUsage[] = "Usage: norvalith --export-gcode OUT.gcode FILE\n"
                      "       norvalith --export-engraved OUT.bmp FILE\n"
                      "FILE is a photograph or a session file; both exports may be asked for at once.";

// What the session would show in a message box goes to standard error. A
// question (whether to choose another machine for a session) is answered
// No, which keeps what the file holds, and is not shown: nobody is there
// to answer it.
class CConsoleDialogs final : public CSessionDialogsUi {
public:
    explicit CConsoleDialogs(std::ostream& err) : m_err(err) {}

    int MessageBox(const std::string& text, unsigned type, const std::string& /*caption*/) override
    {
        int buttons[3] = {IDOK, IDOK, IDOK};
        const int n = NvMessageBoxButtons(type, buttons);
        for (int i = 0; i < n; ++i)
            if (buttons[i] == IDNO) return IDNO;
        Say(text);
        return NvMessageBoxDefaultAnswer(type);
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
};

bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

// An absolute path, as a user names files from the folder they are in.
std::string Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath().toStdString(); }

}  // namespace

bool NvIsCommandLineExport(int argc, const char* const* argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strncmp(argv[i], "--export-", 9) == 0) return true;
    }
    return false;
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
            if (a == QStringLiteral("--export-gcode")) target = &command.strGcodePath;
            else if (a == QStringLiteral("--export-engraved")) target = &command.strEngravedPath;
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
    if (command.strGcodePath == command.strEngravedPath) {
        why = "the G-code and the engraved image cannot both be written to " + command.strGcodePath + ".";
        return false;
    }
    if (command.strGcodePath == command.strInput || command.strEngravedPath == command.strInput) {
        why = "the export would write over " + command.strInput + ", the file it is made from.";
        return false;
    }
    return true;
}

int NvRunCommandLineExport(const QStringList& arguments, std::ostream& err)
{
    NvAddAppStrings();
    CConsoleDialogs console(err);
    CCommandLineExport command;
    std::string why;
    if (!NvParseCommandLineExport(arguments, command, why)) {
        console.Say(why);
        err << kUsage << '\n';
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
            opened = doc.OnOpenDocument(input);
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
        if (opened) {
            doc.OnFinalProcess();
            if (!doc.m_bFinalDone) console.Say("The Final Process did not make the engraved image.");
        }
        if (opened && doc.m_bFinalDone) {
            // What this run made goes again when a later export fails; a
            // file that was there before stays (the saves replace a file
            // only once the new one is whole).
            std::vector<std::string> made;
            bool ok = true;
            if (!command.strGcodePath.empty()) {
                const bool existed = Exists(command.strGcodePath);
                if (doc.ExportGcode(command.strGcodePath)) {
                    if (!existed) made.push_back(command.strGcodePath);
                    // What the export did (a capped feed, nothing burned).
                    if (!doc.m_strGcodeNote.empty()) console.Say(doc.m_strGcodeNote);
                } else {
                    console.Say(NvSaveFailureText(command.strGcodePath, doc.m_strExportError));
                    ok = false;
                }
            }
            if (ok && !command.strEngravedPath.empty()) {
                const std::string& out = command.strEngravedPath;
                const bool existed = Exists(out);
                if (doc.ExportImage(out, doc.GetTempFilePath(TEMP_ENGRAVED), GetFileExtension(out),
                                    doc.m_params.m_bMirror != 0, false)) {
                    if (!existed) made.push_back(out);
                } else {
                    console.Say(NvSaveFailureText(out, doc.m_strExportError));
                    ok = false;
                }
            }
            if (ok) {
                result = 0;
            } else {
                for (const std::string& path : made) std::filesystem::remove(path);
            }
        }
        doc.DeleteExtractedImage();
        env.DeleteDocTempFiles(doc.GetSessionId());
    }
    env.DeleteAllTempFiles();
    env.ReleaseTempFolder();
    return result;
}
