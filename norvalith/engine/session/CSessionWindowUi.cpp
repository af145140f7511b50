/*
 * Gives the answers of a session without a window: the queries return false and leave their output
 * arguments untouched, and Headless shares one object for the whole run.
 */
#include "CSessionWindowUi.h"

CSessionWindowUi::~CSessionWindowUi() = default;

bool CSessionWindowUi::GetSessionClientSize(int& /*width*/, int& /*height*/) { return false; }

void CSessionWindowUi::SetPaneSplitter(int /*rowHeight*/, int /*rowMinimum*/, int /*columnWidth*/,
                                       int /*columnMinimum*/)
{
}

bool CSessionWindowUi::GetPaneClientRect(int /*pane*/, CNvRect& /*rect*/) { return false; }

CSessionWindowUi& CSessionWindowUi::Headless()
{
    static CSessionWindowUi ui;
    return ui;
}
