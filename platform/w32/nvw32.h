// nvw32: the outside helper library of the main program, eight functions.
//
// Single instance: the first copy of a program holds a per-user lock named
// after the program (the title "Norvalith" and the file name
// "Norvalith.exe" name the same program) and listens for requests to come
// to the front; a second copy finds the lock taken and asks the first to
// show itself. A second copy may also hand the first the files it was
// asked to open, as a desktop's open request reaches a running program.
//
// The lock and the socket lie only in a folder that this user owns and no
// one else may write (W32_InstanceFolder), and each is believed only when
// it is this user's: a lock or socket of another user's is never taken for
// another copy, and a request goes only to a process that runs as this
// user (checked on the connection before anything is sent). The first copy
// in turn serves only this user's processes, answers each request it has
// taken, and drops a connection that has not finished its request within
// the request timeout. A copy whose main window has gone ends its part
// (W32_EndInstance), so no request ever reaches a copy without a window.
#pragma once

#include <QColor>
#include <QCursor>
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct W32Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// Nonzero when no other copy of the program runs for this user; this copy
// then becomes the one that others bring forward. 0 when another copy runs.
// Without a private folder, or with a lock there that is not this user's,
// no other copy can be told: nonzero, and this copy runs on its own (no
// lock, no listening).
int W32_IsFirstInstance(const char* appTitle);

// The folder of the lock and the socket: "norvalith" in XDG_RUNTIME_DIR
// when the runtime folder is a folder of this user's at mode 0700 (the
// programs' own folder there, never the runtime folder itself, which every
// program of the user shares); else "norvalith-<uid>" in the temporary
// folder (TMPDIR, else /tmp); else, when someone else holds that name,
// "Corvanta, LLC/instances" in the user's data folder (XDG_DATA_HOME,
// else ~/.local/share); never the folder of a random name that a run
// takes where someone else holds the known name (NvChooseRunFolder),
// which no later start could find. Each is made with mode 0700 and used only while it
// is a real folder of this user's with that mode, and while every folder
// above it lets no one else rename what is not theirs (each belongs to
// this user or to root and is shut to others, or sticky; see
// NvPrivateRunFolder and NvMakePrivateWorkingFolder); nothing is made in a
// folder that fails that. Empty when none can be had: each copy then runs
// on its own, and nothing is sent to anyone.
std::string W32_InstanceFolder();

// The folders W32_IsFirstInstance(appTitle) tried in vain when it found
// none for the lock and the socket, and so let this copy run on its own:
// each "<folder>: <why>", in the order tried. Empty when it found one (or
// was not asked, or the copy has ended its part with W32_EndInstance).
std::vector<std::string> W32_InstanceFolderRefusals(const char* appTitle);

// Why W32_IsFirstInstance(appTitle) found a folder for the lock and yet
// let this copy run on its own: the socket through which a later copy
// reaches the first could not be made there ("the socket <path> cannot be
// made: <why>"), so no lock was kept that later copies would wait on in
// vain. Empty when it listens (or was not asked, or the copy has ended its
// part). A later copy reaches the socket however long the folder's path
// is: its address stays within what the system and Qt's local socket take.
std::string W32_InstanceUnreachable(const char* appTitle);

// This process stops being the copy that others find: its lock and its
// listening end (the program's main window has closed). A later copy is
// then the first. Nothing when it was not the first copy.
void W32_EndInstance(const char* appTitle);

// While this copy is ending (its exit asks about unsaved work, and may yet
// be cancelled), it takes no request: each is closed unanswered and the
// copy is not brought forward, so the later start runs on its own and
// shows its files itself. With ending false (the exit was cancelled)
// requests are taken again. Nothing when this process is not the first
// copy.
void W32_SetInstanceEnding(const char* appTitle, bool ending);

// How long the first copy waits for a connection to finish its request
// before it drops it (default 10 s). Returns the previous value.
int W32_SetRequestTimeout(int milliseconds);

// Asks the running copy of the program to bring its main window to the
// front. Nonzero when the request was delivered: that copy answered that it
// took it, or holds it unanswered while busy. 0 when it cannot be reached
// or closed the connection without taking the request (it was ending).
int W32_BringAppToFront(const char* programFileName);

// What the first copy does when asked to come forward. The default shows,
// raises and activates its first visible top-level window (a main window
// first); a modal window that is up (a question) is raised above it again,
// with the windows it belongs to, and activated in its place. Returns the
// previous handler.
using W32FrontHandler = std::function<void()>;
W32FrontHandler W32_SetBringToFrontHandler(W32FrontHandler handler);

// Hands the running copy of the program the files to open (absolute
// paths, UTF-8), then asks it to come to the front. Nonzero when the
// request was delivered (as for W32_BringAppToFront). At most W32_kMaxHandedFiles paths of at most
// W32_kMaxHandedPath bytes each are sent; longer lists are cut.
constexpr int W32_kMaxHandedFiles = 64;
constexpr int W32_kMaxHandedPath = 4096;
int W32_HandFilesToFirstInstance(const char* programFileName, const std::vector<std::string>& paths);

// What the first copy does with files a second copy handed over; they
// arrive on the user-interface thread before the request to come to the
// front. Without a handler the request is not taken (the second copy is
// told so and runs on its own). Returns the previous handler.
using W32OpenFilesHandler = std::function<void(const std::vector<std::string>&)>;
W32OpenFilesHandler W32_SetOpenFilesHandler(W32OpenFilesHandler handler);

// The file version of a program file of this system as text ("3.1.0.0"),
// written into the buffer (at most size - 1 characters, always terminated).
// Nonzero on success; 0 and an empty text when the file does not exist.
int W32_GetFileVersion(const char* path, char* buffer, int bufferSize);

// One text of the version block ("FileDescription", "ProductNameVer",
// "LegalCopyright", "FileVersion", "ProductName", "CompanyName") written into
// the buffer. Every module of this system carries the same block; module may
// be null. Nonzero when the key is known.
int W32_GetVersionInfo(char* buffer, int bufferSize, const char* key, const void* module);

// The area the desktop's panel (taskbar) takes on the primary screen, in
// screen coordinates; all zero when there is none or no screen.
W32Rect W32_GetTrayRect();

// The file's size in bytes (64 bits), or 0 when it cannot be examined.
std::uint64_t W32_GetFileSizeOnDisk(const char* path);

// Starts the program of the command line (program and arguments, quoted
// where they hold blanks; no shell is involved) and returns when it ends,
// with its exit code; -1 when it could not be started or crashed. While it
// runs, the program's windows repaint but take no input.
int W32_LaunchNewProcessModal(const char* commandLine);

// A cursor from the bitmap with the pixels of the transparent colour see-
// through and the hotspot at (hotX, hotY).
QCursor W32_CreateCursorFromBitmap(const QImage& bitmap, QColor transparent, int hotX, int hotY);
