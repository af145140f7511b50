// The views of a session window, one factory per kind. The session window
// makes every view through these functions and knows them only as
// CSessionView, so a kind of view is replaced in exactly one place: its
// factory below makes the real view class instead of the plain stand-in.
//
//   image pane (114)               NvCreateImagePane      CNVViewBitmap
//   information panel (111)        NvCreateInfoPanel      CNVViewDlgInfo
//   parameter summary panel (112)  NvCreateParamsPanel    CNVViewDlgPrms
//   interactive panel (101)        NvCreateInteractivePanel  CNVViewDlg
//
// A factory returns a new view that has joined the session (an image pane
// through CNVDoc::AddImagePane, a panel as an ordinary view), or null when
// the view cannot be made. The caller owns it.
#pragma once

#include "CSessionView.h"

class CNVDoc;
class CPrintHost;
class QWidget;

// An image pane prints and previews the session report through the host
// (the main window: the program's printer and the place of the preview).
CSessionView* NvCreateImagePane(CNVDoc& doc, CPrintHost& host, QWidget* parent);
CSessionView* NvCreateInfoPanel(CNVDoc& doc, QWidget* parent);
CSessionView* NvCreateParamsPanel(CNVDoc& doc, QWidget* parent);
CSessionView* NvCreateInteractivePanel(CNVDoc& doc, QWidget* parent);

// The factory of the view id (NvViewId); null for another id.
CSessionView* NvCreateSessionView(int viewId, CNVDoc& doc, CPrintHost& host, QWidget* parent);
