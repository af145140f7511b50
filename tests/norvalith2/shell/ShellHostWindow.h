// A plain main window for the shell's tests: the status panels, the
// parameter-set commands with the recent list in its File menu, and EXIT;
// the window the shell's services (parameter sets, status lines) act on.
#pragma once

#include "CCommonDialog.h"
#include "CForm.h"
#include "CMenuArray.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "ExitApplication.h"
#include "FormsStatus.h"
#include "ParamSetCommands.h"
#include "ProgramStatus.h"

#include <QMenu>

namespace shelltest {

// Builds a form from fixed control descriptions and wires its File menu and EXIT button to the
// shell's parameter-set and exit services. Construction only connects; Load then fits and shows
// the window, lays out the status panels and fills the recent list. The menu array and its entry
// count are shared by Load, the click handler and SaveParams, which hand both to the services
// together.
class CShellHostWindow : public CForm {
public:
    CShellHostWindow() : CForm(Spec(), Controls())
    {
        SetCaption(QStringLiteral("Host Window"));
        QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
        m_mnuParam = new CMenuArray(file, AddMenuItem(file, "mnuParam", QStringLiteral("-"), 0), this);
        connect(m_mnuParam, &CMenuArray::Click, this, [this](int i) {
            // Index 0 is the separator the array was made from, so only items from 1 up name a
            // parameter set.
            if (i < 1) return;
            int result = 0;
            LoadParameterSet(*this, m_mnuParam, RecentItemPath(m_mnuParam->Item(i)->text()), m_paramMenuCount,
                             result);
        });
        connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [] { ExitWithQuestion(); });
        SetExitRoutine([] { ExitWithQuestion(); });
    }

    void Load()
    {
        FitFormToScreen(15360, 11520, false, true);
        Show();
        LayoutStatusPanels(*this);
        m_paramMenuCount = 0;
        RebuildParamMenu(*m_mnuParam, m_paramMenuCount);
        ShowStatusPanels(*this);
    }

    CMenuArray& ParamMenu() const { return *m_mnuParam; }
    int ParamMenuCount() const { return m_paramMenuCount; }

    void SaveParams()
    {
        SaveParameterSet(*this);
        // Saving can leave the program ending, and then the menu is not rebuilt.
        if (!ProgramEnding()) RebuildParamMenu(*m_mnuParam, m_paramMenuCount);
    }

private:
    // Static, as is Controls, because both run to build the base class's arguments, before any
    // member of this class exists.
    static CFormSpec Spec()
    {
        CFormSpec s;
        s.name = "frmHost";
        s.left = 60;
        s.top = 585;
        s.width = 15240;
        s.height = 10830;
        s.menuBar = true;
        s.fontSize = 8.25f;
        return s;
    }

    static std::vector<CFormControlSpec> Controls()
    {
        // The constructor finds cmdExit by its name here, so the two must agree. The panels share
        // top and height and stand 45 apart: the first ends at 60 + 5895 = 5955 and the next
        // starts at 6000.
        return {
            {.name = "cmdExit", .kind = FormCtl::Command3D, .left = 13260, .top = 60, .width = 1800, .height = 435,
             .text = "EXIT", .bold = 1},
            {.name = "pnlStatImg", .kind = FormCtl::Panel3D, .left = 60, .top = 10380, .width = 5895, .height = 435,
             .alignment = CSSPanel::LeftMiddle},
            {.name = "pnlStatMat", .kind = FormCtl::Panel3D, .left = 6000, .top = 10380, .width = 6435,
             .height = 435, .alignment = CSSPanel::LeftMiddle},
            {.name = "pnlStatDate", .kind = FormCtl::Panel3D, .left = 12480, .top = 10380, .width = 1335,
             .height = 435},
            {.name = "pnlStatTime", .kind = FormCtl::Panel3D, .left = 13860, .top = 10380, .width = 1275,
             .height = 435},
        };
    }

    CMenuArray* m_mnuParam = nullptr;
    int m_paramMenuCount = 0;
};

}  // namespace shelltest
