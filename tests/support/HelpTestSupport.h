// What the help tests read of a help window: the titles of the contents
// (depth first) and the index's keywords, each once the window has them
// built; and a wait for a signal the help sends.
#pragma once

#include "CHelpWindow.h"

#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QSignalSpy>
#include <QStringList>

// Waits for the spy's signal (at once when it came already); false when it
// did not come within a minute.
inline bool WaitFor(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(60000);
}

// Waits until the window's contents and index are built.
inline bool WaitForContents(CHelpWindow& window)
{
    if (window.IsContentsReady()) return true;
    QSignalSpy ready(&window, &CHelpWindow::ContentsReady);
    return WaitFor(ready);
}

inline QStringList ContentTitles(CHelpWindow& window)
{
    if (!WaitForContents(window)) return {};
    QHelpContentModel* model = window.Engine().contentModel();
    QStringList titles;
    auto walk = [&](auto&& self, const QModelIndex& parent) -> void {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex at = model->index(row, 0, parent);
            titles << model->data(at, Qt::DisplayRole).toString();
            self(self, at);
        }
    };
    walk(walk, QModelIndex());
    return titles;
}

inline QStringList IndexKeywords(CHelpWindow& window)
{
    if (!WaitForContents(window)) return {};
    QHelpIndexModel* model = window.Engine().indexModel();
    QStringList keywords;
    for (int row = 0; row < model->rowCount(); ++row)
        keywords << model->data(model->index(row, 0), Qt::DisplayRole).toString();
    return keywords;
}
