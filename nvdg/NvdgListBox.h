// The list box's own text search, as the dialogs of the library use it to
// select an item by the beginning of its text: case-insensitive, starting
// after item `start`, running to the last item and wrapping round to the
// top until it comes back to `start` (so item `start` itself is tried
// last). A start of -1 searches from the top.
#pragma once

#include "NvCp1252.h"

#include <QListWidget>
#include <QString>

#include <string>

inline int NvdgFindStringPrefix(const QListWidget* list, int start, const QString& prefix)
{
    if (!list) return -1;
    const int n = list->count();
    if (n <= 0) return -1;
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        if (list->item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

// Selects the item the search finds and makes it current; returns its index,
// or -1 with the list left as it was.
inline int NvdgSelectStringPrefix(QListWidget* list, int start, const QString& prefix)
{
    const int i = NvdgFindStringPrefix(list, start, prefix);
    if (i >= 0) list->setCurrentRow(i);
    return i;
}

// The text a list shows for a database's Windows-1252 bytes.
inline QString NvdgCp1252Text(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
