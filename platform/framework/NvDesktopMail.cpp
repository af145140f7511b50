#include "NvDesktopMail.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

NvMailResult NotTaken(std::string reason) { return NvMailResult{false, std::move(reason)}; }

// The words for xdg-email's exit status.
NvMailResult ResultOfStatus(int status, const std::string& client, const std::string& file)
{
    switch (status) {
    case 0: return NvMailResult{true, std::string()};
    case 2: return NotTaken("the file " + file + " does not exist");
    case 3: return NotTaken("no mail program is set up on this desktop");
    case 4: return NotTaken("the mail program could not open a new message");
    case 5: return NotTaken("the file " + file + " cannot be read");
    default: return NotTaken(client + " ended with status " + std::to_string(status));
    }
}

}  // namespace

std::string NvFindMailClient()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email")).toStdString();
}

void NvSendMailWithAttachment(const std::string& filePath, QObject& context,
                              std::function<void(const NvMailResult&)> ended, const std::string& clientPath)
{
    // An answer at once still comes from the event loop, as a client's would.
    const auto answer = [&context, ended](const NvMailResult& result) {
        QMetaObject::invokeMethod(&context, [ended, result] { ended(result); }, Qt::QueuedConnection);
    };
    const std::string client = clientPath.empty() ? NvFindMailClient() : clientPath;
    if (client.empty()) return answer(NotTaken("no mail launcher (xdg-email) is installed"));
    const QFileInfo file(QString::fromStdString(filePath));
    if (filePath.empty() || !file.isFile()) return answer(NotTaken("the file " + filePath + " does not exist"));
    const QFileInfo program(QString::fromStdString(client));
    if (!program.isFile() || !program.isExecutable()) return answer(NotTaken(client + " cannot be run"));

    // The process has no owner: the client must not end with this program
    // (a mail composer still open then stays open). It goes once it has
    // ended. Its output goes where this program's goes, never into a pipe
    // that would close under it when this program ends.
    const std::string absolute = file.absoluteFilePath().toStdString();
    auto* process = new QProcess;
    process->setProgram(QString::fromStdString(client));
    process->setArguments({QStringLiteral("--attach"), file.absoluteFilePath()});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, &context,
                     [ended, client, absolute](int status, QProcess::ExitStatus how) {
                         ended(how == QProcess::NormalExit ? ResultOfStatus(status, client, absolute)
                                                           : NotTaken(client + " stopped unexpectedly"));
                     });
    QObject::connect(process, &QProcess::errorOccurred, &context, [ended, client](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) ended(NotTaken(client + " could not be started"));
    });
    process->start(QIODevice::ReadOnly);
}
