// The framework's send-mail command on the Linux desktop: a file goes to the
// user's mail client as an attachment of a new message, through xdg-email
// (xdg-utils), which opens the desktop's preferred mail composer.
//
// The file path goes to the client as one argument of its own, never
// through a shell, and always as an absolute path, so no file name can act
// as an option or a command.
#pragma once

#include <functional>
#include <string>

class QObject;

// Path of the desktop's mail launcher (xdg-email on the PATH); empty when
// there is none, and the send-mail command is then disabled.
std::string NvFindMailClient();

// What became of a message handed to the mail client.
struct NvMailResult {
    bool taken = false;     // the client took the message
    std::string reason;     // why not, in words for the user
};

// Starts the mail client (clientPath, or NvFindMailClient() when empty)
// with a new message that carries the file, and returns at once. The
// client runs on its own: nothing waits for it, and it is left running
// when this program ends. Once it has ended (xdg-email ends when the mail
// program has the message, or with a status that says why it could not
// take it), or when it cannot be started at all (no client, no such file),
// `ended` runs once on this thread, from the event loop, with what became
// of the message; not when `context` has gone by then.
void NvSendMailWithAttachment(const std::string& filePath, QObject& context,
                              std::function<void(const NvMailResult&)> ended,
                              const std::string& clientPath = std::string());
