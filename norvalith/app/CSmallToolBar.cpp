/*
 * Builds the bar from its button list and pictures, and keeps the environment's visibility switch
 * in step through two signal connections made in the constructor.
 */
#include "CSmallToolBar.h"

#include "CAppEnvironment.h"
#include "CAppResources.h"
#include "NvCommandIds.h"

#include <QAction>

CSmallToolBar::CSmallToolBar(CAppEnvironment& env, QWidget* parent) : CToolBar(parent), m_env(env)
{
    connect(this, &QToolBar::topLevelChanged, this, [this](bool floating) {
        // Docked again: the switch says what the user sees.
        if (m_bWasFloating && !floating) m_env.m_bShowSmallToolbar = isVisibleTo(parentWidget()) ? 1 : 0;
        m_bWasFloating = floating ? 1 : 0;
    });
    // Uses triggered, not toggled, so setting the check state from code leaves the switch alone.
    connect(toggleViewAction(), &QAction::triggered, this,
            [this](bool checked) { m_env.m_bShowSmallToolbar = checked ? 1 : 0; });
}

const std::vector<int>& CSmallToolBar::Buttons()
{
    static const std::vector<int> ids = {NvCmd::FileNew, NvCmd::FileOpen, NvCmd::FileSave, 0, NvCmd::FilePrint,
                                         NvCmd::AppAbout};
    return ids;
}

bool CSmallToolBar::Create()
{
    if (!LoadToolBar(Buttons(), kBarId)) return false;
    setWindowTitle(QStringLiteral("Standard"));
    SetBitmaps(CAppResources::LoadBitmap(kBitmap), CAppResources::LoadBitmap(kBitmapDisabled), QColor(99, 194, 107),
               16);
    // Records the starting state, since the handler above compares each move with the previous
    // one.
    m_bWasFloating = isFloating() ? 1 : 0;
    return true;
}
