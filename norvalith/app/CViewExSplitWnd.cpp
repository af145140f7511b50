/*
 * Asks the installed source for the active view first, then falls back to the focus widget, which
 * may be null.
 */
#include "CViewExSplitWnd.h"

#include <QApplication>

CViewExSplitWnd::CViewExSplitWnd(Qt::Orientation orientation, QWidget* parent) : CSplitterWnd(orientation, parent) {}

QWidget* CViewExSplitWnd::GetActivePane() const
{
    if (m_activeView)
        if (QWidget* view = m_activeView()) return view;
    return QApplication::focusWidget();
}
