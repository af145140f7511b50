// The splitters of a session window. Their bars are locked from the moment
// the panes exist: the session lays its panes out (CNVDoc::LayoutPanes),
// the user cannot drag them. The active pane of a splitter is the session
// window's active view, or, when it has none, the window with the keyboard
// focus.
#pragma once

#include "CSplitterWnd.h"

#include <functional>

class CViewExSplitWnd : public CSplitterWnd {
    Q_OBJECT

public:
    explicit CViewExSplitWnd(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Where the session window's active view comes from.
    void SetActiveViewSource(std::function<QWidget*()> source) { m_activeView = std::move(source); }
    QWidget* GetActivePane() const;

private:
    std::function<QWidget*()> m_activeView;
};
