#include "NvDesktopMail.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

std::string NvFindMailClient()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email")).toStdString();
}

bool NvSendMailWithAttachment(const std::string& filePath, const std::string& clientPath)
{
    const std::string client = clientPath.empty() ? NvFindMailClient() : clientPath;
    if (client.empty() || filePath.empty()) return false;
    const QFileInfo file(QString::fromStdString(filePath));
    if (!file.isFile()) return false;
    const QStringList arguments{QStringLiteral("--attach"), file.absoluteFilePath()};
    return QProcess::startDetached(QString::fromStdString(client), arguments);
}
