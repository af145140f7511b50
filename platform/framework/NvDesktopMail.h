// The framework's send-mail command on the Linux desktop: a file goes to the
// user's mail client as an attachment of a new message, through xdg-email
// (xdg-utils), which opens the desktop's preferred mail composer.
//
// The file path goes to the client as one argument of its own, never
// through a shell, and always as an absolute path, so no file name can act
// as an option or a command.
#pragma once

#include <string>

// Path of the desktop's mail launcher (xdg-email on the PATH); empty when
// there is none, and the send-mail command is then disabled.
std::string NvFindMailClient();

// Starts the mail client (clientPath, or NvFindMailClient() when empty)
// with a new message that carries the file. True when the client was
// started; false without a client, for a file that does not exist, or when
// it could not be started. The client runs on its own; this does not wait.
bool NvSendMailWithAttachment(const std::string& filePath, const std::string& clientPath = std::string());
