/*
 * Answers for a missing main window; a button query leaves checked untouched.
 */
#include "CMainFrameUi.h"

CMainFrameUi::~CMainFrameUi() = default;

bool CMainFrameUi::GetPrimaryToolbarCheck(int /*id*/, int& /*checked*/) { return false; }

CMainFrameUi& CMainFrameUi::Headless()
{
    static CMainFrameUi ui;
    return ui;
}
