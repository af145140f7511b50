#include "CPlainTextEdit.h"

#include <QMimeData>
#include <QStringList>

bool NvHoldsPlainText(const QMimeData* data)
{
    if (!data) return false;
    const QStringList formats = data->formats();
    for (const QString& format : formats)
        if (format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;"))) return true;
    return false;
}

std::optional<QString> NvPlainTextToPaste(const QMimeData* data)
{
    if (!NvHoldsPlainText(data)) return std::nullopt;
    return data->text();
}
